// Arbitrary bytes through the header search and both frame decoders: the player's walk of a
// file, and every header found decoded by the decoder of its own layer. The input window is the
// fuzzer's buffer itself, so any read past it is caught.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "decoder/decoder.h"

namespace {

using namespace plovex;

struct Sink {
  bool hq;
  int64_t samples = 0;
};

void Configure(DecoderState& state, Sink& sink, uint8_t flags) {
  state.options.halfRate = flags & 1;
  state.options.downmixMono = (flags >> 1) & 1;
  state.options.reverseStereo = (flags >> 2) & 1;
  state.options.outChannels = (flags >> 4) % 3;
  sink.hq = (flags >> 3) & 1;
  state.hooks.context = &sink;
  state.hooks.extraHighQuality = [](void* c) { return static_cast<Sink*>(c)->hq; };
  state.hooks.emitGranule = [](void* c, DecoderState& s, int, int) {
    static_cast<Sink*>(c)->samples += s.pcmGranule[0] + s.pcmGranule[1151];
  };
  state.hooks.eqOn = [](void*) { return true; };
  state.hooks.applyEqualizer = [](void*, DecoderState&, int) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const uint8_t flags = data[0];
  ++data;
  --size;
  static auto state = std::make_unique<DecoderState>();

  // The player's walk: opening search, refusals, then frame by frame to the end.
  {
    *state = DecoderState{};
    Sink sink{};
    StreamWalk walk;
    if (OpenStreamWalk(*state, walk, data, static_cast<int32_t>(size)) == WALK_OPENED) {
      WalkSettings settings;
      settings.channelMode = flags % 3;
      settings.halfRate = (flags >> 5) & 1;
      ApplyWalkSettings(*state, walk, settings);
      Configure(*state, sink, flags);
      state->options.outChannels = WalkOutputChannels(*state);
      for (int steps = 0; steps < 100000 && WalkStep(*state, walk) == 0; ++steps) {
      }
    }
  }

  // Every header, of either layer, decoded with the decoder of its own layer, whatever the
  // stream's first header said.
  {
    *state = DecoderState{};
    Sink sink{};
    InputWindow window{data, static_cast<int32_t>(size), data};
    state->input = &window;
    Configure(*state, sink, static_cast<uint8_t>(flags ^ 0x5A));
    ResetDecoder(*state, true);
    FrameHeader header;
    for (int frames = 0; frames < 100000; ++frames) {
      const int found = FindFrameHeader(*state, header, frames == 0 ? 1 : 0);
      if (found != HEADER_OK && found != HEADER_FREE_FORMAT) break;
      if (header.protectionBit == 0) SkipCrcWord(*state);
      int result = 0;
      if (header.layer == 2) result = DecodeLayer2Frame(*state, header, frames);
      if (header.layer == 1) result = DecodeLayer3Frame(*state, header, frames);
      if (result < 0) ResetDecoder(*state, false);
    }
  }
  return 0;
}
