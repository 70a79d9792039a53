// Community depth tiles from a card: the input as one tile file (decrypted and loaded into
// arrays of 1,000 points) and as one archive taken in from the card root. Nothing may be
// written outside the tile folder (checked after every intake).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "livemap/u_socialdata_intake.h"
#include "livemap/u_socialdatamng.h"
#include "support/fuzz_folder.h"
#include "support/livemap_sources_fuzz.h"

namespace {

void s_vWrite(const char* unitPath, const uint8_t* data, size_t size) {
  FILE* fp = HOSTFS_fopen(unitPath, "wb");
  if (fp == nullptr) return;
  if (size > 0) fwrite(data, 1, size, fp);
  fclose(fp);
}

// Removes every file of a folder; the names of what is left in the card root otherwise.
void s_vEmpty(const char* folder) {
  TOLVIN_DIR* dir = FS_OpenDir(folder);
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* e = dir != nullptr ? FS_ReadDir(dir) : nullptr; e != nullptr; e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    HOSTFS_unlink((std::string(folder) + name).c_str());
  }
  if (dir != nullptr) FS_CloseDir(dir);
}

bool s_bStart(void) {
  std::string folderPattern = FUZZ_sFolderRoot() + "/fuzz_social_tiles.XXXXXX";
  char* folder = folderPattern.data();
  if (mkdtemp(folder) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", folder, 1);
  HOSTFS_vInit();
  for (const char* d : {"/mnt", "/mnt/mmc0", "/mnt/mmc0/zrdata", "/mnt/mmc0/zrsocial"}) HOSTFS_mkdir(d, 0777);
  U_SOCIALDATAMNG_vSetCardPaths(0);
  if (!U_SOCIALDATAMNG_bHasZRSocialData()) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_started = s_bStart();
  (void)s_started;
  char path[64];
  snprintf(path, sizeof path, "/mnt/mmc0/zrsocial/%04X%04X.zrs", LIVEMAP_FUZZ_TILE_X, LIVEMAP_FUZZ_TILE_Y);
  s_vWrite(path, data, size);
  double n, w, s, e;
  U_SOCIALDATAMNG_XY2LatLong(&n, &w, 15, LIVEMAP_FUZZ_TILE_X, LIVEMAP_FUZZ_TILE_Y);
  U_SOCIALDATAMNG_XY2LatLong(&s, &e, 15, LIVEMAP_FUZZ_TILE_X + 1, LIVEMAP_FUZZ_TILE_Y + 1);
  static std::vector<double> lat(1000), lon(1000);
  static std::vector<float> dpt(1000), bt(1000);
  U_SOCIALDATAMNG_s32EnumerateTiles(s + 1e-9, n - 1e-9, w + 1e-9, e - 1e-9);
  S32 index = 0;
  while (U_SOCIALDATAMNG_bLoadNextTileFile(lat.data(), lon.data(), dpt.data(), bt.data(), &index, 1000)) {
  }
  if (index < 0 || index > 1000) std::abort();
  s_vEmpty("/mnt/mmc0/zrsocial/");
  s_vWrite("/mnt/mmc0/zrs1fuzz.zip", data, size);
  U_SOCIALDATAMNG_s32ScanSocialData();
  TOLVIN_DIR* root = FS_OpenDir("/mnt/mmc0/");
  char name[FS_NAME_SIZE];
  for (TOLVIN_DIRENT* d = root != nullptr ? FS_ReadDir(root) : nullptr; d != nullptr; d = FS_ReadDir(root)) {
    FS_DirEnt2Name(d, name);
    if (strcmp(name, "zrsocial") != 0 && strcmp(name, "zrdata") != 0) std::abort();  // written outside
  }
  if (root != nullptr) FS_CloseDir(root);
  s_vEmpty("/mnt/mmc0/zrsocial/");
  s_vEmpty("/mnt/mmc0/zrdata/");
  return 0;
}
