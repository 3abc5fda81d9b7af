// The six small dialogs over the equalizer libraries: three that pick a stored name (load and
// delete) and the two that take a name to save under, each over the preset or the auto-load
// library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace plovex {

// A dialog that lists names in sorted order (letter case aside) with the entry matching preselect
// selected. The button's text is e.g. "&Load" or "&Delete..."; it is disabled while nothing is
// selected (so always for an empty list). Returns the chosen name, or nothing after "&Cancel".
// A double click acts like the button.
std::optional<std::string> PresetListDialog(QWidget* owner, const char* title, const char* button,
                                            std::vector<std::string> names,
                                            std::string_view preselect);

// The save dialog: the sorted names and an edit box (at most 256 characters) holding initial.
// Choosing a list entry copies it into the box; typing selects the first entry that begins with
// the text. "&Save" is enabled only while the box is not empty. Returns the typed name, or
// nothing after "&Cancel".
std::optional<std::string> PresetSaveDialog(QWidget* owner, const char* title,
                                            std::vector<std::string> names,
                                            std::string_view initial);

// The names in the dialogs' order.
void SortPresetNames(std::vector<std::string>& names);

}  // namespace plovex
