// The preferences sheet "Plovex - Preferences": eight pages over the fields of `settings`. A page
// is built, and copies its fields into its controls, the first time it is shown; OK and Apply
// copy every built page's controls back and apply them at once. The sheet opens at the page last
// shown during this run.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QTabWidget;
class QPushButton;

namespace plovex {

class PreferencesSheet : public QDialog {
 public:
  explicit PreferencesSheet(QWidget* owner, int startPage);
  // Shows a page, building it first when it is new.
  void ShowPage(int index);
  // Copies every built page back into the settings and applies them (the Apply button).
  void Apply();
  bool PageBuilt(int index) const;
  QTabWidget* Tabs() const { return tabs_; }

 private:
  void BuildPage(int index);
  QTabWidget* tabs_ = nullptr;
  QPushButton* applyButton_ = nullptr;
  std::function<void()> apply_[8];
  bool built_[8] = {};
};

// Runs the sheet modally over owner, at the start page; when it closes, in any way, the settings
// are saved (without the playlist). Returns the dialog's result.
int PreferencesDialog(QWidget* owner);

// The folder browser of the Output page's WAV item: the folder dialog, which tests replace by
// their own (a test seam; the player wires none).
class WavFolderBrowser {
 public:
  virtual ~WavFolderBrowser() = default;
  // Fills path and returns 1 when a folder was chosen; 0 when the browser was cancelled.
  virtual int Browse(QWidget* owner, std::string* path) = 0;
};
// The folder dialog, in force until a test puts its own in.
class WavFolderDialog final : public WavFolderBrowser {
 public:
  int Browse(QWidget* owner, std::string* path) override;
};
// Tests only; null puts the dialog back.
void SetWavFolderBrowser(WavFolderBrowser* browser);
// The setup page's "don't start playing" box, for this run only.
extern bool preferencesAddOnly;

}  // namespace plovex
