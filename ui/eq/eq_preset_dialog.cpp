/*
 * Builds the modal dialogs that choose a name from a list or take a typed one, and hands the name
 * back without loading or saving anything itself. Both sort their own copy of the names first and
 * then fill the list from it, so a row number is also an index into that copy. Selection changes
 * drive the rest through signals: they enable the action button in one dialog and fill the edit
 * box in the other.
 */
#include "ui/eq/eq_preset_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/paths.h"
#include "ui/dialogs/dialog_style.h"

namespace plovex {

namespace {

// Counted in QString's UTF-16 units, so the UTF-8 name returned can be longer than 256 bytes.
constexpr int PRESET_NAME_LIMIT = 256;

// Rows keep the order of names, and callers index names by row, so neither may be reordered
// afterwards. The dialog owns the list.
QListWidget* NameList(QDialog* dialog, const std::vector<std::string>& names) {
  auto* list = new QListWidget(dialog);
  list->setObjectName("presetNames");
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const std::string& n : names) list->addItem(QString::fromStdString(n));
  list->setMinimumSize(220, 180);
  return list;
}

int FindName(const std::vector<std::string>& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsNoCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

// The first name that begins with text, letter case aside; -1 for none or an empty text.
int FindPrefix(const std::vector<std::string>& names, std::string_view text) {
  // An empty prefix would match the first name, and clearing the box would then select it.
  if (text.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i) {
    // With "Pop", "Rock" and "Rock 2", the text "ro" gives 1. The size test keeps a shorter name
    // from being compared with a longer text.
    if (names[i].size() >= text.size() && EqualsNoCase(names[i].substr(0, text.size()), text)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Select(QListWidget* list, int row) {
  if (row < 0) {
    list->clearSelection();
    // Clearing the selection alone would leave a current row, and the dialogs read currentRow() to
    // learn whether a name is chosen.
    list->setCurrentRow(-1);
    return;
  }
  list->setCurrentRow(row);
  list->scrollToItem(list->item(row));
}

// The action and "&Cancel" buttons under a name list: the action is the default button and, like
// a double click in the list, accepts the dialog.
QPushButton* AddActionButtons(QDialog& dialog, QVBoxLayout& layout, QListWidget& list,
                              const char* action) {
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* act = buttons->addButton(action, QDialogButtonBox::AcceptRole);
  act->setObjectName("presetAction");
  act->setDefault(true);
  QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  cancel->setObjectName("presetCancel");
  layout.addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // This goes straight to accept() and does not depend on the action button being enabled, so
  // callers check their result again after exec().
  QObject::connect(&list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  return act;
}

}  // namespace

void SortPresetNames(std::vector<std::string>& names) {
  // A stable sort keeps names that differ only in letter case in the order they were passed in.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
  });
}

std::optional<std::string> PresetListDialog(QWidget* owner, const char* title, const char* button,
                                            std::vector<std::string> names,
                                            std::string_view preselect) {
  SortPresetNames(names);
  QDialog dialog(owner);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  QListWidget* list = NameList(&dialog, names);
  layout->addWidget(list);
  QPushButton* act = AddActionButtons(dialog, *layout, *list, button);
  auto update = [&] { act->setEnabled(list->currentRow() >= 0); };
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, update);
  Select(list, FindName(names, preselect));
  // Needed even after Select: when nothing matches, the row may already be -1, and then no signal
  // comes to disable the button.
  update();
  ApplyDialogStyle(dialog);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return names[static_cast<size_t>(list->currentRow())];
}

std::optional<std::string> PresetSaveDialog(QWidget* owner, const char* title,
                                            std::vector<std::string> names,
                                            std::string_view initial) {
  SortPresetNames(names);
  QDialog dialog(owner);
  dialog.setWindowTitle(title);
  auto* layout = new QVBoxLayout(&dialog);
  QListWidget* list = NameList(&dialog, names);
  layout->addWidget(list);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("presetName");
  edit->setMaxLength(PRESET_NAME_LIMIT);
  layout->addWidget(edit);
  QPushButton* save = AddActionButtons(dialog, *layout, *list, "&Save");
  // A choice in the list fills the box; typing in the box moves the choice.
  bool typing = false;
  QObject::connect(list, &QListWidget::currentRowChanged, &dialog, [&](int row) {
    // Typing "ro" selects "Rock"; without the flag that selection would write "Rock" over the text
    // still being typed.
    if (typing || row < 0) return;
    edit->setText(QString::fromStdString(names[static_cast<size_t>(row)]));
  });
  QObject::connect(edit, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
    save->setEnabled(!text.isEmpty());
    typing = true;
    Select(list, FindPrefix(names, text.toStdString()));
    typing = false;
  });
  // Set after the signals are connected, so the initial text also selects its match in the list.
  // The size is passed because a string_view need not end in a null.
  edit->setText(QString::fromUtf8(initial.data(), static_cast<int>(initial.size())));
  // An empty initial text changes nothing in the box, so textChanged does not fire and the button
  // has to be set here.
  save->setEnabled(!edit->text().isEmpty());
  edit->setFocus();
  // With the whole text selected, the first key typed replaces the suggested name.
  edit->selectAll();
  ApplyDialogStyle(dialog);
  if (dialog.exec() != QDialog::Accepted || edit->text().isEmpty()) return std::nullopt;
  // A name already in the list is returned just like a new one; the dialog does not ask about
  // replacing it.
  return edit->text().toStdString();
}

}  // namespace plovex
