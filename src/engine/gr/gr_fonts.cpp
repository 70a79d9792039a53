// The chart engine's bitmap fonts, text printing and measuring, and 16-colour bitmaps.
#include "engine/gr/gr_fonts.h"

#include <cmath>

#include "engine/fonts/vendor_fonts.h"
#include "engine/gr/gr_lines.h"
#include "engine/nv/ut_string.h"

const UCHAR IconColors[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// Degrees per radian and radians per degree of the horizontal mode (these exact constants).
constexpr double kDegPerRad = 57.29577951308;
constexpr double kRadPerDeg = 0.017453292519944003;

SINT s_nSaturate(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<SINT>(v);
}

// rnd(v): truncation of v + 0.5 towards zero; a value that is no number steps nothing.
SINT s_nRnd(double v) {
  const double r = std::trunc(v + 0.5);
  if (!std::isfinite(r)) return 0;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<SINT>(r);
}

// The pixel writer of text and bitmaps: a colour of their own (the context's colour is never
// changed), the raster operation, and the clip rectangle limited to the buffer. Pixels
// outside it are counted, not drawn.
struct PixelSink {
  GR_CONTEXT* gc;
  bool bClip;  // FALSE: the clip rectangle is empty, every pixel lies outside
  S64 xmin, xmax, rmin, rmax;
  bool bOutside;
};

PixelSink s_Sink(GR_CONTEXT* gc) {
  PixelSink sink{gc, false, 0, -1, 0, -1, false};
  PIXELPOS orig, lim;
  if (gf_GetClipBox(gc, &orig, &lim)) {
    sink.bClip = true;
    sink.xmin = orig.px;
    sink.xmax = lim.px;
    sink.rmin = orig.py;
    sink.rmax = lim.py;
  }
  return sink;
}

inline void s_vPlot(PixelSink* sink, S64 x, S64 row, GL_COLOUR colour) {
  if (!sink->bClip || x < sink->xmin || x > sink->xmax || row < sink->rmin || row > sink->rmax) {
    sink->bOutside = true;
    return;
  }
  GR_CONTEXT* gc = sink->gc;
  gf_SetBit(gc->vsptr + row * gc->scrdim.rowsize + (x >> 1), static_cast<SINT>((x & 1) * 16), colour, gc->mode);
}

// TRUE when the box of columns xa..xb and rows ra..rb lies wholly inside the clip rectangle.
inline bool s_bBoxInside(const PixelSink& sink, S64 xa, S64 xb, S64 ra, S64 rb) {
  return sink.bClip && xa >= sink.xmin && xb <= sink.xmax && ra >= sink.rmin && rb <= sink.rmax;
}

ERRORCODE s_eResult(const PixelSink& sink) {
  return sink.bOutside ? GR_OUTSIDE_CLIP : ENG_SUCCESS;
}

// A font that can be printed from: a descriptor with a table and sensible metrics.
bool s_bFontUsable(const FONT* font) {
  return font != nullptr && font->TablePtr != nullptr && font->PixHeight > 0 && font->RowSize > 0 &&
         font->PixWidth >= 0;
}

U32 s_u32LE(const UCHAR* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

const UCHAR* s_pGlyph(const FONT* font, UCHAR code) {
  const UCHAR index = static_cast<UCHAR>(code - font->FirstChar);
  return font->TablePtr + s_u32LE(font->TablePtr + 4 * index);
}

// Pixels drawn per glyph row: the advance byte, at most the cell and the row's bits.
SINT s_nDrawnWidth(const FONT* font, const UCHAR* block) {
  SINT n = block[0];
  if (n > font->PixWidth) n = font->PixWidth;
  if (n > font->RowSize * 8) n = font->RowSize * 8;
  return n;
}

inline bool s_bInk(const UCHAR* row, SINT c) {
  return (row[c >> 3] >> (c & 7)) & 1;
}

// What printing text needs besides the font: the background colour when it is painted.
ERRORCODE s_eTextColours(const GR_CONTEXT* gc, GL_COLOUR* background) {
  if (gc->transpflag != 0) return ENG_SUCCESS;
  if (gl_pucPalette == nullptr || gl_nPaletteEntries == 0) return GR_ERR_PALETTE_INDEX;
  *background = gl_pucPalette[0];
  return ENG_SUCCESS;
}

ERRORCODE s_eCheckText(const GR_CONTEXT* gc) {
  if (!s_bFontUsable(gc->fntattrib.Fptr)) return GR_ERR_NO_FONT;
  if (gc->fntattrib.zx == 0 || gc->fntattrib.zy == 0) return GR_ERR_ZOOM;
  if (gc->fntattrib.fntdir > 3) return GR_ERR_ORIENTATION;
  return ENG_SUCCESS;
}

// The glyph at the pen, upright and unzoomed; the pen advances by the drawn width.
ERRORCODE s_eFastChar(GR_CONTEXT* gc, UCHAR code) {
  const FONT* font = gc->fntattrib.Fptr;
  GL_COLOUR background = 0;
  const ERRORCODE eColours = s_eTextColours(gc, &background);
  if (ENG_bIsError(eColours)) return eColours;
  const UCHAR* block = s_pGlyph(font, code);
  const SINT n = s_nDrawnWidth(font, block);
  const GL_COLOUR ink = gc->colour;
  const bool bTransparent = gc->transpflag != 0;
  PixelSink sink = s_Sink(gc);
  const S64 px = gc->cp.px, pr = gc->cp.py;
  const bool bInside = s_bBoxInside(sink, px, px + n - 1, pr - font->PixHeight + 1, pr);
  for (SINT j = 0; j < font->PixHeight; ++j) {
    const UCHAR* row = block + 1 + static_cast<S64>(j) * font->RowSize;
    const S64 r = pr - j;
    if (bInside) {
      // The whole cell is visible: write the row without testing each pixel.
      UINT32* const pRow = gc->vsptr + r * gc->scrdim.rowsize;
      for (SINT c = 0; c < n; ++c) {
        const bool bInk = s_bInk(row, c);
        if (!bInk && bTransparent) continue;
        const S64 x = px + c;
        gf_SetBit(pRow + (x >> 1), static_cast<SINT>((x & 1) * 16), bInk ? ink : background, gc->mode);
      }
    } else {
      for (SINT c = 0; c < n; ++c) {
        const bool bInk = s_bInk(row, c);
        if (!bInk && bTransparent) continue;
        s_vPlot(&sink, px + c, r, bInk ? ink : background);
      }
    }
  }
  gc->cp.px = s_nSaturate(px + n);
  return s_eResult(sink);
}

// The glyph in the current orientation and zoom; the pen advances by orientation or, for
// upright text along a printing direction, by the horizontal mode.
ERRORCODE s_eChar(GR_CONTEXT* gc, UCHAR code) {
  const FONT* font = gc->fntattrib.Fptr;
  GL_COLOUR background = 0;
  const ERRORCODE eColours = s_eTextColours(gc, &background);
  if (ENG_bIsError(eColours)) return eColours;
  const UCHAR* block = s_pGlyph(font, code);
  const SINT n = s_nDrawnWidth(font, block);
  const S64 zx = gc->fntattrib.zx, zy = gc->fntattrib.zy;
  const PRINTDIR dir = gc->fntattrib.fntdir;
  const GL_COLOUR ink = gc->colour;
  const bool bTransparent = gc->transpflag != 0;
  PixelSink sink = s_Sink(gc);
  const S64 px = gc->cp.px, pr = gc->cp.py;
  for (SINT j = 0; j < font->PixHeight; ++j) {
    const UCHAR* row = block + 1 + static_cast<S64>(j) * font->RowSize;
    for (S64 k = 0; k < zy; ++k) {
      const S64 a = j * zy + k;  // offset of the glyph row copy across the text line
      for (SINT c = 0; c < n; ++c) {
        const bool bInk = s_bInk(row, c);
        if (!bInk && bTransparent) continue;
        const GL_COLOUR colour = bInk ? ink : background;
        for (S64 m = 0; m < zx; ++m) {
          const S64 b = c * zx + m;  // offset of the glyph column copy along the text line
          switch (dir) {
            case 0:
            case 1:
              s_vPlot(&sink, px + b, pr - a, colour);
              break;
            case 2:
              s_vPlot(&sink, px - a, pr - b, colour);
              break;
            default:
              s_vPlot(&sink, px + a, pr + b, colour);
              break;
          }
        }
      }
    }
  }
  if (gc->PrintDir != 0 && dir == 0) {
    SINT dx = 0, dy = 0;
    gf_ComputeNewCurPosInHorMode(gc->PrintDir, n, font->PixHeight, static_cast<SINT>(zx), static_cast<SINT>(zy), &dx,
                                 &dy);
    gc->cp.px = s_nSaturate(px + dx);
    gc->cp.py = s_nSaturate(pr - dy);
  } else {
    switch (dir) {
      case 0:
        gc->cp.px = s_nSaturate(px + zx * n);
        break;
      case 1:
        gc->cp.py = s_nSaturate(pr + zy * font->PixHeight);
        break;
      case 2:
        gc->cp.py = s_nSaturate(pr - zx * n);
        break;
      default:
        gc->cp.py = s_nSaturate(pr + zx * n);
        break;
    }
  }
  return s_eResult(sink);
}

// Sum of zx x advance byte over the measured bytes.
S64 s_nMeasure(const FONT* font, const UCHAR* s, S64 count, S64 zx) {
  S64 width = 0;
  for (S64 i = 0; i < count; ++i) width += zx * s_pGlyph(font, s[i])[0];
  return width;
}

// The bitmap table of the selected slot, checked before anything is read from it.
ERRORCODE s_eCheckBitmap(const GR_CONTEXT* gc, const BITMAPTABLE** table) {
  if (gc->bmpattrib.type >= GR_BITMAP_SLOTS) return GR_ERR_BITMAP_SLOT;
  const BITMAPTABLE* t = &BitmapInfo[gc->bmpattrib.type];
  if (t->ptr == nullptr) return GR_ERR_NO_BITMAP;
  // Rows shorter than the pixels they must hold would read into the next row.
  if (t->pw > 0 && t->ph > 0 && static_cast<S64>(t->rowbytes) < (static_cast<S64>(t->pw) + 1) / 2) {
    return GR_ERR_NO_BITMAP;
  }
  if (gl_pucPalette == nullptr) return GR_ERR_PALETTE_INDEX;
  *table = t;
  return ENG_SUCCESS;
}

inline UCHAR s_ucNibble(const UCHAR* row, S64 j) {
  const UCHAR b = row[j >> 1];
  return (j & 1) ? (b & 0x0F) : (b >> 4);
}

// Bitmap n of a checked table; zoom and orientation from the context, or upright 1 x 1.
ERRORCODE s_eBitmap(GR_CONTEXT* gc, const BITMAPTABLE* t, BMAPTABLENDX n, bool bFast) {
  gc->bmpattrib.index = n;
  gc->bmpattrib.ptr = t->ptr + static_cast<std::size_t>(n) * t->size;
  const UCHAR* base = gc->bmpattrib.ptr;
  const S64 zx = bFast ? 1 : gc->bmpattrib.zx, zy = bFast ? 1 : gc->bmpattrib.zy;
  const PRINTDIR dir = bFast ? 0 : gc->bmpattrib.bmpdir;
  const bool bTransparent = gc->transpflag != 0;
  const GL_COLOUR transparent = gc->bmpattrib.transpcolour;
  PixelSink sink = s_Sink(gc);
  const S64 px = gc->cp.px, pr = gc->cp.py;
  for (S64 i = 0; i < t->ph; ++i) {
    const UCHAR* row = base + i * static_cast<S64>(t->rowbytes);
    for (S64 k = 0; k < zy; ++k) {
      const S64 a = i * zy + k;
      for (S64 j = 0; j < t->pw; ++j) {
        const UCHAR v = s_ucNibble(row, j);
        if (bTransparent && v == transparent) continue;
        const GL_COLOUR colour = IconColors[v] < gl_nPaletteEntries ? gl_pucPalette[IconColors[v]] : 0;
        for (S64 m = 0; m < zx; ++m) {
          const S64 b = j * zx + m;
          switch (dir) {
            case 0:
              s_vPlot(&sink, px + b, pr - a, colour);
              break;
            case 1:
              s_vPlot(&sink, px + a, pr + b, colour);
              break;
            case 2:
              s_vPlot(&sink, px - b, pr + a, colour);
              break;
            default:
              s_vPlot(&sink, px - a, pr - b, colour);
              break;
          }
        }
      }
    }
  }
  return s_eResult(sink);
}

// Fills a descriptor of one of the six fonts.
SINT s_nFillFont(FONT* font, const char* name, const UCHAR* table, SINT width, SINT height, SINT rowSize,
                 SINT descender) {
  if (font == nullptr) return 1;
  ut_strncpy(reinterpret_cast<char*>(font->FontDescr), name, static_cast<SINT>(sizeof font->FontDescr) - 1);
  font->TablePtr = table;
  font->PixWidth = width;
  font->PixHeight = height;
  font->RowSize = rowSize;
  font->BlockSize = rowSize * height + 1;
  font->FirstChar = 0;
  font->LastChar = 255;
  font->Descender = descender;
  return 0;
}

}  // namespace

SINT fnt_INIT_Vendor06x09(FONT* font) {
  return s_nFillFont(font, "Vendor06x09", f06x09_0, 6, 9, 1, 2);
}

SINT fnt_INIT_Vendor06x11(FONT* font) {
  return s_nFillFont(font, "Vendor06x11", f06x11_0, 6, 11, 1, 2);
}

SINT fnt_INIT_Vendor09x15(FONT* font) {
  return s_nFillFont(font, "Vendor09x15", f09x15_0, 9, 15, 2, 3);
}

SINT fnt_INIT_Vendor12x17_OldEy(FONT* font) {
  return s_nFillFont(font, "Vendor12x17_OldEy", f12x17_0, 12, 17, 2, 4);
}

SINT fnt_INIT_Vendor12x21_OldEy(FONT* font) {
  return s_nFillFont(font, "Vendor12x21_OldEy", f12x21_0, 12, 21, 2, 4);
}

SINT fnt_INIT_Vendor18x29_OldEy(FONT* font) {
  return s_nFillFont(font, "Vendor18x29_OldEy", f18x29_0, 18, 29, 3, 6);
}

ERRORCODE gf_PrintChar(GR_CONTEXT* gc, UCHAR code) {
  const ERRORCODE eCheck = s_eCheckText(gc);
  if (ENG_bIsError(eCheck)) return eCheck;
  return s_eChar(gc, code);
}

ERRORCODE gf_PrintFastChar(GR_CONTEXT* gc, UCHAR code) {
  if (!s_bFontUsable(gc->fntattrib.Fptr)) return GR_ERR_NO_FONT;
  return s_eFastChar(gc, code);
}

void gf_ComputeNewCurPosInHorMode(SINT angle, SINT w, SINT h, SINT zx, SINT zy, SINT* dx, SINT* dy) {
  SINT a = angle % 360;
  if (a < 0) a += 360;
  const double W = static_cast<double>(w) * zx;
  const double H = static_cast<double>(h) * zy;
  const SINT iW = s_nRnd(W), iH = s_nRnd(H);
  if (W == 0.0 && H == 0.0) {
    *dx = 0;
    *dy = 0;
    return;
  }
  const double c1 = std::atan(H / W) * kDegPerRad;
  const double c2 = std::atan(W / H) * kDegPerRad;
  const double R = kRadPerDeg;
  if (a < 90) {
    if (a >= c1) {
      *dx = s_nRnd(H / std::tan(a * R));
      *dy = iH;
    } else {
      *dx = iW;
      *dy = s_nRnd(std::tan(a * R) * W);
    }
  } else if (a == 90) {
    *dx = 0;
    *dy = iH;
  } else if (a < 180) {
    if (a >= 90 + c2) {
      *dx = -iW;
      *dy = s_nRnd(std::tan((a - 180) * R) * (-W));
    } else {
      *dx = -s_nRnd(std::tan((a - 90) * R) * H);
      *dy = iH;
    }
  } else if (a < 270) {
    if (a >= 180 + c1) {
      *dx = -s_nRnd(H / std::tan(a * R));
      *dy = -iH;
    } else {
      *dx = -iW;
      *dy = -s_nRnd(W * std::tan(a * R));
    }
  } else if (a == 270) {
    *dx = 0;
    *dy = -iH;
  } else {
    if (a >= 270 + c2) {
      *dx = iW;
      *dy = -s_nRnd(std::tan((180 - a) * R) * W);
    } else {
      *dx = s_nRnd(std::tan((90 - a) * R) * (-H));
      *dy = -iH;
    }
  }
}

ERRORCODE gr_PrintString(GR_CONTEXT* gc, const char* s) {
  const ERRORCODE eCheck = s_eCheckText(gc);
  if (ENG_bIsError(eCheck)) return eCheck;
  if (s == nullptr || s[0] == '\0') return ENG_SUCCESS;
  const UCHAR* text = reinterpret_cast<const UCHAR*>(s);
  const SINT len = ut_strlen(s);
  const FONTATTRIB& fa = gc->fntattrib;
  ERRORCODE eResult = ENG_SUCCESS;
  if (fa.fntdir == 0 && fa.zx == 1 && fa.zy == 1 && gc->PrintDir == 0) {
    for (SINT i = 0; i < len; ++i) {
      eResult = s_eFastChar(gc, text[i]);
      if (ENG_bIsError(eResult)) return eResult;
    }
  } else if (fa.fntdir == 0 && gc->PrintDir >= 90 && gc->PrintDir <= 269) {
    // Text running leftwards still reads left to right: the last character goes first.
    for (SINT i = len - 1; i >= 0; --i) {
      eResult = s_eChar(gc, text[i]);
      if (ENG_bIsError(eResult)) return eResult;
    }
  } else {
    for (SINT i = 0; i < len; ++i) {
      eResult = s_eChar(gc, text[i]);
      if (ENG_bIsError(eResult)) return eResult;
    }
  }
  return eResult;
}

ERRORCODE gr_StringPixelDim(GR_CONTEXT* gc, const char* s, PIXELDIM* out) {
  const FONT* font = gc->fntattrib.Fptr;
  if (!s_bFontUsable(font)) return GR_ERR_NO_FONT;
  if (gc->fntattrib.fntdir != 0 || gc->PrintDir != 0) return GR_ERR_PRINT_DIRECTION;
  if (gc->fntattrib.zx == 0 || gc->fntattrib.zy == 0) return GR_ERR_ZOOM;
  const S64 len = s != nullptr ? ut_strlen(s) : 0;
  out->pw = s_nSaturate(s_nMeasure(font, reinterpret_cast<const UCHAR*>(s), len, gc->fntattrib.zx));
  out->ph = s_nSaturate(static_cast<S64>(gc->fntattrib.zy) * font->PixHeight);
  return ENG_SUCCESS;
}

SINT gf_GetPStrLen(GR_CONTEXT* gc, const FONT* font, const char* s, char kind) {
  if (!s_bFontUsable(font) || gc->fntattrib.zx == 0) return -1;
  const UCHAR* text = reinterpret_cast<const UCHAR*>(s);
  switch (kind) {
    case 's':
    case 'S':
      if (s == nullptr) return 0;
      return s_nSaturate(s_nMeasure(font, text, ut_strlen(s), gc->fntattrib.zx));
    case 'l':
    case 'L':
      if (s == nullptr) return 0;
      return s_nSaturate(s_nMeasure(font, text + 1, text[0], gc->fntattrib.zx));
    default:
      return -1;
  }
}

SINT gr_GetPStrLen(GR_CONTEXT* gc, const char* s, char kind) {
  return gf_GetPStrLen(gc, gc->fntattrib.Fptr, s, kind);
}

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* gc, BMAPTYPE slot, BMAPTABLENDX n) {
  if (slot >= GR_BITMAP_SLOTS) return GR_ERR_BITMAP_SLOT;
  gc->bmpattrib.type = slot;
  gc->bmpattrib.index = 0;
  if (gc->bmpattrib.bmpdir == 0 && gc->bmpattrib.zx == 1 && gc->bmpattrib.zy == 1) return gf_PrintFastBitmap(gc, n);
  return gf_PrintBitmap(gc, n);
}

ERRORCODE gf_PrintBitmap(GR_CONTEXT* gc, BMAPTABLENDX n) {
  const BITMAPTABLE* table = nullptr;
  const ERRORCODE eCheck = s_eCheckBitmap(gc, &table);
  if (ENG_bIsError(eCheck)) return eCheck;
  if (gc->bmpattrib.zx == 0 || gc->bmpattrib.zy == 0) return GR_ERR_ZOOM;
  if (gc->bmpattrib.bmpdir > 3) return GR_ERR_ORIENTATION;
  return s_eBitmap(gc, table, n, false);
}

ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* gc, BMAPTABLENDX n) {
  const BITMAPTABLE* table = nullptr;
  const ERRORCODE eCheck = s_eCheckBitmap(gc, &table);
  if (ENG_bIsError(eCheck)) return eCheck;
  return s_eBitmap(gc, table, n, true);
}
