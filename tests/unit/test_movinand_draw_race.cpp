// The internal-flash script's progress view on two threads as in the unit: the view task draws
// the progress screen as its frames do (U_VIEW_vCallDraw, under the draw lock the script's run
// names) while the card task compares folders, rewriting the progress and the result text at
// every file. Under ThreadSanitizer the pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"
#include "unit/cards/u_movinand.h"
#include "unit/unit_seams.h"

namespace fs = std::filesystem;

namespace {

struct PowerOffWait {};

class MovinandDrawRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    U_VIEW_vForgetDrawLocks();
    board_ = getenv("TOLVIN_BOARD");
    card_ = board_ / "mnt/mmc0";
    internal_ = board_ / "usr/tolvin";
    fs::remove_all(card_);
    fs::remove_all(internal_);
    Write(card_ / "IMG/a.txt", "same");
    Write(card_ / "IMG/b.txt", "card");
    Write(card_ / "BAD/a.txt", "same");
    Write(card_ / "BAD/b.txt", "diff");
    Write(internal_ / "a.txt", "same");
    Write(internal_ / "b.txt", "card");
    Write(internal_ / "movinand.sig", "SIG");
    Write(card_ / "movinand.inf", "FILE=IMG\r\nMETHOD=COMPARE\r\nSIGNATURE=SIG\r\n");
    seams_.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                      DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
    seams_.U_SHUTDOWN_vShutdown = [](const FOURCHARID*) -> ERC { return 0; };
    seams_.L_TASK_Terminate = [](TASK) -> ERC { return 0; };
    seams_.L_CLOCK_Sleep = [](U32 ms) {
      if (ms == 3600 * 1000) throw PowerOffWait{};
    };
    seams_.U_RESET_vReset = [](BOOLEAN, BOOLEAN) {};
    // The chart task's pool holds the compare's two chunks.
    seams_.T_CHART_vpAlloc = []() -> void* {
      static std::vector<U8> s_pool(2 * 1024 * 1024);
      return s_pool.data();
    };
    UNIT_vSetSeams(&seams_);
  }
  void TearDown() override {
    UNIT_vSetSeams(nullptr);
    U_VIEW_vForgetDrawLocks();
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path board_, card_, internal_;
  UNIT_SEAMS seams_{};
};

TEST_F(MovinandDrawRace, TheCardTaskComparesWhileTheViewDrawsTheProgress) {
  // The script's run names the view's lock before it writes a text, and takes the unit over.
  try {
    EXPECT_TRUE(U_MOVINAND_bUpdateMoviNAND(0));
  } catch (const PowerOffWait&) {
  }
  ASSERT_EQ(U_VIEW_resDrawLock(U_MOVINAND_vDrawProgressScreen), RES_NAND_HDWR);
  ASSERT_STREQ(U_MOVINAND_pcProgressText(), "DONE: Directory /mnt/mmc0/IMG was compared successfully");
  WINDOW_SPECIFICATION spec{};
  std::atomic<U32> shown{0};  // frames with the dialog drawn over the background
  const U32 draws = TEST_u32DrawRace(
      U_MOVINAND_vDrawProgressScreen, spec, 10000,
      [&](U32 r) {
        // Every third compare meets a changed file: the result text is rewritten too.
        const BOOLEAN bSame = U_MOVINAND_bCompareDirectory(r % 3 == 0 ? "/mnt/mmc0/BAD" : "/mnt/mmc0/IMG", "mvn:0:");
        EXPECT_EQ(bSame, r % 3 == 0 ? FALSE : TRUE) << r;
      },
      [&](const BITMAP& screen) {
        // The dialog in the middle of the screen, over the background.
        const U16* p = static_cast<const U16*>(static_cast<const void*>(screen.pBuffer));
        if (p[300 * 1024 + 512] != 0x2080) shown++;
      });
  EXPECT_GE(draws, 20u);
  EXPECT_GE(shown.load(), 1u);
  EXPECT_STREQ(U_MOVINAND_pcResultText(), "File data mismatch on compare b.txt");  // round 9999
}

}  // namespace
