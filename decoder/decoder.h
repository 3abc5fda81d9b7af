// The MPEG audio decoder's public interface, in one place.
#pragma once

#include "decoder/decoder_reset.h"
#include "decoder/decoder_state.h"
#include "decoder/decoder_tables.h"
#include "decoder/frame_header.h"
#include "decoder/frame_sync.h"
#include "decoder/gapless_trim.h"
#include "decoder/layer2.h"
#include "decoder/layer2_tables.h"
#include "decoder/layer3_frame.h"
#include "decoder/reservoir.h"
#include "decoder/stream_walk.h"
#include "decoder/synthesis.h"
