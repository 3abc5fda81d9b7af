// Answers the remote channel's requests on the Qt UI thread, in turn with its other events.
#pragma once

#include "platform/remote_channel.h"

namespace plovex {

// Watches the server's wake descriptor from the Qt event loop and drains it with the handler. A
// request whose handler opens a modal dialog is answered 0 as the dialog shows (its sender does
// not wait for the user); the dialog's loop answers the other requests meanwhile.
void RemoteServerAttachQt(RemoteServer* server, RemoteHandler handler);
// Stops watching (before RemoteServerClose).
void RemoteServerDetachQt();
// While held (holds nest), the channel's requests wait: the notifier is off, and the wake
// descriptor stays readable, so they are answered in their order when the last hold ends. A long
// add holds it (its passes answer Stop and exit themselves): a nested event loop of Qt's GLib
// dispatcher serves socket notifiers even when asked to exclude them.
void RemoteServerHoldQt(bool hold);

}  // namespace plovex
