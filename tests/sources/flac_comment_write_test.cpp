// FLAC files made with flac and metaflac, their comments edited through WriteFlacComments and
// read back by metaflac: the comments as asked, every other block as it was, the audio untouched;
// and edits that cannot be made, which leave the file as it was.
#include "sources/flac_comment_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "sources/source_tags.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

// The files' makers and readers.
using namespace plovex::testing;

// metaflac's listing of every block but the comments and the padding, without the blocks'
// numbers and last-block marks (the padding may move to the end).
std::string OtherBlocks(const std::string& file) {
  const std::string list = ShellOutput(
      "metaflac --list --application-data-format=hexdump "
      "--except-block-type=VORBIS_COMMENT,PADDING " +
      Quoted(file));
  std::string kept;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    end = end == std::string::npos ? list.size() : end + 1;
    const std::string line = list.substr(at, end - at);
    if (line.rfind("METADATA block #", 0) != 0 && line.rfind("  is last:", 0) != 0) kept += line;
    at = end;
  }
  return kept;
}

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FlacCommentWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFormatTools() || !Shell("command -v metaflac"))
      GTEST_SKIP() << "sox, flac or metaflac missing";
    dir = scratch.path();
    wav = MakeSignal(dir, "signal", 44100, 16, 2, 1.0);
    ASSERT_FALSE(wav.empty());
    ASSERT_TRUE(Shell("cd " + Quoted(dir) +
                      " && sox signal.wav -n remix 1 spectrogram -r -x 160 -Y 160 -o " +
                      "cover.png"));
  }

  // dir/name.flac with a seek table, a cue sheet, an APPLICATION block, a front cover, comments
  // the editor shows and some it does not (ReplayGain, one of its own), and flac's padding.
  std::string MakeFlac(const std::string& name) {
    const std::string file = dir + "/" + name + ".flac";
    const std::string cue = dir + "/t.cue";
    std::ofstream(cue) << "FILE \"signal.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    if (!Shell("flac -s -f --cuesheet=" + Quoted(cue) +
               " -T TITLE=Old -T ARTIST=Band -T ARTIST=Second -T DATE=2001-02-03"
               " -T 'REPLAYGAIN_TRACK_GAIN=-3.20 dB' -T Custom=kept -o " +
               Quoted(file) + " " + Quoted(wav)))
      return "";
    // An APPLICATION block after STREAMINFO (4 bytes "fLaC", a 4-byte header, 34 bytes).
    std::vector<uint8_t> bytes = FileBytes(file);
    const std::string app = std::string("\x02\x00\x00\x0C", 4) + "tEstpayload!";
    bytes.insert(bytes.begin() + 42, app.begin(), app.end());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!Shell("metaflac --import-picture-from=" +
               Quoted("3|image/png|front||" + dir + "/cover.png") + " " + Quoted(file)))
      return "";
    return file;
  }

  ScratchDir scratch;
  std::string dir, wav;
};

TEST_F(FlacCommentWriteTest, CommentsAreEditedAndEveryOtherBlockAndTheAudioStay) {
  const std::string longText(20000, 'x');
  struct Case {
    const char* what;
    const char* prepare;  // a metaflac command run on the file first, "" for none
    std::vector<CommentEdit> edits;
    std::string tags;  // metaflac --export-tags-to=- after the edit
    bool sameSize;     // written in place, within the padding
    const char* title;
  };
  const Case cases[] = {
      {"within the padding",
       "",
       {{"TITLE", "Neu \xC3\xBC"}, {"DATE", "1999"}, {"ARTIST", ""}, {"GENRE", "Jazz"}},
       "TITLE=Neu \xC3\xBC\nDATE=1999\nREPLAYGAIN_TRACK_GAIN=-3.20 dB\nCustom=kept\nGENRE=Jazz\n",
       true,
       "Neu \xC3\xBC"},
      {"larger than the padding",
       "",
       {{"comment", longText}, {"TITLE", "Long"}},
       "TITLE=Long\nARTIST=Band\nARTIST=Second\nDATE=2001-02-03\nREPLAYGAIN_TRACK_GAIN=-3.20 "
       "dB\nCustom=kept\ncomment=" +
           longText + "\n",
       false,
       "Long"},
      {"no comment block and no padding",
       "metaflac --dont-use-padding --remove --block-type=VORBIS_COMMENT,PADDING",
       {{"TITLE", "Only"}, {"TRACKNUMBER", "7"}},
       "TITLE=Only\nTRACKNUMBER=7\n",
       false,
       "Only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = MakeFlac("edit");
    ASSERT_FALSE(file.empty());
    if (*c.prepare) {
      ASSERT_TRUE(Shell(std::string(c.prepare) + " " + Quoted(file)));
    }
    chmod(file.c_str(), 0640);
    const std::string blocks = OtherBlocks(file);
    ASSERT_NE(blocks.find("APPLICATION"), std::string::npos);
    ASSERT_NE(blocks.find("PICTURE"), std::string::npos);
    ASSERT_NE(blocks.find("SEEKTABLE"), std::string::npos);
    ASSERT_NE(blocks.find("CUESHEET"), std::string::npos);
    const std::string md5 = ShellOutput("metaflac --show-md5sum " + Quoted(file));
    const auto size = std::filesystem::file_size(file);

    std::string error;
    ASSERT_TRUE(WriteFlacComments(file, c.edits, &error)) << error;

    EXPECT_EQ(ShellOutput("metaflac --export-tags-to=- " + Quoted(file)), c.tags);
    EXPECT_EQ(OtherBlocks(file), blocks);
    EXPECT_EQ(ShellOutput("metaflac --show-md5sum " + Quoted(file)), md5);
    EXPECT_TRUE(Shell("flac -t -s " + Quoted(file)));
    EXPECT_EQ(std::filesystem::file_size(file) == size, c.sameSize);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(DirectoryNames(dir),
              (std::vector<std::string>{"cover.png", "edit.flac", "signal.wav", "t.cue"}))
        << "no temporary file is left";
    SourceTags tags;
    ASSERT_TRUE(ReadSourceTags(file, &tags));
    EXPECT_EQ(tags.title, c.title) << "our own reader sees the edit";
  }
}

// Edits that cannot be made: the message says why and the file (and its folder) stay as they
// were.
TEST_F(FlacCommentWriteTest, AnEditThatCannotBeMadeLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    const char* name;
    std::function<bool(const std::string&)> prepare;  // false: not possible here
    const char* why;
    bool small = false;  // an edit within the padding, else one larger than it
  };
  const std::vector<CommentEdit> big = {{"COMMENT", std::string(40000, 'y')}};
  const std::vector<CommentEdit> small = {{"TITLE", "Short"}};
  // A PICTURE block whose MIME type holds zero bytes within its stated length: libFLAC writes it
  // back from the text up to the first zero, shorter than its header says, and every block after
  // it would be misread.
  auto zeroInMime = [](const std::string& f) {
    std::vector<uint8_t> bytes = FileBytes(f);
    std::string body = std::string("\0\0\0\x03\0\0\0\x09image/p\0\0\0\0\0\0", 21) +
                       std::string(16, '\0') + std::string("\0\0\0\x04", 4) + "abcd";
    const std::string block =
        std::string(1, '\x06') + std::string(2, '\0') + static_cast<char>(body.size()) + body;
    bytes.insert(bytes.begin() + 42, block.begin(), block.end());
    std::ofstream(f, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return true;
  };
  const Case cases[] = {
      {"not there", "gone.flac", [](const std::string& f) { return unlink(f.c_str()) == 0; },
       "not there"},
      {"not a FLAC file", "fake.flac",
       [](const std::string& f) {
         std::ofstream(f, std::ios::binary | std::ios::trunc)
             << std::string("\xFF\xFB\x90\x44", 4) << std::string(5000, '\x11');
         return true;
       },
       "not a FLAC file"},
      {"may not grow", "limit.flac",
       [](const std::string& f) {
         rlimit limit;
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(f));
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       "cannot be written"},
      {"a STREAMINFO block longer than its 34 bytes", "long-info.flac",
       [](const std::string& f) {
         // STREAMINFO alone, as the last block, then 64 bytes more in it.
         if (!Shell("metaflac --remove-all --dont-use-padding " + Quoted(f))) return false;
         std::vector<uint8_t> bytes = FileBytes(f);
         bytes[7] = 34 + 64;  // the block's length, low byte
         bytes.insert(bytes.begin() + 42, 64, 0);
         std::ofstream(f, std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
         return true;
       },
       "stream information is damaged"},
      {"a damaged PICTURE block (within the padding)", "mime-small.flac", zeroInMime,
       "written wrongly", true},
      {"a damaged PICTURE block (a new file)", "mime-big.flac", zeroInMime, "written wrongly"},
      {"read-only", "ro.flac",
       [](const std::string& f) { return geteuid() != 0 && chmod(f.c_str(), 0444) == 0; },
       "read-only"},
  };
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string made = MakeFlac("source");
    ASSERT_FALSE(made.empty());
    const std::string file = dir + "/" + c.name;
    std::filesystem::rename(made, file);
    const bool prepared = c.prepare(file);
    if (!prepared) {
      unlink(file.c_str());
      continue;
    }
    const std::vector<uint8_t> before = FileBytes(file);
    const std::vector<std::string> names = DirectoryNames(dir);
    std::string error;
    EXPECT_FALSE(WriteFlacComments(file, c.small ? small : big, &error));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_EQ(DirectoryNames(dir), names);
    chmod(file.c_str(), 0644);
    unlink(file.c_str());
  }
  signal(SIGXFSZ, SIG_DFL);
}

}  // namespace
}  // namespace plovex
