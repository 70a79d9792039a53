// Target records from AIS messages: raw values to units and validity flags, and the merge of a
// fresh record into the stored one.
#include "engine/ais/ais_decode.h"

#include <cmath>
#include <cstring>

namespace ais_manager {
namespace {

// Turns a decoded message into a flat record whose groups of values carry validity flags.
// DecodeData clears the flags and visits the message; the s_eDecode overload for its type calls
// the setters, which convert the raw fields. The MMSI setter has to run first, because the speed
// setter reads the message type it leaves in the record. UpdateData carries the groups of one
// message type from a fresh record into a stored one and leaves the other groups alone. A value
// can outlive its flag in both steps, so a reader must check the flag before using the value.
constexpr long LATITUDE_NOT_AVAILABLE = 54600000;    // 91 degrees in 1/10000 minute
constexpr long LONGITUDE_NOT_AVAILABLE = 108600000;  // 181 degrees
constexpr long SOG_NOT_AVAILABLE = 1023;
constexpr long COG_NOT_AVAILABLE = 3600;
constexpr int ALTITUDE_NOT_AVAILABLE = 4095;
constexpr U32 ROT_NOT_AVAILABLE = 128;
constexpr double ROT_SCALE = 708.0 / 127.0;  // degrees per minute of one rate-of-turn step

// A coordinate in 1/10000 minute as degrees: whole degrees and the remaining minutes.
struct DmDecoder {
  double minutes = 0.0;
  int degrees = 0;
  bool positive = false;
  // The sign is kept apart so that the split works on a magnitude. Raw 31230000 is 3123 minutes:
  // 52 whole degrees and 3 minutes left, which Degrees() turns into 52.05.
  void Init(long raw) {
    const double all = std::fabs(static_cast<double>(raw)) * 0.0001;
    degrees = static_cast<int>(all / 60.0);
    minutes = all - degrees * 60.0;
    positive = raw > 0;
  }
  double Degrees() const {
    const double d = degrees + minutes / 60.0;
    // Raw 0 counts as not positive and gives a negative zero, which still compares equal to 0 in
    // the range check of setShipPosition.
    return positive ? d : -d;
  }
};

// The 20-bit ETA: month, day, hour, minute.
struct ETADecoder {
  int minute = 0, hour = 0, day = 0, month = 0;
  // Takes the fields from the low end upwards: 6 bits of minute, 5 of hour, 5 of day, 4 of month.
  // Raw 228254 gives minute 30, hour 14, day 15, month 3. Ranges are left to setImo_Eta_Draught.
  void Init(long raw) {
    const U32 v = static_cast<U32>(raw);
    minute = static_cast<int>(v & 0x3Fu);
    hour = static_cast<int>((v >> 6) & 0x1Fu);
    day = static_cast<int>((v >> 11) & 0x1Fu);
    month = static_cast<int>((v >> 16) & 0x0Fu);
  }
};

// The 30-bit dimension reference: distances from the position reference point.
struct PosDimDecoder {
  UINT port = 0, starboard = 0, bow = 0, stern = 0;
  // From the low end: 6 bits starboard, 6 port, 9 stern, 9 bow. Raw 209797642 gives starboard 10,
  // port 8, stern 20 and bow 100.
  void Init(long raw) {
    const U32 v = static_cast<U32>(raw);
    starboard = v & 0x3Fu;
    port = (v >> 6) & 0x3Fu;
    stern = (v >> 12) & 0x1FFu;
    bow = (v >> 21) & 0x1FFu;
  }
};

// Clears size bytes of a text field and copies at most max characters up to the end, CR or LF;
// TRUE when a character was copied and not all of them are at signs.
bool s_bCopyText(UCHAR* pDestination, size_t size, const char* pcSource, size_t max) {
  // Clearing the whole field removes the tail of a longer earlier text and leaves an empty field
  // when the source is null.
  std::memset(pDestination, 0, size);
  if (pcSource == nullptr) return false;
  size_t n = 0;
  bool bAllAt = true;
  for (; n < max && pcSource[n] != '\0' && pcSource[n] != '\r' && pcSource[n] != '\n'; n++) {
    pDestination[n] = static_cast<UCHAR>(pcSource[n]);
    // One character other than "@" makes the text valid. "@@@@" is still copied but reported as
    // FALSE, while "ABC@@" is copied with its padding and reported as TRUE.
    if (pcSource[n] != '@') bAllAt = false;
  }
  return n > 0 && !bAllAt;
}

// Copies a stored text group: cleared, then the fresh text up to its end, CR or LF.
void s_vMergeText(UCHAR* pDestination, const UCHAR* pSource, size_t size, size_t max) {
  std::memset(pDestination, 0, size);
  for (size_t n = 0; n < max && pSource[n] != 0 && pSource[n] != '\r' && pSource[n] != '\n'; n++) pDestination[n] = pSource[n];
}

// Stores exactly 1 or 0, because the merge and the validity test compare a flag with 1.
void s_vFlag(aisTargetINFO& r, enValFlagIndex i, bool b) { r.validityFlag[i] = b ? 1 : 0; }

// Takes the fresh flag of a group; TRUE when it is set, so the value is to be copied too.
bool s_bTake(const aisTargetINFO& fresh, aisTargetINFO& stored, enValFlagIndex i) {
  // The flag is copied before it is tested, so a fresh 0 also clears the stored flag. The old
  // value then stays in the stored record, marked as not valid.
  stored.validityFlag[i] = fresh.validityFlag[i];
  return fresh.validityFlag[i] == 1;
}

// Stops at the first flag equal to 1; an empty list gives FALSE.
bool s_bAnyValid(const aisTargetINFO& r, std::initializer_list<enValFlagIndex> groups) {
  for (enValFlagIndex i : groups) {
    if (r.validityFlag[i] == 1) return true;
  }
  return false;
}

// The position groups shared by types 18 and 19. The message type must already be in the record,
// since it decides the speed unit.
template <typename T>
void s_vClassBPosition(const T& m, aisTargetINFO& r) {
  setSog_PosAccuracy_Cog(r, m.Sog, static_cast<enPosAccuracy>(m.PositionAccuracy), m.Cog);
  setShipPosition(r, m.Latitude, m.Longitude);
  setTrueHeading(r, m.TrueHeading);
  setUTCSec(r, m.TimeStamp);
}

// The result comes from the type check alone. The remaining groups are written whatever it says,
// and a raw value that cannot be used shows only in its flag.
ERRORCODE s_eDecode(const AISClassAPositionReport& m, aisTargetINFO& r) {
  const ERRORCODE e = setMMSI_LastMsg(r, m.MMSI, m.MessageType);
  // The cast keeps the low eight bits of the rate of turn, the pattern that the setter reads back
  // as unsigned.
  setNavStatus_Rot(r, static_cast<enNavStatus>(m.NavigationStatus), static_cast<char>(m.Rot));
  setSog_PosAccuracy_Cog(r, m.Sog, static_cast<enPosAccuracy>(m.PositionAccuracy), m.Cog);
  setShipPosition(r, m.Latitude, m.Longitude);
  setTrueHeading(r, m.TrueHeading);
  setUTCSec(r, m.TimeStamp);
  return e;
}
// Static and voyage data only: the flags for speed, position and heading keep the 0 that
// DecodeData gave them.
ERRORCODE s_eDecode(const AISClassAExtendedPositionReport& m, aisTargetINFO& r) {
  const ERRORCODE e = setMMSI_LastMsg(r, m.MMSI, m.MessageType);
  setName(r, m.Name);
  setType_Dimension(r, m.ShipType, m.DimensionReference);
  setCallSign_Destination(r, m.CallSign, m.Destination);
  setImo_Eta_Draught(r, m.ImoNumber, m.Eta, m.MaxDraught);
  return e;
}
ERRORCODE s_eDecode(const AISAircraftPositionReport& m, aisTargetINFO& r) {
  // Must come before the speed: the type 9 it stores makes setSog_PosAccuracy_Cog read whole
  // knots.
  const ERRORCODE e = setMMSI_LastMsg(r, m.MMSI, m.MessageType);
  setSog_PosAccuracy_Cog(r, m.Sog, static_cast<enPosAccuracy>(m.PositionAccuracy), m.Cog);
  setShipPosition(r, m.Latitude, m.Longitude);
  setUTCSec(r, m.TimeStamp);
  setAltitude(r, m.Altitude);
  return e;
}
ERRORCODE s_eDecode(const AISClassBPositionReport& m, aisTargetINFO& r) {
  const ERRORCODE e = setMMSI_LastMsg(r, m.MMSI, m.MessageType);
  s_vClassBPosition(m, r);
  return e;
}
ERRORCODE s_eDecode(const AISClassBExtendedPositionReport& m, aisTargetINFO& r) {
  const ERRORCODE e = setMMSI_LastMsg(r, m.MMSI, m.MessageType);
  // Type 19 brings position and static data in one message. The other messages of this structure
  // come in parts: part 0 has only the name, any other part the call sign, type and dimensions.
  if (m.MessageType == 19) {
    s_vClassBPosition(m, r);
    setName(r, m.Name);
    setType_Dimension(r, m.ShipType, m.DimensionReference);
  } else if (m.PartNumber == 0) {
    setName(r, m.Name);
  } else {
    setCallSign(r, m.CallSign);
    setType_Dimension(r, m.ShipType, m.DimensionReference);
  }
  return e;
}
// Chosen when the variant holds no message. The record keeps the cleared flags from DecodeData.
ERRORCODE s_eDecode(const std::monostate&, aisTargetINFO&) { return AIS_ERR_SENTENCE; }

}  // namespace

ERRORCODE setMMSI_LastMsg(aisTargetINFO& r, long mmsi, int type) {
  r.MMSI = static_cast<ULONG>(mmsi);
  // Set whatever the type is, so a refused type still leaves a record that says who sent it.
  s_vFlag(r, MMSI_FLAG_INDEX, true);
  switch (type) {
    case 1: case 2: case 3: case 5: case 9: case 18: case 19: case 24:
      r.LastMsg = static_cast<UCHAR>(type);
      s_vFlag(r, LASTMSG_FLAG_INDEX, true);
      return ENG_SUCCESS;
    default:
      // LastMsg itself is not written for a refused type; only its flag tells that it does not
      // belong to this message.
      s_vFlag(r, LASTMSG_FLAG_INDEX, false);
      return AIS_ERR_SENTENCE;
  }
}

void setNavStatus_Rot(aisTargetINFO& r, enNavStatus status, char rot) {
  // The unsigned cast turns a negative status into a large number, so one comparison catches both
  // ends. NAV_STATUS_NOT_DEFINED itself passes and is stored with its flag set.
  if (static_cast<U32>(status) > NAV_STATUS_NOT_DEFINED) {
    r.NavStatus = NAV_STATUS_NOT_DEFINED;
    s_vFlag(r, NAVSTATUS_FLAG_INDEX, false);
  } else {
    r.NavStatus = status;
    s_vFlag(r, NAVSTATUS_FLAG_INDEX, true);
  }
  // The eight-bit pattern: 0..127 turning right, 128 not available, 129..255 turning left.
  const U32 pattern = static_cast<U8>(rot);
  if (pattern == ROT_NOT_AVAILABLE) {
    s_vFlag(r, ROT_FLAG_INDEX, false);
    return;
  }
  const bool bRight = pattern < ROT_NOT_AVAILABLE;
  // Left turns count down from 256, so pattern 246 is 10 steps to the left, about 55.7 after
  // scaling.
  const U32 steps = bRight ? pattern : 256u - pattern;
  r.Rot.Right = bRight ? 1 : 0;
  // 127 steps, from pattern 127 or 129, is stored as a fixed 5.0 and not scaled.
  r.Rot.Value = steps == 127 ? 5.0 : steps * ROT_SCALE;
  s_vFlag(r, ROT_FLAG_INDEX, true);
}

void setSog_PosAccuracy_Cog(aisTargetINFO& r, long sog, enPosAccuracy accuracy, long cog) {
  if (sog == SOG_NOT_AVAILABLE) {
    s_vFlag(r, SOG_FLAG_INDEX, false);
  } else {
    // The unit depends on the type stored earlier: raw 123 is 123 knots for type 9 and 12.3 knots
    // for the others.
    r.Sog = r.LastMsg == 9 ? static_cast<double>(sog) : sog * 0.1;
    s_vFlag(r, SOG_FLAG_INDEX, true);
  }
  r.PosAccuracy = accuracy;
  // Accuracy has no "not available" value here, so its flag is set on each call.
  s_vFlag(r, POSACC_FLAG_INDEX, true);
  if (cog == COG_NOT_AVAILABLE) {
    s_vFlag(r, COG_FLAG_INDEX, false);
  } else {
    // Raw 875 is 87.5 degrees.
    r.Cog = cog * 0.1;
    s_vFlag(r, COG_FLAG_INDEX, true);
  }
}

void setShipPosition(aisTargetINFO& r, long latitude, long longitude) {
  // Both coordinates share one flag, so one missing coordinate invalidates the pair. The
  // coordinates already in the record are left as they are.
  if (latitude == LATITUDE_NOT_AVAILABLE || longitude == LONGITUDE_NOT_AVAILABLE) {
    s_vFlag(r, SHIPPOS_FLAG_INDEX, false);
    return;
  }
  DmDecoder lat, lon;
  lat.Init(latitude);
  lon.Init(longitude);
  r.Latitude = lat.Degrees();
  r.Longitude = lon.Degrees();
  // The degrees are stored before they are judged. Raw latitude 60000000 is written as 100
  // degrees, and only the 0 in the flag marks it as unusable.
  s_vFlag(r, SHIPPOS_FLAG_INDEX, r.Latitude >= -90.0 && r.Latitude <= 90.0 && r.Longitude >= -180.0 && r.Longitude <= 180.0);
}

void setTrueHeading(aisTargetINFO& r, long heading) {
  // Accepts 0 to 359. The AIS value 511 for "not available" falls outside and leaves the old
  // heading with its flag at 0.
  const bool b = heading >= 0 && heading < 360;
  if (b) r.TrueHeading = static_cast<UINT>(heading);
  s_vFlag(r, TRUEHEAD_FLAG_INDEX, b);
}

void setUTCSec(aisTargetINFO& r, int second) {
  // Only real seconds pass. The AIS codes 60 to 63, which describe the state of the positioning
  // system, clear the flag.
  const bool b = second >= 0 && second < 60;
  if (b) r.TimeStamp_UTCsec = static_cast<UCHAR>(second);
  s_vFlag(r, UTCSEC_FLAG_INDEX, b);
}

void setAltitude(aisTargetINFO& r, int altitude) {
  // The highest altitude taken is 4094, one below the "not available" value.
  const bool b = altitude >= 0 && altitude < ALTITUDE_NOT_AVAILABLE;
  if (b) r.Altitude = static_cast<UINT>(altitude);
  s_vFlag(r, ALTITUDE_FLAG_INDEX, b);
}

void setName(aisTargetINFO& r, const char* pcName) {
  // The limit is one below AIS_NAME_SIZE; a longer name is cut there. The flag follows the result
  // of the copy, so an empty or all-"@" name is not valid.
  s_vFlag(r, NAME_FLAG_INDEX, s_bCopyText(r.Name, sizeof r.Name, pcName, AIS_NAME_SIZE - 1));
}

void setCallSign(aisTargetINFO& r, const char* pcCallSign) {
  s_vFlag(r, CALLSIGN_FLAG_INDEX, s_bCopyText(r.CallSign, sizeof r.CallSign, pcCallSign, AIS_CALLSIGN_SIZE - 1));
}

void setCallSign_Destination(aisTargetINFO& r, const char* pcCallSign, const char* pcDestination) {
  setCallSign(r, pcCallSign);
  // The destination has the same length limit as the name.
  s_vFlag(r, DEST_FLAG_INDEX, s_bCopyText(r.Destination, sizeof r.Destination, pcDestination, AIS_NAME_SIZE - 1));
}

void setType_Dimension(aisTargetINFO& r, int shipType, long dimension) {
  // Type 0 and types above 99 clear the flag and leave the stored type alone.
  const bool bType = shipType >= 1 && shipType <= 99;
  if (bType) r.ShipType = static_cast<UCHAR>(shipType);
  s_vFlag(r, SHIPTYPE_FLAG_INDEX, bType);
  PosDimDecoder d;
  d.Init(dimension);
  // Needs a distance on each axis: bow or stern, and port or starboard. One zero side is accepted,
  // such as bow 0 with stern 20, but bow 0 and stern 0 make the whole group invalid.
  const bool bDimension = (d.bow != 0 || d.stern != 0) && (d.port != 0 || d.starboard != 0) && d.bow < 512 &&
                          d.stern < 512 && d.port < 64 && d.starboard < 64;
  if (bDimension) r.ShipDimension = strDimRefPos{d.bow, d.stern, d.port, d.starboard};
  s_vFlag(r, SHIPDIM_FLAG_INDEX, bDimension);
}

void setImo_Eta_Draught(aisTargetINFO& r, long imo, long eta, int draught) {
  // 0 is the AIS value for "no IMO number", so it fails the range.
  const bool bImo = imo >= 1 && imo <= 999999999;
  if (bImo) r.IMO = static_cast<ULONG>(imo);
  s_vFlag(r, IMO_FLAG_INDEX, bImo);
  ETADecoder e;
  e.Init(eta);
  const bool bDate = e.month >= 1 && e.month <= 12 && e.day >= 1 && e.day <= 31;
  const bool bTime = e.hour <= 23 && e.minute <= 59;
  // Packed as day, month and two zeros: 15 March becomes 150300. Time follows the same pattern,
  // 14:30 becoming 143000.
  r.Eta.Date = bDate ? static_cast<ULONG>(e.day * 10000 + e.month * 100) : 0;
  r.Eta.Time = bTime ? static_cast<ULONG>(e.hour * 10000 + e.minute * 100) : 0;
  // One usable half is enough, and the other half is then 0. A Time of 0 can therefore mean
  // midnight or a time that was not given.
  s_vFlag(r, ETA_FLAG_INDEX, bDate || bTime);
  // 0 stands for "not available"; raw 72 is 7.2 metres.
  const bool bDraught = draught != 0;
  if (bDraught) r.Draught = draught * 0.1;
  s_vFlag(r, DRAUGHT_FLAG_INDEX, bDraught);
}

// Clears flags only. The values from an earlier use of the record remain until a setter overwrites
// them.
void clearValidityFlag(aisTargetINFO& r) {
  for (BOOL& flag : r.validityFlag) flag = 0;
}

ERRORCODE DecodeData(const AIS_MESSAGE& message, aisTargetINFO& record) {
  // Has to come before the visit: an overload touches only the groups of its own type, so old
  // flags would otherwise survive for the rest.
  clearValidityFlag(record);
  // The overload is picked at compile time for each alternative, so a new alternative in
  // AIS_MESSAGE needs its own s_eDecode.
  return std::visit([&record](const auto& m) { return s_eDecode(m, record); }, message);
}

void updateMMSI_LastMsg(const aisTargetINFO& f, aisTargetINFO& s) {
  // The two flags merge separately, so a record with a refused type can still deliver its MMSI.
  if (s_bTake(f, s, MMSI_FLAG_INDEX)) s.MMSI = f.MMSI;
  if (s_bTake(f, s, LASTMSG_FLAG_INDEX)) s.LastMsg = f.LastMsg;
}
void updateNavStatus_Rot(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, NAVSTATUS_FLAG_INDEX)) s.NavStatus = f.NavStatus;
  if (s_bTake(f, s, ROT_FLAG_INDEX)) s.Rot = f.Rot;
}
void updateSog_PosAccuracy_Cog(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, SOG_FLAG_INDEX)) s.Sog = f.Sog;
  if (s_bTake(f, s, POSACC_FLAG_INDEX)) s.PosAccuracy = f.PosAccuracy;
  if (s_bTake(f, s, COG_FLAG_INDEX)) s.Cog = f.Cog;
}
void updateShipPosition(const aisTargetINFO& f, aisTargetINFO& s) {
  // One flag moves both coordinates together, so latitude and longitude never come from different
  // messages.
  if (s_bTake(f, s, SHIPPOS_FLAG_INDEX)) {
    s.Latitude = f.Latitude;
    s.Longitude = f.Longitude;
  }
}
void updateTrueHeading(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, TRUEHEAD_FLAG_INDEX)) s.TrueHeading = f.TrueHeading;
}
void updateUTCSec(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, UTCSEC_FLAG_INDEX)) s.TimeStamp_UTCsec = f.TimeStamp_UTCsec;
}
void updateAltitude(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, ALTITUDE_FLAG_INDEX)) s.Altitude = f.Altitude;
}
void updateName(const aisTargetINFO& f, aisTargetINFO& s) {
  // A fresh name that is not valid clears the stored flag but leaves the stored text.
  if (s_bTake(f, s, NAME_FLAG_INDEX)) s_vMergeText(s.Name, f.Name, sizeof s.Name, AIS_NAME_SIZE - 1);
}
void updateCallSign(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, CALLSIGN_FLAG_INDEX)) s_vMergeText(s.CallSign, f.CallSign, sizeof s.CallSign, AIS_CALLSIGN_SIZE - 1);
}
void updateCallSign_Destination(const aisTargetINFO& f, aisTargetINFO& s) {
  // Shares the call sign step with type 24, whose second part has a call sign but no destination.
  updateCallSign(f, s);
  if (s_bTake(f, s, DEST_FLAG_INDEX)) s_vMergeText(s.Destination, f.Destination, sizeof s.Destination, AIS_NAME_SIZE - 1);
}
void updateType_Dimension(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, SHIPTYPE_FLAG_INDEX)) s.ShipType = f.ShipType;
  if (s_bTake(f, s, SHIPDIM_FLAG_INDEX)) s.ShipDimension = f.ShipDimension;
}
void updateImo_Eta_Draught(const aisTargetINFO& f, aisTargetINFO& s) {
  if (s_bTake(f, s, IMO_FLAG_INDEX)) s.IMO = f.IMO;
  // Eta moves as a whole: a fresh ETA with only a date replaces a stored time with 0.
  if (s_bTake(f, s, ETA_FLAG_INDEX)) s.Eta = f.Eta;
  if (s_bTake(f, s, DRAUGHT_FLAG_INDEX)) s.Draught = f.Draught;
}

// Groups that the type does not carry keep both value and flag, so a name from type 5 survives a
// later position report. The type and part come from the arguments, not from the fresh record.
ERRORCODE UpdateData(int type, int part, aisTargetINFO fresh, aisTargetINFO& stored) {
  bool bValid = false;
  switch (type) {
    case 1: case 2: case 3:
      updateMMSI_LastMsg(fresh, stored);
      updateNavStatus_Rot(fresh, stored);
      updateSog_PosAccuracy_Cog(fresh, stored);
      updateShipPosition(fresh, stored);
      updateTrueHeading(fresh, stored);
      updateUTCSec(fresh, stored);
      // The groups listed are the ones just merged, so this tells whether the fresh record had at
      // least one valid group among them.
      bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX,
                                    SOG_FLAG_INDEX, POSACC_FLAG_INDEX, COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX,
                                    TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX});
      break;
    case 5:
      updateMMSI_LastMsg(fresh, stored);
      updateName(fresh, stored);
      updateType_Dimension(fresh, stored);
      updateCallSign_Destination(fresh, stored);
      updateImo_Eta_Draught(fresh, stored);
      bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX, SHIPTYPE_FLAG_INDEX,
                                    SHIPDIM_FLAG_INDEX, CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, IMO_FLAG_INDEX,
                                    ETA_FLAG_INDEX, DRAUGHT_FLAG_INDEX});
      break;
    case 9:
      updateMMSI_LastMsg(fresh, stored);
      updateSog_PosAccuracy_Cog(fresh, stored);
      updateShipPosition(fresh, stored);
      updateUTCSec(fresh, stored);
      updateAltitude(fresh, stored);
      bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX,
                                    COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, UTCSEC_FLAG_INDEX, ALTITUDE_FLAG_INDEX});
      break;
    case 18:
    case 19:
      updateMMSI_LastMsg(fresh, stored);
      updateSog_PosAccuracy_Cog(fresh, stored);
      updateShipPosition(fresh, stored);
      updateTrueHeading(fresh, stored);
      updateUTCSec(fresh, stored);
      // Types 18 and 19 share the position groups; name, ship type and dimensions exist only in
      // 19, both here and in the validity test below.
      if (type == 19) {
        updateName(fresh, stored);
        updateType_Dimension(fresh, stored);
      }
      bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, SOG_FLAG_INDEX, POSACC_FLAG_INDEX,
                                    COG_FLAG_INDEX, SHIPPOS_FLAG_INDEX, TRUEHEAD_FLAG_INDEX, UTCSEC_FLAG_INDEX}) ||
               (type == 19 && s_bAnyValid(stored, {NAME_FLAG_INDEX, SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX}));
      break;
    case 24:
      updateMMSI_LastMsg(fresh, stored);
      // Merges only the part received, so the name from part 0 and the call sign from the other
      // part add up in the stored record.
      if (part == 0) {
        updateName(fresh, stored);
        bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, NAME_FLAG_INDEX});
      } else {
        updateCallSign(fresh, stored);
        updateType_Dimension(fresh, stored);
        bValid = s_bAnyValid(stored, {MMSI_FLAG_INDEX, LASTMSG_FLAG_INDEX, CALLSIGN_FLAG_INDEX, SHIPTYPE_FLAG_INDEX,
                                      SHIPDIM_FLAG_INDEX});
      }
      break;
    default:
      // Returns before a merge, so the stored record is unchanged.
      return AIS_ERR_MERGE_TYPE;
  }
  return bValid ? ENG_SUCCESS : AIS_ERR_MERGE_TYPE;
}

}  // namespace ais_manager
