// Two tasks drawing text at once, as the view task (the instrument windows' titles, sized draws
// that leave their anchor where it was) and the 3D task (the highway compass's labels, font-record
// draws whose anchor moves to the text's end) do in the unit. Neither may change where the
// other's text goes; under ThreadSanitizer the two show no data race.
#include <atomic>
#include <thread>

#include "text_fixture.h"

namespace {

class TrueTypeRace : public TextTest {};

TEST_F(TrueTypeRace, SizedDrawsLeaveTheFontRecordDrawsOfAnotherTaskMovingTheirAnchor) {
  constexpr int ROUNDS = 10000;
  const FONT_DEF* f = &myriad_pro_fonts[0][17];
  // Where the font-record draw's anchor ends, drawn alone.
  S32 s32End = 0;
  {
    TestBitmap t(200, 40);
    POINT p{10, 10};
    G_TRUETYPE_M_vPut(&t.bmp, "AB", &p, G_COLOR_WHITE, f);
    s32End = p.x;
  }
  ASSERT_GT(s32End, 10);

  std::atomic<bool> running{true};
  std::atomic<int> sizedMoved{0};
  std::thread viewTask([&] {
    TestBitmap t(200, 40);
    while (running.load(std::memory_order_relaxed)) {
      POINT p{10, 10};
      G_TRUETYPE_vPut(&t.bmp, "Depth", &p, G_COLOR_WHITE, 17, 0);
      if (p.x != 10) sizedMoved++;
    }
  });
  int notMoved = 0;
  TestBitmap t(200, 40);
  for (int i = 0; i < ROUNDS; i++) {
    POINT p{10, 10};
    G_TRUETYPE_M_vPut(&t.bmp, "AB", &p, G_COLOR_WHITE, f);
    if (p.x != s32End) notMoved++;
  }
  running.store(false);
  viewTask.join();
  EXPECT_EQ(notMoved, 0) << "a font-record draw left its anchor unmoved while a sized draw ran";
  EXPECT_EQ(sizedMoved.load(), 0) << "a sized draw moved its anchor";
}

}  // namespace
