// Setting profiles: three chart profiles of 20 chart and navigation settings and three sonar
// profiles of 37 sonar settings that the user switches between. Each profile is a table of
// {item id, value} pairs in memory, kept across power cycles in ordinary "S" items (chart
// profile 1 in "S101".."S120", sonar profile 1 in "S121".."S159", profiles 2 and 3 with the
// digit 2 or 3 in place of the 1); the current profiles are "SUPC" (chart) and "SUPS"
// (sonar), 0..2. Switching writes the differing values into the live items at priority 2, as
// a menu edit would.
#pragma once

#include "core/store/h_database.h"
#include "base/menu_priority.h"
#include "base/types.h"

constexpr U32 CHART_PROFILE_SETTINGS = 20;
constexpr U32 SONAR_PROFILE_SETTINGS = 37;
constexpr U32 PROFILE_COUNT = 3;

struct FCID_DB_PAIR {
  FOURCHARID fcid;
  DB_DATA_TYPE value;
};

struct CHART_PROFILE_TYPE {
  FCID_DB_PAIR Settings[CHART_PROFILE_SETTINGS];
};

struct SONAR_PROFILE_TYPE {
  FCID_DB_PAIR Settings[SONAR_PROFILE_SETTINGS];
};

struct FCID_MENU_PRIORITY_PAIR {
  FOURCHARID fcid;
  MENU_PRIORITY priority;
};

// Copy the current store values into the default tables (chart slots 2, 3, 9, 10, 11, 13, 14;
// navigation slots 0, 1, 5..8, 12, 15..19; the chart-layer slot 4; all sonar slots). A missing
// item leaves its default.
void H_PROFILE_vSetChartDefaultValue(void);
void H_PROFILE_vSetNavDefaultValue(void);
void H_PROFILE_vSetChartLayerDefaultValue(void);
void H_PROFILE_vSetSonarDefaultValue(void);

// Default table into all three profiles, the storage items over them, then the profile named
// by "SUPC" / "SUPS" becomes current (0 when the item is missing). FALSE, with no profile
// current, when the item holds a number outside 0..2.
BOOLEAN H_PROFILE_bLoadChartProfile(void);
BOOLEAN H_PROFILE_bLoadSonarProfile(void);

// Every slot of all three profiles into its storage item at priority 2.
BOOLEAN H_PROFILE_bSaveChartProfile(void);
BOOLEAN H_PROFILE_bSaveSonarProfile(void);

// Switches to profile n (0..2): every slot that differs from the current profile is written
// into its live item at priority 2. FALSE when no profile is current or n is outside 0..2.
BOOLEAN H_PROFILE_bUpdateChartMenuSetting(U32 n);
BOOLEAN H_PROFILE_bUpdateSonarMenuSetting(U32 n);

// Stores value in the first slot of the current profile that holds the menu entry's item;
// FALSE when the entry is not translated, the item is in no slot or no profile is current.
BOOLEAN H_PROFILE_bSaveChartMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveSonarMenuSetting(MENU_PRIORITY priority, DB_DATA_TYPE value);
// Settings without a menu entry: "SLAY" (chart slot 4); the sonar ids "SSWA", "SSMD",
// "SSSS", "SSSN", "SSSL", "SITM", "SDSS", "SDSN", "SDSL", "SDSC". Other ids change nothing.
BOOLEAN H_PROFILE_bSaveSonarNonMenuSetting(FOURCHARID id, DB_DATA_TYPE value);
BOOLEAN H_PROFILE_bSaveChartNonMenuSetting(FOURCHARID id, DB_DATA_TYPE value);

// Every slot of the current profile that differs from the default table into its live item.
BOOLEAN H_PROFILE_bRestoreChartMenuSetting(void);
BOOLEAN H_PROFILE_bRestoreSonarMenuSetting(void);
// The default table into all three profiles (live and storage items untouched).
BOOLEAN H_PROFILE_bResetChartMenuSetting(void);
BOOLEAN H_PROFILE_bResetSonarMenuSetting(void);

// The storage item of a slot of profile 0..2 (0 for a slot or profile out of range).
FOURCHARID H_PROFILE_u32ChartStorageId(U32 profile, U32 slot);
FOURCHARID H_PROFILE_u32SonarStorageId(U32 profile, U32 slot);
// Copies of the profiles and of the current index (-1 when none is current), for tests and
// diagnostics; FALSE for a profile outside 0..2.
BOOLEAN H_PROFILE_bGetChartProfile(U32 profile, CHART_PROFILE_TYPE* out);
BOOLEAN H_PROFILE_bGetSonarProfile(U32 profile, SONAR_PROFILE_TYPE* out);
S32 H_PROFILE_s32CurrentChartProfile(void);
S32 H_PROFILE_s32CurrentSonarProfile(void);
// Forgets the profiles and restores the default tables (tests).
void H_PROFILE_vReset(void);
