/*
 * Arbitrary bytes through the shell link parser; its result and target are ignored.
 */
#include "platform/shell_link.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string target;
  ParseShellLink(std::string_view(reinterpret_cast<const char*>(data), size), &target);
  return 0;
}
