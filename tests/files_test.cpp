// The game's files on a real desktop: names from an old DOS disk, files
// the player protected, links, damaged and huge files, two copies of the
// game in one folder, and both files failing at the end.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "tests/play_support.h"

namespace fs = std::filesystem;
using support::RunIn;
using support::ToGame;

namespace {

const std::string Quit = "key esc\nwait 1\nkey enter\nwait 5\n";
const std::string Custom = "4\r\n5\r\n6\r\n3\r\nq.\r\nw.\r\n";

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

TEST(Files, NamesFromADosDiskAreFoundAndWrittenBackUnderTheirName) {
  auto dir = support::Folder("files-case");
  fs::rename(dir / "KWB.PIC", dir / "Kwb.Pic");
  support::WriteBytes(dir / "kwb.dat", Custom);
  // A highscore file in capitals, from FAT: table 3 % starts with "Oldtimer".
  std::string hai;
  for (int p = 1; p <= 8; p++)
    for (int j = 1; j <= 6; j++) {
      hai += (p == 3 && j == 1 ? "Oldtimer  " : "3D-Chef...") + std::string("\r\n");
      for (char c : std::to_string(7 - j)) hai += char(uint8_t(c) - 100);
      hai += "\r\n";
    }
  support::WriteBytes(dir / "KWB.HAI", hai);
  auto r = RunIn(dir, ToGame + "state s.json\n" + Quit);
  EXPECT_EQ(r.code, 0);
  auto s = r.Json("s.json");
  EXPECT_EQ(s["DimX"], 4);
  EXPECT_EQ(s["KeyDeeper"][0], 'q');
  EXPECT_EQ(s["HighscoreNames"][2][0], "Oldtimer  ");
  EXPECT_EQ(s["Mode"], "graphics");  // the picture was found too
  // Written back under the names found, nothing beside them.
  EXPECT_EQ(Text(r.File("kwb.dat")), Custom);
  EXPECT_EQ(Text(r.File("KWB.HAI")), hai);
  EXPECT_FALSE(fs::exists(dir / "KWB.DAT"));
  EXPECT_FALSE(fs::exists(dir / "KWB.Hai"));
}

TEST(Files, AReadOnlyFileIsNotReplacedAndTheOtherIsStillWritten) {
  auto dir = support::Folder("files-read-only");
  support::WriteBytes(dir / "KWB.DAT", Custom);
  fs::permissions(dir / "KWB.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  auto r = RunIn(dir, ToGame + "click 260 170\nwait 0.5\nclick 158 128\nclick 170 18\nwait 0.5\n" + Quit);
  EXPECT_EQ(r.code, 5);
  EXPECT_NE(r.err.find("Laufzeitfehler 5: Zugriff verweigert beim Schreiben von KWB.DAT"), std::string::npos) << r.err;
  EXPECT_EQ(Text(r.File("KWB.DAT")), Custom);  // the percentage step is not written over the player's file
  EXPECT_TRUE(fs::is_regular_file(dir / "KWB.Hai"));
  fs::permissions(dir / "KWB.DAT", fs::perms::owner_all);
}

TEST(Files, BothFilesFailingAreBothNamed) {
  auto dir = support::Folder("files-both-fail");
  fs::create_directory(dir / "KWB.DAT");
  fs::create_directory(dir / "KWB.Hai");
  auto r = RunIn(dir, ToGame + Quit);
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("von KWB.DAT"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("von KWB.Hai"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("von KWB.DAT"), std::string::npos);  // on the console too
  EXPECT_NE(r.out.find("von KWB.Hai"), std::string::npos);
}

TEST(Files, ALinkIsReplacedAtItsTargetAndNeverIntoTheSystem) {
  auto dir = support::Folder("files-links");
  fs::create_directory(dir / "kept");
  support::WriteBytes(dir / "kept/settings", Custom);
  fs::create_symlink("kept/settings", dir / "KWB.DAT");
  fs::create_symlink("kept/scores-not-yet", dir / "KWB.Hai");  // dangling: made at its target
  auto r = RunIn(dir, ToGame + "state s.json\n" + Quit);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.Json("s.json")["DimZ"], 6);
  EXPECT_TRUE(fs::is_symlink(dir / "KWB.DAT"));
  EXPECT_EQ(Text(support::ReadBytes(dir / "kept/settings")), Custom);
  EXPECT_TRUE(fs::is_symlink(dir / "KWB.Hai"));
  EXPECT_TRUE(fs::is_regular_file(dir / "kept/scores-not-yet"));
  for (auto& e : fs::directory_iterator(dir / "kept"))  // no temporary file left beside them
    EXPECT_TRUE(e.path().filename() == "settings" || e.path().filename() == "scores-not-yet") << e.path();

  // A link to a device or a folder is an error, and nothing is followed there.
  auto bad = support::Folder("files-bad-links");
  fs::create_symlink("/dev/null", bad / "KWB.DAT");
  fs::create_directory(bad / "somewhere");
  fs::create_symlink("somewhere", bad / "KWB.Hai");
  auto b = RunIn(bad, ToGame + Quit);
  EXPECT_EQ(b.code, 5);
  EXPECT_NE(b.err.find("KWB.DAT"), std::string::npos);
  EXPECT_NE(b.err.find("KWB.Hai"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(bad / "KWB.DAT"));
  EXPECT_TRUE(fs::is_empty(bad / "somewhere"));
}

TEST(Files, ReplacingKeepsTheModeAndLeftoversNeverBlock) {
  auto dir = support::Folder("files-replace");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  support::WriteBytes(dir / "KWB.DAT", "old");
  fs::permissions(dir / "KWB.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // What an earlier program left behind under the old temporary name.
  fs::create_directory(dir / "KWB.DAT.new~");
  support::WriteBytes(dir / ".KWB.DAT-AAAAAA", "leftover");
  EXPECT_EQ(dosfiles::ReplaceFile("KWB.DAT", {'n', 'e', 'w'}), 0);
  EXPECT_EQ(Text(support::ReadBytes(dir / "KWB.DAT")), "new");
  EXPECT_EQ(fs::status(dir / "KWB.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(chdir(TIEFGRAB_TEST_TMP), 0);
}

// Many processes replacing one file at the same moment: each save either
// wins whole or is replaced whole; no error, never a mixed file.
TEST(Files, SavesAtTheSameMomentNeverMix) {
  auto dir = support::Folder("files-race");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const int writers = 8, rounds = 150;
  std::vector<pid_t> pids;
  for (int w = 0; w < writers; w++) {
    pid_t pid = fork();
    if (pid == 0) {
      // Each writer its own content, of a length of its own.
      std::vector<uint8_t> data(size_t(1000 + 997 * w), uint8_t('a' + w));
      int failures = 0;
      for (int i = 0; i < rounds; i++) failures += dosfiles::ReplaceFile("KWB.Hai", data) != 0;
      _exit(failures);
    }
    pids.push_back(pid);
  }
  for (int i = 0; i < 300; i++) {  // meanwhile every read finds one writer's file whole
    auto v = support::ReadBytes(dir / "KWB.Hai");
    if (v.empty()) continue;
    int w = v[0] - 'a';
    ASSERT_TRUE(w >= 0 && w < writers);
    ASSERT_EQ(v.size(), size_t(1000 + 997 * w));
    ASSERT_EQ(std::count(v.begin(), v.end(), v[0]), long(v.size()));
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
  }
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "KWB.PIC";
  EXPECT_EQ(entries, 1u);  // the file alone, no temporary one left
  ASSERT_EQ(chdir(TIEFGRAB_TEST_TMP), 0);
}

TEST(Files, ASecondCopyInTheSameFolderSaysSoAndTouchesNothing) {
  auto dir = support::Folder("files-second-copy");
  support::WriteBytes(dir / "KWB.DAT", Custom);
  // The first copy holds the folder, as a running game does.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto r = RunIn(dir, ToGame + Quit);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("Tiefgrab läuft schon in diesem Verzeichnis."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Taste drücken"), std::string::npos);  // it went no further
  EXPECT_EQ(Text(r.File("KWB.DAT")), Custom);
  EXPECT_FALSE(fs::exists(dir / "KWB.Hai"));
  close(fd);
  // Once the first copy has ended, the folder is free again.
  auto again = RunIn(dir, ToGame + Quit);
  EXPECT_EQ(again.code, 0);
  EXPECT_TRUE(fs::exists(dir / "KWB.Hai"));
}

struct Measured {
  int code;
  long maxRssKb;
  double seconds;
};

// The runner in a folder, with its peak memory and time.
Measured RunMeasured(const fs::path& dir, const std::string& script) {
  support::WriteBytes(dir / "script.txt", script);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(TIEFGRAB_HEADLESS, TIEFGRAB_HEADLESS, "script.txt", nullptr);
    _exit(98);
  }
  int status = 0;
  rusage use{};
  wait4(pid, &status, 0, &use);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, use.ru_maxrss, s};
}

TEST(Files, HugeFilesCostNoMemoryAndNoTime) {
  auto normal = support::Folder("files-normal-size");
  auto huge = support::Folder("files-huge");
  // 300 MB without a line end (sparse: on disk it costs nothing), and a
  // highscore file that goes on far beyond its 96 lines.
  for (const char* name : {"KWB.DAT", "KWB.Hai"}) {
    int fd = open((huge / name).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 300L * 1024 * 1024), 0);
    close(fd);
  }
  const std::string script = ToGame + "state s.json\n" + Quit;
  Measured a = RunMeasured(normal, script), b = RunMeasured(huge, script);
  EXPECT_EQ(a.code, 0);
  EXPECT_EQ(b.code, 0);
  EXPECT_LT(b.maxRssKb, a.maxRssKb + 2048) << "peak memory with the huge files";
  EXPECT_LT(b.seconds, a.seconds + 0.5) << "time with the huge files";
  auto s = nlohmann::json::parse(support::Slurp(huge / "s.json"));
  EXPECT_EQ(s["DimX"], 10);  // damaged: the defaults
  EXPECT_EQ(s["HighscoreScores"][0][1], 0);
}

TEST(Files, ALineLongerThanAnyValidOneIsDamaged) {
  EXPECT_EQ(dosfiles::ReadInteger(std::string(250, ' ') + "5"), 5);
  EXPECT_EQ(dosfiles::ReadInteger(std::string(300, ' ') + "5"), 0);
  std::vector<uint8_t> many;
  for (int i = 0; i < 200; i++) many.insert(many.end(), {'7', '\r', '\n'});
  EXPECT_EQ(dosfiles::SplitTextLines(many, 96).size(), 96u);
}

TEST(Files, TypedCharactersOutsideTheDosCharacterSetAreLeftOut) {
  EXPECT_EQ(cp437::FromUtf8("5\xe2\x82\xac J\xc3\xbcrgen", true), "5 J\x81rgen");  // "5€ Jürgen"
  EXPECT_EQ(cp437::FromUtf8("5\xe2\x82\xac"), "5?");                          // texts still show a '?'
}

}  // namespace
