// The piece that answers one interface between subsystems: wired once at start-up (WirePlayer,
// app/wiring.cpp), with the interface's silent default in force until then and again after
// Set(nullptr). Reads from any thread are one atomic load and see either the default or the wired
// piece whole.
//
// Every interface held here has only pure virtual operations, so an implementation that forgets
// one does not compile; its silent default is a class of its own beside it (SilentX for interface
// X), which states what answers while the real piece is missing. Tests derive their fakes from it
// and follow only the operations they watch.
#pragma once

#include <atomic>
#include <type_traits>

namespace plovex {

template <class Interface, class Silent>
class Seam {
  static_assert(std::is_base_of_v<Interface, Silent>,
                "the silent default implements the interface");

 public:
  // null puts the silent default back.
  void Set(Interface* piece) {
    current_.store(piece ? piece : &silent_, std::memory_order_release);
  }
  Interface& Get() const { return *current_.load(std::memory_order_acquire); }
  // True once a piece other than the silent default is wired.
  bool Wired() const { return &Get() != &silent_; }

 private:
  Silent silent_;
  std::atomic<Interface*> current_{&silent_};
};

}  // namespace plovex
