// Ogg Vorbis through vorbisfile: ov_read_float's planar floats, scaled to the 16-bit scale. The
// library trims the stream's first and last packets by their granule positions, so the length is
// the encoded one. A network stream is opened on the caller's reader, unseekable.
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "sources/channel_mix.h"
#include "sources/format_sources.h"
#include "sources/ogg_stream.h"

namespace plovex {

namespace {

// Holes (a page lost) are skipped; this many in a row end the stream.
constexpr int MAX_HOLES_IN_ROW = 64;

// The stream's reader, as vorbisfile calls it: a failure is a short read with errno set.
struct StreamInput {
  OggStreamRead read = nullptr;
  void* context = nullptr;
};
// The reader takes an int, so the wanted byte count is capped at INT_MAX. Since vorbisfile tells
// the end of the data from a read error by errno alone when 0 comes back, errno is set to 0 on
// success as well, clearing a value left by an earlier call.
size_t ReadStreamInput(void* into, size_t size, size_t count, void* source) {
  const auto* in = static_cast<const StreamInput*>(source);
  const size_t want = std::min<size_t>(size * count, INT_MAX);
  const int n = in->read(in->context, static_cast<uint8_t*>(into), static_cast<int>(want));
  errno = n < 0 ? EIO : 0;
  return n > 0 ? static_cast<size_t>(n) : 0;
}

// Open or OpenStream is called once, before anything else; both finish in Opened, which fills
// facts_. After that ended_ governs Read: once it is set, Read returns 0 until a Seek within the
// file clears it.
class VorbisSource final : public OggStreamSource {
 public:
  ~VorbisSource() override {
    if (open_) ov_clear(&vf_);
  }

  bool Open(const std::string& path, std::string* error) {
    return Opened(ov_fopen(path.c_str(), &vf_), "file", error);
  }

  bool OpenStream(OggStreamRead read, void* context, std::string* error) {
    // vorbisfile keeps the address of input_ for its later reads, so it is a member and the object
    // must stay where it is while open.
    input_ = {read, context};
    streaming_ = true;
    // Without a seek callback the library treats the input as unseekable; without a close callback
    // the context remains the caller's to release.
    const ov_callbacks callbacks{ReadStreamInput, nullptr, nullptr, nullptr};
    return Opened(ov_open_callbacks(&input_, &vf_, nullptr, 0, callbacks), "stream", error);
  }

  const SourceFacts& Facts() const override { return facts_; }
  int Links() const override { return links_; }
  int BitrateNow() override {
    const long b = ov_bitrate_instant(&vf_);
    return b > 0 ? static_cast<int>(b) : 0;
  }

  int Read(float* out, int frames) override {
    int done = 0;
    int holes = 0;
    while (done < frames && !ended_) {
      float** pcm = nullptr;
      int link = 0;
      // One call may give fewer frames than asked for, hence the loop. Asking for frames - done
      // keeps the output within the caller's buffer.
      const long n = ov_read_float(&vf_, &pcm, frames - done, &link);
      if (n == 0) {
        ended_ = true;
        break;
      }
      if (n == OV_HOLE) {
        error_ = "damaged Ogg Vorbis data: a part is missing";
        // Decoded samples reset the count, so the 65th hole with none in between ends the stream.
        // Up to then a hole only leaves its text in error_.
        if (++holes > MAX_HOLES_IN_ROW) ended_ = true;
        continue;
      }
      if (n < 0) {
        error_ = n == OV_ENOTVORBIS ? "the next song is not Ogg Vorbis"
                                    : "damaged Ogg Vorbis data: it cannot be decoded";
        ended_ = true;
        // Frames decoded earlier in this call are still handed out; -1 is returned only when there
        // are none.
        if (done == 0) return -1;
        break;
      }
      holes = 0;
      const vorbis_info* vi = ov_info(&vf_, link);
      if (streaming_ && link != link_) {
        // The next song of a chained stream; its samples are kept only at the same rate.
        link_ = link;
        // The rate was fixed when the stream was opened, so a song at another rate ends it and the
        // block just decoded is dropped. Another channel count is accepted, because the mix below
        // folds it to the same output channels.
        if (!vi || vi->channels < 1 || vi->rate != facts_.rate) {
          error_ = "the stream went on at another sample rate (" +
                   std::to_string(vi ? vi->rate : 0) + " Hz)";
          ended_ = true;
          break;
        }
        ++links_;
        LinkFacts(0);
      }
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
    // A target at or past the end does not move the decoder; ended_ makes the next Read return 0.
    // A network stream has no known total, so it goes on to ov_pcm_seek, which refuses it.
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
  bool Opened(int r, const char* what, std::string* error) {
    if (r != 0) {
      *error = r == OV_ENOTVORBIS ? std::string("not an Ogg Vorbis ") + what
               : r == OV_EBADHEADER
                   ? std::string("damaged Ogg Vorbis ") + what + ": its headers cannot be read"
               : r == OV_EREAD ? std::string("the Ogg Vorbis ") + what + " ended in its headers"
                               : std::string("cannot open the Ogg Vorbis ") + what;
      return false;
    }
    // Set before the checks below, so that the destructor frees the decoder when one of them
    // fails.
    open_ = true;
    const vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi || vi->rate <= 0 || vi->channels < 1) {
      *error = std::string("damaged Ogg Vorbis ") + what + ": no stream information";
      return false;
    }
    facts_.format = SourceFormat::VORBIS;
    facts_.rate = static_cast<int>(vi->rate);
    facts_.channels = vi->channels >= 2 ? 2 : 1;
    // The total is asked for only on seekable input; elsewhere the length stays at -1, unknown.
    const ogg_int64_t total = ov_seekable(&vf_) ? ov_pcm_total(&vf_, -1) : -1;
    facts_.totalFrames = total >= 0 ? total : -1;
    const long average = ov_bitrate(&vf_, -1);
    LinkFacts(average);
    return true;
  }

  // The current link's channels, bitrate (else `average`) and comments.
  void LinkFacts(long average) {
    const vorbis_info* vi = ov_info(&vf_, -1);
    facts_.fileChannels = vi->channels;
    facts_.nominalBitrate = vi->bitrate_nominal > 0 ? static_cast<int>(vi->bitrate_nominal)
                            : average > 0           ? static_cast<int>(average)
                                                    : 0;
    // Emptied first, or the next song of a stream would keep the previous one's encoder and add
    // its comments to the old ones.
    facts_.encoder.clear();
    facts_.comments.clear();
    if (const vorbis_comment* vc = ov_comment(&vf_, -1)) {
      if (vc->vendor) facts_.encoder = vc->vendor;
      for (int i = 0; i < vc->comments; ++i) {
        if (vc->user_comments[i])
          facts_.comments.emplace_back(vc->user_comments[i],
                                       static_cast<size_t>(vc->comment_lengths[i]));
      }
    }
  }

  OggVorbis_File vf_{};
  StreamInput input_;
  bool streaming_ = false;
  // link_ is the index of the link last read from a stream, and links_ counts the songs accepted
  // so far, the first included.
  int link_ = 0;
  int links_ = 1;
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
  // On failure the half-opened source is destroyed here; *error already holds the reason.
  if (!source->Open(path, error)) return nullptr;
  return source;
}

std::unique_ptr<OggStreamSource> OpenVorbisStream(OggStreamRead read, void* context,
                                                  std::string* error) {
  auto source = std::make_unique<VorbisSource>();
  if (!source->OpenStream(read, context, error)) return nullptr;
  return source;
}

}  // namespace plovex
