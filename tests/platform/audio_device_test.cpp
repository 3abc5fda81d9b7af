/*
 * Checks the audio output layer from the simulated device up to real ALSA devices, with the volume
 * scaling and the choice of listed outputs tested on plain data in between. The simulated device
 * moves only when a test advances its clock, so its positions are exact; the ALSA tests run in
 * real time and therefore poll with time limits and tolerances. A buffer is prepared, written,
 * waited for until its done flag is set, and unprepared, and a device closes only once nothing is
 * queued. The backend is a process-wide choice, so each test that opens a device selects one
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "platform/audio_device_sim.h"
#include "tests/platform/audio_device_probes.h"
#include "tests/platform/fake_alsa_hints.h"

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
  // A write before AudioPrepare is refused without spoiling the buffer: the same one is prepared
  // and written next.
  EXPECT_EQ(AudioWrite(d, &b), AUDIO_UNPREPARED);
  ASSERT_EQ(AudioPrepare(d, &b), AUDIO_OK);
  ASSERT_EQ(AudioWrite(d, &b), AUDIO_OK);
  // While the buffer is queued the device still reads its memory, so both unpreparing it and
  // closing the device are refused.
  EXPECT_EQ(AudioUnprepare(d, &b), AUDIO_STILL_PLAYING);
  EXPECT_EQ(AudioClose(d), AUDIO_STILL_PLAYING);
  SimAudioAdvance(50);
  AudioPosition pos;
  AudioGetPosition(d, &pos);
  // 50 ms at 16000 bytes a second is 800 bytes, half of the buffer.
  EXPECT_EQ(pos.value, 800u);
  EXPECT_FALSE(b.flags & AUDIO_BUFFER_DONE);
  AudioPause(d);
  // Time passing during a pause plays nothing. The remaining 800 bytes need 50 ms, so the 60 ms
  // after the restart finish the buffer with some to spare.
  SimAudioAdvance(500);
  AudioGetPosition(d, &pos);
  EXPECT_EQ(pos.value, 800u);
  AudioRestart(d);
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
  AudioReset(d);
  // The reset hands back played, half-played and untouched buffers alike: each is marked done and
  // none is left in the queue, which is what lets the device close below.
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
  // 1000 mono 8-bit samples a second make one byte per millisecond, so the advances below count
  // bytes directly.
  ASSERT_EQ(AudioOpen(&d, -1, {1000, 1, 8}), AUDIO_OK);
  uint8_t data[4] = {1, 2, 3, 4};
  AudioBuffer b;
  b.data = data;
  b.length = 4;
  // With both flags on one buffer, the loop begins and ends in it, and its four bytes repeat until
  // the reset.
  b.flags = AUDIO_BUFFER_BEGIN_LOOP | AUDIO_BUFFER_END_LOOP;
  b.loops = AUDIO_LOOP_FOREVER;
  AudioPrepare(d, &b);
  AudioWrite(d, &b);
  SimAudioAdvance(6);
  const uint8_t patch = 9;
  // Six bytes have been played, so the second pass stands just before offset 2. The patch is heard
  // in that same pass: 1 2 3 4 1 2, then 9 4 1 2.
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
  // The low 16 bits of the volume are the left gain and the high 16 bits the right one, so this
  // mutes the left channel and leaves the right at full.
  ApplyDeviceVolume(reinterpret_cast<uint8_t*>(s), sizeof s, {44100, 2, 16}, 0xFFFF0000u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 1000);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], -2000);
  int16_t m[2] = {1000, -1000};
  ApplyDeviceVolume(reinterpret_cast<uint8_t*>(m), sizeof m, {44100, 1, 16}, 0x7FFF0000u);
  // The sides are 0 and 0x7FFF, and mono takes the larger: 1000 * 32767 / 65535 is 499.99,
  // truncated to 499.
  EXPECT_EQ(m[0], 499) << "mono keeps the louder side";
  uint8_t u[2] = {200, 20};
  ApplyDeviceVolume(u, 2, {44100, 2, 8}, 0x0000FFFFu);
  EXPECT_EQ(u[0], 200);
  // Unsigned 8-bit samples are centred on 128, so a gain of 0 gives 128 and not 0.
  EXPECT_EQ(u[1], 128);
}

// The scaled sample is v * g / 65535 truncated toward zero, exactly as 64-bit arithmetic gives it,
// for the extremes of both and the values around every multiple of 65535 where a rounding slip
// would show; mono, stereo and 8-bit samples all go through it.
TEST(DeviceVolume, ScalingMatchesTheTruncatedQuotient) {
  const std::vector<int32_t> samples = {-32768, -32767, -32766, -16384, -2000, -255, -129, -128,
                                        -127,   -2,     -1,     0,      1,     2,    127,  128,
                                        255,    2000,   16383,  16384,  32766, 32767};
  const std::vector<uint32_t> gains = {0,     1,     2,     255,   256,   257,   32767, 32768,
                                       32769, 57825, 60000, 65278, 65533, 65534, 65535};
  auto expected = [](int32_t v, uint32_t g) {
    // Widening first keeps the product signed; an int32_t times a uint32_t would be computed as
    // unsigned and ruin every negative sample. The division then truncates toward zero, so -1 at
    // gain 65534 gives 0.
    return static_cast<int32_t>((static_cast<int64_t>(v) * g) / 65535);
  };
  for (const uint32_t g : gains) {
    // The right channel gets silence or full volume while the left gets `g`, so swapped or mixed
    // gains would show.
    for (const uint32_t other : {0u, 65535u}) {
      std::vector<int16_t> stereo;
      for (const int32_t v : samples) {
        stereo.push_back(static_cast<int16_t>(v));
        stereo.push_back(static_cast<int16_t>(v));
      }
      ApplyDeviceVolume(reinterpret_cast<uint8_t*>(stereo.data()),
                        static_cast<uint32_t>(stereo.size() * 2), {44100, 2, 16},
                        g | (other << 16));
      std::vector<int16_t> mono(samples.begin(), samples.end());
      ApplyDeviceVolume(reinterpret_cast<uint8_t*>(mono.data()),
                        static_cast<uint32_t>(mono.size() * 2), {44100, 1, 16}, g);
      for (size_t i = 0; i < samples.size(); ++i) {
        const int32_t v = samples[i];
        EXPECT_EQ(stereo[2 * i], expected(v, g)) << v << " at " << g;
        EXPECT_EQ(stereo[2 * i + 1], expected(v, other)) << v << " at " << other;
        EXPECT_EQ(mono[i], expected(v, g)) << v << " at " << g;
      }
    }
    for (int u = 0; u < 256; u += 1) {
      uint8_t b[2] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u)};
      ApplyDeviceVolume(b, 2, {44100, 2, 8}, g | (65535u << 16));
      // The scaling works on the distance from 128: u = 0 at gain 32768 gives -128 * 32768 / 65535
      // = -64, stored as 64.
      EXPECT_EQ(b[0], static_cast<uint8_t>(128 + expected(u - 128, g))) << u << " at " << g;
      EXPECT_EQ(b[1], u);
    }
  }
  // Random samples and gains against the same quotient, in blocks of every length up to 40.
  uint32_t seed = 12345;
  // The fixed seed makes a failing round repeatable, and the unsigned arithmetic wraps by
  // definition. Callers take the upper 16 bits because the low bits of such a generator repeat
  // after short cycles.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    const uint32_t g[2] = {next() >> 16, next() >> 16};
    const int channels = round % 2 + 1;
    // Lengths run from 0 to 40 while the channel count alternates, so over 2000 rounds every
    // length, the empty block included, is tried in both mono and stereo.
    std::vector<int16_t> s(static_cast<size_t>(round % 41));
    for (int16_t& v : s) v = static_cast<int16_t>(next() >> 16);
    const std::vector<int16_t> before = s;
    ApplyDeviceVolume(reinterpret_cast<uint8_t*>(s.data()), static_cast<uint32_t>(s.size() * 2),
                      {44100, channels, 16}, g[0] | (g[1] << 16));
    // Only whole frames are scaled. A stereo block of 7 samples has 6 in whole frames, and the
    // unpaired seventh must come back unchanged.
    const size_t whole = s.size() / channels * channels;
    for (size_t i = 0; i < s.size(); ++i) {
      const uint32_t gain = channels == 1 ? std::max(g[0], g[1]) : g[i % 2];
      EXPECT_EQ(s[i], i < whole ? expected(before[i], gain) : before[i]) << i << " of " << s.size();
    }
  }
}

// Besides looking up the number, this selects the ALSA backend, which the caller relies on when it
// opens the device. The result is -1 where there is no such PCM.
int NullDeviceId() {
  SetAudioBackend(&AlsaAudioBackend());
  return AlsaDeviceIndex("null");
}

TEST(AlsaAudioDevice, ListStartsWithTheDefaultOutput) {
  SetAudioBackend(&AlsaAudioBackend());
  const auto entries = AudioDeviceEntries(-1);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].id, -1);
  EXPECT_EQ(entries[0].name, "Default output (ALSA default)");
  AudioDevice* d = nullptr;
  // The number is far beyond the listed devices; the open fails, so there is nothing to close.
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
        // The slowest case, 4000 Hz mono 8-bit, needs just over a second for 4096 bytes. The 400
        // polls of 5 ms allow at least two.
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

// The device thread measures the position once per period (66 to 100 ms); between measurements
// the clock moves on at the rate, so a display reading it often sees it move smoothly, never go
// back, stand while paused and restart at 0 after a reset. Needs a real-time default device
// (PulseAudio's null sink on a machine without sound hardware).
TEST(AlsaAudioDevice, DefaultDeviceClockMovesBetweenPeriodsAndStandsWhilePaused) {
  SetAudioBackend(&AlsaAudioBackend());
  AudioDevice* d = nullptr;
  if (AudioOpen(&d, -1, {44100, 2, 16}) != AUDIO_OK) GTEST_SKIP() << "no default device";
  constexpr uint64_t BYTES_PER_SECOND = 44100 * 4;
  // Eight seconds of silence outlast the 1.2 seconds of warm-up, the measured second and the tenth
  // played after the restart, so the clock isn't stopped by an empty queue.
  std::vector<uint8_t> data(BYTES_PER_SECOND * 8, 0);
  AudioBuffer b;
  b.data = data.data();
  b.length = static_cast<uint32_t>(data.size());
  AudioPrepare(d, &b);
  ASSERT_EQ(AudioWrite(d, &b), AUDIO_OK);
  auto position = [d] {
    AudioPosition p;
    AudioGetPosition(d, &p);
    return p.value;
  };
  using Clock = std::chrono::steady_clock;
  // Some servers take a moment to start a stream and then catch up (PulseAudio's null sink takes
  // about two seconds and reports the position in steps until it has caught up).
  const auto opened = Clock::now();
  while (position() < BYTES_PER_SECOND * 6 / 5 &&
         Clock::now() - opened < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Two kinds of device are skipped: one that doesn't reach 1.2 seconds of sound within the limit,
  // and one that gets there in under a second of real time and so swallows data without keeping
  // pace. The buffer is still queued, hence the reset before closing.
  if (position() < BYTES_PER_SECOND * 6 / 5 || Clock::now() - opened < std::chrono::seconds(1)) {
    AudioReset(d);
    AudioClose(d);
    GTEST_SKIP() << "the default device has no clock";
  }
  std::vector<uint64_t> seen;
  const auto start = Clock::now();
  const uint64_t first = position();
  while (Clock::now() - start < std::chrono::seconds(1)) {
    seen.push_back(position());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const uint64_t last = position();
  size_t distinct = 1;
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i], seen[i - 1]) << "the clock never goes back";
    if (seen[i] != seen[i - 1]) ++distinct;
  }
  // A clock that moved only at each measurement, every 66 to 100 ms, would show about 10 to 15
  // values in a second. More than 30 are possible only if it also moves in between.
  EXPECT_GT(distinct, 30u) << "of " << seen.size() << " readings in a second";
  EXPECT_NEAR(static_cast<double>(last - first) / BYTES_PER_SECOND, wall, 0.25);

  AudioPause(d);
  const uint64_t paused = position();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The tolerance is 30 ms of sound, 5292 bytes; a clock still running through the 300 ms sleep
  // would have moved ten times as far.
  EXPECT_NEAR(static_cast<double>(position()), static_cast<double>(paused), 0.03 * BYTES_PER_SECOND)
      << "the clock stands while paused";
  AudioRestart(d);
  const auto restarted = Clock::now();
  while (position() < paused + BYTES_PER_SECOND / 10 &&
         Clock::now() - restarted < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(position(), paused + BYTES_PER_SECOND / 10) << "and moves again after a restart";
  AudioReset(d);
  EXPECT_TRUE(b.flags & AUDIO_BUFFER_DONE);
  EXPECT_EQ(position(), 0u);
  // After a reset (a seek) the next buffer plays from position 0 and the clock moves again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The buffer is still prepared after the reset, so it can be written again without another
  // AudioPrepare.
  ASSERT_EQ(AudioWrite(d, &b), AUDIO_OK);
  const auto rewritten = Clock::now();
  while (position() < BYTES_PER_SECOND * 3 / 10 &&
         Clock::now() - rewritten < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GE(position(), BYTES_PER_SECOND * 3 / 10) << "the buffer written after a reset plays";
  // Most of the eight seconds are still queued, so the buffer has to be taken back before it can
  // be unprepared and the device closed.
  AudioReset(d);
  EXPECT_EQ(AudioUnprepare(d, &b), AUDIO_OK);
  EXPECT_EQ(AudioClose(d), AUDIO_OK);
}

// The hints of a desktop machine: cards' outputs and the sound servers are listed, ALSA's internal
// plug-ins and capture-only PCMs are not, and every playback PCM keeps its device number.
TEST(AlsaAudioDevice, HintsGiveTheRealOutputsWithTheirNumbers) {
  // Each hint holds a name, a description and a direction. An empty direction means both ways, so
  // only the "Input" one is capture-only.
  const std::vector<AlsaHint> hints = {
      {"null", "Discard all samples (playback) or generate zero samples (capture)", ""},
      {"default", "Default ALSA Output (currently PulseAudio Sound Server)", ""},
      {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", ""},
      {"pulse", "PulseAudio Sound Server", ""},
      {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog\nDirect hardware device", ""},
      {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC892 Analog\nDefault Audio Device", ""},
      {"dsnoop:CARD=PCH,DEV=0", "HDA Intel PCH\nDirect sample snooping device", "Input"},
      {"upmix", "Plugin for channel upmix (4,6,8)", ""},
      {"pipewire", "PipeWire Sound Server", "Output"},
  };
  struct Want {
    const char* name;
    const char* description;
    bool listed;
  };
  // Seven of the nine hints remain, in their order: "default" is left out because the default
  // output has its own entry, and the dsnoop PCM because it only captures. Hidden PCMs stay in the
  // result with `listed` false, so those after them don't move up. Line breaks in descriptions
  // become spaces.
  const Want want[] = {
      {"null", "Discard all samples (playback) or generate zero samples (capture)", false},
      {"lavrate", "Rate Converter Plugin Using Libav/FFmpeg Library", false},
      {"pulse", "PulseAudio Sound Server", true},
      {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC892 Analog Direct hardware device", true},
      {"sysdefault:CARD=PCH", "HDA Intel PCH, ALC892 Analog Default Audio Device", true},
      {"upmix", "Plugin for channel upmix (4,6,8)", false},
      {"pipewire", "PipeWire Sound Server", true},
  };
  const std::vector<AlsaOutput> got = AlsaOutputsFromHints(hints);
  // The loop below indexes `want` by the result's positions, so a differing size has to end the
  // test here.
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].name, want[i].name) << i;
    EXPECT_EQ(got[i].description, want[i].description) << i;
    EXPECT_EQ(got[i].listed, want[i].listed) << want[i].name;
  }
}

// Through ALSA itself, from a configuration of fake PCMs: the Output page's entries are the
// default output and the sound server; a stored number of a hidden PCM still names that PCM and
// is listed so that it stays chosen.
TEST(AlsaAudioDevice, TheOutputPageListsRealOutputsAndKeepsAStoredHiddenOne) {
  FakeAlsaHints fake;
  SetAudioBackend(&AlsaAudioBackend());
  const int nullId = AlsaDeviceIndex("null"), pulseId = AlsaDeviceIndex("pulse"),
            lavrateId = AlsaDeviceIndex("lavrate");
  EXPECT_EQ(nullId, 0);
  EXPECT_EQ(pulseId, 1);
  EXPECT_EQ(lavrateId, 2) << "hidden PCMs keep their numbers";
  EXPECT_EQ(AlsaDeviceIndex("mic"), -1) << "capture only";
  // Reduces entries to number and name, so that one comparison covers the content, the order and
  // the length of a list.
  auto names = [](const std::vector<AudioDeviceEntry>& entries) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& e : entries) out.emplace_back(e.id, e.name);
    return out;
  };
  using List = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(names(AudioDeviceEntries(-1)),
            (List{{-1, "Default output (ALSA default)"}, {1, "PulseAudio Sound Server"}}));
  // The argument is the stored device number. Passing the hidden converter's adds that PCM alone,
  // under its own number 2, while "null" stays hidden.
  EXPECT_EQ(names(AudioDeviceEntries(lavrateId)),
            (List{{-1, "Default output (ALSA default)"},
                  {1, "PulseAudio Sound Server"},
                  {2, "Rate Converter Plugin Using Libav/FFmpeg Library"}}));
  // The ALSA backend is dropped while the fake configuration still exists; `fake` is destroyed
  // only after this line.
  SetAudioBackend(nullptr);
}

}  // namespace
}  // namespace plovex
