#include "core/ReportFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "core/NamedTemporaries.h"
#include "core/ReportNameSafety.h"
#include "lexidrift/RunErrors.h"

namespace lexidrift {

namespace {

// The folder part of `path` with its slash, or "" for a name in the working folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = platform::LastSeparator(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows `path` along its chain of symbolic links to the first name that is no link, with its
// status in `info`, or none (`exists` false). Returns 0, or the errno that stops it: ELOOP for
// more links than the system follows (a loop), as creating the file would give.
int FollowLinks(std::string& path, platform::FileStatus& info, bool& exists) {
  constexpr int kMaxLinks = 40;  // the kernel's limit
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    if (const int error = platform::Status(path, false, info)) {
      exists = false;
      return error == ENOENT ? 0 : error;
    }
    exists = true;
    if (info.kind != platform::FileKind::Link) return 0;
    std::string target;
    if (const int error = platform::ReadLink(path, target)) return error;
    if (platform::IsAbsolute(target)) {
      path = std::move(target);
    } else {
      path = Folder(path).append(target);
    }
  }
  return ELOOP;
}

// Whatever would stop an existing report being opened for writing (a read-only file) stops it
// being replaced too. 0, or the errno.
int WritableError(const std::string& path) { return platform::MayWrite(path); }

// A fresh hidden name in `folder` (.lexidrift-HOST-PID-N), noted in `slot` for the signal
// handlers. Its numbers start far from those of the moments' names (TextReports).
std::string NewTemporaryName(const std::string& folder, int& slot) {
  static std::atomic<std::uint64_t> counter{std::uint64_t{1} << 40};
  std::string name = folder + HiddenName(counter.fetch_add(1));
  slot = NoteTemporary(name);
  return name;
}

// Tries `place` (0 or an errno) on fresh hidden names in `folder` until one is free: 0 with the
// name in `name` (noted in `slot`), or the errno when `place` fails for another reason or no
// name is free.
template <typename Place>
int PlaceUnderFreshName(const std::string& folder, std::string& name, int& slot, Place&& place) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    if (!BeginNaming()) return EINTR;  // the program is being ended
    name = NewTemporaryName(folder, slot);
    error = place(name);
    EndNaming();
    if (error == 0) return 0;
    ForgetTemporary(slot);
    slot = -1;
    name.clear();
  }
  return error;
}

// A new empty file in `folder`, as a report would be created (mode 0666 less the umask), for
// reading and writing. Unnamed where the system can name it later, so that nothing outlives the
// program; elsewhere under a hidden name (`name`, noted in `slot`). None, with `error` set, when
// none can be made.
platform::Handle CreateTemporary(const std::string& folder, std::string& name, int& slot,
                                 int& error) {
  if (platform::NamesUnnamedFiles()) {
    const platform::Handle opened = platform::OpenFolder(folder, error);
    if (opened == platform::kNoHandle) return platform::kNoHandle;
    const platform::Handle file = platform::CreateUnnamedIn(opened, error);
    platform::Close(opened);
    if (file != platform::kNoHandle ||
        (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)) {
      return file;
    }
  }
  platform::Handle named = platform::kNoHandle;
  error = PlaceUnderFreshName(folder, name, slot, [&](const std::string& candidate) {
    int failure = 0;
    named = platform::Open(
        candidate, platform::kRead | platform::kWrite | platform::kCreate | platform::kExclusive,
        failure);
    return named != platform::kNoHandle ? 0 : failure;
  });
  return named;
}

// Gives the unnamed temporary `file` a hidden name in `folder`. 0, or the errno.
int NameTemporary(platform::Handle file, const std::string& folder, std::string& name, int& slot) {
  int error = 0;
  const platform::Handle opened = platform::OpenFolder(folder, error);
  if (opened == platform::kNoHandle) return error;
  error = PlaceUnderFreshName(folder, name, slot, [&](const std::string& candidate) {
    return platform::NameIn(file, opened, candidate.c_str() + folder.size());
  });
  platform::Close(opened);
  return error;
}

}  // namespace

ReportFile::ReportFile(std::string path, Links links, platform::Handle folder, int folderError)
    : path_(std::move(path)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferBytes)) {
  if (path_.find('\0') != std::string::npos) Fail("create", ENOENT);
  target_ = path_;
  if (links == Links::Refused) {
    folder_ = folder;
    BeginWithin(folderError);
    return;
  }
  platform::FileStatus info;
  bool exists = false;
  if (const int error = FollowLinks(target_, info, exists)) Fail("create", error);
  if (exists && info.kind != platform::FileKind::Regular) {
    // A folder fails as creating the report would. A FIFO or device at the report's own name
    // is the user's (a reader of the report through a pipe); reached through a link, only what
    // discards its bytes is written into, and a block device never.
    const bool linked = target_ != path_;
    if (info.kind == platform::FileKind::BlockDevice || info.kind == platform::FileKind::Socket ||
        (linked && info.kind != platform::FileKind::Folder && !info.discards)) {
      throw RunError(FileErrorMessage("create", path_,
                                      "It is " + KindOfName(info.kind) + ", not a regular file"));
    }
    way_ = Way::Direct;
    OpenDirect();
    return;
  }
  if (exists) {
    if (const int refused = WritableError(target_)) Fail("create", refused);
  }
  int error = 0;
  fd_ = CreateTemporary(Folder(target_), temporary_, slot_, error);
  if (fd_ != platform::kNoHandle) {
    way_ = Way::Rename;
    if (exists) platform::SetMode(fd_, info.mode);  // the report keeps its permissions
    return;
  }
  // No temporary beside it (a folder the user cannot write): rewritten in place at Commit.
  way_ = Way::Rewrite;
  OpenToRewrite();  // whatever stops that stops it now
}

void ReportFile::BeginWithin(int folderError) {
  if (folder_ == platform::kNoHandle) Fail("create", folderError != 0 ? folderError : ENOENT);
  const std::size_t slash = platform::LastSeparator(path_);
  nameAt_ = slash == std::string::npos ? 0 : slash + 1;
  const char* const name = NameWithin(path_);
  platform::FileStatus info;
  const int error = platform::StatusIn(folder_, name, false, info);
  const bool exists = error == 0;
  if (!exists && error != ENOENT) Fail("create", error);
  if (exists && info.kind == platform::FileKind::Folder) Fail("create", EISDIR);
  if (exists && info.kind != platform::FileKind::Regular) {
    throw RunError(UnsafeReportNameMessage({path_, KindOfName(info.kind)}));
  }
  if (exists) {
    if (const int refused = platform::MayWriteIn(folder_, name)) Fail("create", refused);
  }
  int failure = 0;
  if (platform::NamesUnnamedFiles()) {
    fd_ = platform::CreateUnnamedIn(folder_, failure);
    if (fd_ == platform::kNoHandle &&
        (failure == EOPNOTSUPP || failure == EISDIR || failure == EINVAL)) {
      failure = 0;
    }
  }
  if (fd_ == platform::kNoHandle && failure == 0) {
    const std::string folderPath = path_.substr(0, nameAt_);
    failure = PlaceUnderFreshName(folderPath, temporary_, slot_, [&](const std::string& candidate) {
      int refused = 0;
      fd_ = platform::OpenIn(folder_, NameWithin(candidate),
                             platform::kRead | platform::kWrite | platform::kCreate |
                                 platform::kExclusive | platform::kNoFollow,
                             refused);
      return fd_ != platform::kNoHandle ? 0 : refused;
    });
  }
  if (fd_ != platform::kNoHandle) {
    way_ = Way::Rename;
    if (exists) platform::SetMode(fd_, info.mode);  // the report keeps its permissions
    return;
  }
  // No temporary beside it (a folder the user cannot write): rewritten in place at Commit.
  way_ = Way::Rewrite;
  OpenToRewrite();  // whatever stops that stops it now
}

int ReportFile::Remove(const std::string& path) const {
  return folder_ != platform::kNoHandle ? platform::RemoveIn(folder_, NameWithin(path))
                                        : platform::RemoveFile(path);
}

void ReportFile::FailWithin(int errno_value) {
  if (const auto unsafe = UnsafeNameIn(folder_, NameWithin(path_), path_)) {
    throw RunError(UnsafeReportNameMessage(*unsafe));
  }
  // A link swapped in and out again meanwhile: refused as one still there would be.
  if (errno_value == ELOOP) {
    throw RunError(UnsafeReportNameMessage({path_, KindOfName(platform::FileKind::Link)}));
  }
  Fail("create", errno_value);
}

ReportFile::~ReportFile() {
  platform::Close(fd_);
  platform::Close(reportFd_);
  if (!temporary_.empty()) {
    Remove(temporary_);
    ForgetTemporary(slot_);
  }
  if (created_) Remove(target_);
}

void ReportFile::OpenDirect() {
  // Never blocking: a FIFO without reader fails at once with ENXIO instead of waiting.
  int error = 0;
  fd_ = platform::Open(path_, platform::kWrite | platform::kCreate | platform::kTruncate, error);
  if (fd_ == platform::kNoHandle) Fail("create", error);
}

void ReportFile::OpenToRewrite() {
  // Opened without creating where it exists: in a sticky folder the system refuses O_CREAT on
  // another user's file (fs.protected_regular). Never truncated here: that waits until the new
  // size is reserved.
  int error = 0;
  if (folder_ != platform::kNoHandle) {
    // Within its folder, never through a link, and only into a regular file.
    const char* const name = NameWithin(target_);
    reportFd_ = platform::OpenIn(folder_, name, platform::kWrite | platform::kNoFollow, error);
    if (reportFd_ == platform::kNoHandle && error == ENOENT) {
      reportFd_ = platform::OpenIn(
          folder_, name,
          platform::kWrite | platform::kCreate | platform::kExclusive | platform::kNoFollow, error);
      created_ = reportFd_ != platform::kNoHandle;
    }
    if (reportFd_ == platform::kNoHandle) FailWithin(error);
    platform::FileStatus info;
    if ((error = platform::StatusOf(reportFd_, info)) != 0) Fail("create", error);
    if (info.kind != platform::FileKind::Regular) {
      platform::Close(std::exchange(reportFd_, platform::kNoHandle));
      throw RunError(UnsafeReportNameMessage({path_, KindOfName(info.kind)}));
    }
    return;
  }
  reportFd_ = platform::Open(target_, platform::kWrite, error);
  if (reportFd_ == platform::kNoHandle && error == ENOENT) {
    reportFd_ =
        platform::Open(target_, platform::kWrite | platform::kCreate | platform::kExclusive, error);
    created_ = reportFd_ != platform::kNoHandle;
  }
  if (reportFd_ == platform::kNoHandle) Fail("create", error);
}

void ReportFile::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == kBufferBytes) Flush();
    const std::size_t n = std::min(bytes.size(), kBufferBytes - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), n);
    used_ += n;
    bytes.remove_prefix(n);
  }
}

void ReportFile::Flush() {
  const std::size_t size = std::exchange(used_, 0);
  if (size == 0) return;
  int error = 0;
  if (fd_ == platform::kNoHandle) {
    // Lines to be rewritten in place that outgrow the buffer wait in the system's temp folder.
    fd_ = CreateTemporary(platform::TempFolder(), temporary_, slot_, error);
    if (fd_ != platform::kNoHandle && !temporary_.empty()) {
      platform::RemoveFile(temporary_);
      ForgetTemporary(std::exchange(slot_, -1));
      temporary_.clear();
    }
    if (fd_ == platform::kNoHandle) Fail("write", error);
  }
  if ((error = platform::WriteAll(fd_, buffer_.get(), size)) != 0) Fail("write", error);
  written_ += size;
}

int ReportFile::Overwrite(const char* at, std::size_t size) {
  while (size > 0) {
    int error = 0;
    const std::ptrdiff_t written = platform::Write(reportFd_, at, size, error);
    if (written < 0) return error;
    at += written;
    size -= static_cast<std::size_t>(written);
    rewritten_ += static_cast<std::uint64_t>(written);
  }
  return 0;
}

void ReportFile::CopyTemporaryInto() {
  for (std::uint64_t offset = 0; offset < written_;) {
    int error = 0;
    const std::ptrdiff_t got = platform::ReadAt(
        fd_, buffer_.get(),
        static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBytes, written_ - offset)), offset,
        error);
    if (got <= 0) Fail("write", got < 0 ? error : EIO);
    if ((error = Overwrite(buffer_.get(), static_cast<std::size_t>(got))) != 0) {
      FailRewriting(error);
    }
    offset += static_cast<std::uint64_t>(got);
  }
}

void ReportFile::Commit() {
  if (way_ == Way::Direct) {
    Flush();
    if (const int error = platform::Close(std::exchange(fd_, platform::kNoHandle))) {
      Fail("write", error);
    }
    return;
  }
  if (way_ == Way::Rename && Replace()) return;
  Rewrite();
}

bool ReportFile::Replace() {
  Flush();
  const bool within = folder_ != platform::kNoHandle;
  if (temporary_.empty()) {
    const int error =
        within ? PlaceUnderFreshName(target_.substr(0, nameAt_), temporary_, slot_,
                                     [&](const std::string& candidate) {
                                       return platform::NameIn(fd_, folder_, NameWithin(candidate));
                                     })
               : NameTemporary(fd_, Folder(target_), temporary_, slot_);
    if (error != 0) return false;  // it cannot be named: its lines are copied into the report
  }
  if (const int error = platform::Close(std::exchange(fd_, platform::kNoHandle))) {
    Fail("write", error);
  }
  // Within the folder the rename replaces whatever is at the name, a link planted meanwhile
  // too, and follows none.
  const int error = within
                        ? platform::RenameIn(folder_, NameWithin(temporary_), NameWithin(target_))
                        : platform::Rename(temporary_, target_);
  if (error == 0) {
    ForgetTemporary(std::exchange(slot_, -1));
    temporary_.clear();
    return true;
  }
  // Only this name refuses to be replaced (another user's file in a sticky folder, a mount
  // point): the report is rewritten in place from the temporary.
  if (error != EPERM && error != EBUSY && error != EXDEV) Fail("create", error);
  int ignored = 0;
  fd_ = within ? platform::OpenIn(folder_, NameWithin(temporary_),
                                  platform::kRead | platform::kNoFollow, ignored)
               : platform::Open(temporary_, platform::kRead | platform::kMayBlock, ignored);
  if (fd_ == platform::kNoHandle) Fail("create", error);
  Remove(temporary_);
  ForgetTemporary(std::exchange(slot_, -1));
  temporary_.clear();
  return false;
}

void ReportFile::Rewrite() {
  if (reportFd_ == platform::kNoHandle) OpenToRewrite();
  if (fd_ != platform::kNoHandle)
    Flush();  // all the lines in the temporary, to be copied from there
  const std::uint64_t size = written_ + used_;
  platform::FileStatus info;
  if (const int error = platform::StatusOf(reportFd_, info)) Fail("write", error);
  const bool regular = info.kind == platform::FileKind::Regular;
  // The new size is reserved before the old content is touched: a full disk or quota fails here
  // and leaves the old report whole. A file system that cannot reserve goes without.
  if (regular) {
    if (const int error = platform::Reserve(reportFd_, size)) Fail("write", error);
  }
  oldSize_ = regular ? info.size : 0;
  rewriting_ = regular;
  if (fd_ != platform::kNoHandle) {
    CopyTemporaryInto();
  } else if (const int error = Overwrite(buffer_.get(), std::exchange(used_, 0))) {
    FailRewriting(error);
  }
  if (regular) {
    if (const int error = platform::Truncate(reportFd_, size)) FailRewriting(error);
  }
  created_ = false;                                     // it is the report now
  rewritten_ = std::max<std::uint64_t>(rewritten_, 1);  // its old content is gone
  if (const int error = platform::Close(std::exchange(reportFd_, platform::kNoHandle))) {
    FailRewriting(error);
  }
}

void ReportFile::FailRewriting(int errno_value) {
  used_ = 0;
  if (rewritten_ == 0) {
    // Nothing of the old content was overwritten: the room reserved for the new goes again,
    // and the old report stays whole (or the one made for it goes, as destroying this does).
    if (rewriting_ && !created_) platform::Truncate(reportFd_, oldSize_);
    throw RunError(FileErrorMessage("write", path_, errno_value));
  }
  created_ = false;
  throw RunError(FileErrorMessage("write", path_,
                                  std::generic_category().message(errno_value) +
                                      ". It is left damaged: partly new, partly old"));
}

void ReportFile::Fail(std::string_view action, int errno_value) {
  used_ = 0;
  throw RunError(FileErrorMessage(action, path_, errno_value));
}

}  // namespace lexidrift
