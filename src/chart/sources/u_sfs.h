// The fishing-area card lake list: a fishing-area prediction card carries "lakes/lakelist.txt"
// (one lake a line: name and four corner points) and one folder per lake in "lakes". The list
// is loaded from one card or from both cards merged, each lake tied to its folder (checked
// against the grid origin in the folder's "grid.txt"), and answers the navigation task's lake
// dialogs and the lake-list accessors of u_chart_generic_lakes.
#pragma once

#include <cstddef>

#include "base/types.h"

enum U_SFS_CARD_LOCATION : U32 { SFS_MMC0 = 0, SFS_MMC1 = 1, SFS_BOTH = 2 };

struct QBLakeListItem {
  char cLakeName[128];  // "[" and "]" in the first 40 characters read as "-"
  char cPath[20];       // "/mnt/mmc%d/lakes"
  char cLakeDir[20];    // the lake's folder in cPath
  double dLon1, dLat1, dLon2, dLat2, dLon3, dLat3, dLon4, dLat4;
};

BOOLEAN U_SFS_bIsBiteplannerCard(U32 u32Slot);
BOOLEAN U_SFS_bLoadLakeList(U32 eLocation);
S32 U_SFS_s32ExistingLakeIndex(const char* pcText, S32 s32Index);
BOOLEAN U_SFS_bIsRecordValid(U32 u32Index);
const char* U_SFS_pGetLakeName(U32 u32Index);
const char* U_SFS_pGetPath(U32 u32Index);
const char* U_SFS_pGetLakeDirectory(U32 u32Index);
U32 U_SFS_u32NumberOfRecords(void);

// One list line into a record (name, corners); the fuzz target's entry.
void U_SFS_vParseLine(const char* pcLine, QBLakeListItem* pItem);
// The grid origin of a lake's "grid.txt" (easting line 3, northing line 4, zone line 6) from
// its text; FALSE when a line is missing.
BOOLEAN U_SFS_bParseGrid(const char* pcText, size_t uLength, double* pdEasting, double* pdNorthing, S32* ps32Zone);

// The fishing-area search's UTM conversion (to degrees), and a seam for tests (null restores).
void Sfs_vUTMtoLatLon(double dEasting, double dNorthing, S32 s32Zone, double* pdLat, double* pdLon);
typedef void (*U_SFS_UTM_TO_LATLON)(double dEasting, double dNorthing, S32 s32Zone, double* pdLat, double* pdLon);
void U_SFS_vSetUTMtoLatLon(U_SFS_UTM_TO_LATLON pfn);
