// plovex-skin-generator: draws the Plovex face pixel by pixel and writes every skin bitmap, the
// splash picture and the thirteen icons as PNG files into a folder (default: resources/skin).
//
//   plovex-skin-generator [OUTPUT_DIR]
//
// Everything is drawn with integer pixel operations (no antialiasing), so the sprites stay sharp
// when the window is shown doubled.
#include "engine/engine_shell.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace plovex {
namespace {

// One palette for the whole face.
const QColor FACE(57, 49, 57);           // dialog background
const QColor FACE_LIGHT(88, 80, 92);     // light bevel edge of the face
const QColor FACE_DARK(28, 24, 30);      // dark bevel edge of the face
const QColor TEXT_LIGHT(214, 214, 222);  // light text
const QColor BUTTON(181, 181, 189);      // button face
const QColor BUTTON_LOW(150, 150, 160);  // lower half of a button face
const QColor SHADOW(66, 74, 74);         // shadow
const QColor LCD(10, 12, 14);            // display panels
const QColor LCD_EDGE(66, 74, 74);
const QColor AMBER(222, 165, 24);  // display text and digits
const QColor AMBER_GHOST(30, 24, 12);
const QColor GREEN(41, 206, 16);
const QColor GREEN_DIM(24, 58, 18);
const QColor RED(239, 49, 16);
const QColor GLYPH_DARK(36, 32, 40);

// The 5 x 6 text font: each glyph is up to four columns by five rows; column 4 and row 5 stay
// blank so neighbouring characters never touch.
struct Glyph {
  char key;  // the character (or a marker for the three Nordic letters)
  int row;
  int cell;
  const char* rows[6];
};

constexpr Glyph FONT[] = {
    {'A', 0, 0, {".##.", "#..#", "####", "#..#", "#..#", "...."}},
    {'B', 0, 1, {"###.", "#..#", "###.", "#..#", "###.", "...."}},
    {'C', 0, 2, {".###", "#...", "#...", "#...", ".###", "...."}},
    {'D', 0, 3, {"###.", "#..#", "#..#", "#..#", "###.", "...."}},
    {'E', 0, 4, {"####", "#...", "###.", "#...", "####", "...."}},
    {'F', 0, 5, {"####", "#...", "###.", "#...", "#...", "...."}},
    {'G', 0, 6, {".###", "#...", "#.##", "#..#", ".###", "...."}},
    {'H', 0, 7, {"#..#", "#..#", "####", "#..#", "#..#", "...."}},
    {'I', 0, 8, {"###.", ".#..", ".#..", ".#..", "###.", "...."}},
    {'J', 0, 9, {"..##", "...#", "...#", "#..#", ".##.", "...."}},
    {'K', 0, 10, {"#..#", "#.#.", "##..", "#.#.", "#..#", "...."}},
    {'L', 0, 11, {"#...", "#...", "#...", "#...", "####", "...."}},
    {'M', 0, 12, {"#..#", "####", "####", "#..#", "#..#", "...."}},
    {'N', 0, 13, {"#..#", "##.#", "#.##", "#..#", "#..#", "...."}},
    {'O', 0, 14, {".##.", "#..#", "#..#", "#..#", ".##.", "...."}},
    {'P', 0, 15, {"###.", "#..#", "###.", "#...", "#...", "...."}},
    {'Q', 0, 16, {".##.", "#..#", "#..#", "#.#.", ".#.#", "...."}},
    {'R', 0, 17, {"###.", "#..#", "###.", "#.#.", "#..#", "...."}},
    {'S', 0, 18, {".###", "#...", ".##.", "...#", "###.", "...."}},
    {'T', 0, 19, {"###.", ".#..", ".#..", ".#..", ".#..", "...."}},
    {'U', 0, 20, {"#..#", "#..#", "#..#", "#..#", ".##.", "...."}},
    {'V', 0, 21, {"#.#.", "#.#.", "#.#.", "#.#.", ".#..", "...."}},
    {'W', 0, 22, {"#..#", "#..#", "####", "####", "#..#", "...."}},
    {'X', 0, 23, {"#..#", "#..#", ".##.", "#..#", "#..#", "...."}},
    {'Y', 0, 24, {"#.#.", "#.#.", ".#..", ".#..", ".#..", "...."}},
    {'Z', 0, 25, {"####", "..#.", ".#..", "#...", "####", "...."}},
    {'"', 0, 26, {"#.#.", "#.#.", "....", "....", "....", "...."}},
    {'@', 0, 27, {".##.", "#..#", "#.##", "#...", ".##.", "...."}},
    {'0', 1, 0, {"###.", "#.#.", "#.#.", "#.#.", "###.", "...."}},
    {'1', 1, 1, {".#..", "##..", ".#..", ".#..", "###.", "...."}},
    {'2', 1, 2, {"###.", "..#.", "###.", "#...", "###.", "...."}},
    {'3', 1, 3, {"###.", "..#.", ".##.", "..#.", "###.", "...."}},
    {'4', 1, 4, {"#.#.", "#.#.", "###.", "..#.", "..#.", "...."}},
    {'5', 1, 5, {"###.", "#...", "###.", "..#.", "###.", "...."}},
    {'6', 1, 6, {"###.", "#...", "###.", "#.#.", "###.", "...."}},
    {'7', 1, 7, {"###.", "..#.", "..#.", ".#..", ".#..", "...."}},
    {'8', 1, 8, {"###.", "#.#.", "###.", "#.#.", "###.", "...."}},
    {'9', 1, 9, {"###.", "#.#.", "###.", "..#.", "###.", "...."}},
    {'.', 1, 11, {"....", "....", "....", "....", ".#..", "...."}},
    {':', 1, 12, {"....", ".#..", "....", ".#..", "....", "...."}},
    {'(', 1, 13, {"..#.", ".#..", ".#..", ".#..", "..#.", "...."}},
    {')', 1, 14, {".#..", "..#.", "..#.", "..#.", ".#..", "...."}},
    {'-', 1, 15, {"....", "....", "###.", "....", "....", "...."}},
    {'\'', 1, 16, {".#..", ".#..", "....", "....", "....", "...."}},
    {'!', 1, 17, {".#..", ".#..", ".#..", "....", ".#..", "...."}},
    {'_', 1, 18, {"....", "....", "....", "....", "####", "...."}},
    {'+', 1, 19, {"....", ".#..", "###.", ".#..", "....", "...."}},
    {'\\', 1, 20, {"#...", "#...", ".#..", "..#.", "..#.", "...."}},
    {'/', 1, 21, {"..#.", "..#.", ".#..", "#...", "#...", "...."}},
    {'[', 1, 22, {".##.", ".#..", ".#..", ".#..", ".##.", "...."}},
    {']', 1, 23, {".##.", "..#.", "..#.", "..#.", ".##.", "...."}},
    {'^', 1, 24, {".#..", "#.#.", "....", "....", "....", "...."}},
    {'&', 1, 25, {".#..", "#.#.", ".#..", "#.#.", ".#.#", "...."}},
    {'%', 1, 26, {"#..#", "..#.", ".#..", "#...", "#..#", "...."}},
    {',', 1, 27, {"....", "....", "....", ".#..", "#...", "...."}},
    {'=', 1, 28, {"....", "###.", "....", "###.", "....", "...."}},
    {'$', 1, 29, {".###", "##..", ".##.", "..##", "###.", "...."}},
    {'#', 1, 30, {".#.#", "####", ".#.#", "####", ".#.#", "...."}},
    {'\x01', 2, 0, {".##.", ".##.", "#..#", "####", "#..#", "...."}},  // A with ring
    {'\x02', 2, 1, {"#..#", ".##.", "#..#", "#..#", ".##.", "...."}},  // O with diaeresis
    {'\x03', 2, 2, {"#..#", ".##.", "#..#", "####", "#..#", "...."}},  // A with diaeresis
    {'?', 2, 3, {"###.", "..#.", ".#..", "....", ".#..", "...."}},
    {'*', 2, 4, {"....", "#.#.", ".#..", "#.#.", "....", "...."}},
};

const Glyph* FindGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : FONT)
    if (g.key == c) return &g;
  return nullptr;
}

void Px(QImage& img, int x, int y, const QColor& c) {
  if (x >= 0 && y >= 0 && x < img.width() && y < img.height()) img.setPixelColor(x, y, c);
}

void Fill(QImage& img, int x, int y, int w, int h, const QColor& c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Px(img, i, j, c);
}

void HLine(QImage& img, int x, int y, int w, const QColor& c) {
  Fill(img, x, y, w, 1, c);
}
void VLine(QImage& img, int x, int y, int h, const QColor& c) {
  Fill(img, x, y, 1, h, c);
}

// A frame of one light and one dark edge: raised (light top-left) or sunken (dark top-left).
void Bevel(QImage& img, int x, int y, int w, int h, const QColor& topLeft,
           const QColor& bottomRight) {
  HLine(img, x, y, w, topLeft);
  VLine(img, x, y, h, topLeft);
  HLine(img, x, y + h - 1, w, bottomRight);
  VLine(img, x + w - 1, y, h, bottomRight);
}

// A recessed display panel with its interior filled in the display colour.
void Panel(QImage& img, int x, int y, int w, int h) {
  Fill(img, x, y, w, h, LCD);
  Bevel(img, x, y, w, h, FACE_DARK, FACE_LIGHT);
  Bevel(img, x + 1, y + 1, w - 2, h - 2, LCD_EDGE.darker(160), LCD);
}

QColor Mix(const QColor& a, const QColor& b, int num, int den) {
  return QColor(a.red() + (b.red() - a.red()) * num / den,
                a.green() + (b.green() - a.green()) * num / den,
                a.blue() + (b.blue() - a.blue()) * num / den);
}

// Draws one glyph of the text font with its top-left at (x, y); returns false when the
// character has no glyph.
bool DrawGlyph(QImage& img, int x, int y, char c, const QColor& ink) {
  const Glyph* g = FindGlyph(c);
  if (!g) return false;
  for (int r = 0; r < 6; ++r)
    for (int i = 0; g->rows[r][i]; ++i)
      if (g->rows[r][i] == '#') Px(img, x + i, y + r, ink);
  return true;
}

void DrawText(QImage& img, int x, int y, const std::string& s, const QColor& ink) {
  for (char c : s) {
    DrawGlyph(img, x, y, c, ink);
    x += 5;
  }
}

int TextWidth(const std::string& s) {
  return static_cast<int>(s.size()) * 5 - 1;
}

// Text with a dark drop shadow below and to the right, for inscriptions on the face.
void DrawEngraved(QImage& img, int x, int y, const std::string& s, const QColor& ink,
                  const QColor& shade) {
  DrawText(img, x + 1, y + 1, s, shade);
  DrawText(img, x, y, s, ink);
}

// A glyph scaled n times, each dot a bevelled block (for the splash and the logo).
void DrawBigText(QImage& img, int x, int y, const std::string& s, int n, const QColor& ink,
                 const QColor& light, const QColor& dark) {
  for (char c : s) {
    const Glyph* g = FindGlyph(c);
    if (g) {
      for (int r = 0; r < 6; ++r)
        for (int i = 0; g->rows[r][i]; ++i)
          if (g->rows[r][i] == '#') {
            Fill(img, x + i * n, y + r * n, n, n, ink);
            HLine(img, x + i * n, y + r * n, n, light);
            VLine(img, x + i * n + n - 1, y + r * n, n, dark);
            HLine(img, x + i * n, y + r * n + n - 1, n, dark);
          }
    }
    x += 5 * n;
  }
}

QImage NewImage(int w, int h, const QColor& c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// A raised light push button; pressed: darker face with the edges swapped.
void Button(QImage& img, int x, int y, int w, int h, bool pressed) {
  for (int j = 0; j < h; ++j) {
    QColor row = pressed ? Mix(QColor(128, 128, 138), QColor(150, 150, 160), j, h)
                         : Mix(BUTTON.lighter(108), BUTTON_LOW, j, h);
    HLine(img, x, y + j, w, row);
  }
  HLine(img, x, y, w, FACE_DARK);
  HLine(img, x, y + h - 1, w, FACE_DARK);
  VLine(img, x, y, h, FACE_DARK);
  VLine(img, x + w - 1, y, h, FACE_DARK);
  if (pressed) {
    HLine(img, x + 1, y + 1, w - 2, SHADOW);
    VLine(img, x + 1, y + 1, h - 2, SHADOW);
  } else {
    HLine(img, x + 1, y + 1, w - 2, QColor(236, 236, 242));
    VLine(img, x + 1, y + 1, h - 2, QColor(224, 224, 232));
    HLine(img, x + 1, y + h - 2, w - 2, QColor(110, 112, 120));
    VLine(img, x + w - 2, y + 1, h - 2, QColor(110, 112, 120));
  }
}

// Pixel shapes given as strings; '#' is ink.
void DrawShape(QImage& img, int x, int y, std::initializer_list<const char*> rows,
               const QColor& ink) {
  int j = 0;
  for (const char* r : rows) {
    for (int i = 0; r[i]; ++i)
      if (r[i] == '#') Px(img, x + i, y + j, ink);
    ++j;
  }
}

// ---------------------------------------------------------------------------------------------
// A triangle of height h (odd) pointing right (dir 1), left (dir -1) or up (dir 0, then h is
// its width) with its flat side at x (or its base row at y).
void Triangle(QImage& img, int x, int y, int h, int dir, const QColor& ink) {
  int half = h / 2;
  for (int j = 0; j < h; ++j) {
    int w = std::min(j, h - 1 - j) + 1;
    if (dir == 1) HLine(img, x, y + j, w, ink);
    if (dir == -1) HLine(img, x - w + 1, y + j, w, ink);
  }
  if (dir == 0)
    for (int j = 0; j <= half; ++j) HLine(img, x + half - j, y + j, 2 * j + 1, ink);
}

// Bitmap 127: transport buttons and eject.
QImage Transport() {
  QImage img = NewImage(136, 36, FACE);
  const int xs[6] = {0, 23, 46, 69, 92, 114};
  for (int state = 0; state < 2; ++state) {
    bool pressed = state == 1;
    int y = 18 * state;
    int d = pressed ? 1 : 0;
    for (int b = 0; b < 5; ++b) Button(img, xs[b], y, xs[b + 1] - xs[b], 18, pressed);
    QColor ink = GLYPH_DARK;
    int gy = y + 4 + d;
    // previous: bar and two triangles pointing left
    Fill(img, 5 + d, gy, 2, 9, ink);
    Triangle(img, 12 + d, gy, 9, -1, ink);
    Triangle(img, 17 + d, gy, 9, -1, ink);
    // play: one wide triangle
    for (int j = 0; j < 9; ++j) HLine(img, 30 + d, gy + j, 2 * std::min(j, 8 - j) + 1, ink);
    // pause: two bars
    Fill(img, 53 + d, gy, 3, 9, ink);
    Fill(img, 59 + d, gy, 3, 9, ink);
    // stop: square
    Fill(img, 76 + d, gy, 9, 9, ink);
    // next: two triangles pointing right and a bar
    Triangle(img, 97 + d, gy, 9, 1, ink);
    Triangle(img, 102 + d, gy, 9, 1, ink);
    Fill(img, 107 + d, gy, 2, 9, ink);
    // eject: triangle above a bar
    Button(img, 114, 16 * state, 22, 16, pressed);
    int ey = 16 * state + 3 + d;
    Triangle(img, 119 + d, ey, 11, 0, ink);
    Fill(img, 119 + d, ey + 7, 11, 2, ink);
  }
  return img;
}

// Bitmap 128: stereo, mono and the quality mark.
QImage Indicators() {
  QImage img = NewImage(58, 33, LCD);
  for (int lit = 0; lit < 2; ++lit) {
    int y = lit ? 0 : 12;
    QColor ink = lit ? GREEN : GREEN_DIM;
    DrawText(img, 0, y + 3, "STEREO", ink);
    DrawText(img, 29 + 4, y + 3, "MONO", ink);
    int qx = lit ? 0 : 13;
    DrawText(img, qx + 2, 25 + 1, "HQ", lit ? AMBER : AMBER_GHOST);
  }
  return img;
}

// Bitmap 129: play-state icons and sync marks.
QImage PlayStates() {
  QImage img = NewImage(42, 9, LCD);
  for (int j = 0; j < 7; ++j) HLine(img, 1, 1 + j, 2 * std::min(j, 6 - j) + 1, GREEN);
  Fill(img, 9 + 2, 1, 2, 7, AMBER);
  Fill(img, 9 + 5, 1, 2, 7, AMBER);
  Fill(img, 18 + 1, 1, 7, 7, AMBER);
  Fill(img, 36 + 1, 1, 1, 7, GREEN);
  Fill(img, 39 + 1, 1, 1, 7, RED);
  return img;
}

// Bitmap 130: repeat, shuffle, equalizer and editor buttons.
QImage ModeButtons() {
  QImage img = NewImage(92, 85, FACE);
  for (int row = 0; row < 4; ++row) {
    bool on = row >= 2;
    bool pressed = row & 1;
    int y = 15 * row;
    int d = pressed ? 1 : 0;
    Button(img, 0, y, 28, 15, pressed);
    DrawText(img, 4 + d, y + 5 + d, "REP", GLYPH_DARK);
    Fill(img, 21 + d, y + 5 + d, 3, 5, on ? GREEN : QColor(70, 78, 70));
    Bevel(img, 20 + d, y + 4 + d, 5, 7, SHADOW, QColor(236, 236, 242));
    Button(img, 28, y, 47, 15, pressed);
    // two columns of face between the last letter and the lamp, as on the repeat button
    DrawText(img, 28 + 3 + d, y + 5 + d, "SHUFFLE", GLYPH_DARK);
    Fill(img, 28 + 40 + d, y + 5 + d, 3, 5, on ? GREEN : QColor(70, 78, 70));
    Bevel(img, 28 + 39 + d, y + 4 + d, 5, 7, SHADOW, QColor(236, 236, 242));
  }
  for (int shown = 0; shown < 2; ++shown) {
    int y = shown ? 73 : 61;
    for (int pressed = 0; pressed < 2; ++pressed) {
      int d = pressed;
      for (int which = 0; which < 2; ++which) {
        int x = which * 23 + pressed * 46;
        Button(img, x, y, 23, 12, pressed);
        DrawText(img, x + 3 + d, y + 3 + d, which ? "PL" : "EQ", GLYPH_DARK);
        Fill(img, x + 15 + d, y + 4 + d, 3, 4, shown ? GREEN : QColor(70, 78, 70));
        Bevel(img, x + 14 + d, y + 3 + d, 5, 6, SHADOW, QColor(236, 236, 242));
      }
    }
  }
  return img;
}

// The nine by thirteen time digits, as segments of a display with unlit segments faintly shown.
void DrawDigit(QImage& img, int x, int y, int digit) {
  // segments a b c d e f g
  static constexpr int SEGMENTS[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
  int mask = digit < 0 ? 0 : SEGMENTS[digit];
  auto seg = [&](int bit, std::initializer_list<QRect> rects) {
    QColor c = (mask >> bit) & 1 ? AMBER : AMBER_GHOST;
    for (const QRect& r : rects) Fill(img, x + r.x(), y + r.y(), r.width(), r.height(), c);
  };
  seg(0, {QRect(1, 0, 6, 1), QRect(2, 1, 4, 1)});                     // a
  seg(1, {QRect(7, 1, 1, 5), QRect(6, 2, 1, 3)});                     // b
  seg(2, {QRect(7, 7, 1, 5), QRect(6, 8, 1, 3)});                     // c
  seg(3, {QRect(1, 12, 6, 1), QRect(2, 11, 4, 1)});                   // d
  seg(4, {QRect(0, 7, 1, 5), QRect(1, 8, 1, 3)});                     // e
  seg(5, {QRect(0, 1, 1, 5), QRect(1, 2, 1, 3)});                     // f
  seg(6, {QRect(1, 6, 6, 1), QRect(2, 5, 4, 1), QRect(2, 7, 4, 1)});  // g
}

// Bitmap 132.
QImage Digits() {
  QImage img = NewImage(99, 13, LCD);
  for (int d = 0; d < 10; ++d) DrawDigit(img, 9 * d, 0, d);
  DrawDigit(img, 90, 0, -1);
  // The minus sign is taken from the middle bar of the 2 (x 20..24, y 6): make it all lit.
  HLine(img, 20, 6, 5, AMBER);
  return img;
}

// Bitmap 133: 28 slider backgrounds whose groove warms from green to red, and the thumb.
QImage Sliders() {
  QImage img = NewImage(68, 433, FACE);
  const QColor stops[3] = {QColor(41, 206, 16), QColor(214, 181, 33), QColor(239, 49, 16)};
  for (int k = 0; k < 28; ++k) {
    int y = 15 * k;
    QColor fill = k < 14 ? Mix(stops[0], stops[1], k, 14) : Mix(stops[1], stops[2], k - 14, 13);
    Fill(img, 0, y + 3, 68, 7, FACE_DARK);
    Bevel(img, 0, y + 3, 68, 7, FACE_DARK, FACE_LIGHT);
    Fill(img, 1, y + 4, 66, 5, LCD);
    for (int i = 2; i < 66; ++i) {
      QColor c = Mix(fill.darker(250), fill, i, 66);
      HLine(img, i, y + 5, 1, c);
      HLine(img, i, y + 6, 1, c);
      HLine(img, i, y + 7, 1, c.darker(150));
    }
  }
  for (int pressed = 0; pressed < 2; ++pressed) {
    int x = pressed ? 0 : 15;
    Button(img, x, 422, 14, 11, pressed);
    QColor grip = pressed ? QColor(70, 70, 80) : QColor(90, 90, 100);
    for (int i = 0; i < 3; ++i) {
      VLine(img, x + 4 + 2 * i + pressed, 425 + pressed, 5, grip);
    }
  }
  return img;
}

// Bitmap 134: the text font on the display colour.
QImage Font() {
  QImage img = NewImage(155, 18, LCD);
  for (const Glyph& g : FONT) {
    for (int r = 0; r < 6; ++r)
      for (int i = 0; g.rows[r][i]; ++i)
        if (g.rows[r][i] == '#') Px(img, 5 * g.cell + i, 6 * g.row + r, AMBER);
  }
  return img;
}

// Bitmap 135: the position groove and its thumb.
QImage PositionBar() {
  QImage img = NewImage(307, 10, FACE);
  Fill(img, 0, 1, 248, 8, LCD);
  Bevel(img, 0, 1, 248, 8, FACE_DARK, FACE_LIGHT);
  for (int x = 4; x < 244; x += 8) Px(img, x, 4 + (x % 16 == 4 ? 0 : 1), SHADOW);
  HLine(img, 2, 5, 244, QColor(30, 34, 36));
  for (int pressed = 0; pressed < 2; ++pressed) {
    int x = pressed ? 278 : 248;
    Button(img, x, 0, 29, 10, pressed);
    QColor grip = pressed ? QColor(70, 70, 80) : QColor(90, 90, 100);
    for (int i = 0; i < 4; ++i) VLine(img, x + 10 + 3 * i + pressed, 3 + pressed, 4, grip);
  }
  return img;
}

// The title bar background: a dark strip with fine engraved rails and the inscription.
void TitleStrip(QImage& img, int x, int y, bool active, bool shaded, const std::string& label) {
  QColor top = active ? QColor(92, 84, 100) : QColor(70, 66, 74);
  QColor bottom = active ? QColor(40, 34, 44) : QColor(44, 40, 46);
  for (int j = 0; j < 14; ++j) HLine(img, x, y + j, 275, Mix(top, bottom, j, 13));
  HLine(img, x, y, 275, active ? QColor(120, 112, 130) : QColor(84, 80, 88));
  HLine(img, x, y + 13, 275, FACE_DARK);
  QColor ink = active ? TEXT_LIGHT : QColor(130, 128, 138);
  QColor rail1 = active ? QColor(128, 118, 140) : QColor(86, 82, 90);
  QColor rail2 = FACE_DARK;
  if (!shaded) {
    int w = TextWidth(label);
    int tx = x + (275 - w) / 2;
    // rails from the menu button to the inscription and from it to the minimize button
    for (int r = 0; r < 2; ++r) {
      int ry = y + 5 + 3 * r;
      HLine(img, x + 19, ry, tx - x - 24, rail1);
      HLine(img, x + 19, ry + 1, tx - x - 24, rail2);
      HLine(img, tx + w + 5, ry, x + 240 - (tx + w + 5), rail1);
      HLine(img, tx + w + 5, ry + 1, x + 240 - (tx + w + 5), rail2);
    }
    DrawEngraved(img, tx, y + 4, label, ink, FACE_DARK);
  } else {
    DrawEngraved(img, x + 20, y + 4, label, ink, FACE_DARK);
    // miniature visualization panel (79, 5, 38, 5)
    Fill(img, x + 77, y + 3, 42, 9, LCD);
    Bevel(img, x + 77, y + 3, 42, 9, FACE_DARK, rail1);
    // the time panel around (129..157, 3..9)
    Fill(img, x + 127, y + 2, 32, 10, LCD);
    Bevel(img, x + 127, y + 2, 32, 10, FACE_DARK, rail1);
    Px(img, x + 145, y + 5, AMBER);
    Px(img, x + 145, y + 7, AMBER);
    // miniature transport: previous, play, pause, stop, next, eject
    QColor g = ink;
    int bx = x + 168;
    DrawShape(img, bx + 1, y + 4, {"#..#", "#.##", "####", "#.##", "#..#"}, g);
    DrawShape(img, x + 178, y + 4, {"#..", "##.", "###", "##.", "#.."}, g);
    DrawShape(img, x + 188, y + 4, {"#.#", "#.#", "#.#", "#.#", "#.#"}, g);
    DrawShape(img, x + 197, y + 4, {"####", "####", "####", "####", "####"}, g);
    DrawShape(img, x + 206, y + 4, {"#..#", "##.#", "####", "##.#", "#..#"}, g);
    DrawShape(img, x + 216, y + 4, {"..#..", ".###.", "#####", ".....", "#####"}, g);
    Fill(img, x + 226, y + 4, 17, 7, LCD);
    Bevel(img, x + 226, y + 4, 17, 7, FACE_DARK, rail1);
  }
}

// Title button faces, 9 x 9.
void TitleButton(QImage& img, int x, int y, bool pressed,
                 std::initializer_list<const char*> glyph) {
  Fill(img, x, y, 9, 9, pressed ? QColor(48, 42, 52) : QColor(104, 96, 112));
  Bevel(img, x, y, 9, 9, pressed ? FACE_DARK : QColor(150, 142, 160),
        pressed ? QColor(104, 96, 112) : FACE_DARK);
  DrawShape(img, x + 2 + (pressed ? 1 : 0), y + 2 + (pressed ? 1 : 0), glyph,
            pressed ? QColor(170, 170, 180) : TEXT_LIGHT);
}

// The four title buttons in their normal state, drawn into every title bar row.
void TitleButtonsInto(QImage& img, int x, int y, bool shaded, bool active) {
  TitleButton(img, x + 6, y + 3, false, {"#####", ".....", "#####", ".....", "#####"});
  TitleButton(img, x + 244, y + 3, false, {".....", ".....", ".....", ".....", "#####"});
  if (shaded)
    TitleButton(img, x + 254, y + 3, false, {"#####", "#...#", "#...#", "#...#", "#####"});
  else
    TitleButton(img, x + 254, y + 3, false, {"#####", "#####", ".....", ".....", "....."});
  TitleButton(img, x + 264, y + 3, false, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"});
  if (!active) {
    // inactive rows show the buttons a little dimmer
    for (int j = y + 3; j < y + 12; ++j)
      for (int i : {x + 6, x + 244, x + 254, x + 264})
        for (int k = i; k < i + 9; ++k) img.setPixelColor(k, j, img.pixelColor(k, j).darker(125));
  }
}

// Bitmap 150: title bars, title buttons, the shade position groove and the clutterbar.
QImage TitleBars() {
  QImage img = NewImage(344, 87, FACE);
  const struct {
    int y;
    bool active, shaded;
    const char* label;
  } rows[6] = {{0, true, false, "PLOVEX"},
               {15, false, false, "PLOVEX"},
               {29, true, true, "PLOVEX"},
               {42, false, true, "PLOVEX"},
               {57, true, false, "PLOVEX  MPEG AUDIO"},
               {72, false, false, "PLOVEX  MPEG AUDIO"}};
  for (const auto& r : rows) {
    TitleStrip(img, 27, r.y, r.active, r.shaded, r.label);
    TitleButtonsInto(img, 27, r.y, r.shaded, r.active);
  }
  // The two windowshade rows share the line y 42: the last line of the active row and the first
  // of the inactive one. It is the dark lower edge that the active shaded window needs; the
  // inactive row takes its light upper edge on its second line instead.
  HLine(img, 27, 42, 275, FACE_DARK);
  HLine(img, 27, 43, 275, QColor(84, 80, 88));
  for (int s = 0; s < 2; ++s) {
    bool p = s == 1;
    TitleButton(img, 0, 9 * s, p, {"#####", ".....", "#####", ".....", "#####"});
    TitleButton(img, 9, 9 * s, p, {".....", ".....", ".....", ".....", "#####"});
    TitleButton(img, 18, 9 * s, p, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"});
    TitleButton(img, 9 * s, 18, p, {"#####", "#####", ".....", ".....", "....."});
    TitleButton(img, 9 * s, 27, p, {"#####", "#...#", "#...#", "#...#", "#####"});
  }
  // shade position groove (0, 36, 17, 7) and its thumbs 3 x 7 at x 17, 20, 23
  Fill(img, 0, 36, 17, 7, LCD);
  Bevel(img, 0, 36, 17, 7, FACE_DARK, QColor(128, 118, 140));
  HLine(img, 1, 39, 15, SHADOW);
  const QColor thumbs[3] = {GREEN, QColor(214, 181, 33), RED};
  for (int k = 0; k < 3; ++k) {
    Fill(img, 17 + 3 * k, 36, 3, 7, thumbs[k]);
    Bevel(img, 17 + 3 * k, 36, 3, 7, thumbs[k].lighter(140), thumbs[k].darker(180));
  }
  // clutterbar: with letters (304, 0), empty (312, 0), one letter pressed (304 + 8 i, 44)
  auto strip = [&](int x, int y, bool letters, int pressedLetter) {
    Fill(img, x, y, 8, 43, FACE);
    Bevel(img, x, y, 8, 43, FACE_DARK, FACE_LIGHT);
    if (!letters) {
      for (int j = 4; j < 40; j += 4) Px(img, x + 4, y + j, FACE_LIGHT);
      return;
    }
    const char* names = "OPIDV";
    const int tops[5] = {2, 10, 18, 26, 34};
    for (int i = 0; i < 5; ++i) {
      bool p = i == pressedLetter;
      if (p) {
        Fill(img, x + 1, y + tops[i], 6, 8, FACE_DARK);
        Bevel(img, x + 1, y + tops[i], 6, 8, QColor(16, 14, 18), FACE_LIGHT);
      }
      std::string one(1, names[i]);
      DrawGlyph(img, x + 2 + (p ? 1 : 0), y + tops[i] + 2 - (i == 4 ? 1 : 0) + (p ? 1 : 0),
                names[i], p ? AMBER : QColor(170, 164, 180));
    }
  };
  strip(304, 0, true, -1);
  strip(312, 0, false, -1);
  for (int i = 0; i < 5; ++i) strip(304 + 8 * i, 44, true, i);
  return img;
}

// The visualization area when idle: grid dots on black (colour 1 of the visualization colours).
void VisGrid(QImage& img, int x, int y) {
  Fill(img, x, y, 76, 16, QColor(0, 0, 0));
  for (int j = 15; j >= 0; j -= 2)
    for (int i = 0; i < 76; i += 2) Px(img, x + i, y + j, SHADOW);
}

// The logo: a small bevelled emblem with a P.
void Logo(QImage& img, int x, int y) {
  Fill(img, x, y, 13, 15, QColor(34, 30, 38));
  Bevel(img, x, y, 13, 15, FACE_DARK, FACE_LIGHT);
  DrawShape(img, x + 3, y + 3,
            {"#####.", "##..##", "##..##", "#####.", "##....", "##....", "##....", "##...."},
            AMBER);
  HLine(img, x + 3, y + 12, 7, GREEN);
}

// Bitmap 126: the whole face.
QImage Background() {
  QImage img = NewImage(275, 116, FACE);
  // subtle vertical brushing of the face
  for (int y = 14; y < 116; ++y)
    for (int x = 0; x < 275; ++x)
      if (((x * 7 + y * 3) % 11) == 0) Px(img, x, y, QColor(61, 53, 62));
  Bevel(img, 0, 0, 275, 116, FACE_LIGHT, FACE_DARK);
  Bevel(img, 1, 14, 273, 101, QColor(74, 66, 76), QColor(40, 34, 42));
  // title bar (overdrawn by the title bar operation)
  TitleStrip(img, 0, 0, true, false, "PLOVEX");
  TitleButtonsInto(img, 0, 0, false, true);
  // clutterbar socket
  Fill(img, 10, 22, 8, 43, FACE);
  Bevel(img, 9, 21, 10, 45, FACE_DARK, FACE_LIGHT);
  // main display: play indicator, time and visualization
  Panel(img, 21, 22, 82, 40);
  // colon of the time
  Fill(img, 72, 30, 2, 2, AMBER);
  Fill(img, 72, 34, 2, 2, AMBER);
  VisGrid(img, 24, 43);
  // song title display, as wide as the stream information panel below it
  Panel(img, 108, 23, 162, 14);
  // stream information and channel indicators
  Panel(img, 108, 39, 162, 15);
  DrawText(img, 128, 43, "KBPS", SHADOW.lighter(150));
  DrawText(img, 168, 43, "KHZ", SHADOW.lighter(150));
  // slider sockets
  Bevel(img, 106, 56, 70, 15, FACE_DARK, FACE_LIGHT);
  Bevel(img, 176, 56, 40, 15, FACE_DARK, FACE_LIGHT);
  DrawText(img, 21, 65, "", TEXT_LIGHT);
  // position groove socket
  Bevel(img, 15, 71, 250, 12, FACE_DARK, FACE_LIGHT);
  {
    // the empty position groove, as the position slider draws it without its thumb
    QImage groove = PositionBar();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 248; ++x) img.setPixel(16 + x, 72 + y, groove.pixel(x, y));
  }
  // button wells
  Bevel(img, 15, 87, 116, 20, FACE_DARK, FACE_LIGHT);
  Bevel(img, 135, 88, 24, 18, FACE_DARK, FACE_LIGHT);
  Bevel(img, 163, 88, 76, 17, FACE_DARK, FACE_LIGHT);
  Bevel(img, 218, 57, 48, 14, FACE_DARK, FACE_LIGHT);
  // labels under the sliders
  DrawEngraved(img, 24, 63, "PLOVEX", QColor(150, 144, 160), FACE_DARK);
  Logo(img, 253, 91);
  return img;
}

// Bitmap 109: the splash picture.
QImage Splash() {
  const int w = 320, h = 140;
  QImage img = NewImage(w, h, FACE);
  for (int y = 0; y < h; ++y)
    HLine(img, 0, y, w, Mix(QColor(74, 64, 78), QColor(30, 26, 34), y, h));
  Bevel(img, 0, 0, w, h, FACE_LIGHT, FACE_DARK);
  Bevel(img, 4, 4, w - 8, h - 8, FACE_DARK, FACE_LIGHT);
  Panel(img, 20, 20, w - 40, 64);
  int bigW = 6 * 5 * 7 - 7;
  DrawBigText(img, (w - bigW) / 2, 31, "PLOVEX", 7, AMBER, QColor(255, 214, 96),
              QColor(150, 100, 10));
  std::string sub = "MPEG AUDIO PLAYER";
  DrawEngraved(img, (w - TextWidth(sub) * 2) / 2, 96, "", TEXT_LIGHT, FACE_DARK);
  DrawBigText(img, (w - (TextWidth(sub) + 1) * 2) / 2, 96, sub, 2, TEXT_LIGHT, TEXT_LIGHT,
              QColor(140, 140, 150));
  std::string ver = std::string("VERSION ") + plovex::VERSION_TEXT;
  DrawEngraved(img, (w - TextWidth(ver)) / 2, 118, ver, QColor(150, 144, 160), FACE_DARK);
  return img;
}

// The thirteen icons: the emblem in thirteen colourings, 32 x 32 with transparency.
QImage Icon(int index) {
  const QColor tones[13] = {AMBER,
                            GREEN,
                            QColor(239, 49, 16),
                            QColor(48, 140, 230),
                            QColor(214, 214, 222),
                            QColor(189, 222, 41),
                            QColor(214, 90, 0),
                            QColor(170, 90, 220),
                            QColor(24, 200, 200),
                            QColor(230, 80, 150),
                            QColor(148, 156, 165),
                            QColor(255, 255, 255),
                            QColor(222, 165, 24)};
  QColor tone = tones[index];
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // rounded square body
  for (int y = 1; y < 31; ++y)
    for (int x = 1; x < 31; ++x) {
      int dx = x < 5 ? 5 - x : (x > 26 ? x - 26 : 0);
      int dy = y < 5 ? 5 - y : (y > 26 ? y - 26 : 0);
      if (dx * dx + dy * dy > 16) continue;
      QColor c = index == 12 ? Mix(QColor(20, 20, 24), QColor(60, 60, 70), y, 31)
                             : Mix(QColor(90, 80, 96), QColor(34, 28, 38), y, 31);
      img.setPixelColor(x, y, c);
    }
  // display window
  for (int y = 6; y < 26; ++y)
    for (int x = 6; x < 26; ++x) img.setPixelColor(x, y, LCD);
  // play triangle
  for (int y = 9; y < 23; ++y) {
    int half = y < 16 ? y - 9 : 22 - y;
    for (int x = 11; x <= 11 + half * 2 && x < 24; ++x) img.setPixelColor(x, y, tone);
  }
  for (int y = 9; y < 23; ++y) img.setPixelColor(11, y, tone.lighter(130));
  return img;
}

void Blit(QImage& dst, int dx, int dy, const QImage& src, int sx, int sy, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) dst.setPixel(dx + i, dy + j, src.pixel(sx + i, sy + j));
}

// A composed picture of the face while playing, for checking the artwork by eye.
QImage Preview() {
  QImage img = Background();
  QImage t = TitleBars(), b = Transport(), ind = Indicators(), ps = PlayStates(),
         mb = ModeButtons(), dg = Digits(), sl = Sliders(), fo = Font(), pos = PositionBar();
  Blit(img, 0, 0, t, 27, 0, 275, 14);
  Blit(img, 6, 3, t, 0, 0, 9, 9);
  Blit(img, 244, 3, t, 9, 0, 9, 9);
  Blit(img, 254, 3, t, 0, 18, 9, 9);
  Blit(img, 264, 3, t, 18, 0, 9, 9);
  Blit(img, 10, 22, t, 304, 0, 8, 43);
  Blit(img, 26, 28, ps, 0, 0, 9, 9);
  Blit(img, 24, 28, ps, 36, 0, 3, 9);
  Blit(img, 40, 32, dg, 9, 6, 5, 1);
  const int digits[4] = {0, 1, 4, 7};
  const int xs[4] = {48, 60, 78, 90};
  for (int i = 0; i < 4; ++i) Blit(img, xs[i], 26, dg, 9 * digits[i], 0, 9, 13);
  std::string title = "1. MAMMOTH WAVE - QUICK BROWN FOX (3:30)";
  int x = 112;
  for (char c : title) {
    const Glyph* g = FindGlyph(c);
    int sx = g ? 5 * g->cell : 150, sy = g ? 6 * g->row : 0;
    if (x + 5 > 265) break;
    Blit(img, x, 27, fo, sx, sy, 5, 6);
    x += 5;
  }
  Blit(img, 111, 43, fo, 5 * 1, 6, 5, 6);
  Blit(img, 116, 43, fo, 5 * 2, 6, 5, 6);
  Blit(img, 121, 43, fo, 5 * 8, 6, 5, 6);
  Blit(img, 156, 43, fo, 5 * 4, 6, 5, 6);
  Blit(img, 161, 43, fo, 5 * 4, 6, 5, 6);
  Blit(img, 212, 41, ind, 29, 12, 28, 12);
  Blit(img, 239, 41, ind, 0, 0, 29, 12);
  Blit(img, 199, 43, ind, 13, 25, 13, 7);
  Blit(img, 219, 58, mb, 0, 73, 23, 12);
  Blit(img, 242, 58, mb, 23, 61, 23, 12);
  Blit(img, 164, 89, mb, 28, 30, 47, 15);
  Blit(img, 210, 89, mb, 0, 0, 28, 15);
  Blit(img, 107, 57, sl, 0, 15 * 20, 68, 13);
  Blit(img, 107 + 40, 58, sl, 15, 422, 14, 11);
  Blit(img, 177, 57, sl, 9, 0, 38, 13);
  Blit(img, 177 + 12, 58, sl, 15, 422, 14, 11);
  int px = 80;
  Blit(img, 16, 72, pos, 0, 0, px, 10);
  Blit(img, 16 + px, 72, pos, 248, 0, 29, 10);
  Blit(img, 45 + px, 72, pos, px + 29, 0, 219 - px, 10);
  Blit(img, 16, 88, b, 0, 0, 114, 18);
  Blit(img, 16 + 23, 88, b, 23, 18, 23, 18);
  Blit(img, 136, 89, b, 114, 0, 22, 16);
  // windowshade preview below
  QImage out(275, 116 + 20, QImage::Format_RGB32);
  out.fill(Qt::black);
  Blit(out, 0, 0, img, 0, 0, 275, 116);
  Blit(out, 0, 120, t, 27, 29, 275, 14);
  Blit(out, 226, 124, t, 0, 36, 17, 7);
  Blit(out, 226 + 7, 124, t, 20, 36, 3, 7);
  Blit(out, 6, 123, t, 0, 0, 9, 9);
  Blit(out, 244, 123, t, 9, 0, 9, 9);
  Blit(out, 254, 123, t, 0, 27, 9, 9);
  Blit(out, 264, 123, t, 18, 0, 9, 9);
  const int sxs[4] = {134, 139, 147, 152};
  for (int i = 0; i < 4; ++i) Blit(out, sxs[i], 124, fo, 5 * digits[i], 6, 5, 6);
  return out;
}

bool Save(const QImage& img, const QString& dir, const QString& name) {
  QString path = dir + "/" + name;
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "plovex-skin-generator: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace
}  // namespace plovex

int main(int argc, char** argv) {
  using namespace plovex;
  if (argc > 2 && std::string(argv[1]) == "--preview") {
    QImage p = Preview();
    bool ok =
        p.save(QString::fromLocal8Bit(argv[2]) + "-1x.png") &&
        p.scaled(p.width() * 2, p.height() * 2).save(QString::fromLocal8Bit(argv[2]) + "-2x.png");
    return ok ? 0 : 1;
  }
  if (argc > 2 && std::string(argv[1]) == "--hicolor") {
    // The program's icon in the desktop theme's sizes: whole multiples of the 32-pixel drawing
    // keep its pixels sharp; the sizes between are smoothed.
    bool ok = true;
    const QImage icon = Icon(0);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      const QString sub = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
      QDir().mkpath(sub);
      const bool sharp = size % icon.width() == 0;
      ok &= icon.scaled(size, size, Qt::IgnoreAspectRatio,
                        sharp ? Qt::FastTransformation : Qt::SmoothTransformation)
                .save(sub + "/plovex.png");
    }
    return ok ? 0 : 1;
  }
  QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("resources/skin");
  QDir().mkpath(dir);
  bool ok = true;
  ok &= Save(Background(), dir, "126.png");
  ok &= Save(Transport(), dir, "127.png");
  ok &= Save(Indicators(), dir, "128.png");
  ok &= Save(PlayStates(), dir, "129.png");
  ok &= Save(ModeButtons(), dir, "130.png");
  ok &= Save(Digits(), dir, "132.png");
  ok &= Save(Sliders(), dir, "133.png");
  ok &= Save(Font(), dir, "134.png");
  ok &= Save(PositionBar(), dir, "135.png");
  ok &= Save(TitleBars(), dir, "150.png");
  ok &= Save(Splash(), dir, "109.png");
  const int ICONS[13] = {102, 131, 162, 163, 164, 167, 169, 178, 179, 180, 181, 182, 183};
  for (int i = 0; i < 13; ++i) ok &= Save(Icon(i), dir, QString("icon_%1.png").arg(ICONS[i]));
  return ok ? 0 : 1;
}
