// Sonar playback over an untrusted recording folder (layout in tests/support/sonar_playback_fuzz.h):
// the header and up to two beams' files are written into a board folder of the harness, the
// recording is opened, positioned at its start and its end, and read up to 200 times in the
// forward, reverse, 2x, 4x and end-fill modes. Waits are recorded, never slept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/sonar_seams.h"
#include "support/sonar_playback_fuzz.h"

namespace {

std::string s_dir;
std::vector<U8> s_raw(PING_MAX_SAMPLES);
U64 s_u64Waited = 0;

U64 s_now(void) { return 1000; }
void s_sleep(U32 ms) { s_u64Waited += ms; }
void s_nothing(void) {}
BOOLEAN s_noChart(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN s_noBirdsEye(LAYER_ID) { return FALSE; }
void s_view(SR_VIEW_STATE) {}

void s_write(const std::string& name, const std::string& bytes) {
  FILE* f = fopen((s_dir + "/" + name).c_str(), "wb");
  if (f == nullptr) abort();
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  const std::string board = std::filesystem::temp_directory_path() / ("fuzz_sonar_playback-" + std::to_string(getpid()));
  s_dir = board + "/tmp/fz";
  std::filesystem::create_directories(s_dir + "/R00001");
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  // The history's column stores, empty: the reverse modes start from their time stamps of 0.
  T_N_HISTORY_vLinkColumnStores();
  static SONAR_SEAMS seams = {};
  seams.L_CLOCK_qwGetTimeInMillis = s_now;
  seams.L_CLOCK_Sleep = s_sleep;
  seams.T_NAV_bIsMyChartView = s_noChart;
  seams.T_NAV_bIsMyBirdsEyeView = s_noBirdsEye;
  seams.T_MMC_vShowStatusLayer = s_nothing;
  seams.T_VIEW_vSetSRViewState = s_view;
  SONAR_vSetSeams(&seams);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const SonarPlaybackFuzzInput in = SONAR_PLAYBACK_FUZZ_Decode(data, size);
  std::filesystem::remove_all(s_dir + "/R00001");
  std::filesystem::create_directories(s_dir + "/R00001");
  s_write("R00001.DAT", in.dat);
  for (const SonarPlaybackFuzzBeam& b : in.beams) {
    char name[32];
    snprintf(name, sizeof name, "R00001/B%03u.", b.beam);
    s_write(std::string(name) + "SON", b.son);
    s_write(std::string(name) + "IDX", b.idx);
  }
  T_MMC_vResetPlayback();
  if (!T_MMC_bOpenPlaybackFile(TRUE, "/tmp/fz/R00001.DAT")) return 0;
  static const PLAYBACK_MODE_TYPE kModes[] = {PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_REVERSE, PLAYBACK_MODE_2XFORWARD,
                                              PLAYBACK_MODE_4XREVERSE, PLAYBACK_MODE_END_FILL};
  int reads = 0;
  for (int start = 0; start <= 2; start += 2) {
    for (PLAYBACK_MODE_TYPE mode : kModes) {
      T_MMC_vSetFilePosition(nullptr, start, mode);
      for (int k = 0; k < 20 && reads < 200; k++, reads++) {
        PING_DESCRIPTOR p{};
        p.Beam = BEAM_NONE;
        p.pu8RawSonarData = s_raw.data();
        S32 wait = 0;
        BOOLEAN seek = FALSE;
        const U32 r = T_MMC_u32ReadPingFromMMC(&p, &wait, mode, &seek);
        if (r == PLAYBACK_READ_PING && (p.Beam > 4 || p.u32NumberOfSamples > PING_MAX_SAMPLES ||
                                        p.u32SamplePeriodMicroSeconds == 0)) {
          __builtin_trap();
        }
        if (wait < 0) __builtin_trap();
        s_sleep(static_cast<U32>(wait));
      }
    }
  }
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  return 0;
}
