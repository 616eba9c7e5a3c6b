#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift::test {

/// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The full path of `name` inside the folder.
  std::string operator/(std::string_view name) const;
  /// Writes `bytes` to `name` inside the folder and returns its full path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  /// The names of everything in the folder, sorted.
  std::vector<std::string> FileNames() const;

 private:
  std::filesystem::path path_;
};

/// The whole content of a file; fails the current test if it cannot be read.
std::string ReadFile(const std::string& path);

/// `lines` each followed by CR LF, as every report line is.
std::string CrLfLines(std::initializer_list<std::string_view> lines);

}  // namespace lexidrift::test
