// Doubles of the aerial photo overlay.
#include "support/chart_photo_fakes.h"

#include <algorithm>
#include <cstring>

#include "core/service/h_memory.h"
#include "chart/task/t_chart_seams.h"
#include "support/chart_seams_table.h"
#include "support/chart_writer.h"

namespace {

TEST_PHOTO_FAKES* s_pFakes = nullptr;

int Read(const char* pcName, IIT_IMAGE* pTarget, const IIT_RECT* pSource, const IIT_RECT* pRect) {
  const std::string path = pcName;
  s_pFakes->reads.push_back(TEST_PHOTO_READ{path, *pSource, *pRect, pTarget->width, pTarget->height});
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const COLOR c = TEST_PhotoColour(name);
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
      const S32 u = x - tx + sx, v = y - ty + sy;
      if (u < 0 || v < 0 || u >= pSource->width || v >= pSource->height) continue;
      reinterpret_cast<U16*>(pTarget->data)[static_cast<size_t>(y) * pTarget->width + x] =
          reinterpret_cast<const U16*>(pSource->data)[static_cast<size_t>(v) * pSource->width + u];
    }
  }
}

S32 ApId(S32) { return s_pFakes->nApChartId; }

char* Compose(S32, const char* pcName) {
  if (s_pFakes->unnamed.count(pcName) != 0) return nullptr;
  const std::string path = std::string("/mnt/mmc0/VENDOR/CHARTS/TOPDOWN/") + pcName;
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(path.size() + 1)));
  if (p != nullptr) std::memcpy(p, path.c_str(), path.size() + 1);
  return p;
}

void Tiles(CHART_3D_TILE_BOX* pBoxes, S32* pn) {
  *pn = static_cast<S32>(std::min<size_t>(s_pFakes->tiles.size(), CHART_3D_MAX_TILES));
  for (S32 i = 0; i < *pn; i++) pBoxes[i] = s_pFakes->tiles[static_cast<size_t>(i)];
}

// The doubles in the chart area's table and the chart task's own steps, or the real calls again.
void s_vSetDoubles(bool bOn) {
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.iitReadImage = bOn ? Read : nullptr;
  seams.itlRotateImage = bOn ? Rotate : nullptr;
  seams.T_CHART_3D_vGetTilesInCurrentDataset = bOn ? Tiles : nullptr;
  TEST_CHART_vApplySeams();
  static T_CHART_SEAMS s_own;
  s_own = T_CHART_Seams();
  s_own.U_CHART_CACHE_s32GetAPChartId = bOn ? ApId : U_CHART_CACHE_s32GetAPChartId;
  s_own.U_CHART_CACHE_pComposeAerialPhotoName = bOn ? Compose : U_CHART_CACHE_pComposeAerialPhotoName;
  T_CHART_vSetSeams(&s_own);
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
  w.put32(listAt, static_cast<U32>(w.here()));
  for (const TEST_PHOTO& p : photos) w.photo(p.left, p.bottom, p.right, p.top, p.resX, p.resY, p.upper, p.lower, p.name);
  w.link(0xFFFFFFFFu);
  return w.bytes;
}

COLOR TEST_PhotoColour(const std::string& name) {
  U32 h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return static_cast<COLOR>((h & 0xFFFE) | 1);
}

TEST_PHOTO_FAKES& TEST_PHOTO_vInstall(void) {
  static TEST_PHOTO_FAKES s_fakes;
  s_fakes = TEST_PHOTO_FAKES{};
  s_pFakes = &s_fakes;
  s_vSetDoubles(true);
  return s_fakes;
}

void TEST_PHOTO_vUninstall(void) {
  s_vSetDoubles(false);
  s_pFakes = nullptr;
}
