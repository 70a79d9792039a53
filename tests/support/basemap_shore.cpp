// Shorelines into the base map's description (see basemap_shore.h).
#include "support/basemap_shore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The latitude at which the Web Mercator map becomes square.
constexpr double kMaxLat = 85.0511;

struct XY {
  double x, y;
};

// Web Mercator scaled to a unit square: x runs from 0 at -180 to 1 at 180, y from about 0 at the
// northern limit to 1 at the southern, and 0, 0 lands on 0.5, 0.5. The clamp keeps a pole from
// giving an infinite y.
XY s_World(const SHORE_POINT& p) {
  const double lat = std::clamp(p.lat, -kMaxLat, kMaxLat) * M_PI / 180.0;
  return {(p.lon + 180.0) / 360.0, 0.5 - std::log(std::tan(M_PI / 4 + lat / 2)) / (2 * M_PI)};
}

// The distance of p from the segment a-b.
double s_dDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  // t is where p projects onto the line, 0 at a and 1 at b; clamping it measures to the nearer end
  // when p lies beyond the segment. A segment of no length takes t = 0, which avoids dividing by
  // zero.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The sign tells on which side of the line o-a the point b lies; 0 means all three are in line.
double s_dCross(XY o, XY a, XY b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Tests the bounding box alone, which is enough because s_bMeet asks it just for points already in
// line with the segment.
bool s_bOnSegment(XY p, XY a, XY b) {
  return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

// Segments a-b and c-d cross or touch.
bool s_bMeet(XY a, XY b, XY c, XY d) {
  // Opposite signs of d1 and d2 put a and b on different sides of c-d; d3 and d4 do the same for c
  // and d. The second return handles an end point lying exactly on the other segment.
  const double d1 = s_dCross(c, d, a), d2 = s_dCross(c, d, b), d3 = s_dCross(a, b, c), d4 = s_dCross(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return (d1 == 0 && s_bOnSegment(a, c, d)) || (d2 == 0 && s_bOnSegment(b, c, d)) || (d3 == 0 && s_bOnSegment(c, a, b)) ||
         (d4 == 0 && s_bOnSegment(d, a, b));
}

// Keeps, of the open chain first..last of w, the positions Douglas-Peucker keeps (marks them).
void s_vDouglasPeucker(const std::vector<XY>& w, size_t first, size_t last, double tolerance, std::vector<bool>* keep) {
  // A stack of index pairs replaces recursion, so a long shoreline cannot exhaust the call stack.
  // The caller marks first and last itself. Indexes are taken modulo the size, so last may be
  // w.size(), meaning position 0 again.
  std::vector<std::pair<size_t, size_t>> stack = {{first, last}};
  while (!stack.empty()) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    // Stays -1 when nothing lies between a and b, so such a pair is not split further.
    double worst = -1;
    size_t at = a;
    for (size_t i = a + 1; i < b; i++) {
      const double d = s_dDistance(w[i % w.size()], w[a % w.size()], w[b % w.size()]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    if (worst > tolerance) {
      (*keep)[at % w.size()] = true;
      // at lies strictly between a and b, so both halves are shorter and the loop ends.
      stack.push_back({a, at});
      stack.push_back({at, b});
    }
  }
}

// The ring cut to first <= x <= last (x the continuous longitude), Sutherland-Hodgman.
std::vector<SHORE_POINT> s_Clip(const std::vector<SHORE_POINT>& ring, double limit, bool keepBelow) {
  // Cuts at one meridian per call; a strip needs two calls, one for each side. The result may be
  // empty.
  std::vector<SHORE_POINT> out;
  const size_t n = ring.size();
  auto inside = [&](const SHORE_POINT& p) { return keepBelow ? p.lon <= limit : p.lon >= limit; };
  for (size_t i = 0; i < n; i++) {
    const SHORE_POINT& a = ring[i];
    const SHORE_POINT& b = ring[(i + 1) % n];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      // The two ends lie on different sides of the limit, so their longitudes differ and the
      // division is defined. With limit 180, from 170, 10 to 190, 20, t is 0.5 and the new
      // position is 180, 15.
      const double t = (limit - a.lon) / (b.lon - a.lon);
      out.push_back({limit, a.lat + t * (b.lat - a.lat)});
    }
  }
  return out;
}

// The place of p on the box's edge as the distance walked counter-clockwise from the
// south-west corner (south edge, east edge, north edge, west edge); -1 when p is not on it.
double s_dAlongBox(const SHORE_BOX& b, const SHORE_POINT& p) {
  // Allows for rounding in the input; the clamps below keep such a position within its edge.
  constexpr double kNear = 1e-6;
  const double w = b.east - b.west, h = b.north - b.south;
  if (p.lon < b.west - kNear || p.lon > b.east + kNear || p.lat < b.south - kNear || p.lat > b.north + kNear) return -1;
  // The order of the tests settles the corners: the south-west one gives 0, not the full
  // perimeter. In a box 10 wide and 5 high, the north-east corner gives 15 and the middle of the
  // north edge 20.
  if (std::fabs(p.lat - b.south) <= kNear) return std::clamp(p.lon - b.west, 0.0, w);
  if (std::fabs(p.lon - b.east) <= kNear) return w + std::clamp(p.lat - b.south, 0.0, h);
  if (std::fabs(p.lat - b.north) <= kNear) return w + h + std::clamp(b.east - p.lon, 0.0, w);
  if (std::fabs(p.lon - b.west) <= kNear) return 2 * w + h + std::clamp(b.north - p.lat, 0.0, h);
  return -1;
}

// The chains closed along the box (see BASEMAP_JoinPieces); the ones that cannot be counted.
void s_vCloseAtBox(const SHORE_BOX& box, const std::vector<SHORE_POLYGON>& chains, std::vector<SHORE_POLYGON>* pOut, size_t* pLeft) {
  // Each chain enters and leaves the box at its edge. The end of one is linked to the next start
  // found along the edge, and the linked chains, with the corners passed between them, form rings.
  // What cannot be linked into a ring adds to *pLeft.
  const double w = box.east - box.west, h = box.north - box.south;
  const double perimeter = 2 * (w + h);
  const double corners[4] = {0, w, w + h, 2 * w + h};
  const SHORE_POINT cornerPoints[4] = {{box.west, box.south}, {box.east, box.south}, {box.east, box.north}, {box.west, box.north}};
  for (int level = 1; level <= 4; level++) {
    // Odd levels are walked counter-clockwise and even ones clockwise. Levels are handled one at a
    // time, so a lake's shore is not joined to the land's.
    const bool ccw = level % 2 == 1;
    std::vector<size_t> members;
    std::vector<double> start, end;
    for (size_t i = 0; i < chains.size(); i++) {
      if (chains[i].level != level) continue;
      if (chains[i].points.size() < 2) {
        (*pLeft)++;
        continue;
      }
      const double s = s_dAlongBox(box, chains[i].points.front()), e = s_dAlongBox(box, chains[i].points.back());
      // An end that is not on the box gives -1, and there is no way along the edge from there.
      if (s < 0 || e < 0) {
        (*pLeft)++;
        continue;
      }
      members.push_back(i);
      start.push_back(s);
      end.push_back(e);
    }
    // The way from a to b in the walking direction, in [0, perimeter).
    auto way = [&](double a, double b) {
      // With a perimeter of 30, the way from 25 to 5 is 10 counter-clockwise and 20 clockwise.
      double d = ccw ? b - a : a - b;
      while (d < 0) d += perimeter;
      while (d >= perimeter) d -= perimeter;
      return d;
    };
    const size_t n = members.size();
    std::vector<long long> next(n, -1);
    for (size_t k = 0; k < n; k++) {
      // Both start above the longest possible way, so a chain without rivals can still be linked.
      // j may equal k, which lets a single chain close on itself.
      double bestStart = perimeter + 1, bestEnd = perimeter + 1;
      long long at = -1;
      for (size_t j = 0; j < n; j++) {
        const double d = way(end[k], start[j]);
        if (d < bestStart) {
          bestStart = d;
          at = static_cast<long long>(j);
        }
        if (j != k && way(end[k], end[j]) > 0) bestEnd = std::min(bestEnd, way(end[k], end[j]));
      }
      // If another chain's end comes before the nearest start, two chains would leave in a row, so
      // no link is made.
      if (at >= 0 && bestStart <= bestEnd) next[k] = at;
    }
    std::vector<bool> used(n, false);
    for (size_t k = 0; k < n; k++) {
      if (used[k]) continue;
      std::vector<SHORE_POINT> ring;
      size_t at = k;
      bool closed = false;
      for (size_t steps = 0; steps <= n; steps++) {
        // Two chains may name the same successor; the one followed later finds it used, stays open
        // and is counted as left.
        if (used[at]) break;
        used[at] = true;
        const std::vector<SHORE_POINT>& p = chains[members[at]].points;
        ring.insert(ring.end(), p.begin(), p.end());
        if (next[at] < 0) break;
        const size_t to = static_cast<size_t>(next[at]);
        // The corners passed on the way along the edge.
        const double d = way(end[at], start[to]);
        std::vector<std::pair<double, int>> passed;
        for (int c = 0; c < 4; c++) {
          const double dc = way(end[at], corners[c]);
          // The strict bounds leave out a corner that coincides with the chain's end or the next
          // start, which would double a position.
          if (dc > 0 && dc < d) passed.push_back({dc, c});
        }
        // Sorted by distance from the chain's end, so the corners enter the ring in walking order.
        std::sort(passed.begin(), passed.end());
        for (const auto& [dc, c] : passed) ring.push_back(cornerPoints[c]);
        if (to == k) {
          closed = true;
          break;
        }
        at = to;
      }
      if (closed && ring.size() >= 3) {
        pOut->push_back({level, ring});
      } else {
        (*pLeft)++;
      }
    }
  }
}

// The whole word must be a finite number: "12x", "nan" and an overflowing "1e400" are refused.
bool s_bNumber(const std::string& w, double* pValue) {
  if (w.empty()) return false;
  char* end = nullptr;
  *pValue = std::strtod(w.c_str(), &end);
  return end == w.c_str() + w.size() && std::isfinite(*pValue);
}

}  // namespace

// Appends to *pOut. On failure it returns false with the polygons read so far still in place, and
// describes the fault as name:line: reason if pError is given.
bool BASEMAP_bReadShore(std::istream& in, const std::string& name, std::vector<SHORE_POLYGON>* pOut, std::string* pError) {
  std::string line;
  size_t number = 0;
  bool open = false;
  auto fail = [&](const std::string& reason) {
    if (pError != nullptr) *pError = (name.empty() ? "" : name + ":") + std::to_string(number) + ": " + reason;
    return false;
  };
  auto close = [&]() {
    // A header with no positions after it leaves no polygon. The open flag protects entries that
    // were in *pOut before the call.
    if (open && pOut->back().points.empty()) pOut->pop_back();
    open = false;
  };
  while (std::getline(in, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (line[first] == '>') {
      close();
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      const size_t at = lower.find("level");
      if (at == std::string::npos) return fail("a polygon header without its level");
      // Skips the five letters of "level" and any blanks, "=" or ":", so "> Level = 2" and ">
      // level:2" both give 2.
      size_t i = at + 5;
      while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t' || lower[i] == '=' || lower[i] == ':')) i++;
      size_t j = i;
      while (j < lower.size() && std::isdigit(static_cast<unsigned char>(lower[j])) != 0) j++;
      // No digits, or more than two, yields 0 and is refused below with the other levels out of
      // range.
      const int level = j > i && j - i <= 2 ? std::atoi(lower.substr(i, j - i).c_str()) : 0;
      if (level < 1 || level > 4) return fail("a polygon level not 1 to 4");
      pOut->push_back({level, {}});
      open = true;
      continue;
    }
    std::string text = line;
    std::replace(text.begin(), text.end(), '\t', ' ');
    const size_t comma = text.find(',');
    // A single comma is taken as the separator. With two, as in "12,5 48,3", the text stays as it
    // is and the number test refuses it, so decimal commas are not misread.
    if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos) text[comma] = ' ';
    std::istringstream words(text);
    std::string lonWord, latWord, more;
    double lon = 0, lat = 0;
    if (!(words >> lonWord >> latWord) || (words >> more) || !s_bNumber(lonWord, &lon) || !s_bNumber(latWord, &lat)) {
      return fail("expected LON LAT");
    }
    if (!open) return fail("a position before any polygon header");
    if (lon < -180 || lon > 180) return fail("longitude outside -180 .. 180");
    if (lat < -90 || lat > 90) return fail("latitude outside -90 .. 90");
    pOut->back().points.push_back({lon, lat});
  }
  close();
  return true;
}

// Returns rings without a repeated last position. Open pieces are linked end to start within their
// level; what stays open is closed along pBox if given, and the remainder is counted in *pOpen.
std::vector<SHORE_POLYGON> BASEMAP_JoinPieces(const std::vector<SHORE_POLYGON>& pieces, size_t* pOpen, const SHORE_BOX* pBox) {
  // A position's key: the 180th meridian counted once (-180 as 180), to a millionth of a degree.
  auto key = [](const SHORE_POINT& p) {
    const double lon = p.lon == -180.0 ? 180.0 : p.lon;
    return std::make_pair(std::llround(lon * 1e6), std::llround(p.lat * 1e6));
  };
  std::vector<SHORE_POLYGON> out;
  std::vector<size_t> open;
  for (size_t i = 0; i < pieces.size(); i++) {
    const std::vector<SHORE_POINT>& p = pieces[i].points;
    if (p.empty()) continue;
    if (p.size() >= 2 && key(p.front()) == key(p.back())) {
      // Four positions with the last repeating the first are a triangle, the smallest ring;
      // shorter closed pieces are dropped and not counted as open.
      if (p.size() >= 4) out.push_back({pieces[i].level, std::vector<SHORE_POINT>(p.begin(), p.end() - 1)});
    } else {
      open.push_back(i);
    }
  }
  // Each open piece continues with the piece of its level that starts where it ends.
  std::map<std::pair<int, std::pair<long long, long long>>, size_t> starts;
  // emplace keeps the first piece when two of a level start at the same place, so the later one is
  // not found as a continuation.
  for (size_t k = 0; k < open.size(); k++) starts.emplace(std::make_pair(pieces[open[k]].level, key(pieces[open[k]].points.front())), k);
  std::vector<long long> next(open.size(), -1);
  std::vector<bool> hasPrevious(open.size(), false);
  for (size_t k = 0; k < open.size(); k++) {
    const auto it = starts.find({pieces[open[k]].level, key(pieces[open[k]].points.back())});
    // A piece gets at most one predecessor, so links form plain chains or cycles and do not merge.
    if (it != starts.end() && !hasPrevious[it->second]) {
      next[k] = static_cast<long long>(it->second);
      hasPrevious[it->second] = true;
    }
  }
  std::vector<bool> used(open.size(), false);
  size_t left = 0;
  std::vector<SHORE_POLYGON> chains;
  auto follow = [&](size_t k) {
    std::vector<SHORE_POINT> ring;
    const size_t first = k;
    bool closed = false;
    for (long long at = static_cast<long long>(k); at >= 0 && !used[static_cast<size_t>(at)]; at = next[static_cast<size_t>(at)]) {
      used[static_cast<size_t>(at)] = true;
      const std::vector<SHORE_POINT>& p = pieces[open[static_cast<size_t>(at)]].points;
      // Later pieces leave out their first position, which repeats the end of the piece before.
      ring.insert(ring.end(), p.begin() + (ring.empty() ? 0 : 1), p.end());
      closed = next[static_cast<size_t>(at)] == static_cast<long long>(first);
    }
    // A-B-C and C-D-A join to A-B-C-D-A; the last position is the first again and is removed.
    if (closed && ring.size() >= 4) {
      ring.pop_back();
      out.push_back({pieces[open[first]].level, ring});
    } else if (pBox != nullptr && !closed) {
      chains.push_back({pieces[open[first]].level, ring});
    } else {
      left++;
    }
  };
  // Chains with a beginning first (they cannot close), then the cycles.
  for (size_t k = 0; k < open.size(); k++) {
    if (!hasPrevious[k] && !used[k]) follow(k);
  }
  for (size_t k = 0; k < open.size(); k++) {
    if (!used[k]) follow(k);
  }
  if (pBox != nullptr) s_vCloseAtBox(*pBox, chains, &out, &left);
  if (pOpen != nullptr) *pOpen = left;
  return out;
}

std::vector<std::vector<SHORE_POINT>> BASEMAP_SplitAtDateLine(const std::vector<SHORE_POINT>& ring) {
  if (ring.empty()) return {};
  // u holds the ring with continuous longitudes: a step of more than 180 degrees is taken the
  // short way round. From 179 to -179 the difference is -358, corrected to 2, so the next
  // longitude is 181.
  std::vector<SHORE_POINT> u = {ring[0]};
  // The closing edge from the last position to the first may also cross the date line.
  bool jumped = std::fabs(ring.front().lon - ring.back().lon) > 180;
  for (size_t i = 1; i < ring.size(); i++) {
    double d = ring[i].lon - ring[i - 1].lon;
    if (d > 180 || d < -180) {
      d += d > 0 ? -360 : 360;
      jumped = true;
    }
    u.push_back({u.back().lon + d, ring[i].lat});
  }
  if (!jumped) return {ring};
  // Around a pole: the way back to the first position turns once more; the ring goes along
  // the map's edge at that pole instead.
  double closing = ring.front().lon - ring.back().lon;
  if (closing > 180) closing -= 360;
  if (closing < -180) closing += 360;
  // The total turn after returning to the first position: about 0 for an ordinary ring, about 360
  // either way for one around a pole.
  const double winding = u.back().lon + closing - u.front().lon;
  if (std::fabs(winding) > 180) {
    double sum = 0;
    for (const SHORE_POINT& p : ring) sum += p.lat;
    // The sign of the summed latitudes decides which pole the ring encloses.
    const double pole = sum < 0 ? -kMaxLat : kMaxLat;
    const SHORE_POINT last = u.back();
    // Completes the turn at the first position's latitude, goes to the map's edge and back along
    // it to the starting longitude; the implied closing edge does the rest.
    u.push_back({last.lon + closing, ring.front().lat});
    u.push_back({last.lon + closing, pole});
    u.push_back({u.front().lon, pole});
  }
  double lo = u[0].lon, hi = u[0].lon;
  for (const SHORE_POINT& p : u) {
    lo = std::min(lo, p.lon);
    hi = std::max(hi, p.lon);
  }
  std::vector<std::vector<SHORE_POINT>> out;
  // k numbers the copies of the world the ring reaches. Longitudes 170 to 190 touch k = 0 and k =
  // 1, and the second part, 180 to 190, is shifted back to -180 to -170.
  for (int k = static_cast<int>(std::floor((lo + 180) / 360)); k <= static_cast<int>(std::floor((hi + 180) / 360)); k++) {
    const double west = -180.0 + 360.0 * k, east = 180.0 + 360.0 * k;
    std::vector<SHORE_POINT> piece = s_Clip(s_Clip(u, west, false), east, true);
    for (SHORE_POINT& p : piece) p.lon = std::clamp(p.lon - 360.0 * k, -180.0, 180.0);
    if (piece.size() >= 3) out.push_back(piece);
  }
  return out;
}

// The unit square of s_World is 256 * 2^level pixels wide, so this is a tolerance BASEMAP_Simplify
// can use directly: about 0.00195 at level 0, half of that at level 1.
double BASEMAP_dHalfPixel(int level) { return 0.5 / std::ldexp(256.0, level); }

// Compares each pair of edges without a common end, so the time grows with the square of the
// ring's length. Touching counts as crossing; a triangle has no such pair.
bool BASEMAP_bSelfCrossing(const std::vector<SHORE_POINT>& ring) {
  const size_t n = ring.size();
  if (n < 4) return false;
  std::vector<XY> w;
  for (const SHORE_POINT& p : ring) w.push_back(s_World(p));
  for (size_t i = 0; i < n; i++) {
    // Edge i + 1 shares a position with edge i and would be reported as touching it.
    for (size_t j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (s_bMeet(w[i], w[(i + 1) % n], w[j], w[(j + 1) % n])) return true;
    }
  }
  return false;
}

// Returns an empty ring when fewer than three positions survive, so shapes too small for the
// tolerance vanish. The tolerance is in units of s_World, not degrees.
std::vector<SHORE_POINT> BASEMAP_Simplify(const std::vector<SHORE_POINT>& ring, double tolerance) {
  const size_t n = ring.size();
  if (n < 3) return {};
  std::vector<XY> w;
  for (const SHORE_POINT& p : ring) w.push_back(s_World(p));
  // The ring split at its first position and the position farthest from it.
  size_t far = 0;
  // Douglas-Peucker needs two distinct ends, which a ring lacks; cutting it at position 0 and the
  // farthest one gives two open chains.
  double best = -1;
  for (size_t i = 1; i < n; i++) {
    const double d = std::hypot(w[i].x - w[0].x, w[i].y - w[0].y);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  // A ring that crosses itself already cannot be used to judge the simplified one, so the first
  // result is then accepted.
  const bool crossedBefore = BASEMAP_bSelfCrossing(ring);
  // Dropping positions can make edges cross; halving the tolerance keeps more of them. After 21
  // attempts the ring is returned unsimplified.
  for (int attempt = 0; attempt <= 20; attempt++, tolerance /= 2) {
    std::vector<bool> keep(n, false);
    keep[0] = keep[far] = true;
    s_vDouglasPeucker(w, 0, far, tolerance, &keep);
    // Index n stands for position 0, so this half runs back to the start.
    s_vDouglasPeucker(w, far, n, tolerance, &keep);
    std::vector<SHORE_POINT> out;
    for (size_t i = 0; i < n; i++) {
      if (keep[i]) out.push_back(ring[i]);
    }
    if (out.size() < 3) return {};
    if (crossedBefore || !BASEMAP_bSelfCrossing(out)) return out;
  }
  return ring;
}

std::string BASEMAP_AreaStatements(const std::vector<SHORE_POLYGON>& polygons, const std::vector<std::pair<int, int>>& bands,
                                   int landFeature, int waterFeature) {
  std::string out;
  char position[64];
  for (const auto& [first, last] : bands) {
    // Levels go out in rising order within a band, so a lake's statement follows those of the land
    // around it.
    for (int level = 1; level <= 4; level++) {
      for (const SHORE_POLYGON& polygon : polygons) {
        if (polygon.level != level) continue;
        for (const std::vector<SHORE_POINT>& piece : BASEMAP_SplitAtDateLine(polygon.points)) {
          // The tolerance comes from the band's last level, the most detailed, so it is under half
          // a pixel at the others. An empty result writes no statement.
          std::vector<SHORE_POINT> ring = BASEMAP_Simplify(piece, BASEMAP_dHalfPixel(last));
          if (ring.empty()) continue;
          // Every ring counter-clockwise (east, then north), as the land's: the fill takes the
          // rows at a tile's edge by the way its edges run, so the lakes, written clockwise by
          // the extraction, left a row of land showing at the seams of tiles.
          double twiceArea = 0;
          // The shoelace sum with longitude as x: positive for a counter-clockwise ring. For 0,0
          // 1,0 1,1 it is 1, twice the area of 0.5.
          for (size_t i = 0; i < ring.size(); i++) {
            const SHORE_POINT& a = ring[i];
            const SHORE_POINT& b = ring[(i + 1) % ring.size()];
            twiceArea += (a.lon * b.lat - b.lon * a.lat);
          }
          if (twiceArea < 0) std::reverse(ring.begin(), ring.end());
          out += "area " + std::to_string(level % 2 == 1 ? landFeature : waterFeature) + " tiles=" + std::to_string(first) + "-" +
                 std::to_string(last);
          for (const SHORE_POINT& p : ring) {
            // Latitude is written first, the reverse of the LON LAT order in which shorelines are
            // read.
            std::snprintf(position, sizeof position, " %.9f,%.9f", std::clamp(p.lat, -kMaxLat, kMaxLat), p.lon);
            out += position;
          }
          out += "\n";
        }
      }
    }
  }
  return out;
}
