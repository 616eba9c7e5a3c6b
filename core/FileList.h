#pragma once

// The list check: which listed paths name texts to read, and whether any report of theirs
// would replace one of them. Nothing is read or written here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift {

/// True if `path` names a regular file, after following symbolic links; a link counts only
/// when its target can be opened for reading. Folders, FIFOs, sockets and devices are not
/// files here: a FIFO would hang a run and a device never ends.
bool IsExistingFile(const std::string& path);

/// Deletes the empty lines of `fileList` and stops at the first line that names no existing
/// file, which is returned; empty lines after it stay, as they were never examined.
std::optional<std::string> CheckFileList(std::vector<std::string>& fileList);

/// A report that would replace an input, and that input as listed.
struct ReportCollision {
  std::string report;
  std::string input;
};

/// Looks for a report of a listed file (named with `lagText`) that is, through links or as a
/// hard link, the same file as a listed input. Reports that share a name with each other are
/// fine: the later replaces the earlier.
std::optional<ReportCollision> FindReportCollision(const std::vector<std::string>& fileList,
                                                   std::string_view lagText);

/// "The report "R" would replace the input file "P". The procedure will be terminated."
std::string ReportCollisionMessage(const ReportCollision& collision);

}  // namespace lexidrift
