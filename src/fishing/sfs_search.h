// The fishing-area search engine: one lake of a fishing-area prediction card at a time, its
// species knowledge, the species and advanced searches over its grid of terrain cells, and the
// result bit map that the chart draws. Reached only through these plain functions, which act on
// the engine's single instance. The engine takes no lock: loads and searches run on the calling
// task's thread, and the order of its writes keeps a drawer from seeing a half-written result.
// It reports progress on standard output.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

// One regular condition of a species: inclusive ranges of the cell's classes. A proximity type
// outside 0 to 12 means no proximity test.
struct FISH_INFO_SPECIES_SINGLE_SEARCH_INFO {
  int m_minDepth, m_maxDepth;
  int m_minPlaniform, m_maxPlaniform;
  int m_minProfile, m_maxProfile;
  int m_minSlope, m_maxSlope;
  int m_minProximityType;
  int m_maxProximityValue;
  int m_minRegion, m_maxRegion;
};

struct FISH_INFO_SPECIES_SEARCH_INFO {
  int s32SearchInfo;  // 0 to 8
  FISH_INFO_SPECIES_SINGLE_SEARCH_INFO sSearchInfo[8];
  char* cMsg;  // never set
};

struct FISH_INFO_SPECIES_SEARCH_INFO_OTHERS {
  char cSearchInfoName[40];
  int s32ChangeInDepth;  // feet
  char* cMsg;            // never set
};

struct FISH_INFO_SPECIES_CONDITION {
  FISH_INFO_SPECIES_SEARCH_INFO sFishSpeciesSearchInfo;
  int s32SearchInfoOthers;  // 0 to 16
  FISH_INFO_SPECIES_SEARCH_INFO_OTHERS sOtherInfo[16];
};

struct FISH_INFO_TIME_OF_DAY {
  char cFishInfoTimeofDay[30];
  FISH_INFO_SPECIES_CONDITION sSpeciesCondition;
};

struct FISH_INFO_SEASON {
  char cFishInfoSeasonName[30];
  int s32FishTimeofDay;  // 0 to 23
  FISH_INFO_TIME_OF_DAY sFishTimeofDay[23];
};

struct SINGLE_FISH_INFO {
  char cFishSpeciesName[50];
  int s32FishSeason;  // 0 to 20
  FISH_INFO_SEASON sFishSeason[20];
};

struct SFS_FISH_SEARCH_INFO {
  int s32MaxFishInfo;  // 0 to 15
  SINGLE_FISH_INFO sFishInfo[15];
};

enum CS_Aspect_Type { CS_ASPECT_NONE, CS_ASPECT_N, CS_ASPECT_NE, CS_ASPECT_E, CS_ASPECT_SE, CS_ASPECT_S,
                      CS_ASPECT_SW, CS_ASPECT_W, CS_ASPECT_NW };
enum CS_Slope_Type { CS_SLOPE_NONE, CS_SLOPE_FLAT, CS_SLOPE_GRADUAL, CS_SLOPE_MODERATE, CS_SLOPE_SHARP,
                     CS_SLOPE_VERY_SHARP };
enum CS_Lake_Region_Type { CS_REGION_ENTIRE_LAKE, CS_REGION_MAIN_LAKE_CHANNEL, CS_REGION_INLETS,
                           CS_REGION_COVES_BAYS_INLETS, CS_REGION_COVES_BAYS_SIDE_CHANNEL };
enum CS_Depth_Lgb_Type { CS_DEPTH_LGB_NS, CS_DEPTH_LGB_LESS, CS_DEPTH_LGB_GREATER, CS_DEPTH_LGB_BETWEEN };
enum CS_Proximity_Type {
  CS_SHORELINE, CS_BOAT_RAMPS, CS_VEGETATION, CS_SHALLOW_WATER, CS_DEEP_WATER, CS_BASE_OF_DROP_OFFS,
  CS_POINTS, CS_INSIDE_BENDS, CS_LEDGES, CS_INLETS, CS_COVES_BAYS, CS_MAIN_LAKE, CS_DROP_OFFS,
  CS_PROXIMITY_TYPE_NS = 99
};

// The user's criteria of an advanced search (flags 0 or non-zero).
struct CAdvancedSearchData {
  int bEntireLake, bInlets, bMainLakeChannel, bCovesBaysWithInlets, bCovesBaysSideChannel;
  int s32DepthEnum;  // CS_Depth_Lgb_Type
  int s32DepthLower, s32DepthHigher;
  int bFlat, bGradual, bModerate, bSharp, bVerySharp;
  int bNorth, bNortheast, bNorthwest, bSouth, bSoutheast, bSouthwest, bEast, bWest;
  int s32SunExposure;
  int s32Season;     // 0 none, 1 spring, 2 summer, 3 autumn
  int s32TimeOfDay;  // 1 morning, 2 midday, 3 afternoon
  int s32ProximityEnum;      // 1 near, 2 away, other any distance
  int s32ProximityDistance;  // feet
  int s32ProximitySearchType;  // CS_Proximity_Type
  int bPointsHumps, bInsideBends, bLedgesLips, bBasesOfDropoffs;
  int bSpotsOnSpots;
};
static_assert(sizeof(CAdvancedSearchData) == 32 * sizeof(int));

// Each load, search and clear sets the data-store item "CSMR" to TRUE (priority 2).
BOOLEAN Sfs_LoadLakeData(const char* pPath, const char* pLakeNamePath, const char* pLakeName);
void Sfs_LoadLakeDataFromInternal(void);
BOOLEAN Sfs_SearchLakeBySpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo);
// TRUE when the search ran (whatever it found).
BOOLEAN Sfs_SearchLakeAdvanceSearch(CAdvancedSearchData* pAdvanceSearch);
// Every field 0, then no proximity criterion (99); a null record is left alone.
void Sfs_InitAdvanceSearch(CAdvancedSearchData* pAdvanceSearch);
SFS_FISH_SEARCH_INFO* pGetSearchCondition(void);
void Sfs_ClearSearchResult(void);
// TRUE when the last search has finished and its result number is not 0 and not s32SequenceNo.
BOOLEAN Sfs_bRenderOverlay(S32 s32SequenceNo);
BOOLEAN Sfs_IsLakeLoaded(void);
// The status: the lake's display name (copied bounded and terminated into u32NameBytes), loaded,
// loading time (ms) and percentage, the last search finished, search time (ms) and percentage,
// and the cells found since the last clear. A null output is skipped.
void vGetSfsStatus(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                   U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer, U32* pSearchPercentage,
                   S32* s32TotalResult);
int Sfs_GetTotalPoints(void);
// The deepest cell: feet, or metres rounded for U_METRES.
int Sfs_GetMaxDepth(UNIT_TYPE eDepthUnit);
int Sfs_GetTotalSearchResultPoints(void);
// The test entry of the engine's makers: loads "Mille" or "Ada" from "/usr/tolvin/qbtest" in turn
// and runs the built-in conditions. Nothing in the unit calls it.
BOOLEAN Sfs_LoadLake(void);

// The millisecond clock of load and search times (null restores the unit's clock).
void SFS_vSetClock(U32 (*pfnMillis)(void));
