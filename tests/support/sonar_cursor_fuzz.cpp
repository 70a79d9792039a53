// The sonar cursor on untrusted input.
#include "support/sonar_cursor_fuzz.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "base/layer_id.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "support/sonar_cursor_fixture.h"

namespace {

// Reads the input front to back. Past the end it yields zero bytes, so an input of whatever length
// decodes to a complete set of settings.
struct Reader {
  const uint8_t* p;
  size_t n;
  size_t at = 0;
  // Assembles a little-endian value: 34 12 gives 0x1234. Ask for at most 4 bytes, as a longer read
  // would shift beyond the 32-bit result.
  uint32_t take(size_t bytes) {
    uint32_t v = 0;
    for (size_t k = 0; k < bytes; k++) v |= static_cast<uint32_t>(at < n ? p[at++] : 0) << (8 * k);
    return v;
  }
  bool more(size_t bytes) const { return at + bytes <= n; }
};

// The counterpart of Reader: values written with put come back from take with the same byte count.
struct Writer {
  std::string s;
  void put(uint32_t v, size_t bytes) {
    for (size_t k = 0; k < bytes; k++) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  // Stores the bit pattern of the float, which SONAR_CURSOR_FUZZ_bRun copies back unchanged.
  void putf(float f) {
    uint32_t u = 0;
    std::memcpy(&u, &f, sizeof u);
    put(u, 4);
  }
};

void U(FOURCHARID id, U32 v) { H_DATABASE_bUpdateEverythingU32(id, v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }

// An item that cannot be fetched passes, so a value that was never published is not reported.
bool Finite(FOURCHARID id) {
  float f = 0.0f;
  return !H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr) || std::isfinite(f);
}

// A seed: view, pane, rectangle, window beams, settings, columns, then keys.
std::string Seed(uint8_t view, uint8_t pane, const int16_t (&rect)[4], const uint8_t (&beams)[9], uint32_t side,
                 uint32_t boxes, uint32_t lvs, float mult, int columns,
                 const std::vector<std::pair<uint8_t, uint32_t>>& keys) {
  // The format has no tags, so these writes must keep the order and widths of the reads in
  // SONAR_CURSOR_FUZZ_bRun. A change on one side shifts every later field.
  Writer w;
  w.put(view, 1);
  w.put(pane, 1);
  for (int16_t r : rect) w.put(static_cast<uint16_t>(r), 2);
  for (uint8_t b : beams) {
    w.put(b, 1);
    w.put(1 + 100 * 40, 2);  // range 1 to 41 m
  }
  w.put(side, 4);
  w.put(side, 4);
  w.put(side, 4);
  w.put(boxes, 4);
  w.put(432, 4);
  w.put(lvs, 4);
  w.putf(mult);
  w.put(26, 4);
  // The run takes this byte modulo 17, so counts up to 16 come back unchanged and 17 would become
  // 0.
  w.put(static_cast<uint32_t>(columns), 1);
  for (int k = 0; k < columns; k++) {
    w.put(static_cast<uint32_t>(1000 * k), 4);
    w.put(static_cast<uint32_t>(5000000 + k), 4);
    w.putf(10.0f + static_cast<float>(k));
    w.putf(static_cast<float>(k * 30));
    w.put(1, 1);
    w.put(1, 1);
  }
  for (const auto& [key, dir] : keys) {
    w.put(key, 1);
    // The pair's second number carries the count above the low byte and the direction in it: (5 <<
    // 8) | 3 is count 5, direction 3.
    w.put(dir >> 8, 4);
    w.put(dir & 0xFF, 1);
  }
  return w.s;
}

}  // namespace

const std::vector<int>& SONAR_CURSOR_FUZZ_Views(void) {
  // The first input byte indexes this list, so the order is part of the input format. The seeds'
  // selectors 0, 2 and 8 pick 21, 23 and 31; inserting an entry earlier would give them other
  // views.
  static const std::vector<int> views = {21, 22, 23, 24, 25, 28, 29, 30, 31, 32, 33, 35, 36, 38, 39,
                                         52, 53, 55, 56, 58, 59, 61, 63, 70, 72, 73, 74, 155};
  return views;
}

std::vector<FuzzSeed> SONAR_CURSOR_FUZZ_Seeds(void) {
  // Moves the cursor four times, zooms in, asks for info, zooms out, moves once more and exits.
  // The first number selects from the keys table of SONAR_CURSOR_FUZZ_bRun.
  const std::vector<std::pair<uint8_t, uint32_t>> walk = {
      {0, (1u << 8) | 3}, {0, (5u << 8) | 3}, {0, (200u << 8) | 7}, {0, (1u << 8) | 1}, {1, 1 << 8},
      {3, 1 << 8},        {2, 1 << 8},        {0, (1u << 8) | 5},   {4, 1 << 8}};
  return {
      {"2d", Seed(0, 1, {0, 599, 983, 0}, {1, 0, 255, 255, 255, 255, 255, 255, 255}, 3, 0, 0, 1.0f, 16, walk)},
      {"side", Seed(2, 1, {0, 599, 1023, 0}, {1, 2, 3, 255, 255, 255, 255, 255, 255}, 3, 2, 0, 1.0f, 16, walk)},
      {"zoom_strip",
       Seed(8, 1, {0, 599, 1023, 0}, {1, 1, 255, 255, 255, 255, 255, 255, 255}, 3, 0, 85, 1.0f, 12, walk)},
  };
}

// Also installs the recording doubles, on which each later run depends for its view and split.
void SONAR_CURSOR_FUZZ_vInit(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  SONAR_vSetSeams(&TEST_CursorSeams());
}

// Decodes the settings and columns, then sends up to 64 key events through vHandleKeys and checks
// the cursor and the published values after each one. A failed check is printed and the remaining
// keys still run.
bool SONAR_CURSOR_FUZZ_bRun(const uint8_t* data, size_t size) {
  Reader r{data, size};
  TEST_CURSOR_RECORD& rec = TEST_CursorRecord();
  rec.clear();
  const std::vector<int>& views = SONAR_CURSOR_FUZZ_Views();
  rec.eView = static_cast<LAYER_ID>(views[r.take(1) % views.size()]);
  rec.eSplit = static_cast<SPLIT_WINDOW_TYPE>(1 + r.take(1) % 3);
  // Cursor, keys and copies outlive a run; resetting them keeps the result from depending on the
  // previous input.
  T_N_HISTORY_vResetCursor();
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vLinkColumnStores();
  WINDOW_LOCATION w;
  // The cast to 16 bits brings back the sign: FF FF is -1, not 65535.
  w.s32ClipLeft = static_cast<int16_t>(r.take(2));
  w.s32ClipTop = static_cast<int16_t>(r.take(2));
  w.s32ClipRight = static_cast<int16_t>(r.take(2));
  w.s32ClipBottom = static_cast<int16_t>(r.take(2));
  T_N_HISTORY_vSetCursorWindow(w);
  for (SONAR_WINDOW& win : SonarViewInfo.Window) {
    const uint32_t b = r.take(1);
    // 255 means no beam; others wrap, so 254 selects beam 2.
    win.Beam = b == 255 ? SONAR_NO_BEAM : static_cast<BEAM>(b % 7);
    uint32_t bits = r.take(2);
    // 4001 gives 1 to 41 m. The largest value, 65535, gives 35 to 690 m, and the lower limit is
    // never less than the upper one.
    win.fUpperDisplayedMetres = static_cast<float>(bits % 100);
    win.fLowerDisplayedMetres = static_cast<float>(bits % 100 + bits / 100);
  }
  U(FCID("SSWV"), r.take(4));
  U(FCID("SSWU"), r.take(4));
  U(FCID("SSWL"), r.take(4));
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  c.eDataBoxOption = r.take(4);
  c.u32UnZoomedWidth = r.take(4);
  c.u32SonarZoomLvsWidth = r.take(4);
  const uint32_t mult = r.take(4);
  // Copies raw bits, so the multiplier may be NaN or infinite.
  std::memcpy(&c.fZoomViewLvsWidthMultiplier, &mult, sizeof mult);
  U(FCID("YST3"), r.take(4));
  const uint32_t columns = r.take(1) % 17;
  // Gives the whole store known contents first; the loop below then replaces the columns before
  // the next free one with input values.
  for (FULL_SCREEN_TSU& store : TSUStore) TEST_vFillCursorStore(&store, columns);
  for (uint32_t k = 0; k < columns; k++) {
    // Initialisers in one declaration run left to right, which fixes the order of the reads. Moved
    // into the arguments of a single call, they would have no fixed order.
    const S32 lon = static_cast<S32>(r.take(4)), lat = static_cast<S32>(r.take(4));
    float depth = 0.0f, heading = 0.0f;
    const uint32_t d = r.take(4), h = r.take(4);
    std::memcpy(&depth, &d, sizeof d);
    std::memcpy(&heading, &h, sizeof h);
    const uint32_t source = r.take(1), valid = r.take(1);
    for (FULL_SCREEN_TSU& store : TSUStore) {
      TSU_STORE_COLUMN& col = store.aTsuStore[k];
      col.Location.s32LongitudeMM = lon;
      col.Location.s32LatitudeMM = lat;
      col.Location.bPositionValid = valid & 1;
      col.fDepthMetres = depth;
      col.fHeadingTrueDegrees = heading;
      col.HeadingSource = static_cast<HEADING_SOURCE>(source % 3);
    }
  }
  static const U32 keys[] = {HISTORY_KEY_CURSOR, HISTORY_KEY_ZOOM_IN, HISTORY_KEY_ZOOM_OUT, HISTORY_KEY_INFO,
                             HISTORY_KEY_EXIT};
  bool ok = true;
  // A key event takes six bytes, so a shorter remainder is ignored.
  for (int n = 0; n < 64 && r.more(6); n++) {
    MSG_KEY_CHANGE m{};
    m.key = keys[r.take(1) % 5];
    m.state = KEY_DOWN;
    m.count = r.take(4);
    m.cursor = static_cast<CURSOR_POSITION>(r.take(1) % 11);
    vHandleKeys(&m);
    const T_N_HISTORY_CURSOR cur = T_N_HISTORY_Cursor();
    // The pane check applies to an active cursor after a cursor key with a compass direction. The
    // rectangle must not be inverted, because nothing could lie inside it; y grows upwards here,
    // so bottom is the smaller limit.
    if (cur.bActive && m.key == HISTORY_KEY_CURSOR && w.s32ClipLeft <= w.s32ClipRight &&
        w.s32ClipBottom <= w.s32ClipTop && m.cursor >= CURSOR_NORTH && m.cursor <= CURSOR_NORTH_WEST) {
      if (cur.Position.x < w.s32ClipLeft || cur.Position.x > w.s32ClipRight || cur.Position.y < w.s32ClipBottom ||
          cur.Position.y > w.s32ClipTop) {
        std::fprintf(stderr, "cursor (%d, %d) outside %d..%d x %d..%d\n", cur.Position.x, cur.Position.y,
                     w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop);
        ok = false;
      }
    }
    // Checked after every key, including those that do not move the cursor.
    for (FOURCHARID id : {FCID("ICTD"), FCID("ICND"), FCID("ICDP"), FCID("ICCD")})
      if (!Finite(id)) {
        std::fprintf(stderr, "item %.4s not finite\n", reinterpret_cast<const char*>(&id));
        ok = false;
      }
  }
  // Frees the messages this input caused to be sent.
  rec.clear();
  return ok;
}
