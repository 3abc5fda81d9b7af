// Adding a large tree with tag reading, loading large M3U lists, and sorting and shuffling a large
// list.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/crt_rand.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "tags/id3v1.h"

namespace plovex {
namespace {

// 100 folders of 100 MP3 files, each a frame header, some data and a tag. The name is kept on
// the heap so that it outlives the static destructors and the clean-up at exit can use it.
const std::string& Tree() {
  static const std::string* root = [] {
    char tmpl[] = "/tmp/plovex-bench-XXXXXX";
    auto* dir = new std::string(mkdtemp(tmpl));
    std::string body = std::string("\xff\xfb\x90\x00", 4) + std::string(2000, '\0');
    for (int d = 0; d < 100; ++d) {
      const std::string sub = *dir + "/Artist " + std::to_string(d);
      mkdir(sub.c_str(), 0700);
      for (int f = 0; f < 100; ++f) {
        Id3v1Tag t;
        t.title = "Track " + std::to_string(f);
        t.artist = "Artist " + std::to_string(d);
        t.genre = static_cast<uint8_t>(f % 120);
        std::ofstream(sub + "/" + std::to_string(f) + " song.mp3", std::ios::binary)
            << body << BuildTag(t);
      }
    }
    std::atexit([] { std::system(("rm -rf '" + Tree() + "'").c_str()); });
    return dir;
  }();
  return *root;
}

void BM_AddTreeOf10000WithTags(benchmark::State& state) {
  settings = DefaultSettings();
  settings.readInfoOnLoad = 1;
  const std::string root = Tree();
  PlaylistClear();
  PlaylistAddDirectory(root);  // warm the cache
  for (auto _ : state) {
    PlaylistClear();
    PlaylistAddDirectory(root);
  }
  if (PlaylistCount() != 10000) state.SkipWithError("wrong count");
  state.counters["entries"] = PlaylistCount();
}
BENCHMARK(BM_AddTreeOf10000WithTags)->Unit(benchmark::kMillisecond);

// An M3U list of n names, as the player saves one (absolute names, CR LF), written once per size:
// the files of the tree above, each named n / 10,000 times. Tag reading is off, so loading reads
// no music file (it still looks each name up, for its title).
const std::string& M3uOf(int n) {
  static std::string* names[3] = {};
  const int slot = n >= 100000 ? 2 : n >= 10000 ? 1 : 0;
  if (!names[slot]) {
    names[slot] = new std::string("/tmp/plovex-bench-" + std::to_string(getpid()) + "-" +
                                  std::to_string(n) + ".m3u");
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += Tree() + "/Artist " + std::to_string(i / 100 % 100) + "/" + std::to_string(i % 100) +
              " song.mp3\r\n";
    }
    std::ofstream(*names[slot], std::ios::binary) << text;
    std::atexit([] {
      for (std::string* name : names)
        if (name) unlink(name->c_str());
    });
  }
  return *names[slot];
}

// Heap bytes in use, including the blocks large enough to be mapped on their own.
size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Loading a list that replaces the playlist, as opening a playlist file or starting the player
// with its saved list does. bytes_per_entry is the heap the loaded list holds, per entry.
void BM_LoadM3u(benchmark::State& state) {
  settings = DefaultSettings();
  settings.readInfoOnLoad = 0;
  const int n = static_cast<int>(state.range(0));
  const std::string& list = M3uOf(n);
  double bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PlaylistClear();
    const size_t before = HeapInUse();
    state.ResumeTiming();
    PlaylistLoadM3u(list, PLAYLIST_APPEND);
    state.PauseTiming();
    bytes = static_cast<double>(HeapInUse() - before);
    state.ResumeTiming();
  }
  if (PlaylistCount() != n) state.SkipWithError("wrong count");
  state.counters["entries"] = PlaylistCount();
  state.counters["bytes_per_entry"] = bytes / n;
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(n) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  PlaylistClear();
}
// Real time: the names are looked up on a few threads.
BENCHMARK(BM_LoadM3u)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The saved list of bench/ui/window_start.sh: 100,000 names of files that are not on this machine,
// spread over 700 folders that are not there either.
void BM_LoadM3uOfMissingFiles(benchmark::State& state) {
  settings = DefaultSettings();
  settings.readInfoOnLoad = 0;
  const int n = static_cast<int>(state.range(0));
  const std::string list = "/tmp/plovex-bench-" + std::to_string(getpid()) + "-missing.m3u";
  {
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += "/music/Artist " + std::to_string(i % 100) + "/Album " + std::to_string(i % 7) + "/" +
              std::to_string(i) + " Some Track Title.mp3\r\n";
    }
    std::ofstream(list, std::ios::binary) << text;
  }
  for (auto _ : state) {
    state.PauseTiming();
    PlaylistClear();
    state.ResumeTiming();
    PlaylistLoadM3u(list, PLAYLIST_APPEND);
  }
  if (PlaylistCount() != n) state.SkipWithError("wrong count");
  PlaylistClear();
  unlink(list.c_str());
}
BENCHMARK(BM_LoadM3uOfMissingFiles)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The heap a list holds per entry, for the three shapes of title an add gives: a missing file's
// (its name), a present one's (its name's last part without the extension) and a tag's (a text
// of its own). The names are like those of the lists above, about 50 bytes each.
void BM_EntryBytes(benchmark::State& state) {
  const int n = 1000000;
  const int shape = static_cast<int>(state.range(0));
  double bytes = 0;
  for (auto _ : state) {
    PlaylistClear();
    malloc_trim(0);
    const size_t before = HeapInUse();
    for (int i = 0; i < n; ++i) {
      const std::string stem = std::to_string(i) + " Some Track Title";
      const std::string file = "/music/Artist " + std::to_string(i % 100) + "/Album " +
                               std::to_string(i % 7) + "/" + stem + ".mp3";
      PlaylistAppend(file,
                     shape == 0 ? file
                     : shape == 1
                         ? stem
                         : "Artist " + std::to_string(i % 100) + " - Track " + std::to_string(i),
                     -1);
    }
    bytes = static_cast<double>(HeapInUse() - before);
  }
  state.counters["bytes_per_entry"] = bytes / n;
  state.counters["text_bytes_per_entry"] = static_cast<double>(playlist.entries.TextBytes()) / n;
  PlaylistClear();
}
// 0: titles that are the names, 1: the names' stems, 2: titles of their own.
BENCHMARK(BM_EntryBytes)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

void FillLarge() {
  PlaylistClear();
  SeedRand(7);
  for (int i = 0; i < 100000; ++i) {
    const int a = Rand(), b = Rand();
    const std::string file = "/music/Artist " + std::to_string(a % 500) + "/Album " +
                             std::to_string(b % 20) + "/" + std::to_string(a) + " Track " +
                             std::to_string(b) + ".mp3";
    PlaylistAppend(file, "Artist " + std::to_string(b) + " - Track " + std::to_string(a), 200);
  }
}

void BM_Sort100000(benchmark::State& state) {
  FillLarge();
  for (auto _ : state) {
    state.PauseTiming();
    PlaylistRandomize();
    state.ResumeTiming();
    PlaylistSort(static_cast<int>(state.range(0)));
  }
}
BENCHMARK(BM_Sort100000)
    ->Arg(SORT_BY_FILENAME)
    ->Arg(SORT_BY_TITLE)
    ->Arg(SORT_BY_PATH)
    ->Unit(benchmark::kMillisecond);

void BM_ShuffleOrder100000(benchmark::State& state) {
  FillLarge();
  for (auto _ : state) {
    PlaylistMarkChanged();
    PlaylistShuffleStep(1);  // draws a fresh order of 100,000
  }
}
BENCHMARK(BM_ShuffleOrder100000)->Unit(benchmark::kMillisecond);

void BM_Randomize100000(benchmark::State& state) {
  FillLarge();
  for (auto _ : state) PlaylistRandomize();
}
BENCHMARK(BM_Randomize100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plovex

BENCHMARK_MAIN();
