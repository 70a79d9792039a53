/*
 * Paints indexed rasters into an RGB565 bitmap under a rotation, and converts Mercator metres to
 * pixels. T_NAV_vUpdateSMXNeonColorPaletteVector fills the static lookup tables and the
 * transparency that the depth blit reads, so it has to run first; the bottom-type blit takes its
 * colours from its own frame and uses none of that state. Both blits project the raster's corners
 * to the screen, clip their bounding box, then step through its pixels and map each one back into
 * the raster, so a turned picture has no holes.
 */
#include "nav/overlay/t_nav_smx_blit.h"

#include <algorithm>
#include <cmath>

#include "board/navmath/u_nav_geometry.h"
#include "livemap/u_mapgenerator_render.h"

namespace {

COLOR s_SoundmeshNeonLookup[NAV_SMX_PALETTE_ENTRIES];
U8 s_SoundmeshNeonLookupRed[NAV_SMX_PALETTE_ENTRIES];
U8 s_SoundmeshNeonLookupGreen[NAV_SMX_PALETTE_ENTRIES];
U8 s_SoundmeshNeonLookupBlue[NAV_SMX_PALETTE_ENTRIES];
// Weight of the whole depth raster out of 256. It starts at 0, where the depth blit returns at
// once, so nothing is drawn before a palette is loaded.
U16 s_u16SoundmeshTransparency = 0;

constexpr double NEAREST_LIMIT = 0.001;  // radians: up to it a pane counts as unrotated
constexpr double FAR = 1.0e7;            // beyond it a centre or a scale is not believed

// The screen rectangle the blit walks: columns x0 to before x1, rows y0 to before y1.
struct Box {
  S32 x0, y0, x1, y1;
};

// Clamping first keeps the cast defined. The cast cuts towards zero, so 2.6 gives 3 but -2.6 gives
// -2; s_bBox clips negative positions away.
S32 s_s32Round(double d) {
  d = std::clamp(d + 0.5, -1.0e9, 1.0e9);
  return static_cast<S32>(d);
}

// The bounding box of four screen points, clipped to the clip rectangle, to x and y at least 0,
// to the bitmap and to its buffer.
bool s_bBox(const BITMAP* pDest, const double (&x)[4], const double (&y)[4], S32 cl, S32 cb, S32 cw, S32 ch, Box* pBox) {
  S32 left = s_s32Round(x[0]), right = left, bottom = s_s32Round(y[0]), top = bottom;
  for (int i = 1; i < 4; i++) {
    left = std::min(left, s_s32Round(x[i]));
    right = std::max(right, s_s32Round(x[i]));
    bottom = std::min(bottom, s_s32Round(y[i]));
    top = std::max(top, s_s32Round(y[i]));
  }
  const S64 s64Right = std::min<S64>(static_cast<S64>(cl) + cw, std::min<S64>(pDest->pixels_wide, pDest->__u32PixelWidthOfBuffer));
  const S64 s64Top = std::min<S64>(static_cast<S64>(cb) + ch,
                                   std::min<S64>(pDest->pixels_high, pDest->pixels_high_full_screen));
  pBox->x0 = std::max({left, cl, 0});
  // s_pRow puts y at buffer row full height - 1 - y, so a low y can lie past a shorter buffer:
  // with 480 full rows and 400 in the buffer, y starts at 80, which is buffer row 399.
  pBox->y0 = std::max({bottom, cb, 0, static_cast<S32>(pDest->pixels_high_full_screen) -
                                         static_cast<S32>(pDest->__u32PixelHeightOfBuffer)});
  // The far corner is the exclusive end: corners at 10 and 20 give columns 10 to 19.
  pBox->x1 = static_cast<S32>(std::min<S64>(right, s64Right));
  pBox->y1 = static_cast<S32>(std::min<S64>(top, s64Top));
  return pBox->x0 < pBox->x1 && pBox->y0 < pBox->y1;
}

// Screen rows count upward but the buffer starts with the top row. Nothing is checked here, so y
// has to come from a box cut by s_bBox.
COLOR* s_pRow(BITMAP* pDest, S32 y) {
  return reinterpret_cast<COLOR*>(pDest->pBuffer) +
         static_cast<S64>(pDest->__u32PixelWidthOfBuffer) * (pDest->pixels_high_full_screen - 1 - y);
}

bool s_bUsable(const BITMAP* pDest, const IMAGE32* pRaster) {
  return pDest != nullptr && pDest->pBuffer != nullptr && pRaster != nullptr && pRaster->data != nullptr &&
         pRaster->s32Width > 1 && pRaster->s32Height > 1;
}

// The walk in 16.16 fixed point: the first point, the column step and the row step.
struct Walk {
  S64 u, v, colU, colV, rowU, rowV;
};

// Screen (x0, y0) to raster: u = cu + (dx cos + dy sin) s, v = cv + (dy cos - dx sin) s.
bool s_bWalk(double cu, double cv, double c, double sn, double s, S32 cx, S32 cy, S32 x0, S32 y0, Walk* pW) {
  const double dx = x0 - cx, dy = y0 - cy;
  const double u = cu + (dx * c + dy * sn) * s, v = cv + (dy * c - dx * sn) * s;
  if (!std::isfinite(u) || !std::isfinite(v) || std::fabs(u) > FAR || std::fabs(v) > FAR) return false;
  pW->u = static_cast<S64>(u * 65536.0);
  pW->v = static_cast<S64>(v * 65536.0);
  pW->colU = static_cast<S64>(c * s * 65536.0);
  pW->colV = static_cast<S64>(-sn * s * 65536.0);
  pW->rowU = static_cast<S64>(sn * s * 65536.0);
  pW->rowV = static_cast<S64>(c * s * 65536.0);
  return true;
}

// The depth lookup's premultiplied entry, or none for the transparent index and indexes past
// the table.
inline bool s_bPresent(U32 i, U32 T) { return i != T && i < NAV_SMX_PALETTE_ENTRIES; }

// i must have passed s_bPresent. Below 256 the component tables already carry the entry's alpha,
// so the blend only has to scale the old pixel.
void s_vDepthPixel(COLOR* p, U32 i, U32 t) {
  if (t == 256)
    *p = s_SoundmeshNeonLookup[i];
  else
    *p = T_NAV_SMX_colBlend(*p, s_SoundmeshNeonLookupRed[i], s_SoundmeshNeonLookupGreen[i], s_SoundmeshNeonLookupBlue[i], t);
}

}  // namespace

// A null palette leaves the previous lookup in force. A count outside 1 to 31 reads 32 entries, so
// the array must hold that many.
void T_NAV_vUpdateSMXNeonColorPaletteVector(const T_NAV_SMX_CLR* pPalette, S32 s32Colours) {
  if (pPalette == nullptr) return;
  const S32 n = s32Colours < 1 || s32Colours > 31 ? 32 : s32Colours;
  const U32 a0 = pPalette[0].a;
  // Snapping the ends opens the short paths: 249 becomes 256 and is stored without blending, 7
  // becomes 0 and draws nothing, 128 stays 128.
  s_u16SoundmeshTransparency = static_cast<U16>(a0 > 248 ? 256 : a0 < 8 ? 0 : a0);
  for (S32 i = 0; i < static_cast<S32>(NAV_SMX_PALETTE_ENTRIES); i++) {
    if (i >= n) {
      s_SoundmeshNeonLookupRed[i] = s_SoundmeshNeonLookupGreen[i] = s_SoundmeshNeonLookupBlue[i] = 0;
      continue;
    }
    const T_NAV_SMX_CLR& e = pPalette[i];
    s_SoundmeshNeonLookup[i] = static_cast<COLOR>(((e.r >> 3) << 11) | ((e.g >> 2) << 5) | (e.b >> 3));
    if (e.a < 8) {
      s_SoundmeshNeonLookupRed[i] = s_SoundmeshNeonLookupGreen[i] = s_SoundmeshNeonLookupBlue[i] = 0;
    } else if (e.a > 248) {
      s_SoundmeshNeonLookupRed[i] = e.r;
      s_SoundmeshNeonLookupGreen[i] = e.g;
      s_SoundmeshNeonLookupBlue[i] = e.b;
    } else {
      // The product is formed before the shift: 200 at alpha 128 gives 100. The largest, 255 at
      // 248, gives 247 and fits the byte.
      s_SoundmeshNeonLookupRed[i] = static_cast<U8>(e.r * e.a >> 8);
      s_SoundmeshNeonLookupGreen[i] = static_cast<U8>(e.g * e.a >> 8);
      s_SoundmeshNeonLookupBlue[i] = static_cast<U8>(e.b * e.a >> 8);
    }
  }
}

U16 T_NAV_SMX_u16Transparency(void) { return s_u16SoundmeshTransparency; }
COLOR T_NAV_SMX_colNeon(U32 u32Index) {
  return u32Index < NAV_SMX_PALETTE_ENTRIES ? s_SoundmeshNeonLookup[u32Index] : 0;
}
BOOLEAN T_NAV_SMX_bPremultiplied(U32 u32Index, U8* pR, U8* pG, U8* pB) {
  if (u32Index >= NAV_SMX_PALETTE_ENTRIES || pR == nullptr || pG == nullptr || pB == nullptr) return FALSE;
  *pR = s_SoundmeshNeonLookupRed[u32Index];
  *pG = s_SoundmeshNeonLookupGreen[u32Index];
  *pB = s_SoundmeshNeonLookupBlue[u32Index];
  return TRUE;
}

// Each 565 field is widened to 8 bits, scaled by k / 256 and added to the new component: white
// under red 100 at alpha 128 gives 100 + 124 = 224. Components must already be multiplied by
// alpha, since a sum of 256 or more loses its carry in the mask and is not held at 255.
COLOR T_NAV_SMX_colBlend(COLOR old, U32 u32R, U32 u32G, U32 u32B, U32 u32A) {
  const U32 k = 256 - std::min<U32>(u32A, 256);
  const U32 R8 = (old >> 8) & 0xF8u, G8 = (old >> 3) & 0xFCu, B8 = (old & 0x1Fu) << 3;
  const U32 R = (u32R + (k * R8 >> 8)) & 0xF8u;
  const U32 G = (u32G + (k * G8 >> 8)) & 0xFCu;
  const U32 B = ((u32B + (k * B8 >> 8)) & 0xFFu) >> 3;
  return static_cast<COLOR>((R << 8) | (G << 3) | B);
}

namespace {

// The depth blit with raster point (dScrCenterPixX, dScrCenterPixY) of the frame at screen (cx, cy).
void s_vDepthBlit(BITMAP* pDest, const IMAGE32* pRaster, double dAngle, S32 s32ScreenClipXLeft,
                  S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth, S32 s32ScreenClipHeight,
                  const T_NAV_SMX_DEPTH_FRAME* pFrame, S32 cx, S32 cy) {
  const U32 t = s_u16SoundmeshTransparency;
  if (t == 0 || !s_bUsable(pDest, pRaster) || pFrame == nullptr || !std::isfinite(dAngle)) return;
  const S32 w = pRaster->s32Width, h = pRaster->s32Height;
  const double cu = pFrame->dScrCenterPixX, cv = pFrame->dScrCenterPixY;
  if (!std::isfinite(cu) || !std::isfinite(cv) || std::fabs(cu) > FAR || std::fabs(cv) > FAR) return;
  // The used part of the raster, clipped to it (rows counted upward: from the top's frame rows).
  const S64 u0 = std::clamp<S64>(pFrame->s32FrameMinX, 0, w - 1), u1 = std::clamp<S64>(pFrame->s32FrameMaxX, 0, w - 1);
  // Frame rows count from 1 at the top, raster rows from 0 at the bottom, so the ends swap: for h
  // = 100, frame rows 1 to 30 are raster rows 70 to 99.
  const S64 v0 = std::clamp<S64>(static_cast<S64>(h) - pFrame->s32FrameMaxY, 0, h - 1);
  const S64 v1 = std::clamp<S64>(static_cast<S64>(h) - pFrame->s32FrameMinY, 0, h - 1);
  if (u0 > u1 || v0 > v1) return;
  const double c = std::cos(dAngle), sn = std::sin(dAngle);
  double x[4], y[4];
  const double cu4[4] = {static_cast<double>(u0), static_cast<double>(u1), static_cast<double>(u0), static_cast<double>(u1)};
  const double cv4[4] = {static_cast<double>(v0), static_cast<double>(v0), static_cast<double>(v1), static_cast<double>(v1)};
  // Turns each corner's offset from the centre forwards by the angle; s_bWalk turns it back, so a
  // change of sign here needs one there.
  for (int i = 0; i < 4; i++) {
    const double du = cu4[i] - cu, dv = cv4[i] - cv;
    x[i] = cx + (du * c - dv * sn);
    y[i] = cy + (du * sn + dv * c);
  }
  Box b{};
  if (!s_bBox(pDest, x, y, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, &b)) return;
  Walk wk{};
  if (!s_bWalk(cu, cv, c, sn, 1.0, cx, cy, b.x0, b.y0, &wk)) return;
  const U8* raster = static_cast<const U8*>(pRaster->data);
  const U32 T = static_cast<U32>(pFrame->s32SoundmeshTransparentColorIndex);
  const bool bNearest = std::fabs(dAngle) <= NEAREST_LIMIT;
  for (S32 y = b.y0; y < b.y1; y++) {
    COLOR* row = s_pRow(pDest, y);
    S64 U = wk.u + static_cast<S64>(y - b.y0) * wk.rowU, V = wk.v + static_cast<S64>(y - b.y0) * wk.rowV;
    for (S32 xx = b.x0; xx < b.x1; xx++, U += wk.colU, V += wk.colV) {
      if (bNearest) {
        // Adding 0x7FFF rounds to the nearest cell, an exact half going down: 2.5 gives 2. Points
        // off the raster are normal, as a turned raster does not fill its bounding box.
        const S64 col = (U + 0x7FFF) >> 16, rw = (V + 0x7FFF) >> 16;
        if (col < 0 || col >= w || rw < 0 || rw >= h) continue;
        const U32 i = raster[rw * w + col];
        if (s_bPresent(i, T)) s_vDepthPixel(&row[xx], i, t);
        continue;
      }
      const S64 col0 = U >> 16, row0 = V >> 16;
      // The cells to the right and above are read too, so the last column and row cannot be the
      // base cell.
      if (col0 < 0 || col0 >= w - 1 || row0 < 0 || row0 >= h - 1) continue;
      const S64 fx = U & 0xFFFF, fy = V & 0xFFFF;
      const U8* p0 = raster + row0 * w + col0;
      const U32 i00 = p0[0], i10 = p0[1], i01 = p0[w], i11 = p0[w + 1];
      const bool b00 = s_bPresent(i00, T), b10 = s_bPresent(i10, T), b01 = s_bPresent(i01, T), b11 = s_bPresent(i11, T);
      if (!b00 && !b10 && !b01 && !b11) continue;
      if (b00 && i00 == i10 && i00 == i01 && i00 == i11) {
        s_vDepthPixel(&row[xx], i00, t);
        continue;
      }
      // Premultiplied interpolation; an absent neighbour adds neither colour nor alpha.
      const S64 gx = 65536 - fx, gy = 65536 - fy;
      // Blends along the columns, then between the rows. The present flag is tested before the
      // table is read, as an absent index can be up to 255 in a 32-entry table. One present
      // neighbour of component 200 with the point midway gives 100, then 50.
      const auto lane = [&](const U8* table) {
        const S64 r0 = ((b00 ? gx * table[i00] : 0) + (b10 ? fx * table[i10] : 0)) >> 16;
        const S64 r1 = ((b01 ? gx * table[i01] : 0) + (b11 ? fx * table[i11] : 0)) >> 16;
        return static_cast<U32>((gy * r0 + fy * r1) >> 16);
      };
      // Alpha shrinks with the share of present neighbours, so edges fade into the chart. In the
      // same midway case t = 256 gives 128, then 64, and the old pixel keeps 192 / 256.
      const S64 a0 = (static_cast<S64>(t) * ((b00 ? gx : 0) + (b10 ? fx : 0))) >> 16;
      const S64 a1 = (static_cast<S64>(t) * ((b01 ? gx : 0) + (b11 ? fx : 0))) >> 16;
      const U32 A = static_cast<U32>((gy * a0 + fy * a1) >> 16);
      row[xx] = T_NAV_SMX_colBlend(row[xx], lane(s_SoundmeshNeonLookupRed), lane(s_SoundmeshNeonLookupGreen),
                                   lane(s_SoundmeshNeonLookupBlue), A);
    }
  }
}

}  // namespace

void vPutRotatedSMX_V2(BITMAP* pDest, const IMAGE32* pRaster, double dAngle, S32 s32ScreenClipXLeft,
                       S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth, S32 s32ScreenClipHeight,
                       const T_NAV_SMX_DEPTH_FRAME* pFrame) {
  s_vDepthBlit(pDest, pRaster, dAngle, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
               s32ScreenClipHeight, pFrame, s32ScreenClipXLeft + s32ScreenClipWidth / 2,
               s32ScreenClipYBottom + s32ScreenClipHeight / 2);
}

void vPutRotatedSMX(BITMAP* pDest, const IMAGE32* pRaster, const POINT* pptAnchor, const POINT* pptRotCenter,
                    double dAngle, S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth,
                    S32 s32ScreenClipHeight) {
  if (pRaster == nullptr || pptAnchor == nullptr || pptRotCenter == nullptr) return;
  // Frame rows 1 to the height become raster rows 0 to height - 1 in the blit, which is the full
  // raster.
  const T_NAV_SMX_DEPTH_FRAME frame{0,
                                    pRaster->s32Width - 1,
                                    1,
                                    pRaster->s32Height,
                                    static_cast<double>(pptRotCenter->x),
                                    static_cast<double>(pptRotCenter->y),
                                    U_MAPGENERATOR_s32GetSoundmeshTransparencyColorIndex()};
  s_vDepthBlit(pDest, pRaster, dAngle, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth,
               s32ScreenClipHeight, &frame, pptAnchor->x, pptAnchor->y);
}

namespace {
// nPixelsPerMMM is pixels per 2^20 metres: 1,000 m at 65,536 is 62.5 and rounds to 63. Above
// 65,536 the scale is cut to a multiple of 16, so 100,007 acts as 100,000.
S64 s_s64SmxPixels(S64 s64Metres, S32 nPixelsPerMMM) {
  s64Metres = std::clamp<S64>(s64Metres, -(S64{1} << 31), S64{1} << 31);  // no product past 63 bits
  if (nPixelsPerMMM > 65536) return (s64Metres * 16 * (nPixelsPerMMM / 16) + 0x80000) >> 20;
  return (s64Metres * nPixelsPerMMM + 0x80000) >> 20;
}
S32 s_s32Clamp(S64 v) { return static_cast<S32>(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

void U_NAV_vConvertMMToPixelSMX(POINT* pPoint, S32 nPixelsPerMMM, S32 offsetX, S32 offsetY) {
  if (pPoint == nullptr) return;
  pPoint->x = s_s32Clamp(s_s64SmxPixels(pPoint->x, nPixelsPerMMM) + offsetX);
  pPoint->y = s_s32Clamp(s_s64SmxPixels(pPoint->y, nPixelsPerMMM) + offsetY);
}

void U_NAV_vConvertMMToPixelSMXRotation(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, S32 nPixelsPerMMM,
                                        S32 offsetX, S32 offsetY) {
  if (pPoint == nullptr) return;
  // Above 65,536 pixels per 2^20 m the point is taken x16 (and the scale / 16) before turning.
  const bool bPre = nPixelsPerMMM > 65536;
  S64 x = pPoint->x, y = pPoint->y;
  // The turn gives whole units, so it works in sixteenths of a metre here. Up to 65,536 a metre is
  // at most 1/16 pixel and needs no finer unit.
  if (bPre) x *= 16, y *= 16;
  if (pRotContext != nullptr) U_NAV_vRotatePoint64(pRotContext, &x, &y);
  const S64 ppm = bPre ? nPixelsPerMMM / 16 : nPixelsPerMMM;
  pPoint->x = s_s32Clamp(((x * ppm + 0x80000) >> 20) + offsetX);
  pPoint->y = s_s32Clamp(((y * ppm + 0x80000) >> 20) + offsetY);
}

void vPutRotatedBT(BITMAP* pDest, const IMAGE32* pRaster, double dAngle, S32 s32ScreenClipXLeft,
                   S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth, S32 s32ScreenClipHeight,
                   const T_NAV_SMX_BT_FRAME* pFrame) {
  if (!s_bUsable(pDest, pRaster) || pFrame == nullptr || !pFrame->bValidBT || !std::isfinite(dAngle)) return;
  const double s = pFrame->dScale, cu = pFrame->dScrCenterPixX, cv = pFrame->dScrCenterPixY;
  if (!std::isfinite(s) || s <= 1.0 / 65536.0 || s > FAR || !std::isfinite(cu) || !std::isfinite(cv) ||
      std::fabs(cu) > FAR || std::fabs(cv) > FAR)
    return;
  const S32 w = pRaster->s32Width, h = pRaster->s32Height;
  const U32 t = std::min<U32>(pFrame->u16BTTransparency, 256);
  // For index 3 this is 40. Only that exact level is no-data; 41 to 47 still draw entry 3.
  const S64 noData = (static_cast<S64>(pFrame->s32BTTransparentColorIndex) + 2) * 8;
  const bool bRotated = std::fabs(dAngle) > NEAREST_LIMIT;
  const double c = bRotated ? std::cos(dAngle) : 1.0, sn = bRotated ? std::sin(dAngle) : 0.0;
  const S32 cx = s32ScreenClipXLeft + s32ScreenClipWidth / 2, cy = s32ScreenClipYBottom + s32ScreenClipHeight / 2;
  double x[4], y[4];
  const double cu4[4] = {0.0, w - 1.0, 0.0, w - 1.0}, cv4[4] = {0.0, 0.0, h - 1.0, h - 1.0};
  for (int i = 0; i < 4; i++) {
    const double du = cu4[i] - cu, dv = cv4[i] - cv;
    // Dividing by s turns cells into pixels: at s = 0.5 a cell 10 from the centre lands 20 pixels
    // away.
    x[i] = cx + (du * c - dv * sn) / s;
    y[i] = cy + (du * sn + dv * c) / s;
  }
  Box b{};
  if (!s_bBox(pDest, x, y, s32ScreenClipXLeft, s32ScreenClipYBottom, s32ScreenClipWidth, s32ScreenClipHeight, &b)) return;
  Walk wk{};
  if (!s_bWalk(cu, cv, c, sn, s, cx, cy, b.x0, b.y0, &wk)) return;
  const U8* raster = static_cast<const U8*>(pRaster->data);
  // level has to be 16 to 255, giving entries 0 to 29; a lower one would wrap below zero in
  // unsigned arithmetic.
  const auto draw = [&](COLOR* p, U32 level) {
    const T_NAV_SMX_CLR& e = pFrame->BTColor[(level >> 3) - 2];
    if (t == 256)
      *p = static_cast<COLOR>(((e.r & 0xF8u) << 8) | ((e.g & 0xFCu) << 3) | (e.b >> 3));
    else
      *p = T_NAV_SMX_colBlend(*p, e.r, e.g, e.b, t);
  };
  const bool bBilinear = s < 1.0;
  for (S32 yy = b.y0; yy < b.y1; yy++) {
    COLOR* row = s_pRow(pDest, yy);
    S64 U = wk.u + static_cast<S64>(yy - b.y0) * wk.rowU, V = wk.v + static_cast<S64>(yy - b.y0) * wk.rowV;
    for (S32 xx = b.x0; xx < b.x1; xx++, U += wk.colU, V += wk.colV) {
      if (!bBilinear) {
        const S64 col = (U + 0x7FFF) >> 16, rw = (V + 0x7FFF) >> 16;
        if (col < 0 || col >= w || rw < 0 || rw >= h) continue;
        const U32 level = raster[rw * w + col];
        if (level != noData && level >= 16) draw(&row[xx], level);
        continue;
      }
      const S64 col0 = U >> 16, row0 = V >> 16;
      if (col0 < 0 || col0 >= w - 1 || row0 < 0 || row0 >= h - 1) continue;
      const U8* p0 = raster + row0 * w + col0;
      const S64 L00 = p0[0], L10 = p0[1], L01 = p0[w], L11 = p0[w + 1];
      // One no-data corner drops the pixel, because averaging that level in would produce a false
      // one. The depth blit fades at such edges instead.
      if (L00 == noData || L10 == noData || L01 == noData || L11 == noData) continue;
      S64 level = L00;
      // Not needed when all four levels select the same entry, since their average would select it
      // as well.
      if (!((L00 >> 3) == (L10 >> 3) && (L00 >> 3) == (L01 >> 3) && (L00 >> 3) == (L11 >> 3))) {
        const S64 fx = U & 0xFFFF, fy = V & 0xFFFF, gx = 65536 - fx, gy = 65536 - fy;
        // The first shift leaves 6 fraction bits, the row weight adds 16, and the shift by 22
        // removes them, rounding an exact half down. Levels 16 on the left and 24 on the right
        // give 20 at the midpoint, which is entry 0.
        level = (gy * ((fx * L10 + gx * L00 + 511) >> 10) + fy * ((fx * L11 + gx * L01 + 511) >> 10) + 0x1FFFFF) >> 22;
      }
      if (level > 15 && level < 256) draw(&row[xx], static_cast<U32>(level));
    }
  }
}
