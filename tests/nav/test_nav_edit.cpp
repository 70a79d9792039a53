// The navigation edit dialog frame and its dialogs: key routing and registration, the track
// defaults and current-track dialogs, the CPA limits (digit editing, storing, values out of
// range), the AIS target list (selection following the pool, a removal racing the drawing) and
// the lake lists (groups, case-blind order, more lakes than the index buffer holds).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/layer_id.h"
#include "board/util/u_convert.h"
#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "engine/ais_pool.h"
#include "engine/nv/nv_math.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/motor/t_nav_vectro.h"
#include "gfx/text/g_string.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "nav/edit/t_nav_notices.h"
#include "nav/manager/t_nav_group.h"
#include "nav/overlay/t_nav_overlay.h"
#include "gfx/raster/g_pixel.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include <memory>
#include <algorithm>
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "nav/store/t_nav_twr.h"
#include "gfx/raster/color.h"
#include "support/ais_pool_double.h"
#include "support/nav_edit_fixture.h"
#include "support/nav_group_doubles.h"
#include "support/nav_seams_table.h"
#include "support/test_bitmap.h"

namespace {

std::vector<std::string> g_log;
void (*g_askNo)(void) = nullptr;
void (*g_askYes)(void) = nullptr;
std::vector<std::string> g_lakes;
std::vector<bool> g_hd;
// Progress of the threads of the deadlock test, for its watchdog.
std::mutex g_progressLock;
std::condition_variable g_progress;

ERC s_signal(SEMA s) {
  if (s != SEMA_VIEW_UPDATE) g_log.push_back("sema " + std::to_string(static_cast<int>(s)));
  return 0;
}
BOOLEAN s_keys(MBOX, U32 keys, KEY_STATE, BOOLEAN rep, BOOLEAN, CURSOR_MODE mode, KEY_USAGE usage) {
  g_log.push_back("keys " + std::to_string(keys) + " " + std::to_string(rep) + " " + std::to_string(mode) + " " +
                  std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unkeys(MBOX, U32 keys) {
  g_log.push_back("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  g_log.push_back("layer " + std::to_string(static_cast<int>(layer)) + " " + std::to_string(static_cast<int>(where)));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  g_log.push_back("unlayer " + std::to_string(static_cast<int>(layer)));
  return TRUE;
}
void s_box(const char* text, void (*pNo)(void), void (*pYes)(void), BOOLEAN, U32) {
  g_log.push_back(std::string("box ") + text);
  g_askNo = pNo;
  g_askYes = pYes;
}
void s_menus(void) { g_log.push_back("menus removed"); }
U32 s_origin(void) { return 0; }
U32 s_lakeCount(U32) { return static_cast<U32>(g_lakes.size()); }
BOOLEAN s_lakeValid(U32 i, U32) { return i < g_lakes.size() ? TRUE : FALSE; }
const char* s_lakeName(U32 i, U32) { return i < g_lakes.size() ? g_lakes[i].c_str() : nullptr; }
BOOLEAN s_lakeHD(U32 i) { return i < g_hd.size() && g_hd[i] ? TRUE : FALSE; }
// The menu task's mask: counted, and painted over the whole bitmap in a colour of its own.
constexpr COLOR MASK_COLOUR = 0x0841;
int g_masks = 0;
U32 g_minMenuWidth = 0;
U32 s_minMenuWidth(void) { return g_minMenuWidth; }
void s_mask(BITMAP* pBitmap) {
  g_masks++;
  for (S32 y = 0; y < pBitmap->pixels_high; y++)
    for (S32 x = 0; x < pBitmap->pixels_wide; x++) G_PIXEL_vPut(pBitmap, x, y, MASK_COLOUR);
}

// The dialogs' neighbours in the area's table.
NAV_SEAMS s_seams(void) {
  NAV_SEAMS t{};
  t.L_SEMA_Signal = s_signal;
  t.U_KEYBOARD_bRegisterKeys = s_keys;
  t.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  t.U_VIEW_bRegisterLayer = s_layer;
  t.U_VIEW_bUnRegisterLayer = s_unlayer;
  t.T_MESSAGEBOX_vSetupConfMessageWithTitle = s_box;
  t.T_MENU_vRemoveMenus = s_menus;
  t.T_INFO_u32XOrigin = s_origin;
  t.U_CHART_GENERIC_nLakeListGetNumberOfRecords = s_lakeCount;
  t.U_CHART_GENERIC_bLakeListIsRecordValid = s_lakeValid;
  t.U_CHART_GENERIC_pcLakeListGetName = s_lakeName;
  t.U_CHART_GENERIC_bLakeListIsHiDef = s_lakeHD;
  t.T_MENU_vDrawMaskBackground = s_mask;
  t.T_MENU_u32GetMinMenuWidth = s_minMenuWidth;
  return t;
}

bool has(const std::string& s) {
  for (const auto& c : g_log)
    if (c == s) return true;
  return false;
}

class NavEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_NAV_vResetSeams();
    NAV_GROUP_DOUBLES_vFresh();
    // The option popup's yes/no questions go to the same confirmation box.
    TEST_NAV_vAddSeams(s_seams());
    T_NAV_EDIT_vResetState();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    ais_InitStruct(T_NMEA_pAisPool());
    g_log.clear();
    g_lakes.clear();
    g_hd.clear();
    g_askNo = g_askYes = nullptr;
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    TEST_NAV_vResetSeams();
    T_NAV_EDIT_vSetTrackRandom(nullptr);
    ais_InitStruct(T_NMEA_pAisPool());
  }
  // The key's result ("pass", "good", "bad", "silent").
  static std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL, U32 n = 1) {
    return NAV_EDIT_FIXTURE_press(&g_log, key, dir, n);
  }
  static std::string up(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_NORTH, n); }
  static std::string down(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_SOUTH, n); }
  static std::string left(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_WEST, n); }
  static std::string right(U32 n = 1) { return press(KEY_BIT_CURSOR, CURSOR_EAST, n); }
  static U32 item(FOURCHARID id) {
    U32 v = 0xDEAD;
    BOOLEAN valid = FALSE;
    H_DATABASE_bFetchU32(id, &v, &valid, nullptr);
    return valid ? v : 0xDEAD;
  }
  static void addVessels(U32 n, ULONG first = 100000001) {
    for (U32 i = 0; i < n; i++)
      ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(T_NMEA_pAisPool(), first + i, 25.7, -80.2, 5, 90, 1000));
  }
  // A vessel of a lower MMSI than all, put at the front as the decoder keeps the pool in MMSI order.
  static void addVesselInFront(ULONG mmsi) {
    ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(T_NMEA_pAisPool(), mmsi, 25.7, -80.2, 5, 90, 1000));
    AISPOOL* p = T_NMEA_pAisPool();
    const ais_DeviceInfo v = p->TargetStruct[p->NumOfTargets - 1];
    std::memmove(&p->TargetStruct[1], &p->TargetStruct[0], sizeof(ais_DeviceInfo) * (p->NumOfTargets - 1));
    p->TargetStruct[0] = v;
  }
};

// ---- The frame

TEST_F(NavEdit, WithoutADialogEveryKeyPassesAndNothingIsDrawn) {
  for (U32 key : {KEY_BIT_EXIT, KEY_BIT_CURSOR, KEY_BIT_MENU, KEY_BIT_MARK, KEY_BIT_INFO})
    EXPECT_EQ(press(key, CURSOR_EAST), "pass") << key;
  std::vector<U32> store(1024 * 600 / 2 + 1, 0x5A5A5A5A);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  const std::vector<U32> before = store;
  T_NAV_EDIT_vRender(&bitmap, nullptr);
  EXPECT_EQ(store, before);
}

TEST_F(NavEdit, OpeningRegistersKeysAndLayerAndClosingUnregistersThem) {
  T_NAV_EDIT_vTrackDefaultsSetup();
  EXPECT_EQ(g_log, (std::vector<std::string>{"keys 65519 0 3 6", "keys 16 1 1 6", "layer 304 -1"}));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_TRACK_DEFAULT);
  // Rule 4: the menu key passes, the navigation keys are refused with the bad click.
  EXPECT_EQ(press(KEY_BIT_MENU), "pass");
  for (U32 key : {KEY_BIT_MARK, KEY_BIT_INFO, KEY_BIT_GOTO, KEY_BIT_ZOOM_IN, KEY_BIT_ZOOM_OUT})
    EXPECT_EQ(press(key), "bad") << key;
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");  // unchanged: closes at once
  EXPECT_TRUE(has("unkeys 65534"));
  EXPECT_TRUE(has("unlayer 304"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEdit, ResetWithoutADialogStillWritesTheSortOrder) {
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), 2, 2);
  T_NAV_EDIT_vReset(2);
  EXPECT_EQ(item(FCID("SNWS")), 0u);
  EXPECT_FALSE(has("unkeys 65534"));  // nothing was open
}

// ---- Track dialogs

TEST_F(NavEdit, TrackDefaultsStepTheColourThroughRandomAndSaveOnlyWhatChanged) {
  H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0xFFFFFFFF, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNRC"), 15, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNDC"), 15, 2);
  T_NAV_EDIT_vSetTrackRandom([]() -> U32 { return 7; });
  T_NAV_EDIT_vTrackDefaultsSetup();
  EXPECT_EQ(down(), "good");  // visibility -> style
  EXPECT_EQ(down(), "good");  // style 2 has a colour row
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_COLOR);
  EXPECT_EQ(left(), "good");  // 15 -> random
  TRK_EDIT t = T_NAV_EDIT_sGetTrackEdit();
  EXPECT_TRUE(t.bUseRandomColor);
  EXPECT_EQ(t.u32ColorSetting, 16u);
  EXPECT_EQ(t.u32ActualColor, 7u);
  EXPECT_EQ(left(), "bad");  // refused while random
  EXPECT_EQ(right(), "good");
  t = T_NAV_EDIT_sGetTrackEdit();
  EXPECT_FALSE(t.bUseRandomColor);
  EXPECT_EQ(t.u32ActualColor, 15u);
  EXPECT_EQ(right(), "good");  // 14
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(has("box Save Changes?"));
  ASSERT_NE(g_askYes, nullptr);
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 99, 2);  // untouched by the save: style not changed
  g_askYes();
  EXPECT_EQ(item(FCID("SNRC")), 14u);
  EXPECT_EQ(item(FCID("SNDC")), 14u);
  EXPECT_EQ(item(FCID("SNDS")), 99u);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEdit, AHiddenCurrentTrackOffersVisibilityAndSaveOnly) {
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), FALSE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCC"), 3, 2);
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  EXPECT_EQ(left(), "bad");  // already hidden
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_SAVE);
  EXPECT_EQ(up(), "silent");
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_VISIBILITY);
  EXPECT_EQ(right(), "good");  // shown: style and colour appear
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(left(), "good");   // style 0: no colour row
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_SAVE);
  H_DATABASE_bUpdateValueU32(FCID("SNCC"), 12, 2);
  EXPECT_EQ(right(), "good");  // saves at once
  EXPECT_EQ(item(FCID("SNCP")), 0u);
  EXPECT_EQ(item(FCID("SCTV")), 1u);
  EXPECT_EQ(item(FCID("SNCC")), 12u);  // colour unchanged: not written
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEdit, OnlyTheCurrentTracksColourChangedWritesOnlySncc) {
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCC"), 4, 2);
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  down();
  down();
  ASSERT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_COLOR);
  EXPECT_EQ(left(), "good");  // colour 5
  // Values written behind the dialog's back show which items the save writes.
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 77, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), FALSE, 2);
  down();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(item(FCID("SNCC")), 5u);
  EXPECT_EQ(item(FCID("SNCP")), 77u);
  EXPECT_EQ(item(FCID("SCTV")), 0u);
}

TEST_F(NavEdit, StoredTrackValuesOutOfRangeAreBroughtIn) {
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 4000000000u, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNRC"), 77, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNDC"), 200, 2);
  T_NAV_EDIT_vTrackDefaultsSetup();
  const TRK_EDIT t = T_NAV_EDIT_sGetTrackEdit();
  EXPECT_LE(t.u32Style, MAX_TRACK_STYLE);
  EXPECT_LE(t.u32ColorSetting, MAX_DEFAULT_TRACK_COLORS);
  EXPECT_LE(t.u32ActualColor, MAX_TRACK_COLOR_OPTIONS);
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  T_NAV_EDIT_vRender(&bitmap, nullptr);  // under ASan: no table read out of range
}

// ---- CPA limits

TEST_F(NavEdit, CpaLimitsFormatEditAndStore) {
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 1.5f, 2);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 300, 2);
  T_NAV_vAisCPALimit();
  AIS_EDIT e = T_NAV_EDIT_sGetAisEdit();
  EXPECT_STREQ(e.sCPA, "01.50NM");
  EXPECT_STREQ(e.sTCPA, "05:00");
  EXPECT_EQ(right(), "good");  // into the CPA digits
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_CPA_VALUE);
  EXPECT_EQ(down(), "good");  // "0" -> "9"
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().sCPA[0], '9');
  EXPECT_EQ(up(), "good");  // "9" -> "0"
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().sCPA[0], '0');
  // Right skips the point; past the last digit goes to the TCPA row.
  right();
  right();
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().nPosition, 3);
  right();
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().nPosition, 4);
  right();
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_TCPA);
  // The TCPA "05:00" edited to "05:75" and stored with INFO: 375 s.
  right();
  right();
  right();  // the colon skipped
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().nPosition, 3);
  for (int i = 0; i < 7; i++) up(i == 0 ? 1 : 2);
  right();
  for (int i = 0; i < 5; i++) up();
  EXPECT_STREQ(T_NAV_EDIT_sGetAisEdit().sTCPA, "05:75");
  EXPECT_EQ(press(KEY_BIT_INFO), "good");
  EXPECT_EQ(item(FCID("STCP")), 375u);
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_SAVE);
  // Changed: EXIT asks; No keeps what INFO stored.
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(has("box Save Changes?"));
  ASSERT_NE(g_askNo, nullptr);
  g_askNo();
  EXPECT_EQ(item(FCID("STCP")), 375u);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

// Both limits from their rows, the keys a person presses: RIGHT, UP, INFO on the CPA (which
// selects the TCPA row), the same on the TCPA (which selects the save row); EXIT then asks.
TEST_F(NavEdit, CpaThenTcpaEachStoredFromItsRow) {
  H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 0.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("STCP"), 0, 2);
  T_NAV_vAisCPALimit();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(press(KEY_BIT_INFO), "good");
  float f = 0;
  H_DATABASE_bFetchFloat(FCID("SCPA"), &f, nullptr, nullptr);
  EXPECT_FLOAT_EQ(f, 10.0f);
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_TCPA);
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_TCPA_VALUE);
  EXPECT_EQ(up(), "good");
  EXPECT_STREQ(T_NAV_EDIT_sGetAisEdit().sTCPA, "10:00");
  EXPECT_EQ(press(KEY_BIT_INFO), "good");
  EXPECT_EQ(item(FCID("STCP")), 600u);
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_SAVE);
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(has("box Save Changes?"));
}

TEST_F(NavEdit, CpaLeftFromTheFirstDigitReturnsAndUnchangedExitCloses) {
  T_NAV_EDIT_vAisLimitsSetUp();
  right();
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_CPA);
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_FALSE(has("box Save Changes?"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

// The unit's path to "Save Changes?": RIGHT, UP, INFO (stored, the TCPA row), EXIT; then keys
// that reach the dialog before the question takes them (a sideways key, EXIT again), and the
// Yes however late: the box has no time-out, and its Yes saves and closes in every order.
TEST_F(NavEdit, CpaSaveQuestionAnsweredYesClosesWhateverCameBetween) {
  struct Case {
    const char* between;
    U32 questions;
  };
  for (const Case c : {Case{"", 1}, Case{"R", 1}, Case{"RR", 1}, Case{"E", 2}, Case{"RE", 1}}) {
    SCOPED_TRACE(c.between);
    H_DATABASE_bUpdateValueFloat(FCID("SCPA"), 1.5f, 2);
    H_DATABASE_bUpdateValueU32(FCID("STCP"), 300, 2);
    T_NAV_vAisCPALimit();
    ASSERT_EQ(right(), "good");
    ASSERT_EQ(up(), "good");
    ASSERT_EQ(press(KEY_BIT_INFO), "good");
    ASSERT_EQ(T_NAV_EDIT_sGetAisEdit().eState, AIS_EDIT_TCPA);
    g_askYes = nullptr;
    ASSERT_EQ(press(KEY_BIT_EXIT), "good");
    ASSERT_NE(g_askYes, nullptr) << "asked";
    void (*yes)(void) = g_askYes;
    U32 asked = 1;
    for (const char* k = c.between; *k != 0; k++) {
      EXPECT_EQ(*k == 'R' ? right() : press(KEY_BIT_EXIT), "good");
      asked += has("box Save Changes?") ? 1 : 0;
    }
    // EXIT in a value returns to its row without a question; in the row it asks again.
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_AIS_CPA_LIMIT);
    yes();
    EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
    EXPECT_TRUE(has("unlayer 304"));
    float f = 0;
    H_DATABASE_bFetchFloat(FCID("SCPA"), &f, nullptr, nullptr);
    EXPECT_FLOAT_EQ(f, 11.5f);
    EXPECT_EQ(item(FCID("STCP")), 300u);
    if (asked > 1) {
      g_askYes();  // the second question's Yes, after the dialog has gone
      EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
    }
  }
}

TEST_F(NavEdit, CpaValuesOutOfRangeStayWithinTheirFieldsInBothWidths) {
  struct Case {
    float cpa;
    U32 tcpa;
    const char* sCpa;
    const char* sTcpa;
  };
  const Case cases[] = {{1e30f, 4000000000u, "99.99NM", "99:59"}, {-5.0f, 0, "00.00NM", "00:00"}};
  for (U32 lang : {static_cast<U32>(LANGUAGE_ENGLISH), 22u}) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    for (const Case& c : cases) {
      H_DATABASE_bUpdateValueFloat(FCID("SCPA"), c.cpa, 2);
      H_DATABASE_bUpdateValueU32(FCID("STCP"), c.tcpa, 2);
      T_NAV_EDIT_vAisLimitsSetUp();
      const AIS_EDIT e = T_NAV_EDIT_sGetAisEdit();
      char cpa[16] = {}, tcpa[12] = {};
      if (lang == 22) {
        U_WSTRING_vUnicode2Ascii(cpa, e.sCPA, sizeof cpa, TRUE);
        U_WSTRING_vUnicode2Ascii(tcpa, e.sTCPA, sizeof tcpa, TRUE);
      } else {
        std::memcpy(cpa, e.sCPA, sizeof cpa);
        std::memcpy(tcpa, e.sTCPA, sizeof tcpa);
      }
      EXPECT_STREQ(cpa, c.sCpa) << lang;
      EXPECT_STREQ(tcpa, c.sTcpa) << lang;
    }
  }
}

// ---- Target list

TEST_F(NavEdit, TheTargetListOpensOnlyWithAisShownAndVessels) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  addVessels(2);
  T_NAV_vAisTargetList();
  EXPECT_TRUE(has("sema 101"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  ais_InitStruct(T_NMEA_pAisPool());
  g_log.clear();
  T_NAV_vAisTargetList();
  EXPECT_TRUE(has("sema 101"));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

// The list's speed follows the speed setting as every other speed on the screen does, with its
// unit; the time to the closest point reads in minutes with its unit.
TEST_F(NavEdit, TheTargetListsSpeedFollowsTheSpeedSettingAndItsTcpaReadsMinutes) {
  U_CONVERT_vInitialiseConversionUtility();
  struct SpeedCase {
    U32 u32Unit;
    double dKnots;
    const char* pcText;
  };
  const SpeedCase speeds[] = {
      {U_KNOTS, 10.0, "10.0kts"}, {U_MPH, 10.0, "11.5mph"},   {U_KPH, 10.0, "18.5kph"},
      {U_MPH, 0.0, "0.0mph"},     {U_KNOTS, 0.04, "0.0kts"},  {U_NONE, 6.0, "6.0kts"},
      {U_MPH, std::nan(""), ""},
  };
  char ac[48];
  for (const SpeedCase& c : speeds) {
    H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), c.u32Unit, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_NAV_EDIT_vAisSpeedText(c.dKnots, ac, sizeof ac);
    EXPECT_STREQ(ac, c.pcText) << "unit " << c.u32Unit << ", " << c.dKnots << " kn";
  }
  struct TcpaCase {
    double dMinutes;
    const char* pcText;
  };
  const TcpaCase tcpas[] = {
      {0.0, "0.0 min"}, {4.5, "4.5 min"},   {9.94, "9.9 min"}, {9.96, "10 min"}, {12.25, "12 min"},
      {99.6, "100 min"}, {5999.4, "5999 min"}, {6000.0, ""},      {-0.1, ""},      {std::nan(""), ""},
  };
  for (const TcpaCase& c : tcpas) {
    T_NAV_EDIT_vAisTcpaText(c.dMinutes, ac, sizeof ac);
    EXPECT_STREQ(ac, c.pcText) << c.dMinutes << " min";
  }
  // A short buffer is cut, never overrun.
  char tiny[4];
  T_NAV_EDIT_vAisTcpaText(4.5, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "4.5");
}

TEST_F(NavEdit, TheTargetListScrollsRefusesOtherKeysAndPutsTheCursorOnAVessel) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  addVessels(11);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  EXPECT_EQ(press(KEY_BIT_MENU), "bad");
  EXPECT_EQ(press(KEY_BIT_POWER), "pass");
  EXPECT_EQ(up(), "bad");
  for (int i = 0; i < 9; i++) EXPECT_EQ(down(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nStartIndex, 0);
  EXPECT_EQ(down(), "good");  // past the tenth row
  AIS_LIST l = T_NAV_EDIT_sGetAisList();
  EXPECT_EQ(l.nSelIndex, 10);
  EXPECT_EQ(l.nStartIndex, 1);
  EXPECT_EQ(l.nMMSI, 100000011u);
  EXPECT_EQ(down(), "bad");
  // The cursor goes onto the selected vessel: the eleventh, the one with a known position.
  {
    L_MUTEX_SCOPE ais(RES_AIS_DATA);
    ais_DeviceInfo& v = T_NMEA_pAisPool()->TargetStruct[10];
    ASSERT_EQ(v.aisInfo.MMSI, 100000011u);
    v.aisInfo.Latitude = 25.9;
    v.aisInfo.Longitude = -80.4;
    v.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = 1;
  }
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2960000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -8930000, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 90.0f, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, 2);
  POSITION vessel = {25.9, -80.4};
  POINT expected = {};
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&vessel, &expected)));
  EXPECT_EQ(right(), "good");
  EXPECT_TRUE(has("menus removed"));
  BOOLEAN active = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active);
  S32 lat = 0, lon = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &lat, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &lon, nullptr, nullptr));
  EXPECT_EQ(lat, expected.y);
  EXPECT_EQ(lon, expected.x);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEdit, ARemovedVesselHandsTheSelectionToTheNextOrTheNewLast) {
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  addVessels(4);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  down();  // index 1
  {
    L_MUTEX_SCOPE ais(RES_AIS_DATA);
    AIS_POOL_DOUBLE_vRemoveTarget(T_NMEA_pAisPool(), 1);
    T_NAV_vDeleteTargetListIndex(100000002, 1);
  }
  T_NAV_EDIT_vAisListFollow();
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nSelIndex, 1);
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nMMSI, 100000003u);
  down();  // the last, index 2
  {
    L_MUTEX_SCOPE ais(RES_AIS_DATA);
    AIS_POOL_DOUBLE_vRemoveTarget(T_NMEA_pAisPool(), 2);
    T_NAV_vDeleteTargetListIndex(100000004, 2);
  }
  T_NAV_EDIT_vAisListFollow();
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nSelIndex, 1);
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nMMSI, 100000003u);
  // A vessel inserted before the selected one: the selection follows the MMSI.
  addVesselInFront(100000000);
  T_NAV_EDIT_vAisListFollow();
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nSelIndex, 2);
  EXPECT_EQ(T_NAV_EDIT_sGetAisList().nMMSI, 100000003u);
}

// A vessel that comes in above the selected one: the selection follows its vessel down, and the
// window stays at the top while the list has room for every vessel (none hidden above it with
// empty rows below); with more vessels than rows it keeps the selected row's place.
TEST_F(NavEdit, AVesselComingInAboveTheSelectionHidesNoneWhileTheListHasRoom) {
  struct Case {
    U32 vessels;
    int downs;
    S32 sel, start;
  } cases[] = {{4, 1, 2, 0}, {12, 11, 12, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vessels);
    ais_InitStruct(T_NMEA_pAisPool());
    H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
    addVessels(c.vessels);
    ASSERT_TRUE(T_NAV_vAisTargetListSetup());
    for (int i = 0; i < c.downs; i++) down();
    addVesselInFront(100000000);
    T_NAV_EDIT_vAisListFollow();
    const AIS_LIST l = T_NAV_EDIT_sGetAisList();
    EXPECT_EQ(l.nSelIndex, c.sel);
    EXPECT_EQ(l.nStartIndex, c.start);
    EXPECT_EQ(l.nMMSI, 100000001u + static_cast<U32>(c.downs));
    T_NAV_EDIT_vClose();
  }
}

// The NMEA task removes timed-out vessels holding RES_AIS_DATA while the view task draws the
// list holding RES_NAV_EDIT: neither may wait for the other.
TEST_F(NavEdit, ATimeOutWhileTheListIsDrawnNeverDeadlocks) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000 + 2000, 2);
  addVessels(12);
  ASSERT_TRUE(T_NAV_vAisTargetListSetup());
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP bitmap = {};
  TEST_vBitmapOver(&bitmap, &store, 1024, 600);
  std::atomic<bool> done{false};
  std::atomic<int> rounds{0};
  std::thread nmea([&] {
    for (int r = 0; r < 10000; r++) {
      L_MUTEX_SCOPE ais(RES_AIS_DATA);
      AISPOOL* p = T_NMEA_pAisPool();
      if (p->NumOfTargets > 1) {
        const UINT index = static_cast<UINT>(r) % p->NumOfTargets;
        T_NMEA_bAisCheckTimeout(&p->TargetStruct[index], index);
      }
      if (p->NumOfTargets < 6) {
        for (U32 i = 0; i < 6; i++) AIS_POOL_DOUBLE_bAdd(p, 200000000 + static_cast<ULONG>(r) * 10 + i, 25.7, -80.2, 5, 90, 1000);
      }
      rounds++;
      g_progress.notify_all();
    }
    done = true;
    g_progress.notify_all();
  });
  // The view task's side on a thread of its own: frames and keys until the rounds are done.
  std::atomic<int> frames{0};
  std::thread view([&] {
    while (!done) {
      T_NAV_EDIT_vRender(&bitmap, nullptr);
      T_NAV_vAisRenderTargetList(&bitmap, nullptr);
      down();
      frames++;
      g_progress.notify_all();
    }
  });
  // The watchdog: 10 s in which neither side gets on is a deadlock (a loaded machine only slows
  // them down). It waits with that deadline for either counter to move.
  bool stuck = false;
  int lastRounds = -1, lastFrames = -1;
  while (!done && !stuck) {
    std::unique_lock<std::mutex> lock(g_progressLock);
    stuck = !g_progress.wait_for(lock, std::chrono::seconds(10), [&] {
      return done.load() || rounds.load() != lastRounds || frames.load() != lastFrames;
    });
    lastRounds = rounds.load();
    lastFrames = frames.load();
  }
  if (stuck) {
    nmea.detach();
    view.detach();
    FAIL() << "deadlock: " << rounds.load() << " rounds and " << frames.load() << " frames, then none for 10 s";
  }
  view.join();
  nmea.join();
  // The selection is a vessel of the pool.
  T_NAV_EDIT_vAisListFollow();
  const AIS_LIST l = T_NAV_EDIT_sGetAisList();
  ASSERT_GE(l.nSelIndex, 0);
  ASSERT_LT(static_cast<U32>(l.nSelIndex), T_NMEA_u32GetAisNumOfTargets());
  EXPECT_EQ(l.nMMSI, T_NMEA_pAisPool()->TargetStruct[l.nSelIndex].aisInfo.MMSI);
}

// ---- Lake lists

TEST_F(NavEdit, LakeGroupsSkipDigitsAndSortWithoutCase) {
  g_lakes = {"123 Pond", "9 Mile"};
  EXPECT_FALSE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  EXPECT_TRUE(g_log.empty());
  g_lakes = {"Wolf Lake", "swan lake", "Tiger", "Swan Lake", "7 Acres"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  WPT_SEL w = T_NAV_EDIT_sGetWptSel();
  EXPECT_EQ(w.eSortByLakeList, NAV_LAKELIST_SORT_BY_S_Z);
  ASSERT_EQ(w.nCount, 4u);
  char a[64], b[64];
  T_NAV_EDIT_vWptSelEntryText(0, a, sizeof a);
  T_NAV_EDIT_vWptSelEntryText(1, b, sizeof b);
  EXPECT_EQ(std::string(a).substr(0, 4) == "swan" || std::string(a).substr(0, 4) == "Swan", true);
  EXPECT_EQ(std::string(b).substr(1), "wan Lake");
  T_NAV_EDIT_vWptSelEntryText(3, a, sizeof a);
  EXPECT_STREQ(a, "Wolf Lake");
  // Up from the sort row wraps to the last entry.
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(T_NAV_EDIT_sGetWptSel().nPosition, 3);
  // A lower-case first letter sorts among the upper-case names of its letter.
  g_lakes = {"Birch", "bay", "Bass", "Anchor"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  std::vector<std::string> order;
  for (U32 k = 0; k < T_NAV_EDIT_sGetWptSel().nCount; k++) {
    T_NAV_EDIT_vWptSelEntryText(k, a, sizeof a);
    order.push_back(a);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Anchor", "Bass", "bay", "Birch"}));
}

TEST_F(NavEdit, AHighDefinitionLakeIsMarkedOutsideItsOwnGroup) {
  g_lakes = {std::string(36, 'b'), "Bay"};
  g_hd = {true, false};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  char a[64];
  T_NAV_EDIT_vWptSelEntryText(1, a, sizeof a);
  EXPECT_EQ(std::string(a), std::string(36, 'b') + " (HD)");
  for (int i = 0; i < 4; i++) right();  // the sort row to Hi-Def
  EXPECT_EQ(T_NAV_EDIT_sGetWptSel().eSortByLakeList, NAV_LAKELIST_SORT_BY_HI_DEF);
  EXPECT_EQ(right(), "bad");
  ASSERT_EQ(T_NAV_EDIT_sGetWptSel().nCount, 1u);
  T_NAV_EDIT_vWptSelEntryText(0, a, sizeof a);
  EXPECT_EQ(std::string(a), std::string(36, 'b'));
}

TEST_F(NavEdit, MoreLakesThanTheBufferHoldsAreCutAt12000) {
  g_lakes.assign(12500, "");
  for (U32 i = 0; i < 12500; i++) g_lakes[i] = "a" + std::to_string(100000 + (i * 7919) % 12500);
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  EXPECT_EQ(T_NAV_EDIT_sGetWptSel().nCount, NAV_EDIT_SORTED_MAX);
}

TEST_F(NavEdit, AChoiceWithAConfirmationAsksAndNoClosesWithoutTheCallback) {
  static int chosen = -1;
  chosen = -1;
  static const char* const confirm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Move Cursor?");
  g_lakes = {"Alpha", "Beta"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetupConfirm([](U32 i) { chosen = static_cast<int>(i); }, confirm, nullptr, 0));
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(right(), "good");
  EXPECT_TRUE(has("box Move Cursor?"));
  ASSERT_NE(g_askNo, nullptr);
  g_askNo();
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  // Yes calls it with the record's index.
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetupConfirm([](U32 i) { chosen = static_cast<int>(i); }, confirm, nullptr, 0));
  down();
  down();
  right();
  g_askYes();
  EXPECT_EQ(chosen, 1);
}

// A held key steps silently; a refused step clicks bad on every repeat.
TEST_F(NavEdit, HeldKeysStepSilentlyAndRefusalsAlwaysClick) {
  g_lakes = {"Alpha", "Beta", "Cedar"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr));
  EXPECT_EQ(down(1), "good");
  EXPECT_EQ(down(2), "silent");
  EXPECT_EQ(down(3), "silent");
  EXPECT_EQ(T_NAV_EDIT_sGetWptSel().nPosition, 2);
  EXPECT_EQ(left(1), "bad");
  EXPECT_EQ(left(2), "bad");
}

// ---- Notices and the snapshot thumbnail

// Each notice is one dialog centred on the screen: its painted columns are symmetric about the
// middle within the font's rounding.
TEST_F(NavEdit, EachNoticeIsCentred) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  for (auto draw : {T_NAV_vBusyNoticeDisplay, T_NAV_vBusyFormatNoticeDisplay, T_NAV_vTrackMemoryWarning}) {
    std::vector<U32> store(1024 * 600 / 2 + 1, 0);
    BITMAP bitmap = {};
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
    draw(&bitmap, nullptr);
    S32 left = 1024, right = -1, bottom = 600, top = -1;
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 1024; x++)
        if (G_PIXEL_colorGetPhysicalPixel(&bitmap, x, y) != 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          bottom = std::min(bottom, y);
          top = std::max(top, y);
        }
    ASSERT_GE(right, left) << "nothing drawn";
    EXPECT_NEAR(left + right, 1023, 2);
    EXPECT_NEAR(bottom + top, 599, 2);
  }
}

class NavThumbnail : public NavEdit {
 protected:
  static constexpr size_t GUARD = 8192;  // U32 words before and after the picture
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2 + 2 * GUARD, 0xA5A5A5A5u);
  BITMAP bitmap = {};
  std::unique_ptr<THUMBNAIL_DATA_FILE> file = std::make_unique<THUMBNAIL_DATA_FILE>();
  THUMBNAIL_HEADER_TYPE header = {};
  void SetUp() override {
    NavEdit::SetUp();
    std::fill(store.begin() + GUARD, store.end() - GUARD, 0u);
    std::vector<U32> tmp;
    TEST_vBitmapOver(&bitmap, &tmp, 1024, 600);
    bitmap.pBuffer = store.data() + GUARD;
    // A pane of the screen: x 100..899, y 50..549.
    bitmap.s32ClipLeft = 100;
    bitmap.s32ClipRight = 899;
    bitmap.s32ClipBottom = 50;
    bitmap.s32ClipTop = 549;
    std::memset(file.get(), 0, sizeof(THUMBNAIL_DATA_FILE));
    for (U32 i = 0; i < THUMBNAIL_PIXELS; i++) file->ImageData[i] = 0x1234;
    header.snapshot = file.get();
    NAV_VIEW_INFO* nvi = const_cast<NAV_VIEW_INFO*>(T_NAV_OVERLAY_pSnapshotNVI());
    nvi->ptCenterMM = POINT{0, 0};
    nvi->RotContext.IntCosAngle = 1024;
    nvi->RotContext.IntSinAngle = 0;
    nvi->CenterOffset = POINT{500, 300};
    nvi->nPixelsPerMMM = 1 << 20;  // a pixel a metre
    T_NAV_OVERLAY_vArmSnapshotPreview(&header);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vClearSnapshotPreview();
    NavEdit::TearDown();
  }
  // Draws with the waypoint at pixel (x, y); counts pixels changed outside the clip and guards.
  void drawAt(S32 x, S32 y, size_t* pOutside, size_t* pInside) {
    std::fill(store.begin() + GUARD, store.end() - GUARD, 0u);
    file->Header.Image_Waypoint.pt = POINT{x - 500, y - 300};
    T_NAV_vDrawPreviewThumbnail(&bitmap, nullptr);
    *pOutside = *pInside = 0;
    for (size_t k = 0; k < GUARD; k++) {
      *pOutside += store[k] != 0xA5A5A5A5u ? 1 : 0;
      *pOutside += store[store.size() - 1 - k] != 0xA5A5A5A5u ? 1 : 0;
    }
    for (S32 py = 0; py < 600; py++)
      for (S32 px = 0; px < 1024; px++) {
        if (G_PIXEL_colorGetPhysicalPixel(&bitmap, px, py) == 0) continue;
        const S32 ly = 599 - py;
        const bool in = px >= 100 && px <= 899 && ly >= 50 && ly <= 549;
        (in ? *pInside : *pOutside) += 1;
      }
  }
};

TEST_F(NavThumbnail, AtEveryEdgeOfThePaneNothingIsWrittenOutsideIt) {
  struct Case {
    S32 x, y;
  };
  for (const Case c : {Case{102, 300}, Case{897, 300}, Case{500, 52}, Case{500, 547}, Case{0, 0}, Case{1023, 599},
                       Case{-3000, 300}, Case{500, 5000}}) {
    size_t outside = 0, inside = 0;
    drawAt(c.x, c.y, &outside, &inside);
    EXPECT_EQ(outside, 0u) << c.x << "," << c.y;
  }
  // In the middle the whole frame and image are drawn.
  size_t outside = 0, inside = 0;
  drawAt(500, 400, &outside, &inside);
  EXPECT_EQ(outside, 0u);
  EXPECT_GE(inside, THUMBNAIL_PIXELS);
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  const S32 cx = 500 - 133 + 5, cy = 400 - half - 160 + 5;  // the image's lower left pixel
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, cx, 599 - cy), 0x1234);
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, cx + 255, 599 - (cy + 149)), 0x1234);
  EXPECT_NE(G_PIXEL_colorGetPhysicalPixel(&bitmap, cx + 256, 599 - (cy + 149)), 0x1234);
}

TEST_F(NavThumbnail, TheFrameStaysAgainstTheClipRightAndBesideTheWaypointInView54) {
  POINT c{};
  // 100 pixels left of the clip's right edge: moved left to end there.
  ASSERT_TRUE(T_NAV_bThumbnailPlace(&bitmap, POINT{799, 300}, FALSE, &c));
  EXPECT_EQ(c.x, 899 - 266);
  ASSERT_TRUE(T_NAV_bThumbnailPlace(&bitmap, POINT{500, 300}, FALSE, &c));
  EXPECT_EQ(c.x, 500 - 133);
  const S32 half = static_cast<S32>(G_ICON_u32GetWidth(&Waypointcursor_icon) / 2);
  EXPECT_EQ(c.y, 300 - half - 160);
  ASSERT_TRUE(T_NAV_bThumbnailPlace(&bitmap, POINT{500, 300}, TRUE, &c));
  EXPECT_EQ(c.x, 500 + half);
  EXPECT_EQ(c.y, 300 - 80);
}

// ---- Waypoint, point and route lists

class NavEditLists : public NavEdit {
 protected:
  static void addWaypoint(const char* name, U32 date, S32 x) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u8Icon = 1;
    w.u32DateTime = date;
    w.pt = {x, 0};
    std::strncpy(w.sName, name, sizeof w.sName);
    ASSERT_NE(T_NAV_nAddWaypoint(&w, FALSE), 0xFFFF);
  }
  static void addRoute(const char* name, std::vector<U16> points) {
    ROUTE r = {};
    std::strncpy(r.sName, name, sizeof r.sName);
    r.u32DateTime = 1700000000;
    r.nCount = static_cast<U32>(points.size());
    for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
    ASSERT_LT(T_NAV_nAddRoute(&r), NAV_MAX_ROUTES);
  }
};

TEST_F(NavEditLists, AnEmptyWaypointListStaysClosedAnEmptyPointListOpensWithItsSortRow) {
  EXPECT_FALSE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  EXPECT_TRUE(g_log.empty());
  EXPECT_FALSE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, FALSE, FALSE));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_TWR_POINT);
  EXPECT_EQ(T_NAV_EDIT_sGetTwrPointSel().nPosition, -1);
  EXPECT_TRUE(has("layer 304 -1"));
  EXPECT_EQ(down(), "bad");
  EXPECT_EQ(right(), "good");  // another order
  EXPECT_EQ(T_NAV_EDIT_sGetTwrPointSel().eSortBy, NAV_WPT_SORT_BY_TIME);
}

TEST_F(NavEditLists, SortOrdersAboveTheirListsRange) {
  addWaypoint("B", 10, 100);
  addWaypoint("A", 20, 200);
  addRoute("R1", {0, 1});
  struct Case {
    U32 snws;
    NAV_WPT_SORT_ORDER waypoints, points;
  };
  for (const Case c : {Case{5, NAV_WPT_SORT_BY_WAYPOINTS, NAV_WPT_SORT_BY_ROUTES},
                       Case{6, NAV_WPT_SORT_BY_WAYPOINTS, NAV_WPT_SORT_BY_ROUTES},
                       Case{77, NAV_WPT_SORT_BY_WAYPOINTS, NAV_WPT_SORT_BY_ROUTES}}) {
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), c.snws, 2);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
    EXPECT_EQ(T_NAV_EDIT_sGetWptSel().eSortBy, c.waypoints) << c.snws;
    EXPECT_EQ(T_NAV_EDIT_sGetWptSel().nCount, 2u);
    EXPECT_EQ(item(FCID("SNWS")), c.snws) << "kept as stored";
    ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, FALSE, FALSE));
    const TWR_POINT_SEL p = T_NAV_EDIT_sGetTwrPointSel();
    EXPECT_EQ(p.eSortBy, c.points) << c.snws;
    ASSERT_EQ(p.nCount, 1u) << "the route only";
    EXPECT_EQ(p.atSortedList[0].nType, TWR_POINT_TYPE_ROUTE);
  }
}

// The host's menu dump names the open point list ("Go To" > "Nav Data") with the entry its
// highlight is on, as it does for the waypoint list; none while the sort row has it.
TEST_F(NavEditLists, TheShownPointListNamesItsHighlightedEntry) {
  addWaypoint("WP002", 20, 200);
  addWaypoint("WP001", 10, 100);
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), NAV_WPT_SORT_BY_NAME, 2);
  const char* const Select_Point[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Select Point");
  ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, Select_Point, TRUE, TRUE, TRUE));
  std::vector<std::string> rows;
  for (int press = 0; press < 3; press++) {
    std::string kind, title, row, value;
    ASSERT_TRUE(T_NAV_EDIT_bShownScreen(&kind, &title, &row, &value));
    EXPECT_EQ(kind, "dialog");
    EXPECT_EQ(title, "Select Point");
    EXPECT_EQ(value, "");
    rows.push_back(row);
    down();
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"", "WP001", "WP002"}));
  T_NAV_EDIT_vClose();
  std::string kind, title, row, value;
  EXPECT_FALSE(T_NAV_EDIT_bShownScreen(&kind, &title, &row, &value));
}

TEST_F(NavEditLists, TheWaypointSortRowStepsBetweenNameTimeAndDistance) {
  addWaypoint("B", 10, 100);
  struct Case {
    U32 from;
    CURSOR_POSITION dir;
    const char* click;
    U32 to;
  };
  for (const Case c : {Case{1, CURSOR_EAST, "good", 2}, Case{2, CURSOR_EAST, "bad", 2}, Case{0, CURSOR_EAST, "good", 1},
                       Case{3, CURSOR_EAST, "good", 1}, Case{0, CURSOR_WEST, "bad", 0}, Case{1, CURSOR_WEST, "good", 0},
                       Case{2, CURSOR_WEST, "good", 1}}) {
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), c.from, 2);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
    EXPECT_EQ(press(KEY_BIT_CURSOR, c.dir), c.click) << c.from;
    EXPECT_EQ(T_NAV_EDIT_sGetWptSel().eSortBy, c.to) << c.from;
    EXPECT_EQ(item(FCID("SNWS")), c.to) << c.from;
  }
}

TEST_F(NavEditLists, ThePointActionListComesAndGoesKeepingTheSelection) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  H_DATABASE_bUpdateValueU32(FCID("IPNE"), 1, 2);
  // "Circle" follows the motor's protocol item as the navigation task took it: 1 is version 3, a
  // value out of range is not.
  for (const U32 ip30 : {0u, 1u, 3u, 1u, 0u}) {
    const bool v3 = ip30 == 1;
    T_NAV_VECTRO_vSetVersion3(ip30);
    ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, TRUE, TRUE));
    down();
    down();
    const S32 selected = T_NAV_EDIT_sGetTwrPointSel().nPosition;
    ASSERT_EQ(T_NAV_EDIT_sGetTwrPointSel().atSortedList[selected].nType, TWR_POINT_TYPE_WPT);
    EXPECT_EQ(right(), "good");
    EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_TWR_POINT_ACTION);
    EXPECT_EQ(T_NAV_EDIT_sGetTwrPointSelAction().nCount, v3 ? 3u : 2u);
    EXPECT_EQ(up(), "bad");
    EXPECT_EQ(press(KEY_BIT_EXIT), "good");
    EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_TWR_POINT);
    EXPECT_EQ(T_NAV_EDIT_sGetTwrPointSel().nPosition, selected);
    T_NAV_EDIT_vResetState();
  }
}

TEST_F(NavEditLists, TheRouteListsDirectionRow) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  addRoute("Home", {0, 1});
  static U32 chosen = 0xFFFF;
  static BOOLEAN reverse = FALSE;
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, [](U32 r, BOOLEAN b) { chosen = r, reverse = b; }, nullptr, nullptr));
  EXPECT_EQ(T_NAV_EDIT_sGetRteSel().nPosition, -1);
  EXPECT_EQ(up(), "bad");
  EXPECT_EQ(left(), "bad");  // already forward
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(right(), "bad");  // already reverse
  EXPECT_TRUE(T_NAV_EDIT_sGetRteSel().bReverse);
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(down(), "bad");  // the last route
  right();
  EXPECT_EQ(chosen, T_NAV_EDIT_sGetRteSel().au16SortedIndexes[0]);
  EXPECT_TRUE(reverse);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

// Every list drawn with an entry selected, in an 8-bit and a 16-bit language (under ASan), paints
// its window and its detail panel below the list.
TEST_F(NavEditLists, EveryListDrawsItsWindowAndPanelInBothWidths) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  addWaypoint("Alpha", 10, 100);
  addWaypoint("Bravo", 20, 200);
  addRoute("Home", {0, 1});
  g_lakes = {"Alpha Lake", "Bay"};
  for (U32 lang : {static_cast<U32>(LANGUAGE_ENGLISH), 22u}) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    for (int list = 0; list < 4; list++) {
      switch (list) {
        case 0: ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE)); break;
        case 1: ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, TRUE, FALSE)); break;
        case 2: ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, nullptr, nullptr, nullptr)); break;
        default: ASSERT_TRUE(T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr)); break;
      }
      down();
      std::vector<U32> store(1024 * 600 / 2 + 1, 0);
      BITMAP bitmap = {};
      TEST_vBitmapOver(&bitmap, &store, 1024, 600);
      T_NAV_EDIT_vRender(&bitmap, nullptr);
      size_t painted = 0, low = 0;
      for (S32 y = 0; y < 600; y++)
        for (S32 x = 0; x < 1024; x++)
          if (G_PIXEL_colorGetPhysicalPixel(&bitmap, x, y) != 0) {
            painted++;
            low += 599 - y < 180 ? 1 : 0;  // below the list's body
          }
      EXPECT_GT(painted, 20000u) << lang << "/" << list;
      if (list != 2) {
        EXPECT_GT(low, 1000u) << lang << "/" << list << ": the detail panel";
      }
    }
  }
}

TEST_F(NavEditLists, LongTitlesAreShownShort) {
  struct Case {
    const char* title;
    const char* shown;
  };
  for (const Case c : {Case{"Select Waypoint To Move Cursor To", "Cursor To"},
                       Case{"Select Point To Cursor To", "Cursor To"}, Case{"Select Waypoint to Go To", "Go To"},
                       Case{"Select Point to Go To", "Go To"}, Case{"Select Waypoint to Target", "Target"},
                       Case{"Select Lake", "Select Lake"}}) {
    const char* const table[1] = {c.title};
    EXPECT_STREQ(T_NAV_EDIT_pcListTitle(table, 0), c.shown);
  }
}

// ---- The lists' look: pixels against the figures of their layout, in distinct colour-table
// entries (0x4000 + entry) and icon colours (0x7000 + index).

class NavEditListLook : public NavEditLists {
 protected:
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2 + 1, 0u);
  BITMAP bitmap = {};
  COLOR saved[256] = {};
  static inline COLOR s_aIcons[16] = {};
  void SetUp() override {
    NavEditLists::SetUp();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
    for (int i = 0; i < 256; i++) saved[i] = gCOLOR_pcolColorTable[i];
    for (int i = 0; i < 256; i++) gCOLOR_pcolColorTable[i] = static_cast<COLOR>(0x4000 + i);
    for (int i = 0; i < 16; i++) s_aIcons[i] = static_cast<COLOR>(0x7000 + i);
    G_ICON_vSetIconPalette(s_aIcons);
    H_DATABASE_bUpdateValueU32(FCID("SITF"), 0, 2);
    H_DATABASE_bUpdateValueU32(FCID("SIDF"), 0, 2);
    g_masks = 0;
    g_minMenuWidth = 0;
  }
  void TearDown() override {
    g_minMenuWidth = 0;
    for (int i = 0; i < 256; i++) gCOLOR_pcolColorTable[i] = saved[i];
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    NavEditLists::TearDown();
  }
  void Render() {
    std::fill(store.begin(), store.end(), 0u);
    T_NAV_EDIT_vRender(&bitmap, nullptr);
  }
  static COLOR Entry(U32 e) { return static_cast<COLOR>(0x4000 + e); }
  static bool Icon(COLOR c) { return c >= 0x7000 && c < 0x7010; }
  // Logical (y up) pixel.
  COLOR px(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); }
  // The leftmost and rightmost columns in [x0, x1] x [y0, y1] holding a pixel that is(c); -1.
  template <typename F>
  std::pair<S32, S32> Span(F is, S32 x0, S32 x1, S32 y0, S32 y1) const {
    S32 l = -1, r = -1;
    for (S32 x = x0; x <= x1; x++)
      for (S32 y = y0; y <= y1; y++)
        if (is(px(x, y))) {
          if (l < 0) l = x;
          r = x;
        }
    return {l, r};
  }
  std::pair<S32, S32> Span(COLOR c, S32 x0, S32 x1, S32 y0, S32 y1) const {
    return Span([c](COLOR p) { return p == c; }, x0, x1, y0, y1);
  }
  // The information lines in entry 131: "Created: TIME " from x 418 with the date ending at x
  // 766 on the line of yCreated, the count line from x 418 on yCount (baselines).
  void ExpectInfoLines(S32 yCreated, S32 yCount) const {
    const auto created = Span(Entry(131), 405, 775, yCreated - 4, yCreated + 18);
    EXPECT_NEAR(created.first, 418, 2) << "\"Created\"";
    EXPECT_NEAR(created.second, 765, 2) << "the date's end";
    EXPECT_NEAR(Span(Entry(131), 405, 775, yCount - 4, yCount + 18).first, 418, 2) << "the count line";
  }
  // The list's information box at (401, 7), 382 x 78, framed in 131 and filled in 128.
  void ExpectListInfoBox() const {
    EXPECT_EQ(px(420, 7), Entry(131));
    EXPECT_EQ(px(420, 84), Entry(131));
    EXPECT_EQ(px(410, 40), Entry(128));
    ExpectInfoLines(22, 52);
  }
};

// A waypoint list of one entry: window 269 wide from X = (1024 - 268) / 2 - 1 = 377, body from
// y 185 to 559, the sort row from 505 to 559. Selected, the row shows its order in a selection
// box with an arrow for each step left (name, time, distance), centred in the window unless that
// would put it over the "Sort By" label: then it starts 8 pixels right of the label (its arrows
// once covered the label's end); on an entry the order stands right-aligned 10 pixels inside the
// window, without arrows.
TEST_F(NavEditListLook, TheSortRowShowsItsOrderInASelectionBoxWhileSelected) {
  addWaypoint("A", 10, 100);
  constexpr S32 X = 377, W = 269, y0 = 505, y1 = 558;
  for (U32 order : {0u, 1u, 2u}) {
    SCOPED_TRACE(order);
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), order, 2);
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
    Render();
    EXPECT_EQ(px(X, 300), Entry(32));
    EXPECT_EQ(px(X + W - 1, 300), Entry(32));
    EXPECT_EQ(px(X + 1, y0), Entry(241)) << "the selected row's frame";
    // The order's text, w wide, centred: from X + W / 2 - w / 2 to X + W / 2 + w / 2.
    static const char* const names[3] = {"Name", "Time", "Distance"};
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size17_font_def_ptr, names[order]));
    const S32 labelEnd = X + 10 + static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_size17_font_def_ptr, "Sort By"));
    const auto text = Span(Entry(35), labelEnd + 8, X + W - 1, y0, y1);
    ASSERT_GE(text.first, 0);
    EXPECT_LE(text.second, X + W - 2);
    EXPECT_NEAR(text.second - text.first, w, 6);  // the ink within the advance width
    // Centred when the box clears the label; else the box starts right of it.
    const S32 centredRight = X + W / 2 + w / 2;
    if (std::abs(text.second - centredRight) > 3) {
      EXPECT_GT(text.first, labelEnd + 8) << "moved off the label";
    }
    EXPECT_EQ(Span(Icon, X + 1, labelEnd + 1, y0 + 1, y1).first, -1) << "nothing over the label";
    EXPECT_EQ(Span(Icon, labelEnd + 2, text.first - 2, y0, y1).first >= 0, order != 0) << "left arrow";
    EXPECT_EQ(Span(Icon, text.second + 2, X + W - 2, y0, y1).first >= 0, order != 2) << "right arrow";
    EXPECT_EQ(down(), "good");
    Render();
    const auto plain = Span(Entry(35), X + 100, X + W - 1, y0 + 1, y1);
    EXPECT_NEAR(plain.second, X + W - 10 - 1, 2) << "right-aligned";
    EXPECT_EQ(Span(Icon, X + 1, X + W - 2, y0 + 1, y1).first, -1) << "no arrows";
    T_NAV_EDIT_vResetState();
  }
}

// The letter groups in the box: "S - Z" has "Hi-Def" after it on a lake-chart card only.
TEST_F(NavEditListLook, TheLakeSortBoxOffersHiDefOnTheLakeChartCardOnly) {
  g_lakes = {"Sandy"};
  for (int card = 0; card < 2; card++) {
    SCOPED_TRACE(card);
    ASSERT_TRUE(card == 0 ? T_NAV_EDIT_bSelectLakeListSetup(nullptr, nullptr)
                          : T_NAV_EDIT_bSelectQBLakeListSetup(nullptr, nullptr));
    ASSERT_EQ(T_NAV_EDIT_sGetWptSel().eSortByLakeList, NAV_LAKELIST_SORT_BY_S_Z);
    Render();
    const auto text = Span(Entry(35), 377 + 100, 377 + 268, 505, 558);
    ASSERT_GE(text.first, 0);
    EXPECT_GE(Span(Icon, 377 + 70, text.first - 1, 505, 558).first, 0) << "left arrow";
    EXPECT_EQ(Span(Icon, text.second + 1, 377 + 267, 505, 558).first >= 0, card == 0) << "right arrow";
    T_NAV_EDIT_vResetState();
  }
}

// Menus wider than 268 pixels widen the waypoint list to their width: 300 gives the window 301
// pixels from (1024 - 300) / 2 - 1 = 361.
TEST_F(NavEditListLook, TheWaypointListIsAtLeastAsWideAsTheMenus) {
  addWaypoint("A", 10, 100);
  for (const U32 menus : {0u, 268u, 300u}) {
    SCOPED_TRACE(menus);
    g_minMenuWidth = menus;
    ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
    Render();
    const S32 least = menus > 268 ? static_cast<S32>(menus) : 268;
    EXPECT_EQ(Span(Entry(32), 0, 1023, 580, 580), std::make_pair((1024 - least) / 2 - 1, (1024 - least) / 2 - 1 + least));
    T_NAV_EDIT_vResetState();
  }
}

// The point list masks the screen before it draws; its action list masks it again, so only the
// action panel stands on the mask. The waypoint list draws no mask.
TEST_F(NavEditListLook, ThePointListIsMaskedAndItsActionListMaskedAgain) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  ASSERT_TRUE(T_NAV_EDIT_bSelectWaypointSetup(nullptr, nullptr, nullptr, TRUE));
  Render();
  EXPECT_EQ(g_masks, 0);
  H_DATABASE_bUpdateValueU32(FCID("IPNE"), 1, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), 3, 2);  // waypoints only
  ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, TRUE, TRUE));
  Render();
  EXPECT_EQ(g_masks, 1);
  EXPECT_EQ(px(10, 10), MASK_COLOUR);
  EXPECT_EQ(px(377 + 5, 580), Entry(239)) << "the title bar over the mask";
  down();
  ASSERT_EQ(right(), "good");
  ASSERT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_SELECT_TWR_POINT_ACTION);
  g_masks = 0;
  Render();
  EXPECT_EQ(g_masks, 2);
  EXPECT_EQ(px(377 + 5, 580), MASK_COLOUR) << "the point list under the second mask";
  // Two actions of 40 pixels from y 520 down, 20 pixels left of the right edge.
  EXPECT_EQ(px(1023 - 20 - 1, 500), Entry(32));
  EXPECT_EQ(px(1023 - 20 - 1, 430), MASK_COLOUR);
}

// The point list's menu width is the widest shown name with " to start" (at least 267); the
// window starts at (1024 - width) / 2 - 1 and is as wide as the widest row text plus 40.
TEST_F(NavEditListLook, ThePointListWidensToItsLongestNameWithToStart) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  addRoute("WWWWWWWWWWWWWWWWWWWW", {0, 1});
  H_DATABASE_bUpdateValueU32(FCID("SNWS"), 5, 2);  // routes only
  ASSERT_TRUE(T_NAV_EDIT_bSelectTWRPointSetup(nullptr, nullptr, nullptr, TRUE, TRUE, FALSE));
  ASSERT_EQ(T_NAV_EDIT_sGetTwrPointSel().nCount, 2u) << "start and end";
  const FONT_DEF* f = myriad_pro_size17_font_def_ptr;
  const S32 menu = static_cast<S32>(G_STRING_u32GetWidth(f, "WWWWWWWWWWWWWWWWWWWW to start"));
  ASSERT_GT(menu, 267);
  const S32 X = (1024 - menu) / 2 - 1, W = menu + 40;
  Render();
  EXPECT_EQ(Span(Entry(32), 0, 1023, 580, 580), std::make_pair(X, X + W - 1));
}

// "Created: TIME " and the date: the seconds stay while both fit the width given, to the pixel.
TEST_F(NavEditListLook, TheCreatedLineDropsItsSecondsOnlyWhenTooWide) {
  const FONT_DEF* f = myriad_pro_size17_font_def_ptr;
  char line[200], date[136];
  T_NAV_EDIT_vCreatedTexts(1700000000, 0, f, 10000, line, sizeof line, date, sizeof date);
  const std::string full = line;
  ASSERT_EQ(full.rfind("Created: ", 0), 0u) << full;
  EXPECT_EQ(std::count(full.begin(), full.end(), ':'), 3) << full << " with seconds";
  EXPECT_EQ(full.back(), ' ');
  ASSERT_GT(std::strlen(date), 5u);
  const U32 w = G_STRING_u32GetWidth(f, line) + G_STRING_u32GetWidth(f, date);
  T_NAV_EDIT_vCreatedTexts(1700000000, 0, f, w, line, sizeof line, date, sizeof date);
  EXPECT_EQ(std::string(line), full) << "exactly as wide as allowed";
  T_NAV_EDIT_vCreatedTexts(1700000000, 0, f, w - 1, line, sizeof line, date, sizeof date);
  EXPECT_EQ(std::count(line, line + std::strlen(line), ':'), 2) << line << " without seconds";
  // The waypoint list's panel: its window (269) less 32 leaves no room for the seconds.
  EXPECT_GT(w, 269u - 32u);
}

// The route list in the track list's look: the title box, the list box at (455, 109), rows from
// y 372 in steps of 32 with the direction row first; "Direction" a selection box while selected
// (ending at x 716), its choice right-aligned to 716 otherwise; the selected route framed with
// its arrow at 704 and the information box at (401, 7) with the creation line (the date ending at
// x 766) at y 22 and "2 Waypoints" at y 52.
TEST_F(NavEditListLook, TheRouteListDrawsItsDirectionRowAndTheRoutesInformation) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  addRoute("Home", {0, 1});
  static const char* const title[1] = {"Select Route"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(TRUE, nullptr, nullptr, title));
  Render();
  EXPECT_EQ(px(364, 410), Entry(32)) << "title box";
  EXPECT_EQ(px(456, 110), Entry(131));
  EXPECT_EQ(px(458, 112), Entry(129));
  EXPECT_EQ(px(725, 401), Entry(129));
  EXPECT_EQ(px(470, 369), Entry(130)) << "the direction row's frame";
  EXPECT_EQ(px(470, 372), Entry(128));
  const FONT_DEF* fb = myriad_pro_bold_size17_font_def_ptr;
  const S32 S = static_cast<S32>(std::max(G_STRING_u32GetWidth(fb, "Forward"), G_STRING_u32GetWidth(fb, "Reverse"))) + 64;
  const auto box = Span(Entry(35), 560, 740, 369, 398);
  ASSERT_GE(box.first, 0);
  EXPECT_NEAR((box.first + box.second) / 2.0, 716 - S / 2.0, 3.0);
  EXPECT_EQ(Span(Icon, 560, box.first - 1, 366, 398).first, -1) << "forward: no left arrow";
  EXPECT_GE(Span(Icon, box.second + 1, 726, 366, 398).first, 0);
  EXPECT_EQ(px(410, 40), 0) << "no information box on the direction row";
  ASSERT_EQ(down(), "good");
  Render();
  const auto forward = Span(Entry(131), 560, 724, 372, 398);
  EXPECT_NEAR(forward.second, 715, 2) << "the choice right-aligned";
  EXPECT_EQ(px(470, 337), Entry(130)) << "the route's frame";
  EXPECT_GE(Span(Icon, 700, 726, 337, 366).first, 704);
  EXPECT_NEAR(Span(Entry(131), 460, 560, 341, 366).first, 468, 2) << "the name";
  ExpectListInfoBox();
}

// The track list's information box at (401, 7), 382 x 78: "Created: TIME " from x 418 at y 22
// with the date ending at x 766, "3 Trackpoints" at y 52; the track edit dialog's box (402, 18)
// the same lines at y 32 and 62.
TEST_F(NavEditListLook, TheTrackListAndTrackDialogShowTheCreationAndThePoints) {
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  t->sHeader.u16Count = 3;
  t->sHeader.ptFirst = POINT{100, 200};
  t->sHeader.ptLast = POINT{130, 260};
  const U16 slot = T_NAV_nAddTrack(t.get(), 1700000000, "T1", FALSE);
  ASSERT_LT(slot, NAV_MAX_TRACKS);
  static const char* const title[1] = {"Tracks"};
  ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup(nullptr, nullptr, title));
  Render();
  ExpectListInfoBox();
  T_NAV_EDIT_vEditTrackSetup(slot, nullptr, nullptr, title);
  Render();
  ExpectInfoLines(32, 62);
}

// In a 16-bit language (under ASan) the information lines are built and drawn in the wide form.
TEST_F(NavEditListLook, TheInformationLinesInA16BitLanguage) {
  addWaypoint("A", 10, 100);
  addWaypoint("B", 20, 200);
  addRoute("Home", {0, 1});
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 22, 2);
  U_WSTRING_vUpdateCurrentLanguage();
  ASSERT_TRUE(U_WSTRING_bIsUnicodeLanguage());
  ASSERT_TRUE(T_NAV_EDIT_bSelectRouteSetup(FALSE, nullptr, nullptr, nullptr));
  Render();
  EXPECT_NEAR(Span(Entry(131), 405, 775, 18, 40).first, 418, 2) << "the creation line";
  EXPECT_NEAR(Span(Entry(131), 405, 775, 48, 70).first, 418, 2) << "the count line";
  char line[200], date[136];
  T_NAV_EDIT_vCreatedTexts(1700000000, 22, arialuni_size17_font_def_ptr, 10000, line, sizeof line, date, sizeof date);
  EXPECT_EQ(line[0], 0) << "16-bit text starts with the high byte of \"C\"";
  EXPECT_EQ(line[1], 'C');
}

// ---- Track edit dialog, track list, and the appearance dialogs' layout

class NavEditTracks : public NavEdit {
 protected:
  // A saved track of this unit; its slot.
  static U16 addTrack(const char* name, BOOLEAN visible, U32 style, U32 colour) {
    auto t = std::make_unique<TRACK>();
    std::memset(t.get(), 0, sizeof(TRACK));
    t->sHeader.u16Count = 3;
    t->sHeader.ptFirst = POINT{100, 200};
    t->sHeader.ptLast = POINT{130, 260};
    const U16 slot = T_NAV_nAddTrack(t.get(), 1700000000, name, FALSE);
    EXPECT_LT(slot, NAV_MAX_TRACKS);
    T_NAV_vSetTrackVisibility(slot, visible);
    T_NAV_bSetTrackStyle(slot, style);
    T_NAV_bSetTrackColor(slot, colour);
    return slot;
  }
};

TEST_F(NavEditTracks, BreadcrumbsHideTheColourRowInAllThreeDialogs) {
  const U16 slot = addTrack("T1", TRUE, 0, 5);
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNDS"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNDV"), 0xFFFFFFFF, 2);
  T_NAV_EDIT_vCurrentTrackAppearanceSetup();
  down();
  down();
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_SAVE) << "current track";
  T_NAV_EDIT_vTrackDefaultsSetup();
  down();
  down();
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_SAVE) << "defaults";
  T_NAV_EDIT_vEditTrackSetup(slot, nullptr, nullptr, nullptr);
  down();  // name -> visibility
  down();  // -> style
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_STYLE);
  down();
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_SAVE) << "track edit";
}

TEST_F(NavEditTracks, ANineCharacterNameEndsAtTheVisibilityRowAndSavesWhatChanged) {
  static U32 saved = 0xFFFF;
  const U16 slot = addTrack("ABCDEFGHI", TRUE, 2, 5);
  T_NAV_EDIT_vEditTrackSetup(slot, [](U32 n) { saved = n; }, nullptr, nullptr);
  EXPECT_EQ(right(), "good");  // into the name
  EXPECT_EQ(up(), "good");     // "A" -> the next letter
  for (int i = 0; i < 8; i++) EXPECT_EQ(right(2), "silent");
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().nPosition, 16);
  right();
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().eState, TRK_EDIT_VISIBILITY);
  EXPECT_EQ(T_NAV_EDIT_sGetTrackEdit().nPosition, 0);
  down();                      // style
  right();                     // style value
  EXPECT_EQ(down(), "good");   // style 3
  EXPECT_EQ(down(), "bad");    // refused at 3
  press(KEY_BIT_EXIT);         // back to the style row
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(has("box Save Changes?"));
  ASSERT_NE(g_askYes, nullptr);
  g_askYes();
  char name[20] = {};
  U16 count = 0;
  U32 date = 0;
  T_NAV_vCopyTrackInfo(slot, name, sizeof name, &count, &date);
  EXPECT_STREQ(name, "BBCDEFGHI");
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 3u);
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 5u);
  EXPECT_EQ(saved, slot);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

TEST_F(NavEditTracks, TheTrackListOpensOnlyWithTracks) {
  EXPECT_FALSE(T_NAV_EDIT_bSelectTrackSetup(nullptr, nullptr, nullptr));
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
  static U32 chosen = 0xFFFF;
  addTrack("A", TRUE, 1, 1);
  addTrack("B", TRUE, 1, 1);
  ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup([](U32 n) { chosen = n; }, nullptr, nullptr));
  EXPECT_EQ(up(), "bad");
  EXPECT_EQ(left(), "bad");
  EXPECT_EQ(down(), "good");
  EXPECT_EQ(down(), "bad");
  right();
  EXPECT_EQ(chosen, T_NAV_EDIT_sGetTrackSel().au16SortedIndexes[1]);
  EXPECT_EQ(T_NAV_EDIT_eGetState(), NAV_EDIT_NONE);
}

// A stored name that fills its 20 bytes with 16-bit text: read within the field in every width.
TEST_F(NavEditTracks, TheTrackListDrawsAFullNameInBothWidths) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  const U16 slot = addTrack("A", TRUE, 1, 1);
  // Ten 16-bit letters with no end: a reader taking it as 16-bit text must stop at the field.
  char* name = T_NAV_pGetTrackHeader(slot)->sName;
  for (U32 k = 0; k < sizeof T_NAV_pGetTrackHeader(slot)->sName; k++) name[k] = k % 2 ? 0x41 : 0x00;
  for (U32 lang : {static_cast<U32>(LANGUAGE_ENGLISH), 9u, 22u, 23u}) {
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    ASSERT_TRUE(T_NAV_EDIT_bSelectTrackSetup(nullptr, nullptr, nullptr));
    std::vector<U32> store(1024 * 600 / 2 + 1, 0);
    BITMAP bitmap = {};
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
    T_NAV_EDIT_vRender(&bitmap, nullptr);
    size_t painted = 0;
    for (U32 w : store) painted += w != 0 ? 1 : 0;
    EXPECT_GT(painted, 1000u) << lang;
  }
}

// The appearance dialogs' layout: X = o + (614 - o) / 2, the body's base by the rows shown,
// the selected row framed in entry 241.
TEST_F(NavEditTracks, TheAppearanceDialogsLayout) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  std::vector<COLOR> saved(256);
  COLOR_vFetchColorTableSection(0, 256, saved.data());
  std::vector<COLOR> table(256);
  for (U32 k = 0; k < 256; k++) table[k] = static_cast<COLOR>(0x0800 + k * 13);
  COLOR_vSetColorTableSection(0, 256, table.data());
  struct Case {
    bool defaults;
    BOOLEAN visible;
    U32 style;
    U32 origin;
    S32 base;
  };
  static U32 s_origin = 0;
  NAV_SEAMS seams{};
  seams.T_INFO_u32XOrigin = []() -> U32 { return s_origin; };
  TEST_NAV_vAddSeams(seams);
  for (const Case c : {Case{false, FALSE, 2, 0, 298}, Case{false, TRUE, 0, 160, 244}, Case{false, TRUE, 3, 0, 190},
                       Case{true, FALSE, 1, 160, 190}, Case{true, TRUE, 0, 0, 244}}) {
    s_origin = c.origin;
    H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), c.visible, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCP"), c.style, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNDV"), c.visible ? 0xFFFFFFFF : 0, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNDS"), c.style, 2);
    if (c.defaults) T_NAV_EDIT_vTrackDefaultsSetup();
    else T_NAV_EDIT_vCurrentTrackAppearanceSetup();
    std::vector<U32> store(1024 * 600 / 2 + 1, 0);
    BITMAP bitmap = {};
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
    T_NAV_EDIT_vRender(&bitmap, nullptr);
    const S32 X = static_cast<S32>(c.origin) + (614 - static_cast<S32>(c.origin)) / 2;
    auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&bitmap, x, 599 - y); };
    const std::string what = std::to_string(c.defaults) + "/" + std::to_string(c.visible) + "/" + std::to_string(c.style);
    EXPECT_EQ(at(X + 200, c.base), table[32]) << what << ": the body's bottom edge";
    EXPECT_EQ(at(X + 200, c.base - 1), 0) << what << ": nothing below the body";
    EXPECT_EQ(at(X, 420), table[32]) << what << ": the title bar's left edge";
    EXPECT_EQ(at(X - 1, 420), 0) << what;
    EXPECT_EQ(at(X + 200, 354), table[241]) << what << ": the visibility row's frame";
    EXPECT_EQ(at(X + 3, 380), table[241]) << what << ": the innermost frame";
  }
  COLOR_vSetColorTableSection(0, 256, saved.data());
}

}  // namespace
