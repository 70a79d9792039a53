// The 3D chart's view services on the renderer without OpenGL ES: the camera against the
// renderer's matrices made by hand, the clip factors against the projection, the visibility
// test across the date line and past the horizon, the segment clip's edges, a refused
// projection, and the view stack's fatal ends (in child processes).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/gr_context.h"
#include "support/child_process.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d_view.h"

namespace {

std::vector<U32> s_front(1024 * 600), s_back(1024 * 600);

// The task's display and an eye offset of 4096 m (zoom step 18), heading 0, full screen, the
// centre on the dataset origin unless given.
NAV_VIEW_INFO* Start(S32 eye = 4096, POINT centre = {1000, 2000}, POINT origin = {1000, 2000}) {
  tsDisplay* d = T_CHART_3D_psDisplay();
  tsDisplay_Init(d, 1024, 600, s_front.data(), s_back.data(), nullptr);
  T_CHART_3D_vInitViewStack();
  T_CHART_3D_vSetReload(FALSE);
  NAV_VIEW_INFO* v = T_CHART_3D_psTaskView();
  v->nWindowWidth = 1024;
  v->nWindowHeight = 600;
  v->CenterOffset = {512, 596};
  v->nEyeOffsetMM = eye;
  v->fHeading = 0;
  v->ptOffsetCenterMM = centre;
  v->ptDataOrigin = origin;
  gr_ResetRotationContext(&v->RotContext);
  gr_SetRotationAngle(&v->RotContext, 0.0);
  T_CHART_3D_vUpdate3DView(v);
  return v;
}

// The renderer's camera set up by hand, step by step on a display of its own.
void HandCamera(tsDisplay* d, const S32 centre[3]) {
  tsDisplay_Init(d, 1024, 600, s_front.data(), s_back.data(), nullptr);
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  tsDisplay_Translatex(d, 0, 0, 0);
  tsDisplay_Perspective(d, 35.0f, 1024.0f / 600.0f, 0.1f, 10000.0f);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  tsMatrix m;
  tsMatrix_Set(&m, 0, 245396, 0, centre);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
}

void ExpectSameMatrix(const tsMatrix& a, const tsMatrix& b) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(a.m[i][j], b.m[i][j]) << i << "," << j;
}

TEST(Chart3DView, CameraOfHeadingZeroIsTheRenderersOwn) {
  NAV_VIEW_INFO* v = Start();
  tsDisplay* d = T_CHART_3D_psDisplay();
  // Eye 4096: centre vector (0, 2048 << 8, 4096 x 256) with the centre on the origin.
  const S32 c[3] = {0, 2048 << 8, 4096 * 256};
  tsDisplay hand;
  HandCamera(&hand, c);
  ExpectSameMatrix(d->Combine, hand.Combine);
  tsDisplay_Release(&hand);
  EXPECT_EQ(T_CHART_3D_nViewStackIndex(), 0);
  EXPECT_FALSE(T_CHART_3D_bReload());
  // While a frame is prepared: the vertex offset moves to the eye (more than 1024 m away), the
  // tile matrix is the camera relative to it, and the meshes are to be rebuilt.
  d->UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(v);
  d->UpdateOpenGlMatrix = FALSE;
  EXPECT_EQ(d->vertOffsetX, 0);
  EXPECT_EQ(d->vertOffsetY, 4096 * 256);
  EXPECT_TRUE(T_CHART_3D_bReload());
  const S32 rel[3] = {0, 2048 << 8, 0};
  HandCamera(&hand, rel);
  ExpectSameMatrix(d->OpenGlMatrix, hand.Combine);
  tsDisplay_Release(&hand);
  HandCamera(&hand, c);
  ExpectSameMatrix(d->Combine, hand.Combine);
  tsDisplay_Release(&hand);
  // A move of less than 1024 m keeps the offset.
  T_CHART_3D_vSetReload(FALSE);
  v->ptOffsetCenterMM.y += 1000;
  d->UpdateOpenGlMatrix = TRUE;
  T_CHART_3D_vUpdate3DView(v);
  d->UpdateOpenGlMatrix = FALSE;
  EXPECT_EQ(d->vertOffsetY, 4096 * 256);
  EXPECT_FALSE(T_CHART_3D_bReload());
}

TEST(Chart3DView, ClipFactorsAreTheBottomCornersOnTheGround) {
  NAV_VIEW_INFO* v = Start();
  EXPECT_EQ(v->nHorizonMM, 4 * 4096);
  EXPECT_LT(v->nClipLeftBottom, 0);
  // Mirrored about the centre column 512: 512 columns to the left edge, 511 to the right.
  EXPECT_NEAR(-v->nClipLeftBottom * 511.0 / 512.0, v->nClipRightBottom, 2);
  EXPECT_LT(v->nClipLeftHorizon, v->nClipLeftBottom);  // wider ahead
  EXPECT_GT(v->nClipRightHorizon, v->nClipRightBottom);
  // The bottom corners project onto the bottom row's ends (bitmap rows count from the bottom).
  for (POINT p : {POINT{v->nClipLeftBottom, v->nClipBottom}, POINT{v->nClipRightBottom, v->nClipBottom}}) {
    const bool left = p.x < 0;
    T_CHART_3D_vProjectPoint(&p, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
    EXPECT_NEAR(p.x, left ? 0 : 1023, 2);
    EXPECT_NEAR(p.y, 0, 2);
  }
  // The centre lies on the view's centre column.
  POINT c{0, 0};
  T_CHART_3D_vProjectPoint(&c, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
  EXPECT_EQ(c.x, 512);
}

TEST(Chart3DView, VisibilityAcrossTheDateLineAndPastTheHorizon) {
  // The dataset's origin and the centre just west of the date line; the point 600 m east of the
  // centre lies across it and wraps to the near side.
  NAV_VIEW_INFO* v = Start(4096, {20038000, 2000}, {20037000, 0});
  POINT across{600, 3000};
  EXPECT_TRUE(T_CHART_3D_bIn3DView(&across, 127, v));
  POINT projected = across;
  T_CHART_3D_vProjectPoint(&projected, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
  // The same geometry away from the date line projects to the same pixel.
  v = Start(4096, {1000, 2000}, {0, 0});
  POINT same = across;
  T_CHART_3D_vProjectPoint(&same, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
  EXPECT_EQ(projected.x, same.x);
  EXPECT_EQ(projected.y, same.y);
  // Straight ahead beyond 4 x the eye offset: inside the side planes, not in view.
  POINT far{0, 4 * 4096 + 500};
  EXPECT_TRUE(T_CHART_3D_bIn3DView(&far, 8, v));
  EXPECT_TRUE(T_CHART_3D_bIn3DView(&far, 4, v));
  EXPECT_FALSE(T_CHART_3D_bIn3DView(&far, 0, v));
  EXPECT_FALSE(T_CHART_3D_bIn3DView(&far, 127, v));
  // Far to the right: outside the right plane only.
  POINT right{40000, 3000};
  EXPECT_FALSE(T_CHART_3D_bIn3DView(&right, 8, v));
  EXPECT_TRUE(T_CHART_3D_bIn3DView(&right, 4, v));
}

TEST(Chart3DView, ARefusedProjectionLeavesThePoint) {
  NAV_VIEW_INFO* v = Start();
  tsDisplay flat;
  tsDisplay_Init(&flat, 1024, 600, s_front.data(), s_back.data(), nullptr);
  flat.Combine = tsMatrix{};  // W is 0 for every point
  POINT p{123, 456};
  T_CHART_3D_vProjectPoint(&p, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, &flat);
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, 456);
  tsDisplay_Release(&flat);
}

TEST(Chart3DView, SegmentClipEdges) {
  // Eye 32768 m: horizon 131072 m, room for long segments.
  NAV_VIEW_INFO* v = Start(32768);
  const S32 B = v->nClipBottom;
  ASSERT_LT(B + 40000, v->nHorizonMM * 887 / 1024);
  // Inside: unchanged.
  POINT a{-100, B + 1000}, b{100, B + 5000};
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &v->RotContext, v));
  EXPECT_EQ(a.x, -100);
  EXPECT_EQ(a.y, B + 1000);
  EXPECT_EQ(b.x, 100);
  EXPECT_EQ(b.y, B + 5000);
  // Crossing only the bottom line halfway: the outside end moves onto the line and one step of
  // 1/65536 of the segment (1 m here) inside; the inside end stays.
  a = {0, B + 32768};
  b = {0, B - 32768};
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &v->RotContext, v));
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, B + 32768);
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, B + 1);
  // Wholly behind: nothing, the points as they were.
  a = {0, B - 100};
  b = {10, B - 5000};
  EXPECT_FALSE(T_CHART_3D_bClipLineTo3DView(&a, &b, &v->RotContext, v));
  EXPECT_EQ(a.y, B - 100);
  EXPECT_EQ(b.y, B - 5000);
  // Parallel to the bottom line below it: the bottom gives no crossing, the sides cut it where
  // their lines, drawn on, meet it.
  const S32 y = B - 50;
  a = {-100000, y};
  b = {100000, y};
  EXPECT_TRUE(T_CHART_3D_bClipLineTo3DView(&a, &b, &v->RotContext, v));
  auto sideAt = [&](S32 xb, S32 xh) {
    return xb + static_cast<double>(xh - xb) * (y - B) / (v->nHorizonMM - B);
  };
  // Within the step of 1/65536 of the segment (about 3 m) each end is moved inside by.
  EXPECT_NEAR(a.x, sideAt(v->nClipLeftBottom, v->nClipLeftHorizon), 8);
  EXPECT_NEAR(b.x, sideAt(v->nClipRightBottom, v->nClipRightHorizon), 8);
  EXPECT_EQ(a.y, y);
  EXPECT_EQ(b.y, y);
}

TEST(Chart3DView, PushedCopiesAndTheStackEnds) {
  NAV_VIEW_INFO* v = Start();
  NAV_VIEW_INFO* copy = T_CHART_3D_pPush3DView();
  EXPECT_NE(copy, v);
  EXPECT_EQ(copy->nEyeOffsetMM, 4096);
  EXPECT_EQ(T_CHART_3D_psTopView(), copy);
  // The overlay's camera on the copy, then back: the task's camera and clip factors again.
  const tsMatrix before = T_CHART_3D_psDisplay()->Combine;
  const S32 bottom = v->nClipBottom;
  copy->nEyeOffsetMM = 1024;
  T_CHART_3D_vUpdate3DView(copy);
  EXPECT_EQ(copy->nHorizonMM, 4096);
  EXPECT_EQ(T_CHART_3D_pPop3DView(), v);
  ExpectSameMatrix(T_CHART_3D_psDisplay()->Combine, before);
  EXPECT_EQ(v->nClipBottom, bottom);
  EXPECT_EQ(v->nHorizonMM, 4 * 4096);

  struct Case {
    int pushes;
    bool popBottom;
    S32 width;  // a camera on the third copy with this width (0: none)
    int status;
    const char* text;
  } const cases[] = {
      {4, false, 0, 10, "3D View Stack Overflow"},
      {0, true, 0, 10, "3D View Stack Underflow"},
      {3, false, 800, 10, "3D View Stack Overflow"},  // the clip factors push one more
      {3, false, 1024, 0, nullptr},                   // the same pair: no clip factors
  };
  for (const Case& c : cases) {
    ChildResult r = TEST_RunInChild([&c] {
      Start();
      for (int i = 0; i < c.pushes; i++) T_CHART_3D_pPush3DView();
      if (c.popBottom) T_CHART_3D_pPop3DView();
      if (c.width != 0) {
        NAV_VIEW_INFO* top = T_CHART_3D_psTopView();
        top->nWindowWidth = c.width;
        top->CenterOffset.x = c.width / 2;
        T_CHART_3D_vUpdate3DView(top);
      }
    });
    EXPECT_EQ(r.status, c.status) << c.pushes << " " << c.width << r.out << r.err;
    if (c.text != nullptr) {
      EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    }
  }
}

}  // namespace

// A ground point behind the camera (eye 4096 m behind the centre, heading north) is not refused:
// its clip coordinates are pinned to the view's edges as any other's, which with a negative W
// lands it on a corner column: X below -W (straight behind, or far behind to the side) gives
// the left column 0, X at -W or above the right column 1024; the row is the bottom clamp (-1).
// In front of the eye the same columns project inside the view.
TEST(Chart3DView, APointBehindTheCameraIsPinnedToTheViewsEdges) {
  NAV_VIEW_INFO* v = Start();
  struct Case {
    POINT p;
    S32 x, y;
  };
  for (const Case c : {Case{{0, -5000}, 0, -1}, Case{{-3000, -5000}, 0, -1}, Case{{3000, -5000}, 1024, -1},
                       Case{{0, -20000}, 0, -1}, Case{{3000, -20000}, 0, -1}, Case{{-3000, -20000}, 0, -1}}) {
    POINT p = c.p;
    ASSERT_FALSE(T_CHART_3D_bIn3DView(&p, 18, v)) << c.p.x << "," << c.p.y;  // behind: out at the back
    T_CHART_3D_vProjectPoint(&p, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
    EXPECT_EQ(p.x, c.x) << c.p.x << "," << c.p.y;
    EXPECT_EQ(p.y, c.y) << c.p.x << "," << c.p.y;
  }
  // Ahead of the centre the same offsets land inside, the middle one on the centre column.
  for (const S32 x : {-3000, 0, 3000}) {
    POINT p{x, 2000};
    T_CHART_3D_vProjectPoint(&p, 0, &v->ptOffsetCenterMM, &v->ptDataOrigin, nullptr);
    EXPECT_GT(p.x, 0) << x;
    EXPECT_LT(p.x, 1024) << x;
    EXPECT_GT(p.y, 0) << x;
    EXPECT_LT(p.y, 599) << x;
    if (x == 0) {
      EXPECT_EQ(p.x, 512);
    }
  }
}
