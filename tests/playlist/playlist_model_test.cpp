#include "playlist/playlist.h"

#include <gtest/gtest.h>

#include <cstring>

#include <set>
#include <string>

#include "platform/crt_rand.h"
#include "playlist/playlist_events.h"
#include "settings/settings.h"
#include "tests/playlist/playlist_probes.h"

namespace plovex {
namespace {

void Fill(const std::vector<std::string>& files) {
  PlaylistClear();
  PlaylistShuffleStep(0);
  for (const auto& f : files) PlaylistAppend(f, f, -1);
}

std::vector<std::string> Files() {
  std::vector<std::string> out;
  for (const auto& e : playlist.entries) out.push_back(e.file);
  return out;
}

class PlaylistModel : public ::testing::Test {
 protected:
  void SetUp() override {
    settings = DefaultSettings();
    PlaylistClear();
    PlaylistShuffleStep(-666);
    PlaylistShuffleStep(0);
  }
};

TEST_F(PlaylistModel, RandGeneratorMatchesTheRuntimeSequence) {
  SeedRand(1);
  // The first values of the runtime generator seeded with 1.
  EXPECT_EQ(Rand(), 41);
  EXPECT_EQ(Rand(), 18467);
  EXPECT_EQ(Rand(), 6334);
  EXPECT_EQ(Rand(), 26500);
}

TEST_F(PlaylistModel, SetAndMoveCurrentClamp) {
  struct Case {
    int count, start;
    bool move;
    int arg, result, current;
  };
  const Case cases[] = {
      {0, 0, false, 5, -1, -1}, {0, 0, false, 0, 0, 0},          {0, 0, false, -3, -1, 0},
      {3, 0, false, 2, 2, 2},   {3, 0, false, 3, -1, 2},         {3, 1, false, -1, -1, 0},
      {3, 1, true, 1, 2, 2},    {3, 2, true, 1, -1, 2},          {3, 1, true, -5, -1, 0},
      {3, 7, true, 0, 7, 7},    {3, 0, true, 1000000000, -1, 2}, {3, 2, true, -2000000000, -1, 0},
  };
  for (const auto& c : cases) {
    Fill(std::vector<std::string>(c.count, "x"));
    playlist.current = c.start;
    const int r = c.move ? PlaylistMoveCurrent(c.arg) : PlaylistSetCurrent(c.arg);
    EXPECT_EQ(r, c.result) << c.count << " " << c.start << " " << c.move << " " << c.arg;
    EXPECT_EQ(playlist.current, c.current) << c.count << " " << c.start << " " << c.arg;
  }
  std::string f = "?", t = "?";
  Fill({});
  PlaylistSetCurrent(5);
  PlaylistGetCurrent(&f, &t);
  EXPECT_EQ(f, "");
  EXPECT_EQ(t, "");
}

TEST_F(PlaylistModel, StorageRuleAndRemoval) {
  Fill({});
  EXPECT_EQ(playlist.capacity, 0);
  PlaylistAppend("a", "a", -1);
  EXPECT_EQ(playlist.capacity, 129);
  for (int i = 1; i < 129; ++i) PlaylistAppend("x", "x", -1);
  EXPECT_EQ(playlist.capacity, 129);
  PlaylistAppend("y", "y", -1);
  EXPECT_EQ(playlist.capacity, 258);
  for (int i = 0; i < 400; ++i) PlaylistAppend("z", "z", -1);
  EXPECT_EQ(playlist.capacity, 645);  // grown at 259, 388 and 517 entries
  // Removing shrinks to exactly n once the slack exceeds 256.
  while (PlaylistCount() > 389) {
    playlist.current = 0;
    PlaylistRemoveCurrent();
  }
  EXPECT_EQ(playlist.capacity, 645);
  playlist.current = 0;
  PlaylistRemoveCurrent();
  EXPECT_EQ(playlist.capacity, 388);
  // Removing the last entry while it is current leaves current at the new count.
  playlist.current = PlaylistCount() - 1;
  PlaylistRemoveCurrent();
  EXPECT_EQ(playlist.current, PlaylistCount());
  PlaylistRemoveCurrent();  // out of range: nothing
  EXPECT_EQ(PlaylistCount(), 387);
}

// The slots of the storage rule sit in a block that grows geometrically, so a long list is built
// with few copies of its entries, and is given back when the list shrinks well below it.
TEST_F(PlaylistModel, StorageBlockGrowsGeometricallyAndShrinksBack) {
  Fill({});
  const PlaylistRecord* block = nullptr;
  int moves = 0;
  for (int i = 0; i < 100000; ++i) {
    PlaylistAppend("/music/a.mp3", "a", -1);
    if (playlist.entries.data() != block) {
      block = playlist.entries.data();
      ++moves;
    }
    ASSERT_GE(playlist.entries.capacity(), static_cast<size_t>(playlist.capacity));
  }
  EXPECT_EQ(playlist.capacity, 776 * 129);  // the rule still grants 128 slots at a time
  EXPECT_LT(moves, 40);                     // by 128 slots at a time it would be 776
  EXPECT_LE(playlist.entries.capacity(), 100000u * 3 / 2);
  while (PlaylistCount() > 1000) {
    playlist.current = PlaylistCount() - 1;
    PlaylistRemoveCurrent();
  }
  // The rule refits the slots to the count whenever the slack passes 256; the block follows.
  EXPECT_EQ(playlist.capacity, 776 * 129 - 385 * 257);
  const size_t bound = static_cast<size_t>(playlist.capacity) * 3 / 2 + 256;
  EXPECT_LE(playlist.entries.capacity(), bound);
  EXPECT_EQ(playlist.entries.front().file, "/music/a.mp3");
  PlaylistSort(SORT_BY_TITLE);
  EXPECT_LE(playlist.entries.capacity(), bound);
}

// The texts in the arena: a title that the name gives takes no bytes, any other is kept as it
// is; replaced and removed texts are dropped once they are most of the arena, and every entry
// reads back the same after that, and after sorting and swapping.
TEST_F(PlaylistModel, EntriesKeepTheirTextsInOneArena) {
  struct Case {
    const char* file;
    const char* title;
    size_t titleBytes;  // what the title adds to the arena
  };
  const Case cases[] = {
      {"/m/dir/Song.Name.mp3", "/m/dir/Song.Name.mp3", 0},  // a missing file: the name
      {"/m/dir/Song.Name.mp3", "Song.Name", 0},             // a present one: the stem
      {"/m/dir/noext", "noext", 0},
      {"/m/dir/Song.mp3", "Artist - Song", 13},  // from a tag
      {"/m/dir/Song.mp3", "", 0},
      {"http://radio.example/x.mp3", "http://radio.example/x.mp3", 0},
      {"/m/dir/Song.mp3", "Song.mp3", 8},  // the name's last part with its extension
  };
  Fill({});
  for (const Case& c : cases) {
    const size_t before = playlist.entries.TextBytes();
    ASSERT_EQ(PlaylistAppend(c.file, c.title, 7), 0);
    const size_t i = playlist.entries.size() - 1;
    EXPECT_EQ(playlist.entries.TextBytes() - before, std::strlen(c.file) + c.titleBytes) << c.title;
    EXPECT_EQ(playlist.entries.Title(i), c.title);
    EXPECT_EQ(playlist.entries.File(i), c.file);
    EXPECT_EQ(playlist.entries.Length(i), 7);
  }
  // Many replacements of one title: the dead bytes are dropped, the others read the same.
  const std::string big(1000, 'x');
  for (int k = 0; k < 500; ++k) {
    playlist.current = 3;
    PlaylistReplaceCurrent(cases[3].file, big + std::to_string(k));
  }
  EXPECT_LT(playlist.entries.TextBytes(), size_t{64} * 1024 + 2 * big.size())
      << "the arena was written afresh (it holds 500 KB without that)";
  EXPECT_EQ(playlist.entries.Title(3), big + "499");
  PlaylistSwap(0, 6);
  PlaylistSort(SORT_BY_TITLE);
  std::vector<std::string> titles;
  for (size_t i = 0; i < playlist.entries.size(); ++i)
    titles.emplace_back(playlist.entries.Title(i));
  EXPECT_EQ(titles,
            (std::vector<std::string>{"", "/m/dir/Song.Name.mp3", "http://radio.example/x.mp3",
                                      "noext", "Song.mp3", "Song.Name", big + "499"}));
  EXPECT_EQ(playlist.entries.File(3), std::string("/m/dir/noext"));
  playlist.current = 0;
  PlaylistRemoveCurrent();
  EXPECT_EQ(playlist.entries.Title(0), std::string("/m/dir/Song.Name.mp3"));
  EXPECT_EQ(playlist.entries.Title(4), std::string("Song.Name"));
  EXPECT_EQ(playlist.entries.File(4), std::string("/m/dir/Song.Name.mp3"));
}

TEST_F(PlaylistModel, LinesAndLengths) {
  Fill({"/m/a.mp3", "/m/b.mp3"});
  playlist.entries.SetLength(0, 3600);
  playlist.entries.SetLength(1, -1);
  std::string file, line;
  ASSERT_EQ(PlaylistGetEntryLine(0, &file, &line), 0);
  EXPECT_EQ(line, "1. /m/a.mp3 - [60:00]");
  ASSERT_EQ(PlaylistGetEntryLine(1, nullptr, &line), 0);
  EXPECT_EQ(line, "2. /m/b.mp3");
  playlist.entries.SetLength(1, 61);
  PlaylistGetEntryLine(1, nullptr, &line);
  EXPECT_EQ(line, "2. /m/b.mp3 - [1:01]");
  EXPECT_EQ(PlaylistGetEntryLine(2, &file, &line), 1);
  EXPECT_EQ(PlaylistEntryLength(5), 0);
  playlist.current = 1;
  struct Told : SilentPlaylistEvents {
    int lengths = 0;
    void LengthChanged() override { ++lengths; }
  } told;
  SetPlaylistEvents(&told);
  PlaylistSetCurrentLength(42);
  SetPlaylistEvents(nullptr);
  EXPECT_EQ(told.lengths, 1);
  EXPECT_EQ(PlaylistCurrentLength(), 42);
  std::string t;
  PlaylistGetCurrent(&file, &t);
  EXPECT_EQ(t, "2. /m/b.mp3");
}

TEST_F(PlaylistModel, OneEntryShuffleWalk) {
  for (int repeat : {0, 1}) {
    settings.repeat = repeat;
    Fill({"only"});
    EXPECT_EQ(PlaylistShuffleStep(1), 0);  // draws the order, ignores the delta
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(PlaylistShuffleStep(1), 1) << repeat;
      EXPECT_EQ(playlist.current, 0);
    }
  }
}

TEST_F(PlaylistModel, ShuffleVisitsEveryEntryAndRedrawsAfterAChange) {
  SeedRand(1234);
  Fill({"a", "b", "c", "d", "e", "f", "g"});
  PlaylistShuffleStep(1);
  const std::vector<int32_t> order = playlist.shuffleOrder;
  std::set<int32_t> seen{playlist.current};
  for (int i = 1; i < 7; ++i) {
    EXPECT_EQ(PlaylistShuffleStep(1), 0);
    seen.insert(playlist.current);
  }
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(PlaylistShuffleStep(1), 1);  // off the end, repeat off: stays on the last
  EXPECT_EQ(playlist.shufflePosition, 6);
  settings.repeat = 1;
  EXPECT_EQ(PlaylistShuffleStep(1), 1);  // wraps to the start of the same order
  EXPECT_EQ(playlist.shufflePosition, 0);
  EXPECT_EQ(playlist.shuffleOrder, order);
  EXPECT_EQ(PlaylistShuffleStep(-1), 1);
  EXPECT_EQ(playlist.current, order[0]);
  // Any add starts a fresh order at position 0, whatever the delta.
  PlaylistShuffleStep(3);
  PlaylistAppend("h", "h", -1);
  EXPECT_EQ(PlaylistShuffleStep(5), 0);
  EXPECT_EQ(playlist.shufflePosition, 0);
  EXPECT_EQ(playlist.shuffleOrder.size(), 8u);
  // The same seed gives the same order on every machine.
  SeedRand(99);
  Fill({"a", "b", "c", "d", "e"});
  PlaylistShuffleStep(0);
  const std::vector<int32_t> expected = {3, 1, 2, 4, 0};
  EXPECT_EQ(playlist.shuffleOrder, expected);
  // -666 drops the order; the next step builds one again.
  PlaylistShuffleStep(-666);
  EXPECT_TRUE(playlist.shuffleOrder.empty());
  EXPECT_EQ(PlaylistShuffleStep(1), 0);
  EXPECT_EQ(playlist.shuffleOrder.size(), 5u);
}

TEST_F(PlaylistModel, SortReverseRandomizeSwap) {
  Fill({"/d/a/apple.mp3", "/c/b/Zed.mp3", "/z/Beta.mp3", "/top"});
  playlist.current = 1;
  PlaylistSort(SORT_BY_FILENAME);
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"/top", "/d/a/apple.mp3", "/z/Beta.mp3", "/c/b/Zed.mp3"}));
  EXPECT_EQ(playlist.current, 1);  // a number, not an entry
  PlaylistSort(SORT_BY_PATH);
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"/c/b/Zed.mp3", "/d/a/apple.mp3", "/top", "/z/Beta.mp3"}));
  playlist.entries.SetTitle(0, "b");
  playlist.entries.SetTitle(1, "B2");
  playlist.entries.SetTitle(2, "a");
  playlist.entries.SetTitle(3, "_");
  PlaylistSort(SORT_BY_TITLE);
  EXPECT_EQ(playlist.entries[0].title, "_");  // '_' is 0x5F, below the folded letters
  EXPECT_EQ(playlist.entries[1].title, "a");
  EXPECT_EQ(PlaylistCompareText("abc", "ABCD"), -1);
  EXPECT_EQ(PlaylistCompareText("_", "a"), -1);
  EXPECT_EQ(PlaylistCompareText("[", "a"), -1);  // '[' 0x5B < 'a' 0x61
  EXPECT_EQ(PlaylistFileNamePart("/c.mp3"), "/c.mp3");
  EXPECT_EQ(PlaylistFileNamePart("c.mp3"), "c.mp3");
  EXPECT_EQ(PlaylistFileNamePart("/a/c.mp3"), "c.mp3");

  for (auto [start, end] : {std::pair{1, 3}, {2, 2}, {0, 4}, {4, 0}, {7, 7}}) {
    Fill({"1", "2", "3", "4", "5"});
    playlist.current = start;
    PlaylistReverse();
    EXPECT_EQ(playlist.current, end);
    EXPECT_EQ(Files(), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  }

  Fill({"1", "2", "3", "4", "5", "6"});
  SeedRand(5);
  PlaylistShuffleStep(0);
  PlaylistRandomize();
  EXPECT_TRUE(playlist.orderChanged);
  auto shuffled = Files();
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  Fill({});
  PlaylistRandomize();

  Fill({"1", "2", "3"});
  playlist.orderChanged = false;
  PlaylistSwap(0, 2);
  PlaylistSwap(1, 1);
  PlaylistSwap(1, 3);
  EXPECT_EQ(Files(), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_FALSE(playlist.orderChanged);
}

// Keys with long shared prefixes, case differences and prefixes of each other come out in order.
TEST_F(PlaylistModel, SortOrdersEveryKeyKind) {
  SeedRand(3);
  const char* parts[] = {"/Music/", "/music/", "a", "A", "ab", "/", "b.mp3", "Zz", "_", "\xc3\xa9"};
  Fill({});
  for (int i = 0; i < 3000; ++i) {
    std::string file = "/shared/prefix/";
    const int n = Rand() % 5;
    for (int k = 0; k < n; ++k) file += parts[Rand() % 10];
    PlaylistAppend(file, file.substr(Rand() % 3), -1);
  }
  for (int key : {SORT_BY_FILENAME, SORT_BY_TITLE, SORT_BY_PATH}) {
    PlaylistSort(key);
    ASSERT_EQ(PlaylistCount(), 3000);
    for (int i = 1; i < 3000; ++i) {
      const auto& a = playlist.entries[i - 1];
      const auto& b = playlist.entries[i];
      const auto keyA = key == SORT_BY_FILENAME ? PlaylistFileNamePart(a.file)
                        : key == SORT_BY_TITLE  ? std::string_view(a.title)
                                                : std::string_view(a.file);
      const auto keyB = key == SORT_BY_FILENAME ? PlaylistFileNamePart(b.file)
                        : key == SORT_BY_TITLE  ? std::string_view(b.title)
                                                : std::string_view(b.file);
      ASSERT_LE(PlaylistCompareText(keyA, keyB), 0) << key << " at " << i;
    }
  }
}

TEST_F(PlaylistModel, Navigation) {
  Fill({"a", "b", "c"});
  // Next without shuffle: moves, clamps at the end, wraps with repeat.
  playlist.current = 1;
  EXPECT_TRUE(PlaylistNext());
  EXPECT_EQ(playlist.current, 2);
  EXPECT_FALSE(PlaylistNext());
  settings.repeat = 1;
  EXPECT_TRUE(PlaylistNext());
  EXPECT_EQ(playlist.current, 0);
  // Previous: wraps to the last with repeat, else nothing.
  EXPECT_TRUE(PlaylistPrevious());
  EXPECT_EQ(playlist.current, 2);
  settings.repeat = 0;
  playlist.current = 0;
  EXPECT_FALSE(PlaylistPrevious());
  // End of track.
  playlist.current = 2;
  EXPECT_FALSE(PlaylistAdvanceAtEnd());
  settings.repeat = 1;
  EXPECT_TRUE(PlaylistAdvanceAtEnd());
  EXPECT_EQ(playlist.current, 0);
  Fill({});
  EXPECT_TRUE(PlaylistAdvanceAtEnd());  // repeat on: play again (finds nothing)
  settings.repeat = 0;
  EXPECT_FALSE(PlaylistAdvanceAtEnd());
  EXPECT_FALSE(PlaylistNext());
  EXPECT_FALSE(PlaylistPrevious());
  // Ends of the list, with shuffle.
  Fill({"a", "b", "c", "d"});
  settings.shuffle = 1;
  PlaylistShuffleSwitchedOn(false);
  EXPECT_EQ(playlist.current, playlist.shuffleOrder[0]);
  PlaylistToEnd();
  EXPECT_EQ(playlist.current, playlist.shuffleOrder[3]);
  EXPECT_FALSE(PlaylistNext());  // off the end of the order, repeat off
  PlaylistToStart();
  EXPECT_EQ(playlist.shufflePosition, 0);
  EXPECT_FALSE(PlaylistPrevious());
  EXPECT_TRUE(PlaylistJumpTo(playlist.current == 1 ? 2 : 1));
  EXPECT_FALSE(PlaylistJumpTo(playlist.current));
  EXPECT_FALSE(PlaylistJumpTo(-1));
}

}  // namespace
}  // namespace plovex
