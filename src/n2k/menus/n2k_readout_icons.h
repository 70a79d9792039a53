// The slot icons of the "Select Readouts" selectors: for each slot of an NMEA 2000 view, a
// 28 x 28 miniature of the view's screen with every readout window in grey and the slot's own
// window in amber. The menu shows the icon of the slot under the cursor beside the menu.
#pragma once

#include "base/types.h"
#include "gfx/image/g_image_types.h"

constexpr U32 N2K_GAUGE_ICON_SLOTS = 14;
constexpr U32 N2K_ENGINE_ICON_SLOTS = 7;
constexpr U32 N2K_DATA_ICON_SLOTS = 18;
constexpr S32 N2K_SLOT_ICON_SIZE = 28;

// Gauge view (156); both engine views (157, 158); data view (159).
extern const ICON* const aNMEA2KReadoutsGaugeIcons[N2K_GAUGE_ICON_SLOTS];
extern const ICON* const aNMEA2KReadoutsEngineIcons[N2K_ENGINE_ICON_SLOTS];
extern const ICON* const aNMEA2KReadoutsDataIcons[N2K_DATA_ICON_SLOTS];

// A readout window of a view in screen pixels (1024 x 600, end exclusive), as the miniatures
// draw it.
struct N2K_SLOT_BOX {
  S16 x0, y0, x1, y1;
};
// The windows of a view layer (156 to 159) and their count; null for another layer.
const N2K_SLOT_BOX* N2K_READOUT_pSlotBoxes(U32 u32Layer, U32* pu32Count);
// The icon table of a view layer; null for another layer.
const ICON* const* N2K_READOUT_pSlotIcons(U32 u32Layer);
