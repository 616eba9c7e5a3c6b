#include "core/WordTable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Uint128.h"

namespace lexidrift {

namespace {
// A new word this long is kept in the buffer it was cut into when the table may take that over;
// a shorter one is copied, since each buffer is a mapping and a process may have only so many.
constexpr std::size_t kAdoptBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstSlotCount = std::size_t{1} << 12;
// How many words ahead a batch fetches the table's memory: enough to keep several fetches in
// flight, few enough that the lines are still cached when their word comes.
constexpr std::size_t kFetchAhead = 24;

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

// A word as a slot holds it, bytes 4 to 15 of the slot: the first four bytes, and the rest
// with the tag. Long words are matched by the tag and seven bytes of the hash, then by their
// bytes.
struct WordTable::Key {
  Key(std::string_view word, std::uint64_t hash) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    const std::size_t size = word.size();
    if (size > kInlineBytes) {
      isLong = true;
      head = 0;
      tail = (hash & kHashBits) | std::uint64_t{kLong} << 56;
      return;
    }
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

  // Whether `slot` holds the word: for a long word, whether it may.
  bool Matches(const Slot& slot) const {
    std::uint64_t slotHead;
    std::uint64_t slotTail;
    std::memcpy(&slotHead, &slot, sizeof slotHead);
    std::memcpy(&slotTail, reinterpret_cast<const char*>(&slot) + kTailAt, sizeof slotTail);
    return slotTail == tail && (isLong || slotHead >> 32 == head);
  }

  void Write(Slot& slot) const {
    std::memcpy(reinterpret_cast<char*>(&slot) + 4, &head, 4);
    std::memcpy(reinterpret_cast<char*>(&slot) + kTailAt, &tail, sizeof tail);
  }

  // The bits of the hash a long word's slot keeps.
  static constexpr std::uint64_t kHashBits = (std::uint64_t{1} << 56) - 1;

  std::uint32_t head;  // bytes 4-7
  std::uint64_t tail;  // bytes 8-15
  bool isLong = false;
};

WordTable::WordTable()
    : memory_(kFirstSlotCount * sizeof(Slot)),
      slots_(static_cast<Slot*>(memory_.data())),
      mask_(kFirstSlotCount - 1) {}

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
  for (std::size_t i = 0; i < std::min(kFetchAhead, words.size()); ++i) {
    __builtin_prefetch(&slots_[hashes[i] & mask_]);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i + kFetchAhead < words.size())
      __builtin_prefetch(&slots_[hashes[i + kFetchAhead] & mask_]);
    ids[i] = Intern(words[i], hashes[i], longWords);
  }
}

std::string_view WordTable::WordOf(const Slot& slot) const {
  if (slot.tag != kLong) return {slot.word, slot.tag};
  std::uint32_t place;
  std::memcpy(&place, slot.word, sizeof place);
  const char* const stored = longs_.data() + kPlaceBytes * place;
  std::uint64_t size;
  std::memcpy(&size, stored, sizeof size);
  if ((size & kElsewhere) == 0) return {stored + sizeof size, size};
  const char* bytes;
  std::memcpy(&bytes, stored + sizeof size, sizeof bytes);
  return {bytes, size & ~kElsewhere};
}

std::uint32_t WordTable::Intern(std::string_view word, std::uint64_t hash,
                                std::span<GrowingBuffer> longWords) {
  // Open addressing with linear probing; at most three slots in four are taken.
  const Key key(word, hash);
  std::size_t at = hash & mask_;
  for (;; at = (at + 1) & mask_) {
    const Slot& slot = slots_[at];
    if (slot.idPlusOne == 0) break;
    if (key.Matches(slot) && (!key.isLong || WordOf(slot) == word)) return slot.idPlusOne - 1;
  }
  if (4 * (size_ + 1) > 3 * (mask_ + 1)) {
    Grow();
    for (at = hash & mask_; slots_[at].idPlusOne != 0;) at = (at + 1) & mask_;
  }
  Slot& slot = slots_[at];
  slot.idPlusOne = static_cast<std::uint32_t>(++size_);
  key.Write(slot);
  if (key.isLong) {
    const std::uint32_t place = Store(word, longWords);
    std::memcpy(slot.word, &place, sizeof place);
  }
  return slot.idPlusOne - 1;
}

void WordTable::Grow() {
  const std::size_t count = 2 * (mask_ + 1);
  HugePages memory(count * sizeof(Slot));
  auto* const slots = static_cast<Slot*>(memory.data());
  const std::size_t mask = count - 1;
  for (std::size_t i = 0; i <= mask_; ++i) {
    const Slot& slot = slots_[i];
    if (slot.idPlusOne == 0) continue;
    // A long word's slot keeps the bits of its hash that place it; a short one is at hand.
    std::uint64_t hash;
    if (slot.tag == kLong) {
      std::memcpy(&hash, reinterpret_cast<const char*>(&slot) + kTailAt, sizeof hash);
    } else {
      hash = HashBytes(WordOf(slot));
    }
    std::size_t at = hash & mask;
    while (slots[at].idPlusOne != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  memory_ = std::move(memory);
  slots_ = slots;
  mask_ = mask;
}

std::uint32_t WordTable::Store(std::string_view word, std::span<GrowingBuffer> longWords) {
  const std::size_t place = longs_.size() / kPlaceBytes;
  if (place > UINT32_MAX) throw std::bad_alloc();
  if (word.size() >= kAdoptBytes) {
    for (GrowingBuffer& buffer : longWords) {
      if (buffer.data() == word.data() && buffer.size() == word.size()) {
        const char* const bytes = adopted_.emplace_back(std::move(buffer)).data();
        const std::uint64_t size = word.size() | kElsewhere;
        longs_.Append(reinterpret_cast<const char*>(&size), sizeof size);
        longs_.Append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        return static_cast<std::uint32_t>(place);
      }
    }
  }
  const std::uint64_t size = word.size();
  const std::size_t padded = (word.size() + kPlaceBytes - 1) / kPlaceBytes * kPlaceBytes;
  char* const stored = longs_.Room(sizeof size + padded);
  std::memcpy(stored, &size, sizeof size);
  std::memcpy(stored + sizeof size, word.data(), word.size());
  longs_.Added(sizeof size + padded);
  return static_cast<std::uint32_t>(place);
}

}  // namespace lexidrift
