#include "decoder/decoder_state.h"
