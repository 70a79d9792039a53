// The sonar history's column path on untrusted settings and samples. The first 24 bytes
// choose the sizes and settings (little-endian): N (4 bytes, up to 71000), E (4), M (2, up to
// 1024), the table's flags, sensitivity, gamma, contrast, mode and level (1 byte each), the
// gain (signed byte), the bottom-black start (2), the ring column's upper and lower rows (2
// each), the ring's next free column (1 byte x 8), the accumulator's beam (any byte) and its
// mode (bit 0 forced read, bit 1 overwrite instead of merge, bit 2 one sample more than the
// buffer's N claimed up to 71001; bits 3-7 the column adder's depth line, terrain mode,
// bottom-locked zoom, reverse scroll and a second column); the rest are samples. Resampling, a
// table build, categorisation, a ring write, a duplicate, an unroll, an accumulator place,
// read, live read and sector refresh and fetch, and the column adder over a window whose
// samples, height and metres the header chose must stay within their buffers whatever the
// bytes say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_process_acc.h"

namespace {

U32 s_u32(const uint8_t* p, int n) {
  U32 v = 0;
  for (int i = 0; i < n; i++) v |= static_cast<U32>(p[i]) << (8 * i);
  return v;
}

constexpr size_t HEADER = 26;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  vInitializeAccumulators();
  // The 2D view and the zoom view's windows, laid out once.
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
  T_N_HISTORY_vSetBeamSelect(1);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_ZOOM_VIEW_PRIORITY, P_NORMAL);
  vSetupSonarWindows();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER) return 0;
  const U32 n = s_u32(data, 4) % 71001;
  const U32 e = s_u32(data + 4, 4);
  const U32 m = s_u32(data + 8, 2) % 1025;
  const U8 flags = data[10], sens = data[11], gamma = data[12], contrast = data[13];
  const POST_PROCESS_MODE mode = static_cast<POST_PROCESS_MODE>(data[14] % 5);
  const U8 level = data[15];
  const S8 gain = static_cast<S8>(data[16]);
  const U32 bottom = s_u32(data + 17, 2);
  const U32 upper = s_u32(data + 19, 2) % 600;
  const U32 lower = s_u32(data + 21, 2) % 600;
  const U16 next = static_cast<U16>(data[23] * 4);

  // Exactly n input bytes: the samples that are there, zeros after them.
  std::vector<U8> in(n);
  const size_t avail = size - HEADER;
  if (n != 0 && avail != 0) std::memcpy(in.data(), data + HEADER, avail < n ? avail : n);
  std::vector<U8> column(m);
  S_FRESAMPLE_vFastResample(in.data(), n, e, column.data(), m);

  static GRAYSCALE_TABLE table;
  static S32 index[256];
  table.ps32IndexTable = index;
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, sens, gamma, contrast, mode, level, flags);
  std::vector<COLOR> colors(m);
  std::vector<S32> indices(m);
  S_GRAYSCALE_vCategorize(column.data(), colors.data(), indices.data(), m, &table, bottom, gain);

  // One column of the ring from the rows the bytes chose, within the categorised column.
  static std::vector<U32> ringStore(1024 * 600 / 2), targetStore(1024 * 600 / 2);
  BITMAP ring{}, target{};
  for (BITMAP* b : {&ring, &target}) {
    b->pBuffer = b == &ring ? ringStore.data() : targetStore.data();
    b->pixels_wide = b->pixels_wide_full_screen = 1024;
    b->pixels_high = b->pixels_high_full_screen = 600;
    b->__u32PixelWidthOfBuffer = 1024;
    b->__u32PixelHeightOfBuffer = 600;
  }
  SONAR_HISTORY history{&ring, next, 0};
  const U32 lo = lower < upper ? lower : upper;
  const U32 span = upper - lo + 1;
  if (m >= span) {
    vDrawColumnInHistory(colors.data(), &history, upper, lo);
    vDuplicateColumnInHistory(&history);
  }
  const U32 width = m == 0 ? 1 : m;
  vCopyHistoryToBitmap(&target, &history, width, 1023);

  // The samples as a ping of any beam, placed and read back into a column store and the
  // destinations the header sized.
  const BEAM beam = data[24];
  const U8 accMode = data[25];
  std::vector<U8> ping(static_cast<size_t>(n) + 1, 0);
  if (n != 0) std::memcpy(ping.data(), in.data(), n);
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  p.pu8TvgdData = ping.data();
  p.u32NumberOfSamples = n + ((accMode & 4) != 0 ? 1 : 0);
  p.fDepthMetres = static_cast<float>(bottom);
  if ((accMode & 2) != 0) {
    vOverwriteAccumulator(beam, &p);
  } else {
    vPlaceInAccumulator(beam, &p, nullptr);
  }
  static std::vector<U8> slot(TSU_DATA_LENGTH);
  TSU_STORE_COLUMN store{};
  store.au8Data = slot.data();
  store.u32TSUDataLength = TSU_DATA_LENGTH;
  std::vector<U8> display(m), zoom(m), lowerRow(m);
  BOOLEAN noise = FALSE;
  FISH_TARGET_LIST fish{};
  T_N_PROCESS_eGetDataForDisplay(beam, &store, display.data(), bottom, e, zoom.data(), upper * 100, e, nullptr, 0, 0,
                                 &fish, m, m, 0, (accMode & 1) != 0 ? TRUE : FALSE, &noise, lowerRow.data(), m,
                                 nullptr, 0);
  T_N_PROCESS_vGetLvsDataForDisplay(beam, display.data(), lower * 100, e, m);
  T_N_PROCESS_vRefreshMssLvsDataForDisplay(beam, display.data(), upper, e, m, bottom);
  T_N_PROCESS_vFetchMssLvsDataForDisplay(zoom.data(), lower, e, m, bottom);

  // The column adder: the main and zoom windows take the header's ranges and heights.
  vPlaceInAccumulator(beam, &p, nullptr);
  for (U32 k : {0u, 1u}) {
    SONAR_WINDOW& w = SonarViewInfo.Window[k];
    w.u32UpperSample = k == 0 ? bottom : upper * 100;
    w.u32LowerSample = e;
    w.u32HistoryHeight = m + (k == 0 ? 0 : static_cast<U32>(sens) * 4);
    w.fUpperDisplayedMetres = static_cast<float>(static_cast<S8>(gamma));
    w.fLowerDisplayedMetres = static_cast<float>(contrast) / 4.0f;
  }
  SonarViewInfo.BottomView = mode;
  SonarViewInfo.bBottomLockZoom = (accMode & 32) != 0 ? TRUE : FALSE;
  HISTORY_ADD_STATE* st = T_N_HISTORY_pAddState();
  st->bDrawDepthLine = (accMode & 8) != 0 ? TRUE : FALSE;
  st->bTerrainMode = (accMode & 16) != 0 ? TRUE : FALSE;
  st->fCurrentDepth = static_cast<float>(level);
  s_sBeamInfo[beam < 5 ? beam : 1].bPinging = TRUE;
  T_N_HISTORY_vSetReverseScroll((accMode & 64) != 0 ? TRUE : FALSE);
  T_N_HISTORY_vAddColumns((accMode & 128) != 0 ? 2 : 1, beam, 0);
  T_N_HISTORY_vSetReverseScroll(FALSE);
  return 0;
}
