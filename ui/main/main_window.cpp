// The main window: the Qt widget, its window procedure, timers, keys, drops, menus and the
// engine's view of the shell.
#include "ui/main/main_window.h"
#include "platform/seam.h"
#include "ui/main/main_accessible.h"

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "engine/plugin_host.h"
#include "platform/crt_rand.h"
#include "platform/threads.h"
#include "playlist/playlist.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/vis_plugin_host.h"
#include "remote/remote_control.h"
#include "settings/settings.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/main/long_add.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_vis.h"
#include "ui/main/title_keys.h"
#include "ui/main/vis_x11_copy.h"
#include "ui/skin/skin.h"
#include "ui/skin/skin_draw.h"
#include "ui/skin/skin_inputs.h"
#include "ui/tray/tray_icon.h"
#include "vis/vis_display.h"

#include <cstring>
#include <ctime>

#include <QAction>
#include <QBackingStore>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <map>

namespace plovex {

namespace {

// Owns the player's main window, a frameless Qt widget whose events are turned into Windows-style
// messages and handled in one place, MainWindowProc. Commands, timers, tray and engine notices
// take the same way, either at once through SendMainCommand or queued to the UI thread through
// PostMainMessage. The window's state is shared in W, while calls that may come from other threads
// go by the guarded mainWidgetPointer. Drawing goes into the skin's back buffer, used under the
// skin's lock, and from there to the screen. MainCommands and MainShell pass the dispatcher's and
// the engine's requests on to the functions here. CreateMainWindow must run first.
class MainWidget;

// Replaced as a whole by CreateMainWindow. The menu and the timers are children of the widget,
// which deletes them with itself; the pointers here own nothing.
struct MainWindowState {
  MainWidget* widget = nullptr;
  QMenu* mainMenu = nullptr;
  // A multimap, because one command may stand at several places in the menu and SetMenuCheck has
  // to mark each of them.
  std::multimap<int, QAction*> actions;
  // Made on first use by SetMainTimer and then kept; a killed timer is stopped, not deleted.
  std::map<int, QTimer*> timers;
  // Stays 0 until the first focus message, which skips drawing the title bar.
  int focusSeen = 0;
  std::string captionText;
  // A caption of the current title ("T - Plovex", with " [Paused]" or " [Stopped]", or the
  // product and version for no title): the title it was made of and the rest, which a new title
  // on the song display keeps.
  bool captionOfTitle = false;
  std::string captionTitle, captionRest;
  // Qt stacks override cursors. The flag pairs one push with one pop, however often WaitCursor is
  // called with the same value.
  bool waitCursorOn = false;
  // Set only within DropPendingMouseEvents; Mouse ignores events meanwhile.
  bool droppingMouse = false;
  // The widget is only hidden at the end, so its pointer alone does not tell that the window is
  // gone; MainWindowExists asks for both.
  bool destroyed = false;
  bool escapePressed = false;  // for the engine's wait while a stream fills
};
MainWindowState W;
// Becomes null by itself when the widget is deleted, so queued work can test it on arrival.
QPointer<QWidget> mainWidgetPointer;

int Scale() {
  return settings.doubleSize ? 2 : 1;
}

// The skin's drawing gets these values from skinInputs rather than from the settings, so the copy
// must be renewed before drawing. MainWindowProc does so for each message; paths that do not pass
// through it call this themselves.
void SyncSkinInputs() {
  skinInputs.timeRemaining = settings.timeRemaining;
  skinInputs.lengthSeconds = Transport().LengthSeconds();
  skinInputs.isStream = Transport().IsStream();
  skinInputs.alwaysShowClutterbar = settings.alwaysShowClutterbar;
  skinInputs.extraHighQuality = settings.extraHighQuality;
  skinInputs.volume = settings.volume;
  skinInputs.windowShade = settings.windowShade;
  skinInputs.dimTitle = settings.dimTitle;
  skinInputs.productName = PRODUCT_NAME;
  skinInputs.versionText = VERSION_TEXT;
}

bool IsForeground();

int KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  int k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
  if (mods & Qt::ControlModifier) k |= MK_CONTROL;
  return k;
}

// A Qt key as the virtual-key code of the accelerator tables (0 when it has none).
int VirtualKey(const QKeyEvent* e) {
  int k = e->key();
  bool keypad = e->modifiers() & Qt::KeypadModifier;
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9)
    return keypad ? VK_NUMPAD0 + (k - Qt::Key_0) : '0' + (k - Qt::Key_0);
  switch (k) {
    // Some keyboard layouts have a comma on the keypad's decimal key, so both characters count
    // there. On the main keyboard they have no code.
    case Qt::Key_Period:
    case Qt::Key_Comma:
      return keypad ? VK_DECIMAL : 0;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_F1:
      return VK_F1;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; the accelerator table knows one key and a Shift flag.
    case Qt::Key_Backtab:
      return VK_TAB;
    default:
      return 0;
  }
}

int AccelModifiers(const QKeyEvent* e) {
  int m = 0;
  if (e->modifiers() & Qt::ShiftModifier) m |= ACCEL_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) m |= ACCEL_CONTROL;
  if (e->modifiers() & Qt::AltModifier) m |= ACCEL_ALT;
  return m;
}

// Keys of the other windows' accelerator table pressed in any other window of the player.
class OtherWindowKeys : public QObject {
 protected:
  // Installed on the application, so it sees the events of every object in the UI thread. True
  // swallows the key; false lets it reach its receiver.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !W.widget) return false;
    // Qt delivers a key to the native QWindow before the widget. The cast drops that first
    // delivery, so a command is not sent twice.
    auto* w = qobject_cast<QWidget*>(object);
    // The main window looks keys up in its own table. MainWidget is only declared at this point,
    // so a static_cast to its base would not compile.
    if (!w || w->window() == reinterpret_cast<QWidget*>(W.widget)) return false;
    // Dialogs keep their own keys (Ctrl+Tab turns the pages of a tabbed dialog).
    if (qobject_cast<QDialog*>(w->window())) return false;
    auto* e = static_cast<QKeyEvent*>(event);
    int id = FindAccelerator(ACCELERATORS_OTHER, 3, VirtualKey(e), AccelModifiers(e));
    if (!id) return false;
    SendMainCommand(id);
    return true;
  }
};

class MainWidget : public QWidget {
 public:
  MainWidget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    // The widget paints all its pixels from the back buffer, so Qt need not erase them first,
    // which would flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(PRODUCT_NAME);
    // The caption shows over the title bar whether or not the player has the focus.
    setAttribute(Qt::WA_AlwaysShowToolTips);
  }
  ~MainWidget() override {
    // The visualization's thread copies to this window under the same lock, so the close waits for
    // a copy in progress.
    std::lock_guard<std::recursive_mutex> guard(skin.lock);
    VisX11Close();
  }

 protected:
  // An exposed part of the window is painted again from the back buffer rather than shown from
  // the backing store, which the visualization's own copies do not reach.
  bool eventFilter(QObject* object, QEvent* e) override {
    if (e->type() == QEvent::Expose && object == windowHandle()) update();
    return false;
  }
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    std::lock_guard<std::recursive_mutex> guard(skin.lock);
    EnsureSkin();
    VisX11WindowPainted();
    if (settings.doubleSize) {
      // The whole picture is drawn scaled, and Qt clips it to the part that needs painting. At
      // normal size only the rectangle asked for is copied.
      p.drawImage(QRect(0, 0, 2 * SKIN_WIDTH, 2 * SKIN_HEIGHT), skin.backBuffer);
    } else {
      QRect r = e->rect();
      p.drawImage(r.topLeft(), skin.backBuffer, r);
    }
  }
  // Window 0 means that there is nowhere to copy to, as while the window is hidden.
  void TellVisWhere(uint32_t window) {
    std::lock_guard<std::recursive_mutex> guard(skin.lock);
    if (!VisX11Opened()) return;
    // Qt may replace the native window, for example when ApplyTrayMode changes its type. The new
    // one differs from exposeWatched_ and gets the filter in its turn.
    if (window && windowHandle() && windowHandle() != exposeWatched_) {
      windowHandle()->installEventFilter(this);
      exposeWatched_ = windowHandle();
    }
    VisX11SetTarget(window, Scale());
  }
  void mousePressEvent(QMouseEvent* e) override {
    // A press of another button becomes message 0, which Mouse drops; the right button acts on its
    // release.
    Mouse(e, e->button() == Qt::LeftButton ? WM_LBUTTONDOWN : 0);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) Mouse(e, WM_LBUTTONUP);
    if (e->button() == Qt::RightButton) Mouse(e, WM_RBUTTONUP);
  }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) Mouse(e, WM_LBUTTONDBLCLK);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Only noted here. PollEscape reads the flag after letting events run.
    if (e->key() == Qt::Key_Escape) W.escapePressed = true;
    int vk = VirtualKey(e);
    // Printable keys without a virtual-key code, such as punctuation, keep their character code so
    // that TitleKeyPressed sees them too.
    if (!vk && e->key() >= 0x20 && e->key() < 0x7F) vk = e->key();
    int id = FindAccelerator(ACCELERATORS_MAIN, 50, vk, AccelModifiers(e));
    // While a long add runs, the Stop key is the one key that acts.
    if (LongAddRunning() && id != CMD_STOP) return;
    if (vk && TitleKeyPressed(vk)) {
      SyncSkinInputs();
      DrawTitleBar(1, settings.windowShade, titleKeys.altTitleBar);
    }
    if (id) {
      SendMainCommand(id);
      e->accept();
    }
  }
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {  // Ctrl+Tab, not focus
          keyPressEvent(k);
          return true;
        }
        break;
      }
      // Where the visualization's own copies go: this window while it is shown, at its scale.
      case QEvent::Show:
      case QEvent::Resize:
      case QEvent::WinIdChange:
        // internalWinId gives the native window without forcing one to be created. The event then
        // goes on to QWidget::event below for Qt's own handling.
        TellVisWhere(isVisible() ? static_cast<uint32_t>(internalWinId()) : 0);
        break;
      case QEvent::Hide:
        TellVisWhere(0);
        break;
      case QEvent::WindowActivate:
        MainWindowProc(WM_SETFOCUS, 0, 0);
        break;
      case QEvent::WindowDeactivate:
        MainWindowProc(WM_KILLFOCUS, 0, 0);
        break;
      case QEvent::ToolTip: {
        auto* h = static_cast<QHelpEvent*>(e);
        // Only the title strip shows the caption, cut to 78 bytes.
        if (h->pos().y() < SKIN_SHADE_HEIGHT * Scale())
          QToolTip::showText(h->globalPos(), QString::fromStdString(W.captionText.substr(0, 78)),
                             this);
        else
          QToolTip::hideText();
        return true;
      }
      default:
        break;
    }
    return QWidget::event(e);
  }
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::WindowStateChange) {
      bool minimized = windowState() & Qt::WindowMinimized;
      MainWindowProc(WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED, 0);
    }
    QWidget::changeEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    // Qt must not close the widget itself: OnDestroy decides, and may put the exit off while a
    // long add runs.
    e->ignore();
    MainWindowProc(WM_CLOSE, 0, 0);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    // Without this acceptance Qt would send no drop.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    DroppedFiles files;
    for (const QUrl& u : e->mimeData()->urls())
      files.names.push_back((u.isLocalFile() ? u.toLocalFile() : u.toString()).toStdString());
    bool shift = e->modifiers() & Qt::ShiftModifier;
    e->acceptProposedAction();
    // The list is a local object passed by address. That works because MainWindowProc handles the
    // drop before it returns; this message must not be posted.
    MainWindowProc(WM_DROPFILES, reinterpret_cast<uintptr_t>(&files), shift ? 1 : 0);
  }

 private:
  QPointer<QWindow> exposeWatched_;  // the native window whose exposures repaint this one
  void Mouse(QMouseEvent* e, uint32_t message) {
    if (!message || W.droppingMouse) return;
    QPoint p = e->position().toPoint();
    // Packed as two 16-bit halves, which the receiver reads as signed: a drag beyond the left or
    // top edge gives negative coordinates.
    MainWindowProc(message, KeyFlags(e->buttons(), e->modifiers()), MakeLParam(p.x(), p.y()));
  }
};

bool IsForeground() {
  return W.widget && W.widget->isActiveWindow();
}

// Takes skin pixels and may be called from any thread. On the UI thread it only marks the area, so
// that Qt can merge several requests into one paint.
void CopyRectToScreen(int x, int y, int w, int h) {
  QPointer<QWidget> target = mainWidgetPointer;
  if (!target) return;
  const int s = Scale();
  const QRect r(x * s, y * s, w * s, h * s);
  if (QThread::currentThread() == target->thread()) {
    target->update(r);
    return;
  }
  // From another thread (the visualization's timer, once a frame): painted as the request
  // arrives rather than on a later update event, so a frame costs the UI thread one wake.
  QMetaObject::invokeMethod(
      target,
      [target, r] {
        // Tested again here, since the window may have been hidden or deleted while the request
        // was queued.
        if (target && target->isVisible()) target->repaint(r);
      },
      Qt::QueuedConnection);
}

// Copies a rectangle of the back buffer (skin pixels) straight into the window's backing store
// and sends that to the screen, without a paint event and a painter; false where the store is
// not a plain image of the window's size (the caller repaints the usual way then). UI thread,
// with the skin's lock held.
bool StoreRectNow(QWidget* target, int x, int y, int w, int h) {
  QBackingStore* store = target->backingStore();
  QWindow* window = target->windowHandle();
  // A store of another size has not yet followed a resize, and its pixels would not match the
  // window's.
  if (!store || !window || !window->isExposed() || store->size() != target->size()) return false;
  QPaintDevice* device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  // These formats hold 32 bits a pixel in the order of QRgb, so rows can be copied without
  // conversion.
  const bool plain = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                     format == QImage::Format_ARGB32_Premultiplied;
  const int s = Scale();
  const QRect r(x * s, y * s, w * s, h * s);
  // The loop writes through raw pointers, so both rectangles must lie wholly inside their images
  // before it starts.
  if (!plain || image->devicePixelRatio() != 1.0 || !image->rect().contains(r) ||
      !skin.backBuffer.rect().contains(QRect(x, y, w, h)))
    return false;
  store->beginPaint(QRegion(r));
  // Runs over window rows. At double size rows 0 and 1 both read back-buffer row y, since row / 2
  // is 0 for both.
  for (int row = 0; row < h * s; ++row) {
    const auto* from = reinterpret_cast<const QRgb*>(skin.backBuffer.constScanLine(y + row / s)) + x;
    auto* to = reinterpret_cast<QRgb*>(image->scanLine(r.y() + row)) + r.x();
    if (s == 1) {
      std::memcpy(to, from, static_cast<size_t>(w) * sizeof(QRgb));
    } else {
      for (int i = 0; i < w; ++i) to[2 * i] = to[2 * i + 1] = from[i];  // doubled
    }
  }
  // Painting has to be ended before the flush, which sends the area to the screen.
  store->endPaint();
  store->flush(QRegion(r), window);
  return true;
}

// Calls itself for submenus; an entry with id 0 and no submenu is a separator. Submenus take their
// text from the item, commands from the command table, so each id used in the menu must be found
// there.
void BuildMainMenu(QMenu* menu, const MenuItem* items, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const MenuItem& m = items[i];
    if (m.submenu) {
      QMenu* sub = menu->addMenu(QString::fromUtf8(m.text));
      BuildMainMenu(sub, m.submenu, m.submenuCount);
    } else if (m.id == 0) {
      menu->addSeparator();
    } else {
      QString text = QString::fromUtf8(FindCommand(m.id)->menuText);
      QAction* a = menu->addAction(text);
      a->setData(m.id);
      // An entry gets a check box only once SetMenuCheck is called for its command.
      a->setCheckable(false);
      W.actions.emplace(m.id, a);
      // The id is copied into the handler, which runs long after this loop.
      QObject::connect(a, &QAction::triggered, [id = m.id] { SendMainCommand(id); });
    }
  }
}

// Marks every menu entry of the command, and does nothing when it has none.
void SetMenuCheck(int id, int on) {
  auto range = W.actions.equal_range(id);
  for (auto it = range.first; it != range.second; ++it) {
    it->second->setCheckable(true);
    it->second->setChecked(on != 0);
  }
}

// The drawing the dispatcher asks for.
void HostRefresh(int what) {
  // The caller has usually just changed a setting, and the drawing below must see its new value.
  SyncSkinInputs();
  switch (what) {
    case REFRESH_REPEAT:
      DrawRepeatButton(settings.repeat, 0);
      break;
    case REFRESH_SHUFFLE:
      DrawShuffleButton(settings.shuffle, 0);
      break;
    case REFRESH_TITLE:
      RedrawSongTitle();
      break;
    case REFRESH_TITLEBAR:
      DrawTitleBar(1, settings.windowShade, 0);
      break;
    case REFRESH_INDICATORS:
      DrawIndicators(-1);
      break;
    case REFRESH_VOLUME:
      DrawVolumeSlider(settings.volume, 0);
      break;
    case REFRESH_PLAY_TIME:
      ShowPlayTime(Transport().OutputTimeMs() / 1000, 0);
      break;
    case REFRESH_SCROLL_RESET:
      // Reset before the redraw, so the title starts from its beginning again.
      titleScroll.offset = 0;
      RedrawSongTitle();
      break;
    case REFRESH_WINDOW_BUTTONS:
      DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), 0, WindowButtonLit(MAIN_BUTTON_EDITOR), 0);
      break;
    default:
      break;
  }
}

void ShowMainMenuAtCorner() {
  if (!W.widget) return;
  int s = Scale();
  // The skin point below the menu button, scaled and turned into screen coordinates.
  QPoint p = W.widget->mapToGlobal(QPoint(6 * s, 13 * s));
  ShowMainPopupAt(p.x(), p.y());
}

// The window the dispatcher serves.
class MainCommands : public CommandWindow {
 public:
  void Refresh(int what) override { HostRefresh(what); }
  void SetCheck(int id, int checked) override { SetMenuCheck(id, checked); }
  // The qualifier is needed: without it the method would call itself without end.
  void ApplyWindowModes() override { plovex::ApplyWindowModes(); }
  void ShowMainMenu() override { ShowMainMenuAtCorner(); }
  void SendTimer(int id) override { MainWindowProc(WM_TIMER, id, 0); }
  void SetTimer(int id, int ms) override { SetMainTimer(id, ms); }
  void KillTimer(int id) override { KillMainTimer(id); }
  void DestroyWindow() override { MainWindowProc(WM_DESTROY, 0, 0); }
  void OpenFiles() override { OpenFilesDialog(1); }
  void OpenLocation() override { OpenLocationDialog(1); }
  int BrowseFolder(std::string* path) override { return BrowseForFolder(path); }
  void CycleForeground() override { BringMainToFront(); }
  void ClearAltTitleBar() override { titleKeys.altTitleBar = 0; }
  // RegisterSecondaryWindows registers a window for every such command; without one (the window
  // tests) the command does nothing.
  void NoWindowFor(int) override {}
  void RefillEditor() override { EditorRefill(); }
};
MainCommands mainCommands;

Seam<MainCommandWatch, SilentMainCommandWatch>& TheCommandWatch() {
  // Built on the first call, so the seam exists even when it is used before this file's own
  // globals are set up.
  static Seam<MainCommandWatch, SilentMainCommandWatch> seam;
  return seam;
}
Seam<MainWindowHost, SilentMainWindowHost>& TheHost() {
  static Seam<MainWindowHost, SilentMainWindowHost> seam;
  return seam;
}

// Every element drawn with the copies held back, then shown at once.
void DrawWholeWindow() {
  SyncSkinInputs();
  // Copies to the screen are held until the last element is drawn; otherwise the window would be
  // seen building up piece by piece.
  HoldScreenCopy(1);
  BuildSkin();
  DrawShuffleButton(settings.shuffle, 0);
  DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), 0, WindowButtonLit(MAIN_BUTTON_EDITOR), 0);
  DrawRepeatButton(settings.repeat, 0);
  DrawEjectButton(0);
  DrawTransportButtons(-1);
  DrawVolumeSlider(settings.volume, 0);
  DrawBalanceSlider(settings.balance, 0);
  int zero = 0;
  DrawSongTitle("", &zero, 0);
  // 2 is the picture for nothing playing, as OnDisplayChange uses it too.
  DrawPlayIndicator(2);
  DrawClutterbar(0);
  DrawIndicators(0);
  DrawTitleBar(1, settings.windowShade, 0);
  HoldScreenCopy(0);
}

void OnCreate() {
  W.mainMenu = new QMenu(W.widget);
  // The menu comes first, because ApplyWindowModes and the marks below are set on its entries.
  BuildMainMenu(W.mainMenu, MAIN_MENU, MAIN_MENU_COUNT);
  ApplyWindowModes();
  ApplyTrayMode();
  // The shuffle order and randomize draw from this generator.
  SeedRand(static_cast<uint32_t>(time(nullptr)));
  SetMenuCheck(CMD_EASYMOVE, settings.easyMove);
  SetMenuCheck(CMD_SHUFFLE, settings.shuffle);
  SetMenuCheck(CMD_REPEAT, settings.repeat);
  SetMenuCheck(CMD_EXTRA_HIGH_QUALITY, settings.extraHighQuality);
  SetMenuCheck(CMD_TIME_ELAPSED, !settings.timeRemaining);
  SetMenuCheck(CMD_TIME_REMAINING, settings.timeRemaining);
  DrawWholeWindow();
  ApplyProcessPriority(settings.priorities);
  RestoreSecondaryWindows();
  if (settings.autoScrollTitle) SetMainTimer(TIMER_SCROLL, TIMER_SCROLL_MS);
  // Has to come after the generator has been seeded, or the order would repeat from start to
  // start.
  if (settings.shuffle) ListControl().ShuffleStep(SHUFFLE_RESTART);
  ReloadDspPlugin();
}

void OnDestroy() {
  // Closing can be asked for in several ways and more than once; the teardown runs a single time.
  if (W.destroyed) return;
  // Every way out (the close button, Exit, the window manager's close, a remote exit) waits for a
  // long add in progress to stop and return first.
  if (LongAddDefersExit()) return;
  // Set before the teardown, so a message that arrives during the steps below finds it already
  // begun.
  W.destroyed = true;
  // The frames stop before ReleaseSkin takes the back buffer away.
  SetVisTimer(0);
  StopVisPlugin();
  // A stream still connecting is given up too.
  if (Transport().Playing() || Transport().Starting()) Transport().Stop();
  UnloadDspPlugin();
  ApplyProcessPriority(0);
  // No timer message should draw once the skin is released.
  for (auto& t : W.timers) t.second->stop();
  TheHost().Get().SaveSettings();
  {
    // Another thread may be drawing. With the hook cleared, CopyToMainWindowNow returns at once
    // from here on.
    std::lock_guard<std::recursive_mutex> guard(skin.lock);
    skin.screenCopy = nullptr;
  }
  ReleaseSkin();
  ListControl().ShuffleStep(SHUFFLE_DROP);
  ListControl().Clear();
  RemoveTrayIcon();
  if (W.widget) W.widget->hide();
  // Ends the event loop; the hidden widget is left for its owner to delete.
  QCoreApplication::exit(0);
}

void OnTimer(int id) {
  switch (id) {
    case TIMER_PLAY_TIME:
      // Nothing is drawn while minimized. The restore in MainWindowProc sends this timer message
      // itself, so the time is right at once.
      if (Transport().Playing() && !settings.minimized)
        ShowPlayTime(Transport().OutputTimeMs() / 1000, 0);
      break;
    case TIMER_SCROLL:
      if (!settings.minimized && !settings.windowShade)
        TitleScrollTick(titleScroll, mainMouse.clutterbarHeld, TitleScrollBusy(),
                        CurrentShellTexts().currentTitle, TitleLength());
      // Runs even when minimized or in the shade, because the taskbar still shows the caption.
      CaptionFollowsTitle();
      break;
    case TIMER_MENU:
      // The timer repeats, and the menu blocks while it is open. Stopped first, it opens the menu
      // once.
      KillMainTimer(TIMER_MENU);
      SendMainCommand(CMD_MAIN_MENU);
      break;
    default:
      break;
  }
}

// Builds the skin anew like DrawWholeWindow, but draws the present state: the play indicator is 2
// with nothing playing, 4 when paused and 1 otherwise.
void OnDisplayChange() {
  SyncSkinInputs();
  HoldScreenCopy(1);
  BuildSkin();
  DrawClutterbar(0);
  DrawShuffleButton(settings.shuffle, 0);
  DrawEjectButton(0);
  DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), 0, WindowButtonLit(MAIN_BUTTON_EDITOR), 0);
  DrawRepeatButton(settings.repeat, 0);
  DrawTransportButtons(-1);
  DrawVolumeSlider(settings.volume, 0);
  DrawBalanceSlider(settings.balance, 0);
  int zero = 0;
  DrawSongTitle("", &zero, 0);
  DrawPlayIndicator(!Transport().Playing() ? 2 : Transport().Paused() ? 4 : 1);
  // The bar is drawn as inactive only when dimming is on and the window is not in front.
  DrawTitleBar(!(settings.dimTitle && !IsForeground()), settings.windowShade,
               titleKeys.altTitleBar);
  DrawIndicators(-1);
  DrawStreamInfo(-1, -1);
  HoldScreenCopy(0);
  DrawSongTitle(CurrentShellTexts().currentTitle.c_str(), &titleScroll.offset,
                Transport().LengthSeconds());
  CaptionFollowsTitle();
}

}  // namespace

// Runs on the UI thread, since it touches widgets; other threads use PostMainMessage. The result
// is 0 except for the two remote requests, whose answer is passed back.
intptr_t MainWindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  SyncSkinInputs();
  switch (message) {
    case WM_CREATE:
      OnCreate();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) {
        // Into the tray only when there is an icon to bring it back with; without a tray the
        // window stays minimized on the taskbar.
        if (settings.trayMode && TrayIconShown() && W.widget) W.widget->hide();
        settings.minimized.Set(1);
      } else if (wParam == SIZE_RESTORED) {
        settings.minimized.Set(0);
        WakeVisTimer();
        // Brings the time up to date now instead of at the next tick.
        MainWindowProc(WM_TIMER, TIMER_PLAY_TIME, 0);
        BringMainToFront();
      }
      return 0;
    case WM_ACTIVATE:
      return 0;
    case WM_SETFOCUS:
      if (W.focusSeen) DrawTitleBar(1, settings.windowShade, titleKeys.altTitleBar);
      W.focusSeen = 1;
      // In the shade the time stands in the title strip, so it is drawn again after the bar.
      if (settings.windowShade) MainWindowProc(WM_TIMER, TIMER_PLAY_TIME, 0);
      return 0;
    case WM_KILLFOCUS:
      DrawTitleBar(!settings.dimTitle, settings.windowShade, titleKeys.altTitleBar);
      if (settings.windowShade) MainWindowProc(WM_TIMER, TIMER_PLAY_TIME, 0);
      return 0;
    case WM_PAINT:
      if (W.widget) W.widget->update();
      return 0;
    case WM_CLOSE:
      OnDestroy();
      return 0;
    case WM_COPYDATA: {
      auto* record = reinterpret_cast<const CopyDataRecord*>(lParam);
      // A message without a record is ignored.
      if (!record) return 0;
      return RemoteCopyData(record->dwData, record->data);
    }
    case WM_DISPLAYCHANGE:
      OnDisplayChange();
      return 0;
    case WM_COMMAND: {
      // Only the low 16 bits carry the command; WM_SYSCOMMAND below takes the whole value.
      int id = static_cast<int>(wParam & 0xFFFF);
      // While a long add runs only Stop and Exit act (a queued command would re-enter the list).
      if (LongAddRunning() && !CommandEndsAdd(id)) return 0;
      // The watch hears of a command before it runs, and not at all of one held back by a long
      // add.
      TheCommandWatch().Get().Dispatching(id);
      DispatchCommand(id);
      return 0;
    }
    case WM_SYSCOMMAND:
      if (LongAddRunning() && !CommandEndsAdd(static_cast<int>(wParam))) return 0;
      TheCommandWatch().Get().Dispatching(static_cast<int>(wParam));
      DispatchCommand(static_cast<int>(wParam));
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<int>(wParam));
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // The cast restores the sign: 0xFFFB becomes -5.
      int wx = static_cast<int16_t>(lParam & 0xFFFF),
          wy = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
      mainMouse.windowX = wx;
      mainMouse.windowY = wy;
      // Hit tests work in skin pixels, so double size is halved here: window x 301 becomes 150.
      // The unhalved values stay in windowX and windowY for moving the window.
      int x = settings.doubleSize ? wx / 2 : wx, y = settings.doubleSize ? wy / 2 : wy;
      // 0 is a move, 1 a press and -1 a release, the values HandleMainMouse expects.
      int action = message == WM_MOUSEMOVE ? 0 : message == WM_LBUTTONDOWN ? 1 : -1;
      if (LongAddRunning())
        HandleMainMouseDuringAdd(x, y, action, static_cast<int>(wParam));
      else
        HandleMainMouse(x, y, action, static_cast<int>(wParam));
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (LongAddRunning()) return 0;
      DoubleClickAction(static_cast<int16_t>(lParam & 0xFFFF),
                        static_cast<int16_t>((lParam >> 16) & 0xFFFF), static_cast<int>(wParam));
      return 0;
    case WM_RBUTTONUP:
      if (LongAddRunning()) return 0;
      RightButtonMenu(static_cast<int16_t>(lParam & 0xFFFF),
                      static_cast<int16_t>((lParam >> 16) & 0xFFFF), static_cast<int>(wParam));
      return 0;
    case WM_DROPFILES: {
      auto* files = reinterpret_cast<const DroppedFiles*>(wParam);
      if (files) HandleDroppedFiles(files->names, lParam != 0);
      return 0;
    }
    case WM_USER:
      return RemoteUserRequest(wParam, lParam);
    case WM_TRAY_NOTIFY:
      HandleTrayNotify(wParam, lParam);
      return 0;
    case WM_END_OF_TRACK:
      HandleEndOfTrack(wParam);
      return 0;
    case WM_STREAM_TITLE:
      Transport().StreamTitleArrived();
      return 0;
    default:
      return 0;
  }
}

int CreateMainWindow() {
  // A second call while the window exists changes nothing.
  if (W.widget) return 0;
  W = MainWindowState();
  InstallMainWindowAccessibility();
  auto* w = new MainWidget();
  // Both pointers and the skin's hooks are set before WM_CREATE, because OnCreate hangs the menu
  // on the widget and draws.
  W.widget = w;
  mainWidgetPointer = w;
  skin.screenCopy = CopyRectToScreen;
  skinInputs.isForeground = IsForeground;
  // Static, since the application keeps using the filter after this function returns.
  static OtherWindowKeys otherKeys;
  qApp->installEventFilter(&otherKeys);
  // A new screen or mode rebuilds and redraws the face, as a display change would.
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, w,
                   [] { MainWindowProc(WM_DISPLAYCHANGE, 0, 0); });
  // Creation sets the size and draws the skin before show, so the window never appears unfinished.
  MainWindowProc(WM_CREATE, 0, 0);
  w->show();
  return 0;
}

// Shows a part of the back buffer without waiting for a paint event. It tries StoreRectNow first
// and falls back to an immediate repaint; from another thread it only queues the work.
void CopyToMainWindowNow(int x, int y, int w, int h) {
  QPointer<QWidget> target = mainWidgetPointer;
  // The hook is null once OnDestroy has run.
  if (!target || !skin.screenCopy) return;
  if (QThread::currentThread() != target->thread()) return CopyRectToScreen(x, y, w, h);
  if (!target->isVisible() || StoreRectNow(target, x, y, w, h)) return;
  const int s = Scale();
  target->repaint(QRect(x * s, y * s, w * s, h * s));
}

QWidget* MainWindowWidget() {
  return mainWidgetPointer.data();
}

bool MainWindowExists() {
  return W.widget != nullptr && !W.destroyed;
}

// The command has run by the time this returns. A caller that must first finish its own event
// posts it instead.
void SendMainCommand(int id) {
  MainWindowProc(WM_COMMAND, static_cast<uintptr_t>(id), 0);
}

void PostMainMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  QPointer<QWidget> target = mainWidgetPointer;
  if (!target) return;
  // Queued even from the UI thread, and dropped if the widget is deleted first. A pointer passed
  // along must stay valid until the message is handled.
  QMetaObject::invokeMethod(
      target, [message, wParam, lParam] { MainWindowProc(message, wParam, lParam); },
      Qt::QueuedConnection);
}

namespace {

// Always on top set on a shown window without re-creating it: the native window's flags change
// in place (the window manager is asked to keep it above) and the widget's flags follow.
void SetStaysOnTop(QWidget* w, bool onTop) {
  // Setting the same flags again would only trouble the window manager.
  if (!w || ((w->windowFlags() & Qt::WindowStaysOnTopHint) != 0) == onTop) return;
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  // setWindowFlags would hide the window; this changes only the widget's record, and the native
  // window is told separately.
  w->overrideWindowFlags(flags);
  if (QWindow* handle = w->windowHandle()) handle->setFlags(flags);
}

}  // namespace

void ApplyWindowModes() {
  if (!W.widget) return;
  int s = Scale();
  int w = SKIN_WIDTH * s, h = (settings.windowShade ? SKIN_SHADE_HEIGHT : SKIN_HEIGHT) * s;
  // Taken before the resize, because the docking test needs the old edges.
  QRect now = W.widget->geometry();
  int l, t, r, b;
  WorkArea(&l, &t, &r, &b);
  // A window docked at the bottom or right edge of the work area stays docked at its new size.
  if (settings.snapToViewport && W.widget->isVisible()) {
    // With b = 1040 and a new height of 30 the window moves to y = 1010, so its lower edge stays
    // on the border.
    if (now.y() + now.height() == b) settings.mainY = b - h;
    if (now.x() + now.width() == r) settings.mainX = r - w;
  }
  // A place beyond the screen's right or bottom edge is pulled back to 5 pixels inside it. The
  // edges are those of the whole desktop, so a window on a second screen stays there.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect g = screen->virtualGeometry();
    const int right = g.x() + g.width(), bottom = g.y() + g.height();
    // On a desktop ending at 1080 a stored y of 1200 becomes 1075.
    if (settings.mainY > bottom - 5) settings.mainY = bottom - 5;
    if (settings.mainX > right - 5) settings.mainX = right - 5;
  }
  const bool onTop = settings.alwaysOnTop != 0;
  SetStaysOnTop(W.widget, onTop);
  W.widget->setFixedSize(w, h);
  W.widget->move(settings.mainX, settings.mainY);
  // The open secondary windows (editor, equalizer, ...) share the main window's stacking.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // Menus, tool tips and dialogs have another window type and are passed over, as are hidden
    // windows.
    if (top == W.widget || !top->isVisible() || top->windowType() != Qt::Window) continue;
    SetStaysOnTop(top, onTop);
  }
  SetMenuCheck(CMD_ALWAYS_ON_TOP, settings.alwaysOnTop);
  SetMenuCheck(CMD_DOUBLE_SIZE, settings.doubleSize);
  SetMenuCheck(CMD_WINDOWSHADE, settings.windowShade);
  W.widget->update();
}

// The icon is handled first, since the choice of window type depends on whether one is really
// shown.
void ApplyTrayMode() {
  if (settings.trayMode != 0)
    ShowTrayIcon(W.captionText);
  else
    RemoveTrayIcon();
  if (!W.widget) return;
  // Tray only: no taskbar button, as long as there is a tray icon to bring the window back with.
  const bool tool = settings.trayMode == 1 && TrayIconShown();
  // Nothing to change; going on would hide the window and show it again for no reason.
  if ((W.widget->windowType() == Qt::Tool) == tool) return;
  // Remembered because the window is hidden for the change, and a window that was hidden before
  // must stay so.
  const bool visible = W.widget->isVisible();
  W.widget->hide();
  W.widget->setWindowFlags((W.widget->windowFlags() & ~Qt::WindowType_Mask) |
                           (tool ? Qt::Tool : Qt::Window));
  if (visible) W.widget->show();
}

namespace {

// Splits a caption of the title forms into its title and the rest.
void NoteCaptionForm(const std::string& text) {
  const std::string product = std::string(" - ") + PRODUCT_NAME;
  W.captionOfTitle = false;
  // The caption for no title: it is noted with an empty title, and the first title to come gets
  // the stopped ending.
  if (text == std::string(PRODUCT_NAME) + " " + VERSION_TEXT) {
    W.captionOfTitle = true;
    W.captionTitle.clear();
    W.captionRest = product + " [Stopped]";
    return;
  }
  // "Song - Plovex [Paused]" fails the bare product ending, matches the second one and is split
  // into "Song" and " - Plovex [Paused]". A text with none of the endings leaves captionOfTitle
  // false, and no new title will replace it.
  for (const std::string rest : {product, product + " [Paused]", product + " [Stopped]"}) {
    if (text.size() > rest.size() &&
        text.compare(text.size() - rest.size(), rest.size(), rest) == 0) {
      W.captionOfTitle = true;
      W.captionTitle = text.substr(0, text.size() - rest.size());
      W.captionRest = rest;
      return;
    }
  }
}

}  // namespace

void CaptionFollowsTitle() {
  const std::string& title = CurrentShellTexts().currentTitle;
  // The comparison makes repeated calls cheap, as from the scroll timer: the caption is set only
  // when the title differs.
  if (!W.captionOfTitle || title == W.captionTitle) return;
  // SetCaption splits the new text again, so captionTitle becomes the new title and the next call
  // stops at the test above.
  SetCaption(title.empty() ? std::string(PRODUCT_NAME) + " " + VERSION_TEXT
                           : title + W.captionRest);
}

void SetCaption(const std::string& text) {
  NoteCaptionForm(text);
  W.captionText = text;
  if (W.widget) W.widget->setWindowTitle(QString::fromStdString(text));
  // Showing the icon again gives it the new text; an icon that is off stays off.
  if (TrayIconShown()) ShowTrayIcon(text);
}

const std::string& CaptionText() {
  return W.captionText;
}

void WaitCursor(int on) {
  if (on && !W.waitCursorOn) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    W.waitCursorOn = true;
  } else if (!on && W.waitCursorOn) {
    QGuiApplication::restoreOverrideCursor();
    W.waitCursorOn = false;
  }
}

void SetMainTimer(int id, int ms) {
  if (!W.widget) return;
  // A reference into the map: an unknown id gets a null entry here, which the new timer then
  // fills.
  QTimer*& t = W.timers[id];
  if (!t) {
    t = new QTimer(W.widget);
    QObject::connect(t, &QTimer::timeout, [id] { MainWindowProc(WM_TIMER, id, 0); });
  }
  // Restarts a timer already running, with the new period.
  t->start(ms);
}

// An id that was never started is ignored.
void KillMainTimer(int id) {
  auto it = W.timers.find(id);
  if (it != W.timers.end()) it->second->stop();
}

bool MainTimerRunning(int id) {
  auto it = W.timers.find(id);
  return it != W.timers.end() && it->second->isActive();
}

void MainWindowPosition(int* x, int* y) {
  // Before the window exists the stored place answers.
  QPoint p = W.widget ? W.widget->pos() : QPoint(settings.mainX, settings.mainY);
  *x = p.x();
  *y = p.y();
}

void MoveMainWindow(int x, int y) {
  if (W.widget) W.widget->move(x, y);
}

void MainWindowSize(int* w, int* h) {
  *w = W.widget ? W.widget->width() : SKIN_WIDTH;
  *h = W.widget ? W.widget->height() : SKIN_HEIGHT;
}

// Right and bottom are the first pixels outside the area, so right - w docks exactly.
// QRect::right() would be one less.
void WorkArea(int* left, int* top, int* right, int* bottom) {
  QScreen* s =
      W.widget && W.widget->screen() ? W.widget->screen() : QGuiApplication::primaryScreen();
  // Leaves out taskbars and panels; the fixed size serves only when there is no screen at all.
  QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  *left = a.x();
  *top = a.y();
  *right = a.x() + a.width();
  *bottom = a.y() + a.height();
}

void MinimizeMainWindow() {
  if (W.widget) W.widget->showMinimized();
}

void BringMainToFront() {
  if (!W.widget) return;
  W.widget->raise();
  W.widget->activateWindow();
}

void RestoreMainToFront() {
  if (!W.widget) return;
  // Covers a window hidden in the tray as well as one minimized, which raise alone would not bring
  // back.
  if (!W.widget->isVisible() || W.widget->isMinimized()) W.widget->showNormal();
  BringMainToFront();
}

void RepaintMainWindow() {
  if (W.widget) W.widget->repaint();
}

// Runs all waiting events but lets Mouse discard those of the mouse; timers and posted messages
// still act during the call.
void DropPendingMouseEvents() {
  W.droppingMouse = true;
  QCoreApplication::processEvents();
  W.droppingMouse = false;
}

void ShowMainPopupAt(int screenX, int screenY) {
  // Blocks until the menu closes. The chosen entry sends its command itself, through the handler
  // made in BuildMainMenu.
  if (W.mainMenu) W.mainMenu->exec(QPoint(screenX, screenY));
}

void ShowOptionsMenu(int x, int y) {
  if (!W.mainMenu || !W.widget) return;
  QList<QAction*> items = W.mainMenu->actions();
  // The options submenu is found by its place in the menu, so the index must follow any change to
  // the order of MAIN_MENU.
  if (items.size() <= static_cast<int>(MAIN_MENU_OPTIONS_INDEX)) return;
  QMenu* options = items[MAIN_MENU_OPTIONS_INDEX]->menu();
  int s = Scale();
  if (options) options->exec(W.widget->mapToGlobal(QPoint(x * s, y * s)));
}

// Unlike the main menu, this one sends nothing: it returns the chosen id, or 0, and leaves sending
// to the caller.
int ShowAreaMenu(int area, int screenX, int screenY) {
  if (area < 0 || area >= AREA_MENU_COUNT) return 0;
  QMenu menu;
  const AreaMenuDef& def = AREA_MENUS[area];
  for (size_t i = 0; i < def.count; ++i) {
    QAction* a = menu.addAction(QString::fromUtf8(def.items[i].text));
    a->setData(def.items[i].id);
    int id = def.items[i].id;
    // -1 means that the entry has no check box; 0 and 1 are its states. The marks are read anew at
    // each opening, because the menu is built for one use.
    int checked = -1;
    switch (id) {
      case CMD_AUTOSCROLL:
        checked = settings.autoScrollTitle;
        break;
      case CMD_TIME_ELAPSED:
        checked = !settings.timeRemaining;
        break;
      case CMD_TIME_REMAINING:
        checked = settings.timeRemaining;
        break;
      case CMD_SHUFFLE:
        checked = settings.shuffle;
        break;
      case CMD_REPEAT:
        checked = settings.repeat;
        break;
      case CMD_EQ_WINDOW:
      case CMD_EDITOR_WINDOW:
        // Only the answer 1 counts as open.
        checked = SecondaryWindowCheck(id) == 1 ? 1 : 0;
        break;
      case CMD_EXTRA_HIGH_QUALITY:
        checked = settings.extraHighQuality;
        break;
      default:
        break;
    }
    if (checked >= 0) {
      a->setCheckable(true);
      a->setChecked(checked != 0);
    }
  }
  QAction* chosen = menu.exec(QPoint(screenX, screenY));
  // exec gives null when the menu is dismissed.
  return chosen ? chosen->data().toInt() : 0;
}

namespace {

// The engine's view of the shell, drawn for real.
class MainShell : public EngineShell {
 public:
  void DrawPlayIndicator(int state) override { plovex::DrawPlayIndicator(state); }
  void DrawStreamInfo(int kbps, int khz) override { plovex::DrawStreamInfo(kbps, khz); }
  void DrawIndicators(int channels) override {
    // The engine calls this directly and not through MainWindowProc, so the inputs are renewed
    // here.
    SyncSkinInputs();
    plovex::DrawIndicators(channels);
  }
  void DrawSongTitle(int seconds) override {
    plovex::DrawSongTitle(CurrentShellTexts().currentTitle.c_str(), &titleScroll.offset, seconds);
    CaptionFollowsTitle();
  }
  void ResetPositionSlider() override {
    SyncSkinInputs();
    DrawPositionSlider(0, 0);
  }
  void ShowStopped() override {
    SyncSkinInputs();
    HoldScreenCopy(1);
    // The elements are drawn again on the fresh background, with the copies held so that the
    // change shows in one step.
    ResetBackground();
    DrawShuffleButton(settings.shuffle, 0);
    DrawRepeatButton(settings.repeat, 0);
    DrawWindowButtons(WindowButtonLit(MAIN_BUTTON_EQ), 0, WindowButtonLit(MAIN_BUTTON_EDITOR), 0);
    DrawEjectButton(0);
    DrawTransportButtons(-1);
    DrawVolumeSlider(settings.volume, 0);
    DrawBalanceSlider(settings.balance, 0);
    DrawClutterbar(0);
    plovex::DrawIndicators(0);
    // Nothing plays any more, so the length comes from the list's current entry.
    plovex::DrawSongTitle(CurrentShellTexts().currentTitle.c_str(), &titleScroll.offset,
                          ListControl().CurrentLength());
    HoldScreenCopy(0);
    CaptionFollowsTitle();
  }
  void SetCaption(const std::string& text) override { plovex::SetCaption(text); }
  void WaitCursor(int on) override { plovex::WaitCursor(on); }
  void MessageBox(const std::string& text, const char* caption, int icon,
                  int ownedByMain) override {
    QMessageBox box(icon == MESSAGE_ICON_ERROR     ? QMessageBox::Critical
                    : icon == MESSAGE_ICON_WARNING ? QMessageBox::Warning
                                                   : QMessageBox::Information,
                    QString::fromUtf8(caption ? caption : ""), QString::fromStdString(text),
                    QMessageBox::Ok, ownedByMain ? W.widget : nullptr);
    box.exec();
  }
  void PostMessage(int message, intptr_t wParam, intptr_t lParam) override {
    // The engine may call from its own threads; queuing moves the message to the UI thread.
    PostMainMessage(static_cast<uint32_t>(message), static_cast<uintptr_t>(wParam), lParam);
  }
  void SetTimer(int id, int ms) override { SetMainTimer(id, ms); }
  void KillTimer(int id) override { KillMainTimer(id); }
  void SetVisTimer(int mode) override { plovex::SetVisTimer(mode); }
  void RefreshPlaylistEditor() override { EditorShowEntry(PlaylistMoveCurrent(0)); }
  int PollEscape() override {
    // Cleared before and after, so only an Escape that arrives during this call counts, not one
    // pressed long before the wait.
    W.escapePressed = false;
    // Also keeps the window painted and reacting while the engine waits.
    QCoreApplication::processEvents();
    bool escape = W.escapePressed;
    W.escapePressed = false;
    return escape ? 1 : 0;
  }
};
MainShell mainShell;

}  // namespace

EngineShell& MainWindowShell() {
  return mainShell;
}

CommandWindow& MainWindowCommands() {
  return mainCommands;
}

void SetMainCommandWatch(MainCommandWatch* watch) {
  TheCommandWatch().Set(watch);
}

// The host is the one OnDestroy asks to save the settings, so it should be set before the window
// closes.
void SetMainWindowHost(MainWindowHost* host) {
  TheHost().Set(host);
}

}  // namespace plovex
