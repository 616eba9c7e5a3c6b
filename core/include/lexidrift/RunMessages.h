#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lexidrift/TextSummary.h"

namespace lexidrift {

/// How a processing run speaks to its caller: the window shows message boxes, the batch command
/// prints, tests record. The run itself never prints or pops anything up.
class RunMessages {
 public:
  virtual ~RunMessages() = default;

  /// A plain message box: "Done!", the missing-file message, a refused lag size.
  virtual void ShowMessage(const std::string& text) = 0;

  /// The standard error box; `text` is final (the full-stop rule is applied already).
  virtual void ShowError(const std::string& text) = 0;

  /// Called once a text's four reports are written.
  virtual void TextFinished(const std::string& path, const TextSummary& summary) {
    (void)path;
    (void)summary;
  }

  /// Called once the list is checked, before the first text: how many texts the run will read
  /// and their bytes in all (as they are now; each may have grown or shrunk by its turn).
  virtual void RunStarted(std::size_t texts, std::uint64_t bytes) {
    (void)texts;
    (void)bytes;
  }

  /// Called before the file at `index` (from 0) of the `count` listed is read; `bytes` is its
  /// size when it was opened.
  virtual void FileStarted(const std::string& path, std::size_t index, std::size_t count,
                           std::uint64_t bytes) {
    (void)path;
    (void)index;
    (void)count;
    (void)bytes;
  }

  /// Called now and then while a file is read, with the bytes read of it so far. May come from
  /// another thread than the run's.
  virtual void BytesRead(std::uint64_t bytes) { (void)bytes; }

  /// Asked before each file, while one is read, while its measures are computed and while its
  /// distribution reports are written.
  /// True stops the run at once where no report of the text has been put in place: before the
  /// next file, or before the current one's reports are placed (their temporaries are removed).
  /// The run then ends with no message. May be asked from another thread than the run's.
  virtual bool CancelRequested() { return false; }

  /// Called before the first text for each listed text whose reports a later one will replace:
  /// another file whose path differs from its only in the last four characters, which the
  /// reports' names leave out (a.txt and a.dat); `report` names the type distribution report
  /// both would write. The run goes on; the batch command warns.
  virtual void ReportsReplacedInRun(const std::string& earlier, const std::string& later,
                                    const std::string& report) {
    (void)earlier;
    (void)later;
    (void)report;
  }

  /// Asked once, before the first text, when the run's distribution reports will take more than
  /// kLargeReportsBytes; `notice` says how much. False ends the run as cancelled, with no
  /// message. The window asks the user; the batch command warns and goes on.
  virtual bool GoOnWithLargeReports(const std::string& notice) {
    (void)notice;
    return true;
  }
};

}  // namespace lexidrift
