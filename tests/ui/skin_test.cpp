// The skin's drawing operations: each puts its sprite at its place in the back buffer.
#include "ui/skin/skin.h"
#include "tests/ui/skin_probes.h"
#include "ui/skin/skin_draw.h"
#include "ui/skin/skin_font.h"
#include "ui/skin/skin_inputs.h"

#include <gtest/gtest.h>

#include <string>

namespace plovex {
namespace {

// True when the back buffer at (dx, dy) shows the rectangle (sx, sy, w, h) of bitmap b.
bool Shows(int dx, int dy, SkinBitmap b, int sx, int sy, int w, int h) {
  QImage back = SkinSnapshot();
  const QImage& src = skin.bitmaps[b];
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (back.pixel(dx + i, dy + j) != src.pixel(sx + i, sy + j)) return false;
  return true;
}

class SkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    skinInputs = SkinInputs();
    BuildSkin();
    skin.lastChannels = skin.lastKbps = skin.lastKhz = -1;
  }
};

TEST_F(SkinTest, ArtworkIsCompiledInAtItsSizes) {
  const int sizes[SKIN_BITMAP_COUNT][2] = {{275, 116}, {136, 36}, {58, 33},  {42, 9},   {92, 85},
                                           {99, 13},   {68, 433}, {155, 18}, {307, 10}, {344, 87}};
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) {
    EXPECT_EQ(skin.bitmaps[i].width(), sizes[i][0]) << SKIN_BITMAP_IDS[i];
    EXPECT_EQ(skin.bitmaps[i].height(), sizes[i][1]) << SKIN_BITMAP_IDS[i];
  }
  EXPECT_EQ(skin.backBuffer.size(), QSize(275, 116));
  EXPECT_EQ(skin.visPicture.size(), QSize(152, 32));
}

// Titles are drawn cell against cell, so every glyph must leave the right column and the bottom
// row of its 5 x 6 cell as blank as the blank cell; otherwise letters such as "MA" run together.
TEST_F(SkinTest, FontGlyphsKeepAGapToTheirNeighbours) {
  const QImage& font = skin.bitmaps[BMP_FONT];
  const QRgb blank = font.pixel(150, 0);
  for (int r = 0; r < 3; ++r)
    for (int n = 0; n < 31; ++n) {
      for (int y = 0; y < 6; ++y)
        EXPECT_EQ(font.pixel(5 * n + 4, 6 * r + y), blank) << "row " << r << " cell " << n;
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(font.pixel(5 * n + x, 6 * r + 5), blank) << "row " << r << " cell " << n;
    }
}

// The windowshade title rows of bitmap 150 overlap by one line (the active one at y 29, the
// inactive one at y 42); the shaded window, 14 lines tall, must still end on the same lower edge
// as the title bar of the normal window.
TEST_F(SkinTest, ShadedTitleBarsEndOnTheWindowsLowerEdge) {
  for (int active = 0; active < 2; ++active) {
    DrawTitleBar(active, 0, 0);
    QImage normal = SkinSnapshot();
    DrawTitleBar(active, 1, 0);
    QImage shaded = SkinSnapshot();
    for (int x = 0; x < SKIN_WIDTH; ++x)
      ASSERT_EQ(shaded.pixel(x, 13), normal.pixel(x, 13)) << "active " << active << " x " << x;
  }
}

struct SpriteCase {
  const char* name;
  void (*draw)();
  int dx, dy;
  SkinBitmap bitmap;
  int sx, sy, w, h;
};

const SpriteCase SPRITES[] = {
    {"play indicator playing", [] { DrawPlayIndicator(1); }, 26, 28, BMP_PLAYSTATE, 0, 0, 9, 9},
    {"in-sync mark", [] { DrawPlayIndicator(1); }, 24, 28, BMP_PLAYSTATE, 36, 0, 3, 9},
    {"out-of-sync mark", [] { DrawPlayIndicator(8); }, 24, 28, BMP_PLAYSTATE, 39, 0, 3, 9},
    {"paused", [] { DrawPlayIndicator(4); }, 26, 28, BMP_PLAYSTATE, 9, 0, 9, 9},
    {"stopped", [] { DrawPlayIndicator(2); }, 26, 28, BMP_PLAYSTATE, 18, 0, 9, 9},
    {"stopped mark", [] { DrawPlayIndicator(2); }, 24, 28, BMP_PLAYSTATE, 27, 0, 2, 9},
    {"play pressed", [] { DrawTransportButtons(1); }, 39, 88, BMP_TRANSPORT, 23, 18, 23, 18},
    {"previous normal beside it", [] { DrawTransportButtons(1); }, 16, 88, BMP_TRANSPORT, 0, 0, 23,
     18},
    {"the rest normal", [] { DrawTransportButtons(1); }, 62, 88, BMP_TRANSPORT, 46, 0, 68, 18},
    {"next pressed", [] { DrawTransportButtons(4); }, 108, 88, BMP_TRANSPORT, 92, 18, 22, 18},
    {"eject pressed", [] { DrawEjectButton(1); }, 136, 89, BMP_TRANSPORT, 114, 16, 22, 16},
    {"shuffle on", [] { DrawShuffleButton(1, 0); }, 164, 89, BMP_MODEBUTTONS, 28, 30, 47, 15},
    {"repeat off pressed", [] { DrawRepeatButton(0, 1); }, 210, 89, BMP_MODEBUTTONS, 0, 15, 28, 15},
    {"equalizer shown", [] { DrawWindowButtons(1, 0, 0, 1); }, 219, 58, BMP_MODEBUTTONS, 0, 73, 23,
     12},
    {"editor pressed", [] { DrawWindowButtons(1, 0, 0, 1); }, 242, 58, BMP_MODEBUTTONS, 69, 61, 23,
     12},
    {"stereo lit", [] { DrawIndicators(2); }, 239, 41, BMP_CHANNELS, 0, 0, 29, 12},
    // stereo, drawn after it, covers the last column of mono
    {"mono dark", [] { DrawIndicators(2); }, 212, 41, BMP_CHANNELS, 29, 12, 27, 12},
    {"quality dark", [] { DrawIndicators(2); }, 199, 43, BMP_CHANNELS, 13, 25, 13, 7},
    {"title inactive", [] { DrawTitleBar(0, 0, 0); }, 0, 0, BMP_TITLEBARS, 27, 15, 275, 14},
    {"title shaded", [] { DrawTitleBar(1, 1, 0); }, 0, 0, BMP_TITLEBARS, 27, 29, 275, 14},
    {"title alternate", [] { DrawTitleBar(1, 1, 1); }, 0, 0, BMP_TITLEBARS, 27, 57, 275, 14},
    {"close pressed", [] { DrawTitleButtons(-1, -1, 1, -1); }, 264, 3, BMP_TITLEBARS, 18, 9, 9, 9},
    {"clutterbar letter 1 pressed", [] { DrawClutterbar(3); }, 10, 22, BMP_TITLEBARS, 312, 44, 8,
     43},
    {"clutterbar idle", [] { DrawClutterbar(0); }, 10, 22, BMP_TITLEBARS, 312, 0, 8, 43},
    {"kbps hundreds", [] { DrawStreamInfo(128, 44); }, 111, 43, BMP_FONT, 5, 6, 5, 6},
    {"kbps ones", [] { DrawStreamInfo(128, 44); }, 121, 43, BMP_FONT, 40, 6, 5, 6},
    {"khz ones", [] { DrawStreamInfo(128, 44); }, 161, 43, BMP_FONT, 20, 6, 5, 6},
    {"volume 0 thumb", [] { DrawVolumeSlider(0, 0); }, 107, 58, BMP_SLIDERS, 15, 422, 14, 11},
    {"volume 51 thumb", [] { DrawVolumeSlider(51, 1); }, 158, 58, BMP_SLIDERS, 0, 422, 14, 11},
    {"volume 51 row", [] { DrawVolumeSlider(51, 0); }, 107, 57, BMP_SLIDERS, 0, 405, 14, 1},
    {"balance centre thumb", [] { DrawBalanceSlider(0, 0); }, 189, 58, BMP_SLIDERS, 15, 422, 14,
     11},
    {"position 256 thumb at its end", [] { DrawPositionSlider(256, 0); }, 235, 72, BMP_POSITION,
     248, 0, 29, 10},
    {"position 0 thumb", [] { DrawPositionSlider(0, 1); }, 16, 72, BMP_POSITION, 278, 0, 29, 10},
    {"groove shifted past the thumb", [] { DrawPositionSlider(128, 0); }, 154, 72, BMP_POSITION,
     138, 0, 110, 10},
};

TEST_F(SkinTest, EachOperationPutsItsSpriteAtItsPlace) {
  for (const SpriteCase& c : SPRITES) {
    ResetBackground();
    c.draw();
    EXPECT_TRUE(Shows(c.dx, c.dy, c.bitmap, c.sx, c.sy, c.w, c.h)) << c.name;
  }
}

TEST_F(SkinTest, TimeDigitsSitAtTheirFourPlaces) {
  DrawTime(12, 34, 0);
  EXPECT_TRUE(Shows(40, 32, BMP_DIGITS, 9, 6, 5, 1));  // no minus
  const int xs[4] = {48, 60, 78, 90}, ds[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shows(xs[i], 26, BMP_DIGITS, 9 * ds[i], 0, 9, 13)) << i;
  DrawTime(12, 34, 1);
  for (int x : xs) EXPECT_TRUE(Shows(x, 26, BMP_DIGITS, 90, 0, 9, 13));
}

TEST_F(SkinTest, RemainingTimeOfA330TrackAt110ShowsMinus0220) {
  skinInputs.timeRemaining = 1;
  skinInputs.lengthSeconds = 210;
  DrawTime(1, 10, 0);
  EXPECT_TRUE(Shows(40, 32, BMP_DIGITS, 20, 6, 5, 1));
  const int xs[4] = {48, 60, 78, 90}, ds[4] = {0, 2, 2, 0};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Shows(xs[i], 26, BMP_DIGITS, 9 * ds[i], 0, 9, 13)) << i;
  // streams have no length: the time counts up
  skinInputs.isStream = 1;
  DrawTime(1, 10, 0);
  EXPECT_TRUE(Shows(40, 32, BMP_DIGITS, 9, 6, 5, 1));
  EXPECT_TRUE(Shows(60, 26, BMP_DIGITS, 9, 0, 9, 13));
}

TEST_F(SkinTest, ShadedTimeUsesTheFont) {
  skinInputs.windowShade = 1;
  skinInputs.timeRemaining = 1;
  skinInputs.lengthSeconds = 210;
  DrawTime(1, 10, 0);
  EXPECT_TRUE(Shows(130, 4, BMP_FONT, 75, 6, 3, 6));
  EXPECT_TRUE(Shows(139, 4, BMP_FONT, 10, 6, 5, 6));
  EXPECT_TRUE(Shows(147, 4, BMP_FONT, 10, 6, 5, 6));
}

TEST_F(SkinTest, IndicatorsStayUndrawnUntilAChannelCountIsGiven) {
  ResetBackground();
  QImage before = SkinSnapshot();
  DrawIndicators(-1);
  DrawStreamInfo(-1, -1);
  EXPECT_EQ(SkinSnapshot(), before);
  DrawIndicators(1);
  EXPECT_TRUE(Shows(212, 41, BMP_CHANNELS, 29, 0, 27, 12));  // mono lit
  DrawIndicators(-1);                                        // the last count again
  EXPECT_TRUE(Shows(212, 41, BMP_CHANNELS, 29, 0, 27, 12));
  skinInputs.extraHighQuality = 1;
  DrawIndicators(-1);
  EXPECT_TRUE(Shows(199, 43, BMP_CHANNELS, 0, 25, 13, 7));
}

// A variable-rate file changes its bitrate from frame to frame; a shorter value must not keep the
// leading digit of a longer one ("196" for 96 kbps after 112).
TEST_F(SkinTest, ShorterStreamInfoLeavesNoStaleLeadingDigit) {
  struct Case {
    const char* name;
    int kbps1, khz1, kbps2, khz2;
    int x;  // the leading digit that must show the empty panel
  };
  const Case cases[] = {{"112 then 96 kbps", 112, 44, 96, -1, 111},
                        {"128 then 8 kbps", 128, 44, 8, -1, 116},
                        {"44 then 8 kHz", 128, 44, 128, 8, 156}};
  for (const Case& c : cases) {
    ResetBackground();
    DrawStreamInfo(c.kbps1, c.khz1);
    DrawStreamInfo(c.kbps2, c.khz2);
    EXPECT_TRUE(Shows(c.x, 43, BMP_MAIN, c.x, 43, 5, 6)) << c.name;
  }
  // The digits that are drawn still are: 96 shows 9 and 6.
  ResetBackground();
  DrawStreamInfo(112, 44);
  DrawStreamInfo(96, -1);
  EXPECT_TRUE(Shows(116, 43, BMP_FONT, 45, 6, 5, 6));
  EXPECT_TRUE(Shows(121, 43, BMP_FONT, 30, 6, 5, 6));
}

TEST_F(SkinTest, VolumeControlOffDrawsNeitherThumb) {
  skinInputs.volume = 255;
  DrawVolumeSlider(255, 0);
  DrawBalanceSlider(0, 0);
  EXPECT_TRUE(Shows(107, 57, BMP_SLIDERS, 0, 15, 68, 13));
  EXPECT_TRUE(Shows(177, 57, BMP_SLIDERS, 9, 15, 38, 13));
}

TEST_F(SkinTest, AccentedLettersDrawAsPlainOnesAndUnknownAsBlank) {
  int off = 0;
  DrawSongTitle("\xC3\xA9\xC3\xA0\xE2\x82\xAC<\xC3\x85\xC3\xB6", &off, -1);  // é à € < Å ö
  EXPECT_TRUE(Shows(112, 27, BMP_FONT, 5 * 4, 0, 5, 6));                     // e
  EXPECT_TRUE(Shows(117, 27, BMP_FONT, 0, 0, 5, 6));                         // a
  EXPECT_TRUE(Shows(122, 27, BMP_FONT, 150, 0, 5, 6));                       // blank
  EXPECT_TRUE(Shows(127, 27, BMP_FONT, 150, 0, 5, 6));                       // blank
  EXPECT_TRUE(Shows(132, 27, BMP_FONT, 0, 12, 5, 6));                        // Å
  EXPECT_TRUE(Shows(137, 27, BMP_FONT, 5, 12, 5, 6));                        // ö
  EXPECT_TRUE(Shows(142, 27, BMP_FONT, 4, 0, 1, 6));  // filled with the blank column
  EXPECT_TRUE(Shows(264, 27, BMP_FONT, 4, 0, 1, 6));
  // invalid UTF-8 is read as Latin-1: a lone 0xE8 is è
  DrawSongTitle("\xE8", &off, -1);
  EXPECT_TRUE(Shows(112, 27, BMP_FONT, 5 * 4, 0, 5, 6));
}

// Latin letters with marks fold to the font's plain letters, those of their own to their usual
// spelling (ß to "ss"), and the characters the font draws itself or the Latin-1 table replaces
// keep their cells; other scripts are left for the blank cell.
TEST_F(SkinTest, LatinLettersWithMarksFoldToTheFontsLetters) {
  struct Case {
    const char* text;
    const char* drawnAs;  // the same cells, from plain letters (a space for the blank cell)
  };
  const Case cases[] = {
      {"Artïst Ω - Ünïcødé", "Artist   - Unicode"},
      {"Straße", "Strasse"},
      {"Łódź Œuvre Þór", "Lodz OEuvre THor"},
      {"ĀăĄćĉċČďĐēĕėęěĝğġģĥħĩīĭįıĵķĺļľŀł", "AaAcccCdDeeeeegggghhiiiiijklllll"},
      {"Tiếng Việt", "Tieng Viet"},
      {"Åke Ärlig Öst", "Åke Ärlig Öst"},  // the font's own cells stay
      {"Ñandú Æsir", "nandu Asir"},        // and the Latin-1 table's replacements
      {"Ωμέγα Дом 中文", "            "},  // other scripts: the blank cell
      // Typographic punctuation and the full-width forms as the plain marks; combining marks
      // (left after composing) are dropped.
      {"\u201CQuoted\u201D \u2013 it\u2019s\u2026 \u2014 \u00ABx\u00BB",
       "\"Quoted\" - it's... - \"x\""},
      {"\uFF21\uFF22\uFF23\uFF11\uFF12\uFF0C\u3001\u3002\u3000!", "ABC12,,. !"},
      {"e\u0301x\u20D7", "ex"},
  };
  auto cells = [](const std::vector<uint32_t>& text) {
    std::vector<std::pair<int, int>> out;
    for (uint32_t c : text) out.emplace_back(FontCellOf(c).x, FontCellOf(c).y);
    return out;
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cells(FoldForSkinFont(DecodeUtf8(c.text))), cells(DecodeUtf8(c.drawnAs))) << c.text;
  }
  // Drawn: the title shows in the plain spelling.
  int off = 0;
  DrawSongTitle("Artïst - Ünïcødé", &off, -1);
  const QImage marked = SkinSnapshot().copy(112, 27, 150, 6);
  DrawSongTitle("Artist - Unicode", &off, -1);
  EXPECT_EQ(marked, SkinSnapshot().copy(112, 27, 150, 6));
  // A title stored decomposed (a letter, then its combining marks) draws as the composed one: the
  // marks left gaps of blank cells ("U NI CODE"), and the Cyrillic "Й" lost its breve.
  struct Same {
    const char* decomposed;
    const char* composed;
  };
  for (const Same& c : {Same{"U\u0308ni\u0308c\u00F8de\u0301", "Unicode"},
                        Same{"\u0418\u0306oga", "\u0419oga"}}) {
    DrawSongTitle(c.decomposed, &off, -1);
    const QImage drawn = SkinSnapshot().copy(111, 25, 154, 10);
    DrawSongTitle(c.composed, &off, -1);
    EXPECT_EQ(drawn, SkinSnapshot().copy(111, 25, 154, 10)) << c.composed;
  }
}

// Letters the skin's font lacks (Greek, Cyrillic, CJK) are drawn with a system font in the text
// rows of the title strip, in the font's colours, where the blank cell stood before; symbols
// stay blank. The title scrolls by their real width.
TEST_F(SkinTest, LettersOfOtherScriptsDrawWithASystemFont) {
  int off = 0;
  DrawSongTitle("", &off, -1);
  auto strip = [] { return SkinSnapshot().copy(111, 25, 154, 10); };
  DrawSongTitle("        ", &off, -1);
  const QImage blank = strip();
  const QRgb background = blank.pixel(5, 3);
  // The pixels that differ from the blank title in a column range, and rows they reach.
  auto inked = [&](const QImage& shot, int x0, int x1, int* top, int* bottom) {
    int n = 0;
    *top = 99;
    *bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (shot.pixel(x, y) != blank.pixel(x, y)) {
          ++n;
          *top = std::min(*top, y);
          *bottom = std::max(*bottom, y);
        }
    return n;
  };
  struct Case {
    const char* title;
    bool drawn;
  };
  for (const Case& c : {Case{"中", true}, Case{"Ω", true}, Case{"Д", true}, Case{"€", false}}) {
    SCOPED_TRACE(c.title);
    DrawSongTitle(c.title, &off, -1);
    const QImage shot = strip();
    int top = 0, bottom = 0;
    const int n = inked(shot, 1, 30, &top, &bottom);
    if (!c.drawn) {
      EXPECT_EQ(n, 0);
      continue;
    }
    EXPECT_GT(n, 3);
    EXPECT_GE(top, 1) << "inside the strip's text rows";
    EXPECT_LE(bottom, 8);
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 1; x < 30; ++x)
        if (shot.pixel(x, y) != blank.pixel(x, y)) EXPECT_NE(shot.pixel(x, y), background);
  }
  // Forty CJK letters are wider than the strip: the title scrolls.
  std::string wide;
  for (int i = 0; i < 40; ++i) wide += "中";
  off = 10000;
  EXPECT_TRUE(DrawSongTitle(wide.c_str(), &off, -1));
  EXPECT_GT(off, 5 * 40 - 146) << "the glyphs are wider than the font's cells";
}

TEST_F(SkinTest, FontMapCoversTheWholeTable) {
  struct {
    uint32_t c;
    int x, y;
  } cases[] = {{'q', 80, 0},  {'"', 130, 0},   {'@', 135, 0}, {'.', 55, 6},  {'{', 110, 6},
               {'}', 115, 6}, {'~', 120, 6},   {'#', 150, 6}, {0xC5, 0, 12}, {0xE4, 10, 12},
               {'*', 20, 12}, {0x83, 25, 0},   {0xB0, 0, 6},  {0xD1, 65, 0}, {0xFF, 120, 0},
               {' ', 150, 0}, {0x4E2D, 150, 0}};
  for (auto& c : cases) {
    FontCell cell = FontCellOf(c.c);
    EXPECT_EQ(cell.x, c.x) << c.c;
    EXPECT_EQ(cell.y, c.y) << c.c;
  }
}

TEST_F(SkinTest, TitleLineWithLengthAndProductName) {
  int off = 0;
  DrawSongTitle("", &off, 0);                              // "Plovex 1.0"
  EXPECT_TRUE(Shows(112, 27, BMP_FONT, 5 * 15, 0, 5, 6));  // P
  EXPECT_TRUE(Shows(147, 27, BMP_FONT, 5 * 1, 6, 5, 6));   // 1
  DrawSongTitle("A", &off, 95);                            // "A (1:35)"
  EXPECT_TRUE(Shows(122, 27, BMP_FONT, 65, 6, 5, 6));      // (
  EXPECT_TRUE(Shows(132, 27, BMP_FONT, 60, 6, 5, 6));      // :
  EXPECT_TRUE(Shows(142, 27, BMP_FONT, 25, 6, 5, 6));      // 5
}

TEST_F(SkinTest, LongTitleScrollsToItsEndWaitsAndComesBack) {
  std::string title(40, 'X');  // 200 pixels: the largest offset is 54
  TitleScroll s;
  int ticks = 0, largest = 0;
  // the first ten ticks only count the pause down
  for (; ticks < 10; ++ticks) TitleScrollTick(s, false, false, title, -1);
  EXPECT_EQ(s.offset, 0);
  while (s.step > 0 && ticks < 100) {
    TitleScrollTick(s, false, false, title, -1);
    ++ticks;
    largest = std::max(largest, s.offset);
  }
  EXPECT_EQ(largest, 54);
  EXPECT_EQ(s.offset, 54);
  EXPECT_EQ(s.pause, 8);
  for (int i = 0; i < 8; ++i) TitleScrollTick(s, false, false, title, -1);
  EXPECT_EQ(s.offset, 54);  // waited 1.6 s at the end
  TitleScrollTick(s, false, false, title, -1);
  EXPECT_EQ(s.offset, 51);
  while (s.step < 0 && ticks < 200) {
    TitleScrollTick(s, false, false, title, -1);
    ++ticks;
  }
  EXPECT_EQ(s.offset, 0);
  // the drawn line starts 54 pixels in: its last cell sits at x 253, a blank gap follows
  int off = 54;
  DrawSongTitle(std::string(39, 'A').append("B").c_str(), &off, -1);
  EXPECT_TRUE(Shows(253, 27, BMP_FONT, 5, 0, 5, 6));
  EXPECT_TRUE(Shows(112, 27, BMP_FONT, 4, 0, 1, 6));
}

TEST_F(SkinTest, ShortTitleNeverMovesAndDragsPauseTheScroll) {
  TitleScroll s;
  s.pause = 0;
  for (int i = 0; i < 30; ++i) TitleScrollTick(s, false, false, "SHORT", -1);
  EXPECT_EQ(s.offset, 0);
  TitleScroll busy;
  busy.pause = 0;
  TitleScrollTick(busy, false, true, std::string(60, 'A'), -1);
  EXPECT_EQ(busy.pause, 10);
  EXPECT_EQ(busy.offset, 0);
  TitleScroll held;
  held.pause = 1;
  TitleScrollTick(held, true, false, std::string(60, 'A'), -1);
  EXPECT_EQ(held.pause, 10);
}

TEST_F(SkinTest, HeldCopiesAreReleasedAsOneWholeCopy) {
  static std::vector<QRect> copies;
  copies.clear();
  skin.screenCopy = [](int x, int y, int w, int h) { copies.emplace_back(x, y, w, h); };
  HoldScreenCopy(1);
  DrawEjectButton(0);
  DrawVolumeSlider(10, 0);
  EXPECT_TRUE(copies.empty());
  HoldScreenCopy(0);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0], QRect(0, 0, 275, 116));
  DrawBalanceSlider(3, 0);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1], QRect(177, 57, 38, 13));
  skin.screenCopy = nullptr;
}

}  // namespace
}  // namespace plovex
