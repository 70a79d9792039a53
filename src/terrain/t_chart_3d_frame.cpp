/*
 * Turns the open terrain dataset into pictures for the bird's-eye pane. A view update places the
 * library's camera, finds the centre tile and water level, and orders the surrounding tiles by
 * distance; frame calls then walk that order from a saved index, draw cached tiles, build at most
 * one new one and swap buffers to publish the result. The pane drawing copies the published buffer
 * under RES_CHART3D, which also guards the valid flag and the copied contexts. The work maps have
 * no lock, so tile builds must not overlap. The colour table has to be built before a texture is
 * fused.
 */
#include "terrain/t_chart_3d_frame.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/devices/h_region.h"
#include "chart/render/t_chart_highway.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "terrain/image/iit_toolkit.h"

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

U16 (&s_au16ColorTable)[65536] = H_REGION_rMap<U16[65536]>();
S32 s_u32TileIdxArray[CHART_3D_LIST_TILES];
U32 s_IterTile = 0;
S32 g_LastCenterTile = -1;

// Linear blend between two stops, with half the span added to round. Red at height 21 between 17
// (index 0) and 46 (index 42): (21 x 29 + 21) / 42 = 15, so 32. The last two stops share index
// 255, and the span test saves height 255 from a division by zero.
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

// Distance class of a tile from the camera: per axis the nearer edge counts, and the larger axis
// decides. Edges 5000 and 9096 m to the east are 2 and 4 steps, so 2; with 1 step north-south the
// ring is 2. A tile without extents goes to the last class, so it still gets a place in the order.
S32 s_nRing(S32 tile, S32 dx, S32 dy) {
  DamRect r{};
  if (!GetTileExtents(tile, &r)) return CHART_3D_RINGS;
  const S32 dS = s_nSteps(r.south - dy), dN = s_nSteps(r.north - dy);
  // Takes the short way round the earth, so that a tile just across the wrap of x counts as near.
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
  // Any result but 1 is answered by loading the tile and asking once more. Depth is cleared in
  // between, so a value left by the first query cannot pass for water.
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
      // Scales each channel by the shade into RGB565. Full shade of a full channel gives 65280,
      // which shifts to 31 in five bits and 63 in six; shade 0 leaves 255, which shifts to 0,
      // black.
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

// Positions are taken relative to ptDataOrigin, so it must be the origin of the dataset that is
// open. This has to run before T_CHART_3D_vRenderFrame, which uses the tile count, the water level
// and the order set here.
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
    // No tile under the centre: the last list and the render order stay as they were, and a count
    // of 0 keeps T_CHART_3D_vRenderFrame from reading that order.
    pNVI->nCenterTile = -1;
    pNVI->nNumTiles = 0;
    pNVI->nWaterHeightFixed = 0;
    return;
  }
  // The old level serves as fallback for a centre tile without water, except after the last list
  // was emptied, as on closing a dataset: then the fallback is 0.
  pNVI->nWaterHeightFixed = s_nWaterLevel(pNVI->nCenterTile, dx, dy, *pnLast == 0 ? 0 : pNVI->nWaterHeightFixed);
  // Mesh heights are stored relative to the water level, which can change with the centre tile, so
  // cached tiles are given new meshes and the picture starts over.
  if (pNVI->nCenterTile != g_LastCenterTile) {
    T_CHART_3D_vSetReload(TRUE);
    s_IterTile = 0;
    g_LastCenterTile = pNVI->nCenterTile;
  }
  DamRect c{};
  GetTileExtents(pNVI->nCenterTile, &c);
  // Measured from the tile's midpoint and not from the camera, so the rectangle stays the same
  // while the camera moves within one tile. A midpoint of 2048 queries from -10240 to 18432.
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
  // An unchanged list also keeps its render order; the rings are not sorted again for a camera
  // that moved without changing the list.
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
  // Stored in query order, not ring order, because the next update compares it with a fresh query
  // position by position.
  for (S32 i = 0; i < n; i++) last[i] = list[i];
  *pnLast = n;
}

// ---- Frames ------------------------------------------------------------------------------------

namespace {

typedef const char* const TEXT_TABLE[DB_LANGUAGE_COUNT];
TEXT_TABLE Loading_Charts = U_WSTRING_ENGLISH_TEXTS("Loading Charts");

constexpr S32 kMap = CHART_3D_TEXTURE * CHART_3D_TEXTURE;
U8 (&s_au8ShadeMap)[kMap] = H_REGION_rMap<U8[kMap]>();
U8 (&s_au8HeightMap)[kMap] = H_REGION_rMap<U8[kMap]>();
U16 (&s_au16PhotoMap)[kMap] = H_REGION_rMap<U16[kMap]>();
U16 (&s_au16Fused)[kMap] = H_REGION_rMap<U16[kMap]>();
S32 (&s_alVertices)[3 * CHART_3D_MESH_VERTICES] = H_REGION_rMap<S32[3 * CHART_3D_MESH_VERTICES]>();
S32 (&s_alTexCoords)[2 * CHART_3D_MESH_VERTICES] = H_REGION_rMap<S32[2 * CHART_3D_MESH_VERTICES]>();

CHART_3D_PASS_STATE s_Pass = {FALSE, FALSE, FALSE};
BOOLEAN s_bActiveBufferValid = FALSE;
// Written with s_ActiveDisplay and the valid flag in one hold of RES_CHART3D, so a reader gets a
// view and a display of the same frame.
NAV_VIEW_INFO s_ActiveNVI;
tsDisplay s_ActiveDisplay;

// A tile's mesh in the work buffers, heights relative to the water level.
S32 s_nMesh(S32 tile, S32 water) {
  const S32 n = RefineTileMesh_Fix(tile, s_alVertices, nullptr, s_alTexCoords, CHART_3D_MESH_LIMIT);
  for (S32 i = 0; i < n; i++) s_alVertices[3 * i + 2] -= water;
  return n > 0 ? n : 0;
}

bool s_bFetchTrue(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) && b;
}

// The aerial photo of a link into the photo map: TRUE when read.
bool s_bReadPhoto(const char* name, S32 left, S32 top, S32 width, S32 height) {
  char data[260];
  GetDataPath(data);
  data[259] = '\0';
  const size_t n = std::strlen(data);
  // Room for the "3D/" that T_CHART_3D_bLoadDataset appended and that is dropped here: "X/3D/" and
  // name "a" give "X/TopDown/a.tpg".
  if (n < 3) return false;
  char path[CHART_3D_PATH + 1];
  const int len = std::snprintf(path, sizeof path, "%.*sTopDown/%s.tpg", static_cast<int>(n - 3), data, name);
  if (len < 0 || len >= CHART_3D_PATH) return false;  // more than 126 characters: skipped
  // The target is a square of the link's width, whatever its height, at two bytes a pixel. Width
  // 512 takes exactly the photo map's 524288 bytes, so callers must not pass more.
  ItlImage image{reinterpret_cast<U8*>(s_au16PhotoMap), width, width, 2, static_cast<U32>(width * width * 2)};
  const ItlRect source{left, top, width, height};
  const ItlRect target{0, 0, width, width};
  L_MUTEX_LockWait(RES_IIT);
  const int rc = iitReadImage(path, &image, &source, &target);
  L_MUTEX_Unlock(RES_IIT);
  return rc == 0;
}

}  // namespace

CHART_3D_PASS_STATE* T_CHART_3D_psPassState(void) { return &s_Pass; }

// Set by the 3D task as it starts a pass or goes idle, read by the view task's draw: one byte,
// set and read whole.
void T_CHART_3D_vSetDataAvailable(BOOLEAN bAvailable) {
  std::atomic_ref<BOOLEAN>(s_Pass.b3DDataAvailable).store(bAvailable);
}
BOOLEAN T_CHART_3D_bDataAvailable(void) { return std::atomic_ref<BOOLEAN>(s_Pass.b3DDataAvailable).load(); }
void T_CHART_3D_vSetActiveBufferValid(BOOLEAN bValid) {
  L_MUTEX_LockWait(RES_CHART3D);
  s_bActiveBufferValid = bValid;
  L_MUTEX_Unlock(RES_CHART3D);
}
BOOLEAN T_CHART_3D_bActiveBufferValid(void) {
  L_MUTEX_LockWait(RES_CHART3D);
  const BOOLEAN b = s_bActiveBufferValid;
  L_MUTEX_Unlock(RES_CHART3D);
  return b;
}
const U16* T_CHART_3D_pWorkTexture(void) { return s_au16Fused; }

BOOLEAN T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay) {
  L_MUTEX_LockWait(RES_CHART3D);
  if (pNVI != nullptr) *pNVI = s_ActiveNVI;
  if (pDisplay != nullptr) *pDisplay = s_ActiveDisplay;
  const BOOLEAN b = s_bActiveBufferValid;
  L_MUTEX_Unlock(RES_CHART3D);
  return b;
}

void T_CHART_3D_vReadTexture(U32 u32TileIndex, U32 u32Type, U8* u8pMap) {
  DamTextureInfo info{};
  if (u8pMap == nullptr || !GetTextureInfo(static_cast<int>(u32TileIndex), static_cast<int>(u32Type), &info)) return;
  // Only the library's tile textures fit the work maps.
  if (!info.present || info.width != CHART_3D_TEXTURE || info.height != CHART_3D_TEXTURE || info.bytesPerPixel != 1) return;
  DamTexture t{0, CHART_3D_TEXTURE, CHART_3D_TEXTURE, u8pMap, 1};
  ReadTexture(static_cast<int>(u32TileIndex), static_cast<int>(u32Type), &t);
}

namespace {

// The shade (type 2) and height (type 1) textures of a tile into the work maps, as far as they
// exist.
void s_vReadShadeAndHeight(U32 u32Tile) {
  T_CHART_3D_vReadTexture(u32Tile, 2, s_au8ShadeMap);
  T_CHART_3D_vReadTexture(u32Tile, 1, s_au8HeightMap);
}

}  // namespace

// Photo overlay off, an empty name, another width such as 128 and a failed read all lead to the
// same fallback, shade and height alone. The result stays in s_au16Fused until the next build, so
// it must be drawn before that.
BOOLEAN T_CHART_3D_bBuildTileTexture(S32 s32Tile, BOOLEAN bPhotoOverlay) {
  char name[20] = {};
  S32 left = 0, top = 0, width = 0, height = 0;
  // Level 2 first; an entry there, even an empty one, is the answer.
  bool found = GetTextureLink(s32Tile, 2, name, &left, &top, &width, &height) == 1;
  if (!found) found = GetTextureLink(s32Tile, 1, name, &left, &top, &width, &height) == 1;
  // Only photos 256 or 512 wide fit the 512 x 512 photo map.
  const bool usable = found && bPhotoOverlay && name[0] != '\0' && (width == 256 || width == 512);
  const bool photo = usable && s_bReadPhoto(name, left, top, width, height);
  if (!photo) {
    T_CHART_3D_vFuseShadeHeight(static_cast<U32>(s32Tile), reinterpret_cast<U8*>(s_au16Fused));
    return FALSE;
  }
  s_vReadShadeAndHeight(static_cast<U32>(s32Tile));
  tsDisplay_FusePhotoShadeHeight(s_au16Fused, s_au16PhotoMap, s_au8ShadeMap, s_au8HeightMap, T_CHART_3D_pColorTable(),
                                 width == 256 ? 1 : 0);
  return TRUE;
}

void T_CHART_3D_vFuseShadeHeight(U32 u32TileIndex, U8* u8pImage) {
  if (u8pImage == nullptr) return;
  s_vReadShadeAndHeight(u32TileIndex);
  // The work texture takes the fusion; another image (of any alignment) a copy of it.
  tsDisplay_FuseShadeHeight(s_au16Fused, s_au8ShadeMap, s_au8HeightMap, T_CHART_3D_pColorTable());
  if (u8pImage != reinterpret_cast<U8*>(s_au16Fused)) std::memcpy(u8pImage, s_au16Fused, sizeof s_au16Fused);
}

void T_CHART_3D_vSetColor(U32 nColor) { tsDisplay_SetColor(T_CHART_3D_psDisplay(), nColor); }

// Draws one picture over several calls. With 10 tiles and the index at 7, a call draws 7, 8 and 9
// if cached and stops at the end; the next starts from 0, and only if it gets through all 10 is
// the picture complete. With no tiles it is complete at once.
void T_CHART_3D_vRenderFrame(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  tsDisplay* d = T_CHART_3D_psDisplay();
  const BOOLEAN bPhoto = s_bFetchTrue(FCID("SP3O")) ? TRUE : FALSE;
  tsDisplay_SetClearColor(d, T_CHART_colRederudiHighwayViewCustomColor(6));
  const U32 n = pNVI->nNumTiles > 0 ? static_cast<U32>(pNVI->nNumTiles) : 0;
  if (!tsDisplay_BeginScene(d)) s_IterTile = 0;  // the camera moved: a new picture
  if (s_IterTile < n) {
    if (s_IterTile == 0) tsDisplay_ClearScene(d);
  } else {
    s_IterTile = 0;  // continue on the same picture from the list's start
  }
  U32 drawn = 0;
  S32 loaded = -1;
  bool cut = false;  // stopped at the list's end: the next frame completes the picture
  while (drawn < n) {
    if (s_IterTile >= n) {
      cut = true;
      break;
    }
    const S32 t = s_u32TileIdxArray[s_IterTile];
    if (tsDisplay_CheckCache(t) != nullptr) {
      if (T_CHART_3D_bReload()) {
        const S32 count = s_nMesh(t, pNVI->nWaterHeightFixed);
        tsDisplay_DrawTile(d, t, s_alVertices, count, s_au16Fused, s_alTexCoords, 1);
      } else {
        tsDisplay_DrawTile(d, t, nullptr, 0, nullptr, nullptr, 0);
      }
      drawn++;
      s_IterTile++;
      continue;
    }
    // Leaves the index at the missing tile, so a later frame of the same picture resumes there
    // once the activity ends.
    if (s_Pass.bGuiActivity) break;
    LoadTile(t);
    loaded = t;
    T_CHART_3D_bBuildTileTexture(t, bPhoto);
    const S32 count = s_nMesh(t, pNVI->nWaterHeightFixed);
    tsDisplay_DrawTile(d, t, s_alVertices, count, s_au16Fused, s_alTexCoords, 0);
    drawn++;
    s_IterTile++;
    break;  // one new tile a frame
  }
  tsDisplay_DrawColorKey(d);
  tsDisplay_EndScene(d);
  BITMAP bitmap;
  // The overlay goes into the back buffer before the swap, so terrain and overlay appear together.
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, d->BackBuffer);
  pNVI->pBitmap = &bitmap;
  T_CHART_vDrawRederudiHighwayViewOverlay(pNVI);
  // T_CHART_3D_vDrawRederudi copies the front buffer under this lock, so the swap cannot happen in
  // the middle of its copy. Unfinished pictures are published too, which lets the view fill in
  // tile by tile.
  L_MUTEX_LockWait(RES_CHART3D);
  tsDisplay_SwapBuffers(d);
  s_bActiveBufferValid = TRUE;
  s_ActiveNVI = *pNVI;
  // The bitmap lives on this call's stack, so no pointer to it may outlast the call, neither in
  // the published copy nor in pNVI.
  s_ActiveNVI.pBitmap = nullptr;
  s_ActiveDisplay = *d;
  L_MUTEX_Unlock(RES_CHART3D);
  pNVI->pBitmap = nullptr;
  const bool complete = drawn >= n && !cut;
  if (complete) {
    T_CHART_3D_vSetReload(FALSE);
    s_Pass.bRenderInProgress = FALSE;
  }
  const T_CHART_3D_OBSERVER* o = T_CHART_3D_psObserver();
  if (o != nullptr && o->pfnFrame != nullptr) o->pfnFrame(drawn, loaded, complete ? TRUE : FALSE);
}

void T_CHART_3D_vChartLoading(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  POINT anchor{w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, T_CHART_colRederudiHighwayViewCustomColor(6), &anchor, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
  NAV_VIEW_INFO local{};
  if (!H_DATABASE_bFetchS32(FCID("SNBS"), &local.nChartScale, nullptr, nullptr)) return;
  T_CHART_vCalculateHighwayParameters(&local, w.s32ClipLeft, w.s32ClipRight, psWindowSpec->currentLayer);
  const char* text = Loading_Charts[nCurrentLanguage()];
  const FONT_DEF* font = U_WSTRING_bIsUnicodeLanguage() ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
  POINT at{local.CenterOffset.x - static_cast<S32>((G_STRING_u32GetWidth(font, text) + 1) / 2),
           (w.s32ClipTop - w.s32ClipBottom - static_cast<S32>(G_STRING_u32GetHeight(font)) + 2) / 2};
  G_STRING_vPut(pBitmap, T_CHART_colRederudiHighwayViewCustomColor(7), &at, font, text);
}

// IBP3 is written FALSE only when the highway view is drawn instead; the loading picture counts as
// TRUE, like a real frame.
void T_CHART_3D_vDrawRederudi(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  if (!T_CHART_3D_bDataAvailable()) {
    T_CHART_vDrawHighwayView(pBitmap, psWindowSpec);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    return;
  }
  if (!T_CHART_3D_bActiveBufferValid()) {
    T_CHART_3D_vChartLoading(pBitmap, psWindowSpec);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    return;
  }
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  BITMAP pane = *pBitmap;
  pane.s32ClipLeft = w.s32ClipLeft;
  pane.s32ClipRight = w.s32ClipRight;
  pane.s32ClipTop = w.s32ClipTop;
  pane.s32ClipBottom = w.s32ClipBottom;
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1;
  L_MUTEX_LockWait(RES_CHART3D);
  const tsDisplay& d = s_ActiveDisplay;
  // The frame is the renderer's picture of the pane in its 1024 x 600 buffer, top row first,
  // drawn from its first column (the renderer's width is the pane's: 1024, or the left pane of
  // the chart + bird's-eye view); each of its rows goes to the same row of the pane (pixels of
  // 16 bits: the bitmap's buffer is counted in 32-bit words of two pixels).
  const S64 stride = pBitmap->__u32PixelWidthOfBuffer != 0 ? pBitmap->__u32PixelWidthOfBuffer : pBitmap->pixels_wide;
  // Tested under the lock, since a frame for another pane width may have been published after the
  // validity check above. A 1024 wide frame for a 512 wide pane is not copied; the loading picture
  // is shown.
  const bool fits = s_ActiveNVI.nWindowWidth == width && width > 0 && width <= 1024 && w.s32ClipLeft >= 0 &&
                    w.s32ClipLeft + width <= stride && d.Width == width && d.Height >= 600 && d.FrontBuffer != nullptr &&
                    pBitmap->pBuffer != nullptr && pBitmap->pixels_high >= 600 &&
                    (pBitmap->__u32PixelHeightOfBuffer == 0 || pBitmap->__u32PixelHeightOfBuffer >= 600);
  if (fits) {
    const U16* src = reinterpret_cast<const U16*>(d.FrontBuffer);
    U16* dst = reinterpret_cast<U16*>(pBitmap->pBuffer);
    for (S32 r = 0; r < 600; r++) {
      // Both strides are in 16-bit pixels and can differ from the width, so each row is copied on
      // its own; width times 2 gives its bytes.
      std::memcpy(dst + stride * r + w.s32ClipLeft, src + static_cast<S64>(TS_OVERLAY_ROW) * r, static_cast<size_t>(width) * 2);
    }
  }
  L_MUTEX_Unlock(RES_CHART3D);
  if (!fits) T_CHART_3D_vChartLoading(&pane, psWindowSpec);
  H_DATABASE_bUpdateEverythingBoolean(FCID("IBP3"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
