/*
 * Turns title text into cells of the skin's bitmap font in three steps: UTF-8 bytes become code
 * points, code points are folded to characters the font has, and each character is mapped to a
 * pixel position. The steps are separate calls, and folding belongs before the cell lookup: an
 * unfolded ã (0xE3) gets the blank cell, while its folded "a" gets a letter. Accents are handled
 * in two places, the fold tables and a small replacement inside the lookup, and the two sets must
 * not overlap. Nothing here keeps state between calls; the tables are constants whose order is
 * checked when compiling.
 */
#include "ui/skin/skin_font.h"

#include <algorithm>
#include <iterator>

namespace plovex {
namespace {

// Column 30 of the top row (5 * 30 = 150). No character may be given this cell, because
// SkinFontHas recognizes an undrawable character by it.
constexpr FontCell BLANK_CELL = {150, 0};

// Latin-1 characters drawn as a plain letter that has a cell.
uint32_t ReplaceAccented(uint32_t c) {
  // The case of the result does not matter, since FontCellOf gives 'n' and 'N' the same cell; that
  // is why Ñ and ñ can share one answer.
  switch (c) {
    // DecodeUtf8 passes a stray byte through as its own value, so the Windows byte 0x83 arrives
    // here as 0x83 and not as U+0192. Both forms need a case.
    case 0x83:
    case 0x192:  // the florin sign, 0x83 in the Windows code page
      return 'f';
    case 0xB0:
      return '0';
    // One character in gives one cell out, so Æ becomes a single A here; only the fold tables can
    // turn a character into several letters.
    case 0xC6:
      return 'A';
    case 0xC7:
      return 'C';
    case 0xC9:
      return 'E';
    case 0xD1:
    case 0xF1:
      return 'n';
    case 0xDC:
      return 'U';
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE6:
      return 'a';
    case 0xE7:
      return 'c';
    case 0xFF:
      return 'y';
    default:
      break;
  }
  // è to ë. These come through FoldForSkinFont unchanged, as the fold tables have no entry for
  // them, and find their letter only here.
  if (c >= 0xE8 && c <= 0xEB) return 'e';
  if (c >= 0xEC && c <= 0xEF) return 'i';
  // Stops at ô: õ (0xF5) is folded by LATIN_FOLDS, and ö (0xF6) must get through to its own cell
  // in FontCellOf.
  if (c >= 0xF2 && c <= 0xF4) return 'o';
  if (c >= 0xF9 && c <= 0xFC) return 'u';
  return c;
}

// Latin letters with marks, and the Latin letters of their own (ø, ß, ł, œ, þ...), as the plain
// letters the font has; sorted by code point. The characters the table above replaces and the
// font's own Å, Ä and Ö are not here: they keep their cells.
struct LatinFold {
  // The search key; it must be strictly ascending within a table.
  uint32_t codePoint;
  // One or more ASCII letters, ended by a zero because FoldForSkinFont copies up to it: "ss" for ß
  // gives two characters.
  const char* letters;
};
// A new entry has to go in at its sorted place. An entry for Å, Ä or Ö would take away the font's
// own cell for it, because folding comes before the cell lookup. A letter in neither this table
// nor ReplaceAccented stays as it is and ends up blank unless FontCellOf names it.
constexpr LatinFold LATIN_FOLDS[] = {
    {0xC0, "A"},   {0xC1, "A"},   {0xC2, "A"},   {0xC3, "A"},   {0xC8, "E"},    {0xCA, "E"},
    {0xCB, "E"},   {0xCC, "I"},   {0xCD, "I"},   {0xCE, "I"},   {0xCF, "I"},    {0xD0, "D"},
    {0xD2, "O"},   {0xD3, "O"},   {0xD4, "O"},   {0xD5, "O"},   {0xD8, "O"},    {0xD9, "U"},
    {0xDA, "U"},   {0xDB, "U"},   {0xDD, "Y"},   {0xDE, "TH"},  {0xDF, "ss"},   {0xE3, "a"},
    {0xF0, "d"},   {0xF5, "o"},   {0xF8, "o"},   {0xFD, "y"},   {0xFE, "th"},   {0x100, "A"},
    {0x101, "a"},  {0x102, "A"},  {0x103, "a"},  {0x104, "A"},  {0x105, "a"},   {0x106, "C"},
    {0x107, "c"},  {0x108, "C"},  {0x109, "c"},  {0x10A, "C"},  {0x10B, "c"},   {0x10C, "C"},
    {0x10D, "c"},  {0x10E, "D"},  {0x10F, "d"},  {0x110, "D"},  {0x111, "d"},   {0x112, "E"},
    {0x113, "e"},  {0x114, "E"},  {0x115, "e"},  {0x116, "E"},  {0x117, "e"},   {0x118, "E"},
    {0x119, "e"},  {0x11A, "E"},  {0x11B, "e"},  {0x11C, "G"},  {0x11D, "g"},   {0x11E, "G"},
    {0x11F, "g"},  {0x120, "G"},  {0x121, "g"},  {0x122, "G"},  {0x123, "g"},   {0x124, "H"},
    {0x125, "h"},  {0x126, "H"},  {0x127, "h"},  {0x128, "I"},  {0x129, "i"},   {0x12A, "I"},
    {0x12B, "i"},  {0x12C, "I"},  {0x12D, "i"},  {0x12E, "I"},  {0x12F, "i"},   {0x130, "I"},
    {0x131, "i"},  {0x132, "IJ"}, {0x133, "ij"}, {0x134, "J"},  {0x135, "j"},   {0x136, "K"},
    {0x137, "k"},  {0x138, "k"},  {0x139, "L"},  {0x13A, "l"},  {0x13B, "L"},   {0x13C, "l"},
    {0x13D, "L"},  {0x13E, "l"},  {0x13F, "L"},  {0x140, "l"},  {0x141, "L"},   {0x142, "l"},
    {0x143, "N"},  {0x144, "n"},  {0x145, "N"},  {0x146, "n"},  {0x147, "N"},   {0x148, "n"},
    {0x149, "n"},  {0x14A, "N"},  {0x14B, "n"},  {0x14C, "O"},  {0x14D, "o"},   {0x14E, "O"},
    {0x14F, "o"},  {0x150, "O"},  {0x151, "o"},  {0x152, "OE"}, {0x153, "oe"},  {0x154, "R"},
    {0x155, "r"},  {0x156, "R"},  {0x157, "r"},  {0x158, "R"},  {0x159, "r"},   {0x15A, "S"},
    {0x15B, "s"},  {0x15C, "S"},  {0x15D, "s"},  {0x15E, "S"},  {0x15F, "s"},   {0x160, "S"},
    {0x161, "s"},  {0x162, "T"},  {0x163, "t"},  {0x164, "T"},  {0x165, "t"},   {0x166, "T"},
    {0x167, "t"},  {0x168, "U"},  {0x169, "u"},  {0x16A, "U"},  {0x16B, "u"},   {0x16C, "U"},
    {0x16D, "u"},  {0x16E, "U"},  {0x16F, "u"},  {0x170, "U"},  {0x171, "u"},   {0x172, "U"},
    {0x173, "u"},  {0x174, "W"},  {0x175, "w"},  {0x176, "Y"},  {0x177, "y"},   {0x178, "Y"},
    {0x179, "Z"},  {0x17A, "z"},  {0x17B, "Z"},  {0x17C, "z"},  {0x17D, "Z"},   {0x17E, "z"},
    {0x17F, "s"},  {0x180, "b"},  {0x181, "B"},  {0x187, "C"},  {0x188, "c"},   {0x189, "D"},
    {0x18A, "D"},  {0x191, "F"},  {0x193, "G"},  {0x197, "I"},  {0x198, "K"},   {0x199, "k"},
    {0x19A, "l"},  {0x19D, "N"},  {0x19E, "n"},  {0x1A0, "O"},  {0x1A1, "o"},   {0x1A4, "P"},
    {0x1A5, "p"},  {0x1AB, "t"},  {0x1AC, "T"},  {0x1AD, "t"},  {0x1AE, "T"},   {0x1AF, "U"},
    {0x1B0, "u"},  {0x1B3, "Y"},  {0x1B4, "y"},  {0x1B5, "Z"},  {0x1B6, "z"},   {0x1C4, "DZ"},
    {0x1C5, "Dz"}, {0x1C6, "dz"}, {0x1C7, "LJ"}, {0x1C8, "Lj"}, {0x1C9, "lj"},  {0x1CA, "NJ"},
    {0x1CB, "Nj"}, {0x1CC, "nj"}, {0x1CD, "A"},  {0x1CE, "a"},  {0x1CF, "I"},   {0x1D0, "i"},
    {0x1D1, "O"},  {0x1D2, "o"},  {0x1D3, "U"},  {0x1D4, "u"},  {0x1D5, "U"},   {0x1D6, "u"},
    {0x1D7, "U"},  {0x1D8, "u"},  {0x1D9, "U"},  {0x1DA, "u"},  {0x1DB, "U"},   {0x1DC, "u"},
    {0x1DE, "A"},  {0x1DF, "a"},  {0x1E0, "A"},  {0x1E1, "a"},  {0x1E6, "G"},   {0x1E7, "g"},
    {0x1E8, "K"},  {0x1E9, "k"},  {0x1EA, "O"},  {0x1EB, "o"},  {0x1EC, "O"},   {0x1ED, "o"},
    {0x1F0, "j"},  {0x1F1, "DZ"}, {0x1F2, "Dz"}, {0x1F3, "dz"}, {0x1F4, "G"},   {0x1F5, "g"},
    {0x1F8, "N"},  {0x1F9, "n"},  {0x1FA, "A"},  {0x1FB, "a"},  {0x200, "A"},   {0x201, "a"},
    {0x202, "A"},  {0x203, "a"},  {0x204, "E"},  {0x205, "e"},  {0x206, "E"},   {0x207, "e"},
    {0x208, "I"},  {0x209, "i"},  {0x20A, "I"},  {0x20B, "i"},  {0x20C, "O"},   {0x20D, "o"},
    {0x20E, "O"},  {0x20F, "o"},  {0x210, "R"},  {0x211, "r"},  {0x212, "R"},   {0x213, "r"},
    {0x214, "U"},  {0x215, "u"},  {0x216, "U"},  {0x217, "u"},  {0x218, "S"},   {0x219, "s"},
    {0x21A, "T"},  {0x21B, "t"},  {0x21E, "H"},  {0x21F, "h"},  {0x226, "A"},   {0x227, "a"},
    {0x228, "E"},  {0x229, "e"},  {0x22A, "O"},  {0x22B, "o"},  {0x22C, "O"},   {0x22D, "o"},
    {0x22E, "O"},  {0x22F, "o"},  {0x230, "O"},  {0x231, "o"},  {0x232, "Y"},   {0x233, "y"},
    {0x23A, "A"},  {0x23B, "C"},  {0x23C, "c"},  {0x23E, "T"},  {0x246, "E"},   {0x247, "e"},
    {0x248, "J"},  {0x249, "j"},  {0x24C, "R"},  {0x24D, "r"},  {0x24E, "Y"},   {0x24F, "y"},
    {0x1E00, "A"}, {0x1E01, "a"}, {0x1E02, "B"}, {0x1E03, "b"}, {0x1E04, "B"},  {0x1E05, "b"},
    {0x1E06, "B"}, {0x1E07, "b"}, {0x1E08, "C"}, {0x1E09, "c"}, {0x1E0A, "D"},  {0x1E0B, "d"},
    {0x1E0C, "D"}, {0x1E0D, "d"}, {0x1E0E, "D"}, {0x1E0F, "d"}, {0x1E10, "D"},  {0x1E11, "d"},
    {0x1E12, "D"}, {0x1E13, "d"}, {0x1E14, "E"}, {0x1E15, "e"}, {0x1E16, "E"},  {0x1E17, "e"},
    {0x1E18, "E"}, {0x1E19, "e"}, {0x1E1A, "E"}, {0x1E1B, "e"}, {0x1E1C, "E"},  {0x1E1D, "e"},
    {0x1E1E, "F"}, {0x1E1F, "f"}, {0x1E20, "G"}, {0x1E21, "g"}, {0x1E22, "H"},  {0x1E23, "h"},
    {0x1E24, "H"}, {0x1E25, "h"}, {0x1E26, "H"}, {0x1E27, "h"}, {0x1E28, "H"},  {0x1E29, "h"},
    {0x1E2A, "H"}, {0x1E2B, "h"}, {0x1E2C, "I"}, {0x1E2D, "i"}, {0x1E2E, "I"},  {0x1E2F, "i"},
    {0x1E30, "K"}, {0x1E31, "k"}, {0x1E32, "K"}, {0x1E33, "k"}, {0x1E34, "K"},  {0x1E35, "k"},
    {0x1E36, "L"}, {0x1E37, "l"}, {0x1E38, "L"}, {0x1E39, "l"}, {0x1E3A, "L"},  {0x1E3B, "l"},
    {0x1E3C, "L"}, {0x1E3D, "l"}, {0x1E3E, "M"}, {0x1E3F, "m"}, {0x1E40, "M"},  {0x1E41, "m"},
    {0x1E42, "M"}, {0x1E43, "m"}, {0x1E44, "N"}, {0x1E45, "n"}, {0x1E46, "N"},  {0x1E47, "n"},
    {0x1E48, "N"}, {0x1E49, "n"}, {0x1E4A, "N"}, {0x1E4B, "n"}, {0x1E4C, "O"},  {0x1E4D, "o"},
    {0x1E4E, "O"}, {0x1E4F, "o"}, {0x1E50, "O"}, {0x1E51, "o"}, {0x1E52, "O"},  {0x1E53, "o"},
    {0x1E54, "P"}, {0x1E55, "p"}, {0x1E56, "P"}, {0x1E57, "p"}, {0x1E58, "R"},  {0x1E59, "r"},
    {0x1E5A, "R"}, {0x1E5B, "r"}, {0x1E5C, "R"}, {0x1E5D, "r"}, {0x1E5E, "R"},  {0x1E5F, "r"},
    {0x1E60, "S"}, {0x1E61, "s"}, {0x1E62, "S"}, {0x1E63, "s"}, {0x1E64, "S"},  {0x1E65, "s"},
    {0x1E66, "S"}, {0x1E67, "s"}, {0x1E68, "S"}, {0x1E69, "s"}, {0x1E6A, "T"},  {0x1E6B, "t"},
    {0x1E6C, "T"}, {0x1E6D, "t"}, {0x1E6E, "T"}, {0x1E6F, "t"}, {0x1E70, "T"},  {0x1E71, "t"},
    {0x1E72, "U"}, {0x1E73, "u"}, {0x1E74, "U"}, {0x1E75, "u"}, {0x1E76, "U"},  {0x1E77, "u"},
    {0x1E78, "U"}, {0x1E79, "u"}, {0x1E7A, "U"}, {0x1E7B, "u"}, {0x1E7C, "V"},  {0x1E7D, "v"},
    {0x1E7E, "V"}, {0x1E7F, "v"}, {0x1E80, "W"}, {0x1E81, "w"}, {0x1E82, "W"},  {0x1E83, "w"},
    {0x1E84, "W"}, {0x1E85, "w"}, {0x1E86, "W"}, {0x1E87, "w"}, {0x1E88, "W"},  {0x1E89, "w"},
    {0x1E8A, "X"}, {0x1E8B, "x"}, {0x1E8C, "X"}, {0x1E8D, "x"}, {0x1E8E, "Y"},  {0x1E8F, "y"},
    {0x1E90, "Z"}, {0x1E91, "z"}, {0x1E92, "Z"}, {0x1E93, "z"}, {0x1E94, "Z"},  {0x1E95, "z"},
    {0x1E96, "h"}, {0x1E97, "t"}, {0x1E98, "w"}, {0x1E99, "y"}, {0x1E9E, "SS"}, {0x1EA0, "A"},
    {0x1EA1, "a"}, {0x1EA2, "A"}, {0x1EA3, "a"}, {0x1EA4, "A"}, {0x1EA5, "a"},  {0x1EA6, "A"},
    {0x1EA7, "a"}, {0x1EA8, "A"}, {0x1EA9, "a"}, {0x1EAA, "A"}, {0x1EAB, "a"},  {0x1EAC, "A"},
    {0x1EAD, "a"}, {0x1EAE, "A"}, {0x1EAF, "a"}, {0x1EB0, "A"}, {0x1EB1, "a"},  {0x1EB2, "A"},
    {0x1EB3, "a"}, {0x1EB4, "A"}, {0x1EB5, "a"}, {0x1EB6, "A"}, {0x1EB7, "a"},  {0x1EB8, "E"},
    {0x1EB9, "e"}, {0x1EBA, "E"}, {0x1EBB, "e"}, {0x1EBC, "E"}, {0x1EBD, "e"},  {0x1EBE, "E"},
    {0x1EBF, "e"}, {0x1EC0, "E"}, {0x1EC1, "e"}, {0x1EC2, "E"}, {0x1EC3, "e"},  {0x1EC4, "E"},
    {0x1EC5, "e"}, {0x1EC6, "E"}, {0x1EC7, "e"}, {0x1EC8, "I"}, {0x1EC9, "i"},  {0x1ECA, "I"},
    {0x1ECB, "i"}, {0x1ECC, "O"}, {0x1ECD, "o"}, {0x1ECE, "O"}, {0x1ECF, "o"},  {0x1ED0, "O"},
    {0x1ED1, "o"}, {0x1ED2, "O"}, {0x1ED3, "o"}, {0x1ED4, "O"}, {0x1ED5, "o"},  {0x1ED6, "O"},
    {0x1ED7, "o"}, {0x1ED8, "O"}, {0x1ED9, "o"}, {0x1EDA, "O"}, {0x1EDB, "o"},  {0x1EDC, "O"},
    {0x1EDD, "o"}, {0x1EDE, "O"}, {0x1EDF, "o"}, {0x1EE0, "O"}, {0x1EE1, "o"},  {0x1EE2, "O"},
    {0x1EE3, "o"}, {0x1EE4, "U"}, {0x1EE5, "u"}, {0x1EE6, "U"}, {0x1EE7, "u"},  {0x1EE8, "U"},
    {0x1EE9, "u"}, {0x1EEA, "U"}, {0x1EEB, "u"}, {0x1EEC, "U"}, {0x1EED, "u"},  {0x1EEE, "U"},
    {0x1EEF, "u"}, {0x1EF0, "U"}, {0x1EF1, "u"}, {0x1EF2, "Y"}, {0x1EF3, "y"},  {0x1EF4, "Y"},
    {0x1EF5, "y"}, {0x1EF6, "Y"}, {0x1EF7, "y"}, {0x1EF8, "Y"}, {0x1EF9, "y"}};

// Typographic punctuation (dashes, curved quotes, the ellipsis, the no-break space, the ideographic
// space, comma and full stop) as the plain marks the font has; sorted by code point.
constexpr LatinFold PUNCTUATION_FOLDS[] = {
    {0xA0, " "},     {0xAB, "\""},  {0xBB, "\""},   {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},
    {0x2013, "-"},   {0x2014, "-"},  {0x2015, "-"},  {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},
    {0x201B, "'"},   {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2026, "..."},
    {0x2032, "'"},   {0x2033, "\""}, {0x2212, "-"},  {0x3000, " "},  {0x3001, ","},  {0x3002, "."}};

// Taking the array by reference keeps its length N, so one template serves tables of different
// sizes.
template <size_t N>
constexpr bool SortedByCodePoint(const LatinFold (&table)[N]) {
  // Starts at 1 because each entry is compared with the one before it. Equal neighbours fail as
  // well, so a code point listed twice is also caught.
  for (size_t i = 1; i < N; ++i)
    if (table[i - 1].codePoint >= table[i].codePoint) return false;
  return true;
}
// An entry out of order would not crash the binary search, it would make some characters silently
// unfindable; this turns that into a compile error.
static_assert(SortedByCodePoint(LATIN_FOLDS), "LATIN_FOLDS is searched by halves");
static_assert(SortedByCodePoint(PUNCTUATION_FOLDS), "PUNCTUATION_FOLDS is searched by halves");

// Gives the replacement letters, or null when the table has no entry for c. The pointer is to a
// string literal, so it stays valid and must not be freed.
template <size_t N>
const char* FoldIn(const LatinFold (&table)[N], uint32_t c) {
  const auto* end = std::end(table);
  // Finds the first entry whose code point is not below c, which need not be c itself: for Ä
  // (0xC4) it stops at the entry for 0xC8.
  const auto* at = std::lower_bound(std::begin(table), end, c,
                                    [](const LatinFold& f, uint32_t v) { return f.codePoint < v; });
  // The end test must come first, since a c above the last entry leaves nothing to read. The
  // equality test then rejects a mere neighbour, as in the 0xC4 case.
  return at != end && at->codePoint == c ? at->letters : nullptr;
}

// The two tables share no code point, so the order of the searches does not affect the result.
// Null means the character is to be kept as it is.
const char* FoldOf(uint32_t c) {
  const char* letters = FoldIn(LATIN_FOLDS, c);
  return letters ? letters : FoldIn(PUNCTUATION_FOLDS, c);
}

// The marks that combine with the letter before them (a title written decomposed, as some
// systems store names): the letter is drawn without them.
bool IsCombiningMark(uint32_t c) {
  // Unicode's blocks of combining marks, from U+0300 for the common accents to U+FE20 for the half
  // marks.
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// The full-width forms of ASCII (U+FF01..U+FF5E), used in CJK text: the plain characters.
constexpr uint32_t FULL_WIDTH_FIRST = 0xFF01, FULL_WIDTH_LAST = 0xFF5E,
                   FULL_WIDTH_OFFSET = 0xFF01 - '!';

// Column n and row of a grid of cells 5 wide and 6 high: '5' is Cell(1, 5), which gives x 25, y 6.
// Neither number is checked against the bitmap's size.
constexpr FontCell Cell(int row, int n) {
  return {5 * n, 6 * row};
}

}  // namespace

// Works for any code point; what it does not know gets the blank cell, so a caller needs no check
// beforehand. It expects folded text, as it handles only the accented letters of ReplaceAccented
// and the font's own three.
FontCell FontCellOf(uint32_t c) {
  // Has to come before the range tests, so that é, now 'e', is caught by them.
  c = ReplaceAccented(c);
  // Lower and upper case lead to the same cells: 'c' and 'C' both give x 10, y 0.
  if (c >= 'a' && c <= 'z') return Cell(0, static_cast<int>(c - 'a'));
  if (c >= 'A' && c <= 'Z') return Cell(0, static_cast<int>(c - 'A'));
  // Digits fill columns 0 to 9 of the second row; the punctuation of that row starts at column 11.
  if (c >= '0' && c <= '9') return Cell(1, static_cast<int>(c - '0'));
  switch (c) {
    case '"':
      return Cell(0, 26);
    case '@':
      return Cell(0, 27);
    case '.':
      return Cell(1, 11);
    case ':':
      return Cell(1, 12);
    case '(':
      return Cell(1, 13);
    case ')':
      return Cell(1, 14);
    case '-':
      return Cell(1, 15);
    case '\'':
      return Cell(1, 16);
    case '!':
      return Cell(1, 17);
    case '_':
      return Cell(1, 18);
    case '+':
      return Cell(1, 19);
    case '\\':
      return Cell(1, 20);
    case '/':
      return Cell(1, 21);
    // Braces share the cells of the square brackets, as '~' below shares that of '^'.
    case '[':
    case '{':
      return Cell(1, 22);
    case ']':
    case '}':
      return Cell(1, 23);
    case '^':
    case '~':
      return Cell(1, 24);
    case '&':
      return Cell(1, 25);
    case '%':
      return Cell(1, 26);
    case ',':
      return Cell(1, 27);
    case '=':
      return Cell(1, 28);
    case '$':
      return Cell(1, 29);
    case '#':
      return Cell(1, 30);
    // The third row starts with Å, Ä and Ö, again with one cell for both cases. They reach this
    // point because neither the fold tables nor ReplaceAccented touches them.
    case 0xC5:
    case 0xE5:
      return Cell(2, 0);
    case 0xD6:
    case 0xF6:
      return Cell(2, 1);
    case 0xC4:
    case 0xE4:
      return Cell(2, 2);
    case '?':
      return Cell(2, 3);
    case '*':
      return Cell(2, 4);
    // The space also ends here, which is why SkinFontHas has to treat it separately.
    default:
      return BLANK_CELL;
  }
}

// Asks the cell lookup itself, so it follows any change made there. It does not fold: ß gives
// false, while the "ss" it folds to gives true.
bool SkinFontHas(uint32_t c) {
  if (c == ' ') return true;
  const FontCell cell = FontCellOf(c);
  // Both coordinates are needed: '#' is at x 150 too, but at y 6.
  return cell.x != BLANK_CELL.x || cell.y != BLANK_CELL.y;
}

// The result can be longer or shorter than the input, so positions in one do not match positions
// in the other: "…" becomes three characters and a combining mark none.
std::vector<uint32_t> FoldForSkinFont(const std::vector<uint32_t>& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (uint32_t c : text) {
    // "e" followed by U+0301 leaves "e". "A" followed by U+030A leaves a plain A, whereas the
    // composed Å (0xC5) keeps its own cell.
    if (IsCombiningMark(c)) continue;
    // The offset is 0xFEE0, so the full-width comma U+FF0C becomes 0x2C. The result is plain
    // ASCII, which the fold tables do not list, so it is then added as it is.
    if (c >= FULL_WIDTH_FIRST && c <= FULL_WIDTH_LAST) c -= FULL_WIDTH_OFFSET;
    if (const char* letters = FoldOf(c)) {
      for (const char* l = letters; *l; ++l) out.push_back(static_cast<unsigned char>(*l));
    } else {
      // Characters of other scripts are kept here rather than dropped, so SkinFontHas can still
      // tell that the font lacks them.
      out.push_back(c);
    }
  }
  return out;
}

// Never fails: valid sequences and stray bytes can be mixed in one text, and an empty text gives
// an empty result.
std::vector<uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  // Read as unsigned, because a plain char may be signed and bytes from 0x80 up would then be
  // negative in the comparisons and shifts below.
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    // The sequence length from the top bits of the first byte: 110 means 2, 1110 means 3, 11110
    // means 4. A 0 marks a byte that cannot start a sequence, such as a continuation byte (0x80 to
    // 0xBF).
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = 0;
    bool ok = len > 0 && i + len <= n;
    // A sequence cut off by the end of the text is refused here, before the loop below could read
    // past the end.
    if (ok) {
      // Removes the length bits from the first byte: the mask is 0x1F for two bytes, 0x0F for
      // three and 0x07 for four.
      cp = len == 1 ? b : b & (0x7F >> len);
      for (int k = 1; k < len; ++k) {
        // Continuation bytes have the form 10xxxxxx; anything else means the first byte did not
        // start a sequence after all.
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        // Each continuation byte adds six bits. For é, the bytes C3 A9: 3 shifted left by six is
        // 0xC0, and with 0x29 that makes 0xE9.
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(b);  // Latin-1
      // Moves on by one byte only, whatever length was expected, so the bytes after it are looked
      // at afresh. In the Latin-1 bytes E9 74 the E9 looks like the start of three, fails, becomes
      // é, and the "t" is still read.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace plovex
