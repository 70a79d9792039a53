// Benchmarks of the fishing-area search engine on generated lakes (tests/support/sfs_lake_card:
// a bowl with a point and a cove) written into a board folder:
//
// - the card load (inflation into the cache, the copies, the lake information and the cache
//   load) of a 2000 x 2000 lake, beside zlib's uncompress of the same stream in memory;
// - a species and an advanced search over it, beside a plain sequential read of its cell file;
// - the result overlay into a 1024 x 600 chart image at scales 12 (squares) and 13 (markers),
//   beside the 100 ms frame ("frame_ms");
// - UTM conversions per second, both directions;
// - one frame of the prediction menu's layer (287) with an open popup of 12 entries and with the
//   preset flyout's third-level list, beside the 100 ms frame, and the build of the Options and
//   Advanced tabs done at the task's start.
// The 6000 x 6000 lake (576 MB of cells, some 2 GB while it is generated) is added with
// TOLVIN_BENCH_SFS_LARGE=1. They report; they never fail.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "fishing/fishing_seams.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_overlay.h"
#include "fishing/sfs_utm.h"
#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/raster/g_buffers.h"
#include "support/sfs_lake_card.h"

#include "bench_check.h"

namespace {

// Only reported as the "frame_ms" counter beside the measured time; no benchmark compares against
// it or stops on it.
constexpr double kFrameMs = 100.0;

// One generated lake as the benchmarks share it. After lakeOf() the description has no cells left;
// archive holds the compressed stream, and cellBytes keeps the uncompressed size that throughput
// is computed from.
struct Lake {
  SFSCARD_LAKE lake;
  std::vector<U8> archive;
  size_t cellBytes = 0;
};

// Runs its body once per process, however many lakes are asked for. TOLVIN_BOARD has to be in the
// environment before the host file system reads its settings and starts, and the mutexes and the
// database come after that.
void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  // mkdtemp writes the generated suffix over the six X characters, so this must be a writable
  // array and not a pointer to a literal.
  char board[] = "/tmp/bench_sfs_XXXXXX";
  if (mkdtemp(board) == nullptr) std::abort();
  // The last argument replaces a value inherited from the shell, so the run works in its own
  // temporary folder.
  setenv("TOLVIN_BOARD", board, 1);
  // The exit handler is a lambda without captures and can reach only static storage, while the
  // array above is gone when this function returns. The string is constructed before the handler
  // is registered, so at exit the handler runs first and still finds it alive.
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  MUTEX_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
}

// Builds a lake on the first request for its size and returns the stored one afterwards, so
// generation stays outside the timed loops. The reference stays valid when other sizes are added,
// because std::map does not move its elements.
const Lake& lakeOf(int size) {
  static std::map<int, Lake> s_lakes;
  setUp();
  auto it = s_lakes.find(size);
  if (it != s_lakes.end()) return it->second;
  Lake& l = s_lakes[size];
  // Size 200 gives folder "b200" and name "Bench 200". The menu setup below returns these same
  // texts from its seams, so a change here must be made there too.
  l.lake.folder = "b" + std::to_string(size);
  l.lake.name = "Bench " + std::to_string(size);
  l.lake.width = l.lake.height = size;
  SFSCARD_vBowl(&l.lake, 60);
  std::vector<U8> cells = SFSCARD_CellFile(l.lake.cells);
  // Taken from the uncompressed file: at 16 bytes a record, 2000 x 2000 cells make 64,000,000
  // bytes.
  l.cellBytes = cells.size();
  l.archive = SFSCARD_Archive(cells, size, size);
  // The cells are needed only to make the archive. clear() alone would keep the capacity, which
  // matters for the large lake, and the empty vector is also what makes the copy below cheap and
  // free of cells.
  l.lake.cells.clear();
  l.lake.cells.shrink_to_fit();
  char host[4096];
  HOSTFS_bResolve("/usr/tolvin/qbtest", host, sizeof host);
  SFSCARD_LAKE files = l.lake;
  SFSCARD_vWriteLake(host, files);  // no cells: the archive is written next
  SFSCARD_vWriteFile(std::string(host) + "/" + l.lake.folder + "/data.qb", l.archive);
  return l;
}

// Used both as the timed work of the card load and as preparation for the searches, the plain read
// and the overlay. Those call it each time because an earlier benchmark may have left a lake of
// another size loaded. A failed load ends the process, so no time is reported for a lake that is
// not there.
void loadLake(const Lake& l) {
  if (!Sfs_LoadLakeData("/usr/tolvin/qbtest", l.lake.folder.c_str(), l.lake.name.c_str())) std::abort();
}

// Each timed pass is one whole load call. The block before the loop first shows that a load leaves
// a non-empty cell file behind.
void BM_CardLoad(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  {
    // Once before timing: the load inflates the whole cell file into the cache.
    BENCH_vRequire(Sfs_LoadLakeData("/usr/tolvin/qbtest", l.lake.folder.c_str(), l.lake.name.c_str()), "the lake did not load");
    // The folder name appears twice: lake 2000 gives /usr/tolvin/qbresult/b2000/b2000.dec.
    const std::string path = "/usr/tolvin/qbresult/" + l.lake.folder + "/" + l.lake.folder + ".dec";
    FILE* f = HOSTFS_fopen(path.c_str(), "rb");
    // Starting at -1 lets a failed open or seek fail the same check as an empty file.
    long bytes = -1;
    // Seeking to the end and asking for the position gives the size without reading the file.
    if (f != nullptr && std::fseek(f, 0, SEEK_END) == 0) bytes = std::ftell(f);
    if (f != nullptr) std::fclose(f);
    BENCH_vRequire(bytes > 0, "the load left no cell file in the cache");
    state.counters["cache_bytes"] = static_cast<double>(bytes);
  }
  for (auto _ : state) loadLake(l);
  // Counts uncompressed bytes, as the zlib benchmark does, so the two rates compare directly.
  // Three passes over the 2000 lake count as 192,000,000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["frame_ms"] = kFrameMs;
}

// The reference for the card load: the same stream goes from memory to memory, with no file access
// in the loop.
void BM_ZlibUncompress(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  // Exactly the uncompressed size; with a smaller buffer uncompress would return Z_BUF_ERROR.
  std::vector<U8> out(l.cellBytes);
  {
    uLongf n = static_cast<uLongf>(out.size());
    // The zlib stream begins after the first 12 bytes of the archive, so both the pointer and the
    // length are moved by 12.
    BENCH_vRequire(uncompress(out.data(), &n, l.archive.data() + 12, static_cast<uLong>(l.archive.size() - 12)) == Z_OK && n > 0,
                   "the archive did not inflate");
  }
  for (auto _ : state) {
    // uncompress takes the capacity in n and overwrites it with the length produced, so it is set
    // again for each pass.
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, l.archive.data() + 12, static_cast<uLong>(l.archive.size() - 12));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
}

// Searches with a copy of the first entry of the engine's own condition table (fish, season and
// time of day all 0). The lake must be loaded first, since the search takes no lake argument.
void BM_SpeciesSearch(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  loadLake(l);
  FISH_INFO_SPECIES_SEARCH_INFO info =
      pGetSearchCondition()->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
  Sfs_ClearSearchResult();
  Sfs_SearchLakeBySpieces(&info);
  BENCH_vRequire(Sfs_GetTotalSearchResultPoints() > 0, "the search matched no cell");
  for (auto _ : state) {
    // Clearing is part of the timed pass, so each search starts from an emptied result and the
    // counter after the loop describes the last pass alone.
    Sfs_ClearSearchResult();
    Sfs_SearchLakeBySpieces(&info);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["matches"] = Sfs_GetTotalSearchResultPoints();
}

// Combines a depth range, two directions and a distance to the shoreline, so a pass evaluates
// several conditions and not just one.
void BM_AdvancedSearch(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  loadLake(l);
  CAdvancedSearchData a;
  // Gives the fields not named below their starting values, so it has to come before the
  // assignments.
  Sfs_InitAdvanceSearch(&a);
  a.bEntireLake = 1;
  a.s32DepthEnum = CS_DEPTH_LGB_BETWEEN;
  a.s32DepthLower = 10;
  a.s32DepthHigher = 30;
  a.bNorth = a.bNortheast = 1;
  a.s32ProximityEnum = 1;
  a.s32ProximityDistance = 100;
  a.s32ProximitySearchType = CS_SHORELINE;
  Sfs_ClearSearchResult();
  Sfs_SearchLakeAdvanceSearch(&a);
  BENCH_vRequire(Sfs_GetTotalSearchResultPoints() > 0, "the search matched no cell");
  for (auto _ : state) {
    Sfs_ClearSearchResult();
    Sfs_SearchLakeAdvanceSearch(&a);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
  state.counters["matches"] = Sfs_GetTotalSearchResultPoints();
}

// The floor for the two searches: the same cell file read record by record with almost no work on
// each. Opening and closing the file are inside the timed pass.
void BM_SequentialRead(benchmark::State& state) {
  const Lake& l = lakeOf(static_cast<int>(state.range(0)));
  // The load puts the .dec file into the cache; without it there would be nothing to open.
  loadLake(l);
  const std::string path = "/usr/tolvin/qbresult/" + l.lake.folder + "/" + l.lake.folder + ".dec";
  {
    FILE* f = HOSTFS_fopen(path.c_str(), "rb");
    U8 record[16];
    BENCH_vRequire(f != nullptr && std::fread(record, 1, 16, f) == 16, "the result file read nothing");
    std::fclose(f);
  }
  for (auto _ : state) {
    FILE* f = HOSTFS_fopen(path.c_str(), "rb");
    U8 record[16];
    // Adding up one byte of each record gives the loop a result, which DoNotOptimize then forces
    // the compiler to produce. A tail shorter than 16 bytes ends the loop.
    size_t n = 0;
    while (std::fread(record, 1, 16, f) == 16) n += record[2];
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * l.cellBytes));
}

// The argument is the chart scale, and the lake is the 2000 one in both runs. The search before
// the loop supplies the result that is drawn.
void BM_Overlay(benchmark::State& state) {
  const Lake& l = lakeOf(2000);
  loadLake(l);
  // The palettes the unit sets at its start: the markers of scale 13 are 4-bit icons.
  COLOR_vSetStandardPalette();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  a.bEntireLake = 1;
  Sfs_SearchLakeAdvanceSearch(&a);  // every cell
  // Two 16-bit pixels fit in a word, so the image needs 307,200 words; 64 more are spare. The
  // bitmap only points into this storage.
  static std::vector<U32> buffer(1024 * 600 / 2 + 64);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, buffer.data());
  NAV_VIEW_INFO nvi{};
  gr_ResetRotationContext(&nvi.RotContext);
  nvi.nChartScale = static_cast<S32>(state.range(0));
  // The lake's centre, 2 Mercator metres a pixel (squares of about 3 pixels) or 20 (markers).
  const double mpp = nvi.nChartScale > 12 ? 20.0 : 2.0;
  // Pixels per 1,048,576 metres: 2 metres a pixel gives 524,288, and 20 gives 52,428 after the
  // cast drops the fraction.
  nvi.nPixelsPerMMM = static_cast<S32>(1048576 / mpp);
  POSITION p{};
  // 5000 m from the lower left corner is the middle of 2000 cells of 5 m. Another lake size would
  // need another offset.
  ConvertUTMtoLatLonDouble(l.lake.xll + 5000.0, l.lake.yll + 5000.0, &p.lat, &p.lon, l.lake.zone);
  POINT m{};
  nv_DegrToMeter(&p, &m);
  // Half the image in metres, so that the box around the centre covers exactly 1024 x 600 pixels:
  // 1024 by 600 m at scale 12, 10,240 by 6,000 m at scale 13.
  const S32 hw = static_cast<S32>(512 * mpp), hh = static_cast<S32>(300 * mpp);
  {
    // Once before timing: the overlay changes pixels of a grey image (squares or markers).
    constexpr U32 kGrey = 0x84108410u;
    // One word holds two pixels of 0x8410, the value the count below treats as untouched.
    std::fill(buffer.begin(), buffer.end(), kGrey);
    S32 seq = 0;
    T_Sfs_vRenderSfsOverlay(&nvi, &bitmap, m.x, m.y, m.x - hw, m.y - hh, m.x + hw, m.y + hh, &seq);
    const size_t drawn = BENCH_nPixelsNot(buffer.data(), 1024 * 600, 0x8410);
    BENCH_vRequire(drawn > 0, "the overlay drew no pixel at scale " + std::to_string(nvi.nChartScale));
    state.counters["pixels_drawn"] = static_cast<double>(drawn);
  }
  // The grey is not restored between passes, so the time is the overlay's alone, drawn over the
  // previous pass's pixels.
  for (auto _ : state) {
    S32 seq = 0;
    T_Sfs_vRenderSfsOverlay(&nvi, &bitmap, m.x, m.y, m.x - hw, m.y - hh, m.x + hw, m.y + hh, &seq);
  }
  state.counters["frame_ms"] = kFrameMs;
}

// Longitude -93.5 lies inside zone 15, which spans -96 to -90 degrees, so the conversion works in
// its normal range.
void BM_UtmForward(benchmark::State& state) {
  double e = 0, n = 0, lat = 44.0;
  ConvertLatLontoUtmDouble(lat, -93.5, 15, &e, &n);
  BENCH_vRequire(e > 0 && n > 0, "the position was not converted");
  for (auto _ : state) {
    ConvertLatLontoUtmDouble(lat, -93.5, 15, &e, &n);
    // A slightly different input each pass keeps the call from being reduced to one repeated
    // result; even a billion passes move the latitude by only one degree.
    lat += 1e-9;
    benchmark::DoNotOptimize(e);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// The easting of 470,000 is 30 km west of the zone's central meridian, which has 500,000. The
// check rejects the zeros that lat and lon start with.
void BM_UtmInverse(benchmark::State& state) {
  double lat = 0, lon = 0, n = 5000000;
  ConvertUTMtoLatLonDouble(470000, n, &lat, &lon, 15);
  BENCH_vRequire(lat > 40 && lon < -90, "the position was not converted");
  for (auto _ : state) {
    ConvertUTMtoLatLonDouble(470000, n, &lat, &lon, 15);
    // A millimetre a pass: a million passes shift the northing by 1 km.
    n += 0.001;
    benchmark::DoNotOptimize(lat);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// ---- the prediction menu ----------------------------------------------------------------------

void menuPump() {
  while (void* m = L_MBOX_Receive(M_BITEPLANNER)) T_BITEPLANNER_vHandleMessage(m);
}

// Sends one cursor press straight to the key handler, then empties the task's mailbox on this
// thread. The messages it caused are therefore handled before it returns, and the callers can
// issue several keys in a row.
void menuKey(CURSOR_POSITION c) {
  MSG_KEY_CHANGE k{};
  k.key = KEY_BIT_CURSOR;
  k.state = KEY_DOWN;
  k.count = 1;
  k.cursor = c;
  T_BITEPLANNER_vHandleKeys(&k);
  menuPump();
}

// The task started on the benchmark's thread with its menu open for a 200 x 200 lake.
void menuSetUp() {
  // The menu state is global and outlives each benchmark, so the setup runs once and the
  // benchmarks set the tab and selection they start from.
  static bool done = false;
  if (done) return;
  done = true;
  // Called for its effects: it runs setUp(), which starts the mutexes and the database, and writes
  // the lake files that the seams below name.
  lakeOf(200);
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  COLOR_vSetStandardPalette();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  G_TRUETYPE_bInit();
  // Zero-initialised, so a seam not assigned below is null; a menu path that uses another one
  // needs its stub added here. Static storage keeps the table alive for the whole process.
  static FISHING_SEAMS s{};
  s.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                               DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  s.U_VIEW_bUnRegisterLayer = [](LAYER_ID) -> BOOLEAN { return TRUE; };
  s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  s.T_MESSAGEBOX_vSetupBasicMessage = [](const char*, U32) {};
  s.T_NAV_vSelectQBLakeListToCursorTo = [] {};
  s.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  // Name, path and directory must agree with what lakeOf(200) wrote. The stubs ignore the index,
  // so every index leads to that one lake.
  s.U_SFS_pGetLakeName = [](U32) -> const char* { return "Bench 200"; };
  s.U_SFS_pGetPath = [](U32) -> const char* { return "/usr/tolvin/qbtest"; };
  s.U_SFS_pGetLakeDirectory = [](U32) -> const char* { return "b200"; };
  FISHING_vSetSeams(&s);
  // The seams have to be in place by now. The mailbox is emptied after the start and again after
  // the menu is opened, as no task thread does it here.
  T_BITEPLANNER_vInit();
  menuPump();
  T_BITEPLANNER_vSetupBiteplannerMenu(0);
  menuPump();
  // A popup of twelve entries on the Options tab.
  static SFS_TEXT twelve = {"Twelve"};
  // The items keep pointers to these texts, so they must be static. Only language slot 0 is
  // filled; the other slots stay null.
  static const char* texts[12][SFS_TEXT_LANGUAGES] = {};
  static char names[12][8];
  SFS_menu_item* popup = T_BITEPLANNER_pNewItem();
  popup->pMenuTitle = twelve;
  popup->eMenuType = POPUP;
  popup->bActive = TRUE;
  // Added before its entries, which name their parent by passing this title.
  T_BITEPLANNER_vAddMenu(SFS_OPTIONS, popup, nullptr, nullptr);
  for (int i = 0; i < 12; ++i) {
    std::snprintf(names[i], sizeof names[i], "e%d", i + 1);
    texts[i][0] = names[i];
    SFS_menu_item* e = T_BITEPLANNER_pNewItem();
    e->pMenuTitle = texts[i];
    e->eMenuType = CHECKBOX;
    e->bActive = TRUE;
    T_BITEPLANNER_vAddMenu(SFS_OPTIONS, e, twelve, nullptr);
  }
}

// Opens the popup by keys, then times drawing alone. The library may call this function several
// times to settle its pass count, so it has to leave the menu as it found it.
void BM_MenuFramePopup12(benchmark::State& state) {
  menuSetUp();
  g_Biteplanner.s16CurrentTab = SFS_OPTIONS;
  // From the first item, one step north wraps round to the last.
  g_Biteplanner.SFSMenuTabs[SFS_OPTIONS].s16CurrentMenuIndex = 0;
  menuKey(CURSOR_NORTH);  // "Twelve", the last item
  menuKey(CURSOR_EAST);
  static std::vector<U32> buffer(1024 * 600 / 2 + 64);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, buffer.data());
  // Clearing the static buffer means that non-zero bytes after the draw come from this call and
  // not from an earlier one.
  std::fill(buffer.begin(), buffer.end(), 0);
  T_BITEPLANNER_vDrawBiteplannerMenu(&bitmap, nullptr);
  BENCH_vRequire(BENCH_nNonZero(buffer.data(), buffer.size() * 4) > 0, "the menu drew no pixel");
  for (auto _ : state) T_BITEPLANNER_vDrawBiteplannerMenu(&bitmap, nullptr);
  state.counters["frame_ms"] = kFrameMs;
  state.counters["shown"] = g_Biteplanner.s16ActiveSubMenus.load();
  // Steps back out of the popup, so the next call's keys begin in the item list again.
  menuKey(CURSOR_WEST);
}

// Draws the deepest menu state. It ends with the flyout still open, so it starts by dropping open
// submenus instead of relying on a closing key.
void BM_MenuFrameFlyoutThirdLevel(benchmark::State& state) {
  menuSetUp();
  g_Biteplanner.s16CurrentTab = SFS_ADVANCED;
  g_Biteplanner.pFirstSubmenu = nullptr;
  g_Biteplanner.pFirstFlyoutSubmenu = nullptr;
  g_Biteplanner.pSelectedFlyoutSubmenuItem = nullptr;
  // South from item 0 must land on the preset entry, so the key sequence depends on the order of
  // the Advanced tab's items.
  g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].s16CurrentMenuIndex = 0;
  menuKey(CURSOR_SOUTH);  // "Preset Searches"
  menuKey(CURSOR_EAST);   // the flyout
  menuKey(CURSOR_EAST);   // "Shallow"'s third level
  static std::vector<U32> buffer(1024 * 600 / 2 + 64);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(1024, 600, &bitmap, buffer.data());
  std::fill(buffer.begin(), buffer.end(), 0);
  T_BITEPLANNER_vDrawBiteplannerMenu(&bitmap, nullptr);
  BENCH_vRequire(BENCH_nNonZero(buffer.data(), buffer.size() * 4) > 0, "the menu drew no pixel");
  for (auto _ : state) T_BITEPLANNER_vDrawBiteplannerMenu(&bitmap, nullptr);
  state.counters["frame_ms"] = kFrameMs;
}

// Times a full rebuild of the Advanced tab: freeing the old items, creating the new ones and
// handling the messages this causes.
void BM_MenuTreeBuild(benchmark::State& state) {
  menuSetUp();
  // The current tab is moved away and the selections are cleared before the freeing, since they
  // may still point at Advanced items left by the flyout benchmark.
  g_Biteplanner.s16CurrentTab = SFS_OPTIONS;
  g_Biteplanner.pSelectedMenuItem = nullptr;
  g_Biteplanner.pFirstSubmenu = nullptr;
  g_Biteplanner.pSelectedSubmenuItem = nullptr;
  g_Biteplanner.pFirstFlyoutSubmenu = nullptr;
  g_Biteplanner.pSelectedFlyoutSubmenuItem = nullptr;
  {
    // Once before timing: the tab is built anew, items and all.
    T_BITEPLANNER_vFreeMenus(SFS_ADVANCED);
    // Read between freeing and building; afterwards the pointer is set again, and old items could
    // not be told from new ones.
    const bool bFreed = g_Biteplanner.SFSMenuTabs[SFS_ADVANCED].pFirstItem == nullptr;
    T_BITEPLANNER_vSetupAdvancedTab();
    menuPump();
    const SFS_TAB& tab = g_Biteplanner.SFSMenuTabs[SFS_ADVANCED];
    BENCH_vRequire(bFreed && tab.pFirstItem != nullptr && tab.s16NumMenuItems > 0, "the Advanced tab was not built");
    state.counters["items"] = tab.s16NumMenuItems;
  }
  for (auto _ : state) {
    T_BITEPLANNER_vFreeMenus(SFS_ADVANCED);
    T_BITEPLANNER_vSetupAdvancedTab();
    menuPump();
  }
}

// Runs while the benchmarks are being registered, before main, so the variable must be set when
// the program is started. The fixed three passes keep the library from searching for a count with
// such long runs.
void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(2000);
  if (std::getenv("TOLVIN_BENCH_SFS_LARGE") != nullptr) b->Arg(6000);
  b->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace

// Each benchmark calls the setup it needs itself, so any of them can be run alone with a filter.
BENCHMARK(BM_CardLoad)->Apply(sizes);
BENCHMARK(BM_ZlibUncompress)->Apply(sizes);
BENCHMARK(BM_SpeciesSearch)->Apply(sizes);
BENCHMARK(BM_AdvancedSearch)->Apply(sizes);
BENCHMARK(BM_SequentialRead)->Apply(sizes);
BENCHMARK(BM_Overlay)->Arg(12)->Arg(13)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UtmForward);
BENCHMARK(BM_UtmInverse);
BENCHMARK(BM_MenuFramePopup12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuFrameFlyoutThirdLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuTreeBuild)->Unit(benchmark::kMicrosecond);
