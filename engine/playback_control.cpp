#include "engine/playback_control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "decoder/decoder.h"
#include "decoder/leading_tag.h"
#include "engine/audio_output.h"
#include "engine/builtin_clip.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/ogg_stream_playback.h"
#include "engine/output_stage.h"
#include "engine/pcm_playback.h"
#include "engine/playlist_link.h"
#include "engine/plugin_host.h"
#include "engine/stream_location.h"
#include "eq/equalizer.h"
#include "platform/file_read.h"
#include "platform/threads.h"
#include "settings/settings.h"
#include "tags/id3v2_tag.h"
#include "tags/replaygain.h"

namespace plovex {

PlaybackControl& Playback() {
  static PlaybackControl control;
  return control;
}

namespace {

bool IsStreamName(const std::string& name) {
  return LocationScheme(name) != SCHEME_NONE;
}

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

float ReplayGainUnderSettings(const ReplayGainValues& values, const std::string& name);

// The factor of the track's ReplayGain under the settings: the file's tag (the ID3v2 tags in
// front of its audio) first, then the encoder's own measurement in the tag frame; for FLAC,
// Vorbis and Opus the file's comments.
float TrackReplayGain(const PlaybackState& track, const std::string& name) {
  const int mode = SettingReplayGainMode();
  if (mode == REPLAYGAIN_OFF || track.isStream) return 1.0f;
  if (track.pcm) return ReplayGainUnderSettings(ReplayGainFromComments(track.pcm->Facts()), name);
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

float ReplayGainUnderSettings(const ReplayGainValues& values, const std::string& name) {
  const int mode = SettingReplayGainMode();
  ReplayGainChoice choice;
  choice.album = mode == REPLAYGAIN_ALBUM;
  if (mode == REPLAYGAIN_ALBUM_AUTO) {
    const std::string album = AlbumOfFile(name);
    std::string before, after;
    EngineNeighbourFiles(&before, &after);
    choice.album = !album.empty() && ((!before.empty() && AlbumOfFile(before) == album) ||
                                      (!after.empty() && AlbumOfFile(after) == album));
  }
  choice.preampDb = SettingReplayGainPreampDb();
  choice.noGainDb = SettingReplayGainNoGainDb();
  choice.noClip = SettingReplayGainNoClip() != 0;
  return ReplayGainFactor(values, choice);
}

void ShowError(const std::string& text) {
  Shell().MessageBox(text, "Error", MESSAGE_ICON_WARNING, 1);
}

void ReleaseSource(PlaybackState& track) {
  if (track.ring) {
    if (track.ring->connection) CurrentStreamSource().Close(*track.ring);
    track.ring->connection = nullptr;
  }
  if (track.isMapped && track.mapping) {
    UnmapFileView(track.mapping, track.mappingLength);
    track.mapping = nullptr;
  }
  if (track.fileHandle >= 0) close(track.fileHandle);
  track.fileHandle = -1;
  std::vector<uint8_t>().swap(track.fileBuffer);
  track.pcm.reset();
}

// Opens a local file or the built-in clip into the track's window; -1 on failure.
// The window of a local file begins after the tags in front of its first frame, so that the
// opening search, the length and the seek positions count the audio only.
void SkipLeadingTags(PlaybackState& track) {
  InputWindow& w = track.walk.window;
  track.leadingBytes = LeadingTagBytes(w.start, w.length);
  w.start += track.leadingBytes;
  w.length -= track.leadingBytes;
}

int OpenLocal(PlaybackState& track, const std::string& name) {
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
    ShowError("Error: could not allocate buffer");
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

// Gapless joins: a track that ended with its output still playing its last half second hands the
// open output on. Stop then leaves it open, held for the next track's start, which goes on
// writing to it when its format is the same; otherwise (and when no track starts) it plays out
// and closes. A closer thread watches a held output and closes it once it has played out.
struct HeldOutput {
  std::mutex lock;
  bool held = false;
  Worker closer;
};

// Never destroyed: a closer still watching at exit must not meet a destroyed thread object.
HeldOutput& Held() {
  static HeldOutput* h = new HeldOutput;
  return *h;
}

constexpr int HELD_POLL_MS = 20;
// The longest a start (or the exit) waits for a held output to play out before closing it.
constexpr int HELD_DRAIN_LIMIT_MS = 3000;

bool TakeHeldOutput();

// At exit a held output plays out (the end of the list's last half second) and is closed before
// the output's own record goes, its writer thread with it.
void CloseHeldOutputAtExit() {
  if (!TakeHeldOutput()) return;
  for (int waited = 0; OutputIsPlaying() && waited < HELD_DRAIN_LIMIT_MS; waited += HELD_POLL_MS)
    SleepMs(HELD_POLL_MS);
  OutputClose();
}

void HoldOutput() {
  HeldOutput& h = Held();
  static const bool atExit = std::atexit(CloseHeldOutputAtExit) == 0;
  (void)atExit;
  {
    std::lock_guard<std::mutex> lock(h.lock);
    h.held = true;
  }
  StartWorker(h.closer, [](WorkerState& self) {
    HeldOutput& held = Held();
    SetCurrentThreadName("plovex-closer");
    while (!self.stop.load()) {
      SleepMs(HELD_POLL_MS);
      std::lock_guard<std::mutex> lock(held.lock);
      if (!held.held) return;
      if (!OutputIsPlaying()) {
        OutputClose();
        held.held = false;
        return;
      }
    }
  });
}

// Takes a held output from the closer; true when there was one (it is still open).
bool TakeHeldOutput() {
  HeldOutput& h = Held();
  bool was;
  {
    std::lock_guard<std::mutex> lock(h.lock);
    was = h.held;
    h.held = false;
  }
  if (WorkerRunning(h.closer)) StopWorker(h.closer, THREAD_STOP_TIMEOUT_MS);
  return was;
}

void StopThreads() {
  PlaybackControl& control = Playback();
  std::shared_ptr<PlaybackState> track = std::move(control.current);
  if (track) {
    // A thread waiting for a full output gives up at once.
    if (WorkerRunning(control.decodeThread)) control.decodeThread.state->stop = 1;
    if (WorkerRunning(control.readerThread)) control.readerThread.state->stop = 1;
    OutputAbortWaits();
  }
  for (Worker* w : {&control.decodeThread, &control.readerThread}) {
    if (!WorkerRunning(*w)) continue;
    if (StopWorker(*w, THREAD_STOP_TIMEOUT_MS) == 0 && track) {
      // Abandoned: it keeps its own reference to the track, and once the gate is closed it can
      // no longer reach the output, the delay lines or the shell.
      std::lock_guard<std::mutex> lock(track->gate);
      track->detached = 1;
    }
  }
  if (track) {
    std::lock_guard<std::mutex> lock(track->gate);
    track->detached = 1;
  }
  // A track that handed its output on leaves it playing (held for the next start).
  // A paused one would never play out: it closes.
  if (track && track->handedOver.load() && OutputIsOpen() && !OutputIsWavFile() &&
      !OutputIsLooping() && !OutputPaused()) {
    HoldOutput();
  } else {
    TakeHeldOutput();
    OutputClose();
  }
  if (track) {
    // An abandoned thread may still be reading the source: only a track no thread holds is
    // released here; otherwise its last owner releases it (~PlaybackState).
    if (track.use_count() == 1) ReleaseSource(*track);
    track->lengthSeconds = 0;
    track->draining = 0;
  }
  FreeVisDelayLine();
}

std::string Caption(const char* fmt, const std::string& a, const std::string& b) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str());
  return buf;
}

}  // namespace

std::string OutputOpenMessage(int r) {
  switch (r) {
    case 2:
    case 6:
      return "Could not initialize audio:\n  No sound driver found\n";
    case 4:
      return "Could not initialize audio:\n  Audio device already in use\n";
    case 7:
      return "Could not initialize audio:\n  Insufficient memory\n (Try freeing up some memory or\n"
             "  reducing the number of buffers\n  in options->buffering)";
    case 32:
      return "Could not initialize audio:\n  Audio device unable to output this format\n";
    case OUTPUT_WAV_CREATE_FAILED:
      return "  Couldn't create .WAV file\n";
    default:
      return "Could not initialize audio:\n  Unknown error\n";
  }
}

int StartSource(const std::string& name) {
  PlaybackControl& control = Playback();
  auto track = std::make_shared<PlaybackState>();
  track->levelPeak = 16.0f;
  track->seekRequest = -1;
  track->isStream = IsStreamName(name);
  track->decoder = std::make_unique<DecoderState>();
  DecoderState& d = *track->decoder;

  if (track->isStream) {
    track->isMapped = 0;
    track->ring = std::make_unique<StreamRing>();
    track->ring->bytes.assign(2 * STREAM_RING_SIZE, 0);
    track->walk.window.start = track->ring->bytes.data();
    track->walk.window.length = 2 * STREAM_RING_SIZE;
    track->pendingPausedIndicator = 0;
  }
  if (!control.tablesBuilt) {
    InitDecoderTables();
    control.tablesBuilt = 1;
  }
  // FLAC, Vorbis and Opus files (known by their content, whatever their name) play through
  // their libraries; everything else is walked as MPEG audio.
  const SourceFormat kind = track->isStream ? SourceFormat::MPEG : SniffFile(name);
  bool pcm =
      kind == SourceFormat::FLAC || kind == SourceFormat::VORBIS || kind == SourceFormat::OPUS;
  if (pcm) {
    std::string why;
    if (OpenPcmTrack(*track, name, &why) != 0) {
      ShowError(std::string("Could not play this ") + SourceFormatName(kind) + " file:\n  " + why);
      return START_SKIP;
    }
    track->replayGain = TrackReplayGain(*track, name);
    track->pcmShape.gain = track->replayGain;
  } else if (track->isStream) {
    if (CurrentStreamSource().Open(*track->ring, name.c_str()) != 0) return START_SKIP;
    // An Ogg Vorbis or Opus stream (by its first bytes) plays through its library too.
    const int ogg = OpenOggStreamTrack(*track, name);
    if (ogg == OGG_STREAM_FAILED) {
      ReleaseSource(*track);
      return START_SKIP;
    }
    pcm = ogg == OGG_STREAM_OPENED;
  } else if (OpenLocal(*track, name) != 0) {
    return START_SKIP;
  }
  if (!pcm) {
    d.hooks.context = track.get();
    d.hooks.emitGranule = HookEmit;
    d.hooks.dspSpectrum = HookDspSpectrum;
    d.hooks.dspSubband = HookDspSubband;
    d.hooks.applyEqualizer = HookEqualizer;
    d.hooks.eqOn = HookEqOn;
    d.hooks.extraHighQuality = HookQuality;
    d.hooks.syncChanged = HookSync;

    // The opening search, the checks and the output decisions are those of plovex-decode's walk.
    track->frameCounter = 0;
    const uint8_t* data = track->walk.window.start;
    const int32_t length = track->walk.window.length;
    const int opened = OpenStreamWalk(d, track->walk, data, length);
    if (track->isStream) {
      track->ring->readOffset =
          static_cast<uint64_t>(track->walk.window.readPos - track->walk.window.start);
    }
    if (opened != WALK_OPENED) {
      ShowError(WalkRefusalMessage(opened));
      ReleaseSource(*track);
      return START_SKIP;
    }
    if (!track->isStream && SettingGapless()) track->trim = GaplessTrimFor(track->walk);
    track->replayGain = TrackReplayGain(*track, name);
    WalkSettings walkSettings;
    walkSettings.channelMode = SettingChannelMode();
    walkSettings.halfRate = SettingHalfRate() ? 1 : 0;
    ApplyWalkSettings(d, track->walk, walkSettings);
    track->reverseStereo = d.options.reverseStereo;
    track->downmixMono = d.options.downmixMono;
    track->halfRate = d.options.halfRate;
    track->outChannels = WalkOutputChannels(d);
    track->outRate = WalkOutputRate(d, track->walk);
  }
  track->outBits = SettingOutput8Bit() ? 8 : 16;

  PluginHost& plugins = CurrentPluginHost();
  plugins.SetDspFormat(track->outChannels, track->outRate, track->halfRate ? 288 : 576);

  const int blockSize = std::max(1, SettingBlockSize());
  const double f =
      static_cast<double>(track->outRate) / 44100.0 * blockSize * track->outChannels / 2.0;
  const int bufferBytes = static_cast<int>(track->outBits / 16.0 * 36864) / blockSize;
  int bufferCount;
  if (track->isStream) {
    bufferCount = static_cast<int>(SettingStreamBufferBlocks() * f);
  } else {
    bufferCount = SettingBufferingOff() ? 0 : static_cast<int>(SettingFileBufferBlocks() * f);
  }
  const int prebuffer =
      track->isStream ? SettingStreamPrebufferPercent() : SettingFilePrebufferPercent();
  const int afterSeek = track->isStream ? 0 : SettingPrebufferAfterSeek();
  // The output the last track handed on: written on without a gap when the format is the same,
  // else played out and closed first.
  int r = -1;
  if (TakeHeldOutput()) {
    r = OutputContinue(track->outRate, track->outChannels, track->outBits, bufferBytes,
                       bufferCount);
    if (r != 0) {
      for (int waited = 0; OutputIsPlaying() && waited < HELD_DRAIN_LIMIT_MS;
           waited += HELD_POLL_MS)
        SleepMs(HELD_POLL_MS);
      OutputClose();
    }
  }
  if (r != 0) {
    r = OutputOpen(track->outRate, track->outChannels, track->outBits, bufferBytes, bufferCount,
                   prebuffer, afterSeek);
  }
  if (r != 0) {
    ShowError(OutputOpenMessage(r));
    ReleaseSource(*track);
    return START_OUTPUT_FAILED;
  }

  // At its end a local file hands the output on to the next track, when gapless playback is on
  // and the output is a device with buffers.
  track->handOverAtEnd =
      !track->isStream && SettingGapless() && !OutputIsWavFile() && !OutputIsLooping() ? 1 : 0;
  if (!pcm) {
    const FrameHeader& h = track->walk.firstHeader;
    track->bitrate = BitrateKbps(h) * 1000;
    track->sampleRate = SampleRate(h);
  }
  Shell().DrawIndicators(track->outChannels);
  Shell().DrawStreamInfo(track->bitrate / 1000,
                         track->sampleRate / (track->halfRate ? 2000 : 1000));
  OutputSetVolume(SettingVolume());
  OutputSetBalance(SettingBalance());

  if (!pcm) ComputeTrackLength(*track);

  const int h2 = track->halfRate ? 2 : 1;
  const int count = track->isStream ? SettingStreamBufferBlocks()
                                    : (SettingBufferingOff() ? 10 : SettingFileBufferBlocks());
  const int slots = std::max(30, ((count * 9 + 36) * 1024) / (576 / h2));
  AllocateVisDelayLine(slots);
  plugins.SetPluginFormat(track->outRate, track->outChannels, slots);
  if (track->isStream) track->lengthSeconds = -1;

  control.current = track;
  if (track->isStream) {
    StreamSource* source = &CurrentStreamSource();
    StartWorker(control.readerThread,
                [source, track](WorkerState& self) { source->ReaderThread(self, track); });
    if (pcm) {
      StartWorker(control.decodeThread,
                  [track, name](WorkerState& self) { OggStreamDecodeThread(self, track, name); });
    } else {
      StartWorker(control.decodeThread,
                  [track](WorkerState& self) { StreamDecodeThread(self, track); });
    }
  } else if (pcm) {
    StartWorker(control.decodeThread, [track](WorkerState& self) { PcmDecodeThread(self, track); });
  } else {
    StartWorker(control.decodeThread,
                [track](WorkerState& self) { FileDecodeThread(self, track); });
  }
  Shell().DrawPlayIndicator(PLAY_INDICATOR_PLAYING);
  return START_OK;
}

void Play() {
  PlaybackControl& control = Playback();
  if (control.starting) {
    control.startAbandoned = 1;
    control.playAfterStart = 1;
    return;
  }
  EngineRefreshCurrentTitle();
  if (control.playing.load()) Stop();
  control.outputFailed = 0;
  ShellTexts& texts = CurrentShellTexts();
  texts.currentFile.clear();
  texts.currentTitle.clear();
  EngineCurrentEntry(texts.currentFile, texts.currentTitle);
  EngineAutoLoadEq(texts.currentFile);
  Shell().WaitCursor(1);
  control.starting = 1;
  control.startAbandoned = 0;
  control.playAfterStart = 0;
  const int r = texts.currentFile.empty() ? START_OUTPUT_FAILED : StartSource(texts.currentFile);
  control.starting = 0;
  Shell().WaitCursor(0);
  if (control.startAbandoned.exchange(0)) {
    // A Stop or Play came while the stream connected: this start ends here.
    if (r == START_OK) control.playing = 1;
    Stop();
    if (control.playAfterStart) {
      control.playAfterStart = 0;
      Play();
    }
    return;
  }
  if (r == START_OK) {
    control.startRetriesLeft = 10;
    control.startFailuresInRow = 0;
    std::shared_ptr<PlaybackState> track = control.current;
    EngineSetCurrentLength(track->lengthSeconds.load());
    Shell().RefreshPlaylistEditor();
    Shell().SetTimer(TIMER_PLAY_TIME, TIMER_PLAY_TIME_MS);
    control.playing = 1;
    Shell().SetCaption(Caption("%s - %s", texts.currentTitle, PRODUCT_NAME));
    Shell().DrawPlayIndicator(PLAY_INDICATOR_PLAYING);
    if (!track->isStream) Shell().ResetPositionSlider();
    Shell().DrawSongTitle(track->lengthSeconds.load());
    ApplyProcessPriority(SettingPriorities());
    Shell().SetVisTimer(SettingVisMode());
    PluginHost& host = CurrentPluginHost();
    if (SettingVisAutoExecute() && !host.VisPluginRunning()) host.StartVisPlugin();
    return;
  }
  if (r == START_SKIP) {
    // The next entry is asked for, up to ten in a row; and never past a whole pass of the list
    // without one that starts, which with repeat on would go round for ever.
    ++control.startFailuresInRow;
    const bool giveUp =
        --control.startRetriesLeft == 0 || control.startFailuresInRow >= EngineEntryCount();
    if (!giveUp) {
      Shell().PostMessage(WM_END_OF_TRACK, 0, 0);
    } else {
      Stop();
      control.startRetriesLeft = 10;
      control.startFailuresInRow = 0;
      Shell().PostMessage(WM_END_OF_TRACK, END_OF_TRACK_GAVE_UP, 0);
    }
    return;
  }
  Stop();
  control.startRetriesLeft = 10;
  control.startFailuresInRow = 0;
}

void Stop() {
  PlaybackControl& control = Playback();
  if (control.starting) {
    control.startAbandoned = 1;
    return;
  }
  if (control.playing.load()) {
    control.paused = 0;
    control.playing = 0;
    std::string wavFile;
    const int writeError = OutputWriteFailed(&wavFile);
    StopThreads();
    Shell().KillTimer(TIMER_PLAY_TIME);
    Shell().SetVisTimer(0);
    if (writeError != 0) {
      control.outputFailed = 1;
      Shell().MessageBox(
          "Could not write the WAV file " + wavFile + ":\n" + std::strerror(writeError), "Error",
          MESSAGE_ICON_ERROR, 1);
    }
  } else if (control.current) {
    // A start that failed after its threads began (or a track left over) is released too.
    StopThreads();
  } else if (TakeHeldOutput()) {
    OutputClose();  // Stop again: the end of the last track stops too
  }
  const ShellTexts& texts = CurrentShellTexts();
  if (!texts.currentTitle.empty()) {
    Shell().SetCaption(Caption("%s - %s [Stopped]", texts.currentTitle, PRODUCT_NAME));
  } else {
    Shell().SetCaption(Caption("%s %s", PRODUCT_NAME, VERSION_TEXT));
  }
  Shell().ShowStopped();
}

void Pause() {
  PlaybackControl& control = Playback();
  if (!control.playing.load() || control.paused.load()) return;
  Shell().SetCaption(Caption("%s - %s [Paused]", CurrentShellTexts().currentTitle, PRODUCT_NAME));
  control.paused = 1;
  OutputPause(1);
  Shell().DrawPlayIndicator(PLAY_INDICATOR_PAUSED);
}

void Unpause() {
  PlaybackControl& control = Playback();
  if (!control.playing.load() || !control.paused.load()) return;
  Shell().SetCaption(Caption("%s - %s", CurrentShellTexts().currentTitle, PRODUCT_NAME));
  OutputPause(0);
  control.paused = 0;
  Shell().DrawPlayIndicator(PLAY_INDICATOR_PLAYING);
  Shell().SetVisTimer(SettingVisMode());  // the visualization's timer sleeps while paused
}

void PlaybackShowTitle(const std::string& title) {
  ShellTexts& texts = CurrentShellTexts();
  texts.currentTitle = title;
  PlaybackControl& control = Playback();
  if (!control.playing.load()) {
    Shell().SetCaption(Caption("%s - %s [Stopped]", texts.currentTitle, PRODUCT_NAME));
    Shell().ShowStopped();
    return;
  }
  Shell().SetCaption(Caption(control.paused.load() ? "%s - %s [Paused]" : "%s - %s",
                             texts.currentTitle, PRODUCT_NAME));
  std::shared_ptr<PlaybackState> track = control.current;
  Shell().DrawSongTitle(track ? track->lengthSeconds.load() : -1);
}

void RequestSeek(int frame) {
  PlaybackControl& control = Playback();
  std::shared_ptr<PlaybackState> track = control.current;
  if (!track) return;
  if (frame < 0) frame = 0;
  if (track->isStream || frame == track->frameCounter.load()) return;
  track->seekRequest = frame;
  track->frameCounter = frame;
  OutputWakeWaiters();  // a decode thread waiting for a full output takes the seek at once
}

int PlaybackStarting() {
  return Playback().starting;
}
int PlaybackOutputFailed() {
  return Playback().outputFailed;
}

int PlaybackPlaying() {
  return Playback().playing.load();
}
int PlaybackPaused() {
  return Playback().paused.load();
}
int PlaybackIsStream() {
  auto t = Playback().current;
  return t ? t->isStream : 0;
}
int PlaybackLengthSeconds() {
  auto t = Playback().current;
  return t ? t->lengthSeconds.load() : 0;
}
int PlaybackTotalFrames() {
  auto t = Playback().current;
  return t ? t->totalFrames.load() : 0;
}
int PlaybackFrameCounter() {
  auto t = Playback().current;
  return t ? t->frameCounter.load() : 0;
}
int PlaybackSeekRequest() {
  auto t = Playback().current;
  return t ? t->seekRequest.load() : -1;
}
int PlaybackSampleRate() {
  auto t = Playback().current;
  return t ? t->sampleRate.load() : 0;
}

}  // namespace plovex
