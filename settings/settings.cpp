/*
 * Defines the global settings record and turns it into the configuration file's bytes and back.
 * SettingsFields is the single description of the file layout: the writer appends each field it
 * visits after the signature, and the reader copies the fields back in the same order, then
 * replaces unusable values with defaults. Neither direction touches the disk; both work on an
 * image in memory. The functions at the end derive the names of the program's files from its path.
 */
#include "settings/settings.h"

#include <bit>
#include <cstdlib>
#include <cstring>

namespace plovex {

// Fields are copied as raw bytes, and eqOn is cut to the byte at its own address, which is its low
// byte only in little-endian order.
static_assert(std::endian::native == std::endian::little,
              "the configuration file holds little-endian values in native layout");
// The one extra byte is the literal's terminator, which is not part of the file.
static_assert(sizeof(SETTINGS_SIGNATURE) == SETTINGS_SIGNATURE_SIZE + 1);

Settings DefaultSettings() {
  Settings s;
  const char* home = std::getenv("HOME");
  if (home && *home) {
    std::string dir = home;
    if (dir.back() != '/') dir += '/';
    // A failed SetSettingsText has already cleared the field, so the "/tmp/" default must be put
    // back.
    if (!SetSettingsText(s.wavOutputDir, dir)) SetSettingsText(s.wavOutputDir, "/tmp/");
  }
  return s;
}

Settings settings = DefaultSettings();
SettingsFileNames settingsFiles;

// The order and sizes of these visits are the file format. Moving, removing or resizing one shifts
// each later field and makes existing files read wrongly, so new fields belong at the end, with
// SETTINGS_FILE_SIZE raised to match. Since sizeof is taken from the field itself, a SharedSetting
// has to be exactly as large as the value it holds.
void SettingsFields(Settings& s, const std::function<void(void*, std::size_t)>& visit) {
  auto v = [&](auto& field) { visit(&field, sizeof field); };
  v(s.showSplash);
  v(s.trayMode);
  v(s.mainX);
  v(s.mainY);
  v(s.minimized);
  v(s.fileBufferBlocks);
  v(s.filePrebufferPercent);
  v(s.streamBufferBlocks);
  v(s.streamPrebufferPercent);
  v(s.alwaysShowClutterbar);
  v(s.bufferingOff);
  v(s.alwaysOnTop);
  v(s.shuffle);
  v(s.repeat);
  v(s.volume);
  v(s.balance);
  v(s.priorities);
  v(s.readInfoOnLoad);
  v(s.timeRemaining);
  v(s.autoScrollTitle);
  v(s.visMode);
  v(s.visRefresh);
  v(s.analyzerFalloff);
  v(s.analyzerStyle);
  v(s.analyzerScale);
  v(s.scopeScale);
  v(s.eqX);
  v(s.eqY);
  v(s.eqShown);
  v(s.editorX);
  v(s.editorY);
  v(s.editorShown);
  v(s.output8Bit);
  v(s.channelMode);
  v(s.halfRate);
  v(s.outputDevice);
  v(s.windowShade);
  v(s.mpxIconIndex);
  v(s.playlistIconIndex);
  v(s.doubleSize);
  v(s.snapToViewport);
  v(s.mainIsParent);
  v(s.saveStream);
  visit(&s.eqOn, 1);  // the flag is 32 bits wide in memory, one byte in the file
  v(s.eqAutoload);
  v(s.eqPreamp);
  v(s.eqBands);
  v(s.currentDirectory);
  v(s.reverseBalance);
  v(s.easyMove);
  v(s.visPluginFile);
  v(s.visPluginModule);
  v(s.visPluginPriority);
  v(s.blockSize);
  v(s.dimTitle);
  v(s.dspPluginFile);
  v(s.dspPluginModule);
  v(s.timeInterpolation);
  v(s.extraHighQuality);
  v(s.wavOutputDir);
  v(s.disableBuiltinVis);
  v(s.visAutoExecute);
  v(s.titleFormat);
  v(s.editorWidth);
  v(s.editorHeight);
  v(s.trayIcon);
  v(s.wholeFileLimitKB);
  v(s.altVolumeMethod);
  v(s.prebufferAfterSeek);
  v(s.skinnedDialogs);
  v(s.proxy);
  v(s.gapless);
  v(s.replayGainMode);
  v(s.replayGainPreampDb);
  v(s.replayGainNoGainDb);
  v(s.replayGainNoClip);
  v(s.notifySongs);
}

bool SetSettingsText(char* field, std::size_t fieldSize, std::string_view text) {
  // Clearing first supplies the terminator and leaves the field empty when the text is refused.
  // The text must therefore not point into the field itself.
  std::memset(field, 0, fieldSize);
  // A 260-byte field takes at most 259 bytes; a text of 260 would leave no terminator.
  if (text.size() >= fieldSize) return false;
  std::memcpy(field, text.data(), text.size());
  return true;
}

namespace {

// Text fields: everything after the terminator is written as zeros, and a field read from a file
// is always terminated, whatever the file holds.
bool IsTextField(const Settings& s, const void* address) {
  // Fields are recognised by address, so `s` must be the very record being walked, not a copy of
  // it. A new text field has to be added here too.
  return address == s.currentDirectory || address == s.visPluginFile ||
         address == s.dspPluginFile || address == s.wavOutputDir || address == s.titleFormat ||
         address == s.proxy;
}

// A value outside the range that the player and its preferences can use takes the field's default,
// so a damaged or hand-edited file cannot make the buffers huge, the prebuffer unreachable or an
// index point past its table.
template <typename T>
void KeepInRange(T& field, T defaultValue, long low, long high) {
  if (field < low || field > high) field = defaultValue;
}

void TakeDefaultsOutOfRange(Settings& s) {
  // These are the plain member defaults, without the home directory that DefaultSettings fills in.
  const Settings d{};
  KeepInRange(s.trayMode, d.trayMode, 0, 2);
  KeepInRange(s.fileBufferBlocks, d.fileBufferBlocks, 3, MAX_BUFFER_BLOCKS);
  KeepInRange(s.filePrebufferPercent, d.filePrebufferPercent, 0, 100);
  KeepInRange(s.streamBufferBlocks, d.streamBufferBlocks, 3, MAX_BUFFER_BLOCKS);
  KeepInRange(s.streamPrebufferPercent, d.streamPrebufferPercent, 0, 100);
  // Two separate ranges are valid, 0..51 and the single value 255, so 52..254 become 45.
  if (s.volume > 51 && s.volume != 255) s.volume = d.volume;
  KeepInRange(s.balance, d.balance, -12, 12);
  // Bits 0-1 take any class; the two thread levels go up to 2; nothing above bit 5.
  if ((s.priorities & 0xC0) != 0 || ((s.priorities >> 2) & 3) > 2 || ((s.priorities >> 4) & 3) > 2)
    s.priorities = d.priorities;
  KeepInRange(s.visMode, d.visMode, 0, 2);
  KeepInRange(s.visRefresh, d.visRefresh, 1, 4);
  KeepInRange(s.analyzerFalloff, d.analyzerFalloff, 0, 4);
  KeepInRange(s.analyzerStyle, d.analyzerStyle, 0, 2);
  KeepInRange(s.analyzerScale, d.analyzerScale, 8 * 16, 32 * 16);
  KeepInRange(s.scopeScale, d.scopeScale, 8 * 16, 32 * 16);
  KeepInRange(s.channelMode, d.channelMode, 0, 2);
  // A device number no sound system hands out is damage: the default device plays instead.
  KeepInRange(s.outputDevice, d.outputDevice, -2, OUTPUT_DEVICE_NUMBER_MAX);
  KeepInRange(s.eqPreamp, d.eqPreamp, 0, 63);
  // The first band's default serves all ten, as they share the value 31.
  for (auto& band : s.eqBands) KeepInRange(band, d.eqBands[0], 0, 63);
  KeepInRange(s.visPluginPriority, d.visPluginPriority, 0, 4);
  KeepInRange(s.blockSize, d.blockSize, 1, 4);
  KeepInRange(s.wholeFileLimitKB, d.wholeFileLimitKB, 0, 99999);
  KeepInRange(s.gapless, d.gapless, 0, 1);
  KeepInRange(s.replayGainMode, d.replayGainMode, REPLAYGAIN_OFF, REPLAYGAIN_ALBUM_AUTO);
  KeepInRange(s.replayGainPreampDb, d.replayGainPreampDb, -15, 15);
  KeepInRange(s.replayGainNoGainDb, d.replayGainNoGainDb, -15, 15);
  KeepInRange(s.replayGainNoClip, d.replayGainNoClip, 0, 1);
  KeepInRange(s.notifySongs, d.notifySongs, 0, 1);
}

}  // namespace

std::string WriteSettingsImage(const Settings& record) {
  // The walk needs a mutable record, so it runs over a copy; IsTextField must compare against that
  // same copy.
  Settings s = record;
  std::string image(SETTINGS_SIGNATURE, SETTINGS_SIGNATURE_SIZE);
  image.reserve(SETTINGS_FILE_SIZE);
  SettingsFields(s, [&](void* address, std::size_t bytes) {
    const char* p = static_cast<const char*>(address);
    if (IsTextField(s, address)) {
      // Stopping at bytes - 1 leaves at least one zero to append even if the field has no
      // terminator. "/tmp/" is written as 5 characters and 255 zeros.
      const std::size_t len = strnlen(p, bytes - 1);
      image.append(p, len);
      image.append(bytes - len, '\0');
    } else {
      image.append(p, bytes);
    }
  });
  return image;
}

bool ReadSettingsImage(Settings& s, std::string_view image) {
  // An image shorter than the signature, even an empty one, is refused too, and SettingsLoad then
  // deletes that file.
  if (image.size() < SETTINGS_SIGNATURE_SIZE ||
      image.substr(0, SETTINGS_SIGNATURE_SIZE) !=
          std::string_view(SETTINGS_SIGNATURE, SETTINGS_SIGNATURE_SIZE)) {
    return false;
  }
  std::size_t pos = SETTINGS_SIGNATURE_SIZE;
  SettingsFields(s, [&](void* address, std::size_t bytes) {
    if (pos + bytes > image.size()) {
      // Moving to the end makes the later fields fail the test as well. In a 47-byte image
      // fileBufferBlocks, at 45, does not fit; without the jump, the one-byte alwaysShowClutterbar
      // would later take byte 45.
      pos = image.size();  // a file that ends early leaves the rest at its values
      return;
    }
    std::memcpy(address, image.data() + pos, bytes);
    if (IsTextField(s, address)) static_cast<char*>(address)[bytes - 1] = '\0';
    pos += bytes;
  });
  // Runs after the walk over the whole record, so values that a short image left in place are
  // checked as well.
  TakeDefaultsOutOfRange(s);
  return true;
}

std::string SettingsBaseName(std::string_view programPath) {
  if (programPath.empty()) return "/";
  // Searching from the end stops at whichever comes first, so a dot in a directory name is not
  // taken: "/opt/p.d/player" gives "/opt/p.d/Plovex.".
  for (std::size_t i = programPath.size(); i-- > 0;) {
    if (programPath[i] == '.') return std::string(programPath.substr(0, i + 1));
    if (programPath[i] == '/') return std::string(programPath.substr(0, i + 1)) + "Plovex.";
  }
  return "Plovex.";
}

SettingsFileNames SettingsFileNamesFor(std::string_view base) {
  SettingsFileNames n;
  n.base = std::string(base);
  n.config = n.base + "cf";
  n.playlist = n.base + "pl";
  n.presets = n.base + "q1";
  n.autoload = n.base + "q2";
  n.download = n.base + "tmp";
  return n;
}

}  // namespace plovex
