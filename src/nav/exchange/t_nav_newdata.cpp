/*
 * Receives changed database items for the navigation task, keyed by four-character ids, and turns
 * them into working copies, menus, views and follow-up writes. T_NAV_vHandleNewData first tries
 * the table of plain copies; an id without a row goes to s_vHandle, where one branch stores the
 * value and runs what depends on it. Some branches write a linked item back, and its notice comes
 * through the same path until the values agree. Settings the contour pick needs are passed on
 * after they are stored. T_NAV_NEWDATA_vFetchSettings loads the same copies from the database
 * without the menus and write-backs, depth unit first, because the contour intervals are converted
 * with it.
 */
#include "nav/exchange/t_nav_newdata.h"

#include <cstddef>
#include <mutex>

#include "board/devices/h_keyboard.h"
#include "board/util/u_convert.h"
#include "board/navmath/u_nav_track.h"
#include "nav/task/t_nav_smxmenu.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_pane.h"
#include "chart/render/t_chart_placement.h"
#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "chart/sources/u_sfs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "unit/startup/t_startup.h"
#include "lakechart/cl_library.h"
#include "livemap/u_mapgenerator_render.h"
#include "ui/info/t_info_layers.h"
#include "nav/overlay/t_nav_overlay_views.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_alarm.h"
#include "nav/task/t_nav_chartmenu.h"
#include "nav/task/t_nav_cursor.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/task/t_nav_hotmenu.h"
#include "nav/exchange/t_nav_newdata_motor.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_services.h"
#include "nav/task/t_nav_smxmenu.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/nav_seams.h"
#include "sonar/frontend/s_transducer.h"
#include "base/menu_priority.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"
#include "gfx/icons_generated.h"
#include "gfx/text/u_wstring.h"

namespace {

// One text per language. The same table is given when a menu entry is registered and when it is
// removed, so it serves as the entry's key as well as its caption.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Gps_Fix_Required = U_WSTRING_ENGLISH_TEXTS("GPS Fix required for this operation");
TABLE Rederudi_Tab = U_WSTRING_ENGLISH_TEXTS("Rederudi");
TABLE Overlay_Transparency = U_WSTRING_ENGLISH_TEXTS("Overlay Transparency");
TABLE Chart_Aerial_Overlay = U_WSTRING_ENGLISH_TEXTS("Chart Aerial Overlay");
TABLE Rederudi_3D = U_WSTRING_ENGLISH_TEXTS("Rederudi 3D");
TABLE Aerial_Overlay_3D = U_WSTRING_ENGLISH_TEXTS("3D Aerial Overlay");
TABLE Exaggeration = U_WSTRING_ENGLISH_TEXTS("Exaggeration");
TABLE Hidden_Text = U_WSTRING_ENGLISH_TEXTS("Hidden");
TABLE Land_Text = U_WSTRING_ENGLISH_TEXTS("Land");
TABLE Land_Water_Text = U_WSTRING_ENGLISH_TEXTS("Land+Water");
TABLE Visible_Text = U_WSTRING_ENGLISH_TEXTS("Visible");
// Captions and stored values pair up by position: a stored 2 shows as "Land+Water". A caption
// added here needs its value at the same place in the list below and a higher count in the
// registering call.
const DB_TEXT_TABLE s_aAerial[] = {Hidden_Text, Land_Text, Land_Water_Text};
const U32 s_au32Aerial[] = {0, 1, 2};
const DB_TEXT_TABLE s_aHiddenVisible[] = {Hidden_Text, Visible_Text};
const U32 s_au32HiddenVisible[] = {0, 1};
const MENU_LIMITS s_PercentLimits[] = {{U_NONE, 0.0f, 100.0f, 10.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};
const MENU_LIMITS s_ExaggerationLimits[] = {{U_NONE, 1.0f, 8.0f, 1.0f}, {U_NONE, 0.0f, 0.0f, 0.0f}};

T_NAV_NEWDATA_COPIES s_c{};
// The copies are the navigation task's, yet the view task draws from them and clears the rebuild
// flag, and the menu task's actions refresh an interval: every write is under this lock, and
// other tasks read a whole copy taken under it. Nothing else is locked while it is held.
std::mutex s_copiesMutex;
// The field comes in by reference and the value is narrowed to the field's own type. The mutex is
// not recursive, so a caller that already holds it would block on itself here.
template <class T, class V>
void s_vSet(T& field, V value) {
  const std::lock_guard<std::mutex> lock(s_copiesMutex);
  field = static_cast<T>(value);
}
// The chart-select set-up ran (its overlay may be open); fishing-area prediction cards seen.
S32 s_aeSlotType[2] = {-1, -1};  // "CSL0", "CSL1"
// Set once a rescan has run the chart-select set-up, whether or not a card was found. The next
// reload then takes down the keys, layer and menus first.
BOOLEAN s_bMapwrightSetup = FALSE;
U32 s_eLastState = 0xFFFFFFFFu;  // the run state of the previous "CCST" notice; none yet

// The keys the navigation task takes in a view that carries its overlay.
constexpr U32 NAV_VIEW_KEYS = KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT | KEY_BIT_INFO | KEY_BIT_CURSOR;
// s_vViewChanged registers these keys in three calls but removes them in one call with this mask,
// so a key added to one of the registrations must be added to the mask too, or it would stay
// registered.
static_assert(NAV_VIEW_KEYS == 0x270);

// Raises the flag that T_NAV_NEWDATA_bTakeSettingUpdated hands out and tells the map generator.
// The flag stays up until taken, so several changes before the next take lead to one rebuild. It
// takes the copies' lock and must be called without it.
void s_vSettingUpdated(void) {
  s_vSet(s_c.bSMXSettingUpdated, TRUE);
  U_MAPGENERATOR_bSetSmxUpdated();
}

// ---- The plain copies: one row per item, where its value goes and how.

enum class Rule { VALUE, NOT_ZERO, HUNDRED_MINUS };
// The type must be the real type of the field at the offset, because s_bCopy writes through a cast
// pointer and nothing else checks the match. The id has room for four characters and the
// terminator.
struct COPY_ROW {
  char id[5];
  size_t offset;  // of the copy in T_NAV_NEWDATA_COPIES
  enum { BOOL, U, S, F } type;
  Rule rule;
  bool bFlag;  // the live-chart renderer rebuilds its raster
};
// The offset comes from the field's name, so the rows stay right when the structure is reordered.
#define NAV_COPY(id, field, type, rule, flag) \
  {id, offsetof(T_NAV_NEWDATA_COPIES, field), COPY_ROW::type, Rule::rule, flag}
// The order of the rows has no meaning, as an id appears once. An item that needs more than a
// store and the rebuild flag must stay out: s_bCopy runs before s_vHandle, so a row here would
// keep the item's branch there from being reached.
constexpr COPY_ROW s_aCopies[] = {
    NAV_COPY("SACD", bSMXDepthShading, BOOL, VALUE, true),
    NAV_COPY("SARD", bSMXRightPaneDepthShading, BOOL, VALUE, false),
    NAV_COPY("SAC1", u32SMXColorPalette, U, VALUE, true),
    NAV_COPY("SAC2", u32SMXHighLightDepthColor, U, VALUE, true),
    NAV_COPY("SAC3", u32SMXShallowDepthColor, U, VALUE, true),
    NAV_COPY("SAC4", u32SMXContourColor, U, VALUE, true),
    NAV_COPY("SARC", u32SMXRightPaneContourColor, U, VALUE, false),
    NAV_COPY("SACT", u32SMXTransparency, U, HUNDRED_MINUS, true),
    NAV_COPY("SART", u32SMXRightPaneTransparency, U, HUNDRED_MINUS, false),
    NAV_COPY("SACB", u32SMXColorBar, U, VALUE, false),
    NAV_COPY("SARA", u32SMXRightPaneColorBar, U, VALUE, false),
    NAV_COPY("SACL", bSMXContourLinesOn, BOOL, NOT_ZERO, true),
    NAV_COPY("SARL", bSMXRightPaneContourLinesOn, BOOL, NOT_ZERO, false),
    NAV_COPY("SACR", bSMXUseShoreLine, BOOL, VALUE, true),
    NAV_COPY("SACE", bSoundmeshShowBoundaryMain, BOOL, NOT_ZERO, false),
    NAV_COPY("SARE", bSoundmeshShowBoundaryRight, BOOL, NOT_ZERO, false),
    NAV_COPY("SACG", s32BTGain, S, VALUE, true),
    NAV_COPY("SAHL", u32BTBHTransparency, U, HUNDRED_MINUS, true),
    NAV_COPY("SAVL", u32BTVegTransparency, U, HUNDRED_MINUS, true),
    NAV_COPY("SARH", u32BTRightPaneBHTransparency, U, HUNDRED_MINUS, false),
    NAV_COPY("SARV", u32BTRightPaneVegTransparency, U, HUNDRED_MINUS, false),
    NAV_COPY("SABI", u32BTBHMinRange, U, VALUE, true),
    NAV_COPY("SABA", u32BTBHMaxRange, U, VALUE, true),
    NAV_COPY("SAVI", u32BTVegMinRange, U, VALUE, true),
    NAV_COPY("SAVA", u32BTVegMaxRange, U, VALUE, true),
    NAV_COPY("SABC", u32BTBHColorPalette, U, VALUE, true),
    NAV_COPY("SAVC", u32BTVegColorPalette, U, VALUE, true),
    NAV_COPY("SCDC", u32SFDepthColors, U, VALUE, true),
    NAV_COPY("SCHD", fSFDepthHighlight, F, VALUE, true),
    NAV_COPY("SCHZ", fSFShallowWaterHighlight, F, VALUE, true),
    NAV_COPY("SCHR", fSFDepthHighlightRange, F, VALUE, true),
};
#undef NAV_COPY

// Returns true when the id has a row, which tells the caller that the item is dealt with, and
// false without touching the copies otherwise.
bool s_bCopy(FOURCHARID id, const DB_DATA_TYPE& v) {
  for (const COPY_ROW& row : s_aCopies) {
    if (T_NAV_fcid(row.id) != id) continue;
    std::unique_lock<std::mutex> lock(s_copiesMutex);
    unsigned char* p = reinterpret_cast<unsigned char*>(&s_c) + row.offset;
    switch (row.type) {
      case COPY_ROW::BOOL:
        // A boolean travels in the value's low byte.
        *reinterpret_cast<BOOLEAN*>(p) =
            row.rule == Rule::NOT_ZERO ? (v.u32Val != 0 ? TRUE : FALSE) : static_cast<BOOLEAN>(v.u32Val & 0xFF);
        break;
      // A transparency is kept as its complement: a stored 30 becomes 70. The subtraction is
      // unsigned, so the rule holds for values from 0 to 100.
      case COPY_ROW::U:
        *reinterpret_cast<U32*>(p) = row.rule == Rule::HUNDRED_MINUS ? 100u - v.u32Val : v.u32Val;
        break;
      case COPY_ROW::S:
        *reinterpret_cast<S32*>(p) = v.s32Val;
        break;
      case COPY_ROW::F:
        *reinterpret_cast<float*>(p) = v.fVal;
        break;
    }
    // Released before the flag is raised, because s_vSettingUpdated takes the same lock and would
    // otherwise block for good.
    lock.unlock();
    if (row.bFlag) s_vSettingUpdated();
    return true;
  }
  return false;
}

// ---- Contour intervals, in the display unit of the depth unit.

constexpr float s_afLakeFeet[14] = {0.5f, 1, 2, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 60};
constexpr float s_afLakeFathoms[14] = {0.1f, 0.2f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 7.5f, 10};
constexpr float s_afLakeMetres[14] = {0.15f, 0.25f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 5, 10, 15, 20};

// The interval of an index in metres (the live chart's lists are the live-chart menu's); an
// index past the list keeps the stored value (an item written by a peer or an old settings file
// is not trusted to fit).
void s_vInterval(U32 u32Index, bool bLake, float* pfMetres) {
  // The unit is read from a whole copy because the menu task reaches this function too, through
  // T_NAV_NEWDATA_vRefreshMainInterval. That read takes the lock, so callers must have let go of
  // it.
  const U32 unit = T_NAV_NEWDATA_Copies().u32CurrentDepthUnit;
  if (!bLake) {
    if (!T_NAV_SMX_bIntervalMetres(unit, u32Index, pfMetres))
      log_me("T_NAV_vHandleNewData: contour interval index %u out of range, ignored\n", u32Index);
    return;
  }
  // One index means a different depth in each list: index 3 is 3 feet, 1 fathom or 1 metre. A unit
  // that is neither feet nor fathoms uses the metre list.
  const float* pTable = s_afLakeMetres;
  if (unit == U_FEET) pTable = s_afLakeFeet;
  if (unit == U_FATHOMS) pTable = s_afLakeFathoms;
  // The limit is the length of the three lists and must change with them. The check comes before
  // the read, and returning early leaves the caller's value as it was.
  if (u32Index >= 14) {
    log_me("T_NAV_vHandleNewData: contour interval index %u out of range, ignored\n", u32Index);
    return;
  }
  double d = pTable[u32Index];
  // The metre list needs no conversion. In feet, index 3 gives 3 feet, which becomes about 0.914
  // metres.
  if (unit == U_FEET || unit == U_FATHOMS) d = dConvertToInternal(d, D_DEPTH, static_cast<UNIT_TYPE>(unit));
  *pfMetres = static_cast<float>(d);
}

// An interval setting changed: its index, and the interval it gives in metres (the value kept
// for an index out of range).
void s_vSetInterval(U32& u32StoredIndex, float& fStoredMetres, U32 u32Index, bool bLake) {
  // Starts from the metres now stored, so that an index outside the list gives them back
  // unchanged.
  float f = 0;
  {
    const std::lock_guard<std::mutex> lock(s_copiesMutex);
    f = fStoredMetres;
  }
  // Runs between the two locked blocks because it takes the lock itself.
  s_vInterval(u32Index, bLake, &f);
  // Index and metres are written under one lock, so a reader's copy does not pair a new index with
  // old metres. An index outside the list is still stored, beside the metres kept from before.
  const std::lock_guard<std::mutex> lock(s_copiesMutex);
  u32StoredIndex = u32Index;
  fStoredMetres = f;
}

// ---- The live chart's depth range: the minimum stays at least a gap below the maximum.

// Conversions to and from feet and fathoms do not come back to the same float: a range short
// of its gap by less than a millimetre counts as kept, so that the writes and their notices end.
constexpr double DEPTH_SLACK = 0.001;

// The smallest distance between minimum and maximum and the greatest maximum, with the unit in
// which the limits are compared.
struct DEPTH_GAP {
  double dGap, dCeiling;  // metres
  UNIT_TYPE eUnit;
};
// The limits are round numbers in the display unit: 10 and 1500 feet (3.048 and 457.2 metres), 2
// and 250 fathoms (about 3.658 and 457.2 metres), or 3 and 500 metres. A unit other than feet or
// fathoms gets the metre limits.
DEPTH_GAP s_gap(void) {
  if (s_c.u32CurrentDepthUnit == U_FEET)
    return {dConvertToInternal(10, D_DEPTH, U_FEET), dConvertToInternal(1500, D_DEPTH, U_FEET), U_FEET};
  if (s_c.u32CurrentDepthUnit == U_FATHOMS)
    return {dConvertToInternal(2, D_DEPTH, U_FATHOMS), dConvertToInternal(250, D_DEPTH, U_FATHOMS), U_FATHOMS};
  return {3.0, 500.0, U_METRES};
}

// Stores the new minimum and, if the maximum is now too close, pushes the maximum up. With metres
// and a maximum of 12, a minimum of 10 writes 13 to "SACX". Its notice reaches s_vMaximumDepth,
// which finds 10 not above 10.001 and writes nothing more.
void s_vMinimumDepth(float fMin) {
  s_vSet(s_c.fSMXMinRange, fMin);
  const DEPTH_GAP g = s_gap();
  if (s_c.fSMXMaxRange < fMin + g.dGap - DEPTH_SLACK) {
    double dMax = fMin + g.dGap;
    if (g.eUnit == U_METRES) {
      // From 497 metres on, adding the 3 metre gap would reach or pass the ceiling. A minimum of
      // 498 with a maximum of 499 writes 500; the notice for 500 then lowers the minimum to 497,
      // and the pair comes to rest there.
      if (!(fMin < 497.0f)) dMax = 500.0;
    } else if (!(dConvertFromInternal(dMax, D_DEPTH, g.eUnit) < dConvertFromInternal(g.dCeiling, D_DEPTH, g.eUnit))) {
      dMax = g.dCeiling;
    }
    // The maximum's own copy is left alone here. It changes when the notice for this write is
    // handled, so the database and the copy follow the same route.
    H_DATABASE_bUpdateValueFloat(FCID("SACX"), static_cast<float>(dMax), 2);
  }
  s_vSettingUpdated();
}

// The mirror of s_vMinimumDepth: a maximum that comes too close pushes the minimum down through
// "SACN".
void s_vMaximumDepth(float fMax) {
  s_vSet(s_c.fSMXMaxRange, fMax);
  const DEPTH_GAP g = s_gap();
  if (s_c.fSMXMinRange > fMax - g.dGap + DEPTH_SLACK) {
    double dMin = fMax - g.dGap;
    if (g.eUnit == U_METRES) {
      // Below 3 metres the gap would take the minimum under the surface. With a minimum of 1, a
      // maximum of 2 writes 0 to "SACN"; handling that minimum raises the maximum to 3, and the
      // range settles at 0 to 3.
      if (!(fMax >= 3.0f)) dMin = 0.0;
    } else if (dConvertFromInternal(dMin, D_DEPTH, g.eUnit) < 0.0) {
      dMin = 0.0;
    }
    H_DATABASE_bUpdateValueFloat(FCID("SACN"), static_cast<float>(dMin), 2);
  }
  s_vSettingUpdated();
}

// ---- Views: the navigation keys, the cursor and the chart panes' zoom and offset items.

S32 s_s32Item(const char* pcId, S32 s32Default) {
  S32 s = s32Default;
  H_DATABASE_bFetchS32(T_NAV_fcid(pcId), &s, nullptr, nullptr);
  return s;
}

// Handles "CVEW" when bView is true and "CVAS" otherwise. The message carries one of the two, so
// the other is read from the database before asking whether the pair is a navigation view.
void s_vViewChanged(bool bView, S32 s32New) {
  const S32 eView = bView ? s32New : UNKNOWN_SPLIT;
  const S32 eSplit = bView ? UNKNOWN_SPLIT : s32New;
  // -3 stands for the current value of the item that did not change.
  const S32 v = eView == UNKNOWN_SPLIT ? s_s32Item("CVEW", -1) : eView;
  const S32 p = eSplit == UNKNOWN_SPLIT ? s_s32Item("CVAS", -1) : eSplit;
  if (T_NAV_bIsMyView(v, p)) {
    // The flag keeps the registration to once: going from one navigation view to another leaves
    // the keys as they are, and leaving for another view removes them once.
    if (!s_c.bKeysRegistered) {
      NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_ZOOM_IN | KEY_BIT_ZOOM_OUT, KEY_CHANGE, FALSE, FALSE,
                                          NOT_CURSOR_KEY, REGISTER_VIEW);
      NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_INFO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_VIEW);
      NAV_SEAM(U_KEYBOARD_bRegisterKeys)(M_NAV, KEY_BIT_CURSOR, KEY_CHANGE, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
      s_vSet(s_c.bKeysRegistered, TRUE);
    }
  } else if (s_c.bKeysRegistered) {
    NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_NAV, NAV_VIEW_KEYS);
    s_vSet(s_c.bKeysRegistered, FALSE);
  }
  // The pilot-book opener keeps its cursor over the view change it makes itself.
  if (s_bOpenPilotBook) {
    // A "CVAS" notice leaves the flag standing; the "CVEW" notice uses it up, so the next view
    // change makes the cursor inactive again.
    if (bView) s_bOpenPilotBook = FALSE;
  } else {
    T_NAV_vMakeCursorInactive();
  }
  if (!bView) return;
  // A new view starts its chart panes without a pending zoom, slide or offset.
  for (const char* pc : {"KZMC", "KZLC", "KTMC", "KTLC", "OMCC", "OLCC"})
    H_DATABASE_bUpdateValueS32(T_NAV_fcid(pc), 0, 2);
  for (const char* pc : {"KSMC", "KSLC", "OLPC", "OMPC"}) H_DATABASE_bUpdateValueFloat(T_NAV_fcid(pc), 0.0f, 2);
  for (const char* pc : {"OMLC", "OLLC"}) H_DATABASE_bUpdateValueFloat(T_NAV_fcid(pc), -380.0f, 2);
  // The map generator alone is told, since the view changed but no setting did; the rebuild flag
  // in the copies is not raised here.
  U_MAPGENERATOR_bSetSmxUpdated();
}

// ---- The drift reference and the run state.

void s_vDriftReference(void) {
  S32 lat = 0, lon = 0;
  BOOLEAN bLat = FALSE, bLon = FALSE;
  // Both coordinates must be fetched with their flags set before either is written. Otherwise the
  // old reference stays whole, instead of joining a new latitude to an old longitude, and the user
  // is told that a fix is needed.
  if (H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &bLat, nullptr) && bLat &&
      H_DATABASE_bFetchS32(FCID("ILON"), &lon, &bLon, nullptr) && bLon) {
    H_DATABASE_bUpdateValueS32(FCID("IDLT"), lat, 2);
    H_DATABASE_bUpdateValueS32(FCID("IDLN"), lon, 2);
  } else {
    T_NAV_vSetNavUIError(Gps_Fix_Required);
  }
}

// Takes the state from the database, not from the message. Playback stops navigation at each
// notice, while the track is handled at the change into or out of playback, judged against
// s_eLastState.
void s_vRunState(void) {
  U32 u32State = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &u32State, nullptr, nullptr);
  s_vSet(s_c.u32CurrentState, u32State);
  if (u32State == STATE_SIMULATION || u32State == STATE_POINT_OF_SALE) T_NAV_vInitSimulation();
  if (u32State == STATE_PLAYBACK) {
    T_NAV_vStopNavigating(1, nullptr);
    H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // The track is cleared on entry alone. A repeated playback notice would otherwise wipe what
    // the track has gathered since.
    if (s_eLastState != STATE_PLAYBACK) {
      L_MUTEX_LockWait(RES_NAV_DATA);
      U_NAV_vClearTrack(&T_NAV_pGetCurrentTrackPtr()->sHeader);
      L_MUTEX_Unlock(RES_NAV_DATA);
    }
  } else if (s_eLastState == STATE_PLAYBACK) {
    // On leaving playback the current track, cleared on entry, is filled again by scanning the
    // stored one. RES_NAV_DATA is held because the track is shared data.
    L_MUTEX_LockWait(RES_NAV_DATA);
    T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrackPtr());
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  // Must come last: the comparisons above need the state of the previous notice.
  s_eLastState = u32State;
}

// ---- The aerial overlay of the premium charts: the "Rederudi" tab while the charts are there,
// its transparency slider in every chart view while an overlay is also chosen.

void s_vRegisterTransparency(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bRegisterHotSliderMenu(Overlay_Transparency, nullptr, MENU_REDERUDI_OVERLAY_TRANSPARENCY, FCID("SPOT"),
                                s_PercentLimits, nullptr, nullptr, nullptr, M_BASIC, eView, eSplit);
}
void s_vRemoveTransparency(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  U_MENU_bUnregisterHotMenuItem(Overlay_Transparency, eView, eSplit);
}

// An item that cannot be fetched counts as FALSE.
BOOLEAN s_bFetchedBool(const char* pcId) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(T_NAV_fcid(pcId), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

void s_vOverlayTransparency(U32 u32Overlay) {
  // Needs a chosen overlay and "IPEN" together. Both the "SPCO" and the "IPEN" notice lead here
  // and the other item is looked up, so the order in which the two arrive does not matter. The two
  // callbacks share a signature, so one walk over the chart views serves adding and removing.
  T_NAV_ROUTE_vForEachChartView(u32Overlay != 0 && s_bFetchedBool("IPEN") ? s_vRegisterTransparency
                                                                          : s_vRemoveTransparency);
}

void s_vPremiumCharts(BOOLEAN bPresent) {
  U32 u32Overlay = 0;
  H_DATABASE_bFetchU32(FCID("SPCO"), &u32Overlay, nullptr, nullptr);
  s_vOverlayTransparency(u32Overlay);
  if (bPresent) {
    // The tab is registered before the entries that go into it; removal below runs the other way,
    // entries first and tab last.
    NAV_SEAM(U_MENU_bRegisterTab)(Rederudi_Tab, REDERUDI_TAB_PRIORITY, &RederudiTab_icon, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Chart_Aerial_Overlay, Rederudi_Tab, MENU_REDERUDI_2D_AERIAL_OVERLAY, FCID("SPCO"),
                                     3, s_aAerial, s_au32Aerial, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Rederudi_3D, Rederudi_Tab, MENU_REDERUDI_3D_ENABLED, FCID("SP3E"), 2,
                                     s_aHiddenVisible, s_au32HiddenVisible, M_BASIC);
    U_MENU_bRegisterMainSelectorMenu(Aerial_Overlay_3D, Rederudi_Tab, MENU_REDERUDI_3D_AERIAL_OVERLAY, FCID("SP3O"), 2,
                                     s_aHiddenVisible, s_au32HiddenVisible, M_BASIC);
    U_MENU_bRegisterHotSliderMenu(Exaggeration, nullptr, MENU_REDERUDI_VERTICAL_EXAGGERATION, FCID("SPVT"),
                                  s_ExaggerationLimits, nullptr, nullptr, nullptr, M_BASIC, BIRDS_EYE_VIEW_PRIORITY,
                                  SPLIT_FULL_WINDOW);
    // The slider exists twice, for the full window and for the left half of the combined view. The
    // removal below must name the same two pairs of view and window.
    U_MENU_bRegisterHotSliderMenu(Exaggeration, nullptr, MENU_REDERUDI_VERTICAL_EXAGGERATION, FCID("SPVT"),
                                  s_ExaggerationLimits, nullptr, nullptr, nullptr, M_BASIC,
                                  CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  } else {
    U_MENU_bUnregisterMainMenuItem(Chart_Aerial_Overlay, Rederudi_Tab);
    U_MENU_bUnregisterMainMenuItem(Rederudi_3D, Rederudi_Tab);
    U_MENU_bUnregisterMainMenuItem(Aerial_Overlay_3D, Rederudi_Tab);
    U_MENU_bUnregisterHotMenuItem(Exaggeration, BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Exaggeration, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
    U_MENU_bUnregisterTab(Rederudi_Tab);
  }
}

// ---- Card types: a blank charting card offers the live chart's shoreline reference, and the
// Chart tab follows the chart source the cards give.

constexpr S32 CARD_NULLMARK = 2;

void s_vShorelineReferenceRow(void) {
  T_NAV_SMXMENU_vShorelineReferenceRow(s_aeSlotType[0] == CARD_NULLMARK || s_aeSlotType[1] == CARD_NULLMARK);
}

// The slot must be 0 or 1. The row depends on both slots, so a change in one is judged together
// with the type last reported for the other.
void s_vSlotType(U32 u32Slot, S32 s32Type) {
  s_aeSlotType[u32Slot] = s32Type;
  s_vShorelineReferenceRow();
  T_NAV_vUpdateChartMenu();
}

// ---- The chart-select list, rebuilt when "CSLR" asks for it.

constexpr S32 CARD_UNKNOWN = -1, CARD_MAPWRIGHT = 3, CARD_BITEPLANNER = 5;


// Takes down the earlier set-up, looks at the cards again if bRescan is set, then clears the
// request and renews the layer choice. Without bRescan the card work is skipped, but the first and
// last steps still run.
void s_vChartSelectReload(BOOLEAN bRescan) {
  if (s_bMapwrightSetup) {
    NAV_SEAM(U_KEYBOARD_bUnregisterKeys)(M_CHART_SELECT, 0xFFFE);
    NAV_SEAM(U_VIEW_bUnRegisterLayer)(NAV_CHART_SELECT_LAYER);
    // Menus are removed if the layer list is the one showing, and this is asked before the
    // clean-up below.
    if (T_CHART_SELECT_bIsLayerListUp()) NAV_SEAM(T_MENU_vRemoveMenus)();
    T_CHART_SELECT_vCleanUp();
  }
  // Unknown is the starting value, so a slot whose item cannot be fetched is treated as holding a
  // card of unknown type.
  S32 aType[2] = {CARD_UNKNOWN, CARD_UNKNOWN};
  H_DATABASE_bFetchS32(FCID("CSL0"), &aType[0], nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("CSL1"), &aType[1], nullptr, nullptr);
  if (bRescan) {
    BOOLEAN abPresent[2] = {FALSE, FALSE};
    H_DATABASE_bFetchBoolean(FCID("CSD0"), &abPresent[0], nullptr, nullptr);
    H_DATABASE_bFetchBoolean(FCID("CSD1"), &abPresent[1], nullptr, nullptr);
    U32 au32Offer[2];
    // A slot is offered when a card is present and its type is unknown or already 3. With cards in
    // both slots and types -1 and 5, the offer is 1 and 0.
    for (U32 slot = 0; slot < 2; ++slot)
      au32Offer[slot] = abPresent[slot] && (aType[slot] == CARD_UNKNOWN || aType[slot] == CARD_MAPWRIGHT) ? 1 : 0;
    BOOLEAN abSelect[2] = {FALSE, FALSE}, abPrediction[2] = {FALSE, FALSE};
    U_CHART_GENERIC_vSetupMapwright(au32Offer[0], au32Offer[1], &abSelect[0], &abSelect[1], &abPrediction[0],
                                    &abPrediction[1]);
    s_bMapwrightSetup = TRUE;
    for (U32 slot = 0; slot < 2; ++slot) {
      if (!abSelect[slot]) continue;
      // The local type is updated along with the database item, because the loop that adds cards
      // and the final layer choice below read the local one.
      aType[slot] = CARD_MAPWRIGHT;
      H_DATABASE_bUpdateValueS32(slot == 0 ? FCID("CSL0") : FCID("CSL1"), CARD_MAPWRIGHT, 2);
    }
    if (abPrediction[0] || abPrediction[1]) {
      if (T_NAV_SMXMENU_bPredictionAvailable()) {
        // Predictions are already available here, so the new list must also name a type 5 card. If
        // slot 0 has just been found and slot 1 holds type 5, both are marked, and loading the
        // list keeps the second card in it.
        const U32 au32Cards[2] = {abPrediction[0] || aType[0] == CARD_BITEPLANNER ? 1u : 0u,
                                  abPrediction[1] || aType[1] == CARD_BITEPLANNER ? 1u : 0u};
        T_NAV_vLoadSfsLakelist(au32Cards);
        T_NAV_SMXMENU_vSetPredictionState(TRUE, TRUE);
        T_NAV_EDIT_vResetState();
      } else {
        const U32 au32Cards[2] = {abPrediction[0] ? 1u : 0u, abPrediction[1] ? 1u : 0u};
        T_NAV_vLoadSfsLakelist(au32Cards);
        // The second argument is TRUE when both slots were found now or the menu already counts
        // two prediction cards.
        T_NAV_SMXMENU_vSetPredictionState(TRUE, abPrediction[0] && abPrediction[1] ? TRUE
                                                                                 : T_NAV_SMXMENU_bTwoPredictionCards());
      }
    }
    // Types -1 and 0 give no card to add, and type 3 was dealt with by the set-up call above.
    for (U32 slot = 0; slot < 2; ++slot)
      if (aType[slot] > 0 && aType[slot] != CARD_MAPWRIGHT) U_CHART_GENERIC_vAddCard(aType[slot], slot);
    // The lake-chart lake list follows the new layer list.
    U_CHART_GENERIC_bLoadSFLakeList();
  }
  // Clears the request that started this reload.
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CLMR"), TRUE, 2);
  // With no card type above 0 in either slot the layer indices start afresh. Otherwise the group
  // in "CLGB" is worked out again from the base layer index in "CLMB"; a card found in this rescan
  // already counts, as its local type is 3.
  if (aType[0] < 1 && aType[1] < 1) {
    T_CHART_vResetLayerIndices();
  } else {
    U32 u32Base = 0;
    H_DATABASE_bFetchU32(FCID("CLMB"), &u32Base, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(FCID("CLGB"), U_CHART_GENERIC_u32GetGroupingFromIndex(u32Base), 2);
  }
}

// The bottom type: the right pane of the chart + chart views swaps its pair while its bottom
// layer shows; the main pane's set always follows.
constexpr LAYER_ID CHART_PLUS_CHART_ICE_VIEW = static_cast<LAYER_ID>(78);
// The type is stored before the menus and the rebuild flag, so what they start can read the new
// value.
void s_vBottomType(U32 u32Type) {
  s_vSet(s_c.u32BTType, u32Type);
  const LAYER_ID eView = NAV_SEAM(U_VIEW_eCurrentView)();
  if ((eView == CHART_PLUS_CHART_VIEW_PRIORITY || eView == CHART_PLUS_CHART_ICE_VIEW) &&
      s_c.bRighPaneBottomLayer)
    T_NAV_SMXMENU_vRightPanePair(u32Type);
  T_NAV_vSMXBottomOptionsMenu();
  s_vSettingUpdated();
}

// ---- The contour pick of the Go To key chooses its trace mode from what the live chart shows:
// it reads its own copies of these settings, kept equal to ours.

bool s_bTraceSetting(FOURCHARID id) {
  // These ids must match the settings read in s_vShareWithContourPick. A setting shared there but
  // not listed here would reach the contour pick late, with the next listed change.
  for (const char* pc : {"SACH", "SACT", "SABL", "SABT", "SAHL", "SAVL", "SACD", "SACI", "SABI", "SAVI"})
    if (id == T_NAV_fcid(pc)) return true;
  return false;
}

void s_vShareWithContourPick(void) {
  s_bShowSMXData = s_c.bShowSMXData;
  s_u32SMXTransparency = s_c.u32SMXTransparency;
  s_bBottomLayer = s_c.bBottomLayer;
  // Narrowed to two values: 2 stays 2 and everything else, such as 0, becomes 1.
  s_u32BTType = s_c.u32BTType == 2 ? 2 : 1;
  s_u32BTBHTransparency = s_c.u32BTBHTransparency;
  s_u32BTVegTransparency = s_c.u32BTVegTransparency;
  s_bSMXDepthShading = s_c.bSMXDepthShading;
  s_fSMXContourIntervalValue = s_c.fSMXContourIntervalValue;
  // Follows the type assigned above, so it must come after it: type 2 gives the minimum of the
  // "SAVI" setting, type 1 that of "SABI".
  s_s32BTDisplayMinRange = static_cast<S32>(s_u32BTType == 2 ? s_c.u32BTVegMinRange : s_c.u32BTBHMinRange);
}

// ---- The pilot-book view: the chart left, the pages right, while pages are available.

constexpr LAYER_ID CHART_PLUS_PILOT_BOOK_VIEW = static_cast<LAYER_ID>(50);

void s_vPilotBook(BOOLEAN bPages) {
  if (bPages) {
    // Both halves are registered under one view number and told apart by the window, which is why
    // the removal below needs two calls.
    U_VIEW_bRegisterLayerSplit(T_CHART_vDrawChartView, CHART_PLUS_PILOT_BOOK_VIEW, USED_BY_NONE, 0, FCID("SVCH"), TRUE,
                               nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZCH"));
    U_VIEW_bRegisterLayerSplit(T_HTML_vDrawHtmlView, CHART_PLUS_PILOT_BOOK_VIEW, USED_BY_NONE, 0, FCID("SVCH"), TRUE,
                               nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZCH"));
    // The readout column over the chart pane, as in the other chart views.
    NAV_SEAM(U_VIEW_bRegisterLayer)(T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_CHART_PILOT_BOOK_LAYER,
                                     CHART_PLUS_PILOT_BOOK_VIEW, 0, 0, TRUE, nullptr, nullptr, nullptr);
    return;
  }
  // The view goes before its layers do.
  S32 s32View = -1;
  // The user is moved to the plain chart view only if the pilot-book view is the current one;
  // another view is left as it is.
  if (H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr) && s32View == CHART_PLUS_PILOT_BOOK_VIEW)
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(INFO_CHART_PILOT_BOOK_LAYER);
  U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW, SPLIT_LEFT_WINDOW);
  U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW);
}

// ---- The depth unit: the lake-chart library's texts and the live chart's interval menu.

void s_vDepthUnit(U32 u32Unit) {
  // The stored intervals keep their metres until the interval itself changes.
  s_vSet(s_c.u32CurrentDepthUnit, u32Unit);
  // The library counts feet as 0, metres as 1 and fathoms as 2, and a unit other than feet or
  // fathoms is passed as metres. T_NAV_NEWDATA_vFetchSettings repeats this mapping, so the two
  // must change together.
  NAV_SEAM(ClSetUnitType)(u32Unit == U_FEET ? 0 : u32Unit == U_FATHOMS ? 2 : 1);
  T_NAV_vSMXContourIntervalsMenu();
}

// ---- Sonar sources: the combination views of each source follow its transducer.

U32 s_u32Transducer(const char* pcId) {
  // A failed fetch gives 0, which s_vSonarOn reads as no transducer.
  U32 u = 0;
  if (!H_DATABASE_bFetchU32(T_NAV_fcid(pcId), &u, nullptr, nullptr)) return 0;
  return u;
}

// Each of the first three sources needs the sonar on and a transducer of its own. The transducers
// are read afresh, because this runs for "ISEN", whose message carries only the on/off state.
void s_vSonarOn(BOOLEAN bOn) {
  const U32 u1 = s_u32Transducer("YST1"), u2 = s_u32Transducer("YST2"), u3 = s_u32Transducer("YST3");
  const U32 u4 = s_u32Transducer("YST4");
  T_NAV_vEnableSonar2DDisplays(bOn && u1 != 0 ? TRUE : FALSE, u1);
  T_NAV_vEnableSonarDIDisplays(bOn && u2 != 0 ? TRUE : FALSE, u2);
  T_NAV_vEnableSonarSIDisplays(bOn && u3 != 0 ? TRUE : FALSE, u3);
  // The 360 views also come from a 360 sonar elsewhere on the network.
  const U32 u32Mask = s_c.u32NetworkPingMask | (bOn ? s_c.u32LocalPingMask : 0u);
  // The network's mask counts even with the local sonar off: if it has the bit for element 3 and
  // "YST4" is not 0, the views stay enabled. The local mask counts only while the sonar is on.
  T_NAV_vEnableSonar360Displays(S_TRANSDUCER_u32GetElementBit(u32Mask, 3) != 0 && u4 != 0 ? TRUE : FALSE);
}

// ---- The waypoint and route hot menus.

void s_vTrollingMotorNavigation(void) {
  // The waypoint menus offer the motor's actions only with its navigation: rebuild them.
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vUnregister_Last_Waypoint_Menu();
  T_NAV_vRegister_Last_Waypoint_Menu();
  // No index is the starting value, so a missing item is treated as no waypoint or route under the
  // cursor and skips its block below.
  U32 u32Waypoint = NAV_NO_INDEX, u32Rovelo = NAV_NO_INDEX;
  H_DATABASE_bFetchU32(FCID("ICWP"), &u32Waypoint, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("ICIT"), &u32Rovelo, nullptr, nullptr);
  if (u32Waypoint != NAV_NO_INDEX) {
    // Going through no index first makes the same waypoint arrive as a new one, so its menu is
    // built with the present set of actions. The route below is handled alike.
    T_NAV_vUpdateCursorWaypoint(static_cast<U16>(NAV_NO_INDEX));
    T_NAV_vUpdateCursorWaypoint(static_cast<U16>(u32Waypoint));
  }
  if (u32Rovelo != NAV_NO_INDEX) {
    T_NAV_vUpdateCursorRovelo(static_cast<U16>(NAV_NO_INDEX));
    T_NAV_vUpdateCursorRovelo(static_cast<U16>(u32Rovelo));
  }
}

}  // namespace

// Must be set before the "CVEW" notice of the opener's own view change is handled; otherwise
// s_vViewChanged makes the cursor inactive.
BOOLEAN s_bOpenPilotBook = FALSE;
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen) { s_bOpenPilotBook = bOpen; }

// Returns the structure by value, so the fields belong together and stay fixed while the caller
// works with them. A later change shows up in the next call.
T_NAV_NEWDATA_COPIES T_NAV_NEWDATA_Copies(void) {
  const std::lock_guard<std::mutex> lock(s_copiesMutex);
  return s_c;
}

void T_NAV_NEWDATA_vSettingUpdated(void) { s_vSettingUpdated(); }
void T_NAV_NEWDATA_vRefreshMainInterval(void) {
  // The menu task's call: the index as the navigation task last set it.
  const T_NAV_NEWDATA_COPIES c = T_NAV_NEWDATA_Copies();
  // Starts from the present metres, which therefore survive an index outside the list. The stored
  // index is not changed here.
  float f = c.fSMXContourIntervalValue;
  s_vInterval(c.u32SMXContourIntervalIndex, false, &f);
  s_vSet(s_c.fSMXContourIntervalValue, f);
  s_vShareWithContourPick();
}

// Reads and clears under one lock, so a change raised at the same moment is either returned now or
// kept for the next call, not lost between the two steps.
BOOLEAN T_NAV_NEWDATA_bTakeSettingUpdated(void) {
  const std::lock_guard<std::mutex> lock(s_copiesMutex);
  const BOOLEAN b = s_c.bSMXSettingUpdated;
  s_c.bSMXSettingUpdated = FALSE;
  return b;
}

void T_NAV_NEWDATA_vShorelineReferenceRow(void) { s_vShorelineReferenceRow(); }

// Loads the named items into the copies. A null list still refreshes the depth unit, the contour
// pick and the rebuild flag. The depth range is taken as stored, without the gap check of the
// change handlers.
void T_NAV_NEWDATA_vFetchSettings(const char* const* ppcIds, size_t n) {
  DB_DATA_TYPE v = {};
  // The unit must be in place before the loop, since an interval index is turned into metres with
  // it.
  if (H_DATABASE_bFetch(FCID("YUDP"), &v, nullptr, nullptr)) {
    s_vSet(s_c.u32CurrentDepthUnit, v.u32Val);
    NAV_SEAM(ClSetUnitType)(v.u32Val == U_FEET ? 0 : v.u32Val == U_FATHOMS ? 2 : 1);
  }
  for (size_t i = 0; i < n && ppcIds != nullptr; i++) {
    const FOURCHARID id = T_NAV_fcid(ppcIds[i]);
    v = {};
    // An item that cannot be fetched keeps its present copy, and one with a row in the table is
    // finished by s_bCopy.
    if (!H_DATABASE_bFetch(id, &v, nullptr, nullptr) || s_bCopy(id, v)) continue;
    const auto is = [id](const char* pc) { return id == T_NAV_fcid(pc); };
    const BOOLEAN b = static_cast<BOOLEAN>(v.u32Val & 0xFF);
    if (is("SACH")) s_vSet(s_c.bShowSMXData, b);
    else if (is("SARO")) s_vSet(s_c.bShowSMXRightPaneData, b);
    else if (is("SABL")) s_vSet(s_c.bBottomLayer, b);
    else if (is("SABR")) s_vSet(s_c.bRighPaneBottomLayer, b);
    else if (is("SABT")) s_vSet(s_c.u32BTType, v.u32Val);
    else if (is("SACN")) s_vSet(s_c.fSMXMinRange, v.fVal);
    else if (is("SACX")) s_vSet(s_c.fSMXMaxRange, v.fVal);
    else if (is("SCLO")) s_vSet(s_c.fSFWaterLevelOffset, v.fVal);
    else if (is("SACI")) s_vSetInterval(s_c.u32SMXContourIntervalIndex, s_c.fSMXContourIntervalValue, v.u32Val, false);
    else if (is("SARI"))
      s_vSetInterval(s_c.u32SMXRightPaneContourIntervalIndex, s_c.fSMXRightPaneContourIntervalValue, v.u32Val, false);
    else if (is("SCCI")) s_vSetInterval(s_c.u32SFContourIntervalIndex, s_c.fSFContourIntervalValue, v.u32Val, true);
  }
  // Done once after the loop, when the values that are shared together have all been read.
  s_vShareWithContourPick();
  s_vSettingUpdated();
}

void T_NAV_NEWDATA_vReset(void) {
  {
    const std::lock_guard<std::mutex> lock(s_copiesMutex);
    s_c = T_NAV_NEWDATA_COPIES{};
    // Set explicitly after the copies are zeroed, so that metres apply until a unit is fetched or
    // announced.
    s_c.u32CurrentDepthUnit = U_METRES;
  }
  // Back to no previous state, so a first notice of playback counts as an entry and clears the
  // track.
  s_eLastState = 0xFFFFFFFFu;
  s_bOpenPilotBook = FALSE;
  s_bMapwrightSetup = FALSE;
  s_aeSlotType[0] = s_aeSlotType[1] = -1;
}

namespace {
void s_vHandle(MESSAGE_NEW_DATA* pMessage);
}  // namespace

// Sends an item down one of two paths, the table or s_vHandle, and ignores a null message. On both
// paths the contour pick is served after the store, as it is given the values in the copies.
void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMessage) {
  if (pMessage == nullptr) return;
  const FOURCHARID id = pMessage->FourCharId;
  const DB_DATA_TYPE v = pMessage->dbValue;
  if (s_bCopy(id, v)) {
    if (s_bTraceSetting(id)) s_vShareWithContourPick();
    return;
  }
  if (s_bTraceSetting(id)) {
    s_vHandle(pMessage);
    s_vShareWithContourPick();
    return;
  }
  s_vHandle(pMessage);
}

namespace {
// Runs at most one branch for an id, and an id without a branch has no effect. On/off values are
// taken from the low byte, as in s_bCopy.
void s_vHandle(MESSAGE_NEW_DATA* pMessage) {
  // The trolling motor's offset and radius settings belong to the contour follower.
  if (T_NAV_VECTRO_bHandleNewData(pMessage)) return;
  const FOURCHARID id = pMessage->FourCharId;
  const DB_DATA_TYPE v = pMessage->dbValue;
  const auto is = [id](const char* pc) { return id == T_NAV_fcid(pc); };
  if (is("SACI")) {
    s_vSetInterval(s_c.u32SMXContourIntervalIndex, s_c.fSMXContourIntervalValue, v.u32Val, false);
    s_vSettingUpdated();
  } else if (is("SARI")) {
    s_vSetInterval(s_c.u32SMXRightPaneContourIntervalIndex, s_c.fSMXRightPaneContourIntervalValue, v.u32Val, false);
  } else if (is("SCCI")) {
    s_vSetInterval(s_c.u32SFContourIntervalIndex, s_c.fSFContourIntervalValue, v.u32Val, true);
  } else if (is("SACN")) {
    s_vMinimumDepth(v.fVal);
  } else if (is("SACX")) {
    s_vMaximumDepth(v.fVal);
  } else if (is("YUDP")) {
    s_vDepthUnit(v.u32Val);
  } else if (is("SCLO")) {
    s_vSet(s_c.fSFWaterLevelOffset, v.fVal);
  } else if (is("IPID") || is("IPIO")) {
    T_NAV_MOTOR_vMoveCopyPreview();
  } else if (is("CVEW") || is("CVAS")) {
    s_vViewChanged(is("CVEW"), v.s32Val);
  } else if (is("CMNU")) {
    s_vSet(s_c.u32CurrentMenu, v.u32Val);
    // The cursor's first repeat comes sooner in a menu.
    H_KEYBOARD_vSetCursorKeyMode(static_cast<HKEY_ID>(v.u32Val != 0 ? 1 : 3));
  } else if (is("SLNG")) {
    // An unchanged language is not written again.
    if (s_c.u32CurrentLanguage != v.u32Val) s_vSet(s_c.u32CurrentLanguage, v.u32Val);
  } else if (is("CNDA")) {
    s_vDriftReference();
  } else if (is("CCST")) {
    s_vRunState();
  } else if (is("CSL0") || is("CSL1")) {
    s_vSlotType(is("CSL1") ? 1 : 0, v.s32Val);
  } else if (is("SCB1")) {
    T_NAV_CHARTMENU_vBaseLayerChosen(v.s32Val);
  } else if (is("SPCO")) {
    s_vOverlayTransparency(v.u32Val);
  } else if (is("IPEN")) {
    // The stored item is read instead of the message, as s_vOverlayTransparency does, so the tab
    // and the slider are decided from the same source.
    s_vPremiumCharts(s_bFetchedBool("IPEN"));
  } else if (is("CSLR")) {
    s_vChartSelectReload(static_cast<BOOLEAN>(v.u32Val & 0xFF));
  } else if (is("SACH")) {
    s_vSet(s_c.bShowSMXData, static_cast<BOOLEAN>(v.u32Val & 0xFF));
    // The copy is written before the menu call, so code reached from there finds the new state.
    // The other show and layer switches below keep this order.
    T_NAV_SMXMENU_vShowData(s_c.bShowSMXData);
    s_vSettingUpdated();
  } else if (is("SARO")) {
    s_vSet(s_c.bShowSMXRightPaneData, static_cast<BOOLEAN>(v.u32Val & 0xFF));
    T_NAV_SMXMENU_vShowRightPaneData(s_c.bShowSMXRightPaneData);
    s_vSettingUpdated();
  } else if (is("SABL")) {
    s_vSet(s_c.bBottomLayer, static_cast<BOOLEAN>(v.u32Val & 0xFF));
    T_NAV_vSMXBottomOptionsMenu();
    s_vSettingUpdated();
  } else if (is("SABR")) {
    s_vSet(s_c.bRighPaneBottomLayer, static_cast<BOOLEAN>(v.u32Val & 0xFF));
    T_NAV_SMXMENU_vRightPaneBottomLayer(s_c.bRighPaneBottomLayer, s_c.u32BTType);
    s_vSettingUpdated();
  } else if (is("SABT")) {
    s_vBottomType(v.u32Val);
  } else if (is("CSD0") || is("CSD1")) {
    T_NAV_SMXMENU_vCardsChanged();
  } else if (is("SCSL")) {
    T_NAV_vRefreshBirdEyesViews();
    T_NAV_vUpdateChartMenu();
  } else if (is("YST1")) {
    T_NAV_vEnableSonar2DDisplays(v.u32Val != 0 ? TRUE : FALSE, v.u32Val);
  } else if (is("YST2")) {
    T_NAV_vEnableSonarDIDisplays(v.u32Val != 0 ? TRUE : FALSE, v.u32Val);
  } else if (is("YST3")) {
    T_NAV_vEnableSonarSIDisplays(v.u32Val != 0 ? TRUE : FALSE, v.u32Val);
  } else if (is("YST4")) {
    T_NAV_vEnableSonar360Displays(v.u32Val != 0 ? TRUE : FALSE);
  } else if (is("ELPM")) {
    // The two ping masks are only stored here; s_vSonarOn combines them when the next "ISEN"
    // notice comes.
    s_vSet(s_c.u32LocalPingMask, v.u32Val);
  } else if (is("ENPM")) {
    s_vSet(s_c.u32NetworkPingMask, v.u32Val);
  } else if (is("ISEN")) {
    s_vSonarOn(static_cast<BOOLEAN>(v.u32Val & 0xFF));
  } else if (is("CLWC")) {
    // The last-waypoint menu is registered only if it does not exist yet, so repeated waypoint
    // changes do not add it twice. The message then goes on to the waypoint group code, which
    // needs it as well.
    if (!T_NAV_HOTMENU_bLastWaypointMenuCreated()) T_NAV_vRegister_Last_Waypoint_Menu();
    T_NAV_vUpdateCursorToWaypointMenuRegistration();
    T_NAV_GROUP_vHandleNewData(pMessage);
  } else if (is("CLRT")) {
    T_NAV_vRegister_Last_Saved_Route_Menu();
  } else if (is("CCRT")) {
    T_NAV_vRegister_Current_Active_Route_Menu(v.s32Val);
  } else if (is("IPPB")) {
    s_vPilotBook(static_cast<BOOLEAN>(v.u32Val & 0xFF));
  } else if (is("IPNE")) {
    s_vTrollingMotorNavigation();
  } else if (is("IP30")) {
    // "Circle" follows the motor's protocol: the waypoint menus are rebuilt as for "IPNE".
    T_NAV_VECTRO_vSetVersion3(v.u32Val);
    s_vTrollingMotorNavigation();
  }
}
}  // namespace
