// The regular-file layer: opening a name as a regular file, its size, a mapped view, truncation.
#include "platform/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

namespace plovex {
namespace {

TEST(FileLayer, SizeViewAndTruncationOfARegularFile) {
  char pattern[] = "/tmp/plovex-files-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string path = dir + "/data.bin";
  const std::string bytes = "0123456789abcdef";
  std::ofstream(path, std::ios::binary) << bytes;

  const int fd = OpenRegularFile(path, O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(OpenFileSize(fd), 16);
  const uint8_t* view = MapFileView(fd, 16);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 16), bytes);
  UnmapFileView(view, 16);
  EXPECT_EQ(MapFileView(fd, 0), nullptr) << "an empty view is refused";
  EXPECT_EQ(TruncateFile(fd, 10), 0);
  EXPECT_EQ(OpenFileSize(fd), 10);
  close(fd);

  // What is not a regular file is refused at once, saying why.
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    int error;
  };
  for (const Case& c :
       {Case{dir + "/fifo", EINVAL}, Case{dir, EISDIR}, Case{dir + "/missing", ENOENT}}) {
    errno = 0;
    EXPECT_EQ(OpenRegularFile(c.name), -1) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_EQ(OpenFailureText(EINVAL), "not a regular file");
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
}  // namespace plovex
