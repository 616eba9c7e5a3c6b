/*
 * Gives a test a folder of its own and small helpers to fill, list and read files. The constructor
 * makes the folder or throws, so a finished TempDir has a path that its destructor can remove.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace lexidrift::test {

TempDir::TempDir(const std::filesystem::path& parent) {
  // A fresh name, made only by this process (create_directory fails where one exists).
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "lexidrift-test-";
    // Eight characters of five bits each, lowest bits first; the alphabet has 32 characters, so
    // the mask cannot reach past it.
    for (std::uint64_t bits = random(), i = 0; i < 8; ++i, bits >>= 5) {
      name += "abcdefghijklmnopqrstuvwxyz234567"[bits & 31];
    }
    const std::filesystem::path path = parent / name;
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      path_ = path;
      return;
    }
    // A taken name leads to another try. Other errors, such as a missing parent, would come back
    // each time, so they end the loop.
    if (error && error != std::errc::file_exists) break;
  }
  throw std::runtime_error("cannot make a temporary folder in " + parent.string());
}

TempDir::~TempDir() {
  // A destructor must not throw, so a failed removal is passed over.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::operator/(std::string_view name) const { return (path_ / name).string(); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
  const std::string path = *this / name;
  // The stream is a temporary that closes at the end of this statement, so the bytes are handed
  // over before the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<std::string> TempDir::FileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no particular order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string CrLfLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace lexidrift::test
