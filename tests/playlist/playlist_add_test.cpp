// Adding entries: titles, the length estimate, directory order, shortcuts.
#include "playlist/playlist_add.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/directory.h"
#include "playlist/playlist.h"
#include "playlist/playlist_events.h"
#include "playlist/playlist_files.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/playlist/playlist_probes.h"
#include "tests/tags/id3v2_fixtures.h"

namespace plovex {
namespace {

using testing::Frame;
using testing::Tag;
using testing::TextBody;

class PlaylistAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/plovex-add-XXXXXX";
    dir = mkdtemp(tmpl);
    settings = DefaultSettings();
    PlaylistClear();
    char buf[4096];
    startDir = getcwd(buf, sizeof buf);
  }
  void TearDown() override {
    if (chdir(startDir.c_str()) != 0) ADD_FAILURE();
    std::system(("rm -rf " + dir).c_str());
    PlaylistClear();
    settings = DefaultSettings();
  }
  std::string Make(const std::string& rel, const std::string& data = "x") {
    const std::string path = dir + "/" + rel;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir((dir + "/" + rel).c_str(), 0700), 0); }
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : playlist.entries) out.push_back(e.file.substr(dir.size() + 1));
    return out;
  }
  std::string dir, startDir;
};

std::string TagRecord(const Id3v1Tag& t) {
  return BuildTag(t);
}

// A frame header word at the start of a file.
std::string Header(uint32_t word) {
  return {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
          static_cast<char>(word >> 8), static_cast<char>(word)};
}

// A Layer III tag frame (128 kbit/s, 44.1 kHz, stereo: 417 bytes) with a frame count.
std::string XingFrame(uint32_t frames) {
  std::string f = Header(0xFFFB9000) + std::string(413, '\0');
  f.replace(36, 12, std::string("Xing\0\0\0\x01", 8) + testing::BigEndian(frames, 4));
  return f;
}

TEST_F(PlaylistAdd, TitlesWithoutAndWithTags) {
  settings.readInfoOnLoad = 0;
  const std::string song = Make("Song.Name.mp3", std::string(1000, 'x'));
  ASSERT_EQ(PlaylistAddFile(song), 0);
  EXPECT_EQ(playlist.entries[0].title, "Song.Name");
  EXPECT_EQ(playlist.entries[0].length, -1);
  EXPECT_EQ(playlist.entries[0].file, song);

  // A missing file or a location keeps its text as written.
  PlaylistAddFile("http://radio.example/x.mp3");
  EXPECT_EQ(playlist.entries[1].title, "http://radio.example/x.mp3");
  EXPECT_EQ(playlist.entries[1].file, "http://radio.example/x.mp3");
  settings.readInfoOnLoad = 1;
  PlaylistAddFile("MMS://radio.example/live");
  EXPECT_EQ(playlist.entries[2].title, "MMS://radio.example/live");
  EXPECT_EQ(playlist.entries[2].length, -1);

  // Blank fields with the default format.
  Id3v1Tag blank;
  const std::string tagged = Make("t.mp3", std::string(1000, 0) + TagRecord(blank));
  std::string title;
  int32_t length = -1;
  ASSERT_EQ(ReadTagTitle(tagged, &title, &length), 0);
  EXPECT_EQ(title, "(unknown) - (untitled)");

  // Every escape; %6 of an unnamed genre is empty; Latin-1 on disk is UTF-8 here.
  Id3v1Tag t;
  t.title = "Título";
  t.artist = "Artist";
  t.album = "Alb";
  t.year = "98";
  t.comment = "c";
  t.genre = 17;
  const std::string b = Make("b.mp3", std::string(500, 0) + TagRecord(t));
  SetSettingsText(settings.titleFormat, "%7 [%9] %x 100%%");
  ASSERT_EQ(ReadTagTitle(b, &title, &length), 0);
  EXPECT_EQ(title, "b [mp3] %x 100%");
  SetSettingsText(settings.titleFormat, "%1|%2|%3|%4|%5|%6|%8|%");
  ReadTagTitle(b, &title, &length);
  EXPECT_EQ(title, "Artist|Título|Alb|98|c|Rock|" + dir + "|%");
  for (uint8_t g : {200, 255}) {
    t.genre = g;
    Make("b.mp3", std::string(500, 0) + TagRecord(t));
    SetSettingsText(settings.titleFormat, "[%6]");
    ReadTagTitle(b, &title, &length);
    EXPECT_EQ(title, "[]");
  }
}

// ID3v2 texts come first; a text the ID3v2 tag lacks comes from the ID3v1 tag; a file with
// either tag is titled by the format.
TEST_F(PlaylistAdd, Id3v2TitlesAreFormattedAndPreferred) {
  SetSettingsText(settings.titleFormat, "%1|%2|%3|%4|%5|%6");
  Id3v1Tag v1;
  v1.title = "Old title";
  v1.artist = "Old artist";
  v1.album = "Old album";
  v1.genre = 0;
  const std::string v2 =
      Tag(4, Frame(4, "TIT2", TextBody(1, "Nuevo título ☃")) +
                 Frame(4, "TPE1", TextBody(3, "Ärtist")) + Frame(4, "TCON", TextBody(0, "(17)")));
  const std::string audio = Header(0xFFFB9000) + std::string(2000, '\0');
  struct Case {
    const char* name;
    std::string data;
    int result;
    std::string title;
  } cases[] = {
      {"both.mp3", v2 + audio + BuildTag(v1), 0, "Ärtist|Nuevo título ☃|Old album|?||Rock"},
      {"v2only.mp3", v2 + audio, 0, "Ärtist|Nuevo título ☃||?||Rock"},
      {"v1only.mp3", audio + BuildTag(v1), 0, "Old artist|Old title|Old album|?||Blues"},
      // A tag with a picture and no texts: the file's name, as without any tag.
      {"pictureonly.mp3", Tag(3, Frame(3, "APIC", std::string(300, 'p'))) + audio, 1, ""},
      // Its frames cut off by the file's end: the title frame inside the file still counts.
      {"cut.mp3", Tag(3, Frame(3, "TIT2", TextBody(0, "Cut")), 0, 5000), 0, "(unknown)|Cut||?||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make(c.name, c.data);
    std::string title;
    int32_t length = -1;
    EXPECT_EQ(ReadTagTitle(path, &title, &length), c.result);
    if (c.result == 0) {
      EXPECT_EQ(title, c.title);
    }
  }
  settings.readInfoOnLoad = 1;
  PlaylistAddFile(dir + "/v2only.mp3");
  EXPECT_EQ(playlist.entries.back().title, "Ärtist|Nuevo título ☃||?||Rock");
  PlaylistAddFile(dir + "/pictureonly.mp3");
  EXPECT_EQ(playlist.entries.back().title, "pictureonly");
}

TEST_F(PlaylistAdd, FormatPartsAndLengthLimit) {
  TitleFields f;
  f.artist = std::string(220, 'a');
  EXPECT_EQ(FormatTitle("%7|%8|%9", f, "song.mp3"), "song||mp3");
  EXPECT_EQ(FormatTitle("%7|%8|%9", f, "/d.x/song"), "song|/d.x|");
  EXPECT_EQ(FormatTitle("%7|%8|%9", f, "/d/.mp3"), "|/d|mp3");
  // A substitution begun below 221 bytes is copied whole; nothing follows it.
  EXPECT_EQ(FormatTitle("%1%1yz", f, "s.mp3").size(), 440u);
  EXPECT_EQ(FormatTitle("x%1%1yz", f, "s.mp3").size(), 221u);
  f.artist = std::string(221, 'a');
  EXPECT_EQ(FormatTitle("%1tail", f, "s.mp3"), f.artist);
}

TEST_F(PlaylistAdd, LengthEstimate) {
  struct Case {
    const char* name;
    std::string data;
    int32_t length;
  };
  const std::string tail = std::string(100 * 16000 - 4, '\0');
  const Case cases[] = {
      // MPEG-1 Layer III, bitrate index 9 (128 kbit/s): 1,600,000 bytes are 100 s.
      {"l3.mp3", Header(0xFFFB9000) + tail, 100},
      // An empty ID3v2 tag (10 bytes) and no frame sync after it: the rest at 128 kbit/s.
      {"id3v2.mp3", "ID3\x03" + tail, 99},
      // The first header after an ID3v2 tag of 1,000 bytes: 64 kbit/s over the 1,600,000 after.
      {"tagged.mp3", Tag(3, std::string(990, '\0')) + Header(0xFFFB5000) + tail, 200},
      // A Xing tag frame behind the tag: 3,829 frames of 1,152 samples at 44.1 kHz are 100 s,
      // whatever the file's size.
      {"xing.mp3", Tag(3, std::string(990, '\0')) + XingFrame(3829) + std::string(5000, '\0'), 100},
      // Bitrate index 0 (free format): no estimate.
      {"free.mp3", Header(0xFFFB0000) + tail, -1},
      // MPEG-1 Layer II, index 14 (384 kbit/s): 1,600,000 / 48,000 = 33.
      {"l2.mp2", Header(0xFFFDE000) + tail, 33},
      // MPEG-2 Layer III, index 8 (64 kbit/s): 200 s.
      {"lsf.mp3", Header(0xFFF38000) + tail, 200},
      // Reserved layer: not a header, 128 kbit/s.
      {"reserved.mp3", Header(0xFFF99000) + tail, 100},
      // Shorter than a header.
      {"tiny.mp3", "ab", 0},
  };
  for (const auto& c : cases) {
    const std::string path = Make(c.name, c.data);
    std::string title = "unchanged";
    int32_t length = -1;
    EXPECT_EQ(ReadTagTitle(path, &title, &length), 1) << c.name;
    EXPECT_EQ(title, "unchanged");
    EXPECT_EQ(length, c.length) << c.name;
  }
  // A file that cannot be opened leaves the length alone and adds an entry titled by its name.
  int32_t length = 7;
  std::string title;
  EXPECT_EQ(ReadTagTitle(dir + "/missing.mp3", &title, &length), 1);
  EXPECT_EQ(length, 7);
  PlaylistAddFile(dir + "/missing.mp3");
  EXPECT_EQ(playlist.entries.back().length, -1);
  EXPECT_EQ(playlist.entries.back().title, dir + "/missing.mp3");
}

TEST_F(PlaylistAdd, RelativeNamesAndLongNames) {
  Make("rel.mp3");
  MakeDir("sub");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  settings.readInfoOnLoad = 0;
  PlaylistAddFile("./sub/../rel.mp3");
  EXPECT_EQ(playlist.entries[0].file, dir + "/rel.mp3");
  EXPECT_EQ(playlist.entries[0].title, "rel");
  // Names are not cut at 259 characters.
  const std::string longName = std::string(250, 'n') + ".mp3";
  MakeDir(std::string(200, 'd'));
  Make(std::string(200, 'd') + "/" + longName);
  PlaylistAddFile(std::string(200, 'd') + "/" + longName);
  EXPECT_EQ(playlist.entries[1].file, dir + "/" + std::string(200, 'd') + "/" + longName);
  EXPECT_EQ(playlist.entries[1].title, std::string(250, 'n'));
  PlaylistRefreshTitle(1);
  EXPECT_EQ(playlist.entries[1].title, std::string(250, 'n'));
}

// A batch of names gives the entries, titles, lengths, storage and notifications that adding the
// names one at a time gives: files that exist, absolute and relative, files missing beside them
// or in folders that are missing (or are files, dangling links, closed to this user), links,
// folders, locations, and items that name nothing; enough of them to keep several threads busy.
TEST_F(PlaylistAdd, ABatchAddsWhatSingleAddsDo) {
  MakeDir("sub");
  MakeDir("locked");
  Id3v1Tag t;
  t.title = "Tagged";
  t.artist = "Someone";
  Make("a.mp3", Header(0xFFFB9000) + std::string(3000, '\0') + TagRecord(t));
  Make("sub/b.MP3");
  Make("sub/c.tar.mp3");
  Make("locked/d.mp3");
  ASSERT_EQ(chmod((dir + "/locked").c_str(), 0600), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir + "/sublink").c_str()), 0);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const std::vector<std::string> some = {dir + "/a.mp3",
                                         dir + "/sub/b.MP3",
                                         dir + "/sub/c.tar.mp3",
                                         "a.mp3",
                                         "./sub/../a.mp3",
                                         "sub/b.MP3",
                                         dir + "/sub/none.mp3",
                                         "sub/none.mp3",
                                         dir + "/gone/x.mp3",
                                         "gone/y.mp3",
                                         dir + "/a.mp3/x.mp3",
                                         dir + "/dangling/x.mp3",
                                         dir + "/sublink/b.MP3",
                                         dir + "/locked/d.mp3",
                                         "http://host/a.mp3",
                                         "HTTP://h/b",
                                         "mms://x/y",
                                         dir + "/sub/",
                                         dir + "/sub",
                                         "/",
                                         "..",
                                         "",
                                         "#none"};
  std::vector<std::string> names;
  for (int round = 0; round < 40; ++round) {
    for (const auto& n : some) names.push_back(n);
    names.push_back(dir + "/gone" + std::to_string(round % 7) + "/deep/t" + std::to_string(round));
  }
  struct Counter : SilentPlaylistEvents {
    int added = 0;
    void EntryAdded() override { ++added; }
  } counter;
  SetPlaylistEvents(&counter);
  for (const int tags : {0, 1}) {
    settings.readInfoOnLoad = tags;
    PlaylistClear();
    counter.added = 0;
    for (const auto& n : names)
      if (n != "#none") PlaylistAddFile(n);
    const std::vector<PlaylistEntry> one(playlist.entries.begin(), playlist.entries.end());
    const int32_t capacity = playlist.capacity;
    const int added = counter.added;
    PlaylistClear();
    counter.added = 0;
    PlaylistAddFiles(names.size(), [&names](size_t i, std::string* name) {
      if (names[i] == "#none") return false;
      *name = names[i];
      return true;
    });
    ASSERT_EQ(playlist.entries.size(), one.size()) << "tags " << tags;
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(playlist.entries[i].file, one[i].file) << i;
      EXPECT_EQ(playlist.entries[i].title, one[i].title) << i;
      EXPECT_EQ(playlist.entries[i].length, one[i].length) << i;
    }
    EXPECT_EQ(playlist.capacity, capacity);
    EXPECT_EQ(counter.added, added);
  }
  SetPlaylistEvents(nullptr);
  // The titles themselves: the file's name where it exists, the text as passed where it does not.
  EXPECT_EQ(playlist.entries[1].title, "b");
  EXPECT_EQ(playlist.entries[2].title, "c.tar");
  EXPECT_EQ(playlist.entries[7].title, "sub/none.mp3");
  EXPECT_EQ(playlist.entries[9].title, "gone/y.mp3");
  EXPECT_EQ(playlist.entries[10].title, dir + "/a.mp3/x.mp3");
  EXPECT_EQ(playlist.entries[12].title, "b");
  EXPECT_EQ(playlist.entries[14].file, "http://host/a.mp3");
  EXPECT_EQ(playlist.entries[14].title, "http://host/a.mp3");
  EXPECT_EQ(playlist.entries[0].title, "Someone - Tagged");
  ASSERT_EQ(chmod((dir + "/locked").c_str(), 0700), 0);
}

// After a tag edit every entry of that file takes the new title, and only those.
TEST_F(PlaylistAdd, TitlesOfAFileFollowItsTag) {
  settings.readInfoOnLoad = 1;
  const std::string song = Make("song.mp3", std::string(500, 'x'));
  const std::string other = Make("other.mp3", std::string(500, 'x'));
  PlaylistAddFile(song);
  PlaylistAddFile(other);
  PlaylistAddFile(song);
  ASSERT_EQ(playlist.entries[0].title, "song");
  Id3v1Tag tag;
  tag.title = "Tagged";
  tag.artist = "Band";
  ASSERT_EQ(WriteTag(song, tag), 0);
  ASSERT_EQ(WriteTag(other, tag), 0);
  EXPECT_EQ(PlaylistRefreshTitlesOf(song), 2);
  EXPECT_EQ(playlist.entries[0].title, "Band - Tagged");
  EXPECT_EQ(playlist.entries[1].title, "other") << "another file keeps its title until asked";
  EXPECT_EQ(playlist.entries[2].title, "Band - Tagged");
  ASSERT_EQ(RemoveTag(song), 0);
  EXPECT_EQ(PlaylistRefreshTitlesOf(song), 2);
  EXPECT_EQ(playlist.entries[2].title, "song");
  EXPECT_EQ(PlaylistRefreshTitlesOf(dir + "/missing.mp3"), 0);
}

// FLAC and Ogg files take their titles from their Vorbis comments, by the same format (known by
// their content, whatever their name), with the length from the stream; without comments the
// name.
TEST_F(PlaylistAdd, VorbisCommentTitles) {
  if (std::system("command -v sox >/dev/null && command -v flac >/dev/null && command -v "
                  "opusenc >/dev/null && command -v oggenc >/dev/null") != 0)
    GTEST_SKIP() << "sox, flac, oggenc and opusenc are needed";
  const std::string make =
      "cd '" + dir +
      "' && sox -q -n -r 44100 -c 1 -b 16 t.wav synth 3 sine 440 && flac -s -T ARTIST=Ärtist "
      "-T TITLE=Song -T ALBUM=Disc -T DATE=2019-04-01 -T GENRE=Jazz -T COMMENT=Hi t.wav && "
      "cp t.flac named.mp3 && opusenc --quiet --artist Op --title Us t.wav t.opus && oggenc -Q "
      "-a Vo -t Rb -o t.ogg t.wav && flac -s -o bare.flac t.wav";
  ASSERT_EQ(std::system(make.c_str()), 0);
  SetSettingsText(settings.titleFormat, "%1|%2|%3|%4|%5|%6");
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"t.flac", "Ärtist|Song|Disc|2019|Hi|Jazz"},
               {"named.mp3", "Ärtist|Song|Disc|2019|Hi|Jazz"},
               {"t.opus", "Op|Us||?||"},
               {"t.ogg", "Vo|Rb||?||"},
               {"bare.flac", "bare"}};
  for (const auto& c : cases) {
    int32_t length = 0;
    EXPECT_EQ(TitleForName(dir + "/" + c.name, true, &length), c.title) << c.name;
    EXPECT_EQ(length, 3) << c.name;
  }
}

TEST_F(PlaylistAdd, DirectoryOrder) {
  settings.readInfoOnLoad = 0;
  MakeDir("top");
  MakeDir("top/b_sub");
  MakeDir("top/A_sub");
  MakeDir("top/A_sub/deeper");
  Make("top/z.MP3");
  Make("top/a.mp2");
  Make("top/B.mp3");
  Make("top/c.mp3");
  Make("top/d.OPUS");
  Make("top/e.flac");
  Make("top/f.oga");
  Make("top/g.ogg");
  Make("top/notes.txt");
  Make("top/mp3");
  Make("top/A_sub/x.mp2");
  Make("top/A_sub/deeper/y.mp3");
  Make("top/A_sub/w.mp3");
  Make("top/b_sub/v.mp3");
  MakeDir("top/dir.mp3");  // a directory is walked, not added as a file
  Make("top/dir.mp3/u.mp3");
  ASSERT_EQ(symlink((dir + "/top").c_str(), (dir + "/top/b_sub/loop").c_str()), 0);
  PlaylistAddDirectory(dir + "/top/");
  EXPECT_EQ(Files(),
            (std::vector<std::string>{
                "top/B.mp3", "top/c.mp3", "top/z.MP3", "top/a.mp2", "top/e.flac", "top/g.ogg",
                "top/f.oga", "top/d.OPUS", "top/A_sub/w.mp3", "top/A_sub/x.mp2",
                "top/A_sub/deeper/y.mp3", "top/b_sub/v.mp3", "top/dir.mp3/u.mp3"}));
  // An empty or missing directory adds nothing.
  PlaylistClear();
  PlaylistAddDirectory(dir + "/nothing");
  EXPECT_EQ(PlaylistCount(), 0);
}

// Each level links twice to the next: walked by path that is 2^15 copies of the one file; by
// folder, one. Links into the kernel's file systems lead nowhere, and a stop asked for before an
// add does not cut that add short.
TEST_F(PlaylistAdd, EachFolderIsWalkedOnce) {
  settings.readInfoOnLoad = 0;
  constexpr int LEVELS = 15;
  for (int i = 0; i <= LEVELS; ++i) MakeDir("l" + std::to_string(i));
  for (int i = 0; i < LEVELS; ++i) {
    const std::string next = dir + "/l" + std::to_string(i + 1);
    for (const char* link : {"/a", "/b"}) {
      ASSERT_EQ(symlink(next.c_str(), (dir + "/l" + std::to_string(i) + link).c_str()), 0);
    }
  }
  Make("l" + std::to_string(LEVELS) + "/song.mp3");
  ASSERT_EQ(symlink("/proc", (dir + "/l0/proc").c_str()), 0);
  ASSERT_EQ(symlink("/sys", (dir + "/l0/sys").c_str()), 0);
  PlaylistStopAdding();
  PlaylistAddDirectory(dir + "/l0");
  std::string path = "l0";
  for (int i = 0; i < LEVELS; ++i) path += "/a";
  EXPECT_EQ(Files(), std::vector<std::string>{path + "/song.mp3"});

  EXPECT_TRUE(IsPseudoFileSystem("/proc"));
  EXPECT_TRUE(IsPseudoFileSystem("/sys"));
  EXPECT_FALSE(IsPseudoFileSystem(dir));
  PlaylistClear();
  PlaylistAddDirectory("/proc/self");
  EXPECT_EQ(PlaylistCount(), 0);
}

// A stop ends the whole add it falls in: a tree and a selection of files stop at the entry where
// it came, the folder after it is not walked, and PlaylistAddStopped says so until the next add
// begins.
TEST_F(PlaylistAdd, AStopEndsTheWholeAddItFallsIn) {
  settings.readInfoOnLoad = 0;
  struct StopAt : SilentPlaylistEvents {
    int added = 0, at = 0;
    void EntryAdded() override {
      if (++added == at) PlaylistStopAdding();
    }
  } events;
  SetPlaylistEvents(&events);
  for (const char* d : {"one", "two"}) {
    MakeDir(d);
    for (const char* f : {"/a.mp3", "/b.mp3", "/c.mp3"}) Make(std::string(d) + f);
  }
  struct Case {
    const char* what;
    std::function<void()> add;
    std::vector<std::string> kept;
  } cases[] = {
      {"a tree of two folders", [&] { PlaylistAddAny(dir, 1); }, {"one/a.mp3", "one/b.mp3"}},
      {"a selection",
       [&] {
         static constexpr char names[] = "\0one/a.mp3\0one/b.mp3\0one/c.mp3\0";
         PlaylistAddSelection(dir + std::string(names, sizeof names));
       },
       {"one/a.mp3", "one/b.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaylistClear();
    events.added = 0;
    events.at = 2;
    c.add();
    EXPECT_EQ(Files(), c.kept);
    EXPECT_TRUE(PlaylistAddStopped());
    events.at = 0;
    PlaylistAddDirectory(dir + "/two");
    EXPECT_FALSE(PlaylistAddStopped()) << "the next add is its own";
    EXPECT_EQ(PlaylistCount(), 5);
  }
  SetPlaylistEvents(nullptr);
}

TEST_F(PlaylistAdd, SelectionAndAny) {
  settings.readInfoOnLoad = 0;
  Make("one.mp3");
  Make("two.mp2");
  Make("LIST.M3U", "one.mp3\n");
  Make("list.pls", "[playlist]\nFile1=two.mp2\nNumberOfEntries=1\n");
  const std::string sel = dir + std::string("\0one.mp3\0LIST.M3U\0list.pls\0\0", 29);
  PlaylistAddSelection(sel);
  EXPECT_EQ(Files(), (std::vector<std::string>{"one.mp3", "one.mp3", "two.mp2"}));
  PlaylistClear();
  MakeDir("d");
  Make("d/in.mp3");
  PlaylistAddAny(dir + "/d", 1);
  PlaylistAddAny(dir + "/LIST.M3U", 1);
  PlaylistAddAny("http://radio.example/", 1);
  EXPECT_EQ(PlaylistCount(), 3);
  EXPECT_EQ(playlist.entries[0].file, dir + "/d/in.mp3");
}

// A minimal Shell Link: header, link info with a local base path and a common path suffix.
std::string ShellLink(const std::string& base, const std::string& suffix) {
  std::string b(0x4C, '\0');
  b[0] = 0x4C;
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  std::memcpy(&b[4], clsid, 16);
  b[20] = 0x02;  // HasLinkInfo
  const uint32_t header = 28;
  const uint32_t baseOff = header, suffixOff = header + base.size() + 1;
  const uint32_t size = suffixOff + suffix.size() + 1;
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
  };
  std::string info;
  put32(info, size);
  put32(info, header);
  put32(info, 1);  // VolumeIDAndLocalBasePath
  put32(info, 0);  // volume id (unused here)
  put32(info, baseOff);
  put32(info, 0);
  put32(info, suffixOff);
  info += base + '\0' + suffix + '\0';
  return b + info;
}

TEST_F(PlaylistAdd, Shortcuts) {
  settings.readInfoOnLoad = 0;
  Make("target.mp3");
  const std::string lnk = Make("song.lnk", ShellLink(dir, "target.mp3"));
  std::string target;
  ASSERT_EQ(ResolveShortcut(lnk, &target), 1);
  EXPECT_EQ(target, dir + "/target.mp3");
  // A Windows-style path: backslashes become '/', the drive letter goes.
  Make("win.lnk", ShellLink("C:\\Music", "a.mp3"));
  ASSERT_EQ(ResolveShortcut(dir + "/win.lnk", &target), 1);
  EXPECT_EQ(target, "/Music/a.mp3");
  PlaylistAddAny(lnk, 1);
  EXPECT_EQ(playlist.entries[0].file, dir + "/target.mp3");
  // Unresolvable: added under its own name; without resolution likewise.
  const std::string bad = Make("bad.lnk", "not a link");
  EXPECT_EQ(ResolveShortcut(bad, &target), 0);
  PlaylistAddAny(bad, 1);
  PlaylistAddAny(lnk, 1, false);
  EXPECT_EQ(playlist.entries[1].file, bad);
  EXPECT_EQ(playlist.entries[2].file, lnk);
  // A symbolic link needs nothing: the file system follows it.
  ASSERT_EQ(symlink((dir + "/target.mp3").c_str(), (dir + "/sym.mp3").c_str()), 0);
  PlaylistAddAny(dir + "/sym.mp3", 1);
  EXPECT_EQ(playlist.entries[3].title, "sym");
}

}  // namespace
}  // namespace plovex
