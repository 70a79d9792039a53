// navdump [--points] PATH...: what a unit would load from navigation flash folders, read with
// the store's own readers and printed one line per item (tools/nav_print.h). PATH is a
// navigation root (holding wpts, routes, tracks, rovelos, cr_track), one of those folders, or
// one record or journal file. Nothing is changed on disk. A file the start-up scan would not
// load is reported as "E <path> <reason>" and makes the exit status 1.
//
// Exchange data: PATH may also be a card's "TOLVIN" folder, one exchange file (.YWR, .YT, .YIT)
// or "--stream FILE" (a PC-link stream). Files go in the order DATA.YWR, the ".YT" files by
// name, DATA.YIT; each gives "F <name> <size>", each record "H <offset> type= version= size=
// index=" (host values) and its item line numbered by the header's index. A record the reader
// refuses gives "E <name> <offset> <reason>" and ends its file, as the import does.
#include <algorithm>
#include <climits>
#include <dirent.h>
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/service/l_mem.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_data_fix.h"
#include "nav/store/t_nav_nvram_movinand.h"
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

bool s_ext(const std::string& name, const char* ext) {
  const size_t dot = name.find_last_of('.');
  return dot != std::string::npos && strcasecmp(name.c_str() + dot + 1, ext) == 0;
}

// One record in host order as its item line.
void s_printRecord(const NAV_DATA_STRUCTURE_HEADER& h, const U8* p) {
  switch (h.u8Type) {
    case NAV_DATA_TYPE_SLOT: {
      WAYPOINT w;
      std::memset(&w, 0, sizeof w);
      const U8 kind = p[0] & 0x3F;
      if (kind == NAV_KIND_GROUP_HEADER) {
        GROUP_HEADER g;
        NAV_vGroupHeaderFromBytes(p, &g);
        std::memcpy(&w, &g, sizeof w);
      } else if (kind == NAV_KIND_GROUP_BODY) {
        GROUP_BODY b;
        NAV_vGroupBodyFromBytes(p, &b);
        std::memcpy(&w, &b, sizeof w);
      } else {
        NAV_vWaypointFromBytes(p, &w);
      }
      NAV_PRINT_vSlot(s_out, w, h.u16Index);
      break;
    }
    case NAV_DATA_TYPE_ROUTE: {
      ROUTE r;
      NAV_vRouteFromBytes(p, &r);
      NAV_PRINT_vRoute(s_out, r, h.u16Index);
      break;
    }
    case NAV_DATA_TYPE_TRACK: {
      static TRACK t;
      U_NAV_vTrackFromBytes(p, &t);
      NAV_PRINT_vTrackHeader(s_out, t.sHeader, h.u16Index);
      break;
    }
    case NAV_DATA_TYPE_ROVELO: {
      static ROVELO r;
      NAV_vRoveloFromBytes(p, &r);
      NAV_PRINT_vRovelo(s_out, r, h.u16Index, FALSE);
      break;
    }
    default: break;
  }
}

void s_header(long offset, const U8* b, NAV_DATA_STRUCTURE_HEADER* h) {
  T_NAV_DATA_vHeaderFromBytes(b, h);
  std::fprintf(s_out, "H %ld type=%u version=%u size=%u index=%u\n", offset, b[0], b[1], (b[2] << 8) | b[3],
               (b[4] << 8) | b[5]);
}

// One exchange file through the import's reader.
void s_dumpExchangeFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  const std::string name = s_basename(path);
  if (f == nullptr) {
    std::fprintf(s_out, "E %s 0 unreadable\n", name.c_str());
    s_bError = true;
    return;
  }
  std::fprintf(s_out, "F %s %u\n", name.c_str(), FS_GetFileSize(f));
  for (;;) {
    const long offset = std::ftell(f);
    U8 b[NAV_DATA_HEADER_BYTES];
    const size_t got = std::fread(b, 1, sizeof b, f);
    if (got == 0) break;
    if (got < sizeof b) {
      std::fprintf(s_out, "E %s %ld short header\n", name.c_str(), offset);
      s_bError = true;
      break;
    }
    NAV_DATA_STRUCTURE_HEADER h;
    s_header(offset, b, &h);
    // The slot file's reader takes only the header of a record of another type, as the import.
    if (s_ext(name, "YWR") && b[0] != NAV_DATA_TYPE_SLOT && b[0] != NAV_DATA_TYPE_ROUTE) continue;
    void* p = T_NAV_DATA_pvReadItem(f, &h);
    if (p == nullptr) {
      std::fprintf(s_out, "E %s %ld refused\n", name.c_str(), offset);
      s_bError = true;
      break;
    }
    s_printRecord(h, static_cast<const U8*>(p));
    std::free(p);
  }
  std::fclose(f);
}

// A card folder: DATA.YWR, the ".YT" files by name, DATA.YIT.
void s_dumpCardFolder(const std::string& dir) {
  std::vector<std::string> ywr, yt, yit;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      struct stat st;
      if (stat((dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (s_ext(n, "YWR")) ywr.push_back(n);
      else if (s_ext(n, "YT")) yt.push_back(n);
      else if (s_ext(n, "YIT")) yit.push_back(n);
    }
    closedir(d);
  }
  for (auto* list : {&ywr, &yt, &yit}) {
    std::sort(list->begin(), list->end());
    for (const std::string& n : *list) s_dumpExchangeFile(dir + "/" + n);
  }
}

// A PC-link stream: records back to back, older versions converted as the receiver does.
void s_dumpStream(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  const std::string name = s_basename(path);
  if (f == nullptr) {
    std::fprintf(s_out, "E %s 0 unreadable\n", name.c_str());
    s_bError = true;
    return;
  }
  std::vector<U8> all;
  U8 chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) all.insert(all.end(), chunk, chunk + n);
  std::fclose(f);
  std::fprintf(s_out, "F %s %zu\n", name.c_str(), all.size());
  std::vector<U8> record(NAV_DATA_TRACK_SIZE), current(TRACK_RECORD_BYTES);
  size_t at = 0;
  while (at + NAV_DATA_HEADER_BYTES <= all.size()) {
    const U8* b = &all[at];
    NAV_DATA_STRUCTURE_HEADER h;
    s_header(static_cast<long>(at), b, &h);
    U32 total = static_cast<U32>((b[2] << 8) | b[3]);
    if (total == 0 && b[0] == NAV_DATA_TYPE_TRACK && b[1] == NAV_DATA_TRACK_V3) total = NAV_DATA_TRACK_SIZE;
    if (total < NAV_DATA_HEADER_BYTES || at + total > all.size()) {
      std::fprintf(s_out, "E %s %zu refused\n", name.c_str(), at);
      s_bError = true;
      return;
    }
    std::fill(record.begin(), record.end(), 0);
    std::memcpy(record.data(), b, total);
    T_NAV_DATA_vBigEndianToHost(&h, record.data() + NAV_DATA_HEADER_BYTES);
    if (h.u8Type == 0) {
      std::fprintf(s_out, "E %s %zu refused\n", name.c_str(), at);
      s_bError = true;
      return;
    }
    T_NAV_DATA_vHeaderToBytes(&h, record.data());
    std::fill(current.begin(), current.end(), 0);
    T_NAV_DATA_nConvertRecord(nullptr, current.data(), record.data());
    s_printRecord(h, h.u8Type == NAV_DATA_TYPE_ROVELO ? record.data() + NAV_DATA_HEADER_BYTES : current.data());
    at += total;
  }
  if (at != all.size()) {
    std::fprintf(s_out, "E %s %zu short header\n", name.c_str(), at);
    s_bError = true;
  }
}

bool s_isExchange(const std::string& argument) {
  struct stat st;
  if (stat(argument.c_str(), &st) != 0) return false;
  const std::string base = s_basename(argument.back() == '/' ? argument.substr(0, argument.size() - 1) : argument);
  if (S_ISDIR(st.st_mode)) {
    // A card's folder; the unit's own root ("/usr/tolvin") holds the flash folders instead.
    if (strcasecmp(base.c_str(), "TOLVIN") != 0) return false;
    for (const char* f : {"wpts", "routes", "tracks", "rovelos", "cr_track"}) {
      struct stat sub;
      if (stat((argument + "/" + f).c_str(), &sub) == 0) return false;
    }
    return true;
  }
  return s_ext(base, "YWR") || s_ext(base, "YT") || s_ext(base, "YIT");
}

}  // namespace

int main(int argc, char** argv) {
  bool points = false;
  std::vector<std::string> paths, streams;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--points") == 0) points = true;
    else if (std::strcmp(argv[i], "--stream") == 0 && i + 1 < argc) streams.push_back(argv[++i]);
    else paths.push_back(argv[i]);
  }
  if (paths.empty() && streams.empty()) {
    std::fprintf(stderr, "usage: navdump [--points] PATH... | --stream FILE\n");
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
  for (const std::string& path : paths) {
    if (s_isExchange(path)) {
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) s_dumpCardFolder(path);
      else s_dumpExchangeFile(path);
    } else {
      s_dump(path, points);
    }
  }
  for (const std::string& stream : streams) s_dumpStream(stream);
  std::fflush(s_out);
  return s_bError ? 1 : 0;
}
