#include "board/host/hostfs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/service/log_me.h"

namespace {

const char* const s_kDefaultBoard = "board";
const char* const s_kDefaultCwd = "/usr/tolvin";

// The board folder as an absolute host path without a trailing "/" ("" when it is "/" itself),
// and the unit's working folder as a normalized unit path ("" for "/").
// Threads that are never joined (the store's sync thread, device readers) may resolve paths
// while the process exits, so these are made once and never destroyed.
std::string& s_boardRoot = *new std::string;
std::string& s_boardRootShown = *new std::string;
std::string& s_unitCwd = *new std::string;
std::once_flag s_settingsOnce;

std::mutex s_deviceMutex;
std::map<std::string, const HOSTFS_DEVICE*>& s_claims = *new std::map<std::string, const HOSTFS_DEVICE*>;
std::map<int, const HOSTFS_DEVICE*>& s_deviceFds = *new std::map<int, const HOSTFS_DEVICE*>;

// Applies the components of path to unit, a normalized unit path ("" for "/", else "/a/b"):
// empty components and "." are dropped, ".." removes the last component and stops at "/".
void s_vApplyComponents(std::string& unit, const char* path) {
  const char* p = path;
  while (*p != '\0') {
    while (*p == '/') p++;
    const char* start = p;
    while (*p != '\0' && *p != '/') p++;
    size_t length = static_cast<size_t>(p - start);
    if (length == 0 || (length == 1 && start[0] == '.')) continue;
    if (length == 2 && start[0] == '.' && start[1] == '.') {
      size_t slash = unit.rfind('/');
      unit.erase(slash == std::string::npos ? 0 : slash);
      continue;
    }
    unit.push_back('/');
    unit.append(start, length);
  }
}

void s_vReadSettingsNow(void) {
  const char* board = getenv("TOLVIN_BOARD");
  if (board == nullptr || board[0] == '\0') board = s_kDefaultBoard;
  std::string root;
  if (board[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) root = cwd;
  }
  // Only empty components and "." are dropped from the root: its ".." may cross a symbolic
  // link, and the host resolves it as it always does.
  const char* p = board;
  while (*p != '\0') {
    while (*p == '/') p++;
    const char* start = p;
    while (*p != '\0' && *p != '/') p++;
    size_t length = static_cast<size_t>(p - start);
    if (length == 0 || (length == 1 && start[0] == '.')) continue;
    if (root.empty() || root.back() != '/') root.push_back('/');
    root.append(start, length);
  }
  if (root == "/") root.clear();
  s_boardRoot = root;
  s_boardRootShown = root.empty() ? "/" : root;

  const char* cwd = getenv("TOLVIN_CWD");
  if (cwd == nullptr || cwd[0] == '\0') cwd = s_kDefaultCwd;
  s_unitCwd.clear();
  s_vApplyComponents(s_unitCwd, cwd);
}

void s_vSettings(void) {
  std::call_once(s_settingsOnce, s_vReadSettingsNow);
}

// Turns a unit path into a normalized absolute unit path ("/" for the root). FALSE with errno
// for a null, empty or over-long path.
bool s_bNormalize(const char* unitPath, std::string& unit) {
  if (unitPath == nullptr) {
    errno = EFAULT;
    return false;
  }
  if (unitPath[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  size_t length = strnlen(unitPath, PATH_MAX);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  s_vSettings();
  unit.clear();
  if (unitPath[0] != '/') unit = s_unitCwd;
  s_vApplyComponents(unit, unitPath);
  // A trailing "/" asks for a folder; keep it so the host call answers as it would.
  if (!unit.empty() && unitPath[length - 1] == '/') unit.push_back('/');
  if (unit.empty()) unit = "/";
  return true;
}

// Resolves into a PATH_MAX buffer; FALSE with errno when refused.
bool s_bResolve(const char* unitPath, char (&host)[PATH_MAX]) {
  return HOSTFS_bResolve(unitPath, host, sizeof host) == TRUE;
}

// Creates a host folder and the folders above it; FALSE with errno when one cannot be made.
bool s_bMakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

const HOSTFS_DEVICE* s_pDeviceOf(int fd) {
  std::lock_guard<std::mutex> lock(s_deviceMutex);
  auto it = s_deviceFds.find(fd);
  return it == s_deviceFds.end() ? nullptr : it->second;
}

// Card media and mounts.
struct MountState {
  std::string hostDir;
  std::string unitDevice;
  bool bReadOnly = false;
  HOSTFS_VOLUME volume = {};
  S64 s64Budget = -1;  // bytes streams below the mount may still write; -1 no limit
};
struct Medium {
  std::string hostDir;
  bool bReadOnly = false;
  HOSTFS_VOLUME volume = {};
};
// The mount tables live as long as the process, as the board root above does: a tool's or the
// unit's threads ("sync", "timer") may still resolve a path while main returns and the static
// destructors run, so nothing here is ever destroyed under them.
std::mutex s_mountMutex;
std::map<std::string, Medium>& s_media = *new std::map<std::string, Medium>;
std::map<std::string, std::shared_ptr<MountState>>& s_mounts = *new std::map<std::string, std::shared_ptr<MountState>>;
std::map<std::string, U32>& s_umountBusy = *new std::map<std::string, U32>;
std::atomic<int> s_mountCount{0};
std::atomic<bool> s_bStreamHooks{false};
std::atomic<U64> s_streamReads{0};
std::atomic<U64> s_streamWrites{0};
std::atomic<U64> s_streamSeeks{0};

// A unit path as a mount-table key: absolute, normalized, without a trailing "/".
bool s_bMountKey(const char* unitPath, std::string& key) {
  if (!s_bNormalize(unitPath, key)) return false;
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  return true;
}

// The mount whose point holds the normalized unit path, with the rest of the path after the
// point (without its leading "/"; the trailing "/" kept). Null when none. Caller holds
// s_mountMutex.
std::shared_ptr<MountState> s_pFindMountLocked(const std::string& unit, std::string& rest) {
  for (auto it = s_mounts.rbegin(); it != s_mounts.rend(); ++it) {
    const std::string& point = it->first;
    if (unit.compare(0, point.size(), point) != 0) continue;
    if (unit.size() == point.size()) {
      rest.clear();
      return it->second;
    }
    if (unit[point.size()] == '/') {
      rest = unit.substr(point.size() + 1);
      return it->second;
    }
  }
  return nullptr;
}

std::shared_ptr<MountState> s_pFindMount(const std::string& unit, std::string& rest) {
  if (s_mountCount.load() == 0) return nullptr;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  return s_pFindMountLocked(unit, rest);
}

// Appends the components of rest to host, each matched without regard to letter case against
// what the folder holds (an exact name first). Once a component is missing the rest is
// appended as given, so that a new file or folder gets the name the unit asked for.
void s_vAppendCaseless(std::string& host, const std::string& rest) {
  bool bExisting = true;
  size_t start = 0;
  while (start < rest.size()) {
    size_t slash = rest.find('/', start);
    std::string name = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    start = (slash == std::string::npos) ? rest.size() : slash + 1;
    if (name.empty()) continue;
    std::string exact = host + "/" + name;
    struct stat st;
    if (bExisting && lstat(exact.c_str(), &st) != 0) {
      bExisting = false;
      if (DIR* dir = opendir(host.c_str())) {
        while (struct dirent* entry = readdir(dir)) {
          if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            name = entry->d_name;
            bExisting = true;
            break;
          }
        }
        closedir(dir);
      }
    }
    host += "/";
    host += name;
  }
  if (!rest.empty() && rest.back() == '/') host.push_back('/');
}

// Host path of a unit path below a mount point; -1 when the path is below none, else TRUE or
// FALSE (with errno) as HOSTFS_bResolve answers.
int s_iResolveMounted(const std::string& unit, char* out, size_t outSize) {
  std::string rest;
  std::shared_ptr<MountState> mount = s_pFindMount(unit, rest);
  if (mount == nullptr) return -1;
  std::string host = mount->hostDir;
  s_vAppendCaseless(host, rest);
  if (out == nullptr || host.size() + 1 > PATH_MAX || host.size() + 1 > outSize) {
    errno = ENAMETOOLONG;
    return FALSE;
  }
  memcpy(out, host.c_str(), host.size() + 1);
  return TRUE;
}

// TRUE (errno EROFS) when the unit path lies below a read-only mount.
bool s_bRefuseWrite(const char* unitPath) {
  if (s_mountCount.load() == 0) return false;
  std::string unit;
  if (!s_bNormalize(unitPath, unit)) return false;
  std::string rest;
  std::shared_ptr<MountState> mount = s_pFindMount(unit, rest);
  if (mount == nullptr || !mount->bReadOnly) return false;
  errno = EROFS;
  return true;
}

bool s_bWritesTo(const char* mode) {
  return mode != nullptr && (strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr || strchr(mode, '+') != nullptr);
}

// A counting stream below a mount, over a descriptor of its own.
struct CardStream {
  int fd;
  std::shared_ptr<MountState> mount;
};

ssize_t s_cardRead(void* cookie, char* buffer, size_t size) {
  s_streamReads++;
  return read(static_cast<CardStream*>(cookie)->fd, buffer, size);
}

ssize_t s_cardWrite(void* cookie, const char* buffer, size_t size) {
  auto* stream = static_cast<CardStream*>(cookie);
  s_streamWrites++;
  size_t allowed = size;
  {
    std::lock_guard<std::mutex> lock(s_mountMutex);
    S64 budget = stream->mount->s64Budget;
    if (budget >= 0 && static_cast<U64>(budget) < allowed) allowed = static_cast<size_t>(budget);
  }
  // A cookie stream's writer reports an error as 0 bytes written, never as a negative count:
  // the C library adds a negative count to what it still has to copy and reads past the
  // caller's data.
  if (allowed == 0 && size > 0) {
    errno = ENOSPC;
    return 0;
  }
  ssize_t written = write(stream->fd, buffer, allowed);
  if (written <= 0) return 0;
  {
    std::lock_guard<std::mutex> lock(s_mountMutex);
    if (stream->mount->s64Budget >= 0) stream->mount->s64Budget -= written;
  }
  return written;
}

int s_cardSeek(void* cookie, off64_t* position, int whence) {
  if (!(whence == SEEK_CUR && *position == 0)) s_streamSeeks++;
  off64_t result = lseek64(static_cast<CardStream*>(cookie)->fd, *position, whence);
  if (result < 0) return -1;
  *position = result;
  return 0;
}

int s_cardClose(void* cookie) {
  auto* stream = static_cast<CardStream*>(cookie);
  int result = close(stream->fd);
  delete stream;
  return result;
}

FILE* s_pOpenCardStream(const char* host, const char* mode, const std::shared_ptr<MountState>& mount) {
  int flags = 0;
  switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  if (strchr(mode, '+') != nullptr) flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
  if (strchr(mode, 'x') != nullptr) flags |= O_EXCL;
  int fd = open(host, flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto* stream = new CardStream{fd, mount};
  cookie_io_functions_t functions = {s_cardRead, s_cardWrite, s_cardSeek, s_cardClose};
  char cookieMode[4] = {mode[0], strchr(mode, '+') != nullptr ? '+' : '\0', '\0', '\0'};
  FILE* file = fopencookie(stream, cookieMode, functions);
  if (file == nullptr) {
    int saved = errno;
    close(fd);
    delete stream;
    errno = saved;
  }
  return file;
}

}  // namespace

BOOLEAN HOSTFS_bResolve(const char* unitPath, char* out, size_t outSize) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  std::string unit;
  if (!s_bNormalize(unitPath, unit)) return FALSE;
  int mounted = s_iResolveMounted(unit, out, outSize);
  if (mounted >= 0) return static_cast<BOOLEAN>(mounted);
  size_t length = s_boardRoot.size() + (unit == "/" ? 0 : unit.size());
  if (length == 0) length = 1;  // the board folder is "/" itself
  if (out == nullptr || length + 1 > PATH_MAX || length + 1 > outSize) {
    errno = ENAMETOOLONG;
    return FALSE;
  }
  if (s_boardRoot.empty()) {
    memcpy(out, unit.data(), unit.size());
    out[unit.size()] = '\0';
  } else {
    memcpy(out, s_boardRoot.data(), s_boardRoot.size());
    size_t tail = (unit == "/") ? 0 : unit.size();
    memcpy(out + s_boardRoot.size(), unit.data(), tail);
    out[s_boardRoot.size() + tail] = '\0';
  }
  return TRUE;
}

const char* HOSTFS_pcBoardRoot(void) {
  s_vSettings();
  return s_boardRootShown.c_str();
}

void HOSTFS_vReadSettings(void) {
  s_vSettings();
  s_vReadSettingsNow();
}

void HOSTFS_vInit(void) {
  static const char* const folders[] = {"/host", "/usr/tolvin", "/tmp", "/etc/network"};
  s_vSettings();
  if (!s_boardRoot.empty() && !s_bMakeFolders(s_boardRoot)) {
    log_me("hostfs: cannot create %s: %s", s_boardRoot.c_str(), strerror(errno));
    return;
  }
  for (const char* folder : folders) {
    std::string path = s_boardRoot + folder;
    if (!s_bMakeFolders(path)) log_me("hostfs: cannot create %s: %s", path.c_str(), strerror(errno));
  }
}

FILE* HOSTFS_fopen(const char* path, const char* mode) {
  if (s_bWritesTo(mode) && s_bRefuseWrite(path)) return nullptr;
  char host[PATH_MAX];
  if (!s_bResolve(path, host)) return nullptr;
  if (s_bStreamHooks.load() && mode != nullptr) {
    std::string unit;
    std::string rest;
    std::shared_ptr<MountState> mount = s_bNormalize(path, unit) ? s_pFindMount(unit, rest) : nullptr;
    if (mount != nullptr) return s_pOpenCardStream(host, mode, mount);
  }
  return fopen(host, mode);
}

int HOSTFS_open(const char* path, int flags, mode_t mode) {
  std::string unit;
  if (!s_bNormalize(path, unit)) return -1;
  const HOSTFS_DEVICE* device = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_deviceMutex);
    auto it = s_claims.find(unit);
    if (it != s_claims.end()) device = it->second;
  }
  if (device != nullptr) {
    if (device->pfnOpen == nullptr) {
      errno = ENODEV;
      return -1;
    }
    int fd = device->pfnOpen(unit.c_str(), flags);
    if (fd >= 0) {
      std::lock_guard<std::mutex> lock(s_deviceMutex);
      s_deviceFds[fd] = device;
    }
    return fd;
  }
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 && s_bRefuseWrite(path)) return -1;
  char host[PATH_MAX];
  return s_bResolve(path, host) ? open(host, flags, mode) : -1;
}

DIR* HOSTFS_opendir(const char* path) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? opendir(host) : nullptr;
}

int HOSTFS_stat(const char* path, struct stat* st) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? stat(host, st) : -1;
}

int HOSTFS_lstat(const char* path, struct stat* st) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? lstat(host, st) : -1;
}

int HOSTFS_access(const char* path, int how) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? access(host, how) : -1;
}

int HOSTFS_mkdir(const char* path, mode_t mode) {
  if (s_bRefuseWrite(path)) return -1;
  char host[PATH_MAX];
  return s_bResolve(path, host) ? mkdir(host, mode) : -1;
}

int HOSTFS_rmdir(const char* path) {
  if (s_bRefuseWrite(path)) return -1;
  char host[PATH_MAX];
  return s_bResolve(path, host) ? rmdir(host) : -1;
}

int HOSTFS_rename(const char* from, const char* to) {
  if (s_bRefuseWrite(from) || s_bRefuseWrite(to)) return -1;
  char hostFrom[PATH_MAX];
  char hostTo[PATH_MAX];
  if (!s_bResolve(from, hostFrom) || !s_bResolve(to, hostTo)) return -1;
  return rename(hostFrom, hostTo);
}

int HOSTFS_unlink(const char* path) {
  if (s_bRefuseWrite(path)) return -1;
  char host[PATH_MAX];
  return s_bResolve(path, host) ? unlink(host) : -1;
}

int HOSTFS_truncate(const char* path, off_t length) {
  if (s_bRefuseWrite(path)) return -1;
  char host[PATH_MAX];
  return s_bResolve(path, host) ? truncate(host, length) : -1;
}

void HOSTFS_vClaimDevice(const char* unitPath, const HOSTFS_DEVICE* ops) {
  std::string unit;
  if (unitPath == nullptr || unitPath[0] == '\0' || strnlen(unitPath, PATH_MAX) >= PATH_MAX) return;
  // Claims are unit paths from the root, whatever the working folder.
  s_vApplyComponents(unit, unitPath);
  if (unit.empty()) unit = "/";
  std::lock_guard<std::mutex> lock(s_deviceMutex);
  if (ops == nullptr) {
    s_claims.erase(unit);
  } else {
    s_claims[unit] = ops;
  }
}

int HOSTFS_close(int fd) {
  const HOSTFS_DEVICE* device = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_deviceMutex);
    auto it = s_deviceFds.find(fd);
    if (it != s_deviceFds.end()) {
      device = it->second;
      s_deviceFds.erase(it);
    }
  }
  if (device != nullptr && device->pfnClose != nullptr) return device->pfnClose(fd);
  return close(fd);
}

namespace {
// Read and write hooks of the devices that have them (most devices hand out descriptors that
// read and write by themselves).
std::map<const HOSTFS_DEVICE*, const HOSTFS_DEVICE_IO*>& s_deviceIo =
    *new std::map<const HOSTFS_DEVICE*, const HOSTFS_DEVICE_IO*>;

const HOSTFS_DEVICE_IO* s_pIoOf(int fd) {
  std::lock_guard<std::mutex> lock(s_deviceMutex);
  auto it = s_deviceFds.find(fd);
  if (it == s_deviceFds.end()) return nullptr;
  auto io = s_deviceIo.find(it->second);
  return io == s_deviceIo.end() ? nullptr : io->second;
}
}  // namespace

void HOSTFS_vSetDeviceIo(const HOSTFS_DEVICE* ops, const HOSTFS_DEVICE_IO* io) {
  if (ops == nullptr) return;
  std::lock_guard<std::mutex> lock(s_deviceMutex);
  if (io == nullptr) {
    s_deviceIo.erase(ops);
  } else {
    s_deviceIo[ops] = io;
  }
}

ssize_t HOSTFS_read(int fd, void* buffer, size_t count) {
  const HOSTFS_DEVICE_IO* io = s_pIoOf(fd);
  if (io != nullptr && io->pfnRead != nullptr) return io->pfnRead(fd, buffer, count);
  return read(fd, buffer, count);
}

ssize_t HOSTFS_write(int fd, const void* buffer, size_t count) {
  const HOSTFS_DEVICE_IO* io = s_pIoOf(fd);
  if (io != nullptr && io->pfnWrite != nullptr) return io->pfnWrite(fd, buffer, count);
  return write(fd, buffer, count);
}

int HOSTFS_ioctl(int fd, unsigned long request, void* argument) {
  const HOSTFS_DEVICE* device = s_pDeviceOf(fd);
  if (device == nullptr) return ioctl(fd, request, argument);
  if (device->pfnIoctl == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  return device->pfnIoctl(fd, request, argument);
}

void* HOSTFS_mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  const HOSTFS_DEVICE* device = (fd >= 0) ? s_pDeviceOf(fd) : nullptr;
  if (device == nullptr) return mmap(address, length, protection, flags, fd, offset);
  if (device->pfnMmap == nullptr) {
    errno = ENODEV;
    return MAP_FAILED;
  }
  return device->pfnMmap(address, length, protection, flags, fd, offset);
}

void HOSTFS_vAttachMedia(const char* unitDevice, const char* hostDir, BOOLEAN bReadOnly, const HOSTFS_VOLUME* volume) {
  std::string key;
  if (hostDir == nullptr || !s_bMountKey(unitDevice, key)) return;
  Medium medium;
  medium.hostDir = hostDir;
  while (medium.hostDir.size() > 1 && medium.hostDir.back() == '/') medium.hostDir.pop_back();
  medium.bReadOnly = bReadOnly != FALSE;
  if (volume != nullptr) medium.volume = *volume;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  s_media[key] = medium;
}

void HOSTFS_vDetachMedia(const char* unitDevice) {
  std::string key;
  if (!s_bMountKey(unitDevice, key)) return;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  s_media.erase(key);
}

int HOSTFS_mount(const char* source, const char* target, const char* fstype, unsigned long flags, const void* data) {
  (void)data;
  std::string device;
  std::string point;
  if (!s_bMountKey(source, device) || !s_bMountKey(target, point)) return -1;
  if (fstype == nullptr || strcmp(fstype, "msdos") != 0) {
    errno = ENODEV;
    return -1;
  }
  // The device file must be there, as the kernel's block device would be.
  struct stat st;
  if (HOSTFS_stat(source, &st) != 0) return -1;
  struct stat pointStat;
  if (HOSTFS_stat(target, &pointStat) != 0) return -1;
  if (!S_ISDIR(pointStat.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  std::lock_guard<std::mutex> lock(s_mountMutex);
  auto medium = s_media.find(device);
  if (medium == s_media.end()) {
    errno = ENXIO;
    return -1;
  }
  if (s_mounts.count(point) != 0) {
    errno = EBUSY;
    return -1;
  }
  bool bReadOnly = (flags & MS_RDONLY) != 0;
  if (medium->second.bReadOnly && !bReadOnly) {
    errno = EROFS;
    return -1;
  }
  auto mount = std::make_shared<MountState>();
  mount->hostDir = medium->second.hostDir;
  mount->unitDevice = device;
  mount->bReadOnly = bReadOnly;
  mount->volume = medium->second.volume;
  s_mounts[point] = mount;
  s_mountCount.store(static_cast<int>(s_mounts.size()));
  return 0;
}

int HOSTFS_umount(const char* target) {
  std::string point;
  if (!s_bMountKey(target, point)) return -1;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  auto it = s_mounts.find(point);
  if (it == s_mounts.end()) {
    errno = EINVAL;
    return -1;
  }
  auto busy = s_umountBusy.find(point);
  if (busy != s_umountBusy.end() && busy->second > 0) {
    if (--busy->second == 0) s_umountBusy.erase(busy);
    errno = EBUSY;
    return -1;
  }
  s_mounts.erase(it);
  s_mountCount.store(static_cast<int>(s_mounts.size()));
  return 0;
}

BOOLEAN HOSTFS_bIsMounted(const char* target) {
  std::string point;
  if (!s_bMountKey(target, point)) return FALSE;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  return s_mounts.count(point) != 0 ? TRUE : FALSE;
}

int HOSTFS_statvfs(const char* path, struct statvfs* st) {
  char host[PATH_MAX];
  if (st == nullptr) {
    errno = EFAULT;
    return -1;
  }
  if (!s_bResolve(path, host) || statvfs(host, st) != 0) return -1;
  std::string unit;
  std::string rest;
  std::shared_ptr<MountState> mount = s_bNormalize(path, unit) ? s_pFindMount(unit, rest) : nullptr;
  if (mount == nullptr) return 0;
  // The card's own geometry: one block size, counts in it, the total at most 32 GiB.
  const U64 unitBytes = st->f_frsize != 0 ? st->f_frsize : st->f_bsize;
  U64 totalBytes = static_cast<U64>(st->f_blocks) * unitBytes;
  U64 freeBytes = static_cast<U64>(st->f_bfree) * unitBytes;
  U64 blockSize = mount->volume.u32BlockSize != 0 ? mount->volume.u32BlockSize : st->f_bsize;
  if (mount->volume.u64SizeKB != 0) totalBytes = mount->volume.u64SizeKB * 1024;
  if (mount->volume.u64FreeKB != 0) freeBytes = mount->volume.u64FreeKB * 1024;
  const U64 cap = 32ULL << 30;
  if (mount->volume.u64SizeKB == 0 && totalBytes > cap) totalBytes = cap;
  if (freeBytes > totalBytes) freeBytes = totalBytes;
  st->f_bsize = blockSize;
  st->f_frsize = blockSize;
  if (blockSize != 0) {
    st->f_blocks = totalBytes / blockSize;
    st->f_bfree = freeBytes / blockSize;
    st->f_bavail = st->f_bfree;
  }
  return 0;
}

void HOSTFS_vSetUmountBusy(const char* target, U32 times) {
  std::string point;
  if (!s_bMountKey(target, point)) return;
  std::lock_guard<std::mutex> lock(s_mountMutex);
  if (times == 0) {
    s_umountBusy.erase(point);
  } else {
    s_umountBusy[point] = times;
  }
}

void HOSTFS_vSetStreamHooks(BOOLEAN bOn) { s_bStreamHooks.store(bOn != FALSE); }

void HOSTFS_vSetFreeBytes(const char* target, S64 bytes) {
  std::string point;
  if (!s_bMountKey(target, point)) return;
  s_bStreamHooks.store(true);
  std::lock_guard<std::mutex> lock(s_mountMutex);
  auto it = s_mounts.find(point);
  if (it != s_mounts.end()) it->second->s64Budget = bytes < 0 ? -1 : bytes;
}

HOSTFS_STREAM_COUNTS HOSTFS_StreamCounts(void) {
  return HOSTFS_STREAM_COUNTS{s_streamReads.load(), s_streamWrites.load(), s_streamSeeks.load()};
}

void HOSTFS_vResetMounts(void) {
  std::lock_guard<std::mutex> lock(s_mountMutex);
  s_media.clear();
  s_mounts.clear();
  s_umountBusy.clear();
  s_mountCount.store(0);
  s_bStreamHooks.store(false);
}
