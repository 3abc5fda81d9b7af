// Arbitrary files to the sources: the content check, each library's open (whatever the bytes
// say they are), a bounded read of everything, seeks at and past the ends, the facts' text, the
// comments' ReplayGain, the title reader, the cover reader (PICTURE blocks, picture comments) and,
// last, a comment edit written through libFLAC's metadata chain; then the same bytes as a network
// stream, arriving in pieces of uneven sizes, to the Ogg sources' unseekable reading. Seed it with
// the test's FLAC, Ogg and Opus files and the corpus of the tag and decoder fuzzers.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fuzz/playlist/fuzz_scratch.h"
#include "sources/flac_comment_write.h"
#include "sources/format_sources.h"
#include "sources/ogg_stream.h"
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

// The bytes as a stream hands them out: pieces of 1 to 1500 bytes, in a fixed pattern.
struct Arrival {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  size_t piece = 0;
};
int ReadArrival(void* context, uint8_t* into, int size) {
  auto& a = *static_cast<Arrival*>(context);
  a.piece = (a.piece * 7 + 13) % 1500 + 1;
  const size_t n = std::min({a.piece, static_cast<size_t>(size), a.size - a.at});
  std::memcpy(into, a.data + a.at, n);
  a.at += n;
  return static_cast<int>(n);
}

void ExerciseStream(SourceFormat format, const uint8_t* data, size_t size) {
  Arrival arrival{data, size};
  std::string error;
  std::unique_ptr<OggStreamSource> source = OpenOggStream(format, ReadArrival, &arrival, &error);
  if (!source) return;
  const int rate = source->Facts().rate;
  const int channels = source->Facts().channels;
  if (channels < 1 || channels > 2 || rate <= 0) __builtin_trap();
  std::vector<float> pcm(576 * 2);
  int links = source->Links();
  for (int i = 0; i < 20000; ++i) {
    const int n = source->Read(pcm.data(), 576);
    if (n > 576 || source->Links() < links) __builtin_trap();
    if (n <= 0) break;
    links = source->Links();
    // A later song never changes what Read gives.
    if (source->Facts().rate != rate || source->Facts().channels != channels) __builtin_trap();
    source->BitrateNow();
    SourceTags tags;
    SourceTagsFromComments(source->Facts().comments, &tags);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SniffFormat(data, size);
  const std::string path = WriteScratch("input", data, size);
  std::string error;
  std::unique_ptr<PcmSource> opened = OpenPcmSource(path, &error);
  const bool playableFlac = opened && opened->Facts().format == SourceFormat::FLAC;
  Exercise(std::move(opened));
  // Each library on bytes that are not its own as well.
  Exercise(OpenFlacSource(path, &error));
  Exercise(OpenVorbisSource(path, &error));
  Exercise(OpenOpusSource(path, &error));
  SourceTags tags;
  ReadSourceTags(path, &tags);
  CoverPicture cover;
  if (ReadFrontCover(path, &cover) && (cover.data.empty() || cover.data.size() > size))
    __builtin_trap();
  // An edit of a file that played as FLAC must read back (the editor offers no other; the writer
  // is fed the rest all the same).
  if (WriteFlacComments(path, {{"TITLE", "edited"}, {"ARTIST", ""}}, &error) && playableFlac) {
    SourceTags back;
    if (!ReadSourceTags(path, &back) || back.title != "edited") __builtin_trap();
  }
  OggCodecName(data, size);
  ExerciseStream(SourceFormat::VORBIS, data, size);
  ExerciseStream(SourceFormat::OPUS, data, size);
  return 0;
}
