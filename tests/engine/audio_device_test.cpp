/*
 * Checks the audio device calls against two backends, and the volume arithmetic on plain sample
 * arrays. With the simulated device, time moves only through SimAudioAdvance, so positions and
 * done flags can be compared exactly; the ALSA null device runs in real time and has to be polled.
 * The tests own the sample memory and the AudioBuffer, which must outlive its time in the queue.
 * The chosen backend is shared state, so each test that opens a device selects its own first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/audio_device_sim.h"

namespace plovex {
namespace {

TEST(SimAudioDevice, BufferIsDoneOncePlayedAndPositionCountsBytes) {
  UseSimAudio(true);
  AudioDevice* d = nullptr;
  ASSERT_EQ(AudioOpen(&d, -1, {8000, 1, 16}), AUDIO_OK);  // 16000 bytes a second
  std::vector<uint8_t> data(1600, 0);
  AudioBuffer b;
  b.data = data.data();
  b.length = 1600;
  // A buffer has to be prepared before it is written. Once queued, it can be neither unprepared
  // nor have its device closed under it.
  EXPECT_EQ(AudioWrite(d, &b), AUDIO_UNPREPARED);
  ASSERT_EQ(AudioPrepare(d, &b), AUDIO_OK);
  ASSERT_EQ(AudioWrite(d, &b), AUDIO_OK);
  EXPECT_EQ(AudioUnprepare(d, &b), AUDIO_STILL_PLAYING);
  EXPECT_EQ(AudioClose(d), AUDIO_STILL_PLAYING);
  SimAudioAdvance(50);
  AudioPosition pos;
  AudioGetPosition(d, &pos);
  EXPECT_EQ(pos.value, 800u);
  EXPECT_FALSE(b.flags & AUDIO_BUFFER_DONE);
  AudioPause(d);
  SimAudioAdvance(500);
  AudioGetPosition(d, &pos);
  EXPECT_EQ(pos.value, 800u);
  AudioRestart(d);
  // 60 ms would be 960 bytes, but only 800 are left after the pause, so the position stops at
  // 1600.
  SimAudioAdvance(60);
  EXPECT_TRUE(b.flags & AUDIO_BUFFER_DONE);
  AudioGetPosition(d, &pos);
  EXPECT_EQ(pos.value, 1600u);  // nothing queued: the position stands
  EXPECT_EQ(AudioUnprepare(d, &b), AUDIO_OK);
  EXPECT_EQ(AudioClose(d), AUDIO_OK);
}

TEST(SimAudioDevice, ResetReturnsEveryBufferAndRestartsThePosition) {
  UseSimAudio(true);
  AudioDevice* d = nullptr;
  ASSERT_EQ(AudioOpen(&d, -1, {8000, 2, 8}), AUDIO_OK);
  std::vector<uint8_t> data(3 * 1000, 128);
  AudioBuffer b[3];
  for (int i = 0; i < 3; ++i) {
    b[i].data = data.data() + i * 1000;
    b[i].length = 1000;
    AudioPrepare(d, &b[i]);
    AudioWrite(d, &b[i]);
  }
  SimAudioAdvance(100);  // 1600 bytes: the first buffer done, the second half played
  EXPECT_TRUE(b[0].flags & AUDIO_BUFFER_DONE);
  EXPECT_FALSE(b[1].flags & AUDIO_BUFFER_DONE);
  // The reset has to hand back even the third buffer, of which nothing was played; the close below
  // relies on no buffer being left in the queue.
  AudioReset(d);
  for (auto& x : b)
    EXPECT_EQ(x.flags & (AUDIO_BUFFER_DONE | AUDIO_BUFFER_IN_QUEUE), AUDIO_BUFFER_DONE);
  AudioPosition pos;
  AudioGetPosition(d, &pos);
  EXPECT_EQ(pos.value, 0u);
  EXPECT_EQ(AudioClose(d), AUDIO_OK);
}

TEST(SimAudioDevice, LoopBufferPlaysUntilReset) {
  UseSimAudio(true);
  SimAudioCapture(1 << 20);
  AudioDevice* d = nullptr;
  // At 1000 bytes a second, one millisecond plays one byte, so the advances below read directly as
  // byte counts.
  ASSERT_EQ(AudioOpen(&d, -1, {1000, 1, 8}), AUDIO_OK);
  uint8_t data[4] = {1, 2, 3, 4};
  AudioBuffer b;
  b.data = data;
  b.length = 4;
  b.flags = AUDIO_BUFFER_BEGIN_LOOP | AUDIO_BUFFER_END_LOOP;
  b.loops = AUDIO_LOOP_FOREVER;
  AudioPrepare(d, &b);
  AudioWrite(d, &b);
  SimAudioAdvance(6);
  const uint8_t patch = 9;
  // Six bytes have played, so the device stands at index 2 of its second lap. The patched 9 is
  // therefore the next byte heard, while the first lap keeps its 3.
  AudioUpdateBuffer(d, &b, 2, &patch, 1);
  SimAudioAdvance(4);
  const std::vector<uint8_t> want = {1, 2, 3, 4, 1, 2, 9, 4, 1, 2};
  EXPECT_EQ(SimAudioPlayed(), want);
  EXPECT_FALSE(b.flags & AUDIO_BUFFER_DONE);
  AudioReset(d);
  EXPECT_TRUE(b.flags & AUDIO_BUFFER_DONE);
  EXPECT_EQ(AudioClose(d), AUDIO_OK);
}

TEST(DeviceVolume, GainsApplyPerChannel) {
  int16_t s[4] = {1000, 1000, -2000, -2000};
  // The low 16 bits of the volume word are the left gain and the high 16 bits the right.
  ApplyDeviceVolume(reinterpret_cast<uint8_t*>(s), sizeof s, {44100, 2, 16}, 0xFFFF0000u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 1000);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], -2000);
  int16_t m[2] = {1000, -1000};
  ApplyDeviceVolume(reinterpret_cast<uint8_t*>(m), sizeof m, {44100, 1, 16}, 0x7FFF0000u);
  // 0x7FFF is just under half of full scale, so 1000 becomes 499 after the fraction is dropped.
  EXPECT_EQ(m[0], 499) << "mono keeps the louder side";
  uint8_t u[2] = {200, 20};
  ApplyDeviceVolume(u, 2, {44100, 2, 8}, 0x0000FFFFu);
  EXPECT_EQ(u[0], 200);
  // Unsigned 8-bit samples are centred on 128, so a muted channel goes to 128 and not to 0.
  EXPECT_EQ(u[1], 128);
}

// Also switches to the ALSA backend, which the opens that follow depend on. A negative result
// means there is no such device.
int NullDeviceId() {
  SetAudioBackend(&AlsaAudioBackend());
  return AlsaDeviceIndex("null");
}

TEST(AlsaAudioDevice, ListStartsWithTheMapper) {
  SetAudioBackend(&AlsaAudioBackend());
  const auto names = AudioDeviceNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "Wave Mapper (default)");
  AudioDevice* d = nullptr;
  EXPECT_EQ(AudioOpen(&d, 100000, {44100, 2, 16}), AUDIO_BAD_DEVICE_ID);
}

TEST(AlsaAudioDevice, NullDeviceOpensAtEveryRateAndFormatAndPlays) {
  const int id = NullDeviceId();
  if (id < 0) GTEST_SKIP() << "ALSA has no null device here";
  const int rates[] = {8000,  11025, 12000, 16000, 22050, 24000, 32000,
                       44100, 48000, 4000,  5512,  5513,  6000};  // half rates too
  for (int rate : rates) {
    for (int ch = 1; ch <= 2; ++ch) {
      for (int bits : {8, 16}) {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, id, {rate, ch, bits}), AUDIO_OK)
            << rate << " " << ch << " " << bits;
        std::vector<uint8_t> data(4096, bits == 8 ? 128 : 0);
        AudioBuffer b;
        b.data = data.data();
        b.length = 4096;
        AudioPrepare(d, &b);
        ASSERT_EQ(AudioWrite(d, &b), AUDIO_OK);
        // Polls for at least two seconds. The slowest case, 4000 Hz mono 8-bit, needs about 1.02 s
        // for its 4096 bytes.
        for (int i = 0; i < 400 && !(b.flags & AUDIO_BUFFER_DONE); ++i) {
          AudioPosition p;
          AudioGetPosition(d, &p);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(b.flags & AUDIO_BUFFER_DONE);
        EXPECT_EQ(AudioUnprepare(d, &b), AUDIO_OK);
        EXPECT_EQ(AudioClose(d), AUDIO_OK);
      }
    }
  }
}

}  // namespace
}  // namespace plovex
