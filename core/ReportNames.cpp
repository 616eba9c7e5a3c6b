#include "lexidrift/ReportNames.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/platform/Platform.h"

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

namespace {

// Adds the names along `path` to `names`, "." and empty ones left out and ".." taking the name
// before it away. False when a ".." has no name before it to take, unless `fromRoot`: above the
// root is the root.
bool AddNames(std::string_view path, std::vector<std::string_view>& names, bool fromRoot) {
  while (!path.empty()) {
    std::size_t slash = 0;
    while (slash < path.size() && !platform::IsSeparator(path[slash])) ++slash;
    if (slash == path.size()) slash = std::string_view::npos;
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!names.empty()) {
      names.pop_back();
    } else if (!fromRoot) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string ReportBaseUnder(std::string_view folder, std::string_view path,
                            std::string_view lagText) {
  std::vector<std::string_view> names;
  std::string workingFolder;
  const bool absolute = platform::IsAbsolute(std::string(path));
  if (absolute || !AddNames(path, names, false)) {
    names.clear();
    if (!absolute) {
      workingFolder = platform::WorkingFolder();
      AddNames(workingFolder, names, true);
    }
    AddNames(path, names, true);
  }
  // A drive ("C:" of "C:\Texts\a.txt", or of the working folder there) is a folder named by its
  // letter alone: a colon cannot be part of a name where drives exist.
  const std::string_view rooted = absolute ? path : std::string_view(workingFolder);
  const bool drive = rooted.size() >= 2 && rooted[1] == ':' && !names.empty() &&
                     names.front() == rooted.substr(0, 2);
  std::string relative;
  for (const std::string_view name : names) {
    if (!relative.empty()) relative += '/';
    relative += relative.empty() && drive ? name.substr(0, 1) : name;
  }
  std::string base(folder);
  while (base.size() > 1 && base.ends_with('/')) base.pop_back();
  if (!base.ends_with('/')) base += '/';
  return base + ReportBase(relative, lagText);
}

}  // namespace lexidrift
