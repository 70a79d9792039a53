// navdump [--points] PATH...: what a unit would load from navigation flash folders, read with
// the store's own readers and printed one line per item (tools/nav_print.h). PATH is a
// navigation root (holding wpts, routes, tracks, rovelos, cr_track), one of those folders, or
// one record or journal file. Nothing is changed on disk. A file the start-up scan would not
// load is reported as "E <path> <reason>" and makes the exit status 1.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "board/host/hostfs.h"
#include "core/l_mem.h"
#include "core/l_mbox.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "nav/t_nav_data_fix.h"
#include "nav/t_nav_nvram_movinand.h"
#include "nav_print.h"

namespace {

// The answers; the unit's log, which goes to standard output, is sent to standard error.
FILE* s_out = stdout;

bool s_bError = false;
std::string s_board;

void s_reject(const char* unitPath, const char* reason) {
  std::fprintf(s_out, "E %s%s %s\n", s_board.c_str(), unitPath, reason);
  s_bError = true;
}

std::string s_dirname(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string s_basename(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool s_isFolder(const std::string& name) {
  for (const char* f : {"wpts", "routes", "tracks", "rovelos", "cr_track"})
    if (name == f) return true;
  return false;
}

WAYPOINT s_waypoint[NAV_WAYPOINT_SLOTS];
ROUTE s_route[NAV_MAX_ROUTES];
TRACK_HEADER s_trackHeader[NAV_MAX_TRACKS];
ROVELO s_rovelo[NAV_MAX_ROVELOS];
TRACK s_current;

TRACK* s_load(U32 n) { return T_NAV_NVRAM_pLoadTrack(static_cast<S32>(n)); }

void s_dump(const std::string& argument, bool points) {
  char resolved[PATH_MAX];
  struct stat st;
  if (realpath(argument.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
    std::fprintf(s_out, "E %s missing\n", argument.c_str());
    s_bError = true;
    return;
  }
  const std::string host = resolved;
  std::string root, only, file;
  if (S_ISDIR(st.st_mode)) {
    if (s_isFolder(s_basename(host))) {
      root = s_dirname(host);
      only = s_basename(host);
    } else {
      root = host;
    }
  } else {
    only = s_basename(s_dirname(host));
    root = s_dirname(s_dirname(host));
    file = s_basename(host);
    if (!s_isFolder(only)) {
      std::fprintf(s_out, "E %s not in a navigation folder\n", host.c_str());
      s_bError = true;
      return;
    }
  }
  s_board = s_dirname(root);
  if (s_board == "/") s_board = "";
  setenv("TOLVIN_BOARD", s_board.empty() ? "/" : s_board.c_str(), 1);
  HOSTFS_vReadSettings();
  const std::string unitRoot = "/" + s_basename(root);
  T_NAV_NVRAM_vSetRoot(unitRoot.c_str());

  std::memset(s_waypoint, 0, sizeof s_waypoint);
  std::memset(s_route, 0, sizeof s_route);
  std::memset(s_trackHeader, 0, sizeof s_trackHeader);
  std::memset(s_rovelo, 0, sizeof s_rovelo);
  S32 used = 0;
  void* tables[] = {s_waypoint, s_route, s_trackHeader, s_rovelo};
  const char* folders[] = {"wpts", "routes", "tracks", "rovelos"};
  for (int f = 0; f < 4; f++) {
    if (!only.empty() && only != folders[f]) continue;
    const std::string dir = unitRoot + "/" + folders[f];
    if (file.empty()) T_NAV_NVRAM_vScanData(tables[f], dir.c_str(), &used);
    else T_NAV_NVRAM_vScanFile(tables[f], dir.c_str(), (dir + "/" + file).c_str(), &used);
  }
  T_NAV_DATA_vForgetFlaggedWaypoints();
  // A route without points and date is cleared at start.
  for (ROUTE& r : s_route)
    if (r.nCount == 0 && r.u32DateTime == 0) std::memset(&r, 0, sizeof r);
  const NAV_PRINT_TABLES printed = {s_waypoint, s_route, s_trackHeader, s_rovelo};
  NAV_PRINT_vTables(s_out, printed, points, points ? s_load : nullptr, T_NAV_NVRAM_vReleaseTrack);
  if (only.empty() || only == "cr_track") {
    std::memset(&s_current, 0, sizeof s_current);
    const std::string dir = unitRoot + "/cr_track";
    if (file.empty()) {
      T_NAV_NVRAM_vScanCurrentTrackFile(&s_current, (dir + "/track.1").c_str());
      T_NAV_NVRAM_vScanCurrentTrackFile(&s_current, (dir + "/track.2").c_str());
    } else {
      T_NAV_NVRAM_vScanCurrentTrackFile(&s_current, (dir + "/" + file).c_str());
    }
    NAV_PRINT_vTrackPoints(s_out, &s_current, -1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool points = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--points") == 0) points = true;
    else paths.push_back(argv[i]);
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: navdump [--points] PATH...\n");
    return 2;
  }
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  T_NAV_NVRAM_vSetScanObserver(s_reject, TRUE);
  for (const std::string& path : paths) s_dump(path, points);
  std::fflush(s_out);
  return s_bError ? 1 : 0;
}
