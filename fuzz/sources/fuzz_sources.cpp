// Arbitrary files to the sources: the content check, each library's open (whatever the bytes
// say they are), a bounded read of everything, seeks at and past the ends, the facts' text, the
// comments' ReplayGain, the title reader, the cover reader (PICTURE blocks, picture comments) and,
// last, a comment edit written through libFLAC's metadata chain. Seed it with the test's FLAC, Ogg
// and Opus files and the corpus of the tag and decoder fuzzers.
#include <cmath>
#include <vector>

#include "fuzz/playlist/fuzz_scratch.h"
#include "sources/flac_comment_write.h"
#include "sources/format_sources.h"
#include "sources/pcm_shape.h"
#include "sources/pcm_source.h"
#include "sources/source_cover.h"
#include "sources/source_tags.h"

using namespace plovex;

namespace {

void Exercise(std::unique_ptr<PcmSource> source) {
  if (!source) return;
  const SourceFacts& f = source->Facts();
  if (f.channels < 1 || f.channels > 2 || f.rate <= 0) __builtin_trap();
  std::vector<float> pcm(576 * 2);
  std::vector<int16_t> out(pcm.size());
  for (int i = 0; i < 20000; ++i) {
    const int n = source->Read(pcm.data(), 576);
    if (n < 0 || n > 576) {
      if (n > 576) __builtin_trap();
      break;
    }
    if (n == 0) break;
    RoundToPcm16(pcm.data(), out.data(), static_cast<size_t>(n) * f.channels);
  }
  for (int64_t at :
       {int64_t{0}, f.totalFrames / 2, f.totalFrames - 1, f.totalFrames + 7, int64_t{1} << 40}) {
    source->Seek(at);
    source->Read(pcm.data(), 576);
  }
  SourceInfoText(f, 0);
  ReplayGainChoice choice;
  const float gain = ReplayGainFactor(ReplayGainFromComments(f), choice);
  if (!std::isfinite(gain) || gain <= 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SniffFormat(data, size);
  const std::string path = WriteScratch("input", data, size);
  std::string error;
  Exercise(OpenPcmSource(path, &error));
  // Each library on bytes that are not its own as well.
  Exercise(OpenFlacSource(path, &error));
  Exercise(OpenVorbisSource(path, &error));
  Exercise(OpenOpusSource(path, &error));
  SourceTags tags;
  ReadSourceTags(path, &tags);
  CoverPicture cover;
  if (ReadFrontCover(path, &cover) && (cover.data.empty() || cover.data.size() > size))
    __builtin_trap();
  // An edit of a file libFLAC takes for FLAC must read back.
  if (WriteFlacComments(path, {{"TITLE", "edited"}, {"ARTIST", ""}}, &error)) {
    SourceTags back;
    if (ReadSourceTags(path, &back) && back.title != "edited") __builtin_trap();
  }
  return 0;
}
