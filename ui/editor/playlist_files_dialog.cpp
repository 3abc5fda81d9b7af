#include "ui/editor/playlist_files_dialog.h"

#include "playlist/playlist_editor.h"
#include "playlist/playlist_files.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace plovex {

namespace {

bool loadShowing = false;
bool saveShowing = false;

// Patterns for both letter cases: the file system tells "a.PLS" from "a.pls".
const char* const LOAD_FILTERS =
    "PLS or M3U Playlist (*.pls *.m3u *.PLS *.M3U);;PLS Playlist (*.pls *.PLS);;"
    "M3U Playlist (*.m3u *.M3U);;All files (*)";
const char* const SAVE_M3U = "M3U Playlist (*.m3u *.M3U)";
const char* const SAVE_PLS = "PLS Playlist (*.pls *.PLS)";

class Guard {
 public:
  explicit Guard(bool& flag) : flag_(flag) { flag_ = true; }
  ~Guard() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

std::string LoadPlaylistDialog(QWidget* owner) {
  if (loadShowing) return {};
  Guard guard(loadShowing);
  QFileDialog dialog(owner, "Load Playlist");
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(QString(LOAD_FILTERS).split(";;"));
  dialog.setDefaultSuffix("pls");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string name = dialog.selectedFiles().first().toStdString();
  int result = 1;
  switch (PlaylistFormatOf(name)) {
    case PLAYLIST_FORMAT_PLS:
      result = PlaylistLoadPls(name, PLAYLIST_REPLACE);
      break;
    case PLAYLIST_FORMAT_M3U:
      result = PlaylistLoadM3u(name, PLAYLIST_REPLACE);
      break;
    default:
      break;
  }
  return result == 0 ? name : std::string();
}

std::string SavePlaylistDialog(QWidget* owner) {
  if (saveShowing) return {};
  Guard guard(saveShowing);
  QFileDialog dialog(owner, "Save playlist");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({SAVE_M3U, SAVE_PLS});
  dialog.setDefaultSuffix("m3u");
  // A name typed without an extension takes the one of the chosen type.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
    dialog.setDefaultSuffix(f == SAVE_PLS ? "pls" : "m3u");
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string name = dialog.selectedFiles().first().toStdString();
  const int result = PlaylistFormatOf(name) == PLAYLIST_FORMAT_PLS ? PlaylistSavePls(name, true)
                                                                   : PlaylistSaveM3u(name);
  if (result != 0) {
    QMessageBox::critical(
        owner, "Error",
        QString("Could not write the playlist to %1").arg(QString::fromStdString(name)));
    return {};
  }
  return name;
}

}  // namespace plovex
