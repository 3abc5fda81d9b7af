/*
 * Stands in for a window by writing shell calls into one process-wide record, which a test or tool
 * reads back as a copy. Calls may come from the UI thread and decode threads alike, so the record,
 * the print flag and the two handlers are touched only under one lock. ResetHeadlessHost comes
 * first and returns the shell to wire; handlers are set after it, because it drops them.
 */
#include "engine/headless_host.h"

#include <algorithm>
#include <cstdio>

namespace plovex {

namespace {

struct Host {
  std::mutex lock;
  HeadlessRecord record;
  bool printBoxes = false;
  std::function<int()> pollEscape;    // under lock
  std::function<void(int)> visTimer;  // under lock
};

Host& H() {
  static Host h;
  return h;
}

// Records what the window would show.
class HeadlessShell : public EngineShell {
 public:
  void DrawPlayIndicator(int state) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.indicators.push_back(state);
    H().record.lastIndicator = state;
  }
  void DrawStreamInfo(int kbps, int khz) override {
    std::lock_guard<std::mutex> l(H().lock);
    // A negative value leaves its own display alone: (128, -1) records 128 kbps and keeps the last
    // kHz. A repeated bitrate is listed again.
    if (kbps >= 0) {
      H().record.kbps = kbps;
      H().record.kbpsShown.push_back(kbps);
    }
    if (khz >= 0) H().record.khz = khz;
  }
  void DrawIndicators(int channels) override {
    std::lock_guard<std::mutex> l(H().lock);
    if (channels >= 0) H().record.channels = channels;
  }
  void DrawSongTitle(int seconds) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.songTitleSeconds = seconds;
  }
  void ResetPositionSlider() override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.positionResets++;
  }
  void ShowStopped() override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.stoppedShown++;
    H().record.indicators.push_back(PLAY_INDICATOR_STOPPED);
    H().record.lastIndicator = PLAY_INDICATOR_STOPPED;
    H().record.channels = 0;
  }
  void SetCaption(const std::string& text) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.captions.push_back(text);
  }
  void WaitCursor(int on) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.waitCursor = on;
  }
  void MessageBox(const std::string& text, const char* caption, int icon, int owned) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.boxes.push_back({text, caption ? caption : "", icon, owned});
    // Printed under the lock, so boxes from different threads come out whole and in the order they
    // were recorded.
    if (H().printBoxes)
      std::fprintf(stderr, "%s%s%s\n", caption ? caption : "", caption && *caption ? ": " : "",
                   text.c_str());
  }
  void PostMessage(int message, intptr_t w, intptr_t lp) override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.posted.push_back({message, w, lp});
    // Counted apart from the queue, so the total stays right after HeadlessTakePosted has emptied
    // it.
    if (message == static_cast<int>(WM_END_OF_TRACK)) H().record.endOfTrackPosts++;
  }
  void SetTimer(int id, int) override {
    std::lock_guard<std::mutex> l(H().lock);
    auto& t = H().record.timers;
    // An id is listed once however often it is set, as a restarted timer is still one timer;
    // setting 5 twice and killing it once leaves none.
    if (std::find(t.begin(), t.end(), id) == t.end()) t.push_back(id);
  }
  void KillTimer(int id) override {
    std::lock_guard<std::mutex> l(H().lock);
    auto& t = H().record.timers;
    t.erase(std::remove(t.begin(), t.end(), id), t.end());
  }
  void SetVisTimer(int mode) override {
    std::function<void(int)> handler;
    {
      std::lock_guard<std::mutex> l(H().lock);
      H().record.visTimerMode = mode;
      handler = H().visTimer;
    }
    // Called on a copy, after the lock is released: a handler that draws or takes a snapshot would
    // otherwise lock the same non-recursive mutex again and hang. PollEscape does the same.
    if (handler) handler(mode);
  }
  int PollEscape() override {
    std::function<int()> poll;
    {
      std::lock_guard<std::mutex> l(H().lock);
      poll = H().pollEscape;
    }
    return poll ? poll() : 0;
  }
  void RefreshPlaylistEditor() override {
    std::lock_guard<std::mutex> l(H().lock);
    H().record.editorRefreshes++;
  }
};

HeadlessShell headlessShell;

}  // namespace

// Returns the same shell object each time and does not wire it; that is left to the caller.
EngineShell& ResetHeadlessHost(bool printBoxes) {
  {
    std::lock_guard<std::mutex> l(H().lock);
    H().record = HeadlessRecord{};
    H().printBoxes = printBoxes;
    H().pollEscape = nullptr;
    H().visTimer = nullptr;
  }
  return headlessShell;
}

HeadlessRecord HeadlessSnapshot() {
  std::lock_guard<std::mutex> l(H().lock);
  return H().record;
}

std::vector<HeadlessPosted> HeadlessTakePosted() {
  std::lock_guard<std::mutex> l(H().lock);
  std::vector<HeadlessPosted> out;
  // The swap leaves an empty queue under the same lock, so a message posted meanwhile lands in
  // this batch or the next, never in both.
  out.swap(H().record.posted);
  return out;
}

void HeadlessSetVisTimerHandler(std::function<void(int)> handler) {
  std::lock_guard<std::mutex> l(H().lock);
  H().visTimer = std::move(handler);
}

void HeadlessSetPollEscape(std::function<int()> poll) {
  std::lock_guard<std::mutex> l(H().lock);
  H().pollEscape = std::move(poll);
}

void HeadlessClear() {
  std::lock_guard<std::mutex> l(H().lock);
  // Unlike ResetHeadlessHost, this keeps the handlers and the print flag.
  H().record = HeadlessRecord{};
}

}  // namespace plovex
