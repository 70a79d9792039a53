// The 360 sweep display's model: state, descriptor, colour store rebuild, sweep line, sector
// test and the isolate operations.
#include "sonar/history/ppi/t_n_history_ppi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_line.h"
#include "gfx/icons_generated.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/process/s_filter.h"
#include "sonar/sonar_seams.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "base/menu_priority.h"
#include "ui/info/t_info_box.h"
#include "ui/info/t_info_format.h"
#include "ui/menu/u_menu.h"

// Lays out the circular sweep picture and turns stored sonar columns into its colours. The
// descriptor holds centre, ring width and sample count: vInitPPIDisplayDescriptor fits them to the
// window, and when the sample count changes it has T_N_HISTORY_vRecalculateMSSData rebuild one
// colour row per bearing. The sweep line draws from the same descriptor and asks
// bIsSectorInSweepArea whether it may show. The isolate operations change the setting and area in
// s_MSSObject, and that setting decides whether the next lay-out follows the full-ring rules or
// s_vIsolateFit. Bearings count 1600 to the turn, with 0 pointing up and 400 pointing right; y
// grows upwards.
PPI_DISPLAY_DESCRIPTOR s_PPIDisplayDescriptor;

std::atomic<S32> s_s32PPISector{0};
std::atomic<BOOLEAN> s_bClockwise{FALSE};
std::atomic<BOOLEAN> s_bMSSSweepLineHide{FALSE};
std::atomic<BOOLEAN> s_bMSSDataLocked{FALSE};
std::atomic<BOOLEAN> s_bLockedPosValid{FALSE};
std::atomic<U32> s_u32PPISectorStepFactor{1};
std::atomic<U32> s_u32PPIViewOffset{PPI_VIEW_FULL};
std::atomic<U32> s_u32PPIViewOffsetSaved{PPI_VIEW_FULL};
std::atomic<U32> s_u32TempPPIViewOffset{PPI_VIEW_FULL};
std::atomic<BOOLEAN> s_bSweepTerrainMode{FALSE};
// Cleared by the rebuild before it starts work, so a value set while the rebuild runs is still
// there afterwards.
std::atomic<BOOLEAN> s_bPPIDisplayReset{FALSE};
namespace {
std::atomic<U32> s_u32Recalculations{0};
}  // namespace
std::atomic<BOOLEAN> s_bClearMSSBuffer{FALSE};
std::atomic<BOOLEAN> s_bQuickSweepLeftEdgeSet{FALSE};
std::atomic<S32> s_s32QuickSweepLeftEdge{-1600};
std::atomic<U32> s_u32SweepscanColor{0};
std::atomic<U32> s_u32SweepScanFilter{0};
std::atomic<BOOLEAN> s_bNavInMSS{FALSE};
std::atomic<U32> s_u32360HeadingOffsetEnabled{0};
std::atomic<S32> s_s32HeadingOffsetDegrees{0};
// Counts the isolate fits that ran into the pane's edge. Above 2 the fit is left alone until the
// zoom changes or the lay-out goes back through the full-ring branch, which sets it to 0.
U8 s_u8IsolateSweepSetuped = 0;
POINT s_ptCenterNoOffset{};
BOOLEAN s_bResumeFullRegistered = FALSE;

std::atomic<BOOLEAN> s_bMSSConnected{FALSE};
std::atomic<BOOLEAN> s_bMSSDeployed{FALSE};
std::atomic<BOOLEAN> s_bMSSEnabled{FALSE};
BOOLEAN s_bMSSRetracting = FALSE;
U32 s_u32PodIsBowMounted = 0;
BOOLEAN s_bPodAutoRetracted = FALSE;
BOOLEAN s_bMSSAutoDeploy = FALSE;
BOOLEAN s_bMSSAutoRetract = FALSE;
BOOLEAN s_bAutoDeployUserCancelled = FALSE;
BOOLEAN s_bMSSDeployDialog2Up = FALSE;
BOOLEAN s_bMSSWaitConfirm = FALSE;
BOOLEAN s_bMSSConnectMenuRegistered = FALSE;
BOOLEAN s_bMSSDeployMenuRegistered = FALSE;
BOOLEAN s_bRetractButtonPressed = FALSE;
U32 s_u32DeploymentCounter = 0;
U32 s_u32NumberOf360Clients = 0;
float s_fCurrentSpeed = 0.0f, s_fAutoDeploySpeed = 0.0f, s_dbfSpeedAlarm = 0.0f;
BOOLEAN s_bSweepSpeedAlarmWait = FALSE;

// A reference to a whole array, not a pointer, so sizeof gives the full store and the memset in
// T_N_HISTORY_vResetPPI covers every row.
COLOR (&s_aPPIColorData)[PPI_SECTORS][PPI_ROW_SAMPLES] = H_REGION_rMap<COLOR[PPI_SECTORS][PPI_ROW_SAMPLES]>();
U8 s_u8PPIAlphaBlending[PPI_SECTORS];
float s_fMssDepth[PPI_SECTORS];

namespace {

const T_INFO_TEXT ResumeFullSweep("Resume Full Sweep");

// The sector test's quick-sweep arming.
BOOLEAN s_bSectorInitialising = FALSE;
// While set, the quick sweep's sectors are reported as outside the area. It goes up together with
// s_bSectorInitialising and comes down when the sweep reaches the start bearing less one step.
BOOLEAN s_bSectorLocked = FALSE;

// The rebuild's filter state, cleared once after start.
U8 s_au8RecalcFilter[3 * PPI_ROW_SAMPLES];
// Position within the filter's ring of lines. It must be zeroed together with s_au8RecalcFilter,
// since the two describe one state.
S32 s_s32RecalcFilterLine = 0;
BOOLEAN s_bRecalcFilterCleared = FALSE;

// The default comes back both when the fetch fails and when the stored value is marked not valid.
// The array reference of 5 lets only four-character identifiers plus their terminator compile.
S32 s_s32FetchS32(const char (&id)[5], S32 s32Default) {
  S32 v = s32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchS32(FCID(id), &v, &bValid, nullptr) || bValid == FALSE) return s32Default;
  return v;
}
U32 s_u32FetchU32(const char (&id)[5], U32 u32Default) {
  U32 v = u32Default;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || bValid == FALSE) return u32Default;
  return v;
}

BOOLEAN s_bSimulationLike(void) {
  const U32 state = T_N_HISTORY_pCopies()->u32SystemState;
  return state == STATE_SIMULATION || state == STATE_POINT_OF_SALE ? TRUE : FALSE;
}

// The ring width kept within what a row holds.
U32 s_u32LimitWidth(S64 s64Width) {
  if (s64Width < 1) return 1;
  if (s64Width > static_cast<S64>(PPI_MAX_WIDTH)) return PPI_MAX_WIDTH;
  return static_cast<U32>(s64Width);
}

// The zoom as a small count: "PPIZ" above 8 draws as 8 would (the width limit holds anyway).
S32 s_s32Zoom(void) { return static_cast<S32>(std::min<U32>(s_u32FetchU32("PPIZ", 0), 8)); }

// The pan offset scaled with the ratio of the outer radii.
void s_vScaleOffset(POINT* pOffset, S64 s64NewWidth, S64 s64OldWidth) {
  const S64 num = 2 + s64NewWidth, den = 2 + s64OldWidth;
  if (den <= 0) return;
  pOffset->x = static_cast<PIXEL>(static_cast<S64>(pOffset->x) * num / den);
  pOffset->y = static_cast<PIXEL>(static_cast<S64>(pOffset->y) * num / den);
}

BOOLEAN s_bIsSplitPane(LAYER_ID eLayer) {
  return eLayer == SONAR_PPI_PLUS_2D_VIEW_PRIORITY || eLayer == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY ? TRUE : FALSE;
}

// Whether axis bearing a lies inside the sector [start - range, start].
BOOLEAN s_bAxisInSector(S32 a, S64 s64Start, S64 s64Range) {
  if (s64Range >= PPI_SECTORS) return TRUE;
  // Measuring from the sector's lower end makes a sector across bearing 0 work like any other.
  // With start 222 and range 444, axis 0 gives 222 and lies inside, while axis 400 gives 622 and
  // lies outside.
  return PPI_s32Wrap(static_cast<S64>(a) - (s64Start - s64Range)) <= s64Range ? TRUE : FALSE;
}

// The isolate fit: the widest ring whose isolated sector still fits the pane, and the offset
// that centres the sector's box.
void s_vIsolateFit(const WINDOW_SPECIFICATION* psWindowSpec, S32 Z, S32 s32PaneLeft, S32 W, S32 H) {
  PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const S64 start = s_MSSObject.s32SweepStart.load(), range = s_MSSObject.s32SweepRange.load();
  // A cleared isolate area has -1 for both values; the descriptor then keeps its former centre and
  // width.
  if (start < 0 || range < 1) return;
  if (Z != d.u8ZoomLevel) {
    s_u8IsolateSweepSetuped = 0;
  } else if (s_u8IsolateSweepSetuped > 2) {
    return;
  }
  // A split pane is measured from its own clip edges, so the left edge moved for the data boxes
  // does not apply here.
  if (s_bIsSplitPane(psWindowSpec->currentLayer)) {
    s32PaneLeft = psWindowSpec->drawWindow.s32ClipLeft;
    W = psWindowSpec->drawWindow.s32ClipRight - psWindowSpec->drawWindow.s32ClipLeft;
  }
  const double base = static_cast<double>(std::min(W, H) / 2 - 11);
  const S32 b1 = PPI_s32Wrap(start), b2 = PPI_s32Wrap(start - range);
  double e = 0.0;
  BOOLEAN bGrowing = TRUE;
  S64 width = 0;
  POINT off = d.s32IsolateCursorOffset;
  for (int pass = 0; pass < 200; pass++) {
    // First the ring grows by 0.2 zoom steps, 14.4 pixels each, until the sector's box no longer
    // fits. For a pane 800 wide and 600 high at zoom 0, base is 289; with start 222 and range 444
    // the box is about 1.53 radii wide, so width 519 (radius 521, box 798) is the last that fits.
    width = bGrowing ? static_cast<S64>(base + (Z + e) * 72.0) : width + static_cast<S64>(Z) * 72;
    const double R = static_cast<double>(width + 2);
    // Extents up, right, down, left.
    double ext[4] = {0, 0, 0, 0};
    for (int side = 0; side < 4; side++) {
      // An axis inside the sector means the arc itself touches that side's full radius. Otherwise
      // only the two straight edges can reach that way, and a side neither edge points to keeps
      // extent 0.
      if (s_bAxisInSector(side * 400, start, range)) {
        ext[side] = R;
        continue;
      }
      for (S32 b : {b1, b2}) {
        const S32 q = b / 400;
        // A boundary in quadrant q points to sides q and q + 1 (0 up, 1 right, 2 down, 3 left).
        if (q != side && (q + 1) % 4 != side) continue;
        const double angle = b * 2.0 * M_PI / PPI_SECTORS;
        const double proj = side % 2 == 0 ? std::fabs(R * std::cos(angle)) : std::fabs(R * std::sin(angle));
        ext[side] = std::max(ext[side], proj);
      }
    }
    const BOOLEAN bExceeds = ext[0] + ext[2] > H || ext[3] + ext[1] > W ? TRUE : FALSE;
    // Half the difference of opposite extents moves the ring's centre so that the box, not the
    // ring, sits in the middle. A sector pointing straight up with radius 521 has no lower extent,
    // so the centre drops by 260.
    const POINT passOff = {static_cast<PIXEL>((ext[3] - ext[1]) / 2), static_cast<PIXEL>((ext[2] - ext[0]) / 2)};
    if (!bExceeds) {
      off = passOff;
      if (bGrowing) {
        e += 0.2;
        if (Z + e >= 8.0 - 1e-9) break;
      }
      continue;
    }
    if (!bGrowing) break;
    s_u8IsolateSweepSetuped++;
    // Takes back the step that overflowed. At zoom 0 the loop ends here, with the offset still
    // that of the last pass that fitted.
    e -= 0.2;
    width = static_cast<S64>(base + (Z + e) * 72.0);
    if (Z == 0) break;
    off = passOff;
    // With a zoom above 0 the ring now grows by whole zoom steps of 72 pixels times Z, and stops
    // on the first width that overflows. That width is kept, so a zoomed sector may reach past the
    // pane.
    bGrowing = FALSE;
    if (Z + e >= 8.0 - 1e-9) break;
  }
  const U32 newWidth = s_u32LimitWidth(width);
  const U32 oldWidth = d.u32Width;
  d.u32Width = static_cast<U16>(newWidth);
  d.s32IsolateCursorOffset = off;
  d.IsolateCenterX = s32PaneLeft + W / 2 + off.x;
  d.IsolateCenterY = H / 2 + off.y;
  if (Z != d.u8ZoomLevel) {
    s_vScaleOffset(&d.s32CursorOffset, newWidth, oldWidth);
    // The cursor's place on the screen is the centre less its offset, and these four lines hold it
    // on the screen. With the centre at 400 and a scaled offset of 500 the cursor would be at
    // -100, so the offset is cut to 400.
    if (d.IsolateCenterX - d.s32CursorOffset.x < 0) d.s32CursorOffset.x = d.IsolateCenterX;
    if (d.IsolateCenterX - d.s32CursorOffset.x > G_SCREEN_WIDTH - 1) d.s32CursorOffset.x = d.IsolateCenterX - (G_SCREEN_WIDTH - 1);
    if (d.IsolateCenterY - d.s32CursorOffset.y < 0) d.s32CursorOffset.y = d.IsolateCenterY;
    if (d.IsolateCenterY - d.s32CursorOffset.y > G_SCREEN_HEIGHT - 1) d.s32CursorOffset.y = d.IsolateCenterY - (G_SCREEN_HEIGHT - 1);
    // Stored only now, because the tests above compare the new zoom with the old one to decide on
    // refitting and rescaling.
    d.u8ZoomLevel = Z;
  }
  d.CenterX = d.IsolateCenterX;
  d.CenterY = d.IsolateCenterY;
  // Publishes the fitted centre. A call that returns early leaves the values published before.
  H_DATABASE_bUpdateValueS32(FCID("ICPX"), d.CenterX, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ICPY"), d.CenterY, P_NORMAL);
}

}  // namespace


// The remainder in C++ takes the sign of the dividend, so negative bearings need the added turn:
// -222 becomes 1378. The result is always from 0 to PPI_SECTORS - 1 and can index the sector
// arrays.
S32 PPI_s32Wrap(S64 s64Bearing) {
  S64 r = s64Bearing % PPI_SECTORS;
  if (r < 0) r += PPI_SECTORS;
  return static_cast<S32>(r);
}

// The 360 window's range: the lower edge the side-beam range logic gave window 4 from the
// sweep range setting. A window not set up yet (0, negative or not finite) has no range.
float T_N_HISTORY_f360RangeMetres(void) {
  L_MUTEX_LockWait(RES_S_INFO);  // set by the column adder and the lay-out under it
  const float f = SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres;
  L_MUTEX_Unlock(RES_S_INFO);
  return std::isfinite(f) && f > 0.0f ? f : 0.0f;
}

// Converts degrees to sweep steps, cut towards zero: 10 gives 44 and -90 gives -400. The result is
// not wrapped; callers add it to a bearing and wrap the sum.
S64 PPI_s64HeadingSteps(S32 s32Degrees) { return static_cast<S64>(static_cast<double>(s32Degrees) * 4.45); }

// Puts every state variable of the display back to its start value and blanks the colour store. It
// takes no mutex, so it must not run alongside a rebuild, which writes the same store under
// RES_MSS.
void T_N_HISTORY_vResetPPI(void) {
  s_PPIDisplayDescriptor = PPI_DISPLAY_DESCRIPTOR{};
  s_PPIDisplayDescriptor.u32CenterRadius = PPI_CENTER_RADIUS;
  s_s32PPISector = 0;
  s_bClockwise = FALSE;
  s_bMSSSweepLineHide = FALSE;
  s_bMSSDataLocked = FALSE;
  s_bLockedPosValid = FALSE;
  s_u32PPISectorStepFactor = 1;
  s_u32PPIViewOffset = s_u32PPIViewOffsetSaved = s_u32TempPPIViewOffset = PPI_VIEW_FULL;
  s_bSweepTerrainMode = FALSE;
  s_bPPIDisplayReset = FALSE;
  s_bClearMSSBuffer = FALSE;
  s_u32Recalculations = 0;
  s_bQuickSweepLeftEdgeSet = FALSE;
  s_s32QuickSweepLeftEdge = -1600;
  s_u32SweepscanColor = 0;
  s_u32SweepScanFilter = 0;
  s_bNavInMSS = FALSE;
  s_u32360HeadingOffsetEnabled = 0;
  s_s32HeadingOffsetDegrees = 0;
  s_u8IsolateSweepSetuped = 0;
  s_ptCenterNoOffset = POINT{};
  s_bResumeFullRegistered = FALSE;
  s_bPPICursorActive = FALSE;
  s_bMSSConnected = s_bMSSDeployed = s_bMSSEnabled = FALSE;
  s_bMSSRetracting = s_bPodAutoRetracted = s_bMSSAutoDeploy = s_bMSSAutoRetract = FALSE;
  s_u32PodIsBowMounted = 0;
  s_bAutoDeployUserCancelled = s_bMSSDeployDialog2Up = s_bMSSWaitConfirm = FALSE;
  s_bMSSConnectMenuRegistered = s_bMSSDeployMenuRegistered = s_bRetractButtonPressed = FALSE;
  s_u32DeploymentCounter = s_u32NumberOf360Clients = 0;
  s_fCurrentSpeed = s_fAutoDeploySpeed = s_dbfSpeedAlarm = 0.0f;
  s_bSweepSpeedAlarmWait = FALSE;
  s_bSectorInitialising = s_bSectorLocked = FALSE;
  s_bRecalcFilterCleared = FALSE;
  memset(s_aPPIColorData, 0, sizeof(s_aPPIColorData));
  memset(s_u8PPIAlphaBlending, 0, sizeof(s_u8PPIAlphaBlending));
  for (float& f : s_fMssDepth) f = 0.0f;
}

// Recomputes centre and width from the window, zoom and layout at each call. The order matters:
// the sample count follows from the final width, and a changed count triggers the rebuild at the
// end.
void vInitPPIDisplayDescriptor(WINDOW_SPECIFICATION* psWindowSpec) {
  PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  const LAYER_ID L = psWindowSpec->currentLayer;
  const S32 H = w.s32ClipTop + 1 - w.s32ClipBottom;
  const S32 xOrigin = static_cast<S32>(SONAR_SEAM(T_INFO_u32XOrigin)());
  // With data boxes shown, the usable pane begins to the right of them, so W and the horizontal
  // centre shrink and shift accordingly.
  const S32 origin = T_N_HISTORY_pCopies()->eDataBoxOption == DATA_BOXES_ON ? std::max(w.s32ClipLeft, xOrigin)
                                                                            : w.s32ClipLeft;
  S32 W = w.s32ClipRight - origin;
  const S32 Z = s_s32Zoom();
  const U32 layout = s_u32PPIViewOffset;
  const BOOLEAN bSideLayout = layout >= PPI_VIEW_FRONT && layout <= PPI_VIEW_RIGHT ? TRUE : FALSE;
  d.u32CenterRadius = PPI_CENTER_RADIUS;
  d.pIcon = &Sweep_Boat_icon;
  const U32 setting = s_MSSObject.SweepingSetting;
  if (setting <= ISOLATE_SWEEP_SETTING) {
    s_u8IsolateSweepSetuped = 0;
    if (Z != d.u8ZoomLevel) {
      // The front, rear, left and right layouts show only part of the ring, so their size follows
      // the pane's width instead of its height.
      const S64 half = L == SONAR_PPI_DISPLAY_VIEW_PRIORITY && bSideLayout ? W / 2 : H / 2;
      const U32 newWidth = s_u32LimitWidth(static_cast<S64>(Z) * 72 - 11 + half);
      // Both offsets must be scaled before the old width is overwritten, as it is the divisor of
      // the ratio.
      s_vScaleOffset(&d.s32CursorOffset, newWidth, d.u32Width);
      s_vScaleOffset(&d.s32IsolateCursorOffset, newWidth, d.u32Width);
      d.u32Width = static_cast<U16>(newWidth);
      d.u8ZoomLevel = Z;
    }
    const POINT off = d.s32CursorOffset;
    if (s_bIsSplitPane(L)) {
      d.u32Width = static_cast<U16>(s_u32LimitWidth(static_cast<S64>(Z) * 72 - 11 + H / 2));
      d.CenterX = w.s32ClipLeft + off.x + (w.s32ClipRight - w.s32ClipLeft) / 2;
      d.CenterY = H / 2 + off.y;
    } else if (L == SONAR_PPI_DISPLAY_VIEW_PRIORITY) {
      d.CenterX = origin + off.x + W / 2;
      d.CenterY = H / 2 + off.y;
      s_ptCenterNoOffset = POINT{d.CenterX, d.CenterY};
      S64 width = static_cast<S64>(Z) * 72 - 11 + H / 2;
      switch (layout) {
        case PPI_VIEW_FRONT:
          width = s_u32LimitWidth(static_cast<S64>(Z) * 72 - 11 + W / 2);
          // Sets the ring's top edge 22 pixels under the pane's top and lets the rear run out
          // below. With W 1000, H 600 and zoom 0 the width is 489 and the centre lies at y 89,
          // plus any pan offset.
          d.CenterY = static_cast<PIXEL>(off.y + H - width - 22);
          break;
        case PPI_VIEW_REAR:
          width = s_u32LimitWidth(static_cast<S64>(Z) * 72 - 11 + W / 2);
          d.CenterY = static_cast<PIXEL>(off.y + width + 22);
          break;
        case PPI_VIEW_LEFT:
          d.CenterX = xOrigin + off.x + W / 12 + 2 * (W / 3);
          // The ring is drawn larger than the pane, and its centre is set right of the middle to
          // leave room for the left side. With W 1200 and zoom 0 the width comes to 822 before the
          // limit, and the centre lies 900 from the origin.
          width = static_cast<S64>((W / 2 + W / 12 - 11) + (Z + 1.85) * 72.0);
          break;
        case PPI_VIEW_RIGHT:
          d.CenterX = xOrigin + off.x + W / 4;
          width = static_cast<S64>((W / 2 + W / 12 - 11) + (Z + 1.85) * 72.0);
          break;
        default: break;
      }
      d.u32Width = static_cast<U16>(s_u32LimitWidth(width));
    }
  } else {
    s_vIsolateFit(psWindowSpec, Z, origin, W, H);
  }
  if (d.u32Width > PPI_MAX_WIDTH) d.u32Width = static_cast<U16>(PPI_MAX_WIDTH);
  // The process task reads the sample count under RES_MSS while it writes rows.
  const U32 samples = d.u32Width + 11u;
  if (d.u32MaxSamples != samples) {
    // Count and rows change under one hold, so the process task cannot write a row of the new
    // length into a store still laid out for the old. The rebuild locks RES_MSS again, so this
    // relies on the mutex being recursive.
    L_MUTEX_LockWait(RES_MSS);
    d.u32MaxSamples = static_cast<U16>(samples);
    T_N_HISTORY_vRecalculateMSSData();
    L_MUTEX_Unlock(RES_MSS);
  }
}

// Counts only rebuilds that got past the connected and deployed test.
U32 T_N_HISTORY_u32PPIRecalculations(void) { return s_u32Recalculations; }

void T_N_HISTORY_vRecalculateMSSData(void) {
  if (!s_bMSSDeployed || !s_bMSSConnected) return;
  s_bPPIDisplayReset = FALSE;
  s_u32Recalculations++;
  // The window's samples are set by the column adder under RES_S_INFO, which comes before
  // RES_MSS: a caller holding RES_MSS holds RES_S_INFO too.
  L_MUTEX_LockWait(RES_S_INFO);
  const SONAR_WINDOW& window = SonarViewInfo.Window[PPI_SONAR_WINDOW];  // its range only: the ring is not read here
  // Copies the two values out so that RES_S_INFO is free again before the long loop over all
  // sectors.
  const struct {
    U32 u32UpperSample, u32LowerSample;
  } win = {window.u32UpperSample, window.u32LowerSample};
  L_MUTEX_Unlock(RES_S_INFO);
  L_MUTEX_LockWait(RES_MSS);
  // The work buffers and the colour rows hold PPI_ROW_SAMPLES, so a larger descriptor count must
  // be cut before any loop or copy uses it.
  const U32 samples = std::min<U32>(s_PPIDisplayDescriptor.u32MaxSamples, PPI_ROW_SAMPLES);
  const U32 filter = s_u32SweepScanFilter;
  const U32 stepFactor = s_u32PPISectorStepFactor;
  // Stands in for a speed of zero, which would otherwise be a divisor in terrain mode.
  const U32 speed = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  // Static, and so shared by all calls; they are touched only while RES_MSS is held.
  static U8 work[PPI_ROW_SAMPLES], resampled[PPI_ROW_SAMPLES], filtered[PPI_ROW_SAMPLES], previous[PPI_ROW_SAMPLES];
  // The turn begins at the current sweep sector, so the filter and the averaging, which both carry
  // state from column to column, have their seam there.
  const S64 first = PPI_s32Wrap(s_s32PPISector.load());
  for (S64 k = 0; k < PPI_SECTORS; k++) {
    const S32 b = PPI_s32Wrap(first + k);
    memset(work, 0, sizeof(work));
    U32 offset = win.u32UpperSample, count = win.u32LowerSample;
    if (s_bSweepTerrainMode) {
      const double depth = std::isfinite(s_fMssDepth[b]) && s_fMssDepth[b] > 0 ? s_fMssDepth[b] : 0.0;
      // Terrain mode starts each row at the sector's depth. Depth 10 at speed 1463 gives 13670,
      // and adding 13, half of 26, rounds the division to the nearest sample: 526.
      const S64 o = (static_cast<S64>(depth * 2000000.0 / speed) + 13) / 26;
      // Holding the offset at the lower sample keeps the subtraction below from wrapping; a depth
      // beyond the window leaves a count of 0.
      offset = static_cast<U32>(std::min<S64>(o, win.u32LowerSample));
      count = win.u32LowerSample - offset;
    }
    memset(resampled, 0, sizeof(resampled));
    // A column no ping has reached reads as zeros and resamples to zeros: most of the turn
    // after a clear, not worth a pass over the row each.
    if (T_N_PROCESS_u32MssSamples(static_cast<U32>(b)) != 0) {
      T_N_PROCESS_vFetchMssLvsDataForDisplay(work, offset, count, PPI_ROW_SAMPLES, static_cast<U32>(b));
      S_FRESAMPLE_vFastResample(work, PPI_ROW_SAMPLES, PPI_ROW_SAMPLES, resampled, samples);
    }
    if (filter != 0) {
      // The filter's history is cleared at the first filtered column after a reset, then runs on
      // from one rebuild to the next.
      if (!s_bRecalcFilterCleared) {
        memset(s_au8RecalcFilter, 0, sizeof(s_au8RecalcFilter));
        s_s32RecalcFilterLine = 0;
        s_bRecalcFilterCleared = TRUE;
      }
      S_FILTER_v2D_Latiview_Filter(samples, resampled, filtered, static_cast<FILTER_TYPE>(filter),
                                   &s_s32RecalcFilterLine, s_au8RecalcFilter, PPI_ROW_SAMPLES);
      memcpy(resampled, filtered, samples);
    }
    // From step factor 3 upwards each column is averaged with its neighbour. The previous column
    // is kept as it was before averaging, so the smoothing does not pile up: values 100, 50, 0
    // come out as 100, 75, 25.
    if (k == 0 || stepFactor < 3) {
      memcpy(previous, resampled, samples);
    } else {
      for (U32 i = 0; i < samples; i++) {
        const U8 v = resampled[i];
        resampled[i] = static_cast<U8>((v + previous[i]) >> 1);
        previous[i] = v;
      }
    }
    S_GRAYSCALE_vCategorize(resampled, s_aPPIColorData[b], nullptr, samples, &SweepscanGrayScaleTable, samples,
                            s_sBeamInfo[2].s8Gain);
  }
  L_MUTEX_Unlock(RES_MSS);
}

// Draws the line as five slightly shifted strokes to give it thickness. Only colour entry 35 is
// subject to the hide flag and the area test; a call with another colour draws regardless, unless
// the data is locked.
void T_N_HISTORY_vDrawPPISweepLine(BITMAP* pBitmap, S32 SweepPosition, COLOR LineColor) {
  if (s_bMSSDataLocked) return;
  if (LineColor == COLOR_colEntry(35) &&
      (s_bMSSSweepLineHide || !bIsSectorInSweepArea(SweepPosition, s_bClockwise, s_u32PPISectorStepFactor)))
    return;
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const double R = static_cast<double>(d.u32Width) + d.u32CenterRadius;
  const double angle = PPI_s32Wrap(SweepPosition) * 0.00125 * M_PI;
  const S32 dx = static_cast<S32>(R * std::sin(angle)), dy = static_cast<S32>(R * std::cos(angle));
  const POINT P = {d.CenterX + dx, d.CenterY + dy};
  // Settings up to ISOLATE_SWEEP_SETTING draw a full diameter, the others a single radius from the
  // centre.
  const POINT Q = s_MSSObject.SweepingSetting <= ISOLATE_SWEEP_SETTING ? POINT{d.CenterX - dx, d.CenterY - dy}
                                                                       : POINT{d.CenterX, d.CenterY};
  const S32 pos = PPI_s32Wrap(SweepPosition);
  // Between 45 and 135 degrees, and opposite, the line is nearer horizontal, so thickness has to
  // be added in y; shifting it in x would mostly slide it along itself.
  const BOOLEAN bShiftY = (pos >= 200 && pos <= 600) || (pos >= 1000 && pos <= 1400) ? TRUE : FALSE;
  static const S32 shift[5][2] = {{0, 0}, {1, -1}, {1, 0}, {-1, 1}, {0, 1}};
  for (const auto& s : shift) {
    POINT a = P, b = Q;
    if (bShiftY) {
      a.y += s[0];
      b.y += s[1];
    } else {
      a.x += s[0];
      b.x += s[1];
    }
    G_LINE_vDraw(pBitmap, LineColor, &a, &b);
  }
}

// Not a pure test: under QUICK_SWEEP_SETTING it moves the arming state on, so extra calls can
// change later answers.
BOOLEAN bIsSectorInSweepArea(S32 S32CurrentPos, BOOLEAN bClockwise, U32 u32TargetFactor) {
  const S64 pos = PPI_s32Wrap(S32CurrentPos);
  const S64 start = s_MSSObject.s32SweepStart.load(), range = s_MSSObject.s32SweepRange.load();
  switch (s_MSSObject.SweepingSetting.load()) {
    case QUICK_SWEEP_SETTING:
      // The first clockwise call arms the wait. s_bSectorInitialising then stays set, so clockwise
      // motion does not arm it again until another setting clears it.
      if (bClockwise && !s_bSectorInitialising) {
        s_bSectorInitialising = s_bSectorLocked = TRUE;
        return FALSE;
      }
      if (s_bSectorLocked) {
        // The wait ends only on an exact match: start 222 with factor 2 waits for bearing 220.
        // That call still returns FALSE; the next one shows the line.
        if (pos == PPI_s32Wrap(start - static_cast<S64>(u32TargetFactor) + PPI_SECTORS)) s_bSectorLocked = FALSE;
        return FALSE;
      }
      return TRUE;
    case SWEEP_SETTING_OFF:
    case ISOLATE_SWEEP_SETTING:
    case ISOLATE_SWEEP_ON:
      s_bSectorInitialising = s_bSectorLocked = FALSE;
      return TRUE;
    case QUICK_SWEEP_ON:
    case QUICK_SWEEP_IN_ISOLATE_SETTING:
    case QUICK_SWEEP_IN_ISOLATE_ON:
      s_bSectorInitialising = FALSE;
      // Without a wrap the area is one plain interval. Otherwise it crosses bearing 0 and splits
      // in two: start 222 and range 444 accept 0 to 222 and 1378 to 1599.
      if (start > range) return start - range <= pos && pos <= start ? TRUE : FALSE;
      return pos <= start || pos >= start - range + PPI_SECTORS ? TRUE : FALSE;
    default: return FALSE;
  }
}

void T_N_HISTORY_vFindHome(void) {
  if (!s_bMSSDeployed) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  L_MUTEX_LockWait(RES_PPI_MOTOR);
  H_DATABASE_bUpdateValueBoolean(FCID("YHM1"), TRUE, P_NORMAL);
  L_MUTEX_Unlock(RES_PPI_MOTOR);
  SONAR_SEAM(U_MENU_vClearMenus)();
}

// Begins choosing an isolate area. It is refused with the bad key click when the unit is not
// deployed, when a choice or a quick sweep is already on, or when the heading offset is enabled.
// Pan and layout are reset so that the choice starts from the plain full ring.
void T_N_HISTORY_vSetIsolateSweepArea(void) {
  const U32 setting = s_MSSObject.SweepingSetting;
  if (!s_bMSSDeployed || setting == ISOLATE_SWEEP_SETTING || setting == QUICK_SWEEP_ON ||
      s_u32360HeadingOffsetEnabled != 0) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  s_PPIDisplayDescriptor.s32CursorOffset = POINT{0, 0};
  s_u32PPIViewOffset = PPI_VIEW_FULL;
  SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  SONAR_SEAM(U_MENU_vClearMenus)();
  SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, 0x8 | 0x200, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                     REGISTER_VIEW);
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_SETTING;
  const S32 savedStart = s_MSSObject.s32SweepStartSaved, savedRange = s_MSSObject.s32SweepRangeSaved;
  // A saved area is reused only if both values are in range. The fallback spans -222 to 222, about
  // 50 degrees to either side of bearing 0.
  if (savedStart >= 0 && savedStart < PPI_SECTORS && savedRange >= 1 && savedRange <= PPI_SECTORS) {
    s_MSSObject.s32SweepStart = savedStart;
    s_MSSObject.s32SweepRange = savedRange;
  } else {
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepStartSaved = 222;
    s_MSSObject.s32SweepRange = s_MSSObject.s32SweepRangeSaved = 444;
  }
  if (s_bSimulationLike()) {
    // The area is kept relative to the display, while the motor gets it with the heading offset
    // added. Start 222 with an offset of -90 degrees gives 222 - 400 + 1600 = 1422.
    const S64 start = PPI_s32Wrap(s_MSSObject.s32SweepStart.load() + PPI_s64HeadingSteps(s_s32FetchS32("YMHL", 0)) +
                                  PPI_SECTORS);
    H_PPI_MOTOR_vSetSweepArea(static_cast<S32>(start), s_MSSObject.s32SweepRange);
  }
}

// Confirms the area: it is saved for the next choice, stored in the database and the resume action
// is offered in the three views that show the sweep.
void T_N_HISTORY_vCreateIsolateSweepArea(void) {
  const S32 start = s_MSSObject.s32SweepStart, range = std::clamp<S32>(s_MSSObject.s32SweepRange, 0, PPI_SECTORS);
  s_MSSObject.s32SweepStartSaved = start;
  s_MSSObject.s32SweepRangeSaved = range;
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
  s_MSSObject.bIsLastSweepFull = FALSE;
  H_DATABASE_bUpdateValueS32(FCID("YASS"), ISOLATE_SWEEP_ON, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("YISS"),
                             PPI_s32Wrap(static_cast<S64>(start) + PPI_s64HeadingSteps(s_s32FetchS32("YMHL", 0)) +
                                         PPI_SECTORS),
                             P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("YISR"), range, P_NORMAL);
  // Written after start and range, so the area is already in place when the isolate flag turns to
  // 1.
  H_DATABASE_bUpdateValueS32(FCID("YISO"), 1, P_NORMAL);
  // The flag keeps repeated confirmations from registering the same menu entries again;
  // T_N_HISTORY_vClearIsolateSweepArea lowers it once they are removed.
  if (!s_bResumeFullRegistered) {
    SONAR_SEAM(U_MENU_bRegisterHotActionMenu)(ResumeFullSweep, nullptr, MENU_RESUME_FULL_SWEEP,
                                            T_N_HISTORY_vResumeFullSweep, FALSE, M_BASIC,
                                            SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    SONAR_SEAM(U_MENU_bRegisterHotActionMenu)(ResumeFullSweep, nullptr, MENU_ISOLATE_SWEEP_AREA,
                                            T_N_HISTORY_vResumeFullSweep, FALSE, M_BASIC,
                                            SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    SONAR_SEAM(U_MENU_bRegisterHotActionMenu)(ResumeFullSweep, nullptr, MENU_ISOLATE_SWEEP_AREA,
                                            T_N_HISTORY_vResumeFullSweep, FALSE, M_BASIC,
                                            SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bResumeFullRegistered = TRUE;
  }
}

void T_N_HISTORY_vClearIsolateSweepArea(void) {
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_MSSObject.bIsLastSweepFull = TRUE;
  H_DATABASE_bUpdateValueS32(FCID("YASS"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("PPIZ"), 0, P_NORMAL);
  s_PPIDisplayDescriptor.s32CursorOffset = POINT{0, 0};
  // The layout returns from its saved copy, since choosing the area replaced the current one with
  // PPI_VIEW_FULL.
  s_u32PPIViewOffset = s_u32PPIViewOffsetSaved.load();
  // The value -1 marks the area as absent, which makes s_vIsolateFit return at once. The saved
  // pair is left alone, so the next choice can start from the last area.
  s_MSSObject.s32SweepStart = -1;
  s_MSSObject.s32SweepRange = -1;
  s_MSSObject.s32SweepDisplayStart = -1600;
  s_MSSObject.s32SweepDisplayRange = 0;
  if (s_bSimulationLike()) {
    H_PPI_MOTOR_vReturnFullSweep();
  } else {
    log_me("resume full sweep\n");
    // The reverse of the order used when confirming: the isolate flag drops first and a pause
    // follows, so range and start are zeroed only after the flag is off.
    H_DATABASE_bUpdateValueS32(FCID("YISO"), 0, P_NORMAL);
    SONAR_SEAM(L_CLOCK_Sleep)(2);
    H_DATABASE_bUpdateValueS32(FCID("YISR"), 0, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("YISS"), 0, P_NORMAL);
  }
  if (s_bResumeFullRegistered) {
    SONAR_SEAM(U_KEYBOARD_bUnregisterKeys)(M_HISTORY, 0x8);
    SONAR_SEAM(U_MENU_bUnregisterHotMenuItem)(ResumeFullSweep, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    SONAR_SEAM(U_MENU_bUnregisterHotMenuItem)(ResumeFullSweep, SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    SONAR_SEAM(U_MENU_bUnregisterHotMenuItem)(ResumeFullSweep, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    s_bResumeFullRegistered = FALSE;
  }
}

void T_N_HISTORY_vResumeFullSweep(void) {
  T_N_HISTORY_vClearIsolateSweepArea();
  SONAR_SEAM(U_MENU_vClearMenus)();
}
