/*
 * Collects the returns of each beam between display reads and hands them on as display columns.
 * Placing a ping merges it into the active half of the beam's two-half buffer;
 * T_N_PROCESS_eGetDataForDisplay copies that half to the column store, resamples the requested
 * columns and swaps the halves. A separate live copy holds the latest ping alone, and the sector
 * store keeps one such copy per sweep step. Accumulators are guarded by one lock per beam and the
 * sector store by RES_MSS. vInitializeAccumulators takes no lock, so it has to run before other
 * tasks use the buffers.
 */
#include "sonar/history/t_n_process_acc.h"

#include <sys/mman.h>

#include <cstring>

#include "board/devices/h_region.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "sonar/history/s_fresample.h"
#include "sonar/ping/t_n_ping_sched.h"

RETURN_ACCUMULATOR (&Accumulator)[ACCUMULATOR_BEAMS] = H_REGION_rMap<RETURN_ACCUMULATOR[ACCUMULATOR_BEAMS]>();

namespace {

// The 360 sector store: one column of live samples per sweep step (1600 x 71000 bytes). It is
// mapped once, at its first use, and kept for the life of the process, like static storage:
// pages stay untouched until a column is written, and the leak check at exit does not scan
// 113 MB of sample bytes for pointers as it would in a static array. Only the clear and the
// refresh write it.
typedef U8 PPI_COLUMN[PING_MAX_SAMPLES];
PPI_COLUMN* s_pau8PPIData = nullptr;
// The clear zeroes a column's bytes but leaves its count here, so a cleared column reads as that
// many zero samples and not as absent.
U32 s_u32PPISamples[MSS_SECTOR_COLUMNS];
// Columns written since the last clear: the clear zeroes only these, so it neither walks the
// whole store nor maps the pages of columns no ping has reached.
BOOLEAN s_abPPIColumnWritten[MSS_SECTOR_COLUMNS];
U32 s_u32PPIColumnsCleared = 0;

// Called under RES_MSS.
PPI_COLUMN* s_pPPIData() {
  if (s_pau8PPIData == nullptr) {
    // Anonymous pages read as zero, so a new mapping needs no clearing.
    void* p = mmap(nullptr, sizeof(PPI_COLUMN) * MSS_SECTOR_COLUMNS, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null, so it is tested before the pointer
    // is kept. After a failure the pointer stays null and the next refresh tries again, but the
    // message is logged once.
    if (p == MAP_FAILED) {
      // The columns then stay empty; the live read still answers.
      static BOOLEAN s_bLogged = FALSE;
      if (!s_bLogged) log_me("t_n_process_acc: no memory for the sector store");
      s_bLogged = TRUE;
      return nullptr;
    }
    s_pau8PPIData = static_cast<PPI_COLUMN*>(p);
  }
  return s_pau8PPIData;
}

// Indexed by beam number, so the order must follow that of the accumulators. The functions lock
// through this table and not through the Resource field, which is filled in only at
// initialisation.
constexpr RESOURCE s_aResource[ACCUMULATOR_BEAMS] = {RES_ACC_83, RES_ACC_200, RES_ACC_455_L, RES_ACC_455_R,
                                                     RES_ACC_SHORT_TRANMIT};

// The side-looking sharpening's row rings: left, right, lower left, lower right, upper left,
// upper right; zeroed at the first display read.
U8 s_au8FilterRing[6][ACC_FILTER_RING_BYTES];
S32 s_as32FilterLine[6];
BOOLEAN s_bFilterRingsCleared = FALSE;

U32 s_u32Min(U32 a, U32 b) { return a < b ? a : b; }

// Resamples samples [offset, available) of a buffer into the destination; past the available
// samples the column reads as absent.
void s_vResampleFrom(const U8* pu8Samples, U32 u32Available, U32 u32Offset, U32 u32ToUse, U8* pu8Destination,
                     U32 u32Size) {
  // A null destination means that the column is not wanted, which lets the display read pass its
  // optional outputs straight through.
  if (pu8Destination == nullptr) return;
  // The comparison keeps the unsigned subtraction from wrapping: an offset of 500 with 300 samples
  // available gives an extent of 0, and the pointer then stays at the buffer's start.
  const U32 extent = u32Available > u32Offset ? u32Available - u32Offset : 0;
  const U8* first = extent != 0 ? pu8Samples + u32Offset : pu8Samples;
  S_FRESAMPLE_vFastResample(first, u32ToUse, extent, pu8Destination, u32Size);
}

U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // The value counts only when the fetch succeeds and the entry is marked valid; otherwise the
  // caller's default is used.
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

BOOLEAN s_bHeading(FOURCHARID id, float* pfHeading) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(id, pfHeading, &valid, nullptr) && valid ? TRUE : FALSE;
}

// Position, depth and the beam's noise flag of a placed ping.
void s_vTakePing(RETURN_ACCUMULATOR* a, BEAM Beam, const PING_DESCRIPTOR* pReturn) {
  a->Location = pReturn->Location;
  a->fDepthMetres = pReturn->fDepthMetres;
  a->u32DepthInSamples = T_N_PING_u32SamplesForRange(pReturn->fDepthMetres);
  if (bNoiseTooHighFlag[Beam]) a->bNoiseTooHigh[a->u8Use] = TRUE;
}

// Zero in the time stamp and ping index means that no ping has arrived since the last read;
// vPlaceInAccumulator relies on this to record the first one.
void s_vClearRead(RETURN_ACCUMULATOR* a) {
  a->FishTargetList.u8NumberOfTargets = 0;
  a->FishTargetList.bSimulatedFishList = FALSE;
  a->u32TimeStamp = 0;
  a->u32PingIndex = 0;
}

}  // namespace

void vInitializeAccumulators(void) {
  for (U32 b = 0; b < ACCUMULATOR_BEAMS; b++) {
    RETURN_ACCUMULATOR* a = &Accumulator[b];
    a->u32NumberOfSamples[0] = a->u32NumberOfSamples[1] = 0;
    a->bNoiseTooHigh[0] = a->bNoiseTooHigh[1] = FALSE;
    a->Location = SONAR_PING_LOCATION{};
    a->fDepthMetres = 0.0f;
    a->u32DepthInSamples = 0;
    a->u32SmoothedDepthInSamples = 0;
    a->u8Use = 0;
    a->u32LvsSamples = 0;
    a->FishTargetList = FISH_TARGET_LIST{};
    a->u32TimeStamp = 0;
    a->u32PingIndex = 0;
    a->Resource = s_aResource[b];
  }
}

void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, FISH_TARGET_LIST* pFishTargetList,
                         const U8* pu8DisplayData) {
  if (Beam >= ACCUMULATOR_BEAMS || pReturn == nullptr) return;
  // Display data given by the caller replaces the ping's own samples. With neither, n is 0 and
  // only the position, depth, targets and stamps are taken.
  const U8* source = pu8DisplayData != nullptr ? pu8DisplayData : pReturn->pu8TvgdData;
  const U32 n = source != nullptr ? s_u32Min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES) : 0;
  RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(s_aResource[Beam]);
  const U32 u = a->u8Use & 1u;
  U8* half = a->pu8Data[u];
  // Where both have samples the larger value is kept, and the rest of a longer ping is copied.
  // With 300 samples held and a ping of 500, the first 300 are compared and the last 200 copied.
  const U32 common = s_u32Min(n, a->u32NumberOfSamples[u]);
  for (U32 i = 0; i < common; i++) {
    const U8 v = source[i];
    if (v > half[i]) half[i] = v;
  }
  if (n > common) std::memcpy(half + common, source + common, n - common);
  // The live copy takes this ping unmerged, and its count follows the ping even when it is shorter
  // than the one before.
  if (n != 0) std::memcpy(a->pu8LvsData, source, n);
  if (n > a->u32NumberOfSamples[u]) a->u32NumberOfSamples[u] = n;
  a->u32LvsSamples = n;
  s_vTakePing(a, Beam, pReturn);
  // A simulated ping, or the first depth after a clear, is taken as it is, so the average does not
  // have to climb from 0.
  if (pReturn->bSimulated || a->u32SmoothedDepthInSamples == 0) {
    a->u32SmoothedDepthInSamples = a->u32DepthInSamples;
  } else if (a->u32DepthInSamples != 0) {
    // The new depth weighs one eighth: 800 smoothed and 880 measured give (880 + 5600) / 8 = 810.
    // The shift rounds down, so a rise of less than 8 samples changes nothing. A depth of 0 never
    // gets here and leaves the average alone.
    a->u32SmoothedDepthInSamples = (a->u32DepthInSamples + 7 * a->u32SmoothedDepthInSamples) >> 3;
  }
  if (pFishTargetList != nullptr) S_ZADIZA_vMergeFishTargetLists(&a->FishTargetList, pFishTargetList);
  // The stamp and index stay those of the first ping since the last read, even though the samples
  // may come from several.
  if (a->u32TimeStamp == 0) a->u32TimeStamp = pReturn->u32TimeStampMilliSeconds;
  if (a->u32PingIndex == 0) a->u32PingIndex = pReturn->u32PingIndex;
  L_MUTEX_Unlock(s_aResource[Beam]);
}

// Replaces the active half instead of merging: the sample count may shrink, the depth is not
// averaged and the stamps are those of this ping. The fish target list is left alone.
void vOverwriteAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn) {
  if (Beam >= ACCUMULATOR_BEAMS || pReturn == nullptr) return;
  const U8* source = pReturn->pu8TvgdData;
  const U32 n = source != nullptr ? s_u32Min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES) : 0;
  RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(s_aResource[Beam]);
  const U32 u = a->u8Use & 1u;
  // Without samples the source may be null, so the copies are skipped and the counts below become
  // 0.
  if (n != 0) {
    std::memcpy(a->pu8Data[u], source, n);
    std::memcpy(a->pu8LvsData, source, n);
  }
  a->u32NumberOfSamples[u] = n;
  a->u32LvsSamples = n;
  s_vTakePing(a, Beam, pReturn);
  a->u32SmoothedDepthInSamples = a->u32DepthInSamples;
  a->u32TimeStamp = pReturn->u32TimeStampMilliSeconds;
  a->u32PingIndex = pReturn->u32PingIndex;
  L_MUTEX_Unlock(s_aResource[Beam]);
}

ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(
    BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
    U8* pu8ZoomDestination, U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse, U8* pu8DaviDevuzavDestination,
    U32 u32DaviDevuzavInputOffset, U32 u32DaviDevuzavInputSamplesToUse, FISH_TARGET_LIST* pFishTargetList,
    U32 u32SizeOfDisplayDestination, U32 u32SizeOfZoomDestination, U32 u32SizeOfDaviDevuzavDestination,
    BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh, U8* pu8LowerDisplayDestination,
    U32 u32SizeOfLowerDisplayDestination, U8* pu8UpperDisplayDestination, U32 u32SizeOfUpperDisplayDestination) {
  if (Beam >= ACCUMULATOR_BEAMS) return ACCUMULATOR_HAD_NO_DATA;
  RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(s_aResource[Beam]);

  // In terrain mode the imaging column starts at the bottom.
  BOOLEAN terrain = FALSE;
  {
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchBoolean(FCID("SITM"), &terrain, &valid, nullptr) || !valid) terrain = FALSE;
  }
  const U32 terrainOffset = terrain ? T_N_PING_u32SamplesForRange(a->fDepthMetres) : u32InputOffset;

  const U32 u = a->u8Use & 1u;
  const U32 other = u ^ 1u;
  U32 half = u;
  BOOLEAN swap = FALSE;
  // New samples in the active half are read and the halves are swapped afterwards. Without any, a
  // forced read repeats the completed half and swaps nothing, so it can be done again.
  if (a->u32NumberOfSamples[u] != 0) {
    swap = TRUE;
  } else if (bForceResample) {
    half = other;
  } else {
    if (pbNoiseTooHigh != nullptr) *pbNoiseTooHigh = a->bNoiseTooHigh[other];
    s_vClearRead(a);
    // The completed half tells a beam that is merely waiting for its next ping from one that has
    // no data at all.
    const BOOLEAN completed = a->u32NumberOfSamples[other] != 0 ? TRUE : FALSE;
    L_MUTEX_Unlock(s_aResource[Beam]);
    return completed ? ACCUMULATOR_HAD_NO_NEW_DATA : ACCUMULATOR_HAD_NO_DATA;
  }
  if (pbNoiseTooHigh != nullptr) *pbNoiseTooHigh = a->bNoiseTooHigh[half];
  const U8* samples = a->pu8Data[half];
  const U32 n = s_u32Min(a->u32NumberOfSamples[half], PING_MAX_SAMPLES);

  // The column store takes the whole column, decimated by a whole factor to fit its slot.
  U32 factor = 1;
  U32 stored = 0;
  U32 toUse = 0;
  const BOOLEAN storeUsable =
      pTsuStore != nullptr && pTsuStore->au8Data != nullptr && pTsuStore->u32TSUDataLength != 0 ? TRUE : FALSE;
  if (storeUsable) {
    const U32 capacity = pTsuStore->u32TSUDataLength;
    // Rounded up so that the column fits: 3000 samples in a slot of 1024 give a factor of 3 and
    // 1000 stored samples. An empty half gives 0, which is raised to 1 because the factor is a
    // divisor here and in the history rebuild.
    factor = (n + capacity - 1) / capacity;
    if (factor == 0) factor = 1;
    if (factor > 255) factor = 255;  // kept in one byte; the stored count still fits the slot
    stored = s_u32Min(n / factor, capacity);
    pTsuStore->u8SampleFactor = static_cast<U8>(factor);
    pTsuStore->u32SamplesInStore = stored;
    S_FRESAMPLE_vFastResample(samples, n, n, pTsuStore->au8Data, stored);
    // From here on the display offset and count are in stored samples, so both are divided by the
    // factor.
    toUse = u32InputSamplesToUse / factor;
    pTsuStore->Location = a->Location;
    pTsuStore->fDepthMetres = a->fDepthMetres;
    pTsuStore->u32SmoothedDepthInSamples = a->u32SmoothedDepthInSamples;
    pTsuStore->bNoiseTooHighForBlend = a->bNoiseTooHigh[half];
    pTsuStore->u32TimeStamp = a->u32TimeStamp;
    pTsuStore->u32PingIndex = a->u32PingIndex;
    float heading = 0.0f;
    // The two compass entries are tried before the GPS one. With no valid heading only the source
    // is changed, so readers must check it before they use the degrees.
    if (s_bHeading(FCID("ICHT"), &heading) || s_bHeading(FCID("IHDC"), &heading)) {
      pTsuStore->HeadingSource = HEADING_SOURCE_COMPASS;
      pTsuStore->fHeadingTrueDegrees = heading;
    } else if (s_bHeading(FCID("IHDG"), &heading)) {
      pTsuStore->HeadingSource = HEADING_SOURCE_GPS;
      pTsuStore->fHeadingTrueDegrees = heading;
    } else {
      pTsuStore->HeadingSource = HEADING_SOURCE_NO_DATA;
    }
  }

  // Display, lower and upper columns come from the store (a display column needs one).
  if (pu8DisplayDestination != nullptr) {
    if (!s_bFilterRingsCleared) {
      std::memset(s_au8FilterRing, 0, sizeof s_au8FilterRing);
      std::memset(s_as32FilterLine, 0, sizeof s_as32FilterLine);
      s_bFilterRingsCleared = TRUE;
    }
    // Without a usable slot the display, lower and upper destinations are not written at all.
    if (storeUsable) {
      const BOOLEAN imaging =
          T_N_PROCESS_bIsSinglePassImagingBeam(Beam) ||
                  (Beam >= BEAM_SI_LEFT && Beam <= BEAM_DI && s_u32Fetch(FCID("YMSS"), 0) == 2)
              ? TRUE
              : FALSE;
      U32 offset = u32InputOffset / factor;
      if (imaging) {
        offset = terrainOffset / factor;
        // Moving the start to the bottom must not move the far end, so the count shrinks by the
        // same amount: 800 samples with an offset of 200 become samples 200 to 799. A bottom
        // beyond the range leaves none.
        if (terrain) toUse = toUse > offset ? toUse - offset : 0;
      }
      const U8* store = pTsuStore->au8Data;
      s_vResampleFrom(store, stored, offset, toUse, pu8DisplayDestination, u32SizeOfDisplayDestination);
      s_vResampleFrom(store, stored, offset, toUse, pu8LowerDisplayDestination, u32SizeOfLowerDisplayDestination);
      s_vResampleFrom(store, stored, offset, toUse, pu8UpperDisplayDestination, u32SizeOfUpperDisplayDestination);
      const FILTER_TYPE filter = static_cast<FILTER_TYPE>(s_u32Fetch(FCID("SSSL"), NO_FILTER));
      if (imaging && filter != NO_FILTER && (Beam == BEAM_SI_LEFT || Beam == BEAM_SI_RIGHT)) {
        const U32 side = Beam == BEAM_SI_LEFT ? 0 : 1;
        struct ROW {
          U8* p;
          U32 size;
        } rows[3] = {{pu8DisplayDestination, u32SizeOfDisplayDestination},
                     {pu8LowerDisplayDestination, u32SizeOfLowerDisplayDestination},
                     {pu8UpperDisplayDestination, u32SizeOfUpperDisplayDestination}};
        for (U32 r = 0; r < 3; r++) {
          if (rows[r].p == nullptr) continue;
          // Each output row and side has a ring of its own, because the filter carries state from
          // one column to the next. The lower right column, row 1 and side 1, uses ring 3.
          const U32 ring = 2 * r + side;
          S_FILTER_v2D_Latiview_Filter(rows[r].size, rows[r].p, rows[r].p, filter, &s_as32FilterLine[ring],
                                       s_au8FilterRing[ring], 1024);
        }
      }
    }
  }

  // Zoom and down-looking imaging columns come straight from the half.
  s_vResampleFrom(samples, n, u32ZoomInputOffset, u32ZoomInputSamplesToUse, pu8ZoomDestination,
                  u32SizeOfZoomDestination);
  // The offsets and counts of these two columns are in full-rate samples, so they are not divided
  // by the store's factor.
  s_vResampleFrom(samples, n, u32DaviDevuzavInputOffset, u32DaviDevuzavInputSamplesToUse, pu8DaviDevuzavDestination,
                  u32SizeOfDaviDevuzavDestination);
  if (pFishTargetList != nullptr) S_ZADIZA_vCopyFishTargetList(pFishTargetList, &a->FishTargetList);

  // The half just read is kept as the completed one for forced reads, and the other is emptied to
  // collect the next pings. Emptying its count is enough, since samples beyond the count are never
  // compared or read.
  if (swap) {
    a->u8Use = static_cast<U8>(other);
    a->u32NumberOfSamples[other] = 0;
    a->bNoiseTooHigh[other] = FALSE;
  }
  // This has to follow the copy of the target list and the stamps, as it resets them for the next
  // collection.
  s_vClearRead(a);
  L_MUTEX_Unlock(s_aResource[Beam]);
  return ACCUMULATOR_HAD_NEW_DATA;
}

void T_N_PROCESS_vGetLvsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination) {
  if (Beam >= ACCUMULATOR_BEAMS || pu8DisplayDestination == nullptr) return;
  const RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(s_aResource[Beam]);
  // Reading the live copy swaps and clears nothing, so the same ping can be fetched repeatedly.
  s_vResampleFrom(a->pu8LvsData, s_u32Min(a->u32LvsSamples, PING_MAX_SAMPLES), u32InputOffset, u32InputSamplesToUse,
                  pu8DisplayDestination, u32SizeOfDestination);
  L_MUTEX_Unlock(s_aResource[Beam]);
}

void T_N_PROCESS_vRefreshMssLvsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                              U32 u32InputSamplesToUse, U32 u32SizeOfDestination, U32 u32column) {
  if (Beam >= ACCUMULATOR_BEAMS || pu8DisplayDestination == nullptr || u32column >= MSS_SECTOR_COLUMNS) return;
  const RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(RES_MSS);
  const U32 n = s_u32Min(a->u32LvsSamples, PING_MAX_SAMPLES);
  s_vResampleFrom(a->pu8LvsData, n, u32InputOffset, u32InputSamplesToUse, pu8DisplayDestination,
                  u32SizeOfDestination);
  // The store is mapped here, on the first refresh. If that fails the destination has already been
  // filled and only the recording is skipped.
  PPI_COLUMN* store = s_pPPIData();
  if (store != nullptr) {
    // The full column is copied whatever the ping's length; the recorded count keeps later reads
    // from going past this ping's samples.
    std::memcpy(store[u32column], a->pu8LvsData, PING_MAX_SAMPLES);
    s_u32PPISamples[u32column] = n;
    s_abPPIColumnWritten[u32column] = TRUE;
  }
  L_MUTEX_Unlock(RES_MSS);
}

void T_N_PROCESS_vFetchMssLvsDataForDisplay(U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
                                            U32 u32SizeOfDestination, U32 u32column) {
  if (pu8DisplayDestination == nullptr || u32column >= MSS_SECTOR_COLUMNS) return;
  L_MUTEX_LockWait(RES_MSS);
  // A column never written reads as absent (no samples), without mapping the store.
  static const U8 s_u8None = 0;
  const U32 n = s_pau8PPIData != nullptr ? s_u32Min(s_u32PPISamples[u32column], PING_MAX_SAMPLES) : 0;
  // The static byte gives the resampler a valid address when there is nothing to read; the extent
  // of 0 goes with it.
  s_vResampleFrom(n != 0 ? s_pau8PPIData[u32column] : &s_u8None, n, u32InputOffset, u32InputSamplesToUse,
                  pu8DisplayDestination, u32SizeOfDestination);
  L_MUTEX_Unlock(RES_MSS);
}

void T_N_PROCESS_vClearMssBuffer(void) {
  L_MUTEX_LockWait(RES_MSS);
  // Nothing to zero before the first refresh; after it, only the columns written since.
  s_u32PPIColumnsCleared = 0;
  if (s_pau8PPIData != nullptr)
    for (U32 c = 0; c < MSS_SECTOR_COLUMNS; c++)
      if (s_abPPIColumnWritten[c]) {
        std::memset(s_pau8PPIData[c], 0, sizeof(PPI_COLUMN));
        // Dropping the flag keeps the next clear from touching this column again unless a refresh
        // writes it in between.
        s_abPPIColumnWritten[c] = FALSE;
        s_u32PPIColumnsCleared++;
      }
  L_MUTEX_Unlock(RES_MSS);
}

U32 T_N_PROCESS_u32MssColumnsCleared(void) {
  L_MUTEX_LockWait(RES_MSS);
  const U32 n = s_u32PPIColumnsCleared;
  L_MUTEX_Unlock(RES_MSS);
  return n;
}

U32 T_N_PROCESS_u32MssSamples(U32 u32column) {
  if (u32column >= MSS_SECTOR_COLUMNS) return 0;
  L_MUTEX_LockWait(RES_MSS);
  // This is the count from the column's last refresh, or 0 if it never had one; a clear does not
  // reset it.
  const U32 n = s_u32PPISamples[u32column];
  L_MUTEX_Unlock(RES_MSS);
  return n;
}

void T_N_PROCESS_vClearAllAccumulators(void) {
  for (U32 b = 0; b < ACCUMULATOR_BEAMS; b++) {
    RETURN_ACCUMULATOR* a = &Accumulator[b];
    // Beams are locked and cleared one at a time, so a reader may see some cleared and others not
    // yet. The active half and the live copy stay as they are.
    L_MUTEX_LockWait(s_aResource[b]);
    a->u32NumberOfSamples[0] = a->u32NumberOfSamples[1] = 0;
    a->bNoiseTooHigh[0] = a->bNoiseTooHigh[1] = FALSE;
    a->Location = SONAR_PING_LOCATION{};
    a->fDepthMetres = 0.0f;
    a->u32DepthInSamples = 0;
    // With the average at 0, the next ping's depth is taken without smoothing.
    a->u32SmoothedDepthInSamples = 0;
    s_vClearRead(a);
    L_MUTEX_Unlock(s_aResource[b]);
  }
}

U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam) {
  if (Beam >= ACCUMULATOR_BEAMS) return 0;
  L_MUTEX_LockWait(s_aResource[Beam]);
  const U32 depth = Accumulator[Beam].u32SmoothedDepthInSamples;
  L_MUTEX_Unlock(s_aResource[Beam]);
  return depth;
}

// Unlike T_N_PROCESS_vClearAllAccumulators, this keeps the position, depth and smoothed depth, so
// the averaging carries on with the next ping, and it makes half 0 the active one.
void T_N_PROCESS_vEmptyAccumulator(BEAM Beam) {
  if (Beam >= ACCUMULATOR_BEAMS) return;
  RETURN_ACCUMULATOR* a = &Accumulator[Beam];
  L_MUTEX_LockWait(s_aResource[Beam]);
  a->u32NumberOfSamples[0] = a->u32NumberOfSamples[1] = 0;
  a->bNoiseTooHigh[0] = a->bNoiseTooHigh[1] = FALSE;
  a->u8Use = 0;
  s_vClearRead(a);
  L_MUTEX_Unlock(s_aResource[Beam]);
}
