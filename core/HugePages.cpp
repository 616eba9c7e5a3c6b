/*
 * Owns one memory mapping, sized in whole huge pages, that passes between objects by move and is
 * released by its final holder.
 */
#include "core/HugePages.h"

#include <new>
#include <utility>

#include "core/platform/Platform.h"

namespace lexidrift {

// Rounds up: 1 byte takes one huge page, while 0 maps nothing.
HugePages::HugePages(std::size_t bytes)
    : size_((bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes) {
  if (size_ == 0) return;
  data_ = platform::MapMemory(size_);
  if (data_ == nullptr) throw std::bad_alloc();
  // Only advice: without huge pages the mapping works all the same.
  platform::AdviseHugePages(data_, size_);
}

HugePages::HugePages(HugePages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

HugePages& HugePages::operator=(HugePages&& other) noexcept {
  // The old mapping passes to `other`, whose destructor releases it.
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

HugePages::~HugePages() { platform::UnmapMemory(data_, size_); }

}  // namespace lexidrift
