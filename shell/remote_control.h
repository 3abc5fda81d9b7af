// The requests other programs (and other copies of the player) send to a running player:
// WM_USER codes, WM_COPYDATA records and commands. Each is answered on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/remote_channel.h"

namespace plovex {

// What the requests need from the engine and the main window. The start-up fills it with the real
// engine and either the main window procedure or, in the terminal, the command dispatcher.
struct RemoteControlHost {
  std::function<bool()> playing;  // a track is playing (possibly paused)
  std::function<bool()> paused;
  std::function<bool()> isStream;
  std::function<int32_t()> outputTime;  // milliseconds
  std::function<int32_t()> totalFrames;
  std::function<int32_t()> lengthSeconds;
  std::function<void(int32_t frame)> requestSeek;
  std::function<void()> play;
  std::function<void(int32_t seconds)> showPlayTime;
  std::function<void()> refreshEditor;  // the playlist editor's refill request
  // Any other message (WM_COMMAND, WM_SYSCOMMAND, ...) for the main window; its result.
  std::function<int32_t(uint32_t message, uint64_t wParam, int64_t lParam)> sendToMain;
};

extern RemoteControlHost remoteControlHost;

// The interface's own state: the two character buffers and the last identity comparison.
struct RemoteControlState {
  std::string nameBuffer;
  bool nameOpen = false;
  std::string directoryBuffer;
  bool directoryOpen = false;
  int32_t sameProgramResult = 1;
};

extern RemoteControlState remoteControlState;

// The longest name collected one character at a time (no path here is longer); a longer one is
// dropped whole at its zero, never cut.
constexpr size_t REMOTE_NAME_LIMIT = 4095;

// The program's own file name (/proc/self/exe).
const std::string& OwnProgramFile();

// WM_USER: request code in lParam, argument in wParam.
int32_t RemoteUserRequest(uint64_t wParam, int64_t lParam);
// WM_COPYDATA: the record's code and bytes (the text ends at its first zero, or at its end).
int32_t RemoteCopyData(uint64_t dwData, std::string_view data);
// Any request from the channel, by its message.
int32_t HandleRemoteRequest(const RemoteRequest& request);

}  // namespace plovex
