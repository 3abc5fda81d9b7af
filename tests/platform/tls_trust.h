// The tests' own certificate authority for TLS sessions (defined in platform/tls_session.cpp).
#pragma once

#include "platform/tls_session.h"

namespace plovex {

// Trusts the certificates in this PEM file instead of the system's store (tests); empty restores
// the system's store.
void TlsSetTrustFile(const std::string& pemFile);

}  // namespace plovex
