// Receiver configuration: every frame and sentence compared with bytes written out by hand,
// the rate-set choice and the acquisition-mode rules. The commands are recorded at the
// transmit call of the area's table, the pauses at the task's sleep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_queue.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_config.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/serial/t_uart.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"

namespace {

// Takes ints, so byte values above 0x7F can be listed without a narrowing error. Bytes are pushed
// one at a time, so zeros inside a frame are kept; building the string from a character literal
// without a length would stop at the first zero.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}
// For sentences whose checksum is already written out in the text; Checked() is for those whose
// checksum is computed.
std::string Line(const std::string& text) { return text + "\r\n"; }

// Frames as the receivers' protocol descriptions write them.
const std::string kReadOtp = Bytes({0xB5, 0x62, 0x06, 0x41, 0x00, 0x00, 0x47, 0xDB});
// The last two bytes are two running 8-bit sums over everything after B5 62. The first adds each
// byte, the second adds the first sum after each byte. Here 0A 0D 00 00 gives 0A, 17, 17, 17 and
// 0A, 21, 38, 4F, hence 17 4F.
const std::string kReadLlc = Bytes({0xB5, 0x62, 0x0A, 0x0D, 0x00, 0x00, 0x17, 0x4F});
const std::string kPosLlhOff = Bytes({0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x01, 0x02, 0x00, 0x0D, 0x46});
// Differs from the off frame in the last payload byte, 0x0A for 0x00. Being the last byte, it
// counts once in each sum: 0D + 0A = 17 and 46 + 0A = 50.
const std::string kPosLlhDiag = Bytes({0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x01, 0x02, 0x0A, 0x17, 0x50});
// The caller passes the two checksum bytes a and b, which must match the rate. The rate byte is
// followed by two more, so it counts once in the first sum and three times in the second: 20 D5
// for rate 0, 21 D8 for 1, 25 E4 for 5.
std::string VelNed(int rate, int a, int b) {
  return Bytes({0xB5, 0x62, 0x06, 0x01, 0x06, 0x00, 0x01, 0x12, 0x00, rate, 0x00, 0x00, a, b});
}
// The length 0x2C is 44 bytes: 4 bytes, then five blocks of 8. The switch changes two bytes of the
// last block, which raises the first sum by 2 (1A to 1C). They stand fourth and second from the
// end, so the second sum rises by 4 + 2 = 6 (6F to 75).
std::string Gnss(bool glonass) {
  const int on = glonass ? 1 : 0;
  return Bytes({0xB5, 0x62, 0x06, 0x3E, 0x2C, 0x00, 0x00, 0x20, 0x20, 0x05, 0x00, 0x08, 0x10, 0x00,
                0x01, 0x00, 0x01, 0x01, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01, 0x03, 0x08,
                0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01,
                0x06, 0x08, 0x0E, 0x00, on,   0x00, on,   0x01, glonass ? 0x1C : 0x1A, glonass ? 0x75 : 0x6F});
}
// The period is in milliseconds, low byte first: C8 00 is 200 ms, so 5 Hz, and 64 00 in the next
// frame is 100 ms, so 10 Hz.
const std::string kRate5Hz = Bytes({0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0xC8, 0x00, 0x01, 0x00, 0x00, 0x00, 0xDD, 0x68});
const std::string kRate10Hz = Bytes({0xB5, 0x62, 0x06, 0x08, 0x06, 0x00, 0x64, 0x00, 0x01, 0x00, 0x00, 0x00, 0x79, 0x10});
const std::string kSbas =
    Bytes({0xB5, 0x62, 0x06, 0x16, 0x08, 0x00, 0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2B, 0xBD});
const std::string kWarnings =
    Bytes({0xB5, 0x62, 0x06, 0x02, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x15, 0xC2});
const std::string kColdStart = Bytes({0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x61});
// The three mode frames differ in the first of two payload bytes, so each step of 1 adds 1 to the
// first checksum byte and 2 to the second: 19 81, 1A 83, 1B 85.
const std::string kRxmNormal = Bytes({0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x00, 0x00, 0x19, 0x81});
const std::string kRxmFast = Bytes({0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x01, 0x00, 0x1A, 0x83});
const std::string kRxmHigh = Bytes({0xB5, 0x62, 0x06, 0x11, 0x02, 0x00, 0x02, 0x00, 0x1B, 0x85});
// Here the length is high byte first, and the checksum is a plain 16-bit sum of the payload, also
// high byte first: 85 + 01 = 0086. B0 B3 closes the frame.
const std::string kSirfDgps = Bytes({0xA0, 0xA2, 0x00, 0x07, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x86, 0xB0, 0xB3});
// The 24 payload bytes add up to more than one byte can hold, so this frame also checks the carry
// into the high checksum byte: 0127.
const std::string kSirfToNmea =
    Bytes({0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
           0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x01, 0x27, 0xB0, 0xB3});

// The checksum of a text command, worked out here independently of the product's.
std::string Checked(const std::string& body) {
  unsigned sum = 0;
  // The XOR leaves out the leading "$"; the "*" is appended afterwards and is not part of it
  // either.
  for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
  char hex[4];
  snprintf(hex, sizeof(hex), "%02X", sum);
  return body + "*" + hex + "\r\n";
}

// Runs the configuration code against recorded neighbours. Port 1 carries the internal receiver
// and port 2 the external one, so tests read Sent(1) and Sent(2) to see what each was told.
class NmeaConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    T_UART_vReset();
    NMEA_DOUBLES_vInstall();
    // The configuration itself runs for real; only the wire, the pauses and the network
    // layer (for a destination of the task's GPS) are recorded.
    const INSTRUMENTS_SEAMS doubles = NMEA_DOUBLES_Seams();
    // Clearing the table drops the doubles just installed, and the four needed ones are put back
    // from the copy. The copy has to be taken before this line, because the table is changed in
    // place.
    NMEA_DOUBLES_Seams() = INSTRUMENTS_SEAMS{};
    NMEA_DOUBLES_Seams().U_UART_bTransmitData = doubles.U_UART_bTransmitData;
    NMEA_DOUBLES_Seams().U_GMSG_bRegisterMailbox = doubles.U_GMSG_bRegisterMailbox;
    NMEA_DOUBLES_Seams().U_GMSG_bSendMsgNoWait = doubles.U_GMSG_bSendMsgNoWait;
    NMEA_DOUBLES_Seams().T_ETHERNET_bIsAddressReady = doubles.T_ETHERNET_bIsAddressReady;
    // The automatic-mode mark decides whether a mode command is sent at all, so each test starts
    // with it cleared.
    T_NMEA_vClearStartupAutoModeFix();
    Drain();
    internal = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    external = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    ASSERT_NE(internal, nullptr);
    ASSERT_NE(external, nullptr);
  }
  void TearDown() override {
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
    Drain();
  }
  // Takes mails until the mailbox gives none. Each one received must be handed back to the mail
  // memory, or it would be lost to the pool.
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
  }
  // The array reference accepts exactly four characters plus the terminator, so an identifier of
  // the wrong length does not compile.
  static void Set(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Writes both items a fix depends on, so that a test moves cleanly from one state to the other.
  static void Fix(bool fix) {
    Set("IGSM", fix ? 3 : 1);
    Set("IPFI", fix ? 1 : 0);
  }
  // Feeds the rate setting in as the database notice that would announce a new "SGPO", straight to
  // the message handler and not through the mailbox. Clearing the record at the end keeps anything
  // the change itself sends out of the test's expectations.
  static void SetRate10Hz(bool b10Hz) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FCID("SGPO");
    m->dbValue = DB_VALUE_U32(b10Hz ? UBLOX_INTERNAL_GPS_10HZ : UBLOX_INTERNAL_GPS_5HZ);
    m->bValid = TRUE;
    T_NMEA_vHandleMessage(m);
    NMEA_DOUBLES().Clear();
  }
  // Returns a copy made under the lock, in order of transmission, with the other channels left
  // out. It holds what was sent since the last Clear().
  static std::vector<std::string> Sent(U8 channel) {
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    std::vector<std::string> out;
    for (const auto& s : NMEA_DOUBLES().sent) {
      if (s.first == channel) out.push_back(s.second);
    }
    return out;
  }
  static std::vector<U32> Sleeps() {
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    return NMEA_DOUBLES().sleeps;
  }
  // Builds the full expected set-up: two read requests, six sentence rates and three frames, 11
  // messages in all. The rates are given in the order of the names array.
  static std::vector<std::string> UbloxSetup(const std::vector<int>& rates, const std::string& posllh,
                                             const std::string& velned, bool glonass) {
    const char* names[] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
    std::vector<std::string> out = {kReadOtp, kReadLlc};
    for (int i = 0; i < 6; i++) out.push_back(Checked("$PUBX,40," + std::string(names[i]) + ",0," + std::to_string(rates[i]) + ",0,0"));
    out.insert(out.end(), {posllh, velned, Gnss(glonass)});
    return out;
  }
  NMEA_PORT_INFO* internal = nullptr;
  NMEA_PORT_INFO* external = nullptr;
};

TEST_F(NmeaConfig, UbloxSetupAtTheChartRatesIsTheSequenceOfAFreshReceiver) {
  internal->eGPSType = GPS_TYPE_UBLOX;
  internal->bCalculateCOG = TRUE;
  internal->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  T_NMEA_vSetupUBloxSentences(internal);
  // Text checksums are written out here rather than computed, so this case does not depend on
  // Checked().
  const std::vector<std::string> expected = {
      kReadOtp,
      kReadLlc,
      Line("$PUBX,40,RMC,0,1,0,0*46"),
      Line("$PUBX,40,GGA,0,5,0,0*5F"),
      Line("$PUBX,40,GSV,0,0,0,0*59"),
      Line("$PUBX,40,GSA,0,0,0,0*4E"),
      Line("$PUBX,40,VTG,0,0,0,0*5E"),
      Line("$PUBX,40,GLL,0,0,0,0*5C"),
      kPosLlhOff,
      VelNed(0x01, 0x21, 0xD8),
      Gnss(false),
  };
  EXPECT_EQ(Sent(1), expected);
  // Eleven pauses for eleven messages, the first one longer.
  EXPECT_EQ(Sleeps(), (std::vector<U32>{30, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}

TEST_F(NmeaConfig, UbloxRateSetsFollowTheViewTheRateAndTheCourseSource) {
  struct Case {
    NMEA_SENTENCE_RATE rate;
    bool b10Hz;
    GPS_SOURCE_ID source;
    bool cog;
    bool glonass;
    // In the order RMC, GGA, GSV, GSA, VTG, GLL. A value n means one sentence in every n
    // navigation solutions and 0 means off: GGA at 5 with 5 Hz and at 10 with 10 Hz both come once
    // a second.
    std::vector<int> rates;
    std::string posllh;
    std::string velned;
  } cases[] = {
      {NMEA_SENTENCE_RATE_DIAG, false, ID_INTERNAL_GPS, true, true, {5, 5, 10, 10, 0, 0}, kPosLlhDiag, VelNed(5, 0x25, 0xE4)},
      {NMEA_SENTENCE_RATE_DIAG, true, ID_INTERNAL_GPS, false, false, {5, 10, 5, 20, 0, 0}, kPosLlhDiag, VelNed(0, 0x20, 0xD5)},
      {NMEA_SENTENCE_RATE_TEST, false, ID_INTERNAL_GPS, true, false, {5, 5, 5, 10, 0, 0}, kPosLlhOff, VelNed(5, 0x25, 0xE4)},
      {NMEA_SENTENCE_RATE_TEST, true, ID_INTERNAL_GPS, false, false, {5, 10, 5, 20, 0, 0}, kPosLlhOff, VelNed(0, 0x20, 0xD5)},
      {NMEA_SENTENCE_RATE_CHART, true, ID_INTERNAL_GPS, true, false, {1, 10, 0, 0, 0, 0}, kPosLlhOff, VelNed(1, 0x21, 0xD8)},
      // The unknown set is the chart set; only the internal receiver's velocity messages are on.
      {NMEA_SENTENCE_RATE_UNKNOWN, false, ID_INTERNAL_GPS, true, true, {1, 5, 0, 0, 0, 0}, kPosLlhOff, VelNed(1, 0x21, 0xD8)},
      {NMEA_SENTENCE_RATE_DIAG, false, ID_EXTERNAL_GPS, true, false, {5, 5, 10, 10, 0, 0}, kPosLlhDiag, VelNed(0, 0x20, 0xD5)},
  };
  // Every case sets the rate, the satellite choice, the rate set and the course flag afresh, so
  // nothing carries over from the case before.
  for (const Case& c : cases) {
    SetRate10Hz(c.b10Hz);
    Set("SGSC", c.glonass ? TRUE : FALSE);
    NMEA_PORT_INFO* port = c.source == ID_INTERNAL_GPS ? internal : external;
    // Written directly because the function under test sends the set stored in the port; choosing
    // the set is covered by RateSetChoice.
    port->eSentenceRate = c.rate;
    port->bCalculateCOG = c.cog ? TRUE : FALSE;
    T_NMEA_vSetupUBloxSentences(port);
    EXPECT_EQ(Sent(port->pSerialInfo->u8Port), UbloxSetup(c.rates, c.posllh, c.velned, c.glonass))
        << "rate set " << c.rate << (c.b10Hz ? " at 10 Hz" : " at 5 Hz") << " source " << c.source;
    NMEA_DOUBLES().Clear();
  }
}

TEST_F(NmeaConfig, UbloxInitialisationAddsRateSbasWarningsAndTheAcquisitionMode) {
  internal->eGPSType = GPS_TYPE_UBLOX;
  internal->eSentenceRate = NMEA_SENTENCE_RATE_CHART;  // the set-up it triggers sends nothing
  // Without a fix the automatic mode asks for normal acquisition even at start-up, which is why
  // kRxmNormal ends the first list.
  Fix(false);
  T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, internal);
  EXPECT_EQ(Sent(1), (std::vector<std::string>{kRate5Hz, kSbas, kWarnings, kRxmNormal}));
  EXPECT_EQ(Sleeps(), (std::vector<U32>{100, 100, 10, 10}));
  NMEA_DOUBLES().Clear();

  // A cold start goes first and marks the automatic mode as settled, so no mode follows.
  SetRate10Hz(true);
  T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_COLD, internal);
  // There is still no fix, so without the mark set by the cold start a fifth command, kRxmNormal,
  // would follow.
  EXPECT_EQ(Sent(1), (std::vector<std::string>{kColdStart, kRate10Hz, kSbas, kWarnings}));
  EXPECT_TRUE(T_NMEA_bStartupAutoModeFix());
  NMEA_DOUBLES().Clear();

  // A fixed mode from "SNAM" goes out at every initialisation and clears the mark.
  Set("SNAM", FAST_MODE);
  T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_NONE, internal);
  EXPECT_EQ(Sent(1).back(), kRxmFast);
  EXPECT_FALSE(T_NMEA_bStartupAutoModeFix());
}

TEST_F(NmeaConfig, AcquisitionModeRules) {
  // Fixed modes only at start-up.
  T_NMEA_vTransmitAcquisitionMode(NORMAL_MODE, FALSE, 1);
  T_NMEA_vTransmitAcquisitionMode(HIGH_SENSITIVITY, FALSE, 1);
  // Passed with the start-up flag set, so that the silence comes from the unknown value and not
  // from the flag.
  T_NMEA_vTransmitAcquisitionMode(7, TRUE, 1);  // a stored value no receiver knows
  EXPECT_TRUE(Sent(1).empty());
  T_NMEA_vTransmitAcquisitionMode(NORMAL_MODE, TRUE, 1);
  T_NMEA_vTransmitAcquisitionMode(HIGH_SENSITIVITY, TRUE, 1);
  EXPECT_EQ(Sent(1), (std::vector<std::string>{kRxmNormal, kRxmHigh}));
  NMEA_DOUBLES().Clear();

  // Automatic: normal acquisition at every call without a fix, whether at start-up or not.
  Fix(false);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, TRUE, 1);
  EXPECT_EQ(Sent(1), (std::vector<std::string>{kRxmNormal, kRxmNormal, kRxmNormal}));
  NMEA_DOUBLES().Clear();

  // With a fix: nothing at start-up, high sensitivity once afterwards, then nothing at all.
  Fix(true);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, TRUE, 1);
  EXPECT_TRUE(Sent(1).empty());
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  // Losing the fix after the switch does not bring normal acquisition back: the three calls from
  // the first FALSE one onwards yield a single command.
  Fix(false);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  EXPECT_EQ(Sent(1), (std::vector<std::string>{kRxmHigh}));

  // A fix needs both items valid.
  Set("IGSM", 3);
  Set("IPFI", 0);
  EXPECT_FALSE(T_NMEA_bHasFix());
  // The value 2 counts as a fix as well as 1, so the item must not be compared with 1 alone.
  Set("IPFI", 2);
  EXPECT_TRUE(T_NMEA_bHasFix());
}

TEST_F(NmeaConfig, RateSetChoice) {
  internal->eGPSType = GPS_TYPE_UBLOX;
  // With the course flag on, the internal receiver would be set up at every request, and the check
  // that a repeated set sends nothing would fail.
  internal->bCalculateCOG = FALSE;
  // A complete set-up is 2 read requests + 6 sentence rates + 3 frames = 11 messages. The count
  // runs from the last Clear(), so the record has to be emptied before each use.
  auto ublox = [] { return static_cast<int>(Sent(1).size()) == 11; };

  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(DIAGNOSTIC_GPS_CARTOGRAPHY));
  EXPECT_EQ(internal->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  EXPECT_TRUE(ublox());
  NMEA_DOUBLES().Clear();
  // The same set again: nothing.
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(DIAGNOSTIC_GPS_CARTOGRAPHY));
  EXPECT_TRUE(Sent(1).empty());
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(IN_LINE_TEST_LAYER));
  EXPECT_EQ(internal->eSentenceRate, NMEA_SENTENCE_RATE_TEST);
  // Layer 7 stands for any view that is neither the diagnostic nor the in-line test one; such
  // views get the chart set.
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  EXPECT_EQ(internal->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
  NMEA_DOUBLES().Clear();

  // A network destination asking for diagnostic data of this source (its request sets the
  // receiver up at once: the set is put back to the chart's to see the choice again).
  NMEA_DOUBLES_vServe({ID_INTERNAL_GPS});
  NMEA_DOUBLES_vWantDiag(ID_INTERNAL_GPS);
  ASSERT_TRUE(T_NMEA_bDestinationWantsDiag(ID_INTERNAL_GPS));
  internal->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  EXPECT_EQ(internal->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  T_NMEA_vResetNetwork();  // the destination gone
  NMEA_DOUBLES().Clear();

  // The internal receiver that computes its course is configured at every request until its
  // first velocity message.
  internal->bCalculateCOG = TRUE;
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  // Two requests for the same view give two full set-ups, 2 x 11 = 22. Once the velocity flag is
  // set, the third adds nothing, where it would otherwise reach 33.
  EXPECT_EQ(Sent(1).size(), 22u);
  internal->bReceivedVELNED = TRUE;
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  EXPECT_EQ(Sent(1).size(), 22u);

  // Plain NMEA and disconnected receivers are left alone.
  NMEA_DOUBLES().Clear();
  for (GPS_TYPE type : {GPS_TYPE_LEGACY, GPS_TYPE_DISCONNECTED, GPS_TYPE_TESEOII}) {
    external->eGPSType = type;
    // Starting from the unknown set makes the diagnostic view a real change, so the silence is due
    // to the receiver type and not to an unchanged set.
    external->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
    T_NMEA_vSetupSentences(external, static_cast<LAYER_ID>(DIAGNOSTIC_GPS_CARTOGRAPHY));
    EXPECT_TRUE(Sent(2).empty()) << type;
  }
}

TEST_F(NmeaConfig, NmeaOutputOnTheExternalPortAsksForTheDiagnosticSetInEveryView) {
  Set("SNOE", TRUE);
  external->eGPSType = GPS_TYPE_UBLOX;
  T_NMEA_vSetupSentences(external, static_cast<LAYER_ID>(7));
  EXPECT_EQ(external->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  internal->eGPSType = GPS_TYPE_UBLOX;
  T_NMEA_vSetupSentences(internal, static_cast<LAYER_ID>(7));
  // The same view and the same output setting leave the internal port at the chart set: the output
  // setting acts on the external port alone.
  EXPECT_EQ(internal->eSentenceRate, NMEA_SENTENCE_RATE_CHART);

  // A heading sensor on the external port keeps the mode of its view.
  NMEA_DOUBLES().Clear();
  external->eGPSType = GPS_TYPE_COMPASS;
  // Puts the port back to an unset state, so that the request is not taken for a repetition.
  external->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  T_NMEA_vSetupSentences(external, static_cast<LAYER_ID>(7));
  void* m = L_MBOX_Receive(M_NMEA);
  ASSERT_NE(m, nullptr);
  // The mode arrives as a mail to the task's own mailbox, not on the wire. "SNOE" is still on, yet
  // view 7 gives the normal mode, where a u-blox receiver on this port got the diagnostic set.
  EXPECT_EQ(static_cast<GENERIC_MESSAGE*>(m)->Cmd, CMD_ID_COMPASS_MODE_CMD);
  EXPECT_EQ(static_cast<COMPASS_MSG*>(m)->s32CompassCmd, COMPASS_NORMAL_MODE);
  H_MEMORY_vDumpMail(m);
  external->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  T_NMEA_vSetupSentences(external, static_cast<LAYER_ID>(DIAGNOSTIC_GPS_CARTOGRAPHY));
  m = L_MBOX_Receive(M_NMEA);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<COMPASS_MSG*>(m)->s32CompassCmd, COMPASS_DIAG_MODE);
  H_MEMORY_vDumpMail(m);
  EXPECT_TRUE(Sent(2).empty()) << "a heading sensor's mode command is sent by its own handler";
}

TEST_F(NmeaConfig, SirfStyleSentenceRates) {
  auto rates = [](std::vector<int> r) {
    // The message numbers in the order they are sent; r[i] belongs to numbers[i]. The first entry
    // with rate 1 becomes "$PSRF103,04,00,01,01" plus its checksum.
    const int numbers[] = {4, 0, 3, 2, 5, 1, 7};
    std::vector<std::string> out;
    for (int i = 0; i < 7; i++) {
      char body[40];
      snprintf(body, sizeof(body), "$PSRF103,%02d,00,%02d,01", numbers[i], r[i]);
      out.push_back(Checked(body));
    }
    return out;
  };
  struct Case {
    NMEA_SENTENCE_RATE rate;
    bool fix;
    U32 state;
    // In the diagnostic set a fix multiplies each rate by five, from 1, 1, 2, 2 to 5, 5, 10, 10.
    // In the last row, state 9 overrides the stored chart set with the test rates.
    std::vector<int> expected;
  } cases[] = {
      {NMEA_SENTENCE_RATE_DIAG, false, 4, {1, 1, 2, 2, 0, 0, 1}},
      {NMEA_SENTENCE_RATE_DIAG, true, 4, {5, 5, 10, 10, 0, 0, 5}},
      {NMEA_SENTENCE_RATE_TEST, false, 4, {5, 5, 5, 10, 0, 0, 5}},
      {NMEA_SENTENCE_RATE_CHART, true, 4, {1, 5, 0, 0, 0, 0, 0}},
      {NMEA_SENTENCE_RATE_UNKNOWN, false, 4, {1, 5, 0, 0, 0, 0, 0}},
      {NMEA_SENTENCE_RATE_CHART, false, 9, {5, 5, 5, 10, 0, 0, 5}},  // in-line test
  };
  for (const Case& c : cases) {
    Fix(c.fix);
    T_NMEA_vSetSystemState(c.state);
    internal->eSentenceRate = c.rate;
    T_NMEA_vSetupNavmanSentences(internal);
    EXPECT_EQ(Sent(1), rates(c.expected)) << "rate set " << c.rate << " fix " << c.fix << " state " << c.state;
    NMEA_DOUBLES().Clear();
  }
  // Leaves the in-line test state of the last case, which would otherwise override the rates of
  // the external port as well.
  T_NMEA_vSetSystemState(4);
  // The external port with NMEA output on: the rates for a fix, fix or not.
  Fix(false);
  Set("SNOE", TRUE);
  // The port holds the chart set and there is no fix, yet the expected row is the diagnostic one
  // for a fix, so both inputs are overridden.
  external->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  T_NMEA_vSetupNavmanSentences(external);
  EXPECT_EQ(Sent(2), rates({5, 5, 10, 10, 0, 0, 5}));
}

TEST_F(NmeaConfig, SirfStyleInitialisationAndBinarySteps) {
  internal->eGPSType = GPS_TYPE_NAVMAN;
  internal->eSentenceRate = NMEA_SENTENCE_RATE_CHART;  // the set-up in between sends nothing
  T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_COLD, internal);
  T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_FACTORY, internal);
  T_NMEA_vTransmitNavmanInitialization(NMEA_RESET_HOT, internal);
  // Cold and factory resets send a restart command first, a hot one does not: 2 + 2 + 1 = 5
  // commands. The restarts differ in their last digit, and '4' XOR '8' is 0C, which turns checksum
  // 10 into 1C.
  EXPECT_EQ(Sent(1), (std::vector<std::string>{Line("$PSRF101,0,0,0,0,0,0,12,4*10"), Line("$PSRF103,00,6,00,0*23"),
                                               Line("$PSRF101,0,0,0,0,0,0,12,8*1C"), Line("$PSRF103,00,6,00,0*23"),
                                               Line("$PSRF103,00,6,00,0*23")}));
  EXPECT_EQ(Sleeps(), (std::vector<U32>{100, 100, 100, 100, 100}));
  NMEA_DOUBLES().Clear();

  // Each binary step waits for the transmit queue to empty (here at the third pause), then
  // 100 ms more.
  {
    std::lock_guard<std::mutex> guard(NMEA_DOUBLES().lock);
    NMEA_DOUBLES().bQueueTransmissions = true;
    // The queue empties at the third pause, so the step takes three waiting pauses and one final
    // one, four of 100 ms in all.
    NMEA_DOUBLES().drainAtSleep = 3;
  }
  T_NMEA_vNavmanSwitchToBinary(external->pSerialInfo);
  EXPECT_EQ(Sent(2), (std::vector<std::string>{Line("$PSRF100,0,38400,8,1,0*3C")}));
  EXPECT_EQ(Sleeps(), (std::vector<U32>{100, 100, 100, 100}));
  EXPECT_EQ(L_QUEUE_Inquire(external->pSerialInfo->TxDataQueue), 0);
  NMEA_DOUBLES().Clear();
  T_NMEA_vNavmanSendDgpsSource(external->pSerialInfo);
  T_NMEA_vNavmanSwitchToNmea(external->pSerialInfo);
  EXPECT_EQ(Sent(2), (std::vector<std::string>{kSirfDgps, kSirfToNmea}));
  // One pause for each of the two steps: nothing is waiting in the queue now, so just the closing
  // 100 ms remain.
  EXPECT_EQ(Sleeps(), (std::vector<U32>{100, 100}));
}

TEST_F(NmeaConfig, FramersRefuseWhatDoesNotFit) {
  // Zeroed and one byte too short: both framers add 8 bytes to the payload, so 3 bytes need 11.
  // The zeros let the test see that a refused call has not even written the first sync byte.
  U8 frame[10] = {};
  const U8 payload[3] = {1, 2, 3};
  EXPECT_EQ(T_NMEA_nUbxFrame(0x06, 0x01, payload, 3, frame, 10), 0u);
  EXPECT_EQ(frame[0], 0) << "nothing written";
  U8 big[11];
  EXPECT_EQ(T_NMEA_nUbxFrame(0x06, 0x01, payload, 3, big, 11), 11u);
  // The explicit length keeps the comparison from ending at the zero byte in the length field. The
  // sums over 06 01 03 00 01 02 03 end at 10 and 49.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big), 11),
            Bytes({0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x01, 0x02, 0x03, 0x10, 0x49}));
  EXPECT_EQ(T_NMEA_nSirfFrame(payload, 3, frame, 10), 0u);
  EXPECT_EQ(T_NMEA_nSirfFrame(payload, 3, big, 11), 11u);
  // The same payload in the other framing: length 0003 and sum 1 + 2 + 3 = 0006, both high byte
  // first.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(big), 11),
            Bytes({0xA0, 0xA2, 0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x06, 0xB0, 0xB3}));
}

}  // namespace
