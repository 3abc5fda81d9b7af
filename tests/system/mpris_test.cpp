// The media controls on a session bus of this test's own, driven by the desktop's client
// (playerctl): the real engine plays into the simulated device in real time, and the status,
// the metadata and the position follow it; the client's commands act on the player.
#include "mpris/mpris_qt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/engine_player.h"
#include "engine/playback_control.h"
#include "mpris/mpris_engine.h"
#include "mpris/song_notification.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/commands/player_wiring.h"
#include "tests/engine/engine_test_util.h"
#include "tests/system/mpris_probes.h"
#include "ui/main/long_add.h"

namespace plovex {
namespace {

// A session bus for this test alone: dbus-daemon prints its address and runs until killed.
struct PrivateBus {
  pid_t pid = -1;
  std::string address;
  PrivateBus() {
    int out[2];
    if (pipe(out) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
      address.append(buf, static_cast<size_t>(n));
      if (address.find('\n') != std::string::npos) break;
    }
    close(out[0]);
    if (!address.empty() && address.back() == '\n') address.pop_back();
  }
  ~PrivateBus() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// Runs the client while this thread keeps answering the bus; its trimmed standard output.
std::string Client(const QStringList& args) {
  QProcess p;
  p.start("playerctl", QStringList{"-p", "plovex"} + args);
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    p.waitForFinished(5);
  }
  return p.readAllStandardOutput().trimmed().toStdString();
}

// Lets queued notifications and the decode thread's work happen.
void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
}

double Seconds(const std::string& text) {
  return text.empty() ? -1 : std::stod(text);
}

// An ID3v2.3 tag with one text frame (ISO-8859-1).
std::vector<uint8_t> Id3v2Title(const std::string& title) {
  std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(title.size() + 1),
                                0,   0,   0};
  frame.insert(frame.end(), title.begin(), title.end());
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, static_cast<uint8_t>(frame.size())};
  tag.insert(tag.end(), frame.begin(), frame.end());
  return tag;
}

std::string MakeSong(const char* name, const char* title, const char* artist, const char* album,
                     const std::string& v2Title = {}) {
  std::vector<uint8_t> bytes = ClipFrames(160000);  // about 10 s
  if (!v2Title.empty()) {
    const std::vector<uint8_t> v2 = Id3v2Title(v2Title);
    bytes.insert(bytes.begin(), v2.begin(), v2.end());
  }
  Id3v1Tag tag;
  tag.title = title;
  tag.artist = artist;
  tag.album = album;
  const std::string record = BuildTag(tag);
  bytes.insert(bytes.end(), record.begin(), record.end());
  const std::string path = TestTempDir() + "/" + name;
  WriteWholeFile(path, bytes);
  return path;
}

TEST(Mpris, ADesktopClientSeesAndDrivesPlayback) {
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
      QStandardPaths::findExecutable("playerctl").isEmpty())
    GTEST_SKIP() << "dbus-daemon or playerctl is not installed (packages dbus, playerctl)";

  ResetEngineForTest(false);
  SetEngineShell(&MprisNotifyingShell(Shell()));  // the headless shell, told to the bus too
  WirePlayerControlForTest(&TheEnginePlayer());
  struct : EngineMprisHost {
    void Command(int id) override { DispatchCommand(id); }
    bool CanRaise() override { return false; }
    void Raise() override {}
  } host;
  SetMprisHost(&host);

  // No bus named and none in the runtime folder: the player goes on without one, silently.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = runtime ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  setenv("XDG_RUNTIME_DIR", TestTempDir().c_str(), 1);
  EXPECT_EQ(StartMpris(), -1);
  if (runtime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);

  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon gave no address";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);

  const std::string first = MakeSong("first song.mp3", "Sine Song", "Test Artist", "Test Album");
  const std::string second = MakeSong("second.mp3", "Second", "Other", "");
  PlaylistAddFile(first);
  PlaylistAddFile(second);
  PlaylistSetCurrent(0);
  ASSERT_EQ(StartMpris(), 0);
  EXPECT_STREQ(MprisBusName(), "org.mpris.MediaPlayer2.plovex");

  // The client that follows the status prints each change it is told of (PropertiesChanged).
  QProcess follower;
  follower.start("playerctl", {"-p", "plovex", "--follow", "status"});
  ASSERT_TRUE(follower.waitForStarted());
  Spin(300);

  EXPECT_EQ(Client({"status"}), "Stopped");
  EXPECT_EQ(Client({"metadata", "--format",
                    "{{title}}|{{artist}}|{{album}}|{{xesam:url}}|{{mpris:trackid}}"}),
            "Sine Song|Test Artist|Test Album|file://" + TestTempDir() +
                "/first%20song.mp3|'/org/plovex/track/0'");

  // Play from the client: the engine plays, the position moves with the device's clock.
  Client({"play"});
  Spin(200);
  EXPECT_EQ(PlaybackPlaying(), 1);
  EXPECT_EQ(Client({"status"}), "Playing");
  const std::string length = Client({"metadata", "mpris:length"});
  EXPECT_GT(std::stoll(length), 5000000) << length;
  const double at = Seconds(Client({"position"}));
  Spin(1200);
  const double later = Seconds(Client({"position"}));
  EXPECT_GT(later, at + 0.8) << at << " " << later;

  // Pause and resume from the client; while paused the position stands still.
  Client({"pause"});
  Spin(200);
  EXPECT_EQ(PlaybackPaused(), 1);
  EXPECT_EQ(Client({"status"}), "Paused");
  const double paused = Seconds(Client({"position"}));
  Spin(600);
  EXPECT_NEAR(Seconds(Client({"position"})), paused, 0.05);
  Client({"play-pause"});
  Spin(200);
  EXPECT_EQ(Client({"status"}), "Playing");

  // A change made in the player itself reaches the client too.
  DispatchCommand(40046);  // pause from the window
  Spin(300);
  EXPECT_EQ(Client({"status"}), "Paused");
  DispatchCommand(40046);
  Spin(300);

  // SetPosition: the track moves to 6 s.
  Client({"position", "6"});
  Spin(700);
  const double moved = Seconds(Client({"position"}));
  EXPECT_GT(moved, 5.8);
  EXPECT_LT(moved, 7.5);

  // Volume 0..1 over the player's 0..51.
  Client({"volume", "0.2"});
  EXPECT_EQ(settings.volume, 10);
  EXPECT_EQ(Client({"volume"}).substr(0, 4), "0.19");

  // Next: the second entry's metadata.
  Client({"next"});
  Spin(300);
  EXPECT_EQ(PlaylistMoveCurrent(0), 1);
  EXPECT_EQ(Client({"metadata", "--format", "{{title}}|{{artist}}|{{mpris:trackid}}"}),
            "Second|Other|'/org/plovex/track/1'");  // object paths in quotes
  Client({"previous"});
  Spin(300);
  EXPECT_EQ(PlaylistMoveCurrent(0), 0);

  // OpenUri: the list becomes the opened file, and it plays.
  // Its ID3v2 title stands before the ID3v1 one; the artist comes from ID3v1.
  MakeSong("third #3.mp3", "Third", "Someone", "Live", "Third, from ID3v2");
  Client({"open", QString::fromStdString("file://" + TestTempDir() + "/third%20%233.mp3")});
  Spin(300);
  EXPECT_EQ(PlaylistCount(), 1);
  EXPECT_EQ(Client({"metadata", "--format", "{{title}}|{{artist}}"}), "Third, from ID3v2|Someone");
  EXPECT_EQ(Client({"status"}), "Playing");
  // A file without tags: the title the playlist shows, without the entry's number.
  WriteWholeFile(TestTempDir() + "/fourth.mp3", ClipFrames(160000));
  Client({"open", QString::fromStdString("file://" + TestTempDir() + "/fourth.mp3")});
  Spin(300);
  std::string shown;
  ASSERT_EQ(PlaylistGetEntry(0, nullptr, &shown), 0);
  EXPECT_FALSE(shown.empty());
  EXPECT_EQ(Client({"metadata", "--format", "{{title}}"}), shown);
  Client({"open", "ftp://example.org/x.mp3"});  // not a scheme of ours: nothing happens
  Spin(100);
  EXPECT_EQ(PlaylistCount(), 1);
  // While a long add runs in the window, an open changes nothing, as a drop then does not.
  std::string before;
  ASSERT_EQ(PlaylistGetEntry(0, &before, nullptr), 0);
  LongAddWaitCursor(true);
  Client({"open", QString::fromStdString("file://" + first)});
  Spin(300);
  LongAddWaitCursor(false);
  std::string after;
  ASSERT_EQ(PlaylistGetEntry(0, &after, nullptr), 0);
  EXPECT_EQ(PlaylistCount(), 1);
  EXPECT_EQ(after, before) << "the open during the add was ignored";

  Client({"stop"});
  Spin(300);
  EXPECT_EQ(PlaybackPlaying(), 0);
  EXPECT_EQ(Client({"status"}), "Stopped");
  Spin(300);

  follower.terminate();
  follower.waitForFinished(2000);
  const QStringList heard =
      QString::fromUtf8(follower.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Stopped at first, then each change as it came.
  const QStringList want = {"Stopped", "Playing", "Paused", "Playing",
                            "Paused",  "Playing", "Stopped"};
  QStringList changes;
  for (const QString& s : heard)
    if (changes.isEmpty() || changes.back() != s) changes.push_back(s);
  EXPECT_EQ(changes, want) << heard.join(",").toStdString();

  StopMpris();
  SetMprisHost(nullptr);
  EXPECT_STREQ(MprisBusName(), "");
  Stop();
}

// A notification service of the test's own on the private bus: it answers Notify with a new id
// each time and keeps what it was sent.
struct FakeNotifications : QDBusVirtualObject {
  struct Call {
    QString app, icon, summary, body;
    uint replaces = 0;
    QVariantMap hints;
    uint id = 0;
  };
  std::vector<Call> calls;
  uint nextId = 41;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    if (m.member() != "Notify" || m.arguments().size() != 8) return false;
    const QList<QVariant> a = m.arguments();
    Call c;
    c.app = a[0].toString();
    c.replaces = a[1].toUInt();
    c.icon = a[2].toString();
    c.summary = a[3].toString();
    c.body = a[4].toString();
    c.hints = qdbus_cast<QVariantMap>(a[6]);
    c.id = ++nextId;
    calls.push_back(c);
    connection.send(m.createReply(QVariant::fromValue(c.id)));
    return true;
  }
};

// An ID3v2.3 tag of text frames (ISO-8859-1) and a front cover.
std::vector<uint8_t> Id3v2Tag(const std::vector<std::pair<std::string, std::string>>& texts,
                              const QByteArray& png) {
  std::vector<uint8_t> body;
  auto frame = [&](const char* id, const std::vector<uint8_t>& data) {
    body.insert(body.end(), id, id + 4);
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift : {24, 16, 8, 0}) body.push_back(static_cast<uint8_t>(n >> shift));
    body.push_back(0);
    body.push_back(0);
    body.insert(body.end(), data.begin(), data.end());
  };
  for (const auto& [id, text] : texts) {
    std::vector<uint8_t> data = {0};
    data.insert(data.end(), text.begin(), text.end());
    frame(id.c_str(), data);
  }
  std::vector<uint8_t> picture = {0};
  const std::string mime = "image/png";
  picture.insert(picture.end(), mime.begin(), mime.end());
  picture.insert(picture.end(), {0, 3, 0});  // front cover, no description
  picture.insert(picture.end(), png.begin(), png.end());
  frame("APIC", picture);
  std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0};
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<uint8_t>((n >> shift) & 0x7f));
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

// Each new song shows once in a notification that replaces the one before, with the cover, when
// the preferences ask for it; the media controls carry the track number, genre, album artist and
// the cover's address.
TEST(Mpris, NewSongsAreNotifiedAndReplaceTheLastNotification) {
  if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
      QStandardPaths::findExecutable("playerctl").isEmpty())
    GTEST_SKIP() << "dbus-daemon or playerctl is not installed (packages dbus, playerctl)";
  ResetEngineForTest(false);
  SetEngineShell(&MprisNotifyingShell(Shell()));
  WirePlayerControlForTest(&TheEnginePlayer());
  struct : EngineMprisHost {
    void Command(int id) override { DispatchCommand(id); }
    bool CanRaise() override { return false; }
    void Raise() override {}
  } host;
  SetMprisHost(&host);
  const std::string cache = TestTempDir() + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  PrivateBus bus;
  ASSERT_FALSE(bus.address.empty()) << "dbus-daemon gave no address";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
  QDBusConnection service =
      QDBusConnection::connectToBus(QString::fromStdString(bus.address), "notifications");
  FakeNotifications fake;
  ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &fake));
  ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));

  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  const std::string tagged = TestTempDir() + "/tagged.mp3";
  std::vector<uint8_t> bytes = Id3v2Tag({{"TIT2", "Tagged <Song>"},
                                         {"TPE1", "Band & Co"},
                                         {"TALB", "The Album"},
                                         {"TPE2", "Various"},
                                         {"TRCK", "7/12"},
                                         {"TCON", "(17)"}},
                                        png);
  const std::vector<uint8_t> audio = ClipFrames(160000);
  bytes.insert(bytes.end(), audio.begin(), audio.end());
  WriteWholeFile(tagged, bytes);
  const std::string plain = MakeSong("plain.mp3", "Plain", "Someone", "");
  PlaylistAddFile(plain);
  PlaylistAddFile(tagged);
  PlaylistAddFile(plain);
  // A FLAC file with its cover in a PICTURE block and an Opus file with its cover in a picture
  // comment; their texts come from their comments.
  const bool formats = QStandardPaths::findExecutable("flac").size() &&
                       QStandardPaths::findExecutable("metaflac").size() &&
                       QStandardPaths::findExecutable("opusenc").size() &&
                       QStandardPaths::findExecutable("sox").size();
  image.fill(Qt::blue);
  const std::string bluePng = TestTempDir() + "/blue.png";
  image.save(QString::fromStdString(bluePng), "PNG");
  const std::string flac = TestTempDir() + "/song.flac", opus = TestTempDir() + "/song.opus";
  if (formats) {
    const std::string wav = TestTempDir() + "/song.wav";
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -c 2 -b 16 '" + wav +
                           "' synth 3 sine 440 && flac -s -f -T TITLE=Lossless -T ARTIST=Trio "
                           "-T ALBUM=Live -T TRACKNUMBER=2/9 -T ALBUMARTIST=Many -o '" +
                           flac + "' '" + wav + "' && metaflac --import-picture-from='" + bluePng +
                           "' '" + flac + "' && opusenc --quiet --title Small " +
                           "--artist Duo --picture '" + bluePng + "' '" + wav + "' '" + opus + "'")
                              .c_str()),
              0);
    PlaylistAddFile(flac);
    PlaylistAddFile(opus);
  }
  PlaylistSetCurrent(0);
  ASSERT_EQ(StartMpris(), 0);

  // Off (the default): a song starts and nothing is shown.
  settings.notifySongs = 0;
  Client({"play"});
  Spin(400);
  EXPECT_EQ(PlaybackPlaying(), 1);
  EXPECT_TRUE(fake.calls.empty());

  // On: the next song is shown, with its cover, as a new notification.
  settings.notifySongs = 1;
  Client({"next"});
  Spin(400);
  ASSERT_EQ(fake.calls.size(), 1u);
  const FakeNotifications::Call first = fake.calls[0];
  EXPECT_EQ(first.app, "Plovex");
  EXPECT_EQ(first.replaces, 0u);
  EXPECT_EQ(first.summary, "Tagged <Song>");
  EXPECT_EQ(first.body, "Band &amp; Co\nThe Album");
  EXPECT_EQ(first.hints.value("desktop-entry").toString(), "plovex");
  const QString cover = first.hints.value("image-path").toString();
  EXPECT_TRUE(cover.startsWith(QString::fromStdString("file://" + cache + "/plovex/")))
      << cover.toStdString();
  EXPECT_TRUE(std::filesystem::exists(QUrl(cover).toLocalFile().toStdString()));

  // The media controls' fields of the same song.
  EXPECT_EQ(
      Client({"metadata", "--format",
              "{{xesam:trackNumber}}|{{xesam:genre}}|{{xesam:albumArtist}}|{{mpris:artUrl}}"}),
      "7|Rock|Various|" + cover.toStdString());  // genre 17 by its name

  // Pausing and playing on is not a new song; the next one replaces the notification.
  Client({"pause"});
  Spin(200);
  Client({"play-pause"});
  Spin(300);
  EXPECT_EQ(fake.calls.size(), 1u);
  Client({"next"});
  Spin(400);
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[1].replaces, first.id);
  EXPECT_EQ(fake.calls[1].summary, "Plain");
  EXPECT_EQ(fake.calls[1].body, "Someone");
  EXPECT_EQ(fake.calls[1].icon, "plovex") << "no cover: the player's icon";
  EXPECT_FALSE(fake.calls[1].hints.contains("image-path"));

  if (formats) {
    QFile blueFile(QString::fromStdString(bluePng));
    blueFile.open(QIODevice::ReadOnly);
    const QByteArray blue = blueFile.readAll();
    for (const char* want : {"Lossless|Trio|Live|2|Many", "Small|Duo|||"}) {
      SCOPED_TRACE(want);
      Client({"next"});
      Spin(400);
      const std::string fields =
          Client({"metadata", "--format",
                  "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{xesam:trackNumber}}|"
                  "{{xesam:albumArtist}}|{{mpris:artUrl}}"});
      EXPECT_EQ(fields.substr(0, fields.rfind('|')), want);
      const QString art = QString::fromStdString(fields.substr(fields.rfind('|') + 1));
      EXPECT_TRUE(art.startsWith(QString::fromStdString("file://" + cache + "/plovex/cover-")))
          << art.toStdString();
      QFile copy(QUrl(art).toLocalFile());
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << art.toStdString();
      EXPECT_EQ(copy.readAll(), blue);
      EXPECT_EQ(fake.calls.back().summary, QString(want).section('|', 0, 0));
      EXPECT_EQ(fake.calls.back().hints.value("image-path").toString(), art);
    }
  }

  Client({"stop"});
  Spin(200);
  StopMpris();
  SetMprisHost(nullptr);
  Stop();
}

}  // namespace
}  // namespace plovex
