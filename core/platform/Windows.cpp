// Windows: paths in UTF-8 handed to the system as UTF-16, every file opened in binary and
// shareable for deleting (so that a report can be renamed over one another program reads),
// identity by volume serial number and file index, reports made in a hidden temporary that is
// deleted when the program ends however it ends, and renamed over the report with replace
// semantics; memory reserved once and committed as it grows; Ctrl+C, Ctrl+Break and closing the
// console remove the named temporaries first.

#include <windows.h>
// After windows.h:
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "core/platform/Platform.h"

namespace lexidrift::platform {

namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle Own(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE || handle == nullptr ? kNoHandle
                                                             : reinterpret_cast<Handle>(handle);
}

// The errno that says what the system's error `code` says.
int Errno(DWORD code) {
  switch (code) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
      return EOPNOTSUPP;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

int LastErrno() { return Errno(::GetLastError()); }

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size,
                        nullptr, nullptr);
  return narrow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folders opened (by their full paths, with a separator at the end) and the unnamed
// temporaries (by the hidden names they have until they are named or closed).
std::mutex gPathsMutex;
std::map<Handle, std::wstring> gPaths;

// Held over the steps of placing a temporary that the end of the program must not split: made but
// not yet marked for deletion, kept but not yet renamed, renamed but still hidden. The console's
// handler takes it before it ends the program, which then ends between such steps only.
std::mutex gPlacing;

std::wstring PathOf(Handle handle) {
  const std::lock_guard lock(gPathsMutex);
  const auto found = gPaths.find(handle);
  return found == gPaths.end() ? std::wstring() : found->second;
}

void FillFromInformation(const BY_HANDLE_FILE_INFORMATION& information, FileStatus& status) {
  status.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder
                                                                               : FileKind::Regular;
  status.size = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  // 100 ns ticks since 1601, as seconds and nanoseconds since 1970.
  const std::uint64_t ticks = std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32 |
                              information.ftLastWriteTime.dwLowDateTime;
  constexpr std::uint64_t kTicksTo1970 = 116444736000000000u;
  const std::int64_t since1970 = static_cast<std::int64_t>(ticks - kTicksTo1970);
  status.modifiedSeconds = since1970 / 10000000;
  status.modifiedNanoseconds = since1970 % 10000000 * 100;
  status.identity = {information.dwVolumeSerialNumber,
                     std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
  status.mode = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  status.owner = 1;  // EffectiveUser's: the owner's rights are what the attributes say
  status.discards = false;
}

int StatusOfNative(HANDLE handle, FileStatus& status) {
  switch (::GetFileType(handle) & ~FILE_TYPE_REMOTE) {
    case FILE_TYPE_CHAR:
      status = {};
      status.kind = FileKind::CharacterDevice;
      return 0;
    case FILE_TYPE_PIPE:
      status = {};
      status.kind = FileKind::Fifo;
      return 0;
    default:
      break;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information)) return LastErrno();
  FillFromInformation(information, status);
  return 0;
}

// True for a symbolic link or junction opened itself (FILE_FLAG_OPEN_REPARSE_POINT).
bool IsReparsePoint(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
         (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows' own device names, which name no file in any folder.
bool IsNullDevice(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  std::string name(separator == std::string_view::npos ? path : path.substr(separator + 1));
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return name == "NUL";
}

}  // namespace

int Status(const std::string& path, bool /*followLinks: a link is always followed here*/,
           FileStatus& status) {
  const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastErrno();
  const int error = StatusOfNative(handle, status);
  ::CloseHandle(handle);
  if (error == 0 && status.kind == FileKind::CharacterDevice) status.discards = IsNullDevice(path);
  return error;
}

int StatusOf(Handle file, FileStatus& status) { return StatusOfNative(Native(file), status); }

Handle Open(const std::string& path, unsigned flags, int& error) {
  DWORD access = 0;
  if ((flags & kRead) != 0) access |= GENERIC_READ;
  if ((flags & kWrite) != 0) access |= GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & kCreate) != 0) {
    disposition = (flags & kExclusive) != 0  ? CREATE_NEW
                  : (flags & kTruncate) != 0 ? CREATE_ALWAYS
                                             : OPEN_ALWAYS;
  } else if ((flags & kTruncate) != 0) {
    disposition = TRUNCATE_EXISTING;
  }
  const std::wstring wide = Wide(path);
  // A folder opens to read (its status then says what it is), as on POSIX. Not following a link
  // opens the link itself, refused below.
  const HANDLE handle = ::CreateFileW(
      wide.c_str(), access, kShareAll, nullptr, disposition,
      FILE_ATTRIBUTE_NORMAL | ((flags & kWrite) == 0 ? FILE_FLAG_BACKUP_SEMANTICS : 0) |
          ((flags & kNoFollow) != 0 ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
      nullptr);
  if (handle != INVALID_HANDLE_VALUE && (flags & kNoFollow) != 0 && IsReparsePoint(handle)) {
    ::CloseHandle(handle);
    error = ELOOP;
    return kNoHandle;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (error == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = EISDIR;
    }
    return kNoHandle;
  }
  return Own(handle);
}

std::ptrdiff_t ReadAt(Handle file, char* to, std::size_t count, std::uint64_t offset, int& error) {
  std::size_t done = 0;
  while (done < count) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(count - done, DWORD{1} << 30));
    DWORD got = 0;
    if (!::ReadFile(Native(file), to + done, want, &got, &at)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_HANDLE_EOF) break;
      error = Errno(code);
      return -1;
    }
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::ptrdiff_t>(done);
}

std::ptrdiff_t Read(Handle file, char* to, std::size_t count, int& error) {
  DWORD got = 0;
  const auto want = static_cast<DWORD>(std::min<std::size_t>(count, DWORD{1} << 30));
  if (!::ReadFile(Native(file), to, want, &got, nullptr)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer is gone
    error = Errno(code);
    return -1;
  }
  return got;
}

std::ptrdiff_t Write(Handle file, const char* at, std::size_t size, int& error) {
  DWORD written = 0;
  const auto want = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
  if (!::WriteFile(Native(file), at, want, &written, nullptr)) {
    error = LastErrno();
    return -1;
  }
  return written;
}

int WriteAll(Handle file, const char* at, std::size_t size) {
  while (size > 0) {
    int error = 0;
    const std::ptrdiff_t written = Write(file, at, size, error);
    if (written < 0) return error;
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

int Close(Handle file) {
  if (file == kNoHandle) return 0;
  {
    const std::lock_guard lock(gPathsMutex);
    gPaths.erase(file);
  }
  return ::CloseHandle(Native(file)) ? 0 : LastErrno();
}

void AdviseSequential(Handle) {}

namespace {
DWORD StandardHandleId(int stream) {
  return stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}
}  // namespace

Handle StandardStream(int stream) { return Own(::GetStdHandle(StandardHandleId(stream))); }

bool IsTerminal(int stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(StandardHandleId(stream)), &mode) != 0;
}

bool TerminalTakesEscapes(int) { return false; }

void PrepareCommandLine() {
  // The C library's streams in text mode would turn LF into CR LF and stop reading at Ctrl-Z.
  for (int stream = 0; stream < 3; ++stream) _setmode(stream, _O_BINARY);
}

std::vector<std::string> ArgumentsAsUtf8(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  return arguments;
}

int Reserve(Handle file, std::uint64_t size) {
  if (size == 0) return 0;
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (::SetFileInformationByHandle(Native(file), FileAllocationInfo, &allocation,
                                   sizeof allocation)) {
    return 0;
  }
  const int error = LastErrno();
  return error == ENOSPC ? error : 0;  // a file system that cannot reserve goes without
}

int Truncate(Handle file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(Native(file), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : LastErrno();
}

int SetMode(Handle, std::uint32_t) { return 0; }  // no permission bits: a new file is writable

int CreatedMode() { return 0666; }

std::uint32_t EffectiveUser() { return 1; }

int MayWrite(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0
             ? EACCES
             : 0;
}

int ReadLink(const std::string&, std::string&) { return EINVAL; }  // Status follows links

int Rename(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : LastErrno();
}

Handle OpenFolder(const std::string& path, int& error) {
  const std::wstring wide = Wide(path.empty() ? std::string(".") : path);
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    return kNoHandle;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!::GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(handle);
    error = ENOTDIR;
    return kNoHandle;
  }
  wchar_t full[MAX_PATH * 4];
  const DWORD size = ::GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
  if (size == 0 || size >= MAX_PATH * 4) {
    ::CloseHandle(handle);
    error = ENAMETOOLONG;
    return kNoHandle;
  }
  std::wstring folder(full, size);
  if (!folder.ends_with(L'\\') && !folder.ends_with(L'/')) folder += L'\\';
  const Handle opened = Own(handle);
  const std::lock_guard lock(gPathsMutex);
  gPaths[opened] = std::move(folder);
  return opened;
}

namespace {
std::string In(Handle folder, const char* name) { return Utf8(PathOf(folder)) + name; }
}  // namespace

int StatusIn(Handle folder, const char* name, bool followLinks, FileStatus& status) {
  if (!followLinks) {
    // A link or junction in a folder held open is told as one, not followed.
    const HANDLE handle = ::CreateFileW(
        Wide(In(folder, name)).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastErrno();
    const bool link = IsReparsePoint(handle);
    ::CloseHandle(handle);
    if (link) {
      status = {};
      status.kind = FileKind::Link;
      return 0;
    }
  }
  return Status(In(folder, name), followLinks, status);
}

Handle OpenFolderIn(Handle folder, const char* name, int& error) {
  const std::string path = In(folder, name);
  const HANDLE handle =
      ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LastErrno();
    return kNoHandle;
  }
  const bool link = IsReparsePoint(handle);
  ::CloseHandle(handle);
  if (link) {
    error = ELOOP;
    return kNoHandle;
  }
  return OpenFolder(path, error);
}

int MakeFolderIn(Handle folder, const char* name) { return MakeFolder(In(folder, name)); }

Handle OpenIn(Handle folder, const char* name, unsigned flags, int& error) {
  return Open(In(folder, name), flags, error);
}

int MayWriteIn(Handle folder, const char* name) { return MayWrite(In(folder, name)); }

Handle CreateUnnamedIn(Handle folder, int& error) {
  static std::atomic<std::uint64_t> counter{0};
  const std::wstring base = PathOf(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = base + L".lexidrift-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-u" + std::to_wstring(counter.fetch_add(1));
    const std::lock_guard placing(gPlacing);
    const HANDLE handle =
        ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      error = LastErrno();
      if (error == EEXIST) continue;
      return kNoHandle;
    }
    // Deleted when its handle closes, whenever and however the program ends, until it is named.
    FILE_DISPOSITION_INFO disposition{TRUE};
    if (!::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition)) {
      error = LastErrno();
      ::CloseHandle(handle);
      ::DeleteFileW(name.c_str());
      return kNoHandle;
    }
    const Handle file = Own(handle);
    const std::lock_guard lock(gPathsMutex);
    gPaths[file] = name;
    return file;
  }
  error = EEXIST;
  return kNoHandle;
}

bool NamesUnnamedFiles() { return true; }

int NameIn(Handle file, Handle folder, const char* name) {
  const std::wstring target = Wide(In(folder, name));
  if (PathOf(file).empty()) return EOPNOTSUPP;  // no temporary of CreateUnnamedIn
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return EEXIST;
  // Kept, and moved to its name through its own handle.
  const std::lock_guard placing(gPlacing);
  FILE_DISPOSITION_INFO keep{FALSE};
  if (!::SetFileInformationByHandle(Native(file), FileDispositionInfo, &keep, sizeof keep)) {
    return LastErrno();
  }
  std::string buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t), '\0');
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.c_str(), target.size() * sizeof(wchar_t));
  if (!::SetFileInformationByHandle(Native(file), FileRenameInfo, rename,
                                    static_cast<DWORD>(buffer.size()))) {
    const int error = LastErrno();
    FILE_DISPOSITION_INFO drop{TRUE};
    ::SetFileInformationByHandle(Native(file), FileDispositionInfo, &drop, sizeof drop);
    return error;
  }
  // A name of its own now: no longer hidden, no longer removed at the end.
  ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  const std::lock_guard lock(gPathsMutex);
  gPaths.erase(file);
  return 0;
}

int RenameIn(Handle folder, const char* from, const char* to) {
  return Rename(In(folder, from), In(folder, to));
}

int RemoveIn(Handle folder, const char* name) { return RemoveFile(In(folder, name)); }

int MakeFolder(const std::string& path) {
  if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) return 0;
  const int error = LastErrno();
  return error == EEXIST ? 0 : error;
}

std::string WorkingFolder() {
  wchar_t folder[MAX_PATH * 4];
  const DWORD size = ::GetCurrentDirectoryW(MAX_PATH * 4, folder);
  return size == 0 || size >= MAX_PATH * 4 ? std::string() : Utf8({folder, size});
}

bool IsAbsolute(const std::string& path) {
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return true;  // C:\ or C:/
  return !path.empty() && IsSeparator(path[0]);  // \\server\share, or the drive's root
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

std::string TempFolder() {
  wchar_t folder[MAX_PATH + 2];
  const DWORD size = ::GetTempPathW(MAX_PATH + 2, folder);
  if (size == 0 || size > MAX_PATH + 1) return ".\\";
  std::string path = Utf8({folder, size});
  if (!IsSeparator(path.back())) path += '\\';
  return path;
}

int RemoveFile(const std::string& path) {
  return ::DeleteFileW(Wide(path).c_str()) ? 0 : LastErrno();
}

void RemoveFileNow(const char* path) { ::DeleteFileW(Wide(path).c_str()); }

void PauseNow(unsigned microseconds) { ::Sleep((microseconds + 999) / 1000); }

namespace {
// Memory is reserved at least this large, so that most growing commits more of it in place.
constexpr std::size_t kReservation = std::size_t{1} << 28;
}  // namespace

void* MapMemory(std::size_t bytes) {
  void* reserved =
      ::VirtualAlloc(nullptr, std::max(bytes, kReservation), MEM_RESERVE, PAGE_READWRITE);
  if (reserved == nullptr) return nullptr;
  if (::VirtualAlloc(reserved, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ::VirtualFree(reserved, 0, MEM_RELEASE);
    return nullptr;
  }
  return reserved;
}

void* GrowMemory(void* memory, std::size_t bytes, std::size_t newBytes) {
  MEMORY_BASIC_INFORMATION after{};
  char* const end = static_cast<char*>(memory) + bytes;
  if (::VirtualQuery(end, &after, sizeof after) == sizeof after && after.State == MEM_RESERVE &&
      after.AllocationBase == memory && after.RegionSize >= newBytes - bytes &&
      ::VirtualAlloc(end, newBytes - bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
    return memory;
  }
  void* grown = MapMemory(newBytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, memory, std::min(bytes, newBytes));
  UnmapMemory(memory, bytes);
  return grown;
}

void UnmapMemory(void* memory, std::size_t) {
  if (memory != nullptr) ::VirtualFree(memory, 0, MEM_RELEASE);
}

void AdviseHugePages(void*, std::size_t) {}  // large pages need a privilege users lack

std::uint64_t ProcessId() { return ::GetCurrentProcessId(); }

std::string HostName() { return {}; }

bool ProcessRuns(std::uint64_t) { return true; }

int NamesInFolder(const std::string& path, std::vector<std::string>& names) {
  std::wstring pattern = Wide(path.empty() ? std::string(".") : path);
  if (!pattern.ends_with(L'\\') && !pattern.ends_with(L'/')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : Errno(code);
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8(name));
  } while (::FindNextFileW(search, &found));
  const DWORD code = ::GetLastError();
  ::FindClose(search);
  return code == ERROR_NO_MORE_FILES ? 0 : Errno(code);
}

unsigned UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned cores = 0;
    for (; process != 0; process &= process - 1) ++cores;
    return cores;
  }
  const DWORD cores = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return cores > 0 ? cores : 1;
}

std::size_t OpenFilesAllowed() { return 0; }

AddressSpace AddressSpaceNow() { return {}; }

std::uint64_t ThreadStackBytes() { return std::uint64_t{1} << 20; }

void LimitHeapArenas(unsigned) {}

namespace {

void (*gCleanup)() = nullptr;

// Ctrl+C, Ctrl+Break, the console closed, the user logging off or the system shutting down: the
// named temporaries go, then the program ends at once with the status Windows gives a program
// ended by Ctrl+C (not through the default handler, which under wine ends it with status 0, as
// if it had succeeded). The unnamed ones go as their handles close.
BOOL WINAPI OnConsoleEvent(DWORD) {
  gCleanup();
  gPlacing.lock();  // kept: no temporary is placed any more
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  return TRUE;
}

extern "C" void OnAbort(int signal) {
  gCleanup();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void OnEndingEvents(void (*cleanup)()) {
  gCleanup = cleanup;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  for (const int signal : {SIGABRT, SIGTERM}) {
    // A signal the program handles itself stays so.
    const auto old = std::signal(signal, OnAbort);
    if (old != SIG_DFL) std::signal(signal, old);
  }
}

}  // namespace lexidrift::platform
