// A small file system in user space whose writes fail after the room for them was reserved, as
// a disk that fails (EIO) or a copy-on-write file system that runs out of room (ENOSPC) does:
//   failing_fs MOUNTPOINT ALLOWED [ERRNO [hidden]]
// One flat folder held in memory. Files may be created and renamed, but none without a name (as
// on NFS, SMB and other FUSE mounts), and no name that starts with "." unless `hidden` is given
// (so that no temporary can be made beside a report, which is then rewritten in place). Once a
// file's room has been reserved (fallocate), ALLOWED more bytes are written into it, and every
// write after them fails with ERRNO (EIO unless given). Runs in the foreground until unmounted.

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

struct File {
  std::string bytes;
  mode_t mode = S_IFREG | 0644;
  timespec modified{};
  bool reserved = false;
  long long allowed = 0;  // bytes that may still be written once reserved
};

std::map<std::string, File> gFiles;  // by path, "/name"
long long gAllowed = 0;
int gErrno = EIO;
bool gHidden = false;  // names that start with "." may be made

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

File* Find(const char* path) {
  const auto found = gFiles.find(path);
  return found == gFiles.end() ? nullptr : &found->second;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
  std::memset(info, 0, sizeof *info);
  if (std::strcmp(path, "/") == 0) {
    info->st_mode = S_IFDIR | 0755;
    info->st_nlink = 2;
    return 0;
  }
  const File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  info->st_mode = file->mode;
  info->st_nlink = 1;
  info->st_size = static_cast<off_t>(file->bytes.size());
  info->st_mtim = file->modified;
  info->st_ctim = file->modified;
  return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
            fuse_readdir_flags) {
  fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (const auto& [path, file] : gFiles) {
    fill(buffer, path.c_str() + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  }
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* info) {
  if (path[1] == '.' && !gHidden) return -EACCES;  // no hidden temporary beside a report
  File& file = gFiles[path];
  file.mode = S_IFREG | (mode & 07777);
  file.modified = Now();
  if ((info->flags & O_TRUNC) != 0) {
    file.bytes.clear();
    file.reserved = false;
  }
  return 0;
}

int Open(const char* path, fuse_file_info* info) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if ((info->flags & O_TRUNC) != 0) {
    file->bytes.clear();
    file->modified = Now();
    file->reserved = false;  // written anew
  }
  return 0;
}

int Read(const char* path, char* to, std::size_t size, off_t offset, fuse_file_info*) {
  const File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if (static_cast<std::size_t>(offset) >= file->bytes.size()) return 0;
  const std::size_t n = std::min(size, file->bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(to, file->bytes.data() + offset, n);
  return static_cast<int>(n);
}

int Write(const char* path, const char* from, std::size_t size, off_t offset, fuse_file_info*) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if (file->reserved) {
    if (file->allowed <= 0) return -gErrno;
    size = std::min<std::size_t>(size, static_cast<std::size_t>(file->allowed));
    file->allowed -= static_cast<long long>(size);
  }
  const auto end = static_cast<std::size_t>(offset) + size;
  if (file->bytes.size() < end) file->bytes.resize(end, '\0');
  std::memcpy(file->bytes.data() + offset, from, size);
  file->modified = Now();
  return static_cast<int>(size);
}

int Truncate(const char* path, off_t size, fuse_file_info*) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  file->bytes.resize(static_cast<std::size_t>(size), '\0');
  file->modified = Now();
  return 0;
}

int Fallocate(const char* path, int mode, off_t offset, off_t length, fuse_file_info*) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  if (mode != 0) return -EOPNOTSUPP;
  const auto end = static_cast<std::size_t>(offset + length);
  if (file->bytes.size() < end) file->bytes.resize(end, '\0');
  file->reserved = true;
  file->allowed = gAllowed;
  return 0;
}

int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags != 0) return -EINVAL;
  const auto found = gFiles.find(from);
  if (found == gFiles.end()) return -ENOENT;
  if (to[1] == '.' && !gHidden) return -EACCES;
  File file = std::move(found->second);
  gFiles.erase(found);
  gFiles[to] = std::move(file);
  return 0;
}

int Unlink(const char* path) { return gFiles.erase(path) == 1 ? 0 : -ENOENT; }

int Chmod(const char* path, mode_t mode, fuse_file_info*) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  file->mode = S_IFREG | (mode & 07777);
  return 0;
}

int Utimens(const char* path, const timespec times[2], fuse_file_info*) {
  File* file = Find(path);
  if (file == nullptr) return -ENOENT;
  file->modified = times[1];
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) return 2;
  gAllowed = std::atoll(argv[2]);
  if (argc > 3) gErrno = std::atoi(argv[3]);
  gHidden = argc > 4 && std::strcmp(argv[4], "hidden") == 0;
  fuse_operations operations{};
  operations.getattr = GetAttr;
  operations.readdir = ReadDir;
  operations.create = Create;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  operations.truncate = Truncate;
  operations.fallocate = Fallocate;
  operations.rename = Rename;
  operations.unlink = Unlink;
  operations.chmod = Chmod;
  operations.utimens = Utimens;
  char name[] = "failing_fs";
  char foreground[] = "-f";
  char single[] = "-s";
  char* args[] = {name, foreground, single, argv[1], nullptr};
  return fuse_main(4, args, &operations, nullptr);
}
