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

std::optional<UnsafeReportName> UnsafeNameIn(platform::Handle folder, const char* name,
                                             const std::string& path) {
  platform::FileStatus info;
  if (platform::StatusIn(folder, name, false, info) != 0) return std::nullopt;
  if (info.kind == platform::FileKind::Regular || info.kind == platform::FileKind::Folder) {
    return std::nullopt;
  }
  return UnsafeReportName{path, KindOfName(info.kind)};
}

platform::Handle OpenReportFolder(std::string_view folder, std::string_view path,
                                  std::optional<UnsafeReportName>& unsafe, int& error,
                                  bool& making) {
  unsafe.reset();
  making = false;
  std::string root(folder);
  while (root.size() > 1 && platform::IsSeparator(root.back())) root.pop_back();
  // The reports folder itself is the user's, reached as its name leads; made where missing.
  platform::Handle at = platform::OpenFolder(root, error);
  if (at == platform::kNoHandle && error == ENOENT) {
    for (std::size_t end = 1; end <= root.size(); ++end) {
      if (end < root.size() && !platform::IsSeparator(root[end])) continue;
      if (const int failure = platform::MakeFolder(root.substr(0, end))) {
        error = failure;
        making = true;
        return platform::kNoHandle;
      }
    }
    at = platform::OpenFolder(root, error);
  }
  if (at == platform::kNoHandle) {
    making = true;  // a file where the folder would be, a folder that cannot be reached
    return at;
  }
  if (!root.ends_with('/')) root += '/';
  if (!path.starts_with(root)) return at;  // not under it: the reports folder itself
  std::size_t begin = root.size();
  while (begin < path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !platform::IsSeparator(path[end])) ++end;
    const std::string name(path.substr(begin, end - begin));
    const std::string named(path.substr(0, end));
    begin = end + 1;
    if (name.empty() || name == ".") continue;
    platform::Handle next = platform::kNoHandle;
    // A name removed again between making and opening it (by another user) is made again, a
    // few times.
    for (int attempt = 0; attempt < 3 && next == platform::kNoHandle; ++attempt) {
      next = name == ".." ? platform::kNoHandle : platform::OpenFolderIn(at, name.c_str(), error);
      if (name == "..") error = EINVAL;  // never above the reports folder
      if (next != platform::kNoHandle || error != ENOENT) break;
      if (const int failure = platform::MakeFolderIn(at, name.c_str())) {
        error = failure;
        break;
      }
    }
    if (next == platform::kNoHandle) {
      unsafe = UnsafeNameIn(at, name.c_str(), named);
      making = true;  // whatever else stops it stops making the report's folder
      platform::Close(at);
      return platform::kNoHandle;
    }
    platform::Close(at);
    at = next;
  }
  return at;
}

std::string UnsafeReportNameMessage(const UnsafeReportName& name) {
  return "The reports folder holds \"" + name.path + "\", " + name.what +
         ": no report is written through it. The procedure will be terminated.";
}

}  // namespace lexidrift
