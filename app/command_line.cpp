// Command-line text and its splitting into names.
#include "app/command_line.h"

namespace plovex {

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (!text.empty()) text += ' ';
    if (a.find(' ') != std::string::npos)
      text += '"' + a + '"';
    else
      text += a;
  }
  return text;
}

std::string_view StripAddSwitch(std::string_view text, bool* addOnly) {
  *addOnly = false;
  for (size_t skip : {size_t{0}, size_t{1}}) {
    if (skip == 1 && (text.empty() || text[0] != ' ')) break;
    std::string_view rest = text.substr(skip);
    if (rest.size() < 4) continue;
    bool matches = rest[0] == '/';
    for (size_t i = 1; i < 4 && matches; ++i) matches = (rest[i] & ~0x20) == "/ADD"[i];
    // Only as a word of its own: "/addons/x.mp3" is a name, not the switch.
    if (!matches || (rest.size() > 4 && rest[4] != ' ')) continue;
    *addOnly = true;
    return rest.size() > 4 ? rest.substr(5) : std::string_view();
  }
  return text;
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> names;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    std::string name;
    bool quoted = false;
    for (; i < n; ++i) {
      char c = text[i];
      if (c == '"') {
        if (quoted) break;  // the closing quote ends the name
        quoted = true;      // the name begins anew after the quote
        name.clear();
      } else if (c == ' ' && !quoted) {
        break;
      } else {
        name += c;
      }
    }
    if (i < n) ++i;  // step over the character that ended the name
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace plovex
