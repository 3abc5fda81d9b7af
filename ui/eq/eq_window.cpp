/*
 * Builds the equalizer window and runs the commands of its preset menus. The controls work
 * straight on the shared settings: a slider move or a click stores its value at once, and
 * Refresh() copies the settings back into the controls with the slider signals blocked. At most
 * one window is current, held in a guarded pointer; opening creates it or raises it, and closing
 * clears the pointer before Qt deletes the object. Preset commands go through two library files,
 * one for named presets and one keyed by song, and a loaded preset reaches the sliders through the
 * PresetLoaded() event.
 */
#include "ui/eq/eq_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "commands/command_table.h"
#include "commands/window_registry.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "eq/eq_presets.h"
#include "platform/text.h"
#include "settings/settings.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/editor/playlist_editor_window.h"
#include "ui/eq/eq_preset_dialog.h"
#include "ui/main/main_window.h"
#include "ui/main/window_docking.h"

namespace plovex {

namespace {

// Index i labels settings.eqBands[i] and the slider in grid column i + 1, so the order here must
// match the order of the bands.
constexpr const char* BAND_LABELS[10] = {"60Hz", "170Hz", "310Hz", "600Hz", "1kHz",
                                         "3kHz", "6kHz",  "12kHz", "14kHz", "16kHz"};
// From top to bottom, like the band values: the first label stands beside stored value 0 and the
// last beside 63.
constexpr const char* SCALE_LABELS[5] = {"+12 db", "+6 db", "+0 db", "-6 db", "-12 db"};
// Highest slider position and highest stored value. The two run in opposite directions, so both
// conversions are SLIDER_TOP minus the value: stored 0 is position 63, stored 31 is position 32.
constexpr int SLIDER_TOP = 63;
constexpr int ZERO_VALUE = 31;  // every band and the preamp after "&Zero"
constexpr size_t PRESET_NAME_BYTES = 256;

struct PresetMenuItem {
  int id;
  const char* text;
};
// The ids are cases of EqWindowCommand(), and the ampersand marks the letter that picks the entry
// from the keyboard.
constexpr PresetMenuItem LOAD_MENU[] = {{EQ_LOAD_PRESET, "&Preset..."},
                                        {EQ_LOAD_AUTOLOAD, "&MPx setting..."},
                                        {EQ_LOAD_DEFAULT, "&Default"}};
constexpr PresetMenuItem SAVE_MENU[] = {{EQ_SAVE_PRESET, "&Preset..."},
                                        {EQ_SAVE_AUTOLOAD, "&MPx setting..."},
                                        {EQ_SAVE_DEFAULT, "&Default"}};
// Has no "Default" entry, unlike the other two menus, so this menu is one shorter; MenuButton()
// takes the count for that reason.
constexpr PresetMenuItem DELETE_MENU[] = {{EQ_DELETE_PRESET, "&Preset..."},
                                          {EQ_DELETE_AUTOLOAD, "&MPx setting..."}};

// Offered by the dialogs of the named presets and updated when they succeed. Code outside reads
// and changes it through LastPresetName().
std::string lastPresetName = "Default";

class EqWindow;
// Becomes null by itself when the window is destroyed, for instance along with its owner. Inside
// EqWindow it has to be written plovex::window, because the plain name finds QWidget::window()
// first.
QPointer<EqWindow> window;

// The file names are built on first need, so a preset command works even if nothing has asked for
// the names before.
const std::string& PresetLibrary() {
  if (settingsFiles.presets.empty()) SettingsBuildFileNames();
  return settingsFiles.presets;
}
const std::string& AutoloadLibrary() {
  if (settingsFiles.autoload.empty()) SettingsBuildFileNames();
  return settingsFiles.autoload;
}
// The auto-load dialogs start from this key, which is derived from the current file, so that a
// setting can be loaded, saved or deleted for that song.
std::string CurrentKey() {
  return AutoLoadKey(CurrentShellTexts().currentFile);
}

class EqWindow : public QDialog {
 public:
  explicit EqWindow(QWidget* owner) : QDialog(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("eqWindow");
    setWindowTitle("Plovex - Graphical Equalizer");
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog, as laid out

    auto* top = new QHBoxLayout;
    on_ = new QCheckBox("EQ E&nabled", this);
    on_->setObjectName("eqOn");
    autoload_ = new QCheckBox("&Autoload on play", this);
    autoload_->setObjectName("eqAutoload");
    top->addWidget(on_);
    top->addWidget(autoload_);
    top->addStretch(1);
    load_ = MenuButton("&Load", "eqLoad", LOAD_MENU, std::size(LOAD_MENU), top);
    save_ = MenuButton("&Save", "eqSave", SAVE_MENU, std::size(SAVE_MENU), top);
    delete_ = MenuButton("&Delete", "eqDelete", DELETE_MENU, std::size(DELETE_MENU), top);
    layout->addLayout(top);

    auto* bands = new QGridLayout;
    auto* scale = new QVBoxLayout;
    for (int i = 0; i < 5; ++i) {
      if (i) scale->addStretch(1);
      auto* l = new QLabel(SCALE_LABELS[i], this);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      scale->addWidget(l);
    }
    // The scale takes column 0 of row 0, the sliders columns 1 to 10 of the same row, and the
    // frequency labels the row below.
    bands->addLayout(scale, 0, 0);
    for (int i = 0; i < 10; ++i) {
      auto* s = new QSlider(Qt::Vertical, this);
      s->setObjectName(QString("eqBand%1").arg(i));
      // The band value runs from 0 at the top (+12 dB) to 63 at the bottom; the slider's own
      // value runs upwards, so that its groove fills from below and Up raises the band.
      s->setRange(0, SLIDER_TOP);
      s->setPageStep(4);
      s->setTickPosition(QSlider::TicksBothSides);
      s->setTickInterval(16);
      s->setMinimumHeight(140);
      // i is captured by value, so each slider keeps its own band after the loop has ended.
      // Position 63 stores 0 and position 0 stores 63.
      connect(s, &QSlider::valueChanged, this,
              [i](int v) { StoreSetting(settings.eqBands[i], SLIDER_TOP - v); });
      bands->addWidget(s, 0, i + 1, Qt::AlignHCenter);
      auto* l = new QLabel(BAND_LABELS[i], this);
      l->setAlignment(Qt::AlignHCenter);
      bands->addWidget(l, 1, i + 1);
      band_[i] = s;
    }
    layout->addLayout(bands);

    auto* pre = new QGridLayout;
    pre->addWidget(new QLabel("Preamp", this), 0, 0, 2, 1, Qt::AlignVCenter);
    pre->addWidget(new QLabel("-12 db", this), 0, 1);
    preamp_ = new QSlider(Qt::Horizontal, this);
    preamp_->setObjectName("eqPreamp");
    preamp_->setRange(0, SLIDER_TOP);
    preamp_->setPageStep(4);
    preamp_->setTickPosition(QSlider::TicksBelow);
    preamp_->setTickInterval(16);
    // Reversed like the bands: the right end, position 63, stores 0 for +12 dB, and the left end
    // stores 63 for -12 dB.
    connect(preamp_, &QSlider::valueChanged, this,
            [](int v) { StoreSetting(settings.eqPreamp, SLIDER_TOP - v); });
    pre->addWidget(preamp_, 0, 2);
    pre->addWidget(new QLabel("+12 db", this), 0, 3);
    auto* zeroLabel = new QLabel("+0", this);
    zeroLabel->setAlignment(Qt::AlignHCenter);
    pre->addWidget(zeroLabel, 1, 2);
    layout->addLayout(pre);

    auto* bottom = new QHBoxLayout;
    auto* zero = new QPushButton("&Zero", this);
    zero->setObjectName("eqZero");
    // Push buttons in a QDialog are auto-default, so without this Enter could press one while a
    // slider or check box has the focus.
    zero->setAutoDefault(false);
    connect(zero, &QPushButton::clicked, this, [this] { Zero(); });
    auto* closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("eqClose");
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    bottom->addWidget(zero);
    bottom->addStretch(1);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);

    // clicked comes from the user alone, not from setChecked(), so Refresh() can set both check
    // boxes without blocking their signals.
    connect(on_, &QCheckBox::clicked, this, [](bool c) { StoreSetting(settings.eqOn, c ? 1 : 0); });
    connect(autoload_, &QCheckBox::clicked, this,
            [](bool c) { StoreSetting(settings.eqAutoload, c ? 1 : 0); });
    // Has to come after all the sliders and check boxes exist, since Refresh() uses their pointers
    // unchecked.
    Refresh();
    ApplyDialogStyle(*this);
  }

  // All controls from the settings, without writing them back.
  void Refresh() {
    for (int i = 0; i < 10; ++i) {
      // Without the block, setValue() would emit valueChanged and write the value back. A stored
      // 200, shown as 63, would then be replaced by 63 just by opening the window.
      QSignalBlocker block(band_[i]);
      band_[i]->setValue(SLIDER_TOP - std::min<int>(settings.eqBands[i], SLIDER_TOP));
    }
    QSignalBlocker block(preamp_);
    preamp_->setValue(SLIDER_TOP - std::min<int>(settings.eqPreamp, SLIDER_TOP));
    on_->setChecked(settings.eqOn != 0);
    autoload_->setChecked(settings.eqAutoload != 0);
  }

  // Stores first and then refreshes: Refresh() blocks the slider signals, so moving the sliders
  // there would change no setting. They end at position 63 - 31 = 32.
  void Zero() {
    StoreSetting(settings.eqPreamp, ZERO_VALUE);
    for (auto& b : settings.eqBands) b.Set(ZERO_VALUE);
    Refresh();
  }

 protected:
  // Keeps the stored place current during a drag, so the next OpenEqWindow() starts from where the
  // window was left.
  void moveEvent(QMoveEvent* e) override {
    QDialog::moveEvent(e);
    settings.eqX = pos().x();
    settings.eqY = pos().y();
  }
  // Does not call QDialog::closeEvent(), which would call reject() and so lead back into close().
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    Closed();
  }
  // Escape closes the window like its "Close" button.
  void reject() override { close(); }
  // Together with reject() this sends the dialog's own ways of ending through closeEvent(), where
  // Closed() clears eqShown.
  void done(int) override { close(); }
  void keyPressEvent(QKeyEvent* e) override {
    // Keys that the focused control ignores arrive here. One found in the table goes to the main
    // window and stops; the rest keep their QDialog meaning, such as Escape.
    if (const int id = OtherWindowCommand(e)) {
      SendMainCommand(id);  // the main window runs the other windows' keys
      return;
    }
    QDialog::keyPressEvent(e);
  }

 private:
  QPushButton* MenuButton(const char* text, const char* name, const PresetMenuItem* items,
                          size_t count, QHBoxLayout* row) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // The button owns its menu, so the menu goes away with the window.
    auto* menu = new QMenu(b);
    for (size_t i = 0; i < count; ++i) {
      const int id = items[i].id;
      QAction* a = menu->addAction(items[i].text);
      a->setData(id);
      // Goes through the public EqWindowCommand(), so a menu entry and a call from elsewhere do
      // the same thing.
      connect(a, &QAction::triggered, this, [id] { EqWindowCommand(id); });
    }
    // The menu drops from the button's top-left corner.
    connect(b, &QPushButton::clicked, this,
            [b, menu] { menu->exec(b->mapToGlobal(QPoint(0, 0))); });
    row->addWidget(b);
    return b;
  }

  // The command of a key of the other windows' table, or 0.
  static int OtherWindowCommand(const QKeyEvent* e) {
    const int k = e->key();
    // Only letters and Tab are translated; another key gives 0 and is not looked up. Ctrl+E
    // becomes 'A' + 4 = 'E' with ACCEL_CONTROL.
    const int key = k >= Qt::Key_A && k <= Qt::Key_Z ? 'A' + (k - Qt::Key_A)
                    : k == Qt::Key_Tab               ? VK_TAB
                                                     : 0;
    int mods = 0;
    if (e->modifiers() & Qt::ShiftModifier) mods |= ACCEL_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) mods |= ACCEL_CONTROL;
    if (e->modifiers() & Qt::AltModifier) mods |= ACCEL_ALT;
    return key ? FindAccelerator(ACCELERATORS_OTHER, std::size(ACCELERATORS_OTHER), key, mods) : 0;
  }

  // Does its work once per window. A repeated close event from a window awaiting deletion would
  // otherwise clear eqShown while its replacement is open.
  void Closed() {
    if (closed_) return;
    closed_ = true;
    // The closed window is deleted only when the event loop runs again; an open asked for before
    // then (close and open in one go, as the preferences do) makes a new one instead of raising it.
    if (plovex::window == this) plovex::window.clear();
    settings.eqShown = 0;
    SecondaryWindowShown(CMD_EQ_WINDOW, false);
  }

  QSlider* band_[10] = {};
  QSlider* preamp_ = nullptr;
  QCheckBox* on_ = nullptr;
  QCheckBox* autoload_ = nullptr;
  QPushButton* load_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* delete_ = nullptr;
  bool closed_ = false;
};

// The message belongs to the equalizer window if one is open; otherwise it has no parent.
void SaveFailed(const std::string& library) {
  QMessageBox::critical(
      EqWindowWidget(), "Error",
      QString::fromStdString("Could not write the equalizer library\n" + library));
}

// A name the library can hold: at most 256 bytes.
std::string LibraryName(const std::string& name) {
  return std::string(CutUtf8(name, PRESET_NAME_BYTES));
}

}  // namespace

// An open window's sliders follow a preset loaded from anywhere (the auto-load on play too).
class SlidersFollowPresets final : public EqPresetEvents {
 public:
  // Does nothing while no window is open, since RefreshEqWindow() checks for one.
  void PresetLoaded() override { RefreshEqWindow(); }
};

EqPresetEvents& EqWindowPresetEvents() {
  static SlidersFollowPresets sliders;
  return sliders;
}

SecondaryWindow& TheEqWindow() {
  static struct : SecondaryWindow {
    // Reports 0 in every case, whether a window was created or an open one raised.
    int Open() override {
      OpenEqWindow();
      return 0;
    }
    void Close() override { CloseEqWindow(); }
  } eqWindow;
  return eqWindow;
}
bool EqWindowOpen() {
  return !window.isNull();
}

QWidget* EqWindowWidget() {
  return window.data();
}

std::string& LastPresetName() {
  return lastPresetName;
}

void RefreshEqWindow() {
  if (window) window->Refresh();
}

void OpenEqWindow() {
  if (!window) {
    settings.eqShown = 1;
    SecondaryWindowShown(CMD_EQ_WINDOW, true);
    // Read only when a window is created, so a change of mainIsParent takes effect at the next
    // open. Without an owner the window is independent of the main window.
    QWidget* owner = settings.mainIsParent ? MainWindowWidget() : nullptr;
    window = new EqWindow(owner);
    window->adjustSize();
    const QPoint place = PlaceOrDocked(settings.eqX, settings.eqY, EditorWindow());
    window->move(place);
    // The place may differ from the stored one when the window is docked, so the one really used
    // is written back.
    settings.eqX = place.x();
    settings.eqY = place.y();
    window->show();
  }
  // Reached for a new window and for one already open, so opening again brings it to the front.
  window->raise();
  window->activateWindow();
}

void CloseEqWindow() {
  if (window) window->close();
}

void ToggleEqWindow() {
  if (window) {
    CloseEqWindow();
  } else {
    OpenEqWindow();
  }
}

void EqWindowCommand(int id) {
  // May be null, as these commands can also run without an open window; the dialogs then get no
  // parent.
  QWidget* owner = EqWindowWidget();
  switch (id) {
    case EQ_LOAD_DEFAULT:
      // The load cases leave the sliders alone; they follow through PresetLoaded() once the player
      // has wired EqWindowPresetEvents().
      LoadPreset(PresetLibrary(), "Default");
      break;
    case EQ_SAVE_DEFAULT:
      if (SavePreset(PresetLibrary(), "Default") != 0) SaveFailed(PresetLibrary());
      break;
    case EQ_LOAD_PRESET:
      // A dialog that returns no name leaves the library, the settings and lastPresetName
      // untouched; the other dialog cases work the same way.
      if (auto n = PresetListDialog(owner, "Load EQ Preset", "&Load", ListPresets(PresetLibrary()),
                                    lastPresetName)) {
        LoadPreset(PresetLibrary(), *n);
        lastPresetName = *n;
      }
      break;
    case EQ_LOAD_AUTOLOAD:
      if (auto n = PresetListDialog(owner, "Load Auto-Load Preset", "&Load",
                                    ListPresets(AutoloadLibrary()), CurrentKey())) {
        LoadPreset(AutoloadLibrary(), *n);
      }
      break;
    case EQ_SAVE_PRESET:
      if (auto n = PresetSaveDialog(owner, "Save EQ Preset", ListPresets(PresetLibrary()),
                                    lastPresetName)) {
        // The cut name is used for the save and remembered afterwards, so lastPresetName matches
        // what the library was given.
        const std::string name = LibraryName(*n);
        // Nonzero means the write failed; the remembered name then stays as it was.
        if (SavePreset(PresetLibrary(), name) != 0) {
          SaveFailed(PresetLibrary());
        } else {
          lastPresetName = name;
        }
      }
      break;
    case EQ_SAVE_AUTOLOAD:
      if (auto n = PresetSaveDialog(owner, "Save Auto-Load Preset", ListPresets(AutoloadLibrary()),
                                    CurrentKey())) {
        // Unlike a named preset, this leaves lastPresetName alone, because the auto-load dialogs
        // start from CurrentKey() instead.
        if (SavePreset(AutoloadLibrary(), LibraryName(*n)) != 0) SaveFailed(AutoloadLibrary());
      }
      break;
    case EQ_DELETE_PRESET:
      if (auto n = PresetListDialog(owner, "Delete Preset", "&Delete...",
                                    ListPresets(PresetLibrary()), lastPresetName)) {
        DeletePreset(PresetLibrary(), *n);
        lastPresetName = *n;
      }
      break;
    case EQ_DELETE_AUTOLOAD:
      if (auto n = PresetListDialog(owner, "Delete Auto-Load Preset", "&Delete...",
                                    ListPresets(AutoloadLibrary()), CurrentKey())) {
        DeletePreset(AutoloadLibrary(), *n);
      }
      break;
    default:
      break;
  }
}

}  // namespace plovex
