#include "engine/ogg_stream_playback.h"

#include <algorithm>
#include <cstring>

#include "engine/audio_output.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/library_track_source.h"
#include "engine/stream_source.h"
#include "platform/protocol.h"
#include "platform/threads.h"
#include "playlist/playlist_add.h"
#include "sources/source_tags.h"

namespace plovex {

namespace {

// The media types servers send Ogg streams as.
constexpr std::string_view OGG_MEDIA_TYPES[] = {"application/ogg", "audio/ogg",   "audio/opus",
                                                "audio/vorbis",    "audio/x-ogg", "audio/x-vorbis"};
constexpr int IDLE_WAIT_MS = 1000;
constexpr int RING_WAIT_MS = 20;

// The Ogg library's reader: the ring's bytes in order. While the source opens (no decode thread
// yet) an empty ring is filled through the stream source; the decode thread waits for the reader
// thread instead, showing the out-of-sync indicator meanwhile, and gives up at a stop.
int ReadRing(void* context, uint8_t* into, int size) {
  PlaybackState& track = *static_cast<PlaybackState*>(context);
  StreamRing& ring = *track.ring;
  bool waited = false;
  for (;;) {
    const uint64_t read = ring.readOffset.load();
    const uint64_t held = ring.writeOffset.load(std::memory_order_acquire) - read;
    if (held > 0) {
      // The mirror makes any run of up to a ring's length contiguous.
      const size_t n = static_cast<size_t>(
          std::min<uint64_t>({held, static_cast<uint64_t>(size), STREAM_RING_SIZE}));
      std::memcpy(into, ring.bytes.data() + read % STREAM_RING_SIZE, n);
      ring.readOffset.store(read + n);
      if (waited) TrackIndicator(track, PLAY_INDICATOR_PLAYING);
      return static_cast<int>(n);
    }
    const int ended = ring.ended.load();
    if (ended == STREAM_ENDED) return 0;
    if (ended == STREAM_GIVEN_UP) return -1;
    const WorkerState* self = track.ringReader.load();
    if (self == nullptr) {
      if (CurrentStreamSource().Refill(ring) == REFILL_GIVEN_UP) return -1;
      continue;
    }
    if (self->stop.load() || track.detached.load()) return -1;
    if (!waited) TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
    waited = true;
    SleepMs(RING_WAIT_MS);
  }
}

void ShowStreamError(const std::string& text) {
  Shell().MessageBox(text, "Error", MESSAGE_ICON_WARNING, 1);
}

// The title of the song now decoding, from its comments by the title format, becomes the
// stream's; a song without a title, artist or album leaves the title as it is.
void AnnounceTitle(PlaybackState& track, const std::string& location) {
  SourceTags tags;
  SourceTagsFromComments(track.oggStream->Facts().comments, &tags);
  std::string title;
  if (TitleFromSourceTags(tags, location, &title) != 0) return;
  GateHold hold(track);
  if (!hold) return;
  CurrentStreamSource().SetStreamTitle(*track.ring, title);
  Shell().PostMessage(WM_STREAM_TITLE, 0, 0);
}

// The kbps and kHz displays: the header's nominal bitrate, else the bitrate of what was decoded
// since the last look.
void ShowBitrate(PlaybackState& track, int* shownKbps) {
  OggStreamSource& source = *track.oggStream;
  const int nominal = source.Facts().nominalBitrate;
  const int bitrate = nominal > 0 ? nominal : source.BitrateNow();
  if (bitrate <= 0) return;
  track.bitrate = bitrate;
  const int kbps = (bitrate + 500) / 1000;
  if (kbps == *shownKbps) return;
  *shownKbps = kbps;
  GateHold hold(track);
  if (hold) Shell().DrawStreamInfo(kbps, track.sampleRate.load() / (track.halfRate ? 2000 : 1000));
}

}  // namespace

StreamContent StreamContentOf(const uint8_t* bytes, size_t size, std::string_view contentType) {
  StreamContent content;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const size_t page = text.find("OggS");
  if (page == std::string_view::npos) return content;
  const bool announced = std::find(std::begin(OGG_MEDIA_TYPES), std::end(OGG_MEDIA_TYPES),
                                   contentType) != std::end(OGG_MEDIA_TYPES);
  if (page > 0 && !announced) return content;
  content.at = page;
  content.format = SniffFormat(bytes + page, size - page);
  if (content.format != SourceFormat::VORBIS && content.format != SourceFormat::OPUS) {
    content.format = SourceFormat::UNKNOWN;
    content.codec = OggCodecName(bytes + page, size - page);
  }
  return content;
}

int OpenOggStreamTrack(PlaybackState& track, const std::string& location) {
  StreamRing& ring = *track.ring;
  const uint64_t read = ring.readOffset.load();
  const StreamContent content =
      StreamContentOf(ring.bytes.data() + read % STREAM_RING_SIZE,
                      static_cast<size_t>(ring.writeOffset.load() - read), ring.contentType);
  if (content.format == SourceFormat::MPEG) return OGG_STREAM_NONE;
  if (content.format == SourceFormat::UNKNOWN) {
    ShowStreamError(
        "Could not play this stream:\n  it is an Ogg stream of " +
        (content.codec.empty() ? std::string("a codec not known here") : content.codec) +
        "; only Ogg Vorbis and Ogg Opus streams can be played");
    return OGG_STREAM_FAILED;
  }
  ring.readOffset = read + content.at;
  ring.decoderEnds = 1;
  std::string why;
  std::unique_ptr<OggStreamSource> source = OpenOggStream(content.format, ReadRing, &track, &why);
  if (!source) {
    // A stream that closed in its headers is cut short, whatever the library made of it.
    if (ring.ended.load() == STREAM_ENDED) why = "the stream ended before its headers did";
    if (ring.ended.load() != STREAM_GIVEN_UP) {
      ShowStreamError(std::string("Could not play this ") + SourceFormatName(content.format) +
                      " stream:\n  " + why);
    }
    return OGG_STREAM_FAILED;
  }
  track.oggStream = source.get();
  track.source = MakeLibraryTrackSource(track, std::move(source), location);
  return OGG_STREAM_OPENED;
}

void OggStreamDecodeThread(WorkerState& self, std::shared_ptr<PlaybackState> keep,
                           std::string location) {
  PlaybackState& track = *keep;
  OggStreamSource& source = *track.oggStream;
  SetCurrentThreadName("plovex-decode");
  ApplyCurrentThreadPriority(SettingPriorities(), THREAD_DECODE);
  track.ringReader = &self;
  int links = 0;  // the first song's title is announced at once
  int shownKbps = track.bitrate.load() / 1000;
  int64_t nextBitrateAt = 0;
  bool faulted = false;
  for (;;) {
    if (self.stop.load() || track.detached.load()) return;
    if (links != source.Links()) {
      links = source.Links();
      AnnounceTitle(track, location);
    }
    const int output = StreamOutputWritable(track);
    if (output == STREAM_OUTPUT_GATE_CLOSED) return;
    if (output == STREAM_OUTPUT_FULL) continue;
    const int result = track.source->Step();
    if (self.stop.load()) return;
    // Once a second of audio.
    const int64_t position = int64_t{track.frameCounter.load()} * PCM_FRAME_SAMPLES;
    if (position >= nextBitrateAt) {
      nextBitrateAt = position + source.Facts().rate;
      ShowBitrate(track, &shownKbps);
    }
    // The WAV file could not take more (a full disk): the stream ends here.
    if (result == STEP_GO_ON && OutputWriteFailed() == 0) continue;
    faulted = result != STEP_GO_ON;
    break;
  }
  // The end of the stream, or a fault in it: what is queued plays out, then the next entry. The
  // stream ended when its last byte was taken; the decoder stopping before that is a fault, which
  // Stop reports.
  StreamRing& ring = *track.ring;
  faulted = faulted && !(ring.ended.load() == STREAM_ENDED &&
                         ring.readOffset.load() == ring.writeOffset.load());
  if (faulted) TrackIndicator(track, PLAY_INDICATOR_OUT_OF_SYNC);
  {
    GateHold hold(track);
    if (!hold) return;
    if (faulted) {
      track.streamFault = source.Error().empty() ? "its data cannot be decoded" : source.Error();
    }
    OutputWrite(nullptr, 0, 0);
  }
  while (TrackDrainGoesOn(track, self)) OutputWaitWritable(IDLE_WAIT_MS);
}

}  // namespace plovex
