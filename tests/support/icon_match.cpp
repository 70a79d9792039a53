/*
 * Measures how well an icon fits a place in a snapshot. TEST_OpaqueIcon reduces the icon to opaque
 * pixels with offsets, TEST_IconMatch scores them at one corner, and TEST_BestIconMatch repeats
 * that score over a square of corners.
 */
#include "support/icon_match.h"

#include "gfx/image/g_icon.h"

TestOpaqueIcon TEST_OpaqueIcon(const ICON* pIcon, bool keepBlackWhite) {
  TestFrame black(0x0000), white(0xFFFF);
  POINT at{100, 100};
  G_ICON_vPut(&black.bmp, pIcon, &at);
  G_ICON_vPut(&white.bmp, pIcon, &at);
  TestOpaqueIcon o;
  o.w = static_cast<S32>(G_ICON_u32GetWidth(pIcon));
  o.h = static_cast<S32>(G_ICON_u32GetHeight(pIcon));
  for (S32 y = 0; y < 400; y++)
    for (S32 x = 0; x < 400; x++) {
      const COLOR c = black.at(x, y);
      // A see-through pixel keeps the background, 0x0000 in one frame and 0xFFFF in the other, so
      // it differs and is dropped.
      if (c != white.at(x, y)) continue;
      if (!keepBlackWhite && (c == 0x0000 || c == 0xFFFF)) continue;
      o.px.push_back({POINT{x - 100, y - 100}, c});
    }
  return o;
}

double TEST_IconMatch(const TestPng& p, const TestOpaqueIcon& o, S32 x, S32 y) {
  int seen = 0, same = 0;
  for (const auto& [d, c] : o.px) {
    const S32 px = x + d.x, py = y + d.y;
    if (px < 0 || py < 0 || px >= static_cast<S32>(p.width) || py >= static_cast<S32>(p.height)) continue;
    seen++;
    same += p.at(static_cast<U32>(px), static_cast<U32>(py)) == c;
  }
  return seen == 0 ? 0.0 : static_cast<double>(same) / seen;
}

std::pair<double, POINT> TEST_BestIconMatch(const TestPng& p, const TestOpaqueIcon& o, S32 x, S32 y, S32 r) {
  std::pair<double, POINT> best{0.0, POINT{x, y}};
  for (S32 dy = -r; dy <= r; dy++)
    for (S32 dx = -r; dx <= r; dx++) {
      const double m = TEST_IconMatch(p, o, x + dx, y + dy);
      // Strictly greater: the first of equal corners wins, and without any match the result stays
      // 0.0 at (x, y).
      if (m > best.first) best = {m, POINT{x + dx, y + dy}};
    }
  return best;
}
