// Micro-benchmarks of the game's work: the flood of an empty cube, mine
// placement, drawing a layer, one idle pass of the play loop, converting a
// frame through the palette, composing the window's frames (the notice's
// first one, and one of the sand stream's), and the drawing primitives.
#include <benchmark/benchmark.h>

#include <cstring>

#include "dialogs/settings.h"
#include "display/display.h"
#include "game/services.h"
#include "game/cube.h"
#include "intro/intro.h"
#include "music/melody.h"
#include "platform/console.h"
#include "platform/core.h"
#include "platform/graph.h"
#include "platform/render.h"

namespace {

void Screen() {
  int d = graph::Detect, m = 0;
  if (!graph::GraphicsActive()) {
    graph::InitGraph(d, m, "");
    BuildSprites();
    FillSandTables();
    MelodyInit();
  }
  graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 0);
  graph::SetUserCharSize(100, 90, 100, 90);
}

void EmptyCube() {
  DimX = DimY = DimZ = 10;
  std::memset(Cube, 0, sizeof Cube);
  std::memset(Marks, 0, sizeof Marks);
  CurrentLayer = 1;
}

// The flood alone, without the drawing that follows it.
void BM_FloodEmptyCube(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    EmptyCube();
    Cube[CubeIndex(5, 5, 5)] = UncoveredOffset;
    state.ResumeTiming();
    FloodUncover(5, 5, 5);
    benchmark::DoNotOptimize(Cube);
  }
}
BENCHMARK(BM_FloodEmptyCube);

void BM_PlaceMinesEightPercent(benchmark::State& state) {
  DimX = DimY = DimZ = 10;
  MinePercent = 8;
  for (auto _ : state) {
    PlaceMines();
    benchmark::DoNotOptimize(Cube);
  }
}
BENCHMARK(BM_PlaceMinesEightPercent);

void BM_DrawLayerFull(benchmark::State& state) {
  Screen();
  DimX = DimY = DimZ = 10;
  MinePercent = 8;
  PlaceMines();
  for (int i = 0; i < 1728; i++)
    if (Cube[i] < MineCell && i % 3) Cube[i] = uint8_t(Cube[i] + UncoveredOffset);
  for (auto _ : state) DrawLayer(false);
}
BENCHMARK(BM_DrawLayerFull);

// One pass of the play loop with nothing to do: mouse, clock, melody,
// keys. The mouse read waits for its pass slot in virtual time.
void BM_PlayLoopIdlePass(benchmark::State& state) {
  Screen();
  MelodyOn = true;
  for (auto _ : state) {
    MouseRead();
    timing::GetTime(TimeOfDay);
    MelodyTick();
    benchmark::DoNotOptimize(console::KeyPressed());
  }
}
BENCHMARK(BM_PlayLoopIdlePass);

void BM_PaletteConversionOfAFrame(benchmark::State& state) {
  Screen();
  std::vector<uint32_t> argb(64000);
  for (auto _ : state) {
    render::RenderGraphics(argb.data());
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_PaletteConversionOfAFrame);

// The window's sharp scaling of a whole frame: 960 x 720 (3 x 3.6), and
// 2240 x 1680 (7 x 8.4) as a 4K desktop opens it.
void BM_SharpScaleOfAFrame(benchmark::State& state) {
  const int w = int(state.range(0)), h = w * 3 / 4;
  std::vector<uint32_t> src(64000, 0xFF336699u), out(size_t(w) * size_t(h));
  for (size_t i = 0; i < src.size(); i += 7) src[i] = 0xFFFFFFFFu;
  render::SharpAxis ax, ay;
  render::BuildSharpAxis(320, w, ax);
  render::BuildSharpAxis(200, h, ay);
  for (auto _ : state) {
    render::ScaleSharp(src.data(), 320, ax, ay, 0, w, 0, h, reinterpret_cast<uint8_t*>(out.data()), w * 4);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SharpScaleOfAFrame)->Arg(960)->Arg(2240);

// The notice's whole first frame into a 960 x 720 window: one line of
// text on an empty text screen.
void BM_ComposeNoticeFrame(benchmark::State& state) {
  core::GraphicsMode = false;
  console::ClrScr();
  console::Writeln("Tiefgrab - Minensuche in drei Dimensionen, 1994");
  std::vector<uint32_t> frame(960 * 720);
  std::vector<render::Rect> rects;
  for (auto _ : state) {
    rects.clear();
    render::ComposeChanges(reinterpret_cast<uint8_t*>(frame.data()), 960 * 4, {0, 0, 960, 720}, true, true, false,
                           rects);
    benchmark::DoNotOptimize(frame.data());
  }
  core::GraphicsMode = true;
}
BENCHMARK(BM_ComposeNoticeFrame);

// A frame of the play loop with the clock running: the sand stream's
// three colours change, its 45 pixels are shown anew.
void BM_ComposeStreamFrame(benchmark::State& state) {
  Screen();
  DrawMainScreen();
  std::vector<uint32_t> frame(960 * 720);
  std::vector<render::Rect> rects;
  render::ComposeChanges(reinterpret_cast<uint8_t*>(frame.data()), 960 * 4, {0, 0, 960, 720}, true, true, false,
                         rects);
  core::FramePresented();
  int phase = 0;
  for (auto _ : state) {
    phase = (phase + 1) % 3;
    for (int i = 0; i < 3; i++) graph::SetRGBPalette(139 + i, i == phase ? 40 : 15, i == phase ? 30 : 0, 15);
    rects.clear();
    render::ComposeChanges(reinterpret_cast<uint8_t*>(frame.data()), 960 * 4, {0, 0, 960, 720}, false, true, false,
                           rects);
    core::FramePresented();
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(BM_ComposeStreamFrame);

void BM_Primitives(benchmark::State& state) {
  Screen();
  int64_t n = 0;
  for (auto _ : state) {
    graph::SetColor(int(n & 255));
    graph::Line(int(n % 300), 10, 319 - int(n % 300), 190);
    graph::SetFillStyle(graph::SolidFill, 3);
    graph::Bar(20, 20, 40, 35);
    graph::OutTextXY(30, 60, "Optionen");
    n++;
  }
  state.SetItemsProcessed(n * 3);
}
BENCHMARK(BM_Primitives);

}  // namespace

BENCHMARK_MAIN();
