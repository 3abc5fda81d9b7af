// The sleep timer drives the player through the remote interface alone: loaded as a general
// plug-in beside a remote channel of this process, it asks the play state when its time is up and
// sends the command of the chosen action.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/protocol.h"
#include "platform/remote_channel.h"
#include "plugins/general_plugins.h"
#include "plugins/plugin_files.h"
#include "tests/plugins/plugin_directory.h"
#include "tests/system/test_runtime_dir.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

TEST(SleepTimer, WhenTimeIsUpItSendsTheChosenCommandThroughTheRemoteChannel) {
  TestRuntimeDir runtime;
  const fs::path dir = fs::path(runtime.path) / "program";
  fs::create_directories(dir / "config" / "plovex");
  fs::copy_file(fs::path(PLOVEX_BINARY_DIR) / "gen_sleeptimer.so", dir / "gen_sleeptimer.so");
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  SetPluginDirectory(dir.string());
  RemoteServer server;
  ASSERT_EQ(RemoteServerOpen(&server), 0);
  struct Case {
    int action;
    int status;  // what the player answers: 0 stopped, 1 playing, 3 paused
    std::vector<uint64_t> commands;
  };
  const Case cases[] = {{0, 1, {40147}}, {1, 1, {40047}}, {2, 1, {40046}},
                        {2, 3, {}},      {1, 0, {}},      {3, 0, {40001}}};
  for (const Case& c : cases) {
    {
      std::ofstream conf(dir / "config" / "plovex" / "gen_sleeptimer.conf");
      conf << "minutes=0.01\naction=" << c.action << "\nstartWithPlayer=1\n";
    }
    LoadGeneralPlugins();
    ASSERT_EQ(GeneralPluginTitles(), std::vector<std::string>{"Plovex sleep timer"});
    std::vector<uint64_t> commands;
    int statusAsked = 0;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(30000);
    Clock::time_point done{};  // all expected requests came; a little longer shows no more come
    while (Clock::now() < until &&
           (done == Clock::time_point{} || Clock::now() < done + std::chrono::milliseconds(300))) {
      if (done == Clock::time_point{} && statusAsked > 0 && commands.size() >= c.commands.size())
        done = Clock::now();
      RemoteServerDrain(&server, [&](const RemoteRequest& r) -> int32_t {
        if (r.message == WM_USER && r.lParam == 104) {
          ++statusAsked;
          return c.status;
        }
        if (r.message == WM_COMMAND) commands.push_back(r.wParam);
        return 0;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    UnloadGeneralPlugins();
    EXPECT_EQ(statusAsked, 1) << c.action << "/" << c.status;
    EXPECT_EQ(commands, c.commands) << c.action << "/" << c.status;
  }
  RemoteServerClose(&server);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace plovex
