// The unit's file system on the host: every path the unit uses ("/usr/tolvin/…", "/tmp/…",
// "/dev/…", "/mnt/mmc0/…") is a path on the unit, resolved at the system-call boundary to
// "$TOLVIN_BOARD/<path>" inside the board folder. The wrappers below take unit paths and
// otherwise behave as the libc calls of the same name (results and errno).
#pragma once

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "core/types.h"

// Resolves a unit path to a host path inside the board folder. "." and ".." are resolved
// lexically and never climb above the board folder; a relative path is taken from the unit's
// working folder ("TOLVIN_CWD", else "/usr/tolvin"). A trailing "/" is kept. Refuses (FALSE,
// errno set, out untouched beyond its first byte) a null path (EFAULT), an empty one (ENOENT),
// and a path or result that does not fit PATH_MAX or outSize (ENAMETOOLONG): a result is never
// cut.
BOOLEAN HOSTFS_bResolve(const char* unitPath, char* out, size_t outSize);

// The board folder as an absolute host path without a trailing "/" ("TOLVIN_BOARD", else
// "board" in the current directory), read once.
const char* HOSTFS_pcBoardRoot(void);

// Test seam: reads "TOLVIN_BOARD" and "TOLVIN_CWD" again (call while no other thread uses
// the file system).
void HOSTFS_vReadSettings(void);

// Creates the board folder, its "host/" and the folders the unit has at power-on
// ("/usr/tolvin", "/tmp"). Logs what it cannot create.
void HOSTFS_vInit(void);

// Wrappers with the libc signatures; paths are unit paths.
FILE* HOSTFS_fopen(const char* path, const char* mode);
int HOSTFS_open(const char* path, int flags, mode_t mode = 0);
DIR* HOSTFS_opendir(const char* path);
int HOSTFS_stat(const char* path, struct stat* st);
int HOSTFS_lstat(const char* path, struct stat* st);
int HOSTFS_access(const char* path, int how);
int HOSTFS_mkdir(const char* path, mode_t mode);
int HOSTFS_rmdir(const char* path);
int HOSTFS_rename(const char* from, const char* to);
int HOSTFS_unlink(const char* path);
int HOSTFS_truncate(const char* path, off_t length);

// Host device objects. A device claims a unit path ("/dev/fb0", …); HOSTFS_open of that path
// calls the device's open hook, which returns a descriptor of its choice (a memfd, a pipe end,
// a pseudo-terminal, …) or -1 with errno. Until HOSTFS_close, the descriptor's close, ioctl and
// mmap go to the device's hooks; a hook left null means libc close, ENOTTY for ioctl and
// ENODEV for mmap. Descriptors no device opened go to libc.
struct HOSTFS_DEVICE {
  int (*pfnOpen)(const char* unitPath, int flags);
  int (*pfnClose)(int fd);
  int (*pfnIoctl)(int fd, unsigned long request, void* argument);
  void* (*pfnMmap)(void* address, size_t length, int protection, int flags, int fd, off_t offset);
};

// Claims a unit path ("." and ".." resolved, relative to "/" if relative) for a device; a null
// ops removes the claim. ops must outlive the claim and every descriptor it opened.
void HOSTFS_vClaimDevice(const char* unitPath, const HOSTFS_DEVICE* ops);

int HOSTFS_close(int fd);
int HOSTFS_ioctl(int fd, unsigned long request, void* argument);
void* HOSTFS_mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);
