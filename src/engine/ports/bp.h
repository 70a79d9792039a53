// The ports-and-services database of a chart: sites (ports, points of interest, towns, lakes,
// tide and current stations, huts, starting points, resorts, parks), their positions, names and
// services, the service catalogue with its texts and icons, and the per-service data blocks.
// Everything is read straight from the chart through the engine's read hooks (ch2_read.h);
// the only state is the BPTABLE the caller owns (the chart task carves one per chart).
//
// Every count, offset, index and text length on the card is outside input: a code or index
// outside its table gives BP_INDEX_OUT_OF_RANGE and reads nothing; an offset that leaves its
// table gives BP_ERR_OFFSET and delivers nothing; texts are read at most to their table's end
// and to the caller's buffer and are always terminated. When the chart has gone, a read throws
// CH2_READ_ESCAPE out of any of these functions: the caller's handler ends the query.
//
// Layout of the ports data (little-endian; D = directory address, table offsets relative to D):
// - directory header at D + E (E = the format-3 prefix length, else 0): UINT16 entry count at
//   10, then from 12 one UINT32 table offset per entry. Format-3 prefix at D: UINT16 length L,
//   2 bytes, UINT32 0x081273AB (E = L only when the mark is there).
// - every table: UINT32 byte length, UINT16 type at 4, UINT16 record size at 8, UINT16 record
//   count at 10, records from 12.
// - site header (type 10, code c from 1, at 12 + size x (c - 1)): UINT32 offsets of the site
//   record (from the site table), of the position record (from the position index) and of the
//   name record (from the name index). Site record: UINT16 flag, SINT16 icon dx, dy, UINT16
//   service count N, N entries {UINT16 item, UINT32 data record offset}.
// - position index (type 8): {SINT32 x, SINT32 y, UINT32 header position}, ascending x; name
//   index (type 9): {UINT32 name offset, UINT32 main port header position, UINT32 header
//   position}, sorted by name ignoring ASCII case.
// - item (7) and group (6) records: UINT16 icon code, UINT16 token code, UINT16 parent group at
//   bytes 4-5 (0 = principal); the "offset 16" of the parent word is that word of record 1
//   counted from the table start (12 + 4).
// - languages (2): {UINT16 code, UINT32 token table offset from D, UINT16 name offset from the
//   language table}; token tables (3): {UINT16 text offset}; graphic modes (4): {UINT16 mode,
//   UINT32 icon data table offset from D}; icon data (5): {UINT16 id, size - 2 data bytes}.
// - item-to-table (11): {UINT16 table type, UINT16 item}; common data (12): {UINT16 id, UINT16
//   length, UINT32 offset from the table}.
// - service data (13, 14, 16 ...): {UINT16 kind, UINT32 data block offset}; data block: UINT16
//   reference table type, UINT32 reference offset, UINT16 length L, L bytes. External file
//   names (16): {UINT32 name offset}. Extended data (15): {UINT32 section offset}; a section of
//   groups {UINT32 n, UINT16 code, n x {UINT16 file index, UINT32 unique id}}. Other data
//   (256 and up): {UINT32 section start, UINT32 section end} (from the table start).
// - field descriptions (17): UINT16 count n at 10, n UINT32 item codes from 12, then for item
//   i (from 1) its pair of UINT32 descriptor offsets (start, end; from the table start) at
//   12 + 4n + 8(i - 1). A descriptor: type, subtype, UINT16 name token, count, count x UINT16
//   choice tokens.
#pragma once

#include "engine/engine_types.h"

// Result codes.
constexpr ERRORCODE BP_SUCCESS = 0x80000000u;
constexpr ERRORCODE BP_NO_TABLE = 0x10010001u;             // site table or an index absent
constexpr ERRORCODE BP_NO_MAIN_PORT = 0x10010002u;
constexpr ERRORCODE BP_NOTHING_FOUND = 0x10010003u;
constexpr ERRORCODE BP_NO_SERVICES = 0x10010004u;
constexpr ERRORCODE BP_LIST_FULL = 0x10010005u;
constexpr ERRORCODE BP_NO_PRINCIPAL = 0x10010006u;
constexpr ERRORCODE BP_NO_STANDARD_ICON = 0x10010007u;
constexpr ERRORCODE BP_NO_LANGUAGE = 0x10010008u;
constexpr ERRORCODE BP_NO_GRAPHIC_MODE = 0x10010009u;
constexpr ERRORCODE BP_ITEM_HAS_NO_SUBS = 0x1001000Au;
constexpr ERRORCODE BP_NO_SUB_SERVICES = 0x1001000Bu;
constexpr ERRORCODE BP_INDEX_OUT_OF_RANGE = 0x1001000Cu;
constexpr ERRORCODE BP_NAME_NOT_FOUND = 0x1001000Du;
constexpr ERRORCODE BP_NO_INDEX_RECORD = 0x1001000Eu;
constexpr ERRORCODE BP_AREA_EMPTY = 0x1001000Fu;
constexpr ERRORCODE BP_MORE = 0x10010010u;                 // output full, position saved
constexpr ERRORCODE BP_BAD_HEADER = 0x10010011u;
constexpr ERRORCODE BP_FILTERED = 0x10010012u;
constexpr ERRORCODE BP_NOT_PRESENT = 0x10010013u;
constexpr ERRORCODE BP_NO_DATA = 0x10010014u;
constexpr ERRORCODE BP_NO_ITEM_TO_TABLE = 0x10010015u;
constexpr ERRORCODE BP_VALUE_MISSING = 0x10010017u;
constexpr ERRORCODE BP_TYPE_NOT_LISTED = 0x10010020u;
constexpr ERRORCODE BP_WALK_OVER = 0x10010022u;
constexpr ERRORCODE BP_NOT_APPLICABLE = 0x10010023u;
constexpr ERRORCODE BP_ERR_POSITION = 0x00010001u;         // a position is missing
constexpr ERRORCODE BP_ERR_TABLE = 0x00010008u;
constexpr ERRORCODE BP_ERR_OFFSET = 0x00010009u;
constexpr ERRORCODE BP_ERR_SITE_CLASS = 0x0001000Au;
constexpr ERRORCODE BP_ERR_SERVICE_LIST = 0x0001000Cu;
constexpr ERRORCODE BP_ERR_DIRECTORY = 0x0001000Du;
constexpr ERRORCODE BP_ERR_NOT_FOUND = 0x00010011u;
constexpr ERRORCODE BP_ERR_VALUE_TYPE = 0x00010025u;
constexpr ERRORCODE BP_ERR_FILE_NAME = 0x00010027u;

constexpr UINT32 BP_PRESENCE_MARK = 0x081273ABu;
constexpr SINT BP_MAX_CHARTS = 472;
constexpr SINT BP_BUFFER_CODES = 512;
constexpr SINT BP_UC_BUFFER_BYTES = 1536;
constexpr SINT BP_TEXT_BYTES = 128;
constexpr SINT BP_SEARCH_NAME_CHARS = 50;
// A language in the list of bp_GetSupportedLanguage: its code, then at most 31 name characters
// and the terminator, one per element: a caller provides 1 + 33 elements per language.
constexpr SINT BP_LANGUAGE_NAME_CHARS = 31;
constexpr SINT BP_LANGUAGE_ELEMENTS = 33;

typedef enum {
  VOID_QUALIFIER = 0,
  PORT = 1,
  POINT_OF_INTEREST = 2,
  LAKE_POND = 3,
  TOWN = 4,
  TIDE_STATION = 5,
  CURRENT_STATION = 6,
  HUT = 7,
  STARTING_POINT = 8,
  RESORT = 9,
  PARK = 10,
  GENERIC_SITE = 11,
} SITE_QUALIFIER;

typedef enum { VOID_SITES = 0, PRIMARY_SITES = 1, SECONDARY_SITES = 2, ALL_SITES = 3 } SITE_TYPE;

typedef struct tag_InfoTable {
  UINT32 BeginOfTabAddr;  // 0: absent
  UINT32 EndOfTabAddr;
  SINT nrecords;
  SINT recordsize;
} INFOTABLE;

typedef struct tag_WalkInfoTable {
  SINT FirstIdx;
  SINT LastIdx;
  SINT PrevIdx;
  SINT NextIdx;
} WALKINFOTABLE;

typedef struct tag_BpAddressBlock {
  UINT32 ulEBSA;
  UINT32 ulEBEA;
} BP_ADDRESSBLOCK;

typedef struct tag_UC_Buffer {
  SINT Count;
  UCHAR Buff[BP_UC_BUFFER_BYTES];
} UC_BUFFER;

// The tide predictor's number: 16.16 fixed point, 32 bits (engine/tide/tc.h).
typedef S32 fixed;
constexpr SINT TC_MAX_COMPONENTS = 150;

// One stored harmonic constituent: phase in turns, amplitude (millimetres or thousandths of the
// speed unit), the row of the constituent table.
typedef struct tag_TideComponent {
  fixed phase;
  UINT16 amplitude;
  UINT16 index;
} tide_component;

typedef struct tag_CurrentData {
  U32 direction;   // arc-minutes
  U32 speed;       // thousandths
} current_data;

// The tide functions' working area (engine/tide); the ports functions reset the two settings.
// The 8-byte variation comes first so that the table needs no padding: a BPTABLE and the slack
// that aligns it fit the 9,416 bytes the chart memory carves for one (t_chart_setup.h).
typedef struct tag_HarmonicInfoTable {
  FLOAT MagneticVariation;   // degrees
  SINT first_year;           // common data block 0
  SINT num_epochs;
  SINT max_cst;
  SINT num_cst;              // constituents of the station block being loaded
  S32 LocalTimeOffset;       // seconds
  struct {
    tide_component HarmonicComponentA[TC_MAX_COMPONENTS];
    tide_component HarmonicComponentB[TC_MAX_COMPONENTS];
    union {
      struct {
        fixed Fixed[512];   // component ratios, A's then B's
        U32 Enum[256];
        SINT Sint[256];
      } Vect;
      struct {
        fixed Fixed[512];
        U32 Enum[256];
        current_data CurrentData[256];
      } El;
    } Buffer;
  } MHC;
  UC_BUFFER UC_Buffer;       // each station block read from the chart
} HARMONICINFOTABLE;

typedef struct tag_BPTable {
  SINT ChartId;
  BP_ADDRESSBLOCK sAddressBlock;
  SITE_QUALIFIER SiteQual;
  SITE_TYPE SiteType;
  WALKINFOTABLE WalkNameInd;
  INFOTABLE BPDirTab;
  INFOTABLE LangTab;
  INFOTABLE IconTab;
  INFOTABLE ItemTab;
  INFOTABLE GroupTab;
  INFOTABLE GeoIndTab;
  INFOTABLE NameIndTab;
  INFOTABLE SiteDataTab;
  INFOTABLE TokenTab;
  INFOTABLE IconDataTab;
  INFOTABLE ItemToTableTab;
  INFOTABLE CommonDataTab;
  INFOTABLE TideStationDataTab;
  INFOTABLE CurrentStationDataTab;
  HARMONICINFOTABLE HarmonicInfoTable;
  UCHAR ucChartFormat;
  UINT32 ulBPTableAddress;
  INFOTABLE Bp2Xf2DataTab;
  INFOTABLE ExternalFileNameDataTab;
  INFOTABLE FieldDescriptiveTab;
} BPTABLE;

// A node of a port's service tree; the first node of the caller's array is the root.
typedef struct tag_PortServ {
  SINT ServCode;   // item or group index
  SINT ServType;   // 1 item, 0 group
  struct tag_PortServ* Children;
  struct tag_PortServ* Brothers;
} PORTSERV;

typedef struct tag_SectionContext {
  UINT32 uFirstHandle;
  UINT32 uEndHandle;
  UINT32 uNextHandle;
} SECTION_CONTEXT;

typedef struct tag_ExternFileName {
  UCHAR ExtFileName[BP_TEXT_BYTES];
  SECTION_CONTEXT ServiceContext;
} EXTERNALFILENAME_INFO;

typedef struct tag_Xf2Data {
  UCHAR FileName[BP_TEXT_BYTES];
  UCHAR S57Code;
  UINT32 UniqueID;
} XF2DATA;

typedef struct tag_ServiceData {
  UINT32 uNoOfEntites;
  XF2DATA XF2Data[10];
} SERVICE_DATA;

typedef struct tag_Xf2SectionContext {
  UINT32 uFirstHandle;
  UINT32 uEndHandle;
  UINT32 uNextHandle;
  UINT32 uNextEntityIndex;
  UINT16 uLastS57Code;
} XF2_SECTION_CONTEXT;

typedef struct tag_ServiceData_Info {
  SERVICE_DATA ServiceData;
  XF2_SECTION_CONTEXT ServiceContext;
} SERVICEDATA_INFO;

typedef enum {
  ATTRIB_INTEGER = 0,
  ATTRIB_FLOAT = 1,
  ATTRIB_UNSIGNED = 2,
  ATTRIB_IDNUMBER = 3,
  ATTRIB_STRING = 4,
  ATTRIB_SCHAR = 5,
  ATTRIB_UCHAR = 6,
} ATTRIBUTETYPE;

typedef union tag_AttributeValue {
  SLONG SignedInteger;
  unsigned long UnSignedInteger;
  FLOAT Float;
  UCHAR UnSignedChar;
  SCHAR SignedChar;
  UCHAR String[BP_TEXT_BYTES];
} ATTRIBUTEVALUE;

typedef struct tag_OtherData {
  UCHAR AttributeName[BP_TEXT_BYTES];
  ATTRIBUTETYPE AttributeType;
  SINT NoOfAttributeValues;
  ATTRIBUTEVALUE AttribValue[1];
} OTHERDATA;

// The other-data walk: the field and value, then the walk state.
typedef struct tag_BpOtherData {
  OTHERDATA Data;
  UINT16 SectionIndex;    // the item-to-table entry to examine next
  UINT32 DataStart;       // the current section's data
  UINT32 DataEnd;
  UINT32 DataNext;
  UINT32 DescStart;       // its field descriptions
  UINT32 DescEnd;
  UINT32 DescNext;        // 0xFFFFFFFF: no section open
} BP_OTHER_DATA;
constexpr UINT32 BP_NO_SECTION = 0xFFFFFFFFu;

// An icon: id, byte count (record size - 2) and the caller's buffer for the bytes.
typedef struct tag_BpIcon {
  SINT Id;
  SINT Bytes;
  UCHAR* pData;
  SINT Room;              // bytes pData holds; the copy stops there
} BP_ICON;

// ---- Tables, sites, filters (bp_table) ----
ERRORCODE bp_ResetBPTable(BPTABLE* table);
ERRORCODE bp_SetBluePagesStatus(BPTABLE* table, SINT format, UINT32 address);
SINT bp_GetChartFormat(const BPTABLE* table);
ERRORCODE bp_ReadBPTableAddr(BPTABLE* table, SINT chartId);
ERRORCODE bp_ChartPresence(BPTABLE* table, SINT chartId);
ERRORCODE bp_GetTableAddr(BPTABLE* table, SINT type, UINT32* address, SINT chartId);
ERRORCODE bp_ItemToDataPresence(const BPTABLE* table);

ERRORCODE bp_SetSiteFilters(BPTABLE* table, SITE_QUALIFIER qualifier, SITE_TYPE type, WALKINFOTABLE* walk);
ERRORCODE bp_SetFilterQualifier(BPTABLE* table, SITE_QUALIFIER qualifier);
ERRORCODE bp_SetNameNextIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk);
ERRORCODE bp_SetNamePrevIdx(BPTABLE* table, SINT index, WALKINFOTABLE* walk);
ERRORCODE bp_SelectSiteByType(BPTABLE* table, SINT code, SINT* selected);

ERRORCODE bp_GetPortHeaderPos(BPTABLE* table, SINT code, SINT* pos);
ERRORCODE bp_CalcPortCode(BPTABLE* table, UINT32 pos, SINT* code, SINT* qualifier);
ERRORCODE bp_ConvertSiteQualifier(UINT16 flag, SINT* qualifier);
ERRORCODE bp_GetPortFlag(BPTABLE* table, SINT code, UINT32* flag);
ERRORCODE bp_GetSiteQualifier(BPTABLE* table, SINT code, SINT* qualifier);
ERRORCODE bp_GetPortCoord(BPTABLE* table, SINT code, SLONG xy[2]);
ERRORCODE bp_GetPortIconCoord(BPTABLE* table, SINT code, SLONG xy[2]);
ERRORCODE bp_GetPortName(BPTABLE* table, SINT code, char* buf, SINT len);
ERRORCODE bp_GetMainPort(BPTABLE* table, SINT code, SINT* mainCode);
ERRORCODE bp_GetPortNumItems(BPTABLE* table, SINT code, SINT* n);
ERRORCODE bp_GetPortsNumber(BPTABLE* table, SINT* n);
ERRORCODE bp_GetMaxIconsRange(BPTABLE* table, FLOAT* range);
ERRORCODE bp_GetMaxSiteRange(BPTABLE* table, FLOAT* range, SINT all);

// ---- Catalogue, languages, service data (bp_services) ----
ERRORCODE bp_PortSupportItem(BPTABLE* table, UINT32 headerAddress, SINT item, SINT* supported);
ERRORCODE bp_PortSupportGroup(BPTABLE* table, UINT32 headerAddress, SINT group, SINT* supported);
ERRORCODE bp_GetIconCode(BPTABLE* table, SINT kind, SINT index, SINT* icon);
ERRORCODE bp_GetTokenCode(BPTABLE* table, SINT kind, SINT index, SINT* token);
ERRORCODE bp_GetParentGroup(BPTABLE* table, SINT kind, SINT index, SINT* parent);
ERRORCODE bp_GetAllPrincipalServices(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_GetAllSubServices(BPTABLE* table, SINT kind, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetPrincipalGroups(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_GetPrincipalItems(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_GetGroupsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetItemsDown(BPTABLE* table, SINT group, SINT* list, SINT capacity);
ERRORCODE bp_GetToken(BPTABLE* table, SINT kind, SINT index, char* buf, SINT len);
ERRORCODE bp_GetIcon(BPTABLE* table, SINT kind, SINT index, BP_ICON* icon);
ERRORCODE bp_GetStandardIcon(BPTABLE* table, SINT id, BP_ICON* icon);

ERRORCODE bp_GetPortBPServices(BPTABLE* table, SINT code, PORTSERV* nodes, SINT capacity);
ERRORCODE bp_GetPortPrincipalServices(const PORTSERV* root, SINT* list, SINT capacity);
ERRORCODE bp_GetPortSubServices(const PORTSERV* root, SINT type, SINT code, SINT* list, SINT capacity);

ERRORCODE bp_GetSupportedLanguage(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_SetLanguage(BPTABLE* table, SINT code);
ERRORCODE bp_GetSupportedGrphMode(BPTABLE* table, SINT* list, SINT capacity);
ERRORCODE bp_SetGrphMode(BPTABLE* table, SINT mode);

ERRORCODE bp_GetItemId(BPTABLE* table, SINT tableType, SINT* item);
ERRORCODE bp_GetServiceTableAddr(BPTABLE* table, SINT item, UINT32* address);
ERRORCODE bp_CheckPortDataService(BPTABLE* table, SINT code, SINT item, UINT32* offset);
ERRORCODE bp_GetPortServiceDataInfo(BPTABLE* table, SINT item, UINT32 offset, UINT32* kind, UINT32* length,
                                    SINT* referenceType, UINT32* referenceOffset);
ERRORCODE bp_GetPortServiceDataOffset(BPTABLE* table, SINT item, UINT32 offset, SINT* position, UC_BUFFER* out,
                                      SINT max);
ERRORCODE bp_GetPortServiceData(BPTABLE* table, SINT item, UINT32 offset, SINT* length, UC_BUFFER* out, SINT max);
ERRORCODE bp_GetCommonData(BPTABLE* table, SINT id, UC_BUFFER* out, SINT max);
ERRORCODE bp_GetnCommonData(BPTABLE* table, SINT id, SINT start, SINT max, UC_BUFFER* out);

// ---- Walkers and their internals (bp_walkers) ----
ERRORCODE bp_GetExternFileName(BPTABLE* table, SINT code, SINT restart, EXTERNALFILENAME_INFO* info);
ERRORCODE bp_GetXF2ServiceData(BPTABLE* table, SINT code, SINT s57Code, SINT restart, SERVICEDATA_INFO* info);
ERRORCODE bp_GetOtherData(BPTABLE* table, SINT code, SINT restart, BP_OTHER_DATA* walk);
ERRORCODE bp_GetOtherDataByName(BPTABLE* table, SINT code, const char* name, OTHERDATA* out);

ERRORCODE bp_GetExtFileName(BPTABLE* table, UINT32 indexOrOffset, UCHAR* name, SINT isOffset);
ERRORCODE bp_GetS57ExtFileName(BPTABLE* table, UINT32 index, UCHAR* name);
ERRORCODE bp_CheckValidDescTable(BPTABLE* table, SINT itemCode, UINT16* index, SINT* found);
ERRORCODE bp_getSpecificS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info);
ERRORCODE bp_getAllS57CodeData(BPTABLE* table, SERVICEDATA_INFO* info);
ERRORCODE bp_FillSectionContext(BPTABLE* table, SINT code, BP_OTHER_DATA* walk);
ERRORCODE bp_FillAttributeValue(BPTABLE* table, BP_OTHER_DATA* walk, SINT type, SINT subtype);
ERRORCODE bp_SkipAttributeValue(BPTABLE* table, BP_OTHER_DATA* walk, SINT type, SINT subtype);
ERRORCODE bp_FillOtherDataInfo(BPTABLE* table, SINT code, BP_OTHER_DATA* walk);
ERRORCODE bp_FillSpecificOtherDataInfo(BPTABLE* table, SINT code, BP_OTHER_DATA* walk, const char* name);
ERRORCODE bp_GetTokenStringById(BPTABLE* table, SINT token, char* buf, SINT size);
// The service tree's path of an item: 1 placed, 0 when the pool ran out.
SINT bp_CreateItemPath(BPTABLE* table, PORTSERV* root, PORTSERV** pool, SINT item, SINT* used, SINT capacity);
PORTSERV* bp_VisitTree(PORTSERV* first, SINT leaf, SINT id);
SINT bp_Power(SINT a, SINT b);

// ---- Searches (bp_search) ----
ERRORCODE bp_LinearDistance(const POINT* from, const POINT* to, FLOAT* distance);
ERRORCODE bp_FindRangeAddrForLon(BPTABLE* table, SLONG rect[4], UINT32 range[2]);
ERRORCODE bp_ReadPortsForLat(BPTABLE* table, const SLONG rect[4], UINT32 range[2], SINT* list, SINT capacity);
ERRORCODE bp_GetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT capacity);
ERRORCODE bp_SmartGetClosestPortCodes(BPTABLE* table, SLONG x, SLONG y, SINT* list, SINT capacity);
ERRORCODE bp_GetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT kind, SINT code, SINT* list,
                                   SINT capacity);
ERRORCODE bp_SmartGetPortCodesByService(BPTABLE* table, SLONG x, SLONG y, SINT kind, SINT code, SINT* list,
                                        SINT capacity);
ERRORCODE bp_CheckSitesForService(BPTABLE* table, SINT kind, SINT code);
// rect: {x0, y0, x1, y1} (west, south, east, north; east below west across 180 degrees).
ERRORCODE bp_GetPortCodesByArea(BPTABLE* table, SLONG rect[4], SINT restart, UINT32 range[2], SINT* list,
                                SINT capacity);
ERRORCODE bp_GetPortCodesByName(BPTABLE* table, const char* name, SINT single, UINT32 range[2], SINT restart,
                                SINT* list, SINT capacity);
ERRORCODE bp_GetSiteCodesByName(BPTABLE* table, const char* name, SINT single, WALKINFOTABLE* walk, SINT mode,
                                SINT* list, SINT capacity);
ERRORCODE bp_ReadPortsForName(BPTABLE* table, const char* name, SINT single, UINT32 range[2], UINT32* firstMatch,
                              SINT backward, SINT* list, SINT capacity);
ERRORCODE bp_GetSiteCodesByNameIdx(BPTABLE* table, SINT mode, SINT* list, SINT capacity);
ERRORCODE bp_ScanNamesForward(BPTABLE* table, SINT mode, SINT* list, SINT capacity);
ERRORCODE bp_ScanNamesBackward(BPTABLE* table, SINT mode, SINT* list, SINT capacity);
ERRORCODE bp_GetAllPortCodesByService(BPTABLE* table, SINT mode, SINT kind, SINT code, SINT* list, SINT capacity);
ERRORCODE bp_GetSecondaryPortCodesByMainPortCode(BPTABLE* table, SINT mainCode, UINT32 range[2], SINT restart,
                                                  SINT* list, SINT capacity);
ERRORCODE bp_ReadPortsForMainPortCode(BPTABLE* table, SINT mainCode, UINT32 range[2], SINT* list, SINT capacity);
