// Receiver detection: the timer's port states driven tick by tick on the test thread, the baud
// scan with a scripted random source, identification, baud changes acknowledged by a stand-in
// UART task, warm starts, the release of an idle external channel and the output cadence.
// The configuration runs for real; the wire is recorded by the neighbour doubles.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_config.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_doubles.h"
#include "support/nmea_frames.h"
#include "support/service_fixture.h"

namespace {

std::vector<int> s_randomScript;
size_t s_randomNext = 0;
int ScriptedRandom() { return s_randomScript.empty() ? 0 : s_randomScript[s_randomNext++ % s_randomScript.size()]; }

class NmeaDetect : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
    while (void* m = L_MBOX_Receive(M_COM1A)) H_MEMORY_vDumpMail(m);
    while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
    s_randomScript.clear();
    s_randomNext = 0;
    T_NMEA_vSetRandom(ScriptedRandom);
    T_NMEA_vSetSystemState(3);
    uart = std::make_unique<UartStandIn>();
  }
  void TearDown() override {
    uart.reset();
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
    while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
  }
  // Waits until the stand-in has taken everything sent so far.
  std::vector<UartRequest> Requests() {
    EXPECT_TRUE(TEST_MailboxSync(M_COM1A, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));
    return uart->Take();
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; i++) T_NMEA_vHandleTimer(waitList);
  }
  static void Set(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 Item(const char (&id)[5]) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static std::vector<std::string> Sent(U8 channel) {
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    std::vector<std::string> out;
    for (const auto& s : NMEA_DOUBLES().sent) {
      if (s.first == channel) out.push_back(s.second);
    }
    return out;
  }
  // How often the bytes of a command went out on a channel.
  static int Count(U8 channel, const std::string& command) {
    int n = 0;
    for (const std::string& sent : Sent(channel)) n += sent.rfind(command, 0) == 0 ? 1 : 0;
    return n;
  }
  // The u-blox sentence set-up (its first sentence rate command) and initialisation (its
  // navigation rate frame; a cold start sends the reset frame before).
  static int UbloxSetups(U8 channel) { return Count(channel, "$PUBX,40,RMC,"); }
  static int UbloxInits(U8 channel) { return Count(channel, std::string("\xB5\x62\x06\x08", 4)); }
  static int ColdStarts(U8 channel) { return Count(channel, std::string("\xB5\x62\x06\x04", 4)); }
  // NMEA output cycles (each begins with the depth sentence).
  static int OutputCycles() { return Count(2, "$INDPT,"); }
  SEMA waitList[10] = {SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1, SEMA_NMEA_DETECTED,
                       SEMA_QUEUE_RX2, SEMA_QUEUE_RX3, SEMA_QUEUE_RX2, 0, 0};
  std::unique_ptr<UartStandIn> uart;
};

TEST_F(NmeaDetect, BaudScanHoldsEachRateForItsRandomCount) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->pSerialInfo->nBaudRate = 38400;
  s_randomScript = {0, 9, 4};  // holds 3, 12 and 7 calls
  std::vector<int> rates;
  for (int i = 0; i < 3 + 12 + 7 + 1; i++) {
    T_NMEA_vHandleScanBaudRate(port, 3, 13);
    rates.push_back(port->pSerialInfo->nBaudRate);
  }
  std::vector<int> expected;
  expected.insert(expected.end(), 3, 38400);
  expected.insert(expected.end(), 12, 9600);
  expected.insert(expected.end(), 7, 4800);
  expected.push_back(38400);
  EXPECT_EQ(rates, expected);
  // The channel is changed only when the rate differs (38400 was already set).
  EXPECT_EQ(Requests(), (std::vector<UartRequest>{{CMD_ID_CHANGE_BAUD_RATE, 2, 9600},
                                                  {CMD_ID_CHANGE_BAUD_RATE, 2, 4800},
                                                  {CMD_ID_CHANGE_BAUD_RATE, 2, 38400}}));

  // With (1, 1) the rate changes at every call; a locked channel does not move; in point of
  // sale only the internal receiver scans.
  NMEA_PORT_INFO* internal = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  std::vector<int> fast;
  for (int i = 0; i < 4; i++) {
    T_NMEA_vHandleScanBaudRate(internal, 1, 1);
    fast.push_back(internal->pSerialInfo->nBaudRate);
  }
  EXPECT_EQ(fast, (std::vector<int>{38400, 9600, 4800, 38400}));
  T_NMEA_pPortScanStatusToChange(1)->bLocked = TRUE;
  T_NMEA_vHandleScanBaudRate(internal, 1, 1);
  EXPECT_EQ(internal->pSerialInfo->nBaudRate, 38400);
  T_NMEA_vSetSystemState(6);
  const int before = port->pSerialInfo->nBaudRate;
  for (int i = 0; i < 20; i++) T_NMEA_vHandleScanBaudRate(port, 1, 1);
  EXPECT_EQ(port->pSerialInfo->nBaudRate, before);
}

TEST_F(NmeaDetect, UbloxAt9600OnTheExternalPortIsFoundIdentifiedAndInitialised) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->pSerialInfo->nBaudRate = 38400;
  s_randomScript = {5, 2, 7};
  T_NMEA_vSetPortScanTicks(40);
  int ticks = 0;
  // The receiver's sentences make sense only at its own rate.
  while (port->eState != NMEA_STATE_IDENT && ticks < 60) {
    if (port->pSerialInfo->nBaudRate == 9600) port->bSentenceReceived = TRUE;
    Tick();
    ticks++;
  }
  ASSERT_EQ(port->eState, NMEA_STATE_IDENT) << "after " << ticks << " ticks";
  EXPECT_EQ(port->pSerialInfo->nBaudRate, 9600);
  EXPECT_TRUE(T_NMEA_pPortScanStatus(2)->bLocked);
  EXPECT_EQ(UbloxSetups(2), 1);
  const std::vector<std::string> sent = Sent(2);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 2], "$PUBX,04*37\r\n");
  EXPECT_EQ(sent[sent.size() - 1], "$PSRF101,0,0,0,0,0,0,12,1*15\r\n");
  // The parser finds a u-blox answer; the next tick initialises and the port is online.
  port->eGPSType = GPS_TYPE_UBLOX;
  Tick();
  EXPECT_EQ(port->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(UbloxInits(2), 1);
  EXPECT_EQ(ColdStarts(2), 0) << "a hot start";
}

TEST_F(NmeaDetect, PlainNmeaReceiverIsAskedAgainEveryElevenTicks) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->bSentenceReceived = TRUE;
  Tick();
  ASSERT_EQ(port->eState, NMEA_STATE_IDENT);
  for (int i = 0; i < 10; i++) Tick();
  EXPECT_EQ(UbloxSetups(2), 1);
  Tick();
  EXPECT_EQ(UbloxSetups(2), 2);
  EXPECT_EQ(port->eState, NMEA_STATE_IDENT);
}

TEST_F(NmeaDetect, HighSensitivityAfterFortyTicksOfContinuousFix) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  port->eGPSType = GPS_TYPE_UBLOX;
  port->eState = NMEA_STATE_ONLINE;
  port->pSerialInfo->nNewBaudRate = port->pSerialInfo->nBaudRate;
  Set("IGSM", 3);
  auto fixTicks = [&](int n) {
    for (int i = 0; i < n; i++) {
      Set("IPFI", 1);
      port->nDataTimeout = 0;  // fresh data
      Tick();
    }
  };
  const std::string high("\xB5\x62\x06\x11\x02\x00\x02\x00\x1B\x85", 10);
  fixTicks(39);
  Set("IPFI", 0);
  Tick();  // one tick without fix restarts the count
  EXPECT_EQ(T_NMEA_u32AcquisitionTimeOut(), 40u);
  fixTicks(39);
  EXPECT_TRUE(Sent(1).empty());
  fixTicks(1);
  EXPECT_EQ(Sent(1), std::vector<std::string>{high});
  fixTicks(50);
  EXPECT_EQ(Sent(1).size(), 1u) << "the switch happens once";
}

TEST_F(NmeaDetect, BaudChangeTriesEveryRateAndPointOfSaleKeeps4800) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  T_NMEA_vChangeBaudRate(4800, port);
  const std::vector<std::string> both = {"$PUBX,41,1,0007,0003,4800,0*13\r\n", "$PUBX,41,1,0007,0003,4800,0*13\r\n",
                                         "$PUBX,41,1,0007,0003,4800,0*13\r\n", "$PSRF100,1,4800,8,1,0*0E\r\n",
                                         "$PSRF100,1,4800,8,1,0*0E\r\n",       "$PSRF100,1,4800,8,1,0*0E\r\n"};
  EXPECT_EQ(Sent(2), both);
  const std::vector<UartRequest> rates = {{CMD_ID_CHANGE_BAUD_RATE, 2, 4800}, {CMD_ID_CHANGE_BAUD_RATE, 2, 9600},
                                          {CMD_ID_CHANGE_BAUD_RATE, 2, 38400}, {CMD_ID_CHANGE_BAUD_RATE, 2, 4800}};
  std::vector<UartRequest> twice = rates;
  twice.insert(twice.end(), rates.begin(), rates.end());
  EXPECT_EQ(Requests(), twice);
  NMEA_DOUBLES().Clear();

  // A u-blox receiver gets its own command only; point of sale forces 4800.
  T_NMEA_vSetSystemState(6);
  port->eGPSType = GPS_TYPE_UBLOX;
  T_NMEA_vChangeBaudRate(38400, port);
  EXPECT_EQ(Sent(2), std::vector<std::string>(both.begin(), both.begin() + 3));
  EXPECT_EQ(Requests(), rates);
}

TEST_F(NmeaDetect, SilentExternalPortIsReleasedOnceAtTheFortiethTick) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  T_NMEA_pPortScanStatusToChange(2)->bLocked = TRUE;  // keep the scan quiet
  Tick(39);
  for (const UartRequest& r : Requests()) EXPECT_NE(r.cmd, CMD_ID_DISCONNECT);
  Tick();
  const std::vector<UartRequest> released = Requests();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0], (UartRequest{CMD_ID_DISCONNECT, 2, TRUE}));
  // Every receive-queue entry of channel 2 is gone; the list now ends before the first one.
  EXPECT_EQ(waitList[5], 0);
  EXPECT_EQ(waitList[6], SEMA_QUEUE_RX3);
  EXPECT_EQ(waitList[7], 0);
  Tick(50);
  EXPECT_TRUE(Requests().empty());
  (void)port;
}

TEST_F(NmeaDetect, ExternalPortThatAnsweredIsKept) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  T_NMEA_pPortScanStatusToChange(2)->bLocked = TRUE;
  port->bSentenceReceived = TRUE;  // a plain NMEA receiver: it stays in identification
  Tick(60);
  for (const UartRequest& r : Requests()) EXPECT_NE(r.cmd, CMD_ID_DISCONNECT);
  EXPECT_EQ(waitList[5], SEMA_QUEUE_RX2);
}

// A wireless remote's dongle is the only talker on the external port: its sentences are relayed
// and never make the port a receiver. Under load the task takes its tick before the bytes that
// wait in the receive queue; a rate change of the scan empties the queue, and the release at
// the fortieth tick eats the next sentence. The rate the dongle spoke at is kept instead and the
// channel stays with the task: every key sentence reaches the remote.
TEST_F(NmeaDetect, RemoteOnTheExternalPortKeepsItsRateAndChannelAndLosesNoSentence) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->pSerialInfo->nBaudRate = 38400;
  s_randomScript = {0};  // the scan would change the rate every third tick
  T_NMEA_vSetPortScanTicks(40);
  auto queue = [&](const std::string& sentence) {
    std::vector<U16> elements(sentence.begin(), sentence.end());
    for (U16& e : elements) e &= 0xFF;
    ASSERT_EQ(L_QUEUE_PutBlock(port->pSerialInfo->RxDataQueue, elements.data(), static_cast<U32>(elements.size())),
              static_cast<S32>(elements.size()));
  };
  auto relayed = [](int type) {
    int n = 0;
    while (void* m = L_MBOX_Receive(M_BT_REMOTE)) {
      if (static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(m)->eMsgtype == type) n++;
      H_MEMORY_vDumpMail(m);
    }
    return n;
  };
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(m);
  Tick();
  ASSERT_EQ(port->eState, NMEA_STATE_SCAN);
  queue(NMEA_FRAMES_Sentence("DUVO102"));
  T_NMEA_vHandleReceive(FALSE, port);
  EXPECT_EQ(relayed(BLUETOOTH_TYPE_HELLO), 1);
  (void)Requests();
  NMEA_DOUBLES().Clear();
  int keys = 0;
  for (int tick = 0; tick < 60; tick++) {
    queue(NMEA_FRAMES_Sentence(tick % 2 == 0 ? "DUVO100,3C,01" : "DUVO100,3C,00"));
    Tick();  // before the queued bytes are read
    T_NMEA_vHandleReceive(FALSE, port);
    keys += relayed(BLUETOOTH_TYPE_BUTTON);
  }
  EXPECT_EQ(keys, 60);
  EXPECT_EQ(port->pSerialInfo->nBaudRate, 38400);
  EXPECT_TRUE(T_NMEA_pPortScanStatus(2)->bLocked);
  EXPECT_TRUE(Requests().empty()) << "no rate change, no release";
  EXPECT_EQ(waitList[5], SEMA_QUEUE_RX2);
  for (const std::string& sent : Sent(2)) EXPECT_EQ(sent.rfind("$PSMT", 0), std::string::npos) << "no AIS poll";
}

TEST_F(NmeaDetect, HeadingSensorFoundWhileScanningGoesOnlineAndWakesTheInfoBoxes) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  T_NMEA_vSetPortScanTicks(40);
  Tick();
  ASSERT_EQ(port->eState, NMEA_STATE_SCAN);
  while (L_SEMA_WaitTicks(SEMA_INFOBOX_UPDATE, 0) == lsSUCCESS) {
  }
  port->bSentenceReceived = TRUE;
  port->eGPSType = GPS_TYPE_COMPASS;
  Tick();
  EXPECT_EQ(port->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_INFOBOX_UPDATE, 0), lsSUCCESS);
  EXPECT_EQ(UbloxSetups(2), 0) << "no identification";
}

TEST_F(NmeaDetect, DataStopsWarmStartThenGateThenReinitialisation) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  port->eGPSType = GPS_TYPE_UBLOX;
  port->eState = NMEA_STATE_ONLINE;
  port->pSerialInfo->nNewBaudRate = port->pSerialInfo->nBaudRate;
  Set("IPFI", 0);
  Tick(10);
  EXPECT_EQ(UbloxInits(1), 0);
  Tick();  // 11: hot initialisation
  EXPECT_EQ(UbloxInits(1), 1);
  EXPECT_EQ(ColdStarts(1), 0);
  Tick();  // 12: inside the one-second gate
  EXPECT_EQ(UbloxInits(1), 1);
  EXPECT_EQ(port->nWarmStarts, 2);
  Tick();  // 13: detection starts again
  EXPECT_EQ(port->eState, NMEA_STATE_OFFLINE);
  EXPECT_EQ(port->eGPSType, GPS_TYPE_DISCONNECTED);
  EXPECT_EQ(port->nWarmStarts, 0);
}

TEST_F(NmeaDetect, AisOnlyPortIsReinitialisedOnItsThirdOnlineTick) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_AIS);
  Tick(9);
  port->bSentenceReceived = TRUE;
  port->bChannelIsAIS = TRUE;
  Tick();  // online; its data counter stands at 10
  ASSERT_EQ(port->eState, NMEA_STATE_ONLINE);
  Tick(2);
  EXPECT_EQ(port->eState, NMEA_STATE_ONLINE);
  EXPECT_EQ(port->nWarmStarts, 2);
  Tick();
  EXPECT_EQ(port->eState, NMEA_STATE_OFFLINE);
  EXPECT_FALSE(port->bChannelIsAIS);
}

TEST_F(NmeaDetect, OutputStartsAtTheFortyThirdTickThenEverySecondTick) {
  T_NMEA_vSetPortScanTicks(40);
  Set("SNOE", 1);  // output on: every cycle sends at least its depth sentence
  std::vector<int> cycles;
  for (int tick = 1; tick <= 50; tick++) {
    const int before = OutputCycles();
    Tick();
    if (OutputCycles() != before) cycles.push_back(tick);
    if (tick == 40) {
      EXPECT_TRUE(T_NMEA_bScanTimedOut());
      for (U8 c = 0; c < 3; c++) EXPECT_TRUE(T_NMEA_pPortScanStatus(c)->bLocked);
    }
  }
  EXPECT_EQ(cycles, (std::vector<int>{43, 45, 47, 49}));

  for (U32 state : {6u, 8u, 9u}) {
    T_NMEA_vResetDetection();
    T_NMEA_vSetPortScanTicks(40);
    T_NMEA_vSetSystemState(state);
    NMEA_DOUBLES().Clear();
    Tick(100);
    EXPECT_EQ(T_NMEA_nPortScanTicks(), 40) << state;
    EXPECT_EQ(OutputCycles(), 0) << state;
  }
}

TEST_F(NmeaDetect, DetectionKeepsSourceItemsAliveAndRegistersTheViewOnce) {
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  Set("IPFI", 2);
  T_NMEA_vGPSDetected(port);
  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(NMEA_DOUBLES().views, (std::vector<LAYER_ID>{DIAGNOSTIC_GPS_CARTOGRAPHY, INFO_GPS_DIAGNOSTIC_LAYER}));
  EXPECT_EQ(NMEA_DOUBLES().tabs, std::vector<std::string>{"Nav"});
  EXPECT_EQ(Item("CGPS"), static_cast<U32>(ID_EXTERNAL_GPS));
  EXPECT_EQ(Item("GPSE"), static_cast<U32>(GPS_TYPE_LEGACY));
  EXPECT_EQ(port->eGPSType, GPS_TYPE_LEGACY);
  EXPECT_TRUE(T_NMEA_bExternalGPSConnected());
  EXPECT_TRUE(T_NMEA_pPortScanStatus(2)->bLocked);

  // A heading sensor's GPS: present once it reports a fix, lost at its next initialisation.
  NMEA_PORT_INFO* internal = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
  internal->eGPSType = GPS_TYPE_COMPASS;
  T_NMEA_vGPSDetected(internal);
  EXPECT_EQ(Item("GPSC"), 5u);
  T_NMEA_vInitializeGPS(NMEA_RESET_HOT, internal);
  EXPECT_EQ(Item("GPSC"), 0u);
}

S64 s_s64Now = 500000;
S64 DetectClock(void) { return s_s64Now; }

// Sentences of one epoch: the first does the whole step, the others only tell that data
// comes; the next epoch, a receiver identified anew and a detection reset each do it again.
TEST_F(NmeaDetect, DetectionIsDoneOncePerEpochAndAtOnceOnAChange) {
  L_CLOCK_vSetRawSource(DetectClock);
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->eGPSType = GPS_TYPE_LEGACY;
  Set("IPFI", 1);
  H_DATABASE_bRegisterForDataWithConditions(FCID("GPSE"), M_DUMMY, FALSE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CGPS"), M_DUMMY, FALSE, FALSE, TRUE);
  const auto notices = [] {
    std::vector<std::pair<std::string, U32>> seen;
    while (void* m = L_MBOX_Receive(M_DUMMY)) {
      const auto* n = static_cast<MESSAGE_NEW_DATA*>(m);
      char acText[5];
      seen.emplace_back(H_DATABASE_pcIdText(n->FourCharId, acText), n->dbValue.u32Val);
      H_MEMORY_vDumpMail(m);
    }
    return seen;
  };
  using Seen = std::vector<std::pair<std::string, U32>>;
  const Seen whole = {{"CGPS", ID_EXTERNAL_GPS}, {"GPSE", GPS_TYPE_LEGACY}};

  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(notices(), whole);
  for (int i = 0; i < 6; i++) {
    s_s64Now += T_NMEA_DETECTION_EPOCH_MS / 8;
    port->nDataTimeout = 7;
    port->nWarmStarts = 2;
    T_NMEA_vGPSDetected(port);
    EXPECT_EQ(port->nDataTimeout, 0);  // every sentence
    EXPECT_EQ(port->nWarmStarts, 0);
  }
  EXPECT_EQ(notices(), Seen{});
  s_s64Now += T_NMEA_DETECTION_EPOCH_MS / 4;  // the next epoch
  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(notices(), whole);

  // A receiver identified within the epoch is written at its first sentence.
  port->eGPSType = GPS_TYPE_UBLOX;
  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(notices(), (Seen{{"CGPS", ID_EXTERNAL_GPS}, {"GPSE", GPS_TYPE_UBLOX}}));
  // So is a receiver lost and back, and everything after the detection was reset.
  port->eGPSType = GPS_TYPE_DISCONNECTED;
  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(port->eGPSType, GPS_TYPE_LEGACY);
  EXPECT_EQ(notices(), whole);
  T_NMEA_vResetDetection();
  NMEA_DOUBLES().Clear();
  T_NMEA_vGPSDetected(port);
  EXPECT_EQ(notices(), whole);
  EXPECT_EQ(NMEA_DOUBLES().views.size(), 2u);  // registered again
  EXPECT_TRUE(T_NMEA_bExternalGPSConnected());
  H_DATABASE_vUnregisterMailbox(FCID("GPSE"), M_DUMMY);
  H_DATABASE_vUnregisterMailbox(FCID("CGPS"), M_DUMMY);
  L_CLOCK_vSetRawSource(nullptr);
}

TEST_F(NmeaDetect, RequestsOfOtherTasksArePosted) {
  T_NMEA_vResetGPS(NMEA_RESET_COLD, ID_INTERNAL_GPS);
  T_NMEA_vConfigureGPS(DIAGNOSTIC_GPS_CARTOGRAPHY);
  T_NMEA_vGPSDetectedByID(ID_EXTERNAL_GPS);
  auto* reset = static_cast<GPS_RESET_MSG*>(L_MBOX_Receive(M_NMEA));
  auto* rate = static_cast<GPS_RATE_MSG*>(L_MBOX_Receive(M_NMEA));
  auto* detect = static_cast<GPS_DETECT_MSG*>(L_MBOX_Receive(M_NMEA));
  ASSERT_TRUE(reset && rate && detect);
  EXPECT_EQ(reset->header.Cmd, CMD_ID_NMEA_GPS_RESET);
  EXPECT_EQ(reset->eSourceID, ID_INTERNAL_GPS);
  EXPECT_EQ(reset->eNMEAReset, NMEA_RESET_COLD);
  EXPECT_EQ(rate->header.Cmd, CMD_ID_NMEA_GPS_RATE);
  EXPECT_EQ(rate->eView, DIAGNOSTIC_GPS_CARTOGRAPHY);
  EXPECT_EQ(detect->header.Cmd, CMD_ID_NMEA_GPS_DETECT);
  EXPECT_EQ(detect->eSourceID, ID_EXTERNAL_GPS);
  for (void* m : {static_cast<void*>(reset), static_cast<void*>(rate), static_cast<void*>(detect)}) H_MEMORY_vDumpMail(m);

  char small[4];
  T_NMEA_vGetEfuseData(small, sizeof(small), 1);
  EXPECT_STREQ(small, "");
}

}  // namespace
