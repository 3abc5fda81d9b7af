#include "ui/skin/skin_font.h"

namespace plovex {
namespace {

constexpr FontCell BLANK_CELL = {150, 0};

// Latin-1 characters drawn as a plain letter that has a cell.
uint32_t ReplaceAccented(uint32_t c) {
  switch (c) {
    case 0x83:
    case 0x192:  // the florin sign, 0x83 in the Windows code page
      return 'f';
    case 0xB0:
      return '0';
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
  if (c >= 0xE8 && c <= 0xEB) return 'e';
  if (c >= 0xEC && c <= 0xEF) return 'i';
  if (c >= 0xF2 && c <= 0xF4) return 'o';
  if (c >= 0xF9 && c <= 0xFC) return 'u';
  return c;
}

constexpr FontCell Cell(int row, int n) {
  return {5 * n, 6 * row};
}

}  // namespace

FontCell FontCellOf(uint32_t c) {
  c = ReplaceAccented(c);
  if (c >= 'a' && c <= 'z') return Cell(0, static_cast<int>(c - 'a'));
  if (c >= 'A' && c <= 'Z') return Cell(0, static_cast<int>(c - 'A'));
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
    default:
      return BLANK_CELL;
  }
}

std::vector<uint32_t> DecodeUtf8(const std::string& text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = 0;
    bool ok = len > 0 && i + len <= n;
    if (ok) {
      cp = len == 1 ? b : b & (0x7F >> len);
      for (int k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(b);  // Latin-1
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace plovex
