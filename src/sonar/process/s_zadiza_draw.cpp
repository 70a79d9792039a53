// The fish symbols and their drawing into the sonar windows: standard, bottom-locked and the
// vertically scrolling side-looking view.
#include <algorithm>
#include <cstdio>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/g_box.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "ui/info/t_info.h"
#include "ui/info/u_fonts.h"

// Indexed by the numeric beam and size, so the row order has to follow the beam values. The null
// row makes DrawFish return before it draws a symbol or a label.
const ICON* const FishIconsHorizontal[5][3] = {
    {&SmfishClr_icon, &MedfishClr_icon, &LrgfishClr_icon},
    {&Smfish_icon, &Medfish_icon, &Lrgfish_icon},
    {&fish_scl_icon, &fish_mcl_icon, &fish_lcl_icon},
    {&fish_scr_icon, &fish_mcr_icon, &fish_lcr_icon},
    {nullptr, nullptr, nullptr},
};
const ICON* const FishIconsVertical[5][3] = {
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon},
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon},
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon},
    {&VertFishS_icon, &VertFishM_icon, &VertFishL_icon},
    {nullptr, nullptr, nullptr},
};

namespace {

constexpr S32 SCREEN_ROWS = 600;
constexpr U32 LABEL_FONT_SIZE = 14;
constexpr S32 LABEL_BOX_ROWS = 23;

// Holding the stored count to the array size keeps the drawing loops inside target[].
U32 Count(const FISH_TARGET_LIST& l) { return std::min<U32>(l.u8NumberOfTargets, MAX_FISH_TARGETS); }

// A target's symbol: none for beams above 3 (the down-looking beam has none); sizes above large
// are large.
const ICON* Symbol(const ICON* const (&table)[5][3], const FISH_TARGET& t, S32 forcedSize = -1) {
  if (t.beam > 4) return nullptr;
  // A negative forcedSize means the fish's own size; the Broadcan layout passes medium instead.
  const U32 size = forcedSize >= 0 ? static_cast<U32>(forcedSize) : std::min<U32>(t.u8Size, FISH_SIZE_LARGE);
  return table[t.beam][size];
}

U16 RingIndex(U16 index) { return index < HISTORY_RING_COLUMNS ? index : 0; }
U16 RingBack(U16 index) { return index == 0 ? static_cast<U16>(HISTORY_RING_COLUMNS - 1) : index - 1; }

// The column the walk starts from: the newest, or the one before it while scrolling in reverse.
U16 FirstColumn(const FISH_TARGET_HISTORY* h) {
  // The walks in this file step down the ring in both scroll directions. In reverse, new lists are
  // also added downwards, so the slot before the newest is the one written next, and the walk
  // starts there. The flag is read here, so callers hold RES_ZADIZA.
  const U16 newest = RingIndex(h->u16IndexToMostRecentTargets);
  return S_ZADIZA_bReverseScroll() != FALSE ? RingBack(newest) : newest;
}

double MetresOfSamples(S64 s64Samples) {
  const U32 c = g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463;
  // Half the speed of sound times the echo time, with 26 us per sample: 100 samples at 1463 m/s
  // are about 1.90 m. The argument is signed because the bottom-locked view passes negative
  // heights for fish below the bottom.
  return c * 5e-7 * static_cast<double>(s64Samples) * 26.0;
}

// A copy of the bitmap whose clip rectangle is the original's within the given one.
BITMAP Clipped(const BITMAP* pBmp, S32 left, S32 right, S32 bottom, S32 top) {
  // The limits are narrowed in a local copy, so the caller's clip rectangle stays as it was. The
  // min and max calls accept the edges in either order, which the views need as their columns may
  // run either way.
  BITMAP b = *pBmp;
  b.s32ClipLeft = std::max<S32>(b.s32ClipLeft, std::min(left, right));
  b.s32ClipRight = std::min<S32>(b.s32ClipRight, std::max(left, right));
  b.s32ClipBottom = std::max<S32>(b.s32ClipBottom, std::min(bottom, top));
  b.s32ClipTop = std::min<S32>(b.s32ClipTop, std::max(bottom, top));
  return b;
}

// A symbol with its bottom-left corner at (column - width / 2, y + 1) and, when asked, the
// depth label in a blended box above it.
void DrawFish(BITMAP* pBmp, const ICON* pIcon, S32 column, S32 y, bool bLabel, double dMetres, UNIT_TYPE units,
              COLOR color) {
  if (pIcon == nullptr) return;
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
  const S32 h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
  const POINT corner = {column - w / 2, y + 1};
  G_ICON_vPut(pBmp, pIcon, &corner);
  if (!bLabel) return;
  char text[24];
  S_ZADIZA_vFishLabel(text, sizeof text, dMetres, units);
  const FONT_DEF* font = U_FONTS_pBoldFont(LABEL_FONT_SIZE);
  const S32 tw = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(text, font));
  // The box fills what the font's ascender height leaves of 23 rows. If nothing is left, the box
  // is skipped but the text is still drawn.
  const S32 boxRows = LABEL_BOX_ROWS - static_cast<S32>(G_FONTS_u32GetAscenderHeight(font));
  // The box starts in the row just above the symbol. It reaches three pixels to the left of the
  // text and two to the right, and the text sits three rows above its lower edge.
  POINT box = {column - tw / 2 - 4, y + h + 1};
  if (boxRows > 0)
    G_BOX_vDrawFilledAlpha(pBmp, FISH_LABEL_BOX_COLOR, &box, static_cast<U32>(tw + 5), static_cast<U32>(boxRows),
                           T_INFO_u8ConvertAlphaVector(FISH_LABEL_ALPHA_VECTOR));
  POINT at = {column - tw / 2 - 1, y + h + 4};
  G_TRUETYPE_M_vPut(pBmp, text, &at, color, font);
}

}  // namespace

void S_ZADIZA_vFishLabel(char* pcText, size_t size, double dMetres, UNIT_TYPE DepthUnits) {
  if (pcText == nullptr || size == 0) return;
  const double v = dConvertFromInternal(dMetres, D_DEPTH, DepthUnits);
  // The switch at 9.95 applies to the converted value and keeps "10.0" from appearing: 9.94 is
  // shown as "9.9" and 9.95 already as "10". Negative values keep one decimal whatever their size.
  snprintf(pcText, size, v < 9.95 ? "%.1f" : "%.0f", v);
}

void S_ZADIZA_vDrawStandardFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, S32 OldestColumn,
                                       S32 NewestColumn, S32 BottomPixel, S32 TopPixel, U32 u32UpperSamples,
                                       U32 u32LowerSamples, UNIT_TYPE DepthUnits, COLOR NumberColor,
                                       BOOLEAN bSlanted) {
  // Refusing an empty or inverted depth range also keeps span above 0 for the division below.
  if (pBmp == nullptr || pTargetHistory == nullptr || u32LowerSamples <= u32UpperSamples) return;
  BITMAP b = Clipped(pBmp, OldestColumn, NewestColumn, BottomPixel, TopPixel);
  const S32 step = NewestColumn > OldestColumn ? -1 : 1;
  const S64 span = static_cast<S64>(u32LowerSamples) - u32UpperSamples;
  S64 top = TopPixel, bottom = BottomPixel;
  // For a slanted view the lower edge first drops by the column span, which enlarges the scale.
  // Both edges then drop one row per column, so top - bottom + 1 stays constant during the walk.
  if (bSlanted != FALSE) bottom -= std::abs(static_cast<S64>(NewestColumn) - OldestColumn);
  L_MUTEX_LockWait(RES_ZADIZA);
  U16 index = FirstColumn(pTargetHistory);
  // The walk ends after OldestColumn has been drawn, or after one round of the ring if the window
  // is wider than that, so no slot is drawn twice.
  for (S32 column = NewestColumn, walked = 0; walked < static_cast<S32>(HISTORY_RING_COLUMNS); column += step, walked++) {
    const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
    for (U32 k = 0; k < Count(list); k++) {
      const FISH_TARGET& t = list.target[k];
      if (t.bIgnoreThisFish != FALSE) continue;
      if (!(t.u32DepthInSamples > u32UpperSamples && t.u32DepthInSamples < u32LowerSamples)) continue;
      // Rows grow upwards, so deeper fish get smaller rows. With top 500, bottom 101, upper 0 and
      // lower 800, sample 200 lands at 501 - 200 * 400 / 800 = 401. The 64-bit product cannot
      // overflow on large sample counts.
      const S64 y = top + 1 - (static_cast<S64>(t.u32DepthInSamples) - u32UpperSamples) * (top - bottom + 1) / span;
      DrawFish(&b, Symbol(FishIconsHorizontal, t), column, static_cast<S32>(y), t.bIdPlusThisFish != FALSE,
               MetresOfSamples(t.u32DepthInSamples), DepthUnits, NumberColor);
    }
    if (column == OldestColumn) break;
    index = RingBack(index);
    if (bSlanted != FALSE) {
      top--;
      bottom--;
    }
  }
  L_MUTEX_Unlock(RES_ZADIZA);
}

void S_ZADIZA_vDrawBottomLockFishHistory(BITMAP* pBmp, FISH_TARGET_HISTORY* pTargetHistory, FULL_SCREEN_TSU* pTSUStore,
                                         S32 LeftHandEdgePixel, S32 RightHandEdgePixel, U32 u32DisplayHeight,
                                         U32 u32UpperSamples, U32 u32LowerSamples, UNIT_TYPE DepthUnits,
                                         COLOR NumberColor) {
  if (pBmp == nullptr || pTargetHistory == nullptr || pTSUStore == nullptr) return;
  // The window runs from the upper samples above the bottom to the lower samples below it, so its
  // height stands for their sum. The sum is formed in 64 bits so that it cannot wrap to 0.
  const S64 range = static_cast<S64>(u32UpperSamples) + u32LowerSamples;
  if (range == 0) return;
  const S64 height = std::min<U32>(u32DisplayHeight, SCREEN_ROWS);
  BITMAP b = Clipped(pBmp, LeftHandEdgePixel, RightHandEdgePixel, SCREEN_ROWS - static_cast<S32>(height),
                     SCREEN_ROWS - 1);
  // The bottoms of the newest columns, newest first, copied under RES_TSU (the column adders write
  // the store under it, and take the fish lock after it): the fish lock is taken alone.
  U32 bottoms[TSU_COLUMNS];
  // Held to the store's size because bottoms has one entry per store column. If the right edge
  // lies left of the left edge, the count is 0 or less and both loops are skipped.
  const S64 columns = std::min<S64>(static_cast<S64>(RightHandEdgePixel) - LeftHandEdgePixel + 1, TSU_COLUMNS);
  L_MUTEX_LockWait(RES_TSU);
  U32 entry = pTSUStore->u32NextFreeColumn % TSU_COLUMNS;
  for (S64 i = 0; i < columns; i++) {
    // The newest column lies just before the next free one, so the step back comes before the
    // read.
    entry = entry == 0 ? TSU_COLUMNS - 1 : entry - 1;
    bottoms[i] = pTSUStore->aTsuStore[entry].u32SmoothedDepthInSamples;
  }
  L_MUTEX_Unlock(RES_TSU);
  L_MUTEX_LockWait(RES_ZADIZA);
  U16 index = FirstColumn(pTargetHistory);
  S32 walked = 0;
  // Screen column, bottom and ring slot advance together, which pairs each fish list with the
  // bottom at the same place in the walk.
  for (S32 x = RightHandEdgePixel; x >= LeftHandEdgePixel && walked < columns; x--, walked++) {
    const S64 bottomSamples = bottoms[walked];
    const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
    for (U32 k = 0; k < Count(list); k++) {
      const FISH_TARGET& t = list.target[k];
      if (t.bIgnoreThisFish != FALSE) continue;
      const S64 depth = t.u32DepthInSamples;
      if (!(bottomSamples - static_cast<S64>(u32UpperSamples) < depth &&
            depth < bottomSamples + static_cast<S64>(u32LowerSamples)))
        continue;
      // With a height of 300, upper 100, lower 50 and the bottom at 1000, a fish at 950 gets 600 -
      // 300 * 50 / 150 = 500, and one on the bottom gets 400. The bottom thus stays in one row
      // whatever its depth.
      const S64 y = SCREEN_ROWS - height * (depth + u32UpperSamples - bottomSamples) / range;
      DrawFish(&b, Symbol(FishIconsHorizontal, t), x, static_cast<S32>(y), t.bIdPlusThisFish != FALSE,
               MetresOfSamples(bottomSamples - depth), DepthUnits, NumberColor);
    }
    index = RingBack(index);
  }
  L_MUTEX_Unlock(RES_ZADIZA);
}

// Time runs down the rows from the youngest corner, one ring slot per row, and depth runs sideways
// towards the deepest corner. The symbols are put without depth labels and within the bitmap's own
// clip rectangle.
void S_ZADIZA_vDrawVerticalFishHistory(FISH_TARGET_HISTORY* pTargetHistory, BITMAP* pBmp, POINT* pDeepestOldest,
                                       POINT* pShallowestYoungest, U32 u32LowerSamples, UNIT_TYPE,
                                       BOOLEAN bBroadcanActive) {
  if (pTargetHistory == nullptr || pBmp == nullptr || pDeepestOldest == nullptr || pShallowestYoungest == nullptr ||
      u32LowerSamples == 0)
    return;
  const POINT young = *pShallowestYoungest, old = *pDeepestOldest;
  const bool bRight = old.x > young.x;
  const S64 width = std::abs(static_cast<S64>(old.x) - young.x);
  L_MUTEX_LockWait(RES_ZADIZA);
  U16 index = FirstColumn(pTargetHistory);
  for (S32 i = 0; i < static_cast<S32>(HISTORY_RING_COLUMNS); i++, index = RingBack(index)) {
    const S32 row = young.y - i;
    if (row < old.y) break;
    // Rows below the screen are passed over without drawing.
    if (row < 0) continue;
    const FISH_TARGET_LIST& list = pTargetHistory->Items[index];
    // The Broadcan limit is applied before the ignore test, so a column whose first fish is
    // ignored shows none.
    const U32 n = bBroadcanActive != FALSE ? std::min<U32>(Count(list), 1) : Count(list);
    for (U32 k = 0; k < n; k++) {
      const FISH_TARGET& t = list.target[k];
      if (t.bIgnoreThisFish != FALSE || t.u32DepthInSamples >= u32LowerSamples) continue;
      const ICON* icon = Symbol(FishIconsVertical, t, bBroadcanActive != FALSE ? FISH_SIZE_MEDIUM : -1);
      if (icon == nullptr) continue;
      const S64 w = G_ICON_u32GetWidth(icon), h = G_ICON_u32GetHeight(icon);
      const S64 depth = t.u32DepthInSamples;
      // The symbol lies on the shallow side of its depth point in both directions, hence - w on
      // one side and + 1 on the other. With a width of 400 and 800 lower samples, a fish at 200
      // lies 100 pixels from the young corner.
      const S64 x = bRight ? young.x + depth * width / u32LowerSamples - w : young.x - width * depth / u32LowerSamples + 1;
      const POINT corner = {static_cast<S32>(x), static_cast<S32>(row - h / 2)};
      G_ICON_vPut(pBmp, icon, &corner);
    }
  }
  L_MUTEX_Unlock(RES_ZADIZA);
}
