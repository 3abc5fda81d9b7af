// The requests other programs (and other copies of the player) send to a running player:
// WM_USER codes, WM_COPYDATA records and commands. Each is answered on the UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/remote_channel.h"

namespace plovex {

// What the requests need from the front end that answers them (the main window, or the terminal).
// The engine's part comes from the player control. Until one is wired, a front end without a
// window answers: nothing is shown and other messages answer 0.
class RemoteFrontEnd {
 public:
  virtual ~RemoteFrontEnd() = default;

  // The play time display after a seek.
  virtual void ShowPlayTime(int32_t seconds) = 0;
  // The playlist editor lists the entries again after the list changed.
  virtual void RefreshEditor() = 0;
  // Any other message (WM_COMMAND, WM_SYSCOMMAND, ...) for the main window; its result.
  virtual int32_t SendToMain(uint32_t message, uint64_t wParam, int64_t lParam) = 0;
};

// The front end without a window: nothing is shown and other messages answer 0.
class SilentRemoteFrontEnd : public RemoteFrontEnd {
 public:
  void ShowPlayTime(int32_t) override {}
  void RefreshEditor() override {}
  int32_t SendToMain(uint32_t, uint64_t, int64_t) override { return 0; }
};

// The front end in force, wired by WirePlayer (app/wiring.cpp); null puts the one without a window
// back.
void SetRemoteFrontEnd(RemoteFrontEnd* frontEnd);
RemoteFrontEnd& CurrentRemoteFrontEnd();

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
// The requests answered while a long add runs: the Stop and Exit commands.
bool RemoteRequestEndsAdd(const RemoteRequest& request);

}  // namespace plovex
