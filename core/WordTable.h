#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

namespace lexidrift {

/// Maps each distinct word of a run to a small integer id, given in order of first sight.
/// Words are compared by their UTF-16 code units, exactly. Entries are never removed.
class WordTable {
 public:
  /// The id of `word`, added to the table if it is new.
  std::uint32_t Intern(std::u16string_view word);
  std::size_t size() const { return ids_.size(); }

  struct Hash {
    using is_avalanching = void;
    std::size_t operator()(std::u16string_view word) const noexcept;
  };

 private:
  std::u16string_view Store(std::u16string_view word);

  boost::unordered_flat_map<std::u16string_view, std::uint32_t, Hash> ids_;
  // The words themselves, in blocks that never move, so the map's views stay valid.
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::size_t blockFree_ = 0;
  char16_t* blockEnd_ = nullptr;
};

}  // namespace lexidrift
