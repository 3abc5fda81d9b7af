// The silent ".WAV file output": the file name made from the entry's display title, the 44
// placeholder bytes written at creation and the canonical header written when it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plovex {

// "3. Ab/Cd - E.F.G." gives "03- Ab_Cd - E_F_G_": a one-digit number gets a leading zero, the
// first point becomes '-', and every character that has a meaning in paths or shells becomes '_'
// (also before the first point, so "../../x. y" stays inside the output directory).
std::string WavBaseName(const std::string& title);
// Every character that has a meaning in paths or shells (and every control character) as '_'.
std::string SafeFileName(std::string_view text);
// The full path: "name.wav" without a directory, else in that directory.
std::string WavFilePath(const std::string& title, const std::string& dir);

// Creates (replacing) the file and writes 44 placeholder bytes; -1 on failure, else the fd.
int WavCreate(const std::string& path);
// Writes bytes at the end; false on a write error.
bool WavAppend(int fd, const uint8_t* bytes, size_t count);
// Rewrites the header from the file's size and closes it.
void WavFinish(int fd, int rate, int channels, int bits);
// The canonical 44-byte header for a file of fileSize bytes.
void WavHeader(uint8_t out[44], uint32_t fileSize, int rate, int channels, int bits);

}  // namespace plovex
