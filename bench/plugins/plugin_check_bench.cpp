// What the checks before a plug-in is loaded cost: the owners and modes of the file and of every
// folder above it, and the reading of its ELF headers (see docs/benchmarks.md), beside the load
// itself.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/shared_library.h"
#include "plugins/plugin_files.h"

namespace {

const std::string PLUGIN = std::string(DSP_EMPTY_DIR) + "/dsp_empty.so";

void BM_PathCheck(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(plovex::PluginFileRefusal(PLUGIN));
}
BENCHMARK(BM_PathCheck);

void BM_HeaderCheck(benchmark::State& state) {
  std::string why;
  for (auto _ : state) benchmark::DoNotOptimize(plovex::SharedLibraryFileCheck(PLUGIN, &why));
}
BENCHMARK(BM_HeaderCheck);

void BM_LoadAndUnload(benchmark::State& state) {
  for (auto _ : state) {
    plovex::SharedLibrary lib;
    plovex::LoadSharedLibrary(PLUGIN, &lib);
    plovex::UnloadSharedLibrary(&lib);
  }
}
BENCHMARK(BM_LoadAndUnload);

void BM_CheckedLoadAndUnload(benchmark::State& state) {
  for (auto _ : state) {
    plovex::SharedLibrary lib;
    plovex::LoadPluginLibrary(PLUGIN, &lib, nullptr);
    plovex::UnloadSharedLibrary(&lib);
  }
}
BENCHMARK(BM_CheckedLoadAndUnload);

}  // namespace

BENCHMARK_MAIN();
