// The tones of the buzzer as the tone task plays them and every task asks for them: the
// standard tone ids, tone pulses and bursts, the play request, and the pitch and tone modes.
#pragma once

#include "core/service/l_mbox.h"
#include "base/types.h"

typedef enum tag_TONE_SEQUENCE : U32 {
  TONE_USE_CUSTOM = 0,
  TONE_TEST = 1,
  TONE_START = 2,
  TONE_KEYCLICK_GOOD = 3,
  TONE_KEYCLICK_BAD = 4,
  TONE_LARGE_FISH = 5,
  TONE_MEDIUM_FISH = 6,
  TONE_SMALL_FISH = 7,
  TONE_GENERAL_ALERT = 8,
  TONE_ALARM_ALERT = 9,
  NUM_STANDARD_TONES = 10,
  // Older names of the key clicks, kept while callers use them.
  TONE_GOOD_KEY = TONE_KEYCLICK_GOOD,
  TONE_BAD_KEY = TONE_KEYCLICK_BAD,
} TONE_SEQUENCE;

struct TONE_FREQUENCY {
  float fHigh;
  float fNormal;
  float fLow;
};
struct TONE_PULSE {
  TONE_FREQUENCY sFreq;
  U32 ticksToneDuration;   // ms the buzzer sounds
  U32 ticksSpaceDuration;  // ms of silence after the pulse
};
struct TONE_BURST {
  U32 u32NumPulses;    // 0-5 (larger counts are played and counted as 5)
  S32 s32RepeatCount;  // bursts; -1 repeats until replaced
  TONE_PULSE tone[5];
  U32 ticksSpaceBetweenBurstDuration;
};

// CMD_ID_PLAY_TONE to the mailbox in "TTON" (priority 3, no semaphore; the tone task frees it).
struct MSG_PLAY_TONE {
  GENERIC_MESSAGE header;
  U32 u32Priority;  // carried, not evaluated
  TONE_SEQUENCE StandardToneID;    // 1-9 a standard tone, else pCustomTone
  const TONE_BURST* pCustomTone;   // must stay valid while it plays
  BOOLEAN bAlarmTone;              // sounds in the alarms-only mode too
};

enum TONE_PITCH : U32 { PITCH_HIGH = 1, PITCH_NORMAL = 2, PITCH_LOW = 3 };
enum TONE_MODE : U32 { TONE_MODE_SILENT = 0, TONE_MODE_ALARMS_ONLY = 1, TONE_MODE_ALL = 2 };
