// Item readers and pen set-up shared by the navigation overlay's renderers.
#include "nav/overlay/t_nav_overlay_common.h"

#include <cmath>

#include "core/store/h_database.h"

// A missing, invalid or false item gives the same answer, so callers cannot tell them apart.
bool T_NAV_OVERLAY_bFetchBool(const char (&id)[5]) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) && bValid && b;
}

// The store gets the caller's own variable, so after a false result the caller should set its
// default again.
bool T_NAV_OVERLAY_bFetchU32(const char (&id)[5], U32* pu32Value) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchU32(FCID(id), pu32Value, &bValid, nullptr) && bValid;
}

bool T_NAV_OVERLAY_bFetchS32(const char (&id)[5], S32* ps32Value) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), ps32Value, &bValid, nullptr) && bValid;
}

bool T_NAV_OVERLAY_bFetchFloat(const char (&id)[5], float* pfValue) {
  BOOLEAN bValid = FALSE;
  // The finite test comes last, on the stored value, so a rejected NaN stays in the caller's
  // variable.
  return H_DATABASE_bFetchFloat(FCID(id), pfValue, &bValid, nullptr) && bValid && std::isfinite(*pfValue);
}

void T_NAV_OVERLAY_vPenColour(GR_CONTEXT* gc, COLOR c) { gr_SetColor(gc, static_cast<SINT>(0x80000000u | c)); }

void T_NAV_OVERLAY_vPenWide(GR_CONTEXT* gc) {
  gr_SetDrawingTool(gc, BRUSH);
  gr_SetPixelSize(gc, 2);
}

void T_NAV_OVERLAY_vPenRestore(GR_CONTEXT* gc) {
  // Switched off here so that a dashed pattern does not carry over to later lines.
  gr_SetPatternStatus(gc, FALSE);
  gr_SetDrawingTool(gc, STD_PEN);
  gr_SetPixelSize(gc, 1);
}
