// The navigation store's flash costs beside their references: a waypoint save (temporary file,
// fsync, rename) beside a plain 36-byte write and close and beside fsync alone; a mark's two
// records as two saves and as one change; the start-up load
// of a full store (3,000 waypoints, 50 routes, 50 saved tracks, 50 recorded tracks) beside reading
// the same files; one journal point beside a 6-byte append.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"

#include "bench_check.h"

namespace {

void s_init(void) {
  static bool done = false;
  if (done) return;
  done = true;
  char board[] = "/tmp/bench_nav_store_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  T_NAV_NVRAM_vInit();
}

WAYPOINT s_waypoint(U32 i) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = i + 1;
  w.pt = {static_cast<S32>(i), static_cast<S32>(i)};
  std::strcpy(w.sName, "BENCH");
  return w;
}

// The store's own steps of a save per iteration, counted through its seam: bytes written,
// forced to storage (files and folders), renamed into place, removed.
int s_steps[4];

void s_countSteps(void) {
  std::memset(s_steps, 0, sizeof s_steps);
  const T_NAV_NVRAM_STEP_FN step = [](T_NAV_NVRAM_STEP eStep, const char*) { s_steps[eStep]++; };
  T_NAV_NVRAM_vSetStepObserver(step);
}

// After one untimed round: it wrote to flash; the counts start again for the timed rounds.
void s_vRequireWritten(void) {
  BENCH_vRequire(s_steps[0] > 0, "the save wrote nothing to flash");
  std::memset(s_steps, 0, sizeof s_steps);
}

void s_reportSteps(benchmark::State& state) {
  T_NAV_NVRAM_vSetStepObserver(nullptr);
  const char* names[4] = {"writes", "syncs", "renames", "removes"};
  for (int i = 0; i < 4; i++) state.counters[names[i]] = benchmark::Counter(s_steps[i], benchmark::Counter::kAvgIterations);
}

void BM_WaypointSave(benchmark::State& state) {
  s_init();
  const WAYPOINT w = s_waypoint(1);
  s_countSteps();
  T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
  s_vRequireWritten();
  for (auto _ : state) T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
  s_reportSteps(state);
}
BENCHMARK(BM_WaypointSave);

// A mark's flash writes: the waypoint and the group body that links it. As two saves of their
// own (the order before, which a kill between could split), and as one change (the same two
// temporary files, plus the change list with its fsync, the root's and the folder's fsync, the
// renames and the list's removal).
void BM_MarkSaveAsTwoSaves(benchmark::State& state) {
  s_init();
  const WAYPOINT w = s_waypoint(1);
  WAYPOINT body = s_waypoint(2);
  body.u8Status = NAV_KIND_GROUP_BODY;
  s_countSteps();
  T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
  T_NAV_NVRAM_vSaveWaypoint(&body, 2, TRUE);
  s_vRequireWritten();
  for (auto _ : state) {
    T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
    T_NAV_NVRAM_vSaveWaypoint(&body, 2, TRUE);
  }
  s_reportSteps(state);
}
BENCHMARK(BM_MarkSaveAsTwoSaves);

void BM_MarkSaveAsOneChange(benchmark::State& state) {
  s_init();
  const WAYPOINT w = s_waypoint(1);
  WAYPOINT body = s_waypoint(2);
  body.u8Status = NAV_KIND_GROUP_BODY;
  s_countSteps();
  T_NAV_NVRAM_vBeginChange();
  T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
  T_NAV_NVRAM_vSaveWaypoint(&body, 2, TRUE);
  T_NAV_NVRAM_vEndChange();
  s_vRequireWritten();
  for (auto _ : state) {
    T_NAV_NVRAM_vBeginChange();
    T_NAV_NVRAM_vSaveWaypoint(&w, 1, TRUE);
    T_NAV_NVRAM_vSaveWaypoint(&body, 2, TRUE);
    T_NAV_NVRAM_vEndChange();
  }
  s_reportSteps(state);
}
BENCHMARK(BM_MarkSaveAsOneChange);

void BM_Reference_Plain36ByteWriteAndClose(benchmark::State& state) {
  s_init();
  const U8 bytes[36] = {};
  {
    FILE* f = HOSTFS_fopen("/usr/tolvin/wpts/plain", "wb");
    BENCH_vRequire(f != nullptr && std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes, "fwrite wrote nothing");
    std::fclose(f);
  }
  for (auto _ : state) {
    FILE* f = HOSTFS_fopen("/usr/tolvin/wpts/plain", "wb");
    std::fwrite(bytes, 1, sizeof bytes, f);
    std::fclose(f);
  }
}
BENCHMARK(BM_Reference_Plain36ByteWriteAndClose);

void BM_Reference_FsyncAlone(benchmark::State& state) {
  s_init();
  const U8 bytes[36] = {};
  int fd = HOSTFS_open("/usr/tolvin/wpts/synced", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  BENCH_vRequire(fd >= 0 && pwrite(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes), "pwrite wrote nothing");
  for (auto _ : state) {
    if (pwrite(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) state.SkipWithError("write");
    fsync(fd);
  }
  close(fd);
}
BENCHMARK(BM_Reference_FsyncAlone);

void s_fullStore(void) {
  static bool done = false;
  if (done) return;
  done = true;
  std::filesystem::remove(std::string(HOSTFS_pcBoardRoot()) + "/usr/tolvin/wpts/plain");
  std::filesystem::remove(std::string(HOSTFS_pcBoardRoot()) + "/usr/tolvin/wpts/synced");
  for (U32 i = 0; i < 3000; i++) {
    const WAYPOINT w = s_waypoint(i);
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(i), TRUE);
  }
  static TRACK track;
  U_NAV_vAddTrackPoint(&track, POINT{0, 0}, 0, FALSE);
  U_NAV_vAddTrackPoint(&track, POINT{10, 10}, 0, FALSE);
  for (U16 i = 0; i < 50; i++) {
    ROUTE r = {};
    r.nCount = 2;
    r.u32DateTime = 1;
    T_NAV_NVRAM_vSaveRoute(&r, i, TRUE);
    T_NAV_NVRAM_vSaveTrack(&track, i, TRUE);
    ROVELO rovelo = {};
    rovelo.tHeader.nCount = 1;
    rovelo.tHeader.u64UID = 0x0000600000000001ull;
    T_NAV_NVRAM_vSaveRovelo(&rovelo, i, TRUE);
  }
}

void BM_StartUpLoadOfAFullStore(benchmark::State& state) {
  s_init();
  s_fullStore();
  T_NAV_vInitTracksWaypointsRoutes();
  U32 loaded = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; i++) {
    const WAYPOINT* p = T_NAV_pGetWaypoint(i);
    loaded += p != nullptr && p->u8Status != NAV_KIND_FREE ? 1 : 0;
  }
  BENCH_vRequire(loaded > 0, "the start-up load found no waypoint");
  for (auto _ : state) T_NAV_vInitTracksWaypointsRoutes();
}
BENCHMARK(BM_StartUpLoadOfAFullStore)->Unit(benchmark::kMillisecond);

void BM_Reference_ReadTheSameFiles(benchmark::State& state) {
  s_init();
  s_fullStore();
  std::vector<std::string> names;
  for (const char* folder : {"wpts", "routes", "tracks", "rovelos"}) {
    for (const auto& e : std::filesystem::directory_iterator(std::string(HOSTFS_pcBoardRoot()) + "/usr/tolvin/" + folder)) {
      names.push_back(e.path());
    }
  }
  std::vector<U8> buffer(131080);
  {
    int fd = names.empty() ? -1 : open(names[0].c_str(), O_RDONLY);
    BENCH_vRequire(fd >= 0 && read(fd, buffer.data(), 4) == 4, "the store's files could not be read");
    close(fd);
  }
  for (auto _ : state) {
    for (const std::string& name : names) {
      int fd = open(name.c_str(), O_RDONLY);
      // Saved tracks: the header only, as the load reads them.
      const size_t size = name.find("/tracks/") != std::string::npos ? 68 : buffer.size();
      benchmark::DoNotOptimize(read(fd, buffer.data(), size));
      close(fd);
    }
  }
}
BENCHMARK(BM_Reference_ReadTheSameFiles)->Unit(benchmark::kMillisecond);

void BM_JournalPoint(benchmark::State& state) {
  s_init();
  static TRACK track;
  std::memset(&track, 0, sizeof track);
  T_NAV_NVRAM_vEraseCurrentTrack();
  U_NAV_vAddTrackPoint(&track, POINT{0, 0}, 0, FALSE);
  T_NAV_NVRAM_vAddCurrentTrackPoint(&track, 21834, 0xFFFF, FALSE);
  U_NAV_vAddTrackPoint(&track, POINT{5, 5}, 1, FALSE);
  s_countSteps();
  T_NAV_NVRAM_vAddCurrentTrackPoint(&track, 0, 0, FALSE);
  BENCH_vRequire(s_steps[0] > 0, "the journal point was not written");
  T_NAV_NVRAM_vSetStepObserver(nullptr);
  for (auto _ : state) T_NAV_NVRAM_vAddCurrentTrackPoint(&track, 0, 0, FALSE);
  T_NAV_NVRAM_vEraseCurrentTrack();
}
BENCHMARK(BM_JournalPoint);

void BM_Reference_SixByteAppend(benchmark::State& state) {
  s_init();
  const U8 bytes[6] = {1, 0, 1, 0, 0, 0};
  int fd = HOSTFS_open("/usr/tolvin/cr_track/append", O_WRONLY | O_CREAT | O_APPEND, 0666);
  BENCH_vRequire(fd >= 0 && write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes), "the append wrote nothing");

  for (auto _ : state) benchmark::DoNotOptimize(write(fd, bytes, sizeof bytes));
  close(fd);
}
BENCHMARK(BM_Reference_SixByteAppend);

}  // namespace
