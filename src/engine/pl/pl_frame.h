// The chart presentation library's frame: the window info a render fills once, the constant
// portrayal settings, the per-layer entry that hands a layer to the point, line or area
// portrayal, the chart-detail group filter, the layer and group switches, the installation of
// the symbol bitmap and fill-pattern tables, and the work-list helpers that set pen, pattern
// and colour before anything is drawn.
//
// Everything draws through the caller's GR_CONTEXT; the library keeps no lock and allocates
// nothing. Two module switches (creek beds, nature of seabed) persist between renders.
#pragma once

#include "engine/ch2/ch2_feature.h"
#include "engine/ch2/ch2_mapcontext.h"
#include "engine/gr/gr_context.h"
#include "engine/gr/gr_polyfill.h"

// A presentation colour: below 0x80000000 a palette index, with the top bit set a direct
// RGB565 colour in the low 16 bits.
typedef UINT32 WL_COLOR;
constexpr WL_COLOR WL_RGB = 0x80000000u;

// The palette colours 0-15 of the portrayal's areas, lines and texts are map colours: colour n
// is drawn from engine palette entry PL_MAP_COLOUR_FIRST + n, whose day and night values the
// chart palettes hold. Engine entries 0-15 are the 16 fixed track colours; the navigation
// overlays, the symbol bitmaps and the light sectors (an object's own colour) draw with them.
// Direct colours and palette colours from 16 on are drawn as they are.
constexpr WL_COLOR PL_MAP_COLOUR_FIRST = 32;
constexpr WL_COLOR PL_MAP_COLOURS = 16;
constexpr WL_COLOR plu_MapColour(WL_COLOR colour) {
  return colour < PL_MAP_COLOURS ? PL_MAP_COLOUR_FIRST + colour : colour;
}
inline ERRORCODE plu_SetMapColour(GR_CONTEXT* gc, WL_COLOR colour) {
  return gr_SetColor(gc, static_cast<SINT>(plu_MapColour(colour)));
}

// The result of a checkpoint stop.
constexpr ERRORCODE PL_STOPPED = 0x8100u;
// The unknown depth unit of the depth conversion.
constexpr ERRORCODE PL_ERR_DEPTH_UNIT = 0x8104u;

typedef enum { BEGIN_PL_TOGGLE = 0, PL_TOGGLE_OFF = 1, PL_TOGGLE_ON = 2, PL_TOGGLE_AUTO = 3, END_PL_TOGGLE = 4 } PL_TOGGLE;
typedef enum { BEGIN_PL_PRESENTATION = 0, PL_TOGGLE_US = 1, PL_TOGGLE_INT = 2, END_PL_PRESENTATION = 3 } PL_PRESENTATION;
typedef enum {
  BEGIN_PL_DISPLAYMODE = 0,
  PL_DISPMODE_DAY = 1,
  PL_DISPMODE_NIGHT = 2,
  PL_DISPMODE_BRIGHT = 3,
  END_PL_DISPLAYMODE = 4
} PL_DISPLAYMODE;
typedef enum { BEGIN_PL_CHARTDETAIL = 0, PL_STANDARD = 1, PL_DETAILED = 2, PL_USER = 3, END_PL_CHARTDETAIL = 4 } PL_CHARTDETAIL;
typedef enum { BEGIN_PL_DEPTHUNIT = 0, PL_METERS = 1, PL_FEET = 2, PL_FATHOMS = 3, END_PL_DEPTHUNIT = 4 } PL_DEPTHUNIT;
// The aerial-photo view kind, carried in the settings and not read by the portrayal.
typedef SINT AP_VIEWTYPE;
constexpr AP_VIEWTYPE AP_VIEW_NONE = 0;

constexpr SINT PL_GROUPS = 33;

typedef struct pl_re_oe_data_tag {
  GP_ROTCONTEXT* pChRotContext;  // the only field the library reads
  GL_POLYFILL* pPolyFillDescr;
  VSCREENPTR pPolyFillMem;
  PIXELDIM regularDim;
  PIXELDIM oldEyesDim;
  PL_TOGGLE oldEyesValue;
  PL_TOGGLE chArUpdateReq;
} PL_RE_OE_DATA;

struct pltk_windowinfo_tag;
// Called with the layer code before each drawn layer; may replace itself in the window info.
typedef void (*PL_LAYERCODE_CALLBACK)(struct pltk_windowinfo_tag* info, UCHAR layerCode);

typedef struct pltk_windowinfo_tag {
  BOOL pltGroupOn[PL_GROUPS];
  GR_CONTEXT* ptrGC;
  PL_RE_OE_DATA plReOeData;
  POINT* ptrCenterRel;     // the view centre in chart-view pixels
  POINT* ptrCenterPixel;   // the bitmap pixel the centre falls on
  PL_CHECKPOINT_CALLBACK pCheckpointFunction;   // TRUE stops the layer; may be null
  PL_LAYERCODE_CALLBACK LayerCodeCallback;      // may be null
} PLTK_WINDOWINFO;

typedef struct plt_ConstantDatabaseTag {
  PL_DEPTHUNIT DepthUnit;
  UCHAR ucDepthContour;    // 255: none
  UCHAR ucSafetyContour;   // whole display units, 0 none
  GP_ROTCONTEXT* pRotateInfo;
  GL_POLYFILL_PTR pPolyFillDescr;
  PL_TOGGLE LightSectorsOn;
  PL_TOGGLE OldEyesOn;
  PL_PRESENTATION PresentationType;
  PL_TOGGLE PortogueseSeabedAreaOn;
  PL_DISPLAYMODE DispMode;
  PL_CHARTDETAIL ChartDetail;
  AP_VIEWTYPE APViewType;
} PLT_CONSTDBASE;

typedef struct drawflags_tag {
  UCHAR ucLayerType;
  BOOL bRequiredRedraw;
  BOOL bDrgAreaFound;
} PL_DRAW_FLAGS;

// Frame.
ERRORCODE pltr_InitWL(PLTK_WINDOWINFO* info, GR_CONTEXT* gc, GP_ROTCONTEXT* rotation, POINT* centreRel,
                      POINT* centrePixel);
// mode 2 (or a null list): everything on. Otherwise group lists (each ended by 0xFF) and layer
// lists (each ended by 0), both null-terminated arrays.
void plt_SetLayerOnOff(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, int mode, UCHAR** groupLists, UCHAR** layerLists);
ERRORCODE pltr_DrawLayer(PLTK_WINDOWINFO* info, MAPCONTEXT2* map, void* resources, PLT_CONSTDBASE* settings,
                         int first, PL_DRAW_FLAGS* flags);
ERRORCODE plt_InstallPatternsAndBitmaps(void);
void pl_CreekBedsOn(BOOL on);
BOOL pl_AreCreekBedsOn(void);
void pl_NatureOfSeabedOn(BOOL on);
BOOL pl_IsNatureOfSeabedOn(void);
void pl_SetDryingLinesOn(PLTK_WINDOWINFO* info);
ERRORCODE pl_ProcessUserChartDetail(MAPCONTEXT2* map, FEATURECONTEXT2* feature, UCHAR layerCode, PL_CHARTDETAIL detail,
                                    PLTK_WINDOWINFO* info, BOOL* show);

// Work-list helpers.
inline UCHAR plu_GetIndex(UCHAR code) { return static_cast<UCHAR>(code >> 2); }
GR_CONTEXT* plur_GetChartAreaGC(PLTK_WINDOWINFO* info);
ERRORCODE plu_PrepareWLForDrawing(GR_CONTEXT* gc, UCHAR mode, UCHAR pixelSize, WL_COLOR colour,
                                  PTTRNTYPE patternType, PTTRNTABLENDX patternIndex);
ERRORCODE plu_ResetWL(GR_CONTEXT* gc);
// buffer[0] = n coordinate values, then n values (x, y pairs) in bitmap pixels, y up.
ERRORCODE plur_DrawLineBuffer(GR_CONTEXT* gc, const SINT* buffer);

// Feature fetching common to the portrayals: the walk's flags for the map's over-zoom.
SINT PL_nFeatureMode(const MAPCONTEXT2* map);
// TRUE when the checkpoint of the window info asks to stop.
BOOL PL_bCheckpoint(const PLTK_WINDOWINFO* info);
