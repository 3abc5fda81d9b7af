/*
 * Puts the player on the session bus and keeps the desktop informed of its state. Property reads
 * and method calls arrive at two adaptors, which ask the wired host or send it commands. After a
 * change, a refresh takes a snapshot of the host, compares it with the last announced one and
 * sends out just the differences; it is triggered by the adaptors' own actions, by a poll until
 * playback stops, and by the engine through the wrapped shell. An atomic pointer to the one bus
 * object is the shared state: while it is null, refreshes and notices do nothing.
 */
#include "mpris/mpris_qt.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>

#include "commands/command_table.h"
#include "engine/engine_shell.h"
#include "mpris/song_notification.h"
#include "platform/seam.h"
#include "ui/main/long_add.h"

namespace plovex {

namespace {

constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* ROOT_INTERFACE = "org.mpris.MediaPlayer2";
constexpr const char* PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player";
constexpr const char* BUS_NAME = "org.mpris.MediaPlayer2.plovex";
constexpr const char* NO_TRACK = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr const char* TRACK_PATH = "/org/plovex/track/";
constexpr int VOLUME_STEPS = 51;
constexpr int POLL_MS = 1000;         // while a track plays: position jumps, volume
// Must stay well above the ordinary error between two looks at the position, or normal playing
// would be announced as seeking.
constexpr int64_t JUMP_US = 1500000;  // a position this far from where it should be was a seek

// Function-local, so the seam is built on first use and can be reached before or after a host is
// set.
Seam<MprisHost, SilentMprisHost>& TheHost() {
  static Seam<MprisHost, SilentMprisHost> seam;
  return seam;
}
MprisHost& Host() {
  return TheHost().Get();
}

int Status() {
  return Host().Status();
}

MprisTrack Track() {
  return Host().Track();
}

// A stopped player reports 0 without the host's position being asked for, so a leftover output
// time does not show.
int64_t PositionUs() {
  return Status() != MPRIS_STOPPED ? Host().PositionUs() : 0;
}

void Command(int id) {
  Host().Command(id);
}

QString StatusText(int status) {
  return status == MPRIS_PLAYING ? "Playing" : status == MPRIS_PAUSED ? "Paused" : "Stopped";
}

// The id is built from the playlist index, so entry 4 is /org/plovex/track/4. It names a place in
// the list, not a song: another song at that index gets the same id.
QDBusObjectPath TrackPath(const MprisTrack& t) {
  if (t.index < 0) return QDBusObjectPath(NO_TRACK);
  return QDBusObjectPath(QString(TRACK_PATH) + QString::number(t.index));
}

// Unknown values are left out rather than sent empty or as 0, but the track id is there even with
// no entry. The value types matter on the bus: the length must be a 64-bit integer, and artist,
// genre and album artist are lists of strings though each holds one text here.
QVariantMap Metadata(const MprisTrack& t) {
  QVariantMap m;
  m["mpris:trackid"] = QVariant::fromValue(TrackPath(t));
  if (t.index < 0) return m;
  if (t.lengthUs > 0) m["mpris:length"] = QVariant::fromValue(qlonglong(t.lengthUs));
  m["xesam:title"] = QString::fromStdString(t.title);
  if (!t.artist.empty()) m["xesam:artist"] = QStringList{QString::fromStdString(t.artist)};
  if (!t.album.empty()) m["xesam:album"] = QString::fromStdString(t.album);
  if (!t.url.empty()) m["xesam:url"] = QString::fromStdString(t.url);
  if (t.trackNumber > 0) m["xesam:trackNumber"] = t.trackNumber;
  if (!t.genre.empty()) m["xesam:genre"] = QStringList{QString::fromStdString(t.genre)};
  if (!t.albumArtist.empty())
    m["xesam:albumArtist"] = QStringList{QString::fromStdString(t.albumArtist)};
  if (!t.artUrl.empty()) m["mpris:artUrl"] = QString::fromStdString(t.artUrl);
  return m;
}

// Maps the player's steps to 0.0..1.0: 51 gives 1.0. The off value has to be caught first, since
// 255 / 51 would report 5.0.
double VolumeValue() {
  const int v = Host().Volume();
  return v == MPRIS_VOLUME_OFF ? 1.0 : v / double(VOLUME_STEPS);
}

// What the desktop last heard, to announce only changes.
struct Snapshot {
  QString status;
  QVariantMap metadata;
  double volume = -1;
  bool shuffle = false;
  QString loop;
  bool canSeek = false;
  bool canGo = false;
  bool operator==(const Snapshot&) const = default;
};

// The position is left out on purpose: it moves all the time, so it would make each snapshot
// differ. The refresh judges it separately.
Snapshot Take() {
  Snapshot s;
  s.status = StatusText(Status());
  s.metadata = Metadata(Track());
  s.volume = VolumeValue();
  s.shuffle = Host().Shuffle();
  s.loop = Host().Repeat() ? "Playlist" : "None";
  s.canSeek = Host().CanSeek();
  s.canGo = Host().Entries() > 0;
  return s;
}

// Identity and window-level control. As a child of the bus object it is exported along with it,
// and quitting goes through the same exit command as the menu.
class MprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ uriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ mimeTypes)

 public:
  explicit MprisRoot(QObject* parent) : QDBusAbstractAdaptor(parent) {}
  bool canQuit() const { return true; }
  bool canRaise() const { return Host().CanRaise(); }
  bool hasTrackList() const { return false; }
  QString identity() const { return PRODUCT_NAME; }
  QString desktopEntry() const { return "plovex"; }
  QStringList uriSchemes() const { return {"file", "http", "https"}; }
  QStringList mimeTypes() const {
    return {"audio/mpeg",       "audio/mp2",       "audio/flac",
            "audio/x-flac",     "audio/ogg",       "audio/x-vorbis+ogg",
            "audio/x-opus+ogg", "audio/x-mpegurl", "audio/x-scpls"};
  }

 public slots:
  void Raise() { Host().Raise(); }
  void Quit() { Command(CMD_EXIT); }
};

// The playback controls. Getters read the host live, while setters and actions end in a refresh so
// that the desktop hears of the result at once instead of at the next poll.
class MprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
  Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
  Q_PROPERTY(double Rate READ rate WRITE setRate)
  Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(double Volume READ volume WRITE setVolume)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double MinimumRate READ rate)
  Q_PROPERTY(double MaximumRate READ rate)
  Q_PROPERTY(bool CanGoNext READ canGo)
  Q_PROPERTY(bool CanGoPrevious READ canGo)
  Q_PROPERTY(bool CanPlay READ canGo)
  Q_PROPERTY(bool CanPause READ canControl)
  Q_PROPERTY(bool CanSeek READ canSeek)
  Q_PROPERTY(bool CanControl READ canControl)

 public:
  explicit MprisPlayer(QObject* parent) : QDBusAbstractAdaptor(parent) {}

  QString playbackStatus() const { return StatusText(Status()); }
  QString loopStatus() const { return Host().Repeat() ? "Playlist" : "None"; }
  void setLoopStatus(const QString& loop) {
    // The player repeats the whole list or nothing: "Track" is taken as the list.
    const bool want = loop != "None";
    // The repeat command switches the setting over, so it may be sent only when the state differs:
    // asking for "Playlist" with repeat already on would otherwise turn it off.
    if (Host().Repeat() != want) Command(CMD_REPEAT);
    MprisRefresh();
  }
  double rate() const { return 1.0; }
  // Speed cannot be changed: the minimum and maximum rate both read 1.0, and a written rate is
  // ignored.
  void setRate(double) {}
  bool shuffle() const { return Host().Shuffle(); }
  void setShuffle(bool on) {
    // A switch as well, so it is sent only when the wanted state is not the present one.
    if (Host().Shuffle() != on) Command(CMD_SHUFFLE);
    MprisRefresh();
  }
  QVariantMap metadata() const { return Metadata(Track()); }
  double volume() const { return VolumeValue(); }
  void setVolume(double v) {
    // With volume control off the player leaves the level alone.
    if (Host().Volume() == MPRIS_VOLUME_OFF || std::isnan(v)) return;
    // NaN was turned away above because it would pass both comparisons unchanged. Rounding to
    // whole steps means a client may read back a slightly different level: 0.5 becomes 25.5, is
    // set as 26 and reads as about 0.51.
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    Host().SetVolume(static_cast<int>(std::lround(v * VOLUME_STEPS)));
    MprisRefresh();
  }
  qlonglong position() const { return PositionUs(); }
  bool canGo() const { return Host().Entries() > 0; }
  bool canControl() const { return true; }
  bool canSeek() const { return Host().CanSeek(); }

 public slots:
  void Next() { Act(CMD_NEXT); }
  void Previous() { Act(CMD_PREVIOUS); }
  void Pause() {
    // The pause command also resumes, so sending it while paused would start playback again.
    if (Status() == MPRIS_PLAYING) Act(CMD_PAUSE);
  }
  void PlayPause() { Act(Status() == MPRIS_STOPPED ? CMD_PLAY : CMD_PAUSE); }
  void Stop() { Act(CMD_STOP); }
  void Play() {
    // Play while playing would start the track again; paused, the pause command resumes.
    if (Status() == MPRIS_STOPPED) Act(CMD_PLAY);
    // The state is read afresh, so after a play command that started the track this does nothing.
    if (Status() == MPRIS_PAUSED) Act(CMD_PAUSE);
  }
  // Relative move. Before the start it stops at 0; past the end it goes to the next track: at 170
  // s of a 180 s track, +15 s gives 185 s and so the next entry.
  void Seek(qlonglong offsetUs) {
    if (!canSeek()) return;
    const int64_t length = Track().lengthUs;
    int64_t target = PositionUs() + offsetUs;
    if (target < 0) target = 0;
    if (length > 0 && target > length) {
      Act(CMD_NEXT);
      return;
    }
    MoveTo(target);
  }
  void SetPosition(const QDBusObjectPath& track, qlonglong positionUs) {
    const MprisTrack t = Track();
    // A client may still hold the id of an earlier track; a mismatch drops the request, so the new
    // track is not moved by mistake. Positions outside the track are ignored too, not clamped as
    // in the relative move.
    if (!canSeek() || track.path() != TrackPath(t).path()) return;
    if (positionUs < 0 || (t.lengthUs > 0 && positionUs > t.lengthUs)) return;
    MoveTo(positionUs);
  }
  // A local file or a network location; other schemes are not ours.
  void OpenUri(const QString& uri) {
    const QUrl url(uri);
    const QString scheme = url.scheme().toLower();
    QString name;
    // A file address is turned into a plain path with its percent-encoding undone; a network
    // address is passed on as written. With another scheme the name stays empty and the call ends
    // below.
    if (scheme == "file" && url.isLocalFile())
      name = url.toLocalFile();
    else if (scheme == "http" || scheme == "https")
      name = uri;
    if (name.isEmpty()) return;
    // During a long add in the window an open is ignored, as a drop on the window then is: it
    // would change the list under the add (the commands are held back by the window itself).
    if (LongAddRunning()) return;
    Host().Open(name.toStdString());
    MprisRefresh();
  }

 signals:
  void Seeked(qlonglong Position);

 private:
  void Act(int id) {
    Command(id);
    MprisRefresh();
  }
  // Defined further down, because it needs the complete bus object and the pointer to it.
  void MoveTo(int64_t us);
};

// The object on the bus: the two adaptors, the last announced state and the poll while playing.
class MprisObject : public QObject {
  Q_OBJECT

 public:
  MprisObject() {
    // Both adaptors must exist before the object is registered, as the export picks up its child
    // adaptors. The parent deletes them.
    root = new MprisRoot(this);
    player = new MprisPlayer(this);
    poll.setInterval(POLL_MS);
    connect(&poll, &QTimer::timeout, this, &MprisObject::refresh);
    // Starting from the present state keeps the first refresh from announcing each property as
    // changed.
    last = Take();
  }

  MprisRoot* root = nullptr;
  MprisPlayer* player = nullptr;
  QTimer poll;
  Snapshot last;
  // Position at the last look; together with the time since then it tells where plain playing
  // should have arrived.
  int64_t lastPositionUs = 0;
  QElapsedTimer sincePosition;
  // The name actually obtained, which may be the fallback one; leaving the bus has to release this
  // one.
  QString busName;

  std::string lastNotified;  // the track last shown in a notification

  // A song that starts playing (a new entry, or a stream's new title) is shown once, when the
  // preferences ask for it.
  void NotifyNewSong(bool playing) {
    if (!playing) return;
    const MprisTrack t = Track();
    // Index, address and title together: a stream keeps its index and address, so its new title
    // alone makes a new key, while pausing and resuming the same song does not.
    const std::string key = std::to_string(t.index) + "\n" + t.url + "\n" + t.title;
    if (t.index < 0 || key == lastNotified) return;
    // Remembered before the preference is looked at, so switching notifications on in the middle
    // of a song does not show that song late.
    lastNotified = key;
    if (!Host().NotifySongs()) return;
    SongNotice n;
    n.title = t.title;
    n.artist = t.artist;
    n.album = t.album;
    n.imagePath = t.artPath;
    ShowSongNotification(n);
  }

  void Seeked(int64_t us) {
    // Moving the baseline first keeps the next refresh from reporting the same seek again: after a
    // jump from 10 s to 90 s, it expects about 91 s one second later.
    lastPositionUs = us;
    sincePosition.restart();
    emit player->Seeked(us);
  }

 public slots:
  void refresh() {
    const Snapshot now = Take();
    QVariantMap changed;
    if (now.status != last.status) changed["PlaybackStatus"] = now.status;
    if (now.metadata != last.metadata) changed["Metadata"] = now.metadata;
    if (now.volume != last.volume) changed["Volume"] = now.volume;
    if (now.shuffle != last.shuffle) changed["Shuffle"] = now.shuffle;
    if (now.loop != last.loop) changed["LoopStatus"] = now.loop;
    if (now.canSeek != last.canSeek) changed["CanSeek"] = now.canSeek;
    if (now.canGo != last.canGo) {
      for (const char* name : {"CanGoNext", "CanGoPrevious", "CanPlay"}) changed[name] = now.canGo;
    }
    // A position far from where playing on would have taken it was a seek (keys, the slider).
    const int64_t position = PositionUs();
    const bool playing = now.status == "Playing";
    // Uses the previous status and position, so it must come before they are overwritten below.
    // Time counts only if the track was playing at both looks: from 20 s, with 1000 ms elapsed, 21
    // s is expected; finding 21.3 s is normal, finding 40 s is a seek. When paused, the position
    // should not have moved.
    const int64_t expected =
        lastPositionUs + (playing && last.status == "Playing" && sincePosition.isValid()
                              ? sincePosition.elapsed() * 1000
                              : 0);
    // A new track starting again from 0 is not a seek, so the jump is announced only if the
    // metadata stayed the same. Must be compared before the snapshot is replaced.
    const bool sameTrack = now.metadata == last.metadata;
    lastPositionUs = position;
    sincePosition.restart();
    last = now;
    if (!changed.isEmpty()) {
      // Qt does not send this signal for adaptor properties by itself, so it is built by hand: the
      // interface, the changed names with their new values, and an empty list of properties to be
      // read again.
      QDBusMessage signal = QDBusMessage::createSignal(
          OBJECT_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged");
      signal << QString(PLAYER_INTERFACE) << changed << QStringList();
      QDBusConnection::sessionBus().send(signal);
    }
    if (sameTrack && now.status != "Stopped" && std::llabs(position - expected) > JUMP_US)
      emit player->Seeked(position);
    NotifyNewSong(now.status == "Playing");
    // Polling goes on while paused, so a seek made then is still noticed. Once stopped, it takes a
    // refresh from an action or from the engine's notice to start it again.
    if (now.status == "Stopped")
      poll.stop();
    else if (!poll.isActive())
      poll.start();
  }
};

// Null while the player is not on the bus. Atomic because notices may read it from other threads
// than the one that starts and stops the controls.
std::atomic<MprisObject*> object{nullptr};

// The host takes milliseconds, so the rest below one is cut off. The seek is announced here
// directly, without waiting for a refresh to discover the jump.
void MprisPlayer::MoveTo(int64_t us) {
  Host().SeekMs(us / 1000);
  if (MprisObject* o = object.load()) o->Seeked(us);
}

// The session bus is used only when one is named or the per-user one exists, so that no bus is
// started on the player's behalf.
bool SessionBusAvailable() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // For a runtime directory /run/user/1000 this looks for /run/user/1000/bus; an empty variable
  // counts as unset.
  return runtime && *runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

}  // namespace

void SetMprisHost(MprisHost* host) {
  TheHost().Set(host);
}

// The object is registered before the name, so a client that sees the name appear finds the object
// already there. Each failure undoes the steps before it. A second call while running returns -1
// and leaves the first registration alone.
int StartMpris() {
  if (object.load() || !SessionBusAvailable()) return -1;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return -1;
  auto* o = new MprisObject;
  if (!bus.registerObject(OBJECT_PATH, o, QDBusConnection::ExportAdaptors)) {
    delete o;
    return -1;
  }
  QString name = BUS_NAME;
  if (!bus.registerService(name)) {
    // With the plain name taken, for example by a second running player, process 4321 asks for
    // org.mpris.MediaPlayer2.plovex.instance4321.
    name = QString("%1.instance%2").arg(BUS_NAME).arg(getpid());
    if (!bus.registerService(name)) {
      bus.unregisterObject(OBJECT_PATH);
      delete o;
      return -1;
    }
  }
  o->busName = name;
  object.store(o);
  // Starts the poll if a track is already playing.
  o->refresh();
  return 0;
}

// Runs at once on the caller's thread and touches the timer and the snapshot without a lock, hence
// the limit to the UI thread.
void MprisRefresh() {
  if (MprisObject* o = object.load()) o->refresh();
}

void MprisNotify() {
  // Queued, so the refresh runs later in the object's own thread and the caller does not wait. It
  // is looked up by name at run time: renaming the slot would still compile, but notices would
  // stop working.
  if (MprisObject* o = object.load()) QMetaObject::invokeMethod(o, "refresh", Qt::QueuedConnection);
}

void StopMpris() {
  // Taking the pointer away first turns later refreshes and notices into no-ops and makes a second
  // stop harmless. Deleting the object also discards refreshes still queued for it.
  MprisObject* o = object.exchange(nullptr);
  if (!o) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(o->busName);
  bus.unregisterObject(OBJECT_PATH);
  delete o;
}

// The text is kept in a static string, so the pointer holds only until the next call. Empty when
// not on the bus.
const char* MprisBusName() {
  static std::string name;
  MprisObject* o = object.load();
  name = o ? o->busName.toStdString() : std::string();
  return name.c_str();
}

namespace {

// The engine's view of the shell with the media controls told of every change of the play state
// and the caption (each start, pause, stop and new track): the window's own shell does the work.
// While no media controls are on the bus, MprisNotify does nothing.
class NotifyingShell final : public EngineShell {
 public:
  // Keeps a pointer without owning the shell, which must therefore outlive the wrapper's use.
  explicit NotifyingShell(EngineShell& shell) : inner(&shell) {}
  EngineShell* const inner;
  void DrawPlayIndicator(int state) override {
    // The real shell acts first, then the refresh is queued, so the announcement follows the
    // change it reports.
    inner->DrawPlayIndicator(state);
    MprisNotify();
  }
  void SetCaption(const std::string& text) override {
    inner->SetCaption(text);
    MprisNotify();
  }
  // From here on calls are passed through without a notice, as they do not bear on what the
  // desktop is told.
  void DrawStreamInfo(int kbps, int khz) override { inner->DrawStreamInfo(kbps, khz); }
  void DrawIndicators(int channels) override { inner->DrawIndicators(channels); }
  void DrawSongTitle(int seconds) override { inner->DrawSongTitle(seconds); }
  void ResetPositionSlider() override { inner->ResetPositionSlider(); }
  void ShowStopped() override { inner->ShowStopped(); }
  void WaitCursor(int on) override { inner->WaitCursor(on); }
  void MessageBox(const std::string& text, const char* caption, int icon,
                  int ownedByMain) override {
    inner->MessageBox(text, caption, icon, ownedByMain);
  }
  void PostMessage(int message, intptr_t wParam, intptr_t lParam) override {
    inner->PostMessage(message, wParam, lParam);
  }
  void SetTimer(int id, int ms) override { inner->SetTimer(id, ms); }
  void KillTimer(int id) override { inner->KillTimer(id); }
  void SetVisTimer(int mode) override { inner->SetVisTimer(mode); }
  void RefreshPlaylistEditor() override { inner->RefreshPlaylistEditor(); }
  int PollEscape() override { return inner->PollEscape(); }
};

}  // namespace

EngineShell& MprisNotifyingShell(EngineShell& shell) {
  // Built on the first call; the argument of later calls has no effect.
  static NotifyingShell notifying(shell);
  return notifying;
}

}  // namespace plovex

#include "mpris_qt.moc"
