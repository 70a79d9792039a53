// tidetables OUT.cpp: writes the constant tables of the tide predictor (src/engine/tide) at
// build time. Nothing generated is committed.
//
// - The kernel tables (square root, distance, sine, arctangent) from their rules.
// - The seventeen node-factor and correction tables from Schureman's formulae (Manual of Harmonic
//   Analysis and Prediction of Tides) at the grid times k x 2^21 s (769 entries) and k x 2^19 s
//   (3073 entries) after 1 January 2000 00:00 UTC, with the mean longitudes of the moon's node
//   and perigee of the same Manual's Table 1.
// - The moon phase corrections: the true time of each quarter-phase event n (Meeus, Astronomical
//   Algorithms, chapter 49, with its periodic and planetary terms, less Delta T for universal
//   time) minus the predictor's integer approximation, in whole seconds. Two choices make it the
//   unit's own table (see DeltaT and kNewFull2MpMSign below).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr long double kPi = 3.141592653589793238462643383279502884L;
long double Rad(long double deg) { return deg * kPi / 180.0L; }
long double Deg(long double rad) { return rad * 180.0L / kPi; }
long double Wrap180(long double d) {
  d = std::fmod(d, 360.0L);
  if (d > 180.0L) d -= 360.0L;
  if (d <= -180.0L) d += 360.0L;
  return d;
}
int32_t Fix(long double v) { return static_cast<int32_t>(std::llround(v * 65536.0L)); }
int32_t Turns(long double deg) { return static_cast<int32_t>(std::llround(deg / 360.0L * 65536.0L)); }

// ---- The node factors ----
struct Node {
  long double f73, f75, f76, f77, f78, f79, f149, f227, f235, f206, f215;
  long double xi, nu, minus_nu1, nu2, minus_nu_q, xi_nu_r;  // degrees
};

constexpr long double kTwoThirds = 0.6666L;
constexpr long double kF227Middle = 0.5999L;

Node NodeAt(long double seconds) {
  const long double jd = 2451544.5L + seconds / 86400.0L;
  const long double T = (jd - 2415020.0L) / 36525.0L;  // Julian centuries from 1900 January 0.5
  const long double N = Wrap180(259.0L + 10.0L / 60 + 57.12L / 3600 - (5 * 360.0L + 482912.63L / 3600) * T +
                                7.58L / 3600 * T * T + 0.008L / 3600 * T * T * T);
  const long double p = 334.0L + 19.0L / 60 + 40.87L / 3600 + (11 * 360.0L + 392515.94L / 3600) * T -
                        37.24L / 3600 * T * T - 0.045L / 3600 * T * T * T;
  const long double w = Rad(23.0L + 27.0L / 60 + 8.26L / 3600);  // obliquity of the ecliptic
  const long double i = Rad(5.0L + 8.0L / 60 + 43.3546L / 3600);  // inclination of the moon's orbit
  const long double n = Rad(N);
  const long double I = std::acos(std::cos(w) * std::cos(i) - std::sin(w) * std::sin(i) * std::cos(n));
  const long double th = std::tan(n / 2);
  const long double a = std::atan(std::cos((w - i) / 2) / std::cos((w + i) / 2) * th);
  const long double b = std::atan(std::sin((w - i) / 2) / std::sin((w + i) / 2) * th);
  const long double nu = a - b;
  const long double xi = n - (a + b);
  Node r{};
  const long double sI = std::sin(I), cI = std::cos(I), s2I = std::sin(2 * I);
  const long double ch = std::cos(I / 2), sh = std::sin(I / 2), tanh = std::tan(I / 2);
  // Two constants as the unit's own tables have them (each reproduces both telling entries of
  // its table, where Schureman's printed constants give 10 and 5 units more): 2/3 written to
  // four places in formula 73, and 0.5999 for the middle coefficient of formula 227 (Schureman
  // prints 0.6001). Either moves a node factor by less than 2 parts in 10,000.
  r.f73 = (kTwoThirds - sI * sI) / 0.5021L;
  r.f75 = sI * ch * ch / 0.3800L;
  r.f76 = s2I / 0.7214L;
  r.f77 = sI * sh * sh / 0.0164L;
  r.f78 = std::pow(ch, 4) / 0.9154L;
  r.f79 = sI * sI / 0.1565L;
  r.f149 = std::pow(ch, 6) / 0.8758L;
  r.f227 = std::sqrt(0.8965L * s2I * s2I + kF227Middle * s2I * std::cos(nu) + 0.1006L);
  r.f235 = std::sqrt(19.0444L * std::pow(sI, 4) + 2.7702L * sI * sI * std::cos(2 * nu) + 0.0981L);
  const long double nu1 = std::atan2(s2I * std::sin(nu), s2I * std::cos(nu) + 0.3347L);
  const long double nu2 = std::atan2(sI * sI * std::sin(2 * nu), sI * sI * std::cos(2 * nu) + 0.0727L);
  const long double P = Rad(p) - xi;
  const long double Q = std::atan2((5 * cI - 1) * std::sin(P), (7 * cI + 1) * std::cos(P));
  const long double Qu = Rad(Wrap180(Deg(P - Q)));
  const long double invQa = std::sqrt(0.25L + 1.5L * cI / (ch * ch) * std::cos(2 * P) +
                                      2.25L * cI * cI / std::pow(ch, 4));
  const long double R = std::atan2(std::sin(2 * P), tanh == 0 ? 1e30L : 1.0L / (6 * tanh * tanh) - std::cos(2 * P));
  const long double invRa = std::sqrt(1 - 12 * tanh * tanh * std::cos(2 * P) + 36 * std::pow(tanh, 4));
  r.f206 = r.f75 * invQa;
  r.f215 = r.f78 * invRa;
  r.xi = Deg(xi);
  r.nu = Deg(nu);
  r.minus_nu1 = 360.0L - Deg(nu1);
  r.nu2 = Deg(nu2);
  r.minus_nu_q = 360.0L + Wrap180(Deg(-nu - Qu));
  r.xi_nu_r = 360.0L + Wrap180(Deg(2 * xi - 2 * nu - R));
  return r;
}

// ---- The moon's quarter phases ----
// Delta T = TT - UT in seconds: the polynomial of Meeus, Astronomical Algorithms, chapter 10
// (102 + 102 t + 25.3 t^2 with t in centuries from 2000, and the correction 0.37 (year - 2100)
// that joins it to the observed values near 2000). The unit's table was made with this Delta T:
// 65.0 s in 2000, 142.5 s at its end in 2051 (the telling rows agree to the second only with it).
long double DeltaT(long double year) {
  const long double t = (year - 2000.0L) / 100.0L;
  return 102.0L + 102.0L * t + 25.3L * t * t + 0.37L * (year - 2100.0L);
}

// The sign of the E sin(2M' - M) term of the new and full moons. Meeus's Table 49.A has -0.00024
// (his example 49.a checks it); the unit's table was made with +0.00024, which moves its new and
// full moons by up to 2 x 0.00024 day (41 s) from the sky. The table is kept as the unit has it,
// so that moon events, phase fractions and the spring/neap times of the tide methods agree with
// the unit's to the second; the quarters are unaffected.
constexpr long double kNewFull2MpMSign = +1.0L;

// Julian ephemeris day of quarter-phase event n (n = 0: the new moon of 6 January 2000).
long double PhaseJDE(int n) {
  const long double k = n / 4.0L;
  const int kind = n % 4;
  const long double T = k / 1236.85L;
  const long double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
  long double jde = 2451550.09766L + 29.530588861L * k + 0.00015437L * T2 - 0.000000150L * T3 + 0.00000000073L * T4;
  const long double E = 1 - 0.002516L * T - 0.0000074L * T2;
  const long double M = Rad(2.5534L + 29.10535670L * k - 0.0000014L * T2 - 0.00000011L * T3);
  const long double Mp = Rad(201.5643L + 385.81693528L * k + 0.0107582L * T2 + 0.00001238L * T3 - 0.000000058L * T4);
  const long double F = Rad(160.7108L + 390.67050284L * k - 0.0016118L * T2 - 0.00000227L * T3 + 0.000000011L * T4);
  const long double O = Rad(124.7746L - 1.56375588L * k + 0.0020672L * T2 + 0.00000215L * T3);
  auto s = [](long double x) { return std::sin(x); };
  long double c = 0;
  if (kind == 0 || kind == 2) {
    const bool nw = kind == 0;
    c = (nw ? -0.40720L : -0.40614L) * s(Mp) + (nw ? 0.17241L : 0.17302L) * E * s(M) +
        (nw ? 0.01608L : 0.01614L) * s(2 * Mp) + (nw ? 0.01039L : 0.01043L) * s(2 * F) +
        (nw ? 0.00739L : 0.00734L) * E * s(Mp - M) - (nw ? 0.00514L : 0.00515L) * E * s(Mp + M) +
        (nw ? 0.00208L : 0.00209L) * E * E * s(2 * M) - 0.00111L * s(Mp - 2 * F) - 0.00057L * s(Mp + 2 * F) +
        0.00056L * E * s(2 * Mp + M) - 0.00042L * s(3 * Mp) + 0.00042L * E * s(M + 2 * F) +
        0.00038L * E * s(M - 2 * F) + kNewFull2MpMSign * 0.00024L * E * s(2 * Mp - M) - 0.00017L * s(O) - 0.00007L * s(Mp + 2 * M) +
        0.00004L * s(2 * Mp - 2 * F) + 0.00004L * s(3 * M) + 0.00003L * s(Mp + M - 2 * F) +
        0.00003L * s(2 * Mp + 2 * F) - 0.00003L * s(Mp + M + 2 * F) + 0.00003L * s(Mp - M + 2 * F) -
        0.00002L * s(Mp - M - 2 * F) - 0.00002L * s(3 * Mp + M) + 0.00002L * s(4 * Mp);
  } else {
    c = -0.62801L * s(Mp) + 0.17172L * E * s(M) - 0.01183L * E * s(Mp + M) + 0.00862L * s(2 * Mp) +
        0.00804L * s(2 * F) + 0.00454L * E * s(Mp - M) + 0.00204L * E * E * s(2 * M) - 0.00180L * s(Mp - 2 * F) -
        0.00070L * s(Mp + 2 * F) - 0.00040L * s(3 * Mp) - 0.00034L * E * s(2 * Mp - M) +
        0.00032L * E * s(M + 2 * F) + 0.00032L * E * s(M - 2 * F) - 0.00028L * E * E * s(Mp + 2 * M) +
        0.00027L * E * s(2 * Mp + M) - 0.00017L * s(O) - 0.00005L * s(Mp - M - 2 * F) +
        0.00004L * s(2 * Mp + 2 * F) - 0.00004L * s(Mp + M + 2 * F) + 0.00004L * s(Mp - 2 * M) +
        0.00003L * s(Mp + M - 2 * F) + 0.00003L * s(3 * M) + 0.00002L * s(2 * Mp - 2 * F) +
        0.00002L * s(Mp - M + 2 * F) - 0.00002L * s(3 * Mp + M);
    const long double W = 0.00306L - 0.00038L * E * std::cos(M) + 0.00026L * std::cos(Mp) -
                          0.00002L * std::cos(Mp - M) + 0.00002L * std::cos(Mp + M) + 0.00002L * std::cos(2 * F);
    c += kind == 1 ? W : -W;
  }
  static const long double A[14][3] = {
      {299.77L, 0.107408L, 0.000325L}, {251.88L, 0.016321L, 0.000165L}, {251.83L, 26.651886L, 0.000164L},
      {349.42L, 36.412478L, 0.000126L}, {84.66L, 18.206239L, 0.000110L}, {141.74L, 53.303771L, 0.000062L},
      {207.14L, 2.453732L, 0.000060L},  {154.84L, 7.306860L, 0.000056L},  {34.52L, 27.261239L, 0.000047L},
      {207.19L, 0.121824L, 0.000042L},  {291.34L, 1.844379L, 0.000040L},  {161.72L, 24.198154L, 0.000037L},
      {239.56L, 25.513099L, 0.000035L}, {331.55L, 3.592518L, 0.000023L}};
  for (int j = 0; j < 14; j++) {
    long double arg = A[j][0] + A[j][1] * k;
    if (j == 0) arg -= 0.009173L * T2;
    c += A[j][2] * std::sin(Rad(arg));
  }
  return jde + c;
}

// The predictor's own arithmetic for the approximation (the kernel's rules, on the tables above).
std::vector<int32_t> g_sin;
int32_t FixedMultiply(int32_t a, int32_t b) {
  const uint32_t A = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t B = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  const uint32_t ah = A >> 8, al = A & 255, bh = B >> 8, bl = B & 255;
  const uint32_t m = ah * bh + ((ah * bl + al * bh + 128) >> 8);
  return static_cast<int32_t>(((a < 0) != (b < 0) && m != 0) ? 0u - m : m);
}
int32_t FixedSin(int32_t a) {
  const uint32_t u = static_cast<uint32_t>(a) & 0xFFFF;
  const uint32_t i = u >> 7, f = u & 127;
  const int32_t p = (g_sin[i + 1] - g_sin[i]) * static_cast<int32_t>(f);
  return p >= 0 ? g_sin[i] + ((p + 64) >> 7) : g_sin[i] - ((64 - p) >> 7);
}
int32_t RoundFixed(int32_t a) { return a >= 0 ? (a + 0x8000) >> 16 : -((0x8000 - a) >> 16); }
int64_t Approx(int n) {
  const uint32_t arg = 36694u + 17559u * static_cast<uint32_t>(n);
  const int32_t R = RoundFixed(FixedMultiply(122055819, FixedSin(static_cast<int32_t>(arg))));
  return 483638 + 637861LL * n - 24LL * R;
}

void Table(FILE* f, const char* type, const char* name, const std::vector<long long>& v) {
  std::fprintf(f, "extern const %s %s[%zu] = {", type, name, v.size());
  for (size_t i = 0; i < v.size(); i++) std::fprintf(f, "%s%lld,", i % 12 == 0 ? "\n  " : " ", v[i]);
  std::fprintf(f, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidetables OUT.cpp\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) {
    std::fprintf(stderr, "tidetables: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(f, "// Generated by tools/tidetables: the tide predictor's constant tables.\n");
  std::fprintf(f, "#include \"engine/tide/tc_tables.h\"\n\n");
  std::vector<long long> v;
  for (int i = 0; i <= 256; i++) v.push_back(std::llround(8192.0L * std::sqrt(static_cast<long double>(i))));
  Table(f, "S32", "sqrt_array", v);
  v.clear();
  for (int i = 0; i <= 129; i++) {
    const long double r = i / 128.0L;
    v.push_back(std::llround(65536.0L * std::sqrt(1 + r * r)));
  }
  Table(f, "S32", "distance_array", v);
  v.clear();
  for (int i = 0; i <= 512; i++) v.push_back(std::llround(65536.0L * std::sin(2 * kPi * i / 512.0L)));
  Table(f, "S32", "sin_array", v);
  g_sin.assign(v.begin(), v.end());
  v.clear();
  for (int i = 0; i <= 129; i++) v.push_back(std::llround(65536.0L * std::atan(i / 128.0L) / (2 * kPi)));
  Table(f, "U16", "atan_array", v);
  v.clear();
  for (int n = 0; n <= 2523; n++) {
    const long double jde = PhaseJDE(n);
    const long double year = 2000.0L + (jde - 2451544.5L) / 365.25L;
    const long double utc = (jde - 2451544.5L) * 86400.0L - DeltaT(year);
    v.push_back(std::llround(utc) - Approx(n));
  }
  Table(f, "S16", "moon_phase_correction", v);

  struct Short {
    const char* name;
    long double Node::*field;
    bool angle;
  };
  const Short shorts[] = {{"f73_table", &Node::f73, false},       {"f75_table", &Node::f75, false},
                          {"f76_table", &Node::f76, false},       {"f77_table", &Node::f77, false},
                          {"f78_table", &Node::f78, false},       {"f79_table", &Node::f79, false},
                          {"f149_table", &Node::f149, false},     {"f227_table", &Node::f227, false},
                          {"f235_table", &Node::f235, false},     {"xi_table", &Node::xi, true},
                          {"ni_table", &Node::nu, true},          {"minus_ni_1_table", &Node::minus_nu1, true},
                          {"ni_2_table", &Node::nu2, true}};
  const Short longs[] = {{"f206_table", &Node::f206, false},
                         {"f215_table", &Node::f215, false},
                         {"minus_ni_q_table", &Node::minus_nu_q, true},
                         {"xi_ni_r_table", &Node::xi_nu_r, true}};
  for (const Short& s : shorts) {
    v.clear();
    for (int k = 0; k <= 768; k++) {
      const Node nd = NodeAt(static_cast<long double>(k) * 2097152.0L);
      v.push_back(s.angle ? Turns(nd.*s.field) : Fix(nd.*s.field));
    }
    Table(f, "S32", s.name, v);
  }
  for (const Short& s : longs) {
    v.clear();
    for (int k = 0; k <= 3072; k++) {
      const Node nd = NodeAt(static_cast<long double>(k) * 524288.0L);
      v.push_back(s.angle ? Turns(nd.*s.field) : Fix(nd.*s.field));
    }
    Table(f, "S32", s.name, v);
  }
  const bool ok = std::fclose(f) == 0;
  return ok ? 0 : 1;
}
