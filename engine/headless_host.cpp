#include "engine/headless_host.h"

#include <algorithm>
#include <cstdio>

namespace plovex {

namespace {

struct Host {
  std::mutex lock;
  HeadlessRecord record;
  bool printBoxes = false;
};

Host& H() {
  static Host h;
  return h;
}

void Indicator(void*, int state) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.indicators.push_back(state);
  H().record.lastIndicator = state;
}
void StreamInfo(void*, int kbps, int khz) {
  std::lock_guard<std::mutex> l(H().lock);
  if (kbps >= 0) {
    H().record.kbps = kbps;
    H().record.kbpsShown.push_back(kbps);
  }
  if (khz >= 0) H().record.khz = khz;
}
void Indicators(void*, int channels) {
  std::lock_guard<std::mutex> l(H().lock);
  if (channels >= 0) H().record.channels = channels;
}
void SongTitle(void*, int seconds) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.songTitleSeconds = seconds;
}
void PositionReset(void*) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.positionResets++;
}
void Stopped(void*) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.stoppedShown++;
  H().record.indicators.push_back(PLAY_INDICATOR_STOPPED);
  H().record.lastIndicator = PLAY_INDICATOR_STOPPED;
  H().record.channels = 0;
}
void Caption(void*, const char* text) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.captions.emplace_back(text);
}
void Cursor(void*, int on) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.waitCursor = on;
}
void Box(void*, const char* text, const char* caption, int icon, int owned) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.boxes.push_back({text, caption ? caption : "", icon, owned});
  if (H().printBoxes)
    std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption && *caption ? ": " : "", text);
}
void Post(void*, int message, intptr_t w, intptr_t lp) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.posted.push_back({message, w, lp});
  if (message == MSG_END_OF_TRACK) H().record.endOfTrackPosts++;
}
void SetTimer(void*, int id, int) {
  std::lock_guard<std::mutex> l(H().lock);
  auto& t = H().record.timers;
  if (std::find(t.begin(), t.end(), id) == t.end()) t.push_back(id);
}
void KillTimer(void*, int id) {
  std::lock_guard<std::mutex> l(H().lock);
  auto& t = H().record.timers;
  t.erase(std::remove(t.begin(), t.end(), id), t.end());
}
void VisTimer(void*, int mode) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.visTimerMode = mode;
}
void EditorRefresh(void*) {
  std::lock_guard<std::mutex> l(H().lock);
  H().record.editorRefreshes++;
}

}  // namespace

void InstallHeadlessHost(bool printBoxes) {
  {
    std::lock_guard<std::mutex> l(H().lock);
    H().record = HeadlessRecord{};
    H().printBoxes = printBoxes;
  }
  ShellHooks hooks;
  hooks.drawPlayIndicator = Indicator;
  hooks.drawStreamInfo = StreamInfo;
  hooks.drawIndicators = Indicators;
  hooks.drawSongTitle = SongTitle;
  hooks.resetPositionSlider = PositionReset;
  hooks.showStopped = Stopped;
  hooks.setCaption = Caption;
  hooks.waitCursor = Cursor;
  hooks.messageBox = Box;
  hooks.postMessage = Post;
  hooks.setTimer = SetTimer;
  hooks.killTimer = KillTimer;
  hooks.setVisTimer = VisTimer;
  hooks.refreshPlaylistEditor = EditorRefresh;
  SetShellHooks(hooks);
}

HeadlessRecord HeadlessSnapshot() {
  std::lock_guard<std::mutex> l(H().lock);
  return H().record;
}

std::vector<HeadlessPosted> HeadlessTakePosted() {
  std::lock_guard<std::mutex> l(H().lock);
  std::vector<HeadlessPosted> out;
  out.swap(H().record.posted);
  return out;
}

void HeadlessClear() {
  std::lock_guard<std::mutex> l(H().lock);
  H().record = HeadlessRecord{};
}

}  // namespace plovex
