#include "engine/library_track_source.h"

#include <algorithm>

#include "decoder/decoder_state.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/output_stage.h"
#include "engine/pcm_spectrum.h"
#include "engine/playback_state.h"
#include "engine/plugin_host.h"
#include "eq/pcm_equalizer.h"
#include "settings/settings.h"
#include "sources/pcm_shape.h"

namespace plovex {

namespace {

constexpr int GRANULE_FRAMES = 576;

class LibraryTrackSource : public TrackSource {
 public:
  LibraryTrackSource(PlaybackState& track, std::unique_ptr<PcmSource> source,
                     const std::string& name)
      : track_(track), source_(std::move(source)) {
    const SourceFacts& facts = source_->Facts();
    // Channel mode 1 is mono, 2 reversed sides, as for MPEG audio.
    const int mode = SettingChannelMode();
    shape_.mono = mode == 1 && facts.channels == 2;
    shape_.reverse = mode == 2 && facts.channels == 2;
    shape_.halfRate = SettingHalfRate() != 0;
    // A stream's gain is not known ahead: it plays as it comes.
    if (!track.isStream) {
      track.replayGain = ReplayGainUnderSettings(ReplayGainFromComments(facts), name);
    }
    shape_.gain = track.replayGain;
    facts_.format = facts.format;
    facts_.rate = facts.rate;
    facts_.bitrate = facts.nominalBitrate;
    facts_.outChannels = ShapedChannels(facts, shape_);
    facts_.outRate = ShapedRate(facts, shape_);
    facts_.halfRate = shape_.halfRate ? 1 : 0;
    const int64_t total = std::max<int64_t>(0, facts.totalFrames);
    facts_.totalFrames = static_cast<int>(std::min<int64_t>(total / PCM_FRAME_SAMPLES, INT32_MAX));
    facts_.lengthSeconds = std::max(1, static_cast<int>(total / std::max(1, facts.rate)));
    DecoderState& d = *track.decoder;
    d.channelCount = facts_.outChannels;
    d.options.halfRate = 0;  // each granule already holds the output's frames
  }

  const TrackFacts& Facts() const override { return facts_; }

  int Step() override {
    DecoderState& d = *track_.decoder;
    const SourceFacts& facts = source_->Facts();
    float buffer[GRANULE_FRAMES * 2];
    const int before = track_.frameCounter.load();
    const int n = source_->Read(buffer, GRANULE_FRAMES);
    if (n <= 0) return End();
    position_ += n;
    // The equalizer works on the source's own rate, before half rate halves it.
    const EqSettings eq = SettingEq();
    if (eq.eqOn != 0) {
      if (!eqWasOn_) eq_.Reset();
      eq_.Configure(PcmEqBandsOf(eq), facts.rate);
      eq_.Process(buffer, n, facts.channels, 1.0f);
    }
    eqWasOn_ = eq.eqOn != 0;
    const int frames = ShapePcm(shape_, facts.channels, buffer, n);
    const int channels = facts_.outChannels;
    if (frames > 0) {
      RoundToPcm16(buffer, d.pcmGranule, static_cast<size_t>(frames) * channels);
      d.channelCount = channels;
      // These formats have no subbands and no spectral lines of their own: the DSP plug-in's
      // spectrum hook is given the spectrum the visualizations read, worked out from the
      // granule's samples (what it changes there reaches the analyzer, not the sound), and its
      // subband hook is not called, as for Layer III.
      PluginHost& plugins = CurrentPluginHost();
      const bool dsp = !track_.detached.load() && plugins.DspPluginLoaded() != 0;
      if (dsp || PcmVisWanted()) PcmSpectrum(spectrum_, d.pcmGranule, frames, channels, d.spectrum);
      if (dsp) plugins.DspSpectrumHook(d);
      EmitPcmGranule(track_, d, frames);
    }
    // A seek requested meanwhile keeps its frame number.
    int expected = before;
    track_.frameCounter.compare_exchange_strong(expected,
                                                static_cast<int>(position_ / PCM_FRAME_SAMPLES));
    return n < GRANULE_FRAMES ? End() : STEP_GO_ON;
  }

  int Seek(int frame) override {
    const int64_t at = static_cast<int64_t>(frame) * PCM_FRAME_SAMPLES;
    const int64_t total = source_->Facts().totalFrames;
    if ((total >= 0 && at >= total) || !source_->Seek(at)) return -1;
    position_ = at;
    eq_.Reset();
    return static_cast<int>(at * 1000 / std::max(1, source_->Facts().rate));
  }

  bool Follow(bool) override { return false; }

  std::string Error() const override { return source_->Error(); }

 private:
  // The end, shown on the play indicator when a fault in the data made it.
  int End() {
    if (!source_->Error().empty()) TrackIndicator(track_, PLAY_INDICATOR_OUT_OF_SYNC);
    return STEP_END;
  }

  PlaybackState& track_;
  std::unique_ptr<PcmSource> source_;
  TrackFacts facts_;
  // What is done to the samples before they are rounded (ReplayGain, mono, reversed sides, half
  // rate) and the position of the next frame read, in the source's frames.
  PcmShape shape_;
  int64_t position_ = 0;
  PcmSpectrumState spectrum_;
  // The equalizer, and whether it was on for the last granule (turned on again, it starts from
  // silence).
  PcmEqualizer eq_;
  bool eqWasOn_ = false;
};

}  // namespace

std::unique_ptr<TrackSource> MakeLibraryTrackSource(PlaybackState& track,
                                                    std::unique_ptr<PcmSource> source,
                                                    const std::string& name) {
  return std::make_unique<LibraryTrackSource>(track, std::move(source), name);
}

std::unique_ptr<TrackSource> OpenLibraryTrackSource(PlaybackState& track, const std::string& name,
                                                    SourceFormat kind, std::string* error) {
  std::string why;
  std::unique_ptr<PcmSource> source = OpenPcmSource(name, &why);
  if (!source) {
    *error = std::string("Could not play this ") + SourceFormatName(kind) + " file:\n  " + why;
    return nullptr;
  }
  return MakeLibraryTrackSource(track, std::move(source), name);
}

}  // namespace plovex
