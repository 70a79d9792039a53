// The radar's shared vocabulary: scanner model codes, the range tables of the two scanner
// families, ring counts, the simulation choice by head-unit model, the scanner addresses for
// the connected-devices survey and the 16-byte copy of a setting change.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"  // FOURCHARID

struct tag_RADAR_SETTING_CHANGE;

// Scanner model codes (item "SRMC").
constexpr U32 RADAR_MODEL_NONE = 0;
constexpr U32 RADAR_MODEL_PULSA_6 = 6;
constexpr U32 RADAR_MODEL_PULSA_10 = 10;
constexpr U32 RADAR_MODEL_PULSA_14 = 14;
constexpr U32 RADAR_MODEL_CHIRP = 83;

// The scanner state of a pulse radar in "CRSE".
enum RADAR_STATE : U32 {
  RADAR_STATE_NOT_PRESENT = 0,
  RADAR_STATE_WARMING_UP = 1,
  RADAR_STATE_STANDBY = 2,
  RADAR_STATE_READY = 3,
  RADAR_STATE_AUTO_TUNING_START = 4,
  RADAR_STATE_AUTO_TUNE = 5,
  RADAR_STATE_MANUAL_TUNING_START = 6,
  RADAR_STATE_MANUAL_TUNE = 7,
  RADAR_STATE_TUNING_DONE = 8,
  RADAR_STATE_ACTIVE = 9,
  RADAR_STATE_TUNE_FAIL = 10,
};

// The mode of a CHIRP scanner in "CRSE".
enum QUANTUM_MODE : U32 {
  QUANTUM_MODE_STANDBY = 0,
  QUANTUM_MODE_TRANSMITTING = 1,
  QUANTUM_MODE_POWER_DOWN = 3,
  QUANTUM_MODE_TIMED_TX = 4,
  QUANTUM_MODE_SLEEP = 5,
  QUANTUM_MODE_STALLED = 7,
  QUANTUM_MODE_SELFTEST_FAILED = 10,
};

// Orientation of the picture ("SRRO").
enum RADAR_ORIENTATION : U32 { RADAR_COURSE_UP = 0, RADAR_HEAD_UP = 1, RADAR_NORTH_UP = 2 };

// Range tables in nautical miles, by range index.
constexpr U32 RADAR_PULSE_RANGE_COUNT = 17;
constexpr U32 RADAR_CHIRP_RANGE_COUNT = 16;
extern const float s_RadarRangeInNMTable[RADAR_PULSE_RANGE_COUNT];
extern const float s_RadarRangeInNMTable_Chirp[RADAR_CHIRP_RANGE_COUNT];
// Range rings per range index.
extern const U8 s_au8NumberOfRangeRings[RADAR_PULSE_RANGE_COUNT];
extern const U8 s_au8NumberOfRangeRings_Chirp[RADAR_CHIRP_RANGE_COUNT];

// An EBL bearing or VRM range that is not placed.
constexpr float RADAR_MARKER_NOT_PLACED = 999.0f;

// The item id of a four-character text, and of entry u32Idx (0-16) of the gain ('G') or
// sensitivity ('S') table: "SG00".."SG16", "SS00".."SS16".
FOURCHARID U_RADAR_fcidOf(const char* pcId);
FOURCHARID U_RADAR_fcidTableItem(char cTable, U32 u32Idx);
// Park degrees into spoke positions (1,024 a turn). The degrees come from another unit or the
// store: a value that is not finite counts as 0, others are taken within one turn first.
U32 U_RADAR_u32ParkPosition(float fDegrees);

BOOLEAN U_RADAR_SERVER_bIsPulsaRadar(U32 u32ModelCode);
BOOLEAN U_RADAR_SERVER_CHIRP_bIsQuantumRadar(U32 u32ModelCode);

// The range of an index for a model: the pulse table for 6, 10, 14, the CHIRP table for 83,
// 0.125 for any other code. An index beyond the family's table gives its largest range.
float U_RADAR_fConvertIdxToRange(U8 u8ModelCode, U32 u32Idx);
// The largest range index a pulse model operates at (16 for model 10, 15 for 14, 13 others).
U32 U_RADAR_u32MaxOperationalRange(U32 u32Model);
// How many ranges of its family's table a model offers (17, 16, 14 pulse; 16 CHIRP; 0 none).
U32 U_RADAR_u32OfferedRanges(U32 u32Model);
// Ring count of a range index for a model (0 for an unknown model or an index off the table).
U8 U_RADAR_u8RangeRings(U32 u32Model, U32 u32Idx);

// Which scanner family this head unit simulates ("SMDL"); the two answers are opposite.
BOOLEAN U_RADAR_bUsePulsaSimulation(void);
BOOLEAN U_RADAR_bUseQuantumSimulation(void);
// The same decision for a given head-unit model id.
BOOLEAN U_RADAR_bPulsaSimulationModel(U32 u32HeadUnitModel);

// The scanner's address texts (16 and 18 bytes); FALSE and both empty for a code of neither
// family.
BOOLEAN U_RADAR_bRadarIpAndMacAddress(U32 u8ModelCode, char* pIp, char* pMac);

// The 16-byte copy of a setting change: Cmd, item, value, validity (3 bytes of zeros), each
// little-endian. The first allocates the block (the caller frees it with H_MEMORY_vFree).
void U_RADAR_vSerializeSettingMessage(tag_RADAR_SETTING_CHANGE* pMsg, void** ppvSerialized, U32* pu32Len);
void U_RADAR_vDeSerializeSettingMessage(tag_RADAR_SETTING_CHANGE* pMsg, void** ppvSerialized);
