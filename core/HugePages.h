#pragma once

#include <cstddef>

namespace lexidrift {

/// The size of a huge page (x86-64's), which the system may back memory with when advised.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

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
