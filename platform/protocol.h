// The player's protocol, written down once: the message numbers of the main window, the remote
// requests other programs (and other copies of the player) send, the main window's timers and the
// playlist's shuffle sentinels. The window, the terminal front end, plovex-remote and the plug-in
// interface all take their numbers from here. The values are a contract with other programs and
// never change.
#pragma once

#include <cstdint>

namespace plovex {

// Messages of the main window's procedure. Those from WM_COPYDATA on are the ones other programs
// and threads send.
enum : uint32_t {
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_NOTIFY = 0x004E,
  WM_DISPLAYCHANGE = 0x007E,
  WM_KEYDOWN = 0x0100,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_LBUTTONDBLCLK = 0x0203,
  WM_RBUTTONUP = 0x0205,
  WM_DROPFILES = 0x0233,
};
constexpr uint32_t WM_COPYDATA = 74;
constexpr uint32_t WM_COMMAND = 273;
constexpr uint32_t WM_SYSCOMMAND = 274;
constexpr uint32_t WM_USER = 1024;                 // a remote request: code in lParam
constexpr uint32_t WM_TRAY_NOTIFY = WM_USER + 1;   // 1025, the tray icon's callback
constexpr uint32_t WM_END_OF_TRACK = WM_USER + 2;  // 1026, posted by the decode thread
// wParam of a 1026 that Play posts after it gave up: entries that could not be started ran a
// whole pass of the list (or ten in a row). Playback has stopped; the front end says why the last
// one was not played and goes no further.
constexpr uint64_t END_OF_TRACK_GAVE_UP = 1;
constexpr uint32_t WM_STREAM_TITLE = WM_USER + 3;  // 1027, the playing stream has a new title
// A second start without names asks the running player to come to the front. Private to the
// channel (above the window-message range), never sent by other programs' windows.
constexpr uint32_t MSG_RAISE_PLAYER = 0x8000 + 1;

// WM_USER requests: the code goes in lParam, its argument in wParam.
enum : int32_t {
  REMOTE_VERSION = 0,            // answers REMOTE_PROTOCOL_MARK
  REMOTE_ADD_NAME_CHAR = 100,    // one character of a name to append; 0 ends the name
  REMOTE_CLEAR = 101,            // empties the list; 1 when it had entries
  REMOTE_PLAY_FIRST = 102,       // plays from the first entry
  REMOTE_DIRECTORY_CHAR = 103,   // one character of a directory to enter; 0 ends it
  REMOTE_STATUS = 104,           // 1 playing, 3 paused, 0 stopped
  REMOTE_POSITION = 105,         // wParam 0: elapsed ms (-1 stopped); 1: the entry's length
  REMOTE_SEEK = 106,             // wParam milliseconds
  REMOTE_RESERVED_107 = 107,     // answered 1, nothing done
  REMOTE_RESERVED_108 = 108,     // answered 1, nothing done
  REMOTE_PROGRAM_CHAR = 109,     // wParam-th character of the program file, 0 at its end
  REMOTE_SAVE_PLAYLIST = 120,    // writes the saved playlist; answers the current index
  REMOTE_SAME_PROGRAM = 666,     // after record 109: 0 when it named this program file
  REMOTE_HANDOVER_CLEAR = 1101,  // REMOTE_CLEAR as a second start sends it
  REMOTE_HANDOVER_PLAY = 1102,   // REMOTE_PLAY_FIRST as a second start sends it
};
// WM_COPYDATA records: the record's dwData.
enum : uint64_t {
  COPYDATA_ADD_NAME = 100,   // a name to append
  COPYDATA_DIRECTORY = 103,  // a directory to enter
  COPYDATA_PROGRAM = 109,    // a program file to compare with this player's
};
// WM_USER answers this to request 0: the mark of a player that speaks this protocol.
constexpr int32_t REMOTE_PROTOCOL_MARK = 5890;

// Timers of the main window.
enum : int {
  TIMER_PLAY_TIME = 38,  // time display and position slider while playing
  TIMER_SCROLL = 39,     // the title's automatic scrolling
  TIMER_MENU = 666,      // one shot after a click on the menu button
};
constexpr int TIMER_PLAY_TIME_MS = 1000;
constexpr int TIMER_SCROLL_MS = 200;
constexpr int TIMER_MENU_MS = 155;

// Shuffle steps with a meaning of their own (PlaylistShuffleStep's delta).
constexpr int32_t SHUFFLE_RESTART = -1000000000;  // back to the first entry of the order
constexpr int32_t SHUFFLE_DROP = -666;            // forgets the order
// The M3U reader's step back to the start of the order after it replaced the list (the same as
// SHUFFLE_RESTART for any list shorter than 100000 entries).
constexpr int32_t SHUFFLE_RESTART_M3U = -100000;
// A move far beyond either end lands on the last (or first) entry.
constexpr int32_t PLAYLIST_FAR_END = 1000000000;

}  // namespace plovex
