// FLAC through libFLAC's stream decoder: the file's frames are decoded one at a time into a block
// of floats that Read hands out. Samples of more than 16 bits are divided down to the 16-bit
// scale exactly (a float holds 24 bits) and rounded later by the player's one rule.
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sources/channel_mix.h"
#include "sources/format_sources.h"

namespace plovex {

namespace {

// libFLAC pushes decoded frames and metadata into the static callbacks, while callers pull from
// Read; block_ with at_ and blockFrames_ is the meeting point. Open must succeed before Read or
// Seek is used. The decoder is given this object's address as its callback context, so the object
// has to stay where it was created.
class FlacSource final : public PcmSource {
 public:
  FlacSource() : decoder_(FLAC__stream_decoder_new()) {}
  ~FlacSource() override {
    if (decoder_) {
      FLAC__stream_decoder_finish(decoder_);
      FLAC__stream_decoder_delete(decoder_);
    }
  }

  bool Open(const std::string& path, std::string* error) {
    if (!decoder_) {
      *error = "out of memory";
      return false;
    }
    // By default libFLAC reports only STREAMINFO, so the comments have to be asked for, and before
    // the init call, after which the setting is refused.
    FLAC__stream_decoder_set_metadata_respond(decoder_, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FLAC__stream_decoder_set_md5_checking(decoder_, false);
    const FLAC__StreamDecoderInitStatus s =
        FLAC__stream_decoder_init_file(decoder_, path.c_str(), &FlacSource::OnWrite,
                                       &FlacSource::OnMetadata, &FlacSource::OnError, this);
    if (s != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
      *error = std::string("cannot open the FLAC file: ") + FLAC__StreamDecoderInitStatusString[s];
      return false;
    }
    // OnMetadata runs inside this call and fills facts_; haveInfo_ tells a file whose metadata
    // ended without a STREAMINFO from a usable one.
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !haveInfo_) {
      *error = "not a FLAC file that can be played: its stream information is missing or damaged";
      return false;
    }
    // The later code relies on these limits: OnWrite shifts by the distance of the bit depth from
    // 16, at most 16 places here, and the channel count sizes the block.
    if (facts_.rate <= 0 || facts_.fileChannels < 1 || facts_.bits < 4 || facts_.bits > 32) {
      *error = "not a FLAC file that can be played: its stream information is out of range";
      return false;
    }
    facts_.format = SourceFormat::FLAC;
    facts_.channels = facts_.fileChannels >= 2 ? 2 : 1;
    mix_ = MakeChannelMix(facts_.fileChannels, ChannelOrder::FLAC);
    // The average bitrate comes from the whole file's size, metadata included: 30,000,000 bytes at
    // 44,100 Hz with 10,584,000 frames (240 s) give 1,000,000 bits per second. The cap keeps the
    // conversion to int in range. When the size or length is unknown the field is left alone; the
    // open still succeeds.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      if (std::fseek(f, 0, SEEK_END) == 0 && facts_.totalFrames > 0) {
        const long size = std::ftell(f);
        // A damaged stream information may claim a handful of samples in a large file.
        const double bitrate =
            static_cast<double>(size) * 8.0 * facts_.rate / static_cast<double>(facts_.totalFrames);
        facts_.nominalBitrate = static_cast<int>(std::min(bitrate, 1e9));
      }
      std::fclose(f);
    }
    return true;
  }

  const SourceFacts& Facts() const override { return facts_; }

  // Gives fewer frames than asked only when the stream ends or fails, and 0 once it has ended. A
  // failure returns -1 only if this call has delivered nothing yet; otherwise the frames already
  // written are returned, the next call gives 0 and Error() holds the reason.
  int Read(float* out, int frames) override {
    int done = 0;
    while (done < frames) {
      if (at_ >= blockFrames_) {
        if (ended_) break;
        // Emptied before decoding because one step may bring no audio, for example a metadata
        // block; a count still at 0 afterwards shows that OnWrite stored nothing.
        blockFrames_ = at_ = 0;
        const bool ok = FLAC__stream_decoder_process_single(decoder_);
        const FLAC__StreamDecoderState st = FLAC__stream_decoder_get_state(decoder_);
        if (st == FLAC__STREAM_DECODER_END_OF_STREAM) ended_ = true;
        if (!ok || st == FLAC__STREAM_DECODER_ABORTED ||
            st == FLAC__STREAM_DECODER_MEMORY_ALLOCATION_ERROR) {
          // A message already noted by OnError says more than this general one, so it is kept.
          if (error_.empty()) error_ = "the FLAC data could not be decoded";
          ended_ = true;
          if (done == 0) return -1;
          break;
        }
        // A frame that failed its checks is skipped by the library (OnError notes it); ten
        // thousand passes without a frame end the stream rather than spin.
        if (blockFrames_ == 0 && ++emptyPasses_ > 10000) ended_ = true;
        continue;
      }
      // With 512 frames asked and 96 left of a 4096-frame block, this pass copies 96; the next
      // decodes a new block and copies the other 416, leaving the rest for the following call.
      const int n = std::min(frames - done, blockFrames_ - at_);
      FoldChannels(block_.data() + static_cast<ptrdiff_t>(at_) * facts_.fileChannels,
                   facts_.fileChannels, n, facts_.channels, mix_,
                   out + static_cast<ptrdiff_t>(done) * facts_.channels);
      at_ += n;
      done += n;
    }
    return done;
  }

  bool Seek(int64_t frame) override {
    if (frame < 0) frame = 0;
    // libFLAC refuses a target at or past the end, so this is answered without it: the next Read
    // returns 0, and a later Seek to an earlier frame clears ended_ again.
    if (facts_.totalFrames >= 0 && frame >= facts_.totalFrames) {
      blockFrames_ = at_ = 0;
      ended_ = true;
      return true;
    }
    // The old block must go before the seek, not after: libFLAC passes the target's frame to
    // OnWrite during the call, cut so that it starts at the target, and clearing afterwards would
    // lose it.
    blockFrames_ = at_ = 0;
    ended_ = false;
    if (FLAC__stream_decoder_seek_absolute(decoder_, static_cast<FLAC__uint64>(frame))) return true;
    // A failed seek leaves the decoder needing a flush before it decodes again.
    if (FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_SEEK_ERROR)
      FLAC__stream_decoder_flush(decoder_);
    // Drops whatever a failed seek may have delivered, so that Read does not play it.
    blockFrames_ = at_ = 0;
    return false;
  }

  std::string Error() const override { return error_; }

 private:
  static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*,
                                                const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* c) {
    auto* self = static_cast<FlacSource*>(c);
    const int n = static_cast<int>(frame->header.blocksize);
    const int ch = static_cast<int>(frame->header.channels);
    const int bits = static_cast<int>(frame->header.bits_per_sample);
    // A frame whose layout differs from the stream's is left out.
    if (ch != self->facts_.fileChannels || bits != self->facts_.bits)
      return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    // Brings each depth to the 16-bit scale: a 24-bit sample is multiplied by 1/256, so 8388607
    // becomes just under 32768, and an 8-bit one by 256, so 127 becomes 32512.
    const float scale = bits > 16 ? 1.0f / static_cast<float>(1 << (bits - 16))
                                  : static_cast<float>(1 << (16 - bits));
    self->block_.resize(static_cast<size_t>(n) * ch);
    float* o = self->block_.data();
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < ch; ++k) *o++ = static_cast<float>(buffer[k][i]) * scale;
    self->blockFrames_ = n;
    self->at_ = 0;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* c) {
    auto* self = static_cast<FlacSource*>(c);
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
      const FLAC__StreamMetadata_StreamInfo& si = m->data.stream_info;
      self->haveInfo_ = true;
      self->facts_.rate = static_cast<int>(si.sample_rate);
      self->facts_.fileChannels = static_cast<int>(si.channels);
      self->facts_.bits = static_cast<int>(si.bits_per_sample);
      // STREAMINFO uses 0 for an unknown length; -1 keeps that apart from a real count, and Seek
      // then leaves the end check to the library.
      self->facts_.totalFrames = si.total_samples > 0 ? static_cast<int64_t>(si.total_samples) : -1;
      bool any = false;
      char hex[33];
      for (int i = 0; i < 16; ++i) {
        // Sixteen zero bytes mean in FLAC that no checksum was stored, so md5 is then left unset.
        // Each snprintf writes two digits and a terminator that the next one overwrites, hence 33
        // characters.
        any = any || si.md5sum[i] != 0;
        std::snprintf(hex + 2 * i, 3, "%02x", si.md5sum[i]);
      }
      if (any) self->facts_.md5 = hex;
    } else if (m->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
      const FLAC__StreamMetadata_VorbisComment& vc = m->data.vorbis_comment;
      if (vc.vendor_string.entry)
        self->facts_.encoder.assign(reinterpret_cast<const char*>(vc.vendor_string.entry),
                                    vc.vendor_string.length);
      for (FLAC__uint32 i = 0; i < vc.num_comments; ++i) {
        const FLAC__StreamMetadata_VorbisComment_Entry& e = vc.comments[i];
        if (e.entry)
          self->facts_.comments.emplace_back(reinterpret_cast<const char*>(e.entry), e.length);
      }
    }
  }

  static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus s, void* c) {
    // Only noted, since the library looks for the next good frame by itself; Read goes on, and a
    // later error replaces this text.
    static_cast<FlacSource*>(c)->error_ =
        std::string("damaged FLAC data: ") + FLAC__StreamDecoderErrorStatusString[s];
  }

  FLAC__StreamDecoder* decoder_;
  SourceFacts facts_;
  ChannelMix mix_;
  bool haveInfo_ = false;
  bool ended_ = false;
  int emptyPasses_ = 0;
  // Interleaved with the file's own channel count, not the one Read gives; FoldChannels reduces it
  // on the way out.
  std::vector<float> block_;
  // Both count frames, not floats; Read decodes again once at_ reaches blockFrames_.
  int blockFrames_ = 0, at_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<PcmSource> OpenFlacSource(const std::string& path, std::string* error) {
  auto source = std::make_unique<FlacSource>();
  if (!source->Open(path, error)) return nullptr;
  return source;
}

}  // namespace plovex
