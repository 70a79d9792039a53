// The ping descriptor: one sonar ping as it travels between the ping producers (local ping
// cycles, network receive, playback), the ping director and the process task, and the
// messages that carry it.
#pragma once

#include "core/service/l_mbox.h"
#include "base/types.h"

// A beam number: 0 the 2D low-frequency beam, 1 the 2D 200 kHz beam, 2 and 3 the left and
// right side-looking beams, 4 the down-looking imaging beam; in the history 5 is the blended 2D
// display beam and 6 the down-looking display beam; BEAM_NONE means no usable data.
typedef U8 BEAM;
constexpr BEAM BEAM_LF = 0;
constexpr BEAM BEAM_200KHZ = 1;
constexpr BEAM BEAM_SI_LEFT = 2;
constexpr BEAM BEAM_SI_RIGHT = 3;
constexpr BEAM BEAM_DI = 4;
constexpr BEAM BEAM_NONE = 255;

// Largest number of samples one ping holds (the size of each sample buffer).
constexpr U32 PING_MAX_SAMPLES = 71000;
constexpr U32 MAX_FISH_TARGETS = 6;

typedef struct fishCriteria {
  U8 u8MinPeakAmplitude;
  U8 u8MaxPeakAmplitude;
  BOOLEAN bRemovedFish;
  U32 u32MinElongationUs;
  U32 u32MaxElongationUs;
  U32 u32ElongationUs;
} FISH_CRITERIA;

typedef struct fishTargetList {
  U32 u32DepthInSamples;
  U8 u8Size;
  U8 u8Peak;
  BEAM beam;
  BOOLEAN bIgnoreThisFish;
  BOOLEAN bIdPlusThisFish;
  FISH_CRITERIA criteria;
  struct fishTargetList* pPreviousInstance;
} FISH_TARGET;

typedef struct {
  U8 u8NumberOfTargets;  // 0 to 6
  BOOLEAN bSimulatedFishList;
  FISH_TARGET target[MAX_FISH_TARGETS];
} FISH_TARGET_LIST;

// The boat position when a ping was received (Mercator millimetres of "ILON" and "ILAT").
typedef struct {
  BOOLEAN bPositionValid;
  S32 s32LongitudeMM;
  S32 s32LatitudeMM;
} SONAR_PING_LOCATION;

typedef struct {
  BEAM Beam;
  U8 u8AdcChannel;
  U8 u8TransmitCycles;
  U8 u8TransmitPower;
  U32 u32NumberOfSamples;
  U8* pu8RawSonarData;
  U8* pu8TvgdData;
  BOOLEAN bSimulated;
  U32 u32SamplePeriodMicroSeconds;
  U16 u16MilliSecondsBetweenPings;
  U16 u16MilliSecondsBeforeNextPing;
  FISH_TARGET_LIST SimulatedFishList;
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  float fDepthOffsetFeet;
  U8 u8NoiseLevel;
  U8 u8PeakNoiseLevel;
  U8 u8Transducer;
  U32 u32TransmitFrequencyHertz;
  U32 u32TimeStampMilliSeconds;
  U8 u8BandwidthControl;
  U32 u32PingIndex;
  BOOLEAN bReversePing;
  U32 u32PPIPositionInfo;
  BOOLEAN bIsLocal;
} PING_DESCRIPTOR;

// CMD_ID_SONAR_PROCESS_PING to the process task; the descriptor travels with the message.
typedef struct {
  GENERIC_MESSAGE Header;
  PING_DESCRIPTOR* pReturnDescriptor;
} PING_MESSAGE;

// CMD_ID_BLANK_SCROLL_PING to the process task; carries no descriptor.
typedef struct {
  GENERIC_MESSAGE Header;
  BEAM Beam;
  U32 u32TransmitFrequencyHertz;
} MSG_BLANK_SCROLL_PING;

// CMD_ID_SONAR_PROCESS_TRIPLE_PING to the 3D process mailbox.
typedef struct {
  GENERIC_MESSAGE Header;
  PING_DESCRIPTOR* apReturnDescriptor[3];
  BOOLEAN bBlankPing;
} TRIPLE_PING_MESSAGE;
