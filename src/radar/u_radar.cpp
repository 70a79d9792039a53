/*
 * Answers questions about a scanner by deciding which of two families its model code belongs to,
 * then reading that family's tables or address texts. A code of neither family ends in a fixed
 * fallback: 0.125 NM, no ranges, no rings or FALSE. The simulated family comes from the head-unit
 * model in the store instead. The remaining helpers turn a setting change into bytes and back,
 * build four-character item ids and convert park degrees to spoke positions.
 */
#include "radar/u_radar.h"

#include <cmath>
#include <cstring>

#include "board/devices/model.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "radar/radar_msgs.h"
#include "radar/u_radar_server.h"

// Shares its index with s_au8NumberOfRangeRings below and with the metres in s_aOpRangeValues, so
// an entry added or moved here must change in all three.
const float s_RadarRangeInNMTable[RADAR_PULSE_RANGE_COUNT] = {0.125f, 0.25f, 0.5f, 0.75f, 1.0f,  1.5f,
                                                              2.0f,   3.0f,  4.0f, 6.0f,  8.0f,  12.0f,
                                                              16.0f,  24.0f, 32.0f, 36.0f, 48.0f};
const float s_RadarRangeInNMTable_Chirp[RADAR_CHIRP_RANGE_COUNT] = {0.0625f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f,
                                                                    1.0f,    1.5f,   2.0f,  3.0f,   4.0f, 6.0f,
                                                                    8.0f,    12.0f,  16.0f, 24.0f};
const U8 s_au8NumberOfRangeRings[RADAR_PULSE_RANGE_COUNT] = {2, 2, 2, 3, 4, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8, 6, 8};
const U8 s_au8NumberOfRangeRings_Chirp[RADAR_CHIRP_RANGE_COUNT] = {1, 1, 4, 2, 4, 3, 4, 6, 4, 6, 4, 6, 4, 6, 4, 6};

BOOLEAN U_RADAR_SERVER_bIsPulsaRadar(U32 u32ModelCode) {
  return (u32ModelCode == RADAR_MODEL_PULSA_6 || u32ModelCode == RADAR_MODEL_PULSA_10 ||
          u32ModelCode == RADAR_MODEL_PULSA_14)
             ? TRUE
             : FALSE;
}

BOOLEAN U_RADAR_SERVER_CHIRP_bIsQuantumRadar(U32 u32ModelCode) {
  return u32ModelCode == RADAR_MODEL_CHIRP ? TRUE : FALSE;
}

float U_RADAR_fConvertIdxToRange(U8 u8ModelCode, U32 u32Idx) {
  if (U_RADAR_SERVER_bIsPulsaRadar(u8ModelCode)) {
    // Pulse index 20 becomes 16 and gives 48 NM, whereas U_RADAR_u8RangeRings answers 0 for the
    // same index.
    if (u32Idx >= RADAR_PULSE_RANGE_COUNT) u32Idx = RADAR_PULSE_RANGE_COUNT - 1;
    return s_RadarRangeInNMTable[u32Idx];
  }
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u8ModelCode)) {
    if (u32Idx >= RADAR_CHIRP_RANGE_COUNT) u32Idx = RADAR_CHIRP_RANGE_COUNT - 1;
    return s_RadarRangeInNMTable_Chirp[u32Idx];
  }
  return 0.125f;
}

// For the three pulse codes this is U_RADAR_u32OfferedRanges minus one. The default also catches
// the CHIRP code and unknown ones, so the answer is meaningful for pulse models only; index 13 is
// 24 NM.
U32 U_RADAR_u32MaxOperationalRange(U32 u32Model) {
  switch (u32Model) {
    case 10:
      return 16;
    case 14:
      return 15;
    default:  // 6, 11, 12, 13 and every other code
      return 13;
  }
}

U32 U_RADAR_u32OfferedRanges(U32 u32Model) {
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u32Model)) return RADAR_CHIRP_RANGE_COUNT;
  if (!U_RADAR_SERVER_bIsPulsaRadar(u32Model)) return 0;
  if (u32Model == RADAR_MODEL_PULSA_10) return 17;
  if (u32Model == RADAR_MODEL_PULSA_14) return 16;
  return 14;
}

U8 U_RADAR_u8RangeRings(U32 u32Model, U32 u32Idx) {
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u32Model))
    return u32Idx < RADAR_CHIRP_RANGE_COUNT ? s_au8NumberOfRangeRings_Chirp[u32Idx] : 0;
  if (U_RADAR_SERVER_bIsPulsaRadar(u32Model))
    return u32Idx < RADAR_PULSE_RANGE_COUNT ? s_au8NumberOfRangeRings[u32Idx] : 0;
  return 0;
}

BOOLEAN U_RADAR_bPulsaSimulationModel(U32 u32HeadUnitModel) {
  static const U32 kPulsaSimulationModels[] = {477, 478, 479, 480, 483, 484, 491, 492, 493,
                                               494, 497, 498, 537, 538, 539, 540, 541, 542};
  for (U32 m : kPulsaSimulationModels)
    if (m == u32HeadUnitModel) return TRUE;
  return FALSE;
}

BOOLEAN U_RADAR_bUsePulsaSimulation(void) {
  U32 u32Model = MODEL_DEFAULT;  // the unit's model when "SMDL" was never written
  H_DATABASE_bFetchU32(FCID("SMDL"), &u32Model, nullptr, nullptr);
  return U_RADAR_bPulsaSimulationModel(u32Model);
}

BOOLEAN U_RADAR_bUseQuantumSimulation(void) { return U_RADAR_bUsePulsaSimulation() ? FALSE : TRUE; }

BOOLEAN U_RADAR_bRadarIpAndMacAddress(U32 u8ModelCode, char* pIp, char* pMac) {
  // Clearing comes before the null test, so a caller that passed just one buffer still gets it
  // back empty along with FALSE.
  if (pIp != nullptr) std::memset(pIp, 0, 16);
  if (pMac != nullptr) std::memset(pMac, 0, 18);
  if (pIp == nullptr || pMac == nullptr) return FALSE;
  if (U_RADAR_SERVER_bIsPulsaRadar(u8ModelCode)) {
    U_RADAR_SERVER_vRadarIpAndMac(pIp, pMac);
    return TRUE;
  }
  if (U_RADAR_SERVER_CHIRP_bIsQuantumRadar(u8ModelCode)) {
    U_RADAR_SERVER_CHIRP_vRadarIpAndMac(pIp, pMac);
    return TRUE;
  }
  return FALSE;
}

namespace {
void Put32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}
U32 Get32(const U8* p) {
  // The casts must come before the shifts: a U8 promotes to int, and a top byte of 0x80 or more
  // would run into the sign bit.
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
}  // namespace

void U_RADAR_vSerializeSettingMessage(RADAR_SETTING_CHANGE* pMsg, void** ppvSerialized, U32* pu32Len) {
  U8* p = static_cast<U8*>(H_MEMORY_pvMalloc(RADAR_SETTING_COPY_SIZE));
  // Bytes 13 to 15 are not written below, so this keeps heap leftovers out of the copy.
  std::memset(p, 0, RADAR_SETTING_COPY_SIZE);
  Put32(p, static_cast<U32>(pMsg->Cmd));
  Put32(p + 4, pMsg->FourCharId);
  Put32(p + 8, pMsg->dbValue);
  p[12] = pMsg->bValid;
  *ppvSerialized = p;
  *pu32Len = RADAR_SETTING_COPY_SIZE;
}

void U_RADAR_vDeSerializeSettingMessage(RADAR_SETTING_CHANGE* pMsg, void** ppvSerialized) {
  // The argument is the address of the block itself under a void** type, not a pointer to that
  // address. The block is only read, not freed.
  const U8* p = static_cast<const U8*>(static_cast<void*>(ppvSerialized));
  pMsg->Cmd = static_cast<CMD_ID>(Get32(p));
  pMsg->FourCharId = Get32(p + 4);
  pMsg->dbValue = Get32(p + 8);
  pMsg->bValid = p[12];
}

FOURCHARID U_RADAR_fcidOf(const char* pcId) {
  // The first character lands in the lowest byte, so "SMDL" gives 0x4C444D53. Exactly four
  // characters are read and no terminator is needed.
  return static_cast<FOURCHARID>(static_cast<U8>(pcId[0])) | static_cast<FOURCHARID>(static_cast<U8>(pcId[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(pcId[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(pcId[3])) << 24;
}

FOURCHARID U_RADAR_fcidTableItem(char cTable, U32 u32Idx) {
  // Keeps the last two decimal digits of the index: 'G' with 7 gives "SG07".
  const char text[5] = {'S', cTable, static_cast<char>('0' + (u32Idx / 10) % 10), static_cast<char>('0' + u32Idx % 10), 0};
  return U_RADAR_fcidOf(text);
}

U32 U_RADAR_u32ParkPosition(float fDegrees) {
  // Converting NaN or infinity to an integer is undefined in C++, so they must leave here.
  if (!std::isfinite(fDegrees)) return 0;
  float f = std::fmod(fDegrees, 360.0f);
  if (f < 0.0f) f += 360.0f;
  const U32 u = static_cast<U32>(f * 2.8444445f);
  // A tiny negative angle can round to 360.0 in the addition above and give 1024, hence the cap.
  // An ordinary -90 becomes 270 and then 768.
  return u < 1024 ? u : 1023;
}
