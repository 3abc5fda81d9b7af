/* The Plovex plug-in interface: visualization, DSP and general-purpose plug-ins.
 *
 * This header is all a plug-in needs; it builds as C (C99 or later) and as C++, and a plug-in
 * does not link against anything of the player. A plug-in is a shared object in the player's
 * program directory:
 *
 *   "vis_*.so"  probed for plovexVisGetHeader only          (visualization)
 *   "dsp_*.so"  probed for plovexDSPGetHeader only          (DSP)
 *   "gen_*.so"  loaded at start-up for plovexGetGeneralPurposePlugin (general purpose)
 *   any other "*.so" is probed for both the visualization and the DSP entry point.
 *
 * Names are matched without regard to letter case. The settings visPluginFile and dspPluginFile
 * name the chosen library (a file name in the program directory, or a full path).
 *
 * Every record is owned by the plug-in and stays valid while its library is loaded. Fields are in
 * the order given with native sizes: int is 32 bits, handles and pointers are pointer-sized. On a
 * 32-bit build the byte offsets noted beside the fields hold exactly (checked below).
 *
 * Threads, windows and faults:
 *  - configure() of every kind runs on the player's user-interface thread, where the player's Qt
 *    application runs: a plug-in built against the same Qt 6 may show Qt dialogs there (modal,
 *    closed before it returns). It must not keep Qt objects alive after configure() returns.
 *  - A visualization module's start(), draw() and finish() run on a thread of their own (the
 *    plug-in thread). Qt widgets cannot live on that thread. A plug-in that wants a window of its
 *    own opens its own display connection there (Xlib with XInitThreads, or any toolkit that allows
 *    a second thread) in start(), handles its window's events in draw(), and closes it in
 *    finish(). The host keeps no message queue for that thread: to stop itself (its window was
 *    closed), draw() returns non-zero.
 *  - DSP hooks run on the decode thread, inside decoding: they must be quick and must not block.
 *  - A fault (bad access, running out of stack, illegal instruction, arithmetic fault) in a
 *    visualization module's calls or in any configure() is caught: the player shows "Plug-in
 *    executed illegal operation.\nRestart of Plovex is recommended" and shuts the visualization
 *    plug-in down (after a fault in start() or draw() it still calls finish(), guarded too, then
 *    unloads the library). A fault in any call of a DSP module is caught as well: the same message
 *    shows, the module is not called again, its library is unloaded and the audio goes on
 *    unchanged. A caught fault leaves the plug-in's code by a long jump: its own locks and memory
 *    stay as the fault left them.
 *
 * parentWindow: the X11 window id of the player's main window when it runs on X11 (also under
 * XWayland), else 0. A plug-in may use it as the transient parent of its own windows
 * (XSetTransientForHint) or to place them beside the player; it cannot draw into it. To drive the
 * player (play, pause, stop, ask its state), use the remote interface below, from any thread
 * except the user-interface thread (the answer is made there).
 */
#ifndef PLOVEX_PLUGIN_H
#define PLOVEX_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The versions a header must carry (abiVersion). */
#define VIS_ABI_VERSION 0x101
#define DSP_ABI_VERSION 0x10
#define GENERAL_ABI_VERSION 0x10

/* Exported names of the entry points. */
#define VIS_ENTRY_NAME "plovexVisGetHeader"
#define DSP_ENTRY_NAME "plovexDSPGetHeader"
#define GENERAL_ENTRY_NAME "plovexGetGeneralPurposePlugin"

/* Marks a plug-in's entry point: exported by its plain name, visible outside the library. */
#ifdef __cplusplus
#define PLOVEX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define PLOVEX_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

struct VisModule;
struct DspModule;

/* ---- Visualization plug-ins ---------------------------------------------------------------- */

typedef struct VisHeader {
  int abiVersion;                            /* 0: VIS_ABI_VERSION */
  const char* title;                         /* 4: the library's description, for lists */
  struct VisModule* (*getModule)(int index); /* 8: module 0, 1, 2, ..., null past the last */
} VisHeader;

typedef struct VisModule {
  const char* title;      /* 0: module description (plug-in) */
  uintptr_t parentWindow; /* 4: the main window's X11 window id, or 0 (host) */
  void* libraryInstance;  /* 8: the library's handle as the host loaded it (host) */
  int sampleRate;         /* 12: output sample rate in Hz (host) */
  int channels;           /* 16: output channel count, 1 or 2 (host) */
  int lagMs;              /* 20: added to the output time when choosing the data (plug-in) */
  int intervalMs;         /* 24: pause between two draw() calls, in ms (plug-in) */
  int spectrumChannels;   /* 28: spectrum channels wanted: 0, 1 (mixed) or 2 (plug-in) */
  int waveChannels;       /* 32: waveform channels wanted: 0, 1 (mixed) or 2 (plug-in) */
  /* 36: spectrum per channel, 576 lines from low to high frequency, 0..255 (host) */
  unsigned char spectrum[2][576];
  /* 1188: waveform per channel, 576 samples as signed 8-bit values (host) */
  signed char waveform[2][576];
  /* 2340: shows the module's settings; user-interface thread (plug-in) */
  void (*configure)(struct VisModule* module);
  /* 2344: called first on the plug-in thread; 0 means ready (plug-in) */
  int (*start)(struct VisModule* module);
  /* 2348: draws spectrum and waveform; non-zero asks the host to stop the plug-in (plug-in) */
  int (*draw)(struct VisModule* module);
  /* 2352: called last on the plug-in thread (plug-in) */
  void (*finish)(struct VisModule* module);
} VisModule;

/* The entry point: PLOVEX_PLUGIN_EXPORT VisHeader* plovexVisGetHeader(void); */
typedef VisHeader* (*VisGetHeaderFunction)(void);

/* ---- DSP plug-ins -------------------------------------------------------------------------- */

typedef struct DspHeader {
  int abiVersion;                            /* 0: DSP_ABI_VERSION */
  const char* title;                         /* 4: the library's description, for lists */
  struct DspModule* (*getModule)(int index); /* 8: module 0, 1, 2, ..., null past the last */
} DspHeader;

typedef struct DspModule {
  const char* title;      /* 0: module description (plug-in) */
  uintptr_t parentWindow; /* 4: the main window's X11 window id, or 0 (host) */
  void* libraryInstance;  /* 8: the library's handle as the host loaded it (host) */
  int sampleRate;         /* 12: output sample rate in Hz (host) */
  int channels;           /* 16: output channel count, 1 or 2 (host) */
  int blockSamples;       /* 20: sample frames per granule: 576, or 288 at half rate (host) */
  /* 24: shows the module's settings; user-interface thread (plug-in) */
  void (*configure)(struct DspModule* module);
  /* 28: called once after loading; its result is not used (plug-in) */
  void (*start)(struct DspModule* module);
  /* 32: the host has written new sampleRate, channels and blockSamples (plug-in) */
  void (*formatChanged)(struct DspModule* module);
  /* 36: may change one granule's interleaved 16-bit PCM in place: blockSamples x channels
   * values (plug-in; may be null) */
  void (*sampleHook)(struct DspModule* module, short* pcm);
  /* 40: may change the Layer III spectrum in place: 2 x 576 floats, channel after channel, before
   * the equalizer and synthesis; for FLAC, Vorbis and Opus, the 576 lines the analyzer shows,
   * worked out from the granule's samples (changes reach the visualizations, not the sound)
   * (plug-in; may be null) */
  void (*spectrumHook)(struct DspModule* module, float* spectrum);
  /* 44: may change the Layer II subband samples in place: 2 x 32 x 36 floats (channel, subband,
   * slot), before synthesis; Layer II only (plug-in; may be null) */
  void (*subbandHook)(struct DspModule* module, float* samples);
  /* 48: called before the library is unloaded (plug-in) */
  void (*finish)(struct DspModule* module);
} DspModule;

/* The entry point: PLOVEX_PLUGIN_EXPORT DspHeader* plovexDSPGetHeader(void); */
typedef DspHeader* (*DspGetHeaderFunction)(void);

/* ---- General-purpose plug-ins -------------------------------------------------------------- */

/* Loaded once at start-up (files "gen_*.so"), told to finish at exit. start(), configure() and
 * finish() run on the user-interface thread. */
typedef struct GeneralPlugin {
  int abiVersion;          /* 0: GENERAL_ABI_VERSION (plug-in) */
  const char* title;       /* 4: description, for lists (plug-in) */
  int (*start)(void);      /* 8: called once after loading; 0 keeps the plug-in loaded (plug-in) */
  void (*configure)(void); /* 12: shows the plug-in's settings (plug-in) */
  void (*finish)(void);    /* 16: called once at exit, before unloading (plug-in) */
  uintptr_t parentWindow;  /* 20: the main window's X11 window id, or 0 (host) */
  void* libraryInstance;   /* 24: the library's handle as the host loaded it (host) */
} GeneralPlugin;

/* The entry point: PLOVEX_PLUGIN_EXPORT GeneralPlugin* plovexGetGeneralPurposePlugin(void); */
typedef GeneralPlugin* (*GeneralGetPluginFunction)(void);

/* ---- Layout check on 32-bit builds --------------------------------------------------------- */

#if UINTPTR_MAX == 0xFFFFFFFFu
#ifdef __cplusplus
#define PLOVEX_LAYOUT(type, field, at) static_assert(offsetof(type, field) == at, #field)
#else
#define PLOVEX_LAYOUT(type, field, at) _Static_assert(offsetof(type, field) == at, #field)
#endif
PLOVEX_LAYOUT(VisHeader, abiVersion, 0);
PLOVEX_LAYOUT(VisHeader, title, 4);
PLOVEX_LAYOUT(VisHeader, getModule, 8);
PLOVEX_LAYOUT(VisModule, title, 0);
PLOVEX_LAYOUT(VisModule, parentWindow, 4);
PLOVEX_LAYOUT(VisModule, libraryInstance, 8);
PLOVEX_LAYOUT(VisModule, sampleRate, 12);
PLOVEX_LAYOUT(VisModule, channels, 16);
PLOVEX_LAYOUT(VisModule, lagMs, 20);
PLOVEX_LAYOUT(VisModule, intervalMs, 24);
PLOVEX_LAYOUT(VisModule, spectrumChannels, 28);
PLOVEX_LAYOUT(VisModule, waveChannels, 32);
PLOVEX_LAYOUT(VisModule, spectrum, 36);
PLOVEX_LAYOUT(VisModule, waveform, 1188);
PLOVEX_LAYOUT(VisModule, configure, 2340);
PLOVEX_LAYOUT(VisModule, start, 2344);
PLOVEX_LAYOUT(VisModule, draw, 2348);
PLOVEX_LAYOUT(VisModule, finish, 2352);
PLOVEX_LAYOUT(DspHeader, getModule, 8);
PLOVEX_LAYOUT(DspModule, title, 0);
PLOVEX_LAYOUT(DspModule, parentWindow, 4);
PLOVEX_LAYOUT(DspModule, libraryInstance, 8);
PLOVEX_LAYOUT(DspModule, sampleRate, 12);
PLOVEX_LAYOUT(DspModule, channels, 16);
PLOVEX_LAYOUT(DspModule, blockSamples, 20);
PLOVEX_LAYOUT(DspModule, configure, 24);
PLOVEX_LAYOUT(DspModule, start, 28);
PLOVEX_LAYOUT(DspModule, formatChanged, 32);
PLOVEX_LAYOUT(DspModule, sampleHook, 36);
PLOVEX_LAYOUT(DspModule, spectrumHook, 40);
PLOVEX_LAYOUT(DspModule, subbandHook, 44);
PLOVEX_LAYOUT(DspModule, finish, 48);
PLOVEX_LAYOUT(GeneralPlugin, abiVersion, 0);
PLOVEX_LAYOUT(GeneralPlugin, title, 4);
PLOVEX_LAYOUT(GeneralPlugin, start, 8);
PLOVEX_LAYOUT(GeneralPlugin, configure, 12);
PLOVEX_LAYOUT(GeneralPlugin, finish, 16);
PLOVEX_LAYOUT(GeneralPlugin, parentWindow, 20);
PLOVEX_LAYOUT(GeneralPlugin, libraryInstance, 24);
#undef PLOVEX_LAYOUT
#endif

/* ---- The remote interface ------------------------------------------------------------------ */

/* The player answers requests on a Unix socket in the user's own directory:
 * "$XDG_RUNTIME_DIR/plovex/player-PID.sock", else "/tmp/plovex-UID/player-PID.sock". A request
 * is a window message: 40 bytes, all little-endian as the machine stores them: "PLVX", uint32
 * message, uint64 wParam, int64 lParam, uint32 flags (0), uint32 record size (0), uint64 0. The
 * answer is one int32 once the player's user-interface thread has handled it. Only processes of
 * the same user are answered. PlovexRemoteSend below does all this for a plug-in inside the
 * player. Commands are WM_COMMAND messages with the command id as wParam. */
#define PLOVEX_WM_COMMAND 273
#define PLOVEX_WM_USER 1024
#define PLOVEX_REQUEST_VERSION 0  /* WM_USER: answers 5890 */
#define PLOVEX_REQUEST_STATUS 104 /* WM_USER: 0 stopped, 1 playing, 3 paused */
#define PLOVEX_REQUEST_TIME 105   /* WM_USER, wParam 0: elapsed ms; 1: length in seconds */
#define PLOVEX_COMMAND_PREVIOUS 40044
#define PLOVEX_COMMAND_PLAY 40045
#define PLOVEX_COMMAND_PAUSE 40046
#define PLOVEX_COMMAND_STOP 40047
#define PLOVEX_COMMAND_NEXT 40048
#define PLOVEX_COMMAND_FADEOUT 40147

#ifndef PLOVEX_NO_REMOTE_HELPER
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

/* Sends one request to the player this plug-in runs in and waits for its answer. Returns 0 with
 * *result set, or -1 when the player cannot be reached. Never call it on the user-interface
 * thread (configure(), a general plug-in's start() and finish()): that thread makes the answer. */
static inline int PlovexRemoteSend(uint32_t message, uint64_t wParam, int64_t lParam,
                                   int32_t* result) {
  char path[sizeof(((struct sockaddr_un*)0)->sun_path)];
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  int attempt;
  for (attempt = 0; attempt < 2; ++attempt) {
    struct sockaddr_un addr;
    unsigned char request[40];
    uint32_t zero32 = 0;
    uint64_t zero64 = 0;
    int32_t answer = 0;
    size_t done = 0;
    int fd, n;
    if (attempt == 0) {
      if (!runtime || runtime[0] != '/') continue;
      n = snprintf(path, sizeof path, "%s/plovex/player-%ld.sock", runtime, (long)getpid());
    } else {
      n = snprintf(path, sizeof path, "/tmp/plovex-%ld/player-%ld.sock", (long)geteuid(),
                   (long)getpid());
    }
    if (n <= 0 || (size_t)n >= sizeof path) continue;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    memcpy(addr.sun_path, path, (size_t)n + 1);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
      close(fd);
      continue;
    }
    memcpy(request, "PLVX", 4);
    memcpy(request + 4, &message, 4);
    memcpy(request + 8, &wParam, 8);
    memcpy(request + 16, &lParam, 8);
    memcpy(request + 24, &zero32, 4);
    memcpy(request + 28, &zero32, 4);
    memcpy(request + 32, &zero64, 8);
    while (done < sizeof request) {
      ssize_t w = send(fd, request + done, sizeof request - done, MSG_NOSIGNAL);
      if (w <= 0) break;
      done += (size_t)w;
    }
    if (done != sizeof request) {
      close(fd);
      return -1;
    }
    done = 0;
    while (done < sizeof answer) {
      ssize_t r = recv(fd, (char*)&answer + done, sizeof answer - done, 0);
      if (r <= 0) break;
      done += (size_t)r;
    }
    close(fd);
    if (done != sizeof answer) return -1;
    if (result) *result = answer;
    return 0;
  }
  return -1;
}
#endif

#ifdef __cplusplus
}
#endif

#endif /* PLOVEX_PLUGIN_H */
