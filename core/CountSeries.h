#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace lexidrift {

/// A series of counts, one per trial, kept as compactly as the largest possible value allows:
/// two bytes a value while it is at most 65,535, else four. Stored in fixed blocks, so it grows
/// without copying and without more spare room than one block.
class CountSeries {
 public:
  explicit CountSeries(std::uint32_t maxValue) : width_(maxValue <= 0xFFFF ? 2 : 4) {}

  void push_back(std::uint32_t value) {
    if (at_ == blockEnd_) NewBlock();
    if (width_ == 2) {
      const auto narrow = static_cast<std::uint16_t>(value);
      std::memcpy(at_, &narrow, 2);
    } else {
      std::memcpy(at_, &value, 4);
    }
    at_ += width_;
    ++size_;
  }

  /// Where the next values go, written as T (std::uint16_t when Narrow(), else std::uint32_t),
  /// and in `fits` how many fit there; a new block if the last is full. Commit(n) after writing
  /// n of them. For loops that write many values.
  template <class T>
  T* Room(std::size_t& fits) {
    if (at_ == blockEnd_) NewBlock();
    fits = static_cast<std::size_t>(blockEnd_ - at_) / sizeof(T);
    return reinterpret_cast<T*>(at_);
  }
  void Commit(std::size_t count) {
    at_ += count * width_;
    size_ += count;
  }
  bool Narrow() const { return width_ == 2; }

  std::size_t size() const { return size_; }

  /// Calls `f(value)` for every value, in order.
  template <class F>
  void ForEach(F&& f) const {
    std::size_t left = size_;
    for (const auto& block : blocks_) {
      const std::size_t count = std::min(left, kBlockBytes / width_);
      const unsigned char* at = block.get();
      for (std::size_t i = 0; i < count; ++i, at += width_) {
        if (width_ == 2) {
          std::uint16_t narrow;
          std::memcpy(&narrow, at, 2);
          f(std::uint32_t{narrow});
        } else {
          std::uint32_t wide;
          std::memcpy(&wide, at, 4);
          f(wide);
        }
      }
      left -= count;
    }
  }

  void clear() {
    blocks_.clear();
    at_ = blockEnd_ = nullptr;
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

  void NewBlock() {
    blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
    at_ = blocks_.back().get();
    blockEnd_ = at_ + kBlockBytes / width_ * width_;
  }

  std::size_t width_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  unsigned char* at_ = nullptr;  // where the next value goes in the last block
  unsigned char* blockEnd_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace lexidrift
