// Every conformance stream decoded as the player walks a file, against the reference output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"

namespace plovex {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the test catches with its checks for
// empty input.
std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Decoded {
  int opened = -1;
  int channels = 0;
  std::vector<int16_t> pcm;
};

// Opens the stream, applies the settings, installs the hooks and steps until the walk ends,
// gathering samples granule by granule. A refused stream returns early with its code in opened and
// no samples.
Decoded DecodeStream(const std::vector<uint8_t>& bytes, bool hq) {
  Decoded out;
  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  out.opened = OpenStreamWalk(*state, walk, bytes.data(), static_cast<int32_t>(bytes.size()));
  if (out.opened != WALK_OPENED) return out;
  ApplyWalkSettings(*state, walk, WalkSettings{});
  out.channels = WalkOutputChannels(*state);
  // The hooks capture nothing and reach their data through a void pointer, so this local has to
  // outlive the stepping loop.
  struct Context {
    Decoded* out;
    bool hq;
  } context{&out, hq};
  state->hooks.context = &context;
  state->hooks.extraHighQuality = [](void* c) { return static_cast<Context*>(c)->hq; };
  state->hooks.emitGranule = [](void* c, DecoderState& s, int, int) {
    auto& pcm = static_cast<Context*>(c)->out->pcm;
    pcm.insert(pcm.end(), s.pcmGranule, s.pcmGranule + 576 * s.channelCount);
  };
  while (WalkStep(*state, walk) == 0) {
  }
  return out;
}

std::vector<std::string> Streams() {
  std::vector<std::string> names;
  // With the error code a missing directory yields no entries instead of throwing. The name
  // "absent" then keeps one test in the suite, which reports itself as skipped.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(PLOVEX_VECTORS_DIR, ec)) {
    if (entry.path().extension() == ".bit") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("absent");
  return names;
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, MatchesTheReference) {
  const std::string name = GetParam();
  const fs::path dir = PLOVEX_VECTORS_DIR;
  if (name == "absent") GTEST_SKIP() << "no conformance streams in " << dir;
  const std::vector<uint8_t> bytes = ReadFile(dir / (name + ".bit"));
  ASSERT_FALSE(bytes.empty());

  // These two streams have to be refused with the right message, so no reference output is read
  // for them.
  if (name == "l1-fl1" || name == "l3-he_free") {
    const Decoded d = DecodeStream(bytes, false);
    EXPECT_STREQ(WalkRefusalMessage(d.opened), name == "l1-fl1"
                                                   ? "Error: layer 1 MPEG files not supported"
                                                   : "Error: freeform MPEG files not supported");
    return;
  }

  const std::vector<uint8_t> refBytes = ReadFile(dir / (name + ".pcm"));
  ASSERT_FALSE(refBytes.empty()) << "no reference output for " << name;
  std::vector<int16_t> reference(refBytes.size() / 2);
  for (size_t i = 0; i < reference.size(); ++i) {
    // Samples are stored low byte first: 34 12 becomes 0x1234, and FF FF becomes -1 through the
    // cast.
    reference[i] = static_cast<int16_t>(refBytes[2 * i] | (refBytes[2 * i + 1] << 8));
  }

  for (bool hq : {false, true}) {
    SCOPED_TRACE(hq ? "extra high quality" : "normal quality");
    const Decoded d = DecodeStream(bytes, hq);
    ASSERT_EQ(d.opened, WALK_OPENED);
    const size_t n = std::min(d.pcm.size(), reference.size());
    // Some references are cut at their end or padded, with silence or a little more; the decoded
    // samples still reach to within one frame of the reference's last sound.
    size_t audible = reference.size();
    while (audible > 0 && reference[audible - 1] == 0) --audible;
    // One frame is 1152 samples per channel, so a stereo decode may fall 2304 values short. The
    // allowance is added on the left because subtracting it from a short unsigned length would
    // wrap around.
    ASSERT_GE(d.pcm.size() + 1152 * static_cast<size_t>(d.channels), audible)
        << "decoded " << d.pcm.size() << " samples";
    double squares = 0;
    int worst = 0;
    for (size_t i = 0; i < n; ++i) {
      const int diff = d.pcm[i] - reference[i];
      // Multiplied as double, since the square of a large difference can overflow an int.
      squares += double(diff) * diff;
      worst = std::max(worst, std::abs(diff));
    }
    const double mse = squares / static_cast<double>(n);
    // Identical output has an error of 0, which would divide by zero, so it gets a fixed 200 dB.
    const double psnr = mse == 0 ? 200.0 : 10.0 * std::log10(32767.0 * 32767.0 / mse);
    std::printf("%-22s %-4s samples %8zu  PSNR %7.2f dB  max diff %d\n", name.c_str(),
                hq ? "hq" : "", n, psnr, worst);
    // 96 dB allows a mean square error of about 0.27; with differences of at most 1, roughly 27
    // samples in 100 may be off by one.
    EXPECT_GE(psnr, 96.0);
    EXPECT_LE(worst, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Vectors, Conformance, ::testing::ValuesIn(Streams()),
                         [](const auto& info) {
                           std::string s = info.param;
                           // Test names may not contain a hyphen, so l3-he_free is listed as
                           // l3_he_free.
                           std::replace(s.begin(), s.end(), '-', '_');
                           return s;
                         });

}  // namespace
}  // namespace plovex
