#pragma once

// The names under a reports folder that a report would be written through into something else
// (a symbolic link, a FIFO, a device, a socket), and the messages that name them.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/platform/Platform.h"

namespace lexidrift {

/// A name under the reports folder that a report would be written through into something else:
/// its path, and what it is ("a symbolic link", "a FIFO", "a device", "a socket").
struct UnsafeReportName {
  std::string path;
  std::string what;
};

/// Looks along `report` (a report's name, or a folder's with its slash) below the reports
/// folder `folder` for a name that is a symbolic link, or that exists and is neither a folder
/// (above the report) nor a regular file (the report itself): the run owns what is under its
/// reports folder, and writes nothing outside it, whoever planted the link. Folders found sound
/// are noted in `sound` (if given) and not looked at again.
std::optional<UnsafeReportName> FindUnsafeReportName(std::string_view folder,
                                                     std::string_view report,
                                                     std::set<std::string>* sound = nullptr);

/// The folder `path` (a folder's name with its slash, below the reports folder `folder`), opened
/// the safe way: `folder` as its name leads, then every folder below it within the one above,
/// made where missing, and never through a symbolic link, so that a link planted at any moment
/// is no way out of the reports folder. On success the handle; else kNoHandle, with `unsafe` set
/// where a name on the way is a link, FIFO, socket or device, or else `error` (an errno) with
/// `making` true: the report's folder could not be made.
platform::Handle OpenReportFolder(std::string_view folder, std::string_view path,
                                  std::optional<UnsafeReportName>& unsafe, int& error,
                                  bool& making);

/// Why `name` in `folder` could not be opened without following a link (`error`, from the
/// open): a link, FIFO, socket or device there is an unsafe name (at `path`); anything else
/// leaves `error` as it is.
std::optional<UnsafeReportName> UnsafeNameIn(platform::Handle folder, const char* name,
                                             const std::string& path);

/// What a name that is neither a folder nor a regular file is, for messages: "a symbolic link",
/// "a FIFO", "a socket", "a device".
std::string KindOfName(platform::FileKind kind);

/// "The reports folder holds "P", a symbolic link: no report is written through it. The
/// procedure will be terminated."
std::string UnsafeReportNameMessage(const UnsafeReportName& name);

}  // namespace lexidrift
