/*
 * Holds the command vocabulary as constant arrays, with two linear lookups over them. A key press
 * becomes a command id through FindAccelerator, while a menu item carries its id directly. The
 * popup menu stores ids without words, which stand in COMMAND_TABLE under the same id; the area
 * menus bring their own texts. Key names inside the texts are for display only, so a changed
 * shortcut has to be edited in the accelerator tables, the keys column and the menu strings alike.
 */
#include "commands/command_table.h"

#include <iterator>

namespace plovex {

// In menuText the tab parts the label from the shortcut shown beside it, and & marks the mnemonic
// letter. An id with null menuText must not be put in the popup menu; an empty keys string means
// no accelerator sends the id. The two five-second menu ids show Left and Right although their
// keys are empty: those keys send CMD_BACK_5S and CMD_FORWARD_5S, to which the dispatcher forwards
// the menu ids.
const CommandInfo COMMAND_TABLE[] = {
    {CMD_EXIT, "E&xit", ""},
    {CMD_PREFERENCES, "&Preferences...    \tCtrl+P", "Ctrl+P"},
    {CMD_ALWAYS_ON_TOP, "&Always On Top\tCtrl+A", "Ctrl+A"},
    {CMD_REPEAT, "&Repeat\tR", "R"},
    {CMD_SHUFFLE, "&Shuffle\tS", "S"},
    {CMD_PLAY_FILE, "&Play File...   \tL", "L, Shift+X, Num 0"},
    {CMD_EQ_WINDOW, "&Graphical EQ     \tAlt+G", "Alt+G"},
    {CMD_TIME_ELAPSED, "Time &elapsed\tCtrl+T", "Ctrl+T"},
    {CMD_TIME_REMAINING, "Time re&maining\tCtrl+R", "Ctrl+R"},
    {CMD_EDITOR_WINDOW, "Playlist &Editor\tAlt+E", "Alt+E"},
    {CMD_ABOUT, "&Plovex...", "F1"},
    {CMD_MAIN_MENU, nullptr, "Alt+F"},
    {CMD_PREVIOUS, "P&revious\tZ", "Z, Num 4"},
    {CMD_PLAY, "&Play\tX", "X, Num 5"},
    {CMD_PAUSE, "P&ause\tC", "C"},
    {CMD_STOP, "&Stop\tV", "V"},
    {CMD_NEXT, "&Next              \tB", "B, Num 6"},
    {CMD_VOLUME_UP, nullptr, "Up, Num 8"},
    {CMD_VOLUME_DOWN, nullptr, "Down, Num 2"},
    {CMD_FORWARD_5S, nullptr, "Right, Num 9"},
    {CMD_BACK_5S, nullptr, "Left, Num 7"},
    {CMD_CYCLE_WINDOWS, nullptr, "Ctrl+Tab"},
    {CMD_WINDOWSHADE, "&WindowShade Mode\tCtrl+W", "Ctrl+W"},
    {CMD_BACK_5S_MENU, "&Back 5 Seconds\tLeft", ""},
    {CMD_PLAY_OPEN_FILES, nullptr, ""},
    {CMD_STOP_FADEOUT, "Stop w/ Fa&deout\tShift+V", "Shift+V"},
    {CMD_FORWARD_5S_MENU, "&Fwd 5 Seconds\tRight", ""},
    {CMD_START_OF_LIST, "&Start of List\tCtrl+Z", "Ctrl+Z"},
    {CMD_PLAY_OPEN_LOCATION, nullptr, ""},
    {CMD_END_OF_LIST, nullptr, ""},
    {CMD_DOUBLE_SIZE, "&Double Size\tCtrl+D", "Ctrl+D"},
    {CMD_PLAY_LOCATION, "Play Lo&cation\tCtrl+L", "Ctrl+L, Ctrl+X, Ctrl+Num 0"},
    {CMD_EASYMOVE, "&EasyMove\tCtrl+E", "Ctrl+E"},
    {CMD_PLAY_DIRECTORY, nullptr, "Shift+L, Insert"},
    {CMD_FILE_INFO, "View &File Info\tAlt+3", "Alt+3"},
    {CMD_AUTOSCROLL, "Autoscroll Songname", ""},
    {CMD_VIS_SETUP, "Visualization Setup...\tCtrl+S", "Ctrl+S"},
    {CMD_PLUGIN_SETUP, "Plug-In &Setup...\tCtrl+K", "Ctrl+K"},
    {CMD_VIS_PLUGIN, "Start/Stop &Plug-In\tCtrl+Shift+K", "Ctrl+Shift+K"},
    {CMD_JUMP_TO_TIME, "&Jump to Time\tCtrl+J", "Ctrl+J"},
    {CMD_JUMP_TO_FILE, "Ju&mp to File\tJ", "J, Num ."},
    {CMD_TEN_FORWARD, "10 &Tracks Fwd\tNum. 3", "Num 3"},
    {CMD_TEN_BACK, "10 T&racks Back\tNum. 1", "Num 1"},
    {CMD_PREVIOUS_REMOTE, nullptr, ""},
    {CMD_EXTRA_HIGH_QUALITY, "E&xtra High Quality\tCtrl+Alt+Q", "Ctrl+Alt+Q"},
};
// Counted here, where the length is known; the header declares the array without one, so other
// files need this value to walk it.
const size_t COMMAND_COUNT = std::size(COMMAND_TABLE);

// The pointer leads into the static table, so it stays valid for the whole run and is not freed.
// Id 0, as separators and submenus have, finds nothing.
const CommandInfo* FindCommand(int id) {
  for (const CommandInfo& c : COMMAND_TABLE)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {
// Keypad digits differ from the digit row: NUM(3) is 0x60 + 3 = 0x63, while '3' is 0x33.
constexpr int NUM(int n) {
  return VK_NUMPAD0 + n;
}
// In the tables below a bare C, S or A is a modifier flag and a quoted one is a key. The flags are
// single bits, so C | S is 0x08 | 0x04 = 0x0C.
constexpr int C = ACCEL_CONTROL, S = ACCEL_SHIFT, A = ACCEL_ALT;
}  // namespace

// A key may return with other modifiers: X plays, Shift+X opens files, Ctrl+X opens a location. A
// pair of key and modifiers must stay unique, as the first match wins. The size is fixed here and
// in the header, and both change with a new row.
const Accelerator ACCELERATORS_MAIN[50] = {
    {'P', C, CMD_PREFERENCES},
    {'A', C, CMD_ALWAYS_ON_TOP},
    {'R', 0, CMD_REPEAT},
    {'S', 0, CMD_SHUFFLE},
    {'L', 0, CMD_PLAY_FILE},
    {'X', S, CMD_PLAY_FILE},
    {NUM(0), 0, CMD_PLAY_FILE},
    {'G', A, CMD_EQ_WINDOW},
    {'T', C, CMD_TIME_ELAPSED},
    {'R', C, CMD_TIME_REMAINING},
    {'E', A, CMD_EDITOR_WINDOW},
    {VK_F1, 0, CMD_ABOUT},
    {'F', A, CMD_MAIN_MENU},
    {'Z', 0, CMD_PREVIOUS},
    {NUM(4), 0, CMD_PREVIOUS},
    {'X', 0, CMD_PLAY},
    {NUM(5), 0, CMD_PLAY},
    {'C', 0, CMD_PAUSE},
    {'V', 0, CMD_STOP},
    {'B', 0, CMD_NEXT},
    {NUM(6), 0, CMD_NEXT},
    {VK_UP, 0, CMD_VOLUME_UP},
    {NUM(8), 0, CMD_VOLUME_UP},
    {VK_DOWN, 0, CMD_VOLUME_DOWN},
    {NUM(2), 0, CMD_VOLUME_DOWN},
    {VK_RIGHT, 0, CMD_FORWARD_5S},
    {NUM(9), 0, CMD_FORWARD_5S},
    {VK_LEFT, 0, CMD_BACK_5S},
    {NUM(7), 0, CMD_BACK_5S},
    {VK_TAB, C, CMD_CYCLE_WINDOWS},
    {'W', C, CMD_WINDOWSHADE},
    {'V', S, CMD_STOP_FADEOUT},
    {'Z', C, CMD_START_OF_LIST},
    {'D', C, CMD_DOUBLE_SIZE},
    {'L', C, CMD_PLAY_LOCATION},
    {'X', C, CMD_PLAY_LOCATION},
    {NUM(0), C, CMD_PLAY_LOCATION},
    {'E', C, CMD_EASYMOVE},
    {'L', S, CMD_PLAY_DIRECTORY},
    {VK_INSERT, 0, CMD_PLAY_DIRECTORY},
    {'3', A, CMD_FILE_INFO},
    {'S', C, CMD_VIS_SETUP},
    {'K', C, CMD_PLUGIN_SETUP},
    {'K', C | S, CMD_VIS_PLUGIN},
    {'J', C, CMD_JUMP_TO_TIME},
    {'J', 0, CMD_JUMP_TO_FILE},
    {VK_DECIMAL, 0, CMD_JUMP_TO_FILE},
    {NUM(3), 0, CMD_TEN_FORWARD},
    {NUM(1), 0, CMD_TEN_BACK},
    {'Q', C | A, CMD_EXTRA_HIGH_QUALITY},
};

// These rows repeat rows of the main table, so a shortcut changed there has to change here too.
const Accelerator ACCELERATORS_OTHER[3] = {
    {'E', A, CMD_EDITOR_WINDOW},
    {'G', A, CMD_EQ_WINDOW},
    {VK_TAB, C, CMD_CYCLE_WINDOWS},
};

// Modifiers are compared as a whole, not as a mask: Ctrl+Shift+K arrives as 0x0C, passes over the
// Ctrl+K row (0x08) and finds CMD_VIS_PLUGIN. Letters must come in upper case, since 'a' is 0x61,
// the code of keypad 1. Returning 0 for no match is unambiguous because no command has id 0.
int FindAccelerator(const Accelerator* table, size_t count, int key, int modifiers) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].key == key && table[i].modifiers == modifiers) return table[i].command;
  return 0;
}

namespace {

// The text stays null, so whoever builds the menu has to look the label up by id.
#define ITEM(id) \
  { id, nullptr, nullptr, 0 }
// Submenus have id 0 as well; the null text is what tells a separator from them.
#define SEPARATOR \
  { 0, nullptr, nullptr, 0 }

const MenuItem OPTIONS_MENU[] = {
    ITEM(CMD_PREFERENCES),
    SEPARATOR,
    ITEM(CMD_VIS_SETUP),
    ITEM(CMD_PLUGIN_SETUP),
    ITEM(CMD_VIS_PLUGIN),
    SEPARATOR,
    ITEM(CMD_TIME_ELAPSED),
    ITEM(CMD_TIME_REMAINING),
    SEPARATOR,
    ITEM(CMD_ALWAYS_ON_TOP),
    ITEM(CMD_DOUBLE_SIZE),
    ITEM(CMD_WINDOWSHADE),
    ITEM(CMD_EASYMOVE),
    ITEM(CMD_EXTRA_HIGH_QUALITY),
    SEPARATOR,
    ITEM(CMD_REPEAT),
    ITEM(CMD_SHUFFLE),
};

const MenuItem PLAYBACK_MENU[] = {
    ITEM(CMD_PREVIOUS),
    ITEM(CMD_PLAY),
    ITEM(CMD_PAUSE),
    ITEM(CMD_STOP),
    ITEM(CMD_NEXT),
    SEPARATOR,
    ITEM(CMD_STOP_FADEOUT),
    ITEM(CMD_BACK_5S_MENU),
    ITEM(CMD_FORWARD_5S_MENU),
    SEPARATOR,
    ITEM(CMD_START_OF_LIST),
    ITEM(CMD_TEN_BACK),
    ITEM(CMD_TEN_FORWARD),
    SEPARATOR,
    ITEM(CMD_JUMP_TO_TIME),
    ITEM(CMD_JUMP_TO_FILE),
};

}  // namespace

// MAIN_MENU_OPTIONS_INDEX counts positions from 0 with separators included, which puts "&Options"
// at 8. An item added or removed above it means changing that constant.
const MenuItem MAIN_MENU[] = {
    ITEM(CMD_ABOUT),
    SEPARATOR,
    ITEM(CMD_PLAY_FILE),
    ITEM(CMD_PLAY_LOCATION),
    SEPARATOR,
    ITEM(CMD_EDITOR_WINDOW),
    ITEM(CMD_EQ_WINDOW),
    ITEM(CMD_FILE_INFO),
    {0, "&Options", OPTIONS_MENU, std::size(OPTIONS_MENU)},
    {0, "Play&back", PLAYBACK_MENU, std::size(PLAYBACK_MENU)},
    SEPARATOR,
    ITEM(CMD_EXIT),
};
const size_t MAIN_MENU_COUNT = std::size(MAIN_MENU);

#undef ITEM
#undef SEPARATOR

namespace {

// These texts are separate from COMMAND_TABLE: CMD_FILE_INFO reads "View &File Info" in the popup
// menu but differently here, so a new wording has to be made in both.
const AreaMenuItem TITLE_ITEMS[] = {{"MPEG Info+ID&3 Tag\tAlt+3 or Dblclick", CMD_FILE_INFO},
                                    {"Jump to file...\tJ", CMD_JUMP_TO_FILE},
                                    {"Jump to time...\tCtrl+J", CMD_JUMP_TO_TIME},
                                    {"Autoscroll Songname", CMD_AUTOSCROLL}};
const AreaMenuItem TIME_ITEMS[] = {{"Time &elapsed\tCtrl+T", CMD_TIME_ELAPSED},
                                   {"Time re&maining\tCtrl+R", CMD_TIME_REMAINING}};
const AreaMenuItem VIS_ITEMS[] = {{"&Visualization Setup...\tCtrl+S", CMD_VIS_SETUP},
                                  {"Plug-In Settings...\tCtrl+K", CMD_PLUGIN_SETUP},
                                  {"Execute Plugin\tCtrl+Shift+K (or Dblclick)", CMD_VIS_PLUGIN}};
// The clicks in brackets are only words; nothing in these tables binds a mouse button.
const AreaMenuItem PREVIOUS_ITEMS[] = {{"&Previous\t(Click)", CMD_PREVIOUS},
                                       {"&Start of list\t(Ctrl+Click)", CMD_START_OF_LIST},
                                       {"&Rewind 5 seconds\t(Shift+Click)", CMD_BACK_5S_MENU}};
const AreaMenuItem PLAY_ITEMS[] = {{"&Play/Restart\t(Click)", CMD_PLAY},
                                   {"Open &Location...\t(Ctrl+Click)", CMD_PLAY_OPEN_LOCATION},
                                   {"Open &File...\t(Shift+Click)", CMD_PLAY_OPEN_FILES}};
const AreaMenuItem PAUSE_ITEMS[] = {{"&Pause/Unpause\t(Click)", CMD_PAUSE}};
const AreaMenuItem STOP_ITEMS[] = {{"&Stop\t(Click)", CMD_STOP},
                                   {"&Stop w/ Fadeout\t(Shift+Click)", CMD_STOP_FADEOUT}};
const AreaMenuItem NEXT_ITEMS[] = {{"&Next\t(Click)", CMD_NEXT},
                                   {"&Fastforward 5 Seconds\t(Shift+Click)", CMD_FORWARD_5S_MENU},
                                   {"&End of list\t(Ctrl+Click)", CMD_END_OF_LIST}};
// These ids open their dialogs directly, while the two in PLAY_ITEMS pass through PlayCommand
// first.
const AreaMenuItem OPEN_ITEMS[] = {{"Open &File...\t(Click)", CMD_PLAY_FILE},
                                   {"Open &Directory...\t(Shift+Click)", CMD_PLAY_DIRECTORY},
                                   {"Open &Location...\t(Ctrl+Click)", CMD_PLAY_LOCATION}};
const AreaMenuItem POSITION_ITEMS[] = {{"Jump to time\t(Ctrl+J)", CMD_JUMP_TO_TIME},
                                       {"Rewind 5 seconds\t(Left Arrow)", CMD_BACK_5S},
                                       {"Forward 5 seconds\t(Right Arrow)", CMD_FORWARD_5S}};
const AreaMenuItem SHUFFLE_ITEMS[] = {{"Shuffle\t(S)", CMD_SHUFFLE}};
const AreaMenuItem REPEAT_ITEMS[] = {{"Repeat\t(R)", CMD_REPEAT}};
const AreaMenuItem EQ_ITEMS[] = {{"Graphical Equalizer\t(Alt+G)", CMD_EQ_WINDOW}};
const AreaMenuItem EDITOR_ITEMS[] = {{"Playlist Editor\t(Alt+E)", CMD_EDITOR_WINDOW}};
const AreaMenuItem QUALITY_ITEMS[] = {
    {"Extra High Quality\t(Ctrl+Alt+Q or click)", CMD_EXTRA_HIGH_QUALITY}};

// std::size accepts only a real array, not a pointer, so the count follows the items by itself.
#define AREA(items) \
  { items, std::size(items) }

}  // namespace

// Indexed by AreaMenu, so the rows must keep the order of that enum. AREA_MENU_NONE is -1 and must
// be ruled out before indexing. An enum value added without its row would leave the last entry
// with null items and a count of 0.
const AreaMenuDef AREA_MENUS[AREA_MENU_COUNT] = {
    AREA(TITLE_ITEMS), AREA(TIME_ITEMS),     AREA(VIS_ITEMS),     AREA(PREVIOUS_ITEMS),
    AREA(PLAY_ITEMS),  AREA(PAUSE_ITEMS),    AREA(STOP_ITEMS),    AREA(NEXT_ITEMS),
    AREA(OPEN_ITEMS),  AREA(POSITION_ITEMS), AREA(SHUFFLE_ITEMS), AREA(REPEAT_ITEMS),
    AREA(EQ_ITEMS),    AREA(EDITOR_ITEMS),   AREA(QUALITY_ITEMS),
};

#undef AREA

}  // namespace plovex
