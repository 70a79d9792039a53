// The CHIRP configuration sub-menu tree in the registry of the real menu task
// (tests/support/menu_task_rig): the tree by capability, the 2D slider rows, the imaging
// spectrum rules, super-user limits, playback and the closing of an open sub-menu. Each case
// runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "unit/startup/t_startup_states.h"
#include "sonar/history/t_n_history.h"
#include "sonar/frontend/s_transducer_chirp.h"
#include "support/child_process.h"
#include "support/menu_task_rig.h"
#include "base/menu_priority.h"
#include "ui/menu/t_menu.h"

namespace {

// The array reference accepts only a literal of four characters plus the terminator, so an id of
// another length does not compile. The value is stored without expiry and cannot lapse while a
// test waits for the menu task.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// A failed expectation in the child is unknown to the parent's test, so the child turns it into
// its exit status: 0 passed, 1 failed, 2 menu task not started. The Setup tab is registered before
// the body runs, since the tree hangs in it.
void RunMenus(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&] {
        if (!TEST_MENU_bStart()) _exit(2);
        U_MENU_bRegisterTab(menu_text::Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
        TEST_MENU_vSync();
        body();
        // _exit does not flush stdio, so without this the failure messages could be missing from
        // r.out.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      30000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

// The titles of a list found by its English name: a tab or a registered sub-menu ("-" when
// there is none).
std::string Titles(const char* name) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (const T_MENU_LIST_SNAPSHOT& t : s.tabs)
    if (t.name != nullptr && strcmp(t.name[0], name) == 0) return TEST_MENU_Titles(t);
  // A registered list without items gives an empty text, which differs from the "-" for no list at
  // all.
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++)
    if (s.subMenuRegistered[k] && s.subMenus[k].name != nullptr && strcmp(s.subMenus[k].name[0], name) == 0)
      return TEST_MENU_Titles(s.subMenus[k]);
  return "-";
}
// Searches sub-menus only, not tabs, and gives null when the title is missing. The result points
// into the snapshot and is not a copy, so fetch it again after the menus are rebuilt.
const menu_item* Item(const char* list, const char* title) {
  TEST_MENU_vSync();
  const T_MENU_SNAPSHOT& s = TEST_MENU_Snapshot();
  for (int k = 0; k < MENU_NUM_SUB_MENUS; k++) {
    if (!s.subMenuRegistered[k] || s.subMenus[k].name == nullptr || strcmp(s.subMenus[k].name[0], list) != 0) continue;
    for (const menu_item& i : s.subMenus[k].items)
      if (strcmp(i.pMenuTitle[0], title) == 0) return &i;
  }
  return nullptr;
}
// A plain substring search: "CHIRP Configuration" is also found in "Local CHIRP Configuration
// Reset", so a title that is part of a longer one in the same list proves nothing.
bool Has(const std::string& titles, const char* title) { return titles.find(title) != std::string::npos; }

// A capable unit with the tree registered.
void Capable(void) {
  // The state and the capabilities must be set before vMenuChirpConfig, which adds no Setup entry
  // without a capability. The enable items such as YCFE are left to each test.
  Set("CCST", STATE_NORMAL_RUN);
  Set("SCHC", 1);
  Set("SCIC", 1);
  Set("SCJC", 1);
  vMenuChirpConfig(TRUE);
}

// Builds the tree up and takes it down again: SCIC alone brings the Setup entry and the reset
// item, SCHC adds the 2D mode, and clearing both removes everything. After each Set a menu
// function is called to apply the change.
TEST(ChirpMenus, TheTreeFollowsTheCapabilities) {
  RunMenus([] {
    Set("CCST", STATE_NORMAL_RUN);
    vMenuChirpConfig(TRUE);
    EXPECT_FALSE(Has(Titles("Setup"), "CHIRP Configuration")) << "no capability";
    Set("SCIC", 1);
    S_TRANSDUCER_vUpdateChirpConfigMenu();
    EXPECT_TRUE(Has(Titles("Setup"), "CHIRP Configuration"));
    EXPECT_TRUE(Has(Titles("CHIRP Configuration"), "Local CHIRP Configuration Reset"));
    Set("SCHC", 1);
    vMenuChirpSelect(TRUE);
    EXPECT_TRUE(Has(Titles("CHIRP Configuration"), "2D CHIRP Mode"));
    Set("SCIC", 0);
    Set("SCHC", 0);
    S_TRANSDUCER_vUpdateChirpConfigMenu();
    EXPECT_FALSE(Has(Titles("Setup"), "CHIRP Configuration"));
    EXPECT_EQ(Titles("CHIRP Configuration"), "") << "every item of the tree went with it";
  });
}

// S_TRANSDUCER_vUpdateChirpFreqMenu takes no argument, so the row goes into YST1 before each call.
// The whole title list is compared, which also fixes the order and rules out extra sliders. Row 36
// has no sliders, yet its sub-menu stays in the parent while YCFE is 1.
TEST(ChirpMenus, TwoDSlidersByTransducer) {
  RunMenus([] {
    Capable();
    Set("YCFE", 1);
    struct Case {
      U32 row;
      const char* titles;
    };
    const Case cases[] = {
        {1, "Medium Start Frequency,Medium End Frequency,High Start Frequency,High End Frequency"},
        {26, "Medium Start Frequency,Medium End Frequency,High Start Frequency,High End Frequency"},
        {4, "Low Start Frequency,Low End Frequency,High Start Frequency,High End Frequency"},
        {15, "High Start Frequency,High End Frequency,High (455 kHz) Start Frequency,High (455 kHz) End Frequency"},
        {19, "Low Start Frequency,Low End Frequency"},
        {20, "Medium Start Frequency,Medium End Frequency"},
        {21, "High Start Frequency,High End Frequency"},
        {22, "Low Start Frequency,Low End Frequency,High Start Frequency,High End Frequency"},
        {23, "Low Start Frequency,Low End Frequency,Medium Start Frequency,Medium End Frequency"},
        {24, "Medium Start Frequency,Medium End Frequency,High Start Frequency,High End Frequency"},
        {27, "15º Start Frequency,15º End Frequency,21º Start Frequency,21º End Frequency,"
             "15º-21º Start Frequency,15º-21º End Frequency"},
        {28, "Full Start Frequency,Full End Frequency"},
        {35, "Full Start Frequency,Full End Frequency"},
        {36, ""},
    };
    for (const Case& c : cases) {
      Set("YST1", c.row);
      S_TRANSDUCER_vUpdateChirpFreqMenu();
      EXPECT_TRUE(Has(Titles("CHIRP Configuration"), "2D CHIRP Frequency Spectrum")) << c.row;
      EXPECT_EQ(Titles("2D CHIRP Frequency Spectrum"), c.titles) << c.row;
    }
    Set("YST1", 4);
    S_TRANSDUCER_vUpdateChirpFreqMenu();
    const menu_item* high = Item("2D CHIRP Frequency Spectrum", "High End Frequency");
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->parameters.slider.FourCharId, FCID("YCHU"));
    EXPECT_FLOAT_EQ(high->parameters.slider.pLimits->fMinimum, 180.0f);
    EXPECT_FLOAT_EQ(high->parameters.slider.pLimits->fMaximum, 220.0f);
    EXPECT_EQ(high->activeLevel, M_BASIC);
    Set("YCFE", 0);
    S_TRANSDUCER_vUpdateChirpFreqMenu();
    EXPECT_FALSE(Has(Titles("CHIRP Configuration"), "2D CHIRP Frequency Spectrum")) << "2D CHIRP off";
  });
}

// The imaging functions get the row as an argument. Unlike the 2D sub-menu, an imaging one without
// sliders is absent from the parent, as for DI row 9, although SI row 9 has a 455 kHz pair.
TEST(ChirpMenus, ImagingSpectrumsByTransducer) {
  RunMenus([] {
    Capable();
    Set("YCIE", 1);
    Set("YCJE", 1);
    struct Case {
      bool di;
      U32 row;
      const char* titles;
    };
    const Case cases[] = {
        {true, 33, "455 kHz DI Start Frequency,455 kHz DI End Frequency,VEXA DI Start Frequency,VEXA DI End Frequency"},
        {true, 15, "455 kHz DI Start Frequency,455 kHz DI End Frequency,800 kHz DI Start Frequency,"
                   "800 kHz DI End Frequency"},
        {true, 30, "455 kHz DI Start Frequency,455 kHz DI End Frequency,800 kHz DI Start Frequency,"
                   "800 kHz DI End Frequency,VEXA DI Start Frequency,VEXA DI End Frequency"},
        {true, 9, ""},
        {false, 9, "455 kHz SI Start Frequency,455 kHz SI End Frequency"},
        {false, 25, "455 kHz SI Start Frequency,455 kHz SI End Frequency"},
        {false, 10, "455 kHz SI Start Frequency,455 kHz SI End Frequency,800 kHz SI Start Frequency,"
                    "800 kHz SI End Frequency"},
        {false, 26, "455 kHz SI Start Frequency,455 kHz SI End Frequency,800 kHz SI Start Frequency,"
                    "800 kHz SI End Frequency,VEXA SI Start Frequency,VEXA SI End Frequency"},
        {false, 31, "455 kHz SI Start Frequency,455 kHz SI End Frequency,800 kHz SI Start Frequency,"
                    "800 kHz SI End Frequency,VEXA SI Start Frequency,VEXA SI End Frequency"},
        {false, 34, "455 kHz SI Start Frequency,455 kHz SI End Frequency"},
        {false, 15, ""},
    };
    for (const Case& c : cases) {
      if (c.di) {
        S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(c.row);
      } else {
        S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(c.row);
      }
      const char* sub = c.di ? "DI CHIRP Frequency Spectrum" : "SI CHIRP Frequency Spectrum";
      const std::string parent = Titles("CHIRP Configuration");
      EXPECT_EQ(Has(parent, sub), c.titles[0] != '\0') << c.row;
      if (c.titles[0] != '\0') {
        EXPECT_EQ(Titles(sub), c.titles) << c.row;
      }
    }
    // Composite: the combined sub-menu, 800 kHz for 10, 1.2 MHz for 34.
    Set("YST2", 34);
    // YST2 is set first because this call takes no row. In composite mode row 34, which gave just
    // the 455 kHz SI pair above, gets a combined sub-menu with a VEXA pair as well, and the
    // separate SI sub-menu and the DI mode item are gone.
    T_N_HISTORY_vSetCompositeDIMode();
    ASSERT_TRUE(T_N_HISTORY_bGetCompositeDIMode());
    S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(34);
    EXPECT_EQ(Titles("Imaging CHIRP Frequency Spectrum"),
              "455 kHz Imaging Start Frequency,455 kHz Imaging End Frequency,VEXA SI Start Frequency,"
              "VEXA SI End Frequency");
    EXPECT_FALSE(Has(Titles("CHIRP Configuration"), "SI CHIRP Frequency Spectrum"));
    EXPECT_TRUE(Has(Titles("CHIRP Configuration"), "Imaging CHIRP Mode"));
    EXPECT_FALSE(Has(Titles("CHIRP Configuration"), "DI CHIRP Mode"));
  });
}

// The menus are rebuilt and the items fetched anew after each change of SMSU. With SMSU at 1 the
// 455 kHz DI slider goes from 405..535 to 400..600 and the upper VEXA limit from 1.3 to 2.0, while
// the 2D Medium slider stays at 75..95.
TEST(ChirpMenus, SuperUserWidensOnlyTheImagingLimits) {
  RunMenus([] {
    Capable();
    Set("YCIE", 1);
    Set("YCFE", 1);
    Set("YST1", 1);
    for (U32 super : {0u, 1u}) {
      Set("SMSU", super);
      S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(30);
      S_TRANSDUCER_vUpdateChirpFreqMenu();
      const menu_item* di = Item("DI CHIRP Frequency Spectrum", "455 kHz DI Start Frequency");
      const menu_item* vexa = Item("DI CHIRP Frequency Spectrum", "VEXA DI End Frequency");
      const menu_item* med = Item("2D CHIRP Frequency Spectrum", "Medium Start Frequency");
      ASSERT_TRUE(di != nullptr && vexa != nullptr && med != nullptr);
      EXPECT_FLOAT_EQ(di->parameters.slider.pLimits->fMinimum, super ? 400.0f : 405.0f);
      EXPECT_FLOAT_EQ(di->parameters.slider.pLimits->fMaximum, super ? 600.0f : 535.0f);
      EXPECT_FLOAT_EQ(vexa->parameters.slider.pLimits->fMaximum, super ? 2.0f : 1.3f);
      EXPECT_FLOAT_EQ(vexa->parameters.slider.pLimits->fIncrement, 0.001f);
      EXPECT_EQ(di->activeLevel, M_ADVANCED);
      EXPECT_FLOAT_EQ(med->parameters.slider.pLimits->fMinimum, 75.0f);
      EXPECT_FLOAT_EQ(med->parameters.slider.pLimits->fMaximum, 95.0f);
    }
  });
}

// The enables and transducer rows are all set, so playback alone can hold the sub-menus back. The
// reset item remains because Capable registered the tree before CCST changed.
TEST(ChirpMenus, PlaybackRegistersNothingAndAnOpenSubMenuCloses) {
  RunMenus([] {
    Capable();
    Set("YCFE", 1);
    Set("YCIE", 1);
    Set("YCJE", 1);
    Set("YST1", 1);
    Set("YST2", 26);
    Set("YST3", 26);
    Set("CCST", STATE_PLAYBACK);
    vMenuChirpSelect(TRUE);
    S_TRANSDUCER_vUpdateChirpFreqMenu();
    S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu(26);
    S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu(26);
    EXPECT_EQ(Titles("CHIRP Configuration"), "Local CHIRP Configuration Reset");
    // Back in a run with a spectrum sub-menu open: the menus close before the rebuild.
    Set("CCST", STATE_NORMAL_RUN);
    Set("CMNU", MAIN_SUB_MENU_1);
    S_TRANSDUCER_vUpdateChirpFreqMenu();
    // The menu task runs on its own, so the test waits for it before reading CMNU; an earlier read
    // could still see the open sub-menu.
    TEST_MENU_vSync();
    U32 menu = 0;
    H_DATABASE_bFetchU32(FCID("CMNU"), &menu, nullptr, nullptr);
    EXPECT_EQ(menu, static_cast<U32>(NO_MENU));
    // Closing the menus must not cost the rebuild: the spectrum sub-menu is in the list again.
    EXPECT_TRUE(Has(Titles("CHIRP Configuration"), "2D CHIRP Frequency Spectrum"));
  });
}

}  // namespace
