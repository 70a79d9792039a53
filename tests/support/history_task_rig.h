// The history task's tests drive it on the test's thread with the real data store and its
// neighbours replaced by recording doubles: every neighbour call is one line ("name args") in
// the record, every requested sleep one number, every timer allocation, start and stop a line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_timer.h"
#include "sonar/history/t_n_history.h"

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
  // How many recorded calls begin with the text.
  size_t count(const std::string& prefix) const;
  bool has(const std::string& line) const;
  // The index of the first call equal to line (calls.size() when none).
  size_t at(const std::string& line) const;
};
extern HistoryRecord g_history;

// The doubles of every neighbour and service call of the task.
const T_N_HISTORY_SEAMS& HISTORY_RecordingSeams(void);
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
