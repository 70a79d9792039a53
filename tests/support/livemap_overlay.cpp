// Hand-laid live-chart grids and overlays (see the header).
#include "support/livemap_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/store/h_database.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"

namespace {
constexpr double kMetresPerDegree = 111177.4733520388;
}

void LIVE_vGridReset(U32 seq, double lat, double lon, double cells) {
  // Marked invalid before anything else changes and valid again as the last step, so the flag does
  // not vouch for a half-laid grid.
  ZrShmGrid.bValid = FALSE;
  for (auto* buffer : {ZrShmGrid.s16Depth0, ZrShmGrid.s16Depth1, ZrShmGrid.s16BT0, ZrShmGrid.s16BT1})
    std::fill(&buffer[0][0], &buffer[0][0] + ZRSHM_CELLS * ZRSHM_CELLS, static_cast<S16>(-1));
  // Half the side in degrees: 1023 cells of 1 m give 511.5 / 111177.47, about 0.0046 degrees of
  // latitude.
  const double h = cells / 2.0 / kMetresPerDegree;
  // A degree of longitude shrinks with the cosine of the latitude, so at 45 degrees the half width
  // grows to about 0.0065. A centre at a pole would divide by nearly zero.
  const double w = cells / 2.0 / (std::cos(lat * M_PI / 180.0) * kMetresPerDegree);
  // Corners: 0 north-east, 1 north-west, 2 south-west, 3 south-east.
  const double aLat[4] = {lat + h, lat + h, lat - h, lat - h}, aLong[4] = {lon + w, lon - w, lon - w, lon + w};
  std::copy(aLat, aLat + 4, ZrShmGrid.dLat);
  std::copy(aLong, aLong + 4, ZrShmGrid.dLong);
  ZrShmGrid.s32CurrentArray = 0;
  ZrShmGrid.u32SequencyNo = seq;
  const S16 all[4] = {0, 1024, 0, 1024};
  std::copy(all, all + 4, ZrShmGrid.s16UpdateRangeLast);
  std::copy(all, all + 4, ZrShmGrid.s16UpdateRangeTotalInTile);
  ZrShmGrid.bSurfaceIsRawData = FALSE;
  ZrShmGrid.bValidBT = TRUE;
  ZrShmGrid.bValid = TRUE;
}

void LIVE_vSetDepth(int x, int y, S16 v) { ZRSHM_pCurrentDepth()[x][y] = v; }
void LIVE_vSetBT(int x, int y, S16 v) { ZRSHM_pCurrentBT()[x][y] = v; }

void LIVE_vFillDepth(int x0, int x1, int y0, int y1, S16 v) {
  for (int x = x0; x < x1; x++)
    for (int y = y0; y < y1; y++) LIVE_vSetDepth(x, y, v);
}

void LIVE_vAdvance(U32 step, int x0, int x1, int y0, int y1) {
  const S16 r[4] = {static_cast<S16>(x0), static_cast<S16>(x1), static_cast<S16>(y0), static_cast<S16>(y1)};
  // The range is stored before the sequence number moves, so whoever reacts to the new number
  // finds the range that belongs to it.
  std::copy(r, r + 4, ZrShmGrid.s16UpdateRangeLast);
  ZrShmGrid.u32SequencyNo = ZrShmGrid.u32SequencyNo.load() + step;
}

LiveOverlay::LiveOverlay()
    : o(std::make_unique<SMX_OVERLAY>()), raster(std::make_unique<char[]>(SMX_RASTER_SIZE * SMX_RASTER_SIZE)) {
  std::memset(o.get(), 0, sizeof(SMX_OVERLAY));
  U_MAPGENERATOR_vInitSoundmeshRendering();
  U_MAPGENERATOR_bInitSmxOverlay(o.get(), raster.get());
  // Set after the initialiser, so these pane values stand whatever it wrote to the same fields.
  o->dScale = o->dScale2 = 1.0;
  o->dChartCenterLat = LIVE_OVL_LAT;
  o->dChartCenterLong = LIVE_OVL_LON;
  o->s32ScreenW = 1024;
  o->s32ScreenH = 600;
  o->u32CurrentDepthUnit = U_FEET;
}

U8 LiveOverlay::At(int column, int row) const {
  // The raster is stored bottom line first: row 0 reads line SMX_RASTER_SIZE - 1. The cast keeps
  // bytes above 127 from turning negative where char is signed.
  return static_cast<U8>(raster[(SMX_RASTER_SIZE - 1 - row) * SMX_RASTER_SIZE + column]);
}

LiveBtOverlay::LiveBtOverlay()
    : o(std::make_unique<BT_OVERLAY>()), raster(std::make_unique<char[]>(BT_RASTER_SIZE * BT_RASTER_SIZE)) {
  std::memset(o.get(), 0, sizeof(BT_OVERLAY));
  U_MAPGENERATOR_vInitSoundmeshRendering();
  U_MAPGENERATOR_bInitBtOverlay(o.get(), raster.get());
}

U8 LiveBtOverlay::At(int x, int y) const {
  return static_cast<U8>(raster[(BT_RASTER_SIZE - 1 - y) * BT_RASTER_SIZE + x]);
}
