/*
 * Runs the modal dialogs that read a playlist file into the list or write the list to one. In
 * both, the name passed to PlaylistFormatOf picks the reader or writer; the chosen filter matters
 * only through the suffix it lends a bare name. A flag for each dialog, held by Guard, turns a
 * second call away while the first is still inside exec().
 */
#include "ui/editor/playlist_files_dialog.h"

#include "playlist/playlist_editor.h"
#include "playlist/playlist_files.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace plovex {

namespace {

// exec() runs its own event loop, so a command can call in again while a dialog is open; such a
// call finds the flag set and returns an empty name.
bool loadShowing = false;
bool saveShowing = false;

// Patterns for both letter cases: the file system tells "a.PLS" from "a.pls".
const char* const LOAD_FILTERS =
    "Playlist (*.pls *.m3u *.m3u8 *.xspf *.PLS *.M3U *.M3U8 *.XSPF);;PLS Playlist (*.pls *.PLS);;"
    "M3U Playlist (*.m3u *.M3U);;M3U8 Playlist (*.m3u8 *.M3U8);;XSPF Playlist (*.xspf *.XSPF);;"
    "All files (*)";
const char* const SAVE_M3U = "M3U Playlist (*.m3u *.M3U)";
const char* const SAVE_PLS = "PLS Playlist (*.pls *.PLS)";
const char* const SAVE_M3U8 = "M3U8 Playlist (*.m3u8 *.M3U8)";
const char* const SAVE_XSPF = "XSPF Playlist (*.xspf *.XSPF)";

// The extension a save dialog's type stands for.
const char* SuffixOf(const QString& filter) {
  // The whole filter text is compared, so setNameFilters must be given these same constants; any
  // other text counts as m3u.
  if (filter == SAVE_PLS) return "pls";
  if (filter == SAVE_M3U8) return "m3u8";
  if (filter == SAVE_XSPF) return "xspf";
  return "m3u";
}

class Guard {
 public:
  // Test the flag before building a Guard: a second one on the same flag would clear it while the
  // first still needs it. The destructor covers the early returns.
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
  // Stays 1, a failure, when the format matches no case, so such a file is not loaded and the
  // result is empty.
  int result = 1;
  switch (PlaylistFormatOf(name)) {
    case PLAYLIST_FORMAT_PLS:
      result = PlaylistLoadPls(name, PLAYLIST_REPLACE);
      break;
    case PLAYLIST_FORMAT_M3U:
    case PLAYLIST_FORMAT_M3U8:
      result = PlaylistLoadM3u(name, PLAYLIST_REPLACE);
      break;
    case PLAYLIST_FORMAT_XSPF:
      result = PlaylistLoadXspf(name, PLAYLIST_REPLACE);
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
  dialog.setNameFilters({SAVE_M3U, SAVE_PLS, SAVE_M3U8, SAVE_XSPF});
  // Fits SAVE_M3U, the first filter; once SAVE_XSPF is chosen, "mix" becomes "mix.xspf" instead.
  dialog.setDefaultSuffix("m3u");
  // A name typed without an extension takes the one of the chosen type.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& f) { dialog.setDefaultSuffix(SuffixOf(f)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const std::string name = dialog.selectedFiles().first().toStdString();
  int result = 0;
  switch (PlaylistFormatOf(name)) {
    case PLAYLIST_FORMAT_PLS:
      result = PlaylistSavePls(name, true);
      break;
    case PLAYLIST_FORMAT_M3U8:
      result = PlaylistSaveM3u8(name);
      break;
    case PLAYLIST_FORMAT_XSPF:
      result = PlaylistSaveXspf(name);
      break;
    // Plain M3U and any format without a case of its own are both written as M3U, under the name
    // as given.
    default:
      result = PlaylistSaveM3u(name);
  }
  if (result != 0) {
    QMessageBox::critical(
        owner, "Error",
        QString("Could not write the playlist to %1").arg(QString::fromStdString(name)));
    return {};
  }
  return name;
}

}  // namespace plovex
