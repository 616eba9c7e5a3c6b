#include "core/FileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <utility>

#include "lexidrift/ReportNames.h"

namespace lexidrift {

bool IsExistingFile(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (path.empty() || path.find('\0') != std::string::npos || ::lstat(path.c_str(), &info) != 0) {
    return false;
  }
  const bool link = S_ISLNK(info.st_mode);
  if (link && ::stat(path.c_str(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) return false;
  if (link) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
  }
  if (identity != nullptr) *identity = {info.st_dev, info.st_ino};
  return true;
}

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
    if (kept != examined) fileList[kept] = std::move(line);
    ++kept;
  }
  fileList.erase(fileList.begin() + static_cast<std::ptrdiff_t>(kept),
                 fileList.begin() + static_cast<std::ptrdiff_t>(examined));
  return missing;
}

std::optional<ReportCollision> FindReportCollision(
    const std::vector<std::string>& fileList, const std::vector<FileIdentity>& identities,
    const std::function<std::string(const std::string&)>& reportBase,
    std::vector<ReportNameStates>* states) {
  std::map<std::pair<dev_t, ino_t>, const std::string*> inputs;
  for (std::size_t i = 0; i < fileList.size() && i < identities.size(); ++i) {
    inputs.emplace(std::pair(identities[i].device, identities[i].inode), &fileList[i]);
  }
  if (states != nullptr) states->assign(fileList.size(), {});
  // Each name is looked up within its folder, opened once for all the texts in it.
  ReportFolders folders;
  for (std::size_t line = 0; line < fileList.size(); ++line) {
    const std::string base = reportBase(fileList[line]);
    const std::size_t slash = base.rfind('/');
    const std::size_t folderSize = slash == std::string::npos ? 0 : slash + 1;
    const std::shared_ptr<const ReportFolder> folder =
        folders.Get(std::string_view(base).substr(0, folderSize));
    for (std::size_t kind = 0; kind < kReports.size(); ++kind) {
      const std::string report = ReportName(base, kReports[kind].kind);
      if (report.find('\0') != std::string::npos) continue;
      struct stat info;
      if (folder->fd() >= 0) {
        const char* const name = report.c_str() + folderSize;
        const ReportNameState state = StateOfName(folder->fd(), name, &info);
        if (states != nullptr) (*states)[line][kind] = state;
        if (state.kind == ReportNameState::Kind::Absent) continue;
        // A link is followed to the file it names; a regular file is known already.
        if (state.kind != ReportNameState::Kind::Regular &&
            ::fstatat(folder->fd(), name, &info, 0) != 0) {
          continue;
        }
      } else if (::stat(report.c_str(), &info) != 0) {
        continue;  // no such folder (or none to look in): nothing there to replace
      }
      if (const auto input = inputs.find({info.st_dev, info.st_ino}); input != inputs.end()) {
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

std::string KindOfName(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode) || S_ISCHR(mode)) return "a device";
  return "neither a folder nor a regular file";
}

std::optional<UnsafeReportName> FindUnsafeReportName(std::string_view folder,
                                                     std::string_view report,
                                                     std::set<std::string>* sound) {
  std::string root(folder);
  while (root.size() > 1 && root.ends_with('/')) root.pop_back();
  if (!root.ends_with('/')) root += '/';
  if (!report.starts_with(root)) return std::nullopt;  // not under it
  for (std::size_t end = report.find('/', root.size());; end = report.find('/', end + 1)) {
    const bool last = end == std::string_view::npos;
    if (last && report.ends_with('/')) break;  // a folder's name, looked at up to its slash
    const std::string path(report.substr(0, last ? report.size() : end));
    if (!last && sound != nullptr && sound->contains(path)) continue;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) break;  // nothing there yet: the run makes what is below
      continue;                    // what cannot be seen fails as creating the report would
    }
    // A regular file where a folder would be, or a folder at the report's name, fails as
    // creating the report would; it leads nowhere else.
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
      return UnsafeReportName{path, KindOfName(info.st_mode)};
    if (last) break;
    if (sound != nullptr && S_ISDIR(info.st_mode)) sound->insert(path);
  }
  return std::nullopt;
}

std::string UnsafeReportNameMessage(const UnsafeReportName& name) {
  return "The reports folder holds \"" + name.path + "\", " + name.what +
         ": no report is written through it. The procedure will be terminated.";
}

}  // namespace lexidrift
