#include "core/WordTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Uint128.h"

namespace lexidrift {

namespace {
// A new word this long is kept in a buffer of its own: the one it was cut into when the table may
// take that over, else a copy. A shorter one is copied into the table's store of long words,
// since each buffer is a mapping and a process may have only so many.
constexpr std::size_t kAdoptBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstSlotCount = std::size_t{1} << 12;
// How many words ahead a batch fetches the table's memory: enough to keep several fetches in
// flight, few enough that the lines are still cached when their word comes.
constexpr std::size_t kFetchAhead = 24;
constexpr std::size_t kFetchBytesAhead = 8;
// How many of a long word's bytes are fetched ahead.
constexpr std::size_t kFetchedBytes = 32;

inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const Uint128 product = static_cast<Uint128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

template <class T>
inline std::uint64_t Load(const unsigned char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// The bytes of a word of at most 16 bytes as two integers, zero-padded: the first eight and the
// rest. Read with overlapping fixed-size loads, never past the word.
inline void LoadShort(const unsigned char* bytes, std::size_t size, std::uint64_t& a,
                      std::uint64_t& b) {
  a = 0;
  b = 0;
  if (size > 8) {
    a = Load<std::uint64_t>(bytes);
    b = Load<std::uint64_t>(bytes + size - 8) >> (8 * (16 - size));
  } else if (size >= 4) {
    a = Load<std::uint32_t>(bytes) | Load<std::uint32_t>(bytes + size - 4) << (8 * (size - 4));
  } else if (size > 0) {
    a = std::uint64_t{bytes[0]} | std::uint64_t{bytes[size / 2]} << (8 * (size / 2)) |
        std::uint64_t{bytes[size - 1]} << (8 * (size - 1));
  }
}

// The same for a word followed by at least sixteen bytes that may be read: without branches.
inline void LoadPadded(const unsigned char* bytes, std::size_t size, std::uint64_t& a,
                       std::uint64_t& b) {
  const auto low = [](std::uint64_t value, std::size_t count) {
    return count >= 8 ? value : value & ((std::uint64_t{1} << (8 * count)) - 1);
  };
  a = low(Load<std::uint64_t>(bytes), size);
  b = low(Load<std::uint64_t>(bytes + 8), size > 8 ? size - 8 : 0);
}

constexpr std::uint64_t kSeed = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t kFirst = 0xA0761D6478BD642Fu;
constexpr std::uint64_t kSecond = 0xE7037ED1A0B428DBu;

inline std::uint64_t HashShort(std::uint64_t a, std::uint64_t b, std::size_t size) {
  return Mix(Mix(a ^ kFirst, b ^ kSeed) ^ size, kSecond);
}

inline std::uint64_t HashLong(const unsigned char* bytes, std::size_t size) {
  const std::size_t total = size;
  std::uint64_t seed = kSeed;
  // Sixteen bytes a step; the last step reads the last sixteen, overlapping the one before.
  for (; size > 16; size -= 16, bytes += 16) {
    seed = Mix(Load<std::uint64_t>(bytes) ^ kFirst, Load<std::uint64_t>(bytes + 8) ^ seed);
  }
  const std::uint64_t a = Load<std::uint64_t>(bytes + size - 16);
  const std::uint64_t b = Load<std::uint64_t>(bytes + size - 8);
  return Mix(Mix(a ^ kFirst, b ^ seed) ^ total, kSecond);
}

inline std::uint64_t HashBytes(std::string_view word) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
  if (word.size() > 16) return HashLong(bytes, word.size());
  std::uint64_t a;
  std::uint64_t b;
  LoadShort(bytes, word.size(), a, b);
  return HashShort(a, b, word.size());
}

}  // namespace

// A short word as a slot holds it, bytes 4 to 15 of the slot: the first four bytes, and the
// rest with the size.
struct WordTable::Key {
  explicit Key(std::string_view word) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    const std::size_t size = word.size();
    // The bytes as one integer of up to eight and one of up to three, by overlapping loads.
    std::uint64_t first = 0;
    std::uint64_t rest = 0;
    if (size >= 8) {
      first = Load<std::uint64_t>(bytes);
      if (size > 8) rest = Load<std::uint64_t>(bytes + size - 8) >> (8 * (16 - size));
    } else if (size >= 4) {
      first = Load<std::uint32_t>(bytes) | Load<std::uint32_t>(bytes + size - 4)
                                               << (8 * (size - 4));
    } else if (size > 0) {
      first = std::uint64_t{bytes[0]} | std::uint64_t{bytes[size / 2]} << (8 * (size / 2)) |
              std::uint64_t{bytes[size - 1]} << (8 * (size - 1));
    }
    head = static_cast<std::uint32_t>(first);
    tail = first >> 32 | rest << 32 | std::uint64_t{size} << 56;
  }

  bool Matches(const Slot& slot) const {
    std::uint64_t slotHead;
    std::uint64_t slotTail;
    std::memcpy(&slotHead, &slot, sizeof slotHead);
    std::memcpy(&slotTail, reinterpret_cast<const char*>(&slot) + kTailAt, sizeof slotTail);
    return slotTail == tail && slotHead >> 32 == head;
  }

  void Write(Slot& slot) const {
    std::memcpy(reinterpret_cast<char*>(&slot) + 4, &head, 4);
    std::memcpy(reinterpret_cast<char*>(&slot) + kTailAt, &tail, sizeof tail);
  }

  std::uint32_t head;  // bytes 4-7
  std::uint64_t tail;  // bytes 8-15
};

WordTable::WordTable() : short_(kFirstSlotCount), long_(kFirstSlotCount) {}

std::uint64_t WordTable::Hash(std::string_view word) { return HashBytes(word); }

void WordTable::HashReadable(std::span<const std::string_view> words, std::uint64_t* hashes) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(words[i].data());
    const std::size_t size = words[i].size();
    if (size > 16) {
      hashes[i] = HashLong(bytes, size);
    } else {
      std::uint64_t a;
      std::uint64_t b;
      LoadPadded(bytes, size, a, b);
      hashes[i] = HashShort(a, b, size);
    }
  }
}

std::uint32_t WordTable::Intern(std::string_view word) { return Intern(word, HashBytes(word), {}); }

void WordTable::Intern(std::span<const std::string_view> words, const std::uint64_t* hashes,
                       std::uint32_t* ids, std::span<GrowingBuffer> longWords) {
  // The slots of each word are fetched kFetchAhead words ahead; a long word's stored bytes,
  // which only its slot tells where to find, kFetchBytesAhead words ahead, by when its slot
  // has come. The fetches stand in this function's own body: GCC takes a function (or lambda)
  // that only prefetches for one without effect, and drops its calls.
  const std::size_t count = words.size();
  for (std::size_t i = 0; i < std::min(kFetchAhead, count); ++i) {
    __builtin_prefetch(SlotOf(words[i].size(), hashes[i]));
  }
  for (std::size_t i = 0; i < std::min(kFetchBytesAhead, count); ++i) {
    if (words[i].size() > kInlineBytes) __builtin_prefetch(StoredBytes(words[i], hashes[i]));
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kFetchAhead < count) {
      __builtin_prefetch(SlotOf(words[i + kFetchAhead].size(), hashes[i + kFetchAhead]));
    }
    if (i + kFetchBytesAhead < count && words[i + kFetchBytesAhead].size() > kInlineBytes) {
      // The size and as many bytes as most long words have, which may reach into a second line.
      const char* const stored =
          StoredBytes(words[i + kFetchBytesAhead], hashes[i + kFetchBytesAhead]);
      __builtin_prefetch(stored);
      __builtin_prefetch(stored + sizeof(std::uint64_t) + kFetchedBytes - 1);
    }
    ids[i] = Intern(words[i], hashes[i], longWords);
  }
}

const void* WordTable::SlotOf(std::size_t size, std::uint64_t hash) const {
  return size > kInlineBytes ? static_cast<const void*>(&long_.Home(hash >> 32))
                             : static_cast<const void*>(&short_.Home(hash));
}

const char* WordTable::StoredBytes(std::string_view word, std::uint64_t hash) const {
  if (word.size() <= kInlineBytes) return word.data();
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t at = check & long_.mask;; at = (at + 1) & long_.mask) {
    const LongSlot& slot = long_.at[at];
    if (slot.placePlusOne == 0) return word.data();
    if (slot.check == check) return StoredAt(slot);
  }
}

std::string_view WordTable::WordAt(const char* stored) {
  std::uint32_t size;
  std::memcpy(&size, stored + sizeof(std::uint32_t), sizeof size);
  if (size != kElsewhere) return {stored + kPlaceBytes, size};
  std::uint64_t elsewhereSize;
  const char* bytes;
  std::memcpy(&elsewhereSize, stored + kPlaceBytes, sizeof elsewhereSize);
  std::memcpy(&bytes, stored + kPlaceBytes + sizeof elsewhereSize, sizeof bytes);
  return {bytes, elsewhereSize};
}

std::uint32_t WordTable::IdAt(const char* stored) {
  std::uint32_t id;
  std::memcpy(&id, stored, sizeof id);
  return id;
}

std::uint32_t WordTable::Intern(std::string_view word, std::uint64_t hash,
                                std::span<GrowingBuffer> longWords) {
  if (word.size() > kInlineBytes) return InternLong(word, hash, longWords);
  const Key key(word);
  std::size_t at = hash & short_.mask;
  for (;; at = (at + 1) & short_.mask) {
    const Slot& slot = short_.at[at];
    if (slot.idPlusOne == 0) break;
    if (key.Matches(slot)) return slot.idPlusOne - 1;
  }
  if (short_.Full()) {
    Grow();
    for (at = hash & short_.mask; short_.at[at].idPlusOne != 0;) at = (at + 1) & short_.mask;
  }
  Slot& slot = short_.at[at];
  slot.idPlusOne = static_cast<std::uint32_t>(++size_);
  ++short_.taken;
  key.Write(slot);
  return slot.idPlusOne - 1;
}

std::uint32_t WordTable::InternLong(std::string_view word, std::uint64_t hash,
                                    std::span<GrowingBuffer> longWords) {
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  std::size_t at = check & long_.mask;
  for (;; at = (at + 1) & long_.mask) {
    const LongSlot& slot = long_.at[at];
    if (slot.placePlusOne == 0) break;
    if (slot.check == check) {
      const char* const stored = StoredAt(slot);
      if (WordAt(stored) == word) return IdAt(stored);
    }
  }
  if (long_.Full()) {
    GrowLong(2 * (long_.mask + 1));
    for (at = check & long_.mask; long_.at[at].placePlusOne != 0;) at = (at + 1) & long_.mask;
  }
  const auto id = static_cast<std::uint32_t>(size_);
  long_.at[at] = {Store(word, id, longWords), check};
  ++size_;
  ++long_.taken;
  return id;
}

void WordTable::Grow() {
  Slots<Slot> slots(2 * (short_.mask + 1));
  for (std::size_t i = 0; i <= short_.mask; ++i) {
    const Slot& slot = short_.at[i];
    if (slot.idPlusOne == 0) continue;
    std::size_t at = HashBytes(WordOf(slot)) & slots.mask;
    while (slots.at[at].idPlusOne != 0) at = (at + 1) & slots.mask;
    slots.at[at] = slot;
  }
  slots.taken = short_.taken;
  short_ = std::move(slots);
}

void WordTable::ExpectLongWords(std::size_t count) {
  std::size_t slots = long_.mask + 1;
  while (4 * (count + 1) > 3 * slots) slots *= 2;
  if (slots > long_.mask + 1) GrowLong(slots);
}

void WordTable::GrowLong(std::size_t count) {
  Slots<LongSlot> slots(count);
  for (std::size_t i = 0; i <= long_.mask; ++i) {
    const LongSlot& slot = long_.at[i];
    if (slot.placePlusOne == 0) continue;
    std::size_t at = slot.check & slots.mask;
    while (slots.at[at].placePlusOne != 0) at = (at + 1) & slots.mask;
    slots.at[at] = slot;
  }
  slots.taken = long_.taken;
  long_ = std::move(slots);
}

std::uint32_t WordTable::Store(std::string_view word, std::uint32_t id,
                               std::span<GrowingBuffer> longWords) {
  const std::size_t place = longs_.size() / kPlaceBytes;
  if (place >= UINT32_MAX) throw std::bad_alloc();
  if (word.size() >= kAdoptBytes) {
    // A buffer of its own: the one it was cut into where there is one, else a copy.
    GrowingBuffer* own = nullptr;
    for (GrowingBuffer& buffer : longWords) {
      if (buffer.data() == word.data() && buffer.size() == word.size()) own = &buffer;
    }
    GrowingBuffer& kept = adopted_.emplace_back();
    if (own != nullptr) {
      kept = std::move(*own);
    } else {
      kept.Append(word.data(), word.size());
    }
    const char* const bytes = kept.data();
    const std::uint64_t size = word.size();
    char* const stored = longs_.Room(kPlaceBytes + sizeof size + sizeof bytes);
    std::memcpy(stored, &id, sizeof id);
    std::memcpy(stored + sizeof id, &kElsewhere, sizeof kElsewhere);
    std::memcpy(stored + kPlaceBytes, &size, sizeof size);
    std::memcpy(stored + kPlaceBytes + sizeof size, &bytes, sizeof bytes);
    longs_.Added(kPlaceBytes + sizeof size + sizeof bytes);
    return static_cast<std::uint32_t>(place + 1);
  }
  const auto size = static_cast<std::uint32_t>(word.size());
  const std::size_t padded = (word.size() + kPlaceBytes - 1) / kPlaceBytes * kPlaceBytes;
  char* const stored = longs_.Room(kPlaceBytes + padded);
  std::memcpy(stored, &id, sizeof id);
  std::memcpy(stored + sizeof id, &size, sizeof size);
  std::memcpy(stored + kPlaceBytes, word.data(), word.size());
  longs_.Added(kPlaceBytes + padded);
  return static_cast<std::uint32_t>(place + 1);
}

}  // namespace lexidrift
