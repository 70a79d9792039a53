#include "support/livemap_fixture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "livemap/t_soundmesh_live_seams.h"
#include "core/store/h_database.h"

LiveDoubles g_live;

namespace {

U32 s_ms(void) {
  U32 now = g_live.ms;
  g_live.ms += g_live.msStepPerRead;
  return now;
}
U32 s_seconds(void) { return g_live.seconds; }
BOOLEAN s_fetch(FOURCHARID id, U32* value) {
  for (const auto& item : g_live.items) {
    FOURCHARID fid = static_cast<U32>(static_cast<U8>(item.first[0])) | static_cast<U32>(static_cast<U8>(item.first[1])) << 8 |
                     static_cast<U32>(static_cast<U8>(item.first[2])) << 16 |
                     static_cast<U32>(static_cast<U8>(item.first[3])) << 24;
    if (fid == id) {
      *value = item.second;
      return TRUE;
    }
  }
  return FALSE;
}
S32 s_zero(void) { return 0; }
BOOLEAN s_false(void) { return FALSE; }
S32 s_enumerate(double, double, double, double) { return 0; }
BOOLEAN s_social(void) { return g_live.socialAvailable ? TRUE : FALSE; }
BOOLEAN s_noTile(double*, double*, float*, float*, S32* index, S32) {
  if (g_live.socialFillTo >= 0) *index = g_live.socialFillTo;
  return FALSE;
}
BOOLEAN s_slAvailable(void) { return g_live.shorelineAvailable ? TRUE : FALSE; }
BOOLEAN s_slPrepare(double, double, double, double) { return TRUE; }
S32 s_slGet(double* lat, double* lon, float* dpt, float* bt, S32 at, S32 capacity) {
  ++g_live.shorelineCalls;
  S32 n = 0;
  for (const auto& p : g_live.shorelinePoints) {
    if (at + n >= capacity) break;
    lat[at + n] = p.first;
    lon[at + n] = p.second;
    dpt[at + n] = 0;
    bt[at + n] = -1;
    ++n;
  }
  return n;
}
void s_nothing(void) {}
BOOLEAN s_freeKB(S32 device, U32* kb) {
  if (device < -1 || device > 1) return FALSE;
  *kb = g_live.freeKB[device + 1];
  return TRUE;
}

}  // namespace

void LIVE_vInstallDoubles(void) {
  g_live = LiveDoubles();
  T_SOUNDMESH_LIVE_vSetSeams(nullptr);
  T_SOUNDMESH_LIVE_SEAMS seams = {};
  seams.u32Milliseconds = s_ms;
  seams.u32Seconds = s_seconds;
  seams.bFetchU32 = s_fetch;
  seams.U_SOCIALDATAMNG_s32ScanSocialData = s_zero;
  seams.U_SOCIALDATAMNG_s32ClearSocialData = s_zero;
  seams.U_SOCIALDATAMNG_bHasZRSocialData = s_social;
  seams.U_SOCIALDATAMNG_s32EnumerateTiles = s_enumerate;
  seams.U_SOCIALDATAMNG_bLoadNextTileFile = s_noTile;
  seams.U_SHORELINEEXTRACTOR_bInvalidateZRNullmarkCard = s_false;
  seams.U_SHORELINEEXTRACTOR_bNullmarkSLAviable = s_slAvailable;
  seams.U_SHORELINEEXTRACTOR_bPrepareSLTiling = s_slPrepare;
  seams.U_SHORELINEEXTRACTOR_s32GetSL = s_slGet;
  seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu = s_nothing;
  seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu = s_nothing;
  seams.bGetFreeKB = s_freeKB;
  T_SOUNDMESH_LIVE_vSetSeams(&seams);
}

std::string LIVE_sHostPath(const std::string& unitPath) {
  char out[PATH_MAX];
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

std::vector<U8> LIVE_ReadFile(const std::string& unitPath) {
  std::ifstream in(LIVE_sHostPath(unitPath), std::ios::binary);
  return std::vector<U8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
  return ts + static_cast<U32>(std::fabs(latMin) * 42151) + static_cast<U32>(std::fabs(latMax * 12113)) +
         static_cast<U32>(std::fabs(longMax) * 66165) + static_cast<U32>(std::fabs(longMin) * 54451);
}

std::vector<U8> LIVE_MakeLog(U32 version, U32 ts, const std::vector<LivePoint>& points, U8 fields, U32 countOverride) {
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
  LIVE_vPutU32(out, LIVE_u32Checksum(ts, latMin, latMax, longMin, longMax));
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
    if (version != 11) continue;
    if (fields & 1) LIVE_vPutU32(out, p.tick);
    if (fields & 2) LIVE_vPutF32(out, p.hardness);
    if (fields & 4) LIVE_vPutF32(out, p.weed);
    for (int bit = 3; bit < 8; ++bit)
      if (fields & (1 << bit)) LIVE_vPutU32(out, 0);
  }
  return out;
}
