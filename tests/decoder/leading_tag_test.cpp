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
    std::vector<uint8_t> bytes;
    int32_t expected;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto build, int32_t expected) {
    std::vector<uint8_t> b;
    build(b);
    b.insert(b.end(), audio.begin(), audio.end());
    cases.push_back({what, b, expected});
  };
  add("no tag", [](auto&) {}, 0);
  add("one tag", [](auto& b) { AppendTag(b, 100); }, 110);
  add("version 4 with a footer", [](auto& b) { AppendTag(b, 100, 0x10, 4); }, 120);
  add("a large picture", [](auto& b) { AppendTag(b, 700000); }, 700010);
  add("two tags in a row", [](auto& b) { AppendTag(b, 50), AppendTag(b, 20); }, 60 + 30);
  add("a size byte with its top bit set",
      [](auto& b) {
        AppendTag(b, 100);
        b[9] |= 0x80;
      },
      0);
  add("version 0xFF", [](auto& b) { AppendTag(b, 100, 0, 0xFF); }, 0);
  add("a second tag that runs past the end",
      [](auto& b) {
        AppendTag(b, 10);
        b.insert(b.end(), {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F});
      },
      20);
  add("ID3 in the middle", [](auto& b) { b.insert(b.end(), {0, 'I', 'D', '3'}); }, 0);
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingTagBytes(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.expected)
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
