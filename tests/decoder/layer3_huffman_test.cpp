// Layer III Huffman tables (read through their lookup trees) against the standard's code lists,
// and the decoding of a granule's regions: linbits, the count1 region's last quadruple,
// stuffing, and the limits on bad input; both channels at once against one after the other.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/decoder_state.h"
#include "decoder/layer3_bands.h"
#include "decoder/layer3_huffman.h"

namespace plovex {
namespace {

struct Code {
  std::string bits;
  int value;  // x << 4 | y, or the quadruple's vwxy << 4
};

struct TextTable {
  int linbits = -1;
  int sameAs = -1;
  std::vector<Code> codes;
};

// huffman.txt: 'table N linbits L ...', optional 'same-as M', then 'bits x y' (or 'bits vwxy').
std::vector<TextTable> ReadTextTables() {
  std::ifstream in(std::string(PLOVEX_TABLES_DIR) + "/huffman.txt");
  std::vector<TextTable> tables;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "table") {
      int number;
      std::string key;
      tables.emplace_back();
      words >> number >> key >> tables.back().linbits;
    } else if (first == "same-as") {
      words >> tables.back().sameAs;
    } else {
      int a = 0;
      int b = 0;
      words >> a;
      const bool quad = tables.size() > 32;
      if (!quad) words >> b;
      tables.back().codes.push_back({first, quad ? a << 4 : (a << 4) | b});
    }
  }
  return tables;
}

uint32_t LeftAligned(const std::string& bits, uint32_t tail) {
  uint32_t w = 0;
  for (char c : bits) w = (w << 1) | static_cast<uint32_t>(c == '1');
  const int n = static_cast<int>(bits.size());
  // The bits after the codeword are arbitrary.
  return n == 0 ? tail : (w << (32 - n)) | (tail >> n);
}

TEST(Layer3Huffman, EveryCodeOfTheStandardDecodesToItsValueAndLength) {
  const std::vector<TextTable> text = ReadTextTables();
  if (text.empty()) GTEST_SKIP() << "no huffman.txt in " << PLOVEX_TABLES_DIR;
  ASSERT_EQ(text.size(), 34u);
  const uint32_t tails[] = {0u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0xA5C3F00Fu};
  for (int t = 1; t < 34; ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    if (t == 4 || t == 14) {
      // Undefined in the standard: the codes of 5 and 15 without linbits.
      EXPECT_EQ(HUFFMAN_TABLES[t].codes, HUFFMAN_TABLES[t + 1].codes);
      EXPECT_EQ(HUFFMAN_TABLES[t].tree, HUFFMAN_TABLES[t + 1].tree);
      EXPECT_EQ(HUFFMAN_TABLES[t].linbits, 0);
      continue;
    }
    EXPECT_EQ(HUFFMAN_TABLES[t].linbits, text[t].linbits);
    const TextTable& source = text[t].sameAs >= 0 ? text[text[t].sameAs] : text[t];
    ASSERT_EQ(HUFFMAN_TABLES[t].count, static_cast<int>(source.codes.size()));
    for (const Code& code : source.codes) {
      for (uint32_t tail : tails) {
        const uint32_t e = LookupHuffmanCode(HUFFMAN_TABLES[t], LeftAligned(code.bits, tail));
        ASSERT_EQ(static_cast<int>((e >> 8) & 31), static_cast<int>(code.bits.size())) << code.bits;
        ASSERT_EQ(static_cast<int>(e & 0xFF), code.value) << code.bits;
      }
    }
  }
  // Table 0 matches anything and takes no bits.
  EXPECT_EQ(LookupHuffmanCode(HUFFMAN_TABLES[0], 0xDEADBEEFu), 0u);
}

TEST(Layer3Huffman, EveryCodeWithEveryChoiceOfSignsDecodesInOneLookup) {
  const std::vector<TextTable> text = ReadTextTables();
  if (text.empty()) GTEST_SKIP() << "no huffman.txt in " << PLOVEX_TABLES_DIR;
  const uint32_t tails[] = {0u, 0xFFFFFFFFu, 0x5A5A5A5Au, 0xA5C3F00Fu};
  for (int t = 1; t < 34; ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    const bool quad = t >= 32;
    const int owner = t == 4 || t == 14 ? t + 1 : t;
    const TextTable& source = text[owner].sameAs >= 0 ? text[text[owner].sameAs] : text[owner];
    for (const Code& code : source.codes) {
      std::vector<int> values;
      if (quad) {
        for (int k = 0; k < 4; ++k) values.push_back((code.value >> (7 - k)) & 1);
      } else {
        values = {code.value >> 4, code.value & 15};
      }
      const bool escaped = HUFFMAN_TABLES[t].linbits != 0 && (values[0] == 15 || values[1] == 15);
      int nonzero = 0;
      for (int v : values) nonzero += v != 0;
      for (int signs = 0; signs < (1 << nonzero); ++signs) {
        std::string bits = code.bits;
        std::vector<int> expected = values;
        int j = 0;
        for (int& v : expected) {
          if (v == 0) continue;
          const bool negative = (signs >> (nonzero - 1 - j++)) & 1;
          bits += negative ? "1" : "0";
          if (negative) v = -v;
        }
        for (uint32_t tail : tails) {
          const uint32_t e = LookupSignedCode(HUFFMAN_TABLES[t], LeftAligned(bits, tail));
          if (escaped) {
            ASSERT_EQ(e, 0u) << code.bits;  // linbits first: no signed leaf
            continue;
          }
          std::vector<int> got;
          int length;
          if (quad) {
            length = static_cast<int>((e >> 8) & 15);
            for (int k = 0; k < 4; ++k) {
              got.push_back(static_cast<int32_t>(e << (24 + 2 * k)) >> 30);
            }
          } else {
            length = static_cast<int>(e >> 10);
            got = {static_cast<int32_t>(e << 22) >> 27, static_cast<int32_t>(e << 27) >> 27};
          }
          ASSERT_EQ(length, static_cast<int>(bits.size())) << bits;
          ASSERT_EQ(got, expected) << bits;
        }
      }
    }
  }
}

// Writes bits into the reservoir from bit 0.
struct BitWriter {
  DecoderState& state;
  int pos = 0;
  void Put(const std::string& bits) {
    for (char c : bits) {
      if (c == '1') state.mainDataReservoir[pos >> 3] |= static_cast<uint8_t>(0x80 >> (pos & 7));
      ++pos;
    }
  }
};

std::string CodeOf(int table, int value) {
  static const std::vector<TextTable> text = ReadTextTables();
  const TextTable& t = text[table].sameAs >= 0 ? text[text[table].sameAs] : text[table];
  for (const Code& c : t.codes) {
    if (c.value == value) return c.bits;
  }
  ADD_FAILURE() << "no code for " << value << " in table " << table;
  return "";
}

class HuffmanGranule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ReadTextTables().empty()) GTEST_SKIP() << "no huffman.txt in " << PLOVEX_TABLES_DIR;
    state = std::make_unique<DecoderState>();
    state->longBandRow = LONG_BAND_ENDS[9];  // 44.1 kHz
    state->shortBandRow = SHORT_BAND_ENDS[9];
    // Leftovers from an earlier granule must be overwritten.
    for (int i = 0; i < 578; ++i) state->quantized[0][i] = 99;
  }
  SideInfo& si() { return state->sideInfo; }
  void Mirror() {
    std::memcpy(state->mainDataReservoir + RESERVOIR_RING, state->mainDataReservoir, 8);
  }

  std::unique_ptr<DecoderState> state;
};

TEST_F(HuffmanGranule, NoBigValuesAndNoCount1BitsGiveSilence) {
  si().part2_3_length[0][0] = 0;
  si().big_values[0][0] = 0;
  DecodeHuffman(*state, 0, 0, 0);
  EXPECT_EQ(state->decodedLines[0], 0);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(state->quantized[0][i], 0) << i;
  EXPECT_EQ(state->mainBitPos, 0);
}

TEST_F(HuffmanGranule, LinbitsExtendAnEscapedValueBeforeItsSign) {
  // Table 24 (linbits 4): x = 15 escaped with 1010 is 25, negative; y = 1 positive. Region 0 runs
  // to line 20 at 44.1 kHz (region0_count 4), past bigEnd = 2, so table 24 decodes everything.
  BitWriter w{*state};
  w.Put(CodeOf(24, 15 << 4 | 1));
  w.Put("1010");  // linbits of x
  w.Put("1");     // sign of x: negative
  w.Put("0");     // sign of y
  Mirror();
  si().big_values[0][0] = 1;
  si().table_select[0][0][0] = 24;
  si().region0_count[0][0] = 4;
  si().region1_count[0][0] = 0;
  si().part2_3_length[0][0] = w.pos;
  DecodeHuffman(*state, 0, 0, 0);
  EXPECT_EQ(state->quantized[0][0], -25);
  EXPECT_EQ(state->quantized[0][1], 1);
  EXPECT_EQ(state->decodedLines[0], 2);
  EXPECT_EQ(state->mainBitPos, w.pos);
}

TEST_F(HuffmanGranule, TheLastQuadrupleMayPassTheLimitAndTheNextChannelStartsAtTheLimit) {
  // Count1 table B codes are four bits each: vwxy = 1000 is "0111" plus one sign bit.
  BitWriter w{*state};
  w.Put(CodeOf(33, 8 << 4));
  w.Put("0");
  w.Put(CodeOf(33, 8 << 4));
  w.Put("1");
  Mirror();
  si().big_values[0][0] = 0;
  si().count1table_select[0][0] = 1;
  si().part2_3_length[0][0] = w.pos - 3;  // the second quadruple ends 3 bits past the limit
  DecodeHuffman(*state, 0, 0, 0);
  EXPECT_EQ(state->quantized[0][0], 1);
  EXPECT_EQ(state->quantized[0][4], -1);
  EXPECT_EQ(state->decodedLines[0], 8);
  EXPECT_EQ(state->mainBitPos, w.pos - 3);
  for (int i = 8; i < 576; ++i) ASSERT_EQ(state->quantized[0][i], 0) << i;
}

TEST_F(HuffmanGranule, StuffingAfterLine576IsSkipped) {
  // 144 quadruples of zeros ("1111" in table B) fill lines 0..575; 37 bits of stuffing follow.
  BitWriter w{*state};
  for (int i = 0; i < 144; ++i) w.Put(CodeOf(33, 0));
  w.Put(std::string(37, '1'));
  Mirror();
  si().big_values[0][0] = 0;
  si().count1table_select[0][0] = 1;
  si().part2_3_length[0][0] = w.pos + 20;  // 20 bits of scale factors were read before
  DecodeHuffman(*state, 0, 0, 20);
  EXPECT_EQ(state->decodedLines[0], 576);
  EXPECT_EQ(state->mainBitPos, w.pos);
}

TEST_F(HuffmanGranule, TableZeroTakesNoBitsAndTooManyBigValuesStopAtLine576) {
  // big_values 300 (more than the 288 pairs of a granule) with table 0 everywhere.
  BitWriter w{*state};
  w.Put("1");
  Mirror();
  si().big_values[0][0] = 300;
  si().region0_count[0][0] = 15;
  si().region1_count[0][0] = 7;
  si().part2_3_length[0][0] = 0;
  DecodeHuffman(*state, 0, 0, 0);
  EXPECT_EQ(state->decodedLines[0], 576);
  EXPECT_EQ(state->mainBitPos, 0);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(state->quantized[0][i], 0) << i;
  EXPECT_EQ(state->quantized[0][576], 99);  // the spare entries were not needed
}

TEST_F(HuffmanGranule, ReadingWrapsAroundTheRing) {
  // The granule starts 4 bits before the end of the ring; its code straddles the wrap.
  const std::string code = CodeOf(15, 3 << 4 | 5);
  std::string bits = code + "0" + "1";
  state->mainBitPos = RESERVOIR_RING * 8 - 4;
  for (size_t i = 0; i < bits.size(); ++i) {
    const int p = (state->mainBitPos + static_cast<int>(i)) % (RESERVOIR_RING * 8);
    if (bits[i] == '1') state->mainDataReservoir[p >> 3] |= static_cast<uint8_t>(0x80 >> (p & 7));
  }
  Mirror();
  si().big_values[0][0] = 1;
  si().table_select[0][0][0] = 15;
  si().region0_count[0][0] = 4;
  si().part2_3_length[0][0] = static_cast<int>(bits.size());
  DecodeHuffman(*state, 0, 0, 0);
  EXPECT_EQ(state->quantized[0][0], 3);
  EXPECT_EQ(state->quantized[0][1], -5);
  EXPECT_EQ(state->mainBitPos, static_cast<int>(bits.size()) - 4);
}

TEST(Layer3Huffman, BigValuesMatchACodeByCodeReading) {
  // Random bits through every table of big values, read here one code at a time through the
  // lookup trees (the decoder takes several codes per lookup where they fit).
  std::mt19937 rng(5);
  auto state = std::make_unique<DecoderState>();
  state->longBandRow = LONG_BAND_ENDS[9];
  state->shortBandRow = SHORT_BAND_ENDS[9];
  for (int trial = 0; trial < 600; ++trial) {
    const int table = 1 + trial % 31;
    SCOPED_TRACE("table " + std::to_string(table));
    for (int i = 0; i < RESERVOIR_RING; ++i) {
      // Sparse bits favour the short codes of small values.
      state->mainDataReservoir[i] = static_cast<uint8_t>(rng() & rng() & (trial % 2 ? rng() : 255));
    }
    std::memcpy(state->mainDataReservoir + RESERVOIR_RING, state->mainDataReservoir, 8);
    SideInfo& si = state->sideInfo;
    si.big_values[0][0] = static_cast<int>(rng() % 289);
    si.window_switching_flag[0][0] = 0;
    for (int k = 0; k < 3; ++k) si.table_select[0][0][k] = table;
    si.region0_count[0][0] = 15;
    si.region1_count[0][0] = 7;
    si.part2_3_length[0][0] = 0;  // no quadruples
    state->mainBitPos = 0;
    DecodeHuffman(*state, 0, 0, 0);

    const HuffmanTable& t = HUFFMAN_TABLES[table];
    int pos = 0;
    auto peek = [&] {
      uint64_t w = 0;
      for (int k = 0; k < 8; ++k) w = w << 8 | state->mainDataReservoir[(pos >> 3) + k];
      return static_cast<uint32_t>((w << (pos & 7)) >> 32);
    };
    for (int line = 0; line < 2 * si.big_values[0][0]; line += 2) {
      const uint32_t e = LookupHuffmanCode(t, peek());
      pos += static_cast<int>((e >> 8) & 31);
      int values[2] = {static_cast<int>((e >> 4) & 15), static_cast<int>(e & 15)};
      for (int& v : values) {
        if (v == 15 && t.linbits > 0) {
          v += static_cast<int>(peek() >> (32 - t.linbits));
          pos += t.linbits;
        }
        if (v != 0) {
          if (peek() >> 31) v = -v;
          pos += 1;
        }
      }
      ASSERT_EQ(state->quantized[0][line], values[0]) << "line " << line;
      ASSERT_EQ(state->quantized[0][line + 1], values[1]) << "line " << line + 1;
    }
  }
}

TEST(Layer3Huffman, BothChannelsAtOnceGiveWhatEachGivesInTurn) {
  // Random bits and random side information (any table, region split, block type, length and
  // scale factor bits, so also codes past a channel's end, overruns and escapes): decoding both
  // channels side by side must give the values, counts and end position of one after the other.
  std::mt19937 rng(11);
  auto state = std::make_unique<DecoderState>();
  auto inTurn = std::make_unique<DecoderState>();
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    for (int i = 0; i < RESERVOIR_RING; ++i) state->mainDataReservoir[i] = rng() & 0xFF;
    // Mostly small values (long runs of short codes), sometimes dense or empty data.
    const int density = trial % 3;
    if (density == 0) {
      for (int i = 0; i < RESERVOIR_RING; ++i) state->mainDataReservoir[i] &= rng() & 0xFF;
    } else if (density == 1 && trial % 7 == 0) {
      std::memset(state->mainDataReservoir, 0, RESERVOIR_RING);
    }
    std::memcpy(state->mainDataReservoir + RESERVOIR_RING, state->mainDataReservoir, 8);
    const int rate = rng() % 12;
    state->longBandRow = LONG_BAND_ENDS[rate];
    state->shortBandRow = SHORT_BAND_ENDS[rate];
    SideInfo& si = state->sideInfo;
    const int gr = static_cast<int>(rng() % 2);
    int part2[2];
    for (int ch = 0; ch < 2; ++ch) {
      si.part2_3_length[gr][ch] = static_cast<int>(rng() % 4096);
      si.big_values[gr][ch] = static_cast<int>(rng() % (trial % 5 == 0 ? 512 : 289));
      si.window_switching_flag[gr][ch] = rng() % 4 == 0;
      si.block_type[gr][ch] = si.window_switching_flag[gr][ch] ? 1 + rng() % 3 : 0;
      si.mixed_block_flag[gr][ch] = si.window_switching_flag[gr][ch] && rng() % 2;
      for (int k = 0; k < 3; ++k) si.table_select[gr][ch][k] = static_cast<int>(rng() % 32);
      si.region0_count[gr][ch] = static_cast<int>(rng() % 16);
      si.region1_count[gr][ch] = static_cast<int>(rng() % 8);
      si.count1table_select[gr][ch] = static_cast<int>(rng() % 2);
      part2[ch] = static_cast<int>(rng() % 100);
    }
    const int32_t start = static_cast<int32_t>(rng() % (RESERVOIR_RING * 8));
    *inTurn = *state;
    inTurn->mainBitPos = start;
    int32_t first[2];
    for (int ch = 0; ch < 2; ++ch) {
      const int32_t channelStart = inTurn->mainBitPos;
      inTurn->mainBitPos = (channelStart + part2[ch]) % (RESERVOIR_RING * 8);
      first[ch] = inTurn->mainBitPos;
      DecodeHuffman(*inTurn, gr, ch, part2[ch]);
      ASSERT_EQ(inTurn->mainBitPos,
                (channelStart + si.part2_3_length[gr][ch]) % (RESERVOIR_RING * 8));
    }
    DecodeHuffmanBoth(*state, gr, first, part2);
    ASSERT_EQ(state->mainBitPos, inTurn->mainBitPos);
    for (int ch = 0; ch < 2; ++ch) {
      ASSERT_EQ(state->decodedLines[ch], inTurn->decodedLines[ch]) << ch;
      for (int i = 0; i < 576; ++i) {
        ASSERT_EQ(state->quantized[ch][i], inTurn->quantized[ch][i]) << ch << " line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace plovex
