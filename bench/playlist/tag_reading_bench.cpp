// Adding a tree of 10,000 files that carry ID3v2 tags (each with a small picture first, its
// texts after it) and an ID3v1 tag, with tag reading on.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/tags/id3v2_fixtures.h"

namespace plovex {
namespace {

// 100 folders of 100 files. The name is kept on the heap so that it outlives the static
// destructors and the clean-up at exit can use it.
const std::string& Id3v2Tree() {
  static const std::string* root = [] {
    using namespace testing;
    char tmpl[] = "/tmp/plovex-bench-id3v2-XXXXXX";
    auto* dir = new std::string(mkdtemp(tmpl));
    const std::string audio = std::string("\xff\xfb\x90\x00", 4) + std::string(2000, '\0');
    const std::string picture = Frame(3, "APIC", std::string(1500, 'p'));
    for (int d = 0; d < 100; ++d) {
      const std::string sub = *dir + "/Artist " + std::to_string(d);
      mkdir(sub.c_str(), 0700);
      for (int f = 0; f < 100; ++f) {
        const std::string frames =
            picture + Frame(3, "TIT2", TextBody(1, "Track " + std::to_string(f) + " ☃")) +
            Frame(3, "TPE1", TextBody(0, "Artist " + std::to_string(d))) +
            Frame(3, "TALB", TextBody(0, "Album")) + Frame(3, "TYER", TextBody(0, "2001")) +
            Frame(3, "TCON", TextBody(0, "(" + std::to_string(f % 120) + ")")) +
            Frame(3, "COMM", CommentBody(0, "", "A comment"));
        Id3v1Tag t;
        t.title = "Track " + std::to_string(f);
        std::ofstream(sub + "/" + std::to_string(f) + " song.mp3", std::ios::binary)
            << Tag(3, frames + std::string(256, '\0')) << audio << BuildTag(t);
      }
    }
    std::atexit([] { std::system(("rm -rf '" + Id3v2Tree() + "'").c_str()); });
    return dir;
  }();
  return *root;
}

void BM_AddTreeOf10000WithId3v2Tags(benchmark::State& state) {
  settings = DefaultSettings();
  settings.readInfoOnLoad = 1;
  SetSettingsText(settings.titleFormat, "%1 - %2 (%3, %4, %6)");
  const std::string root = Id3v2Tree();
  PlaylistClear();
  PlaylistAddDirectory(root);  // warm the cache
  for (auto _ : state) {
    PlaylistClear();
    PlaylistAddDirectory(root);
  }
  if (PlaylistCount() != 10000 || playlist.entries[0].title.find("Track") == std::string::npos)
    state.SkipWithError("wrong entries");
  state.counters["entries"] = PlaylistCount();
  PlaylistClear();
}
BENCHMARK(BM_AddTreeOf10000WithId3v2Tags)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plovex
