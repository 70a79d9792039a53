// The prediction menu's criteria: the reactions to value changes, clearing criteria and results,
// the eleven preset searches and the two search builders.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_search.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "ui/dialog/t_messagebox.h"

namespace {

constexpr U32 kPriority = 2;

// The notes of clearing, in the text form the message box reads.
const char* const Criteria_Cleared[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Criteria Cleared");
const char* const Results_Cleared[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Results Cleared");

// These titles name the entries to be changed or shown, together with the title of their parent
// item. The wording must match the menu's own titles, or the entry will not be found.
SFS_TEXT tDepthRange = {"Depth Range"};
SFS_TEXT tDepth = {"Depth"};
SFS_TEXT tDepthStart = {"Depth Start"};
SFS_TEXT tDepthEnd = {"Depth End"};
SFS_TEXT tSeason = {"Season"};
SFS_TEXT tDistance = {"Distance"};
SFS_TEXT tDistanceFrom = {"Distance From"};
SFS_TEXT tFlat = {"Flat"};
SFS_TEXT tGradual = {"Gradual"};
SFS_TEXT tModerate = {"Moderate"};
SFS_TEXT tSharp = {"Sharp Slope"};
SFS_TEXT tVerySharp = {"Very Sharp Slope"};
SFS_TEXT tPoints = {"Points/Humps"};
SFS_TEXT tBends = {"Inside Bends/Holes"};
SFS_TEXT tLedges = {"Ledge/Drop-offs"};
SFS_TEXT tBases = {"Base of Drop-offs"};

// The value starts at 0 and the fetch result is not looked at, so a criterion that cannot be
// fetched reads as 0, which is also what clearing writes for most entries.
S32 fetchS32(const char* id) {
  S32 v = 0;
  H_DATABASE_bFetchS32(SFS_Fcid(id), &v, nullptr, nullptr);
  return v;
}
U32 fetchU32(const char* id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(SFS_Fcid(id), &v, nullptr, nullptr);
  return v;
}
int fetchBool(const char* id) {
  BOOLEAN v = FALSE;
  H_DATABASE_bFetchBoolean(SFS_Fcid(id), &v, nullptr, nullptr);
  return v != FALSE ? 1 : 0;
}
// A stored choice held to its choice count (0 outside).
S32 fetchChoice(const char* id, S32 count) {
  const S32 v = fetchS32(id);
  return v >= 0 && v < count ? v : 0;
}

void show(DB_TEXT_TABLE entry, DB_TEXT_TABLE parent, BOOLEAN b) {
  T_BITEPLANNER_vActivateSubMenuItem(entry, parent, b, SFS_ADVANCED);
}

UNIT_TYPE unit(void) { return g_Biteplanner.eCurrentDepthUnit.load(); }

// Rounds to the nearest whole unit, so a conversion there and back can shift a value: 15 feet are
// 4.57 m and become 5, and 5 m are 16.4 feet and become 16.
S16 convertDepth(S32 value, UNIT_TYPE from, UNIT_TYPE to) {
  return static_cast<S16>(std::lround(dGenericConvert(static_cast<double>(value), from, to)));
}

}  // namespace

// ---- reactions ------------------------------------------------------------------------------

void T_BITEPLANNER_vHandleNewData(FOURCHARID id, DB_DATA_TYPE* pValue) {
  if (pValue == nullptr || g_Biteplanner.bShutDown) return;
  const U32 v = pValue->u32Val;
  if (id == FCID("CS09") || id == FCID("CS10") || id == FCID("CS11")) {
    if (v == 1) {
      // A ticked region and "Entire Lake" exclude each other. When the last of these three regions
      // goes off, "Entire Lake" comes back on, so the search is not left without an area.
      T_BITEPLANNER_vResetValue(sfsTxtEntireLake, sfsTxtLakeRegion, SFS_ADVANCED, 0);
    } else if (fetchS32("CS09") == 0 && fetchS32("CS10") == 0 && fetchS32("CS11") == 0) {
      T_BITEPLANNER_vResetValue(sfsTxtEntireLake, sfsTxtLakeRegion, SFS_ADVANCED, 1);
    }
  } else if (id == FCID("CS13")) {
    // Keeps the start of the range from passing its end by moving the other slider along: with an
    // end of 10, a start of 20 sets the end to 20. Equal values trigger neither this branch nor
    // the next, so the two do not keep answering each other.
    if (static_cast<S32>(v) > fetchS32("CS14"))
      T_BITEPLANNER_vResetValue(tDepthEnd, sfsTxtDepthSlope, SFS_ADVANCED, static_cast<S16>(v));
  } else if (id == FCID("CS14")) {
    if (fetchS32("CS13") > static_cast<S32>(v))
      T_BITEPLANNER_vResetValue(tDepthStart, sfsTxtDepthSlope, SFS_ADVANCED, static_cast<S16>(v));
  } else if (id == FCID("CS39")) {
    // The depth choice decides which sliders appear: none for 0, the single "Depth" for 1 and 2,
    // and start and end for 3. T_BITEPLANNER_vBuildAdvancedSearch reads the same sliders for the
    // same choices.
    if (v == 0) {
      show(tDepth, sfsTxtDepthSlope, FALSE);
      show(tDepthStart, sfsTxtDepthSlope, FALSE);
      show(tDepthEnd, sfsTxtDepthSlope, FALSE);
    } else if (v == 1 || v == 2) {
      show(tDepth, sfsTxtDepthSlope, TRUE);
      show(tDepthStart, sfsTxtDepthSlope, FALSE);
      show(tDepthEnd, sfsTxtDepthSlope, FALSE);
    } else if (v == 3) {
      show(tDepth, sfsTxtDepthSlope, FALSE);
      show(tDepthStart, sfsTxtDepthSlope, TRUE);
      show(tDepthEnd, sfsTxtDepthSlope, TRUE);
    }
  } else if (id == FCID("CS28")) {
    show(tSeason, sfsTxtSunDirection, v != 0 ? TRUE : FALSE);
    show(sfsTxtTimeOfDay, sfsTxtSunDirection, v != 0 ? TRUE : FALSE);
  } else if (id == FCID("CS31")) {
    show(tDistance, sfsTxtProximity, v != 0 ? TRUE : FALSE);
    show(tDistanceFrom, sfsTxtProximity, v != 0 ? TRUE : FALSE);
  } else if (id == FCID("CS33") || id == FCID("CS34") || id == FCID("CS35") || id == FCID("CS36")) {
    // All four boxes are read again instead of using the new value alone: unticking one must not
    // hide the entry while another is still ticked.
    const bool any = fetchBool("CS33") || fetchBool("CS34") || fetchBool("CS35") || fetchBool("CS36");
    show(sfsTxtLimitSpots, sfsTxtStructure, any ? TRUE : FALSE);
  } else if (id == FCID("SUDP")) {
    const UNIT_TYPE to = v == U_METRES ? U_METRES : U_FEET;
    // The old unit is saved before it is overwritten, since the conversion needs both. An
    // unchanged unit returns at once; converting again would alter the stored depths.
    const UNIT_TYPE from = unit();
    if (to == from) return;
    g_Biteplanner.eCurrentDepthUnit = to;
    const struct {
      DB_TEXT_TABLE t;
      const char* id;
    } sliders[] = {{tDepthStart, "CS13"}, {tDepthEnd, "CS14"}, {tDepth, "CS40"}};
    for (const auto& s : sliders) {
      const S32 old = fetchS32(s.id);
      // Zero is the same depth in either unit and is skipped. Going from feet to metres, 30
      // becomes 9.14 and is stored as 9.
      if (old != 0) T_BITEPLANNER_vResetValue(s.t, sfsTxtDepthSlope, SFS_ADVANCED, convertDepth(old, from, to));
    }
  }
}

// ---- clearing -------------------------------------------------------------------------------

void T_BITEPLANNER_vClearCriteria(void) {
  auto write = [](SFS_menu_item* p, S16 value) {
    p->s16CurrentSelection = value;
    if (p->fcid != 0)
      H_DATABASE_bUpdateEverythingU32(p->fcid, static_cast<U32>(value), kPriority, static_cast<DATA_TYPE>(0), nullptr,
                                      0xFFFFFFFFu);
  };
  // These entries appear only when a related choice is set. Clearing puts those choices to 0, so
  // the entries are hidden here directly.
  static const char* const hidden[] = {"Distance", "Distance From", "Season", "Time of Day",
                                       "Depth",    "Depth Start",   "Depth End"};
  L_MUTEX_LockWait(RES_SFS);
  for (S16 t = 0; t < SFS_NUM_TABS; ++t) {
    for (SFS_menu_item* item = g_Biteplanner.SFSMenuTabs[t].pFirstItem; item != nullptr; item = item->pNextMenu) {
      for (SFS_menu_item* e = item->pSubMenu; e != nullptr; e = e->pNextMenu) {
        const char* title = SFS_pcText(e->pMenuTitle);
        if (std::strcmp(title, "Entire Lake") == 0) {
          write(e, 1);
        } else if (std::strcmp(title, "Limit Search to Spot on Spots") == 0) {
          // This entry is on by default yet hidden, because it matters only once a structure kind
          // is ticked. The search builder ignores the stored value until then.
          write(e, 1);
          e->bActive = FALSE;
        } else {
          write(e, 0);
          for (const char* h : hidden)
            if (std::strcmp(title, h) == 0) e->bActive = FALSE;
        }
      }
      write(item, std::strcmp(SFS_pcText(item->pMenuTitle), "Display Results") == 0 ? 1 : 0);
    }
  }
  L_MUTEX_Unlock(RES_SFS);
  // During the rebuild of the Species tab the clearing is internal and shows no message. Otherwise
  // the box is requested after the lock has been released.
  if (!g_Biteplanner.bReloadSpecies) {
    FISHING_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_MESSAGEBOX_pcText(Criteria_Cleared), 2);
  }
}

void T_BITEPLANNER_vClearResults(void) {
  Sfs_ClearSearchResult();
  FISHING_SEAM(T_MESSAGEBOX_vSetupBasicMessage)(T_MESSAGEBOX_pcText(Results_Cleared), 2);
}

// ---- presets --------------------------------------------------------------------------------

void T_BITEPLANNER_vSetDepth(S32 s32Upper, S32 s32Lower) {
  const S32 max = Sfs_GetMaxDepth(U_FEET);
  if (s32Upper > max) s32Upper = max;
  if (s32Lower > max) s32Lower = max;
  S16 lower = static_cast<S16>(s32Lower), upper = static_cast<S16>(s32Upper);
  if (unit() == U_METRES) {
    lower = convertDepth(s32Lower, U_FEET, U_METRES);
    upper = convertDepth(s32Upper, U_FEET, U_METRES);
  }
  T_BITEPLANNER_vResetValue(tDepthStart, sfsTxtDepthSlope, SFS_ADVANCED, lower);
  T_BITEPLANNER_vResetValue(tDepthEnd, sfsTxtDepthSlope, SFS_ADVANCED, upper);
  // Choice 3 is the range with start and end. The sliders are switched right here as well, so the
  // menu is right without waiting for the reaction to "CS39".
  T_BITEPLANNER_vResetValue(tDepthRange, sfsTxtDepthSlope, SFS_ADVANCED, 3);
  show(tDepth, sfsTxtDepthSlope, FALSE);
  show(tDepthStart, sfsTxtDepthSlope, TRUE);
  show(tDepthEnd, sfsTxtDepthSlope, TRUE);
}

// Closes the open lists and moves the selection to the tab's first PNG_ACTION item; without one
// the selected item stays. The flyout position is cleared first, because the entry is reached
// through a pointer that is dropped just after.
void T_BITEPLANNER_vResetMenus(void) {
  T_BITEPLANNER_STATE& s = g_Biteplanner;
  L_MUTEX_LockWait(RES_SFS);
  SFS_menu_item* entry = s.pSelectedSubmenuItem.load();
  if (entry != nullptr) entry->s16CurrentFlyoutSubMenuIndex = 0;
  s.pFirstFlyoutSubmenu = nullptr;
  s.pSelectedFlyoutSubmenuItem = nullptr;
  s.pFirstSubmenu = nullptr;
  s.pSelectedSubmenuItem = nullptr;
  const S16 t = s.s16CurrentTab;
  SFS_menu_item* button = nullptr;
  for (SFS_menu_item* p = s.SFSMenuTabs[t].pFirstItem; p != nullptr && button == nullptr; p = p->pNextMenu)
    if (p->eMenuType == PNG_ACTION) button = p;
  SFS_menu_item* item = s.pSelectedMenuItem.load();
  if (item != nullptr) item->s16CurrentSubMenuIndex = 0;
  if (button != nullptr) s.pSelectedMenuItem = button;
  s.SFSMenuTabs[t].s16CurrentMenuIndex = 7;
  L_MUTEX_Unlock(RES_SFS);
}

namespace {

void set(DB_TEXT_TABLE entry, DB_TEXT_TABLE parent, S16 value = 1) {
  T_BITEPLANNER_vResetValue(entry, parent, SFS_ADVANCED, value);
}

// Like the other presets, this sets only the entries it names; criteria chosen earlier keep their
// values. RES_SFS is held throughout and taken again inside T_BITEPLANNER_vResetMenus, so a frame
// does not show a half-loaded preset.
void presetStructure(S32 upper, S32 lower) {
  L_MUTEX_SCOPE lock(RES_SFS);  // the entries the layer draws
  T_BITEPLANNER_vSetDepth(upper, lower);
  set(tPoints, sfsTxtStructure);
  set(tBends, sfsTxtStructure);
  set(tLedges, sfsTxtStructure);
  show(sfsTxtLimitSpots, sfsTxtStructure, TRUE);
  T_BITEPLANNER_vResetMenus();
}

void presetSpots(S32 upper, S32 lower, bool limit) {
  L_MUTEX_SCOPE lock(RES_SFS);  // the entries the layer draws
  T_BITEPLANNER_vSetDepth(upper, lower);
  set(tPoints, sfsTxtStructure);
  set(tBends, sfsTxtStructure);
  set(tLedges, sfsTxtStructure);
  set(tBases, sfsTxtStructure);
  // Without the limit the entry is still shown below, but its stored value is left as it stands
  // instead of being switched off.
  if (limit) set(sfsTxtLimitSpots, sfsTxtStructure);
  show(sfsTxtLimitSpots, sfsTxtStructure, TRUE);
  T_BITEPLANNER_vResetMenus();
}

void presetShelves(S32 upper, S32 lower) {
  L_MUTEX_SCOPE lock(RES_SFS);  // the entries the layer draws
  T_BITEPLANNER_vSetDepth(upper, lower);
  set(tFlat, sfsTxtDepthSlope);
  set(tGradual, sfsTxtDepthSlope);
  set(tModerate, sfsTxtDepthSlope);
  set(sfsTxtProximity, sfsTxtProximity, 1);
  set(tDistance, sfsTxtProximity, 1);
  set(tDistanceFrom, sfsTxtProximity, 8);
  // Shown directly, as the reaction to "CS31" would do for a nonzero proximity choice, so both
  // entries are visible as soon as the preset is loaded.
  show(tDistance, sfsTxtProximity, TRUE);
  show(tDistanceFrom, sfsTxtProximity, TRUE);
  T_BITEPLANNER_vResetMenus();
}

}  // namespace

// The arguments are the deeper and the shallower limit in feet. The structure presets cover 0 to
// 15, 16 to 30 and 31 to 45, so their bands follow each other without overlapping.
void T_BITEPLANNER_vLoadShallowStructure(void) { presetStructure(15, 0); }
void T_BITEPLANNER_vLoadShallowSpots(void) { presetSpots(15, 0, true); }
void T_BITEPLANNER_vLoadShallowShelves(void) { presetShelves(15, 4); }
void T_BITEPLANNER_vLoadMidDepthStructure(void) { presetStructure(30, 16); }
void T_BITEPLANNER_vLoadMidDepthSpots(void) { presetSpots(30, 16, true); }
void T_BITEPLANNER_vLoadDeepStructure(void) { presetStructure(45, 31); }
void T_BITEPLANNER_vLoadDeepSpots(void) { presetSpots(45, 31, true); }
void T_BITEPLANNER_vLoadDeepShelves(void) { presetShelves(25, 16); }
// Works on slopes alone: the two steep kinds between 5 and 40 feet. No structure entry is touched.
void T_BITEPLANNER_vLoadOtherDrops(void) {
  L_MUTEX_SCOPE lock(RES_SFS);  // the entries the layer draws
  T_BITEPLANNER_vSetDepth(40, 5);
  set(tSharp, sfsTxtDepthSlope);
  set(tVerySharp, sfsTxtDepthSlope);
  T_BITEPLANNER_vResetMenus();
}
void T_BITEPLANNER_vLoadOtherWeedline(void) { presetSpots(15, 9, false); }
void T_BITEPLANNER_vLoadOtherThermocline(void) { presetSpots(28, 22, false); }

// ---- the search builders --------------------------------------------------------------------

BOOLEAN T_BITEPLANNER_bBuildSpeciesSearch(FISH_INFO_SPECIES_SEARCH_INFO* pOut) {
  const SFS_FISH_SEARCH_INFO* k = g_Biteplanner.pFishSearch;
  if (k == nullptr || pOut == nullptr) return FALSE;
  const S32 f = fetchS32("CS01"), s = fetchS32("CS02"), t = fetchS32("CS03");
  // Stored choices outside the lake's knowledge (another lake's values) are refused.
  if (f < 0 || f >= k->s32MaxFishInfo || f >= 15) return FALSE;
  const SINGLE_FISH_INFO& sp = k->sFishInfo[f];
  // Each index is checked against the lake's own count and a fixed limit before it is used, and
  // each level must pass before the next is read, since the seasons belong to the species and the
  // times to the season.
  if (s < 0 || s >= sp.s32FishSeason || s >= 20) return FALSE;
  const FISH_INFO_SEASON& se = sp.sFishSeason[s];
  if (t < 0 || t >= se.s32FishTimeofDay || t >= 23) return FALSE;
  const FISH_INFO_SPECIES_CONDITION& cond = se.sFishTimeofDay[t].sSpeciesCondition;
  *pOut = cond.sFishSpeciesSearchInfo;
  static const char* const kWeather[3] = {"Select", "Clear Skies", "Hazy Skies"};
  static const char* const kWind[3] = {"Select", "Calm", "Windy"};
  static const char* const kWater[3] = {"Select", "Clear", "Murky/Stained"};
  const S32 w = fetchChoice("CS04", 3), v = fetchChoice("CS05", 3), q = fetchChoice("CS06", 3);
  // Choice 0 is "Select", meaning no condition was given. With all three at 0 the depths are used
  // as they are.
  if (w == 0 && v == 0 && q == 0) return TRUE;
  auto adjustment = [&cond](const char* name) -> S16 {
    // The count comes from the lake's data and is held to 0..16 before it bounds the loop. The
    // first matching name wins, and a name that is not listed changes nothing.
    const S32 n = cond.s32SearchInfoOthers < 0 ? 0 : cond.s32SearchInfoOthers > 16 ? 16 : cond.s32SearchInfoOthers;
    const size_t len = std::strlen(name);
    for (S32 i = 0; i < n; ++i) {
      const char* have = cond.sOtherInfo[i].cSearchInfoName;
      // Compared within the name's 40 bytes (the field need not be terminated).
      const size_t haveLen = strnlen(have, sizeof cond.sOtherInfo[i].cSearchInfoName);
      // The lengths must agree as well, because the comparison covers only the length of the
      // wanted name: without that test "Clear" would also match "Clear Skies". Case does not
      // matter.
      if (haveLen == len && strncasecmp(have, name, len) == 0) return static_cast<S16>(cond.sOtherInfo[i].s32ChangeInDepth);
    }
    return 0;
  };
  // The adjustments add up and move both limits alike, so a range keeps its width: changes of +2
  // and -1 turn 10 to 15 into 11 to 16.
  S32 sum = 0;
  if (w != 0) sum += adjustment(kWeather[w]);
  if (v != 0) sum += adjustment(kWind[v]);
  if (q != 0) sum += adjustment(kWater[q]);
  const S32 n = pOut->s32SearchInfo < 0 ? 0 : pOut->s32SearchInfo > 8 ? 8 : pOut->s32SearchInfo;
  for (S32 i = 0; i < n; ++i) {
    pOut->sSearchInfo[i].m_minDepth += sum;
    pOut->sSearchInfo[i].m_maxDepth += sum;
  }
  return TRUE;
}

void T_BITEPLANNER_vBuildAdvancedSearch(CAdvancedSearchData* a) {
  // Resetting the structure first matters because several fields below are filled only under a
  // condition. Without it they would keep the values of the previous search, as the same buffer is
  // used each time.
  Sfs_InitAdvanceSearch(a);
  a->bCovesBaysSideChannel = fetchBool("CS12");
  a->bEntireLake = fetchBool("CS08");
  // With the entire lake chosen, the three regions are not read and keep their initial values.
  if (a->bEntireLake == 0) {
    a->bInlets = fetchBool("CS09");
    a->bMainLakeChannel = fetchBool("CS10");
    a->bCovesBaysWithInlets = fetchBool("CS11");
  }
  a->s32DepthEnum = fetchChoice("CS39", 4);
  // Stored depths are in the unit the menu shows, whereas the search gets feet. In metres, 9
  // becomes 29.5 and is passed on as 30.
  auto feet = [](S32 d) -> S32 {
    return unit() == U_METRES ? static_cast<S32>(std::lround(dGenericConvert(d, U_METRES, U_FEET))) : d;
  };
  // Choices 1 and 2 both use the single depth and place it in s32DepthLower; s32DepthEnum tells
  // the engine which of them is meant.
  if (a->s32DepthEnum == 1 || a->s32DepthEnum == 2) {
    a->s32DepthLower = feet(fetchS32("CS40"));
  } else if (a->s32DepthEnum == 3) {
    a->s32DepthLower = feet(fetchS32("CS13"));
    a->s32DepthHigher = feet(fetchS32("CS14"));
  }
  a->bFlat = fetchBool("CS15");
  a->bGradual = fetchBool("CS16");
  a->bModerate = fetchBool("CS17");
  a->bSharp = fetchBool("CS18");
  a->bVerySharp = fetchBool("CS19");
  a->bNorth = fetchBool("CS20");
  a->bNortheast = fetchBool("CS21");
  a->bEast = fetchBool("CS22");
  a->bSoutheast = fetchBool("CS23");
  a->bSouth = fetchBool("CS24");
  a->bSouthwest = fetchBool("CS25");
  a->bWest = fetchBool("CS26");
  a->bNorthwest = fetchBool("CS27");
  a->s32SunExposure = fetchChoice("CS28", 3);
  if (a->s32SunExposure > 0) {
    // The menu's choices count from 0 ("Spring", "Morning"); the engine's from 1 (0: no test).
    a->s32Season = fetchChoice("CS29", 3) + 1;
    a->s32TimeOfDay = fetchChoice("CS30", 3) + 1;
  }
  a->s32ProximityEnum = fetchChoice("CS31", 3);
  if (a->s32ProximityEnum < 1) {
    a->s32ProximitySearchType = CS_PROXIMITY_TYPE_NS;
  } else {
    static const S32 kDistances[5] = {25, 50, 100, 250, 500};
    const U32 d = fetchU32("CS38");
    // The stored value is a position in the table, so 2 means 100. Being unsigned, it needs only
    // the upper test, and a position outside the table gives a distance of 0.
    a->s32ProximityDistance = d < 5 ? kDistances[d] : 0;
    a->s32ProximitySearchType = fetchChoice("CS32", 13);
  }
  a->bPointsHumps = fetchBool("CS33");
  a->bInsideBends = fetchBool("CS34");
  a->bLedgesLips = fetchBool("CS35");
  a->bBasesOfDropoffs = fetchBool("CS36");
  // Read only when a structure kind is chosen: clearing the criteria leaves the spot limit
  // switched on while its entry is hidden, and it must not narrow a search that has no structure.
  if (a->bPointsHumps || a->bInsideBends || a->bLedgesLips || a->bBasesOfDropoffs) a->bSpotsOnSpots = fetchBool("CS37");
}

void T_BITEPLANNER_vExecSpeciesSearch(void) {
  FISH_INFO_SPECIES_SEARCH_INFO search;
  BOOLEAN bBuilt = FALSE;
  {
    L_MUTEX_SCOPE lock(RES_SFS);  // the lake's knowledge, set anew by the navigation task's load
    bBuilt = T_BITEPLANNER_bBuildSpeciesSearch(&search);
  }
  // The search itself runs without the lock: the layer's frames show its progress meanwhile.
  if (!bBuilt) {
    log_me("[%d]%s: no such species, season or time of day", __LINE__, __func__);
    FISHING_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  g_Biteplanner.bSearchRunning = TRUE;
  Sfs_SearchLakeBySpieces(&search);
  // Cleared before T_BITEPLANNER_vSearchDone, so the search no longer counts as running when the
  // message appears or the menu closes.
  g_Biteplanner.bSearchRunning = FALSE;
  T_BITEPLANNER_vSearchDone();
}

void T_BITEPLANNER_vExecAdvancedSearch(void) {
  CAdvancedSearchData* a = g_Biteplanner.AdvancedSearch;
  // The buffer is allocated at the start of the task and freed at shutdown, so null means there is
  // nothing to search with.
  if (a == nullptr) return;
  T_BITEPLANNER_vBuildAdvancedSearch(a);
  g_Biteplanner.bSearchRunning = TRUE;
  Sfs_SearchLakeAdvanceSearch(a);
  g_Biteplanner.bSearchRunning = FALSE;
  T_BITEPLANNER_vSearchDone();
  if (g_Biteplanner.bNoResults) log_me("[%d]%s: here", __LINE__, __func__);
}
