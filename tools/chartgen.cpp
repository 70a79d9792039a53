// chartgen DESC OUT [DESC OUT ...]: writes a chart file from a plain description, one item per
// line (words separated by blanks, '#' starts a comment, degrees decimal with north and east
// positive). Several pairs are written in turn in one run, a description that fails reported
// and the next pair still written (exit 1 when any failed):
//
//   map WEST SOUTH EAST NORTH NX NY       a map; corners through nv_DegrToMeter, NX x NY grid
//   layer CODE [unit=m|ft|fm] [limits=LOWER,UPPER]
//                                          a layer of the last map; limits are written as given,
//                                          in tenths of the unit
//   area CLASS ZMIN ZMAX [grouped] LAT,LON ... [/ LAT,LON ...]
//                                          type 32; rings closed by the writer, one chain each
//   line CLASS ZMIN ZMAX [grouped] LAT,LON ...          type 24 with one chain
//   point CLASS ZMIN ZMAX [grouped] [value=V] LAT,LON   type 40, or 44 with a value
//   soundings CLASS ZMIN ZMAX LAT,LON,V ...             one type 45 record
//   group WEST SOUTH EAST NORTH ... endgroup            a feature-list group box in metres
//   ports FILE                             ports data: the image FILE (written by portgen; its
//                                          directory at byte 0) stored in the chart, its address
//                                          in the blue-pages record (type 6); a relative FILE is
//                                          read from the current folder
//   language CODE [unicode]                a text language (two letters); texts follow
//   text ID "TEXT"                         a resource text (id 9-65535) of the last language
//
// Classes are object codes or acronyms. Features take attributes before their positions:
// ACRONYM=VALUE or CODE=VALUE, by the attribute's storage letter: a number (E and the numeric
// letters, scaled by the attribute's scale and rounded), a comma list (L), "TEXT" (A and S; a
// quoted word may hold blanks), a text id (B and T), F/S/X/Y;... for a display control (D; one
// entry per zoom level, "=" repeats the one before); "?" writes the unknown sentinel, "-" the
// not-available one. A layer's presence mask per class is the union of its features'
// attributes; a feature lacking one of them stores its not-available value (0 without one).
// Texts are written per language as text records of up to 16 items in id order, 16-bit
// characters little-endian for a unicode language.
//
// A description whose first item is "photos" is an aerial-photo file instead:
//
//   photos
//   photo WEST SOUTH EAST NORTH RX RY LOWER UPPER NAME   a photo record (type 17)
//   group WEST SOUTH EAST NORTH ... endgroup              a group box of the photo list
//
// written as the start record with the aerial mark, the aerial chart header (type 16, 130
// zero bytes), the list record (type 4) with the list's offset, then the photo list.
//
// Layout: start record, map directory, language directory (when a language is given), the
// blue-pages record (with ports), end link, then per map its header, layer list, feature lists
// and chains, then the text runs, then the ports image; every length field the smallest that
// holds its record. Map codes are the
// map ids, map types 0. Errors: "chartgen: DESC:LINE: reason", exit 1.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ch2/ch2_attribute.h"
#include "engine/nv/nv_math.h"
#include "support/chart_writer.h"

namespace {

struct Failure {
  int line;
  std::string reason;
};

enum class Kind { AREA, LINE, POINT, SOUNDINGS, GROUP, ENDGROUP };

struct Item {
  Kind kind = Kind::POINT;
  int line = 0;
  int cls = 0, zmin = 0, zmax = 0;
  bool grouped = false;
  bool hasValue = false;
  U16 valueWord = 0;
  std::vector<std::vector<POINT>> rings;          // metres (lines: one ring)
  std::vector<std::pair<POINT, U16>> soundings;   // metres and value word
  POINT lb{}, rt{};                               // group box in metres
  std::map<int, std::vector<U8>> attributes;      // stored values by list position
};

struct Layer {
  int code = 0, unit = 0;
  S32 lower = 0, upper = 0;
  std::vector<Item> items;
};

struct Language {
  std::string code;
  bool unicode = false;
  std::map<U16, std::vector<U8>> texts;   // stored bytes by id
};

struct Map {
  POINT lb{}, rt{};
  S32 nx = 0, ny = 0;
  std::vector<Layer> layers;
};

// Offsets a layout pass finds, handed to the next pass (the sizes do not depend on them).
struct Offsets {
  std::vector<U32> header, firstLayer, ports;
  std::map<std::pair<size_t, size_t>, U32> firstFeature;
  std::vector<U32> groupEnd, chain, languageRun;
};

struct Chart {
  std::vector<Map> maps;
  std::vector<Language> languages;
  std::vector<U8> ports;  // the ports image (none when empty)
};

double Number(const std::string& s, int line, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v)) throw Failure{line, std::string("bad ") + what + " \"" + s + "\""};
  return v;
}

long Integer(const std::string& s, int line, const char* what, long lo, long hi) {
  const double v = Number(s, line, what);
  if (v != std::floor(v) || v < lo || v > hi)
    throw Failure{line, std::string(what) + " \"" + s + "\" outside " + std::to_string(lo) + ".." + std::to_string(hi)};
  return static_cast<long>(v);
}

POINT Metres(double lat, double lon, int line) {
  const POSITION p{lat, lon};
  POINT m{};
  if (ENG_bIsError(nv_DegrToMeter(&p, &m))) throw Failure{line, "position out of range"};
  return m;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!s.empty() && s.back() == sep) parts.push_back("");
  return parts;
}


// The words of a line: blanks separate them except inside double quotes, which stay part of
// the word; '#' outside quotes starts a comment.
std::vector<std::string> Words(const std::string& text, int line) {
  std::vector<std::string> w;
  std::string word;
  bool quoted = false, any = false;
  for (char c : text) {
    if (!quoted && c == '#') break;
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) w.push_back(word);
      word.clear();
      any = false;
      continue;
    }
    word += c;
    any = true;
  }
  if (quoted) throw Failure{line, "quote not closed"};
  if (any) w.push_back(word);
  return w;
}

// A quoted word's text.
std::string Quoted(const std::string& s, int line) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"' || s.find('"', 1) != s.size() - 1)
    throw Failure{line, "want \"TEXT\", not " + s};
  return s.substr(1, s.size() - 2);
}

int ClassCode(const std::string& s, int line) {
  if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-'))
    return static_cast<int>(Integer(s, line, "class", 0, 255));
  for (int c = 0; c < CH2_OBJECT_CODES; ++c)
    if (s != "undef" && s == ch2_GetS57CodeTextPointer(c)->acAcronym) return c;
  throw Failure{line, "unknown class \"" + s + "\""};
}

int AttributeCode(const std::string& s, int line) {
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) {
    const int code = static_cast<int>(Integer(s, line, "attribute code", 1, CH2_ATTRIBUTE_CODES - 1));
    if (ch2_GetAttributeStorageType(code) == 0) throw Failure{line, "unknown attribute \"" + s + "\""};
    return code;
  }
  for (int c = 1; c < CH2_ATTRIBUTE_CODES; ++c)
    if (s == ch2_GetAttributeTextDescription(c)) return c;
  throw Failure{line, "unknown attribute \"" + s + "\""};
}

void Put(std::vector<U8>& b, U64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}

int ValueBytes(char t) {
  switch (t) {
    case 'E': return 1;
    case 'I': case 'K': case 'M': case 'P': return 4;
    default: return 2;
  }
}

// The unknown (or not-available) value of a storage letter; false for letters without one.
bool Sentinel(char t, bool unknown, std::vector<U8>* b) {
  switch (t) {
    case 'A': case 'S': case 'L': case 'E': Put(*b, unknown ? 255 : 254, 1); return true;
    case 'B': case 'T': case 'G': Put(*b, unknown ? 1 : 2, 2); return true;
    case 'H': Put(*b, unknown ? 0x7FFF : 0x7FFE, 2); return true;
    case 'J': case 'O': Put(*b, unknown ? 0xFFFF : 0xFFFE, 2); return true;
    case 'I': case 'M': Put(*b, unknown ? 0x7FFFFFFF : 0x7FFFFFFE, 4); return true;
    case 'K': case 'P': Put(*b, unknown ? 0xFFFFFFFF : 0xFFFFFFFE, 4); return true;
    default: return false;
  }
}

// The value stored for a feature that lacks an attribute its layer's mask holds.
std::vector<U8> Missing(char t, int levels) {
  std::vector<U8> b;
  if (Sentinel(t, false, &b)) return b;
  if (t == 'D') {
    b.assign(5, 0);
    b.insert(b.end(), levels > 1 ? levels - 1 : 0, 0xFF);
    return b;
  }
  Put(b, 0, ValueBytes(t));
  return b;
}

// The stored bytes of one attribute value.
std::vector<U8> AttributeValue(int code, const std::string& text, int levels, int line) {
  const char t = ch2_GetAttributeStorageType(code);
  const std::string name = ch2_GetAttributeTextDescription(code);
  std::vector<U8> b;
  if (text == "?" || text == "-") {
    if (!Sentinel(t, text == "?", &b)) throw Failure{line, name + " has no " + (text == "?" ? "unknown" : "not-available") + " value"};
    return b;
  }
  SINT16 scale = 1;
  UCHAR unit[2];
  ch2_GetAttributeDetailsFromAttributeCode(code, &scale, unit);
  auto scaled = [&](double lo, double hi) {
    const double v = std::round(Number(text, line, "value") * (scale == 0 ? 1 : scale));
    if (v < lo || v > hi) throw Failure{line, name + " value \"" + text + "\" out of range"};
    return v;
  };
  switch (t) {
    case 'A':
    case 'S': {
      const std::string q = Quoted(text, line);
      if (q.size() > 253) throw Failure{line, name + " text longer than 253 bytes"};
      b.push_back(static_cast<U8>(q.size()));
      b.insert(b.end(), q.begin(), q.end());
      return b;
    }
    case 'L': {
      const auto parts = Split(text, ',');
      if (parts.size() > 253) throw Failure{line, name + " list longer than 253"};
      b.push_back(static_cast<U8>(parts.size()));
      for (const auto& p : parts) b.push_back(static_cast<U8>(Integer(p, line, "list value", 0, 255)));
      return b;
    }
    case 'B':
    case 'T': Put(b, static_cast<U64>(Integer(text, line, "text id", 0, 65535)), 2); return b;
    case 'E': Put(b, static_cast<U64>(Integer(text, line, "value", 0, 255)), 1); return b;
    case 'D': {
      const auto entries = Split(text, ';');
      if (static_cast<int>(entries.size()) != levels)
        throw Failure{line, name + " needs " + std::to_string(levels) + " entries, one per zoom level"};
      for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == "=") {
          if (i == 0) throw Failure{line, name + " starts with a repeat"};
          b.push_back(0xFF);
          continue;
        }
        const auto f = Split(entries[i], '/');
        if (f.size() != 4) throw Failure{line, name + " entry needs F/S/X/Y"};
        b.push_back(static_cast<U8>(Integer(f[0], line, "flags", 0, 254)));
        Put(b, static_cast<U64>(Integer(f[1], line, "size and rotation", 0, 65535)), 2);
        b.push_back(static_cast<U8>(Integer(f[2], line, "offset", -128, 127)));
        b.push_back(static_cast<U8>(Integer(f[3], line, "offset", -128, 127)));
      }
      return b;
    }
    case 'G': case 'O': case 'J': Put(b, static_cast<U64>(scaled(0, 65535)), 2); return b;
    case 'H': case 'N': Put(b, static_cast<U64>(static_cast<S64>(scaled(-32768, 32767))), 2); return b;
    case 'I': case 'M': Put(b, static_cast<U64>(static_cast<S64>(scaled(-2147483648.0, 2147483647.0))), 4); return b;
    case 'K': case 'P': Put(b, static_cast<U64>(scaled(0, 4294967295.0)), 4); return b;
    default: throw Failure{line, name + " cannot be written (storage type " + std::string(1, t) + ")"};
  }
}

// UTF-8 text to little-endian 16-bit characters (the basic plane).
std::vector<U8> Utf16(const std::string& s, int line) {
  std::vector<U8> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    U32 cp;
    size_t n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else throw Failure{line, "text outside the basic plane"};
    if (i + n > s.size()) throw Failure{line, "bad UTF-8"};
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) throw Failure{line, "bad UTF-8"};
      cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    Put(out, cp, 2);
    i += n;
  }
  return out;
}

Chart Parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{0, "cannot read"};
  Chart chart;
  std::vector<Map>& maps = chart.maps;
  bool inGroup = false;
  std::string text;
  int line = 0;
  auto needLayer = [&]() -> Layer& {
    if (maps.empty() || maps.back().layers.empty()) throw Failure{line, "feature before any layer"};
    return maps.back().layers.back();
  };
  while (std::getline(in, text)) {
    ++line;
    const std::vector<std::string> w = Words(text, line);
    if (w.empty()) continue;
    const std::string& verb = w[0];
    if (verb == "map") {
      if (inGroup) throw Failure{line, "group not ended"};
      if (w.size() != 7) throw Failure{line, "map needs WEST SOUTH EAST NORTH NX NY"};
      const double west = Number(w[1], line, "longitude"), south = Number(w[2], line, "latitude");
      const double east = Number(w[3], line, "longitude"), north = Number(w[4], line, "latitude");
      if (east <= west || north <= south) throw Failure{line, "map corners out of order"};
      Map m;
      m.lb = Metres(south, west, line);
      m.rt = Metres(north, east, line);
      m.nx = static_cast<S32>(Integer(w[5], line, "NX", 1, 131071));
      m.ny = static_cast<S32>(Integer(w[6], line, "NY", 1, 131071));
      maps.push_back(m);
    } else if (verb == "ports") {
      if (w.size() != 2) throw Failure{line, "ports needs FILE"};
      if (!chart.ports.empty()) throw Failure{line, "a second ports file"};
      std::ifstream f(w[1], std::ios::binary);
      if (!f) throw Failure{line, "cannot read ports file " + w[1]};
      chart.ports.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      if (chart.ports.size() < 12) throw Failure{line, "ports file " + w[1] + " holds no directory"};
    } else if (verb == "language") {
      if (w.size() < 2 || w.size() > 3 || w[1].size() != 2 || (w.size() == 3 && w[2] != "unicode"))
        throw Failure{line, "language needs CODE [unicode]"};
      if (chart.languages.size() >= 10) throw Failure{line, "more than 10 languages"};
      chart.languages.push_back(Language{w[1], w.size() == 3, {}});
    } else if (verb == "text") {
      if (chart.languages.empty()) throw Failure{line, "text before any language"};
      if (w.size() != 3) throw Failure{line, "text needs ID \"TEXT\""};
      Language& l = chart.languages.back();
      const U16 id = static_cast<U16>(Integer(w[1], line, "text id", 9, 65535));
      const std::string t = Quoted(w[2], line);
      l.texts[id] = l.unicode ? Utf16(t, line) : std::vector<U8>(t.begin(), t.end());
      if (l.texts[id].size() > 65535) throw Failure{line, "text too long"};
    } else if (verb == "layer") {
      if (maps.empty()) throw Failure{line, "layer before any map"};
      if (inGroup) throw Failure{line, "group not ended"};
      if (w.size() < 2) throw Failure{line, "layer needs CODE"};
      Layer l;
      l.code = static_cast<int>(Integer(w[1], line, "layer code", 0, 255));
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "unit=m") l.unit = 0;
        else if (w[i] == "unit=ft") l.unit = 1;
        else if (w[i] == "unit=fm") l.unit = 2;
        else if (w[i].rfind("limits=", 0) == 0) {
          const auto p = Split(w[i].substr(7), ',');
          if (p.size() != 2) throw Failure{line, "limits need LOWER,UPPER"};
          l.lower = static_cast<S32>(Integer(p[0], line, "limit", -2147483647L, 2147483647L));
          l.upper = static_cast<S32>(Integer(p[1], line, "limit", -2147483647L, 2147483647L));
        } else {
          throw Failure{line, "unknown word \"" + w[i] + "\""};
        }
      }
      maps.back().layers.push_back(l);
    } else if (verb == "group") {
      Layer& l = needLayer();
      if (inGroup) throw Failure{line, "group inside a group"};
      if (w.size() != 5) throw Failure{line, "group needs WEST SOUTH EAST NORTH"};
      Item g;
      g.kind = Kind::GROUP;
      g.line = line;
      g.lb = Metres(Number(w[2], line, "latitude"), Number(w[1], line, "longitude"), line);
      g.rt = Metres(Number(w[4], line, "latitude"), Number(w[3], line, "longitude"), line);
      l.items.push_back(g);
      inGroup = true;
    } else if (verb == "endgroup") {
      Layer& l = needLayer();
      if (!inGroup) throw Failure{line, "endgroup without group"};
      Item e;
      e.kind = Kind::ENDGROUP;
      e.line = line;
      l.items.push_back(e);
      inGroup = false;
    } else if (verb == "area" || verb == "line" || verb == "point" || verb == "soundings") {
      Layer& l = needLayer();
      if (w.size() < 5) throw Failure{line, verb + " needs CLASS ZMIN ZMAX and positions"};
      Item it;
      it.kind = verb == "area" ? Kind::AREA : verb == "line" ? Kind::LINE : verb == "point" ? Kind::POINT : Kind::SOUNDINGS;
      it.line = line;
      it.cls = ClassCode(w[1], line);
      it.zmin = static_cast<int>(Integer(w[2], line, "zoom", 0, 15));
      it.zmax = static_cast<int>(Integer(w[3], line, "zoom", 0, 15));
      it.rings.emplace_back();
      const int levels = std::max(1, std::min(16, it.zmax - it.zmin + 1));
      bool positions = false;
      for (size_t i = 4; i < w.size(); ++i) {
        const size_t eq = w[i].find('=');
        if (eq != std::string::npos && w[i].rfind("value=", 0) != 0) {
          if (positions) throw Failure{line, "attribute \"" + w[i] + "\" after the positions"};
          const int code = AttributeCode(w[i].substr(0, eq), line);
          const int p = ch2_PositionOfAttributeInList(it.cls, code);
          if (p < 0) throw Failure{line, w[i].substr(0, eq) + " is not an attribute of class " + std::to_string(it.cls)};
          it.attributes[p] = AttributeValue(code, w[i].substr(eq + 1), levels, line);
          continue;
        }
        if (w[i] == "grouped" && it.kind != Kind::SOUNDINGS) {
          it.grouped = true;
        } else if (w[i].rfind("value=", 0) == 0 && it.kind == Kind::POINT) {
          it.hasValue = true;
          if (!TEST_bValueWord(Number(w[i].substr(6), line, "value"), &it.valueWord))
            throw Failure{line, "value out of range"};
        } else if (w[i] == "/" && it.kind == Kind::AREA) {
          it.rings.emplace_back();
        } else {
          positions = true;
          const auto p = Split(w[i], ',');
          const size_t want = it.kind == Kind::SOUNDINGS ? 3 : 2;
          if (p.size() != want) throw Failure{line, "bad position \"" + w[i] + "\""};
          const POINT m = Metres(Number(p[0], line, "latitude"), Number(p[1], line, "longitude"), line);
          if (it.kind == Kind::SOUNDINGS) {
            U16 word = 0;
            if (!TEST_bValueWord(Number(p[2], line, "value"), &word)) throw Failure{line, "value out of range"};
            it.soundings.emplace_back(m, word);
          } else {
            it.rings.back().push_back(m);
          }
        }
      }
      const size_t least = it.kind == Kind::AREA ? 3 : it.kind == Kind::LINE ? 2 : 1;
      if (it.kind == Kind::SOUNDINGS) {
        if (it.soundings.empty()) throw Failure{line, "soundings without items"};
      } else {
        for (const auto& r : it.rings)
          if (r.size() < least) throw Failure{line, verb + " needs at least " + std::to_string(least) + " positions"};
        if (it.kind == Kind::POINT && it.rings[0].size() != 1) throw Failure{line, "point needs one position"};
      }
      l.items.push_back(it);
    } else {
      throw Failure{line, "unknown item \"" + verb + "\""};
    }
  }
  if (inGroup) throw Failure{line, "group not ended"};
  if (maps.empty()) throw Failure{line, "no map"};
  return chart;
}

// The presence masks of a layer by class: the union of its features' attributes.
std::map<int, U64> LayerMasks(const Layer& l) {
  std::map<int, U64> masks;
  for (const Item& it : l.items) {
    if (it.kind == Kind::GROUP || it.kind == Kind::ENDGROUP) continue;
    U64& m = masks[it.cls];
    for (const auto& a : it.attributes) m |= U64{1} << (63 - a.first);
  }
  return masks;
}

// A feature's attribute block: the values of the positions its layer's mask holds, in order.
std::vector<U8> AttributeBlock(const Item& it, U64 mask) {
  std::vector<U8> b;
  const int levels = std::max(1, std::min(16, it.zmax - it.zmin + 1));
  for (int p = 0; p < CH2_LIST_POSITIONS; ++p) {
    if (!((mask >> (63 - p)) & 1)) continue;
    const auto found = it.attributes.find(p);
    const std::vector<U8> v =
        found != it.attributes.end() ? found->second
                                     : Missing(ch2_GetAttributeStorageType(ch2_AttributeAtPositionForS57(it.cls, p)), levels);
    b.insert(b.end(), v.begin(), v.end());
  }
  return b;
}

// A metre point in grid units, rounded to nearest with halves away from zero.
std::pair<S32, S32> Grid(const Map& m, POINT p, int line) {
  auto round = [](S64 num, S64 den) {
    if (den < 0) num = -num, den = -den;
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
  };
  const S64 x = round((S64{p.x} - m.lb.x) * m.nx, S64{m.rt.x} - m.lb.x);
  const S64 y = round((S64{p.y} - m.lb.y) * m.ny, S64{m.rt.y} - m.lb.y);
  if (x < 0 || y < 0 || x > m.nx || y > m.ny || x > 65535 || y > 65535) throw Failure{line, "position outside the map"};
  return {static_cast<S32>(x), static_cast<S32>(y)};
}

std::vector<U8> Write(const Chart& chart, const Offsets& known, Offsets* found) {
  const std::vector<Map>& maps = chart.maps;
  TEST_ChartWriter w;
  auto at = [](const std::vector<U32>& v, size_t i) { return i < v.size() ? v[i] : 0u; };
  w.start();
  w.record(4, [&](TEST_RecordBody& b) {
    for (size_t m = 0; m < maps.size(); ++m) b.u32(at(known.header, m));
  });
  if (!chart.languages.empty()) {
    w.record(5, [&](TEST_RecordBody& b) {
      for (size_t i = 0; i < chart.languages.size(); ++i) {
        const Language& l = chart.languages[i];
        b.u8(static_cast<U8>(l.code[0])).u8(static_cast<U8>(l.code[1])).u8(l.unicode ? 1 : 0).u32(at(known.languageRun, i));
      }
    });
  }
  if (!chart.ports.empty()) w.record(6, [&](TEST_RecordBody& b) { b.u32(at(known.ports, 0)); });
  w.link(0xFFFFFFFFu);
  size_t group = 0, chain = 0;
  for (size_t mi = 0; mi < maps.size(); ++mi) {
    const Map& m = maps[mi];
    found->header.push_back(static_cast<U32>(w.here()));
    TEST_MapHeader h;
    h.code = static_cast<U16>(mi);
    h.left = m.lb.x;
    h.bottom = m.lb.y;
    h.right = m.rt.x;
    h.top = m.rt.y;
    h.resolutionX = m.nx;
    h.resolutionY = m.ny;
    h.firstLayer = at(known.firstLayer, mi);
    w.mapHeader(h);
    found->firstLayer.push_back(static_cast<U32>(w.here()));
    for (size_t li = 0; li < m.layers.size(); ++li) {
      const Layer& l = m.layers[li];
      const auto key = std::make_pair(mi, li);
      const U32 first = known.firstFeature.count(key) ? known.firstFeature.at(key) : 0;
      w.record(18, [&](TEST_RecordBody& b) {
        b.u8(l.code).u16(0).u32(first).u32(0).s32(l.lower).s32(l.upper);
        for (const auto& [cls, mask] : LayerMasks(l))
          if (mask) b.u8(static_cast<U32>(cls)).u32(static_cast<U32>(mask >> 32)).u32(static_cast<U32>(mask));
      }, static_cast<U16>(l.unit << 8));
    }
    w.link(0xFFFFFFFFu);
    std::vector<std::vector<U8>> chains;
    for (size_t li = 0; li < m.layers.size(); ++li) {
      found->firstFeature[{mi, li}] = static_cast<U32>(w.here());
      const std::map<int, U64> masks = LayerMasks(m.layers[li]);
      for (const Item& it : m.layers[li].items) {
        const std::vector<U8> attributes =
            (it.kind == Kind::GROUP || it.kind == Kind::ENDGROUP) ? std::vector<U8>() : AttributeBlock(it, masks.at(it.cls));
        const U16 flags = it.grouped ? 0x4000 : 0;
        const U8 zoom = static_cast<U8>(it.zmin << 4 | it.zmax);
        switch (it.kind) {
          case Kind::GROUP:
            w.record(19, [&](TEST_RecordBody& b) {
              b.s32(it.lb.x).s32(it.lb.y).s32(it.rt.x).s32(it.rt.y).u32(at(known.groupEnd, group));
            }, 0x0100);
            ++group;
            break;
          case Kind::ENDGROUP: {
            // Groups do not nest: the open one is the last started.
            if (found->groupEnd.size() < group) found->groupEnd.resize(group);
            found->groupEnd[group - 1] = static_cast<U32>(w.here());
            break;
          }
          case Kind::AREA:
          case Kind::LINE: {
            S32 x0 = 65535, y0 = 65535, x1 = 0, y1 = 0;
            std::vector<U32> refs;
            for (auto ring : it.rings) {
              if (it.kind == Kind::AREA && (ring.front().x != ring.back().x || ring.front().y != ring.back().y))
                ring.push_back(ring.front());
              std::vector<std::pair<S32, S32>> grid;
              for (const POINT& p : ring) {
                grid.push_back(Grid(m, p, it.line));
                x0 = std::min(x0, grid.back().first);
                y0 = std::min(y0, grid.back().second);
                x1 = std::max(x1, grid.back().first);
                y1 = std::max(y1, grid.back().second);
              }
              chains.push_back(TEST_EncodeChain(grid));
              refs.push_back(0x80000000u | at(known.chain, chain++));
            }
            w.record(it.kind == Kind::AREA ? 32 : 24, [&](TEST_RecordBody& b) {
              b.u16(x0).u16(y0).u16(x1).u16(y1).u8(it.cls).u8(zoom).attributes(attributes).references(refs);
            }, flags);
            break;
          }
          case Kind::POINT: {
            const POINT p = it.rings[0][0];
            Grid(m, p, it.line);
            w.record(it.hasValue ? 44 : 40, [&](TEST_RecordBody& b) {
              b.u8(it.cls).u8(zoom).attributes(attributes);
              if (it.hasValue) b.u16(it.valueWord);
              b.s32(p.x).s32(p.y);
            }, flags);
            break;
          }
          case Kind::SOUNDINGS: {
            auto items = it.soundings;
            std::stable_sort(items.begin(), items.end(),
                             [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
            S32 x0 = items[0].first.x, y0 = items[0].first.y, x1 = x0, y1 = y0;
            for (const auto& s : items) {
              Grid(m, s.first, it.line);
              x0 = std::min(x0, s.first.x);
              y0 = std::min(y0, s.first.y);
              x1 = std::max(x1, s.first.x);
              y1 = std::max(y1, s.first.y);
            }
            if (S64{x1} - x0 > 65535 || S64{y1} - y0 > 65535) throw Failure{it.line, "soundings spread over 65,535 m"};
            w.record(45, [&](TEST_RecordBody& b) {
              b.s32(x0).s32(y0).u16(x1 - x0).u16(y1 - y0).u8(it.cls).u8(zoom).attributes(attributes);
              for (const auto& s : items) b.u16(s.second).u16(s.first.x - x0).u16(s.first.y - y0);
            });
            break;
          }
        }
      }
      w.link(0xFFFFFFFFu);
    }
    for (const auto& c : chains) {
      if (w.here() > 0x3FFFFFFF) throw Failure{0, "chains beyond offset 2^30"};
      found->chain.push_back(static_cast<U32>(w.here()));
      w.bytes.insert(w.bytes.end(), c.begin(), c.end());
    }
  }
  // Text runs: records of up to 16 items in id order, each run ended by an end link.
  for (const Language& l : chart.languages) {
    found->languageRun.push_back(static_cast<U32>(w.here()));
    std::vector<std::pair<U16, const std::vector<U8>*>> items;
    for (const auto& [id, text] : l.texts) items.emplace_back(id, &text);
    for (size_t i = 0; i < items.size(); i += 16) {
      const size_t n = std::min<size_t>(16, items.size() - i);
      w.record(48, [&](TEST_RecordBody& b) {
        b.u16(items[i].first).u16(items[i + n - 1].first);
        for (size_t k = i; k < i + n; ++k) b.u16(items[k].first).u16(static_cast<U32>(items[k].second->size())).bytes(*items[k].second);
      });
    }
    w.link(0xFFFFFFFFu);
  }
  if (!chart.ports.empty()) {
    found->ports.push_back(static_cast<U32>(w.here()));
    w.bytes.insert(w.bytes.end(), chart.ports.begin(), chart.ports.end());
  }
  return w.bytes;
}

}  // namespace

// An aerial-photo description: photo and group items in file order.
struct PhotoItem {
  int kind = 0;   // 0 photo, 1 group, 2 end of group
  POINT lb{}, rt{};
  U32 resX = 0, resY = 0;
  S32 lower = 0, upper = 0;
  std::string name;
};

bool IsPhotoDescription(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    const auto w = Words(text, line);
    if (!w.empty()) return w[0] == "photos";
  }
  return false;
}

std::vector<PhotoItem> ParsePhotos(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw Failure{0, "cannot read"};
  std::vector<PhotoItem> items;
  std::string text;
  bool head = false, inGroup = false;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const auto w = Words(text, line);
    if (w.empty()) continue;
    PhotoItem it;
    if (!head) {
      if (w[0] != "photos" || w.size() != 1) throw Failure{line, "want \"photos\""};
      head = true;
      continue;
    }
    if (w[0] == "photo") {
      if (w.size() != 10) throw Failure{line, "photo needs WEST SOUTH EAST NORTH RX RY LOWER UPPER NAME"};
      it.lb = Metres(Number(w[2], line, "latitude"), Number(w[1], line, "longitude"), line);
      it.rt = Metres(Number(w[4], line, "latitude"), Number(w[3], line, "longitude"), line);
      it.resX = static_cast<U32>(Integer(w[5], line, "RX", 0, 4294967295.0));
      it.resY = static_cast<U32>(Integer(w[6], line, "RY", 0, 4294967295.0));
      it.lower = static_cast<S32>(Integer(w[7], line, "zoom level", -2147483647L, 2147483647L));
      it.upper = static_cast<S32>(Integer(w[8], line, "zoom level", -2147483647L, 2147483647L));
      it.name = w[9].size() > 1 && w[9][0] == '"' ? Quoted(w[9], line) : w[9];
      if (it.name.empty() || it.name.size() > 255) throw Failure{line, "photo name of 1-255 characters"};
    } else if (w[0] == "group") {
      if (inGroup) throw Failure{line, "group inside a group"};
      if (w.size() != 5) throw Failure{line, "group needs WEST SOUTH EAST NORTH"};
      it.kind = 1;
      it.lb = Metres(Number(w[2], line, "latitude"), Number(w[1], line, "longitude"), line);
      it.rt = Metres(Number(w[4], line, "latitude"), Number(w[3], line, "longitude"), line);
      inGroup = true;
    } else if (w[0] == "endgroup") {
      if (!inGroup) throw Failure{line, "endgroup without group"};
      it.kind = 2;
      inGroup = false;
    } else {
      throw Failure{line, "unknown item \"" + w[0] + "\""};
    }
    items.push_back(it);
  }
  if (inGroup) throw Failure{line, "group not ended"};
  return items;
}

std::vector<U8> WritePhotos(const std::vector<PhotoItem>& items, const Offsets& known, Offsets* found) {
  auto at = [](const std::vector<U32>& v, size_t i) { return i < v.size() ? v[i] : 0u; };
  TEST_ChartWriter w;
  w.start(0x1103EF70u);
  w.record(16, [](TEST_RecordBody& b) { b.bytes(std::vector<U8>(130, 0)); });
  w.record(4, [&](TEST_RecordBody& b) { b.u32(at(known.header, 0)); });
  found->header.push_back(static_cast<U32>(w.here()));
  size_t group = 0;
  for (const PhotoItem& it : items) {
    if (it.kind == 0) {
      w.photo(it.lb.x, it.lb.y, it.rt.x, it.rt.y, it.resX, it.resY, it.upper, it.lower, it.name);
    } else if (it.kind == 1) {
      w.record(19, [&](TEST_RecordBody& b) { b.s32(it.lb.x).s32(it.lb.y).s32(it.rt.x).s32(it.rt.y).u32(at(known.groupEnd, group)); });
      ++group;
    } else {
      found->groupEnd.resize(group);
      found->groupEnd[group - 1] = static_cast<U32>(w.here());
    }
  }
  w.link(0xFFFFFFFFu);
  return w.bytes;
}

namespace {

// Writes the chart of one description; false (reported) when it fails.
bool s_bWriteOne(const std::string& desc, const char* out) {
  try {
    std::vector<U8> bytes;
    Offsets first, second, third;
    if (IsPhotoDescription(desc)) {
      const std::vector<PhotoItem> items = ParsePhotos(desc);
      WritePhotos(items, first, &second);
      bytes = WritePhotos(items, second, &third);
    } else {
      const Chart chart = Parse(desc);
      Write(chart, first, &second);
      bytes = Write(chart, second, &third);
    }
    FILE* f = fopen(out, "wb");
    const bool written = f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f == nullptr || fclose(f) != 0 || !written) {
      fprintf(stderr, "chartgen: %s: cannot write\n", out);
      return false;
    }
  } catch (const Failure& e) {
    fprintf(stderr, "chartgen: %s:%d: %s\n", desc.c_str(), e.line, e.reason.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3 || argc % 2 != 1) {
    fprintf(stderr, "usage: chartgen DESC OUT [DESC OUT ...]\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; i += 2) {
    if (!s_bWriteOne(argv[i], argv[i + 1])) status = 1;
  }
  return status;
}
