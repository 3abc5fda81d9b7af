// The Layer III band, width and partition tables against the standard's tables as text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/frame_header.h"
#include "decoder/layer3_bands.h"

namespace plovex {
namespace {

// Holds the text file's numbers as written. It lists where bands start, whereas the program's
// tables list where they end.
struct BandText {
  std::map<std::pair<int, std::string>, std::vector<int>> bands;  // (rate, long/short) -> starts
  std::vector<int> slen[2];
  std::vector<std::vector<int>> nsfb;  // row -> 12 counts (long, short, mixed by partition)
};

// A file that cannot be opened gives an empty result, which the tests take as a reason to skip.
// Lines with an unknown key are ignored.
BandText ReadBandText() {
  BandText t;
  std::ifstream in(std::string(PLOVEX_TABLES_DIR) + "/layer3_bands.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "rate") {
      int rate;
      std::string kind;
      words >> rate >> kind;
      std::vector<int>& v = t.bands[{rate, kind}];
      for (int x; words >> x;) v.push_back(x);
    } else if (key == "slen1" || key == "slen2") {
      // The comparison serves as the index: slen1 goes to 0 and slen2 to 1.
      for (int x; words >> x;) t.slen[key == "slen2"].push_back(x);
    } else if (key == "nsfb") {
      int row;
      words >> row;
      std::vector<int> counts;
      std::string word;
      while (words >> word) {
        // The words only label the groups; the position of a number decides what it means.
        if (word == "long" || word == "short" || word == "mixed") continue;
        counts.push_back(std::stoi(word));
      }
      t.nsfb.push_back(counts);
    }
  }
  return t;
}

// Searches rows 6 to 11 only, so a rate found in an earlier row does not count. The result indexes
// the band tables directly, and -1 would point before them, so pass only rates those rows hold.
int RateRow(int rate) {
  for (int i = 0; i < 12; ++i) {
    if (i >= 6 && SAMPLE_RATES[i] == rate) return i;
  }
  return -1;
}

TEST(Layer3Bands, StandardRatesMatchTheTablesText) {
  const BandText text = ReadBandText();
  if (text.bands.empty()) GTEST_SKIP() << "no layer3_bands.txt in " << PLOVEX_TABLES_DIR;
  for (int rate : {44100, 48000, 32000, 22050, 24000, 16000}) {
    SCOPED_TRACE(rate);
    const int row = RateRow(rate);
    const std::vector<int>& longStarts = text.bands.at({rate, "long"});
    const std::vector<int>& shortStarts = text.bands.at({rate, "short"});
    // One start more than there are bands, as the last entry closes band 21; the 14 short entries
    // do the same for 13 bands.
    ASSERT_EQ(longStarts.size(), 23u);
    ASSERT_EQ(shortStarts.size(), 14u);
    for (int b = 0; b < 22; ++b) {
      // Ends are inclusive, so a band whose successor starts at 576 ends at 575.
      int expected = longStarts[b + 1] - 1;
      // The text gives 330 as the start of 24 kHz long band 18; ISO/IEC 13818-3 has 332, and the
      // 24 kHz conformance streams decode correctly only with 332.
      if (rate == 24000 && b == 17 && expected == 329) expected = 331;
      // The 24 kHz exception applies only while the text says 330; a text with 332 gives 331
      // directly and passes too.
      EXPECT_EQ(LONG_BAND_ENDS[row][b], expected) << "long band " << b;
    }
    for (int b = 0; b < 13; ++b) {
      EXPECT_EQ(SHORT_BAND_ENDS[row][b], shortStarts[b + 1] - 1) << "short band " << b;
    }
  }
}

TEST(Layer3Bands, ExtensionRatesCoverTheWholeGranule) {
  // 11.025 and 12 kHz take the 22.05 kHz long and 16 kHz short bands; 8 kHz has its own.
  for (int row = 0; row < 6; ++row) {
    SCOPED_TRACE(row);
    // A granule has 576 lines, or 192 for each of three short windows, so these are the last
    // indices. With strictly rising ends, no line is left out and no band is empty.
    EXPECT_EQ(LONG_BAND_ENDS[row][21], 575);
    EXPECT_EQ(SHORT_BAND_ENDS[row][12], 191);
    for (int b = 1; b < 22; ++b) EXPECT_LT(LONG_BAND_ENDS[row][b - 1], LONG_BAND_ENDS[row][b]);
    for (int b = 1; b < 13; ++b) EXPECT_LT(SHORT_BAND_ENDS[row][b - 1], SHORT_BAND_ENDS[row][b]);
  }
  // Row 6 is 22.05 kHz and row 8 is 16 kHz.
  for (int b = 0; b < 22; ++b) EXPECT_EQ(LONG_BAND_ENDS[0][b], LONG_BAND_ENDS[6][b]);
  for (int b = 0; b < 13; ++b) EXPECT_EQ(SHORT_BAND_ENDS[0][b], SHORT_BAND_ENDS[8][b]);
}

TEST(Layer3Bands, WidthAndPartitionTablesMatchTheTablesText) {
  const BandText text = ReadBandText();
  if (text.bands.empty()) GTEST_SKIP() << "no layer3_bands.txt in " << PLOVEX_TABLES_DIR;
  ASSERT_EQ(text.slen[0].size(), 16u);
  ASSERT_EQ(text.slen[1].size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(SLEN_TABLE[0][i], text.slen[0][i]) << i;
    EXPECT_EQ(SLEN_TABLE[1][i], text.slen[1][i]) << i;
  }
  ASSERT_EQ(text.nsfb.size(), 6u);
  for (int row = 0; row < 6; ++row) {
    ASSERT_EQ(text.nsfb[row].size(), 12u);
    for (int kind = 0; kind < 3; ++kind) {
      for (int p = 0; p < 4; ++p) {
        // Each row holds four counts per kind, in the order long, short, mixed: kind 2, partition
        // 3 is entry 11.
        EXPECT_EQ(PARTITION_TABLE[row][kind][p], text.nsfb[row][4 * kind + p])
            << "row " << row << " kind " << kind << " partition " << p;
      }
    }
  }
}

}  // namespace
}  // namespace plovex
