// The 360 views and their hot menus.
#include "sonar/history/t_n_history_ppi_menus.h"

#include "core/h_database.h"
#include "core/log_me.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history_ppi.h"
#include "sonar/views/s_views.h"
#include "ui/menu_priority.h"
#include "ui/t_info_format.h"
#include "ui/t_info_layers.h"

namespace {

// The entries are matched to the struct's fields by position, so their order must follow the
// declaration. Two calls with the same signature, put in each other's place, would still compile.
const T_N_HISTORY_PPI_MENU_SEAMS s_Real = {
    U_VIEW_bRegisterLayer,          U_VIEW_bUnRegisterLayer,          U_MENU_bRegisterEvivereMenu,
    U_MENU_bRegisterHotProgBarMenu, U_MENU_bRegisterHotActionMenu,    U_MENU_bRegisterHotVarStepSliderMenu,
    U_MENU_bRegisterHotSelectorMenu, U_MENU_bRegisterHotIconSelectorMenu, U_MENU_bUnregisterHotMenuItem,
    U_MENU_bRegisterMainActionMenu, U_MENU_bUnregisterMainMenuItem,
};
// Points to a full table at all times: the setter turns null back into s_Real, so the calls below
// need no check.
const T_N_HISTORY_PPI_MENU_SEAMS* s_pSeams = &s_Real;

// Set before the first menu is registered and cleared before the first one is removed.
BOOLEAN s_bPPIMenuActive = FALSE;

// The register and unregister calls pass these same objects as the item's name, so one text serves
// both halves of vMenuPPIDisplay.
const T_INFO_TEXT Sensitivity("360 Sensitivity");
const T_INFO_TEXT Enhance("360 Enhance");
const T_INFO_TEXT Range("360 Range");
const T_INFO_TEXT Display("Display");
const T_INFO_TEXT Color("360 Color");
const T_INFO_TEXT Speed("360 Speed");
const T_INFO_TEXT Accessories("Accessories");
const T_INFO_TEXT DeployMenu("Deploy 360 Sonar");
const T_INFO_TEXT RetractMenu("Retract 360 Sonar");
const T_INFO_TEXT Layout360("360"), LayoutFront("Front"), LayoutRear("Rear"), LayoutLeft("Left"), LayoutRight("Right");
const T_INFO_TEXT SpeedSlow("Slow"), SpeedFine("Fine/Fast"), SpeedStandard("Standard"), SpeedCoarse("Coarse/Faster"),
    SpeedFastest("Fastest");

const MENU_LIMITS SensitivityLimits[] = {{U_NONE, 1.0f, 20.0f, 1.0f}};
// One row per unit. RangeSteps below lists the same four units in the same order, so a change of
// units has to be made in both tables.
const MENU_LIMITS SideBeamRangeLimits[] = {{U_FEET, 6.0f, 360.0f, 1.0f},
                                           {U_METRES, 2.0f, 120.0f, 1.0f},
                                           {U_FATHOMS, 1.0f, 60.0f, 1.0f},
                                           {U_NONE, 1.0f, 10.0f, 1.0f}};
const MENU_STEP_LEVELS RangeSteps[] = {
    {U_FEET, 50.0f, 150.0f}, {U_METRES, 15.0f, 45.0f}, {U_FATHOMS, 10.0f, 25.0f}, {U_NONE, 15.0f, 45.0f}};
// Names and values are parallel arrays: "Rear" at index 2 goes with the value 3. Their length is
// passed as a literal 5 in vMenuPPIDisplay, so a new entry means changing both arrays and that
// count.
const DB_TEXT_TABLE LayoutNames[] = {Layout360, LayoutFront, LayoutRear, LayoutLeft, LayoutRight};
const U32 LayoutValues[] = {1, 2, 3, 4, 5};
const DB_TEXT_TABLE SpeedNames[] = {SpeedSlow, SpeedFine, SpeedStandard, SpeedCoarse, SpeedFastest};
// Doubling values, paired by index with SpeedNames: index 3, "Coarse/Faster", goes with 8.
const U32 SpeedValues[] = {1, 2, 4, 8, 16};
// The twelve palettes of the 360 picture; their thumbnails are the sonar palette thumbnails
// of the same palette numbers.
const U32 ColorValues[] = {5, 6, 7, 4, 3, 1, 2, 8, 9, 10, 11, 12};
// Must keep the order of ColorValues: index 3 is palette 4 in both. The menu call passes the
// length as a literal 12.
const ICON* const ColorIcons[] = {&sonar_palette_5_icon,  &sonar_palette_6_icon,  &sonar_palette_7_icon,
                                  &sonar_palette_4_icon,  &sonar_palette_3_icon,  &sonar_palette_1_icon,
                                  &sonar_palette_2_icon,  &sonar_palette_8_icon,  &sonar_palette_9_icon,
                                  &sonar_palette_10_icon, &sonar_palette_11_icon, &sonar_palette_12_icon};

// The view and the part of the split screen that a hot menu belongs to. The two travel together
// because registering and unregistering both need the pair.
struct Pane {
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
};
constexpr Pane FULL = {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
constexpr Pane HALF = {SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
// In the two combined views the 360 picture's menus go to the right window of the split.
constexpr Pane PLUS_2D = {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
constexpr Pane PLUS_CHART = {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};

// This helper and the two after it register one item for one pane, so that vMenuPPIDisplay can
// loop over the panes that carry it.
void s_vSensitivity(const Pane& p) {
  s_pSeams->U_MENU_bRegisterHotProgBarMenu(Sensitivity, nullptr, MENU_SWEEP_SENSITIVITY, FCID("SMSS"),
                                           SensitivityLimits, nullptr, nullptr, nullptr, M_BASIC, p.view, p.split);
}
void s_vEnhance(const Pane& p) {
  s_pSeams->U_MENU_bRegisterHotActionMenu(Enhance, nullptr, MENU_SWEEP_ENHANCE, T_N_HISTORY_vCreateSweepEnhanceDialog,
                                          FALSE, M_BASIC, p.view, p.split);
}
void s_vRange(const Pane& p) {
  s_pSeams->U_MENU_bRegisterHotVarStepSliderMenu(Range, nullptr, MENU_SWEEP_RANGE, FCID("YASR"), SideBeamRangeLimits,
                                                 RangeSteps, nullptr, nullptr, nullptr, M_BASIC, p.view, p.split);
}

// TRUE only when the fetch succeeds, the value is valid and it is neither 0 nor 255. A stored 1
// gives TRUE; a missing setting counts as not bow mounted, which makes the deploy and retract
// actions available.
BOOLEAN s_bBowMounted(void) {
  U32 u = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID("YBMT"), &u, &bValid, nullptr) && bValid && u != 0 && u != 255 ? TRUE : FALSE;
}

}  // namespace

// The pointer is kept, not the table, so a caller's table must outlive its use here.
void T_N_HISTORY_vSetPPIMenuSeams(const T_N_HISTORY_PPI_MENU_SEAMS* pSeams) {
  s_pSeams = pSeams != nullptr ? pSeams : &s_Real;
}

BOOLEAN T_N_HISTORY_bPPIMenuActive(void) { return s_bPPIMenuActive; }

void vViewPPIDisplay(BOOLEAN bEnable) {
  if (bEnable) {
    // The picture layer goes first, because the information layer registered next names this view
    // as the one it belongs to. Removal below runs in the opposite order.
    s_pSeams->U_VIEW_bRegisterLayer(T_N_HISTORY_vDrawPPIDisplay, SONAR_PPI_DISPLAY_VIEW_PRIORITY, USED_BY_NONE, 0,
                                    FCID("SVPD"), TRUE, Playback_Banner, Simulation_Banner, Accessory_Required_Banner);
    s_pSeams->U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SONAR_PPI_VIEW_LAYER,
                                    SONAR_PPI_DISPLAY_VIEW_PRIORITY, SONAR_INFO_USER, 0, TRUE, nullptr, nullptr,
                                    nullptr);
    // Entering the full view writes 0 to this value; the half view leaves it as it is.
    H_DATABASE_bUpdateValueU32(FCID("PPIZ"), 0, P_NORMAL);
    return;
  }
  s_pSeams->U_VIEW_bUnRegisterLayer(INFO_SONAR_PPI_VIEW_LAYER);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
}

void vViewPPIHalfDisplay(BOOLEAN bEnable) {
  if (bEnable) {
    // Draws with the same routine as the full view, but under its own view priority and setting,
    // so the two views can be registered and removed independently.
    s_pSeams->U_VIEW_bRegisterLayer(T_N_HISTORY_vDrawPPIDisplay, SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, USED_BY_NONE,
                                    0, FCID("SVPH"), TRUE, Playback_Banner, Simulation_Banner,
                                    Accessory_Required_Banner);
    s_pSeams->U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SONAR_PPI_HALF_VIEW_LAYER,
                                    SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY, SONAR_INFO_USER, 0, TRUE, nullptr, nullptr,
                                    nullptr);
    return;
  }
  s_pSeams->U_VIEW_bUnRegisterLayer(INFO_SONAR_PPI_HALF_VIEW_LAYER);
  s_pSeams->U_VIEW_bUnRegisterLayer(SONAR_PPI_DISPLAY_HALF_VIEW_PRIORITY);
}

// Registers or removes the menus of all four panes in one call. The panes do not carry the same
// items: HALF gets sensitivity and range only, and the layout selector exists on FULL alone. A
// change to one of the registering loops needs the matching change in the removing half.
void vMenuPPIDisplay(BOOLEAN bEnable) {
  const BOOLEAN bBow = s_bBowMounted();
  if (bEnable) {
    s_bPPIMenuActive = TRUE;
    for (const Pane& p : {FULL, HALF, PLUS_2D, PLUS_CHART}) {
      // Done for each pane before its hot items are added.
      s_pSeams->U_MENU_bRegisterEvivereMenu(p.view, p.split);
      s_vSensitivity(p);
      // HALF is recognised by its view, since FULL and HALF share the same split value.
      if (p.view != HALF.view) s_vEnhance(p);
      s_vRange(p);
    }
    s_pSeams->U_MENU_bRegisterHotSelectorMenu(Display, nullptr, MENU_PPI_DISPLAY, FCID("SSPO"), 5, LayoutNames,
                                              LayoutValues, M_BASIC, FULL.view, FULL.split);
    for (const Pane& p : {FULL, PLUS_2D, PLUS_CHART})
      s_pSeams->U_MENU_bRegisterHotIconSelectorMenu(Color, &sonar_palette_icon, MENU_SWEEP_COLOR, FCID("SMSC"), 12,
                                                    ColorIcons, ColorValues, M_BASIC, p.view, p.split);
    for (const Pane& p : {FULL, PLUS_2D, PLUS_CHART})
      s_pSeams->U_MENU_bRegisterHotSelectorMenu(Speed, nullptr, MENU_SWEEP_SPEED, FCID("YSPS"), 5, SpeedNames,
                                                SpeedValues, M_BASIC, p.view, p.split);
    // A bow mounted sonar gets neither action. The setting is read at this moment, so a later
    // change shows only when the menus are registered again.
    if (!bBow) {
      log_me("%s: bow mounted = %d\n", "vMenuPPIDisplay", 0);
      s_pSeams->U_MENU_bRegisterMainActionMenu(RetractMenu, Accessories, MENU_PPI_MAIN_RETRACT,
                                               T_N_HISTORY_vRetractAction, FALSE, M_BASIC);
      s_pSeams->U_MENU_bRegisterMainActionMenu(DeployMenu, Accessories, MENU_PPI_MAIN_DEPLOY,
                                               T_N_HISTORY_vDeployAction, FALSE, M_BASIC);
    }
    return;
  }
  s_bPPIMenuActive = FALSE;
  for (const Pane& p : {FULL, HALF, PLUS_2D, PLUS_CHART}) {
    s_pSeams->U_MENU_bUnregisterHotMenuItem(Sensitivity, p.view, p.split);
    s_pSeams->U_MENU_bUnregisterHotMenuItem(Enhance, p.view, p.split);
    s_pSeams->U_MENU_bUnregisterHotMenuItem(Range, p.view, p.split);
  }
  s_pSeams->U_MENU_bUnregisterHotMenuItem(Display, FULL.view, FULL.split);
  for (const Pane& p : {FULL, PLUS_2D, PLUS_CHART}) {
    s_pSeams->U_MENU_bUnregisterHotMenuItem(Color, p.view, p.split);
    s_pSeams->U_MENU_bUnregisterHotMenuItem(Speed, p.view, p.split);
  }
  // Both are removed without asking about the mounting. If the setting changed while the menus
  // were up, a test here could leave the actions behind.
  s_pSeams->U_MENU_bUnregisterMainMenuItem(RetractMenu, Accessories);
  s_pSeams->U_MENU_bUnregisterMainMenuItem(DeployMenu, Accessories);
}
