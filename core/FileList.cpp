/*
 * Compacts the list of input paths, then checks whether writing the reports would overwrite an
 * input. CheckFileList runs first, because the identities it gathers are matched to the lines by
 * index in FindReportCollision. The collision search compares file identities rather than paths,
 * so differently spelled paths and hard links to one file still match.
 */
#include "core/FileList.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include "core/TextReports.h"
#include "lexidrift/ReportNames.h"

namespace lexidrift {

std::optional<std::string> CheckFileList(std::vector<std::string>& fileList,
                                         std::vector<FileIdentity>* identities) {
  std::size_t kept = 0;
  std::size_t examined = 0;
  std::optional<std::string> missing;
  if (identities != nullptr) identities->clear();
  for (; examined < fileList.size(); ++examined) {
    std::string& line = fileList[examined];
    if (line.empty()) continue;
    FileIdentity identity;
    if (!IsExistingFile(line, &identity)) {
      missing = line;
      break;
    }
    if (identities != nullptr) identities->push_back(identity);
    // The guard avoids moving a string onto itself, which could lose its contents.
    if (kept != examined) fileList[kept] = std::move(line);
    ++kept;
  }
  // Only the gap between the kept lines and the stopping point goes. With "a", "", "b", "x" and
  // "x" missing, kept is 2 and examined 3, leaving "a", "b", "x".
  fileList.erase(fileList.begin() + static_cast<std::ptrdiff_t>(kept),
                 fileList.begin() + static_cast<std::ptrdiff_t>(examined));
  return missing;
}

std::optional<ReportCollision> FindReportCollision(
    const std::vector<std::string>& fileList, const std::vector<FileIdentity>& identities,
    const std::function<std::string(const std::string&)>& reportBase,
    std::vector<ReportNameStates>* states, const std::vector<std::string>& otherInputs,
    bool growth) {
  std::map<FileIdentity, const std::string*> inputs;
  for (std::size_t i = 0; i < fileList.size() && i < identities.size(); ++i) {
    // emplace keeps the first entry, so a file listed twice is reported under its earlier path.
    // The pointers stay valid because the lists are not changed during the call.
    inputs.emplace(identities[i], &fileList[i]);
  }
  for (const std::string& other : otherInputs) {
    FileIdentity identity;
    if (IsExistingFile(other, &identity)) inputs.emplace(identity, &other);
  }
  if (states != nullptr) states->assign(fileList.size(), {});
  // Each name is looked up within its folder, opened once for all the texts in it.
  ReportFolders folders;
  for (std::size_t line = 0; line < fileList.size(); ++line) {
    const std::string base = reportBase(fileList[line]);
    const std::size_t slash = platform::LastSeparator(base);
    // The separator counts as part of the folder, so the same offset later gives the bare name
    // within `report`; without a separator it is 0.
    const std::size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
    const std::shared_ptr<const ReportFolder> folder =
        folders.Get(std::string_view(base).substr(0, folderSize));
    for (const ReportKind kind : WrittenKinds(growth)) {
      const std::string report = ReportName(base, kind);
      // The lookups below take C strings, which would end at the NUL and examine a different name.
      if (report.find('\0') != std::string::npos) continue;
      platform::FileStatus info;
      if (folder->handle() != platform::kNoHandle) {
        const char* const name = report.c_str() + folderSize;
        const ReportNameState state = StateOfName(folder->handle(), name, &info);
        // The growth report is checked for collisions but its state is not recorded. A collision
        // returns at once, leaving the states not yet reached at their defaults.
        if (states != nullptr && kind != ReportKind::Growth) {
          (*states)[line][static_cast<std::size_t>(kind)] = state;
        }
        if (state.kind == ReportNameState::Kind::Absent) continue;
        // A link is followed to the file it names; a regular file is known already.
        if (state.kind != ReportNameState::Kind::Regular &&
            platform::StatusIn(folder->handle(), name, true, info) != 0) {
          continue;
        }
      } else if (platform::Status(report, true, info) != 0) {
        continue;  // no such folder (or none to look in): nothing there to replace
      }
      if (const auto input = inputs.find(info.identity); input != inputs.end()) {
        return ReportCollision{report, *input->second};
      }
    }
  }
  return std::nullopt;
}

std::string ReportCollisionMessage(const ReportCollision& collision) {
  return "The report \"" + collision.report + "\" would replace the input file \"" +
         collision.input + "\". The procedure will be terminated.";
}

}  // namespace lexidrift
