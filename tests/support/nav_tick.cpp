/*
 * Adds a point to a track, then passes the ring entries it created to the journal one after
 * another, wrapping at the ring's end.
 */
#include "support/nav_tick.h"

#include "nav/store/t_nav_nvram_movinand.h"

void NAV_TICK_vAddPoint(TRACK* pTrack, POINT pt, U16 u16Depth, BOOLEAN bGap) {
  constexpr U32 ring = TRACK_DELTA_COUNT;
  TRACK_HEADER& h = pTrack->sHeader;
  // Worked out before the add changes the header: the slot the next delta will take.
  const U32 remembered = (static_cast<U32>(h.u16FirstDelta) + h.u16Count + ring - 1) % ring;
  U_NAV_vAddTrackPoint(pTrack, pt, u16Depth, bGap);
  const U16 last16 = static_cast<U16>(h.u16FirstDelta + h.u16Count - 2);
  if (last16 == 0xFFFF) {
    T_NAV_NVRAM_vAddCurrentTrackPoint(pTrack, static_cast<U16>(remembered), 0xFFFF, FALSE);
    return;
  }
  const U32 last = last16 > ring - 1 ? last16 - ring : last16;
  U32 count = last + 1 - remembered;
  // With remembered = ring - 1 and last = 1 this gives 3 entries.
  if (last + 1 < remembered) count += ring;
  U32 index = remembered;
  for (U32 used = 0; used < count;) {
    const BOOLEAN gap = U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(index % ring));
    T_NAV_NVRAM_vAddCurrentTrackPoint(pTrack, static_cast<U16>(index % ring), static_cast<U16>(last), gap);
    const U32 step = gap ? 3 : 1;
    index += step;
    used += step;
  }
}
