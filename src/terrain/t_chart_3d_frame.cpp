#include "terrain/t_chart_3d_frame.h"

#include <cmath>
#include <cstdlib>

#include "terrain/dam/dam_lib.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d.h"
#include "terrain/t_chart_3d_view.h"

namespace {

struct U8_TRIPLE {
  U8 r, g, b;
};
struct ELEVATION_MAP {
  U8_TRIPLE u8tColor;
  U8 u8Index;
};
// Water blues to 127, sand from 129; the last entry (white) is never reached.
const ELEVATION_MAP s_ElevationMap[7] = {
    {{17, 82, 97}, 0},      {{46, 115, 135}, 42},   {{76, 169, 196}, 84},   {{78, 203, 236}, 127},
    {{255, 244, 89}, 129},  {{255, 244, 89}, 255},  {{255, 255, 255}, 255},
};

U16 s_au16ColorTable[65536];
S32 s_u32TileIdxArray[CHART_3D_LIST_TILES];
U32 s_IterTile = 0;
S32 g_LastCenterTile = -1;

S32 s_nChannel(S32 h, S32 li, S32 lc, S32 ui, S32 uc) {
  const S32 span = ui - li;
  if (span == 0) return lc;
  return lc + ((h - li) * (uc - lc) + (span >> 1)) / span;
}

// Whole 2048 m steps of a distance, toward zero; distances beyond the 32-bit range held.
S32 s_nSteps(double d) {
  d = std::fabs(d) / 2048.0;
  return d >= 2147483647.0 || std::isnan(d) ? INT32_MAX : static_cast<S32>(d);
}

S32 s_nRing(S32 tile, S32 dx, S32 dy) {
  DamRect r{};
  if (!GetTileExtents(tile, &r)) return CHART_3D_RINGS;
  const S32 dS = s_nSteps(r.south - dy), dN = s_nSteps(r.north - dy);
  const auto wrapped = [](double v) {
    if (v > CHART_3D_HALF_EARTH) return v - CHART_3D_EARTH;
    if (v < -CHART_3D_HALF_EARTH) return v + CHART_3D_EARTH;
    return v;
  };
  const S32 dW = s_nSteps(wrapped(r.west - dx)), dE = s_nSteps(wrapped(r.east - dx));
  const S32 ns = dS < dN ? dS : dN, we = dW < dE ? dW : dE;
  return ns > we ? ns : we;
}

// The water level under the centre: the point itself, else the first of 16 probes over the
// centre tile that has water; else the level given.
S32 s_nWaterLevel(S32 tile, S32 dx, S32 dy, S32 level) {
  S32 z = 0, depth = 0;
  if (GetZValue(dx, dy, DAM_KIND_DATASET, &z, &depth, nullptr) != 1) {
    LoadTile(tile);
    depth = 0;
    GetZValue(dx, dy, DAM_KIND_DATASET, &z, &depth, nullptr);
  }
  if (depth != 0) return static_cast<S32>(static_cast<S64>(z) + depth);
  DamRect r{};
  if (!GetTileExtents(tile, &r)) return level;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      z = 0;
      depth = 0;
      GetZValue(r.west + 512 + 1024.0 * i, r.south + 512 + 1024.0 * j, DAM_KIND_DATASET, &z, &depth, nullptr);
      if (depth != 0) return static_cast<S32>(static_cast<S64>(z) + depth);
    }
  }
  return level;
}

}  // namespace

void T_CHART_3D_vBuildColorTable(void) {
  int lower = 0, upper = 1;
  for (S32 h = 0; h < 256; h++) {
    if (h >= s_ElevationMap[upper].u8Index && upper < 6) {
      lower = upper;
      upper++;
    }
    const ELEVATION_MAP& lo = s_ElevationMap[lower];
    const ELEVATION_MAP& up = s_ElevationMap[upper];
    const S32 R = s_nChannel(h, lo.u8Index, lo.u8tColor.r, up.u8Index, up.u8tColor.r);
    const S32 G = s_nChannel(h, lo.u8Index, lo.u8tColor.g, up.u8Index, up.u8tColor.g);
    const S32 B = s_nChannel(h, lo.u8Index, lo.u8tColor.b, up.u8Index, up.u8tColor.b);
    for (S32 s = 0; s < 256; s++) {
      s_au16ColorTable[h * 256 + s] =
          static_cast<U16>((((s * R + 255) >> 11) << 11) | (((s * G + 255) >> 10) << 5) | ((s * B + 255) >> 11));
    }
  }
}

const U16* T_CHART_3D_pColorTable(void) { return s_au16ColorTable; }
const S32* T_CHART_3D_pRenderOrder(void) { return s_u32TileIdxArray; }
U32 T_CHART_3D_u32IterTile(void) { return s_IterTile; }
void T_CHART_3D_vSetIterTile(U32 u32Index) { s_IterTile = u32Index; }
void T_CHART_3D_vForgetCentreTile(void) { g_LastCenterTile = -1; }

void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  const S32 dx = T_CHART_3D_s32WrapX(static_cast<S64>(pNVI->ptOffsetCenterMM.x) - pNVI->ptDataOrigin.x);
  const S32 dy = static_cast<S32>(static_cast<S64>(pNVI->ptOffsetCenterMM.y) - pNVI->ptDataOrigin.y);
  SetVerticalExageration(static_cast<float>(pNVI->u32VerticalExaggeration));
  SetScreenError(CHART_3D_SCREEN_ERROR);
  SetFieldOfViewParams(60.0f, 60.0f, 800);
  SetCameraPos(static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(pNVI->nEyeOffsetMM / 2));
  SetCameraViewDirection(0, 0, -1.0f);
  pNVI->nCenterTile = GetTileByPos(dx, dy, DAM_KIND_DATASET);
  S32* last = T_CHART_3D_pLastTiles();
  S32* pnLast = T_CHART_3D_pnLastNumTiles();
  if (pNVI->nCenterTile < 0) {
    pNVI->nCenterTile = -1;
    pNVI->nNumTiles = 0;
    pNVI->nWaterHeightFixed = 0;
    return;
  }
  pNVI->nWaterHeightFixed = s_nWaterLevel(pNVI->nCenterTile, dx, dy, *pnLast == 0 ? 0 : pNVI->nWaterHeightFixed);
  if (pNVI->nCenterTile != g_LastCenterTile) {
    T_CHART_3D_vSetReload(TRUE);
    s_IterTile = 0;
    g_LastCenterTile = pNVI->nCenterTile;
  }
  DamRect c{};
  GetTileExtents(pNVI->nCenterTile, &c);
  const S64 mx = static_cast<S64>(c.east + (c.west - c.east) * 0.5);
  const S64 my = static_cast<S64>(c.north + (c.south - c.north) * 0.5);
  const DamRect q{static_cast<double>(T_CHART_3D_s32WrapX(mx - CHART_3D_QUERY_BEHIND)), static_cast<double>(my - CHART_3D_QUERY_BEHIND),
                  static_cast<double>(T_CHART_3D_s32WrapX(mx + CHART_3D_QUERY_AHEAD)), static_cast<double>(my + CHART_3D_QUERY_AHEAD)};
  S32 list[CHART_3D_LIST_TILES];
  S32 n = GetTilesInRect(&q, DAM_KIND_DATASET, list, CHART_3D_LIST_TILES);
  if (n < 0) n = 0;
  pNVI->nNumTiles = n;
  bool changed = n != *pnLast;
  for (S32 i = 0; i < n && !changed; i++) changed = list[i] != last[i];
  if (!changed) return;
  // Tiles that left the view go from the renderer's cache.
  S32 gone[CHART_3D_LIST_TILES];
  S32 nGone = 0;
  for (S32 i = 0; i < *pnLast; i++) {
    bool kept = false;
    for (S32 k = 0; k < n && !kept; k++) kept = list[k] == last[i];
    if (!kept) gone[nGone++] = last[i];
  }
  tsDisplay_KickTiles(T_CHART_3D_psDisplay(), gone, nGone);
  // Nearest rings first, query order within a ring; tiles of ring 8 or more (the camera on the
  // centre tile's very edge) last, so that the list holds every tile counted.
  S32 ring[CHART_3D_LIST_TILES];
  for (S32 i = 0; i < n; i++) {
    ring[i] = s_nRing(list[i], dx, dy);
    if (ring[i] > CHART_3D_RINGS) ring[i] = CHART_3D_RINGS;
  }
  S32 k = 0;
  for (S32 r = 0; r <= CHART_3D_RINGS; r++)
    for (S32 i = 0; i < n; i++)
      if (ring[i] == r) s_u32TileIdxArray[k++] = list[i];
  for (S32 i = 0; i < n; i++) last[i] = list[i];
  *pnLast = n;
}
