// Finding an icon in a snapshot of the screen: the icon's fully opaque pixels (put over black
// and over white, the ones that come out equal) compared with the snapshot's pixels around a
// corner.
#pragma once

#include <utility>
#include <vector>

#include "base/g_types.h"
#include "gfx/image/g_image_types.h"
#include "support/unit_run.h"

struct TestOpaqueIcon {
  S32 w = 0, h = 0;
  std::vector<std::pair<POINT, COLOR>> px;  // offsets from the bottom-left corner
};
// The icon's opaque pixels as the current icon palette draws them; without keepBlackWhite the
// pure black and white ones are left out (they match any dark or light background too well).
TestOpaqueIcon TEST_OpaqueIcon(const ICON* pIcon, bool keepBlackWhite = true);
// The share of the icon's opaque pixels found with its bottom-left corner at (x, y) (pixels
// outside the snapshot are not counted; 0 when none is inside).
double TEST_IconMatch(const TestPng& p, const TestOpaqueIcon& o, S32 x, S32 y);
// The best corner within r pixels of (x, y): its match share and the corner.
std::pair<double, POINT> TEST_BestIconMatch(const TestPng& p, const TestOpaqueIcon& o, S32 x, S32 y, S32 r);
