// The one record of persistent settings, held for the whole run and written field by field to the
// configuration file. Every subsystem reads `settings` directly; only the UI thread changes it.
// Fields that other threads read while it may change them are SharedSettings: they are changed
// with Set (one atomic store), never by assignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/eq_settings.h"
#include "settings/shared_setting.h"

namespace plovex {

// A window place never saved: no screen reaches it.
inline constexpr int32_t PLACE_UNSET = INT32_MIN;

// The highest output device number a configuration file may hold; past it the value is damage
// and the default device (-1) is taken on load. A sound system lists far fewer devices.
inline constexpr int32_t OUTPUT_DEVICE_NUMBER_MAX = 1023;

// Fields are listed in file order; the comment gives the byte offset in the configuration file.
// The equalizer fields sit in the EqSettings base so that `settings.eqOn` reads as everywhere else
// and the decoder can take `const EqSettings&`. Text fields are fixed, zero-terminated UTF-8
// buffers of the file's sizes: a text that does not fit is stored empty (see SetSettingsText).
struct Settings : EqSettings {
  uint8_t showSplash = 0;                              // 34
  uint8_t trayMode = 0;                                // 35: 0 taskbar, 1 tray, 2 both
  int32_t mainX = 50;                                  // 36
  int32_t mainY = 50;                                  // 40
  SharedSetting<uint8_t> minimized = 0;                // 44
  SharedSetting<int32_t> fileBufferBlocks = 9;         // 45: blocks of 9216 samples, at least 3
  SharedSetting<int32_t> filePrebufferPercent = 25;    // 49
  SharedSetting<int32_t> streamBufferBlocks = 42;      // 53
  SharedSetting<int32_t> streamPrebufferPercent = 90;  // 57
  uint8_t alwaysShowClutterbar = 0;                    // 61
  SharedSetting<uint8_t> bufferingOff = 0;             // 62
  uint8_t alwaysOnTop = 0;                             // 63
  uint8_t shuffle = 0;                                 // 64
  uint8_t repeat = 0;                                  // 65
  SharedSetting<uint8_t> volume = 45;                  // 66: 0..51, 255 = volume control off
  SharedSetting<int8_t> balance = 0;                   // 67: -12..12
  SharedSetting<uint8_t> priorities = 20;              // 68
  uint8_t readInfoOnLoad = 1;                          // 69
  uint8_t timeRemaining = 0;                           // 70
  uint8_t autoScrollTitle = 0;                         // 71
  SharedSetting<uint8_t> visMode = 1;                  // 72: 0 off, 1 analyzer, 2 scope
  SharedSetting<uint8_t> visRefresh = 3;               // 73
  SharedSetting<uint8_t> analyzerFalloff = 2;          // 74
  SharedSetting<uint8_t> analyzerStyle = 1;            // 75
  SharedSetting<int32_t> analyzerScale = 256;          // 76
  SharedSetting<int32_t> scopeScale = 256;             // 80
  // PLACE_UNSET (both of a pair) until the window was first placed: it then opens docked below
  // the main window and the other open windows.
  int32_t eqX = PLACE_UNSET;                 // 84
  int32_t eqY = PLACE_UNSET;                 // 88
  int32_t eqShown = 0;                       // 92
  int32_t editorX = PLACE_UNSET;             // 96
  int32_t editorY = PLACE_UNSET;             // 100
  int32_t editorShown = 0;                   // 104
  SharedSetting<uint8_t> output8Bit = 0;     // 108
  SharedSetting<uint8_t> channelMode = 0;    // 109: 0 stereo, 1 mono, 2 reverse
  SharedSetting<uint8_t> halfRate = 0;       // 110
  SharedSetting<int32_t> outputDevice = -1;  // 111: -2 WAV writer, -1 default, n device n
                                              // (0..OUTPUT_DEVICE_NUMBER_MAX)
  SharedSetting<uint8_t> windowShade = 0;    // 115
  uint8_t mpxIconIndex = 1;                  // 116
  uint8_t playlistIconIndex = 2;             // 117
  uint8_t doubleSize = 0;                    // 118
  uint8_t snapToViewport = 1;                // 119
  uint8_t mainIsParent = 1;                  // 120
  SharedSetting<uint8_t> saveStream = 0;     // 121
  // 122 eqOn (low byte), 123 eqAutoload, 124 eqPreamp, 125 eqBands[10]: in EqSettings
  char currentDirectory[261] = {};               // 135
  SharedSetting<uint8_t> reverseBalance = 0;     // 396
  uint8_t easyMove = 0;                          // 397
  char visPluginFile[260] = {};                  // 398
  uint8_t visPluginModule = 0;                   // 658
  uint8_t visPluginPriority = 0;                 // 659
  SharedSetting<uint8_t> blockSize = 1;          // 660
  uint8_t dimTitle = 1;                          // 661
  char dspPluginFile[260] = {};                  // 662
  uint8_t dspPluginModule = 0;                   // 922
  SharedSetting<uint8_t> timeInterpolation = 0;  // 923
  SharedSetting<uint8_t> extraHighQuality = 0;   // 924
  char wavOutputDir[260] = "/tmp/";  // 925: replaced by the home directory, see DefaultSettings
  SharedSetting<uint8_t> disableBuiltinVis = 1;   // 1185
  SharedSetting<uint8_t> visAutoExecute = 0;      // 1186
  char titleFormat[128] = "%1 - %2";              // 1187
  int32_t editorWidth = -1;                       // 1315
  int32_t editorHeight = -1;                      // 1319
  uint8_t trayIcon = 0;                           // 1323
  SharedSetting<int32_t> wholeFileLimitKB = 128;  // 1324
  SharedSetting<uint8_t> altVolumeMethod = 0;     // 1328
  SharedSetting<int32_t> prebufferAfterSeek = 1;  // 1329
  uint8_t skinnedDialogs = 1;                     // 1333
  char proxy[256] = {};                           // 1334
  // Added after the original layout; an older file without them leaves them at their defaults.
  SharedSetting<uint8_t> gapless = 1;            // 1590: trim encoder delay and padding, no gap
  SharedSetting<uint8_t> replayGainMode = 0;     // 1591: REPLAYGAIN_OFF .. REPLAYGAIN_ALBUM_AUTO
  SharedSetting<int8_t> replayGainPreampDb = 0;  // 1592: added to a file's own gain, -15..15
  SharedSetting<int8_t> replayGainNoGainDb = 0;  // 1593: gain for a file without any, -15..15
  SharedSetting<uint8_t> replayGainNoClip = 1;   // 1594: lower the gain so the peak stays in range
  uint8_t notifySongs = 0;  // 1595: show each new song in a desktop notification
};

// replayGainMode: off; the track's gain; the album's gain; the album's gain when the entry
// before or after in the playlist is of the same album, else the track's.
enum : uint8_t {
  REPLAYGAIN_OFF = 0,
  REPLAYGAIN_TRACK = 1,
  REPLAYGAIN_ALBUM = 2,
  REPLAYGAIN_ALBUM_AUTO = 3,
};

inline constexpr char SETTINGS_SIGNATURE[] = "Plovex configuration file v1.1\x1a!--";
inline constexpr std::size_t SETTINGS_SIGNATURE_SIZE = 34;
inline constexpr std::size_t SETTINGS_FILE_SIZE = 1596;
// The largest audio buffer a file may ask for, in blocks of 9216 samples (about 14 minutes at
// 44.1 kHz, 151 MB of 16-bit stereo).
inline constexpr int32_t MAX_BUFFER_BLOCKS = 4096;

// The record with every default. The WAV directory defaults to the user's home directory (with a
// trailing '/'), or "/tmp/" when $HOME is unset or too long: there is no "C:\" here.
Settings DefaultSettings();

// The process-wide record, filled with DefaultSettings() before main runs. Do not read it from
// other static initializers.
extern Settings settings;

// Visits every field in file order with its address and its size in the file (eqOn: 1 byte, its
// low byte on this little-endian machine). Reading and writing both use this one walk.
void SettingsFields(Settings& s,
                    const std::function<void(void* address, std::size_t bytes)>& visit);

// Stores text into a fixed field. A text that does not fit (with its terminator) is stored empty
// and the result is false.
bool SetSettingsText(char* field, std::size_t fieldSize, std::string_view text);
template <std::size_t N>
bool SetSettingsText(char (&field)[N], std::string_view text) {
  return SetSettingsText(field, N, text);
}

// The program's files: one base name (the program path up to and including its last '.', or its
// directory followed by "Plovex.") with the suffixes "cf", "pl", "q1", "q2" and "tmp".
struct SettingsFileNames {
  std::string base;
  std::string config;    // base + "cf"
  std::string playlist;  // base + "pl": the playlist saved at exit
  std::string presets;   // base + "q1": the equalizer preset library
  std::string autoload;  // base + "q2": the per-file equalizer library
  std::string download;  // base + "tmp": a playlist being downloaded
};
extern SettingsFileNames settingsFiles;

// The base name for a program path, lexically: "/opt/p/Player.bin" gives "/opt/p/Player.";
// "/opt/p/player" gives "/opt/p/Plovex."; an empty path gives "/".
std::string SettingsBaseName(std::string_view programPath);
// The five names from a base.
SettingsFileNames SettingsFileNamesFor(std::string_view base);
// The base for a program path: SettingsBaseName beside the program for a portable copy; else the
// same file name moved into $XDG_CONFIG_HOME/plovex/ (default ~/.config/plovex/, created when
// missing).
std::string SettingsBaseFor(std::string_view programPath, bool portable);

// The program's own file, from /proc/self/exe; "" when it cannot be told.
std::string ProgramFile();
// The file that makes a copy of the program in a folder of its own portable.
inline constexpr const char* PORTABLE_MARKER = "Plovex.portable";
// A portable copy keeps its files (and finds its plug-ins) beside the program; an installed one
// keeps them in the user's folders. Portable: the program's folder is one this user may write,
// outside the system's prefixes (/usr, /opt), that holds a build (CMakeCache.txt), the marker file
// Plovex.portable, or the configuration file an earlier run wrote there.
bool ProgramIsPortable(std::string_view programPath);
// The names the program uses: from /proc/self/exe, beside the program for a portable copy, else
// inside $XDG_CONFIG_HOME/plovex/ (default ~/.config/plovex/), which is created. Fills
// settingsFiles and returns it.
const SettingsFileNames& SettingsBuildFileNames();

// What SettingsLoad found.
enum SettingsLoadResult : int {
  SETTINGS_LOADED = 0,        // the file was read
  SETTINGS_FIRST_RUN = 1,     // there is no file: the first run of the player
  SETTINGS_FOREIGN_FILE = 2,  // a wrong signature: the file was deleted and the defaults stay
};
// Reads the configuration file of settingsFiles (building the names first when they are empty).
// The saved playlist and the current directory are the start-up's to restore.
int SettingsLoad();
// Records the current directory, then writes the configuration file (beside it and renamed over
// it). Returns 0, or 1 when nothing could be written (the player reports nothing).
int SettingsSave();

// The file image of a record (exactly SETTINGS_FILE_SIZE bytes) and its reading: a short image
// leaves the rest at the values already in `s`, and a value the player cannot use (a block size of
// 255, a prebuffer of 100000 %, a band above 63) takes its default. ReadSettingsImage returns false
// for a wrong signature (and changes nothing).
std::string WriteSettingsImage(const Settings& s);
bool ReadSettingsImage(Settings& s, std::string_view image);

}  // namespace plovex
