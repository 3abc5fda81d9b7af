// The real player as separate processes: one player per program file, the hand-over of a second
// start, the terminal front end playing to the end and obeying its keys, the first run.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/command_line.h"
#include "platform/remote_channel.h"
#include "settings/settings.h"
#include "tests/system/test_process.h"
#include "tests/system/test_runtime_dir.h"
#include "tests/system/virtual_display.h"

extern char** environ;

namespace plovex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_THREAD__)
constexpr bool UNDER_THREAD_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool UNDER_THREAD_SANITIZER = true;
#else
constexpr bool UNDER_THREAD_SANITIZER = false;
#endif
#else
constexpr bool UNDER_THREAD_SANITIZER = false;
#endif

const std::string PLAYER = PLOVEX_BINARY_DIR "/plovex";
const std::string REMOTE = PLOVEX_BINARY_DIR "/tools/plovex-remote";

// A copy of the player in a folder of its own, with a configuration that writes WAV files.
struct Installation {
  fs::path dir;
  fs::path program;
  fs::path wavDir;
};

Installation Install(const fs::path& dir, const fs::path& wavDir, bool withConfig = true,
                     bool splash = false) {
  Installation inst{dir, dir / "plovex", wavDir};
  fs::create_directories(dir);
  fs::create_directories(wavDir);
  fs::copy_file(PLAYER, inst.program, fs::copy_options::overwrite_existing);
  std::ofstream((dir / PORTABLE_MARKER).string());  // its files beside it
  if (withConfig) {
    settings = DefaultSettings();
    settings.outputDevice.Set(-2);
    settings.showSplash = splash ? 1 : 0;
    SetSettingsText(settings.wavOutputDir, wavDir.string() + "/");
    settingsFiles = SettingsFileNamesFor((dir / "Plovex.").string());
    EXPECT_EQ(SettingsSave(), 0);
  }
  return inst;
}

struct Child {
  pid_t pid = -1;
  int exitCode = -1;
};

// Starts a program with stdin from /dev/null and stdout and stderr into `log`.
Child Spawn(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& log,
            bool offscreenWindow = false) {
  Child c;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (offscreenWindow) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int in = open("/dev/null", O_RDONLY);
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  c.pid = pid;
  return c;
}

// Waits for the child to end; false when it did not within the time (it is then killed).
bool Wait(Child* c, int timeoutMs) {
  auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(c->pid, &status, WNOHANG);
    if (r == c->pid) {
      c->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (Clock::now() > until) {
      kill(c->pid, SIGKILL);
      waitpid(c->pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs a program to its end; returns its exit code and the time it took.
int RunTimed(const std::vector<std::string>& args, const fs::path& cwd, const fs::path& log,
             double* ms) {
  auto start = Clock::now();
  Child c = Spawn(args, cwd, log);
  bool ended = Wait(&c, 20000);
  *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return ended ? c.exitCode : -1;
}

int Remote(const std::string& args) {
  std::string out;
  if (RunCommand(REMOTE + " " + args + " 2>/dev/null", &out) != 0) return -9999;
  return std::atoi(out.c_str());
}

// A program on a terminal of its own (100 x 30): what it shows is collected, keys are typed.
class Terminal {
 public:
  Terminal(const std::string& cwd, const std::vector<std::string>& args,
           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 30;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid_ > 0) reader_ = std::thread([this] { Read(); });
  }
  ~Terminal() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // Whether the text appears after `from` (a position in what the terminal showed so far).
  bool Shows(const std::string& text, size_t from = 0) {
    return WaitFor(
        [&] {
          std::lock_guard<std::mutex> hold(lock_);
          return screen_.find(text, from) != std::string::npos;
        },
        30000);
  }
  size_t Shown() {
    std::lock_guard<std::mutex> hold(lock_);
    return screen_.size();
  }
  std::string Screen() {
    std::lock_guard<std::mutex> hold(lock_);
    return screen_;
  }
  // Stops the terminal's foreground job as a signal from outside would.
  bool StopForeground() {
    const pid_t group = tcgetpgrp(master_);
    return group > 0 && killpg(group, SIGSTOP) == 0;
  }
  bool Type(const std::string& keys) {
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }
  // Waits for the program to end; its wait status, or -1 when it did not within 30 s.
  int Ended() {
    int status = 0;
    ended_ = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 30000);
    return ended_ ? status : -1;
  }

 private:
  void Read() {
    char buf[4096];
    while (!done_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      std::lock_guard<std::mutex> hold(lock_);
      screen_.append(buf, static_cast<size_t>(n));
    }
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::mutex lock_;
  std::string screen_;
  std::atomic<bool> done_{false};
  std::thread reader_;
};

// The saved playlist a player writes on request 120.
std::string SavedList(const Installation& inst) {
  if (Remote("save-playlist") == -9999) return "(no answer)";
  return ReadFile((inst.dir / "Plovex.pl").string());
}

class PlayerProcessTest : public ::testing::Test {
 protected:
  TestRuntimeDir runtime;
  fs::path music;
  fs::path log;
  void SetUp() override {
    if (access(PLAYER.c_str(), X_OK) != 0 || access(REMOTE.c_str(), X_OK) != 0)
      GTEST_SKIP() << "plovex or plovex-remote not built";
    music = runtime.path + "/music dir";
    fs::create_directories(music);
    // Two seconds each.
    for (const char* name : {"a.mp3", "b.mp3", "old.mp3"})
      WriteSilentMp3((music / name).string(), 77);
    log = runtime.path + "/log.txt";
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "player output:\n" << ReadFile(log.string()) << "\n";
  }
};

TEST_F(PlayerProcessTest, FirstStartWithNamesPlaysThemNotTheSavedListAndEnds) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  std::ofstream((inst.dir / "Plovex.pl").string()) << (music / "old.mp3").string() << "\r\n";
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "a.mp3", "b.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- a.wav"));
  EXPECT_TRUE(fs::exists(inst.wavDir / "02- b.wav"));
  EXPECT_FALSE(fs::exists(inst.wavDir / "01- old.wav")) << "the saved playlist was not loaded";
  EXPECT_GT(fs::file_size(inst.wavDir / "02- b.wav"), 44u + 77u * 1152u * 2u - 4608u);
  // The exit wrote the saved playlist, now holding what the command line added.
  std::string saved = ReadFile((inst.dir / "Plovex.pl").string());
  EXPECT_NE(saved.find("a.mp3"), std::string::npos) << saved;
  EXPECT_NE(saved.find("b.mp3"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("old.mp3"), std::string::npos) << saved;
}

// The options answer and end without starting a player: no channel, no configuration written,
// nothing taken as a file name. What they print goes where a shell user looks for it.
TEST_F(PlayerProcessTest, OptionsAnswerWithoutStartingAPlayer) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav", false);
  const std::string p = "'" + inst.program.string() + "'";
  struct Case {
    std::string args;
    int code;
    std::string out;  // the start of standard output
    std::string err;  // standard error, whole
  } cases[] = {
      {"--help", 0, "Usage: plovex [OPTION]...", ""},
      {"-h a.mp3", 0, "Usage: plovex [OPTION]...", ""},
      {"--version", 0, "Plovex 1.72\n", ""},
      {"-V", 0, "Plovex 1.72\n", ""},
      {"--bogus", 2, "", "plovex: unknown option '--bogus' (see plovex --help)\n"},
      {"a.mp3 -x", 2, "", "plovex: unknown option '-x' (see plovex --help)\n"},
      {"--console --bogus a.mp3", 2, "", "plovex: unknown option '--bogus' (see plovex --help)\n"},
  };
  const std::string err = runtime.path + "/stderr.txt";
  for (const Case& c : cases) {
    std::string out;
    const int code = RunCommand("cd '" + music.string() + "' && timeout 20 " + p + " " + c.args +
                                    " </dev/null 2>'" + err + "'",
                                &out);
    EXPECT_EQ(code, c.code) << c.args;
    EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.args << ": " << out;
    if (c.out.empty()) {
      EXPECT_EQ(out, "") << c.args;
    }
    EXPECT_EQ(ReadFile(err), c.err) << c.args;
  }
  EXPECT_FALSE(fs::exists(inst.dir / "Plovex.cf")) << "no player started";
  EXPECT_NE(Remote("version"), 5890);
}

// A file named like an option is played when "--" or "./" says it is a name.
TEST_F(PlayerProcessTest, FileNamedLikeAnOptionIsReachedAfterTheEndOfOptions) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  fs::copy_file(music / "a.mp3", music / "-x.mp3");
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "--", "-x.mp3", "./-x.mp3"}, music, log,
                     &ms),
            0);
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- -x.wav"));
  EXPECT_TRUE(fs::exists(inst.wavDir / "02- -x.wav"));
}

// The WAV output runs out of disk part-way (a 64 KB file system): the terminal says which file and
// why, the list does not go on to the next name, and the player ends with 1. The short file keeps
// what was written, with a header that matches it.
TEST_F(PlayerProcessTest, WavOutputThatRunsOutOfDiskIsReported) {
  const fs::path wav = runtime.path + "/small";
  Installation inst = Install(runtime.path + "/inst", wav);
  if (std::system(
          ("mount -t tmpfs -o size=64k tmpfs '" + wav.string() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  double ms = 0;
  const int code =
      RunTimed({inst.program.string(), "--console", "a.mp3", "b.mp3"}, music, log, &ms);
  const bool aExists = fs::exists(wav / "01- a.wav");
  const bool bExists = fs::exists(wav / "02- b.wav");
  const uintmax_t aSize = aExists ? fs::file_size(wav / "01- a.wav") : 0;
  std::system(("umount '" + wav.string() + "'").c_str());
  EXPECT_EQ(code, 1);
  const std::string said = ReadFile(log.string());
  EXPECT_NE(said.find("Error: Could not write the WAV file " + (wav / "01- a.wav").string() +
                      ":\nNo space left on device"),
            std::string::npos)
      << said;
  EXPECT_TRUE(aExists);
  EXPECT_GT(aSize, 44u);
  EXPECT_FALSE(bExists) << "the list stopped at the failure";
}

// Special files given as a track, a playlist or the configuration file never block the player: a
// FIFO nobody writes to and /dev/zero are skipped with the reason, the real file plays, and a FIFO
// in the configuration file's place counts as no configuration.
TEST_F(PlayerProcessTest, SpecialFilesNeverBlock) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  ASSERT_EQ(mkfifo((music / "pipe.mp3").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((music / "pipe.m3u").c_str(), 0600), 0);
  double ms = 0;
  EXPECT_EQ(
      RunTimed({inst.program.string(), "--console", "pipe.mp3", "/dev/zero", "pipe.m3u", "a.mp3"},
               music, log, &ms),
      0);
  EXPECT_LT(ms, 10000);
  const std::string said = ReadFile(log.string());
  for (const std::string& name : {(music / "pipe.mp3").string(), std::string("/dev/zero")}) {
    EXPECT_NE(said.find(name + ": cannot be opened (not a regular file)"), std::string::npos)
        << said;
  }
  EXPECT_TRUE(fs::exists(inst.wavDir / "03- a.wav")) << "the real file played";

  fs::remove(inst.dir / "Plovex.cf");
  ASSERT_EQ(mkfifo((inst.dir / "Plovex.cf").c_str(), 0600), 0);
  // A first run plays to the default device, which a test machine may not have: the exit code
  // says only that it ended.
  EXPECT_NE(RunTimed({inst.program.string(), "--console", "a.mp3"}, music, log, &ms), -1);
  EXPECT_LT(ms, 10000);
  EXPECT_NE(ReadFile(log.string()).find("Notice:"), std::string::npos) << "taken as a first run";
}

// A save at the exit that fails (here the saved playlist's name is taken by a folder) keeps the old
// file, says which file and why, and ends with 1 instead of 0.
// Playlists that are no regular files (a FIFO, a device, a folder), an empty one, and a folder
// named as a file is: each name says why in its own line, and the terminal ends with 1.
TEST_F(PlayerProcessTest, PlaylistsThatAreNoFilesSayWhy) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  ASSERT_EQ(mkfifo((music / "pipe.m3u").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", music / "device.pls");
  fs::create_directories(music / "folder.m3u");
  fs::create_directories(music / "x.mp3");
  std::ofstream((music / "empty.m3u").string());
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "pipe.m3u", "device.pls", "folder.m3u",
                      "x.mp3", "empty.m3u"},
                     music, log, &ms),
            1);
  const std::string said = ReadFile(log.string());
  for (const char* line :
       {"pipe.m3u: cannot be opened (not a regular file)\n",
        "device.pls: cannot be opened (not a regular file)\n",
        "folder.m3u: cannot be opened (not a regular file)\n",
        "x.mp3: cannot be opened (not a regular file)\n",
        "empty.m3u: cannot be opened (empty playlist)\n", "Nothing could be played.\n"})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in:\n" << said;
}

TEST_F(PlayerProcessTest, AFailedSaveAtTheExitIsReported) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  fs::create_directory(inst.dir / "Plovex.pl");
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "a.mp3"}, music, log, &ms), 1);
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- a.wav")) << "it played all the same";
  const std::string said = ReadFile(log.string());
  EXPECT_NE(
      said.find("Error: Could not save the playlist to " + (inst.dir / "Plovex.pl").string() + ":"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_directory(inst.dir / "Plovex.pl"));
}

TEST_F(PlayerProcessTest, NamesThatCannotBePlayedEndTheTerminalWithItsMessage) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  std::ofstream((music / "junk.mp3").string()) << std::string(3000, 'j');
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "junk.mp3"}, music, log, &ms), 1);
  std::string out = ReadFile(log.string());
  EXPECT_NE(out.find("Error: not a valid MPEG file\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Nothing could be played."), std::string::npos) << out;
}

// With repeat on and nothing playable, one pass of the list says why each entry failed, once, and
// the terminal ends with 1 instead of trying the names round and round.
TEST_F(PlayerProcessTest, RepeatWithNothingPlayableStopsAfterOnePass) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  settings.repeat = 1;  // Install left its settings and file names in force
  ASSERT_EQ(SettingsSave(), 0);
  std::ofstream((music / "junk.mp3").string()) << std::string(3000, 'j');
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "missing.mp3", "junk.mp3", "gone.mp3"},
                     music, log, &ms),
            1);
  std::string out = ReadFile(log.string());
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("missing.mp3: cannot be opened (No such file or directory)\n"), 1u) << out;
  EXPECT_EQ(count("junk.mp3: Error: not a valid MPEG file\n"), 1u) << out;
  EXPECT_EQ(count("gone.mp3: cannot be opened (No such file or directory)\n"), 1u) << out;
  EXPECT_EQ(count("Nothing could be played."), 1u) << out;
}

// An entry that cannot be started asks for the next one: the terminal plays on to the list's end.
TEST_F(PlayerProcessTest, TerminalSkipsNamesThatCannotBePlayed) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  std::ofstream((music / "junk.mp3").string()) << std::string(3000, 'j');
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "junk.mp3", "a.mp3", "missing.mp3",
                      "b.mp3", "http://127.0.0.1:9/x.mp3", "missing.mp3"},
                     music, log, &ms),
            0);
  EXPECT_TRUE(fs::exists(inst.wavDir / "02- a.wav"));
  EXPECT_TRUE(fs::exists(inst.wavDir / "04- b.wav"));
  // Each line names the entry it is about; a file that is not there is said so too.
  std::string out = ReadFile(log.string());
  const std::string junk = (music / "junk.mp3").string() + ": Error: not a valid MPEG file\n";
  EXPECT_NE(out.find(junk), std::string::npos) << out;
  const std::string missing =
      (music / "missing.mp3").string() + ": cannot be opened (No such file or directory)\n";
  const size_t first = out.find(missing);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_NE(out.find(missing, first + 1), std::string::npos) << "both entries: " << out;
  // A location that cannot be reached says why in the network source's own words.
  EXPECT_NE(out.find("http://127.0.0.1:9/x.mp3: Error connecting to 127.0.0.1:9\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Nothing could be played."), std::string::npos) << out;
}

TEST_F(PlayerProcessTest, SecondStartsHandTheirNamesToTheRunningPlayer) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Child first = Spawn({inst.program.string(), "--console"}, runtime.path, log);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the player came up";
  EXPECT_EQ(Remote("add '" + (music / "old.mp3").string() + "'"), 1);

  // Without names: the first player comes to the front; this copy ends with 0.
  double bare = 0, ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string()}, runtime.path, log, &bare), 0);

  // One relative name: the list is cleared, the name added as this copy saw it, and it plays
  // about a second after the hand-over.
  EXPECT_EQ(RunTimed({inst.program.string(), "a.mp3"}, music, log, &ms), 0);
  std::cout << "hand-over with one name: " << ms << " ms in all\n";
  EXPECT_GE(ms, 1200) << "200 ms, then 100 + 900 ms without a busy sender";
  // Measured against the start with a name, so that a slow machine's start-up counts on both
  // sides: the waits of 1.2 s come only with names.
  EXPECT_LT(bare + 600, ms) << "no settling wait without names: " << bare << " ms";
  std::string list = SavedList(inst);
  EXPECT_NE(list.find((music / "a.mp3").string()), std::string::npos) << list;
  EXPECT_EQ(list.find("old.mp3"), std::string::npos) << "cleared first: " << list;
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "01- a.wav"); }, 30000)) << "played";

  // "/ADD" only adds: the list keeps a, gains b, and nothing starts playing. A copy started for
  // the terminal says where its names went.
  size_t logged = ReadFile(log.string()).size();
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "/ADD", (music / "b.mp3").string()},
                     runtime.path, log, &ms),
            0);
  EXPECT_NE(
      ReadFile(log.string())
          .find("already running from this program file; the names were handed to it.\n", logged),
      std::string::npos);
  list = SavedList(inst);
  EXPECT_NE(list.find("a.mp3"), std::string::npos) << list;
  EXPECT_NE(list.find("b.mp3"), std::string::npos) << list;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(inst.wavDir / "02- b.wav")) << "an added name does not start playback";

  // A relative name with a folder in it resolves in this copy's directory, once.
  fs::create_directories(music / "sub");
  fs::copy_file(music / "a.mp3", music / "sub" / "c.mp3");
  EXPECT_EQ(RunTimed({inst.program.string(), "--enqueue", "sub/c.mp3"}, music, log, &ms), 0);
  list = SavedList(inst);
  EXPECT_NE(list.find((music / "sub" / "c.mp3").string()), std::string::npos) << list;
  EXPECT_EQ(list.find("sub/sub"), std::string::npos) << list;

  // -e is --enqueue, and after "--" a name that starts with '-' is a name: the list keeps what
  // it had and gains "-x.mp3".
  fs::copy_file(music / "a.mp3", music / "-x.mp3");
  EXPECT_EQ(RunTimed({inst.program.string(), "-e", "--", "-x.mp3"}, music, log, &ms), 0);
  list = SavedList(inst);
  EXPECT_NE(list.find((music / "-x.mp3").string()), std::string::npos) << list;
  EXPECT_NE(list.find((music / "sub" / "c.mp3").string()), std::string::npos) << list;
  EXPECT_NE(list.find((music / "a.mp3").string()), std::string::npos) << list;

  // A copy of the program elsewhere is another player: it plays its own name and ends with 0.
  Installation other = Install(runtime.path + "/other", runtime.path + "/wav2");
  EXPECT_EQ(RunTimed({other.program.string(), "--console", "b.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(fs::exists(other.wavDir / "01- b.wav"));
  list = SavedList(inst);
  EXPECT_NE(list.find("a.mp3"), std::string::npos) << "the first player is untouched: " << list;

  logged = ReadFile(log.string()).size();
  EXPECT_EQ(RunTimed({inst.program.string(), "--console"}, runtime.path, log, &ms), 0);
  EXPECT_NE(
      ReadFile(log.string())
          .find("already running from this program file; it was brought to the front.\n", logged),
      std::string::npos);

  Remote("command exit");
  ASSERT_TRUE(Wait(&first, 30000));
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_NE(Remote("version"), 5890) << "gone, its socket with it";
}

// A player stopped with SIGSTOP blocks no later start: a copy of the same program file says that
// it does not answer and ends with 1 (no second player beside it), plovex-remote says so too, and
// a copy of another program file starts its own player. Continued, the player answers again.
TEST_F(PlayerProcessTest, AStoppedPlayerBlocksNoLaterStart) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Child first = Spawn({inst.program.string(), "--console"}, runtime.path, log);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the player came up";
  ASSERT_EQ(kill(first.pid, SIGSTOP), 0);
  // The stop takes effect once the kernel has stopped each of its threads; a start before that
  // would meet a player that still answers. A player that had ended would show here too.
  const auto state = [&] {
    const std::string stat = ReadFile("/proc/" + std::to_string(first.pid) + "/stat");
    const size_t at = stat.rfind(')');
    return at == std::string::npos || at + 2 >= stat.size() ? '?' : stat[at + 2];
  };
  ASSERT_TRUE(WaitFor([&] { return state() == 'T'; }, 30000))
      << "the player is stopped; its state is " << state();
  const std::string said = "another Plovex (pid " + std::to_string(first.pid) + ") does not answer";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{inst.program.string(), "--console", "a.mp3"},
        std::vector<std::string>{inst.program.string(), "--console"}}) {
    const size_t logged = ReadFile(log.string()).size();
    double ms = 0;
    EXPECT_EQ(RunTimed(args, music, log, &ms), 1) << "ended, and not as a player";
    std::cout << "start beside a stopped player: " << ms << " ms\n";
    EXPECT_NE(ReadFile(log.string()).find(said, logged), std::string::npos)
        << ReadFile(log.string()).substr(logged);
  }
  EXPECT_FALSE(fs::exists(inst.wavDir / "01- a.wav")) << "no second player of the same file";
  std::string out;
  EXPECT_NE(RunCommand(REMOTE + " status 2>&1", &out), 0);
  EXPECT_NE(out.find("the player (pid " + std::to_string(first.pid) + ") does not answer"),
            std::string::npos)
      << out;
  Installation other = Install(runtime.path + "/other", runtime.path + "/wav2");
  double ms = 0;
  EXPECT_EQ(RunTimed({other.program.string(), "--console", "b.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(fs::exists(other.wavDir / "01- b.wav")) << "another program file plays on its own";
  ASSERT_EQ(kill(first.pid, SIGCONT), 0);
  EXPECT_EQ(Remote("version"), 5890) << "continued, it answers";
  Remote("command exit");
  ASSERT_TRUE(Wait(&first, 30000));
  EXPECT_EQ(first.exitCode, 0);
}

// Plug-ins that fault, beside the program: each start plays, says once which plug-in was turned
// off and what it did, and the next start plays normally with nothing edited by hand (the DSP
// choice was cleared in the saved configuration). A DSP hook that never returns is ended by the
// watchdog (playback stops); while it hangs the remote
// keeps answering, and SIGTERM or the exit command end the player once the watchdog has ended the
// hook, its configuration saved without the choice.
TEST_F(PlayerProcessTest, PluginsThatFaultNeverKeepThePlayerFromPlaying) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  for (const char* f : {"dsp_badmodule.so", "gen_faultstart.so", "dsp_endless.so"})
    fs::copy_file(std::string(PLUGIN_FAULTY_DIR) + "/" + f, inst.dir / f);
  const auto whole = ReadFile(std::string(PLUGIN_TEST_DIR) + "/dsp_halve.so");
  std::ofstream((inst.dir / "gen_cut.so").string()) << whole.substr(0, 3000);
  auto chooseDsp = [&](const char* file) {
    settings = DefaultSettings();
    settingsFiles = SettingsFileNamesFor((inst.dir / "Plovex.").string());
    ASSERT_EQ(SettingsLoad(), SETTINGS_LOADED);
    SetSettingsText(settings.dspPluginFile, file);
    ASSERT_EQ(SettingsSave(), 0);
  };
  auto savedDsp = [&] {
    settings = DefaultSettings();
    settingsFiles = SettingsFileNamesFor((inst.dir / "Plovex.").string());
    EXPECT_EQ(SettingsLoad(), SETTINGS_LOADED);
    return std::string(settings.dspPluginFile);
  };
  chooseDsp("dsp_badmodule.so");
  size_t logged = ReadFile(log.string()).size();
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "a.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- a.wav")) << "played";
  std::string said = ReadFile(log.string()).substr(logged);
  for (const std::string& line :
       {(inst.dir / "dsp_badmodule.so").string() +
            " made a bad memory access (SIGSEGV) while it was being loaded",
        (inst.dir / "gen_faultstart.so").string() +
            " made a bad memory access (SIGSEGV) in its start function",
        (inst.dir / "gen_cut.so").string() + " was not loaded: the file is cut short"})
    EXPECT_NE(said.find(line), std::string::npos) << line << " in:\n" << said;
  EXPECT_EQ(savedDsp(), "") << "the DSP choice is cleared";
  // The next start plays, and says nothing more of the DSP plug-in.
  logged = ReadFile(log.string()).size();
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "b.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- b.wav")) << "played";
  EXPECT_EQ(ReadFile(log.string()).find("dsp_badmodule", logged), std::string::npos);

  // The endless hook. ThreadSanitizer holds a signal back until the thread it is sent to calls
  // the runtime, which a plug-in spinning in a loop never does: its build cannot show this.
  if (UNDER_THREAD_SANITIZER) return;
  chooseDsp("dsp_endless.so");
  logged = ReadFile(log.string()).size();
  Child player = Spawn({inst.program.string(), "--console", "a.mp3"}, music, log);
  EXPECT_TRUE(WaitFor(
      [&] { return ReadFile(log.string()).find("did not return", logged) != std::string::npos; },
      30000))
      << ReadFile(log.string()).substr(logged);
  EXPECT_NE(ReadFile(log.string()).find((inst.dir / "dsp_endless.so").string() +
                                            " did not return in its sample hook within 1 s",
                                        logged),
            std::string::npos);
  // Playback stopped (or the list had been decoded to its end just before): the player stays
  // or ends as after any stop; exit ends it, the choice saved cleared.
  Remote("command exit");
  ASSERT_TRUE(Wait(&player, 30000));
  EXPECT_EQ(savedDsp(), "") << "saved at the exit, without the choice";
  // SIGTERM while the hook still hangs (the watchdog has not ended it yet) and the exit command
  // at once: each ends the player by way of the watchdog (which says so only after the request),
  // with status 0 and the choice cleared and saved. Were the hook not ended, the stop would give
  // the decode thread up after its own limit instead, without a word and with the choice kept.
  // How long the end takes is the hook's limit and then a normal exit, which a loaded machine
  // stretches: it is printed, and bounded only well above it.
  for (const char* how : {"SIGTERM", "exit"}) {
    bool hungAtTheRequest = false;
    // A machine slow enough that the hook's limit passes before the request is sent makes the
    // round show nothing: it is tried again.
    for (int attempt = 0; attempt < 5 && !hungAtTheRequest; ++attempt) {
      chooseDsp("dsp_endless.so");
      const size_t started = ReadFile(log.string()).size();
      Child again = Spawn({inst.program.string(), "--console", "a.mp3"}, music, log);
      ASSERT_TRUE(WaitFor([] { return Remote("status") == 1; }, 30000)) << how << ": playing";
      EXPECT_EQ(Remote("version"), 5890) << "the remote keeps answering";
      const size_t requested = ReadFile(log.string()).size();
      hungAtTheRequest =
          ReadFile(log.string()).find("did not return", started) == std::string::npos;
      const auto at = Clock::now();
      if (std::string(how) == "SIGTERM")
        ASSERT_EQ(kill(again.pid, SIGTERM), 0);
      else
        Remote("command exit");
      ASSERT_TRUE(Wait(&again, 30000)) << how;
      const auto took = Clock::now() - at;
      EXPECT_EQ(again.exitCode, 0) << how;
      EXPECT_EQ(savedDsp(), "") << how;
      if (!hungAtTheRequest) continue;
      std::cout << how << " while the hook hangs: ended in "
                << std::chrono::duration<double, std::milli>(took).count() << " ms\n";
      EXPECT_NE(ReadFile(log.string()).find((inst.dir / "dsp_endless.so").string() +
                                                " did not return in its sample hook within 1 s",
                                            requested),
                std::string::npos)
          << how << ": the watchdog ended the hook";
      EXPECT_LT(took, std::chrono::seconds(10)) << how;
    }
    EXPECT_TRUE(hungAtTheRequest) << how << ": no request came while the hook hung";
  }
  if (HasFailure()) std::cerr << ReadFile(log.string());
}

// The desktop starts one copy per selected file: all their names arrive, none is lost, and the
// list is cleared only once, before the first of them.
TEST_F(PlayerProcessTest, CopiesStartedTogetherAllAddTheirNames) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Child first = Spawn({inst.program.string(), "--console"}, runtime.path, log);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000));
  EXPECT_EQ(Remote("add '" + (music / "old.mp3").string() + "'"), 1);
  std::vector<Child> copies;
  for (const char* name : {"a.mp3", "b.mp3", "old.mp3"})
    copies.push_back(Spawn({inst.program.string(), name}, music, log));
  for (Child& c : copies) {
    ASSERT_TRUE(Wait(&c, 15000));
    EXPECT_EQ(c.exitCode, 0);
  }
  std::string list = SavedList(inst);
  for (const char* name : {"a.mp3", "b.mp3", "old.mp3"})
    EXPECT_NE(list.find(name), std::string::npos) << name << " in " << list;
  size_t lines = std::count(list.begin(), list.end(), '\n');
  EXPECT_EQ(lines, 3u) << "the old entry was cleared, each name added once: " << list;
  Remote("command exit");
  ASSERT_TRUE(Wait(&first, 30000));
  EXPECT_EQ(first.exitCode, 0);
}

// The window front end (on Qt's offscreen platform) takes a hand-over like the terminal one and
// ends with 0 by its exit command.
TEST_F(PlayerProcessTest, WindowPlayerTakesTheHandOver) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Child player = Spawn({inst.program.string()}, runtime.path, log, true);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the window came up";
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string()}, runtime.path, log, &ms), 0) << "brought to front";
  EXPECT_EQ(RunTimed({inst.program.string(), "a.mp3"}, music, log, &ms), 0);
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "01- a.wav"); }, 30000)) << "played";
  EXPECT_TRUE(WaitFor([] { return Remote("status") == 0; }, 30000)) << "the list played to its end";
  Remote("command exit");
  ASSERT_TRUE(Wait(&player, 30000));
  EXPECT_EQ(player.exitCode, 0);
  std::string saved = ReadFile((inst.dir / "Plovex.pl").string());
  EXPECT_NE(saved.find("a.mp3"), std::string::npos) << "saved at the exit: " << saved;
}

// A session's end (SIGTERM), a closed terminal (SIGHUP) or Ctrl+C (SIGINT) ends the window player
// as its Exit command does: the list loaded since the start is saved and the status is 0. Their
// default action ended it on the spot, and the list was lost.
TEST_F(PlayerProcessTest, WindowPlayerSavesItsListOnTheQuitSignals) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    std::ofstream((inst.dir / "Plovex.pl").string()) << (music / "old.mp3").string() << "\r\n";
    Child player = Spawn({inst.program.string()}, runtime.path, log, true);
    ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the window came up";
    EXPECT_EQ(Remote("add '" + (music / "a.mp3").string() + "'"), 1);
    kill(player.pid, sig);
    ASSERT_TRUE(Wait(&player, 30000));
    EXPECT_EQ(player.exitCode, 0) << "an exit, not the signal (128 + N)";
    const std::string saved = ReadFile((inst.dir / "Plovex.pl").string());
    EXPECT_NE(saved.find("old.mp3"), std::string::npos) << saved;
    EXPECT_NE(saved.find("a.mp3"), std::string::npos) << "the added name was saved: " << saved;
  }
}

// The X server goes away under the window player while it plays into a WAV file, with a list
// loaded and a setting changed since the start: the player says so, saves what a normal exit saves,
// finishes the WAV file and ends with its own status (Qt's X11 platform ended it with exit(1) under
// the running threads, which aborted and dumped core).
TEST_F(PlayerProcessTest, WindowPlayerSavesAndEndsWhenItsDisplayGoesAway) {
  if (UNDER_THREAD_SANITIZER) GTEST_SKIP() << "the player ends from inside Qt's event handling";
  if (system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (package xvfb)";
  VirtualDisplay display;
  ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  WriteSilentMp3((music / "long.mp3").string(), 77 * 60);  // two minutes
  Child player;
  {
    // The real X11 platform on the test's display, not the test's offscreen one.
    const std::string platform = std::getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "";
    const std::string oldDisplay = std::getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("QT_QPA_PLATFORM");
    setenv("DISPLAY", display.name.c_str(), 1);
    player = Spawn({inst.program.string()}, runtime.path, log);
    if (!platform.empty()) setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    if (oldDisplay.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", oldDisplay.c_str(), 1);
  }
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the window came up";
  EXPECT_EQ(Remote("add '" + (music / "long.mp3").string() + "' '" + (music / "a.mp3").string() +
                   "'"),
            1);
  EXPECT_EQ(Remote("play-first"), 1);
  const fs::path wav = inst.wavDir / "01- long.wav";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(wav) && fs::file_size(wav) > 100000; }, 30000))
      << "playing";
  EXPECT_EQ(Remote("command shuffle"), 0);  // off in the saved settings

  display.Kill();
  ASSERT_TRUE(Wait(&player, 30000)) << "the player ended";
  EXPECT_EQ(player.exitCode, EXIT_DISPLAY_LOST) << "an exit status, not a signal (128 + N)";
  const std::string said = ReadFile(log.string());
  EXPECT_NE(said.find("plovex: the connection to the display was lost"), std::string::npos)
      << said;
  EXPECT_NE(said.find("the settings and the playlist are saved"), std::string::npos) << said;
  // What a normal exit saves.
  settings = DefaultSettings();
  settingsFiles = SettingsFileNamesFor((inst.dir / "Plovex.").string());
  ASSERT_EQ(SettingsLoad(), SETTINGS_LOADED);
  EXPECT_EQ(settings.shuffle, 1) << "the changed setting";
  const std::string saved = ReadFile((inst.dir / "Plovex.pl").string());
  EXPECT_NE(saved.find("long.mp3"), std::string::npos) << saved;
  EXPECT_NE(saved.find("a.mp3"), std::string::npos) << saved;
  // The WAV file's header counts the samples written.
  const std::string data = ReadFile(wav.string());
  ASSERT_GE(data.size(), 44u);
  const auto le32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
  };
  EXPECT_EQ(le32(40), data.size() - 44) << "the data chunk's length";
  EXPECT_EQ(le32(4), data.size() - 8) << "the RIFF length";
  // No stale channel is left behind: a new player starts at once on another display.
  VirtualDisplay again;
  ASSERT_FALSE(again.name.empty());
  EXPECT_NE(Remote("version"), 5890) << "nothing answers for the ended player";
}

// The window's first entry is a stream whose server never answers: while it connects the window
// still serves requests; stop ends the start, and exit ends the program (before, the window went
// away and the process stayed, its quit lost ahead of the loop).
TEST_F(PlayerProcessTest, WindowPlayerEndsWhileAStreamConnects) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  for (const char* how : {"stop", "exit"}) {
    Child player = Spawn({inst.program.string(), silent}, runtime.path, log, true);
    ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "served meanwhile";
    if (std::string(how) == "stop") {
      EXPECT_EQ(Remote("command stop"), 0);
      EXPECT_TRUE(WaitFor([] { return Remote("status") == 0; }, 30000));
      EXPECT_EQ(Remote("version"), 5890) << "the player goes on";
      Remote("command exit");
    } else {
      Remote("command exit");
    }
    ASSERT_TRUE(Wait(&player, 30000)) << how;
    EXPECT_EQ(player.exitCode, 0) << how;
  }
  close(listener);
}

// A player started on a stream that stalls (its server takes the connection and never answers)
// holds the start-up lock only while it decides: a second copy hands its name over at once, long
// before the stream's own time limit (15 s for the header) gives up. Both front ends.
TEST_F(PlayerProcessTest, ACopyNeverWaitsForAnotherCopysStreamToConnect) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string stalling = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  for (bool window : {false, true}) {
    std::vector<std::string> args{inst.program.string()};
    if (!window) args.push_back("--console");
    args.push_back(stalling);
    Child first = Spawn(args, runtime.path, log, window);
    ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << window;
    double ms = 0;
    EXPECT_EQ(RunTimed({inst.program.string(), "/ADD", (music / "a.mp3").string()}, music, log,
                       &ms),
              0)
        << window;
    std::cout << (window ? "window" : "terminal") << ": hand-over beside a stalling stream: " << ms
              << " ms\n";
    EXPECT_LT(ms, 10000) << "not held until the stream gives up";
    EXPECT_NE(SavedList(inst).find("a.mp3"), std::string::npos) << window;
    const auto exitAt = Clock::now();
    Remote("command exit");
    ASSERT_TRUE(Wait(&first, 30000)) << window;
    std::cout << "exit during the start: "
              << std::chrono::duration<double, std::milli>(Clock::now() - exitAt).count()
              << " ms\n";
  }
  close(listener);
}

// Every connection slot of the player held by idle clients: a second start is still served and
// hands its name over, instead of taking the silence for "no player" and playing on its own.
TEST_F(PlayerProcessTest, SecondStartIsServedWhileTheChannelIsFull) {
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlim_t wanted = 1200;
  if (files.rlim_cur < wanted) {
    if (files.rlim_max < wanted) GTEST_SKIP() << "needs 1200 open files";
    rlimit raised = files;
    raised.rlim_cur = wanted;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Child first = Spawn({inst.program.string(), "--console"}, runtime.path, log);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000)) << "the player came up";
  const std::vector<RemotePlayerInfo> players = ListRunningPlayers();
  ASSERT_EQ(players.size(), 1u);
  std::vector<RemoteConnection> held(1100);
  for (auto& c : held) ASSERT_EQ(RemoteConnect(players[0].socketPath, &c), 0);
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "--console", "a.mp3"}, music, log, &ms), 0)
      << "handed over, not a second player";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "01- a.wav"); }, 30000)) << "played";
  for (auto& c : held) RemoteDisconnect(&c);
  setrlimit(RLIMIT_NOFILE, &files);
  Remote("command exit");
  ASSERT_TRUE(Wait(&first, 30000));
  EXPECT_EQ(first.exitCode, 0);
}

// A copy started while the player is still starting (here: showing its two-second splash) waits
// for it, then only adds its name: no clearing, no playing.
TEST_F(PlayerProcessTest, CopyThatWaitedForAStartingPlayerOnlyAdds) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav", true, true);
  std::ofstream((inst.dir / "Plovex.pl").string()) << (music / "old.mp3").string() << "\r\n";
  Child player = Spawn({inst.program.string()}, runtime.path, log, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // inside the splash
  EXPECT_NE(Remote("version"), 5890) << "no channel before the window exists";
  double ms = 0;
  EXPECT_EQ(RunTimed({inst.program.string(), "a.mp3"}, music, log, &ms), 0);
  EXPECT_GE(ms, 1000) << "it waited for the splash";
  std::string list = SavedList(inst);
  EXPECT_NE(list.find("old.mp3"), std::string::npos) << "not cleared: " << list;
  EXPECT_NE(list.find("a.mp3"), std::string::npos) << "added: " << list;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(inst.wavDir / "02- a.wav")) << "nothing started playing";
  EXPECT_FALSE(fs::exists(inst.wavDir / "01- old.wav"));
  Remote("command exit");
  ASSERT_TRUE(Wait(&player, 30000));
  EXPECT_EQ(player.exitCode, 0);
}

TEST_F(PlayerProcessTest, FirstRunInTheTerminalPrintsTheNotice) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav", false);
  Child player = Spawn({inst.program.string(), "--console"}, runtime.path, log);
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000));
  Remote("command exit");
  ASSERT_TRUE(Wait(&player, 30000));
  EXPECT_EQ(player.exitCode, 0);
  std::string out = ReadFile(log.string());
  EXPECT_NE(out.find("Notice: Since this is the first time running\nPlovex, some dialogs will "
                     "appear to\nget you started. Enjoy!"),
            std::string::npos)
      << out;
  EXPECT_TRUE(fs::exists(inst.dir / "Plovex.cf")) << "the configuration file was written";
}

// The terminal front end in a real terminal (a pty): its status line and its keys.
TEST_F(PlayerProcessTest, TerminalFrontEndShowsItsStatusAndObeysKeys) {
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Terminal term(runtime.path, {inst.program.string(), "--console"});
  ASSERT_TRUE(term.started());
  EXPECT_TRUE(term.Shows("Stopped  (empty playlist)"));
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000));
  EXPECT_EQ(Remote("add '" + (music / "a.mp3").string() + "' '" + (music / "b.mp3").string() + "'"),
            1);
  EXPECT_TRUE(term.Shows("Stopped  1. a"));
  size_t mark = term.Shown();
  for (const char* help : {"h", "?"}) {
    ASSERT_TRUE(term.Type(help));
    EXPECT_TRUE(term.Shows("z x c v b    previous, play, pause, stop, next", mark)) << help;
    EXPECT_TRUE(term.Shows("q Ctrl+C     exit", mark)) << help;
    mark = term.Shown();
  }
  ASSERT_TRUE(term.Type("b"));  // next
  EXPECT_TRUE(term.Shows("Stopped  2. b", mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("z"));  // previous
  EXPECT_TRUE(term.Shows("Stopped  1. a", mark));
  ASSERT_TRUE(term.Type("x"));  // play: a, then b, then the list has ended
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "02- b.wav"); }, 30000)) << "played";
  EXPECT_TRUE(fs::exists(inst.wavDir / "01- a.wav"));
  EXPECT_TRUE(term.Shows("Stopped  2. b"));
  fs::remove(inst.wavDir / "01- a.wav");
  ASSERT_TRUE(term.Type("j"));
  EXPECT_TRUE(term.Shows("1. a - [0:02]"));
  EXPECT_TRUE(term.Shows("2. b - [0:02]"));
  EXPECT_TRUE(term.Shows("Jump to entry (1-2)"));
  ASSERT_TRUE(term.Type("1\r"));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "01- a.wav"); }, 30000))
      << "the chosen entry played";
  // Volume up, repeat and shuffle on: all saved at the exit.
  ASSERT_TRUE(term.Type("\x1b[A"));
  ASSERT_TRUE(term.Type("r"));
  ASSERT_TRUE(term.Type("s"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(term.Type("q"));
  const int status = term.Ended();
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string config = ReadFile((inst.dir / "Plovex.cf").string());
  ASSERT_EQ(config.size(), SETTINGS_FILE_SIZE);
  EXPECT_EQ(config[64], 1) << "shuffle, switched on by s";
  EXPECT_EQ(config[65], 1) << "repeat, switched on by r";
  EXPECT_EQ(config[66], 47) << "volume 45 up by 2";
  if (HasFailure()) std::cerr << "terminal:\n" << term.Screen() << "\n";
}

// A location whose server takes the connection and never answers: the terminal says it is
// connecting, the stop key ends the start at once, and Escape gives it up for the next entry.
TEST_F(PlayerProcessTest, TerminalGivesUpAStreamThatDoesNotAnswer) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);  // connections wait in the queue, never answered
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Terminal term(runtime.path, {inst.program.string(), "--console"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(WaitFor([] { return Remote("version") == 5890; }, 30000));
  EXPECT_EQ(Remote("add '" + silent + "' '" + (music / "a.mp3").string() + "'"), 1);
  EXPECT_TRUE(term.Shows("Stopped  1. http"));
  size_t mark = term.Shown();
  ASSERT_TRUE(term.Type("x"));
  EXPECT_TRUE(term.Shows("Connecting  " + silent, mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("v"));
  EXPECT_TRUE(term.Shows("Stopped  1. http", mark)) << "the stop key ends the start";
  EXPECT_FALSE(fs::exists(inst.wavDir / "02- a.wav"));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("x"));
  EXPECT_TRUE(term.Shows("Connecting  " + silent, mark));
  ASSERT_TRUE(term.Type("\x1b"));
  EXPECT_TRUE(WaitFor([&] { return fs::exists(inst.wavDir / "02- a.wav"); }, 30000))
      << "Escape gave the stream up and the next entry played";
  ASSERT_TRUE(term.Type("q"));
  EXPECT_NE(term.Ended(), -1);
  close(listener);
  if (HasFailure()) std::cerr << "terminal:\n" << term.Screen() << "\n";
}

// Job control from a shell: Ctrl+Z gives the terminal back (cursor shown, no key reading) and
// stops the player; "fg" takes the keys up again, also after the player ran in the background,
// where a job brought back gets no continue signal, and after a stop from outside.
TEST_F(PlayerProcessTest, TerminalFrontEndStopsAndContinuesUnderAShell) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
  Installation inst = Install(runtime.path + "/inst", runtime.path + "/wav");
  Terminal term(runtime.path, {"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"},
                {{"PS1", "shell$ "}});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.Shows("shell$ "));
  ASSERT_TRUE(term.Type("'" + inst.program.string() + "' --console\r"));
  ASSERT_TRUE(term.Shows("Stopped  (empty playlist)"));

  size_t mark = term.Shown();
  ASSERT_TRUE(term.Type("\x1a"));  // Ctrl+Z
  EXPECT_TRUE(term.Shows("\x1b[?25h", mark)) << "the cursor is shown again";
  EXPECT_TRUE(term.Shows("Stopped ", mark)) << "the shell reports the stopped job";
  EXPECT_TRUE(term.Shows("shell$ ", mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("fg\r"));
  EXPECT_TRUE(term.Shows("Stopped  (empty playlist)", mark)) << "the status line is drawn again";

  mark = term.Shown();
  ASSERT_TRUE(term.Type("\x1a"));
  ASSERT_TRUE(term.Shows("shell$ ", mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("bg\r"));
  ASSERT_TRUE(term.Shows("shell$ ", mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("fg\r"));
  EXPECT_TRUE(term.Shows("Stopped  (empty playlist)", mark)) << "back in the foreground";
  // A stop from outside (not Ctrl+Z): the shell takes the terminal and sets its own modes.
  mark = term.Shown();
  ASSERT_TRUE(term.StopForeground());
  ASSERT_TRUE(term.Shows("shell$ ", mark));
  mark = term.Shown();
  ASSERT_TRUE(term.Type("fg\r"));
  EXPECT_TRUE(term.Shows("Stopped  (empty playlist)", mark)) << "continued";
  mark = term.Shown();
  ASSERT_TRUE(term.Type("q"));  // read as a key, without Enter
  EXPECT_TRUE(term.Shows("shell$ ", mark)) << "the player ended on q";
  mark = term.Shown();
  ASSERT_TRUE(term.Type("echo rc=$?\r"));
  EXPECT_TRUE(term.Shows("rc=0", mark));
  ASSERT_TRUE(term.Type("exit\r"));
  EXPECT_NE(term.Ended(), -1);
  if (HasFailure()) std::cerr << "terminal:\n" << term.Screen() << "\n";
}

}  // namespace
}  // namespace plovex
