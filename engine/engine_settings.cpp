/*
 * Reads the one global settings record for the engine, a value per call and with nothing cached,
 * so a change shows at the next call. Numbers go through the two Load overloads, which take a
 * field whole and hand it on as int; the caller gives it its meaning. Two calls may see the record
 * before and after a change, so code that needs a steady value keeps it in a local. The two texts
 * are copied without any atomic step and are for the UI thread only.
 */
#include "engine/engine_settings.h"

#include <atomic>
#include <cstring>

#include "settings/settings.h"

namespace plovex {

namespace {

// The UI thread may change a field while a decode or output thread reads it: every read is one
// atomic load of the whole field.
template <class T>
int Load(T& field) {
  // Relaxed order keeps the value whole but orders nothing around it. Writers must store
  // atomically too, as StoreSetting does: a plain write racing with this load is undefined
  // behaviour.
  return static_cast<int>(std::atomic_ref<T>(field).load(std::memory_order_relaxed));
}
// Being more specialized, this overload wins for a SharedSetting, which is then read through its
// own Get instead of an atomic_ref.
template <class T>
int Load(SharedSetting<T>& field) {
  return static_cast<int>(field.Get());
}

}  // namespace

int SettingOutputDevice() {
  return Load(settings.outputDevice);
}
std::string SettingWavOutputDir() {
  // Only the UI thread changes texts, and only while nothing plays; Open runs on the UI thread.
  return std::string(settings.wavOutputDir,
                     strnlen(settings.wavOutputDir, sizeof settings.wavOutputDir));
}
int SettingVolume() {
  return Load(settings.volume);
}
int SettingBalance() {
  return Load(settings.balance);
}
int SettingReverseBalance() {
  return Load(settings.reverseBalance);
}
int SettingAltVolumeMethod() {
  return Load(settings.altVolumeMethod);
}
int SettingTimeInterpolation() {
  return Load(settings.timeInterpolation);
}
int SettingPriorities() {
  return Load(settings.priorities);
}
int SettingFileBufferBlocks() {
  return Load(settings.fileBufferBlocks);
}
int SettingFilePrebufferPercent() {
  return Load(settings.filePrebufferPercent);
}
int SettingPrebufferAfterSeek() {
  return Load(settings.prebufferAfterSeek);
}
int SettingBufferingOff() {
  return Load(settings.bufferingOff);
}
int SettingWholeFileLimitKB() {
  return Load(settings.wholeFileLimitKB);
}
int SettingStreamBufferBlocks() {
  return Load(settings.streamBufferBlocks);
}
int SettingStreamPrebufferPercent() {
  return Load(settings.streamPrebufferPercent);
}
int SettingBlockSize() {
  return Load(settings.blockSize);
}
int SettingOutput8Bit() {
  return Load(settings.output8Bit);
}
int SettingChannelMode() {
  return Load(settings.channelMode);
}
int SettingHalfRate() {
  return Load(settings.halfRate);
}
int SettingVisMode() {
  return Load(settings.visMode);
}
int SettingVisAutoExecute() {
  return Load(settings.visAutoExecute);
}
int SettingDisableBuiltinVis() {
  return Load(settings.disableBuiltinVis);
}
int SettingWindowShade() {
  return Load(settings.windowShade);
}
int SettingExtraHighQuality() {
  return Load(settings.extraHighQuality);
}

// Builds a private copy field by field. Each value is whole, but a copy taken while the UI thread
// moves several sliders can mix old and new bands.
EqSettings SettingEq() {
  EqSettings eq;
  eq.eqOn.Set(Load(settings.eqOn));
  eq.eqAutoload.Set(Load(settings.eqAutoload));
  eq.eqPreamp.Set(Load(settings.eqPreamp));
  for (int i = 0; i < 10; ++i) eq.eqBands[i].Set(Load(settings.eqBands[i]));
  return eq;
}

int SettingSaveStream() {
  return Load(settings.saveStream);
}
std::string SettingProxy() {
  return std::string(settings.proxy, strnlen(settings.proxy, sizeof settings.proxy));
}

int SettingGapless() {
  return Load(settings.gapless);
}
int SettingReplayGainMode() {
  return Load(settings.replayGainMode);
}
int SettingReplayGainPreampDb() {
  return Load(settings.replayGainPreampDb);
}
int SettingReplayGainNoGainDb() {
  return Load(settings.replayGainNoGainDb);
}
int SettingReplayGainNoClip() {
  return Load(settings.replayGainNoClip);
}

}  // namespace plovex
