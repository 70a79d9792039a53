// tidecalc COMMAND ARGS...: one computation of the tide predictor (src/engine/tide) a call, its
// lines on standard output. Integers in and out (fixed values as their raw 16.16 integers).
//
//   table NAME                   NAME K VALUE for every entry: sqrt_array, distance_array,
//                                sin_array, atan_array, moon_phase_correction, f73_table ...
//                                xi_ni_r_table (the 17 node-factor tables)
//   fixed OP A [B]               fixed R; OP multiply, square, divide, ratio, scale, round,
//                                sqrt, sin, cos, atan, distance, polar (fixed ANGLE LENGTH)
//   angle ROW T                  angle V (the constituent angle at prediction time T)
//   global T                     slot K V for the 85 slots at universal time T (since 2000)
//   moon next|prev UNIX          moon 0xR UNIX KIND
//   quarters FROM TO             quarter UNIX KIND for every event FROM <= T < TO
//   fraction UNIX                fraction 0xR VALUE
//   sun LAT LON DDMMYY OFFSET    sun 0xR rise HHMMSS set HHMMSS (offset in seconds)
//   moonrise LAT LON DDMMYY OFFSET   moon 0xR rise HHMMSS set HHMMSS
//   heights CHART CODE START STEP COUNT   load 0xR kind 0xKKKK constituents N, then
//                                height UNIX MM for START + i x STEP
//   events CHART CODE START N    load ..., then N lines event high|low|none UNIX MM
//   port CHART CODE|=NAME [--offset HHMMSS] [--variation DEG] COMMAND   the public functions:
//     tide DDMMYY HHMMSS         tide 0xR TYPE TIME INTENSITY
//     tides DDMMYY HHMMSS HOURS STEP   series 0xR, then tide TYPE TIME INTENSITY per record
//     daily DDMMYY               daily 0xR, then the five tide records
//     current DDMMYY HHMMSS      current 0xR TYPE TIME DIRECTION INTENSITY
//     currents DDMMYY HHMMSS HOURS STEP   series 0xR, then current TYPE TIME DIRECTION INTENSITY
//     dailycurrents DDMMYY       daily 0xR, then the eleven current records
//     rotary DDMMYY HHMMSS       rotary 0xR TYPE UNIX ARCMINUTES INTENSITY: one value of a
//                                reference rotary station, at UNIX seconds of the caller's clock
//   (TYPE the kind number, TIME the UT_TIMEOFS integer, INTENSITY %.4f, DIRECTION %.2f;
//   =NAME uses the functions by name)
//
// CHART is an .NV2 (its blue-pages record) or a .BP2 ports file; CODE a site of the ports data
// whose tide station is loaded with the local time offset 0. Exit 0; 1 when the chart or the
// station cannot be read (the load line shows the code); 2 for bad arguments.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ch2/ch2_directory.h"
#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"
#include "support/chart_memory.h"

namespace {

constexpr SINT CHART = 0;

struct BadArgs {
  std::string why;
};

// Decimal, leading zeros allowed (dates, times and offsets are written 050824, -040000); hexadecimal
// only with an explicit 0x.
long long Int(const std::string& s) {
  const size_t digits = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  const bool hex = s.size() > digits + 2 && s[digits] == '0' && (s[digits + 1] == 'x' || s[digits + 1] == 'X');
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, hex ? 16 : 10);
  if (s.empty() || *end != '\0') throw BadArgs{"bad number " + s};
  return v;
}

double Real(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0') throw BadArgs{"bad number " + s};
  return v;
}

U32 U32Arg(const std::string& s) {
  const long long v = Int(s);
  if (v < 0 || v > 0xFFFFFFFFLL) throw BadArgs{"out of 0..4294967295: " + s};
  return static_cast<U32>(v);
}

S32 S32Arg(const std::string& s) {
  const long long v = Int(s);
  if (v < INT32_MIN || v > 0xFFFFFFFFLL) throw BadArgs{"not a 32-bit integer: " + s};
  return static_cast<S32>(static_cast<U32>(v));
}

template <typename T>
void PrintTable(const char* name, const T* t, int n) {
  for (int k = 0; k < n; k++) std::printf("%s %d %d\n", name, k, static_cast<int>(t[k]));
}

bool Table(const std::string& name) {
  struct Entry {
    const char* name;
    const S32* t;
    int n;
  };
  const Entry all[] = {{"sqrt_array", sqrt_array, 257},
                       {"distance_array", distance_array, 130},
                       {"sin_array", sin_array, 513},
                       {"f73_table", f73_table, TC_NODE_SHORT_ENTRIES},
                       {"f75_table", f75_table, TC_NODE_SHORT_ENTRIES},
                       {"f76_table", f76_table, TC_NODE_SHORT_ENTRIES},
                       {"f77_table", f77_table, TC_NODE_SHORT_ENTRIES},
                       {"f78_table", f78_table, TC_NODE_SHORT_ENTRIES},
                       {"f79_table", f79_table, TC_NODE_SHORT_ENTRIES},
                       {"f149_table", f149_table, TC_NODE_SHORT_ENTRIES},
                       {"f227_table", f227_table, TC_NODE_SHORT_ENTRIES},
                       {"f235_table", f235_table, TC_NODE_SHORT_ENTRIES},
                       {"xi_table", xi_table, TC_NODE_SHORT_ENTRIES},
                       {"ni_table", ni_table, TC_NODE_SHORT_ENTRIES},
                       {"minus_ni_1_table", minus_ni_1_table, TC_NODE_SHORT_ENTRIES},
                       {"ni_2_table", ni_2_table, TC_NODE_SHORT_ENTRIES},
                       {"f206_table", f206_table, TC_NODE_LONG_ENTRIES},
                       {"f215_table", f215_table, TC_NODE_LONG_ENTRIES},
                       {"minus_ni_q_table", minus_ni_q_table, TC_NODE_LONG_ENTRIES},
                       {"xi_ni_r_table", xi_ni_r_table, TC_NODE_LONG_ENTRIES}};
  for (const Entry& e : all)
    if (name == e.name) {
      PrintTable(e.name, e.t, e.n);
      return true;
    }
  if (name == "atan_array") {
    PrintTable("atan_array", atan_array, 130);
    return true;
  }
  if (name == "moon_phase_correction") {
    PrintTable("moon_phase_correction", moon_phase_correction, TC_MOON_EVENTS);
    return true;
  }
  return false;
}

void Fixed(const std::vector<std::string>& a) {
  if (a.size() < 3) throw BadArgs{"fixed needs OP A [B]"};
  const std::string& op = a[1];
  const S32 x = S32Arg(a[2]);
  const bool two = op == "multiply" || op == "divide" || op == "ratio" || op == "scale" || op == "polar";
  if (a.size() != (two ? 4u : 3u)) throw BadArgs{"fixed " + op + (two ? " needs A B" : " needs A")};
  const S32 y = two ? S32Arg(a[3]) : 0;
  fixed r = 0;
  if (op == "multiply") r = fixed_multiply(x, y);
  else if (op == "square") r = fixed_square(x);
  else if (op == "divide") r = fixed_divide(x, y);
  else if (op == "ratio") r = fixed_long_ratio(static_cast<U32>(x), static_cast<U32>(y));
  else if (op == "scale") r = fixed_scale(x, static_cast<U32>(y));
  else if (op == "round") r = round_fixed_to_int(x);
  else if (op == "sqrt") r = fixed_square_root(x);
  else if (op == "sin") r = fixed_positive_sin(x);
  else if (op == "cos") r = fixed_positive_cos(x);
  else if (op == "atan") r = fixed_reduced_atan(x);
  else if (op == "distance") r = fixed_distance(x);
  else if (op == "polar") {
    fixed angle = 0, length = 0;
    cartesian_to_polar(x, y, &angle, &length);
    std::printf("fixed %d %d\n", angle, length);
    return;
  } else {
    throw BadArgs{"unknown fixed operation " + op};
  }
  std::printf("fixed %d\n", r);
}

bool EndsWithBp2(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext == ".BP2";
}

// Opens the chart's ports data into the table; the read's code.
ERRORCODE OpenPorts(const std::string& path, BPTABLE* table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tidecalc: %s: cannot open\n", path.c_str());
    return 0x00010008u;
  }
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(CHART, bytes);
  bp_ResetBPTable(table);
  if (EndsWithBp2(path)) {
    bp_SetBluePagesStatus(table, 3, 0);
    return bp_ReadBPTableAddr(table, CHART);
  }
  BLUEPAGESCONTEXT2 pages{};
  UINT32 address = 0;
  ERRORCODE read = 0;
  if (ch2_LoadBluePagesDirectory(CHART, &pages) < 0x10000000u ||
      (read = ch2_GetBluePagesAddress(&pages, &address, 1)) != 0x80000000u)
    return read == 0 || read == 0x80000000u ? 0x00010008u : read;
  table->sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
  bp_SetBluePagesStatus(table, 2, address);
  return bp_ReadBPTableAddr(table, CHART);
}

// Loads site CODE's tide station; prints the load line. FALSE when it cannot be predicted.
bool LoadStation(const std::string& path, SINT code, BPTABLE* table, NOAA_TIDE_DATA* rec, bool* secondary) {
  U32 kind = 0;
  const auto fail = [&](ERRORCODE e) {
    std::printf("load 0x%08X kind 0x%04X constituents 0\n", e, kind);
    return false;
  };
  ERRORCODE e = OpenPorts(path, table);
  if (e != BP_SUCCESS) return fail(e);
  SINT item = 0;
  if ((e = bp_GetItemId(table, 13, &item)) != BP_SUCCESS) return fail(e);
  UINT32 offset = 0;
  e = bp_CheckPortDataService(table, code, item, &offset);
  if (e != BP_SUCCESS && e != BP_FILTERED) return fail(e);
  if (offset == 0) return fail(TC_VALUE_MISSING);
  U32 length = 0, refOffset = 0;
  SINT refType = 0;
  if ((e = bp_GetPortServiceDataInfo(table, item, offset, &kind, &length, &refType, &refOffset)) != BP_SUCCESS)
    return fail(e);
  if ((kind & 0xF0u) != 0x00u && (kind & 0xF0u) != 0x40u) return fail(0x0001001Fu);
  tc_InitGlobalsStruct(rec, 0, table);
  table->HarmonicInfoTable.LocalTimeOffset = 0;
  e = tc_NOAATideDataLoad(rec, item, offset, refOffset, static_cast<SINT>(length), &kind);
  *secondary = refOffset != 0;
  // A secondary station with a correction missing cannot be predicted.
  if (e == TC_SUCCESS && *secondary) {
    const FLOAT* v[] = {&rec->HWTimeDiff, &rec->LWTimeDiff, &rec->HWRatio,
                        &rec->LWRatio,    &rec->HWHeightDiff, &rec->LWHeightDiff};
    for (const FLOAT* f : v)
      if (IsNaF(f)) e = TC_VALUE_MISSING;
  }
  std::printf("load 0x%08X kind 0x%04X constituents %d\n", e, kind, e == TC_SUCCESS ? rec->Primary.count : 0);
  return e == TC_SUCCESS;
}


// DDMMYY or HHMMSS: decimal, leading zeros allowed.
U32 DateArg(const std::string& s) {
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0') throw BadArgs{"bad number " + s};
  if (v < 0 || v > 999999) throw BadArgs{"bad date " + s};
  return static_cast<U32>(v);
}

void PrintTide(const char* head, const TIDE& t) {
  std::printf("%s%d %lld %.4f\n", head, t.Type, static_cast<long long>(t.Time), t.Intensity);
}
void PrintCurrent(const char* head, const CURRENT& t) {
  std::printf("%s%d %lld %.2f %.4f\n", head, t.Type, static_cast<long long>(t.Time), t.Direction, t.Intensity);
}

// port CHART CODE|=NAME [--offset HHMMSS] [--variation DEG] COMMAND ARGS...
int Port(const std::vector<std::string>& a) {
  if (a.size() < 4) throw BadArgs{"port CHART CODE|=NAME [--offset HHMMSS] [--variation DEG] COMMAND ..."};
  static BPTABLE table;
  const std::string& who = a[2];
  const bool byName = !who.empty() && who[0] == '=';
  long long code = 0;
  if (!byName) {
    code = Int(who);
    if (code < 1 || code > 0x7FFFFFFF) throw BadArgs{"bad code " + who};
  }
  size_t i = 3;
  long long offset = 0;
  double variation = 0;
  bool hasVariation = false;
  while (i + 1 < a.size() && (a[i] == "--offset" || a[i] == "--variation")) {
    if (a[i] == "--offset") offset = Int(a[i + 1]);
    else {
      variation = std::strtod(a[i + 1].c_str(), nullptr);
      hasVariation = true;
    }
    i += 2;
  }
  if (i >= a.size()) throw BadArgs{"port: no command"};
  const std::string cmd = a[i];
  const std::vector<std::string> r(a.begin() + static_cast<long>(i) + 1, a.end());
  const auto need = [&](size_t n) {
    if (r.size() != n) throw BadArgs{"port " + cmd + ": wrong number of arguments"};
  };
  ERRORCODE e = OpenPorts(a[1], &table);
  if (e != BP_SUCCESS) {
    std::printf("load 0x%08X\n", e);
    return 1;
  }
  if (offset != 0) tc_SetLocalTimeOffset(&table, static_cast<UT_TIMEOFS>(offset));
  if (hasVariation) tc_SetMagneticVariation(&table, variation);
  const std::string name = byName ? who.substr(1) : std::string();
  const SINT sc = static_cast<SINT>(code);
  if (cmd == "tide" || cmd == "current") {
    need(2);
    const UT_DATETIME when{DateArg(r[0]), DateArg(r[1])};
    if (cmd == "tide") {
      TIDE t{};
      e = byName ? tc_GetTideByPortName(&table, name.c_str(), when, &t) : tc_GetTideByPortCode(&table, sc, when, &t);
      std::printf("tide 0x%08X ", e);
      PrintTide("", t);
    } else {
      CURRENT t{};
      e = byName ? tc_GetCurrentByPortName(&table, name.c_str(), when, &t)
                 : tc_GetCurrentByPortCode(&table, sc, when, &t);
      std::printf("current 0x%08X ", e);
      PrintCurrent("", t);
    }
  } else if (cmd == "tides" || cmd == "currents") {
    need(4);
    const UT_DATETIME when{DateArg(r[0]), DateArg(r[1])};
    const long long hours = Int(r[2]), step = Int(r[3]);
    if (hours < 0 || hours > 24 * 400 || step < 0 || step > 0xFFFFFFFFLL) throw BadArgs{"bad hours or step"};
    const U32 n = (step & 0xFFFF) == 0 ? 0 : static_cast<U32>(hours * 20 / (step & 0xFFFF));
    if (cmd == "tides") {
      std::vector<TIDE> out(n + 1);
      e = byName ? tc_GetTidesByPortName(&table, name.c_str(), when, static_cast<SINT>(hours), static_cast<U32>(step),
                                         out.data())
                 : tc_GetTidesByPortCode(&table, sc, when, static_cast<SINT>(hours), static_cast<U32>(step), out.data());
      std::printf("series 0x%08X\n", e);
      if (e == TC_SUCCESS)
        for (U32 k = 0; k < n; k++) PrintTide("tide ", out[k]);
    } else {
      std::vector<CURRENT> out(n + 1);
      e = byName ? tc_GetCurrentsByPortName(&table, name.c_str(), when, static_cast<SINT>(hours),
                                            static_cast<U32>(step), out.data())
                 : tc_GetCurrentsByPortCode(&table, sc, when, static_cast<SINT>(hours), static_cast<U32>(step),
                                            out.data());
      std::printf("series 0x%08X\n", e);
      if (e == TC_SUCCESS)
        for (U32 k = 0; k < n; k++) PrintCurrent("current ", out[k]);
    }
  } else if (cmd == "rotary") {
    need(2);
    if (byName) throw BadArgs{"port rotary: by code only"};
    NOAA_CURRENT_DATA rec;
    U32 kind = 0;
    SINT secondary = 0;
    S64 s = 0;
    CURRENT c{};
    e = tc_LoadCurrentStationByPortCode(&table, sc, &rec, &kind, &secondary);
    if (e == TC_SUCCESS && secondary != 0) e = TC_ERR_KIND;
    if (e == TC_SUCCESS && !tc_bDateTimeToSeconds(DateArg(r[0]), DateArg(r[1]), &s)) e = TC_ERR_CONVERSION;
    if (e == TC_SUCCESS) e = tc_NOAAPrimaryRotaryCurrent(&rec, 0, s - rec.OwnMeridian, &c);
    std::printf("rotary 0x%08X ", e);
    PrintCurrent("", c);
  } else if (cmd == "daily") {
    need(1);
    DAILY_TIDES d{};
    e = byName ? tc_DailyTidesByPortName(&table, name.c_str(), DateArg(r[0]), &d)
               : tc_DailyTidesByPortCode(&table, sc, DateArg(r[0]), &d);
    std::printf("daily 0x%08X\n", e);
    if (e == TC_SUCCESS)
      for (const TIDE& t : d.Tide) PrintTide("tide ", t);
  } else if (cmd == "dailycurrents") {
    need(1);
    DAILY_CURRENTS d{};
    e = byName ? tc_DailyCurrentsByPortName(&table, name.c_str(), DateArg(r[0]), &d)
               : tc_DailyCurrentsByPortCode(&table, sc, DateArg(r[0]), &d);
    std::printf("daily 0x%08X\n", e);
    if (e == TC_SUCCESS)
      for (const CURRENT& t : d.Curr) PrintCurrent("current ", t);
  } else {
    throw BadArgs{"port: unknown command " + cmd};
  }
  return 0;
}

const char* KindName(S32 k) { return k == HIGH_TIDE ? "high" : (k == LOW_TIDE ? "low" : "none"); }

int Run(const std::vector<std::string>& a) {
  if (a.empty()) throw BadArgs{"usage: tidecalc COMMAND ARGS..."};
  const std::string& c = a[0];
  const auto need = [&](size_t n) {
    if (a.size() != n + 1) throw BadArgs{c + " needs " + std::to_string(n) + " arguments"};
  };
  if (c == "table") {
    need(1);
    if (!Table(a[1])) throw BadArgs{"unknown table " + a[1]};
  } else if (c == "fixed") {
    Fixed(a);
  } else if (c == "angle") {
    need(2);
    std::printf("angle %d\n", compute_angle(S32Arg(a[1]), 0, U32Arg(a[2])));
  } else if (c == "global") {
    need(1);
    GLOBAL_TIDE_DATA g;
    compute_global_tide_data(&g, U32Arg(a[1]));
    for (int k = 0; k < TC_GLOBAL_SLOTS; k++) std::printf("slot %d %d\n", k, g.slot[k]);
  } else if (c == "moon") {
    need(2);
    S64 at = 0;
    S32 kind = 0;
    ERRORCODE e = 0;
    if (a[1] == "next") e = TC_next_moon_phase(Int(a[2]), &at, &kind);
    else if (a[1] == "prev") e = TC_previous_moon_phase(Int(a[2]), &at, &kind);
    else throw BadArgs{"moon next|prev UNIX"};
    if (e == TC_SUCCESS) std::printf("moon 0x%08X %lld %d\n", e, static_cast<long long>(at), kind);
    else std::printf("moon 0x%08X\n", e);
  } else if (c == "quarters") {
    need(2);
    const S64 from = Int(a[1]), to = Int(a[2]);
    S64 t = from - 1, at = 0;
    S32 kind = 0;
    while (TC_next_moon_phase(t, &at, &kind) == TC_SUCCESS && at < to) {
      std::printf("quarter %lld %d\n", static_cast<long long>(at), kind);
      t = at;
    }
  } else if (c == "fraction") {
    need(1);
    fixed f = 0;
    const ERRORCODE e = TC_moon_phase_fraction(Int(a[1]), &f);
    std::printf("fraction 0x%08X %d\n", e, e == TC_SUCCESS ? f : 0);
  } else if (c == "sun" || c == "moonrise") {
    need(4);
    const long long date = Int(a[3]), offset = Int(a[4]);
    if (date < 0 || date > 999999 || offset < -86400 || offset > 86400) throw BadArgs{"bad date or offset"};
    UT_TIME rise = 0, set = 0;
    const ERRORCODE e =
        c == "sun" ? tc_GetSunriseSunset(static_cast<S32>(offset), static_cast<UT_DATE>(date), Real(a[1]), Real(a[2]), &rise, &set)
                   : tc_GetMoonriseMoonset(static_cast<S32>(offset), static_cast<UT_DATE>(date), Real(a[1]), Real(a[2]), &rise, &set);
    std::printf("%s 0x%08X rise %06u set %06u\n", c == "sun" ? "sun" : "moon", e, rise, set);
  } else if (c == "heights" || c == "events") {
    need(c == "heights" ? 5 : 4);
    const long long code = Int(a[2]);
    const long long start = Int(a[3]);
    const long long step = c == "heights" ? Int(a[4]) : 0;
    const long long count = Int(a[c == "heights" ? 5 : 4]);
    if (code < 1 || code > 0x7FFFFFFF || count < 0 || count > 100000 || step < 0 || step > 86400 * 31)
      throw BadArgs{"bad code, step or count"};
    static BPTABLE table;
    NOAA_TIDE_DATA rec;
    bool secondary = false;
    if (!LoadStation(a[1], static_cast<SINT>(code), &table, &rec, &secondary)) return 1;
    fixed* ratios = table.HarmonicInfoTable.MHC.Buffer.Vect.Fixed;
    const S64 shift = secondary ? rec.Secondary.time_shift : rec.Primary.time_shift;
    const S64 t0 = start - static_cast<S64>(TC_UNIX_2000) - shift;
    if (t0 < 0 || t0 > 0xFFFFFFFFLL) throw BadArgs{"START outside the predictor's times (2000 to 2136)"};
    const auto unixOf = [&](U32 t) { return static_cast<long long>(t) + TC_UNIX_2000 + shift; };
    if (c == "heights") {
      std::vector<S32> out(static_cast<size_t>(count));
      if (secondary)
        compute_secondary_tide_array(&rec.Secondary, static_cast<U32>(t0), static_cast<U32>(step), static_cast<U32>(count),
                                     out.data(), ratios);
      else
        compute_primary_tide_array(&rec.Primary, static_cast<U32>(t0), static_cast<U32>(step), static_cast<U32>(count), out.data());
      for (long long i = 0; i < count; i++)
        std::printf("height %lld %d\n", start + i * step, out[static_cast<size_t>(i)]);
    } else if (secondary) {
      std::vector<SECONDARY_EVENT> ev(static_cast<size_t>(count));
      next_secondary_tides(&rec.Secondary, static_cast<U32>(t0), ev.data(), static_cast<U32>(count), ratios);
      for (const SECONDARY_EVENT& e : ev)
        std::printf("event %s %lld %d\n", KindName(e.kind), unixOf(static_cast<U32>(e.time)), e.height);
    } else {
      U32 t = static_cast<U32>(t0);
      for (long long i = 0; i < count; i++) {
        TIDE_EVENT e;
        next_primary_tide(&e, &rec.Primary, t, ratios);
        std::printf("event %s %lld %d\n", KindName(e.kind), unixOf(e.time), compute_primary_tide(&rec.Primary, e.time));
        t = e.time + TC_TIDE_STEP;
      }
    }
  } else if (c == "port") {
    return Port(a);
  } else {
    throw BadArgs{"unknown command " + c};
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    return Run(a);
  } catch (const BadArgs& b) {
    std::fflush(stdout);
    std::fprintf(stderr, "tidecalc: %s\n", b.why.c_str());
    return 2;
  } catch (const CH2_READ_ESCAPE& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tidecalc: read escaped at offset %u\n", e.ulAddress);
    return 1;
  }
}
