// The live chart's depth labels: 26 x 26 cells over the grid, each searched for a point on a
// label level next to the level crossing, with the depth and the text direction there.
#include <algorithm>
#include <cmath>

#include "core/store/h_database.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"

namespace {

// Offsets from a cell's box corner where the next search begins. A hit in bCheckDepth stores them
// and bUpdateLabelInArea reads them, so one cell's result steers the search in the next;
// vLabelPass resets both to 15, the middle of a 30-wide box.
S32 s32LastStartSearchX = 15, s32LastStartSearchY = 15;

// A latest-depth value; outside the grid no value.
inline S32 v(int x, int y) {
  if (x < 0 || y < 0 || x > 1023 || y > 1023) return -1;
  return s16LatestSmxDepthBufferV2[y * 1024 + x];
}

void s_vInvalidate(SMX_DEPTH_LABEL& l) {
  l.bIsValid = FALSE;
  l.bNeedUpdate = TRUE;
  l.bConvertedIntoMM = FALSE;
}

// The nearest usable gradient sample 2-5 cells away in one direction: its distance and its
// corrected depth; 0 when none.
int s_sample(int i, int j, int di, int dj, S32 nLevCorr, S32* pCorrected) {
  // Distance 1 is skipped. Only the east and north limits need a test here, because the callers
  // step either in +x or in -y.
  for (int n = 2; n <= 5; n++) {
    const int x = i + n * di, y = j + n * dj;
    if (x > 1023 || y < 0) return 0;
    const S32 value = v(x, y);
    if (value != -1 && value + nLevCorr > 0) {
      *pCorrected = value + nLevCorr;
      return n;
    }
  }
  return 0;
}

}  // namespace

void U_MAPGENERATOR_vSetLastLabelStart(S32 s32X, S32 s32Y) {
  s32LastStartSearchX = s32X;
  s32LastStartSearchY = s32Y;
}
S32 U_MAPGENERATOR_s32LastLabelStartX(void) { return s32LastStartSearchX; }
S32 U_MAPGENERATOR_s32LastLabelStartY(void) { return s32LastStartSearchY; }

// Boxes are 30 wide and start every 39 cells, leaving gaps of 9: column 0 spans 9 to 39, column 1
// starts at 48. The first index runs along x, the second along y.
BOOLEAN U_MAPGENERATOR_bInitLabelCellGrid(SMX_OVERLAY* o) {
  if (o == nullptr) return FALSE;
  for (int i = 0; i < SMX_LABEL_CELLS; i++)
    for (int j = 0; j < SMX_LABEL_CELLS; j++) {
      SMX_DEPTH_LABEL& l = o->MapLabels.eDepthLabels[i][j];
      l.s32StartX = 9 + 39 * i;
      l.s32StartY = 9 + 39 * j;
      l.s32EndX = l.s32StartX + 30;
      l.s32EndY = l.s32StartY + 30;
      l.bIsValid = FALSE;
      l.bNeedUpdate = TRUE;
    }
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bInvalidAllLabels(SMX_OVERLAY* o) {
  if (o == nullptr) return FALSE;
  o->MapLabels.bValid = FALSE;
  o->MapLabels.u32SequencyNoLast = 0xFFFFFFFFu;
  for (auto& column : o->MapLabels.eDepthLabels)
    for (SMX_DEPTH_LABEL& l : column) s_vInvalidate(l);
  return TRUE;
}

// The comparisons are strict: a box that only touches the area's edge keeps its label.
BOOLEAN U_MAPGENERATOR_bInvalidLabelsInArea(SMX_OVERLAY* o, int s32StartX, int s32StartY, int s32EndX,
                                            int s32EndY) {
  if (o == nullptr) return FALSE;
  o->MapLabels.bValid = FALSE;
  for (auto& column : o->MapLabels.eDepthLabels)
    for (SMX_DEPTH_LABEL& l : column)
      if (l.s32StartX < s32EndX && l.s32EndX > s32StartX && l.s32StartY < s32EndY && l.s32EndY > s32StartY)
        s_vInvalidate(l);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bCheckDepth(int i, int j, SMX_DEPTH_LABEL* l, S32 nLevCorr, S32 nLevCorr2,
                                   double dContourSpacingcm) {
  if (l == nullptr || !(dContourSpacingcm > 0.0)) return FALSE;
  const S32 c = v(i, j);
  if (c == -1) return FALSE;
  const S32 D = c + nLevCorr;
  if (D <= 0) return FALSE;
  const S32 k = static_cast<S32>(D / dContourSpacingcm);
  // L is the next deeper level in uncorrected counts, so raw neighbours compare with it directly.
  // With spacing 80, nLevCorr 0 and nLevCorr2 1, c = 200 gives k = 2 and L = 79 + 160 = 239; a
  // neighbour of 240 crosses.
  const S32 L = static_cast<S32>((dContourSpacingcm - nLevCorr2) + k * dContourSpacingcm);
  const S32 west = v(i - 1, j), east = v(i + 1, j), north = v(i, j - 1), south = v(i, j + 1);
  if (west <= L && east <= L && north <= L && south <= L) return FALSE;
  S32 Dx = 0, Dy = 0;
  const int dx = s_sample(i, j, 1, 0, nLevCorr, &Dx);
  const int dy = s_sample(i, j, 0, -1, nLevCorr, &Dy);
  if (dx == 0 || dy == 0) return FALSE;
  // The label is written only from here on, so a point that failed a test above leaves it
  // unchanged.
  l->s32LabelX = i, l->s32LabelY = j;
  l->s32LabelX10 = 10 * i, l->s32LabelY10 = 10 * j;
  // Onto the level crossing; a zero depth difference leaves the label on the cell.
  const auto step = [L, c](S32 difference) { return difference == 0 ? 0 : (L - c) * 10 / difference; };
  // Only one axis is moved, for the first crossing in the order north, south, west, east. With c =
  // 230, L = 239 and north = 260 the step is 90 / -30 = -3, three tenths of a cell towards smaller
  // y.
  if (north > L)
    l->s32LabelY10 = 10 * j + step(c - north);
  else if (south > L)
    l->s32LabelY10 = 10 * j + step(south - c);
  else if (west > L)
    l->s32LabelX10 = 10 * i + step(c - west);
  else
    l->s32LabelX10 = 10 * i + step(east - c);
  l->dDepth = D * 0.0125;
  // Multiplying by dx and dy instead of dividing gives the same direction, as both are positive.
  // The angle points to shallower water; if depth grows only northward, a is -90 degrees, theta
  // 180, and the fold below makes it 0.
  const double a = std::atan2(static_cast<double>(Dy - D) * -dx, static_cast<double>(Dx - D) * -dy);
  double theta = 90.0 - a * 57.29577951308232;
  if (theta > 90.0) theta -= 180.0;
  if (theta < -90.0) theta += 180.0;
  l->dRotation = theta;
  s32LastStartSearchX = std::min(i - l->s32StartX, 30);
  s32LastStartSearchY = std::min(j - l->s32StartY, 30);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bUpdateLabelInArea(SMX_DEPTH_LABEL* l, S32 nLevCorr, S32 nLevCorr2, double dContourSpacingcm,
                                          int s32StartX, int s32StartY, int s32EndX, int s32EndY) {
  if (l == nullptr) return FALSE;
  const S32 lx = s32LastStartSearchX, ly = s32LastStartSearchY;
  const int cx = l->s32StartX + std::min(lx, 15), cy = l->s32StartY + std::min(ly, 15);
  const S32 R = std::min(std::max({lx, ly, 30 - lx, 30 - ly}), 30);
  if (R - 1 <= 0) return FALSE;
  // Square rings of growing radius around the start; the first hit wins. With the start at 15, 15,
  // R is 15 and r runs from 0 to 13.
  for (int r = 0; r <= R - 2; r++) {
    // Each ring is clipped to the cell's box and to the area shrunk by 4 on every side. Clipped
    // rings may test a point again, which costs only time.
    const int xlo = std::max({l->s32StartX, s32StartX + 4, cx - r}), xhi = std::min({l->s32EndX, s32EndX - 4, cx + r});
    const int ylo = std::max({l->s32StartY, s32StartY + 4, cy - r}), yhi = std::min({l->s32EndY, s32EndY - 4, cy + r});
    // Only points of the box are tested: an empty range on either axis leaves no point.
    if (xlo > xhi || ylo > yhi) continue;
    for (int x = xlo; x <= xhi; x++) {
      if (U_MAPGENERATOR_bCheckDepth(x, ylo, l, nLevCorr, nLevCorr2, dContourSpacingcm)) return TRUE;
      if (U_MAPGENERATOR_bCheckDepth(x, yhi, l, nLevCorr, nLevCorr2, dContourSpacingcm)) return TRUE;
    }
    for (int y = ylo; y <= yhi; y++) {
      if (U_MAPGENERATOR_bCheckDepth(xlo, y, l, nLevCorr, nLevCorr2, dContourSpacingcm)) return TRUE;
      if (U_MAPGENERATOR_bCheckDepth(xhi, y, l, nLevCorr, nLevCorr2, dContourSpacingcm)) return TRUE;
    }
  }
  return FALSE;
}

void U_MAPGENERATOR_vLabelPass(SMX_OVERLAY* o, S32 nLevCorr, S32 nLevCorr2) {
  if (o == nullptr) return;
  o->MapLabels.bValid = TRUE;
  o->MapLabels.u32SequencyNoLast = ZrShmGrid.u32SequencyNo.load();
  const double top = std::max({ZrShmGrid.dLat[0], ZrShmGrid.dLat[1], ZrShmGrid.dLat[2]});
  const double bottom = std::min({ZrShmGrid.dLat[0], ZrShmGrid.dLat[1], ZrShmGrid.dLat[2]});
  const double left = std::min({ZrShmGrid.dLong[0], ZrShmGrid.dLong[1], ZrShmGrid.dLong[2]});
  const double right = std::max({ZrShmGrid.dLong[0], ZrShmGrid.dLong[1], ZrShmGrid.dLong[2]});
  // The factor is 1/1023: 1024 grid points span 1023 steps.
  const double dLatCell = std::fabs(top - bottom) * 0.0009775171065493646;
  const double dLongCell = std::fabs(right - left) * 0.0009775171065493646;
  s32LastStartSearchX = s32LastStartSearchY = 15;
  // Level spacing in counts of 1/80 m. In metres a spacing below 0.75 is labelled at 80, every
  // whole metre; in fathoms one below 1.524 is labelled at 146.304, which is 1.8288 m.
  double LS = o->m_dContourSpacing * 80.0;
  if (o->u32CurrentDepthUnit == U_METRES && o->m_dContourSpacing < 0.75) LS = 80.0;
  if (o->u32CurrentDepthUnit == U_FATHOMS && o->m_dContourSpacing < 1.524) LS = 146.30400000000003;
  if (!(LS > 0.0)) return;
  const S16* a = ZrShmGrid.s16UpdateRangeTotalInTile;
  for (int i = 0; i < SMX_LABEL_CELLS; i++)
    for (int j = 0; j < SMX_LABEL_CELLS; j++) {
      SMX_DEPTH_LABEL& l = o->MapLabels.eDepthLabels[i][j];
      if (l.bIsValid || !l.bNeedUpdate) continue;
      // A cell outside the updated range keeps bNeedUpdate and is tried in a later pass. A
      // searched cell clears it even without a hit, so it is not searched again until invalidated.
      if (!(l.s32StartX < a[1] && l.s32EndX > a[0] && l.s32StartY < a[3] && l.s32EndY > a[2])) continue;
      const BOOLEAN bFound = U_MAPGENERATOR_bUpdateLabelInArea(&l, nLevCorr, nLevCorr2, LS, a[0], a[2], a[1], a[3]);
      l.bNeedUpdate = FALSE;
      l.bIsValid = bFound;
      if (bFound) {
        l.dLabelLat = top - l.s32LabelY10 * 0.1 * dLatCell;
        l.dLabelLong = left + l.s32LabelX10 * 0.1 * dLongCell;
      }
    }
}
