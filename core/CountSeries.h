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
    if (blockUsed_ == kBlockBytes || blocks_.empty()) {
      blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
      blockUsed_ = 0;
    }
    unsigned char* at = blocks_.back().get() + blockUsed_;
    if (width_ == 2) {
      const auto narrow = static_cast<std::uint16_t>(value);
      std::memcpy(at, &narrow, 2);
    } else {
      std::memcpy(at, &value, 4);
    }
    blockUsed_ += width_;
    ++size_;
  }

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
    blockUsed_ = 0;
    size_ = 0;
  }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

  std::size_t width_;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::size_t size_ = 0;
};

}  // namespace lexidrift
