/*
 * Answers questions about the standard streams, makes text harmless to show on a terminal and
 * feeds a file or standard input to a callback. Nearly all system access goes through the platform
 * layer, so the functions here add only the policy on top. They share no state and need no order
 * of calls. Failures come back as nonzero error codes, with 0 for success.
 */
#include "lexidrift/Console.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "core/platform/Platform.h"

namespace lexidrift {

void PrepareCommandLine() { platform::PrepareCommandLine(); }

#if defined(_WIN32)
std::vector<std::string> ArgumentsAsUtf8(int argc, wchar_t** argv) {
  return platform::ArgumentsAsUtf8(argc, argv);
}
#endif

int StandardOutputError() { return platform::StandardStream(1) == platform::kNoHandle ? EBADF : 0; }

bool StreamIsTerminal(int stream) { return platform::IsTerminal(stream); }

std::string VisibleOnTerminal(std::string_view text, std::string_view kept) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char escaped[8];
    // 0x7F is escaped even when `kept` lists it; `kept` exempts only bytes below 0x20.
    if ((byte < 0x20 && kept.find(text[i]) == std::string_view::npos) || byte == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      shown += escaped;
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[++i]));
      shown += escaped;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

bool ProgressLineShows() { return platform::IsTerminal(2); }

bool ProgressLineErasesWithEscapes() { return platform::TerminalTakesEscapes(2); }

int ReadInPieces(const std::string& path, const std::function<void(std::string_view)>& take,
                 std::string& action) {
  // On failure `action` names the step that failed; a failed status query or a folder still counts
  // as "open".
  action = "open";
  const bool standardInput = path == "-";
  int error = 0;
  const platform::Handle file =
      standardInput ? platform::StandardStream(0)
                    : platform::Open(path, platform::kRead | platform::kMayBlock, error);
  if (file == platform::kNoHandle) return standardInput ? EBADF : error;
  struct Closer {
    platform::Handle file;
    bool owned;
    ~Closer() {
      // Runs on every return and if `take` throws; standard input was not opened here, so it stays
      // open.
      if (owned) platform::Close(file);
    }
  } const closer{file, !standardInput};
  platform::FileStatus status;
  if ((error = platform::StatusOf(file, status)) != 0) return error;
  if (status.kind == platform::FileKind::Folder) return EISDIR;
  action = "read";
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kPiece);
  for (;;) {
    const std::ptrdiff_t got = platform::Read(file, buffer.get(), kPiece, error);
    if (got < 0) return error;
    if (got == 0) return 0;
    // The buffer is reused, so the view holds only until the next read, and a piece may end inside
    // a multi-byte character.
    take({buffer.get(), static_cast<std::size_t>(got)});
  }
}

}  // namespace lexidrift
