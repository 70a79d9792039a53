// The history task's tests drive it on the test's thread with the real data store and the real
// functions of the sonar area; its timers and the zoom view's hot slider are recording doubles
// in the sonar area's table: every timer allocation, start and stop and every slider
// registration or removal is one line in the record, every requested sleep one number. The
// transducer layer's enable walks are kept (row function and flag) instead of run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "sonar/history/t_n_history.h"
#include "sonar/views/s_transducer_enable.h"
#include "sonar/sonar_seams.h"

struct HistoryRecord {
  std::vector<std::string> calls;
  std::vector<U32> sleeps;
  // Items the sleep double writes at its n-th call (1-based): {n, id, value}.
  struct Write {
    U32 call;
    FOURCHARID id;
    U32 value;
  };
  std::vector<Write> writesOnSleep;
  U32 timersLeft = 1000;  // allocations answered before the double answers none
  // The transducer layer's enable walks (its own test hook): every row function with its flag.
  struct Enable {
    PVFUNC pvf;
    BOOLEAN bEnable;
  };
  std::vector<Enable> enables;
  // How many walks called the row function with the flag.
  size_t enabled(PVFUNC pvf, BOOLEAN bEnable = TRUE) const;
  // How many recorded calls begin with the text.
  size_t count(const std::string& prefix) const;
};
extern HistoryRecord g_history;

// The doubles of the task's calls into other areas (SONAR_SEAMS): its timers (allocation,
// start and stop) and the zoom view's "Bottom Range" hot slider; every other member is null.
const SONAR_SEAMS& HISTORY_RecordingSeams(void);
// The sleep double.
void HISTORY_RecordSleep(U32 u32Ms);
// The timer of the doubles with that index in allocation order (0-9).
TIMER_INFO* HISTORY_Timer(U32 index);

class HistoryTask : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes "CCST" and runs the registration; the notices it posts stay in the mailbox.
  static void Register(U32 u32State, BOOLEAN bFactory = FALSE);
  // Frees every message of the history mailbox, or hands each notice to the handler.
  static void DropMail(void);
  static void HandleMail(void);
  // One change notice through the handler.
  static void Notice(const char (&id)[5], U32 value);
  static void NoticeFloat(const char (&id)[5], float value);
  static U32 U(const char (&id)[5]);
  static float F(const char (&id)[5]);
  static bool Exists(const char (&id)[5]);
  // TRUE once: the view was signalled since the last look.
  static bool Redrawn(void);
};
