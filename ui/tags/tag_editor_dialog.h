// The tag editor "Plovex - ID3 Tag Editor": a file's tag for editing, with the "MPEG info" text
// of its audio and its front cover. A file led by an ID3v2 tag of version 2.3 or 2.4 has that
// tag's texts edited (and its ID3v1 tag kept in step, added or removed); any other file has its
// ID3v1 tag edited, saved or removed through the ID3v1 operations. A FLAC file (by its content)
// has its Vorbis comments edited in "Plovex - File Info"; an Ogg Vorbis or Opus file's comments
// are shown there read-only.
#pragma once

#include <string>

class QWidget;

namespace plovex {

// Runs the modal editor for one file over owner. Returns 0 after "Save" or "Remove ID3" (also
// when the file could not be written: the user is told so and the file stays as it was), 1 after
// "Cancel" or closing the window. "Remove ID3" on an ID3v2 file clears the texts of both tags and
// cuts the ID3v1 tag off; the ID3v2 tag's other frames stay. Save on a FLAC file writes only the
// comments whose fields were changed; all others stay.
int TagEditorDialog(QWidget* owner, const std::string& file);

}  // namespace plovex
