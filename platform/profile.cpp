/*
 * Keeps an INI file as its list of text lines and interprets them again on each lookup, so
 * comments, blank lines and unknown keys survive a load and save. Reading walks the lines while
 * tracking whether the current header matches the wanted section. Writing replaces lines in place
 * or inserts new ones after the section's last key. Sections that repeat under one name are
 * treated as one, and the first of a repeated key is the one read and overwritten.
 */
#include "platform/profile.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace plovex {

namespace {

// Returns a view into the caller's text, as do the names, keys and values cut with it, so these
// are valid only while the underlying line is unchanged.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "[name]" lines give the section's name; other lines give false.
bool SectionName(std::string_view line, std::string_view* name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

// "key=value" lines; comments and lines without '=' give false.
bool KeyValue(std::string_view line, std::string_view* key, std::string_view* value) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';') return false;
  // Splitting at the first '=' lets a value contain more of them: "Title1=a=b" gives key "Title1"
  // and value "a=b". Quotes are still on the value here and come off in Unquote.
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Index of the line of key in section, or -1. *sectionEnd (optional) gets the index after the
// section's last key line, or -1 when the section is missing.
long FindKey(const Profile& p, std::string_view section, std::string_view key, long* sectionEnd) {
  bool inSection = false;
  long found = -1;
  if (sectionEnd) *sectionEnd = -1;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    std::string_view name, k, v;
    if (SectionName(p.lines[i], &name)) {
      inSection = EqualsNoCase(name, section);
      if (inSection && sectionEnd && *sectionEnd < 0) *sectionEnd = static_cast<long>(i) + 1;
      continue;
    }
    if (!inSection) continue;
    if (KeyValue(p.lines[i], &k, &v)) {
      if (sectionEnd) *sectionEnd = static_cast<long>(i) + 1;
      // Only the first match is kept, but the scan goes on because sectionEnd must reach the last
      // key line.
      if (found < 0 && EqualsNoCase(k, key)) found = static_cast<long>(i);
    }
  }
  return found;
}

std::string LowerKey(std::string_view key) {
  std::string out(key);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string Unquote(std::string_view v) {
  // The size check keeps a lone quote character from counting as both opening and closing. Only
  // one outer pair is removed.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

Profile ParseProfile(std::string_view bytes) {
  Profile p;
  // A UTF-8 byte-order mark would otherwise hide the first section header.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    // Without a newline, find gives npos and substr takes all that remains, so an unterminated
    // last line is kept. A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b".
    std::string_view line = bytes.substr(0, nl);
    bytes = nl == std::string_view::npos ? std::string_view{} : bytes.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    p.lines.push_back(TextFromFile(line));
  }
  return p;
}

// Since parsing strips the line ends, a file that used bare LF comes out with CR LF throughout,
// and its last line is terminated even if it was not before.
std::string ProfileBytes(const Profile& profile) {
  std::string out;
  for (const auto& line : profile.lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string ProfileGetString(const Profile& p, std::string_view section, std::string_view key,
                             std::string_view def) {
  const long i = FindKey(p, section, key, nullptr);
  if (i < 0) return std::string(def);
  std::string_view k, v;
  KeyValue(p.lines[i], &k, &v);
  return Unquote(v);
}

std::unordered_map<std::string, std::string> ProfileReadSection(const Profile& p,
                                                                std::string_view section) {
  std::unordered_map<std::string, std::string> out;
  bool inSection = false;
  for (const auto& line : p.lines) {
    std::string_view name, k, v;
    if (SectionName(line, &name)) {
      inSection = EqualsNoCase(name, section);
    } else if (inSection && KeyValue(line, &k, &v)) {
      out.emplace(LowerKey(k), Unquote(v));  // the first of a repeated key counts
    }
  }
  return out;
}

long ProfileParseInt(std::string_view value) {
  // The copy supplies the terminating null that strtol needs and a string_view does not promise.
  // Numbers out of range are clamped to the limits of long.
  return std::strtol(std::string(value).c_str(), nullptr, 10);
}

long ProfileGetInt(const Profile& p, std::string_view section, std::string_view key, long def) {
  // The default is for a missing key only. A key that is present but not numeric, such as
  // "Length1=abc", reads as 0.
  if (FindKey(p, section, key, nullptr) < 0) return def;
  return ProfileParseInt(ProfileGetString(p, section, key, ""));
}

void ProfileSetString(Profile& p, std::string_view section, std::string_view key,
                      std::string_view value) {
  ProfileSetStrings(p, section, {{std::string(key), std::string(value)}});
}

void ProfileSetStrings(Profile& p, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
  // One pass finds the section's keys, so writing a long list stays linear.
  std::unordered_map<std::string, size_t> keyLine;
  long sectionEnd = -1;
  bool inSection = false;
  for (size_t i = 0; i < p.lines.size(); ++i) {
    std::string_view name, k, v;
    if (SectionName(p.lines[i], &name)) {
      inSection = EqualsNoCase(name, section);
      // An empty section still needs an insertion point, so its header sets one first. For
      // "[playlist]", "File1=a", a blank line and "[other]", the end moves from 1 to 2, and new
      // keys go in before the blank line.
      if (inSection && sectionEnd < 0) sectionEnd = static_cast<long>(i) + 1;
      continue;
    }
    if (inSection && KeyValue(p.lines[i], &k, &v)) {
      sectionEnd = static_cast<long>(i) + 1;
      // emplace ignores later duplicates, so the line replaced below is the same one that
      // ProfileGetString reads.
      keyLine.emplace(LowerKey(k), i);
    }
  }
  std::vector<std::string> added;
  std::unordered_map<std::string, size_t> addedLine;
  for (const auto& [key, value] : pairs) {
    std::string line = key + "=" + value;
    const std::string lower = LowerKey(key);
    if (auto it = keyLine.find(lower); it != keyLine.end()) {
      // The whole line is rewritten with the caller's spelling of the key: "file1 = x" becomes
      // "File1=y". Replacing never shifts lines, so the stored indexes and sectionEnd stay valid
      // until the single insertion at the end.
      p.lines[it->second] = std::move(line);
    } else if (auto a = addedLine.find(lower); a != addedLine.end()) {
      added[a->second] = std::move(line);  // a new key given twice is written once, last wins
    } else {
      addedLine.emplace(lower, added.size());
      added.push_back(std::move(line));
    }
  }
  // Leaving here also means that an empty list of pairs does not create a bare section header.
  if (added.empty()) return;
  if (sectionEnd < 0) {
    p.lines.push_back("[" + std::string(section) + "]");
    sectionEnd = static_cast<long>(p.lines.size());
  }
  p.lines.insert(p.lines.begin() + sectionEnd, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
}

int LoadProfile(std::string_view path, Profile* profile) {
  std::string bytes;
  if (ReadWholeFile(path, &bytes) != 0) {
    *profile = Profile{};
    return 1;
  }
  *profile = ParseProfile(bytes);
  return 0;
}

int SaveProfile(std::string_view path, const Profile& profile) {
  return ReplaceFile(path, ProfileBytes(profile));
}

}  // namespace plovex
