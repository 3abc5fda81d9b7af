// Playing locations through the engine with the real network source, from a server of the test:
// the decoded output equals plovex-decode of the same bytes, the stream's title reaches the
// playlist and the caption, and faults end the start or the stream as they should while Stop
// still returns at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/stream_reader.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "platform/protocol.h"
#include "platform/threads.h"
#include "playlist/playlist.h"
#include "playlist/playlist_events.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/http_test_server.h"

namespace plovex {
namespace {

class StreamPlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode"))
      GTEST_SKIP() << "plovex-decode is not built";
    ResetEngineForStreams();
  }
  void TearDown() override {
    Stop();
    SetStreamSource(nullptr);
  }
};

TEST_F(StreamPlayback, DecodedLikeTheSameBytesFromAFileWithGarbageAndMetadataAround) {
  // Bytes that hold no frame sync come first, as from a server that sends some before the audio.
  std::string audio(3000, '\0');
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>("junk "[i % 5]);
  const auto frames = ClipFrames(120000);
  audio.append(frames.begin(), frames.end());
  const std::string file = TestTempDir() + "/served.mp3";
  WriteWholeFile(file, std::vector<uint8_t>(audio.begin(), audio.end()));
  const std::vector<uint8_t> want = DecodeWithTool(file);
  ASSERT_GT(want.size(), 1000000u);

  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send("ICY 200 OK\r\nicy-metaint: 4000\r\n\r\n");
    r.SendPaced(WithMetadata(audio, 4000, 0, "Artist - Song"), 1400, 0, false);
  });
  settings.saveStream.Set(1);
  const std::string saveDir = TestTempDir() + "/saved";
  std::filesystem::create_directories(saveDir);
  ASSERT_EQ(chdir(saveDir.c_str()), 0);
  PlayEntry(server.Url("/radio"));
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_EQ(PlaybackLengthSeconds(), -1);
  const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
  const auto captions = HeadlessSnapshot().captions;
  ASSERT_GE(captions.size(), 2u);
  EXPECT_EQ(captions[0], "Connecting - Plovex");
  EXPECT_EQ(captions[1], "Synchronizing - Plovex");

  // The title: posted by the reader, taken on the UI thread.
  ASSERT_TRUE(WaitFor(
      [] {
        for (const auto& p : HeadlessSnapshot().posted)
          if (p.message == static_cast<int>(WM_STREAM_TITLE)) return true;
        return false;
      },
      5000));
  StreamTitleArrived();
  std::string entryFile, entryTitle;
  PlaylistGetEntry(0, &entryFile, &entryTitle);
  EXPECT_EQ(entryTitle, "Artist - Song");
  EXPECT_EQ(entryFile, server.Url("/radio"));
  EXPECT_EQ(CurrentShellTexts().currentTitle, "1. Artist - Song");
  EXPECT_EQ(HeadlessSnapshot().captions.back(), "1. Artist - Song - Plovex");
  EXPECT_GT(HeadlessSnapshot().editorRefreshes, 0);

  // The end of the stream plays out and asks for the next entry.
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() == 1; }, 20000));
  Stop();
  const auto got = ReadWholeFile(wav);
  ASSERT_GT(got.size(), 44u + want.size() * 9 / 10) << "the decoder stops short of the end only";
  ASSERT_LE(got.size(), 44u + want.size());
  EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), want.begin()));
  // With saving on and no dialog the audio (metadata taken out) went to a name of the location.
  const auto saved = ReadWholeFile(saveDir + "/127_0_0_1_radio.mp3");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), audio);
}

TEST_F(StreamPlayback, StartFaultsSkipToTheNextEntry) {
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    if (req.find("/short") != std::string::npos) {
      const auto f = ClipFrames(1500);
      r.Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(f.begin(), f.end()));
    } else if (req.find("/garbage") != std::string::npos) {
      r.Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(20000, 'x'));
    } else {
      r.Send("HTTP/1.0 404 Not Found\r\n\r\n");
    }
  });
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"/short", "Couldn't read in mpeg\n"},
      {"/garbage", "Error: not a valid MPEG file"},
      {"/missing", "Error: the server answered\nHTTP/1.0 404 Not Found\n"},
  };
  for (const Case& c : cases) {
    ResetEngineForStreams();
    PlayEntry(server.Url(c.path));
    EXPECT_FALSE(PlaybackPlaying()) << c.path;
    EXPECT_EQ(EndOfTrackPosts(), 1) << c.path << ": the next entry is asked for";
    const auto boxes = HeadlessSnapshot().boxes;
    ASSERT_EQ(boxes.size(), 1u) << c.path;
    EXPECT_EQ(boxes[0].text, c.message);
  }
}

TEST_F(StreamPlayback, StallsNeverHoldStopOrTheWindow) {
  const auto frames = ClipFrames(20000);
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    if (req.find("/silent") == std::string::npos) {
      r.Send("HTTP/1.0 200 OK\r\n\r\n" + std::string(frames.begin(), frames.end()));
    }
    r.Stall();
  });
  // Playing, then the server falls silent: Stop returns at once.
  PlayEntry(server.Url("/stall"));
  ASSERT_TRUE(PlaybackPlaying());
  SleepMs(300);
  int64_t before = ClockMs();
  Stop();
  EXPECT_LT(ClockMs() - before, 1000);
  EXPECT_FALSE(PlaybackPlaying());

  // Silent while the start waits: the window is kept painted meanwhile and Escape gives up.
  static int polls;
  polls = 0;
  HeadlessSetPollEscape([] { return ++polls >= 10 ? 1 : 0; });
  before = ClockMs();
  PlayEntry(server.Url("/silent"));
  EXPECT_LT(ClockMs() - before, 5000);
  EXPECT_FALSE(PlaybackPlaying());
  EXPECT_GE(polls, 10);
  EXPECT_TRUE(HeadlessSnapshot().boxes.empty()) << "giving up shows nothing";

  // A Stop made from the window while the start waits ends it without skipping on.
  polls = 0;
  HeadlessSetPollEscape([] {
    if (++polls == 5) Stop();
    return 0;
  });
  HeadlessClear();
  PlayEntry(server.Url("/silent"));
  EXPECT_FALSE(PlaybackPlaying());
  EXPECT_EQ(EndOfTrackPosts(), 0);
  EXPECT_TRUE(HeadlessSnapshot().boxes.empty());
}

TEST_F(StreamPlayback, CloseMidwayEndsTheTrackAndTheSaveFileKeepsEveryByte) {
  const auto frames = ClipFrames(60000);
  const std::string body(frames.begin(), frames.end());
  TestHttpServer server([&](const std::string&, TestReply& r) {
    r.Send("HTTP/1.0 200 OK\r\n\r\n");
    r.SendPaced(body.substr(0, 40000), 1000, 1, false);
  });
  settings.saveStream.Set(1);
  const std::string saveDir = TestTempDir() + "/midway";
  std::filesystem::create_directories(saveDir);
  ASSERT_EQ(chdir(saveDir.c_str()), 0);
  PlayEntry(server.Url("/cut.mp3"));
  ASSERT_TRUE(PlaybackPlaying());
  ASSERT_TRUE(WaitFor([] { return EndOfTrackPosts() == 1; }, 20000));
  const auto saved = ReadWholeFile(saveDir + "/127_0_0_1_cut.mp3");
  EXPECT_EQ(std::string(saved.begin(), saved.end()), body.substr(0, 40000));
  Stop();
}

// Playlists named by a location: downloaded into the program's temporary file, read, the file
// deleted; a location that fails leaves the list as it was.
TEST_F(StreamPlayback, PlaylistsFromTheNetworkAreDownloadedAndRead) {
  TestHttpServer server([&](const std::string& req, TestReply& r) {
    if (req.find("/list.m3u") != std::string::npos) {
      r.Send(
          "HTTP/1.0 200 OK\r\nContent-Type: audio/x-mpegurl\r\n\r\n#EXTM3U\r\n"
          "#EXTINF:-1,Radio One\r\nhttp://radio.example/one\r\nhttp://radio.example/two\r\n"
          "near.mp3\r\n/top/far.mp3\r\n");
    } else if (req.find("/list.pls") != std::string::npos) {
      r.Send(
          "HTTP/1.0 200 OK\r\n\r\n[playlist]\nNumberOfEntries=2\nFile1=https://a.example/s\n"
          "Title1=A\nFile2=mms://b.example/s\n");
    } else if (req.find("/huge.m3u") != std::string::npos) {
      r.Send("HTTP/1.0 200 OK\r\n\r\n");
      r.SendPaced(std::string(64 * 1024, '#'), 64 * 1024, 0, true);
    } else {
      r.Send("HTTP/1.0 404 Not Found\r\n\r\n");
    }
  });
  SetPlaylistDownloader(&TheNetworkPlaylists());
  settingsFiles.download = TestTempDir() + "/Plovex.tmp";
  PlaylistClear();
  EXPECT_EQ(PlaylistLoadM3u(server.Url("/lists/list.m3u?id=3"), PLAYLIST_APPEND), 0);
  EXPECT_EQ(PlaylistLoadPls(server.Url("/list.pls"), PLAYLIST_APPEND), 0);
  std::vector<std::string> files;
  for (int32_t i = 0; i < PlaylistCount(); ++i) {
    std::string file;
    PlaylistGetEntry(i, &file, nullptr);
    files.push_back(file);
  }
  // Names relative to the list are names on its server.
  EXPECT_EQ(files,
            (std::vector<std::string>{"http://radio.example/one", "http://radio.example/two",
                                      server.Url("/lists/near.mp3"), server.Url("/top/far.mp3"),
                                      "https://a.example/s", "mms://b.example/s"}));
  EXPECT_FALSE(std::filesystem::exists(settingsFiles.download)) << "the download is deleted";
  // The request asked for the body alone: no metadata in a playlist.
  for (const std::string& r : server.Requests())
    EXPECT_EQ(r.find("Icy-MetaData"), std::string::npos);

  HeadlessClear();
  EXPECT_EQ(PlaylistLoadM3u(server.Url("/missing.m3u"), PLAYLIST_REPLACE), 1);
  EXPECT_EQ(PlaylistLoadPls(server.Url("/huge.m3u"), PLAYLIST_REPLACE), 1);
  EXPECT_EQ(PlaylistCount(), 6) << "the list is untouched";
  const auto boxes = HeadlessSnapshot().boxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Error: the server answered\nHTTP/1.0 404 Not Found\n");
  EXPECT_EQ(boxes[1].text, "Error: " + server.Url("/huge.m3u") + " is too large for a playlist\n");
  EXPECT_FALSE(std::filesystem::exists(settingsFiles.download));
  SetPlaylistDownloader(nullptr);
}

}  // namespace
}  // namespace plovex
