// The card task's status and notice layers, drawn through recording doubles in the unit's table.
#include "unit/cards/t_mmc_status.h"

#include <gtest/gtest.h>

#include "unit/cards/t_mmc.h"
#include "core/store/h_database.h"
#include "base/layer_id.h"
#include "support/card_doubles.h"
#include "support/service_fixture.h"

namespace {

// Checks which text the card task's notices show and when they disappear. A test sets the status
// in the unit, shows the layer and then draws frames at chosen ticks; the recorder supplies the
// clock and text sizes and keeps the dialogs and layer changes. The status is shared state outside
// the fixture, so it is reset before the recorder goes in, and the recorder is taken out again at
// the end.
class StatusLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    T_MMC_vResetStatusLayers();
    TEST_InstallStatusRecorder(&m_recorder);
    H_DATABASE_bUpdateEverythingBoolean(FCID("DCIP"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override { TEST_InstallStatusRecorder(nullptr); }
  // Draws once at the given tick. Comparing the dialog count before and after keeps an older text
  // from passing as this frame's; a frame without a dialog gives "(nothing)".
  std::string frame(U32 tick) {
    m_recorder.ticks = tick;
    size_t before = m_recorder.dialogs.size();
    T_MMC_vDrawMessage(&m_bitmap, nullptr);
    return m_recorder.dialogs.size() > before ? m_recorder.dialogs.back() : std::string("(nothing)");
  }
  StatusRecorder m_recorder;
  BITMAP m_bitmap = {};
};

TEST_F(StatusLayer, TextsByStatus) {
  struct Case {
    SAVE_STATUS status;
    const char* name;
    int rows;
    BOOLEAN dcip;
    const char* text;
  } cases[] = {
      {BUSY, "S00042.PNG", 300, FALSE, "Saving S00042.PNG: 50%"},
      {SUCCESS, "S00042.PNG", 0, FALSE, "Successfully saved S00042.PNG"},
      {FAILURE, "S00001.PNG", 0, FALSE, "Failure Saving S00001.PNG"},
      {NO_MMC, "", 0, TRUE,
       "No writable MMC/SD card found.  Unit cannot write to an SD card with an active Lurewatch Transfer."},
      {NO_MMC, "", 0, FALSE, "No writable MMC/SD card found"},
      {DELETING, "all images", 0, FALSE, "Deleting all images"},
      {DELETED, "all recordings", 0, FALSE, "Successfully deleted all recordings"},
      {DELETED, "S00003.PNG", 0, FALSE, "Successfully deleted S00003.PNG"},
      {MMC_WRITE_ERROR, "", 0, FALSE, "Error writing to MMC card.  Recording has stopped."},
  };
  for (const Case& c : cases) {
    T_MMC_vResetStatusLayers();
    T_MMC_vSetStatus(c.status);
    T_MMC_vSetStatusFileName(c.name);
    // The percentage comes from the line count: 300 of the screen's 600 rows read as 50%.
    T_MMC_vSetStatusLineCount(c.rows);
    // "DCIP" only changes the NO_MMC text, adding the sentence about the active transfer.
    H_DATABASE_bUpdateValueBoolean(FCID("DCIP"), c.dcip, P_NORMAL);
    T_MMC_vShowStatusLayer();
    EXPECT_EQ(frame(10), c.text);
  }
}

// The time runs from the first frame, here tick 1000. At 3999, 2999 ticks have passed and the text
// remains; at exactly 3000 the frame draws nothing and removes the layer.
TEST_F(StatusLayer, FinalStatusGoesThreeSecondsAfterItsFirstFrame) {
  T_MMC_vSetStatus(SUCCESS);
  T_MMC_vShowStatusLayer();
  EXPECT_NE(frame(1000), "(nothing)");
  EXPECT_NE(frame(3999), "(nothing)");
  EXPECT_EQ(frame(4000), "(nothing)");
  EXPECT_FALSE(T_MMC_bStatusLayerRegistered());
  ASSERT_FALSE(m_recorder.layers.empty());
  EXPECT_EQ(m_recorder.layers.back(), std::make_pair(static_cast<int>(MMC_MESSAGE_LAYER), false));
}

// This status has no time limit, and the view key leaves it alone; only the exit key, of the two
// tried, takes the layer away.
TEST_F(StatusLayer, TooBigStaysUntilExit) {
  T_MMC_vSetStatus(MMC_FILE_TOO_BIG);
  T_MMC_vShowStatusLayer();
  EXPECT_EQ(frame(1), "The sonar recording has reached maximum length and stopped. Start a new recording to continue.");
  EXPECT_NE(frame(1000000), "(nothing)");
  MSG_KEY_CHANGE view = {};
  view.key = KEY_BIT_VIEW;
  T_MMC_vHandleStatusKey(&view);
  EXPECT_TRUE(T_MMC_bStatusLayerRegistered());
  MSG_KEY_CHANGE exitKey = {};
  exitKey.key = KEY_BIT_EXIT;
  T_MMC_vHandleStatusKey(&exitKey);
  EXPECT_FALSE(T_MMC_bStatusLayerRegistered());
  EXPECT_EQ(frame(1000001), "(nothing)");
}

// The frame that draws 100% also moves the status on to BUSY_ENDFILL_DONE, which does time out.
// Tick 3200 is 3000 after the first frame drawn in that state.
TEST_F(StatusLayer, EndFillReachesDoneAndThenCountsDown) {
  H_DATABASE_bUpdateEverythingU32(FCID("CTCU"), 1043, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
  T_MMC_vSetStatus(BUSY_ENDFILL);
  T_MMC_vShowStatusLayer();
  EXPECT_EQ(frame(100), "Acquiring : 100%");
  EXPECT_EQ(T_MMC_eGetStatus(), BUSY_ENDFILL_DONE);
  EXPECT_NE(frame(200), "(nothing)");
  EXPECT_EQ(frame(3200), "(nothing)");
}

TEST_F(StatusLayer, ChartCardNoticeIsWrappedAndCentred) {
  m_bitmap.pixels_wide = 1024;
  m_bitmap.pixels_high = 600;
  m_recorder.textWidth = 1100;
  m_recorder.lineWidths = {900, 950, 400, 300, 200, 990};  // six lines: five are used
  m_recorder.fontHeight = 20;
  T_MMC_vDrawCardWarningMessage(&m_bitmap, nullptr);
  // The wrap width is the screen's 1024 less 4. The box is the widest used line plus 4, so 950
  // gives 954; the sixth line's 990 must not count.
  EXPECT_EQ(m_recorder.wrapWidth, 1020);
  EXPECT_EQ(m_recorder.outlinedWidth, 954u);
  // Five rows of 20 and six gaps of 2: 112 high, centred.
  EXPECT_EQ(m_recorder.outlinedAnchor.x, 512 - 477);
  EXPECT_EQ(m_recorder.outlinedAnchor.y, 300 - (5 * 20 + 2 * 6) / 2);
  // A text that fits is one line of its own width.
  m_recorder.textWidth = 500;
  T_MMC_vDrawCardWarningMessage(&m_bitmap, nullptr);
  // 500 + 4 = 504 wide puts the left edge at 512 - 252 = 260, and a height of 20 + 4 puts the top
  // at 288.
  EXPECT_EQ(m_recorder.outlinedWidth, 504u);
  EXPECT_EQ(m_recorder.outlinedAnchor.x, 512 - 252);
  EXPECT_EQ(m_recorder.outlinedAnchor.y, 300 - (20 + 4) / 2);
}

// Time counts from the show call, not from the first draw. The limit itself still shows: 15000 -
// 5000 = 10000 keeps the layer, and one tick more removes it.
TEST_F(StatusLayer, ImportNoticeGoesAfterTenSeconds) {
  m_recorder.ticks = 5000;
  T_MMC_vShowImportNotice();
  m_recorder.ticks = 15000;
  T_MMC_vDrawImportMessage(&m_bitmap, nullptr);
  EXPECT_EQ(m_recorder.layers.back(), std::make_pair(static_cast<int>(MMC_MESSAGE_LAYER), true));
  m_recorder.ticks = 15001;
  T_MMC_vDrawImportMessage(&m_bitmap, nullptr);
  EXPECT_EQ(m_recorder.layers.back(), std::make_pair(static_cast<int>(MMC_MESSAGE_LAYER), false));
}

}  // namespace
