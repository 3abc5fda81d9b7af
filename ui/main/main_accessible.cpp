// The main window's accessible description: one interface per skin control, placed on the skin's
// hit rectangles and acting through the window's own commands.
#include "ui/main/main_accessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "settings/settings.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin.h"

namespace plovex {

namespace {

// Decides the role, the state flags and which interfaces a control offers.
enum class Kind { button, toggle, slider, text };
// Names the setting or player value behind a control. none marks the plain buttons, which have a
// command but nothing to show.
enum class What {
  none,
  shuffle,
  repeat,
  eqShown,
  editorShown,
  volume,
  balance,
  position,
  title,
  time,
  bitrate,
  sampleRate
};

// A control of the skin: its name, its kind, its rectangle in skin pixels (inclusive edges, as
// the mouse code tests them), the command it sends and the state or value it shows.
struct Control {
  const char* name;
  Kind kind;
  // Both horizontal edges come first, then both vertical ones, not corner by corner.
  int x0, x1, y0, y1;
  // 0 for sliders and texts, which have no single command to send.
  int command;
  What what;
};

// The order is the child order that assistive technology walks through. The table has static
// storage, so the reference each ControlAccessible keeps into it stays valid.
constexpr std::array<Control, 18> CONTROLS = {{
    {"Previous", Kind::button, 16, 37, 88, 105, CMD_PREVIOUS, What::none},
    {"Play", Kind::button, 38, 59, 88, 105, CMD_PLAY, What::none},
    {"Pause", Kind::button, 60, 83, 88, 105, CMD_PAUSE, What::none},
    {"Stop", Kind::button, 84, 106, 88, 105, CMD_STOP, What::none},
    {"Next", Kind::button, 107, 130, 88, 105, CMD_NEXT, What::none},
    {"Open file", Kind::button, 136, 158, 89, 105, CMD_PLAY_FILE, What::none},
    {"Shuffle", Kind::toggle, 165, 209, 90, 102, CMD_SHUFFLE, What::shuffle},
    {"Repeat", Kind::toggle, 210, 239, 90, 102, CMD_REPEAT, What::repeat},
    {"Equalizer", Kind::toggle, 219, 241, 58, 70, CMD_EQ_WINDOW, What::eqShown},
    {"Playlist editor", Kind::toggle, 242, 265, 58, 70, CMD_EDITOR_WINDOW, What::editorShown},
    {"Volume", Kind::slider, 107, 175, 58, 66, 0, What::volume},
    {"Balance", Kind::slider, 177, 215, 58, 66, 0, What::balance},
    {"Position", Kind::slider, 18, 263, 73, 81, 0, What::position},
    {"Song title", Kind::text, 117, 266, 24, 35, 0, What::title},
    {"Time", Kind::text, 36, 96, 26, 39, 0, What::time},
    {"Bitrate", Kind::text, 111, 126, 43, 49, 0, What::bitrate},
    {"Sample rate", Kind::text, 156, 166, 43, 49, 0, What::sampleRate},
    {"Close", Kind::button, 264, 272, 3, 12, CMD_EXIT, What::none},
}};

// Minutes are not split into hours: 125 gives "2:05" and 3725 gives "62:05". A negative time gives
// an empty text.
QString TimeText(int seconds) {
  if (seconds < 0) return QString();
  return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

// One skin control as a leaf of the accessibility tree. It stores no state of its own: name and
// rectangle come from the table, and values are read from the settings, the skin and the player at
// each query, so nothing has to be kept in step.
class ControlAccessible : public QAccessibleInterface,
                          public QAccessibleActionInterface,
                          public QAccessibleValueInterface {
 public:
  ControlAccessible(QWidget* window, const Control& control) : window_(window), c_(control) {}

  // Assistive technology may hold this interface longer than the widget lives; the guarded pointer
  // then makes it invalid.
  bool isValid() const override { return !window_.isNull(); }
  // There is no QObject behind a painted control, which is why the window registers these
  // interfaces by hand instead of leaving it to Qt's lookup by object.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(window_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  // The other kinds of text, such as a description or help, stay empty.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QString::fromUtf8(c_.name);
    if (t == QAccessible::Value) return ValueText();
    return QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!window_) return QRect();
    const int s = settings.doubleSize ? 2 : 1;
    // The edges are inclusive, hence the + 1. "Play" covers 38 to 59 by 88 to 105, so 22 by 18
    // pixels; in double size it starts at (76, 176) and measures 44 by 36.
    const QRect local(c_.x0 * s, c_.y0 * s, (c_.x1 - c_.x0 + 1) * s, (c_.y1 - c_.y0 + 1) * s);
    return QRect(window_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override {
    switch (c_.kind) {
      case Kind::button:
        return QAccessible::Button;
      case Kind::toggle:
        return QAccessible::CheckBox;
      case Kind::slider:
        return QAccessible::Slider;
      case Kind::text:
        return QAccessible::StaticText;
    }
    return QAccessible::NoRole;
  }
  QAccessible::State state() const override {
    QAccessible::State st;
    // In windowshade mode only the title strip shows.
    st.invisible = settings.windowShade && c_.y0 > SKIN_SHADE_HEIGHT;
    if (c_.kind == Kind::toggle) {
      st.checkable = true;
      st.checked = Checked();
    }
    if (c_.kind == Kind::slider) {
      // A volume of 255 disables the volume and balance sliders, while the position slider depends
      // only on whether something is playing.
      st.disabled = (c_.what != What::position && settings.volume == 255) ||
                    (c_.what == What::position && !Transport().Playing());
    }
    if (c_.kind == Kind::text) st.readOnly = true;
    return st;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The result is an untyped pointer, so the cast must first select the right base. With several
    // bases their addresses can differ, and returning plain this would hand Qt the wrong one.
    if (type == QAccessible::ActionInterface && c_.kind != Kind::text)
      return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::ValueInterface && c_.kind == Kind::slider)
      return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
  }

  // Actions: press a button or toggle; step a slider through the window's own commands.
  QStringList actionNames() const override {
    if (c_.kind == Kind::slider) {
      // Balance offers no step actions; its value can only be read here.
      if (c_.what == What::balance) return {};
      return {increaseAction(), decreaseAction()};
    }
    return {c_.kind == Kind::toggle ? toggleAction() : pressAction()};
  }
  void doAction(const QString& action) override {
    // Both names are accepted for buttons and toggles alike, and the check for command 0 keeps
    // controls without a command from sending one.
    if (action == pressAction() || action == toggleAction()) {
      if (c_.command != 0) SendMainCommand(c_.command);
    } else if (action == increaseAction()) {
      // Volume moves by the window's volume commands and the position by its five-second jumps, so
      // a step does the same as those commands sent from elsewhere.
      SendMainCommand(c_.what == What::volume ? CMD_VOLUME_UP : CMD_FORWARD_5S);
    } else if (action == decreaseAction()) {
      SendMainCommand(c_.what == What::volume ? CMD_VOLUME_DOWN : CMD_BACK_5S);
    }
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // Values: the volume 0..51, the balance -12..12, the position in seconds.
  QVariant currentValue() const override {
    switch (c_.what) {
      case What::volume:
        // 255 lies outside the 0 to 51 range reported to Qt, so it is shown as 0.
        return settings.volume == 255 ? 0 : static_cast<int>(settings.volume);
      case What::balance:
        return static_cast<int>(settings.balance);
      case What::position:
        // Whole seconds, rounded down: 65999 ms gives 65. It is 0 when nothing is playing.
        return Transport().Playing() ? Transport().OutputTimeMs() / 1000 : 0;
      default:
        return QVariant();
    }
  }
  // Setting a value directly is ignored; the sliders change through the actions above.
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override {
    switch (c_.what) {
      case What::volume:
        return 51;
      case What::balance:
        return 12;
      case What::position:
        // A negative length becomes 0, so the maximum does not fall below the minimum.
        return std::max(0, Transport().LengthSeconds());
      default:
        return QVariant();
    }
  }
  QVariant minimumValue() const override { return c_.what == What::balance ? -12 : 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  // Reads the setting itself, so a toggle changed by mouse, key or menu is reported correctly at
  // the next query.
  bool Checked() const {
    switch (c_.what) {
      case What::shuffle:
        return settings.shuffle != 0;
      case What::repeat:
        return settings.repeat != 0;
      case What::eqShown:
        return settings.eqShown != 0;
      case What::editorShown:
        return settings.editorShown != 0;
      default:
        return false;
    }
  }
  QString ValueText() const {
    switch (c_.what) {
      case What::title:
        return QString::fromStdString(CurrentShellTexts().currentTitle);
      case What::time:
        return Transport().Playing() ? TimeText(Transport().OutputTimeMs() / 1000) : QString();
      case What::bitrate:
        // Empty until a positive rate is known, rather than "0 kbps".
        return skin.lastKbps > 0 ? QString("%1 kbps").arg(skin.lastKbps) : QString();
      case What::sampleRate:
        return skin.lastKhz > 0 ? QString("%1 kHz").arg(skin.lastKhz) : QString();
      case What::volume:
      case What::balance:
      case What::position:
        // Taken from currentValue(), so the text and the number reported for a slider agree.
        return currentValue().toString();
      default:
        return QString();
    }
  }

  QPointer<QWidget> window_;
  const Control& c_;
};

// The window itself: its caption as its name, the controls as its children.
class MainWindowAccessible : public QAccessibleWidget {
 public:
  explicit MainWindowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {
    for (const Control& c : CONTROLS) {
      auto* child = new ControlAccessible(w, c);
      // The interface has no QObject to be found by, so its id is kept for the destructor.
      ids_.push_back(QAccessible::registerAccessibleInterface(child));  // Qt owns it from here
      children_.push_back(child);
    }
  }
  ~MainWindowAccessible() override {
    // By id: at the program's end Qt may have deleted the children already.
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return static_cast<int>(children_.size()); }
  // An index out of range gives null.
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < childCount() ? children_[static_cast<size_t>(index)] : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t i = 0; i < children_.size(); ++i)
      if (children_[i] == child) return static_cast<int>(i);
    return -1;
  }
  // Takes screen coordinates, as rect() returns them. Controls hidden in windowshade mode are
  // skipped, so a point below the strip does not find one.
  QAccessibleInterface* childAt(int x, int y) const override {
    for (QAccessibleInterface* child : children_)
      if (!child->state().invisible && child->rect().contains(x, y)) return child;
    return nullptr;
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }

 private:
  // Not owned here, and in the order of CONTROLS; ids_ runs parallel to it.
  std::vector<QAccessibleInterface*> children_;
  std::vector<QAccessible::Id> ids_;
};

// Qt offers objects of many kinds to its factories. Null for anything but the main window lets Qt
// go on to its other factories, and the comparison also makes the cast to QWidget valid.
QAccessibleInterface* MainWindowFactory(const QString&, QObject* object) {
  if (object != nullptr && object == MainWindowWidget())
    return new MainWindowAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

void InstallMainWindowAccessibility() {
  // The initializer of a static local runs on the first call only, so later calls install nothing
  // more.
  static const bool installed = [] {
    QAccessible::installFactory(MainWindowFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace plovex
