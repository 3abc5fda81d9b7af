// The equalizer libraries: the preset library ("q1", named presets and "Default") and the
// auto-load library ("q2", one preset per music file). Each is a signature followed by 268-byte
// records of a name, ten band values and the preamp value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plovex {

inline constexpr char EQ_LIBRARY_SIGNATURE[] = "Plovex EQ library file v1.1\x1a!--";
inline constexpr int EQ_LIBRARY_SIGNATURE_SIZE = 31;
inline constexpr int EQ_RECORD_SIZE = 268;
inline constexpr int EQ_NAME_SIZE = 257;  // at most 256 bytes of name

// Copies the first record named `name` (without regard to case) into settings' EqSettings and
// tells the equalizer window (EqPresetEvents::PresetLoaded). Returns 0 when found, else 1.
int LoadPreset(std::string_view library, std::string_view name);
// Overwrites the record of that name in place (it takes the new spelling) or appends one. A library
// with another signature starts afresh. Returns 0, or 1 when it cannot be written (the old file
// stays). A name longer than 256 bytes is refused with 1.
int SavePreset(std::string_view library, std::string_view name);
// Removes every record of that name. Returns 0, or 1 when nothing could be written.
int DeletePreset(std::string_view library, std::string_view name);
// With eqAutoload on: the file's record from the auto-load library, else "Default" from the preset
// library. Uses settingsFiles.
void AutoLoadForFile(std::string_view musicFile);
// The auto-load key: the text after the last '/', or, for a name without one, from its second
// character on.
std::string AutoLoadKey(std::string_view musicFile);

// The names stored in a library, in file order (for the preset dialogs); empty for a missing or
// foreign file.
std::vector<std::string> ListPresets(std::string_view library);

// What the preset libraries tell the equalizer window. The window implements it while it is open;
// until then a silent default answers.
class EqPresetEvents {
 public:
  virtual ~EqPresetEvents() = default;
  // A preset was loaded into the settings: the window moves its sliders to the new values.
  virtual void PresetLoaded() = 0;
};

// Without an equalizer window nothing follows a loaded preset.
class SilentEqPresetEvents : public EqPresetEvents {
 public:
  void PresetLoaded() override {}
};

// The events in force; null puts the silent default back. UI thread.
void SetEqPresetEvents(EqPresetEvents* events);
EqPresetEvents& CurrentEqPresetEvents();

}  // namespace plovex
