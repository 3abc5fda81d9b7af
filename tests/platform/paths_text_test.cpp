// Lexical paths, name parts, case-insensitive comparison, text conversion, directory order.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <fstream>

#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/shell_link.h"
#include "platform/text.h"
#include "tests/platform/paths_probes.h"

namespace plovex {
namespace {

// ".." removes the name before it as text, so the directories in the table need not exist. It
// stops at the root: for ../../../a under /m the first ".." takes away m, the other two change
// nothing, and /a is left.
TEST(Paths, AbsoluteIsLexical) {
  struct Case {
    const char *name, *base, *out;
  };
  const Case cases[] = {
      {"a.mp3", "/music", "/music/a.mp3"},
      {"./x/../a.mp3", "/music", "/music/a.mp3"},
      {"../../../a", "/m", "/a"},
      {"/abs//dir/./f", "/ignored", "/abs/dir/f"},
      {"dir/", "/m", "/m/dir"},
      {"", "/m", "/m"},
      {"..", "/", "/"},
      {"no/such/dir/../f", "/m", "/m/no/such/f"},
      // Absolute names with nothing to resolve come back as they are; the others are resolved.
      {"/music/A b/01 c.mp3", "/x", "/music/A b/01 c.mp3"},
      {"/m/.hidden/..x/...", "/x", "/m/.hidden/..x/..."},
      {"/m/a/.", "/x", "/m/a"},
      {"/m/a/..", "/x", "/m"},
      {"/m/./a", "/x", "/m/a"},
      {"/m/a/", "/x", "/m/a"},
      {"//m", "/x", "/m"},
      {"/..", "/x", "/"},
      {"/", "/x", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(AbsolutePath(c.name, c.base), c.out) << c.name;
  // Without a base the current directory is used, so the expected value is built at run time.
  EXPECT_EQ(AbsolutePath("x"), JoinPath(CurrentDirectory(), "x"));
}

TEST(Paths, Parts) {
  EXPECT_EQ(DirectoryPart("/a/b.mp3"), "/a");
  EXPECT_EQ(DirectoryPart("/b.mp3"), "/");
  EXPECT_EQ(DirectoryPart("b.mp3"), "");
  EXPECT_EQ(FileNamePart("/a/b.mp3"), "b.mp3");
  // A dot in a directory name does not count, and of several dots in the file name the last one
  // decides.
  EXPECT_EQ(ExtensionPart("/a.d/b"), "");
  EXPECT_EQ(ExtensionPart("/a/b.tar.MP3"), "MP3");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_TRUE(EqualsNoCase("ABC.Mp3", "abc.mP3"));
  EXPECT_FALSE(EqualsNoCase("\xc3\x84", "\xc3\xa4"));  // only ASCII letters fold
  // Plain byte order would put "ABCD" first, since 'A' is 0x41 and 'a' is 0x61; without case the
  // shorter name comes first.
  EXPECT_LT(CompareNoCase("abc", "ABCD"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_TRUE(IsLocation("HTTP://x"));
  EXPECT_TRUE(IsLocation("mms://x"));
  EXPECT_FALSE(IsLocation("http:/x"));
  EXPECT_FALSE(IsLocation("/http://x"));
}

TEST(Text, Conversions) {
  EXPECT_EQ(Latin1ToUtf8("caf\xe9"), "caf\xc3\xa9");
  EXPECT_EQ(Utf8ToLatin1("caf\xc3\xa9"), "caf\xe9");
  EXPECT_EQ(Utf8ToLatin1("\xe2\x82\xac 1"), "? 1");  // the euro sign has no Latin-1 form
  EXPECT_EQ(Utf8ToLatin1("\xff"), "?");
  EXPECT_TRUE(IsValidUtf8("\xf0\x9f\x8e\xb5"));
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));      // overlong
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xe9t\xe9"));
  // Bytes that are not valid UTF-8 are read as Latin-1; valid UTF-8 stays unchanged, so it is not
  // encoded twice.
  EXPECT_EQ(TextFromFile("\xe9t\xe9"), "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(TextFromFile("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9");
  // The limit counts bytes, and the accented letter fills the second and third: a limit of 2 would
  // split it, so it is dropped whole.
  EXPECT_EQ(CutUtf8("a\xc3\xa9", 2), "a");
  EXPECT_EQ(CutUtf8("a\xc3\xa9", 3), "a\xc3\xa9");
}

TEST(Directory, SortedWithoutCaseThenByBytes) {
  char tmpl[] = "/tmp/plovex-dir-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  for (const char* n : {"b", "B", "a", "C", "_x"}) std::ofstream(dir + "/" + n) << "x";
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
  std::vector<DirectoryItem> items;
  ASSERT_EQ(ListDirectory(dir, &items), 0);
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.name);
  // '_' (0x5F) sorts before 'a' (0x61) but after 'C' (0x43), so its first place shows that names
  // compare in lower case. B precedes b because equal names fall back to bytes.
  EXPECT_EQ(names, (std::vector<std::string>{"_x", "a", "B", "b", "C", "link", "sub"}));
  EXPECT_TRUE(items[5].isDirectory);  // links are followed
  EXPECT_TRUE(items[1].isFile);
  EXPECT_EQ(ListDirectory(dir + "/none", &items), 1);
  EXPECT_EQ(MakeDirectories(dir + "/p/q/r"), 0);
  EXPECT_EQ(GetPathKind(dir + "/p/q/r"), PATH_DIRECTORY);
  std::system(("rm -rf " + dir).c_str());
}

TEST(ShellLink, RefusesDamagedFiles) {
  std::string target;
  EXPECT_FALSE(ParseShellLink("", &target));
  EXPECT_FALSE(ParseShellLink(std::string(0x4C, '\0'), &target));
  std::string header(0x4C, '\0');
  header[0] = 0x4C;
  const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // With size and class identifier in place, the refusals below come from what follows the header.
  std::memcpy(&header[4], clsid, 16);
  header[20] = 0x03;  // an ID list and link info, both missing
  EXPECT_FALSE(ParseShellLink(header, &target));
  std::string idList = header + std::string("\xff\xff", 2);  // an ID list longer than the file
  EXPECT_FALSE(ParseShellLink(idList, &target));
  // Relative path in Unicode string data, after a name.
  std::string rel = header;
  // These flags replace 0x03: a name, a relative path and Unicode strings, with no ID list, so the
  // strings start right after the header.
  rel[20] = static_cast<char>(0x04 | 0x08 | 0x80);
  // The two-byte count, low byte first, is in characters, not bytes. The high byte is fixed at 0,
  // so this suits only ASCII strings shorter than 256.
  auto utf16 = [](const std::string& s) {
    std::string out;
    out += static_cast<char>(s.size());
    out += '\0';
    for (char c : s) {
      out += c;
      out += '\0';
    }
    return out;
  };
  rel += utf16("My song") + utf16("..\\music\\a.mp3");
  ASSERT_TRUE(ParseShellLink(rel, &target));
  EXPECT_EQ(target, "../music/a.mp3");
  // The path's count of 14 promises 28 bytes and only 25 remain, so the link is refused, not read
  // as a shorter path.
  EXPECT_FALSE(ParseShellLink(rel.substr(0, rel.size() - 3), &target));
}

}  // namespace
}  // namespace plovex
