// The fish history ring: one fish list per history column, each new fish linked to the same
// fish in the recent columns so that a track is drawn once and alarms once; the fish alarm.
#include <algorithm>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "sonar/process/s_zadiza.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {
// Both step functions read this flag, so they are called with RES_ZADIZA held. Changing it leaves
// the ring's contents and newest index as they are.
BOOLEAN s_bReverseScroll = FALSE;

// Columns searched for an earlier instance of a new fish.
constexpr U32 LINK_COLUMNS = 12;
// A fish more than this many samples deeper than its earlier instance is a different echo.
constexpr U32 DEEPER_LIMIT_SAMPLES = 16;

U32 SpeedOfSound(void) { return g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463; }

// Gives the slot for the next column: from 2 to 3, or to 1 in reverse, wrapping at both ends.
// StepBack undoes it as long as the flag stays the same.
U16 StepForward(U16 index) {
  if (s_bReverseScroll != FALSE) return index == 0 ? static_cast<U16>(HISTORY_RING_COLUMNS - 1) : index - 1;
  return index + 1u >= HISTORY_RING_COLUMNS ? 0 : static_cast<U16>(index + 1);
}
U16 StepBack(U16 index) {
  if (s_bReverseScroll != FALSE) return index + 1u >= HISTORY_RING_COLUMNS ? 0 : static_cast<U16>(index + 1);
  return index == 0 ? static_cast<U16>(HISTORY_RING_COLUMNS - 1) : index - 1;
}
U16 Newest(const FISH_TARGET_HISTORY* h) {
  return h->u16IndexToMostRecentTargets < HISTORY_RING_COLUMNS ? h->u16IndexToMostRecentTargets : 0;
}
U32 Count(const FISH_TARGET_LIST& l) { return std::min<U32>(l.u8NumberOfTargets, MAX_FISH_TARGETS); }

// The exact limits, without the quarter that the scan adds: the peak has to lie strictly between
// its bounds, while the elongation may equal them.
bool PassesStrictCriteria(const FISH_TARGET& t) {
  return t.u8Peak > t.criteria.u8MinPeakAmplitude && t.u8Peak < t.criteria.u8MaxPeakAmplitude &&
         t.criteria.u32ElongationUs >= t.criteria.u32MinElongationUs &&
         t.criteria.u32ElongationUs <= t.criteria.u32MaxElongationUs;
}
}  // namespace

void S_ZADIZA_vInitialiseHistory(FISH_TARGET_HISTORY* pHistory) {
  if (pHistory == nullptr) return;
  L_MUTEX_LockWait(RES_ZADIZA);
  pHistory->u16IndexToMostRecentTargets = 0;
  // Clearing the counts is enough, since the walks read no target beyond its list's count.
  for (FISH_TARGET_LIST& l : pHistory->Items) {
    l.u8NumberOfTargets = 0;
    l.bSimulatedFishList = FALSE;
  }
  L_MUTEX_Unlock(RES_ZADIZA);
}

BOOLEAN S_ZADIZA_bReverseScroll(void) { return s_bReverseScroll; }

void S_ZADIZA_vSetReverseScroll(BOOLEAN bState) {
  L_MUTEX_LockWait(RES_ZADIZA);
  s_bReverseScroll = bState != FALSE ? TRUE : FALSE;
  L_MUTEX_Unlock(RES_ZADIZA);
}

void S_ZADIZA_vAddFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory, FISH_TARGET_LIST* pList) {
  if (pHistory == nullptr) return;
  if (pList == nullptr) {
    // Called before the lock is taken here, because that method takes RES_ZADIZA itself.
    S_ZADIZA_vAddEmptyFishTargetListToHistory(pHistory);
    return;
  }
  L_MUTEX_LockWait(RES_ZADIZA);
  const U16 newest = Newest(pHistory);
  const U16 index = StepForward(newest);
  // The new list goes straight into its ring slot so that links to itself point into the ring.
  FISH_TARGET_LIST& slot = pHistory->Items[index];
  const U32 n = Count(*pList);
  slot.u8NumberOfTargets = static_cast<U8>(n);
  slot.bSimulatedFishList = pList->bSimulatedFishList;
  for (U32 k = 0; k < n; k++) slot.target[k] = pList->target[k];

  // Simulated lists are neither linked nor tested, so their fish keep the flags they came with.
  if (slot.bSimulatedFishList == FALSE) {
    // Half a foot more is allowed per column back, up to a foot and a half. At 1463 m/s the limits
    // are 8, 16 and then 24 samples for the remaining columns.
    const U32 step = (304800 / SpeedOfSound() + 13) / 26;
    const U32 limit = (914400 / SpeedOfSound() + 13) / 26;
    U16 column = newest;
    for (U32 k = 1; k <= LINK_COLUMNS; k++, column = StepBack(column)) {
      const U32 allowed = std::min(k * step, limit);
      FISH_TARGET_LIST& older = pHistory->Items[column];
      for (U32 t = 0; t < n; t++) {
        FISH_TARGET& fish = slot.target[t];
        // Nearer columns are searched first, and a fish linked there is not linked again further
        // back. Within one column the loop goes on after a match, so the last matching fish gives
        // the link.
        if (fish.pPreviousInstance != nullptr || fish.bIgnoreThisFish != FALSE) continue;
        for (U32 o = 0; o < Count(older); o++) {
          FISH_TARGET& old = older.target[o];
          if (old.criteria.bRemovedFish != FALSE) continue;
          const U32 diff = old.u32DepthInSamples > fish.u32DepthInSamples ? old.u32DepthInSamples - fish.u32DepthInSamples
                                                                         : fish.u32DepthInSamples - old.u32DepthInSamples;
          if (diff >= allowed) continue;
          // An older fish that is already hidden can match only a deeper new one, which is then
          // hidden too.
          if (old.bIgnoreThisFish != FALSE && !(old.u32DepthInSamples < fish.u32DepthInSamples)) continue;
          fish.pPreviousInstance = &old;
          if (old.beam == BEAM_200KHZ) fish.beam = BEAM_200KHZ;
          if (old.bIgnoreThisFish != FALSE) {
            // One of the two instances stays visible. With the old fish visible at 300, a new one
            // at up to 316 takes its place and hides it; at 317 the new one is hidden instead. The
            // visible one keeps the larger size.
            fish.bIgnoreThisFish = TRUE;
          } else if (fish.u32DepthInSamples > old.u32DepthInSamples + DEEPER_LIMIT_SAMPLES) {
            fish.bIgnoreThisFish = TRUE;
            old.u8Size = std::max(old.u8Size, fish.u8Size);
          } else {
            old.bIgnoreThisFish = TRUE;
            fish.u8Size = std::max(old.u8Size, fish.u8Size);
          }
        }
      }
    }
    // A new echo that continues no fish must stand on its own.
    for (U32 t = 0; t < n; t++) {
      FISH_TARGET& fish = slot.target[t];
      if (fish.pPreviousInstance != nullptr || PassesStrictCriteria(fish)) continue;
      // Hidden from drawing and alarm, and marked as removed so that later fish do not link to it.
      // The link to itself makes it count as already linked.
      fish.bIgnoreThisFish = TRUE;
      fish.criteria.bRemovedFish = TRUE;
      fish.pPreviousInstance = &fish;
    }
  }
  pHistory->u16IndexToMostRecentTargets = index;
  L_MUTEX_Unlock(RES_ZADIZA);
}

// Repeats the newest column while keeping its fish single: the originals are hidden, and the
// copies link back to them so that the alarm does not take them for new fish.
void S_ZADIZA_vDuplicateFishTargetListInHistory(FISH_TARGET_HISTORY* pHistory) {
  if (pHistory == nullptr) return;
  L_MUTEX_LockWait(RES_ZADIZA);
  const U16 newest = Newest(pHistory);
  const U16 index = StepForward(newest);
  FISH_TARGET_LIST& source = pHistory->Items[newest];
  FISH_TARGET_LIST& copy = pHistory->Items[index];
  const U32 n = Count(source);
  copy.u8NumberOfTargets = static_cast<U8>(n);
  copy.bSimulatedFishList = source.bSimulatedFishList;
  for (U32 k = 0; k < n; k++) {
    copy.target[k] = source.target[k];
    copy.target[k].pPreviousInstance = &source.target[k];
    // Set after the copy, as the copy would otherwise be hidden as well.
    source.target[k].bIgnoreThisFish = TRUE;
  }
  pHistory->u16IndexToMostRecentTargets = index;
  L_MUTEX_Unlock(RES_ZADIZA);
}

void S_ZADIZA_vAddEmptyFishTargetListToHistory(FISH_TARGET_HISTORY* pHistory) {
  if (pHistory == nullptr) return;
  L_MUTEX_LockWait(RES_ZADIZA);
  const U16 index = StepForward(Newest(pHistory));
  pHistory->Items[index].u8NumberOfTargets = 0;
  pHistory->Items[index].bSimulatedFishList = FALSE;
  pHistory->u16IndexToMostRecentTargets = index;
  L_MUTEX_Unlock(RES_ZADIZA);
}

// Looks at the newest column alone and counts its visible, unlinked fish, so a fish alarms when it
// first appears. At most one semaphore is signalled, for the largest size found: with medium and
// large selected, a small and a medium fish give the medium alarm.
void S_ZADIZA_vCheckAlarm(FISH_TARGET_HISTORY* pHistory, U32 u32FishAlarmSize) {
  if (pHistory == nullptr) return;
  if (u32FishAlarmSize != FISH_SIZE_ALARM_SML && u32FishAlarmSize != FISH_SIZE_ALARM_ML &&
      u32FishAlarmSize != FISH_SIZE_ALARM_L)
    return;
  bool large = false, medium = false, small = false;
  L_MUTEX_LockWait(RES_ZADIZA);
  const FISH_TARGET_LIST& l = pHistory->Items[Newest(pHistory)];
  for (U32 k = 0; k < Count(l); k++) {
    const FISH_TARGET& t = l.target[k];
    if (t.bIgnoreThisFish != FALSE || t.pPreviousInstance != nullptr) continue;
    if (t.u8Size == FISH_SIZE_LARGE) large = true;
    else if (t.u8Size == FISH_SIZE_MEDIUM) medium = true;
    else small = true;
  }
  L_MUTEX_Unlock(RES_ZADIZA);
  // The signals are sent after the lock is released, from the flags gathered under it.
  if (large) {
    L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  } else if (medium && u32FishAlarmSize != FISH_SIZE_ALARM_L) {
    L_SEMA_Signal(SEMA_FISH_ALARM_MEDIUM);
  } else if (small && u32FishAlarmSize == FISH_SIZE_ALARM_SML) {
    L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
  }
}
