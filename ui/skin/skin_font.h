// The 5 x 6 text font of bitmap 134: which cell draws a character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plovex {

struct FontCell {
  int x;  // of the cell's top-left corner in bitmap 134
  int y;
};

// The cell of one Unicode code point (titles are UTF-8 in memory; the characters the font knows
// are all below 0x100, where Unicode and the Windows Latin-1 code page agree).
FontCell FontCellOf(uint32_t codePoint);
// The text with Latin letters that carry marks (or are letters of their own: ø, ß, ł, œ)
// folded to the plain letters the font has: "é" to "e", "ø" to "o", "ß" to "ss"; typographic
// punctuation and the full-width forms to the plain marks ("–" and "—" to "-", "’" to "'", "…"
// to "...", "，" to ","); combining marks left out (the text is expected composed). Characters
// the font draws itself (Å, Ä, Ö) and those of other scripts come back as they are.
std::vector<uint32_t> FoldForSkinFont(const std::vector<uint32_t>& text);
// Whether the font draws the character (after folding); false for those it shows as its blank
// cell, except the space.
bool SkinFontHas(uint32_t codePoint);
// The code points of a UTF-8 text; a byte that is not valid UTF-8 is taken as Latin-1.
std::vector<uint32_t> DecodeUtf8(const std::string& text);

}  // namespace plovex
