#pragma once

// The four reports of one text, made while it is read and after it, then put in place in one
// go. The common case costs few system calls: each report's folder is opened once for many
// texts, and a report is an unnamed temporary created in it, written and given its name (or
// renamed onto the report it replaces), so that it is always the old report or the complete new
// one and a killed run leaves nothing behind. Anything else (a link, a device or FIFO at the
// report's name, a folder where no temporary can be made, a report that cannot be renamed onto)
// goes through ReportFile at the report's moment, exactly as a report written alone.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReportFile.h"
#include "core/ReportNameStates.h"
#include "core/SeriesLines.h"
#include "core/platform/Platform.h"
#include "lexidrift/ReportNames.h"
#include "lexidrift/RunMessages.h"

namespace lexidrift {

/// A folder reports are created in, open (as a path, needing no permission to read it) for as
/// long as anything refers to it.
class ReportFolder {
 public:
  /// `path` is the folder part of a report's name with its slash, or "" for the working folder.
  /// No handle when it cannot be opened: its reports then take the careful way.
  explicit ReportFolder(std::string path);
  /// The folder `path` below the reports folder `reportsFolder`, opened (and made) the safe way
  /// (OpenReportFolder): throws RunError naming a link, FIFO, socket or device on the way.
  ReportFolder(std::string path, std::string_view reportsFolder);
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;
  ~ReportFolder();

  platform::Handle handle() const { return handle_; }
  /// Why it could not be opened (an errno), or 0.
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  /// True where it could not be made (error() says why).
  bool making() const { return making_; }

 private:
  std::string path_;
  platform::Handle handle_ = platform::kNoHandle;
  int error_ = 0;
  bool making_ = false;
};

/// The folders of the last few texts, kept open: texts of one folder mostly come together.
class ReportFolders {
 public:
  /// The folder, kept if it could be opened; below `reportsFolder` (if not empty) opened and made
  /// the safe way.
  std::shared_ptr<const ReportFolder> Get(std::string_view path,
                                          std::string_view reportsFolder = {});
  /// True if the folder is kept open: Get opens nothing anew for it.
  bool Holds(std::string_view path) const {
    for (const auto& folder : kept_) {
      if (folder->path() == path) return true;
    }
    return false;
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::vector<std::shared_ptr<const ReportFolder>> kept_;  // the most recent last
};

/// The state of `name` within `folder`, without following a link; its status in `info` if given.
ReportNameState StateOfName(platform::Handle folder, const char* name,
                            platform::FileStatus* info = nullptr);

/// A distribution report's content, kept as counts: written out where the report is made.
struct Distribution {
  std::string_view tokensLabel;
  std::string_view sumLabel;
  std::uint64_t sum = 0;
  std::uint64_t tokenTotal = 0;
  std::int32_t lagSize = 1;
  std::vector<std::uint64_t> counts;  // from 0 up to the highest count seen; zeros up to L follow
};

/// The bytes of a report as they come: in memory up to kMemoryBytes, beyond that in an unnamed
/// temporary in the report's folder (where it is given its name in the end) or in the system's
/// temp folder. A write that fails is told when the report is put in place, its moment. Full
/// buffers are written on a thread of its own while the next one fills, so that the thread
/// counting the text does not wait for the system's copies.
class ReportBytes final : public SeriesLines {
 public:
  ReportBytes();
  ~ReportBytes() override;

  /// Starts a new report; `folder` (or none) is where a temporary may go.
  void Begin(platform::Handle folder);

  /// The bytes still in memory; those before them are in the temporary (ReleaseTemporary).
  std::string_view Memory() const { return {memory_.get(), used_}; }
  bool TemporaryInFolder() const { return fdInFolder_; }
  int WriteError();
  /// Takes the temporary over (or none), leaving the bytes in memory.
  platform::Handle ReleaseTemporary();
  /// Forgets every byte and the temporary.
  void Clear() override;

 private:
  class Writer;
  void Spill() override;
  // Waits for the buffer being written, if one is.
  void Settle();

  platform::Handle folder_ = platform::kNoHandle;
  platform::Handle fd_ = platform::kNoHandle;
  bool fdInFolder_ = false;
  int writeError_ = 0;
  // The buffer being written and the thread writing it, from the first full buffer on (the
  // thread goes first).
  std::unique_ptr<char[]> writing_;
  std::unique_ptr<Writer> writer_;
  bool written_ = true;  // nothing is being written
};

/// A text's reports once made, waiting to be put in place. Destroyed before Place, it leaves
/// every report as it was and nothing behind.
class ReadyReports {
 public:
  ReadyReports() = default;
  ReadyReports(ReadyReports&&) noexcept;
  ReadyReports& operator=(ReadyReports&&) noexcept;
  ~ReadyReports();

  /// Puts the four reports in place in order, then the growth curve's if there is one. Throws
  /// RunError naming a report that cannot be written ("Cannot create file", "Cannot write file"),
  /// or the folder that could not be made for them ("Cannot create folder"); the reports before it
  /// are then in place and the ones after it as they were.
  void Place();
  bool Empty() const { return folder_ == nullptr; }

 private:
  friend class TextReports;
  struct Report {
    std::string path;  // as the messages name it
    ReportNameState state;
    bool careful = false;                       // through ReportFile
    platform::Handle fd = platform::kNoHandle;  // its bytes, or the ones before `memory`
    std::string memory;
    int writeError = 0;
    std::unique_ptr<Distribution> distribution;  // a careful distribution, written at Place
  };
  void PlaceFast(Report& report);
  void PlaceCarefully(Report& report);
  ReportFile CarefulFile(const Report& report) const;
  void Close();

  std::shared_ptr<const ReportFolder> folder_;
  int folderError_ = 0;
  bool underReportsFolder_ = false;  // no link is followed, nothing but a file written
  std::array<Report, kReports.size() + 1> reports_;  // the growth curve's last (no path: none)
};

/// The reports of the texts one thread works on, one text at a time. A text's series come
/// while it is read; its distributions at its end, and then they are made ready to be placed.
class TextReports final : public SeriesOutput {
 public:
  /// Starts a text whose reports are named `base` (ReportBase: the folder and the name's start)
  /// and a suffix each. `states` is what the list check learnt of the names (or nullptr).
  void Begin(const std::string& base, const ReportNameStates* states);
  /// True once a text was begun and not yet made ready.
  bool Begun() const { return folder_ != nullptr; }
  /// Series lines go here while the text is read (without Begin, into memory or the system's
  /// temp folder).
  /// Reports go under `folder` (--reports; empty: next to the inputs): the folders a text's
  /// reports go into are made where Begin finds them missing, and a symbolic link, FIFO, device
  /// or socket at a name under `folder` fails the text instead of being written through: every
  /// folder below `folder` is opened within the one above it, and every report within its
  /// folder, without following a link (OpenReportFolder, ReportFile::Links::Refused).
  void ReportsUnder(const std::string& folder) { reportsFolder_ = folder; }
  ReportBytes& TypeSeries() override { return series_[0]; }
  ReportBytes& HapaxSeries() override { return series_[1]; }
  /// The growth curve's lines go here while the text is read, once WriteGrowth(true) made room
  /// for them (a run without the curve has none).
  ReportBytes& Growth() override { return *growth_; }
  void WriteGrowth(bool write) override {
    writeGrowth_ = write;
    if (write && !growth_) growth_ = std::make_unique<ReportBytes>();
  }
  bool WritesGrowth() const override { return writeGrowth_; }
  /// The text has ended: its reports, ready to be placed, with its distributions. Begins the
  /// text named `base` first if it was not begun. With `messages`, throws RunCancelled when the
  /// run is cancelled while a distribution is made (one written at its moment, in place, is
  /// never cut short).
  ReadyReports Ready(const std::string& base, Distribution types, Distribution hapaxes,
                     RunMessages* messages = nullptr);

 private:
  // Opens the text's folder and learns the states of its report names.
  void Locate(const std::string& base, const ReportNameStates* states);

  ReportFolders folders_;
  std::string reportsFolder_;
  int folderError_ = 0;  // why the text's folder could not be made
  std::shared_ptr<const ReportFolder> folder_;
  std::string base_;
  ReportNameStates states_;
  ReportNameState growthState_;
  bool writeGrowth_ = false;
  std::array<ReportBytes, 2> series_;
  std::unique_ptr<ReportBytes> growth_;  // the growth curve's, made when it is written
  ReportBytes scratch_;                  // a distribution's bytes on their way into its temporary
};

}  // namespace lexidrift
