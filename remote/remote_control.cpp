// The remote-control requests: playlist changes, playback status and seeking, identity checks.
#include "remote/remote_control.h"
#include "platform/seam.h"

#include <unistd.h>

#include "commands/command_table.h"
#include "commands/player_control.h"
#include "engine/engine_shell.h"
#include "platform/paths.h"
#include "platform/protocol.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"

namespace plovex {

namespace {
Seam<RemoteFrontEnd, SilentRemoteFrontEnd>& TheFrontEnd() {
  static Seam<RemoteFrontEnd, SilentRemoteFrontEnd> seam;
  return seam;
}
}  // namespace

void SetRemoteFrontEnd(RemoteFrontEnd* frontEnd) {
  TheFrontEnd().Set(frontEnd);
}
RemoteFrontEnd& CurrentRemoteFrontEnd() {
  return TheFrontEnd().Get();
}

RemoteControlState remoteControlState;

namespace {

bool Playing() {
  return Transport().Playing() != 0;
}
bool Paused() {
  return Transport().Paused() != 0;
}

void RefreshEditor() {
  CurrentRemoteFrontEnd().RefreshEditor();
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
  Transport().Play();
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
  TransportControl& player = Transport();
  if (!Playing() || player.IsStream()) return -1;
  int32_t length = player.LengthSeconds();
  int32_t frames = player.TotalFrames();
  // A track without a known length has no frame for a time: nothing to seek to.
  if (length <= 0) return -1;
  player.RequestSeek(SeekFrame(ms, frames, length));
  CurrentRemoteFrontEnd().ShowPlayTime(player.OutputTimeMs() / 1000);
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
    case REMOTE_VERSION:
      return REMOTE_PROTOCOL_MARK;
    case REMOTE_ADD_NAME_CHAR:
      Collect(&s.nameBuffer, &s.nameOpen, wParam, [](const std::string& name) { AddName(name); });
      return 1;
    case REMOTE_CLEAR:
    case REMOTE_HANDOVER_CLEAR:
      return ClearList();
    case REMOTE_PLAY_FIRST:
    case REMOTE_HANDOVER_PLAY:
      return PlayFromStart();
    case REMOTE_DIRECTORY_CHAR:
      Collect(&s.directoryBuffer, &s.directoryOpen, wParam, [](const std::string& dir) {
        if (chdir(dir.c_str()) != 0) {
          // A directory that does not exist here changes nothing, as on any failed change.
        }
      });
      return 1;
    case REMOTE_STATUS:
      return (Playing() ? 1 : 0) | (Playing() && Paused() ? 2 : 0);
    case REMOTE_POSITION:
      if (wParam == 0) return Playing() ? Transport().OutputTimeMs() : -1;
      if (wParam == 1) return PlaylistCurrentLength();
      return 0;
    case REMOTE_SEEK:
      return Seek(static_cast<int32_t>(wParam));
    case REMOTE_RESERVED_107:
    case REMOTE_RESERVED_108:
      return 1;
    case REMOTE_PROGRAM_CHAR: {
      // The program file name, one character per request; 0 at its end and beyond.
      const std::string& own = OwnProgramFile();
      if (wParam >= own.size()) return 0;
      return static_cast<int32_t>(static_cast<signed char>(own[wParam]));
    }
    case REMOTE_SAVE_PLAYLIST:
      PlaylistSaveM3u(settingsFiles.playlist);
      return PlaylistCount() > 0 ? PlaylistMoveCurrent(0) : -1;
    case REMOTE_SAME_PROGRAM:
      return s.sameProgramResult;
    default:
      return 1;
  }
}

int32_t RemoteCopyData(uint64_t dwData, std::string_view data) {
  std::string text(RecordText(data));
  switch (dwData) {
    case COPYDATA_ADD_NAME:
      AddName(text);
      return 1;
    case COPYDATA_DIRECTORY:
      if (chdir(text.c_str()) != 0) {
        // As SetCurrentDirectoryA: a failed change leaves the directory as it was.
      }
      return 1;
    case COPYDATA_PROGRAM:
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
  // A dropped-files message carries a pointer into the sender's memory, which means nothing in
  // this process: it is answered 0 and goes no further.
  if (request.message == WM_DROPFILES) return 0;
  return CurrentRemoteFrontEnd().SendToMain(request.message, request.wParam, request.lParam);
}

bool RemoteRequestEndsAdd(const RemoteRequest& request) {
  const auto id = static_cast<int>(request.wParam & 0xFFFF);
  return request.message == WM_COMMAND && CommandEndsAdd(id);
}

}  // namespace plovex
