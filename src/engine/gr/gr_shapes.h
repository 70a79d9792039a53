// The chart engine's remaining shapes: filled rectangles, circular arcs drawn as chains of
// short lines over the 200-step circle tables, the area-pattern span writer of the polygon
// fill, and the two special line styles selected through the pattern attributes (pattern
// slot 0, index 255 the undulated line, index 254 the cross line).
#pragma once

#include "engine/gr/gr_context.h"

// cos and sin of k x 1.8 degrees, k = 0..199, to six decimal places.
constexpr SINT GL_CIRCLE_STEPS = 200;
extern const DOUBLE gl_cos[GL_CIRCLE_STEPS];
extern const DOUBLE gl_sin[GL_CIRCLE_STEPS];

// Rectangles: gr_ takes y upwards with a positive height reaching up from y and clips;
// gf_ fills columns x .. x + dx and rows row .. row + drow without clipping (inside the
// buffer only).
ERRORCODE gr_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT y, SINT width, SINT height);
void gf_DrawRectangle(GR_CONTEXT* gc, SINT x, SINT row, SINT dx, SINT drow);

// An arc around the pen + (dx, dy) (dy upwards) from angle a0 to a1 in radians,
// counter-clockwise, drawn as chords in the context's line style; the pen ends on its last
// point.
ERRORCODE gr_DrawArc(GR_CONTEXT* gc, SINT dx, SINT dy, DOUBLE a0, DOUBLE a1, SINT radius);

// The scallop of the undulated line from (x0, row0) towards (x1, row1): a half circle of
// radius 2 given by its start and end offsets from its centre.
void gf_FindArc(SINT x0, SINT row0, SINT x1, SINT row1, PIXELPOS* start, PIXELPOS* end, PIXELPOS* centre);
// Plots the radius-2 circle from the start offset to the end offset around the centre:
// direction 1 counter-clockwise on the screen, 0 clockwise; each point clipped.
void gf_DrawArc(GR_CONTEXT* gc, SINT sx, SINT srow, SINT ex, SINT erow, SINT cx, SINT crow, SINT direction);

// The special line styles; the pattern is off while they draw and switched on (restarted)
// when they end. The pen is not moved.
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1);
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* gc, SINT x0, SINT row0, SINT x1, SINT row1, SINT gaps);

// The area-pattern span: the columns gf_HorLine would fill, each written where the current
// area pattern has a 1 (the pattern anchored to the buffer's bottom-left corner).
void gf_HorLineWithPattern(GR_CONTEXT* gc, SINT x, SINT row, SINT d);
