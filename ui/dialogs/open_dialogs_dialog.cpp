// The open dialogs of the main window: files, a location, and a directory to play.
#include "commands/command_table.h"
#include "commands/player_control.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "settings/settings.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/main/main_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace plovex {

namespace {

QWidget* MainWidgetOrNull() {
  return MainWindowWidget();
}

// The text after the last dot that follows the last '/', lower-cased; the whole name without one.
std::string Extension(const std::string& whole) {
  // A location's query ("list.pls?id=7") is not part of its name.
  const std::string name = IsLocation(whole) ? whole.substr(0, whole.find('?')) : whole;
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  // In "/a.b/song" the last dot is at 2 and the last slash at 4, so the dot belongs to a directory
  // and the whole name is returned; "/a/list.PLS" gives "pls".
  std::string ext = (dot == std::string::npos || (slash != std::string::npos && dot < slash))
                        ? name
                        : name.substr(dot + 1);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of non-ASCII names can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Sends one picked file to the loader its extension calls for. The 1 is the value
// OpenLocationDialog passes when adding; for opening, OpenFilesDialog has already cleared the
// list.
void AddChosen(const std::string& name) {
  std::string ext = Extension(name);
  if (ext == "m3u" || ext == "m3u8")
    Adding().LoadM3u(name, 1);
  else if (ext == "pls")
    Adding().LoadPls(name, 1);
  else if (ext == "xspf")
    Adding().AddAny(name, 1, 0);
  else
    Adding().AddFile(name);
}

// Called after the list was cleared and filled again. Entry 0 is made current, and a shuffle
// restarted, before the entry is fetched and playback begins.
void StartFirst() {
  ListControl().SetCurrent(0);
  if (settings.shuffle) ListControl().ShuffleStep(SHUFFLE_RESTART);
  ListControl().GetCurrent();
  Transport().Play();
}

// A modal dialog runs its own event loop, so the same command can arrive again while it is up;
// these flags make the second call return at once.
bool filesShowing = false;
bool locationShowing = false;
// The last accepted location, offered again when the dialog next opens; cancelling leaves it as it
// was.
std::string lastLocation;

}  // namespace

// A nonzero open replaces the list and starts playing, 0 adds to the list. Without an owner the
// dialog belongs to the main window.
void OpenFilesDialog(int open, QWidget* owner) {
  if (filesShowing) return;
  filesShowing = true;
  QStringList names = QFileDialog::getOpenFileNames(
      owner ? owner : MainWidgetOrNull(), open ? "Open file(s)" : "Add file(s) to playlist",
      QString(),
      "Audio or Playlist File (*.MP2 *.MP3 *.FLAC *.OGG *.OGA *.OPUS *.M3U *.M3U8 *.PLS *.XSPF "
      "*.mp2 *.mp3 *.flac *.ogg *.oga *.opus *.m3u *.m3u8 *.pls *.xspf);;"
      "MPx File (*.MP2 *.MP3 *.mp2 *.mp3);;"
      "FLAC, Ogg Vorbis or Opus File (*.FLAC *.OGG *.OGA *.OPUS *.flac *.ogg *.oga *.opus);;"
      "Playlist File (*.M3U *.M3U8 *.PLS *.XSPF *.m3u *.m3u8 *.pls *.xspf);;"
      "All files (*)");
  // Cancelling gives no names, and then the list must stay untouched, so the clearing waits until
  // here.
  if (!names.isEmpty()) {
    if (open) ListControl().Clear();
    for (const QString& n : names) AddChosen(n.toStdString());
    if (open) StartFirst();
  }
  DropPendingMouseEvents();
  filesShowing = false;
}

void OpenLocationDialog(int open, QWidget* owner) {
  if (locationShowing) return;
  locationShowing = true;
  QDialog dialog(owner ? owner : MainWidgetOrNull());
  dialog.setWindowTitle("Open Location");
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Enter a URL to open here:"));
  layout->addWidget(new QLabel("(for example http://radio.example.net:8000/stream.mp3)"));
  auto* edit = new QLineEdit(QString::fromStdString(lastLocation));
  edit->setMaxLength(1023);
  edit->setMinimumWidth(360);
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox;
  QPushButton* ok = buttons->addButton("&Open", QDialogButtonBox::AcceptRole);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  ApplyDialogStyle(dialog);
  if (dialog.exec() == QDialog::Accepted) {
    std::string text = edit->text().toStdString();
    lastLocation = text;
    std::string ext = Extension(text);
    // The playlist branches call neither Clear nor StartFirst themselves; the choice goes to the
    // loader, as 0 for opening and 1 for adding. An xspf or pls name that is not a location takes
    // the last branch.
    if (ext == "m3u" || ext == "m3u8" || ext == "asx") {
      Adding().LoadM3u(text, open ? 0 : 1);
    } else if (ext == "xspf" && IsLocation(text)) {
      Adding().AddAny(text, open ? 0 : 1, 0);
    } else if (ext == "pls" && IsLocation(text)) {
      Adding().LoadPls(text, open ? 0 : 1);
    } else {
      if (open) ListControl().Clear();
      Adding().AddFile(text);
      if (open) StartFirst();
    }
  }
  DropPendingMouseEvents();
  locationShowing = false;
}

// Returns the chosen name, or an empty string when cancelled or when the dialog is already
// showing.
std::string SaveStreamDialog() {
  static bool showing = false;
  if (showing) return "";
  showing = true;
  QFileDialog dialog(MainWidgetOrNull(), "Save MPx");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({"MPx Output (*.MP3 *.MP2 *.mp3 *.mp2)", "All files (*)"});
  // A name typed without a suffix gets this one.
  dialog.setDefaultSuffix("MP3");
  // Keeps the question before an existing file is replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  std::string chosen;
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    chosen = dialog.selectedFiles().first().toStdString();
    DropPendingMouseEvents();
  }
  showing = false;
  return chosen;
}

int BrowseForFolder(std::string* path) {
  QString dir = QFileDialog::getExistingDirectory(
      MainWidgetOrNull(), "Select a directory to play:", QString(), QFileDialog::ShowDirsOnly);
  // Cancelled: *path keeps its old value, so callers must test the result before using it.
  if (dir.isEmpty()) return 0;
  *path = dir.toStdString();
  return 1;
}

}  // namespace plovex
