// The editor's work on the list: the playing-time line, removal around the current entry, moves
// at the ends, the quick save and the tag walk.
#include "playlist/playlist_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "playlist/playlist.h"
#include "tests/playlist/playlist_probes.h"
#include "settings/settings.h"

namespace plovex {
namespace {

void Fill(int n, const std::vector<int>& lengths = {}) {
  PlaylistClear();
  for (int i = 0; i < n; ++i)
    PlaylistAppend("/m/" + std::string(1, static_cast<char>('a' + i)) + ".mp3",
                   std::string(1, static_cast<char>('A' + i)),
                   i < static_cast<int>(lengths.size()) ? lengths[i] : 10);
}

LineSelection Select(int n, const std::vector<int>& lines) {
  LineSelection s(n, 0);
  for (int i : lines) s[i] = 1;
  return s;
}

std::string Titles() {
  std::string s;
  for (const auto& e : playlist.entries) s += e.title;
  return s;
}

std::vector<int> SelectedLines(const LineSelection& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i]) out.push_back(static_cast<int>(i));
  return out;
}

TEST(EditorTime, Line) {
  struct Case {
    std::vector<int> lengths;
    std::vector<int> selected;
    const char* text;
  };
  const Case cases[] = {
      {{200, 100}, {}, "05:00"},         // nothing selected: the whole list
      {{3601, 100}, {0}, "1:00:01"},     // an hour and a second
      {{3599}, {0}, "59:59"},            //
      {{360000}, {0}, "100:00:00"},      // hours are not wrapped
      {{60, -1}, {0, 1}, "01:00 (+?)"},  // one length not yet known
      {{-1, -1, 30}, {0, 1}, "??:??"},   // only unknown ones selected
      {{60, -1}, {0}, "01:00"},          // the unknown one is not selected
      {{-1, 30}, {}, "00:30 (+?)"},      // whole list with an unknown one
      {{0, 0}, {}, "00:00"},             //
      {{}, {}, "00:00"},                 // empty list
  };
  for (const Case& c : cases) {
    Fill(static_cast<int>(c.lengths.size()), c.lengths);
    EXPECT_EQ(EditorTimeLine(Select(static_cast<int>(c.lengths.size()), c.selected)),
              std::string("Selected playing time: ") + c.text)
        << testing::PrintToString(c.lengths);
  }
}

TEST(EditorRemove, KeepsTheCurrentEntryWhereItStays) {
  struct Case {
    std::vector<int> selected;
    int current;
    bool removeSelected;
    const char* titles;     // what remains
    int current2;           // the current index afterwards
    std::vector<int> kept;  // lines still selected
  };
  const Case cases[] = {
      {{0, 2}, 3, true, "BDE", 1, {}},        // the former entry 3 stays current, now 1
      {{3}, 3, true, "ABCE", 3, {}},          // current removed: the one after it
      {{4}, 4, true, "ABCD", 3, {}},          // the last, current: the new last
      {{0, 1, 2, 3, 4}, 2, true, "", 0, {}},  // everything
      {{}, 2, true, "ABCDE", 2, {}},          // nothing selected: nothing removed
      {{1, 3}, 3, false, "BD", 1, {0, 1}},    // all but the selection
      {{1, 3}, 0, false, "BD", 0, {0, 1}},    //
      {{}, 4, false, "", 0, {}},              // all but nothing: everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selected) + " current " + std::to_string(c.current));
    Fill(5);
    PlaylistSetCurrent(c.current);
    LineSelection s = Select(5, c.selected);
    EditorRemoveLines(s, c.removeSelected);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(playlist.current, c.current2);
    EXPECT_EQ(s.size(), playlist.entries.size());
    EXPECT_EQ(SelectedLines(s), c.kept);
  }
  // The lines are numbered afresh.
  Fill(5);
  PlaylistSetCurrent(3);
  LineSelection s = Select(5, {0, 2});
  EditorRemoveLines(s, true);
  for (int i = 0; i < 3; ++i) {
    std::string line;
    PlaylistGetEntryLine(i, nullptr, &line);
    EXPECT_EQ(line.substr(0, 3), std::to_string(i + 1) + ". ");
  }
}

// The one-pass removal leaves the list and its storage as removing the entries one by one does.
TEST(EditorRemove, MarkedRemovalMatchesOneAtATime) {
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + static_cast<int>(random() % 1500);
    std::vector<uint8_t> marks(n);
    const int density = static_cast<int>(random() % 4);
    for (auto& m : marks) m = density == 3 ? 1 : (random() % 4) < static_cast<unsigned>(density);
    auto build = [&] {
      PlaylistClear();
      for (int i = 0; i < n; ++i) PlaylistAppend(std::to_string(i), std::to_string(i), i);
      playlist.orderChanged = false;
    };
    build();
    for (int i = n - 1; i >= 0; --i) {
      if (!marks[i]) continue;
      PlaylistSetCurrent(i);
      PlaylistRemoveCurrent();
    }
    std::vector<std::string> oneByOne;
    for (const auto& e : playlist.entries) oneByOne.push_back(e.file);
    const int32_t capacity = playlist.capacity;
    const bool changed = playlist.orderChanged;
    build();
    PlaylistRemoveMarked(marks);
    std::vector<std::string> marked;
    for (const auto& e : playlist.entries) marked.push_back(e.file);
    EXPECT_EQ(marked, oneByOne) << round;
    EXPECT_EQ(playlist.capacity, capacity) << "n " << n << " density " << density;
    EXPECT_EQ(playlist.orderChanged, changed);
  }
}

TEST(EditorMove, BlocksMoveByOneAndStopAtTheEnds) {
  struct Case {
    bool up;
    std::vector<int> selected;
    const char* titles;
    std::vector<int> after;
  };
  const Case cases[] = {
      {true, {2, 3}, "ACDBE", {1, 2}},   // a block moves as a whole
      {true, {1, 3}, "BADCE", {0, 2}},   //
      {true, {0, 3}, "ABCDE", {0, 3}},   // the first line selected: nothing moves
      {true, {}, "ABCDE", {}},           //
      {false, {0, 1}, "CABDE", {1, 2}},  //
      {false, {3}, "ABCED", {4}},        //
      {false, {1, 4}, "ABCDE", {1, 4}},  // the last line selected: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.selected) + (c.up ? " up" : " down"));
    Fill(5);
    PlaylistSetCurrent(2);
    LineSelection s = Select(5, c.selected);
    bool moved = c.up ? EditorMoveUp(s) : EditorMoveDown(s);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(moved, std::string(c.titles) != "ABCDE");
    EXPECT_EQ(SelectedLines(s), c.after);
    EXPECT_EQ(playlist.current, 2);  // the number, not the entry
  }
  // Repeated moves carry a block to the top and stop there.
  Fill(5);
  LineSelection s = Select(5, {3, 4});
  for (int i = 0; i < 5; ++i) EditorMoveUp(s);
  EXPECT_EQ(Titles(), "DEABC");
  EXPECT_EQ(SelectedLines(s), (std::vector<int>{0, 1}));
  // An empty list has nothing to move.
  PlaylistClear();
  LineSelection none;
  EXPECT_FALSE(EditorMoveUp(none));
  EXPECT_FALSE(EditorMoveDown(none));
}

class EditorSave : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plovex-editor-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::system(("rm -rf " + dir).c_str());
    PlaylistClear();
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir;
};

TEST_F(EditorSave, QuickSaveWritesTheRememberedFileOrAsks) {
  struct Case {
    const char* name;  // remembered, relative to dir ("" for none)
    bool handled;
    const char* written;  // the file's contents afterwards, or null for no file
  };
  Fill(2);
  const Case cases[] = {
      {"", false, nullptr},
      {"list.m3u", true, "a.mp3\r\nb.mp3\r\n"},
      {"LIST.M3U", true, "a.mp3\r\nb.mp3\r\n"},
      {"list.pls", true, "[playlist]\r\nFile1=a.mp3\r\nFile2=b.mp3\r\nNumberOfEntries=2\r\n"},
      {"list.txt", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = *c.name ? dir + "/" + c.name : "";
    Fill(2);
    // Entries inside the playlist's folder are written relative to it.
    playlist.entries.Set(0, dir + "/a.mp3", playlist.entries.Title(0));
    playlist.entries.Set(1, dir + "/b.mp3", playlist.entries.Title(1));
    EXPECT_EQ(EditorQuickSave(path), c.handled);
    if (c.written)
      EXPECT_EQ(Read(path), c.written);
    else if (*c.name)
      EXPECT_NE(access(path.c_str(), F_OK), 0);
  }
  // A quick save does not delete first: a longer list's keys and other sections stay.
  const std::string pls = dir + "/keep.pls";
  std::ofstream(pls) << "[other]\nx=1\n[playlist]\nFile1=old\nFile2=old\nFile3=old\n"
                        "NumberOfEntries=3\n";
  Fill(1);
  EXPECT_TRUE(EditorQuickSave(pls));
  std::string text = Read(pls);
  EXPECT_NE(text.find("x=1"), std::string::npos);
  EXPECT_NE(text.find("File3=old"), std::string::npos);
  EXPECT_NE(text.find("NumberOfEntries=1"), std::string::npos);
  EXPECT_NE(text.find("File1=/m/a.mp3"), std::string::npos);
}

TEST(EditorFormat, ByExtension) {
  struct Case {
    const char* name;
    PlaylistFormat format;
  };
  const Case cases[] = {
      {"/a/list.m3u", PLAYLIST_FORMAT_M3U},   {"/a/list.PLS", PLAYLIST_FORMAT_PLS},
      {"/a/list.Pls", PLAYLIST_FORMAT_PLS},   {"/a/list.txt", PLAYLIST_FORMAT_OTHER},
      {"/a.pls/list", PLAYLIST_FORMAT_OTHER}, {"m3u", PLAYLIST_FORMAT_OTHER},
      {"/a/list.m3u8", PLAYLIST_FORMAT_M3U8}, {"/a/list.XSPF", PLAYLIST_FORMAT_XSPF},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaylistFormatOf(c.name), c.format) << c.name;
}

TEST(EditorTags, CancelStopsTheWalkAndLeavesTheTitles) {
  settings = DefaultSettings();
  struct Run {
    std::vector<std::string> files;
    int cancelAt = -1;  // the call that is cancelled
  };
  auto edit = [](void* context, const std::string& file) {
    auto* run = static_cast<Run*>(context);
    run->files.push_back(file);
    return static_cast<int>(run->files.size()) - 1 == run->cancelAt ? 1 : 0;
  };
  auto changed = [](void*, int32_t) {};
  // Cancelled on the first of three: no title changes and no further dialogs.
  Fill(5);
  PlaylistSetCurrent(4);
  Run cancelled;
  cancelled.cancelAt = 0;
  EditorEditTags(Select(5, {1, 2, 3}), edit, changed, &cancelled);
  EXPECT_EQ(Titles(), "ABCDE");
  EXPECT_EQ(cancelled.files, std::vector<std::string>{"/m/b.mp3"});
  EXPECT_EQ(playlist.current, 4);
  // Cancelled on the second: the first title is made again from its file (here it does not
  // exist, so the title is its name), the others stay.
  Run second;
  second.cancelAt = 1;
  EditorEditTags(Select(5, {1, 2, 3}), edit, changed, &second);
  EXPECT_EQ(playlist.entries[1].title, "/m/b.mp3");
  EXPECT_EQ(playlist.entries[2].title, "C");
  EXPECT_EQ(playlist.entries[3].title, "D");
  EXPECT_EQ(second.files.size(), 2u);
  EXPECT_EQ(playlist.current, 4);
}

}  // namespace
}  // namespace plovex
