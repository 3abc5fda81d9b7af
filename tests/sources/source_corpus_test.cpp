// The sources' fuzz entry (fuzz/sources/fuzz_sources.cpp) run over a corpus made here: real FLAC,
// Ogg Vorbis and Ogg Opus files from flac, oggenc and opusenc (with pictures, 24 bits, more
// channels, an ID3v2 tag in front, Ogg FLAC), each cut short at many points and damaged at many
// places, and the inputs of the other readers: the MPEG conformance streams, an MP3 from lame,
// ID3v1 and ID3v2 tags, playlists. Every one goes through libFLAC, vorbisfile and opusfile (each
// library on every input, not only its own), the title, cover and comment-edit paths; the entry
// traps on a broken promise, and a crash ends the test. With PLOVEX_SOURCE_SEEDS set to a folder
// the corpus is also kept there, to seed the libFuzzer target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tags/id3v1.h"
#include "tests/sources/encoded_formats.h"
#include "tests/tags/id3v2_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace plovex {
namespace {

namespace fs = std::filesystem;
using testing::Quoted;
using testing::Shell;

std::string Contents(const std::string& path, size_t limit = SIZE_MAX) {
  std::ifstream in(path, std::ios::binary);
  std::string s(std::istreambuf_iterator<char>(in), {});
  if (s.size() > limit) s.resize(limit);
  return s;
}

// A file cut at several points and damaged at several places: the header's bytes, the first
// metadata or packets, the middle, the end.
void AddBroken(const std::string& name, const std::string& bytes,
               std::vector<std::pair<std::string, std::string>>* corpus) {
  const size_t n = bytes.size();
  for (size_t cut : {size_t{4}, size_t{8}, size_t{30}, size_t{42}, size_t{60}, size_t{100},
                     size_t{400}, n / 5, n / 3, n / 2, n - 1})
    if (cut < n) corpus->push_back({name + ".cut" + std::to_string(cut), bytes.substr(0, cut)});
  for (size_t at : {size_t{4}, size_t{26}, size_t{38}, size_t{50}, size_t{90}, size_t{200},
                    n / 4, n / 2, n - 20}) {
    if (at + 16 > n) continue;
    std::string damaged = bytes;
    for (size_t i = at; i < at + 16; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0xA5);
    corpus->push_back({name + ".hit" + std::to_string(at), damaged});
  }
  std::string sprinkled = bytes;
  for (size_t i = 97; i < n; i += 97) sprinkled[i] = static_cast<char>(sprinkled[i] ^ 0x40);
  corpus->push_back({name + ".sprinkled", sprinkled});
}

TEST(SourceCorpus, EveryKindOfInputGoesThroughTheLibrariesWithoutACrash) {
  if (!testing::HaveFormatTools() || !Shell("command -v metaflac"))
    GTEST_SKIP() << "sox, flac, metaflac, oggenc or opusenc missing";
  testing::ScratchDir scratch;
  const std::string dir = scratch.path();
  const std::string in = "cd " + Quoted(dir) + " && ";
  for (const char* make : {
           "sox -q -n -r 44100 -c 2 -b 16 s.wav synth 0.4 sine 440 whitenoise vol 0.4",
           "sox -q -n -r 96000 -c 1 -b 24 m.wav synth 0.3 sine 1000 vol 0.4",
           "sox -q -n -r 48000 -c 6 -b 16 six.wav synth 0.3 sine 200 sine 300 sine 400 sine 500 "
           "sine 600 sine 700 vol 0.3",
           "sox s.wav -n remix 1 spectrogram -r -x 160 -Y 160 -o c.png",
           "flac -s -T TITLE=Tune -T ARTIST=Band -o s.flac s.wav && metaflac "
           "--import-picture-from='3|image/png|||c.png' s.flac",
           "flac -s -o m.flac m.wav",
           "flac -s -o six.flac six.wav",
           "flac -s --ogg -o ogg-flac.oga s.wav",
           "oggenc -Q -q 2 -t Tune -o s.ogg s.wav",
           "sox s.wav -r 22050 -c 1 m22.wav && oggenc -Q -o m.ogg m22.wav",
           "opusenc --quiet --title Tune --picture c.png s.wav s.opus",
           "opusenc --quiet m22.wav m.opus",
           "opusenc --quiet six.wav six.opus",
       })
    ASSERT_TRUE(Shell(in + make)) << make;
  std::vector<std::pair<std::string, std::string>> corpus;
  for (const char* name :
       {"s.flac", "m.flac", "six.flac", "ogg-flac.oga", "s.ogg", "m.ogg", "s.opus", "m.opus",
        "six.opus"}) {
    const std::string bytes = Contents(dir + "/" + name);
    ASSERT_GT(bytes.size(), 1000u) << name;
    corpus.push_back({name, bytes});
    AddBroken(name, bytes, &corpus);
  }
  // An ID3v2 tag in front of a FLAC file, and one whose size runs past the end.
  using testing::Frame;
  using testing::Tag;
  using testing::TextBody;
  const std::string flac = Contents(dir + "/s.flac");
  corpus.push_back({"id3-flac", Tag(3, Frame(3, "TIT2", TextBody(1, "Vorn"))) + flac});
  corpus.push_back({"id3-long", Tag(4, Frame(4, "TIT2", TextBody(3, "x")), 0, 1 << 20) + flac});
  corpus.push_back({"id3-unsync", Tag(3, testing::Unsynchronised(Frame(3, "APIC", flac)), 0x80)});
  // The other readers' inputs: MPEG audio, ID3v1, playlists, bare signatures.
  if (testing::HaveEncoders() && Shell(in + "lame --quiet -b 128 s.wav s.mp3"))
    corpus.push_back({"s.mp3", Contents(dir + "/s.mp3")});
  if (fs::is_directory(PLOVEX_VECTORS_DIR)) {
    for (const auto& e : fs::directory_iterator(PLOVEX_VECTORS_DIR))
      if (e.path().extension() == ".bit")
        corpus.push_back({e.path().filename().string(), Contents(e.path().string(), 16384)});
  }
  Id3v1Tag v1;
  v1.title = "Tune";
  corpus.push_back({"id3v1", BuildTag(v1)});
  corpus.push_back({"flac-id3v1", flac.substr(0, 2000) + BuildTag(v1)});
  corpus.push_back({"m3u", "#EXTM3U\n#EXTINF:12,Band - Tune\ns.flac\nhttp://host/a.opus\n"});
  corpus.push_back({"pls", "[playlist]\nFile1=s.ogg\nTitle1=Tune\nNumberOfEntries=1\n"});
  corpus.push_back({"xspf",
                    "<?xml version=\"1.0\"?><playlist><trackList><track><location>s.oga"
                    "</location></track></trackList></playlist>"});
  for (const char* bare : {"", "fLaC", "OggS", "fLaC\x80\x00\x00\x22", "OggS\x00\x02"})
    corpus.push_back({"bare", std::string(bare, std::strlen(bare))});
  corpus.push_back({"opus-head", Contents(dir + "/s.opus", 47)});
  corpus.push_back({"vorbis-head", Contents(dir + "/s.ogg", 58)});

  const char* keep = std::getenv("PLOVEX_SOURCE_SEEDS");
  int index = 0;
  for (const auto& [name, bytes] : corpus) {
    SCOPED_TRACE(name);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (keep && *keep) {
      fs::create_directories(keep);
      std::ofstream(std::string(keep) + "/" + std::to_string(index++) + "-" + name,
                    std::ios::binary)
          << bytes;
    }
  }
  EXPECT_GT(corpus.size(), 150u);
}

}  // namespace
}  // namespace plovex
