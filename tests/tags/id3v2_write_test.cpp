// Writing ID3v2 texts: which frames change and which stay byte for byte, the tag written in its
// old place or the file rewritten, the ID3v1 tag kept in step; files made with lame and read back
// by outside readers (mutagen, id3v2); a full disk midway leaves the old file whole.
#include "tags/id3v2_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/atomic_file.h"
#include "tests/decoder/encoded_files.h"
#include "tests/platform/atomic_file_fault.h"
#include "tests/tags/id3v2_fixtures.h"
#include "tests/tags/id3v2_write_probes.h"

namespace plovex {
namespace {

using testing::CommentBody;
using testing::Frame;
using testing::Tag;
using testing::TextBody;

std::string Read(const std::string& path) {
  const auto b = testing::FileBytes(path);
  return std::string(b.begin(), b.end());
}
// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the next reader opens the file.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

Id3v2Fields Fields(const std::string& bytes) {
  Id3v2Fields f;
  EXPECT_TRUE(ParseId3v2(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &f));
  return f;
}

// Laid out as an APIC body: encoding byte, MIME type, picture type, description, data. The first
// zero is built with std::string(1, '\0') because a "\0" literal would convert to an empty string.
const std::string PICTURE = std::string(1, '\0') + "image/jpeg" + '\0' + '\x03' + "front" + '\0' +
                            "\xFF\xD8\xFF\xE0" + std::string(700, '\xFF');
// The length 4 is given because the data begins with a zero byte, where a plain literal would end.
const std::string PRIVATE =
    std::string("owner.example") + '\0' + std::string("\x00\x01\xFF\x00", 4);
const std::string UNKNOWN = "any bytes \xFF\x00 at all";

// A tag of every kind of frame the editor must keep, and the seven texts.
std::string RichTag(int major, int padding) {
  const std::string year = major == 4 ? "TDRC" : "TYER";
  // The order matters to the tests: TIT2 first and APIC second show that a rebuilt frame keeps its
  // place, and the described comment stands ahead of the user's, so taking the first COMM would
  // pick the wrong one.
  const std::string body =
      Frame(major, "TIT2", TextBody(1, "Old title")) + Frame(major, "APIC", PICTURE) +
      Frame(major, "TPE1", TextBody(0, "Old artist")) + Frame(major, "XABC", UNKNOWN) +
      Frame(major, "TALB", TextBody(0, "Old album")) + Frame(major, year, TextBody(0, "1999")) +
      Frame(major, "COMM", CommentBody(0, "iTunNORM", " 0000 0001")) +
      Frame(major, "COMM", CommentBody(1, "", "Old comment")) +
      Frame(major, "USLT", CommentBody(0, "", "la la la")) + Frame(major, "PRIV", PRIVATE) +
      Frame(major, "TCON", TextBody(0, "(17)")) + Frame(major, "TRCK", TextBody(0, "3/9"));
  // The zeros go inside the tag, so its size counts them and a longer text can take their place
  // without moving the audio.
  return Tag(major, body + std::string(padding, '\0'));
}

// Frames that share an id are joined in tag order, each closed by "|": both COMM bodies land in
// one entry, and front() of an entry is the first byte of the first such frame.
std::map<std::string, std::string> FramesOf(const std::string& bytes) {
  Id3v2Tag tag;
  EXPECT_TRUE(ParseId3v2Tag(bytes, &tag));
  std::map<std::string, std::string> out;
  for (const auto& f : tag.frames) out[f.id] += f.data + "|";
  return out;
}

TEST(SetId3v2Texts, RebuildsOnlyTheChangedTextsInEachVersion) {
  for (int major : {3, 4}) {
    SCOPED_TRACE(major);
    const std::string old = RichTag(major, 0);
    Id3v2Tag tag;
    ASSERT_TRUE(ParseId3v2Tag(old, &tag));
    const Id3v2Fields before = Fields(old);
    EXPECT_EQ(before.title, "Old title");
    EXPECT_EQ(before.genre, "Rock");
    EXPECT_EQ(before.track, "3/9");
    EXPECT_EQ(before.comment, "Old comment");
    // Starts as a copy, so a field not assigned below equals its old value and must leave its
    // frame alone; here that is the genre.
    Id3v2Fields after = before;
    after.title = "Ŝong \xF0\x9F\x8E\xB5";  // beyond Latin-1, beyond the 16-bit plane
    after.artist = "Änne";                  // Latin-1
    after.album = "";                       // removed
    after.year = "2024";
    after.comment = "New comment";
    after.track = "4";
    SetId3v2Texts(&tag, before, after);
    // The second argument is the whole tag's size: 10 bytes of header, the frames, and here 50
    // more for padding.
    const std::string written = BuildId3v2(tag, 10 + Id3v2FrameBytes(tag).size() + 50);
    ASSERT_FALSE(written.empty());
    const Id3v2Fields back = Fields(written);
    EXPECT_EQ(back.title, after.title);
    EXPECT_EQ(back.artist, after.artist);
    EXPECT_EQ(back.album, "");
    EXPECT_EQ(back.year, "2024");
    EXPECT_EQ(back.comment, "New comment");
    EXPECT_EQ(back.genre, "Rock") << "unchanged";
    EXPECT_EQ(back.track, "4");

    auto oldFrames = FramesOf(old), newFrames = FramesOf(written);
    // TCON is the telling one: its field reads "Rock" while the frame holds "(17)", so a genre
    // written back from the field would change these bytes.
    for (const char* kept : {"APIC", "XABC", "USLT", "PRIV", "TCON"}) {
      EXPECT_EQ(newFrames[kept], oldFrames[kept]) << kept << " byte for byte";
    }
    EXPECT_EQ(newFrames.count("TALB"), 0u);
    // The first byte of a text frame names its encoding. The title has characters outside Latin-1,
    // and 2.3 has no UTF-8, so the two versions must choose differently.
    EXPECT_EQ(newFrames["TIT2"].front(), major == 4 ? '\3' : '\1') << "2.4 UTF-8, 2.3 UTF-16";
    EXPECT_EQ(newFrames["TPE1"].front(), '\0') << "Latin-1 text stays Latin-1";
    EXPECT_NE(newFrames["COMM"].find("iTunNORM"), std::string::npos)
        << "a described comment is not the user's and stays";
    Id3v2Tag order;
    ASSERT_TRUE(ParseId3v2Tag(written, &order));
    EXPECT_EQ(order.frames[0].id, "TIT2") << "a rebuilt frame keeps its place";
    EXPECT_EQ(order.frames[1].id, "APIC");
  }
}

TEST(SetId3v2Texts, YearFrameFollowsTheVersionAndNothingChangedIsNothingWritten) {
  // 2.3 with a recording time (not its frame) and 2.4 with a year frame (not its frame either).
  const std::string v3 = Tag(3, Frame(3, "TDRC", TextBody(0, "2001-02-03")));
  const std::string v4 = Tag(4, Frame(4, "TYER", TextBody(0, "2001")));
  // Each row gives the old tag, the frame the new year must be in, and the frame that must be
  // gone.
  for (const auto& [old, kept, dropped] : {std::tuple{v3, "TYER", "TDRC"}, {v4, "TDRC", "TYER"}}) {
    Id3v2Tag tag;
    ASSERT_TRUE(ParseId3v2Tag(old, &tag));
    const Id3v2Fields before = Fields(old);
    // A recording time yields only its year: "2001-02-03" reads as "2001", the same as the plain
    // year frame.
    EXPECT_EQ(before.year, "2001");
    // Edited on a copy so that tag still holds the parsed frames to compare with. Even a year
    // frame of the other version stays while the year is unchanged.
    Id3v2Tag same = tag;
    SetId3v2Texts(&same, before, before);
    EXPECT_EQ(Id3v2FrameBytes(same), Id3v2FrameBytes(tag)) << "no change writes the same frames";
    Id3v2Fields after = before;
    after.year = "2002";
    SetId3v2Texts(&tag, before, after);
    const auto frames = FramesOf(BuildId3v2(tag, 200));
    EXPECT_EQ(frames.count(kept), 1u);
    EXPECT_EQ(frames.count(dropped), 0u);
    EXPECT_EQ(Fields(BuildId3v2(tag, 200)).year, "2002");
  }
}

TEST(BuildId3v2, RefusesFramesThatDoNotFit) {
  Id3v2Tag tag;
  ASSERT_TRUE(ParseId3v2Tag(Tag(3, Frame(3, "TIT2", TextBody(0, "abc"))), &tag));
  // The exact boundary: a tag with no padding at all is accepted and comes out at precisely the
  // size asked, and one byte less gives an empty string, not a cut tag.
  const size_t need = 10 + Id3v2FrameBytes(tag).size();
  EXPECT_EQ(BuildId3v2(tag, static_cast<int64_t>(need)).size(), need);
  EXPECT_EQ(BuildId3v2(tag, static_cast<int64_t>(need) - 1), "");
}

// Outside readers: mutagen (python3-mutagen) and id3v2, both in scripts/install-deps.sh.
bool HaveJudges() {
  return std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") == 0 &&
         std::system("command -v id3v2 >/dev/null 2>&1") == 0;
}

using testing::ShellOutput;

// What mutagen reads of a file: the version, the tag's size, the texts, and digests of the
// frames that must stay as they were.
constexpr const char* JUDGE = R"(
import sys, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print("version=%d.%d" % t.version[:2])
print("size=%d" % t.size)
for k in ("TIT2", "TPE1", "TALB", "TYER", "TDRC", "TCON", "TRCK"):
    if k in t: print("%s=%s" % (k, t[k].text[0]))
for c in t.getall("COMM"):
    print("COMM[%s]=%s" % (c.desc, c.text[0]))
for p in t.getall("APIC"):
    print("APIC=%d %s %s" % (p.type, p.mime, hashlib.sha1(p.data).hexdigest()))
for u in t.getall("USLT"): print("USLT=" + u.text)
for p in t.getall("PRIV"): print("PRIV=%s %s" % (p.owner, p.data.hex()))
for u in t.unknown_frames: print("unknown=" + u.hex())
)";

// SetUp runs for each test: it encodes one tone and keeps the bytes in audio, and Make puts a tag
// before them and an optional ID3v1 record after. Since audio is known exactly, tests can find it
// again in an edited file.
class Id3v2FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveEncoders()) GTEST_SKIP() << "sox and lame are not installed";
    if (!HaveJudges()) GTEST_SKIP() << "python3-mutagen and id3v2 are not installed";
    const std::string wav = dir.path() + "/tone.wav";
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav + "' synth 2 sine 440").c_str()),
              0);
    lame = testing::EncodeWithLame(dir.path(), "tone", wav, "-b 128");
    ASSERT_FALSE(lame.empty());
    audio = Read(lame);
    Write(dir.path() + "/judge.py", JUDGE);
  }
  std::string Judge(const std::string& file) {
    return ShellOutput("/usr/bin/python3 '" + dir.path() + "/judge.py' '" + file + "'");
  }
  std::string Make(const std::string& name, const std::string& tag, const std::string& tail = "") {
    const std::string path = dir.path() + "/" + name;
    Write(path, tag + audio + tail);
    return path;
  }
  testing::ScratchDir dir;
  std::string lame, audio;
};

// Takes the first match, up to the line's end: in "version=2.3\n" the value starts at 8, the
// newline is at 11, and "2.3" comes back. Without a newline substr stops at the end of the text.
std::string Line(const std::string& judged, const std::string& key) {
  const size_t at = judged.find(key + "=");
  if (at == std::string::npos) return "(none)";
  const size_t start = at + key.size() + 1;
  return judged.substr(start, judged.find('\n', start) - start);
}

TEST_F(Id3v2FileTest, EditsReadBackByMutagenWithOtherFramesAndAudioUnchanged) {
  Id3v1Tag v1;
  v1.title = "Old title";
  v1.genre = 17;
  struct Case {
    const char* what;
    int major;
    int padding;
    bool inPlace;
  };
  // The album alone grows from 9 to 300 characters: 4000 bytes of padding take that in, 0 or 10
  // cannot.
  const Case cases[] = {
      {"2.3 with room in its padding: written in place", 3, 4000, true},
      {"2.3 without room: the file rewritten", 3, 0, false},
      {"2.4 with room", 4, 4000, true},
      {"2.4 without room", 4, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tag = RichTag(c.major, c.padding);
    const std::string file =
        Make(std::string("f") + std::to_string(c.major) + std::to_string(c.padding) + ".mp3", tag,
             BuildTag(v1));
    // A mode unlike the usual 0644 of a new file, so a rewrite that forgot to copy it would show.
    chmod(file.c_str(), 0640);
    const std::string judgedBefore = Judge(file);
    struct stat st0;
    ASSERT_EQ(stat(file.c_str(), &st0), 0);

    Id3v2Fields after = Fields(tag);
    after.title = "Новый title";
    after.artist = "Beyoncé";
    after.comment = "fresh";
    after.year = "2024";
    after.album = std::string(300, 'a');  // more than the padding of the tags without room
    Id3v1Tag newV1 = v1;
    newV1.title = "New v1";
    std::string why;
    ASSERT_EQ(WriteId3v2Texts(file, after, Id3v1Step::WRITE, newV1, &why), 0) << why;

    const std::string judged = Judge(file);
    EXPECT_EQ(Line(judged, "version"), c.major == 3 ? "2.3" : "2.4");
    EXPECT_EQ(Line(judged, "TIT2"), "Новый title");
    EXPECT_EQ(Line(judged, "TPE1"), "Beyoncé");
    EXPECT_EQ(Line(judged, "TALB"), after.album);
    EXPECT_EQ(Line(judged, "TDRC"), "2024") << "mutagen shows a 2.3 year as TDRC too";
    EXPECT_EQ(Line(judged, "COMM[]"), "fresh");
    EXPECT_EQ(Line(judged, "COMM[iTunNORM]"), " 0000 0001");
    EXPECT_EQ(Line(judged, "TRCK"), "3/9");
    for (const char* kept : {"APIC", "USLT", "PRIV", "unknown"}) {
      EXPECT_EQ(Line(judged, kept), Line(judgedBefore, kept)) << kept;
      // Needed beside the comparison above: a frame missing both before and after would give
      // "(none)" twice and pass.
      EXPECT_NE(Line(judged, kept), "(none)") << kept;
    }
    // The audio between the tags is the encoder's, byte for byte, where mutagen says the tag ends.
    const std::string now = Read(file);
    const size_t tagEnd = std::stoul(Line(judged, "size"));
    // Checked first because the unsigned subtraction below would wrap on a shorter file.
    ASSERT_GE(now.size(), tagEnd + 128);
    EXPECT_TRUE(now.substr(tagEnd, now.size() - tagEnd - 128) == audio);
    Id3v1Tag readV1;
    ASSERT_TRUE(ParseTag(now.substr(now.size() - 128), &readV1));
    EXPECT_EQ(readV1.title, "New v1");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode is kept";
    // Writing in place keeps the inode, while a replaced file has a new one. The size holds too in
    // that case, as the new tag fills the old one's space and the ID3v1 record is 128 bytes either
    // way.
    EXPECT_EQ(st.st_ino == st0.st_ino, c.inPlace);
    EXPECT_EQ(st.st_size == st0.st_size, c.inPlace);
    if (c.major == 3) {
      // id3lib's reader too (it knows 2.3).
      const std::string listed = ShellOutput("id3v2 -l '" + file + "'");
      EXPECT_NE(listed.find("TPE1 (Lead performer(s)/Soloist(s)): Beyonc"), std::string::npos)
          << listed;
      EXPECT_NE(listed.find("APIC"), std::string::npos) << listed;
      EXPECT_NE(listed.find("TALB (Album/Movie/Show title): aaaa"), std::string::npos) << listed;
    }
  }
}

TEST_F(Id3v2FileTest, KeepsOrRemovesTheId3v1TagAndKeepsTheOwner) {
  Id3v1Tag v1;
  v1.title = "v1";
  const std::string file = Make("v1.mp3", RichTag(3, 0), BuildTag(v1));
  // Only root may give a file away, so other users skip the owner checks. 4321 differs from root's
  // own id, which a newly created file would have.
  if (geteuid() == 0) ASSERT_EQ(chown(file.c_str(), 4321, 4321), 0);
  Id3v2Fields after = Fields(RichTag(3, 0));
  // RichTag has no padding here, so the long title forces a rewrite; written in place, the file
  // would keep its owner anyway.
  after.title = "Kept v1" + std::string(300, '!');
  std::string why;
  ASSERT_EQ(WriteId3v2Texts(file, after, Id3v1Step::KEEP, Id3v1Tag{}, &why), 0) << why;
  std::string now = Read(file);
  EXPECT_EQ(now.substr(now.size() - 128), BuildTag(v1)) << "KEEP leaves the record as it was";
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  if (geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 4321u) << "the rewritten file keeps its owner";
    EXPECT_EQ(st.st_gid, 4321u);
  }
  after.title = "No v1";
  ASSERT_EQ(WriteId3v2Texts(file, after, Id3v1Step::REMOVE, Id3v1Tag{}, &why), 0) << why;
  now = Read(file);
  EXPECT_EQ(now.substr(now.size() - audio.size()), audio)
      << "the record is gone, the audio ends the file";
  EXPECT_EQ(Line(Judge(file), "TIT2"), "No v1");
}

TEST_F(Id3v2FileTest, AFullDiskMidwayLeavesTheOldFileWhole) {
  const std::string file = Make("full.mp3", RichTag(4, 0));
  const std::string before = Read(file);
  Id3v2Fields after = Fields(RichTag(4, 0));
  after.title = "Never written" + std::string(300, '!');
  // The budgets stop the write at once, early, further on and near the end. With no padding and a
  // title some 300 characters longer, the new file outgrows the old, so even 10 bytes short of the
  // old size is too little.
  for (long budget : {0L, 100L, 5000L, static_cast<long>(before.size() - 10)}) {
    SetReplaceFileFault(budget);
    std::string why;
    EXPECT_EQ(WriteId3v2Texts(file, after, Id3v1Step::KEEP, Id3v1Tag{}, &why), 1) << budget;
    // Switched off before the checks below, as the setting outlives the call and would hit later
    // writes.
    SetReplaceFileFault(-1);
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(Read(file) == before) << "after " << budget << " bytes";
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      // rfind with position 0 is a starts-with test; each match adds 1, so full.mp3 itself is the
      // one entry allowed.
      entries += e.path().filename().string().rfind("full.mp3", 0) == 0;
    }
    EXPECT_EQ(entries, 1) << "no temporary file is left";
  }
}

TEST_F(Id3v2FileTest, RefusesVersion22AndFilesWithoutATag) {
  const std::string v22 = Make("v22.mp3", Tag(2, Frame(2, "TT2", TextBody(0, "old"))));
  const std::string none = Make("none.mp3", "");
  for (const std::string& file : {v22, none, dir.path() + "/missing.mp3"}) {
    const std::string before = Read(file);
    std::string why;
    EXPECT_EQ(WriteId3v2Texts(file, Id3v2Fields{}, Id3v1Step::KEEP, Id3v1Tag{}, &why), 1) << file;
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Read(file), before);
  }
  // The 2.2 tag is recognised as such, so its refusal above is a choice by version and not a tag
  // that went unnoticed.
  EXPECT_EQ(Id3v2VersionOf(v22), 2);
  EXPECT_EQ(Id3v2VersionOf(none), 0);
}

}  // namespace
}  // namespace plovex
