#include "eq/eq_presets.h"
#include "platform/seam.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace plovex {

namespace {
Seam<EqPresetEvents, SilentEqPresetEvents>& ThePresetEvents() {
  static Seam<EqPresetEvents, SilentEqPresetEvents> seam;
  return seam;
}
}  // namespace

void SetEqPresetEvents(EqPresetEvents* events) {
  ThePresetEvents().Set(events);
}
EqPresetEvents& CurrentEqPresetEvents() {
  return ThePresetEvents().Get();
}

namespace {

constexpr size_t LIBRARY_LIMIT = size_t(64) << 20;  // far beyond any real library

std::string_view Signature() {
  return std::string_view(EQ_LIBRARY_SIGNATURE, EQ_LIBRARY_SIGNATURE_SIZE);
}

// A record's name: up to its terminator, or all 257 bytes when it has none.
std::string RecordName(std::string_view record) {
  std::string_view n = record.substr(0, EQ_NAME_SIZE);
  const size_t zero = n.find('\0');
  if (zero != std::string_view::npos) n = n.substr(0, zero);
  return TextFromFile(n);
}

// The records of a library image with a good signature; none for anything else. A trailing part
// shorter than a record is not one.
std::vector<std::string_view> Records(std::string_view image) {
  std::vector<std::string_view> out;
  if (image.size() < Signature().size() || image.substr(0, Signature().size()) != Signature()) {
    return out;
  }
  for (size_t at = EQ_LIBRARY_SIGNATURE_SIZE; image.size() - at >= EQ_RECORD_SIZE;
       at += EQ_RECORD_SIZE) {
    out.push_back(image.substr(at, EQ_RECORD_SIZE));
  }
  return out;
}

std::string MakeRecord(std::string_view name) {
  std::string record(EQ_RECORD_SIZE, '\0');
  std::memcpy(record.data(), name.data(), name.size());
  for (int i = 0; i < 10; ++i) record[EQ_NAME_SIZE + i] = static_cast<char>(settings.eqBands[i]);
  record[EQ_NAME_SIZE + 10] = static_cast<char>(settings.eqPreamp);
  return record;
}

}  // namespace

int LoadPreset(std::string_view library, std::string_view name) {
  std::string image;
  if (ReadWholeFile(library, &image, LIBRARY_LIMIT) != 0) return 1;
  for (std::string_view r : Records(image)) {
    if (!EqualsNoCase(RecordName(r), name)) continue;
    // Values beyond the slider's range would index past the gain table: they are held at 63.
    // A track may be playing (a preset loaded from the equalizer window): each value is one
    // whole store, as the decode thread reads them.
    for (int i = 0; i < 10; ++i) {
      settings.eqBands[i].Set(std::min<uint8_t>(static_cast<uint8_t>(r[EQ_NAME_SIZE + i]), 63));
    }
    settings.eqPreamp.Set(std::min<uint8_t>(static_cast<uint8_t>(r[EQ_NAME_SIZE + 10]), 63));
    CurrentEqPresetEvents().PresetLoaded();
    return 0;
  }
  return 1;
}

int SavePreset(std::string_view library, std::string_view name) {
  if (name.size() >= static_cast<size_t>(EQ_NAME_SIZE)) return 1;
  std::string image;
  if (ReadWholeFile(library, &image, LIBRARY_LIMIT) != 0) image.clear();
  const std::vector<std::string_view> records = Records(image);
  std::string out(Signature());
  out.reserve(Signature().size() + (records.size() + 1) * EQ_RECORD_SIZE);
  bool replaced = false;
  for (std::string_view r : records) {
    if (!replaced && EqualsNoCase(RecordName(r), name)) {
      out += MakeRecord(name);  // in place, with the new spelling
      replaced = true;
    } else {
      out += r;
    }
  }
  if (!replaced) out += MakeRecord(name);
  return ReplaceFile(library, out) == 0 ? 0 : 1;
}

int DeletePreset(std::string_view library, std::string_view name) {
  std::string image;
  if (ReadWholeFile(library, &image, LIBRARY_LIMIT) != 0) return 1;
  // A file that is not a library is left alone rather than cut down to a signature.
  if (image.size() < Signature().size() || image.substr(0, Signature().size()) != Signature()) {
    return 1;
  }
  std::string out(Signature());
  for (std::string_view r : Records(image)) {
    if (!EqualsNoCase(RecordName(r), name)) out += r;
  }
  return ReplaceFile(library, out) == 0 ? 0 : 1;
}

std::string AutoLoadKey(std::string_view musicFile) {
  const size_t slash = musicFile.rfind('/');
  if (slash != std::string_view::npos) return std::string(musicFile.substr(slash + 1));
  return musicFile.empty() ? std::string() : std::string(musicFile.substr(1));
}

void AutoLoadForFile(std::string_view musicFile) {
  if (!settings.eqAutoload) return;
  if (settingsFiles.presets.empty()) SettingsBuildFileNames();
  if (LoadPreset(settingsFiles.autoload, AutoLoadKey(musicFile)) != 0) {
    LoadPreset(settingsFiles.presets, "Default");
  }
}

std::vector<std::string> ListPresets(std::string_view library) {
  std::vector<std::string> names;
  std::string image;
  if (ReadWholeFile(library, &image, LIBRARY_LIMIT) != 0) return names;
  for (std::string_view r : Records(image)) names.push_back(RecordName(r));
  return names;
}

}  // namespace plovex
