// Ogg Opus through opusfile: op_read_float's interleaved floats at 48 kHz, scaled to the 16-bit
// scale and rounded later by the player's rule (without the library's dither). The library drops
// the head's pre-skip and the end's padding and applies the head's output gain. A network stream
// is opened on the caller's reader, unseekable.
#include <opus/opusfile.h>

#include <utility>
#include <vector>

#include "sources/channel_mix.h"
#include "sources/format_sources.h"
#include "sources/ogg_stream.h"

namespace plovex {

namespace {

constexpr int OPUS_RATE = 48000;
constexpr int MAX_HOLES_IN_ROW = 64;
// The most frames one read gives: 120 ms at 48 kHz.
constexpr int MAX_PACKET_FRAMES = 5760;

int ReadStreamInput(void* source, unsigned char* into, int size) {
  const auto* in = static_cast<const std::pair<OggStreamRead, void*>*>(source);
  return in->first(in->second, into, size);
}

class OpusSource final : public OggStreamSource {
 public:
  ~OpusSource() override {
    if (of_) op_free(of_);
  }

  bool Open(const std::string& path, std::string* error) {
    int r = 0;
    of_ = op_open_file(path.c_str(), &r);
    return Opened(r, "file", error);
  }

  bool OpenStream(OggStreamRead read, void* context, std::string* error) {
    input_ = {read, context};
    streaming_ = true;
    const OpusFileCallbacks callbacks{ReadStreamInput, nullptr, nullptr, nullptr};
    int r = 0;
    of_ = op_open_callbacks(&input_, &callbacks, nullptr, 0, &r);
    return Opened(r, "stream", error);
  }

  const SourceFacts& Facts() const override { return facts_; }
  int Links() const override { return links_; }
  int BitrateNow() override {
    const opus_int32 b = op_bitrate_instant(of_);
    return b > 0 ? b : 0;
  }

  int Read(float* out, int frames) override {
    int done = 0;
    int holes = 0;
    while (done < frames && !ended_) {
      int link = 0;
      const int want = std::min(frames - done, MAX_PACKET_FRAMES);
      // The library keeps what does not fit for the next read, so asking for `want` frames of
      // the current link's channels never returns more.
      const int linkChannels = std::max(1, op_channel_count(of_, -1));
      // A later link of more channels gets room for its frames (once, before decoding).
      if (scratch_.size() < static_cast<size_t>(MAX_PACKET_FRAMES) * linkChannels)
        scratch_.resize(static_cast<size_t>(MAX_PACKET_FRAMES) * linkChannels);
      const int n = op_read_float(of_, scratch_.data(), want * linkChannels, &link);

      if (n == 0) {
        ended_ = true;
        break;
      }
      if (n == OP_HOLE) {
        error_ = "damaged Ogg Opus data: a part is missing";
        if (++holes > MAX_HOLES_IN_ROW) ended_ = true;
        continue;
      }
      if (n < 0) {
        // A chained stream's next link of another codec is not damage.
        error_ = n == OP_ENOTFORMAT ? "the next song is not Ogg Opus"
                                    : "damaged Ogg Opus data: it cannot be decoded";
        ended_ = true;
        if (done == 0) return -1;
        break;
      }
      holes = 0;
      if (streaming_ && link != link_) {
        // The next song of a chained stream: its own head and comments.
        link_ = link;
        ++links_;
        LinkFacts();
      }
      const OpusHead* head = op_head(of_, link);
      const int have = head ? head->channel_count : facts_.fileChannels;
      // op_read_float gives at most buffer / channels frames: never more than asked.
      const int got = std::min(n, frames - done);
      if (have != mix_.channels) mix_ = MakeChannelMix(have, ChannelOrder::VORBIS);
      float* s = scratch_.data();
      for (int i = 0; i < got * have; ++i) s[i] *= 32768.0f;
      FoldChannels(s, have, got, facts_.channels, mix_,
                   out + static_cast<ptrdiff_t>(done) * facts_.channels);
      done += got;
    }
    return done;
  }

  bool Seek(int64_t frame) override {
    if (frame < 0) frame = 0;
    if (facts_.totalFrames >= 0 && frame >= facts_.totalFrames) {
      ended_ = true;
      return true;
    }
    if (op_pcm_seek(of_, frame) != 0) return false;
    ended_ = false;
    return true;
  }

  std::string Error() const override { return error_; }

 private:
  bool Opened(int r, const char* what, std::string* error) {
    if (!of_) {
      *error = r == OP_ENOTFORMAT ? std::string("not an Ogg Opus ") + what
               : r == OP_EBADHEADER || r == OP_EVERSION
                   ? std::string("damaged Ogg Opus ") + what + ": its head cannot be read"
               : r == OP_EREAD ? std::string("the Ogg Opus ") + what + " ended in its head"
                               : std::string("cannot open the Ogg Opus ") + what;
      return false;
    }
    const OpusHead* head = op_head(of_, -1);
    if (!head || head->channel_count < 1 || head->channel_count > 255) {
      *error = std::string("damaged Ogg Opus ") + what + ": no head";
      return false;
    }
    facts_.format = SourceFormat::OPUS;
    facts_.rate = OPUS_RATE;
    facts_.channels = head->channel_count >= 2 ? 2 : 1;
    const ogg_int64_t total = op_seekable(of_) ? op_pcm_total(of_, -1) : -1;
    facts_.totalFrames = total >= 0 ? total : -1;
    const opus_int32 average = op_bitrate(of_, -1);
    facts_.nominalBitrate = average > 0 ? average : 0;
    LinkFacts();
    return true;
  }

  // The current link's head facts and comments.
  void LinkFacts() {
    const OpusHead* head = op_head(of_, -1);
    facts_.fileChannels = head->channel_count;
    facts_.preSkip = static_cast<int>(head->pre_skip);
    facts_.outputGainQ8 = head->output_gain;
    facts_.encoder.clear();
    facts_.comments.clear();
    if (const OpusTags* tags = op_tags(of_, -1)) {
      if (tags->vendor) facts_.encoder = tags->vendor;
      for (int i = 0; i < tags->comments; ++i) {
        if (tags->user_comments[i])
          facts_.comments.emplace_back(tags->user_comments[i],
                                       static_cast<size_t>(tags->comment_lengths[i]));
      }
    }
    if (scratch_.size() < static_cast<size_t>(MAX_PACKET_FRAMES) * facts_.fileChannels)
      scratch_.resize(static_cast<size_t>(MAX_PACKET_FRAMES) * facts_.fileChannels);
  }

  OggOpusFile* of_ = nullptr;
  std::pair<OggStreamRead, void*> input_{nullptr, nullptr};
  bool streaming_ = false;
  int link_ = 0;
  int links_ = 1;
  bool ended_ = false;
  SourceFacts facts_;
  ChannelMix mix_;
  std::vector<float> scratch_;
  std::string error_;
};

}  // namespace

std::unique_ptr<PcmSource> OpenOpusSource(const std::string& path, std::string* error) {
  auto source = std::make_unique<OpusSource>();
  if (!source->Open(path, error)) return nullptr;
  return source;
}

std::unique_ptr<OggStreamSource> OpenOpusStream(OggStreamRead read, void* context,
                                                std::string* error) {
  auto source = std::make_unique<OpusSource>();
  if (!source->OpenStream(read, context, error)) return nullptr;
  return source;
}

}  // namespace plovex
