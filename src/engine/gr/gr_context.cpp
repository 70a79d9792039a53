// The chart engine's graphic context: set-up, state setters, the process-wide tables and the
// rotation context.
#include "engine/gr/gr_context.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/gr/gr_lines.h"

// Holds the state that drawing works from: the graphic context, the font, bitmap, pattern and
// palette tables shared by all contexts, and the rotation context. gr_InitGC comes first, because
// the pen and clip setters use its dimensions to turn an upward y into a buffer row counted from
// the top. The tables keep pointers, not copies, and a context takes its font or pattern pointer
// when a slot is selected, so registering comes before selecting. Each change of angle goes
// through one routine that prepares the integer factors used to rotate points.
FONT* FontsRack[GR_FONT_SLOTS];
BITMAPTABLE BitmapInfo[GR_BITMAP_SLOTS];
PATTERNTABLE PatternInfo[GR_PATTERN_SLOTS];
// Only the pointer is kept, so the caller's palette must outlive its use here.
const U16* gl_pucPalette = nullptr;
SINT gl_nPaletteEntries = 0;

namespace {

// Radians per degree of the rotation context (this exact constant).
constexpr DOUBLE kRotRadPerDeg = 0.017453292520882225;
// Degrees per radian used when stepping the angle.
constexpr DOUBLE kRotDegPerRad = 57.29577951;
constexpr DOUBLE kOneOver360 = 0.002777777777777778;

// A 64-bit intermediate brought back into the SINT range (positions far beyond any buffer
// stay far beyond it instead of wrapping round).
SINT s_nSaturate(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<SINT>(v);
}

// Buffer row of an upward y.
SINT s_nRowOf(const GR_CONTEXT* gc, SINT y) {
  // With 100 rows, y 0 is row 99. The formula is its own inverse, so gr_GetLogicPosition uses it
  // to turn a row back into y.
  return s_nSaturate(static_cast<S64>(gc->pixdim.ph) - 1 - y);
}

// Both clip corners are inclusive: cliplim is the last column and row inside.
BOOLEAN s_bPenInClip(const GR_CONTEXT* gc) {
  return gc->cp.px >= gc->cliporig.px && gc->cp.px <= gc->cliplim.px && gc->cp.py >= gc->cliporig.py &&
         gc->cp.py <= gc->cliplim.py;
}

// Rounds v / 1024 half away from zero, each division truncating towards zero.
SINT s_nRound1024(S64 v) {
  // The half is added with the sign of v: 1536 gives 2 and -1536 gives -2.
  return s_nSaturate(v >= 0 ? (v + 512) / 1024 : (v - 512) / 1024);
}

// The step the three angle operations share: normalises the angle into (-180, 180], finds
// its quadrant and the angle within it, and prepares the integer sine, cosine and shears.
void gr_SUB_CheckAndSetRotAng(GP_ROTCONTEXT* r, DOUBLE a) {
  if (!std::isfinite(a)) a = 0.0;  // an angle that is no number turns nothing
  // Whole turns come off first, then the half-turn step below: 725 becomes 5, and -725 becomes
  // 355, then -5. The second branch includes -180 itself, which must end as 180.
  if (a > 360.0) {
    a -= 360.0 * std::trunc(a * kOneOver360);
  } else if (a <= -180.0) {
    a += 360.0 + 360.0 * std::trunc(a * -kOneOver360);
  }
  if (a > 180.0) a -= 360.0;
  if (!(a > -180.0 && a <= 180.0)) {
    // Angles so large that the steps above lose the fraction: reduce them exactly.
    a = std::fmod(a, 360.0);
    if (a > 180.0) a -= 360.0;
    if (a <= -180.0) a += 360.0;
  }

  r->AngleRad = a * kRotRadPerDeg;
  // Each quadrant is centred on a multiple of 90 degrees, and AngleNorm is the distance from that
  // centre, at most 45 either way: 100 is quadrant 2 with 10 left over, -170 is quadrant 3 with
  // 10.
  if (a >= -45.0 && a < 45.0) {
    r->Quadrant = 1;
    r->AngleNorm = a * kRotRadPerDeg;
  } else if (a >= 45.0 && a < 135.0) {
    r->Quadrant = 2;
    r->AngleNorm = (a - 90.0) * kRotRadPerDeg;
  } else if (a >= -135.0 && a < -45.0) {
    r->Quadrant = 4;
    r->AngleNorm = (a + 90.0) * kRotRadPerDeg;
  } else {
    r->Quadrant = 3;
    r->AngleNorm = (a > 0.0 ? a - 180.0 : a + 180.0) * kRotRadPerDeg;
  }
  // Sine and cosine are of the full angle in 1/1024 units, cut towards zero: 45 degrees gives 724
  // for both.
  r->IntSinAngle = static_cast<SLONG>(std::trunc(std::sin(r->AngleRad) * 1024.0));
  r->IntCosAngle = static_cast<SLONG>(std::trunc(std::cos(r->AngleRad) * 1024.0));
  // The shears, -tan(a/2) and sin(a), are the factors of a rotation done as three shears. They use
  // the reduced angle, so the quadrant's quarter turns must be applied separately.
  r->IntShearX = static_cast<SLONG>(std::trunc(-std::tan(r->AngleNorm * 0.5) * 1024.0));
  r->IntShearY = static_cast<SLONG>(std::trunc(std::sin(r->AngleNorm) * 1024.0));
  // An angle of zero clears the destination origin, so gr_SetRotationAreaDestOrg has to follow the
  // angle call, not precede it.
  if (r->AngleRad == 0.0) {
    r->RotAreaDestOrg.px = 0;
    r->RotAreaDestOrg.py = 0;
  }
}

}  // namespace

ERRORCODE gr_InitGC(GR_CONTEXT* gc, PIXELDIM dim, VSCREENPTR buffer) {
  gc->vsptr = buffer;
  gc->pixdim = dim;
  gc->npix = 2;
  // A row is counted in 4-byte words of two pixels, rounded up: 5 pixels take 3 words, 12 bytes.
  gc->scrdim.rowsize = dim.pw > 0 ? static_cast<SINT>((static_cast<S64>(dim.pw) + 1) / 2) : 0;
  gc->scrdim.nrows = dim.ph;
  const S64 n64Bytes = dim.ph > 0 ? static_cast<S64>(dim.ph) * gc->scrdim.rowsize * 4 : 0;
  gc->nbytes = n64Bytes > static_cast<S64>(UINT32_MAX) ? UINT32_MAX : static_cast<UINT32>(n64Bytes);
  // Row 0 is the top of the buffer, so the pen starts at the highest logical y, not at y 0.
  gc->cp.px = 0;
  gc->cp.py = 0;
  gc->colour = 0xFFFF;
  gc->mode = GR_MODE_COPY;
  gc->transpflag = 0;
  gc->status = GC_VIRTUAL;
  gc->cliporig.px = 0;
  gc->cliporig.py = 0;
  // A width or height of 0 gives a limit of -1, a clip area that holds no pen position.
  gc->cliplim.px = s_nSaturate(static_cast<S64>(dim.pw) - 1);
  gc->cliplim.py = s_nSaturate(static_cast<S64>(dim.ph) - 1);
  gc->fntattrib.Ftyp = 0;
  gc->fntattrib.Fptr = nullptr;
  gc->fntattrib.fntdir = 0;
  gc->fntattrib.zx = 1;
  gc->fntattrib.zy = 1;
  gc->fntattrib.dimension = 0;
  gc->fntattrib.dotflag = 0;
  gc->PixelSize = 1;
  gc->DrTool = STD_PEN;
  gc->PrintDir = 0;
  // The bitmap and pattern attributes start cleared (pattern off, zoom 1), so that a context
  // set up over uninitialised memory never follows a stray pointer.
  std::memset(&gc->bmpattrib, 0, sizeof gc->bmpattrib);
  gc->bmpattrib.zx = 1;
  gc->bmpattrib.zy = 1;
  std::memset(&gc->ptrnattrib, 0, sizeof gc->ptrnattrib);
  gc->ptrnattrib.zx = 1;
  gc->ptrnattrib.zy = 1;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetVideoGraphMode(GR_CONTEXT* gc) {
  gc->status = GC_PHYSICAL;
  return ENG_SUCCESS;
}

ERRORCODE gr_ResetVideoGraphMode(GR_CONTEXT* gc) {
  gc->status = GC_VIRTUAL;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetClipArea(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height) {
  ERRORCODE eResult = ENG_SUCCESS;
  S64 x0 = x;
  S64 x1 = static_cast<S64>(x) + width - 1;
  if (x0 > x1) std::swap(x0, x1);
  // The y given is the lowest row of the area, which extends upward: with 100 rows, y 10 and
  // height 20 cover buffer rows 70 to 89.
  S64 r0 = static_cast<S64>(gc->pixdim.ph) - 1 - y;
  S64 r1 = r0 - height + 1;
  if (r0 > r1) std::swap(r0, r1);
  // Only the far edge is cut here, so an area wholly to the right keeps its origin beyond its
  // limit and holds nothing. The cut area is stored even when GR_OUTSIDE_CLIP is returned.
  if (x1 > gc->pixdim.pw - 1) {
    x1 = gc->pixdim.pw - 1;
    eResult = GR_OUTSIDE_CLIP;
  }
  if (r1 > gc->pixdim.ph - 1) {
    r1 = gc->pixdim.ph - 1;
    eResult = GR_OUTSIDE_CLIP;
  }
  if (x0 < 0) {
    x0 = 0;
    eResult = GR_OUTSIDE_CLIP;
  }
  if (r0 < 0) {
    r0 = 0;
    eResult = GR_OUTSIDE_CLIP;
  }
  gc->cliporig.px = s_nSaturate(x0);
  gc->cliporig.py = s_nSaturate(r0);
  gc->cliplim.px = s_nSaturate(x1);
  gc->cliplim.py = s_nSaturate(r1);
  return eResult;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* gc, SINT x, SINT y) {
  gc->cp.px = x;
  gc->cp.py = s_nRowOf(gc, y);
  // The pen has moved even when the result is GR_OUTSIDE_CLIP.
  return s_bPenInClip(gc) ? ENG_SUCCESS : GR_OUTSIDE_CLIP;
}

ERRORCODE gr_SetRelPenPos(GR_CONTEXT* gc, SINT dx, SINT dy) {
  gc->cp.px = s_nSaturate(static_cast<S64>(gc->cp.px) + dx);
  // Upward is towards smaller rows, hence the subtraction.
  gc->cp.py = s_nSaturate(static_cast<S64>(gc->cp.py) - dy);
  return s_bPenInClip(gc) ? ENG_SUCCESS : GR_OUTSIDE_CLIP;
}

ERRORCODE gr_GetLogicPosition(GR_CONTEXT* gc, PIXELPOS* out) {
  out->px = gc->cp.px;
  out->py = s_nRowOf(gc, gc->cp.py);
  return ENG_SUCCESS;
}

ERRORCODE gr_SetColorPalette(const U16* palette, SINT entries) {
  gl_pucPalette = palette;
  gl_nPaletteEntries = palette == nullptr ? 0 : (entries < 0 ? 0 : (entries > GR_PALETTE_ENTRIES ? GR_PALETTE_ENTRIES : entries));
  return ENG_SUCCESS;
}

ERRORCODE gr_SetPaletteEntry(SINT, GL_COLOUR) {
  return ENG_SUCCESS;
}

ERRORCODE gr_SetColor(GR_CONTEXT* gc, SINT value) {
  // A negative value is a direct colour marked by its top bit: 0x8000F800 sets 0xF800. Others
  // index the palette, which must be set first; a bad index leaves the colour as it was.
  if (value < 0) {
    gc->colour = static_cast<GL_COLOUR>(value) & 0x7FFFFFFFu;
    return ENG_SUCCESS;
  }
  if (gl_pucPalette == nullptr || value >= gl_nPaletteEntries) return GR_ERR_PALETTE_INDEX;
  gc->colour = gl_pucPalette[value];
  return ENG_SUCCESS;
}

GL_COLOUR gr_GetColor(GR_CONTEXT* gc) {
  return gc->colour;
}

ERRORCODE gr_SetGMode(GR_CONTEXT* gc, UCHAR mode) {
  gc->mode = mode;
  // The mode is set in spite of the warning; gr_SetDrawingTool reports the same pair when the tool
  // is chosen second.
  return (mode == GR_MODE_XOR && gc->DrTool == BRUSH) ? GR_WARN_XOR_WITH_BRUSH : ENG_SUCCESS;
}

ERRORCODE gr_SetDrawingTool(GR_CONTEXT* gc, DRAWING_TOOL tool) {
  gc->DrTool = tool;
  return (tool == BRUSH && gc->mode == GR_MODE_XOR) ? GR_WARN_BRUSH_IN_XOR : ENG_SUCCESS;
}

ERRORCODE gr_SetPixelSize(GR_CONTEXT* gc, SINT size) {
  if (size < 1) return GR_ERR_PIXEL_SIZE;
  gc->PixelSize = size;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* gc, SINT flag, GL_COLOUR colour) {
  gc->transpflag = flag;
  // Kept with the bitmap attributes, but gr_InitBitmap does not touch it, so it holds across
  // bitmaps.
  gc->bmpattrib.transpcolour = colour;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetPrintingDirection(GR_CONTEXT* gc, UINT32 degrees) {
  // The parameter is unsigned, so a negative angle arrives as a huge value and is refused as well.
  if (degrees >= 360) return GR_ERR_PRINT_DIRECTION;
  gc->PrintDir = static_cast<SINT>(degrees);
  return ENG_SUCCESS;
}

ERRORCODE gr_AddFont(FONT* font, FONTINDEX slot) {
  if (slot < 0 || slot >= GR_FONT_SLOTS) return GR_ERR_FONT_SLOT;
  // Contexts that selected this slot earlier keep the old font until gr_SetFontType is called
  // again.
  FontsRack[slot] = font;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetFontType(GR_CONTEXT* gc, FONTINDEX slot) {
  if (slot < 0 || slot >= GR_FONT_SLOTS) return GR_ERR_FONT_SLOT;
  gc->fntattrib.Ftyp = slot;
  gc->fntattrib.Fptr = FontsRack[slot];
  return ENG_SUCCESS;
}

ERRORCODE gr_SetFontZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
  gc->fntattrib.zx = zx;
  gc->fntattrib.zy = zy;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetFontDirection(GR_CONTEXT* gc, PRINTDIR direction) {
  gc->fntattrib.fntdir = direction;
  return ENG_SUCCESS;
}

namespace {
const FONT* s_pFontInSlot(FONTINDEX slot) {
  // A bad slot and an empty one both give null, which the three metric functions report as 0.
  if (slot < 0 || slot >= GR_FONT_SLOTS) return nullptr;
  return FontsRack[slot];
}
}  // namespace

SINT gr_GetFontWidth(FONTINDEX slot) {
  const FONT* pFont = s_pFontInSlot(slot);
  return pFont != nullptr ? pFont->PixWidth : 0;
}

SINT gr_GetFontHeight(FONTINDEX slot) {
  const FONT* pFont = s_pFontInSlot(slot);
  return pFont != nullptr ? pFont->PixHeight : 0;
}

SINT gr_GetFontDescender(FONTINDEX slot) {
  const FONT* pFont = s_pFontInSlot(slot);
  return pFont != nullptr ? pFont->Descender : 0;
}

ERRORCODE gr_InitBitmap(GR_CONTEXT* gc, const UCHAR* base, BMAPTYPE slot, PIXELDIM dim, UINT32 size) {
  if (slot >= GR_BITMAP_SLOTS) return GR_ERR_BITMAP_SLOT;
  BITMAPTABLE* pTable = &BitmapInfo[slot];
  pTable->ptr = base;
  pTable->pw = dim.pw;
  pTable->ph = dim.ph;
  pTable->size = size;
  pTable->rowbytes = dim.ph > 0 ? size / static_cast<UINT32>(dim.ph) : 0;
  gc->bmpattrib.type = slot;
  gc->bmpattrib.index = 0;
  gc->bmpattrib.zx = 1;
  gc->bmpattrib.zy = 1;
  gc->bmpattrib.bmpdir = 0;
  // The pointer starts one bitmap size past the base, unlike a pattern's, which is the base itself
  // for index 0.
  gc->bmpattrib.ptr = base != nullptr ? base + size : nullptr;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
  gc->bmpattrib.zx = zx;
  gc->bmpattrib.zy = zy;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* gc, PRINTDIR direction) {
  gc->bmpattrib.bmpdir = direction;
  return ENG_SUCCESS;
}

// Registers the pattern only; a context uses it after gr_SetPatternType.
ERRORCODE gr_InitPattern(const UCHAR* base, PTTRNTYPE slot, PIXELDIM dim, UINT32 size) {
  if (slot >= GR_PATTERN_SLOTS) return GR_ERR_PATTERN_SLOT;
  PatternInfo[slot].ptr = base;
  PatternInfo[slot].pw = dim.pw;
  PatternInfo[slot].ph = dim.ph;
  PatternInfo[slot].size = size;
  return ENG_SUCCESS;
}

namespace {
void s_vRestartPattern(GR_CONTEXT* gc) {
  gf_ResetPattern(gc);
  // Selecting a type or an index puts the zoom back to 1, so gr_SetPatternZoom must come after
  // both.
  gc->ptrnattrib.zx = 1;
  gc->ptrnattrib.zy = 1;
}
}  // namespace

ERRORCODE gr_SetPatternType(GR_CONTEXT* gc, PTTRNTYPE slot) {
  if (slot >= GR_PATTERN_SLOTS) return GR_ERR_PATTERN_SLOT;
  gc->ptrnattrib.type = slot;
  gc->ptrnattrib.index = 0;
  gc->ptrnattrib.ptr = PatternInfo[slot].ptr;
  s_vRestartPattern(gc);
  return ENG_SUCCESS;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* gc, PTTRNTABLENDX n) {
  if (gc->ptrnattrib.type >= GR_PATTERN_SLOTS) return GR_ERR_PATTERN_SLOT;
  const PATTERNTABLE* pTable = &PatternInfo[gc->ptrnattrib.type];
  gc->ptrnattrib.index = n;
  // Patterns of a slot lie one after another: index 3 at size 32 starts 96 bytes in.
  gc->ptrnattrib.ptr = pTable->ptr != nullptr ? pTable->ptr + static_cast<std::size_t>(n) * pTable->size : nullptr;
  s_vRestartPattern(gc);
  return ENG_SUCCESS;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* gc, BOOL on) {
  gc->ptrnattrib.status = on;
  gf_ResetPattern(gc);
  return ENG_SUCCESS;
}

ERRORCODE gr_SetPatternZoom(GR_CONTEXT* gc, ZOOMFACTOR zx, ZOOMFACTOR zy) {
  gc->ptrnattrib.zx = zx;
  gc->ptrnattrib.zy = zy;
  // Counts begun under the old factors must not run on into the new ones.
  gc->ptrnattrib.zxcounter = 0;
  gc->ptrnattrib.zycounter = 0;
  return ENG_SUCCESS;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* gc) {
  gf_ResetPattern(gc);
  return ENG_SUCCESS;
}

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* r) {
  gr_SUB_CheckAndSetRotAng(r, 0.0);
  r->CenterX = r->CenterY = 0;
  r->CurrX = r->CurrY = 0;
  r->PrevRotX = r->PrevRotY = 0;
  r->x = r->y = 0;
  r->xrot = r->yrot = 0;
  r->pSrcGC = nullptr;
  r->RotAreaSrcOrg = PIXELPOS{0, 0};
  r->RotAreaDestOrg = PIXELPOS{0, 0};
  // Stored sizes are one less than given to gr_SetRotationAreaDim, so 0 here equals an area of one
  // pixel.
  r->RotAreaDim = PIXELDIM{0, 0};
  return ENG_SUCCESS;
}

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* r, DOUBLE degrees) {
  gr_SUB_CheckAndSetRotAng(r, degrees);
  return ENG_SUCCESS;
}

ERRORCODE gr_StepRotationAngle(GP_ROTCONTEXT* r, DOUBLE delta) {
  // The sum is normalised again: 170 stepped by 20 becomes -170.
  gr_SUB_CheckAndSetRotAng(r, r->AngleRad * kRotDegPerRad + delta);
  return ENG_SUCCESS;
}

ERRORCODE gr_SetCenterOfRotation(GP_ROTCONTEXT* r, SINT x, SINT y) {
  r->CenterX = x;
  r->CenterY = y;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetRotationAreaSource(GP_ROTCONTEXT* r, GRCONTEXTPTR src) {
  r->pSrcGC = src;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetRotationAreaSrcOrg(GP_ROTCONTEXT* r, PIXELPOS org) {
  r->RotAreaSrcOrg = org;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetRotationAreaDestOrg(GP_ROTCONTEXT* r, PIXELPOS org) {
  r->RotAreaDestOrg = org;
  return ENG_SUCCESS;
}

ERRORCODE gr_SetRotationAreaDim(GP_ROTCONTEXT* r, PIXELDIM dim) {
  // Stored as the last offset inside the area: a width of 100 is kept as 99.
  r->RotAreaDim.pw = s_nSaturate(static_cast<S64>(dim.pw) - 1);
  r->RotAreaDim.ph = s_nSaturate(static_cast<S64>(dim.ph) - 1);
  return ENG_SUCCESS;
}

// Turns about the origin and does not use CenterX and CenterY, so the caller must shift by the
// centre. At 90 degrees (10, 0) becomes (0, 10).
ERRORCODE gr_RotatePoint(GP_ROTCONTEXT* r, SINT x, SINT y, SINT* xout, SINT* yout) {
  const S64 c = r->IntCosAngle;
  const S64 s = r->IntSinAngle;
  *xout = s_nRound1024(x * c - y * s);
  *yout = s_nRound1024(x * s + y * c);
  return ENG_SUCCESS;
}

// The inverse turn, with the sine's sign reversed. The factors are cut to 1/1024, so far points do
// not return exactly: at 45 degrees (10000, 0) goes to (7070, 7070) and comes back as (9997, 0).
ERRORCODE gr_PutStraightPoint(GP_ROTCONTEXT* r, SINT x, SINT y, SINT* xout, SINT* yout) {
  const S64 c = r->IntCosAngle;
  const S64 s = r->IntSinAngle;
  *xout = s_nRound1024(x * c + y * s);
  *yout = s_nRound1024(y * c - x * s);
  return ENG_SUCCESS;
}
