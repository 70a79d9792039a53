// One-pass chain clipper. Each stage keeps the previous point it saw; a point entering a
// stage first yields the crossing of the edge from that previous point with the stage's limit
// line (when the edge crosses it strictly), then the point itself when it is inside. The
// bottom stage hands its points to the emit step, which drops a point equal to the last one
// kept. The output goes through a 128-vertex list; what does not fit is spilled to the
// caller's array (U_POLY_nClip) or handed to the filler in batches (U_POLY_eClipSegment), so
// no chain length writes past either.
#include "board/navmath/u_poly.h"

#include <atomic>
#include <vector>

#include "base/dd_util.h"

namespace {

typedef struct {
  S32 count;
  PIXELPOS point[U_POLY_BATCH_VERTICES];
} VERTEX_LIST;

typedef enum {
  POLY_SINK_ARRAY = 0,  // keep everything: spill beyond the list into a growing buffer
  POLY_SINK_FILLER = 1,  // hand full lists to the filler
} POLY_SINK;

typedef struct {
  VERTEX_LIST vlResult;
  SINT nLeft, nXPrevLeft, nYPrevLeft;
  SINT nRight, nXPrevRight, nYPrevRight;
  SINT nTop, nXPrevTop, nYPrevTop;
  SINT nBottom, nXPrevBottom, nYPrevBottom;
  // Where the output goes.
  POLY_SINK eSink;
  std::vector<PIXELPOS>* pSpill;  // array sink: every vertex after the list's 128
  GL_POLYFILL* pFiller;          // filler sink
  ERRORCODE eResult;             // filler sink: result of the last batch
  bool bStopped;                 // filler sink: a batch failed, nothing more is added
  U32 u32Total;                  // vertices kept so far
  PIXELPOS ptLast;               // the last vertex kept
} POLY_CLIP_CONTEXT;

std::atomic<U_POLY_ADD_VERTICES> s_pfnAddVertices{nullptr};

ERRORCODE s_eAddVertices(GL_POLYFILL* pf, const PIXELPOS* vertices, SINT count) {
  U_POLY_ADD_VERTICES pfnAdd = s_pfnAddVertices.load();
  return pfnAdd != nullptr ? pfnAdd(pf, vertices, count) : gr_PolyFillAddVertices(pf, vertices, count);
}

inline SINT s_nMax(SINT a, SINT b) { return a > b ? a : b; }
inline SINT s_nMin(SINT a, SINT b) { return a < b ? a : b; }

// The other coordinate where the edge from P to Q meets the limit line "own = limit":
// qOther + (limit - qOwn)(pOther - qOther) / (pOwn - qOwn), truncating. Called for strict
// crossings only, so the divisor is not 0 and the result lies between qOther and pOther.
SINT s_nCrossing(SINT limit, SINT qOwn, SINT qOther, SINT pOwn, SINT pOther) {
  S64 a = static_cast<S64>(limit) - qOwn;
  S64 b = static_cast<S64>(pOther) - qOther;
  S64 d = static_cast<S64>(pOwn) - qOwn;
  S64 q;
  if (a > INT32_MIN && a <= INT32_MAX && b > INT32_MIN && b <= INT32_MAX) {
    q = (a * b) / d;
  } else {
    q = static_cast<S64>((static_cast<__int128>(a) * b) / d);
  }
  return static_cast<SINT>(qOther + q);
}

// Strict crossing: one end on each side of the limit, neither on it.
inline bool s_bCrosses(SINT pOwn, SINT qOwn, SINT limit) {
  return (pOwn < limit && qOwn > limit) || (pOwn > limit && qOwn < limit);
}

void s_vFlushBatch(POLY_CLIP_CONTEXT* pCtx) {
  if (!pCtx->bStopped) {
    pCtx->eResult = s_eAddVertices(pCtx->pFiller, pCtx->vlResult.point, pCtx->vlResult.count);
    if (ENG_bIsError(pCtx->eResult)) pCtx->bStopped = true;
  }
}

void U_POLY_vEmit(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  if (pCtx->u32Total > 0 && pCtx->ptLast.px == x && pCtx->ptLast.py == y) return;
  PIXELPOS pt = {x, y};
  pCtx->ptLast = pt;
  pCtx->u32Total++;
  VERTEX_LIST* pList = &pCtx->vlResult;
  if (pList->count == U_POLY_BATCH_VERTICES) {
    if (pCtx->eSink == POLY_SINK_ARRAY) {
      pCtx->pSpill->push_back(pt);
      return;
    }
    // The batch is full and the chain goes on: hand it over and start the next batch with
    // its last vertex, so the filler sees the edge between the two.
    s_vFlushBatch(pCtx);
    pList->point[0] = pList->point[U_POLY_BATCH_VERTICES - 1];
    pList->count = 1;
  }
  pList->point[pList->count++] = pt;
}

void U_POLY_vClipBottom(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nBottom;
  if (s_bCrosses(pCtx->nYPrevBottom, y, limit)) {
    U_POLY_vEmit(pCtx, s_nCrossing(limit, y, x, pCtx->nYPrevBottom, pCtx->nXPrevBottom), limit);
  }
  if (y >= limit) U_POLY_vEmit(pCtx, x, y);
  pCtx->nXPrevBottom = x;
  pCtx->nYPrevBottom = y;
}

void U_POLY_vClipTop(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nTop;
  if (s_bCrosses(pCtx->nYPrevTop, y, limit)) {
    U_POLY_vClipBottom(pCtx, s_nCrossing(limit, y, x, pCtx->nYPrevTop, pCtx->nXPrevTop), limit);
  }
  if (y <= limit) U_POLY_vClipBottom(pCtx, x, y);
  pCtx->nXPrevTop = x;
  pCtx->nYPrevTop = y;
}

void U_POLY_vClipRight(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nRight;
  if (s_bCrosses(pCtx->nXPrevRight, x, limit)) {
    U_POLY_vClipTop(pCtx, limit, s_nCrossing(limit, x, y, pCtx->nXPrevRight, pCtx->nYPrevRight));
  }
  if (x <= limit) U_POLY_vClipTop(pCtx, x, y);
  pCtx->nXPrevRight = x;
  pCtx->nYPrevRight = y;
}

void U_POLY_vClipLeft(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nLeft;
  if (s_bCrosses(pCtx->nXPrevLeft, x, limit)) {
    U_POLY_vClipRight(pCtx, limit, s_nCrossing(limit, x, y, pCtx->nXPrevLeft, pCtx->nYPrevLeft));
  }
  if (x >= limit) U_POLY_vClipRight(pCtx, x, y);
  pCtx->nXPrevLeft = x;
  pCtx->nYPrevLeft = y;
}

// The first vertex: each stage takes it, limited to the sides before it, as its previous
// point; the result starts with it limited into the box.
void U_POLY_vFirstClipBottom(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  pCtx->nXPrevBottom = x;
  pCtx->nYPrevBottom = y;
  U_POLY_vEmit(pCtx, x, s_nMax(y, pCtx->nBottom));
}

void U_POLY_vFirstClipTop(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  pCtx->nXPrevTop = x;
  pCtx->nYPrevTop = y;
  U_POLY_vFirstClipBottom(pCtx, x, s_nMin(y, pCtx->nTop));
}

void U_POLY_vFirstClipRight(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  pCtx->nXPrevRight = x;
  pCtx->nYPrevRight = y;
  U_POLY_vFirstClipTop(pCtx, s_nMin(x, pCtx->nRight), y);
}

void U_POLY_vFirstClipLeft(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  pCtx->nXPrevLeft = x;
  pCtx->nYPrevLeft = y;
  U_POLY_vFirstClipRight(pCtx, s_nMax(x, pCtx->nLeft), y);
}

// The last vertex: each stage clips the edge into it, then passes it on limited to its side
// whether it is inside or not.
void U_POLY_vLastClipBottom(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nBottom;
  if (s_bCrosses(pCtx->nYPrevBottom, y, limit)) {
    U_POLY_vEmit(pCtx, s_nCrossing(limit, y, x, pCtx->nYPrevBottom, pCtx->nXPrevBottom), limit);
  }
  U_POLY_vEmit(pCtx, x, s_nMax(y, limit));
}

void U_POLY_vLastClipTop(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nTop;
  if (s_bCrosses(pCtx->nYPrevTop, y, limit)) {
    U_POLY_vClipBottom(pCtx, s_nCrossing(limit, y, x, pCtx->nYPrevTop, pCtx->nXPrevTop), limit);
  }
  U_POLY_vLastClipBottom(pCtx, x, s_nMin(y, limit));
}

void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nRight;
  if (s_bCrosses(pCtx->nXPrevRight, x, limit)) {
    U_POLY_vClipTop(pCtx, limit, s_nCrossing(limit, x, y, pCtx->nXPrevRight, pCtx->nYPrevRight));
  }
  U_POLY_vLastClipTop(pCtx, s_nMin(x, limit), y);
}

void U_POLY_vLastClipLeft(POLY_CLIP_CONTEXT* pCtx, SINT x, SINT y) {
  SINT limit = pCtx->nLeft;
  if (s_bCrosses(pCtx->nXPrevLeft, x, limit)) {
    U_POLY_vClipRight(pCtx, limit, s_nCrossing(limit, x, y, pCtx->nXPrevLeft, pCtx->nYPrevLeft));
  }
  U_POLY_vLastClipRight(pCtx, s_nMax(x, limit), y);
}

// Runs the whole chain through the stages.
void s_vRun(POLY_CLIP_CONTEXT* pCtx, const SINT* pzzVertices, SINT izzNoVertices) {
  pCtx->vlResult.count = 0;
  pCtx->u32Total = 0;
  U_POLY_vFirstClipLeft(pCtx, pzzVertices[0], pzzVertices[1]);
  for (SINT i = 1; i < izzNoVertices - 1; i++) {
    U_POLY_vClipLeft(pCtx, pzzVertices[2 * i], pzzVertices[2 * i + 1]);
  }
  SINT last = izzNoVertices - 1;
  U_POLY_vLastClipLeft(pCtx, pzzVertices[2 * last], pzzVertices[2 * last + 1]);
}

void s_vSetBox(POLY_CLIP_CONTEXT* pCtx, SINT nLeft, SINT nRight, SINT nTop, SINT nBottom) {
  pCtx->nLeft = nLeft;
  pCtx->nRight = nRight;
  pCtx->nTop = nTop;
  pCtx->nBottom = nBottom;
}

}  // namespace

SINT U_POLY_nClip(SINT nLeft, SINT nRight, SINT nTop, SINT nBottom, SINT* pzzVertices,
                  const SINT izzNoVertices, const SINT izzCapacity) {
  if (izzNoVertices <= 0) return 0;
  std::vector<PIXELPOS> spill;
  POLY_CLIP_CONTEXT ctx;
  s_vSetBox(&ctx, nLeft, nRight, nTop, nBottom);
  ctx.eSink = POLY_SINK_ARRAY;
  ctx.pSpill = &spill;
  ctx.pFiller = nullptr;
  ctx.eResult = ENG_SUCCESS;
  ctx.bStopped = false;
  s_vRun(&ctx, pzzVertices, izzNoVertices);
  if (ctx.u32Total < 2 || izzCapacity < 0 || ctx.u32Total > static_cast<U32>(izzCapacity)) return 0;
  static_assert(sizeof(PIXELPOS) == 2 * sizeof(SINT));
  DD_UTIL_Memcpy(pzzVertices, ctx.vlResult.point, static_cast<U32>(ctx.vlResult.count * sizeof(PIXELPOS)));
  if (!spill.empty()) {
    DD_UTIL_Memcpy(pzzVertices + 2 * ctx.vlResult.count, spill.data(),
                   static_cast<U32>(spill.size() * sizeof(PIXELPOS)));
  }
  return static_cast<SINT>(ctx.u32Total);
}

ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR pzzPolyFill, SINT* pzzVertices, const SINT izzNoVertices) {
  if (izzNoVertices <= 0) return ENG_SUCCESS;
  const GL_BOUNDINGBOX& box = pzzPolyFill->polyctx.scrbox;
  POLY_CLIP_CONTEXT ctx;
  s_vSetBox(&ctx, box.xmin, box.xmax, box.ymax, box.ymin);
  ctx.eSink = POLY_SINK_FILLER;
  ctx.pSpill = nullptr;
  ctx.pFiller = pzzPolyFill;
  ctx.eResult = ENG_SUCCESS;
  ctx.bStopped = false;
  s_vRun(&ctx, pzzVertices, izzNoVertices);
  if (ctx.u32Total < 2) return ENG_SUCCESS;
  s_vFlushBatch(&ctx);
  return ctx.eResult;
}

void U_POLY_vSetAddVertices(U_POLY_ADD_VERTICES pfnAdd) { s_pfnAddVertices.store(pfnAdd); }
