// File-system helpers: directory listings with full names, sizes and a directory flag, file
// sizes and attributes, the end-of-file test, the background "sync" thread, and two
// number-text helpers. Paths are unit paths (resolved into the board folder by the host
// layer). The root folder of the unit's own files is L_UTILS_cpGetPathnamePtr (l_utils.h).
#pragma once

#include <cstdio>
#include <dirent.h>

#include "base/types.h"

constexpr U32 FS_NAME_SIZE = 256;
constexpr U8 FS_ATTR_DIRECTORY = 16;
constexpr U8 FS_ATTR_MISSING = 255;

struct TOLVIN_DIRENT {
  char full_name[FS_NAME_SIZE];  // "%s/%s": directory path, slash, entry name
  struct dirent* pDirent;        // its d_name is the bare name
  U32 size;                      // file size in bytes (0xFFFFFFFF above 4 GiB)
  U8 attr;                       // FS_ATTR_DIRECTORY or 0
};

struct TOLVIN_DIR {
  char name[FS_NAME_SIZE];  // the directory path given to FS_OpenDir
  DIR* pDir;
  TOLVIN_DIRENT mdirent;  // the entry returned by the last FS_ReadDir
};
typedef TOLVIN_DIR FS_DIR;

// Opens a directory; null when it cannot be opened or its path does not fit (logged).
TOLVIN_DIR* FS_OpenDir(const char* path);
// The next entry other than "." and ".." (the directory's own mdirent, valid until the next
// call); null at the end, for a null dir, and when stat fails with an error other than
// EOVERFLOW. Entries whose full name does not fit are skipped with a log line.
TOLVIN_DIRENT* FS_ReadDir(TOLVIN_DIR* dir);
void FS_RewindDir(TOLVIN_DIR* dir);
void FS_CloseDir(TOLVIN_DIR* dir);
// Copies the bare entry name (at most FS_NAME_SIZE bytes with its terminator).
void FS_DirEnt2Name(const TOLVIN_DIRENT* entry, char* buffer);
void FS_DirEnt2Attr(const TOLVIN_DIRENT* entry, U8* attrOut);
U32 FS_DirEnt2Size(const TOLVIN_DIRENT* entry);

// Size of an open stream; the position is kept. 0xFFFFFFFF when a seek fails.
U32 FS_GetFileSize(FILE* file);
// FS_ATTR_MISSING when stat fails, FS_ATTR_DIRECTORY for a directory, 0 otherwise.
U8 FS_GetFileAttributes(const char* path);
// Unlinks the file and then flushes the board's file system at once. 0, or -1 when the file
// cannot be removed.
int FS_Remove(const char* path);

// 1 at the end of the stream, else 0 (the position stays where it was).
int LS_feof(FILE* file);
// Closes the stream and asks the "sync" thread for a flush; the close result.
int LS_fclose(FILE* file);
// Asks the "sync" thread for a flush.
void LS_sync(void);
// Flushes the board's file system at once (the flush FS_Remove makes).
void FS_vSyncNow(void);
// Starts the "sync" thread once; later calls do nothing.
void LS_sync_vInit(void);

// Writes value in radix 2..36 (capital letters above 9, a leading minus for negatives) and a
// terminating zero; an empty text for any other radix. Returns text.
char* itoa(int value, char* text, int radix);
// Reads a number in the unit's hexadecimal reading: '0'..'9' count 0..9, letters of either case
// 10 upwards by their place in the alphabet; stops at the first other character.
S32 atoh(const char* text);

// Operating-system hooks of a file-system layer this build does not use.
void FS_X_OS_Lock(void);
void FS_X_OS_Unlock(void);
U32 FS_X_OS_GetDate(void);
U32 FS_X_OS_GetTime(void);
int FS_X_OS_Init(void);
int FS_X_OS_Exit(void);

// Test seams: the flush the "sync" thread and FS_Remove perform (default: syncfs of the board
// folder) and the sleep of the "sync" thread in milliseconds (default: L_CLOCK_Sleep). Null
// restores the default. Set them before LS_sync_vInit.
void FS_vSetSyncHooks(void (*pfnSync)(void), void (*pfnSleep)(U32 milliseconds));
