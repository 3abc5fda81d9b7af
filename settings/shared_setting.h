// A settings field that other threads read while the UI thread may change it (the decode thread,
// the output's writer, the visualization timer). Reading it is one atomic load, and the only way
// to change it is Set, one atomic store: a plain assignment does not compile, so the rule cannot
// be forgotten. It keeps the size and place of the plain field, so the configuration file's walk
// over the record is unchanged.
#pragma once

#include <atomic>
#include <type_traits>

namespace plovex {

template <class T>
class SharedSetting {
 public:
  constexpr SharedSetting() = default;
  constexpr SharedSetting(T value) : value_(value) {}  // NOLINT: defaults are written as values
  SharedSetting(const SharedSetting& other) : value_(other.Get()) {}
  SharedSetting& operator=(const SharedSetting& other) {
    Set(other.Get());
    return *this;
  }
  // Changes go through Set.
  SharedSetting& operator=(T) = delete;

  // Any thread.
  T Get() const {
    return std::atomic_ref<T>(const_cast<T&>(value_)).load(std::memory_order_relaxed);
  }
  operator T() const { return Get(); }
  // UI thread (or a thread of a test standing in for it): one whole store.
  template <class V>
  void Set(V value) {
    std::atomic_ref<T>(value_).store(static_cast<T>(value), std::memory_order_relaxed);
  }

 private:
  alignas(std::atomic_ref<T>::required_alignment) T value_{};
};

static_assert(sizeof(SharedSetting<unsigned char>) == 1);
static_assert(sizeof(SharedSetting<int>) == sizeof(int));
static_assert(std::is_standard_layout_v<SharedSetting<int>>);

}  // namespace plovex
