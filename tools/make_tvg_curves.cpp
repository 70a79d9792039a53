// make_tvg_curves OUT.inc: writes the run lists of the TVG curves (src/sonar/process/s_tvg_curves.inc).
//
// Each curve is a run-length list on a time grid: the 2D curves share one grid of 198 runs
// (1.01 s), the imaging curves one of 121 runs (55.1 ms); the 455 kHz G2 curve extends it to
// 133 runs (108.7 ms) and the 455 kHz max-mode G2 curve stretches its last run to end at
// 56.1 ms. The attenuation of every run is fixed by the curve's anchor values: the run in force
// at an anchor time carries that anchor's value exactly; the runs between two anchors fall from
// one to the other, linearly in time below 0.5 ms and linearly in the logarithm of time above,
// rounded to whole attenuation steps; the last run carries the curve's end value.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Anchor {
  double dTimeUs;
  int nValue;
};

// Cumulative run ends from a list of run lengths in microseconds.
std::vector<unsigned> ends(const std::vector<unsigned>& runs) {
  std::vector<unsigned> e;
  unsigned t = 0;
  for (unsigned r : runs) e.push_back(t += r);
  return e;
}

// Runs that lengthen geometrically from about first to fill [from, to) in count runs; rounded
// through the cumulative times so the total is exact.
std::vector<unsigned> geometric(unsigned from, unsigned to, int count, double first) {
  const double span = to - from;
  // Solve first * (r^count - 1) / (r - 1) = span for r by bisection.
  double lo = 1.0000001, hi = 2.0;
  for (int k = 0; k < 200; k++) {
    const double r = (lo + hi) / 2;
    const double s = first * (std::pow(r, count) - 1) / (r - 1);
    (s > span ? hi : lo) = r;
  }
  const double r = (lo + hi) / 2;
  std::vector<unsigned> runs;
  double cum = 0;
  unsigned prev = 0;
  for (int k = 0; k < count; k++) {
    cum += first * std::pow(r, k);
    unsigned end = (k == count - 1) ? static_cast<unsigned>(span) : static_cast<unsigned>(std::lround(cum));
    runs.push_back(end - prev);
    prev = end;
  }
  return runs;
}

std::vector<unsigned> grid2D(bool bIce) {
  std::vector<unsigned> runs = {40, 68, 34, 34, 34, 34, 34, 17, 17, 17, 17};  // to 346 us
  // Steps of 8 to 17 us up to 802 us.
  unsigned t = 346;
  int k = 0;
  while (t < 800) {
    const unsigned r = 8 + static_cast<unsigned>(k * 9 / 34);
    runs.push_back(r);
    t += r;
    k++;
  }
  const int nFixed = static_cast<int>(runs.size());
  const int nGeo = 198 - 5 - nFixed;
  const std::vector<unsigned> geo = geometric(t, 398000, nGeo, 17.0);
  runs.insert(runs.end(), geo.begin(), geo.end());
  for (int j = 0; j < 4; j++) runs.push_back(136000);
  runs.push_back(bIce ? 64600 : 68000);
  return runs;
}

std::vector<unsigned> gridImaging(unsigned u32EndUs, int nRuns) {
  std::vector<unsigned> runs = {408};
  for (int j = 0; j < 28; j++) runs.push_back(34);
  const std::vector<unsigned> geo = geometric(408 + 28 * 34, 55100, 121 - 29, 36.0);
  runs.insert(runs.end(), geo.begin(), geo.end());
  if (nRuns > 121) {
    const std::vector<unsigned> more = geometric(55100, u32EndUs, nRuns - 121, static_cast<double>(runs.back()) * 1.05);
    runs.insert(runs.end(), more.begin(), more.end());
  } else if (u32EndUs > 55100) {
    runs.back() += u32EndUs - 55100;
  }
  return runs;
}

double interp(const Anchor& a, const Anchor& b, double t) {
  if (b.dTimeUs <= 500.0) return a.nValue + (b.nValue - a.nValue) * (t - a.dTimeUs) / (b.dTimeUs - a.dTimeUs);
  const double la = std::log(std::max(a.dTimeUs, 1.0)), lb = std::log(b.dTimeUs), lt = std::log(std::max(t, 1.0));
  return a.nValue + (b.nValue - a.nValue) * (lt - la) / (lb - la);
}

// The run values: anchors' values on the runs in force at their times, interpolation between.
std::vector<int> values(const std::vector<unsigned>& runs, const std::vector<Anchor>& anchors, int nLast) {
  const std::vector<unsigned> e = ends(runs);
  const size_t n = runs.size();
  auto runAt = [&](double t) {
    for (size_t k = 0; k < n; k++)
      if (t < e[k]) return k;
    return n - 1;
  };
  std::vector<Anchor> a = anchors;
  // The end value sits on the start of the last run.
  a.push_back({static_cast<double>(n >= 2 ? e[n - 2] : 0), nLast});
  std::vector<int> v(n, -1);
  std::vector<size_t> at;
  for (const Anchor& x : a) at.push_back(runAt(x.dTimeUs));
  for (size_t k = 0; k < n; k++) {
    const double start = k == 0 ? 0.0 : e[k - 1];
    size_t j = 0;
    while (j + 1 < a.size() && at[j + 1] <= k) j++;
    if (at[j] == k || j + 1 >= a.size()) {
      v[k] = a[j].nValue;
    } else {
      const double x = interp(a[j], a[j + 1], start);
      int r = static_cast<int>(std::lround(x));
      r = std::min(r, a[j].nValue);
      r = std::max(r, a[j + 1].nValue);
      v[k] = r;
    }
  }
  for (size_t k = 0; k < a.size(); k++)
    if (v[at[k]] != a[k].nValue) {
      std::fprintf(stderr, "anchor %zu at %.0f us shares a run with another anchor\n", k, a[k].dTimeUs);
      std::exit(1);
    }
  for (size_t k = 1; k < n; k++)
    if (v[k] > v[k - 1]) {
      std::fprintf(stderr, "curve rises at run %zu\n", k);
      std::exit(1);
    }
  return v;
}

struct Curve {
  const char* pcName;
  std::vector<unsigned> runs;
  std::vector<int> table;  // values at the anchor times, then the last run's
};

const double k2DTimes[] = {0, 500, 700, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 400000};
const double kImTimes[] = {0, 500, 1000, 2000, 5000, 10000, 20000, 30000, 50000};

void emit(FILE* f, const Curve& c, const double* times, size_t nTimes) {
  std::vector<Anchor> a;
  for (size_t k = 0; k < nTimes; k++) a.push_back({times[k], c.table[k]});
  const std::vector<int> v = values(c.runs, a, c.table[nTimes]);
  std::fprintf(f, "// %zu runs, %u us in all.\nstatic const ATT_DEPTH_PAIR %s[%zu] = {\n", c.runs.size(),
               ends(c.runs).back(), c.pcName, c.runs.size());
  for (size_t k = 0; k < c.runs.size(); k++)
    std::fprintf(f, "    {%d, %u},%s", v[k], c.runs[k], (k % 6 == 5 || k + 1 == c.runs.size()) ? "\n" : "");
  std::fprintf(f, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tvg_curves OUT.inc\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(f, "// Generated by tools/make_tvg_curves (target tvg_curves); do not edit.\n"
                  "// The run lists of the TVG curves: {attenuation, run length in microseconds}.\n\n");
  const std::vector<unsigned> g2D = grid2D(false), g2DIce = grid2D(true);
  const std::vector<unsigned> gIm = gridImaging(55100, 121);
  const Curve c2D[] = {
      {"TVG_Curve50kHz", g2D, {200, 200, 200, 200, 186, 146, 131, 117, 95, 78, 61, 42, 20}},
      {"TVG_Curve83kHz", g2D, {200, 200, 200, 200, 186, 146, 131, 117, 95, 78, 61, 42, 20}},
      {"TVG_Curve83kHzIceMode", g2DIce, {190, 190, 190, 190, 172, 130, 100, 81, 62, 48, 34, 20, 16}},
      {"TVG_Curve200kHz", g2D, {200, 200, 176, 139, 120, 99, 84, 67, 48, 34, 24, 16, 12}},
      {"TVG_Curve200kHzClear", g2D, {200, 200, 176, 139, 120, 99, 84, 67, 48, 34, 24, 16, 12}},
      {"TVG_Curve200kHzIceMode", g2D, {190, 184, 163, 142, 123, 93, 64, 49, 30, 24, 19, 14, 13}},
  };
  for (const Curve& c : c2D) emit(f, c, k2DTimes, std::size(k2DTimes));
  const Curve cIm[] = {
      {"TVG_Curve455kHz", gIm, {210, 193, 143, 110, 71, 49, 22, 6, 5, 5}},
      {"TVG_Curve800kHz", gIm, {210, 193, 152, 126, 68, 18, 6, 6, 5, 5}},
      {"TVG_Curve455kHzG2", gridImaging(108700, 133), {220, 216, 186, 154, 106, 70, 40, 31, 18, 8}},
      {"TVG_Curve800kHzG2", gIm, {210, 193, 152, 129, 76, 42, 19, 9, 5, 5}},
      {"TVG_Curve1200kHzG2", gIm, {180, 174, 144, 104, 65, 30, 13, 8, 5, 5}},
      {"TVG_Curve455kHzMaxMode", gIm, {120, 108, 78, 44, 21, 15, 9, 6, 5, 5}},
      {"TVG_Curve800kHzMaxMode", gIm, {140, 134, 104, 62, 22, 13, 5, 5, 5, 5}},
      {"TVG_Curve455kHzMaxModeG2", gridImaging(56100, 121), {176, 170, 140, 98, 48, 21, 6, 6, 5, 5}},
      {"TVG_Curve800kHzMaxModeG2", gIm, {160, 154, 124, 82, 30, 13, 5, 5, 5, 5}},
      {"TVG_Curve1200kHzMaxModeG2", gIm, {160, 154, 124, 82, 30, 13, 5, 5, 5, 5}},
  };
  for (const Curve& c : cIm) emit(f, c, kImTimes, std::size(kImTimes));
  return std::fclose(f) == 0 ? 0 : 1;
}
