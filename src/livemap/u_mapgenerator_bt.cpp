// The live chart's bottom-type overlay: hardness and vegetation palettes, the module tables and
// the 1024 x 1024 code raster (code / 8 the colour, code mod 8 the eighth within its step).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"

namespace {

// Turns the bottom-type grid into a byte raster of colour codes and keeps the colour tables those
// codes refer to. The constant palettes must be copied into their end-marked slots before one is
// loaded. A load moves one slot into the hardness or vegetation table, applies the opacity and
// hands the colours to the overlay. The raster update compares the wanted settings with those in
// use, and the grid's sequence number with the last one drawn, then does nothing, redraws the last
// changed area or reloads the palette and redraws completely. The getters read the same two
// tables, picked by the overlay's type.
constexpr int kSlots = 34;  // storage of one palette: up to 31 colours, the end marker, spare

struct Rgb {
  U8 r, g, b;
};

const Rgb kZrpcRedReversedBH[] = {{250, 0, 200}, {200, 0, 150}, {150, 0, 150}, {120, 0, 150}, {75, 0, 150},
                                  {0, 0, 150},   {0, 0, 200},   {0, 50, 225},  {0, 100, 225}, {0, 140, 255},
                                  {0, 175, 255}, {0, 200, 255}, {0, 225, 255}, {50, 255, 200}, {150, 255, 100},
                                  {200, 255, 50}, {255, 255, 0}, {255, 200, 0}, {255, 150, 0}, {255, 100, 0}};
const Rgb kZrpcYellowReversedBH[] = {{0, 50, 175},   {0, 50, 225},   {0, 75, 255},   {0, 115, 255}, {0, 150, 255},
                                     {0, 190, 255},  {0, 225, 255},  {0, 255, 255},  {50, 255, 200}, {100, 255, 150},
                                     {150, 255, 100}, {200, 255, 50}, {255, 255, 0},  {255, 225, 0}, {255, 200, 0},
                                     {255, 175, 0},  {255, 150, 0},  {225, 125, 0},  {200, 100, 0}, {175, 75, 0}};
const Rgb kBtDefault[] = {{0, 255, 255}, {0, 223, 255}, {0, 201, 255}, {0, 181, 209}, {0, 158, 147},
                          {0, 175, 123}, {0, 190, 100}, {0, 202, 73},  {0, 212, 50},  {92, 221, 16},
                          {145, 233, 0}, {194, 245, 0}, {251, 255, 0}, {255, 249, 0}, {255, 225, 0},
                          {255, 196, 0}, {255, 163, 0}, {255, 129, 0}, {240, 87, 0},  {208, 27, 0}};
const Rgb kYvSonar1ReversedBH[] = {
    {0, 255, 255}, {0, 239, 255}, {0, 223, 255}, {0, 207, 255}, {0, 191, 255}, {0, 175, 255}, {0, 159, 255},
    {0, 143, 255}, {0, 127, 255}, {0, 111, 255}, {0, 79, 255},  {0, 63, 255},  {0, 47, 255},  {0, 31, 255},
    {0, 16, 255},  {0, 0, 240},   {0, 0, 220},   {0, 0, 200},   {30, 0, 180},  {60, 0, 160},  {90, 0, 140},
    {120, 0, 120}, {150, 0, 100}, {150, 0, 80},  {150, 0, 60},  {150, 0, 40},  {125, 0, 20},  {100, 0, 0},
    {75, 0, 0},    {57, 0, 0},    {0, 0, 0}};
const Rgb kYvSonar2ReversedBH[] = {
    {1, 255, 255}, {0, 255, 240}, {1, 255, 230}, {0, 255, 220}, {0, 255, 210}, {1, 255, 200}, {0, 255, 180},
    {1, 255, 160}, {1, 255, 140}, {0, 240, 121}, {0, 220, 100}, {0, 200, 79},  {1, 190, 61},  {1, 181, 39},
    {0, 170, 20},  {0, 160, 0},   {20, 130, 10}, {40, 120, 21}, {61, 101, 30}, {80, 80, 40},  {100, 50, 50},
    {120, 20, 50}, {141, 0, 51},  {130, 1, 40},  {115, 0, 40},  {99, 0, 40},   {86, 0, 30},   {70, 0, 30},
    {56, 0, 30},   {41, 0, 21},   {25, 0, 20}};
const Rgb kYvSonar3ReversedBH[] = {
    {1, 0, 150},    {0, 50, 200},   {0, 75, 225},   {0, 75, 255},  {0, 100, 255}, {1, 125, 255}, {0, 150, 255},
    {0, 175, 255},  {1, 200, 255},  {0, 225, 242},  {1, 255, 255}, {1, 255, 225}, {1, 255, 200}, {0, 255, 175},
    {0, 255, 150},  {0, 255, 125},  {24, 255, 99},  {50, 255, 76}, {75, 225, 65}, {101, 199, 55}, {100, 176, 45},
    {99, 150, 36},  {99, 125, 25},  {125, 125, 1},  {124, 100, 0}, {125, 70, 0},  {126, 50, 1},  {125, 25, 0},
    {126, 0, 0},    {100, 0, 0},    {76, 0, 1}};
const Rgb kVeg1[] = {{0, 94, 0},    {0, 97, 0},    {0, 100, 0},   {0, 103, 0},   {0, 111, 0},   {0, 119, 0},
                     {0, 127, 0},   {0, 135, 0},   {0, 143, 0},   {0, 151, 0},   {0, 159, 0},   {0, 167, 0},
                     {0, 175, 0},   {0, 183, 0},   {0, 191, 0},   {0, 199, 0},   {0, 207, 0},   {0, 215, 0},
                     {0, 223, 0},   {0, 231, 0},   {0, 239, 0},   {0, 247, 0},   {0, 255, 0}};
const Rgb kVeg2[] = {{79, 94, 0},   {87, 97, 0},   {95, 100, 0},  {103, 103, 0}, {111, 111, 0}, {119, 119, 0},
                     {127, 127, 0}, {135, 135, 0}, {143, 143, 0}, {151, 151, 0}, {159, 159, 0}, {167, 167, 0},
                     {175, 175, 0}, {183, 183, 0}, {191, 191, 0}, {199, 199, 0}, {207, 207, 0}, {215, 215, 0},
                     {223, 223, 0}, {231, 231, 0}, {239, 239, 0}, {247, 247, 0}, {255, 255, 0}};
const Rgb kVeg3[] = {{0, 79, 79},   {0, 87, 87},   {0, 95, 95},   {0, 103, 103}, {0, 111, 111}, {0, 119, 119},
                     {0, 127, 127}, {0, 135, 135}, {0, 143, 143}, {0, 151, 151}, {0, 159, 159}, {0, 167, 167},
                     {0, 175, 175}, {0, 183, 183}, {0, 191, 191}, {0, 199, 199}, {0, 207, 207}, {0, 215, 215},
                     {0, 223, 223}, {0, 231, 231}, {0, 239, 239}, {0, 247, 247}, {0, 255, 255}};
const Rgb kVeg4[] = {{133, 75, 0},   {131, 85, 0},   {129, 95, 0},   {127, 115, 0},  {125, 125, 0},  {123, 135, 0},
                     {121, 145, 0},  {119, 155, 0},  {117, 165, 0},  {115, 175, 0},  {113, 185, 0},  {111, 195, 0},
                     {109, 205, 0},  {107, 210, 70}, {105, 215, 90}, {103, 220, 95}, {101, 225, 100}, {75, 230, 105},
                     {50, 235, 110}, {24, 240, 120}, {0, 245, 130},  {0, 250, 140},  {0, 254, 150}};
const Rgb kVeg5[] = {{183, 130, 0}, {175, 135, 0}, {167, 140, 0}, {159, 145, 0}, {151, 150, 0}, {143, 155, 0},
                     {135, 160, 0}, {127, 165, 0}, {119, 170, 0}, {111, 175, 0}, {103, 180, 0}, {95, 185, 0},
                     {87, 190, 0},  {79, 195, 0},  {71, 200, 0},  {63, 205, 0},  {60, 210, 0},  {57, 215, 0},
                     {54, 220, 0},  {51, 225, 0},  {48, 230, 0},  {45, 235, 0},  {0, 240, 0}};
const Rgb kVeg6[] = {{0, 170, 210},  {5, 160, 200},  {10, 150, 190}, {20, 140, 180}, {30, 130, 170}, {40, 120, 160},
                     {50, 110, 150}, {60, 100, 140}, {70, 100, 130}, {66, 100, 70},  {65, 110, 0},   {64, 120, 10},
                     {62, 130, 20},  {50, 140, 30},  {40, 150, 40},  {20, 160, 50},  {0, 170, 60},   {0, 180, 70},
                     {0, 190, 80},   {0, 200, 90},   {0, 210, 100},  {0, 220, 110},  {0, 240, 120}};
const Rgb kVeg7[] = {{120, 124, 75}, {110, 126, 70}, {100, 128, 65}, {90, 130, 60}, {80, 132, 55}, {70, 134, 50},
                     {60, 136, 45},  {50, 138, 40},  {40, 140, 35},  {30, 142, 30}, {20, 144, 25}, {10, 146, 20},
                     {0, 150, 15},   {10, 154, 10},  {20, 158, 5},   {30, 162, 0},  {40, 168, 0},  {50, 175, 0},
                     {60, 185, 0},   {70, 200, 0},   {80, 215, 0},   {90, 230, 0},  {100, 245, 0}};

// Storage: hardness 1-6 at 0-5, vegetation 1-7 at 6-12, the start-up vegetation table at 13.
constexpr int kHardness = 0, kVegetation = 6, kStartVegetation = 13;
Union_CLR s_aPalettes[14][kSlots];

// Copies a constant palette into a slot and fills the whole rest with end markers, so a 20-colour
// palette has its first marker at index 20. The loader finds the length by that marker alone.
template <size_t N>
void s_vFill(Union_CLR (&slot)[kSlots], const Rgb (&colours)[N]) {
  // 31 colours still leave room for a marker at index 31, the last entry the hardness scan
  // examines.
  static_assert(N >= 1 && N <= 31);
  for (size_t k = 0; k < N; k++) {
    slot[k].cColor.r = colours[k].r, slot[k].cColor.g = colours[k].g, slot[k].cColor.b = colours[k].b;
    slot[k].cColor.a = 0;
  }
  for (size_t k = N; k < kSlots; k++) slot[k].u32Color = SMX_PALETTE_END;
}

// The module tables of both types.
struct Table {
  // The loaded colours sit at 0 to T-1, followed by one all-zero entry at index T that serves as
  // the transparent colour.
  Union_CLR colour[SMX_COLOR_ENTRIES];
  // The active count includes the transparent entry, so it is one more than the transparent index:
  // 20 colours give 21 and 20.
  S32 s32Active = 0, s32Transparent = 0;
  double dOpacity = 1.0;  // the last opacity used
};
Table s_hardness, s_vegetation;

// Palette loading of one type; pBt null builds the start-up table.
void s_vLoad(Table& table, const Union_CLR* pSource, int s32Examined, const char* pcWrong, const char* pcDecimated,
             bool bHardness, BT_OVERLAY* pBt) {
  int count = 0;
  bool bEnd = false;
  Union_CLR copy[kSlots];
  // The marker itself must lie within the examined entries. With 32 examined, 31 colours still
  // pass; with 31 examined, 30 are the limit.
  for (; count < s32Examined; count++) {
    if (pSource[count].u32Color == SMX_PALETTE_END) {
      bEnd = true;
      break;
    }
    copy[count] = pSource[count];
    copy[count].cColor.a = 255;
  }
  // A palette without a marker in reach, or with the marker first, counts as broken. It loads as
  // zero colours, leaving only the transparent entry, and the raster code below has to cope with T
  // = 0.
  if (!bEnd || count == 0) {
    // The hardness text contains a number placeholder and the vegetation text does not, so each
    // needs its own form of call.
    if (bHardness)
      std::printf(pcWrong, 0);
    else
      std::printf("%s", pcWrong);
    count = 0;
  }
  int T = count;
  // 29 colours are the most a byte code can carry. The code for cells below the range is (T + 2) *
  // 8, which is 248 for T = 29 but would be 256, and wrap to 0, for T = 30.
  if (count >= 30) {
    std::printf(pcDecimated, count - 29, 29);
    // The surplus is dropped from the front: a 31-colour palette loses its first two entries and
    // keeps its last 29. Source and destination overlap, hence memmove.
    std::memmove(copy, copy + (count - 29), 29 * sizeof(Union_CLR));
    T = 29;
  }
  for (int k = 0; k < T; k++) table.colour[k] = copy[k];
  // Must follow the copy, because T is only final after the shortening above.
  table.colour[T].u32Color = 0;
  int o = 255;
  if (pBt != nullptr) {
    const double t = bHardness ? pBt->m_dBTBHTransparency : pBt->m_dBTVegTransparency;
    // Opacity is limited to 0..1 and truncated to a byte, so 0.5 becomes 127. The start-up load
    // has no overlay and stays at 255, leaving the remembered opacity as it was.
    o = t < 0.0 ? 0 : t > 1.0 ? 255 : static_cast<int>(t * 255.0);
    table.dOpacity = std::clamp(t, 0.0, 1.0);
  }
  for (int k = 0; k < T; k++) table.colour[k].cColor.a = static_cast<U8>(o);
  table.s32Active = T + 1;
  table.s32Transparent = T;
  // Everything below writes to the overlay, so a start-up load ends with the module table alone.
  if (pBt == nullptr) return;
  for (int k = 0; k < T; k++) {
    // The overlay receives colours already multiplied by the opacity, while the module table keeps
    // them unscaled with the opacity in alpha. A red of 200 at opacity 127 gives 200 * 127 / 255 =
    // 99.
    pBt->BTColor[k].cColor.r = static_cast<U8>(table.colour[k].cColor.r * o / 255);
    pBt->BTColor[k].cColor.g = static_cast<U8>(table.colour[k].cColor.g * o / 255);
    pBt->BTColor[k].cColor.b = static_cast<U8>(table.colour[k].cColor.b * o / 255);
  }
  pBt->s32BTActiveColorNumber = T + 1;
  pBt->s32BTTransparentColorIndex = T;
  // Nearly opaque values above 248 are raised to 256, a full scale in which 256 means one; lower
  // values pass unchanged.
  pBt->u16BTTransparency = static_cast<U16>(o > 248 ? 256 : o);
}

// A null overlay and every type other than 1 fall to the vegetation table; the getters below
// depend on this default.
const Table& s_table(const BT_OVERLAY* pBt) { return pBt != nullptr && pBt->s32BtType == 1 ? s_hardness : s_vegetation; }

}  // namespace

void U_MAPGENERATOR_vFillBTPalettes(void) {
  s_vFill(s_aPalettes[kHardness + 0], kZrpcRedReversedBH);
  s_vFill(s_aPalettes[kHardness + 1], kZrpcYellowReversedBH);
  s_vFill(s_aPalettes[kHardness + 2], kBtDefault);
  s_vFill(s_aPalettes[kHardness + 3], kYvSonar1ReversedBH);
  s_vFill(s_aPalettes[kHardness + 4], kYvSonar2ReversedBH);
  s_vFill(s_aPalettes[kHardness + 5], kYvSonar3ReversedBH);
  s_vFill(s_aPalettes[kVegetation + 0], kVeg1);
  s_vFill(s_aPalettes[kVegetation + 1], kVeg2);
  s_vFill(s_aPalettes[kVegetation + 2], kVeg3);
  s_vFill(s_aPalettes[kVegetation + 3], kVeg4);
  s_vFill(s_aPalettes[kVegetation + 4], kVeg5);
  s_vFill(s_aPalettes[kVegetation + 5], kVeg6);
  s_vFill(s_aPalettes[kVegetation + 6], kVeg7);
  s_vFill(s_aPalettes[kStartVegetation], kBtDefault);
}

// Palette numbers start at 1. A number out of range, including the 0 set by the overlay
// initialisation, selects the first palette of the type. The result points into the shared
// storage, so a change through it affects later loads.
Union_CLR* U_MAPGENERATOR_pBTPalette(S32 s32Type, S32 s32Palette) {
  if (s32Type == 1) return s_aPalettes[kHardness + (s32Palette >= 1 && s32Palette <= 6 ? s32Palette - 1 : 0)];
  return s_aPalettes[kVegetation + (s32Palette >= 1 && s32Palette <= 7 ? s32Palette - 1 : 0)];
}

// Without an overlay this builds the start-up table from palette 1. It examines 32 entries because
// the hardness palettes go up to 31 colours plus the marker.
void U_MAPGENERATOR_vUpdateBTBHColorPallette(BT_OVERLAY* pBt) {
  const Union_CLR* pSource = U_MAPGENERATOR_pBTPalette(1, pBt != nullptr ? pBt->m_s32BTBHColorPalette : 1);
  s_vLoad(s_hardness, pSource, 32, "bh color setup was wrong!! %d\n", "bt palette decimated, nremoved: %d, %d\n", true,
          pBt);
}

// Without an overlay the separate start-up slot is used instead of a vegetation palette. The 31
// examined entries are enough here, as the vegetation palettes have 23 colours.
void U_MAPGENERATOR_vUpdateBTVegColorPallette(BT_OVERLAY* pBt) {
  const Union_CLR* pSource =
      pBt != nullptr ? U_MAPGENERATOR_pBTPalette(2, pBt->m_s32BTVegColorPalette) : s_aPalettes[kStartVegetation];
  s_vLoad(s_vegetation, pSource, 31, "BT VEG color setup was wrong!!\n", "veg palette decimated, nremoved: %d, %d\n",
          false, pBt);
}

S32 U_MAPGENERATOR_s32GetBTActiveColorNum(BT_OVERLAY* pBt) { return s_table(pBt).s32Active; }
S32 U_MAPGENERATOR_s32GetBTTransparencyColorIndex(BT_OVERLAY* pBt) { return s_table(pBt).s32Transparent; }
// Returns the table itself, not a copy, so its contents change with the next palette load of that
// type.
Union_CLR* U_MAPGENERATOR_pGetBTColor(BT_OVERLAY* pBt) {
  return pBt != nullptr && pBt->s32BtType == 1 ? s_hardness.colour : s_vegetation.colour;
}
double U_MAPGENERATOR_dBTBHTransparency(void) { return s_hardness.dOpacity; }
double U_MAPGENERATOR_dBTVegTransparency(void) { return s_vegetation.dOpacity; }

// Attaches the caller's raster memory, which must hold 1024 x 1024 bytes, and sets the defaults.
// Nothing is drawn and no palette is loaded; both are left to the first full update.
BOOLEAN U_MAPGENERATOR_bInitBtOverlay(BT_OVERLAY* pBt, char* pBtData) {
  if (pBt == nullptr || pBtData == nullptr) return FALSE;
  pBt->ps32BtBuffer = pBtData;
  // The type in use differs from the wanted type, so the first update with valid data counts as
  // changed and redraws completely, whatever the sequence number is.
  pBt->s32BtType = 1, pBt->s32BtTypeInUse = 0;
  pBt->m_dBTBHTransparency = pBt->m_dBTVegTransparency = 1.0;
  pBt->m_dBTBHTransparencyInUse = pBt->m_dBTVegTransparencyInUse = 0.0;
  // Minimum and maximum start equal; the update widens such a range, here from 10..10 to 10..20 in
  // grid units.
  pBt->m_s32BTBHMinRange = pBt->m_s32BTBHMaxRange = pBt->m_s32BTVegMinRange = pBt->m_s32BTVegMaxRange = 1;
  pBt->m_s32BTBHMinRangeInUse = pBt->m_s32BTBHMaxRangeInUse = 99;
  pBt->m_s32BTVegMinRangeInUse = pBt->m_s32BTVegMaxRangeInUse = 99;
  pBt->m_s32BTBHColorPalette = pBt->m_s32BTVegColorPalette = 0;
  pBt->m_s32BTBHColorPaletteInUse = pBt->m_s32BTVegColorPaletteInUse = 99;
  return TRUE;
}

// Brings the raster up to date with the grid. Returns FALSE without an overlay, a raster or a
// valid bottom-type surface, otherwise TRUE, even when nothing had to be drawn.
BOOLEAN U_MAPGENERATOR_bUpdateBTBuffer(BT_OVERLAY* pBt, BOOLEAN bFrequentUpdate) {
  if (pBt == nullptr || pBt->ps32BtBuffer == nullptr) return FALSE;
  U8* pRaster = reinterpret_cast<U8*>(pBt->ps32BtBuffer);
  constexpr size_t kBytes = static_cast<size_t>(BT_RASTER_SIZE) * BT_RASTER_SIZE;
  // 1. No bottom-type surface.
  if (!ZrShmGrid.bValidBT.load()) {
    // Fills with the code for cells below the range, (T + 2) * 8; with 20 colours that is 176,
    // which lies beyond both the colours and the transparent index.
    std::memset(pRaster, ((s_table(pBt).s32Transparent + 2) * 8) & 0xFF, kBytes);
    pBt->bValidBT = FALSE;
    // Forgetting the type in use makes the next update with valid data a complete one, needed
    // because the raster has just been wiped.
    pBt->s32BtTypeInUse = 0;
    return FALSE;
  }
  // A frequent call only reacts to a lost surface; with a valid one it leaves the raster and the
  // settings in use alone.
  if (bFrequentUpdate) return TRUE;
  // From here every exit has to release this lock.
  L_MUTEX_LockWait(RES_SMX_BUFFER);
  // Must be compared before the next line overwrites the type in use.
  bool bChanged = pBt->s32BtType != pBt->s32BtTypeInUse;
  pBt->s32BtTypeInUse = pBt->s32BtType;
  if (pBt->s32BtType == 1) {
    // Only the settings of the selected type are compared, so editing vegetation settings while
    // hardness is shown causes no redraw.
    if (pBt->m_dBTBHTransparency != pBt->m_dBTBHTransparencyInUse ||
        pBt->m_s32BTBHMinRange != pBt->m_s32BTBHMinRangeInUse || pBt->m_s32BTBHMaxRange != pBt->m_s32BTBHMaxRangeInUse ||
        pBt->m_s32BTBHColorPalette != pBt->m_s32BTBHColorPaletteInUse) {
      pBt->m_dBTBHTransparencyInUse = pBt->m_dBTBHTransparency;
      pBt->m_s32BTBHMinRangeInUse = pBt->m_s32BTBHMinRange;
      pBt->m_s32BTBHMaxRangeInUse = pBt->m_s32BTBHMaxRange;
      pBt->m_s32BTBHColorPaletteInUse = pBt->m_s32BTBHColorPalette;
      bChanged = true;
    }
  } else if (pBt->s32BtType == 2) {
    if (pBt->m_dBTVegTransparency != pBt->m_dBTVegTransparencyInUse ||
        pBt->m_s32BTVegMinRange != pBt->m_s32BTVegMinRangeInUse ||
        pBt->m_s32BTVegMaxRange != pBt->m_s32BTVegMaxRangeInUse ||
        pBt->m_s32BTVegColorPalette != pBt->m_s32BTVegColorPaletteInUse) {
      pBt->m_dBTVegTransparencyInUse = pBt->m_dBTVegTransparency;
      pBt->m_s32BTVegMinRangeInUse = pBt->m_s32BTVegMinRange;
      pBt->m_s32BTVegMaxRangeInUse = pBt->m_s32BTVegMaxRange;
      pBt->m_s32BTVegColorPaletteInUse = pBt->m_s32BTVegColorPalette;
      bChanged = true;
    }
  }
  const U32 u32Seq = ZrShmGrid.u32SequencyNo.load();
  if (!bChanged && pBt->u32SequencyNoLast == u32Seq) {
    L_MUTEX_Unlock(RES_SMX_BUFFER);
    return TRUE;
  }
  int x0, x1, y0, y1;
  // The partial path knows only the last update range, so it is enough for a single step. Last
  // drawn 7 and now 8 redraws that range; now 9 means one was skipped and forces the complete
  // path.
  if (bChanged || pBt->u32SequencyNoLast + 1u < u32Seq) {
    const bool bHardness = pBt->s32BtType == 1;
    // The range settings are multiplied by ten to match the grid values.
    pBt->m_s32RangeMin = (bHardness ? pBt->m_s32BTBHMinRange : pBt->m_s32BTVegMinRange) * 10;
    pBt->m_s32RangeMax = (bHardness ? pBt->m_s32BTBHMaxRange : pBt->m_s32BTVegMaxRange) * 10;
    // An empty or reversed range is widened to 10 grid units, which also keeps the divisor of the
    // code formula above zero.
    if (pBt->m_s32RangeMax <= pBt->m_s32RangeMin) pBt->m_s32RangeMax = pBt->m_s32RangeMin + 10;
    // The palette has to be loaded before the limits are worked out, because they depend on its
    // colour count T.
    if (bHardness)
      U_MAPGENERATOR_vUpdateBTBHColorPallette(pBt);
    else
      U_MAPGENERATOR_vUpdateBTVegColorPallette(pBt);
    const int T = pBt->s32BTTransparentColorIndex;
    const int delta = pBt->m_s32RangeMax - pBt->m_s32RangeMin;
    // A table without colours (a damaged palette) has no steps: every cell counts as below.
    pBt->m_s32RangeMin0 = T > 0 ? pBt->m_s32RangeMin - (2 * delta) / T : pBt->m_s32RangeMax;
    // The lower limit lies two colour steps under the minimum, and this is the value where the
    // code would pass the top code. For settings 1..5 and T = 20: range 10..50, delta 40, lower
    // limit 10 - 80 / 20 = 6, upper limit 6 + 40 * 175 / 160 = 49.
    pBt->m_s32RangeMaxTop = T > 0 ? pBt->m_s32RangeMin0 + (delta * (8 * T + 15)) / (8 * T) : pBt->m_s32RangeMax;
    // Empty cells are skipped while drawing, so this fill is what gives them their code.
    std::memset(pRaster, ((s_table(pBt).s32Transparent + 2) * 8) & 0xFF, kBytes);
    pBt->bValidBT = TRUE;
    pBt->dLatMin = ZrShmGrid.dLat[2], pBt->dLatMax = ZrShmGrid.dLat[0];
    pBt->dLongMin = ZrShmGrid.dLong[2], pBt->dLongMax = ZrShmGrid.dLong[0];
    pBt->u32SequencyNoLast = u32Seq;
    const S16* r = ZrShmGrid.s16UpdateRangeTotalInTile;
    x0 = r[0], x1 = r[1], y0 = r[2], y1 = r[3];
  } else {
    pBt->u32SequencyNoLast = u32Seq;
    // Settings are unchanged on this path, so the palette and limits of the last complete redraw
    // still hold. The range is taken one cell wider on each side.
    const S16* r = ZrShmGrid.s16UpdateRangeLast;
    x0 = r[0] - 1, x1 = r[1] + 1, y0 = r[2] - 1, y1 = r[3] + 1;
  }
  // The upper bounds are exclusive, so 1024 is allowed. Clamping is needed because the widening
  // can step outside the grid.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, 1024), y1 = std::min(y1, 1024);
  const int T = pBt->s32BTTransparentColorIndex;
  const int below = ((T + 2) * 8) & 0xFF, top = (8 * T + 15) & 0xFF;
  const int min0 = pBt->m_s32RangeMin0, maxTop = pBt->m_s32RangeMaxTop;
  const int span = pBt->m_s32RangeMax - pBt->m_s32RangeMin;
  S16(*pBT)[ZRSHM_CELLS] = ZRSHM_pCurrentBT();
  for (int x = x0; x < x1; x++)
    for (int y = y1 - 1; y >= y0; y--) {
      const int v = pBT[x][y];
      // An empty cell keeps the code already in the raster.
      if (v == -1) continue;
      int code;
      // Between the limits a colour step spans eight codes. With the limits 6 and 49, T = 20 and
      // span 40, the value 10 gives (10 - 6) * 160 / 40 = 16, and 48 gives 168; from 49 on the top
      // code 175 applies.
      if (T <= 0 || v < min0)
        code = below;
      else if (v >= maxTop)
        code = top;
      else
        code = (v - min0) * T * 8 / span;
      // Grid y grows southward while raster rows run the other way, so y = 0 lands in the last
      // row: cell (3, 0) goes to 1023 * 1024 + 3.
      pRaster[(1023 - y) * 1024 + x] = static_cast<U8>(code);
    }
  L_MUTEX_Unlock(RES_SMX_BUFFER);
  return TRUE;
}
