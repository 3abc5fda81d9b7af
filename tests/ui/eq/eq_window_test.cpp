// The equalizer window on the offscreen platform: its sliders and buttons against EqSettings, and
// the preset dialogs over real library files.
#include "ui/eq/eq_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <functional>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/window_registry.h"
#include "engine/engine_shell.h"
#include "eq/eq_presets.h"
#include "eq/equalizer.h"
#include "settings/settings.h"
#include "tests/ui/eq/eq_window_probes.h"
#include "tests/ui/next_modal.h"
#include "ui/main/main_window.h"

namespace plovex {
namespace {

// Counts check mark changes in either direction, so opening and then closing the window gives 2.
// SetUp puts it back to 0.
int shownChanges = 0;
std::vector<int> sentCommands;
// The tests expect the auto-load library to key this track by the part after the last slash, "Some
// Song.mp3".
const std::string currentFile = "/music/Some Song.mp3";

// The registry's check mark of the equalizer's command follows the window: each change counted.
struct CheckCounter : SilentCommandWindow {
  // The new state is ignored because the tests count changes and read settings.eqShown for the
  // state itself. Other commands' marks are filtered out.
  void SetCheck(int id, int) override {
    if (id == CMD_EQ_WINDOW) ++shownChanges;
  }
};
CheckCounter checks;
// The commands the window hands to the main window (there is none: they go no further).
struct SentCommands : MainCommandWatch {
  void Dispatching(int id) override { sentCommands.push_back(id); }
};
SentCommands sent;

// Asked for again at each use, so the helpers below hold no widget pointer across a close and a
// reopening.
QWidget* Eq() {
  return EqWindowWidget();
}
// Finds a band by object name, eqBand0 to eqBand9. An unknown name gives null, which the callers
// do not check, so the window must exist and i must be 0 to 9.
QSlider* Band(int i) {
  return Eq()->findChild<QSlider*>(QString("eqBand%1").arg(i));
}
// The band value a slider stands at (0 at the top, +12 dB), and moving it there.
int BandValue(int i) {
  // A vertical Qt slider has its highest value at the top while the band scale has 0 there, so the
  // two are mirrored: a slider at 53 means band value 10.
  return 63 - Band(i)->value();
}
void MoveBand(int i, int value) {
  // setValue emits valueChanged as a drag would, so the window's own handler writes the setting.
  // Moving to the value already shown emits nothing.
  Band(i)->setValue(63 - value);
}
QSlider* Preamp() {
  return Eq()->findChild<QSlider*>("eqPreamp");
}
template <class T = QAbstractButton>
T* Button(const char* name) {
  return Eq()->findChild<T*>(name);
}

// Delivers the key straight to the widget and returns once it is handled, with no need for focus
// or an active window. A key the widget does not accept goes on to its parents, so a key pressed
// on a slider can still reach the window.
void Press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(w, &press);
}

// The settings, library paths, registry and hooks are globals, so SetUp puts each in a known state
// and TearDown undoes it for the tests that follow.
class EqWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plovex-eqwin-XXXXXX";
    // mkdtemp writes the finished name into its argument, which is why the template is a local
    // array and not a literal.
    dir = mkdtemp(tmpl);
    settings = DefaultSettings();
    // These are just paths in an empty folder: both libraries start without a file until a test
    // saves a preset.
    settingsFiles.presets = dir + "/Plovex.q1";
    settingsFiles.autoload = dir + "/Plovex.q2";
    LastPresetName() = "Default";
    shownChanges = 0;
    sentCommands.clear();
    CurrentShellTexts().currentFile = currentFile;
    ClearSecondaryWindows();
    RegisterSecondaryWindow(
        {CMD_EQ_WINDOW, &TheEqWindow(), &Settings::eqShown, true, MAIN_BUTTON_EQ});
    SetCommandWindow(&checks);
    SetMainCommandWatch(&sent);
    SetEqPresetEvents(&EqWindowPresetEvents());
  }
  void TearDown() override {
    // Closed first, while the registry and the hooks are still in place, because closing reports a
    // check mark change through them.
    if (EqWindowOpen()) ToggleEqWindow();
    SetEqPresetEvents(nullptr);
    SetMainCommandWatch(nullptr);
    SetCommandWindow(nullptr);
    ClearSecondaryWindows();
    CurrentShellTexts() = ShellTexts();
    QApplication::processEvents();
    std::system(("rm -rf '" + dir + "'").c_str());
    settings = DefaultSettings();
    // Dropping the paths keeps later code from using libraries in the folder just removed.
    settingsFiles = {};
  }
  void Open() {
    // This is a toggle, so Open needs a closed window; on an open one it would close it and the
    // assertion below would fail. That assertion leaves Open itself, not the calling test.
    ToggleEqWindow();
    ASSERT_TRUE(EqWindowOpen());
  }
  std::string dir;
};

TEST_F(EqWindowTest, OpeningAndClosingKeepEqShownAndThePlace) {
  // Set before Open, since the window takes its place and slider positions from the settings as it
  // opens.
  settings.eqX = 123;
  settings.eqY = 77;
  settings.eqBands[3].Set(10);
  settings.eqPreamp.Set(5);
  settings.eqOn.Set(1);
  Open();
  EXPECT_EQ(settings.eqShown, 1);
  EXPECT_EQ(shownChanges, 1);
  EXPECT_EQ(Eq()->windowTitle(), "Plovex - Graphical Equalizer");
  EXPECT_EQ(Eq()->pos(), QPoint(123, 77));
  EXPECT_EQ(BandValue(3), 10);
  EXPECT_EQ(Preamp()->value(), 58) << "the preamp slider shows 63 - eqPreamp";
  EXPECT_TRUE(Button<QCheckBox>("eqOn")->isChecked());
  EXPECT_FALSE(Button<QCheckBox>("eqAutoload")->isChecked());
  // The place is stored as the window moves, not when it closes, so it can be checked while the
  // window is still open.
  Eq()->move(200, 150);
  EXPECT_EQ(settings.eqX, 200);
  EXPECT_EQ(settings.eqY, 150);
  Button("eqClose")->click();
  QApplication::processEvents();
  EXPECT_FALSE(EqWindowOpen());
  EXPECT_EQ(settings.eqShown, 0);
  // One change for opening and one for closing: a repeated report of the same change would make
  // this 3.
  EXPECT_EQ(shownChanges, 2);
  // Escape closes it too, and the toggle closes an open window.
  Open();
  Press(Eq(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(EqWindowOpen());
  Open();
  ToggleEqWindow();
  QApplication::processEvents();
  EXPECT_FALSE(EqWindowOpen());
  EXPECT_EQ(settings.eqShown, 0);
  EXPECT_EQ(settings.eqX, 200) << "the place stays for the next opening";
}

// Each case states the whole expected state, so a control that also alters a neighbouring value
// fails. The action runs after Open, when the widgets it looks up exist.
struct ControlCase {
  const char* what;
  std::function<void()> act;
  int preamp;    // expected eqPreamp
  int band0;     // expected eqBands[0]
  int band9;     // expected eqBands[9]
  int on;        // expected eqOn
  int autoload;  // expected eqAutoload
};

TEST_F(EqWindowTest, SlidersAndButtonsWriteTheSettings) {
  const ControlCase cases[] = {
      {"preamp fully right is +12 dB", [] { Preamp()->setValue(63); }, 0, 31, 31, 0, 0},
      {"preamp fully left is -12 dB", [] { Preamp()->setValue(0); }, 63, 31, 31, 0, 0},
      {"a band at the top is +12 dB", [] { MoveBand(0, 0); }, 31, 0, 31, 0, 0},
      {"the 16 kHz band at the bottom", [] { MoveBand(9, 63); }, 31, 31, 63, 0, 0},
      {"the Up key moves a band towards the top",
       [] {
         // Band 0 starts at 31, which is slider position 32. One step up gives 33, and 63 - 33 is
         // the expected 30.
         Band(0)->setFocus();
         Press(Band(0), Qt::Key_Up);
       },
       31, 30, 31, 0, 0},
      {"Zero after changes",
       [] {
         // Moves the preamp and both checked bands off 31 first, so Zero has something to undo.
         Preamp()->setValue(63);
         MoveBand(0, 5);
         MoveBand(9, 60);
         Button("eqZero")->click();
       },
       31, 31, 31, 0, 0},
      {"EQ Enabled", [] { Button("eqOn")->click(); }, 31, 31, 31, 1, 0},
      {"Autoload on play", [] { Button("eqAutoload")->click(); }, 31, 31, 31, 0, 1},
  };
  for (const ControlCase& c : cases) {
    // Reset while the window is closed, so that the opening shows the defaults and no case
    // inherits the one before.
    settings = DefaultSettings();
    Open();
    c.act();
    EXPECT_EQ(settings.eqPreamp, c.preamp) << c.what;
    EXPECT_EQ(settings.eqBands[0], c.band0) << c.what;
    EXPECT_EQ(settings.eqBands[9], c.band9) << c.what;
    EXPECT_EQ(settings.eqOn, c.on) << c.what;
    EXPECT_EQ(settings.eqAutoload, c.autoload) << c.what;
    EXPECT_EQ(Preamp()->value(), 63 - settings.eqPreamp) << c.what;
    // Must close here, or the next case's Open would toggle the window shut.
    ToggleEqWindow();
    QApplication::processEvents();
  }
}

TEST_F(EqWindowTest, ZeroLeavesTheAudioScaledByAbout1034) {
  Open();
  Preamp()->setValue(10);
  Button("eqZero")->click();
  // The 0 to 63 scale has no exact middle: 31 is the neutral setting, and its mirrored slider
  // position is 63 - 31 = 32.
  EXPECT_EQ(Preamp()->value(), 32);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BandValue(i), 31);
  // Preamp and band both use the table's entry 31, about 1.017, and the product of the two is
  // about 1.034 instead of exactly 1.
  EXPECT_NEAR(EQ_GAIN[settings.eqPreamp] * EQ_GAIN[settings.eqBands[0]], 1.0342, 0.0001);
}

TEST_F(EqWindowTest, ALoadedPresetMovesTheOpenWindowsSlidersAtOnce) {
  // Gives the bands different values, 0, 6, 12 up to 54, so a load that mixed up bands would show.
  for (int i = 0; i < 10; ++i) settings.eqBands[i].Set(static_cast<uint8_t>(i * 6));
  settings.eqPreamp.Set(12);
  ASSERT_EQ(SavePreset(settingsFiles.presets, "Default"), 0);
  // Overwrites what was just saved, so the values seen after the load can come from the library
  // alone.
  settings.eqPreamp.Set(40);
  for (auto& b : settings.eqBands) b.Set(31);
  Open();
  EXPECT_EQ(BandValue(5), 31);
  EqWindowCommand(EQ_LOAD_DEFAULT);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BandValue(i), i * 6) << i;
  EXPECT_EQ(Preamp()->value(), 63 - 12);
  // The auto-load at the start of a track reaches the open window the same way.
  settings.eqAutoload.Set(1);
  settings.eqBands[5].Set(0);
  // Saved under the bare file name, while AutoLoadForFile below gets the full path and has to
  // derive the same key.
  ASSERT_EQ(SavePreset(settingsFiles.autoload, "Some Song.mp3"), 0);
  // Back to 31 in the settings, so the 0 expected at the end must have been loaded.
  settings.eqBands[5].Set(31);
  AutoLoadForFile(currentFile);
  EXPECT_EQ(BandValue(5), 0);
}

TEST_F(EqWindowTest, DeleteOverAnEmptyLibraryHasItsButtonDisabled) {
  Open();
  bool checked = false;
  // Set up before the command, because the command does not return until the modal dialog is
  // closed. The flag proves that the dialog came up and the checks ran.
  OnModal([&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Delete Preset");
    auto* act = d->findChild<QPushButton*>("presetAction");
    EXPECT_EQ(act->text(), "&Delete...");
    EXPECT_FALSE(act->isEnabled());
    EXPECT_EQ(d->findChild<QListWidget*>()->count(), 0);
    checked = true;
    d->findChild<QPushButton*>("presetCancel")->click();
  });
  EqWindowCommand(EQ_DELETE_PRESET);
  EXPECT_TRUE(checked);
}

TEST_F(EqWindowTest, PresetDialogsSaveLoadAndDeleteByName) {
  Open();
  // Three different values for band 2 tell the presets apart later: 7 is rock, 50 is Jazz and 20
  // is what the dialog saves as Pop.
  settings.eqBands[2].Set(7);
  ASSERT_EQ(SavePreset(settingsFiles.presets, "rock"), 0);
  settings.eqBands[2].Set(50);
  ASSERT_EQ(SavePreset(settingsFiles.presets, "Jazz"), 0);
  // Save: the box starts with lastPresetName; typing a prefix selects the entry; an empty box
  // disables the button.
  settings.eqBands[2].Set(20);
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Save EQ Preset");
    auto* edit = d->findChild<QLineEdit*>("presetName");
    auto* list = d->findChild<QListWidget*>();
    auto* save = d->findChild<QPushButton*>("presetAction");
    EXPECT_EQ(edit->text(), "Default");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Jazz") << "sorted, letter case aside";
    edit->setText("");
    EXPECT_FALSE(save->isEnabled());
    // "RO" matches "rock" whatever the letter case, and Jazz sorts before it, hence row 1.
    edit->setText("RO");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(edit->text(), "RO") << "typing only selects";
    // No entry starts with "Pop", so the selection is cleared, yet the button stays enabled
    // because a new name may be saved.
    edit->setText("Pop");
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(save->isEnabled());
    save->click();
  });
  EqWindowCommand(EQ_SAVE_PRESET);
  EXPECT_EQ(LastPresetName(), "Pop");
  EXPECT_EQ(ListPresets(settingsFiles.presets).size(), 3u);
  // Load: preselects lastPresetName; a double click on another entry loads it.
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Load EQ Preset");
    auto* list = d->findChild<QListWidget*>();
    // The sorted list is now Jazz, Pop, rock, so the name just saved is at row 1 and rock at row
    // 2.
    ASSERT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->currentItem()->text(), "Pop");
    // A real double click makes the entry current before the signal goes out; emitting the signal
    // by hand does not, so the row is set first.
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
  });
  EqWindowCommand(EQ_LOAD_PRESET);
  EXPECT_EQ(settings.eqBands[2], 7);
  EXPECT_EQ(BandValue(2), 7);
  EXPECT_EQ(LastPresetName(), "rock");
  // Cancel changes nothing.
  OnModal([](QDialog* d) { d->findChild<QPushButton*>("presetCancel")->click(); });
  EqWindowCommand(EQ_LOAD_PRESET);
  EXPECT_EQ(settings.eqBands[2], 7);
  // Delete: preselects lastPresetName.
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->findChild<QListWidget*>()->currentItem()->text(), "rock");
    d->findChild<QPushButton*>("presetAction")->click();
  });
  EqWindowCommand(EQ_DELETE_PRESET);
  const auto names = ListPresets(settingsFiles.presets);
  EXPECT_EQ(names, (std::vector<std::string>{"Jazz", "Pop"}));
}

TEST_F(EqWindowTest, AutoLoadDialogsUseTheCurrentFilesKey) {
  Open();
  settings.eqPreamp.Set(3);
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Save Auto-Load Preset");
    EXPECT_EQ(d->findChild<QLineEdit*>("presetName")->text(), "Some Song.mp3");
    d->findChild<QPushButton*>("presetAction")->click();
  });
  EqWindowCommand(EQ_SAVE_AUTOLOAD);
  EXPECT_EQ(ListPresets(settingsFiles.autoload), (std::vector<std::string>{"Some Song.mp3"}));
  EXPECT_EQ(LastPresetName(), "Default") << "the auto-load library leaves the name alone";
  // Moves the preamp away from the saved 3, so that the load has a visible effect.
  settings.eqPreamp.Set(31);
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Load Auto-Load Preset");
    EXPECT_EQ(d->findChild<QListWidget*>()->currentItem()->text(), "Some Song.mp3");
    d->findChild<QPushButton*>("presetAction")->click();
  });
  EqWindowCommand(EQ_LOAD_AUTOLOAD);
  EXPECT_EQ(settings.eqPreamp, 3);
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Delete Auto-Load Preset");
    d->findChild<QPushButton*>("presetAction")->click();
  });
  EqWindowCommand(EQ_DELETE_AUTOLOAD);
  EXPECT_TRUE(ListPresets(settingsFiles.autoload).empty());
}

TEST_F(EqWindowTest, ASaveThatCannotBeWrittenSaysSo) {
  // The parent folder is never created, so the library file cannot be written there.
  settingsFiles.presets = dir + "/missing-folder/Plovex.q1";
  Open();
  std::string message;
  OnModal([&](QDialog* d) {
    // Qt gives the text label of a QMessageBox this object name. Any other dialog yields an empty
    // message, which fails the check below without a null pointer being used.
    message = d->findChild<QLabel*>("qt_msgbox_label")
                  ? d->findChild<QLabel*>("qt_msgbox_label")->text().toStdString()
                  : "";
    d->reject();
  });
  EqWindowCommand(EQ_SAVE_DEFAULT);
  EXPECT_NE(message.find("Could not write the equalizer library"), std::string::npos) << message;
}

TEST_F(EqWindowTest, AltGAltEAndCtrlTabGoToTheMainWindow) {
  Open();
  ClearSecondaryWindows();  // the keys' commands reach the dispatcher, which has no window for them
  // The keys go to a slider, not to the window, to show that they work while a control has the
  // keyboard.
  Press(Band(0), Qt::Key_G, Qt::AltModifier);
  Press(Band(0), Qt::Key_E, Qt::AltModifier);
  Press(Band(0), Qt::Key_Tab, Qt::ControlModifier);
  // One command for each key press, in the order pressed.
  EXPECT_EQ(sentCommands, (std::vector<int>{40036, 40040, 40063}));
}

}  // namespace
}  // namespace plovex
