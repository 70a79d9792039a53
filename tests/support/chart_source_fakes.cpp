// Fakes of the lake-chart and vector-tile libraries, and the chart-select layer list a test writes.
#include "support/chart_seams_table.h"
#include "support/chart_source_fakes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "core/store/fs_utils.h"

// Backs the handle given by fCreate. The palette is part of the instance, so the pointer fPalette
// hands out ends with fDestroy.
struct cl_instance_tag {
  std::string folder;
  ClPalette palette;
};
struct cl_enum_text_tag {
  int unused;
};
// Backs the handle of an opened tile file. Holding buildText here lets fWexBuild return a pointer
// that lasts until fWexClose; 16 bytes hold the ten digits of the largest U32 and the terminator.
struct wex_file_tag {
  U32 part, version, build;
  char buildText[16];
  std::string description;
};

namespace {

// The one record all the fakes share. An install overwrites it in place, so a reference from an
// earlier install stays valid but its counters and settings start again.
TEST_CHART_SOURCE_FAKES s_fakes;
cl_enum_text_tag s_enum{0};

CL_BOOL fSetHeap(void*, U32 size) {
  s_fakes.heapsSet++;
  s_fakes.u32LastHeapSize = size;
  return 1;
}
void fReleaseHeap(void** pp) {
  s_fakes.heapsReleased++;
  if (pp != nullptr) *pp = nullptr;
}
// The folder is recorded before the check, so a refused opening still shows in lastInstanceFolder
// while instancesCreated stays the same. The instance belongs to the caller until fDestroy.
ClInstance fCreate(const char* folder, U32) {
  s_fakes.lastInstanceFolder = folder != nullptr ? folder : "";
  const std::string sub = s_fakes.lastInstanceFolder + "/shoalcft";
  if (FS_GetFileAttributes(sub.c_str()) != FS_ATTR_DIRECTORY) return nullptr;
  auto* i = new cl_instance_tag{s_fakes.lastInstanceFolder, {}};
  i->palette.nColorCount = 256;
  // Index k has all three components equal to k, so the checkerboard's indices 0 and 255 are the
  // darkest and lightest entries.
  for (int k = 0; k < 256; k++) i->palette.colors[k] = ClColor{static_cast<U8>(k), static_cast<U8>(k), static_cast<U8>(k)};
  s_fakes.instancesCreated++;
  return i;
}
void fDestroy(ClInstance i) {
  // Counted for a null handle too, unlike fWexClose, which counts real handles only.
  s_fakes.instancesDestroyed++;
  delete i;
}
ClError fPalette(ClInstance i, ClPalette** pp) {
  *pp = i != nullptr ? &i->palette : nullptr;
  return 0;
}
// The parameters are recorded before the answer is looked at, so lastParams is filled for a
// refused render as well.
ClError fRender(ClInstance, ClRenderChartParams* p, ClBitmap* b, ClAbortCallback abort, int) {
  s_fakes.renders++;
  if (p != nullptr) s_fakes.lastParams = *p;
  if (s_fakes.renderAnswer != 0) {
    // With a set answer of 13 the callback is called once and its result ignored; no set answer
    // other than 0 touches the bitmap.
    if (s_fakes.renderAnswer == 13 && abort != nullptr) abort();
    return s_fakes.renderAnswer;
  }
  for (int y = 0; y < b->iHeight; y++) {
    // Asked before each row: an abort at y = 3 leaves rows 0 to 2 of the buffer, the bottom of the
    // picture, already drawn.
    if (abort != nullptr && abort()) return 13;
    // Rows from the bottom up, as the library stores them: the checkerboard counts from the top.
    const int top = b->iHeight - 1 - y;
    // Squares are 8 pixels wide and high. At x = 8, top = 0 the sum is 1, giving 255; at x = 8,
    // top = 8 it is 2, giving 0. Rows are packed at iWidth bytes without padding.
    for (int x = 0; x < b->iWidth; x++) b->pData[y * b->iWidth + x] = static_cast<U8>(((x / 8 + top / 8) & 1) ? 255 : 0);
  }
  return 0;
}
double fClosest(double s) { return s * 2.0; }
// Starts the enumeration again from the first text. The position lives in the shared record, not
// behind the handle, so two enumerations cannot run side by side. With no texts the handle is set
// all the same and the result is 0.
int fBegin(ClInstance, double, double, double radius, double scale, ClEnumTextHandle* h) {
  s_fakes.lastRadius = radius;
  s_fakes.lastScale = scale;
  s_fakes.nextText = 0;
  *h = &s_enum;
  return s_fakes.texts.empty() ? 0 : 1;
}
int fNext(ClEnumTextHandle, char* buf, int len) {
  if (s_fakes.nextText >= s_fakes.texts.size()) return 0;
  // len counts characters without the terminator, so the buffer must have len + 1 bytes. With len
  // 3, "Buoy" arrives as "Buo".
  std::snprintf(buf, static_cast<size_t>(len) + 1, "%s", s_fakes.texts[s_fakes.nextText++].c_str());
  return 1;
}
void fEnd(ClEnumTextHandle) {}
// The caller's text buffer must have at least 32 bytes, and azimuth and deeper two entries each.
// The result is the address of the shared record, so it is never null.
void* fPilot(ClInstance, double, double, double scale, int, double, char* text, int* depth, int* azimuth, int* deeper,
             int*) {
  s_fakes.lastScale = scale;
  std::snprintf(text, 32, "12 feet");
  *depth = 12;
  azimuth[0] = 90;
  azimuth[1] = 270;
  deeper[0] = -1;
  deeper[1] = 1;
  return &s_fakes;
}
// Gives an existing instance a new folder without checking for "shoalcft" as fCreate does; a null
// folder is recorded as an empty path.
ClError fCreatePath(ClInstance i, const char* folder, U32) {
  s_fakes.lastPath = folder != nullptr ? folder : "";
  if (i != nullptr) i->folder = s_fakes.lastPath;
  return 0;
}
int fCardName(const char*, char* name, int len) {
  std::snprintf(name, static_cast<size_t>(len) + 1, "%s", "FAKECARD");
  return 1;
}

// Reads a tile file in two strengths. With a null out, the four signature bytes are enough; with a
// record to fill, the whole 16-byte header must be there. A 10-byte file beginning "WEXF"
// therefore passes fWexCheck, yet fWexOpen returns null.
bool s_bReadWex(const char* path, wex_file_tag* out) {
  FILE* f = HOSTFS_fopen(path, "rb");
  if (f == nullptr) return false;
  U8 b[16];
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::string description;
  // Continues where the header read stopped, at byte 16, and has to run before the file is closed.
  // The checks come after the close, so each way out from there leaves no open file.
  if (out != nullptr) {
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) description.append(chunk, got);
  }
  std::fclose(f);
  // The length test goes first, so that the comparison does not look at bytes the read left unset.
  if (n < 4 || std::memcmp(b, "WEXF", 4) != 0) return false;
  if (out != nullptr) {
    if (n < 16) return false;
    auto u32 = [&b](int at) {
      // Lowest byte first: 01 02 00 00 gives 513. The top byte is widened to U32 before its shift,
      // since a byte of 0x80 or more would not fit a signed int when shifted by 24.
      return static_cast<U32>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24);
    };
    out->part = u32(4);
    out->version = u32(8);
    out->build = u32(12);
    std::snprintf(out->buildText, sizeof out->buildText, "%u", static_cast<unsigned>(out->build));
    out->description = description;
  }
  return true;
}
BOOLEAN fWexCheck(const char* path) { return s_bReadWex(path, nullptr) ? TRUE : FALSE; }
// Only successful openings are counted, so wexOpens and wexCloses match when each handle was
// closed. The caller owns the handle.
WexFileH fWexOpen(const char* path) {
  wex_file_tag w{};
  if (!s_bReadWex(path, &w)) return nullptr;
  s_fakes.wexOpens++;
  return new wex_file_tag(w);
}
void fWexClose(WexFileH w) {
  if (w != nullptr) s_fakes.wexCloses++;
  delete w;
}
// The product is taken in 32 bits, so it is exact for builds up to 4294967 and wraps above that.
U32 fWexBuild1000(WexFileH w) { return w->build * 1000u; }
BOOLEAN fMetric(void) { return s_fakes.bMetric ? TRUE : FALSE; }

// The lists of the latest draw. The drawn instance points into them, so they have to live until
// fFreeLists or the next draw.
std::unique_ptr<TEST_WEX_LISTS> s_lists;
void fFindBoundaries(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  const S32 halfX = inst->Bitmap.iWidth / 2, halfY = inst->Bitmap.iHeight / 2;
  // A scale of zero or below counts as 1, which keeps the divisions below from dividing by zero.
  const S32 ppm = inst->nPixelsPerMMM > 0 ? inst->nPixelsPerMMM : 1;
  // The scale is pixels per 1048576 map units. A bitmap 400 wide at 200 pixels gives 200 x 1048576
  // / 200 = 1048576 units on each side of the centre. The product needs 64 bits: a half width of
  // 2048 already exceeds an S32.
  const S64 dx = static_cast<S64>(halfX) * 1048576 / ppm, dy = static_cast<S64>(halfY) * 1048576 / ppm;
  inst->nCenterXMM = inst->ptCenterMM.x;
  inst->nCenterYMM = inst->ptCenterMM.y;
  inst->nLeftEdgeMM = static_cast<S32>(inst->ptCenterMM.x - dx);
  inst->nRightEdgeMM = static_cast<S32>(inst->ptCenterMM.x + dx);
  inst->nBottomEdgeMM = static_cast<S32>(inst->ptCenterMM.y - dy);
  inst->nTopEdgeMM = static_cast<S32>(inst->ptCenterMM.y + dy);
}
void fDraw(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, BITMAP* bitmap) {
  s_fakes.wexDraws++;
  s_fakes.lastTheme = inst->themeName != nullptr ? inst->themeName : "";
  s_fakes.lastSoundings = inst->bSpotSoundingVisible;
  // Areas in two colours: water below the middle row, land above (rows of the buffer run from
  // the top).
  auto* px = reinterpret_cast<COLOR*>(bitmap->pBuffer);
  for (S32 row = 0; row < bitmap->pixels_high_full_screen; row++) {
    // The half is rounded down, so with 5 rows, rows 0 and 1 are land and rows 2 to 4 water.
    const COLOR c = row < bitmap->pixels_high_full_screen / 2 ? TEST_WEX_LAND : TEST_WEX_WATER;
    for (U32 x = 0; x < bitmap->__u32PixelWidthOfBuffer; x++) px[static_cast<size_t>(row) * bitmap->__u32PixelWidthOfBuffer + x] = c;
  }
  // Replaces the lists of the draw before, ending the pointers an instance may still hold from it.
  // Without an open file the description is empty, which gives the three standard styles and no
  // items.
  s_lists = std::make_unique<TEST_WEX_LISTS>(TEST_WexParse(inst->wexFile != nullptr ? inst->wexFile->description : ""));
  // Takes addresses inside the lists, so it follows their move into storage that outlives this
  // call.
  TEST_WexAttach(*s_lists, inst);
}
void fFreeLists(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  s_fakes.wexFrees++;
  s_lists.reset();
  // The pointers and counts are cleared along with the lists, otherwise the instance would point
  // at freed storage.
  inst->textStyles = nullptr;
  inst->renderItems = nullptr;
  inst->nTextStyleCount = inst->nRenderItemCount = 0;
}

// Two query items of three attributes each.
struct QUERY {
  // Items point into attributes and texts, and attributes into texts, so those two must not grow
  // or move while a query is held.
  std::vector<RavickQueryItem> items;
  std::vector<RavickQueryItemAttribute> attributes;
  std::vector<std::string> texts;
};
std::unique_ptr<QUERY> s_query;
void fChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, double lat, double lon, int radius) {
  s_fakes.wexQueries++;
  s_fakes.lastQueryPixelsPerMMM = inst->nPixelsPerMMM;
  s_fakes.lastQueryRadius = radius;
  s_query = std::make_unique<QUERY>();
  QUERY& q = *s_query;
  // Seven strings per item: its name, then three pairs of title and value. Item k starts at k * 7;
  // for k = 1, a = 1 the title is entry 10, "Depth", and the value entry 11, "2.5 m".
  q.texts = {"Buoy", s_fakes.queryTitle, "Red", "Depth", "4.0 m", "", "no title",
             "Wreck", s_fakes.queryTitle, "Dry", "Depth", "2.5 m", "", "charted 1990"};
  // Sized once before the loop, because each item keeps the address of its first attribute.
  q.attributes.resize(6);
  for (int k = 0; k < 2; k++) {
    for (int a = 0; a < 3; a++) {
      q.attributes[k * 3 + a] = RavickQueryItemAttribute{q.texts[k * 7 + 1 + a * 2].data(), q.texts[k * 7 + 2 + a * 2].data()};
    }
    // The second item lies 0.001 degrees further north and west, and its number 4.0 - 1.5 = 2.5
    // agrees with its "2.5 m" text.
    q.items.push_back(RavickQueryItem{q.texts[k * 7].data(), TEST_WexIcon(), lat + k * 0.001, lon - k * 0.001,
                                      4.0f - 1.5f * k, 3, &q.attributes[k * 3]});
  }
  inst->nQueryItemCount = 2;
  // Taken after the last push_back, which could have moved the items.
  inst->queryItems = q.items.data();
}
void fFreeChartInfo(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  s_fakes.wexQueryFrees++;
  s_query.reset();
  inst->nQueryItemCount = 0;
  inst->queryItems = nullptr;
}

U32 fWexMajor(WexFileH w) { return w->part; }
U32 fWexMinor(WexFileH w) { return w->version; }
const char* fWexBuild(WexFileH w) { return w->buildText; }

}  // namespace

// Starts from a default record, so a test sets its texts, answers and titles after this call, not
// before.
TEST_CHART_SOURCE_FAKES& TEST_vInstallChartSourceFakes(void) {
  s_fakes = TEST_CHART_SOURCE_FAKES{};
  TEST_CHART_Seams().ClSetHeap = fSetHeap;
  TEST_CHART_Seams().ClReleaseHeap = fReleaseHeap;
  TEST_CHART_Seams().ClCreateInstance = fCreate;
  TEST_CHART_Seams().ClDestroyInstance = fDestroy;
  TEST_CHART_Seams().ClGetChartPalette = fPalette;
  TEST_CHART_Seams().ClRenderChart = fRender;
  TEST_CHART_Seams().ClAdjustToClosestScale = fClosest;
  TEST_CHART_Seams().ClBeginEnumObjectsText = fBegin;
  TEST_CHART_Seams().ClEnumNextObjectText = fNext;
  TEST_CHART_Seams().ClEndEnumObjectsText = fEnd;
  TEST_CHART_Seams().ClQSVPilotInit = fPilot;
  TEST_CHART_Seams().ClCreatePath = fCreatePath;
  TEST_CHART_Seams().ClChartCardName = fCardName;
  TEST_CHART_Seams().WexFile_Check = fWexCheck;
  TEST_CHART_Seams().WexFile_Open = fWexOpen;
  TEST_CHART_Seams().WexFile_Close = fWexClose;
  TEST_CHART_Seams().WexFile_PartNumberMajor = fWexMajor;
  TEST_CHART_Seams().WexFile_PartNumberMinor = fWexMinor;
  TEST_CHART_Seams().WexFile_BuildNumber = fWexBuild;
  TEST_CHART_Seams().IsSoundmeshMetric = fMetric;
  TEST_CHART_Seams().WexFile_BuildNumberTimes1000 = fWexBuild1000;
  TEST_CHART_Seams().WexFile_FindBoundaries = fFindBoundaries;
  TEST_CHART_Seams().WexFile_DrawPolygonsAndLines = fDraw;
  TEST_CHART_Seams().WexFile_FreeLists = fFreeLists;
  TEST_CHART_Seams().WexFile_ChartInfo = fChartInfo;
  TEST_CHART_Seams().WexFile_FreeChartInfo = fFreeChartInfo;
  TEST_CHART_vApplySeams();
  TEST_vChartLayerList({});
  return s_fakes;
}

// Stops the program when a record cannot be reserved or a cache id or path does not fit, so a test
// does not go on with a shortened one.
void TEST_vChartLayerList(const std::vector<TEST_CHART_LAYER>& layers) {
  U_CHART_GENERIC_vResetLayerLists();
  const U32 n = static_cast<U32>(layers.size());
  if (n > 0 && !U_CHART_GENERIC_bReserveRecords(n)) {
    std::fprintf(stderr, "chart source fakes: no room for %u layer records\n", static_cast<unsigned>(n));
    std::abort();
  }
  LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  U32 groups = 0;
  for (U32 i = 0; i < n; i++) {
    const TEST_CHART_LAYER& l = layers[i];
    LAYERITEM& r = list->pRecord[i];
    r = LAYERITEM{};
    // Equality is refused too, as the terminator needs a byte: an array of 4 takes three
    // characters.
    if (l.cacheId.size() >= sizeof r.cCacheID || l.cardPath.size() >= sizeof r.cPath) {
      std::fprintf(stderr, "chart source fakes: layer %u does not fit a record\n", static_cast<unsigned>(i));
      std::abort();
    }
    U_CHART_GENERIC_vCopyText(r.cCacheID, sizeof r.cCacheID, l.cacheId.c_str());
    U_CHART_GENERIC_vCopyText(r.cLayerType, sizeof r.cLayerType, l.layerId.c_str());
    U_CHART_GENERIC_vCopyText(r.cPath, sizeof r.cPath, l.cardPath.c_str());
    r.eCardType = l.eCardType;
    r.u32Grouping = l.u32Grouping;
    r.u32GroupDisplayType = 1;
    // One more than the highest grouping, not the number of different ones: groupings 0 and 3 give
    // 4 groups.
    groups = std::max(groups, l.u32Grouping + 1);
  }
  list->u32NumRecords = n;
  list->u32NumGroups = groups;
  // Raised last, once the records and both counts are in place.
  list->bIsLoaded = TRUE;
}

void TEST_vChartLayerListLoaded(bool bLoaded) { U_CHART_GENERIC_pLayerList()->bIsLoaded = bLoaded ? TRUE : FALSE; }

void TEST_vChartLayerListReset(void) { U_CHART_GENERIC_vResetLayerLists(); }

ICON* TEST_WexIcon(void) {
  // Form 1: two pixels a byte, rows from the top; colour index 4 throughout.
  static const U8 pixels[12] = {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44};
  // Six pixels at two a byte make 3 bytes a row, 12 for the four rows. The icon is static, so
  // items and queries share one pointer that stays valid.
  static ICON icon{pixels, nullptr, 6, 4, ICON_UNPADDED_BUFFERS};
  return &icon;
}

std::vector<U8> TEST_WexFileBytes(U32 u32Part, U32 u32Version, U32 u32Build, const std::string& description) {
  std::vector<U8> b = {'W', 'E', 'X', 'F'};
  for (U32 v : {u32Part, u32Version, u32Build}) {
    // Lowest byte first, the order s_bReadWex puts together again.
    for (int k = 0; k < 4; k++) b.push_back(static_cast<U8>(v >> (8 * k)));
  }
  b.insert(b.end(), description.begin(), description.end());
  return b;
}

// Turns the description into lists without setting the items' pointers. Texts, depths and offsets
// are kept as indices because their vectors still grow here and would move; TEST_WexAttach makes
// pointers of them afterwards.
TEST_WEX_LISTS TEST_WexParse(const std::string& description) {
  TEST_WEX_LISTS l;
  auto style = [](int family, U8 size, COLOR colour) {
    RavickTextStyle t{};
    t.fontFamily = static_cast<RavickFontFamilyType>(family);
    t.uSize = size;
    t.textColor = colour;
    return t;
  };
  l.styles = {style(0, 2, 0xF800), style(1, 5, 0x001F), style(7, 3, 0x07E0)};
  std::istringstream lines(description);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    if (!(in >> kind)) continue;
    if (kind == "style") {
      long index = 0, family = 0, size = 0, just = 0, h = 0, v = 0, upper = 0, outline = 0, background = 0;
      unsigned long colour = 0;
      // The numbers are read as long because extraction into a U8 would take a single character,
      // "5" as its character code. Hex starts just before the colour, so the others stay decimal.
      if (!(in >> index >> family >> size >> just >> h >> v >> upper >> outline >> background >> std::hex >> colour)) continue;
      // An index equal to the size is let through because it appends: with three styles, 3 adds
      // one and 4 is skipped.
      if (index < 0 || index > static_cast<long>(l.styles.size())) continue;
      RavickTextStyle t = style(static_cast<int>(family), static_cast<U8>(size), static_cast<COLOR>(colour));
      t.textJustification = static_cast<RavickTextJustificationType>(just);
      t.horizontalOffset = static_cast<S8>(h);
      t.verticalOffset = static_cast<S8>(v);
      t.upperCase = static_cast<U8>(upper);
      t.uOutlineThickness = static_cast<U8>(outline);
      t.outlineColor = 0xFFFF;
      t.uBackground = static_cast<U8>(background);
      t.backgroundColor = 0x8410;
      if (index == static_cast<long>(l.styles.size())) l.styles.push_back(t); else l.styles[static_cast<size_t>(index)] = t;
      continue;
    }
    const bool bTwo = kind == "line" || kind == "contour";
    const bool bDepth = kind == "sounding" || kind == "contour";
    if (!bTwo && kind != "point" && kind != "icon" && kind != "sounding") continue;
    std::string styleText, flags;
    long c[4] = {};
    // FLAGS is a word of its own, so an item without flags needs the "-"; left out, the first
    // coordinate would be taken as the flags.
    if (!(in >> styleText >> flags >> c[0] >> c[1])) continue;
    if (bTwo && !(in >> c[2] >> c[3])) continue;
    RavickRenderItem item{};
    // The index is not looked up here, so an item may use a style that a later line defines.
    item.uTextStyleIndex = styleText == "-" ? RAVICK_NO_TEXT_STYLE : static_cast<U32>(std::strtoul(styleText.c_str(), nullptr, 10));
    item.bRenderThisItem = flags.find('r') != std::string::npos;
    item.bLinkTextAndIcon = flags.find('l') != std::string::npos;
    if (kind == "icon" || flags.find('i') != std::string::npos) item.icon = TEST_WexIcon();
    std::vector<POINT> pts = {POINT{static_cast<S32>(c[0]), static_cast<S32>(c[1])}};
    if (bTwo) pts.push_back(POINT{static_cast<S32>(c[2]), static_cast<S32>(c[3])});
    // "0" clears the count only; the points are still stored, so the item's point pointer is set
    // all the same.
    item.nPoints = flags.find('0') != std::string::npos ? 0 : static_cast<U32>(pts.size());
    std::string rest;
    // Drops the blanks before the rest but keeps those inside it, so a text may have several
    // words.
    std::getline(in >> std::ws, rest);
    int text = -1, depth = -1, offset = -1;
    if (bDepth) {
      char* end = nullptr;
      const float d = std::strtof(rest.c_str(), &end);
      // If strtof consumed nothing, as for "-", the item has no depth; "0" is a number and does
      // store one.
      if (end != rest.c_str()) {
        depth = static_cast<int>(l.depths.size());
        l.depths.push_back(d);
      }
    } else if (!rest.empty() && rest != "-") {
      text = static_cast<int>(l.texts.size());
      l.texts.push_back(rest);
    }
    if (flags.find('o') != std::string::npos) {
      offset = static_cast<int>(l.offsets.size());
      l.offsets.push_back(POINT{2, 3});
    }
    // These five lists grow together, one entry per accepted item, so that index i means the same
    // item in all of them.
    l.items.push_back(item);
    l.points.push_back(pts);
    l.textOf.push_back(text);
    l.depthOf.push_back(depth);
    l.offsetOf.push_back(offset);
  }
  return l;
}

// The lists must stay alive and unchanged in size while the instance uses them, since it receives
// addresses within their vectors and no copies.
void TEST_WexAttach(TEST_WEX_LISTS& l, U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  for (size_t i = 0; i < l.items.size(); i++) {
    RavickRenderItem& item = l.items[i];
    item.ptLocationBitmap = l.points[i].data();
    item.text = l.textOf[i] >= 0 ? l.texts[static_cast<size_t>(l.textOf[i])].data() : nullptr;
    item.depth = l.depthOf[i] >= 0 ? &l.depths[static_cast<size_t>(l.depthOf[i])] : nullptr;
    item.ptOffsetInPixel = l.offsetOf[i] >= 0 ? &l.offsets[static_cast<size_t>(l.offsetOf[i])] : nullptr;
  }
  inst->nTextStyleCount = static_cast<U32>(l.styles.size());
  inst->textStyles = l.styles.data();
  inst->nRenderItemCount = static_cast<U32>(l.items.size());
  inst->renderItems = l.items.data();
}
