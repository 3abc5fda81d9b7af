/*
 * Draws each element of the main window by copying bitmap rectangles into the back buffer, then
 * asks for the changed area to be shown. The drawing functions take the skin's lock and make sure
 * the skin is built before they touch a bitmap; what to draw comes from their arguments, from
 * skinInputs and from the last values kept in `skin`. The song title takes the longest path: the
 * text is decoded, composed and folded, split into font cells or system glyphs, and cut to a strip
 * 153 pixels wide. TitleScrollTick moves that strip by changing the offset and turns round when
 * the drawing reports a limit.
 */
#include "ui/skin/skin_draw.h"

#include "ui/skin/skin.h"
#include "ui/skin/skin_font.h"
#include "ui/skin/skin_inputs.h"

#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace plovex {

TitleScroll titleScroll;

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

void Copy(int x, int y, int w, int h) {
  // While copies are held the back buffer still changes, so the release can show everything in one
  // go.
  if (skin.screenCopyOn) CopyToWindow(x, y, w, h);
}

// Title bar rows of bitmap 150.
int TitleRow(int active, int shaded, int alternate) {
  // Alternate outranks shaded: with all three set the row is 57, not 29.
  if (alternate) return active ? 57 : 72;
  if (shaded) return active ? 29 : 42;
  return active ? 0 : 15;
}

void DrawFontDigit(int d, int dx, int dy) {
  SkinBlit(BMP_FONT, 5 * d, 6, 5, 6, dx, dy);
}

}  // namespace

void DrawTitleBar(int active, int shaded, int alternate) {
  Guard g(skin.lock);
  EnsureSkin();
  // The first 27 columns of this bitmap hold the button pictures that DrawTitleButtons uses, so
  // the bars start at 27.
  SkinBlit(BMP_TITLEBARS, 27, TitleRow(active, shaded, alternate), SKIN_WIDTH, 14, 0, 0);
  Copy(0, 0, SKIN_WIDTH, 14);
}

// For each button a negative value leaves it as it stands, 0 draws it released and a positive
// value draws it pressed.
void DrawTitleButtons(int menu, int minimize, int close, int shade) {
  Guard g(skin.lock);
  EnsureSkin();
  if (menu >= 0) SkinBlit(BMP_TITLEBARS, 0, 9 * (menu ? 1 : 0), 9, 9, 6, 3);
  if (minimize >= 0) SkinBlit(BMP_TITLEBARS, 9, 9 * (minimize ? 1 : 0), 9, 9, 244, 3);
  if (shade >= 0)
    SkinBlit(BMP_TITLEBARS, 9 * (shade ? 1 : 0), skinInputs.windowShade ? 27 : 18, 9, 9, 254, 3);
  if (close >= 0) SkinBlit(BMP_TITLEBARS, 18, 9 * (close ? 1 : 0), 9, 9, 264, 3);
  Copy(6, 3, 9, 9);
  // One rectangle spans the three right-hand buttons, which start at 244, 254 and 264.
  Copy(243, 3, 31, 9);
}

void DrawClutterbar(int state) {
  Guard g(skin.lock);
  EnsureSkin();
  if (state >= 2 && state <= 6) {
    // States 2 to 6 each have a picture 8 pixels wide, side by side: state 4 reads from x = 320.
    SkinBlit(BMP_TITLEBARS, 304 + 8 * (state - 2), 44, 8, 43, 10, 22);
  } else if (state == 1 || (state == 0 && skinInputs.alwaysShowClutterbar)) {
    SkinBlit(BMP_TITLEBARS, 304, 0, 8, 43, 10, 22);
  } else {
    SkinBlit(BMP_TITLEBARS, 312, 0, 8, 43, 10, 22);
  }
  Copy(10, 22, 8, 43);
}

void DrawPlayIndicator(int state) {
  Guard g(skin.lock);
  EnsureSkin();
  int icon;
  switch (state) {
    case 0:
      icon = 27;
      break;
    case 1:
    case 8:
      icon = 0;
      break;
    case 2:
      icon = 18;
      break;
    case 4:
      icon = 9;
      break;
    default:
      // An unknown state leaves the indicator as it was and sends no copy.
      return;
  }
  SkinBlit(BMP_PLAYSTATE, icon, 0, 9, 9, 26, 28);
  // The strip goes on after the icon. Its 3-pixel forms cover columns 24 to 26 and so replace the
  // icon's first column; states 1 and 8 share an icon and differ only here.
  if (state == 1)
    SkinBlit(BMP_PLAYSTATE, 36, 0, 3, 9, 24, 28);
  else if (state == 8)
    SkinBlit(BMP_PLAYSTATE, 39, 0, 3, 9, 24, 28);
  else
    SkinBlit(BMP_PLAYSTATE, 27, 0, 2, 9, 24, 28);
  Copy(24, 28, 11, 9);
}

void DrawTime(int minutes, int seconds, int blank) {
  Guard g(skin.lock);
  EnsureSkin();
  int m = minutes, s = seconds;
  bool minus = false;
  if (skinInputs.timeRemaining && !skinInputs.isStream) {
    // With a length of 200 seconds and 1:15 played, r is 125 and the display reads 2:05. Past the
    // end r turns negative and abs() keeps the digits valid, still with the minus sign.
    int r = skinInputs.lengthSeconds - (60 * minutes + seconds);
    m = std::abs(r / 60);
    s = std::abs(r % 60);
    minus = true;
  }
  // Minutes wrap at 100, so 125 minutes show as 25.
  const int digits[4] = {(m / 10) % 10, m % 10, (s / 10) % 10, s % 10};
  if (!skinInputs.windowShade) {
    if (blank) {
      SkinBlit(BMP_DIGITS, 9, 6, 5, 1, 40, 32);
      // Column 90 is the cell after digit 9 and serves as the blank digit.
      for (int x : {48, 60, 78, 90}) SkinBlit(BMP_DIGITS, 90, 0, 9, 13, x, 26);
    } else {
      SkinBlit(BMP_DIGITS, minus ? 20 : 9, 6, 5, 1, 40, 32);
      const int xs[4] = {48, 60, 78, 90};
      for (int i = 0; i < 4; ++i) SkinBlit(BMP_DIGITS, 9 * digits[i], 0, 9, 13, xs[i], 26);
    }
    Copy(40, 26, 60, 13);
  } else {
    // In window-shade mode the time uses the small text font, in the title bar, instead of the
    // large digits.
    const int xs[4] = {134, 139, 147, 152};
    if (blank) {
      SkinBlit(BMP_FONT, 142, 0, 3, 6, 130, 4);
      for (int x : xs) SkinBlit(BMP_FONT, 142, 0, 5, 6, x, 4);
    } else {
      if (minus)
        SkinBlit(BMP_FONT, 75, 6, 3, 6, 130, 4);
      else
        SkinBlit(BMP_FONT, 142, 0, 3, 6, 130, 4);
      for (int i = 0; i < 4; ++i) DrawFontDigit(digits[i], xs[i], 4);
    }
    Copy(129, 4, 28, 6);
  }
}

namespace {

// A column of the font's blank cell.
constexpr int BLANK_COLUMN_X = 150;
// The rows of the title strip a system glyph may use: the font's six text rows and one above and
// below them, which each drawing of the title gives back to the window's own picture.
constexpr int GLYPH_TOP = 26, GLYPH_ROWS = 8;

// The font's text colour: the commonest colour of the letter A's cell other than the blank's.
QRgb FontTextColour() {
  const QImage& font = skin.bitmaps[BMP_FONT];
  const QRgb blank = font.pixel(BLANK_COLUMN_X, 0);
  std::map<QRgb, int> counts;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 5; ++x)
      if (font.pixel(x, y) != blank) ++counts[font.pixel(x, y)];
  // Used when the cell holds nothing but the blank colour.
  QRgb best = qRgb(0, 255, 0);
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      best = colour;
    }
  return best;
}

// The glyph of a letter the skin's font lacks, drawn once with the system's font (fontconfig finds
// one that has it) at the skin text's height, without smoothing, in the font's text colour on
// transparency; null for a character that is no letter or digit (it stays the blank cell).
const QImage* SystemGlyph(uint32_t c) {
  if (c < 0x100 || !QChar::isLetterOrNumber(static_cast<char32_t>(c))) return nullptr;
  // Entries of a std::map do not move when others are added, so DrawSongTitle can hold several of
  // these pointers at once. Nothing is ever removed, and a glyph keeps the text colour it was
  // first drawn in.
  static std::map<uint32_t, QImage> glyphs;  // under the skin's lock, as every caller is
  auto found = glyphs.find(c);
  if (found != glyphs.end()) return &found->second;
  QFont font;
  font.setPixelSize(GLYPH_ROWS);
  font.setStyleStrategy(QFont::NoAntialias);
  const char32_t ch = static_cast<char32_t>(c);
  const QString text = QString::fromUcs4(&ch, 1);
  const QFontMetrics metrics(font);
  // One extra column separates neighbouring letters; the minimum of 2 covers a character with no
  // advance.
  const int width = std::max(2, metrics.horizontalAdvance(text) + 1);
  QImage glyph(width, GLYPH_ROWS, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  QPainter painter(&glyph);
  painter.setFont(font);
  painter.setPen(QColor::fromRgb(FontTextColour()));
  painter.drawText(QRect(0, 0, width, GLYPH_ROWS), Qt::AlignLeft | Qt::AlignBottom, text);
  painter.end();
  return &glyphs.emplace(c, std::move(glyph)).first->second;
}

// The text composed (NFC): a letter written as a base letter and combining marks becomes the one
// letter, as the font and the fold table know it ("e" + U+0301 is "é", "И" + U+0306 is "Й").
std::vector<uint32_t> Composed(const std::vector<uint32_t>& text) {
  // Combining marks start at U+0300, so plain Latin text skips the conversion.
  if (std::all_of(text.begin(), text.end(), [](uint32_t c) { return c < 0x300; })) return text;
  const QList<uint> composed =
      QString::fromUcs4(reinterpret_cast<const char32_t*>(text.data()),
                        static_cast<qsizetype>(text.size()))
          .normalized(QString::NormalizationForm_C)
          .toUcs4();
  return std::vector<uint32_t>(composed.begin(), composed.end());
}

// Transparent pixels leave the buffer as it is, so the caller lays the background first. There is
// no clipping here as in SkinBlit: x and column must already be in range.
void DrawGlyphColumn(const QImage& glyph, int column, int x) {
  for (int row = 0; row < glyph.height(); ++row) {
    const QRgb p = glyph.pixel(column, row);
    if (qAlpha(p) > 0)
      skin.backBuffer.setPixel(x, GLYPH_TOP + row, qRgb(qRed(p), qGreen(p), qBlue(p)));
  }
}

}  // namespace

// Returns nonzero when the offset had to be pulled back into range, which TitleScrollTick takes as
// the end of the text. An empty text shows the product name and version, a null one draws nothing,
// and negative seconds leave out the length. A length of 225 seconds adds " (3:45)".
int DrawSongTitle(const char* text, int* offset, int seconds) {
  if (!text) return 0;
  Guard g(skin.lock);
  EnsureSkin();
  std::string line;
  char buf[64];
  if (!*text) {
    line = skinInputs.productName + " " + skinInputs.versionText;
  } else if (seconds < 0) {
    line = text;
  } else {
    std::snprintf(buf, sizeof buf, " (%d:%02d)", seconds / 60, seconds % 60);
    line = std::string(text) + buf;
  }
  std::vector<uint32_t> chars = FoldForSkinFont(Composed(DecodeUtf8(line)));
  // Each character is a cell of the font, 5 pixels wide, or, for a letter of a script the font
  // lacks (Greek, Cyrillic, CJK...), a glyph of a system font at the font's height.
  struct Piece {
    FontCell cell;
    const QImage* glyph;
    int width;
  };
  std::vector<Piece> pieces;
  pieces.reserve(chars.size());
  int total = 0;
  for (uint32_t c : chars) {
    const QImage* glyph = SkinFontHas(c) ? nullptr : SystemGlyph(c);
    pieces.push_back({FontCellOf(c), glyph, glyph ? glyph->width() : 5});
    total += pieces.back().width;
  }
  int local = 0;
  // The caller's offset is corrected in place. Without one, the title is drawn from its start.
  int& off = offset ? *offset : local;
  int before = off;
  if (off < 1) off = 0;
  // The strip is 153 pixels wide but the limit uses 146, which leaves 7 blank columns after the
  // text at the far end. Forty cells make 200 pixels, so the largest offset is 54 and the text
  // then ends at column 257.
  int largest = std::max(0, total - 146);
  if (off > largest) off = largest;
  int limited = off != before;

  // Font cells cover rows 27 to 32 only. Rows 26 and 33 may still hold parts of an earlier system
  // glyph, so they are restored from the main picture first.
  SkinBlit(BMP_MAIN, 112, GLYPH_TOP, 153, 1, 112, GLYPH_TOP);
  SkinBlit(BMP_MAIN, 112, GLYPH_TOP + GLYPH_ROWS - 1, 153, 1, 112, GLYPH_TOP + GLYPH_ROWS - 1);
  int x = 112;
  int pos = 112 - off;  // where the piece begins
  for (const Piece& p : pieces) {
    if (x >= 265) break;
    if (pos + p.width > x) {
      // Skips the columns scrolled out on the left. With an offset of 12 the third cell begins at
      // 110, so drawing starts with its column 2 at x = 112.
      for (int column = x - pos; column < p.width && x < 265; ++column, ++x) {
        if (p.glyph) {
          // The glyph is transparent around its strokes, so a blank column must go under it or the
          // previous title would show through.
          SkinBlit(BMP_FONT, BLANK_COLUMN_X, 0, 1, 6, x, 27);
          DrawGlyphColumn(*p.glyph, column, x);
        } else {
          SkinBlit(BMP_FONT, p.cell.x + column, p.cell.y, 1, 6, x, 27);
        }
      }
    }
    pos += p.width;
  }
  // Fills the rest of the strip with the last column of the font's first cell, which wipes a
  // longer earlier title.
  for (; x < 265; ++x) SkinBlit(BMP_FONT, 4, 0, 1, 6, x, 27);
  Copy(111, 25, 154, 10);
  return limited;
}

void DrawStreamInfo(int kbps, int khz) {
  Guard g(skin.lock);
  EnsureSkin();
  // A negative value means "unchanged" and takes the last one shown. Until a bit rate is known,
  // nothing is drawn.
  if (kbps < 0) kbps = skin.lastKbps;
  if (khz < 0) khz = skin.lastKhz;
  if (kbps < 0) return;
  // A leading digit that is not drawn shows the empty panel, not the digit of an earlier value:
  // a variable-rate file going from 112 to 96 kbps must read 96, not 196.
  auto leading = [](bool shown, int digit, int x) {
    if (shown)
      DrawFontDigit(digit, x, 43);
    else
      SkinBlit(BMP_MAIN, x, 43, 5, 6, x, 43);
  };
  // Three digits fit, so 1411 reads 411.
  leading(kbps >= 100, (kbps / 100) % 10, 111);
  leading(kbps >= 10, (kbps / 10) % 10, 116);
  DrawFontDigit(kbps % 10, 121, 43);
  if (khz >= 0) {
    leading(khz >= 10, (khz / 10) % 10, 156);
    DrawFontDigit(khz % 10, 161, 43);
  }
  skin.lastKbps = kbps;
  skin.lastKhz = khz;
  Copy(111, 43, 65, 6);
}

void DrawIndicators(int channels) {
  Guard g(skin.lock);
  EnsureSkin();
  if (channels < 0) channels = skin.lastChannels;
  if (channels < 0) return;
  skin.lastChannels = channels;
  // One channel lights the right half of this pair and two the left half of the bitmap; any other
  // count leaves both in their unlit row.
  SkinBlit(BMP_CHANNELS, 29, channels == 1 ? 0 : 12, 28, 12, 212, 41);
  SkinBlit(BMP_CHANNELS, 0, channels == 2 ? 0 : 12, 29, 12, 239, 41);
  SkinBlit(BMP_CHANNELS, skinInputs.extraHighQuality ? 0 : 13, 25, 13, 7, 199, 43);
  Copy(199, 41, 69, 12);
}

void DrawWindowButtons(int eqShown, int eqPressed, int editorShown, int editorPressed) {
  Guard g(skin.lock);
  EnsureSkin();
  // Being shown selects the row and being pressed shifts the source 46 pixels right, so the two
  // states combine freely.
  SkinBlit(BMP_MODEBUTTONS, eqPressed ? 46 : 0, eqShown ? 73 : 61, 23, 12, 219, 58);
  SkinBlit(BMP_MODEBUTTONS, 23 + (editorPressed ? 46 : 0), editorShown ? 73 : 61, 23, 12, 242, 58);
  Copy(219, 58, 46, 12);
}

namespace {
int ButtonRow(int on, int pressed) {
  // Gives rows 0, 15, 30 and 45 for off, off pressed, on and on pressed.
  return (on ? 30 : 0) + (pressed ? 15 : 0);
}
}  // namespace

void DrawShuffleButton(int on, int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  SkinBlit(BMP_MODEBUTTONS, 28, ButtonRow(on, pressed), 47, 15, 164, 89);
  Copy(164, 89, 47, 15);
}

void DrawRepeatButton(int on, int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  SkinBlit(BMP_MODEBUTTONS, 0, ButtonRow(on, pressed), 28, 15, 210, 89);
  Copy(210, 89, 28, 15);
}

void DrawVolumeSlider(int v, int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  // 255 stands for switched off: a fixed picture and no knob. Otherwise one of 28 pictures, 15
  // rows apart, is chosen: v = 25 gives 25 * 27 / 51 = 13, row 195, and from v = 51 on it is the
  // last, row 405.
  int y = v == 255 ? 15 : std::clamp(15 * (v * 27 / 51), 0, 405);
  SkinBlit(BMP_SLIDERS, 0, y, 68, 13, 107, 57);
  if (v != 255)
    SkinBlit(BMP_SLIDERS, pressed ? 0 : 15, 422, 14, 11, 107 + std::clamp(v, 0, 54), 58);
  Copy(107, 57, 68, 13);
}

void DrawBalanceSlider(int b, int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  bool off = skinInputs.volume == 255;
  // The picture depends on the distance from the centre, the knob on the side too: b = -6 gives
  // picture 13, row 195, with the knob at 177 + 6 = 183. It follows the volume's off state.
  int y = off ? 15 : std::clamp((std::abs(b) * 27 / 12) * 15, 0, 405);
  SkinBlit(BMP_SLIDERS, 9, y, 38, 13, 177, 57);
  if (!off)
    SkinBlit(BMP_SLIDERS, pressed ? 0 : 15, 422, 14, 11, 177 + std::clamp(b + 12, 0, 24), 58);
  Copy(177, 57, 38, 13);
}

void DrawPositionSlider(int p, int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  // Maps 0 to 256 onto 219 pixels of travel: p = 128 gives x = 109 and a knob at column 125.
  int x = std::clamp(p * 219 / 256, 0, 219);
  if (x > 0) SkinBlit(BMP_POSITION, 0, 0, x, 10, 16, 72);
  SkinBlit(BMP_POSITION, pressed ? 278 : 248, 0, 29, 10, 16 + x, 72);
  // The track is drawn on both sides of the 29-pixel knob, not beneath it, which also wipes the
  // knob's earlier place.
  if (x != 219) SkinBlit(BMP_POSITION, x + 29, 0, 219 - x, 10, 45 + x, 72);
  Copy(16, 72, 248, 10);
  if (skinInputs.windowShade) {
    // The small slider of the title bar has 13 places: p = 128 gives 6 + 1 = 7. The knob has three
    // pictures, for places below 6, 6 to 8, and 9 upwards.
    int t = p * 12 / 256 + 1;
    if (t < 0) t = 1;
    if (t > 13) t = 13;
    int k = t < 6 ? 0 : t < 9 ? 1 : 2;
    SkinBlit(BMP_TITLEBARS, 0, 36, 17, 7, 226, 4);
    SkinBlit(BMP_TITLEBARS, 17 + 3 * k, 36, 3, 7, 226 + t, 4);
    Copy(226, 4, 17, 7);
  }
}

void DrawTransportButtons(int i) {
  Guard g(skin.lock);
  EnsureSkin();
  // Left edges of the five buttons plus the end of the row. The last button is 22 pixels wide and
  // the others 23, so the widths cannot come from one step.
  static constexpr int EDGES[6] = {0, 23, 46, 69, 92, 114};
  if (i < 0 || i > 4) {
    // An index outside 0 to 4 draws the whole row released.
    SkinBlit(BMP_TRANSPORT, 0, 0, 114, 18, 16, 88);
  } else {
    int a = EDGES[i], b = EDGES[i + 1];
    if (a > 0) SkinBlit(BMP_TRANSPORT, 0, 0, a, 18, 16, 88);
    SkinBlit(BMP_TRANSPORT, a, 18, b - a, 18, 16 + a, 88);
    if (b < 114) SkinBlit(BMP_TRANSPORT, b, 0, 114 - b, 18, 16 + b, 88);
  }
  Copy(15, 87, 116, 20);
}

void DrawEjectButton(int pressed) {
  Guard g(skin.lock);
  EnsureSkin();
  SkinBlit(BMP_TRANSPORT, 114, pressed ? 16 : 0, 22, 16, 136, 89);
  Copy(136, 89, 22, 16);
}

void TitleScrollTick(TitleScroll& s, bool held, bool busy, const std::string& title, int length) {
  if (held) {
    // The count runs round between 10 and 1 and never rests at 0, so scrolling waits at least one
    // tick after the hold ends.
    if (--s.pause <= 0) s.pause = 10;
    return;
  }
  if (s.pause > 0) {
    --s.pause;
    return;
  }
  if (busy) {
    // The wait starts again, and the busy state is next looked at when it has run out.
    s.pause = 10;
    return;
  }
  s.offset += s.step;
  // With a limit of 54, offset 52 and step 5, the drawing cuts 57 back to 54 and reports it; the
  // title rests 8 ticks and then runs the other way. A title that fits has limit 0, so it stays in
  // place while the step keeps changing sign.
  if (DrawSongTitle(title.c_str(), &s.offset, length)) {
    s.pause = 8;
    s.step = -s.step;
  }
}

}  // namespace plovex
