// Column stores with known contents for the sonar cursor tests and fuzz seeds: column k holds
// depth 10 + k / 100 m, longitude 1000 k and latitude 5,000,000 + k Mercator metres, heading
// k mod 360 degrees from GPS, position valid. The neighbours of the cursor are recorded.
#pragma once

#include <string>
#include <vector>

#include "sonar/history/s_tsu.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/sonar_seams.h"

// The longitude and latitude the fixture gives column k.
constexpr S32 TEST_CursorColumnLongitude(U32 k) { return static_cast<S32>(1000 * k); }
constexpr S32 TEST_CursorColumnLatitude(U32 k) { return static_cast<S32>(5000000 + k); }
constexpr float TEST_CursorColumnDepth(U32 k) { return 10.0f + static_cast<float>(k) / 100.0f; }

// Fills every column of the store as above and sets its next free column.
void TEST_vFillCursorStore(FULL_SCREEN_TSU* pStore, U32 u32NextFree);

struct TEST_CURSOR_RECORD {
  // "keys+ 0x10 2 3 2 1 1" (keys state usage mode repeat accel), "keys- 0x10", "layer- 312",
  // "sema 100", "send 3", "remove <text>", "menus-", "nav-bearing", "waypoint 65535".
  std::vector<std::string> calls;
  std::vector<void*> mail;  // messages sent to a mailbox, in order (owned; freed by clear())
  LAYER_ID eView = SONAR_VIEW_PRIORITY;
  SPLIT_WINDOW_TYPE eSplit = SPLIT_FULL_WINDOW;
  int count(const std::string& line) const;
  void clear();
};
TEST_CURSOR_RECORD& TEST_CursorRecord(void);
// Recording doubles of the cursor's neighbours in other areas, for SONAR_vSetSeams (the real
// degree and datum conversions).
const SONAR_SEAMS& TEST_CursorSeams(void);
