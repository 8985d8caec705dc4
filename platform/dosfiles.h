// Text and byte files in the current directory, atomic replacement and
// the run-time error report.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dosfiles {

// Run-time error numbers.
constexpr int FileNotFound = 2;
constexpr int DiskReadError = 100;
constexpr int DiskWriteError = 101;
constexpr int FileNotOpen = 103;
constexpr int HeapOverflow = 203;

// Reads a whole file; false when it cannot be opened or is no regular file.
bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& data);
// Replaces a file atomically (new file beside it, flush, rename).
// Returns 0 or the error number.
int ReplaceFile(const std::string& name, const std::vector<uint8_t>& data);

// Splits text into lines as DOS text input reads them: CR LF or LF ends a
// line, a lone CR too, and byte 26 ends the text.
std::vector<std::string> SplitTextLines(const std::vector<uint8_t>& data);

// A number as the run time reads one from a text line: leading blanks, an
// optional sign, then digits to the end; 0 for anything else or for a value
// beyond 32 bits.
int32_t ReadInteger(const std::string& text);

// Writes the report line on the console and standard error and ends the
// program with the error number as exit code.
[[noreturn]] void RunError(int number, const std::string& operation, const std::string& file);

}  // namespace dosfiles
