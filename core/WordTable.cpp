#include "core/WordTable.h"

#include <algorithm>
#include <cstring>

namespace lexidrift {

namespace {
constexpr std::size_t kBlockUnits = std::size_t{1} << 16;

__extension__ typedef unsigned __int128 Product;

inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}
}  // namespace

std::size_t WordTable::Hash::operator()(std::u16string_view word) const noexcept {
  // Eight bytes at a time, each step a 64 x 64 -> 128-bit multiply folded to 64 bits.
  constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15u;
  constexpr std::uint64_t kStep = 0xA0761D6478BD642Fu;
  const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
  std::size_t left = word.size() * sizeof(char16_t);
  std::uint64_t hash = kSeed ^ left;
  for (; left >= 8; left -= 8, bytes += 8) {
    std::uint64_t block;
    std::memcpy(&block, bytes, 8);
    hash = Mix(hash ^ block, kStep);
  }
  if (left > 0) {
    std::uint64_t block = 0;
    std::memcpy(&block, bytes, left);
    hash = Mix(hash ^ block, kStep);
  }
  return static_cast<std::size_t>(Mix(hash, kSeed));
}

std::uint32_t WordTable::Intern(std::u16string_view word) {
  if (const auto found = ids_.find(word); found != ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(ids_.size());
  ids_.emplace(Store(word), id);
  return id;
}

std::u16string_view WordTable::Store(std::u16string_view word) {
  if (word.size() > blockFree_) {
    const std::size_t units = std::max(kBlockUnits, word.size());
    blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(units));
    blockEnd_ = blocks_.back().get();
    blockFree_ = units;
  }
  char16_t* stored = blockEnd_;
  std::copy(word.begin(), word.end(), stored);
  blockEnd_ += word.size();
  blockFree_ -= word.size();
  return {stored, word.size()};
}

}  // namespace lexidrift
