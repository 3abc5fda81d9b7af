// Ogg Vorbis and Ogg Opus radio from a server of the test: a chained stream of two songs (made
// with oggenc and opusenc, each with its own comments) plays to the WAV writer what oggdec and
// opusdec --no-dither give for the same file, the title follows each song's comments and the
// metadata titles, and a stream of another codec or with damaged headers is refused with a
// message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio_output.h"
#include "engine/headless_host.h"
#include "engine/ogg_stream_playback.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "platform/protocol.h"
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/http_test_server.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
  const auto bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class OggStream : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveFormatTools()) GTEST_SKIP() << "sox, oggenc or opusenc missing";
    dir = TestTempDir() + "/oggstream";
    fs::create_directories(dir);
    // Two songs of three and five seconds, each with its comments; the chained streams are the two
    // files one after the other, as a radio sends them.
    const std::string make =
        "cd '" + dir +
        "' && test -f three.ogg || (sox -q -n -r 44100 -c 2 -b 16 one.wav synth 3 sine 440 "
        "sine 660 vol 0.4 && sox -q -n -r 44100 -c 2 -b 16 two.wav synth 5 sine 550 whitenoise "
        "vol 0.3 && oggenc -Q -a Artist -t 'Song One' one.wav -o one.ogg && oggenc -Q -a Artist "
        "-t 'Song Two' two.wav -o two.ogg && opusenc --quiet --artist Artist --title 'Song One' "
        "one.wav one.opus && opusenc --quiet --artist Artist --title 'Song Two' two.wav two.opus "
        "&& sox -q -n -r 48000 -c 2 -b 16 three.wav synth 1 sine 880 vol 0.3 && oggenc -Q "
        "three.wav "
        "-o three.ogg && cat one.ogg two.ogg > chained.ogg && cat one.opus two.opus > chained.opus "
        "&& oggdec -Q "
        "chained.ogg -o chained.ogg.wav && opusdec --quiet --no-dither --rate 48000 chained.opus "
        "chained.opus.wav)";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ResetEngineForStreams();
  }
  void TearDown() override {
    Stop();
    SetStreamSource(nullptr);
  }

  // Takes the posted titles on this (the UI) thread until the end of the track is posted; the
  // entry's titles in the order they came.
  std::vector<std::string> TitlesUntilTheEnd() {
    std::vector<std::string> titles;
    bool ended = false;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const auto& p : HeadlessTakePosted()) {
            if (p.message == static_cast<int>(WM_END_OF_TRACK)) ended = true;
            if (p.message != static_cast<int>(WM_STREAM_TITLE)) continue;
            StreamTitleArrived();
            std::string file, title;
            PlaylistGetEntry(0, &file, &title);
            if (titles.empty() || titles.back() != title) titles.push_back(title);
          }
          return ended;
        },
        30000));
    return titles;
  }

  std::string dir;
};

TEST_F(OggStream, ChainedStreamsPlayLikeTheFileWithTheirSongsTitles) {
  struct Case {
    const char* file;
    const char* contentType;
    size_t junk;      // bytes before the first page
    const char* icy;  // a metadata title, sent well after the second song began
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {"chained.ogg", "application/ogg", 0, nullptr, {"Artist - Song One", "Artist - Song Two"}},
      {"chained.opus", "audio/ogg", 300, nullptr, {"Artist - Song One", "Artist - Song Two"}},
      // By its content: an Ogg stream announced as MPEG audio.
      {"chained.opus",
       "audio/mpeg",
       0,
       "On Air",
       {"Artist - Song One", "Artist - Song Two", "On Air"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.contentType);
    ResetEngineForStreams();
    const std::string file = dir + "/" + c.file;
    const std::string audio = std::string(c.junk, 'j') + FileText(file);
    const std::string first = FileText(dir + "/one" + fs::path(c.file).extension().string());
    const size_t interval = 4000;
    std::string header = "HTTP/1.0 200 OK\r\nContent-Type: " + std::string(c.contentType);
    std::string body = audio;
    if (c.icy) {
      header += "\r\nicy-metaint: " + std::to_string(interval);
      // The ring holds 32 KB: the decoder is past the second song's head before the reader
      // takes this block.
      body = WithMetadata(audio, interval, c.junk + first.size() + 50000, c.icy);
    }
    TestHttpServer server([&](const std::string&, TestReply& r) {
      r.Send(header + "\r\n\r\n");
      r.SendPaced(body, 2000, 2, false);
    });
    PlayEntry(server.Url("/radio"));
    ASSERT_TRUE(PlaybackPlaying())
        << (HeadlessSnapshot().boxes.empty() ? "" : HeadlessSnapshot().boxes[0].text);
    EXPECT_EQ(PlaybackLengthSeconds(), -1);
    const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
    EXPECT_EQ(TitlesUntilTheEnd(), c.titles);
    Stop();
    // What oggdec and opusdec --no-dither give for the same file, within rounding.
    const testing::WavSamples want = testing::ReadWav(file + ".wav");
    const testing::WavSamples got = testing::ReadWav(wav);
    ASSERT_EQ(got.channels, want.channels);
    EXPECT_EQ(got.rate, want.rate);
    ASSERT_EQ(got.samples.size(), want.samples.size());
    int worst = 0;
    for (size_t i = 0; i < got.samples.size(); ++i)
      worst = std::max(worst, std::abs(got.samples[i] - want.samples[i]));
    EXPECT_LE(worst, 1);
    EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
  }
}

TEST_F(OggStream, ForeignAndDamagedStreamsAreRefusedWithAMessage) {
  const std::string vorbis = FileText(dir + "/two.ogg");
  const std::string opus = FileText(dir + "/one.opus");
  // The first packet of the first page (27 bytes of page header, then the segment table).
  const size_t packet = 27 + static_cast<uint8_t>(vorbis[26]);
  std::string speex = vorbis;
  speex.replace(packet, 8, "Speex   ");
  std::string damaged = vorbis;
  for (size_t i = 200; i < 3000 && i < damaged.size(); ++i) damaged[i] = static_cast<char>(i * 7);
  std::string damagedOpus = opus;
  for (size_t i = 60; i < 400; ++i) damagedOpus[i] = static_cast<char>(i * 5);
  struct Case {
    const char* path;
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {"/speex", speex,
       "Could not play this stream:\n  it is an Ogg stream of Speex; only Ogg Vorbis and Ogg "
       "Opus streams can be played"},
      {"/damaged", damaged, "Could not play this Ogg Vorbis stream:\n  "},
      {"/cut", vorbis.substr(0, 3000),
       "Could not play this Ogg Vorbis stream:\n  the stream ended before its headers did"},
      {"/opus", damagedOpus, "Could not play this Ogg Opus stream:\n  "},
  };
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    for (const Case& c : cases) {
      if (req.find(std::string("GET ") + c.path + " ") == std::string::npos) continue;
      r.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/ogg\r\n\r\n" + c.body);
    }
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ResetEngineForStreams();
    PlayEntry(server.Url(c.path));
    EXPECT_FALSE(PlaybackPlaying());
    EXPECT_EQ(EndOfTrackPosts(), 1) << "the next entry is asked for";
    const auto boxes = HeadlessSnapshot().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(c.message, 0), 0u) << boxes[0].text;
  }
}

TEST_F(OggStream, DamagedPagesMidwayAreSkippedAndTheStreamPlaysOn) {
  std::string body = FileText(dir + "/chained.ogg");
  for (size_t i = 20000; i < 24000; ++i) body[i] = static_cast<char>(i * 13);
  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/ogg\r\n\r\n");
    r.SendPaced(body, 4000, 1, false);
  });
  PlayEntry(server.Url("/radio.ogg"));
  ASSERT_TRUE(PlaybackPlaying());
  const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
  EXPECT_EQ(TitlesUntilTheEnd(),
            (std::vector<std::string>{"Artist - Song One", "Artist - Song Two"}));
  Stop();
  // Most of both songs came out, and the stream ended as streams end.
  EXPECT_GT(fs::file_size(wav), 44u + 5 * 44100 * 4);
  EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
}

TEST_F(OggStream, ASongThatCannotFollowEndsTheStreamAndStopSaysWhy) {
  struct Case {
    const char* first;
    const char* next;
    const char* message;
    int64_t frames;  // the first song's, which comes out whole
  };
  const Case cases[] = {
      {"one.opus", "two.ogg", "the next song is not Ogg Opus", 3 * 48000},
      {"one.ogg", "one.opus", "the next song is not Ogg Vorbis", 3 * 44100},
      // The output is open at the first song's rate.
      {"one.ogg", "three.ogg", "the stream went on at another sample rate (48000 Hz)", 3 * 44100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.next);
    ResetEngineForStreams();
    const std::string body = FileText(dir + "/" + c.first) + FileText(dir + "/" + c.next);
    TestHttpServer server([&](const std::string&, TestReply& r) {
      r.Send("HTTP/1.0 200 OK\r\nContent-Type: audio/ogg\r\n\r\n");
      r.SendPaced(body, 4000, 1, false);
      r.Stall();
    });
    PlayEntry(server.Url("/radio"));
    ASSERT_TRUE(PlaybackPlaying());
    const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
    // It ends at the second song while the server still holds the connection open.
    ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() == 1; }, 20000));
    Stop();
    const auto boxes = HeadlessSnapshot().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("The stream stopped:\n  ") + c.message);
    EXPECT_EQ(testing::ReadWav(wav).Frames(), c.frames);
  }
}

// An Ogg page of one packet, as far as the content check reads it.
std::string FirstPage(const std::string& packet) {
  std::string page = "OggS" + std::string(22, '\0');
  page += '\x01';
  page += static_cast<char>(packet.size());
  return page + packet;
}

TEST(OggStreamContent, TheFirstBytesDecideAndTheTypeOnlyHelpsFindThem) {
  const std::string vorbis = FirstPage(std::string("\x01vorbis") + std::string(22, '\0'));
  const std::string opus = FirstPage("OpusHead" + std::string(11, '\0'));
  struct Case {
    std::string bytes;
    const char* type;
    SourceFormat format;
    size_t at;
    const char* codec;
  };
  const Case cases[] = {
      {vorbis, "", SourceFormat::VORBIS, 0, ""},
      {opus, "audio/mpeg", SourceFormat::OPUS, 0, ""},
      {std::string(500, 'j') + opus, "audio/ogg", SourceFormat::OPUS, 500, ""},
      {std::string(500, 'j') + opus, "application/ogg", SourceFormat::OPUS, 500, ""},
      {std::string(500, 'j') + opus, "audio/mpeg", SourceFormat::MPEG, 0, ""},
      {std::string(3000, '\xff'), "audio/ogg", SourceFormat::MPEG, 0, ""},
      {FirstPage("Speex   " + std::string(72, '\0')), "audio/ogg", SourceFormat::UNKNOWN, 0,
       "Speex"},
      {FirstPage(std::string("\x7f") + "FLAC" + std::string(8, '\0')), "", SourceFormat::UNKNOWN, 0,
       "FLAC"},
      {FirstPage("nothing known"), "", SourceFormat::UNKNOWN, 0, ""},
      {"OggS", "audio/ogg", SourceFormat::UNKNOWN, 0, ""},
  };
  for (const Case& c : cases) {
    const StreamContent got =
        StreamContentOf(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.type);
    EXPECT_EQ(got.format, c.format) << c.bytes.substr(0, 40) << " as " << c.type;
    EXPECT_EQ(got.at, c.at);
    EXPECT_EQ(got.codec, c.codec);
  }
}

}  // namespace
}  // namespace plovex
