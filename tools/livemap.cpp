// livemap [--board DIR] [--time EPOCH] [--card0 DIR] [--card1 DIR] SCRIPT: runs the live-chart
// data-file manager, the controller and the map generator on a board folder (default "board"),
// one command per line of SCRIPT ("#" starts a comment), one result line per command on
// standard output; the unit's log goes to standard error. A bad line prints
// "livemap: LINE: reason" and ends with status 1.
//   device -1|0|1                    -> device D path PATH next SEQ
//   record on|off                    -> record on|off RESULT (1 or 0)
//   point LAT LON DEPTH [HARD [VEG]] -> points N (the active log's count)
//   points FILE                      -> points N (one point a line)
//   auto                             -> auto REQUEST
//   center LAT LON | display map|raw -> ok
//   run                              -> run CALLS (manager calls until idle, at most 100000)
//   sim LAT LON | sim next           -> sim LAT LON DEPTH (the track's first / next point)
//   track                            -> track I LAT LON DEPTH, 1216 lines
//   index build|load|sync            -> index N overrun 0|1, then entry I KEY LATMIN LATMAX LONMIN LONMAX
//   dump FILE | grid FILE            -> grid seq=S array=A valid=V validbt=B raw=R mapping=M
// --time fixes the seconds clock of log headers; --card0/--card1 insert host folders as cards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/fs_utils.h"
#include "core/store/h_database.h"
#include "livemap/t_soundmesh_live_seams.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_sim_track.h"
#include "support/nav_card.h"

namespace {

FILE* s_out = stdout;
U32 s_u32Time = 0;

struct Bad {
  std::string reason;
};

double s_dNumber(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (text.empty() || end == nullptr || *end != '\0') throw Bad{"not a number: " + text};
  return v;
}

std::string s_sPointLine(const std::vector<std::string>& w, size_t first) {
  if (w.size() < first + 3 || w.size() > first + 5) throw Bad{"point takes LAT LON DEPTH [HARD [VEG]]"};
  double lat = s_dNumber(w[first]), lon = s_dNumber(w[first + 1]);
  float depth = static_cast<float>(s_dNumber(w[first + 2]));
  float hard = w.size() > first + 3 ? static_cast<float>(s_dNumber(w[first + 3])) : -1.0f;
  float veg = w.size() > first + 4 ? static_cast<float>(s_dNumber(w[first + 4])) : -1.0f;
  U_LIVEMAPPER_bProcessNewData(lat, lon, depth, hard, veg);
  return "";
}

std::string s_sGridLine(void) {
  char line[160];
  snprintf(line, sizeof line, "grid seq=%u array=%d valid=%d validbt=%d raw=%d mapping=%d",
           static_cast<unsigned>(ZrShmGrid.u32SequencyNo.load()), static_cast<int>(ZrShmGrid.s32CurrentArray.load()),
           ZrShmGrid.bValid ? 1 : 0, ZrShmGrid.bValidBT ? 1 : 0, ZrShmGrid.bSurfaceIsRawData ? 1 : 0,
           static_cast<int>(U_LIVEMAPPER_u8DumpState()));
  return line;
}

std::string s_sHandle(const std::vector<std::string>& w) {
  const std::string& verb = w[0];
  char line[300];
  if (verb == "device" && w.size() == 2) {
    S32 d = static_cast<S32>(s_dNumber(w[1]));
    if (d < -1 || d > 1) throw Bad{"device is -1, 0 or 1"};
    U_DATAFILEMNG_vSetActiveLogPath(d);
    U_DATAFILEMNG_vSetCurrentDeviceNum(d);
    U_DATAFILEMNG_vFindNextSequence(DataFileMng.cBasePath);
    snprintf(line, sizeof line, "device %d path %s next %d", static_cast<int>(d), DataFileMng.cBasePath,
             static_cast<int>(U_DATAFILEMNG_s32GetNextSequence()));
    return line;
  }
  if (verb == "record" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
    BOOLEAN r = w[1] == "on" ? U_LIVEMAPPER_bCreateLog() : U_LIVEMAPPER_bCloseLog();
    return "record " + w[1] + (r ? " 1" : " 0");
  }
  if (verb == "point") {
    s_sPointLine(w, 1);
    return "points " + std::to_string(DataFileMng.s32ActiveLogIndex);
  }
  if (verb == "points" && w.size() == 2) {
    std::ifstream in(w[1]);
    if (!in) throw Bad{"cannot read " + w[1]};
    for (std::string text; std::getline(in, text);) {
      std::istringstream words(text);
      std::vector<std::string> p;
      for (std::string x; words >> x;) p.push_back(x);
      if (!p.empty() && p[0][0] != '#') s_sPointLine(p, 0);
    }
    return "points " + std::to_string(DataFileMng.s32ActiveLogIndex);
  }
  if (verb == "auto" && w.size() == 1) {
    U_LIVEMAPPER_vAutomationManager();
    return "auto " + std::to_string(LiveMapper.s16MapperActionRequest.load());
  }
  if (verb == "center" && w.size() == 3) {
    U_LIVEMAPPER_vUpdateCenterPosition(s_dNumber(w[1]), s_dNumber(w[2]));
    return "ok";
  }
  if (verb == "display" && w.size() == 2 && (w[1] == "map" || w[1] == "raw")) {
    U_LIVEMAPPER_vSwitchDisplayMode(w[1] == "map");
    return "ok";
  }
  if (verb == "run" && w.size() == 1) {
    int calls = 0;
    while (calls < 100000) {
      U_LIVEMAPPER_bUpdateManager();
      ++calls;
      if (LiveMapper.s16MapperActionRequest == 0 && LiveMapper.s16MapperCurrentAction == 0 && !LiveMapper.bIsMapping &&
          !MapGenerator.bThreadOn && !LiveMapper.bInitRawDataDisplay &&
          !(DataFileMng.bHasNewData && LiveMapper.bLocalUpdate && LiveMapper.bCPosSet))
        break;
    }
    return "run " + std::to_string(calls);
  }
  if (verb == "sim" && (w.size() == 3 || (w.size() == 2 && w[1] == "next"))) {
    double lat, lon;
    float depth;
    if (w.size() == 3) {
      U_DATAFILEMNG_vSetSimulationPosition(s_dNumber(w[1]), s_dNumber(w[2]));
      U_DATAFILEMNG_vSetSimulationMode(TRUE);
      U_DATAFILEMNG_vSetActiveLogPath(-1);
      U_DATAFILEMNG_vFindNextSequence(DataFileMng.cBasePath);
      lat = DataFileMng.dSimLogLat[0];
      lon = DataFileMng.dSimLogLong[0];
      depth = DataFileMng.fSimLogDpt[0];
    } else if (!U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth)) {
      throw Bad{"no simulation track"};
    }
    snprintf(line, sizeof line, "sim %.10f %.10f %.2f", lat, lon, static_cast<double>(depth));
    return line;
  }
  if (verb == "track" && w.size() == 1) {
    vInitTestData();
    std::string out;
    for (int i = 0; i <= GetTestDataCount(); ++i) {
      double lat = GetLat(), lon = GetLong(), depth = GetDpt();
      snprintf(line, sizeof line, "%strack %d %.10f %.10f %.2f", i == 0 ? "" : "\n", i, lat, lon, depth);
      out += line;
    }
    return out;
  }
  if (verb == "index" && w.size() == 2 && (w[1] == "build" || w[1] == "load" || w[1] == "sync")) {
    if (w[1] == "build") U_DATAFILEMNG_bCreateIndex();
    else if (w[1] == "load") U_DATAFILEMNG_bLoadIndex();
    else U_DATAFILEMNG_vSyncIndex();
    const DataFileMng_IndexStruct& x = DataFileMng_Index;
    snprintf(line, sizeof line, "index %d overrun %d", static_cast<int>(x.s32IndexSize), x.bIndexOverrun ? 1 : 0);
    std::string out = line;
    for (S32 i = 0; i < x.s32IndexSize; ++i) {
      const double* b = &x.dBBIndexTable[4 * i];
      snprintf(line, sizeof line, "\nentry %d %016llx %.10f %.10f %.10f %.10f", static_cast<int>(i),
               static_cast<unsigned long long>(x.u64HashIndexTable[i]), b[0], b[1], b[2], b[3]);
      out += line;
    }
    return out;
  }
  if (verb == "dump" && w.size() == 2) {
    if (!U_LIVEMAPPER_bWriteGridDump(w[1].c_str())) throw Bad{"cannot write " + w[1]};
    return s_sGridLine();
  }
  if (verb == "grid" && w.size() == 2) {
    if (!U_LIVEMAPPER_bLoadGridDump(w[1].c_str())) throw Bad{"not a grid dump: " + w[1]};
    return s_sGridLine();
  }
  throw Bad{"unknown command"};
}

U32 s_u32Seconds(void) {
  return s_u32Time;
}

}  // namespace

int main(int argc, char** argv) {
  std::string board = "board", script, cards[2];
  bool fixedTime = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--board" && i + 1 < argc) {
      board = argv[++i];
    } else if (a == "--time" && i + 1 < argc) {
      s_u32Time = static_cast<U32>(std::strtoul(argv[++i], nullptr, 10));
      fixedTime = true;
    } else if ((a == "--card0" || a == "--card1") && i + 1 < argc) {
      cards[a == "--card0" ? 0 : 1] = argv[++i];
    } else if (script.empty() && a[0] != '-') {
      script = a;
    } else {
      std::fprintf(stderr, "usage: livemap [--board DIR] [--time EPOCH] [--card0 DIR] [--card1 DIR] SCRIPT\n");
      return 2;
    }
  }
  std::ifstream in(script);
  if (script.empty() || !in) {
    std::fprintf(stderr, "livemap: cannot read the script %s\n", script.c_str());
    return 2;
  }
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  LS_sync_vInit();
  HOSTFS_mkdir("/usr", 0777);
  HOSTFS_mkdir("/usr/tolvin", 0777);
  for (U32 slot = 0; slot < 2; ++slot) {
    if (!cards[slot].empty() && !NAV_CARD_bInsert(slot, cards[slot], false)) {
      std::fprintf(stderr, "livemap: cannot insert the card %s\n", cards[slot].c_str());
      return 2;
    }
  }
  T_SOUNDMESH_LIVE_SEAMS seams = {};
  seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu = [] {};
  seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu = [] {};
  if (fixedTime) seams.u32Seconds = s_u32Seconds;
  T_SOUNDMESH_LIVE_vSetSeams(&seams);
  U_LIVEMAPPER_vInit();
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    ++number;
    std::string body = text.substr(0, text.find('#'));
    std::istringstream words(body);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    if (w.empty()) continue;
    try {
      std::fprintf(s_out, "%s\n", s_sHandle(w).c_str());
      std::fflush(s_out);
    } catch (const Bad& bad) {
      std::fprintf(s_out, "livemap: %d: %s\n", number, bad.reason.c_str());
      std::fflush(s_out);
      U_DATAFILEMNG_vExit();
      return 1;
    }
  }
  U_DATAFILEMNG_vExit();
  return 0;
}
