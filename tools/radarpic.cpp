// radarpic [--model CODE] [--palette N] [--rings on|off] [--databoxes] RECORDING OUT.png
// Plays every record of a radar recording through the radar data task's handling, as in the
// radar view, builds the picture (a CHIRP picture once per eighth of the turn, as the view's
// timer would) and draws the radar pane of view 160 with the position invalid (no overlays) into
// a 1024 x 600 page, written as the snapshot verb writes it. Prints
// "records N spokes M model C range R rings K".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "board/host/png_dump.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "base/layer_id.h"
#include "core/store/run_state.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"
#include "radar/radar_seams.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar.h"

namespace {

U32 DataBoxOrigin(void) { return 160; }

int Usage(void) {
  fprintf(stderr, "usage: radarpic [--model CODE] [--palette N] [--rings on|off] [--databoxes] RECORDING OUT.png\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  U32 model = RADAR_MODEL_PULSA_6, palette = 1;
  bool rings = true, dataBoxes = false;
  const char* in = nullptr;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--model" && i + 1 < argc) {
      model = static_cast<U32>(strtoul(argv[++i], nullptr, 10));
    } else if (a == "--palette" && i + 1 < argc) {
      palette = static_cast<U32>(strtoul(argv[++i], nullptr, 10));
    } else if (a == "--rings" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v != "on" && v != "off") return Usage();
      rings = v == "on";
    } else if (a == "--databoxes") {
      dataBoxes = true;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else if (in == nullptr) {
      in = argv[i];
    } else if (out == nullptr) {
      out = argv[i];
    } else {
      return Usage();
    }
  }
  if (in == nullptr || out == nullptr) return Usage();
  const bool chirp = U_RADAR_SERVER_CHIRP_bIsQuantumRadar(model) != 0;
  if (!chirp && !U_RADAR_SERVER_bIsPulsaRadar(model)) {
    fprintf(stderr, "radarpic: model %u is neither a pulse (6, 10, 14) nor the CHIRP (83) scanner\n", model);
    return 2;
  }
  FILE* f = fopen(in, "rb");
  if (f == nullptr) {
    fprintf(stderr, "radarpic: cannot open %s\n", in);
    return 1;
  }

  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  H_DATABASE_vInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);  // the unit's icon colours (the bearing scale)
  static RADAR_SEAMS seams = {};
  if (dataBoxes) seams.T_INFO_u32XOrigin = DataBoxOrigin;
  RADAR_vSetSeams(&seams);
  H_DATABASE_bUpdateValueU32(FCID("SRMC"), model, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), static_cast<U32>(RADAR_VIEW_PRIORITY), P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SRRC"), palette, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SRRR"), rings ? TRUE : FALSE, P_NORMAL);
  T_RADAR_DATA_vInit(FALSE);
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), model);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), static_cast<U32>(RADAR_VIEW_PRIORITY));
  T_RADAR_DATA_vHandleNewData(FCID("CRSE"), chirp ? static_cast<U32>(QUANTUM_MODE_TRANSMITTING) : static_cast<U32>(RADAR_STATE_ACTIVE));

  U32 records = 0, spokes = 0, rangeIdx = 0;
  if (!chirp) {
    static MSG_RADAR_DATA msg;
    BOOLEAN end = FALSE;
    for (;;) {
      if (!T_RADAR_SERVER_bReadPlaybackRecord(f, &msg, &end)) {
        if (end || ferror(f)) break;
        continue;  // a record without its tag: read on, as the replay does
      }
      rangeIdx = msg.u32RangeIdx;
      T_RADAR_DATA_vHandleMessage(&msg);
      ++records;
      spokes += msg.u32SweepsPerPacket;
    }
    T_RADAR_DATA_vHandleTimer();
  } else {
    static MSG_RADAR_DATA_CHIRP msg;
    BOOLEAN end = FALSE;
    for (;;) {
      if (!RADAR_MSGS_bReadChirpRecord(f, &msg, &end)) {
        if (end || ferror(f)) break;
        continue;
      }
      rangeIdx = msg.u32RangeIdx;
      T_RADAR_DATA_vHandleMessage(&msg);
      ++records;
      spokes += msg.u32SweepsPerPacket;
      if (records % 31 == 0) T_RADAR_DATA_vHandleTimer();
    }
    T_RADAR_DATA_vHandleTimer();
  }
  fclose(f);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);  // the picture timer stops

  H_DATABASE_bUpdateValueU32(FCID("SRRI"), rangeIdx, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), U_RADAR_fConvertIdxToRange(static_cast<U8>(model), rangeIdx), P_NORMAL);
  if (dataBoxes) T_RADAR_DRAW_vItemChanged(FCID("SDBO"), DATA_BOXES_ON);
  T_RADAR_DRAW_vItemChanged(FCID("SRRC"), palette);
  T_RADAR_DRAW_vItemChanged(FCID("SRRR"), rings ? 1 : 0);
  T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, model);
  T_RADAR_DRAW_vSetRange(model, rangeIdx);
  T_RADAR_DRAW_bCopyPicture();
  BITMAP* page = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  WINDOW_SPECIFICATION spec = {};
  spec.currentLayer = RADAR_VIEW_PRIORITY;
  spec.activeWindow = SPLIT_FULL_WINDOW;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  T_RADAR_vDrawView(page, &spec);
  if (!PNG_DUMP_bWriteRgb565(out, reinterpret_cast<const U16*>(page->pBuffer), 1024, 600,
                             page->__u32PixelWidthOfBuffer)) {
    fprintf(stderr, "radarpic: cannot write %s\n", out);
    return 1;
  }
  printf("records %u spokes %u model %u range %u rings %u\n", records, spokes, model, rangeIdx,
         static_cast<unsigned>(T_RADAR_DRAW_u8Rings()));
  return 0;
}
