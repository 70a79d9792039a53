// The chart-info task, its window and the information content, with the neighbours answered by
// the test: fonts real, port tables, map contexts, menus, clicks and mail recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "chart/info/t_chart_info.h"
#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_details.h"
#include "chart/info/t_nav_info_graph.h"
#include "gfx/raster/g_buffers.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/task/t_chart.h"
#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "engine/ais_pool.h"
#include "engine/ch2/ch2_attribute.h"
#include "engine/ch2/ch2_read.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "ui/info/t_info_format.h"
#include "gfx/text/u_wstring.h"
#include "core/service/l_mutex.h"
#include "support/chart_cards.h"
#include "support/chart_doubles.h"
#include "support/chart_info_fakes.h"
#include "support/chart_source_fakes.h"
#include "support/chart_seams_table.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

using namespace chart_info_fakes;

// ---- Recorded neighbours

std::vector<SEMA> g_signals;
// Both lists keep just the first text of each table they are given, t[0], so the expected strings
// in the tests are those first entries.
std::vector<std::string> g_notes, g_errors;
std::vector<std::string> g_registrations;  // "menu TITLE" or "entry TITLE|ENTRY|PRIORITY"
std::vector<std::string> g_activated;      // "MENU: E1, E2"
// The requests gathered so far within a test. Requests() appends to this list and does not empty
// it, so a test can drain the mailbox several times and still address a request by the order in
// which it was mailed.
std::vector<MSG_CHART_INFO_REQUEST> g_requests;
int g_keyRegistrations = 0, g_keyRemovals = 0, g_layerRegistrations = 0, g_layerRemovals = 0;
// The value XOrigin() answers: the width in pixels taken by the readout column at the left, from
// which the box and photo positions are computed. SetUp puts it back to 0.
U32 g_xOrigin = 0;
// One call of the scroll tab drawing: where it was drawn, how wide, and which of the two marks it
// carried. An empty g_tabs after a render therefore means that no tab was drawn.
struct TabCall {
  S32 x, y;
  U32 width;
  bool up, down;
};
std::vector<TabCall> g_tabs;

void Signal(SEMA s) { g_signals.push_back(s); }
// Counts the registration and answers TRUE, so the window carries on as if it owned the keys. The
// arguments are dropped; the tests pass key messages to T_NAV_INFO_bHandleKeys themselves.
BOOLEAN RegisterKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {
  g_keyRegistrations++;
  return TRUE;
}
BOOLEAN UnregisterKeys(MBOX, U32) {
  g_keyRemovals++;
  return TRUE;
}
BOOLEAN RegisterLayer(DRAW_FUNCTION*, LAYER_ID) {
  g_layerRegistrations++;
  return TRUE;
}
BOOLEAN UnRegisterLayer(LAYER_ID) {
  g_layerRemovals++;
  return TRUE;
}
U32 XOrigin(void) { return g_xOrigin; }
// The BOOLEAN marks are compared with 0 before they are stored, so any nonzero value counts as a
// shown mark.
void ScrollTab(BITMAP*, S32 x, S32 y, U32 w, BOOLEAN up, BOOLEAN down) {
  g_tabs.push_back({x, y, w, up != 0, down != 0});
}

// The chart's semaphores and the view's layer calls as the window makes them.
ERC SignalSeam(SEMA s) {
  Signal(s);
  return 0;
}
// Forwards to RegisterLayer so that g_layerRegistrations counts a view layer once, whatever
// qualifier, flags and texts come with it.
BOOLEAN RegisterViewLayer(DRAW_FUNCTION* pfn, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                          DB_TEXT_TABLE, DB_TEXT_TABLE) {
  return RegisterLayer(pfn, layer);
}

// The chart source is the vector base map (the chart sources' own state) or a chart card's.
void UseBaseMap(bool bBaseMap) {
  if (bBaseMap) U_CHART_GENERIC_vResetForTest();
  else U_CHART_GENERIC_vSetChartSourceVendor();
}

// AIS is available with a target near the cursor (g_aisNear), or the cursor's vessel is there
// (g_vesselNear), as the navigation task answers; the ranges asked for are recorded.
bool g_aisNear = false;
// The two records AisTargetNear can hand out. They are globals because the caller receives a
// pointer to the record and not a copy, so they must outlive the call.
ais_DeviceInfo g_nearTarget{};
ais_DeviceInfo g_vessel{};
bool g_vesselNear = false;
std::vector<FLOAT> g_aisRanges;
BOOLEAN AisAvailable(void) { return g_aisNear ? TRUE : FALSE; }
// The range is recorded before the answer is chosen, so a search that finds nothing is recorded
// too. g_vesselNear wins over g_aisNear, and the function returns TRUE exactly when it stored a
// pointer. AisAvailable looks at g_aisNear alone, so a test that sets just g_vesselNear has a
// vessel here while AIS counts as unavailable.
BOOLEAN AisTargetNear(const POINT*, FLOAT nm, ais_DeviceInfo** ppTarget) {
  g_aisRanges.push_back(nm);
  *ppTarget = g_vesselNear ? &g_vessel : (g_aisNear ? &g_nearTarget : nullptr);
  return *ppTarget != nullptr ? TRUE : FALSE;
}

// The base map's query results as the vector tile library releases them.
int g_ravickFrees = 0;
// Clears the pointer but leaves nQueryItemCount as it is. A test that expects a count of 0 after
// closing therefore checks that the window's own code resets it. Nothing is deallocated, because
// the items belong to the test's vectors or to its stack.
void FreeQueryItems(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance) {
  g_ravickFrees++;
  pInstance->queryItems = nullptr;
}

// The vector base map's answer at a position: items with their attribute texts (no titles).
struct RavickItem {
  // The default depth NaN means no depth, because 0 would be a real one. An item listed without
  // its last member, such as {25.5, -80.5, icon, texts}, thus has no sounding.
  double lat, lon;
  const ICON* icon;
  std::vector<std::string> attributes;
  float depth = NAN;  // metres; none when NaN
};
std::vector<RavickItem> g_ravickItems;
std::vector<std::pair<double, double>> g_ravickQueries;
// The answer handed out by RavickQuery is a chain of pointers: g_ravickAnswer points into
// g_ravickAttributes, whose entries point into the strings of g_ravickItems. It stays valid until
// the next query or until g_ravickItems changes, so a test sets its items before the fill and
// leaves them alone while a window may still read them.
std::vector<RavickQueryItem> g_ravickAnswer;
std::vector<std::vector<RavickQueryItemAttribute>> g_ravickAttributes;
// A writable array and not a literal, because the attribute's title member takes a plain char
// pointer. All attributes share it.
char g_noTitle[] = "";
// The internal base-map file is there and opens.
BOOLEAN BaseMapThere(const char*) { return TRUE; }
// The handle has to be non-null to count as an opened file. The address of a static int serves for
// that; the fakes here never read through it.
WexFileH BaseMapOpen(const char*) {
  static int s_file;
  return reinterpret_cast<WexFileH>(&s_file);
}
void BaseMapClose(WexFileH) {}
// Records the position, then builds the answer in two passes: first the attribute arrays of all
// items, then the items with pointers to these arrays and their sizes. By the second pass the
// arrays no longer change. With no items the pointer is null and the count 0, as for a place where
// nothing lies.
void RavickQuery(U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance, double lat, double lon, int) {
  g_ravickQueries.emplace_back(lat, lon);
  g_ravickAnswer.clear();
  g_ravickAttributes.clear();
  for (RavickItem& item : g_ravickItems) {
    std::vector<RavickQueryItemAttribute> attributes;
    // The loop variable is a non-const reference so that data() gives a writable pointer into the
    // string held by g_ravickItems. A copy here would leave the attribute pointing at a string
    // that is gone after the iteration.
    for (std::string& a : item.attributes) attributes.push_back({g_noTitle, a.data()});
    g_ravickAttributes.push_back(std::move(attributes));
  }
  for (size_t i = 0; i < g_ravickItems.size(); i++) {
    const RavickItem& item = g_ravickItems[i];
    g_ravickAnswer.push_back({nullptr, const_cast<ICON*>(item.icon), item.lat, item.lon, item.depth,
                              static_cast<U32>(g_ravickAttributes[i].size()), g_ravickAttributes[i].data()});
  }
  pInstance->queryItems = g_ravickAnswer.empty() ? nullptr : g_ravickAnswer.data();
  pInstance->nQueryItemCount = static_cast<U32>(g_ravickAnswer.size());
}

// Lake-chart texts at the point: g_lakeCount of them; the enumerations ended are counted.
int g_lakeCount = 0, g_lakeNext = 0, g_lakeEnds = 0;
int g_lakeEnum;
// Restarts the numbering and reports whether there is a text to fetch. The handle is filled in
// either case, with an address that the other two lake fakes ignore.
int LakeBegin(ClInstance, double, double, double, double, ClEnumTextHandle* h) {
  g_lakeNext = 0;
  *h = reinterpret_cast<ClEnumTextHandle>(&g_lakeEnum);
  return g_lakeCount > 0 ? 1 : 0;
}
// Hands out "lake text 0", "lake text 1" and so on, cut to the caller's buffer by snprintf, and
// returns 0 once g_lakeCount texts are out. The number advances per call, so the texts differ and
// none is dropped as a repeated line.
int LakeNext(ClEnumTextHandle, char* buf, int len) {
  if (g_lakeNext >= g_lakeCount) return 0;
  std::snprintf(buf, static_cast<size_t>(len), "lake text %d", g_lakeNext++);
  return 1;
}
void LakeEnd(ClEnumTextHandle) { g_lakeEnds++; }

void NavError(DB_TEXT_TABLE t) { g_errors.emplace_back(t[0]); }
void NavNote(DB_TEXT_TABLE t, const char*, BOOLEAN) { g_notes.emplace_back(t[0]); }
// Joins the menu title and its entries in the order given, for example "Port Info: Port
// Information, Panoramic Photo". One string comparison then checks the title, the choice of
// entries and their order.
void Activate(DB_TEXT_TABLE menu, const DB_TEXT_TABLE* entries, U8 n, BOOLEAN, const char*) {
  std::string s = std::string(menu[0]) + ":";
  for (U8 i = 0; i < n; i++) s += std::string(i ? ", " : " ") + entries[i][0];
  g_activated.push_back(s);
}
BOOLEAN RegisterMenu(DB_TEXT_TABLE t) {
  g_registrations.push_back(std::string("menu ") + t[0]);
  return TRUE;
}
// The priority is written as a number into the text, so the expected list in the test pins the
// menu order as well as the titles.
BOOLEAN RegisterAction(DB_TEXT_TABLE entry, DB_TEXT_TABLE menu, MENU_PRIORITY priority, MENU_FUNCTION, BOOLEAN,
                       MENU_USER_LEVEL) {
  g_registrations.push_back(std::string("entry ") + menu[0] + "|" + entry[0] + "|" + std::to_string(priority));
  return TRUE;
}
int g_cursorActivations = 0;
void MakeCursorActive(void) { g_cursorActivations++; }
void CursorDistance(POINT*, POINT*) {}
// The requests the task mailed itself: taken from its mailbox (every other message dropped) and
// kept in order.
std::vector<MSG_CHART_INFO_REQUEST>& Requests(void) {
  // Receives until the mailbox is empty. A request is copied before its mail block is dumped,
  // since the block must not be read afterwards. The list is returned by reference, so
  // Requests().clear() both drains the mailbox and forgets what was collected.
  for (void* p = L_MBOX_Receive(M_CHART_INFO); p != nullptr; p = L_MBOX_Receive(M_CHART_INFO)) {
    const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_CHART_INFO_REQUEST) g_requests.push_back(*static_cast<const MSG_CHART_INFO_REQUEST*>(p));
    H_MEMORY_vDumpMail(p);
  }
  return g_requests;
}


// Converts degrees to the metre coordinates used by the window and the task. The converter's
// result must be 0x80000000, the value the fakes here also return when they have an answer; any
// other result fails the calling test.
POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{};
  EXPECT_EQ(nv_DegrToMeter(&p, &m), 0x80000000u);
  return m;
}

// The array reference of five characters admits just a four-letter identifier with its terminator,
// so an id of the wrong length does not compile. The item is stored without expiry and stays until
// the next H_DATABASE_vInit.
void S32Item(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void U32Item(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// A copy of one line of the text window, independent of the window's own storage, so it can be
// checked after the window has changed or closed.
struct Line {
  std::string label, value;
  bool hasLabel;
  U32 indent;
};
// Copies lines from index 0 until T_NAV_INFO_bCopyLine refuses one, which is how the end is found.
// A snapshot: lines added later need another call.
std::vector<Line> Lines(void) {
  std::vector<Line> out;
  NAV_INFO_LINE_COPY c{};
  for (U32 i = 0; T_NAV_INFO_bCopyLine(i, &c); i++) out.push_back({c.acLabel, c.acValue, c.bLabel, c.u32Indent});
  return out;
}
NAV_INFO_STATE_COPY State(void) {
  NAV_INFO_STATE_COPY s{};
  T_NAV_INFO_vCopyState(&s);
  return s;
}
// Sums the glyph widths of an 8-bit text in the window's size 17 font. The loop variable is
// unsigned, so a byte above 127 such as the degree sign 0xBA is looked up as 186 and not as a
// negative code.
U32 Width8(const std::string& s) {
  U32 w = 0;
  for (unsigned char c : s) w += G_FONTS_u32GetWidth(myriad_pro_size17_font_def_ptr, c);
  return w;
}
// Copies a text into a block from the service pool, for calls that hand ownership to the window
// with TRUE as the third argument. It ends with two zero bytes, so it is terminated for a 16-bit
// reader as well as for an 8-bit one. The caller must not free it after the call, even if the line
// was refused.
char* Pooled(const char* text) {
  auto* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(std::strlen(text) + 2)));
  std::memset(p, 0, std::strlen(text) + 2);
  std::memcpy(p, text, std::strlen(text));
  return p;
}
// Builds a single key-down message. For keys other than the cursor key the cursor direction stays
// CURSOR_ILLEGAL.
MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION cursor = CURSOR_ILLEGAL, U32 count = 1) {
  MSG_KEY_CHANGE m{};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = count;
  m.cursor = cursor;
  return m;
}

class ChartInfo : public ::testing::Test {
 protected:
  // Runs once per test suite and starts what is too heavy or too global to restart per test. The
  // services come first because the fonts, the chart cache and the file system are set up on top
  // of them. The calling thread is registered as a reader of the chart cache, since the tests run
  // the lookups on it directly.
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    U_CHART_CACHE_vRegisterReaderThread();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
  }
  // Brings the database, the window, the recorded calls and the fakes to a known state, then opens
  // one chart on the card of slot 1. The recorders are globals, so a new one has to be cleared
  // here too, or its content leaks from one test into the next.
  void SetUp() override {
    H_DATABASE_vInit();
    T_NAV_INFO_vResetWindowForTest();
    g_signals.clear();
    g_notes.clear();
    g_errors.clear();
    g_registrations.clear();
    g_activated.clear();
    g_requests.clear();
    g_tabs.clear();
    g_tables.clear();
    g_keyRegistrations = g_keyRemovals = g_layerRegistrations = g_layerRemovals = 0;
    g_xOrigin = 0;
    g_cursorActivations = 0;
    g_escapeInSearch = false;
    g_lakeCount = g_lakeEnds = 0;
    for (auto& f : g_found) f.clear();
    g_described.clear();
    g_failText = false;
    g_aisNear = false;
    UseBaseMap(false);
    g_ravickFrees = 0;
    g_ravickItems.clear();
    g_ravickQueries.clear();
    g_vessel = ais_DeviceInfo{};
    g_vesselNear = false;
    g_aisRanges.clear();
    g_filterQualifier = -1;
    // The seam table is returned to its defaults, changed entry by entry and put into effect by
    // TEST_CHART_vApplySeams below. A test that changes an entry later has to apply the table
    // again.
    TEST_CHART_vResetSeams();
    CHART_SEAMS& chart = TEST_CHART_Seams();
    chart.L_SEMA_Signal = SignalSeam;
    chart.U_KEYBOARD_bRegisterKeys = RegisterKeys;
    chart.U_KEYBOARD_bUnregisterKeys = UnregisterKeys;
    chart.U_VIEW_bRegisterLayer = RegisterViewLayer;
    chart.U_VIEW_bUnRegisterLayer = UnRegisterLayer;
    chart.T_INFO_u32XOrigin = XOrigin;
    chart.T_NAV_vDrawScrollTab = ScrollTab;
    chart.T_NAV_bIsAISAvailable = AisAvailable;
    chart.T_NAV_bFindNearbyAisTarget = AisTargetNear;
    chart.WexFile_FreeChartInfo = FreeQueryItems;
    chart.tc_GetTidesByPortCode = SeriesTides;
    chart.tc_GetCurrentsByPortCode = SeriesCurrents;
    chart.T_NAV_vSetNavUIError = NavError;
    chart.T_NAV_vSetNavUINote = NavNote;
    chart.U_MENU_ActivateInfoMenu = Activate;
    chart.U_MENU_bRegisterInfoMenu = RegisterMenu;
    chart.U_MENU_bRegisterInfoActionMenu = RegisterAction;
    chart.T_NAV_vMakeCursorActive = MakeCursorActive;
    chart.T_NAV_vUpdateCursorDistAndBearing = CursorDistance;
    // The ports tables, station days, searches, descriptions and the waypoint of the fakes.
    chart.bp_SetSiteFilters = SetFilters;
    chart.bp_GetClosestPortCodes = Closest;
    chart.bp_GetPortCoord = Coord;
    chart.bp_GetSiteQualifier = Qualifier;
    chart.bp_GetPortName = Name;
    chart.bp_GetOtherDataByName = OtherData;
    chart.bp_GetPortBPServices = ServiceTree;
    chart.bp_GetPortPrincipalServices = Principal;
    chart.bp_GetPortSubServices = Sub;
    chart.bp_GetToken = Token;
    chart.tc_DailyTidesByPortCode = Tides;
    chart.tc_DailyCurrentsByPortCode = Currents;
    chart.ch2_FindPoint = FindPoints;
    chart.ch2_FindLine = FindLines;
    chart.ch2_FindArea = FindAreas;
    chart.xp_Init = XpInit;
    chart.xp_reset_objectinfo_list = XpReset;
    chart.xp_load_object_info = XpLoad;
    chart.xp_GetNaturalLanguageString = XpText;
    chart.T_NAV_pGetWaypoint = Waypoint5;
    // The internal base map and its query; the lake-chart texts.
    chart.WexFile_Check = BaseMapThere;
    chart.WexFile_Open = BaseMapOpen;
    chart.WexFile_Close = BaseMapClose;
    chart.WexFile_ChartInfo = RavickQuery;
    chart.ClBeginEnumObjectsText = LakeBegin;
    chart.ClEnumNextObjectText = LakeNext;
    chart.ClEndEnumObjectsText = LakeEnd;
    TEST_CHART_vApplySeams();
    // Drops the messages still waiting in the mailbox, so that the counts of requests in the tests
    // start at 0.
    Requests().clear();
    S32Item("ICPM", 4096);  // the chart pane's scale, which the base map's query takes
    // Gives each of the eight chart numbers a ports table in both directories. The pointers lead
    // to distinct tags, by which the table fakes can tell which table is asked for.
    for (U32 i = 0; i < 8; i++) g_pBluePagesTable[i] = g_pBluePagesTable2[i] = &g_tableTag[i];
    UseCharts(1, {{"PORTS.NV2", CHART_FILETYPE_NV2}});
    // The predictions start with no failure, no height function and no current function. A test
    // that wants a curve sets g_height or g_current itself.
    g_predictions = 0;
    g_predictFails = false;
    g_height = nullptr;
    g_current = nullptr;
  }
  // Undoes SetUp in an order that matters. The window is reset and the base map closed while the
  // fakes are still in force, so they receive the release calls. After that the seams go back, the
  // table pointers are cleared, the chart tables are dropped before the files they describe are
  // closed, and the cards are removed last.
  void TearDown() override {
    Requests().clear();
    T_NAV_INFO_vResetWindowForTest();
    U_CHART_GENERIC_vResetForTest();  // its base-map file closed by the fakes
    TEST_CHART_vResetSeams();
    for (U32 i = 0; i < 8; i++) g_pBluePagesTable[i] = g_pBluePagesTable2[i] = nullptr;
    tables_.reset();
    U_CHART_CACHE_vCloseAllChartFiles();
    for (U32 slot = 0; slot < 2; slot++) TEST_ChartCardRemove(slot);
    HOSTFS_vResetMounts();
  }
  // Counts the signals of one semaphore since the list was last cleared. Tests clear g_signals
  // just before a key so that the count belongs to that key alone.
  int Count(SEMA s) const { return static_cast<int>(std::count(g_signals.begin(), g_signals.end(), s)); }
  // Chart files of a card in the slot (bare names in VENDOR/CHARTS) opened in the block cache in
  // order, chart ids 0, 1, ..., each with one map over the whole world at the main pane's scale
  // 14 and a view range of 1 nm; the card's host folder.
  std::string UseCharts(U32 slot, const std::vector<std::pair<std::string, CHART_FILETYPE>>& files) {
    // The tables of an earlier call go first, then its open files. A test may therefore call this
    // again to move the chart to another slot, as the pilot-book test does for each of its cases.
    tables_.reset();
    U_CHART_CACHE_vCloseAllChartFiles();
    const std::string folder = TEST_ChartCardInsert(slot, "info" + std::to_string(slot));
    tables_ = std::make_unique<CHART_TEST_TABLES>();
    // The position in the list has to equal the id the cache gives the file, since the map tables
    // are added in the same order and are found by that id. The check on the open call catches a
    // file left over from before, which would shift the ids. The file content is 64 zero bytes;
    // the maps come from the tables and not from the file.
    for (size_t i = 0; i < files.size(); i++) {
      EXPECT_TRUE(TEST_ChartCardWrite(folder, "VENDOR/CHARTS/" + files[i].first, std::vector<U8>(64, 0)));
      const std::string path = "/mnt/mmc" + std::to_string(slot) + "/VENDOR/CHARTS/" + files[i].first;
      EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), files[i].second), static_cast<U32>(i));
      tables_->nAddChart({CHART_TEST_MAP{-20000000, -15000000, 20000000, 15000000, 14}});
    }
    tables_->vPublish(false);  // the charts' files are the card's, opened above
    S32Item("SNCS", 14);
    Range(1.0f);
    return folder;
  }
  // The view range (nm) of the maps' contexts: their field scaled to it.
  void Range(float nm) {
    const S32 n = s_nNumCharts.load();
    // Calibrates instead of calculating: with the field at 1 the resulting view range is measured,
    // and the field is then set to the wanted range divided by the measured one. If field 1 gave 2
    // nm, a request for 25.6 nm would store 12.8. This relies on the range being proportional to
    // the field. A range of 0 stores 0.
    for (S32 i = 0; i < n; i++) s_MapDirectory[i]->sMapHeader[0].fMinField = 1.0f;
    MAPCONTEXT2 map{};
    const POINT centre{0, 0};
    ASSERT_TRUE(T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &map, nullptr));
    ASSERT_GT(map.sMapView.fRange, 0.0f);
    for (S32 i = 0; i < n; i++) s_MapDirectory[i]->sMapHeader[0].fMinField = nm / map.sMapView.fRange;
  }
  std::unique_ptr<CHART_TEST_TABLES> tables_;
};

// ---- The window's line store

TEST_F(ChartInfo, AWideLabelledValueIsCutAtSpacesBelowItsLabelWithNarrowerContinuations) {
  // Opens the window for text; TRUE as the first argument opens it for a photo. After the call the
  // window is active and in its retrieving state, and it accepts lines.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  std::string value;
  for (int i = 0; i < 30; i++) value += "word" + std::to_string(i) + " ";
  value += "end";
  ASSERT_TRUE(T_NAV_INFO_bAddChartInfoLine("Name: ", value.c_str(), FALSE, 0));
  const std::vector<Line> lines = Lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].label, "Name: ");
  EXPECT_EQ(lines[0].value, "");
  std::string joined;
  for (size_t i = 1; i < lines.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].label, "  ");  // drawn in the value column
    EXPECT_EQ(lines[i].indent, i == 1 ? 0u : 1u);
    // The first piece of the value has the full 384 pixels. Later pieces are indented by one step
    // and have 20 pixels less, 364.
    EXPECT_LE(Width8(lines[i].value), i == 1 ? 384u : 364u);
    // Cut only at spaces: every segment but the last ends with one, and no word is split.
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].value.back(), ' ');
    }
    joined += lines[i].value;
  }
  // Joined without any separator, the pieces must give the original text: the space at a cut stays
  // at the end of its piece and is neither lost nor doubled.
  EXPECT_EQ(joined, value);
  // The search has to see a wrapped value as one text. It compares the whole value: one more
  // letter at the end, or a start that agrees for a few words only, is no match. The listing
  // depends on this to avoid showing a text twice.
  EXPECT_TRUE(T_NAV_INFO_bLineExists(value.c_str()));
  EXPECT_FALSE(T_NAV_INFO_bLineExists((value + "x").c_str()));
  EXPECT_FALSE(T_NAV_INFO_bLineExists("word0 wordX"));
}

// With no space to cut at, the word has to be cut inside. Each piece must be non-empty, or the
// wrap would make no progress.
TEST_F(ChartInfo, AWordWiderThanTheLineIsCutWhereItStopsFittingAndTheWrapEnds) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  const std::string word(200, 'W');
  ASSERT_TRUE(T_NAV_INFO_bAddChartInfoLine("Name: ", word.c_str(), FALSE, 0));
  const std::vector<Line> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  // An upper bound on the pieces: a wrap that goes round without consuming text would fill the
  // window instead of stopping, and this catches it.
  ASSERT_LT(lines.size(), 60u);
  std::string joined;
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_FALSE(lines[i].value.empty());
    EXPECT_LE(Width8(lines[i].value), i == 1 ? 384u : 364u);
    joined += lines[i].value;
  }
  EXPECT_EQ(joined, word);
}

// The window's capacity and its ownership rule. A block handed over with TRUE belongs to the
// window from the call on, whether the line is stored, refused because the window is full, or
// refused because it is closed. In the refused call the handed-over block is the label and the
// value is a literal.
TEST_F(ChartInfo, TheWindowHoldsAtMost286LinesAndAlwaysReleasesAHandedOverText) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // Fills the window to the last place. The failing index is printed, so a smaller capacity shows
  // at which line it ended.
  for (int i = 0; i < 286; i++) ASSERT_TRUE(T_NAV_INFO_bAddChartInfoLine(nullptr, Pooled("x"), TRUE, 0)) << i;
  // Refused, and freed (the leak checker sees it otherwise).
  EXPECT_FALSE(T_NAV_INFO_bAddChartInfoLine(Pooled("label"), "value", TRUE, 0));
  EXPECT_EQ(State().u32Count, 286u);
  // Closed: refused as well, and the text still released.
  MSG_KEY_CHANGE exitKey = Key(KEY_BIT_EXIT);
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&exitKey));
  EXPECT_FALSE(T_NAV_INFO_bAddChartInfoLine(nullptr, Pooled("late"), TRUE, 0));
}

// While a lookup runs the user can leave with either the exit or the info key. Other keys are
// answered FALSE, which leaves them to whoever handles keys next.
TEST_F(ChartInfo, ExitWhileRetrievingClosesTheWindowAndOtherKeysAreNotTaken) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  EXPECT_TRUE(State().bRetrievingData);
  // One setup makes two key registrations and one layer registration.
  EXPECT_EQ(g_keyRegistrations, 2);
  EXPECT_EQ(g_layerRegistrations, 1);
  MSG_KEY_CHANGE menu = Key(0x0001);
  EXPECT_FALSE(T_NAV_INFO_bHandleKeys(&menu));
  for (U32 key : {KEY_BIT_EXIT, KEY_BIT_INFO}) {
    SCOPED_TRACE(key);
    // The window is opened anew for each key, because the first pass has closed it. The signals
    // are cleared after that, so the one good click belongs to the key.
    T_NAV_INFO_vSetup(FALSE, TRUE);
    g_signals.clear();
    MSG_KEY_CHANGE m = Key(key);
    EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&m));
    EXPECT_FALSE(State().bActive);
    EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
    // A lookup that is still running when the user leaves would go on adding lines; a closed
    // window has to refuse them.
    EXPECT_FALSE(T_NAV_INFO_bAddChartInfoLine(nullptr, "after", FALSE, 0));
    EXPECT_FALSE(T_NAV_INFO_bHandleKeys(&m));  // closed: nothing consumed
  }
  EXPECT_GE(g_keyRemovals, 2);
}

// A page shows six lines. With seven, the top can move by one and no further, so the second press
// of south leaves it at 1. With six it stays at 0.
TEST_F(ChartInfo, SevenLinesScrollOnceSouthAndSixDoNot) {
  struct Case {
    int lines;
    bool down;
    U32 topAfter;
  } cases[] = {{6, false, 0}, {7, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    // The lookup would normally end the retrieving state. None runs in this test, so it is ended
    // by hand before the lines are drawn and scrolled.
    T_NAV_INFO_vSetRetrievingData(FALSE);
    for (int i = 0; i < c.lines; i++) T_NAV_INFO_bAddChartInfoLine(nullptr, "line", FALSE, 0);
    TestFrame frame(0);
    g_tabs.clear();
    T_NAV_INFO_vRender(&frame.bmp, nullptr);
    if (c.down) {
      ASSERT_EQ(g_tabs.size(), 1u);
      EXPECT_FALSE(g_tabs[0].up);
      EXPECT_TRUE(g_tabs[0].down);
      // The tab is as wide as the line area, 384 pixels, not as the 420-pixel box.
      EXPECT_EQ(g_tabs[0].width, 384u);
    } else {
      EXPECT_TRUE(g_tabs.empty());
    }
    g_signals.clear();
    MSG_KEY_CHANGE south = Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
    EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&south));
    // A scroll that moves gives the good click and one that cannot gives the bad click. Both are
    // still consumed, so the cursor key does not reach the chart behind the window.
    EXPECT_EQ(Count(c.down ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD), 1);
    EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&south));
    EXPECT_EQ(State().u32Top, c.topAfter);
    MSG_KEY_CHANGE east = Key(KEY_BIT_CURSOR, CURSOR_EAST);  // no graph: a bad click
    g_signals.clear();
    EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&east));
    EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
  }
}

// For example, with the column at 160 and three lines the height is 27 x 3 + 55 = 136, x is 160 +
// (1024 - 160 - 420) / 2 = 382 and y is (600 - 136) / 2 = 232. The five-line box without a column
// is 190 high at 302, 205.
TEST_F(ChartInfo, TheBoxIsCentredBesideTheReadoutColumn420WideAnd27PerLinePlus55High) {
  struct Case {
    U32 xo;
    int lines;
  } cases[] = {{0, 5}, {160, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xo);
    g_xOrigin = c.xo;
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vSetRetrievingData(FALSE);
    for (int i = 0; i < c.lines; i++) T_NAV_INFO_bAddChartInfoLine(nullptr, "line", FALSE, 0);
    TestFrame frame(0);
    T_NAV_INFO_vRender(&frame.bmp, nullptr);
    const S32 H = 27 * c.lines + 55;
    const S32 x = static_cast<S32>(c.xo) + (1024 - static_cast<S32>(c.xo) - 420) / 2, y = (600 - H) / 2;
    const COLOR edge = gCOLOR_pcolColorTable[32];
    // The middle of each side is tested for the edge colour, away from the corners. The two checks
    // after them look one pixel outside and expect the untouched background, so a box one pixel
    // too large fails as well.
    EXPECT_EQ(frame.at(x, y + H / 2), edge);
    EXPECT_EQ(frame.at(x + 419, y + H / 2), edge);
    EXPECT_EQ(frame.at(x + 210, y), edge);
    EXPECT_EQ(frame.at(x + 210, y + H - 1), edge);
    EXPECT_EQ(frame.at(x - 1, y + H / 2), 0);
    EXPECT_EQ(frame.at(x + 210, y + H), 0);
  }
}

// Without a column the 800 pixels are centred in 1024, at x 112; with 160 taken, in the remaining
// 864, at 160 + 32 = 192. At 223 there remain 801 pixels, whose 4:3 height of 600.75 is cut to
// 600. At 300 there remain 724, which gives a height of 543 and y = (600 - 543) / 2 = 28.
TEST_F(ChartInfo, ThePhotoAreaIs800By600BesideTheReadoutColumnElseTheWidest4By3Area) {
  struct Case {
    U32 xo;
    S32 x, y, w, h;
  } cases[] = {{0, 112, 0, 800, 600}, {160, 192, 0, 800, 600}, {223, 223, 0, 801, 600}, {300, 300, 28, 724, 543}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xo);
    g_xOrigin = c.xo;
    T_NAV_INFO_vSetup(TRUE, TRUE);
    S32 x, y, w, h;
    T_NAV_INFO_vPhotoArea(&x, &y, &w, &h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

// ---- 16-bit texts

// The 16-bit big-endian form of an 8-bit text.
std::string Wide(const std::string& s) {
  // Each character becomes a zero byte followed by its code, so "A" is 00 41. The result holds no
  // terminator; callers append two zero bytes. The string's length has to be used, since a C
  // string function would stop at the first byte.
  std::string w;
  for (char c : s) {
    w += '\0';
    w += c;
  }
  return w;
}
std::string Narrow(const std::string& w) {
  // Takes the second byte of each pair and so undoes Wide. It suits just texts whose characters
  // fit one byte.
  std::string s;
  for (size_t i = 1; i < w.size(); i += 2) s += w[i];
  return s;
}
// The lines of the window as raw 16-bit texts.
std::vector<std::string> WideValues(void) {
  std::vector<std::string> out;
  NAV_INFO_LINE_COPY c{};
  for (U32 i = 0; T_NAV_INFO_bCopyLine(i, &c); i++) {
    // Measures the text in pairs of bytes and stops at a pair of zeros. A normal string length
    // would be 0 here, as the first byte of a Latin letter is zero in this form.
    size_t n = 0;
    while (n + 1 < sizeof c.acValue && (c.acValue[n] != '\0' || c.acValue[n + 1] != '\0')) n += 2;
    out.emplace_back(c.acValue, n);
  }
  return out;
}

TEST_F(ChartInfo, A16BitValueWiderThanTheLineWrapsAtItsSpacesAndALongWordIsCut) {
  // Switches the language for the length of this test. The destructor sets it back to 0 even when
  // an assertion leaves the test early; otherwise the tests that follow would run with 16-bit
  // texts. The language is taken over by U_WSTRING_vUpdateCurrentLanguage, so writing the database
  // item alone is not enough.
  struct Language {
    Language(U32 u) {
      H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), u, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      U_WSTRING_vUpdateCurrentLanguage();
    }
    ~Language() {
      H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      U_WSTRING_vUpdateCurrentLanguage();
    }
  } korean(24);
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  std::string words;
  for (int i = 0; i < 25; i++) words += "word" + std::to_string(i) + " ";
  words += "end";
  struct Case {
    std::string text;
    bool spacesOnly;
  } cases[] = {{words, true}, {std::string(120, 'W'), false}};
  // The first text has spaces to cut at, the second has none, so that the wrap must cut between
  // two characters. In both cases the pieces may not split a pair of bytes, or the joined text
  // would not come back unchanged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 10));
    T_NAV_INFO_vSetup(FALSE, TRUE);
    const std::string wide = Wide(c.text) + std::string(2, '\0');
    const std::string label = Wide("Name: ") + std::string(2, '\0');
    ASSERT_TRUE(T_NAV_INFO_bAddChartInfoLine(label.c_str(), wide.c_str(), FALSE, 0));
    const std::vector<std::string> values = WideValues();
    ASSERT_GE(values.size(), 3u);
    ASSERT_LT(values.size(), 100u);
    EXPECT_EQ(values[0], "");  // the label alone on the first line
    std::string joined;
    for (size_t i = 1; i < values.size(); i++) {
      SCOPED_TRACE(i);
      ASSERT_FALSE(values[i].empty()) << values.size() << " " << Narrow(values[i - 1]);
      // The stored piece was copied without its end mark. The measuring function needs the two
      // zero bytes, so they are put back for it.
      const std::string seg = values[i] + std::string(2, '\0');
      // 16-bit texts are measured in the Unicode font and not in the one used by Width8, against
      // the same limits of 384 and 364 pixels.
      EXPECT_LE(G_STRING_u32GetWidth(arialuni_size17_font_def_ptr, seg.c_str()), i == 1 ? 384u : 364u);
      if (c.spacesOnly && i + 1 < values.size()) {
        EXPECT_EQ(Narrow(values[i]).back(), ' ');
      }
      joined += values[i];
    }
    EXPECT_EQ(Narrow(joined), c.text);
    EXPECT_TRUE(T_NAV_INFO_bLineExists(wide.c_str()));
  }
}

// ---- The vector window

TEST_F(ChartInfo, TheVectorBaseMapOpensTheVectorWindowUnlessAVesselIsNearTheCursor) {
  // The vector window needs both conditions: the base map as the source and no vessel near the
  // cursor. With a vessel near, the text window is opened even on the base map, because the
  // vessel's details are text lines.
  struct Case {
    bool ravick, aisNear, vector;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  // The cursor's position, around which the navigation task looks for a vessel.
  H_DATABASE_bUpdateEverythingFloat(FCID("ICTD"), 25.5f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICND"), -80.25f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ravick << c.aisNear);
    UseBaseMap(c.ravick);
    g_aisNear = c.aisNear;
    T_NAV_INFO_vSetup(FALSE, TRUE);
    EXPECT_EQ(T_NAV_INFO_bRavickActive() != FALSE, c.vector);
    // State() describes the text window, so it is inactive while the vector window is open. The
    // two adding calls show the same split: each window takes its own kind of entry and refuses
    // the other's.
    EXPECT_EQ(State().bActive, !c.vector);
    EXPECT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "text line", FALSE, 0) != FALSE, !c.vector);
    EXPECT_EQ(T_NAV_INFO_bAddRavickText("entry") != FALSE, c.vector);
    T_NAV_INFO_vReset();
  }
}

// One text and 63 positions fill the 64 places, after which both kinds of entry are refused. The
// text of 300 letters is cut to 254 and terminated.
TEST_F(ChartInfo, TheVectorWindowHolds64EntriesAndCopiesTextsTerminated) {
  UseBaseMap(true);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  const std::string longText(300, 'a');
  ASSERT_TRUE(T_NAV_INFO_bAddRavickText(longText.c_str()));
  const POSITION p{25.5, -80.25};
  for (int i = 1; i < 64; i++) ASSERT_TRUE(T_NAV_INFO_bAddRavickPosition(&p, &WhiteCursor_icon)) << i;
  EXPECT_FALSE(T_NAV_INFO_bAddRavickPosition(&p, nullptr));
  EXPECT_FALSE(T_NAV_INFO_bAddRavickText("one more"));
  NAV_INFO_RAVICK_COPY st{};
  T_NAV_INFO_vCopyRavickState(&st);
  EXPECT_EQ(st.u32Count, 64u);
  NAV_INFO_RAVICK_ENTRY_COPY e{};
  ASSERT_TRUE(T_NAV_INFO_bCopyRavickEntry(0, &e));
  EXPECT_EQ(std::string(e.acText), std::string(254, 'a'));
  ASSERT_TRUE(T_NAV_INFO_bCopyRavickEntry(63, &e));
  EXPECT_TRUE(e.bPosition);
  EXPECT_EQ(e.pIcon, &WhiteCursor_icon);
  EXPECT_DOUBLE_EQ(e.position.lon, -80.25);
  // Closing frees the texts (the leak checker sees it otherwise) and the base map's results.
  U_CHART_GENERIC_ChartInstance_RBTestChartData* pBaseMap = U_CHART_GENERIC_pRavickInstance();
  // A result placed by hand, so that closing has something to release. It lives on the stack,
  // which works because the fake release just counts the call and clears the pointer.
  RavickQueryItem held[1] = {};
  pBaseMap->queryItems = held;
  pBaseMap->nQueryItemCount = 1;
  MSG_KEY_CHANGE info = Key(KEY_BIT_INFO);
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&info));
  EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
  // Closing must release the query result once and leave neither a pointer nor a count behind, so
  // that nothing reads the old items afterwards.
  EXPECT_EQ(g_ravickFrees, 1);
  EXPECT_EQ(pBaseMap->queryItems, nullptr);
  EXPECT_EQ(pBaseMap->nQueryItemCount, 0u);
  EXPECT_FALSE(T_NAV_INFO_bRavickActive());
  EXPECT_GE(g_layerRemovals, 1);
  EXPECT_FALSE(T_NAV_INFO_bHandleKeys(&info));
}

// The page holds twelve lines. Six positions fill it exactly, in a box 32 x 12 + 55 = 439 high.
// Seven need 14 lines, so the box gets its fixed height of 469 with a tab, and south can move by
// 14 - 12 = 2 lines.
TEST_F(ChartInfo, VectorPositionsTakeTwoLinesAndMoreThanTwelveLinesGetATabAndA469Box) {
  struct Case {
    int positions;
    U32 lines;
    bool tab;
    U32 southMoves;
  } cases[] = {{6, 12, false, 0}, {7, 14, true, 2}};
  const POSITION p{25.7083, -80.2224};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.positions);
    // The counts of key presses and tabs are compared per case, so the window is reset at the end
    // of each pass and opened again here with no entries.
    UseBaseMap(true);
    g_tabs.clear();
    T_NAV_INFO_vSetup(FALSE, TRUE);
    for (int i = 0; i < c.positions; i++) ASSERT_TRUE(T_NAV_INFO_bAddRavickPosition(&p, &WhiteCursor_icon));
    TestFrame frame(0);
    T_NAV_INFO_vRender(&frame.bmp, nullptr);
    NAV_INFO_RAVICK_COPY st{};
    T_NAV_INFO_vCopyRavickState(&st);
    EXPECT_EQ(st.u32Lines, c.lines);
    const S32 H = c.tab ? 469 : static_cast<S32>(32 * c.lines + 55);
    const S32 x = (1024 - 420) / 2, y = (600 - H) / 2;
    const COLOR edge = gCOLOR_pcolColorTable[32];
    EXPECT_EQ(frame.at(x + 210, y), edge);
    EXPECT_EQ(frame.at(x + 210, y + H - 1), edge);
    EXPECT_EQ(frame.at(x + 210, y + H), 0);
    if (c.tab) {
      ASSERT_EQ(g_tabs.size(), 1u);
      EXPECT_EQ(g_tabs[0].x, x + 18);
      EXPECT_EQ(g_tabs[0].y, y + 30);
      EXPECT_EQ(g_tabs[0].width, 384u);
      EXPECT_FALSE(g_tabs[0].up);
      EXPECT_TRUE(g_tabs[0].down);
    } else {
      EXPECT_TRUE(g_tabs.empty());
    }
    // South scrolls while lines remain below the page, then clicks bad; east never scrolls.
    U32 moves = 0;
    // Five presses are more than either case can use, so the loop also covers the presses at the
    // end, which must give no good click. The number of moves then has to agree with the top line
    // reported below.
    for (int k = 0; k < 5; k++) {
      g_signals.clear();
      MSG_KEY_CHANGE south = Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
      EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&south));
      if (Count(SEMA_KEYCLICK_GOOD) == 1) moves++;
    }
    EXPECT_EQ(moves, c.southMoves);
    T_NAV_INFO_vCopyRavickState(&st);
    EXPECT_EQ(st.u32Top, c.southMoves);
    g_signals.clear();
    MSG_KEY_CHANGE east = Key(KEY_BIT_CURSOR, CURSOR_EAST);
    EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&east));
    EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
    MSG_KEY_CHANGE other = Key(0x0001);
    EXPECT_FALSE(T_NAV_INFO_bHandleKeys(&other));
    // A scrolled page draws with an up mark (a position cut by the page edge included).
    g_tabs.clear();
    T_NAV_INFO_vRender(&frame.bmp, nullptr);
    if (c.tab) {
      ASSERT_EQ(g_tabs.size(), 1u);
      EXPECT_TRUE(g_tabs[0].up);
      EXPECT_FALSE(g_tabs[0].down);
    }
    T_NAV_INFO_vReset();
  }
}

TEST_F(ChartInfo, TheVectorWindowListsThePositionThenEachObjectWithItsAttributes) {
  UseBaseMap(true);
  // The first object gives a position with an icon and two attribute texts, the second a position
  // without icon and one text. With the looked-up position in front this makes 1 + 3 + 2 = 6
  // entries.
  g_ravickItems = {{25.5, -80.5, &Waypointcursor_icon, {"Name: Bay Light", "Height: 12 m"}},
                   {25.6, -80.6, nullptr, {"Buoy"}}};
  // The same place in both forms the fill takes: metres for searches in the charts, degrees for
  // the base map's query and for display.
  POINT nav = Mercator(25.7083, -80.2224);
  POSITION pos{25.7083, -80.2224};
  struct Case {
    bool cursor;
    const ICON* first;
  } cases[] = {{true, &WhiteCursor_icon}, {false, &boat_icon_0_medium}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    // This item decides the icon of the first entry: the white cursor when the cursor is active,
    // the boat when the information is asked for at the vessel's own position.
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), c.cursor ? TRUE : FALSE, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NEVER_EXPIRES);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFill(&nav, &pos);
    struct Want {
      bool position;
      double lat;
      const ICON* icon;
      const char* text;
    } want[] = {{true, 25.7083, c.first, ""},           {true, 25.5, &Waypointcursor_icon, ""},
                {false, 0, nullptr, "Name: Bay Light"}, {false, 0, nullptr, "Height: 12 m"},
                {true, 25.6, nullptr, ""},              {false, 0, nullptr, "Buoy"}};
    NAV_INFO_RAVICK_COPY st{};
    T_NAV_INFO_vCopyRavickState(&st);
    ASSERT_EQ(st.u32Count, 6u);
    for (U32 i = 0; i < 6; i++) {
      SCOPED_TRACE(i);
      NAV_INFO_RAVICK_ENTRY_COPY e{};
      ASSERT_TRUE(T_NAV_INFO_bCopyRavickEntry(i, &e));
      EXPECT_EQ(e.bPosition, want[i].position);
      if (want[i].position) {
        EXPECT_DOUBLE_EQ(e.position.lat, want[i].lat);
      }
      EXPECT_EQ(e.pIcon, want[i].icon);
      EXPECT_STREQ(e.acText, want[i].text);
    }
    ASSERT_FALSE(g_ravickQueries.empty());
    // The query has to receive the position in degrees as given, not one converted back from
    // metres, which could differ in the last digits.
    EXPECT_DOUBLE_EQ(g_ravickQueries.back().first, 25.7083);
    T_NAV_INFO_vReset();
  }
  // A sounding: its depth after its position, in the depth unit of the settings ("YUDP"), with
  // a tenth and the unit's text; a depth of an object with attributes comes before them.
  g_ravickItems = {{25.5, -80.5, nullptr, {}, 7.5f}, {25.6, -80.6, nullptr, {"Name: Rock"}, 0.5f}};
  const struct {
    UNIT_TYPE unit;
    const char* first;
    const char* second;
  } units[] = {{U_METRES, "Depth: 7.5m", "Depth: 0.5m"}};  // (feet in test_chartshot_info: real conversions)
  for (const auto& u : units) {
    SCOPED_TRACE(u.first);
    H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), u.unit, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFill(&nav, &pos);
    // Two empty texts come first: the looked-up position and the first object's position. The
    // depth follows its object's position, and the second object's attribute comes after its
    // depth.
    const char* want[] = {"", "", u.first, "", u.second, "Name: Rock"};
    NAV_INFO_RAVICK_COPY st{};
    T_NAV_INFO_vCopyRavickState(&st);
    ASSERT_EQ(st.u32Count, 6u);
    for (U32 i = 0; i < 6; i++) {
      NAV_INFO_RAVICK_ENTRY_COPY e{};
      ASSERT_TRUE(T_NAV_INFO_bCopyRavickEntry(i, &e));
      EXPECT_STREQ(e.acText, want[i]) << i;
    }
    T_NAV_INFO_vReset();
  }
  // More objects than room: the window keeps 64 entries and the fill stops.
  g_ravickItems.assign(40, RavickItem{1, 2, nullptr, {"attribute"}});
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vFill(&nav, &pos);
  NAV_INFO_RAVICK_COPY st{};
  T_NAV_INFO_vCopyRavickState(&st);
  EXPECT_EQ(st.u32Count, 64u);
}

// ---- Vessel details

TEST_F(ChartInfo, AVesselListsItsTwentySixLinesInOrderUnderTargetInformation) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  aisTargetINFO& a = g_vessel.aisInfo;
  // The fields are set to values that differ from one another, so that a value printed under the
  // wrong label is noticed. The four ship dimensions, for example, are 20, 5, 3 and 4.
  a.validTarget = TRUE;
  a.MMSI = 366123456;
  a.LastMsg = 5;
  a.NavStatus = 7;
  a.Rot = {3.5, TRUE};
  a.Sog = 12.5;
  a.PosAccuracy = LOWER_TEN_METERS;
  // The positions are printed in degrees and minutes: 0.7083 x 60 = 42.498 for the latitude and
  // 0.2224 x 60 = 13.344 for the longitude. The sign turns into N or W.
  a.Latitude = 25.7083;
  a.Longitude = -80.2224;
  a.Cog = 90.25;
  a.TrueHeading = 91;
  a.TimeStamp_UTCsec = 30;
  std::memcpy(a.Name, "SEA WITCH", 10);
  a.ShipType = 30;
  a.ShipDimension = {20, 5, 3, 4};
  a.IMO = 9074729;
  std::memcpy(a.CallSign, "WDC1234", 8);
  std::memcpy(a.Destination, "MIAMI", 6);
  a.Draught = 2.5;
  a.TCPA = 4.25;
  // Each field has a flag of its own, and a field whose flag is not set is shown as dashes. Here
  // all are set, so that the full list appears.
  for (BOOL& f : a.validityFlag) f = TRUE;
  g_vessel.ReceiveLastTime = 36125;  // 10:02:05; the report's second 30 gives 10:02:30
  char stamp[64] = {}, date[64] = {};
  // The expected time is made by the same formatting function the display uses, so the test does
  // not fix a time format. What it checks is the second: 36125 is replaced by 36150, the same
  // minute with the report's own second.
  T_INFO_vFormatTime(static_cast<time_t>(36150), FALSE, TRUE, stamp, date, nullptr);
  L_MUTEX_LockWait(RES_AIS_DATA);
  T_NAV_INFO_vFillVessel(&g_vessel);
  L_MUTEX_Unlock(RES_AIS_DATA);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"", "Target Information: "},
      {"Name: ", "SEA WITCH"},
      {"Ship type: ", "Fishing"},
      {"", "Ship Dimension / vessel length: "},
      {" Bow", "20"},
      {" Stern", "5"},
      {" Port", "3"},
      {" Starboard", "4"},
      {"Speed: ", "12.500000"},
      {"Course: ", "90.250000"},
      {"", "Position: "},
      {" Latitude: ", "N 25\xBA" "42.498'"},
      {" Longitude: ", "W 080\xBA" "13.344'"},
      {"MMSI: ", "366123456"},
      {"Position Accuracy: ", "Lower Ten Meters"},
      {"Rotation: ", "  3.50\xBA Right"},
      {"Heading True: ", "91"},
      {"Navigation Status: ", "Engaged In Fishing"},
      {"TCPA: ", "4.250000"},
      {"IMO: ", "9074729"},
      {"Registration: ", "USA"},  // MID 366
      {"Call sign: ", "WDC1234"},
      {"Destination: ", "MIAMI"},
      {"Draught: ", "2.500000"},
      {"Last Message: ", "5"},
      {"Time stamp: ", stamp},
  };
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(lines[i].label, want[i].first);
    EXPECT_EQ(lines[i].value, want[i].second);
  }
  // The window's title has no colon, unlike the heading line in the list.
  EXPECT_STREQ(State().acTitle, "Target Information");
}

// Each row varies one thing: the side of the rotation, an empty name, a status above 7, and all
// flags cleared. In the last row status 1 has a text of its own, so its dashes can come just from
// the flags.
TEST_F(ChartInfo, AVesselsClearedFieldsShowDashesAndStatusesAboveSevenToo) {
  struct Case {
    U32 status;
    BOOL right;
    const char* name;
    bool flags;
    const char* wantStatus;
    const char* wantRotation;
    const char* wantName;
  } cases[] = {
      {0, FALSE, "X", true, "Underway using engine", "  1.25\xBA Left", "X"},
      {5, TRUE, "", true, "Moored", "  1.25\xBA Right", "---"},
      {8, TRUE, "X", true, "---", "  1.25\xBA Right", "X"},
      {1, TRUE, "X", false, "---", "---", "---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    g_vessel = ais_DeviceInfo{};
    aisTargetINFO& a = g_vessel.aisInfo;
    a.MMSI = 211000001;
    a.NavStatus = c.status;
    a.Rot = {1.25, c.right};
    std::snprintf(reinterpret_cast<char*>(a.Name), sizeof a.Name, "%s", c.name);
    for (BOOL& f : a.validityFlag) f = c.flags ? TRUE : FALSE;
    T_NAV_INFO_vFillVessel(&g_vessel);
    std::vector<std::string> values;
    std::string dimension;
    for (const Line& l : Lines()) {
      // A line labelled with two spaces continues the value above it. It is joined to that value
      // so that the comparison does not depend on where a long text was wrapped. The first line of
      // the list is no continuation, so there is an entry to append to.
      if (l.label == "  ") {
        values.back() += l.value;  // a value wrapped below its label
        continue;
      }
      values.push_back(l.label + "|" + l.value);
      // Searching backwards from position 0 tests whether the text starts with these words, since
      // no later position is tried.
      if (l.value.rfind("Ship Dimension", 0) == 0) dimension = l.value;
    }
    auto has = [&values](const std::string& s) { return std::find(values.begin(), values.end(), s) != values.end(); };
    EXPECT_TRUE(has(std::string("Navigation Status: |") + c.wantStatus));
    EXPECT_TRUE(has(std::string("Rotation: |") + c.wantRotation));
    EXPECT_TRUE(has(std::string("Name: |") + c.wantName));
    EXPECT_TRUE(has("MMSI: |211000001"));  // shown whatever the flags
    if (!c.flags) {
      // Without dimensions the four lines are left out and the heading line says so.
      EXPECT_EQ(values.size(), 22u);
      EXPECT_EQ(dimension, "Ship Dimension / vessel length: ---");
      EXPECT_TRUE(has(" Latitude: |---"));
      EXPECT_TRUE(has("Speed: |---"));
      EXPECT_TRUE(has("Call sign: |---"));
    } else {
      EXPECT_EQ(values.size(), 26u);
    }
  }
}

TEST_F(ChartInfo, TheCursorsVesselIsListedWithinTenMilesAndAFullWindowEndsItsLines) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U32Item("SCSL", 1);
  // Just the vessel at the cursor is set, not the general AIS availability. The lookup has to find
  // it by its own search, whose range is then checked.
  g_vesselNear = true;
  g_vessel.aisInfo.MMSI = 1;
  POINT nav = Mercator(25.7083, -80.2224);
  POSITION pos{25.7083, -80.2224};
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vFill(&nav, &pos);
  ASSERT_EQ(g_aisRanges.size(), 1u);
  EXPECT_FLOAT_EQ(g_aisRanges[0], 10.0f);
  const std::vector<Line> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2].value, "Target Information: ");  // after the two position lines
  EXPECT_STREQ(State().acTitle, "Target Information");
  EXPECT_FALSE(State().bRetrievingData);
  // Room for three lines only: the list stops there.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // 283 lines leave three places: the heading, the name and the ship type. The vessel's list must
  // end there without touching the lines already stored.
  for (int i = 0; i < 283; i++) T_NAV_INFO_bAddChartInfoLine(nullptr, "x", FALSE, 0);
  T_NAV_INFO_vFillVessel(&g_vessel);
  const std::vector<Line> full = Lines();
  ASSERT_EQ(full.size(), 286u);
  EXPECT_EQ(full[283].value, "Target Information: ");
  EXPECT_EQ(full[285].label, "Ship type: ");
}

// ---- Guide lines

struct FakeAttribute {
  // One attribute as the fake reader returns it. The type decides how the bytes are used, and an
  // enumeration or a text id takes its value from the first byte, so the list must hold at least
  // one.
  SINT code;
  ERRORCODE result;
  UCHAR type;
  std::vector<UCHAR> bytes;  // string bytes, list values, or one enumeration value
};
// Searches the list passed as context for the first entry with the code. The value is filled in
// before the result is returned, even when that result is an error, so the caller has to go by the
// result and not by the filled value. A code that is not listed counts as absent.
ERRORCODE ReadFake(void* ctx, ATTRIBUTEINFO2* a, SINT code) {
  for (const FakeAttribute& f : *static_cast<std::vector<FakeAttribute>*>(ctx)) {
    if (f.code != code) continue;
    a->ucAttributeType = f.type;
    if (f.type == CH2_ATTR_ENUM) {
      a->uAttributeValue.UnSignedChar = f.bytes[0];
    } else if (f.type == CH2_ATTR_TEXT_ID) {
      a->uAttributeValue.UnSignedInteger = f.bytes[0];
    } else {
      // Strings and lists are counted and carry no end mark, so the reader has to use ulCount. The
      // test data must stay within the size of aucBytes.
      a->uAttributeValue.String.ulCount = static_cast<UINT32>(f.bytes.size());
      std::memcpy(a->uAttributeValue.String.aucBytes, f.bytes.data(), f.bytes.size());
    }
    return f.result;
  }
  return CH2_ATTRIBUTE_ABSENT;
}
// Returns the text without a terminator, with its length apart. The ampersands in it let the
// caller's replacement by "and" show in the finished line.
ERRORCODE ResourceFake(void*, UINT16 id, UCHAR* text, UINT16* length) {
  const std::string t = id == 9 ? "Bait & Tackle & Ice" : "?";
  std::memcpy(text, t.data(), t.size());
  *length = static_cast<UINT16>(t.size());
  return 0x80000000u;
}
std::vector<UCHAR> Bytes(const std::string& s) { return std::vector<UCHAR>(s.begin(), s.end()); }

// The reader and the resource function are passed in, so the composition runs here without a
// chart. Several attributes can share a row: city, state and postal code become "Miami, FL 33133".
// A value that is not available leaves out its row, whereas an error gives up the whole object.
TEST_F(ChartInfo, GuideRowsBuildTheirLinesWithPrefixesListsAndAndForAmpersand) {
  // Enumeration texts straight from the engine's tables (none where it has no text).
  const auto text = [](SINT code, SINT v) {
    // The engine may answer null for a value it has no text for. That becomes an empty string
    // here, since a std::string must not be built from a null pointer.
    const char* t = ch2_GetAttributeEnumText(code, v);
    return std::string(t != nullptr ? t : "");
  };
  std::vector<FakeAttribute> attrs = {
      {109, 0x80000000u, CH2_ATTR_TEXT_ID, {9}},
      {204, 0x80000000u, CH2_ATTR_ENUM, {3}},
      {205, 0x80000000u, CH2_ATTR_LIST, {1, 2}},
      {224, 0x80000000u, CH2_ATTR_STRING, Bytes("Miami")},
      {226, 0x80000000u, CH2_ATTR_STRING, Bytes("FL")},
      {202, 0x80000000u, CH2_ATTR_STRING, Bytes("33133")},
      {221, 0x80000000u, CH2_ATTR_STRING, Bytes("555 0100")},
      {222, CH2_VALUE_NOT_AVAILABLE, CH2_ATTR_STRING, Bytes("x")},
  };
  PSG_LINES lines{};
  ASSERT_TRUE(T_NAV_INFO_bComposeGuideLines(ReadFake, ResourceFake, &attrs, &lines));
  EXPECT_EQ(std::string(lines.acLine[2]), "Bait and Tackle and Ice");
  // The dashes frame the text: one on each side for the first row, two for the second, whose list
  // values are joined by a comma and a space.
  EXPECT_EQ(std::string(lines.acLine[0]), "-" + text(204, 3) + "-");
  EXPECT_EQ(std::string(lines.acLine[1]), "--" + text(205, 1) + ", " + text(205, 2) + "--");
  EXPECT_EQ(std::string(lines.acLine[4]), "Miami, FL 33133");
  EXPECT_EQ(std::string(lines.acLine[6]), "tel: 555 0100");
  EXPECT_FALSE(lines.abPresent[10]);  // a condition skips the row
  EXPECT_FALSE(lines.abPresent[5]);
  // An error on any row abandons the whole object.
  attrs.push_back({212, CH2_ERR_STORAGE_TYPE, CH2_ATTR_STRING, Bytes("800")});
  EXPECT_FALSE(T_NAV_INFO_bComposeGuideLines(ReadFake, ResourceFake, &attrs, &lines));
  for (bool b : lines.abPresent) EXPECT_FALSE(b);
}

TEST_F(ChartInfo, AmpersandsGrowToAndOnlyWithinTheBuffer) {
  char out[8];
  // "aandb" takes five of the eight bytes. The next "and" would need three more and the terminator
  // a ninth, so the copy ends before it and does not write a part of the word.
  T_NAV_INFO_vCopyWithAnd(out, sizeof out, "a&b&c&d", 7);
  EXPECT_STREQ(out, "aandb");  // an "and" that no longer fits ends the copy, terminated
  // The source length is 2, so the third ampersand is not read although it follows in memory.
  T_NAV_INFO_vCopyWithAnd(out, sizeof out, "&&&", 2);
  EXPECT_STREQ(out, "andand");
}

// ---- Content

TEST_F(ChartInfo, SitesAreListedOnceNearestFirstUpToTheLimitDistance) {
  // The limit is range x 0.0390625 nautical miles; one nautical mile north is 1/60 degree.
  Range(25.6f);  // limit 1 nm
  const double lat = 25.0, lon = -80.0;
  const POINT at = Mercator(lat, lon);
  // A site is given by its code, position, kind and name. The first table has sites at 0.5, 0.999
  // and 1.2 miles against the limit of 1 mile, so the second one tests a site just inside. The
  // second table repeats the port under another code, so it is recognised by its text and not by
  // its code.
  g_tables = {
      {{5, Mercator(lat + 0.5 / 60, lon), 1, "Near Port"},
       {2, Mercator(lat + 0.999 / 60, lon), 4, "Edge Town"},
       {3, Mercator(lat + 1.2 / 60, lon), 1, "Far Port"}},
      {{7, Mercator(lat + 0.5 / 60, lon), 1, "Near Port"}, {8, Mercator(lat + 0.6 / 60, lon), 5, "Hidden Tide"}},
  };
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = at;
  POSITION pos{lat, lon};
  T_NAV_INFO_vFill(&p, &pos);
  std::vector<std::string> shown;
  for (const Line& l : Lines()) shown.push_back(l.label + "|" + l.value);
  // Two lines for the position looked up and three for each site shown: its name, latitude and
  // longitude. With two sites that makes eight, and the second site's name is at index 5.
  ASSERT_GE(shown.size(), 8u);
  // The literal is split after the degree sign because a hexadecimal escape takes in all
  // hexadecimal digits that follow; written together, the zeros of the minutes would become part
  // of the character.
  EXPECT_EQ(shown[0], "Latitude: |N 25\xBA" "00.000'");
  EXPECT_EQ(shown[2], "PORT: |Near Port");
  EXPECT_EQ(shown[3].substr(0, 11), "Latitude: |");
  EXPECT_EQ(shown[5], "TOWN: |Edge Town");
  // Far Port ends the first table; the second table stops at the port already shown, so its
  // tide station is skipped too.
  EXPECT_EQ(shown.size(), 8u);
  EXPECT_FALSE(State().bRetrievingData);
}

TEST_F(ChartInfo, AFullWindowDuringLakeTextsStillEndsTheEnumerationAndTheRetrievingBox) {
  // A lake-chart card open as the chart source (the lake-chart library's fakes), its texts at
  // the point those of the test.
  struct SourceEnd {
    // Ends the chart setup when the test is left, also through a failed assertion.
    ~SourceEnd() { TEST_vChartSetupEnd(); }
  } end;
  TEST_vInstallChartSourceFakes();
  CHART_SEAMS& chart = TEST_CHART_Seams();
  // Set after the source fakes are installed and applied again, so that the enumeration uses this
  // test's numbered texts and its count of ends.
  chart.ClBeginEnumObjectsText = LakeBegin;
  chart.ClEnumNextObjectText = LakeNext;
  chart.ClEndEnumObjectsText = LakeEnd;
  TEST_CHART_vApplySeams();
  const std::string card = TEST_ChartCardInsert(0, "lake");
  // The folder has to be on the card before it is opened, because the opening decides from the
  // card what kind of chart it holds. The assertion below makes sure that the lake source was
  // really chosen.
  ASSERT_TRUE(TEST_ChartCardMakeFolder(card, "Shoalcft"));
  TEST_vChartLayerList({{"0AA", "2D", "/mnt/mmc0", 4, 0}});
  U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartShoalcraft());
  U32Item("SCSL", 0);
  // More texts than the window can hold. Two lines go to the position, so 284 texts fit and the
  // next one is refused in the middle of the enumeration. The enumeration must still be ended
  // once, or its handle would stay open, and the retrieving state must be cleared, or the box
  // would stay.
  g_lakeCount = 300;
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = Mercator(45.0, -93.0);
  POSITION pos{45.0, -93.0};
  T_NAV_INFO_vFill(&p, &pos);
  EXPECT_EQ(State().u32Count, 286u);
  EXPECT_EQ(g_lakeEnds, 1);
  EXPECT_FALSE(State().bRetrievingData);
  EXPECT_EQ(Lines()[2].value, "lake text 0");
}

TEST_F(ChartInfo, APortListsItsTelephoneAndServicesAndAStationItsDayWithoutEmptyEvents) {
  const double lat = 25.0, lon = -80.0;
  // One o'clock on day 20000, counted in seconds. The tides and currents listed are those of the
  // day that holds this time.
  U32Item("IDTM", 86400 * 20000 + 3600);
  // The three sites lie at 0.1, 0.2 and 0.3 miles, all within the limit of 1 mile, so nearest
  // first gives them in the order of the table.
  g_tables = {{{1, Mercator(lat + 0.1 / 60, lon), 1, "Port One"},
               {2, Mercator(lat + 0.2 / 60, lon), 5, "Tide Station"},
               {3, Mercator(lat + 0.3 / 60, lon), 6, "Current Station"}}};
  Range(25.6f);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = Mercator(lat, lon);
  POSITION pos{lat, lon};
  T_NAV_INFO_vFill(&p, &pos);
  std::vector<std::string> shown;
  for (const Line& l : Lines()) {
    // The position lines of the sites are left out so that the expected list shows just names,
    // services and events. The values are cut to eleven characters, which turns "Tide Station"
    // into "Tide Statio".
    if (l.label.rfind("Latitude", 0) == 0 || l.label.rfind("Longitude", 0) == 0) continue;
    shown.push_back(std::to_string(l.indent) + " " + l.label + "|" + l.value.substr(0, 11));
  }
  ASSERT_GE(shown.size(), 11u);
  EXPECT_EQ(shown[0], "0 PORT: |Port One");
  EXPECT_EQ(shown[1], "0 TEL: |555 0199");
  EXPECT_EQ(shown[2], "1 |Fuel");
  // The indent shows the level in the tree of services: Diesel is a part of Fuel and stands one
  // step further in, and Water returns to the level of Fuel.
  EXPECT_EQ(shown[3], "2 |Diesel");
  EXPECT_EQ(shown[4], "1 |Water");
  EXPECT_EQ(shown[5], "0 TIDE STATION: |Tide Statio");
  // Three extremes, the two empty ones left out.
  EXPECT_EQ(shown[6].substr(0, 13), "0 High Tide: ");
  EXPECT_EQ(shown[7].substr(0, 12), "0 Low Tide: ");
  EXPECT_EQ(shown[8].substr(0, 13), "0 High Tide: ");
  EXPECT_EQ(shown[9], "0 CURRENT STATION: |Current Sta");
  EXPECT_EQ(shown[10].substr(0, 13), "2 Max Flood:|");
  EXPECT_EQ(shown[11].substr(0, 9), "2 Slack:|");
  EXPECT_EQ(shown.size(), 12u);
  // The graph belongs to the first station listed, the tide station.
  EXPECT_TRUE(State().bGraphPresent || g_predictions == 1);
}

// The predicted direction is 10 degrees true. Magnetic is true minus the variation: 10 - (-5) =
// 15, and 10 - 20 = -10, which has to be brought back into the circle as 350.
TEST_F(ChartInfo, CurrentEventsShowSpeedAndDirectionMagneticWhenTheHeadingUnitIsMagnetic) {
  U32Item("IDTM", 86400 * 20000);
  g_tables = {{{3, Mercator(25.0, -80.0), 6, "Current Station"}}};
  struct Case {
    U32 unit;
    float variation;
    const char* direction;
  } cases[] = {{U_DEG_TRUE, 0, " 010"}, {U_DEG_MAGNETIC, -5.0f, " 015"}, {U_DEG_MAGNETIC, 20.0f, " 350"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), c.variation, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U32Item("SUHD", c.unit);  // the heading unit
    // Opened again for each case and reset at its end, so that the flood line found below is the
    // one computed with this case's unit and variation.
    T_NAV_INFO_vSetup(FALSE, TRUE);
    POINT p = Mercator(25.0, -80.0);
    POSITION pos{25.0, -80.0};
    T_NAV_INFO_vFill(&p, &pos);
    std::string flood;
    for (const Line& l : Lines()) {
      if (l.label == "Max Flood:") flood = l.value;
    }
    EXPECT_NE(flood.find(" 1.50"), std::string::npos) << flood;
    EXPECT_NE(flood.find(c.direction), std::string::npos) << flood;
    T_NAV_INFO_vReset();
  }
}

TEST_F(ChartInfo, ObjectDescriptionsSkipTheLeftOutCodesAndA70ReplacesTheFirst74) {
  // Traced for the points: 136 is left out, 74 is listed, 201 is left out, 12 is listed, 70
  // overwrites the line of 74, the second 12 is already shown, and 99 yields no text. That leaves
  // "object 70" and "object 12", with 70 first because it took the place of 74.
  g_found[1] = {136, 74, 201, 12, 70, 12, 99};  // points: 136 and 201 left out, 12 twice
  g_found[3] = {82, 41};                        // areas: 82 left out
  g_found[2] = {74};                            // lines: a second 74 is a plain object
  g_failText = true;                            // 99 has no text: skipped
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = Mercator(25.0, -80.0);
  POSITION pos{25.0, -80.0};
  T_NAV_INFO_vFill(&p, &pos);
  std::vector<std::string> values;
  for (const Line& l : Lines()) {
    // The position lines have labels and the descriptions have none, which separates the two.
    if (!l.hasLabel) values.push_back(l.value);
  }
  // The points: the 74 line holds the 70's text; 12 once. The areas: 41. The lines: the text of
  // another 74 is shown already ("object 74" was replaced), so it is added.
  EXPECT_EQ(values, (std::vector<std::string>{"object 70", "object 12", "object 41", "object 74"}));
}

TEST_F(ChartInfo, ACursorOnAWaypointShowsOnlyItsSixLines) {
  // Both items are needed: the cursor has to be active and to name a waypoint. A port and an
  // object are placed at the same point, so the six lines show that the waypoint suppresses them.
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U32Item("ICWP", 5);
  g_tables = {{{1, Mercator(25.0, -80.0), 1, "Port One"}}};
  g_found[1] = {12};
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = Mercator(25.0, -80.0);
  POSITION pos{25.0, -80.0};
  T_NAV_INFO_vFill(&p, &pos);
  const std::vector<Line> lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  const char* labels[6] = {"Waypoint: ", "Latitude: ", "Longitude: ", "Depth: ", "Time: ", "Date: "};
  const U32 indents[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(lines[i].label, labels[i]);
    EXPECT_EQ(lines[i].indent, indents[i]);
  }
  EXPECT_EQ(lines[0].value, "WAYPOINT 123");
  EXPECT_NE(lines[3].value.find("12"), std::string::npos) << lines[3].value;
  EXPECT_FALSE(State().bRetrievingData);
  // Without a waypoint under the cursor the position and what lies there follow.
  T_NAV_INFO_vReset();
  // 0xFFFF in this item means that no waypoint is under the cursor. The same point then gives the
  // position, the port and the object, which is more than six lines.
  U32Item("ICWP", 0xFFFF);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vFill(&p, &pos);
  EXPECT_GT(Lines().size(), 6u);
}

TEST_F(ChartInfo, LongTextsAreCutToTheirBlocksAndTerminated) {
  T_NAV_INFO_vSetup(FALSE, TRUE);
  const std::string label(200, 'L');
  // An overlong label is cut and not refused, so the call still succeeds.
  ASSERT_TRUE(T_NAV_INFO_bAddChartInfoLine(label.c_str(), "v", FALSE, 0));
  EXPECT_EQ(Lines()[0].label, std::string(86, 'L'));  // 86 bytes in a 90-byte block
  // A site name longer than 176 bytes is read into its 176-byte buffer and shown from there.
  T_NAV_INFO_vReset();
  g_tables = {{{4, Mercator(25.0, -80.0), 4, std::string(300, 'N')}}};
  T_NAV_INFO_vSetup(FALSE, TRUE);
  POINT p = Mercator(25.0, -80.0);
  POSITION pos{25.0, -80.0};
  T_NAV_INFO_vFill(&p, &pos);
  std::string name;
  bool bIn = false;
  // Collects the name from its TOWN line and the continuations below it and stops at the next
  // label. A name this wide leaves the TOWN line itself empty and starts on the line below.
  for (const Line& l : Lines()) {
    if (l.label == "TOWN: ") {
      bIn = true;
      name = l.value;
    } else if (bIn && l.label == "  ") {
      name += l.value;
    } else if (bIn) {
      break;
    }
  }
  // 176 bytes with the terminator leave 175 letters.
  EXPECT_EQ(name, std::string(175, 'N'));
}

// ---- The task

TEST_F(ChartInfo, ALookupForAClosedWindowNeverWritesIntoTheNextOne) {
  // The lookup runs from a mailed request and so can start long after the window it was meant for
  // has closed. The two places differ by a full degree, so that the first line shows whose result
  // was written.
  POINT a = Mercator(25.0, -80.0), b = Mercator(26.0, -81.0);
  POSITION posA{25.0, -80.0}, posB{26.0, -81.0};
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_CHART_INFO_vRequest(&a, &posA);
  MSG_KEY_CHANGE exitKey = Key(KEY_BIT_EXIT);
  T_NAV_INFO_bHandleKeys(&exitKey);  // closed while its lookup waits
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_CHART_INFO_vRequest(&b, &posB);
  // Both requests are taken out first and handled below in the order of mailing, the outdated one
  // while the second window is already open.
  ASSERT_EQ(Requests().size(), 2u);
  T_CHART_INFO_vHandleMessage(&g_requests[0]);
  // The outdated lookup must neither add a line nor clear the retrieving state. Clearing it would
  // show an empty window as finished while the proper lookup is still waiting.
  EXPECT_EQ(State().u32Count, 0u);
  EXPECT_TRUE(State().bRetrievingData);  // still the second lookup's
  T_CHART_INFO_vHandleMessage(&g_requests[1]);
  ASSERT_GE(Lines().size(), 2u);
  EXPECT_EQ(Lines()[0].value.substr(0, 4), "N 26");
  EXPECT_FALSE(State().bRetrievingData);
  // The same for a vector window opened meanwhile: the old lookup adds no entry to it.
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_CHART_INFO_vRequest(&a, &posA);
  T_NAV_INFO_bHandleKeys(&exitKey);
  UseBaseMap(true);
  g_ravickItems = {{25.5, -80.5, nullptr, {"Buoy"}}};
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // The list keeps the two earlier requests, so the new one is the third. It was mailed for a text
  // window and is handled with a vector window open.
  ASSERT_EQ(Requests().size(), 3u);
  T_CHART_INFO_vHandleMessage(&g_requests[2]);
  NAV_INFO_RAVICK_COPY st{};
  T_NAV_INFO_vCopyRavickState(&st);
  EXPECT_TRUE(st.bActive);
  EXPECT_EQ(st.u32Count, 0u);
}

// The order is part of the check: a menu has to be registered before its entries, and Chart Info
// comes before Port Info.
TEST_F(ChartInfo, RunSystemDeclaresChartInfoThenPortInfoWithTheirEntries) {
  GENERIC_MESSAGE run{};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_CHART_INFO_vHandleMessage(&run);
  const std::vector<std::string> expected = {
      "menu Chart Info",
      "entry Chart Info|Nearest Port|806",
      "entry Chart Info|Nearest Tide Station|807",
      "entry Chart Info|Nearest Current Station|808",
      "entry Chart Info|Biteplanner|317",
      "menu Port Info",
      "entry Port Info|Port Information|810",
      "entry Port Info|Pilot Book|811",
      "entry Port Info|Panoramic Photo|812",
  };
  EXPECT_EQ(g_registrations, expected);
}

// Sends a menu selection straight to the handler, as if it had come from the mailbox, so its
// effects are complete when this returns.
void Menu(INFO_MENU_SELECTION e) {
  MSG_CHART_INFO_MENU m{};
  m.header.Cmd = CMD_ID_CHART_INFO_MENU;
  m.selection = e;
  T_CHART_INFO_vHandleMessage(&m);
}

// SetUp starts with a new database and this test stores no own position, which is what being
// without a fix means here. The search must stop before it writes the cursor, so the cursor's item
// is expected to be missing and not just unchanged.
TEST_F(ChartInfo, WithoutAFixEveryNearestSearchAsksForOneAndWritesNoCursor) {
  for (INFO_MENU_SELECTION e : {INFO_MENU_NEAREST_PORT, INFO_MENU_NEAREST_TIDE, INFO_MENU_NEAREST_CURRENT}) {
    SCOPED_TRACE(e);
    g_errors.clear();
    g_signals.clear();
    Menu(e);
    EXPECT_EQ(g_errors, std::vector<std::string>{"GPS Fix required for this operation"});
    EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
    S32 v = 0;
    EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("ICLT"), &v, nullptr, nullptr));
    EXPECT_FALSE(State().bActive);
  }
}

TEST_F(ChartInfo, TheNearestPortOnEqualDistancesIsTheLowerTablesAndTheCursorMovesOntoIt) {
  const POINT boat = Mercator(25.0, -80.0);
  S32Item("ILAT", boat.y);
  S32Item("ILON", boat.x);
  // Both ports are 1000 units from the boat, one on each side. A later table must be strictly
  // nearer to win, so East from the second table stays. The port in the first table is 5000 away,
  // which shows that the first table is not preferred as such.
  const POINT east{boat.x + 1000, boat.y}, west{boat.x - 1000, boat.y};
  g_tables = {{{4, {boat.x + 5000, boat.y}, 1, "Far"}}, {{5, east, 1, "East"}}, {{6, west, 1, "West"}}};
  Menu(INFO_MENU_NEAREST_PORT);
  EXPECT_EQ(Count(SEMA_KEYCLICK_GOOD), 1);
  S32 x = 0, y = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &y, nullptr, nullptr));
  EXPECT_EQ(x, east.x);
  EXPECT_EQ(y, east.y);
  EXPECT_EQ(g_cursorActivations, 1);
  // No port helper answers at the site: the window opens at once with a request for it.
  EXPECT_TRUE(State().bActive);
  // The request is for the port's own position and not for the boat's, so that the window lists
  // what lies at the port.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(g_requests[0].request_type, INFO_REQUEST_INFO);
  EXPECT_EQ(g_requests[0].ptMM.x, east.x);
}

TEST_F(ChartInfo, NothingFoundOrAChartGoneShowsTheSelectionsNoteWithABadClick) {
  const POINT boat = Mercator(25.0, -80.0);
  S32Item("ILAT", boat.y);
  S32Item("ILON", boat.x);
  // The one site is a port, so the searches for a tide or a current station find nothing although
  // the chart has a ports table.
  g_tables = {{{4, {boat.x + 5000, boat.y}, 1, "Only a port"}}};
  Menu(INFO_MENU_NEAREST_TIDE);
  EXPECT_EQ(g_notes, std::vector<std::string>{"No Tide Station information is available in this chart"});
  EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
  EXPECT_FALSE(State().bActive);  // opened for the search, closed again
  g_notes.clear();
  g_signals.clear();
  // Makes the search break off as it does when its chart goes away. The user gets the same note
  // and the same bad click as for a search without a result.
  g_escapeInSearch = true;
  Menu(INFO_MENU_NEAREST_CURRENT);
  EXPECT_EQ(g_notes, std::vector<std::string>{"No Current Station information is available in this chart"});
  EXPECT_EQ(Count(SEMA_KEYCLICK_BAD), 1);
}

// The x axis is a circle of 40076600: 20038000 + 1000 passes its edge and continues at -20037600,
// and the way back returns to the start. The y axis ends at 15433198: 15432198 + 2000 is held
// there, so the way back gives 15431198 and not the original. The clamp loses the difference, and
// the way back is not clamped in turn.
TEST_F(ChartInfo, TheChartOffsetWrapsXAndClampsYIntoTheChartFrameOnly) {
  struct Case {
    S32 offX, offY;
    POINT nav, chart, back;
  } cases[] = {
      {1000, 0, {20038000, 0}, {20038000 + 1000 - 40076600, 0}, {20038000, 0}},
      {-1000, 0, {-20038000, 5}, {-20038000 - 1000 + 40076600, 5}, {-20038000, 5}},
      {0, 2000, {0, 15432198}, {0, 15433198}, {0, 15433198 - 2000}},
      {0, -3000, {7, -15431000}, {7, -15433198}, {7, -15433198 + 3000}},
  };
  for (const Case& c : cases) {
    // Combines both offsets into one number, so a failure tells which case it belongs to.
    SCOPED_TRACE(c.offX * 100000 + c.offY);
    S32Item("SCON", c.offX);
    S32Item("SCOT", c.offY);
    POINT chart{}, back{};
    T_CHART_INFO_vToChartFrame(&c.nav, &chart);
    EXPECT_EQ(chart.x, c.chart.x);
    EXPECT_EQ(chart.y, c.chart.y);
    T_CHART_INFO_vToNavigationFrame(&chart, &back);
    EXPECT_EQ(back.x, c.back.x);
    EXPECT_EQ(back.y, c.back.y);
  }
}


// ---- The graph

TEST_F(ChartInfo, TheTideScaleRoundsHalfUpToEvenAndPlacesTheZeroLine) {
  // The bottom is the lowest height minus 0.5 and the top the highest plus 0.5, both rounded to
  // the nearest whole number with halves going to even. For -0.7 to 1.2 that is -1.2 to -1 and 1.7
  // to 2. The zero line then lies a third of the 120 pixels above 26, at 66. For -3 to 0 it is at
  // the top, 146.
  struct Case {
    std::vector<double> heights;
    S32 bottom, top, zeroY;
  } cases[] = {
      {{0.0, 0.7, 1.4}, 0, 2, 86},
      {{-0.7, 0.3, 1.2}, -1, 2, 66},
      {{0.0, 0.0}, 0, 0, 86},
      {{-2.6, -1.0}, -3, 0, 146},
      {{0.5, 1.5}, 0, 2, 86},  // 2.0 exactly; 0.0 - 0.5 rounds to even 0
  };
  for (const Case& c : cases) {
    S32 bottom = 99, top = 99;
    T_NAV_INFO_vTideScale(c.heights.data(), static_cast<U32>(c.heights.size()), &bottom, &top);
    EXPECT_EQ(bottom, c.bottom);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(T_NAV_INFO_s32TideZeroY(bottom, top), c.zeroY);
  }
}

TEST_F(ChartInfo, TheTimeMarkAndTheAxisLabelsFollowTheLocalDay) {
  // The day runs from x 68 in steps of 450 seconds, two pixels each. An offset of 3600 and a time
  // of 450 give 4050 seconds, nine steps, x 86. An offset of -18000 at midnight falls on the
  // evening before: 68400 seconds, 152 steps, x 372. The last second is still in step 191, x 450.
  struct Case {
    S32 offset, date, x;
  } cases[] = {{0, 0, 68}, {0, 43200, 260}, {3600, 5 * 86400 + 450, 86}, {-18000, 0, 372}, {0, 86399, 450}};
  for (const Case& c : cases) EXPECT_EQ(T_NAV_INFO_s32TimeMarkX(c.offset, c.date), c.x) << c.offset << " " << c.date;
  const char* h12[] = {"12AM", "6AM", "12PM", "6PM", "12AM"};
  const char* h24[] = {"0:00", "6:00", "12:00", "18:00", "0:00"};
  // Five labels stand at intervals of six hours, and the last repeats the first because it marks
  // the end of the day.
  for (U32 k = 0; k < 5; k++) {
    EXPECT_STREQ(T_NAV_INFO_pcTimeLabel(k, TRUE), h12[k]);
    EXPECT_STREQ(T_NAV_INFO_pcTimeLabel(k, FALSE), h24[k]);
  }
}

// The graph's units: heights in metres, speeds in knots, headings true, so that the graph shows
// the station's values as predicted.
void GraphUnits(void) {
  U32Item("YUDP", U_METRES);
  U32Item("SUSP", U_KNOTS);
  U32Item("SUHD", U_DEG_TRUE);
}

struct GraphBitmap {
  // Each 32-bit word holds two pixels, hence half the count. The fill pattern is no drawn
  // background, so a pixel left untouched can be told from a painted one.
  std::vector<U32> px = std::vector<U32>(460 * 180 / 2, 0x12341234u);
  BITMAP bmp{};
  // The bitmap uses the vector's memory directly, so the vector must not be resized and the object
  // must not be copied: a copy's bitmap would still point into the original.
  GraphBitmap() { G_BUFFERS_pCreateBitmap(460, 180, &bmp, px.data()); }
  COLOR at(S32 x, S32 y) const {
    // Bitmap rows run from the top; y counts up from the bottom.
    const U16* p = reinterpret_cast<const U16*>(px.data());
    return p[(179 - y) * 460 + x];
  }
};

TEST_F(ChartInfo, TheTideGraphDrawsItsCurveAboveTheZeroLineAndAFailureLeavesTheBitmap) {
  GraphUnits();
  g_height = Tide;
  GraphBitmap g;
  // Noon of day 10. The request may name any time of the day; the drawing goes back to the start
  // of that day, which is checked below, and uses the time itself for the mark.
  NAV_INFO_GRAPH_REQUEST r{&g_tableTag[0], 3, TRUE, 86400 * 10 + 43200, 0};
  S32Item("SLTZ", -300);  // UTC-5 with daylight saving: the station's table is set to -4 h
  U32Item("SDST", 1);
  g_tableTag[0].HarmonicInfoTable.LocalTimeOffset = 0;
  ASSERT_TRUE(T_NAV_INFO_bDrawGraphInto(&g.bmp, &r));
  // The day starts at a whole multiple of 86400 seconds, not at the requested noon.
  EXPECT_EQ(g_lastDayStart, 86400 * 10);
  // The zone of -300 minutes plus one hour of daylight saving gives -240 minutes, stored in
  // seconds. The drawing changes the station's own table, which is why the test sets it to 0
  // before.
  EXPECT_EQ(g_tableTag[0].HarmonicInfoTable.LocalTimeOffset, -4 * 3600);
  EXPECT_EQ(g.at(260, 100), gCOLOR_pcolColorTable[241]);  // the time mark at noon
  const COLOR grid = gCOLOR_pcolColorTable[131], curve = gCOLOR_pcolColorTable[128];
  EXPECT_EQ(g.at(72, 86), grid);       // zero line of the scale 0..2
  EXPECT_EQ(g.at(68, 26 + 42), curve); // 00:00: 0.7 m, y = 26 + 0.7 x 60
  EXPECT_EQ(g.at(300, 26), grid);
  EXPECT_EQ(g.at(300, 146), grid);
  EXPECT_EQ(g.at(5, 100), gCOLOR_pcolColorTable[237]);
  // The prediction fails: FALSE and not one pixel changed.
  g_predictFails = true;
  // A full copy of the pixels. A failed prediction has to be noticed before anything is painted,
  // so that the graph already on the screen stays whole.
  const std::vector<U32> before = g.px;
  EXPECT_FALSE(T_NAV_INFO_bDrawGraphInto(&g.bmp, &r));
  EXPECT_EQ(g.px, before);
}

TEST_F(ChartInfo, ADayWithoutTideOrCurrentDrawsOnTheBottomLine) {
  GraphUnits();
  const COLOR curve = gCOLOR_pcolColorTable[128];
  // Neither g_height nor g_current is set here, so there is nothing to predict from. That still
  // counts as success and gives a flat line: at y 26 for a tide, at y 82, the foot of the speed
  // part, for a current.
  for (BOOLEAN bTide : {TRUE, FALSE}) {
    GraphBitmap g;
    NAV_INFO_GRAPH_REQUEST r{&g_tableTag[0], 3, bTide, 0, 0};
    ASSERT_TRUE(T_NAV_INFO_bDrawGraphInto(&g.bmp, &r));
    EXPECT_EQ(g.at(100, bTide ? 26 : 82), curve);
    EXPECT_EQ(g.at(300, bTide ? 26 : 82), curve);
  }
}

// Point 48 is the one drawn at x 260, the middle of the day: four pixels per point from x 68. The
// points around it keep a valid direction, so the effect of the bad one can be seen alone.
NAV_INFO_PREDICTION Current(U32 i) {
  if (i == 48) return {1.0, 400.0};  // an impossible direction
  return {1.0, 180.0};
}

// The invalid point counts as speed 0, so the speed curve dips to its base line at x 260. The
// direction curve keeps its last valid value there, as a jump would draw a false turn of the
// current.
TEST_F(ChartInfo, ACurrentWithAnImpossibleDirectionDrawsNoSpeedAndKeepsTheDirectionPoint) {
  GraphUnits();
  g_current = Current;
  GraphBitmap g;
  NAV_INFO_GRAPH_REQUEST r{&g_tableTag[0], 3, FALSE, 0, 0};
  ASSERT_TRUE(T_NAV_INFO_bDrawGraphInto(&g.bmp, &r));
  const COLOR curve = gCOLOR_pcolColorTable[128];
  // Speed: scale 0..2 (1.5 rounds to even 2), 1 kn at y 112, 0 at the invalid point.
  EXPECT_EQ(g.at(200, 112), curve);
  EXPECT_EQ(g.at(260, 82), curve);
  // Direction 180 at y 31 on both sides and at the invalid point itself.
  EXPECT_EQ(g.at(250, 31), curve);
  EXPECT_EQ(g.at(260, 31), curve);
  EXPECT_EQ(g.at(270, 31), curve);
  // A point just beside the invalid one and below the direction curve: it would be coloured if the
  // curve had dropped towards the bottom there.
  EXPECT_NE(g.at(262, 10), curve);
}

// Follows one graph through its life: no drawing without a window, one drawing at the start, a
// redraw on a palette change, one per day step, none after the reset. The count of predictions
// shows each drawing, since a drawing asks for the day's values.
TEST_F(ChartInfo, AGraphWidensTheBoxStepsByDaysAndFollowsThePaletteOnlyWhileShown) {
  GraphUnits();
  g_height = Tide;
  GENERIC_MESSAGE palette{};
  MESSAGE_NEW_DATA spal{};
  spal.Header.Cmd = CMD_ID_NEW_DATA;
  spal.FourCharId = FCID("SPAL");
  (void)palette;
  T_CHART_INFO_vHandleMessage(&spal);
  EXPECT_EQ(g_predictions, 0);  // no window, no graph
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vSetRetrievingData(FALSE);
  const NAV_INFO_GRAPH_REQUEST r{&g_tableTag[0], 3, TRUE, 86400 * 100 + 3600, 0};
  ASSERT_TRUE(T_NAV_INFO_bStartGraph(&r));
  // With a graph the line area grows from 384 to 444 pixels, and the box with it from 420 to 480:
  // the margin of 36 stays.
  EXPECT_EQ(State().u32MaxLineWidth, 444u);
  EXPECT_FALSE(T_NAV_INFO_bStartGraph(&r));  // one graph per window
  T_CHART_INFO_vHandleMessage(&spal);
  // One prediction for the start and one for the new palette. The refused second start must not
  // have made any.
  EXPECT_EQ(g_predictions, 2);
  MSG_KEY_CHANGE east = Key(KEY_BIT_CURSOR, CURSOR_EAST), west = Key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&east));
  // East moves to the next day, from 100 to 101. The two steps west that follow lead back over 100
  // to 99.
  EXPECT_EQ(g_lastDayStart, 86400 * 101);
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&west));
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&west));
  EXPECT_EQ(g_lastDayStart, 86400 * 99);
  T_NAV_INFO_bAddChartInfoLine(nullptr, "TIDE STATION", FALSE, 0);
  TestFrame frame(0);
  T_NAV_INFO_vRender(&frame.bmp, nullptr);
  // One text line of 27 pixels and 240 for the graph part make 267, so the box lies at x 272 and y
  // 166. The graph's bitmap starts 10 pixels inside the box, which is why its coordinates are
  // offset by 10 below.
  const S32 H = 27 + 240, x = (1024 - 480) / 2, y = (600 - H) / 2;
  EXPECT_EQ(frame.at(x, y + H / 2), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(frame.at(x + 479, y + H / 2), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(frame.at(x + 10 + 72, y + 10 + 86), gCOLOR_pcolColorTable[131]);  // the graph's zero line
  EXPECT_EQ(frame.at(x + 100, y + 192), gCOLOR_pcolColorTable[32]);
  // A failed day hides the graph; the next day can show it again.
  g_predictFails = true;
  // The key is consumed although the day could not be drawn. The graph is hidden but its day still
  // advances, so a later step can bring it back.
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&east));
  EXPECT_FALSE(State().bGraphPresent);
  g_predictFails = false;
  EXPECT_TRUE(T_NAV_INFO_bHandleKeys(&east));
  EXPECT_TRUE(State().bGraphPresent);
  T_NAV_INFO_vReset();
  const int before = g_predictions;
  T_CHART_INFO_vHandleMessage(&spal);
  EXPECT_EQ(g_predictions, before);
}

// ---- Port details

// The chart at the point is chart 0 (the content's map context): its file is open in the block
// cache from the card of a slot, and its companion ports table is the first table of the fakes.
std::string g_externName;
// Answers just the first request, restart 1, so that a caller who asks for further files comes to
// an end. The result is zeroed first and at most size - 1 bytes are copied, which leaves the name
// terminated.
ERRORCODE Extern(BPTABLE*, SINT, SINT restart, EXTERNALFILENAME_INFO* info) {
  *info = EXTERNALFILENAME_INFO{};
  if (g_externName.empty() || restart != 1) return 0x8100u;
  std::strncpy(reinterpret_cast<char*>(info->ExtFileName), g_externName.c_str(), sizeof info->ExtFileName - 1);
  return 0x80000000u;
}
std::vector<std::string> g_urls;
// Writes scheme, device and path into one text so that a test can compare them together. The block
// comes from the service pool, since the receiver releases it there.
char* MakeUrl(const char* scheme, const char*, S32 device, const char* path) {
  const std::string u = std::string(scheme) + "|" + std::to_string(device) + "|" + path;
  auto* p = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(u.size() + 1)));
  std::memcpy(p, u.c_str(), u.size() + 1);
  return p;
}
void LoadUrl(S32, const char* url, S32, const char* marina, S32) { g_urls.push_back(std::string(url) + "|" + marina); }

// Photos: a photo file with one point (number 1234, folder text 9), files on the cards.
bool g_photoPointThere = true;
float g_photoSearchLimit = -1;
// The search limit is recorded before the criteria are tested, so a test can read it even after a
// refused search. Layer and type have to match the photo points, otherwise the fake finds nothing.
ERRORCODE PhotoPoint(MAPCONTEXT2*, UCHAR layer, FEATURECONTEXT2*, SEARCHCONTEXT2* search, SINT, SINT, SINT) {
  g_photoSearchLimit = search->sCriteria.fMaxDistance;
  if (layer != 184 || search->sCriteria.ucS57Type != 215) return 0x8100u;
  return g_photoPointThere ? 0x80000000u : 0x10008111u;
}
// The photo's number comes as a plain value, its folder as the id of a text, which PhotoText
// resolves in a second step.
ERRORCODE PhotoAttribute(MAPCONTEXT2*, FEATURECONTEXT2*, ATTRIBUTEINFO2* a, SINT code) {
  if (code == 213) {
    a->ucAttributeType = CH2_ATTR_UNSIGNED;
    a->uAttributeValue.UnSignedInteger = 1234;
    return 0x80000000u;
  }
  if (code == 214) {
    a->ucAttributeType = CH2_ATTR_TEXT_ID;
    a->uAttributeValue.UnSignedInteger = 9;
    return 0x80000000u;
  }
  return CH2_ATTRIBUTE_ABSENT;
}
// The text has backslashes and no terminator; the length leaves the closing zero out. The caller
// has to turn it into the card's path with forward slashes.
ERRORCODE PhotoText(UINT16 id, const RESOURCECONTEXT2*, UCHAR* text, UINT16* length) {
  if (id != 9) return CH2_TEXT_NOT_FOUND;
  const char t[] = "photos\\pan";
  std::memcpy(text, t, sizeof t - 1);
  *length = sizeof t - 1;
  return 0x80000000u;
}
// The image toolkit: every photo 800 x 600, read as a gradient.
std::vector<std::string> g_imagesRead;
int ImageInfoOf(const char*, ImageInfo* info) {
  *info = ImageInfo{800, 600, 2};
  return 0;
}
// Fills the target in its own size with a gradient, red growing to the right and green downwards,
// as 16-bit pixels of five, six and five bits. The top left pixel is 0, so a test that wants to
// see the photo has to look further inside.
int Gradient(const char* path, ItlImage* target, const ItlRect*, const ItlRect*) {
  g_imagesRead.push_back(path);
  auto* px = reinterpret_cast<U16*>(target->data);
  const U32 w = static_cast<U32>(target->width), h = static_cast<U32>(target->height);
  for (U32 y = 0; y < h; y++) {
    for (U32 x = 0; x < w; x++) px[y * w + x] = static_cast<U16>((x * 31 / w) << 11 | (y * 63 / h) << 5);
  }
  return 0;
}

// Adds to the basic fixture what pilot books and photos need. The base SetUp runs first, because
// it resets the seam table and would wipe these entries; the point search it installed is replaced
// here by the one for photo points.
class PortDetails : public ChartInfo {
 protected:
  void SetUp() override {
    ChartInfo::SetUp();
    g_urls.clear();
    g_externName.clear();
    g_photoPointThere = true;
    g_imagesRead.clear();
    CHART_SEAMS& chart = TEST_CHART_Seams();
    chart.bp_GetExternFileName = Extern;
    chart.T_HTML_psMakeURL = MakeUrl;
    chart.T_HTML_vLoadURL = LoadUrl;
    chart.ch2_FindPoint = PhotoPoint;
    chart.ch2_GetSpecificAttribute = PhotoAttribute;
    chart.ch2_GetResourceText = PhotoText;
    chart.iitGetImageInfo = ImageInfoOf;
    chart.iitReadImage = Gradient;
    TEST_CHART_vApplySeams();
  }
};

// With a range of 0 the limit is 0 as well, so a test for strictly less would miss a port at
// distance 0. The other two cases lie on either side of a limit of 1 mile.
TEST_F(PortDetails, APortExactlyAtThePointIsFoundWhateverTheRangeOneBeyondTheLimitIsNot) {
  const POINT at = Mercator(25.0, -80.0);
  struct Case {
    POINT port;
    float range;
    bool found;
  } cases[] = {
      {at, 0.0f, true},
      {Mercator(25.0 + 0.5 / 60, -80.0), 25.6f, true},  // 0.5 nm, limit 1 nm
      {Mercator(25.0 + 1.5 / 60, -80.0), 25.6f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Range(c.range);
    g_tables = {{{7, c.port, 1, "Tolvin Marina"}}};
    POINT cursor = at, port{};
    // Starts at a value that is no site code, so the code 7 must have been written by the call.
    SINT code = -1;
    EXPECT_EQ(T_NAV_INFO_bGetPortAtCursor(&cursor, &port, &code) != FALSE, c.found);
    if (c.found) {
      EXPECT_EQ(code, 7);
      EXPECT_EQ(port.x, c.port.x);
      EXPECT_EQ(port.y, c.port.y);
    }
  }
}

// The page's path is made from the chart's folder and the name in the ports table, in lower case
// and with forward slashes. The device follows the card: 3 for slot 1 and 2 for slot 0. View 50 is
// the pilot-book view, so the second case has nothing to switch.
TEST_F(PortDetails, ThePilotBookPageIsOpenedOnTheChartsCardAndTheViewSwitchedOnlyWhenNotShown) {
  const POINT at = Mercator(25.7083, -80.2224);
  g_tables = {{{7, at, 1, "Tolvin Marina"}}};
  g_externName = "docs\\port1.htm";
  struct Case {
    U32 slot;  // the card that holds the chart
    S32 view;
    const char* url;
    bool leaves;
  } cases[] = {{1, 40, "file|3|vendor/charts/pbdocs/port1.htm|Tolvin Marina", true},
               {0, 50, "file|2|vendor/charts/pbdocs/port1.htm|Tolvin Marina", false}};
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPPB"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    UseCharts(c.slot, {{"PORTS.NV2", CHART_FILETYPE_NV2}});
    g_urls.clear();
    S32Item("CVEW", c.view);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    // The removals add up over both cases, so the difference to this count is used.
    const int layersBefore = g_layerRemovals;
    POINT p = at;
    T_NAV_INFO_vOpenPilotBook(&p);
    EXPECT_EQ(g_urls, std::vector<std::string>{c.url});
    // Leaving for the pilot-book view takes the window's layer off the view.
    EXPECT_EQ(g_layerRemovals - layersBefore, c.leaves ? 1 : 0);
    S32 view = 0;
    H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr);
    EXPECT_EQ(view, c.leaves ? 50 : c.view);
    EXPECT_FALSE(State().bRetrievingData);
    T_NAV_INFO_vReset();
  }
  // A port without a pilot book opens nothing.
  g_externName.clear();
  // The earlier addresses are dropped, so an empty list afterwards means that this call loaded no
  // page.
  g_urls.clear();
  POINT p = at;
  T_NAV_INFO_vOpenPilotBook(&p);
  EXPECT_TRUE(g_urls.empty());
}

TEST_F(PortDetails, APhotoPointNearTheCursorIsReadFromTheFirstMatchingFileOfItsFolder) {
  // The chart and its photo file on the card of slot 1; the photo file's map covers the point.
  POINT p = Mercator(25.7, -80.2);
  // The photo file is the second in the list and gets chart id 1, by which the returned map is
  // recognised below.
  const std::string card1 = UseCharts(1, {{"PORTS.NV2", CHART_FILETYPE_NV2}, {"PORTS.PP", CHART_FILETYPE_PP}});
  MAPCONTEXT2 map{};
  FEATURECONTEXT2 feature{};
  ASSERT_TRUE(T_NAV_INFO_bSearchForPhoto(&p, &map, &feature, nullptr, FALSE));
  EXPECT_EQ(map.sMapHeader.iChartDeviceId, 1);  // the photo file's map
  EXPECT_GT(map.sMapView.fRange, 0.0f);
  // The limit follows the range of the photo file's map, not of the chart's: range times
  // 0.0390625, the same factor as for the sites.
  EXPECT_FLOAT_EQ(g_photoSearchLimit, map.sMapView.fRange * 0.0390625f);
  g_photoPointThere = false;
  EXPECT_FALSE(T_NAV_INFO_bSearchForPhoto(&p, &map, &feature, nullptr, FALSE));
  g_photoPointThere = true;
  // Both cards in; the first holds no file of the photo's number in the photo's folder (one
  // of another number, one whose name only contains it, one in another folder), the second
  // two.
  const std::string card0 = TEST_ChartCardInsert(0, "info0");
  // Each name breaks one rule: another number, the number not at the start of the name, the right
  // number in the wrong folder. With all of them refused, the search has to go on to the second
  // card.
  for (const char* name : {"photos/pan/999.jpg", "photos/pan/x1234.jpg", "photos/1234.jpg"}) {
    ASSERT_TRUE(TEST_ChartCardWriteText(card0, name, "jpg"));
  }
  for (const char* name : {"photos/pan/1234a.jpg", "photos/pan/1234b.jpg", "photos/pan/5.jpg"}) {
    ASSERT_TRUE(TEST_ChartCardWriteText(card1, name, "jpg"));
  }
  // TRUE opens the window for a photo. The last part of the test shows that a window opened with
  // FALSE reads none.
  T_NAV_INFO_vSetup(TRUE, TRUE);
  POSITION pos{25.7, -80.2};
  T_NAV_INFO_vOpenPanoramicPhoto(&p, &pos, FALSE);
  EXPECT_EQ(g_imagesRead, std::vector<std::string>{"/mnt/mmc1/photos/pan/1234a.jpg"});  // only the first
  EXPECT_TRUE(T_NAV_INFO_bPhotoPresent());
  EXPECT_FALSE(State().bRetrievingData);
  // Drawn at 112, 0 at 800 x 600 with its frame; nothing else of the window.
  TestFrame frame(0);
  T_NAV_INFO_vRender(&frame.bmp, nullptr);
  // The frame is three pixels wide at the left: one in the outer colour and two in the inner one.
  // The pixel at 111 is already outside and untouched.
  EXPECT_EQ(frame.at(112, 300), gCOLOR_pcolColorTable[128]);
  EXPECT_EQ(frame.at(113, 300), gCOLOR_pcolColorTable[131]);
  EXPECT_EQ(frame.at(114, 300), gCOLOR_pcolColorTable[131]);
  EXPECT_NE(frame.at(500, 300), 0);
  EXPECT_EQ(frame.at(111, 300), 0);
  // The first card is looked at first: a file of the number there is the one read.
  T_NAV_INFO_vReset();
  g_imagesRead.clear();
  // Named to sort after the other card's files, so that it can be chosen just because its card
  // comes first.
  ASSERT_TRUE(TEST_ChartCardWriteText(card0, "photos/pan/1234z.jpg", "jpg"));
  T_NAV_INFO_vSetup(TRUE, TRUE);
  T_NAV_INFO_vOpenPanoramicPhoto(&p, &pos, FALSE);
  EXPECT_EQ(g_imagesRead, std::vector<std::string>{"/mnt/mmc0/photos/pan/1234z.jpg"});
  // A window opened for text takes no photo.
  T_NAV_INFO_vReset();
  g_imagesRead.clear();
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vOpenPanoramicPhoto(&p, &pos, FALSE);
  EXPECT_TRUE(g_imagesRead.empty());
}

// The photo of a port: its service names the photo's id, found in the photo file.
bool g_portPhoto = false;
// Answers for one service type and when g_portPhoto is set; otherwise the port has no photo. The
// id it gives, 77, is the one PhotoById knows.
ERRORCODE PortPhotoId(BPTABLE*, SINT, SINT s57, SINT, SERVICEDATA_INFO* info) {
  *info = SERVICEDATA_INFO{};
  if (!g_portPhoto || s57 != 215) return 0x8100u;
  info->ServiceData.uNoOfEntites = 1;
  info->ServiceData.XF2Data[0].UniqueID = 77;
  return 0x80000000u;
}
// The photo is found in chart 1 alone, the companion file opened second. A search by the same id
// in the ports chart fails, so the caller must have picked the right file.
ERRORCODE PhotoById(SINT chart, const MAPDIRECTORY2*, UINT32 id, MAPCONTEXT2*, FEATURECONTEXT2*) {
  return chart == 1 && id == 77 ? 0x80000000u : 0x10008111u;
}

TEST_F(PortDetails, APortWithAPhotoOffersThePortMenuAndAPlainPortOpensTheWindow) {
  // The port lies at the point of the chart whose photo file is the card's companion.
  POINT p = Mercator(25.7, -80.2);
  POSITION pos{25.7, -80.2};
  g_tables = {{{1, p, 1, "Tolvin Marina"}}};
  UseCharts(1, {{"PORTS.NV2", CHART_FILETYPE_NV2}, {"PORTS.PP", CHART_FILETYPE_PP}});
  // Links the companion files to their charts. It has to come after both files are open, since it
  // works on the files in the cache.
  ASSERT_TRUE(U_CHART_CACHE_bSetupRederudiCharts());
  CHART_SEAMS& chart = TEST_CHART_Seams();
  chart.bp_GetXF2ServiceData = PortPhotoId;
  chart.ch2_FindPointByID = PhotoById;
  TEST_CHART_vApplySeams();
  struct Case {
    bool pilot, photo;
    const char* menu;
  } cases[] = {{false, false, nullptr},
               {false, true, "Port Info: Port Information, Panoramic Photo"},
               {true, true, "Port Info: Port Information, Pilot Book, Panoramic Photo"}};
  // One handler serves three outcomes. With neither pilot book nor photo a menu would have a
  // single entry, so the window opens at once and mails its request. With at least one of them the
  // menu is offered and nothing else happens until the user chooses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu ? c.menu : "window");
    // The first case leaves a window open and a request collected; both are removed so that the
    // menu cases can show that they create neither.
    T_NAV_INFO_vReset();
    g_activated.clear();
    Requests().clear();
    g_externName = c.pilot ? "docs\\port1.htm" : "";
    g_portPhoto = c.photo;
    T_CHART_INFO_vHandlePortInfoMenu(&p, &pos);
    if (c.menu == nullptr) {
      EXPECT_TRUE(g_activated.empty());
      EXPECT_TRUE(State().bActive);
      ASSERT_EQ(Requests().size(), 1u);
    } else {
      EXPECT_EQ(g_activated, std::vector<std::string>{c.menu});
      EXPECT_FALSE(State().bActive);
      EXPECT_TRUE(Requests().empty());
    }
  }
  // The fixture does not reset this flag, so the test has to do it for those that run later.
  g_portPhoto = false;
}

}  // namespace
