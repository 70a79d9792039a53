// The NMEA task's start, messages, source choice, run states, NMEA 2000 path and e-fuse
// programming, run step by step on the test thread with recording neighbours. Requests to
// the UART task are taken from its mailbox by a stand-in that acknowledges each (a rate change
// waits for that).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/util/u_convert.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/serial/t_uart.h"
#include "support/child_process.h"
#include "support/nmea_doubles.h"
#include "support/nmea_frames.h"
#include "support/service_fixture.h"

namespace {

class NmeaTask : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
    Drain(M_COM1A);
    Drain(M_NMEA);
    Drain(M_BT_REMOTE);
    for (QUEUE q : {Q_RECEIVE_UART1, Q_TRANSMIT_UART1, Q_RECEIVE_UART2, Q_TRANSMIT_UART2}) L_QUEUE_Purge(q);
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
    uart = std::make_unique<UartStandIn>();
  }
  void TearDown() override {
    uart.reset();
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
    Drain(M_COM1A);
    Drain(M_NMEA);
    Drain(M_BT_REMOTE);
  }
  static void Drain(MBOX mbox) {
    while (void* m = L_MBOX_Receive(mbox)) H_MEMORY_vDumpMail(m);
  }
  // Waits until the stand-in has taken everything sent so far.
  std::vector<UartRequest> Requests() {
    EXPECT_TRUE(TEST_MailboxSync(M_COM1A, CMD_ID_USER_TEST, SEMA_XID_COMPLETE));
    return uart->Take();
  }
  // Handles every notice and message waiting in the task's mailbox.
  static void Serve() { T_NMEA_vHandleSemaphore(SEMA_MBOX_NMEA); }
  template <typename T>
  static T* New(CMD_ID cmd) {
    auto* m = static_cast<T*>(H_MEMORY_pvCalloc(1, sizeof(T)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
  }
  static void Send(void* m) { T_NMEA_vHandleMessage(m); }
  static void Command(CMD_ID cmd) { Send(New<GENERIC_MESSAGE>(cmd)); }
  static void Notice(const char (&id)[5], U32 value) {
    auto* m = New<MESSAGE_NEW_DATA>(CMD_ID_NEW_DATA);
    m->FourCharId = FCID(id);
    m->dbValue = DB_VALUE_U32(value);
    m->bValid = TRUE;
    Send(m);
  }
  static void RunSystem(U32 state) {
    H_DATABASE_bUpdateEverythingU32(FCID("CCST"), state, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Serve();
    Command(CMD_ID_RUN_SYSTEM);
  }
  static U32 U32Item(const char (&id)[5], DB_ATTRIBUTES* pAttributes = nullptr) {
    U32 value = 0xDEAD;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &value, nullptr, pAttributes)) << id;
    return value;
  }
  static float FloatItem(const char (&id)[5]) {
    float value = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &value, nullptr, nullptr)) << id;
    return value;
  }
  static bool Exists(const char (&id)[5]) {
    DB_DATA_TYPE v;
    return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
  }
  // Degrees back from the Mercator items.
  static POSITION Position(void) {
    S32 y = 0, x = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr));
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr));
    const POINT p = {x, y};
    POSITION d = {0, 0};
    nv_MeterToDegr(&p, &d);
    return d;
  }
  // The u-blox initialisation's navigation rate frame on a channel.
  static size_t UbloxInits(U8 channel) {
    const std::string sent = NMEA_DOUBLES().SentOn(channel);
    const std::string frame("\xB5\x62\x06\x08", 4);
    size_t n = 0;
    for (size_t at = sent.find(frame); at != std::string::npos; at = sent.find(frame, at + 1)) n++;
    return n;
  }
  static size_t Occurrences(U8 channel, const std::string& part) {
    const std::string sent = NMEA_DOUBLES().SentOn(channel);
    size_t n = 0;
    for (size_t at = sent.find(part); at != std::string::npos; at = sent.find(part, at + 1)) n++;
    return n;
  }
  // The u-blox rate commands sent to a receiver (for one target rate, or any): a rate change
  // tries its command at three rates.
  static size_t RateCommands(U8 channel, int rate) {
    return Occurrences(channel, "$PUBX,41,1,0007,0003," + std::to_string(rate) + ",0*");
  }
  static size_t RateCommands(U8 channel) { return Occurrences(channel, "$PUBX,41,"); }
  // The u-blox sentence set-up (its first sentence rate command).
  static size_t UbloxSetups(U8 channel) { return Occurrences(channel, "$PUBX,40,RMC,"); }
  static NMEA_PORT_INFO* Port(GPS_SOURCE_ID id) { return T_NMEA_pPortOfSource(id); }
  std::unique_ptr<UartStandIn> uart;
};

const std::string kSirfSwitch = NMEA_FRAMES_Text({0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                                                  0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                                                  0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x01, 0x27, 0xB0, 0xB3});

TEST_F(NmeaTask, StartPublishesMailboxDefaultsPortsAndChannels) {
  // A saved "SNOE" (written by the settings task at priority 14) keeps its value.
  H_DATABASE_bUpdateEverythingU32(FCID("SNOE"), TRUE, P_NVR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vStart();
  DB_ATTRIBUTES attributes{};
  EXPECT_EQ(U32Item("TNME", &attributes), 19u);
  EXPECT_EQ(attributes.DataType, D_MAILBOX);
  EXPECT_EQ(U32Item("SNOE"), 1u);
  const struct {
    const char* id;
    U32 value;
    DATA_TYPE type;
  } defaults[] = {{"SNGE", 1, D_UNKNOWN}, {"SNNE", 1, D_UNKNOWN}, {"SNTP", 0, D_UNKNOWN}, {"SVGD", 0, D_UNKNOWN},
                  {"SGPP", 14, D_UNKNOWN}, {"SNAM", 3, D_UNKNOWN}, {"SLBL", 1, D_UNKNOWN}, {"SAIS", 0, D_UNKNOWN},
                  {"STCL", 300, D_TIME},  {"SCHO", 0, D_SIGNED32}, {"SNHL", 0, D_UNKNOWN}, {"GPSC", 6, D_UNKNOWN},
                  {"SGPO", 0, D_UNKNOWN}, {"SGSC", 0, D_UNKNOWN},  {"SCCG", 1, D_UNKNOWN}, {"SITP", 0, D_UNKNOWN},
                  {"GPSI", 0, D_UNKNOWN}, {"GPSE", 0, D_UNKNOWN}};
  for (const auto& d : defaults) {
    U32 value = 0xDEAD;
    DB_ATTRIBUTES a{};
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID(*reinterpret_cast<const char(*)[5]>(d.id)), &value, nullptr, &a)) << d.id;
    EXPECT_EQ(value, d.value) << d.id;
    EXPECT_EQ(a.DataType, d.type) << d.id;
  }
  // Defaults are weak: a saved value at priority 14 replaces them.
  EXPECT_FALSE(H_DATABASE_bUpdateValueU32(FCID("SNGE"), 0, P_NVR));
  // "SCCG" was TRUE before the ports were made.
  ASSERT_NE(Port(ID_INTERNAL_GPS), nullptr);
  EXPECT_TRUE(Port(ID_INTERNAL_GPS)->bCalculateCOG);
  for (GPS_SOURCE_ID id : {ID_NMEA2K_GPS, ID_EXTERNAL_GPS, ID_NETWORK_GPS, ID_EXTERNAL_AIS}) EXPECT_NE(Port(id), nullptr);
  EXPECT_EQ(Port(ID_GATEWAY_ATTACHED_GPS), nullptr);
  EXPECT_EQ(Requests(), (std::vector<UartRequest>{{CMD_ID_CAPTURE_CHANNEL, 1, 0, 0},
                                                  {CMD_ID_CAPTURE_CHANNEL, 2, '=', SEMA_OPEN_GPS_CHANNEL},
                                                  {CMD_ID_CAPTURE_CHANNEL, 2, '$', SEMA_NMEA_DETECTED},
                                                  {CMD_ID_CAPTURE_CHANNEL, 2, '!', SEMA_NMEA_DETECTED}}));
  EXPECT_EQ(NMEA_DOUBLES().aisInits, 1);
  EXPECT_TRUE(T_NMEA_bIgnoreInput());
  EXPECT_FALSE(T_NMEA_bScanTimedOut());
  EXPECT_EQ(T_NMEA_nPortScanTicks(), 0);
  const SEMA* list = T_NMEA_pWaitList();
  EXPECT_EQ(std::vector<SEMA>(list, list + 6),
            (std::vector<SEMA>{SEMA_MBOX_NMEA, SEMA_OPEN_GPS_CHANNEL, SEMA_TIMER_NMEA, SEMA_QUEUE_RX1,
                               SEMA_NMEA_DETECTED, 0}));
  // Allocated, not started before the run state.
  ASSERT_NE(T_NMEA_pTimer(), nullptr);
  EXPECT_EQ(T_NMEA_pTimer()->u8TimerState.load(), TMRST_IDLE);
}

TEST_F(NmeaTask, PortTable) {
  const struct {
    GPS_SOURCE_ID id;
    PORT_INDEX index;
    NMEA_PORT_TYPE type;
    U32 priority;
    int channel;
    int baud;
  } rows[] = {{ID_NMEA2K_GPS, PORT_INDEX_NMEA2K_GPS, NMEA_PORT_TYPE_NMEA2K, 11, -1, 0},
              {ID_INTERNAL_GPS, PORT_INDEX_INTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 7, 1, 38400},
              {ID_EXTERNAL_GPS, PORT_INDEX_EXTERNAL_GPS, NMEA_PORT_TYPE_SERIAL, 6, 2, 38400},
              {ID_NETWORK_GPS, PORT_INDEX_NETWORK_GPS, NMEA_PORT_TYPE_NETWORK, 4, -1, 0},
              {ID_GATEWAY_ATTACHED_GPS, PORT_INDEX_GATEWAY_GPS, NMEA_PORT_TYPE_GATEWAY, 5, -1, 0},
              {ID_REMOTE_EXTERNAL_GPS, PORT_INDEX_REMOTE_EXTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 8, -1, 0},
              {ID_REMOTE_INTERNAL_GPS, PORT_INDEX_REMOTE_INTERNAL_GPS, NMEA_PORT_TYPE_GATEWAY, 9, -1, 0},
              {ID_EXTERNAL_AIS, PORT_INDEX_EXTERNAL_AIS, NMEA_PORT_TYPE_SERIAL, 0, 3, 4800}};
  for (const auto& r : rows) {
    EXPECT_EQ(T_NMEA_ePortIndex(r.id), r.index);
    NMEA_PORT_INFO* p = T_NMEA_pInitPortInfo(r.id);
    ASSERT_NE(p, nullptr) << r.id;
    EXPECT_EQ(p->ePortType, r.type);
    EXPECT_EQ(p->GPSWritePriority, r.priority);
    EXPECT_EQ(p->eState, NMEA_STATE_OFFLINE);
    EXPECT_EQ(p->pSerialInfo != nullptr, r.channel >= 0);
    if (p->pSerialInfo != nullptr) {
      EXPECT_EQ(p->pSerialInfo->u8Port, r.channel);
      EXPECT_EQ(p->pSerialInfo->nBaudRate, r.baud);
      EXPECT_EQ(p->pRxParseInfo->eReceiveState, WAITING_DOLLAR);
    }
  }
  for (GPS_SOURCE_ID id : {ID_INVALID, static_cast<GPS_SOURCE_ID>(3), ID_VECTRO_GPS, ID_EXTERNAL_AIS2, ID_AUTO_SELECT}) {
    EXPECT_EQ(T_NMEA_pInitPortInfo(id), nullptr) << id;
  }
  EXPECT_EQ(T_NMEA_ePortIndex(ID_EXTERNAL_AIS2), PORT_INDEX_EXTERNAL_AIS2);
  EXPECT_EQ(T_NMEA_ePortIndex(ID_VECTRO_GPS), PORT_INDEX_INVALID);
}

TEST_F(NmeaTask, SavedTalkerAndSourceTakeEffectAtStart) {
  H_DATABASE_bUpdateEverythingU32(FCID("SNTP"), 1, P_NVR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SGPP"), 7, P_NVR, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vStart();
  EXPECT_EQ(T_NMEA_eTalkerId(), NMEA_TALKER_ID_GP);
  EXPECT_EQ(Port(ID_INTERNAL_GPS)->GPSWritePriority, P_SELECTED_GPS_OVERRIDE);
  EXPECT_EQ(U32Item("CGPS"), 7u);
}

TEST_F(NmeaTask, SourceChoiceSetsPriorities) {
  T_NMEA_vStart();
  Serve();
  H_DATABASE_bUpdateValueU32(FCID("SGPP"), 7, P_NORMAL);
  Serve();
  EXPECT_EQ(Port(ID_INTERNAL_GPS)->GPSWritePriority, 3u);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->GPSWritePriority, 6u);
  DB_ATTRIBUTES a{};
  EXPECT_EQ(U32Item("CGPS", &a), 7u);
  EXPECT_EQ(a.u32TimeOut, 4u);
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("CGPS"), 5, P_NETWORK_GPS));  // written at priority 3: refused
  H_DATABASE_bUpdateValueU32(FCID("SGPP"), 14, P_NORMAL);
  Serve();
  EXPECT_EQ(Port(ID_NMEA2K_GPS)->GPSWritePriority, 11u);
  EXPECT_EQ(Port(ID_NETWORK_GPS)->GPSWritePriority, 4u);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->GPSWritePriority, 6u);
  EXPECT_EQ(Port(ID_INTERNAL_GPS)->GPSWritePriority, 7u);
  // In simulation "CGPS" does not expire.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 4, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SGPP"), 6, P_NORMAL);
  Serve();
  EXPECT_EQ(U32Item("CGPS", &a), 6u);
  EXPECT_EQ(a.u32TimeOut, DB_NEVER_EXPIRES);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->GPSWritePriority, 3u);
}

TEST_F(NmeaTask, SourceMenuOffersLiveReceivers) {
  T_NMEA_vStart();
  Serve();
  struct Case {
    U32 gpse, gpsi;
    BOOLEAN sfef, address;
    std::vector<std::string> choices;  // empty: not registered
  } cases[] = {
      {0, 0, FALSE, FALSE, {"Auto"}},
      {5, 0, FALSE, FALSE, {"Auto", "External GPS"}},
      {5, 3, FALSE, FALSE, {"Auto", "External GPS", "Internal GPS"}},
      {0, 3, FALSE, FALSE, {"Auto", "Internal GPS"}},
      {5, 3, TRUE, FALSE, {}},
      {5, 3, FALSE, TRUE, {}},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingU32(FCID("GPSE"), c.gpse, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("GPSI"), c.gpsi, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SFEF"), c.sfef, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    NMEA_DOUBLES().bAddressReady = c.address;
    Serve();
    NMEA_DOUBLES().menus.clear();
    NMEA_DOUBLES().unregistered.clear();
    Notice("GPSE", c.gpse);
    ASSERT_EQ(NMEA_DOUBLES().unregistered.size(), 1u);
    EXPECT_EQ(NMEA_DOUBLES().unregistered[0], (std::pair<std::string, std::string>{"GPS Receiver Override", "Nav"}));
    if (c.choices.empty()) {
      EXPECT_TRUE(NMEA_DOUBLES().menus.empty());
      continue;
    }
    ASSERT_EQ(NMEA_DOUBLES().menus.size(), 1u);
    const NmeaMenuRegistration& m = NMEA_DOUBLES().menus[0];
    EXPECT_EQ(m.name, "GPS Receiver Override");
    EXPECT_EQ(m.tab, "Nav");
    EXPECT_EQ(m.fcid, FCID("SGPP"));
    EXPECT_EQ(m.level, M_ADVANCED);
    EXPECT_EQ(m.choices, c.choices);
  }
}

// A receiver told to change its rate: the u-blox and the SiRF command, each tried at three
// rates (the checksums worked out here).
std::string RateChangeText(U32 u32Rate) {
  auto checked = [](const std::string& body) {
    unsigned sum = 0;
    for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
    char hex[4];
    snprintf(hex, sizeof(hex), "%02X", sum);
    return body + "*" + hex + "\r\n";
  };
  const std::string ublox = checked("$PUBX,41,1,0007,0003," + std::to_string(u32Rate) + ",0");
  const std::string sirf = checked("$PSRF100,1," + std::to_string(u32Rate) + ",8,1,0");
  return ublox + ublox + ublox + sirf + sirf + sirf;
}

TEST_F(NmeaTask, RunStates) {
  struct Case {
    U32 state;
    bool internalFrame, externalFrame, externalRate, forced, slow, ignore, view, reset;
  } cases[] = {
      {3, true, true, true, true, false, false, false, false},
      {4, true, true, true, true, false, true, true, false},
      {2, false, false, true, true, true, false, false, false},
      {6, false, false, false, false, true, true, true, false},
      {8, true, false, false, false, false, false, false, false},
      {9, true, false, false, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    T_NMEA_vReset();
    H_DATABASE_vInit();
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES));
    NMEA_DOUBLES().Clear();
    T_NMEA_vStart();
    Requests();
    RunSystem(c.state);
    // The receivers are switched to NMEA, then told their rate (38400; 4800 in burn-in and
    // point of sale), the external one only where the unit uses its port.
    const U32 u32Rate = c.slow ? 4800 : 38400;
    std::string internal = NMEA_DOUBLES().SentOn(1);
    if (c.reset) {
      // Entering the in-line test resets the internal receiver first (its initialisation begins
      // with the navigation rate frame).
      EXPECT_EQ(internal.compare(0, 4, std::string("\xB5\x62\x06\x08", 4)), 0);
      const size_t at = internal.find(kSirfSwitch);
      ASSERT_NE(at, std::string::npos);
      internal = internal.substr(at);
    }
    EXPECT_EQ(internal, (c.internalFrame ? kSirfSwitch : "") + RateChangeText(u32Rate));
    EXPECT_EQ(NMEA_DOUBLES().SentOn(2),
              (c.externalFrame ? kSirfSwitch : "") + (c.externalRate ? RateChangeText(u32Rate) : ""));
    const std::vector<UartRequest> requests = Requests();
    bool forced = false;
    std::vector<std::pair<U8, U32>> rates;
    for (const UartRequest& r : requests) {
      forced |= r.cmd == CMD_ID_CAPTURE_CHANNEL && r.channel == 2 && r.sema == -1;
      if (r.cmd == CMD_ID_CHANGE_BAUD_RATE) rates.push_back({r.channel, r.value});
    }
    EXPECT_EQ(forced, c.forced);
    // A channel switched to NMEA is at 38400 for the frame; the channel follows each try of both
    // commands, then takes the target; in burn-in and point of sale every channel then goes to
    // 4800.
    std::vector<std::pair<U8, U32>> expectedRates;
    auto told = [&](U8 u8Channel) {
      if (u8Channel == 1 ? c.internalFrame : c.externalFrame) expectedRates.push_back({u8Channel, 38400u});
      for (int command = 0; command < 2; command++) {
        for (U32 u32Try : {4800u, 9600u, 38400u, u32Rate}) expectedRates.push_back({u8Channel, u32Try});
      }
    };
    told(1);
    if (c.externalRate) told(2);
    if (c.slow) {
      for (U8 u8Channel : {0, 1, 2}) expectedRates.push_back({u8Channel, 4800u});
    }
    EXPECT_EQ(rates, expectedRates);
    for (U8 channel = 0; channel < 3; channel++) EXPECT_EQ(T_NMEA_pPortScanStatus(channel)->bLocked, c.slow ? TRUE : FALSE);
    EXPECT_EQ(T_NMEA_bIgnoreInput(), c.ignore ? TRUE : FALSE);
    const std::vector<LAYER_ID> views = {DIAGNOSTIC_GPS_CARTOGRAPHY, INFO_GPS_DIAGNOSTIC_LAYER};
    EXPECT_EQ(NMEA_DOUBLES().views, c.view ? views : std::vector<LAYER_ID>{});
    ASSERT_EQ(NMEA_DOUBLES().menus.size(), 4u);
    const char* names[] = {"NMEA 0183 Output", "Configure NMEA Talker ID", "GPS Output", "GPS GLONASS"};
    const FOURCHARID ids[] = {FCID("SNOE"), FCID("SNTP"), FCID("SGPO"), FCID("SGSC")};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(NMEA_DOUBLES().menus[i].name, names[i]);
      EXPECT_EQ(NMEA_DOUBLES().menus[i].tab, "Setup");
      EXPECT_EQ(NMEA_DOUBLES().menus[i].fcid, ids[i]);
      EXPECT_EQ(NMEA_DOUBLES().menus[i].level, M_ADVANCED);
    }
    EXPECT_EQ(NMEA_DOUBLES().menus[1].choices,
              (std::vector<std::string>{"IN - Integrated Navigation (Default)", "GP - Global Positioning System"}));
    EXPECT_EQ(T_NMEA_nPortScanTicks(), 40);
    // The 500 ms timer runs from now on.
    EXPECT_EQ(T_NMEA_pTimer()->u8TimerState.load(), TMRST_CYCLING);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_NMEA, 5000), lsSUCCESS);
  }
}

TEST_F(NmeaTask, GlonassFrameGoesToEveryUbloxPort) {
  T_NMEA_vStart();
  RunSystem(3);
  NMEA_DOUBLES().Clear();
  Port(ID_INTERNAL_GPS)->eGPSType = GPS_TYPE_UBLOX;
  Port(ID_EXTERNAL_GPS)->eGPSType = GPS_TYPE_UBLOX;
  const NmeaBytes head = {0xB5, 0x62, 0x06, 0x3E, 0x2C, 0x00, 0x00, 0x20, 0x20, 0x05, 0x00, 0x08, 0x10, 0x00,
                          0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01, 0x03, 0x08,
                          0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01,
                          0x06, 0x08, 0x0E, 0x00};
  struct Case {
    BOOLEAN on;
    NmeaBytes tail;
  } cases[] = {{TRUE, {0x01, 0x00, 0x01, 0x01, 0x1C, 0x75}}, {FALSE, {0x00, 0x00, 0x00, 0x01, 0x1A, 0x6F}}};
  for (const Case& c : cases) {
    NMEA_DOUBLES().Clear();
    H_DATABASE_bUpdateValueBoolean(FCID("SGSC"), c.on, P_NORMAL);
    Serve();
    NmeaBytes frame = head;
    frame.insert(frame.end(), c.tail.begin(), c.tail.end());
    ASSERT_EQ(frame.size(), 52u);
    ASSERT_EQ(NMEA_DOUBLES().sent.size(), 2u);
    EXPECT_EQ(NMEA_DOUBLES().sent[0], (std::pair<U8, std::string>{1, NMEA_FRAMES_Text(frame)}));
    EXPECT_EQ(NMEA_DOUBLES().sent[1], (std::pair<U8, std::string>{2, NMEA_FRAMES_Text(frame)}));
    EXPECT_EQ(NMEA_DOUBLES().sleeps, (std::vector<U32>{10, 10}));
  }
  // A port without a u-blox receiver gets nothing.
  Port(ID_EXTERNAL_GPS)->eGPSType = GPS_TYPE_NAVMAN;
  NMEA_DOUBLES().Clear();
  Notice("SGSC", TRUE);
  EXPECT_EQ(NMEA_DOUBLES().SentOn(2), "");
  EXPECT_EQ(NMEA_DOUBLES().SentOn(1).size(), 52u);
}

TEST_F(NmeaTask, HeadingSensorRateAndWirelessRemoteSentences) {
  T_NMEA_vStart();
  Notice("CHDR", 5);
  Notice("CHDR", 11);  // outside 1-10: nothing
  Notice("CHDR", 0);
  EXPECT_EQ(NMEA_DOUBLES().SentOn(2), "$DUVO153,5*26\r\n");
  NMEA_DOUBLES().Clear();
  auto* m = New<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
  m->eMsgtype = BLUETOOTH_TYPE_STATUS;
  m->u8Value = 0x0A;
  Send(m);
  EXPECT_EQ(NMEA_DOUBLES().SentOn(2), "$DUVO127,0a*41\r\n");
  auto* answer = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(L_MBOX_Receive(M_BT_REMOTE));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->header.Cmd, CMD_ID_BLUETOOTH_REMOTE_RX);
  EXPECT_EQ(answer->eMsgtype, BLUETOOTH_TYPE_CHECKSUM);
  EXPECT_EQ(answer->u8Value, 0x41);
  H_MEMORY_vDumpMail(answer);
  // A kind the remote never sends: nothing.
  auto* other = New<MSG_BLUETOOTH_REMOTE_GENERIC>(CMD_ID_BLUETOOTH_REMOTE_TX);
  other->eMsgtype = static_cast<REMOTE_MSG_TYPE>(3);
  Send(other);
  EXPECT_EQ(L_MBOX_Receive(M_BT_REMOTE), nullptr);
}

TEST_F(NmeaTask, Nmea2000ValuesBecomeSentences) {
  T_NMEA_vStart();
  NMEA_DOUBLES().bPositionAvailable = TRUE;
  NMEA_DOUBLES().fLatitude = 47.5f;
  NMEA_DOUBLES().fLongitude = -122.25f;
  auto value = [](const char (&id)[5], DB_DATA_TYPE v) {
    auto* m = New<NMEA2K_MESSAGE>(CMD_ID_NMEA2K_MESSAGE);
    m->fcid = FCID(id);
    m->dbdata = v;
    Send(m);
  };
  value("ISOG", DB_VALUE_FLOAT(static_cast<float>(dConvertToInternal(6.5, D_SPEED, U_KNOTS))));
  value("IHDG", DB_VALUE_FLOAT(123.4f));
  value("ILTD", DB_VALUE_FLOAT(47.5f));
  value("IHDP", DB_VALUE_FLOAT(0.9f));
  // The sentences are parsed on the NMEA 2000 port: what they wrote, and the port heard.
  NMEA_PORT_INFO* port = Port(ID_NMEA2K_GPS);
  ASSERT_NE(port, nullptr);
  NMEA_DOUBLES_vMarkUnheard(port);
  value("IALT", DB_VALUE_FLOAT(12.3f));
  EXPECT_FALSE(NMEA_DOUBLES_bHeard(port));
  EXPECT_FALSE(Exists("IPFI"));
  value("IDTM", DB_VALUE_U32(1623666030));  // 14 June 2021 10:20:30 UTC
  EXPECT_TRUE(NMEA_DOUBLES_bHeard(port));
  // GGA: the position, a differential fix, its HDOP and altitude.
  const POSITION at = Position();
  EXPECT_NEAR(at.lat, 47.5, 2e-5);
  EXPECT_NEAR(at.lon, -122.25, 2e-5);
  EXPECT_EQ(U32Item("IPFI"), 2u);
  EXPECT_FLOAT_EQ(FloatItem("IHDP"), 0.9f);
  EXPECT_NEAR(dConvertFromInternal(FloatItem("IALT"), D_DEPTH, U_METRES), 12.3, 1e-3);
  // RMC: its course and speed.
  EXPECT_NEAR(FloatItem("IHDG"), 123.4f, 1e-3);
  EXPECT_TRUE(Exists("ISOG"));
  EXPECT_EQ(U32Item("CGPS"), static_cast<U32>(ID_NMEA2K_GPS));
  // Every value makes the pair again (a new altitude shows it).
  NMEA_DOUBLES_vMarkUnheard(port);
  value("IALT", DB_VALUE_FLOAT(20.5f));
  EXPECT_TRUE(NMEA_DOUBLES_bHeard(port));
  EXPECT_NEAR(dConvertFromInternal(FloatItem("IALT"), D_DEPTH, U_METRES), 20.5, 1e-3);
  NMEA_DOUBLES_vMarkUnheard(port);
  value("XXXX", DB_VALUE_U32(1));  // not a GPS value: nothing
  EXPECT_FALSE(NMEA_DOUBLES_bHeard(port));
  // Satellite texts of the adaptor that begin with "N" are parsed too. The other one would set
  // the fix mode 2 and leave the selection of the "N" one unread.
  EXPECT_FALSE(Exists("IGSM"));
  const FOURCHARID lastChannel = T_NMEA_fcidSatelliteChannel(20, FALSE);
  U32 u32Channel = 0xDEAD;
  EXPECT_FALSE(H_DATABASE_bFetchU32(lastChannel, &u32Channel, nullptr, nullptr));
  NMEA_DOUBLES().satellites = {"GPGSA,A,2,,*55", "NMGSA,A,3,,*55", "NMGSV,1,1,00*55"};
  value("IHDG", DB_VALUE_FLOAT(10.0f));
  EXPECT_EQ(U32Item("IGSM"), 3u);
  EXPECT_TRUE(H_DATABASE_bFetchU32(lastChannel, &u32Channel, nullptr, nullptr));  // the GSV emptied it
  EXPECT_EQ(u32Channel, 0u);
  // A position that is not finite or out of range builds no sentence.
  for (float lat : {91.0f, NAN}) {
    NMEA_DOUBLES_vMarkUnheard(port);
    NMEA_DOUBLES().fLatitude = lat;
    value("ILTD", DB_VALUE_FLOAT(0.0f));
    value("IHDG", DB_VALUE_FLOAT(11.0f));
    EXPECT_FALSE(NMEA_DOUBLES_bHeard(port));
  }
}

TEST_F(NmeaTask, EfuseProgramming) {
  const std::string program = NMEA_FRAMES_Text({0xB5, 0x62, 0x06, 0x41, 0x0C, 0x00, 0x00, 0x00, 0x03, 0x1F,
                                                0xC6, 0xFF, 0xB0, 0xDD, 0xFF, 0x76, 0xF2, 0xFF, 0x2D, 0xE7});
  const std::string reset = NMEA_FRAMES_Text({0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x64});
  const NmeaBytes ack = {0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x41, 0x4F, 0x78};
  const NmeaBytes nak = {0xB5, 0x62, 0x05, 0x00, 0x02, 0x00, 0x06, 0x41, 0x4E, 0x73};
  NmeaBytes otherThenStart = NMEA_FRAMES_Ubx(0x05, 0x01, {0x06, 0x02});
  otherThenStart.push_back(0xB5);
  otherThenStart.insert(otherThenStart.end(), ack.begin(), ack.end());
  struct Case {
    bool online;
    NmeaBytes answer;
    U32 result;
  } cases[] = {{false, ack, 0}, {true, ack, 2}, {true, nak, 1}, {true, otherThenStart, 1}, {true, {}, 1}};
  for (const Case& c : cases) {
    T_NMEA_vReset();
    NMEA_DOUBLES().Clear();
    T_NMEA_vStart();
    Requests();
    L_QUEUE_Purge(Q_RECEIVE_UART1);
    for (U8 b : c.answer) {
      const U16 e = b;
      L_QUEUE_Put(Q_RECEIVE_UART1, &e);
    }
    if (c.online) Port(ID_INTERNAL_GPS)->eState = NMEA_STATE_ONLINE;
    auto* m = New<GENERIC_MESSAGE>(CMD_ID_PROGRAM_EFUSE);
    m->msghdr.sema = SEMA_BAUDRATE_CHANGED;  // kept after the answer, as the in-line test's is
    Send(m);
    EXPECT_EQ(static_cast<U32>(m->Cmd), c.result);
    H_MEMORY_vFree(m);
    L_SEMA_WaitTicks(SEMA_BAUDRATE_CHANGED, 0);
    const std::string sent = NMEA_DOUBLES().SentOn(1);
    const std::string expected = c.result == 2 ? program + reset : program;
    if (c.result == 2) {
      // The reset, then the receiver's initialisation (its navigation rate first).
      EXPECT_EQ(sent.substr(0, expected.size()), expected);
      EXPECT_EQ(sent.compare(expected.size(), 4, std::string("\xB5\x62\x06\x08", 4)), 0);
      EXPECT_EQ(UbloxInits(1), 1u);
      EXPECT_EQ(Requests(), (std::vector<UartRequest>{{CMD_ID_CHANGE_BAUD_RATE, 1, 9600, 0}}));
      EXPECT_EQ(Port(ID_INTERNAL_GPS)->eState, NMEA_STATE_OFFLINE);
    } else {
      EXPECT_EQ(sent, expected);
    }
    if (c.online && c.answer.empty()) {
      // A silent receiver: 400 polls of 10 ms after the 10 ms pause, then given up.
      EXPECT_EQ(NMEA_DOUBLES().sleeps, std::vector<U32>(401, 10));
    }
  }
}

TEST_F(NmeaTask, DetectionRequestsForSourcesWithoutPortsAreIgnored) {
  T_NMEA_vStart();
  std::vector<NMEA_PORT_INFO*> ports;
  for (S32 id = ID_NETWORK_GPS; id <= ID_AUTO_SELECT; id++) {
    if (NMEA_PORT_INFO* p = Port(static_cast<GPS_SOURCE_ID>(id))) {
      NMEA_DOUBLES_vMarkUnheard(p);
      ports.push_back(p);
    }
  }
  for (S32 id : {3, 10, 14, 7}) {
    auto* m = New<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT);
    m->eSourceID = static_cast<GPS_SOURCE_ID>(id);
    Send(m);
  }
  // Only the internal receiver's port was taken as heard.
  for (NMEA_PORT_INFO* p : ports) EXPECT_EQ(NMEA_DOUBLES_bHeard(p), p->eSourceID == ID_INTERNAL_GPS) << p->eSourceID;
  EXPECT_TRUE(Port(ID_INTERNAL_GPS)->bSentenceReceived);
}

TEST_F(NmeaTask, OutputSwitchMovesTheExternalPortsRate) {
  T_NMEA_vStart();
  Serve();
  H_DATABASE_bUpdateValueU32(FCID("SNOE"), 1, P_NORMAL);
  Serve();  // the notice, then the rate request the task posts to itself
  H_DATABASE_bUpdateValueU32(FCID("SNOE"), 0, P_NORMAL);
  Serve();
  // The external receiver was told 4800, then 38400 (each command tried at three rates).
  EXPECT_EQ(RateCommands(2, 4800), 3u);
  EXPECT_EQ(RateCommands(2, 38400), 3u);
  EXPECT_EQ(RateCommands(2), 6u);
  const std::string external = NMEA_DOUBLES().SentOn(2);
  EXPECT_LT(external.rfind("$PUBX,41,1,0007,0003,4800,0*"), external.find("$PUBX,41,1,0007,0003,38400,0*"));
  EXPECT_EQ(RateCommands(1), 0u);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
  // Ports with a known receiver set up their sentences at each rate request, for the view
  // asked for (-3: the view shown, no diagnostic view here).
  Port(ID_EXTERNAL_GPS)->eGPSType = GPS_TYPE_UBLOX;
  Port(ID_EXTERNAL_GPS)->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;  // no set chosen yet
  ASSERT_EQ(UbloxSetups(2), 0u);
  auto* rate = New<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE);
  rate->eView = -3;
  Send(rate);
  EXPECT_EQ(UbloxSetups(2), 1u);
  EXPECT_EQ(UbloxSetups(1), 0u);
  EXPECT_EQ(Port(ID_EXTERNAL_GPS)->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
}

TEST_F(NmeaTask, OutputSwitchLeavesThePortToPCConnect) {
  // PC Connect took the port after the switch was written and before the task read the switch:
  // the notice of the new run state still waits behind it, yet the port's rate and queues stay.
  T_NMEA_vStart();
  Serve();
  H_DATABASE_bUpdateValueU32(FCID("SNOE"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 8, P_NORMAL);
  Serve();
  H_DATABASE_bUpdateValueU32(FCID("SNOE"), 0, P_NORMAL);
  Serve();
  EXPECT_EQ(RateCommands(2), 0u) << "no rate change of the external receiver";
  // Back in the run state the switch moves the port again.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SNOE"), 1, P_NORMAL);
  Serve();
  EXPECT_EQ(RateCommands(2, 4800), 3u);  // one rate change, tried at three rates
  EXPECT_EQ(RateCommands(1) + RateCommands(2), 3u);
}

TEST_F(NmeaTask, PassThroughAndWaitList) {
  T_NMEA_vStart();
  T_NMEA_vHandleSemaphore(SEMA_NMEA_DETECTED);
  const U16 eq = '=';
  L_QUEUE_Put(Q_RECEIVE_UART2, &eq);
  T_NMEA_vHandleSemaphore(SEMA_OPEN_GPS_CHANNEL);
  EXPECT_TRUE(T_NMEA_bEchoReceivedData());
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART2), 0);
  const SEMA* list = T_NMEA_pWaitList();
  EXPECT_EQ(std::vector<SEMA>(list + 5, list + 9),
            (std::vector<SEMA>{SEMA_QUEUE_RX2, SEMA_QUEUE_RX3, SEMA_QUEUE_RX2, 0}));
  for (char c : std::string("$PUBX")) {
    const U16 e = static_cast<U8>(c);
    L_QUEUE_Put(Q_RECEIVE_UART2, &e);
  }
  T_NMEA_vHandleSemaphore(SEMA_QUEUE_RX2);
  std::string toReceiver;
  U8 b = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART1, &b) == lsSUCCESS) toReceiver.push_back(static_cast<char>(b));
  EXPECT_EQ(toReceiver, "$PUBX");
  // The receiver's bytes reach the external port.
  RunSystem(3);
  L_QUEUE_Purge(Q_TRANSMIT_UART2);
  const U16 g = 'G';
  L_QUEUE_Put(Q_RECEIVE_UART1, &g);
  T_NMEA_vHandleSemaphore(SEMA_QUEUE_RX1);
  EXPECT_EQ(L_QUEUE_Get(Q_TRANSMIT_UART2, &b), lsSUCCESS);
  EXPECT_EQ(b, 'G');
}

TEST_F(NmeaTask, WhatTheFramerLeavesIsTakenAtTheNextTurn) {
  T_NMEA_vStart();
  RunSystem(3);
  // The internal receiver's sentences, as the parser serves them on to a destination.
  NMEA_DOUBLES_vServe({ID_INTERNAL_GPS});
  L_SEMA_WaitTicks(SEMA_QUEUE_RX1, 0);
  for (int i = 0; i < 13; i++) {
    for (char c : NMEA_FRAMES_Sentence("GPZDA," + std::to_string(i))) {
      const U16 e = static_cast<U8>(c);
      ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &e), lsSUCCESS);
    }
  }
  T_NMEA_vHandleSemaphore(SEMA_QUEUE_RX1);
  EXPECT_EQ(NMEA_DOUBLES().network.size(), 12u);
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_QUEUE_RX1, 0), lsSUCCESS);  // signalled again for the rest
  T_NMEA_vHandleSemaphore(SEMA_QUEUE_RX1);
  EXPECT_EQ(NMEA_DOUBLES().network.size(), 13u);
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_QUEUE_RX1, 0), lsSUCCESS);
}

TEST_F(NmeaTask, ASecondMailboxRegistrationIsFatal) {
  const ChildResult r = TEST_RunInChild([] {
    H_DATABASE_bUpdateEverythingU32(FCID("TNME"), 40, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_NMEA_vStart();
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE((r.out + r.err).find("Somebody else registered the NMEA Task Mailbox"), std::string::npos);
}

TEST(NmeaFatal, NoTimerIsFatal) {
  TEST_vServiceInit();
  const ChildResult r = TEST_RunInChild([] {
    H_DATABASE_vInit();
    // The child has no network-message task to register with: without an address the start
    // goes straight on to its timer.
    static INSTRUMENTS_SEAMS sSeams{};
    sSeams.T_ETHERNET_bIsAddressReady = []() -> BOOLEAN { return FALSE; };
    INSTRUMENTS_vSetSeams(&sSeams);
    while (L_TIMER_Allocate() != nullptr) {
    }
    T_NMEA_vStart();
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE((r.out + r.err).find("NO TIMER"), std::string::npos);
}

}  // namespace
