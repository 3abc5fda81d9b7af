// Path helpers only the tests use (defined in platform/paths.cpp).
#pragma once

#include "platform/paths.h"

namespace plovex {

// The extension of the file name part without its dot ("" when the name has none).
std::string_view ExtensionPart(std::string_view path);

}  // namespace plovex
