/*
 * Takes path text apart, joins it and compares it, asking the system for nothing but the current
 * directory. AbsolutePath hands an already resolved name straight back and otherwise folds it part
 * by part. Functions that return a part give a view into the caller's text, valid only while that
 * text lives. The case-blind tests rest on CompareNoCase, which folds ASCII letters only.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace plovex {

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return buf.data();
    // The buffer doubles from 4096 bytes up to 2 MiB while getcwd reports ERANGE; another error,
    // or ERANGE at that size, gives "/".
    if (errno != ERANGE || buf.size() > (1u << 20)) return "/";
    buf.resize(buf.size() * 2);
  }
}

namespace {

// An absolute name with nothing to resolve: no empty, "." or ".." part and no '/' at the end, so
// resolving it gives it back unchanged (the names of a saved list are mostly such).
bool IsResolvedAbsolute(std::string_view name) {
  if (name.size() < 2 || name[0] != '/' || name.back() == '/') return false;
  for (size_t at = 0; at != std::string_view::npos;) {
    const size_t next = name.find('/', at + 1);
    const std::string_view part =
        name.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    // Only the exact parts "." and ".." are refused: "/a/.b" and "/a/..." pass, "/a/../b" does
    // not.
    if (part.empty() ||
        (part[0] == '.' && (part.size() == 1 || (part.size() == 2 && part[1] == '.'))))
      return false;
    at = next;
  }
  return true;
}

}  // namespace

std::string AbsolutePath(std::string_view name, std::string_view base) {
  if (IsResolvedAbsolute(name)) return std::string(name);
  std::string whole;
  if (!name.empty() && name[0] == '/') {
    whole = std::string(name);
  } else {
    whole = base.empty() ? CurrentDirectory() : std::string(base);
    whole += '/';
    whole += name;
  }
  // The parts are views into whole, which must stay unchanged until out is built. "../x/./y"
  // against "/a/b" pushes a and b, drops b, then pushes x and y: "/a/x/y".
  std::vector<std::string_view> parts;
  std::string_view rest = whole;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (auto p : parts) {
    out += '/';
    out += p;
  }
  return out.empty() ? "/" : out;
}

std::string_view DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string_view FileNamePart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Searches the file name only, so a dot in a directory does not count: "/v1.2/song" has no
// extension, "/v1.2/song.ogg" gives "ogg".
std::string_view ExtensionPart(std::string_view path) {
  const std::string_view name = FileNamePart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string out(directory);
  // An empty directory gets a '/' too, so the result then starts at the root.
  if (out.empty() || out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out += name;
  return out;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Reached when the shorter text begins the longer: "AB" against "abc" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool IsLocation(std::string_view name) {
  return StartsWithNoCase(name, "http://") || StartsWithNoCase(name, "https://") ||
         StartsWithNoCase(name, "mms://");
}

}  // namespace plovex
