// A small INI ("profile") reader and writer for PLS files: section and key names match without
// regard to case, values lose surrounding blanks, keys may stand in any order, other sections and
// keys are ignored on reading and kept on writing. Lines end with LF or CR LF; lines beginning
// with ';' are comments. A value is the text after the first '='; a value written between
// matching double quotes loses them on reading.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plovex {

struct Profile {
  std::vector<std::string> lines;
};

// Parses file bytes (UTF-8, or Latin-1 line by line) into a profile.
Profile ParseProfile(std::string_view bytes);
// The bytes of a profile, lines ended by CR LF.
std::string ProfileBytes(const Profile& profile);

// The value of key in section, or def when absent.
std::string ProfileGetString(const Profile& p, std::string_view section, std::string_view key,
                             std::string_view def);
// Every key of a section at once, keyed by its name in lower case, for reading long lists in one
// pass.
std::unordered_map<std::string, std::string> ProfileReadSection(const Profile& p,
                                                                std::string_view section);
// The integer reading of a value already found: an optional sign and leading digits; 0 when the
// value does not start with a number.
long ProfileParseInt(std::string_view value);

// Many keys at once, in one pass (PLS files of long lists).
void ProfileSetStrings(Profile& p, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& pairs);

// File forms: a missing file reads as an empty profile.
int LoadProfile(std::string_view path, Profile* profile);        // 0, or 1 when unreadable
int SaveProfile(std::string_view path, const Profile& profile);  // 0, or 1 (old file untouched)

}  // namespace plovex
