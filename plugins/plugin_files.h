// Where plug-ins come from: the shared objects in the program's directory, the probing of a
// library for the visualization and DSP entry points, and the lists the preferences show.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fault_guard.h"
#include "platform/shared_library.h"

namespace plovex {

// The folders plug-ins are looked for in, in order, each absolute: a portable copy's own folder;
// for an installed copy the user's own ($XDG_DATA_HOME/plovex/plugins, default
// ~/.local/share/plovex/plugins) and then the bundled ones of its prefix (lib/plovex/plugins
// beside bin/). Never the current folder. Tests make it one folder of their own
// (tests/plugins/plugin_directory.h).
std::vector<std::string> PluginDirectories();
// A configured library: a name without '/' is the first of that name in the plug-in folders (in
// the first folder when none holds it); a full path is taken as it stands. "" for an empty name,
// a relative path (the current folder is never searched) and a name with no plug-in folder.
std::string PluginLibraryPath(const std::string& name);

// The one check every plug-in file passes before it is loaded, whichever folder it was found in:
// a full path to a regular file that, and every folder above it, belongs to this user or root
// and no one else may write (as ssh treats its keys); a folder others may write is accepted
// only with the sticky bit (as /tmp has it), which keeps them from replacing what is ours in it.
// "" when it may be loaded; else why not, in words for the user. LoadPluginLibrary then checks
// that its ELF headers lie inside the file (a file cut short would fault in the loader).
std::string PluginFileRefusal(const std::string& path);

// Loads a plug-in library after PluginFileRefusal. 0; -1 when it cannot be loaded (missing, or
// the loader refused it: left silently, as always); -2 when it was refused, with *why (when
// given) saying why: the host then turns it off and tells the user.
int LoadPluginLibrary(const std::string& path, SharedLibrary* library, std::string* why);

// Runs f() under the fault guard, for every fault kind: 0, or the signal of the fault caught.
template <typename F>
int CallPluginGuarded(F&& f) {
  using Fn = std::remove_reference_t<F>;
  return CallGuarded([](void* context) { (*static_cast<Fn*>(context))(); }, &f,
                     FAULT_SEGV | FAULT_BUS | FAULT_ILL_FPE);
}

// A call that did not return in time, as PluginTroubleText's `signal`.
inline constexpr int PLUGIN_HUNG = -1;

// What the host says when it turns a plug-in off: the file, what happened and where.
// `signal` is the fault's signal, PLUGIN_HUNG, or 0 when the file was refused before it was
// loaded (`why`).
std::string PluginTroubleText(const std::string& path, int signal, const char* where,
                              const std::string& why = std::string());

// The shared objects of the plug-in folders whose names pass `wanted`, by full path: sorted by
// name within a folder, and a name found in an earlier folder hides the same name in later ones.
struct PluginFile {
  std::string name;  // the file name
  std::string path;  // in its folder
};
std::vector<PluginFile> ListPluginFiles(bool (*wanted)(const std::string& name));

enum PluginKind { PLUGIN_VIS = 1, PLUGIN_DSP = 2 };

struct PluginLibraryInfo {
  std::string file;   // the file name in the plug-in directory
  std::string title;  // the header's title
  std::string label;  // "title (file)", as the lists show it
};

// Every "*.so" of the plug-in directory with a valid header of that kind, sorted by name. A file
// whose name begins with "dsp_" is never probed for the visualization entry point, and one that
// begins with "vis_" never for the DSP entry point (any case); "gen_" files are general plug-ins.
std::vector<PluginLibraryInfo> ListPluginLibraries(PluginKind kind);
// The titles of the modules of a library (getModule 0, 1, ... until null); -1 when the library
// cannot be loaded, has no entry point or a wrong version.
int ListPluginModules(const std::string& file, PluginKind kind, std::vector<std::string>* titles);

// The preferences' Configure buttons: loads the library, takes module `index`, writes
// libraryInstance and parentWindow, calls its configure under the fault guard and unloads.
// 0 when done; -1 when the library, its entry point or the module is missing; 1 after a fault.
int ConfigurePluginModule(const std::string& file, PluginKind kind, int index);

// The message of a caught fault in plug-in code.
inline constexpr const char* PLUGIN_FAULT_TEXT =
    "Plug-in executed illegal operation.\nRestart of Plovex is recommended";
// What the preferences show when a chosen module cannot be loaded.
inline constexpr const char* PLUGIN_LOAD_ERROR_TEXT = "Error loading module";

}  // namespace plovex
