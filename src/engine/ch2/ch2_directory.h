// The directories of a chart file: the map directory (one map header per map), the language
// directory with the text index of the selected language, and the ports-and-services
// directory (the blue pages). Each is one record found from offset 0 of the chart file.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"

typedef struct mapdirectory2_tag {
  SINT iNumOfMaps;           // maps loaded so far
  SINT iMaxMaps;             // capacity of the caller's array
  MAPHEADER2* sMapHeader;    // the caller's array of iMaxMaps headers
} MAPDIRECTORY2;

// One entry of the host's chart list; the engine reads only the chart id.
typedef struct chartconfig2_tag {
  SINT iChartId;               // -1 when the file is not usable
  BOOL bDeviceIsRemovable;     // on an SD card
  UCHAR ucMapwrightFileType;   // 0 other, 1 internal flash, 2/3 "NV2"/"NV3" in slot 0, 4/5 in slot 1
} CHARTCONFIG2;

constexpr SINT CH2_MAX_LANGUAGES = 10;
constexpr SINT CH2_MAX_TEXT_RECORDS = 5000;

typedef struct languagedirectoryitem2_tag {
  UCHAR cLanguage[2];
  UCHAR ucUnicodeIndicator;
  UINT32 ulAddressOfTheResourceTable;
} LANGUAGEDIRECTORYITEM2;

typedef struct languagedirectory2_tag {
  SINT iNumOfLanguages;
  LANGUAGEDIRECTORYITEM2 sLanglist[CH2_MAX_LANGUAGES];
} LANGUAGEDIRECTORY2;

typedef struct resourcetable2_tag {
  SINT iNumOfEntries;
  UINT32 ulAddressOfFirstRecordOutsideTable;   // the first text record not indexed, or the run's end
  UINT32 ulStartAddress[CH2_MAX_TEXT_RECORDS];   // the record's first item, behind its id range
  UINT32 ulEndAddress[CH2_MAX_TEXT_RECORDS];     // the end of the record's data
  UINT16 usMinId[CH2_MAX_TEXT_RECORDS];
  UINT16 usMaxId[CH2_MAX_TEXT_RECORDS];
} RESOURCETABLE2;

typedef struct resourcecontext2_tag {
  SINT iChartDeviceId;
  UINT16 usCurrentlySelectedLanguage;
  LANGUAGEDIRECTORY2 sLanguageDirectory;
  RESOURCETABLE2 sTextResourceTable;
} RESOURCECONTEXT2;

typedef struct bluepagescontext2_tag {
  SINT iChartId;   // -1 when no directory is loaded
  UINT32 ulBeginAddress;
  UINT32 ulEndAddress;
  UINT32 ulNextAddress;
} BLUEPAGESCONTEXT2;

ERRORCODE ch2_ClearMapDirectory(MAPDIRECTORY2* directory);
ERRORCODE ch2_GetMapDirectoryCount(const CHARTCONFIG2* chart, SINT* count);
ERRORCODE ch2_LoadMapDirectory(const CHARTCONFIG2* chart, MAPDIRECTORY2* directory, SINT* count);
ERRORCODE ch2_LoadLanguageDirectory(SINT chartId, RESOURCECONTEXT2* resources, SINT* count);
ERRORCODE ch2_LoadTextResourceTable(RESOURCECONTEXT2* resources);
ERRORCODE ch2_GetLanguage(UCHAR* code, const RESOURCECONTEXT2* resources);
ERRORCODE ch2_SetLanguage(const UCHAR* code, RESOURCECONTEXT2* resources);
ERRORCODE ch2_LoadBluePagesDirectory(SINT chartId, BLUEPAGESCONTEXT2* pages);
ERRORCODE ch2_GetBluePagesAddress(BLUEPAGESCONTEXT2* pages, UINT32* address, SINT restart);
