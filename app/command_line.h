// The command line of the player: the "/ADD" switch and the splitting of the text into names
// (spaces separate names, double quotes hold a name with spaces).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plovex {

// The command-line text the arguments make: joined by spaces, an argument holding a space wrapped
// in double quotes, so that splitting the text gives the arguments back.
std::string CommandLineText(const std::vector<std::string>& args);

// "/ADD" (any case) at the start of the text, or after one space, as a word of its own: returns
// the rest of the text after it and its space, and sets *addOnly. Otherwise the text unchanged.
std::string_view StripAddSwitch(std::string_view text, bool* addOnly);

// Splits the text into names: outside quotes a space ends a name; a double quote starts the name
// anew just after it (what came before the quote in that name is dropped); inside quotes only a
// double quote ends it. The text is taken whole, however long; empty names are left out.
std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace plovex
