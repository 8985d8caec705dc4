#include "platform/dosfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/machine.h"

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

FILE* OpenForReading(const std::string& name) {
  std::string n = FoundName(name);
  if (!RegularFile(n)) return nullptr;
  return std::fopen(n.c_str(), "rb");
}

bool ReadFileStart(const std::string& name, size_t maxBytes, std::vector<uint8_t>& data) {
  data.clear();
  FILE* f = OpenForReading(name);
  if (!f) return false;
  data.resize(maxBytes);
  size_t n = std::fread(data.data(), 1, maxBytes, f);
  data.resize(n);
  bool ok = !std::ferror(f);
  std::fclose(f);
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

// The file a name stands for: a link followed to its target (relative
// targets from the link's folder); empty when the chain does not end.
static std::string LinkTarget(std::string path) {
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    ssize_t n = readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return "";
    std::string target(buf.data(), size_t(n));
    if (target.empty()) return "";
    if (target[0] != '/') {
      size_t slash = path.rfind('/');
      target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
    path = target;
  }
  return "";
}

int ReplaceFile(const std::string& name, const std::vector<uint8_t>& data) {
  std::string target = LinkTarget(FoundName(name));
  if (target.empty()) return AccessDenied;
  mode_t mode = 0666;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // Only a regular file is ours to replace, never a folder or a device.
    if (!S_ISREG(st.st_mode)) return AccessDenied;
    char* real = realpath(target.c_str(), nullptr);
    bool system = real && UnderSystemFolder(real);
    std::free(real);
    if (system) return AccessDenied;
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
  if (fd < 0) return ErrorNumber(errno);
  bool ok = true;
  int err = 0;
  for (size_t done = 0; ok && done < data.size();) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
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

bool ClaimFolder() {
  static int fd = -1;
  if (fd >= 0) return true;
  if (backend::FilesHeldElsewhere()) return false;
  fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to hold; the files tell what they can
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  bool held = errno == EWOULDBLOCK;
  close(fd);
  fd = -1;
  return !held;  // a folder that cannot be locked at all is not held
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
