// The AIS intake: sentences into the pool, fragments, refusals, order, removal, copies and
// collision values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ais/ais_manager.h"
#include "engine/ais_pool.h"
#include "support/ais_armour.h"

namespace {

using ais_manager::AISManager;

// Feeds NMEA sentences through one AISManager into one pool and lets the tests inspect the slots.
// The helpers build messages with the armour support code, cut them into sentences and hand them
// to Take, which passes them to ais_DecodeVDMWith. The manager holds the fragments of an
// unfinished message between calls, so the order of Take calls matters, and a test that needs a
// clean start must replace the manager as well as reset the pool. GoogleTest builds a new fixture
// for each test, so neither pool nor manager carries over from one to the next.
class AisIntake : public ::testing::Test {
 protected:
  // A fatal assertion here makes GoogleTest skip the test body, so no test goes on with a pool
  // that failed to initialise.
  void SetUp() override { ASSERT_EQ(ais_InitStruct(&pool), ENG_SUCCESS); }

  // Hands one sentence over as the NMEA task does (without "!").
  ERRORCODE Take(const std::string& sentence, U32 time = 1000) {
    // Both outputs are cleared first, so a value a test reads afterwards was written by this
    // sentence and is not left from the one before.
    count = number = 0;
    return ais_manager::ais_DecodeVDMWith(manager, &pool, &count, &number, AIS_ARMOUR_sBody(sentence).c_str(), time);
  }
  // Every sentence of a message; the result of the last.
  ERRORCODE TakeAll(const std::vector<std::string>& sentences, U32 time = 1000) {
    // An error from an earlier sentence is overwritten by the next result. Tests that care about a
    // particular fragment call Take for it directly. An empty list returns 0.
    ERRORCODE e = 0;
    for (const std::string& s : sentences) e = Take(s, time);
    return e;
  }
  // Builds a type 1 report in the raw units of the message: 15424800 / 600000 is 25.708 degrees
  // north, -48133200 / 600000 is 80.222 degrees west, 900 is a course of 90.0 degrees and the
  // default 55 is 5.5 knots. The position is the same for all vessels, so tests tell them apart by
  // MMSI, time and speed.
  ERRORCODE Position(U32 mmsi, U32 time = 1000, U32 sog = 55) {
    AIS_POSITION_A a;
    a.mmsi = mmsi;
    a.sog = sog;
    a.lat = 15424800;
    a.lon = -48133200;
    a.cog = 900;
    return TakeAll(AIS_ARMOUR_Sentences(AIS_ARMOUR_PositionA(a)), time);
  }
  // Returns the sentences without feeding them, so a test can lose, delay or check one of them. A
  // type 5 message has 424 bits, which is 71 armour characters, and comes out as two sentences
  // here.
  std::vector<std::string> StaticA(U32 mmsi, const std::string& name, int sequence = 3) {
    AIS_STATIC_A s;
    s.mmsi = mmsi;
    s.name = name;
    s.callSign = "WDC1234";
    s.destination = "KEY WEST";
    return AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticA(s), sequence, 'B');
  }
  // The name is not stored as plain char, hence the cast. It is read up to its terminator, so the
  // slot must have been initialised or filled before.
  std::string Name(UINT slot) const { return reinterpret_cast<const char*>(pool.TargetStruct[slot].aisInfo.Name); }

  AISPOOL pool;
  AISManager manager;
  U32 count = 0, number = 0;
};

TEST_F(AisIntake, FirstReportFillsSlotZero) {
  EXPECT_EQ(Position(366123456, 4242), ENG_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(number, 1u);
  ASSERT_EQ(pool.NumOfTargets, 1u);
  const ais_DeviceInfo& slot = pool.TargetStruct[0];
  EXPECT_EQ(slot.aisInfo.validTarget, 1);
  EXPECT_EQ(slot.aisInfo.MMSI, 366123456u);
  EXPECT_EQ(slot.ReceiveLastTime, 4242u);
  EXPECT_NEAR(slot.aisInfo.Latitude, 25.708, 1e-12);
  EXPECT_EQ(pool.TargetStruct[1].aisInfo.validTarget, 0);
  // The hand-made sentence of the same vessel through the intake of the program.
  char sentence[] = "AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0A";
  // The free entry takes the time by address and a modifiable sentence. It works on the same pool,
  // and the MMSI is the one already in slot 0, so the count stays 1 and the raw speed 123 shows up
  // as 12.3 knots.
  U32 time = 5000, c = 0, n = 0;
  EXPECT_EQ(ais_DecodeVDM(&pool, &c, &n, sentence, &time), ENG_SUCCESS);
  EXPECT_EQ(pool.NumOfTargets, 1u);
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 5000u);
  EXPECT_DOUBLE_EQ(pool.TargetStruct[0].aisInfo.Sog, 12.3);
}

TEST_F(AisIntake, OrderByMmsiAndUpdateInPlace) {
  ASSERT_EQ(Position(366000002, 100), ENG_SUCCESS);
  // The alarm state is set by hand, because a position report does not raise it. The two flags and
  // the text then serve as markers: the flags must travel with the vessel when slots shift, while
  // the text must stay where it is.
  pool.TargetStruct[0].bAisAlarmActive = TRUE;
  pool.TargetStruct[0].bAisAlarmCleared = TRUE;
  std::strcpy(pool.TargetStruct[0].sAlarmString, "slot zero");
  ASSERT_EQ(Position(366000002, 200, 77), ENG_SUCCESS);  // the same vessel: in place
  ASSERT_EQ(pool.NumOfTargets, 1u);
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 200u);
  EXPECT_DOUBLE_EQ(pool.TargetStruct[0].aisInfo.Sog, 7.7);
  EXPECT_EQ(pool.TargetStruct[0].bAisAlarmActive, TRUE);
  // The pool is kept in ascending MMSI order, so this report pushes 366000002 from slot 0 to slot
  // 1. Its time and alarm flags must move along, and the newcomer must not inherit the flags that
  // stood in slot 0.
  ASSERT_EQ(Position(366000001, 300), ENG_SUCCESS);  // smaller: before it
  ASSERT_EQ(pool.NumOfTargets, 2u);
  EXPECT_EQ(pool.TargetStruct[0].aisInfo.MMSI, 366000001u);
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 300u);
  EXPECT_EQ(pool.TargetStruct[0].bAisAlarmActive, FALSE);
  EXPECT_EQ(pool.TargetStruct[0].bAisAlarmCleared, FALSE);
  EXPECT_STREQ(pool.TargetStruct[0].sAlarmString, "slot zero");  // the text stays with the slot
  EXPECT_EQ(pool.TargetStruct[1].aisInfo.MMSI, 366000002u);
  EXPECT_EQ(pool.TargetStruct[1].ReceiveLastTime, 200u);
  EXPECT_EQ(pool.TargetStruct[1].bAisAlarmActive, TRUE);
  EXPECT_EQ(pool.TargetStruct[1].bAisAlarmCleared, TRUE);
  ASSERT_EQ(Position(366000003, 400), ENG_SUCCESS);  // larger: at the end
  EXPECT_EQ(pool.TargetStruct[2].aisInfo.MMSI, 366000003u);

  // Removing slot 0 of three.
  ais_RemoveTarget(&pool, 0);
  // Removal closes the gap: 366000002 moves from slot 1 to 0 and 366000003 from slot 2 to 1, with
  // their times, and the alarm flag goes along too. Slot indices held from before a removal
  // therefore no longer name the same vessel.
  ASSERT_EQ(pool.NumOfTargets, 2u);
  EXPECT_EQ(pool.TargetStruct[0].aisInfo.MMSI, 366000002u);
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 200u);
  EXPECT_EQ(pool.TargetStruct[0].bAisAlarmActive, TRUE);
  EXPECT_EQ(pool.TargetStruct[1].aisInfo.MMSI, 366000003u);
  EXPECT_EQ(pool.TargetStruct[1].ReceiveLastTime, 400u);
  EXPECT_EQ(pool.TargetStruct[2].aisInfo.validTarget, 0);  // the freed slot holds no vessel
  // With two vessels the used slots are 0 and 1, so index 2 is the first one refused although the
  // array goes on. A negative index is ignored in the same way.
  ais_RemoveTarget(&pool, 2);   // beyond the count: nothing
  ais_RemoveTarget(&pool, -1);
  EXPECT_EQ(pool.NumOfTargets, 2u);
}

// The leading "4" of the payload is message type 4, which the reader does not decode. The intake
// still reports success, so a caller cannot conclude from ENG_SUCCESS that a vessel was stored or
// updated. The comparison covers the whole structure byte by byte, not just the count.
TEST_F(AisIntake, UndecodedTypeChangesNothing) {
  ASSERT_EQ(Position(366000001), ENG_SUCCESS);
  AISPOOL before;
  ais_CopyData(&pool, &before);
  EXPECT_EQ(Take("!AIVDM,1,1,,A,403OHp0000000000000000000000,0*28"), ENG_SUCCESS);
  EXPECT_EQ(std::memcmp(&before, &pool, sizeof pool), 0);
}

// The first fragment is accepted but must leave the slot as it was, with time 10 and no name. The
// second completes the message, and its own time, 30, becomes the time of the vessel. Static data
// merges into the slot made by the position report, so the position flag is still set afterwards.
TEST_F(AisIntake, TwoFragmentStaticData) {
  ASSERT_EQ(Position(366123456, 10), ENG_SUCCESS);
  const std::vector<std::string> parts = StaticA(366123456, "GULF STREAM");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(Take(parts[0], 20), ENG_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(pool.TargetStruct[0].aisInfo.validityFlag[NAME_FLAG_INDEX], 0);
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 10u);
  EXPECT_EQ(Take(parts[1], 30), ENG_SUCCESS);
  EXPECT_EQ(number, 2u);
  EXPECT_EQ(pool.NumOfTargets, 1u);
  EXPECT_EQ(Name(0), "GULF STREAM");
  EXPECT_EQ(pool.TargetStruct[0].ReceiveLastTime, 30u);
  EXPECT_EQ(pool.TargetStruct[0].aisInfo.validityFlag[SHIPPOS_FLAG_INDEX], 1);
}

// Fragments join only in order, within one message.
TEST_F(AisIntake, FragmentsJoinOnlyTheirOwnMessage) {
  AIS_STATIC_A s;
  s.mmsi = 244650123;
  s.name = "NOORDZEE";
  s.callSign = "PD1234";
  U32 fill = 0;
  const std::string payload = AIS_ARMOUR_StaticA(s).sArmour(&fill);  // 71 characters
  // The same 71 characters are cut two ways: at most 36 per sentence gives 36 and 35, at most 24
  // gives 24, 24 and 23. The sequence numbers 1 and 2 keep the two sets apart, so a fragment of
  // one is foreign to the other.
  const auto two = AIS_ARMOUR_Sentences(payload, fill, 1, 'A', 36);
  const auto three = AIS_ARMOUR_Sentences(payload, fill, 2, 'A', 24);
  ASSERT_EQ(two.size(), 2u);
  ASSERT_EQ(three.size(), 3u);
  // "last" is the result of the final sentence of a row, and "targets" the number of vessels
  // stored after it. In "2/2 twice" the message is complete after the second sentence, so the
  // vessel stays in the pool although the repeated fragment is refused.
  const struct {
    const char* what;
    std::vector<std::string> sentences;
    ERRORCODE last;
    UINT targets;
  } cases[] = {
      {"1/2 then 2/2", {two[0], two[1]}, ENG_SUCCESS, 1},
      {"1/3, 2/3, 3/3", {three[0], three[1], three[2]}, ENG_SUCCESS, 1},
      {"2/2 alone", {two[1]}, AIS_ERR_FIELD, 0},
      {"1/3 then 3/3", {three[0], three[2]}, AIS_ERR_FIELD, 0},
      {"1/2 then 2/3", {two[0], three[1]}, AIS_ERR_FIELD, 0},
      {"2/2 twice", {two[0], two[1], two[1]}, AIS_ERR_FIELD, 1},
      {"1/2 of another sequence", {two[0], AIS_ARMOUR_Sentences(payload, fill, 5, 'A', 36)[1]}, AIS_ERR_FIELD, 0},
  };
  for (const auto& k : cases) {
    ais_InitStruct(&pool);
    // Resetting the pool does not empty the fragment buffer, which belongs to the manager. Without
    // a new one, a row could depend on what the row before it left behind.
    manager = AISManager();
    // A message whose second fragment was lost comes first: its fragment 1 must never join.
    EXPECT_EQ(Take(StaticA(366999999, "LOST ONE", 7)[0]), ENG_SUCCESS);
    ERRORCODE e = 0;
    for (const std::string& sentence : k.sentences) e = Take(sentence);
    EXPECT_EQ(e, k.last) << k.what;
    EXPECT_EQ(pool.NumOfTargets, k.targets) << k.what;
    if (k.targets == 1) {
      EXPECT_EQ(pool.TargetStruct[0].aisInfo.MMSI, 244650123u) << k.what;
      EXPECT_EQ(Name(0), "NOORDZEE") << k.what;
    }
    // No fragment may stay buffered, whether the message was completed or the last sentence was
    // refused. A refused fragment therefore also discards what was collected before it, including
    // the opening fragment of the lost message.
    EXPECT_FALSE(manager.bPartial()) << k.what;
  }
}

TEST_F(AisIntake, FieldRefusals) {
  const std::string p = "15M:Ih001sr@iMP>eM81j1Jt0000";
  // The payload p is a complete 28-character report, and the rows spoil one field at a time:
  // count, number, sequence, channel, payload or fill bits. The checksum is computed for each
  // body, so a refusal comes from the field and not from the sum. The shortened payload has 20
  // characters, 120 bits, too few for a position report. The accepted rows show that the channel
  // may be "1", "2" or empty as well as a letter.
  const struct {
    std::string body;
    ERRORCODE result;
  } cases[] = {
      {"AIVDM,0,1,,A," + p + ",0", AIS_ERR_FIELD},   {"AIVDM,10,1,,A," + p + ",0", AIS_ERR_FIELD},
      {"AIVDM,1,0,,A," + p + ",0", AIS_ERR_FIELD},   {"AIVDM,1,1,,C," + p + ",0", AIS_ERR_FIELD},
      {"AIVDM,1,1,,A," + p + ",", AIS_ERR_FIELD},    {"AIVDM,1,1,,A," + p + ",6", AIS_ERR_FIELD},
      {"AIVDM,1,1,10,A," + p + ",0", AIS_ERR_FIELD}, {"AIVDM,x,1,,A," + p + ",0", AIS_ERR_FIELD},
      {"AIVDM,1,1,,AB," + p + ",0", AIS_ERR_FIELD},  {"AIVDM,1,1,,A," + p + "z,0", AIS_ERR_FIELD},
      {"AIVDM,1,1,,A," + p + "!,0", AIS_ERR_FIELD},  {"AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81,0", AIS_ERR_FIELD},
      {"AIVDM,1,1,,1," + p + ",0", ENG_SUCCESS},     {"AIVDM,1,1,,," + p + ",0", ENG_SUCCESS},
      {"AIVDM,1,1,9,B," + p + ",0", ENG_SUCCESS},    {"AIVDM,1,1,,2," + p + ",0", ENG_SUCCESS},
  };
  for (const auto& k : cases) {
    ais_InitStruct(&pool);
    EXPECT_EQ(Take(AIS_ARMOUR_sSentence(k.body)), k.result) << k.body;
    EXPECT_EQ(pool.NumOfTargets, k.result == ENG_SUCCESS ? 1u : 0u) << k.body;
  }
}

TEST_F(AisIntake, ShortAndExactPayloads) {
  // A type 1 of 120 bits is refused; a type 5 of 424 and of 422 bits is taken.
  AIS_POSITION_A a;
  a.mmsi = 1;
  AisBits shortReport = AIS_ARMOUR_PositionA(a);
  // Cuts the 168 bits of the report to 120, which ends it before the time stamp at bits 137 to
  // 142.
  shortReport.vResize(120);
  EXPECT_EQ(TakeAll(AIS_ARMOUR_Sentences(shortReport)), AIS_ERR_FIELD);
  EXPECT_EQ(pool.NumOfTargets, 0u);
  // The destination occupies bits 302 to 421, so 422 bits is the shortest type 5 that still holds
  // all of it, and just the last two flags are missing. The 20 letters fill the field with no
  // value 0 behind them, so the string comparison also shows that the stored text is terminated.
  for (U32 bits : {424u, 422u}) {
    ais_InitStruct(&pool);
    AIS_STATIC_A s;
    s.mmsi = 2;
    s.name = "EXACT";
    s.destination = "ABCDEFGHIJKLMNOPQRST";
    AisBits full = AIS_ARMOUR_StaticA(s);
    full.vResize(bits);
    EXPECT_EQ(TakeAll(AIS_ARMOUR_Sentences(full, 1)), ENG_SUCCESS) << bits;
    ASSERT_EQ(pool.NumOfTargets, 1u) << bits;
    EXPECT_STREQ(reinterpret_cast<const char*>(pool.TargetStruct[0].aisInfo.Destination), "ABCDEFGHIJKLMNOPQRST");
  }
  // A third fragment after 64 buffered characters does not fit.
  const std::string payload(64, '0');
  // 40 and 24 characters add up to exactly 64, which is still accepted. One more character in the
  // third fragment is enough for a refusal, so this pins the limit from both sides.
  EXPECT_EQ(Take(AIS_ARMOUR_sSentence("AIVDM,3,1,1,A," + payload.substr(0, 40) + ",0")), ENG_SUCCESS);
  EXPECT_EQ(Take(AIS_ARMOUR_sSentence("AIVDM,3,2,1,A," + payload.substr(0, 24) + ",0")), ENG_SUCCESS);
  EXPECT_EQ(manager.u32BufferedLength(), 64u);
  EXPECT_EQ(Take(AIS_ARMOUR_sSentence("AIVDM,3,3,1,A,0,0")), AIS_ERR_FIELD);
}

// A full pool makes room by forgetting the vessel heard longest ago.
TEST_F(AisIntake, FullPoolForgetsTheStalestVessel) {
  // 7919 and 1000 share no factor, so the 151 MMSIs are all different: the offsets run 0, 919, 838
  // and so on. Times rise by one per report, which makes the first vessel, 200000000 at time 1000,
  // the stalest when the pool overflows.
  for (U32 i = 0; i < 151; i++) {
    // MMSIs in an order that is not the order of arrival.
    const U32 mmsi = 200000000u + (i * 7919u) % 1000u;
    ASSERT_EQ(Position(mmsi, 1000 + i), ENG_SUCCESS) << i;
    ASSERT_LE(pool.NumOfTargets, AIS_POOL_TARGETS);
  }
  ASSERT_EQ(pool.NumOfTargets, AIS_POOL_TARGETS);
  // The strict comparison of neighbours checks the order and rules out duplicates at once. It
  // starts at slot 1 because slot 0 has no predecessor.
  for (UINT i = 0; i < AIS_POOL_TARGETS; i++) {
    EXPECT_NE(pool.TargetStruct[i].aisInfo.MMSI, 200000000u) << "the first vessel is gone";
    EXPECT_NE(pool.TargetStruct[i].ReceiveLastTime, 1000u);
    if (i > 0) {
      EXPECT_LT(pool.TargetStruct[i - 1].aisInfo.MMSI, pool.TargetStruct[i].aisInfo.MMSI) << i;
    }
  }
  // The newest is there.
  const U32 newest = 200000000u + (150u * 7919u) % 1000u;
  // The last report has offset 150 * 7919 mod 1000 = 850, so its place lies somewhere inside the
  // ordered pool and has to be searched for.
  bool bFound = false;
  for (const ais_DeviceInfo& slot : pool.TargetStruct) bFound = bFound || slot.aisInfo.MMSI == newest;
  EXPECT_TRUE(bFound);
}

TEST(AisSentence, FullSentenceChecks) {
  const AISManager manager;
  const std::string good = AIS_ARMOUR_sSentence("AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0");
  // The rows cover the checksum, the line ending, the position of the "!" and the formatter. A
  // missing checksum has its own result but still yields the sentence code. For the length limit,
  // "!" and "AIVDM," take 7 characters: with 73 zeros the "*" stands at index 80 and is refused,
  // with 72 it stands at 79 and is accepted. Both have a right checksum, so the position alone
  // decides.
  const struct {
    std::string sentence;
    ERRORCODE result;
    enCode_ais code;
  } cases[] = {
      {good + "\r\n", ENG_SUCCESS, AIS_CODE_VDM},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0B\r\n", AIS_ERR_CHECKSUM, AIS_CODE_NONE},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0G\r\n", AIS_ERR_CHECKSUM, AIS_CODE_NONE},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0a\r\n", ENG_SUCCESS, AIS_CODE_VDM},  // lower case digits
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0\r\n", AIS_NO_CHECKSUM, AIS_CODE_VDM},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0A\n", AIS_ERR_SENTENCE, AIS_CODE_NONE},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0A", AIS_ERR_SENTENCE, AIS_CODE_NONE},
      {"!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0\r", AIS_ERR_SENTENCE, AIS_CODE_NONE},
      {"    " + good + "\r\n", AIS_ERR_SENTENCE, AIS_CODE_NONE},  // "!" beyond the fourth character
      {"   " + good + "\r\n", ENG_SUCCESS, AIS_CODE_VDM},
      {"!AIVDM," + std::string(90, '0') + "*00\r\n", AIS_ERR_SENTENCE, AIS_CODE_NONE},  // terminator beyond 84
      {"!AIVDM," + std::string(73, '0') + "*" + AIS_ARMOUR_sChecksum("AIVDM," + std::string(73, '0')) + "\r\n",
       AIS_ERR_SENTENCE, AIS_CODE_NONE},  // "*" 80 characters after the "!"
      {"!AIVDM," + std::string(72, '0') + "*" + AIS_ARMOUR_sChecksum("AIVDM," + std::string(72, '0')) + "\r\n",
       ENG_SUCCESS, AIS_CODE_VDM},
      {AIS_ARMOUR_sSentence("AIXYZ,1") + "\r\n", AIS_ERR_SENTENCE, AIS_CODE_NONE},
      {AIS_ARMOUR_sSentence("AIABM,1") + "\r\n", ENG_SUCCESS, AIS_CODE_ABM},
      {AIS_ARMOUR_sSentence("AIVDO,1") + "\r\n", ENG_SUCCESS, AIS_CODE_VDO},
      {"", AIS_ERR_SENTENCE, AIS_CODE_NONE},
  };
  for (const auto& k : cases) {
    // No row expects AIS_CODE_BBM, so this starting value shows that the check writes the code on
    // refusal too.
    enCode_ais code = AIS_CODE_BBM;
    EXPECT_EQ(manager.ais_MsgCheck(k.sentence.c_str(), code), k.result) << k.sentence;
    EXPECT_EQ(code, k.code) << k.sentence;
  }
  enCode_ais code = AIS_CODE_NONE;
  EXPECT_EQ(manager.ais_MsgCheck(nullptr, code), AIS_ERR_NULL);
}

TEST(AisSentence, RepairOfQuestionMarks) {
  // The checksum covers "<"; the receiver sent "?".
  const std::string body = "AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0<<<,0";
  std::string sentence = AIS_ARMOUR_sSentence(body) + "\r\n";
  // "<" is 3C and "?" is 3F, so one replacement changes the XOR checksum by 03. Three of them
  // leave it off by 03, while an even number would cancel out and the sum would match without any
  // repair.
  for (char& c : sentence) {
    if (c == '<') c = '?';
  }
  // The repair is written into the caller's buffer, so the text needs modifiable storage with its
  // own terminator. The comparison below expects the three "<" to be back in place.
  std::vector<char> text(sentence.begin(), sentence.end());
  text.push_back('\0');
  enCode_ais code = AIS_CODE_NONE;
  EXPECT_EQ(ais_MsgCheck(text.data(), &code), ENG_SUCCESS);
  EXPECT_EQ(code, AIS_CODE_VDM);
  EXPECT_STREQ(text.data(), (AIS_ARMOUR_sSentence(body) + "\r\n").c_str());
  // A mismatch that no repair explains stays a mismatch.
  char wrong[] = "!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt0000,0*0B\r\n";
  EXPECT_EQ(ais_MsgCheck(wrong, &code), AIS_ERR_CHECKSUM);
  // The sentence with "0" in this place has the sum 0A. Putting "<" for the "?" would give 06, not
  // the 0B sent, so the mismatch must be reported although there is a question mark to try.
  char payload[] = "!AIVDM,1,1,,A,15M:Ih001sr@iMP>eM81j1Jt000?,0*0B\r\n";
  EXPECT_EQ(ais_MsgCheck(payload, &code), AIS_ERR_CHECKSUM);
  // The pointer is passed by reference and set to the start of the payload. The test takes five
  // characters by length, since it does not rely on a terminator after the field. A sentence that
  // stops before the payload field is refused.
  char* pcPayload = nullptr;
  char full[] = "!AIVDM,2,1,3,B,55NBn,0*00\r\n";
  EXPECT_EQ(AISManager::ais_GetEncaplsulatedString(full, pcPayload), ENG_SUCCESS);
  EXPECT_EQ(std::string(pcPayload, 5), "55NBn");
  char shortOne[] = "!AIVDM,2,1,3\r\n";
  EXPECT_EQ(AISManager::ais_GetEncaplsulatedString(shortOne, pcPayload), AIS_ERR_SENTENCE);
}

TEST(AisSentence, FieldSplitting) {
  char fields[ais_manager::AIS_FIELDS][ais_manager::AIS_FIELD_SIZE];
  const std::string seventy(70, 'a');
  // A field buffer holds 63 characters and the terminator. Of the 70 letters, 63 go to field 1,
  // the 64th is lost and the other 6 start field 2, so the "3" ends up in field 3 instead of 2.
  // Field 0 is the first one after the formatter.
  AISManager::ais_MsgBreak(("AIVDM,1," + seventy + ",3*00").c_str(), fields);
  EXPECT_STREQ(fields[0], "1");
  EXPECT_EQ(std::string(fields[1]), std::string(63, 'a'));  // cut at 63, the 64th dropped
  EXPECT_EQ(std::string(fields[2]), std::string(6, 'a'));
  EXPECT_STREQ(fields[3], "3");
  AISManager::ais_MsgBreak("AIVDM,1,2,3,4,5,6,7,8,9,10*00", fields);
  EXPECT_STREQ(fields[7], "8");  // eight fields at most
  // The array still holds the values of the previous call, so the empty strings show that the
  // splitter clears all the fields and not just those it finds.
  AISManager::ais_MsgBreak("AIVDM,*00", fields);
  for (const auto& field : fields) EXPECT_STREQ(field, "");
  // Index 83 is the last character read.
  const std::string longOne = "AIVDM," + std::string(60, 'b') + "," + std::string(16, 'c') + "d" + "e";
  // Guards the arithmetic of the test string: 6 characters of formatter, 60 "b", a comma at index
  // 66 and 16 "c" at 67 to 82 put the "d" at 83. The "e" at 84 must not turn up in the field.
  ASSERT_EQ(longOne[83], 'd');
  AISManager::ais_MsgBreak(longOne.c_str(), fields);
  EXPECT_EQ(std::string(fields[1]), std::string(16, 'c') + "d");
  AISManager::ais_MsgBreak("AIV", fields);
  EXPECT_STREQ(fields[0], "");
  // A number may have a sign and a decimal point, but needs a digit before the point and nothing
  // but number characters after it.
  EXPECT_EQ(ais_manager::ut_NMEAValidNum("-12.5"), 1);
  EXPECT_EQ(ais_manager::ut_NMEAValidNum(".5"), 0);
  EXPECT_EQ(ais_manager::ut_NMEAValidNum("1a"), 0);
  EXPECT_EQ(ais_manager::ut_NMEAValidChannel("A"), 1);
  EXPECT_EQ(ais_manager::ut_NMEAValidChannel("C"), 0);
}

// Addressed and broadcast binary messages, sentences and checksums written by hand. The payload
// "1P0w" is 000001 100000 000000 111111: with 2 fill bits 22 data bits, 06 00 3C.
TEST(AisBinary, OneAndTwoFragmentMessages) {
  // One manager decodes both kinds of message, and the record type passed in selects the overload.
  // The records are reused from sentence to sentence, so the later checks also show that old
  // values are replaced.
  AISManager manager;
  ais_manager::aisDataABM abm{};
  U32 count = 0, number = 0;
  ASSERT_EQ(manager.ais_DecodeSentence("AIABM,1,1,0,230123456,1,6,1P0w,2*53", count, number, abm), ENG_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(number, 1u);
  EXPECT_TRUE(abm.bComplete);
  EXPECT_EQ(abm.u32DestinationMMSI, 230123456u);
  EXPECT_EQ(abm.u32Channel, 1u);
  EXPECT_EQ(abm.u32MessageId, 6u);
  EXPECT_EQ(abm.u32FillBits, 2u);
  EXPECT_STREQ(abm.acPayload, "1P0w");
  EXPECT_EQ(abm.u32Bits, 22u);
  EXPECT_EQ(abm.au8Data[0], 0x06);
  EXPECT_EQ(abm.au8Data[1], 0x00);
  EXPECT_EQ(abm.au8Data[2], 0x3C);
  // The same payload without fill bits keeps all 24 bits, so the third byte is 3F. Above, two bits
  // were dropped and read 0, which made it 3C.
  ASSERT_EQ(manager.ais_DecodeSentence("AIABM,1,1,3,230123456,3,12,1P0w,0*65", count, number, abm), ENG_SUCCESS);
  EXPECT_EQ(abm.u32SequenceId, 3u);
  EXPECT_EQ(abm.u32MessageId, 12u);
  EXPECT_EQ(abm.u32Bits, 24u);
  EXPECT_EQ(abm.au8Data[2], 0x3F);
  // Two fragments: the first is taken without a message, the second completes "1P0ww" less 4
  // fill bits: 26 bits, 06 00 3F C0.
  ais_manager::aisDataBBM bbm{};
  ASSERT_EQ(manager.ais_DecodeSentence("AIBBM,2,1,5,2,8,1P0w,0*43", count, number, bbm), ENG_SUCCESS);
  EXPECT_FALSE(bbm.bComplete);
  EXPECT_EQ(bbm.u32Bits, 0u);
  // An addressed message between the fragments does not disturb the broadcast one.
  ASSERT_EQ(manager.ais_DecodeSentence("AIABM,1,1,0,230123456,1,6,1P0w,2*53", count, number, abm), ENG_SUCCESS);
  // The "w" adds six ones, of which four are fill: 24 + 2 = 26 bits. The two that remain open the
  // fourth byte, which gives C0. The fill count comes from this last fragment, as the first one
  // had 0.
  ASSERT_EQ(manager.ais_DecodeSentence("AIBBM,2,2,5,2,8,w,4*15", count, number, bbm), ENG_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(number, 2u);
  EXPECT_TRUE(bbm.bComplete);
  EXPECT_EQ(bbm.u32SequenceId, 5u);
  EXPECT_EQ(bbm.u32Channel, 2u);
  EXPECT_EQ(bbm.u32MessageId, 8u);
  EXPECT_STREQ(bbm.acPayload, "1P0ww");
  EXPECT_EQ(bbm.u32Bits, 26u);
  const U8 want[4] = {0x06, 0x00, 0x3F, 0xC0};
  EXPECT_EQ(std::memcmp(bbm.au8Data, want, 4), 0);
  // An empty sequence identifier is 0; no checksum is accepted.
  ASSERT_EQ(manager.ais_DecodeSentence("AIBBM,1,1,,0,14,1P0w,2*48", count, number, bbm), ENG_SUCCESS);
  EXPECT_EQ(bbm.u32MessageId, 14u);
  // ais_MsgCheck answers a missing checksum with AIS_NO_CHECKSUM, whereas this decoder treats it
  // as plain success.
  EXPECT_EQ(manager.ais_DecodeSentence("AIBBM,1,1,,0,14,1P0w,2", count, number, bbm), ENG_SUCCESS);
  EXPECT_EQ(bbm.u32Bits, 22u);
}

TEST(AisBinary, Refusals) {
  const struct {
    const char* sentence;
    ERRORCODE result;
  } cases[] = {
      {"AIABM,1,1,0,230123456,1,6,1P0w,2*54", AIS_ERR_CHECKSUM},          // the sum is 53
      {"AIABM,1,1,0,230123456,1,6,1P0w,2*5G", AIS_ERR_CHECKSUM},          // not a hex digit
      {"AIABM,1,1,0,230123456,1,6,1P0w,2*5", AIS_ERR_CHECKSUM},           // one digit
      {"AIVDM,1,1,,A,1P0w,0*53", AIS_ERR_SENTENCE},                       // another formatter
      {"AIABM,1,2,0,230123456,1,6,1P0w,0*52", AIS_ERR_FIELD},             // number above count
      {"AIABM,1,1,4,230123456,1,6,1P0w,0*55", AIS_ERR_FIELD},             // sequence 0-3
      {"AIABM,1,1,0,2301234567,1,6,1P0w,0*66", AIS_ERR_FIELD},            // ten-digit MMSI
      {"AIABM,1,1,0,23012345x,1,6,1P0w,0*1F", AIS_ERR_FIELD},             // MMSI not a number
      {"AIABM,1,1,0,,1,6,1P0w,0*67", AIS_ERR_FIELD},                      // no destination
      {"AIABM,1,1,0,230123456,1,8,1P0w,0*5F", AIS_ERR_FIELD},             // 8 is a broadcast
      {"AIABM,1,1,0,230123456,4,6,1P0w,0*54", AIS_ERR_FIELD},             // channel 0-3
      {"AIABM,1,1,0,230123456,1,6,1P0w,6*57", AIS_ERR_FIELD},             // fill bits 0-5
      {"AIABM,1,1,0,230123456,1,6,1P0w,*61", AIS_ERR_FIELD},              // no fill bits
      {"AIABM,1,1,0,230123456,1,6,1P0x,0*5E", AIS_ERR_FIELD},             // "x" is no armour
  };
  // A new manager and a zeroed record for each row keep the rows independent. The record must
  // repeat the returned code and stay otherwise unfilled: even where the MMSI in the sentence is
  // well formed, the destination remains 0.
  for (const auto& c : cases) {
    AISManager manager;
    ais_manager::aisDataABM abm{};
    U32 count = 0, number = 0;
    EXPECT_EQ(manager.ais_DecodeSentence(c.sentence, count, number, abm), c.result) << c.sentence;
    EXPECT_EQ(abm.eResult, c.result) << c.sentence;
    EXPECT_FALSE(abm.bComplete) << c.sentence;
    EXPECT_EQ(abm.u32DestinationMMSI, 0u) << c.sentence;
  }
  AISManager manager;
  ais_manager::aisDataBBM bbm{};
  U32 count = 0, number = 0;
  EXPECT_EQ(manager.ais_DecodeSentence("AIBBM,1,1,0,1,6,1P0w,0*48", count, number, bbm), AIS_ERR_FIELD);  // 6 addressed
  // A second fragment without its first, or of another message, is refused.
  EXPECT_EQ(manager.ais_DecodeSentence("AIBBM,2,2,5,2,8,w,4*15", count, number, bbm), AIS_ERR_FIELD);
  // Opens sequence 6. The fragment of sequence 5 that follows is refused and also discards this
  // one, which is why the matching second fragment comes too late in the last line.
  ASSERT_EQ(manager.ais_DecodeSentence("AIBBM,2,1,6,2,8,1P0w,0*40", count, number, bbm), ENG_SUCCESS);
  EXPECT_EQ(manager.ais_DecodeSentence("AIBBM,2,2,5,2,8,w,4*15", count, number, bbm), AIS_ERR_FIELD);
  EXPECT_EQ(manager.ais_DecodeSentence("AIBBM,2,2,6,2,8,w,4*16", count, number, bbm), AIS_ERR_FIELD);  // dropped
}

// The free entries: the fragment count and number out, the pool left alone.
TEST(AisBinary, PoolEntries) {
  AISPOOL pool{};
  ais_InitStruct(&pool);
  U32 count = 0, number = 0, time = 50;
  char first[] = "AIBBM,2,1,6,2,8,1P0w,0*40";
  char second[] = "AIBBM,2,2,6,2,8,w,4*16";
  char addressed[] = "AIABM,1,1,0,230123456,1,6,1P0w,2*53";
  char wrong[] = "AIABM,1,1,0,230123456,1,6,1P0w,2*54";
  // An addressed message is decoded between the two broadcast fragments, and the broadcast message
  // still completes. The free entries thus keep unfinished messages from call to call, without a
  // manager in the hands of the caller.
  EXPECT_EQ(ais_DecodeBBM(&pool, &count, &number, first, &time), ENG_SUCCESS);
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(ais_DecodeABM(&pool, &count, &number, addressed, &time), ENG_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ais_DecodeBBM(&pool, &count, &number, second, &time), ENG_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(number, 2u);
  // 7 is a value the decoder would not produce here, so finding it again shows that a refused
  // sentence leaves the caller's count alone.
  count = number = 7;
  EXPECT_EQ(ais_DecodeABM(&pool, &count, &number, wrong, &time), AIS_ERR_CHECKSUM);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(ais_DecodeABM(&pool, &count, &number, nullptr, &time), AIS_ERR_NULL);
  EXPECT_EQ(pool.NumOfTargets, 0u);
}

TEST(AisPool, CopiesAndReset) {
  AISPOOL pool;
  // Fills the pool with a pattern that differs from the reset values, so the checks on slot 149
  // show what the reset wrote, up to the last slot.
  std::memset(&pool, 0x5A, sizeof pool);
  ais_InitStruct(&pool);
  EXPECT_EQ(pool.NumOfTargets, 0u);
  EXPECT_EQ(pool.TargetStruct[149].aisInfo.NavStatus, NAV_STATUS_NOT_DEFINED);
  EXPECT_EQ(pool.TargetStruct[149].aisInfo.PosAccuracy, LOWER_TEN_METERS);
  EXPECT_EQ(pool.TargetStruct[149].aisInfo.validTarget, 0);
  EXPECT_EQ(pool.TargetStruct[149].aisInfo.Name[0], 0);
  EXPECT_EQ(pool.TargetStruct[149].sAlarmString[0], 0x5A);  // the caller's text untouched

  aisTargetINFO source{};
  source.validTarget = 0;
  source.MMSI = 5;
  aisTargetINFO destination{};
  destination.validTarget = 1;
  destination.MMSI = 9;
  std::strcpy(reinterpret_cast<char*>(destination.Name), "KEPT");
  // A source without a vessel passes on just its validTarget. The destination becomes invalid but
  // keeps its old MMSI and name, so validTarget has to be tested before the other fields are
  // believed.
  EXPECT_EQ(ais_CopyTarget(&destination, &source), ENG_SUCCESS);
  EXPECT_EQ(destination.validTarget, 0);
  EXPECT_EQ(destination.MMSI, 9u);
  EXPECT_STREQ(reinterpret_cast<char*>(destination.Name), "KEPT");
  source.validTarget = 1;
  source.CPA = 0.5;
  source.TCPA = 3.0;
  source.Draught = 4.5;
  source.validityFlag[DRAUGHT_FLAG_INDEX] = 1;
  std::strcpy(reinterpret_cast<char*>(source.CallSign), "ABC");
  EXPECT_EQ(ais_CopyTarget(&destination, &source), ENG_SUCCESS);
  EXPECT_EQ(destination.validTarget, 1);
  EXPECT_EQ(destination.MMSI, 5u);
  // A valid source replaces the record as a whole. Its empty name overwrites "KEPT" rather than
  // being skipped as unknown.
  EXPECT_STREQ(reinterpret_cast<char*>(destination.Name), "");
  EXPECT_STREQ(reinterpret_cast<char*>(destination.CallSign), "ABC");
  EXPECT_EQ(destination.CPA, 0.5);
  EXPECT_EQ(destination.TCPA, 3.0);
  EXPECT_EQ(destination.Draught, 4.5);
  EXPECT_EQ(destination.validityFlag[DRAUGHT_FLAG_INDEX], 1);

  pool.NumOfTargets = 150;
  pool.TargetStruct[149].aisInfo.MMSI = 777;
  AISPOOL copy;
  std::memset(&copy, 0, sizeof copy);
  EXPECT_EQ(ais_CopyData(&pool, &copy), ENG_SUCCESS);
  EXPECT_EQ(copy.NumOfTargets, 150u);
  EXPECT_EQ(copy.TargetStruct[149].aisInfo.MMSI, 777u);
  // The pool still holds 5A bytes where the reset did not write, while the copy began as zeros.
  // Equality over the full size therefore needs a copy that includes the alarm texts.
  EXPECT_EQ(std::memcmp(&copy, &pool, sizeof pool), 0);
}

// Own boat at 0 N 0 E, still. One vessel 0.1 degree north heading south at 12 knots: it comes
// straight at us, 6 NM in 30 minutes. One 0.1 degree east heading east: it moves away, its
// closest point is now, 6 NM off.
TEST(AisPool, CollisionValuesWorkedByHand) {
  AISPOOL pool;
  ais_InitStruct(&pool);
  pool.NumOfTargets = 2;
  // These are references into the pool, so the results can be read back from them after each
  // calculation without indexing again.
  aisTargetINFO& north = pool.TargetStruct[0].aisInfo;
  north.validTarget = 1;
  north.Latitude = 0.1;
  north.Cog = 180.0;
  north.Sog = 12.0;
  aisTargetINFO& east = pool.TargetStruct[1].aisInfo;
  east.validTarget = 1;
  east.Longitude = 0.1;
  east.Cog = 90.0;
  east.Sog = 12.0;
  pool.TargetStruct[2].aisInfo.CPA = 99.0;  // not a vessel: untouched
  EXPECT_EQ(ais_Calculate_CollisionValue(0.0, 0.0, 0.0, 0.0, &pool, 0), ENG_SUCCESS);
  EXPECT_NEAR(north.CPA, 0.0, 1e-6);
  EXPECT_NEAR(north.TCPA, 30.0, 1e-6);
  EXPECT_NEAR(east.CPA, 6.0, 1e-6);
  // Compared exactly: for a vessel moving away the time is set to 0 and is not a negative moment
  // in the past. The distance is then the present one, 0.1 degree or 6 NM.
  EXPECT_EQ(east.TCPA, 0.0);
  EXPECT_EQ(pool.TargetStruct[2].aisInfo.CPA, 99.0);
  // A vessel beyond 80 degrees keeps its values; the others are computed, and the code of
  // the last routine called comes back.
  east.Latitude = 85.0;
  east.CPA = 42.0;
  north.CPA = 7.0;
  // The vessel out of range is in the last slot, so its error is what comes back. The error does
  // not mean that nothing was computed, since north has a new CPA.
  EXPECT_TRUE(ENG_bIsError(ais_Calculate_CollisionValue(0.0, 0.0, 0.0, 0.0, &pool, 0)));
  EXPECT_EQ(east.CPA, 42.0);
  EXPECT_NEAR(north.CPA, 0.0, 1e-6);
  // From slot 1 on, slot 0 is left alone.
  east.Latitude = 0.0;
  north.CPA = 7.0;
  // The last argument is the first slot to compute. The 7.0 put into slot 0 must survive, while
  // slot 1, back on the equator, gets its 6 NM again.
  EXPECT_EQ(ais_Calculate_CollisionValue(0.0, 0.0, 0.0, 0.0, &pool, 1), ENG_SUCCESS);
  EXPECT_EQ(north.CPA, 7.0);
  EXPECT_NEAR(east.CPA, 6.0, 1e-6);
}

}  // namespace

// The seeds of fuzz_ais_vdm run through the target's body (which aborts on a broken rule), and
// the committed corpus is what the generator writes.
#include <fstream>
#include <iterator>

#include "support/ais_fuzz.h"
#include "support/fuzz_seeds.h"

namespace {

TEST(AisFuzzSeeds, EverySeedPassesTheTarget) {
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_ais_vdm");
  EXPECT_GE(seeds.size(), 14u);
  for (const FuzzSeed& seed : seeds) {
    // A broken rule aborts the whole test program here instead of recording a failure, so seeds
    // after the offending one are not reached.
    AIS_FUZZ_vRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size());
    // Opened as binary so that line endings are compared as they are. A file that is absent reads
    // as an empty string and fails the comparison for any seed that has bytes, so a new seed must
    // be committed to the corpus together with the generator change.
    std::ifstream in(std::string(TOLVIN_SOURCE_DIR) + "/fuzz/corpus/fuzz_ais_vdm/" + seed.name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), seed.bytes) << seed.name;
  }
}

}  // namespace
