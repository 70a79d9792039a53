// The unit's file system on the host: every path the unit uses ("/usr/tolvin/…", "/tmp/…",
// "/dev/…", "/mnt/mmc0/…") is a path on the unit, resolved at the system-call boundary to
// "$TOLVIN_BOARD/<path>" inside the board folder. The wrappers below take unit paths and
// otherwise behave as the libc calls of the same name (results and errno).
#pragma once

#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "base/types.h"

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

// Read and write hooks of a device whose descriptors do not read and write by themselves
// (a simulated device that answers each transfer): HOSTFS_read and HOSTFS_write of a
// descriptor that device opened go to the hooks, every other descriptor to libc. A null io
// removes the hooks; io must outlive the device's descriptors.
struct HOSTFS_DEVICE_IO {
  ssize_t (*pfnRead)(int fd, void* buffer, size_t count);
  ssize_t (*pfnWrite)(int fd, const void* buffer, size_t count);
};
void HOSTFS_vSetDeviceIo(const HOSTFS_DEVICE* ops, const HOSTFS_DEVICE_IO* io);
ssize_t HOSTFS_read(int fd, void* buffer, size_t count);
ssize_t HOSTFS_write(int fd, const void* buffer, size_t count);

int HOSTFS_close(int fd);
int HOSTFS_ioctl(int fd, unsigned long request, void* argument);
void* HOSTFS_mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset);

// Card media and mounts. A card's block devices ("/dev/mmcblk0", "/dev/mmcblk0p1") are media
// attached by the host's SD slots with the host folder that holds the card's files. A mount
// binds a mount point ("/mnt/mmc0") to the medium's folder: names below a mount point resolve
// without regard to letter case (as on FAT), and below a read-only mount every write is
// refused with EROFS (root ignores file modes, so the host layer refuses itself).
struct HOSTFS_VOLUME {
  U64 u64SizeKB;     // 0: the host file system's total for the folder (capped at 32 GiB)
  U64 u64FreeKB;     // 0: the host file system's free space for the folder
  U32 u32BlockSize;  // 0: the host file system's block size
};
// Attaches (or replaces) the medium of a unit device path; a read-only medium mounts only
// read-only (a read-write mount fails with EROFS). volume may be null (all host values).
void HOSTFS_vAttachMedia(const char* unitDevice, const char* hostDir, BOOLEAN bReadOnly, const HOSTFS_VOLUME* volume);
void HOSTFS_vDetachMedia(const char* unitDevice);
// mount(2) on unit paths: source must be an attached medium whose device file exists
// (ENOENT otherwise), the type "msdos" (ENODEV otherwise), target an existing folder (ENOENT)
// not mounted yet (EBUSY). MS_RDONLY in flags mounts read-only. data is not used.
int HOSTFS_mount(const char* source, const char* target, const char* fstype, unsigned long flags, const void* data);
// umount(2): EINVAL when target is not a mount point, EBUSY while a busy fault is set.
int HOSTFS_umount(const char* target);
BOOLEAN HOSTFS_bIsMounted(const char* target);
// statvfs(3) on a unit path. Below a mount point: the medium's size, free space and block
// size where the attach gave them, else the host's values for its folder with the total
// capped at 32 GiB; f_bsize and f_frsize are equal.
struct statvfs;
int HOSTFS_statvfs(const char* path, struct statvfs* st);

// Fault switches and counters for tests.
// The next `times` unmounts of target fail with EBUSY.
void HOSTFS_vSetUmountBusy(const char* target, U32 times);
// Streams opened by HOSTFS_fopen below a mount point while the stream hooks are on are host
// streams that count their reads, writes and moving seeks (a position query is not counted)
// and obey the mount's write budget: at most `bytes` more bytes are written below target,
// then writes fail with ENOSPC (-1: no limit). Setting a budget turns the hooks on.
void HOSTFS_vSetStreamHooks(BOOLEAN bOn);
void HOSTFS_vSetFreeBytes(const char* target, S64 bytes);
struct HOSTFS_STREAM_COUNTS {
  U64 u64Reads;
  U64 u64Writes;
  U64 u64Seeks;
};
HOSTFS_STREAM_COUNTS HOSTFS_StreamCounts(void);
// Forgets every mount, medium, fault and budget and turns the stream hooks off.
void HOSTFS_vResetMounts(void);
