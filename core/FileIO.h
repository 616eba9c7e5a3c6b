#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lexidrift {

/// An I/O failure that ends a processing run. Its message names the file and the operating
/// system's reason, e.g. `Cannot open file "a.txt". No such file or directory`.
class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A failure of the text being processed, told without its path: the run names the file, as
/// `Cannot <action> file "<path>". <reason>` (the reason being what()).
class TextError : public std::runtime_error {
 public:
  TextError(std::string action, const std::string& reason)
      : std::runtime_error(reason), action_(std::move(action)) {}
  const std::string& Action() const { return action_; }

 private:
  std::string action_;
};

/// `Cannot <action> file "<path>". <reason for errno_value>`
std::string FileErrorMessage(std::string_view action, std::string_view path, int errno_value);
/// `Cannot <action> file "<path>". <reason>`
std::string FileErrorMessage(std::string_view action, std::string_view path,
                             std::string_view reason);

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
