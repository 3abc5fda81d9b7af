/*
 * Loads the numbered pictures as 32-bit images, keeps the back buffer they are composed into, and
 * passes finished rectangles on to the window's callback. All state sits in the global `skin`:
 * EnsureSkin builds it on demand, SkinBlit copies pixels from a bitmap into the buffer, and
 * CopyToWindow reports what to repaint. The lock has to be recursive, because EnsureSkin calls
 * BuildSkin and ResetBackground calls drawing functions while already holding it.
 */
#include "ui/skin/skin.h"

#include "ui/skin/skin_draw.h"
#include "ui/skin/skin_inputs.h"

#include <QString>

#include <cstring>

// The artwork lives in a static library; its resources must be registered by name.
static void InitSkinResources() {
  // Qt's macro cannot be used inside a namespace, so this function stands outside plovex.
  Q_INIT_RESOURCE(plovex);
}
// Registered as the program starts, so that windows shown before the skin is built (the splash)
// find the pictures too.
static const bool skinResourcesRegistered = (InitSkinResources(), true);

namespace plovex {

Skin skin;
SkinInputs skinInputs;

namespace {

QImage LoadBitmap(int id) {
  QImage img(QString(":/skin/%1.png").arg(id));
  if (img.isNull()) {
    // A build without the artwork still draws: a neutral face of the right size.
    img = QImage(1, 1, QImage::Format_RGB32);
    img.fill(QColor(57, 49, 57));
  }
  // SkinBlit copies rows as QRgb values, which relies on this format for source and destination
  // alike.
  return img.convertToFormat(QImage::Format_RGB32);
}

void LoadBackground() {
  // copy() pads with zero pixels beyond the picture's edge, so the buffer is 275 x 116 whatever
  // was loaded.
  skin.backBuffer = skin.bitmaps[BMP_MAIN].copy(0, 0, SKIN_WIDTH, SKIN_HEIGHT);
}

}  // namespace

void BuildSkin() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  // The recursive lock lets its own thread back in; this flag is what stops a nested build.
  if (skin.building) return;
  skin.building = true;
  if (skin.built) ReleaseSkin();
  skin.usesPalette = 0;
  InitSkinResources();
  // The id table follows the enum's order: BMP_DIGITS is 5, and entry 5 is 132.
  for (int i = 0; i < SKIN_BITMAP_COUNT; ++i) skin.bitmaps[i] = LoadBitmap(SKIN_BITMAP_IDS[i]);
  LoadBackground();
  skin.visPicture = QImage(152, 32, QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const auto& c : VIS_COLOURS) table.append(qRgb(c[0], c[1], c[2]));
  skin.visPicture.setColorTable(table);
  skin.visPicture.fill(0);
  skin.built = true;
  skin.building = false;
}

// The last shown kbps, kHz and channel values are kept, so they outlive a rebuild.
void ReleaseSkin() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  if (!skin.built) return;
  for (QImage& b : skin.bitmaps) b = QImage();
  skin.backBuffer = QImage();
  skin.visPicture = QImage();
  skin.built = false;
}

void EnsureSkin() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  if (!skin.built) BuildSkin();
}

void CopyToWindow(int x, int y, int width, int height) {
  SkinScreenCopy copy = skin.screenCopy;
  if (copy) copy(x, y, width, height);
}

void HoldScreenCopy(int on) {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  // A flag, not a counter: one release ends any number of holds. CopyToWindow does not look at it,
  // so the release below always goes out.
  skin.screenCopyOn = !on;
  if (!on) CopyToWindow(0, 0, SKIN_WIDTH, SKIN_HEIGHT);
}

void SkinBlit(SkinBitmap b, int sx, int sy, int w, int h, int dx, int dy) {
  const QImage& src = skin.bitmaps[b];
  QImage& dst = skin.backBuffer;
  // Clip to both images so a bad rectangle never reads or writes outside them.
  if (sx < 0) {
    // A cut on one side moves the other side along: sx = -3, w = 10, dx = 5 becomes sx = 0, w = 7,
    // dx = 8.
    w += sx;
    dx -= sx;
    sx = 0;
  }
  if (sy < 0) {
    h += sy;
    dy -= sy;
    sy = 0;
  }
  if (dx < 0) {
    w += dx;
    sx -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    sy -= dy;
    dy = 0;
  }
  if (sx + w > src.width()) w = src.width() - sx;
  if (sy + h > src.height()) h = src.height() - sy;
  if (dx + w > dst.width()) w = dst.width() - dx;
  if (dy + h > dst.height()) h = dst.height() - dy;
  if (w <= 0 || h <= 0) return;
  for (int j = 0; j < h; ++j) {
    const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy + j)) + sx;
    auto* d = reinterpret_cast<QRgb*>(dst.scanLine(dy + j)) + dx;
    std::memcpy(d, s, static_cast<size_t>(w) * sizeof(QRgb));
  }
}

void ResetBackground() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  EnsureSkin();
  LoadBackground();
  int on = skin.screenCopyOn;
  // Keeps the two drawings below from sending copies of their own. A hold already in force is put
  // back afterwards, and then nothing is sent.
  skin.screenCopyOn = 0;
  DrawPlayIndicator(2);
  bool active = !(skinInputs.dimTitle && skinInputs.isForeground && !skinInputs.isForeground());
  DrawTitleBar(active, skinInputs.windowShade, 0);
  skin.screenCopyOn = on;
  if (on) {
    CopyToWindow(0, 0, SKIN_WIDTH, SKIN_SHADE_HEIGHT);
    CopyToWindow(0, 0, SKIN_WIDTH, SKIN_HEIGHT);
  }
}

QImage SkinSnapshot() {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  EnsureSkin();
  return skin.backBuffer.copy();
}

}  // namespace plovex
