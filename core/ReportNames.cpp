#include "core/ReportNames.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace lexidrift {

std::string ReportBase(std::string_view path, std::string_view lagText) {
  // Walk the path's characters, noting where each starts and how many UTF-16 units it takes;
  // a byte that starts no well-formed character counts as one unit, as its U+FFFD would.
  std::vector<std::pair<std::size_t, int>> characters;
  const auto length = static_cast<std::int32_t>(path.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(path.data(), i, length, c);
    characters.emplace_back(static_cast<std::size_t>(start), c > 0xFFFF ? 2 : 1);
  }
  std::size_t keep = path.size();
  for (int cut = 0; cut < 4 && !characters.empty(); characters.pop_back()) {
    keep = characters.back().first;
    cut += characters.back().second;
  }
  std::string base(path.substr(0, keep));
  base += '_';
  base += lagText;
  return base;
}

}  // namespace lexidrift
