// Setting profiles: copies of item sets in memory, stored in ordinary "S" items.
#include "core/store/h_profile.h"

#include <mutex>

#include "core/service/log_me.h"

// The chart layer set-up of the chart area (declared by its module once that is built).
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);

namespace {

// The default tables: their ids fix the order of the settings in every profile.
const FCID_DB_PAIR s_ChartProfileInitial[CHART_PROFILE_SETTINGS] = {
    {FCID("SNWD"), DB_VALUE_U32(0)}, {FCID("SNCM"), DB_VALUE_U32(0)}, {FCID("SCLG"), DB_VALUE_U32(0)},
    {FCID("SCSS"), DB_VALUE_U32(0)}, {FCID("SCTC"), DB_VALUE_U32(0)}, {FCID("SNUP"), DB_VALUE_U32(0)},
    {FCID("SAZM"), DB_VALUE_U32(0)}, {FCID("SARS"), DB_VALUE_U32(0)}, {FCID("SLAY"), DB_VALUE_U32(0xFFFFFFFF)},
    {FCID("SCOR"), DB_VALUE_U32(0)}, {FCID("SUHD"), DB_VALUE_U32(0)}, {FCID("SDTM"), DB_VALUE_U32(0)},
    {FCID("SCCP"), DB_VALUE_U32(0)}, {FCID("SCSN"), DB_VALUE_U32(0)}, {FCID("SCDL"), DB_VALUE_U32(0)},
    {FCID("SCMB"), DB_VALUE_U32(0)}, {FCID("SVOS"), DB_VALUE_U32(0)}, {FCID("SNGA"), DB_VALUE_U32(0)},
    {FCID("SCSD"), DB_VALUE_U32(0)}, {FCID("SNOS"), DB_VALUE_U32(2)},
};

// The position in this list is the slot number. s_SonarStorageNumbers and s_sonarNonMenuSlots
// refer to slots by position, so inserting or moving an id means changing both, and it changes
// which stored item belongs to which setting.
const FOURCHARID s_SonarProfileIds[SONAR_PROFILE_SETTINGS] = {
    FCID("YTVG"), FCID("SSIN"), FCID("SSBL"), FCID("YSNF"), FCID("YSMD"), FCID("YSWA"), FCID("SRPS"), FCID("YSFI"),
    FCID("YSFS"), FCID("YUDP"), FCID("SSSP"), FCID("SSS2"), FCID("SSQL"), FCID("SSBV"), FCID("SSZW"), FCID("SSDL"),
    FCID("SSCL"), FCID("SSPL"), FCID("SSWV"), FCID("SSSS"), FCID("SSSN"), FCID("SSSL"), FCID("SITM"), FCID("SSSC"),
    FCID("SDSS"), FCID("SDSN"), FCID("SDSL"), FCID("SDSC"), FCID("SSSC"), FCID("SSS8"), FCID("SSS4"), FCID("SSRW"),
    FCID("YSSR"), FCID("YSLD"), FCID("YDPO"), FCID("SSUD"), FCID("SSBR"),
};

// The number behind "S" and the profile digit of each sonar slot's storage item ("S1nn").
const U8 s_SonarStorageNumbers[SONAR_PROFILE_SETTINGS] = {
    21, 22, 23, 24, 58, 59, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
    38, 39, 40, 41, 42, 43, 44, 45, 47, 49, 50, 51, 52, 53, 54, 55, 56, 57,
};

// Slots the set-default operations copy.
const U8 s_chartDefaultSlots[] = {2, 3, 9, 10, 11, 13, 14};
// Together with the lists before and after it this covers chart slots 0 to 19 once each, so no
// default is copied by two of the set-default operations.
const U8 s_navDefaultSlots[] = {0, 1, 5, 6, 7, 8, 12, 15, 16, 17, 18, 19};
const U8 s_chartLayerDefaultSlots[] = {4};

// Covers 18 of the 20 chart settings. "SLAY" is stored through H_PROFILE_bSaveChartNonMenuSetting
// instead, and "SCTC" has no row.
const FCID_MENU_PRIORITY_PAIR s_chartMenuTranslation[] = {
    {FCID("SNWD"), MENU_WAYPOINT_DECLUTTERING},     {FCID("SNCM"), MENU_CONT_NAV_MODE},
    {FCID("SCLG"), MENU_LAT_LON_GRID},              {FCID("SCSS"), MENU_SPOT_SOUNDINGS},
    {FCID("SCOR"), MENU_CHART_ORIENTATION},         {FCID("SUHD"), MENU_NORTH_REFERENCE},
    {FCID("SDTM"), MENU_MAP_DATUM},                 {FCID("SCCP"), MENU_COURSE_PROJECTION_LINE},
    {FCID("SCSN"), MENU_NAVAIDS_ON_BIRDS_EYE_VIEW}, {FCID("SCDL"), MENU_CHART_DETAIL_LEVEL},
    {FCID("SCMB"), MENU_MAP_BORDERS},               {FCID("SNGA"), MENU_GRID_ROTATION},
    {FCID("SCSD"), MENU_SHADED_DEPTH},              {FCID("SNUP"), MENU_NORTH_UP_INDICATOR},
    {FCID("SAZM"), MENU_AUTO_ZOOM},                 {FCID("SARS"), MENU_AUTO_RANGE},
    {FCID("SVOS"), MENU_VESSEL_OFFSET},             {FCID("SNOS"), MENU_OFFSET_SPEED},
};
static_assert(sizeof s_chartMenuTranslation / sizeof s_chartMenuTranslation[0] == 18);

// Searched in order; the first match wins (the second row of MENU_SIDE_VIEW_SONAR_COLORS is
// never reached).
const FCID_MENU_PRIORITY_PAIR s_sonarMenuTranslation[] = {
    {FCID("YTVG"), MENU_SONAR_TVG_SELECT},
    {FCID("SSIN"), MENU_SI_NAVIGATION},
    {FCID("SSBL"), MENU_SONAR_BOTTOM_LOCK_ZOOM},
    {FCID("YSNF"), MENU_NOISE_FILTER},
    {FCID("SRPS"), MENU_PING_RATE},
    {FCID("YSFI"), MENU_FISH_ID},
    {FCID("YSFS"), MENU_FISH_ID_SENSITIVITY},
    {FCID("YUDP"), MENU_UNITS_DEPTH},
    {FCID("SSSP"), MENU_SONAR_SPEED},
    {FCID("SSS2"), MENU_SENSITIVITY},
    {FCID("SSQL"), MENU_QUAD_LAYOUT},
    {FCID("SSBV"), MENU_BOTTOM_VIEW_QUICKREEL},
    {FCID("SSZW"), MENU_ZOOM_WIDTH_WINDOW},
    {FCID("SSDL"), MENU_DEPTH_LINES},
    {FCID("SSCL"), MENU_SURFACE_CLUTTER},
    {FCID("SSPL"), MENU_SONAR_COLORS},
    {FCID("SSWV"), MENU_SIDEBEAM_VIEW},
    {FCID("SSSS"), MENU_SIDESCAN_SENSITIVITY},
    {FCID("SSSS"), MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_SI_VIEW},
    {FCID("SSSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FCID("SDSS"), MENU_DAVIDEVUZAV_SENSITIVITY},
    {FCID("SDSC"), MENU_SIDE_VIEW_SONAR_COLORS},
    {FCID("SSS8"), MENU_83KHZ_SENSITIVITY},
    {FCID("SSS4"), MENU_455KHZ_QB_SENSITIVITY},
    {FCID("SSRW"), MENU_LVS_WINDOW},
    {FCID("YSSR"), MENU_SIDEBEAM_RANGE},
    {FCID("YSLD"), MENU_LOWER_DEPTH},
    {FCID("YDPO"), MENU_DEPTH_OFFSET},
    {FCID("SSUD"), MENU_UPPER_DEPTH},
    {FCID("SSBR"), MENU_SONAR_ZOOM},
    {FCID("YSMD"), MENU_MAX_DEPTH_TO_PING},
    {FCID("YSWA"), MENU_WATER_TYPE},
};

// Sonar settings without a menu entry and their slots.
struct NON_MENU_SLOT {
  // The id a caller passes in, which need not be the id held in the slot.
  FOURCHARID fcid;
  U32 slot;
};
// The first two rows are why slots are listed and not searched by id: "SSWA" goes to slot 5, whose
// own id is "YSWA", and "SSMD" to slot 4, whose id is "YSMD".
const NON_MENU_SLOT s_sonarNonMenuSlots[] = {
    {FCID("SSWA"), 5},  {FCID("SSMD"), 4},  {FCID("SSSS"), 19}, {FCID("SSSN"), 20}, {FCID("SSSL"), 21},
    {FCID("SITM"), 22}, {FCID("SDSS"), 24}, {FCID("SDSN"), 25}, {FCID("SDSL"), 26}, {FCID("SDSC"), 27},
};
// The position of "SLAY" in s_ChartProfileInitial; the two must move together.
constexpr U32 CHART_LAYER_SLOT = 8;

// One kind of profile (chart or sonar) with its state.
template <U32 N>
struct ProfileSet {
  // What a setting falls back to when a profile has no stored item for it.
  FCID_DB_PAIR defaults[N];
  // The id in each pair is that of the live setting, not of the storage item; the storage id is
  // worked out from profile and slot when it is needed.
  FCID_DB_PAIR profiles[PROFILE_COUNT][N];
  S32 current = -1;  // -1: none loaded
};

// Guards both profile sets and s_bDefaultsReady. It is not recursive, so nothing called while it
// is held may enter one of the public functions of this module on the same thread.
std::mutex s_mutex;
ProfileSet<CHART_PROFILE_SETTINGS> s_chart;
ProfileSet<SONAR_PROFILE_SETTINGS> s_sonar;

void s_vInitialDefaults(void) {
  for (U32 i = 0; i < CHART_PROFILE_SETTINGS; i++) s_chart.defaults[i] = s_ChartProfileInitial[i];
  // Sonar defaults start at 0 and get real values from H_PROFILE_vSetSonarDefaultValue.
  for (U32 i = 0; i < SONAR_PROFILE_SETTINGS; i++) s_sonar.defaults[i] = {s_SonarProfileIds[i], DB_VALUE_U32(0)};
  s_chart.current = -1;
  s_sonar.current = -1;
}

bool s_bDefaultsReady = false;

// Called with s_mutex held at the start of the operations that use the sets. It fills the defaults
// only; the profiles get their ids and values from s_vResetProfiles.
void s_vEnsureDefaults(void) {
  if (!s_bDefaultsReady) {
    s_vInitialDefaults();
    s_bDefaultsReady = true;
  }
}

// Builds "S", the profile digit counted from 1, and two decimal digits, first character in the low
// byte: profile 0 with number 21 gives "S121". The number must stay below 100 to fit two digits.
FOURCHARID s_storageId(U32 profile, U32 number) {
  return static_cast<FOURCHARID>('S') | static_cast<FOURCHARID>('1' + profile) << 8 |
         static_cast<FOURCHARID>('0' + number / 10) << 16 | static_cast<FOURCHARID>('0' + number % 10) << 24;
}

// Chart slots 0 to 19 take numbers 1 to 20. The sonar numbers begin at 21, so both kinds share a
// profile digit without meeting.
FOURCHARID s_chartStorage(U32 profile, U32 slot) { return s_storageId(profile, slot + 1); }
FOURCHARID s_sonarStorage(U32 profile, U32 slot) { return s_storageId(profile, s_SonarStorageNumbers[slot]); }

// Makes the live values of the listed slots the new defaults. Profiles already in memory do not
// change until they are reset or loaded again.
template <U32 N>
void s_vCopyFromStore(ProfileSet<N>& set, const U8* slots, size_t count) {
  for (size_t i = 0; i < count; i++) {
    FCID_DB_PAIR& pair = set.defaults[slots[i]];
    H_DATABASE_bFetch(pair.fcid, &pair.value, nullptr, nullptr);  // a missing item leaves the default
  }
}

template <U32 N>
void s_vResetProfiles(ProfileSet<N>& set) {
  for (U32 p = 0; p < PROFILE_COUNT; p++) {
    for (U32 i = 0; i < N; i++) set.profiles[p][i] = set.defaults[i];
  }
}

template <U32 N>
BOOLEAN s_bLoad(ProfileSet<N>& set, FOURCHARID (*storage)(U32, U32), FOURCHARID choice) {
  // The reset comes first because it puts the live ids in place and supplies the value for each
  // storage item that does not exist. The fetches after it replace values and leave the ids alone.
  s_vResetProfiles(set);
  for (U32 p = 0; p < PROFILE_COUNT; p++) {
    for (U32 i = 0; i < N; i++) H_DATABASE_bFetch(storage(p, i), &set.profiles[p][i].value, nullptr, nullptr);
  }
  U32 index = 0;
  H_DATABASE_bFetchU32(choice, &index, nullptr, nullptr);  // missing: the first profile
  if (index >= PROFILE_COUNT) {
    char text[5];
    log_me("[%d]%s: %s holds %u, no such profile", __LINE__, __func__, H_DATABASE_pcIdText(choice, text), index);
    // The profiles stay loaded, but with no current one s_bSwitch, s_bStoreInCurrent and
    // s_bRestore refuse until a load finds a valid choice.
    set.current = -1;
    return FALSE;
  }
  set.current = static_cast<S32>(index);
  return TRUE;
}

// Saves all profiles, not just the current one, under their storage ids. The live settings and the
// stored choice of profile are not written.
template <U32 N>
BOOLEAN s_bSave(const ProfileSet<N>& set, FOURCHARID (*storage)(U32, U32)) {
  for (U32 p = 0; p < PROFILE_COUNT; p++) {
    for (U32 i = 0; i < N; i++) H_DATABASE_bUpdateValue(storage(p, i), set.profiles[p][i].value, P_NORMAL);
  }
  return TRUE;
}

// Brings the live settings from the current profile to profile n. It leaves set.current alone, so
// the caller moves it once the switch is complete.
template <U32 N>
BOOLEAN s_bSwitch(ProfileSet<N>& set, U32 n) {
  if (set.current < 0 || n >= PROFILE_COUNT) return FALSE;
  const FCID_DB_PAIR* from = set.profiles[set.current];
  const FCID_DB_PAIR* to = set.profiles[n];
  for (U32 i = 0; i < N; i++) {
    // Compares the two profiles and not the live item, so a setting that is equal in both is not
    // written: with "SNWD" at 1 in both profiles, the live "SNWD" stays as it is.
    if (to[i].value.u64Raw != from[i].value.u64Raw) H_DATABASE_bUpdateValue(to[i].fcid, to[i].value, P_NORMAL);
  }
  return TRUE;
}

// Changes the copy in memory only; the value reaches its storage item at the next s_bSave.
template <U32 N>
BOOLEAN s_bStoreInCurrent(ProfileSet<N>& set, FOURCHARID id, const DB_DATA_TYPE& value) {
  if (set.current < 0) return FALSE;
  for (U32 i = 0; i < N; i++) {
    if (set.profiles[set.current][i].fcid == id) {
      set.profiles[set.current][i].value = value;
      return TRUE;
    }
  }
  return FALSE;
}

template <size_t M>
FOURCHARID s_translate(const FCID_MENU_PRIORITY_PAIR (&table)[M], MENU_PRIORITY priority) {
  for (const FCID_MENU_PRIORITY_PAIR& row : table) {
    if (row.priority == priority) return row.fcid;
  }
  // No id in the tables is 0, so 0 can stand for a menu entry that belongs to no profile setting.
  return 0;
}

// Writes the current profile's values to the live settings, leaving out those equal to the
// defaults. The comparison is with the defaults, so a live item that differs from a default-valued
// slot is not touched.
template <U32 N>
BOOLEAN s_bRestore(const ProfileSet<N>& set) {
  if (set.current < 0) return FALSE;
  for (U32 i = 0; i < N; i++) {
    const FCID_DB_PAIR& slot = set.profiles[set.current][i];
    if (slot.value.u64Raw != set.defaults[i].value.u64Raw) H_DATABASE_bUpdateValue(slot.fcid, slot.value, P_NORMAL);
  }
  return TRUE;
}

}  // namespace

void H_PROFILE_vSetChartDefaultValue(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  // The list holds bytes, so its sizeof is also its number of slots.
  s_vCopyFromStore(s_chart, s_chartDefaultSlots, sizeof s_chartDefaultSlots);
}

void H_PROFILE_vSetNavDefaultValue(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  s_vCopyFromStore(s_chart, s_navDefaultSlots, sizeof s_navDefaultSlots);
}

void H_PROFILE_vSetChartLayerDefaultValue(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  s_vCopyFromStore(s_chart, s_chartLayerDefaultSlots, sizeof s_chartLayerDefaultSlots);
}

// Needs no slot list because it takes over every sonar setting, walking the ids already in the
// defaults. A missing item keeps its previous default.
void H_PROFILE_vSetSonarDefaultValue(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  for (U32 i = 0; i < SONAR_PROFILE_SETTINGS; i++) {
    H_DATABASE_bFetch(s_sonar.defaults[i].fcid, &s_sonar.defaults[i].value, nullptr, nullptr);
  }
}

BOOLEAN H_PROFILE_bLoadChartProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  // "SUPC" holds the number of the chosen chart profile, counted from 0; "SUPS" does the same for
  // sonar.
  return s_bLoad(s_chart, s_chartStorage, FCID("SUPC"));
}

BOOLEAN H_PROFILE_bLoadSonarProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bLoad(s_sonar, s_sonarStorage, FCID("SUPS"));
}

BOOLEAN H_PROFILE_bSaveChartProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bSave(s_chart, s_chartStorage);
}

BOOLEAN H_PROFILE_bSaveSonarProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bSave(s_sonar, s_sonarStorage);
}

BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 n) {
  {
    // The inner block releases s_mutex before the chart layer set-up is called. Holding the mutex
    // across it would deadlock as soon as that code used a function of this module.
    std::lock_guard<std::mutex> lock(s_mutex);
    s_vEnsureDefaults();
    if (!s_bSwitch(s_chart, n)) return FALSE;
  }
  T_CHART_LAYER_vSetupDatabaseItems(FALSE);
  std::lock_guard<std::mutex> lock(s_mutex);
  // Set last, so during the layer set-up the old profile is still the current one. The index was
  // checked by s_bSwitch.
  s_chart.current = static_cast<S32>(n);
  return TRUE;
}

// Makes no call between the switch and the new index, so one lock covers both and no other thread
// sees the step between.
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 n) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  if (!s_bSwitch(s_sonar, n)) return FALSE;
  s_sonar.current = static_cast<S32>(n);
  return TRUE;
}

BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value) {
  // The translation needs no lock, as the table is constant.
  FOURCHARID id = s_translate(s_chartMenuTranslation, priority);
  if (id == 0) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bStoreInCurrent(s_chart, id, value);
}

BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value) {
  FOURCHARID id = s_translate(s_sonarMenuTranslation, priority);
  if (id == 0) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bStoreInCurrent(s_sonar, id, value);
}

// TRUE means that a profile is current, not that the id was known: an id without a row changes
// nothing and still returns TRUE.
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID id, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  if (s_sonar.current < 0) return FALSE;
  for (const NON_MENU_SLOT& row : s_sonarNonMenuSlots) {
    if (row.fcid == id) s_sonar.profiles[s_sonar.current][row.slot].value = value;
  }
  return TRUE;
}

// As with the sonar version, an id other than "SLAY" is accepted and ignored.
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID id, DB_DATA_TYPE value) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  if (s_chart.current < 0) return FALSE;
  // "SLAY", the chart layer mask, goes into its own slot (the one whose id it is).
  if (id == FCID("SLAY")) s_chart.profiles[s_chart.current][CHART_LAYER_SLOT].value = value;
  return TRUE;
}

BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bRestore(s_chart);
}

BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  return s_bRestore(s_sonar);
}

// Puts the defaults into all chart profiles in memory. The current index stays, and neither the
// live settings nor the storage items change until a restore or save follows.
BOOLEAN H_PROFILE_bResetChartMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  s_vResetProfiles(s_chart);
  return TRUE;
}

BOOLEAN H_PROFILE_bResetSonarMenuSetting(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  s_vResetProfiles(s_sonar);
  return TRUE;
}

// Checks both numbers before building the id, because s_chartStorage does not. Profile 0, slot 8
// gives "S109".
FOURCHARID H_PROFILE_u32ChartStorageId(U32 profile, U32 slot) {
  return (profile < PROFILE_COUNT && slot < CHART_PROFILE_SETTINGS) ? s_chartStorage(profile, slot) : 0;
}

FOURCHARID H_PROFILE_u32SonarStorageId(U32 profile, U32 slot) {
  // The bound on slot also protects the lookup in s_SonarStorageNumbers. Profile 0, slot 4 gives
  // number 58, so "S158".
  return (profile < PROFILE_COUNT && slot < SONAR_PROFILE_SETTINGS) ? s_sonarStorage(profile, slot) : 0;
}

// Copies the pairs out under the lock, so the caller gets a consistent snapshot and later changes
// do not reach it.
BOOLEAN H_PROFILE_bGetChartProfile(U32 profile, CHART_PROFILE_TYPE* out) {
  if (profile >= PROFILE_COUNT || out == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  for (U32 i = 0; i < CHART_PROFILE_SETTINGS; i++) out->Settings[i] = s_chart.profiles[profile][i];
  return TRUE;
}

BOOLEAN H_PROFILE_bGetSonarProfile(U32 profile, SONAR_PROFILE_TYPE* out) {
  if (profile >= PROFILE_COUNT || out == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vEnsureDefaults();
  for (U32 i = 0; i < SONAR_PROFILE_SETTINGS; i++) out->Settings[i] = s_sonar.profiles[profile][i];
  return TRUE;
}

S32 H_PROFILE_s32CurrentChartProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  // Only looks, without setting up the defaults; before any other operation has run the answer is
  // -1.
  return s_bDefaultsReady ? s_chart.current : -1;
}

S32 H_PROFILE_s32CurrentSonarProfile(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_bDefaultsReady ? s_sonar.current : -1;
}

// Returns the module to its starting state: built-in defaults in all profiles and none current.
// Defaults taken earlier from live settings are lost, while the data store is not touched.
void H_PROFILE_vReset(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_vInitialDefaults();
  // Marks the defaults as ready, so that the next operation does not set them up a second time.
  s_bDefaultsReady = true;
  for (U32 p = 0; p < PROFILE_COUNT; p++) {
    for (U32 i = 0; i < CHART_PROFILE_SETTINGS; i++) s_chart.profiles[p][i] = s_chart.defaults[i];
    for (U32 i = 0; i < SONAR_PROFILE_SETTINGS; i++) s_sonar.profiles[p][i] = s_sonar.defaults[i];
  }
}
