#pragma once

// Reports: written into an unnamed temporary beside the file they replace, named only to be
// renamed onto it once complete, so that a report is always either the previous complete one or
// the new complete one, and a killed run leaves no temporary behind.

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/SeriesLines.h"
#include "core/platform/Platform.h"

namespace lexidrift {

/// A report written whole at its moment, where the quick way of TextReports cannot serve: the
/// report is checked to be creatable at once, as creating it would, and put in place at Commit.
/// Where the report's name is a symbolic link, the report replaces the link's target; links that
/// lead round in a loop fail as creating the report would ("Too many levels of symbolic links").
/// Under the reports folder (Links::Refused) no link is followed: it fails the report, as a
/// FIFO, a socket or a device there does. Elsewhere a link that leads to a FIFO, a socket or a
/// device fails it too ("It is a FIFO, not a regular file"), but for the devices that discard
/// what they are given (/dev/null, /dev/zero, /dev/full), which take the report as they take
/// any bytes (a full one with "No space left on device"); a FIFO or a character device at the
/// report's own name is written into directly, never waiting for a FIFO without reader ("No
/// such device or address"); a block device never is. Otherwise it
/// is written into a temporary beside the target and renamed onto it; where no temporary can be
/// made there (a folder the user cannot write) or the target cannot be replaced (another user's
/// report in a sticky folder, a mount point), the report is rewritten in place, its new size
/// reserved before its old content is touched, so that a full disk leaves the old report whole.
/// Its lines then wait in memory, and beyond 1 MiB in an unnamed temporary in the system's temp
/// folder. Every failure throws RunError naming the report: "Cannot create file" for the
/// report's name, "Cannot write file" for its bytes. Destroyed before Commit, it leaves the
/// report as it was and no temporary behind.
class ReportFile {
 public:
  /// How a report's name is taken where it is no regular file.
  enum class Links {
    Followed,  // next to the inputs: a link leads to the file it names, as the user's own
    Refused,   // under the reports folder: a link, FIFO, device or socket fails the report
  };
  /// With Links::Refused, `folder` is the report's folder (the folder part of `path`), opened
  /// below the reports folder without following a link (OpenReportFolder) and held open for as
  /// long as this lives: the report and its temporary are opened, named and renamed within it,
  /// never by a path, and an open that meets a link, or a file that is no regular file, fails as
  /// the check would. Without a folder, the report fails with `folderError`, why there is none.
  explicit ReportFile(std::string path, Links links = Links::Followed,
                      platform::Handle folder = platform::kNoHandle, int folderError = 0);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  /// The longest number line (kMaxNumberLineBytes).
  static constexpr std::size_t kMaxLineBytes = kMaxNumberLineBytes;
  /// Where the next `bytes` bytes go (at most 64 KiB), for loops that put many lines at once
  /// and then say where they ended (Filled).
  char* Room(std::size_t bytes) {
    if (kBufferBytes - used_ < bytes) Flush();
    return buffer_.get() + used_;
  }
  void Filled(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
  /// Puts the decimal `value` and CR LF at `at` (kMaxLineBytes of room) and returns their end.
  static char* PutNumberLine(char* at, std::uint64_t value) {
    return lexidrift::PutNumberLine(at, value);
  }
  /// Appends bytes as they are.
  void Append(std::string_view bytes);
  /// Puts the complete report in place.
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  enum class Way {
    Rename,   // a temporary beside the target, named and renamed onto it
    Rewrite,  // the report's own file, rewritten in place once the lines are complete
    Direct,   // a device or FIFO, written as the lines come
  };

  void Flush();
  void OpenDirect();
  void OpenToRewrite();
  // Renames the temporary onto the target; false where that cannot be done (Rewrite then).
  bool Replace();
  void Rewrite();
  // Writes into the report being rewritten in place, counting the bytes overwritten. 0, or the
  // errno.
  int Overwrite(const char* at, std::size_t size);
  void CopyTemporaryInto();
  [[noreturn]] void Fail(std::string_view action, int errno_value);
  // A write into the report being rewritten failed: where none of its old content was yet
  // overwritten, the old report is kept whole; after that, the message says it is damaged.
  [[noreturn]] void FailRewriting(int errno_value);

  // Under the reports folder: the report's name is looked at within folder_ (Links::Refused).
  void BeginWithin(int folderError);
  // `name` in folder_, or the path `path` where there is no folder_.
  int Remove(const std::string& path) const;
  // The name of `path` within folder_.
  const char* NameWithin(const std::string& path) const { return path.c_str() + nameAt_; }
  // Throws the message that `name` in folder_ is no regular file where it says so, else fails
  // with `errno_value`.
  [[noreturn]] void FailWithin(int errno_value);

  std::string path_;                               // the report's name
  platform::Handle folder_ = platform::kNoHandle;  // under the reports folder: the report's folder
  std::size_t nameAt_ = 0;                         // where the name in folder_ begins in paths
  std::string target_;                             // the file it leads to, through symbolic links
  Way way_ = Way::Rewrite;
  platform::Handle fd_ = platform::kNoHandle;        // the temporary's, or the report's when Direct
  std::uint64_t written_ = 0;                        // bytes flushed into the temporary
  std::string temporary_;                            // the temporary's name while it has one
  int slot_ = -1;                                    // where that name waits for a signal
  platform::Handle reportFd_ = platform::kNoHandle;  // the report opened to be rewritten
  bool created_ = false;                             // that open created it: removed unless written
  bool rewriting_ = false;  // a regular file rewritten in place, from oldSize_
  std::uint64_t oldSize_ = 0;
  std::uint64_t rewritten_ = 0;  // bytes of it overwritten so far
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

}  // namespace lexidrift
