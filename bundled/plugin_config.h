// Settings of our own plug-ins: one small text file per plug-in of "key=value" lines in the
// player's per-user configuration folder ($XDG_CONFIG_HOME/plovex, else ~/.config/plovex).
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace plovex_bundled {

inline std::string ConfigPath(const char* name) {
  std::string dir;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && xdg[0] == '/')
    dir = std::string(xdg) + "/plovex";
  else if (home && home[0] == '/')
    dir = std::string(home) + "/.config/plovex";
  else
    return {};
  return dir + "/" + name + ".conf";
}

inline std::map<std::string, std::string> LoadConfig(const char* name) {
  std::map<std::string, std::string> values;
  std::ifstream in(ConfigPath(name));
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && line[0] != '#') values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

inline double ConfigNumber(const std::map<std::string, std::string>& values, const char* key,
                           double fallback, double low, double high) {
  auto it = values.find(key);
  if (it == values.end()) return fallback;
  char* end = nullptr;
  const double v = std::strtod(it->second.c_str(), &end);
  if (end == it->second.c_str() || v < low || v > high) return fallback;
  return v;
}

// Written beside the old file and renamed over it, so a crash never leaves half a file.
inline bool SaveConfig(const char* name, const std::map<std::string, std::string>& values) {
  const std::string path = ConfigPath(name);
  if (path.empty()) return false;
  const std::string dir = path.substr(0, path.rfind('/'));
  const std::string parent = dir.substr(0, dir.rfind('/'));
  mkdir(parent.c_str(), 0700);
  mkdir(dir.c_str(), 0700);
  const std::string temp = path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    for (const auto& [k, v] : values) out << k << '=' << v << '\n';
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace plovex_bundled
