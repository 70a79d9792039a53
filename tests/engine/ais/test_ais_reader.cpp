// The payload reader: armour, message classes, every field of the bit table, texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/ais/ais_reader.h"
#include "support/ais_armour.h"

namespace {

// Armours a string of bits into payload characters and decodes it, the path by which most tests
// here reach the reader. They set chosen bits, call this and look at the variant that comes back:
// which alternative it holds and what its fields contain. The fill count from sArmour goes along,
// because the characters alone give the length just to a multiple of six. For example, 424 bits
// become 71 characters with 2 fill bits, and without that number the reader would take the message
// for 426 bits.
AIS_READ_RESULT Read(const AisBits& bits, AIS_MESSAGE* pMessage) {
  U32 fill = 0;
  const std::string payload = bits.sArmour(&fill);
  return AISReader::ReadAISBlob(payload.c_str(), payload.size(), fill, pMessage);
}

TEST(AisReader, ArmourBothWays) {
  // The alphabet has two runs: "0" to "W" are the code minus 48, 0 to 39, and from "`" to "w" it
  // is the code minus 56, 40 to 63. "X" lies in the gap between them and still converts to 40, so
  // a character does not always survive the trip there and back: 40 is written as "`".
  const struct {
    char c;
    U8 value;
  } cases[] = {{'0', 0}, {'W', 39}, {'X', 40}, {'`', 40}, {'a', 41}, {'w', 63}};
  for (const auto& k : cases) EXPECT_EQ(AISReader::_8Bit_2_6Bit(k.c), k.value) << k.c;
  EXPECT_EQ(AISReader::_6Bit_2_8Bit(40), '`');
  EXPECT_EQ(AISReader::_6Bit_2_8Bit(39), 'W');
  EXPECT_EQ(AISReader::_6Bit_2_8Bit(0), '0');
  EXPECT_EQ(AISReader::_6Bit_2_8Bit(63), 'w');
  EXPECT_TRUE(AISReader::bIsArmourCharacter('0'));
  EXPECT_TRUE(AISReader::bIsArmourCharacter('w'));
  EXPECT_FALSE(AISReader::bIsArmourCharacter('/'));
  EXPECT_FALSE(AISReader::bIsArmourCharacter('x'));
}

// A position report laid out bit by bit by hand: MMSI 366123456, status 0, rate of turn 0,
// 12.3 knots, accurate, 80.222 W (-48133200), 25.708 N (15424800), course 45.6, heading 45,
// second 30.
TEST(AisReader, HandArmouredPositionReport) {
  // 28 characters of six bits make the 168 bits of a position report with no fill. The reader
  // returns the raw integers of the message, so speed and course are in tenths and the coordinates
  // in 1/600000 degree. Scaling is left to the users of the record.
  const char* payload = "15M:Ih001sr@iMP>eM81j1Jt0000";
  AIS_MESSAGE message;
  ASSERT_EQ(AISReader::ReadAISBlob(payload, std::strlen(payload), 0, &message), AIS_READ_MESSAGE);
  ASSERT_TRUE(std::holds_alternative<AISClassAPositionReport>(message));
  const auto& m = std::get<AISClassAPositionReport>(message);
  EXPECT_EQ(m.MessageType, 1);
  EXPECT_EQ(m.MMSI, 366123456);
  EXPECT_EQ(m.NavigationStatus, 0);
  EXPECT_EQ(m.Rot, 0);
  EXPECT_EQ(m.Sog, 123);
  EXPECT_EQ(m.PositionAccuracy, 1);
  EXPECT_EQ(m.Longitude, -48133200);
  EXPECT_EQ(m.Latitude, 15424800);
  EXPECT_EQ(m.Cog, 456);
  EXPECT_EQ(m.TrueHeading, 45);
  EXPECT_EQ(m.TimeStamp, 30);
  // Type 4 (a base station) is not decoded.
  const char* base = "403OHp0000000000000000000000";
  // The variant still holds the report from above when this call starts. It must be empty
  // afterwards, so a caller who reuses a variable cannot mistake the old report for the new one.
  EXPECT_EQ(AISReader::ReadAISBlob(base, std::strlen(base), 0, &message), AIS_READ_NONE);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(message));
}

TEST(AisReader, MessageClassByType) {
  // Index 0 is the empty alternative. Types 1 to 3 share one record, and so do 19 and 24.
  const struct {
    U32 type;
    size_t index;  // of the variant
  } cases[] = {{1, 1}, {2, 1}, {3, 1}, {5, 2}, {9, 3}, {18, 4}, {19, 5}, {24, 5}, {0, 0}, {4, 0}, {6, 0}, {20, 0}, {27, 0}, {63, 0}};
  for (const auto& k : cases) {
    // 424 bits are enough for all the decoded types, so a row that yields nothing does so because
    // of its type and not its length.
    AisBits bits(424);
    bits.vSet(0, 6, k.type);
    AIS_MESSAGE message;
    const AIS_READ_RESULT r = Read(bits, &message);
    EXPECT_EQ(r, k.index == 0 ? AIS_READ_NONE : AIS_READ_MESSAGE) << k.type;
    EXPECT_EQ(message.index(), k.index) << k.type;
    if (const AISMessage* p = AIS_READER_pMessage(message)) {
      EXPECT_EQ(p->MessageType, static_cast<S32>(k.type));
    }
  }
}

TEST(AisReader, CoordinatesAreSignExtended) {
  AIS_POSITION_A a;
  a.mmsi = 1;
  // One degree south and 180 degrees west. Latitude is a 27-bit field, so without sign extension
  // -600000 would come back as 2^27 - 600000 = 133617728, a large positive number.
  a.lat = -600000;
  a.lon = -108000000;
  AIS_MESSAGE message;
  ASSERT_EQ(Read(AIS_ARMOUR_PositionA(a), &message), AIS_READ_MESSAGE);
  EXPECT_EQ(std::get<AISClassAPositionReport>(message).Latitude, -600000);
  EXPECT_EQ(std::get<AISClassAPositionReport>(message).Longitude, -108000000);
}

TEST(AisReader, ClassBReportsAgree) {
  AIS_POSITION_B b;
  b.mmsi = 338000001;
  b.sog = 300;  // 30.0 knots uses the field's two highest bits
  b.lat = 15424800;
  b.lon = -48133200;
  b.cog = 2700;
  b.heading = 271;
  b.second = 59;
  b.name = "SEA SPRAY";
  AIS_MESSAGE m18, m19;
  ASSERT_EQ(Read(AIS_ARMOUR_PositionB(b), &m18), AIS_READ_MESSAGE);
  ASSERT_EQ(Read(AIS_ARMOUR_ExtendedPositionB(b), &m19), AIS_READ_MESSAGE);
  const auto& r18 = std::get<AISClassBPositionReport>(m18);
  const auto& r19 = std::get<AISClassBExtendedPositionReport>(m19);
  // The two types are compared with each other below, and agreement alone would not notice the
  // same mistake in both. Speed and latitude are therefore checked against the input as well.
  EXPECT_EQ(r18.Sog, 300);
  EXPECT_EQ(r18.Sog, r19.Sog);
  EXPECT_EQ(r18.Latitude, r19.Latitude);
  EXPECT_EQ(r18.Longitude, r19.Longitude);
  EXPECT_EQ(r18.Cog, r19.Cog);
  EXPECT_EQ(r18.TrueHeading, r19.TrueHeading);
  EXPECT_EQ(r18.TimeStamp, r19.TimeStamp);
  EXPECT_EQ(r18.Latitude, 15424800);
  EXPECT_STREQ(r19.Name, "SEA SPRAY");
}

TEST(AisReader, StaticDataPartsFillTheirOwnFields) {
  AIS_STATIC_B b;
  b.mmsi = 244650123;
  b.name = "NOORDZEE";
  b.callSign = "PD1234";
  b.shipType = 37;
  b.bow = 8;
  b.stern = 4;
  b.port = 2;
  b.starboard = 2;
  AIS_MESSAGE message;
  b.part = 1;
  ASSERT_EQ(Read(AIS_ARMOUR_StaticB(b), &message), AIS_READ_MESSAGE);
  // This reference points into the variant, which the second Read overwrites. The checks on part B
  // must stay above that call.
  const auto& partB = std::get<AISClassBExtendedPositionReport>(message);
  EXPECT_EQ(partB.PartNumber, 1);
  EXPECT_EQ(partB.ShipType, 37);
  EXPECT_STREQ(partB.CallSign, "PD1234");
  EXPECT_EQ(static_cast<U32>(partB.DimensionReference), AIS_ARMOUR_u32Dimensions(8, 4, 2, 2));
  EXPECT_STREQ(partB.Name, "");
  // The same source now goes out as part A, which carries the name alone. Call sign, ship type and
  // dimensions must be empty or 0, although the variant held them a moment ago: the parts are not
  // merged here.
  b.part = 0;
  ASSERT_EQ(Read(AIS_ARMOUR_StaticB(b), &message), AIS_READ_MESSAGE);
  const auto& partA = std::get<AISClassBExtendedPositionReport>(message);
  EXPECT_EQ(partA.PartNumber, 0);
  EXPECT_STREQ(partA.Name, "NOORDZEE");
  EXPECT_STREQ(partA.CallSign, "");
  EXPECT_EQ(partA.ShipType, 0);
  EXPECT_EQ(partA.DimensionReference, 0);
}

TEST(AisReader, TextEndsAtValueZeroAndKeepsTrailingSpaces) {
  AisBits bits(424);
  bits.vSet(0, 6, 5);
  // Name at bit 112: eleven characters, then value 0, then more text that must not be read.
  const std::string name = "ABCDEFGHIJK";
  for (size_t i = 0; i < name.size(); i++) bits.vSet(112 + 6 * static_cast<U32>(i), 6, AIS_ARMOUR_u32TextValue(name[i]));
  // Character 11, at bit 178, is left at 0 and the "Z" goes to character 12, at bit 184. A reader
  // that skips the zero instead of stopping at it would add the "Z" to the name.
  bits.vSet(112 + 6 * 12, 6, AIS_ARMOUR_u32TextValue('Z'));
  // Destination at bit 302: "PORT" and two spaces, then value 0.
  const std::string destination = "PORT  ";
  for (size_t i = 0; i < destination.size(); i++) bits.vSet(302 + 6 * static_cast<U32>(i), 6, AIS_ARMOUR_u32TextValue(destination[i]));
  AIS_MESSAGE message;
  ASSERT_EQ(Read(bits, &message), AIS_READ_MESSAGE);
  const auto& m = std::get<AISClassAExtendedPositionReport>(message);
  EXPECT_STREQ(m.Name, "ABCDEFGHIJK");
  EXPECT_STREQ(m.Destination, "PORT  ");
  // Punctuation and digits keep their codes; letters come from 1-26.
  AIS_STATIC_A a;
  // The space before the "@" belongs to the text and is kept, so the expected name is "MV A-1 "
  // with the blank at the end.
  a.name = "MV A-1 @HOME";  // "@" is value 0: the text ends before it
  a.callSign = "WDC1234";
  ASSERT_EQ(Read(AIS_ARMOUR_StaticA(a), &message), AIS_READ_MESSAGE);
  EXPECT_STREQ(std::get<AISClassAExtendedPositionReport>(message).Name, "MV A-1 ");
  EXPECT_STREQ(std::get<AISClassAExtendedPositionReport>(message).CallSign, "WDC1234");
}

// Every numeric field of the bit table, set alone to 0111...1 at its first bit and width:
// a reader off by one bit in start or width reads another value.
TEST(AisReader, EveryFieldAtItsFirstBitAndWidth) {
  // Hides which record a getter reads, so one table can list fields of five different structures.
  // The lambdas below wrap a pointer to member, and their std::get throws if the variant holds
  // another record than the row expects.
  typedef std::function<S32(const AIS_MESSAGE&)> GET;
  auto A = [](S32 AISClassAPositionReport::*f) { return GET([f](const AIS_MESSAGE& m) { return std::get<AISClassAPositionReport>(m).*f; }); };
  auto S = [](S32 AISClassAExtendedPositionReport::*f) { return GET([f](const AIS_MESSAGE& m) { return std::get<AISClassAExtendedPositionReport>(m).*f; }); };
  auto P = [](S32 AISAircraftPositionReport::*f) { return GET([f](const AIS_MESSAGE& m) { return std::get<AISAircraftPositionReport>(m).*f; }); };
  auto B = [](S32 AISClassBPositionReport::*f) { return GET([f](const AIS_MESSAGE& m) { return std::get<AISClassBPositionReport>(m).*f; }); };
  auto X = [](S32 AISClassBExtendedPositionReport::*f) { return GET([f](const AIS_MESSAGE& m) { return std::get<AISClassBExtendedPositionReport>(m).*f; }); };
  // "first" and "width" are the bit position and length of the field in the message, and "part"
  // matters for type 24 alone. Types 2 and 3 appear in a few rows of the type 1 group, since they
  // use the same record. A field added to the reader needs its row here.
  const struct {
    U32 type, part, first, width;
    GET get;
  } cases[] = {
      {1, 0, 6, 2, A(&AISClassAPositionReport::RepeatIndicator)},
      {1, 0, 8, 30, A(&AISClassAPositionReport::MMSI)},
      {1, 0, 38, 4, A(&AISClassAPositionReport::NavigationStatus)},
      {1, 0, 42, 8, A(&AISClassAPositionReport::Rot)},
      {2, 0, 50, 10, A(&AISClassAPositionReport::Sog)},
      {3, 0, 60, 1, A(&AISClassAPositionReport::PositionAccuracy)},
      {1, 0, 61, 28, A(&AISClassAPositionReport::Longitude)},
      {1, 0, 89, 27, A(&AISClassAPositionReport::Latitude)},
      {1, 0, 116, 12, A(&AISClassAPositionReport::Cog)},
      {1, 0, 128, 9, A(&AISClassAPositionReport::TrueHeading)},
      {1, 0, 137, 6, A(&AISClassAPositionReport::TimeStamp)},
      {1, 0, 143, 4, A(&AISClassAPositionReport::RegionalApplication)},
      {1, 0, 147, 1, A(&AISClassAPositionReport::Spare)},
      {1, 0, 148, 1, A(&AISClassAPositionReport::Raim)},
      {1, 0, 149, 19, A(&AISClassAPositionReport::CommunicationState)},
      {5, 0, 8, 30, S(&AISClassAExtendedPositionReport::MMSI)},
      {5, 0, 38, 2, S(&AISClassAExtendedPositionReport::AisVersion)},
      {5, 0, 40, 30, S(&AISClassAExtendedPositionReport::ImoNumber)},
      {5, 0, 232, 8, S(&AISClassAExtendedPositionReport::ShipType)},
      {5, 0, 240, 30, S(&AISClassAExtendedPositionReport::DimensionReference)},
      {5, 0, 270, 4, S(&AISClassAExtendedPositionReport::PositionDeviceType)},
      {5, 0, 274, 20, S(&AISClassAExtendedPositionReport::Eta)},
      {5, 0, 294, 8, S(&AISClassAExtendedPositionReport::MaxDraught)},
      {5, 0, 422, 1, S(&AISClassAExtendedPositionReport::Dte)},
      {5, 0, 423, 1, S(&AISClassAExtendedPositionReport::Spare)},
      {9, 0, 8, 30, P(&AISAircraftPositionReport::MMSI)},
      {9, 0, 38, 12, P(&AISAircraftPositionReport::Altitude)},
      {9, 0, 50, 10, P(&AISAircraftPositionReport::Sog)},
      {9, 0, 60, 1, P(&AISAircraftPositionReport::PositionAccuracy)},
      {9, 0, 61, 28, P(&AISAircraftPositionReport::Longitude)},
      {9, 0, 89, 27, P(&AISAircraftPositionReport::Latitude)},
      {9, 0, 116, 12, P(&AISAircraftPositionReport::Cog)},
      {9, 0, 128, 6, P(&AISAircraftPositionReport::TimeStamp)},
      {9, 0, 134, 8, P(&AISAircraftPositionReport::RegionalApplication)},
      {9, 0, 142, 1, P(&AISAircraftPositionReport::Dte)},
      {9, 0, 143, 3, P(&AISAircraftPositionReport::Spare)},
      {9, 0, 147, 1, P(&AISAircraftPositionReport::Raim)},
      {9, 0, 149, 19, P(&AISAircraftPositionReport::CommunicationState)},
      {18, 0, 8, 30, B(&AISClassBPositionReport::MMSI)},
      {18, 0, 38, 8, B(&AISClassBPositionReport::RegionalOrLocalApplications)},
      {18, 0, 46, 10, B(&AISClassBPositionReport::Sog)},
      {18, 0, 56, 1, B(&AISClassBPositionReport::PositionAccuracy)},
      {18, 0, 57, 28, B(&AISClassBPositionReport::Longitude)},
      {18, 0, 85, 27, B(&AISClassBPositionReport::Latitude)},
      {18, 0, 112, 12, B(&AISClassBPositionReport::Cog)},
      {18, 0, 124, 9, B(&AISClassBPositionReport::TrueHeading)},
      {18, 0, 133, 6, B(&AISClassBPositionReport::TimeStamp)},
      {18, 0, 139, 4, B(&AISClassBPositionReport::RegionalApplication)},
      {18, 0, 143, 4, B(&AISClassBPositionReport::Spare)},
      {18, 0, 147, 1, B(&AISClassBPositionReport::Raim)},
      {18, 0, 148, 1, B(&AISClassBPositionReport::CommunicationStateSelector)},
      {18, 0, 149, 19, B(&AISClassBPositionReport::CommunicationState)},
      {19, 0, 38, 8, X(&AISClassBExtendedPositionReport::RegionalOrLocalApplications)},
      {19, 0, 46, 10, X(&AISClassBExtendedPositionReport::Sog)},
      {19, 0, 56, 1, X(&AISClassBExtendedPositionReport::PositionAccuracy)},
      {19, 0, 57, 28, X(&AISClassBExtendedPositionReport::Longitude)},
      {19, 0, 85, 27, X(&AISClassBExtendedPositionReport::Latitude)},
      {19, 0, 112, 12, X(&AISClassBExtendedPositionReport::Cog)},
      {19, 0, 124, 9, X(&AISClassBExtendedPositionReport::TrueHeading)},
      {19, 0, 133, 6, X(&AISClassBExtendedPositionReport::TimeStamp)},
      {19, 0, 139, 4, X(&AISClassBExtendedPositionReport::RegionalApplication)},
      {19, 0, 263, 8, X(&AISClassBExtendedPositionReport::ShipType)},
      {19, 0, 271, 30, X(&AISClassBExtendedPositionReport::DimensionReference)},
      {19, 0, 301, 4, X(&AISClassBExtendedPositionReport::PositionDeviceType)},
      {19, 0, 305, 1, X(&AISClassBExtendedPositionReport::Raim)},
      {19, 0, 306, 1, X(&AISClassBExtendedPositionReport::Dte)},
      {19, 0, 307, 5, X(&AISClassBExtendedPositionReport::Spare)},
      {24, 1, 40, 8, X(&AISClassBExtendedPositionReport::ShipType)},
      {24, 1, 132, 30, X(&AISClassBExtendedPositionReport::DimensionReference)},
  };
  for (const auto& k : cases) {
    AisBits bits(424);
    bits.vSet(0, 6, k.type);
    if (k.type == 24) bits.vSet(38, 2, k.part);
    // A zero followed by ones keeps signed fields positive, so one formula serves both kinds. For
    // width 4 it gives 7, 0111: started one bit early this reads 3, one bit late 14, one bit too
    // wide 14 and one bit too narrow 3. For width 1 the formula gives 0, which would prove
    // nothing, so the value is made 1.
    const S32 value = static_cast<S32>((1u << (k.width - 1)) - 1u) | (k.width == 1 ? 1 : 0);
    bits.vSet(k.first, k.width, value);
    AIS_MESSAGE message;
    ASSERT_EQ(Read(bits, &message), AIS_READ_MESSAGE) << k.type << "/" << k.first;
    EXPECT_EQ(k.get(message), value) << "type " << k.type << " bit " << k.first << " width " << k.width;
  }
  // The text fields at their first bits.
  const struct {
    U32 type, part, first, chars;
    std::function<std::string(const AIS_MESSAGE&)> get;
  } texts[] = {
      {5, 0, 70, 7, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassAExtendedPositionReport>(m).CallSign); }},
      {5, 0, 112, 20, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassAExtendedPositionReport>(m).Name); }},
      {5, 0, 302, 20, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassAExtendedPositionReport>(m).Destination); }},
      {19, 0, 143, 20, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassBExtendedPositionReport>(m).Name); }},
      {24, 0, 40, 20, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassBExtendedPositionReport>(m).Name); }},
      {24, 1, 90, 7, [](const AIS_MESSAGE& m) { return std::string(std::get<AISClassBExtendedPositionReport>(m).CallSign); }},
  };
  // Twenty different letters, none of which has the value 0, so a shifted start gives other text.
  // The 20-character fields are filled to the end with no zero to stop at, and the 7-character
  // call signs take "ABCDEFG".
  const std::string full = "ABCDEFGHIJKLMNOPQRST";
  for (const auto& k : texts) {
    AisBits bits(424);
    bits.vSet(0, 6, k.type);
    if (k.type == 24) bits.vSet(38, 2, k.part);
    for (U32 i = 0; i < k.chars; i++) bits.vSet(k.first + 6 * i, 6, AIS_ARMOUR_u32TextValue(full[i]));
    AIS_MESSAGE message;
    ASSERT_EQ(Read(bits, &message), AIS_READ_MESSAGE);
    EXPECT_EQ(k.get(message), full.substr(0, k.chars)) << "type " << k.type << " bit " << k.first;
  }
}

// Bits past the payload read 0; a payload that ends before its type's last record field is
// refused.
TEST(AisReader, ShortPayloads) {
  // Rows come in pairs around the shortest accepted length, which is the end of the last field the
  // record must have. For type 1 that is the time stamp, 137 + 6 = 143. For type 5 it is the
  // destination, 302 + 120 = 422, and for part B of type 24 the dimensions, 132 + 30 = 162. Type 4
  // with 12 bits is reported as not decoded rather than short, because the type decides first.
  const struct {
    U32 type, part, bits;
    AIS_READ_RESULT result;
  } cases[] = {
      {1, 0, 120, AIS_READ_SHORT}, {1, 0, 142, AIS_READ_SHORT}, {1, 0, 143, AIS_READ_MESSAGE},
      {5, 0, 421, AIS_READ_SHORT}, {5, 0, 422, AIS_READ_MESSAGE}, {5, 0, 424, AIS_READ_MESSAGE},
      {9, 0, 133, AIS_READ_SHORT}, {9, 0, 134, AIS_READ_MESSAGE},
      {18, 0, 138, AIS_READ_SHORT}, {18, 0, 139, AIS_READ_MESSAGE},
      {19, 0, 300, AIS_READ_SHORT}, {19, 0, 301, AIS_READ_MESSAGE},
      {24, 0, 159, AIS_READ_SHORT}, {24, 0, 160, AIS_READ_MESSAGE},
      {24, 1, 161, AIS_READ_SHORT}, {24, 1, 162, AIS_READ_MESSAGE},
      {4, 0, 12, AIS_READ_NONE},
  };
  for (const auto& k : cases) {
    AisBits bits(k.bits);
    bits.vSet(0, 6, k.type);
    // The part number occupies bits 38 and 39, and the ones start at bit 40, so they do not
    // overwrite it. Part A needs 160 bits and part B 162, which makes the part decide where the
    // limit lies.
    if (k.type == 24) bits.vSet(38, 2, k.part);
    // All ones after the type: a field read past the end would show as set bits.
    for (U32 i = 40; i < k.bits; i++) bits.vSet(i, 1, 1);
    AIS_MESSAGE message;
    EXPECT_EQ(Read(bits, &message), k.result) << "type " << k.type << " of " << k.bits << " bits";
  }
  // A 143-bit type 1 in 24 characters with one padding bit: the padding reads 0, and the
  // regional application after the time stamp (bits 143-146) lies beyond the payload.
  AisBits bits(143);
  bits.vSet(0, 6, 1);
  for (U32 i = 6; i < 143; i++) bits.vSet(i, 1, 1);
  AIS_MESSAGE message;
  ASSERT_EQ(Read(bits, &message), AIS_READ_MESSAGE);
  // The six ones at bits 137 to 142 are the last of the payload and give 63. The fields behind
  // them exist in the record but read 0, so a 0 there can mean that the message ended and not that
  // the vessel sent 0.
  EXPECT_EQ(std::get<AISClassAPositionReport>(message).TimeStamp, 63);
  EXPECT_EQ(std::get<AISClassAPositionReport>(message).RegionalApplication, 0);
  EXPECT_EQ(std::get<AISClassAPositionReport>(message).CommunicationState, 0);
  // A character outside the armour.
  EXPECT_EQ(AISReader::ReadAISBlob("1x", 2, 0, &message), AIS_READ_BAD_CHAR);
}

}  // namespace
