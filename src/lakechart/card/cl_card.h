// Opening a lake-chart card: the set-up record, the grid definitions, the tuning parameters of
// "YvParm.txt" and the depth-symbol list, kept as the library's card state.
#pragma once

#include "base/types.h"

constexpr int CL_MAX_GRIDS = 18;

struct GRIDDEF {
  S32 GridID;
  S32 GridMinX;
  S32 GridMinY;
  S32 GridMaxX;
  S32 GridMaxY;
  S32 GridWidth;   // metres per grid cell
  S32 GridHeight;
  S32 nGridCol;
  S32 nGridRow;
  double MetersPerPixel;
};

// The tuning settings (defaults until a parameter file sets them; they persist across cards).
struct CL_PARAMS {
  int AllowDbug;
  int READBUF;
  int MAXBUFFEREDIMAGETILES;
  int SameDepthFilterBase;
  int DiffDepthFilterBase;
  int ChartTextSize;
  int CityTextSize;
  int LakeTextSize;
  U32 ChartTextColor;  // red + green x 256 + blue x 65536
  U32 CityTextColor;
  U32 LakeTextColor;
  U32 HazardDepthColor;  // palette entry: blue, green, red, 0 (blue the low byte)
  U32 DepthOffsetColor;
  U32 StandardResColor;
  U32 DadovaColor;
  int MAX_CHARTOBJECT_SCALE;
  int MAX_CHARTTEXT_SCALE;
  int MIN_LAKENAME_TEXT_SCALE;
  int MIN_CITY_TEXT_SCALE;
  int MAX_CONTOURLINE_SCALE;
  int MAX_CONTOURTEXT_SCALE;
};

// One setting of the parameter file: its key, its value and whether it can be printed as a colour.
struct CL_PARAM_ROW {
  const char* key;
  long value;
  int colour;  // 0: integer, 1: text colour (RGB packed), 2: palette entry (BGR0)
};

extern GRIDDEF GridDefs[CL_MAX_GRIDS];
extern int NumGrids;
extern int GridDefsValid[CL_MAX_GRIDS];  // 1: usable and its first image file exists
extern int GridUsable[CL_MAX_GRIDS];     // sizes and counts that the cell arithmetic can use
extern char MapPrefix[3];
extern char MaxSubFileID;
extern int MaxDepthLayer;
extern int InitCalled;
extern int UTMZone;
extern long s_lUTMZoneHemisphere;
extern char QSVPath[160];
extern char ImageLibraryIndex[170];
extern int isFTCChip;
extern int isMetricEncoded;
extern int CurSubFileLev;
extern CL_PARAMS g_ClParams;
extern int minsym;
extern int maxsym;
extern int nSymDep;  // pairs loaded

// Opens the card in folderPath (ending with a separator); the zone, or 0 when it does not open.
// cardName receives the 12 name bytes and a terminator.
int QSVToYvInit(const char* folderPath, char cardName[13]);
void QSVToYvClose(void);
int QSVGetCardName(const char* folderPath, char* buffer, int length);
long QsvYv_lGetUtmZoneHemisphere(void);
int LoadYvParms(const char* folderPath);
int LoadYvSymList(const char* folderPath);
void QSVSelectMap(const char* prefix);
// Parses a parameter text into the settings (a value out of its range keeps the setting).
void ClParseYvParms(const char* text);
// The settings in the parameter file's order.
int ClParamRows(CL_PARAM_ROW rows[], int capacity);
// The depths of a symbol: 1 with both depths, 0 when the symbol is outside the list.
int ClSymbolDepths(int symbol, int* first, int* second);
