// The 360 cursor: the picture moves under a cursor that stays in the middle of the pane; the
// cursor's bearing and distance from the boat are published for the readouts.
#include <algorithm>
#include <cmath>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/ppi/t_n_history_ppi_overlay.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"

// Turns cursor keys into a pan offset kept in the shared display descriptor, then publishes where
// that offset puts the cursor relative to the boat. The first accepted key only activates the
// cursor with a zero offset; later keys move it, and the result is limited to the ring and, once a
// sector is isolated, to pixels of that sector. The cursor's pixel is the disc centre minus the
// offset, so offsets have the opposite sign to the cursor's movement. The sector limit reads the
// per-pixel class map that the draw code builds.
std::atomic<BOOLEAN> s_bPPICursorActive{FALSE};

namespace {


// A pixel the cursor may rest on in an isolated sector: on the screen, inside the ring and not
// outside the shown sector.
bool s_bAllowed(S64 x, S64 y) {
  if (x < 0 || x >= G_SCREEN_WIDTH || y < 0 || y >= G_SCREEN_HEIGHT) return false;
  // The map holds a pointer per pixel, null where no bearing is painted (outside the ring or
  // within the centre radius); class 2 marks bearings outside the shown sector. The bounds test
  // must come first because x and y index the map directly.
  const U8* p = s_pu8BitmapAlphaBlending[static_cast<size_t>(y) * G_SCREEN_WIDTH + static_cast<size_t>(x)];
  return p != nullptr && *p != 2;
}

void s_vBearingAndDistance(const POINT& off) {
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  const double x = off.x, y = off.y, len = std::hypot(x, y);
  if (len <= 2.0 * d.u32CenterRadius) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ICMB"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("ICMD"), 0.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    return;
  }
  // A range of 0 or not finite, or no ring, gives no distance.
  const float range = T_N_HISTORY_f360RangeMetres();
  double dist = 0.0;
  if (std::isfinite(range) && range > 0.0f && d.u32Width != 0)
    dist = std::fabs((len - d.u32CenterRadius) * range / d.u32Width);
  // The arctangent only covers -90 to 90, so the two corrections below pick the quadrant from the
  // offset's signs. Offset (-5, 5) is down and right of the boat: -45, plus 180 for the mixed
  // signs, gives 135. Offset (5, -5) takes both corrections: -45 + 360 = 315.
  double a = off.y == 0 ? 90.0 : std::atan(x / y) * 180.0 / M_PI;
  if (off.x > 0 || (off.x == 0 && off.y > 0)) a += 180.0;
  if (static_cast<S64>(off.x) * off.y < 0) a += 180.0;
  H_DATABASE_bUpdateEverythingFloat(FCID("ICMB"), static_cast<float>(std::fabs(a)), P_NORMAL, D_HEADING, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICMD"), static_cast<float>(dist), P_NORMAL, D_DEPTH, nullptr,
                                    DB_NEVER_EXPIRES);
}

}  // namespace

void T_N_HISTORY_vHandleKeyPPICursor(U32* count, CURSOR_POSITION* cursor) {
  PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  if (!s_bMSSDeployed || s_bMSSRetracting) {
    SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    return;
  }
  const U32 n = count != nullptr ? *count : 1;
  if (!s_bPPICursorActive) {
    H_DATABASE_bUpdateValueS32(FCID("ICPX"), d.CenterX, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICPY"), d.CenterY, P_NORMAL);
    d.s32CursorOffset = POINT{0, 0};
    SONAR_SEAM(U_KEYBOARD_bRegisterKeys)(M_HISTORY, 0x8, KEY_DOWN, TRUE, TRUE, CURSOR_8, REGISTER_VIEW);
    s_bPPICursorActive = TRUE;
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
    if (n == 1) SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
    T_N_HISTORY_vPPICursorPosition();
    s_vBearingAndDistance(d.s32CursorOffset);
    return;
  }
  const BOOLEAN bIsolated = s_MSSObject.SweepingSetting >= ISOLATE_SWEEP_ON ? TRUE : FALSE;
  // A count of 3 moves 6 pixels, and from 128 upwards the step stays at 256. The 64-bit product
  // cannot wrap for a large count.
  S64 step = n < 2 ? 1 : std::min<S64>(2LL * n, 256);
  // From the centre, a step of 1 would land inside the centre radius, where the map is null, and
  // be refused; 2 reaches the first painted pixel.
  if (n < 2 && bIsolated && d.s32CursorOffset.x == 0 && d.s32CursorOffset.y == 0) step = 2;
  S64 x = d.s32CursorOffset.x, y = d.s32CursorOffset.y;
  switch (cursor != nullptr ? *cursor : CURSOR_ILLEGAL) {
    case CURSOR_NORTH: y -= step; break;
    case CURSOR_NORTH_EAST: y -= step; x -= step; break;
    case CURSOR_EAST: x -= step; break;
    case CURSOR_SOUTH_EAST: y += step; x -= step; break;
    case CURSOR_SOUTH: y += step; break;
    case CURSOR_SOUTH_WEST: y += step; x += step; break;
    case CURSOR_WEST: x += step; break;
    case CURSOR_NORTH_WEST: y -= step; x += step; break;
    default: break;
  }
  BOOLEAN bBad = FALSE;
  const double R = static_cast<double>(d.u32CenterRadius) + d.u32Width;
  const double len = std::hypot(static_cast<double>(x), static_cast<double>(y));
  if (len >= R && len > 0.0) {
    // Scales back along the same direction; truncation towards zero keeps the point from passing
    // the ring. With R = 402, (300, -400) becomes (241, -321).
    x = static_cast<S64>(x * R / len);
    y = static_cast<S64>(y * R / len);
    bBad = TRUE;
  }
  if (bIsolated && !s_bAllowed(d.CenterX - x, d.CenterY - y)) {
    const S64 cx = d.CenterX - x, cy = d.CenterY - y;
    S64 best = 131072, bx = 0, by = 0;
    bool found = false;
    // Looks for the nearest allowed pixel within one step of the refused one; on a tie the first
    // found wins.
    for (S64 dy = -step; dy <= step; dy++)
      for (S64 dx = -step; dx <= step; dx++) {
        const S64 dist = dx * dx + dy * dy;
        if (dist < best && s_bAllowed(cx + dx, cy + dy)) {
          best = dist;
          bx = dx;
          by = dy;
          found = true;
        }
      }
    if (found) {
      // Subtracted because moving the cursor's pixel by +bx means lowering the offset by bx.
      x -= bx;
      y -= by;
    } else {
      // With no allowed pixel in reach, the cursor stays where it was.
      x = d.s32CursorOffset.x;
      y = d.s32CursorOffset.y;
    }
    bBad = TRUE;
  }
  if (bBad) SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
  if (n == 1) SONAR_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
  d.s32CursorOffset = POINT{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
  T_N_HISTORY_vPPICursorPosition();
  s_vBearingAndDistance(d.s32CursorOffset);
}

// Shifts the caller's point in place from the disc centre to the cursor; on FALSE the point is
// left untouched.
BOOLEAN T_N_HISTORY_bMSSCursorOffset(POINT* pPoint) {
  if (pPoint == nullptr || s_MSSObject.SweepingSetting < ISOLATE_SWEEP_ON) return FALSE;
  pPoint->x -= s_PPIDisplayDescriptor.s32CursorOffset.x;
  pPoint->y -= s_PPIDisplayDescriptor.s32CursorOffset.y;
  return TRUE;
}

BOOLEAN T_N_HISTORY_bCursoredWaypointInMSS(void) { return FALSE; }
