#include "platform/tls_session.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <poll.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/threads.h"

namespace plovex {

struct TlsSession {
  gnutls_session_t session = nullptr;
};

namespace {

// The TLS library is loaded the first time a secure connection is made, not with the program:
// most runs never open one, and loading it (with the libraries it needs) costs over 2 MB of
// resident memory.
struct GnutlsCalls {
// clang-format off
#define PLOVEX_GNUTLS_CALLS(X) \
  X(gnutls_global_init) \
  X(gnutls_certificate_allocate_credentials) \
  X(gnutls_certificate_set_x509_system_trust) \
  X(gnutls_certificate_set_x509_trust_file) \
  X(gnutls_certificate_free_credentials) \
  X(gnutls_record_get_direction) \
  X(gnutls_init) \
  X(gnutls_set_default_priority) \
  X(gnutls_credentials_set) \
  X(gnutls_server_name_set) \
  X(gnutls_session_set_verify_cert) \
  X(gnutls_transport_set_int2) \
  X(gnutls_handshake) \
  X(gnutls_session_get_verify_cert_status) \
  X(gnutls_certificate_verification_status_print) \
  X(gnutls_strerror) \
  X(gnutls_record_recv) \
  X(gnutls_error_is_fatal) \
  X(gnutls_record_send) \
  X(gnutls_deinit)
// clang-format on
#define PLOVEX_GNUTLS_MEMBER(name) decltype(&::name) name = nullptr;
  PLOVEX_GNUTLS_CALLS(PLOVEX_GNUTLS_MEMBER)
#undef PLOVEX_GNUTLS_MEMBER
  gnutls_free_function free = nullptr;
};

// The library's calls, or null when it cannot be loaded (it is never unloaded).
const GnutlsCalls* Gnutls() {
  static const GnutlsCalls* calls = []() -> const GnutlsCalls* {
    void* library = dlopen("libgnutls.so.30", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto* c = new GnutlsCalls;
    bool all = true;
#define PLOVEX_GNUTLS_LOAD(name)                                        \
  c->name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  all = all && c->name;
    PLOVEX_GNUTLS_CALLS(PLOVEX_GNUTLS_LOAD)
#undef PLOVEX_GNUTLS_LOAD
    auto* freeFunction = static_cast<gnutls_free_function*>(dlsym(library, "gnutls_free"));
    if (!all || !freeFunction || !*freeFunction) {
      delete c;
      return nullptr;
    }
    c->free = *freeFunction;
    return c;
  }();
  return calls;
}

std::mutex g_trustLock;
std::string g_trustFile;
gnutls_certificate_credentials_t g_credentials = nullptr;
std::string g_credentialsFor;  // the trust file the credentials were made from ("" = system)
// Credentials replaced after the trust file changed: sessions made from them may still run, so
// they stay for the process, held here (never destroyed, so they stay reachable to the end).
auto* g_retiredCredentials = new std::vector<gnutls_certificate_credentials_t>;

// The credentials hold the trusted certificates; they are made once and shared by the sessions.
gnutls_certificate_credentials_t Credentials(std::string* error) {
  std::lock_guard<std::mutex> hold(g_trustLock);
  if (g_credentials && g_credentialsFor == g_trustFile) return g_credentials;
  const GnutlsCalls* tls = Gnutls();
  if (!tls) {
    *error = "TLS could not be started (libgnutls.so.30 could not be loaded)";
    return nullptr;
  }
  static bool started = false;
  if (!started) {
    if (tls->gnutls_global_init() < 0) {
      *error = "TLS could not be started";
      return nullptr;
    }
    started = true;
  }
  // Sessions made from the old credentials may still run; they are kept for the process.
  gnutls_certificate_credentials_t c = nullptr;
  if (Gnutls()->gnutls_certificate_allocate_credentials(&c) < 0) {
    *error = "TLS could not be started";
    return nullptr;
  }
  const int loaded = g_trustFile.empty() ? Gnutls()->gnutls_certificate_set_x509_system_trust(c)
                                         : Gnutls()->gnutls_certificate_set_x509_trust_file(
                                               c, g_trustFile.c_str(), GNUTLS_X509_FMT_PEM);
  if (loaded <= 0) {
    Gnutls()->gnutls_certificate_free_credentials(c);
    *error = "no trusted certificates were found";
    return nullptr;
  }
  if (g_credentials) g_retiredCredentials->push_back(g_credentials);
  g_credentials = c;
  g_credentialsFor = g_trustFile;
  return c;
}

short Direction(gnutls_session_t s) {
  return Gnutls()->gnutls_record_get_direction(s) == 1 ? POLLOUT : POLLIN;
}

}  // namespace

void TlsSetTrustFile(const std::string& pemFile) {
  std::lock_guard<std::mutex> hold(g_trustLock);
  g_trustFile = pemFile;
}

int TlsHandshake(int fd, const std::string& serverName, int timeoutMs, const NetWait& wait,
                 TlsSession** out, std::string* error) {
  gnutls_certificate_credentials_t credentials = Credentials(error);
  if (!credentials) return NET_TLS_FAILED;
  auto* t = new TlsSession;
  if (Gnutls()->gnutls_init(&t->session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) < 0) {
    delete t;
    *error = "TLS could not be started";
    return NET_TLS_FAILED;
  }
  gnutls_session_t s = t->session;
  Gnutls()->gnutls_set_default_priority(s);
  Gnutls()->gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, credentials);
  // A numeric address is no server name to announce; the certificate is still checked for it.
  in6_addr numeric{};
  if (inet_pton(AF_INET, serverName.c_str(), &numeric) != 1 &&
      inet_pton(AF_INET6, serverName.c_str(), &numeric) != 1) {
    Gnutls()->gnutls_server_name_set(s, GNUTLS_NAME_DNS, serverName.data(), serverName.size());
  }
  // The certificate must chain to a trusted one and name this host.
  Gnutls()->gnutls_session_set_verify_cert(s, serverName.c_str(), 0);
  Gnutls()->gnutls_transport_set_int2(s, fd, fd);
  const int64_t end = ClockMs() + timeoutMs;
  for (;;) {
    const int r = Gnutls()->gnutls_handshake(s);
    if (r == GNUTLS_E_SUCCESS) break;
    if (r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED) {
      const int left = static_cast<int>(end - ClockMs());
      const int w = left > 0 ? NetWaitReady(fd, Direction(s), left, wait) : NET_TIMEOUT;
      if (w != NET_OK) {
        TlsClose(t);
        *error = w == NET_TIMEOUT ? "the secure connection timed out" : "";
        return w == NET_ERROR ? NET_TLS_FAILED : w;
      }
      continue;
    }
    if (r == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
      const unsigned status = Gnutls()->gnutls_session_get_verify_cert_status(s);
      gnutls_datum_t text{};
      if (Gnutls()->gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text,
                                                                 0) == 0) {
        *error = std::string(reinterpret_cast<const char*>(text.data), text.size);
        Gnutls()->free(text.data);
      } else {
        *error = "the server's certificate is not trusted";
      }
    } else {
      *error = Gnutls()->gnutls_strerror(r);
    }
    TlsClose(t);
    return NET_TLS_FAILED;
  }
  *out = t;
  return NET_OK;
}

int TlsReceive(TlsSession* t, int fd, void* bytes, size_t size, int timeoutMs,
               const NetWait& wait) {
  for (;;) {
    const ssize_t n = Gnutls()->gnutls_record_recv(t->session, bytes, size);
    if (n > 0) return static_cast<int>(n);
    // A server that drops the connection without saying goodbye has still ended the stream.
    if (n == 0 || n == GNUTLS_E_PREMATURE_TERMINATION) return NET_CLOSED;
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
      const int r = NetWaitReady(fd, POLLIN, timeoutMs, wait);
      if (r != NET_OK) return r;
      continue;
    }
    if (n == GNUTLS_E_REHANDSHAKE || Gnutls()->gnutls_error_is_fatal(static_cast<int>(n)) == 0)
      continue;
    return NET_ERROR;
  }
}

int TlsSendAll(TlsSession* t, int fd, const void* bytes, size_t size, int timeoutMs,
               const NetWait& wait) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = Gnutls()->gnutls_record_send(t->session, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
      const int r = NetWaitReady(fd, POLLOUT, timeoutMs, wait);
      if (r != NET_OK) return r;
      continue;
    }
    return NET_ERROR;
  }
  return NET_OK;
}

void TlsClose(TlsSession* t) {
  if (!t) return;
  if (t->session) Gnutls()->gnutls_deinit(t->session);
  delete t;
}

}  // namespace plovex
