// The heading sensor: command sentences with their checksums, the answer waits, the
// calibration entry swapping and its bounded stop, and the heading menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"

namespace {

// Builds the expected sentence: the XOR of the characters after the dollar sign, as two upper-case
// hex digits with a leading zero if needed, then carriage return and line feed. For "$DUVO153,5"
// the sum runs 44, 11, 47, 08, 39, 0C, 3F, 13 and ends at 26.
std::string Checked(const std::string& body) {
  unsigned sum = 0;
  for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
  char hex[4];
  snprintf(hex, sizeof(hex), "%02X", sum);
  return body + "*" + hex + "\r\n";
}

// Sentences, menus and sleeps are recorded by the doubles, while the receive queue, mailbox,
// semaphores and database are the service layer's. A test plays the sensor by filling the receive
// queue.
class NmeaCompass : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
    port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    // A fatal failure in SetUp keeps the test body from running, so port is not null in the tests.
    ASSERT_NE(port, nullptr);
    L_QUEUE_Purge(port->pSerialInfo->RxDataQueue);
    while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
    // Takes each semaphore without waiting until it is empty, so that a click or update signalled
    // earlier cannot satisfy a check in this test.
    for (SEMA s : {SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD, SEMA_INFOBOX_UPDATE}) {
      while (L_SEMA_WaitTicks(s, 0) == lsSUCCESS) {
      }
    }
  }
  void TearDown() override {
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
  }
  static std::vector<std::string> Sent() {
    // Copies the record under its lock and leaves it in place. Sentences therefore add up until
    // Clear, which tests call between phases.
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    std::vector<std::string> out;
    for (const auto& s : NMEA_DOUBLES().sent) {
      EXPECT_EQ(s.first, 2);
      out.push_back(s.second);
    }
    return out;
  }
  static std::vector<std::string> Menus(const std::string& kind) {
    std::vector<std::string> out;
    for (const auto& m : NMEA_DOUBLES().menus) {
      if (m.kind == kind) out.push_back(m.tab + "/" + m.name);
    }
    return out;
  }
  static std::vector<std::string> Unregistered() {
    std::vector<std::string> out;
    // The recorded pair holds the name first and the tab second, so it is turned round to match
    // the form used by Menus.
    for (const auto& u : NMEA_DOUBLES().unregistered) out.push_back(u.second + "/" + u.first);
    return out;
  }
  // The command waits for the answer inside the call, on the test's own thread, so the answer must
  // be queued beforehand.
  void Answer() {
    const U16 c = 'A';
    L_QUEUE_Put(port->pSerialInfo->RxDataQueue, &c);
  }
  static U32 Item(const char (&id)[5]) {
    // The preset keeps the result defined and recognisable should the fetch write nothing.
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  NMEA_PORT_INFO* port = nullptr;
};

TEST_F(NmeaCompass, CommandsWithinTheirRangesOnly) {
  struct Case {
    CMD_ID cmd;
    S32 value;
    std::string sentence;  // empty: nothing sent
  } cases[] = {
      {CMD_ID_COMPASS_MODE_CMD, 1, "$DUVO150,1"},  {CMD_ID_COMPASS_MODE_CMD, 4, "$DUVO150,4"},
      {CMD_ID_COMPASS_MODE_CMD, 0, ""},            {CMD_ID_COMPASS_MODE_CMD, 5, ""},
      {CMD_ID_COMPASS_HDG_RATE, 5, "$DUVO153,5"},  {CMD_ID_COMPASS_HDG_RATE, 10, "$DUVO153,10"},
      {CMD_ID_COMPASS_HDG_RATE, 11, ""},           {CMD_ID_COMPASS_PNR_RATE, 1, "$DUVO154,1"},
      {CMD_ID_COMPASS_PNR_RATE, 12, ""},           {CMD_ID_COMPASS_TEST_CMD, 5, "$DUVO151,5"},
      {CMD_ID_COMPASS_TEST_CMD, -1, ""},           {CMD_ID_COMPASS_BAUD_RATE, 9600, "$DUVO152,9600"},
      {CMD_ID_COMPASS_BAUD_RATE, 19200, ""},
  };
  for (const Case& c : cases) {
    NMEA_DOUBLES().Clear();
    // Only the mode command looks for an answer, so only its cases get one.
    if (c.cmd == CMD_ID_COMPASS_MODE_CMD) Answer();
    T_NMEA_vHandleCompassCommand(c.cmd, c.value);
    EXPECT_EQ(Sent(), c.sentence.empty() ? std::vector<std::string>{} : std::vector<std::string>{Checked(c.sentence)})
        << c.cmd << " " << c.value;
    // An answer that a case left unread would otherwise be taken as the reply to the next mode
    // command.
    L_QUEUE_Purge(port->pSerialInfo->RxDataQueue);
  }
  EXPECT_EQ(port->pSerialInfo->nBaudRate, 9600);
  // The refused 19200 came last and changed neither the present nor the new baud rate.
  EXPECT_EQ(port->pSerialInfo->nNewBaudRate, 9600);
  NMEA_DOUBLES().Clear();
  T_NMEA_vHandleCompassCommand(CMD_ID_COMPASS_HDG_RATE, 5);
  // A literal, so that a mistake in Checked cannot hide the same mistake in the code under test.
  EXPECT_EQ(Sent(), std::vector<std::string>{"$DUVO153,5*26\r\n"}) << "checked by the receiver's rule by hand";

  // Any mode but the test mode takes the sensor's answer character off the queue.
  Answer();
  T_NMEA_vHandleCompassCommand(CMD_ID_COMPASS_MODE_CMD, COMPASS_NORMAL_MODE);
  EXPECT_EQ(L_QUEUE_Inquire(port->pSerialInfo->RxDataQueue), 0);
  Answer();
  T_NMEA_vHandleCompassCommand(CMD_ID_COMPASS_MODE_CMD, COMPASS_TEST_MODE);
  EXPECT_EQ(L_QUEUE_Inquire(port->pSerialInfo->RxDataQueue), 1);
}

TEST_F(NmeaCompass, RequestsArePostedToTheTask) {
  // The setter does not check the range: 12 is posted as it is and refused only when the message
  // is handled. An unknown message type is stopped here already.
  T_NMEA_vSetCompassMsgRate(PNR_MSG, 12);
  T_NMEA_vSetCompassMsgRate(static_cast<COMPASS_MSG_TYPE>(3), 5);  // not a message type: nothing
  T_NMEA_vSetCompassMode(COMPASS_DIAG_MODE);
  auto* rate = static_cast<COMPASS_MSG*>(L_MBOX_Receive(M_NMEA));
  auto* mode = static_cast<COMPASS_MSG*>(L_MBOX_Receive(M_NMEA));
  ASSERT_TRUE(rate != nullptr && mode != nullptr);
  // The mailbox hands out mail in the order of posting; an empty third read proves that the
  // invalid type posted nothing.
  EXPECT_EQ(L_MBOX_Receive(M_NMEA), nullptr);
  EXPECT_EQ(rate->header.Cmd, CMD_ID_COMPASS_PNR_RATE);
  EXPECT_EQ(rate->s32CompassCmd, 12);
  EXPECT_EQ(mode->header.Cmd, CMD_ID_COMPASS_MODE_CMD);
  EXPECT_EQ(mode->s32CompassCmd, COMPASS_DIAG_MODE);
  // The task drops the rate above 10.
  T_NMEA_vHandleMessage(rate);
  EXPECT_TRUE(Sent().empty());
  // This mail never reaches the message handler, so the test has to give its memory back.
  H_MEMORY_vDumpMail(mode);
}

TEST_F(NmeaCompass, CalibrationStartAndStopSwapTheEntryAndEndInNormalMode) {
  T_NMEA_vCompassCalibrationStart();
  // The order matters: the mode sentence goes out before the calibration command. Stopping runs
  // the other way, ending the calibration first and then setting the mode.
  EXPECT_EQ(Sent(), (std::vector<std::string>{Checked("$DUVO150,1"), Checked("$DUVO151,3")}));
  EXPECT_EQ(Unregistered(), std::vector<std::string>{"Accessories/Compass Calibration Start"});
  ASSERT_EQ(Menus("action"), std::vector<std::string>{"Accessories/Compass Calibration Stop"});
  // Each entry carries the other's function as its action, so the one entry shown always offers
  // the opposite step.
  EXPECT_EQ(NMEA_DOUBLES().menus.back().action, &T_NMEA_vCompassCalibrationStop);
  // The wait also takes the signal, so the same check after the stop needs a second click.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0), lsSUCCESS);

  NMEA_DOUBLES().Clear();
  // With one answer waiting, the first try at normal mode succeeds: one mode sentence and a single
  // sleep of 500.
  Answer();
  T_NMEA_vCompassCalibrationStop();
  EXPECT_EQ(Sent(), (std::vector<std::string>{Checked("$DUVO151,4"), Checked("$DUVO150,2")}));
  EXPECT_EQ(NMEA_DOUBLES().sleeps, std::vector<U32>{500});
  EXPECT_EQ(Unregistered(), std::vector<std::string>{"Accessories/Compass Calibration Stop"});
  ASSERT_EQ(Menus("action"), std::vector<std::string>{"Accessories/Compass Calibration Start"});
  EXPECT_EQ(NMEA_DOUBLES().menus.back().action, &T_NMEA_vCompassCalibrationStart);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0), lsSUCCESS);
}

TEST_F(NmeaCompass, CalibrationStopGivesUpOnASilentSensor) {
  T_NMEA_vCompassCalibrationStop();
  const std::vector<std::string> sent = Sent();
  // One sentence to stop the calibration and 300 tries at normal mode. The bound keeps a silent
  // sensor from holding the caller forever.
  ASSERT_EQ(sent.size(), 301u);
  for (size_t i = 1; i < sent.size(); i++) ASSERT_EQ(sent[i], Checked("$DUVO150,2"));
  // The start entry returns even after the failure, so the user can try again; only the bad click
  // tells the outcome.
  EXPECT_EQ(Menus("action"), std::vector<std::string>{"Accessories/Compass Calibration Start"});
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 0), lsSUCCESS);
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 0), lsSUCCESS);
}

TEST_F(NmeaCompass, HeadingMenusFollowTheSensorAndTheTrollingMotor) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vUpdateNavCompassMenus();
  T_NMEA_vUpdateNavCompassMenus();  // no change: nothing more
  EXPECT_EQ(Menus("slider"), std::vector<std::string>{"Nav/Heading Offset"});
  EXPECT_EQ(Menus("selector"), std::vector<std::string>{"Nav/Heading Line"});
  // Refers into the recorded list, so it must be read before another menu is added or the list is
  // cleared.
  const auto& slider = NMEA_DOUBLES().menus[0];
  EXPECT_EQ(slider.fcid, FCID("SCHO"));
  // Minimum, maximum and step. The values are unsigned, so -30 is stored as 4294967266.
  EXPECT_EQ(slider.values, (std::vector<U32>{static_cast<U32>(-30), 30, 1}));
  EXPECT_EQ(NMEA_DOUBLES().menus[1].fcid, FCID("SNHL"));
  EXPECT_EQ(NMEA_DOUBLES().menus[1].values, (std::vector<U32>{0, 1}));
  // The value of these items is itself an item id, naming the source to be shown.
  EXPECT_EQ(Item("BPTH"), FCID("IPTH"));
  EXPECT_EQ(Item("BROL"), FCID("IROL"));
  EXPECT_EQ(Item("BHDI"), FCID("IHDC"));
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_INFOBOX_UPDATE, 0), lsSUCCESS);

  // A sensor identified keeps them when the motor stops reporting; losing it removes them.
  T_NMEA_vCompassIdentified();
  EXPECT_EQ(Sent(), std::vector<std::string>{"$DUVO153,5*26\r\n"});
  H_DATABASE_bUpdateEverythingBoolean(FCID("IPCD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vUpdateNavCompassMenus();
  // Either source is enough to keep the menus: the motor's flag is now false, but the sensor is
  // still identified.
  EXPECT_TRUE(NMEA_DOUBLES().unregistered.empty());
  T_NMEA_vCompassLost();
  EXPECT_EQ(Unregistered(), (std::vector<std::string>{"Nav/Heading Offset", "Nav/Heading Line"}));
  EXPECT_FALSE(T_NMEA_bCompassMenusOn());
}

TEST_F(NmeaCompass, SuperUserGetsTheRateSliderAndCalibration) {
  // Must be set before the sensor is identified, because that call registers the extra entries.
  // The trolling motor's flag is not set here, so the sensor alone brings the heading offset.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vCompassIdentified();
  EXPECT_EQ(Item("CHDR"), 5u);
  EXPECT_EQ(Menus("slider"), (std::vector<std::string>{"Nav/Heading Offset", "Accessories/Compass Heading Rate"}));
  EXPECT_EQ(Menus("action"), std::vector<std::string>{"Accessories/Compass Calibration Start"});
  EXPECT_TRUE(T_NMEA_bCompassIdentified());
}

}  // namespace
