// The lake-chart lake list.
#include "chart/sources/u_chart_generic_lakes.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "board/navmath/u_nav_geometry.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_sfs.h"
#include "core/store/fs_utils.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"

namespace {

// Each line buffer gets one byte more, for the terminator. U_CHART_GENERIC_bNextLine drops what
// exceeds it but still reads to the line end, so the rest of a long line is not taken for the next
// lake.
constexpr U32 LINE_CHARS = 255;
constexpr U32 INFO_CHARS = 80;

// Guarded by RES_CHART_GENERIC. bIsLoaded turns TRUE with the first lake added, so a load that
// finds none leaves it FALSE. Growing or reloading may move pRecord, which ends the life of
// pointers into it.
struct {
  BOOLEAN bIsLoaded;
  U32 u32NumRecords;
  SFLakeListItem* pRecord;
} s_SFLakeList{};

// RES_CHART_GENERIC around a read of the list (nestable).
struct GenericLock {
  GenericLock() { L_MUTEX_LockWait(RES_CHART_GENERIC); }
  ~GenericLock() { L_MUTEX_Unlock(RES_CHART_GENERIC); }
  GenericLock(const GenericLock&) = delete;
  GenericLock& operator=(const GenericLock&) = delete;
};

// Resizes to exactly u32Count records. The byte count is checked as size_t before it is narrowed
// for the pool call. On refusal neither pRecord nor the count is changed here, so the caller loses
// one lake and not the list.
bool s_bGrow(U32 u32Count) {
  const size_t bytes = static_cast<size_t>(u32Count) * sizeof(SFLakeListItem);
  if (u32Count == 0) return true;
  if (bytes > H_MEMORY_MAX_BLOCK) {
    log_me("[%d]%s: %u lakes do not fit", __LINE__, __func__, static_cast<unsigned>(u32Count));
    return false;
  }
  void* p = H_MEMORY_pvRealloc(s_SFLakeList.pRecord, static_cast<U32>(bytes));
  if (p == nullptr) return false;
  s_SFLakeList.pRecord = static_cast<SFLakeListItem*>(p);
  return true;
}

// The count rises after the growth succeeded. The new slot holds undefined bytes until the parser
// clears it, so nothing may read it before that call.
void s_vAdd(const char* pcLine) {
  if (!s_bGrow(s_SFLakeList.u32NumRecords + 1)) return;
  SFLakeListItem& lake = s_SFLakeList.pRecord[s_SFLakeList.u32NumRecords++];
  U_CHART_GENERIC_vParseLakeLine(pcLine, &lake);
  s_SFLakeList.bIsLoaded = TRUE;
}

// Type 0 answers only while the lake-chart library draws the charts.
bool s_bLakeChart(void) { return U_CHART_GENERIC_eGetChartSourceMode() == CSM_SHOALCRAFT; }

// The one gate of the type 0 accessors: null for a foreign chart source, an empty list or an index
// past the end. Callers hold GenericLock while they use the record.
const SFLakeListItem* s_pLake(U32 u32Index) {
  if (!s_bLakeChart() || !s_SFLakeList.bIsLoaded || u32Index >= s_SFLakeList.u32NumRecords) return nullptr;
  return &s_SFLakeList.pRecord[u32Index];
}

// Text up to the next tab, cut to uSize - 1 characters; the position behind the tab.
const char* s_pcField(const char* p, char* pcOut, size_t uSize) {
  // The cut affects the copy and not the position: of a 70-character field with uSize 64, 63
  // characters are kept and the result still points behind the tab. Without a tab it points at the
  // terminator, so later fields read as empty.
  const size_t n = std::strcspn(p, "\t");
  std::snprintf(pcOut, uSize, "%.*s", static_cast<int>(n < uSize ? n : uSize - 1), p);
  return p[n] == '\t' ? p + n + 1 : p + n;
}

}  // namespace

// Starts from a cleared item, so values absent at the end of a line stay 0. "Long
// Lake\tPolk\t45.5\t-93.2\t2048\t600\t310\tQD1" gives width 2048, height 600, 310 acres and
// bSondrel TRUE.
void U_CHART_GENERIC_vParseLakeLine(const char* pcLine, SFLakeListItem* pItem) {
  *pItem = SFLakeListItem{};
  const char* p = s_pcField(pcLine, pItem->cLakeName, sizeof pItem->cLakeName);
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') p++;
  p = s_pcField(p, pItem->cCounty, sizeof pItem->cCounty);
  double lat = 0, lon = 0;
  int width = 0, height = 0, acres = 0;
  char mark[16] = {};
  // The result counts the leading values converted, as sscanf stops at the first that fails. Each
  // field below is stored when the count reaches it.
  const int n = std::sscanf(p, " %lf %lf %d %d %d %15[^\t]", &lat, &lon, &width, &height, &acres, mark);
  // %lf also accepts "nan" and "inf", which would otherwise reach the position accessors.
  if (n >= 1 && std::isfinite(lat)) pItem->dLat = lat;
  if (n >= 2 && std::isfinite(lon)) pItem->dLon = lon;
  if (n >= 3) pItem->u32Width = static_cast<U32>(width);
  if (n >= 4) pItem->u32Height = static_cast<U32>(height);
  if (n >= 5) pItem->u32Acres = static_cast<U32>(acres);
  pItem->bSondrel = n >= 6 && std::strncmp(mark, "QD", 2) == 0 ? TRUE : FALSE;
}

// The extent is measured against 1024 by 600 and the tighter side decides: 2048 by 600 gives
// max(1, 2) * 723.968 = 1447.936, cut to 1447 before the logarithm.
S32 U_CHART_GENERIC_s32ScaleOfExtent(U32 u32Width, U32 u32Height) {
  const double h = u32Height / 600.0, w = u32Width / 1024.0;
  double v = (h > w ? h : w) * 723.968;
  // Converting a double outside the S32 range is undefined. A width of 4294967295 would give about
  // 3.04e9.
  if (v > 2147483647.0) v = 2147483647.0;
  const S32 n = static_cast<S32>(v);
  S32 step = U_NAV_nIntLog2(n) + 4;
  if (step < 8) step = 8;
  if (step > 31) step = 31;
  return step;
}

// Needs the layer list built first, as its groups and paths steer the search. The old lakes are
// dropped before that list is looked at, so without groups the result is an empty list, also
// reported as TRUE.
BOOLEAN U_CHART_GENERIC_bLoadSFLakeList(void) {
  // The accessors may run on the navigation task's dialogs while the list is rebuilt: the
  // rebuild holds their resource, so that none of them reads records that move.
  GenericLock lock;
  H_MEMORY_vFree(s_SFLakeList.pRecord);
  s_SFLakeList.pRecord = nullptr;
  s_SFLakeList.u32NumRecords = 0;
  s_SFLakeList.bIsLoaded = FALSE;
  const LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  if (!list->bIsLoaded || list->u32NumGroups == 0) return TRUE;
  U32 from = 0;
  for (U32 g = 0; g < list->u32NumGroups; g++) {
    // The first record of the group whose folder holds a lake list; a group without one leaves
    // the walk where it was, so that the groups behind it are still found.
    std::string path;
    // The search resumes behind the last hit, so it relies on the groups' records standing in
    // ascending group order.
    U32 i = from;
    for (; i < list->u32NumRecords; i++) {
      if (list->pRecord[i].u32Grouping != g) continue;
      // No separator is added, so cPath must end in a slash.
      path = std::string(list->pRecord[i].cPath) + "shoalcft/lakelist.txt";
      if (FS_GetFileAttributes(path.c_str()) != FS_ATTR_MISSING) break;
    }
    if (i >= list->u32NumRecords) continue;
    from = i + 1;
    FILE* f = HOSTFS_fopen(path.c_str(), "rbe");
    if (f == nullptr) continue;
    char line[LINE_CHARS + 1];
    // The first line is a header and is dropped; an empty file fails here and adds nothing.
    const bool bHeader = U_CHART_GENERIC_bNextLine(f, line, sizeof line) != FALSE;
    if (bHeader && list->pRecord[i].eCardType == LK_MAPWRIGHT) {
      // A chart-select lake folder describes its own lake only.
      if (U_CHART_GENERIC_bNextLine(f, line, sizeof line)) s_vAdd(line);
    } else if (bHeader) {
      while (U_CHART_GENERIC_bNextLine(f, line, sizeof line)) s_vAdd(line);
    }
    std::fclose(f);
  }
  log_me("[%d]%s: %u lakes", __LINE__, __func__, static_cast<unsigned>(s_SFLakeList.u32NumRecords));
  return TRUE;
}

// Other types are answered before the lock is taken, so it does not cover the fishing-area list.
U32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(U32 u32Type) {
  if (u32Type != 0) return U_SFS_u32NumberOfRecords();
  GenericLock lock;
  return s_bLakeChart() && s_SFLakeList.bIsLoaded ? s_SFLakeList.u32NumRecords : 0;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index, U32 u32Type) {
  if (u32Type != 0) return U_SFS_bIsRecordValid(u32Index);
  GenericLock lock;
  return s_pLake(u32Index) != nullptr ? TRUE : FALSE;
}

// The name points into the list and the lock ends with the return, so it must not be kept across a
// reload.
const char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index, U32 u32Type) {
  if (u32Type != 0) return U_SFS_pGetLakeName(u32Index);
  GenericLock lock;
  const SFLakeListItem* lake = s_pLake(u32Index);
  return lake != nullptr ? lake->cLakeName : nullptr;
}

BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index) {
  GenericLock lock;
  const SFLakeListItem* lake = s_pLake(u32Index);
  return lake != nullptr ? lake->bSondrel : FALSE;
}

// The static buffer is overwritten by the next call. The longest text, 63 county characters plus "
// County", fits its 80 bytes.
const char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index) {
  static char s_cInfo[INFO_CHARS];
  GenericLock lock;
  s_cInfo[0] = '\0';
  const SFLakeListItem* lake = s_pLake(u32Index);
  if (lake == nullptr) return s_cInfo;
  if (lake->u32Acres > 0) std::snprintf(s_cInfo, sizeof s_cInfo, "%s County", lake->cCounty);
  else std::snprintf(s_cInfo, sizeof s_cInfo, "%s", lake->cCounty);
  return s_cInfo;
}

// Has its own buffer, so the text of Info1 survives this call. A lake without acreage gives an
// empty text.
const char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index) {
  static char s_cInfo[INFO_CHARS];
  GenericLock lock;
  s_cInfo[0] = '\0';
  const SFLakeListItem* lake = s_pLake(u32Index);
  if (lake == nullptr || lake->u32Acres == 0) return s_cInfo;
  const double acres = lake->u32Acres;
  if (lake->bSondrel) std::snprintf(s_cInfo, sizeof s_cInfo, "Hi-Def Sondrel, %.0f Acres", acres);
  else std::snprintf(s_cInfo, sizeof s_cInfo, "%.0f Acres", acres);
  return s_cInfo;
}

// 0 also stands for "no such lake"; U_CHART_GENERIC_bLakeListIsRecordValid tells the two apart.
double U_CHART_GENERIC_dLakeListGetLatitude(U32 u32Index) {
  GenericLock lock;
  const SFLakeListItem* lake = s_pLake(u32Index);
  return lake != nullptr ? lake->dLat : 0;
}

double U_CHART_GENERIC_dLakeListGetLongitude(U32 u32Index) {
  GenericLock lock;
  const SFLakeListItem* lake = s_pLake(u32Index);
  return lake != nullptr ? lake->dLon : 0;
}

// Two fallbacks: 0 when the lake-chart library is not the source, 8, the smallest step, for an
// index without a lake.
S32 U_CHART_GENERIC_s32LakeListGetChartScale(U32 u32Index) {
  GenericLock lock;
  if (!s_bLakeChart()) return 0;
  const SFLakeListItem* lake = s_pLake(u32Index);
  return lake != nullptr ? U_CHART_GENERIC_s32ScaleOfExtent(lake->u32Width, lake->u32Height) : 8;
}

// Unlike the dialog accessors, this and U_CHART_GENERIC_pGetLake take no lock and do not look at
// the chart source.
U32 U_CHART_GENERIC_u32LakeCount(void) { return s_SFLakeList.bIsLoaded ? s_SFLakeList.u32NumRecords : 0; }
const SFLakeListItem* U_CHART_GENERIC_pGetLake(U32 u32Index) {
  return s_SFLakeList.bIsLoaded && u32Index < s_SFLakeList.u32NumRecords ? &s_SFLakeList.pRecord[u32Index] : nullptr;
}
