/*
 * Fills a track's mirrored ring from a network location and brings stream titles to the displays.
 * On the UI thread OpenIntoRing connects and pre-fills the ring, and RefillRing may add more
 * before the reader thread starts; ReaderThread then stores blocks until it is stopped or the
 * stream ends. The ring holds the connection as a raw pointer from a successful open until
 * CloseRing. UI waits share g_gaveUp, while title changes travel as a counter, a WM_STREAM_TITLE
 * message and finally StreamTitleArrived. DownloadLocation uses the same open, read and close
 * steps without a ring.
 */
#include "engine/stream_reader.h"
#include "platform/seam.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/audio_output.h"
#include "engine/decode_loop.h"
#include "engine/engine_settings.h"
#include "engine/engine_shell.h"
#include "engine/network_stream.h"
#include "engine/playback_control.h"
#include "engine/playlist_link.h"
#include "engine/stream_location.h"
#include "engine/stream_source.h"
#include "engine/wav_writer.h"
#include "platform/protocol.h"
#include "platform/text.h"
#include "platform/threads.h"

namespace plovex {

namespace {

Seam<NetworkStreamHost, SilentNetworkStreamHost>& TheHost() {
  static Seam<NetworkStreamHost, SilentNetworkStreamHost> seam;
  return seam;
}

inline constexpr int STREAM_FILL_BYTES = 8192;
// A stream that ends before the full pre-fill still opens if it brought this much, the amount the
// decoder needs ahead of it.
inline constexpr uint64_t STREAM_FILL_MINIMUM = STREAM_DECODE_AHEAD;
inline constexpr int STREAM_FILL_BLOCK = 256;
inline constexpr int STREAM_READ_BLOCK = 512;
inline constexpr int STREAM_REFILL_BLOCK = 4096;
inline constexpr int DOWNLOAD_BLOCK = 1024;
inline constexpr int STREAM_DRAIN_IDLE_MS = 2000;

StreamConnection* Connection(StreamRing& ring) {
  return static_cast<StreamConnection*>(ring.connection);
}

// fmt must hold exactly one %s, which takes the product name; a result over 255 characters is cut.
std::string WithProduct(const char* fmt) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, PRODUCT_NAME);
  return buf;
}

// On the UI thread the waits keep the window painted; Escape gives the start up, and so does a
// Stop (or another Play) made meanwhile.
bool g_gaveUp = false;  // the last UI wait was given up
// The answer sticks: once g_gaveUp is true it stays so until OpenIntoRing or DownloadLocation
// clears it, so clear it before a new OpenStream or the first wait ends at once.
bool UiAbandon(void*) {
  if (Shell().PollEscape() != 0 || Playback().startAbandoned.load() != 0) g_gaveUp = true;
  return g_gaveUp;
}
constexpr NetWait UI_WAIT{UiAbandon, nullptr};

bool WorkerStopped(void* context) {
  return static_cast<WorkerState*>(context)->stop.load() != 0;
}

// Stores n bytes at the write offset so that every byte also stands at its mirror.
void StoreInRing(StreamRing& ring, const uint8_t* bytes, size_t n) {
  // For n = 256 at offset 32700, q is 32700 and first is 68. The first copy runs on into the
  // mirror's start, the second puts 68 bytes at 65468 and the third puts the other 188 at 0. n
  // must not exceed STREAM_RING_SIZE.
  const size_t q = static_cast<size_t>(ring.writeOffset.load() % STREAM_RING_SIZE);
  uint8_t* base = ring.bytes.data();
  std::memcpy(base + q, bytes, n);  // past the first half this is already the mirror
  const size_t first = std::min(n, static_cast<size_t>(STREAM_RING_SIZE) - q);
  std::memcpy(base + q + STREAM_RING_SIZE, bytes, first);
  if (n > first) std::memcpy(base, bytes + first, n - first);
  // The offset moves only after all copies are done; raised earlier, it would let the decoder read
  // bytes not yet in place.
  ring.writeOffset.fetch_add(n, std::memory_order_release);
}

// "audio/ogg" of "Audio/Ogg; charset=x": lower case, the parameters and blanks left out.
std::string MediaType(const std::string& field) {
  std::string type;
  // Without a ';' find gives npos, and substr then takes the whole field.
  for (char ch : field.substr(0, field.find(';'))) {
    if (ch != ' ' && ch != '\t')
      type += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return type;
}

// Compares the connection's change counter with the caller's last value, so several changes
// between two calls give one message. The pre-fill passes no track and posts directly; the reader
// posts only while it holds the track's gate.
void PostTitleIfChanged(StreamConnection& c, int* seen, PlaybackState* track) {
  if (c.titleChanges.load() == *seen) return;
  *seen = c.titleChanges.load();
  if (track) {
    GateHold hold(*track);
    if (hold) Shell().PostMessage(WM_STREAM_TITLE, 0, 0);
  } else {
    Shell().PostMessage(WM_STREAM_TITLE, 0, 0);
  }
}

int OpenIntoRing(StreamRing& ring, const char* location) {
  Shell().SetCaption(WithProduct("Connecting - %s"));
  StreamOpenOptions options;
  if (SettingSaveStream()) {
    options.saveFile = TheHost().Get().AskSaveFile(location);
  }
  options.proxy = SettingProxy();
  options.wait = UI_WAIT;
  g_gaveUp = false;
  std::unique_ptr<StreamConnection> c = OpenStream(location, options);
  if (!c) return -1;
  Shell().SetCaption(WithProduct("Synchronizing - %s"));
  uint8_t block[STREAM_FILL_BLOCK];
  int seen = 0;
  // Counts on a fresh ring whose offsets start at 0, so the write offset is also the number of
  // bytes pre-filled.
  while (ring.writeOffset.load() < static_cast<uint64_t>(STREAM_FILL_BYTES)) {
    const int room = STREAM_FILL_BYTES - static_cast<int>(ring.writeOffset.load());
    const int n =
        ReadStream(*c, block, std::min(room, STREAM_FILL_BLOCK), STREAM_FILL_TIMEOUT_MS, UI_WAIT);
    if (n < 0) {
      if (g_gaveUp) {
        CloseStream(std::move(c));
        return -1;
      }
      // A short stream is accepted here: 3000 bytes and then the end is enough to play, 1500 bytes
      // leads to the error message.
      if (ring.writeOffset.load() >= STREAM_FILL_MINIMUM) break;
      CloseStream(std::move(c));
      Shell().MessageBox("Couldn't read in mpeg\n", "Error", MESSAGE_ICON_ERROR, 0);
      return -1;
    }
    StoreInRing(ring, block, static_cast<size_t>(n));
    PostTitleIfChanged(*c, &seen, nullptr);
    // Asked after each stored block too, so a server that keeps sending cannot hold off Escape or
    // Stop.
    if (UiAbandon(nullptr)) {
      CloseStream(std::move(c));
      return -1;
    }
  }
  ring.contentType = MediaType(c->response.contentType);
  // Ownership passes to the ring only on success; the failing paths above close the connection
  // themselves and leave the ring's pointer untouched.
  ring.connection = c.release();
  return 0;
}

int RefillRing(StreamRing& ring) {
  StreamConnection& c = *Connection(ring);
  uint8_t block[STREAM_REFILL_BLOCK];
  // The offsets count all bytes ever stored and read, so their difference is what the decoder has
  // not taken. With 30000 held, room is 2768 rather than a full block, and unread bytes are not
  // overwritten.
  const uint64_t held = ring.writeOffset.load() - ring.readOffset.load();
  const int room =
      static_cast<int>(std::min<uint64_t>(STREAM_REFILL_BLOCK, STREAM_RING_SIZE - held));
  if (room <= 0) return 0;
  const int n = ReadStream(c, block, room, STREAM_FILL_TIMEOUT_MS, UI_WAIT);
  // A give-up noticed after a successful read also ends the refill, and the block just received is
  // not stored.
  if (n < 0 || UiAbandon(nullptr)) {
    const bool gaveUp = g_gaveUp;
    ring.ended = gaveUp ? STREAM_GIVEN_UP : STREAM_ENDED;
    return gaveUp ? REFILL_GIVEN_UP : REFILL_ENDED;
  }
  StoreInRing(ring, block, static_cast<size_t>(n));
  return n;
}

void CloseRing(StreamRing& ring) {
  // Takes back the ownership that OpenIntoRing released, then clears the pointer so that
  // StreamTitleArrived passes over this ring.
  CloseStream(std::unique_ptr<StreamConnection>(Connection(ring)));
  ring.connection = nullptr;
}

// The thread's own reference keeps the track, and with it the ring, alive until this function
// returns, even if playback has moved on to another entry.
void ReaderThread(WorkerState& self, std::shared_ptr<PlaybackState> keep) {
  PlaybackState& track = *keep;
  StreamRing& ring = *track.ring;
  StreamConnection& c = *Connection(ring);
  SetCurrentThreadName("plovex-reader");
  const NetWait wait{WorkerStopped, &self};
  uint8_t block[STREAM_READ_BLOCK];
  // Starting from 0 rather than the pre-fill's count means a title counted during the pre-fill is
  // announced again, now for the track itself.
  int seen = 0;
  PostTitleIfChanged(c, &seen, &track);
  while (!self.stop.load()) {
    const int n = ReadStream(c, block, STREAM_READ_BLOCK, STREAM_PLAY_TIMEOUT_MS, wait);
    // Checked before n, because a read broken off by a stop must not be taken for the end of the
    // stream and post an end of track.
    if (self.stop.load()) return;
    if (n < 0) {
      ring.ended = STREAM_ENDED;
      if (ring.decoderEnds) return;
      // The end of the stream: the decoder first takes what the ring still holds (up to the
      // last STREAM_DECODE_AHEAD bytes, where it waits for more), unless it makes no progress
      // for STREAM_DRAIN_IDLE_MS while not paused; then what is queued plays out and the next
      // entry is asked for.
      uint64_t lastRead = ring.readOffset.load();
      int64_t lastProgress = ClockMs();
      while (!self.stop.load() &&
             ring.writeOffset.load() - ring.readOffset.load() >= STREAM_DECODE_AHEAD) {
        // A pause restarts the idle clock, so a paused track is not cut short however long it
        // rests.
        if (ring.readOffset.load() != lastRead || Playback().paused.load()) {
          lastRead = ring.readOffset.load();
          lastProgress = ClockMs();
        } else if (ClockMs() - lastProgress > STREAM_DRAIN_IDLE_MS) {
          break;
        }
        SleepMs(20);
      }
      if (self.stop.load()) return;
      {
        // The gate is held just for the call and released before the waiting below; failing to get
        // it ends the thread without an end of track.
        GateHold hold(track);
        if (!hold) return;
        OutputWrite(nullptr, 0, 0);
      }
      for (;;) {
        if (self.stop.load()) return;
        int playing;
        {
          // Taken afresh on each round and let go before the sleep, so that others can get the
          // gate while the output plays out.
          GateHold hold(track);
          if (!hold) return;
          playing = OutputIsPlaying();
        }
        if (!playing) break;
        SleepMs(20);
      }
      // Posted only once the output has fallen silent; earlier, the next entry could cut off the
      // queued sound.
      TrackPostEndOfTrack(track);
      return;
    }
    // Never over bytes the decoder has not read yet.
    while (!self.stop.load() &&
           ring.readOffset.load() + STREAM_RING_SIZE <= ring.writeOffset.load() + n) {
      // With 40000 written and n = 512, the wait lasts until the read offset reaches 7745, since
      // 7744 + 32768 is exactly 40512. At least one byte of the ring thus stays free after the
      // store.
      SleepMs(25);
    }
    if (self.stop.load()) return;
    StoreInRing(ring, block, static_cast<size_t>(n));
    PostTitleIfChanged(c, &seen, &track);
  }
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link also counts as an existing name.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string SilentNetworkStreamHost::AskSaveFile(const std::string& location) {
  return StreamSaveFileName(location, "");
}

void SetNetworkStreamHost(NetworkStreamHost* host) {
  TheHost().Set(host);
}

namespace {

class NetworkSource : public StreamSource {
 public:
  int Open(StreamRing& ring, const char* location) override { return OpenIntoRing(ring, location); }
  void Close(StreamRing& ring) override { CloseRing(ring); }
  void ReaderThread(WorkerState& self, std::shared_ptr<PlaybackState> state) override {
    // The qualified name reaches the free function; a plain ReaderThread would find this member
    // instead.
    plovex::ReaderThread(self, std::move(state));
  }
  int Refill(StreamRing& ring) override { return RefillRing(ring); }
  void SetStreamTitle(StreamRing& ring, const std::string& title) override {
    StreamConnection& c = *Connection(ring);
    std::lock_guard<std::mutex> hold(c.titleLock);
    // An unchanged title leaves the counter alone, so it causes no new message from the reader.
    if (title == c.streamTitle) return;
    c.streamTitle = title;
    ++c.titleChanges;
  }
};

class NetworkPlaylists : public PlaylistDownloader {
 public:
  int DownloadPlaylist(const std::string& location, const std::string& file) override {
    return DownloadLocation(location, file);
  }
};

}  // namespace

StreamSource& TheNetworkSource() {
  static NetworkSource source;
  return source;
}

PlaylistDownloader& TheNetworkPlaylists() {
  static NetworkPlaylists playlists;
  return playlists;
}

void StreamTitleArrived() {
  // The copied pointer keeps the track alive through this call; the message may arrive after the
  // track has ended, hence the checks that follow.
  std::shared_ptr<PlaybackState> track = Playback().current;
  if (!track || !track->ring || !track->ring->connection) return;
  const std::string title = TextFromFile(StreamTitle(*Connection(*track->ring), nullptr));
  ShellTexts& texts = CurrentShellTexts();
  if (title.empty()) return;
  // The entry takes the title; the displays show it as they show every entry's (numbered).
  if (!EngineSetCurrentTitle(texts.currentFile, title)) return;
  std::string file;
  EngineCurrentEntry(file, texts.currentTitle);
  char caption[1024];
  std::snprintf(caption, sizeof caption, Playback().paused.load() ? "%s - %s [Paused]" : "%s - %s",
                texts.currentTitle.c_str(), PRODUCT_NAME);
  Shell().SetCaption(caption);
  Shell().DrawSongTitle(track->lengthSeconds.load());
  Shell().RefreshPlaylistEditor();
}

int DownloadLocation(const std::string& location, const std::string& file) {
  StreamOpenOptions options;
  options.saveFile = file;
  options.proxy = SettingProxy();
  options.askMetadata = false;
  options.wait = UI_WAIT;
  g_gaveUp = false;
  std::unique_ptr<StreamConnection> c = OpenStream(location, options);
  if (!c) return 1;
  // The bytes reach the file through the connection's save file, not through this function, so
  // without one the download has failed.
  if (c->saveFd < 0) {
    CloseStream(std::move(c));
    return 1;
  }
  uint8_t block[DOWNLOAD_BLOCK];
  size_t total = 0;
  int result = 0;
  for (;;) {
    const int n = ReadStream(*c, block, DOWNLOAD_BLOCK, STREAM_FILL_TIMEOUT_MS, UI_WAIT);
    if (n < 0) {
      // Given up by the user: nothing is loaded.
      if (g_gaveUp) result = 1;
      break;
    }
    total += static_cast<size_t>(n);
    // Exactly 1048576 bytes still pass; one more gives the message and result 1.
    if (total > NETWORK_PLAYLIST_LIMIT) {
      Shell().MessageBox("Error: " + location + " is too large for a playlist\n", "Error",
                         MESSAGE_ICON_ERROR, 0);
      result = 1;
      break;
    }
  }
  CloseStream(std::move(c));
  return result;
}

std::string StreamSaveFileName(const std::string& location, const std::string& dir) {
  StreamLocation loc;
  std::string stem = ParseLocation(location, &loc) ? loc.host + loc.target : location;
  while (!stem.empty() && stem.back() == '/') stem.pop_back();
  // The extension of the stream's own name goes; every stream is saved as ".mp3".
  const size_t slash = stem.rfind('/');
  const size_t point = stem.rfind('.');
  // When there is a slash, only a dot after the last one counts, so dots in the host or a
  // directory name stay.
  if (point != std::string::npos && (slash == std::string::npos || point > slash))
    stem.erase(point);
  stem = SafeFileName(CutUtf8(stem, 200));
  if (stem.empty()) stem = "stream";
  const std::string base = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
  std::string path = base + stem + ".mp3";
  // Tries "name.mp3", then "name-1.mp3", "name-2.mp3" and so on until a name is free.
  for (int i = 1; FileExists(path); ++i) path = base + stem + "-" + std::to_string(i) + ".mp3";
  return path;
}

}  // namespace plovex
