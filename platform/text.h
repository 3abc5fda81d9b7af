// Text conversion: UTF-8 in memory, ISO-8859-1 in ID3v1 fields and in old playlist lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

bool IsValidUtf8(std::string_view text);
// Each byte is the code point of the same value.
std::string Latin1ToUtf8(std::string_view latin1);
// Code points above 255 (and malformed bytes) become '?'.
std::string Utf8ToLatin1(std::string_view utf8);
// Text as it came from a file: UTF-8 when valid, else read as Latin-1.
std::string TextFromFile(std::string_view bytes);
// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string_view CutUtf8(std::string_view text, size_t maxBytes);
// Appends one code point (at most 0x10FFFF) in UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace plovex
