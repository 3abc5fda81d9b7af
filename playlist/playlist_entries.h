// The playlist's entries as they are stored: a record of 20 bytes per entry, in play order, and
// one arena of text that the records name by offset and length. An entry's title is kept only
// when its name does not give it: a title that is the name itself, or the name's last part
// without its extension (what an add gives a missing and a present file), is read from the
// name's own bytes. Texts that are replaced or removed stay in the arena until the dead bytes
// outweigh the live ones, when the arena is written afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace plovex {

struct PlaylistEntry {
  std::string file;     // absolute path, or a location beginning "http://" or "mms://"; any length
  std::string title;    // what the list shows
  int32_t length = -1;  // whole seconds; -1 until known
};

#pragma pack(push, 4)
struct PlaylistRecord {
  uint64_t at = 0;          // the file name's first byte in the arena; the title's follow it
  uint32_t fileBytes = 0;   // the file name's length
  uint32_t titleBytes = 0;  // the title's length, or TITLE_IS_NAME / TITLE_IS_STEM
  int32_t length = -1;      // whole seconds; -1 until known
};
#pragma pack(pop)
static_assert(sizeof(PlaylistRecord) == 20);

// The records and the arena each in one block from malloc, grown with realloc: a large block is
// moved by the system's page tables rather than copied, so growing never holds the old and the
// new block at once, and the room reserved ahead costs no memory until it is written. For
// trivially copyable T.
template <class T>
class ReallocBlock {
 public:
  ReallocBlock() = default;
  ReallocBlock(const ReallocBlock&) = delete;
  ReallocBlock& operator=(const ReallocBlock&) = delete;
  ~ReallocBlock() { std::free(data_); }
  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return capacity_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  // Room for n; may throw std::bad_alloc, leaving the block as it was.
  void reserve(size_t n) {
    if (n > capacity_) Resize(n);
  }
  // A block of exactly size() (kept when the system cannot give a smaller one).
  void fit() {
    if (size_ == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
    } else if (capacity_ > size_) {
      if (void* fitted = std::realloc(data_, size_ * sizeof(T))) {
        data_ = static_cast<T*>(fitted);
        capacity_ = size_;
      }
    }
  }
  // Appends within the capacity (reserve first).
  void append(const T* items, size_t n) {
    if (n == 0) return;
    std::memcpy(static_cast<void*>(data_ + size_), items, n * sizeof(T));
    size_ += n;
  }
  void erase(size_t i) {
    std::memmove(static_cast<void*>(data_ + i), data_ + i + 1, (size_ - i - 1) * sizeof(T));
    --size_;
  }
  // Drops the items from n on (n <= size()).
  void truncate(size_t n) { size_ = n; }
  void swap(ReallocBlock& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(capacity_, o.capacity_);
  }

 private:
  void Resize(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* grown = std::realloc(data_, n * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = n;
  }

  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

class PlaylistEntries {
 public:
  static constexpr uint32_t TITLE_IS_NAME = UINT32_MAX;      // the title is the file name
  static constexpr uint32_t TITLE_IS_STEM = UINT32_MAX - 1;  // its last part without extension

  PlaylistEntries() = default;
  PlaylistEntries(const PlaylistEntries&) = delete;
  PlaylistEntries& operator=(const PlaylistEntries&) = delete;

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  // The records' block: how many it holds, and where (it moves when it grows or is fitted).
  size_t capacity() const { return records_.capacity(); }
  const PlaylistRecord* data() const { return records_.data(); }
  // Grows the records' block to hold at least n; may throw std::bad_alloc.
  void reserve(size_t n) { records_.reserve(n); }
  // Fits the records' block to their number.
  void FitBlock() { records_.fit(); }
  // Room for that many more bytes of text, so that a long add does not copy the arena as it
  // grows (a hint: nothing breaks when it cannot be had).
  void ReserveText(size_t bytes);
  // Frees everything.
  void clear();

  std::string_view File(size_t i) const { return FileOf(records_[i]); }
  std::string_view Title(size_t i) const { return TitleOf(records_[i]); }
  int32_t Length(size_t i) const { return records_[i].length; }
  void SetLength(size_t i, int32_t seconds) { records_[i].length = seconds; }
  // A copy of entry i.
  PlaylistEntry Entry(size_t i) const;
  const PlaylistEntry operator[](size_t i) const { return Entry(i); }
  const PlaylistEntry front() const { return Entry(0); }
  const PlaylistEntry back() const { return Entry(size() - 1); }

  // Each may throw std::bad_alloc, leaving the entries as they were.
  void push_back(std::string_view file, std::string_view title, int32_t length);
  void Set(size_t i, std::string_view file, std::string_view title);
  void SetTitle(size_t i, std::string_view title);

  void Swap(size_t a, size_t b) { std::swap(records_[a], records_[b]); }
  void Erase(size_t i);
  // Removes every entry whose flag is non-zero (flags beyond the count are ignored), keeping the
  // others in order and the records' block as it is.
  void RemoveMarked(const std::vector<uint8_t>& remove);
  // The records in the order of `order` (a permutation of 0..size-1: place k takes entry
  // order[k]), in a block of the same size. May throw std::bad_alloc, leaving the order as it was.
  void Permute(const std::vector<int32_t>& order);
  // The records themselves, for sorting them in place, and a record's texts.
  ReallocBlock<PlaylistRecord>& Records() { return records_; }
  std::string_view FileOf(const PlaylistRecord& r) const;
  std::string_view TitleOf(const PlaylistRecord& r) const;

  // Text bytes held, the dead ones included (for the benchmarks).
  size_t TextBytes() const { return text_.size(); }

  // Reading the entries in order, each a copy.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PlaylistEntry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PlaylistEntry;
    const_iterator(const PlaylistEntries* e, size_t i) : e_(e), i_(i) {}
    PlaylistEntry operator*() const { return e_->Entry(i_); }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const PlaylistEntries* e_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  // Puts file and title into the arena: the record for them (length -1).
  PlaylistRecord Store(std::string_view file, std::string_view title);
  void Release(const PlaylistRecord& r);
  void CompactIfMostlyDead();

  ReallocBlock<PlaylistRecord> records_;
  ReallocBlock<char> text_;  // the arena
  size_t deadBytes_ = 0;     // bytes of the arena no record names
};

}  // namespace plovex
