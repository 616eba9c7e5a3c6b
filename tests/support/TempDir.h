#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift::test {

/// A fresh folder, removed with everything in it at the end.
class TempDir {
 public:
  /// Made under `parent`: the system's temp folder unless told otherwise (the fuzzers use
  /// /dev/shm, which is memory).
  explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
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

/// The whole content of a file; throws std::runtime_error if it cannot be read, which fails
/// the current test.
std::string ReadFile(const std::string& path);

/// `lines` each followed by CR LF, as every report line is.
std::string CrLfLines(std::initializer_list<std::string_view> lines);

}  // namespace lexidrift::test
