/*
 * Builds short MPEG audio streams in memory and checks how the header search walks them: what it
 * accepts, where it leaves the read position, what it returns and when it reports a change of
 * sync. A Fixture owns the bytes, and the window and decoder state look into them, so each test
 * fills the bytes first, then calls Open, then searches. The last argument of FindFrameHeader sets
 * how many following headers must agree with a candidate. The final tests take the steps after the
 * search, passing the checksum word and reading header fields bit by bit.
 */
#include "decoder/frame_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/decoder/test_streams.h"

namespace plovex {
namespace {

using testing::AppendFrame;
using testing::AppendHeader;
using testing::HeaderBits;

struct Fixture {
  std::vector<uint8_t> bytes;
  InputWindow window;
  DecoderState state;
  std::vector<int> syncCalls;

  // Call this once bytes is complete, since the window keeps raw pointers into the vector and a
  // later append could reallocate it. state.input and the hook context point into the fixture
  // itself, so it must not be copied or moved afterwards.
  void Open() {
    window.start = bytes.data();
    window.length = static_cast<int32_t>(bytes.size());
    window.readPos = bytes.data();
    state.input = &window;
    // Starting in sync makes the loss over leading junk a change that the hook reports.
    state.inSync = 1;
    state.hooks.context = this;
    state.hooks.syncChanged = [](void* c, int s) {
      static_cast<Fixture*>(c)->syncCalls.push_back(s);
    };
  }
  int32_t Offset() const { return static_cast<int32_t>(window.readPos - window.start); }
};

TEST(FindFrameHeader, HeaderCases) {
  struct Case {
    const char* what;
    HeaderBits bits;
    bool accepted;
    // Compared only in accepted rows; the zeros in rejected rows are never looked at.
    int expectedResult;
    int expectedModeExtension;
  } cases[] = {
      {"MPEG-1 Layer II", {}, true, HEADER_OK, 0},
      {"MPEG-2 Layer III", {.id = 0, .layer = 1, .bitrateIndex = 14}, true, HEADER_OK, 0},
      {"extension, 8 kHz, 64 kbit/s",
       {.syncLowBit = 0, .id = 0, .layer = 1, .bitrateIndex = 8, .samplingFrequency = 2},
       true,
       HEADER_OK,
       0},
      {"extension with id 1 (0xFF 0xEA)", {.syncLowBit = 0, .id = 1, .layer = 1}, false, 0, 0},
      {"extension, Layer II",
       {.syncLowBit = 0, .id = 0, .layer = 2, .bitrateIndex = 4},
       false,
       0,
       0},
      {"extension, bitrate index 9",
       {.syncLowBit = 0, .id = 0, .layer = 1, .bitrateIndex = 9},
       false,
       0,
       0},
      {"reserved layer", {.layer = 0}, false, 0, 0},
      {"forbidden bitrate", {.bitrateIndex = 15}, false, 0, 0},
      {"reserved sampling frequency", {.samplingFrequency = 3}, false, 0, 0},
      {"stereo forces modeExtension 0", {.mode = 0, .modeExtension = 3}, true, HEADER_OK, 0},
      {"joint stereo keeps modeExtension", {.mode = 1, .modeExtension = 3}, true, HEADER_OK, 3},
      {"free format", {.bitrateIndex = 0}, true, HEADER_FREE_FORMAT, 0},
      {"Layer I is a header", {.layer = 3}, true, HEADER_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    AppendHeader(f.bytes, c.bits);
    // No row sets mode 3, so mode and bitrate index together show that the second header was the
    // one found.
    const HeaderBits fallback{.bitrateIndex = 4, .mode = 3};
    AppendHeader(f.bytes, fallback);
    f.Open();
    FrameHeader out;
    // With 0 the header is accepted on its own, without frames behind it.
    const int result = FindFrameHeader(f.state, out, 0);
    if (c.accepted) {
      EXPECT_EQ(result, c.expectedResult);
      EXPECT_EQ(f.Offset(), 4);
      EXPECT_EQ(out.syncLowBit, c.bits.syncLowBit);
      EXPECT_EQ(out.id, c.bits.id);
      EXPECT_EQ(out.layer, c.bits.layer);
      EXPECT_EQ(out.bitrateIndex, c.bits.bitrateIndex);
      EXPECT_EQ(out.samplingFrequency, c.bits.samplingFrequency);
      EXPECT_EQ(out.mode, c.bits.mode);
      EXPECT_EQ(out.modeExtension, c.expectedModeExtension);
    } else {
      // The search goes on byte by byte and finds the header behind the rejected one.
      EXPECT_EQ(result, HEADER_OK);
      // Four rejected bytes plus the four of the fallback header.
      EXPECT_EQ(f.Offset(), 8);
      EXPECT_EQ(out.bitrateIndex, 4);
      EXPECT_EQ(out.mode, 3);
    }
  }
}

TEST(FindFrameHeader, BudgetBoundsTheLeadingJunk) {
  // 65532 bytes of junk and 4 of header make 65536, the longest stretch that still succeeds. One
  // more junk byte and the search gives up, although the whole header lies in the window.
  for (int junk : {65532, 65533}) {
    Fixture f;
    f.bytes.assign(junk, 0);
    AppendHeader(f.bytes, HeaderBits{});
    f.Open();
    FrameHeader out;
    const int result = FindFrameHeader(f.state, out, 0);
    if (junk == 65532) {
      EXPECT_EQ(result, HEADER_OK);
      EXPECT_EQ(f.Offset(), junk + 4);
      // Sync was lost over the junk, then regained.
      EXPECT_EQ(f.syncCalls, (std::vector<int>{0, 1}));
    } else {
      EXPECT_EQ(result, HEADER_NOT_FOUND);
    }
  }
}

TEST(FindFrameHeader, ShortInput) {
  Fixture f;
  // One byte short of a header. The start looks like a sync word, so nothing is consumed and the
  // same bytes can be searched again once more have arrived.
  f.bytes = {0xFF, 0xFD, 0x90};
  f.Open();
  FrameHeader out;
  EXPECT_EQ(FindFrameHeader(f.state, out, 0), HEADER_NEED_DATA);
  EXPECT_EQ(f.Offset(), 0);

  // Junk that runs into the end of the window.
  Fixture g;
  // Unlike the partial header above, bytes that cannot start a header are consumed up to the very
  // end.
  g.bytes.assign(100, 0x12);
  g.Open();
  EXPECT_EQ(FindFrameHeader(g.state, out, 0), HEADER_NEED_DATA);
  EXPECT_EQ(g.Offset(), 100);
}

TEST(FindFrameHeader, LookaheadConfirms) {
  // The variants below each change one field of this header, to separate fields that must agree
  // between frames from those that may differ.
  const HeaderBits a{.bitrateIndex = 9, .samplingFrequency = 0};
  HeaderBits other = a;
  other.samplingFrequency = 1;
  HeaderBits padded = a;
  padded.paddingBit = 1;
  HeaderBits otherBitrate = a;
  otherBitrate.bitrateIndex = 11;
  FrameHeader out;

  {  // Four frames confirm the first; padding and bitrate may differ between them.
    Fixture f;
    AppendFrame(f.bytes, padded);
    AppendFrame(f.bytes, otherBitrate);
    AppendFrame(f.bytes, a);
    AppendFrame(f.bytes, a);
    f.Open();
    EXPECT_EQ(FindFrameHeader(f.state, out, 3), HEADER_OK);
    // The lookahead does not move the read position: it ends behind the first header, not the
    // fourth.
    EXPECT_EQ(f.Offset(), 4);
    EXPECT_EQ(out.paddingBit, 1);
  }
  {  // Three frames cannot be confirmed: the search ends at the end of the data.
    Fixture f;
    for (int i = 0; i < 3; ++i) AppendFrame(f.bytes, a);
    f.Open();
    EXPECT_EQ(FindFrameHeader(f.state, out, 3), HEADER_NEED_DATA);
    // The frames are valid, but with only two successors for the first, all three are passed over.
    EXPECT_EQ(f.Offset(), static_cast<int32_t>(f.bytes.size()));
  }
  {  // A first frame whose successor disagrees in sampling frequency is passed over.
    Fixture f;
    AppendFrame(f.bytes, a);
    const int32_t second = static_cast<int32_t>(f.bytes.size());
    // Four frames, so that the first of them has the three successors it needs.
    for (int i = 0; i < 4; ++i) AppendFrame(f.bytes, other);
    f.Open();
    EXPECT_EQ(FindFrameHeader(f.state, out, 3), HEADER_OK);
    EXPECT_EQ(f.Offset(), second + 4);
    EXPECT_EQ(out.samplingFrequency, 1);
  }
  {  // A free-format stream is reported as such.
    Fixture f;
    HeaderBits freeFormat = a;
    freeFormat.bitrateIndex = 0;
    for (int i = 0; i < 5; ++i) {
      AppendHeader(f.bytes, freeFormat);
      // Bitrate index 0 gives no bitrate to compute a length from, so the test spaces the headers
      // evenly, 4 + 400 = 404 bytes apart.
      f.bytes.resize(f.bytes.size() + 400, 0);
    }
    f.Open();
    EXPECT_EQ(FindFrameHeader(f.state, out, 3), HEADER_FREE_FORMAT);
    EXPECT_EQ(f.Offset(), 4);
    EXPECT_EQ(out.bitrateIndex, 0);
  }
}

TEST(SkipCrcWord, DataStartsSixBytesIn) {
  Fixture f;
  // A protection bit of 0 means that a 16-bit checksum follows the header.
  AppendHeader(f.bytes, HeaderBits{.protectionBit = 0});
  f.bytes.insert(f.bytes.end(), {0xAB, 0xCD, 0x5A, 0x00, 0x00, 0x00});
  f.Open();
  FrameHeader out;
  ASSERT_EQ(FindFrameHeader(f.state, out, 0), HEADER_OK);
  EXPECT_EQ(out.protectionBit, 0);
  SkipCrcWord(f.state);
  EXPECT_EQ(f.Offset(), 6);
  // The checksum 0xAB 0xCD stays at the front of headerBuffer and the bit position stands behind
  // its 16 bits; 4 header bytes and 2 checksum bytes give the offset of 6.
  EXPECT_EQ(f.state.headerBitPos, 16);
  EXPECT_EQ(f.state.headerBuffer[0], 0xAB);

  // With fewer than two bytes left nothing is consumed.
  f.window.readPos = f.window.start + f.window.length - 1;
  SkipCrcWord(f.state);
  EXPECT_EQ(f.Offset(), f.window.length - 1);
  EXPECT_EQ(f.state.headerBitPos, 16);
}

TEST(ReadHeaderBits, ReadsAcrossBytes) {
  DecoderState state;
  const uint8_t bytes[] = {0b10110011, 0b01011100, 0xFF, 0x00, 0x80};
  std::copy(std::begin(bytes), std::end(bytes), state.headerBuffer);
  EXPECT_EQ(ReadHeaderBits(state, 3), 0b101u);
  // Takes the last five bits of the first byte, 10011, and the first five of the second, 01011,
  // which moves the position from 3 to 13.
  EXPECT_EQ(ReadHeaderBits(state, 10), 0b1001101011u);
  EXPECT_EQ(state.headerBitPos, 13);
  // From bit 15, 25 bits take the last bit of the second byte and the three bytes after it. As 7 +
  // 25 = 32, this is the widest read that four bytes can serve from that offset.
  state.headerBitPos = 15;
  EXPECT_EQ(ReadHeaderBits(state, 25), 0b0111111110000000010000000u);
}

}  // namespace
}  // namespace plovex
