// The settings the engine reads, each through one small function, so the decode and output
// threads read the one Settings record the same way everywhere: every value is loaded atomically
// (the UI thread may change it meanwhile) and taken once at the point where it is latched.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "eq/equalizer.h"
#include "settings/shared_setting.h"

namespace plovex {

// For the UI thread: changes a settings field that a playing track reads (equalizer values,
// extra high quality, the visualization mode, volume...) as one atomic store, so the decode and
// output threads never see it half written.
template <class T, class V>
void StoreSetting(T& field, V value) {
  std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_relaxed);
}
template <class T, class V>
void StoreSetting(SharedSetting<T>& field, V value) {
  field.Set(value);
}

int SettingOutputDevice();
std::string SettingWavOutputDir();
int SettingVolume();
int SettingBalance();
int SettingReverseBalance();
int SettingAltVolumeMethod();
int SettingTimeInterpolation();
int SettingPriorities();

int SettingFileBufferBlocks();
int SettingFilePrebufferPercent();
int SettingPrebufferAfterSeek();
int SettingBufferingOff();
int SettingWholeFileLimitKB();
int SettingStreamBufferBlocks();
int SettingStreamPrebufferPercent();
int SettingBlockSize();
int SettingOutput8Bit();
int SettingChannelMode();
int SettingHalfRate();
int SettingVisMode();
int SettingVisAutoExecute();
int SettingDisableBuiltinVis();
int SettingWindowShade();
int SettingExtraHighQuality();
EqSettings SettingEq();
int SettingSaveStream();
int SettingGapless();
int SettingReplayGainMode();
int SettingReplayGainPreampDb();
int SettingReplayGainNoGainDb();
int SettingReplayGainNoClip();
// The proxy setting's text (read on the UI thread only).
std::string SettingProxy();

}  // namespace plovex
