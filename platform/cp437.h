// Code page 437, the character set of the DOS text screen.
#pragma once
#include <cstdint>
#include <string>

namespace cp437 {
uint32_t ToUnicode(uint8_t c);
// 0 when the code point has no CP437 character.
int FromUnicode(uint32_t codePoint);
std::string ToUtf8(const std::string& cp437Text);
// Characters CP437 lacks become '?', or are left out when dropUnknown
// (typed text: a key the DOS keyboard could not give is no key).
std::string FromUtf8(const std::string& utf8, bool dropUnknown = false);
}  // namespace cp437
