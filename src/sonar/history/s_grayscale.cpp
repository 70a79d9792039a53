/*
 * Builds the 256-entry tables that turn echo amplitudes into colours and level indices, and maps
 * sample columns through them. A rebuild picks a lower and an upper clip, either from the
 * sensitivity, frequency and stored settings or directly from the caller, and hands them to the 2D
 * or the side-looking curve. The finished table is then copied over the shared one in a single
 * locked step. S_GRAYSCALE_colColor and S_GRAYSCALE_vCategorize read the tables under the same
 * lock and can run while a new one is being worked out.
 */
#include "sonar/history/s_grayscale.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "core/service/h_memory.h"
#include "gfx/raster/color.h"

S32 StandardBeamGrayScaleIndexTable[256];
// Of the tables defined here only this one starts with an index table. In the others the pointer
// starts null, so mapping through them yields colours but no level indices unless one is attached.
GRAYSCALE_TABLE StandardBeamGrayScaleTable = {{}, StandardBeamGrayScaleIndexTable, POST_PROCESS_NONE};
GRAYSCALE_TABLE SidescanGrayScaleTable[GRAYSCALE_DYNAMIC_TABLES];
GRAYSCALE_TABLE NadiviewGrayScaleTable[GRAYSCALE_DYNAMIC_TABLES];
GRAYSCALE_TABLE SweepscanGrayScaleTable;

namespace {

constexpr U32 CLIP_ROWS = 31;

// Side-looking clips by sensitivity 0-30 (UE upper, LE lower).
const U8 s_u8Sensitivity455KhzUE[CLIP_ROWS] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                               255, 250, 245, 240, 235, 230, 225, 220, 215, 210, 200,
                                               190, 180, 170, 160, 150, 140, 130, 115, 100};
const U8 s_u8Sensitivity455KhzLE[CLIP_ROWS] = {80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 73, 66, 60, 55,
                                               50, 45, 40, 35, 30, 25, 22, 20, 18, 16, 14, 12, 10, 8,  4};
const U8 s_u8Sensitivity455KhzUE_Gen2[CLIP_ROWS] = {255, 254, 253, 252, 251, 250, 249, 248, 247, 246, 245,
                                                    244, 243, 244, 240, 239, 238, 237, 236, 235, 234, 230,
                                                    225, 220, 210, 200, 190, 180, 170, 160, 150};
const U8 s_u8Sensitivity455KhzLE_Gen2[CLIP_ROWS] = {140, 135, 130, 125, 120, 115, 110, 105, 100, 95, 90,
                                                    85,  80,  75,  70,  65,  60,  55,  50,  48,  46, 40,
                                                    35,  30,  25,  20,  16,  14,  12,  10,  8};
const U8 s_u8Sensitivity800KhzUE[CLIP_ROWS] = {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200,
                                               200, 195, 190, 185, 180, 175, 170, 165, 160, 155, 150,
                                               140, 130, 120, 110, 100, 90,  80,  70,  60};
const U8 s_u8Sensitivity800KhzLE[CLIP_ROWS] = {38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 38, 35, 32, 29, 26,
                                               23, 22, 21, 20, 19, 18, 17, 16, 14, 12, 10, 8,  6,  4,  2};
const U8 s_u8Sensitivity800KhzUE_Gen2[CLIP_ROWS] = {250, 245, 240, 238, 236, 234, 232, 230, 228, 226, 224,
                                                    222, 220, 215, 210, 205, 200, 195, 190, 185, 180, 170,
                                                    160, 150, 140, 130, 120, 110, 100, 90,  80};
const U8 s_u8Sensitivity800KhzLE_Gen2[CLIP_ROWS] = {75, 70, 65, 60, 55, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30,
                                                    28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 9,  8,  7,  6,  5};
const U8 s_u8Sensitivity1200KhzUE[CLIP_ROWS] = {220, 220, 220, 220, 220, 220, 220, 220, 220, 220, 220,
                                                220, 215, 210, 205, 200, 195, 190, 185, 180, 175, 170,
                                                160, 150, 140, 130, 120, 110, 100, 90,  80};
const U8 s_u8Sensitivity1200KhzLE[CLIP_ROWS] = {45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 45, 40, 35, 30, 25,
                                                23, 21, 19, 17, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5};

#include "sonar/history/s_grayscale_ds.inc"

GRAYSCALE_BLOCK_SOURCE* s_pBlockSource = nullptr;

// The tables are rebuilt by the history task (and the view task on a new layout) while the column
// adder, the rebuild of a window and the zoom windows map columns through them on other tasks. A
// table is built aside and copied in under this lock taken alone; every mapping reads it under
// the lock shared, so a column never mixes two tables and readers never wait for each other.
std::shared_mutex s_TablesLock;

// Sensitivities above 30 use the last row.
U32 s_u32ClipRow(U32 s) { return s < CLIP_ROWS ? s : CLIP_ROWS - 1; }

U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

// Generation 1 uses the Gen2 clips throughout, generation 2 only up to row 10. At 455 kHz a
// generation 2 lower clip is therefore 90 at row 10, from the Gen2 table, and 80 at row 11, from
// the plain one. "SSF1" has a single pair of tables, and an unknown frequency falls to the 455 kHz
// ones.
const U8* s_pu8SideTable(FOURCHARID frequency, U32 s, U32 generation, BOOLEAN bUpper) {
  if (frequency == FCID("SSF5")) {
    if (generation == 1 || (generation == 2 && s <= 10))
      return bUpper ? s_u8Sensitivity800KhzUE_Gen2 : s_u8Sensitivity800KhzLE_Gen2;
    return bUpper ? s_u8Sensitivity800KhzUE : s_u8Sensitivity800KhzLE;
  }
  if (frequency == FCID("SSF1")) return bUpper ? s_u8Sensitivity1200KhzUE : s_u8Sensitivity1200KhzLE;
  if (generation == 1 || (generation == 2 && s <= 10))
    return bUpper ? s_u8Sensitivity455KhzUE_Gen2 : s_u8Sensitivity455KhzLE_Gen2;
  return bUpper ? s_u8Sensitivity455KhzUE : s_u8Sensitivity455KhzLE;
}

// The palette entry and the level index are separate numbers: the side curve adds a palette base
// to its index, and the pale bar uses one entry with index 0.
void s_vSetEntry(GRAYSCALE_TABLE* pTable, U32 amplitude, U32 entry, S32 index) {
  pTable->acColor[amplitude] = COLOR_colEntry(entry);
  if (pTable->ps32IndexTable != nullptr) pTable->ps32IndexTable[amplitude] = index;
}

// The 2D table: 32 levels around the middle of the clips, steeper with a higher gamma.
void s_vCreateGrayScaleTableContrast(GRAYSCALE_TABLE* pTable, S32 lower, S32 upper, U32 gamma) {
  // Keeps the divisor below positive when the clips meet or cross, as at high sensitivities where
  // both can be 0.
  if (upper <= lower) upper = lower + 1;
  // Gamma 20 makes the exponential 1, so the 32 levels just span the distance between the clips.
  // With clips 0 and 64 the slope is 0.5, and amplitude 32 lands on level 16, amplitude 10 on
  // level 5.
  const float k = static_cast<float>(std::exp((static_cast<double>(gamma) - 20.0) * 0.1)) * 32.0f /
                  static_cast<float>(upper - lower);
  const float mid = static_cast<float>(lower + upper) * 0.5f;
  for (U32 i = 0; i < 256; i++) {
    S32 level = 0;
    // Amplitudes 0 to 2 stay at level 0 whatever the clips and gamma are.
    if (i > 2) {
      const float v = 15.5f + (static_cast<float>(i) - mid) * k + 0.5f;
      // Clamped before the conversion: a steep gamma gives values far outside an int.
      level = v <= 0.0f ? 0 : v >= 31.0f ? 31 : static_cast<S32>(v);
    }
    s_vSetEntry(pTable, i, static_cast<U32>(level), level);
  }
}

// Side levels arrive as 200 plus the index, with 200 the strongest. A level of 205 gives index 5,
// while 232 is cut to 231 and gives 31, as does anything below 200.
void s_vSetSideIndex(GRAYSCALE_TABLE* pTable, U32 amplitude, S32 p) {
  if (p > 231) p = 231;
  const S32 index = p < 200 ? 31 : p - 200;
  s_vSetEntry(pTable, amplitude, GRAYSCALE_SIDE_PALETTE_BASE + static_cast<U32>(index), index);
}

// The side-looking table: index 31 for the weakest amplitudes down to 0 for the strongest.
void s_vCreateSideScanTable(GRAYSCALE_TABLE* pTable, S32 L, S32 U, S32 g, S32 c) {
  for (S32 i = 0; i <= L && i < 256; i++) s_vSetSideIndex(pTable, static_cast<U32>(i), 231);
  if (L < U) {
    U8* thresholds = nullptr;
    // The thresholds are needed only for the soft contrast curve; a gamma other than 10 takes
    // precedence and leaves the contrast unused.
    if (g == 10 && c < 10) {
      GRAYSCALE_BLOCK_SOURCE* source = s_pBlockSource != nullptr ? s_pBlockSource : H_MEMORY_pvMallocNoWait;
      thresholds = static_cast<U8*>(source(32));
      // Without memory the straight ramp of contrast 10 is used, so the table still gets all its
      // entries.
      if (thresholds == nullptr) c = 10;
    }
    // Two straight slopes meet at amplitude x, where the index is G. A gamma above 10 moves the
    // meeting point down and so strengthens weak echoes. With clips 0 and 200 and gamma 15, x is
    // 75 and G is 12: amplitude 50 gets index 18, amplitude 75 gets 12 and amplitude 100 gets 9.
    if (g != 10) {
      S32 G = 0;
      S32 x = 0;
      if (g > 10) {
        G = ((20 - g) * 32) / 40 + 8;
        x = L + (U - L) / 4 + ((U - L) * (20 - g)) / 40;
      } else {
        G = ((10 - g) * 32) / 36 + 16;
        x = ((U - L) * (10 - g)) / 36 + (U + L) / 2;
      }
      // In each branch the divisor is positive: i > x with i < U, or x >= i > L.
      for (S32 i = L + 1; i < U; i++) {
        const S32 p = i > x ? 200 + (G * (U - i)) / (U - x) : 200 + G + ((32 - G) * (x - i)) / (x - L);
        s_vSetSideIndex(pTable, static_cast<U32>(i), p);
      }
    } else if (c == 10) {
      // A straight ramp from 31 just above the lower clip to 1 just below the upper one, leaving 0
      // to the amplitudes from the upper clip on. With clips 0 and 100, amplitude 50 gives 201 +
      // 15, which is index 16.
      for (S32 i = L + 1; i < U; i++) s_vSetSideIndex(pTable, static_cast<U32>(i), 201 + (31 * (U - i)) / (U - L));
    } else if (c > 10) {
      // An arctangent falls from the weak end to the strong end, changing fastest near the middle
      // between the clips. A higher contrast raises f and so makes that middle steeper.
      const double f = (c - 10) * 0.1;
      const double h = (U - L) * 0.5;
      const double ymax = std::atan(5.0 * f);
      const double ymin = std::atan(5.0 * f * ((1.0 - L) - h) / h);
      // With clips 0 and 1 both limits are equal, and the test avoids a division by zero.
      const double s = ymax > ymin ? 32.0 / (ymax - ymin) : 0.0;
      for (S32 i = L + 1; i < U; i++) {
        double v = (std::atan((5.0 * f / h) * ((L - 1 + h) - i)) - ymin) * s;
        // Written as a negated comparison so that a value that is not a number would also become 0
        // before the conversion.
        if (!(v > 0.0)) v = 0.0;
        if (v > 31.0) v = 31.0;
        s_vSetSideIndex(pTable, static_cast<U32>(i), 200 + static_cast<S32>(v));
      }
    } else {
      // Here the curve is worked out the other way round: for each of the 32 indices, the
      // amplitude at which it begins. The thresholds fall from just under the upper clip at n = 0
      // to about the lower clip at n = 30.
      const double f = (10 - c) * 0.1;
      const double ymax = std::atan(5.0 * f);
      const double ymin = std::atan(-4.6875 * f);
      const double s = (U - L) / (ymax - ymin);
      for (S32 n = 0; n < 32; n++) {
        const double t = L + (std::atan((15 - n) * 0.0625 * 5.0 * f) - ymin) * s;
        // Held to 0-255 before the cast, since converting a double outside the range of the target
        // type is undefined.
        thresholds[n] = t <= 0.0 ? 0 : t >= 255.0 ? 255 : static_cast<U8>(t);
      }
      for (S32 i = L + 1; i < U; i++) {
        // The thresholds fall with n, so the number of them above the amplitude is its index; an
        // amplitude above them all gets 0.
        S32 n = 0;
        while (n < 32 && thresholds[n] > i) n++;
        s_vSetSideIndex(pTable, static_cast<U32>(i), 200 + (n < 32 ? n : 31));
      }
    }
    if (thresholds != nullptr) H_MEMORY_vFree(thresholds);
  }
  // Runs last, so where the clips meet or cross the upper one wins: with both at 0 the whole table
  // becomes index 0, amplitude 0 included.
  for (S32 i = U < 0 ? 0 : U; i < 256; i++) s_vSetSideIndex(pTable, static_cast<U32>(i), 200);
}

// Overwrites the entries from the level upwards, so it has to follow the contrast curve, which
// fills the whole table.
void s_vPalebar(GRAYSCALE_TABLE* pTable, U8 u8PalebarLevel) {
  for (U32 i = u8PalebarLevel; i < 256; i++) s_vSetEntry(pTable, i, GRAYSCALE_PALEBAR_ENTRY, 0);
}

// The 2D clips of a sensitivity: below 0 gives 0, anything else is taken modulo 256.
S32 s_s32Clip(S32 s, S32 a, S32 b) {
  const S32 v = ((20 - s) * a) / 19 + b;
  return v < 0 ? 0 : v & 0xFF;
}

}  // namespace

// A replacement source must return blocks that H_MEMORY_vFree accepts. It may return null, and a
// null source brings back the default allocator.
void S_GRAYSCALE_vSetBlockSource(GRAYSCALE_BLOCK_SOURCE* pSource) { s_pBlockSource = pSource; }

const U8* S_GRAYSCALE_pu8GetSSSensitivityUE(FOURCHARID frequency, U8 u8Sensitivity, U32 u32Generation) {
  const U32 s = s_u32ClipRow(u8Sensitivity);
  return &s_pu8SideTable(frequency, s, u32Generation, TRUE)[s];
}

const U8* S_GRAYSCALE_pu8GetSSSensitivityLE(FOURCHARID frequency, U8 u8Sensitivity, U32 u32Generation) {
  const U32 s = s_u32ClipRow(u8Sensitivity);
  return &s_pu8SideTable(frequency, s, u32Generation, FALSE)[s];
}

// The result is indexed first by sensitivity and then by dynamic table number. Nothing is checked
// here, so the caller must keep both in range.
const U8 (*S_GRAYSCALE_pau8DynamicTable(BOOLEAN bDownLooking, BOOLEAN bUpper))[GRAYSCALE_DYNAMIC_TABLES] {
  if (bDownLooking) return bUpper ? s_u8DISensitivity1200KhzUE_DS : s_u8DISensitivity1200KhzLE_DS;
  return bUpper ? s_u8SISensitivity1200KhzUE_DS : s_u8SISensitivity1200KhzLE_DS;
}

namespace {

// Builds into a table of the same form as pTable (with an index table when it has one) and copies
// the result into pTable under the tables' lock.
template <typename BUILD>
void s_vRebuild(GRAYSCALE_TABLE* pTable, BUILD build) {
  S32 as32Index[256] = {};
  GRAYSCALE_TABLE built = {};
  {
    std::shared_lock<std::shared_mutex> lock(s_TablesLock);
    built.ps32IndexTable = pTable->ps32IndexTable != nullptr ? as32Index : nullptr;
  }
  // Runs without the lock, so the database reads and curve arithmetic of a build do not hold up
  // the tasks that map columns.
  build(&built);
  std::unique_lock<std::shared_mutex> lock(s_TablesLock);
  // Only the contents are copied. The table keeps its own index pointer, because the built one
  // points at the local array, which is gone after the return.
  memcpy(pTable->acColor, built.acColor, sizeof pTable->acColor);
  if (pTable->ps32IndexTable != nullptr && built.ps32IndexTable != nullptr)
    memcpy(pTable->ps32IndexTable, as32Index, sizeof as32Index);
  pTable->ePostProcessMode = built.ePostProcessMode;
}

void s_vRecalculate(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                    POST_PROCESS_MODE ePostProcessMode, U8 u8PalebarLevel, U8 u8Flags) {
  U32 transducer = 0;
  FOURCHARID frequency = FCID("SSF4");
  U32 generation = 0;
  // With "CCST" at 11 the transducer and frequency come from "CPTS" and "CPFS", and the generation
  // stays 0. There 1200000 Hz gives "SSF1", 800000 gives "SSF5" and 455000 gives "SSF4".
  if (s_u32Fetch(FCID("CCST"), 0) == 11) {
    transducer = s_u32Fetch(FCID("CPTS"), 0);
    const U32 hz = s_u32Fetch(FCID("CPFS"), 0);
    frequency = hz > 900000 ? FCID("SSF1") : hz > 750000 ? FCID("SSF5") : FCID("SSF4");
  } else {
    transducer = s_u32Fetch(FCID("YST1"), 0);
    // Flags that are neither down nor side-looking, such as those of the 360 picture, keep "SSF4"
    // and generation 0.
    if (u8Flags == GRAYSCALE_FLAGS_DOWN_LOOKING || u8Flags == GRAYSCALE_FLAGS_DOWN_DYNAMIC) {
      frequency = s_u32Fetch(FCID("YDIF"), FCID("SSF4"));
      generation = s_u32Fetch(FCID("MST2"), 0);
    } else if (u8Flags == GRAYSCALE_FLAGS_SIDE_LOOKING || u8Flags == GRAYSCALE_FLAGS_SIDE_DYNAMIC) {
      frequency = s_u32Fetch(FCID("YSIF"), FCID("SSF4"));
      generation = s_u32Fetch(FCID("MST3"), 0);
    }
  }
  pTable->ePostProcessMode = ePostProcessMode;

  const S32 s = u8Sensitivity;
  S32 lower = 0;
  S32 upper = 0;
  // Counts as on unless the item can be read, is valid and holds 0.
  BOOLEAN tvg = TRUE;
  {
    U32 value = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("YTVG"), &value, &valid, nullptr) && valid && value == 0) tvg = FALSE;
  }
  // These clips serve the 2D curves only; the side-looking mode further down replaces them.
  // Transducer 11 is tested first and so ignores the "YTVG" setting.
  if (transducer == 11) {
    lower = s_s32Clip(s, 36, 0);
    upper = s_s32Clip(s, 24, 100);
  } else if (!tvg) {
    lower = s_s32Clip(s, 120, 0);
    upper = s_s32Clip(s, 120, 80);
  } else if (transducer == 15) {
    lower = s_s32Clip(s, 100, -20);
    upper = s_s32Clip(s, 120, 40);
  } else {
    // At sensitivity 1 the clips are 100 and 180. At 20 they are 0, raised from -20, and 60, so a
    // higher sensitivity brings weaker echoes into the coloured range.
    lower = s_s32Clip(s, 120, -20);
    upper = s_s32Clip(s, 120, 60);
  }

  if (ePostProcessMode == POST_PROCESS_PALEBAR) {
    s_vCreateGrayScaleTableContrast(pTable, lower, upper, u8Gamma);
    s_vPalebar(pTable, u8PalebarLevel);
    return;
  }
  if (ePostProcessMode != POST_PROCESS_SIDESCAN) {
    s_vCreateGrayScaleTableContrast(pTable, lower, upper, u8Gamma);
    return;
  }

  U32 row = u8Sensitivity;
  if ((u8Flags == GRAYSCALE_FLAGS_SIDE_DYNAMIC || u8Flags == GRAYSCALE_FLAGS_DOWN_DYNAMIC) &&
      frequency == FCID("SSF1")) {
    // In the dynamic modes the pale bar level carries the number of the dynamic table. An
    // out-of-range table number or sensitivity is not clamped but gives clips of 0, which turn the
    // whole table into index 0.
    if (u8PalebarLevel < GRAYSCALE_DYNAMIC_TABLES && row < CLIP_ROWS) {
      const BOOLEAN down = u8Flags == GRAYSCALE_FLAGS_DOWN_DYNAMIC;
      lower = S_GRAYSCALE_pau8DynamicTable(down, FALSE)[row][u8PalebarLevel];
      upper = S_GRAYSCALE_pau8DynamicTable(down, TRUE)[row][u8PalebarLevel];
    } else {
      lower = 0;
      upper = 0;
    }
  } else {
    if (u8Flags == GRAYSCALE_FLAGS_360) {
      // The 360 picture reads the clips ten rows further on: sensitivity 5 uses row 15, with clips
      // 55 and 235 in the plain 455 kHz tables. From sensitivity 20 on, the clamp below holds it
      // at row 30.
      row += 10;
    } else if (generation == 0 &&
               (u8Flags == GRAYSCALE_FLAGS_DOWN_LOOKING || u8Flags == GRAYSCALE_FLAGS_SIDE_LOOKING)) {
      // An unknown generation is treated as 2 for the static side and down tables, so rows 0 to 10
      // come from the Gen2 clips where the frequency has them. The dynamic flags keep 0.
      generation = 2;
    }
    // Clamped before the lookups, because the row both chooses between the tables and indexes them
    // without a further check.
    row = s_u32ClipRow(row);
    lower = s_pu8SideTable(frequency, row, generation, FALSE)[row];
    upper = s_pu8SideTable(frequency, row, generation, TRUE)[row];
  }
  s_vCreateSideScanTable(pTable, lower, upper, u8Gamma, u8Contrast);
}

// The curve settings are the neutral ones: gamma 20 leaves the 2D slope unscaled, and 10 with 10
// selects the straight side ramp, which needs no allocation.
void s_vRecalculateDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode, U8 u8LowerClip,
                          U8 u8UpperClip, U8 u8PalebarLevel) {
  pTable->ePostProcessMode = ePostProcessMode;
  if (ePostProcessMode == POST_PROCESS_PALEBAR) {
    s_vCreateGrayScaleTableContrast(pTable, u8LowerClip, u8UpperClip, 20);
    s_vPalebar(pTable, u8PalebarLevel);
  } else if (ePostProcessMode == POST_PROCESS_SIDESCAN) {
    s_vCreateSideScanTable(pTable, u8LowerClip, u8UpperClip, 10, 10);
  } else {
    s_vCreateGrayScaleTableContrast(pTable, u8LowerClip, u8UpperClip, 20);
  }
}

}  // namespace

void S_GRAYSCALE_vRecalulateGrayScaleTable(GRAYSCALE_TABLE* pTable, U8 u8Sensitivity, U8 u8Gamma, U8 u8Contrast,
                                           POST_PROCESS_MODE ePostProcessMode, U8 u8PalebarLevel, U8 u8Flags) {
  // Capturing by reference is enough, because s_vRebuild runs the build before it returns.
  s_vRebuild(pTable, [&](GRAYSCALE_TABLE* pBuilt) {
    s_vRecalculate(pBuilt, u8Sensitivity, u8Gamma, u8Contrast, ePostProcessMode, u8PalebarLevel, u8Flags);
  });
}

void S_GRAYSCALE_vRecalulateGrayScaleTableDirect(GRAYSCALE_TABLE* pTable, POST_PROCESS_MODE ePostProcessMode,
                                                 U8 u8LowerClip, U8 u8UpperClip, U8 u8PalebarLevel) {
  s_vRebuild(pTable, [&](GRAYSCALE_TABLE* pBuilt) {
    s_vRecalculateDirect(pBuilt, ePostProcessMode, u8LowerClip, u8UpperClip, u8PalebarLevel);
  });
}

COLOR S_GRAYSCALE_colColor(const GRAYSCALE_TABLE* pTable, U8 u8Amplitude) {
  std::shared_lock<std::shared_mutex> lock(s_TablesLock);
  return pTable->acColor[u8Amplitude];
}

SONAR_PIXEL_LOOP
void S_GRAYSCALE_vCategorize(const U8* pu8ReturnData, COLOR* pCategorizedData, S32* pIndexData, U32 u32Length,
                             const GRAYSCALE_TABLE* pTable, U32 u32BottomBlackStartIndex, S8 s8GainAdjustment) {
  std::shared_lock<std::shared_mutex> lock(s_TablesLock);
  U32 stop = u32Length;
  // A start index of 0, or one at or past the end of the column, means no blackened part, and the
  // whole column goes through the table.
  if (pTable->ePostProcessMode == POST_PROCESS_BOTTOM_BLACK && u32BottomBlackStartIndex > 0 &&
      u32BottomBlackStartIndex < u32Length)
    stop = u32BottomBlackStartIndex;
  // Indices need both an output array and an index table. The blackened part differs: it writes
  // index 0 whenever there is an output array.
  const BOOLEAN indices = pIndexData != nullptr && pTable->ps32IndexTable != nullptr;
  for (U32 i = 0; i < stop; i++) {
    S32 v = pu8ReturnData[i];
    // An amplitude of 0 is left out of the gain, so empty samples stay empty. With a gain of 20,
    // 250 is held at 255 and 0 stays 0; with -10, 5 becomes 0. The limits also keep v inside the
    // 256 entries.
    if (s8GainAdjustment != 0 && v != 0) {
      v += s8GainAdjustment;
      v = v < 0 ? 0 : v > 255 ? 255 : v;
    }
    pCategorizedData[i] = pTable->acColor[v];
    if (indices) pIndexData[i] = pTable->ps32IndexTable[v];
  }
  for (U32 i = stop; i < u32Length; i++) {
    pCategorizedData[i] = COLOR_colEntry(GRAYSCALE_BOTTOM_BLACK_ENTRY);
    if (pIndexData != nullptr) pIndexData[i] = 0;
  }
}
