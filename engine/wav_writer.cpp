#include "engine/wav_writer.h"
#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plovex {

namespace {

bool Replaced(char c) {
  // Path separators of both kinds, wildcards and quoting characters.
  return std::strchr("./\\*?:+\"'|<>", c) != nullptr && c != '\0';
}

void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string SafeFileName(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (Replaced(c) || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return name;
}

std::string WavBaseName(const std::string& title) {
  std::string name = title;
  if (!name.empty() && name.size() >= 2 && name[1] == '.') name.insert(name.begin(), '0');
  const size_t point = name.find('.');
  // Titles begin with "N. ", but a tag's text may come before the first point too: the whole name
  // is made safe, so a title can never name a file outside the output directory.
  if (point != std::string::npos) name[point] = '-';
  for (char& c : name) {
    if (Replaced(c)) c = '_';
  }
  return name;
}

std::string WavFilePath(const std::string& title, const std::string& dir) {
  const std::string name = WavBaseName(title);
  if (dir.empty()) return name + ".wav";
  if (dir.back() == '/') return dir + name + ".wav";
  return dir + "/" + name + ".wav";
}

int WavCreate(const std::string& path) {
  // A FIFO or a device that happens to have the name is not written into (nor waited for).
  const int fd = OpenRegularFile(path, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) return -1;
  const uint8_t zeros[44] = {};
  if (!WriteAll(fd, zeros, sizeof zeros)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WavAppend(int fd, const uint8_t* bytes, size_t count) {
  return WriteAll(fd, bytes, count);
}

void WavHeader(uint8_t h[44], uint32_t size, int rate, int channels, int bits) {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, size - 8);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint32_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(rate));
  Put32(h + 28, static_cast<uint32_t>(bits / 8 * rate * channels));
  Put16(h + 32, static_cast<uint32_t>(bits / 8 * channels));
  Put16(h + 34, static_cast<uint32_t>(bits));
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, size - 44);
}

void WavFinish(int fd, int rate, int channels, int bits) {
  struct stat st {};
  uint32_t size = 44;
  if (fstat(fd, &st) == 0 && st.st_size >= 44) size = static_cast<uint32_t>(st.st_size);
  uint8_t h[44];
  WavHeader(h, size, rate, channels, bits);
  if (lseek(fd, 0, SEEK_SET) == 0) WriteAll(fd, h, sizeof h);
  close(fd);
}

}  // namespace plovex
