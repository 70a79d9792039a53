// The framer of a serial NMEA port: sentences, UBX and SiRF frames, their limits and the items
// the binary frames write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_queue.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "support/nmea_doubles.h"
#include "support/nmea_frames.h"
#include "support/service_fixture.h"

namespace {

// Holds copies of one frame event, so a test can compare it after the receive call that raised it
// has returned. The port calls Observe, Observe appends to g_events, and Reasons or the tests read
// from there.
struct Event {
  T_NMEA_FRAME_EVENT_KIND kind;
  std::string name;
  bool checked;
  std::string reason;
  U32 wrote;
};
std::vector<Event> g_events;

// The event's name and reason are copied into strings because the pointers are known to be good
// only during the callback. A frame without a reason gets "", so building the string never reads a
// null pointer.
void Observe(const NMEA_PORT_INFO*, const T_NMEA_FRAME_EVENT* e) {
  g_events.push_back({e->eKind, e->acName, e->bChecked != 0, e->pcReason != nullptr ? e->pcReason : "", e->u32Wrote});
}

class NmeaReceive : public ::testing::Test {
 protected:
  NMEA_PORT_INFO* port = nullptr;
  // The store is set up and "SCCG" written before the port is created. CourseFromVelocity relies
  // on the port computing courses and never sets bCalculateCOG to TRUE itself, so keep that write
  // ahead of T_NMEA_pInitPortInfo.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_NMEA_vReset();
    NMEA_DOUBLES_vInstall();
    H_DATABASE_bUpdateEverythingBoolean(FCID("SCCG"), TRUE, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_NMEA_vSetSystemState(3);
    port = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    ASSERT_NE(port, nullptr);
    // Every sentence the parser takes from a serial port goes first to the network destinations
    // of the port's source: one asks for each receiver's.
    NMEA_DOUBLES_vServe({ID_INTERNAL_GPS, ID_EXTERNAL_GPS});
    // The queues outlive a single test. Bytes left by an earlier one would be framed ahead of this
    // test's input, and would change the counts taken from the receive queue.
    L_QUEUE_Purge(Q_RECEIVE_UART1);
    L_QUEUE_Purge(Q_TRANSMIT_UART1);
    g_events.clear();
    T_NMEA_vSetFrameObserver(Observe);
  }
  // The observer goes first, so nothing done by the later steps can add events to g_events.
  void TearDown() override {
    T_NMEA_vSetFrameObserver(nullptr);
    NMEA_DOUBLES_vRemove();
    T_NMEA_vReset();
  }
  static void Queue(const std::string& bytes) {
    for (char c : bytes) {
      // The cast to U8 keeps the high byte of the element zero. Where char is signed, 0xB5 would
      // otherwise widen to 0xFFB5, and set bits up there are what
      // ErrorBitsSimulationAndPointOfSale uses to make a character bad.
      const U16 element = static_cast<U8>(c);
      // A failing ASSERT leaves only this helper, not the test that called it: the test goes on
      // with the bytes queued so far.
      ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &element), lsSUCCESS);
    }
  }
  static void Queue(const NmeaBytes& bytes) { Queue(NMEA_FRAMES_Text(bytes)); }
  // Runs the handler once. One call takes at most twelve counted frames, so longer input leaves
  // bytes in the queue and needs further calls.
  void Receive(const std::string& bytes) {
    Queue(bytes);
    T_NMEA_vHandleReceive(FALSE, port);
  }
  void Receive(const NmeaBytes& bytes) { Receive(NMEA_FRAMES_Text(bytes)); }
  // The sentences the parser took, as it served them on (the texts of binary frames, which end
  // in CR LF, are left out).
  static std::vector<std::string> Parsed() {
    std::vector<std::string> texts;
    for (const auto& p : NMEA_DOUBLES().network) {
      // The size test comes first because size() - 2 would wrap around for a text of fewer than
      // two characters, and compare would then throw.
      if (p.first.size() < 2 || p.first.compare(p.first.size() - 2, 2, "\r\n") != 0) texts.push_back(p.first);
    }
    return texts;
  }
  // Whether the receiver's detection took the frames of this call as its receiver's.
  bool Heard(const std::string& bytes) {
    // The mark is taken away before the bytes go in, so the result speaks for this call alone and
    // not for frames heard earlier.
    NMEA_DOUBLES_vMarkUnheard(port);
    Receive(bytes);
    return NMEA_DOUBLES_bHeard(port);
  }
  bool Heard(const NmeaBytes& bytes) { return Heard(NMEA_FRAMES_Text(bytes)); }
  static std::vector<std::string> Reasons() {
    std::vector<std::string> reasons;
    for (const Event& e : g_events) {
      // Good frames are passed over, so an empty result means that no frame was refused, not that
      // none arrived.
      if (e.kind == T_NMEA_FRAME_BAD) reasons.push_back(e.reason);
    }
    return reasons;
  }
  // The array reference accepts only a literal of four characters and its end, so an id of another
  // length does not compile. A missing item fails the expectation but lets the test run on.
  static float Item(const char (&id)[5], U32* pTimeOut = nullptr) {
    float value = -1.0f;
    DB_ATTRIBUTES attributes{};
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &value, nullptr, &attributes)) << id;
    if (pTimeOut != nullptr) *pTimeOut = attributes.u32TimeOut;
    return value;
  }
};

// Kept without "$", "*" and checksum, since the checksum is the XOR of exactly these characters:
// 0x47.
const std::string kGGA = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";

TEST_F(NmeaReceive, FramesWrittenByTheTestsMatchHandWrittenBytes) {
  // A well-known sentence and its checksum, the UBX acknowledgement of CFG-OTP and a SiRF frame.
  EXPECT_EQ(NMEA_FRAMES_Sentence(kGGA), "$" + kGGA + "*47\r\n");
  // The UBX length is sent low byte first, 02 00. The two check bytes are running sums from the
  // class to the last payload byte: 05 01 02 00 06 41 adds up to 0x4F, and the sums of those sums
  // to 0x78.
  EXPECT_EQ(NMEA_FRAMES_Ubx(0x05, 0x01, {0x06, 0x41}), (NmeaBytes{0xB5, 0x62, 0x05, 0x01, 0x02, 0x00, 0x06, 0x41, 0x4F, 0x78}));
  // SiRF sends its length and its sum high byte first: two payload bytes give 00 02, and 0x02 +
  // 0x03 gives 00 05.
  EXPECT_EQ(NMEA_FRAMES_Sirf({0x02, 0x03}), (NmeaBytes{0xA0, 0xA2, 0x00, 0x02, 0x02, 0x03, 0x00, 0x05, 0xB0, 0xB3}));
}

// Each input yields the texts parsed and the reasons for refusals. A sentence without "*" is taken
// unchecked, hex digits may be lower case, and a "$" inside a sentence drops the part before it as
// "restart". Noise ahead of a start character raises no event, and the last case shows that a
// checked sentence is complete at its second hex digit, without a line end.
TEST_F(NmeaReceive, SentencesAreCheckedAndFramed) {
  struct Case {
    std::string input;
    std::vector<std::string> parsed;
    std::vector<std::string> reasons;
  } cases[] = {
      {"$" + kGGA + "*47\r\n", {kGGA + "*47"}, {}},
      {"$" + kGGA + "*48\r\n", {}, {"checksum"}},
      {"$" + kGGA + "*4G\r\n", {}, {"hex"}},
      {"$" + kGGA + "\r\n", {kGGA}, {}},
      {"$GPGLL,1*4d\r\n", {"GPGLL,1*4d"}, {}},
      {"!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n", {"AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26"}, {}},
      {"$GPGG$" + kGGA + "*47\n", {kGGA + "*47"}, {"restart"}},
      {"noise\xff\n$" + kGGA + "*47", {kGGA + "*47"}, {}},
  };
  for (const Case& c : cases) {
    // Both records are emptied for each case, as the port itself carries on from one case to the
    // next.
    NMEA_DOUBLES().Clear();
    g_events.clear();
    Receive(c.input);
    EXPECT_EQ(Parsed(), c.parsed) << c.input;
    EXPECT_EQ(Reasons(), c.reasons) << c.input;
    for (const auto& p : NMEA_DOUBLES().network) EXPECT_EQ(p.second, ID_INTERNAL_GPS);
  }
  // The expected checksums in the table are confirmed through the frame writer too, once with
  // lower-case digits and once with "!" as the start.
  EXPECT_EQ(NMEA_FRAMES_Sentence("GPGLL,1", '$', true), "$GPGLL,1*4d\r\n");
  EXPECT_EQ(NMEA_FRAMES_Sentence("AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", '!'),
            "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n");
}

// The limit is 149 characters after the "$", with "*hh" counted in. 146 + 3 = 149 fits and 147 + 3
// = 150 does not; without a checksum, 149 fits and 150 does not. An overlong sentence is dropped
// and never handed on cut short.
TEST_F(NmeaReceive, SentenceLengthsAtTheBufferEdgeAreParsedWholeOrDroppedWhole) {
  struct Case {
    int length;
    bool checked;
    bool parsed;
  } cases[] = {{146, true, true}, {147, true, false}, {149, false, true}, {150, false, false}};
  for (const Case& c : cases) {
    NMEA_DOUBLES().Clear();
    g_events.clear();
    const std::string text(c.length, 'A');
    Receive(c.checked ? NMEA_FRAMES_Sentence(text) : "$" + text + "\r\n");
    const std::vector<std::string> parsed = Parsed();
    ASSERT_EQ(parsed.size(), c.parsed ? 1u : 0u) << c.length;
    if (c.parsed) {
      EXPECT_EQ(parsed[0].substr(0, c.length), text) << c.length;
      // The parser is given the "*hh" along with the text, which accounts for the three extra
      // characters of a checked sentence.
      EXPECT_EQ(parsed[0].size(), static_cast<size_t>(c.length + (c.checked ? 3 : 0)));
    }
    EXPECT_EQ(Reasons(), c.parsed ? std::vector<std::string>{} : std::vector<std::string>{"overlong"}) << c.length;
  }
}

TEST_F(NmeaReceive, TwelveCountedFramesPerCall) {
  std::string input;
  for (int i = 0; i < 11; i++) input += NMEA_FRAMES_Sentence("GPZDA," + std::to_string(i));
  NmeaBytes badSirf = NMEA_FRAMES_Sirf({0x02, 0x03});
  // Byte 7 is the low byte of the sum, after two start bytes, two length bytes, two payload bytes
  // and the sum's high byte. It changes from 05 to 04.
  badSirf[7] ^= 1;  // a wrong sum still counts
  input += NMEA_FRAMES_Text(badSirf);
  // Eleven sentences and the bad SiRF frame make twelve, so this one has to wait for the second
  // call.
  input += NMEA_FRAMES_Sentence("GPZDA,last");
  Receive(input);
  EXPECT_EQ(Parsed().size(), 11u);
  EXPECT_EQ(Reasons(), std::vector<std::string>{"checksum"});
  EXPECT_GT(L_QUEUE_Inquire(Q_RECEIVE_UART1), 0);
  T_NMEA_vHandleReceive(FALSE, port);
  ASSERT_EQ(Parsed().size(), 12u);
  // "$GPZDA,last*" is 12 characters long, so the two checksum digits begin at index 12.
  EXPECT_EQ(Parsed().back(), "GPZDA,last*" + NMEA_FRAMES_Sentence("GPZDA,last").substr(12, 2));
  // Thirteen sentences: twelve in the first call.
  NMEA_DOUBLES().Clear();
  std::string thirteen;
  for (int i = 0; i < 13; i++) thirteen += NMEA_FRAMES_Sentence("GPZDA," + std::to_string(i));
  Receive(thirteen);
  EXPECT_EQ(Parsed().size(), 12u);
  T_NMEA_vHandleReceive(FALSE, port);
  EXPECT_EQ(Parsed().size(), 13u);
}

TEST_F(NmeaReceive, ErrorBitsSimulationAndPointOfSale) {
  Queue("$GPGGA,1");
  // The low byte is a plain "2" that would fit the sentence, so only the bits above it can be the
  // cause of the refusal.
  const U16 bad = 0x0F00 | '2';
  ASSERT_EQ(L_QUEUE_Put(Q_RECEIVE_UART1, &bad), lsSUCCESS);
  // The rest of the broken sentence arrives while the framer is already waiting for a start
  // character, which is why there is one reason and not several.
  Queue("*00\r\n");
  T_NMEA_vHandleReceive(FALSE, port);
  EXPECT_TRUE(Parsed().empty());
  EXPECT_EQ(Reasons(), std::vector<std::string>{"errorbits"});
  EXPECT_EQ(port->pRxParseInfo->eReceiveState, WAITING_DOLLAR);
  // Simulation: only marked as received.
  T_NMEA_vSetSystemState(4);
  // Cleared first, so that finding it set afterwards proves this call did it.
  port->bSentenceReceived = FALSE;
  Queue(NMEA_FRAMES_Sentence(kGGA));
  T_NMEA_vHandleReceive(TRUE, port);
  EXPECT_TRUE(Parsed().empty());
  EXPECT_TRUE(port->bSentenceReceived);
  // Point of sale: discarded before framing.
  T_NMEA_vSetSystemState(6);
  // Cleared so the check below can tell that discarded bytes do not count as received data either.
  port->bDataReceived = FALSE;
  g_events.clear();
  Queue(NMEA_FRAMES_Sentence(kGGA));
  T_NMEA_vHandleReceive(TRUE, port);
  EXPECT_EQ(L_QUEUE_Inquire(Q_RECEIVE_UART1), 0);
  EXPECT_TRUE(g_events.empty());
  EXPECT_FALSE(port->bDataReceived);
  EXPECT_TRUE(Parsed().empty());
}

TEST_F(NmeaReceive, PositionAccuracyWritesTheErrorAndTellsTheNetwork) {
  port->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
  // 2500 is in millimetres and the item in metres, hence 2.5.
  EXPECT_TRUE(Heard(NMEA_FRAMES_UbxPosLLH(2500)));
  U32 u32TimeOut = 0;
  EXPECT_FLOAT_EQ(Item("IEPE", &u32TimeOut), 2.5f);
  EXPECT_EQ(u32TimeOut, 4u);
  EXPECT_FLOAT_EQ(port->fPositionError, 2.5f);
  // Written at the port's writer priority: a weaker writer is refused.
  EXPECT_TRUE(H_DATABASE_bUpdateValueFloat(FCID("IEPE"), 9.0f, P_NETWORK_GPS));
  ASSERT_EQ(NMEA_DOUBLES().network.size(), 1u);
  // The text carries no "$" and ends in CR LF. Parsed uses that ending to leave such texts out.
  EXPECT_EQ(NMEA_DOUBLES().network[0].first, "PUBXEPE,2.500000*7A\r\n");
  EXPECT_EQ(NMEA_DOUBLES().network[0].second, ID_INTERNAL_GPS);
  ASSERT_EQ(g_events.back().kind, T_NMEA_FRAME_OK);
  EXPECT_EQ(g_events.back().name, "UBX-01-02");
  // An exact match: the frame wrote this item and no other.
  EXPECT_EQ(g_events.back().wrote, T_NMEA_WROTE_IEPE);
}

// A frame with a correct checksum but too little payload must not be decoded, or the missing
// fields would be read from whatever the previous frame left in the buffer. It still counts as
// heard, unlike a frame with a wrong checksum.
TEST_F(NmeaReceive, ShortBinaryFramesLeaveTheItemsUntouched) {
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), 7.5f, P_NORMAL, D_DISTANCE, nullptr, 4);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 99.0f, P_NORMAL, D_HEADING, nullptr, 4);
  // The receiver was still heard: the GPS-detected handling ran for every frame.
  int heard = 0;
  heard += Heard(NMEA_FRAMES_UbxPosLLH(2500));  // a good frame leaves its bytes in the buffer first
  // The good frame has just written 2.5 to "IEPE", so the known value is put back before the short
  // frames arrive.
  H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), 7.5f, P_NORMAL, D_DISTANCE, nullptr, 4);
  NmeaBytes velned(NMEA_FRAMES_UbxVelNED(100, 100, 0));
  // The payload starts at byte 6, after two sync bytes, class, id and two length bytes. Cutting it
  // at 32 bytes takes off the course accuracy at its end; the frame is then built again so that
  // its length and checksum are right.
  NmeaBytes shortVelned = NMEA_FRAMES_Ubx(0x01, 0x12, NmeaBytes(velned.begin() + 6, velned.begin() + 6 + 32));
  NmeaBytes sirf(NMEA_FRAMES_Sirf41(1234));
  // A SiRF payload starts at byte 4, after two start bytes and two length bytes.
  NmeaBytes shortSirf = NMEA_FRAMES_Sirf(NmeaBytes(sirf.begin() + 4, sirf.begin() + 4 + 49));
  heard += Heard(NMEA_FRAMES_UbxPosLLH(9000, 20));
  heard += Heard(shortVelned);
  heard += Heard(shortSirf);
  // A 2.5 here would mean that the old buffer was read, and a 9.0 that the short frame itself was
  // decoded.
  EXPECT_FLOAT_EQ(Item("IEPE"), 7.5f);
  EXPECT_FLOAT_EQ(Item("IHDG"), 99.0f);
  EXPECT_EQ(heard, 4);
  EXPECT_EQ(g_events.back().wrote, 0u);
}

// The rows build on each other through the stored course, so their order matters. In the third,
// the course goes from 270 towards 0 the short way, +90, and an eighth of that gives 281.25. In
// the fourth, the port remembers the new course 0 while the item stays at 281.25.
TEST_F(NmeaReceive, CourseFromVelocity) {
  port->GPSWritePriority = P_SELECTED_GPS_OVERRIDE;
  struct Case {
    S32 north, east;
    U32 accuracy;
    float ihdg;
    float last;
  } cases[] = {
      {100, 100, 100000, 45.0f, 45.0f},
      {0, -200, 100000, 270.0f, 270.0f},
      {150, 0, 40000000, 281.25f, 281.25f},  // accuracy above 360 degrees: smoothed by 8
      {20, 0, 100000, 281.25f, 0.0f},        // factor 1, too slow: the stored course again
  };
  for (const Case& c : cases) {
    Receive(NMEA_FRAMES_UbxVelNED(c.north, c.east, c.accuracy));
    EXPECT_NEAR(Item("IHDG"), c.ihdg, 1e-3) << c.north << " " << c.east;
    EXPECT_NEAR(port->fLastCOG, c.last, 1e-3) << c.north << " " << c.east;
  }
  EXPECT_TRUE(port->bReceivedVELNED);
  // Written at the source's own priority (7), not the port's chosen one (3).
  EXPECT_TRUE(H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 1.0f, P_REMOTE_EXTERNAL_GPS));
  EXPECT_FALSE(H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 1.0f, P_INTERNAL_GPS));
  // The smoothing factors.
  int factor = 0;
  // The arguments after the old course are north, east and accuracy. Going from 90 to 0 is a turn
  // of -90, and -90 / 32 = -2.8125 leaves 87.1875.
  EXPECT_NEAR(T_NMEA_fCourseFromVelocity(90.0f, 5, 0, 0, &factor), 87.1875f, 1e-3);
  EXPECT_EQ(factor, 32);
  EXPECT_NEAR(T_NMEA_fCourseFromVelocity(90.0f, 20, 0, 0, &factor), 0.0f, 1e-3);
  EXPECT_EQ(factor, 1);
  // The turn crosses north: from 350 to 0 is +10, an eighth of it is 1.25, and the result is
  // 351.25 rather than a swing back through 180. The accuracy is one step above 360 degrees, in
  // units of 1e-5 degree.
  EXPECT_NEAR(T_NMEA_fCourseFromVelocity(350.0f, 150, 0, 36000001, &factor), 351.25f, 1e-3);
  EXPECT_EQ(factor, 8);
  // At this speed no course is worked out at all: the old one comes back unchanged and the factor
  // is -1.
  EXPECT_NEAR(T_NMEA_fCourseFromVelocity(12.0f, 0, 1, 0, &factor), 12.0f, 1e-6);
  EXPECT_EQ(factor, -1);
  // Without "SCCG" the port computes no course.
  port->bCalculateCOG = FALSE;
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 3.0f, P_HIGHEST, D_HEADING, nullptr, 4);
  Receive(NMEA_FRAMES_UbxVelNED(100, 0, 0));
  EXPECT_FLOAT_EQ(Item("IHDG"), 3.0f);
}

TEST_F(NmeaReceive, UbxOfOtherClassesOrIdsIsIgnored) {
  NMEA_DOUBLES_vMarkUnheard(port);
  // Each of the three frames fails at a different point, so the order of the reasons below follows
  // the order of these calls.
  Receive(NMEA_FRAMES_Ubx(0x05, 0x02, {1, 2}));
  Receive(NMEA_FRAMES_Ubx(0x01, 0x07, {1, 2}));
  Receive(NmeaBytes{0xB5, 0x63, 0x01, 0x02});
  EXPECT_FALSE(NMEA_DOUBLES_bHeard(port));
  T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);  // a fresh receive state
  EXPECT_EQ(Reasons(), (std::vector<std::string>{"class", "id", "sync"}));
  NmeaBytes badCheck = NMEA_FRAMES_UbxPosLLH(1);
  // One flipped bit in the last check byte is enough for the frame to be refused and the receiver
  // not to count as heard.
  badCheck.back() ^= 0x10;
  EXPECT_FALSE(Heard(badCheck));
  EXPECT_EQ(Reasons().back(), "checksum");
}

TEST_F(NmeaReceive, SirfFrames) {
  EXPECT_TRUE(Heard(NMEA_FRAMES_Sirf41(1234)));
  // The SiRF error is in hundredths: 1234 / 100 = 12.34.
  EXPECT_NEAR(Item("IEPE"), 12.34f, 1e-4);
  EXPECT_TRUE(port->bBinaryMsgReceived);
  EXPECT_TRUE(NMEA_DOUBLES().sent.empty());
  EXPECT_EQ(g_events.back().name, "SIRF-41");
  // Any other message: the receiver is switched to NMEA on the port's channel.
  EXPECT_TRUE(Heard(NMEA_FRAMES_Sirf({0x02, 0x00, 0x01})));
  // The length 0x0018 stands for 24 payload bytes, from 0x81 to the 0x00 ahead of the sum. Those
  // add up to 0x0127, and with the start, length, sum and end bytes the frame is 32 bytes long.
  const NmeaBytes expected = {0xA0, 0xA2, 0x00, 0x18, 0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01,
                              0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x96, 0x00, 0x01, 0x27, 0xB0, 0xB3};
  EXPECT_EQ(NMEA_DOUBLES().SentOn(1), NMEA_FRAMES_Text(expected));
  // The transmit double leaves nothing in the queue here, so only the final 100 ms wait takes
  // place.
  EXPECT_EQ(NMEA_DOUBLES().sleeps, std::vector<U32>{100});
  // The task waits in 100 ms steps until the UART task emptied the transmit queue, then 100 ms
  // more; a queue that never empties holds it 5 s at most.
  struct Wait {
    size_t drainAt;
    size_t sleeps;
  } waits[] = {{3, 4}, {0, 51}};
  for (const Wait& w : waits) {
    NMEA_DOUBLES().sleeps.clear();
    NMEA_DOUBLES().bQueueTransmissions = true;
    NMEA_DOUBLES().drainAtSleep = w.drainAt;
    Receive(NMEA_FRAMES_Sirf({0x02, 0x00, 0x01}));
    EXPECT_EQ(NMEA_DOUBLES().sleeps, std::vector<U32>(w.sleeps, 100)) << w.drainAt;
    // After the second case the frame is still in the queue and has to be taken out by hand.
    L_QUEUE_Purge(Q_TRANSMIT_UART1);
  }
  U8 frame[T_NMEA_SIRF_SWITCH_SIZE];
  T_NMEA_vBuildSirfSwitchFrame(frame);
  EXPECT_EQ(NmeaBytes(frame, frame + sizeof(frame)), expected);
  // Lengths: 144 payload bytes fit the buffer, 145 do not.
  g_events.clear();
  // Every payload byte is 41, so the message id is 41 too and the accepted frame does not set off
  // the switch to NMEA.
  Receive(NMEA_FRAMES_Sirf(NmeaBytes(144, 41)));
  Receive(NMEA_FRAMES_Sirf(NmeaBytes(145, 41)));
  EXPECT_EQ(Reasons(), std::vector<std::string>{"overlong"});
}

// Each byte becomes two hex digits and a space. The 150-byte frame would need 450 characters and
// is cut to 411, which is 137 whole bytes; the 38-byte frame would need 114 and is cut to 99,
// which is 33. Neither text ends in half a byte.
TEST_F(NmeaReceive, EfuseAnswersAreKeptAsTextCutAtWholeBytes) {
  const NmeaBytes otp = NMEA_FRAMES_Ubx(0x06, 0x41, NmeaBytes(142, 0xAB));  // 150 bytes
  Receive(otp);
  const std::string text = T_NMEA_pcEfuseOtpString();
  EXPECT_EQ(text.size(), 411u);
  EXPECT_EQ(text.substr(0, 18), "b5 62 06 41 8e 00 ");
  EXPECT_EQ(text.substr(405), "ab ab ");
  const NmeaBytes llc = NMEA_FRAMES_Ubx(0x0A, 0x0D, NmeaBytes(30, 0x01));  // 38 bytes
  Receive(llc);
  const std::string llcText = T_NMEA_pcEfuseLlcString();
  EXPECT_EQ(llcText.size(), 99u);
  EXPECT_EQ(llcText.substr(0, 12), "b5 62 0a 0d ");
  // One byte more than the buffer takes is dropped whole.
  g_events.clear();
  // 143 payload bytes and 8 of framing make 151, against the 150 accepted above.
  Receive(NMEA_FRAMES_Ubx(0x06, 0x41, NmeaBytes(143, 0xAB)));
  EXPECT_EQ(Reasons(), std::vector<std::string>{"overlong"});
}

TEST_F(NmeaReceive, ChecksumOfSentSentences) {
  char text[32] = "$DUVO153,5*XX";
  // The XOR of the characters between "$" and "*" is 0x26. It replaces the "XX", and CR LF is
  // added behind it.
  EXPECT_EQ(T_NMEA_u8AppendChecksum(text, sizeof(text)), 0x26);
  EXPECT_STREQ(text, "$DUVO153,5*26\r\n");
  // Without a "*" there is no place for the checksum, so the text is left alone and 0 is returned.
  char noStar[16] = "$GPGGA";
  EXPECT_EQ(T_NMEA_u8AppendChecksum(noStar, sizeof(noStar)), 0);
  EXPECT_STREQ(noStar, "$GPGGA");
  char tight[12] = "$PUBX,04*";  // no room for CR LF and the end
  // Nine characters, two digits, CR LF and the end need 14 bytes. With only 12 the text stays
  // exactly as it was, with no part of the ending written.
  T_NMEA_u8AppendChecksum(tight, 12);
  EXPECT_STREQ(tight, "$PUBX,04*");
}

}  // namespace
