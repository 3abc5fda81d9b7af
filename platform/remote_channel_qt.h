// Answers the remote channel's requests on the Qt UI thread, in turn with its other events.
#pragma once

#include "platform/remote_channel.h"

namespace plovex {

// Watches the server's wake descriptor from the Qt event loop and drains it with the handler.
void RemoteServerAttachQt(RemoteServer* server, RemoteHandler handler);
// Stops watching (before RemoteServerClose).
void RemoteServerDetachQt();

}  // namespace plovex
