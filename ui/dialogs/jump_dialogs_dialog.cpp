// The jump dialogs as Qt dialogs in the player's dialog look.
#include "playlist/playlist.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/dialogs/jump_dialogs.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <vector>

namespace plovex {

namespace {

// The box is made without a parent; the layout the caller adds it to hands it to the dialog. Being
// the default button, jump also answers Enter typed in a line edit.
QDialogButtonBox* JumpButtons(QDialog& dialog, const char* ok) {
  auto* buttons = new QDialogButtonBox;
  QPushButton* jump = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  jump->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

// The lines of the list that match the filter; the lines themselves are made once per dialog.
class MatchModel : public QAbstractListModel {
 public:
  // Copies the text of each entry up front, so filtering at each keystroke works on these strings
  // and does not go back to the playlist.
  MatchModel() {
    const int32_t count = PlaylistCount();
    lines_.reserve(count);
    std::string line;
    for (int32_t i = 0; i < count; ++i) {
      PlaylistGetEntryLine(i, nullptr, &line);
      lines_.push_back(QString::fromStdString(line));
    }
    SetFilter(QString());
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(matches_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return lines_[matches_[index.row()]];
  }
  // Any part of the line, without regard to case; an empty filter matches every line.
  void SetFilter(const QString& filter) {
    // The reset makes the view drop its current index and selection, so a caller that wants to
    // keep the chosen entry must note it first.
    beginResetModel();
    matches_.clear();
    // Going upwards keeps matches_ sorted by entry, which the binary search in RowOf relies on.
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i)
      if (filter.isEmpty() || lines_[i].contains(filter, Qt::CaseInsensitive))
        matches_.push_back(i);
    endResetModel();
  }
  // Accepts the row -1 of an invalid index and answers -1, so callers need not test for "nothing
  // chosen" first.
  int EntryOf(int row) const {
    return row >= 0 && row < static_cast<int>(matches_.size()) ? matches_[row] : -1;
  }
  // The reverse of EntryOf. With matches_ holding 2, 5, 9, entry 5 is row 1; for entry 6 the
  // search stops at 9, which differs, so the result is -1.
  int RowOf(int entry) const {
    auto it = std::lower_bound(matches_.begin(), matches_.end(), entry);
    return it != matches_.end() && *it == entry ? static_cast<int>(it - matches_.begin()) : -1;
  }

 private:
  // Indexed by playlist entry; matches_ maps a row of the view to an index in here.
  std::vector<QString> lines_;
  std::vector<int> matches_;
};

// Up, down and page keys typed into the filter move through the list instead.
class FilterKeys : public QObject {
 public:
  explicit FilterKeys(QListView* list) : list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(event);
    switch (k->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // The list handles the key while the keyboard focus stays in the filter; returning true
        // keeps the line edit from acting on it as well.
        QCoreApplication::sendEvent(list_, event);
        return true;
      default:
        return false;
    }
  }

 private:
  QListView* list_;
};

}  // namespace

int JumpToTimeDialog(QWidget* owner, int lengthSeconds, int outputMs) {
  QDialog dialog(owner);
  dialog.setWindowTitle("Jump to time");
  auto* layout = new QVBoxLayout(&dialog);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Track length:"), 0, 0);
  grid->addWidget(new QLabel(QString::fromStdString(JumpLengthText(lengthSeconds))), 0, 1);
  auto* minutes = new QLineEdit(QString::fromStdString(JumpMinutesText(outputMs)));
  auto* seconds = new QLineEdit(QString::fromStdString(JumpSecondsText(outputMs)));
  minutes->setObjectName("minutes");
  seconds->setObjectName("seconds");
  auto* minutesLabel = new QLabel("&Minutes");
  auto* secondsLabel = new QLabel("&Seconds");
  minutesLabel->setBuddy(minutes);
  secondsLabel->setBuddy(seconds);
  grid->addWidget(minutesLabel, 1, 0);
  grid->addWidget(minutes, 1, 1);
  grid->addWidget(secondsLabel, 2, 0);
  grid->addWidget(seconds, 2, 1);
  layout->addLayout(grid);
  layout->addWidget(JumpButtons(dialog, "&Jump"));
  ApplyDialogStyle(dialog);
  minutes->setFocus();
  minutes->selectAll();
  // The fields belong to the dialog, a local of this function, so they can still be read after
  // exec returns.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return JumpTimeFromTexts(minutes->text().toStdString(), seconds->text().toStdString());
}

int JumpToFileDialog(QWidget* owner) {
  QDialog dialog(owner);
  dialog.setWindowTitle("Jump to file");
  auto* layout = new QVBoxLayout(&dialog);
  auto* filterLabel = new QLabel("&Find:");
  auto* filter = new QLineEdit;
  filter->setObjectName("filter");
  filterLabel->setBuddy(filter);
  auto* row = new QHBoxLayout;
  row->addWidget(filterLabel);
  row->addWidget(filter);
  layout->addLayout(row);
  // The view does not take ownership of the model; as a local it lasts through exec, and so does
  // the key filter below.
  MatchModel model;
  auto* list = new QListView;
  list->setModel(&model);
  list->setUniformItemSizes(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setMinimumSize(420, 300);
  layout->addWidget(list);
  layout->addWidget(JumpButtons(dialog, "&Jump"));
  FilterKeys keys(list);
  filter->installEventFilter(&keys);
  auto select = [&](int entry) {
    int r = model.RowOf(entry);
    // An entry that the filter hides falls back to the first match; with no match at all nothing
    // gets selected.
    if (r < 0 && model.rowCount(QModelIndex()) > 0) r = 0;
    if (r < 0) return;
    QModelIndex line = model.index(r);
    list->setCurrentIndex(line);
    list->scrollTo(line, QAbstractItemView::PositionAtCenter);
  };
  // While typing, the entry chosen so far stays chosen when it still matches; else the first
  // match is.
  QObject::connect(filter, &QLineEdit::textChanged, &dialog, [&](const QString& text) {
    // Read before SetFilter, because the row has a meaning only in the old matches_ and the reset
    // clears the current index.
    int chosen = model.EntryOf(list->currentIndex().row());
    model.SetFilter(text);
    select(chosen);
  });
  QObject::connect(list, &QListView::doubleClicked, &dialog, &QDialog::accept);
  ApplyDialogStyle(dialog);
  // A move by 0 yields the current entry, which the dialog opens on.
  select(PlaylistMoveCurrent(0));
  filter->setFocus();
  if (dialog.exec() != QDialog::Accepted) return -1;
  QModelIndexList chosen = list->selectionModel()->selectedIndexes();
  // A row counts matches, not entries, so it goes through EntryOf. With no match the selection is
  // empty and the result is -1.
  return chosen.isEmpty() ? -1 : model.EntryOf(chosen.first().row());
}

}  // namespace plovex
