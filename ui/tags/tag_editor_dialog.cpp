#include "ui/tags/tag_editor_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "tags/file_info.h"
#include "tags/id3v1.h"
#include "ui/dialogs/dialog_style.h"

namespace plovex {

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

QLineEdit* Field(QDialog* d, const char* name, const std::string& text, int limit) {
  auto* e = new QLineEdit(d);
  e->setObjectName(name);
  e->setMaxLength(limit);
  e->setText(Text(text));
  return e;
}

void WriteFailed(QWidget* owner, const std::string& file, bool removing) {
  QMessageBox::critical(owner, "Error",
                        QString("Could not %1 the ID3 tag of\n%2\nThe file was left unchanged.")
                            .arg(removing ? "remove" : "write", Text(file)));
}

}  // namespace

int TagEditorDialog(QWidget* owner, const std::string& file) {
  const FileInfo info = ReadFileInfo(file);
  QDialog dialog(owner);
  dialog.setObjectName("tagEditor");
  dialog.setWindowTitle("Plovex - ID3 Tag Editor");
  auto* layout = new QVBoxLayout(&dialog);

  auto* name = new QLineEdit(Text(file), &dialog);
  name->setObjectName("tagFile");
  name->setReadOnly(true);
  layout->addWidget(name);

  auto* columns = new QHBoxLayout;
  auto* form = new QFormLayout;
  QLineEdit* title = Field(&dialog, "tagTitle", info.tag.title, TAG_TEXT_LIMIT);
  QLineEdit* artist = Field(&dialog, "tagArtist", info.tag.artist, TAG_TEXT_LIMIT);
  QLineEdit* album = Field(&dialog, "tagAlbum", info.tag.album, TAG_TEXT_LIMIT);
  QLineEdit* year = Field(&dialog, "tagYear", info.tag.year, TAG_YEAR_LIMIT);
  QLineEdit* comment = Field(&dialog, "tagComment", info.tag.comment, TAG_TEXT_LIMIT);
  auto* genre = new QComboBox(&dialog);
  genre->setObjectName("tagGenre");
  for (uint8_t g : GenresInListOrder()) {
    genre->addItem(Text(std::string(GenreName(g))), static_cast<int>(g));
  }
  genre->setCurrentIndex(genre->findData(static_cast<int>(info.tag.genre)));
  form->addRow("Title", title);
  form->addRow("Artist", artist);
  form->addRow("Album", album);
  form->addRow("Year", year);
  form->addRow("Comment", comment);
  form->addRow("Genre", genre);
  columns->addLayout(form, 3);

  auto* group = new QGroupBox("MPEG info", &dialog);
  auto* groupLayout = new QVBoxLayout(group);
  auto* infoText = new QPlainTextEdit(group);
  infoText->setObjectName("tagInfo");
  infoText->setReadOnly(true);
  infoText->setPlainText(QString::fromStdString(info.infoText).replace("\r\n", "\n"));
  infoText->setMinimumWidth(180);
  groupLayout->addWidget(infoText);
  columns->addWidget(group, 2);
  layout->addLayout(columns);

  auto* buttons = new QHBoxLayout;
  auto* save = new QPushButton("Save", &dialog);
  save->setObjectName("tagSave");
  save->setDefault(true);
  auto* cancel = new QPushButton("Cancel", &dialog);
  cancel->setObjectName("tagCancel");
  auto* remove = new QPushButton("Remove ID3", &dialog);
  remove->setObjectName("tagRemove");
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  buttons->addWidget(remove);
  layout->addLayout(buttons);

  QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
    Id3v1Tag tag;
    tag.title = title->text().toStdString();
    tag.artist = artist->text().toStdString();
    tag.album = album->text().toStdString();
    tag.year = year->text().toStdString();
    tag.comment = comment->text().toStdString();
    tag.genre =
        genre->currentIndex() < 0 ? 255 : static_cast<uint8_t>(genre->currentData().toInt());
    if (WriteTag(file, tag) != 0) WriteFailed(&dialog, file, false);
    dialog.accept();
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    if (RemoveTag(file) != 0) WriteFailed(&dialog, file, true);
    dialog.accept();
  });
  // Escape and the window's close button reject the dialog as "Cancel" does.
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  title->setFocus();  // not the read-only file name
  ApplyDialogStyle(dialog);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

}  // namespace plovex
