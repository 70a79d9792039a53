// Reads the ports descriptions of tools/portgen (the grammar is in ports_desc.h).
#include "support/ports_desc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <sstream>

#include "engine/nv/nv_math.h"

namespace {

// Thrown by the helpers below with the number of the offending line; TEST_PortsParse turns it into
// its error result, so no helper needs a return code.
struct Failure {
  int line;
  std::string reason;
};

// The words of a line; a quoted text is one word (its quotes kept so that callers know it).
std::vector<std::string> Words(const std::string& line, int n) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    // A # starts a comment only where a word would start; inside a word or a quoted text it is an
    // ordinary character.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    // Quotes count only at the start of a word and there is no escape, so a text cannot contain a
    // quote. A value such as icon="a b" would be split at the blank.
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) throw Failure{n, "unterminated text"};
      word = line.substr(i, end - i + 1);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    w.push_back(word);
  }
  return w;
}

std::string Quoted(const std::string& w, int n) {
  // The size check stops a lone quote from passing as both the opening and the closing one. An
  // empty pair of quotes gives an empty text, which callers must refuse themselves if they need
  // one.
  if (w.size() < 2 || w.front() != '"' || w.back() != '"') throw Failure{n, "expected \"TEXT\", got " + w};
  return w.substr(1, w.size() - 2);
}

long Number(const std::string& w, int n, long lo, long hi) {
  char* end = nullptr;
  // Base 0 accepts 0x10 as 16 and also reads 010 as octal 8.
  const long v = std::strtol(w.c_str(), &end, 0);
  // The empty word needs its own test because strtol leaves `end` on the closing zero there as
  // well. Both bounds are inclusive, and a number too big for long is clamped by strtol and then
  // fails the range check.
  if (w.empty() || *end != '\0' || v < lo || v > hi) throw Failure{n, "bad number " + w};
  return v;
}

std::vector<U8> Hex(const std::string& w, int n) {
  // A dash stands for an empty block, since a line cannot hold an empty word. Otherwise two digits
  // make a byte: 0aFF gives 0x0A, 0xFF.
  if (w == "-") return {};
  if (w.size() % 2 != 0) throw Failure{n, "odd hex " + w};
  std::vector<U8> b;
  for (size_t i = 0; i < w.size(); i += 2) {
    const std::string byte = w.substr(i, 2);
    char* end = nullptr;
    const long v = std::strtol(byte.c_str(), &end, 16);
    if (*end != '\0') throw Failure{n, "bad hex " + w};
    b.push_back(static_cast<U8>(v));
  }
  return b;
}

// "key=value" options after the fixed words.
std::map<std::string, std::string> Options(const std::vector<std::string>& w, size_t from, int n) {
  std::map<std::string, std::string> o;
  for (size_t i = from; i < w.size(); i++) {
    const size_t eq = w[i].find('=');
    if (eq == std::string::npos) throw Failure{n, "unexpected " + w[i]};
    // Only the first = separates, so a value may contain more of them. A key given twice keeps its
    // last value.
    o[w[i].substr(0, eq)] = w[i].substr(eq + 1);
  }
  return o;
}

// Cuts at the first `c` only, so nested fields are peeled off from the left: 5:1.2:30 gives 5 and
// 1.2:30. Without `c` the second part is empty, which callers take as a missing field.
std::pair<std::string, std::string> Split(const std::string& s, char c) {
  const size_t at = s.find(c);
  if (at == std::string::npos) return {s, ""};
  return {s.substr(0, at), s.substr(at + 1)};
}

U16 KindFlag(const std::string& k, int n) {
  // The low five bits are zero in every kind, which leaves room for the site's range of 0 to 31: a
  // tide site with range=3 becomes 0x223.
  static const std::map<std::string, U16> kinds = {
      {"port", 0x000}, {"poi", 0x020},  {"town", 0x040},  {"lake", 0x120},   {"tide", 0x220},
      {"current", 0x320}, {"hut", 0x420}, {"start", 0x520}, {"resort", 0x620}, {"park", 0x720}};
  auto it = kinds.find(k);
  if (it == kinds.end()) throw Failure{n, "unknown site kind " + k};
  return it->second;
}

// A 4-byte little-endian float, or the missing-value bytes for "-".
void PutFloat(std::vector<U8>& b, const std::string& w, int n) {
  U32 bits = 0xFFFFFFFFu;
  if (w != "-") {
    char* end = nullptr;
    const float v = std::strtof(w.c_str(), &end);
    if (w.empty() || *end != '\0') throw Failure{n, "bad number " + w};
    std::memcpy(&bits, &v, 4);
  }
  // Shifting the bits out makes the order independent of the host: 1.0 is written as 00 00 80 3F.
  for (int i = 0; i < 4; i++) b.push_back(static_cast<U8>(bits >> (8 * i)));
}

// An empty text gives no entries and a trailing comma adds none, but 1,,2 gives an empty middle
// entry, which PutFloat and Number refuse.
std::vector<std::string> List(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string one;
  while (std::getline(ss, one, ',')) out.push_back(one);
  return out;
}

// A harmonic tide station block: the record's kind word, its data and the reference site.
struct TideLine {
  // Kept because the site and its table are looked up only after the whole input is read, and a
  // failure then must still name this line.
  int line = 0;
  U16 tableType = 13;   // 13 tide stations, 14 current stations
  // Sites are numbered from 1 in line order, so 0 in refSite means no reference.
  U32 site = 0;
  U32 refSite = 0;
  U16 refTableType = 0;   // the reference's table when not this one (a stream's tide station)
  U16 kind = 0;
  std::vector<U8> data;
};

// Only turns the line into a block; Parse attaches it to a record later. The block is either a
// 28-byte secondary station or a full station with its constituents from byte 36 on.
TideLine Tide(const std::vector<std::string>& w, int n) {
  if (w.size() < 3) throw Failure{n, "tide needs SITE and its values"};
  TideLine t;
  t.line = n;
  t.site = static_cast<U32>(Number(w[1], n, 1, 65535));
  const auto o = Options(w, 2, n);
  const auto get = [&](const char* key) {
    auto it = o.find(key);
    if (it == o.end()) throw Failure{n, std::string("tide needs ") + key + "="};
    return it->second;
  };
  for (const auto& kv : o) {
    static const char* const known[] = {"units", "meridian", "datum", "levels", "const", "ref", "hw", "lw"};
    bool ok = false;
    for (const char* k : known) ok = ok || kv.first == k;
    if (!ok) throw Failure{n, "unknown option " + kv.first};
  }
  const long meridian = Number(get("meridian"), n, -32768, 32767);
  // The meridian is a signed 16-bit word after two zero bytes, low byte first: -60 is written as
  // C4 FF.
  t.data = {0, 0, static_cast<U8>(meridian & 0xFF), static_cast<U8>((meridian >> 8) & 0xFF)};
  // The presence of ref chooses the form. Four head bytes are followed by three floats for hw and
  // three for lw, and kind stays 0.
  if (o.count("ref") != 0) {
    t.refSite = static_cast<U32>(Number(get("ref"), n, 1, 65535));
    for (const char* key : {"hw", "lw"}) {
      const auto v = List(get(key));
      if (v.size() != 3) throw Failure{n, std::string(key) + "=MINUTES,RATIO,HEIGHT"};
      for (const auto& x : v) PutFloat(t.data, x, n);
    }
    return t;
  }
  const std::string units = get("units");
  if (units != "m" && units != "ft") throw Failure{n, "units=m|ft"};
  t.kind = units == "ft" ? 1 : 0;
  // Pads the head to 16 bytes, so the four levels start at byte 16 and the datum at byte 32.
  t.data.resize(16, 0);
  const auto levels = List(get("levels"));
  if (levels.size() != 4) throw Failure{n, "levels=A,B,C,D"};
  for (const auto& x : levels) PutFloat(t.data, x, n);
  PutFloat(t.data, get("datum"), n);
  // The map sorts the rows, so the list may name them in any order, and it exposes a row given
  // twice.
  std::map<long, std::pair<std::string, std::string>> rows;
  for (const auto& one : List(get("const"))) {
    const auto r = Split(one, ':');
    const auto ap = Split(r.second, ':');
    if (ap.second.empty()) throw Failure{n, "const=ROW:AMPLITUDE:PHASE,..."};
    const long row = Number(r.first, n, 0, 149);
    if (rows.count(row) != 0) throw Failure{n, "constituent row twice: " + r.first};
    rows[row] = {ap.first, ap.second};
  }
  // A row is known by its position alone, so gaps must be filled: rows 0 and 2 write three pairs,
  // the middle one zero. An empty list gives -1 and writes no pair.
  const long last = rows.empty() ? -1 : rows.rbegin()->first;
  for (long row = 0; row <= last; row++) {
    auto it = rows.find(row);
    PutFloat(t.data, it == rows.end() ? "0" : it->second.first, n);
    PutFloat(t.data, it == rows.end() ? "0" : it->second.second, n);
  }
  return t;
}

// n constituent pairs in row order (rows absent from the list are amplitude 0).
void PutConstituents(std::vector<U8>& data, const std::string& list, int n, long rows) {
  std::map<long, std::pair<std::string, std::string>> m;
  for (const auto& one : List(list)) {
    const auto r = Split(one, ':');
    const auto ap = Split(r.second, ':');
    if (ap.second.empty()) throw Failure{n, "const=ROW:AMPLITUDE:PHASE,..."};
    const long row = Number(r.first, n, 0, 149);
    if (m.count(row) != 0) throw Failure{n, "constituent row twice: " + r.first};
    m[row] = {ap.first, ap.second};
  }
  // The caller sets the length so that two lists can be made equally long. A row at or beyond
  // `rows` would be dropped, so it must be larger than the highest row listed.
  for (long row = 0; row < rows; row++) {
    auto it = m.find(row);
    PutFloat(data, it == m.end() ? "0" : it->second.first, n);
    PutFloat(data, it == m.end() ? "0" : it->second.second, n);
  }
}

long LastRow(const std::string& list, int n) {
  // Stays -1 for an empty list, so that the caller's + 1 gives zero rows.
  long last = -1;
  for (const auto& one : List(list)) last = std::max(last, Number(Split(one, ':').first, n, 0, 149));
  return last;
}

// A harmonic current station block (table 14): reversing or two-component, or a secondary
// station naming its reference site.
TideLine Current(const std::vector<std::string>& w, int n) {
  if (w.size() < 3) throw Failure{n, "current needs SITE and its values"};
  TideLine t;
  t.line = n;
  t.tableType = 14;
  t.site = static_cast<U32>(Number(w[1], n, 1, 65535));
  const auto o = Options(w, 2, n);
  const auto get = [&](const char* key) {
    auto it = o.find(key);
    if (it == o.end()) throw Failure{n, std::string("current needs ") + key + "="};
    return it->second;
  };
  for (const auto& kv : o) {
    static const char* const known[] = {"units", "meridian", "flood", "ebb",     "datum",  "form", "const",
                                        "const2", "datum2",  "ref",   "offsets", "ratios", "dirs"};
    bool ok = false;
    for (const char* k : known) ok = ok || kv.first == k;
    if (!ok) throw Failure{n, "unknown option " + kv.first};
  }
  const long meridian = Number(get("meridian"), n, -32768, 32767);
  t.data = {0, 0, static_cast<U8>(meridian & 0xFF), static_cast<U8>((meridian >> 8) & 0xFF)};
  // A secondary station holds four offsets and two ratios after its head, 28 bytes in all.
  if (o.count("ref") != 0) {
    t.refSite = static_cast<U32>(Number(get("ref"), n, 1, 65535));
    const auto offsets = List(get("offsets"));
    if (offsets.size() != 4) throw Failure{n, "offsets=T1,T2,T3,T4"};
    for (const auto& x : offsets) PutFloat(t.data, x, n);
    const auto ratios = List(get("ratios"));
    if (ratios.size() != 2) throw Failure{n, "ratios=R1,R2"};
    for (const auto& x : ratios) PutFloat(t.data, x, n);
    if (o.count("dirs") != 0) {
      const auto dirs = List(get("dirs"));
      if (dirs.size() != 2) throw Failure{n, "dirs=D1,D2"};
      // The directions have fixed places at bytes 44 and 60, so the gaps are zeroed and the block
      // grows to 64 bytes. Without dirs it ends at 28.
      t.data.resize(44, 0);
      PutFloat(t.data, dirs[0], n);
      t.data.resize(60, 0);
      PutFloat(t.data, dirs[1], n);
    }
    return t;
  }
  const std::string units = get("units");
  if (units != "kn" && units != "kn100") throw Failure{n, "units=kn|kn100"};
  std::string form = o.count("form") != 0 ? get("form") : "reversing";
  if (form != "reversing" && form != "rotary8" && form != "rotary12")
    throw Failure{n, "form=reversing|rotary8|rotary12"};
  // Unit and form share the word without overlapping: kn100 with rotary8 is 2 | 8 = 10, kn with
  // reversing is 0.
  t.kind = static_cast<U16>((units == "kn100" ? 2 : 0) | (form == "rotary8" ? 8 : form == "rotary12" ? 12 : 0));
  // The resizes put flood at byte 20 and ebb at byte 36; the datum follows at 40 and the first
  // constituent pair at 44.
  t.data.resize(20, 0);
  PutFloat(t.data, get("flood"), n);
  t.data.resize(36, 0);
  PutFloat(t.data, get("ebb"), n);
  PutFloat(t.data, get("datum"), n);
  // Both components get the same number of rows, the larger need of the two. With last rows 3 and
  // 5 each list has 6 rows, so datum2 lands at 44 + 48 = 92 and the second list at 96.
  long rows = LastRow(get("const"), n) + 1;
  if (form != "reversing") rows = std::max(rows, LastRow(get("const2"), n) + 1);
  PutConstituents(t.data, get("const"), n, rows);
  if (form != "reversing") {
    PutFloat(t.data, o.count("datum2") != 0 ? get("datum2") : "0", n);
    PutConstituents(t.data, get("const2"), n, rows);
  }
  return t;
}

// Keeps the low 16 bits, low byte first, so signed and unsigned words both work: -1 becomes FF FF.
void PutWord(std::vector<U8>& b, long v) {
  b.push_back(static_cast<U8>(v & 0xFF));
  b.push_back(static_cast<U8>((v >> 8) & 0xFF));
}

// The options a verb knows; anything else is refused.
void OnlyKnown(const std::map<std::string, std::string>& o, std::initializer_list<const char*> known, int n) {
  for (const auto& kv : o) {
    bool ok = false;
    for (const char* k : known) ok = ok || kv.first == k;
    if (!ok) throw Failure{n, "unknown option " + kv.first};
  }
}

// An Admiralty tide station (table 13): a standard port (kind 0x80), its seasonal form (0x90:
// fields of a count byte and as many floats), or a secondary port naming its standard port
// (kind 0x88: time differences that vary with the time of the standard event).
TideLine BaTide(const std::vector<std::string>& w, int n) {
  if (w.size() < 3) throw Failure{n, "batide needs SITE and its values"};
  TideLine t;
  t.line = n;
  t.site = static_cast<U32>(Number(w[1], n, 1, 65535));
  // The bare word seasonal stands before the options and has no =, so Options must start one word
  // later or it would refuse it.
  const bool seasonal = w[2] == "seasonal";
  const auto o = Options(w, seasonal ? 3 : 2, n);
  const auto get = [&](const char* key) {
    auto it = o.find(key);
    if (it == o.end()) throw Failure{n, std::string("batide needs ") + key + "="};
    return it->second;
  };
  if (o.count("ref") != 0) {
    // A secondary port takes no units or meridian of its own; naming one is an error rather than
    // being ignored.
    OnlyKnown(o, {"ref", "times", "heights", "seasonal"}, n);
    t.refSite = static_cast<U32>(Number(get("ref"), n, 1, 65535));
    t.kind = 0x88;
    // Sixteen zero bytes, then eight floats of times and four of heights, make 64 bytes; the
    // optional twelve seasonal values extend that to 112.
    t.data.assign(16, 0);
    const auto times = List(get("times"));
    if (times.size() != 8) throw Failure{n, "times=HW1,DHW1,HW2,DHW2,LW1,DLW1,LW2,DLW2"};
    for (const auto& x : times) PutFloat(t.data, x, n);
    const auto heights = List(get("heights"));
    if (heights.size() != 4) throw Failure{n, "heights=DHWS,DHWN,DLWN,DLWS"};
    for (const auto& x : heights) PutFloat(t.data, x, n);
    if (o.count("seasonal") != 0) {
      const auto v = List(get("seasonal"));
      if (v.size() != 12) throw Failure{n, "seasonal=twelve values"};
      for (const auto& x : v) PutFloat(t.data, x, n);
    }
    return t;
  }
  OnlyKnown(o, {"units", "meridian", "levels", "mean", "m2", "s2", "k1", "o1", "f4", "f6", "monthly"}, n);
  const std::string units = get("units");
  if (units != "m" && units != "ft") throw Failure{n, "units=m|ft"};
  // The lowest bit marks feet, so a seasonal port in feet has kind 0x91.
  t.kind = static_cast<U16>((seasonal ? 0x90 : 0x80) | (units == "ft" ? 1 : 0));
  t.data = {0, 0};
  PutWord(t.data, Number(get("meridian"), n, -32768, 32767));
  // As in a harmonic station the levels start at byte 16. What follows them depends on the form:
  // fixed places for a standard port, counted fields for a seasonal one.
  t.data.resize(16, 0);
  const auto levels = List(get("levels"));
  if (levels.size() != 4) throw Failure{n, "levels=MHWS,MHWN,MLWN,MLWS"};
  for (const auto& x : levels) PutFloat(t.data, x, n);
  const auto pair = [&](const char* key) {
    // An absent constituent counts as zero for both values. This is meant for f4 and f6; the
    // callers demand the other four first.
    if (o.count(key) == 0) return std::pair<std::string, std::string>{"0", "0"};
    const auto gh = Split(get(key), ',');
    if (gh.second.empty()) throw Failure{n, std::string(key) + "=G,H"};
    return gh;
  };
  static const char* const kConstituents[6] = {"m2", "s2", "k1", "o1", "f4", "f6"};
  if (!seasonal) {
    PutFloat(t.data, get("mean"), n);
    for (int c = 0; c < 6; c++) {
      // Called for its failure alone: it makes m2, s2, k1 and o1 compulsory before pair() could
      // replace a missing one with zeros.
      if (c < 4) get(kConstituents[c]);
      const auto gh = pair(kConstituents[c]);
      PutFloat(t.data, gh.first, n);
      PutFloat(t.data, gh.second, n);
    }
    if (o.count("monthly") != 0) {
      // The six pairs end at byte 84, so the block is 84 bytes plus 4 for each month given.
      const auto v = List(get("monthly"));
      if (v.empty() || v.size() > 12) throw Failure{n, "monthly=H1,...,H12"};
      for (const auto& x : v) PutFloat(t.data, x, n);
    } else {
      // Without monthly values one zero float stands in their place, taking the block from 84 to
      // 88 bytes.
      t.data.resize(88, 0);
    }
    return t;
  }
  // Seasonal fields: each a count byte and its values ("/" between months).
  const auto field = [&](const std::vector<std::string>& v) {
    // The count has to fit its single byte. Two values make a field of 1 + 8 = 9 bytes.
    if (v.size() > 255) throw Failure{n, "more than 255 values in a field"};
    t.data.push_back(static_cast<U8>(v.size()));
    for (const auto& x : v) PutFloat(t.data, x, n);
  };
  // The comma already separates the two values of a constituent, so their months are split at
  // slashes: 100/110,0.5/0.6 becomes two fields of two values each.
  const auto months = [&](const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string one;
    while (std::getline(ss, one, '/')) out.push_back(one);
    return out;
  };
  field(List(get("mean")));
  for (int c = 0; c < 6; c++) {
    if (c < 4) get(kConstituents[c]);
    const auto gh = pair(kConstituents[c]);
    field(months(gh.first));
    field(months(gh.second));
  }
  // A missing monthly option adds nothing at all, not even a zero count, so the block then ends
  // after the constituents.
  if (o.count("monthly") != 0) field(List(get("monthly")));
  return t;
}

// An Admiralty tidal stream station (table 14, kind 0x20): thirteen hourly groups about high
// water at its reference port, an Admiralty tide station of table 13.
TideLine BaStream(const std::vector<std::string>& w, int n) {
  if (w.size() < 3) throw Failure{n, "bastream needs SITE and its values"};
  TideLine t;
  t.line = n;
  t.tableType = 14;
  // The record goes into table 14 while its reference is looked up in table 13, so Parse needs
  // both types.
  t.refTableType = 13;
  t.kind = 0x20;
  t.site = static_cast<U32>(Number(w[1], n, 1, 65535));
  const auto o = Options(w, 2, n);
  OnlyKnown(o, {"ref", "meridian", "hours"}, n);
  const auto get = [&](const char* key) {
    auto it = o.find(key);
    if (it == o.end()) throw Failure{n, std::string("bastream needs ") + key + "="};
    return it->second;
  };
  t.refSite = static_cast<U32>(Number(get("ref"), n, 1, 65535));
  t.data = {0, 0};
  PutWord(t.data, Number(get("meridian"), n, -32768, 32767));
  // An 8-byte head and thirteen rows of 13 bytes make every block 177 bytes long.
  t.data.resize(8, 0);
  const auto rows = List(get("hours"));
  if (rows.size() != 13) throw Failure{n, "hours=H:DIR:SPRING:NEAP,... (13 rows, -6 to +6)"};
  for (const auto& row : rows) {
    // Three cuts take a row apart: -6:45:1.2:0.6 gives hour -6, direction 45, then 1.2 and 0.6. An
    // empty last part means a field is missing.
    const auto h = Split(row, ':');
    const auto d = Split(h.second, ':');
    const auto r = Split(d.second, ':');
    if (r.second.empty()) throw Failure{n, "hours=H:DIR:SPRING:NEAP,..."};
    // The hour is stored as a signed byte, -6 as 0xFA. Rows are written in the order given; only
    // their number is checked.
    t.data.push_back(static_cast<U8>(Number(h.first, n, -128, 127) & 0xFF));
    PutWord(t.data, Number(d.first, n, -32768, 32767));
    PutFloat(t.data, r.first, n);
    // A zero word separates the two speeds, so the second starts at byte 9 of its row.
    PutWord(t.data, 0);
    PutFloat(t.data, r.second, n);
  }
  return t;
}

// Works in three steps: lines fill the image in order, then references are checked, then station
// blocks are put into records. Tokens, icons and data lines need their language, mode or table on
// an earlier line, while sites and records may be referred to before they appear.
TEST_PortsImage Parse(std::istream& in) {
  TEST_PortsImage img;
  std::vector<int> siteLines, dataLines;
  std::vector<TideLine> tides;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Counted before the line is split, so blank lines and comments count and errors give the line
    // as an editor shows it.
    n++;
    const std::vector<std::string> w = Words(line, n);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    if (verb == "language") {
      if (w.size() != 3) throw Failure{n, "language needs CODE \"NAME\""};
      img.languages.push_back(TEST_PortsLanguage{static_cast<U16>(Number(w[1], n, 0, 65535)), Quoted(w[2], n), {}});
    } else if (verb == "token") {
      if (w.size() != 3) throw Failure{n, "token needs N \"TEXT\""};
      if (img.languages.empty()) throw Failure{n, "token before any language"};
      const long t = Number(w[1], n, 1, 65535);
      auto& tokens = img.languages.back().tokens;
      // Tokens may come in any order. Token 3 on its own makes a list of three with the first two
      // empty, and a repeated number overwrites the earlier text.
      if (tokens.size() < static_cast<size_t>(t)) tokens.resize(static_cast<size_t>(t));
      tokens[static_cast<size_t>(t - 1)] = Quoted(w[2], n);
    } else if (verb == "mode") {
      if (w.size() != 2) throw Failure{n, "mode needs N"};
      img.modes.push_back(TEST_PortsMode{static_cast<U16>(Number(w[1], n, 0, 65535)), {}});
    } else if (verb == "icon") {
      if (w.size() != 3) throw Failure{n, "icon needs ID HEX"};
      if (img.modes.empty()) throw Failure{n, "icon before any mode"};
      img.modes.back().icons.emplace_back(static_cast<U16>(Number(w[1], n, 0, 65535)), Hex(w[2], n));
    } else if (verb == "group" || verb == "item") {
      if (w.size() < 4) throw Failure{n, verb + " needs N TOKEN PARENT"};
      auto& list = verb == "group" ? img.groups : img.items;
      // The number is not stored: it must equal the next position, because other lines refer to
      // groups and items by place. The two lists are numbered separately.
      if (Number(w[1], n, 1, 65535) != static_cast<long>(list.size()) + 1)
        throw Failure{n, verb + " numbers run from 1 in line order"};
      TEST_PortsCatalogue c;
      c.token = static_cast<U16>(Number(w[2], n, 0, 65535));
      c.parent = static_cast<U16>(Number(w[3], n, 0, 65535));
      const auto o = Options(w, 4, n);
      for (const auto& kv : o) {
        if (kv.first != "icon") throw Failure{n, "unknown option " + kv.first};
        c.icon = static_cast<U16>(Number(kv.second, n, 0, 65535));
      }
      list.push_back(c);
    } else if (verb == "table") {
      if (w.size() != 3) throw Failure{n, "table needs TYPE ITEM"};
      TEST_PortsDataTable t;
      t.type = static_cast<U16>(Number(w[1], n, 11, 65535));
      if (t.type < 13 || t.type == 17) throw Failure{n, "not a service data table type"};
      t.item = static_cast<U16>(Number(w[2], n, 1, 65535));
      // One table per item and one per type, so the later searches by either key can have only one
      // match.
      for (const auto& e : img.tables) {
        if (e.item == t.item) throw Failure{n, "the item has a table already"};
        if (e.type == t.type) throw Failure{n, "a table of this type exists already"};
      }
      img.tables.push_back(t);
    } else if (verb == "common") {
      if (w.size() != 3) throw Failure{n, "common needs ID HEX"};
      img.common.emplace_back(static_cast<U16>(Number(w[1], n, 0, 65535)), Hex(w[2], n));
    } else if (verb == "site") {
      if (w.size() < 4) throw Failure{n, "site needs KIND LAT,LON \"NAME\""};
      TEST_PortsSite s;
      s.flag = KindFlag(w[1], n);
      const auto ll = Split(w[2], ',');
      char* e1 = nullptr;
      char* e2 = nullptr;
      POSITION p{std::strtod(ll.first.c_str(), &e1), std::strtod(ll.second.c_str(), &e2)};
      POINT m{};
      // The conversion to metres runs only after both numbers have been read to their end, since
      // || stops at the first failure.
      if (ll.second.empty() || *e1 != '\0' || *e2 != '\0' || nv_DegrToMeter(&p, &m) != 0x80000000u)
        throw Failure{n, "bad position " + w[2]};
      s.x = m.x;
      s.y = m.y;
      s.name = Quoted(w[3], n);
      if (s.name.empty()) throw Failure{n, "empty site name"};
      for (const auto& kv : Options(w, 4, n)) {
        if (kv.first == "main") {
          // Checked against the number of sites only after the last line, because the main port
          // may be listed later.
          s.mainCode = static_cast<U32>(Number(kv.second, n, 1, 65535));
        } else if (kv.first == "range") {
          s.flag = static_cast<U16>(s.flag | Number(kv.second, n, 0, 31));
        } else if (kv.first == "icon") {
          const auto d = Split(kv.second, ',');
          s.dx = static_cast<S16>(Number(d.first, n, -32768, 32767));
          s.dy = static_cast<S16>(Number(d.second, n, -32768, 32767));
        } else if (kv.first == "services") {
          std::stringstream ss(kv.second);
          std::string one;
          while (std::getline(ss, one, ',')) {
            const auto ir = Split(one, ':');
            TEST_PortsService v;
            v.item = static_cast<U16>(Number(ir.first, n, 1, 65535));
            // 3:2 means record 2 of item 3. Without the second part the service has no record yet,
            // and a station line may give it one.
            if (!ir.second.empty()) v.record = static_cast<U32>(Number(ir.second, n, 1, 65535));
            s.services.push_back(v);
          }
        } else {
          throw Failure{n, "unknown option " + kv.first};
        }
      }
      img.sites.push_back(s);
      siteLines.push_back(n);
    } else if (verb == "data" || verb == "file") {
      if (w.size() < 3) throw Failure{n, verb == "data" ? "data needs ITEM KIND HEX" : "file needs ITEM \"NAME\""};
      const U16 item = static_cast<U16>(Number(w[1], n, 1, 65535));
      TEST_PortsDataTable* t = nullptr;
      // The pointer leads into img.tables and is valid only while no table is added, which holds
      // for the rest of this line.
      for (auto& e : img.tables)
        if (e.item == item) t = &e;
      if (t == nullptr) throw Failure{n, "no table for item " + w[1]};
      TEST_PortsRecord r;
      if (verb == "file") {
        // Type 16 tables take file names only and the branch below refuses them, so their records
        // are never a mix of names and data.
        if (t->type != 16 || w.size() != 3) throw Failure{n, "file needs an item of a type-16 table and \"NAME\""};
        r.fileName = Quoted(w[2], n);
        if (r.fileName.size() > 127) throw Failure{n, "file name longer than 127 characters"};
      } else {
        if (t->type == 15 || t->type == 16 || t->type >= 256 || w.size() < 4)
          throw Failure{n, "data needs ITEM KIND HEX of a generic table"};
        r.kind = static_cast<U16>(Number(w[2], n, 0, 65535));
        r.data = Hex(w[3], n);
        if (r.data.size() > 65535) throw Failure{n, "data block longer than 65535 bytes"};
        for (const auto& kv : Options(w, 4, n)) {
          if (kv.first != "ref") throw Failure{n, "unknown option " + kv.first};
          const auto ir = Split(kv.second, ':');
          r.refItem = static_cast<U16>(Number(ir.first, n, 1, 65535));
          // A reference without its record number is refused here, as Number does not accept an
          // empty word. Whether the record exists is checked later, so it may point forward.
          r.refRecord = static_cast<U32>(Number(ir.second, n, 1, 65535));
        }
      }
      t->records.push_back(r);
      if (r.refItem != 0) dataLines.push_back(n);
    } else if (verb == "tide") {
      // Station blocks wait in this list because their site, its services or the table may stand
      // further down.
      tides.push_back(Tide(w, n));
    } else if (verb == "current") {
      tides.push_back(Current(w, n));
    } else if (verb == "batide") {
      tides.push_back(BaTide(w, n));
    } else if (verb == "bastream") {
      tides.push_back(BaStream(w, n));
    } else {
      throw Failure{n, "unknown item " + verb};
    }
  }
  // Cross-checks, once every line is read: references to codes, items and records that exist.
  const auto recordExists = [&](U16 item, U32 record) {
    // Record numbers start at 1, so 0 never exists.
    for (const auto& t : img.tables)
      if (t.item == item && record >= 1 && record <= t.records.size()) return true;
    return false;
  };
  for (size_t c = 0; c < img.sites.size(); c++) {
    const int at = siteLines[c];
    if (img.sites[c].mainCode > img.sites.size()) throw Failure{at, "main port code beyond the sites"};
    for (const TEST_PortsService& v : img.sites[c].services) {
      if (v.item > img.items.size()) throw Failure{at, "service item beyond the items"};
      // Runs before any station line creates a record, so a service cannot name a record that only
      // such a line would add. It leaves the number out instead, and recordOf fills it in.
      if (v.record != 0 && !recordExists(v.item, v.record)) throw Failure{at, "service record beyond its table"};
    }
  }
  size_t k = 0;
  for (const auto& t : img.tables) {
    for (const TEST_PortsRecord& r : t.records) {
      if (r.refItem == 0) continue;
      if (!recordExists(r.refItem, r.refRecord)) throw Failure{dataLines[k], "reference beyond its table"};
      k++;
    }
  }
  // Tide and current stations: the record of the site's station service (the type-13 or
  // type-14 table) gets the block; a site without one gets a new record.
  const auto tableOf = [&](U16 type, int at) -> TEST_PortsDataTable& {
    for (auto& t : img.tables)
      if (t.type == type) return t;
    throw Failure{at, type == 13 ? "no tide station table (table 13 ITEM)" : "no current station table (table 14 ITEM)"};
  };
  // Finds the site's record in this table or creates an empty one and notes its number in the
  // service. Asking again for the same site gives the same record, so a station may refer to one
  // whose own line comes later and fills it.
  const auto recordOf = [&](TEST_PortsDataTable& table, U32 site, int at) -> U32& {
    if (site > img.sites.size()) throw Failure{at, "station site beyond the sites"};
    for (TEST_PortsService& v : img.sites[site - 1].services)
      if (v.item == table.item) {
        if (v.record == 0) {
          table.records.push_back(TEST_PortsRecord{});
          v.record = static_cast<U32>(table.records.size());
        }
        return v.record;
      }
    throw Failure{at, table.type == 13 ? "the site has no tide station service" : "the site has no current station service"};
  };
  for (const TideLine& t : tides) {
    TEST_PortsDataTable& table = tableOf(t.tableType, t.line);
    // Copied as a number because the lookup of the reference may add a record to the same table.
    const U32 record = recordOf(table, t.site, t.line);
    TEST_PortsDataTable& refTable = t.refTableType != 0 ? tableOf(t.refTableType, t.line) : table;
    const U32 reference = t.refSite != 0 ? recordOf(refTable, t.refSite, t.line) : 0;
    // Equal numbers mean the same record only within one table: record 1 of table 14 may refer to
    // record 1 of table 13.
    if (reference == record && &refTable == &table) throw Failure{t.line, "a station cannot refer to itself"};
    // Taken only after both lookups, since either may grow the vector and leave an earlier
    // reference dangling.
    TEST_PortsRecord& r = table.records[record - 1];
    r.kind = t.kind;
    // Replaces whatever the record held. If two station lines reach the same record, the later one
    // wins.
    r.data = t.data;
    r.refItem = reference != 0 ? refTable.item : 0;
    r.refRecord = reference;
  }
  return img;
}

}  // namespace

// The image is assigned only when the whole input is accepted, so a failure leaves the caller's
// image as it was and sets line and reason instead. Only Failure is caught; other exceptions pass
// through to the caller.
bool TEST_PortsParse(std::istream& in, TEST_PortsImage* image, int* line, std::string* reason) {
  try {
    *image = Parse(in);
    return true;
  } catch (const Failure& f) {
    *line = f.line;
    *reason = f.reason;
    return false;
  }
}
