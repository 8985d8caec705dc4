// The intro: frame, reveal palette, the wait for a key or a left click,
// the wipe, and the picture file KWB.PIC.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support.h"

using support::RunIn;
using support::RunScript;

namespace {

// Runs the whole game headless in virtual time and judges the intro from the dumps its scripts
// leave: screen memory, palette, state and printed output. Each script begins with the lines here,
// which bring the game to the intro; a test then adds its own waits and input, so the moments of
// its dumps count from 10.5 s. Whether the intro has ended is read from the palette, and the
// picture tests prepare or inspect KWB.PIC itself.
const std::string Start = "wait 10.5\nkey enter\n";

// Tells the game's palette from the intro's by one entry of three bytes, at offsets 6 to 8. The
// reveal palette holds 20, 0, 21 there, so the two cannot be confused.
bool GamePalette(const support::Run& r, const std::string& file) {
  auto p = r.File(file);
  return p[6] == 40 && p[7] == 40 && p[8] == 40;  // entry 2, the stone face
}

TEST(Intro, FrameAndRevealPalette) {
  auto r = RunScript("intro-frame", Start + "wait 2\nvram v.bin\npalette p.bin\n");
  auto v = r.File("v.bin"), p = r.File("p.bin");
  auto P = [&](int x, int y) { return int(v[size_t(y * 320 + x)]); };
  struct S {
    int x, y, c;
  };
  // The samples sit on both sides of each colour change: the corner (319, 0) still has the top
  // edge's 98 while (319, 1) has 97, and the inner edge turns from 97 to 98 between x = 312 and
  // 313.
  for (auto s : {S{0, 0, 98}, S{319, 0, 98}, S{0, 199, 98}, S{319, 1, 97}, S{319, 199, 97}, S{1, 199, 97},
                 S{1, 1, 96}, S{3, 100, 96}, S{316, 100, 96}, S{100, 196, 96}, S{6, 6, 97}, S{312, 6, 97},
                 S{6, 192, 97}, S{313, 6, 98}, S{6, 193, 98}, S{313, 193, 98}})
    EXPECT_EQ(P(s.x, s.y), s.c) << s.x << "," << s.y;
  auto E = [&](int i, int r6, int g6, int b6) {
    EXPECT_EQ(p[size_t(3 * i)], r6) << i;
    EXPECT_EQ(p[size_t(3 * i + 1)], g6) << i;
    EXPECT_EQ(p[size_t(3 * i + 2)], b6) << i;
  };
  // Blue climbs from 20 at entry 1 to 59 at entry 40.
  for (int i = 1; i <= 40; i++) E(i, 20, 0, i + 19);
  E(41, 60, 60, 30);
  // Green climbs from 1 at entry 42 to 40 at entry 81.
  for (int i = 42; i <= 81; i++) E(i, 20, i - 41, 20);
  E(82, 60, 60, 30);
  // A grey ramp going down: entry 83 is 19 and entry 92 is 10.
  for (int k = 1; k <= 10; k++) E(82 + k, 20 - k, 20 - k, 20 - k);
  for (int i : {0, 93, 94, 95, 99, 110, 120, 255}) E(i, 15, 0, 15);
  E(96, 40, 40, 40);
  E(97, 30, 30, 30);
  E(98, 50, 50, 50);
  uint8_t rgb[3];
  // Samples from 121 to 254, which keep the default palette; 120 and 255 on either side are
  // checked above with the fill colour.
  for (int i : {121, 150, 200, 248, 254}) {
    graph::DefaultPaletteEntry(i, rgb);
    E(i, rgb[0], rgb[1], rgb[2]);
  }
}

TEST(Intro, TheWaitEndsByAKeyOrALeftClickAlone) {
  struct Case {
    const char* what;
    std::string input;
    bool ended;
  };
  // In the last case the right button is already down when the left one follows 20 ms later, so
  // the left button is never held alone and the wait goes on.
  const Case cases[] = {
      {"nothing", "", false},
      {"a key before the reveal", "key x\n", false},  // at 11.0: discarded
      {"a key during the wait", "wait 2\nkey x\n", true},
      {"a left click", "wait 2\nclick 100 100\n", true},
      {"a right click", "wait 2\nrclick 100 100\n", false},
      {"both buttons", "wait 2\npress right\nwait 0.02\npress left\nwait 0.2\nrelease left\nrelease right\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every dump comes before 15 s, well short of the wait's own end after about ten seconds, so a
    // changed palette can only be due to the input.
    auto r = RunScript("intro-wait", Start + "wait 0.5\n" + c.input + "wait 1.5\npalette p.bin\n");
    EXPECT_EQ(GamePalette(r, "p.bin"), c.ended);
  }
}

TEST(Intro, WithoutInputThePictureStaysALittleOverTenSeconds) {
  // With the second clock the wait begins near 23:59:55.6 and runs past midnight, where a plain
  // difference of times of day would turn negative.
  for (const char* clock : {"", "clock 23:59:44\n"}) {
    SCOPED_TRACE(clock);
    // The wait begins at about 11.6 s.
    auto r = RunScript("intro-ten", std::string(clock) + Start + "wait 10.4\npalette a.bin\nwait 2.5\npalette b.bin\n");
    // Taken at 20.9 s, about 9.3 s into the wait; the second dump at 23.4 s is about 11.8 s into
    // it.
    EXPECT_FALSE(GamePalette(r, "a.bin"));
    EXPECT_TRUE(GamePalette(r, "b.bin"));
  }
}

TEST(IntroPicture, ShortMissingOrFolderEndsWithTheTwoLinesAndTouchesNoFile) {
  struct Case {
    const char* what;
    int size;  // -1: missing, -2: a folder
  };
  // A picture needs 320 * 200 = 64,000 bytes, so 63,999 is the longest file that is still too
  // short.
  for (auto c : {Case{"63,999 bytes", 63999}, Case{"missing", -1}, Case{"a folder", -2}, Case{"empty", 0}}) {
    SCOPED_TRACE(c.what);
    auto dir = support::Folder("picture-bad", false);
    // Size 0 does write a file, an empty one; the negative sizes write none.
    if (c.size >= 0) support::WriteBytes(dir / "KWB.PIC", std::string(size_t(c.size), '\x2a'));
    if (c.size == -2) std::filesystem::create_directory(dir / "KWB.PIC");
    support::WriteBytes(dir / "KWB.DAT", "5\r\n5\r\n5\r\n2\r\n2.\r\n1.\r\n");
    // Not a highscore table at all, so any rewriting by the game would show in the comparison
    // below.
    support::WriteBytes(dir / "KWB.Hai", "kept");
    auto r = RunIn(dir, Start + "wait 3\ntext t.bin\nwait 5\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Intro.PIC nicht gefunden oder verändert !\nDatei muß sich im selben Verzeichnis befinden.\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("See ya soon"), std::string::npos);
    EXPECT_EQ(support::Slurp(dir / "KWB.DAT"), "5\r\n5\r\n5\r\n2\r\n2.\r\n1.\r\n");
    EXPECT_EQ(support::Slurp(dir / "KWB.Hai"), "kept");
  }
}

TEST(IntroPicture, ExactOrLongerFilesAreShown) {
  for (size_t extra : {size_t(0), size_t(5000)}) {
    auto dir = support::Folder("picture-long", false);
    std::string pic(64000 + extra, '\x05');
    // Every seventh byte differs from the fill, so the two pixels checked below have different
    // colours: offset 32100 leaves remainder 5 and holds 5, while offset 2247 is 7 * 321 and holds
    // 42.
    for (size_t i = 0; i < 64000; i += 7) pic[i] = '\x2a';
    support::WriteBytes(dir / "KWB.PIC", pic);
    auto r = RunIn(dir, Start + "wait 1.5\nvram v.bin\nstate s.json\n");
    EXPECT_EQ(r.Json("s.json")["Mode"], "graphics");
    auto v = r.File("v.bin");
    EXPECT_EQ(v[size_t(100 * 320 + 100)], uint8_t(pic[100 * 320 + 100]));
    // The first pixel inside the seven-pixel frame, where the picture must show unchanged.
    EXPECT_EQ(v[size_t(7 * 320 + 7)], uint8_t(pic[7 * 320 + 7]));
  }
}

TEST(IntroPicture, TheBuiltPictureUsesOnlyTheRevealedColoursAndCarriesTheFrame) {
  auto pic = support::ReadBytes(TIEFGRAB_PICTURE);
  ASSERT_EQ(pic.size(), 64000u);
  std::vector<int> used(256, 0);
  for (uint8_t p : pic) used[p]++;
  for (int i = 0; i < 256; i++) {
    // The three ramps with their two single colours, and the three frame greys. Other entries are
    // not part of the reveal's own colours.
    bool allowed = (i >= 1 && i <= 92) || (i >= 96 && i <= 98);
    if (!allowed) {
      EXPECT_EQ(used[size_t(i)], 0) << "colour " << i;
    }
  }
  int colours = 0;
  // Counts distinct colours, not pixels, and leaves out the frame's 96 to 98.
  for (int i = 1; i <= 92; i++) colours += used[size_t(i)] > 0;
  EXPECT_GT(colours, 40);  // a picture, not a plain fill
  // The outer seven pixels are the intro's raised frame.
  auto r = RunScript("picture-frame", Start + "wait 2\nvram v.bin\n");
  auto v = r.File("v.bin");
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (x < 7 || x > 312 || y < 7 || y > 192) {
        // ASSERT stops at the first differing pixel; the frame has 64000 - 306 * 186 = 7084 of
        // them, and a misplaced one could otherwise flood the output.
        ASSERT_EQ(pic[size_t(y * 320 + x)], v[size_t(y * 320 + x)]) << x << "," << y;
      }
}

}  // namespace
