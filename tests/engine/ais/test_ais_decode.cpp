// Target records from messages: the setters' units and validity flags, and the merge.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ais/ais_decode.h"
#include "support/ais_armour.h"

namespace {

using namespace ais_manager;

// Checks how AIS messages become target records and how a fresh record is merged into a stored
// one. A test fills a message structure, the support code packs it into an armoured payload,
// ReadAISBlob unpacks that and DecodeData fills a zeroed record, so the path is tested from the
// transmitted form on. Other tests call the setters directly to reach single values. Every group
// of fields has a validity flag, and the value may be old or unset while its flag is 0. UpdateData
// then copies the groups that a message type carries and leaves the rest of the stored record as
// it was.
aisTargetINFO Decoded(const AisBits& bits, ERRORCODE expected = ENG_SUCCESS) {
  U32 fill = 0;
  const std::string payload = bits.sArmour(&fill);
  AIS_MESSAGE message;
  EXPECT_EQ(AISReader::ReadAISBlob(payload.c_str(), payload.size(), fill, &message), AIS_READ_MESSAGE);
  aisTargetINFO record{};
  EXPECT_EQ(DecodeData(message, record), expected);
  return record;
}

// The record keeps its texts as UCHAR arrays; reading stops at the terminator, so these
// comparisons also check that one is present.
std::string Text(const UCHAR* p) { return reinterpret_cast<const char*>(p); }

// A report in which every field is available, in transmitted units: speed and course in tenths,
// position in 1/10000 minute. One degree is 600000 units, so 15424800 / 600000 = 25.708. Tests
// change single fields of it.
AIS_POSITION_A Moving(U32 mmsi) {
  AIS_POSITION_A a;
  a.mmsi = mmsi;
  a.status = 0;
  a.rot = 0;
  a.sog = 105;
  a.accuracy = 1;
  a.lat = 15424800;   // 25.708 N
  a.lon = -48133200;  // 80.222 W
  a.cog = 2705;
  a.heading = 270;
  a.second = 12;
  return a;
}

TEST(AisDecode, PositionReportInUnits) {
  const aisTargetINFO r = Decoded(AIS_ARMOUR_PositionA(Moving(366123456)));
  EXPECT_EQ(r.MMSI, 366123456u);
  EXPECT_EQ(r.LastMsg, 1);
  EXPECT_EQ(r.NavStatus, UNDER_WAY_USING_ENGINE);
  EXPECT_DOUBLE_EQ(r.Sog, 10.5);
  EXPECT_EQ(r.PosAccuracy, LOWER_TEN_METERS);
  EXPECT_NEAR(r.Latitude, 25.708, 1e-12);
  EXPECT_NEAR(r.Longitude, -80.222, 1e-12);
  EXPECT_DOUBLE_EQ(r.Cog, 270.5);
  EXPECT_EQ(r.TrueHeading, 270u);
  EXPECT_EQ(r.TimeStamp_UTCsec, 12);
  // These are the groups a position report carries. A rate of turn of 0 is a real value and sets
  // its flag.
  for (enValFlagIndex i : {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX, SOG_FLAG_INDEX,
                           COG_FLAG_INDEX, POSACC_FLAG_INDEX, SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX}) {
    EXPECT_EQ(r.validityFlag[i], 1) << i;
  }
  // The record was zeroed before decoding, so a flag set here would mean that decoding touched a
  // group the message doesn't have.
  for (enValFlagIndex i : {SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX, ALTITUDE_FLAG_INDEX, NAME_FLAG_INDEX, IMO_FLAG_INDEX,
                           DEST_FLAG_INDEX, ETA_FLAG_INDEX, CALLSIGN_FLAG_INDEX, DRAUGHT_FLAG_INDEX}) {
    EXPECT_EQ(r.validityFlag[i], 0) << i;
  }
}

TEST(AisDecode, NotAvailableValuesClearTheirFlags) {
  AIS_POSITION_A a = Moving(1);
  // The four values below are the codes for "not available" in their fields. Accuracy and position
  // stay valid, which shows that the flags are independent.
  a.sog = 1023;
  a.cog = 3600;
  a.heading = 511;
  a.second = 60;
  const aisTargetINFO r = Decoded(AIS_ARMOUR_PositionA(a));
  EXPECT_EQ(r.validityFlag[SOG_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[COG_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[TRUEHEAD_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[UTCSEC_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[POSACC_FLAG_INDEX], 1);
  EXPECT_EQ(r.validityFlag[SHIPPOS_FLAG_INDEX], 1);
  // A type 9 speed is whole knots; altitude 4095 is not available.
  AIS_AIRCRAFT p;
  p.mmsi = 111232511;
  // The same field means tenths of a knot in a type 1 report, where 105 gives 10.5, but whole
  // knots here, so 140 must not become 14.0.
  p.sog = 140;
  p.altitude = 4094;
  p.lat = 0;
  p.lon = 600000;
  aisTargetINFO air = Decoded(AIS_ARMOUR_Aircraft(p));
  // 4094 is the highest usable altitude, one below the code that clears the flag.
  EXPECT_DOUBLE_EQ(air.Sog, 140.0);
  EXPECT_EQ(air.Altitude, 4094u);
  EXPECT_EQ(air.validityFlag[ALTITUDE_FLAG_INDEX], 1);
  p.altitude = 4095;
  air = Decoded(AIS_ARMOUR_Aircraft(p));
  EXPECT_EQ(air.validityFlag[ALTITUDE_FLAG_INDEX], 0);
}

TEST(AisDecode, Positions) {
  aisTargetINFO r{};
  // These presets show whether a call stored anything; after a refused position they must still be
  // there.
  r.Latitude = 1.5;
  r.Longitude = 2.5;
  setShipPosition(r, 54600000, -600000);  // latitude 91: not available
  EXPECT_EQ(r.validityFlag[SHIPPOS_FLAG_INDEX], 0);
  EXPECT_EQ(r.Latitude, 1.5);
  EXPECT_EQ(r.Longitude, 2.5);
  // The latitude of 1 degree is fine, yet it isn't stored either: one unavailable coordinate
  // withholds both.
  setShipPosition(r, 600000, 108600000);  // longitude 181: not available
  EXPECT_EQ(r.validityFlag[SHIPPOS_FLAG_INDEX], 0);
  EXPECT_EQ(r.Latitude, 1.5);
  // Negative values mean south and west: -6000000 / 600000 = -10 and -12000000 / 600000 = -20.
  setShipPosition(r, -6000000, -12000000);  // 10 S, 20 W
  EXPECT_EQ(r.validityFlag[SHIPPOS_FLAG_INDEX], 1);
  EXPECT_DOUBLE_EQ(r.Latitude, -10.0);
  EXPECT_DOUBLE_EQ(r.Longitude, -20.0);
  setShipPosition(r, 55200000, 0);  // 92 N: stored, not valid
  EXPECT_EQ(r.validityFlag[SHIPPOS_FLAG_INDEX], 0);
  // Unlike the code for 91 degrees, an out-of-range value does overwrite the old one, so the flag
  // has to be read before the latitude.
  EXPECT_DOUBLE_EQ(r.Latitude, 92.0);
}

TEST(AisDecode, RateOfTurn) {
  // The patterns are signed bytes: 192 is -64 and 255 is -1. From 1 to 126 the expected value is
  // the size times 708/127, so 64 gives 356.787, with the sign moved into Right. 127 and 129
  // (-127) give a fixed 5.0, and 128 (-128) means not available.
  const struct {
    int pattern;
    BOOL flag;
    double value;
    BOOL right;
  } cases[] = {{0, 1, 0.0, 1},        {127, 1, 5.0, 1},   {64, 1, 356.7874015748, 1}, {126, 1, 702.4251968504, 1},
               {128, 0, -1.0, 0},     {129, 1, 5.0, 0},   {192, 1, 356.7874015748, 0}, {255, 1, 5.5748031496, 0}};
  for (const auto& k : cases) {
    aisTargetINFO r{};
    // The preset of -1 can't result from a turn, so finding it again for pattern 128 shows that
    // the value was left alone.
    r.Rot.Value = -1.0;
    setNavStatus_Rot(r, AT_ANCHOR, static_cast<char>(k.pattern));
    EXPECT_EQ(r.validityFlag[ROT_FLAG_INDEX], k.flag) << k.pattern;
    EXPECT_NEAR(r.Rot.Value, k.value, 1e-9) << k.pattern;
    // Without a valid turn the direction has no meaning and isn't checked.
    if (k.flag) {
      EXPECT_EQ(r.Rot.Right, k.right) << k.pattern;
    }
    EXPECT_EQ(r.NavStatus, AT_ANCHOR);
    EXPECT_EQ(r.validityFlag[NAVSTATUS_FLAG_INDEX], 1);
  }
}

TEST(AisDecode, TextsTypesDimensionsVoyage) {
  aisTargetINFO r{};
  // The @ sign is the padding character of AIS texts, so a name made up of padding counts as
  // missing, while a single real letter is enough to set the flag.
  setName(r, "@@@@");
  EXPECT_EQ(r.validityFlag[NAME_FLAG_INDEX], 0);
  setName(r, "A@@@");
  EXPECT_EQ(r.validityFlag[NAME_FLAG_INDEX], 1);
  setName(r, "");
  EXPECT_EQ(r.validityFlag[NAME_FLAG_INDEX], 0);
  // 26 letters go in and 20 come out, the length of a name in an AIS message.
  setName(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Text(r.Name), "ABCDEFGHIJKLMNOPQRST");
  // Both texts end at the first carriage return or line feed, so what follows is dropped and not
  // joined on.
  setCallSign_Destination(r, "CALL\r1", "DEST\nX");
  EXPECT_EQ(Text(r.CallSign), "CALL");
  EXPECT_EQ(Text(r.Destination), "DEST");
  setCallSign(r, "ABCDEFGHIJ");
  EXPECT_EQ(Text(r.CallSign), "ABCDEFG");

  setType_Dimension(r, 0, 0);
  EXPECT_EQ(r.validityFlag[SHIPTYPE_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[SHIPDIM_FLAG_INDEX], 0);
  // Type 100 is refused, but the dimensions in the same call are judged separately: 10 along the
  // length and 3 across set their flag.
  setType_Dimension(r, 100, AIS_ARMOUR_u32Dimensions(10, 0, 0, 3));
  EXPECT_EQ(r.validityFlag[SHIPTYPE_FLAG_INDEX], 0);
  EXPECT_EQ(r.validityFlag[SHIPDIM_FLAG_INDEX], 1);
  // 511 and 63 are the largest values of the 9-bit and 6-bit fields, so a wrong shift or mask
  // would show in a neighbouring value.
  setType_Dimension(r, 70, AIS_ARMOUR_u32Dimensions(511, 1, 63, 0));
  EXPECT_EQ(r.ShipType, 70);
  EXPECT_EQ(r.validityFlag[SHIPTYPE_FLAG_INDEX], 1);
  EXPECT_EQ(r.ShipDimension.DimBow_A, 511u);
  EXPECT_EQ(r.ShipDimension.DimStern_B, 1u);
  EXPECT_EQ(r.ShipDimension.DimPort_C, 63u);
  EXPECT_EQ(r.ShipDimension.DimStarboard_D, 0u);
  setType_Dimension(r, 70, AIS_ARMOUR_u32Dimensions(0, 0, 5, 5));  // no length
  EXPECT_EQ(r.validityFlag[SHIPDIM_FLAG_INDEX], 0);

  // Date is day, month and 00, so 14 July gives 140700; time is hour, minute and 00, so 23:59
  // gives 235900. An unusable half becomes 0 and the flag stays set if the other half is usable:
  // month 13 with 10:10 gives 0 and 101000. Midnight on 31 December has time 0 but is valid.
  const struct {
    U32 month, day, hour, minute;
    ULONG date, time;
    BOOL flag;
  } etas[] = {{0, 0, 24, 60, 0, 0, 0},         {7, 14, 24, 60, 140700, 0, 1}, {0, 0, 23, 59, 0, 235900, 1},
              {12, 31, 0, 0, 311200, 0, 1},    {13, 10, 10, 10, 0, 101000, 1}, {1, 0, 25, 0, 0, 0, 0}};
  for (const auto& k : etas) {
    aisTargetINFO e{};
    setImo_Eta_Draught(e, 0, AIS_ARMOUR_u32Eta(k.month, k.day, k.hour, k.minute), 0);
    EXPECT_EQ(e.Eta.Date, k.date) << k.month << "/" << k.day;
    EXPECT_EQ(e.Eta.Time, k.time) << k.hour << ":" << k.minute;
    EXPECT_EQ(e.validityFlag[ETA_FLAG_INDEX], k.flag);
    EXPECT_EQ(e.validityFlag[IMO_FLAG_INDEX], 0);
    EXPECT_EQ(e.validityFlag[DRAUGHT_FLAG_INDEX], 0);
  }
  // Draught comes in tenths, so 123 gives 12.3.
  setImo_Eta_Draught(r, 9074729, 0, 123);
  EXPECT_EQ(r.IMO, 9074729u);
  EXPECT_EQ(r.validityFlag[IMO_FLAG_INDEX], 1);
  EXPECT_DOUBLE_EQ(r.Draught, 12.3);
  EXPECT_EQ(r.validityFlag[DRAUGHT_FLAG_INDEX], 1);
  // A number of ten digits is too large for an IMO number and clears the flag that the call before
  // had set.
  setImo_Eta_Draught(r, 1000000000, 0, 0);
  EXPECT_EQ(r.validityFlag[IMO_FLAG_INDEX], 0);
}

TEST(AisDecode, UnhandledTypeSetsOnlyTheMmsi) {
  aisTargetINFO r{};
  // The error is returned after the MMSI has been stored, so a caller must not take the flag as a
  // sign that the whole message was accepted.
  EXPECT_EQ(setMMSI_LastMsg(r, 123, 4), AIS_ERR_SENTENCE);
  EXPECT_EQ(r.validityFlag[MMSI_FLAG_INDEX], 1);
  EXPECT_EQ(r.validityFlag[LASTMSG_FLAG_INDEX], 0);
  aisTargetINFO stored{};
  // The merge refuses the type before copying anything: even the MMSI that is valid in r doesn't
  // reach the stored record.
  EXPECT_EQ(UpdateData(4, 0, r, stored), AIS_ERR_MERGE_TYPE);
  EXPECT_EQ(stored.validityFlag[MMSI_FLAG_INDEX], 0);
}

TEST(AisDecode, StaticDataMergedOverPositions) {
  aisTargetINFO stored = Decoded(AIS_ARMOUR_PositionA(Moving(366123456)));
  // These three are set by hand because they belong to the target and not to a message; the merge
  // has to pass them by.
  stored.validTarget = 1;
  stored.CPA = 1.25;
  stored.TCPA = 7.5;
  AIS_STATIC_A s;
  s.mmsi = 366123456;
  s.imo = 9074729;
  s.callSign = "WDC1234";
  s.name = "GULF STREAM";
  s.shipType = 70;
  s.bow = 100;
  s.stern = 20;
  s.port = 10;
  s.starboard = 12;
  s.month = 7;
  s.day = 14;
  s.hour = 18;
  s.minute = 30;
  s.draught = 85;
  s.destination = "MIAMI";
  const aisTargetINFO fresh = Decoded(AIS_ARMOUR_StaticA(s));
  // The fresh record has zeros for speed, course and position, since a static report carries none.
  // Copying it whole would wipe the values from the position report.
  EXPECT_EQ(UpdateData(5, 0, fresh, stored), ENG_SUCCESS);
  EXPECT_EQ(stored.LastMsg, 5);
  EXPECT_EQ(Text(stored.Name), "GULF STREAM");
  EXPECT_EQ(Text(stored.CallSign), "WDC1234");
  EXPECT_EQ(Text(stored.Destination), "MIAMI");
  EXPECT_EQ(stored.ShipType, 70);
  EXPECT_EQ(stored.ShipDimension.DimBow_A, 100u);
  EXPECT_EQ(stored.ShipDimension.DimStarboard_D, 12u);
  EXPECT_EQ(stored.IMO, 9074729u);
  EXPECT_EQ(stored.Eta.Date, 140700u);
  EXPECT_EQ(stored.Eta.Time, 183000u);
  EXPECT_DOUBLE_EQ(stored.Draught, 8.5);
  // The position report's groups keep their values and flags; the merge leaves the target's
  // validity and collision values alone.
  EXPECT_DOUBLE_EQ(stored.Sog, 10.5);
  EXPECT_DOUBLE_EQ(stored.Cog, 270.5);
  EXPECT_NEAR(stored.Latitude, 25.708, 1e-12);
  EXPECT_EQ(stored.validityFlag[SOG_FLAG_INDEX], 1);
  EXPECT_EQ(stored.validityFlag[COG_FLAG_INDEX], 1);
  EXPECT_EQ(stored.validityFlag[SHIPPOS_FLAG_INDEX], 1);
  EXPECT_EQ(stored.validTarget, 1);
  EXPECT_DOUBLE_EQ(stored.CPA, 1.25);
  EXPECT_DOUBLE_EQ(stored.TCPA, 7.5);

  // A later report without a heading clears the flag and keeps the value.
  AIS_POSITION_A later = Moving(366123456);
  // 511 is the heading's code for not available. The flag drops to 0 but 270 stays in the field,
  // so a reader who skips the flag would see an old heading.
  later.heading = 511;
  later.sog = 111;
  EXPECT_EQ(UpdateData(1, 0, Decoded(AIS_ARMOUR_PositionA(later)), stored), ENG_SUCCESS);
  EXPECT_EQ(stored.validityFlag[TRUEHEAD_FLAG_INDEX], 0);
  EXPECT_EQ(stored.TrueHeading, 270u);
  EXPECT_DOUBLE_EQ(stored.Sog, 11.1);
  EXPECT_EQ(Text(stored.Name), "GULF STREAM");
  EXPECT_EQ(stored.validityFlag[NAME_FLAG_INDEX], 1);

  // A shorter name replaces the longer one whole.
  s.name = "GULF";
  EXPECT_EQ(UpdateData(5, 0, Decoded(AIS_ARMOUR_StaticA(s)), stored), ENG_SUCCESS);
  EXPECT_EQ(Text(stored.Name), "GULF");
}

TEST(AisDecode, ClassBStaticPartsInTurn) {
  AIS_STATIC_B b;
  b.mmsi = 338000001;
  // Class B static data comes in two messages: part 0 holds the name, part 1 the call sign, type
  // and dimensions. Neither is complete alone, so the second must add to the first.
  b.part = 0;
  b.name = "SEA SPRAY";
  aisTargetINFO stored = Decoded(AIS_ARMOUR_StaticB(b));
  EXPECT_EQ(stored.validityFlag[NAME_FLAG_INDEX], 1);
  EXPECT_EQ(stored.validityFlag[CALLSIGN_FLAG_INDEX], 0);
  b.part = 1;
  b.name.clear();
  b.callSign = "WDE5678";
  b.shipType = 37;
  b.bow = 9;
  b.stern = 3;
  b.port = 2;
  b.starboard = 2;
  const aisTargetINFO partB = Decoded(AIS_ARMOUR_StaticB(b));
  EXPECT_EQ(partB.validityFlag[NAME_FLAG_INDEX], 0);
  // The second argument is the part number and matches b.part. It tells the merge which groups to
  // take; the empty name of this part must not replace SEA SPRAY.
  EXPECT_EQ(UpdateData(24, 1, partB, stored), ENG_SUCCESS);
  EXPECT_EQ(Text(stored.Name), "SEA SPRAY");
  EXPECT_EQ(stored.validityFlag[NAME_FLAG_INDEX], 1);
  EXPECT_EQ(Text(stored.CallSign), "WDE5678");
  EXPECT_EQ(stored.ShipType, 37);
  EXPECT_EQ(stored.ShipDimension.DimBow_A, 9u);
  EXPECT_EQ(stored.validityFlag[SHIPDIM_FLAG_INDEX], 1);
}

}  // namespace
