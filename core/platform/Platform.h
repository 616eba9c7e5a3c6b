#pragma once

// What the core asks of the operating system, in one place: files read and written by UTF-8
// paths, always in binary; file status and identity; folders; memory that grows; the cores the
// process may use; the signals and console events that end it; the standard streams. One file
// per system implements it (Linux, portable POSIX, Windows), chosen by the build; no other file
// of the core includes a system header.
//
// Failures are errno values (ENOENT, EACCES, ...), on every system, so that messages read the
// same everywhere; 0 is success.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lexidrift::platform {

/// An open file or folder: a descriptor on POSIX, a HANDLE on Windows. kNoHandle is none.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

/// Which file a path names: the same file has the same identity, whatever path leads to it
/// (device and inode on POSIX, volume serial number and file index on Windows).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

enum class FileKind : std::uint8_t {
  Regular,
  Folder,
  Link,
  Fifo,
  Socket,
  CharacterDevice,
  BlockDevice,
  Other
};

/// What the system says of a file.
struct FileStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  FileIdentity identity;
  std::uint32_t mode = 0;  // permission bits (POSIX); 0666 or 0444 on Windows
  std::uint32_t owner = 0;
  bool discards = false;  // a device that takes any bytes and keeps none (null, zero, full)
};

/// The status of the file at `path`, following symbolic links or not. 0, or the errno.
int Status(const std::string& path, bool followLinks, FileStatus& status);
/// The status of the open file `file`. 0, or the errno.
int StatusOf(Handle file, FileStatus& status);

/// How Open opens a file. Every file is opened in binary and is never inherited by a child.
enum OpenFlags : unsigned {
  kRead = 1,
  kWrite = 2,
  kCreate = 4,     // created where missing, as a report would be (mode 0666 less the umask)
  kExclusive = 8,  // with kCreate: fails with EEXIST where it exists
  kTruncate = 16,
  kMayBlock = 32,  // a FIFO without writer (or reader) may make the open wait; else it fails
  kNoFollow = 64,  // a symbolic link at the name fails the open (ELOOP) instead of being followed
};
/// Opens `path`; kNoHandle with `error` set when it cannot. Without kMayBlock, opening never
/// waits for a FIFO (ENXIO for one without reader), and the file is blocking once open where it
/// is opened to write.
Handle Open(const std::string& path, unsigned flags, int& error);
inline Handle OpenToRead(const std::string& path, int& error) { return Open(path, kRead, error); }
/// Reads up to `count` bytes at `offset`, again where a signal interrupted it; fewer only at the
/// end of the file. -1 with `error` set when a read fails.
std::ptrdiff_t ReadAt(Handle file, char* to, std::size_t count, std::uint64_t offset, int& error);
/// Reads up to `count` bytes where the file stands (a pipe, a terminal). 0 at the end; -1 with
/// `error` set when a read fails.
std::ptrdiff_t Read(Handle file, char* to, std::size_t count, int& error);
/// Writes up to `size` bytes where the file stands, again where a signal interrupted it: how many
/// were written, or -1 with `error` set.
std::ptrdiff_t Write(Handle file, const char* at, std::size_t size, int& error);
/// Writes all `size` bytes where the file stands. 0, or the errno of the write that failed.
int WriteAll(Handle file, const char* at, std::size_t size);
/// Closes `file` (kNoHandle: nothing). 0, or the errno.
int Close(Handle file);
/// Tells the system the file will be read once from start to end, where it listens.
void AdviseSequential(Handle file);
/// The standard input, output and error streams (0, 1, 2) as handles; kNoHandle where closed.
Handle StandardStream(int stream);
/// True if the standard stream (0, 1, 2) is a terminal or console.
bool IsTerminal(int stream);
/// True if a line may be rewritten on this terminal with escape sequences: a POSIX terminal. Never
/// a Windows console, which is not asked to switch to them (virtual-terminal mode): a console of
/// before Windows 10 refuses the switch, wine's takes it and prints the escapes as text. A line is
/// rewritten there with a carriage return and spaces.
bool TerminalTakesEscapes(int stream);

/// Reserves room for `size` bytes of `file` before they are written, so that a full disk fails
/// here; 0 also where the file system cannot reserve. Else the errno.
int Reserve(Handle file, std::uint64_t size);
/// Makes `file` `size` bytes long. 0, or the errno.
int Truncate(Handle file, std::uint64_t size);
/// Gives `file` the permission bits `mode` (POSIX). 0, or the errno.
int SetMode(Handle file, std::uint32_t mode);
/// The permission bits a new file gets (0666 less the umask); -1 where that cannot be known.
int CreatedMode();
/// The user this process acts as (0: the superuser). Statuses name their owner so.
std::uint32_t EffectiveUser();
/// 0 if this process may write the existing file `path`, else the errno that says why not.
int MayWrite(const std::string& path);
/// The target of the symbolic link `path`, as written in it. 0, or the errno (EINVAL for no
/// link).
int ReadLink(const std::string& path, std::string& target);
/// Renames `from` to `to`, replacing a file there. 0, or the errno.
int Rename(const std::string& from, const std::string& to);

// Folders held open, and names within them: a report's folder is opened once for many texts.

/// Opens the folder `path` ("" for the working folder) to look names up and create files in it;
/// no permission to read it is needed where the system allows. kNoHandle with `error` set.
Handle OpenFolder(const std::string& path, int& error);
/// Opens the folder `name` in `folder` as OpenFolder does, without following a symbolic link
/// there: ELOOP for a link, ENOTDIR for anything else that is no folder. kNoHandle with `error`
/// set.
Handle OpenFolderIn(Handle folder, const char* name, int& error);
/// Makes the folder `name` in `folder`; 0 where it was made or the name is taken (by anything:
/// OpenFolderIn then says what it is), else the errno.
int MakeFolderIn(Handle folder, const char* name);
/// Opens `name` in `folder` as Open opens a path.
Handle OpenIn(Handle folder, const char* name, unsigned flags, int& error);
/// The status of `name` in `folder`. 0, or the errno.
int StatusIn(Handle folder, const char* name, bool followLinks, FileStatus& status);
/// 0 if this process may write the existing file `name` in `folder`, else the errno.
int MayWriteIn(Handle folder, const char* name);
/// A new file in `folder` without a name, to read and write, created as a report would be: it
/// vanishes with the program however it ends, unless NameIn gives it a name. kNoHandle with
/// `error` set where none can be made.
Handle CreateUnnamedIn(Handle folder, int& error);
/// Gives the unnamed file `file` (from CreateUnnamedIn) the name `name` in `folder`: EEXIST
/// where the name is taken, EOPNOTSUPP where the system cannot name such a file (the file's
/// bytes are then to be copied instead).
int NameIn(Handle file, Handle folder, const char* name);
/// True where NameIn can name a file from CreateUnnamedIn (Linux); elsewhere a temporary that is
/// to be renamed onto a report is created with a name from the start.
bool NamesUnnamedFiles();
/// Renames `from` to `to` within `folder`, replacing a file there. 0, or the errno.
int RenameIn(Handle folder, const char* from, const char* to);
/// Deletes `name` in `folder`. 0, or the errno.
int RemoveIn(Handle folder, const char* name);

/// Readies a command-line run: standard streams in binary, a write past the file size limit
/// failing ("File too large") instead of ending the program.
void PrepareCommandLine();
#if defined(_WIN32)
/// The program's UTF-16 arguments (wmain's) as UTF-8.
std::vector<std::string> ArgumentsAsUtf8(int argc, wchar_t** argv);
#endif

/// Makes the folder `path`; 0 where it was made or exists already, else the errno.
int MakeFolder(const std::string& path);
/// The working folder, "" where it cannot be known.
std::string WorkingFolder();
/// True if `path` names the root of a system's folders ("/", "C:\", "\\server\share\").
bool IsAbsolute(const std::string& path);
/// True if `c` separates folders in a path ('/'; '\' too on Windows).
bool IsSeparator(char c);
/// Where the last separator of `path` is, or npos.
std::size_t LastSeparator(std::string_view path);
/// The system's folder for temporaries, with its separator at the end.
std::string TempFolder();
/// Deletes the file at `path`. 0, or the errno.
int RemoveFile(const std::string& path);

/// Memory of its own from the system: zero-filled, `bytes` long (rounded up to whole pages),
/// touched only where written. nullptr when the system has none to give.
void* MapMemory(std::size_t bytes);
/// Makes `memory` (`bytes` long, from MapMemory or here) `newBytes` long and keeps its content,
/// moving it where it must; nullptr (the old memory kept) when the system has none to give.
/// Growing copies nothing where the system can remap (Linux) or commit more of a reservation
/// (Windows).
void* GrowMemory(void* memory, std::size_t bytes, std::size_t newBytes);
void UnmapMemory(void* memory, std::size_t bytes);
/// Asks for huge pages for `memory`, where the system gives them; only advice.
void AdviseHugePages(void* memory, std::size_t bytes);

/// This process's number.
std::uint64_t ProcessId();
/// This machine's name, as the system gives it ("" where it cannot be known).
std::string HostName();
/// True if a process of number `pid` runs on this machine (or cannot be known not to).
bool ProcessRuns(std::uint64_t pid);
/// The names in the folder `path` ("" for the working folder), "." and ".." left out. 0, or the
/// errno (ENOSYS where the system is not asked).
int NamesInFolder(const std::string& path, std::vector<std::string>& names);
/// The cores this process may run on (an affinity mask or a cluster job may allow fewer than the
/// machine has online); at least 1.
unsigned UsableCores();
/// How many files this process may have open at once; 0 for no limit worth minding.
std::size_t OpenFilesAllowed();
/// The address space this process may use (ulimit -v, a cluster's memory limit that counts it),
/// and how much of it is in use now; a limit of 0 for none.
struct AddressSpace {
  std::uint64_t limit = 0;
  std::uint64_t used = 0;
};
AddressSpace AddressSpaceNow();
/// The address space a thread's stack takes (its reservation, not what it touches).
std::uint64_t ThreadStackBytes();
/// Lets the allocator keep at most `arenas` heaps for all threads where it keeps one a thread
/// otherwise (glibc reserves 64 MB of address space for each).
void LimitHeapArenas(unsigned arenas);

/// Makes whatever would end the program from outside (a signal on POSIX; Ctrl+C, Ctrl+Break or
/// closing the console on Windows) call `cleanup` first, then end the program as it would have
/// ended. Events the program ignores or handles itself stay so. `cleanup` runs in a signal
/// handler: it may only call RemoveFileNow and touch lock-free atomics.
void OnEndingEvents(void (*cleanup)());
/// Deletes `path` from within `cleanup` (a signal handler on POSIX).
void RemoveFileNow(const char* path);
/// Waits `microseconds` from within `cleanup`.
void PauseNow(unsigned microseconds);

}  // namespace lexidrift::platform
