// Turning names into playlist entries: files, locations, directory trees, multi-selections,
// playlist files and shortcuts, with the titles and length estimates they get.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plovex {

// One file or location. Locations are stored as written, other names as their absolute path
// against the current directory. Returns 0 when an entry was appended.
int PlaylistAddFile(std::string_view name);

// Names added in turn as PlaylistAddFile adds each: the same entries, titles and lengths, in the
// same order, with EntryAdded after each. nameAt(i, &name) gives the i-th of count names, or false
// when item i names nothing. The names are looked up on disk (and their tags read) on a few
// threads, nameAt too, so it may only read what stays unchanged during the add.
void PlaylistAddFiles(size_t count, const std::function<bool(size_t, std::string*)>& nameAt);

// Reads the ID3v1 tag of name and formats settings.titleFormat with it. Returns 0 with *title set
// when a tag was found, else 1. When the file opens, *length becomes the estimate from its size
// and first header (or 128 kbit/s), or stays as it was for a first header of bitrate index 0.
int ReadTagTitle(std::string_view name, std::string* title, int32_t* length);

// The tag fields a title format draws on (UTF-8).
struct TitleFields {
  std::string title, artist, album, year, comment, genre;
};
// Expands a title format: %1 artist, %2 title, %3 album, %4 year, %5 comment, %6 genre, %7 name,
// %8 directory, %9 extension of fileName, %% a '%'. Stops adding once the text reaches 221 bytes
// (a substitution begun below that is copied whole).
std::string FormatTitle(std::string_view format, const TitleFields& fields,
                        std::string_view fileName);

// The title of a FLAC or Ogg file's (or stream's) comments by settings.titleFormat, as
// ReadTagTitle gives it: 0 with *title set, or 1 when they name no title, artist or album.
struct SourceTags;
int TitleFromSourceTags(const SourceTags& tags, std::string_view name, std::string* title);

// The title for a name without adding anything: the tag's (when useTag), else the file's name
// without its extension, else the name itself. *length (optional) gets the estimate, or -1.
std::string TitleForName(std::string_view name, bool useTag, int32_t* length = nullptr);
// Rebuilds one entry's title from its file, always trying the tag; the length stays.
void PlaylistRefreshTitle(int32_t index);
// Rebuilds the title of every entry of that file (its tag was saved or removed); returns how
// many entries it has.
int PlaylistRefreshTitlesOf(std::string_view file);

// The extensions a folder's files are added by, in this order.
inline constexpr const char* PLAYABLE_EXTENSIONS[] = {".mp3", ".mp2", ".flac",
                                                      ".ogg", ".oga", ".opus"};

// A directory tree: its files of each of PLAYABLE_EXTENSIONS in turn (".mp3" first), then each
// subdirectory in turn, depth first; names matched without regard to case, each listing in sorted
// order. Each real directory (by device and inode) is walked once, however many links lead to it;
// the kernel's pseudo file systems (/proc, /sys, ...) are not entered. PlaylistStopAdding ends the
// walk early.
void PlaylistAddDirectory(std::string_view directory);
// Ends the add in progress, keeping what it added so far: its directory walk, and every walk and
// selection it goes on to (Stop and exit ask for it while a long add runs). With no add in
// progress it does nothing. Safe from a signal handler.
void PlaylistStopAdding();
// True when PlaylistStopAdding ended the add in progress, or else the last one; a caller adding
// several names stops at the one that was stopped and leaves out what would have followed.
bool PlaylistAddStopped();

// One add for as long as it lives: the outermost of nested ones forgets the stop of an earlier add.
// PlaylistAddAny and PlaylistAddDirectory open one; so does every wait
// cursor (a playlist file loaded is one add).
class AddingScope {
 public:
  AddingScope();
  ~AddingScope();
  AddingScope(const AddingScope&) = delete;
  AddingScope& operator=(const AddingScope&) = delete;
};
// Any name: a resolved ".lnk" shortcut (when resolveShortcuts), a directory, a playlist (loaded
// with mode), or a file or location.
void PlaylistAddAny(std::string_view name, int mode, bool resolveShortcuts = true);

// A ".lnk" file read as a Shell Link file: *target becomes its local base path. Returns 1 on
// success, 0 on failure. Symbolic links need nothing: the file system follows them.
int ResolveShortcut(std::string_view shortcutPath, std::string* target);

}  // namespace plovex
