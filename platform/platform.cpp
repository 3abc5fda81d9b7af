// The platform layer: real Linux facilities in place of the desktop interfaces the player expects.
