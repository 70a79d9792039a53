/*
 * Keeps the chart-related menu items and the bird's-eye views in step with the chart source in
 * use. T_NAV_vUpdateChartMenu takes down the items of the former source, registers those of the
 * present one, stores the source in s_eCurrentMapSource and then rebuilds the detail level item
 * and the bird's-eye views, which read that source or the "IPCS" item. The lake-chart rows follow
 * "IPCS" alone through T_NAV_vUpdateLakeChartLayerMenus, whose hot item opens the floating menu
 * built by T_NAV_vRegisterSFFloatingMenus. Choices are kept as four-character database items named
 * in the register calls, so little state lives here beyond the last source and the record counter.
 */
#include "nav/task/t_nav_chartmenu.h"
#include "nav/nav_seams.h"

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_layer.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart_types.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_gps.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"
#include "terrain/t_chart_3d_frame.h"

// The tab titles come from t_nav_gps and are passed to the register and the unregister call of an
// item alike. The "Yv Chart" title is also compared by address with the active menu title, so
// these functions must hand out the tables themselves, not copies.
DB_TEXT_TABLE T_NAV_GPS_pChartTab(void);
DB_TEXT_TABLE T_NAV_GPS_pYvChartTab(void);

namespace nav_menu_text {
TABLE Shaded_Depth = U_WSTRING_ENGLISH_TEXTS("Shaded Depth");
TABLE Chart_Detail_Level = U_WSTRING_ENGLISH_TEXTS("Chart Detail Level");
}  // namespace nav_menu_text

namespace {

using nav_menu_text::Shaded_Depth;
using nav_menu_text::Chart_Detail_Level;

// One string pointer per language. An array of this type decays to the pointer that the menu calls
// take, so a single table names an item in every language.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
#define NAV_TEXT(name, text) TABLE name = U_WSTRING_ENGLISH_TEXTS(text)
NAV_TEXT(Text_Size, "Text Size");
NAV_TEXT(Base_Overlay_Reset, "Base/Overlay Reset");
NAV_TEXT(Symbol_Size, "Symbol Size");
NAV_TEXT(Spot_Soundings, "Spot Soundings");
NAV_TEXT(Chart_Declutter, "Chart Declutter");
NAV_TEXT(View_Outline_3D, "3D View Outline");
NAV_TEXT(Map_Datum, "Map Datum");
NAV_TEXT(Easy_View_Text, "Easy View Text");
NAV_TEXT(Map_Borders, "Map Borders");
NAV_TEXT(Navaids_Birds_Eye, "Navaids on Bird's Eye View");
NAV_TEXT(Lat_Lon_Grid, "Lat/Lon Grid");
NAV_TEXT(Hidden_Text, "Hidden");
NAV_TEXT(Visible_Text, "Visible");
NAV_TEXT(Off_Text, "Off");
NAV_TEXT(On_Text, "On");
NAV_TEXT(Large_Text, "Large");
NAV_TEXT(Small_Text, "Small");
NAV_TEXT(Sd_Only_Text, "MMC/SD Only");
NAV_TEXT(All_Visible_Text, "All Visible");
// The number in each datum name is the value stored for that datum, D7 going with 7 in
// s_au32Datums. That makes the two lists below easy to check against each other.
NAV_TEXT(D7, "Australian Geod. 1966");
NAV_TEXT(D8, "Australian Geod. 1984");
NAV_TEXT(D10, "Bermuda 1957");
NAV_TEXT(D11, "Cape Canaveral Mean");
NAV_TEXT(D1, "Chatham 1971");
NAV_TEXT(D2, "European 1950 Mean");
NAV_TEXT(D3, "European 1979 Mean");
NAV_TEXT(D12, "Geodetic Datum 1949");
NAV_TEXT(D4, "Ireland 1965");
NAV_TEXT(D13, "L.C. 5 Astro 1961");
NAV_TEXT(D14, "N American 1927 Alaska");
NAV_TEXT(D15, "N American 1927 Bahamas");
NAV_TEXT(D16, "N American 1927 Canada");
NAV_TEXT(D17, "N American 1927 Canal");
NAV_TEXT(D18, "N American 1927 Carrib.");
NAV_TEXT(D19, "N American 1927 Central");
NAV_TEXT(D20, "N American 1927 Cuba");
NAV_TEXT(D21, "N American 1927 Grnland");
NAV_TEXT(D22, "N American 1927 Mean");
NAV_TEXT(D23, "N American 1927 Mexico");
NAV_TEXT(D24, "N American 1927 San Salv.");
NAV_TEXT(D25, "N American 1983");
NAV_TEXT(D26, "Old Hawaiian Mean");
NAV_TEXT(D5, "Ord. Surv. Gr. Brit. 36");
NAV_TEXT(D27, "Puerto Rico");
NAV_TEXT(D6, "Rome 1940");
NAV_TEXT(D28, "S American 1969 Mean");
NAV_TEXT(D9, "Swiss CH 1903");
NAV_TEXT(D29, "Tokyo Mean");
NAV_TEXT(D0, "WGS 84 (Default)");
NAV_TEXT(Basic_Text, "Basic");
NAV_TEXT(Navigation_Text, "Navigation");
NAV_TEXT(Underwater_Text, "Underwater");
NAV_TEXT(All_Text, "All");
NAV_TEXT(Custom_Text, "Custom");
NAV_TEXT(Playback_Caption, "Playback");
NAV_TEXT(Simulation_Caption, "Simulation");
NAV_TEXT(Overlay_Options, "Overlay Options");
NAV_TEXT(Base_Layer, "Base Layer");
NAV_TEXT(Contour_Lines, "Contour Lines");
NAV_TEXT(Map_Overlay, "Map Overlay");
NAV_TEXT(Overlay_Transparency, "Overlay Transparency");
NAV_TEXT(Depth_Colors, "Depth Colors");
NAV_TEXT(Depth_Highlight, "Depth Highlight");
NAV_TEXT(Depth_Highlight_Range, "Depth Highlight Range (+/-)");
NAV_TEXT(Shallow_Water_Highlight, "Shallow Water Highlight");
#undef NAV_TEXT

// Labels and values are parallel arrays: the label at position i stores the value at position i.
// The length is passed by hand in each register call and must fit both arrays.
const DB_TEXT_TABLE s_aHiddenVisible[] = {Hidden_Text, Visible_Text};
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const U32 s_au32ZeroOne[] = {0, 1};
const DB_TEXT_TABLE s_aLargeSmall[] = {Large_Text, Small_Text};
// The values run against the label order: "Large" is listed first but stores 1, while "Small"
// stores 0.
const U32 s_au32LargeSmall[] = {1, 0};
const DB_TEXT_TABLE s_aBorders[] = {Hidden_Text, Sd_Only_Text, All_Visible_Text};
const U32 s_au32Borders[] = {0, 1, 2};
// The datums in the menu's (alphabetical) order with the values the chart engine numbers them by.
const DB_TEXT_TABLE s_aDatums[] = {D7,  D8,  D10, D11, D1,  D2,  D3,  D12, D4,  D13, D14, D15, D16, D17, D18,
                                   D19, D20, D21, D22, D23, D24, D25, D26, D5,  D27, D6,  D28, D9,  D29, D0};
// Must keep the order of s_aDatums entry by entry. The third row, "Bermuda 1957", stores 10, and
// the last, "WGS 84 (Default)", stores 0. The cursor code casts the stored "SDTM" value straight
// to a DATUM_PLANE, so a shifted entry would convert positions with the wrong datum.
const U32 s_au32Datums[] = {7,  8,  10, 11, 1,  2,  3,  12, 4,  13, 14, 15, 16, 17, 18,
                            19, 20, 21, 22, 23, 24, 25, 26, 5,  27, 6,  28, 9,  29, 0};
// Guards the lengths only, not the pairing. The 30 is repeated in the "Map Datum" registration and
// has to change along with it.
static_assert(sizeof s_aDatums / sizeof s_aDatums[0] == 30 && sizeof s_au32Datums / sizeof s_au32Datums[0] == 30);
// "Custom" has to stay last: T_NAV_vRegisterChartDetailMenuItem leaves it out by passing a count
// of 4 instead of 5.
const DB_TEXT_TABLE s_aDetailLevels[] = {Basic_Text, Navigation_Text, Underwater_Text, All_Text, Custom_Text};
const U32 s_au32DetailLevels[] = {0, 1, 2, 3, 4};
// The slider calls get these limit tables without a length. In each of them the U_NONE row comes
// last, so a row for another unit belongs in front of it.
const MENU_LIMITS s_PercentLimits[] = {{U_NONE, 0.0f, 100.0f, 10.0f}};
const MENU_LIMITS s_DepthColorLimits[] = {{U_NONE, -1.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_HighlightLimits[] = {{U_METRES, 0.0f, 260.0f, 0.25f},
                                         {U_FEET, 0.0f, 800.0f, 1.0f},
                                         {U_FATHOMS, 0.0f, 130.0f, 1.0f},
                                         {U_NONE, 0.0f, 260.0f, 1.0f}};
const MENU_LIMITS s_HighlightRangeLimits[] = {{U_METRES, 0.0f, 20.0f, 0.25f},
                                              {U_FEET, 0.0f, 60.0f, 1.0f},
                                              {U_FATHOMS, 0.0f, 10.0f, 1.0f},
                                              {U_NONE, 0.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_ShallowLimits[] = {{U_METRES, 0.0f, 10.0f, 0.25f},
                                       {U_FEET, 0.0f, 30.0f, 1.0f},
                                       {U_FATHOMS, 0.0f, 5.0f, 1.0f},
                                       {U_NONE, 0.0f, 10.0f, 1.0f}};
const MENU_LIMITS s_ShadedDepthLimits[] = {{U_METRES, 0.0f, 60.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};

// Stands for "no source built yet" and must differ from every value that
// U_CHART_GENERIC_eGetChartSourceMode can return. A source with this value would have its items
// skipped by the removal in T_NAV_vUpdateChartMenu.
constexpr U32 CSM_UNKNOWN_SOURCE = 5;
U32 s_eCurrentMapSource = CSM_UNKNOWN_SOURCE;

// "Chart Declutter" lives in the navigation views but the bird's-eye panes.
void s_vRegisterDeclutter(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  // Called once per view and pane by T_NAV_ROUTE_vForEachChartView. s_vRemoveDeclutter runs
  // through the same walk, so each registration meets a removal with the same view and pane.
  U_MENU_bRegisterHotActionMenu(Chart_Declutter, nullptr, MENU_CHART_DECLUTTER, T_CHART_vChartDeclutter, FALSE,
                                M_ADVANCED, eView, eSplit);
}
void s_vRemoveDeclutter(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bUnregisterHotMenuItem(Chart_Declutter, eView, eSplit);
}

// Shared by the vendor charts and the base map, the two sources that offer this item.
void s_vSpotSoundings(void) {
  U_MENU_bRegisterMainSelectorMenu(Spot_Soundings, T_NAV_GPS_pChartTab(), MENU_SPOT_SOUNDINGS, FCID("SCSS"), 2,
                                   s_aHiddenVisible, s_au32ZeroOne, M_ADVANCED);
}

}  // namespace

// The items fall into two groups by type: six integers take -1, the "none chosen" value, and three
// pointers take null. An item put into the wrong list would be written through the wrong database
// call.
void T_NAV_vResetBaseOverlaySelections(void) {
  for (const char* pc : {"SCB1", "SCB2", "SCO1", "SCO2", "SO1R", "SO2R"}) H_DATABASE_bUpdateValueS32(T_NAV_fcid(pc), -1, 2);
  for (const char* pc : {"SCB3", "SCO3", "SO3R"}) H_DATABASE_bUpdateValueVoidPointer(T_NAV_fcid(pc), nullptr, 2);
  // The reload comes after the writes, so that whatever it reads of the choices is already
  // cleared.
  T_CHART_vReloadCharts(static_cast<U32>(nCurrentLanguage()));
  U_MENU_bUnregisterMainMenuItem(Base_Overlay_Reset, T_NAV_GPS_pYvChartTab());
}

void T_NAV_CHARTMENU_vBaseLayerChosen(S32 s32Base) {
  // A negative base leaves the menu alone. The reset action, which is what writes -1 to "SCB1"
  // here, takes its own item away.
  if (s32Base < 0) return;
  U_MENU_bRegisterMainActionMenu(Base_Overlay_Reset, T_NAV_GPS_pYvChartTab(), MENU_BASE_OVERLAY_RESET_MENU,
                                 T_NAV_vResetBaseOverlaySelections, FALSE, M_BASIC);
}

// Forgets only the marker and unregisters nothing. The next T_NAV_vUpdateChartMenu therefore goes
// straight to registering.
void T_NAV_CHARTMENU_vReset(void) { s_eCurrentMapSource = CSM_UNKNOWN_SOURCE; }
U32 T_NAV_CHARTMENU_u32MapSource(void) { return s_eCurrentMapSource; }

// Switches the four items of the vendor's charts as a group. An item added to the registrations
// below also needs a place in the removal list, or it would stay behind after a change of source.
void T_NAV_vSetupVendorChartMenu(BOOLEAN bEnable) {
  DB_TEXT_TABLE pTab = T_NAV_GPS_pChartTab();
  if (!bEnable) {
    for (DB_TEXT_TABLE p : {View_Outline_3D, Map_Datum, Easy_View_Text, Map_Borders})
      U_MENU_bUnregisterMainMenuItem(p, pTab);
    return;
  }
  U_MENU_bRegisterMainSelectorMenu(View_Outline_3D, pTab, MENU_3D_VIEW_OUTLINE, FCID("SPVO"), 2, s_aHiddenVisible,
                                   s_au32ZeroOne, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Map_Datum, pTab, MENU_MAP_DATUM, FCID("SDTM"), 30, s_aDatums, s_au32Datums,
                                   M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Easy_View_Text, pTab, MENU_EASY_VIEW_TEXT, FCID("SCOE"), 2, s_aOffOn,
                                   s_au32ZeroOne, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Map_Borders, pTab, MENU_MAP_BORDERS, FCID("SCMB"), 3, s_aBorders, s_au32Borders,
                                   M_BASIC);
}

// bShoalcraft counts only while bEnable is set. When disabling, all three items go whatever its
// value.
void T_NAV_vSetupShoalercraftVendorShareMenu(BOOLEAN bEnable, BOOLEAN bShoalcraft) {
  DB_TEXT_TABLE pTab = T_NAV_GPS_pChartTab();
  if (!bEnable) {
    for (DB_TEXT_TABLE p : {Shaded_Depth, Navaids_Birds_Eye, Lat_Lon_Grid}) U_MENU_bUnregisterMainMenuItem(p, pTab);
    return;
  }
  // Lake-chart cards get no "Shaded Depth". Unregistering it here, rather than just skipping it,
  // also covers a call made while the item is still up from the vendor's charts.
  if (bShoalcraft)
    U_MENU_bUnregisterMainMenuItem(Shaded_Depth, pTab);
  else
    U_MENU_bRegisterMainSliderMenu(Shaded_Depth, pTab, MENU_SHADED_DEPTH, FCID("SCSD"), s_ShadedDepthLimits, Off_Text,
                                   nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Navaids_Birds_Eye, pTab, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, FCID("SCSN"), 2,
                                   s_aHiddenVisible, s_au32ZeroOne, M_ADVANCED);
  U_MENU_bRegisterMainSelectorMenu(Lat_Lon_Grid, pTab, MENU_LAT_LON_GRID, FCID("SCLG"), 2, s_aHiddenVisible,
                                   s_au32ZeroOne, M_BASIC);
}

// Removes first and registers second, so no source has to know what the one before it had put up.
// Going from CSM_NORMAL to CSM_SHOALCRAFT, for example, clears everything and then brings back
// just the bird's-eye navaids and the grid.
void T_NAV_vUpdateChartMenu(void) {
  DB_TEXT_TABLE pTab = T_NAV_GPS_pChartTab();
  const U32 eSource = U_CHART_GENERIC_eGetChartSourceMode();
  // Before the first build there is nothing to take down. Afterwards the block runs through the
  // items of all three sources, not only those of the last one, so a new item of any source must
  // be listed here too.
  if (s_eCurrentMapSource != CSM_UNKNOWN_SOURCE) {
    U_MENU_bUnregisterMainMenuItem(Text_Size, pTab);
    U_MENU_bUnregisterMainMenuItem(Symbol_Size, pTab);
    T_NAV_vSetupVendorChartMenu(FALSE);
    U_MENU_bUnregisterMainMenuItem(Spot_Soundings, pTab);
    T_NAV_vSetupShoalercraftVendorShareMenu(FALSE, FALSE);
    T_NAV_ROUTE_vForEachChartView(s_vRemoveDeclutter);
  }
  // A source that matches none of the three branches gets no items from this chain, but is still
  // remembered below.
  if (eSource == CSM_NORMAL) {
    T_NAV_vSetupShoalercraftVendorShareMenu(TRUE, FALSE);
    s_vSpotSoundings();
    T_NAV_vSetupVendorChartMenu(TRUE);
    T_NAV_ROUTE_vForEachChartView(s_vRegisterDeclutter);
  } else if (eSource == CSM_SHOALCRAFT) {
    T_NAV_vSetupShoalercraftVendorShareMenu(TRUE, TRUE);
  } else if (eSource == CSM_RAVICKBASEMAP) {
    s_vSpotSoundings();
    U_MENU_bRegisterMainSelectorMenu(Text_Size, pTab, MENU_CHART_TEXT_SIZE, FCID("SCTS"), 2, s_aLargeSmall,
                                     s_au32LargeSmall, M_ADVANCED);
    U_MENU_bRegisterMainSelectorMenu(Symbol_Size, pTab, MENU_CHART_SYMBOL_SIZE, FCID("SCYS"), 2, s_aLargeSmall,
                                     s_au32LargeSmall, M_ADVANCED);
  }
  // Has to be stored before the two calls below: T_NAV_vRefreshBirdEyesViews decides on this
  // variable and would otherwise still act for the former source.
  s_eCurrentMapSource = eSource;
  T_NAV_vRegisterChartDetailMenuItem();
  T_NAV_vRefreshBirdEyesViews();
}

// The old item goes first because the new one may differ in its number of levels (4 or 5) and in
// its menu mode (basic or advanced).
void T_NAV_vRegisterChartDetailMenuItem(void) {
  DB_TEXT_TABLE pTab = T_NAV_GPS_pChartTab();
  U_MENU_bUnregisterMainMenuItem(Chart_Detail_Level, pTab);
  U32 u32Source = 0;
  BOOLEAN bValid = FALSE;
  // Only a readable and valid "IPCS" that names another source ends the work here. A missing or
  // invalid one is treated like the vendor's charts, so the item is offered.
  if (H_DATABASE_bFetchU32(FCID("IPCS"), &u32Source, &bValid, nullptr) && bValid && u32Source != CSM_NORMAL) {
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
    return;
  }
  if (T_CHART_LAYER_bIsCustomNeeded()) {
    U_MENU_bRegisterMainSelectorMenu(Chart_Detail_Level, pTab, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"), 5,
                                     s_aDetailLevels, s_au32DetailLevels, M_ADVANCED);
    U32 u32Detail = 0;
    BOOLEAN bDetailValid = FALSE;
    // 4 is the value of "Custom" in s_au32DetailLevels. The custom layer menu opens only when that
    // level is really stored; an unreadable or invalid "SCDL" counts as not custom.
    const bool bCustom =
        H_DATABASE_bFetchU32(FCID("SCDL"), &u32Detail, &bDetailValid, nullptr) && bDetailValid && u32Detail == 4;
    T_CHART_LAYER_vSetupCustomChartLayerMenu(bCustom ? TRUE : FALSE);
  } else {
    // The same arrays with a count of 4 end at "All", which hides "Custom".
    U_MENU_bRegisterMainSelectorMenu(Chart_Detail_Level, pTab, MENU_CHART_DETAIL_LEVEL, FCID("SCDL"), 4,
                                     s_aDetailLevels, s_au32DetailLevels, M_BASIC);
    T_CHART_LAYER_vSetupCustomChartLayerMenu(FALSE);
  }
}

void T_NAV_vRefreshBirdEyesViews(void) {
  U32 u32Source = 0;
  BOOLEAN bValid = FALSE;
  const bool bRead = H_DATABASE_bFetchU32(FCID("IPCS"), &u32Source, &bValid, nullptr) == TRUE;
  // Both halves of the split are registered under one priority, so they are always removed
  // together and no pane is left alone.
  const auto removeSplit = [] {
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  };
  // The base map is recognised by the source last built here, the lake-chart cards further down by
  // "IPCS". Both must be up to date when this runs.
  if (s_eCurrentMapSource == CSM_RAVICKBASEMAP) {
    NAV_SEAM(U_VIEW_bUnRegisterLayer)(BIRDS_EYE_VIEW_PRIORITY);
    removeSplit();
    return;
  }
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_CHART_3D_vDrawRederudi, BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0, FCID("SVHI"),
                                   TRUE, Playback_Caption, Simulation_Caption, Simulation_Caption);
  // On lake-chart cards the full bird's-eye view registered above stays, and only the split with
  // the chart goes.
  if (bRead && bValid && u32Source == CSM_SHOALCRAFT) {
    removeSplit();
    return;
  }
  // The 3D view takes the left pane and the flat chart the right. The cursor code relies on this
  // order when it treats the left pane of this split as the bird's-eye one.
  U_VIEW_bRegisterLayerSplit(T_CHART_3D_vDrawRederudi, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0,
                             FCID("SVCB"), TRUE, Playback_Caption, Simulation_Caption, Simulation_Caption,
                             SPLIT_LEFT_WINDOW, FCID("SZCB"));
  U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, USED_BY_NONE, 0,
                             FCID("SVCB"), TRUE, Playback_Caption, Simulation_Caption, Simulation_Caption,
                             SPLIT_RIGHT_WINDOW, FCID("SZCB"));
}

void T_NAV_vRegisterSFFloatingMenus(void) {
  // Starts from an empty menu state. The floating menu is then registered before its rows, which
  // name it as their parent, and is activated once they are all in place.
  U_MENU_vClearMenus();
  U_MENU_bRegisterFloatingMenu(Overlay_Options, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingSelectorMenu(Overlay_Options, Contour_Lines, nullptr, MENU_CONTOUR_LINES, FCID("SCRL"), 2,
                                       s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(Overlay_Options, Map_Overlay, nullptr, MENU_OVERLAY_LAYER_MENU,
                                     T_CHART_SELECT_vSetupMenuOverlayEvivere, FALSE, M_BASIC);
  // An overlay index the layer list no longer has means no overlay.
  U32 u32Base = 0;
  H_DATABASE_bFetchU32(FCID("CLMB"), &u32Base, nullptr, nullptr);
  S32 s32Overlay = -1;
  // Valid values run from -1 (none) to the record count minus one: with 3 records 0 to 2 are kept,
  // while 3 or -2 is rewritten to -1. Both sides are widened to 64 bits so that a negative index
  // is not turned into a large unsigned number.
  if (H_DATABASE_bFetchS32(FCID("CLRO"), &s32Overlay, nullptr, nullptr) &&
      (s32Overlay < -1 || static_cast<S64>(s32Overlay) >= static_cast<S64>(U_CHART_GENERIC_u32NumOfRecords())))
    H_DATABASE_bUpdateValueS32(FCID("CLRO"), -1, 2);
  U_MENU_bRegisterFloatingMenuSliderItem(Overlay_Options, Overlay_Transparency, nullptr,
                                         MENU_SOUNDMESH_MAIN_TRANSPARENCY, FCID("CART"), s_PercentLimits, nullptr,
                                         nullptr, nullptr, M_BASIC);
  T_CHART_bSetTransparencyRegister(TRUE, TRUE);
  U_MENU_bRegisterFloatingMenuSliderItem(Overlay_Options, Depth_Colors, nullptr, MENU_DEPTH_COLORS, FCID("SCRC"),
                                         s_DepthColorLimits, Off_Text, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(Overlay_Options, Depth_Highlight, nullptr, MENU_HIGHLIGHT_DEPTH,
                                         FCID("SCRD"), s_HighlightLimits, Off_Text, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(Overlay_Options, Depth_Highlight_Range, nullptr, MENU_HIGHLIGHT_DEPTH_RANGE,
                                         FCID("SCRQ"), s_HighlightRangeLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(Overlay_Options, Shallow_Water_Highlight, nullptr, MENU_SAFETY_DEPTH,
                                         FCID("SCRZ"), s_ShallowLimits, nullptr, nullptr, nullptr, M_BASIC);
  // Activation comes last, when the rows are complete.
  U_MENU_ActivateFloatingMenu(Overlay_Options);
}

// ---- The lake-chart cards' layers in "Yv Chart"

namespace {
// A plain number cast to a view. s_vZoom in t_nav_cursor.cpp compares with the same 78, so the two
// have to change together.
constexpr LAYER_ID CHART_PLUS_CHART_ICE = static_cast<LAYER_ID>(78);
// Never null: the setter at the end puts the chart-source layer's own counter back when it is
// given null.
U32 (*s_pfnLayerRecords)(void) = U_CHART_GENERIC_u32NumOfRecords;
const DB_TEXT_TABLE s_aOverlayOptions[] = {Overlay_Options};

// The card type of a slot as the chart task publishes it ("CSL0", "CSL1"; -1 unknown).
S32 s_s32SlotType(FOURCHARID id) {
  // An unreadable and an invalid item both give -1, so the caller's test for greater than 0
  // rejects them together with type 0.
  S32 s32Type = -1;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(id, &s32Type, &bValid, nullptr) && bValid ? s32Type : -1;
}

void s_vRemoveOverlayHotItems(void) {
  U_MENU_bUnregisterHotMenuItem(Overlay_Options, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  U_MENU_bUnregisterHotMenuItem(Overlay_Options, CHART_PLUS_CHART_ICE, SPLIT_RIGHT_WINDOW);
}
}  // namespace

void T_NAV_vUpdateLakeChartLayerMenus(void) {
  DB_TEXT_TABLE yv = T_NAV_GPS_pYvChartTab();
  U32 u32Source = 0;
  // An unreadable source counts as 0, which takes the path without lake-chart cards.
  if (!H_DATABASE_bFetchU32(FCID("IPCS"), &u32Source, nullptr, nullptr)) u32Source = 0;
  if (u32Source != 1) {
    // Off the lake-chart cards: the open menus close, except the quick set-up menu, and the main
    // menu only while it shows "Yv Chart".
    U32 u32Menu = 0;
    H_DATABASE_bFetchU32(FCID("CMNU"), &u32Menu, nullptr, nullptr);
    // The menus close before the rows are unregistered, so that none of them is still on screen
    // when it goes. The active title is compared by address, not by its text.
    if (u32Menu != QUICK_SETUP_MENU && (u32Menu != MAIN_MENU || T_MENU_aGetActiveMenuTitle() == yv))
      NAV_SEAM(T_MENU_vRemoveMenus)();
    // "Lake List" follows the lake list's entries right after (T_NAV_vRegisterLakeList).
    U_MENU_bUnregisterMainMenuItem(Base_Layer, yv);
    U_MENU_bUnregisterMainMenuItem(Overlay_Options, yv);
    s_vRemoveOverlayHotItems();
    return;
  }
  const U32 u32Records = s_pfnLayerRecords();
  // Two layer records are enough by themselves. With one record or none, both slots must report a
  // type above 0; a single card leaves nothing to choose between.
  if (u32Records > 1 || (s_s32SlotType(FCID("CSL0")) > 0 && s_s32SlotType(FCID("CSL1")) > 0)) {
    U_MENU_bRegisterMainActionMenu(Base_Layer, yv, MENU_SOUNDMESH_BASE_LAYER_MENU, T_CHART_SELECT_vSetupMenuBase, FALSE,
                                   M_BASIC);
    // The submenu is registered ahead of "Map Overlay" and "Overlay Transparency", which are
    // attached to it by its title.
    U_MENU_bRegisterMainSubMenu(Overlay_Options, yv, MENU_SOUNDMESH_OVERLAY_LAYER_MENU, s_aOverlayOptions,
                                s_aOverlayOptions, nullptr, 1, M_BASIC);
    S32 s32Base = -1;
    // A failed read sets -1 again, so the reset item is not offered on a value that was never
    // read.
    if (!H_DATABASE_bFetchS32(FCID("SCB1"), &s32Base, nullptr, nullptr)) s32Base = -1;
    if (s32Base >= 0)
      U_MENU_bRegisterMainActionMenu(Base_Overlay_Reset, yv, MENU_BASE_OVERLAY_RESET_MENU,
                                     T_NAV_vResetBaseOverlaySelections, FALSE, M_BASIC);
    U_MENU_bRegisterSubMenuActionMenu(Map_Overlay, Overlay_Options, nullptr, MENU_OVERLAY_LAYER_MENU,
                                      T_CHART_SELECT_vSetupMenuOverlayMain, FALSE, M_BASIC);
    // An overlay the layer list no longer has (or a value below -1) means no overlay.
    S32 s32Overlay = -1;
    // Uses the count fetched at the top of the function, so the decision to show the layer rows
    // and this range check rest on the same number.
    if (H_DATABASE_bFetchS32(FCID("CLMO"), &s32Overlay, nullptr, nullptr) &&
        (s32Overlay < -1 || static_cast<S64>(s32Overlay) >= static_cast<S64>(u32Records)))
      H_DATABASE_bUpdateValueS32(FCID("CLMO"), -1, P_NORMAL);
    U_MENU_bRegisterSubMenuSliderMenu(Overlay_Transparency, Overlay_Options, nullptr, MENU_SOUNDMESH_MAIN_TRANSPARENCY,
                                      FCID("CALT"), s_PercentLimits, nullptr, nullptr, nullptr, M_BASIC);
    T_CHART_bSetTransparencyRegister(TRUE, FALSE);
    U_MENU_bRegisterHotActionMenu(Overlay_Options, nullptr, MENU_SOUNDMESH_OVERLAY_LAYER_MENU,
                                  T_NAV_vRegisterSFFloatingMenus, FALSE, M_BASIC, CHART_PLUS_CHART_VIEW_PRIORITY,
                                  SPLIT_RIGHT_WINDOW);
  } else {
    s_vRemoveOverlayHotItems();
  }
  // Outside the branch above, so it is offered however few layers there are. It stores "SCCL",
  // while the floating menu's item of the same name stores "SCRL": the two settings are
  // independent.
  U_MENU_bRegisterMainSelectorMenu(Contour_Lines, yv, MENU_CONTOUR_LINES, FCID("SCCL"), 2, s_aHiddenVisible,
                                   s_au32ZeroOne, M_BASIC);
}

void T_NAV_CHARTMENU_vSetLayerRecordCount(U32 (*pfnRecords)(void)) {
  s_pfnLayerRecords = pfnRecords != nullptr ? pfnRecords : U_CHART_GENERIC_u32NumOfRecords;
}
