// The chart engine's scan-line polygon fill. A polygon of any number of vertex chains is
// scan-converted (even-odd) into a one-bit-per-pixel mask, and the mask is painted into a
// GR_CONTEXT of the same pixel size as runs in a colour, with or without the context's area
// pattern. Beside it an inverse mask can start all set and lose the pixels of every solidly
// filled polygon, so that at the end it holds what no polygon covered.
//
// Per target: gr_PolyFillInit once; per polygon gr_PolyFillStart, gr_PolyFillAddVertices for
// each chain (a closed ring repeats its first vertex), gr_PolyFillProcess, any number of
// gr_PolyFillDraw and optionally gr_PolyFillAddToInverseMask. The caller switches the inverse
// mask on by storing a buffer of the mask's geometry in inversefillmask and calling
// gr_PolyFillClearInverseMask. All state lives in the caller's GL_POLYFILL (about 1.5 MB:
// keep it static or on the heap); nothing is allocated and no lock is taken.
//
// Mask layout: row r, column x is bit x mod 32 of word r x rowsize + x / 32, bit 0 the
// leftmost pixel; mask rows are the buffer rows of the context. Vertices come in the engine's
// drawing coordinates (y up): a vertex at y lies in mask row height - 1 - y.
#pragma once

#include "engine/gr/gr_context.h"

// Results besides success.
constexpr ERRORCODE GL_POLYFILL_NOTHING = 0x10000407u;   // nothing to fill
constexpr ERRORCODE GL_POLYFILL_CANCELLED = 0x400u;      // the checkpoint asked to stop
constexpr ERRORCODE GL_POLYFILL_TOO_MANY = 0x41Eu;       // too many vertices for the edge table

// Edges the table holds.
constexpr SINT GL_EDGESTABLE_SIZE = 65536;

// Inclusive bounds.
typedef struct gl_boundingbox_tag {
  SINT xmin;
  SINT ymin;
  SINT xmax;
  SINT ymax;
} GL_BOUNDINGBOX;

// How the current polygon is scanned.
typedef enum {
  GL_POLYFILL_SKIP = 0,     // wholly outside the mask: vertices ignored, nothing drawn
  GL_POLYFILL_NOCLIP = 1,   // the caller's box lies inside the mask: spans written without checks
  GL_POLYFILL_CLIPPED = 2,  // the box overlaps the mask's edge: spans and rows clipped to the mask
  GL_POLYFILL_USECLIP = 3,  // no box: spans clipped, the box of what was written built while scanning
} GL_POLYFILL_STATUS;

// The mask target.
typedef struct gl_polyfillctx_tag {
  VSCREENPTR vsptr;        // the mask buffer
  SINT npix;               // pixels per word (32)
  UINT32 nbytes;           // mask size in bytes: nrows x rowsize x 4
  PIXELDIM pixdim;         // width and height in pixels
  GL_BOUNDINGBOX scrbox;   // {0, 0, width - 1, height - 1}
  SCREENDIM scrdim;        // rowsize = (width + 31) / 32 words, nrows = height
  GL_BOUNDINGBOX clipbox;  // box of the current polygon in mask rows; all -1 when none is held
} GL_POLYFILLCTX;

// The edges: ymin the first mask row of an edge, ymax the row after its last; xval the x
// crossing at the current row and invslope the x step per row, both with 10 fraction bits and
// 64 bits wide so that far vertices cannot overflow. One index is one edge in all four
// arrays. The global list (sorted by ymin) and, below it, the active list share the arrays.
typedef struct gl_edgestable_tag {
  SINT ymin[GL_EDGESTABLE_SIZE];
  SINT ymax[GL_EDGESTABLE_SIZE];
  S64 xval[GL_EDGESTABLE_SIZE];
  S64 invslope[GL_EDGESTABLE_SIZE];
} GL_EDGESTABLE;

typedef struct gl_polyfill_tag {
  GL_POLYFILLCTX polyctx;
  GL_EDGESTABLE edgestable;
  SINT gtblnoedges;            // edges collected since the last start
  SINT gtblfirstentry;         // first global edge not yet made active
  SINT atblnoedges;            // active edges
  GL_POLYFILL_STATUS status;
  VSCREENPTR inversefillmask;  // the inverse mask (the mask's geometry) or null; set by the caller
} GL_POLYFILL;
typedef GL_POLYFILL* GL_POLYFILL_PTR;

// A checkpoint of long work: TRUE asks to stop.
typedef BOOL (*PL_CHECKPOINT_CALLBACK)(void);

// Sets the target up for a width x height mask and clears the mask. A width or height of 0
// (or less), or no mask, answers 0x10000407 and touches no mask word.
ERRORCODE gr_PolyFillInit(GL_POLYFILL* pf, PIXELDIM size, VSCREENPTR mask);
// Starts a polygon: with clearPrevious 1 the previous polygon's box is cleared from the mask
// first (whole words); any other value keeps the mask, and the next polygon combines with it
// by exclusive or. box (mask rows and columns, inclusive) chooses the scan mode; none builds
// the box while scanning. Always success.
ERRORCODE gr_PolyFillStart(GL_POLYFILL* pf, const GL_BOUNDINGBOX* box, SINT clearPrevious);
// Adds the edges between consecutive vertices (y up) of a chain; edges within one row add
// nothing. 0x41E, with nothing added, when count + the edges held reach 65536. In the no-clip
// mode a vertex outside the caller's box switches the polygon to clipped scanning with a built
// box, so that a wrong box never writes outside the mask.
ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* pf, const PIXELPOS* vertices, SINT count);
// Scan-converts the edges into the mask (exclusive or, even-odd). 0x10000407 without edges,
// 0x400 when the checkpoint (every 64 sorted edges and once per row) answers TRUE. Rows outside
// the mask are not walked in the clipped modes.
ERRORCODE gr_PolyFillProcess(GL_POLYFILL* pf, PL_CHECKPOINT_CALLBACK checkpoint);
// Paints the set pixels of the polygon's box as runs in colour (a palette index, or a direct
// colour with bit 31 set), patterned when the context's pattern is on; within the smaller of
// the mask and the context, and within the context's clip rectangle. 0x10000407 when nothing
// was scanned, 0x400 when the checkpoint (every 64 words) answers TRUE.
ERRORCODE gr_PolyFillDraw(GL_POLYFILL* pf, GR_CONTEXT* gc, GL_COLOUR colour, PL_CHECKPOINT_CALLBACK checkpoint);
// Sets every pixel of the inverse mask (nothing covered yet). Always success.
ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* pf);
// Removes the current polygon's pixels from the inverse mask (call after a solid fill).
// Always success.
ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* pf);
// Paints what remains set in the inverse mask, as gr_PolyFillDraw paints the mask.
ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* pf, GR_CONTEXT* gc, GL_COLOUR colour,
                                     PL_CHECKPOINT_CALLBACK checkpoint);

// The span writers Process chooses by mode: each takes count crossings (10 fraction bits) in
// pairs, rounds each to a column c = (v + 512) / 1024 and inverts columns c_left .. c_right - 1
// of mask row row. gr_ScanLine checks nothing (no-clip mode); gr_ScanAndClipLine skips rows
// outside the mask and clips the columns to it; gr_ScanLineAndBuildClipBox also widens
// clipbox to the rows it meets and the columns it writes.
void gr_ScanLine(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf);
void gr_ScanAndClipLine(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf);
void gr_ScanLineAndBuildClipBox(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf);
