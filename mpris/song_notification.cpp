/*
 * Turns a song notice into one asynchronous Notify call on the session bus. ShowSongNotification
 * builds the message around SongNoticeBody's text, sends it and returns; the reply comes back
 * later through the Qt event loop, where its handler stores the id that the next call passes
 * along.
 */
#include "mpris/song_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace plovex {

namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* PATH = "/org/freedesktop/Notifications";
constexpr int EXPIRE_DEFAULT = -1;  // the service's own time

uint32_t lastId = 0;  // the service's id of the notification shown last, 0 for none

// A single pass over the input, so the ampersands it inserts are not escaped again.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string SongNoticeBody(const SongNotice& n) {
  std::string body = Escaped(n.artist);
  // Without an artist the newline is left out, so the album stands on the first line.
  if (!n.album.empty()) body += (body.empty() ? "" : "\n") + Escaped(n.album);
  return body;
}

int ShowSongNotification(const SongNotice& n) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return -1;
  QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, "Notify");
  QVariantMap hints;
  hints["desktop-entry"] = QString("plovex");
  hints["category"] = QString("x-plovex.song");
  QString icon = "plovex";
  if (!n.imagePath.empty()) {
    const QString url = QUrl::fromLocalFile(QString::fromStdString(n.imagePath)).toString();
    hints["image-path"] = url;
    icon = url;
  }
  // Order and types must match Notify's signature; lastId has to stay an unsigned 32-bit value.
  call << QString("Plovex") << lastId << icon << QString::fromStdString(n.title)
       << QString::fromStdString(SongNoticeBody(n)) << QStringList() << hints << EXPIRE_DEFAULT;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  // The watcher has no parent, so the handler deletes it; an error reply leaves lastId as it was.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<uint32_t> reply = *w;
    if (reply.isValid()) lastId = reply.value();
    w->deleteLater();
  });
  return 0;
}

}  // namespace plovex
