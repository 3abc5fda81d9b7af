/*
 * Arbitrary bytes as a preset library file: its names are listed, one preset is loaded, then two
 * are saved and one deleted in the same file.
 */
#include "eq/eq_presets.h"
#include "fuzz/playlist/fuzz_scratch.h"
#include "settings/settings.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteScratch("lib.q1", data, size);
  const std::vector<std::string> names = ListPresets(path);
  const std::string name = names.empty() ? "Default" : names.front();
  if (LoadPreset(path, name) == 0) {
    // A load that reports success must leave every slider within 0 to 63.
    for (uint8_t b : settings.eqBands) {
      if (b > 63) __builtin_trap();
    }
  }
  SavePreset(path, "Rock");
  SavePreset(path, name.substr(0, 256));
  DeletePreset(path, name);
  return 0;
}
