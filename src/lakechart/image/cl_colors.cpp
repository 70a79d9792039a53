// Depth colours and palettes.
#include "lakechart/image/cl_colors.h"

#include <cstdio>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/image/cl_tiles.h"

// These globals carry the settings to ConvertSkerrColors, DepthColor and GetTileElevAtPoint, so
// they must be set before a tile is converted and stay put until the image is done.
int ShowDepthColors = 1, ShowContourLines = 0, HighlightDepth = 0, HighlightDepthRange = 0;
int ShowHazardAreas = 0, HazardDepth = 0, DepthFactor = 1, DepthOffset = 0;
U32 g_eLayerType = 0;
int g_bRenderingOverlay = 0;
U32 g_eUnitType = 0;

namespace {

constexpr U32 HIGHLIGHT_BGR = 0x08u << 16 | 243u << 8 | 0u;  // red 8, green 243, blue 0
constexpr U32 PLAIN_WATER_BGR = 180u << 16 | 180u << 8 | 255u;
constexpr U32 FIXED_PLAIN_BGR = 255u << 16 | 124u << 8 | 82u;  // red 255, green 124, blue 82

// Includes the reserved byte, so a comparison with a full word also demands that this byte
// matches.
U32 word(const CL_RGBQUAD& q) {
  return static_cast<U32>(q.rgbBlue) | static_cast<U32>(q.rgbGreen) << 8 | static_cast<U32>(q.rgbRed) << 16 |
         static_cast<U32>(q.rgbReserved) << 24;
}
// Also overwrites the reserved byte, which becomes 0 for a colour below 2^24.
void put(CL_RGBQUAD& q, U32 bgr) {
  q.rgbBlue = static_cast<U8>(bgr);
  q.rgbGreen = static_cast<U8>(bgr >> 8);
  q.rgbRed = static_cast<U8>(bgr >> 16);
  q.rgbReserved = static_cast<U8>(bgr >> 24);
}

bool overlayKeyed() { return g_bRenderingOverlay != 0 && g_eLayerType == 2; }

// Turns a depth into a blue shade: the deeper the water, the less red and green. DepthFactor 1 to
// 4 multiplies the depth by 4, 3, 2 or 1, and larger factors divide it. Depth 10 at factor 1 gives
// v = 40 and c = 255 - 80 = 175.
U32 shade(int m) {
  int v;
  if (DepthFactor <= 3) v = m * (5 - DepthFactor);
  else if (DepthFactor == 4) v = m;
  else v = m / (DepthFactor - 3);
  v = v / 2 * 2;
  // Stops c at 1. Without the cap, deep water would wrap round to light shades again.
  if (v > 127) v = 127;
  // The double remainder keeps c within 0-255 for negative depths too.
  const int c = ((255 - 2 * v) % 256 + 256) % 256;
  return static_cast<U32>(c) << 16 | static_cast<U32>(c) << 8 | 255u;
}

}  // namespace

// The order of the tests sets the priority: highlight, overlay key, shade, plain water. With a
// range the comparison is strict: highlight 10 and range 2 mark a band of 8 to 10 but not one of 4
// to 8. Without a range the highlight needs shades to be on, and the depth must equal h or lie
// strictly inside the band. A highlight of 0 means none.
U32 DepthColor(int mn, int mx, int h, int r, int on) {
  if (h != 0 && ((r != 0 && mn < h + r && mx > h - r) || (r == 0 && on != 0 && mn == h && mx == h) ||
                 (r == 0 && on != 0 && mn < h && h < mx)))
    return HIGHLIGHT_BGR;
  if (overlayKeyed()) return CL_KEY_COLOR_BGR;
  if (on != 0) return shade((mn + mx) / 2);
  return PLAIN_WATER_BGR;
}

U32 ColorOfDepth(int depth) { return shade(depth); }

// Rewrites the palette in place, which recolours the tile without touching its pixels. Run it once
// per palette: the shades it writes have blue 255 and could be taken for depth codes on a second
// pass.
int ConvertSkerrColors(int count, CL_RGBQUAD* palette) {
  if (g_eLayerType == 3) return 1;
  if (count > 256) count = 256;
  const CL_PARAMS& p = g_ClParams;
  for (int i = 0; i < count; i++) {
    CL_RGBQUAD& q = palette[i];
    if (g_bRenderingOverlay != 0 && q.rgbReserved == 1) {
      put(q, CL_KEY_COLOR_BGR);
      continue;
    }
    const U32 w = word(q);
    // Both words are fixed codes with reserved byte 0. They are replaced by configured colours, or
    // by the key colour where the overlay is keyed.
    if (w == 0x0000F0F0u || w == 0x000080FBu) {
      put(q, overlayKeyed() ? CL_KEY_COLOR_BGR : (w == 0x0000F0F0u ? p.StandardResColor : p.DadovaColor));
      continue;
    }
    // Blue 254 or 255 marks a depth code, except together with full red and green, so that white
    // stays an ordinary colour.
    const bool depthCode = (q.rgbBlue == 254 || q.rgbBlue == 255) && !(q.rgbGreen == 255 && q.rgbRed == 255);
    if (!depthCode) {
      if (g_bRenderingOverlay != 0 && (g_eLayerType == 1 || g_eLayerType == 2) && (w & 0xFFFFFFu) != FIXED_PLAIN_BGR)
        put(q, CL_KEY_COLOR_BGR);
      continue;
    }
    // Red is the low byte and green the high byte of a symbol biased by 32768: red 5 and green 128
    // give symbol 5.
    const int symbol = q.rgbRed + q.rgbGreen * 256 - 32768;
    int d1 = 0, d2 = 0;
    if (!ClSymbolDepths(symbol, &d1, &d2)) continue;
    const int a = d1 + DepthOffset;
    const U32 offsetColour = overlayKeyed() ? CL_KEY_COLOR_BGR : p.DepthOffsetColor;
    // A second depth makes the entry a band between two depths; without one it is a single depth,
    // handled below as a contour line.
    if (d2 != 0) {
      const int b = d2 + DepthOffset;
      if (a < 0 || b < 0) put(q, offsetColour);
      else if (ShowHazardAreas != 0 && (a < HazardDepth || b < HazardDepth)) put(q, p.HazardDepthColor);
      else put(q, DepthColor(a, b, HighlightDepth, HighlightDepthRange, ShowDepthColors));
    } else if (ShowContourLines == 0) {
      if (a < 0) put(q, offsetColour);
      else if (ShowHazardAreas != 0 && a < HazardDepth) put(q, p.HazardDepthColor);
      else put(q, DepthColor(a, a, HighlightDepth, HighlightDepthRange, ShowDepthColors));
    } else {
      if (HighlightDepth != 0 && a == HighlightDepth && HighlightDepthRange == 0) put(q, HIGHLIGHT_BGR);
      else if (a < 0) put(q, p.DepthOffsetColor);
      else if (ShowContourLines > 1 && a % (ShowContourLines - 1) != 0)
        put(q, DepthColor(a, a, HighlightDepth, HighlightDepthRange, ShowDepthColors));
      else put(q, 0);
    }
  }
  return 1;
}

// Returns 0 outside the tile or where no depth applies, 1 for a band or an uncoded colour, and 2
// for a single depth. An uncoded colour leaves the text empty. The depth codes must still be in
// the palette, so call it before ConvertSkerrColors. A null text requires textLength 0.
int GetTileElevAtPoint(int x, int y, const CL_TILE* tile, CL_RGBQUAD* colour, char* text, int textLength) {
  if (text != nullptr && textLength > 0) text[0] = '\0';
  if (tile == nullptr || x < 0 || y < 0 || x >= tile->width || y >= tile->height) return 0;
  const CL_RGBQUAD q = tile->palette[tile->pixels[static_cast<size_t>(y) * tile->width + x]];
  if (colour != nullptr) *colour = q;
  const U32 w = word(q);
  const bool depthCode = (q.rgbBlue == 254 || q.rgbBlue == 255) && !(q.rgbGreen == 255 && q.rgbRed == 255);
  if (!depthCode) {
    if (w == 0x000080FBu || (w & 0xFFFFFFu) == (g_ClParams.StandardResColor & 0xFFFFFFu) || w == 0x0000F0F0u) return 0;
    return 1;
  }
  int d1 = 0, d2 = 0;
  if (!ClSymbolDepths(q.rgbRed + q.rgbGreen * 256 - 32768, &d1, &d2)) return 0;
  const char* label = Dbug != 0 ? (q.rgbBlue == 254 ? "(SR)" : "(PM)") : "";
  int a = d1 + DepthOffset, b = d2 + DepthOffset;
  // Depths raised above the surface by the offset count as 0: a band of 3 to 8 with offset -5
  // reads "0 to 3 feet". If both ends become 0, the single form is used.
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  if (d2 != 0) {
    if (a != b) std::snprintf(text, static_cast<size_t>(textLength), "%i to %i feet %s", a, b, label);
    else std::snprintf(text, static_cast<size_t>(textLength), "%i feet %s", a, label);
    return 1;
  }
  std::snprintf(text, static_cast<size_t>(textLength), "%i feet %s", a, label);
  return 2;
}

void ClSetLayerType(U32 u32Type) { g_eLayerType = u32Type; }
void SetOverlayInProgressSF(int nOn) { g_bRenderingOverlay = nOn; }
void ClSetUnitType(U32 u32Unit) { g_eUnitType = u32Unit; }
void SetShowContourLines(int n) { ShowContourLines = n; }
void SetShowDepthColors(int flag) { ShowDepthColors = flag; }
void SetHighlightDepth(int depth) { HighlightDepth = depth; }

int GetPaletteIndexForColor(U32 colour, const CL_TILE* t) {
  const int n = t->paletteCount < 0 ? 0 : (t->paletteCount > 256 ? 256 : t->paletteCount);
  for (int i = 0; i < n; i++) {
    const CL_RGBQUAD& q = t->palette[i];
    const U32 bgr = q.rgbBlue | static_cast<U32>(q.rgbGreen) << 8 | static_cast<U32>(q.rgbRed) << 16;
    if (bgr == (colour & 0xFFFFFFu)) return i;
  }
  return -1;
}

void PaletteClear(ClPalette* p) { std::memset(p, 0, sizeof *p); }
void PaletteCopy(ClPalette* d, const ClPalette* s) { std::memcpy(d, s, sizeof *d); }

// Finds or appends the colour. When 256 entries are taken it returns 0 with index 0, so a caller
// that ignores the result paints with the first palette colour.
int PaletteColorAdd(ClPalette* p, U32 colour, int* index) {
  const U8 r = static_cast<U8>(colour), g = static_cast<U8>(colour >> 8), b = static_cast<U8>(colour >> 16);
  // A count out of range is treated as an empty palette before it can index the array.
  if (p->nColorCount < 0 || p->nColorCount > 256) p->nColorCount = 0;
  for (int i = 0; i < p->nColorCount; i++) {
    if (p->colors[i].ucRed == r && p->colors[i].ucGreen == g && p->colors[i].ucBlue == b) {
      *index = i;
      return 1;
    }
  }
  if (p->nColorCount >= 256) {
    *index = 0;
    return 0;
  }
  p->colors[p->nColorCount] = ClColor{r, g, b};
  *index = p->nColorCount++;
  return 1;
}

void PaletteMapInit(CL_PALETTE_MAP* map) { std::memset(map, 0, sizeof *map); }

// Remembers the index found for a source entry, which spares the palette search for later pixels.
// The map fits one pair of palettes; call PaletteMapInit when either changes.
int PaletteColorIndexGet(ClPalette* p, CL_PALETTE_MAP* map, const CL_RGBQUAD* colours, int source, int* target) {
  source &= 0xFF;
  // Target 0 is a valid index, so a separate bit tells whether the entry is known. Source 10 uses
  // bit 2 of byte 1.
  if ((map->known[source >> 3] >> (source & 7)) & 1) {
    *target = map->target[source];
    return 1;
  }
  const CL_RGBQUAD& q = colours[source];
  int index = 0;
  if (!PaletteColorAdd(p, static_cast<U32>(q.rgbRed) | static_cast<U32>(q.rgbGreen) << 8 | static_cast<U32>(q.rgbBlue) << 16,
                       &index)) {
    *target = 0;
    // The entry stays unknown after a failure, so the next pixel of this colour searches again.
    return 0;
  }
  map->target[source] = static_cast<U8>(index);
  map->known[source >> 3] = static_cast<U8>(map->known[source >> 3] | (1 << (source & 7)));
  *target = index;
  return 1;
}

void PaletteCopyFromRgbQuad(ClPalette* p, const CL_RGBQUAD* entries, int n) {
  p->nColorCount = n < 256 ? n : 256;
  for (int i = 0; i < p->nColorCount; i++) p->colors[i] = ClColor{entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue};
}

// Copies up to the smaller count and leaves the remaining entries untouched.
void PaletteCopyToRgbQuad(CL_RGBQUAD* entries, int n, const ClPalette* p) {
  const int m = n < p->nColorCount ? n : p->nColorCount;
  for (int i = 0; i < m; i++) entries[i] = CL_RGBQUAD{p->colors[i].ucBlue, p->colors[i].ucGreen, p->colors[i].ucRed, 0};
}
