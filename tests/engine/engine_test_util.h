// Helpers of the engine tests: a clean engine with the headless host and the simulated device,
// the shell's answer to the end of a track, files made from the built-in clip.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plovex {

// Fresh settings, an empty playlist, the headless host and the simulated device (manual clock).
void ResetEngineForTest(bool manualClock = true);
// The same with the real network source for locations (no save dialog) and the WAV writer as the
// output, into TestTempDir().
void ResetEngineForStreams();
// A temporary directory for this test, removed at exit.
std::string TestTempDir();
std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The MP3 frames of the built-in clip (without its padding and tag) repeated to at least `bytes`
// bytes, then cut to exactly that many.
std::vector<uint8_t> ClipFrames(size_t bytes);
// Waits until pred() or timeoutMs; with a manual sim clock advances it by stepMs each ms.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs, int advanceMsPerMs = 0);
// Plays the playlist's current entry; returns after Play.
void PlayEntry(const std::string& file);
int EndOfTrackPosts();
// The raw samples plovex-decode (of this build) gives for input with options ("--mono"...);
// empty when it cannot run.
std::vector<uint8_t> DecodeWithTool(const std::string& input, const char* options = "");

}  // namespace plovex
