// Clipping of the vertex chains of an area outline to an axis-aligned box before they go to
// the chart engine's polygon filler. A Sutherland-Hodgman clip done in one pass: the left,
// right, top and bottom stages are chained and each vertex runs through all four before the
// next is read. The chain is not closed: its first and last vertices are moved onto the box
// rather than clipped, so chains that meet at a shared end still meet after clipping. Integer
// coordinates, y up (top > bottom). Pure functions.
#pragma once

#include "base/types.h"
#include "engine/engine_types.h"
#include "engine/gr/gr_polyfill.h"

// Vertices handed to the filler in one call at most.
constexpr SINT U_POLY_BATCH_VERTICES = 128;

// Clips the chain of izzNoVertices vertices (x, y pairs) in place against the box
// nLeft..nRight, nBottom..nTop. Returns the number of vertices written back, or 0 with the
// array unchanged when fewer than 2 remain or when the clipped chain would hold more than
// izzCapacity vertices (the capacity of the caller's array, in vertices).
SINT U_POLY_nClip(SINT nLeft, SINT nRight, SINT nTop, SINT nBottom, SINT* pzzVertices,
                  const SINT izzNoVertices, const SINT izzCapacity);

// Clips the chain against the filler's screen box and adds the result to the filler, in
// batches of at most 128 vertices; each batch after the first starts with the last vertex of
// the one before. Returns the filler's result (the first error stops the batches), or
// 0x80000000 without adding anything when fewer than 2 vertices remain. The input is not
// changed.
ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR pzzPolyFill, SINT* pzzVertices, const SINT izzNoVertices);

// Test seam: the call that receives the batches (null: the engine's gr_PolyFillAddVertices).
typedef ERRORCODE (*U_POLY_ADD_VERTICES)(GL_POLYFILL* pf, const PIXELPOS* vertices, SINT count);
void U_POLY_vSetAddVertices(U_POLY_ADD_VERTICES pfnAdd);
