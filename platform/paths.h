// Path helpers: lexical absolute names (no file needs to exist), name parts, and the
// case-insensitive comparisons the playlist and the equalizer libraries use. '/' is the separator.
#pragma once

#include <string>
#include <string_view>

namespace plovex {

// The process's current directory, without a trailing '/' (except "/"); "/" when it is unknown.
std::string CurrentDirectory();
// Makes name absolute against base (the current directory when base is empty) and folds ".", ".."
// and repeated '/' lexically, as a full-path lookup does; ".." at the root stays at the root. A
// trailing '/' is kept off except for "/" itself.
std::string AbsolutePath(std::string_view name, std::string_view base = {});
// The directory part: up to the last '/', without it ("/" for a name directly under the root, ""
// for a name without '/').
std::string_view DirectoryPart(std::string_view path);
// The part after the last '/'; the whole text when there is none.
std::string_view FileNamePart(std::string_view path);
// Joins a directory and a name with exactly one '/'.
std::string JoinPath(std::string_view directory, std::string_view name);

// ASCII letters compared without case; other bytes by their unsigned value.
char AsciiLower(char c);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);
int CompareNoCase(std::string_view a, std::string_view b);  // <0, 0, >0; a prefix first

// "http://", "https://" or "mms://" at the start, in any case: a network location, kept as written.
bool IsLocation(std::string_view name);

}  // namespace plovex
