// The chart engine's scan-line polygon fill into a one-bit mask, the inverse mask, and the
// painting of both into a graphic context.
#include "engine/gr/gr_polyfill.h"

#include <algorithm>
#include <bit>

#include "engine/gr/gr_lines.h"
#include "engine/gr/gr_shapes.h"

namespace {

constexpr SINT kCheckpointSortStep = 64;   // extractions of the edge sort between checkpoints
constexpr SINT kCheckpointDrawStep = 64;   // mask words drawn between checkpoints

SINT s_nSaturate(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<SINT>(v);
}

// A mask that can be written: a buffer and a size of at least one pixel.
bool s_bUsable(const GL_POLYFILL* pf) {
  const GL_POLYFILLCTX& ctx = pf->polyctx;
  return ctx.vsptr != nullptr && ctx.pixdim.pw > 0 && ctx.pixdim.ph > 0;
}

void s_vNoBox(GL_BOUNDINGBOX* box) {
  box->xmin = box->ymin = box->xmax = box->ymax = -1;
}

bool s_bHoldsNoBox(const GL_BOUNDINGBOX& box) {
  return box.xmin == -1 || box.ymin == -1 || box.xmax == -1 || box.ymax == -1;
}

void s_vZeroCounters(GL_POLYFILL* pf) {
  pf->gtblnoedges = 0;
  pf->gtblfirstentry = 0;
  pf->atblnoedges = 0;
}

// Applies op(word) to the whole words of mask rows r0..r1 and word columns w0..w1, each
// range first limited to the mask.
template <typename Op>
void s_vForWords(const GL_POLYFILL* pf, UINT32* words, S64 r0, S64 r1, S64 w0, S64 w1, Op op) {
  const GL_POLYFILLCTX& ctx = pf->polyctx;
  r0 = std::max<S64>(r0, 0);
  r1 = std::min<S64>(r1, static_cast<S64>(ctx.scrdim.nrows) - 1);
  w0 = std::max<S64>(w0, 0);
  w1 = std::min<S64>(w1, static_cast<S64>(ctx.scrdim.rowsize) - 1);
  for (S64 r = r0; r <= r1; ++r) {
    UINT32* row = words + r * ctx.scrdim.rowsize;
    for (S64 w = w0; w <= w1; ++w) op(&row[w], r * ctx.scrdim.rowsize + w);
  }
}

// Inverts columns cl .. cr - 1 (cl < cr, inside the row) of one mask row, whole words
// between the partial first and last word.
void s_vXorSpan(UINT32* row, S64 cl, S64 cr) {
  const S64 wl = cl >> 5;
  const S64 wr = (cr - 1) >> 5;
  const U32 maskL = ~0u << (cl & 31);
  const U32 maskR = ~0u >> (31 - ((cr - 1) & 31));
  if (wl == wr) {
    row[wl] ^= maskL & maskR;
    return;
  }
  row[wl] ^= maskL;
  for (S64 w = wl + 1; w < wr; ++w) row[w] = ~row[w];
  row[wr] ^= maskR;
}

// Column of a crossing: (v + 512) / 1024, the division truncating toward zero.
inline S64 s_nColumn(S64 v) {
  return (v + 512) / 1024;
}

// The clipped span writers' common step: the pair's columns clipped to the mask (the right,
// exclusive end to width, so a clipped span reaches the last column). FALSE when the pair is
// skipped or nothing of it remains.
inline bool s_bClipPair(const GL_POLYFILL* pf, S64* cl, S64* cr) {
  const GL_BOUNDINGBOX& scr = pf->polyctx.scrbox;
  if (*cl > scr.xmax || *cr < scr.xmin) return false;
  *cl = std::max<S64>(*cl, scr.xmin);
  *cr = std::min<S64>(*cr, static_cast<S64>(scr.xmax) + 1);
  return *cl < *cr;
}

UINT32* s_pMaskRow(GL_POLYFILL* pf, S64 row) {
  return pf->polyctx.vsptr + row * pf->polyctx.scrdim.rowsize;
}

// Swaps two edges in all four arrays.
void s_vSwapEdges(GL_EDGESTABLE* e, SINT i, SINT j) {
  std::swap(e->ymin[i], e->ymin[j]);
  std::swap(e->ymax[i], e->ymax[j]);
  std::swap(e->xval[i], e->xval[j]);
  std::swap(e->invslope[i], e->invslope[j]);
}

// Sifting down in the heap of the first count edges, keyed by ymin: the larger child is the
// right one when left <= right; swap while the entry's key is smaller than that child's.
void gr_SortHeap(GL_EDGESTABLE* e, SINT count) {
  SINT i = 0;
  for (;;) {
    const SINT left = 2 * i + 1;
    const SINT right = left + 1;
    if (left >= count) return;
    SINT child = left;
    if (right < count && e->ymin[left] <= e->ymin[right]) child = right;
    if (!(e->ymin[i] < e->ymin[child])) return;
    s_vSwapEdges(e, i, child);
    i = child;
  }
}

// Sorts the first count edges by ymin, ascending, in place: a max-heap built by sifting each
// entry up, then the root swapped to the end and sifted down. FALSE when the checkpoint,
// called after every 64 extractions, asked to stop.
bool s_bSortEdges(GL_EDGESTABLE* e, SINT count, PL_CHECKPOINT_CALLBACK checkpoint) {
  for (SINT k = 1; k < count; ++k) {
    SINT i = k;
    while (i > 0) {
      const SINT parent = (i - 1) / 2;
      if (!(e->ymin[parent] < e->ymin[i])) break;
      s_vSwapEdges(e, parent, i);
      i = parent;
    }
  }
  SINT nExtracted = 0;
  for (SINT last = count - 1; last > 0; --last) {
    s_vSwapEdges(e, 0, last);
    gr_SortHeap(e, last);
    if (++nExtracted % kCheckpointSortStep == 0 && checkpoint != nullptr && checkpoint()) return false;
  }
  return true;
}

// Sorts the active edges (entries 0 .. count - 1) by xval. The list stays nearly sorted from
// row to row, so an insertion sort does little work.
void s_vSortActive(GL_EDGESTABLE* e, SINT count) {
  for (SINT i = 1; i < count; ++i) {
    const SINT ymax = e->ymax[i];
    const S64 xval = e->xval[i];
    const S64 slope = e->invslope[i];
    SINT j = i;
    while (j > 0 && e->xval[j - 1] > xval) {
      e->ymax[j] = e->ymax[j - 1];
      e->xval[j] = e->xval[j - 1];
      e->invslope[j] = e->invslope[j - 1];
      --j;
    }
    e->ymax[j] = ymax;
    e->xval[j] = xval;
    e->invslope[j] = slope;
  }
}

// Moves global edge g to the end of the active list, its crossing advanced by rows rows.
void s_vActivate(GL_POLYFILL* pf, SINT g, S64 rows) {
  GL_EDGESTABLE* e = &pf->edgestable;
  const SINT a = pf->atblnoedges++;
  e->ymax[a] = e->ymax[g];
  e->xval[a] = e->xval[g] + rows * e->invslope[g];
  e->invslope[a] = e->invslope[g];
}

// Paints the set bits of a mask (or inverse mask) inside box into the context.
ERRORCODE s_eDrawMask(GL_POLYFILL* pf, const UINT32* mask, const GL_BOUNDINGBOX& box, GR_CONTEXT* gc,
                      GL_COLOUR colour, PL_CHECKPOINT_CALLBACK checkpoint) {
  const GL_POLYFILLCTX& ctx = pf->polyctx;
  const GL_COLOUR saved = gc->colour;
  const ERRORCODE eColour = gr_SetColor(gc, static_cast<SINT>(colour));
  if (ENG_bIsError(eColour)) return eColour;
  void (*const pfnRun)(GR_CONTEXT*, SINT, SINT, SINT) = gc->ptrnattrib.status ? gf_HorLineWithPattern : gf_HorLine;

  // Rows and columns within the box, the context's clip rectangle, the mask and the context.
  const S64 r0 = std::max<S64>({gc->cliporig.py, box.ymin, 0});
  const S64 r1 = std::min<S64>({gc->cliplim.py, box.ymax, static_cast<S64>(ctx.pixdim.ph) - 1,
                                static_cast<S64>(gc->pixdim.ph) - 1});
  const S64 x0 = std::max<S64>({gc->cliporig.px, box.xmin, 0});
  const S64 x1 = std::min<S64>({gc->cliplim.px, box.xmax, static_cast<S64>(ctx.pixdim.pw) - 1,
                                static_cast<S64>(gc->pixdim.pw) - 1});
  const S64 w0 = x0 >> 5;
  const S64 w1 = x1 >> 5;
  const U32 firstMask = ~0u << (x0 & 31);
  const U32 lastMask = ~0u >> (31 - (x1 & 31));
  SINT nWords = 0;
  for (S64 r = r0; r <= r1 && x0 <= x1; ++r) {
    const UINT32* row = mask + r * ctx.scrdim.rowsize;
    S64 start = -1;  // first column of the open run
    auto emit = [&](S64 end) {
      pfnRun(gc, static_cast<SINT>(start), static_cast<SINT>(r), static_cast<SINT>(end - start + 1));
      start = -1;
    };
    for (S64 w = w0; w <= w1; ++w) {
      U32 m = row[w];
      if (w == w0) m &= firstMask;
      if (w == w1) m &= lastMask;
      const S64 base = w << 5;
      if (m == ~0u) {
        if (start < 0) start = base;  // a full word continues or starts a run
      } else if (m == 0) {
        if (start >= 0) emit(base - 1);
      } else {
        int bit = 0;
        while (bit < 32) {
          if (start < 0) {
            const U32 rest = m >> bit;
            if (rest == 0) break;
            bit += std::countr_zero(rest);
            start = base + bit;
          }
          const U32 clear = ~m >> bit;
          if (clear == 0) break;  // the run goes on into the next word
          bit += std::countr_zero(clear);
          emit(base + bit - 1);
        }
      }
      if (w == w1 && start >= 0) emit(x1);  // the row's last word ends its run
      if (++nWords % kCheckpointDrawStep == 0 && checkpoint != nullptr && checkpoint()) return GL_POLYFILL_CANCELLED;
    }
  }
  gc->colour = saved;
  return ENG_SUCCESS;
}

}  // namespace

ERRORCODE gr_PolyFillInit(GL_POLYFILL* pf, PIXELDIM size, VSCREENPTR mask) {
  GL_POLYFILLCTX& ctx = pf->polyctx;
  ctx.vsptr = mask;
  ctx.npix = 32;
  ctx.pixdim = size;
  ctx.scrbox.xmin = 0;
  ctx.scrbox.ymin = 0;
  ctx.scrbox.xmax = s_nSaturate(static_cast<S64>(size.pw) - 1);
  ctx.scrbox.ymax = s_nSaturate(static_cast<S64>(size.ph) - 1);
  ctx.scrdim.rowsize = size.pw > 0 ? static_cast<SINT>((static_cast<S64>(size.pw) + 31) / 32) : 0;
  ctx.scrdim.nrows = size.ph > 0 ? size.ph : 0;
  const S64 nBytes = static_cast<S64>(ctx.scrdim.nrows) * ctx.scrdim.rowsize * 4;
  ctx.nbytes = nBytes > static_cast<S64>(UINT32_MAX) ? UINT32_MAX : static_cast<UINT32>(nBytes);
  ctx.clipbox = ctx.scrbox;
  s_vZeroCounters(pf);
  if (!s_bUsable(pf)) {
    pf->status = GL_POLYFILL_SKIP;
    return GL_POLYFILL_NOTHING;
  }
  s_vForWords(pf, ctx.vsptr, 0, ctx.scrdim.nrows - 1, 0, ctx.scrdim.rowsize - 1, [](UINT32* w, S64) { *w = 0; });
  s_vNoBox(&ctx.clipbox);
  pf->status = GL_POLYFILL_SKIP;
  return ENG_SUCCESS;
}

ERRORCODE gr_PolyFillStart(GL_POLYFILL* pf, const GL_BOUNDINGBOX* box, SINT clearPrevious) {
  GL_POLYFILLCTX& ctx = pf->polyctx;
  s_vZeroCounters(pf);
  if (!s_bUsable(pf)) {
    pf->status = GL_POLYFILL_SKIP;
    s_vNoBox(&ctx.clipbox);
    return ENG_SUCCESS;
  }
  if (clearPrevious == 1 && !s_bHoldsNoBox(ctx.clipbox)) {
    const GL_BOUNDINGBOX& cb = ctx.clipbox;
    s_vForWords(pf, ctx.vsptr, cb.ymin, cb.ymax, cb.xmin / 32, cb.xmax / 32, [](UINT32* w, S64) { *w = 0; });
    s_vNoBox(&ctx.clipbox);
  }
  const GL_BOUNDINGBOX& scr = ctx.scrbox;
  if (box == nullptr) {
    pf->status = GL_POLYFILL_USECLIP;
    ctx.clipbox = GL_BOUNDINGBOX{scr.xmax, scr.ymax, scr.xmin, scr.ymin};  // inverted: scanning widens it
    return ENG_SUCCESS;
  }
  auto outcode = [&scr](SINT x, SINT y) {
    SINT code = y > scr.ymax ? 1 : (y < scr.ymin ? 2 : 0);
    code |= x > scr.xmax ? 4 : (x < scr.xmin ? 8 : 0);
    return code;
  };
  const SINT c0 = outcode(box->xmin, box->ymin);
  const SINT c1 = outcode(box->xmax, box->ymax);
  if (c0 == 0 && c1 == 0) {
    pf->status = GL_POLYFILL_NOCLIP;
    ctx.clipbox = *box;
  } else if ((c0 & c1) != 0) {
    pf->status = GL_POLYFILL_SKIP;
    s_vNoBox(&ctx.clipbox);
  } else {
    pf->status = GL_POLYFILL_CLIPPED;
    ctx.clipbox = GL_BOUNDINGBOX{std::max(box->xmin, scr.xmin), std::max(box->ymin, scr.ymin),
                                 std::min(box->xmax, scr.xmax), std::min(box->ymax, scr.ymax)};
  }
  return ENG_SUCCESS;
}

ERRORCODE gr_PolyFillAddVertices(GL_POLYFILL* pf, const PIXELPOS* vertices, SINT count) {
  if (static_cast<S64>(count) + pf->gtblnoedges >= GL_EDGESTABLE_SIZE) return GL_POLYFILL_TOO_MANY;
  if (count <= 1 || pf->status == GL_POLYFILL_SKIP || vertices == nullptr) return ENG_SUCCESS;
  GL_POLYFILLCTX& ctx = pf->polyctx;
  const S64 lastRow = static_cast<S64>(ctx.pixdim.ph) - 1;

  if (pf->status == GL_POLYFILL_NOCLIP) {
    // The scan writes without checks only while every vertex lies in the caller's box; one
    // outside it makes the polygon a clipped one whose box is built while scanning.
    const GL_BOUNDINGBOX& cb = ctx.clipbox;
    for (SINT i = 0; i < count; ++i) {
      const S64 row = lastRow - vertices[i].py;
      if (vertices[i].px < cb.xmin || vertices[i].px > cb.xmax || row < cb.ymin || row > cb.ymax) {
        pf->status = GL_POLYFILL_USECLIP;
        const GL_BOUNDINGBOX& scr = ctx.scrbox;
        ctx.clipbox = GL_BOUNDINGBOX{scr.xmax, scr.ymax, scr.xmin, scr.ymin};
        break;
      }
    }
  }

  GL_EDGESTABLE* e = &pf->edgestable;
  SINT n = pf->gtblnoedges;
  for (SINT i = 0; i + 1 < count; ++i) {
    const S64 rowA = lastRow - vertices[i].py;
    const S64 rowB = lastRow - vertices[i + 1].py;
    if (rowA == rowB) continue;
    const bool bAFirst = rowA < rowB;
    const S64 top = bAFirst ? rowA : rowB;
    const S64 bottom = bAFirst ? rowB : rowA;
    const S64 xTop = bAFirst ? vertices[i].px : vertices[i + 1].px;
    const S64 xBottom = bAFirst ? vertices[i + 1].px : vertices[i].px;
    e->ymin[n] = s_nSaturate(top);
    e->ymax[n] = s_nSaturate(bottom);
    e->xval[n] = xTop * 1024;
    e->invslope[n] = (xBottom - xTop) * 1024 / (bottom - top);
    ++n;
  }
  pf->gtblnoedges = n;
  return ENG_SUCCESS;
}

ERRORCODE gr_PolyFillProcess(GL_POLYFILL* pf, PL_CHECKPOINT_CALLBACK checkpoint) {
  if (pf->gtblnoedges <= 0 || pf->status == GL_POLYFILL_SKIP || !s_bUsable(pf)) {
    pf->gtblfirstentry = 0;
    pf->atblnoedges = 0;
    return GL_POLYFILL_NOTHING;
  }
  void (*pfnScan)(const S64*, SINT, SINT, GL_POLYFILL*) = gr_ScanLineAndBuildClipBox;
  if (pf->status == GL_POLYFILL_NOCLIP) pfnScan = gr_ScanLine;
  if (pf->status == GL_POLYFILL_CLIPPED) pfnScan = gr_ScanAndClipLine;
  const bool bClipped = pf->status != GL_POLYFILL_NOCLIP;

  GL_EDGESTABLE* e = &pf->edgestable;
  if (!s_bSortEdges(e, pf->gtblnoedges, checkpoint)) return GL_POLYFILL_CANCELLED;
  pf->gtblfirstentry = 0;
  pf->atblnoedges = 0;

  const S64 firstRow = pf->polyctx.scrbox.ymin;
  const S64 lastRow = pf->polyctx.scrbox.ymax;
  S64 y = e->ymin[0];
  if (bClipped && y < firstRow) {
    // Rows above the mask are not walked: an edge that starts above it enters at its first
    // row with its crossing advanced to that row; one that ends above it is left out.
    while (pf->gtblfirstentry < pf->gtblnoedges && e->ymin[pf->gtblfirstentry] < firstRow) {
      const SINT g = pf->gtblfirstentry++;
      if (e->ymax[g] > firstRow) s_vActivate(pf, g, firstRow - e->ymin[g]);
    }
    y = firstRow;
  }
  for (;;) {
    while (pf->gtblfirstentry < pf->gtblnoedges && e->ymin[pf->gtblfirstentry] == y) {
      s_vActivate(pf, pf->gtblfirstentry++, 0);
    }
    SINT kept = 0;
    for (SINT a = 0; a < pf->atblnoedges; ++a) {
      if (e->ymax[a] <= y) continue;
      e->ymax[kept] = e->ymax[a];
      e->xval[kept] = e->xval[a];
      e->invslope[kept] = e->invslope[a];
      ++kept;
    }
    pf->atblnoedges = kept;
    s_vSortActive(e, kept);
    pfnScan(e->xval, kept, static_cast<SINT>(y), pf);
    for (SINT a = 0; a < kept; ++a) e->xval[a] += e->invslope[a];
    if (checkpoint != nullptr && checkpoint()) return GL_POLYFILL_CANCELLED;

    const bool bGlobalLeft = pf->gtblfirstentry < pf->gtblnoedges;
    if (pf->atblnoedges == 0 && !bGlobalLeft) break;
    ++y;
    // Rows without an active edge write nothing: go straight to the next edge's first row.
    if (pf->atblnoedges == 0) y = std::max<S64>(y, e->ymin[pf->gtblfirstentry]);
    if (bClipped && y > lastRow) break;
  }
  s_vZeroCounters(pf);
  return ENG_SUCCESS;
}

void gr_ScanLine(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf) {
  UINT32* words = s_pMaskRow(pf, row);
  for (SINT i = 0; i + 1 < count; i += 2) {
    const S64 cl = s_nColumn(crossings[i]);
    const S64 cr = s_nColumn(crossings[i + 1]);
    if (cl < cr) s_vXorSpan(words, cl, cr);
  }
}

void gr_ScanAndClipLine(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf) {
  const GL_BOUNDINGBOX& scr = pf->polyctx.scrbox;
  if (row < scr.ymin || row > scr.ymax) return;
  UINT32* words = s_pMaskRow(pf, row);
  for (SINT i = 0; i + 1 < count; i += 2) {
    S64 cl = s_nColumn(crossings[i]);
    S64 cr = s_nColumn(crossings[i + 1]);
    if (s_bClipPair(pf, &cl, &cr)) s_vXorSpan(words, cl, cr);
  }
}

void gr_ScanLineAndBuildClipBox(const S64* crossings, SINT count, SINT row, GL_POLYFILL* pf) {
  const GL_BOUNDINGBOX& scr = pf->polyctx.scrbox;
  if (row < scr.ymin || row > scr.ymax) return;
  GL_BOUNDINGBOX& cb = pf->polyctx.clipbox;
  cb.ymin = std::min(cb.ymin, row);
  cb.ymax = std::max(cb.ymax, row);
  UINT32* words = s_pMaskRow(pf, row);
  for (SINT i = 0; i + 1 < count; i += 2) {
    S64 cl = s_nColumn(crossings[i]);
    S64 cr = s_nColumn(crossings[i + 1]);
    if (!s_bClipPair(pf, &cl, &cr)) continue;
    s_vXorSpan(words, cl, cr);
    // The box holds the columns written: cl .. cr - 1.
    cb.xmin = std::min(cb.xmin, static_cast<SINT>(cl));
    cb.xmax = std::max(cb.xmax, static_cast<SINT>(cr - 1));
  }
}

ERRORCODE gr_PolyFillDraw(GL_POLYFILL* pf, GR_CONTEXT* gc, GL_COLOUR colour, PL_CHECKPOINT_CALLBACK checkpoint) {
  const GL_BOUNDINGBOX& cb = pf->polyctx.clipbox;
  if (pf->status == GL_POLYFILL_SKIP || !s_bUsable(pf)) return GL_POLYFILL_NOTHING;
  if (pf->status == GL_POLYFILL_USECLIP && (cb.xmax < cb.xmin || cb.ymax < cb.ymin)) return GL_POLYFILL_NOTHING;
  return s_eDrawMask(pf, pf->polyctx.vsptr, cb, gc, colour, checkpoint);
}

ERRORCODE gr_PolyFillClearInverseMask(GL_POLYFILL* pf) {
  if (pf->inversefillmask == nullptr || !s_bUsable(pf)) return ENG_SUCCESS;
  const GL_POLYFILLCTX& ctx = pf->polyctx;
  s_vForWords(pf, pf->inversefillmask, ctx.scrbox.ymin, ctx.scrbox.ymax, ctx.scrbox.xmin / 32, ctx.scrbox.xmax / 32,
              [](UINT32* w, S64) { *w = ~0u; });
  return ENG_SUCCESS;
}

ERRORCODE gr_PolyFillAddToInverseMask(GL_POLYFILL* pf) {
  if (pf->inversefillmask == nullptr || !s_bUsable(pf) || pf->status == GL_POLYFILL_SKIP) return ENG_SUCCESS;
  const GL_POLYFILLCTX& ctx = pf->polyctx;
  const GL_BOUNDINGBOX& cb = ctx.clipbox;
  if (cb.xmax < cb.xmin || cb.ymax < cb.ymin) return ENG_SUCCESS;
  const UINT32* mask = ctx.vsptr;
  s_vForWords(pf, pf->inversefillmask, cb.ymin, cb.ymax, std::max(cb.xmin, 0) / 32, cb.xmax / 32,
              [mask](UINT32* w, S64 index) { *w &= ~mask[index]; });
  return ENG_SUCCESS;
}

ERRORCODE gr_PolyFillDrawInverseMask(GL_POLYFILL* pf, GR_CONTEXT* gc, GL_COLOUR colour,
                                     PL_CHECKPOINT_CALLBACK checkpoint) {
  if (pf->inversefillmask == nullptr) return ENG_SUCCESS;
  const GL_BOUNDINGBOX& scr = pf->polyctx.scrbox;
  if (!s_bUsable(pf) || scr.xmax < scr.xmin || scr.ymax < scr.ymin) return GL_POLYFILL_NOTHING;
  return s_eDrawMask(pf, pf->inversefillmask, scr, gc, colour, checkpoint);
}
