/*
 * Checks Layer II decoding from the constants up to whole frames. The tables are compared with
 * text files, and the choice among them with a list of headers. For the decoder, MakeFrame writes
 * a frame bit by bit with known codes, and Decoder runs the header search and then
 * DecodeLayer2Frame on it, recording each emitted half through the hook. Expected samples follow
 * by hand from the codes and scale factors, so a change to what MakeFrame writes must be carried
 * into the decoding tests.
 */
#include "decoder/layer2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/frame_sync.h"
#include "tests/decoder/test_streams.h"

namespace plovex {
namespace {

using testing::HeaderBits;

// Bitrate counts per channel, and only mode 3 has one channel: 192 kbit/s in two channels is 96
// each, which gives table A at 48 kHz but table B at 44.1 kHz.
TEST(SelectLayer2Table, ByRateAndPerChannelBitrate) {
  struct Case {
    const char* what;
    HeaderBits bits;
    // Compared by address, so the very table object is required; nullptr means that no table
    // serves the combination.
    const Layer2AllocTable* expected;
  } cases[] = {
      {"128 kbit/s stereo at 44.1 kHz: 64 per channel",
       {.bitrateIndex = 8, .samplingFrequency = 0, .mode = 0},
       &LAYER2_TABLE_A},
      {"128 kbit/s single channel at 32 kHz",
       {.bitrateIndex = 8, .samplingFrequency = 2, .mode = 3},
       &LAYER2_TABLE_B},
      {"192 kbit/s stereo at 48 kHz",
       {.bitrateIndex = 10, .samplingFrequency = 1, .mode = 1},
       &LAYER2_TABLE_A},
      {"192 kbit/s dual channel at 44.1 kHz",
       {.bitrateIndex = 10, .samplingFrequency = 0, .mode = 2},
       &LAYER2_TABLE_B},
      {"64 kbit/s stereo at 44.1 kHz",
       {.bitrateIndex = 4, .samplingFrequency = 0},
       &LAYER2_TABLE_C},
      {"96 kbit/s stereo at 48 kHz: 48 per channel",
       {.bitrateIndex = 6, .samplingFrequency = 1},
       &LAYER2_TABLE_C},
      {"64 kbit/s stereo at 32 kHz", {.bitrateIndex = 4, .samplingFrequency = 2}, &LAYER2_TABLE_D},
      {"48 kbit/s single channel at 32 kHz",
       {.bitrateIndex = 2, .samplingFrequency = 2, .mode = 3},
       &LAYER2_TABLE_D},
      {"lower sampling frequency, any bitrate",
       {.id = 0, .bitrateIndex = 14, .samplingFrequency = 1},
       &LAYER2_TABLE_LSF},
      {"32 kbit/s stereo: 16 per channel", {.bitrateIndex = 1}, nullptr},
      {"384 kbit/s single channel", {.bitrateIndex = 14, .mode = 3}, nullptr},
      {"free format", {.bitrateIndex = 0}, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SelectLayer2Table(testing::ToFrameHeader(c.bits)), c.expected) << c.what;
  }
}

TEST(Layer2Tables, MatchTheTableFiles) {
  std::ifstream alloc(PLOVEX_TABLES_DIR "/layer2_allocation.txt");
  std::ifstream quant(PLOVEX_TABLES_DIR "/layer2_quantization.txt");
  if (!alloc || !quant) GTEST_SKIP() << "tables folder not found: " << PLOVEX_TABLES_DIR;
  // The order must be that of the tables in the text file, which are matched by position and not
  // by name.
  const Layer2AllocTable* tables[] = {&LAYER2_TABLE_A, &LAYER2_TABLE_B, &LAYER2_TABLE_C,
                                      &LAYER2_TABLE_D, &LAYER2_TABLE_LSF};
  std::string line;
  // Each "table" line advances the index before its rows are read, so it starts at -1 and ends at
  // 4 after five tables.
  int table = -1, entries = 0;
  // Filled from the allocation file and used to check the quantization file, so the allocation
  // file has to be read first.
  std::vector<int> levelsOfClass(17, 0), bitsOfClass(17, 0), groupedClass(17, 0);
  while (std::getline(alloc, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    if (line.rfind("table", 0) == 0) {
      ++table;
      std::string word, name, sb;
      int sblimit = 0;
      f >> word >> name;
      // Skips however many words stand between the name and the limit.
      while (f >> word && word != "sblimit") {
      }
      f >> sblimit;
      // Must stop the test here, as the next line indexes an array of five.
      ASSERT_LT(table, 5);
      EXPECT_EQ(tables[table]->sblimit, sblimit) << name;
      continue;
    }
    int sb, code, levels, bits, grouping, cls;
    f >> sb >> code >> levels >> bits >> grouping >> cls;
    const Layer2AllocTable& t = *tables[table];
    if (code == 0) {
      // In rows with code 0 the bits column holds the width of the allocation field itself; in the
      // other rows it is the codeword size of the class.
      EXPECT_EQ(t.width[sb], bits) << table << " sb " << sb;
      EXPECT_LT(code, 1 << bits);
    } else {
      // The file counts classes from 0 and the program from 1, hence the + 1 here and in the
      // lookup in LAYER2_CLASSES.
      EXPECT_EQ(t.quantClass[sb][code], cls + 1) << table << " sb " << sb << " code " << code;
      levelsOfClass[cls] = levels;
      bitsOfClass[cls] = bits;
      groupedClass[cls] = grouping == 1;
    }
    ++entries;
  }
  EXPECT_EQ(table, 4);
  // Guards against a file that parses to only a few rows and would pass with little compared.
  EXPECT_GT(entries, 900);

  int classes = 0;
  while (std::getline(quant, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int cls, levels;
    double c, d;
    f >> cls >> levels >> c >> d;
    const Layer2QuantClass& q = LAYER2_CLASSES[cls + 1];
    EXPECT_EQ(q.levels, levels);
    EXPECT_NEAR(q.factor, c, 1e-10) << cls;
    EXPECT_NEAR(q.offset, d, 1e-10) << cls;
    EXPECT_EQ(q.bits, bitsOfClass[cls]) << cls;
    // groupLevels is nonzero exactly for classes that pack three samples into one codeword, and
    // then equals the number of levels, the base for splitting it.
    EXPECT_EQ(q.groupLevels != 0, groupedClass[cls] != 0) << cls;
    if (q.groupLevels) {
      EXPECT_EQ(q.groupLevels, levels);
    }
    ++classes;
  }
  EXPECT_EQ(classes, 17);

  for (int i = 0; i < 63; ++i) {
    // Three steps halve the value: index 0 gives 2.0, index 3 gives 1.0 and index 6 gives 0.5.
    EXPECT_FLOAT_EQ(LAYER2_SCALEFACTORS[i], static_cast<float>(2.0 * std::exp2(-i / 3.0))) << i;
  }
  // The last index is outside that progression and holds a tiny value that is not zero.
  EXPECT_EQ(LAYER2_SCALEFACTORS[63], 1.0e-20f);
}

// Writes fields with the highest bit first. bit counts the bits used in the last byte, and 0 means
// that the next bit opens a new one: Put(5, 11) on an empty writer leaves the byte 01011000 and
// bit at 5.
struct BitWriter {
  std::vector<uint8_t> bytes;
  int bit = 0;
  void Put(int width, uint32_t value) {
    for (int i = width - 1; i >= 0; --i) {
      if (bit == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> bit);
      bit = (bit + 1) & 7;
    }
  }
};

// A 44.1 kHz frame at 64 kbit/s per channel (Table 3-B.2a). Subband 0 of channel 0 carries the
// 3-level codes (2, 0, 1) in every granule with scale factor index 3 (1.0); subbands 4 and up, when
// `joint`, are coded once with 5-level codes and a different scale factor per channel. Channel 1's
// subband 0 has allocation 0.
std::vector<uint8_t> MakeFrame(int mode, bool joint) {
  // 128 kbit/s in two channels, 64 in one: Table 3-B.2a either way.
  HeaderBits h{.bitrateIndex = mode == 3 ? 4 : 8, .samplingFrequency = 0, .mode = mode};
  std::vector<uint8_t> frame;
  testing::AppendHeader(frame, h);
  const int channels = mode == 3 ? 1 : 2;
  // Below the bound each channel has its own allocation and codes; from it on they are shared.
  // Without joint coding the bound is sblimit, so the loops over shared subbands do nothing.
  const int bound = joint ? 4 : LAYER2_TABLE_A.sblimit;
  const Layer2AllocTable& t = LAYER2_TABLE_A;
  // Every section of the frame asks this same function, which keeps the sections consistent. Of
  // the shared subbands only 5 is coded.
  auto alloc = [&](int ch, int sb) -> int {
    if (sb == 0) return ch == 0 ? 1 : 0;
    if (joint && sb == 5) return 2;  // 5 levels, grouped
    return 0;
  };
  BitWriter w;
  // Allocation, scale factor selection, scale factors and samples must follow in this order with
  // exact widths: nothing in the stream marks where a section starts, so one wrong bit shifts all
  // that follows.
  for (int sb = 0; sb < bound; ++sb)
    for (int ch = 0; ch < channels; ++ch) w.Put(t.width[sb], alloc(ch, sb));
  for (int sb = bound; sb < t.sblimit; ++sb) w.Put(t.width[sb], alloc(0, sb));
  // Present only for nonzero allocations, and per channel even where the codes are shared.
  for (int sb = 0; sb < t.sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (alloc(ch, sb)) w.Put(2, 2);  // one scale factor for the whole frame
  for (int sb = 0; sb < t.sblimit; ++sb)
    for (int ch = 0; ch < channels; ++ch)
      if (alloc(ch, sb)) w.Put(6, sb == 0 ? 3 : (ch == 0 ? 3 : 6));
  // Twelve groups of three samples in each of 32 subbands make the frame's 1152 samples per
  // channel.
  for (int g = 0; g < 12; ++g) {
    // The codeword is 11, taken apart from the low end: 11 % 3 = 2, then 3 % 3 = 0, then 1.
    for (int sb = 0; sb < bound; ++sb)
      for (int ch = 0; ch < channels; ++ch)
        if (alloc(ch, sb)) w.Put(5, 2 + 0 * 3 + 1 * 9);
    // Here 4 + 5 + 75 = 84, and the largest value, 124, still fits in 7 bits.
    for (int sb = bound; sb < t.sblimit; ++sb)
      if (alloc(0, sb)) w.Put(7, 4 + 5 * 1 + 25 * 3);  // codes (4, 1, 3)
  }
  frame.insert(frame.end(), w.bytes.begin(), w.bytes.end());
  // The decoder wants the full length given by the header, which counts the header's own four
  // bytes: 144 * 128000 / 44100 gives 417 without padding.
  frame.resize(FrameLength(testing::ToFrameHeader(h)), 0);
  return frame;
}

struct Decoder {
  std::vector<uint8_t> bytes;
  InputWindow window;
  std::unique_ptr<DecoderState> state = std::make_unique<DecoderState>();
  FrameHeader header;
  int emits = 0;
  std::vector<int> emitChannels;

  explicit Decoder(std::vector<uint8_t> b) : bytes(std::move(b)) {
    // Points into the member, which took over the buffer of b. With this as hook context too, the
    // object must stay where it was built.
    window.start = window.readPos = bytes.data();
    window.length = static_cast<int32_t>(bytes.size());
    state->input = &window;
    state->hooks.context = this;
    state->hooks.emitGranule = [](void* c, DecoderState& s, int layout, int half) {
      auto* d = static_cast<Decoder*>(c);
      EXPECT_EQ(layout, 2);
      // Compared before the count goes up, so the halves must arrive as 0, then 1.
      EXPECT_EQ(half, d->emits % 2);
      ++d->emits;
      d->emitChannels.push_back(s.channelCount);
    };
  }
  // The search leaves the read position behind the header, which is where DecodeLayer2Frame takes
  // over.
  int Decode() {
    EXPECT_EQ(FindFrameHeader(*state, header, 0), HEADER_OK);
    return DecodeLayer2Frame(*state, header, 0);
  }
};

TEST(DecodeLayer2Frame, GroupedCodesAndJointStereo) {
  Decoder d(MakeFrame(1, true));
  ASSERT_EQ(d.Decode(), 0);
  EXPECT_EQ(d.window.readPos, d.window.start + d.window.length);
  EXPECT_EQ(d.emits, 2);
  EXPECT_EQ(d.state->channelCount, 2);
  const auto& s = d.state->layer2Samples;
  for (int g = 0; g < 12; ++g) {
    // 3 levels: code k gives 4/3 (k/2 - 1/2), in the order k0, k1, k2 of the codeword.
    EXPECT_FLOAT_EQ(s[0][0][3 * g], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(s[0][0][3 * g + 1], -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(s[0][0][3 * g + 2], 0.0f);
    // Allocation 0 in one channel is silence in that channel only.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s[1][0][3 * g + i], 0.0f);
    // Above the bound both channels share the codes; only the scale factors differ (index 3
    // against 6: a factor of two).
    const float expected[3] = {0.8f, -0.4f, 0.4f};  // 5 levels: 8/5 (k/4 - 1/2)
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(s[0][5][3 * g + i], expected[i]);
      EXPECT_FLOAT_EQ(s[1][5][3 * g + i], expected[i] / 2);
    }
  }
  // Takes in subbands with allocation 0 as well as those past sblimit, which the frame does not
  // mention at all.
  for (int sb = 6; sb < 32; ++sb) EXPECT_EQ(s[0][sb][17], 0.0f);
}

TEST(DecodeLayer2Frame, ChannelCountFollowsTheStream) {
  {  // The downmix setting: half the sum, one channel out.
    Decoder d(MakeFrame(1, true));
    d.state->options.downmixMono = 1;
    d.state->options.outChannels = 1;
    ASSERT_EQ(d.Decode(), 0);
    EXPECT_EQ(d.emitChannels, (std::vector<int>{1, 1}));
    // Channel 1 is silent here, so (2/3 + 0) / 2 = 1/3; in subband 5 it is (0.8 + 0.4) / 2 = 0.6.
    EXPECT_FLOAT_EQ(d.state->layer2Samples[0][0][0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(d.state->layer2Samples[0][5][0], 0.6f);
  }
  {  // A two-channel frame in a stream that opened with one channel is mixed down.
    Decoder d(MakeFrame(0, false));
    // outChannels alone brings about the mixdown; downmixMono is not set here.
    d.state->options.outChannels = 1;
    ASSERT_EQ(d.Decode(), 0);
    EXPECT_EQ(d.emitChannels, (std::vector<int>{1, 1}));
  }
  {  // A one-channel frame in a two-channel stream is written to both channels.
    Decoder d(MakeFrame(3, false));
    d.state->options.outChannels = 2;
    std::vector<int16_t> pcm;
    // Replaces the constructor's hook but keeps its context, so emitChannels is still filled while
    // emits stays 0.
    d.state->hooks.emitGranule = [](void* c, DecoderState& s, int, int) {
      auto* dd = static_cast<Decoder*>(c);
      dd->emitChannels.push_back(s.channelCount);
      for (int f = 0; f < 576; ++f) EXPECT_EQ(s.pcmGranule[2 * f], s.pcmGranule[2 * f + 1]);
    };
    ASSERT_EQ(d.Decode(), 0);
    EXPECT_EQ(d.emitChannels, (std::vector<int>{2, 2}));
  }
}

TEST(DecodeLayer2Frame, NoTableIsSilenceAndShortInputFails) {
  {
    HeaderBits h{.bitrateIndex = 1};  // 32 kbit/s stereo: no table
    std::vector<uint8_t> frame;
    testing::AppendHeader(frame, h);
    // Filled with ones, so the silence expected below cannot come from an empty payload.
    frame.resize(FrameLength(testing::ToFrameHeader(h)), 0xFF);
    Decoder d(frame);
    ASSERT_EQ(d.Decode(), 0);
    EXPECT_EQ(d.emits, 2);
    for (int16_t s : d.state->pcmGranule) ASSERT_EQ(s, 0);
  }
  {
    std::vector<uint8_t> frame = MakeFrame(0, false);
    // One byte less than the header promises: the frame is refused before any output, and the read
    // position stays behind the header.
    frame.resize(frame.size() - 1);
    Decoder d(frame);
    EXPECT_EQ(d.Decode(), -1);
    EXPECT_EQ(d.window.readPos, d.window.start + 4);
    EXPECT_EQ(d.emits, 0);
  }
}

}  // namespace
}  // namespace plovex
