// The chart-select layer list: one record per chart layer that the two card slots offer (the
// layers of lake-chart layer cards, one group per lake, and one group per other chart card),
// the lists of partial and duplicate layers, the per-slot cache-id counters, the table of
// layer-type names, the layer metadata reader and every lookup over the list. The set-up
// (u_chart_generic_select) fills it; the chart task, the chart-select task and the navigation
// task read it. No lock guards it: it is rebuilt only while the chart-select menu is closed.
#pragma once

#include <cstddef>
#include <cstdio>

#include "chart/task/t_chart_setup.h"
#include "base/types.h"

// Characters of one path held by a record: the layer's folder, ending in "/". The unit keeps it
// in two neighbouring fields of 20 and 128 bytes; here it is one field of the same room.
constexpr U32 LAYER_PATH_BYTES = 148;

// One layer record.
struct LAYERITEM {
  char cLakeName[64];
  char cCountyName[32];
  char cStateName[32];
  char cPath[LAYER_PATH_BYTES];  // the folder that holds the layer's "shoalcft", with a trailing "/"
  char cLayerDescriptor[128];
  char cLayerType[16];
  char cGroupLakeId[20];
  char cCacheID[4];
  char cLayerId[64];
  char cVersion[64];
  double dLat, dLon;
  U32 u32Width, u32Height;  // carried and copied; the scan leaves them 0
  U32 u32Acres;
  U32 u32Grouping;
  U32 u32GroupID;
  U32 u32GroupDisplayType;  // 1 plain, 2 aerial
  S32 s32Priority;
  S32 eCardType;  // LK_MAP_CARD_TYPE
};

struct LAYERLIST {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  U32 u32NumGroups;
  LAYERITEM* pRecord;
};

struct INCOMPLETE_LAYERITEM {
  char cLayerId[64];
  char cPath[64];
};
struct DUPLICATE_LAYERITEM {
  char cLayerId[64];
  char cPath[64];
  char cVersion[64];
};

// One layer row of the chart-select menu (filled by U_CHART_GENERIC_vGetMapwrightLayers, texts
// in the screen's text form).
struct LAYERINFONODE {
  U32 u32Index;  // record index, 0xFFFFFFFF for the OFF row
  S32 s32GroupIndex;
  char cLakeName[64];
  char cLayerName[16];
  char cLayerDescriptor[128];
};

// The head of a lake-chart folder's "setup.bin" is read by U_CHART_GENERIC_bParseSetup.
constexpr U32 LAYER_METADATA_HEAD_BYTES = 16;
constexpr U32 LAYER_METADATA_TEXT_FIELDS = 19;
constexpr U32 LAYER_METADATA_FIELD_MAX = 127;  // text bytes kept of one field
// The most records, partial or duplicate layers one build keeps (the pools' largest block).
U32 U_CHART_GENERIC_u32MaxRecords(void);

// The layer-type table: key and display descriptor of each of its 191 rows.
constexpr U32 LAYER_TYPE_ROWS = 191;
constexpr U32 LAYER_TYPE_TEXT = 24;
struct LAYER_TYPE_ROW {
  char cKey[LAYER_TYPE_TEXT];
  char cDescriptor[LAYER_TYPE_TEXT];
};
const LAYER_TYPE_ROW* U_CHART_GENERIC_pLayerTypeTable(void);

// Priorities of the layer folders of a blank card; a type not in the table gets 10000.
constexpr U32 JQ_PRIORITY_ROWS = 24;
constexpr U32 JQ_PRIORITY_UNKNOWN = 10000;
U32 U_CHART_GENERIC_u32JQPriority(const char* pcLayerType);

// Building blocks of the set-up.
// Empties the three lists and starts both cache-id counters at "0AA" and "1AA".
void U_CHART_GENERIC_vResetLayerLists(void);
// Grows the record array to hold at least u32Count records; FALSE (logged, nothing changed)
// when that many would pass U_CHART_GENERIC_u32MaxRecords or the pools refuse.
BOOLEAN U_CHART_GENERIC_bReserveRecords(U32 u32Count);
LAYERLIST* U_CHART_GENERIC_pLayerList(void);
void U_CHART_GENERIC_vSetCacheID(U32 u32Entry, U32 u32Device);
void U_CHART_GENERIC_vShiftRecords(U32 u32Start, U32 u32End);
void U_CHART_GENERIC_vReprioritizeLayerList(U32 u32LastEntry);
const char* U_CHART_GENERIC_pcFindLayerDescriptor(const char* pLayerDir);
// Reads a layer's metadata file. bWrite TRUE fills *pRecord (cleared first); bWrite FALSE only
// copies the version (pMapVersion, 5 bytes) and the group lake id (pGroupLakeID, 20 bytes).
BOOLEAN U_CHART_GENERIC_bReadMetaDataInto(const char* cFileName, LAYERITEM* pRecord, BOOLEAN* bValidLake,
                                          BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion);
// The same on bytes already read (the reader above, and the fuzz target).
BOOLEAN U_CHART_GENERIC_bParseMetaData(const U8* pBytes, size_t uLength, LAYERITEM* pRecord, BOOLEAN* bValidLake,
                                       BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion);
// The unit's form: fills record u32Entry of the list (which the caller has grown to hold it).
BOOLEAN U_CHART_GENERIC_bReadMetaData(const char* cFileName, U32 u32Entry, BOOLEAN* bValidLake, BOOLEAN bWrite,
                                      char* pGroupLakeID, char* pMapVersion);
S32 U_CHART_GENERIC_s32FindExistingLayerIndex(const char* cNewLake, const char* cLayerType, const char* cGroupLakeId,
                                              const char* cMapVersion, BOOLEAN* bNewLake, BOOLEAN* bNewLayer,
                                              S32* s32Grouping);
// Appends a partial layer (id: first line of its "partial.txt"; path: its "shoalcft" folder).
void U_CHART_GENERIC_vAddPartialLayer(const char* pcLayerId, const char* pcPath);
BOOLEAN U_CHART_GENERIC_bChartValid(S32 s32Index);

// Lookups.
U32 U_CHART_GENERIC_u32NumOfRecords(void);
BOOLEAN U_CHART_GENERIC_bIsListLoaded(void);
U32 U_CHART_GENERIC_u32GetMapwrightGroups(void);
U32 U_CHART_GENERIC_u32NumOfLakeGroups(void);
U32 U_CHART_GENERIC_u32NumOfPartialRecords(void);
U32 U_CHART_GENERIC_u32NumOfDuplicateRecords(void);
U32 U_CHART_GENERIC_u32FirstLayerOfType(S32 eCardType);
U32 U_CHART_GENERIC_u32FirstLayerOfGroup(U32 u32Grouping);
U32 U_CHART_GENERIC_u32NumberLayers(U32 u32Grouping);
U32 U_CHART_GENERIC_u32IndexFromCacheID(const char* pcCacheID);
S32 U_CHART_GENERIC_s32GetIndexFromProductLayerID(const char* pProductID);
const char* U_CHART_GENERIC_pGetLayerID(U32 u32Index);
const char* U_CHART_GENERIC_pGetLayerPath(U32 u32Index);
const char* U_CHART_GENERIC_pGetCardPath(U32 u32Index);  // the record's path, whether or not it exists
char* U_CHART_GENERIC_pGetChartCacheID(U32 u32Index);
const char* U_CHART_GENERIC_pGetProductLayerID(U32 u32Index);
const char* U_CHART_GENERIC_pGetProductLayerVersion(U32 u32Index);
const char* U_CHART_GENERIC_pGetGroupLakeID(U32 u32Grouping);
const char* U_CHART_GENERIC_pGetMapwrightLakeName(U32 u32Grouping);
U32 U_CHART_GENERIC_u32GetGroupingFromIndex(U32 u32Index);
U32 U_CHART_GENERIC_u32GetGroupingOfIndex(U32 u32Index);
U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32 u32Index);
S32 U_CHART_GENERIC_eGetCardTypeFromIndex(U32 u32Index);
const char* U_CHART_GENERIC_pGetPartialLayerPath(const char* pProductLayerID);
const char* U_CHART_GENERIC_pGetPartialProductLayerID(U32 u32Index);
const char* U_CHART_GENERIC_pGetDuplicateProductLayerID(U32 u32Index);
const char* U_CHART_GENERIC_pGetDuplicateProductLayerVersion(U32 u32Index);
const LAYERITEM* U_CHART_GENERIC_pGetRecord(U32 u32Index);
const DUPLICATE_LAYERITEM* U_CHART_GENERIC_pGetDuplicate(U32 u32Index);
const INCOMPLETE_LAYERITEM* U_CHART_GENERIC_pGetPartial(U32 u32Index);
BOOLEAN U_CHART_GENERIC_vGetMapwrightLayers(LAYERINFONODE* pLayerInfo, U32 u32Grouping, U32 u32AllocatedLayers);

// Bounded copy: at most size - 1 bytes of the text and its zero.
void U_CHART_GENERIC_vCopyText(char* pDest, size_t uSize, const char* pSource);
// An 8-bit card text into a screen text of uSize bytes: at most u32Chars characters, widened
// to the 16-bit form in 16-bit languages.
void U_CHART_GENERIC_vScreenText(char* pDest, size_t uSize, const char* pSource, U32 u32Chars);

// The next line of a text file without its line feed, at most u32Size - 1 characters kept (the
// rest of a longer line is passed over); FALSE at the end of the file.
BOOLEAN U_CHART_GENERIC_bNextLine(FILE* pFile, char* pcLine, U32 u32Size);
