// AIS vessels, alarm limits and the autopilot heading line of the chart overlay
// (T_NAV_vRenderAIS, T_NAV_vRenderAlarmLimits, T_NAV_vRenderHeadingLine are declared with the
// other renderers in nav/motor/t_nav_vectro_radar.h), and the pieces the perspective overlay
// shares with them.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "engine/ais_pool.h"
#include "gfx/image/g_image_types.h"

// The symbol family (0 dredge, 1 cargo, 2 passenger, 3 tug, 4 law, 5 tow, 6 sail, 7 unknown) of
// an AIS ship-and-cargo type.
U32 T_NAV_u32AisFamily(U32 u32ShipType);
// The variant of a vessel: 2 red (in alarm), 1 grey (not heard for more than 659 s by "IDTM"), 0.
U32 T_NAV_u32AisVariant(const ais_DeviceInfo* pVessel);
// The family's symbol of a variant, from above (chart) or from the bird's eye; the family's name.
const ICON* T_NAV_pAisIcon(U32 u32ShipType, U32 u32Variant, BOOLEAN bBirdsEye, const char** ppcFamily);
// The label: the call sign (within its 8 bytes) or, without one, the MMSI.
void T_NAV_vAisLabel(const ais_DeviceInfo* pVessel, char* pcOut, size_t size);
