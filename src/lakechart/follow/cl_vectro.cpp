// Contour-follow contexts: creation, copies, release, the painted context and the track
// handed to the navigation task.
#include "lakechart/follow/cl_vectro.h"

#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/card/cl_heap.h"

// Manages the life of contour-follow contexts and gives access to their results. NewVectro and
// CloneVectro allocate a context and enter it in the active list; QSVVectroClear takes it out of
// the list and the painting and frees it with its buffers. The two enable operations choose the
// context to paint and raise VectroPaintChanges, which marks an earlier image as outdated. The
// pointer forms of the track getters return the context's own buffers, valid only until it is
// cleared, and the copying forms are built on them.
VECTRO* activeVectros[VECTRO_MAX_ACTIVE];
int numActiveVectros;
VECTRO* VectroCreateSelectionImage;
U32 VectroPaintChanges;
int ipOpt1Time, ipOpt3Time, ipcptime, ipOffTime, ipTrkTime, ipdeptime, iptltime;

void VectroResetTimers(void) { ipOpt1Time = ipOpt3Time = ipcptime = ipOffTime = ipTrkTime = ipdeptime = iptltime = 0; }

namespace {

// When the list is full the context is simply not entered; it stays usable, and clearing it later
// finds nothing to remove.
void s_vAddActive(VECTRO* v) {
  if (numActiveVectros < VECTRO_MAX_ACTIVE) activeVectros[numActiveVectros++] = v;
}

// Fills the gap with the last entry, so the list stays dense but does not keep its order: removing
// A from A, B, C leaves C, B.
void s_vRemoveActive(const VECTRO* v) {
  for (int i = 0; i < numActiveVectros; i++) {
    if (activeVectros[i] == v) {
      activeVectros[i] = activeVectros[numActiveVectros - 1];
      activeVectros[--numActiveVectros] = nullptr;
      return;
    }
  }
}

// The library's free refuses null.
void s_vFree(void* p) {
  if (p != nullptr) cl_free(p);
}

// The pointers are reset after the release, so a second call on the same context frees nothing.
void s_vFreeBuffers(VECTRO* v) {
  s_vFree(v->pixels);
  s_vFree(v->source);
  s_vFree(v->offsetTrack);
  s_vFree(v->track);
  s_vFree(v->rawDepths);
  s_vFree(v->depths);
  v->pixels = nullptr;
  v->source = v->offsetTrack = nullptr;
  v->track = nullptr;
  v->rawDepths = v->depths = nullptr;
}

int s_nClampWidth(int width) { return width < 0 ? 0 : width > VECTRO_MAX_WIDTH ? VECTRO_MAX_WIDTH : width; }

}  // namespace

VECTRO* NewVectro(void) {
  auto* v = static_cast<VECTRO*>(cl_trymalloc(sizeof(VECTRO)));
  if (v == nullptr) return nullptr;
  // Zeroing comes before the pixel list is requested, so all other buffers start as null and all
  // counts as 0.
  std::memset(v, 0, sizeof(VECTRO));
  v->pixels = static_cast<VECTRO_PIXEL*>(cl_trymalloc(VECTRO_PIXEL_CAPACITY * sizeof(VECTRO_PIXEL)));
  if (v->pixels == nullptr) {
    cl_free(v);
    return nullptr;
  }
  v->pixelCapacity = VECTRO_PIXEL_CAPACITY;
  s_vAddActive(v);
  return v;
}

VECTRO* CloneVectro(const VECTRO* context) {
  if (context == nullptr) return nullptr;
  auto* v = static_cast<VECTRO*>(cl_trymalloc(sizeof(VECTRO)));
  if (v == nullptr) return nullptr;
  std::memcpy(v, context, sizeof(VECTRO));
  // The struct copy has just duplicated the original's buffer addresses. They must be dropped
  // before anything can fail, or the cleanup below would free buffers that belong to the original.
  v->pixels = nullptr;
  v->source = v->offsetTrack = nullptr;
  v->track = nullptr;
  v->rawDepths = v->depths = nullptr;
  // These counts described buffers that the copy does not take over.
  v->trackCount = v->nOffset = 0;
  const int capacity = context->pixelCapacity > 0 ? context->pixelCapacity : VECTRO_PIXEL_CAPACITY;
  v->pixelCapacity = capacity;
  v->pixels = static_cast<VECTRO_PIXEL*>(cl_trymalloc(static_cast<size_t>(capacity) * sizeof(VECTRO_PIXEL)));
  bool ok = v->pixels != nullptr;
  if (ok) {
    // A count that does not fit the list is treated as empty rather than used as a copy length.
    if (v->pixelCount < 0 || v->pixelCount > capacity) v->pixelCount = 0;
    if (context->pixels != nullptr && v->pixelCount > 0)
      std::memcpy(v->pixels, context->pixels, static_cast<size_t>(v->pixelCount) * sizeof(VECTRO_PIXEL));
  }
  // The copy owns its source track: the two contexts are cleared independently.
  if (ok && context->source != nullptr && context->maxPoints > 0) {
    // Sized for maxPoints, the full room of a source track, although only the nSource points in
    // use are copied.
    v->source = static_cast<DPOINT*>(cl_trymalloc(static_cast<size_t>(context->maxPoints) * sizeof(DPOINT)));
    ok = v->source != nullptr;
    if (ok) {
      if (v->nSource < 0 || v->nSource > context->maxPoints) v->nSource = 0;
      std::memcpy(v->source, context->source, static_cast<size_t>(v->nSource) * sizeof(DPOINT));
    }
  } else {
    v->nSource = 0;
  }
  // The copy is not on the active list yet, so releasing its buffers and the struct is enough.
  if (!ok) {
    s_vFreeBuffers(v);
    cl_free(v);
    return nullptr;
  }
  s_vAddActive(v);
  return v;
}

void QSVVectroClear(void* context) {
  auto* v = static_cast<VECTRO*>(context);
  if (v == nullptr) return;
  // A context about to be freed must not stay selected for painting; the raised counter tells the
  // render that its kept image no longer applies.
  if (VectroCreateSelectionImage == v) {
    VectroCreateSelectionImage = nullptr;
    VectroPaintChanges++;
  }
  s_vFreeBuffers(v);
  s_vRemoveActive(v);
  cl_free(v);
}

int QSVVectroEnableSelectionImageSF(void* context, const U8* colour1, const U8* colour2, int width, int dashed) {
  auto* v = static_cast<VECTRO*>(context);
  if (v == nullptr) return 0;
  v->command = VECTRO_SHOW_DIRECTIONS;
  // A null colour leaves the context's present colour in place.
  if (colour1 != nullptr) std::memcpy(v->colour[0], colour1, 4);
  if (colour2 != nullptr) std::memcpy(v->colour[1], colour2, 4);
  v->lineWidth = s_nClampWidth(width);
  v->dashed = dashed != 0;
  VectroCreateSelectionImage = v;
  VectroPaintChanges++;
  // Only the list is emptied. The contexts are not freed, and whoever holds them must still clear
  // them.
  for (int i = 0; i < numActiveVectros; i++) activeVectros[i] = nullptr;
  numActiveVectros = 0;
  return 1;
}

void QSVVectroEnableSelectionImage(void* context, const U8* colour1, const U8* colour2, int width, int dashed) {
  (void)QSVVectroEnableSelectionImageSF(context, colour1, colour2, width, dashed);
}

// A null context is accepted here and selects nothing for painting. The change counter rises in
// either case.
void QSVVectroEnableSelectedContourHighlight(void* context, U32 colour, int width) {
  auto* v = static_cast<VECTRO*>(context);
  if (v != nullptr) {
    v->command = VECTRO_HIGHLIGHT;
    v->highlightOn = 1;
    // The lowest byte comes first: 0x00112233 is stored as 0x33, 0x22, 0x11, 0x00.
    for (int i = 0; i < 4; i++) v->colour[0][i] = static_cast<U8>(colour >> (8 * i));
    v->lineWidth = s_nClampWidth(width);
  }
  VectroCreateSelectionImage = v;
  VectroPaintChanges++;
}

const S32* GetFTCTrack(void* context, int* count) {
  auto* v = static_cast<VECTRO*>(context);
  if (v == nullptr || v->track == nullptr || v->trackCount <= 0) {
    if (count != nullptr) *count = 0;
    return nullptr;
  }
  if (count != nullptr) *count = v->trackCount;
  return v->track;
}

// Recomputes the whole depth buffer from rawDepths on every call, so a changed lake level takes
// effect without a new track request. The values in a pointer obtained earlier change with it.
const int* GetFTCTrackDepths(void* context, int* count) {
  auto* v = static_cast<VECTRO*>(context);
  // Cleared first so that the early return reports no entries.
  if (count != nullptr) *count = 0;
  if (v == nullptr || v->rawDepths == nullptr || v->depths == nullptr || v->trackCount <= 0) return nullptr;
  for (int i = 0; i < v->trackCount; i++) {
    // The offset is in feet and the raw depths in tenths: raw 125 with an offset of -2 gives 105,
    // and with -15 it gives -25, which is stored as 0.
    const long d = static_cast<long>(v->rawDepths[i]) + static_cast<long>(DepthOffset) * 10;
    v->depths[i] = d < 0 ? 0 : d > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(d);
  }
  if (count != nullptr) *count = v->trackCount;
  return v->depths;
}

int GetFTCTrack(void* context, POINT* points, int capacity) {
  int n = 0;
  const S32* track = GetFTCTrack(context, &n);
  if (track == nullptr || points == nullptr || capacity <= 0) return 0;
  if (n > capacity) n = capacity;
  // The track holds latitude before longitude, while a POINT takes longitude as x, hence the
  // swapped indices.
  for (int i = 0; i < n; i++) points[i] = POINT{track[2 * i + 1], track[2 * i]};
  return n;
}

int GetFTCTrackDepths(void* context, int* depths, int capacity) {
  int n = 0;
  const int* d = GetFTCTrackDepths(context, &n);
  if (d == nullptr || depths == nullptr || capacity <= 0) return 0;
  if (n > capacity) n = capacity;
  std::memcpy(depths, d, static_cast<size_t>(n) * sizeof(int));
  return n;
}

int IsFTCTrackContinuous(void* context) {
  const auto* v = static_cast<const VECTRO*>(context);
  return v != nullptr ? v->continuous : 0;
}

// Stops at the first valid grid of 0.5 or finer, so it relies on the grids being ordered from
// coarse to fine. With scales 0.6 and 0.3 the differences are 0.1 and 0.2, so 0.6 is chosen; with
// 0.8 and 0.3 they are 0.3 and 0.2, so 0.3 is.
double VectroPickScale(void) {
  const int n = NumGrids < 0 ? 0 : NumGrids > CL_MAX_GRIDS ? CL_MAX_GRIDS : NumGrids;
  int previous = -1;
  for (int i = 0; i < n; i++) {
    if (!GridDefsValid[i]) continue;
    const double scale = GridDefs[i].MetersPerPixel;
    if (scale <= 0.5) {
      // No coarser grid exists to compare with; the result is 0.5 itself even if this grid is
      // finer.
      if (previous < 0) return 0.5;
      const double before = GridDefs[previous].MetersPerPixel;
      return before - 0.5 < 0.5 - scale ? before : scale;
    }
    // Skipped grids do not reach this line, so previous always refers to a valid grid.
    previous = i;
  }
  return previous >= 0 ? GridDefs[previous].MetersPerPixel : 0.0;
}

int IsFTCCompatible(void) { return isFTCChip != 0; }
