// The tone task ("TONETASK", mailbox M_TONE, item "TTON"): owns the buzzer and plays every
// sound of the unit as timed pulses: standard tones (test, start-up, key clicks, fish alarms,
// alerts) and the patterns other tasks hand over, at the user's pitch ("STON") and in the
// user's tone mode ("STMD"). Also the tone types every task that asks for a tone shares.
#pragma once

#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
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

void T_TONE_vMain(void);
void T_SOUND_vMain(void);
// The playing time in ms of a standard tone (1-9) or of the burst; 0 without either.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst);
// The standard burst of a tone id 1-9, null otherwise.
const TONE_BURST* T_TONE_pStandardBurst(U32 u32ToneId);

// The task's steps, run by its entry and by tests: the start (steps 1-7), one mailbox message
// (freed here), one semaphore of the wait list.
void T_TONE_vStart(void);
void T_TONE_vHandleMessage(void* pMessage);
void T_TONE_vHandleSemaphore(SEMA sema);
// Whether a sequence plays now (tests).
BOOLEAN T_TONE_bPlaying(void);
// Back to the start state (tests): silent, timer released, settings copies at their defaults.
void T_TONE_vReset(void);

// The sonar history's tone flag: FALSE when a pulse starts, TRUE when it ends.
void T_N_HISTORY_vUpdateToneState(BOOLEAN bComplete);

// Neighbours and the task timer (a null entry keeps the real call).
struct T_TONE_SEAMS {
  void (*H_TONE_vStartTone)(float fFrequency);
  void (*H_TONE_vStopTone)(void);
  void (*T_N_HISTORY_vUpdateToneState)(BOOLEAN bComplete);
  // The task timer, once after u32Ms to sema (0: signalled at once), and its stop.
  void (*vStartTimer)(U32 u32Ms, SEMA sema);
  void (*vStopTimer)(void);
};
void T_TONE_vSetSeams(const T_TONE_SEAMS* pSeams);
