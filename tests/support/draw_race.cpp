/*
 * Repeats a read on a second thread while the calling thread makes a fixed number of writes, and
 * returns how many reads were completed. The drawing form runs the same race with a draw into its
 * own bitmap as the read, so afterDraw runs on the reader thread.
 */
#include "support/draw_race.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/service_fixture.h"
#include "support/test_bitmap.h"

U32 TEST_u32TaskRace(U32 rounds, const std::function<void(U32)>& write, const std::function<void(void)>& read) {
  std::atomic<bool> writing{true};
  std::atomic<U32> reads{0};
  std::thread reader([&] {
    while (writing.load()) {
      read();
      reads++;
    }
  });
  // 100 rounds give a step of 5: before every fifth write another read must finish, so the writes
  // cannot all pass before the reader gets a turn.
  const U32 step = rounds >= 20 ? rounds / 20 : 1;
  for (U32 r = 0; r < rounds; r++) {
    if (r % step == 0) {
      const U32 before = reads.load();
      EXPECT_TRUE(TEST_WaitFor("a read beside the writes", [&] { return reads.load() > before; }, 60000));
    }
    write(r);
  }
  writing.store(false);
  reader.join();
  return reads.load();
}

U32 TEST_u32DrawRace(DRAW_FUNCTION* pfnDraw, const WINDOW_SPECIFICATION& spec, U32 rounds,
                     const std::function<void(U32)>& write, const std::function<void(const BITMAP&)>& afterDraw) {
  std::vector<U32> store(1024 * 600 / 2);
  BITMAP screen;
  TEST_vBitmapOver(&screen, &store, 1024, 600);
  WINDOW_SPECIFICATION s = spec;
  return TEST_u32TaskRace(rounds, write, [&] {
    U_VIEW_vCallDraw(pfnDraw, &screen, &s);
    if (afterDraw) afterDraw(screen);
  });
}
