#pragma once

#include <cstddef>
#include <string_view>

namespace lexidrift {

/// Bytes in memory mapped from the system that grow by remapping: growing copies nothing and
/// clears nothing, and a page is touched only when bytes are written to it. For the words too
/// long for the cutter's buffers, which may be as long as a whole text.
class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  GrowingBuffer(GrowingBuffer&& other) noexcept;
  GrowingBuffer& operator=(GrowingBuffer&& other) noexcept;
  ~GrowingBuffer();

  /// Appends `count` bytes from `bytes`. Throws std::bad_alloc when no memory is left.
  void Append(const char* bytes, std::size_t count);
  /// Makes room for `count` more bytes and returns where they go; Added(count) keeps them.
  char* Room(std::size_t count);
  void Added(std::size_t count) { size_ += count; }
  /// Empties it and keeps the memory.
  void Clear() { size_ = 0; }

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace lexidrift
