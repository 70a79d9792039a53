// The prediction task's test board: the engine's card with lakes "a" and "b" (and "c", held by
// the engine at the start), the task started with its neighbours recorded, and the keys. The
// lake list: 0 "Lake a", 1 "Lake b", 2 "Lake gone" (no folder), 3 "Lake c".
#pragma once

#include <string>
#include <vector>

#include "fishing/t_biteplanner.h"
#include "fishing/t_biteplanner_menu.h"
#include "support/sfs_engine_fixture.h"

struct BITEPLANNER_RECORD {
  std::vector<std::string> calls;  // "reg 287", "unreg 287", "keys 74 ffef", "unkeys 74 fffe", "lakelist"
  std::vector<std::string> boxes;  // "<text> <timer>", the text's bytes in the language's text form
  std::vector<SEMA> signals;
};
extern BITEPLANNER_RECORD g_BiteplannerRecord;

// A data-store item's value as a number (-1 when missing).
S32 BITEPLANNER_TEST_Value(const char* id);
// The name of the lake the search engine holds.
std::string BITEPLANNER_TEST_HeldLake(void);
// Takes a lake's folder off the test card (a load of it fails from then on).
void BITEPLANNER_TEST_vRemoveFromCard(const char* folder);
// Hands every message of mailbox 74 to the task.
void BITEPLANNER_TEST_Pump(void);

class BiteplannerTest : public SfsEngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void key(CURSOR_POSITION c, U32 count = 1);
  static void exitKey();
  static S16 tab();
  static S16 index();
  // The titles under the cursor ("-" for none).
  static const char* item();
  static const char* entry();
  // Moves the cursor with the keys (bounded by the counts).
  static void toTab(S16 t);
  static void toItem(const char* title);
  static void toEntry(const char* title);
  static void open(S32 lake = 0);
};
