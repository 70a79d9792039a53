/*
 * Decodes a byte string into operations on the trolling-motor side of navigation and traps when
 * the resulting state leaves its bounds. After a one-time setup of services, board folder and data
 * store, a run resets the state, installs the doubles, and then loops: decode an operation, carry
 * it out, empty the mailboxes, check. Reader and Writer are two halves of one byte layout, the
 * second building the seeds that the first takes apart, so a change to an operation's arguments
 * has to be made in both.
 */
#include "support/nav_motor_fuzz.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "support/fuzz_folder.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_seams_table.h"

namespace {

// A trap stays in builds that compile assert out, and it ends the process so that the fuzzer
// records the input.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Reads numbers from the input without checking the length itself: callers must ask need() for the
// full size first. That keeps at from passing size, and so size - at from wrapping around.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool need(size_t n) const { return size - at >= n; }
  uint8_t u8() { return data[at++]; }
  U32 u32() {
    U32 v = 0;
    // Built by shifts, low byte first, so the value does not depend on the host: the bytes 44, 1,
    // 0, 0 give 300.
    for (int i = 0; i < 4; i++) v |= static_cast<U32>(data[at++]) << (8 * i);
    return v;
  }
  double f64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(data[at++]) << (8 * i);
    double d;
    // The bits are taken over as they are, so the input can also produce infinities and NaN.
    std::memcpy(&d, &v, 8);
    return d;
  }
};

// A record as the motor task allocates it: N points from the input, the count as given.
bool s_bRovelo(Reader& r, ROVELO** ppOut) {
  if (!r.need(5)) return false;
  const U32 count = r.u32();
  const U32 n = r.u8() % 64;
  // Both length checks come before the allocation, so a false return leaves no record behind.
  // count and n are independent: a record may claim far more points than the at most 63 filled in.
  if (!r.need(8u * n)) return false;
  auto* p = static_cast<ROVELO*>(H_MEMORY_pvMalloc(sizeof(ROVELO)));
  std::memset(p, 0, sizeof *p);
  p->tHeader.nCount = count;
  for (U32 i = 0; i < n; i++) {
    p->aTrackPoints[i].x = static_cast<S32>(r.u32());
    p->aTrackPoints[i].y = static_cast<S32>(r.u32());
  }
  *ppOut = p;
  return true;
}

// The position is the ITEM byte of operation 5, and the seeds rely on it: item(3, ...) means
// "SPCR". Reordering would silently change them.
const char* const s_apcItems[] = {"ILAT", "ILON", "IHDG", "SPCR", "IPMD", "IDTM"};

void s_vCheck(void) {
  const ROVELO* p = s_tNavRoveloData.pRovelo;
  if (p != nullptr) {
    Check(p->tHeader.nCount <= NAV_MAX_ROVELO_POINTS);
    // 0xFFFF stands for no closest point. With a count of 3 the values 0, 1 and 2 pass as well;
    // with a count of 0 only 0xFFFF does.
    Check(s_tNavRoveloData.u32ClosestTP == 0xFFFF || s_tNavRoveloData.u32ClosestTP < p->tHeader.nCount);
  } else {
    Check(s_tNavRoveloData.u16wpt == 0xFFFF);
  }
  Check(s_tContourRovelo.tHeader.nCount <= NAV_MAX_ROVELO_POINTS);
  Check(s_tFTCTrack.nCtrPoints >= 0 && s_tFTCTrack.nCtrPoints <= static_cast<int>(NAV_MAX_ROVELO_POINTS));
  for (const Circle_Mode_Data* c : {&CircleModePlanning, &CircleModeNavigating}) {
    Check(c->s32CircleCurrentIndex >= 0 && c->s32CircleCurrentIndex < 360);
    Check(c->s32CircleDirectionLeft >= 0 && c->s32CircleDirectionLeft <= 60);
    Check(c->s32CircleDirectionRight >= 0 && c->s32CircleDirectionRight <= 60);
  }
  Check(s_tFtcSMXCandidate1.nTrackPoints >= 0 && s_tFtcSMXCandidate1.nTrackPoints <= 600);
  Check(s_tFtcSMXCandidate2.nTrackPoints >= 0 && s_tFtcSMXCandidate2.nTrackPoints <= 600);
}

// Navigation goes first, so that messages its handlers leave for the alarm and menu mailboxes are
// released in the same pass and do not pile up.
void s_vDrain(void) {
  T_NAV_vDrainMailbox();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
  while (void* p = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(p);
}

}  // namespace

void NAV_MOTOR_FUZZ_vRun(const uint8_t* data, size_t size, bool bRelease) {
  T_NAV_VECTRO_vReset();
  NAV_MOTOR_DOUBLES_vInstall();
  s_tFTCData = NAV_FTC_DATA{};
  // A pointer kept from the run before would point into the contexts that the install has just
  // emptied.
  s_pContourAddr = nullptr;
  s_CurrentFTCType = 0;
  // Two canned lake-chart contexts: the pick and the ones the requests hand out.
  g_navMotor.contexts.assign(8, NavLakeContext{{{10000000, 45000000}, {10000100, 45000050}, {10000300, 45000100}},
                                               {60, 60, 60}});
  // Context 0 is kept for the pick in operation 4, so requests hand out 1 to 7.
  g_navMotor.nextContext = 1;
  Reader r{data, size};
  while (r.at < size) {
    const uint8_t op = r.u8() % 8;
    if (op == 0) {
      if (!r.need(2)) break;
      const int cmd = r.u8() % 5;
      // Gives -1 to 12, which includes a sub-command below zero.
      const int sub = r.u8() % 14 - 1;
      NAV_MOTOR_vPost(cmd, sub, nullptr);
    } else if (op == 1) {
      if (!r.need(13)) break;
      const int sub = r.u8() % 8;
      const BOOLEAN bToStart = r.u8() & 1;
      const U16 closest = static_cast<U16>(r.u8() | r.u8() << 8);
      const ROVELO_TYPE type = static_cast<ROVELO_TYPE>(r.u8() % 6);
      const U32 count = r.u32();
      POINT origin;
      origin.x = static_cast<S32>(r.u32());
      // The 13 bytes asked for above end with origin.x; these 5 are origin.y and the number of
      // points.
      if (!r.need(5)) break;
      origin.y = static_cast<S32>(r.u32());
      const U32 n = r.u8() % 64;
      if (!r.need(8u * n)) break;
      std::vector<POINT> pts;
      for (U32 i = 0; i < n; i++) {
        const S32 x = static_cast<S32>(r.u32());
        pts.push_back(POINT{x, static_cast<S32>(r.u32())});
      }
      // pData travels as an untyped pointer, so the block is chosen by sub-command: 3 to 5 get a
      // point, or null without points, 2 and 7 get nothing, and 0, 1 and 6 get a start message.
      if (sub >= 3 && sub <= 5) {
        NAV_MOTOR_vPost(NAV_VECTRO_ROVL, sub, pts.empty() ? nullptr : NAV_MOTOR_pPoint(pts[0].x, pts[0].y));
      } else if (sub == 2 || sub == 7) {
        NAV_MOTOR_vPost(NAV_VECTRO_ROVL, sub, nullptr);
      } else {
        ROVELO* p = nullptr;
        if (sub != 1) {
          p = NAV_MOTOR_pNewRovelo(pts);
          // Replaces the true count set by NAV_MOTOR_pNewRovelo, so that the count may disagree
          // with the points present.
          p->tHeader.nCount = count;
          p->tHeader.ptOriginPt = origin;
        }
        NAV_MOTOR_vPost(NAV_VECTRO_ROVL, sub, NAV_MOTOR_pStartMsg(p, bToStart, closest, type));
      }
    } else if (op == 2) {
      if (!r.need(1)) break;
      const int sub = 7 + r.u8() % 4;
      ROVELO* p = nullptr;
      if (!s_bRovelo(r, &p)) break;
      NAV_MOTOR_vPost(NAV_VECTRO_FTC, sub, p);
    } else if (op == 3) {
      // Three 4-byte numbers, an 8-byte radius and two 4-byte centre coordinates: 12 + 8 + 8 = 28.
      if (!r.need(28)) break;
      const S32 dir = static_cast<S32>(r.u32());
      const S32 start = static_cast<S32>(r.u32());
      const S32 passed = static_cast<S32>(r.u32());
      const double radius = r.f64();
      const int cx = static_cast<int>(r.u32());
      const int cy = static_cast<int>(r.u32());
      T_NAV_vUpdateNetworkPatternMode(0, dir, start, passed, radius, cx, cy);
    } else if (op == 4) {
      if (!r.need(6)) break;
      s_tFTCData.s32FtcType = r.u8() % 4;
      const int option = r.u8() % 7;
      g_navMotor.targetIndex = r.u32();
      // Kind 1 needs a picked contour to start from; context 0 is offered only while neither a
      // pick nor a track holds one.
      if (s_tFTCData.s32FtcType == 1 && s_pContourAddr == nullptr && s_tFTCTrack.pVectroStructAddr == nullptr)
        s_pContourAddr = g_navMotor.context(0);
      if (option == 5) {
        // Option 5 is called directly instead of being posted, so the image mutex is taken around
        // it here.
        L_MUTEX_LockWait(RES_QSV_YvIMAGE);
        T_NAV_VECTRO_bFollowContour(s_tFTCTrack.pVectroStructAddr, 5, 1.0f);
        L_MUTEX_Unlock(RES_QSV_YvIMAGE);
      } else {
        NAV_MOTOR_vPost(NAV_VECTRO_FTC, option == 0 ? NAV_QZ_FTC_NOTIFY_END : option, nullptr);
      }
      // Going back to 1 keeps later requests from running dry and leaves the pick alone. A context
      // handed out earlier can therefore come round again.
      if (g_navMotor.nextContext >= g_navMotor.contexts.size()) g_navMotor.nextContext = 1;
    } else if (op == 5) {
      if (!r.need(5)) break;
      const char* id = s_apcItems[r.u8() % 6];
      const U32 v = r.u32();
      // The raw bits are stored for float items too: 0x41F00000 in "SPCR" is later fetched as
      // 30.0.
      H_DATABASE_bUpdateValueU32(T_NAV_fcid(id), v, 2);
    } else if (op == 6) {
      if (!r.need(8)) break;
      POINT pt;
      pt.x = static_cast<S32>(r.u32());
      pt.y = static_cast<S32>(r.u32());
      // Points beyond 20038300 either way are passed over, the limit itself being accepted.
      // continue also skips the drain and the check, which is fine as nothing has changed yet.
      if (std::abs(static_cast<long>(pt.x)) > 20038300L || std::abs(static_cast<long>(pt.y)) > 20038300L) continue;
      T_NAV_bInitializeCircleMode(&pt);
      float f = 6.0f;
      H_DATABASE_bFetchFloat(FCID("SPCR"), &f, nullptr, nullptr);
      T_NAV_bUpdateCircleModeRaidus(f, TRUE, &CircleModePlanning, TRUE);
    } else {
      if (!r.need(1)) break;
      const int n = r.u8() % 121;
      // The extra byte is the point spacing that follows the depths.
      if (!r.need(static_cast<size_t>(n) + 1)) break;
      std::vector<int> depths;
      for (int i = 0; i < n; i++) depths.push_back(r.u8());
      const uint8_t step = r.u8();
      // The contexts keep their three points, so n also tries depth lists shorter and longer than
      // the track.
      for (auto& c : g_navMotor.contexts) c.depths = depths;
      g_navMotor.trace.s32FTCPointsA = g_navMotor.trace.s32FTCPointsB = n;
      for (int i = 0; i < n; i++) {
        g_navMotor.trace.dLatA[i] = g_navMotor.trace.dLatB[i] = 45.0;
        // Points lie step * 1e-5 degrees apart: a step of 200 gives 0.002 degrees, and 0 puts them
        // all on one spot.
        g_navMotor.trace.dLonA[i] = g_navMotor.trace.dLonB[i] = 10.0 + i * step * 1e-5;
      }
    }
    s_vDrain();
    s_vCheck();
  }
  // An operation cut short leaves the loop before its drain, so the mailboxes are emptied once
  // more here.
  s_vDrain();
  if (bRelease) T_NAV_VECTRO_vReset();
}

namespace {

// Builds seed bytes in the order Reader takes them; the methods return the writer so that
// operations can be chained.
struct Writer {
  std::string bytes;
  Writer& u8(int v) {
    bytes += static_cast<char>(v);
    return *this;
  }
  Writer& u32(U32 v) {
    for (int i = 0; i < 4; i++) bytes += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Writer& f64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; i++) bytes += static_cast<char>(v >> (8 * i));
    return *this;
  }
  Writer& item(int i, U32 v) { return u8(5).u8(i).u32(v); }
  // Sets ILAT, ILON, IHDG and IDTM. The position equals the point {1113239, 5591435} of the
  // recording seed, where x is the longitude.
  Writer& fix() { return item(0, 5591435).item(1, 1113239).item(2, 0).item(5, 5000); }
  // A recorded-track command with a record of the points (COUNT as given).
  Writer& rovl(int sub, U16 closest, int type, U32 count, POINT origin, const std::vector<POINT>& pts) {
    u8(1).u8(sub).u8(1).u8(closest & 0xFF).u8(closest >> 8).u8(type).u32(count);
    // The reader takes the number of points modulo 64, so a seed may hold at most 63 of them per
    // record.
    u32(static_cast<U32>(origin.x)).u32(static_cast<U32>(origin.y)).u8(static_cast<int>(pts.size()));
    for (const POINT& p : pts) u32(static_cast<U32>(p.x)).u32(static_cast<U32>(p.y));
    return *this;
  }
  Writer& notify(int sub, U32 count, const std::vector<POINT>& pts) {
    // The reader adds the 7 back, so sub runs from 7 to 10 here.
    u8(2).u8(sub - 7).u32(count).u8(static_cast<int>(pts.size()));
    for (const POINT& p : pts) u32(static_cast<U32>(p.x)).u32(static_cast<U32>(p.y));
    return *this;
  }
  Writer& pattern(S32 dir, S32 start, S32 passed, double radius, S32 cx, S32 cy) {
    return u8(3).u32(static_cast<U32>(dir)).u32(static_cast<U32>(start)).u32(static_cast<U32>(passed)).f64(radius)
        .u32(static_cast<U32>(cx)).u32(static_cast<U32>(cy));
  }
  Writer& contour(int kind, int option, U32 target) { return u8(4).u8(kind).u8(option).u32(target); }
};

}  // namespace

std::vector<FuzzSeed> NAV_MOTOR_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  {
    Writer w;
    w.fix().rovl(3, 0, 4, 0, {0, 0}, {{1113239, 5591435}});
    for (int i = 0; i < 5; i++) w.rovl(4, 0, 4, 0, {0, 0}, {{1113239 + i, 5591435 - i}});
    w.rovl(5, 0, 0, 0, {0, 0}, {});
    seeds.push_back({"recording", w.bytes});
  }
  {
    Writer w;
    w.fix().rovl(0, 1, 1, 3, {1113000, 5591000}, {{1113000, 5591000}, {1113100, 5591100}, {1113200, 5591000}});
    w.rovl(1, 2, 1, 0, {0, 0}, {}).rovl(2, 0, 0, 0, {0, 0}, {});
    seeds.push_back({"regular_track", w.bytes});
  }
  {
    Writer w;
    // The three bytes at the end are an operation 0: group 1, sub-command 12 - 1 = 11.
    w.fix().notify(7, 3, {{1113000, 5591000}, {1113100, 5591100}, {1113200, 5591000}}).u8(0).u8(1).u8(12);
    seeds.push_back({"contour_notification", w.bytes});
  }
  {
    Writer w;
    w.fix().item(3, 0x41F00000u);  // "SPCR" 30.0
    // Operation 6 takes its radius from "SPCR", so that item has to be written before it.
    w.u8(6).u32(1113239).u32(5591400).contour(3, 1, 0).contour(3, 3, 59).contour(3, 4, 0).contour(3, 6, 0);
    w.pattern(1, 10, 0, 30.0, 1113239, 5591400);
    seeds.push_back({"circle", w.bytes});
  }
  // One seed per bound on what the motor hands over.
  {
    Writer w;  // a stale target index extends from the last point
    // Four depths of 50 and a step of 200 give a live trace of four points; target 70000 lies far
    // past them.
    w.u8(7).u8(4).u8(50).u8(50).u8(50).u8(50).u8(200).contour(2, 1, 0).contour(2, 3, 70000);
    seeds.push_back({"stale_target", w.bytes});
  }
  {
    Writer w;  // an empty track extends nothing
    w.contour(2, 3, 0);
    seeds.push_back({"empty_extend", w.bytes});
  }
  {
    Writer w;  // a count above 352
    w.fix().rovl(6, 0, 4, 0x7FFFFFFF, {0, 0}, {{1, 1}, {2, 2}});
    seeds.push_back({"count_above_table", w.bytes});
  }
  {
    Writer w;  // a closest point beyond the track
    w.fix().rovl(0, 5000, 1, 3, {1113000, 5591000}, {{1113000, 5591000}, {1113100, 5591100}, {1113200, 5591000}});
    seeds.push_back({"closest_beyond", w.bytes});
  }
  {
    Writer w;  // a target point of an earlier track beyond the track handed over next
    w.fix().rovl(0, 2, 1, 3, {1113000, 5591000}, {{1113000, 5591000}, {1113100, 5591100}, {1113200, 5591000}});
    // Closest point 2 was valid among three points, but the record handed over now has one, where
    // only index 0 exists.
    w.notify(9, 1, {{1113000, 5591000}});
    seeds.push_back({"stale_closest", w.bytes});
  }
  {
    Writer w;  // patterns outside their bounds
    // 360 and -1 lie just outside the 0 to 359 that s_vCheck demands of a circle's index.
    // Operation 3 hands its values on unfiltered, so the centre 30000000 below gets through as
    // well.
    w.pattern(1, 360, 0, 30.0, 1000, 2000).pattern(1, -1, 0, 30.0, 1000, 2000).pattern(1, 5, 0, NAN, 1000, 2000);
    w.pattern(1, 5, 0, 1.0, 1000, 2000).pattern(1, 5, 0, 30.0, 30000000, 2000);
    seeds.push_back({"pattern_bounds", w.bytes});
  }
  return seeds;
}

namespace {
BOOLEAN s_bNoAddress(void) { return FALSE; }
}  // namespace

void NAV_MOTOR_FUZZ_vSetUp(const char* pcName) {
  static bool s_bDone = false;
  if (s_bDone) return;
  s_bDone = true;
  // mkdtemp replaces the XXXXXX in place, so the string must be writable; being static, it can be
  // used by the exit handler without a capture.
  static std::string s_board = FUZZ_sFolderRoot() + "/" + pcName + "_XXXXXX";
  if (mkdtemp(s_board.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  // Registered after s_board was constructed, so at exit the handler runs before the string is
  // destroyed.
  std::atexit([] { std::filesystem::remove_all(s_board); });
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  HOSTFS_vInit();
  // Puts M_ALARM into "TALR", the mailbox that s_vDrain empties.
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  NAV_SEAMS seams = {};
  seams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
  TEST_NAV_vAddSeams(seams);
}
