// The tone task: a player of tone sequences driven by one service timer.
#include "instruments/sensors/t_tone.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "board/devices/h_tone.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "unit/startup/t_startup_states.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"
#include "gfx/text/u_wstring.h"

namespace {

// Plays tone bursts as a small state machine that moves on by semaphores: starting a pulse
// switches the buzzer on and arms SEMA_TIMER_TONE1, whose arrival ends the pulse and arms
// SEMA_TIMER_TONE2 for the next one. The current burst pointer is the shared state, and null means
// idle. Play messages replace whatever is sounding, while key clicks and fish alarms start only
// when idle. Pitch, mode and key-click settings live in the database and come back as new-data
// messages. T_TONE_vStart has to run first, as it loads the settings and allocates the timer.
constexpr int MAX_PULSES = 5;

// Standard bursts: {high, normal, low} Hz, sound ms, silence ms.
const TONE_BURST toneTestBurst = {3,
                                  2,
                                  {{{2575, 1575, 875}, 100, 0}, {{1650, 650, 250}, 200, 100}, {{3500, 2500, 1500}, 100, 0}},
                                  1000};
// The numbers outside the pulse list are the pulse count, the number of times the burst is played
// and the silence between two runs.
const TONE_BURST toneStartBurst = {1, 1, {{{1500, 1000, 500}, 50, 0}}, 0};
const TONE_BURST toneKeyClickGood = {1, 1, {{{1390, 1010, 800}, 70, 0}}, 0};
const TONE_BURST toneKeyClickBad = {2, 1, {{{1390, 1010, 830}, 70, 0}, {{1330, 990, 800}, 110, 0}}, 10};
// One pulse played four times: 4 * (40 + 20) = 240 ms.
const TONE_BURST toneLargeFish = {1, 4, {{{4200, 2090, 1390}, 40, 20}}, 0};
const TONE_BURST toneSmallFish = {1, 2, {{{3670, 1390, 810}, 40, 20}}, 0};
const TONE_BURST toneGeneralAlert = {1, 3, {{{4140, 2070, 1380}, 150, 50}}, 0};
const TONE_BURST toneAlarmAlert = {1, 1, {{{4140, 2070, 1380}, 150, 50}}, 0};

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Alarm_Tone = U_WSTRING_ENGLISH_TEXTS("Alarm Tone");
TABLE Tone_Mode = U_WSTRING_ENGLISH_TEXTS("/Tone Mode");
TABLE Sound_Control = U_WSTRING_ENGLISH_TEXTS("Sound Control");
TABLE High = U_WSTRING_ENGLISH_TEXTS("High");
TABLE Medium = U_WSTRING_ENGLISH_TEXTS("Medium");
TABLE Low = U_WSTRING_ENGLISH_TEXTS("Low");
TABLE No_Sounds = U_WSTRING_ENGLISH_TEXTS("No Sounds");
TABLE Alarms_Only = U_WSTRING_ENGLISH_TEXTS("Alarms Only");
TABLE All_Sounds = U_WSTRING_ENGLISH_TEXTS("All Sounds");

// Null until T_TONE_vStart allocates it and again after T_TONE_vReset.
TIMER_INFO* s_pToneTimer = nullptr;
// The task timer, once after u32Ms to sema (0: signalled at once), and its stop.
void s_vStartTimer(U32 u32Ms, SEMA sema) {
  if (u32Ms == 0) {
    // Signalling the semaphore sends a zero wait through the main loop like an expired timer, so
    // the next step needs no direct call.
    INSTRUMENTS_SEAM(L_SEMA_Signal)(sema);
  } else if (s_pToneTimer != nullptr) {
    INSTRUMENTS_SEAM(L_TIMER_Start)(s_pToneTimer, u32Ms, 0, sema);
  }
}
void s_vStopTimer(void) {
  if (s_pToneTimer != nullptr) INSTRUMENTS_SEAM(L_TIMER_Stop)(s_pToneTimer);
}

// Null means that nothing plays. A caller's own burst is held by pointer and not copied, so it has
// to stay valid until its sequence ends.
const TONE_BURST* s_pCurrentBurst = nullptr;
// The pulse now sounding, or the next one once s_vPulseEnd has advanced it.
U32 s_u32PulseSequence = 0;
U32 s_u32BurstSequence = 0;
TONE_PITCH s_eTonePitch = PITCH_NORMAL;
U32 s_eToneMode = TONE_MODE_ALL;
BOOLEAN s_bKeyclickOn = TRUE;

// Limits the count to MAX_PULSES, so that a custom burst claiming more does not lead the player
// past the fifth pulse.
U32 s_u32Pulses(const TONE_BURST* pBurst) { return pBurst->u32NumPulses > MAX_PULSES ? MAX_PULSES : pBurst->u32NumPulses; }

// Starts the next pulse, or closes a run of the burst when no pulse is left. It runs both for a
// new sequence and whenever a silence is over, so it first stops a timer that may still belong to
// the sequence being replaced.
void s_vPulseStart(void) {
  s_vStopTimer();
  if (s_pCurrentBurst == nullptr) return;
  if (s_u32PulseSequence < s_u32Pulses(s_pCurrentBurst)) {
    const TONE_PULSE& pulse = s_pCurrentBurst->tone[s_u32PulseSequence];
    const float f = s_eTonePitch == PITCH_HIGH ? pulse.sFreq.fHigh
                    : s_eTonePitch == PITCH_LOW ? pulse.sFreq.fLow
                                                : pulse.sFreq.fNormal;
    INSTRUMENTS_SEAM(H_TONE_vStartTone)(f);
    INSTRUMENTS_SEAM(T_N_HISTORY_vUpdateToneState)(FALSE);
    s_vStartTimer(pulse.ticksToneDuration, SEMA_TIMER_TONE1);
    return;
  }
  // All pulses have been played, which makes one complete run.
  s_u32PulseSequence = 0;
  s_u32BurstSequence++;
  // A repeat count of -1 goes on until another request replaces or ends it. With 3 the sequence
  // ends when the run counter reaches 3. Both sides are widened to S64 because one is unsigned and
  // the other signed; a plain comparison would turn a negative count into a huge one.
  if (s_pCurrentBurst->s32RepeatCount != -1 &&
      static_cast<S64>(s_u32BurstSequence) >= static_cast<S64>(s_pCurrentBurst->s32RepeatCount)) {
    // The buzzer is already quiet here, because s_vPulseEnd stopped it after the last pulse.
    s_pCurrentBurst = nullptr;
    return;
  }
  s_vStartTimer(s_pCurrentBurst->ticksSpaceBetweenBurstDuration, SEMA_TIMER_TONE2);
}

// The buzzer is stopped before the check for a burst, so a late timer signal still leaves it
// silent.
void s_vPulseEnd(void) {
  INSTRUMENTS_SEAM(H_TONE_vStopTone)();
  INSTRUMENTS_SEAM(T_N_HISTORY_vUpdateToneState)(TRUE);
  s_vStopTimer();
  if (s_pCurrentBurst == nullptr) return;
  // The remainder keeps the index within the pulse array.
  const U32 u32Space = s_pCurrentBurst->tone[s_u32PulseSequence % MAX_PULSES].ticksSpaceDuration;
  // A silence of 0 becomes 1 ms, so it goes through the timer and is not signalled at once.
  s_vStartTimer(u32Space == 0 ? 1 : u32Space, SEMA_TIMER_TONE2);
  s_u32PulseSequence++;
}

void s_vStartSequence(const TONE_BURST* pBurst) {
  s_pCurrentBurst = pBurst;
  s_u32PulseSequence = 0;
  s_u32BurstSequence = 0;
  if (pBurst == nullptr) {
    // A request without a burst ends what plays, and the buzzer goes quiet.
    s_vStopTimer();
    INSTRUMENTS_SEAM(H_TONE_vStopTone)();
    return;
  }
  s_vPulseStart();
}

// A standard tone id wins over a custom burst. If the id is unknown and no custom burst is given,
// the null burst stops what is playing. The mode is checked first: in alarms-only mode a request
// passes only with bAlarmTone set.
void s_vPlay(const MSG_PLAY_TONE* pPlay) {
  if (s_eToneMode == TONE_MODE_ALARMS_ONLY && !pPlay->bAlarmTone) return;
  const TONE_BURST* pBurst = T_TONE_pStandardBurst(pPlay->StandardToneID);
  if (pBurst == nullptr) pBurst = pPlay->pCustomTone;
  if (s_eToneMode == TONE_MODE_SILENT) return;
  s_vStartSequence(pBurst);
}

void s_vNewData(const MESSAGE_NEW_DATA* pData) {
  if (!pData->bValid) return;
  const U32 u32Value = pData->dbValue.u32Val;
  if (pData->FourCharId == FCID("CKCK")) {
    s_bKeyclickOn = u32Value != 0 ? TRUE : FALSE;
  } else if (pData->FourCharId == FCID("STON")) {
    // PITCH_HIGH is the lowest valid value and PITCH_LOW the highest. A value of 0 is corrected to
    // PITCH_HIGH and one that is too large to PITCH_LOW. The correction is written to the database
    // and the pitch is left alone here, because the task is registered for "STON" and gets the new
    // value as a message.
    if (u32Value < PITCH_HIGH || u32Value > PITCH_LOW) {
      const U32 u32Corrected = u32Value == 0 ? PITCH_HIGH : PITCH_LOW;
      H_DATABASE_bUpdateValueU32(FCID("STON"), u32Corrected, P_NORMAL);
      return;
    }
    // A real change plays the test burst, so the user hears the new pitch; a repeated value stays
    // silent.
    if (u32Value != s_eTonePitch) {
      s_eTonePitch = static_cast<TONE_PITCH>(u32Value);
      if (s_eToneMode != TONE_MODE_SILENT) s_vStartSequence(&toneTestBurst);
    }
  } else if (pData->FourCharId == FCID("STMD")) {
    s_eToneMode = u32Value;
  }
}

}  // namespace

// Medium and small fish share one burst. Null for an unknown id tells the callers to use the
// custom burst instead.
const TONE_BURST* T_TONE_pStandardBurst(U32 u32ToneId) {
  switch (u32ToneId) {
    case TONE_TEST: return &toneTestBurst;
    case TONE_START: return &toneStartBurst;
    case TONE_KEYCLICK_GOOD: return &toneKeyClickGood;
    case TONE_KEYCLICK_BAD: return &toneKeyClickBad;
    case TONE_LARGE_FISH: return &toneLargeFish;
    case TONE_MEDIUM_FISH: return &toneSmallFish;
    case TONE_SMALL_FISH: return &toneSmallFish;
    case TONE_GENERAL_ALERT: return &toneGeneralAlert;
    case TONE_ALARM_ALERT: return &toneAlarmAlert;
    default: return nullptr;
  }
}

// Adds up the pulses, their silences and the pause between runs, then multiplies by the repeat
// count. TONE_TEST gives 1000 + 100 + 300 + 100 = 1500 ms, times 2 is 3000 ms. The pause is
// counted for the last run too, although the player ends without waiting for it.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst) {
  const TONE_BURST* pBurst = T_TONE_pStandardBurst(tone_sequence);
  if (pBurst == nullptr) pBurst = ptone_burst;
  if (pBurst == nullptr) return 0;
  U32 u32Burst = pBurst->ticksSpaceBetweenBurstDuration;
  for (U32 i = 0; i < s_u32Pulses(pBurst); i++) u32Burst += pBurst->tone[i].ticksToneDuration + pBurst->tone[i].ticksSpaceDuration;
  return static_cast<U32>(pBurst->s32RepeatCount) * u32Burst;
}

BOOLEAN T_TONE_bPlaying(void) { return s_pCurrentBurst != nullptr ? TRUE : FALSE; }

void T_TONE_vStart(void) {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_TONE_vMain", static_cast<long>(syscall(SYS_gettid)));
  H_TONE_vInit();
  // A refused update is fine as long as "TTON" already holds this mailbox; any other owner is
  // reported as an error.
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TTON"), M_TONE, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES)) {
    U32 u32Owner = 0;
    if (!H_DATABASE_bFetchU32(FCID("TTON"), &u32Owner, nullptr, nullptr) || u32Owner != M_TONE) {
      ERROR_error(__FILE__, __LINE__, "Somebody else registered the Tone Task Maibox");
    }
  }
  // The defaults are offered first and the items then read back, so the task works with the value
  // the database really holds.
  H_DATABASE_bUpdateEverythingU32(FCID("STON"), PITCH_NORMAL, P_DEFAULT_SETTING, D_UNKNOWN, Alarm_Tone, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("STMD"), TONE_MODE_ALL, P_DEFAULT_SETTING, D_UNKNOWN, Tone_Mode, DB_NEVER_EXPIRES);
  U32 u32Value = PITCH_NORMAL;
  if (H_DATABASE_bFetchU32(FCID("STON"), &u32Value, nullptr, nullptr)) s_eTonePitch = static_cast<TONE_PITCH>(u32Value);
  H_DATABASE_bRegisterForDataWithConditions(FCID("STON"), M_TONE, TRUE, FALSE, FALSE);
  if (H_DATABASE_bFetchU32(FCID("STMD"), &u32Value, nullptr, nullptr)) {
    s_eToneMode = u32Value;
  } else {
    s_eToneMode = TONE_MODE_ALL;
    H_DATABASE_bUpdateValueU32(FCID("STMD"), TONE_MODE_ALL, P_NORMAL);
  }
  H_DATABASE_bRegisterForDataWithConditions(FCID("STMD"), M_TONE, TRUE, FALSE, FALSE);
  s_bKeyclickOn = TRUE;
  H_DATABASE_bUpdateEverythingBoolean(FCID("CKCK"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bRegisterForDataWithConditions(FCID("CKCK"), M_TONE, TRUE, FALSE, FALSE);
  // Texts and values are paired by position, so Medium belongs to PITCH_NORMAL. The arrays are
  // static so that the pointers given to the menus outlive this function.
  static const DB_TEXT_TABLE s_pitches[] = {High, Medium, Low};
  static const U32 s_pitchValues[] = {PITCH_HIGH, PITCH_NORMAL, PITCH_LOW};
  static const DB_TEXT_TABLE s_modes[] = {No_Sounds, Alarms_Only, All_Sounds};
  static const U32 s_modeValues[] = {TONE_MODE_SILENT, TONE_MODE_ALARMS_ONLY, TONE_MODE_ALL};
  U_MENU_bRegisterMainSelectorMenu(Alarm_Tone, menu_text::Alarms, MENU_TONE_FREQUENCY, FCID("STON"), 3, s_pitches,
                                   s_pitchValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(Sound_Control, menu_text::Setup, MENU_TONE_MODE, FCID("STMD"), 3, s_modes,
                                   s_modeValues, M_ADVANCED);
  // Has to come before the start burst: without a timer the end of its first pulse would never be
  // signalled.
  if (s_pToneTimer == nullptr) s_pToneTimer = L_TIMER_Allocate();
  if (s_eToneMode == TONE_MODE_ALL) s_vStartSequence(&toneStartBurst);
}

void T_TONE_vHandleMessage(void* pMessage) {
  const auto* pGeneric = static_cast<const GENERIC_MESSAGE*>(pMessage);
  switch (pGeneric->Cmd) {
    case CMD_ID_PLAY_TONE:
      s_vPlay(static_cast<const MSG_PLAY_TONE*>(pMessage));
      break;
    case CMD_ID_NEW_DATA:
      s_vNewData(static_cast<const MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      // Only the database is written here; the task's own copies follow when the changes come back
      // as new-data messages.
      H_DATABASE_bUpdateValueU32(FCID("STON"), PITCH_NORMAL, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("STMD"), TONE_MODE_ALL, P_NORMAL);
      break;
    case CMD_ID_SHUTDOWN:
      INSTRUMENTS_SEAM(H_TONE_vStopTone)();
      break;
    default:
      break;
  }
  // The message is released here for every command, unknown ones included, so the handlers must
  // not free it or keep a pointer to it.
  H_MEMORY_vDumpMail(pMessage);
}

// Clicks need "CKCK" switched on and the mode for all sounds. Fish alarms need only a mode other
// than silent, so they also sound in alarms-only mode.
void T_TONE_vHandleSemaphore(SEMA sema) {
  const bool bSilent = s_pCurrentBurst == nullptr;
  const bool bClicks = s_bKeyclickOn && s_eToneMode == TONE_MODE_ALL;
  const bool bFish = s_eToneMode != TONE_MODE_SILENT;
  switch (sema) {
    // The mailbox is emptied completely, since one signal may stand for several messages.
    case SEMA_MBOX_TONE:
      while (void* pMessage = L_MBOX_Receive(M_TONE)) T_TONE_vHandleMessage(pMessage);
      break;
    case SEMA_TIMER_TONE1:
      s_vPulseEnd();
      break;
    case SEMA_TIMER_TONE2:
      s_vPulseStart();
      break;
    case SEMA_KEYCLICK_GOOD:
      // A click during another sequence is dropped and not queued, so it cannot cut off an alarm.
      if (bSilent && bClicks) s_vStartSequence(&toneKeyClickGood);
      break;
    case SEMA_KEYCLICK_BAD:
      if (bSilent && bClicks) s_vStartSequence(&toneKeyClickBad);
      break;
    case SEMA_FISH_ALARM_LARGE:
      if (bSilent && bFish) s_vStartSequence(&toneLargeFish);
      break;
    case SEMA_FISH_ALARM_MEDIUM:
    case SEMA_FISH_ALARM_SMALL:
      if (bSilent && bFish) s_vStartSequence(&toneSmallFish);
      break;
    default:
      break;
  }
}

void T_TONE_vMain(void) {
  T_TONE_vStart();
  // The 0 at the end closes the list for L_SEMA_WaitMultiple.
  const SEMA waitList[] = {SEMA_MBOX_TONE,        SEMA_TIMER_TONE1,       SEMA_TIMER_TONE2,      SEMA_KEYCLICK_GOOD,
                           SEMA_KEYCLICK_BAD,     SEMA_FISH_ALARM_LARGE,  SEMA_FISH_ALARM_MEDIUM, SEMA_FISH_ALARM_SMALL,
                           static_cast<SEMA>(0)};
  for (;;) T_TONE_vHandleSemaphore(L_SEMA_WaitMultiple(waitList));
}

void T_TONE_vReset(void) {
  // The timer is stopped before it is released, and the null pointer makes the next T_TONE_vStart
  // allocate a new one.
  if (s_pToneTimer != nullptr) {
    L_TIMER_Stop(s_pToneTimer);
    L_TIMER_Release(s_pToneTimer);
    s_pToneTimer = nullptr;
  }
  s_pCurrentBurst = nullptr;
  s_u32PulseSequence = 0;
  s_u32BurstSequence = 0;
  s_eTonePitch = PITCH_NORMAL;
  s_eToneMode = TONE_MODE_ALL;
  s_bKeyclickOn = TRUE;
}
