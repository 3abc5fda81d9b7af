// Shared libraries loaded at run time (the plug-ins): load by path, look up an exported name,
// unload, and the check of a file's headers before it is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

struct SharedLibrary {
  void* handle = nullptr;
};

// Loads the library at path (a name without '/' is searched for as the system does). 0 on
// success; -1 when it cannot be loaded. Every symbol the library needs is resolved now, so a
// library with a missing dependency fails here, not in the middle of playback. Its own symbols
// stay private to it.
int LoadSharedLibrary(const std::string& path, SharedLibrary* library);
// The address of an exported name, or null (also for a library that is not loaded).
void* FindSharedSymbol(const SharedLibrary& library, const char* name);
// Unloads the library; safe on one that is not loaded.
void UnloadSharedLibrary(SharedLibrary* library);

// Whether a file's ELF headers describe an image that lies inside the file, checked before the
// loader maps it: `head` is the start of the file (as much of it as was read), `fileSize` its
// size. A shared object cut short would otherwise fault (SIGBUS) inside the loader, where no
// guard can catch it. 0 when it fits; 1 for a file that is no shared object of this processor
// at all (the loader refuses it cleanly); 2 for a damaged or cut-short one, with *why saying
// what is wrong, in words for the user.
int SharedLibraryImageCheck(std::string_view head, uint64_t fileSize, std::string* why);
// The same for a file: reads its headers.
int SharedLibraryFileCheck(const std::string& path, std::string* why);

}  // namespace plovex
