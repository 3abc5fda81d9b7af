#include "decoder/leading_tag.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plovex {
namespace {

// An ID3v2 tag: header with the given version, flags and body size (seven bits a byte), then the
// body (with a footer when the flags ask for one).
void AppendTag(std::vector<uint8_t>& out, uint32_t body, uint8_t flags = 0, uint8_t major = 3) {
  out.insert(out.end(), {'I', 'D', '3', major, 0, flags});
  for (int s = 21; s >= 0; s -= 7) out.push_back(static_cast<uint8_t>((body >> s) & 0x7F));
  out.resize(out.size() + body, 0xFF);  // sync lookalikes inside are never looked at
  if (flags & 0x10) out.insert(out.end(), {'3', 'D', 'I', major, 0, flags, 0, 0, 0, 0});
}

TEST(LeadingTagBytes, CountsWholeTagsAtTheStartOnly) {
  const std::vector<uint8_t> audio = {0xFF, 0xFD, 0x90, 0x00, 0x00, 0x00};
  struct Case {
    const char* what;
    void (*build)(std::vector<uint8_t>&);
    int32_t expected;
  };
  const Case cases[] = {
      {"no tag", [](std::vector<uint8_t>&) {}, 0},
      {"one tag", [](std::vector<uint8_t>& b) { AppendTag(b, 100); }, 110},
      {"version 4 with a footer", [](std::vector<uint8_t>& b) { AppendTag(b, 100, 0x10, 4); }, 120},
      {"a large picture", [](std::vector<uint8_t>& b) { AppendTag(b, 700000); }, 700010},
      {"two tags in a row",
       [](std::vector<uint8_t>& b) {
         AppendTag(b, 50);
         AppendTag(b, 20);
       },
       60 + 30},
      {"a size byte with its top bit set",
       [](std::vector<uint8_t>& b) {
         AppendTag(b, 100);
         b[9] |= 0x80;
       },
       0},
      {"version 0xFF", [](std::vector<uint8_t>& b) { AppendTag(b, 100, 0, 0xFF); }, 0},
      {"a second tag that runs past the end",
       [](std::vector<uint8_t>& b) {
         AppendTag(b, 10);
         b.insert(b.end(), {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F});
       },
       20},
      {"ID3 in the middle",
       [](std::vector<uint8_t>& b) {
         b.insert(b.end(), {0, 'I', 'D', '3'});
       },
       0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    c.build(bytes);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    EXPECT_EQ(LeadingTagBytes(bytes.data(), static_cast<int32_t>(bytes.size())), c.expected)
        << c.what;
  }

  // A tag that claims more than the data holds is not stepped over.
  std::vector<uint8_t> cut;
  AppendTag(cut, 1000);
  cut.resize(500);
  EXPECT_EQ(LeadingTagBytes(cut.data(), static_cast<int32_t>(cut.size())), 0);
  // A tag that is the whole file, and data too short for a header.
  std::vector<uint8_t> whole;
  AppendTag(whole, 40);
  EXPECT_EQ(LeadingTagBytes(whole.data(), static_cast<int32_t>(whole.size())), 50);
  EXPECT_EQ(LeadingTagBytes(whole.data(), 9), 0);
  EXPECT_EQ(LeadingTagBytes(whole.data(), 0), 0);
}

}  // namespace
}  // namespace plovex
