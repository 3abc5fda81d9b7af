// What follows an edit of a file's tag (saved or removed in the tag editor): its titles.
#pragma once

#include <string>

namespace plovex {

// Every playlist entry of the file takes its title anew, and when it is the current file the
// main window's song title and caption follow. Returns how many entries changed (the playlist
// editor draws its lines again when there are any). UI thread.
int TitlesFollowTag(const std::string& file);

}  // namespace plovex
