// Ogg Vorbis through vorbisfile: ov_read_float's planar floats, scaled to the 16-bit scale. The
// library trims the stream's first and last packets by their granule positions, so the length is
// the encoded one.
#include <vorbis/vorbisfile.h>

#include <vector>

#include "sources/channel_mix.h"
#include "sources/format_sources.h"

namespace plovex {

namespace {

// Holes (a page lost) are skipped; this many in a row end the stream.
constexpr int MAX_HOLES_IN_ROW = 64;

class VorbisSource final : public PcmSource {
 public:
  ~VorbisSource() override {
    if (open_) ov_clear(&vf_);
  }

  bool Open(const std::string& path, std::string* error) {
    const int r = ov_fopen(path.c_str(), &vf_);
    if (r != 0) {
      *error = r == OV_ENOTVORBIS   ? "not an Ogg Vorbis file"
               : r == OV_EBADHEADER ? "damaged Ogg Vorbis file: its headers cannot be read"
                                    : "cannot open the Ogg Vorbis file";
      return false;
    }
    open_ = true;
    const vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi || vi->rate <= 0 || vi->channels < 1) {
      *error = "damaged Ogg Vorbis file: no stream information";
      return false;
    }
    facts_.format = SourceFormat::VORBIS;
    facts_.rate = static_cast<int>(vi->rate);
    facts_.fileChannels = vi->channels;
    facts_.channels = vi->channels >= 2 ? 2 : 1;
    const ogg_int64_t total = ov_seekable(&vf_) ? ov_pcm_total(&vf_, -1) : -1;
    facts_.totalFrames = total >= 0 ? total : -1;
    const long average = ov_bitrate(&vf_, -1);
    facts_.nominalBitrate = vi->bitrate_nominal > 0 ? static_cast<int>(vi->bitrate_nominal)
                            : average > 0           ? static_cast<int>(average)
                                                    : 0;
    if (const vorbis_comment* vc = ov_comment(&vf_, -1)) {
      if (vc->vendor) facts_.encoder = vc->vendor;
      for (int i = 0; i < vc->comments; ++i) {
        if (vc->user_comments[i])
          facts_.comments.emplace_back(vc->user_comments[i],
                                       static_cast<size_t>(vc->comment_lengths[i]));
      }
    }
    return true;
  }

  const SourceFacts& Facts() const override { return facts_; }

  int Read(float* out, int frames) override {
    int done = 0;
    int holes = 0;
    while (done < frames && !ended_) {
      float** pcm = nullptr;
      int link = 0;
      const long n = ov_read_float(&vf_, &pcm, frames - done, &link);
      if (n == 0) {
        ended_ = true;
        break;
      }
      if (n == OV_HOLE) {
        error_ = "damaged Ogg Vorbis data: a part is missing";
        if (++holes > MAX_HOLES_IN_ROW) ended_ = true;
        continue;
      }
      if (n < 0) {
        error_ = "damaged Ogg Vorbis data: it cannot be decoded";
        ended_ = true;
        if (done == 0) return -1;
        break;
      }
      holes = 0;
      const vorbis_info* vi = ov_info(&vf_, link);
      const int have = vi ? vi->channels : facts_.fileChannels;
      if (have != mix_.channels) mix_ = MakeChannelMix(have, ChannelOrder::VORBIS);
      scratch_.resize(static_cast<size_t>(n) * have);
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < have; ++c) scratch_[i * have + c] = pcm[c][i] * 32768.0f;
      FoldChannels(scratch_.data(), have, static_cast<int>(n), facts_.channels, mix_,
                   out + static_cast<ptrdiff_t>(done) * facts_.channels);
      done += static_cast<int>(n);
    }
    return done;
  }

  bool Seek(int64_t frame) override {
    if (frame < 0) frame = 0;
    if (facts_.totalFrames >= 0 && frame >= facts_.totalFrames) {
      ended_ = true;
      return true;
    }
    if (ov_pcm_seek(&vf_, frame) != 0) return false;
    ended_ = false;
    return true;
  }

  std::string Error() const override { return error_; }

 private:
  OggVorbis_File vf_{};
  bool open_ = false;
  bool ended_ = false;
  SourceFacts facts_;
  ChannelMix mix_;
  std::vector<float> scratch_;
  std::string error_;
};

}  // namespace

std::unique_ptr<PcmSource> OpenVorbisSource(const std::string& path, std::string* error) {
  auto source = std::make_unique<VorbisSource>();
  if (!source->Open(path, error)) return nullptr;
  return source;
}

}  // namespace plovex
