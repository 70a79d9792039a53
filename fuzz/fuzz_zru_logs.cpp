// One file from a card, taken as a dated point log (loading around a centre, the box read of the
// index and the deletion of points around its first point), as an active log (its transfer into
// a dated log) and as an index file.
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "livemap/livemap_seams.h"
#include "livemap/u_datafilemng.h"
#include "support/fuzz_folder.h"

namespace {

const char* kDir = "/usr/tolvin/zrdata/";

void s_vWrite(const std::string& unitPath, const uint8_t* data, size_t size) {
  FILE* fp = HOSTFS_fopen(unitPath.c_str(), "wb");
  if (fp == nullptr) return;
  if (size > 0) fwrite(data, 1, size, fp);
  fclose(fp);
}

void s_vClear(void) {
  TOLVIN_DIR* dir = FS_OpenDir("/usr/tolvin/zrdata");
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = dir != nullptr ? FS_ReadDir(dir) : nullptr; e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    HOSTFS_unlink((std::string(kDir) + name).c_str());
  }
  if (dir != nullptr) FS_CloseDir(dir);
}

BOOLEAN s_bWall(struct timespec* pTime) {
  pTime->tv_sec = 1797206400;
  pTime->tv_nsec = 0;
  return TRUE;
}
U32 s_u32Ms(void) {
  static U32 ms = 0;
  return ms += 7;
}
void s_vNothing(void) {}

bool s_bSetUp(void) {
  std::string folderPattern = FUZZ_sFolderRoot() + "/fuzz_zru_logs.XXXXXX";
  char* folder = folderPattern.data();
  if (mkdtemp(folder) == nullptr) return false;
  setenv("TOLVIN_BOARD", folder, 1);
  HOSTFS_vInit();
  HOSTFS_mkdir("/usr", 0777);
  HOSTFS_mkdir("/usr/tolvin", 0777);
  HOSTFS_mkdir("/usr/tolvin/zrdata", 0777);
  static LIVEMAP_SEAMS seams = {};
  seams.GTIME_bGetTime = s_bWall;
  seams.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = s_u32Ms;
  seams.T_NAV_vUpdateSoundmesh_Live_FloatingLayerMenu = s_vNothing;
  seams.T_NAV_vUpdateSoundmesh_Live_LayerMenu = s_vNothing;
  LIVEMAP_vSetSeams(&seams);
  U_DATAFILEMNG_vInit();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = s_bSetUp();
  if (!ready) return 0;
  s_vClear();
  // A dated log: its box into the index, then a load around its first point and around 45, 10.
  s_vWrite(std::string(kDir) + "26121400.zru", data, size);
  char name[] = "26121400.zru";
  U_DATAFILEMNG_bLoadBBoxFromFile(name, 0);
  U_DATAFILEMNG_bCreateIndex();
  if (U_DATAFILEMNG_bLoadAddData_Setup(45.0, 10.0)) {
    while (!U_DATAFILEMNG_bLoadAddData_GetFiles(80)) {
    }
    U_DATAFILEMNG_bLoadAddData_Finalize();
  }
  U_DATAFILEMNG_bLoadAddData(45.0, 10.0);
  // Deleting around the log's first point (v11 layout), with the deletion box over the world.
  double lat = 45.0, lon = 10.0;
  if (size >= 80) {
    memcpy(&lat, data + 64, sizeof lat);
    memcpy(&lon, data + 72, sizeof lon);
    if (!(std::fabs(lat) < 89.0) || !(std::fabs(lon) <= 180.0)) lat = 45.0, lon = 10.0;
  }
  U_DATAFILEMNG_vSetCursor(lat, lon, 52.0);
  DataFileMng.dLoadLatMin = -90.0;
  DataFileMng.dLoadLatMax = 90.0;
  DataFileMng.dLoadLongMin = -180.0;
  DataFileMng.dLoadLongMax = 180.0;
  U_DATAFILEMNG_s32DeleteDataFromFile(name);
  // The same bytes as the active log: the transfer.
  s_vWrite(std::string(kDir) + "actvelog.zru", data, size);
  U_DATAFILEMNG_bCheckTransferLog();
  // And as the index.
  s_vWrite(std::string(kDir) + "index.aic", data, size);
  if (U_DATAFILEMNG_bLoadIndex()) U_DATAFILEMNG_vSyncIndex();
  return 0;
}
