// Message numbers shared by the main window, the remote channel and the programs that drive a
// running player. Their values are part of the remote-control contract and never change.
#pragma once

#include <cstdint>

namespace plovex {

constexpr uint32_t WM_COPYDATA = 74;
constexpr uint32_t WM_COMMAND = 273;
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint32_t WM_USER = 1024;
constexpr uint32_t WM_TRAY_NOTIFY = WM_USER + 1;   // 1025, tray icon callback
constexpr uint32_t WM_END_OF_TRACK = WM_USER + 2;  // 1026, posted by the decode thread
constexpr uint32_t WM_STREAM_TITLE = WM_USER + 3;  // 1027, the playing stream has a new title

// WM_USER answers 5890 to request 0: the mark of a player that speaks this protocol.
constexpr int32_t REMOTE_PROTOCOL_MARK = 5890;

}  // namespace plovex
