/*
 * Builds the tabbed Preferences sheet and carries values between its controls and the global
 * settings. Each page has a builder that fills an empty widget from the settings and returns a
 * closure that writes the controls back. PreferencesSheet runs a builder on the real page when
 * that page is first shown, keeps the closure, and calls the kept closures on OK or Apply. A few
 * controls, such as the file icon sliders and the WAV folder choice, change shared state at once,
 * so Cancel does not undo them. PreferencesDialog shows one sheet at a time and saves the settings
 * when it closes.
 */
#include "ui/preferences/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>

#include "about/web_addresses.h"
#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "platform/audio_device.h"
#include "platform/paths.h"
#include "platform/seam.h"
#include "platform/threads.h"
#include "plugins/plugin_files.h"
#include "remote/remote_control.h"
#include "settings/plugin_page.h"
#include "settings/preferences_fields.h"
#include "settings/settings.h"
#include "settings/shell_integration.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/main/main_controls.h"
#include "ui/main/main_window.h"
#include "ui/preferences/property_sheet_qt.h"
#include "ui/skin/skin_draw.h"

namespace plovex {

// Written the moment the box on the setup page is toggled and copied by IntegrationInput, so it
// affects only registering done after the toggle. It is not part of settings, and Cancel does not
// put it back.
bool preferencesAddOnly = false;

namespace {

// The local static is built on first use, and the output page and SetWavFolderBrowser both work on
// this one instance.
Seam<WavFolderBrowser, WavFolderDialog>& TheFolderBrowser() {
  static Seam<WavFolderBrowser, WavFolderDialog> seam;
  return seam;
}

// Reads a fixed char field as UTF-8. strnlen looks at 1024 bytes at most, so a field smaller than
// that must hold its terminating zero.
QString Text(const char* field) {
  return QString::fromUtf8(field, static_cast<int>(strnlen(field, 1024)));
}

QCheckBox* Box(const char* text, const char* name, bool checked) {
  auto* b = new QCheckBox(text);
  b->setObjectName(name);
  b->setChecked(checked);
  return b;
}

// The range goes in before the value because a slider clamps a value to the range it has at that
// moment; a stored number outside the range therefore shows as the nearest end. Ticks are 10 apart
// when the span exceeds 20: 0..100 and 8..32 get the wide spacing, 0..12 gets a tick at each step.
QSlider* Slider(const char* name, int min, int max, int value) {
  auto* s = new QSlider(Qt::Horizontal);
  s->setObjectName(name);
  s->setRange(min, max);
  s->setPageStep(1);
  s->setTickPosition(QSlider::TicksBelow);
  s->setTickInterval(max - min > 20 ? 10 : 1);
  s->setValue(value);
  return s;
}

// The limit is set before the text, so a longer stored text is cut to maxLength in the box, and
// the cut text is what the page's closure later reads.
QLineEdit* Edit(const char* name, int maxLength, const QString& text) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  e->setMaxLength(maxLength);
  e->setText(text);
  return e;
}

// A titled slider with the words at its ends (and in between when given).
QGroupBox* SliderGroup(const char* title, QSlider* slider, const QStringList& words) {
  auto* g = new QGroupBox(title);
  auto* v = new QVBoxLayout(g);
  v->addWidget(slider);
  auto* labels = new QHBoxLayout;
  for (int i = 0; i < words.size(); ++i) {
    auto* l = new QLabel(words[i]);
    // The first word sits at the left end, the last at the right and the others are centred in
    // equal shares of the width. With "0%", "50%", "100%" the middle word lands under the middle
    // of the slider.
    l->setAlignment(i == 0                  ? Qt::AlignLeft
                    : i == words.size() - 1 ? Qt::AlignRight
                                            : Qt::AlignHCenter);
    labels->addWidget(l, 1);
  }
  v->addLayout(labels);
  return g;
}

// Radio buttons in a group box; the group's id of each button is its position.
QButtonGroup* Radios(QGroupBox* box, const char* name, const QStringList& texts, int checked) {
  // The group is a child of the box and goes away with it. It is not a widget, so the layout below
  // holds the buttons while the group only keeps them exclusive and numbered.
  auto* group = new QButtonGroup(box);
  group->setObjectName(name);
  auto* v = new QVBoxLayout(box);
  for (int i = 0; i < texts.size(); ++i) {
    auto* r = new QRadioButton(texts[i]);
    // The object name is the group's name followed by the position, so the first button of
    // "trayMode" is "trayMode0".
    r->setObjectName(QString("%1%2").arg(name).arg(i));
    group->addButton(r, i);
    v->addWidget(r);
  }
  v->addStretch(1);
  // A stored value with no matching button leaves the whole group unchecked, and checkedId() then
  // gives -1. The closures that read a group cope with that, either by raising the id to 0 or by
  // comparing it with one particular id.
  if (group->button(checked)) group->button(checked)->setChecked(true);
  return group;
}

// index is a slider position, which IconResourceForIndex turns into the number used in the
// resource name. A picture that cannot be loaded gives a null pixmap and so an empty preview.
QPixmap IconPixmap(int index) {
  return QPixmap(QString(":/skin/icon_%1.png").arg(IconResourceForIndex(index)));
}

// An icon slider 0..12 with the chosen icon beside it, repainted while the slider moves.
QWidget* IconChooser(const char* title, const char* name, int value,
                     const std::function<void(int)>& moved) {
  auto* g = new QGroupBox(title);
  auto* h = new QHBoxLayout(g);
  auto* slider = Slider(name, 0, ICON_CHOICE_COUNT - 1, value);
  auto* preview = new QLabel;
  preview->setObjectName(QString(name) + "Preview");
  preview->setFixedSize(36, 36);
  preview->setPixmap(IconPixmap(value));
  h->addWidget(slider, 1);
  h->addWidget(preview);
  // Connected after the slider has its start value, so building a chooser never calls moved; only
  // a later change does. The label is the context object, which ends the connection when the label
  // is destroyed. moved may be empty, as it is for the tray icon.
  QObject::connect(slider, &QSlider::valueChanged, preview, [preview, moved](int v) {
    preview->setPixmap(IconPixmap(v));
    if (moved) moved(v);
  });
  return g;
}

void Refresh(int what) {
  CurrentCommandWindow().Refresh(what);
}

// ---- Page 0, "Program"

std::function<void()> BuildProgramPage(QWidget* page) {
  // Here and in the other builders the controls are made without a parent. Adding them to a layout
  // that ends up on the page makes the page, or a box on it, their owner, so they are deleted with
  // it.
  auto* v = new QVBoxLayout(page);
  auto* readInfo = Box("Read Track &Info On Load", "readInfoOnLoad", settings.readInfoOnLoad != 0);
  v->addWidget(readInfo);

  auto* formatGroup = new QGroupBox("ID3 Title Format");
  auto* fv = new QVBoxLayout(formatGroup);
  auto* format = Edit("titleFormat", TITLE_FORMAT_EDIT_LIMIT, Text(settings.titleFormat));
  fv->addWidget(format);
  // The %1 to %9 are meant for the user to read as they stand; calling arg() on this text would
  // replace them.
  auto* help = new QLabel(
      "%1 = Artist, %2 = Title, %3 = Album, %4 = Year, %5 = Comment,\n"
      "%6 = Genre, %7 = File name, %8 = File path, %9 = File extension\n"
      "Default: %1 - %2");
  fv->addWidget(help);
  v->addWidget(formatGroup);

  // One stored number holds all three priorities, so it is split into slider positions here and
  // put together again when the page is applied.
  const PrioritySliders shown = PrioritySlidersFor(settings.priorities);
  auto* processClass = Slider("priorityClass", 0, 3, shown.processClass);
  auto* output = Slider("outputPriority", 0, 2, shown.output);
  auto* decode = Slider("decodePriority", 0, 2, shown.decode);
  v->addWidget(SliderGroup("Priority Class", processClass, {"Low", "Normal", "High", "Realtime"}));
  auto* threads = new QHBoxLayout;
  threads->addWidget(SliderGroup("Output Priority", output, {"Normal", "Higher", "Highest"}));
  threads->addWidget(SliderGroup("Decode Priority", decode, {"Normal", "Higher", "Highest"}));
  v->addLayout(threads);
  v->addStretch(1);

  // [=] copies the pointers, not what the controls show, so the closure reads the values present
  // when it is called and may be called many times. It must not be called after the page is gone,
  // since the pointers would then dangle.
  return [=] {
    settings.readInfoOnLoad = readInfo->isChecked() ? 1 : 0;
    SetSettingsText(settings.titleFormat, TitleFormatToStore(format->text().toStdString()));
    // The new number is worked out from the old one as well as from the sliders, so it is computed
    // before the old one is overwritten. The same result is then stored and handed on for the
    // process and its running threads.
    const int priorities = PrioritiesFor({processClass->value(), output->value(), decode->value()},
                                         settings.priorities);
    StoreSetting(settings.priorities, priorities);
    ApplyProcessPriority(priorities);
    ApplyRunningThreadPriorities(priorities);
  };
}

// ---- Page 1, "Display"

std::function<void()> BuildDisplayPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  auto* autoScroll = Box("A&uto-Scroll Songname", "autoScrollTitle", settings.autoScrollTitle);
  auto* splash = Box("Show &Splash Screen", "showSplash", settings.showSplash);
  v->addWidget(autoScroll);
  v->addWidget(splash);
  auto* trayBox = new QGroupBox("Show Plovex in");
  auto* tray = Radios(trayBox, "trayMode",
                      {"&Taskbar Only (like normal programs)", "S&ystem Tray Only",
                       "&Both Taskbar and System Tray"},
                      settings.trayMode);
  v->addWidget(trayBox);
  auto* snap = Box("Snap main window to &viewport", "snapToViewport", settings.snapToViewport);
  auto* parent = Box("&Main window parent of EQ and PE", "mainIsParent", settings.mainIsParent);
  auto* dim = Box("&Dim title when window is inactive", "dimTitle", settings.dimTitle);
  auto* clutter =
      Box("Always show &Clutterbar", "alwaysShowClutterbar", settings.alwaysShowClutterbar);
  auto* skinned = Box("&Use Plovex style dialogs", "skinnedDialogs", settings.skinnedDialogs);
  auto* notify =
      Box("Show each new song in a desktop &notification", "notifySongs", settings.notifySongs);
  for (QWidget* w :
       {static_cast<QWidget*>(snap), static_cast<QWidget*>(parent), static_cast<QWidget*>(dim),
        static_cast<QWidget*>(clutter), static_cast<QWidget*>(skinned),
        static_cast<QWidget*>(notify)})
    v->addWidget(w);
  QWidget* chooser = IconChooser("System Tray Icon:", "trayIcon", settings.trayIcon, nullptr);
  // IconChooser returns only the group box, so the slider inside is found again by its object
  // name. The name has to match the one passed on the line above, or the closure would be left
  // with a null pointer.
  auto* trayIcon = chooser->findChild<QSlider*>("trayIcon");
  v->addWidget(chooser);
  v->addStretch(1);

  return [=] {
    settings.autoScrollTitle = autoScroll->isChecked();
    settings.showSplash = splash->isChecked();
    // checkedId() is -1 when no button is checked, and without the max the cast to uint8_t would
    // turn that into 255.
    settings.trayMode = static_cast<uint8_t>(std::max(0, tray->checkedId()));
    settings.snapToViewport = snap->isChecked();
    settings.mainIsParent = parent->isChecked();
    settings.dimTitle = dim->isChecked();
    settings.alwaysShowClutterbar = clutter->isChecked();
    settings.skinnedDialogs = skinned->isChecked();
    settings.notifySongs = notify->isChecked() ? 1 : 0;
    settings.trayIcon = static_cast<uint8_t>(trayIcon->value());
    // With no main window the flags above are still stored, but there is nothing to redraw and the
    // rest is skipped.
    if (!MainWindowExists()) return;
    Refresh(REFRESH_TITLEBAR);  // also takes the new flags into the skin's inputs
    DrawClutterbar(0);
    // The equalizer and the editor are opened again, so parenting and colours take effect.
    for (auto [shown, command] : {std::pair{settings.eqShown, int(CMD_EQ_WINDOW)},
                                  std::pair{settings.editorShown, int(CMD_EDITOR_WINDOW)}}) {
      // The command toggles its window, so the first call closes it and the second opens it. Both
      // shown flags were copied into the list before the loop began, so the toggling cannot change
      // which windows are handled, and a hidden window stays hidden.
      if (shown) {
        DispatchCommand(command);
        DispatchCommand(command);
      }
    }
    ApplyTrayMode();
    // Both branches run on each apply, whether or not the box changed. Switching off also asks for
    // a scroll reset, because stopping the timer only prevents further steps.
    if (settings.autoScrollTitle) {
      SetMainTimer(TIMER_SCROLL, 200);
    } else {
      KillMainTimer(TIMER_SCROLL);
      Refresh(REFRESH_SCROLL_RESET);
    }
  };
}

// ---- Page 2, "Visualization"

std::function<void()> BuildVisPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  // visMode joins the box and the mode buttons in one number: 0 is off, 1 the analyzer and 2 the
  // scope. A stored 0 shows the box unchecked with the analyzer preselected, so the kind chosen
  // earlier is not remembered while the visualization is off.
  auto* enabled = Box("&Visualization Enabled", "visEnabled", settings.visMode != 0);
  v->addWidget(enabled);
  auto* modes = new QHBoxLayout;
  auto* modeBox = new QGroupBox("Mode");
  auto* mode = Radios(modeBox, "visMode", {"&Spectrum Analyzer", "&Oscilliscope"},
                      settings.visMode == 2 ? 1 : 0);
  auto* styleBox = new QGroupBox("Analyzer Style");
  auto* style =
      Radios(styleBox, "analyzerStyle", {"&Normal", "&Fire", "&Lines"}, settings.analyzerStyle);
  modes->addWidget(modeBox);
  modes->addWidget(styleBox);
  v->addLayout(modes);
  auto* refresh = Slider("visRefresh", 1, 4, settings.visRefresh);
  auto* falloff = Slider("analyzerFalloff", 0, 4, settings.analyzerFalloff);
  // Scales are stored in 256ths and shown in steps of 16, so 8, 16 and 32 on the slider stand for
  // 128 (0.5x), 256 (1.0x) and 512 (2.0x). A stored value between steps is rounded down: 300 shows
  // as 18 and is written back as 288.
  auto* analyzerScale = Slider("analyzerScale", 8, 32, settings.analyzerScale / 16);
  auto* scopeScale = Slider("scopeScale", 8, 32, settings.scopeScale / 16);
  auto* rates = new QHBoxLayout;
  rates->addWidget(SliderGroup("Refresh Rate", refresh, {"Slow", "Fast"}));
  rates->addWidget(SliderGroup("Analyzer Falloff", falloff, {"Slow", "Fast"}));
  v->addLayout(rates);
  auto* scales = new QHBoxLayout;
  scales->addWidget(SliderGroup("Analyzer", analyzerScale, {"0.5x", "2.0x"}));
  scales->addWidget(SliderGroup("Scope", scopeScale, {"0.5x", "2.0x"}));
  v->addLayout(scales);
  v->addStretch(1);

  return [=] {
    // The reverse of the reading above: an unchecked box gives 0 whatever the buttons say, a
    // checked box gives 2 for button 1 and otherwise 1, also when no button is checked.
    const int visMode = enabled->isChecked() ? (mode->checkedId() == 1 ? 2 : 1) : 0;
    StoreSetting(settings.analyzerStyle, std::max(0, style->checkedId()));
    StoreSetting(settings.visRefresh, refresh->value());
    StoreSetting(settings.analyzerFalloff, falloff->value());
    StoreSetting(settings.analyzerScale, analyzerScale->value() * 16);
    StoreSetting(settings.scopeScale, scopeScale->value() * 16);
    StoreSetting(settings.visMode, visMode);
    // The built-in visualization switches to the new mode at once.
    Shell().SetVisTimer(visMode);
  };
}

// ---- Page 3, "Output"

std::function<void()> BuildOutputPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->addWidget(new QLabel("Output Device:"));
  auto* device = new QComboBox;
  device->setObjectName("outputDevice");
  // Each item holds its stored device number: the list shows real outputs only, so an item's
  // place is not its number.
  const int stored = settings.outputDevice;
  // The WAV item must stay first: the handler below knows it by position 0, and the fallback for a
  // missing device relies on position 1 being the first real entry.
  device->addItem(".WAV file output (Silent)", -2);
  for (const AudioDeviceEntry& e : AudioDeviceEntries(stored))
    device->addItem(QString::fromStdString(e.name), e.id);
  // A stored device that is not there now (a card unplugged) shows the default output and stays
  // stored unless another item is chosen.
  const int storedItem = device->findData(stored);
  const int shownItem = storedItem >= 0 ? storedItem : 1;
  device->setCurrentIndex(shownItem);
  // The WAV item asks for its folder at once; a cancelled browser keeps the old folder.
  QObject::connect(device, &QComboBox::activated, page, [page](int item) {
    if (item != 0) return;
    std::string dir;
    if (TheFolderBrowser().Get().Browse(page->window(), &dir)) {
      // The stored folder ends in a slash: "/home/music" becomes "/home/music/", and "/" stays as
      // it is. It goes into settings straight away, without waiting for Apply.
      if (dir.empty() || dir.back() != '/') dir += '/';
      SetSettingsText(settings.wavOutputDir, dir);
    }
  });
  v->addWidget(device);

  auto* formats = new QHBoxLayout;
  auto* bitsBox = new QGroupBox("Resolution");
  auto* bits = Radios(bitsBox, "output8Bit", {"&16 Bits", "&8 Bits"}, settings.output8Bit ? 1 : 0);
  auto* channelBox = new QGroupBox("Channels");
  auto* channels = Radios(channelBox, "channelMode",
                          {"&Stereo", "&Mono (Downmix)", "&Reverse Stereo"}, settings.channelMode);
  auto* rateBox = new QGroupBox("Sample Rate");
  auto* rate = Radios(rateBox, "halfRate", {"&Full", "H&alf"}, settings.halfRate ? 1 : 0);
  formats->addWidget(bitsBox);
  formats->addWidget(channelBox);
  formats->addWidget(rateBox);
  v->addLayout(formats);

  // The position shown at the start is kept and later passed along with the old size, so that
  // BlockSizeFromSlider can tell a moved slider from an untouched one.
  const int shownBlock = BlockSizeSliderPosition(settings.blockSize);
  auto* block = Slider("blockSize", BLOCK_SIZE_SLIDER_MIN, BLOCK_SIZE_SLIDER_MAX, shownBlock);
  v->addWidget(SliderGroup("Block Size", block, {"Smaller", "Larger"}));

  // A volume of 255 stands for the control being switched off, so the box has no setting of its
  // own. VolumeForControlBox turns the box back into a volume when the page is applied.
  auto* volume = Box("Enable &Volume Control", "volumeControl", settings.volume != 255);
  auto* reverse = Box("Reverse &Balance", "reverseBalance", settings.reverseBalance);
  auto* alternate = Box("A&lternate setting method", "altVolumeMethod", settings.altVolumeMethod);
  auto* interpolation =
      Box("&Output time interpolation", "timeInterpolation", settings.timeInterpolation);
  auto* quality = Box("&Extra high quality (increases CPU usage)", "extraHighQuality",
                      settings.extraHighQuality);
  for (QWidget* w : {static_cast<QWidget*>(volume), static_cast<QWidget*>(reverse),
                     static_cast<QWidget*>(alternate), static_cast<QWidget*>(interpolation),
                     static_cast<QWidget*>(quality)})
    v->addWidget(w);

  // Gapless playback and ReplayGain, read when a track starts.
  auto* playback = new QGroupBox("Playback");
  auto* grid = new QGridLayout(playback);
  auto* gapless =
      Box("&Gapless playback (no gap between tracks; LAME files lose their encoder padding)",
          "gapless", settings.gapless);
  grid->addWidget(gapless, 0, 0, 1, 2);
  grid->addWidget(new QLabel("ReplayGain:"), 1, 0);
  auto* gainMode = new QComboBox;
  gainMode->setObjectName("replayGainMode");
  // The order of the texts is the stored number, from 0 for "Off" to 3, so a new entry can only go
  // at the end, and the clamp in the closure has to grow with it.
  gainMode->addItems(
      {"Off", "Track gain", "Album gain", "Album gain when the tracks around share the album"});
  gainMode->setCurrentIndex(settings.replayGainMode);
  grid->addWidget(gainMode, 1, 1);
  // The range has to be set before the value: a new spin box runs from 0 to 99, so a stored -6 set
  // first would be cut to 0.
  auto decibels = [](const char* name, int value) {
    auto* b = new QSpinBox;
    b->setObjectName(name);
    b->setRange(-15, 15);
    b->setSuffix(" dB");
    b->setValue(value);
    return b;
  };
  auto* preamp = decibels("replayGainPreampDb", settings.replayGainPreampDb);
  auto* noGain = decibels("replayGainNoGainDb", settings.replayGainNoGainDb);
  grid->addWidget(new QLabel("Pre-amp for files with ReplayGain:"), 2, 0);
  grid->addWidget(preamp, 2, 1);
  grid->addWidget(new QLabel("Gain for files without:"), 3, 0);
  grid->addWidget(noGain, 3, 1);
  auto* noClip = Box("&Prevent clipping (by the peak the tags give)", "replayGainNoClip",
                     settings.replayGainNoClip);
  grid->addWidget(noClip, 4, 0, 1, 2);
  v->addWidget(playback);
  v->addWidget(new QLabel("Note: most output settings take effect with the next track."));
  v->addStretch(1);

  return [=] {
    if (device->currentIndex() != shownItem || storedItem >= 0)
      StoreSetting(settings.outputDevice, device->currentData().toInt());
    StoreSetting(settings.output8Bit, bits->checkedId() == 1 ? 1 : 0);
    StoreSetting(settings.channelMode, std::max(0, channels->checkedId()));
    StoreSetting(settings.halfRate, rate->checkedId() == 1 ? 1 : 0);
    StoreSetting(settings.blockSize,
                 BlockSizeFromSlider(block->value(), shownBlock, settings.blockSize));
    StoreSetting(settings.volume, VolumeForControlBox(settings.volume, volume->isChecked()));
    StoreSetting(settings.reverseBalance, reverse->isChecked() ? 1 : 0);
    StoreSetting(settings.altVolumeMethod, alternate->isChecked() ? 1 : 0);
    StoreSetting(settings.timeInterpolation, interpolation->isChecked() ? 1 : 0);
    StoreSetting(settings.extraHighQuality, quality->isChecked() ? 1 : 0);
    StoreSetting(settings.gapless, gapless->isChecked() ? 1 : 0);
    // The index is -1 when nothing is selected, as after a stored mode outside the list; the clamp
    // turns that into 0, "Off".
    StoreSetting(settings.replayGainMode, std::clamp(gainMode->currentIndex(), 0, 3));
    StoreSetting(settings.replayGainPreampDb, preamp->value());
    StoreSetting(settings.replayGainNoGainDb, noGain->value());
    StoreSetting(settings.replayGainNoClip, noClip->isChecked() ? 1 : 0);
    // Sent again after the stores above, so that the calls are made with the new settings in
    // place. The balance value itself has no control on this page; only its reversal does.
    Transport().SetVolume(settings.volume);
    Transport().SetBalance(settings.balance);
    // The same option also has a command with a check mark, which is brought into line with the
    // box here.
    CurrentCommandWindow().SetCheck(CMD_EXTRA_HIGH_QUALITY, settings.extraHighQuality);
    if (MainWindowExists()) {
      Refresh(REFRESH_INDICATORS);
      Refresh(REFRESH_VOLUME);
    }
  };
}

// ---- Pages 4 and 5, "Buffering" and "Streaming"

QLineEdit* SecondsEdit(const char* name, int blocks) {
  // Buffer lengths are stored in blocks but edited as seconds. The buffering and streaming pages
  // share this, and both turn the text back into blocks with BufferBlocksFromText when applied.
  return Edit(name, 8, QString::fromStdString(BufferSecondsText(blocks)));
}

// Puts a control on one row with optional words around it; a null text leaves that label out. The
// zero margins keep the row flush with the controls above and below it, and the stretch at the end
// keeps the control at the left. The returned widget becomes the control's parent.
QWidget* Labelled(QWidget* control, const char* before, const char* after) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  if (before) h->addWidget(new QLabel(before));
  h->addWidget(control);
  if (after) h->addWidget(new QLabel(after));
  h->addStretch(1);
  return w;
}

std::function<void()> BuildBufferingPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  // The setting says "off" while the box says "on", so the value is inverted here and again in the
  // closure.
  auto* buffering = Box("Audio &buffering (recommended)", "buffering", settings.bufferingOff == 0);
  v->addWidget(buffering);
  auto* seconds = SecondsEdit("fileBufferSeconds", settings.fileBufferBlocks);
  seconds->setMaximumWidth(80);
  v->addWidget(Labelled(seconds, "Buffer length:", "Seconds"));
  auto* prebuffer = Slider("filePrebuffer", 0, 100, settings.filePrebufferPercent);
  v->addWidget(SliderGroup("Pre-Buffering", prebuffer, {"0%", "50%", "100%"}));
  auto* afterSeek =
      Box("Pre-buffer after s&eek", "prebufferAfterSeek", settings.prebufferAfterSeek);
  v->addWidget(afterSeek);
  auto* whole = Edit("wholeFileLimit", WHOLE_FILE_LIMIT_EDIT_LIMIT,
                     QString::number(settings.wholeFileLimitKB));
  whole->setMaximumWidth(80);
  v->addWidget(Labelled(whole, "Buffer entire file from disk if <", "KB"));
  v->addStretch(1);

  return [=] {
    StoreSetting(settings.bufferingOff, buffering->isChecked() ? 0 : 1);
    StoreSetting(settings.fileBufferBlocks, BufferBlocksFromText(seconds->text().toStdString()));
    StoreSetting(settings.filePrebufferPercent, prebuffer->value());
    StoreSetting(settings.prebufferAfterSeek, afterSeek->isChecked() ? 1 : 0);
    StoreSetting(settings.wholeFileLimitKB, WholeFileLimitFromText(whole->text().toStdString()));
  };
}

std::function<void()> BuildStreamingPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  auto* save = Box("&Save data to file", "saveStream", settings.saveStream);
  v->addWidget(save);
  auto* bufferBox = new QGroupBox("Streaming Sound Buffer");
  auto* bv = new QVBoxLayout(bufferBox);
  auto* seconds = SecondsEdit("streamBufferSeconds", settings.streamBufferBlocks);
  seconds->setMaximumWidth(80);
  bv->addWidget(Labelled(seconds, nullptr, "Seconds"));
  v->addWidget(bufferBox);
  auto* prebuffer = Slider("streamPrebuffer", 0, 100, settings.streamPrebufferPercent);
  v->addWidget(SliderGroup("Streaming Prebuffer", prebuffer, {"0%", "50%", "100%"}));
  auto* proxyBox = new QGroupBox("Proxy");
  auto* pv = new QVBoxLayout(proxyBox);
  pv->addWidget(new QLabel(
      "Proxy server as server:port (leave blank for none),\nfor example proxy.example.com:8080"));
  // One less than the field's size leaves room for the terminating zero. sizeof gives the capacity
  // only because proxy is an array inside settings; with a pointer it would give the pointer's
  // size.
  auto* proxy = Edit("proxy", sizeof settings.proxy - 1, Text(settings.proxy));
  pv->addWidget(proxy);
  v->addWidget(proxyBox);
  v->addStretch(1);

  return [=] {
    StoreSetting(settings.saveStream, save->isChecked() ? 1 : 0);
    StoreSetting(settings.streamBufferBlocks, BufferBlocksFromText(seconds->text().toStdString()));
    StoreSetting(settings.streamPrebufferPercent, prebuffer->value());
    // Trimming turns an entry of nothing but spaces into the blank text that means no proxy, and
    // drops stray spaces from a pasted address.
    SetSettingsText(settings.proxy, proxy->text().trimmed().toStdString());
  };
}

// ---- Page 6, "Initial Setup"

ShellIntegrationInput IntegrationInput() {
  // Made afresh for each button press, so it carries the icons and the add-only choice as they
  // stand at that moment, with no need to press Apply first.
  ShellIntegrationInput in;
  in.programPath = OwnProgramFile();
  in.productName = PRODUCT_NAME;
  in.versionText = VERSION_TEXT;
  in.mpxIconIndex = settings.mpxIconIndex;
  in.playlistIconIndex = settings.playlistIconIndex;
  in.addOnly = preferencesAddOnly;
  // id is the number in the resource name, not a slider position, so it does not pass through
  // IconResourceForIndex as in IconPixmap. A picture that cannot be opened gives an empty string.
  in.iconPng = [](int id) {
    QFile f(QString(":/skin/icon_%1.png").arg(id));
    if (!f.open(QIODevice::ReadOnly)) return std::string();
    const QByteArray bytes = f.readAll();
    // The length is passed explicitly because PNG data contains zero bytes, at which a plain C
    // string would end.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  };
  in.runTool = RunToolQuietly;
  return in;
}

std::function<void()> BuildSetupPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  // These sliders write to settings on each move, so the buttons below work with the icon in view.
  // Cancel does not bring the old icon back.
  v->addWidget(IconChooser("Select an icon for MPx files:", "mpxIconIndex", settings.mpxIconIndex,
                           [](int i) { settings.mpxIconIndex = static_cast<uint8_t>(i); }));
  v->addWidget(IconChooser("Select an icon for playlists:", "playlistIconIndex",
                           settings.playlistIconIndex,
                           [](int i) { settings.playlistIconIndex = static_cast<uint8_t>(i); }));
  auto* addOnly =
      Box("A&dd files to current playlist (don't start playing)", "addOnly", preferencesAddOnly);
  QObject::connect(addOnly, &QCheckBox::toggled, [](bool on) { preferencesAddOnly = on; });
  v->addWidget(addOnly);
  auto* buttons = new QHBoxLayout;
  auto* registerTypes = new QPushButton("&Register Filetypes Now");
  registerTypes->setObjectName("registerFiletypes");
  auto* menu = new QPushButton("Add &Start Menu Items");
  menu->setObjectName("addStartMenuItems");
  auto* desktop = new QPushButton("Add Desktop &Icon");
  desktop->setObjectName("addDesktopIcon");
  buttons->addWidget(registerTypes);
  buttons->addWidget(menu);
  buttons->addWidget(desktop);
  v->addLayout(buttons);
  v->addStretch(1);
  QObject::connect(registerTypes, &QPushButton::clicked, page, [page] {
    RegisterFileTypes(IntegrationInput(), XdgFoldersFromEnvironment(), nullptr);
    QMessageBox box(QMessageBox::Information, "Notice", REGISTERED_NOTICE, QMessageBox::Ok,
                    page->window());
    box.exec();
  });
  QObject::connect(menu, &QPushButton::clicked, page, [] {
    AddStartMenuItems(IntegrationInput(), XdgFoldersFromEnvironment(), nullptr);
  });
  QObject::connect(desktop, &QPushButton::clicked, page, [] {
    AddDesktopIcon(IntegrationInput(), XdgFoldersFromEnvironment(), nullptr);
  });
  // A null pointer makes an empty function, which PreferencesSheet::Apply tests for and skips.
  return nullptr;  // the icons are stored as their sliders move; the box lasts for the run
}

// ---- Page 7, "Plug-ins"

std::vector<PluginLibrary> Libraries(bool visualization) {
  return visualization ? PluginPage().VisLibraries() : PluginPage().DspLibraries();
}

std::vector<std::string> Modules(bool visualization, const std::string& file) {
  return visualization ? PluginPage().VisModules(file) : PluginPage().DspModules(file);
}

// The state behind one pair of lists, used both by the signal handlers and by the page's closure.
// files[i] is shown at row i, or at row i + 1 when "(None)" takes row 0; the two must stay in the
// same order, so the library list must not be sorted on its own.
struct LibraryLists {
  QListWidget* libraries;
  QListWidget* modules;
  std::vector<PluginLibrary> files;  // in list order (after "(None)" for DSP)
  bool visualization;
  bool withNone;

  // The chosen library's file, or "" for "(None)" or nothing chosen.
  std::string ChosenFile() const {
    // With "(None)" present, row 0 becomes -1 and gives "", and row 2 becomes 1, the second file.
    // Without it the row is the index, and -1 for no selection also gives "".
    int row = libraries->currentRow() - (withNone ? 1 : 0);
    if (row < 0 || row >= static_cast<int>(files.size())) return {};
    return files[static_cast<size_t>(row)].file;
  }
  // Lists the chosen library's modules and selects one of them. With no library chosen the list
  // stays empty and its current row is -1, which the readers have to allow for.
  void FillModules(int select) {
    modules->clear();
    const std::string file = ChosenFile();
    if (file.empty()) return;
    for (const std::string& m : Modules(visualization, file))
      modules->addItem(QString::fromStdString(m));
    // A stored number past the end falls back to the first module: 5 with three modules selects
    // row 0.
    if (modules->count() > 0) modules->setCurrentRow(select < modules->count() ? select : 0);
  }
};

std::function<void()> BuildPluginsPage(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  // Builds the part that visualization and DSP plug-ins have in common. The finished box comes
  // back through the box pointer, and the lists are the return value.
  auto makeLists = [&](const char* title, const char* name, bool vis, const char* configureText,
                       QGroupBox** box) {
    // On the heap because the handlers and the closure go on using it after the builder returns.
    // It is not a QObject, so no parent frees it; the page's destroyed signal does that.
    auto* lists = new LibraryLists{new QListWidget, new QListWidget, Libraries(vis), vis, !vis};
    lists->libraries->setMaximumHeight(90);
    lists->modules->setMaximumHeight(90);
    lists->libraries->setObjectName(QString(name) + "Libraries");
    lists->modules->setObjectName(QString(name) + "Modules");
    QObject::connect(page, &QObject::destroyed, [lists] { delete lists; });
    if (!vis) lists->libraries->addItem("(None)");
    for (const PluginLibrary& l : lists->files)
      lists->libraries->addItem(QString::fromStdString(l.shown));
    const char* configured = vis ? settings.visPluginFile : settings.dspPluginFile;
    // The starting row if no file matches: nothing selected for visualization, "(None)" for DSP. A
    // match ignores case, and for DSP it is moved down by one, so files[0] is row 1.
    int row = vis ? -1 : 0;
    for (size_t i = 0; i < lists->files.size(); ++i)
      if (EqualsNoCase(lists->files[i].file, Text(configured).toStdString()))
        row = static_cast<int>(i) + (vis ? 0 : 1);
    lists->libraries->setCurrentRow(row);
    // Filled once by hand with the stored module before the signal is connected. Connecting first
    // would make setCurrentRow fill the list an extra time; after this, a newly chosen library
    // starts at its first module.
    lists->FillModules(vis ? settings.visPluginModule : settings.dspPluginModule);
    QObject::connect(lists->libraries, &QListWidget::currentRowChanged, page,
                     [lists] { lists->FillModules(0); });
    *box = new QGroupBox(title);
    auto* g = new QGridLayout(*box);
    g->addWidget(lists->libraries, 0, 0);
    g->addWidget(lists->modules, 0, 1);
    auto* configure = new QPushButton(configureText);
    configure->setObjectName(QString(name) + "Configure");
    g->addWidget(configure, 1, 1, Qt::AlignRight);
    QObject::connect(configure, &QPushButton::clicked, page, [page, lists] {
      const std::string file = lists->ChosenFile();
      const int module = lists->modules->currentRow();
      // With no library chosen the plug-in page is not called, and the user gets the load error
      // text. Success is silent, a fault has its own text, and other results share the load error
      // text.
      const int r = file.empty()           ? PLUGIN_LOAD_ERROR
                    : lists->visualization ? PluginPage().ConfigureVis(file, module)
                                           : PluginPage().ConfigureDsp(file, module);
      if (r == PLUGIN_CONFIGURED) return;
      QMessageBox box(QMessageBox::Critical, "Error",
                      r == PLUGIN_FAULT ? PLUGIN_FAULT_TEXT : PLUGIN_LOAD_ERROR_TEXT,
                      QMessageBox::Ok, page->window());
      box.exec();
    });
    return lists;
  };

  QGroupBox* visBox = nullptr;
  LibraryLists* vis = makeLists("Visualization", "vis", true, "&Configure", &visBox);
  // The cast holds because makeLists puts a QGridLayout on the box. That grid already uses row 0
  // and the right cell of row 1, so the extra controls go into the left cell of row 1 and the rows
  // below.
  auto* visGrid = static_cast<QGridLayout*>(visBox->layout());
  auto* priority = Slider("visPluginPriority", 0, 4, settings.visPluginPriority);
  visGrid->addWidget(SliderGroup("Priority", priority, {"Idle", "Normal", "High"}), 2, 0);
  auto* autoExecute = Box("&Auto execute on play", "visAutoExecute", settings.visAutoExecute);
  auto* disableBuiltin =
      Box("&Disable builtin vis when running", "disableBuiltinVis", settings.disableBuiltinVis);
  visGrid->addWidget(autoExecute, 3, 0);
  visGrid->addWidget(disableBuiltin, 4, 0);
  auto* test = new QPushButton("&Test");
  test->setObjectName("visTest");
  visGrid->addWidget(test, 1, 0, Qt::AlignLeft);
  // Runs what the lists and the slider show now, before anything is applied. With no library
  // chosen it does nothing, and with no module chosen it uses module 0.
  QObject::connect(test, &QPushButton::clicked, page, [vis, priority] {
    const std::string file = vis->ChosenFile();
    if (!file.empty())
      PluginPage().TestVis(file, std::max(0, vis->modules->currentRow()), priority->value());
  });
  v->addWidget(visBox);

  QGroupBox* dspBox = nullptr;
  LibraryLists* dsp = makeLists("DSP/Effect", "dsp", false, "C&onfigure", &dspBox);
  v->addWidget(dspBox);

  auto* generalBox = new QGroupBox("General Purpose");
  auto* gh = new QHBoxLayout(generalBox);
  auto* general = new QListWidget;
  general->setObjectName("generalPlugins");
  general->setMaximumHeight(60);
  for (const std::string& t : PluginPage().GeneralTitles())
    general->addItem(QString::fromStdString(t));
  auto* generalConfigure = new QPushButton("Co&nfigure");
  generalConfigure->setObjectName("generalConfigure");
  QObject::connect(generalConfigure, &QPushButton::clicked, page, [general] {
    // The row is passed on as the plug-in's number, so the list must keep the order of
    // GeneralTitles. Nothing selected gives -1 and is ignored.
    if (general->currentRow() >= 0) PluginPage().ConfigureGeneral(general->currentRow());
  });
  gh->addWidget(general, 1);
  gh->addWidget(generalConfigure, 0, Qt::AlignBottom);
  v->addWidget(generalBox);
  v->addWidget(new LinkButton("Get more plug-ins", PLUGINS_PAGE_ADDRESS));

  return [=] {
    SetSettingsText(settings.visPluginFile, vis->ChosenFile());
    // An empty module list has row -1, which is stored as 0 so that the cast to uint8_t does not
    // make it 255.
    settings.visPluginModule = static_cast<uint8_t>(std::max(0, vis->modules->currentRow()));
    settings.visPluginPriority = static_cast<uint8_t>(priority->value());
    SetSettingsText(settings.dspPluginFile, dsp->ChosenFile());
    settings.dspPluginModule = static_cast<uint8_t>(std::max(0, dsp->modules->currentRow()));
    StoreSetting(settings.visAutoExecute, autoExecute->isChecked() ? 1 : 0);
    StoreSetting(settings.disableBuiltinVis, disableBuiltin->isChecked() ? 1 : 0);
    // Comes after the DSP file and module are stored, so the reload follows the new choice. It
    // runs on each apply once this page has been built, even if nothing on it changed.
    PluginPage().ReloadDsp();
  };
}

using PageBuilder = std::function<void()> (*)(QWidget*);
// The position is the page number, which also picks the tab title and is remembered as the start
// page, so the order has to match PREFERENCES_PAGE_TITLES. A missing entry would still compile and
// leave a null pointer to be called.
constexpr PageBuilder PAGE_BUILDERS[PREFS_PAGE_COUNT] = {
    BuildProgramPage,   BuildDisplayPage,   BuildVisPage,   BuildOutputPage,
    BuildBufferingPage, BuildStreamingPage, BuildSetupPage, BuildPluginsPage};

}  // namespace

int WavFolderDialog::Browse(QWidget* owner, std::string* path) {
  // The browser starts in the folder chosen last.
  QString dir = QFileDialog::getExistingDirectory(
      owner, "Select a directory for output .WAV files:", QString::fromUtf8(settings.wavOutputDir),
      QFileDialog::ShowDirsOnly);
  // An empty result means the user cancelled: 0 is returned and *path is left untouched.
  if (dir.isEmpty()) return 0;
  *path = dir.toStdString();
  return 1;
}

// The output page asks for the browser each time the WAV item is picked, so a new one also takes
// effect on a page that is already built.
void SetWavFolderBrowser(WavFolderBrowser* browser) {
  TheFolderBrowser().Set(browser);
}

// The order of the steps matters: the tabs are added, then the signals connected, then the sizes
// measured, and only then is the start page shown, since showing it relies on the connected
// handler and on applyButton_.
PreferencesSheet::PreferencesSheet(QWidget* owner, int startPage) : QDialog(owner) {
  setWindowTitle("Plovex - Preferences");
  auto* v = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  tabs_->setUsesScrollButtons(false);  // every page title in view
  for (int i = 0; i < PREFS_PAGE_COUNT; ++i) {
    auto* page = new QWidget;
    page->setObjectName(QString("page%1").arg(i));
    // Adding the first tab makes it current and emits currentChanged. The handler is connected
    // further down, so this neither builds page 0 needlessly nor overwrites the remembered start
    // page with 0.
    tabs_->addTab(page, PREFERENCES_PAGE_TITLES[i]);
  }
  v->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Apply);
  applyButton_ = buttons->button(QDialogButtonBox::Apply);
  // Off only while the sheet is being put together; ShowPage at the end of the constructor
  // switches it on. Applying does not switch it off again.
  applyButton_->setEnabled(false);
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(applyButton_, &QPushButton::clicked, this, [this] { Apply(); });
  // A page that becomes active is built, marks the sheet changed and becomes the start page.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // The tab widget reports -1 when it has no current page.
    if (index < 0) return;
    BuildPage(index);
    applyButton_->setEnabled(true);
    preferencesStartPage = index;
  });
  // One size for every page, the largest page's: each is measured on a copy built and thrown
  // away (the real page is built when first shown, and only those are applied).
  QSize largest;
  for (int i = 0; i < PREFS_PAGE_COUNT; ++i) {
    // Each opening of the sheet therefore runs all the builders, with the closures dropped here,
    // so a builder must not change settings while it builds. The holder deletes the copy at the
    // end of each turn, and nothing may keep a pointer into it.
    QWidget holder;
    auto* copy = new QWidget(&holder);  // a child, as the page is: its layout's margins
    PAGE_BUILDERS[i](copy);
    // Width and height grow separately: pages of 400x300 and 300x500 give 400x500.
    largest = largest.expandedTo(copy->sizeHint());
  }
  for (int i = 0; i < PREFS_PAGE_COUNT; ++i) tabs_->widget(i)->setMinimumSize(largest);
  if (startPage < 0 || startPage >= PREFS_PAGE_COUNT) startPage = 0;
  ShowPage(startPage);
  ApplyDialogStyle(*this);  // pages built later are caught when the sheet lays them out
  StyleSheetPages(*tabs_);
}

// setCurrentIndex emits currentChanged only when the page really changes. If the wanted page is
// already current, as page 0 is in a new sheet, the handler does not run, so its work is done
// here. Where it does run, its second BuildPage call returns at once.
void PreferencesSheet::ShowPage(int index) {
  BuildPage(index);
  if (tabs_->currentIndex() != index) {
    tabs_->setCurrentIndex(index);
  } else {
    applyButton_->setEnabled(true);
    preferencesStartPage = index;
  }
}

// Builds a page at most once, so edits not yet applied survive a switch to another tab and back.
// An index out of range is ignored.
void PreferencesSheet::BuildPage(int index) {
  if (index < 0 || index >= PREFS_PAGE_COUNT || built_[index]) return;
  built_[index] = true;
  apply_[index] = PAGE_BUILDERS[index](tabs_->widget(index));
}

bool PreferencesSheet::PageBuilt(int index) const {
  return index >= 0 && index < PREFS_PAGE_COUNT && built_[index];
}

// Writes back the built pages in page order, including those the user opened but did not change.
// Pages never shown have no closure, so their settings stay as they are.
void PreferencesSheet::Apply() {
  for (int i = 0; i < PREFS_PAGE_COUNT; ++i)
    if (built_[i] && apply_[i]) apply_[i]();
}

int PreferencesDialog(QWidget* owner) {
  // Asked again while it shows (the tray, another program): the sheet comes to the front.
  static PreferencesSheet* showing = nullptr;
  // exec() below runs its own event loop, so this function can be entered again before the first
  // call has returned. The second caller gets Rejected at once, while the sheet stays open and the
  // first call still waits for its result.
  if (showing) {
    showing->raise();
    showing->activateWindow();
    return QDialog::Rejected;
  }
  PreferencesSheet sheet(owner, preferencesStartPage);
  showing = &sheet;
  const int result = sheet.exec();
  // The sheet is a local object, so the pointer has to be cleared before the function returns;
  // otherwise the next call would raise a destroyed window.
  showing = nullptr;
  // Saved after Cancel as well, because Apply may have been pressed earlier and some controls, as
  // well as the remembered start page, change without OK.
  SettingsSave();
  return result;
}

}  // namespace plovex
