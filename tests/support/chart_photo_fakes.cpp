// Doubles of the aerial photo overlay.
#include "support/chart_photo_fakes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_cache.h"
#include "support/chart_seams_table.h"
#include "support/chart_writer.h"

namespace {

// Stands in for the image reader, the rotation and the 3D tile list, so that a test can see what
// was asked for and which photo reached which pixel. The doubles record into the object behind
// s_pFakes and take their tiles from it without a null check, so they may run only between install
// and uninstall. Photo lists are built in memory by TEST_PhotoFile, while the files put on disk
// hold only zeros and exist for the chart cache to open.
TEST_PHOTO_FAKES* s_pFakes = nullptr;

int Read(const char* pcName, IIT_IMAGE* pTarget, const IIT_RECT* pSource, const IIT_RECT* pRect) {
  const std::string path = pcName;
  s_pFakes->reads.push_back(TEST_PHOTO_READ{path, *pSource, *pRect, pTarget->width, pTarget->height});
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const COLOR c = TEST_PhotoColour(name);
  // The rectangle may hang over the target's edges, so only the overlap is filled: left -10 and
  // width 50 colour columns 0 to 39.
  for (S32 y = std::max(pRect->top, 0); y < std::min(pRect->top + pRect->height, pTarget->height); y++) {
    for (S32 x = std::max(pRect->left, 0); x < std::min(pRect->left + pRect->width, pTarget->width); x++) {
      reinterpret_cast<U16*>(pTarget->data)[static_cast<size_t>(y) * pTarget->width + x] = c;
    }
  }
  return 0;
}

void Rotate(const IIT_IMAGE* pSource, IIT_IMAGE* pTarget, S32 sx, S32 sy, S32 tx, S32 ty, float fAngle, int) {
  s_pFakes->nRotations++;
  s_pFakes->dAngle = fAngle;
  for (S32 y = 0; y < pTarget->height; y++) {
    for (S32 x = 0; x < pTarget->width; x++) {
      // Target point (tx, ty) shows source point (sx, sy) and the angle is only recorded: with sx
      // 100 and tx 60, target column 0 reads source column 40. Pixels that fall outside the source
      // keep their old value.
      const S32 u = x - tx + sx, v = y - ty + sy;
      if (u < 0 || v < 0 || u >= pSource->width || v >= pSource->height) continue;
      reinterpret_cast<U16*>(pTarget->data)[static_cast<size_t>(y) * pTarget->width + x] =
          reinterpret_cast<const U16*>(pSource->data)[static_cast<size_t>(v) * pSource->width + u];
    }
  }
}

void Tiles(CHART_3D_TILE_BOX* pBoxes, S32* pn) {
  *pn = static_cast<S32>(std::min<size_t>(s_pFakes->tiles.size(), CHART_3D_MAX_TILES));
  for (S32 i = 0; i < *pn; i++) pBoxes[i] = s_pFakes->tiles[static_cast<size_t>(i)];
}

// The doubles in the chart area's table, or the real calls again.
void s_vSetDoubles(bool bOn) {
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.iitReadImage = bOn ? Read : nullptr;
  seams.itlRotateImage = bOn ? Rotate : nullptr;
  seams.T_CHART_3D_vGetTilesInCurrentDataset = bOn ? Tiles : nullptr;
  TEST_CHART_vApplySeams();
}

// A few bytes at a unit path (the chart reader's hooks serve what the chart holds).
bool s_bWrite(const std::string& path) {
  char host[4096];
  if (!HOSTFS_bResolve(path.c_str(), host, sizeof host)) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out << std::string(64, '\0');
  return static_cast<bool>(out);
}

}  // namespace

std::vector<U8> TEST_PhotoFile(const std::vector<TEST_PHOTO>& photos) {
  TEST_ChartWriter w;
  w.start(0x1103EF70u);
  w.record(16, [](TEST_RecordBody& b) {
    for (U32 i = 0; i < 130; ++i) b.u8(0);
  });
  size_t listAt = 0;
  w.record(4, [](TEST_RecordBody& b) { b.u32(0); }, 0, -1, true, &listAt);
  // The list's offset is written as 0 and patched here, once the record is complete and the
  // position of the first photo is known.
  w.put32(listAt, static_cast<U32>(w.here()));
  for (const TEST_PHOTO& p : photos) w.photo(p.left, p.bottom, p.right, p.top, p.resX, p.resY, p.upper, p.lower, p.name);
  w.link(0xFFFFFFFFu);
  return w.bytes;
}

COLOR TEST_PhotoColour(const std::string& name) {
  U32 h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // The set low bit keeps a filled pixel apart from a zeroed one: a hash ending in 0x1234 gives
  // 0x1235.
  return static_cast<COLOR>((h & 0xFFFE) | 1);
}

S32 TEST_PHOTO_nOpenPhotoFile(bool bPhotos) {
  // Closing first lets the ids start again at 0, which the loop relies on when it expects file i
  // to get id i.
  U_CHART_CACHE_vCloseAllChartFiles();
  const struct {
    const char* path;
    CHART_FILETYPE eType;
  } files[] = {{"/mnt/mmc0/VENDOR/CHARTS/PHOTOS.NV2", CHART_FILETYPE_NV2}, {"/mnt/mmc0/VENDOR/CHARTS/PHOTOS.AP", CHART_FILETYPE_AP}};
  for (U32 i = 0; i < (bPhotos ? 2u : 1u); i++) {
    if (!s_bWrite(files[i].path) || U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, files[i].path, files[i].eType) != i) {
      std::fprintf(stderr, "photo fakes: %s not opened as chart id %u\n", files[i].path, static_cast<unsigned>(i));
      std::abort();
    }
  }
  U_CHART_CACHE_bSetupRederudiCharts();
  return U_CHART_CACHE_s32GetAPChartId(0);
}

TEST_PHOTO_FAKES& TEST_PHOTO_vInstall(void) {
  static TEST_PHOTO_FAKES s_fakes;
  // Every install reuses the one static object, so a reference from an earlier install stays valid
  // but sees its records emptied.
  s_fakes = TEST_PHOTO_FAKES{};
  s_pFakes = &s_fakes;
  s_vSetDoubles(true);
  return s_fakes;
}

void TEST_PHOTO_vUninstall(void) {
  // The doubles leave the table before the pointer is cleared, since they would dereference it.
  s_vSetDoubles(false);
  s_pFakes = nullptr;
}
