#include "settings/settings.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Settings s = DefaultSettings();
  if (!ReadSettingsImage(s, bytes)) return 0;
  // Whatever was read writes a whole file that reads back to the same image.
  const std::string image = WriteSettingsImage(s);
  if (image.size() != SETTINGS_FILE_SIZE) __builtin_trap();
  Settings t = DefaultSettings();
  if (!ReadSettingsImage(t, image) || WriteSettingsImage(t) != image) __builtin_trap();
  return 0;
}
