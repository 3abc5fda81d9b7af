/*
 * Plays sources that deliver samples, from format facts to the end of the track. PreparePcmTrack
 * has to run first, because it creates the equalizer and spectrum state and sets the output format
 * that decoding relies on. The thread then loops: it takes a pending seek, asks whether the output
 * has room, and either decodes one granule through PcmDecodeStep or waits. Seeks arrive from
 * another thread through atomics, so a finished step or seek clears or updates them only if no
 * newer request has come.
 */
#include "engine/pcm_playback.h"

#include <algorithm>

#include "engine/audio_output.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/output_stage.h"
#include "engine/playback_control.h"
#include "platform/threads.h"
#include "settings/settings.h"

namespace plovex {

namespace {

// Half of PCM_FRAME_SAMPLES, so the frame counter moves on with every second full granule.
constexpr int GRANULE_FRAMES = 576;
constexpr int IDLE_WAIT_MS = 1000;

// The product is formed in 64 bits: frame 1152000 at 44100 Hz is 1152000000 / 44100 = 26122 ms.
// The frame counts at the source's rate, not the halved one.
int PositionMs(const PlaybackState& track, int64_t frame) {
  const int rate = std::max(1, track.pcm->Facts().rate);
  return static_cast<int>(frame * 1000 / rate);
}

}  // namespace

int OpenPcmTrack(PlaybackState& track, const std::string& name, std::string* error) {
  std::string why;
  track.pcm = OpenPcmSource(name, &why);
  if (!track.pcm) {
    *error = why;
    return -1;
  }
  PreparePcmTrack(track);
  return 0;
}

// Needs track.pcm open and track.decoder allocated. The shape is filled before ShapedChannels and
// ShapedRate, which derive the output format from it.
void PreparePcmTrack(PlaybackState& track) {
  const SourceFacts& facts = track.pcm->Facts();
  track.pcmSpectrum = std::make_unique<PcmSpectrumState>();
  track.pcmEq = std::make_unique<PcmEqualizer>();
  // Channel mode 1 is mono, 2 reversed sides, as for MPEG audio.
  const int mode = SettingChannelMode();
  track.pcmShape.mono = mode == 1 && facts.channels == 2;
  track.pcmShape.reverse = mode == 2 && facts.channels == 2;
  track.pcmShape.halfRate = SettingHalfRate() != 0;
  track.halfRate = track.pcmShape.halfRate ? 1 : 0;
  track.downmixMono = track.pcmShape.mono ? 1 : 0;
  track.reverseStereo = 0;  // done on the samples
  track.outChannels = ShapedChannels(facts, track.pcmShape);
  track.outRate = ShapedRate(facts, track.pcmShape);
  track.sampleRate = facts.rate;
  track.bitrate = facts.nominalBitrate;
  track.samplesPerFrame = PCM_FRAME_SAMPLES;
  // A negative total means the length is unknown and counts as 0, which gives 0 frames and the
  // minimum length of 1 second. With 441000 frames at 44100 Hz the track has 382 whole frames and
  // lasts 10 seconds.
  const int64_t total = std::max<int64_t>(0, facts.totalFrames);
  track.totalFrames = static_cast<int>(std::min<int64_t>(total / PCM_FRAME_SAMPLES, INT32_MAX));
  track.lengthSeconds = std::max(1, static_cast<int>(total / std::max(1, facts.rate)));
  track.decoder->channelCount = track.outChannels;
  track.decoder->options.halfRate = 0;  // each granule already holds the output's frames
}

// Reads, equalizes, shapes, rounds to 16 bits and emits, in that order. A short read is still sent
// on before STEP_END is returned, so the last partial granule is heard.
int PcmDecodeStep(PlaybackState& track) {
  DecoderState& d = *track.decoder;
  const SourceFacts& facts = track.pcm->Facts();
  // Room for two interleaved channels, so a source may have no more than that.
  float buffer[GRANULE_FRAMES * 2];
  // Taken before decoding, so the exchange at the end can tell a seek: if the counter was 10 and
  // RequestSeek stored 500 meanwhile, the exchange fails and 500 stays.
  const int before = track.frameCounter.load();
  const int n = track.pcm->Read(buffer, GRANULE_FRAMES);
  if (n <= 0) return STEP_END;
  track.pcmPosition += n;
  // The equalizer works on the source's own rate, before half rate halves it.
  const EqSettings eq = SettingEq();
  if (eq.eqOn != 0) {
    // When the equalizer comes back on, its filters would otherwise continue from samples heard
    // before it was turned off.
    if (!track.pcmEqWasOn) track.pcmEq->Reset();
    // Configured anew for each granule, so a changed setting is heard from the next one.
    track.pcmEq->Configure(PcmEqBandsOf(eq), facts.rate);
    track.pcmEq->Process(buffer, n, facts.channels, 1.0f);
  }
  track.pcmEqWasOn = eq.eqOn != 0;
  const int frames = ShapePcm(track.pcmShape, facts.channels, buffer, n);
  const int channels = track.outChannels;
  if (frames > 0) {
    RoundToPcm16(buffer, d.pcmGranule, static_cast<size_t>(frames) * channels);
    d.channelCount = channels;
    if (PcmVisWanted()) PcmSpectrum(*track.pcmSpectrum, d.pcmGranule, frames, channels, d.spectrum);
    EmitPcmGranule(track, d, frames);
  }
  // A seek requested meanwhile keeps its frame number.
  int expected = before;
  track.frameCounter.compare_exchange_strong(
      expected, static_cast<int>(track.pcmPosition / PCM_FRAME_SAMPLES));
  return n < GRANULE_FRAMES ? STEP_END : STEP_GO_ON;
}

// Leaves without posting anything once the gate refuses it, since the track is then no longer its
// own to report on.
void PcmDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> keep) {
  PlaybackState& track = *keep;
  SetCurrentThreadName("plovex-decode");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_DECODE);
  PlaybackControl& control = Playback();
  TrackIndicator(track, PLAY_INDICATOR_PLAYING);
  while (!self.stop.load() && !track.detached.load()) {
    const int seek = track.seekRequest.load();
    if (seek >= 0) {
      const int64_t frame = static_cast<int64_t>(seek) * PCM_FRAME_SAMPLES;
      const int64_t total = track.pcm->Facts().totalFrames;
      // With an unknown length only the source can refuse the seek. A target at or past the end
      // finishes the track at once, without playing out the queue.
      if ((total >= 0 && frame >= total) || !track.pcm->Seek(frame)) {
        track.seekRequest = -1;
        TrackPostEndOfTrack(track);
        return;
      }
      track.pcmPosition = frame;
      track.pcmEq->Reset();
      track.frameCounter = seek;
      const bool paused = control.paused.load();
      // The paused indicator waits until the output takes no more, when the branch below draws it.
      if (paused) track.pendingPausedIndicator = 1;
      {
        GateHold hold(track);
        if (!hold) return;
        OutputReset(PositionMs(track, frame));
        if (paused) OutputPause(1);
      }
      int expected = seek;
      // Cleared only if it is still the seek just done; a newer target stays and is taken on the
      // next pass.
      track.seekRequest.compare_exchange_strong(expected, -1);
      // A seek made while the end plays out brings decoding back.
      track.draining = 0;
    }
    int canWrite;
    {
      GateHold hold(track);
      if (!hold) return;
      // The hold ends before decoding, as Deliver takes its own.
      canWrite = OutputCanWrite();
    }
    int result = STEP_GO_ON;
    if (!track.draining.load() && canWrite) {
      result = PcmDecodeStep(track);
      if (result == STEP_GO_ON && OutputWriteFailed() != 0) result = STEP_END;
    } else {
      if (track.pendingPausedIndicator.exchange(0)) TrackIndicator(track, PLAY_INDICATOR_PAUSED);
      OutputWaitWritable(IDLE_WAIT_MS);
    }
    // While the end plays out nothing is decoded, and control goes straight to the drain check.
    // Otherwise a step or wait that went well loops, and only an end or a fault goes on from here.
    if (!track.draining.load()) {
      if (result == STEP_GO_ON) continue;
      // A source that ended normally has an empty error, so this marks only a fault.
      if (!track.pcm->Error().empty()) TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
      GateHold hold(track);
      if (!hold) return;
      OutputWrite(nullptr, 0, 0);
    }
    // While this holds, the loop goes round again, so stop and seek requests are still noticed
    // during the play-out.
    if (TrackDrainGoesOn(track, self)) continue;
    return;
  }
}

}  // namespace plovex
