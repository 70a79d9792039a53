// One navigation record file as the start-up scan meets it: byte 0 chooses the folder (its low
// two bits: wpts, routes, tracks, rovelos; the rest, for tracks, the track number), the other
// bytes are the file. The scan must keep every table entry inside its table and every loaded
// count within its record; the saved track is loaded and every table is printed with navdump's
// printer, points included.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/l_mutex.h"
#include "nav/store/t_nav_data_fix.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav_print.h"
#include "support/fuzz_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

WAYPOINT s_waypoint[NAV_WAYPOINT_SLOTS];
ROUTE s_route[NAV_MAX_ROUTES];
TRACK_HEADER s_trackHeader[NAV_MAX_TRACKS];
ROVELO s_rovelo[NAV_MAX_ROVELOS];
FILE* s_null = nullptr;

TRACK* s_load(U32 n) { return T_NAV_NVRAM_pLoadTrack(static_cast<S32>(n)); }

void s_setUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_scan_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  T_NAV_NVRAM_vSetScanObserver(nullptr, TRUE);
  T_NAV_NVRAM_vInit();
  s_null = std::fopen("/dev/null", "w");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  s_setUp();
  const char* folders[] = {"wpts", "routes", "tracks", "rovelos"};
  void* tables[] = {s_waypoint, s_route, s_trackHeader, s_rovelo};
  const int folder = data[0] & 3;
  const U32 track = (data[0] >> 2) % NAV_MAX_TRACKS;
  const std::string dir = std::string(T_NAV_NVRAM_pcRoot()) + "/" + folders[folder];
  const std::string name = dir + "/" + std::to_string(folder == 2 ? track : 7);
  char host[4096];
  if (!HOSTFS_bResolve(name.c_str(), host, sizeof host)) return 0;
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 1),
                                                                static_cast<std::streamsize>(size - 1));
  std::memset(s_waypoint, 0, sizeof s_waypoint);
  std::memset(s_route, 0, sizeof s_route);
  std::memset(s_trackHeader, 0, sizeof s_trackHeader);
  std::memset(s_rovelo, 0, sizeof s_rovelo);
  S32 used = 0;
  T_NAV_NVRAM_vScanData(tables[folder], dir.c_str(), &used);
  T_NAV_DATA_vForgetFlaggedWaypoints();
  Check(used >= 0 && used <= static_cast<S32>(NAV_WAYPOINT_SLOTS));
  for (const ROUTE& r : s_route) Check(r.nCount <= NAV_MAX_ROUTE_POINTS);
  for (const ROVELO& r : s_rovelo) Check(r.tHeader.nCount <= NAV_MAX_ROVELO_POINTS);
  for (const TRACK_HEADER& h : s_trackHeader) Check(h.u16Count <= TRACK_MAX_POINTS && h.u16FirstDelta < TRACK_DELTA_COUNT);
  TRACK* loaded = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(track));
  Check(loaded->sHeader.u16Count <= TRACK_MAX_POINTS);
  T_NAV_NVRAM_vReleaseTrack();
  const NAV_PRINT_TABLES printed = {s_waypoint, s_route, s_trackHeader, s_rovelo};
  NAV_PRINT_vTables(s_null, printed, TRUE, s_load, T_NAV_NVRAM_vReleaseTrack);
  unlink(host);
  return 0;
}
