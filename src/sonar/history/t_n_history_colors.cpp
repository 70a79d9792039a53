/*
 * Holds the sonar palettes, loads the chosen ones into sections of the shared colour table, and
 * decides how the acquired beams are merged into the down-looking picture. A palette choice
 * becomes a table pointer through two range-checked look-ups, and the loaders copy 32 entries from
 * it. T_N_HISTORY_vSetDIBeamBlend reads the transducer copies kept by the history task, so those
 * must be up to date before it runs; its result lives in s_sBeamInfo and in a flag mirrored to the
 * add state. vCombineNadiviewBeams then fuses one set of columns row by row, taking its settings
 * afresh from the database at each call. It takes RES_S_INFO for the window lay-out, and
 * RES_HISTORY inside it when windows have to be blanked.
 */
#include "sonar/history/t_n_history_colors.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {

constexpr COLOR WHITE = 0xFFFF, BLACK = 0x0000;
// The label colour goes with the background: the darker grey on white, the lighter one on black.
constexpr COLOR INDICATOR_ON_WHITE = 0x424A, INDICATOR_ON_BLACK = 0x8C94;

// Entries 1-31 of the 2D palettes; entry 0 is the background.
#define SONAR_RAMP_1 0, 7, 9, 12, 4111, 10258, 14354, 20498, 24594, 30735, 34827, 40967, 45059, 51200, 55296, 61440, \
                     63616, 63712, 63840, 63968, 64096, 64352, 64480, 64608, 64736, 64864, 64992, 65120, 65248, 65376, 65504
// Each ramp has 31 values, so that together with the background in front it fills the 32 entries
// of a palette. One value fewer would silently leave the last entry 0, one more would not compile.
#define SONAR_RAMP_2 4099, 4101, 6151, 6152, 6154, 10252, 10254, 10256, 12305, 12463, 12684, 10890, 6951, 5061, 3074, \
                     1280, 5440, 9632, 15840, 20032, 26336, 32640, 36832, 42976, 47072, 53216, 55264, 57312, 59360,    \
                     63456, 65504
#define SONAR_RAMP_3 9, 12, 15, 207, 399, 559, 815, 1007, 7148, 9388, 11660, 13868, 18185, 20454, 26595, 32736, 38880, \
                     45024, 53216, 59360, 65504, 63232, 65088, 64864, 64672, 64480, 64288, 64064, 57920, 51584, 36864
#define SONAR_RAMP_ORIGINAL 2047, 1855, 1727, 1631, 1532, 1399, 1266, 1360, 1454, 1516, 1578, 1640, 1702, 20163, 28416, \
                            38720, 46976, 55232, 63456, 65504, 65408, 65280, 65120, 64960, 64768, 64608, 64416, 62112,  \
                            55712, 49152, 43008
#define SONAR_RAMP_GRAY 63390, 61277, 59164, 57051, 54938, 52825, 50712, 48599, 46486, 44374, 42260, 40147, 38034, \
                        35921, 33808, 31695, 29582, 27469, 25356, 23243, 21130, 19017, 16904, 14791, 12678, 10565,  \
                        8452, 6339, 4226, 2113, 0
#define SONAR_RAMP_GREEN 64, 128, 192, 256, 320, 384, 448, 512, 576, 640, 704, 768, 832, 896, 960, 1024, 1088, 1152, \
                         1216, 1280, 1344, 1408, 1472, 1536, 1600, 1664, 1728, 1792, 1856, 1920, 1984
// The values of SONAR_RAMP_GRAY in reverse order; a change to one ramp belongs in the other too.
#define SONAR_RAMP_GRAY_INV 0, 2113, 4226, 6339, 8452, 10565, 12678, 14791, 16904, 19017, 21130, 23243, 25356, 27469, \
                            29582, 31695, 33808, 35921, 38034, 40147, 42260, 44374, 46486, 48599, 50712, 52825, 54938, \
                            57051, 59164, 61277, 63390
#define SONAR_RAMP_BGY 3, 5, 6, 8, 9, 10, 12, 13, 15, 16, 17, 19, 20, 22, 23, 25, 26, 28, 29, 31, 65504, 8160, 14304, \
                       22496, 28640, 36832, 42976, 51168, 57312, 65504, 63488

// The white and black versions of a palette share their ramp and differ in entry 0 alone, so a
// ramp edit changes both.
const COLOR acSonarPalette1WhiteBG[32] = {WHITE, SONAR_RAMP_1};
const COLOR acSonarPalette2WhiteBG[32] = {WHITE, SONAR_RAMP_2};
const COLOR acSonarPalette3WhiteBG[32] = {WHITE, SONAR_RAMP_3};
const COLOR acSonarPaletteOriginalWhiteBG[32] = {WHITE, SONAR_RAMP_ORIGINAL};
const COLOR acSonarPaletteGrayWhiteBG[32] = {WHITE, SONAR_RAMP_GRAY};
const COLOR acSonarPaletteGrayInvWhiteBG[32] = {WHITE, SONAR_RAMP_GRAY_INV};
const COLOR acSonarPaletteGreenWhiteBG[32] = {WHITE, SONAR_RAMP_GREEN};
const COLOR acSonarPalette1BlackBG[32] = {BLACK, SONAR_RAMP_1};
const COLOR acSonarPalette2BlackBG[32] = {BLACK, SONAR_RAMP_2};
const COLOR acSonarPalette3BlackBG[32] = {BLACK, SONAR_RAMP_3};
const COLOR acSonarPaletteOriginalBlackBG[32] = {BLACK, SONAR_RAMP_ORIGINAL};
const COLOR acSonarPaletteGrayBlackBG[32] = {BLACK, SONAR_RAMP_GRAY};
const COLOR acSonarPaletteGrayInvBlackBG[32] = {BLACK, SONAR_RAMP_GRAY_INV};
const COLOR acSonarPaletteGreenBlackBG[32] = {BLACK, SONAR_RAMP_GREEN};
// The amber and red-green-yellow palettes exist on black only and are therefore written out in
// full, with the background as their first value.
const COLOR acSonarPaletteAmber1[32] = {BLACK, 6240, 10400, 12512, 16704, 20864, 22976, 27168, 31328, 33440, 37600,
                                        41792, 43904, 48064, 52256, 54368, 56480, 56544, 56609, 56641, 58753, 58818,
                                        58882, 60995, 61027, 61092, 61156, 63268, 63333, 63397, 65510, 65535};
const COLOR acSonarPaletteAmber2[32] = {BLACK, 4128, 8320, 14528, 18688, 22848, 29056, 33216, 37376, 43584, 47776,
                                        53952, 58144, 64352, 64448, 64544, 64641, 64737, 64834, 64930, 65027, 65123,
                                        65220, 65316, 65413, 65509, 65512, 65515, 65517, 65520, 65523, 65529};
const COLOR acSonarPaletteRedGreenYellow[32] = {BLACK, 30720, 32768, 34816, 36864, 38912, 40960, 43008, 45056,
                                                47104, 49152, 51200, 53248, 55296, 57344, 59392, 63488, 57472,
                                                53504, 49568, 45600, 39616, 35648, 31712, 27744, 23808, 17792,
                                                13856, 9888,  5952,  2016,  65504};
const COLOR acSonarPaletteBlueGreenYellowWhiteBG[32] = {WHITE, SONAR_RAMP_BGY};
const COLOR acSonarPaletteBlueGreenYellowBlackBG[32] = {BLACK, SONAR_RAMP_BGY};

// "SSPL" 1-19 in order.
const SONAR_2D_PALETTE s_a2D[SONAR_2D_PALETTES] = {
    {acSonarPalette1WhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPalette2WhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPalette3WhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPaletteOriginalWhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPaletteGrayWhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPaletteGrayInvWhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPaletteGreenWhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPalette1BlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPalette2BlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPalette3BlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteOriginalBlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteGrayBlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteGrayInvBlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteGreenBlackBG, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteAmber1, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteAmber2, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteRedGreenYellow, BLACK, INDICATOR_ON_BLACK},
    {acSonarPaletteBlueGreenYellowWhiteBG, WHITE, INDICATOR_ON_WHITE},
    {acSonarPaletteBlueGreenYellowBlackBG, BLACK, INDICATOR_ON_BLACK},
};

// The side-looking palettes, entry 0 the strongest echo.
const COLOR acSideScanPaletteBlue[32] = {
    0xFFBF, 0xF79F, 0xEF5F, 0xE71E, 0xDEDE, 0xD69E, 0xCE5D, 0xC61D, 0xBDDD, 0xB59C, 0xAD5C,
    0xA51C, 0x9CDA, 0x949A, 0x8C58, 0x8418, 0x7BD6, 0x7396, 0x6B54, 0x6314, 0x5AD2, 0x5292,
    0x4A50, 0x4210, 0x39CE, 0x318E, 0x294C, 0x210C, 0x18CA, 0x108A, 0x0848, 0x0008};
const COLOR acSideScanPaletteAmber1[32] = {
    0xFFFF, 0xFFF5, 0xFFF1, 0xFFED, 0xFFEA, 0xFFE6, 0xF6E3, 0xEEA0, 0xEE60, 0xEE40, 0xEE00,
    0xE5E0, 0xE5A0, 0xE580, 0xE540, 0xDD20, 0xDCE0, 0xDCC0, 0xDC80, 0xD460, 0xC3E0, 0xB360,
    0xA2E0, 0x9280, 0x8220, 0x71C0, 0x6160, 0x5120, 0x40C0, 0x3080, 0x2060, 0x1020};
const COLOR acSideScanPaletteAmber2[32] = {
    0xFFFF, 0xFFF5, 0xFFF1, 0xFFED, 0xFFEA, 0xFFE6, 0xF6E3, 0xEEA0, 0xEE60, 0xEE40, 0xFE40,
    0xFDE0, 0xFDA0, 0xFD80, 0xFD40, 0xFD20, 0xFCE0, 0xFCC0, 0xFC80, 0xFC40, 0xFBE0, 0xFB60,
    0xE2E0, 0xCA80, 0xCA20, 0xA9C0, 0x9160, 0x9120, 0x7880, 0x6080, 0x3060, 0x0000};
const COLOR acSideScanPaletteBrown[32] = {
    0xFFFF, 0xF79A, 0xF716, 0xE692, 0xE60E, 0xD58A, 0xD526, 0xC4E2, 0xC4C0, 0xB480, 0xB460,
    0xA420, 0xA400, 0x93C0, 0x9380, 0x8360, 0x8320, 0x72E0, 0x72C0, 0x6280, 0x6260, 0x5220,
    0x5200, 0x41C0, 0x4180, 0x3160, 0x3120, 0x20E0, 0x20C0, 0x1080, 0x1060, 0x0000};
const COLOR acSideScanPaletteGreen[32] = {
    0xFFFF, 0xFFFC, 0xFFFA, 0xFFF6, 0xFFF0, 0xFFEB, 0xFFE5, 0xFFE0, 0xE7E0, 0xBFE0, 0xAFE0,
    0x7FE0, 0x6FE0, 0x47E0, 0x27E0, 0x07E0, 0x0780, 0x0720, 0x06E0, 0x0680, 0x0640, 0x05A0,
    0x0500, 0x0460, 0x03C0, 0x0320, 0x0280, 0x0220, 0x01E0, 0x0180, 0x00E0, 0x0000};
const COLOR acSideScanPaletteInv[32] = {
    0xFFDF, 0xF79E, 0xEF5D, 0xE71C, 0xDEDB, 0xD69A, 0xCE59, 0xC618, 0xBDD7, 0xB596, 0xAD56,
    0xA514, 0x9CD3, 0x9492, 0x8C51, 0x8410, 0x7BCF, 0x738E, 0x6B4D, 0x630C, 0x5ACB, 0x528A,
    0x4A49, 0x4208, 0x39C7, 0x3186, 0x2945, 0x2104, 0x18C3, 0x1082, 0x0841, 0x0000};
// The inverse palette read backwards, except that the last entry is 0xFFFF where the inverse one
// starts with 0xFFDF.
const COLOR acSideScanPaletteGray[32] = {
    0x0000, 0x0841, 0x1082, 0x18C3, 0x2104, 0x2945, 0x3186, 0x39C7, 0x4208, 0x4A49, 0x528A,
    0x5ACB, 0x630C, 0x6B4D, 0x738E, 0x7BCF, 0x8410, 0x8C51, 0x9492, 0x9CD3, 0xA514, 0xAD56,
    0xB596, 0xBDD7, 0xC618, 0xCE59, 0xD69A, 0xDEDB, 0xE71C, 0xEF5D, 0xF79E, 0xFFFF};
// Two flat colours instead of a ramp: entries 0-15 are one colour, 16-30 the other, and entry 31
// is 0.
const COLOR acSideScanPaletteGreenRed[32] = {
    0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0xF800,
    0xF800, 0xF800, 0xF800, 0xF800, 0xF800, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0,
    0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x07E0, 0x0000};
const COLOR acSideScanPaletteGreenBlue[32] = {
    0xFFEF, 0xFFE0, 0x07E0, 0x06C0, 0x0680, 0x0621, 0x05E1, 0x05A1, 0x0561, 0x0522, 0x04C2,
    0x0482, 0x0442, 0x03C3, 0x0344, 0x02C5, 0x0265, 0x01E6, 0x0167, 0x00E8, 0x0068, 0x0009,
    0x0008, 0x0007, 0x0007, 0x0006, 0x0005, 0x0804, 0x0803, 0x0802, 0x0801, 0x0000};
const COLOR acSideScanPaletteOrangeRedPurple[32] = {
    0xFFFF, 0xFFE0, 0xFF00, 0xFE40, 0xFD60, 0xFCA0, 0xFBE0, 0xFB20, 0xFA40, 0xF980, 0xF8C0,
    0xF800, 0xE801, 0xD802, 0xC803, 0xB804, 0xB005, 0xA007, 0x9008, 0x8009, 0x700A, 0x680C,
    0x580A, 0x5009, 0x4808, 0x4007, 0x3006, 0x2805, 0x2004, 0x1803, 0x0801, 0x0000};
const COLOR acSideScanPaletteRedYellowBlue[32] = {
    0x6000, 0xB060, 0xB0E0, 0xB960, 0xC1E0, 0xC260, 0xCAE0, 0xCB60, 0xD3E0, 0xD460, 0xDCE0,
    0xE560, 0xE5E0, 0xEE60, 0xEEE0, 0xF760, 0xFFE0, 0xE740, 0xD6C0, 0xC640, 0xB5C0, 0xA541,
    0x94A1, 0x8421, 0x73A1, 0x6322, 0x52A2, 0x4202, 0x3182, 0x2103, 0x0863, 0x0003};
const COLOR acSideScanPaletteBlueYellow[32] = {
    0xFFE0, 0xEF80, 0xE720, 0xD6C0, 0xCE80, 0xC621, 0xBDC1, 0xAD81, 0xA521, 0x9CC2, 0x8C82,
    0x8422, 0x7BC2, 0x6B83, 0x6323, 0x5AC3, 0x4A84, 0x4A44, 0x4224, 0x3A04, 0x39C4, 0x31A4,
    0x2984, 0x2944, 0x2125, 0x18E5, 0x18C5, 0x10A5, 0x0865, 0x0845, 0x0025, 0x0006};

// Colour settings 1-12 in order.
const COLOR* const s_apSide[SONAR_SIDE_PALETTES] = {
    acSideScanPaletteInv,           acSideScanPaletteGray,           acSideScanPaletteGreen,
    acSideScanPaletteBrown,         acSideScanPaletteBlue,           acSideScanPaletteAmber1,
    acSideScanPaletteAmber2,        acSideScanPaletteGreenRed,       acSideScanPaletteGreenBlue,
    acSideScanPaletteOrangeRedPurple, acSideScanPaletteRedYellowBlue, acSideScanPaletteBlueYellow};

std::atomic<COLOR> s_colorFrequencyIndicator{INDICATOR_ON_WHITE};  // read by the view task's labels
// Written by T_N_HISTORY_vSetDIBeamBlend, which also copies it to the add state; the two must stay
// equal.
BOOLEAN s_bIsTrueDI = FALSE;

// The caller passes the list length, so a change to one of the two lists below also needs the
// count in T_N_HISTORY_vSetDIBeamBlend changed.
bool s_bIn(U32 v, const U32* list, U32 n) {
  for (U32 k = 0; k < n; k++)
    if (list[k] == v) return true;
  return false;
}
const U32 s_au32TrueDI[] = {15, 17, 18, 26, 28, 30, 31, 33, 35};
// 26 and 31 appear in both lists without conflict: this one is compared with the side-looking
// transducer, and only after the down-looking one was not found in the list above.
const U32 s_au32SideForDI[] = {5, 9, 10, 16, 25, 26, 31, 34};

// A value that is present but not marked valid counts as missing and gives the default.
U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

// Target beam and blend function are set as a pair; SONAR_NO_BEAM goes with a null function, which
// takes the beam out of any blend.
void s_vRoute(BEAM b, BEAM into, BLENDING_FUNCTION* pf) {
  s_sBeamInfo[b].beamBlend = into;
  s_sBeamInfo[b].pfBlend = pf;
}

}  // namespace

// The settings count from 1 and the table from 0: 19 gives s_a2D[18], while 0 and 20 both fall
// back to s_a2D[0]. The result is a small copy, but its palette pointer refers to a constant table
// and stays valid.
SONAR_2D_PALETTE T_N_HISTORY_s2DPalette(U32 u32Sspl) {
  return u32Sspl >= 1 && u32Sspl <= SONAR_2D_PALETTES ? s_a2D[u32Sspl - 1] : s_a2D[0];
}

const COLOR* T_N_HISTORY_pSidePalette(U32 u32Color) {
  return u32Color >= 1 && u32Color <= SONAR_SIDE_PALETTES ? s_apSide[u32Color - 1] : acSideScanPaletteAmber1;
}

void T_N_HISTORY_vSet2DColorTable(U32) {
  const SONAR_2D_PALETTE p = T_N_HISTORY_s2DPalette(s_u32Fetch(FCID("SSPL"), 1));
  COLOR_vSetColorTableSection(0, SONAR_PALETTE_ENTRIES, p.pPalette);
  BackGroundColor = p.colorBackground;
  s_colorFrequencyIndicator = p.colorFrequencyIndicator;
}

// There is a single side-looking section. The side, down and 360 pictures all load it through
// here, so the palette loaded last is the one in force for all of them.
void T_N_HISTORY_vSetSonarColorTable(U32 u32Color) {
  COLOR_vSetColorTableSection(200, SONAR_PALETTE_ENTRIES, T_N_HISTORY_pSidePalette(u32Color));
}

COLOR T_N_HISTORY_colorFrequencyIndicator(void) { return s_colorFrequencyIndicator; }

// Left and right both hand the colour back unchanged; depth and noise play no part.
COLOR colorBlendDILeft(COLOR OriginalColor, U32, BOOLEAN) { return OriginalColor; }
COLOR colorBlendDIRight(COLOR OriginalColor, U32, BOOLEAN) { return OriginalColor; }

BOOLEAN T_N_HISTORY_bIsTrueDI(void) { return s_bIsTrueDI; }

// Beams 2, 3 and 4 are set on every path, so nothing of an earlier routing survives for them. Beam
// 1 is rerouted only when a listed side-looking transducer supplies the picture and otherwise
// keeps its last route. The choice uses slots 1 and 2 of the copies: a caller reacting to a new
// transducer must store it there first.
void T_N_HISTORY_vSetDIBeamBlend(void) {
  const T_N_HISTORY_COPIES* c = T_N_HISTORY_pCopies();
  const U32 down = c->au32TransducerSelect[1], side = c->au32TransducerSelect[2];
  // The down-looking transducer wins over the side-looking one. With 15 in slot 1, beam 4 alone
  // feeds beam 6, whatever slot 2 holds; with 5 in slot 1 and 34 in slot 2, beams 2 and 3 feed it
  // as left and right.
  if (s_bIn(down, s_au32TrueDI, 9)) {
    s_bIsTrueDI = TRUE;
    s_vRoute(2, SONAR_NO_BEAM, nullptr);
    s_vRoute(3, SONAR_NO_BEAM, nullptr);
    s_vRoute(4, 6, colorBlendDIRight);
  } else {
    s_bIsTrueDI = FALSE;
    if (s_bIn(side, s_au32SideForDI, 8)) {
      s_vRoute(2, 6, colorBlendDILeft);
      s_vRoute(3, 6, colorBlendDIRight);
      s_vRoute(4, SONAR_NO_BEAM, nullptr);
      // Beam 1 goes back into the 2D blend whenever the composite rule does not hold.
      if (s_u32Fetch(FCID("YST2"), 0) == 34) s_vRoute(1, 6, colorBlendDILeft);
      else s_vRoute(1, 5, colorBlend200);
    } else {
      s_vRoute(2, SONAR_NO_BEAM, nullptr);
      s_vRoute(3, SONAR_NO_BEAM, nullptr);
      s_vRoute(4, SONAR_NO_BEAM, nullptr);
    }
  }
  T_N_HISTORY_pAddState()->bIsTrueDI = s_bIsTrueDI;
}

namespace {

constexpr U32 SONAR_TYPE_360 = 16, SONAR_TYPE_CHIRP_SIDE = 34;
constexpr U32 SWEEP_STATUS_SWEEPING = 2;
constexpr BEAM DOWN_LOOKING_PICTURE = 6;

float s_fFetchFloat(FOURCHARID id, float fDefault) {
  float value = 0.0f;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchFloat(id, &value, &valid, nullptr) && valid) return value;
  return fDefault;
}

// The fusion share in percent from "SDBW" (invalid: 0).
U32 s_u32FusionPercent(void) {
  // A missing item gives 0 percent, which selects the larger side. That differs from a stored 0,
  // which gives 100 percent and selects the smaller side.
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SDBW"), &value, &valid, nullptr) || !valid) return 0;
  return value == 0 ? 100 : value == 1 ? 65 : 0;
}

// Every window of beam 6 blank (colour-table entry 32) and restarted at ring column 0.
void s_vBlankDownLookingWindows(void) {
  // Called with RES_S_INFO held, so the order is RES_S_INFO first and RES_HISTORY second. Code
  // that takes them the other way round could deadlock with this.
  const COLOR blank = COLOR_colEntry(32);
  L_MUTEX_LockWait(RES_HISTORY);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    if (w.Beam != DOWN_LOOKING_PICTURE || w.ScreenHistory.pBmp == nullptr) continue;
    BITMAP* b = w.ScreenHistory.pBmp;
    COLOR* p = reinterpret_cast<COLOR*>(b->pBuffer);
    // Fills the whole buffer, not just the visible part, with one COLOR per pixel. The width is
    // widened before the multiplication so that the product cannot wrap at 32 bits.
    std::fill(p, p + static_cast<size_t>(b->__u32PixelWidthOfBuffer) * b->__u32PixelHeightOfBuffer, blank);
    w.ScreenHistory.u16NextFreeColumn = 0;
  }
  L_MUTEX_Unlock(RES_HISTORY);
}

// The last row above the bottom: rows 0 to r lie above it. Ranges from settings may be empty
// or inverted; r is then every row when the bottom lies below the upper edge.
S64 s_s64BottomRow(float fDepthMetres, float fLowerMetres, U32 n) {
  // The sample counts are held as doubles, so the differences may go negative and the quotient
  // keeps its fraction until the final truncation. With the upper edge at 100 samples, the bottom
  // at 300, the lower edge at 500 and 400 rows, r is 200 / 400 * 400 = 200.
  const double u = T_N_HISTORY_u32MetresToSamples(s_fFetchFloat(FCID("SSUD"), 0.0f));
  const double e = T_N_HISTORY_u32MetresToSamples(fDepthMetres);
  const double l = T_N_HISTORY_u32MetresToSamples(fLowerMetres);
  if (e <= u) return 0;
  if (l <= u) return n;
  const double r = std::trunc((e - u) / (l - u) * n);
  return r > n ? static_cast<S64>(n) : static_cast<S64>(r);
}

// The weights are in 256ths and add up to 256, so the shift by 8 brings the sum back to the scale
// of a byte. With a = 166, beta = 90, a maximum of 200 and a minimum of 100 the result is (18000 +
// 16600) >> 8 = 135. The limits matter because the adjusted down value can be negative.
U8 s_u8Fuse(S64 s64Max, S64 s64Min, S64 a, S64 beta) {
  const S64 v = (beta * s64Max + a * s64Min) >> 8;
  return static_cast<U8>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

// Works in place: each row's inputs are read before its output byte is written, which is why the
// output may be one of the input columns.
void vCombineNadiviewBeams(U8* pu8LeftColumn, U8* pu8RightColumn, U8* pu8DownColumn, U8* pu8OutputColumn,
                           float fDepthMetres, BOOLEAN bZoomed) {
  // The stored lower range can be a value that stands for automatic ranging and is then no depth
  // at all; the range currently displayed takes its place for the bottom row.
  float lower = s_fFetchFloat(FCID("YSLD"), 0.0f);
  if (T_N_PING_bAutoDepthRange(lower, static_cast<UNIT_TYPE>(SonarViewInfo.unitsDepth)))
    lower = T_N_HISTORY_fCurrentDisplayedLowerRange();
  const U32 T = s_u32Fetch(FCID("YST2"), 0);
  // Sampled once, so that the blanking of the windows and every row of this column see the same
  // state.
  const BOOLEAN sweepingDeployed =
      s_bMSSDeployed.load() && s_MSSObject.SweepStatus == SWEEP_STATUS_SWEEPING ? TRUE : FALSE;
  // The windows' lay-out is read under RES_S_INFO: the view task's redraws call this without
  // it while the history task may lay the windows out again.
  L_MUTEX_LockWait(RES_S_INFO);
  // Comes before the early returns below, so the windows are blanked even when no column can be
  // fused.
  if (T == SONAR_TYPE_360 && s_bMSSDeployed.load() && !sweepingDeployed) s_vBlankDownLookingWindows();
  // The window's height is copied while the lock is held. After the unlock the pointer is only
  // compared with null and must not be followed, since the lay-out may change.
  const SONAR_WINDOW* main = s_sBeamInfo[DOWN_LOOKING_PICTURE].pMain;
  const U32 n = main != nullptr ? main->u32HistoryHeight : 0;
  L_MUTEX_Unlock(RES_S_INFO);

  // Share to weights: 100 percent gives a = 256 and beta = 0, so the minimum alone; 65 gives 166
  // and 90; 0 gives the maximum alone.
  const S64 a = static_cast<S64>(s_u32FusionPercent()) * 256 / 100, beta = 256 - a;
  // n bounds every column access in the loop below, so the columns must hold at least that many
  // bytes. An unexpected height ends the call with the output untouched.
  if (main == nullptr || n > HISTORY_PANE_HEIGHT) return;
  if (pu8LeftColumn == nullptr || pu8RightColumn == nullptr || pu8OutputColumn == nullptr) return;
  const S64 r = T == SONAR_TYPE_CHIRP_SIDE && !bZoomed ? s_s64BottomRow(fDepthMetres, lower, n) : 0;
  const S64 adjust = T_N_HISTORY_pCopies()->u32AmplitudeAdjust;
  // The columns hold bytes, so just the low byte of the colour entry is written.
  const U8 blank = static_cast<U8>(COLOR_colEntry(32) & 0xFF);

  for (U32 i = 0; i < n; i++) {
    const S64 L = pu8LeftColumn[i], R = pu8RightColumn[i];
    const S64 mn = std::min(L, R), mx = std::max(L, R);
    S64 Dn = pu8DownColumn != nullptr ? pu8DownColumn[i] : 0;
    // Takes the amplitude adjustment off the down echo in the unzoomed picture. An echo of 30 with
    // an adjustment of 40 becomes -10 and may pull the minimum below 0, which s_u8Fuse limits
    // again. Zoomed columns are used as they come.
    if (!bZoomed && pu8DownColumn != nullptr) Dn = Dn == adjust ? 0 : Dn - adjust;
    U8 out;
    // The comparison is strict: with r = 200, rows 0-200 use the two sides and the down column
    // joins from row 201. When zoomed it joins in every row.
    if (T == SONAR_TYPE_CHIRP_SIDE && pu8DownColumn != nullptr && (bZoomed || static_cast<S64>(i) > r)) {
      out = s_u8Fuse(std::max(mx, Dn), std::min(mn, Dn), a, beta);
    } else if (T == SONAR_TYPE_360 && !sweepingDeployed) {
      out = blank;
    } else {
      out = s_u8Fuse(mx, mn, a, beta);
    }
    pu8OutputColumn[i] = out;
  }
}
