#include "platform/dosfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/replay.h"

namespace dosfiles {

std::string FoundName(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return name;
  DIR* d = opendir(".");
  if (!d) return name;
  std::string found;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (strcasecmp(n.c_str(), name.c_str()) == 0 && (found.empty() || n < found)) found = n;
  }
  closedir(d);
  return found.empty() ? name : found;
}

static bool UnderSystemFolder(const std::string& path) {
  for (const char* p : {"/proc/", "/sys/", "/dev/"})
    if (path.rfind(p, 0) == 0) return true;
  return false;
}

// A regular file of the game, not one of the system's files a link may
// point to.
static bool RegularFile(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char* real = realpath(name.c_str(), nullptr);
  bool ok = real && !UnderSystemFolder(real);
  std::free(real);
  return ok;
}

static FILE* Open(const std::string& name) {
  std::string n = FoundName(name);
  if (!RegularFile(n)) return nullptr;
  return std::fopen(n.c_str(), "rb");
}

FILE* OpenForReading(const std::string& name) {
  if (replay::Playing()) return replay::PlayFileOpened(name);
  return replay::NoteFileOpened(name, Open(name));
}

bool ReadFileStart(const std::string& name, size_t maxBytes, std::vector<uint8_t>& data) {
  if (replay::Playing()) return replay::PlayFileRead(name, data);
  data.clear();
  FILE* f = Open(name);
  bool ok = false;
  if (f) {
    data.resize(maxBytes);
    size_t n = std::fread(data.data(), 1, maxBytes, f);
    data.resize(n);
    ok = !std::ferror(f);
    std::fclose(f);
  }
  replay::NoteFileRead(name, ok, data);
  return ok;
}

static int ErrorNumber(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return AccessDenied;
    case ENOENT:
    case ENOTDIR: return PathNotFound;
    default: return DiskWriteError;
  }
}

// Anything a game file of ours starts with fits in this many bytes.
constexpr size_t KindCheckBytes = 64 * 1024;

// The file a link leads to, when it may be written through: a regular file
// (outside the system's folders) that already reads as a file of its kind,
// a shared score file for instance. Empty for anything else: a dangling
// link, a loop, a device, a file of another kind.
static std::string LinkedFileOfItsKind(const std::string& link, KindCheck ofItsKind, struct stat& st) {
  char* real = realpath(link.c_str(), nullptr);
  if (!real) return "";
  std::string target = real;
  std::free(real);
  if (UnderSystemFolder(target)) return "";
  int fd = open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::vector<uint8_t> start(KindCheckBytes);
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do n = read(fd, start.data(), start.size());
    while (n < 0 && errno == EINTR);
  }
  close(fd);
  if (n < 0) return "";
  start.resize(size_t(n));
  return ofItsKind(start) ? target : "";
}

static int WriteAll(int fd, const std::vector<uint8_t>& data, int& err) {
  for (size_t done = 0; done < data.size();) {
    ssize_t n = pwrite(fd, data.data() + done, data.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      return -1;
    }
    done += size_t(n);
  }
  return 0;
}

// Where no file can be made beside it: the file written over, the same
// file that was checked. Room is taken first, so a full disk leaves the old
// content whole; the new content goes over the old before the file is cut
// to its length, so a program killed in between leaves the new lines
// followed by old ones the reader never reaches, never an empty file.
static int WriteInPlace(const std::string& path, const struct stat& checked, const std::vector<uint8_t>& data) {
  int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorNumber(errno);
  struct stat st;
  int err = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    close(fd);
    return AccessDenied;
  }
  flock(fd, LOCK_EX);  // another folder's copy writing the same shared file waits
#ifdef __linux__
  if (data.size() > size_t(st.st_size) &&
      fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(data.size())) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    err = errno;
#endif
  if (!err && WriteAll(fd, data, err) == 0 && (ftruncate(fd, off_t(data.size())) != 0 || fsync(fd) != 0))
    err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err) return 0;
  return ErrorNumber(err) == AccessDenied ? AccessDenied : DiskWriteError;
}

static int Replace(const std::string& name, const std::vector<uint8_t>& data, KindCheck ofItsKind) {
  std::string target = FoundName(name);
  struct stat st;
  bool exists = lstat(target.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    // A folder unpacked from an archive never makes the game write
    // anywhere else.
    target = LinkedFileOfItsKind(target, ofItsKind, st);
    if (target.empty()) return AccessDenied;
  }
  mode_t mode = 0666;
  if (exists) {
    // Only a regular file is ours to replace, never a folder or a device.
    if (!S_ISREG(st.st_mode)) return AccessDenied;
    // Read-only as the player set it (also for a user the system lets
    // write anyway): the DOS access error.
    if ((st.st_mode & 0222) == 0 || (access(target.c_str(), W_OK) != 0 && errno == EACCES)) return AccessDenied;
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + "." + base + "-XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    int made = errno;
    int result = exists ? WriteInPlace(target, st, data) : ErrorNumber(made);
    if (result == 0) backend::FileReplaced(name, data);
    return result;
  }
  int err = 0;
  bool ok = WriteAll(fd, data, err) == 0;
  if (ok && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
    ok = false;
    err = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return ErrorNumber(err) == AccessDenied ? AccessDenied : DiskWriteError;
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    unlink(temp.c_str());
    return ErrorNumber(err);
  }
  backend::FileReplaced(name, data);
  return 0;
}

int ReplaceFile(const std::string& name, const std::vector<uint8_t>& data, KindCheck ofItsKind) {
  if (replay::Playing()) return replay::PlayFileWritten(name, [&] { return Replace(name, data, ofItsKind); });
  int result = Replace(name, data, ofItsKind);
  replay::NoteFileWritten(name, result);
  return result;
}

std::vector<std::string> SplitTextLines(const std::vector<uint8_t>& data, size_t maxLines) {
  std::vector<std::string> lines;
  std::string cur;
  bool pending = false;
  for (size_t i = 0; i < data.size() && lines.size() < maxLines; i++) {
    uint8_t c = data[i];
    if (c == 26) break;
    if (c == 13 || c == 10) {
      lines.push_back(cur);
      cur.clear();
      pending = false;
      if (c == 13 && i + 1 < data.size() && data[i + 1] == 10) i++;
      continue;
    }
    cur += char(c);
    pending = true;
  }
  if (pending && lines.size() < maxLines) lines.push_back(cur);
  return lines;
}

int32_t ReadInteger(const std::string& text) {
  if (text.size() > MaxLineLength) return 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return 0;
  int64_t v = 0;
  for (; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
    if (v > int64_t(INT32_MAX) + 1) return 0;
  }
  if (negative) v = -v;
  return v > INT32_MAX ? 0 : int32_t(v);
}

static bool folderHeld = false;

static FilesHolder Claim() {
  static int fd = -1;
  if (fd >= 0) return FilesHolder::Free;
  if (backend::FilesHeldElsewhere()) return FilesHolder::Browser;
  fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FilesHolder::Free;  // nothing to hold; the files tell what they can
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    folderHeld = true;
    return FilesHolder::Free;
  }
  bool held = errno == EWOULDBLOCK;
  close(fd);
  fd = -1;
  // A folder that cannot be locked at all is not held.
  return held ? FilesHolder::Folder : FilesHolder::Free;
}

FilesHolder ClaimFolder() {
  if (replay::Playing()) return FilesHolder(replay::PlayFolder());
  FilesHolder holder = Claim();
  replay::NoteFolder(int(holder));
  return holder;
}

// The temporary name of a save of name: "." name "-" and six letters or
// digits, the name case-blind as FoundName finds it.
static bool TemporaryOf(const std::string& entry, const std::string& name) {
  if (entry.size() != name.size() + 8 || entry[0] != '.' || entry[name.size() + 1] != '-') return false;
  if (strncasecmp(entry.c_str() + 1, name.c_str(), name.size()) != 0) return false;
  for (size_t i = name.size() + 2; i < entry.size(); i++)
    if (!std::isalnum(uint8_t(entry[i]))) return false;
  return true;
}

void RemoveLeftovers(const std::vector<std::string>& names) {
  // Without the folder's lock another copy may be saving right now.
  if (!folderHeld) return;
  DIR* d = opendir(".");
  if (!d) return;
  std::vector<std::string> leftovers;
  while (dirent* e = readdir(d))
    for (const std::string& name : names)
      if (TemporaryOf(e->d_name, name)) leftovers.push_back(e->d_name);
  closedir(d);
  for (const std::string& l : leftovers) {
    struct stat st;
    if (lstat(l.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(l.c_str());
  }
}

static const char* Description(int number) {
  switch (number) {
    case 2: return "Datei nicht gefunden";
    case 3: return "Pfad nicht gefunden";
    case 5: return "Zugriff verweigert";
    case 100: return "Lesefehler";
    case 101: return "Schreibfehler";
    case 103: return "Datei nicht offen";
    case 203: return "Zu wenig Speicher";
    default: return "E/A-Fehler";
  }
}

void ReportRunError(int number, const std::string& operation, const std::string& file) {
  std::string line = "Laufzeitfehler " + std::to_string(number) + ": " + Description(number);
  if (!operation.empty()) line += " beim " + operation;
  if (!file.empty()) line += " von " + file;
  std::fprintf(stderr, "%s\n", line.c_str());
  console::Writeln(line);
}

void RunError(int number, const std::string& operation, const std::string& file) {
  ReportRunError(number, operation, file);
  machine::HaltWithMessage(number);
}

}  // namespace dosfiles
