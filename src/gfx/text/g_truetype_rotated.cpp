/*
 * Draws a rotated label by first composing it upright in a temporary RGBA image and then handing
 * that image to the 32-bit image rotator. The public calls differ only in the job they describe:
 * fonts, start pen, baseline and treatment of the decimal point. The shared drawer holds the font
 * lock from the size look-up until the image is freed, and paints in a fixed order of background
 * box, outline and glyphs, since later writes replace earlier ones.
 */
#include "gfx/text/g_truetype_rotated.h"

#include <algorithm>
#include <cstring>

#include "core/service/h_memory.h"
#include "gfx/image/g_image32.h"
#include "gfx/text/g_string.h"

namespace {

G_TRUETYPE_ROTATED_IMAGE_HOOK s_pfnHook = nullptr;

struct Rgba {
  U8 r, g, b;
};

// Widens RGB565 to 8 bits per channel by shifting only, so the low bits stay zero: 0xFFFF becomes
// 248, 252, 248.
Rgba s_spread(COLOR c) {
  return {static_cast<U8>((c >> 11) << 3), static_cast<U8>(((c >> 5) & 0x3F) << 2), static_cast<U8>((c & 0x1F) << 3)};
}

// The temporary image: W x H pixels, row 0 the bottom row.
struct Canvas {
  U8* pixels;
  S32 w;
  S32 h;
  void vSet(S32 x, S32 row, Rgba c, U8 alpha) {
    // Pixels outside the image are dropped, so the walk can stamp outlines and long texts without
    // checking edges itself. A write replaces colour and alpha together; nothing is blended here.
    if (x < 0 || x >= w || row < 0 || row >= h) return;
    U8* p = pixels + (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
  }
};

// Depth drops the decimal point and changes font after it; Plain looks glyphs up without honouring
// the ASCII mode.
enum class Kind { Text, Depth, Plain };

struct Job {
  Kind kind;
  const FONT_DEF* pFont;
  const FONT_DEF* pDecimal;
  S32 penStart;
  S32 baseline;
};

// Walks the text once; pass 0 writes the outline, pass 1 the glyphs.
void s_vWalk(Canvas& canvas, const char* pText, const Job& job, int pass, Rgba text, Rgba outline) {
  // The main font's size sets the spaces and letter gaps for the whole text, even for decimals in
  // the other font.
  const S32 n = static_cast<S32>(job.pFont->u32Height);
  S32 pen = job.penStart;
  U32 previous = 0;
  bool bDecimal = false;
  bool bAfterPoint = false;
  for (const U8* p = reinterpret_cast<const U8*>(pText); *p != 0; p++) {
    if (job.kind == Kind::Depth && *p == '.') {
      // The point itself is not drawn. The flag is never cleared, so 12.5 shows 12 in the main
      // font and 5, with everything after it, in the decimal font.
      bAfterPoint = true;
      continue;
    }
    if (bAfterPoint) bDecimal = true;
    const FONT_DEF* font = bDecimal ? job.pDecimal : job.pFont;
    // Rows count upwards, so subtracting 6 sets the decimals 6 rows lower.
    const S32 baseline = bDecimal ? job.baseline - 6 : job.baseline;
    if (*p == 0x20) {
      // A space advances half the nominal size (16 for size 32) and ends the kerning pair.
      pen += n >> 1;
      previous = 0;
      continue;
    }
    const U32 glyph = G_TRUETYPE_u32Glyph8(*p, font, job.kind == Kind::Plain ? FALSE : TRUE);
    if (glyph == 0) {
      previous = 0;
      continue;
    }
    if (previous != 0) pen += G_TRUETYPE_s32Kerning(font, previous, glyph, nullptr);
    previous = glyph;
    G_TRUETYPE_GLYPH g;
    if (!G_TRUETYPE_bGlyphBitmap(font, glyph, &g)) continue;
    if (g.pu8Buffer == nullptr) g.s32Height = 0;  // too large for the cache: advance only
    // Coverage rows run from the top but image rows from the bottom, so the row is flipped. With
    // baseline 34, top 10 and height 12, bottom is 32; coverage row 0 lands on row 43 and row 11
    // on row 32.
    const S32 bottom = baseline + g.s32Top - g.s32Height;
    for (S32 r = 0; r < g.s32Height; r++) {
      const S32 row = bottom + g.s32Height - 1 - r;
      const U8* coverage = g.pu8Buffer + static_cast<S64>(r) * g.s32Pitch;
      for (S32 col = 0; col < g.s32Width; col++) {
        const U8 a = coverage[col];
        // Skipping empty coverage keeps the box and outline around a letter from being overwritten
        // with transparent pixels.
        if (a == 0) continue;
        const S32 x = pen + col;
        if (pass == 0) {
          canvas.vSet(x - 1, row - 1, outline, 255);
          canvas.vSet(x + 1, row + 1, outline, 255);
          canvas.vSet(x - 1, row + 1, outline, 255);
          canvas.vSet(x + 1, row - 1, outline, 255);
        } else {
          canvas.vSet(x, row, text, a);
        }
      }
    }
    // The advance is the bitmap's width plus a gap that grows with size: 1 pixel at size 44, 2 at
    // size 100.
    pen += g.s32Width + (n >> 6) + 1;
  }
}

// Null arguments return before the lock is taken; every return after it must unlock.
void s_vDraw(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText, const Job& job,
             const POINT* pptRotateCenter, double dRotateAngle, int s32OutLineThickness, COLOR cOutLineColor,
             BOOLEAN bHasBackGround, COLOR cBackGroundColor) {
  if (pText == nullptr || pptAnchor == nullptr || pptRotateCenter == nullptr || job.pFont == nullptr) return;
  G_TRUETYPE_vLock();
  if (!G_TRUETYPE_bLookupSize(job.pFont) || (job.kind == Kind::Depth && !G_TRUETYPE_bLookupSize(job.pDecimal))) {
    G_TRUETYPE_vUnlock();
    return;
  }
  const U32 n = job.pFont->u32Height;
  const S32 boxWidth = static_cast<S32>(G_STRING_u32GetWidth(job.pFont, pText));
  const U32 measured = G_TRUETYPE_u32GetWidth(pText, n, 2);
  // Leaves 32 rows below the text area and 2 spare rows: size 44 gives 78 rows, of which the box
  // fills 32 to 77.
  Canvas canvas{nullptr, static_cast<S32>(measured) + 32, static_cast<S32>(n) + 34};
  const size_t bytes = static_cast<size_t>(canvas.w) * static_cast<size_t>(canvas.h) * 4;
  // A label too wide for the largest pool block is not drawn.
  canvas.pixels = bytes <= H_MEMORY_MAX_BLOCK ? static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(bytes))) : nullptr;
  if (canvas.pixels == nullptr) {
    G_TRUETYPE_vUnlock();
    return;
  }
  // Zero alpha makes every pixel transparent until something is painted on it.
  memset(canvas.pixels, 0, bytes);
  if (bHasBackGround) {
    const Rgba box = s_spread(cBackGroundColor);
    for (S32 row = 32; row <= static_cast<S32>(n) + 33; row++) {
      for (S32 x = 0; x <= boxWidth + 3; x++) canvas.vSet(x, row, box, 255);
    }
  }
  const Rgba text = s_spread(colorText);
  const Rgba outline = s_spread(cOutLineColor);
  // Any thickness from 1 up gives the same one-pixel outline. It is finished for the whole text
  // before any glyph is painted, or the outline of one letter would cut into its neighbour.
  if (s32OutLineThickness >= 1) s_vWalk(canvas, pText, job, 0, text, outline);
  s_vWalk(canvas, pText, job, 1, text, outline);

  IMAGE32 image = {canvas.pixels, nullptr, canvas.w, canvas.h, 5};
  // The hook sees the upright image before rotation; its pixels are freed below, so it must not
  // keep the pointer.
  if (s_pfnHook != nullptr) s_pfnHook(&image);
  // Moves the centre up past the 32 rows under the text area: (10, 5) becomes (10, 37).
  const POINT centre = {pptRotateCenter->x, pptRotateCenter->y + 32};
  G_IMAGE32_vPutRotated(pBmp, &image, pptAnchor, &centre, dRotateAngle);
  H_MEMORY_vFree(canvas.pixels);
  G_TRUETYPE_vUnlock();
}

}  // namespace

void vDrawRotateText(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                     const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle,
                     int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround, COLOR cBackGroundColor) {
  // Pen 2 and baseline 34 leave a margin of two pixels inside the box, enough for the outline.
  s_vDraw(pBmp, pText, pptAnchor, colorText, {Kind::Text, pFontPtr, pFontPtr, 2, 34}, pptRotateCenter, dRotateAngle,
          s32OutLineThickness, cOutLineColor, bHasBackGround, cBackGroundColor);
}

void vDrawRotateDepth(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                      const FONT_DEF* pFontPtr, const FONT_DEF* pDecimalFontPtr, const POINT* pptRotateCenter,
                      double dRotateAngle, int s32OutLineThickness, COLOR cOutLineColor, BOOLEAN bHasBackGround,
                      COLOR cBackGroundColor) {
  // Checked here because the shared drawer tests only the main font for null.
  if (pDecimalFontPtr == nullptr) return;
  s_vDraw(pBmp, pText, pptAnchor, colorText, {Kind::Depth, pFontPtr, pDecimalFontPtr, 2, 34}, pptRotateCenter,
          dRotateAngle, s32OutLineThickness, cOutLineColor, bHasBackGround, cBackGroundColor);
}

void G_TRUETYPE_M_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, COLOR colorText,
                              const FONT_DEF* pFontPtr, const POINT* pptRotateCenter, double dRotateAngle) {
  s_vDraw(pBmp, pText, pptAnchor, colorText, {Kind::Plain, pFontPtr, pFontPtr, 0, 32}, pptRotateCenter, dRotateAngle,
          0, 0, FALSE, 0);
}

void G_TRUETYPE_vPutRotated(BITMAP* pBmp, const char* pText, const POINT* pptAnchor, const POINT* pptRotateCenter,
                            double dRotateAngle, COLOR colorText, U32 u32Height, U32 u32FontStyle) {
  // Keeps the size inside the font tables, whose last index is 161; size 0 is refused too.
  if (u32Height < 1 || u32Height >= TTF_SIZE_COUNT) return;
  const FONT_DEF* font = G_TRUETYPE_bUnicodeLanguage() ? &arialuni_fonts[0][u32Height]
                                                       : &myriad_pro_fonts[u32FontStyle == 1 ? 1 : 0][u32Height];
  G_TRUETYPE_M_vPutRotated(pBmp, pText, pptAnchor, colorText, font, pptRotateCenter, dRotateAngle);
}

// Passing NULL turns the hook off.
void G_TRUETYPE_vSetRotatedImageHook(G_TRUETYPE_ROTATED_IMAGE_HOOK pfnHook) { s_pfnHook = pfnHook; }
