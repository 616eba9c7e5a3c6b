#pragma once

// How texts are read: the code page of those without a byte-order mark, the size of the pieces
// they are read in, and where JSON Lines files keep theirs.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace lexidrift {

/// The code page that decodes files without a byte-order mark. Linux has no ANSI code page;
/// UTF-8, its system encoding, stands in for it unless a legacy one (windows-1252...) is named.
class AnsiCodepage {
 public:
  /// UTF-8, with every ill-formed sequence replaced by U+FFFD.
  AnsiCodepage();
  /// The code page ICU knows by `name`, or nothing if it knows none.
  static std::optional<AnsiCodepage> Find(const std::string& name);

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return name_ == "UTF-8"; }

 private:
  explicit AnsiCodepage(std::string name) : name_(std::move(name)) {}
  std::string name_;  // ICU's canonical name
};

/// How many bytes a text is read at a time.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

/// Where a JSON Lines file keeps its texts: the key of the text, and of the id that names it.
struct JsonLinesKeys {
  std::string text;
  std::optional<std::string> id;  // without it a text is named PATH:LINE
};

}  // namespace lexidrift
