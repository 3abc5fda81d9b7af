// The title key sequence.
#include "ui/main/title_keys.h"

namespace plovex {

TitleKeys titleKeys;

bool TitleKeyPressed(int keyCode) {
  int key = (keyCode >= 'a' && keyCode <= 'z') ? keyCode - 'a' + 'A' : keyCode;
  if (key != TITLE_KEY_SEQUENCE[titleKeys.titleKeyIndex]) {
    titleKeys.titleKeyIndex = 0;
    return false;
  }
  ++titleKeys.titleKeyIndex;
  // After the eighth match the index is 8, where the string's terminating zero marks the end; the
  // reset below keeps it within 0 to 7 between calls.
  if (TITLE_KEY_SEQUENCE[titleKeys.titleKeyIndex] != 0) return false;
  titleKeys.altTitleBar = !titleKeys.altTitleBar;
  titleKeys.titleKeyIndex = 0;
  return true;
}

}  // namespace plovex
