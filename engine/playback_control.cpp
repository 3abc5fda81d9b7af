#include "engine/playback_control.h"

#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "decoder/decoder.h"
#include "engine/audio_output.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/mpeg_track_source.h"
#include "engine/ogg_stream_playback.h"
#include "engine/output_stage.h"
#include "engine/playlist_link.h"
#include "engine/plugin_host.h"
#include "engine/stream_location.h"
#include "engine/track_source.h"
#include "platform/file_read.h"
#include "platform/threads.h"
#include "settings/settings.h"

namespace plovex {

PlaybackControl& Playback() {
  static PlaybackControl control;
  return control;
}

namespace {

bool IsStreamName(const std::string& name) {
  return LocationScheme(name) != SCHEME_NONE;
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
  track.source.reset();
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
  if (track->isStream) {
    if (CurrentStreamSource().Open(*track->ring, name.c_str()) != 0) return START_SKIP;
    // An Ogg Vorbis or Opus stream (by its first bytes) plays through its library too.
    const int ogg = OpenOggStreamTrack(*track, name);
    if (ogg == OGG_STREAM_FAILED) {
      ReleaseSource(*track);
      return START_SKIP;
    }
    if (ogg == OGG_STREAM_NONE) {
      std::string why;
      const int opened = OpenMpegWalk(*track, &why);
      track->ring->readOffset =
          static_cast<uint64_t>(track->walk.window.readPos - track->walk.window.start);
      if (opened != 0) {
        ShowError(why);
        ReleaseSource(*track);
        return START_SKIP;
      }
    }
    PublishTrackFacts(*track, track->source ? track->source->Facts() : MpegTrackFacts(*track));
  } else {
    // The file's format is chosen by its content, whatever its name.
    std::string why;
    track->source = OpenTrackSource(*track, name, &why);
    if (!track->source) {
      if (!why.empty()) ShowError(why);
      ReleaseSource(*track);
      return START_SKIP;
    }
    PublishTrackFacts(*track, track->source->Facts());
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
  Shell().DrawIndicators(track->outChannels);
  Shell().DrawStreamInfo(track->bitrate / 1000,
                         track->sampleRate / (track->halfRate ? 2000 : 1000));
  OutputSetVolume(SettingVolume());
  OutputSetBalance(SettingBalance());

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
    if (track->source) {
      StartWorker(control.decodeThread,
                  [track, name](WorkerState& self) { OggStreamDecodeThread(self, track, name); });
    } else {
      StartWorker(control.decodeThread,
                  [track](WorkerState& self) { StreamDecodeThread(self, track); });
    }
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
    std::string streamFault;
    if (control.current) {
      std::lock_guard<std::mutex> lock(control.current->gate);
      streamFault = control.current->streamFault;
    }
    StopThreads();
    Shell().KillTimer(TIMER_PLAY_TIME);
    Shell().SetVisTimer(0);
    if (writeError != 0) {
      control.outputFailed = 1;
      Shell().MessageBox(
          "Could not write the WAV file " + wavFile + ":\n" + std::strerror(writeError), "Error",
          MESSAGE_ICON_ERROR, 1);
    }
    if (!streamFault.empty()) {
      Shell().MessageBox("The stream stopped:\n  " + streamFault, "Error", MESSAGE_ICON_WARNING, 1);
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
