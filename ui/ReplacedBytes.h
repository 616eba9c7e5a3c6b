#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexidrift {

/// Counts the bytes of ill-formed UTF-8 in the text at `path` that a run reading it as UTF-8
/// (no byte-order mark, no legacy code page) replaced by U+FFFD: each maximal ill-formed subpart
/// is one replacement of its bytes. A text with a byte-order mark has none (a UTF-8 one is read
/// strictly; UTF-16 is not UTF-8). Nothing when the file cannot be read or `cancel` is set.
std::optional<std::uint64_t> ReplacedUtf8Bytes(const std::string& path,
                                               const std::atomic<bool>* cancel = nullptr);

/// The same count for bytes held in memory, from the start of a text.
std::uint64_t ReplacedUtf8Bytes(std::string_view bytes);

/// What a row says of a text with `bytes` bytes replaced: how many, and that the batch command
/// reads a legacy code page with --ansi-codepage.
std::string ReplacedBytesNote(std::uint64_t bytes);

}  // namespace lexidrift
