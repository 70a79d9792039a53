// The 360 sweep display's layer draw callback (the view task's thread).
#include "sonar/history/ppi/t_n_history_ppi_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_circle.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_line.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/ppi/t_n_history_ppi_overlay.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/sonar_seams.h"

FIXED_POINT fpTangentTable1600[200];
COLOR* (&s_paBitmapColor)[G_SCREEN_PIXELS] = H_REGION_rMap<COLOR*[G_SCREEN_PIXELS]>();
U8* (&s_pu8BitmapAlphaBlending)[G_SCREEN_PIXELS] = H_REGION_rMap<U8*[G_SCREEN_PIXELS]>();

namespace {

S32 s_s32SavedCenterX = -1, s_s32SavedCenterY = -1;
U32 s_u32SavedWidth = 0;
U32 s_u32Builds = 0;
BOOLEAN s_bTableReady = FALSE;

void s_vBuildTable(void) {
  if (s_bTableReady) return;
  fpTangentTable1600[0] = 0x7FFFFFFF;
  for (int k = 1; k < 200; k++)
    fpTangentTable1600[k] = static_cast<FIXED_POINT>(std::lround(65536.0 / std::tan(k * 2.0 * M_PI / PPI_SECTORS)));
  s_bTableReady = TRUE;
}

// The largest k with table[k] >= 65536 x u / v (0 on the axis, v = 0).
S32 s_s32Octant(S64 u, S64 v) {
  if (v == 0) return 0;
  const S64 ratio = (u << 16) / v;
  // The table falls with k: count the entries at or above the ratio.
  const FIXED_POINT* end = fpTangentTable1600 + 200;
  const FIXED_POINT* it = std::partition_point(static_cast<const FIXED_POINT*>(fpTangentTable1600), end, [ratio](FIXED_POINT t) { return t >= ratio; });
  const S32 count = static_cast<S32>(it - fpTangentTable1600);
  return count > 0 ? count - 1 : 0;
}

// The sector of an offset from its octant sector a (the seven other octants by symmetry).
inline S32 s_s32SectorFromOctant(S32 s32Dx, S32 s32Dy, BOOLEAN bNearVertical, S32 a) {
  if (s32Dx >= 0 && s32Dy > 0) return bNearVertical ? a : 399 - a;
  if (s32Dx > 0 && s32Dy <= 0) return bNearVertical ? 799 - a : 400 + a;
  if (s32Dx <= 0 && s32Dy < 0) return bNearVertical ? 800 + a : 1199 - a;
  return bNearVertical ? 1599 - a : 1200 + a;
}

COLOR s_Entry(U32 k) { return COLOR_colEntry(k); }

COLOR* s_pPixel(BITMAP* b, S32 x, S32 y) {
  return reinterpret_cast<COLOR*>(b->pBuffer) + x +
         static_cast<size_t>(b->__u32PixelWidthOfBuffer) * static_cast<size_t>(b->pixels_high_full_screen - 1 - y);
}

// Sectors strictly between a and b going clockwise take the value.
void s_vArc(S64 a, S64 b, U8 value) {
  const S32 first = PPI_s32Wrap(a + 1);
  const S32 count = PPI_s32Wrap(b - a) - 1;
  for (S32 k = 0; k < count; k++) s_u8PPIAlphaBlending[PPI_s32Wrap(static_cast<S64>(first) + k)] = value;
}
BOOLEAN s_bInArc(S32 s, S64 a, S64 b) {
  const S32 off = PPI_s32Wrap(static_cast<S64>(s) - a);
  return off > 0 && off < PPI_s32Wrap(b - a) ? TRUE : FALSE;
}

COLOR s_Dim(COLOR c) {
  const U32 r = ((c >> 11) & 31u) * 51u >> 8, g = ((c >> 5) & 63u) * 51u >> 8, b = (c & 31u) * 51u >> 8;
  return static_cast<COLOR>(r << 11 | g << 5 | b);
}

BOOLEAN s_bFlag(const char (&id)[5], BOOLEAN bDefault) {
  BOOLEAN b = bDefault, bValid = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) || bValid == FALSE) return bDefault;
  return b;
}

// A line from the outer radius towards the centre at a sector, three pixels wide.
void s_vEdgeLine(BITMAP* pBitmap, S32 s32Sector, COLOR c) {
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const double R = static_cast<double>(d.u32CenterRadius) + d.u32Width;
  const double angle = PPI_s32Wrap(s32Sector) * 2.0 * M_PI / PPI_SECTORS;
  const POINT outer = {d.CenterX + static_cast<S32>(R * std::sin(angle)), d.CenterY + static_cast<S32>(R * std::cos(angle))};
  const POINT centre = {d.CenterX, d.CenterY};
  static const S32 shift[3][2] = {{0, 0}, {-1, 1}, {1, -1}};
  for (const auto& s : shift) {
    POINT a = {outer.x, outer.y + s[0]}, b = {centre.x, centre.y + s[1]};
    G_LINE_vDraw(pBitmap, c, &a, &b);
  }
}

}  // namespace

S32 T_N_HISTORY_s32PPISectorOf(S32 s32Dx, S32 s32Dy) {
  s_vBuildTable();
  const S64 ax = s32Dx < 0 ? -static_cast<S64>(s32Dx) : s32Dx, ay = s32Dy < 0 ? -static_cast<S64>(s32Dy) : s32Dy;
  const BOOLEAN bNearVertical = ax <= ay ? TRUE : FALSE;
  const S32 a = bNearVertical ? s_s32Octant(ay, ax) : s_s32Octant(ax, ay);
  return s_s32SectorFromOctant(s32Dx, s32Dy, bNearVertical, a);
}

// Rows are walked outwards from the centre column: along a row the octant sector a only grows
// while |dx| <= |dy| and only falls beyond, so each step moves a by the few entries the angle
// crossed, compared without division: table[k] >= floor(N / D) exactly when
// (table[k] + 1) x D > N. The radius grows by at most one pixel a step, so no square root is
// taken either. Both halves of a row share the walk.
void T_N_HISTORY_vBuildPPIMaps(const WINDOW_LOCATION& Clip) {
  s_vBuildTable();
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  memset(s_paBitmapColor, 0, sizeof(s_paBitmapColor));
  memset(s_pu8BitmapAlphaBlending, 0, sizeof(s_pu8BitmapAlphaBlending));
  const S64 inner = d.u32CenterRadius, outer = static_cast<S64>(d.u32CenterRadius) + d.u32Width;
  const S64 inner2 = inner * inner, outer2 = outer * outer;
  const S64 lastSample = std::clamp<S64>(static_cast<S64>(d.u32MaxSamples) - 1, 0, PPI_ROW_SAMPLES - 1);
  const S32 left = std::max(Clip.s32ClipLeft, 0), right = std::min(Clip.s32ClipRight, G_SCREEN_WIDTH - 1);
  const S32 bottom = std::max(Clip.s32ClipBottom, 0), top = std::min(Clip.s32ClipTop, G_SCREEN_HEIGHT - 1);
  const S64 cx = d.CenterX, cy = d.CenterY;
  // The walk of one row, by |dx|: the entries for the pixel right of the centre column (dx = u)
  // and left of it (dx = -u); null inside the centre radius.
  static COLOR* s_apRight[PPI_ROW_SAMPLES + 2];
  static COLOR* s_apLeft[PPI_ROW_SAMPLES + 2];
  static U8* s_apAlphaRight[PPI_ROW_SAMPLES + 2];
  static U8* s_apAlphaLeft[PPI_ROW_SAMPLES + 2];
  // How far the clip reaches right and left of the centre column.
  const S64 rightReach = right - cx, leftReach = cx - left;
  const S64 reach = std::min<S64>({outer, std::max<S64>(rightReach, leftReach), PPI_ROW_SAMPLES + 1});
  // With the centre beside the clip (a zoomed or isolated disc) the columns nearer the centre
  // than the clip's edge are never painted: the walk starts at that edge, its radius and octant
  // sector found there directly, instead of stepping across up to a thousand unseen columns.
  const S64 first = std::max<S64>({0, static_cast<S64>(left) - cx, cx - static_cast<S64>(right)});
  for (S32 y = bottom; y <= top && left <= right; y++) {
    const S64 dy = static_cast<S64>(y) - cy, v = dy < 0 ? -dy : dy;
    if (v > outer) continue;
    // u = first .. n - 1 lie inside the outer radius and within reach of the clip.
    S64 n = 0, a = 0, r = v;
    for (S64 u = first; u <= reach; u++) {
      const S64 r2 = u * u + v * v;
      if (r2 > outer2) break;
      if (u == first && first > 0) {
        r = static_cast<S64>(std::sqrt(static_cast<double>(r2)));
        while (r * r > r2) r--;
        a = u <= v ? 0 : 199;  // searched up, or down from the top past the diagonal
      }
      while ((r + 1) * (r + 1) <= r2) r++;
      const BOOLEAN bNear = u <= v ? TRUE : FALSE;
      if (u == 0 || v == 0) {
        a = 0;
      } else if (bNear) {
        const S64 N = v << 16;
        while (a + 1 < 200 && (static_cast<S64>(fpTangentTable1600[a + 1]) + 1) * u > N) a++;
      } else {
        const S64 N = u << 16;
        if (u == v + 1) a = 199;  // first step past the diagonal: search down from the top
        while (a > 0 && (static_cast<S64>(fpTangentTable1600[a]) + 1) * v <= N) a--;
      }
      n = u + 1;
      if (r2 < inner2) {
        s_apRight[u] = s_apLeft[u] = nullptr;
        s_apAlphaRight[u] = s_apAlphaLeft[u] = nullptr;
        continue;
      }
      const S64 sample = r < lastSample ? r : lastSample;
      if (u <= rightReach) {
        const S32 sr = s_s32SectorFromOctant(static_cast<S32>(u), static_cast<S32>(dy), bNear, static_cast<S32>(a));
        s_apRight[u] = &s_aPPIColorData[sr][sample];
        s_apAlphaRight[u] = &s_u8PPIAlphaBlending[sr];
      }
      if (u <= leftReach) {
        const S32 sl = s_s32SectorFromOctant(-static_cast<S32>(u), static_cast<S32>(dy), bNear, static_cast<S32>(a));
        s_apLeft[u] = &s_aPPIColorData[sl][sample];
        s_apAlphaLeft[u] = &s_u8PPIAlphaBlending[sl];
      }
    }
    if (n == 0) continue;
    const S64 x0 = std::max<S64>(left, cx - (n - 1)), x1 = std::min<S64>(right, cx + (n - 1));
    const S64 leftEnd = std::min(x1, cx - 1), rightStart = std::max(x0, cx);
    COLOR** ppColor = s_paBitmapColor + static_cast<size_t>(y) * G_SCREEN_WIDTH;
    U8** ppAlpha = s_pu8BitmapAlphaBlending + static_cast<size_t>(y) * G_SCREEN_WIDTH;
    for (S64 x = x0; x <= leftEnd; x++) {
      ppColor[x] = s_apLeft[cx - x];
      ppAlpha[x] = s_apAlphaLeft[cx - x];
    }
    for (S64 x = rightStart; x <= x1; x++) {
      ppColor[x] = s_apRight[x - cx];
      ppAlpha[x] = s_apAlphaRight[x - cx];
    }
  }
  s_s32SavedCenterX = d.CenterX;
  s_s32SavedCenterY = d.CenterY;
  s_u32SavedWidth = d.u32Width;
  s_u32Builds++;
}

U32 T_N_HISTORY_u32PPIMapBuilds(void) { return s_u32Builds; }

void T_N_HISTORY_vResetPPIDraw(void) {
  s_s32SavedCenterX = s_s32SavedCenterY = -1;
  s_u32SavedWidth = 0;
  s_u32Builds = 0;
  memset(s_paBitmapColor, 0, sizeof(s_paBitmapColor));
  memset(s_pu8BitmapAlphaBlending, 0, sizeof(s_pu8BitmapAlphaBlending));
}

void T_N_HISTORY_vPPIAlphaClasses(S32* ps32Edge1, S32* ps32Edge2) {
  *ps32Edge1 = *ps32Edge2 = -1;
  const U32 setting = s_MSSObject.SweepingSetting;
  const S64 start = s_MSSObject.s32SweepStart.load(), range = s_MSSObject.s32SweepRange.load();
  switch (setting) {
    case SWEEP_SETTING_OFF: memset(s_u8PPIAlphaBlending, 0, sizeof(s_u8PPIAlphaBlending)); break;
    case QUICK_SWEEP_SETTING:
    case QUICK_SWEEP_ON: {
      memset(s_u8PPIAlphaBlending, static_cast<int>(setting), sizeof(s_u8PPIAlphaBlending));
      S64 s = start % 800;
      if (s < 0) s += 800;
      s_vArc(s - range, s, 0);
      s_vArc(s + 800 - range, s + 800, 0);
      break;
    }
    case ISOLATE_SWEEP_SETTING:
    case ISOLATE_SWEEP_ON:
      memset(s_u8PPIAlphaBlending, setting == ISOLATE_SWEEP_SETTING ? 1 : 2, sizeof(s_u8PPIAlphaBlending));
      s_vArc(start - range, start, 0);
      *ps32Edge1 = PPI_s32Wrap(start);
      *ps32Edge2 = PPI_s32Wrap(start - range + 1);
      break;
    case QUICK_SWEEP_IN_ISOLATE_SETTING:
    case QUICK_SWEEP_IN_ISOLATE_ON: {
      const S64 is = s_MSSObject.s32SweepStartSaved, ir = s_MSSObject.s32SweepRangeSaved;
      const S64 ds = s_MSSObject.s32SweepDisplayStart.load(), dr = s_MSSObject.s32SweepDisplayRange.load();
      for (S32 s = 0; s < PPI_SECTORS; s++) {
        const BOOLEAN inI = s_bInArc(s, is - ir, is), inD = s_bInArc(s, ds - dr, ds);
        U8 cls = 2;
        if (inI && inD) cls = 0;
        else if (setting == QUICK_SWEEP_IN_ISOLATE_SETTING && inI) cls = 1;
        s_u8PPIAlphaBlending[s] = cls;
      }
      *ps32Edge1 = PPI_s32Wrap(is);
      *ps32Edge2 = PPI_s32Wrap(is - ir + 1);
      break;
    }
    default: break;
  }
}

void T_N_HISTORY_vPaintPPIMaps(BITMAP* pBitmap) {
  const U32 setting = s_MSSObject.SweepingSetting;
  if (setting > QUICK_SWEEP_IN_ISOLATE_ON) return;
  const COLOR first = S_GRAYSCALE_colColor(&SweepscanGrayScaleTable, 0);
  const S32 left = std::max(pBitmap->s32ClipLeft, 0), right = std::min(pBitmap->s32ClipRight, G_SCREEN_WIDTH - 1);
  const S32 bottom = std::max(pBitmap->s32ClipBottom, 0), top = std::min(pBitmap->s32ClipTop, G_SCREEN_HEIGHT - 1);
  const S32 maxX = std::min(right, pBitmap->pixels_wide_full_screen - 1);
  const S32 maxY = std::min(top, pBitmap->pixels_high_full_screen - 1);
  for (S32 y = bottom; y <= maxY; y++) {
    COLOR* dst = s_pPixel(pBitmap, 0, y);
    COLOR* const* colours = &s_paBitmapColor[static_cast<size_t>(y) * G_SCREEN_WIDTH];
    U8* const* classes = &s_pu8BitmapAlphaBlending[static_cast<size_t>(y) * G_SCREEN_WIDTH];
    for (S32 x = left; x <= maxX; x++) {
      const COLOR* c = colours[x];
      if (c == nullptr) continue;
      const U8 cls = *classes[x];
      if (cls == 0 || setting == SWEEP_SETTING_OFF) {
        dst[x] = *c;
        continue;
      }
      switch (setting) {
        case QUICK_SWEEP_SETTING:
        case ISOLATE_SWEEP_SETTING: dst[x] = s_Dim(*c); break;
        case QUICK_SWEEP_ON: dst[x] = first; break;
        case ISOLATE_SWEEP_ON: break;
        default:
          if (cls == 1) dst[x] = s_Dim(*c);
          break;
      }
    }
  }
}

void T_N_HISTORY_vDrawPPIDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec) {
  // The descriptor first: when its sample count changes it rebuilds the colour rows itself, and
  // a rebuild for an unlock or a reset before it would be thrown away at once (1600 rows each).
  const BOOLEAN bUnlocked = s_bMSSDataLocked.load();
  if (bUnlocked) {
    s_bMSSDataLocked = FALSE;
    s_bLockedPosValid = FALSE;
  }
  const U32 u32RecalculationsBefore = T_N_HISTORY_u32PPIRecalculations();
  L_MUTEX_LockWait(RES_S_INFO);
  vInitPPIDisplayDescriptor(psWindowSpec);
  L_MUTEX_Unlock(RES_S_INFO);
  if ((bUnlocked || s_bPPIDisplayReset) && T_N_HISTORY_u32PPIRecalculations() == u32RecalculationsBefore)
    T_N_HISTORY_vRecalculateMSSData();

  const PIXEL savedClip[4] = {pBitmap->s32ClipLeft, pBitmap->s32ClipTop, pBitmap->s32ClipRight,
                              pBitmap->s32ClipBottom};
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  // The pane, within the surface.
  pBitmap->s32ClipLeft = std::max(w.s32ClipLeft, 0);
  pBitmap->s32ClipTop = std::min(w.s32ClipTop, pBitmap->pixels_high_full_screen - 1);
  pBitmap->s32ClipRight = std::min(w.s32ClipRight, pBitmap->pixels_wide_full_screen - 1);
  pBitmap->s32ClipBottom = std::max(w.s32ClipBottom, 0);
  POINT anchor = {pBitmap->s32ClipLeft, pBitmap->s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, s_Entry(32), &anchor,
                    static_cast<U32>(std::max(0, pBitmap->s32ClipRight - pBitmap->s32ClipLeft + 1)),
                    static_cast<U32>(std::max(0, pBitmap->s32ClipTop - pBitmap->s32ClipBottom + 1)));
  if (s_bClearMSSBuffer) {
    L_MUTEX_LockWait(RES_S_INFO);  // the rebuild's order: RES_S_INFO before RES_MSS
    L_MUTEX_LockWait(RES_MSS);
    T_N_PROCESS_vClearMssBuffer();
    T_N_HISTORY_vRecalculateMSSData();
    s_bClearMSSBuffer = FALSE;
    L_MUTEX_Unlock(RES_MSS);
    L_MUTEX_Unlock(RES_S_INFO);
  }
  if (s_bMSSDeployed) {
    const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
    const U32 setting = s_MSSObject.SweepingSetting;
    S32 edge1 = -1, edge2 = -1;
    T_N_HISTORY_vPPIAlphaClasses(&edge1, &edge2);
    L_MUTEX_LockWait(RES_MSS);
    if (d.CenterX != s_s32SavedCenterX || d.CenterY != s_s32SavedCenterY || d.u32Width != s_u32SavedWidth) {
      const WINDOW_LOCATION clip = {pBitmap->s32ClipLeft, pBitmap->s32ClipTop, pBitmap->s32ClipRight,
                                    pBitmap->s32ClipBottom};
      T_N_HISTORY_vBuildPPIMaps(clip);
    }
    T_N_HISTORY_vPaintPPIMaps(pBitmap);
    L_MUTEX_Unlock(RES_MSS);

    // Rings and ticks.
    const COLOR ring = s_u32SweepscanColor == 2 ? s_Entry(32) : s_Entry(35);
    const POINT centre = {d.CenterX, d.CenterY};
    const U32 cr = d.u32CenterRadius, width = d.u32Width;
    const U32 diameter = setting <= ISOLATE_SWEEP_SETTING ? 2 * (cr + width + 1) : 2 * (cr + width);
    G_CIRCLE_vDrawWithNoBound(pBitmap, ring, &centre, diameter);
    G_CIRCLE_vDrawWithNoBound(pBitmap, ring, &centre, diameter - 1);
    if (s_bFlag("SRNG", TRUE)) {
      for (U32 part : {width >> 1, width, (6 * width) >> 2})
        G_CIRCLE_vDrawWithNoBound(pBitmap, ring, &centre, 2 * cr + 1 + part);
      const double R = static_cast<double>(cr + width);
      for (int k = 0; k < 36; k++) {
        const double a = k * 10.0 * M_PI / 180.0;
        POINT p0 = {d.CenterX + static_cast<S32>(std::lround(R * std::sin(a))),
                    d.CenterY + static_cast<S32>(std::lround(R * std::cos(a)))};
        POINT p1 = {d.CenterX + static_cast<S32>(std::lround((R - 15) * std::sin(a))),
                    d.CenterY + static_cast<S32>(std::lround((R - 15) * std::cos(a)))};
        G_LINE_vDraw(pBitmap, ring, &p0, &p1);
      }
    }
    T_N_HISTORY_vDrawPPINavOverlay(pBitmap, psWindowSpec);
    // The sector edges, the sweep lines and the heading-offset lines.
    if (setting > QUICK_SWEEP_ON) {
      if (edge1 >= 0) s_vEdgeLine(pBitmap, edge1, s_Entry(36));
      if (edge2 >= 0) s_vEdgeLine(pBitmap, edge2, s_Entry(36));
    }
    S64 line = s_s32PPISector.load();
    if (setting == QUICK_SWEEP_SETTING && s_bClockwise) line -= s_u32PPISectorStepFactor;
    T_N_HISTORY_vDrawPPISweepLine(pBitmap, PPI_s32Wrap(line), s_Entry(35));
    const S64 start = s_MSSObject.s32SweepStart.load(), range = s_MSSObject.s32SweepRange.load();
    if ((setting == QUICK_SWEEP_SETTING || setting == QUICK_SWEEP_ON) && start > -1600)
      T_N_HISTORY_vDrawPPISweepLine(pBitmap, PPI_s32Wrap(start), s_Entry(36));
    if (setting == QUICK_SWEEP_ON) T_N_HISTORY_vDrawPPISweepLine(pBitmap, PPI_s32Wrap(start - range), s_Entry(36));
    if (s_u32360HeadingOffsetEnabled != 0) {
      POINT up = {d.CenterX, d.CenterY + 600};
      G_LINE_vDraw(pBitmap, s_Entry(39), const_cast<POINT*>(&centre), &up);
      const double deg = static_cast<double>(s_s32HeadingOffsetDegrees.load()) * M_PI / 180.0;
      const double len = std::hypot(1024.0 - d.CenterX, 600.0 - d.CenterY);
      POINT to = {d.CenterX + static_cast<S32>(std::lround(len * std::sin(deg))),
                  d.CenterY + static_cast<S32>(std::lround(len * std::cos(deg)))};
      G_LINE_vDraw(pBitmap, s_Entry(33), const_cast<POINT*>(&centre), &to);
    }
    // The boat with its mounting-offset marker, the readout box, the action and info boxes.
    T_N_HISTORY_vDrawPPIBoat(pBitmap);
    T_N_HISTORY_vDrawPPIBoxes(pBitmap, psWindowSpec);
  }
  SONAR_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  pBitmap->s32ClipLeft = savedClip[0];
  pBitmap->s32ClipTop = savedClip[1];
  pBitmap->s32ClipRight = savedClip[2];
  pBitmap->s32ClipBottom = savedClip[3];
}
