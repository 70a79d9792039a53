// The view predicates of the navigation overlay, the two view tables and the chart + sonar
// combination views.
#include "nav/overlay/t_nav_overlay_views.h"

#include "chart/render/t_chart_pane.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "ui/info/t_info_layers.h"
#include "gfx/text/u_wstring.h"

// Decides whether a view and pane show a chart, and keeps the chart + sonar views registered in
// step with transducer types and run state. The predicates resolve the "current" placeholders
// first and then search fixed lists of view numbers. The enable functions pick a COMBO_VIEW row,
// pass it to s_vRegister or s_vRemove and record the result in file-wide flags, so repeated calls
// do not register a view twice. Several flags are shared between enable functions, so a view added
// by one can be taken away by another. The flags have no lock here.
const VIEW_AND_SPLIT s_aNavViews[NAV_VIEW_COUNT] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

// Holds the rows of s_aNavViews less two: the full-window bird's-eye view and the left pane of
// chart + bird's-eye. The row count comes from the header; if the count grows without a new row,
// C++ fills the gap with zeroed rows and reports no error.
const VIEW_AND_SPLIT s_aChartViews[NAV_CHART_VIEW_COUNT] = {
    {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW},
    {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

namespace {

// The placeholder is looked up at the moment of the call, so the same arguments can give another
// answer after a view change. An explicit view skips the lookup.
S32 s_eView(S32 eView) { return eView == UNKNOWN_VIEW ? static_cast<S32>(U_VIEW_eCurrentView()) : eView; }
// Resolved separately from the view, so a caller may combine an explicit view with the current
// pane or the other way round.
S32 s_eSplit(S32 eSplit) { return eSplit == UNKNOWN_SPLIT ? static_cast<S32>(U_VIEW_eCurrentSplit()) : eSplit; }

// The length is deduced from the array itself, so a list can grow without a count to keep in step.
template <size_t N>
bool s_bIn(S32 v, const S32 (&list)[N]) {
  for (S32 e : list)
    if (e == v) return true;
  return false;
}

// A predicate by three lists: views in any pane, views in the right pane, views in the left pane.
template <size_t A, size_t R, size_t L>
BOOLEAN s_bByPane(S32 eView, S32 eSplit, const S32 (&any)[A], const S32 (&right)[R], const S32 (&left)[L]) {
  // Resolved once, so the three lists are tested against the same view even if the current view
  // changes meanwhile.
  const S32 v = s_eView(eView);
  // A hit here ends the search before the pane is looked at, so an entry in this list overrides
  // the same number in the other two.
  if (s_bIn(v, any)) return TRUE;
  // A view may stand in both side lists; it then matches in either side pane but not in a full
  // window.
  const bool bRight = s_bIn(v, right), bLeft = s_bIn(v, left);
  // Leaves before the current pane is asked for, since no pane could make such a view match.
  if (!bRight && !bLeft) return FALSE;
  const S32 p = s_eSplit(eSplit);
  // For example, view 52 in the right list gives TRUE with SPLIT_RIGHT_WINDOW and FALSE with
  // SPLIT_LEFT_WINDOW or SPLIT_FULL_WINDOW.
  return (bRight && p == SPLIT_RIGHT_WINDOW) || (bLeft && p == SPLIT_LEFT_WINDOW) ? TRUE : FALSE;
}

// Shared by both chart-plus-chart predicates, so a number added here changes the two together. The
// other predicates carry their own lists and need a separate edit.
constexpr S32 kChartPlusChart[] = {46, 56, 58, 59, 61, 78};

// ---- Combination views

const char* const Playback[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Playback");
const char* const Simulation[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Simulation");

// Transducer types that bring the SI views. Each of these eight types is also in kDownLooking, so
// a type that passes here passes the DI test too: type 5 passes both, type 15 passes just the DI
// test.
constexpr U32 kSideLooking[] = {5, 9, 10, 16, 25, 26, 31, 34};
// Exactly the union of kSideLooking and kDownLookingBeam. A type added to either of those belongs
// here as well, or it would bring a view of one kind without the DI views.
constexpr U32 kDownLooking[] = {5, 9, 10, 15, 16, 17, 18, 25, 26, 28, 30, 31, 33, 34, 35};
// The narrower list for the "YST2" slot of the SI/DI pair. Types 26 and 31 are the two that also
// appear in kSideLooking.
constexpr U32 kDownLookingBeam[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};

template <size_t N>
bool s_bInSet(U32 u, const U32 (&set)[N]) {
  for (U32 e : set)
    if (e == u) return true;
  return false;
}

// One two-pane view: a draw function for each half and the codes passed along with both. The half
// that gets T_CHART_vDrawChartView must agree with the pane given for the view in s_aNavViews and
// s_aChartViews, otherwise the tables would name the sonar pane as the chart.
struct COMBO_VIEW {
  LAYER_ID eView;
  DRAW_FUNCTION* pfnLeft;
  DRAW_FUNCTION* pfnRight;
  // The same code goes into the registration of both halves, as does fcidSplit.
  FOURCHARID fcidControl;
  FOURCHARID fcidSplit;
};
// The chart is on the right here, as in s_ChartSI and s_ChartDI; the other four rows put it on the
// left.
const COMBO_VIEW s_Chart2D = {CHART_PLUS_2D_VIEW_PRIORITY, T_N_HISTORY_vDrawSonarSplit, T_CHART_vDrawChartView, FCID("SVCO"),
                              FCID("SZCO")};
const COMBO_VIEW s_Chart2DSI = {CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, T_CHART_vDrawChartView,
                                T_N_HISTORY_vDrawSidescanSonarSplit, FCID("SVC2"), FCID("SZC2")};
const COMBO_VIEW s_Chart2DDI = {CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, T_CHART_vDrawChartView,
                                T_N_HISTORY_vDrawDaviDevuzavSonarSplit, FCID("SVC1"), FCID("SZC1")};
const COMBO_VIEW s_ChartSI = {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, T_N_HISTORY_vDrawVerticalScrollView,
                              T_CHART_vDrawChartView, FCID("SVCS"), FCID("SZCS")};
const COMBO_VIEW s_ChartDI = {CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, T_N_HISTORY_vDrawDaviDevuzavSplit,
                              T_CHART_vDrawChartView, FCID("SVCQ"), FCID("SZCD")};
const COMBO_VIEW s_ChartSIDI = {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, T_CHART_vDrawChartView,
                                T_N_HISTORY_vDrawSidescanDaviDevuzavSplit, FCID("SVC6"), FCID("SZC4")};
const COMBO_VIEW s_ChartSweep = {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, T_CHART_vDrawChartView,
                                 T_N_HISTORY_vDrawPPIDisplay, FCID("SVP3"), FCID("SZPC")};

// What this module has registered; shared by the four enable functions.
BOOLEAN s_bComboViewRegistered = FALSE;
// Set and cleared by both the 2D and the SI enable function, so whichever runs first registers the
// view and the other finds it present.
BOOLEAN s_bChart2DSIViewRegistered = FALSE;
// Shared in the same way by the 2D and the DI enable function.
BOOLEAN s_bChart2DDIViewRegistered = FALSE;
BOOLEAN s_bChartPlusSIViewRegistered = FALSE;
BOOLEAN s_bChartPlusDIViewRegistered = FALSE;
// Shared by the SI and the DI enable function, as the view needs both imaging slots.
BOOLEAN s_bChartSIDIViewRegistered = FALSE;
BOOLEAN s_bChartPlusSweepViewRegistered = FALSE;

// Does not test the flag itself; callers check that it is FALSE first. Both halves are registered
// under one view number and differ in draw function and pane.
void s_vRegister(const COMBO_VIEW& v, BOOLEAN* pbFlag) {
  U_VIEW_bRegisterLayerSplit(v.pfnLeft, v.eView, USED_BY_NONE, 0, v.fcidControl, TRUE, Playback, Simulation,
                             Simulation, SPLIT_LEFT_WINDOW, v.fcidSplit);
  U_VIEW_bRegisterLayerSplit(v.pfnRight, v.eView, USED_BY_NONE, 0, v.fcidControl, TRUE, Playback, Simulation,
                             Simulation, SPLIT_RIGHT_WINDOW, v.fcidSplit);
  *pbFlag = TRUE;
}

// Identifies the halves by view and pane, so no COMBO_VIEW row is needed. Callers check that the
// flag is TRUE first.
void s_vRemove(LAYER_ID eView, BOOLEAN* pbFlag) {
  U_VIEW_bUnRegisterLayerSplit(eView, SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(eView, SPLIT_RIGHT_WINDOW);
  *pbFlag = FALSE;
}

// The array type accepts a four-character literal plus its terminator, so a code of another length
// does not compile.
U32 s_u32Item(const char (&id)[5], U32 u32Default) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  // The default is returned both when the fetch fails and when the value is marked invalid. A
  // valid stored 0 comes back as 0, so with default 0 the caller cannot tell it from an unreadable
  // item.
  return H_DATABASE_bFetchU32(FCID(id), &u, &bValid, nullptr) && bValid ? u : u32Default;
}

// Simulation (4) or point-of-sale (6): the imaging views stay; an unreadable run state also
// keeps them.
bool s_bKeepImagingViews(void) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  // An unreadable state counts as "keep", so a failed read does not take views off the screen.
  // T_NAV_vEnableSonar360Displays treats the same case the other way, through its default of 1.
  if (!H_DATABASE_bFetchU32(FCID("CCST"), &u, &bValid, nullptr) || !bValid) return true;
  return u == 4 || u == 6;
}

// View 61 follows the two imaging slots: removed unless side-looking imaging on "YST3" and a
// down-looking beam on "YST2".
bool s_bSIDIPair(U32 u32Yst2, U32 u32Yst3) {
  // The slots are not interchangeable, and both are plain U32, so the compiler will not notice a
  // swap. With "YST2" 15 and "YST3" 5 the pair holds; with the values exchanged it fails, as 5 is
  // not in kDownLookingBeam.
  return s_bInSet(u32Yst3, kSideLooking) && s_bInSet(u32Yst2, kDownLookingBeam);
}

// The text is joined to the format at compile time, so it must be a string literal. As a macro it
// logs the line and function of the place that uses it.
#define VIEWS_LOG(text) log_me("[%d]%s: " text "\n", __LINE__, __func__)

}  // namespace

// Views 40, 44, 46, 47, 75 and 78 count in either pane. View 50, chart + pilot book, counts just
// in the left pane, which matches its row in s_aNavViews.
BOOLEAN T_NAV_bIsMyView(S32 s32View, S32 s32Split) {
  static constexpr S32 any[] = {40, 75, 44, 46, 47, 78}, right[] = {52, 53, 55, 77},
                       left[] = {50, 56, 57, 58, 59, 61};
  return s_bByPane(s32View, s32Split, any, right, left);
}

// Looser than T_NAV_bIsMyView for views such as 50 and 52, which count here whatever the pane.
BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView, SPLIT_WINDOW_TYPE) {
  static constexpr S32 any[] = {40, 46, 47, 50, 52, 53, 55, 57, 75, 77, 78}, leftNow[] = {56, 58, 59, 61};
  const S32 v = s_eView(eView);
  if (s_bIn(v, any)) return TRUE;
  // The current pane is read even when the caller names a view, so view 56 gives FALSE while the
  // right pane is current.
  return s_bIn(v, leftNow) && U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
}

// Differs from T_NAV_bIsMyView in two views: 44 is absent, and 47 counts just in the right pane.
// The left pane of 47 belongs to T_NAV_bIsMyBirdsEyeCursorView.
BOOLEAN T_NAV_bIsMyChartCursorView(S32 s32View, S32 s32Pane) {
  static constexpr S32 any[] = {40, 75, 46, 78}, right[] = {47, 52, 53, 55, 77}, left[] = {50, 56, 57, 58, 59, 61};
  return s_bByPane(s32View, s32Pane, any, right, left);
}

// Of the chart-plus-chart views, 46 and 78 count in the right pane, while 56, 58, 59 and 61 do not
// count in any pane.
BOOLEAN T_NAV_bIsMyChartMainView(S32 eView, S32 eSplit) {
  static constexpr S32 any[] = {40, 75}, right[] = {46, 47, 52, 53, 55, 77, 78}, left[] = {50, 57};
  return s_bByPane(eView, eSplit, any, right, left);
}

// Takes no pane, so the combined view gives TRUE for its chart half as well. Use the cursor
// predicate below to tell the halves apart.
BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView) {
  const S32 v = s_eView(eView);
  return v == BIRDS_EYE_VIEW_PRIORITY || v == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(S32 s32View, S32 s32Pane) {
  // C++ has no zero-length array, so an empty right list is written as the single entry -100.
  static constexpr S32 any[] = {44}, right[] = {-100}, left[] = {47};
  return s_bByPane(s32View, s32Pane, any, right, left);
}

BOOLEAN T_NAV_bIsMyChartPlusChartView(S32 eView) { return s_bIn(s_eView(eView), kChartPlusChart) ? TRUE : FALSE; }

// TRUE just for the left pane of the views in kChartPlusChart; a full window gives FALSE.
BOOLEAN T_NAV_bIsMyChartPlusChartLeftView(S32 eView, S32 eSplit) {
  static constexpr S32 none[] = {-100};
  return s_bByPane(eView, eSplit, none, none, kChartPlusChart);
}

void T_NAV_vEnableSonar2DDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  log_me("[%d]%s: bEnable=[%u], u32Transducer=[%u], s_bChartFlasherViewRegistered %d", __LINE__, __func__,
         static_cast<unsigned>(bEnable), static_cast<unsigned>(u32Transducer), 0);
  // While enabled this function adds views and does not drop the 2D/SI or 2D/DI view when the type
  // changes; the SI and DI functions do that.
  if (bEnable) {
    if (!s_bComboViewRegistered) {
      s_vRegister(s_Chart2D, &s_bComboViewRegistered);
      // The ice variant gives way to the plain view. It has no flag here, so it is removed at the
      // moment the plain view is registered, and later calls with that flag set leave it alone.
      U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
      U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    }
    if (!s_bChart2DSIViewRegistered && s_bInSet(u32Transducer, kSideLooking)) {
      s_vRegister(s_Chart2DSI, &s_bChart2DSIViewRegistered);
      VIEWS_LOG("register Chart/2D/SI view");
    }
    if (!s_bChart2DDIViewRegistered && s_bInSet(u32Transducer, kDownLooking)) {
      s_vRegister(s_Chart2DDI, &s_bChart2DDIViewRegistered);
      VIEWS_LOG("register Chart/2D/DI view");
    }
    return;
  }
  // Disabling ignores the transducer type and the run state: unlike the SI and DI functions it
  // does not ask s_bKeepImagingViews, so the 2D/SI and 2D/DI views go in simulation too.
  if (s_bComboViewRegistered) s_vRemove(CHART_PLUS_2D_VIEW_PRIORITY, &s_bComboViewRegistered);
  if (s_bChart2DSIViewRegistered) {
    s_vRemove(CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, &s_bChart2DSIViewRegistered);
    VIEWS_LOG("unregister Chart/2D/SI view");
  }
  if (s_bChart2DDIViewRegistered) {
    s_vRemove(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, &s_bChart2DDIViewRegistered);
    VIEWS_LOG("unregister Chart/2D/DI view");
  }
}

void T_NAV_vEnableSonarSIDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  // Computed before the branch but used just while enabling; the disable path goes by the flags
  // alone.
  const bool bSide = s_bInSet(u32Transducer, kSideLooking);
  if (bEnable) {
    if (!s_bChartPlusSIViewRegistered && bSide) {
      s_vRegister(s_ChartSI, &s_bChartPlusSIViewRegistered);
      VIEWS_LOG("register Chart/SI view");
    }
    if (!s_bChart2DSIViewRegistered && bSide) {
      s_vRegister(s_Chart2DSI, &s_bChart2DSIViewRegistered);
      VIEWS_LOG("register Chart/2D/SI view");
    }
    // Handles a changed transducer while enabled: going from type 5 to type 15 clears bSide, and
    // the view registered for type 5 is removed.
    if (s_bChartPlusSIViewRegistered && !bSide) {
      s_vRemove(CHART_PLUS_SIDESCAN_VIEW_PRIORITY, &s_bChartPlusSIViewRegistered);
      VIEWS_LOG("unregister Chart/SI view");
    }
    const U32 u32Yst2 = s_u32Item("YST2", 0), u32Yst3 = s_u32Item("YST3", 0);
    if (s_bChartSIDIViewRegistered && !s_bSIDIPair(u32Yst2, u32Yst3)) {
      s_vRemove(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, &s_bChartSIDIViewRegistered);
      VIEWS_LOG("unregister Chart/SI/DI view");
    }
    if (!s_bChartSIDIViewRegistered && u32Yst2 != 0 && u32Yst3 != 0) {
      s_vRegister(s_ChartSIDI, &s_bChartSIDIViewRegistered);
      VIEWS_LOG("register Chart/SI/DI view");
    }
    if (s_bChart2DSIViewRegistered && !bSide) {
      s_vRemove(CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, &s_bChart2DSIViewRegistered);
      VIEWS_LOG("unregister Chart/2D/SI view");
    }
    if (s_bChartSIDIViewRegistered && !bSide) {
      s_vRemove(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, &s_bChartSIDIViewRegistered);
      VIEWS_LOG("unregister Chart/SI/DI view");
    }
    return;
  }
  // Returns with views and flags untouched, so a later disable call in another run state can still
  // remove them.
  if (s_bKeepImagingViews()) return;
  if (s_bChartPlusSIViewRegistered) {
    s_vRemove(CHART_PLUS_SIDESCAN_VIEW_PRIORITY, &s_bChartPlusSIViewRegistered);
    VIEWS_LOG("unregister Chart/SI view");
  }
  // Clearing this shared flag lets the next 2D enable call with a side-looking type register the
  // view again.
  if (s_bChart2DSIViewRegistered) {
    s_vRemove(CHART_PLUS_2D_PLUS_SIDESCAN_VIEW_PRIORITY, &s_bChart2DSIViewRegistered);
    VIEWS_LOG("unregister Chart/2D/SI view");
  }
  if (s_bChartSIDIViewRegistered) {
    s_vRemove(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, &s_bChartSIDIViewRegistered);
    VIEWS_LOG("unregister Chart/SI/DI view");
  }
}

void T_NAV_vEnableSonarDIDisplays(BOOLEAN bEnable, U32 u32Transducer) {
  const bool bDown = s_bInSet(u32Transducer, kDownLooking);
  if (bEnable) {
    if (!s_bChartPlusDIViewRegistered && bDown) {
      s_vRegister(s_ChartDI, &s_bChartPlusDIViewRegistered);
      VIEWS_LOG("register Chart/DI view");
    }
    if (!s_bChart2DDIViewRegistered && bDown) {
      s_vRegister(s_Chart2DDI, &s_bChart2DDIViewRegistered);
      VIEWS_LOG("register Chart/2D/DI view");
    }
    const U32 u32Yst2 = s_u32Item("YST2", 0), u32Yst3 = s_u32Item("YST3", 0);
    if (!s_bChartSIDIViewRegistered) {
      if (u32Yst2 != 0 && u32Yst3 != 0) {
        s_vRegister(s_ChartSIDI, &s_bChartSIDIViewRegistered);
        VIEWS_LOG("register Chart/SI/DI view");
      }
    } else if (!s_bSIDIPair(u32Yst2, u32Yst3)) {
      s_vRemove(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, &s_bChartSIDIViewRegistered);
      VIEWS_LOG("unregister Chart/SI/DI view");
    }
    // Same handling of a changed type as in the SI function, but against the wider kDownLooking
    // list: a change from 5 to 15 keeps this view.
    if (s_bChartPlusDIViewRegistered && !bDown) {
      s_vRemove(CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, &s_bChartPlusDIViewRegistered);
      VIEWS_LOG("unregister Chart/DI view");
    }
    if (s_bChart2DDIViewRegistered && !bDown) {
      s_vRemove(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, &s_bChart2DDIViewRegistered);
      VIEWS_LOG("unregister Chart/2D/DI view");
    }
    return;
  }
  if (s_bKeepImagingViews()) return;
  if (s_bChart2DDIViewRegistered) {
    s_vRemove(CHART_PLUS_2D_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, &s_bChart2DDIViewRegistered);
    VIEWS_LOG("unregister Chart/2D/DI view");
  }
  if (s_bChartPlusDIViewRegistered) {
    s_vRemove(CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY, &s_bChartPlusDIViewRegistered);
    VIEWS_LOG("unregister Chart/DI view");
  }
  if (s_bChartSIDIViewRegistered) {
    s_vRemove(CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, &s_bChartSIDIViewRegistered);
    VIEWS_LOG("unregister Chart/SI/DI view");
  }
}

void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable) {
  // With default 1 an unreadable run state is neither 4 nor 6, so bEnable alone decides.
  const U32 u32State = s_u32Item("CCST", 1);
  // Run states 4 and 6 bring the view even when bEnable is FALSE, so it cannot be removed while
  // they last.
  if (u32State == 4 || u32State == 6 || bEnable) {
    if (!s_bChartPlusSweepViewRegistered) {
      s_vRegister(s_ChartSweep, &s_bChartPlusSweepViewRegistered);
      // The info layer shares the flag of the two panes, so it has to be added and removed
      // together with them.
      U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SONAR_PPI_VIEW_CHART_LAYER,
                            SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, 0, 0, TRUE, nullptr, nullptr, nullptr);
    }
    return;
  }
  if (!s_bChartPlusSweepViewRegistered) return;
  // Taken down in reverse order of registration: first the layer, then the panes.
  U_VIEW_bUnRegisterLayer(INFO_SONAR_PPI_VIEW_CHART_LAYER);
  s_vRemove(SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, &s_bChartPlusSweepViewRegistered);
}

// Clears the flags alone, so the next enable call registers its views afresh, even those the view
// module still holds.
void T_NAV_OVERLAY_VIEWS_vResetForTest(void) {
  s_bComboViewRegistered = s_bChart2DSIViewRegistered = s_bChart2DDIViewRegistered = FALSE;
  s_bChartPlusSIViewRegistered = s_bChartPlusDIViewRegistered = s_bChartSIDIViewRegistered = FALSE;
  s_bChartPlusSweepViewRegistered = FALSE;
}
