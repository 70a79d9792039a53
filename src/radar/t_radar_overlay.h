// What the radar draws besides its pane: the editors' aids (layer 273: key help boxes, the grey
// heading-line preview, the dashed marker being edited, the translucent blank sector), the CHIRP
// gain gauges (a step of the pane), the centred message of layer 337 and the blinking "Radar
// Standby" and "Simulation" captions (layers 338 to 341). Runs on the view task's thread; the
// layers are registered by the radar view task and its editors.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "gfx/view/u_view.h"

// Layer 273.
void T_RADAR_vDrawRadarOverlayLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The two-row key help box of the heading-line and sector editors, and the three-row box of the
// marker editor; both at the top right of the screen.
void T_RADAR_vDrawOverlayCursorActionBox(BITMAP* pBitmap);
void T_RADAR_vDrawEditingBox(BITMAP* pBitmap);
// Blends every pixel within radius 300 of centre whose 1024th-of-a-turn bearing step lies on the
// clockwise arc from u32From to u32To (inclusive) with white at alpha 51.
void T_RADAR_vFillArc(BITMAP* pBitmap, POINT centre, U32 u32From, U32 u32To);
// The bearing step (0 to 1023, clockwise from the top) T_RADAR_vFillArc gives a pixel offset.
U32 T_RADAR_OVERLAY_u32Step(S32 dx, S32 dy);
// The CHIRP gain gauges at the right edge of the pane.
void T_RADAR_vDrawGainGauges(BITMAP* pBitmap, const WINDOW_LOCATION& pane);

// Layer 337: the message of the radar view task, or nothing.
void T_RADAR_vDrawMessage(BITMAP* pBitmap);
void T_RADAR_vDrawMessageLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Layers 338/339 and 340/341.
void T_RADAR_vDrawStandbyMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_RADAR_vDrawSimMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_RADAR_vLoadSimMessageLayer(BOOLEAN bTransmit);
// One blink tick (1000 ms) of the standby or simulation caption: 3 ticks shown, 8 hidden.
void T_RADAR_OVERLAY_vBlinkTick(BOOLEAN bStandby);
BOOLEAN T_RADAR_OVERLAY_bStandbyShown(void);
BOOLEAN T_RADAR_OVERLAY_bSimShown(void);
BOOLEAN T_RADAR_OVERLAY_bStandbyLoaded(void);
BOOLEAN T_RADAR_OVERLAY_bSimLoaded(void);
// The CHIRP standby box in the radar pane: FALSE removes it; TRUE shows it by the scanner state
// (ready: "Standby" with the power and transmit buttons; standing by: the power icon and a
// "Standby" button that connects).
void T_RADAR_vDisplayInPaneMessage(BOOLEAN bDisplay);
// Stops both blink timers (task shutdown and tests).
void T_RADAR_OVERLAY_vStop(void);
