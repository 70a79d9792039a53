// Card and internal storage paths: the root folder of a device ("/mnt/mmc0/" for card slot 0,
// "/usr/tolvin/" for the internal data folder), file names glued onto it, and extension tests.
// Paths are 8-bit, "/"-separated unit paths. Every path made here is one block of
// U_FILE_PATH_BLOCK bytes from the block pools, freed by the caller with H_MEMORY_vFree.
#pragma once

#include "base/types.h"

// A path block: 126 characters and the terminator.
constexpr U32 U_FILE_PATH_BLOCK = 127;
constexpr U32 U_FILE_PATH_MAX_CHARS = U_FILE_PATH_BLOCK - 1;

// The root folder of a device and unit:
//   "mmc", n   -> "/mnt/mmc<n>/"
//   "mvn", 0   -> "/usr/tolvin/"
//   "mvn", n   -> "/usr/tolvin/data<n>/"
//   name, n    -> "/usr/tolvin/<name><n>/"
// where <n> is the character '0' + n. Null for a null name or a result over 126 characters.
char* U_FILE_psCreateDeviceName(const char* psDevice, int numUnit);

// psDevice immediately followed by psFileName (roots end in "/"); null for a null argument or
// a result over 126 characters.
char* U_FILE_psComposeFileName(const char* psDevice, const char* psFileName);

// TRUE when the name ends in "." and the extension, letters compared without regard to case;
// FALSE for an empty extension or a name not longer than the extension.
BOOLEAN U_FILE_bCheckExtension(const char* pcFileName, const char* pcExtension);

// Appends "." and the extension in place (the caller's buffer must have room).
void U_FILE_vAddExtension(char* pcFileName, const char* pcExtension);

// Copies the part after the last "/" (or the whole text) into pShortName.
void U_FILE_vIsolateFileName(const char* pcFullName, char* pShortName);

// Cuts a path in place to its device: a relative path stays; "/mnt…" is cut just after the
// first decimal digit that follows (unchanged without one); any other absolute path becomes "/".
void U_FILE_vMarkDeviceName(char* pFileName);
