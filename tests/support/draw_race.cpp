#include "support/draw_race.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/service_fixture.h"
#include "support/test_bitmap.h"

U32 TEST_u32DrawRace(DRAW_FUNCTION* pfnDraw, const WINDOW_SPECIFICATION& spec, U32 rounds,
                     const std::function<void(U32)>& write, const std::function<void(const BITMAP&)>& afterDraw) {
  std::atomic<bool> writing{true};
  std::atomic<U32> draws{0};
  std::thread viewTask([&] {
    std::vector<U32> store(1024 * 600 / 2);
    BITMAP screen;
    TEST_vBitmapOver(&screen, &store, 1024, 600);
    WINDOW_SPECIFICATION s = spec;
    while (writing.load()) {
      U_VIEW_vCallDraw(pfnDraw, &screen, &s);
      if (afterDraw) afterDraw(screen);
      draws++;
    }
  });
  const U32 step = rounds >= 20 ? rounds / 20 : 1;
  for (U32 r = 0; r < rounds; r++) {
    if (r % step == 0) {
      const U32 before = draws.load();
      EXPECT_TRUE(TEST_WaitFor("a draw beside the writes", [&] { return draws.load() > before; }, 60000));
    }
    write(r);
  }
  writing.store(false);
  viewTask.join();
  return draws.load();
}
