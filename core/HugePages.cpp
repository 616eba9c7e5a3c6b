/*
 * Rounds a request up to whole huge pages and owns the resulting mapping, which the destructor
 * gives back.
 */
#include "core/HugePages.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace lexidrift {

HugePages::HugePages(std::size_t bytes)
    : size_((bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes) {
  // mmap refuses a length of 0, so an empty request keeps data_ null.
  if (size_ == 0) return;
  data_ = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (data_ == MAP_FAILED) throw std::bad_alloc();
  // Only advice: without huge pages the mapping works all the same.
  ::madvise(data_, size_, MADV_HUGEPAGE);
}

HugePages::HugePages(HugePages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

// The old mapping passes to `other`, whose destructor unmaps it.
HugePages& HugePages::operator=(HugePages&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

HugePages::~HugePages() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace lexidrift
