// The tag editor on the offscreen platform: what it shows, and what Save, Remove ID3 and Cancel
// do to a real file, also when the file cannot be written.
#include "ui/tags/tag_editor_dialog.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <functional>
#include <iterator>

#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tags/id3v2.h"
#include "tests/decoder/encoded_files.h"
#include "tests/tags/id3v2_fixtures.h"
#include "tests/ui/next_modal.h"
#include "ui/tags/tag_edits.h"

namespace plovex {
namespace {

// Closes the message box that follows and keeps its text.
void TakeMessage(std::string* text) {
  // The handler runs later, when the next modal dialog opens, so the string behind the pointer
  // must still exist then. Callers arm this before the click that raises the box.
  OnModal([text](QDialog* d) {
    // Any other dialog gives a null cast. The placeholder text then fails the caller's search and
    // shows up in its failure output.
    auto* box = qobject_cast<QMessageBox*>(d);
    *text = box ? box->text().toStdString() : "not a message box";
    // Done for either kind of dialog, because one left open would keep the test waiting.
    d->reject();
  });
}

// The name is the Qt object name given to the widget in the dialog. findChild returns null when no
// child has both that name and this type, and the callers use the result directly, so a renamed
// field must be renamed here too.
QLineEdit* Edit(QDialog* d, const char* name) {
  return d->findChild<QLineEdit*>(name);
}
// Null for a missing button. The Opus test relies on that to prove there is no Save button.
QPushButton* Button(QDialog* d, const char* name) {
  return d->findChild<QPushButton*>(name);
}

// One MPEG-1 Layer III header (128 kbit/s, 44.1 kHz, joint stereo) and filler.
std::string Audio() {
  // 4 + 5000 = 5004 bytes. The filler holds no 0xFF, so the first frame header is also the only
  // place that can look like one.
  return std::string("\xFF\xFB\x90\x44", 4) + std::string(5000, '\x11');
}

// Each test gets a fresh directory and a path inside it. The path is only a name until Write
// creates the file, which is how a test decides what the file starts with.
class TagEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/plovex-tagedit-XXXXXX";
    dir = mkdtemp(tmpl);
    // The spaces matter to the shell commands below, which quote the path, and the whole name is
    // what the untagged test expects as title.
    file = dir + "/Artist - Song.mp3";
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // Opening truncates what an earlier pass wrote, and the temporary stream is closed at the end of
  // the statement, so the bytes can be read back by the next one.
  void Write(const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
  // A file that cannot be opened reads as an empty string, so a test that expects the file to be
  // gone asks access() instead.
  std::string Read() {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir, file;
};

// The handler is set up first because TagEditorDialog does not return until the dialog is closed,
// which the click on Save inside the handler does. What was written is then checked twice: as raw
// bytes and through ReadTag.
TEST_F(TagEditorTest, ShowsTheTagAndInfoAndSavesTheEdits) {
  Id3v1Tag t;
  t.title = "Old";
  t.artist = "Someone";
  t.genre = 255;
  Write(Audio() + BuildTag(t));
  OnModal([this](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Plovex - ID3 Tag Editor");
    EXPECT_EQ(Edit(d, "tagFile")->text().toStdString(), file);
    EXPECT_TRUE(Edit(d, "tagFile")->isReadOnly());
    EXPECT_EQ(d->focusWidget(), Edit(d, "tagTitle")) << "typing goes to the title";
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "Old");
    EXPECT_EQ(Edit(d, "tagArtist")->text(), "Someone");
    // The limits are the fixed sizes of the ID3v1 fields, 30 bytes for the title and 4 for the
    // year. A file with an ID3v2 tag gets a larger title limit, as a later test checks.
    EXPECT_EQ(Edit(d, "tagTitle")->maxLength(), 30);
    EXPECT_EQ(Edit(d, "tagYear")->maxLength(), 4);
    auto* genre = d->findChild<QComboBox*>("tagGenre");
    EXPECT_EQ(genre->currentIndex(), -1) << "genre 255 selects nothing";
    EXPECT_EQ(genre->count(), 116);
    // The position in the list is not the genre number: number 0 in ID3v1 is Blues, yet the first
    // entry here is Acid. Code must therefore translate between the two when loading and saving.
    EXPECT_EQ(genre->itemText(0), "Acid");
    const QString info = d->findChild<QPlainTextEdit*>("tagInfo")->toPlainText();
    // 5004 bytes of audio and a 128-byte tag make 5132. At 128 kbit/s that is about 0.3 seconds,
    // shown as 0.
    EXPECT_TRUE(info.startsWith("Size: 5132 bytes\nLength: 0 seconds\nMPEG 1.0 layer 3\n"))
        << info.toStdString();
    EXPECT_TRUE(info.contains("44100hz Stereo")) << info.toStdString();
    Edit(d, "tagTitle")->setText("New Title");
    // UTF-8 for three characters in five bytes. The same bytes must come back from ReadTag below,
    // so the conversion for the tag has to work in both directions.
    Edit(d, "tagAlbum")->setText("\xC3\x89t\xC3\xA9");
    Edit(d, "tagYear")->setText("1999");
    // Chosen by text, since the index says nothing about the number. Were the text missing,
    // findText would give -1 and the saved genre would not be 17.
    genre->setCurrentIndex(genre->findText("Rock"));
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  const std::string after = Read();
  // One tag's length beyond the audio. Had Save appended without looking for the old tag, the
  // difference would be 256.
  ASSERT_EQ(after.size(), Audio().size() + 128) << "the tag is written over the old one";
  EXPECT_EQ(after.substr(0, Audio().size()), Audio());
  Id3v1Tag back;
  ASSERT_TRUE(ReadTag(file, &back));
  EXPECT_EQ(back.title, "New Title");
  // The handler never touched the artist, so this shows that unedited fields are carried over.
  EXPECT_EQ(back.artist, "Someone");
  EXPECT_EQ(back.album, "\xC3\x89t\xC3\xA9");
  EXPECT_EQ(back.year, "1999");
  EXPECT_EQ(back.genre, 17);
}

TEST_F(TagEditorTest, AnUntaggedFileIsSavedWithItsNameAsTitleAndGenre255) {
  Write(Audio());
  OnModal([](QDialog* d) {
    // Without a tag the title field is filled from the file name, extension included. Its 17
    // characters fit the 30-byte field, so it comes back whole.
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "Artist - Song.mp3");
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  Id3v1Tag back;
  ASSERT_TRUE(ReadTag(file, &back));
  EXPECT_EQ(back.title, "Artist - Song.mp3");
  // No genre was selected, and that is stored as 255, the same value that selects nothing when it
  // is read.
  EXPECT_EQ(back.genre, 255);
  EXPECT_EQ(Read().size(), Audio().size() + 128);
}

// Three dialogs run on one file in a fixed order: the two that must not write come first, so the
// tag is still there for the removal and one copy of the bytes serves both comparisons.
TEST_F(TagEditorTest, RemoveCutsTheTagAndCancelOrEscapeWriteNothing) {
  Id3v1Tag t;
  t.title = "Gone";
  Write(Audio() + BuildTag(t));
  const std::string before = Read();
  OnModal([](QDialog* d) {
    // The edit makes the check meaningful: if Cancel saved by mistake, the bytes would differ.
    Edit(d, "tagTitle")->setText("Changed");
    Button(d, "tagCancel")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 1);
  EXPECT_EQ(Read(), before);
  OnModal([](QDialog* d) {
    Edit(d, "tagTitle")->setText("Changed");
    d->reject();  // Escape or the window's close button
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 1);
  EXPECT_EQ(Read(), before);
  // Remove ends the dialog with 0 like Save, while leaving without writing gives 1.
  OnModal([](QDialog* d) { Button(d, "tagRemove")->click(); });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  EXPECT_EQ(Read(), Audio());
}

// A write that fails: the file removed while the dialog is open, a file that may not grow (the
// file size limit, which holds for every user), and a read-only file (not for root).
TEST_F(TagEditorTest, AFileThatCannotBeWrittenGivesAMessageAndStaysAsItWas) {
  // Each case spoils the file while the dialog is already open, so that loading succeeds and the
  // write is what fails.
  struct Case {
    const char* what;
    // Called from inside the dialog's handler. After false the dialog is dismissed and the case is
    // passed over without a failure.
    std::function<bool(const std::string&)> prepare;  // false: not possible here
    bool save;                                        // else Remove ID3
    // Decides the final check: the path must still be absent, or the bytes must be unchanged.
    bool removed;
  };
  const Case cases[] = {
      {"removed meanwhile (save)", [](const std::string& f) { return unlink(f.c_str()) == 0; },
       true, true},
      {"removed meanwhile (remove)", [](const std::string& f) { return unlink(f.c_str()) == 0; },
       false, true},
      {"may not grow",
       [](const std::string& f) {
         std::ifstream in(f, std::ios::binary | std::ios::ate);
         // The stream was opened at its end, so the position is the file size.
         const rlim_t size = static_cast<rlim_t>(in.tellg());
         rlimit limit;
         getrlimit(RLIMIT_FSIZE, &limit);
         // Only the soft limit is lowered. The hard limit stays, which lets an ordinary user put
         // the saved value back afterwards. With the limit at 5004 bytes, a tag that would take
         // the file to 5132 cannot be written.
         limit.rlim_cur = size;
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       true, false},
      {"read-only (save)",
       [](const std::string& f) { return geteuid() != 0 && chmod(f.c_str(), 0444) == 0; }, true,
       false},
  };
  // The default action of this signal ends the process. Ignored, it lets the write past the limit
  // fail with an error, which is the path under test.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const Case& c : cases) {
    // Save cases start untagged, so that saving has to make the file grow; writing over an old tag
    // would stay within the size limit. Remove cases need a tag to cut.
    const bool tagged = !c.save;
    Id3v1Tag t;
    t.title = "Kept";
    // Written anew on each pass, because the pass before may have deleted the file.
    Write(tagged ? Audio() + BuildTag(t) : Audio());
    const std::string before = Read();
    bool prepared = false;
    std::string message;
    OnModal([&](QDialog* d) {
      prepared = c.prepare(file);
      if (!prepared) {
        // No write is tried here and so no message will come; returning now keeps a handler from
        // being armed for one.
        d->reject();
        return;
      }
      Edit(d, "tagTitle")->setText("Changed");
      // Armed before the click, since the click can raise the box at once.
      TakeMessage(&message);
      Button(d, c.save ? "tagSave" : "tagRemove")->click();
    });
    const int result = TagEditorDialog(nullptr, file);
    // Both restores come before the check of prepared, so a passed-over case undoes its changes
    // too. Until then the limit holds for every file this process writes. For a removed file chmod
    // just fails, and its result is ignored.
    setrlimit(RLIMIT_FSIZE, &saved);
    chmod(file.c_str(), 0644);
    if (!prepared) continue;
    // 0 even though nothing was written: the result does not report a failed write, the message
    // does.
    EXPECT_EQ(result, 0) << c.what;
    EXPECT_NE(message.find(c.save ? "Could not write the ID3 tag of" : "Could not remove"),
              std::string::npos)
        << c.what << ": " << message;
    EXPECT_NE(message.find(file), std::string::npos) << c.what;
    if (c.removed) {
      EXPECT_NE(access(file.c_str(), F_OK), 0) << c.what << ": nothing is made anew";
    } else {
      EXPECT_EQ(Read(), before) << c.what;
    }
  }
  signal(SIGXFSZ, SIG_DFL);
}

// The file of the issue: an ID3v2 tag and no ID3v1 tag. The editor shows the ID3v2 texts (not
// the file's name), Save writes them there, and the playlist's title follows.
TEST_F(TagEditorTest, AnId3v2FileIsEditedInItsTagAndThePlaylistFollows) {
  using testing::Frame;
  using testing::TextBody;
  // An APIC body in order: text encoding, MIME type with its terminator, picture type 3 for the
  // front cover, an empty description with its terminator, then the data. Zero bytes are appended
  // as single characters because a C string would stop at them. The plain text after the PNG
  // signature is a marker to search for later.
  const std::string picture = std::string(1, '\0') + "image/png" + '\0' + '\x03' + '\0' +
                              std::string("\x89PNG\r\n\x1A\n", 8) + "not really a png";
  Write(testing::Tag(3, Frame(3, "TIT2", TextBody(1, "Old")) +
                            Frame(3, "TPE1", TextBody(0, "Band")) +
                            Frame(3, "TCON", TextBody(0, "Trip-Hop")) + Frame(3, "APIC", picture) +
                            std::string(64, '\0')) +
        Audio());
  // In this format %1 is the artist and %2 the title, as the expected "Band - Old" shows.
  SetSettingsText(settings.titleFormat, "%1 - %2");
  // The playlist is global: emptied here so that entry 0 is this file, and again at the end so
  // nothing is left for later tests.
  PlaylistClear();
  ASSERT_EQ(PlaylistAddFile(file), 0);
  EXPECT_EQ(playlist.entries[0].title, "Band - Old");
  OnModal([](QDialog* d) {
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "Old") << "the ID3v2 title, not the file's name";
    EXPECT_EQ(Edit(d, "tagArtist")->text(), "Band");
    EXPECT_EQ(d->findChild<QComboBox*>("tagGenre")->currentText(), "Trip-Hop");
    EXPECT_GT(Edit(d, "tagTitle")->maxLength(), 30);
    EXPECT_TRUE(Edit(d, "tagTrack")->isEnabled());
    auto* v1 = d->findChild<QCheckBox*>("tagV1");
    ASSERT_NE(v1, nullptr);
    EXPECT_FALSE(v1->isChecked()) << "the file has no ID3v1 tag";
    const QString info = d->findChild<QPlainTextEdit*>("tagInfo")->toPlainText();
    EXPECT_TRUE(info.contains("MPEG 1.0 layer 3")) << info.toStdString();
    EXPECT_TRUE(info.contains("ID3v2.3 tag: ")) << info.toStdString();
    // 45 characters, of which the first 30 end exactly after "thirty". That cut is what the ID3v1
    // tag is expected to hold further down.
    Edit(d, "tagTitle")->setText("A title longer than the thirty bytes of ID3v1");
    Edit(d, "tagTrack")->setText("7");
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  const std::string after = Read();
  // Compared from the end, because the ID3v2 tag in front may have changed its size. A tag added
  // behind the audio would shift these bytes.
  EXPECT_EQ(after.substr(after.size() - Audio().size()), Audio()) << "no ID3v1 tag was added";
  Id3v2Fields v2;
  ASSERT_TRUE(ParseId3v2(reinterpret_cast<const uint8_t*>(after.data()), after.size(), &v2));
  EXPECT_EQ(v2.title, "A title longer than the thirty bytes of ID3v1");
  EXPECT_EQ(v2.track, "7");
  EXPECT_NE(after.find("not really a png"), std::string::npos) << "the picture stays";
  // With one entry in the list the call returns 1. The playlist title is compared after it, not
  // straight after the save.
  EXPECT_EQ(TitlesFollowTag(file), 1);
  EXPECT_EQ(playlist.entries[0].title, "Band - A title longer than the thirty bytes of ID3v1");

  // With the box ticked an ID3v1 tag is added in step; Remove ID3 then clears both.
  OnModal([](QDialog* d) {
    // No text is edited this time, so the new ID3v1 tag must be filled from what the ID3v2 tag
    // already holds.
    d->findChild<QCheckBox*>("tagV1")->setChecked(true);
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  Id3v1Tag back;
  ASSERT_TRUE(ReadTag(file, &back));
  EXPECT_EQ(back.title, "A title longer than the thirty");
  EXPECT_EQ(back.artist, "Band");
  EXPECT_EQ(back.genre, 27) << "Trip-Hop";
  OnModal([](QDialog* d) {
    EXPECT_TRUE(d->findChild<QCheckBox*>("tagV1")->isChecked());
    Button(d, "tagRemove")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  EXPECT_FALSE(ReadTag(file, &back));
  const std::string removed = Read();
  // Removing cuts the ID3v1 tag off but leaves an ID3v2 tag that still parses, with its text
  // fields empty and the picture inside.
  ASSERT_TRUE(ParseId3v2(reinterpret_cast<const uint8_t*>(removed.data()), removed.size(), &v2));
  EXPECT_TRUE(v2.Empty());
  EXPECT_NE(removed.find("not really a png"), std::string::npos) << "the picture stays";
  PlaylistClear();
}

TEST_F(TagEditorTest, ALocationShowsFileNotFound) {
  OnModal([](QDialog* d) {
    // An address is no local file, so the info box shows this text and the title stays empty
    // instead of taking the name.
    EXPECT_EQ(d->findChild<QPlainTextEdit*>("tagInfo")->toPlainText(), "File\nnot\nfound");
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "");
    Button(d, "tagCancel")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, "http://localhost:1/stream.mp3"), 1);
}

using testing::ShellOutput;

// command -v succeeds for a program that is found, and the && chain stops at the first one
// missing, so 0 means all four are there.
bool HaveFlacTools() {
  return std::system(
             "command -v sox >/dev/null && command -v flac >/dev/null && command -v "
             "metaflac >/dev/null && command -v opusenc >/dev/null") == 0;
}

// A FLAC file (here named .mp3) shows its comments and facts, and Save writes the changed fields
// into its comments: the others, those the editor does not show and the audio stay; the playlist
// follows. An Opus file shows its comments and facts read-only, with a note.
TEST_F(TagEditorTest, FlacCommentsAreEditedAndOggCommentsShownReadOnly) {
  if (!HaveFlacTools()) GTEST_SKIP() << "sox, flac, metaflac and opusenc are needed";
  // One chain builds all the inputs: a one-second stereo tone, the FLAC file with its comments, a
  // spectrogram used as cover, the cover put into the FLAC file as picture type 3, and an Opus
  // file from the same tone. A failing step makes the whole command nonzero.
  const std::string make = "cd '" + dir +
                           "' && sox -q -n -r 48000 -c 2 -b 24 t.wav synth 1 sine 440 && flac -s "
                           "-T TITLE=Tune -T ARTIST=Band -T DATE=2003-04-05 -T DESCRIPTION=Said "
                           "-T REPLAYGAIN_TRACK_GAIN=-1.50 -T MOOD=calm -o '" +
                           file +
                           "' t.wav && sox t.wav -n remix 1 spectrogram -r -x 160 -Y 160 -o c.png "
                           "&& metaflac --import-picture-from='3|image/png|||c.png' '" +
                           file + "' && opusenc --quiet --title Op --picture c.png t.wav t.opus";
  ASSERT_EQ(std::system(make.c_str()), 0);
  // FLAC keeps an MD5 of the decoded samples in its header, so an equal value after the save shows
  // that the header still names the same audio.
  const std::string md5 = ShellOutput("metaflac --show-md5sum '" + file + "'");
  SetSettingsText(settings.titleFormat, "%1 - %2");
  PlaylistClear();
  ASSERT_EQ(PlaylistAddFile(file), 0);
  EXPECT_EQ(playlist.entries[0].title, "Band - Tune");
  OnModal([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Plovex - File Info");
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "Tune");
    EXPECT_EQ(Edit(d, "tagArtist")->text(), "Band");
    // Only the year of 2003-04-05 is shown. Save must compare the field with what was shown, or
    // the month and day would be lost.
    EXPECT_EQ(Edit(d, "tagYear")->text(), "2003");
    EXPECT_EQ(Edit(d, "tagComment")->text(), "Said");
    EXPECT_FALSE(Edit(d, "tagTitle")->isReadOnly());
    EXPECT_EQ(d->findChild<QLabel*>("tagReadOnlyNote"), nullptr);
    EXPECT_EQ(d->focusWidget(), Edit(d, "tagTitle"));
    auto* cover = d->findChild<QLabel*>("tagCover");
    ASSERT_NE(cover, nullptr) << "the PICTURE block's front cover";
    EXPECT_EQ(cover->toolTip(), "Front cover, 160 x 129");
    const QString info = d->findChild<QPlainTextEdit*>("tagInfo")->toPlainText();
    // 48000 samples at 48000 Hz are one second, hence 0:01.
    for (const char* fact : {"FLAC", "48000 Hz, 2 channels", "24 bits per sample", "48000 samples",
                             "MD5: ", "Length: 0:01", "Encoder: reference libFLAC"})
      EXPECT_TRUE(info.contains(fact)) << fact << "\n" << info.toStdString();
    Edit(d, "tagTitle")->setText("New \xC3\xA9");
    // An emptied field removes its comment: the export below has no ARTIST line at all, and the
    // playlist title falls back to "(unknown)".
    Edit(d, "tagArtist")->setText("");
    Edit(d, "tagComment")->setText("Told");
    Edit(d, "tagTrack")->setText("4/9");
    d->findChild<QComboBox*>("tagGenre")->setEditText("Chillwave");
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  // The order counts too: changed comments keep their places, and those that are new, GENRE and
  // TRACKNUMBER, go to the end. REPLAYGAIN_TRACK_GAIN and MOOD must come through untouched.
  EXPECT_EQ(
      ShellOutput("metaflac --export-tags-to=- '" + file + "'"),
      "TITLE=New \xC3\xA9\nDATE=2003-04-05\nDESCRIPTION=Told\nREPLAYGAIN_TRACK_GAIN=-1.50\n"
      "MOOD=calm\nWAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x0003\nGENRE=Chillwave\nTRACKNUMBER=4/9\n")
      << "the year, unchanged, keeps its full date";
  EXPECT_EQ(ShellOutput("metaflac --show-md5sum '" + file + "'"), md5);
  EXPECT_NE(ShellOutput("metaflac --list --block-type=PICTURE '" + file + "'").find("data length"),
            std::string::npos)
      << "the picture stays";
  // Decodes the whole file as a test, which shows that its structure still holds after the
  // comments were rewritten.
  EXPECT_EQ(std::system(("flac -t -s '" + file + "'").c_str()), 0);
  EXPECT_EQ(TitlesFollowTag(file), 1);
  EXPECT_EQ(playlist.entries[0].title, "(unknown) - New \xC3\xA9");

  // Cancel writes nothing.
  const std::string saved = Read();
  OnModal([](QDialog* d) {
    Edit(d, "tagTitle")->setText("Not this");
    Button(d, "tagCancel")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 1);
  EXPECT_EQ(Read(), saved);
  PlaylistClear();

  OnModal([](QDialog* d) {
    EXPECT_EQ(Edit(d, "tagTitle")->text(), "Op");
    EXPECT_NE(d->findChild<QLabel*>("tagCover"), nullptr) << "the picture comment's cover";
    EXPECT_TRUE(Edit(d, "tagTitle")->isReadOnly());
    // With no Save button the handler can only leave by Cancel, so the dialog returns 1.
    EXPECT_EQ(Button(d, "tagSave"), nullptr);
    ASSERT_NE(d->findChild<QLabel*>("tagReadOnlyNote"), nullptr);
    const QString info = d->findChild<QPlainTextEdit*>("tagInfo")->toPlainText();
    for (const char* fact : {"Ogg Opus", "48000 Hz, 2 channels", "kbit/s",
                             "Pre-skip: ", "Output gain: +0.00 dB", "Encoder: libopus"})
      EXPECT_TRUE(info.contains(fact)) << fact << "\n" << info.toStdString();
    Button(d, "tagCancel")->click();
  });
  const std::string opus = dir + "/t.opus";
  // Read() is tied to the fixture's path, so the Opus file is read by hand, before the dialog and
  // again after it.
  std::ifstream in(opus, std::ios::binary);
  const std::string opusBefore{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(TagEditorDialog(nullptr, opus), 1);
  std::ifstream again(opus, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), opusBefore);
}

// A FLAC file removed while its editor is open: Save says so, and nothing is made anew.
TEST_F(TagEditorTest, AFlacFileGoneBeforeSaveGivesAMessage) {
  if (!HaveFlacTools()) GTEST_SKIP() << "sox, flac, metaflac and opusenc are needed";
  // From here the fixture's path means the file that flac derives from t.wav, as no output name is
  // given.
  file = dir + "/t.flac";
  ASSERT_EQ(std::system(("cd '" + dir +
                         "' && sox -q -n -r 44100 -c 1 -b 16 t.wav synth 0.5 sine 440 && flac -s "
                         "-T TITLE=Tune t.wav")
                            .c_str()),
            0);
  std::string message;
  OnModal([&](QDialog* d) {
    // Removed once the dialog has loaded the comments, so that Save is the first to notice.
    unlink(file.c_str());
    Edit(d, "tagTitle")->setText("Changed");
    TakeMessage(&message);
    Button(d, "tagSave")->click();
  });
  EXPECT_EQ(TagEditorDialog(nullptr, file), 0);
  EXPECT_NE(message.find("Could not write the tags of"), std::string::npos) << message;
  EXPECT_NE(message.find(file), std::string::npos) << message;
  EXPECT_NE(message.find("The file was left unchanged."), std::string::npos) << message;
  EXPECT_NE(access(file.c_str(), F_OK), 0) << "nothing is made anew";
}

}  // namespace
}  // namespace plovex
