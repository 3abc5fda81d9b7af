// The plug-in host with the small plug-ins of fixtures/: which files are probed for what, the
// libraries it refuses, a DSP plug-in's changes in the written samples, a visualization plug-in's
// data while playing and after stop, faults in every call leaving the player playing, and the
// general plug-ins' life.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_dispatch.h"
#include "commands/command_table.h"
#include "engine/audio_output.h"
#include "engine/engine_shell.h"
#include "engine/headless_host.h"
#include "engine/playback_control.h"
#include "engine/plugin_host.h"
#include "engine/wav_writer.h"
#include "platform/threads.h"
#include "plugins/dsp_plugin_host.h"
#include "plugins/general_plugins.h"
#include "plugins/plugin_files.h"
#include "plugins/plugin_front_end.h"
#include "plugins/plugin_host.h"
#include "plugins/vis_plugin_host.h"
#include "settings/plugin_page.h"
#include "settings/settings.h"
#include "tests/engine/engine_test_util.h"
#include "tests/engine/playback_probes.h"
#include "tests/plugins/fixtures/probe_state.h"
#include "tests/plugins/plugin_directory.h"
#include "tests/sources/encoded_formats.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

std::atomic<int> g_faults{0};
std::string g_lastReport;  // the last report's text (written by the reporting thread)

// The front end's side of a fault: counted instead of shown.
class CountingFrontEnd : public PluginFrontEnd {
 public:
  uintptr_t ParentWindow() override { return 0; }
  void ReportFault(const std::string& text) override {
    g_faults++;
    g_lastReport = text;
  }
};
CountingFrontEnd counting;

// The counters of a test plug-in. The test holds its own reference, so the library (and its
// counters) stays in memory while the host loads and unloads it.
ProbeState* Probe(const std::string& file) {
  void* h = dlopen((std::string(PLUGIN_TEST_DIR) + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) return nullptr;
  auto get = reinterpret_cast<ProbeState* (*)()>(dlsym(h, "probeState"));
  return get ? get() : nullptr;
}

ProbeState* FreshProbe(const std::string& file) {
  ProbeState* p = Probe(file);
  if (p) std::memset(p, 0, sizeof *p);
  return p;
}

int Read(const int& field) {
  return __atomic_load_n(&field, __ATOMIC_SEQ_CST);
}

std::vector<uint8_t> DecodeWithTool(const std::string& input) {
  const std::string cmd =
      std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode --raw '" + input + "' - 2>/dev/null";
  std::vector<uint8_t> out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineForTest();
    SetPluginDirectory(PLUGIN_TEST_DIR);
    SetPluginHost(&ThePluginHost());
    SetPluginPageHost(&ThePluginPage());
    SetPluginFrontEnd(&counting);
    g_faults = 0;
  }
  void TearDown() override {
    StopVisPlugin();
    Stop();
    UnloadDspPlugin();
    SetPluginFrontEnd(nullptr);
    SetPluginHost(nullptr);
  }
  static std::string ClipFile(const std::string& name, size_t bytes) {
    const std::string path = TestTempDir() + "/" + name;
    WriteWholeFile(path, ClipFrames(bytes));
    return path;
  }
  // Plays file into a WAV file and returns its samples (without the header).
  static std::vector<uint8_t> PlayToWav(const std::string& file) {
    settings.outputDevice.Set(OUTPUT_DEVICE_WAV);
    const std::string dir = TestTempDir() + "/wav/";
    fs::create_directories(dir);
    SetSettingsText(settings.wavOutputDir, dir);
    HeadlessClear();
    PlayEntry(file);
    EXPECT_TRUE(WaitFor([] { return EndOfTrackPosts() > 0; }, 60000)) << file;
    const std::string title = CurrentShellTexts().currentTitle;
    Stop();
    const auto bytes = ReadWholeFile(WavFilePath(title, dir));
    if (bytes.size() < 44) return {};
    return std::vector<uint8_t>(bytes.begin() + 44, bytes.end());
  }
  static bool HaveDecoder() {
    return fs::exists(std::string(PLOVEX_BINARY_DIR) + "/tools/plovex-decode");
  }
};

std::vector<std::string> Files(const std::vector<PluginLibraryInfo>& list) {
  std::vector<std::string> files;
  for (const auto& i : list) files.push_back(i.file);
  return files;
}

TEST_F(PluginHost, EachFileIsProbedOnlyForTheKindItsNameAllows) {
  // Neither prefix: both kinds. "vis_" never as DSP, "dsp_" never as visualization, "gen_" as
  // neither; wrong versions, missing modules in the header's eyes, no entry point and a file that
  // is no library at all are left out.
  EXPECT_EQ(Files(ListPluginLibraries(PLUGIN_VIS)),
            (std::vector<std::string>{"both_kinds.so", "vis_both.so", "vis_probe.so"}));
  EXPECT_EQ(Files(ListPluginLibraries(PLUGIN_DSP)),
            (std::vector<std::string>{"both_kinds.so", "dsp_both.so", "dsp_crash.so",
                                      "dsp_halve.so", "dsp_nomodule.so"}));
  const auto dsp = ListPluginLibraries(PLUGIN_DSP);
  EXPECT_EQ(dsp[3].label, "Test halver (dsp_halve.so)");

  std::vector<std::string> titles;
  ASSERT_EQ(ListPluginModules("vis_probe.so", PLUGIN_VIS, &titles), 0);
  EXPECT_EQ(titles.size(), 6u);
  EXPECT_EQ(titles[1], "1 wave");
  EXPECT_EQ(ListPluginModules("dsp_nomodule.so", PLUGIN_DSP, &titles), 0);
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(ListPluginModules("no_such.so", PLUGIN_DSP, &titles), -1);
  EXPECT_EQ(ListPluginModules("dsp_oldversion.so", PLUGIN_DSP, &titles), -1);
  EXPECT_EQ(ListPluginModules("vis_both.so", PLUGIN_DSP, &titles), 0)
      << "a chosen file is loaded as asked; only the directory scan looks at prefixes";
}

TEST_F(PluginHost, RefusedLibrariesLeaveNothingLoaded) {
  struct Case {
    const char* file;
    int module;
  };
  const Case cases[] = {{"no_such.so", 0},        {"dsp_garbage.so", 0},  {"notplugin.so", 0},
                        {"dsp_oldversion.so", 0}, {"dsp_nomodule.so", 0}, {"dsp_halve.so", 7},
                        {"vis_probe.so", 0}};
  ProbeState* old = FreshProbe("dsp_oldversion.so");
  ASSERT_NE(old, nullptr);
  for (const Case& c : cases) {
    SetSettingsText(settings.dspPluginFile, c.file);
    settings.dspPluginModule = static_cast<uint8_t>(c.module);
    ReloadDspPlugin();
    EXPECT_FALSE(DspPluginLoaded()) << c.file;
    SetDspFormat(2, 44100, 576);
    EXPECT_FALSE(DspPluginLoaded()) << c.file;
    // Configuring takes any module the library hands out; only the version goes unchecked there.
    if (std::string(c.file) != "dsp_oldversion.so") {
      EXPECT_EQ(ConfigurePluginModule(c.file, PLUGIN_DSP, c.module), -1) << c.file;
    }
  }
  EXPECT_EQ(Read(old->starts), 0) << "a library of the wrong version is never started";
  const Case vis[] = {{"no_such.so", 0},
                      {"dsp_garbage.so", 0},
                      {"notplugin.so", 0},
                      {"vis_probe.so", 6},
                      {"dsp_halve.so", 0}};
  for (const Case& c : vis) {
    SetSettingsText(settings.visPluginFile, c.file);
    settings.visPluginModule = static_cast<uint8_t>(c.module);
    StartVisPlugin();
    EXPECT_FALSE(IsVisPluginRunning()) << c.file;
  }
  EXPECT_EQ(g_faults.load(), 0);
}

TEST_F(PluginHost, DspPluginChangesTheWrittenSamplesSampleForSample) {
  if (!HaveDecoder()) GTEST_SKIP() << "no plovex-decode";
  const std::string file = ClipFile("dsp.mp3", 40000);
  const std::vector<uint8_t> plain = DecodeWithTool(file);
  ASSERT_GT(plain.size(), 10000u);
  ProbeState* p = FreshProbe("dsp_halve.so");
  ASSERT_NE(p, nullptr);
  // A file name in the plug-in directory, and a full path, name the same library.
  for (const std::string& name :
       {std::string("dsp_halve.so"), std::string(PLUGIN_TEST_DIR) + "/dsp_halve.so"}) {
    SetSettingsText(settings.dspPluginFile, name);
    settings.dspPluginModule = 0;
    ReloadDspPlugin();  // as applying the preferences does
    const std::vector<uint8_t> out = PlayToWav(file);
    ASSERT_EQ(out.size(), plain.size()) << name;
    size_t differ = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
      const int16_t in = static_cast<int16_t>(plain[i] | plain[i + 1] << 8);
      const int16_t got = static_cast<int16_t>(out[i] | out[i + 1] << 8);
      if (got != static_cast<int16_t>(in >> 1)) ++differ;
    }
    EXPECT_EQ(differ, 0u) << name;
    EXPECT_TRUE(DspPluginLoaded());
  }
  EXPECT_EQ(Read(p->starts), 2) << "loaded again for the second name";
  EXPECT_GT(Read(p->spectrumHooks), 0) << "Layer III passes its spectrum";
  const int granuleBytes = 576 * 2 * Read(p->lastChannels);
  EXPECT_EQ(Read(p->sampleHooks), 2 * static_cast<int>(plain.size() / granuleBytes))
      << "one sample hook per granule";
  EXPECT_EQ(Read(p->lastBlock), 576);
  EXPECT_GT(Read(p->lastRate), 0);
  UnloadDspPlugin();
  EXPECT_EQ(Read(p->finishes), 2);
  EXPECT_FALSE(DspPluginLoaded());
}

TEST_F(PluginHost, LayerTwoPassesItsSubbandSamples) {
  const std::string file = std::string(PLOVEX_VECTORS_DIR) + "/l2-fl10.bit";
  if (!fs::exists(file)) GTEST_SKIP() << "no conformance vectors";
  ProbeState* p = FreshProbe("dsp_halve.so");
  SetSettingsText(settings.dspPluginFile, "dsp_halve.so");
  PlayToWav(file);
  EXPECT_GT(Read(p->subbandHooks), 0);
  EXPECT_EQ(Read(p->spectrumHooks), 0);
  EXPECT_EQ(Read(p->sampleHooks), 2 * Read(p->subbandHooks)) << "two granules per Layer II frame";
}

// FLAC, Vorbis and Opus have no subbands and no spectral lines of their own: the spectrum hook
// gets the spectrum the analyzer shows, worked out from each granule's samples, once per granule
// as the sample hook; the subband hook is never called.
TEST_F(PluginHost, LibraryFormatsPassTheSpectrumOfTheirSamples) {
  if (!testing::HaveFormatTools()) GTEST_SKIP() << "sox, flac, oggenc or opusenc missing";
  const std::string dir = TestTempDir() + "/dsp_formats";
  fs::create_directories(dir);
  const std::string wav = testing::MakeSignal(dir, "tone", 44100, 16, 2, 1.0);
  ASSERT_FALSE(wav.empty());
  ASSERT_TRUE(testing::Shell("cd '" + dir + "' && flac -s tone.wav && oggenc -Q tone.wav && " +
                             "opusenc --quiet tone.wav tone.opus"));
  for (const char* name : {"tone.flac", "tone.ogg", "tone.opus"}) {
    SCOPED_TRACE(name);
    ProbeState* p = FreshProbe("dsp_halve.so");
    ASSERT_NE(p, nullptr);
    SetSettingsText(settings.dspPluginFile, "dsp_halve.so");
    ReloadDspPlugin();
    const std::vector<uint8_t> out = PlayToWav(dir + "/" + name);
    ASSERT_FALSE(out.empty());
    const int granules = (static_cast<int>(out.size()) / 4 + 575) / 576;
    EXPECT_EQ(Read(p->sampleHooks), granules);
    EXPECT_EQ(Read(p->spectrumHooks), granules);
    EXPECT_EQ(Read(p->spectraWithData), granules) << "a tone on the left, noise on the right";
    EXPECT_EQ(Read(p->subbandHooks), 0);
    UnloadDspPlugin();
  }
}

TEST_F(PluginHost, ChoosingADspPluginWhilePlayingTakesEffectOnTheDecodeThread) {
  ResetEngineForTest(false);
  ProbeState* p = FreshProbe("dsp_halve.so");
  PlayEntry(ClipFile("reload.mp3", 200000));
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_FALSE(DspPluginLoaded());
  SetSettingsText(settings.dspPluginFile, "dsp_halve.so");
  RequestDspReload();
  EXPECT_TRUE(WaitFor([p] { return Read(p->sampleHooks) > 0; }, 30000));
  EXPECT_TRUE(DspPluginLoaded());
  Stop();
}

TEST_F(PluginHost, AFaultInAnyDspCallUnloadsThePluginAndTheAudioGoesOnUnchanged) {
  if (!HaveDecoder()) GTEST_SKIP() << "no plovex-decode";
  const std::string file = ClipFile("crash.mp3", 40000);
  const std::vector<uint8_t> plain = DecodeWithTool(file);
  const char* where[] = {"sample hook", "spectrum hook", "start", "format", "", "stack"};
  ProbeState* p = FreshProbe("dsp_crash.so");
  ASSERT_NE(p, nullptr);
  for (int module : {0, 1, 2, 3, 5}) {
    g_faults = 0;
    ResetEngineForTest();
    SetSettingsText(settings.dspPluginFile, "dsp_crash.so");
    settings.dspPluginModule = static_cast<uint8_t>(module);
    const std::vector<uint8_t> out = PlayToWav(file);
    EXPECT_EQ(out, plain) << where[module];
    EXPECT_EQ(EndOfTrackPosts(), 1) << where[module] << ": played to the end";
    EXPECT_EQ(g_faults.load(), 1) << where[module];
    EXPECT_FALSE(DspPluginLoaded()) << where[module];
    EXPECT_NE(g_lastReport.find(std::string(PLUGIN_TEST_DIR) + "/dsp_crash.so made "),
              std::string::npos)
        << g_lastReport;
    EXPECT_EQ(settings.dspPluginFile[0], 0) << where[module] << ": the choice is cleared";
  }
  EXPECT_EQ(ConfigurePluginModule("dsp_crash.so", PLUGIN_DSP, 4), 1);
  EXPECT_EQ(ConfigurePluginModule("dsp_crash.so", PLUGIN_DSP, 0), 0);
  EXPECT_EQ(Read(p->configures), 2);
}

class VisPluginPlaying : public PluginHost {
 protected:
  void SetUp() override {
    PluginHost::SetUp();
    ResetEngineForTest(false);  // the simulated device plays in real time
    probe = FreshProbe("vis_probe.so");
    ASSERT_NE(probe, nullptr);
    SetSettingsText(settings.visPluginFile, "vis_probe.so");
  }
  void StartModule(int module) {
    SetSettingsText(settings.visPluginFile, "vis_probe.so");
    settings.visPluginModule = static_cast<uint8_t>(module);
    StartVisPlugin();
  }
  ProbeState* probe = nullptr;
};

TEST_F(VisPluginPlaying, SeesDataWhilePlayingAndOneZeroedPassAfterStop) {
  StartModule(0);
  ASSERT_TRUE(IsVisPluginRunning());
  SleepMs(100);
  EXPECT_EQ(Read(probe->draws), 0) << "nothing to draw before playback";
  PlayEntry(ClipFile("vis.mp3", 200000));
  ASSERT_TRUE(PlaybackPlaying());
  EXPECT_TRUE(WaitFor([this] { return Read(probe->drawsWithData) >= 5; }, 30000));
  EXPECT_EQ(Read(probe->lastRate), PlaybackSampleRate());
  Stop();
  ASSERT_TRUE(WaitFor([this] { return Read(probe->zeroDraws) >= 1; }, 30000));
  const int draws = Read(probe->draws);
  SleepMs(200);
  EXPECT_EQ(Read(probe->draws), draws) << "no more passes while stopped";
  EXPECT_EQ(Read(probe->drawsSinceZero), 0) << "the last pass saw zeros";
  StopVisPlugin();
  EXPECT_FALSE(IsVisPluginRunning());
  EXPECT_EQ(Read(probe->finishes), 1);
}

TEST_F(VisPluginPlaying, AModuleWithoutSpectrumGetsTheWaveformAtTheStartOfEachSlot) {
  StartModule(1);
  PlayEntry(ClipFile("wave.mp3", 200000));
  EXPECT_TRUE(WaitFor([this] { return Read(probe->waveOnlyOk) == 1; }, 30000));
  Stop();
}

TEST_F(VisPluginPlaying, FaultsInStartDrawAndFinishLeaveThePlayerPlaying) {
  PlayEntry(ClipFile("faults.mp3", 400000));
  ASSERT_TRUE(PlaybackPlaying());
  const char* where[] = {"start", "draw", "finish"};
  for (int i = 0; i < 3; ++i) {
    g_faults = 0;
    StartModule(2 + i);
    if (i == 2) {
      ASSERT_TRUE(WaitFor([this] { return Read(probe->draws) > 0; }, 30000));
      StopVisPlugin();
    }
    EXPECT_TRUE(WaitFor([] { return !IsVisPluginRunning(); }, 30000)) << where[i];
    EXPECT_TRUE(WaitFor([] { return g_faults.load() >= 1; }, 30000)) << where[i];
    EXPECT_TRUE(PlaybackPlaying()) << where[i];
    // Turned off and told once, naming the file and what it did; the saved choice is cleared.
    EXPECT_EQ(g_faults.load(), 1) << where[i];
    EXPECT_NE(g_lastReport.find(std::string(PLUGIN_TEST_DIR) + "/vis_probe.so made a bad memory "
                                "access (SIGSEGV) in its " + where[i] + " function"),
              std::string::npos)
        << g_lastReport;
    EXPECT_EQ(settings.visPluginFile[0], 0) << where[i];
  }
  // The player goes on: a good module runs after the faulty ones.
  StartModule(0);
  EXPECT_TRUE(WaitFor([this] { return Read(probe->drawsWithData) > 0; }, 30000));
  EXPECT_TRUE(PlaybackPlaying());
}

TEST_F(VisPluginPlaying, ANonZeroDrawStopsThePlugin) {
  StartModule(5);
  PlayEntry(ClipFile("three.mp3", 200000));
  EXPECT_TRUE(WaitFor([] { return !IsVisPluginRunning(); }, 30000));
  EXPECT_EQ(Read(probe->draws), 3);
  EXPECT_EQ(Read(probe->finishes), 1);
  EXPECT_TRUE(PlaybackPlaying());
}

TEST_F(VisPluginPlaying, TheStartStopCommandTogglesThePlugin) {
  settings.visPluginModule = 0;
  DispatchCommand(CMD_VIS_PLUGIN);
  EXPECT_TRUE(IsVisPluginRunning());
  EXPECT_TRUE(WaitFor([this] { return Read(probe->starts) == 1; }, 30000));
  DispatchCommand(CMD_VIS_PLUGIN);
  EXPECT_FALSE(IsVisPluginRunning());
  EXPECT_EQ(Read(probe->finishes), 1);
}

TEST_F(PluginHost, ThePreferencesPageReachesTheHost) {
  PluginPageHost& page = PluginPage();
  ASSERT_EQ(&page, &ThePluginPage());
  const auto vis = page.VisLibraries();
  ASSERT_EQ(vis.size(), 3u);
  EXPECT_EQ(vis[2].shown, "Test probe (vis_probe.so)");
  EXPECT_EQ(page.DspModules("dsp_crash.so").size(), 6u);
  EXPECT_EQ(page.ConfigureDsp("dsp_crash.so", 4), PLUGIN_FAULT);
  EXPECT_EQ(page.ConfigureDsp("dsp_crash.so", 0), PLUGIN_CONFIGURED);
  EXPECT_EQ(page.ConfigureVis("no_such.so", 0), PLUGIN_LOAD_ERROR);
  // Test starts the chosen module and keeps the stored choice.
  SetSettingsText(settings.visPluginFile, "vis_both.so");
  page.TestVis("vis_probe.so", 1, 2);
  EXPECT_TRUE(IsVisPluginRunning());
  EXPECT_EQ(VisPluginWaveChannels(), 2) << "module 1 runs";
  EXPECT_STREQ(settings.visPluginFile, "vis_both.so");
  EXPECT_EQ(settings.visPluginModule, 0);
  StopVisPlugin();
  // A new DSP choice while stopped is loaded at once.
  SetSettingsText(settings.dspPluginFile, "dsp_halve.so");
  page.ReloadDsp();
  EXPECT_TRUE(DspPluginLoaded());
}

TEST_F(PluginHost, GeneralPluginsThatStartAreKeptUntilExit) {
  ProbeState* keep = FreshProbe("gen_keep.so");
  ProbeState* decline = FreshProbe("gen_decline.so");
  ProbeState* old = FreshProbe("gen_old.so");
  ASSERT_TRUE(keep && decline && old);
  LoadGeneralPlugins();
  EXPECT_EQ(GeneralPluginTitles(), (std::vector<std::string>{"Keeper"}));
  EXPECT_EQ(Read(keep->starts), 1);
  EXPECT_EQ(Read(keep->lastBlock), 1) << "the record got its library handle before start";
  EXPECT_EQ(Read(decline->starts), 1);
  EXPECT_EQ(Read(old->starts), 0) << "a record of version 15 is never started";
  LoadGeneralPlugins();
  EXPECT_EQ(Read(keep->starts), 1) << "loaded once per run";
  EXPECT_EQ(ConfigureGeneralPlugin(0), 0);
  EXPECT_EQ(Read(keep->configures), 1);
  EXPECT_EQ(ConfigureGeneralPlugin(1), -1);
  UnloadGeneralPlugins();
  EXPECT_EQ(Read(keep->finishes), 1);
  EXPECT_EQ(Read(decline->finishes), 0);
  EXPECT_TRUE(GeneralPluginTitles().empty());
}

// A folder of its own for one test's plug-ins, with copies of the fixtures named, and the first
// `cut` bytes of a real plug-in under each name of `cutNames` (a file cut short).
std::string PluginFolder(const std::string& name, const std::vector<std::string>& fixtures,
                         const std::vector<std::string>& cutNames = {}) {
  const std::string dir = TestTempDir() + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const std::string& f : fixtures) {
    const bool faulty = fs::exists(std::string(PLUGIN_FAULTY_DIR) + "/" + f);
    fs::copy_file(std::string(faulty ? PLUGIN_FAULTY_DIR : PLUGIN_TEST_DIR) + "/" + f,
                  dir + "/" + f);
  }
  const auto whole = ReadWholeFile(std::string(PLUGIN_TEST_DIR) + "/dsp_halve.so");
  for (const std::string& c : cutNames)
    WriteWholeFile(dir + "/" + c, std::vector<uint8_t>(whole.begin(), whole.begin() + 3000));
  return dir;
}

// Plug-ins that fault while they are loaded (a module pointer that leads nowhere) or cannot be
// loaded safely (a file cut short, which faulted inside the loader): each is turned off, its saved
// choice cleared, and the user told once, naming the file and what it did; loading again (the
// next track, the next start) does nothing more.
TEST_F(PluginHost, PluginsThatFaultWhileLoadingAreTurnedOffAndToldOnce) {
  const std::string dir =
      PluginFolder("loading", {"dsp_badmodule.so", "vis_badmodule.so"}, {"dsp_cut.so", "vis_cut.so"});
  SetPluginDirectory(dir);
  struct Case {
    const char* file;
    bool vis;
    const char* said;
  };
  const Case cases[] = {
      {"dsp_badmodule.so", false,
       "made a bad memory access (SIGSEGV) while it was being loaded. It is turned off."},
      {"vis_badmodule.so", true,
       "made a bad memory access (SIGSEGV) while it was being loaded. It is turned off."},
      {"dsp_cut.so", false, "was not loaded: the file is cut short. It is turned off."},
      {"vis_cut.so", true, "was not loaded: the file is cut short. It is turned off."},
  };
  for (const Case& c : cases) {
    g_faults = 0;
    char* choice = c.vis ? settings.visPluginFile : settings.dspPluginFile;
    for (int pass = 0; pass < 2; ++pass) {
      SetSettingsText(c.vis ? settings.visPluginFile : settings.dspPluginFile,
                      pass == 0 ? c.file : "");
      if (c.vis) {
        StartVisPlugin();
        EXPECT_FALSE(IsVisPluginRunning()) << c.file;
      } else {
        SetDspFormat(2, 44100, 576);  // as the start of a track does
        EXPECT_FALSE(DspPluginLoaded()) << c.file;
      }
      EXPECT_EQ(choice[0], 0) << c.file << ": the saved choice is cleared";
    }
    EXPECT_EQ(g_faults.load(), 1) << c.file << ": told once";
    EXPECT_NE(g_lastReport.find(dir + "/" + c.file + " " + c.said), std::string::npos)
        << g_lastReport;
  }
  // The preferences page: files cut short are not listed; a bad module pointer faults (caught)
  // when its modules are listed or configured.
  EXPECT_EQ(Files(ListPluginLibraries(PLUGIN_DSP)), (std::vector<std::string>{"dsp_badmodule.so"}));
  EXPECT_EQ(Files(ListPluginLibraries(PLUGIN_VIS)), (std::vector<std::string>{"vis_badmodule.so"}));
  std::vector<std::string> titles;
  EXPECT_EQ(ListPluginModules("vis_badmodule.so", PLUGIN_VIS, &titles), -1);
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(ConfigurePluginModule("dsp_badmodule.so", PLUGIN_DSP, 0), 1) << "a fault";
  EXPECT_EQ(ConfigurePluginModule("dsp_cut.so", PLUGIN_DSP, 0), -1) << "not loaded";
}

// General plug-ins: one faulting in its start and one cut short are each reported once and left
// out; the good one beside them loads, starts and finishes as always.
TEST_F(PluginHost, GeneralPluginsThatFaultOrAreCutShortAreLeftOut) {
  ProbeState* keep = FreshProbe("gen_keep.so");
  ASSERT_NE(keep, nullptr);
  const std::string dir = PluginFolder("general", {"gen_faultstart.so", "gen_keep.so"}, {"gen_cut.so"});
  SetPluginDirectory(dir);
  LoadGeneralPlugins();
  EXPECT_EQ(GeneralPluginTitles(), (std::vector<std::string>{"Keeper"}));
  EXPECT_EQ(g_faults.load(), 2);
  UnloadGeneralPlugins();
  EXPECT_EQ(g_faults.load(), 2);
}

// The one check of every plug-in file: a file or folder on its path that another user may write
// is refused, naming it (as ssh refuses keys); a folder others may write with the sticky bit (as
// /tmp) is not; a relative name (the current folder) is never searched.
TEST_F(PluginHost, PluginsInFoldersOthersMayWriteAreRefused) {
  const std::string dir = PluginFolder("modes", {"dsp_halve.so"});
  const std::string file = dir + "/dsp_halve.so";
  EXPECT_EQ(PluginFileRefusal(file), "");
  struct Case {
    mode_t folder, plugin;
    const char* said;  // "" when it may load
  };
  const Case cases[] = {
      {0755, 0644, ""},
      {0777, 0644, "the folder DIR may be changed by other users"},
      {0775, 0644, "the folder DIR may be changed by other users"},
      {01777, 0644, ""},  // sticky: nobody else may replace what is ours in it
      {0755, 0666, "the file FILE may be changed by other users"},
      {0755, 0664, "the file FILE may be changed by other users"},
  };
  SetPluginDirectory(dir);
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(dir.c_str(), c.folder), 0);
    ASSERT_EQ(chmod(file.c_str(), c.plugin), 0);
    std::string said = c.said;
    if (said.find("DIR") != std::string::npos) said.replace(said.find("DIR"), 3, dir);
    if (said.find("FILE") != std::string::npos) said.replace(said.find("FILE"), 4, file);
    EXPECT_EQ(PluginFileRefusal(file), said) << std::oct << c.folder << " " << c.plugin;
    // Loading it as the DSP plug-in refuses it the same way, once, and clears the choice.
    g_faults = 0;
    SetSettingsText(settings.dspPluginFile, "dsp_halve.so");
    ReloadDspPlugin();
    EXPECT_EQ(DspPluginLoaded(), said.empty()) << std::oct << c.folder << " " << c.plugin;
    EXPECT_EQ(g_faults.load(), said.empty() ? 0 : 1);
    if (!said.empty()) {
      EXPECT_NE(g_lastReport.find(file + " was not loaded: " + said), std::string::npos)
          << g_lastReport;
      EXPECT_EQ(settings.dspPluginFile[0], 0);
    }
    UnloadDspPlugin();
  }
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // A link to a plug-in in a folder others may write is refused too.
  const std::string open = TestTempDir() + "/open";
  fs::create_directories(open);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  fs::copy_file(file, open + "/dsp_halve.so", fs::copy_options::overwrite_existing);
  ASSERT_EQ(chmod((open + "/dsp_halve.so").c_str(), 0644), 0);
  fs::create_symlink(open + "/dsp_halve.so", dir + "/dsp_link.so");
  EXPECT_EQ(PluginFileRefusal(dir + "/dsp_link.so"),
            "the folder " + open + " may be changed by other users");
  // Relative names are never looked up in the current folder.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(PluginLibraryPath("./dsp_halve.so"), "");
  SetSettingsText(settings.dspPluginFile, "./dsp_halve.so");
  ReloadDspPlugin();
  EXPECT_FALSE(DspPluginLoaded());
  SetPluginDirectory("");
  EXPECT_EQ(PluginLibraryPath("dsp_halve.so"), "") << "no plug-in folder: no search at all";
}

// A DSP hook that never returns: the watchdog ends it, the plug-in is turned off with a message
// naming it, its choice cleared, playback is asked to stop, and the player's threads go on
// (the decode thread returns, a later stop and unload take no time).
TEST_F(PluginHost, AnEndlessHookIsEndedByTheWatchdog) {
  const std::string dir = PluginFolder("endless", {"dsp_endless.so"});
  SetPluginDirectory(dir);
  SetSettingsText(settings.dspPluginFile, "dsp_endless.so");
  ReloadDspPlugin();
  ASSERT_TRUE(DspPluginLoaded());
  HeadlessClear();
  int16_t pcm[576 * 2] = {};
  std::thread decode([&] { DspSampleHook(pcm); });  // as the decode thread calls it
  decode.join();  // without the watchdog, never
  EXPECT_FALSE(DspPluginLoaded());
  EXPECT_EQ(settings.dspPluginFile[0], 0);
  EXPECT_EQ(g_faults.load(), 1);
  EXPECT_NE(g_lastReport.find(dir + "/dsp_endless.so did not return in its sample hook within "),
            std::string::npos)
      << g_lastReport;
  bool stopAsked = false;
  for (const HeadlessPosted& p : HeadlessTakePosted())
    stopAsked |= p.message == static_cast<int>(WM_COMMAND) && p.wParam == 40047;
  EXPECT_TRUE(stopAsked) << "playback is stopped (the Stop command is posted)";
  DspSampleHook(pcm);  // nothing loaded: returns at once
  UnloadDspPlugin();
}

}  // namespace
}  // namespace plovex
