// The chart engine's graphic context: one caller-owned buffer of 16-bit pixels (two to a
// 32-bit word, the even column in the low half) with the drawing state (pen, raster
// operation, colour, clip rectangle, font, bitmap and pattern attributes, brush, printing
// direction), the library's process-wide tables (fonts, bitmap tables, pattern tables,
// palette) and the rotation context kept beside a graphic context.
//
// Coordinates: the gr_ operations take y counted upwards (y = 0 is the last buffer row); the
// context stores buffer rows r = ph - 1 - y, and the gf_ rasteriser takes buffer rows.
// The library takes no locks and allocates nothing; the tables are filled once at start.
#pragma once

#include "engine/engine_types.h"

typedef UINT32 GL_COLOUR;
typedef UINT32* VSCREENPTR;
typedef UCHAR ZOOMFACTOR;
typedef UCHAR PRINTDIR;
typedef UCHAR BMAPTYPE;
typedef UCHAR BMAPTABLENDX;
typedef UCHAR PTTRNTYPE;
typedef UCHAR PTTRNTABLENDX;
typedef SINT FONTINDEX;

// Result codes of the graphics library.
constexpr ERRORCODE GR_OUTSIDE_CLIP = 0x10000401u;      // something lay outside the clip rectangle
constexpr ERRORCODE GR_WARN_XOR_WITH_BRUSH = 0x10000404u;  // XOR chosen while the brush is the tool
constexpr ERRORCODE GR_WARN_BRUSH_IN_XOR = 0x10000405u;    // brush chosen while the mode is XOR
constexpr ERRORCODE GR_ERR_FONT_SLOT = 0x404u;             // font slot above 69
constexpr ERRORCODE GR_ERR_BITMAP_SLOT = 0x405u;           // bitmap slot above 99
constexpr ERRORCODE GR_ERR_PATTERN_SLOT = 0x406u;          // pattern slot above 49
constexpr ERRORCODE GR_ERR_PALETTE_INDEX = 0x408u;         // index beyond the palette, or none installed
constexpr ERRORCODE GR_ERR_PIXEL_SIZE = 0x419u;            // pixel size below 1
constexpr ERRORCODE GR_ERR_PRINT_DIRECTION = 0x41Du;       // printing direction of 360 or more

// Sizes of the process-wide tables.
constexpr SINT GR_FONT_SLOTS = 70;
constexpr SINT GR_BITMAP_SLOTS = 100;
constexpr SINT GR_PATTERN_SLOTS = 50;
// The most 16-bit colours an installed palette (gr_SetColorPalette) holds.
constexpr SINT GR_PALETTE_ENTRIES = 256;

// Raster operations (GR_CONTEXT.mode); any other value draws nothing.
constexpr UCHAR GR_MODE_COPY = 0;
constexpr UCHAR GR_MODE_AND = 8;
constexpr UCHAR GR_MODE_OR = 16;
constexpr UCHAR GR_MODE_XOR = 24;

// Pattern index values of slot 0 that select the special line styles.
constexpr PTTRNTABLENDX GR_PATTERN_CROSS_LINE = 254;
constexpr PTTRNTABLENDX GR_PATTERN_UNDULATED_LINE = 255;

typedef struct pixelpos_tag {
  SINT px;
  SINT py;
} PIXELPOS;

typedef struct pixeldim_tag {
  SINT pw;
  SINT ph;
} PIXELDIM;

typedef struct screendim_tag {
  SINT rowsize;  // 32-bit words per buffer row
  SINT nrows;
} SCREENDIM;

typedef enum { GC_VIRTUAL = 0, GC_PHYSICAL = 1 } GCSTATUS;

typedef enum { STD_PEN = 0, BRUSH = 1 } DRAWING_TOOL;

// A bitmap font: a glyph table of 256 offsets, the marker 0xFFFFFFFF and glyph blocks.
typedef struct font_tag {
  UCHAR FontDescr[20];
  const UCHAR* TablePtr;
  SINT PixWidth;
  SINT PixHeight;
  SINT BlockSize;
  SINT RowSize;
  UCHAR FirstChar;
  UCHAR LastChar;
  SINT Descender;
} FONT;

typedef struct fontattrib_tag {
  FONTINDEX Ftyp;
  FONT* Fptr;
  PRINTDIR fntdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  UCHAR dimension;
  SINT dotflag;
} FONTATTRIB;

typedef struct bitmapattrib_tag {
  BMAPTYPE type;
  BMAPTABLENDX index;
  const UCHAR* ptr;
  PRINTDIR bmpdir;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  GL_COLOUR transpcolour;
} BITMAPATTRIB;

typedef struct patternattrib_tag {
  BOOL status;
  PTTRNTYPE type;
  PTTRNTABLENDX index;
  const UCHAR* ptr;
  UCHAR curbyte;
  UCHAR curbit;
  ZOOMFACTOR zx;
  ZOOMFACTOR zy;
  ZOOMFACTOR zycounter;
  ZOOMFACTOR zxcounter;
} PATTERNATTRIB;

typedef struct gr_context_tag {
  VSCREENPTR vsptr;
  SINT npix;
  UINT32 nbytes;
  PIXELPOS cp;
  UCHAR mode;
  GL_COLOUR colour;
  PIXELDIM pixdim;
  SCREENDIM scrdim;
  PIXELPOS cliporig;
  PIXELPOS cliplim;
  FONTATTRIB fntattrib;
  BITMAPATTRIB bmpattrib;
  PATTERNATTRIB ptrnattrib;
  GCSTATUS status;
  SINT transpflag;
  SINT PixelSize;
  DRAWING_TOOL DrTool;
  SINT PrintDir;
} GR_CONTEXT;

typedef GR_CONTEXT* GRCONTEXTPTR;

typedef struct bitmaptable_tag {
  const UCHAR* ptr;
  SINT pw;
  SINT ph;
  UINT32 size;
  UINT32 rowbytes;
} BITMAPTABLE;

typedef struct patterntable_tag {
  const UCHAR* ptr;
  SINT pw;
  SINT ph;
  UINT32 size;
} PATTERNTABLE;

// The rotation state callers keep beside a context to rotate points or areas.
typedef struct gp_rotcontext_tag {
  DOUBLE AngleRad;
  DOUBLE AngleNorm;
  SINT Quadrant;
  SINT CenterX;
  SINT CenterY;
  SINT CurrX;
  SINT CurrY;
  SINT PrevRotX;
  SINT PrevRotY;
  SINT x;
  SINT y;
  SINT xrot;
  SINT yrot;
  GRCONTEXTPTR pSrcGC;
  PIXELPOS RotAreaSrcOrg;
  PIXELPOS RotAreaDestOrg;
  PIXELDIM RotAreaDim;
  SLONG IntSinAngle;
  SLONG IntCosAngle;
  SLONG IntShearX;
  SLONG IntShearY;
} GP_ROTCONTEXT;

// Process-wide tables, filled at start and then only read.
extern FONT* FontsRack[GR_FONT_SLOTS];
extern BITMAPTABLE BitmapInfo[GR_BITMAP_SLOTS];
extern PATTERNTABLE PatternInfo[GR_PATTERN_SLOTS];
extern const U16* gl_pucPalette;
// Entries of the installed palette: indexes at or above this answer GR_ERR_PALETTE_INDEX.
extern SINT gl_nPaletteEntries;

// Context set-up and state.
ERRORCODE gr_InitGC(GR_CONTEXT* gc, PIXELDIM dim, VSCREENPTR buffer);
ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc);
ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height);
ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y);
ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy);
ERRORCODE gr_GetLogicPosition(GR_CONTEXT* gc, PIXELPOS* out);
// Keeps the caller's table of `entries` colours (at most GR_PALETTE_ENTRIES) as the palette.
ERRORCODE gr_SetColorPalette(const U16* palette, SINT entries = GR_PALETTE_ENTRIES);
ERRORCODE gr_SetPaletteEntry(SINT index, GL_COLOUR colour);
ERRORCODE gr_SetColor(GR_CONTEXT* gc, SINT value);
GL_COLOUR gr_GetColor(GR_CONTEXT* gc);
ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode);
ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool);
ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size);
ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colour);
ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, UINT32 degrees);

// Fonts.
ERRORCODE gr_AddFont(FONT* font, FONTINDEX slot);
ERRORCODE gr_SetFontType(GR_CONTEXT* gc, FONTINDEX slot);
ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, PRINTDIR direction);
// Metrics of the font in a slot; 0 for an empty slot or a slot outside 0..69.
SINT gr_GetFontWidth(FONTINDEX slot);
SINT gr_GetFontHeight(FONTINDEX slot);
SINT gr_GetFontDescender(FONTINDEX slot);

// Bitmap tables.
ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* base, BMAPTYPE slot, PIXELDIM dim, UINT32 size);
ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, PRINTDIR direction);

// Pattern tables.
ERRORCODE gr_InitPattern(const UCHAR* base, PTTRNTYPE slot, PIXELDIM dim, UINT32 size);
ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, PTTRNTYPE slot);
ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, PTTRNTABLENDX n);
ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, BOOL on);
ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy);
ERRORCODE gr_ResetPattern(GR_CONTEXT* gc);

// Rotation context.
ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* r);
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* r, DOUBLE degrees);
ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* r, DOUBLE delta);
ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* r, SINT x, SINT y);
ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* r, GRCONTEXTPTR src);
ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* r, PIXELPOS org);
ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* r, PIXELPOS org);
ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* r, PIXELDIM dim);
ERRORCODE gr_RotatePoint(GP_ROTCONTEXT* r, SINT x, SINT y, SINT* xout, SINT* yout);
ERRORCODE gr_PutStraightPoint(GP_ROTCONTEXT* r, SINT x, SINT y, SINT* xout, SINT* yout);
