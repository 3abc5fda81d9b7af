// TLS for https streams, through GnuTLS: the server's certificate is checked against the system's
// certificate store (or, for tests, one certificate file) and the host name.
#pragma once

#include <cstddef>
#include <string>

#include "platform/net_socket.h"

namespace plovex {

// Starts a client session on a connected socket; NET_OK or NET_TLS_FAILED / NET_TIMEOUT /
// NET_ABANDONED with error describing why (a refused certificate names the reason).
int TlsHandshake(int fd, const std::string& serverName, int timeoutMs, const NetWait& wait,
                 TlsSession** session, std::string* error);
// As NetReceive and NetSendAll, through the session.
int TlsReceive(TlsSession* s, int fd, void* bytes, size_t size, int timeoutMs, const NetWait& wait);
int TlsSendAll(TlsSession* s, int fd, const void* bytes, size_t size, int timeoutMs,
               const NetWait& wait);
// Ends the session (without waiting for the peer) and frees it.
void TlsClose(TlsSession* s);

}  // namespace plovex
