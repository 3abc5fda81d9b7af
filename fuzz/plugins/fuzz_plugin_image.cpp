// The check of a plug-in file's ELF headers before it is loaded: any bytes, and any file size at
// least as large as what was read. An image the check lets through has every program segment
// inside the file, which is what keeps the loader from reading past its end.
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/shared_library.h"

using namespace plovex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes say how much larger the file is than the part read.
  const uint64_t extra = static_cast<uint64_t>(data[0]) << 8 | data[1];
  const std::string_view head(reinterpret_cast<const char*>(data + 2), size - 2);
  const uint64_t fileSize = head.size() + extra;
  std::string why;
  const int r = SharedLibraryImageCheck(head, fileSize, &why);
  if (r < 0 || r > 2 || (r == 2) == why.empty()) __builtin_trap();
  if (r != 0) return 0;
  Elf64_Ehdr e;
  if (head.size() < sizeof e) __builtin_trap();
  std::memcpy(&e, head.data(), sizeof e);
  for (uint16_t i = 0; i < e.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, head.data() + e.e_phoff + static_cast<uint64_t>(i) * sizeof ph, sizeof ph);
    if (ph.p_type != PT_NULL && (ph.p_offset > fileSize || ph.p_filesz > fileSize - ph.p_offset))
      __builtin_trap();
  }
  return 0;
}
