/* A DSP plug-in whose hooks do nothing: the cost of the host's calls alone. */
#include "plugins/plovex_plugin.h"

static void Nothing(DspModule* m) { (void)m; }
static void Samples(DspModule* m, short* pcm) { (void)m; (void)pcm; }
static void Floats(DspModule* m, float* v) { (void)m; (void)v; }
static DspModule module = {"Nothing", 0, 0, 0, 0, 0, Nothing, Nothing, Nothing,
                           Samples, Floats, Floats, Nothing};
static DspModule* GetModule(int i) { return i == 0 ? &module : 0; }
static DspHeader header = {DSP_ABI_VERSION, "Empty", GetModule};
PLOVEX_PLUGIN_EXPORT DspHeader* plovexDSPGetHeader(void) { return &header; }
