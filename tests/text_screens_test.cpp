// The screens that show text, as a player meets them through the headless
// runner, pixel for pixel against their committed pictures: the main
// screen, stone numbers, the layer number, both help pages and the quit
// dialog (the options dialog's are with its own tests).
#include <gtest/gtest.h>

#include "tests/golden.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::RunScript;
using support::ToGame;

namespace {

// The cursor parked on the panel's frame, clear of every text.
const std::string Park = "move 300 195\nwait 0.3\n";

TEST(TextScreens, TheMainScreenAndItsLayerNumbers) {
  std::string script = ToGame + Park + "vram start.bin\npalette p.bin\n";
  for (int i = 0; i < 9; i++) script += "key 2\nwait 0.3\n";
  auto r = RunScript("text-main", script + "vram last.bin\n");
  golden::Expect("main-screen", r.File("start.bin"), r.File("p.bin"), {0, 0, 319, 199});
  golden::Expect("layer-10", r.File("last.bin"), r.File("p.bin"), {216, 52, 234, 143});
}

// A first click into an empty region opens it up to the numbered stones
// around its mines.
TEST(TextScreens, StoneNumbers) {
  Board b = BoardAtStart("");
  auto empty = b.Where([](int v) { return v == 0; });
  ASSERT_FALSE(empty.empty());
  ASSERT_EQ(empty[0].z, 1);
  auto r = RunScript("text-stones", ToGame + Click(empty[0]) + Park + "vram v.bin\npalette p.bin\n");
  golden::Expect("stone-numbers", r.File("v.bin"), r.File("p.bin"), layout::Dialog);
}

TEST(TextScreens, TheHelpPages) {
  // Pages turned with a click where neither page has text.
  auto r = RunScript("text-help", ToGame + "click 260 184\nwait 0.3\n" + Park + "vram one.bin\npalette p.bin\n" +
                                      "click 195 125\nwait 0.3\n" + Park + "vram two.bin\n");
  golden::Expect("help-1", r.File("one.bin"), r.File("p.bin"), layout::Dialog);
  golden::Expect("help-2", r.File("two.bin"), r.File("p.bin"), layout::Dialog);
}

TEST(TextScreens, TheQuitDialog) {
  auto r = RunScript("text-quit", ToGame + Park + "key esc\nwait 0.5\nvram v.bin\npalette p.bin\n");
  golden::Expect("quit", r.File("v.bin"), r.File("p.bin"), layout::Dialog);
}

}  // namespace
