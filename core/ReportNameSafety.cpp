#include "core/ReportNameSafety.h"

#include <cerrno>

namespace lexidrift {

std::string KindOfName(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::Link:
      return "a symbolic link";
    case platform::FileKind::Fifo:
      return "a FIFO";
    case platform::FileKind::Socket:
      return "a socket";
    case platform::FileKind::BlockDevice:
    case platform::FileKind::CharacterDevice:
      return "a device";
    default:
      return "neither a folder nor a regular file";
  }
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
    platform::FileStatus info;
    if (const int error = platform::Status(path, false, info)) {
      if (error == ENOENT) break;  // nothing there yet: the run makes what is below
      continue;                    // what cannot be seen fails as creating the report would
    }
    // A regular file where a folder would be, or a folder at the report's name, fails as
    // creating the report would; it leads nowhere else.
    const bool isFolder = info.kind == platform::FileKind::Folder;
    if (info.kind != platform::FileKind::Regular && !isFolder) {
      return UnsafeReportName{path, KindOfName(info.kind)};
    }
    if (last) break;
    if (sound != nullptr && isFolder) sound->insert(path);
  }
  return std::nullopt;
}

std::string UnsafeReportNameMessage(const UnsafeReportName& name) {
  return "The reports folder holds \"" + name.path + "\", " + name.what +
         ": no report is written through it. The procedure will be terminated.";
}

}  // namespace lexidrift
