// The stream decode thread reading the mirrored ring through the stream source interface, here
// filled from a file by a stand-in for the network reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/audio_output.h"
#include "engine/decode_loop.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"

namespace plovex {
namespace {

// Set before PlayEntry() and left alone while the track plays, because the reader thread reads it
// without a lock.
std::vector<uint8_t> g_stream;

// Stores bytes at the write offset so that the mirror rule holds.
void Store(StreamRing& ring, const uint8_t* bytes, size_t n) {
  // The offsets count all bytes ever stored; only the position in the ring is taken modulo its
  // size. Each byte is kept twice, STREAM_RING_SIZE apart, so that a read may run past the end of
  // the lower half. With q 100 short of that end and n = 512, the first copy runs 412 bytes into
  // the upper half, the second repeats the first 100 at the very end, and the third puts the other
  // 412 at the start. n must not exceed the ring size.
  const size_t q = ring.writeOffset.load() % STREAM_RING_SIZE;
  std::memcpy(ring.bytes.data() + q, bytes, n);
  const size_t first = std::min(n, STREAM_RING_SIZE - q);
  std::memcpy(ring.bytes.data() + q + STREAM_RING_SIZE, bytes, first);
  if (n > first) std::memcpy(ring.bytes.data(), bytes + first, n - first);
  // Moved last, so a decoder that sees the new offset finds the bytes already there.
  ring.writeOffset += n;
}

int FakeOpen(StreamRing& ring, const char*) {
  // The first 8192 bytes are in the ring before the open returns, and FakeReader goes on from that
  // offset. The stream must be at least that long, as nothing checks it here.
  Store(ring, g_stream.data(), 8192);
  ring.connection = &g_stream;
  return 0;
}
int g_closes = 0;
void FakeClose(StreamRing& ring) {
  ring.connection = nullptr;
  ++g_closes;
}
void FakeReader(WorkerState& self, std::shared_ptr<PlaybackState> track) {
  StreamRing& ring = *track->ring;
  size_t at = 8192;
  while (!self.stop.load() && at < g_stream.size()) {
    const size_t n = std::min<size_t>(512, g_stream.size() - at);
    // Waits until the piece fits with at least one byte to spare, so unread data is not
    // overwritten.
    while (!self.stop.load() &&
           ring.readOffset.load() + STREAM_RING_SIZE <= ring.writeOffset.load() + n) {
      SleepMs(1);
    }
    // The wait also ends on a stop, when there may still be no room; storing then would overwrite
    // unread bytes.
    if (self.stop.load()) return;
    Store(ring, g_stream.data() + at, n);
    at += n;
  }
}

// The network source of these tests: the file's bytes as if they came from a server.
class FakeSource : public SilentStreamSource {
 public:
  int Open(StreamRing& ring, const char* location) override { return FakeOpen(ring, location); }
  void Close(StreamRing& ring) override { FakeClose(ring); }
  void ReaderThread(WorkerState& self, std::shared_ptr<PlaybackState> track) override {
    FakeReader(self, std::move(track));
  }
};
FakeSource g_fakeSource;

TEST(StreamDecode, RingIsDecodedLikeTheFileUpToItsLastFrames) {
  const std::string file = std::string(PLOVEX_VECTORS_DIR) + "/l3-he_44khz.bit";
  const std::string tool = std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode";
  if (!std::filesystem::exists(file) || !std::filesystem::exists(tool))
    GTEST_SKIP() << "no vectors";
  g_stream = ReadWholeFile(file);
  g_closes = 0;
  ResetEngineForTest();
  SetStreamSource(&g_fakeSource);
  settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
  SetSettingsText(settings.wavOutputDir, TestTempDir() + "/");
  PlayEntry("HTTP://example.invalid/stream");
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_TRUE(PlaybackIsStream());
  EXPECT_EQ(PlaybackLengthSeconds(), -1);
  RequestSeek(100);
  EXPECT_EQ(PlaybackSeekRequest(), -1) << "a stream ignores seeks";
  StreamRing& ring = *Playback().current->ring;
  // The write offset never wraps, so it equals the file size exactly when the last byte has been
  // stored.
  ASSERT_TRUE(WaitFor([&] { return ring.writeOffset.load() == g_stream.size(); }, 20000));
  // The decoder stops 2048 bytes short of the end, where it waits for more data.
  ASSERT_TRUE(
      WaitFor([&] { return ring.readOffset.load() + 2048 + 1500 > g_stream.size(); }, 20000));
  const std::string wav = WavFilePath(CurrentShellTexts().currentTitle, TestTempDir());
  Stop();
  SetStreamSource(nullptr);
  EXPECT_EQ(g_closes, 1) << "the connection was closed";

  const std::vector<uint8_t> want = DecodeWithTool(file);
  const auto got = ReadWholeFile(wav);
  ASSERT_GT(got.size(), 44u + want.size() * 9 / 10);
  ASSERT_LE(got.size(), 44u + want.size());
  // The WAV may end early but must match as far as it goes. The two bounds above keep both ranges
  // valid: there is data after the header, and no more of it than the tool gave.
  EXPECT_TRUE(std::equal(got.begin() + 44, got.end(), want.begin()));
}

TEST(StreamDecode, LocationWithoutANetworkSourceIsSkipped) {
  ResetEngineForTest();
  SetStreamSource(nullptr);
  PlayEntry("mms://example.invalid/x");
  EXPECT_FALSE(PlaybackPlaying());
  // The location is given up within PlayEntry() itself, so the post is counted without a wait.
  EXPECT_EQ(EndOfTrackPosts(), 1);
}

}  // namespace
}  // namespace plovex
