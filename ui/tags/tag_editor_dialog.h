// The tag editor "Plovex - ID3 Tag Editor": a file's ID3v1 tag for editing, with the "MPEG info"
// text of its first frame, saved or removed through the tag operations.
#pragma once

#include <string>

class QWidget;

namespace plovex {

// Runs the modal editor for one file over owner. Returns 0 after "Save" or "Remove ID3" (also
// when the file could not be written: the user is told so and the file stays as it was), 1 after
// "Cancel" or closing the window.
int TagEditorDialog(QWidget* owner, const std::string& file);

}  // namespace plovex
