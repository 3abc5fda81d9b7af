#include "platform/shared_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plovex {

int LoadSharedLibrary(const std::string& path, SharedLibrary* library) {
  library->handle = nullptr;
  if (path.empty()) return -1;
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return -1;
  library->handle = h;
  return 0;
}

void* FindSharedSymbol(const SharedLibrary& library, const char* name) {
  if (!library.handle || !name) return nullptr;
  return dlsym(library.handle, name);
}

void UnloadSharedLibrary(SharedLibrary* library) {
  if (!library->handle) return;
  dlclose(library->handle);
  library->handle = nullptr;
}

namespace {

// Whether [offset, offset + size) lies inside a file of `limit` bytes, without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) {
  return offset <= limit && size <= limit - offset;
}

#if UINTPTR_MAX > 0xffffffffu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
constexpr unsigned char OWN_CLASS = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
constexpr unsigned char OWN_CLASS = ELFCLASS32;
#endif

}  // namespace

int SharedLibraryImageCheck(std::string_view head, uint64_t fileSize, std::string* why) {
  const auto damaged = [why](const char* text) {
    *why = text;
    return 2;
  };
  if (head.size() > fileSize) head = head.substr(0, fileSize);
  if (head.size() < sizeof(Ehdr) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return 1;
  Ehdr e;
  std::memcpy(&e, head.data(), sizeof e);
  if (e.e_ident[EI_CLASS] != OWN_CLASS) return 1;
  if (e.e_type != ET_DYN) return 1;
  if (e.e_phentsize != sizeof(Phdr) || e.e_phnum == 0)
    return damaged("its program headers are damaged");
  const uint64_t tableSize = static_cast<uint64_t>(e.e_phnum) * sizeof(Phdr);
  if (!Inside(e.e_phoff, tableSize, fileSize)) return damaged("the file is cut short");
  if (!Inside(e.e_phoff, tableSize, head.size())) return damaged("its program headers are damaged");
  for (uint16_t i = 0; i < e.e_phnum; ++i) {
    Phdr ph;
    std::memcpy(&ph, head.data() + e.e_phoff + static_cast<uint64_t>(i) * sizeof(Phdr), sizeof ph);
    // Every part the loader maps or reads must be in the file: past its end a read faults.
    if (ph.p_type == PT_NULL) continue;
    if (!Inside(ph.p_offset, ph.p_filesz, fileSize)) return damaged("the file is cut short");
    if (ph.p_type == PT_LOAD && ph.p_memsz < ph.p_filesz)
      return damaged("its program headers are damaged");
  }
  // The section table is not loaded, but it ends a whole file: a file cut there lost its tail.
  if (e.e_shoff != 0 &&
      !Inside(e.e_shoff, static_cast<uint64_t>(e.e_shnum) * e.e_shentsize, fileSize))
    return damaged("the file is cut short");
  return 0;
}

int SharedLibraryFileCheck(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 1;  // the loader says why
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *why = "it is not a regular file";
    return 2;
  }
  // The program headers follow the ELF header in every linker's output; 64 KB holds them.
  std::string head(static_cast<size_t>(std::min<off_t>(st.st_size, 64 * 1024)), '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  head.resize(got);
  return SharedLibraryImageCheck(head, static_cast<uint64_t>(st.st_size), why);
}

}  // namespace plovex
