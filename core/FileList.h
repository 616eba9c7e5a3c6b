#pragma once

// The list check: which listed paths name texts to read, and whether any report of theirs
// would replace one of them. Nothing is read or written here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/ReportNameStates.h"
#include "core/platform/Platform.h"

namespace lexidrift {

/// Deletes the empty lines of `fileList` and stops at the first line that names no existing
/// file, which is returned; empty lines after it stay, as they were never examined. Without a
/// missing file, `identities` (if given) holds the file each line names.
std::optional<std::string> CheckFileList(std::vector<std::string>& fileList,
                                         std::vector<FileIdentity>* identities = nullptr);

/// A report that would replace an input, and that input as listed.
struct ReportCollision {
  std::string report;
  std::string input;
};

/// Looks for a report of a listed file (named by `reportBase` from its path) that is, through
/// links or as a hard link, the same file as a listed input (`identities`, as CheckFileList
/// gives them). Reports that share a name with each other are fine: the later replaces the
/// earlier. Fills `states` (if given) with what it learnt of every report name, by line. The
/// files of `otherInputs` (the list file) are inputs too, whose reports are not looked at. With
/// `growth`, the growth curve's report is looked at too.
std::optional<ReportCollision> FindReportCollision(
    const std::vector<std::string>& fileList, const std::vector<FileIdentity>& identities,
    const std::function<std::string(const std::string&)>& reportBase,
    std::vector<ReportNameStates>* states = nullptr,
    const std::vector<std::string>& otherInputs = {}, bool growth = false);

/// "The report "R" would replace the input file "P". The procedure will be terminated."
std::string ReportCollisionMessage(const ReportCollision& collision);

}  // namespace lexidrift
