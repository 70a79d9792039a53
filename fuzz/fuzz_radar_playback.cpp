// A radar recording file from a card or an earlier run: read as pulse records (the pulse
// server's playback reader) and as CHIRP records into the radar data task, then one picture
// build of each kind.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_server.h"

namespace {
void Setup(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  H_DATABASE_vInit();
  s_bDone = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup();
  if (size == 0) return 0;
  for (U32 model : {6u, 83u}) {
    T_RADAR_DATA_vInit(FALSE);
    T_RADAR_DATA_vHandleNewData(FCID("SRMC"), model);
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 160);
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr) return 0;
    BOOLEAN end = FALSE;
    for (int n = 0; n < 2000 && !end && !ferror(f); ++n) {
      if (model == 6) {
        static MSG_RADAR_DATA msg;
        if (T_RADAR_SERVER_bReadPlaybackRecord(f, &msg, &end)) T_RADAR_DATA_vHandleMessage(&msg);
      } else {
        static MSG_RADAR_DATA_CHIRP msg;
        if (RADAR_MSGS_bReadChirpRecord(f, &msg, &end)) T_RADAR_DATA_vHandleMessage(&msg);
      }
    }
    fclose(f);
    T_RADAR_DATA_vHandleTimer();
    T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
  }
  return 0;
}
