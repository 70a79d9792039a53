// The sonar simulator: recording replay, the simulation clock and the synthetic scene.

#include "sonar/frontend/s_synthsim.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "board/devices/model.h"
#include "board/util/u_mmc.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/process/s_satconv.h"
#include "sonar/process/s_tvg.h"
#include "sonar/ping/t_n_ping_sched.h"

namespace {

// ---- Recording replay ----

BUFFERED_IO_CONTROL* pDataControl = nullptr;
// A null control means that file is not open. The data control alone decides whether the files are
// opened, so the index may be open without it.
BUFFERED_IO_CONTROL* pIndexControl = nullptr;
char au8DataBuffer[SYNTHSIM_BUFFER];
char au8IndexBuffer[SYNTHSIM_BUFFER];
U32 s_u32DataSize = 0;
U32 s_u32IndexEntries = 0;
bool s_bNoRecordLogged = false;

// Index entries and record heads are big-endian, unlike the front end's wire: bytes 00 00 01 02
// read as 258.
U32 get32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}
void put32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v >> 24);
  p[1] = static_cast<U8>(v >> 16);
  p[2] = static_cast<U8>(v >> 8);
  p[3] = static_cast<U8>(v);
}

// Runs again on later pings as long as the data file fails to open, so an index left open by the
// previous try is closed first; otherwise its control would be lost.
void openFiles() {
  const bool bIce = MODEL_bIceModel();
  if (pIndexControl != nullptr) {
    U_MMC_nBufferedClose(pIndexControl);
    pIndexControl = nullptr;
  }
  pIndexControl = U_MMC_psBufferedOpen(bIce ? "/usr/tolvin/SONARSIM/2D_ICE.IDX" : "/usr/tolvin/SONARSIM/DIREV2.IDX", "rb",
                                       au8IndexBuffer, SYNTHSIM_BUFFER);
  s_u32IndexEntries = pIndexControl != nullptr ? FS_GetFileSize(pIndexControl->pFile) / 4 : 0;
  pDataControl = U_MMC_psBufferedOpen(bIce ? "/usr/tolvin/SONARSIM/2D_ICE.SON" : "/usr/tolvin/SONARSIM/DIREV2.SON", "rb",
                                      au8DataBuffer, SYNTHSIM_BUFFER);
  s_u32DataSize = pDataControl != nullptr ? FS_GetFileSize(pDataControl->pFile) : 0;
  if (pDataControl != nullptr && pIndexControl != nullptr)
    log_me("%s: replaying %u records of %s", "S_SYNTHSIM_fSynthesizeReturn", s_u32IndexEntries, bIce ? "2D_ICE" : "DIREV2");
}

// The position is the current one from the database, not the one stored in the record head, and is
// valid only if both halves were fetched and valid.
void position(PING_DESCRIPTOR* p) {
  S32 lat = 0, lon = 0;
  BOOLEAN vLat = FALSE, vLon = FALSE;
  const BOOLEAN hLat = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat, nullptr);
  const BOOLEAN hLon = H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon, nullptr);
  p->Location.s32LatitudeMM = lat;
  p->Location.s32LongitudeMM = lon;
  p->Location.bPositionValid = (hLat && hLon && vLat && vLon) ? TRUE : FALSE;
}

// One record at the next index entry: 1 replayed, 0 unreadable (skip it), -1 nothing to read.
int replayNext(PING_DESCRIPTOR* pPing) {
  U8 e[4];
  const int tell = U_MMC_nBufferedTell(pDataControl);
  // At the end of the index, or once the previous record ended at the end of the data, both files
  // rewind and the first entry is read again, so the recording loops. An index shorter than one
  // entry gives -1.
  if (U_MMC_nBufferedRead(e, 4, pIndexControl) < 4 || (tell >= 0 && static_cast<U32>(tell) >= s_u32DataSize)) {
    U_MMC_nBufferedSeek(pIndexControl, 0, SEEK_SET);
    U_MMC_nBufferedSeek(pDataControl, 0, SEEK_SET);
    if (U_MMC_nBufferedRead(e, 4, pIndexControl) < 4) return -1;
  }
  const U32 off = get32(e);
  // The seek takes a signed int, so larger offsets are skipped before the cast could turn them
  // negative.
  if (off > 0x7FFFFFFF || U_MMC_nBufferedSeek(pDataControl, static_cast<int>(off), SEEK_SET) != 0) return 0;
  // An error left by an earlier record would otherwise make the ferror checks below reject this
  // one too.
  clearerr(pDataControl->pFile);
  U8 h[SYNTHSIM_RECORD_HEAD];
  if (U_MMC_nBufferedRead(h, SYNTHSIM_RECORD_HEAD, pDataControl) < static_cast<int>(SYNTHSIM_RECORD_HEAD)) return 0;
  SYNTHSIM_RECORD_HEAD_FIELDS f;
  S_SYNTHSIM_vGetHead(h, &f);
  if (f.u8Beam > 4) {
    ERROR_error(__FILE__, __LINE__, "Invalid simulation Beam number");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (f.u32NumberOfSamples > PING_MAX_SAMPLES) {
    ERROR_error(__FILE__, __LINE__, "Invalid Simulation sample size");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (ferror(pDataControl->pFile)) return 0;
  const int n = static_cast<int>(f.u32NumberOfSamples);
  if (U_MMC_nBufferedRead(pPing->pu8RawSonarData, n, pDataControl) < n || ferror(pDataControl->pFile)) return 0;
  pPing->Beam = f.u8Beam == 2 ? BEAM_LF : f.u8Beam == 3 ? BEAM_DI : f.u8Beam;
  pPing->u32TransmitFrequencyHertz = f.u32FrequencyHertz;
  pPing->u8TransmitCycles = f.u8TransmitCycles;
  pPing->u8TransmitPower = f.u8TransmitPower;
  pPing->u32NumberOfSamples = f.u32NumberOfSamples;
  pPing->u32SamplePeriodMicroSeconds = f.u32SamplePeriodMicroSeconds;
  position(pPing);
  pPing->bSimulated = FALSE;
  return 1;
}

// ---- The synthetic scene ----

struct DEPTH_ROW {
  U32 u32PingCount;
  float fDepthMetres;
  U8 u8Hardness;
  float fLeftOffset;
  float fRightOffset;
};
// Ping counts must rise strictly from row to row, as the interpolation searches in order and
// divides by their difference. The last two columns shift the depth for the left and right side
// beams only.
const DEPTH_ROW DepthData[20] = {
    {0, 4.8f, 64, 0, 0},     {1100, 8.5f, 64, 1, -1}, {1400, 8.5f, 64, -1, 1}, {2300, 5.5f, 64, 0, 0},
    {2800, 3.0f, 64, 2, 2},  {2950, 3.2f, 64, 1, -1}, {3150, 3.5f, 180, 1, -1}, {3400, 3.5f, 180, 2, 2},
    {4000, 4.0f, 64, 0, 0},  {4350, 4.8f, 64, 1, -1}, {4600, 6.8f, 64, 0, 0},  {4850, 7.7f, 48, 1, -1},
    {5000, 8.5f, 32, 0, 0},  {5200, 8.3f, 32, 0, 0},  {5600, 8.7f, 32, 1, -1}, {5700, 8.6f, 32, 1, -1},
    {6000, 8.9f, 64, 0, 0},  {6350, 8.5f, 48, 0, 0},  {6500, 7.0f, 64, 1, -1}, {7200, 4.8f, 64, 0, 0}};

const S32 s32BottomReturnLevel[4] = {120, 160, 160, 160};

const SIM_FISH FishData200kHz[36] = {
    {420, 3.5f, 0},  {580, 3.8f, 1},  {620, 5.8f, 2},  {750, 4.5f, 2},  {870, 4.3f, 1},  {890, 6.0f, 1},
    {1000, 7.5f, 1}, {1200, 6.5f, 2}, {1280, 6.3f, 2}, {1380, 2.0f, 1}, {1580, 3.0f, 0}, {1680, 3.2f, 0},
    {1690, 2.5f, 1}, {1880, 2.9f, 0}, {2000, 4.5f, 0}, {2150, 4.0f, 2}, {2300, 5.0f, 0}, {2560, 2.8f, 2},
    {2730, 2.3f, 1}, {2810, 2.0f, 1}, {2900, 1.5f, 0}, {3130, 2.5f, 1}, {3500, 2.9f, 1}, {3610, 2.7f, 1},
    {3680, 2.2f, 1}, {4100, 1.8f, 1}, {4210, 2.5f, 1}, {4340, 2.6f, 0}, {4820, 5.2f, 2}, {4950, 5.8f, 2},
    {5400, 5.2f, 1}, {5700, 4.6f, 2}, {6000, 7.0f, 1}, {6550, 5.2f, 1}, {6690, 4.5f, 0}, {6850, 4.4f, 0}};
const SIM_FISH FishData83kHz[8] = {{1750, 2.0f, 0}, {1900, 3.5f, 1}, {3530, 3.3f, 1}, {4440, 4.5f, 0},
                                   {5000, 8.0f, 1}, {5100, 6.5f, 1}, {5400, 7.5f, 2}, {6100, 7.8f, 1}};
const SIM_FISH FishData455kHzL[7] = {{500, 2.0f, 1},  {520, 2.2f, 1},  {1800, 5.0f, 1}, {1900, 5.5f, 2},
                                     {3000, 2.5f, 1}, {4900, 3.5f, 0}, {5000, 4.0f, 0}};
const SIM_FISH FishData455kHzR[7] = {{600, 4.0f, 0},  {700, 5.0f, 1},  {2000, 4.5f, 1}, {2100, 5.5f, 2},
                                     {3250, 2.5f, 1}, {5200, 6.5f, 0}, {5300, 6.0f, 0}};

struct BAIT {
  U32 u32PingCount;
  float fDepth, fSize;
};
const BAIT BaitBall[2] = {{900, 3.0f, 0.5f}, {5200, 2.5f, 0.75f}};

struct THERMO {
  U32 u32StartPingCount, u32EndPingCount;
  float fDepth, fThickness;
};
const THERMO Thermocline[1] = {{4500, 7000, 6.2f, 0.5f}};

struct WEED {
  U32 u32PingCount, u32Width;
  float fDepthToTop;
};
const WEED Weed_200kHz[3] = {{1200, 130, 7.8f}, {2850, 130, 2.8f}, {5900, 100, 8.3f}};
const WEED Weed_83kHz[3] = {{1200, 180, 7.8f}, {2850, 180, 2.8f}, {5900, 150, 8.3f}};
const WEED Weed_455kHz_L[1] = {{600, 100, 7.0f}};
const WEED Weed_455kHz_R[1] = {{800, 150, 8.0f}};

// Rocks beside the track, seen by the starboard side-looking beam only: a strong return from
// the rock's top down to its foot, then the shadow of the bottom it hides.
struct ROCK {
  U32 u32PingCount, u32Width;
  float fAcross, fHeight;
};
const ROCK Rocks_455kHz_R[3] = {{1100, 60, 8.0f, 2.5f}, {4000, 50, 6.0f, 1.5f}, {6000, 60, 10.0f, 3.0f}};

const U32 kFishFactor[4] = {15, 10, 5, 5};
const U32 kBaitFactor[4] = {75, 50, 25, 25};

U32 s_u32PingCounter = 0;
U32 s_TimeStamp = 0;
U32 s_u32PrevPingCounter[5];
U8 s_u8Synthetic[2048];

constexpr U32 SIM_SAMPLES = 2048;

U32 (*s_pfGetElapsed)(U32*) = L_TIMER_GetElapsed;
std::atomic<float (*)(PING_DESCRIPTOR*)> s_pfReplay{nullptr};  // set before the ping task runs

void advanceClock() {
  U32 stamp = s_TimeStamp;
  const U32 elapsed = s_pfGetElapsed(&stamp);
  if (elapsed < 2) return;
  // One count per 20 timer units: 100 units give 50 * 100 / 1000 = 5 counts. The wrap keeps the
  // count at or below SYNTHSIM_COUNTS_PER_PASS.
  U64 c = s_u32PingCounter + (static_cast<U64>(elapsed / 2) * 100) / 1000;
  while (c > SYNTHSIM_COUNTS_PER_PASS) c -= SYNTHSIM_COUNTS_PER_PASS;
  s_u32PingCounter = static_cast<U32>(c);
  s_TimeStamp = stamp;
}

struct Scene {
  U32 p, c, N;
  // The sample of a depth of x metres.
  U32 i(double x) const {
    // Out and back, in whole microseconds, then rounded to the nearest sample. At 1463 m/s and 26
    // microseconds a sample, 10 m takes 13670 microseconds and lands on sample 526. Both divisors
    // must be nonzero.
    const U64 t = S_SATCONV_Trunc<U32>(x * 2000000.0 / c);
    return static_cast<U32>((t + p / 2) / p);
  }
};

void write(U8* s, U32 j, S64 v) {
  if (v > s[j]) s[j] = static_cast<U8>(std::min<S64>(v, 255));
}
// Unlike write, which lets the stronger echo win, this takes only an empty sample, so whatever was
// drawn earlier stays in front.
void fill(U8* s, U32 j, S64 v) {
  if (s[j] == 0) s[j] = static_cast<U8>(std::clamp<S64>(v, 0, 255));
}

BEAM s_CurrentBeam = 0;
Scene s_Scene{26, 1463, SIM_SAMPLES};

}  // namespace

// The fields take 23 bytes without gaps. Signed positions travel as their unsigned bit pattern and
// come back unchanged in S_SYNTHSIM_vGetHead, which must keep the same offsets.
void S_SYNTHSIM_vPutHead(U8* o, const SYNTHSIM_RECORD_HEAD_FIELDS* h) {
  o[0] = h->u8Beam;
  put32(o + 1, h->u32FrequencyHertz);
  put32(o + 5, static_cast<U32>(h->s32LongitudeMM));
  put32(o + 9, static_cast<U32>(h->s32LatitudeMM));
  o[13] = h->u8TransmitCycles;
  o[14] = h->u8TransmitPower;
  put32(o + 15, h->u32NumberOfSamples);
  put32(o + 19, h->u32SamplePeriodMicroSeconds);
}

void S_SYNTHSIM_vGetHead(const U8* i, SYNTHSIM_RECORD_HEAD_FIELDS* h) {
  h->u8Beam = i[0];
  h->u32FrequencyHertz = get32(i + 1);
  h->s32LongitudeMM = static_cast<S32>(get32(i + 5));
  h->s32LatitudeMM = static_cast<S32>(get32(i + 9));
  h->u8TransmitCycles = i[13];
  h->u8TransmitPower = i[14];
  h->u32NumberOfSamples = get32(i + 15);
  h->u32SamplePeriodMicroSeconds = get32(i + 19);
}

// With both controls null the next replay opens the files again and picks them by model afresh;
// the missing-record message may then be logged once more.
void S_SYNTHSIM_vCloseRecording(void) {
  if (pDataControl != nullptr) U_MMC_nBufferedClose(pDataControl);
  if (pIndexControl != nullptr) U_MMC_nBufferedClose(pIndexControl);
  pDataControl = pIndexControl = nullptr;
  s_bNoRecordLogged = false;
}

float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  if (pPing == nullptr) return fSynthesizeReturn(nullptr);
  if (float (*pfReplay)(PING_DESCRIPTOR*) = s_pfReplay.load()) return pfReplay(pPing);
  H_COPROC_vReadAdcInputs();
  if (pDataControl == nullptr) {
    openFiles();
    if (pDataControl == nullptr) return 0.0f;
  }
  if (pIndexControl == nullptr) return 0.0f;
  // One pass over the whole index at most: a recording without a readable record must not
  // hold the ping task.
  for (U32 k = 0; k <= s_u32IndexEntries + 1; k++) {
    const int r = replayNext(pPing);
    if (r > 0) return 0.0f;
    if (r < 0) break;
  }
  if (!s_bNoRecordLogged) {
    s_bNoRecordLogged = true;
    log_me("%s: no readable record in the simulation recording", "S_SYNTHSIM_fSynthesizeReturn");
  }
  return 0.0f;
}

U32 S_SYNTHSIM_u32PingCount(void) { return s_u32PingCounter; }
void S_SYNTHSIM_vSetReplaySource(float (*pfReplay)(PING_DESCRIPTOR*)) { s_pfReplay.store(pfReplay); }
void S_SYNTHSIM_vSetElapsedSource(U32 (*pfGetElapsed)(U32*)) {
  s_pfGetElapsed = pfGetElapsed != nullptr ? pfGetElapsed : L_TIMER_GetElapsed;
}
// Takes the timer's present stamp so that the time before the reset is not counted, and clears the
// previous counts so that fish already passed can be listed again.
void S_SYNTHSIM_vResetClock(void) {
  s_u32PingCounter = 0;
  U32 now = 0;
  s_pfGetElapsed(&now);
  s_TimeStamp = now;
  memset(s_u32PrevPingCounter, 0, sizeof s_u32PrevPingCounter);
}

// Blends the two rows around the count along half a cosine, so the bottom levels off at each row.
// Halfway from 5.5 m at 2300 to 3.0 m at 2800, count 2550 gives 4.25 m and a slope of 2.5,
// positive where the bottom rises. Past the last row its depth is held.
float fGetCurrentDepthAndHardness(BEAM Beam, U32 u32CurrentPingCount, U8* pu8Hardness, float* pfSlope) {
  U32 j1 = 1;
  while (j1 < 19 && DepthData[j1].u32PingCount < u32CurrentPingCount) j1++;
  const DEPTH_ROW& a = DepthData[j1 - 1];
  const DEPTH_ROW& b = DepthData[j1];
  const float oa = Beam == BEAM_SI_LEFT ? a.fLeftOffset : Beam == BEAM_SI_RIGHT ? a.fRightOffset : 0.0f;
  const float ob = Beam == BEAM_SI_LEFT ? b.fLeftOffset : Beam == BEAM_SI_RIGHT ? b.fRightOffset : 0.0f;
  const float start = a.fDepthMetres + oa, end = b.fDepthMetres + ob;
  const float cnt = static_cast<float>(std::min(u32CurrentPingCount, b.u32PingCount));
  const float t = (cnt - static_cast<float>(a.u32PingCount)) / static_cast<float>(b.u32PingCount - a.u32PingCount);
  const float ang = t * 3.14159f;
  const float factor = (1.0f - std::cos(ang)) / 2.0f;
  if (pu8Hardness != nullptr)
    *pu8Hardness = static_cast<U8>(a.u8Hardness + factor * (static_cast<float>(b.u8Hardness) - a.u8Hardness));
  if (pfSlope != nullptr) *pfSlope = std::sin(ang) * (start - end);
  return start + factor * (end - start);
}

// Reads the period, speed and sample count from s_Scene and draws into s_u8Synthetic, so
// fSynthesizeReturn must have set both for this ping. Every fish is tested, so a table's order
// only decides which fish gets shared samples and the limited list places.
void vSearchAndAddFish(PING_DESCRIPTOR* pPing, U32 u32PrevPingCount, U32 u32CurrentPingCount, const SIM_FISH* pFishTable,
                       U32 u32TableLength) {
  const Scene& sc = s_Scene;
  U8* s = s_u8Synthetic;
  const U32 F = kFishFactor[std::min<U32>(pPing->Beam, 3)];
  for (U32 k = 0; k < u32TableLength; k++) {
    const SIM_FISH& f = pFishTable[k];
    // How many counts to either side a fish stays visible: at 7.5 m and factor 10, 75 counts.
    const S64 range = static_cast<S64>(0.5 + F * static_cast<double>(f.fDepth));
    const S64 off = std::llabs(static_cast<S64>(u32CurrentPingCount) - f.u32PingCount);
    if (off > range || range <= 0) continue;
    // Each count away is taken as 0.04 m sideways, which bends the echo into an arch: a fish at
    // 7.5 m seen 75 counts off appears at about 8.08 m.
    const double slant = std::sqrt(static_cast<double>(f.fDepth) * f.fDepth + (off * 0.04) * (off * 0.04));
    const U32 top = std::min(sc.i(slant), sc.N);
    const U64 len = (static_cast<U64>((f.u8Size + 3) * 116666.67 / sc.c) + sc.p / 2) / sc.p;
    const U32 bottom = static_cast<U32>(std::min<U64>(top + len, sc.N));
    // Falls linearly from 120 straight above the fish to 0 at the edge of its range; half the
    // range is added for rounding.
    const S64 level = (range / 2 + (range - off) * 120) / range;
    for (U32 j = top; j < bottom; j++) {
      S64 v = level;
      if (j - top < 5) v = std::min<S64>(v, static_cast<S64>(j - top) * level / 5);
      if (bottom - j < 5) v = std::min<S64>(v, static_cast<S64>(bottom - j) * level / 5);
      fill(s, j, std::min<S64>(v, 255));
    }
    FISH_TARGET_LIST& L = pPing->SimulatedFishList;
    // The half-open interval lists a fish on the one ping where the count passes it: with counts
    // 995, 1000 and 1005, a fish at 1000 is listed on the second only.
    if (u32PrevPingCount < f.u32PingCount && f.u32PingCount <= u32CurrentPingCount && L.u8NumberOfTargets < MAX_FISH_TARGETS) {
      FISH_TARGET& t = L.target[L.u8NumberOfTargets++];
      t = FISH_TARGET{};
      t.u32DepthInSamples = sc.i(slant);
      t.u8Size = f.u8Size;
      t.u8Peak = 120;
      t.beam = pPing->Beam;
      t.bIgnoreThisFish = FALSE;
      t.bIdPlusThisFish = pPing->Beam <= BEAM_200KHZ ? TRUE : FALSE;
      t.pPreviousInstance = nullptr;
    }
  }
}

// The order of drawing matters. The bottom goes first, so fish and bait only fill what it left
// empty; thermocline, weed and rocks then overwrite weaker samples, and a rock's shadow erases
// what was drawn in its span. The picture is finished in the scratch buffer and only then
// converted into the ping's raw data.
float fSynthesizeReturn(PING_DESCRIPTOR* pPing) {
  advanceClock();
  const U32 count = s_u32PingCounter;
  if (pPing == nullptr) return fGetCurrentDepthAndHardness(BEAM_200KHZ, count, nullptr, nullptr);
  if (pPing->Beam > 3) {
    ERROR_error(__FILE__, __LINE__, "Invalid beam");
    U_RESET_vReset(FALSE, FALSE);
  }
  const BEAM beam = pPing->Beam;
  s_CurrentBeam = beam;
  Scene& sc = s_Scene;
  // Zero would divide by zero in Scene::i, so defaults stand in, and the period used is handed
  // back in the ping.
  sc.p = pPing->u32SamplePeriodMicroSeconds == 0 ? 26 : pPing->u32SamplePeriodMicroSeconds;
  pPing->u32SamplePeriodMicroSeconds = sc.p;
  sc.c = g_u32SpeedOfSoundInWater.load() == 0 ? 1463 : g_u32SpeedOfSoundInWater.load();
  sc.N = SIM_SAMPLES;
  pPing->u32NumberOfSamples = SIM_SAMPLES;
  U8* s = s_u8Synthetic;
  memset(s, 0, SIM_SAMPLES);
  pPing->SimulatedFishList = FISH_TARGET_LIST{};
  pPing->SimulatedFishList.bSimulatedFishList = TRUE;
  U8 h = 0;
  float slope = 0.0f;
  const float depth = fGetCurrentDepthAndHardness(beam, count, &h, &slope);
  pPing->fDepthMetres = depth;
  const U32 N = SIM_SAMPLES;

  // Bottom echoes.
  const U32 b = sc.i(depth);
  const double k = beam == BEAM_LF ? 7.8125e-6 : (beam == BEAM_SI_LEFT || beam == BEAM_SI_RIGHT) ? 1.25e-5 : 1.09375e-5;
  // Decay per sample of the tail behind an echo; greater hardness and depths under 10 m make it
  // faster. BEAM_LF with 26 microseconds, hardness 64 and 5 m gives about 0.974.
  const double r = 1.0 - sc.p * k * h * std::max(10.0 / depth, 1.0);
  const U32 nEchoes = (beam == BEAM_SI_LEFT || beam == BEAM_SI_RIGHT) ? 2 : 3;
  // A sloping bottom smears the leading edge: 7 samples when flat, 14 at a slope of 1.5.
  const U32 R = static_cast<U32>(7.0 * (1.0 + std::fabs(slope) * 2.0 / 3.0));
  // Repeat echoes lose less over a hard bottom. Hardness 64 gives 8192, or 89 per repeat, so a
  // peak of 160 falls to 71 and then 0; hardness 180 gives 5888, leaving 96 and 32.
  const S64 loss = ((5100 - 20 * static_cast<S64>(h)) & ~0xFFLL) + 4608;
  for (U32 n = 1; n <= nEchoes && b > 0; n++) {
    U32 j = n * b;
    if (j >= N) break;
    const S64 peak = std::max<S64>(s32BottomReturnLevel[beam] - (loss * (n - 1)) / 92, 0);
    for (U32 l = 0; l < R && j < N; l++, j++) write(s, j, peak * (l + 1) / R);
    double g = 1.0;
    for (; j < N && g >= 1.0 / 512; j++) {
      S64 noise = std::rand() % 10;
      if (std::rand() % 2) noise = -noise;
      const S64 v = std::min<S64>(255, static_cast<S64>(noise + g * peak));
      if (v >= 0) write(s, j, v);
      g *= r;
    }
  }
  // Fish.
  const U32 prev = s_u32PrevPingCounter[beam];
  switch (beam) {
    case BEAM_LF:
      vSearchAndAddFish(pPing, prev, count, FishData200kHz, 36);
      vSearchAndAddFish(pPing, prev, count, FishData83kHz, 8);
      break;
    case BEAM_200KHZ: vSearchAndAddFish(pPing, prev, count, FishData200kHz, 36); break;
    case BEAM_SI_LEFT: vSearchAndAddFish(pPing, prev, count, FishData455kHzL, 7); break;
    default: vSearchAndAddFish(pPing, prev, count, FishData455kHzR, 7); break;
  }
  // Bait balls.
  for (const BAIT& bb : BaitBall) {
    const double prod = static_cast<double>(bb.fDepth) * bb.fSize * kBaitFactor[beam];
    // The reach in counts, rounded and capped at 100: 3.0 m with size 0.5 and factor 50 gives 75.
    const S64 range = prod >= 99.5 ? 100 : static_cast<S64>(prod + 0.5);
    const S64 off = std::llabs(static_cast<S64>(count) - bb.u32PingCount);
    if (range <= 0 || off > range) continue;
    const S64 centre = std::min(sc.i(bb.fDepth), N);
    const S64 e = sc.i(bb.fSize);
    if (e <= 0) continue;
    // Scaled so that a sample at the centre is lit with a chance of at most 256 in 512, falling to
    // zero at the edge and as the ball moves off.
    const double dens = static_cast<double>(range - off) / range * 256.0 / e;
    for (S64 j = std::max<S64>(centre - e, 0); j <= std::min<S64>(centre + e - 1, N - 1); j += 2) {
      S64 level = 0;
      if (std::rand() % 512 < dens * (e - std::llabs(j - centre))) level = 40 + std::rand() % 60;
      fill(s, static_cast<U32>(j), level);
      if (j + 1 < N) fill(s, static_cast<U32>(j + 1), level);
    }
  }
  // Thermocline.
  const THERMO& th = Thermocline[0];
  if (count >= th.u32StartPingCount && count <= th.u32EndPingCount) {
    // Both limits stop at the bottom, so a depth of less than 6.2 m leaves no layer to draw.
    const U32 from = std::min(sc.i(std::min(6.2, static_cast<double>(depth))), N);
    const U32 to = std::min(sc.i(std::min(6.7, static_cast<double>(depth))), N);
    S64 level = 60;
    for (U32 j = from; j < to; j++) {
      if (j == from) {
        write(s, j, std::rand() % 60);
        level = 56;
      } else if (std::rand() % 2) {
        write(s, j, std::rand() % std::max<S64>(level, 1));
        level = level * 240 / 255;
      }
    }
  }
  // Weed.
  const WEED* wt = beam == BEAM_LF ? Weed_83kHz : beam == BEAM_200KHZ ? Weed_200kHz : beam == BEAM_SI_LEFT ? Weed_455kHz_L : Weed_455kHz_R;
  const U32 wn = beam <= BEAM_200KHZ ? 3 : 1;
  for (U32 w = 0; w < wn; w++) {
    const S64 off = std::llabs(static_cast<S64>(count) - wt[w].u32PingCount);
    if (off > static_cast<S64>(wt[w].u32Width)) continue;
    const double H = depth - std::min(static_cast<double>(wt[w].fDepthToTop), static_cast<double>(depth));
    const S64 q = wt[w].u32Width - off;
    // The last 100 counts towards the edge taper the height: with width 130 and 80 counts off, q
    // is 50 and half the weed shows.
    const double vis = q < 100 ? q * H * 0.01 : H;
    const U32 to = std::min(sc.i(depth), N);
    for (U32 j = sc.i(depth - vis); j <= to && j < N; j++)
      if (std::rand() % 2) write(s, j, std::rand() % 130);
    break;
  }
  // Rocks to starboard.
  for (const ROCK& rk : Rocks_455kHz_R) {
    if (beam != BEAM_SI_RIGHT) break;
    const S64 off = std::llabs(static_cast<S64>(count) - rk.u32PingCount);
    if (off > static_cast<S64>(rk.u32Width / 2)) continue;
    const double d = depth, a = rk.fAcross, h = std::min(static_cast<double>(rk.fHeight), d);
    const U32 top = std::min(sc.i(std::sqrt((d - h) * (d - h) + a * a)), N);
    const U32 foot = std::min(sc.i(std::sqrt(d * d + a * a)), N);
    // Similar triangles place the shadow's end. For depth 4 m and a rock 6 m across and 1.5 m
    // high, the top is at 6.5 m, the foot at 7.21 m and the shadow ends at 10.4 m. A rock reaching
    // the surface shades to the last sample, which also avoids dividing by zero.
    const U32 end = h < d ? std::min(sc.i(std::sqrt(d * d + (a * d / (d - h)) * (a * d / (d - h)))), N) : N;
    // Assigned directly, since write can only raise a sample.
    for (U32 j = foot + 1; j < end; j++) s[j] = 0;
    for (U32 j = top; j <= foot && j < N; j++) write(s, j, 230);
  }
  // Surface clutter.
  const U32 len = std::min<U32>(sc.i(1.0) + std::rand() % 16, N);
  for (U32 j = 0; j < len; j++) write(s, j, static_cast<S64>(len - j) * (std::rand() % 140) / len);

  S_TVG_ReverseTvgSonar(pPing, s, pPing->pu8RawSonarData);
  s_u32PrevPingCounter[beam] = count;
  position(pPing);
  pPing->bSimulated = TRUE;
  return depth;
}
