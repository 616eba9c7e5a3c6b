#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/RunErrors.h"

namespace lexidrift {

/// A whole file's bytes.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view view() const { return {data.get(), size}; }
};

/// Reads a small file whole (a list of paths), opened read-only. Throws RunError ("Cannot open
/// file" or "Cannot read file") when it cannot. Texts are streamed instead (InputFile).
FileBytes ReadWholeFile(const std::string& path);

}  // namespace lexidrift
