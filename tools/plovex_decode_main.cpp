// plovex-decode: decodes an MPEG audio file exactly as the player walks it, or a FLAC, Ogg Vorbis
// or Ogg Opus file (chosen by its content) as the player's sources decode it, into a 16-bit WAV
// file or raw interleaved little-endian samples.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/leading_tag.h"
#include "eq/equalizer.h"
#include "sources/pcm_shape.h"
#include "sources/pcm_source.h"
#include "tags/id3v2_tag.h"
#include "tags/replaygain.h"

namespace {

using namespace plovex;

constexpr const char* USAGE =
    "usage: plovex-decode [--raw] [--mono] [--reverse] [--half] [--hq] [--no-gapless] INPUT "
    "OUTPUT\n"
    "  decodes INPUT (MPEG audio, FLAC, Ogg Vorbis or Ogg Opus, known by its content) into a\n"
    "  16-bit WAV file (raw samples with --raw); '-' is standard output\n"
    "  --no-gapless  keeps the encoder's delay and padding that a LAME tag frame declares\n"
    "  --replaygain  scales by the track's or the album's gain (from the ID3v2 tag, else the\n"
    "                LAME tag frame; a FLAC's or Ogg file's comments), lowered where the peak\n"
    "                would clip\n";

struct Options {
  bool raw = false, mono = false, reverse = false, half = false, hq = false, gapless = true;
  int replayGain = 0;  // 0 off, 1 track, 2 album
  std::string input, output;
};

// Files above this size are mapped rather than read, as the player does above its default
// whole-file limit (128 KB): no copy and no fresh pages for them.
constexpr off_t MAP_ABOVE_BYTES = 128 * 1024;

// The input's bytes: a mapping of the file, or (small files) a copy in `buffer`.
struct Input {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  std::vector<uint8_t> buffer;
};

// A mapped file cut short while it is decoded faults on the first read past its new end.
void OnInputShrank(int) {
  static const char text[] = "plovex-decode: the file became shorter while it was read\n";
  (void)!write(STDERR_FILENO, text, sizeof text - 1);
  _exit(1);
}

// Reads or maps the whole file. On failure returns false with *why set. A FIFO or a device is
// refused without waiting for a writer or reading it for ever.
bool ReadWholeFile(const std::string& path, Input& in, std::string* why) {
  std::vector<uint8_t>& out = in.buffer;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return false;
  }
  if (st.st_size > INT32_MAX) {
    close(fd);
    *why = std::strerror(EFBIG);
    return false;
  }
  if (st.st_size > MAP_ABOVE_BYTES) {
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) {
      close(fd);
      struct sigaction sa {};
      sa.sa_handler = OnInputShrank;
      sigaction(SIGBUS, &sa, nullptr);
      in.bytes = static_cast<const uint8_t*>(view);
      in.size = static_cast<size_t>(st.st_size);
      return true;
    }
  }
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = n < 0 ? std::strerror(errno) : "the file became shorter while it was read";
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  in.bytes = out.data();
  in.size = out.size();
  return true;
}

void PutLe(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> WavHeader(int channels, int rate, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  auto tag = [&h](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  PutLe(h, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);  // PCM
  PutLe(h, static_cast<uint32_t>(channels), 2);
  PutLe(h, static_cast<uint32_t>(rate), 4);
  PutLe(h, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLe(h, static_cast<uint32_t>(channels * 2), 2);
  PutLe(h, 16, 2);
  tag("data");
  PutLe(h, dataBytes, 4);
  return h;
}

// Collects the granules: written straight to the output when it can be, else kept for the end
// (a WAV file on a pipe needs its length in front).
struct Sink {
  FILE* file = nullptr;
  bool buffer = false;
  int channels = 2;
  std::vector<uint8_t> pending;
  std::vector<uint8_t> scratch;
  uint64_t dataBytes = 0;
  bool failed = false;
  bool hq = false;
  GaplessTrim trim;
  const StreamWalk* walk = nullptr;
  float gain = 1.0f;

  void Granule(const DecoderState& state, int half) {
    const int have = state.channelCount == 2 ? 2 : 1;
    int32_t first = 0;
    const int frames = GaplessKeep(trim, *walk, state, half, &first);
    if (frames == 0) return;
    const int16_t* pcm = state.pcmGranule + static_cast<ptrdiff_t>(first) * have;
    if constexpr (std::endian::native == std::endian::little) {
      if (have == channels) {  // the granule is already the file's byte layout
        Write(reinterpret_cast<const uint8_t*>(pcm), static_cast<size_t>(frames) * channels * 2);
        return;
      }
    }
    scratch.resize(static_cast<size_t>(frames) * channels * 2);
    uint8_t* o = scratch.data();
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) {
        int v;
        if (have == channels) {
          v = pcm[f * have + c];
        } else if (have == 2) {  // never expected: the decoder mixes to the opened count
          v = (pcm[2 * f] + pcm[2 * f + 1]) / 2;
        } else {
          v = pcm[f];
        }
        const uint16_t u = static_cast<uint16_t>(v);
        *o++ = static_cast<uint8_t>(u);
        *o++ = static_cast<uint8_t>(u >> 8);
      }
    }
    Write(scratch.data(), scratch.size());
  }

  void Write(const uint8_t* bytes, size_t size) {
    dataBytes += size;
    if (buffer) {
      pending.insert(pending.end(), bytes, bytes + size);
    } else if (!failed && std::fwrite(bytes, 1, size, file) != size) {
      failed = true;
    }
  }
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "plovex-decode: %s\n", message.c_str());
  return 1;
}

// Opens the output as main does for MPEG audio: the file, whether it can be removed on a failure
// and whether its header can be written last in place.
struct Output {
  FILE* file = nullptr;
  bool toStdout = false, removable = false, seekable = false;
};

bool OpenOutput(const Options& opt, Output* out) {
  out->toStdout = opt.output == "-";
  out->file = out->toStdout ? stdout : std::fopen(opt.output.c_str(), "wb");
  if (!out->file) return false;
  struct stat outStat {};
  out->removable =
      !out->toStdout && fstat(fileno(out->file), &outStat) == 0 && S_ISREG(outStat.st_mode);
  static char outBuffer[1 << 16];
  std::setvbuf(out->file, outBuffer, _IOFBF, sizeof outBuffer);
  out->seekable = !out->toStdout && std::fseek(out->file, 0, SEEK_SET) == 0;
  return true;
}

// Writes the WAV header (unless raw), flushes and closes; removes a file left unfinished.
int FinishOutput(const Options& opt, Output& out, Sink& sink, int channels, int rate) {
  const uint32_t dataBytes = sink.dataBytes > 0xFFFFFFFFull - 36
                                 ? 0xFFFFFFFFu - 36
                                 : static_cast<uint32_t>(sink.dataBytes);
  bool ok = !sink.failed;
  FILE* file = out.file;
  if (!opt.raw) {
    const std::vector<uint8_t> header = WavHeader(channels, rate, dataBytes);
    if (out.seekable) {
      ok = ok && std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file) == header.size();
    } else {
      ok = ok && std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
           std::fwrite(sink.pending.data(), 1, sink.pending.size(), file) == sink.pending.size();
    }
  }
  ok = std::fflush(file) == 0 && ok;
  if (!out.toStdout) ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    const std::string message = "cannot write " + opt.output + ": " + std::strerror(errno);
    if (out.removable) unlink(opt.output.c_str());
    return Fail(message);
  }
  return 0;
}

// FLAC, Ogg Vorbis and Ogg Opus: the source's frames, shaped by the options and rounded as the
// player rounds them. --hq and --no-gapless change nothing here (the formats carry their exact
// length).
int DecodeSource(const Options& opt) {
  std::string why;
  std::unique_ptr<PcmSource> source = OpenPcmSource(opt.input, &why);
  if (!source) return Fail(opt.input + ": " + why);
  const SourceFacts& facts = source->Facts();
  PcmShape shape;
  shape.mono = opt.mono;
  shape.reverse = opt.reverse;
  shape.halfRate = opt.half;
  if (opt.replayGain != 0) {
    ReplayGainChoice choice;
    choice.album = opt.replayGain == 2;
    shape.gain = ReplayGainFactor(ReplayGainFromComments(facts), choice);
  }
  const int channels = ShapedChannels(facts, shape);
  const int rate = ShapedRate(facts, shape);
  Output out;
  if (!OpenOutput(opt, &out))
    return Fail("cannot write " + opt.output + ": " + std::strerror(errno));
  Sink sink;
  sink.file = out.file;
  sink.buffer = !opt.raw && !out.seekable;
  if (!opt.raw && out.seekable) {
    const std::vector<uint8_t> placeholder = WavHeader(channels, rate, 0);
    std::fwrite(placeholder.data(), 1, placeholder.size(), out.file);
  }
  constexpr int CHUNK = 4608;  // even, so that half rate pairs never straddle two reads
  std::vector<float> pcm(static_cast<size_t>(CHUNK) * 2);
  std::vector<int16_t> samples(pcm.size());
  std::vector<uint8_t> bytes(pcm.size() * 2);
  for (;;) {
    const int n = source->Read(pcm.data(), CHUNK);
    if (n <= 0) break;
    const int frames = ShapePcm(shape, facts.channels, pcm.data(), n);
    const size_t count = static_cast<size_t>(frames) * channels;
    RoundToPcm16(pcm.data(), samples.data(), count);
    for (size_t i = 0; i < count; ++i) {
      const uint16_t u = static_cast<uint16_t>(samples[i]);
      bytes[2 * i] = static_cast<uint8_t>(u);
      bytes[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    sink.Write(bytes.data(), count * 2);
  }
  if (!source->Error().empty())
    std::fprintf(stderr, "plovex-decode: %s: %s\n", opt.input.c_str(), source->Error().c_str());
  return FinishOutput(opt, out, sink, channels, rate);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--raw") {
      opt.raw = true;
    } else if (a == "--mono") {
      opt.mono = true;
    } else if (a == "--reverse") {
      opt.reverse = true;
    } else if (a == "--half") {
      opt.half = true;
    } else if (a == "--hq") {
      opt.hq = true;
    } else if (a == "--no-gapless") {
      opt.gapless = false;
    } else if (a == "--replaygain") {
      const std::string mode = i + 1 < argc ? argv[++i] : "";
      if (mode != "track" && mode != "album") {
        std::fprintf(stderr, "plovex-decode: --replaygain takes track or album\n%s", USAGE);
        return 2;
      }
      opt.replayGain = mode == "track" ? 1 : 2;
    } else if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "plovex-decode: unknown option %s\n%s", a.c_str(), USAGE);
      return 2;
    } else {
      names.push_back(a);
    }
  }
  if (names.size() != 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (opt.mono && opt.reverse) {
    std::fprintf(stderr, "plovex-decode: --mono and --reverse exclude each other\n");
    return 2;
  }
  opt.input = names[0];
  opt.output = names[1];

  Input data;
  std::string why;
  if (!ReadWholeFile(opt.input, data, &why)) return Fail("cannot read " + opt.input + ": " + why);

  const SourceFormat kind = SniffFormat(data.bytes, data.size);
  if (kind != SourceFormat::MPEG) return DecodeSource(opt);

  auto state = std::make_unique<DecoderState>();
  StreamWalk walk;
  // As the player does, the audio begins after the tags in front of the first frame.
  const int32_t skip = LeadingTagBytes(data.bytes, static_cast<int32_t>(data.size));
  const int opened =
      OpenStreamWalk(*state, walk, data.bytes + skip, static_cast<int32_t>(data.size) - skip);
  if (opened != WALK_OPENED) {
    std::fprintf(stderr, "%s\n", WalkRefusalMessage(opened));
    return 1;
  }
  WalkSettings settings;
  settings.channelMode = opt.mono ? 1 : opt.reverse ? 2 : 0;
  settings.halfRate = opt.half;
  ApplyWalkSettings(*state, walk, settings);

  const bool toStdout = opt.output == "-";
  FILE* file = toStdout ? stdout : std::fopen(opt.output.c_str(), "wb");
  if (!file) return Fail("cannot write " + opt.output + ": " + std::strerror(errno));
  // A file this run made and could not finish is removed rather than left short or empty; a
  // device or a pipe named as the output is never removed.
  struct stat outStat {};
  const bool removable =
      !toStdout && fstat(fileno(file), &outStat) == 0 && S_ISREG(outStat.st_mode);
  static char outBuffer[1 << 16];
  std::setvbuf(file, outBuffer, _IOFBF, sizeof outBuffer);

  Sink sink;
  sink.file = file;
  sink.channels = WalkOutputChannels(*state);
  sink.hq = opt.hq;
  sink.walk = &walk;
  if (opt.gapless) sink.trim = GaplessTrimFor(walk);
  const int rate = WalkOutputRate(*state, walk);
  const bool seekable = !toStdout && std::fseek(file, 0, SEEK_SET) == 0;
  sink.buffer = !opt.raw && !seekable;
  if (!opt.raw && seekable) {
    const std::vector<uint8_t> placeholder = WavHeader(sink.channels, rate, 0);
    std::fwrite(placeholder.data(), 1, placeholder.size(), file);
  }

  state->hooks.context = &sink;
  state->hooks.emitGranule = [](void* c, DecoderState& s, int, int half) {
    static_cast<Sink*>(c)->Granule(s, half);
  };
  state->hooks.extraHighQuality = [](void* c) { return static_cast<Sink*>(c)->hq; };
  if (opt.replayGain != 0) {
    ReplayGainValues values;
    Id3v2Tag tag;
    if (skip > 0 && ParseId3v2Tag(std::string_view(reinterpret_cast<const char*>(data.bytes),
                                                   static_cast<size_t>(skip)),
                                  &tag)) {
      values = ReplayGainFromId3v2(tag);
    }
    AddLameReplayGain(walk.vbr.lame, &values);
    ReplayGainChoice choice;
    choice.album = opt.replayGain == 2;
    sink.gain = ReplayGainFactor(values, choice);
  }
  // The gain scales the values before synthesis, as the player's does; at 1 nothing is touched.
  state->hooks.eqOn = [](void* c) { return static_cast<Sink*>(c)->gain != 1.0f; };
  state->hooks.applyEqualizer = [](void* c, DecoderState& s, int layout) {
    ScaleDecoderValues(s, layout, static_cast<Sink*>(c)->gain);
  };

  while (WalkStep(*state, walk) == 0) {
  }

  const uint32_t dataBytes = sink.dataBytes > 0xFFFFFFFFull - 36
                                 ? 0xFFFFFFFFu - 36
                                 : static_cast<uint32_t>(sink.dataBytes);
  bool ok = !sink.failed;
  if (!opt.raw) {
    const std::vector<uint8_t> header = WavHeader(sink.channels, rate, dataBytes);
    if (seekable) {
      ok = ok && std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file) == header.size();
    } else {
      ok = ok && std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
           std::fwrite(sink.pending.data(), 1, sink.pending.size(), file) == sink.pending.size();
    }
  }
  ok = std::fflush(file) == 0 && ok;
  if (!toStdout) ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    const std::string message = "cannot write " + opt.output + ": " + std::strerror(errno);
    if (removable) unlink(opt.output.c_str());
    return Fail(message);
  }
  return 0;
}
