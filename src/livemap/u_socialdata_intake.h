// Intake of community tile archives: archives found in the card root and in the card's
// live-chart folder are moved into the tile folder and unpacked there with overwrite by our
// own ZIP reader (stored and deflated entries, local headers checked against the central
// directory, sizes and CRC-32 verified, entries of at most 8 MiB whose names are plain tile
// names). An archive is removed only after every entry was written and renamed into place; an
// archive that fails is logged and stays, and nothing of it is written. No shell, no program.
#pragma once

#include "base/types.h"

constexpr U32 SOCIALDATA_INTAKE_MAX_ENTRY = 8u * 1024u * 1024u;

// The whole intake of the card folders in SocialDataMng.
void U_SOCIALDATAMNG_vProcessZipFiles(void);
// Moves strPath + strFile into the tile folder (rename, else copy and delete).
void U_SOCIALDATAMNG_vMoveFileToBase(const char* strPath, const char* strFile);
// Unpacks the tile folder's archive strFile into the tile folder and removes it on success.
void U_SOCIALDATAMNG_vUnzipAndWipe(const char* strFile);

// Unpacks the archive at unit path pcArchive into folder pcFolder (ending in '/'): the number of
// tiles written, or -1 when the archive was refused (then nothing of it was written).
S32 U_SOCIALDATA_INTAKE_s32Unzip(const char* pcArchive, const char* pcFolder);
// A plain tile name: 5-128 characters of letters, digits, '_', '-', '.', not starting with '.',
// ending in "zrs" (either case).
BOOLEAN U_SOCIALDATA_INTAKE_bPlainTileName(const char* pcName, size_t len);
