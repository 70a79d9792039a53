// Navigation aids and lights: the symbol of one navaid and of one light by its colours,
// shapes and categories, the groups of objects that stand on one structure, and the light
// sectors drawn when a group is complete. pl_DrawNavaids itself is declared with the point
// layer (engine/pl/pl_point.h).
#pragma once

#include "engine/pl/pl_point.h"

// A group that would take a 31st light or navaid: the point layer ends.
constexpr ERRORCODE PL_ERR_GROUP_FULL = 0x8122u;

// The packed symbol {slot, number, 1, 1} of one navaid of the class, with its pivot; slot 255
// and number 255 for none.
GBITMAPINFO pl_ProcessNavaidBitmaps(MAPCONTEXT2* map, UCHAR cls, NAVAID_DATA* navaid, PIXELPOS* pivot,
                                    PL_PRESENTATION type, PL_TOGGLE oldEyes);
ERRORCODE pl_DrawNavaidGroup(MAPCONTEXT2* map, GBITMAPINFO* out, PIXELPOS* pivot, UCHAR cls, NAVAID_DATA* navaid,
                             char* text, PL_PRESENTATION type, PL_TOGGLE oldEyes);
// The packed symbol of one light standing on an object of the structure class (0 none); the
// small set asks for the tiers of a range of 1.5.
GBITMAPINFO pl_ProcessLightBitmaps(MAPCONTEXT2* map, UCHAR structure, LIGHT_DATA* light, PIXELPOS* pivot,
                                   PL_PRESENTATION type, PL_TOGGLE oldEyes, BOOL smallSet);
ERRORCODE pl_DrawLightGroup(MAPCONTEXT2* map, GBITMAPINFO* out, PIXELPOS* pivot, UCHAR structure, LIGHT_DATA* light,
                            PL_PRESENTATION type, PL_TOGGLE oldEyes, BOOL smallSet);
void pl_ClearNavaidGroupData(NAVAID_GROUPDATA* navaids);
void pl_ClearLightGroupData(LIGHT_GROUPDATA* lights);
// One sector leg from (x, y) at the angle (radians, counter-clockwise, y up): dotted, colour 8,
// from 5 pixels out for 140 pixels.
void plr_DrawOrientedBeam(GR_CONTEXT* gc, SINT x, SINT y, FLOAT* angle);
// The sectors of every light of the group that has one, around (x, y) on a chart turned by
// rotation radians.
void pl_DrawLightSectors(GR_CONTEXT* gc, const LIGHT_GROUPDATA* lights, SINT x, SINT y, FLOAT rotation);
