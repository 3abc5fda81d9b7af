// The main window as assistive technology sees it: a skinned window paints its controls itself,
// so each is described to Qt's accessibility: the buttons as named push buttons (the toggles as
// check boxes with their state), the sliders with their values, the song title, time, bitrate and
// sample rate as texts.
#pragma once

namespace plovex {

// Installs the description for the main window's widget (once; the window calls it at creation).
void InstallMainWindowAccessibility();

}  // namespace plovex
