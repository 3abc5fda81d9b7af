#include "engine/mpeg_track_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

#include "decoder/decoder.h"
#include "decoder/leading_tag.h"
#include "engine/builtin_clip.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/output_stage.h"
#include "engine/playback_state.h"
#include "engine/plugin_host.h"
#include "eq/equalizer.h"
#include "platform/fault_guard.h"
#include "platform/file_read.h"
#include "settings/settings.h"
#include "tags/id3v2_tag.h"

namespace plovex {

namespace {

// Decoder hooks: the context is the track. A track that Stop abandoned calls nothing outside
// itself any more: it reads neither the settings nor the plug-in host.
bool Abandoned(void* c) {
  return static_cast<PlaybackState*>(c)->detached.load();
}
void HookEmit(void* c, DecoderState& s, int layout, int half) {
  EmitGranule(c, s, layout, half);
}
void HookDspSpectrum(void* c, DecoderState& s) {
  if (!Abandoned(c)) CurrentPluginHost().DspSpectrumHook(s);
}
void HookDspSubband(void* c, DecoderState& s) {
  if (!Abandoned(c)) CurrentPluginHost().DspSubbandHook(s);
}
// The equalizer hook also carries the track's ReplayGain: with the equalizer on it is folded into
// the preamplifier, with it off it is one flat gain; at 1 the decoder does not call the hook.
void HookEqualizer(void* c, DecoderState& s, int layout) {
  const PlaybackState& track = *static_cast<PlaybackState*>(c);
  if (Abandoned(c)) return;
  const EqSettings eq = SettingEq();
  if (eq.eqOn != 0) {
    ApplyEqualizer(s, eq, track.sampleRate.load(), layout, track.replayGain);
  } else if (track.replayGain != 1.0f) {
    ScaleDecoderValues(s, layout, track.replayGain);
  }
}
bool HookEqOn(void* c) {
  const PlaybackState& track = *static_cast<PlaybackState*>(c);
  return !Abandoned(c) && (SettingEq().eqOn != 0 || track.replayGain != 1.0f);
}
bool HookQuality(void* c) {
  return !Abandoned(c) && SettingExtraHighQuality() != 0;
}
void HookSync(void* c, int inSync) {
  TrackIndicator(*static_cast<PlaybackState*>(c),
                 inSync ? PLAY_INDICATOR_PLAYING : PLAY_INDICATOR_OUT_OF_SYNC);
}

// The frames of the position slider in one frame of the stream's kind.
int SamplesPerFrame(const FrameHeader& h) {
  return (h.id == 1 || h.layer == 2) ? 1152 : 576;
}

// The length: a tag frame's count, else the first frame's bitrate over the window.
void SetLength(const PlaybackState& track, TrackFacts& facts) {
  const FrameHeader& h = track.walk.firstHeader;
  const double counted = VbrSeconds(track.walk.vbr, h);
  if (counted > 0.0) {
    facts.lengthSeconds = std::max(1, static_cast<int>(counted));
    facts.totalFrames = track.walk.vbr.frames;
    return;
  }
  const int bitrate = facts.bitrate;
  const double seconds =
      bitrate > 0 ? static_cast<double>(track.walk.window.length) / bitrate * 8.0 : 0.0;
  facts.lengthSeconds = std::max(1, static_cast<int>(seconds));
  facts.totalFrames = static_cast<int>(facts.rate * seconds / SamplesPerFrame(h));
}

// The window of a local file begins after the tags in front of its first frame, so that the
// opening search, the length and the seek positions count the audio only.
void SkipLeadingTags(PlaybackState& track) {
  InputWindow& w = track.walk.window;
  track.leadingBytes = LeadingTagBytes(w.start, w.length);
  w.start += track.leadingBytes;
  w.length -= track.leadingBytes;
}

// Opens a local file or the built-in clip into the track's window; -1 on failure (with a message
// in *error when the user is to be told).
int OpenLocal(PlaybackState& track, const std::string& name, std::string* error) {
  const size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last == BUILTIN_CLIP_TITLE) {
    BuiltinClipBytes(track.fileBuffer);
    track.walk.window.start = track.fileBuffer.data();
    track.walk.window.length = static_cast<int32_t>(track.fileBuffer.size());
    return 0;
  }
  const int fd = OpenRegularFile(name);
  if (fd < 0) return -1;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    close(fd);
    return -1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (static_cast<long long>(size / 1024) > SettingWholeFileLimitKB()) {
    const uint8_t* view = MapFileView(fd, size);
    if (view == nullptr) {
      close(fd);
      return -1;
    }
    track.isMapped = 1;
    track.fileHandle = fd;
    track.mapping = view;
    track.mappingLength = size;
    track.walk.window.start = track.mapping;
    track.walk.window.length = static_cast<int32_t>(size);
    SkipLeadingTags(track);
    return 0;
  }
  try {
    track.fileBuffer.resize(size);
  } catch (const std::bad_alloc&) {
    *error = "Error: could not allocate buffer";
    close(fd);
    return -1;
  }
  const size_t got = ReadUpTo(fd, track.fileBuffer.data(), size);
  close(fd);
  track.fileBuffer.resize(got);
  track.walk.window.start = track.fileBuffer.data();
  track.walk.window.length = static_cast<int32_t>(got);
  SkipLeadingTags(track);
  return 0;
}

// The track's ReplayGain: the file's tag (the ID3v2 tags in front of its audio) first, then the
// encoder's own measurement in the tag frame.
float MpegReplayGain(const PlaybackState& track, const std::string& name) {
  if (SettingReplayGainMode() == REPLAYGAIN_OFF) return 1.0f;
  ReplayGainValues values;
  if (track.leadingBytes > 0) {
    const uint8_t* tag = track.walk.window.start - track.leadingBytes;
    Id3v2Tag parsed;
    if (ParseId3v2Tag(std::string_view(reinterpret_cast<const char*>(tag),
                                       static_cast<size_t>(track.leadingBytes)),
                      &parsed)) {
      values = ReplayGainFromId3v2(parsed);
    }
  }
  AddLameReplayGain(track.walk.vbr.lame, &values);
  return ReplayGainUnderSettings(values, name);
}

class MpegTrackSource : public TrackSource {
 public:
  explicit MpegTrackSource(PlaybackState& track) : track_(track) {
    facts_ = MpegTrackFacts(track);
    framesPerSecond_ = facts_.rate / SamplesPerFrame(track.walk.firstHeader);
    countdown_ = framesPerSecond_;
  }

  const TrackFacts& Facts() const override { return facts_; }

  int Step() override { return DecodeStep(track_); }

  int Seek(int frame) override {
    DecoderState& d = *track_.decoder;
    ResetDecoder(d, true);
    const int total = std::max(1, track_.totalFrames.load());
    const int64_t offset = SeekOffset(track_, frame);
    if (offset >= track_.walk.window.length) return -1;
    track_.walk.window.readPos = track_.walk.window.start + offset;
    SetInSync(d, 0);
    // Out of sync until the decoder has found the frame's header.
    if (!Playback().paused.load()) TrackIndicator(track_, PLAY_INDICATOR_OUT_OF_SYNC);
    return static_cast<int>(static_cast<int64_t>(frame) * 1000 / total *
                            track_.lengthSeconds.load());
  }

  // A mapped file that grows while it plays is followed: its size is looked at once a second of
  // audio while decoding (not on every frame), and on every pass while the end plays out.
  bool Follow(bool draining) override {
    if (!track_.isMapped) return false;
    if (--countdown_ > 0 && !draining) return false;
    countdown_ = framesPerSecond_;
    struct stat st {};
    if (fstat(track_.fileHandle, &st) != 0 || st.st_size <= 0 ||
        st.st_size == static_cast<off_t>(track_.mappingLength) || st.st_size > INT32_MAX) {
      return false;
    }
    return Remap(static_cast<size_t>(st.st_size));
  }

  std::string Error() const override { return ""; }

 private:
  // Maps the file again at its new size, keeping the read position's offset. The window still
  // starts after the leading tags; a file cut back into them leaves an empty window.
  bool Remap(size_t newSize) {
    PlaybackState& track = track_;
    const size_t offset = static_cast<size_t>(track.walk.window.readPos - track.walk.window.start);
    const uint8_t* view = MapFileView(track.fileHandle, newSize);
    if (view == nullptr) return false;
    UnmapFileView(track.mapping, track.mappingLength);
    track.mapping = view;
    track.mappingLength = newSize;
    const size_t skip = std::min(static_cast<size_t>(track.leadingBytes), newSize);
    const size_t length = newSize - skip;
    track.walk.window.start = track.mapping + skip;
    track.walk.window.length = static_cast<int32_t>(length);
    track.walk.window.readPos = track.walk.window.start + std::min(offset, length);
    SetLength(track, facts_);
    return true;
  }

  PlaybackState& track_;
  TrackFacts facts_;
  int framesPerSecond_ = 1;
  int countdown_ = 1;
};

}  // namespace

int OpenMpegWalk(PlaybackState& track, std::string* error) {
  DecoderState& d = *track.decoder;
  d.hooks.context = &track;
  d.hooks.emitGranule = HookEmit;
  d.hooks.dspSpectrum = HookDspSpectrum;
  d.hooks.dspSubband = HookDspSubband;
  d.hooks.applyEqualizer = HookEqualizer;
  d.hooks.eqOn = HookEqOn;
  d.hooks.extraHighQuality = HookQuality;
  d.hooks.syncChanged = HookSync;
  // The opening search, the checks and the output decisions are those of plovex-decode's walk.
  track.frameCounter = 0;
  const uint8_t* data = track.walk.window.start;
  const int32_t length = track.walk.window.length;
  const int opened = OpenStreamWalk(d, track.walk, data, length);
  if (opened != WALK_OPENED) {
    *error = WalkRefusalMessage(opened);
    return -1;
  }
  WalkSettings walkSettings;
  walkSettings.channelMode = SettingChannelMode();
  walkSettings.halfRate = SettingHalfRate() ? 1 : 0;
  ApplyWalkSettings(d, track.walk, walkSettings);
  return 0;
}

TrackFacts MpegTrackFacts(const PlaybackState& track) {
  const DecoderState& d = *track.decoder;
  const FrameHeader& h = track.walk.firstHeader;
  TrackFacts facts;
  facts.format = SourceFormat::MPEG;
  facts.rate = SampleRate(h);
  facts.bitrate = BitrateKbps(h) * 1000;
  facts.outChannels = WalkOutputChannels(d);
  facts.outRate = WalkOutputRate(d, track.walk);
  facts.halfRate = d.options.halfRate;
  SetLength(track, facts);
  return facts;
}

int64_t SeekOffset(const PlaybackState& track, int frame) {
  const StreamWalk& walk = track.walk;
  const int64_t length = walk.window.length;
  const VbrHeader& vbr = walk.vbr;
  if (vbr.frames > 0) {
    if (frame >= vbr.frames) return length;
    const int64_t at = VbrSeekOffset(vbr, frame);
    if (at >= 0) return walk.vbrFrameOffset + at;
  }
  const int total = std::max(1, track.totalFrames.load());
  return (length / total) * frame;
}

int DecodeStep(PlaybackState& track) {
  DecoderState& d = *track.decoder;
  StreamWalk& walk = track.walk;
  const int before = track.frameCounter.load();
  walk.frameCounter = before;
  int r = STEP_GO_ON;
  if (track.isMapped) {
    // A mapped file cut short while it plays faults on the first read past its new end: that
    // ends the track (the growth check then follows the new size) instead of the process.
    const uint8_t* stepStart = walk.window.readPos;
    struct Call {
      DecoderState* d;
      StreamWalk* walk;
      int* r;
    } call{&d, &walk, &r};
    const int fault = CallGuardedQuick(
        [](void* c) {
          auto* k = static_cast<Call*>(c);
          *k->r = WalkStep(*k->d, *k->walk);
        },
        &call, FAULT_BUS);
    if (fault != 0) {
      walk.window.readPos = stepStart;
      d.inSync = 0;
      ResetDecoder(d, false);
      r = STEP_END;
    }
  } else {
    r = WalkStep(d, walk);
  }
  // A seek requested meanwhile keeps its frame number.
  int expected = before;
  track.frameCounter.compare_exchange_strong(expected, walk.frameCounter);
  if (r == STEP_GO_ON && d.inSync) {
    if (walk.bitrateChanged) {
      GateHold hold(track);
      if (hold) {
        Shell().DrawStreamInfo(BitrateKbps(walk.header),
                               SampleRate(walk.header) / (track.halfRate ? 2000 : 1000));
      }
    }
  } else if (r == STEP_END || !d.inSync) {
    TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
  }
  return r;
}

std::unique_ptr<TrackSource> OpenMpegTrackSource(PlaybackState& track, const std::string& name,
                                                 std::string* error) {
  if (OpenLocal(track, name, error) != 0) return nullptr;
  if (OpenMpegWalk(track, error) != 0) return nullptr;
  if (SettingGapless()) track.trim = GaplessTrimFor(track.walk);
  track.replayGain = MpegReplayGain(track, name);
  return std::make_unique<MpegTrackSource>(track);
}

}  // namespace plovex
