// The chart-select task: the lake and layer panels opened from the menus, their keys, the
// choices written, the panel geometry and drawing, and the task's mail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "chart/task/t_chart_select.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "base/layer_id.h"
#include "support/chart_seams_table.h"
#include "support/chart_cards.h"
#include "support/service_fixture.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"

namespace {

// Calls come from the task's thread too: the recorder has a lock.
std::mutex s_recLock;
// Serves both directions: the fakes append to calls and signals, and the tests set the other three
// fields, which the fakes hand back to the panel code as menu geometry. With menuIndex and xOrigin
// at 0 and minWidth at 200, a test that sets nothing gets a panel opened from the first menu row.
struct RECORDER {
  std::vector<std::string> calls;
  std::vector<SEMA> signals;
  S32 menuIndex = 0;
  U32 minWidth = 200;
  U32 xOrigin = 0;
};
RECORDER s_rec;

// The line keeps mailbox, mask, repeat, cursor mode and usage, in that order and in decimal, so a
// mask of 0xFFEF reads 65519. The parameters without a name are left out of the text and no test
// can check them.
BOOLEAN fRegisterKeys(MBOX mbox, U32 mask, KEY_STATE, BOOLEAN repeat, BOOLEAN, CURSOR_MODE mode, KEY_USAGE usage) {
  std::lock_guard<std::mutex> guard(s_recLock);
  s_rec.calls.push_back("keys " + std::to_string(mbox) + " " + std::to_string(mask) + " " + std::to_string(repeat) + " " +
                        std::to_string(mode) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN fUnregisterKeys(MBOX mbox, U32 mask) {
  std::lock_guard<std::mutex> guard(s_recLock);
  s_rec.calls.push_back("unkeys " + std::to_string(mbox) + " " + std::to_string(mask));
  return TRUE;
}
BOOLEAN fRegisterLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN shown, DB_TEXT_TABLE,
                       DB_TEXT_TABLE, DB_TEXT_TABLE) {
  std::lock_guard<std::mutex> guard(s_recLock);
  s_rec.calls.push_back("layer " + std::to_string(layer) + " " + std::to_string(where) + " " + std::to_string(shown));
  return TRUE;
}
BOOLEAN fUnregisterLayer(LAYER_ID layer) {
  std::lock_guard<std::mutex> guard(s_recLock);
  s_rec.calls.push_back("unlayer " + std::to_string(layer));
  return TRUE;
}
// Signals go to their own list, not into calls, so the exact comparisons of calls are not
// disturbed by key clicks and view updates. Clicks() counts them by semaphore.
ERC fSignal(SEMA sema) {
  std::lock_guard<std::mutex> guard(s_recLock);
  s_rec.signals.push_back(sema);
  return 0;
}
S32 fMenuIndex(void) { return s_rec.menuIndex; }
U32 fMinWidth(void) { return s_rec.minWidth; }
U32 fXOrigin(void) { return s_rec.xOrigin; }
// Ten pixels a character, twenty for a "W" (8-bit text; 16-bit text counts ten a character).
S32 fWidth(const FONT_DEF*, const char* text) {
  if (U_WSTRING_bIsUnicodeLanguage()) return static_cast<S32>(10 * U_WSTRING_u32w_strlen(text, FALSE) / 2);
  S32 w = 0;
  for (const char* p = text; *p != '\0'; p++) w += *p == 'W' ? 20 : 10;
  return w;
}

// The table is filled first and applied last, as a whole. Whatever is not assigned here keeps the
// value the seams table already holds.
void SetFakes(void) {
  CHART_SEAMS& seams = TEST_CHART_Seams();
  seams.U_KEYBOARD_bRegisterKeys = fRegisterKeys;
  seams.U_KEYBOARD_bUnregisterKeys = fUnregisterKeys;
  seams.U_VIEW_bRegisterLayer = fRegisterLayer;
  seams.U_VIEW_bUnRegisterLayer = fUnregisterLayer;
  seams.L_SEMA_Signal = fSignal;
  seams.T_MENU_s32GetMenuIndex = fMenuIndex;
  seams.T_MENU_u32GetMinMenuWidth = fMinWidth;
  seams.T_INFO_u32XOrigin = fXOrigin;
  seams.U_MENU_s32TextWidth = fWidth;
  TEST_CHART_vApplySeams();
}

// The start value -99 is none of the choices these tests expect, so a fetch that leaves v alone
// fails the comparison instead of passing for OFF (-1) or a layer index.
S32 ItemS32(const char (&id)[5]) {
  S32 v = -99;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

class ChartSelectTask : public ::testing::Test {
 protected:
  // The recorder is renewed before the fakes go in, so each test starts with empty lists and the
  // default geometry. The three choice items start at 5, a value no test writes: an item that
  // still reads 5 was not touched by the keys.
  void SetUp() override {
    TEST_vChartSetupStart();
    s_rec = RECORDER{};
    SetFakes();
    T_CHART_SELECT_vResetForTest();
    U_CHART_GENERIC_vResetLayerLists();
    H_DATABASE_bUpdateEverythingS32(FCID("CLMO"), 5, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("CLRO"), 5, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("CLMB"), 5, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The panels are reset while the fakes are still in place, and only then are the seams put back.
  // The language returns to 0 because one test sets it to 24, and the update call makes the text
  // code take the change.
  void TearDown() override {
    T_CHART_SELECT_vResetForTest();
    TEST_CHART_vResetSeams();
    U_CHART_GENERIC_vResetLayerLists();
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U_WSTRING_vUpdateCurrentLanguage();
    TEST_vChartSetupEnd();
  }
  // Lakes of the given layer counts, in groups 0, 1, ...
  void Lakes(const std::vector<U32>& layers, const std::vector<std::string>& names = {}) {
    LAYERLIST* list = U_CHART_GENERIC_pLayerList();
    for (U32 g = 0; g < layers.size(); g++) {
      for (U32 k = 0; k < layers[g]; k++) {
        const U32 n = list->u32NumRecords;
        ASSERT_TRUE(U_CHART_GENERIC_bReserveRecords(n + 1));
        // The reference is taken after the reserve, so it points into the storage as it stands
        // once there is room for record n. The count is raised only when the record is complete.
        LAYERITEM& r = list->pRecord[n];
        r = LAYERITEM{};
        const std::string name = g < names.size() ? names[g] : "Lake " + std::to_string(g);
        std::snprintf(r.cLakeName, sizeof r.cLakeName, "%s", name.c_str());
        std::snprintf(r.cLayerDescriptor, sizeof r.cLayerDescriptor, "Layer %u.%u", static_cast<unsigned>(g),
                      static_cast<unsigned>(k));
        std::snprintf(r.cLayerType, sizeof r.cLayerType, "T%u", static_cast<unsigned>(k));
        r.u32Grouping = g;
        r.eCardType = LK_MAPWRIGHT;
        U_CHART_GENERIC_vSetCacheID(n, 0);
        list->u32NumRecords = n + 1;
      }
    }
    list->u32NumGroups = static_cast<U32>(layers.size());
    list->bIsLoaded = list->u32NumRecords > 0 ? TRUE : FALSE;
  }
  void Key(U32 key, CURSOR_POSITION cursor = CURSOR_NORTH) { TEST_ChartSelectKey(key, cursor); }
  // Layer rows count from 0 and the first FALSE ends the list. The index is unsigned in the row;
  // the cast makes the OFF row print as -1.
  std::vector<std::string> LayerRows(void) {
    std::vector<std::string> out;
    LAYERINFONODE row{};
    for (U32 k = 0; T_CHART_SELECT_bLayerRow(k, &row); k++) {
      out.push_back(std::to_string(static_cast<S32>(row.u32Index)) + " " + row.cLayerDescriptor);
    }
    return out;
  }
  // Lake rows count from 1, unlike layer rows. Each string is name, layer count, group; the OFF
  // lake has group -1.
  std::vector<std::string> LakeRows(void) {
    std::vector<std::string> out;
    const char* name = nullptr;
    U32 layers = 0;
    S32 group = 0;
    for (U32 k = 1; T_CHART_SELECT_bLakeRow(k, &name, &layers, &group); k++) {
      out.push_back(std::string(name) + " " + std::to_string(layers) + " " + std::to_string(group));
    }
    return out;
  }
  int Clicks(SEMA which) {
    int n = 0;
    for (SEMA s : s_rec.signals) n += s == which ? 1 : 0;
    return n;
  }
};

TEST_F(ChartSelectTask, OneLakeInTheOverlayMenuListsOffBeforeItsLayers) {
  Lakes({3});
  T_CHART_SELECT_vSetupMenuOverlayMain();
  // The count is 4 for three layers because the OFF row belongs to the only lake here. With
  // several lakes OFF is a lake row of its own and the counts are the plain ones.
  EXPECT_EQ(LakeRows(), (std::vector<std::string>{"Lake 0 4 0"}));
  EXPECT_EQ(LayerRows(), (std::vector<std::string>{"-1 OFF", "0 Layer 0.0", "1 Layer 0.1", "2 Layer 0.2"}));
  const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  EXPECT_TRUE(v.bOverlayMenuUp);
  EXPECT_TRUE(v.bLayersReady);
  EXPECT_EQ(v.u32MaxLayersOnScreen, 4u);
  EXPECT_EQ(v.s32LayerCursor, 0);  // no overlay chosen: the OFF row
  // 65519 is 65535 - 16: the sixteen key bits are split over two registrations, so that bit 16
  // alone is registered with repeat on. 76 is the task's mailbox.
  EXPECT_EQ(s_rec.calls, (std::vector<std::string>{"layer 288 -1 1", "keys 76 65519 0 3 6", "keys 76 16 1 1 6"}));
  // A layer, then OFF.
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  // Two steps down from row 0 reach row 2, whose record index is 1: with an OFF row on top, the
  // value written is the row number less one.
  EXPECT_EQ(ItemS32("CLMO"), 1);
  EXPECT_TRUE(T_CHART_SELECT_bIsManual(Overlay));
  Key(KEY_BIT_CURSOR, CURSOR_NORTH);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(ItemS32("CLMO"), -1);
  EXPECT_EQ(ItemS32("CLRO"), 5);
  EXPECT_FALSE(T_CHART_SELECT_bIsManual(Base));
  // Only the manual mark is cleared. The item keeps its value, as CLMO still reads -1 further
  // down.
  T_CHART_SELECT_vResetManual(Overlay);
  EXPECT_FALSE(T_CHART_SELECT_bIsManual(Overlay));
  // From the shortcut menu the right pane's overlay is chosen.
  T_CHART_SELECT_vSetupMenuOverlayEvivere();
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(ItemS32("CLRO"), 0);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(ItemS32("CLRO"), -1);
  EXPECT_EQ(ItemS32("CLMO"), -1);
  EXPECT_TRUE(T_CHART_SELECT_bIsManual(OverlayR));
  // Six key presses in the main overlay menu and four in the second one: each gives one good click
  // and one view update, cursor moves included.
  EXPECT_EQ(Clicks(SEMA_KEYCLICK_GOOD), 10);
  EXPECT_EQ(Clicks(SEMA_VIEW_UPDATE), 10);
}

TEST_F(ChartSelectTask, TwoLakesInTheOverlayMenuStartWithAnOffLakeRow) {
  Lakes({2, 1}, {"North", "South"});
  T_CHART_SELECT_vSetupMenuOverlayMain();
  // The cursor starts on row 1, the OFF lake, and the layers keep their true counts 2 and 1.
  EXPECT_EQ(LakeRows(), (std::vector<std::string>{"OFF 0 -1", "North 2 0", "South 1 1"}));
  EXPECT_EQ(T_CHART_SELECT_View().u32MaxLakesOnScreen, 3u);
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeCursor, 1);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);  // on OFF: no overlay, no layer panel
  EXPECT_EQ(ItemS32("CLMO"), -1);
  EXPECT_FALSE(T_CHART_SELECT_View().bLayersReady);
  EXPECT_TRUE(LayerRows().empty());
  // Cursor up from the first lake row wraps to the last.
  Key(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeCursor, 3);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(LayerRows(), (std::vector<std::string>{"2 Layer 1.0"}));
  // Cursor down on the last layer row wraps to row 0.
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(T_CHART_SELECT_View().s32LayerCursor, 0);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  // Row 0 of this panel stands for record 2, the only layer of "South". The value written is the
  // record index, not the row or the layer's place within its lake.
  EXPECT_EQ(ItemS32("CLMO"), 2);
  EXPECT_EQ(T_CHART_SELECT_View().s32GroupOverlay, 1);
  // Left closes the layer panel, the lakes stay; left again closes the overlay.
  s_rec.calls.clear();
  // Closing the layer panel alone must not give back the keys or the drawing layer, since the lake
  // panel still uses both. They go only with the second press.
  Key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_TRUE(LayerRows().empty());
  EXPECT_EQ(LakeRows().size(), 3u);
  EXPECT_TRUE(T_CHART_SELECT_bIsLayerListUp());
  EXPECT_TRUE(s_rec.calls.empty());
  Key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_FALSE(T_CHART_SELECT_bIsLayerListUp());
  EXPECT_TRUE(LakeRows().empty());
  EXPECT_EQ(s_rec.calls, (std::vector<std::string>{"unkeys 76 65534", "unlayer 288"}));
}

TEST_F(ChartSelectTask, KeysWithoutAUseClickBad) {
  Lakes({1, 1});
  T_CHART_SELECT_vSetupMenuBase();
  Key(KEY_BIT_MENU);
  EXPECT_EQ(Clicks(SEMA_KEYCLICK_BAD), 1);
  // INFO acts here as cursor right does. Neither it nor the two EXIT presses add a bad click,
  // because the count at the end is 2: the MENU press and the last INFO.
  Key(KEY_BIT_INFO);  // a lake row under the cursor: opens it
  EXPECT_EQ(LayerRows().size(), 1u);
  Key(KEY_BIT_EXIT);
  Key(KEY_BIT_EXIT);
  EXPECT_FALSE(T_CHART_SELECT_bIsLayerListUp());
  Key(KEY_BIT_INFO);  // nothing under the cursor
  EXPECT_EQ(Clicks(SEMA_KEYCLICK_BAD), 2);
}

TEST_F(ChartSelectTask, TheBaseMenuFromTheFourthRowShowsNineRowsAndScrolls) {
  s_rec.menuIndex = 3;
  s_rec.minWidth = 300;
  s_rec.xOrigin = 100;
  Lakes({12, 1, 1});
  T_CHART_SELECT_vSetupMenuBase();
  T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  EXPECT_EQ(v.u32MaxLakesOnScreen, 3u);  // all three fit
  EXPECT_EQ(v.u32MaxLayersOnScreen, 9u);
  // 400 + 624 / 2 = 712: menu width and origin, plus half of what is left of the 1024 pixels.
  EXPECT_EQ(v.s32LakeX, 300 + 100 + (1024 - 100 - 300) / 2);
  // Each menu row above the chosen one lowers the panel by 54 pixels, so index 3 gives 558 - 162 =
  // 396.
  EXPECT_EQ(v.s32LakeTopEdge, 558 - 54 * 3);
  // Opens the lake with twelve layers. 364 / 40 leaves room for nine of them, so this panel has to
  // scroll.
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  v = T_CHART_SELECT_View();
  EXPECT_EQ(v.u32LayerRows, 12u);
  EXPECT_EQ(v.u32MaxLayersOnScreen, 9u);  // (526 - 162) / 40
  EXPECT_EQ(v.u32MaxLayersAllowedOnScreen, 9u);
  EXPECT_EQ(v.s32LayerTopEdge, 550 - 54 * 3);
  EXPECT_EQ(v.s32LakeX + static_cast<S32>(v.u32LakeWidth), 888);
  // The lake panel ends at 712 + 176 = 888 and a layer panel beside it would end at 1064, so it is
  // pushed left to end at 1020 and overlaps the lakes.
  EXPECT_EQ(v.s32LayerX, 1020 - 176);  // 888 + 176 + 4 passes the screen
  // Ten steps take the cursor from row 0 to row 10. The window holds nine rows and moves only as
  // far as needed: rows 2 to 10, with the cursor on the last one.
  for (int i = 0; i < 10; i++) Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  v = T_CHART_SELECT_View();
  EXPECT_EQ(v.s32LayerCursor, 10);
  EXPECT_EQ(v.s32LayerTop, 2);
  EXPECT_EQ(v.s32LayerBottom, 10);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(ItemS32("CLMB"), 10);
  EXPECT_TRUE(T_CHART_SELECT_bIsManual(Base));
  EXPECT_EQ(T_CHART_SELECT_View().s32GroupBase, 0);
}

TEST_F(ChartSelectTask, NineLakesFromTheFourthRowFitWithoutAFooter) {
  s_rec.menuIndex = 3;
  Lakes(std::vector<U32>(9, 1));
  T_CHART_SELECT_vSetupMenuBase();
  const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  // 396 / 40 gives nine whole rows, exactly the number of lakes, so nothing scrolls and no height
  // is set aside for a footer.
  EXPECT_EQ(v.u32MaxLakesOnScreen, 9u);  // (558 - 162) / 40
  EXPECT_EQ(v.u32MaxLayersOnScreen, 9u);  // (550 - 162) / 40
  EXPECT_EQ(v.s32LakeTop, 1);
  EXPECT_EQ(v.s32LakeBottom, 9);
  // Pixels are 16 bits wide, two to each U32, hence the halved size. The zero fill lets the test
  // tell untouched pixels from drawn ones.
  std::vector<U32> pixels(1024 * 600 / 2, 0);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
  T_CHART_SELECT_vDrawMasterList(&frame, nullptr);
  const U16* p = reinterpret_cast<const U16*>(pixels.data());
  // Panel coordinates count y upwards from the bottom of the frame while the buffer starts with
  // the top row, so the row is 599 - py.
  auto at = [&](S32 px, S32 py) { return p[static_cast<size_t>(599 - py) * 1024 + static_cast<size_t>(px)]; };
  const S32 bottom = v.s32LakeTopEdge - 40 * 9 - 1;  // no footer strip
  EXPECT_EQ(at(v.s32LakeX + 20, bottom), U_MENU_Color(MENU_CLR_FRAME));
  EXPECT_EQ(at(v.s32LakeX + 20, bottom - 1), 0);
}

TEST_F(ChartSelectTask, TwelveLakesGiveNineVisibleRowsAndTheScrollFooter) {
  s_rec.menuIndex = 3;
  Lakes(std::vector<U32>(12, 1));
  T_CHART_SELECT_vSetupMenuBase();
  const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  EXPECT_EQ(v.u32LakeRows, 12u);
  // Twelve lakes do not fit, so the room is reckoned from 526 instead of 558: 364 / 40 is still
  // nine rows, with the footer below them.
  EXPECT_EQ(v.u32MaxLakesOnScreen, 9u);  // (526 - 162) / 40
  EXPECT_EQ(v.s32LakeTop, 1);
  EXPECT_EQ(v.s32LakeBottom, 9);
  // The frame is drawn 24 pixels taller, the footer line along its bottom in colour 239.
  std::vector<U32> pixels(1024 * 600 / 2, 0);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, pixels.data());
  T_CHART_SELECT_vDrawMasterList(&frame, nullptr);
  const U16* p = reinterpret_cast<const U16*>(pixels.data());
  // 396 - 360 - 1 - 24 = 11: the frame's lowest line, 24 pixels below where it lies without a
  // footer.
  const S32 bottom = v.s32LakeTopEdge - 40 * 9 - 1 - 24;
  const S32 x = v.s32LakeX + 20;
  auto at = [&](S32 px, S32 py) { return p[static_cast<size_t>(599 - py) * 1024 + static_cast<size_t>(px)]; };
  EXPECT_EQ(at(x, bottom), U_MENU_Color(MENU_CLR_SHADOW));
  EXPECT_EQ(at(x, bottom + 10), U_MENU_Color(MENU_CLR_BODY));
  EXPECT_EQ(at(x, bottom - 2), 0);
  // Cursor up from row 1 wraps to row 12 and the window follows.
  Key(KEY_BIT_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeCursor, 12);
  // Rows 4 to 12 are the last nine, so the cursor ends on the bottom row of the window.
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeTop, 4);
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeBottom, 12);
}

TEST_F(ChartSelectTask, PanelWidthsFollowTheirTexts) {
  Lakes({1, 1}, {std::string(40, 'a'), "b"});  // cut to 31 characters
  T_CHART_SELECT_vSetupMenuOverlayMain();
  EXPECT_EQ(T_CHART_SELECT_View().u32LakeWidth, 349u);  // 310 + 39
  // The first panel is closed and the lists emptied before new lakes are made, as they would
  // otherwise be added after the old records under the same group numbers.
  T_CHART_SELECT_vCleanUp();
  U_CHART_GENERIC_vResetLayerLists();
  Lakes({1, 1}, {"b", std::string(28, 'W') + "a"});  // 570 pixels
  T_CHART_SELECT_vSetupMenuOverlayMain();
  const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
  // The long name does not widen the panel: 570 + 39 would be 609, yet the width is the 176 that
  // short names get as well.
  EXPECT_EQ(v.u32LakeWidth, 176u);
  EXPECT_EQ(v.s32LakeX, 412);
  EXPECT_EQ(v.s32LakeTopEdge, 560);
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  Key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(T_CHART_SELECT_View().u32LayerWidth, 176u);  // "Layer 0.0": 90 + 49 is narrower
  // The lake panel's 412 + 176 plus a gap of 2 pixels; here the layer panel fits beside it and is
  // not pushed left.
  EXPECT_EQ(T_CHART_SELECT_View().s32LayerX, 176 + 414);
  EXPECT_EQ(T_CHART_SELECT_View().s32LayerTopEdge, 560);
}

TEST_F(ChartSelectTask, SixteenBitLanguagesGetSixteenBitRows) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 24, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U_WSTRING_vUpdateCurrentLanguage();
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  Lakes({2, 1}, {"Ab", "Cd"});
  T_CHART_SELECT_vSetupMenuOverlayMain();
  const char* name = nullptr;
  ASSERT_TRUE(T_CHART_SELECT_bLakeRow(1, &name, nullptr, nullptr));
  // Characters are two bytes with the high byte first, ended by a two-byte zero. The length is
  // given on both sides because a plain C string would end at the first zero byte.
  EXPECT_EQ(std::string(name, 8), std::string("\0O\0F\0F\0\0", 8));
  ASSERT_TRUE(T_CHART_SELECT_bLakeRow(2, &name, nullptr, nullptr));
  EXPECT_EQ(std::string(name, 6), std::string("\0A\0b\0\0", 6));
  T_CHART_SELECT_vCleanUp();
  U_CHART_GENERIC_vResetLayerLists();
  Lakes({1});
  T_CHART_SELECT_vSetupMenuOverlayMain();
  LAYERINFONODE row{};
  ASSERT_TRUE(T_CHART_SELECT_bLayerRow(0, &row));
  EXPECT_EQ(std::string(row.cLayerDescriptor, 8), std::string("\0O\0F\0F\0\0", 8));
  ASSERT_TRUE(T_CHART_SELECT_bLayerRow(1, &row));
  EXPECT_EQ(std::string(row.cLayerDescriptor, 4), std::string("\0L\0a", 4));
  // The literal is split because "\00" would be read as a single octal escape and swallow the
  // digit 0. The row's name field carries the record's layer type, "T0".
  EXPECT_EQ(std::string(row.cLayerName, 6), std::string("\0T\0" "0\0\0", 6));
}

// The task on its thread: its mailbox item, the choice items it follows, and the menus closing
// under its panels.
std::atomic<bool> s_bStop{false};

TEST_F(ChartSelectTask, TheTaskFollowsTheChoiceItemsAndClosesWithTheMenus) {
  Lakes({1, 1});
  H_DATABASE_bUpdateEverythingS32(FCID("CLGB"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), 13, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The flag outlives a test run, so it is cleared before the thread starts; a repeated run would
  // otherwise find it set and leave the loop at once.
  s_bStop = false;
  MAIN_vBindMailboxes();  // the mailbox signals SEMA_MBOX_MAPWRIGHT, as at start-up
  ASSERT_EQ(TEST_StartTask(TASK_MAPWRIGHTTASK,
                           [] {
                             T_CHART_SELECT_vStart();
                             const SEMA list[] = {SEMA_MBOX_MAPWRIGHT, 0};
                             // The flag is looked at only between waits, so setting it does not
                             // end the loop until a message wakes the task. Each wake empties the
                             // mailbox before the next wait.
                             while (!s_bStop) {
                               L_SEMA_WaitMultiple(list);
                               while (void* m = L_MBOX_Receive(M_CHART_SELECT)) T_CHART_SELECT_vHandleMessage(m);
                             }
                           }),
            0);
  ASSERT_TRUE(TEST_WaitFor("TCSM published", [] {
    U32 mbox = 0;
    return H_DATABASE_bFetchU32(FCID("TCSM"), &mbox, nullptr, nullptr) && mbox == 76;
  }));
  // Past its subscriptions once it has answered a marker.
  ASSERT_TRUE(TEST_MailboxSync(M_CHART_SELECT, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));
  // Base 1 is the one layer of the second lake, group 1. The task takes the values over on its own
  // thread, so the test polls for them.
  H_DATABASE_bUpdateValueU32(FCID("CLMB"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CLRO"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CLGB"), 1, P_NORMAL);
  EXPECT_TRUE(TEST_WaitFor("choices followed", [] {
    const T_CHART_SELECT_VIEW v = T_CHART_SELECT_View();
    return v.s32SelectedBase == 1 && v.s32SelectedOverlayR == 0 && v.s32GroupBase == 1;
  })) << T_CHART_SELECT_View().s32SelectedBase << " " << T_CHART_SELECT_View().s32SelectedOverlayR << " "
      << T_CHART_SELECT_View().s32GroupBase;
  // The base lists open on the lake of the chosen base.
  T_CHART_SELECT_vSetupMenuBase();
  // Group 1 is lake row 2: rows count from 1 and the base list has no OFF row in front.
  EXPECT_EQ(T_CHART_SELECT_View().s32LakeCursor, 2);
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), 0, P_NORMAL);
  EXPECT_TRUE(TEST_WaitFor("panels closed with the menus", [] { return !T_CHART_SELECT_bIsLayerListUp(); }));
  // Waited for separately, as the panels can read as closed before the unregister call is
  // recorded. The lock is needed because the task's thread may be adding to the list during the
  // scan.
  EXPECT_TRUE(TEST_WaitFor("keys given back", [] {
    std::lock_guard<std::mutex> guard(s_recLock);
    for (const std::string& c : s_rec.calls) {
      if (c == "unkeys 76 65534") return true;
    }
    return false;
  }));
  // Set before the shutdown message is sent: that message wakes the waiting loop, is handled, and
  // the next look at the flag ends the thread.
  s_bStop = true;
  auto* marker = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  marker->Cmd = CMD_ID_SHUTDOWN;
  L_MBOX_Send(M_CHART_SELECT, marker, 3, static_cast<SEMA>(0));
  EXPECT_TRUE(TEST_WaitFor("lakes freed at shutdown", [] { return !T_CHART_SELECT_View().bLakesReady; }));
}

}  // namespace
