#include "core/FileList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "core/ReportNames.h"

namespace lexidrift {

bool IsExistingFile(const std::string& path) {
  struct stat info;
  if (path.empty() || path.find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return false;
  }
  struct stat link;
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<std::string> CheckFileList(std::vector<std::string>& fileList) {
  std::size_t kept = 0;
  std::size_t examined = 0;
  std::optional<std::string> missing;
  for (; examined < fileList.size(); ++examined) {
    std::string& line = fileList[examined];
    if (line.empty()) continue;
    if (!IsExistingFile(line)) {
      missing = line;
      break;
    }
    if (kept != examined) fileList[kept] = std::move(line);
    ++kept;
  }
  fileList.erase(fileList.begin() + static_cast<std::ptrdiff_t>(kept),
                 fileList.begin() + static_cast<std::ptrdiff_t>(examined));
  return missing;
}

std::optional<ReportCollision> FindReportCollision(const std::vector<std::string>& fileList,
                                                   std::string_view lagText) {
  // Files are the same when their device and inode are.
  std::map<std::pair<dev_t, ino_t>, const std::string*> inputs;
  for (const std::string& path : fileList) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
      inputs.emplace(std::pair(info.st_dev, info.st_ino), &path);
  }
  for (const std::string& path : fileList) {
    const std::string base = ReportBase(path, lagText);
    for (const ReportRow& row : kReports) {
      const std::string report = ReportName(base, row.kind);
      struct stat info;
      if (report.find('\0') != std::string::npos || ::stat(report.c_str(), &info) != 0) continue;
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

}  // namespace lexidrift
