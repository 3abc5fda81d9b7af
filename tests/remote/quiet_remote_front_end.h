// The base of tests' remote front ends that follow a few operations: every other one does what
// the silent front end's does.
#pragma once

#include "remote/remote_control.h"

namespace plovex {

class QuietRemoteFrontEnd : public RemoteFrontEnd {
 public:
  void ShowPlayTime(int32_t) override {}
  void RefreshEditor() override {}
  int32_t SendToMain(uint32_t, uint64_t, int64_t) override { return 0; }
};

}  // namespace plovex
