#include "core/WordTable.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace lexidrift {

namespace {
constexpr std::size_t kBlockBytes = std::size_t{1} << 17;
// A new word this long is kept in the buffer it was cut into when the table may take that over.
constexpr std::size_t kAdoptBytes = std::size_t{1} << 16;
constexpr std::size_t kFirstSlotCount = std::size_t{1} << 12;
// How many words ahead a batch fetches the table's memory: enough to keep several fetches in
// flight, few enough that the lines are still cached when their word comes.
constexpr std::size_t kFetchAhead = 12;

__extension__ typedef unsigned __int128 Product;

inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const Product product = static_cast<Product>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

template <class T>
inline std::uint64_t Load(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The bytes of a word of at most 16 bytes as two integers, read with overlapping fixed-size
// loads instead of a loop or a call. With the size they give the word back.
inline void LoadShort(const unsigned char* bytes, std::size_t size, std::uint64_t& a,
                      std::uint64_t& b) {
  if (size >= 8) {
    a = Load<std::uint64_t>(bytes);
    b = Load<std::uint64_t>(bytes + size - 8);
  } else if (size >= 4) {
    a = Load<std::uint32_t>(bytes);
    b = Load<std::uint32_t>(bytes + size - 4);
  } else {
    a = size == 0 ? 0 : bytes[0] | bytes[size / 2] << 8 | bytes[size - 1] << 16;
    b = 0;
  }
}

constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t kFirst = 0xA0761D6478BD642Fu;
constexpr std::uint64_t kSecond = 0xE7037ED1A0B428DBu;

inline std::uint64_t HashBytes(std::string_view word) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
  std::size_t size = word.size();
  std::uint64_t a;
  std::uint64_t b;
  std::uint64_t seed = kSeed;
  if (size <= 16) {
    LoadShort(bytes, size, a, b);
  } else {
    // Sixteen bytes a step; the last step reads the last sixteen, overlapping the one before.
    for (; size > 16; size -= 16, bytes += 16) {
      seed = Mix(Load<std::uint64_t>(bytes) ^ kFirst, Load<std::uint64_t>(bytes + 8) ^ seed);
    }
    a = Load<std::uint64_t>(bytes + size - 16);
    b = Load<std::uint64_t>(bytes + size - 8);
  }
  return Mix(Mix(a ^ kFirst, b ^ seed) ^ word.size(), kSecond);
}

// Whether two words of the same size, at most 24 bytes, are equal.
inline bool SameShort(const char* x, const char* y, std::size_t size) {
  const auto* xBytes = reinterpret_cast<const unsigned char*>(x);
  const auto* yBytes = reinterpret_cast<const unsigned char*>(y);
  std::uint64_t xa, xb, ya, yb;
  if (size <= 16) {
    LoadShort(xBytes, size, xa, xb);
    LoadShort(yBytes, size, ya, yb);
    return xa == ya && xb == yb;
  }
  LoadShort(xBytes, 16, xa, xb);
  LoadShort(yBytes, 16, ya, yb);
  return xa == ya && xb == yb &&
         Load<std::uint64_t>(xBytes + size - 8) == Load<std::uint64_t>(yBytes + size - 8);
}

}  // namespace

void WordTable::Unmap::operator()(Slot* slots) const { ::munmap(slots, bytes); }

WordTable::Slots WordTable::NewSlots(std::size_t count) {
  // Mapped on huge pages where the system gives them: a lookup touches a random slot, and on
  // small pages most lookups would miss the TLB too.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t bytes = (count * sizeof(Slot) + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  ::madvise(memory, bytes, MADV_HUGEPAGE);
  Slots slots(static_cast<Slot*>(memory), Unmap{bytes});
  for (std::size_t i = 0; i < count; ++i) slots[i].id = kFree;
  return slots;
}

WordTable::WordTable() : slots_(NewSlots(kFirstSlotCount)), mask_(kFirstSlotCount - 1) {}

std::uint64_t WordTable::Hash(std::string_view word) { return HashBytes(word); }

std::uint32_t WordTable::Intern(std::string_view word) { return Intern(word, HashBytes(word), {}); }

void WordTable::Intern(std::span<const std::string_view> words, std::uint32_t* ids) {
  constexpr std::size_t kPart = 256;
  std::uint64_t hashes[kPart];
  for (std::size_t done = 0; done < words.size(); done += kPart) {
    const auto part = words.subspan(done, std::min(kPart, words.size() - done));
    for (std::size_t i = 0; i < part.size(); ++i) hashes[i] = HashBytes(part[i]);
    Intern(part, hashes, ids + done);
  }
}

void WordTable::Intern(std::span<const std::string_view> words, const std::uint64_t* hashes,
                       std::uint32_t* ids, std::span<GrowingBuffer> longWords) {
  for (std::size_t i = 0; i < std::min(kFetchAhead, words.size()); ++i) {
    __builtin_prefetch(&slots_[hashes[i] & mask_]);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + kFetchAhead < words.size())
      __builtin_prefetch(&slots_[hashes[i + kFetchAhead] & mask_]);
    ids[i] = Intern(words[i], hashes[i], longWords);
  }
}

std::uint32_t WordTable::Check(std::string_view word, std::uint64_t hash) {
  const auto size = word.size() <= kInlineBytes ? static_cast<std::uint32_t>(word.size()) : kLong;
  return static_cast<std::uint32_t>(hash >> 40) << 8 | size;
}

bool WordTable::Holds(const Slot& slot, std::string_view word, std::uint32_t check) {
  if (slot.check != check) return false;
  if (word.size() <= kInlineBytes) return SameShort(slot.word.bytes, word.data(), word.size());
  return slot.word.stored.size == word.size() &&
         std::memcmp(slot.word.stored.bytes, word.data(), word.size()) == 0;
}

std::string_view WordTable::WordOf(const Slot& slot) {
  if ((slot.check & 0xFF) == kLong) return {slot.word.stored.bytes, slot.word.stored.size};
  return {slot.word.bytes, slot.check & 0xFF};
}

std::uint32_t WordTable::Intern(std::string_view word, std::uint64_t hash,
                                std::span<GrowingBuffer> longWords) {
  // Open addressing with linear probing; at most three slots in four are taken.
  const std::uint32_t check = Check(word, hash);
  std::size_t at = hash & mask_;
  for (;; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.id == kFree) break;
    if (Holds(slot, word, check)) return slot.id;
  }
  if (4 * (size_ + 1) > 3 * (mask_ + 1)) {
    Grow();
    for (at = hash & mask_; slots_[at].id != kFree;) at = (at + 1) & mask_;
  }
  Slot& slot = slots_[at];
  slot.id = static_cast<std::uint32_t>(size_++);
  slot.check = check;
  if (word.size() <= kInlineBytes) {
    std::fill(std::begin(slot.word.bytes), std::end(slot.word.bytes), '\0');
    std::copy(word.begin(), word.end(), slot.word.bytes);
  } else {
    slot.word.stored = {Store(word, longWords), word.size()};
  }
  return slot.id;
}

void WordTable::Grow() {
  const std::size_t count = 2 * (mask_ + 1);
  Slots slots = NewSlots(count);
  const std::size_t mask = count - 1;
  for (std::size_t i = 0; i <= mask_; ++i) {
    if (slots_[i].id == kFree) continue;
    std::size_t at = HashBytes(WordOf(slots_[i])) & mask;
    while (slots[at].id != kFree) at = (at + 1) & mask;
    slots[at] = slots_[i];
  }
  slots_ = std::move(slots);
  mask_ = mask;
}

const char* WordTable::Store(std::string_view word, std::span<GrowingBuffer> longWords) {
  if (word.size() >= kAdoptBytes) {
    for (GrowingBuffer& buffer : longWords) {
      if (buffer.data() == word.data() && buffer.size() == word.size()) {
        return adopted_.emplace_back(std::move(buffer)).data();
      }
    }
  }
  if (word.size() > blockFree_) {
    const std::size_t bytes = std::max(kBlockBytes, word.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
    blockEnd_ = blocks_.back().get();
    blockFree_ = bytes;
  }
  char* stored = blockEnd_;
  std::copy(word.begin(), word.end(), stored);
  blockEnd_ += word.size();
  blockFree_ -= word.size();
  return stored;
}

}  // namespace lexidrift
