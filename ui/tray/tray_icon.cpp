#include "ui/tray/tray_icon.h"

namespace plovex {

std::string TrayTip(std::string_view caption) {
  constexpr int MAX_TIP = 63;
  size_t i = 0;
  for (int chars = 0; i < caption.size() && chars < MAX_TIP; ++chars) {
    ++i;
    // Continuation bytes belong to the character before them.
    while (i < caption.size() && (static_cast<unsigned char>(caption[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(caption.substr(0, i));
}

}  // namespace plovex
