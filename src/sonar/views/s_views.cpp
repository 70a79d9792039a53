/*
 * Registers and unregisters the sonar views, and defines the tables of the panes in which 2D,
 * side-looking and down-looking pictures appear. Each enable function registers its view or panes
 * first and the information layer after them, and removes them the other way round, information
 * layer first. Most of the split views go through Pane and RemoveSplit, and calls to the view
 * manager are made through SONAR_SEAM. The menu code walks the pane tables to place its hot items,
 * so a view with a new pane needs an entry there as well.
 */
#include "sonar/views/s_views.h"

#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/views/t_n_history_down_views.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "sonar/history/views/t_n_history_side_view.h"
#include "sonar/history/views/t_n_history_zoom_view.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/sonar_seams.h"
#include "ui/info/t_info_layers.h"
#include "gfx/text/u_wstring.h"

const char* const Playback_Banner[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Playback");
const char* const Simulation_Banner[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Simulation");
const char* const Accessory_Required_Banner[DB_LANGUAGE_COUNT] =
    U_WSTRING_ENGLISH_TEXTS("Optional Accessory Required to Support This View");

namespace {
constexpr SPLIT_WINDOW_TYPE F = SPLIT_FULL_WINDOW, L = SPLIT_LEFT_WINDOW, R = SPLIT_RIGHT_WINDOW;
// The tables below name views by number, so a renumbering of LAYER_ID would compile without
// complaint and point the entries at other views.
constexpr LAYER_ID V(S32 v) { return static_cast<LAYER_ID>(v); }
}  // namespace

// One entry per pane, so a view with 2D on both sides, such as 69, appears twice. The size is
// fixed by ALL_2D_VIEWS: too many entries fail to compile, but missing ones are filled with zeros
// and would be walked as panes of view 0.
const VIEW_AND_SPLIT All2DViews[ALL_2D_VIEWS] = {
    {V(21), F}, {V(72), F}, {V(71), F}, {V(69), L}, {V(69), R}, {V(70), R}, {V(70), L}, {V(31), F},
    {V(73), F}, {V(27), F}, {V(32), F}, {V(74), F}, {V(28), L}, {V(52), L}, {V(77), L}, {V(63), L},
    {V(58), R}, {V(59), R}, {V(30), L}, {V(25), L}, {V(36), L}, {V(39), R}};
const VIEW_AND_SPLIT AllSideViews[ALL_SIDE_VIEWS] = {{V(23), F}, {V(35), L}, {V(35), R}, {V(59), R},
                                                     {V(28), R}, {V(33), R}, {V(36), R}, {V(55), L},
                                                     {V(38), L}, {V(39), L}, {V(61), R}};
// A pane that shows two kinds of picture stands in two tables and gets the items of both: {36, L}
// is also in All2DViews and {61, R} also in AllSideViews.
const VIEW_AND_SPLIT AllNadiviewViews[ALL_NADIVIEW_VIEWS] = {{V(22), F}, {V(58), R}, {V(33), L},
                                                             {V(36), L}, {V(25), R}, {V(53), L},
                                                             {V(38), R}, {V(39), R}, {V(61), R}};

namespace {

void RegisterInfo(LAYER_ID info, LAYER_ID view, U32 user) {
  // Takes the view in the place where a view itself passes USED_BY_NONE, which ties the layer to
  // that view. It has no database id of its own and no banners.
  SONAR_SEAM(U_VIEW_bRegisterLayer)(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, info, view, user, 0, TRUE, nullptr,
                                  nullptr, nullptr);
}

// One pane of a split view; bHorizontal: the panes lie one above the other.
void Pane(DRAW_FUNCTION* pfn, LAYER_ID layer, SPLIT_WINDOW_TYPE pane, const char (&ctl)[5], const char (&split)[5],
          BOOLEAN bDefault, BOOLEAN bHorizontal) {
  // Called once per pane; the two calls of a view pass the same layer, ctl and split ids and
  // differ in pane and draw function. The third banner repeats Simulation_Banner, so a pane that
  // needs another text there cannot be registered through this helper.
  if (bHorizontal)
    SONAR_SEAM(U_VIEW_bRegisterLayerSplitHorizontal)(pfn, layer, USED_BY_NONE, 0, FCID(ctl), bDefault, Playback_Banner,
                                                   Simulation_Banner, Simulation_Banner, pane, FCID(split));
  else
    SONAR_SEAM(U_VIEW_bRegisterLayerSplit)(pfn, layer, USED_BY_NONE, 0, FCID(ctl), bDefault, Playback_Banner,
                                         Simulation_Banner, Simulation_Banner, pane, FCID(split));
}

// Removes a two-pane view: its information layer first, then the panes in order.
void RemoveSplit(LAYER_ID info, LAYER_ID view, SPLIT_WINDOW_TYPE first, SPLIT_WINDOW_TYPE second) {
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(info);
  SONAR_SEAM(U_VIEW_bUnRegisterLayerSplit)(view, first);
  SONAR_SEAM(U_VIEW_bUnRegisterLayerSplit)(view, second);
}

}  // namespace


BOOLEAN S_VIEWS_bHasDualBeam(U32 u32Transducer2D) {
  // The id can come straight from the database, so it is checked before it is used as an index;
  // TRANSDUCER_ROWS itself is already too large.
  if (u32Transducer2D >= TRANSDUCER_ROWS) return FALSE;
  U32 all = 0;
  for (const TRANSDUCER_SPECIFICS& row : s_sTransducerSpecifics) all |= row.u32BeamsSupported;
  // One common bit within 0xE is enough: a row with beams 0x2 gives TRUE, one with 0x11 gives
  // FALSE.
  return (all & s_sTransducerSpecifics[u32Transducer2D].u32BeamsSupported & 0xE) != 0 ? TRUE : FALSE;
}

void vView2D(BOOLEAN bEnable) {
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawFullScreenSonar, SONAR_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVSO"), TRUE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_SONAR_VIEW_LAYER, SONAR_VIEW_PRIORITY, SONAR_INFO_USER);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_SONAR_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_VIEW_PRIORITY);
  // Enabling does not register the ice view, but disabling takes it down as well, so no variant of
  // this view stays behind.
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_ICE_VIEW_PRIORITY);
}

void vViewDualBeamScreen(BOOLEAN bEnable) {
  if (bEnable) {
    U32 yst1 = 0;
    BOOLEAN valid = FALSE;
    // An unreadable or invalid YST1 and a transducer without the needed beams end the call before
    // anything is registered. Nothing is removed on this path: a view from an earlier call stays
    // until the function is called with FALSE.
    if (!H_DATABASE_bFetchU32(FCID("YST1"), &yst1, &valid, nullptr) || !valid || !S_VIEWS_bHasDualBeam(yst1)) return;
    // The default flag is FALSE here, unlike for the full 2D view.
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVSS"), FALSE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_DUAL_BEAM_VIEW_LAYER, SONAR_DUAL_BEAM_VIEW_PRIORITY, 0);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_DUAL_BEAM_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY);
}

void vView2DZoom(BOOLEAN bEnable) {
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawZoomSonar, SONAR_ZOOM_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVSZ"),
                                    TRUE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_SONAR_ZOOM_VIEW_LAYER, SONAR_ZOOM_VIEW_PRIORITY, SONAR_INFO_USER);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_SONAR_ZOOM_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_ZOOM_VIEW_PRIORITY);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_ZOOM_ICE_VIEW_PRIORITY);
  // Done on removal only, after the layers are gone; enabling the view has no matching call with
  // TRUE.
  vHandlResetBottomAndShowCursorMenu(FALSE);
}

void vViewNadiview(BOOLEAN bEnable) {
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawDaviDevuzav, DAVIDEVUZAV_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVDO"), TRUE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    RegisterInfo(INFO_DAVIDEVUZAV_VIEW_LAYER, DAVIDEVUZAV_VIEW_PRIORITY, SONAR_INFO_USER);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_DAVIDEVUZAV_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(DAVIDEVUZAV_VIEW_PRIORITY);
}

void vViewVerticalScroll(BOOLEAN bEnable) {
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawVerticalScrollView, SONAR_SIDEVIEW, USED_BY_NONE, 0, FCID("SVSV"),
                                    TRUE, Playback_Banner, Simulation_Banner, Simulation_Banner);
    // Passes 0 as the user, where the full 2D and down-looking views pass SONAR_INFO_USER.
    RegisterInfo(INFO_SONAR_SIDE_VIEW_LAYER, SONAR_SIDEVIEW, 0);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_SONAR_SIDE_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_SIDEVIEW);
}

void vViewVerticalScroll_HorizontalSplit(BOOLEAN bEnable) {
  const LAYER_ID v = SONAR_SIDE_PLUS_SIDE_VIEW_PRIORITY;
  if (bEnable) {
    // Both panes use the same draw function and the same ids and differ only in the split: L is
    // the upper pane and R the lower, as the last argument asks for a horizontal split.
    Pane(T_N_HISTORY_vDrawVerticalScrollView, v, L, "SVSH", "SZSH", FALSE, TRUE);
    Pane(T_N_HISTORY_vDrawVerticalScrollView, v, R, "SVSH", "SZSH", FALSE, TRUE);
    RegisterInfo(INFO_SONAR_SIDE_PLUS_SIDE_VIEW_LAYER, v, 0);
    return;
  }
  RemoveSplit(INFO_SONAR_SIDE_PLUS_SIDE_VIEW_LAYER, v, L, R);
}

void vViewSideScan2DCombo(BOOLEAN bEnable) {
  const LAYER_ID v = SONAR_SIDESCAN_PLUS_2D_PRIORITY;
  if (bEnable) {
    Pane(T_N_HISTORY_vDrawVerticalScrollView, v, R, "SVS2", "SZS2", TRUE, FALSE);
    Pane(T_N_HISTORY_vDrawSonarSplit, v, L, "SVS2", "SZS2", TRUE, FALSE);
    RegisterInfo(INFO_SONAR_SIDE_VIEW_2D_LAYER, v, SONAR_INFO_USER);
    return;
  }
  // The panes go in the order in which they were registered, right before left.
  RemoveSplit(INFO_SONAR_SIDE_VIEW_2D_LAYER, v, R, L);
}

void vViewNadiviewPlus2D(BOOLEAN bEnable) {
  const LAYER_ID v = DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY;
  if (bEnable) {
    Pane(T_N_HISTORY_vDrawSonarSplit, v, L, "SV2D", "SZD2", TRUE, FALSE);
    Pane(T_N_HISTORY_vDrawDaviDevuzavSplit, v, R, "SV2D", "SZD2", TRUE, FALSE);
    RegisterInfo(INFO_DAVIDEVUZAV_VIEW_2D_LAYER, v, SONAR_INFO_USER);
    return;
  }
  RemoveSplit(INFO_DAVIDEVUZAV_VIEW_2D_LAYER, v, L, R);
}

void vViewNadiviewPlusSI(BOOLEAN bEnable) {
  // One switch controls two layouts: h has the panes one above the other, v side by side. The
  // side-looking picture is in L, the upper pane, of h but in R, the right pane, of v, so the pane
  // arguments cannot be copied from one to the other.
  const LAYER_ID h = SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY, v = DAVIDEVUZAV_PLUS_SIDESCAN_VIEW_PRIORITY;
  if (bEnable) {
    Pane(T_N_HISTORY_vDrawVerticalScrollView, h, L, "SVDH", "SZDH", TRUE, TRUE);
    Pane(T_N_HISTORY_vDrawDaviDevuzavHalfHorizontal, h, R, "SVDH", "SZDH", TRUE, TRUE);
    RegisterInfo(INFO_SI_ON_TOP_AND_DI_ON_BOTTOM_LAYER, h, 0);
    // This layout has ids of its own, SVDS and SZDS, and is off by default, while the one above is
    // on.
    Pane(T_N_HISTORY_vDrawVerticalScrollView, v, R, "SVDS", "SZDS", FALSE, FALSE);
    Pane(T_N_HISTORY_vDrawDaviDevuzavSplit, v, L, "SVDS", "SZDS", FALSE, FALSE);
    RegisterInfo(INFO_DAVIDEVUZAV_PLUS_SI_VIEW_LAYER, v, SONAR_INFO_USER);
    return;
  }
  RemoveSplit(INFO_SI_ON_TOP_AND_DI_ON_BOTTOM_LAYER, h, L, R);
  RemoveSplit(INFO_DAVIDEVUZAV_PLUS_SI_VIEW_LAYER, v, R, L);
}

void vViewNadiviewPlusSIPlusSonar(BOOLEAN bEnable) {
  // Three pictures share two panes: the side-looking one has a pane to itself, and a combined draw
  // function puts 2D and down-looking together in the other, the lower pane of h and the left pane
  // of v.
  const LAYER_ID h = SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY, v = DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY;
  if (bEnable) {
    Pane(T_N_HISTORY_vDrawVerticalScrollView, h, L, "SSDH", "SZD3", TRUE, TRUE);
    Pane(T_N_HISTORY_vDrawSplit2DAndDaviDevuzav, h, R, "SSDH", "SZD3", TRUE, TRUE);
    RegisterInfo(INFO_SI_ON_TOP_AND_2D_DI_ON_BOTTOM_LAYER, h, SONAR_INFO_USER);
    Pane(T_N_HISTORY_vDrawVerticalScrollView, v, R, "SVDZ", "SZDZ", TRUE, FALSE);
    Pane(T_N_HISTORY_vDrawDaviDevuzavSonarSplit, v, L, "SVDZ", "SZDZ", TRUE, FALSE);
    RegisterInfo(INFO_DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_LAYER, v, SONAR_INFO_USER);
    return;
  }
  RemoveSplit(INFO_SI_ON_TOP_AND_2D_DI_ON_BOTTOM_LAYER, h, L, R);
  RemoveSplit(INFO_DAVIDEVUZAV_PLUS_SIDESCAN_PLUS_2D_VIEW_LAYER, v, R, L);
}

// The 360 views: the disc pane shows "Optional Accessory Required to Support This View" in the
// point-of-sale state. Enabling the full view starts it at zoom 0.
void vViewPPIDisplay(BOOLEAN bEnable) {
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawPPIDisplay, SONAR_PPI_DISPLAY_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVPD"), TRUE, Playback_Banner, Simulation_Banner, Accessory_Required_Banner);
    RegisterInfo(INFO_SONAR_PPI_VIEW_LAYER, SONAR_PPI_DISPLAY_VIEW_PRIORITY, SONAR_INFO_USER);
    // Runs on each enable, so a zoom set earlier is lost when the view is switched off and on
    // again. The half view and the 2D combination leave PPIZ alone.
    H_DATABASE_bUpdateEverythingU32(FCID("PPIZ"), 0, 2, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_SONAR_PPI_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
}

void vViewPPIHalfDisplay(BOOLEAN bEnable) {
  // The history code is told about the change before the layers are touched, both when enabling
  // and when disabling.
  T_N_HISTORY_vSetPPIHalfViewRegistered(bEnable);
  if (bEnable) {
    SONAR_SEAM(U_VIEW_bRegisterLayer)(T_N_HISTORY_vDrawPPIDisplay, SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVPH"), TRUE, Playback_Banner, Simulation_Banner, Accessory_Required_Banner);
    RegisterInfo(INFO_SONAR_PPI_HALF_VIEW_LAYER, SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SONAR_INFO_USER);
    return;
  }
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(INFO_SONAR_PPI_HALF_VIEW_LAYER);
  SONAR_SEAM(U_VIEW_bUnRegisterLayer)(SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY);
}

void vViewPPIDisplay2DCombo(BOOLEAN bEnable) {
  const LAYER_ID v = SONAR_PPI_PLUS_2D_VIEW_PRIORITY;
  if (bEnable) {
    // The disc pane is registered directly because Pane would pass Simulation_Banner where this
    // one needs Accessory_Required_Banner. Its ids SVP2 and SZP2 have to match those of the 2D
    // pane below, which completes the same view.
    SONAR_SEAM(U_VIEW_bRegisterLayerSplit)(T_N_HISTORY_vDrawPPIDisplay, v, USED_BY_NONE, 0, FCID("SVP2"), TRUE,
                                         Playback_Banner, Simulation_Banner, Accessory_Required_Banner, R,
                                         FCID("SZP2"));
    Pane(T_N_HISTORY_vDrawSonarSplit, v, L, "SVP2", "SZP2", TRUE, FALSE);
    RegisterInfo(INFO_SONAR_PPI_VIEW_2D_LAYER, v, SONAR_INFO_USER);
    return;
  }
  RemoveSplit(INFO_SONAR_PPI_VIEW_2D_LAYER, v, R, L);
}

void vViewOverlayCombo(BOOLEAN) {}
void vChartPlusDIView(BOOLEAN) {}
void vViewVexaDigits(BOOLEAN) {}
