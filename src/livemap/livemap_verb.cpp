// The live chart's host verb (see the header).
#include "livemap/livemap_verb.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/service/h_tick.h"
#include "core/service/log_me.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"

namespace {

// Serves the host verb "livemap", which reaches s_bVerb once LIVEMAP_VERB_vStart has registered
// it. A dump first writes the grid file and then appends the time and a state line to the log, so
// a failed dump logs no line, while a failed append leaves the grid file in place. The state line
// is read from the live chart's globals at the moment of the call.
BOOLEAN s_bVerb(int argc, char* argv[]) {
  if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
    log_me("host control: livemap: usage: livemap dump FILE");
    return FALSE;
  }
  return LIVEMAP_VERB_bDump(argv[2]);
}

}  // namespace

std::string LIVEMAP_VERB_sStateLine(const char* pcFile) {
  const ZrShmGrid_Struct& g = ZrShmGrid;
  double dSimLat = 0.0, dSimLong = 0.0;
  U_DATAFILEMNG_vGetSimulationPosition(&dSimLat, &dSimLong);
  // A line over 1023 characters is cut at its end, so a very long path costs the last fields.
  char cLine[1024];
  std::snprintf(cLine, sizeof cLine,
                "dump %s seq=%u valid=%d raw=%d mapping=%u centre=%.10f,%.10f sim=%.10f,%.10f rec=%d active=%d "
                "loaded=%d",
                pcFile, static_cast<unsigned>(g.u32SequencyNo), g.bValid ? 1 : 0, g.bSurfaceIsRawData ? 1 : 0,
                static_cast<unsigned>(U_LIVEMAPPER_u8DumpState()), LiveMapper.dSetLat, LiveMapper.dSetLong, dSimLat,
                dSimLong, U_LIVEMAPPER_bIsRecordingOn() ? 1 : 0, static_cast<int>(DataFileMng.s32ActiveLogIndex),
                static_cast<int>(DataFileMng.s32AddIndex));
  return cLine;
}

BOOLEAN LIVEMAP_VERB_bDump(const char* pcHostPath) {
  if (!U_LIVEMAPPER_bWriteGridDump(pcHostPath)) {
    log_me("host control: livemap: cannot write %s", pcHostPath);
    return FALSE;
  }
  const std::string line = std::to_string(H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) + " " +
                           LIVEMAP_VERB_sStateLine(pcHostPath) + "\n";
  const std::string log = std::string(HOSTFS_pcBoardRoot()) + "/host/livemap.log";
  FILE* file = std::fopen(log.c_str(), "a");
  if (file == nullptr) {
    log_me("host control: livemap: cannot append to %s: %s", log.c_str(), std::strerror(errno));
    return FALSE;
  }
  // The file is closed even after a short write. Closing also flushes the buffer, so a full disk
  // may show up only in the result of fclose, and both results must be good.
  const bool bWritten = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  return std::fclose(file) == 0 && bWritten ? TRUE : FALSE;
}

void LIVEMAP_VERB_vStart(void) { HOSTCTL_vRegisterVerb("livemap", s_bVerb); }
