// The tray icon: the player's icon in the desktop's notification area with the caption as its tip,
// shown as trayMode says (0 taskbar only, 1 tray only, 2 both). A desktop without a tray gets no
// icon and keeps the taskbar button, so the window is never hidden with no way back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

// The tray's tip for a caption: its first 63 characters (UTF-8 sequences kept whole).
std::string TrayTip(std::string_view caption);

// The tray's notifications of the main window's callback (message 1025, low word of lParam).
enum : int { TRAY_LEFT_BUTTON_UP = 514, TRAY_RIGHT_BUTTON_UP = 517 };

// Adds the tray icon, or updates its icon (settings.trayIcon) and tip. Without a tray on the
// desktop nothing shows and TrayIconShown stays false.
void ShowTrayIcon(const std::string& caption);
// Removes the tray icon when it is shown.
void RemoveTrayIcon();
bool TrayIconShown();
// True when the desktop offers a tray. Tests may pretend either way (1 or 0; -1 asks the desktop).
bool TrayAvailable();
extern int trayAvailableOverride;
// What a click on the icon does (the main window's tray callback; wParam holds MK_SHIFT and
// MK_CONTROL as they were at the click): left button with Ctrl opens a location, with Shift opens
// files, else brings the window back (restored from the tray as needed); right button shows the
// main popup at the mouse.
int HandleTrayNotify(uint64_t wParam, int64_t lParam);

}  // namespace plovex
