// The live chart's depth overlay: palettes, window placement, resampling, colouring.
#include "livemap/u_mapgenerator_render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "livemap/u_mapgenerator.h"

// Rows of 1024 depths in counts of 1/80 m, with -1 for no value. s_vCopyRegion fills it from the
// grid; the resampling and the label search both read it, so both see the same state.
S16 (&s16LatestSmxDepthBufferV2)[1024 * 1024] = H_REGION_rMap<S16[1024 * 1024]>();

namespace {

constexpr int kN = SMX_RASTER_SIZE;
constexpr int kPaletteSlots = 32;  // storage of one palette: up to 27 colours, the end marker, spare
constexpr int kExamined = 28;      // entries the loader examines

struct Rgb {
  U8 r, g, b;
};

Union_CLR s_clr(U8 r, U8 g, U8 b, U8 a = 0) {
  Union_CLR c;
  c.cColor.r = r, c.cColor.g = g, c.cColor.b = b, c.cColor.a = a;
  return c;
}

// The palettes as built in, shallow first.
const Rgb kZrpcRed[] = {{255, 100, 0}, {255, 150, 0}, {255, 200, 0}, {255, 255, 0}, {200, 255, 50},
                        {150, 255, 100}, {50, 255, 200}, {0, 225, 255}, {0, 200, 255}, {0, 175, 255},
                        {0, 140, 255}, {0, 100, 225}, {0, 50, 225}, {0, 0, 200}, {0, 0, 150},
                        {75, 0, 150}, {120, 0, 150}, {150, 0, 150}, {200, 0, 150}, {250, 0, 200}};
const Rgb kZrpcYellow[] = {{175, 75, 0}, {200, 100, 0}, {225, 125, 0}, {255, 150, 0}, {255, 175, 0},
                           {255, 200, 0}, {255, 225, 0}, {255, 255, 0}, {200, 255, 50}, {150, 255, 100},
                           {100, 255, 150}, {50, 255, 200}, {0, 255, 255}, {0, 225, 255}, {0, 190, 255},
                           {0, 150, 255}, {0, 115, 255}, {0, 75, 255}, {0, 50, 225}, {0, 50, 175}};
const Rgb kBtDefault[] = {{0, 255, 255}, {0, 223, 255}, {0, 201, 255}, {0, 181, 209}, {0, 158, 147},
                          {0, 175, 123}, {0, 190, 100}, {0, 202, 73},  {0, 212, 50},  {92, 221, 16},
                          {145, 233, 0}, {194, 245, 0}, {251, 255, 0}, {255, 249, 0}, {255, 225, 0},
                          {255, 196, 0}, {255, 163, 0}, {255, 129, 0}, {240, 87, 0},  {208, 27, 0}};
const Rgb kYvSonar1[] = {{0, 0, 0},     {57, 0, 0},    {75, 0, 0},    {125, 0, 20},  {150, 0, 40},
                         {150, 0, 60},  {150, 0, 100}, {120, 0, 120}, {90, 0, 140},  {30, 0, 180},
                         {0, 0, 220},   {0, 0, 240},   {0, 31, 255},  {0, 47, 255},  {0, 79, 255},
                         {0, 111, 255}, {0, 127, 255}, {0, 159, 255}, {0, 175, 255}, {0, 191, 255}};
const Rgb kYvSonar2[] = {{25, 0, 20},   {41, 0, 21},   {56, 0, 30},   {86, 0, 30},    {99, 0, 40},
                         {115, 0, 40},  {141, 0, 51},  {120, 20, 50}, {100, 50, 50},  {61, 101, 30},
                         {40, 120, 21}, {0, 160, 0},   {1, 181, 39},  {1, 190, 61},   {0, 220, 100},
                         {0, 240, 121}, {1, 255, 140}, {0, 255, 180}, {1, 255, 200},  {0, 255, 210}};
const Rgb kYvSonar3[] = {{76, 0, 1},     {100, 0, 0},    {126, 0, 0},   {126, 50, 1},  {125, 70, 0},
                         {124, 100, 0},  {99, 125, 25},  {99, 150, 36}, {100, 176, 45}, {75, 225, 65},
                         {50, 255, 76},  {0, 255, 125},  {0, 255, 175}, {1, 255, 200}, {1, 255, 255},
                         {0, 225, 242},  {1, 200, 255},  {0, 150, 255}, {1, 125, 255}, {0, 100, 255}};
const Rgb kYvSonarOriginal[] = {{255, 255, 0}, {255, 231, 0}, {255, 214, 0}, {231, 188, 0},  {187, 173, 0},
                                {147, 158, 0}, {115, 180, 0}, {100, 190, 0}, {81, 198, 0},   {50, 212, 0},
                                {31, 218, 72}, {0, 233, 145}, {0, 248, 210}, {0, 255, 241},  {0, 243, 255},
                                {0, 225, 255}, {0, 206, 255}, {0, 163, 255}, {0, 140, 255},  {0, 117, 255}};
const Rgb kQsvCustom[] = {{255, 255, 125}, {255, 255, 75}, {255, 255, 0},  {255, 205, 0},  {255, 160, 0},
                          {255, 130, 0},   {245, 125, 10}, {220, 110, 37}, {200, 100, 60}, {185, 93, 71},
                          {175, 90, 80},   {160, 80, 100}, {150, 75, 110}, {125, 60, 130}, {95, 50, 160},
                          {70, 30, 190},   {10, 5, 250}};
const Rgb kQsvNoaa[] = {{115, 145, 180}, {175, 190, 215}, {255, 255, 255}};
const Rgb kQsvRedBlue[] = {{255, 0, 0},   {255, 50, 0},  {255, 75, 0},   {255, 100, 0},  {255, 125, 0},
                           {255, 150, 0}, {255, 175, 0}, {255, 200, 0},  {255, 225, 0},  {255, 250, 0},
                           {215, 255, 0}, {180, 255, 0}, {130, 255, 0},  {50, 255, 0},   {0, 225, 50},
                           {0, 180, 110}, {0, 120, 200}, {0, 90, 200},   {0, 60, 180},   {0, 25, 150}};
const Rgb kQsvBrownGreen[] = {{128, 64, 64}, {128, 128, 0}, {168, 160, 11}, {255, 128, 0},
                              {255, 255, 0}, {0, 128, 0},   {43, 213, 47}};

enum PaletteId { SHOALCRAFT_BLUE, ZRPC_RED, ZRPC_YELLOW, BT_DEFAULT, YV_SONAR1, YV_SONAR2, YV_SONAR3, YV_ORIGINAL,
                 QSV_CUSTOM, QSV_NOAA, QSV_RED_BLUE, QSV_BROWN_GREEN, PALETTE_COUNT };
Union_CLR s_aPalettes[PALETTE_COUNT][kPaletteSlots];

template <size_t N>
void s_vFill(Union_CLR (&slot)[kPaletteSlots], const Rgb (&colours)[N]) {
  // At most 27 colours, so that the end marker falls within the 28 entries s_vLoadPalette
  // examines; a palette of 28 would be rejected as having no end.
  static_assert(N >= 1 && N <= 27);
  for (size_t k = 0; k < N; k++) slot[k] = s_clr(colours[k].r, colours[k].g, colours[k].b);
  for (size_t k = N; k < kPaletteSlots; k++) slot[k].u32Color = SMX_PALETTE_END;
}

// Turns the setting's code into a storage row. Codes not listed, among them the initial setting 1,
// give SHOALCRAFT_BLUE, so no code leads outside the table.
PaletteId s_ePalette(S32 s32Palette) {
  switch (s32Palette) {
    case 2: return ZRPC_RED;
    case 3: return ZRPC_YELLOW;
    case 6: return BT_DEFAULT;
    case 8: return YV_SONAR1;
    case 9: return YV_SONAR2;
    case 10: return YV_SONAR3;
    case 11: return YV_ORIGINAL;
    case 31: return QSV_CUSTOM;
    case 32: return QSV_NOAA;
    case 33: return QSV_RED_BLUE;
    case 34: return QSV_BROWN_GREEN;
    default: return SHOALCRAFT_BLUE;
  }
}

// The module colour table of the last full update of either pane.
Union_CLR m_SoundmeshColor[SMX_COLOR_ENTRIES];
// With t depth colours the table holds them at 0 to t - 1, then transparent at t, contour at t +
// 1, highlight at t + 2 and hazard at t + 3. A palette of 20 colours gives indices 20, 21, 22 and
// 23, and 24 active entries.
S32 s32SoundmeshActiveColorNumber = 0, s32SoundmeshTransparentColorIndex = 0, s32SoundmeshContourColorIndex = 0,
    s32SoundmeshHighlightColorIndex = 0, s32SoundmeshHazardColorIndex = 0;

// Integer part of (value x 80 + 0.5).
S32 s_s32Counts(double dMetres) { return static_cast<S32>(dMetres * 80.0 + 0.5); }

void s_vLoadPalette(SMX_OVERLAY* o) {
  const Union_CLR* pSource = s_aPalettes[s_ePalette(o->m_s32SMXColorPalette)];
  S32 t = 0;
  bool bEnd = false;
  for (; t < kExamined; t++) {
    if (pSource[t].u32Color == SMX_PALETTE_END) {
      bEnd = true;
      break;
    }
    m_SoundmeshColor[t] = pSource[t];
    m_SoundmeshColor[t].cColor.a = 255;
  }
  // No end marker or an empty palette falls back to t = 0: only the four special entries remain,
  // and since the depth colour function then yields index 0, depths are drawn transparent.
  if (!bEnd || t == 0) {
    std::printf("color setup was wrong!!\n");
    t = 0;
  }
  m_SoundmeshColor[t].u32Color = 0;
  m_SoundmeshColor[t + 1] = U_MAPGENERATOR_ContourColor(o->m_s32ContourLineColor);
  m_SoundmeshColor[t + 2] = U_MAPGENERATOR_HighlightColor(o->m_s32HighlightColor);
  m_SoundmeshColor[t + 3] = U_MAPGENERATOR_HazardColor(o->m_s32ShallowWaterColor);
  s32SoundmeshTransparentColorIndex = t;
  s32SoundmeshContourColorIndex = t + 1;
  s32SoundmeshHighlightColorIndex = t + 2;
  s32SoundmeshHazardColorIndex = t + 3;
  s32SoundmeshActiveColorNumber = t + 4;
  // m_dTransparency acts as opacity: 1.0 gives alpha 255, 0.5 gives 127, and the result is clamped
  // to 0 to 255. The loops below leave out the transparent entry t so that it stays all zero.
  const int opacity = static_cast<int>(o->m_dTransparency * 255.0);
  const U8 a = static_cast<U8>(std::clamp(opacity, 0, 255));
  for (S32 k = 0; k < s32SoundmeshActiveColorNumber; k++)
    if (k != t) m_SoundmeshColor[k].cColor.a = a;
  for (S32 k = 0; k < s32SoundmeshActiveColorNumber; k++)
    if (k != t) o->m_SoundmeshColor[k] = m_SoundmeshColor[k];
  o->m_SoundmeshColor[t].u32Color = 0;
  o->s32SoundmeshActiveColorNumber = s32SoundmeshActiveColorNumber;
  o->s32SoundmeshTransparentColorIndex = t;
  o->s32SoundmeshContourColorIndex = t + 1;
  o->s32SoundmeshHighlightColorIndex = t + 2;
  o->s32SoundmeshHazardColorIndex = t + 3;
  o->s32SoundmeshInvalidColorIndex = 0;
  o->u16SoundmeshTransparency = static_cast<U16>(a > 248 ? 256 : a);
}

// Step 4 of the raster update: any setting differing from its in-use copy copies them all.
bool s_bSettingsChanged(SMX_OVERLAY* o) {
  // Doubles are compared with a tolerance against the copy in use, not the last value set. Small
  // steps therefore add up: three steps of 0.0004 reach 0.0012 and count as a change.
  const auto far = [](double a, double b) { return std::fabs(a - b) >= 0.001; };
  const bool bChanged =
      o->m_bHighlightDepth != o->m_bHighlightDepthInUse || o->m_bShallowWaterHighlight != o->m_bShallowWaterHighlightInUse ||
      o->m_bContours != o->m_bContoursInUse || o->m_s32ContourLineColor != o->m_s32ContourLineColorInUse ||
      o->m_s32HighlightColor != o->m_s32HighlightColorInUse ||
      o->m_s32ShallowWaterColor != o->m_s32ShallowWaterColorInUse ||
      o->m_s32SMXDepthShadingOn != o->m_s32SMXDepthShadingOnInUse ||
      o->m_s32SMXColorPalette != o->m_s32SMXColorPaletteInUse ||
      o->m_bWaterLevelOffsetOn != o->m_bWaterLevelOffsetOnInUse ||
      far(o->m_dHighlightDepthMin, o->m_dHighlightDepthMinInUse) ||
      far(o->m_dHighlightDepthMax, o->m_dHighlightDepthMaxInUse) ||
      far(o->m_dShallowWaterHighlightMax, o->m_dShallowWaterHighlightMaxInUse) ||
      far(o->m_dRangeMin, o->m_dRangeMinInUse) || far(o->m_dRangeMax, o->m_dRangeMaxInUse) ||
      far(o->m_dContourSpacing, o->m_dContourSpacingInUse) ||
      far(o->m_dWaterLevelOffset, o->m_dWaterLevelOffsetInUse) ||
      std::fabs(o->m_dTransparency - o->m_dTransparencyInUse) > 0.01;
  if (!bChanged) return false;
  // All copies are taken together, so a later call compares with one consistent set. A setting
  // added to the test above needs its copy here too, or later updates would keep redrawing in
  // full.
  o->m_bHighlightDepthInUse = o->m_bHighlightDepth;
  o->m_bShallowWaterHighlightInUse = o->m_bShallowWaterHighlight;
  o->m_bContoursInUse = o->m_bContours;
  o->m_s32ContourLineColorInUse = o->m_s32ContourLineColor;
  o->m_s32HighlightColorInUse = o->m_s32HighlightColor;
  o->m_s32ShallowWaterColorInUse = o->m_s32ShallowWaterColor;
  o->m_s32SMXDepthShadingOnInUse = o->m_s32SMXDepthShadingOn;
  o->m_s32SMXColorPaletteInUse = o->m_s32SMXColorPalette;
  o->m_bWaterLevelOffsetOnInUse = o->m_bWaterLevelOffsetOn;
  o->m_dHighlightDepthMinInUse = o->m_dHighlightDepthMin;
  o->m_dHighlightDepthMaxInUse = o->m_dHighlightDepthMax;
  o->m_dShallowWaterHighlightMaxInUse = o->m_dShallowWaterHighlightMax;
  o->m_dRangeMinInUse = o->m_dRangeMin;
  o->m_dRangeMaxInUse = o->m_dRangeMax;
  o->m_dContourSpacingInUse = o->m_dContourSpacing;
  o->m_dWaterLevelOffsetInUse = o->m_dWaterLevelOffset;
  o->m_dTransparencyInUse = o->m_dTransparency;
  return true;
}

// The window's half-height (degrees of latitude) and half-width (of longitude) at a scale.
void s_vHalfSizes(const SMX_OVERLAY* o, double dScale2, double* h, double* w) {
  *h = dScale2 * 799.0 * 8.99462786704589e-06;
  *w = dScale2 * 799.0 / (std::cos(o->dChartCenterLat * M_PI / 180.0) * 111177.4733520388);
}

// Window placement; true when the window was placed or moved in this call.
bool s_bPlaceWindow(SMX_OVERLAY* o, double left, double bottom, double right, double top) {
  const U32 u32Seq = ZrShmGrid.u32SequencyNo.load();
  double h = 0.0, w = 0.0;
  bool bPlaced = false;
  // A new scale, or a surface more than 8 updates ahead of the last drawn one, places the window
  // afresh: with 10 drawn last, 18 does not trigger this and 19 does.
  if (std::fabs(o->dLastScale2 - o->dScale2) > 0.001 || u32Seq > o->u32SequencyNoLast + 8u) {
    o->dLastScale2 = o->dScale2;
    s_vHalfSizes(o, o->dScale2, &h, &w);
    // At a scale up to 0.64 the window follows the chart centre, held inside the surface; if it is
    // larger than the surface, the outer min wins. Above that scale the window is centred on the
    // whole surface.
    if (o->dScale2 <= 0.64) {
      o->dOverlayCenterLat = std::min(std::max(o->dChartCenterLat, bottom + h), top - h);
      o->dOverlayCenterLong = std::min(std::max(o->dChartCenterLong, left + w), right - w);
    } else {
      o->dOverlayCenterLat = (top + bottom) / 2.0;
      o->dOverlayCenterLong = (right + left) / 2.0;
    }
    bPlaced = true;
  } else if (o->dLastScale2 < 0.64) {
    // The scale is unchanged, so only panning matters. The window is moved when the pane reaches
    // past one of its sides while the surface still extends beyond that side by more than 1e-06
    // degrees; at the surface's edge a move would gain nothing.
    int ex = 0, ey = 0;
    U_MAPGENERATOR_vPaneHalfExtents(o->s32ScreenW, o->s32ScreenH, o->dChartRot, &ex, &ey);
    // Adding 1600 before the cast rounds moderately negative values correctly: -2.3 becomes
    // 1598.2, then 1598, then -2, where a plain cast of -2.3 + 0.5 would give -1. A value that is
    // not finite cannot be cast to int, so it becomes 0.
    const auto round = [](double v) {
      return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e6, 1.0e6) + 1600.5) - 1600 : 0;
    };
    const int cx = round((o->dChartCenterLong - o->dLongMin) * 1600.0 / (o->dLongMax - o->dLongMin));
    const int cy = round((o->dLatMax - o->dChartCenterLat) * 1600.0 / (o->dLatMax - o->dLatMin));
    if ((cx - ex < 0 && o->dLongMin - left > 1e-06) || (cx + ex > 1600 && right - o->dLongMax > 1e-06) ||
        (cy - ey < 0 && top - o->dLatMax > 1e-06) || (cy + ey > 1600 && o->dLatMin - bottom > 1e-06)) {
      // Uses the scale the window was placed with, since dScale2 may differ from it by up to 0.001
      // without passing the first test.
      s_vHalfSizes(o, o->dLastScale2, &h, &w);
      o->dOverlayCenterLat = std::min(std::max(o->dChartCenterLat, bottom + h), top - h);
      o->dOverlayCenterLong = std::min(std::max(o->dChartCenterLong, left + w), right - w);
      bPlaced = true;
    }
  }
  if (bPlaced) {
    o->dLatMax = o->dOverlayCenterLat + h;
    o->dLatMin = o->dOverlayCenterLat - h;
    o->dLongMin = o->dOverlayCenterLong - w;
    o->dLongMax = o->dOverlayCenterLong + w;
    // Grid coordinates of the window's top left corner, negative when the window starts outside
    // the surface. Y is measured from the top because grid rows run southward.
    o->dIGrid2BaseX = (o->dLongMin - left) * 1023.0 / (right - left);
    o->dIGrid2BaseY = (top - o->dLatMax) * 1023.0 / (top - bottom);
    // Min at kN and max at 0 mark an empty frame. The raster update takes this as a request for a
    // full redraw, which is how a move made in a frequent call reaches the next drawing call.
    o->s32FrameMinX = o->s32FrameMinY = kN;
    o->s32FrameMaxX = o->s32FrameMaxY = 0;
  }
  o->dScrCenterPixX = (o->dChartCenterLong - o->dLongMin) * 1599.0 / (o->dLongMax - o->dLongMin);
  o->dScrCenterPixY = (o->dChartCenterLat - o->dLatMin) * 1599.0 / (o->dLatMax - o->dLatMin);
  return bPlaced;
}

// Copies grid cells [x][y] of the region (max exclusive) into the latest-depth buffer.
void s_vCopyRegion(int x0, int x1, int y0, int y1) {
  // The grid is indexed [x][y] and the latest-depth buffer by rows, so the copy transposes. The
  // callers keep both ranges within 1 to 1023.
  S16(*pDepth)[ZRSHM_CELLS] = ZRSHM_pCurrentDepth();
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) s16LatestSmxDepthBufferV2[y * 1024 + x] = pDepth[x][y];
}

// The integer part of a grid coordinate, held just outside the grid (where there is no value).
inline int s_cell(double g) { return g < -2.0 ? -2 : g > 1026.0 ? 1026 : static_cast<int>(g); }

// A latest-depth value; outside the grid no value.
inline S32 s_latest(int iy, int ix) {
  // s_cell yields at least -2 and at most 1026, so even the + 1 neighbour of a far-off coordinate
  // ends here as -1 instead of indexing past the buffer.
  if (ix < 0 || iy < 0 || ix > 1023 || iy > 1023) return -1;
  return s16LatestSmxDepthBufferV2[iy * 1024 + ix];
}

}  // namespace

void U_MAPGENERATOR_vPaneHalfExtents(S32 s32W, S32 s32H, double dRot, int* pEx, int* pEy) {
  const int hw = s32W / 2, hh = s32H / 2;
  const double s = std::sin(dRot), c = std::cos(dRot);
  const auto half = [](double v) { return static_cast<int>(v + 0.5); };
  *pEx = std::max({hw, half(s * hw - c * hh), half(-s * hw - c * hh), half(s * hw + c * hh), half(c * hh - s * hw)});
  *pEy = std::max({hh, half(c * hw + s * hh), half(s * hh - c * hw), half(c * hw - s * hh), half(-c * hw - s * hh)});
}

// Code 4 has a second effect: the colouring step then draws lines in the depth colour and not in
// this white. Code 1, the initial setting, falls to black. Alpha is 0 here and is set by
// s_vLoadPalette.
Union_CLR U_MAPGENERATOR_ContourColor(S32 s32Code) {
  switch (s32Code) {
    case 2: return s_clr(192, 192, 192);
    case 3: return s_clr(0, 162, 232);
    case 4: return s_clr(255, 255, 255);
    default: return s_clr(0, 0, 0);
  }
}
Union_CLR U_MAPGENERATOR_HighlightColor(S32 s32Code) {
  return s32Code == 1 ? s_clr(8, 243, 0) : s32Code == 2 ? s_clr(150, 0, 80) : s_clr(0, 0, 0);
}
Union_CLR U_MAPGENERATOR_HazardColor(S32 s32Code) {
  return s32Code == 1 ? s_clr(236, 0, 5) : s32Code == 2 ? s_clr(248, 184, 32) : s_clr(0, 0, 0);
}

Union_CLR* U_MAPGENERATOR_pDepthPalette(S32 s32Palette) { return s_aPalettes[s_ePalette(s32Palette)]; }

// Must run before the first drawing: the loader needs filled palettes, and the depth buffer must
// start at -1, because a 0 would not count as a missing value.
void U_MAPGENERATOR_vInitSoundmeshRendering(void) {
  Rgb blue[20];
  for (int k = 0; k < 20; k++) {
    // A ramp from white to full blue: k = 0 gives 255, k = 10 gives 255 * 9 / 19 = 120.8, rounded
    // to 121, and k = 19 gives 0.
    const U8 v = static_cast<U8>(std::lround(255.0 * (19 - k) / 19.0));
    blue[k] = {v, v, 255};
  }
  s_vFill(s_aPalettes[SHOALCRAFT_BLUE], blue);
  s_vFill(s_aPalettes[ZRPC_RED], kZrpcRed);
  s_vFill(s_aPalettes[ZRPC_YELLOW], kZrpcYellow);
  s_vFill(s_aPalettes[BT_DEFAULT], kBtDefault);
  s_vFill(s_aPalettes[YV_SONAR1], kYvSonar1);
  s_vFill(s_aPalettes[YV_SONAR2], kYvSonar2);
  s_vFill(s_aPalettes[YV_SONAR3], kYvSonar3);
  s_vFill(s_aPalettes[YV_ORIGINAL], kYvSonarOriginal);
  s_vFill(s_aPalettes[QSV_CUSTOM], kQsvCustom);
  s_vFill(s_aPalettes[QSV_NOAA], kQsvNoaa);
  s_vFill(s_aPalettes[QSV_RED_BLUE], kQsvRedBlue);
  s_vFill(s_aPalettes[QSV_BROWN_GREEN], kQsvBrownGreen);
  U_MAPGENERATOR_vFillBTPalettes();
  U_MAPGENERATOR_vUpdateBTBHColorPallette(nullptr);
  U_MAPGENERATOR_vUpdateBTVegColorPallette(nullptr);
  std::fill(std::begin(s16LatestSmxDepthBufferV2), std::end(s16LatestSmxDepthBufferV2), static_cast<S16>(-1));
}

BOOLEAN U_MAPGENERATOR_bInitSmxOverlay(SMX_OVERLAY* o, char* pSmxData) {
  if (o == nullptr || pSmxData == nullptr) return FALSE;
  // The pointer itself is kept: the buffer needs kN * kN bytes and must live as long as the
  // overlay is drawn into.
  o->ps32SoundmeshBuffer = pSmxData;
  o->u32SequencyNoLast = 0;
  // The in-use copies start with values that differ from the settings, so the first drawing update
  // sees a change and redraws in full, which loads the colour table and replaces the range counts
  // set here.
  o->m_dRangeMin = 0.0, o->m_dRangeMinInUse = 99.0;
  o->m_dRangeMax = 30.0, o->m_dRangeMaxInUse = 99.0;
  o->m_s32RangeMin = 200, o->m_s32RangeMax = 1200;
  o->m_dContourSpacing = 1.0, o->m_dContourSpacingInUse = 99.0;
  o->m_dWaterLevelOffset = 0.0, o->m_dWaterLevelOffsetInUse = 99.0;
  o->m_dTransparency = 1.0, o->m_dTransparencyInUse = -99.0;
  o->m_bContours = 1, o->m_bContoursInUse = 0;
  o->m_s32ContourLineColor = 1, o->m_s32ContourLineColorInUse = 0;
  o->m_bWaterLevelOffsetOn = 0, o->m_bWaterLevelOffsetOnInUse = 1;
  o->m_bHighlightDepth = 0, o->m_bHighlightDepthInUse = 1;
  o->m_s32HighlightColor = 1, o->m_s32HighlightColorInUse = 0;
  o->m_bShallowWaterHighlight = 0, o->m_bShallowWaterHighlightInUse = 1;
  o->m_s32ShallowWaterColor = 0;
  o->m_s32SMXColorPalette = 1, o->m_s32SMXColorPaletteInUse = 0;
  o->m_s32SMXDepthShadingOn = 1, o->m_s32SMXDepthShadingOnInUse = 0;
  o->m_dHighlightDepthMin = 0.0, o->m_dHighlightDepthMax = 0.0;
  o->m_dHighlightDepthMinInUse = 99.0, o->m_dHighlightDepthMaxInUse = 99.0;
  o->m_s32HighlightDepthMin = 99, o->m_s32HighlightDepthMax = 99;
  o->m_dShallowWaterHighlightMax = 0.0, o->m_dShallowWaterHighlightMaxInUse = 99.0;
  o->m_s32ShallowWaterHighlightMax = 99;
  U_MAPGENERATOR_bInitLabelCellGrid(o);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bGetSoundmeshBoundary(double* dLeftLon, double* dBottomLat, double* dRightLon,
                                             double* dTopLat) {
  // The outputs are written only when the surface is valid; otherwise they keep the caller's
  // values. This function takes the mutex itself, and the resampling calls it before its own lock.
  // The extremes of the three points give the box whatever their order.
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  if (ZrShmGrid.bValid.load()) {
    *dLeftLon = std::min({ZrShmGrid.dLong[0], ZrShmGrid.dLong[1], ZrShmGrid.dLong[2]});
    *dRightLon = std::max({ZrShmGrid.dLong[0], ZrShmGrid.dLong[1], ZrShmGrid.dLong[2]});
    *dBottomLat = std::min({ZrShmGrid.dLat[0], ZrShmGrid.dLat[1], ZrShmGrid.dLat[2]});
    *dTopLat = std::max({ZrShmGrid.dLat[0], ZrShmGrid.dLat[1], ZrShmGrid.dLat[2]});
  }
  L_MUTEX_Unlock(RES_SMX_BUFFER);
  return ZrShmGrid.bValid.load();
}

S32 U_MAPGENERATOR_s32GetSoundmeshActiveColorNum(void) { return s32SoundmeshActiveColorNumber; }
S32 U_MAPGENERATOR_s32GetSoundmeshTransparencyColorIndex(void) { return s32SoundmeshTransparentColorIndex; }
Union_CLR* U_MAPGENERATOR_pGetSoundmeshColor(void) { return m_SoundmeshColor; }

BOOLEAN U_MAPGENERATOR_bSetSmxUpdated(void) {
  // The store answers TRUE when it refused a write; TRUE here when both requests are held.
  const BOOLEAN bRefused1 = H_DATABASE_bUpdateValueBoolean(FCID("CACD"), TRUE, 2);
  // The second request is made even if the first was refused, so a FALSE result may leave one of
  // the two held.
  const BOOLEAN bRefused2 = H_DATABASE_bUpdateValueBoolean(FCID("CALL"), TRUE, 2);
  return !bRefused1 && !bRefused2 ? TRUE : FALSE;
}

// A frequent call only places the window and draws no depths: FALSE then tells that the window
// moved and the raster no longer matches it. A drawing call returns TRUE even when nothing had
// changed; FALSE means no buffer or no surface.
BOOLEAN U_MAPGENERATOR_bUpdateSMXBufferResample_V2(SMX_OVERLAY* o, BOOLEAN bFrequentUpdate) {
  if (o == nullptr || o->ps32SoundmeshBuffer == nullptr) return FALSE;
  U8* pRaster = reinterpret_cast<U8*>(o->ps32SoundmeshBuffer);
  // 1. No surface: nothing to show.
  if (!ZrShmGrid.bValid.load()) {
    o->MapLabels.bValid = FALSE;
    std::memset(pRaster, o->s32SoundmeshTransparentColorIndex & 0xFF, static_cast<size_t>(kN) * kN);
    return FALSE;
  }
  // 2. The window.
  double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
  if (!U_MAPGENERATOR_bGetSoundmeshBoundary(&left, &bottom, &right, &top)) {
    o->MapLabels.bValid = FALSE;
    std::memset(pRaster, o->s32SoundmeshTransparentColorIndex & 0xFF, static_cast<size_t>(kN) * kN);
    return FALSE;
  }
  const bool bPlaced = s_bPlaceWindow(o, left, bottom, right, top);
  if (bFrequentUpdate) return bPlaced ? FALSE : TRUE;
  // A window placed (here or in a frequent call) and not yet drawn into: its frame is empty.
  bool bFull = o->s32FrameMinX == kN && o->s32FrameMaxX == 0 && o->s32FrameMinY == kN && o->s32FrameMaxY == 0;
  // 3.-5.
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  // Must be evaluated even when bFull is already true, because the test also refreshes the in-use
  // copies. Joining the two with a short-circuit would leave the copies stale and cause another
  // full redraw.
  if (s_bSettingsChanged(o)) bFull = true;
  o->m_s32HighlightDepthMin = s_s32Counts(o->m_dHighlightDepthMin);
  o->m_s32HighlightDepthMax = s_s32Counts(o->m_dHighlightDepthMax);
  o->m_s32ShallowWaterHighlightMax = s_s32Counts(o->m_dShallowWaterHighlightMax);
  const U32 u32Seq = ZrShmGrid.u32SequencyNo.load();
  // 6.-7.
  if (!bFull && u32Seq == o->u32SequencyNoLast) {
    L_MUTEX_Unlock(RES_SMX_BUFFER);
    return TRUE;
  }
  // The last update range stands for one update only. With 5 drawn last, 6 is redrawn
  // incrementally, while 7 means a missed region and forces a full redraw.
  if (o->u32SequencyNoLast + 1u < u32Seq) bFull = true;
  int x0, x1, y0, y1;
  if (bFull) {
    // 8. Full redraw.
    if (o->m_dRangeMin < 0.0 || o->m_dRangeMin > o->m_dRangeMax) o->m_dRangeMin = 0.0;
    // Keeps the range from being empty: a minimum and maximum of 5 become 5 and 15.
    if (o->m_dRangeMin >= o->m_dRangeMax) o->m_dRangeMax = o->m_dRangeMin + 10.0;
    const double dOffset = o->m_bWaterLevelOffsetOn ? o->m_dWaterLevelOffset : 0.0;
    o->m_s32RangeMin = s_s32Counts(o->m_dRangeMin - dOffset);
    o->m_s32RangeMax = s_s32Counts(o->m_dRangeMax - dOffset);
    // The palette is loaded before the raster is cleared, as it can change the transparent index
    // that fills the raster.
    s_vLoadPalette(o);
    o->u32SequencyNoLast = u32Seq;
    const S16* r = ZrShmGrid.s16UpdateRangeTotalInTile;
    // The range holds min x, max x, min y, max y, with the max exclusive. Clipping to 1 and 1023
    // leaves the outermost grid cells without a value.
    x0 = std::max<int>(r[0], 1), x1 = std::min<int>(r[1], 1023);
    y0 = std::max<int>(r[2], 1), y1 = std::min<int>(r[3], 1023);
    std::fill(std::begin(s16LatestSmxDepthBufferV2), std::end(s16LatestSmxDepthBufferV2), static_cast<S16>(-1));
    s_vCopyRegion(x0, x1, y0, y1);
    std::memset(pRaster, o->s32SoundmeshTransparentColorIndex & 0xFF, static_cast<size_t>(kN) * kN);
    // Old resampled depths have to go as well, because the line test also reads pixels next to the
    // redrawn rectangle.
    std::fill(std::begin(o->s16DepthAfterResampleV2), std::end(o->s16DepthAfterResampleV2), static_cast<S16>(-1));
    U_MAPGENERATOR_bInvalidAllLabels(o);
  } else {
    // 9. Incremental redraw of the region the gridder changed.
    o->u32SequencyNoLast = u32Seq;
    // The region grows by one pixel's worth of cells, rounded and at least 1, because pixels just
    // outside it interpolate from changed cells or compare with changed pixels. A dScale of 2.6
    // gives 3.
    const int e = std::max(1, static_cast<int>(o->dScale + 0.5));
    const S16* r = ZrShmGrid.s16UpdateRangeLast;
    x0 = std::max(r[0] - e, 1), x1 = std::min(r[1] + e, 1023);
    y0 = std::max(r[2] - e, 1), y1 = std::min(r[3] + e, 1023);
    s_vCopyRegion(x0, x1, y0, y1);
    U_MAPGENERATOR_bInvalidLabelsInArea(o, x0, y0, x1, y1);
  }
  // 10. The raster rectangle.
  const double dScale = o->dScale > 0.0 ? o->dScale : 1.0;
  // A window of a degenerate pane (a pole, a centre that is not a number) draws nothing.
  const auto part = [dScale](int g, double base) {
    // Inverse of the sampling below: with base 20 and dScale 0.5, grid cell 100 gives 80 / 0.5 +
    // 0.5 = 160.5, cut to pixel 160. A result that is not finite becomes a large negative pixel,
    // which as the end of a range leaves it empty.
    const double v = (g - base) / dScale + 0.5;
    return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e6, 1.0e6)) : -1000000;
  };
  const auto first = [part](int g, double base) { return std::max(0, part(g, base)); };
  const auto last = [part](int g, double base) {
    const int n = part(g, base);
    return n > kN - 1 ? kN : n;
  };
  int i0 = first(x0, o->dIGrid2BaseX), i1 = last(x1, o->dIGrid2BaseX);
  int j0 = first(y0, o->dIGrid2BaseY), j1 = last(y1, o->dIGrid2BaseY);
  i1 = std::min(i1, kN), j1 = std::min(j1, kN);
  o->s32FrameMinX = std::min(o->s32FrameMinX, i0);
  o->s32FrameMaxX = std::max(o->s32FrameMaxX, i1);
  o->s32FrameMinY = std::min(o->s32FrameMinY, j0);
  o->s32FrameMaxY = std::max(o->s32FrameMaxY, j1);
  // 11. Resampling; neighbours outside the grid count as no value.
  const bool bRaw = ZrShmGrid.bSurfaceIsRawData.load() != FALSE;
  S16* pResampled = o->s16DepthAfterResampleV2;
  for (int j = j0; j < j1; j++) {
    const double gy = o->dIGrid2BaseY + j * dScale;
    const int iy = s_cell(gy);
    const double fy = gy - iy;
    double gx = o->dIGrid2BaseX + i0 * dScale;
    for (int i = i0; i < i1; i++, gx += dScale) {
      const int ix = s_cell(gx);
      const double fx = gx - ix;
      S32 d;
      if (bRaw) {
        // Raw data take the cell's own value, so a gap beside it does not blank the pixel.
        d = s_latest(iy, ix);
      } else {
        // The grid cell is split along its diagonal into two triangles, and one missing corner
        // leaves the pixel without a value. With d00 = 100, d01 = 120, d10 = 110 and d11 = 140, fx
        // = 0.75 and fy = 0.25 give 100 + 15 + 5 = 120. On the diagonal both formulas agree, so
        // the surface has no step there.
        const S32 d00 = s_latest(iy, ix), d01 = s_latest(iy, ix + 1), d10 = s_latest(iy + 1, ix),
                  d11 = s_latest(iy + 1, ix + 1);
        if (d00 < 0 || d01 < 0 || d10 < 0 || d11 < 0)
          d = -1;
        else if (fy < fx)
          d = static_cast<S32>(d00 + (d01 - d00) * fx + (d11 - d01) * fy);
        else
          d = static_cast<S32>(d10 + (d00 - d10) * (1.0 - fy) + (d11 - d10) * fx);
      }
      pResampled[j * kN + i] = static_cast<S16>(d);
    }
  }
  // 12. Colouring.
  const S32 T = o->s32SoundmeshTransparentColorIndex;
  const S32 rMin = o->m_s32RangeMin, rMax = o->m_s32RangeMax;
  // T is also the number of depth colours, so the results run from 0 to T - 1. With T = 20 and a
  // range of 0 to 2400 counts (0 to 30 m), D = 1230 gives 24600 / 2400, cut to 10. The product is
  // formed in 64 bits so that it cannot overflow.
  const auto depthColour = [T, rMin, rMax](S32 D) -> U8 {
    if (D < rMin) return 0;
    if (D >= rMax) return static_cast<U8>(std::max(T - 1, 0));
    return static_cast<U8>(static_cast<S64>(T) * (D - rMin) / (rMax - rMin));
  };
  // The raster is stored bottom row first while j counts from the top, hence the flip; the
  // resampled depths stay unflipped.
  const auto put = [pRaster](int i, int j, int v) { pRaster[(kN - 1 - j) * kN + i] = static_cast<U8>(v); };
  if (bRaw) {
    for (int j = j0; j < j1; j++)
      for (int i = i0; i < i1; i++) {
        const S32 d = pResampled[j * kN + i];
        if (d != -1) put(i, j, depthColour(d));
      }
  } else {
    const S32 lc = o->m_bWaterLevelOffsetOn ? static_cast<S32>(o->m_dWaterLevelOffset * 80.0 + 0.5) : 0;
    // In metres one count more lowers the level L by one, so that the strict comparison also
    // accepts a neighbour exactly on the level: for 3 m, 240 passes 239.
    const S32 lc2 = o->u32CurrentDepthUnit == U_METRES ? lc + 1 : lc;
    const double CS = o->m_dContourSpacing * 80.0;
    // A contour interval of 0 or less draws no lines (the settings hold it positive).
    const bool bContours = o->m_bContours != 0 && CS > 0.0;
    const S32 hazard = o->s32SoundmeshHazardColorIndex, highlight = o->s32SoundmeshHighlightColorIndex;
    // Hazard wins over highlight. The limits are strict, so a depth equal to one is not marked; -1
    // means no mark, because 0 is a valid colour index.
    const auto marked = [o, hazard, highlight](S32 D) -> int {
      if (o->m_bShallowWaterHighlight && D < o->m_s32ShallowWaterHighlightMax) return hazard;
      if (o->m_bHighlightDepth && o->m_s32HighlightDepthMin < D && D < o->m_s32HighlightDepthMax) return highlight;
      return -1;
    };
    if (!bContours) {
      for (int j = j0; j < j1; j++)
        for (int i = i0; i < i1; i++) {
          const S32 d = pResampled[j * kN + i];
          if (d == -1 || d + lc <= 0) continue;
          const int m = marked(d + lc);
          put(i, j, m >= 0 ? m : depthColour(d + lc));
        }
    } else {
      // The line test reads four neighbours, so the raster's outermost pixels are left out;
      // otherwise it would read outside the resampled array or wrap into the next row.
      const int ci0 = std::max(i0, 1), ci1 = std::min(i1, kN - 1);
      const int cj0 = std::max(j0, 1), cj1 = std::min(j1, kN - 1);
      const bool bDepthLines = o->m_s32ContourLineColor == 4;
      const bool bShading = o->m_s32SMXDepthShadingOn != 0;
      const S32 contour = o->s32SoundmeshContourColorIndex;
      const double inv = 1.0 / CS;
      for (int j = cj0; j < cj1; j++)
        for (int i = ci0; i < ci1; i++) {
          const S32 d = pResampled[j * kN + i];
          if (d == -1 || d + lc <= 0) continue;
          const S32 D = d + lc;
          const S32 k = static_cast<S32>(D * inv);
          // L is on the scale of uncorrected depths, as stored in pResampled. In metres, an offset
          // of 0.5 m gives lc = 40 and lc2 = 41; with CS = 80, d = 170 has D = 210, k = 2 and L =
          // 240 - 41 = 199, so a neighbour of 200 makes a line.
          const S32 L = static_cast<S32>(CS + k * CS - lc2);
          // The pixel on the shallow side carries the line, and a neighbour without a value (-1)
          // does not make one.
          const bool bLine = pResampled[j * kN + i - 1] > L || pResampled[j * kN + i + 1] > L ||
                             pResampled[(j - 1) * kN + i] > L || pResampled[(j + 1) * kN + i] > L;
          if (bLine) {
            put(i, j, bDepthLines ? depthColour(D) : contour);
            continue;
          }
          // Reached only off a line, so lines cover hazard and highlight marks. Without shading,
          // unmarked pixels get the transparent index and only lines and marks show.
          const int m = marked(D);
          put(i, j, m >= 0 ? m : bShading ? depthColour(D) : T);
        }
    }
    // 13. Labels.
    if (bContours) {
      o->MapLabels.bValid = TRUE;
      // Runs while the mutex is still held, because it reads the grid's corner points and update
      // range. It gets the same two corrections as the lines, so both follow the same crossing
      // rule.
      U_MAPGENERATOR_vLabelPass(o, lc, lc2);
    } else {
      o->MapLabels.bValid = FALSE;
    }
  }
  L_MUTEX_Unlock(RES_SMX_BUFFER);
  return TRUE;
}
