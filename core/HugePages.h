#pragma once

#include <cstddef>

namespace lexidrift {

/// Zero-filled memory of its own mapping, on huge pages where the system gives them. Large
/// arrays that are filled once and read at random cost far less this way: a 4 KB page touched
/// for the first time is expensive on some machines, and a random read misses the TLB less.
class HugePages {
 public:
  /// At least `bytes` bytes. Throws std::bad_alloc when the system has no memory to map.
  explicit HugePages(std::size_t bytes);
  HugePages(HugePages&& other) noexcept;
  HugePages& operator=(HugePages&& other) noexcept;
  ~HugePages();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace lexidrift
