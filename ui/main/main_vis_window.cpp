// The built-in visualization in the main window: each picture is put into the skin's back buffer
// in the skin's visualization colours and copied to the window. On an X display the frames run on
// their own timer thread, which sends the changed rows to the window itself (vis_x11_copy.h);
// elsewhere they run on the UI thread, which paints them.
#include "ui/main/main_vis.h"

#include "ui/main/main_window.h"
#include "ui/main/vis_x11_copy.h"
#include "ui/skin/skin.h"
#include "vis/vis_display.h"
#include "vis/vis_frame_clock.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>

namespace plovex {

namespace {

// The frame clock's thread: the back buffer is shared under the skin's lock (the decode thread
// draws the play indicator into it). Only the rows whose pixels changed are copied to the window,
// and nothing when none did (silence, bars at rest).
class WindowPicture final : public VisPictureSink {
 public:
  void Show(const VisDisplay& d, bool shade) override;
};

void WindowPicture::Show(const VisDisplay& d, bool shade) {
  std::lock_guard<std::recursive_mutex> guard(skin.lock);
  if (!skin.built || skin.backBuffer.isNull()) return;
  const int w = shade ? VIS_SHADE_WIDTH : VIS_WIDTH;
  const int h = shade ? VIS_SHADE_HEIGHT : VIS_HEIGHT;
  const int x0 = shade ? VIS_SHADE_X : VIS_X;
  const int y0 = shade ? VIS_SHADE_Y : VIS_Y;
  QRgb colours[23];
  for (int i = 0; i < 23; ++i)
    colours[i] = qRgb(VIS_COLOURS[i][0], VIS_COLOURS[i][1], VIS_COLOURS[i][2]);
  int top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(skin.backBuffer.scanLine(y0 + y)) + x0;
    bool changed = false;
    for (int x = 0; x < w; ++x) {
      const QRgb c = colours[d.picture[y][x] < 23 ? d.picture[y][x] : 0];
      if (row[x] != c) {
        row[x] = c;
        changed = true;
      }
    }
    if (changed) {
      top = std::min(top, y);
      bottom = y;
    }
  }
  if (VisX11Opened() && VisX11WholeAreaDue()) {
    top = 0;
    bottom = h - 1;
  }
  if (bottom < 0 || !skin.screenCopyOn) return;
  if (VisX11Copy(x0, y0 + top, w, bottom - top + 1)) return;
  CopyToMainWindowNow(x0, y0 + top, w, bottom - top + 1);
}

// The frames on the UI thread, from a precise repeating Qt timer: one shown frame is one wake of
// the UI thread, which paints it at once (a timer thread of its own would wake both threads). Qt
// keeps the timer in step with its clock and drops timeouts missed while the thread was busy.
class UiThreadClock final : public VisFrameClock {
 public:
  void Start(int periodMs, std::function<int()> frame) override {
    Stop();
    if (!timer_) {
      timer_ = new QTimer(QCoreApplication::instance());
      timer_->setTimerType(Qt::PreciseTimer);
      QObject::connect(timer_, &QTimer::timeout, [this] { RunFrame(); });
    }
    frame_ = std::move(frame);
    running_ = true;
    timer_->start(std::max(periodMs, 1));
  }
  // A timeout of 0 runs the next frame at once; the frame's answer sets the period again.
  void Wake() override {
    if (running_ && timer_) timer_->start(0);
  }
  void Stop() override {
    running_ = false;
    if (timer_) timer_->stop();
    frame_ = nullptr;
  }
  bool Running() const override { return running_; }

 private:
  void RunFrame() {
    if (!running_ || inFrame_) return;
    inFrame_ = true;
    const int period = frame_();
    inFrame_ = false;
    if (!running_ || !timer_) return;
    if (period == PERIODIC_TIMER_IDLE)
      timer_->stop();  // until Wake
    else if (timer_->interval() != std::max(period, 1))
      timer_->start(std::max(period, 1));
  }

  QPointer<QTimer> timer_;
  std::function<int()> frame_;
  std::atomic<bool> running_{false};
  bool inFrame_ = false;
};

}  // namespace

VisFrameClock& MainWindowVisClock() {
  static UiThreadClock uiThread;
  static ThreadVisFrameClock ownThread;
  return VisX11Open() ? static_cast<VisFrameClock&>(ownThread) : uiThread;
}

VisPictureSink& MainWindowVisPicture() {
  static WindowPicture picture;
  return picture;
}

}  // namespace plovex
