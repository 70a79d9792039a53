#include "support/livemap_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "livemap/livemap_seams.h"
#include "core/store/h_database.h"

LiveDoubles g_live;

namespace {

// Returns the time before the step is added: with ms 1000 and a step of 5, reads give 1000, 1005
// and so on. A step lets a polling loop reach its timeout without real waiting.
U32 s_ms(void) {
  U32 now = g_live.ms;
  g_live.ms += g_live.msStepPerRead;
  return now;
}
BOOLEAN s_wall(struct timespec* now) {
  now->tv_sec = static_cast<time_t>(g_live.seconds);
  now->tv_nsec = 0;
  return TRUE;
}
BOOLEAN s_fetch(FOURCHARID id, U32* value, BOOLEAN* valid, DB_ATTRIBUTES*) {
  for (const auto& item : g_live.items) {
    // Packs the first four characters with the first in the low byte, so "ABCD" becomes
    // 0x44434241; item names therefore need four characters. The U8 casts stop a negative char
    // from spreading its sign into the higher bytes.
    FOURCHARID fid = static_cast<U32>(static_cast<U8>(item.first[0])) | static_cast<U32>(static_cast<U8>(item.first[1])) << 8 |
                     static_cast<U32>(static_cast<U8>(item.first[2])) << 16 |
                     static_cast<U32>(static_cast<U8>(item.first[3])) << 24;
    // The first match wins when a name is listed twice. Without a match the outputs stay untouched
    // and only the FALSE result tells.
    if (fid == id) {
      *value = item.second;
      if (valid != nullptr) *valid = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}
void s_nothing(void) {}
BOOLEAN s_volume(int device, VOL_INFO* info) {
  // Devices -1, 0 and 1 map to freeKB[0], [1] and [2]; the check keeps the index inside the array.
  if (device < -1 || device > 1) return FALSE;
  *info = VOL_INFO{};
  info->u32FreeKB = g_live.freeKB[device + 1];
  return TRUE;
}

LIVEMAP_SEAMS s_seams{};

}  // namespace

void LIVE_vInstallDoubles(void) {
  g_live = LiveDoubles();
  s_seams = LIVEMAP_SEAMS{};
  s_seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_ms;
  s_seams.GTIME_bGetTime = s_wall;
  s_seams.H_DATABASE_bFetchU32 = s_fetch;
  s_seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu = s_nothing;
  s_seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu = s_nothing;
  s_seams.T_MMC_bGetVolumeInfoFromDeviceIndex = s_volume;
  // The table has static storage, so the address handed over remains valid after this function
  // returns.
  LIVEMAP_vSetSeams(&s_seams);
}

LIVEMAP_SEAMS& LIVE_Seams(void) { return s_seams; }

std::string LIVE_sHostPath(const std::string& unitPath) {
  char out[PATH_MAX];
  // A path that cannot be resolved becomes an empty string, with which LIVE_ReadFile gives no
  // bytes and LIVE_bExists gives false.
  if (!HOSTFS_bResolve(unitPath.c_str(), out, sizeof out)) return "";
  return out;
}

void LIVE_vMakeDirs(const std::string& unitPath) {
  std::error_code ec;
  std::filesystem::create_directories(LIVE_sHostPath(unitPath), ec);
}

void LIVE_vRemoveTree(const std::string& unitPath) {
  std::error_code ec;
  std::filesystem::remove_all(LIVE_sHostPath(unitPath), ec);
}

// A missing file and an empty one both give an empty vector; LIVE_bExists tells them apart.
std::vector<U8> LIVE_ReadFile(const std::string& unitPath) {
  std::ifstream in(LIVE_sHostPath(unitPath), std::ios::binary);
  return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file but creates no folders, so LIVE_vMakeDirs must have made the parent
// first.
void LIVE_vWriteFile(const std::string& unitPath, const std::vector<U8>& bytes) {
  std::ofstream out(LIVE_sHostPath(unitPath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool LIVE_bExists(const std::string& unitPath) {
  std::error_code ec;
  return std::filesystem::exists(LIVE_sHostPath(unitPath), ec);
}

std::vector<std::string> LIVE_ListDir(const std::string& unitPath) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(LIVE_sHostPath(unitPath), ec))
    names.push_back(e.path().filename().string());
  // Directory order is unspecified, so sorting gives tests a stable list to compare.
  std::sort(names.begin(), names.end());
  return names;
}

void LIVE_vPutU32(std::vector<U8>& out, U32 v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<U8>(v >> (8 * i)));
}
void LIVE_vPutF32(std::vector<U8>& out, float f) {
  U32 v;
  memcpy(&v, &f, 4);
  LIVE_vPutU32(out, v);
}
void LIVE_vPutF64(std::vector<U8>& out, double d) {
  U64 v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<U8>(v >> (8 * i)));
}

U32 LIVE_u32Checksum(U32 ts, double latMin, double latMax, double longMin, double longMax) {
  // Each product is cut to a whole number before the 32-bit sum, which may wrap. A latMin of 45.5
  // gives 1917870.5 and adds 1917870, so rounding once at the end would give other results.
  return ts + static_cast<U32>(std::fabs(latMin) * 42151) + static_cast<U32>(std::fabs(latMax * 12113)) +
         static_cast<U32>(std::fabs(longMax) * 66165) + static_cast<U32>(std::fabs(longMin) * 54451);
}

std::vector<U8> LIVE_MakeLog(U32 version, U32 ts, const std::vector<LivePoint>& points, U8 fields, U32 countOverride) {
  // The limits start reversed so that the first point replaces all four. With no points they stay
  // reversed, and both the header and the checksum carry them that way.
  double latMax = -90, latMin = 90, longMax = -180, longMin = 180;
  for (const auto& p : points) {
    latMax = std::max(latMax, p.lat);
    latMin = std::min(latMin, p.lat);
    longMax = std::max(longMax, p.lon);
    longMin = std::min(longMin, p.lon);
  }
  std::vector<U8> out;
  LIVE_vPutU32(out, version);
  LIVE_vPutU32(out, ts);
  LIVE_vPutU32(out, 10);
  LIVE_vPutU32(out, 1);
  LIVE_vPutF64(out, latMax);
  LIVE_vPutF64(out, latMin);
  LIVE_vPutF64(out, longMax);
  LIVE_vPutF64(out, longMin);
  // The checksum takes the minimum before the maximum, the opposite of the order in which the box
  // was just written.
  LIVE_vPutU32(out, LIVE_u32Checksum(ts, latMin, latMax, longMin, longMax));
  // The marker for "use the real count" is 0xFFFFFFFE, which leaves 0 and 0xFFFFFFFF free as
  // deliberate wrong counts. The header ends here at 56 bytes, or at 64 with the version 11 part.
  LIVE_vPutU32(out, countOverride != 0xFFFFFFFEu ? countOverride : static_cast<U32>(points.size()));
  if (version == 11) {
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(fields);
    LIVE_vPutF32(out, 1.0f);
  }
  for (const auto& p : points) {
    LIVE_vPutF64(out, p.lat);
    LIVE_vPutF64(out, p.lon);
    LIVE_vPutF32(out, p.depth);
    // A version 10 point ends here at 20 bytes. In version 11 each mask bit adds 4 bytes, so mask
    // 7 gives 32; bits 3 to 7 are written as zeros to keep the point's length in step with the
    // mask.
    if (version != 11) continue;
    if (fields & 1) LIVE_vPutU32(out, p.tick);
    if (fields & 2) LIVE_vPutF32(out, p.hardness);
    if (fields & 4) LIVE_vPutF32(out, p.weed);
    for (int bit = 3; bit < 8; ++bit)
      if (fields & (1 << bit)) LIVE_vPutU32(out, 0);
  }
  return out;
}
