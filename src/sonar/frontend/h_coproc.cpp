/*
 * Moves commands and receive blocks between the program and the sonar device, and samples three
 * analogue inputs along the way. Initialisation has to come first, since transfers return -1
 * without an open device. Each command sent is examined to work out how many bytes the next
 * receive asks for, so a command must precede the receive. A receive of more than 8 bytes also
 * triggers the analogue reading, which limits its own rate and publishes to the database.
 */
#include "sonar/frontend/h_coproc.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>

#include "board/devices/h_mmu.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/h_tick.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/service/options.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/sonar_seams.h"

U8* gpu8NonCachedDataBlock = nullptr;

namespace {

constexpr U32 ADC_INPUTS = 3;
constexpr U32 ADC_PERIOD_MS = 500;
constexpr U32 ADC_ITEM_TIMEOUT_S = 4000;
const char* const ADC_DEVICES[ADC_INPUTS] = {"/dev/ainput0", "/dev/ainput1", "/dev/ainput2"};
// Matched to ADC_DEVICES by index, so both arrays must keep the same order.
constexpr FOURCHARID ADC_ITEMS[ADC_INPUTS] = {FCID("AD05"), FCID("AD00"), FCID("AD02")};

// For these handles 0 or less means not open, which is what makes initialisation repeatable.
int s_iSonarFileHandle = 0;
int s_aiAdcFileHandles[ADC_INPUTS] = {0, 0, 0};
U32 s_u32SampleSize = 0;
// A running maximum: it grows with the commands sent and falls back only in
// H_COPROC_vResetForTest.
U16 s_u16NoiseSampleSize = 0;
U32 s_u32LastAdcRead = 0;
bool s_bAdcEverRead = false;
U16 s_au16AdcValues[ADC_INPUTS] = {0, 0, 0};
std::atomic<U32 (*)(void)> s_clock{nullptr};

U32 s_u32Now(void) {
  U32 (*clock)(void) = s_clock.load();
  return clock != nullptr ? clock() : H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
}

// The next receive's size from a command just sent (the command's own byte count fields).
void s_vSizeFromCommand(const U8* command) {
  U32 size = 0;
  U16 noise = 0;
  if (H_COPROC_bReceiveSizeOf(command, s_u16NoiseSampleSize, &size, &noise)) {
    s_u16NoiseSampleSize = noise;
    s_u32SampleSize = size;
  }
}

}  // namespace

void H_COPROC_vInitialize(void) {
  L_MUTEX_LockWait(RES_COPROC_INIT);
  if (gpu8NonCachedDataBlock == nullptr) {
    gpu8NonCachedDataBlock = reinterpret_cast<U8*>(H_MMU_pu32AllocateNonCachedArea(COPROC_TRANSFER_BYTES));
  }
  if (s_iSonarFileHandle <= 0) s_iSonarFileHandle = HOSTFS_open("/dev/sonar0", O_RDWR);
  // Inputs switched off once stay off for the run (the run's start initialises again).
  const BOOLEAN bAdcOff = opt_noadc;
  for (U32 i = 0; i < ADC_INPUTS && !bAdcOff; i++) {
    if (s_aiAdcFileHandles[i] <= 0) s_aiAdcFileHandles[i] = HOSTFS_open(ADC_DEVICES[i], O_RDONLY);
  }
  // Tests the copy bAdcOff, not opt_noadc, so setting the option inside does not end the loop and
  // each input that failed is logged.
  for (U32 i = 0; i < ADC_INPUTS && !bAdcOff; i++) {
    if (s_aiAdcFileHandles[i] <= 0) {
      log_me("%s(): Could not open adc input dev files, disabling adc input", "H_COPROC_vInitialize");
      opt_noadc = TRUE;
    }
  }
  L_MUTEX_Unlock(RES_COPROC_INIT);
}

S32 H_COPROC_s32Transfer(U8* pau8Data, U32 u32TransferSize, COPROC_DATA_DIRECTION eDirection) {
  (void)u32TransferSize;
  if (s_iSonarFileHandle <= 0 || pau8Data == nullptr) return -1;
  if (eDirection == SEND_TO_COPROC) {
    // Must look at the command here, as the receive branch has only s_u32SampleSize to tell it how
    // much to read.
    s_vSizeFromCommand(pau8Data);
    return static_cast<S32>(SONAR_SEAM(HOSTFS_write)(s_iSonarFileHandle, pau8Data, MULTI_TX_WIRE_SIZE));
  }
  if (eDirection == RECEIVE_FROM_COPROC) {
    ssize_t got = SONAR_SEAM(HOSTFS_read)(s_iSonarFileHandle, pau8Data, s_u32SampleSize);
    // Errors and reads of 8 bytes or fewer do not trigger the analogue inputs.
    if (got > 8) H_COPROC_vReadAdcInputs();
    return static_cast<S32>(got);
  }
  return -1;
}

BOOLEAN H_COPROC_bCoprocessorReady(void) { return s_iSonarFileHandle > 0 ? TRUE : FALSE; }

void H_COPROC_vReadAdcInputs(void) {
  if (opt_noadc) return;
  U32 now = s_u32Now();
  // The flag lets the first call through whatever the clock shows. After a reading at 1000 ms, a
  // call at 1400 returns and one at 1500 reads again.
  if (s_bAdcEverRead && H_TICK_u32ElapsedTime(s_u32LastAdcRead, now) < ADC_PERIOD_MS) return;
  for (U32 i = 0; i < ADC_INPUTS; i++) {
    U16 value;
    // A failed or short read keeps the input's last value, which is still published below; before
    // any success that value is 0.
    if (SONAR_SEAM(HOSTFS_read)(s_aiAdcFileHandles[i], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
      s_au16AdcValues[i] = value;
    }
  }
  for (U32 i = 0; i < ADC_INPUTS; i++) {
    // Widened before multiplying: the largest reading, 65535, becomes 1048560.
    H_DATABASE_bUpdateEverythingU32(ADC_ITEMS[i], static_cast<U32>(s_au16AdcValues[i]) * 16, P_NORMAL, D_UNKNOWN,
                                    nullptr, ADC_ITEM_TIMEOUT_S);
  }
  s_u32LastAdcRead = now;
  s_bAdcEverRead = true;
}

void H_COPROC_vSimulate(BOOLEAN bSimulate) { (void)bSimulate; }

void H_COPROC_vRefresh(void) {}

BOOLEAN H_COPROC_bReceiveSizeOf(const U8* pau8Command, U16 u16NoiseSoFar, U32* pu32Size, U16* pu16Noise) {
  U32 sequences = pau8Command[MULTI_TX_SEQUENCE_COUNT_OFFSET];
  if (sequences == 0) return FALSE;
  // The count is a byte taken from the command, so it is capped to keep the loop within the
  // command's sequences.
  sequences = std::min(sequences, MULTI_TX_SEQUENCES);
  U32 samples = 0;
  U16 noise = u16NoiseSoFar;
  for (U32 i = 0; i < sequences; i++) {
    const U8* s = pau8Command + i * TX_SEQUENCE_WIRE_SIZE;
    // The two maxima are independent and may come from different sequences. With 1000 samples and
    // a noise count of 24, the size is 60 + 3 * 1024 = 3132 bytes.
    samples = std::max(samples, S_MULTI_TX_u32Get(s + TX_SEQUENCE_SAMPLES_OFFSET));
    noise = std::max(noise, S_MULTI_TX_u16Get(s + TX_SEQUENCE_NOISE_OFFSET));
  }
  // Added in 64 bits so that a huge sample count cannot wrap to a small sum and slip under the
  // cap.
  U64 values = std::min<U64>(static_cast<U64>(samples) + noise, RX_MAX_VALUES_PER_CHANNEL);
  *pu16Noise = noise;
  *pu32Size = static_cast<U32>(RX_BLOCK_DATA_OFFSET + RX_CHANNELS * values);
  return TRUE;
}

U32 H_COPROC_u32ReceiveSize(void) { return s_u32SampleSize; }
U16 H_COPROC_u16NoiseSampleSize(void) { return s_u16NoiseSampleSize; }

void H_COPROC_vSetClock(U32 (*clock)(void)) { s_clock.store(clock); }

// Leaves opt_noadc, the last analogue values and the clock set by H_COPROC_vSetClock as they are.
void H_COPROC_vResetForTest(void) {
  L_MUTEX_LockWait(RES_COPROC_INIT);
  if (s_iSonarFileHandle > 0) HOSTFS_close(s_iSonarFileHandle);
  s_iSonarFileHandle = 0;
  for (U32 i = 0; i < ADC_INPUTS; i++) {
    if (s_aiAdcFileHandles[i] > 0) HOSTFS_close(s_aiAdcFileHandles[i]);
    s_aiAdcFileHandles[i] = 0;
  }
  s_u32SampleSize = 0;
  s_u16NoiseSampleSize = 0;
  s_u32LastAdcRead = 0;
  s_bAdcEverRead = false;
  L_MUTEX_Unlock(RES_COPROC_INIT);
}
