// The skin: the bitmaps of the main window's face, the 275 x 116 back buffer every element is
// drawn into first, and the copies from it to the window.
//
// Every drawing operation takes the skin's lock, so the decode thread (play indicator) and the
// visualization timer can draw while the user-interface thread does; copies to the screen are
// turned into repaint requests that the window serves on the UI thread.
#pragma once

#include <QImage>

#include <mutex>

namespace plovex {

constexpr int SKIN_WIDTH = 275;
constexpr int SKIN_HEIGHT = 116;
constexpr int SKIN_SHADE_HEIGHT = 14;

// Resource ids of the skin bitmaps.
enum SkinBitmap {
  BMP_MAIN = 0,     // 126
  BMP_TRANSPORT,    // 127
  BMP_CHANNELS,     // 128
  BMP_PLAYSTATE,    // 129
  BMP_MODEBUTTONS,  // 130
  BMP_DIGITS,       // 132
  BMP_SLIDERS,      // 133
  BMP_FONT,         // 134
  BMP_POSITION,     // 135
  BMP_TITLEBARS,    // 150
  SKIN_BITMAP_COUNT
};
constexpr int SKIN_BITMAP_IDS[SKIN_BITMAP_COUNT] = {126, 127, 128, 129, 130,
                                                    132, 133, 134, 135, 150};

// The 23 colours of the visualization picture (index: red, green, blue).
constexpr unsigned char VIS_COLOURS[23][3] = {
    {0, 0, 0},       {66, 74, 74},    {239, 49, 16},  {206, 41, 16},   {214, 90, 0},
    {214, 90, 0},    {214, 115, 0},   {198, 123, 8},  {222, 165, 24},  {214, 181, 33},
    {189, 222, 41},  {148, 222, 33},  {41, 206, 16},  {41, 206, 16},   {57, 181, 16},
    {49, 156, 8},    {41, 148, 0},    {24, 132, 8},   {255, 255, 255}, {214, 214, 222},
    {181, 189, 189}, {148, 156, 165}, {148, 156, 165}};

// Where copies to the screen go: a rectangle of skin pixels that the window must repaint. Called
// from any thread that draws; the window's implementation queues the repaint to its UI thread.
using SkinScreenCopy = void (*)(int x, int y, int width, int height);

struct Skin {
  bool built = false;
  int usesPalette = 0;  // no palette displays exist here
  QImage backBuffer;    // 275 x 116, RGB32
  QImage bitmaps[SKIN_BITMAP_COUNT];
  QImage visPicture;  // 152 x 32, 8-bit with the visualization colours
  int screenCopyOn = 1;
  int lastChannels = -1;
  int lastKbps = -1;
  int lastKhz = -1;
  bool building = false;
  std::recursive_mutex lock;            // over everything above
  SkinScreenCopy screenCopy = nullptr;  // null while there is no window
};

extern Skin skin;

// Loads the bitmaps and a fresh back buffer (releasing an earlier build first).
void BuildSkin();
void ReleaseSkin();
// Builds the skin when it is not built yet (every drawing operation does this first).
void EnsureSkin();
// The common copy: asks the window to show that rectangle of the back buffer.
void CopyToWindow(int x, int y, int width, int height);
// on: hold back the copies; off: release and copy the whole window.
void HoldScreenCopy(int on);
// Reloads the background, shows "stopped" and the title bar, and copies the whole window.
void ResetBackground();
// Copies the source rectangle (sx, sy, w, h) of bitmap b to (dx, dy) of the back buffer. The
// caller holds the lock.
void SkinBlit(SkinBitmap b, int sx, int sy, int w, int h, int dx, int dy);

}  // namespace plovex
