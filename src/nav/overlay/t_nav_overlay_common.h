// What every renderer of the navigation overlay shares: reading its items from the data store
// (valid values only) and setting up the pen of a graphic context.
#pragma once

#include "base/types.h"
#include "engine/gr/gr_context.h"
#include "base/g_types.h"

// TRUE when the item exists, is valid and is TRUE.
bool T_NAV_OVERLAY_bFetchBool(const char (&id)[5]);
// TRUE with the value when the item exists and is valid.
bool T_NAV_OVERLAY_bFetchU32(const char (&id)[5], U32* pu32Value);
bool T_NAV_OVERLAY_bFetchS32(const char (&id)[5], S32* ps32Value);
// Also FALSE for a value that is not a finite number (NaN, infinities).
bool T_NAV_OVERLAY_bFetchFloat(const char (&id)[5], float* pfValue);

// The pen in a colour given directly (not a colour-table entry).
void T_NAV_OVERLAY_vPenColour(GR_CONTEXT* gc, COLOR c);
// The two-pixel brush.
void T_NAV_OVERLAY_vPenWide(GR_CONTEXT* gc);
// The standard one-pixel pen without a pattern.
void T_NAV_OVERLAY_vPenRestore(GR_CONTEXT* gc);
