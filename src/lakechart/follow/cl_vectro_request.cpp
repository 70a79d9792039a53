// The contour pick and the track requests.
#include "lakechart/follow/cl_vectro_request.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/follow/cl_vectro_walk.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/objects/cl_pick.h"

namespace {

// The lake level forced to 0 while a pick or a trace reads depths.
class NoDepthOffset {
 public:
  // Saves the global lake level and zeroes it until the end of the enclosing scope, whichever way
  // that is left. GetFTCTrackDepths adds the level later, so depths read with it in force would
  // count it twice.
  NoDepthOffset() : m_saved(DepthOffset) { DepthOffset = 0; }
  ~NoDepthOffset() { DepthOffset = m_saved; }
  // A copy would restore the saved level a second time, at the end of its own life.
  NoDepthOffset(const NoDepthOffset&) = delete;
  NoDepthOffset& operator=(const NoDepthOffset&) = delete;

 private:
  int m_saved;
};

// World position (UTM of the card's zone) of a latitude/longitude; false when it has none.
bool s_bToWorld(double latitude, double longitude, DPOINT* p) {
  // The limits are those of UTM, 84 degrees north to 80 degrees south: 83 passes, -82 is refused.
  // Zone 0 means there is no card zone to convert into.
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 84.0 ||
      latitude < -80.0 || std::fabs(longitude) > 180.0 || UTMZone == 0)
    return false;
  double n = 0, e = 0;
  int zoneOfPoint = 0;
  Convert_Geodetic_To_UTM(latitude, longitude, UTMZone, &zoneOfPoint, 0, &e, &n, QsvYv_lGetUtmZoneHemisphere());
  if (!std::isfinite(n) || !std::isfinite(e)) return false;
  *p = DPOINT{std::trunc(e), std::trunc(n)};
  return true;
}

void s_vFree(void* p) {
  if (p != nullptr) cl_free(p);
}

// Steps 1 to 5 of a request on the traced (or copied) polyline of v.
bool s_bBuildTrack(VECTRO* v, int wantDepths) {
  // The offset context borrows v's source and starts with a null track, so there is no previous
  // track to free.
  CL_OFFSET_TRACK o{v->source, v->nSource, v->offset, v->knotWindow, v->smoothing, nullptr, 0};
  U32 t0 = GetClockTicks();
  const bool offsetOk = OffsetTrackPoints(&o);
  ipOffTime += static_cast<int>(GetClockTicks() - t0);
  if (!offsetOk || o.track == nullptr || o.nTrack < 1) {
    // Here the track still belongs to the local context and must be freed by hand. Once it is
    // stored in v, later failures just return false and the caller's QSVVectroClear releases
    // everything.
    s_vFree(o.track);
    return false;
  }
  v->offsetTrack = o.track;
  v->nOffset = o.nTrack;
  const int wanted = v->maxPoints > 0 ? v->maxPoints : v->nOffset;
  t0 = GetClockTicks();
  const int n = ReSampleToOriginalSpacing(v->nOffset, &v->offsetTrack, wanted);
  // A result of 0 means that the array was left as it was, so the old count still describes it.
  v->nOffset = n > 0 ? n : v->nOffset;
  const int count = v->nOffset;
  // Two values for each point, latitude and longitude.
  v->track = static_cast<S32*>(cl_trymalloc(static_cast<size_t>(count) * 2 * sizeof(S32)));
  if (v->track == nullptr) return false;
  if (wantDepths) {
    v->rawDepths = static_cast<int*>(cl_trymalloc(static_cast<size_t>(count) * sizeof(int)));
    v->depths = static_cast<int*>(cl_trymalloc(static_cast<size_t>(count) * sizeof(int)));
    if (v->rawDepths == nullptr || v->depths == nullptr) return false;
    NoDepthOffset level;
    const U32 d0 = GetClockTicks();
    // Stored in tenths of feet with the rest cut off: 12.37 becomes 123.
    for (int i = 0; i < count; i++) v->rawDepths[i] = static_cast<int>(GetDepthAtPoint(v->offsetTrack[i]) * 10);
    const int dt = static_cast<int>(GetClockTicks() - d0);
    ipdeptime += dt;
    // Moving the start forward takes the depth time out of the track time: start 100, depths 30,
    // end 200 gives 200 - 130 = 70.
    t0 += static_cast<U32>(dt);  // the depths are not the track's time
  }
  for (int i = 0; i < count; i++) {
    // The conversion overwrites its argument, so it works on a copy; afterwards x is the longitude
    // and y the latitude.
    DPOINT p = v->offsetTrack[i];
    ConvertUTMtoLatLon(&p, UTMZone, QsvYv_lGetUtmZoneHemisphere());
    v->track[2 * i] = static_cast<S32>(p.y * 1e6);
    v->track[2 * i + 1] = static_cast<S32>(p.x * 1e6);
  }
  // Set only after every pair is written. Until then the count is 0 and the getters report no
  // track.
  v->trackCount = count;
  ipTrkTime += static_cast<int>(GetClockTicks() - t0);
  cl_free(v->offsetTrack);
  v->offsetTrack = nullptr;
  v->nOffset = 0;
  return true;
}

// The source point nearest to p; the start and reference of a re-trace from it.
void s_vRetraceStart(const VECTRO* v, const DPOINT& p, DPOINT* start, DPOINT* reference) {
  int best = 0;
  double bestDistance = -1;
  for (int i = 0; i < v->nSource; i++) {
    const double d = distpd(&v->source[i], &p);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  // The last point has no following segment, so the one before it gives the direction: with 5
  // points and best = 4, from is 3 and the segment runs from 3 to 4. A single point gives from =
  // -1, and both ends then fall back to index 0.
  const int from = best + 1 < v->nSource ? best : best - 1;
  const DPOINT& a = v->source[from < 0 ? 0 : from];
  const DPOINT& b = v->source[from < 0 ? 0 : from + 1 < v->nSource ? from + 1 : from];
  // A grid scale that is not positive is replaced by 1, so the reference never coincides with the
  // start through a zero distance.
  const double ahead = 4.0 * (GridDefs[v->grid].MetersPerPixel > 0 ? GridDefs[v->grid].MetersPerPixel : 1.0);
  *start = v->source[best];
  dnewpt(reference, start, getazmd(&a, &b), ahead);
}

}  // namespace

// Runs a pick at a world position and returns a context that the caller must clear, or null when
// no contour with a usable depth was found. On null the caller's output arguments are left
// untouched.
VECTRO* QSVVectroInit(S32 x, S32 y, double scale, int maxTrackPoints, double trackPointSpacing, char* pickText,
                      int* pickDepth, int azimuthFromStart[2], int deeperFlag[2], int userPicked[2]) {
  const double imageScale = VectroPickScale();
  // Written as a negated comparison so that NaN is refused along with 0, the answer when the card
  // has no valid grid.
  if (!(imageScale > 0) || !std::isfinite(scale)) return nullptr;
  VectroResetTimers();
  VECTRO* v = NewVectro();
  if (v == nullptr) return nullptr;
  v->command = VECTRO_PICK;
  // The scale is held to 0 to 1e6 before doubling, so the result fits an int; 7.6 gives 15.
  v->pickSize = static_cast<int>(2 * (scale < 0 ? 0 : scale > 1e6 ? 1e6 : scale));
  v->spacing = trackPointSpacing;
  v->maxPoints = maxTrackPoints;
  v->pickPoint = DPOINT{static_cast<double>(x), static_cast<double>(y)};
  v->start = v->pickPoint;
  int found = 0;
  {
    // The inner block ends the zeroed lake level right after the pick, because the depth test
    // below needs the real DepthOffset.
    NoDepthOffset level;
    found = ProcessVectroCommand(v, imageScale);
  }
  int depth = 0;
  // The text must begin with a number, which sscanf stores before the last test uses it. A contour
  // above the present water level is refused: depth 3 with an offset of -5 gives -2.
  if (!found || v->pickBusy || std::sscanf(v->pickText, "%d", &depth) != 1 || depth + DepthOffset < 0) {
    QSVVectroClear(v);
    return nullptr;
  }
  std::snprintf(v->pickText, sizeof v->pickText, "%d feet", depth);
  // The caller's buffer must have room for as many bytes as the context's own pickText.
  if (pickText != nullptr) std::snprintf(pickText, sizeof v->pickText, "%s", v->pickText);
  if (pickDepth != nullptr) *pickDepth = depth;
  for (int k = 0; k < 2; k++) {
    if (azimuthFromStart != nullptr) azimuthFromStart[k] = v->azimuth[k];
    if (deeperFlag != nullptr) deeperFlag[k] = v->deeper[k];
    if (userPicked != nullptr) userPicked[k] = v->userSide[k];
  }
  return v;
}

void* ClQSVPilotInit(ClInstance instance, double latitude, double longitude, double scale, int maxTrackPoints,
                     double trackPointSpacing, char* pickText, int* pickDepth, int azimuthFromStart[2],
                     int deeperFlag[2], int userPicked[2]) {
  // The negated comparison also refuses a NaN spacing; infinity needs the separate test.
  if (instance == nullptr || maxTrackPoints < 1 || !(trackPointSpacing > 0) || !std::isfinite(trackPointSpacing))
    return nullptr;
  DPOINT p{};
  if (!s_bToWorld(latitude, longitude, &p)) return nullptr;
  return QSVVectroInit(static_cast<S32>(p.x), static_cast<S32>(p.y), scale, maxTrackPoints, trackPointSpacing,
                       pickText, pickDepth, azimuthFromStart, deeperFlag, userPicked);
}

namespace {
void* s_pRequestTrack(void* context, int kind, double longitude, double latitude, double offset, int knotWindow,
                      int smoothing, int wantDepths);
}  // namespace

// Times the whole request. The work sits in a separate function so that each of its early returns
// is counted too. The two unnamed arguments are not used.
void* QSVVectroRequestTrack(void* context, int kind, double longitude, double latitude, double, double,
                            double offset, int knotWindow, int smoothing, int wantDepths) {
  const U32 t0 = GetClockTicks();
  void* v = s_pRequestTrack(context, kind, longitude, latitude, offset, knotWindow, smoothing, wantDepths);
  iptltime += static_cast<int>(GetClockTicks() - t0);
  return v;
}

namespace {
// Produces a new context and leaves the given one for its owner to clear. Kinds 1 and 2 trace in
// that direction, 3 extends, 4 reverses, 5 reuses the present source with new offset settings, and
// 6 and 7 trace again from the source point nearest to the given position.
void* s_pRequestTrack(void* context, int kind, double longitude, double latitude, double offset, int knotWindow,
                      int smoothing, int wantDepths) {
  auto* from = static_cast<VECTRO*>(context);
  if (from == nullptr || kind < 1 || kind > 7) return nullptr;
  // Counts a change only if something was being painted; the selection is dropped even if the
  // request fails later.
  if (VectroCreateSelectionImage != nullptr) VectroPaintChanges++;
  VectroCreateSelectionImage = nullptr;
  CurSubFileLev = -1;
  const bool hasTrack = from->source != nullptr && from->nSource > 0;
  if ((kind == 3 || kind == 4) && (!hasTrack || from->nSource < 3)) return nullptr;
  if (kind >= 5 && !hasTrack) return nullptr;
  // The grid index is used on GridDefs further down without another check.
  if (from->maxPoints < 1 || from->grid < 0 || from->grid >= NumGrids) return nullptr;
  DPOINT motor{};
  // Only kinds 6 and 7 use the position, so the others accept any coordinates. Converting before
  // the copy is made leaves nothing to free on failure.
  if ((kind == 6 || kind == 7) && !s_bToWorld(latitude, longitude, &motor)) return nullptr;
  VECTRO* v = CloneVectro(from);
  if (v == nullptr) return nullptr;
  bool ok = true;
  // Kind 5 skips the trace and goes straight to building a track from the copied source.
  if (kind != 5) {
    // A trace: fresh track buffers, then the walk on the tiles around the start.
    v->pixelCount = 0;
    v->continuous = 0;
    switch (kind) {
      case 1:
      case 2:
        v->command = VECTRO_TRACE;
        v->direction = kind;
        break;
      case 3:
        v->command = VECTRO_EXTEND;
        break;
      case 4:
        v->command = VECTRO_REVERSE;
        break;
      default: {
        DPOINT start{}, reference{};
        s_vRetraceStart(from, motor, &start, &reference);
        v->command = kind == 6 ? VECTRO_RETRACE_ON : VECTRO_RETRACE_BACK;
        v->start = v->pickPoint = start;
        v->end = reference;  // the point 4 pixels ahead: the reference of the direction choice
        break;
      }
    }
    // The copied points are replaced by an empty buffer with the full room of maxPoints. The other
    // copied fields, among them the previous end, remain available to the walk.
    s_vFree(v->source);
    v->source = static_cast<DPOINT*>(cl_trymalloc(static_cast<size_t>(v->maxPoints) * sizeof(DPOINT)));
    v->nSource = 0;
    ok = v->source != nullptr;
    if (ok) {
      // Holds the lake level at 0 for the walk only; s_bBuildTrack does the same for its own depth
      // readings.
      NoDepthOffset level;
      ok = ProcessVectroCommand(v, GridDefs[v->grid].MetersPerPixel) != 0 && v->nSource > 0;
    }
  }
  if (ok) {
    // Extending and reversing ignore the offset, window and smoothing passed in and keep those
    // copied from the given context.
    if (kind != 3 && kind != 4) {
      v->offset = offset;
      v->knotWindow = knotWindow;
      v->smoothing = smoothing;
    }
    ok = s_bBuildTrack(v, wantDepths);
  }
  if (!ok) {
    // Releases the copy together with whatever buffers it had received so far; the given context
    // is not affected.
    QSVVectroClear(v);
    return nullptr;
  }
  return v;
}

}  // namespace
