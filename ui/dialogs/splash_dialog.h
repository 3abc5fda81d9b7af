// The splash screen: the picture of bitmap 109 in a borderless, centred window for a while.
#pragma once

namespace plovex {

// Shows the splash modally for `ms` milliseconds. Returns 1 when the time ran out, 0 when a key
// or a mouse button ended it early.
int ShowSplash(int ms);

}  // namespace plovex
