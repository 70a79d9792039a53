// The live chart's menus kept by the navigation task (see the header).
#include "nav/task/t_nav_smxmenu.h"

#include <cstdio>
#include <iterator>

#include "unit/cards/t_mmc.h"
#include "chart/render/t_chart_placement.h"
#include "chart/sources/u_sfs.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "board/util/u_convert.h"
#include "core/service/log_me.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_gps.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav_services.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace nav_menu_text {
// Builds and updates the live chart's menus: tab and sub menu rows for the main chart, and
// floating menus for the right pane of a split chart. Rows are bound to database items, and a row
// is replaced or removed by naming its parent and its text table, so code that registers and code
// that unregisters must agree on both. File-wide variables remember the raw or map mode and the
// bottom-type set of each pane, because a stale set has to be taken out when another replaces it.
// T_NAV_SMXMENU_vRegisterLiveChartRows lays out the main rows in one pass; other functions then
// adjust them when cards, units, layers or settings change.
TABLE Depth_Colors = U_WSTRING_ENGLISH_TEXTS("Depth Colors");
TABLE Depth_Highlight = U_WSTRING_ENGLISH_TEXTS("Depth Highlight");
TABLE Shallow_Water_Highlight = U_WSTRING_ENGLISH_TEXTS("Shallow Water Highlight");
}  // namespace nav_menu_text

namespace {

using nav_menu_text::Depth_Colors;
using nav_menu_text::Depth_Highlight;
using nav_menu_text::Shallow_Water_Highlight;

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
// Declares one text table with English text. These tables are more than labels: the menu calls
// below also use them to say which row or parent is meant.
#define NAV_TEXT(name, text) TABLE name = U_WSTRING_ENGLISH_TEXTS(text)
NAV_TEXT(Soundmesh, "Soundmesh");
NAV_TEXT(Soundmesh_Delete, "Delete");
NAV_TEXT(Save_Location, "Save Location");
NAV_TEXT(Sd_Card_1, "SD Card (1)");
NAV_TEXT(Sd_Card_2, "SD Card (2)");
NAV_TEXT(Internal, "Internal");
NAV_TEXT(Bottom_Type, "Bottom Type");
NAV_TEXT(Bottom_Hardness, "Bottom Hardness");
NAV_TEXT(Vegetation, "Vegetation");
NAV_TEXT(Hardness_Transparency, "Hardness Transparency");
NAV_TEXT(Vegetation_Transparency, "Vegetation Transparency");
NAV_TEXT(Hardness_Options, "Hardness Options");
NAV_TEXT(Vegetation_Options, "Vegetation Options");
NAV_TEXT(Min_Hardness, "Min Hardness");
NAV_TEXT(Max_Hardness, "Max Hardness");
NAV_TEXT(Min_Vegetation, "Min Vegetation");
NAV_TEXT(Max_Vegetation, "Max Vegetation");
NAV_TEXT(Hardness_Color, "Hardness Color");
NAV_TEXT(Vegetation_Color, "Vegetation Color");
NAV_TEXT(Gain_Offset, "Gain Offset");
NAV_TEXT(Soundmesh_Transparency, "Soundmesh Transparency");
NAV_TEXT(Show_Raw_Data, "Show Raw Data");
NAV_TEXT(Show_Map_Data, "Show Map Data");
NAV_TEXT(Soundmesh_Options, "Soundmesh Options");
NAV_TEXT(Record, "Record");
NAV_TEXT(Bottom_Layer, "Bottom Layer");
NAV_TEXT(Soundmesh_Layer, "Soundmesh Layer");
NAV_TEXT(Sharewell_Borders, "Sharewell Data Borders");
NAV_TEXT(Shoreline_Reference, "Shoreline Reference");
NAV_TEXT(Color_Bar, "Soundmesh Color Bar");
NAV_TEXT(Off_Text, "Off");
NAV_TEXT(On_Text, "On");
NAV_TEXT(Hidden_Text, "Hidden");
NAV_TEXT(Visible_Text, "Visible");
NAV_TEXT(My_Data, "My Data");
NAV_TEXT(Sharewell, "Sharewell");
NAV_TEXT(Both_Text, "Both");
NAV_TEXT(Depth_Highlight_Range, "Depth Highlight Range (+/-)");
NAV_TEXT(Water_Level_Offset, "Water Level Offset");
NAV_TEXT(Min_Range, "Min Range");
NAV_TEXT(Max_Range, "Max Range");
NAV_TEXT(Contour_Lines, "Contour Lines");
NAV_TEXT(Contour_Colors, "Contour Colors");
NAV_TEXT(Black_Text, "Black");
NAV_TEXT(Gray_Text, "Gray");
NAV_TEXT(Blue_Text, "Blue");
NAV_TEXT(Color_By_Depth, "Color By Depth");
NAV_TEXT(Color_Palette, "Color Palette");
NAV_TEXT(Highlight_Color, "Highlight Color");
NAV_TEXT(Shallow_Color, "Shallow Color");
NAV_TEXT(Contour_Intervals, "Contour Intervals");
NAV_TEXT(Ft_1, "1ft");
NAV_TEXT(Ft_2, "2ft");
NAV_TEXT(Ft_3, "3ft");
NAV_TEXT(Ft_6, "6ft");
NAV_TEXT(Ft_10, "10ft");
NAV_TEXT(Ft_15, "15ft");
NAV_TEXT(Ft_30, "30ft");
NAV_TEXT(Ft_60, "60ft");
NAV_TEXT(Fthm_0_2, "0.2fthm");
NAV_TEXT(Fthm_0_25, "0.25fthm");
NAV_TEXT(Fthm_0_5, "0.5fthm");
NAV_TEXT(Fthm_1, "1fthm");
NAV_TEXT(Fthm_2, "2fthm");
NAV_TEXT(Fthm_3, "3fthm");
NAV_TEXT(Fthm_5, "5fthm");
NAV_TEXT(Fthm_8, "8fthm");
NAV_TEXT(Fthm_10, "10fthm");
NAV_TEXT(M_0_25, "0.25m");
NAV_TEXT(M_0_5, "0.5m");
NAV_TEXT(M_1, "1m");
NAV_TEXT(M_2, "2m");
NAV_TEXT(M_3, "3m");
NAV_TEXT(M_5, "5m");
NAV_TEXT(M_10, "10m");
NAV_TEXT(M_15, "15m");
NAV_TEXT(M_20, "20m");

// The contour-interval lists: texts and intervals in the unit's own measure.
const DB_TEXT_TABLE s_aFeetIntervals[8] = {Ft_1, Ft_2, Ft_3, Ft_6, Ft_10, Ft_15, Ft_30, Ft_60};
const DB_TEXT_TABLE s_aFathomIntervals[9] = {Fthm_0_2, Fthm_0_25, Fthm_0_5, Fthm_1, Fthm_2,
                                             Fthm_3,   Fthm_5,    Fthm_8,   Fthm_10};
const DB_TEXT_TABLE s_aMetreIntervals[9] = {M_0_25, M_0_5, M_1, M_2, M_3, M_5, M_10, M_15, M_20};
// Each list runs parallel to the text list of the same unit, position by position, and
// T_NAV_SMX_u32IntervalChoices gives its length. An interval added here needs its text at the same
// position and a new count there.
constexpr float s_afFeetIntervals[8] = {1, 2, 3, 6, 10, 15, 30, 60};
constexpr float s_afFathomIntervals[9] = {0.2f, 0.25f, 0.5f, 1, 2, 3, 5, 8, 10};
constexpr float s_afMetreIntervals[9] = {0.25f, 0.5f, 1, 2, 3, 5, 10, 15, 20};
// The value stored for an interval is its position in the list, not its length. Feet use the first
// eight entries.
const U32 s_au32IntervalIndexes[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// Any unit other than feet and fathoms gets the metre texts, the same fallback as in
// T_NAV_SMX_bIntervalMetres.
const DB_TEXT_TABLE* s_pIntervalTexts(U32 u32Unit) {
  return u32Unit == U_FEET ? s_aFeetIntervals : u32Unit == U_FATHOMS ? s_aFathomIntervals : s_aMetreIntervals;
}
#undef NAV_TEXT

// Slider limits: unit, lowest, highest and step, closed by a row of zeros. This one runs from 0 to
// 100 in steps of 10.
const MENU_LIMITS s_Percent[] = {{U_NONE, 0.0f, 100.0f, 10.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
// The lower slider ends at 495 and the upper one starts at 5, so their end positions stay 5 apart
// at both ends of the scale.
const MENU_LIMITS s_MinRange[] = {{U_NONE, 0.0f, 495.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
const MENU_LIMITS s_MaxRange[] = {{U_NONE, 5.0f, 500.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
const MENU_LIMITS s_Gain[] = {{U_NONE, -20.0f, 20.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
const DB_TEXT_TABLE s_aBottomTypes[] = {Bottom_Hardness, Vegetation};
// Values stored in "SABT", in the order of the texts above: 1 for hardness, 2 for vegetation. The
// same numbers select a BottomSet and serve as register status.
const U32 s_au32BottomTypes[] = {1, 2};
const DB_TEXT_TABLE s_aOffOn[] = {Off_Text, On_Text};
const DB_TEXT_TABLE s_aHiddenVisible[] = {Hidden_Text, Visible_Text};
const U32 s_au32ZeroOne[] = {0, 1};
const DB_TEXT_TABLE s_aLayers[] = {My_Data, Sharewell, Both_Text};
const DB_TEXT_TABLE s_aColorBars[] = {Off_Text, Soundmesh, Bottom_Type};
const U32 s_au32ZeroOneTwo[] = {0, 1, 2};
const U32 s_au32Hardness[] = {1, 2, 3, 4, 5, 6};
const U32 s_au32Vegetation[] = {1, 2, 3, 4, 5, 6, 7};

// One bottom-type set (step 7 of the live-chart menus).
struct BottomSet {
  DB_TEXT_TABLE pTransparency;
  // Item for the main chart's transparency slider. The right pane has its own item, given by
  // s_rightTransparency.
  FOURCHARID transparency;
  DB_TEXT_TABLE pOptions, pMin, pMax, pColor;
  // Items for the range and colour rows. Both panes use these same items, so a change made in one
  // pane's menu is the other's setting too.
  FOURCHARID min, max, color;
  // Number of entries in both ppIcons and pu32Colors; it must match the two arrays, 6 for hardness
  // and 7 for vegetation.
  U32 u32Colors;
  const ICON* const* ppIcons;
  const U32* pu32Colors;
};
// The right pane's transparency item of a set.
FOURCHARID s_rightTransparency(U32 u32Type) { return u32Type == 2 ? FCID("SARV") : FCID("SARH"); }

// Returns one of two static sets, so the reference stays valid. Every value except 2 gives
// hardness, including 0, which is why callers test a status for 0 before they remove a set with
// it.
const BottomSet& s_set(U32 u32Type) {
  static const BottomSet hardness = {Hardness_Transparency, FCID("SAHL"), Hardness_Options, Min_Hardness, Max_Hardness,
                                     Hardness_Color, FCID("SABI"), FCID("SABA"), FCID("SABC"), 6,
                                     g_SMX_Menu_Hardness_Palette, s_au32Hardness};
  static const BottomSet vegetation = {Vegetation_Transparency, FCID("SAVL"), Vegetation_Options, Min_Vegetation,
                                       Max_Vegetation, Vegetation_Color, FCID("SAVI"), FCID("SAVA"), FCID("SAVC"), 7,
                                       g_SMX_Menu_Vegetation_Palette, s_au32Vegetation};
  return u32Type == 2 ? vegetation : hardness;
}

// Recognises a live chart card by one file on it; an attribute value of 255 is taken as file not
// found. The slot number is part of the mount path, so slot 1 is looked up under /mnt/mmc1.
BOOLEAN s_bLiveChartCard(U32 u32Slot) {
  char path[64];
  std::snprintf(path, sizeof path, "/mnt/mmc%u/Shoalcft/zrgrddef.bin", static_cast<unsigned>(u32Slot));
  return NAV_SEAM(FS_GetFileAttributes)(path) != 255 ? TRUE : FALSE;
}


// 1 while map data is shown, 0 while raw data is shown. The menu row offers the opposite, so mode
// 1 goes with "Show Raw Data".
U32 s_u32SMXMapMode = 1;
// Bottom type whose rows are in the main chart's menu, 0 for none. It names the set to remove when
// the type changes or the layer is hidden.
U32 s_u32BottomOptionRegisterStatus = 0;
// The same for the right pane's floating menu, kept apart because each pane shows its bottom layer
// independently.
U32 s_u32RighPaneBottomOptionRegisterStatus = 0;
double s_adDeleteArea[3] = {0.0, 0.0, 0.0};  // latitude, longitude (degrees), diameter (metres)
BOOLEAN s_bBiteplannerAvailable = FALSE;
BOOLEAN s_bTwoBiteplannerCards = FALSE;

// Takes out the two rows that sit directly in the Soundmesh menu. The range, colour and gain rows
// belong to the options row and are not named here.
void s_vRemoveSet(U32 u32Type) {
  const BottomSet& s = s_set(u32Type);
  U_MENU_bUnregisterSubMenuItem(Soundmesh, s.pTransparency);
  U_MENU_bUnregisterSubMenuItem(Soundmesh, s.pOptions);
}

// Registers the rows of one bottom type for the main chart: the transparency slider, the options
// row, and the range, colour and gain rows below it. The options row comes first because the later
// rows name it as their parent.
void s_vRegisterSet(U32 u32Type) {
  const BottomSet& s = s_set(u32Type);
  U_MENU_bRegisterSubMenuSliderMenu(s.pTransparency, Soundmesh, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_LAYER,
                                    s.transparency, s_Percent, nullptr, nullptr, nullptr, M_BASIC);
  const DB_TEXT_TABLE choice[] = {s.pOptions};
  U_MENU_bRegisterSubMenuSubMenu(s.pOptions, Soundmesh, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_OPTIONS, choice,
                                 choice, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(s.pMin, s.pOptions, nullptr, MENU_SOUNDMESH_MIN_HARDNESS_VEGETATION, s.min,
                                    s_MinRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(s.pMax, s.pOptions, nullptr, MENU_SOUNDMESH_MAX_HARDNESS_VEGETATION, s.max,
                                    s_MaxRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuIconSelectorMenu(s.pColor, s.pOptions, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_COLOR,
                                          s.color, s.u32Colors, s.ppIcons, s.pu32Colors, M_BASIC);
  // Both bottom types share the one gain item "SACG", unlike the range and colour items, which
  // differ by type.
  U_MENU_bRegisterSubMenuSliderMenu(Gain_Offset, s.pOptions, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_GAIN_OFFSET,
                                    FCID("SACG"), s_Gain, nullptr, nullptr, nullptr, M_BASIC);
}

// Adds the action that switches to the other mode. Its label depends on the mode, so the row with
// the previous label must be unregistered by the caller or both would be listed.
void s_vRegisterDataAction(void) {
  U_MENU_bRegisterSubMenuActionMenu(s_u32SMXMapMode == 1 ? Show_Raw_Data : Show_Map_Data, Soundmesh, nullptr,
                                    s_u32SMXMapMode == 1 ? MENU_SOUNDMESH_SHOW_RAW_DATA : MENU_SOUNDMESH_SHOW_MAP_DATA,
                                    T_NAV_vRawOrMapData, FALSE, M_BASIC);
}

void s_vSettingUpdated(void) { T_NAV_NEWDATA_vSettingUpdated(); }

void s_vClick(SEMA sema) { NAV_SEAM(L_SEMA_Signal)(sema); }

void s_vRemoveRightPair(U32 u32Type) {
  const BottomSet& s = s_set(u32Type);
  U_MENU_bUnregisterFloatingMenuItem(Soundmesh, s.pTransparency);
  U_MENU_bUnregisterFloatingMenuItem(Soundmesh, s.pOptions);
}

// Registers the right pane's two rows for a bottom type. Here the options row is an action that
// opens a floating menu of its own, not a sub menu as on the main chart.
void s_vRegisterRightPair(U32 u32Type) {
  const BottomSet& s = s_set(u32Type);
  U_MENU_bRegisterFloatingMenuSliderItem(Soundmesh, s.pTransparency, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_LAYER,
                                         s_rightTransparency(u32Type), s_Percent, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(Soundmesh, s.pOptions, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_OPTIONS,
                                     T_NAV_vRegisterSMXBottomOptionsFloatingMenus, FALSE, M_BASIC);
}

void s_vRegisterRightBottomType(void) {
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Bottom_Type, nullptr, MENU_SOUNDMESH_BOTTOM_TYPE, FCID("SABT"), 2,
                                       s_aBottomTypes, s_au32BottomTypes, M_BASIC);
}

void s_vRegisterRightTransparency(void) {
  U_MENU_bRegisterFloatingMenuSliderItem(Soundmesh, Soundmesh_Transparency, nullptr, MENU_SOUNDMESH_TRANSPARENCY,
                                         FCID("SART"), s_Percent, nullptr, nullptr, nullptr, M_BASIC);
}

// A bottom type other than hardness (1) or vegetation (2) counts as hardness.
U32 s_u32BottomType(void) {
  U32 u32Type = 1;
  H_DATABASE_bFetchU32(FCID("SABT"), &u32Type, nullptr, nullptr);
  return u32Type == 2 ? 2 : 1;
}

// The prediction menu of two cards is closed when their number changes.
void s_vResetPredictionMenu(void) {
  NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_BITEPLANNER, 0xFFFE);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_BITEPLANNER_LAYER);
  NAV_SEAM(T_BITEPLANNER_vResetBiteplannerMenuStatus)(0);
}

}  // namespace

// Forgets the recorded state without touching any registered row or database item.
void T_NAV_SMXMENU_vReset(void) {
  s_u32SMXMapMode = 1;
  s_u32BottomOptionRegisterStatus = 0;
  s_u32RighPaneBottomOptionRegisterStatus = 0;
  s_adDeleteArea[0] = s_adDeleteArea[1] = s_adDeleteArea[2] = 0.0;
  s_bBiteplannerAvailable = s_bTwoBiteplannerCards = FALSE;
}

U32 T_NAV_SMXMENU_u32MapMode(void) { return s_u32SMXMapMode; }
U32 T_NAV_SMXMENU_u32BottomOptionStatus(void) { return s_u32BottomOptionRegisterStatus; }
U32 T_NAV_SMXMENU_u32RightPaneOptionStatus(void) { return s_u32RighPaneBottomOptionRegisterStatus; }
BOOLEAN T_NAV_SMXMENU_bPredictionAvailable(void) { return s_bBiteplannerAvailable; }
BOOLEAN T_NAV_SMXMENU_bTwoPredictionCards(void) { return s_bTwoBiteplannerCards; }
// Sets both flags directly, without the card checks and menu resets that
// T_NAV_SMXMENU_vCardsChanged performs.
void T_NAV_SMXMENU_vSetPredictionState(BOOLEAN bAvailable, BOOLEAN bTwoCards) {
  s_bBiteplannerAvailable = bAvailable;
  s_bTwoBiteplannerCards = bTwoCards;
}

// Offers the save locations that can be written to and keeps "SACS" in step: 0 and 1 are the
// cards, 2 is internal memory. For each slot the array holds 1 if it has a live chart card; a null
// pointer counts as no cards. The choices, the value to store and the message are decided first
// and applied together at the end.
void T_NAV_vAddSMXSaveLocationsMenu(const U32* u32SMXCardIn) {
  const bool ab[2] = {u32SMXCardIn != nullptr && u32SMXCardIn[0] == 1, u32SMXCardIn != nullptr && u32SMXCardIn[1] == 1};
  S32 s32Location = -1;
  const bool bKnown = H_DATABASE_bFetchS32(FCID("SACS"), &s32Location, nullptr, nullptr) == TRUE;
  // The write lock is asked about only for slots that hold a live chart card.
  const bool abWritable[2] = {ab[0] && NAV_SEAM(T_MMC_bIsCardWriteable)(0) != FALSE,
                              ab[1] && NAV_SEAM(T_MMC_bIsCardWriteable)(1) != FALSE};
  static const DB_TEXT_TABLE s_aBoth[] = {Sd_Card_1, Sd_Card_2};
  static const U32 s_au32Both[] = {0, 1};
  static const DB_TEXT_TABLE s_aFirst[] = {Sd_Card_1}, s_aSecond[] = {Sd_Card_2}, s_aInternal[] = {Internal};
  static const U32 s_au32First[] = {0}, s_au32Second[] = {1}, s_au32Internal[] = {2};
  const DB_TEXT_TABLE* pChoices = nullptr;
  const U32* pValues = nullptr;
  U32 u32Count = 0;
  S32 s32Write = -1;  // the location written, -1 none
  S32 s32Message = -1;
  if (ab[0] && ab[1]) {
    // Two writable cards leave a real choice, so both are offered and the stored location is not
    // changed.
    if (abWritable[0] && abWritable[1]) {
      pChoices = s_aBoth, pValues = s_au32Both, u32Count = 2;
    } else if (abWritable[0] || abWritable[1]) {
      // One of the two cards is locked, so the other becomes the only choice and is stored at
      // once. With card 1 locked the slot is 1, "SD Card (2)" is offered and 1 is written.
      const int slot = abWritable[0] ? 0 : 1;
      pChoices = slot == 0 ? s_aFirst : s_aSecond, pValues = slot == 0 ? s_au32First : s_au32Second, u32Count = 1;
      s32Write = slot;
    } else {
      // Both locked: the menu stays as it is.
      NAV_SEAM(T_SOUNDMESH_LIVE_vAddMessage)(SMX_CARD_LOCKED);
      return;
    }
  } else if (ab[0] || ab[1]) {
    // With a single card the slot follows from which entry is set. If it is writable, it replaces
    // whatever location was stored before.
    const int slot = ab[0] ? 0 : 1;
    if (abWritable[slot]) {
      pChoices = slot == 0 ? s_aFirst : s_aSecond, pValues = slot == 0 ? s_au32First : s_au32Second, u32Count = 1;
      s32Write = slot;
    } else {
      // The only card is locked, so saving goes to internal memory. The row is rebuilt only if
      // internal memory was not already the stored location, but the message is given either way.
      if (!(bKnown && s32Location == 2)) pChoices = s_aInternal, pValues = s_au32Internal, u32Count = 1;
      s32Write = 2;
      s32Message = SMX_CARD_LOCKED;
    }
  } else {
    pChoices = s_aInternal, pValues = s_au32Internal, u32Count = 1;
    s32Write = 2;
    // The note says that the chosen card went: only a location that was a card changes to
    // internal memory by it. A unit that never chose one (no "SACS" yet: every first start)
    // moves to internal memory without telling of a card that was never there.
    if (bKnown && (s32Location == 0 || s32Location == 1) && T_NAV_bGPSDetected()) s32Message = SMX_CARD_REMOVED;
  }
  // The old row is removed before the new one is added, because the number of choices may have
  // changed. A null pChoices means that the present row is still right.
  if (pChoices != nullptr) {
    U_MENU_bUnregisterSubMenuItem(Soundmesh, Save_Location);
    U_MENU_bRegisterSubMenuSelectorMenu(Save_Location, Soundmesh, nullptr, MENU_SOUNDMESH_SAVE_LOCATION, FCID("SACS"),
                                        u32Count, pChoices, pValues, M_BASIC);
  }
  // Writes only a location that differs from the stored one, so an unchanged setting causes no
  // update. -1 means that no case above asked for a write.
  if (s32Write >= 0 && !(bKnown && s32Location == s32Write)) H_DATABASE_bUpdateValueS32(FCID("SACS"), s32Write, 2);
  if (s32Message >= 0) NAV_SEAM(T_SOUNDMESH_LIVE_vAddMessage)(static_cast<U32>(s32Message));
}

// Brings the main chart's bottom-type rows in line with "SABL" and "SABT". It can be called
// repeatedly: the status variable tells what is registered and therefore what has to go first.
void T_NAV_vSMXBottomOptionsMenu(void) {
  BOOLEAN bLayer = FALSE;
  U32 u32Type = 1;
  H_DATABASE_bFetchBoolean(FCID("SABL"), &bLayer, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("SABT"), &u32Type, nullptr, nullptr);
  // Any other stored value is treated as hardness, so the status variable below holds a type that
  // s_vRemoveSet can find again.
  if (u32Type != 1 && u32Type != 2) u32Type = 1;
  if (bLayer) {
    U_MENU_bRegisterSubMenuSelectorMenu(Bottom_Type, Soundmesh, nullptr, MENU_SOUNDMESH_BOTTOM_TYPE, FCID("SABT"), 2,
                                        s_aBottomTypes, s_au32BottomTypes, M_BASIC);
    // The two sets have different row texts, so registering the new type would not replace the old
    // rows. Changing from 1 to 2 therefore removes the hardness rows first; the same type is
    // simply registered again.
    if (s_u32BottomOptionRegisterStatus != 0 && s_u32BottomOptionRegisterStatus != u32Type)
      s_vRemoveSet(s_u32BottomOptionRegisterStatus);
    s_vRegisterSet(u32Type);
    s_u32BottomOptionRegisterStatus = u32Type;
    return;
  }
  // Layer hidden: the set goes, then the type selector, and status 0 records that nothing is left
  // to remove.
  if (s_u32BottomOptionRegisterStatus != 0) s_vRemoveSet(s_u32BottomOptionRegisterStatus);
  U_MENU_bUnregisterSubMenuItem(Soundmesh, Bottom_Type);
  s_u32BottomOptionRegisterStatus = 0;
}

// Action behind the "Show Raw Data" and "Show Map Data" rows. It flips the mode, stores it in
// "SACM" and exchanges the row in both the sub menu and the floating menu.
void T_NAV_vRawOrMapData(void) {
  // 1 becomes 0 and 0 becomes 1; any other value becomes 0.
  s_u32SMXMapMode = s_u32SMXMapMode == 0 || s_u32SMXMapMode == 1 ? 1 - s_u32SMXMapMode : 0;
  H_DATABASE_bUpdateValueBoolean(FCID("SACM"), s_u32SMXMapMode == 1 ? TRUE : FALSE, 2);
  // The mode has already changed here, so the label to remove is the one that offered the present
  // mode: after a switch to 0, that is "Show Raw Data".
  U_MENU_bUnregisterSubMenuItem(Soundmesh, s_u32SMXMapMode == 1 ? Show_Map_Data : Show_Raw_Data);
  U_MENU_bUnregisterFloatingMenuItem(Soundmesh, s_u32SMXMapMode == 1 ? Show_Map_Data : Show_Raw_Data);
  s_vRegisterDataAction();
  U_MENU_bRegisterFloatingActionMenu(Soundmesh, s_u32SMXMapMode == 1 ? Show_Raw_Data : Show_Map_Data, nullptr,
                                     s_u32SMXMapMode == 1 ? MENU_SOUNDMESH_SHOW_RAW_DATA : MENU_SOUNDMESH_SHOW_MAP_DATA,
                                     T_NAV_vRawOrMapData, FALSE, M_BASIC);
  s_vSettingUpdated();
}

// Adds or removes the rows that make sense only while the layer is visible. Hiding it in raw mode
// goes through T_NAV_vRawOrMapData, so that the stored "SACM" and the mode variable change
// together.
void T_NAV_SMXMENU_vShowData(BOOLEAN bShow) {
  if (bShow) {
    U_MENU_bRegisterSubMenuSliderMenu(Soundmesh_Transparency, Soundmesh, nullptr, MENU_SOUNDMESH_TRANSPARENCY,
                                      FCID("SACT"), s_Percent, nullptr, nullptr, nullptr, M_BASIC);
    s_vRegisterDataAction();
  } else {
    U_MENU_bUnregisterSubMenuItem(Soundmesh, Soundmesh_Transparency);
    // Hidden data returns to the map.
    if (s_u32SMXMapMode == 1)
      U_MENU_bUnregisterSubMenuItem(Soundmesh, Show_Raw_Data);
    else
      T_NAV_vRawOrMapData();
  }
}

// Loads the lake list from the cards marked with 1. The array is read without a null check and
// must have two entries. Slot 1 is also the result when neither entry is 1, so call it with at
// least one card marked.
void T_NAV_vLoadSfsLakelist(const U32* u32SfsCardIn) {
  const bool b0 = u32SfsCardIn[0] == 1, b1 = u32SfsCardIn[1] == 1;
  NAV_SEAM(U_SFS_bLoadLakeList)(b0 && b1 ? SFS_BOTH : b0 ? SFS_MMC0 : SFS_MMC1);
}

// Registers all live chart rows of the main chart below the given tab. Rows that depend on
// settings, units or cards are delegated to the functions that also maintain them later, so the
// first layout and later updates follow the same rules.
void T_NAV_SMXMENU_vRegisterLiveChartRows(DB_TEXT_TABLE pYvChartTab) {
  static const DB_TEXT_TABLE s_aSoundmesh[] = {Soundmesh};
  static const DB_TEXT_TABLE s_aOptions[] = {Soundmesh_Options};
  // One row of limits for each depth unit. The highest minimum stays below the highest maximum in
  // the table that follows: 1490 against 1500 feet, 497 against 500 metres and 248 against 250
  // fathoms.
  static const MENU_LIMITS s_aMinRange[] = {{U_FEET, 0.0f, 1490.0f, 1.0f},
                                            {U_METRES, 0.0f, 497.0f, 1.0f},
                                            {U_FATHOMS, 0.0f, 248.0f, 1.0f},
                                            {static_cast<UNIT_TYPE>(0), 0.0f, 10.0f, 1.0f}};
  static const MENU_LIMITS s_aMaxRange[] = {{U_FEET, 5.0f, 1500.0f, 1.0f},
                                            {U_METRES, 1.0f, 500.0f, 1.0f},
                                            {U_FATHOMS, 1.0f, 250.0f, 1.0f},
                                            {static_cast<UNIT_TYPE>(0), 0.0f, 10.0f, 1.0f}};
  static const DB_TEXT_TABLE s_aContourColors[] = {Black_Text, Gray_Text, Blue_Text, Color_By_Depth};
  static const U32 s_au32ContourColors[] = {1, 2, 3, 4};
  constexpr UNIT_TYPE kOther = static_cast<UNIT_TYPE>(0);
  static const MENU_LIMITS s_aDepthColors[] = {{kOther, -1.0f, 10.0f, 1.0f}};
  // The metre rows move in quarter metres, while feet and fathoms move in whole units. The same
  // pattern holds in the range, water level and shallow water tables below.
  static const MENU_LIMITS s_aHighlight[] = {{U_METRES, 0.0f, 260.0f, 0.25f},
                                             {U_FEET, 0.0f, 800.0f, 1.0f},
                                             {U_FATHOMS, 0.0f, 130.0f, 1.0f},
                                             {kOther, 0.0f, 260.0f, 1.0f}};
  static const MENU_LIMITS s_aHighlightRange[] = {{U_METRES, 0.0f, 20.0f, 0.25f},
                                                  {U_FEET, 0.0f, 60.0f, 1.0f},
                                                  {U_FATHOMS, 0.0f, 10.0f, 1.0f},
                                                  {kOther, 0.0f, 10.0f, 1.0f}};
  static const MENU_LIMITS s_aWaterLevel[] = {{U_METRES, -60.0f, 10.0f, 0.25f},
                                              {U_FEET, -200.0f, 30.0f, 1.0f},
                                              {U_FATHOMS, -33.0f, 5.0f, 1.0f},
                                              {kOther, -20.0f, 10.0f, 1.0f}};
  static const MENU_LIMITS s_aShallow[] = {{U_METRES, 0.0f, 10.0f, 0.25f},
                                          {U_FEET, 0.0f, 30.0f, 1.0f},
                                          {U_FATHOMS, 0.0f, 5.0f, 1.0f},
                                          {kOther, 0.0f, 10.0f, 1.0f}};
  // The parent of most rows below, so it is registered before them.
  U_MENU_bRegisterMainSubMenu(Soundmesh, pYvChartTab, MENU_SOUNDMESH_LIVE, s_aSoundmesh, s_aSoundmesh, nullptr, 1,
                              M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Depth_Colors, pYvChartTab, MENU_DEPTH_COLORS, FCID("SCOC"), s_aDepthColors, Off_Text,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Depth_Highlight, pYvChartTab, MENU_HIGHLIGHT_DEPTH, FCID("SCHD"), s_aHighlight,
                                 Off_Text, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Depth_Highlight_Range, pYvChartTab, MENU_HIGHLIGHT_DEPTH_RANGE, FCID("SCHR"),
                                 s_aHighlightRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Water_Level_Offset, pYvChartTab, MENU_LAKE_LEVEL_OFFSET, FCID("SCLO"), s_aWaterLevel,
                                 nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(Shallow_Water_Highlight, pYvChartTab, MENU_SAFETY_DEPTH, FCID("SCHZ"), s_aShallow,
                                 nullptr, nullptr, nullptr, M_BASIC);
  // Parent of the range, colour and contour rows that follow.
  U_MENU_bRegisterSubMenuSubMenu(Soundmesh_Options, Soundmesh, nullptr, MENU_SOUNDMESH_LIVE_OPTIONS, s_aOptions,
                                 s_aOptions, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Min_Range, Soundmesh_Options, nullptr, MENU_SOUNDMESH_MIN_RANGE, FCID("SACN"),
                                    s_aMinRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Max_Range, Soundmesh_Options, nullptr, MENU_SOUNDMESH_MAX_RANGE, FCID("SACX"),
                                    s_aMaxRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Depth_Colors, Soundmesh_Options, nullptr, MENU_SOUNDMESH_DEPTH_COLORS,
                                      FCID("SACD"), 2, s_aOffOn, s_au32ZeroOne, M_BASIC);
  // Palette numbers stored in "SAC1". They have gaps, so the stored value is not the icon's
  // position: the fourth icon stores 6.
  static const U32 s_au32Palettes[] = {1, 2, 3, 6, 8, 9, 10, 11, 31, 32, 33, 34};
  // Values and icons are matched by position. Adding one without the other stops the build here.
  static_assert(std::size(s_au32Palettes) == std::size(g_SMX_Menu_Generic_Palette));
  U_MENU_bRegisterSubMenuIconSelectorMenu(Color_Palette, Soundmesh_Options, nullptr, MENU_SOUNDMESH_COLOR_PALETTE,
                                          FCID("SAC1"), static_cast<U32>(std::size(s_au32Palettes)), g_SMX_Menu_Generic_Palette,
                                          s_au32Palettes, M_BASIC);
  static const U32 s_au32OneTwo[] = {1, 2};
  U_MENU_bRegisterSubMenuIconSelectorMenu(Highlight_Color, Soundmesh_Options, nullptr, MENU_SOUNDMESH_HIGHLIGHT_COLOR,
                                          FCID("SAC2"), 2, g_SMX_Menu_DepthHighlight_Palette, s_au32OneTwo, M_BASIC);
  U_MENU_bRegisterSubMenuIconSelectorMenu(Shallow_Color, Soundmesh_Options, nullptr, MENU_SOUNDMESH_SHALLOW_COLOR,
                                          FCID("SAC3"), 2, g_SMX_Menu_ShallowWater_Palette, s_au32OneTwo, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(Contour_Lines, Soundmesh_Options, nullptr, MENU_SOUNDMESH_CONTOUR_LINES,
                                      FCID("SACL"), 2, s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  // The choices depend on the current depth unit, so the row comes from the function that also
  // rebuilds it after a unit change.
  T_NAV_vSMXContourIntervalsMenu();
  U_MENU_bRegisterSubMenuSelectorMenu(Contour_Colors, Soundmesh_Options, nullptr, MENU_SOUNDMESH_CONTOUR_COLORS,
                                      FCID("SAC4"), 4, s_aContourColors, s_au32ContourColors, M_BASIC);
  T_NAV_NEWDATA_vShorelineReferenceRow();
  U_MENU_bRegisterSubMenuSelectorMenu(Record, Soundmesh, nullptr, MENU_SOUNDMESH_RECORD, FCID("CSMX"), 2, s_aOffOn,
                                      s_au32ZeroOne, M_BASIC);
  // A row with the same text as its parent: this selector shows or hides the layer through "SACH".
  U_MENU_bRegisterSubMenuSelectorMenu(Soundmesh, Soundmesh, nullptr, MENU_SOUNDMESH_LIVE, FCID("SACH"), 2,
                                      s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  // The transparency and raw or map rows are present only while the layer is visible, as in
  // T_NAV_SMXMENU_vShowData.
  BOOLEAN bShown = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SACH"), &bShown, nullptr, nullptr);
  if (bShown)
    U_MENU_bRegisterSubMenuSliderMenu(Soundmesh_Transparency, Soundmesh, nullptr, MENU_SOUNDMESH_TRANSPARENCY,
                                      FCID("SACT"), s_Percent, nullptr, nullptr, nullptr, M_BASIC);
  // Removes the label that does not fit the present mode, so that a repeated registration cannot
  // leave both actions in the menu.
  U_MENU_bUnregisterSubMenuItem(Soundmesh, s_u32SMXMapMode == 1 ? Show_Map_Data : Show_Raw_Data);
  if (bShown) s_vRegisterDataAction();
  T_NAV_vUpdateSoundmesh_Live_LayerMenu();
  U_MENU_bRegisterSubMenuSelectorMenu(Bottom_Layer, Soundmesh, nullptr, MENU_SOUNDMESH_BOTTOM_LAYER, FCID("SABL"), 2,
                                      s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  T_NAV_vSMXBottomOptionsMenu();
  U_MENU_bRegisterSubMenuSelectorMenu(Color_Bar, Soundmesh, nullptr, MENU_SOUNDMESH_SMX_COLOR_BAR, FCID("SACB"), 3,
                                      s_aColorBars, s_au32ZeroOneTwo, M_BASIC);
  // An item that cannot be read leaves its slot at FALSE, so that card counts as absent.
  BOOLEAN abPresent[2] = {FALSE, FALSE};
  H_DATABASE_bFetchBoolean(FCID("CSD0"), &abPresent[0], nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("CSD1"), &abPresent[1], nullptr, nullptr);
  U32 au32Live[2] = {0, 0};
  // The file check runs only for a slot that reports a card; an empty slot is never looked up.
  for (U32 slot = 0; slot < 2; slot++) au32Live[slot] = abPresent[slot] && s_bLiveChartCard(slot) ? 1 : 0;
  T_NAV_vAddSMXSaveLocationsMenu(au32Live);
  // The "Soundmesh" hot action of every chart view: the right pane of the chart beside chart
  // views opens that pane's own menu.
  for (const VIEW_AND_SPLIT& row : s_aChartViews) {
    // Only the right window of the two chart-beside-chart views gets the floating menu. Every
    // other row of the table opens the sub menu of the main chart.
    const bool bRightChart = row.eSplit == SPLIT_RIGHT_WINDOW && (row.eView == CHART_PLUS_CHART_VIEW_PRIORITY ||
                                                                  row.eView == CHART_PLUS_CHART_ICE_VIEW_PRIORITY);
    U_MENU_bRegisterHotActionMenu(Soundmesh, nullptr, MENU_SOUNDMESH_LIVE,
                                  bRightChart ? T_NAV_vRegisterSMXRighChartFloatingMenus : T_NAV_vRegisterSMXFloatingMenus,
                                  FALSE, M_BASIC, row.eView, row.eSplit);
  }
}

// Reacts to a card being inserted or removed: refreshes the save locations, then the prediction
// flags and lake lists. A card can count for both purposes, as the two checks are independent.
void T_NAV_SMXMENU_vCardsChanged(void) {
  BOOLEAN abPresent[2] = {FALSE, FALSE};
  H_DATABASE_bFetchBoolean(FCID("CSD0"), &abPresent[0], nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("CSD1"), &abPresent[1], nullptr, nullptr);
  U32 au32Live[2] = {0, 0};
  bool abPrediction[2] = {false, false};
  for (U32 slot = 0; slot < 2; slot++) {
    if (!abPresent[slot]) continue;
    au32Live[slot] = s_bLiveChartCard(slot) ? 1 : 0;
    abPrediction[slot] = NAV_SEAM(U_SFS_bIsBiteplannerCard)(slot) != FALSE;
  }
  T_NAV_vAddSMXSaveLocationsMenu(au32Live);
  // In a Unicode language the prediction part is left out, so its flags keep their values. The
  // save locations above are updated in every language.
  if (U_WSTRING_bIsUnicodeLanguage()) return;
  if (abPrediction[0]) {
    s_bBiteplannerAvailable = TRUE;
    NAV_SEAM(U_SFS_bLoadLakeList)(abPrediction[1] ? SFS_BOTH : SFS_MMC0);
    if (abPrediction[1]) {
      // With two prediction cards the menu is reset on each call, even if there were two before,
      // since one of them may have been exchanged.
      s_vResetPredictionMenu();
      s_bTwoBiteplannerCards = TRUE;
      return;
    }
  } else if (abPrediction[1]) {
    // Only slot 1 holds a prediction card. Control goes on to the check below, which clears up
    // after a former pair.
    s_bBiteplannerAvailable = TRUE;
    NAV_SEAM(U_SFS_bLoadLakeList)(SFS_MMC1);
  } else {
    // The prediction task clears the search result itself on the same card change.
    if (NAV_SEAM(T_BITEPLANNER_bMenuIsUp)()) return;
    s_bBiteplannerAvailable = FALSE;
    return;
  }
  // Reached with exactly one prediction card. Going from two cards to one closes the two-card menu
  // once; further calls find the flag cleared and do nothing.
  if (s_bTwoBiteplannerCards) {
    s_vResetPredictionMenu();
    s_bTwoBiteplannerCards = FALSE;
  }
}

// Makes the right pane show the pair for u32Type, where 1 and 2 are the valid types and anything
// else means none. With hardness registered, a call with 2 removes the hardness pair and adds
// vegetation, and a call with 0 only removes.
void T_NAV_SMXMENU_vRightPanePair(U32 u32Type) {
  if (s_u32RighPaneBottomOptionRegisterStatus != 0 && s_u32RighPaneBottomOptionRegisterStatus != u32Type)
    s_vRemoveRightPair(s_u32RighPaneBottomOptionRegisterStatus);
  if (u32Type == 1 || u32Type == 2) s_vRegisterRightPair(u32Type);
  // Stored last, because the removal above still needs the former type.
  s_u32RighPaneBottomOptionRegisterStatus = u32Type == 1 || u32Type == 2 ? u32Type : 0;
}

void T_NAV_SMXMENU_vShowRightPaneData(BOOLEAN bShow) {
  if (bShow)
    s_vRegisterRightTransparency();
  else
    U_MENU_bUnregisterFloatingMenuItem(Soundmesh, Soundmesh_Transparency);
}

// Shows or hides the bottom-type selector of the right pane together with its pair. The type is
// reduced to 1 or 2 before it is passed on, since 0 would mean removal.
void T_NAV_SMXMENU_vRightPaneBottomLayer(BOOLEAN bShown, U32 u32Type) {
  if (bShown) {
    s_vRegisterRightBottomType();
    T_NAV_SMXMENU_vRightPanePair(u32Type == 2 ? 2 : 1);
    return;
  }
  U_MENU_bUnregisterFloatingMenuItem(Soundmesh, Bottom_Type);
  T_NAV_SMXMENU_vRightPanePair(0);
}

// Fills a floating options menu with the range, colour and gain rows of one bottom type. The rows
// name s.pOptions as their menu, so that menu has to be registered first. Other types are ignored
// and add nothing.
void T_NAV_vSMXBottomOptionsFloatingMenu(U32 u32BottomType) {
  if (u32BottomType != 1 && u32BottomType != 2) return;
  const BottomSet& s = s_set(u32BottomType);
  U_MENU_bRegisterFloatingMenuSliderItem(s.pOptions, s.pMin, nullptr, MENU_SOUNDMESH_MIN_HARDNESS_VEGETATION, s.min,
                                         s_MinRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(s.pOptions, s.pMax, nullptr, MENU_SOUNDMESH_MAX_HARDNESS_VEGETATION, s.max,
                                         s_MaxRange, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingIconSelectorMenu(s.pOptions, s.pColor, nullptr, MENU_SOUNDMESH_HARDNESS_VEGETATION_COLOR,
                                           s.color, s.u32Colors, s.ppIcons, s.pu32Colors, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(s.pOptions, Gain_Offset, nullptr,
                                         MENU_SOUNDMESH_HARDNESS_VEGETATION_GAIN_OFFSET, FCID("SACG"), s_Gain, nullptr,
                                         nullptr, nullptr, M_BASIC);
}

// Opens the bottom options as a floating menu of its own. The order matters: clear what is open,
// register the empty menu, add its rows, then activate it.
void T_NAV_vRegisterSMXBottomOptionsFloatingMenus(void) {
  const U32 u32Type = s_u32BottomType();
  const BottomSet& s = s_set(u32Type);
  U_MENU_vClearMenus();
  U_MENU_bRegisterFloatingMenu(s.pOptions, nullptr, nullptr, FALSE, nullptr);
  T_NAV_vSMXBottomOptionsFloatingMenu(u32Type);
  U_MENU_ActivateFloatingMenu(s.pOptions);
  s_u32RighPaneBottomOptionRegisterStatus = u32Type;
}

// Hot action for chart views other than the right chart: it builds no floating menu but jumps into
// the existing Soundmesh sub menu.
void T_NAV_vRegisterSMXFloatingMenus(void) {
  s_vClick(SEMA_KEYCLICK_GOOD);
  T_MENU_vSetJumpReady(TRUE);
  T_MENU_vJumpIntoSubMenu(Soundmesh, FALSE);
}

// Builds the right pane's menu afresh each time it is opened. Visibility, transparency, bottom
// layer and colour bar use items of the right pane, while recording, bottom type and data layer
// share their items with the main chart.
void T_NAV_vRegisterSMXRighChartFloatingMenus(void) {
  BOOLEAN bBottomLayer = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SABR"), &bBottomLayer, nullptr, nullptr);
  const U32 u32Type = s_u32BottomType();
  s_vClick(SEMA_KEYCLICK_GOOD);
  U_MENU_vClearMenus();
  U_MENU_bRegisterFloatingMenu(Soundmesh, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Record, nullptr, MENU_SOUNDMESH_RECORD, FCID("CSMX"), 2, s_aOffOn,
                                       s_au32ZeroOne, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Soundmesh, nullptr, MENU_SOUNDMESH_LIVE, FCID("SARO"), 2,
                                       s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  // The transparency slider is offered only while the right pane shows the layer, the same rule as
  // on the main chart.
  BOOLEAN bShown = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SARO"), &bShown, nullptr, nullptr);
  if (bShown) s_vRegisterRightTransparency();
  U_MENU_bRegisterFloatingActionMenu(Soundmesh, Soundmesh_Options, nullptr, MENU_SOUNDMESH_LIVE_OPTIONS,
                                     T_NAV_vRegisterSMXOptionsFloatingMenus, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Bottom_Layer, nullptr, MENU_SOUNDMESH_BOTTOM_LAYER, FCID("SABR"), 2,
                                       s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu();
  // With the bottom layer hidden, the call with 0 removes a pair that is still recorded from an
  // earlier opening.
  if (bBottomLayer) {
    s_vRegisterRightBottomType();
    T_NAV_SMXMENU_vRightPanePair(u32Type);
  } else {
    T_NAV_SMXMENU_vRightPanePair(0);
  }
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Color_Bar, nullptr, MENU_SOUNDMESH_SMX_COLOR_BAR, FCID("SARA"), 3,
                                       s_aColorBars, s_au32ZeroOneTwo, M_BASIC);
  // Activated last, when all rows are in place.
  U_MENU_ActivateFloatingMenu(Soundmesh);
}

// Remembers the area that T_NAV_vDeleteSMXData will delete: centre in degrees, diameter in metres.
// It must be set before the delete action runs, because a menu action takes no arguments.
void T_NAV_vSetSMXDeleteArea(double dLat, double dLon, double dDiameter) {
  s_adDeleteArea[0] = dLat;
  s_adDeleteArea[1] = dLon;
  s_adDeleteArea[2] = dDiameter;
}

// Adds or removes the delete action in the sub menu and the floating menu together, so both offer
// it under the same condition.
void T_NAV_SMXMENU_vDeleteEntries(BOOLEAN bRegister) {
  if (bRegister) {
    U_MENU_bRegisterSubMenuActionMenu(Soundmesh_Delete, Soundmesh, nullptr, MENU_SOUNDMESH_DELETE, T_NAV_vDeleteSMXData,
                                      FALSE, M_BASIC);
    U_MENU_bRegisterFloatingActionMenu(Soundmesh, Soundmesh_Delete, nullptr, MENU_SOUNDMESH_DELETE, T_NAV_vDeleteSMXData,
                                       FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterSubMenuItem(Soundmesh, Soundmesh_Delete);
    U_MENU_bUnregisterFloatingMenuItem(Soundmesh, Soundmesh_Delete);
  }
}

void T_NAV_SMXMENU_vShorelineReferenceRow(BOOLEAN bShow) {
  if (bShow)
    U_MENU_bRegisterSubMenuSelectorMenu(Shoreline_Reference, Soundmesh_Options, nullptr,
                                        MENU_SOUNDMESH_SHORELINE_REFERENCE, FCID("SACR"), 2, s_aOffOn, s_au32ZeroOne,
                                        M_BASIC);
  else
    U_MENU_bUnregisterSubMenuItem(Soundmesh_Options, Shoreline_Reference);
}

// Deletes the live chart data in the remembered area and reports the change. The area is kept
// afterwards, so a second call without a new T_NAV_vSetSMXDeleteArea names the same area again.
void T_NAV_vDeleteSMXData(void) {
  log_me("T_NAV_vDeleteSMXData: lat %.6f lon %.6f diameter %.1f\n", s_adDeleteArea[0], s_adDeleteArea[1],
         s_adDeleteArea[2]);
  NAV_SEAM(U_LIVEMAPPER_vDeleteDataAndRefresh)(s_adDeleteArea[0], s_adDeleteArea[1], s_adDeleteArea[2]);
  s_vSettingUpdated();
}

// Offers the choice between own, Sharewell and both data only if such shared data exists. The
// borders row goes with it but sits on the options page, so removal has to name a different parent
// for each row.
void T_NAV_vUpdateSoundmesh_Live_LayerMenu(void) {
  const bool bSocial = NAV_SEAM(U_SOCIALDATAMNG_bHasSocialData)() != FALSE;
  if (bSocial) {
    U_MENU_bRegisterSubMenuSelectorMenu(Soundmesh_Layer, Soundmesh, nullptr, MENU_SOUNDMESH_LAYER, FCID("SACC"), 3,
                                        s_aLayers, s_au32ZeroOneTwo, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(Sharewell_Borders, Soundmesh_Options, nullptr,
                                        MENU_SOUNDMESH_COMMUNITY_CHART_BORDERS, FCID("SACE"), 2, s_aHiddenVisible,
                                        s_au32ZeroOne, M_BASIC);
  } else {
    U_MENU_bUnregisterSubMenuItem(Soundmesh, Soundmesh_Layer);
    U_MENU_bUnregisterSubMenuItem(Soundmesh_Options, Sharewell_Borders);
  }
}

// The floating counterpart for the right pane. The layer choice uses the same item as the main
// chart, "SACC", while the borders have their own item, "SARE" instead of "SACE".
void T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu(void) {
  if (NAV_SEAM(U_SOCIALDATAMNG_bHasSocialData)()) {
    U_MENU_bRegisterFloatingSelectorMenu(Soundmesh, Soundmesh_Layer, nullptr, MENU_SOUNDMESH_LAYER, FCID("SACC"), 3,
                                         s_aLayers, s_au32ZeroOneTwo, M_BASIC);
    U_MENU_bRegisterFloatingSelectorMenu(Soundmesh_Options, Sharewell_Borders, nullptr,
                                         MENU_SOUNDMESH_COMMUNITY_CHART_BORDERS, FCID("SARE"), 2, s_aHiddenVisible,
                                         s_au32ZeroOne, M_BASIC);
  } else {
    U_MENU_bUnregisterFloatingMenuItem(Soundmesh, Soundmesh_Layer);
    U_MENU_bUnregisterFloatingMenuItem(Soundmesh_Options, Sharewell_Borders);
  }
}

// Must match the lengths of the text and interval lists: 8 for feet, 9 for fathoms and for
// everything else, which is treated as metres.
U32 T_NAV_SMX_u32IntervalChoices(U32 u32DepthUnit) { return u32DepthUnit == U_FEET ? 8 : 9; }

// Turns a stored interval index into metres. Index 3 is 6 ft in feet, about 1.83 m, but 2 m in
// metres. On FALSE the output is not written, so the caller's value stays.
BOOLEAN T_NAV_SMX_bIntervalMetres(U32 u32DepthUnit, U32 u32Index, float* pfMetres) {
  // The bound depends on the unit: index 8 is valid for fathoms and metres but lies past the end
  // of the feet list.
  if (pfMetres == nullptr || u32Index >= T_NAV_SMX_u32IntervalChoices(u32DepthUnit)) return FALSE;
  if (u32DepthUnit == U_FEET || u32DepthUnit == U_FATHOMS) {
    const float f = u32DepthUnit == U_FEET ? s_afFeetIntervals[u32Index] : s_afFathomIntervals[u32Index];
    *pfMetres = static_cast<float>(dConvertToInternal(f, D_DEPTH, static_cast<UNIT_TYPE>(u32DepthUnit)));
  } else {
    *pfMetres = s_afMetreIntervals[u32Index];
  }
  return TRUE;
}

void T_NAV_vSMXContourIntervalsMenu(void) {
  const U32 u32Unit = T_NAV_NEWDATA_Copies().u32CurrentDepthUnit;
  U_MENU_bUnregisterSubMenuItem(Soundmesh, Contour_Intervals);
  U_MENU_bRegisterSubMenuSelectorMenu(Contour_Intervals, Soundmesh_Options, nullptr, MENU_SOUNDMESH_CONTOUR_INTERVALS,
                                      FCID("SACI"), T_NAV_SMX_u32IntervalChoices(u32Unit), s_pIntervalTexts(u32Unit),
                                      s_au32IntervalIndexes, M_BASIC);
  // The same index may now stand for another length, so the interval in use is refreshed after the
  // row.
  T_NAV_NEWDATA_vRefreshMainInterval();
}

// Opens the options of the right pane as a floating menu. Contour lines, depth colours, intervals
// and contour colours use the right pane's own items, so they can differ from those of the main
// chart.
void T_NAV_vRegisterSMXOptionsFloatingMenus(void) {
  static const DB_TEXT_TABLE s_aContourColors[] = {Black_Text, Gray_Text, Blue_Text, Color_By_Depth};
  static const U32 s_au32ContourColors[] = {1, 2, 3, 4};
  // Read anew on each opening, so the interval texts and their number follow the unit in force at
  // that moment.
  const U32 u32Unit = T_NAV_NEWDATA_Copies().u32CurrentDepthUnit;
  T_MENU_vRemoveMenus();
  U_MENU_bRegisterFloatingMenu(Soundmesh_Options, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh_Options, Contour_Lines, nullptr, MENU_SOUNDMESH_CONTOUR_LINES,
                                       FCID("SARL"), 2, s_aHiddenVisible, s_au32ZeroOne, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh_Options, Depth_Colors, nullptr, MENU_SOUNDMESH_DEPTH_COLORS,
                                       FCID("SARD"), 2, s_aOffOn, s_au32ZeroOne, M_BASIC);
  // Taken out before it is added again, as the number and texts of the choices depend on the unit.
  U_MENU_bUnregisterFloatingMenuItem(Soundmesh_Options, Contour_Intervals);
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh_Options, Contour_Intervals, nullptr, MENU_SOUNDMESH_CONTOUR_INTERVALS,
                                       FCID("SARI"), T_NAV_SMX_u32IntervalChoices(u32Unit), s_pIntervalTexts(u32Unit),
                                       s_au32IntervalIndexes, M_BASIC);
  T_NAV_NEWDATA_vRefreshMainInterval();
  U_MENU_bRegisterFloatingSelectorMenu(Soundmesh_Options, Contour_Colors, nullptr, MENU_SOUNDMESH_CONTOUR_COLORS,
                                       FCID("SARC"), 4, s_aContourColors, s_au32ContourColors, M_BASIC);
  U_MENU_ActivateFloatingMenu(Soundmesh_Options);
}
