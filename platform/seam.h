// The piece that answers one interface between subsystems: wired once at start-up, with the
// interface's own silent default in force until then (and again after Set(nullptr)). Reads from
// any thread see either the default or the wired piece whole.
#pragma once

#include <atomic>

namespace plovex {

template <class Interface>
class Seam {
 public:
  // null puts the silent default back.
  void Set(Interface* piece) {
    current_.store(piece ? piece : &silent_, std::memory_order_release);
  }
  Interface& Get() const { return *current_.load(std::memory_order_acquire); }
  // True once a piece other than the silent default is wired.
  bool Wired() const { return &Get() != &silent_; }

 private:
  Interface silent_;
  std::atomic<Interface*> current_{&silent_};
};

}  // namespace plovex
