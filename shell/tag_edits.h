// What follows an edit of a file's tag (saved or removed in the tag editor): its titles.
#pragma once

#include <string>

namespace plovex {

// Every playlist entry of the file takes its title anew (the playlist editor shows them), and
// when it is the current file the main window's song title and caption follow. UI thread.
void TitlesFollowTag(const std::string& file);

}  // namespace plovex
