// Point layer portrayal: one symbol per feature of a point layer with its pivot on the
// feature's position and an optional label; navigation aids, soundings and the class-specific
// symbol choosers are handed on. Also the transforms from chart-view pixels to bitmap pixels
// that every portrayal uses, and two queries that answer a point feature's symbol without
// drawing it.
#pragma once

#include "engine/pl/pl_frame.h"

// A symbol answer: bitmap slot, symbol number (255 none) and zoom (always 1).
typedef struct gbitmapinfo_tag {
  UCHAR type;
  UCHAR ndx;
  UCHAR zx;
  UCHAR zy;
} GBITMAPINFO;

// The engine's 32-bit unsigned long.
typedef UINT32 ULONG;

constexpr UCHAR PL_NO_SYMBOL = 255;
constexpr SINT PL_LABEL_BYTES = 1024;

typedef struct point_symbol_data_tag {
  GBITMAPINFO sBitmap;
  UCHAR ucText[PL_LABEL_BYTES];   // zero-terminated, empty for none
  PIXELPOS sPivotPos;
} POINT_SYMBOL_DATA;

// Navaid and light groups (a structure and the objects on it, gathered while the layer pass
// walks a group of features).
constexpr SINT PL_GROUP_MEMBERS = 30;
typedef struct navaid_data_tag {
  ULONG ulColour[15];
  ULONG ulCatras;
  ULONG ulTopshp;
  ULONG ulMarsys;
  ULONG ulBoyshp;
  ULONG ulBcnshp;
  ULONG ulCatcam;
  SINT iNoInList;
} NAVAID_DATA;
typedef struct navaid_groupdata_tag {
  UCHAR ucObjtype[PL_GROUP_MEMBERS];
  NAVAID_DATA sNavaidData[PL_GROUP_MEMBERS];
  BOOL bIsFloating;
  SINT iIndex;
} NAVAID_GROUPDATA;
typedef struct light_data_tag {
  ULONG ulColour[15];
  ULONG ulCatlit[15];
  ULONG ulLitvis[15];
  FLOAT fValnmr;
} LIGHT_DATA;
typedef struct sector_data_tag {
  FLOAT fSectr1;
  FLOAT fSectr2;
  BOOL bIsSectorPresent;
} SECTOR_DATA;
typedef struct light_groupdata_tag {
  LIGHT_DATA sLightData[PL_GROUP_MEMBERS];
  SECTOR_DATA sSectorData[PL_GROUP_MEMBERS];
  SINT iIndex;
} LIGHT_GROUPDATA;

ERRORCODE pltr_DrawPointLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, void* resources,
                              LAYERCONTEXT2* layer);
ERRORCODE plr_RotatePointOnChartArea(PLTK_WINDOWINFO* info, POINT* point, BOOL rotate, BOOL doubled, POINT* out);
ERRORCODE plr_RotateVectorialData(PLTK_WINDOWINFO* info, FLOAT* angle, POINT* points, SINT count, BOOL rotate,
                                  BOOL doubled);
ERRORCODE plr_ProcessPointLayer(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map, void* resources,
                                FEATURECONTEXT2* feature, UCHAR layerCode, BOOL objectInformation,
                                POINT_SYMBOL_DATA* out, NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights,
                                SINT annotationCategory);
ERRORCODE plr_GetPointData(PLT_CONSTDBASE* settings, MAPCONTEXT2* map, void* resources, FEATURECONTEXT2* feature,
                           UCHAR layerCode, BOOL objectInformation, POINT_SYMBOL_DATA* out, NAVAID_GROUPDATA* navaids,
                           LIGHT_GROUPDATA* lights, SINT annotationCategory);

// The symbol choosers of the point layers other than navaids: each reads its attributes from
// the feature and fills the symbol (slot, number, pivot) and the label of out; the result is
// that of its attribute reads. The annotation category is that of the annotation layer.
typedef ERRORCODE (*PL_POINT_CHOOSER)(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources,
                                      PLT_CONSTDBASE* settings, SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawAnnotation(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                            SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawControlPoint(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                              SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawLandmark(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                          SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawNatureofSeabed(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                                SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawPorts(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                       SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawRocks(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                       SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawShoreline(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                           SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE plr_DrawTrackRoute(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                             SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawWrecks(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                        SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawPP(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                    SINT annotationCategory, POINT_SYMBOL_DATA* out);
ERRORCODE pl_DrawPortServices(MAPCONTEXT2* map, FEATURECONTEXT2* feature, void* resources, PLT_CONSTDBASE* settings,
                              SINT annotationCategory, POINT_SYMBOL_DATA* out);
// Navaids and lights: adds the feature to the groups and answers its symbol; at the end of a
// group draws the sectors and empties the groups.
ERRORCODE pl_DrawNavaids(MAPCONTEXT2* map, FEATURECONTEXT2* feature, GR_CONTEXT* gc, GBITMAPINFO* out, PIXELPOS* pivot,
                         SINT x, SINT y, FLOAT rotation, char* text, PL_TOGGLE lightSectors, PL_PRESENTATION type,
                         NAVAID_GROUPDATA* navaids, LIGHT_GROUPDATA* lights, PL_TOGGLE oldEyes, BOOL smallLights);
// Soundings: the value in whole display units and tenths (flags bit 0: no tenth shown, bit 1:
// drying), and their print centred on (x, y).
ERRORCODE ConvertSpotSoundings(FLOAT value, SINT chartUnit, SINT displayUnit, SINT* whole, SINT* tenths, UCHAR* flags);
void PrintSpotSoundings(PLTK_WINDOWINFO* info, SINT x, SINT y, BOOL drying, SINT whole, SINT tenths, PL_TOGGLE oldEyes);

// Places an annotation (layer 16) whose chooser filled sym at bitmap pixel (x, y): the symbol
// shifted by its label's length and the display control's offsets, the label by the display
// control's anchor and font (not printed without a display control).
ERRORCODE PL_ePlaceAnnotation(PLTK_WINDOWINFO* info, PLT_CONSTDBASE* settings, MAPCONTEXT2* map,
                              FEATURECONTEXT2* feature, SINT x, SINT y, POINT_SYMBOL_DATA* sym);
// The view range of the map in nautical miles; 0x810B when the map holds no view.
ERRORCODE PL_eViewRange(const MAPCONTEXT2* map, FLOAT* range);
// Places a symbol so that its pivot falls on (x, y) (bitmap pixels, y up); a number beyond the
// slot's table is not printed.
ERRORCODE PL_ePrintSymbol(GR_CONTEXT* gc, UCHAR slot, UCHAR symbol, PIXELPOS pivot, SINT x, SINT y);
