#include "core/GrowingBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "core/HugePages.h"
#include "core/platform/Platform.h"

namespace lexidrift {

namespace {
constexpr std::size_t kFirstCapacity = std::size_t{1} << 16;
}  // namespace

GrowingBuffer::GrowingBuffer(GrowingBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

GrowingBuffer& GrowingBuffer::operator=(GrowingBuffer&& other) noexcept {
  if (this != &other) {
    platform::UnmapMemory(data_, capacity_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

GrowingBuffer::~GrowingBuffer() { platform::UnmapMemory(data_, capacity_); }

char* GrowingBuffer::Room(std::size_t count) {
  if (capacity_ - size_ >= count) return data_ + size_;
  const std::size_t capacity = std::max({kFirstCapacity, 2 * capacity_, size_ + count});
  void* memory = data_ == nullptr ? platform::MapMemory(capacity)
                                  : platform::GrowMemory(data_, capacity_, capacity);
  if (memory == nullptr) throw std::bad_alloc();
  // Huge pages where the system gives them once the buffer is large: a first touch of a page
  // is costly, and these buffers are written from end to end. A small one stays on small
  // pages, so that a short word never takes a whole huge page.
  if (capacity >= kHugePageBytes) platform::AdviseHugePages(memory, capacity);
  data_ = static_cast<char*>(memory);
  capacity_ = capacity;
  return data_ + size_;
}

void GrowingBuffer::Append(const char* bytes, std::size_t count) {
  if (count == 0) return;
  std::memcpy(Room(count), bytes, count);
  size_ += count;
}

}  // namespace lexidrift
