#include "platform/dosfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "platform/console.h"
#include "platform/machine.h"

namespace dosfiles {

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& data) {
  data.clear();
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

static int ErrorNumber(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;  // file access denied
    case ENOENT:
    case ENOTDIR: return 3;  // path not found
    default: return DiskWriteError;
  }
}

int ReplaceFile(const std::string& name, const std::vector<uint8_t>& data) {
  std::string temp = name + ".new~";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return ErrorNumber(errno);
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    std::remove(temp.c_str());
    return ErrorNumber(err) == 5 ? 5 : DiskWriteError;
  }
  if (std::rename(temp.c_str(), name.c_str()) != 0) {
    err = errno;
    std::remove(temp.c_str());
    return ErrorNumber(err);
  }
  return 0;
}

std::vector<std::string> SplitTextLines(const std::vector<uint8_t>& data) {
  std::vector<std::string> lines;
  std::string cur;
  bool pending = false;
  for (size_t i = 0; i < data.size(); i++) {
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
  if (pending) lines.push_back(cur);
  return lines;
}

int32_t ReadInteger(const std::string& text) {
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

void RunError(int number, const std::string& operation, const std::string& file) {
  std::string line = "Laufzeitfehler " + std::to_string(number) + ": " + Description(number);
  if (!operation.empty()) line += " beim " + operation;
  if (!file.empty()) line += " von " + file;
  std::fprintf(stderr, "%s\n", line.c_str());
  console::Writeln(line);
  machine::Halt(number);
}

}  // namespace dosfiles
