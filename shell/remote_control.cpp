// The remote-control requests: playlist changes, playback status and seeking, identity checks.
#include "shell/remote_control.h"

#include <unistd.h>

#include "engine/shell_hooks.h"
#include "platform/paths.h"
#include "platform/window_messages.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"

namespace plovex {

RemoteControlHost remoteControlHost;
RemoteControlState remoteControlState;

namespace {

bool Playing() {
  return remoteControlHost.playing && remoteControlHost.playing();
}
bool Paused() {
  return remoteControlHost.paused && remoteControlHost.paused();
}

void RefreshEditor() {
  if (remoteControlHost.refreshEditor) remoteControlHost.refreshEditor();
}

void AddName(std::string_view name) {
  PlaylistAddAny(name, PLAYLIST_APPEND, false);
  RefreshEditor();
}

int32_t ClearList() {
  int32_t had = PlaylistCount() > 0 ? 1 : 0;
  PlaylistClear();
  PlaylistShuffleStep(0);
  RefreshEditor();
  return had;
}

int32_t PlayFromStart() {
  PlaylistSetCurrent(0);
  if (settings.shuffle) PlaylistShuffleStep(0);
  ShellTexts& texts = CurrentShellTexts();
  PlaylistGetCurrent(&texts.currentFile, &texts.currentTitle);
  if (remoteControlHost.play) remoteControlHost.play();
  RefreshEditor();
  return 1;
}

// Frame for a time: (ms / 1000) * totalFrames / lengthSeconds, both divisions truncating. The
// product is taken in 64 bits so a long time in a long file cannot overflow.
int32_t SeekFrame(int32_t ms, int32_t totalFrames, int32_t lengthSeconds) {
  int64_t frame = static_cast<int64_t>(ms / 1000) * totalFrames / lengthSeconds;
  if (frame < 0) return 0;
  return frame > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame);
}

int32_t Seek(int32_t ms) {
  if (!Playing() || (remoteControlHost.isStream && remoteControlHost.isStream())) return -1;
  int32_t length = remoteControlHost.lengthSeconds ? remoteControlHost.lengthSeconds() : 0;
  int32_t frames = remoteControlHost.totalFrames ? remoteControlHost.totalFrames() : 0;
  // A track without a known length has no frame for a time: nothing to seek to.
  if (length <= 0) return -1;
  if (remoteControlHost.requestSeek) remoteControlHost.requestSeek(SeekFrame(ms, frames, length));
  if (remoteControlHost.showPlayTime && remoteControlHost.outputTime)
    remoteControlHost.showPlayTime(remoteControlHost.outputTime() / 1000);
  return 0;
}

// Collects one character of a name; at the zero hands the name on. A name that grew past the
// limit names no file here; it is dropped whole rather than cut into another name.
void Collect(std::string* buffer, bool* open, uint64_t ch, void (*done)(const std::string&)) {
  if (ch != 0) {
    *open = true;
    if (buffer->size() <= REMOTE_NAME_LIMIT) buffer->push_back(static_cast<char>(ch & 0xff));
    return;
  }
  if (*open) {
    std::string name = std::move(*buffer);
    buffer->clear();
    *open = false;
    if (name.size() <= REMOTE_NAME_LIMIT) done(name);
  }
}

std::string_view RecordText(std::string_view data) {
  size_t zero = data.find('\0');
  return zero == std::string_view::npos ? data : data.substr(0, zero);
}

}  // namespace

const std::string& OwnProgramFile() {
  static const std::string path = [] {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}

int32_t RemoteUserRequest(uint64_t wParam, int64_t lParam) {
  RemoteControlState& s = remoteControlState;
  switch (lParam) {
    case 0:
      return REMOTE_PROTOCOL_MARK;
    case 100:
      Collect(&s.nameBuffer, &s.nameOpen, wParam, [](const std::string& name) { AddName(name); });
      return 1;
    case 101:
    case 1101:
      return ClearList();
    case 102:
    case 1102:
      return PlayFromStart();
    case 103:
      Collect(&s.directoryBuffer, &s.directoryOpen, wParam, [](const std::string& dir) {
        if (chdir(dir.c_str()) != 0) {
          // A directory that does not exist here changes nothing, as on any failed change.
        }
      });
      return 1;
    case 104:
      return (Playing() ? 1 : 0) | (Playing() && Paused() ? 2 : 0);
    case 105:
      if (wParam == 0)
        return Playing() && remoteControlHost.outputTime ? remoteControlHost.outputTime() : -1;
      if (wParam == 1) return PlaylistCurrentLength();
      return 0;
    case 106:
      return Seek(static_cast<int32_t>(wParam));
    case 107:
    case 108:
      return 1;
    case 109: {
      // The program file name, one character per request; 0 at its end and beyond.
      const std::string& own = OwnProgramFile();
      if (wParam >= own.size()) return 0;
      return static_cast<int32_t>(static_cast<signed char>(own[wParam]));
    }
    case 120:
      PlaylistSaveM3u(settingsFiles.playlist);
      return PlaylistCount() > 0 ? PlaylistMoveCurrent(0) : -1;
    case 666:
      return s.sameProgramResult;
    default:
      return 1;
  }
}

int32_t RemoteCopyData(uint64_t dwData, std::string_view data) {
  std::string text(RecordText(data));
  switch (dwData) {
    case 100:
      AddName(text);
      return 1;
    case 103:
      if (chdir(text.c_str()) != 0) {
        // As SetCurrentDirectoryA: a failed change leaves the directory as it was.
      }
      return 1;
    case 109:
      remoteControlState.sameProgramResult = EqualsNoCase(text, OwnProgramFile()) ? 0 : 1;
      return 1;
    default:
      return 0;
  }
}

int32_t HandleRemoteRequest(const RemoteRequest& request) {
  if (request.message == WM_USER) return RemoteUserRequest(request.wParam, request.lParam);
  if (request.message == WM_COPYDATA) {
    if (!request.hasRecord) return 0;
    return RemoteCopyData(request.dwData, request.data);
  }
  if (remoteControlHost.sendToMain)
    return remoteControlHost.sendToMain(request.message, request.wParam, request.lParam);
  return 0;
}

}  // namespace plovex
