/*
 * Turns a byte string into calls on the navigation task and its data store, and traps if the
 * current track's ring header leaves its range. The setup brings up the services, the store and
 * the seams once and must come first. The runner then decodes one operation after another, each
 * working on the state the earlier ones left; it resets nothing between inputs. The seed builder
 * writes the same byte codes the runner reads, so the two must change together.
 */
#include "support/nav_tick_fuzz.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav.h"
#include "support/fuzz_folder.h"

const std::vector<const char*>& NAV_TICK_FUZZ_Items(void) {
  // Inputs name an item by its position here, so reordering or inserting changes what existing
  // inputs do. The runner takes the byte modulo the 37 entries: 37 selects "ILAT" again.
  static const std::vector<const char*> items = {
      "ILAT", "ILON", "IDTM", "IPMD", "IPNO", "CPSP", "SNTI", "SNTD", "IPFI", "IDEP", "INIP", "CNDA", "IDLT",
      "IDLN", "SNAO", "SNAA", "SIOC", "SIAA", "IDWP", "IOWP", "ITRK", "ISOG", "IHDG", "IHDC", "SNCM", "CCNC",
      "SAIS", "ICAC", "ICLT", "ICLN", "SINE", "CSMX", "SDTM", "IPRP", "IPPT", "IPAH", "IPMH"};
  return items;
}

namespace {

void Check(bool condition) {
  // A trap stops the process in any build, where an assert would vanish under NDEBUG.
  if (!condition) __builtin_trap();
}

void s_vFullRing(TRACK* pTrack) {
  // Filling the ring takes more than TRACK_MAX_POINTS adds, so it is done once per process and
  // later calls copy the result. The points lie in rows of 200, 10 units apart: point 200 returns
  // to the first x with y raised by 10.
  static TRACK s_full;
  static bool s_built = false;
  if (!s_built) {
    s_built = true;
    U_NAV_vClearTrack(&s_full.sHeader);
    for (S32 i = 0; i < TRACK_MAX_POINTS + 10; ++i)
      U_NAV_vAddTrackPoint(&s_full, POINT{-9350309 + (i % 200) * 10, 4030779 + (i / 200) * 10}, 100, FALSE);
  }
  std::memcpy(pTrack, &s_full, sizeof s_full);
}

void s_vDrain(void) {
  T_NAV_vDrainMailbox();
  while (void* p = L_MBOX_Receive(M_ALARM)) H_MEMORY_vDumpMail(p);
}

}  // namespace

void NAV_TICK_FUZZ_vRun(const uint8_t* data, size_t size) {
  static const U32 states[4] = {3, 4, 6, 11};
  const std::vector<const char*>& items = NAV_TICK_FUZZ_Items();
  size_t at = 0;
  // A simulation start recomputes the magnetic field and publishes a dozen items (tens of
  // microseconds here): an input of starts only would ask for thousands. The first STARTS of an
  // input run; later ones are passed over.
  constexpr U32 STARTS = 64;
  U32 starts = 0;
  // Each pass takes at least the operation byte, so the loop ends. As at stays within size, the
  // size - at tests below cannot wrap.
  while (at < size) {
    const uint8_t op = data[at++] % 5;
    if (op == 0) {
      if (size - at < 6) return;
      const char* id = items[data[at] % items.size()];
      const U32 value = static_cast<U32>(data[at + 1]) | static_cast<U32>(data[at + 2]) << 8 |
              static_cast<U32>(data[at + 3]) << 16 | static_cast<U32>(data[at + 4]) << 24;
      const bool valid = data[at + 5] != 0;
      at += 6;
      if (valid) {
        H_DATABASE_bUpdateValueU32(T_NAV_fcid(id), value, 2);
      } else {
        DB_DATA_TYPE v;
        // Ownership is given up only for an item that can be fetched; one that is already invalid
        // is left alone.
        if (H_DATABASE_bFetch(T_NAV_fcid(id), &v, nullptr, nullptr)) H_DATABASE_vRelinquishOwnership(T_NAV_fcid(id));
      }
    } else if (op == 1) {
      if (size - at < 1) return;
      // The run state is stored before the timer handler runs, so that this tick already sees it.
      // Both mailboxes are emptied after each tick to keep messages from piling up over a long
      // input.
      H_DATABASE_bUpdateValueU32(FCID("CCST"), states[data[at++] % 4], 2);
      T_NAV_vHandleUpdateTimer();
      s_vDrain();
    } else if (op == 2) {
      if (size - at < 1) return;
      const U32 count = data[at++];
      if (size - at < 2u * count) return;
      ROUTE* r = T_NAV_pCurrentRoute();
      // The count is stored as given, even above NAV_MAX_ROUTE_POINTS, while the loop stops at the
      // array's end. The position still moves past all the count's waypoints, so the next
      // operation is read from the right byte.
      r->nCount = count;
      for (U32 i = 0; i < count && i < NAV_MAX_ROUTE_POINTS; ++i)
        r->anWaypoint[i] = static_cast<U16>(data[at + 2 * i] | data[at + 2 * i + 1] << 8);
      at += 2u * count;
    } else if (op == 3) {
      if (++starts <= STARTS) T_NAV_vInitSimulation();
    } else {
      s_vFullRing(T_NAV_pGetCurrentTrackPtr());
    }
    // Checked after each completed operation, so a trap points at the operation that broke the
    // ring.
    const TRACK_HEADER& h = T_NAV_pGetCurrentTrackPtr()->sHeader;
    Check(h.u16Count <= TRACK_MAX_POINTS);
    Check(h.u16FirstDelta < TRACK_DELTA_COUNT);
  }
  s_vDrain();
}

namespace {

// Builds an input by appending encoded operations; each method returns the writer so that calls
// can be chained.
struct Writer {
  std::string bytes;
  Writer& item(const char* id, U32 value, bool valid = true) {
    const std::vector<const char*>& items = NAV_TICK_FUZZ_Items();
    // The id must be in the list: an unknown one ends at the list's size, which the runner folds
    // back to item 0.
    size_t index = 0;
    while (index < items.size() && std::strcmp(items[index], id) != 0) ++index;
    bytes += '\0';
    bytes += static_cast<char>(index);
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i));
    bytes += valid ? '\1' : '\0';
    return *this;
  }
  Writer& itemf(const char* id, float f) {
    U32 v;
    // The store takes 32-bit words, so the float's bits are copied unchanged, which also carries
    // NAN and INFINITY through.
    std::memcpy(&v, &f, 4);
    return item(id, v);
  }
  Writer& tick(U32 state, int n = 1) {
    // The position of the state in the runner's table; a state other than 3, 4 or 6 is written as
    // 11.
    const char code = state == 3 ? 0 : state == 4 ? 1 : state == 6 ? 2 : 3;
    for (int i = 0; i < n; ++i) {
      bytes += '\1';
      bytes += code;
    }
    return *this;
  }
};

}  // namespace

std::vector<FuzzSeed> NAV_TICK_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  {
    Writer w;
    w.bytes += '\3';
    w.tick(4, 5);
    seeds.push_back({"simulator_start", w.bytes});
  }
  {
    Writer w;
    // ILON jumps from 20038290 to -20038290 between two ticks; the third tick adds a NAN and an
    // infinite value.
    w.item("ILON", 20038290).item("ILAT", 1000).item("IPFI", 2).tick(3);
    w.item("ILON", static_cast<U32>(-20038290)).tick(3);
    w.item("ILON", static_cast<U32>(-20038250)).itemf("ISOG", NAN).itemf("IHDG", INFINITY).tick(3);
    seeds.push_back({"date_line", w.bytes});
  }
  {
    Writer w;
    w.item("ILON", static_cast<U32>(-9350309)).item("ILAT", 4030779).item("IPFI", 2).tick(11, 2);
    w.item("CPSP", 3).tick(11, 2).item("CPSP", 12).tick(11);
    seeds.push_back({"playback", w.bytes});
  }
  {
    Writer w;
    // The ring is filled first, so the ticks that follow work on a full track with extreme item
    // values.
    w.bytes += '\4';
    w.item("ILON", static_cast<U32>(-9350309)).item("ILAT", 4030779).item("IPFI", 2);
    w.item("INIP", 1).item("IDWP", 0).item("IOWP", 1).itemf("ITRK", 45.0f).itemf("ISOG", 3.4e38f);
    w.itemf("SNTD", -1.0f).item("SNTI", static_cast<U32>(-5)).itemf("IDEP", 1e30f);
    w.bytes += '\2';
    w.bytes += static_cast<char>(60);
    // The explicit length 2 keeps the zero byte, which a plain C string would lose; each pair
    // decodes to waypoint 1.
    for (int i = 0; i < 60; ++i) w.bytes += std::string("\x01\x00", 2);
    w.tick(3, 3).tick(6, 2);
    seeds.push_back({"full_ring", w.bytes});
  }
  return seeds;
}

namespace {
BOOLEAN s_bNoAddress(void) { return FALSE; }
}  // namespace

void NAV_TICK_FUZZ_vSetUp(const char* pcName) {
  static bool s_bDone = false;
  // A second call changes nothing, even under another name.
  if (s_bDone) return;
  s_bDone = true;
  // mkdtemp replaces the X's in place. The string is static and built before the exit handler is
  // registered, so it still exists when the handler removes the folder.
  static std::string s_board = FUZZ_sFolderRoot() + "/" + pcName + "_XXXXXX";
  if (mkdtemp(s_board.data()) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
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
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  // The navigation area's table: no interface address (the network mailbox stays unregistered).
  static NAV_SEAMS s_seams = {};
  s_seams.T_ETHERNET_bIsAddressReady = s_bNoAddress;
  NAV_vSetSeams(&s_seams);
}
