// Input as the player makes it: a press acts in the pass that first reads
// it, keys and presses act in the order they were made, and a click made
// while the game reads no mouse is not acted on later. All in virtual
// time, through the headless runner, against the moments of the script.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/core.h"
#include "tests/play_support.h"

using namespace playsupport;
using support::RunIn;
using support::ToGame;

namespace {

// A script that knows the virtual time its next line runs at.
struct Timeline {
  std::string text = ToGame;
  uint64_t micros = 15150000;  // the end of ToGame
  Timeline& Wait(uint64_t us) {
    text += "wait " + std::to_string(us / 1000000) + "." + Six(us % 1000000) + "\n";
    micros += us;
    return *this;
  }
  Timeline& Do(std::string line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    text += line + "\n";
    if (line.rfind("click ", 0) == 0 || line.rfind("rclick ", 0) == 0) micros += 150000;
    return *this;
  }
  static std::string Six(uint64_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%06u", unsigned(v));
    return b;
  }
};

std::string MoveTo(const Stone& s, int dx = 0) {
  auto m = layout::StoneMiddle(s.x, s.y);
  return "move " + std::to_string(m.x + dx) + " " + std::to_string(m.y);
}

int CubeAt(const nlohmann::json& s, const Stone& st) { return s["Cube"][size_t(st.x + 12 * st.y + 144 * st.z)]; }

// The speaker log: the first change to hz at or after the moment.
long FirstTone(const support::Run& r, const std::string& file, uint64_t fromMicros, long hz) {
  std::istringstream in(support::Slurp(r.dir / file));
  long ms, f;
  while (in >> ms >> f)
    if (uint64_t(ms) * 1000 >= fromMicros - fromMicros % 1000 && f == hz) return ms;
  return -1;
}

// From a press to the screen memory showing what it did: within one frame,
// with the clock stopped (the first click) or running, the pointer still
// or moving, whenever in the pass slot the press comes. Screen memory is
// looked at every millisecond after the press and at the frame's end.
TEST(Input, APressReachesTheScreenWithinOneFrame) {
  Board b = BoardAtStart(SmallField);
  auto numbered = b.Where([](int v) { return v >= 1 && v <= 26; });
  ASSERT_GE(numbered.size(), 2u);
  ASSERT_EQ(b.Mines().size(), 2u);
  const Stone first = numbered[0], later = numbered[1];
  struct Case {
    const char* what;
    bool clockRunning, moving, right;
  };
  const Case cases[] = {
      {"first click, pointer still", false, false, false},
      {"first click, pointer moving", false, true, false},
      {"clock running, pointer still", true, false, false},
      {"clock running, pointer moving", true, true, false},
      {"right press, clock running", true, false, true},
  };
  const uint64_t frame = core::FrameMicros;
  std::string table;
  for (const Case& c : cases) {
    table += std::string(c.what) + ":";
    for (uint64_t phase : {0, 5000, 10000, 15000}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(phase) + " us into the slot");
      Timeline t;
      if (c.clockRunning) t.Do(Click(first)).Wait(1000000);
      const Stone aim = c.right ? b.Mines()[0] : c.clockRunning ? later : first;
      t.Do(MoveTo(aim)).Wait(480000 + phase);
      for (int k = 0; c.moving && k < 20; k++) t.Do(MoveTo(aim, k % 2)).Wait(1000);
      if (!c.moving) t.Wait(20000);
      t.Do("vram v0.bin").Do(c.right ? "press right" : "press left");
      for (int k = 1; k <= 14; k++) {
        if (c.moving) t.Do(MoveTo(aim, k % 2));
        t.Wait(1000).Do("vram v" + std::to_string(k) + ".bin");
      }
      t.Wait(frame - 14000).Do("vram vf.bin").Do(c.right ? "release right" : "release left").Wait(100000);
      auto r = RunIn(FolderWith("input-press-screen", SmallField), t.text);
      // A left press opens the stone: its top left corner changes. A right
      // press marks it: the mines counter changes.
      auto box = layout::StoneBox(aim.x, aim.y);
      auto changed = [&](const std::vector<uint8_t>& v, const std::vector<uint8_t>& v0) {
        if (!c.right) return v[size_t(box.y1 * 320 + box.x1)] != v0[size_t(box.y1 * 320 + box.x1)];
        for (int y = 10; y <= 34; y++)
          for (int x = 215; x <= 262; x++)
            if (v[size_t(y * 320 + x)] != v0[size_t(y * 320 + x)]) return true;
        return false;
      };
      auto v0 = r.File("v0.bin");
      ASSERT_EQ(v0.size(), 64000u);
      int at = -1;
      for (int k = 1; k <= 14 && at < 0; k++)
        if (changed(r.File("v" + std::to_string(k) + ".bin"), v0)) at = k;
      EXPECT_TRUE(changed(r.File("vf.bin"), v0)) << "nothing on the screen a frame after the press";
      table += " " + (at < 0 ? std::string(">14") : std::to_string(at));
    }
    table += " ms\n";
  }
  std::printf("press to screen memory, at four moments of the pass slot:\n%s", table.c_str());
}

// A press on a mine starts the flash's sweep within one frame.
TEST(Input, APressOnAMineSoundsTheFlashWithinOneFrame) {
  Board b = BoardAtStart(SmallField);
  for (uint64_t phase : {0, 5000, 10000, 15000}) {
    SCOPED_TRACE(phase);
    Timeline t;
    t.Do(MoveTo(b.Mines()[0])).Wait(500000 + phase);
    uint64_t press = t.micros;
    t.Do("press left").Wait(200000).Do("sound s.txt").Do("release left").Wait(100000);
    auto r = RunIn(FolderWith("input-mine-flash", SmallField), t.text);
    long tone = FirstTone(r, "s.txt", press, 257 * 257 % 65536);
    ASSERT_GE(tone, 0);
    EXPECT_LE(uint64_t(tone) * 1000, press + core::FrameMicros);
  }
}

// The first click's second is the one it was pressed in, up to its last
// millisecond.
TEST(Input, TheFirstClickStartsTheClockInTheSecondOfThePress) {
  Board b = BoardAtStart(SmallField, "clock 11:59:50\n" + ToGame);
  const Stone s = b.Safe()[0];
  struct Case {
    uint64_t pressMs;  // after 12:00:00
    int startSecond;
  } cases[] = {{14960, 14}, {14990, 14}, {14999, 14}, {15000, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressMs);
    Timeline t;
    t.text = "clock 11:59:50\n" + t.text;
    t.Do(MoveTo(s)).Wait((c.pressMs - 5150) * 1000);  // ToGame ends at 12:00:05.15
    t.Do("press left").Wait(50000).Do("release left").Wait(200000).Do("state s.json");
    auto r = RunIn(FolderWith("input-start-second", SmallField), t.text);
    auto state = r.Json("s.json");
    EXPECT_TRUE(state["ClockRunning"].get<bool>());
    EXPECT_EQ(state["StartSeconds"].get<int>(), 12 * 3600 + c.startSecond);
  }
}

// A click on a stone of layer 1 and the layer key "2" act in the order
// they were made, whatever the gap between them, and so do the key and a
// click the other way round.
TEST(Input, KeysAndPressesActInTheOrderTheyWereMade) {
  const std::string twoLayers = "5\r\n5\r\n2\r\n8\r\n2.\r\n1.\r\n";
  Board b = BoardAtStart(twoLayers);
  // A stone numbered on both layers: no flood reaches the other one.
  auto both = b.Where([](int v) { return v >= 1 && v <= 26; });
  std::erase_if(both, [&](const Stone& s) { return s.z != 1 || b.At(s.x, s.y, 2) > 26 || b.At(s.x, s.y, 2) < 1; });
  ASSERT_FALSE(both.empty());
  const Stone upper = both[0], lower = {upper.x, upper.y, 2};
  for (bool clickFirst : {true, false})
    for (uint64_t gap : {0, 1000, 3000, 10000, 30000}) {
      SCOPED_TRACE((clickFirst ? "click, then key, " : "key, then click, ") + std::to_string(gap) + " us");
      Timeline t;
      t.Do(MoveTo(upper)).Wait(500000);
      t.Do(clickFirst ? "press left" : "key 2");
      if (gap) t.Wait(gap);
      t.Do(clickFirst ? "key 2" : "press left").Wait(60000).Do("release left").Wait(500000).Do("state s.json");
      auto s = RunIn(FolderWith("input-order", twoLayers), t.text).Json("s.json");
      EXPECT_EQ(s["CurrentLayer"], 2);
      EXPECT_EQ(CubeAt(s, upper) >= 28, clickFirst);
      EXPECT_EQ(CubeAt(s, lower) >= 28, !clickFirst);
    }
}

// A press and an Escape: both act, as the pass's steps give (the key test
// comes before the buttons), and Escape made first ends the game before a
// press made after it.
TEST(Input, APressAndAnEscapeBothAct) {
  Board b = BoardAtStart(SmallField);
  const Stone s = b.Where([](int v) { return v >= 1 && v <= 26; })[0];
  struct Case {
    bool pressFirst;
    uint64_t gap;
    bool opened;
  } cases[] = {{true, 0, true}, {true, 1000, true}, {true, 3000, true}, {false, 0, true}, {false, 3000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.pressFirst ? "press, then Escape, " : "Escape, then press, ") + std::to_string(c.gap) + " us");
    Timeline t;
    t.Do(MoveTo(s)).Wait(500000);
    t.Do(c.pressFirst ? "press left" : "key esc");
    if (c.gap) t.Wait(c.gap);
    t.Do(c.pressFirst ? "key esc" : "press left").Wait(60000).Do("release left").Wait(500000).Do("state s.json");
    t.Do("key enter").Wait(3000000);  // confirms the quit the Escape asked for
    auto r = RunIn(FolderWith("input-escape", SmallField), t.text);
    EXPECT_EQ(r.code, 0) << "the Escape did not ask to quit";
    EXPECT_EQ(CubeAt(r.Json("s.json"), s) >= 28, c.opened);
  }
}

// The latch keeps a short click for the next mouse read and nothing more:
// a click made while the game reads no mouse (the timeout sound, the key
// capture) is not acted on afterwards; a button still held at the next
// read is seen as held.
TEST(Input, AClickWhileNoMouseIsReadIsNotActedOnLater) {
  Board b = BoardAtStart(SmallField);
  // The time limit at 8 % is 2400 s; the timeout sound lasts about 1.1 s.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held through the sound" : "clicked in the sound");
    std::string during = held ? "wait 0.3\npress left\nwait 1.5\nrelease left\nwait 1\n"
                              : "wait 0.3\npress left\nwait 0.05\nrelease left\nwait 2\n";
    auto r = RunIn(FolderWith("input-timeout-click", SmallField),
                   ToGame + Click(b.Safe()[0]) + "wait 2399.9\n" + during + "state s.json\n");
    // Clicked: the highscore screen stays; held: its first read sees the button down.
    EXPECT_EQ(r.Json("s.json")["Mode"], held ? "graphics" : "text");
  }
  // In the options dialog a click on a layer key's field captures the next
  // key; "-" for x and "Beenden" clicked meanwhile do nothing; "-" held
  // until after the key is pressed when the dialog reads the mouse again.
  struct Case {
    const char* what;
    std::string during;
    int dimX;
  } cases[] = {
      {"\"-\" for x", "click 194 53\n", 10},
      {"\"Beenden\"", "click 170 18\n", 10},
      {"\"-\" for x held", "move 194 53\nwait 0.05\npress left\nwait 0.1\nkey a\nwait 0.1\nrelease left\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = support::RunScript("input-capture-click", ToGame + "click 260 170\nwait 0.5\nclick 124 103\nwait 0.3\n" +
                                                           c.during + "wait 0.2\nkey a\nwait 0.3\nstate a.json\n" +
                                                           "click 194 63\nwait 0.3\nstate b.json\n");
    auto a = r.Json("a.json");
    EXPECT_EQ(a["DimX"], c.dimX);
    EXPECT_EQ(a["KeyDeeper"], nlohmann::json::array({'a', '.'}));
    EXPECT_EQ(r.Json("b.json")["DimY"], 9) << "the dialog is no longer open";
  }
}

}  // namespace
