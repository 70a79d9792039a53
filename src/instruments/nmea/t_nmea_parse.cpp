// The sentence parser of the NMEA task.
#include "instruments/nmea/t_nmea_parse.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/h_tick.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_utils.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "instruments/nmea/t_nmea_compass.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "instruments/nmea/t_nmea_receive.h"
#include "instruments/nmea/t_nmea_net.h"
#include "instruments/nmea/t_nmea_store.h"

namespace {

// Takes a received sentence apart and writes its values to the database. T_NMEA_vParseSentence
// splits a copy, lets remote and AIS sentences leave early and picks a handler by the sentence
// name; handlers pull fields strictly in order with T_NMEA_pcNextField and mostly stop at the
// first one missing. Writes carry a priority taken from the port and are mostly noted in s_written
// too. Satellite channel ownership, the GSA restart flag, the heading ring and the NMEA 2000 state
// last from one sentence to the next until T_NMEA_vResetParser.
constexpr U32 ITEM_TIMEOUT_S = 4;
constexpr U32 RUN_STATE_SIMULATION = 4;
constexpr U32 RUN_STATE_PLAYBACK = 11;
constexpr U32 GSV_HOLD_MS = 3000;
constexpr U32 N2K_SILENCE_MS = 3000;
constexpr int SATS_IN_USE = 24;
constexpr int SATS_LISTED = 12;
// Marks a free slot; s_vGSV skips its priority test for it, so after a reset any port may take the
// channels.
constexpr U32 NO_OWNER = 15;

// Who owns the satellite channels of one kind of GSV sentence.
struct GSV_OWNER {
  U32 u32Time;
  // A smaller number is stronger: s_vGSV turns away a greater one while the hold runs.
  U32 u32Priority;
};

BOOLEAN s_bAisMenuSetup = FALSE;
// Atomic so that a reader on another thread can ask through T_NMEA_bNMEA2kGPSAlive without a lock.
std::atomic<BOOLEAN> s_bNMEA2kGPSAlive{FALSE};
U32 s_u32NMEA2kTime = 0;
GSV_OWNER s_aGsvOwner[2] = {{0, NO_OWNER}, {0, NO_OWNER}};  // 0 GPS and others, 1 "GLGSV"
// TRUE makes the next GSA sentence start a new satellite list. RMC and GGA set it, and a GSA other
// than GNGSA clears it.
BOOLEAN s_bGsaRestart = TRUE;
// Degrees without wrapping: entries may lie below 0 or above 360, so that neighbours stay close
// and can be averaged.
float s_afHeadingRing[5] = {};
U32 s_u32HeadingCount = 0;
float s_fPreviousTrueHeading = 0.0f;
float s_fMagDeviation = 0.0f;
char s_cMagDevDirection = 'E';  // deviation 0.0 E until an HDG sentence gives a letter
T_NMEA_WRITTEN s_written;

U32 s_u32Now(void) { return static_cast<U32>(lm_gettime(nullptr)); }

// Write and note belong together, because T_NMEA_pWritten shows only what was noted. The two
// functions below do the same for their types.
void s_vWriteFloat(const char (&id)[5], float fValue, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteFloat(FCID(id), fValue, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(FCID(id), DB_VALUE_FLOAT(fValue));
}
void s_vWriteU32(const char (&id)[5], U32 u32Value, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteU32(FCID(id), u32Value, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(FCID(id), DB_VALUE_U32(u32Value));
}
void s_vWriteS32(const char (&id)[5], S32 s32Value, U32 ePriority, DATA_TYPE eType, U32 u32Timeout = ITEM_TIMEOUT_S) {
  T_NMEA_vWriteS32(FCID(id), s32Value, ePriority, eType, u32Timeout);
  T_NMEA_vNoteWritten(FCID(id), DB_VALUE_S32(s32Value));
}

// An integer field, 0 when it is not a number or out of the range of S32.
S32 s_s32Field(const char* pcField) {
  // The range is tested on the double, since casting a value that does not fit is undefined. A NaN
  // fails the comparison and gives 0 too; a fraction is cut, so 7.9 gives 7.
  const double d = T_NMEA_dNumber(pcField);
  return d > -2147483648.0 && d < 2147483647.0 ? static_cast<S32>(d) : 0;
}

float s_fWrap360(float f) {
  // fmod keeps the sign, so -10 stays -10 and needs the added 360 to become 350. A tiny negative
  // value can round up to exactly 360, which the last line turns into 0.
  f = std::fmod(f, 360.0f);
  if (f < 0.0f) f += 360.0f;
  return f >= 360.0f ? 0.0f : f;
}

// Expects '0' to '9' or a capital 'A' to 'F'; 'A' is 0x41 and gives 10.
int s_nHexNibble(char c) { return c <= '9' ? c - 0x30 : c - 0x37; }
// Reads the first two characters, "3A" giving 58; a null field or one shorter than two characters
// gives 0.
U8 s_u8HexByte(const char* pcField) {
  if (pcField == nullptr || pcField[0] == '\0' || pcField[1] == '\0') return 0;
  return static_cast<U8>(s_nHexNibble(pcField[0]) * 16 + s_nHexNibble(pcField[1]));
}

void s_vSendRemote(void* pMessage) { L_MBOX_Send(M_BT_REMOTE, pMessage, NORMAL_PRIORITY, 0); }

void s_vSendRemoteGeneric(REMOTE_MSG_TYPE eType, U8 u8Value) {
  auto* pMessage = static_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_GENERIC)));
  if (pMessage == nullptr) return;
  pMessage->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  pMessage->eMsgtype = eType;
  pMessage->u8Value = u8Value;
  s_vSendRemote(pMessage);
}

// "$DUVO125,hh*" with the received sentence's checksum digits, on the external port.
void s_vAcknowledgeRemote(const char* pcOriginal) {
  const char* pcStar = strchr(pcOriginal, '*');
  // Digits that are not there are replaced by '0', so a sentence without "*" is acknowledged with
  // 00.
  const char c1 = pcStar != nullptr && pcStar[1] != '\0' ? pcStar[1] : '0';
  const char c2 = pcStar != nullptr && pcStar[1] != '\0' && pcStar[2] != '\0' ? pcStar[2] : '0';
  char acText[24];
  snprintf(acText, sizeof(acText), "$DUVO125,%c%c*", c1, c2);
  T_NMEA_u8AppendChecksum(acText, sizeof(acText));
  // The reply goes to the external port whichever port the sentence came in on, and is dropped
  // when that port has no serial side.
  const NMEA_PORT_INFO* pExternal = T_NMEA_pPortOfSource(ID_EXTERNAL_GPS);
  if (pExternal == nullptr || pExternal->pSerialInfo == nullptr) return;
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(pExternal->pSerialInfo->u8Port, acText, static_cast<int>(strlen(acText)));
}

// The wireless remote's sentences; TRUE when the sentence was one of them.
bool s_bRemote(int nNumber, char* pcCursor, const char* pcOriginal) {
  switch (nNumber) {
    case 100: {
      const char* pcKey = T_NMEA_pcNextField(&pcCursor);
      const char* pcState = T_NMEA_pcNextField(&pcCursor);
      auto* pMessage = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_BUTTON)));
      if (pMessage == nullptr) return true;
      pMessage->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
      pMessage->eMsgtype = BLUETOOTH_TYPE_BUTTON;
      // The subtraction is done on a signed value, so "3A" gives key 0 and "39" gives -1.
      pMessage->eRemoteKey = static_cast<S32>(s_u8HexByte(pcKey)) - 0x3a;
      pMessage->eRemoteKeyState = s_u8HexByte(pcState);
      pMessage->u32Timestamp = s_u32Now();
      s_vSendRemote(pMessage);
      return true;
    }
    case 101: {
      // Answered before the message is allocated, so the remote gets its acknowledgement even when
      // memory is short.
      s_vAcknowledgeRemote(pcOriginal);
      const char* pcType = T_NMEA_pcNextField(&pcCursor);
      const char* pcText = T_NMEA_pcNextField(&pcCursor);
      auto* pMessage = static_cast<MSG_BLUETOOTH_REMOTE_STATUS*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_STATUS)));
      if (pMessage == nullptr) return true;
      pMessage->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
      pMessage->eMsgtype = BLUETOOTH_TYPE_STATUS;
      pMessage->eStatusType = s_u8HexByte(pcType);
      // The text up to "*", at most the 8 bytes of the record.
      for (int i = 0; pcText != nullptr && i < BLUETOOTH_STATUS_SIZE && pcText[i] != '\0' && pcText[i] != '*'; i++) {
        // The record was zeroed on allocation, so a short text is followed by zeros; one that
        // fills the record has no terminator.
        pMessage->au8Status[i] = static_cast<U8>(pcText[i]);
      }
      s_vSendRemote(pMessage);
      return true;
    }
    case 102:
      s_vAcknowledgeRemote(pcOriginal);
      s_vSendRemoteGeneric(BLUETOOTH_TYPE_HELLO, 0);
      return true;
    case 103:
      s_vSendRemoteGeneric(BLUETOOTH_TYPE_HEARTBEAT, s_u8HexByte(T_NMEA_pcNextField(&pcCursor)));
      return true;
    case 125:
      s_vSendRemoteGeneric(BLUETOOTH_TYPE_ACK, s_u8HexByte(T_NMEA_pcNextField(&pcCursor)));
      return true;
    default:
      return false;
  }
}

// VDM and the other AIS sentences; TRUE when parsing ends here.
bool s_bAis(bool bVdm, const char* pcOriginal, NMEA_PORT_INFO* pPort) {
  if (!s_bAisMenuSetup) {
    INSTRUMENTS_SEAM(T_NAV_vSetupAISMenuItems)();
    s_bAisMenuSetup = TRUE;
    pPort->bChannelIsAIS = TRUE;
    if (!bVdm) return true;
  }
  BOOLEAN bTracking = FALSE;
  if (bVdm && H_DATABASE_bFetchBoolean(FCID("SAIS"), &bTracking, nullptr, nullptr) && bTracking) {
    U32 u32Time = 0;
    T_NMEA_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
    // The decoder gets its own terminated copy of the text.
    char acText[NMEA_SENTENCE_SIZE];
    snprintf(acText, sizeof(acText), "%s", pcOriginal);
    U32 u32Message = 0, u32Second = 0;
    // The lock covers decoding and the collision pass together, so nobody else holding it sees a
    // new target with old collision values.
    L_MUTEX_LockWait(RES_AIS_DATA);
    AISPOOL* pPool = T_NMEA_pAisPool();
    if (INSTRUMENTS_SEAM(ais_DecodeVDM)(pPool, &u32Message, &u32Second, acText, &u32Time) == 0x80000000u) {
      T_NMEA_vAisCalculateCollisionValue(pPool);
    }
    L_MUTEX_Unlock(RES_AIS_DATA);
    return true;
  }
  return false;
}

// Fields are stored as they are read, so a sentence that breaks off still delivers those before
// the break.
void s_vGGA(char* pcCursor, NMEA_PORT_INFO* pPort) {
  s_bGsaRestart = TRUE;
  const U32 ePriority = pPort->GPSWritePriority;
  T_NMEA_pcNextField(&pcCursor);  // time
  // The call moves the cursor past the position fields, so the next field read is the fix.
  if (!T_NMEA_bParseLatLon(&pcCursor, ePriority, nullptr, nullptr)) {
    pPort->u32PFI = 0;
    s_vWriteU32("IPFI", 0, ePriority, D_UNKNOWN);
    S32 s32SavedLat = 0, s32SavedLon = 0, s32Lat = 0, s32Lon = 0;
    if (T_NMEA_bFetchS32(FCID("SLAT"), &s32SavedLat, nullptr, nullptr) &&
        T_NMEA_bFetchS32(FCID("SLON"), &s32SavedLon, nullptr, nullptr)) {
      // Without a position the saved one takes over. It is written only when it differs from the
      // current one or the current one cannot be fetched.
      const bool bSame = T_NMEA_bFetchS32(FCID("ILAT"), &s32Lat, nullptr, nullptr) &&
                         T_NMEA_bFetchS32(FCID("ILON"), &s32Lon, nullptr, nullptr) && s32Lat == s32SavedLat &&
                         s32Lon == s32SavedLon;
      if (!bSame) {
        s_vWriteS32("ILAT", s32SavedLat, ePriority, D_POSITION_LAT_MM);
        s_vWriteS32("ILON", s32SavedLon, ePriority, D_POSITION_LON_MM);
      }
    }
    return;
  }
  const char* pcFix = T_NMEA_pcNextField(&pcCursor);
  if (pcFix == nullptr) return;
  const S32 s32Fix = s_s32Field(pcFix);
  const U32 u32Fix = s32Fix > 0 ? static_cast<U32>(s32Fix) : 0;
  // Any change of the fix value counts, also from 1 to 2, so the test must come before u32PFI
  // takes the new value.
  if (u32Fix != pPort->u32PFI) {
    T_NMEA_vWriteU32(FCID("UGPS"), 1, P_NORMAL, D_UNKNOWN, DB_NEVER_EXPIRES);
  }
  pPort->u32PFI = u32Fix;
  s_vWriteU32("IPFI", u32Fix, ePriority, D_UNKNOWN);
  const char* pcSats = T_NMEA_pcNextField(&pcCursor);
  if (pcSats == nullptr) return;
  S32 s32Sats = s_s32Field(pcSats);
  if (s32Sats < 0) s32Sats = 0;
  // A fix that reports no satellites is stored with 12.
  if (s32Sats == 0 && u32Fix != 0) s32Sats = 12;
  s_vWriteU32("ISAN", static_cast<U32>(s32Sats), ePriority, D_UNKNOWN);
  const char* pcHdop = T_NMEA_pcNextField(&pcCursor);
  if (pcHdop == nullptr) return;
  const float fHdop = static_cast<float>(T_NMEA_dNumber(pcHdop));
  s_vWriteFloat("IHDP", fHdop, ePriority, D_FLOAT);
  // For these ports the position error is estimated from HDOP: 1.2 gives 6.36. Receivers with
  // their own error sentence, PUBXEPE or PSRFEPE, set it in T_NMEA_vParseSentence.
  if (pPort->eGPSType == GPS_TYPE_LEGACY || pPort->ePortType == NMEA_PORT_TYPE_NMEA2K) {
    pPort->fPositionError = fHdop * 5.3f;
    s_vWriteFloat("IEPE", pPort->fPositionError, ePriority, D_DISTANCE);
  }
  const char* pcAlt = T_NMEA_pcNextField(&pcCursor);
  if (pcAlt == nullptr) return;
  s_vWriteFloat("IALT", static_cast<float>(dConvertToInternal(T_NMEA_dNumber(pcAlt), D_DEPTH, U_METRES)), ePriority,
                D_DEPTH);
  // Passes over the altitude's unit, the geoid separation and its unit.
  for (int i = 0; i < 3; i++) {
    if (T_NMEA_pcNextField(&pcCursor) == nullptr) return;
  }
  const char* pcAge = T_NMEA_pcNextField(&pcCursor);
  if (pcAge == nullptr) return;
  s_vWriteFloat("IDGA", static_cast<float>(T_NMEA_dNumber(pcAge)), ePriority, D_FLOAT);
  const char* pcStation = T_NMEA_pcNextField(&pcCursor);
  if (pcStation == nullptr) return;
  // The station is the last field and runs into the "*"; without the star the sentence was cut,
  // and 0 is stored instead of part of a number.
  const S32 s32Station = strchr(pcStation, '*') != nullptr ? s_s32Field(pcStation) : 0;
  s_vWriteU32("IDGS", static_cast<U32>(s32Station), ePriority, D_UNKNOWN);
}

// The true heading ring of HDG sentences: the mean of the last five, kept continuous across
// north.
void s_vTrueHeading(float t, U32 ePriority) {
  float fValue = t;
  if (s_u32HeadingCount < 5) {
    // While the ring fills, each entry lies within 180 of the one before, so that the first
    // means across north stay near north.
    float fStored = t;
    if (s_u32HeadingCount > 0) {
      // After 350 a heading of 10 is stored as 370, one turn up.
      const float P = s_afHeadingRing[s_u32HeadingCount - 1];
      while (fStored - P > 180.0f) fStored -= 360.0f;
      while (fStored - P < -180.0f) fStored += 360.0f;
    }
    s_afHeadingRing[s_u32HeadingCount] = fStored;
  } else {
    const U32 i = s_u32HeadingCount % 5;
    const U32 iPrevious = i == 0 ? 4 : i - 1;
    float P = s_afHeadingRing[iPrevious];
    fValue = t;
    // Crossing north clockwise: after 355 a heading of 5 is stored as 365, so the mean stays near
    // north instead of falling towards south.
    if (P - t > 180.0f) {
      fValue = t + 360.0f;
      // On a second crossing the ring has gone a full turn too far. With P at 715, which is 355,
      // and a new 5, all entries drop by 360 and P is 355, next to the stored 365.
      if (s_fPreviousTrueHeading > 270.0f && t < 90.0f && P > 360.0f) {
        for (float& f : s_afHeadingRing) f -= 360.0f;
      }
    }
    // Read again, because the shift above may have moved the ring.
    P = s_afHeadingRing[iPrevious];
    if (P - t < -180.0f) {
      // The same the other way round: after 5 a heading of 355 is stored as -5, and a ring a full
      // turn too low is raised by 360.
      fValue = t - 360.0f;
      if (s_fPreviousTrueHeading < 90.0f && t > 270.0f && P < -270.0f) {
        for (float& f : s_afHeadingRing) f += 360.0f;
      }
    }
    // Stored after the shift, as the new value already belongs to the new turn.
    s_afHeadingRing[i] = fValue;
    float fSum = 0.0f;
    for (float f : s_afHeadingRing) fSum += f;
    fValue = 0.2f * fSum;
  }
  s_fPreviousTrueHeading = t;
  s_u32HeadingCount++;
  // The count goes from 1000000000 to 10, which is above 4, so the ring still counts as full.
  if (s_u32HeadingCount >= 1000000000u) s_u32HeadingCount -= 999999990u;  // keeps slot and parity
  // Brings the unwrapped mean back to the compass: 365 gives 5 and -5 gives 355.
  if (fValue >= 360.0f) {
    fValue = std::fmod(fValue - 360.0f, 360.0f);
  } else if (fValue < 0.0f) {
    fValue = std::fmod(fValue + 360.0f, 360.0f);
    if (fValue < 0.0f) fValue += 360.0f;
  }
  // The count has just been raised, so the first, third and fifth headings are written and those
  // between only feed the ring.
  if (s_u32HeadingCount % 2 == 1) s_vWriteFloat("IHDC", fValue, ePriority, D_HEADING);
}

// The magnetic heading is stored even when the later fields are missing; the true heading needs
// the deviation letter as well as the variation and its letter.
void s_vHDG(char* pcCursor, NMEA_PORT_INFO* pPort) {
  const U32 ePriority = pPort->GPSWritePriority;
  const char* pcHeading = T_NMEA_pcNextField(&pcCursor);
  if (pcHeading == nullptr) return;
  float h = static_cast<float>(T_NMEA_dNumber(pcHeading));
  S32 s32Offset = 0;
  if (T_NMEA_bFetchS32(FCID("SCHO"), &s32Offset, nullptr, nullptr)) h += static_cast<float>(s32Offset);
  // The user's offset is in the heading from here on, so it reaches both the magnetic and the true
  // value.
  h = s_fWrap360(h);
  s_vWriteFloat("IHDM", h, ePriority, D_HEADING);
  const char* pcDeviation = T_NMEA_pcNextField(&pcCursor);
  if (pcDeviation == nullptr) return;
  s_fMagDeviation = static_cast<float>(T_NMEA_dNumber(pcDeviation));
  const char* pcDevDirection = T_NMEA_pcNextField(&pcCursor);
  if (pcDevDirection == nullptr || (pcDevDirection[0] != 'E' && pcDevDirection[0] != 'W')) return;
  // Value and letter are kept for the HDG output and are not added to the heading here.
  s_cMagDevDirection = pcDevDirection[0];
  const char* pcVariation = T_NMEA_pcNextField(&pcCursor);
  const char* pcVarDirection = T_NMEA_pcNextField(&pcCursor);
  if (pcVariation == nullptr || pcVarDirection == nullptr || (pcVarDirection[0] != 'E' && pcVarDirection[0] != 'W')) {
    return;
  }
  float v = static_cast<float>(T_NMEA_dNumber(pcVariation));
  // East adds and west subtracts: magnetic 358 with 5 E gives true 3, with 5 W 353.
  if (pcVarDirection[0] == 'W') v = -v;
  s_vTrueHeading(s_fWrap360(h + v), ePriority);
}

void s_vGSV(char* pcCursor, NMEA_PORT_INFO* pPort, bool bGlonass) {
  GSV_OWNER& owner = s_aGsvOwner[bGlonass ? 1 : 0];
  const U32 u32Now = s_u32Now();
  const U32 u32Priority = pPort->GPSWritePriority;
  // While the owner was heard within the last three seconds, a port with a greater priority number
  // is turned away. An equal or smaller one takes the channels and starts the hold again; after
  // longer silence any port may.
  if (H_TICK_u32ElapsedTime(owner.u32Time, u32Now) <= GSV_HOLD_MS && owner.u32Priority != NO_OWNER) {
    if (u32Priority > owner.u32Priority) return;
  }
  owner.u32Priority = u32Priority;
  owner.u32Time = u32Now;
  const char* pcTotal = T_NMEA_pcNextField(&pcCursor);
  const char* pcNumber = T_NMEA_pcNextField(&pcCursor);
  if (pcTotal == nullptr || pcNumber == nullptr || T_NMEA_pcNextField(&pcCursor) == nullptr) return;
  const S32 s32Total = s_s32Field(pcTotal);
  const S32 s32Number = s_s32Field(pcNumber);
  // Each sentence holds up to four satellites, so number 2 fills channels 5 to 8, and five
  // sentences cover all 20.
  if (s32Number >= 1 && s32Number <= 5) {
    for (int k = 0; k < 4 && pcCursor != nullptr; k++) {
      T_NMEA_vParseSatelliteDetails(&pcCursor, 4 * s32Number - 3 + k, pPort, bGlonass ? TRUE : FALSE);
    }
  }
  // The last sentence of a set clears the channels behind its group, or satellites of a longer
  // earlier set would stay: a total of 3 clears 13 to 20. A total of 5 leaves none to clear.
  if (s32Number == s32Total && s32Total >= 0 && s32Total < 5) {
    for (int nChannel = 4 * s32Total + 1; nChannel <= 20; nChannel++) {
      const FOURCHARID fcid = T_NMEA_fcidSatelliteChannel(nChannel, bGlonass ? TRUE : FALSE);
      T_NMEA_vWriteU32(fcid, 0, static_cast<U32>(pPort->eSourceID), D_SAT_DATA, ITEM_TIMEOUT_S);
      // The channel id is computed and not a literal, so the write is noted by hand.
      T_NMEA_vNoteWritten(fcid, DB_VALUE_U32(0));
    }
  }
}

// Keeps the numbers of the satellites in use in the port's list, where 0 marks a free place. GNGSA
// replaces the list each time; other GSA sentences start a new one after RMC or GGA and add to it
// until the next.
void s_vGSA(char* pcCursor, NMEA_PORT_INFO* pPort, bool bCombined) {
  // Allocated zeroed on the port's first GSA sentence and kept by the port afterwards.
  if (pPort->pnSatsInUse == nullptr) pPort->pnSatsInUse = new int[SATS_IN_USE]();
  int* pnList = pPort->pnSatsInUse;
  if (T_NMEA_pcNextField(&pcCursor) == nullptr) return;  // selection mode
  const bool bFromStart = bCombined || s_bGsaRestart;
  if (bFromStart) {
    const char* pcMode = T_NMEA_pcNextField(&pcCursor);
    if (pcMode == nullptr) return;
    s_vWriteU32("IGSM", static_cast<U32>(s_s32Field(pcMode)), pPort->GPSWritePriority, D_UNKNOWN);
    // Cleared only once the mode field was found, so a sentence cut before it leaves the restart
    // pending.
    if (!bCombined) s_bGsaRestart = FALSE;
    for (int i = 0; i < SATS_IN_USE; i++) pnList[i] = 0;
    int n = 0;
    for (int k = 0; k < SATS_LISTED; k++) {
      const char* pcSat = T_NMEA_pcNextField(&pcCursor);
      if (pcSat == nullptr) break;
      const S32 s32Sat = s_s32Field(pcSat);
      // Empty places are skipped, so the list has no gaps and its first 0 marks the end.
      if (s32Sat > 0) pnList[n++] = s32Sat;
    }
    return;
  }
  if (T_NMEA_pcNextField(&pcCursor) == nullptr) return;  // mode: kept from the first list of the epoch
  // Finds the end of what the earlier sentences of this epoch left.
  int n = 0;
  while (n < SATS_LISTED && pnList[n] != 0) n++;
  for (int k = 0; k < SATS_LISTED && n < SATS_LISTED; k++) {
    const char* pcSat = T_NMEA_pcNextField(&pcCursor);
    if (pcSat == nullptr) break;
    const S32 s32Sat = s_s32Field(pcSat);
    if (s32Sat > 0) pnList[n++] = s32Sat;
  }
}

void s_vHeadingSensor(int nNumber, char* pcCursor, NMEA_PORT_INFO* pPort) {
  pPort->eGPSType = GPS_TYPE_COMPASS;
  if (pPort->ePortType == NMEA_PORT_TYPE_SERIAL && pPort->pSerialInfo != nullptr) {
    if (PORT_SCAN_STATUS* pStatus = T_NMEA_pPortScanStatusToChange(pPort->pSerialInfo->u8Port)) pStatus->bLocked = TRUE;
  }
  if (nNumber == 151) {
    // The first field says which set follows: 1 brings three integers, 5 brings five integers and
    // two fractions, and other answers write nothing.
    const S32 s32Answer = s_s32Field(T_NMEA_pcNextField(&pcCursor));
    if (s32Answer == 1) {
      static const char* const s_apcIds[] = {"JCSV", "JCHV", "JCCB"};
      for (int i = 0; i < 3; i++) {
        const char* pcField = T_NMEA_pcNextField(&pcCursor);
        if (pcField == nullptr) break;
        const char acId[5] = {s_apcIds[i][0], s_apcIds[i][1], s_apcIds[i][2], s_apcIds[i][3], '\0'};
        const S32 s32Value = s_s32Field(pcField);
        // Written straight to the store with a timeout of 0, and so not noted in s_written.
        T_NMEA_vWriteS32(FCID(acId), s32Value, pPort->GPSWritePriority, D_UNKNOWN, 0);
      }
    } else if (s32Answer == 5) {
      static const char* const s_apcIds[] = {"JCZX", "JCZY", "JCZZ", "JCHX", "JCHY", "JCSX", "JCSY"};
      for (int i = 0; i < 7; i++) {
        const char* pcField = T_NMEA_pcNextField(&pcCursor);
        if (pcField == nullptr) break;
        const char acId[5] = {s_apcIds[i][0], s_apcIds[i][1], s_apcIds[i][2], s_apcIds[i][3], '\0'};
        if (i < 5) {
          T_NMEA_vWriteS32(FCID(acId), s_s32Field(pcField), pPort->GPSWritePriority, D_UNKNOWN, 0);
        } else {
          T_NMEA_vWriteFloat(FCID(acId), static_cast<float>(T_NMEA_dNumber(pcField)),
                                            pPort->GPSWritePriority, D_UNKNOWN, 0);
        }
      }
    }
  } else {
    const char* pcPitch = T_NMEA_pcNextField(&pcCursor);
    if (pcPitch != nullptr) s_vWriteS32("IPTH", s_s32Field(pcPitch), pPort->GPSWritePriority, D_ELEVATION_ANGLE);
    const char* pcRoll = T_NMEA_pcNextField(&pcCursor);
    if (pcRoll != nullptr) s_vWriteS32("IROL", s_s32Field(pcRoll), pPort->GPSWritePriority, D_ELEVATION_ANGLE);
  }
  // Done on the first sensor sentence only, while the compass is not yet identified. The batch is
  // sent first, so that the values just read are out before T_NMEA_vCompassIdentified runs.
  if (!T_NMEA_bCompassIdentified()) {
    T_NMEA_vSetCompassIdentified(TRUE);
    T_NMEA_vSendBatch();
    T_NMEA_vCompassIdentified();
  }
}

// Leaves out the two talker letters, so GPRMC and INRMC both match "RMC". The length test comes
// first and keeps the comparison inside the name.
bool s_bType(const char* pcName, size_t length, const char* pcType) {
  return length == 5 && memcmp(pcName + 2, pcType, 3) == 0;
}

}  // namespace


BOOLEAN T_NMEA_bNMEA2kGPSAlive(void) { return s_bNMEA2kGPSAlive.load(); }
float T_NMEA_fMagDeviation(void) { return s_fMagDeviation; }
char T_NMEA_cMagDevDirection(void) { return s_cMagDevDirection; }

const T_NMEA_WRITTEN* T_NMEA_pWritten(void) { return &s_written; }
void T_NMEA_vClearWritten(void) { s_written.nCount = 0; }
// Holds one entry per id with its latest value. When the table is full new ids are dropped, while
// known ones are still updated.
void T_NMEA_vNoteWritten(FOURCHARID fcid, DB_DATA_TYPE dbValue) {
  for (int i = 0; i < s_written.nCount; i++) {
    if (s_written.afcid[i] == fcid) {
      s_written.adbValue[i] = dbValue;
      return;
    }
  }
  if (s_written.nCount >= T_NMEA_WRITTEN_MAX) return;
  s_written.afcid[s_written.nCount] = fcid;
  s_written.adbValue[s_written.nCount] = dbValue;
  s_written.nCount++;
}

// Clears what the parser itself keeps; port records are not touched, so a mark such as
// bChannelIsAIS stays.
void T_NMEA_vResetParser(void) {
  s_bAisMenuSetup = FALSE;
  s_bNMEA2kGPSAlive.store(FALSE);
  s_u32NMEA2kTime = 0;
  s_aGsvOwner[0] = s_aGsvOwner[1] = GSV_OWNER{0, NO_OWNER};
  s_bGsaRestart = TRUE;
  for (float& f : s_afHeadingRing) f = 0.0f;
  s_u32HeadingCount = 0;
  s_fPreviousTrueHeading = 0.0f;
  s_fMagDeviation = 0.0f;
  s_cMagDevDirection = 'E';
  s_written.nCount = 0;
}

// The order of the checks matters. Remote sentences work in every run state, forwarding to the
// network goes on during playback, and AIS is still handled in simulation; after that only live
// data is left. Clearing s_written first makes it describe this sentence alone.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pPort) {
  if (pSentence == nullptr || pPort == nullptr) return;
  T_NMEA_vClearWritten();
  // The sentence's writes go to the store together, when it is parsed.
  T_NMEA_STORE_BATCH batch;
  // The working copy: longer text is cut.
  char acOriginal[NMEA_SENTENCE_SIZE];
  size_t n = 0;
  while (n < sizeof(acOriginal) - 1 && pSentence[n] != '\0') {
    acOriginal[n] = pSentence[n];
    n++;
  }
  acOriginal[n] = '\0';
  char acWork[NMEA_SENTENCE_SIZE];
  // Splitting changes the text in place, so acOriginal stays whole for the acknowledgement, the
  // network and the AIS decoder.
  memcpy(acWork, acOriginal, n + 1);
  char* pcCursor = acWork;
  char* pcName = T_NMEA_pcNextField(&pcCursor);
  // The name ends at its comma, or at "*" when the sentence has no fields.
  if (char* pcStar = strchr(pcName, '*')) *pcStar = '\0';
  const size_t length = strlen(pcName);
  const bool bDuvo = strncmp(pcName, "DUVO", 4) == 0;
  const int nDuvo = bDuvo ? atoi(pcName + 4) : 0;

  if (bDuvo && s_bRemote(nDuvo, pcCursor, acOriginal)) {
    T_NMEA_vRemoteHeard(pPort);
    return;
  }
  // Sentences from other port types, such as NMEA 2000, are not passed on.
  if (pPort->ePortType == NMEA_PORT_TYPE_SERIAL || pPort->ePortType == NMEA_PORT_TYPE_GATEWAY) {
    T_NMEA_bSendToNetworkDestinations(acOriginal, pPort->eSourceID);
  }
  const U32 u32State = T_NMEA_u32SystemState();
  if (u32State == RUN_STATE_PLAYBACK) return;
  pPort->bSentenceReceived = TRUE;

  const bool bVdm = length >= 5 && memcmp(pcName + 2, "VDM", 3) == 0;
  const bool bAis = bVdm || (length >= 5 && (memcmp(pcName + 2, "VDO", 3) == 0 || memcmp(pcName + 2, "BBM", 3) == 0 ||
                                             memcmp(pcName + 2, "ABM", 3) == 0)) ||
                    strncmp(pcName, "PSMT", 4) == 0;
  if (bAis && s_bAis(bVdm, acOriginal, pPort)) return;
  // Keeps received positions from overwriting the simulated ones.
  if (u32State == RUN_STATE_SIMULATION) return;
  if (pPort->bChannelIsAIS) return;

  // With the NMEA 2000 GPS selected, only its port at override priority marks it alive. The mark
  // is dropped when a sentence from another port arrives after three seconds of silence, so it
  // does not fall by itself.
  if (INSTRUMENTS_SEAM(U_NMEA_Adaptor_bNMEA2kGPSSelected)()) {
    if (pPort->ePortType == NMEA_PORT_TYPE_NMEA2K) {
      if (pPort->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
        s_bNMEA2kGPSAlive.store(TRUE);
        s_u32NMEA2kTime = s_u32Now();
      }
    } else if (H_TICK_u32ElapsedTime(s_u32NMEA2kTime, s_u32Now()) >= N2K_SILENCE_MS) {
      s_bNMEA2kGPSAlive.store(FALSE);
    }
  } else if (pPort->ePortType == NMEA_PORT_TYPE_NMEA2K && pPort->GPSWritePriority == P_SELECTED_GPS_OVERRIDE) {
    s_bNMEA2kGPSAlive.store(TRUE);
    s_u32NMEA2kTime = s_u32Now();
  }

  const bool bSerial = pPort->ePortType == NMEA_PORT_TYPE_SERIAL;
  const U32 ePriority = pPort->GPSWritePriority;
  if (s_bType(pcName, length, "RMC")) {
    s_bGsaRestart = TRUE;
    T_NMEA_vParseRMC(pcCursor, pPort);
  } else if (s_bType(pcName, length, "GGA")) {
    s_vGGA(pcCursor, pPort);
  } else if (s_bType(pcName, length, "HDT") || s_bType(pcName, length, "HDM")) {
    const char* pcHeading = T_NMEA_pcNextField(&pcCursor);
    // A null cursor means that nothing followed the heading, and such a cut sentence is ignored.
    if (pcHeading != nullptr && pcCursor != nullptr) {
      const float fHeading = static_cast<float>(T_NMEA_dNumber(pcHeading));
      if (pcName[4] == 'T') {
        s_vWriteFloat("IHDT", fHeading, ePriority, D_HEADING);
      } else {
        s_vWriteFloat("IHDM", fHeading, ePriority, D_HEADING);
      }
    }
  } else if (s_bType(pcName, length, "HDG")) {
    s_vHDG(pcCursor, pPort);
  } else if (s_bType(pcName, length, "ROT")) {
    const char* pcRate = T_NMEA_pcNextField(&pcCursor);
    const char* pcStatus = T_NMEA_pcNextField(&pcCursor);
    if (pcRate != nullptr && pcStatus != nullptr && pcStatus[0] == 'A') {
      s_vWriteFloat("IROT", static_cast<float>(T_NMEA_dNumber(pcRate)), ePriority, D_FLOAT);
    }
  } else if (s_bType(pcName, length, "GSV")) {
    // Only GLGSV uses the second owner slot and its channels; all other talkers share the first.
    s_vGSV(pcCursor, pPort, strcmp(pcName, "GLGSV") == 0);
  } else if (s_bType(pcName, length, "GSA")) {
    s_vGSA(pcCursor, pPort, strcmp(pcName, "GNGSA") == 0);
  } else if (s_bType(pcName, length, "TXT") || strncmp(pcName, "PEMT", 4) == 0) {
    if (bSerial) T_NMEA_vInitializeGPS(NMEA_RESET_HOT, pPort);
  } else if (strncmp(pcName, "PUBX", 4) == 0) {
    pPort->eGPSType = GPS_TYPE_UBLOX;
    if (bSerial && pPort->eSourceID == ID_INTERNAL_GPS && pPort->pSerialInfo != nullptr) {
      // This only records the wanted rate; the port is not switched here.
      pPort->pSerialInfo->nNewBaudRate = 38400;
    }
    double dValue = 0.0;
    if (strcmp(pcName, "PUBXEPE") == 0 && T_NMEA_bNumber(T_NMEA_pcNextField(&pcCursor), &dValue)) {
      pPort->fPositionError = static_cast<float>(dValue);
      s_vWriteFloat("IEPE", pPort->fPositionError, ePriority, D_DISTANCE);
    }
  } else if (strncmp(pcName, "PSRF", 4) == 0) {
    // A port already online as a compass keeps its type although it sends PSRF sentences.
    if (!(pPort->eGPSType == GPS_TYPE_COMPASS && pPort->eState == NMEA_STATE_ONLINE)) pPort->eGPSType = GPS_TYPE_NAVMAN;
    if (bSerial && (pPort->eSourceID == ID_INTERNAL_GPS || pPort->eSourceID == ID_EXTERNAL_GPS) &&
        pPort->pSerialInfo != nullptr) {
      pPort->pSerialInfo->nNewBaudRate = 38400;
    }
    if (strcmp(pcName, "PSRFEPE") == 0) {
      T_NMEA_pcNextField(&pcCursor);
      const char* pcStatus = T_NMEA_pcNextField(&pcCursor);
      T_NMEA_pcNextField(&pcCursor);
      const char* pcError = T_NMEA_pcNextField(&pcCursor);
      double dValue = 0.0;
      // The error is taken only with status 'A'; the fields before and after the status are passed
      // over.
      if (pcStatus != nullptr && pcStatus[0] == 'A' && T_NMEA_bNumber(pcError, &dValue)) {
        pPort->fPositionError = static_cast<float>(dValue);
        s_vWriteFloat("IEPE", pPort->fPositionError, ePriority, D_DISTANCE);
      }
    }
  } else if (bDuvo && (nDuvo == 151 || nDuvo == 160)) {
    s_vHeadingSensor(nDuvo, pcCursor, pPort);
  } else {
    // An unknown sentence leaves without T_NMEA_vGPSDetected, so it does not count as a sign of a
    // GPS.
    return;  // nothing else is read
  }
  // Also reached when a handler gave up on a short sentence, as a known type is enough for
  // detection. The batch goes out before detection runs.
  T_NMEA_vSendBatch();
  T_NMEA_vGPSDetected(pPort);
}
