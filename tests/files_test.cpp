// The game's files on a real desktop: names from an old DOS disk, files
// the player protected, links, damaged and huge files, two copies of the
// game in one folder, and both files failing at the end.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/dosfiles.h"
#include "scores/scores.h"
#include "tests/play_support.h"

namespace fs = std::filesystem;
using support::RunIn;
using support::ToGame;

// What the game asks of the disk while a test records it: the writes, the
// flushes and the renames, each with the name of its file. This test
// program's own write, pwrite, fsync and rename stand in for the C
// library's and pass each call on.
static bool Recording = false;
static std::vector<std::string> DiskCalls;

static std::string NameOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  return n > 0 ? fs::path(std::string(path, size_t(n))).filename().string() : "?";
}
template <class F>
static F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
extern "C" ssize_t write(int fd, const void* data, size_t n) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (Recording) DiskCalls.push_back("write " + NameOf(fd));
  return next(fd, data, n);
}
extern "C" ssize_t pwrite(int fd, const void* data, size_t n, off_t at) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (Recording) DiskCalls.push_back("write " + NameOf(fd));
  return next(fd, data, n, at);
}
extern "C" int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  if (Recording) DiskCalls.push_back("fsync " + NameOf(fd));
  return next(fd);
}
extern "C" int rename(const char* from, const char* to) noexcept {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (Recording) DiskCalls.push_back("rename " + fs::path(from).filename().string() + " " + fs::path(to).filename().string());
  return next(from, to);
}

namespace {

const std::string Quit = "key esc\nwait 1\nkey enter\nwait 5\n";
const std::string Custom = "4\r\n5\r\n6\r\n3\r\nq.\r\nw.\r\n";

std::string Text(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
bool AnyKind(const std::vector<uint8_t>&) { return true; }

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

// What a name of the folder is, and whether the game may write there.
enum class Target { Regular, OfItsKind, Chain, OtherKind, Dangling, Device, Folder };
bool Writable(Target t) { return t == Target::Regular || t == Target::OfItsKind || t == Target::Chain; }

// A file of its kind for name that the game writes back otherwise (the
// percentage raised, CR LF for the LF line ends), and what it writes.
std::string OfItsKind(const std::string& name) {
  if (name == "KWB.DAT") return Custom;
  DefaultHighscores();
  std::string hai = Text(HighscoreFileBytes()), lf;
  for (char c : hai)
    if (c != '\r') lf += c;
  return lf;
}
std::string Written(const std::string& name) {
  DefaultHighscores();
  return name == "KWB.DAT" ? "4\r\n5\r\n6\r\n4\r\nq.\r\nw.\r\n" : Text(HighscoreFileBytes());
}
std::string OtherKind(const std::string& name) { return OfItsKind(name == "KWB.DAT" ? "KWB.Hai" : "KWB.DAT"); }

// Sets up name in dir as t, with what it leads to in outside; returns the
// file the game writes, or empty.
fs::path Place(const fs::path& dir, const fs::path& outside, const std::string& name, Target t) {
  fs::path target = outside / (name + ".target");
  switch (t) {
    case Target::Regular: support::WriteBytes(dir / name, OfItsKind(name)); return dir / name;
    case Target::OfItsKind: support::WriteBytes(target, OfItsKind(name)); break;
    case Target::OtherKind: support::WriteBytes(target, OtherKind(name)); break;
    case Target::Chain:
      support::WriteBytes(target, OfItsKind(name));
      fs::create_symlink(target, outside / (name + ".hop"));
      fs::create_symlink(outside / (name + ".hop"), dir / name);
      return target;
    case Target::Dangling: break;
    case Target::Device: fs::create_symlink("/dev/null", dir / name); return {};
    case Target::Folder: fs::create_directory(target); break;
  }
  fs::create_symlink(fs::relative(target, dir), dir / name);
  return Writable(t) ? target : fs::path();
}

// Every entry below a folder: a file's content, a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> m;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    std::string rel = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) m[rel] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) m[rel] = support::Slurp(e.path());
    else m[rel] = "folder";
  }
  return m;
}

// A link is written through only to a file that already reads as a file
// of its kind (a shared score file); a dangling link, a file of another
// kind, a device or a folder is error 5, nothing outside the folder is
// touched or made, and the other file is still written.
TEST(Files, ALinkIsWrittenThroughOnlyToAFileOfItsKind) {
  struct Case {
    const char* what;
    Target dat, hai;
  } cases[] = {
      {"both to files of their kind, one through two links", Target::OfItsKind, Target::Chain},
      {"a file of another kind, a dangling link", Target::OtherKind, Target::Dangling},
      {"a device, a plain file", Target::Device, Target::Regular},
      {"a plain file, a folder", Target::Regular, Target::Folder},
      {"each to a file of the other's kind", Target::OtherKind, Target::OtherKind},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string id = "files-links-" + std::to_string(n++);
    auto dir = support::Folder(id), outside = support::Folder(id + "-outside", false);
    fs::path dat = Place(dir, outside, "KWB.DAT", c.dat), hai = Place(dir, outside, "KWB.Hai", c.hai);
    auto expected = Snapshot(outside);
    for (auto [file, name] : {std::pair{dat, "KWB.DAT"}, std::pair{hai, "KWB.Hai"}})
      if (!file.empty() && file.parent_path() == outside) expected[file.filename().string()] = Written(name);
    auto r = RunIn(dir, ToGame + "click 260 170\nwait 0.5\nclick 158 128\nclick 170 18\nwait 0.5\n" + Quit);
    EXPECT_EQ(r.code, Writable(c.dat) && Writable(c.hai) ? 0 : 5) << r.err;
    EXPECT_EQ(r.err.find("Zugriff verweigert beim Schreiben von KWB.DAT") != std::string::npos, !Writable(c.dat));
    EXPECT_EQ(r.err.find("Zugriff verweigert beim Schreiben von KWB.Hai") != std::string::npos, !Writable(c.hai));
    for (auto [file, name] : {std::pair{dat, "KWB.DAT"}, std::pair{hai, "KWB.Hai"}}) {
      if (!file.empty()) {
        EXPECT_EQ(Text(support::ReadBytes(file)), Written(name)) << name;
      }
    }
    EXPECT_EQ(Snapshot(outside), expected);
    EXPECT_EQ(fs::is_symlink(dir / "KWB.DAT"), c.dat != Target::Regular);
    EXPECT_EQ(fs::is_symlink(dir / "KWB.Hai"), c.hai != Target::Regular);
  }
}

// The player as the system sees one. Root may write anywhere, so for a
// folder the player cannot write the game runs as nobody.
struct Player {
  std::string prefix;  // runs a command as the player
  uid_t uid;
  gid_t gid;
};
bool ThePlayer(Player& p) {
  if (geteuid() != 0) {
    p = {"", geteuid(), getegid()};
    return true;
  }
  p = {"setpriv --reuid=65534 --regid=65534 --clear-groups ", 65534, 65534};
  return access("/usr/bin/setpriv", X_OK) == 0;
}

// The runner as the player in dir; its script and output in side.
support::Run RunAsPlayer(const Player& p, const fs::path& dir, const fs::path& side, const std::string& script) {
  support::WriteBytes(side / "script.txt", script);
  std::string cmd = "cd '" + dir.string() + "' && timeout 120 " + p.prefix + "'" TIEFGRAB_HEADLESS "' '" +
                    (side / "script.txt").string() + "' >'" + (side / "stdout.txt").string() + "' 2>'" +
                    (side / "stderr.txt").string() + "'";
  int status = std::system(cmd.c_str());
  support::Run r;
  r.dir = dir;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = support::Slurp(side / "stdout.txt");
  r.err = support::Slurp(side / "stderr.txt");
  return r;
}

ino_t Inode(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_ino;
}

// The classic shared-score layout: a folder the player cannot write
// holding files the player can. No file can be made beside them, so they
// are written in place; only a file that cannot be written that way
// either (read-only, or not there to begin with) is error 5.
TEST(Files, AFolderThePlayerCannotWriteStillKeepsItsFiles) {
  Player player;
  if (!ThePlayer(player)) GTEST_SKIP() << "running as root without setpriv: no other user to play as";
  enum State { Writable, ReadOnly, Missing };
  struct Case {
    const char* what;
    State dat;
    bool haiLinked;  // to a shared file in another folder the player cannot write
  } cases[] = {
      {"both writable, the scores through a link", Writable, true},
      {"the settings read-only", ReadOnly, false},
      {"the settings not there", Missing, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string id = "files-unwritable-" + std::to_string(n++);
    auto dir = support::Folder(id), shared = support::Folder(id + "-shared", false),
         side = support::Folder(id + "-run", false);
    fs::path hai = c.haiLinked ? shared / "scores" : dir / "KWB.Hai";
    support::WriteBytes(hai, OfItsKind("KWB.Hai"));
    if (c.haiLinked) fs::create_symlink(hai, dir / "KWB.Hai");
    if (c.dat != Missing) support::WriteBytes(dir / "KWB.DAT", Custom);
    for (const fs::path& f : {dir / "KWB.DAT", hai})
      if (fs::exists(f)) {
        ASSERT_EQ(chown(f.c_str(), player.uid, player.gid), 0);
        chmod(f.c_str(), c.dat == ReadOnly && f == dir / "KWB.DAT" ? 0444 : 0644);
      }
    ino_t datInode = Inode(dir / "KWB.DAT"), haiInode = Inode(hai);
    chmod(dir.c_str(), 0555);
    chmod(shared.c_str(), 0555);
    auto r = RunAsPlayer(player, dir, side, ToGame + "click 260 170\nwait 0.5\nclick 158 128\nclick 170 18\nwait 0.5\n" + Quit);
    chmod(dir.c_str(), 0755);
    chmod(shared.c_str(), 0755);
    EXPECT_EQ(r.code, c.dat == Writable ? 0 : 5) << r.err;
    EXPECT_EQ(r.err.find("Zugriff verweigert beim Schreiben von KWB.DAT") != std::string::npos, c.dat != Writable);
    EXPECT_EQ(r.err.find("KWB.Hai"), std::string::npos) << r.err;
    EXPECT_EQ(Text(support::ReadBytes(hai)), Written("KWB.Hai"));
    EXPECT_EQ(Inode(hai), haiInode);  // the same file, written over
    if (c.dat == Writable) {
      EXPECT_EQ(Text(support::ReadBytes(dir / "KWB.DAT")), Written("KWB.DAT"));
      EXPECT_EQ(Inode(dir / "KWB.DAT"), datInode);
    } else {
      EXPECT_EQ(fs::exists(dir / "KWB.DAT") ? Text(support::ReadBytes(dir / "KWB.DAT")) : "", c.dat == ReadOnly ? Custom : "");
    }
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) entries++;
    EXPECT_EQ(entries, c.dat == Missing ? 2u : 3u);  // nothing beside the files
  }
}

TEST(Files, ReplacingKeepsTheModeAndLeftoversNeverBlock) {
  auto dir = support::Folder("files-replace");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  support::WriteBytes(dir / "KWB.DAT", "old");
  fs::permissions(dir / "KWB.DAT", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // What an earlier program left behind under the old temporary name.
  fs::create_directory(dir / "KWB.DAT.new~");
  support::WriteBytes(dir / ".KWB.DAT-AAAAAA", "leftover");
  EXPECT_EQ(dosfiles::ReplaceFile("KWB.DAT", {'n', 'e', 'w'}, AnyKind), 0);
  EXPECT_EQ(Text(support::ReadBytes(dir / "KWB.DAT")), "new");
  EXPECT_EQ(fs::status(dir / "KWB.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(chdir(TIEFGRAB_TEST_TMP), 0);
}

// A saved file is on the disk before it takes the file's name: its new
// content written and flushed under the temporary name, then renamed, so
// that a crash or a power cut leaves the old file or the new one, whole.
TEST(Files, ANewFileIsFlushedBeforeItTakesTheName) {
  auto dir = support::Folder("files-flush");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  support::WriteBytes(dir / "KWB.Hai", "old");
  std::vector<uint8_t> data(100000, 'n');  // more than one write may take
  DiskCalls.clear();
  Recording = true;
  int result = dosfiles::ReplaceFile("KWB.Hai", data, AnyKind);
  Recording = false;
  ASSERT_EQ(chdir(TIEFGRAB_TEST_TMP), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(support::ReadBytes(dir / "KWB.Hai"), data);
  std::string calls;
  for (const auto& c : DiskCalls) calls += c + "\n";
  SCOPED_TRACE(calls);
  auto renamed = std::find_if(DiskCalls.begin(), DiskCalls.end(), [](const std::string& c) { return c.rfind("rename ", 0) == 0; });
  ASSERT_NE(renamed, DiskCalls.end());
  std::string temp = renamed->substr(7, renamed->find(' ', 7) - 7);
  EXPECT_EQ(*renamed, "rename " + temp + " KWB.Hai");
  EXPECT_NE(temp, "KWB.Hai");
  // Written, then flushed, then renamed; nothing of it written after.
  auto lastWrite = std::find(DiskCalls.rbegin(), DiskCalls.rend(), "write " + temp);
  auto flushed = std::find(DiskCalls.begin(), DiskCalls.end(), "fsync " + temp);
  ASSERT_NE(lastWrite, DiskCalls.rend());
  ASSERT_NE(flushed, DiskCalls.end());
  EXPECT_LT(lastWrite.base() - 1, flushed);
  EXPECT_LT(flushed, renamed);
  EXPECT_EQ(std::count(DiskCalls.begin(), DiskCalls.end(), "write KWB.Hai"), 0);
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
      for (int i = 0; i < rounds; i++) failures += dosfiles::ReplaceFile("KWB.Hai", data, AnyKind) != 0;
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

// Saves killed at random moments (kill -9): the file is always whole, old
// or new, and the temporary files they leave are removed at the next
// start, but only by the copy that holds the folder, and only regular
// files of exactly their names.
TEST(Files, SavesKilledMidwayLeaveTheFileWholeAndTheNextStartClearsUp) {
  auto dir = support::Folder("files-killed");
  auto outside = support::Folder("files-killed-outside", false);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  DefaultHighscores();
  const std::vector<uint8_t> data = HighscoreFileBytes();
  std::mt19937 random(26);
  for (int i = 0; i < 150; i++) {
    pid_t pid = fork();
    if (pid == 0)
      for (;;) dosfiles::ReplaceFile("KWB.Hai", data, HighscoreFileValid);
    usleep(useconds_t(random() % 4000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    auto v = support::ReadBytes(dir / "KWB.Hai");
    ASSERT_TRUE(v.empty() || v == data) << "after kill " << i;
  }
  ASSERT_EQ(chdir(TIEFGRAB_TEST_TMP), 0);
  auto leftovers = [&] {
    std::vector<std::string> l;
    for (auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename().string().size() == 15 &&
          e.path().filename().string().rfind(".KWB.Hai-", 0) == 0)
        l.push_back(e.path().filename());
    return l;
  };
  ASSERT_FALSE(leftovers().empty()) << "no kill came in the middle of a save";
  // The game's own temporary names, case-blind as it finds the files, and
  // what only looks like them.
  support::WriteBytes(dir / ".kwb.dat-AbC123", "leftover");
  const std::vector<std::string> others = {".KWB.Hai-abc", ".KWB.Hai-ABCDEFG", "KWB.Hai-ABCDEF", ".other-ABCDEF",
                                           ".KWB.DAT-ABC.EF"};
  for (const std::string& o : others) support::WriteBytes(dir / o, "not the game's");
  fs::create_directory(dir / ".KWB.Hai-FOLDER");
  support::WriteBytes(outside / "kept", "kept");
  fs::create_symlink(outside / "kept", dir / ".KWB.DAT-LINKED");

  // A copy that is refused because another one holds the folder clears nothing.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto refused = RunIn(dir, "wait 1\n");
  EXPECT_NE(refused.out.find("läuft schon"), std::string::npos);
  EXPECT_FALSE(leftovers().empty());
  close(fd);

  auto r = RunIn(dir, "wait 1\n");
  EXPECT_EQ(r.code, 3);
  EXPECT_TRUE(leftovers().empty());
  EXPECT_FALSE(fs::exists(dir / ".kwb.dat-AbC123"));
  for (const std::string& o : others) EXPECT_TRUE(fs::exists(dir / o)) << o;
  EXPECT_TRUE(fs::is_directory(dir / ".KWB.Hai-FOLDER"));
  EXPECT_TRUE(fs::is_symlink(dir / ".KWB.DAT-LINKED"));
  EXPECT_EQ(support::Slurp(outside / "kept"), "kept");
  EXPECT_EQ(support::ReadBytes(dir / "KWB.Hai"), data);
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
