// The preferences sheet on the real widgets: each page shows its fields in their encodings and
// stores them back within their limits when confirmed; pages never shown are left alone.
#include "ui/preferences/preferences_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "commands/command_dispatch.h"
#include "platform/audio_device.h"
#include "platform/audio_device_sim.h"
#include "settings/plugin_page.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "tests/platform/audio_device_probes.h"
#include "tests/platform/fake_alsa_hints.h"

namespace plovex {
namespace {

// Looks a control up by type and object name together, at any depth under the sheet. A miss is
// recorded with the name and null is returned; EXPECT is used because ASSERT cannot leave a
// function that returns a value.
template <class T>
T* Find(PreferencesSheet& sheet, const char* name) {
  T* w = sheet.findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QSlider* SliderOf(PreferencesSheet& s, const char* name) {
  return Find<QSlider>(s, name);
}
QCheckBox* BoxOf(PreferencesSheet& s, const char* name) {
  return Find<QCheckBox>(s, name);
}
QLineEdit* EditOf(PreferencesSheet& s, const char* name) {
  return Find<QLineEdit>(s, name);
}
// A button group is a QObject without a picture of its own, but findChild reaches it by name like
// any widget.
QButtonGroup* RadiosOf(PreferencesSheet& s, const char* name) {
  return Find<QButtonGroup>(s, name);
}
// The number is the button's id in the group, not its position. Checking one button unchecks the
// others of an exclusive group.
void Choose(PreferencesSheet& s, const char* group, int id) {
  RadiosOf(s, group)->button(id)->setChecked(true);
}

// One field (or a few that share a control): the record before, what the page shows, what the
// user does, and what the record holds after Apply.
struct PageCase {
  // The functions run in the order of the fields: before prepares the global settings, shown and
  // change work on a sheet built from them, and stored reads the settings again after Apply.
  const char* name;
  int page;
  std::function<void()> before;
  std::function<void(PreferencesSheet&)> shown;
  std::function<void(PreferencesSheet&)> change;
  std::function<void()> stored;
};

// The sheet reads and writes global state, so every test starts from the defaults set here,
// whatever an earlier test left behind.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    // The simulated audio keeps the device list independent of the machine the tests run on.
    UseSimAudio(true);
    preferencesStartPage = 0;
    preferencesAddOnly = false;
    // Also drops the host that the page table test leaves set.
    SetPluginPageHost(nullptr);
  }
};

TEST_F(Preferences, EachPageShowsItsFieldsAndStoresThemBack) {
  // Read after SetUp has switched to the simulated audio, so it counts the same devices the Output
  // page lists.
  const int devices = AudioDeviceCount();
  // Longer than both limits: the edit field cuts 140 letters to 128, and the record keeps 127 of
  // them.
  const std::string longFormat(140, 'f');
  const PageCase cases[] = {
      {"priorities: 20 is Normal, Higher, Higher; Low is class 3", PREFS_PAGE_PROGRAM, [] {},
       [](PreferencesSheet& s) {
         // The record packs three two-bit numbers: 20 is 0 | 1 << 2 | 1 << 4. The class is not the
         // slider's position, since class 0 shows at position 1.
         EXPECT_EQ(SliderOf(s, "priorityClass")->value(), 1);
         EXPECT_EQ(SliderOf(s, "outputPriority")->value(), 1);
         EXPECT_EQ(SliderOf(s, "decodePriority")->value(), 1);
       },
       [](PreferencesSheet& s) {
         // Position 0 stores class 3, the untouched output slider keeps its 1 and decode becomes
         // 2, so the record holds 3 + 4 + 32 = 39.
         SliderOf(s, "priorityClass")->setValue(0);
         SliderOf(s, "decodePriority")->setValue(2);
       },
       [] { EXPECT_EQ(settings.priorities, 3 | (1 << 2) | (2 << 4)); }},
      {"title format: 128 characters typed, 127 stored", PREFS_PAGE_PROGRAM, [] {},
       [](PreferencesSheet& s) {
         EXPECT_EQ(EditOf(s, "titleFormat")->text(), "%1 - %2");
         EXPECT_EQ(EditOf(s, "titleFormat")->maxLength(), 128);
       },
       [&](PreferencesSheet& s) { EditOf(s, "titleFormat")->setText(longFormat.c_str()); },
       [] { EXPECT_EQ(std::string(settings.titleFormat), std::string(127, 'f')); }},
      {"read info on load", PREFS_PAGE_PROGRAM, [] { settings.readInfoOnLoad = 0; },
       [](PreferencesSheet& s) { EXPECT_FALSE(BoxOf(s, "readInfoOnLoad")->isChecked()); },
       [](PreferencesSheet& s) { BoxOf(s, "readInfoOnLoad")->setChecked(true); },
       [] { EXPECT_EQ(settings.readInfoOnLoad, 1); }},
      {"tray mode and tray icon", PREFS_PAGE_DISPLAY,
       [] {
         settings.trayMode = 2;
         settings.trayIcon = 7;
       },
       [](PreferencesSheet& s) {
         // Button ids and slider positions on this page equal the stored numbers, with no
         // conversion.
         EXPECT_EQ(RadiosOf(s, "trayMode")->checkedId(), 2);
         EXPECT_EQ(SliderOf(s, "trayIcon")->value(), 7);
         EXPECT_EQ(SliderOf(s, "trayIcon")->maximum(), 12);
       },
       [](PreferencesSheet& s) {
         Choose(s, "trayMode", 1);
         SliderOf(s, "trayIcon")->setValue(12);
       },
       [] {
         EXPECT_EQ(settings.trayMode, 1);
         EXPECT_EQ(settings.trayIcon, 12);
       }},
      {"display flags", PREFS_PAGE_DISPLAY, [] { settings.dimTitle = 1; },
       [](PreferencesSheet& s) {
         EXPECT_TRUE(BoxOf(s, "dimTitle")->isChecked());
         EXPECT_TRUE(BoxOf(s, "skinnedDialogs")->isChecked());
         EXPECT_FALSE(BoxOf(s, "notifySongs")->isChecked()) << "off by default";
       },
       [](PreferencesSheet& s) {
         BoxOf(s, "dimTitle")->setChecked(false);
         BoxOf(s, "alwaysShowClutterbar")->setChecked(true);
         BoxOf(s, "notifySongs")->setChecked(true);
       },
       [] {
         EXPECT_EQ(settings.dimTitle, 0);
         EXPECT_EQ(settings.alwaysShowClutterbar, 1);
         EXPECT_EQ(settings.notifySongs, 1);
       }},
      {"vis mode off, then the oscilloscope", PREFS_PAGE_VISUALIZATION,
       [] { settings.visMode.Set(0); },
       [](PreferencesSheet& s) { EXPECT_FALSE(BoxOf(s, "visEnabled")->isChecked()); },
       [](PreferencesSheet& s) {
         // Check box and radios share one setting: 0 is off, otherwise it is the radio's id plus
         // 1, so id 1 gives 2.
         BoxOf(s, "visEnabled")->setChecked(true);
         Choose(s, "visMode", 1);
       },
       [] { EXPECT_EQ(settings.visMode, 2); }},
      {"vis scales are slider x 16, style and rates", PREFS_PAGE_VISUALIZATION,
       [] { settings.scopeScale.Set(128); },
       [](PreferencesSheet& s) {
         // The scale sliders work in steps of 16: a stored 128 shows as 8, and position 32 is
         // stored as 512.
         EXPECT_EQ(SliderOf(s, "analyzerScale")->value(), 16);
         EXPECT_EQ(SliderOf(s, "scopeScale")->value(), 8);
         EXPECT_EQ(RadiosOf(s, "analyzerStyle")->checkedId(), 1);
         EXPECT_EQ(SliderOf(s, "visRefresh")->minimum(), 1);
       },
       [](PreferencesSheet& s) {
         SliderOf(s, "analyzerScale")->setValue(32);
         SliderOf(s, "analyzerFalloff")->setValue(4);
         Choose(s, "analyzerStyle", 2);
       },
       [] {
         EXPECT_EQ(settings.analyzerScale, 512);
         // The slider left alone gives back its 128, and the mode keeps its default 1, although
         // both are on the page being applied.
         EXPECT_EQ(settings.scopeScale, 128);
         EXPECT_EQ(settings.analyzerFalloff, 4);
         EXPECT_EQ(settings.analyzerStyle, 2);
         EXPECT_EQ(settings.visMode, 1);
       }},
      {"output device: item - 2", PREFS_PAGE_OUTPUT, [] { settings.outputDevice.Set(-2); },
       [devices](PreferencesSheet& s) {
         // With the simulated devices the stored number is the item minus 2: item 0 is -2 (the WAV
         // file), item 1 is -1 (the default) and item 2 is device 0. Hence two items more than
         // there are devices.
         auto* d = Find<QComboBox>(s, "outputDevice");
         EXPECT_EQ(d->currentIndex(), 0);
         EXPECT_EQ(d->count(), devices + 2);
         EXPECT_EQ(d->itemText(0), ".WAV file output (Silent)");
         EXPECT_EQ(d->itemText(1), "Default output (ALSA default)");
       },
       [](PreferencesSheet& s) { Find<QComboBox>(s, "outputDevice")->setCurrentIndex(1); },
       [] { EXPECT_EQ(settings.outputDevice, -1); }},
      {"block size: the default 1 stays when the slider is left alone", PREFS_PAGE_OUTPUT, [] {},
       [](PreferencesSheet& s) { EXPECT_EQ(SliderOf(s, "blockSize")->value(), 4); },
       [](PreferencesSheet&) {}, [] { EXPECT_EQ(settings.blockSize, 1); }},
      {"block size: stored 6 - position", PREFS_PAGE_OUTPUT, [] { settings.blockSize.Set(3); },
       [](PreferencesSheet& s) { EXPECT_EQ(SliderOf(s, "blockSize")->value(), 3); },
       [](PreferencesSheet& s) { SliderOf(s, "blockSize")->setValue(2); },
       [] { EXPECT_EQ(settings.blockSize, 4); }},
      {"volume control off is 255", PREFS_PAGE_OUTPUT, [] { settings.volume.Set(30); },
       [](PreferencesSheet& s) { EXPECT_TRUE(BoxOf(s, "volumeControl")->isChecked()); },
       [](PreferencesSheet& s) { BoxOf(s, "volumeControl")->setChecked(false); },
       [] { EXPECT_EQ(settings.volume, 255); }},
      {"volume control back on is 45", PREFS_PAGE_OUTPUT, [] { settings.volume.Set(255); },
       [](PreferencesSheet& s) { EXPECT_FALSE(BoxOf(s, "volumeControl")->isChecked()); },
       [](PreferencesSheet& s) { BoxOf(s, "volumeControl")->setChecked(true); },
       [] { EXPECT_EQ(settings.volume, 45); }},
      {"output format radios", PREFS_PAGE_OUTPUT, [] { settings.channelMode.Set(2); },
       [](PreferencesSheet& s) {
         // For these groups the id is the stored value itself, so the ids here must match the
         // setting's numbers.
         EXPECT_EQ(RadiosOf(s, "channelMode")->checkedId(), 2);
         EXPECT_EQ(RadiosOf(s, "output8Bit")->checkedId(), 0);
       },
       [](PreferencesSheet& s) {
         Choose(s, "channelMode", 1);
         Choose(s, "output8Bit", 1);
         Choose(s, "halfRate", 1);
         BoxOf(s, "extraHighQuality")->setChecked(true);
       },
       [] {
         EXPECT_EQ(settings.channelMode, 1);
         EXPECT_EQ(settings.output8Bit, 1);
         EXPECT_EQ(settings.halfRate, 1);
         EXPECT_EQ(settings.extraHighQuality, 1);
       }},
      {"gapless playback and ReplayGain", PREFS_PAGE_OUTPUT,
       [] { settings.replayGainNoGainDb.Set(-3); },
       [](PreferencesSheet& s) {
         EXPECT_TRUE(BoxOf(s, "gapless")->isChecked());
         EXPECT_EQ(Find<QComboBox>(s, "replayGainMode")->currentIndex(), 0);
         EXPECT_EQ(Find<QSpinBox>(s, "replayGainNoGainDb")->value(), -3);
         EXPECT_TRUE(BoxOf(s, "replayGainNoClip")->isChecked());
       },
       [](PreferencesSheet& s) {
         BoxOf(s, "gapless")->setChecked(false);
         // The list position is the stored mode, so its items have to stay in the order of the
         // REPLAYGAIN constants.
         Find<QComboBox>(s, "replayGainMode")->setCurrentIndex(3);
         Find<QSpinBox>(s, "replayGainPreampDb")->setValue(20);  // held at +15
         Find<QSpinBox>(s, "replayGainNoGainDb")->setValue(-6);
         BoxOf(s, "replayGainNoClip")->setChecked(false);
       },
       [] {
         EXPECT_EQ(settings.gapless, 0);
         EXPECT_EQ(settings.replayGainMode, REPLAYGAIN_ALBUM_AUTO);
         EXPECT_EQ(settings.replayGainPreampDb, 15);
         EXPECT_EQ(settings.replayGainNoGainDb, -6);
         EXPECT_EQ(settings.replayGainNoClip, 0);
       }},
      {"file buffer: 9 blocks is 1.9 s, 0.1 s is 3 blocks", PREFS_PAGE_BUFFERING, [] {},
       [](PreferencesSheet& s) {
         // 9 blocks shown as 1.9 make a block about 0.21 seconds. The 0.1 typed below is less than
         // one block, so the 3 stored is a lower limit, not a conversion.
         EXPECT_EQ(EditOf(s, "fileBufferSeconds")->text(), "1.9");
         EXPECT_EQ(EditOf(s, "fileBufferSeconds")->maxLength(), 8);
         EXPECT_TRUE(BoxOf(s, "buffering")->isChecked());
       },
       [](PreferencesSheet& s) {
         EditOf(s, "fileBufferSeconds")->setText("0.1");
         // The box and the setting are opposites: a cleared box stores bufferingOff as 1.
         BoxOf(s, "buffering")->setChecked(false);
       },
       [] {
         EXPECT_EQ(settings.fileBufferBlocks, 3);
         EXPECT_EQ(settings.bufferingOff, 1);
       }},
      {"whole-file limit: 5 characters, decimal", PREFS_PAGE_BUFFERING, [] {},
       [](PreferencesSheet& s) {
         EXPECT_EQ(EditOf(s, "wholeFileLimit")->text(), "128");
         EXPECT_EQ(EditOf(s, "wholeFileLimit")->maxLength(), 5);
       },
       [](PreferencesSheet& s) {
         EditOf(s, "wholeFileLimit")->setText("4096");
         SliderOf(s, "filePrebuffer")->setValue(60);
       },
       [] {
         EXPECT_EQ(settings.wholeFileLimitKB, 4096);
         EXPECT_EQ(settings.filePrebufferPercent, 60);
       }},
      {"stream buffer: 42 blocks is 8.8 s; not a number is 3", PREFS_PAGE_STREAMING, [] {},
       [](PreferencesSheet& s) { EXPECT_EQ(EditOf(s, "streamBufferSeconds")->text(), "8.8"); },
       [](PreferencesSheet& s) { EditOf(s, "streamBufferSeconds")->setText("lots"); },
       [] { EXPECT_EQ(settings.streamBufferBlocks, 3); }},
      {"proxy: 255 characters, blanks around it dropped", PREFS_PAGE_STREAMING, [] {},
       [](PreferencesSheet& s) {
         EXPECT_EQ(EditOf(s, "proxy")->text(), "");
         EXPECT_EQ(EditOf(s, "proxy")->maxLength(), 255);
       },
       [](PreferencesSheet& s) { EditOf(s, "proxy")->setText(" cache.lan:3128 "); },
       [] { EXPECT_STREQ(settings.proxy, "cache.lan:3128"); }},
      {"plug-ins: the configured DSP library is chosen; (None) stores empty", PREFS_PAGE_PLUGINS,
       [] { SetSettingsText(settings.dspPluginFile, "DSP_B.so"); },
       [](PreferencesSheet& s) {
         // The settings say DSP_B.so while the host offers dsp_b.so, so the file name is matched
         // without regard to case. "(None)" takes row 0, which puts the second library at row 2.
         auto* l = Find<QListWidget>(s, "dspLibraries");
         ASSERT_EQ(l->count(), 3);
         EXPECT_EQ(l->item(0)->text(), "(None)");
         EXPECT_EQ(l->currentRow(), 2);
         EXPECT_EQ(Find<QListWidget>(s, "dspModules")->count(), 2);
       },
       [](PreferencesSheet& s) { Find<QListWidget>(s, "dspLibraries")->setCurrentRow(0); },
       [] { EXPECT_STREQ(settings.dspPluginFile, ""); }},
      {"plug-ins: library and module stored by file and index", PREFS_PAGE_PLUGINS, [] {},
       [](PreferencesSheet& s) {
         // No library is configured by default, so no row is chosen. This list has no "(None)"
         // row: its row 0 is already vis_a.so.
         EXPECT_EQ(Find<QListWidget>(s, "visLibraries")->currentRow(), -1);
         EXPECT_EQ(SliderOf(s, "visPluginPriority")->maximum(), 4);
       },
       [](PreferencesSheet& s) {
         // The library is chosen before the module, because the module list belongs to the chosen
         // library.
         Find<QListWidget>(s, "visLibraries")->setCurrentRow(0);
         Find<QListWidget>(s, "visModules")->setCurrentRow(1);
         SliderOf(s, "visPluginPriority")->setValue(3);
         BoxOf(s, "visAutoExecute")->setChecked(true);
       },
       [] {
         // What is stored is the file name, not the text shown in the list, and the module goes by
         // its row counted from 0.
         EXPECT_STREQ(settings.visPluginFile, "vis_a.so");
         EXPECT_EQ(settings.visPluginModule, 1);
         EXPECT_EQ(settings.visPluginPriority, 3);
         EXPECT_EQ(settings.visAutoExecute, 1);
       }},
  };
  // One visualization and two DSP libraries of two modules each; the DSP reloads are counted.
  static struct : PluginPageHost {
    // Each library is a pair: the file name that gets stored, then the text the list shows.
    std::vector<PluginLibrary> VisLibraries() override {
      return std::vector<PluginLibrary>{{"vis_a.so", "Bars (vis_a.so)"}};
    }
    std::vector<PluginLibrary> DspLibraries() override {
      return std::vector<PluginLibrary>{{"dsp_a.so", "Echo (dsp_a.so)"},
                                        {"dsp_b.so", "Pitch (dsp_b.so)"}};
    }
    std::vector<std::string> VisModules(const std::string&) override {
      return std::vector<std::string>{"one", "two"};
    }
    std::vector<std::string> DspModules(const std::string& file) override {
      return VisModules(file);
    }
    void ReloadDsp() override { ++reloads; }
    std::vector<std::string> GeneralTitles() override { return {}; }
    void TestVis(const std::string&, int, int) override {}
    // Both configure calls report a load error, so the fake has no plug-in to open.
    int ConfigureVis(const std::string&, int) override { return PLUGIN_LOAD_ERROR; }
    int ConfigureDsp(const std::string&, int) override { return PLUGIN_LOAD_ERROR; }
    void ConfigureGeneral(int) override {}
    int reloads = 0;
  } page;
  // The object is static and keeps its count if the test is repeated in the same process. Being
  // static also keeps the pointer given to the page valid after the test ends.
  page.reloads = 0;
  SetPluginPageHost(&page);
  // A reference, so the check after the loop sees the reloads counted during it.
  const int& reloads = page.reloads;

  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh defaults make each case independent of its place in the table.
    settings = DefaultSettings();
    c.before();
    // Built after before() has run, since the page takes its values from the settings when it is
    // built.
    PreferencesSheet sheet(nullptr, c.page);
    // Stops here if the page is missing, as the steps below look up its controls.
    ASSERT_TRUE(sheet.PageBuilt(c.page));
    c.shown(sheet);
    c.change(sheet);
    // A control left alone must not rewrite its setting. The default block size 1 shows at
    // position 4, which would convert to 6 - 4 = 2, yet the case expects 1 to remain.
    sheet.Apply();
    c.stored();
  }
  // Two cases in the table use the plug-ins page. The other sheets do not build it, so their Apply
  // adds no reload.
  EXPECT_EQ(reloads, 2);  // each apply of the plug-ins page reloads the DSP choice
}

// The Output page on ALSA with the hints of a desktop machine (a fake configuration): the default
// output and the sound server are listed, ALSA's internal plug-ins are not; a stored device keeps
// its number and its meaning, shown when it is hidden, kept when it is gone.
TEST_F(Preferences, TheOutputPageListsRealOutputsByTheirStoredNumbers) {
  // Declared before the backend is switched and destroyed at the end of the test, so the fake
  // hints are in place for as long as the ALSA backend is used.
  FakeAlsaHints fake;
  SetAudioBackend(&AlsaAudioBackend());
  struct Case {
    // The row gives the number in the settings, the exact items expected in order, the item shown
    // as current, the user's choice and the number after Apply.
    int stored;
    std::vector<std::string> items;
    int shown;
    int choose;  // the item chosen before Apply, or -1
    int storedAfter;
  };
  const std::string wav = ".WAV file output (Silent)", def = "Default output (ALSA default)",
                    pulse = "PulseAudio Sound Server",
                    lavrate = "Rate Converter Plugin Using Libav/FFmpeg Library";
  // Hidden devices break the link between position and number: here item 2 is device 1, and a
  // hidden device 2 appears as item 3 only while it is the stored one. The number therefore cannot
  // be worked out from the position alone.
  const Case cases[] = {
      {-1, {wav, def, pulse}, 1, 2, 1},           // the sound server is device 1, item 2
      {1, {wav, def, pulse}, 2, -1, 1},           // stored 1 shows the sound server
      {2, {wav, def, pulse, lavrate}, 3, -1, 2},  // a hidden device chosen earlier stays
      {9, {wav, def, pulse}, 1, -1, 9},  // a device gone (unplugged) shows the default, kept
      {9, {wav, def, pulse}, 1, 0, -2},  // unless something else is chosen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    settings.outputDevice.Set(c.stored);
    // A new sheet for each row, because the item list depends on the device stored when the page
    // is built.
    PreferencesSheet sheet(nullptr, PREFS_PAGE_OUTPUT);
    auto* d = Find<QComboBox>(sheet, "outputDevice");
    std::vector<std::string> items;
    for (int i = 0; i < d->count(); ++i) items.push_back(d->itemText(i).toStdString());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(d->currentIndex(), c.shown);
    // With -1 nothing is touched, so Apply has to keep a number it could not show: 9 displays item
    // 1 but stays 9. Setting the index from code does not emit activated, so choosing item 0 here
    // asks for no WAV folder.
    if (c.choose >= 0) d->setCurrentIndex(c.choose);
    sheet.Apply();
    EXPECT_EQ(settings.outputDevice, c.storedAfter);
  }
  // Put back before the fake hints go out of scope.
  SetAudioBackend(nullptr);
  UseSimAudio(true);
}

// The sheet keeps one size whichever page shows (it changed its height on every page), and each
// page fits it.
TEST_F(Preferences, TheSheetKeepsOneSizeOnEveryPage) {
  PreferencesSheet sheet(nullptr, 0);
  sheet.show();
  // Lets the pending layout work finish, so the size taken next is the settled one.
  QApplication::processEvents();
  const QSize size = sheet.size();
  for (int i = 0; i < PREFS_PAGE_COUNT; ++i) {
    SCOPED_TRACE(i);
    // A page is built when its tab is first shown, which is the moment its contents could change
    // the size of the sheet.
    sheet.Tabs()->setCurrentIndex(i);
    QApplication::processEvents();
    EXPECT_EQ(sheet.size(), size);
    QWidget* page = sheet.Tabs()->widget(i);
    // A page that wants more room than it has would be squeezed or cut off, so its preferred size
    // must fit the space it got.
    EXPECT_LE(page->sizeHint().height(), page->height());
    EXPECT_LE(page->sizeHint().width(), page->width());
  }
}

// The WAV folder browser starts in the folder chosen last.
TEST_F(Preferences, TheWavFolderBrowserStartsInTheLastFolder) {
  const std::string dir = std::filesystem::temp_directory_path() / "plovex-wav-last";
  std::filesystem::create_directories(dir);
  // The setting ends in a slash, but absolutePath reports the folder without one, so the
  // comparison below uses dir as it is.
  SetSettingsText(settings.wavOutputDir, dir + "/");
  QString shown;
  // Queued before Browse, which blocks in the dialog's event loop; the timer fires there, notes
  // the folder and cancels.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (d == nullptr) return;
    shown = d->directory().absolutePath();
    d->reject();
  });
  WavFolderDialog browser;
  std::string chosen;
  // 0 is the answer for a cancelled dialog.
  EXPECT_EQ(browser.Browse(nullptr, &chosen), 0);
  EXPECT_EQ(shown.toStdString(), dir);
  std::filesystem::remove_all(dir);
}

TEST_F(Preferences, PagesNeverShownAreNotApplied) {
  settings.blockSize.Set(9);  // beyond every slider
  // Sets all three two-bit priorities to 3: 3 | 3 << 2 | 3 << 4.
  settings.priorities.Set(0x3F);
  PreferencesSheet sheet(nullptr, PREFS_PAGE_STREAMING);
  EXPECT_FALSE(sheet.PageBuilt(PREFS_PAGE_OUTPUT));
  EXPECT_FALSE(sheet.PageBuilt(PREFS_PAGE_PROGRAM));
  // Only the streaming page exists in this sheet, so Apply has no controls from which to write
  // block size or priorities.
  sheet.Apply();
  EXPECT_EQ(settings.blockSize, 9);
  EXPECT_EQ(settings.priorities, 0x3F);
  // The page last shown is where the sheet opens next.
  EXPECT_EQ(preferencesStartPage, PREFS_PAGE_STREAMING);
  // Changing the tab both builds the page and records it as the start page at once, without Apply.
  sheet.Tabs()->setCurrentIndex(PREFS_PAGE_VISUALIZATION);
  EXPECT_TRUE(sheet.PageBuilt(PREFS_PAGE_VISUALIZATION));
  EXPECT_EQ(preferencesStartPage, PREFS_PAGE_VISUALIZATION);
}

// The WAV item asks for a folder at once; cancelling keeps the old one.
TEST_F(Preferences, WavItemAsksForItsFolderAtOnce) {
  struct Browser : WavFolderBrowser {
    int asked = 0;
    const char* answer = nullptr;
    // Follows the contract of the real browser: 0 for cancelled with the path untouched, 1 with
    // the path filled in.
    int Browse(QWidget*, std::string* path) override {
      ++asked;
      if (!answer) return 0;
      *path = answer;
      return 1;
    }
  } browser;
  SetWavFolderBrowser(&browser);
  // References into the stub, so the test reads its count and changes its next answer directly.
  int& asked = browser.asked;
  const char*& answer = browser.answer;
  SetSettingsText(settings.wavOutputDir, "/old/");
  PreferencesSheet sheet(nullptr, PREFS_PAGE_OUTPUT);
  auto* device = Find<QComboBox>(sheet, "outputDevice");
  answer = nullptr;
  device->setCurrentIndex(0);
  // Qt emits activated for a user's choice but not for setCurrentIndex, so the test emits it
  // itself. The count of 1 shows that the index change alone did not ask.
  emit device->activated(0);
  EXPECT_EQ(asked, 1);
  EXPECT_STREQ(settings.wavOutputDir, "/old/");
  answer = "/music/wav out";
  emit device->activated(0);
  EXPECT_EQ(asked, 2);
  // The answer had no final slash; it is added when the folder is stored.
  EXPECT_STREQ(settings.wavOutputDir, "/music/wav out/");  // stored before any confirmation
  // Another item asks for no folder. Emitting the signal does not move the current index, which is
  // still 0, so Apply below stores 0 - 2 = -2.
  emit device->activated(1);
  EXPECT_EQ(asked, 2);
  sheet.Apply();
  EXPECT_EQ(settings.outputDevice, -2);
  // The stub is a local object, so the sheet code must stop using it before the test returns.
  SetWavFolderBrowser(nullptr);
}

TEST_F(Preferences, SetupPageStoresIconsAsTheSlidersMoveAndKeepsTheBoxForTheRun) {
  {
    // This sheet is destroyed without Apply, so whatever the second sheet shows was stored while
    // the controls changed.
    PreferencesSheet sheet(nullptr, PREFS_PAGE_SETUP);
    SliderOf(sheet, "mpxIconIndex")->setValue(5);
    EXPECT_EQ(settings.mpxIconIndex, 5);  // no confirmation needed
    EXPECT_FALSE(Find<QLabel>(sheet, "mpxIconIndexPreview")->pixmap().isNull());
    BoxOf(sheet, "addOnly")->setChecked(true);
  }
  // The box lives in a global of its own, apart from the settings record, which is why the fixture
  // resets it separately.
  EXPECT_TRUE(preferencesAddOnly);
  PreferencesSheet again(nullptr, PREFS_PAGE_SETUP);
  EXPECT_TRUE(BoxOf(again, "addOnly")->isChecked());
  EXPECT_EQ(SliderOf(again, "mpxIconIndex")->value(), 5);
}

// The setup page's registration writes into the user's folders (here a temporary HOME).
TEST_F(Preferences, RegisterButtonWritesTheDesktopFiles) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/plovex-prefs-XXXXXX";
  const fs::path home = mkdtemp(tmpl);
  const char* oldHome = getenv("HOME");
  // Copied because setenv may invalidate the pointer from getenv; afterwards oldHome only tells
  // whether HOME was set.
  const std::string saved = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  // These variables take precedence over the folders below HOME. With them unset, the files land
  // in .local/share, .config and Desktop of the temporary home.
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DESKTOP_DIR");
  {
    PreferencesSheet sheet(nullptr, PREFS_PAGE_SETUP);
    // The notice box after the registration is closed as soon as it shows.
    QTimer closer;
    // The timer repeats, so it can close a box after either of the two clicks.
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    closer.start(20);
    // Calling click by name works on a plain QObject, so the test need not know the button's
    // class. On the same thread the call is direct and returns after the box is closed, before the
    // files are checked.
    QMetaObject::invokeMethod(Find<QObject>(sheet, "registerFiletypes"), "click");
    QMetaObject::invokeMethod(Find<QObject>(sheet, "addDesktopIcon"), "click");
  }
  EXPECT_TRUE(fs::exists(home / ".local/share/applications/plovex-open.desktop"));
  EXPECT_TRUE(fs::exists(home / ".local/share/icons/hicolor/32x32/apps/plovex.png"));
  EXPECT_TRUE(fs::exists(home / ".config/mimeapps.list"));
  EXPECT_TRUE(fs::exists(home / "Desktop/plovex.desktop"));
  if (oldHome) setenv("HOME", saved.c_str(), 1);
  fs::remove_all(home);
}

// Closing the sheet in any way saves the settings.
TEST_F(Preferences, CancellingStillSaves) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/plovex-prefs-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  // Sends the save on closing to the temporary folder; the text is a prefix to which the file
  // names add their endings.
  settingsFiles = SettingsFileNamesFor((dir / "Plovex.").string());
  settings.volume.Set(17);
  // PreferencesDialog blocks until the sheet ends, so the close has to be queued first; it stands
  // for leaving without confirming.
  QTimer::singleShot(50, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  PreferencesDialog(nullptr);
  // A separate record, so that the 17 checked below comes from the file and not from the global
  // settings that were just set.
  Settings read = DefaultSettings();
  std::string image;
  ASSERT_TRUE(fs::exists(settingsFiles.config));
  std::ifstream in(settingsFiles.config, std::ios::binary);
  // The file is read whole and in binary mode, since ReadSettingsImage takes the complete image.
  image.assign(std::istreambuf_iterator<char>(in), {});
  ASSERT_TRUE(ReadSettingsImage(read, image));
  EXPECT_EQ(read.volume, 17);
  fs::remove_all(dir);
  // Later tests must not keep file names that point into the removed folder.
  settingsFiles = SettingsFileNames();
}

}  // namespace
}  // namespace plovex
