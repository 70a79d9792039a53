// Fakes of the lake-chart and vector-tile libraries and of the chart-select layer list.
#include "support/chart_source_fakes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "board/host/hostfs.h"
#include "core/fs_utils.h"

struct cl_instance_tag {
  std::string folder;
  ClPalette palette;
};
struct cl_enum_text_tag {
  int unused;
};
struct wex_file_tag {
  U32 part, version, build;
  char buildText[16];
};

namespace {

TEST_CHART_SOURCE_FAKES s_fakes;
cl_enum_text_tag s_enum{0};

void fSetHeap(void*, U32 size) {
  s_fakes.heapsSet++;
  s_fakes.u32LastHeapSize = size;
}
void fReleaseHeap(void** pp) {
  s_fakes.heapsReleased++;
  if (pp != nullptr) *pp = nullptr;
}
ClInstance fCreate(const char* folder, U32) {
  s_fakes.lastInstanceFolder = folder != nullptr ? folder : "";
  const std::string sub = s_fakes.lastInstanceFolder + "/shoalcft";
  if (FS_GetFileAttributes(sub.c_str()) != FS_ATTR_DIRECTORY) return nullptr;
  auto* i = new cl_instance_tag{s_fakes.lastInstanceFolder, {}};
  i->palette.nColorCount = 256;
  for (int k = 0; k < 256; k++) i->palette.colors[k] = ClColor{static_cast<U8>(k), static_cast<U8>(k), static_cast<U8>(k)};
  s_fakes.instancesCreated++;
  return i;
}
void fDestroy(ClInstance i) {
  s_fakes.instancesDestroyed++;
  delete i;
}
ClError fPalette(ClInstance i, ClPalette** pp) {
  *pp = i != nullptr ? &i->palette : nullptr;
  return 0;
}
ClError fRender(ClInstance, const ClRenderChartParams*, ClBitmap* b, ClAbortCallback abort, int) {
  for (int y = 0; y < b->iHeight; y++) {
    if (abort != nullptr && abort()) return 13;
    for (int x = 0; x < b->iWidth; x++) b->pData[y * b->iWidth + x] = static_cast<U8>(((x / 8 + y / 8) & 1) ? 255 : 0);
  }
  return 0;
}
double fClosest(double s) { return s * 2.0; }
int fBegin(ClInstance, double, double, double radius, double scale, ClEnumTextHandle* h) {
  s_fakes.lastRadius = radius;
  s_fakes.lastScale = scale;
  s_fakes.nextText = 0;
  *h = &s_enum;
  return s_fakes.texts.empty() ? 0 : 1;
}
int fNext(ClEnumTextHandle, char* buf, int len) {
  if (s_fakes.nextText >= s_fakes.texts.size()) return 0;
  std::snprintf(buf, static_cast<size_t>(len) + 1, "%s", s_fakes.texts[s_fakes.nextText++].c_str());
  return 1;
}
void fEnd(ClEnumTextHandle) {}
int fPilot(ClInstance, double, double, double scale, int, double, void*) {
  s_fakes.lastScale = scale;
  return 7;
}
ClError fCreatePath(ClInstance i, const char* folder, U32) {
  s_fakes.lastPath = folder != nullptr ? folder : "";
  if (i != nullptr) i->folder = s_fakes.lastPath;
  return 0;
}
int fCardName(const char*, char* name, int len) {
  std::snprintf(name, static_cast<size_t>(len) + 1, "%s", "FAKECARD");
  return 1;
}

bool s_bReadWex(const char* path, wex_file_tag* out) {
  FILE* f = HOSTFS_fopen(path, "rb");
  if (f == nullptr) return false;
  U8 b[16];
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (n < 4 || std::memcmp(b, "WEXF", 4) != 0) return false;
  if (out != nullptr) {
    if (n < 16) return false;
    auto u32 = [&b](int at) {
      return static_cast<U32>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24);
    };
    out->part = u32(4);
    out->version = u32(8);
    out->build = u32(12);
    std::snprintf(out->buildText, sizeof out->buildText, "%u", static_cast<unsigned>(out->build));
  }
  return true;
}
BOOLEAN fWexCheck(const char* path) { return s_bReadWex(path, nullptr) ? TRUE : FALSE; }
WexFileH fWexOpen(const char* path) {
  wex_file_tag w{};
  if (!s_bReadWex(path, &w)) return nullptr;
  return new wex_file_tag(w);
}
void fWexClose(WexFileH w) { delete w; }
U32 fWexMajor(WexFileH w) { return w->part; }
U32 fWexMinor(WexFileH w) { return w->version; }
const char* fWexBuild(WexFileH w) { return w->buildText; }

const TEST_CHART_LAYER* s_pLayer(U32 i) { return i < s_fakes.layers.size() ? &s_fakes.layers[i] : nullptr; }
U32 fNumRecords(void) { return static_cast<U32>(s_fakes.layers.size()); }
BOOLEAN fListLoaded(void) { return s_fakes.bListLoaded ? TRUE : FALSE; }
char* fCacheId(U32 i) {
  const TEST_CHART_LAYER* l = s_pLayer(i);
  return l != nullptr && !l->cacheId.empty() ? const_cast<char*>(l->cacheId.c_str()) : nullptr;
}
const char* fLayerId(U32 i) {
  const TEST_CHART_LAYER* l = s_pLayer(i);
  return l != nullptr ? l->layerId.c_str() : nullptr;
}
const char* fCardPath(U32 i) {
  const TEST_CHART_LAYER* l = s_pLayer(i);
  return l != nullptr ? l->cardPath.c_str() : nullptr;
}
S32 fCardType(U32 i) {
  const TEST_CHART_LAYER* l = s_pLayer(i);
  return l != nullptr ? l->eCardType : -1;
}
U32 fGrouping(U32 i) {
  const TEST_CHART_LAYER* l = s_pLayer(i);
  return l != nullptr ? l->u32Grouping : 0;
}
U32 fFirstOfType(S32 t) {
  for (U32 i = 0; i < s_fakes.layers.size(); i++) {
    if (s_fakes.layers[i].eCardType == t) return i;
  }
  return 0;
}
U32 fLakeGroups(void) { return s_fakes.u32LakeGroups; }
void fClosestLake(U32* b, S32* o) {
  *b = s_fakes.u32ClosestBase;
  *o = s_fakes.s32ClosestOverlay;
}
U32 fIndexFromCacheId(const char* id) {
  for (U32 i = 0; i < s_fakes.layers.size(); i++) {
    if (std::strncmp(s_fakes.layers[i].cacheId.c_str(), id, 8) == 0) return i;
  }
  return 0;
}
int s_nPath(const char* p) {
  if (p == nullptr) return 2;
  if (std::strncmp(p, "/mnt/mmc0", 9) == 0) return 0;
  if (std::strncmp(p, "/mnt/mmc1", 9) == 0) return 1;
  return 2;
}
BOOLEAN fHasRavick(void) { return s_fakes.bHasRavickData ? TRUE : FALSE; }
U32 fPart(const char* p) { return s_fakes.part[s_nPath(p)]; }
U32 fVersion(const char* p) { return s_fakes.version[s_nPath(p)]; }
U32 fSoftware(const char* p) { return s_fakes.software[s_nPath(p)]; }
U32 fCurrentPart(void) { return s_fakes.u32CurrentPart; }
U32 fInitUpdate(void) { return 0; }
U32 fUpdate(const char* p) {
  s_fakes.updates++;
  s_fakes.lastUpdatePath = p != nullptr ? p : "";
  return 0;
}

}  // namespace

TEST_CHART_SOURCE_FAKES& TEST_vInstallChartSourceFakes(void) {
  s_fakes = TEST_CHART_SOURCE_FAKES{};
  U_CHART_GENERIC_SEAMS seams{};
  seams.ClSetHeap = fSetHeap;
  seams.ClReleaseHeap = fReleaseHeap;
  seams.ClCreateInstance = fCreate;
  seams.ClDestroyInstance = fDestroy;
  seams.ClGetChartPalette = fPalette;
  seams.ClRenderChart = fRender;
  seams.ClAdjustToClosestScale = fClosest;
  seams.ClBeginEnumObjectsText = fBegin;
  seams.ClEnumNextObjectText = fNext;
  seams.ClEndEnumObjectsText = fEnd;
  seams.ClQSVPilotInit = fPilot;
  seams.ClCreatePath = fCreatePath;
  seams.ClChartCardName = fCardName;
  seams.WexFile_Check = fWexCheck;
  seams.WexFile_Open = fWexOpen;
  seams.WexFile_Close = fWexClose;
  seams.WexFile_PartNumberMajor = fWexMajor;
  seams.WexFile_PartNumberMinor = fWexMinor;
  seams.WexFile_BuildNumber = fWexBuild;
  seams.u32NumOfRecords = fNumRecords;
  seams.bIsListLoaded = fListLoaded;
  seams.pGetChartCacheID = fCacheId;
  seams.pGetLayerID = fLayerId;
  seams.pGetCardPath = fCardPath;
  seams.eGetCardTypeFromIndex = fCardType;
  seams.u32GetGroupingOfIndex = fGrouping;
  seams.u32FirstLayerOfType = fFirstOfType;
  seams.u32NumOfLakeGroups = fLakeGroups;
  seams.vFindClosestLake = fClosestLake;
  seams.u32IndexFromCacheID = fIndexFromCacheId;
  seams.bHasRavickData = fHasRavick;
  seams.u32GetRavickDataPartNumber = fPart;
  seams.u32GetRavickDataVersionNumber = fVersion;
  seams.u32GetRavickDataSoftwareNumber = fSoftware;
  seams.u32GetCurrentRavickDataPartNumber = fCurrentPart;
  seams.u32InitUpdateMapdata = fInitUpdate;
  seams.u32UpdateRavickEmbeddedData = fUpdate;
  U_CHART_GENERIC_vSetSeams(&seams);
  return s_fakes;
}
