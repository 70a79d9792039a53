// Contour track geometry: offset, knot removal, smoothing and resampling of polylines.
#include "lakechart/follow/cl_track_geometry.h"

#include <cmath>
#include <cstring>

#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"

namespace {

// Builds a polyline parallel to a traced one and reworks it in place. OffsetTrackPoints shifts the
// source sideways, then RemoveKnots walks the result and cuts its loops where IntersectLines finds
// crossings, and SmoothTrackLine averages neighbouring points; ReSampleToOriginalSpacing is a
// separate step for the caller. The rebuilding steps fill a fresh array before they free the old
// one, so a failed allocation leaves the input polyline and its count usable. Angles are radians
// counted counter-clockwise from the x axis, which is why the right-hand side of a direction is
// that direction minus PI / 2.
constexpr double PI = 3.141592653589793;
constexpr double EPS = 1.0000000000000001e-07;

double direction(const DPOINT& a, const DPOINT& b) { return getazmd(&a, &b); }

double dist(const DPOINT& a, const DPOINT& b) { return distpd(&a, &b); }

// The point at a distance from p along an angle.
DPOINT along(const DPOINT& p, double angle, double distance) {
  DPOINT out{};
  dnewpt(&out, &p, angle, distance);
  return out;
}

int signOf(double v) { return v < 0 ? -1 : 1; }  // 0 counts as positive

// At least one point is requested, so a count of 0 still yields a real block and null means only
// that the heap is full.
DPOINT* newPoints(int n) { return static_cast<DPOINT*>(sf_malloc(static_cast<size_t>(n < 1 ? 1 : n) * sizeof(DPOINT))); }

// Frees the old array, so a pointer into it that was taken before the call is dead afterwards.
void replace(DPOINT** points, DPOINT* fresh) {
  if (*points != nullptr) cl_free(*points);
  *points = fresh;
}

}  // namespace

DPOINT CL_POINTtoDPOINT(S32 x, S32 y) { return DPOINT{static_cast<double>(x), static_cast<double>(y)}; }

CL_POINT DPOINTtoCL_POINT(const DPOINT* p) {
  auto r = [](double v) { return static_cast<S32>(v >= 0 ? v + 0.5 : v - 0.5); };
  return CL_POINT{r(p->x), r(p->y)};
}

// Drops a point that lies within 0.2 of the last one on both axes: after (10, 10), (10.1, 10.1) is
// dropped and (10.1, 10.5) is kept. There is no capacity check, so the caller must size the array
// for the worst case.
void AddNewTrackPoint(double x, double y, int* count, DPOINT* points) {
  if (*count > 0) {
    const DPOINT& last = points[*count - 1];
    if (std::fabs(x - last.x) <= 0.2 && std::fabs(y - last.y) <= 0.2) return;
  }
  points[*count] = DPOINT{x, y};
  (*count)++;
}

int OffsetTrackPoints(CL_OFFSET_TRACK* c) {
  const int n = c->nSource;
  if (n <= 0 || c->source == nullptr) {
    c->nTrack = 0;
    return 1;
  }
  // Worst case is one point for each end and three for each of the n - 2 inner vertices, 3n - 4 in
  // all; for n = 5 that is 11 points in 15 places.
  DPOINT* out = newPoints(3 * n);
  if (out == nullptr) return 0;
  int k = 0;
  const DPOINT* p = c->source;
  const double off = c->offset;
  if (off == 0.0 || n == 1) {
    // A one-point source has no direction: its offset track is the point itself.
    std::memcpy(out, p, static_cast<size_t>(n) * sizeof(DPOINT));
    k = n;
  } else {
    // Each emitted point: the vertex moved by the offset to the right of a direction, or back
    // along a bisector.
    auto emit = [&](const DPOINT& from, double angle, double distance) {
      const DPOINT q = along(from, angle, distance);
      AddNewTrackPoint(q.x, q.y, &k, out);
    };
    double a0 = direction(p[0], p[1]);
    emit(p[0], a0 - PI / 2, off);
    double last = a0;
    for (int i = 1; i <= n - 2 && k < 3 * n - 3; i++) {
      const double a1 = direction(p[i], p[i + 1]);
      const double turn = DeltaAZ(a0, a1);
      // The bisector of the corner. With a0 = 0 and a turn of PI / 2, b is 3 PI / 4; moving by
      // -off along it goes towards -PI / 4, midway between the two right-hand normals -PI / 2 and
      // 0.
      const double b = BTWNTWOPI(a0 + (turn + PI) / 2);
      // Differing signs mean the offset lies on the inner side of the bend, where one point is
      // enough. On the outer side three points at the same distance from the vertex round the
      // corner.
      if (signOf(turn) != signOf(off)) {
        emit(p[i], b, -off);
      } else {
        emit(p[i], a0 - PI / 2, off);
        emit(p[i], b, -off);
        emit(p[i], a1 - PI / 2, off);
      }
      a0 = a1;
      last = a1;
    }
    emit(p[n - 1], last - PI / 2, off);
  }
  // The new array must be in the context before the next two steps, because they replace it
  // through c->track and return the count that belongs to it.
  replace(&c->track, out);
  c->nTrack = k;
  c->nTrack = RemoveKnots(c->nTrack, &c->track, off, c->window);
  c->nTrack = SmoothTrackLine(c->nTrack, &c->track, c->smooth);
  return 1;
}

// Intersects the two endless lines given by a point and an angle, then accepts the crossing only
// if it lies on both segments. The angles must be the directions of p1-p2 and p3-p4. The crossing
// is written only when 1 is returned.
int IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* angle1, const DPOINT* p3, const DPOINT* p4,
                   const double* angle2, DPOINT* crossing) {
  const double d = std::fabs(*angle1 - *angle2);
  if (d < EPS || std::fabs(PI - d) < EPS) return 0;
  const double c1 = std::cos(*angle1), c2 = std::cos(*angle2);
  DPOINT x{};
  if (std::fabs(c1) < EPS && std::fabs(c2) < EPS) return 0;
  // A vertical line has no usable tangent, so x comes from that line and y from the other one.
  if (std::fabs(c1) < EPS) {
    x.x = p1->x;
    x.y = p3->y + std::tan(*angle2) * (p1->x - p3->x);
  } else if (std::fabs(c2) < EPS) {
    x.x = p3->x;
    x.y = p1->y + std::tan(*angle1) * (p3->x - p1->x);
  } else {
    const double t1 = std::tan(*angle1), t2 = std::tan(*angle2);
    if (t1 == t2) return 0;
    const double dx = p3->x - p1->x, dy = p3->y - p1->y;
    // Solves t1 * xo = dy + t2 * (xo - dx). With p1 = (0, 0), t1 = 1, p3 = (4, 0) and t2 = -1, xo
    // is 4 / 2 = 2 and the crossing is (2, 2).
    const double xo = (dy - t2 * dx) / (t1 - t2);
    x.x = p1->x + xo;
    x.y = p1->y + xo * t1;
  }
  if (!std::isfinite(x.x) || !std::isfinite(x.y)) return 0;
  const double l12 = dist(*p1, *p2), l34 = dist(*p3, *p4);
  // A point on the line is within the segment when neither end is farther away than the segment's
  // length; the ends themselves count.
  if (dist(x, *p1) > l12 || dist(x, *p2) > l12 || dist(x, *p3) > l34 || dist(x, *p4) > l34) return 0;
  *crossing = x;
  return 1;
}

// Walks the polyline segment by segment. Where the current segment meets a nearby one, it is cut
// at the crossing closest to its start and the walk continues along the other segment, forwards or
// backwards. The returned count can differ from n.
int RemoveKnots(int n, DPOINT** points, double offset, int window) {
  if (n - 1 <= 2 || window <= 2 || *points == nullptr) return n;
  const DPOINT* p = *points;
  double* dir = static_cast<double*>(sf_malloc(static_cast<size_t>(n) * sizeof(double)));
  // Each pass adds one point and the loop stops at 2n, which also ends a walk that keeps circling.
  DPOINT* out = newPoints(2 * n + 1);
  if (dir == nullptr || out == nullptr) {
    if (dir != nullptr) cl_free(dir);
    if (out != nullptr) cl_free(out);
    return n;
  }
  dir[0] = 0;
  for (int j = 1; j < n; j++) dir[j] = direction(p[j - 1], p[j]);
  int k = 0;
  out[k++] = p[0];
  out[k++] = p[1];
  // Index of the current segment, which ends at p[q]. A negative value means the segment is walked
  // backwards and ends at p[-q - 1].
  int q = 1;
  double cur = dir[1];
  while (k < 2 * n) {
    const DPOINT P = out[k - 2];
    // A reference on purpose: assigning the crossing to E shortens the segment already stored in
    // the output.
    DPOINT& E = out[k - 1];
    const double len = dist(P, E);
    const int aq = q < 0 ? -q : q;
    const int from = aq - window > 1 ? aq - window : 1;
    const int to = (aq + window < n - 1 ? aq + window : n - 1) - 1;
    int next = q + 1;  // forward to the next point, or one nearer the start after a backward step
    double best = len;
    for (int j = from; j <= to; j++) {
      // Adjacent segments share an end point with this one and would always report a crossing
      // there.
      if (j == aq - 1 || j == aq || j == aq + 1) continue;
      DPOINT x{};
      if (!IntersectLines(&P, &E, &cur, &p[j - 1], &p[j], &dir[j], &x)) continue;
      const double dx = dist(P, x);
      // After a turn the walk starts on the crossing itself, so a hit at distance 0 must be
      // ignored or the same crossing would be taken again.
      if (dx <= 1e-6 || dx >= best) continue;
      best = dx;
      E = x;
      next = signOf(DeltaAZ(cur, dir[j])) == signOf(offset) ? -j : j;
    }
    if (next == 0 || next > n - 1) {
      break;
    }
    if (next < 0) {
      out[k++] = p[-next - 1];
      cur = BTWNTWOPI(dir[-next] + PI);
    } else {
      out[k++] = p[next];
      cur = dir[next];
    }
    q = next;
  }
  cl_free(dir);
  replace(points, out);
  return k;
}

// Averages are taken from the old array, so smoothed values do not feed into later ones. Both ends
// stay fixed. Level 1 uses three points; from level 2 five are used, except beside the ends, where
// three remain.
int SmoothTrackLine(int n, DPOINT** points, int level) {
  if (level <= 0 || n < 3 || *points == nullptr) return n;
  const DPOINT* p = *points;
  DPOINT* out = newPoints(n);
  if (out == nullptr) return n;
  out[0] = p[0];
  out[n - 1] = p[n - 1];
  for (int i = 1; i <= n - 2; i++) {
    const bool five = level >= 2 && n >= 5 && i >= 2 && i <= n - 3;
    if (five) {
      out[i].x = (p[i - 2].x + p[i - 1].x + p[i].x + p[i + 1].x + p[i + 2].x) * 0.2;
      out[i].y = (p[i - 2].y + p[i - 1].y + p[i].y + p[i + 1].y + p[i + 2].y) * 0.2;
    } else {
      out[i].x = (p[i - 1].x + p[i].x + p[i + 1].x) * 0.3333333333333333;
      out[i].y = (p[i - 1].y + p[i].y + p[i + 1].y) * 0.3333333333333333;
    }
  }
  replace(points, out);
  return n;
}

// Places points at a straight-line distance of total / wanted from one another and puts the end of
// the polyline in the last place if the walk has not used up the input. A failed allocation
// returns 0 before any input point has moved.
int ReSampleToOriginalSpacing(int n, DPOINT** points, int wanted) {
  if (n <= 0 || wanted < 1 || *points == nullptr) return 0;
  DPOINT* p = *points;  // its points are moved along as the walk places new ones
  double total = 0;
  for (int i = 1; i < n; i++) total += dist(p[i - 1], p[i]);
  const double step = total / wanted;
  DPOINT* out = newPoints(wanted);
  if (out == nullptr) return 0;
  int k = 0;
  out[k++] = p[0];
  int j = 1;
  // Distance from the last placed point to p[j - 1], the start of the segment being examined.
  double c = 0;
  while (k < wanted && j < n) {
    const double D = dist(out[k - 1], p[j]);
    if (D < step) {
      c = D;
      j++;
      continue;
    }
    const double seg = dist(p[j - 1], p[j]);
    // Interpolates between the distances at both segment ends: with c = 1, D = 5 and step = 3, f
    // is 2 / 4, halfway along. The test avoids dividing by zero when the points coincide.
    const double f = D - c > 0 ? (step - c) / (D - c) : 0;
    const DPOINT np = along(p[j - 1], direction(p[j - 1], p[j]), seg * f);
    // The segment now starts at the new point, so its remainder can hold further points.
    p[j - 1] = np;
    out[k++] = np;
    c = 0;
  }
  if (j < n) out[k - 1] = p[n - 1];
  replace(points, out);
  return k;
}
