// Shell Link (".lnk") files, read as the documented binary format: the local base path of the
// link target, with the common path suffix when there is one.
#pragma once

#include <string>
#include <string_view>

namespace plovex {

// Returns true with *target set (UTF-8, '\' turned into '/') when the bytes are a Shell Link with
// a local target path; false otherwise. Never reads outside the bytes.
bool ParseShellLink(std::string_view bytes, std::string* target);

}  // namespace plovex
