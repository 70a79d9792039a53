// Navigation alarms and notes.
#include "nav/task/t_nav_alarm.h"
#include "nav/nav_seams.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "unit/power/t_battery.h"  // ALARM_SET_MESSAGE, ALARM_CLEAR_MESSAGE
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "core/store/h_language.h"
#include "gfx/view/t_view_frame.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/task/t_nav.h"
#include "gfx/text/u_wstring.h"

void T_NAV_vBusyNoticeDisplay(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

namespace {

typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE Off_Course_Alarm = U_WSTRING_ENGLISH_TEXTS("Off Course Alarm");
TABLE Vectro_Off_Course_Alarm = U_WSTRING_ENGLISH_TEXTS("Vectro Off Course Alarm");
TABLE Past_Waypoint = U_WSTRING_ENGLISH_TEXTS("Past Waypoint");
TABLE Arrival_Alarm = U_WSTRING_ENGLISH_TEXTS("Arrival Alarm");
TABLE Nearing_Vectro_End = U_WSTRING_ENGLISH_TEXTS("Nearing Vectro End");
TABLE Drift_Alarm = U_WSTRING_ENGLISH_TEXTS("Drift Alarm");
TABLE AIS_Alarm_For = U_WSTRING_ENGLISH_TEXTS("AIS Alarm for");

constexpr U32 RESULT_CHARS = 255;
constexpr U32 AIS_TEXT_BYTES = 64;
constexpr S32 NOTE_TICKS = 5;
constexpr S32 ARRIVAL_TICKS = 5;
// The alarms are raised and cleared from the navigation task and from the menu task's actions,
// which may hold the navigation lock: a message to the alarm task waits this long for a block,
// then the alarm is left as it is (logged) and the caller goes on.
constexpr U32 ALARM_BLOCK_WAIT_MS = 500;

// The note text and the AIS alarm text: the set message points at these buffers (every
// language's entry is the same buffer) until the next note or AIS alarm replaces them. The
// tables are constant from the program's start: the alarm task draws nothing for a table
// whose entry is missing, so a note must never depend on a set-up having run.
char s_sResult[RESULT_CHARS + 1];
char s_sAisAlarmText[AIS_TEXT_BYTES];
template <size_t... I>
constexpr std::array<const char*, sizeof...(I)> s_aOneText(const char* pc, std::index_sequence<I...>) {
  return {{((void)I, pc)...}};
}
constexpr std::array<const char*, DB_LANGUAGE_COUNT> s_apcResult =
    s_aOneText(s_sResult, std::make_index_sequence<DB_LANGUAGE_COUNT>{});
constexpr std::array<const char*, DB_LANGUAGE_COUNT> s_apcAisText =
    s_aOneText(s_sAisAlarmText, std::make_index_sequence<DB_LANGUAGE_COUNT>{});

const TONE_BURST s_OffCourseTone = {2, 1, {{{3600, 2600, 1600}, 150, 50}, {{3600, 2600, 1600}, 400, 150}}, 0};
const TONE_BURST s_OffCourseReminderTone = {
    2, 1, {{{3600, 2600, 1600}, 400, 150}, {{3600, 2600, 1600}, 400, 1500}}, 0};
const TONE_BURST s_NoTone = {0, 0, {}, 0};

BOOLEAN s_bOffCourseAlarmActive, s_bOffCourseAlarmCleared;
BOOLEAN s_bDriftAlarmActive, s_bDriftAlarmCleared;
BOOLEAN s_bPastWaypointAlarmActive, s_bArrivalAlarmActive;
BOOLEAN s_bArrivalFunctionCalled;
T_NAV_ARRIVAL_FN s_pArrivalFunction;
S32 s_nArrivalExpires;
BOOLEAN s_bPreArrivalAlarmActive, s_bPreArrivalAlarmCleared;
S32 s_nIPArrivalExpires;
BOOLEAN s_bIpOffCourseAlarmActive, s_bIpOffCourseAlarmCleared;
S32 s_nIPOffCourseExpires;
S32 s_nTick;
BOOLEAN s_bUIErrorActive;
// The notes on screen and the ticks until they are cleared: raised by whichever task shows a
// note (the motor task among them), counted down by the navigation tick, cancelled by the alarm
// task's callback. The two change together, so they are one atomic pair (aligned as a whole so
// that every compiler reads and writes it in one instruction).
// Only the time-out (and an error that takes the slot) stops the countdown: a note's set message
// may still be on its way to the alarm task when the time-out clears the count, and the cancel
// it causes there would otherwise stop the countdown of a newer note, which then stayed on
// screen, and every note after it.
struct alignas(8) UI_NOTES {
  S32 nCount;
  S32 nCountdown;
};
std::atomic<UI_NOTES> s_tUINotes{UI_NOTES{0, 0}};
static_assert(std::atomic<UI_NOTES>::is_always_lock_free);
// The pair changed by f (a pure function of the pair seen); returns the pair before the change.
template <typename F>
UI_NOTES s_tChangeNotes(F f) {
  UI_NOTES was = s_tUINotes.load();
  while (!s_tUINotes.compare_exchange_weak(was, f(was))) {
  }
  return was;
}
// A note raised while the alarm task had no mailbox yet (a task's note at the run notice, before
// the alarm task is up on a loaded machine): shown at the first tick that finds the mailbox,
// its countdown running from then. Set by the raising task, taken by the navigation tick.
std::atomic<bool> s_bUINotePending{false};
BOOLEAN s_bProcessingData;

BOOLEAN s_bAlarmMailbox(MBOX* pMbox) {
  U32 u32Mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &u32Mbox, nullptr, nullptr)) return FALSE;
  *pMbox = static_cast<MBOX>(u32Mbox);
  return TRUE;
}

void s_vSendSet(ALARM_PRIORITY eSlot, DB_TEXT_TABLE pText, TONE_SEQUENCE eInitial, const TONE_BURST* pInitial,
                TONE_SEQUENCE eReminder, const TONE_BURST* pReminder, void (*pfnCancel)(void)) {
  MBOX mbox;
  if (!s_bAlarmMailbox(&mbox)) return;
  auto* pMsg = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMallocWithin(sizeof(ALARM_SET_MESSAGE), ALARM_BLOCK_WAIT_MS));
  if (pMsg == nullptr) {
    log_me("[%d]%s: no memory block within %u ms: alarm %d not raised\n", __LINE__, __func__,
           static_cast<unsigned>(ALARM_BLOCK_WAIT_MS), static_cast<int>(eSlot));
    return;
  }
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_SET_ALARM;
  pMsg->Priority = static_cast<U32>(eSlot);
  pMsg->bExtended = FALSE;
  pMsg->pMessageString = pText;
  pMsg->InitialToneID = eInitial;
  pMsg->pInitialCustomTone = pInitial;
  pMsg->ReminderToneID = eReminder;
  pMsg->pReminderCustomTone = pReminder;
  pMsg->pFunctionAlarmCancel = pfnCancel;
  if (L_MBOX_Send(mbox, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

void s_vSendClear(ALARM_PRIORITY eSlot) {
  MBOX mbox;
  if (!s_bAlarmMailbox(&mbox)) return;
  auto* pMsg = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMallocWithin(sizeof(ALARM_CLEAR_MESSAGE), ALARM_BLOCK_WAIT_MS));
  if (pMsg == nullptr) {
    log_me("[%d]%s: no memory block within %u ms: alarm %d not cleared\n", __LINE__, __func__,
           static_cast<unsigned>(ALARM_BLOCK_WAIT_MS), static_cast<int>(eSlot));
    return;
  }
  memset(pMsg, 0, sizeof *pMsg);
  pMsg->header.Cmd = CMD_ID_CLEAR_ALARM;
  pMsg->Priority = static_cast<U32>(eSlot);
  if (L_MBOX_Send(mbox, pMsg, 3, 0) != 0) H_MEMORY_vFree(pMsg);
}

const char* s_pcLanguageText(DB_TEXT_TABLE pText) {
  if (pText == nullptr) return "";
  int nLang = nCurrentLanguage();
  if (nLang < 0 || nLang >= static_cast<int>(DB_LANGUAGE_COUNT)) nLang = 0;
  const char* pc = pText[nLang];
  return pc != nullptr ? pc : "";
}

void s_vRaiseNote(void) {
  MBOX mbox;
  if (!s_bAlarmMailbox(&mbox)) {
    s_bUINotePending = true;
    return;
  }
  s_bUINotePending = false;
  s_vSendSet(NAV_UI_ALARM, s_apcResult.data(), TONE_USE_CUSTOM, &s_NoTone, TONE_USE_CUSTOM, &s_NoTone,
             T_NAV_vUINoteCancelled);
}

// One edge-triggered alarm with a remembered user cancellation.
void s_vEdge(BOOLEAN bCondition, BOOLEAN& bActive, BOOLEAN& bCleared, ALARM_PRIORITY eSlot) {
  if (bCondition) {
    if (!bActive) {
      bActive = TRUE;
      T_NAV_vSetAlarm(eSlot, nullptr);
    }
  } else if (bActive) {
    bActive = FALSE;
    if (bCleared)
      bCleared = FALSE;
    else
      s_vSendClear(eSlot);
  }
}

void s_vHandOver(BOOLEAN bPast) {
  if (s_bArrivalFunctionCalled) return;
  if (s_pArrivalFunction != nullptr)
    s_pArrivalFunction(bPast ? T_NAV_vPastWaypointAlarmCancelledComplete : T_NAV_vArrivalAlarmCancelledComplete);
  s_bArrivalFunctionCalled = TRUE;
}

// A note shown: one more on screen, its countdown started.
void s_vCountNote(S32 nCountdown) {
  s_tChangeNotes([nCountdown](UI_NOTES n) { return UI_NOTES{n.nCount + 1, nCountdown}; });
}

}  // namespace

void T_NAV_ALARM_vReset(void) {
  s_bOffCourseAlarmActive = s_bOffCourseAlarmCleared = FALSE;
  s_bDriftAlarmActive = s_bDriftAlarmCleared = FALSE;
  s_bPastWaypointAlarmActive = s_bArrivalAlarmActive = FALSE;
  s_bArrivalFunctionCalled = FALSE;
  s_pArrivalFunction = nullptr;
  s_nArrivalExpires = 0;
  s_bPreArrivalAlarmActive = s_bPreArrivalAlarmCleared = FALSE;
  s_nIPArrivalExpires = 0;
  s_bIpOffCourseAlarmActive = s_bIpOffCourseAlarmCleared = FALSE;
  s_nIPOffCourseExpires = 0;
  s_nTick = 0;
  s_bUIErrorActive = FALSE;
  s_tUINotes = UI_NOTES{0, 0};
  s_bUINotePending = false;
  s_bProcessingData = FALSE;
  s_sResult[0] = '\0';
  s_sAisAlarmText[0] = '\0';
}

void T_NAV_ALARM_vInit(void) {}

void T_NAV_vSetAlarm(ALARM_PRIORITY eSlot, const char* pcText) {
  switch (eSlot) {
    case NAV_OFF_COURSE_ALARM:
      s_vSendSet(eSlot, Off_Course_Alarm, TONE_USE_CUSTOM, &s_OffCourseTone, TONE_USE_CUSTOM, &s_OffCourseReminderTone,
                 T_NAV_vOffCourseAlarmCancelled);
      break;
    case NAV_QZ_OFFCOURSE_ALARM:
      s_vSendSet(eSlot, Vectro_Off_Course_Alarm, TONE_USE_CUSTOM, &s_OffCourseTone, TONE_USE_CUSTOM,
                 &s_OffCourseReminderTone, T_NAV_vIpOffCourseAlarmCancelled);
      break;
    case NAV_PAST_WAYPOINT_ALARM:
      s_vSendSet(eSlot, Past_Waypoint, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
                 T_NAV_vPastWaypointAlarmCancelled);
      break;
    case NAV_ARRIVAL_ALARM:
      s_vSendSet(eSlot, Arrival_Alarm, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
                 T_NAV_vArrivalAlarmCancelled);
      break;
    case NAV_QZ_ARRIVAL_ALARM:
      s_vSendSet(eSlot, Nearing_Vectro_End, TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
                 T_NAV_vIpArrivalAlarmCancelled);
      break;
    case NAV_DRIFT_ALARM:
      s_vSendSet(eSlot, Drift_Alarm, TONE_USE_CUSTOM, &s_OffCourseTone, TONE_USE_CUSTOM, &s_OffCourseReminderTone,
                 T_NAV_vDriftAlarmCancelled);
      break;
    case AIS_CPA_ALARM:
      // The text lives in this module's buffer, not in the target record, which the pool may
      // move while the alarm is shown.
      snprintf(s_sAisAlarmText, sizeof s_sAisAlarmText, "%s", pcText != nullptr ? pcText : "");
      s_vSendSet(eSlot, s_apcAisText.data(), TONE_GENERAL_ALERT, nullptr, TONE_USE_CUSTOM, nullptr,
                 T_NAV_vAisAlarmCancelled);
      break;
    default:
      break;
  }
}

void T_NAV_vUpdateAlarms(BOOLEAN bOffCourse, BOOLEAN bDrift, BOOLEAN bPastWaypoint, BOOLEAN bArrival,
                         T_NAV_ARRIVAL_FN pfnArrival) {
  s_pArrivalFunction = pfnArrival;
  s_vEdge(bOffCourse, s_bOffCourseAlarmActive, s_bOffCourseAlarmCleared, NAV_OFF_COURSE_ALARM);
  s_vEdge(bDrift, s_bDriftAlarmActive, s_bDriftAlarmCleared, NAV_DRIFT_ALARM);
  if ((bPastWaypoint || bArrival) && !s_bPastWaypointAlarmActive && !s_bArrivalAlarmActive) {
    if (bPastWaypoint) {
      T_NAV_vSetAlarm(NAV_PAST_WAYPOINT_ALARM, nullptr);
      s_bPastWaypointAlarmActive = TRUE;
    } else {
      T_NAV_vSetAlarm(NAV_ARRIVAL_ALARM, nullptr);
      s_bArrivalAlarmActive = TRUE;
    }
    s_bArrivalFunctionCalled = FALSE;
    s_nArrivalExpires = s_nTick + ARRIVAL_TICKS;
  }
  if ((s_bPastWaypointAlarmActive || s_bArrivalAlarmActive) && s_nTick >= s_nArrivalExpires &&
      !s_bArrivalFunctionCalled) {
    const BOOLEAN bPast = s_bPastWaypointAlarmActive;
    s_vSendClear(bPast ? NAV_PAST_WAYPOINT_ALARM : NAV_ARRIVAL_ALARM);
    s_vHandOver(bPast);
  }
  ++s_nTick;
  if (s_bUINotePending.load()) {
    s_vRaiseNote();
  } else {
    // One tick off the countdown; the last one clears the notes.
    const UI_NOTES was = s_tChangeNotes([](UI_NOTES n) {
      if (n.nCountdown == 0) return n;
      return n.nCountdown == 1 ? UI_NOTES{0, 0} : UI_NOTES{n.nCount, n.nCountdown - 1};
    });
    if (was.nCountdown == 1) s_vSendClear(NAV_UI_ALARM);
  }
}

void T_NAV_vUpdateVectroAlarms(BOOLEAN bArrival, BOOLEAN bOffCourse) {
  if (bArrival) {
    if (!s_bPreArrivalAlarmActive) {
      s_bPreArrivalAlarmCleared = FALSE;
      s_bPreArrivalAlarmActive = TRUE;
      T_NAV_vSetAlarm(NAV_QZ_ARRIVAL_ALARM, nullptr);
      s_nIPArrivalExpires = s_nTick + ARRIVAL_TICKS;
    } else if (!s_bPreArrivalAlarmCleared && s_nTick >= s_nIPArrivalExpires) {
      s_vSendClear(NAV_QZ_ARRIVAL_ALARM);
    }
  } else if (s_nIPArrivalExpires != 0) {
    if (s_bPreArrivalAlarmActive) {
      s_bPreArrivalAlarmActive = FALSE;
      s_nIPArrivalExpires = 0;
      if (!s_bPreArrivalAlarmCleared) s_vSendClear(NAV_QZ_ARRIVAL_ALARM);
    }
  }
  if (bOffCourse) {
    if (!s_bIpOffCourseAlarmActive) {
      s_bIpOffCourseAlarmCleared = FALSE;
      s_bIpOffCourseAlarmActive = TRUE;
      T_NAV_vSetAlarm(NAV_QZ_OFFCOURSE_ALARM, nullptr);
      s_nIPOffCourseExpires = s_nTick + ARRIVAL_TICKS;
    } else if (!s_bIpOffCourseAlarmCleared && s_nTick >= s_nIPOffCourseExpires) {
      s_vSendClear(NAV_QZ_OFFCOURSE_ALARM);
    }
  } else if (s_bIpOffCourseAlarmActive) {
    s_bIpOffCourseAlarmActive = FALSE;
    s_nIPOffCourseExpires = 0;
    if (!s_bIpOffCourseAlarmCleared) s_vSendClear(NAV_QZ_OFFCOURSE_ALARM);
  }
}

void T_NAV_vUpdateAisAlarm(BOOLEAN bAisAlarm, ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return;
  if (bAisAlarm) {
    if (!pTarget->bAisAlarmActive) {
      char acText[AIS_TEXT_BYTES];
      snprintf(acText, sizeof acText, "%s <%ld>", s_pcLanguageText(AIS_Alarm_For),
               static_cast<long>(pTarget->aisInfo.MMSI));
      // The record keeps what fits its 20 characters; the alarm shows the whole text.
      const size_t n = std::min(strlen(acText), sizeof pTarget->sAlarmString - 1);
      memcpy(pTarget->sAlarmString, acText, n);
      pTarget->sAlarmString[n] = '\0';
      pTarget->bAisAlarmActive = TRUE;
      T_NAV_vSetAlarm(AIS_CPA_ALARM, acText);
    }
  } else if (pTarget->bAisAlarmActive) {
    pTarget->bAisAlarmActive = FALSE;
    if (pTarget->bAisAlarmCleared)
      pTarget->bAisAlarmCleared = FALSE;
    else
      s_vSendClear(AIS_CPA_ALARM);
  }
}

void T_NAV_vOffCourseAlarmCancelled(void) { s_bOffCourseAlarmCleared = TRUE; }
void T_NAV_vDriftAlarmCancelled(void) { s_bDriftAlarmCleared = TRUE; }
void T_NAV_vIpOffCourseAlarmCancelled(void) { s_bIpOffCourseAlarmCleared = TRUE; }
void T_NAV_vIpArrivalAlarmCancelled(void) { s_bPreArrivalAlarmCleared = TRUE; }
void T_NAV_vPastWaypointAlarmCancelled(void) { s_vHandOver(TRUE); }
void T_NAV_vArrivalAlarmCancelled(void) { s_vHandOver(FALSE); }
void T_NAV_vPastWaypointAlarmCancelledComplete(void) { s_bPastWaypointAlarmActive = FALSE; }
void T_NAV_vArrivalAlarmCancelledComplete(void) { s_bArrivalAlarmActive = FALSE; }

void T_NAV_vAisAlarmCancelled(void) {
  L_MUTEX_LockWait(RES_AIS_DATA);
  ais_DeviceInfo* pTarget = nullptr;
  for (S32 i = 0; T_NMEA_bScanAisPoints(i, &pTarget); ++i)
    if (pTarget != nullptr && pTarget->bAisAlarmActive) pTarget->bAisAlarmCleared = TRUE;
  L_MUTEX_Unlock(RES_AIS_DATA);
}

void T_NAV_vUIErrorCancelled(void) { s_bUIErrorActive = FALSE; }
void T_NAV_vUINoteCancelled(void) {
  s_tChangeNotes([](UI_NOTES n) {
    return n.nCount > 0 ? UI_NOTES{n.nCount - 1, n.nCountdown} : n;
  });
}

void T_NAV_vSetNavUIError(DB_TEXT_TABLE pText) {
  if (s_bUIErrorActive) {
    s_vSendClear(NAV_UI_ALARM);
    s_bUIErrorActive = FALSE;
  }
  snprintf(s_sResult, sizeof s_sResult, "%s", s_pcLanguageText(pText));
  // The error takes the slot from any note: no note's time-out may clear it.
  s_tUINotes = UI_NOTES{0, 0};
  s_vSendSet(NAV_UI_ALARM, s_apcResult.data(), TONE_USE_CUSTOM, &s_NoTone, TONE_USE_CUSTOM, &s_NoTone,
             T_NAV_vUIErrorCancelled);
  s_bUIErrorActive = TRUE;
}

void T_NAV_vClearNavUIError(void) {
  s_vSendClear(NAV_UI_ALARM);
  s_bUIErrorActive = FALSE;
}

void T_NAV_ALARM_vFormatNote(const char* pcTemplate, const char* pcParam, U32 u32ParamMax, char* pcOut, U32 u32Max) {
  if (pcOut == nullptr || u32Max == 0) return;
  U32 n = 0;
  auto put = [&](char c) {
    if (n + 1 < u32Max) pcOut[n++] = c;
  };
  const char* pc = pcTemplate != nullptr ? pcTemplate : "";
  while (*pc != '\0' && *pc != '{') put(*pc++);
  if (*pc == '{') {
    // Parameters (waypoint names of 12 bytes among them) need not be terminated: bounded.
    if (pcParam != nullptr)
      for (U32 i = 0; i < u32ParamMax && pcParam[i] != '\0'; ++i) put(pcParam[i]);
    const char* pcEnd = strchr(pc, '}');
    if (pcEnd != nullptr) {
      for (pc = pcEnd + 1; *pc != '\0'; ++pc) put(*pc);
    }
  }
  pcOut[n] = '\0';
}

void T_NAV_vSetNavUINoteWithTimeout(DB_TEXT_TABLE pText, const char* sParam, S32 nUINoteCountdown,
                                    BOOLEAN bParamWyptName) {
  // A waypoint name is a field of 12 bytes that may lack its terminator.
  const U32 u32ParamMax = bParamWyptName ? 12 : RESULT_CHARS;
  char acParam[21] = {};
  const char* pcParam = sParam;
  if (sParam != nullptr && bParamWyptName && U_WSTRING_bIsUnicodeLanguage() == FALSE &&
      nCurrentLanguage() >= 22) {
    U_WSTRING_vUnicode2Ascii(acParam, sParam, 20, FALSE);
    pcParam = acParam;
  }
  T_NAV_ALARM_vFormatNote(s_pcLanguageText(pText), pcParam, u32ParamMax, s_sResult, sizeof s_sResult);
  s_vRaiseNote();
  s_vCountNote(nUINoteCountdown);
}

void T_NAV_vSetNavUINote(DB_TEXT_TABLE pText, const char* sParam, BOOLEAN bParamWyptName) {
  T_NAV_vSetNavUINoteWithTimeout(pText, sParam, NOTE_TICKS, bParamWyptName);
}

void T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(const char* pcText, S32 nUINoteCountdown) {
  snprintf(s_sResult, sizeof s_sResult, "%s", pcText != nullptr ? pcText : "");
  s_vRaiseNote();
  s_vCountNote(nUINoteCountdown);
}

void T_NAV_ALARM_vSetNavUIRawNote(char* pcText) { T_NAV_ALARM_vSetNavUIRawNoteWithTimeout(pcText, NOTE_TICKS); }

void T_NAV_vStartBusy(void) {
  s_bProcessingData = TRUE;
  NAV_SEAM(U_VIEW_bRegisterLayer)(T_NAV_vBusyNoticeDisplay, NOTE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                                   nullptr);
  T_VIEW_vRequestExpeditedViewUpdate();
  NAV_SEAM(L_CLOCK_Sleep)(1000);  // a second
}

void T_NAV_vStopBusy(void) {
  s_bProcessingData = FALSE;
  NAV_SEAM(U_VIEW_bUnRegisterLayer)(NOTE_LAYER);
}

void T_NAV_vRefreshBusy(void) {}
BOOLEAN T_NAV_bIsBusyNotice(void) { return s_bProcessingData; }
void T_NAV_vSetBusyNotice(BOOLEAN bBusy) { s_bProcessingData = bBusy; }

const char* T_NAV_ALARM_pcNoteText(void) { return s_sResult; }
const char* T_NAV_ALARM_pcAisText(void) { return s_sAisAlarmText; }
S32 T_NAV_ALARM_nUINoteCount(void) { return s_tUINotes.load().nCount; }
S32 T_NAV_ALARM_nUINoteCountdown(void) { return s_tUINotes.load().nCountdown; }
