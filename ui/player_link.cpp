/*
 * Forwards each Link call to the matching function pointer in the shared playerLink record, so
 * callers need not test for a pointer that was not filled. With an empty pointer a command does
 * nothing, and a query answers 0, or -1 for the seek request, the move and the current length. The
 * pointers are read at every call, so a change to the record takes effect at the next one.
 */
#include "ui/player_link.h"

namespace plovex {

PlayerLink playerLink;

#define CALL(f, ...) \
  if (playerLink.f) playerLink.f(__VA_ARGS__)
// Holds the return itself, so nothing after it in a function would run; queries with another
// fallback than 0 are written out.
#define ASK(f, ...) return playerLink.f ? playerLink.f(__VA_ARGS__) : 0

void LinkPlay() {
  CALL(play);
}
void LinkStop() {
  CALL(stop);
}
void LinkPause() {
  CALL(pause);
}
void LinkUnpause() {
  CALL(unpause);
}
void LinkRequestSeek(int frame) {
  CALL(requestSeek, frame);
}
void LinkStreamTitleArrived() {
  CALL(streamTitleArrived);
}
int LinkOutputTimeMs() {
  ASK(outputTimeMs);
}
void LinkSetVolume(int v) {
  CALL(setVolume, v);
}
void LinkSetBalance(int b) {
  CALL(setBalance, b);
}
int LinkPlaying() {
  ASK(playing);
}
int LinkPaused() {
  ASK(paused);
}
int LinkStarting() {
  ASK(starting);
}
int LinkIsStream() {
  ASK(isStream);
}
int LinkLengthSeconds() {
  ASK(lengthSeconds);
}
int LinkTotalFrames() {
  ASK(totalFrames);
}
// Negative means no seek is pending, so the fallback is -1: 0 would read as a pending seek.
int LinkSeekRequest() {
  return playerLink.seekRequest ? playerLink.seekRequest() : -1;
}
int LinkCount() {
  ASK(count);
}
int LinkMoveCurrent(int delta) {
  return playerLink.moveCurrent ? playerLink.moveCurrent(delta) : -1;
}
void LinkSetCurrent(int index) {
  CALL(setCurrent, index);
}
void LinkGetCurrent() {
  CALL(getCurrent);
}
int LinkCurrentLength() {
  return playerLink.currentLength ? playerLink.currentLength() : -1;
}
int LinkShuffleStep(int step) {
  ASK(shuffleStep, step);
}
void LinkMarkChanged() {
  CALL(markChanged);
}
void LinkClear() {
  CALL(clear);
}
void LinkAddDirectory(const std::string& path) {
  CALL(addDirectory, path);
}
void LinkAddAny(const std::string& name, int mode, int resolve) {
  CALL(addAny, name, mode, resolve);
}
void LinkAddFile(const std::string& name) {
  CALL(addFile, name);
}
void LinkLoadM3u(const std::string& name, int mode) {
  CALL(loadM3u, name, mode);
}
void LinkLoadPls(const std::string& name, int mode) {
  CALL(loadPls, name, mode);
}
void LinkRefillEditor() {
  CALL(refillEditor);
}

#undef CALL
#undef ASK

}  // namespace plovex
