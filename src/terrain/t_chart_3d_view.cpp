/*
 * Sets the 3D chart's camera from a view context and uses that camera to test, project, clip and
 * draw centre-relative chart points. One renderer context and one stack of view contexts are
 * shared by all of it, so a camera change affects every later call. A caller that needs another
 * camera pushes a copy, alters it, updates the view with it and pops, which restores the matrices.
 * The visible ground trapezoid is worked out from the camera and kept in the context for clipping
 * segments; it is recomputed only when pane width or eye offset changes.
 */
#include "terrain/t_chart_3d_view.h"

#include <cmath>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

tsDisplay s_Display;
NAV_VIEW_INFO s_NVI;
// Entry 0 is static and never freed; the entries above it are heap copies owned by the stack.
NAV_VIEW_INFO* s_NVIStack[CHART_3D_VIEW_STACK] = {&s_NVI, nullptr, nullptr, nullptr};
S32 s_nNVIStackPtr = 0;
BOOLEAN s_bReload = FALSE;
// The pair the clip factors were last computed for.
S32 s_nClipWidth = 0;
S32 s_nClipEyeOffset = 0;

constexpr double kPi = 3.14159265358979323846;

// Saturates at the 32-bit limits, so a far-off point stays on its own side instead of changing
// sign.
S32 s_s32Held(S64 v) { return static_cast<S32>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v)); }
S64 s_s64Abs(S64 v) { return v < 0 ? -v : v; }

// The centre's offset from the dataset origin: x wrapped, in metres.
S64 s_s64DataX(const NAV_VIEW_INFO* v) {
  return T_CHART_3D_s32WrapX(static_cast<S64>(v->ptOffsetCenterMM.x) - v->ptDataOrigin.x);
}
S64 s_s64DataY(const NAV_VIEW_INFO* v) { return static_cast<S64>(v->ptOffsetCenterMM.y) - v->ptDataOrigin.y; }

// The camera of a context: projection, then the model-view with the full centre vector and the
// combined matrix. bFrame: a frame is being prepared (the tile drawing's matrix relative to the
// vertex offset is stored when the display asks for it).
void s_vCamera(tsDisplay* d, const NAV_VIEW_INFO* v, bool bFrame) {
  const S32 w = v->nWindowWidth, h = v->nWindowHeight;
  if (w < 1 || h < 1) return;  // no pane: the camera stays as it was
  // Model units are 1/256 m.
  const S64 dx = s_s64DataX(v) * 256, dy = s_s64DataY(v) * 256;
  if (w != d->Width || h != d->Height) tsDisplay_Resize(d, w, h);
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_LoadIdentity(d);
  // Moves the vanishing point to the centre's column, in 16.16 fixed point. For a 1024-pixel pane
  // with the centre at 256, (512 - 1024) * 65536 / 1024 = -32768, half a unit to the left; a
  // centre at 512 gives 0.
  tsDisplay_Translatex(d, s_s32Held(((2 * static_cast<S64>(v->CenterOffset.x) - w) * 65536) / w), 0, 0);
  tsDisplay_Perspective(d, CHART_3D_FOV, static_cast<float>(w) / static_cast<float>(h), CHART_3D_NEAR, CHART_3D_FAR);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_LoadIdentity(d);
  const S32 e = v->nEyeOffsetMM;
  const double heading = v->fHeading * kPi / 180.0;
  // The shift is the eye offset along the heading and half of it in height, less the centre's
  // place in the dataset. With an offset of 1000 m, heading 0 and the centre on the origin: cx 0,
  // cy 128000, cz 256000.
  const S64 cx = static_cast<S64>(std::sin(heading) * e * 256.0) - dx;
  const S64 cy = static_cast<S64>(e >> 1) << 8;
  const S64 cz = static_cast<S64>(std::cos(heading) * e * 256.0) - dy;
  // Rounded to the nearest step: 90 degrees give 65536, a quarter of the 262144 steps in a turn.
  const S32 yaw = static_cast<S32>(static_cast<double>(v->fHeading * CHART_3D_YAW_PER_DEGREE) + 0.5);
  tsMatrix m;
  if (bFrame && d->UpdateOpenGlMatrix) {
    // Beyond 1024 m on either axis the vertex offset jumps to the current position, and the meshes
    // must be rebuilt against it. A gap of 1025 m is 262400 units, over the limit of 262144, so
    // the relative shift returns to 0.
    if (s_s64Abs(cx - d->vertOffsetX) > CHART_3D_RECENTRE || s_s64Abs(cz - d->vertOffsetY) > CHART_3D_RECENTRE) {
      d->vertOffsetX = s_s32Held(cx);
      d->vertOffsetY = s_s32Held(cz);
      s_bReload = TRUE;
    }
    const S32 rel[3] = {s_s32Held(cx - d->vertOffsetX), s_s32Held(cy), s_s32Held(cz - d->vertOffsetY)};
    tsMatrix_Set(&m, yaw, CHART_3D_PITCH, 0, rel);
    tsDisplay_LoadMatrixx(d, &m);
    tsDisplay_CombineMatrices(d);
    // Copied now, because the full matrix below overwrites Combine. That second one stays in force
    // for projecting and clip tests.
    d->OpenGlMatrix = d->Combine;
    tsDisplay_LoadIdentity(d);
  }
  const S32 centre[3] = {s_s32Held(cx), s_s32Held(cy), s_s32Held(cz)};
  tsMatrix_Set(&m, yaw, CHART_3D_PITCH, 0, centre);
  tsDisplay_LoadMatrixx(d, &m);
  tsDisplay_CombineMatrices(d);
}

// The ground trapezoid between the bottom row and row 99, seen heading-up, in metres relative to
// the centre, and the horizon distance; written into the context on top.
void s_vClipFactors(S32 width, S32 eyeOffset) {
  if (width == s_nClipWidth && eyeOffset == s_nClipEyeOffset) return;
  // Stored before the push, since the pop below calls this function again; with the pair already
  // noted that call returns at once instead of repeating the work without end.
  s_nClipWidth = width;
  s_nClipEyeOffset = eyeOffset;
  tsDisplay* d = &s_Display;
  NAV_VIEW_INFO* copy = T_CHART_3D_pPush3DView();
  // With heading 0 the factors hold for every heading; T_CHART_3D_bClipLineTo3DView rotates its
  // points to match.
  copy->fHeading = 0;
  s_vCamera(d, copy, false);
  const S64 dxm = s_s64DataX(copy), y0 = s_s64DataY(copy);
  const S32 x0 = s_s32Held(dxm * 256);
  S32 zB = 0, zH = 0, xLB = 0, xRB = 0, xLH = 0, xRH = 0;
  // First the ground distance seen at each of the two rows, then the ground x at the pane's left
  // and right edges for that distance.
  tsDisplay_CalcZ(d, CHART_3D_CLIP_ROW_BOTTOM, x0, 0, &zB);
  tsDisplay_CalcZ(d, CHART_3D_CLIP_ROW_HORIZON, x0, 0, &zH);
  tsDisplay_CalcX(d, 0, &xLB, 0, zB);
  tsDisplay_CalcX(d, width - 1, &xRB, 0, zB);
  tsDisplay_CalcX(d, 0, &xLH, 0, zH);
  tsDisplay_CalcX(d, width - 1, &xRH, 0, zH);
  T_CHART_3D_pPop3DView();
  NAV_VIEW_INFO* top = T_CHART_3D_psTopView();
  top->nClipBottom = s_s32Held((zB >> 8) - y0);
  top->nClipLeftBottom = s_s32Held((xLB >> 8) - dxm);
  top->nClipRightBottom = s_s32Held((xRB >> 8) - dxm);
  top->nClipLeftHorizon = s_s32Held((xLH >> 8) - dxm);
  top->nClipRightHorizon = s_s32Held((xRH >> 8) - dxm);
  // An eye offset of 1000 m puts the horizon at 4000 m.
  top->nHorizonMM = s_s32Held(4 * static_cast<S64>(eyeOffset));
}

// A centre-relative point in dataset model units (metres x 256).
void s_vModel(const POINT* ppt, const POINT* pCentre, const POINT* pOrigin, S64* px, S64* py) {
  // Wrapped twice, once for the point and once for its distance from the origin, so a dataset near
  // the date line works from both sides. Centre 20038000 plus 1000 wraps to -20037600; less an
  // origin of 20037000 that is -40074600, which wraps to 2000 m, or 512000 units.
  const S64 ax = T_CHART_3D_s32WrapX(static_cast<S64>(ppt->x) + pCentre->x);
  const S64 ay = static_cast<S64>(ppt->y) + pCentre->y;
  *px = static_cast<S64>(T_CHART_3D_s32WrapX(ax - pOrigin->x)) * 256;
  *py = (ay - pOrigin->y) * 256;
}

}  // namespace

tsDisplay* T_CHART_3D_psDisplay(void) { return &s_Display; }
NAV_VIEW_INFO* T_CHART_3D_psTaskView(void) { return &s_NVI; }
NAV_VIEW_INFO* T_CHART_3D_psTopView(void) { return s_NVIStack[s_nNVIStackPtr]; }
S32 T_CHART_3D_nViewStackIndex(void) { return s_nNVIStackPtr; }

void T_CHART_3D_vInitViewStack(void) {
  for (S32 i = 1; i < CHART_3D_VIEW_STACK; i++) {
    // Only entries up to the index hold pushed copies.
    if (i <= s_nNVIStackPtr && s_NVIStack[i] != nullptr) H_MEMORY_vFree(s_NVIStack[i]);
    s_NVIStack[i] = nullptr;
  }
  s_NVIStack[0] = &s_NVI;
  s_nNVIStackPtr = 0;
  s_NVI.bRederudiRender = 1;
  // No pane has width 0, so the next update is sure to compute the factors.
  s_nClipWidth = 0;
  s_nClipEyeOffset = 0;
}

void T_CHART_3D_vSetReload(BOOLEAN bReload) { s_bReload = bReload; }
BOOLEAN T_CHART_3D_bReload(void) { return s_bReload; }

// Adds or removes a single turn, which is enough for the sum or difference of two values already
// in range.
S32 T_CHART_3D_s32WrapX(S64 x) {
  if (x > CHART_3D_HALF_EARTH) x -= CHART_3D_EARTH;
  else if (x < -CHART_3D_HALF_EARTH) x += CHART_3D_EARTH;
  return s_s32Held(x);
}

// The copy belongs to the stack and is valid until its pop. Three pushes fit above the task's own
// context; a fourth resets the unit.
NAV_VIEW_INFO* T_CHART_3D_pPush3DView(void) {
  if (s_nNVIStackPtr >= CHART_3D_VIEW_STACK - 1) {
    ERROR_error(__FILE__, 1404, "3D View Stack Overflow");
    U_RESET_vReset(FALSE, FALSE);
  }
  tsDisplay* d = &s_Display;
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_PushMatrix(d);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_PushMatrix(d);
  NAV_VIEW_INFO* copy = static_cast<NAV_VIEW_INFO*>(H_MEMORY_pvMalloc(sizeof(NAV_VIEW_INFO)));
  *copy = *s_NVIStack[s_nNVIStackPtr];
  s_NVIStack[++s_nNVIStackPtr] = copy;
  return copy;
}

NAV_VIEW_INFO* T_CHART_3D_pPop3DView(void) {
  if (s_nNVIStackPtr <= 0) {
    ERROR_error(__FILE__, 1441, "3D View Stack Underflow");
    U_RESET_vReset(FALSE, FALSE);
  }
  tsDisplay* d = &s_Display;
  tsDisplay_MatrixMode(d, TS_PROJECTION);
  tsDisplay_PopMatrix(d);
  tsDisplay_MatrixMode(d, TS_MODELVIEW);
  tsDisplay_PopMatrix(d);
  // Combine is rebuilt from the two restored matrices, since points are projected through it.
  tsDisplay_CombineMatrices(d);
  H_MEMORY_vFree(s_NVIStack[s_nNVIStackPtr]);
  s_NVIStack[s_nNVIStackPtr--] = nullptr;
  NAV_VIEW_INFO* top = s_NVIStack[s_nNVIStackPtr];
  // If the popped view had another width or eye offset, the factors are computed again for the
  // context now on top.
  s_vClipFactors(top->nWindowWidth, top->nEyeOffsetMM);
  return top;
}

void T_CHART_3D_vUpdate3DView(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  s_vCamera(&s_Display, pNVI, true);
  s_vClipFactors(pNVI->nWindowWidth, pNVI->nEyeOffsetMM);
}

BOOLEAN T_CHART_3D_bIn3DView(POINT* ppt, S32 s32ClipMask, NAV_VIEW_INFO* pNVI) {
  if (ppt == nullptr || pNVI == nullptr) return FALSE;
  // The point is relative to the centre, so its own length is its distance from the centre.
  const BOOLEAN bNear = U_NAV_bDistanceLessThanOrEqual(*ppt, pNVI->nHorizonMM);
  if (s32ClipMask == 0) return bNear;
  S64 x = 0, y = 0;
  s_vModel(ppt, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x, &y);
  const S32 in = tsDisplay_ClipCheck(&s_Display, s_s32Held(x), s_s32Held(y), 0, static_cast<U32>(s32ClipMask));
  if (s32ClipMask == 127 && in) return bNear;
  return in ? TRUE : FALSE;
}

// Overwrites the point with its screen position; altitude is in metres. Passing a copied context
// lets another thread project without touching the task's renderer.
void T_CHART_3D_vProjectPoint(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin, tsDisplay* pDisplay) {
  if (ppt == nullptr || pptOffsetCenterMM == nullptr || pptDataOrigin == nullptr) return;
  S64 x = 0, y = 0;
  s_vModel(ppt, pptOffsetCenterMM, pptDataOrigin, &x, &y);
  S32 sx = 0, sy = 0;
  tsDisplay* d = pDisplay != nullptr ? pDisplay : &s_Display;
  if (!tsDisplay_ProjectPoint(d, s_s32Held(x), s_s32Held(y), s_s32Held(static_cast<S64>(nAltitude) * 256), &sx, &sy)) return;
  ppt->x = sx;
  ppt->y = CHART_3D_CLIP_ROW_BOTTOM - sy;
}

// Turns the segment heading-up and narrows a range tmin to tmax along it, in 1/65536 of its
// length, against each edge of the visible ground. Rotation does not change these fractions, so
// they are applied to the unrotated ends. When nothing remains it returns FALSE with both points
// unchanged.
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI) {
  if (ppt0 == nullptr || ppt1 == nullptr || pRotContext == nullptr || pNVI == nullptr) return FALSE;
  POINT r0{}, r1{};
  U_NAV_vRotatePoint(pRotContext, ppt0, &r0);
  U_NAV_vRotatePoint(pRotContext, ppt1, &r1);
  const S32 H = pNVI->nHorizonMM;
  // 887/1024 is about the cosine of 30 degrees, so the far corners lie on the horizon circle and
  // two chords stand in for its arc. With H = 4000 they are at (-2000, 3464) and (2000, 3464), the
  // apex at (0, 4000).
  const S32 farY = s_s32Held(static_cast<S64>(H) * 887 / 1024);
  const POINT rightB{pNVI->nClipRightBottom, pNVI->nClipBottom}, rightH{pNVI->nClipRightHorizon, H};
  const POINT leftB{pNVI->nClipLeftBottom, pNVI->nClipBottom}, leftH{pNVI->nClipLeftHorizon, H};
  const POINT farLeft{-(H / 2), farY}, apex{0, H}, farRight{H / 2, farY};
  // Right, left, bottom, and the two lines of the pointed far end.
  struct Line {
    POINT a, b;
  } const lines[5] = {{rightB, rightH}, {leftB, leftH}, {leftB, rightB}, {farLeft, apex}, {apex, farRight}};
  S64 tmin = 0, tmax = 0x10000;
  for (int i = 0; i < 5; i++) {
    S32 cross = 0;
    const S32 t = U_NAV_s32LineSegmentIntersection(r0, r1, lines[i].a, lines[i].b, &cross);
    if (t == U_NAV_PARALLEL) continue;
    // The sign of the crossing product tells whether the segment leaves the region there.
    const bool bLeave = (i == 0 || i == 2) ? cross >= 0 : cross <= 0;
    if (i == 0) {
      if (bLeave) {
        tmax = t < 0x10000 ? t : 0x10000;
        if (tmax < 1) return FALSE;
      } else {
        tmin = t > 0 ? t : 0;
        if (tmin > 0xFFFF) return FALSE;
      }
    } else if (bLeave) {
      if (t < tmax) tmax = t;
    } else if (t > tmin) {
      tmin = t;
    }
    if (tmax <= tmin) return FALSE;
  }
  // Kept because the first end is overwritten before the second is computed from it.
  const POINT p0 = *ppt0;
  const S64 dx = static_cast<S64>(ppt1->x) - p0.x, dy = static_cast<S64>(ppt1->y) - p0.y;
  // A clipped end is moved one step further inside the edge; an unclipped end keeps its exact
  // position.
  if (tmin != 0) {
    ppt0->x = s_s32Held(p0.x + (((tmin + 1) * dx) >> 16));
    ppt0->y = s_s32Held(p0.y + (((tmin + 1) * dy) >> 16));
  }
  const S64 k = tmax == 0x10000 ? 0x10000 : tmax - 1;
  ppt1->x = s_s32Held(p0.x + ((k * dx) >> 16));
  ppt1->y = s_s32Held(p0.y + ((k * dy) >> 16));
  return TRUE;
}

// Leaves the given points as they are and relies on the renderer to judge visibility; FALSE means
// nothing was drawn.
BOOLEAN T_CHART_3D_bDrawClippedLine(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI) {
  if (ppt1 == nullptr || ppt2 == nullptr || pNVI == nullptr) return FALSE;
  S64 x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  s_vModel(ppt1, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x1, &y1);
  s_vModel(ppt2, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, &x2, &y2);
  // Model units of 1/256 m to the vertex arrays' 1/8 m.
  S32 vertices[6] = {s_s32Held(x1 / 32), s_s32Held(y1 / 32), s_s32Held(static_cast<S64>(nAlt1) * 8),
                     s_s32Held(x2 / 32), s_s32Held(y2 / 32), s_s32Held(static_cast<S64>(nAlt2) * 8)};
  tsDisplay* d = &s_Display;
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, vertices);
  // Full mode is needed only while the two vertices are processed; the resting flat mode is
  // restored before any return.
  d->RenderMode = tsRM_FULL;
  const S32 visible = tsDisplay_ProcessVertices(d, 0, 2);
  d->RenderMode = tsRM_FLAT;
  tsDisplay_VertexPointer(d, 3, TS_FIXED, 12, nullptr);  // the array lives on this stack
  if (!visible) return FALSE;
  const S32 indices[2] = {0, 1};
  tsDisplay_DrawLineStrip(d, 2, indices);
  return TRUE;
}
