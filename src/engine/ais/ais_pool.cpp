// The AIS target pool: intake of VDM sentences, insertion in MMSI order, removal, copies, the
// checksum-repair check and the engine's own collision values.
#include "engine/ais_pool.h"

#include <cmath>
#include <cstring>

#include "engine/ais/ais_decode.h"
#include "engine/ais/ais_manager.h"
#include "engine/nv/nv_math.h"

namespace {

// std::sin and std::cos take radians, while the courses and bearings here are in degrees.
constexpr double DEGREES_TO_RADIANS = 0.017453292519943295;

// A slot in its reset state (sAlarmString is the caller's and is not touched).
void s_vResetSlot(ais_DeviceInfo* pSlot) {
  // Value initialisation zeroes the record, but zero would mean UNDER_WAY_USING_ENGINE and
  // GREATER_TEN_METERS, so both enumerations are set again afterwards.
  aisTargetINFO& r = pSlot->aisInfo;
  r = aisTargetINFO{};
  r.NavStatus = NAV_STATUS_NOT_DEFINED;
  r.PosAccuracy = LOWER_TEN_METERS;
  pSlot->ReceiveLastTime = 0;
  pSlot->bAisAlarmActive = FALSE;
  pSlot->bAisAlarmCleared = FALSE;
}

// Moves a target from one slot to another with its time and alarm flags; the alarm text stays
// with the slot position.
void s_vMoveSlot(ais_DeviceInfo* pTo, const ais_DeviceInfo* pFrom) {
  // The alarm flags travel with the vessel, so an active alarm still belongs to the same MMSI
  // after the pool shifts. A new member of ais_DeviceInfo that describes the vessel must be added
  // here too.
  pTo->aisInfo = pFrom->aisInfo;
  pTo->ReceiveLastTime = pFrom->ReceiveLastTime;
  pTo->bAisAlarmActive = pFrom->bAisAlarmActive;
  pTo->bAisAlarmCleared = pFrom->bAisAlarmCleared;
}

// The count as an array bound: NumOfTargets is a plain field of the caller's pool, and a value
// above 150 is taken as 150 so that no loop runs past TargetStruct.
UINT s_u32Count(const AISPOOL* pPool) {
  return pPool->NumOfTargets < AIS_POOL_TARGETS ? pPool->NumOfTargets : AIS_POOL_TARGETS;
}

// Copies at most size - 1 characters and always terminates: a 21-byte name takes 20. The source
// needs no terminator within that range, and bytes behind the new terminator keep their old
// content.
void s_vCopyText(UCHAR* pDestination, const UCHAR* pSource, size_t size) {
  size_t n = 0;
  for (; n + 1 < size && pSource[n] != 0; n++) pDestination[n] = pSource[n];
  pDestination[n] = 0;
}

}  // namespace

ERRORCODE ais_InitStruct(AISPOOL* pPool) {
  if (pPool == nullptr) return AIS_ERR_NULL;
  for (ais_DeviceInfo& slot : pPool->TargetStruct) s_vResetSlot(&slot);
  pPool->NumOfTargets = 0;
  return ENG_SUCCESS;
}

ERRORCODE ais_ResetABM(AISPOOL* pPool, U32*, U32*, char*) { return ais_InitStruct(pPool); }

void ais_RemoveTarget(AISPOOL* pPool, int index) {
  if (pPool == nullptr || index < 0) return;
  const UINT count = s_u32Count(pPool);
  if (static_cast<UINT>(index) >= count) return;
  // Closes the gap from the bottom up, which keeps MMSI order. Removing index 1 of 4 copies slot 2
  // to 1 and slot 3 to 2, then slot 3 is reset; for the last entry the loop does nothing.
  for (UINT i = static_cast<UINT>(index); i + 1 < count; i++) s_vMoveSlot(&pPool->TargetStruct[i], &pPool->TargetStruct[i + 1]);
  s_vResetSlot(&pPool->TargetStruct[count - 1]);
  pPool->NumOfTargets = count - 1;
}

ERRORCODE ais_manager::ais_InsertTarget(AISPOOL* pPool, const aisTargetINFO* pRecord, U32 u32Time) {
  if (pPool == nullptr || pRecord == nullptr) return AIS_ERR_NULL;
  if (s_u32Count(pPool) == AIS_POOL_TARGETS) {
    // Full: the vessel heard longest ago (the first of equals) makes room.
    UINT oldest = 0;
    for (UINT i = 1; i < AIS_POOL_TARGETS; i++) {
      if (pPool->TargetStruct[i].ReceiveLastTime < pPool->TargetStruct[oldest].ReceiveLastTime) oldest = i;
    }
    // Leaves 149 entries, so the shift below has a free slot at the top.
    ais_RemoveTarget(pPool, static_cast<int>(oldest));
  }
  // Read only now, because the removal above may have lowered it.
  const UINT count = s_u32Count(pPool);
  UINT index = 0;
  while (index < count && pPool->TargetStruct[index].aisInfo.MMSI < pRecord->MMSI) index++;
  // Runs from the top down so that each entry is copied before it is overwritten. With MMSIs 100,
  // 300, 400 and a new 200, index is 1: slot 2 goes to 3, slot 1 to 2, and slot 1 is free for the
  // new record.
  for (UINT i = count; i > index; i--) s_vMoveSlot(&pPool->TargetStruct[i], &pPool->TargetStruct[i - 1]);
  ais_DeviceInfo& slot = pPool->TargetStruct[index];
  slot.aisInfo = *pRecord;
  slot.ReceiveLastTime = u32Time;
  // After the shift the slot still holds the flags of its former occupant, which the new vessel
  // must not inherit.
  slot.bAisAlarmActive = FALSE;
  slot.bAisAlarmCleared = FALSE;
  pPool->NumOfTargets = count + 1;
  return ENG_SUCCESS;
}

ERRORCODE ais_manager::ais_DecodeVDMWith(AISManager& manager, AISPOOL* pPool, U32* pu32FragCount,
                                         U32* pu32FragNumber, const char* pcSentence, U32 u32Time) {
  if (pPool == nullptr || pcSentence == nullptr) return AIS_ERR_NULL;
  // The intake's own terminated copy.
  char acSentence[AIS_SENTENCE_MAX + 1];
  size_t n = 0;
  // A sentence longer than 150 characters is cut here, before it is parsed. The caller's text is
  // not changed.
  for (; n < AIS_SENTENCE_MAX && pcSentence[n] != '\0'; n++) acSentence[n] = pcSentence[n];
  acSentence[n] = '\0';

  aisTargetINFO fresh{};
  aisDataVDM data{};
  U32 u32Count = 0, u32Number = 0;
  const ERRORCODE e = manager.ais_DecodeSentence(acSentence, u32Count, u32Number, data);
  // Written before the result is tested, so the caller also learns the fragment numbers of a
  // sentence refused after they were read. A count of 0 means none were read, and the caller's
  // variables keep their values.
  if (u32Count != 0) {
    if (pu32FragCount != nullptr) *pu32FragCount = u32Count;
    if (pu32FragNumber != nullptr) *pu32FragNumber = u32Number;
  }
  if (e != ENG_SUCCESS) return e;
  const AISMessage* pMessage = AIS_READER_pMessage(data.message);
  // An intermediate fragment or a type that is not decoded: the sentence was taken, but there is
  // nothing to store.
  if (pMessage == nullptr) return ENG_SUCCESS;

  // Decoded into a local record first, so a failure returns with the pool unchanged.
  const ERRORCODE eDecoded = DecodeData(data.message, fresh);
  if (eDecoded != ENG_SUCCESS) return eDecoded;
  fresh.validTarget = 1;
  const UINT count = s_u32Count(pPool);
  for (UINT i = 0; i < count; i++) {
    ais_DeviceInfo& slot = pPool->TargetStruct[i];
    // The flag is tested as well as the number, so a slot whose MMSI field holds no received value
    // cannot match.
    if (slot.aisInfo.validityFlag[MMSI_FLAG_INDEX] == 1 && slot.aisInfo.MMSI == fresh.MMSI) {
      // A known vessel is merged rather than replaced, because one message type carries only some
      // of the fields. Its MMSI is the same, so it keeps its place in the order.
      UpdateData(pMessage->MessageType, pMessage->PartNumber, fresh, slot.aisInfo);
      slot.ReceiveLastTime = u32Time;
      return eDecoded;
    }
  }
  return ais_InsertTarget(pPool, &fresh, u32Time);
}

ERRORCODE ais_DecodeVDM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32* pu32Time) {
  // Keeps the partial message between calls: the fragments of a message arrive in separate calls
  // and must meet the same manager. This shared state is why calls need the caller's lock even for
  // different pools.
  static ais_manager::AISManager s_manager;
  if (pu32Time == nullptr) return AIS_ERR_NULL;
  return ais_manager::ais_DecodeVDMWith(s_manager, pPool, pu32FragCount, pu32FragNumber, pcSentence, *pu32Time);
}

namespace {

// The manager that joins the binary message fragments for the life of the program.
ais_manager::AISManager& s_binaryManager(void) {
  // Separate from the manager of ais_DecodeVDM. ABM and BBM share this one, which has a join
  // buffer for each kind.
  static ais_manager::AISManager s_manager;
  return s_manager;
}

// DATA selects the overload of ais_DecodeSentence and with it the formatter that is accepted,
// aisDataABM or aisDataBBM.
template <typename DATA>
ERRORCODE s_eDecodeBinary(U32* pu32FragCount, U32* pu32FragNumber, const char* pcSentence) {
  if (pcSentence == nullptr) return AIS_ERR_NULL;
  char acSentence[ais_manager::AIS_SENTENCE_MAX + 1];
  size_t n = 0;
  for (; n < ais_manager::AIS_SENTENCE_MAX && pcSentence[n] != '\0'; n++) acSentence[n] = pcSentence[n];
  acSentence[n] = '\0';
  DATA data{};
  U32 u32Count = 0, u32Number = 0;
  const ERRORCODE e = s_binaryManager().ais_DecodeSentence(acSentence, u32Count, u32Number, data);
  if (u32Count != 0) {
    if (pu32FragCount != nullptr) *pu32FragCount = u32Count;
    if (pu32FragNumber != nullptr) *pu32FragNumber = u32Number;
  }
  return e;
}

}  // namespace

ERRORCODE ais_DecodeABM(AISPOOL*, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32*) {
  return s_eDecodeBinary<ais_manager::aisDataABM>(pu32FragCount, pu32FragNumber, pcSentence);
}

ERRORCODE ais_DecodeBBM(AISPOOL*, U32* pu32FragCount, U32* pu32FragNumber, char* pcSentence, U32*) {
  return s_eDecodeBinary<ais_manager::aisDataBBM>(pu32FragCount, pu32FragNumber, pcSentence);
}

ERRORCODE ais_CopyTarget(aisTargetINFO* pDestination, const aisTargetINFO* pSource) {
  if (pDestination == nullptr || pSource == nullptr) return AIS_ERR_NULL;
  if (pSource->validTarget == 0) {
    pDestination->validTarget = 0;
    return ENG_SUCCESS;
  }
  aisTargetINFO& d = *pDestination;
  const aisTargetINFO& s = *pSource;
  d.validTarget = 1;
  d.MMSI = s.MMSI;
  d.LastMsg = s.LastMsg;
  d.NavStatus = s.NavStatus;
  d.Rot = s.Rot;
  d.Sog = s.Sog;
  d.PosAccuracy = s.PosAccuracy;
  d.Latitude = s.Latitude;
  d.Longitude = s.Longitude;
  d.Cog = s.Cog;
  d.TrueHeading = s.TrueHeading;
  d.TimeStamp_UTCsec = s.TimeStamp_UTCsec;
  d.Altitude = s.Altitude;
  // The three texts go through s_vCopyText so that the destination is terminated whatever the
  // source holds.
  s_vCopyText(d.Name, s.Name, sizeof d.Name);
  d.ShipType = s.ShipType;
  d.ShipDimension = s.ShipDimension;
  d.IMO = s.IMO;
  s_vCopyText(d.CallSign, s.CallSign, sizeof d.CallSign);
  d.Eta = s.Eta;
  s_vCopyText(d.Destination, s.Destination, sizeof d.Destination);
  d.Draught = s.Draught;
  d.CPA = s.CPA;
  d.TCPA = s.TCPA;
  std::memcpy(d.validityFlag, s.validityFlag, sizeof d.validityFlag);
  return ENG_SUCCESS;
}

ERRORCODE ais_CopyData(const void* pSource, void* pDestination) {
  if (pSource == nullptr || pDestination == nullptr) return AIS_ERR_NULL;
  // Structure assignment copies every slot whole, the alarm text included, unlike the moves within
  // a pool.
  if (pSource != pDestination) *static_cast<AISPOOL*>(pDestination) = *static_cast<const AISPOOL*>(pSource);
  return ENG_SUCCESS;
}

ERRORCODE ais_Calculate_CollisionValue(DOUBLE dOwnCourse, DOUBLE dOwnSpeed, DOUBLE dOwnLatitude, DOUBLE dOwnLongitude,
                                       AISPOOL* pPool, UINT u32First) {
  if (pPool == nullptr) return AIS_ERR_NULL;
  ERRORCODE eLast = ENG_SUCCESS;
  const POSITION own = {dOwnLatitude, dOwnLongitude};
  // Stops at the first slot that is not valid, which relies on the vessels lying in the pool
  // without gaps. A u32First of 150 or more calculates nothing.
  for (UINT i = u32First; i < AIS_POOL_TARGETS && pPool->TargetStruct[i].aisInfo.validTarget == 1; i++) {
    aisTargetINFO& t = pPool->TargetStruct[i].aisInfo;
    // The reciprocal of the target's course, relative to the own course: the target's motion is
    // handed to the wind routine as a wind, which is named by where it comes from. fmod keeps the
    // sign, hence the correction: course 10 and own course 90 give -260, then 100.
    double dAngle = std::fmod(t.Cog - 180.0 - dOwnCourse, 360.0);
    if (dAngle < 0.0) dAngle += 360.0;
    FLOAT dSpeed = 0.0, dRelativeAngle = 0.0, dDirection = 0.0;
    eLast = nv_CalcAppWind(dAngle, t.Sog, dOwnCourse, dOwnSpeed, &dSpeed, &dRelativeAngle, &dDirection);
    // A target whose calculation fails keeps its earlier CPA and TCPA, and the loop goes on with
    // the next one.
    if (ENG_bIsError(eLast)) continue;
    const POSITION target = {t.Latitude, t.Longitude};
    FLOAT dBearing = 0.0, dDistance = 0.0;
    eLast = nv_GeoRouteAngle(&own, &target, &dBearing);
    if (ENG_bIsError(eLast)) continue;
    eLast = nv_CalcDistance(&own, &target, dBearing, &dDistance);
    if (ENG_bIsError(eLast)) continue;
    // The difference needs no wrapping to 0-180, since cosine and sine repeat every 360 degrees:
    // 350 against 10 gives 340, with the cosine of 20. The sign of the sine is dropped below.
    const double d = std::fabs(dDirection - dBearing) * DEGREES_TO_RADIANS;
    const double dAlong = std::cos(d) * dDistance;
    const double dAcross = std::sin(d) * dDistance;
    // Negative means the target is drawing away: the closest approach is now, at the present
    // distance.
    if (dAlong < 0.0) {
      t.TCPA = 0.0;
      t.CPA = dDistance;
    } else {
      t.CPA = std::fabs(dAcross);
      // Distance over knots gives hours, times 60 minutes. At 5 miles, 30 degrees off and 10
      // knots, dAlong is 4.33, so TCPA is about 26 minutes and CPA 2.5 miles. Below 0.1 knots the
      // division is avoided.
      t.TCPA = dSpeed < 0.1 ? 0.0 : dAlong / dSpeed * 60.0;
    }
  }
  return eLast;
}

ERRORCODE ais_MsgCheck(char* pcSentence, enCode_ais* peCode) {
  enCode_ais eCode = AIS_CODE_NONE;
  const ais_manager::AISManager manager;
  ERRORCODE e = manager.ais_MsgCheck(pcSentence, eCode);
  // Set on a refusal too, before the result is looked at.
  if (peCode != nullptr) *peCode = eCode;
  // Only a checksum mismatch goes on to the repair; every other result, success included, is
  // final.
  if (e != AIS_ERR_CHECKSUM) return e;
  char* pcPayload = nullptr;
  const ERRORCODE eFound = ais_manager::AISManager::ais_GetEncaplsulatedString(pcSentence, pcPayload);
  if (eFound != ENG_SUCCESS) return eFound;
  // Some receivers send "?" for "<": repaired, the sentence must then pass on its own. A
  // mismatch that no repair explains stays a mismatch.
  bool bRepaired = false;
  // Stops at the end of the payload field, so a "?" elsewhere in the sentence is left alone. The
  // change is made in the caller's buffer and stays there even if the second check fails.
  for (char* p = pcPayload; *p != '\0' && *p != ',' && *p != '*' && *p != '\r'; p++) {
    if (*p == '?') {
      *p = '<';
      bRepaired = true;
    }
  }
  if (!bRepaired) return AIS_ERR_CHECKSUM;
  e = manager.ais_MsgCheck(pcSentence, eCode);
  if (peCode != nullptr) *peCode = eCode;
  return e == ENG_SUCCESS || e == AIS_NO_CHECKSUM ? ENG_SUCCESS : e;
}
