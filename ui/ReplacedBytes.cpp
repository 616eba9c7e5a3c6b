#include "ReplacedBytes.h"

#include <QFile>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

namespace lexidrift {

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 20;

// The length of the UTF-8 sequence at `at` if it is well-formed; else, as a negative number,
// the length of its maximal ill-formed subpart (at least 1). 0: `end` came first, the sequence
// may go on after it.
int SequenceAt(const unsigned char* at, const unsigned char* end) {
  const unsigned lead = *at;
  if (lead < 0x80) return 1;
  int trail = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;   // no overlong forms
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k <= trail; ++k) {
    if (at + k == end) return 0;
    const unsigned byte = at[k];
    if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return -k;
  }
  return trail + 1;
}

// Counts the replaced bytes of [at, end); returns where an unfinished sequence starts (end if
// none), which the next piece finishes, unless `last`.
const unsigned char* Count(const unsigned char* at, const unsigned char* end, bool last,
                           std::uint64_t& replaced) {
  while (at < end) {
    // ASCII eight bytes at a time.
    while (end - at >= 8) {
      std::uint64_t word;
      std::memcpy(&word, at, 8);
      if (word & 0x8080808080808080u) break;
      at += 8;
    }
    if (at == end) break;
    const int length = SequenceAt(at, end);
    if (length == 0) {
      if (!last) return at;
      replaced += static_cast<std::uint64_t>(end - at);  // cut off by the end of the text
      return end;
    }
    if (length < 0) replaced += static_cast<std::uint64_t>(-length);
    at += length < 0 ? -length : length;
  }
  return end;
}

bool HasMark(const unsigned char* at, std::size_t size) {
  return (size >= 3 && at[0] == 0xEF && at[1] == 0xBB && at[2] == 0xBF) ||
         (size >= 2 && ((at[0] == 0xFF && at[1] == 0xFE) || (at[0] == 0xFE && at[1] == 0xFF)));
}

}  // namespace

std::uint64_t ReplacedUtf8Bytes(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  if (HasMark(at, bytes.size())) return 0;
  std::uint64_t replaced = 0;
  Count(at, at + bytes.size(), true, replaced);
  return replaced;
}

std::optional<std::uint64_t> ReplacedUtf8Bytes(const std::string& path,
                                               const std::atomic<bool>* cancel) {
  // QFile, as the path is UTF-8 on every system (the C library's fopen takes the ANSI code page
  // on Windows).
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::vector<unsigned char> buffer(kPiece + 4);
  std::size_t carried = 0;  // an unfinished sequence's bytes at the front
  std::uint64_t replaced = 0;
  bool first = true;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
    const qint64 got =
        file.read(reinterpret_cast<char*>(buffer.data() + carried), static_cast<qint64>(kPiece));
    if (got < 0) return std::nullopt;
    const std::size_t have = carried + static_cast<std::size_t>(got);
    if (first && HasMark(buffer.data(), have)) return 0;
    first = false;
    const bool last = static_cast<std::size_t>(got) < kPiece;
    const unsigned char* rest = Count(buffer.data(), buffer.data() + have, last, replaced);
    if (last) break;
    carried = static_cast<std::size_t>(buffer.data() + have - rest);
    std::memmove(buffer.data(), rest, carried);
  }
  return replaced;
}

std::string ReplacedBytesNote(std::uint64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
         " of ill-formed UTF-8 replaced by U+FFFD: a text in a legacy code page (windows-1252, "
         "ISO-8859-2...) is counted right by the batch command with --ansi-codepage NAME.";
}

}  // namespace lexidrift
