// Text and byte files in the current directory, atomic replacement and
// the run-time error report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosfiles {

// Run-time error numbers.
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int DiskReadError = 100;
constexpr int DiskWriteError = 101;
constexpr int FileNotOpen = 103;
constexpr int HeapOverflow = 203;

// The longest line a text file of the game can hold (a string of the DOS
// run time); a longer one is damaged.
constexpr size_t MaxLineLength = 255;

// DOS names are case-blind: the name a file is found under here. That is
// the name itself when such a file exists, else the entry of the folder
// that matches it ignoring case (KWB.HAI or kwb.dat from an old DOS disk),
// else the name itself.
std::string FoundName(const std::string& name);

// Opens a file of the game for reading: a regular file (also through a
// link), found case-blind; null when there is none.
FILE* OpenForReading(const std::string& name);

// Reads the start of a file, at most maxBytes: a huge or endless file costs
// no more. False when it cannot be opened or is no regular file.
bool ReadFileStart(const std::string& name, size_t maxBytes, std::vector<uint8_t>& data);

// The bytes a text file of so many lines can take at the most.
constexpr size_t TextBudget(int lines) { return size_t(lines) * (MaxLineLength + 2); }

// Whether the bytes at the start of a file read as a file of its kind.
using KindCheck = bool (*)(const std::vector<uint8_t>& start);

// Replaces a file atomically: a new file with a unique name beside it,
// flushed, then renamed over the old one, so neither a crash nor a second
// copy of the game saving at the same moment leaves a half-written or
// mixed file. Where no new file can be made beside it (a folder the player
// cannot write, files the player can), the file is written in place. A
// file the player made read-only is not replaced (5, the DOS result). A
// link is written through only to a regular file that already reads as a
// file of its kind (ofItsKind); a dangling link or any other target is 5
// and nothing there is touched. Returns 0 or the run-time error number.
int ReplaceFile(const std::string& name, const std::vector<uint8_t>& data, KindCheck ofItsKind);

// Splits text into lines as DOS text input reads them: CR LF or LF ends a
// line, a lone CR too, and byte 26 ends the text. At most maxLines lines.
std::vector<std::string> SplitTextLines(const std::vector<uint8_t>& data, size_t maxLines = SIZE_MAX);

// A number as the run time reads one from a text line: leading blanks, an
// optional sign, then digits to the end; 0 for anything else, for a value
// beyond 32 bits or for a line longer than any valid one.
int32_t ReadInteger(const std::string& text);

// One copy of the game a folder: Free when this copy may keep its files
// here, otherwise who holds them: another copy running in the same folder,
// or one in another window or tab of the same browser (the page keeps its
// files in the browser). The claim lasts until the program ends.
enum class FilesHolder { Free, Folder, Browser };
FilesHolder ClaimFolder();
// Removes what saves of these files left behind when the program was
// killed in the middle (regular files of the temporary names only), while
// this copy holds the folder.
void RemoveLeftovers(const std::vector<std::string>& names);

// The report line of a run-time error, on the console and standard error.
void ReportRunError(int number, const std::string& operation, const std::string& file);
// Reports and ends the program with the error number as exit code; the
// report stays readable in the window for a moment first.
[[noreturn]] void RunError(int number, const std::string& operation, const std::string& file);

}  // namespace dosfiles
