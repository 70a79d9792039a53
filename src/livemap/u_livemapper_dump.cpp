// The grid dump of the live-mapper controller (see u_livemapper.h).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"

namespace {

// Shifting fixes the byte order whatever the host's own is: 0x01020304 is stored as 04 03 02 01.
// The index is not checked, so at + 3 must lie inside b.
void s_vU32(std::vector<U8>& b, size_t at, U32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
}
void s_vF64(std::vector<U8>& b, size_t at, double d) {
  U64 v;
  memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<U8>(v >> (8 * i));
}
void s_vS16(std::vector<U8>& b, size_t at, S16 v) {
  b[at] = static_cast<U8>(static_cast<U16>(v));
  b[at + 1] = static_cast<U8>(static_cast<U16>(v) >> 8);
}
double s_f64(const std::vector<U8>& b, size_t at) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + i];
  double d;
  memcpy(&d, &v, 8);
  return d;
}
// The two bytes are joined as unsigned and only then made signed, so FF FF becomes 65535 and then
// -1, the mark of an empty cell.
S16 s_s16(const std::vector<U8>& b, size_t at) {
  return static_cast<S16>(static_cast<U16>(b[at] | b[at + 1] << 8));
}

}  // namespace

// Takes no lock itself, so the dump writer can call it while holding RES_SMX_BUFFER.
U8 U_LIVEMAPPER_u8DumpState(void) {
  U8 state = 0;
  if (LiveMapper.bIsMapping) state |= 1;
  if (MapGenerator.bThreadOn) state |= 2;
  if (LiveMapper.s16MapperActionRequest != 0 || LiveMapper.s16MapperCurrentAction != 0) state |= 4;
  return state;
}

// The grid is copied into memory under the lock and written to disk after the release, so slow
// file access does not hold up a tile being published.
BOOLEAN U_LIVEMAPPER_bWriteGridDump(const char* pcHostPath) {
  std::vector<U8> b(LIVEMAP_DUMP_BYTES, 0);
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  const ZrShmGrid_Struct& z = ZrShmGrid;
  memcpy(b.data(), "LMG1", 4);
  s_vU32(b, 4, z.u32SequencyNo);
  s_vU32(b, 8, static_cast<U32>(z.s32CurrentArray.load()));
  b[12] = z.bValid ? 1 : 0;
  b[13] = z.bValidBT ? 1 : 0;
  b[14] = z.bSurfaceIsRawData ? 1 : 0;
  b[15] = U_LIVEMAPPER_u8DumpState();
  s_vF64(b, 16, z.dLat[0]);
  s_vF64(b, 24, z.dLat[2]);
  s_vF64(b, 32, z.dLong[0]);
  s_vF64(b, 40, z.dLong[2]);
  for (int i = 0; i < 4; ++i) {
    s_vS16(b, 48 + 2 * i, z.s16UpdateRangeLast[i]);
    s_vS16(b, 56 + 2 * i, z.s16UpdateRangeTotalInTile[i]);
  }
  const S16(*depth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  const S16(*bt)[ZRSHM_CELLS] = ZRSHM_pCurrentBT();
  const size_t btAt = 64 + 2 * static_cast<size_t>(ZRSHM_DUMP_CELLS);
  for (int y = 0; y < ZRSHM_CELLS; ++y) {
    for (int x = 0; x < ZRSHM_CELLS; ++x) {
      // The grid is indexed [x][y] but the file runs along x first: cell [3][2] has index 2 * 1024
      // + 3 = 2051 and its depth starts at byte 64 + 4102 = 4166.
      size_t i = static_cast<size_t>(y) * ZRSHM_CELLS + x;
      s_vS16(b, 64 + 2 * i, depth[x][y]);
      s_vS16(b, btAt + 2 * i, bt[x][y]);
    }
  }
  L_MUTEX_Unlock(RES_SMX_BUFFER);
  const std::string tmp = std::string(pcHostPath) + ".tmp";
  FILE* fp = fopen(tmp.c_str(), "wb");
  if (fp == nullptr) return FALSE;
  BOOLEAN ok = fwrite(b.data(), 1, b.size(), fp) == b.size();
  // fclose runs even after a short write, and its result counts because buffered bytes may only
  // fail when flushed.
  ok = (fclose(fp) == 0) && ok;
  if (!ok || rename(tmp.c_str(), pcHostPath) != 0) {
    remove(tmp.c_str());
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_LIVEMAPPER_bLoadGridDump(const char* pcHostPath) {
  FILE* fp = fopen(pcHostPath, "rb");
  if (fp == nullptr) return FALSE;
  // The extra byte exposes a longer file: it would read LIVEMAP_DUMP_BYTES + 1 and be refused.
  std::vector<U8> b(LIVEMAP_DUMP_BYTES + 1);
  size_t got = fread(b.data(), 1, b.size(), fp);
  fclose(fp);
  if (got != LIVEMAP_DUMP_BYTES || memcmp(b.data(), "LMG1", 4) != 0) return FALSE;
  MapGenerator_Struct& g = MapGenerator;
  // Undoes U_MAPGENERATOR_vSetFrameCorners: dLat[0] is the centre plus this constant, and dLong[2]
  // is the centre minus 507 cells. Latitude comes first because the longitude scale needs its
  // cosine. Both formulas must stay in step with that function.
  const double centreLat = s_f64(b, 16) - 0.0045602763285922665;
  const double c = std::cos(centreLat * M_PI / 180.0);
  const double centreLong = s_f64(b, 40) + 507 / (c * MAPGEN_M_PER_DEG);
  // The limit of 89 degrees keeps the cosine away from zero. Every refusal happens before the
  // lock, so a rejected file leaves the current surface untouched.
  if (!std::isfinite(centreLat) || !std::isfinite(centreLong) || std::fabs(centreLat) > 89) return FALSE;
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  g.dMapCenterLat = centreLat;
  g.dMapCenterLong = centreLong;
  // The dump goes into the buffer that is not current; the shared selector moves to it only after
  // the cells are filled.
  g.s32CurrentArray = g.s32CurrentArray == SOUNDMESH_DATA_ARRAY_0 ? SOUNDMESH_DATA_ARRAY_1 : SOUNDMESH_DATA_ARRAY_0;
  S16(*depth)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16Depth0 : ZrShmGrid.s16Depth1;
  S16(*bt)[ZRSHM_CELLS] = g.s32CurrentArray == 0 ? ZrShmGrid.s16BT0 : ZrShmGrid.s16BT1;
  const size_t btAt = 64 + 2 * static_cast<size_t>(ZRSHM_DUMP_CELLS);
  for (int y = 0; y < ZRSHM_CELLS; ++y) {
    for (int x = 0; x < ZRSHM_CELLS; ++x) {
      size_t i = static_cast<size_t>(y) * ZRSHM_CELLS + x;
      depth[x][y] = s_s16(b, 64 + 2 * i);
      bt[x][y] = s_s16(b, btAt + 2 * i);
    }
  }
  for (int i = 0; i < 4; ++i) {
    g.s16M2MRange[i] = s_s16(b, 56 + 2 * i);
    ZrShmGrid.s16UpdateRangeLast[i] = s_s16(b, 48 + 2 * i);
    ZrShmGrid.s16UpdateRangeTotalInTile[i] = g.s16M2MRange[i];
  }
  g.u32SequenceNo += 10;
  // With a map marked available, the next finished tile or local update is merged into this
  // surface instead of starting an empty one.
  g.bMapAvailable = TRUE;
  ZrShmGrid.u32SequencyNo = g.u32SequenceNo;
  ZrShmGrid.s32CurrentArray = g.s32CurrentArray;
  ZrShmGrid.bValid = b[12] != 0;
  ZrShmGrid.bValidBT = b[13] != 0;
  ZrShmGrid.bSurfaceIsRawData = b[14] != 0;
  U_MAPGENERATOR_vSetFrameCorners();
  L_MUTEX_Unlock(RES_SMX_BUFFER);
  return TRUE;
}
