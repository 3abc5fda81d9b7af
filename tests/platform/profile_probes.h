// The profile reader's single-key integer read and single-key write, which only the tests use
// (defined in platform/profile.cpp).
#pragma once

#include "platform/profile.h"

namespace plovex {

// As the INI integer reader: an optional sign and leading digits; def when absent; 0 when the
// value does not start with a number.
long ProfileGetInt(const Profile& p, std::string_view section, std::string_view key, long def);
// Sets key = value in section (the first such key, keeping its place), adding the section or the
// key at the end of the section when missing.
void ProfileSetString(Profile& p, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace plovex
