// The web addresses the About box and the plug-ins page open.
#pragma once

namespace plovex {

// These come before ABOUT_LINKS because the table takes its two Plovex rows from them, so changing
// the home or plug-ins address here changes its button as well.
inline constexpr const char* HOME_PAGE_ADDRESS = "https://plovex.example.org/";
inline constexpr const char* MAKERS_ADDRESS = "https://plovex.example.org/makers/";
inline constexpr const char* PLUGINS_PAGE_ADDRESS = "https://plovex.example.org/plugins/";

// Rows are filled by position, so the field order must match the table's. The pointers own nothing
// and point at string literals, which live as long as the program. A group has no record of its
// own: its text is repeated on each of its rows.
struct WebLink {
  const char* group;
  const char* label;
  const char* address;
};

// The "Links" page: eight buttons in three groups.
inline constexpr WebLink ABOUT_LINKS[] = {
    {"Plovex Links", "Plovex home page", HOME_PAGE_ADDRESS},
    {"Plovex Links", "Plug-ins for Plovex", PLUGINS_PAGE_ADDRESS},
    {"Music Links", "Free Music Archive", "https://freemusicarchive.org/"},
    {"Music Links", "Internet Archive: audio", "https://archive.org/details/audio"},
    {"Music Links", "Jamendo", "https://www.jamendo.com/"},
    {"Misc. MP3 Links", "ISO/IEC 11172-3 (MPEG-1 audio)",
     "https://www.iso.org/standard/22412.html"},
    {"Misc. MP3 Links", "ISO/IEC 13818-3 (MPEG-2 audio)",
     "https://www.iso.org/standard/26797.html"},
    {"Misc. MP3 Links", "MPRIS, the desktop's media player interface",
     "https://specifications.freedesktop.org/mpris-spec/latest/"},
};

}  // namespace plovex
