// Test doubles of the live-charting modules' neighbours and helpers that write point logs and
// index files from their documented byte layouts.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// Installs the doubles of the live-charting modules' neighbours in other areas (LIVEMAP_SEAMS):
// clocks the test sets (g_live.ms, g_live.seconds), data-store items from g_live.items, silent
// layer menus and g_live.freeKB as the volumes' free space. Resets them to their defaults first;
// the community tiles and the shoreline are the real modules' (none until a card brings them).
struct LiveDoubles {
  U32 ms = 1000;
  U32 seconds = 1797206400;  // 2026-12-14 00:00:00 UTC
  std::vector<std::pair<std::string, U32>> items;  // valid data-store items
  U32 freeKB[3] = {100000, 100000, 100000};  // internal, card 0, card 1
  U32 msStepPerRead = 0;                     // the clock moves this much at every read
};
extern LiveDoubles g_live;
void LIVE_vInstallDoubles(void);
// The installed table, for tests that double further neighbours (reset by LIVE_vInstallDoubles).
struct LIVEMAP_SEAMS;
LIVEMAP_SEAMS& LIVE_Seams(void);

// Unit paths resolved into the test's board folder; whole-file helpers.
std::string LIVE_sHostPath(const std::string& unitPath);
void LIVE_vMakeDirs(const std::string& unitPath);
void LIVE_vRemoveTree(const std::string& unitPath);
std::vector<U8> LIVE_ReadFile(const std::string& unitPath);
void LIVE_vWriteFile(const std::string& unitPath, const std::vector<U8>& bytes);
bool LIVE_bExists(const std::string& unitPath);
std::vector<std::string> LIVE_ListDir(const std::string& unitPath);

// Little-endian byte writers for hand-made fixtures.
void LIVE_vPutU32(std::vector<U8>& out, U32 v);
void LIVE_vPutF32(std::vector<U8>& out, float f);
void LIVE_vPutF64(std::vector<U8>& out, double d);

struct LivePoint {
  double lat, lon;
  float depth;
  U32 tick;
  float hardness, weed;
};
// A closed log: version (10 or 11), time, its box from the points (or the box given when
// points is empty and boxOverride is set), checksum, count, the sample fields and the points with
// only the fields the mask names.
std::vector<U8> LIVE_MakeLog(U32 version, U32 timeStamp, const std::vector<LivePoint>& points, U8 sampleFields = 7,
                             U32 countOverride = 0xFFFFFFFEu);
// The checksum the header carries.
U32 LIVE_u32Checksum(U32 ts, double latMin, double latMax, double longMin, double longMax);
