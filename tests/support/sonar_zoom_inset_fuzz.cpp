/*
 * Turns a byte string into one complete scene for the side and down zoom insets, runs their
 * updates and draws, and checks that the drawing stayed inside its bitmap. The run reads fields in
 * a fixed order, and the seed builder writes them in that same order, so a field added to one must
 * be added at the same place in the other. The scene lives in process-wide state (data store,
 * history copies, sample windows, column stores), which each run overwrites from its input.
 * Initialisation must come once before the first run.
 */
#include "support/sonar_zoom_inset_fuzz.h"

#include <cstring>
#include <string>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/views/t_n_history_zoomwin.h"
#include "support/test_bitmap.h"
#include "ui/info/t_info.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  // Assembles little-endian: bytes 34 12 (hex) taken as two give 0x1234. Past the end each missing
  // byte counts as zero, so a short or empty input still yields a complete scene. At most four
  // bytes fit the result.
  U32 take(int bytes) {
    U32 v = 0;
    for (int i = 0; i < bytes; i++) {
      const U32 b = n > 0 ? *p : 0;
      if (n > 0) {
        p++;
        n--;
      }
      v |= b << (8 * i);
    }
    return v;
  }
};

constexpr S32 W = 1024, H = 600;
constexpr size_t GUARD = 256;  // words on each side
constexpr U32 GUARD_WORD = 0x5A5AA5A5u;

void Put(std::string* s, U32 v, int bytes) {
  for (int i = 0; i < bytes; i++) s->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A seed: view, pane, rectangle, cursor, zoom items, share, sides, flags, transducers, windows
// of 0..1800 samples, every store with 16 columns at the factor.
std::string Seed(int viewIndex, U32 pane, const S32 (&rect)[4], S32 cx, S32 cy, U32 isiz, U32 idiz, U32 share,
                 U32 side, U32 flags, U32 yst2, U32 factor) {
  // The fields add up to 487 bytes: 27 up to the transducers, 72 for nine windows and 4 * (1 + 16
  // * 6) for the stores.
  std::string s;
  Put(&s, static_cast<U32>(viewIndex), 1);
  Put(&s, pane, 1);
  for (S32 v : rect) Put(&s, static_cast<U32>(v), 2);
  Put(&s, static_cast<U32>(cx), 2);
  Put(&s, static_cast<U32>(cy), 2);
  Put(&s, isiz, 1);
  Put(&s, idiz, 1);
  Put(&s, 1, 1);
  Put(&s, share, 4);
  for (int k = 0; k < 3; k++) Put(&s, side, 1);
  Put(&s, flags, 1);
  Put(&s, yst2, 1);
  Put(&s, 9, 1);
  for (int k = 0; k < 9; k++) {
    Put(&s, 0, 4);
    Put(&s, 1800, 4);
  }
  for (int b = 1; b <= 4; b++) {
    Put(&s, 16, 1);
    for (int c = 0; c < 16; c++) {
      Put(&s, factor, 1);
      // Keeps the covered span near 2000 raw samples whatever the factor: factor 4 stores 500. The
      // inner test avoids dividing by zero.
      Put(&s, 2000 / (factor == 0 ? 1 : factor), 2);
      Put(&s, 600, 2);
      Put(&s, static_cast<U32>(40 + 10 * c), 1);
    }
  }
  return s;
}

}  // namespace

const std::vector<int>& SONAR_ZOOM_INSET_FUZZ_Views(void) {
  // Seeds pick a view by its index here, so reordering the list changes what they exercise: index
  // 4 is view 22, 7 is 39 and 8 is 58.
  static const std::vector<int> views = {23, 35, 59, 61, 22, 25, 36, 39, 58, 38, 33, 28, 55, 53, 21};
  return views;
}

std::vector<FuzzSeed> SONAR_ZOOM_INSET_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  // The order is left, top, right, bottom, with top the larger y. So lower covers y 0 to 299 over
  // the full width, and right covers x 512 to 1023 over the full height.
  const S32 full[4] = {0, 599, 1023, 0}, lower[4] = {0, 299, 1023, 0}, right[4] = {512, 599, 1023, 0};
  for (U32 factor : {1u, 2u, 4u})
    for (U32 item : {1u, 2u, 3u})
      seeds.push_back({"side_f" + std::to_string(factor) + "_x" + std::to_string(2 * item),
                       Seed(0, 1, full, 511, 272, item, 0, 0, 3, 0, 15, factor)});
  // A cursor on each extreme pixel of the pane, where an inset placed around it has the least
  // room.
  const S32 corners[4][2] = {{0, 0}, {1023, 0}, {0, 599}, {1023, 599}};
  for (int k = 0; k < 4; k++)
    seeds.push_back({"side_corner" + std::to_string(k),
                     Seed(0, 1, full, corners[k][0], corners[k][1], 3, 0, 0, 3, 0, 15, 1)});
  seeds.push_back({"down_xducer34", Seed(4, 1, full, 511, 300, 0, 1, 0, 3, 0, 34, 1)});
  seeds.push_back({"down_split39", Seed(7, 3, lower, 1023, 0, 0, 3, 50, 3, 1, 34, 2)});
  seeds.push_back({"down_split58", Seed(8, 3, right, 512, 599, 0, 2, 100, 3, 0, 15, 1)});
  seeds.push_back({"side_right_only", Seed(0, 1, full, 100, 500, 2, 0, 0, 2, 6, 15, 1)});
  return seeds;
}

void SONAR_ZOOM_INSET_FUZZ_vInit(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  for (U32 k = 0; k < 256; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x100 + k);
  T_N_HISTORY_vCreateRings();
  T_N_HISTORY_vLinkColumnStores();
}

bool SONAR_ZOOM_INSET_FUZZ_bRun(const uint8_t* data, size_t size) {
  Reader r{data, size};
  const std::vector<int>& views = SONAR_ZOOM_INSET_FUZZ_Views();
  // The modulo makes each byte a valid index: with 15 views, 200 selects index 5, which is view
  // 25.
  const S32 view = views[r.take(1) % views.size()];
  const SPLIT_WINDOW_TYPE pane = static_cast<SPLIT_WINDOW_TYPE>(1 + r.take(1) % 3);
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(view);
  spec.drawWindowType = spec.activeWindow = pane;
  // The cast to 16 bits restores the sign, so FFFF becomes -1. Nothing orders or clamps the edges,
  // so inverted and off-screen rectangles reach the drawing code too.
  spec.drawWindow.s32ClipLeft = static_cast<int16_t>(r.take(2));
  spec.drawWindow.s32ClipTop = static_cast<int16_t>(r.take(2));
  spec.drawWindow.s32ClipRight = static_cast<int16_t>(r.take(2));
  spec.drawWindow.s32ClipBottom = static_cast<int16_t>(r.take(2));
  const S32 cx = static_cast<int16_t>(r.take(2)), cy = static_cast<int16_t>(r.take(2));
  // View and pane go into the data store as well as the window specification, so code reading
  // either one sees the same choice.
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), view, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CVAS"), pane, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICPX"), cx, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICPY"), cy, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("ISIZ"), r.take(1), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IDIZ"), r.take(1), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), r.take(1) != 0 ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const U32 share = r.take(4);
  for (FOURCHARID id : {FCID("SZD3"), FCID("SZC1"), FCID("SZD2")}) H_DATABASE_bUpdateEverythingU32(id, share, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A braced list is evaluated left to right, which function arguments are not, so the three bytes
  // are taken in layout order before the last two are passed on swapped.
  const U32 sel[3] = {r.take(1), r.take(1), r.take(1)};
  T_N_HISTORY_vSetSideSelection(sel[0], sel[2], sel[1]);
  const U32 flags = r.take(1);
  T_INFO_vStoreDataBoxOption(flags & 1 ? DATA_BOXES_ON : static_cast<DATA_BOXES_OPTION>(0));
  T_N_HISTORY_pCopies()->bAtLeastOneDataboxOn = flags & 2 ? TRUE : FALSE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SIRO"), flags & 4 ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_N_HISTORY_pCopies()->au32TransducerSelect[1] = r.take(1);
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = r.take(1);
  // Has to follow the two transducer writes above, since the beam routing depends on them.
  T_N_HISTORY_vSetDIBeamBlend();
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.u32UpperSample = r.take(4);
    w.u32LowerSample = r.take(4);
  }
  for (U32 b = 1; b <= 4; b++) {
    FULL_SCREEN_TSU& s = TSUStore[b];
    // Columns beyond this input's count would otherwise keep samples from an earlier run, and a
    // result would then depend on the inputs before it.
    for (TSU_STORE_COLUMN& c : s.aTsuStore) S_TSU_vResetColumn(&c);
    // The remainder is 0 to 16, so an empty store and a full one are both reachable.
    const U32 n = r.take(1) % 17;
    s.u32NextFreeColumn = n;
    s.u32ColumnsInUse = n;
    for (U32 k = 0; k < n; k++) {
      TSU_STORE_COLUMN& c = s.aTsuStore[k];
      c.u8SampleFactor = static_cast<U8>(r.take(1));
      c.u32SamplesInStore = r.take(2);
      c.u32SmoothedDepthInSamples = r.take(2);
      if (c.au8Data != nullptr) std::memset(c.au8Data, static_cast<int>(r.take(1)), c.u32TSUDataLength);
    }
  }
  SiZoomWin.bForceUpdate = DiZoomWin.bForceUpdate = TRUE;
  T_N_HISTORY_vHandOverZoomWindows();

  static std::vector<U32> store;
  // Two pixels share a 32-bit word, so 1024 x 600 takes 307200 words between the guards. Being
  // static, the vector keeps its allocation between runs, while assign rewrites every word, guards
  // included.
  store.assign(GUARD + W * H / 2 + GUARD, GUARD_WORD);
  std::vector<U32> inner(W * H / 2, 0);
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &inner, W, H);
  // The bitmap is first set up over inner and then pointed past the front guard, so its pixels are
  // words 256 to 307455 of store.
  bmp.pBuffer = store.data() + GUARD;
  T_N_HISTORY_bUpdateSiZoomWindow(&spec);
  T_N_HISTORY_bUpdateDiZoomWindow(&spec);
  S32 zoom = 0, offset = 0;
  T_N_HISTORY_bDrawSiZoomWindow(&bmp, &spec, &zoom, &offset);
  T_N_HISTORY_bDrawDiZoomWindow(&bmp, &spec, &zoom, &offset);
  // Walks both guards at once, k words in from either end of the store.
  for (size_t k = 0; k < GUARD; k++)
    if (store[k] != GUARD_WORD || store[store.size() - 1 - k] != GUARD_WORD) return false;
  for (const SI_ZOOM_WINDOW_TYPE* w : {&SiZoomWin, &DiZoomWin})
    if (w->bActive && static_cast<U64>(w->s32ZoomWidth) * static_cast<U64>(w->s32ZoomHeight) > 76800u * 2u)
      return false;
  return true;
}
