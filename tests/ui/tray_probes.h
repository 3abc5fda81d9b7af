// What only the tests read of the tray icon (defined in ui/tray/tray_icon_qt.cpp).
#pragma once

#include "ui/tray/tray_icon.h"

namespace plovex {

// The tip the icon carries now (empty without an icon).
std::string TrayIconTip();

}  // namespace plovex
