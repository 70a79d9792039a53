#include "board/host/hostfs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/log_me.h"

namespace {

const char* const s_kDefaultBoard = "board";
const char* const s_kDefaultCwd = "/usr/tolvin";

// The board folder as an absolute host path without a trailing "/" ("" when it is "/" itself),
// and the unit's working folder as a normalized unit path ("" for "/").
std::string s_boardRoot;
std::string s_boardRootShown;
std::string s_unitCwd;
std::once_flag s_settingsOnce;

std::mutex s_deviceMutex;
std::map<std::string, const HOSTFS_DEVICE*> s_claims;
std::map<int, const HOSTFS_DEVICE*> s_deviceFds;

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

}  // namespace

BOOLEAN HOSTFS_bResolve(const char* unitPath, char* out, size_t outSize) {
  if (out != nullptr && outSize > 0) out[0] = '\0';
  std::string unit;
  if (!s_bNormalize(unitPath, unit)) return FALSE;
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
  static const char* const folders[] = {"/host", "/usr/tolvin", "/tmp"};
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
  char host[PATH_MAX];
  return s_bResolve(path, host) ? fopen(host, mode) : nullptr;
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
  char host[PATH_MAX];
  return s_bResolve(path, host) ? mkdir(host, mode) : -1;
}

int HOSTFS_rmdir(const char* path) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? rmdir(host) : -1;
}

int HOSTFS_rename(const char* from, const char* to) {
  char hostFrom[PATH_MAX];
  char hostTo[PATH_MAX];
  if (!s_bResolve(from, hostFrom) || !s_bResolve(to, hostTo)) return -1;
  return rename(hostFrom, hostTo);
}

int HOSTFS_unlink(const char* path) {
  char host[PATH_MAX];
  return s_bResolve(path, host) ? unlink(host) : -1;
}

int HOSTFS_truncate(const char* path, off_t length) {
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
