// A note between its three tasks, as in the unit: the trolling motor's link raises notes
// ("Vectro Connected") on its own task, the navigation tick counts the note's time down, and the
// alarm task calls the note's cancel callback when a newer note replaces it. The count of notes
// never goes below zero, the last note is cleared when its countdown runs out, and under
// ThreadSanitizer the three show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "nav/task/t_nav_alarm.h"
#include "support/service_fixture.h"
#include "ui/alarm/t_alarm.h"

namespace {

// The alarm task's part for the note's slot: a set message while a note shows replaces it (the
// earlier note's cancel callback runs), a clear message empties the slot. Returns what reached
// the slot: "S" a set, "C" a clear.
struct AlarmSlot {
  int nSets = 0;
  bool bShowing = false;
};
std::string s_AlarmTask(AlarmSlot* pSlot) {
  std::string seen;
  for (void* p = L_MBOX_Receive(M_ALARM); p != nullptr; p = L_MBOX_Receive(M_ALARM)) {
    const auto* g = static_cast<GENERIC_MESSAGE*>(p);
    if (g->Cmd == CMD_ID_SET_ALARM) {
      const auto* m = static_cast<ALARM_SET_MESSAGE*>(p);
      if (m->Priority == NAV_UI_ALARM) {
        pSlot->nSets++;
        if (pSlot->bShowing && m->pFunctionAlarmCancel != nullptr) m->pFunctionAlarmCancel();
        pSlot->bShowing = true;
        seen += "S";
      }
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM && static_cast<ALARM_CLEAR_MESSAGE*>(p)->Priority == NAV_UI_ALARM) {
      pSlot->bShowing = false;
      seen += "C";
    }
    H_MEMORY_vDumpMail(p);
  }
  return seen;
}

TEST(NavAlarmRace, TheMotorTaskRaisesNotesWhileTheTickCountsThemDownAndTheAlarmTaskCancels) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  T_NAV_ALARM_vReset();
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, 2, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);

  constexpr int ROUNDS = 10000;
  constexpr S32 TICKS = 3;
  std::atomic<bool> raising{true};
  std::thread motorTask([&] {
    for (int i = 0; i < ROUNDS; i++) T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("Vectro Connected", TICKS);
    raising.store(false);
  });
  AlarmSlot slot;
  std::atomic<bool> alarmRunning{true};
  std::thread alarmTask([&] {
    while (alarmRunning.load(std::memory_order_relaxed)) s_AlarmTask(&slot);
  });
  int ticks = 0, negative = 0;
  while (raising.load(std::memory_order_relaxed) || ticks < ROUNDS) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    ticks++;
    if (T_NAV_ALARM_nUINoteCount() < 0 || T_NAV_ALARM_nUINoteCountdown() < 0) negative++;
  }
  motorTask.join();
  alarmRunning.store(false);
  alarmTask.join();
  EXPECT_EQ(negative, 0) << "the count of notes or the countdown went below zero";
  // Every note the motor raised reached the alarm task.
  s_AlarmTask(&slot);
  EXPECT_EQ(slot.nSets, ROUNDS);
  // With nobody raising, the countdown runs out within its ticks and leaves no note counted: a
  // lost update of the pair would leave a count without a countdown (a note never cleared).
  for (S32 t = 0; t < TICKS; t++) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    s_AlarmTask(&slot);
  }
  EXPECT_EQ(T_NAV_ALARM_nUINoteCountdown(), 0);
  EXPECT_EQ(T_NAV_ALARM_nUINoteCount(), 0);

  // A last note, alone: shown, then cleared when its countdown runs out, and nothing is left.
  T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("Vectro Connected", TICKS);
  std::string last = s_AlarmTask(&slot);
  EXPECT_EQ(last, "S");
  EXPECT_EQ(T_NAV_ALARM_nUINoteCountdown(), TICKS);
  for (S32 t = 0; t < TICKS; t++) {
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    last += s_AlarmTask(&slot);
  }
  EXPECT_EQ(last, "SC");
  EXPECT_EQ(T_NAV_ALARM_nUINoteCount(), 0);
  EXPECT_EQ(T_NAV_ALARM_nUINoteCountdown(), 0);
}

}  // namespace
