#include "ui/tags/tag_editor_dialog.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string_view>
#include <vector>

#include "sources/flac_comment_write.h"
#include "sources/pcm_source.h"
#include "sources/source_cover.h"
#include "sources/source_tags.h"
#include "tags/cover_art.h"
#include "tags/file_info.h"
#include "tags/id3v1.h"
#include "tags/id3v2_write.h"
#include "ui/dialogs/dialog_style.h"

namespace plovex {

namespace {

// ID3v2 texts have no fixed width; these keep a line of the editor readable.
constexpr int V2_TEXT_LIMIT = 250;
constexpr int TRACK_LIMIT = 7;  // "123/456"
constexpr int COVER_PIXELS = 128;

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

// "Could not <what> of <file>": what is "write the ID3 tag", "remove the ID3 tag", ...
void WriteFailed(QWidget* owner, const char* what, const std::string& file,
                 const std::string& why = "") {
  QMessageBox::critical(
      owner, "Error",
      QString("Could not %1 of\n%2\n%3The file was left unchanged.")
          .arg(what, Text(file), why.empty() ? QString() : Text("(" + why + ")\n")));
}

// The ID3v1 genre byte of a genre's name, 255 for a name that is none of them.
uint8_t GenreByte(const std::string& name) {
  for (int g = 0; g < 256; ++g) {
    const std::string_view n = GenreName(static_cast<uint8_t>(g));
    if (!n.empty() && n == name) return static_cast<uint8_t>(g);
  }
  return 255;
}

// The cover, scaled to fit the box; nothing when the file has none (or it is no image Qt reads).
QLabel* CoverLabel(QWidget* parent, const std::string& file) {
  CoverPicture cover;
  if (!ReadFrontCover(file, &cover)) return nullptr;
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(cover.data.data()),
                           static_cast<uint>(cover.data.size())))
    return nullptr;
  auto* label = new QLabel(parent);
  label->setObjectName("tagCover");
  label->setAlignment(Qt::AlignCenter);
  label->setPixmap(
      pixmap.scaled(COVER_PIXELS, COVER_PIXELS, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  label->setToolTip(QString("Front cover, %1 x %2").arg(pixmap.width()).arg(pixmap.height()));
  return label;
}

// Either editor's frame: its caption and, at the top, the file's name, read-only. Returns the
// dialog's layout for the rest.
QVBoxLayout* StartTagDialog(QDialog& dialog, const char* caption, const std::string& file) {
  dialog.setObjectName("tagEditor");
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* name = new QLineEdit(Text(file), &dialog);
  name->setObjectName("tagFile");
  name->setReadOnly(true);
  layout->addWidget(name);
  return layout;
}

// The comment a field of the editor shows and writes, with the field's widget and the text it
// was given (an edit is written only when the text differs from it).
struct CommentField {
  const char* name;
  QWidget* widget;
  QString shown;
  QString Text() const {
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText().trimmed();
    return static_cast<QLineEdit*>(widget)->text();
  }
};

// A FLAC or Ogg file: its comments and facts. A FLAC file's comments are edited (and written
// through its metadata blocks); an Ogg file's are shown read-only.
int SourceTagDialog(QWidget* owner, const std::string& file) {
  std::string why;
  const std::unique_ptr<PcmSource> source = OpenPcmSource(file, &why);
  const bool editable = source && source->Facts().format == SourceFormat::FLAC;
  QDialog dialog(owner);
  QVBoxLayout* layout = StartTagDialog(dialog, "Plovex - File Info", file);
  auto* columns = new QHBoxLayout;
  auto* form = new QFormLayout;
  SourceTags tags;
  ReadSourceTags(file, &tags);
  // The comment shown is COMMENT, else DESCRIPTION; an edit goes to the one shown.
  const bool description = source && CommentValue(source->Facts().comments, "COMMENT").empty() &&
                           !CommentValue(source->Facts().comments, "DESCRIPTION").empty();
  const struct {
    const char* label;
    const char* object;
    const char* comment;
    const std::string& text;
  } rows[] = {{"Title", "tagTitle", "TITLE", tags.title},
              {"Artist", "tagArtist", "ARTIST", tags.artist},
              {"Album", "tagAlbum", "ALBUM", tags.album},
              {"Year", "tagYear", "DATE", tags.year},
              {"Comment", "tagComment", description ? "DESCRIPTION" : "COMMENT", tags.comment},
              {"Genre", "tagGenre", "GENRE", tags.genre},
              {"Track", "tagTrack", "TRACKNUMBER", tags.track}};
  std::vector<CommentField> fields;
  for (const auto& r : rows) {
    QWidget* widget = nullptr;
    if (editable && std::string_view(r.comment) == "GENRE") {
      // Any genre text, with the list's names to pick from.
      auto* genre = new QComboBox(&dialog);
      for (uint8_t g : GenresInListOrder()) genre->addItem(Text(std::string(GenreName(g))));
      genre->setEditable(true);
      genre->setCurrentIndex(-1);
      genre->setEditText(Text(r.text));
      widget = genre;
    } else {
      auto* edit = new QLineEdit(Text(r.text), &dialog);
      edit->setReadOnly(!editable);
      widget = edit;
    }
    widget->setObjectName(r.object);
    form->addRow(r.label, widget);
    fields.push_back({r.comment, widget, {}});
    fields.back().shown = fields.back().Text();
  }
  if (!editable) {
    auto* note = new QLabel("The tags of Ogg files are shown here, not edited.", &dialog);
    note->setObjectName("tagReadOnlyNote");
    note->setWordWrap(true);
    form->addRow(note);
  }
  columns->addLayout(form, 3);
  auto* group =
      new QGroupBox(source ? SourceFormatName(source->Facts().format) : "File info", &dialog);
  auto* groupLayout = new QVBoxLayout(group);
  auto* infoText = new QPlainTextEdit(group);
  infoText->setObjectName("tagInfo");
  infoText->setReadOnly(true);
  struct stat st {};
  const int64_t size = stat(file.c_str(), &st) == 0 ? st.st_size : 0;
  const std::string text = source ? SourceInfoText(source->Facts(), size) : why;
  infoText->setPlainText(QString::fromStdString(text).replace("\r\n", "\n"));
  infoText->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The widest line: a FLAC file's MD5.
  infoText->setMinimumWidth(
      infoText->fontMetrics().horizontalAdvance("MD5: 0123456789abcdef0123456789abcdef") + 24);
  infoText->setMinimumHeight(infoText->fontMetrics().lineSpacing() * 12);
  groupLayout->addWidget(infoText);
  if (QLabel* cover = CoverLabel(group, file)) groupLayout->addWidget(cover);
  columns->addWidget(group, 2);
  layout->addLayout(columns);
  auto* buttons = new QHBoxLayout;
  if (editable) {
    auto* save = new QPushButton("Save", &dialog);
    save->setObjectName("tagSave");
    save->setDefault(true);
    buttons->addWidget(save);
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
      std::vector<CommentEdit> edits;
      for (const CommentField& f : fields) {
        const QString now = f.Text();
        if (now != f.shown) edits.push_back({f.name, now.toStdString()});
      }
      std::string fault;
      if (!edits.empty() && !WriteFlacComments(file, edits, &fault))
        WriteFailed(&dialog, "write the tags", file, fault);
      dialog.accept();
    });
  }
  auto* close = new QPushButton(editable ? "Cancel" : "Close", &dialog);
  close->setObjectName("tagCancel");
  close->setDefault(!editable);
  if (!editable) buttons->addStretch(1);
  buttons->addWidget(close);
  if (editable) buttons->addStretch(1);
  layout->addLayout(buttons);
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  if (editable) fields.front().widget->setFocus();
  ApplyDialogStyle(dialog);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

}  // namespace

int TagEditorDialog(QWidget* owner, const std::string& file) {
  const SourceFormat kind = SniffFile(file);
  if (kind == SourceFormat::FLAC || kind == SourceFormat::VORBIS || kind == SourceFormat::OPUS)
    return SourceTagDialog(owner, file);
  const FileInfo info = ReadFileInfo(file);
  // A file led by an ID3v2 tag of 2.3 or 2.4 is edited there, the ID3v1 tag kept in step; any
  // other file (no ID3v2 tag, or one of 2.2) has its ID3v1 tag edited as it always was.
  const bool v2 = info.opened && (info.id3v2Major == 3 || info.id3v2Major == 4);
  QDialog dialog(owner);
  QVBoxLayout* layout = StartTagDialog(dialog, "Plovex - ID3 Tag Editor", file);

  auto* columns = new QHBoxLayout;
  auto* form = new QFormLayout;
  auto pick = [&](const std::string& fromV2, const std::string& fromV1) {
    return v2 ? fromV2 : fromV1;
  };
  const int limit = v2 ? V2_TEXT_LIMIT : TAG_TEXT_LIMIT;
  QLineEdit* title = Field(&dialog, "tagTitle", pick(info.v2.title, info.tag.title), limit);
  QLineEdit* artist = Field(&dialog, "tagArtist", pick(info.v2.artist, info.tag.artist), limit);
  QLineEdit* album = Field(&dialog, "tagAlbum", pick(info.v2.album, info.tag.album), limit);
  QLineEdit* year = Field(&dialog, "tagYear", pick(info.v2.year, info.tag.year), TAG_YEAR_LIMIT);
  QLineEdit* comment = Field(&dialog, "tagComment", pick(info.v2.comment, info.tag.comment), limit);
  QLineEdit* track = Field(&dialog, "tagTrack", info.v2.track, TRACK_LIMIT);
  track->setEnabled(v2);
  auto* genre = new QComboBox(&dialog);
  genre->setObjectName("tagGenre");
  for (uint8_t g : GenresInListOrder()) {
    genre->addItem(Text(std::string(GenreName(g))), static_cast<int>(g));
  }
  if (v2) {
    // Any genre text an ID3v2 tag holds, not only the list's.
    genre->setEditable(true);
    genre->setCurrentIndex(-1);
    genre->setEditText(Text(info.v2.genre));
  } else {
    genre->setCurrentIndex(genre->findData(static_cast<int>(info.tag.genre)));
  }
  form->addRow("Title", title);
  form->addRow("Artist", artist);
  form->addRow("Album", album);
  form->addRow("Year", year);
  form->addRow("Comment", comment);
  form->addRow("Genre", genre);
  form->addRow("Track", track);
  QCheckBox* keepV1 = nullptr;
  if (v2) {
    keepV1 = new QCheckBox("Also an ID3v1 tag at the end", &dialog);
    keepV1->setObjectName("tagV1");
    keepV1->setChecked(info.hasTag);
    form->addRow(QString("ID3v2.%1").arg(info.id3v2Major), keepV1);
  }
  columns->addLayout(form, 3);

  auto* group = new QGroupBox("MPEG info", &dialog);
  auto* groupLayout = new QVBoxLayout(group);
  auto* infoText = new QPlainTextEdit(group);
  infoText->setObjectName("tagInfo");
  infoText->setReadOnly(true);
  infoText->setPlainText(QString::fromStdString(info.infoText).replace("\r\n", "\n"));
  // Every line of a LAME file's text (about twenty) without scrolling.
  infoText->setLineWrapMode(QPlainTextEdit::NoWrap);
  infoText->setMinimumWidth(
      infoText->fontMetrics().horizontalAdvance("Delay: 0000, padding: 0000 samples") + 24);
  infoText->setMinimumHeight(infoText->fontMetrics().lineSpacing() * 20);
  groupLayout->addWidget(infoText);
  if (info.id3v2Major > 0) {
    if (QLabel* cover = CoverLabel(group, file)) groupLayout->addWidget(cover);
  }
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

  auto v1FromFields = [&] {
    Id3v1Tag tag;
    tag.title = title->text().toStdString();
    tag.artist = artist->text().toStdString();
    tag.album = album->text().toStdString();
    tag.year = year->text().toStdString();
    tag.comment = comment->text().toStdString();
    if (v2) {
      tag.genre = GenreByte(genre->currentText().toStdString());
    } else {
      tag.genre =
          genre->currentIndex() < 0 ? 255 : static_cast<uint8_t>(genre->currentData().toInt());
    }
    return tag;
  };
  auto v2FromFields = [&] {
    Id3v2Fields f;
    f.title = title->text().toStdString();
    f.artist = artist->text().toStdString();
    f.album = album->text().toStdString();
    f.year = year->text().toStdString();
    f.comment = comment->text().toStdString();
    f.genre = genre->currentText().trimmed().toStdString();
    f.track = track->text().trimmed().toStdString();
    return f;
  };
  QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
    const Id3v1Tag tag = v1FromFields();
    if (!v2) {
      if (WriteTag(file, tag) != 0) WriteFailed(&dialog, "write the ID3 tag", file);
    } else {
      const Id3v1Step step = keepV1->isChecked() ? Id3v1Step::WRITE
                             : info.hasTag       ? Id3v1Step::REMOVE
                                                 : Id3v1Step::KEEP;
      std::string why;
      if (WriteId3v2Texts(file, v2FromFields(), step, tag, &why) != 0)
        WriteFailed(&dialog, "write the ID3 tag", file, why);
    }
    dialog.accept();
  });
  QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
    if (!v2) {
      if (RemoveTag(file) != 0) WriteFailed(&dialog, "remove the ID3 tag", file);
    } else {
      // The texts go from both tags; the ID3v2 tag's other frames (pictures, lyrics) stay.
      std::string why;
      if (WriteId3v2Texts(file, Id3v2Fields{}, Id3v1Step::REMOVE, Id3v1Tag{}, &why) != 0)
        WriteFailed(&dialog, "remove the ID3 tag", file, why);
    }
    dialog.accept();
  });
  // Escape and the window's close button reject the dialog as "Cancel" does.
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  title->setFocus();  // not the read-only file name
  ApplyDialogStyle(dialog);
  return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

}  // namespace plovex
