// M3U, M3U8, PLS and XSPF files: relative names, line rules, modes, and saves that fail.
#include "playlist/playlist_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/atomic_file.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_events.h"
#include "playlist/playlist_xspf.h"
#include "settings/settings.h"
#include "tags/id3v1.h"
#include "tests/platform/atomic_file_fault.h"

namespace plovex {
namespace {

// Every test here works on process-wide state: the playlist, the settings, the event and
// downloader hooks and the working directory. SetUp puts these into a known condition around a new
// temporary directory, and TearDown undoes it, so a test may change directory or settings without
// restoring them itself.
class PlaylistFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array is needed because mkdtemp replaces the X's in place and returns the same
    // buffer; the directory name is then copied into dir before the array goes away.
    char tmpl[] = "/tmp/plovex-files-XXXXXX";
    dir = mkdtemp(tmpl);
    settings = DefaultSettings();
    // With this off, titles come from file names instead of tags, so tests can list files that do
    // not exist or hold no audio. The last test turns it on for half of its rounds.
    settings.readInfoOnLoad = 0;
    PlaylistClear();
    SetPlaylistEvents(nullptr);
    SetPlaylistDownloader(nullptr);
    char buf[4096];
    // Taken before the test body runs, because loading a list moves the process into that list's
    // directory.
    startDir = getcwd(buf, sizeof buf);
  }
  void TearDown() override {
    // This has to come before the removal below: the process may still stand inside dir, and in a
    // deleted directory the next SetUp's getcwd would fail and return null. ADD_FAILURE records
    // the problem without leaving the function, so the rest of the cleanup still runs.
    if (chdir(startDir.c_str()) != 0) ADD_FAILURE();
    // Disarms the write fault in case an assertion ended the test while one was set; otherwise
    // saves in later tests could fail.
    SetReplaceFileFault(-1);
    std::system(("rm -rf " + dir).c_str());
    PlaylistClear();
    SetPlaylistEvents(nullptr);
    SetPlaylistDownloader(nullptr);
    settings = DefaultSettings();
  }
  // Writes data unchanged, CR LF pairs and raw bytes included, and returns the absolute path. The
  // temporary stream closes at the end of its statement, so the file is complete when a loader
  // opens it. A folder named in rel must already exist, since opening a stream creates no
  // directories.
  std::string Make(const std::string& rel, const std::string& data) {
    const std::string path = dir + "/" + rel;
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  // A file that is missing or cannot be opened reads as an empty string, so comparing with ""
  // alone does not show that a file was written; the save's result has to be checked as well.
  std::string Read(const std::string& rel) {
    std::ifstream in(dir + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Copies the names in list order, so the result outlives PlaylistClear and can be compared with
  // the list after a reload.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : playlist.entries) out.push_back(e.file);
    return out;
  }
  std::string dir, startDir;
};

// What is cut off is the list's folder with its slash: "/music/list.m3u" gives "/music/", which
// turns "/music/Sub/b.mp3" into "Sub/b.mp3". Because the slash belongs to the prefix,
// "/musical/a.mp3" does not match. A list name without a folder shortens nothing.
TEST(MakeRelative, Rule) {
  struct Case {
    const char *list, *entry, *written;
  };
  const Case cases[] = {
      {"/music/list.m3u", "/music/a.mp3", "a.mp3"},
      {"/music/list.m3u", "/music/Sub/b.mp3", "Sub/b.mp3"},
      {"/music/list.m3u", "/c.mp3", "/c.mp3"},
      {"/Music/list.m3u", "/music/a.mp3", "a.mp3"},  // the prefix test ignores case
      {"/music/list.m3u", "/music/", "/music/"},     // not longer than the prefix
      {"/music/list.m3u", "/musical/a.mp3", "/musical/a.mp3"},
      {"list.m3u", "/music/a.mp3", "/music/a.mp3"},
      {"/music/list.m3u", "http://host/x", "http://host/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeRelativePath(c.list, c.entry), c.written) << c.entry;
}

// Covers one entry beside the list, one in a folder below it, one above it and one URL. Only the
// first two may be shortened. The audio files are never created, so neither saving nor loading may
// depend on their existence.
TEST_F(PlaylistFiles, M3uRoundTripFromAnotherDirectory) {
  const std::string music = dir + "/music";
  ASSERT_EQ(mkdir(music.c_str(), 0700), 0);
  PlaylistAppend(music + "/a.mp3", "a", -1);
  PlaylistAppend(music + "/Sub/b.mp3", "b", -1);
  PlaylistAppend(dir + "/c.mp3", "c", -1);
  PlaylistAppend("http://radio.example/live", "r", -1);
  // Set to something other than 0 so that a save that moves the current entry is noticed.
  playlist.current = 2;
  ASSERT_EQ(PlaylistSaveM3u(music + "/list.m3u"), 0);
  EXPECT_EQ(playlist.current, 2);
  EXPECT_EQ(Read("music/list.m3u"),
            "a.mp3\r\nSub/b.mp3\r\n" + dir + "/c.mp3\r\nhttp://radio.example/live\r\n");
  const std::vector<std::string> before = Files();
  PlaylistClear();
  // Leaves the loader nothing helpful in the working directory: if it resolved "a.mp3" from there,
  // the entry would become "/a.mp3" instead of the name under music.
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(PlaylistLoadM3u(music + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);
  char buf[4096];
  EXPECT_EQ(std::string(getcwd(buf, sizeof buf)), music);  // the reader stays in its directory
}

// Names whose relative form the reader would skip or change are written whole.
TEST_F(PlaylistFiles, M3uNamesThatLookLikeCommentsReadBack) {
  // The first four would each be altered as a relative line: '#' starts a comment, leading blanks
  // and tabs are dropped, and "ASF " is treated as a prefix. With the folder in front the line
  // starts with '/', so none of those rules applies. The last name has no such problem and shows
  // that shortening still happens.
  for (const char* name : {"#1 hit.mp3", " lead.mp3", "\ttab.mp3", "ASF name.mp3", "plain.mp3"}) {
    PlaylistAppend(dir + "/" + name, "x", -1);
  }
  const auto before = Files();
  ASSERT_EQ(PlaylistSaveM3u(dir + "/list.m3u"), 0);
  EXPECT_EQ(Read("list.m3u"), dir + "/#1 hit.mp3\r\n" + dir + "/ lead.mp3\r\n" + dir +
                                  "/\ttab.mp3\r\n" + dir + "/ASF name.mp3\r\nplain.mp3\r\n");
  PlaylistClear();
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);
}

// Names a plain line cannot hold go out as file URLs and come back byte for byte; the others stay
// plain lines. Lines longer than the system's path limit are refused.
TEST_F(PlaylistFiles, M3uKeepsEveryNameByteForByte) {
  struct Case {
    std::string name;
    std::string line;  // as saved, for a name inside the playlist's folder
  };
  // A line break cannot stand inside a line, and a lone \xe9 is not valid UTF-8, so the reader
  // could take it for Latin-1. Once a name becomes a URL, its blanks and percent signs are escaped
  // too: " 100%" turns into "%20100%25". The last name is valid UTF-8 and keeps both as they are.
  const Case cases[] = {
      {"two\nlines.mp3", "file://" + dir + "/two%0Alines.mp3"},
      {"cr\r.mp3", "file://" + dir + "/cr%0D.mp3"},
      {"latin\xe9 100%.mp3", "file://" + dir + "/latin%E9%20100%25.mp3"},
      {"caf\xc3\xa9 100%.mp3", "caf\xc3\xa9 100%.mp3"},
  };
  std::string expected;
  for (const Case& c : cases) {
    PlaylistAppend(dir + "/" + c.name, "x", -1);
    expected += c.line + "\r\n";
  }
  const auto before = Files();
  ASSERT_EQ(PlaylistSaveM3u(dir + "/list.m3u"), 0);
  EXPECT_EQ(Read("list.m3u"), expected);
  PlaylistClear();
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);

  PlaylistClear();
  Make("long.m3u", "file:///music/a%20b.mp3\n" + std::string(5000, 'x') + "\nfile://host/c.mp3\n" +
                       "file:///bad%zz.mp3\nafter.mp3\n");
  ASSERT_EQ(PlaylistLoadM3u(dir + "/long.m3u", PLAYLIST_APPEND), 0);
  // Another program's file URL is decoded; a URL naming another host or with a broken escape is
  // an ordinary (relative) name as before.
  EXPECT_EQ(Files(), (std::vector<std::string>{"/music/a b.mp3", dir + "/file:/host/c.mp3",
                                               dir + "/file:/bad%zz.mp3", dir + "/after.mp3"}));
}

TEST_F(PlaylistFiles, M3uLines) {
  // 1004 bytes is more than common file systems allow for one name, yet it is below the path
  // limit, so the line has to arrive whole.
  const std::string longName = std::string(1000, 'L') + ".mp3";
  Make("list.m3u",
       "#EXTM3U\r\n"
       "#EXTINF:12,Something\r\n"
       "   \r\n"
       "\r\n"
       "\t  # indented comment\n"
       "  indented.mp3\r\n"
       "ASF http://host/stream\r\n"
       "ASF \r\n"
       "caf\xe9.mp3\n" +  // Latin-1, not UTF-8
           longName +
           "\n"
           "last.mp3");  // no line end
  // Eleven lines give six entries: the two header lines, the blank line, the empty line and the
  // indented comment add nothing. "ASF " is removed only when something follows it; alone, it is
  // kept as a name with its trailing blank.
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{dir + "/indented.mp3", "http://host/stream",
                                               dir + "/ASF ", dir + "/caf\xc3\xa9.mp3",
                                               dir + "/" + longName, dir + "/last.mp3"}));
  // A list that cannot be opened returns 1 and leaves the entries already present alone.
  EXPECT_EQ(PlaylistLoadM3u(dir + "/missing.m3u", PLAYLIST_APPEND), 1);
  EXPECT_EQ(PlaylistCount(), 6);
}

// "ls > list.m3u" in a folder whose names are Latin-1 bytes: a line that is not UTF-8 names the
// file it names on disk; a line naming nothing there is read as Latin-1 as before.
// A list longer than the pieces it is read and written in: every line, the ones that straddle
// a piece's end included, a last line without its line end and a byte-order mark, reads as the
// whole text would; and the list saves back byte for byte, in M3U and M3U8.
TEST_F(PlaylistFiles, LongM3uReadAndWrittenInPiecesKeepsEveryLine) {
  // If the mark were not skipped, the first line would not start with '/' and would be joined to
  // the list's folder as a relative name.
  std::string text = "\xEF\xBB\xBF";
  std::vector<std::string> names;
  for (int i = 0; i < 120000; ++i) {
    // Lines of 60 to 99 bytes, so the piece ends fall in the middle of lines and of their CR LF.
    names.push_back("/music/" + std::string(static_cast<size_t>(40 + i % 40), 'a' + i % 26) + "/" +
                    std::to_string(i) + ".mp3");
    // In 120 places the name ends with LF alone and a comment follows, so both line ends and
    // skipped lines are mixed into the long text. Names themselves stay in step with the names
    // vector, which never receives the comments.
    text += names.back() + (i % 1000 == 7 ? "\n#comment\r\n" : "\r\n");
  }
  names.push_back("/music/last.mp3");
  text += names.back();  // no line end
  ASSERT_GT(text.size(), size_t{8} << 20) << "more than two pieces";
  ASSERT_EQ(PlaylistLoadM3u(Make("long.m3u", text), PLAYLIST_APPEND), 0);
  // Stops here on a mismatch, because the checks below index the list and names side by side.
  ASSERT_EQ(Files(), names);
  EXPECT_EQ(playlist.entries.Title(5), names[5]) << "a missing file's title is its name";
  std::string saved;
  for (const std::string& n : names) saved += n + "\r\n";
  ASSERT_EQ(PlaylistSaveM3u(dir + "/out.m3u"), 0);
  // Compared as a bool because EXPECT_EQ would print both strings, several megabytes each, when
  // they differ.
  EXPECT_TRUE(Read("out.m3u") == saved) << "the saved list differs";
  // Gives one entry a known length so that its #EXTINF line can be predicted. Its title is its own
  // name, since the file is missing, so the name is expected twice: behind "61," and on the next
  // line.
  playlist.entries.SetLength(1, 61);
  ASSERT_EQ(PlaylistSaveM3u8(dir + "/out.m3u8"), 0);
  const std::string m3u8 = Read("out.m3u8");
  EXPECT_EQ(m3u8.compare(0, 8, "#EXTM3U\n"), 0);
  EXPECT_NE(m3u8.find("\n#EXTINF:61," + names[1] + "\n" + names[1] + "\n"), std::string::npos);
  // The expected ending is 17 characters: 15 for "/music/last.mp3" and a line feed on each side.
  // It shows that the last entry gets a line end although the source text had none.
  EXPECT_EQ(m3u8.substr(m3u8.size() - 17), "\n/music/last.mp3\n");
  PlaylistClear();
  // An empty list is still a successful save. Plain M3U has no header and so gives an empty file,
  // while M3U8 keeps its header line.
  ASSERT_EQ(PlaylistSaveM3u(dir + "/empty.m3u"), 0);
  EXPECT_EQ(Read("empty.m3u"), "");
  ASSERT_EQ(PlaylistSaveM3u8(dir + "/empty.m3u8"), 0);
  EXPECT_EQ(Read("empty.m3u8"), "#EXTM3U\n");
}

TEST_F(PlaylistFiles, M3uLineOfRawBytesNamesTheFileThatExists) {
  Make("caf\xe9.mp3", "audio");
  ASSERT_EQ(mkdir((dir + "/\xc4rger").c_str(), 0700), 0);
  Make("\xc4rger/t\xfcr.mp3", "audio");
  // The first and third lines match files on disk byte for byte, so their raw bytes must be kept.
  // Nothing is called "na\xefve.mp3", so that line is converted and \xef becomes \xc3\xaf. The
  // third line has raw bytes in the folder name as well as in the file name.
  Make("list.m3u", "caf\xe9.mp3\nna\xefve.mp3\n\xc4rger/t\xfcr.mp3\n");
  // The check for an existing file must look in the list's folder; from "/" none of these relative
  // names would be found.
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{dir + "/caf\xe9.mp3", dir + "/na\xc3\xafve.mp3",
                                               dir + "/\xc4rger/t\xfcr.mp3"}));
  // Written back, the raw names go as file URLs and read back to the same bytes.
  const auto before = Files();
  ASSERT_EQ(PlaylistSaveM3u(dir + "/again.m3u"), 0);
  PlaylistClear();
  ASSERT_EQ(PlaylistLoadM3u(dir + "/again.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);
}

TEST_F(PlaylistFiles, M3u8WritesLengthsAndTitlesAndReadsBack) {
  PlaylistAppend(dir + "/a.mp3", "Artist - Song", 185);
  // Line breaks are handled differently in the two places: in the title the break becomes a blank,
  // since a title is only for display, while in the name it is escaped so that the file can still
  // be found.
  PlaylistAppend(dir + "/sub/b\nc.mp3", "two\nlines", -1);
  PlaylistAppend("/elsewhere/caf\xc3\xa9.mp3", "Caf\xc3\xa9", 3);
  PlaylistAppend("http://host/stream", "Radio", -1);
  const auto before = Files();
  ASSERT_EQ(PlaylistSaveM3u8(dir + "/list.m3u8"), 0);
  EXPECT_EQ(Read("list.m3u8"),
            "#EXTM3U\n"
            "#EXTINF:185,Artist - Song\na.mp3\n"
            "#EXTINF:-1,two lines\nfile://" +
                dir +
                "/sub/b%0Ac.mp3\n"
                "#EXTINF:3,Caf\xc3\xa9\n/elsewhere/caf\xc3\xa9.mp3\n"
                "#EXTINF:-1,Radio\nhttp://host/stream\n");
  PlaylistClear();
  // Goes through the general add function instead of a loader, so it also shows that a name ending
  // in .m3u8 is recognised as a list. Only the file names are compared afterwards, not titles or
  // lengths.
  PlaylistAddAny(dir + "/list.m3u8", PLAYLIST_APPEND);
  EXPECT_EQ(Files(), before);
}

TEST(Xspf, ParsesTracksAsWrittenByOthers) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> locations;
  };
  const std::string head =
      "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">";
  // A track counts only inside trackList and only with a location; blanks around the location are
  // trimmed, and the first of two locations wins. A track not closed before the text ends is
  // dropped while earlier ones stay. The expected name "a&b\xc3\xa9" "A.mp3" is split into two
  // literals because a hex escape takes in all following hex digits, and 'A' is one.
  const Case cases[] = {
      {"plain, with a comment and a doctype",
       "<?xml version='1.0'?><!DOCTYPE x><!-- <track><location>no</location></track> -->"
       "<playlist><trackList><track><location>a.mp3</location></track>"
       "<track><title>t</title><location>file:///b.mp3</location></track></trackList></playlist>",
       {"a.mp3", "file:///b.mp3"}},
      {"a namespace prefix, entities and CDATA",
       "<x:playlist xmlns:x='http://xspf.org/ns/0/'><x:trackList><x:track><x:location>a&amp;b"
       "&#233;&#x41;.mp3</x:location></x:track><x:track><x:location><![CDATA[c<d>.mp3]]>"
       "</x:location></x:track></x:trackList></x:playlist>",
       {"a&b\xc3\xa9"
        "A.mp3",
        "c<d>.mp3"}},
      {"tracks elsewhere and tracks without a location are none",
       head +
           "<extension application='x'><track><location>no.mp3</location></track></extension>"
           "<trackList><track><title>only a title</title></track><track><location> "
           "spaced.mp3 </location><location>second.mp3</location></track></trackList></playlist>",
       {"spaced.mp3"}},
      {"cut short: the whole tracks",
       head + "<trackList><track><location>a.mp3</location></track>"
              "<track><location>b.mp3</loc",
       {"a.mp3"}},
      {"not XSPF", "<html><body>track</body></html>", {}},
      {"an attribute holding '>'",
       head + "<trackList><track a='>'><location>q.mp3</location>"
              "</track></trackList></playlist>",
       {"q.mp3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const XspfTrack& t : ParseXspf(c.xml)) got.push_back(t.location);
    EXPECT_EQ(got, c.locations) << c.what;
  }
  // Unlike a location, a title keeps its outer blanks; its entities are decoded. The duration is
  // in milliseconds, so 185000 is 185 seconds.
  const auto tracks =
      ParseXspf(head +
                "<trackList><track><location>a</location><title> T &lt;1&gt; "
                "</title><duration>185000</duration></track></trackList></playlist>");
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].title, " T <1> ");
  EXPECT_EQ(tracks[0].durationMs, 185000);
}

TEST(Xspf, LocationsToNamesAndBack) {
  struct Case {
    std::string_view location;
    bool ok;
    const char* name;
  };
  using namespace std::string_view_literals;
  // Percent escapes in file URLs and relative locations are decoded to raw bytes, so %E9 becomes
  // \xe9; http locations pass unchanged. Other hosts, other schemes and names with a zero byte,
  // escaped or literal, are refused. A '%' without two hex digits, as in "100%.mp3", is kept
  // literally.
  const Case cases[] = {
      {"file:///music/a%20b.mp3", true, "/music/a b.mp3"},
      {"file://localhost/music/%E9.mp3", true, "/music/\xe9.mp3"},
      {"FILE:///x.mp3", true, "/x.mp3"},
      {"sub/c%23d.mp3", true, "sub/c#d.mp3"},
      {"http://host/s?x=1", true, "http://host/s?x=1"},
      {"file://otherhost/a.mp3", false, ""},
      {"file:///a%00b.mp3", false, ""},
      {"file:///a\0b.mp3"sv, false, ""},
      {"\0\0s.oga"sv, false, ""},
      {"ftp://host/a.mp3", false, ""},
      {"100%.mp3", true, "100%.mp3"},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(XspfLocationName(c.location, &name), c.ok) << c.location;
    // The name is compared only after success; what a refused location leaves in it is not part of
    // the contract tested here.
    if (c.ok) EXPECT_EQ(name, c.name) << c.location;
  }
  // The first name combines a blank, '&', a byte that is not UTF-8, a line feed and '%', so it
  // returns intact only if both directions agree on each escape. The second holds punctuation
  // common in plain names.
  for (const std::string name : {"/a b/c&d\xe9\n%.mp3", "/plain/a-b_c.d~e.mp3"}) {
    std::string back;
    ASSERT_TRUE(XspfLocationName(XspfLocationOf(name, false), &back)) << name;
    EXPECT_EQ(back, name);
  }
  // The flag selects the form: false gives a full file URL for an absolute path, true gives an
  // escaped relative location without a scheme.
  EXPECT_EQ(XspfLocationOf("/a b.mp3", false), "file:///a%20b.mp3");
  EXPECT_EQ(XspfLocationOf("sub/a b.mp3", true), "sub/a%20b.mp3");
}

TEST_F(PlaylistFiles, XspfRoundTripKeepsNamesTitlesAndLengths) {
  PlaylistAppend(dir + "/a & b.mp3", "Artist <Song>", 185);
  PlaylistAppend(dir + "/sub/raw\xe9\n.mp3", "raw", -1);
  PlaylistAppend("/elsewhere/x.mp3", "x", 3);
  PlaylistAppend("http://host/stream?a=1&b=2", "Radio", -1);
  const auto before = Files();
  ASSERT_EQ(PlaylistSaveXspf(dir + "/list.xspf"), 0);
  const std::string xml = Read("list.xspf");
  // Two layers of escaping meet here. In a file location '&' has already become %26, so XML has
  // nothing left to escape. The http location further down is not percent-encoded, so its '&' must
  // be written as &amp;.
  EXPECT_NE(xml.find("<location>a%20%26%20b.mp3</location>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<title>Artist &lt;Song&gt;</title>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<duration>185000</duration>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<location>file:///elsewhere/x.mp3</location>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<location>http://host/stream?a=1&amp;b=2</location>"), std::string::npos)
      << xml;
  const auto parsed = ParseXspf(xml);
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0].title, "Artist <Song>");
  // An unknown length must come back as exactly -1; multiplying it like a real length would give
  // -1000.
  EXPECT_EQ(parsed[1].durationMs, -1);
  PlaylistClear();
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(PlaylistLoadXspf(dir + "/list.xspf", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(PlaylistLoadXspf(dir + "/missing.xspf", PLAYLIST_APPEND), 1);
}

// A playlist named relative to the current directory is read although the reader moves into the
// playlist's directory first; a UTF-8 byte-order mark in front of either format is skipped.
TEST_F(PlaylistFiles, RelativeNamesAndByteOrderMarksRead) {
  const std::string sub = dir + "/sub";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
  };
  // If the mark stayed, "#EXTM3U" would no longer start with '#' and would be added as a file, and
  // the "[playlist]" header would not be recognised, so the PLS load would find no entries.
  const Case cases[] = {
      {"sub/a.m3u", "a.mp3\r\n"},
      {"sub/b.m3u", bom + "a.mp3\r\n"},
      {"sub/c.m3u", bom + "#EXTM3U\r\na.mp3\r\n"},
      {"sub/d.pls", "[playlist]\r\nFile1=a.mp3\r\nNumberOfEntries=1\r\n"},
      {"sub/e.pls", bom + "[playlist]\r\nFile1=a.mp3\r\nNumberOfEntries=1\r\n"},
  };
  for (const auto& c : cases) {
    PlaylistClear();
    Make(c.name, c.text);
    // Needed in every round: the previous load left the process in sub, where "sub/b.m3u" would
    // not be found.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::string name = c.name;
    const int r = name.ends_with(".pls") ? PlaylistLoadPls(name, PLAYLIST_APPEND)
                                         : PlaylistLoadM3u(name, PLAYLIST_APPEND);
    EXPECT_EQ(r, 0) << c.name;
    EXPECT_EQ(Files(), std::vector<std::string>{sub + "/a.mp3"}) << c.name;
  }
}

TEST_F(PlaylistFiles, ModesClearAndPlay) {
  Make("list.m3u", "x.mp3\ny.mp3\n");
  // Counts the three calls these modes are expected to make; the remaining events keep the
  // behaviour of the base class. The counters only grow, so the checks below compare running
  // totals, not calls per load.
  struct Told : SilentPlaylistEvents {
    int stops = 0, refreshes = 0, plays = 0;
    void StopPlayback() override { ++stops; }
    void RefreshTitle() override { ++refreshes; }
    void Play() override { ++plays; }
  } told;
  SetPlaylistEvents(&told);
  int &stops = told.stops, &refreshes = told.refreshes, &plays = told.plays;
  // Into an empty list, mode 0 only appends.
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_REPLACE_PLAY), 0);
  EXPECT_EQ(PlaylistCount(), 2);
  // None of the counters can go down, so a sum of zero means that none of the three was called.
  EXPECT_EQ(stops + refreshes + plays, 0);
  // Into a full one it replaces, stops, refreshes and plays the first.
  playlist.current = 1;
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_REPLACE_PLAY), 0);
  EXPECT_EQ(PlaylistCount(), 2);
  EXPECT_EQ(playlist.current, 0);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(plays, 1);
  // Negative: replaces without playing.
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_REPLACE), 0);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(stops, 2);
  // Append.
  ASSERT_EQ(PlaylistLoadM3u(dir + "/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(PlaylistCount(), 4);
}

TEST_F(PlaylistFiles, LocationsNeedTheDownloader) {
  // Puts the download file inside the test's directory, under a known name that can be looked for
  // afterwards.
  settingsFiles = SettingsFileNamesFor(dir + "/Plovex.");
  // SetUp left no downloader in place, so a list at a URL cannot be fetched and the load returns
  // 1.
  EXPECT_EQ(PlaylistLoadM3u("http://host/list.m3u", PLAYLIST_APPEND), 1);
  struct Fetcher : SilentPlaylistDownloader {
    std::string asked;
    // Stands in for the network: it writes a two-line list to the file the loader names and
    // returns 0 for success. The location is kept so that the test can see it arrived unchanged,
    // upper-case scheme included.
    int DownloadPlaylist(const std::string& location, const std::string& file) override {
      asked = location;
      std::ofstream(file, std::ios::binary) << "http://host/one\r\nhttp://host/two\r\n";
      return 0;
    }
  } fetcher;
  SetPlaylistDownloader(&fetcher);
  const std::string& asked = fetcher.asked;
  ASSERT_EQ(PlaylistLoadM3u("HTTP://host/list.m3u", PLAYLIST_APPEND), 0);
  EXPECT_EQ(asked, "HTTP://host/list.m3u");
  EXPECT_EQ(Files(), (std::vector<std::string>{"http://host/one", "http://host/two"}));
  EXPECT_NE(access(settingsFiles.download.c_str(), F_OK), 0);  // deleted after use
  // TearDown does not reset this global, and its names would otherwise point into the deleted
  // directory.
  settingsFiles = {};
}

TEST_F(PlaylistFiles, PlsReading) {
  struct Case {
    std::string text;
    int result;
    std::vector<std::string> files;
  };
  // The count is required and must be positive, or the load returns 1 and adds nothing. It is an
  // upper bound: a missing number is passed over, File4 is ignored when the count is 2, and a
  // count too large for 32 bits still works. Entries follow their numbers, not their place in the
  // file. Section and key names ignore case, blanks around keys and values are dropped, and quotes
  // protect blanks inside. File01 is not File1.
  const Case cases[] = {
      {"[playlist]\nFile1=a.mp3\nFile3=c.mp3\nNumberOfEntries=3\n", 0, {"a.mp3", "c.mp3"}},
      {"[playlist]\nFile1=a.mp3\n", 1, {}},
      {"[playlist]\nFile1=a.mp3\nNumberOfEntries=0\n", 1, {}},
      {"[playlist]\nFile1=a.mp3\nNumberOfEntries=-4\n", 1, {}},
      {"[other]\nFile1=x.mp3\nNumberOfEntries=1\n[PlayList]\r\n numberofentries = 2 \r\n"
       "file2 =  b.mp3  \r\nfile1=a.mp3\r\nFile4=d.mp3\r\n",
       0,
       {"a.mp3", "b.mp3"}},
      {"[playlist]\nNumberOfEntries=99999999999999\nFile2=b.mp3\n", 0, {"b.mp3"}},
      {"[playlist]\nNumberOfEntries=2\nFile1=\"  spaced.mp3\"\nFile01=x.mp3\n",
       0,
       {"  spaced.mp3"}},
  };
  for (const auto& c : cases) {
    PlaylistClear();
    Make("list.pls", c.text);
    EXPECT_EQ(PlaylistLoadPls(dir + "/list.pls", PLAYLIST_APPEND), c.result) << c.text;
    std::vector<std::string> want;
    for (const auto& f : c.files) want.push_back(dir + "/" + f);
    EXPECT_EQ(Files(), want) << c.text;
  }
  EXPECT_EQ(PlaylistLoadPls(dir + "/missing.pls", PLAYLIST_APPEND), 1);
}

TEST_F(PlaylistFiles, PlsWriting) {
  // An empty list is written as key 1 with an empty value; loading it adds nothing and succeeds.
  ASSERT_EQ(PlaylistSavePls(dir + "/empty.pls", true), 0);
  EXPECT_EQ(Read("empty.pls"), "[playlist]\r\nFile1=\r\nNumberOfEntries=1\r\n");
  EXPECT_EQ(PlaylistLoadPls(dir + "/empty.pls", PLAYLIST_APPEND), 0);
  EXPECT_EQ(PlaylistCount(), 0);

  // The third name begins and ends with a blank. It is written in quotes because the reader trims
  // unquoted values, and the file would then no longer be found.
  PlaylistAppend(dir + "/a.mp3", "a", -1);
  PlaylistAppend("/elsewhere/b.mp3", "b", -1);
  PlaylistAppend(dir + "/ trailing ", "c", -1);
  Make("list.pls", "; kept\r\n[Other]\r\nx=1\r\n[playlist]\r\nFile9=old.mp3\r\n");
  // With false the existing file is updated: other sections, comments and keys not written now
  // remain, and new keys go to the end of the section. The old File9 does no harm to the reload,
  // since it lies beyond NumberOfEntries=3. With true, as further down, the old content is
  // dropped.
  ASSERT_EQ(PlaylistSavePls(dir + "/list.pls", false), 0);
  EXPECT_EQ(Read("list.pls"),
            "; kept\r\n[Other]\r\nx=1\r\n[playlist]\r\nFile9=old.mp3\r\nFile1=a.mp3\r\n"
            "File2=/elsewhere/b.mp3\r\nFile3=\" trailing \"\r\nNumberOfEntries=3\r\n");
  const auto before = Files();
  PlaylistClear();
  ASSERT_EQ(PlaylistLoadPls(dir + "/list.pls", PLAYLIST_APPEND), 0);
  EXPECT_EQ(Files(), before);
  ASSERT_EQ(PlaylistSavePls(dir + "/list.pls", true), 0);
  EXPECT_EQ(Read("list.pls").find("Other"), std::string::npos);
}

TEST_F(PlaylistFiles, FailedSavesKeepThePreviousFile) {
  PlaylistAppend(dir + "/a.mp3", "a", -1);
  ASSERT_EQ(PlaylistSaveM3u(dir + "/list.m3u"), 0);
  ASSERT_EQ(PlaylistSavePls(dir + "/list.pls", true), 0);
  const std::string m3u = Read("list.m3u"), pls = Read("list.pls");
  // Makes the new content clearly different from the saved one: the M3U would grow from 7 bytes to
  // 507, so even a partly replaced file would not match.
  for (int i = 0; i < 50; ++i) PlaylistAppend(dir + "/more.mp3", "m", -1);
  for (long failAt : {0L, 5L, 300L}) {
    // The fault is set anew before each save, so all four start from the same point. The M3U8 and
    // XSPF writers are aimed at the same two files, which lets the two comparisons below cover
    // every format.
    SetReplaceFileFault(failAt);
    EXPECT_EQ(PlaylistSaveM3u(dir + "/list.m3u"), -1);
    SetReplaceFileFault(failAt);
    EXPECT_EQ(PlaylistSavePls(dir + "/list.pls", true), -1);
    SetReplaceFileFault(failAt);
    EXPECT_EQ(PlaylistSaveM3u8(dir + "/list.m3u"), -1);
    SetReplaceFileFault(failAt);
    EXPECT_EQ(PlaylistSaveXspf(dir + "/list.pls"), -1);
    SetReplaceFileFault(-1);
    EXPECT_EQ(Read("list.m3u"), m3u);
    EXPECT_EQ(Read("list.pls"), pls);
  }
  // The fault is off by now, so this failure comes from the missing folder alone, and it is
  // reported with the same -1.
  EXPECT_EQ(PlaylistSaveM3u(dir + "/no/such/dir/list.m3u"), -1);
}

// Lists naming FLAC, Ogg Vorbis (".ogg", ".oga") and Opus files read as lists of MP3 files do, in
// every list format: each name is added in order; with "read info on load" the titles come from
// the comments by the title format, without it from the names; a missing file's title is its name
// as an MP3's is.
TEST_F(PlaylistFiles, ListsOfFlacAndOggFilesReadAsListsOfMp3FilesDo) {
  if (std::system("command -v sox >/dev/null && command -v flac >/dev/null && command -v oggenc "
                  ">/dev/null && command -v opusenc >/dev/null") != 0)
    GTEST_SKIP() << "sox, flac, oggenc and opusenc are needed";
  // One second of tone is encoded four ways, each with its own title and artist, so a title taken
  // from the wrong file would show. The && chain makes a failure in any encoder fail the
  // assertion.
  ASSERT_EQ(std::system(("cd '" + dir +
                         "' && sox -q -n -r 48000 -c 2 -b 16 t.wav synth 1 sine 440 vol 0.4 && "
                         "flac -s -T TITLE=Ft -T ARTIST=Fa -o a.flac t.wav && oggenc -Q -t Vt -a "
                         "Va -o b.ogg t.wav && oggenc -Q -t Ot -a Oa -o c.oga t.wav && opusenc "
                         "--quiet --title Pt --artist Pa t.wav d.opus")
                            .c_str()),
            0);
  Id3v1Tag tag;
  tag.title = "Mt";
  tag.artist = "Ma";
  // The MP3 is only filler with an ID3v1 tag at the very end, where readers of that format look
  // for it. That is enough for its title but not for a meaningful length, so the length check
  // below leaves out index 0.
  Make("e.mp3", std::string("\xFF\xFB\x90\x44", 4) + std::string(2000, '\x11') + BuildTag(tag));
  // The order matters to the checks below: indexes 0 to 4 exist and carry tags, 5 is the missing
  // MP3 used as the model, and 6 to 9 are missing files of the other types.
  const std::vector<std::string> names = {"e.mp3",    "a.flac",   "b.ogg",     "c.oga",
                                          "d.opus",   "gone.mp3", "gone.flac", "gone.ogg",
                                          "gone.oga", "gone.opus"};
  std::string m3u, pls = "[playlist]\n", xspf = "<?xml version=\"1.0\"?><playlist><trackList>";
  for (size_t i = 0; i < names.size(); ++i) {
    m3u += names[i] + "\n";
    pls += "File" + std::to_string(i + 1) + "=" + names[i] + "\n";
    xspf += "<track><location>" + names[i] + "</location></track>";
  }
  pls += "NumberOfEntries=" + std::to_string(names.size()) + "\n";
  xspf += "</trackList></playlist>";
  Make("list.m3u", m3u);
  Make("list.pls", pls);
  Make("list.xspf", xspf);
  // Here %1 gives the artist and %2 the title, so the MP3's tag becomes "Ma - Mt".
  SetSettingsText(settings.titleFormat, "%1 - %2");
  const std::vector<std::string> tagged = {"Ma - Mt", "Fa - Ft", "Va - Vt", "Oa - Ot", "Pa - Pt"};
  const std::vector<std::string> stems = {"e", "a", "b", "c", "d"};
  for (const char* list : {"list.m3u", "list.pls", "list.xspf"}) {
    for (const int info : {0, 1}) {
      SCOPED_TRACE(std::string(list) + (info ? ", read info on load" : ""));
      settings.readInfoOnLoad = info;
      PlaylistClear();
      // Each round starts away from the list's folder, where the previous load left the process,
      // so the relative names must be resolved from the list's own location.
      ASSERT_EQ(chdir("/"), 0);
      PlaylistAddAny(dir + "/" + list, PLAYLIST_APPEND, false);
      ASSERT_EQ(PlaylistCount(), static_cast<int>(names.size()));
      for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(playlist.entries.File(static_cast<int32_t>(i)), dir + "/" + names[i]);
      for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(playlist.entries[i].title, info ? tagged[i] : stems[i]) << names[i];
        if (info && i > 0) {
          EXPECT_EQ(playlist.entries[i].length, 1) << names[i];
        }
      }
      // A missing file's title is made as the missing MP3's is, with its own name.
      const std::string mp3Title = playlist.entries[5].title;
      // Must stop the test on failure: the replacement below relies on finding this text, and
      // replacing at npos would throw.
      ASSERT_NE(mp3Title.find("gone.mp3"), std::string::npos) << mp3Title;
      for (size_t i = 6; i < names.size(); ++i) {
        std::string want = mp3Title;
        // The 8 is the length of "gone.mp3". Swapping only that part keeps whatever surrounds the
        // name in the title, so the test does not depend on the exact wording for a missing file.
        want.replace(want.find("gone.mp3"), 8, names[i]);
        EXPECT_EQ(playlist.entries[i].title, want);
      }
    }
  }
}

}  // namespace
}  // namespace plovex
