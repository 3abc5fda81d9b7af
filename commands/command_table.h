// The command vocabulary of the player: every command id with its menu text, the accelerator
// table of the main window and the one of the other windows, the main popup menu "Main", and the
// right-button menus of the main window's areas. Plain data, no window system.
#pragma once

#include <cstddef>

namespace plovex {

enum : int {
  CMD_EXIT = 40001,
  CMD_PREFERENCES = 40012,
  CMD_ALWAYS_ON_TOP = 40019,
  CMD_REPEAT = 40022,
  CMD_SHUFFLE = 40023,
  CMD_PLAY_FILE = 40029,
  CMD_EQ_WINDOW = 40036,
  CMD_TIME_ELAPSED = 40037,
  CMD_TIME_REMAINING = 40038,
  CMD_EDITOR_WINDOW = 40040,
  CMD_ABOUT = 40041,
  CMD_MAIN_MENU = 40043,
  CMD_PREVIOUS = 40044,
  CMD_PLAY = 40045,
  CMD_PAUSE = 40046,
  CMD_STOP = 40047,
  CMD_NEXT = 40048,
  CMD_VOLUME_UP = 40058,
  CMD_VOLUME_DOWN = 40059,
  CMD_FORWARD_5S = 40060,
  CMD_BACK_5S = 40061,
  CMD_CYCLE_WINDOWS = 40063,
  CMD_WINDOWSHADE = 40064,
  CMD_BACK_5S_MENU = 40144,
  CMD_PLAY_OPEN_FILES = 40145,
  CMD_STOP_FADEOUT = 40147,
  CMD_FORWARD_5S_MENU = 40148,
  CMD_START_OF_LIST = 40154,
  CMD_PLAY_OPEN_LOCATION = 40155,
  CMD_END_OF_LIST = 40158,
  CMD_DOUBLE_SIZE = 40165,
  CMD_PLAY_LOCATION = 40185,
  CMD_EASYMOVE = 40186,
  CMD_PLAY_DIRECTORY = 40187,
  CMD_FILE_INFO = 40188,
  CMD_AUTOSCROLL = 40189,
  CMD_VIS_SETUP = 40190,
  CMD_PLUGIN_SETUP = 40191,
  CMD_VIS_PLUGIN = 40192,
  CMD_JUMP_TO_TIME = 40193,
  CMD_JUMP_TO_FILE = 40194,
  CMD_TEN_FORWARD = 40195,
  CMD_TEN_BACK = 40197,
  CMD_PREVIOUS_REMOTE = 40198,
  CMD_EXTRA_HIGH_QUALITY = 40200,
};

struct CommandInfo {
  int id;
  const char* menuText;  // as it stands in the menus, or null
  const char* keys;      // the keys that send it, for help texts
};

extern const CommandInfo COMMAND_TABLE[];
extern const size_t COMMAND_COUNT;
// The entry of an id, or null when the id is not a command.
const CommandInfo* FindCommand(int id);

// Virtual-key codes of the accelerator tables (the same numbers on every front end).
enum : int {
  VK_TAB = 0x09,
  VK_INSERT = 0x2D,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_NUMPAD0 = 0x60,  // VK_NUMPAD0 + n for keypad digit n
  VK_DECIMAL = 0x6E,
  VK_F1 = 0x70,
};
// Modifier flags of an accelerator.
enum : int { ACCEL_SHIFT = 0x04, ACCEL_CONTROL = 0x08, ACCEL_ALT = 0x10 };

struct Accelerator {
  int key;        // a virtual-key code: 'A'..'Z', '0'..'9' or one of the VK_ values
  int modifiers;  // ACCEL_ flags that must be held, exactly
  int command;
};

extern const Accelerator ACCELERATORS_MAIN[50];  // keys pressed in the main window
extern const Accelerator ACCELERATORS_OTHER[3];  // keys pressed in any other window
// The command of a key in a table, or 0.
int FindAccelerator(const Accelerator* table, size_t count, int key, int modifiers);
// The commands that act while a long add runs: Stop and Exit, which end it. Every other command
// waits for the add or is dropped, as it would change the list meanwhile.
constexpr bool CommandEndsAdd(int id) {
  return id == CMD_STOP || id == CMD_EXIT;
}

// A menu: items in order; id 0 with no text is a separator, an item with a submenu has id 0.
struct MenuItem {
  int id;
  const char* text;
  const MenuItem* submenu;
  size_t submenuCount;
};

extern const MenuItem MAIN_MENU[];  // the main popup menu, "Main"
extern const size_t MAIN_MENU_COUNT;
constexpr size_t MAIN_MENU_OPTIONS_INDEX = 8;  // "&Options", the ninth item

// The right-button menus of the main window's areas, items in their final order.
enum AreaMenu : int {
  AREA_MENU_NONE = -1,
  AREA_MENU_TITLE = 0,
  AREA_MENU_TIME,
  AREA_MENU_VIS,
  AREA_MENU_PREVIOUS,
  AREA_MENU_PLAY,
  AREA_MENU_PAUSE,
  AREA_MENU_STOP,
  AREA_MENU_NEXT,
  AREA_MENU_OPEN,
  AREA_MENU_POSITION,
  AREA_MENU_SHUFFLE,
  AREA_MENU_REPEAT,
  AREA_MENU_EQ,
  AREA_MENU_EDITOR,
  AREA_MENU_QUALITY,
  AREA_MENU_COUNT
};

struct AreaMenuItem {
  const char* text;
  int id;
};

struct AreaMenuDef {
  const AreaMenuItem* items;
  size_t count;
};

extern const AreaMenuDef AREA_MENUS[AREA_MENU_COUNT];

}  // namespace plovex
