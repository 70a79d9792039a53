// The plain description of a vector-tile chart file (wexgen's input) turned into blocks.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <png.h>
#include <set>
#include <sstream>

#include "support/wex_writer.h"

namespace {

// One theme between "theme" and "endtheme". Colours, icons and texts are addressed by their
// position in these vectors; oldTexts makes Build store the texts as block 770 in place of 776.
struct THEME {
  std::string name;
  std::vector<uint32_t> colours;
  std::vector<WEX_ICON_IMAGE> icons;
  std::vector<WEX_TEXTDEF_FIELDS> texts;
  bool oldTexts = false;
};
// One attribute of a feature definition. The flags hold the usage in the high byte and the value
// type in the low one: a depth stored as single is 6 * 256 + 4 = 1540.
struct ATTR {
  std::string name;
  int type;
  uint16_t flags;
};
// A definition names the attributes its features carry, in the order in which Build writes their
// values. The point, line and area members stay -1 when the description does not give them.
struct FEATUREDEF {
  std::string name;
  int type = 0;
  int point = -1, line = -1, area = -1;
  std::vector<ATTR> attrs;
};
// A feature refers to its definition by index and keeps its values as text, keyed by attribute
// index. Build converts them, and fills in zero or the empty word for attributes without an entry.
struct FEATURE {
  size_t def;
  std::map<size_t, std::string> values;
};

// Thrown from anywhere in the parser and caught in WEX_bParseDescription, which puts the
// description's name and line number in front of the reason.
struct FAIL {
  std::string reason;
};

// The numbers go into the file as the low byte of the attribute flags. Types 3 and 5 take eight
// bytes a value, the others four.
const std::map<std::string, int> s_types = {{"string", 1}, {"int", 2}, {"int64", 3}, {"single", 4}, {"double", 5}};
const std::map<std::string, int> s_usages = {{"color", 1},  {"colour", 1},    {"point", 2},       {"line", 3},  {"area", 4},
                                             {"text", 5},   {"depth", 6},     {"height", 7},      {"distance", 8},
                                             {"speed", 9},  {"direction", 10}, {"description", 11}, {"label", 12},
                                             {"name", 13}};
const std::map<std::string, int> s_featureTypes = {{"general", 0}, {"sounding", 1}, {"deptharea", 2}, {"contour", 3}};
// The names that "compress" accepts. The entry for texts also governs block 770, because Build
// asks for 776 in both cases.
const std::map<std::string, uint16_t> s_kinds = {{"featuredefs", 515}, {"areadefs", 773}, {"linedefs", 772}, {"pointdefs", 771},
                                                 {"options", 774},     {"colours", 768},  {"icons", 769},    {"texts", 776},
                                                 {"tiles", 516}};

// Words separated by blanks; "#" starts a comment; double quotes keep blanks and are removed.
std::vector<std::string> s_Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  // The flag in notes an unquoted character and any notes a quote seen, so "" gives an empty word
  // while a run of blanks gives none.
  bool in = false, quoted = false, any = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"') quoted = false;
      else cur += c;
      continue;
    }
    // A hash ends the line even in the middle of a word; within quotes it is an ordinary
    // character, since that case has been dealt with above.
    if (c == '#') break;
    if (c == '"') {
      // Quotes may open inside a word: name="North Sea" becomes the single word name=North Sea.
      quoted = any = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      if (in || any) out.push_back(cur);
      cur.clear();
      in = any = false;
      continue;
    }
    cur += c;
    in = true;
  }
  if (quoted) throw FAIL{"unterminated text"};
  if (in || any) out.push_back(cur);
  return out;
}

long long s_Int(const std::string& s, const char* what) {
  if (s.empty()) throw FAIL{std::string("missing ") + what};
  char* end = nullptr;
  // Base 0 takes the notation from the text: 0x10 is 16, and a leading zero means octal, so 010 is
  // 8.
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end != '\0') throw FAIL{std::string("bad ") + what + " \"" + s + "\""};
  return v;
}

double s_Real(const std::string& s, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Anything left after the number is an error. strtod also reads "nan" and "inf", so callers that
  // need a finite value must check the range themselves.
  if (s.empty() || *end != '\0') throw FAIL{std::string("bad ") + what + " \"" + s + "\""};
  return v;
}

std::vector<std::string> s_Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last piece is added even when empty, so the result has at least one entry: "" gives one
  // empty piece and "a,,b" gives three.
  out.push_back(cur);
  return out;
}

// key=value pairs of the tokens from `from` on.
std::map<std::string, std::string> s_Pairs(const std::vector<std::string>& t, size_t from, const std::set<std::string>& keys) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < t.size(); i++) {
    const size_t eq = t[i].find('=');
    if (eq == std::string::npos) throw FAIL{"expected KEY=VALUE, got \"" + t[i] + "\""};
    // Cut at the first equals sign, so the value itself may contain more of them.
    const std::string key = t[i].substr(0, eq);
    if (keys.count(key) == 0) throw FAIL{"unknown key \"" + key + "\""};
    // A key given twice keeps the later value.
    out[key] = t[i].substr(eq + 1);
  }
  return out;
}

// Pixel art: rows separated by "/", one character a pixel.
WEX_ICON_IMAGE s_Art(const std::string& art) {
  static const std::map<char, uint32_t> palette = {{'k', 0x000000}, {'w', 0xFFFFFF}, {'r', 0xE02020}, {'g', 0x20A040},
                                                   {'b', 0x2040E0}, {'y', 0xF0D020}, {'o', 0xF08020}, {'m', 0xC040C0},
                                                   {'c', 0x40C0E0}, {'n', 0x805020}, {'a', 0x808080}};
  WEX_ICON_IMAGE img;
  const std::vector<std::string> rows = s_Split(art, '/');
  img.height = static_cast<int>(rows.size());
  // The first row sets the width for all. It exists even for empty art, and the test in the loop
  // then refuses it for being empty.
  img.width = static_cast<int>(rows[0].size());
  for (const std::string& r : rows) {
    if (static_cast<int>(r.size()) != img.width || r.empty()) throw FAIL{"icon rows of different widths"};
    for (char c : r) {
      if (c == '.') {
        img.rgba.insert(img.rgba.end(), {0, 0, 0, 0});
        continue;
      }
      auto it = palette.find(c);
      if (it == palette.end()) throw FAIL{std::string("unknown icon colour '") + c + "'"};
      // The palette holds 0xRRGGBB, taken apart by shifts and narrowing: 'o', 0xF08020, gives 240,
      // 128, 32 and full opacity.
      img.rgba.insert(img.rgba.end(), {static_cast<uint8_t>(it->second >> 16), static_cast<uint8_t>(it->second >> 8),
                                       static_cast<uint8_t>(it->second), 255});
    }
  }
  return img;
}

WEX_ICON_IMAGE s_PngFile(const std::string& path) {
  png_image image{};
  // libpng's simplified reader requires the version to be set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw FAIL{"cannot read " + path};
  // Set after the header has been read, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which depends on it. The reader then converts any PNG to four bytes a pixel,
  // as s_Art delivers.
  image.format = PNG_FORMAT_RGBA;
  WEX_ICON_IMAGE img;
  img.width = static_cast<int>(image.width);
  img.height = static_cast<int>(image.height);
  img.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    throw FAIL{"cannot read " + path};
  }
  return img;
}

// ---- geometry: positions in world units (0 .. 1 across the Web Mercator square, x east from
// -180 degrees, y south from its northern edge), cut at tile squares ----

struct WPT {
  // The same pair also holds tile coordinates once Cut has scaled and shifted it; there the tile
  // is the square from 0 to 1.
  double u, v;
  bool original;  // a vertex of the description (not made by a cut)
};

WPT s_World(double lat, double lon) {
  const double pi = 3.14159265358979323846;
  const double east = std::fmod(lon, 360.0);
  // Longitudes beyond half a turn are wrapped: 190 becomes -170, so u is 10 / 360. Exactly 180 is
  // left alone and gives u = 1, the eastern border, not 0.
  const double u = ((east > 180 ? east - 360 : (east < -180 ? east + 360 : east)) + 180.0) / 360.0;
  // The Mercator ordinate, 0 at the equator and growing northwards. The next line turns it round:
  // latitude 0 gives v = 0.5, and the northern limit near 85.05 degrees gives about 0.
  const double north = std::log(std::tan(pi / 4 + lat * pi / 360.0));
  return WPT{u, 0.5 - north / (2 * pi), true};
}

// Sutherland-Hodgman against the square [0, 1] x [0, 1] of tile coordinates: one ring, whose
// parts inside the square are joined by runs along its edges (a run out and back over the same
// stretch where the ring leaves the square and comes back: no width, but a fill that takes the
// pixels of both its edges paints it).
std::vector<WPT> s_ClipRingJoined(const std::vector<WPT>& ring) {
  std::vector<WPT> out = ring;
  // The edges are taken in turn, left, right, top, bottom, and the output of one is the input of
  // the next. A ring that has become empty ends the loop early.
  for (int edge = 0; edge < 4 && !out.empty(); edge++) {
    auto inside = [edge](const WPT& p) {
      switch (edge) {
        case 0: return p.u >= 0;
        case 1: return p.u <= 1;
        case 2: return p.v >= 0;
        default: return p.v <= 1;
      }
    };
    auto cut = [edge](const WPT& a, const WPT& b) {
      const double limit = edge == 0 || edge == 2 ? 0 : 1;
      // The divisor is not zero: cut is called just for a pair with one end inside and the other
      // outside this edge, so their coordinates differ.
      const double t = edge < 2 ? (limit - a.u) / (b.u - a.u) : (limit - a.v) / (b.v - a.v);
      WPT p{a.u + t * (b.u - a.u), a.v + t * (b.v - a.v), false};
      // Sets the coordinate to the limit itself instead of the rounded product. The edge tests
      // further down compare with == and would miss a value a hair off.
      if (edge < 2) p.u = limit;
      else p.v = limit;
      return p;
    };
    std::vector<WPT> in = out;
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
      const WPT& cur = in[i];
      // The vertex before the first is the last one, so the closing side of the ring is cut as
      // well.
      const WPT& prev = in[(i + in.size() - 1) % in.size()];
      if (inside(cur)) {
        // On the way in the crossing goes before the vertex, which keeps the ring's order; on the
        // way out the crossing alone is kept.
        if (!inside(prev)) out.push_back(cut(prev, cur));
        out.push_back(cur);
      } else if (inside(prev)) {
        out.push_back(cut(prev, cur));
      }
    }
  }
  // Repeated positions (a vertex on an edge is cut again at itself) say nothing.
  std::vector<WPT> unique;
  for (const WPT& p : out) {
    if (unique.empty() || p.u != unique.back().u || p.v != unique.back().v) unique.push_back(p);
  }
  while (unique.size() > 1 && unique.front().u == unique.back().u && unique.front().v == unique.back().v) unique.pop_back();
  return unique;
}

// The position of a point of the square's edge along its outline, 0 .. 4 from the corner
// (0, 0) over (1, 0), (1, 1) and (0, 1).
double s_dAlongSquare(const WPT& p) {
  // The order of the tests settles the corners: (1, 0) gives 1, (1, 1) gives 2 and (0, 1) gives 3.
  // What reaches the last line must lie on the left edge, so (0, 0.25) gives 3.75.
  if (p.v == 0) return p.u;
  if (p.u == 1) return 1 + p.v;
  if (p.v == 1) return 3 - p.u;
  return 4 - p.v;
}

bool s_bOnSquareEdge(const WPT& a, const WPT& b) {
  // Both ends must lie on the same edge; a side from the left edge to the top edge crosses the
  // inside and does not count. A corner belongs to both of its edges.
  return (a.u == 0 && b.u == 0) || (a.u == 1 && b.u == 1) || (a.v == 0 && b.v == 0) || (a.v == 1 && b.v == 1);
}

// A ring cut to the tile's square: the rings of its parts inside the square, each closed along
// the square's edges between where the ring leaves the square and where it comes back next, in
// the ring's own sense, so that no two parts share a run along an edge.
std::vector<std::vector<WPT>> s_ClipRing(const std::vector<WPT>& ring) {
  // Works on the joined ring: its runs along the edges are dropped, the remaining parts are kept,
  // and these are joined anew by the shortest way along the outline in the ring's sense.
  const std::vector<WPT> joined = s_ClipRingJoined(ring);
  const size_t n = joined.size();
  if (n < 3) return {};
  double twiceArea = 0;
  size_t edgeRuns = 0, inner = 0, start = n;
  for (size_t i = 0; i < n; i++) {
    const WPT& a = joined[i];
    const WPT& b = joined[(i + 1) % n];
    // The shoelace sum. Its size shows whether there is any area and its sign later tells which
    // way the ring turns.
    twiceArea += a.u * b.v - b.u * a.v;
    const bool onEdge = s_bOnSquareEdge(a, b);
    edgeRuns += onEdge ? 1 : 0;
    inner += onEdge ? 0 : 1;
    // Remembers a side that crosses the inside directly after a run along an edge. Beginning there
    // keeps a part that passes the end of the array in one piece.
    if (!onEdge && start == n && s_bOnSquareEdge(joined[(i + n - 1) % n], a)) start = i;
  }
  // Wholly inside, or all along the edges (the whole square): nothing is joined.
  if (edgeRuns == 0 || inner == 0 || start == n || twiceArea == 0) return {joined};
  // The parts inside: from a point where the ring comes in along an edge to where it goes out.
  std::vector<std::vector<WPT>> parts;
  for (size_t k = 0; k < n; k++) {
    const size_t i = (start + k) % n;
    const WPT& a = joined[i];
    const WPT& b = joined[(i + 1) % n];
    if (s_bOnSquareEdge(a, b)) continue;
    // A side that follows an edge run opens a new part with its first point; one that follows an
    // inner side just extends the current part.
    if (parts.empty() || s_bOnSquareEdge(joined[(i + n - 1) % n], a)) parts.push_back({a});
    parts.back().push_back(b);
  }
  // Counter-clockwise in tile coordinates (twice the area positive) walks the outline upwards.
  const bool forward = twiceArea > 0;
  auto gap = [forward](double from, double to) {
    const double d = forward ? to - from : from - to;
    // The outline is 4 long and closed, so a negative distance goes once round: forwards from 3.5
    // to 0.25 is 0.75.
    return d < 0 ? d + 4 : d;
  };
  const WPT corners[4] = {{0, 0, false}, {1, 0, false}, {1, 1, false}, {0, 1, false}};
  std::vector<std::vector<WPT>> rings;
  std::vector<char> used(parts.size(), 0);
  for (size_t first = 0; first < parts.size(); first++) {
    if (used[first]) continue;
    std::vector<WPT> r;
    size_t p = first;
    // Each turn marks one more part as used. When none is left the nearest choice stays the first
    // one and the ring closes, so the count is just an upper bound.
    for (size_t guard = 0; guard <= parts.size(); guard++) {
      used[p] = 1;
      r.insert(r.end(), parts[p].begin(), parts[p].end());
      const double out = s_dAlongSquare(parts[p].back());
      size_t next = first;
      // Closing the ring is the first candidate. Another part is taken only when its entry lies
      // strictly nearer along the outline, so a tie closes the ring.
      double best = gap(out, s_dAlongSquare(parts[first].front()));
      for (size_t q = 0; q < parts.size(); q++) {
        if (used[q]) continue;
        const double d = gap(out, s_dAlongSquare(parts[q].front()));
        if (d < best) {
          best = d;
          next = q;
        }
      }
      // The corners passed on the way.
      for (int c = 1; c <= 4; c++) {
        // The four corners in walking order. Forwards from 0.6 they are 1, 2, 3 and 4; backwards
        // they are 0, -1, -2 and -3.
        const double at = forward ? std::floor(out) + c : std::ceil(out) - c;
        const double d = forward ? at - out : out - at;
        // Corners at or beyond the next entry are left out. Leaving at 0.6 with the entry at 2.5,
        // the corners at 1 and 2 are added, but the one at 3 is not.
        if (d <= 0 || d >= best) continue;
        // Adding 8 keeps the argument of fmod positive for the backward walk: -1 becomes 7 and
        // then corner 3, which is (0, 1).
        r.push_back(corners[static_cast<int>(std::fmod(at + 8, 4.0))]);
      }
      if (next == first) break;
      p = next;
    }
    std::vector<WPT> unique;
    for (const WPT& q : r) {
      if (unique.empty() || q.u != unique.back().u || q.v != unique.back().v) unique.push_back(q);
    }
    while (unique.size() > 1 && unique.front().u == unique.back().u && unique.front().v == unique.back().v) unique.pop_back();
    // Begun where the cut ring begins when that vertex is in it: an ordinary cut stays as it was.
    const auto at = std::find_if(unique.begin(), unique.end(), [&](const WPT& q) { return q.u == joined[0].u && q.v == joined[0].v; });
    // When that vertex is in another of the rings, at is the end and the rotation changes nothing.
    std::rotate(unique.begin(), at, unique.end());
    rings.push_back(std::move(unique));
  }
  return rings;
}

// Liang-Barsky: the part of segment a-b inside the square, false when none.
bool s_bClipSegment(WPT a, WPT b, WPT* ca, WPT* cb) {
  double t0 = 0, t1 = 1;
  const double du = b.u - a.u, dv = b.v - a.v;
  // For each of the four edges p is the rate at which the segment nears or leaves it and q the
  // distance of a inside it, negative when a is outside.
  const double p[4] = {-du, du, -dv, dv}, q[4] = {a.u, 1 - a.u, a.v, 1 - a.v};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      // A segment parallel to an edge never crosses it, so it is rejected when it lies outside and
      // otherwise not limited by this edge. This also keeps zero out of the division.
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // Going in raises the start, going out lowers the end. From (-0.5, 0.5) to (0.5, 0.5) the left
    // edge gives -0.5 / -1 = 0.5, so the kept part begins at (0, 0.5).
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
  }
  // Equal values are accepted: a segment that touches the square in a single point comes back with
  // two equal ends.
  if (t0 > t1) return false;
  *ca = WPT{a.u + t0 * du, a.v + t0 * dv, t0 == 0 && a.original};
  *cb = WPT{a.u + t1 * du, a.v + t1 * dv, t1 == 1 && b.original};
  return true;
}

void s_vExpect(size_t index, size_t count, const char* what) {
  // Indexes in a description must run 0, 1, 2 without gaps, since the position in the vector is
  // what other records refer to. A negative index wraps to a huge one in the cast and fails here
  // too.
  if (index != count) throw FAIL{std::string(what) + " " + std::to_string(count) + " expected, got " + std::to_string(index)};
}

// Holds a description while it is read. Statement checks a line and stores it, changing nothing in
// the writer but the header fields; Build then encodes everything into blocks. A definition must
// come before the features that name it, and a feature before its geometry, because both are
// looked up at once. Strings are replaced by indexes into words, shared by all blocks.
class MODEL {
 public:
  WexWriter* out;
  std::string baseDir;
  // Entry 0 is the empty string, so a string attribute without a value is stored as index 0.
  std::vector<std::string> words{""};
  std::map<std::string, uint32_t> wordIndex{{"", 0}};
  std::vector<THEME> themes;
  // Points into themes. This holds because no other theme can be started, and so the vector cannot
  // grow, until "endtheme" clears it.
  THEME* openTheme = nullptr;
  // Records already encoded, of 8, 20 and 12 bytes; these lengths must agree with the sizes Build
  // passes to defsBlock.
  std::vector<WexBytes> areadefs, linedefs, pointdefs;
  bool hasOptions = false, oldOptions = false;
  int32_t background = 0, radius = 0, sounding = -1;
  std::vector<FEATUREDEF> defs;
  std::vector<FEATURE> features;
  std::set<uint16_t> compressed;

  struct GEOM {
    int kind;  // 1 point, 2 line, 3 area
    uint32_t feature;
    // The low five bits hold the minimum level, 0x20 is set by "nooverrides" and 0x40 by
    // "hidelabel".
    uint8_t hints;
    bool isVirtual;
    std::vector<std::vector<WPT>> rings;  // lines and points: one
    int firstTileLevel = 0, lastTileLevel = 31;  // the levels whose tiles take it
  };
  std::map<int, std::pair<int, int>> levels;  // layer -> first, last level
  struct ENCODING {
    uint8_t encoding = 1, insig = 0;
  };
  // One entry for each level 0 to 29, u16 unless an "encoding" statement changes it. Every
  // statement that sets levels for tiles refuses numbers above 29, which keeps the index in range.
  ENCODING encodings[30];
  std::vector<GEOM> geoms;
  std::set<std::tuple<int, int, int>> holes;  // level, y, x

  // Gives the index of a string, adding it at the end when it is new. Indexes handed out earlier
  // do not move, so records may store them before the dictionary is complete.
  uint32_t Word(const std::string& s) {
    auto it = wordIndex.find(s);
    if (it != wordIndex.end()) return it->second;
    const auto i = static_cast<uint32_t>(words.size());
    words.push_back(s);
    wordIndex[s] = i;
    return i;
  }

  void Statement(const std::vector<std::string>& t) {
    const std::string& verb = t[0];
    // While a theme is open just the theme's own statements are accepted; a forgotten "endtheme"
    // therefore shows up at the next other statement.
    if (openTheme != nullptr) {
      if (verb == "endtheme") {
        openTheme = nullptr;
      } else if (verb == "colour") {
        if (t.size() != 3) throw FAIL{"colour I 0xRRGGBB"};
        s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), openTheme->colours.size(), "colour");
        openTheme->colours.push_back(static_cast<uint32_t>(s_Int(t[2], "colour")));
      } else if (verb == "icon") {
        if (t.size() != 5) throw FAIL{"icon I ART|FILE.png DX DY"};
        s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), openTheme->icons.size(), "icon");
        // A name counts as a file when it ends in .png and has something before that; everything
        // else is read as pixel art.
        const bool file = t[2].size() > 4 && t[2].compare(t[2].size() - 4, 4, ".png") == 0;
        WEX_ICON_IMAGE img = file ? s_PngFile(t[2][0] == '/' ? t[2] : baseDir + "/" + t[2]) : s_Art(t[2]);
        img.dx = static_cast<float>(s_Real(t[3], "DX"));
        img.dy = static_cast<float>(s_Real(t[4], "DY"));
        openTheme->icons.push_back(img);
      } else if (verb == "text") {
        Text(t);
      } else if (verb == "textblock") {
        if (t.size() != 2 || t[1] != "old") throw FAIL{"textblock old"};
        openTheme->oldTexts = true;
      } else {
        throw FAIL{"\"" + verb + "\" inside a theme"};
      }
      return;
    }
    if (verb == "header") Header(t);
    else if (verb == "theme") {
      if (t.size() != 2) throw FAIL{"theme NAME"};
      themes.push_back(THEME{t[1], {}, {}, {}, false});
      // Entering the name now reserves its dictionary index; Build gets the same one when it asks
      // again.
      Word(t[1]);
      openTheme = &themes.back();
    } else if (verb == "areadef") {
      if (t.size() < 2) throw FAIL{"areadef I text=T colour=C"};
      s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), areadefs.size(), "areadef");
      auto p = s_Pairs(t, 2, {"text", "colour"});
      WexBytes r;
      // A missing text is written as -1, that is 0xFFFFFFFF, while a missing colour becomes 0.
      WEX_vPut32(r, static_cast<uint32_t>(p.count("text") ? s_Int(p["text"], "text") : -1));
      WEX_vPut32(r, static_cast<uint32_t>(p.count("colour") ? s_Int(p["colour"], "colour") : 0));
      areadefs.push_back(r);
    } else if (verb == "linedef") {
      if (t.size() < 2) throw FAIL{"linedef I text=T colour=C thick=N casing=C,N"};
      s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), linedefs.size(), "linedef");
      auto p = s_Pairs(t, 2, {"text", "colour", "thick", "casing"});
      WexBytes r;
      WEX_vPut32(r, static_cast<uint32_t>(p.count("text") ? s_Int(p["text"], "text") : -1));
      WEX_vPut32(r, static_cast<uint32_t>(p.count("colour") ? s_Int(p["colour"], "colour") : 0));
      WEX_vPut32(r, static_cast<uint32_t>(p.count("thick") ? s_Int(p["thick"], "thick") : 1));
      // Without a casing the record still has both fields, -1 and 0, so its length stays at 20
      // bytes.
      int64_t cc = -1, cn = 0;
      if (p.count("casing")) {
        const auto c = s_Split(p["casing"], ',');
        if (c.size() != 2) throw FAIL{"casing=C,N"};
        cc = s_Int(c[0], "casing colour");
        cn = s_Int(c[1], "casing thickness");
      }
      WEX_vPut32(r, static_cast<uint32_t>(cc));
      WEX_vPut32(r, static_cast<uint32_t>(cn));
      linedefs.push_back(r);
    } else if (verb == "pointdef") {
      if (t.size() < 2) throw FAIL{"pointdef I text=T icon=I link=0|1"};
      s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), pointdefs.size(), "pointdef");
      auto p = s_Pairs(t, 2, {"text", "icon", "link"});
      WexBytes r;
      WEX_vPut32(r, static_cast<uint32_t>(p.count("text") ? s_Int(p["text"], "text") : -1));
      WEX_vPut32(r, static_cast<uint32_t>(p.count("icon") ? s_Int(p["icon"], "icon") : -1));
      WEX_vPut32(r, p.count("link") && s_Int(p["link"], "link") != 0 ? 0x10u : 0u);
      pointdefs.push_back(r);
    } else if (verb == "options") {
      hasOptions = true;
      size_t from = 1;
      // The old form has a block of two fields. Radius and background are written in both forms,
      // the sounding value in the newer one alone.
      if (t.size() > 1 && t[1] == "old") {
        oldOptions = true;
        from = 2;
      }
      auto p = s_Pairs(t, from, {"background", "radius", "sounding"});
      if (p.count("background")) background = static_cast<int32_t>(s_Int(p["background"], "background"));
      if (p.count("radius")) radius = static_cast<int32_t>(s_Int(p["radius"], "radius"));
      if (p.count("sounding")) sounding = static_cast<int32_t>(s_Int(p["sounding"], "sounding"));
    } else if (verb == "featuredef") {
      FeatureDef(t);
    } else if (verb == "feature") {
      Feature(t);
    } else if (verb == "levels") {
      if (t.size() < 3) throw FAIL{"levels MIN MAX [layer=N]"};
      auto p = s_Pairs(t, 3, {"layer"});
      const long long lo = s_Int(t[1], "level"), hi = s_Int(t[2], "level");
      if (lo < 0 || hi < lo || hi > 29) throw FAIL{"levels within 0 .. 29, MIN <= MAX"};
      const long long layer = p.count("layer") ? s_Int(p["layer"], "layer") : 0;
      // A second statement for the same layer replaces its range, while different layers are kept
      // side by side.
      levels[static_cast<int>(layer)] = {static_cast<int>(lo), static_cast<int>(hi)};
    } else if (verb == "encoding") {
      Encoding(t);
    } else if (verb == "area" || verb == "line" || verb == "point") {
      Geometry(t);
    } else if (verb == "hole") {
      const auto v = t.size() == 2 ? s_Split(t[1], ',') : std::vector<std::string>();
      if (v.size() != 3) throw FAIL{"hole X,Y,L"};
      const long long x = s_Int(v[0], "column"), y = s_Int(v[1], "row"), l = s_Int(v[2], "level");
      // Level l has 2^l columns and rows: at level 3 both run from 0 to 7.
      if (l < 0 || l > 29 || x < 0 || y < 0 || x >= (1LL << l) || y >= (1LL << l)) throw FAIL{"hole outside the levels' tiles"};
      holes.insert({static_cast<int>(l), static_cast<int>(y), static_cast<int>(x)});
    } else if (verb == "compress") {
      if (t.size() != 2) throw FAIL{"compress KIND|all"};
      if (t[1] == "all") {
        for (const auto& k : s_kinds) compressed.insert(k.second);
      } else {
        auto it = s_kinds.find(t[1]);
        if (it == s_kinds.end()) throw FAIL{"unknown block kind \"" + t[1] + "\""};
        compressed.insert(it->second);
      }
    } else {
      throw FAIL{"unknown statement \"" + verb + "\""};
    }
  }

  void Encoding(const std::vector<std::string>& t) {
    if (t.size() < 3) throw FAIL{"encoding LEVELS u8|u16|u32 [insig=N]"};
    const auto range = s_Split(t[1], '-');
    if (range.size() > 2) throw FAIL{"levels A or A-B"};
    // A single level is a range of one: "5" covers level 5 and "5-8" covers four levels. A later
    // statement overwrites the levels it shares with an earlier one.
    const long long lo = s_Int(range[0], "level"), hi = range.size() == 2 ? s_Int(range[1], "level") : lo;
    if (lo < 0 || hi < lo || hi > 29) throw FAIL{"levels within 0 .. 29, A <= B"};
    ENCODING e;
    if (t[2] == "u8") e.encoding = 0;
    else if (t[2] == "u16") e.encoding = 1;
    else if (t[2] == "u32") e.encoding = 2;
    else throw FAIL{"unknown encoding \"" + t[2] + "\""};
    auto p = s_Pairs(t, 3, {"insig"});
    const long long insig = p.count("insig") ? s_Int(p["insig"], "insig") : 0;
    if (insig < 0 || insig > 255) throw FAIL{"insig within 0 .. 255"};
    e.insig = static_cast<uint8_t>(insig);
    for (long long l = lo; l <= hi; l++) encodings[l] = e;
  }

  void Geometry(const std::vector<std::string>& t) {
    const std::string& verb = t[0];
    if (t.size() < 3) throw FAIL{verb + " FEATURE [minlevel=L] [nooverrides] [hidelabel] [virtual] [tiles=A-B] LAT,LON ..."};
    GEOM g;
    g.kind = verb == "point" ? 1 : (verb == "line" ? 2 : 3);
    const long long feature = s_Int(t[1], "feature");
    if (feature < 0 || static_cast<size_t>(feature) >= features.size()) throw FAIL{"no feature " + t[1]};
    g.feature = static_cast<uint32_t>(feature);
    g.hints = 0;
    g.isVirtual = false;
    // Starts with one ring ready to take positions, so points and lines need no special case.
    g.rings.emplace_back();
    for (size_t i = 2; i < t.size(); i++) {
      const std::string& w = t[i];
      if (w.rfind("minlevel=", 0) == 0) {
        const long long l = s_Int(w.substr(9), "minlevel");
        if (l < 0 || l > 31) throw FAIL{"minlevel within 0 .. 31"};
        // Replaces the level and keeps the flags, whatever the order of the words: "nooverrides
        // minlevel=12" gives 0x20 | 12 = 0x2C.
        g.hints = static_cast<uint8_t>((g.hints & ~0x1F) | l);
      } else if (w == "nooverrides") {
        g.hints |= 0x20;
      } else if (w == "hidelabel") {
        g.hints |= 0x40;
      } else if (w == "virtual") {
        g.isVirtual = true;
      } else if (w.rfind("tiles=", 0) == 0) {
        const auto range = s_Split(w.substr(6), '-');
        if (range.size() != 2) throw FAIL{"tiles=FIRST-LAST"};
        const long long lo = s_Int(range[0], "tiles"), hi = s_Int(range[1], "tiles");
        if (lo < 0 || hi > 29 || lo > hi) throw FAIL{"tiles within 0 .. 29, first not above last"};
        g.firstTileLevel = static_cast<int>(lo);
        g.lastTileLevel = static_cast<int>(hi);
      } else if (w == "/") {
        if (g.kind != 3) throw FAIL{"only areas have more than one ring"};
        g.rings.emplace_back();
      } else {
        const auto ll = s_Split(w, ',');
        if (ll.size() != 2) throw FAIL{"expected LAT,LON, got \"" + w + "\""};
        const double lat = s_Real(ll[0], "latitude"), lon = s_Real(ll[1], "longitude");
        // Written as a negated comparison so that a NaN, for which every comparison is false, is
        // refused as well.
        if (!(std::fabs(lat) <= 85.0511) || !(std::fabs(lon) <= 180)) throw FAIL{"position outside the square: \"" + w + "\""};
        g.rings.back().push_back(s_World(lat, lon));
      }
    }
    for (const auto& r : g.rings) {
      // Checked for each ring, so a "/" at the end, which opens a ring without positions, is
      // refused too.
      const size_t need = g.kind == 3 ? 3 : (g.kind == 2 ? 2 : 1);
      if (r.size() < need) throw FAIL{verb + " needs at least " + std::to_string(need) + " positions a " + (g.kind == 3 ? "ring" : "part")};
    }
    geoms.push_back(g);
  }

  // Every tile of every layer's levels that the geometry touches, cut and quantised.
  void Tiles(std::map<WEX_TILE_KEY, std::map<int, WexBytes>>* out) {
    for (const auto& [layer, range] : levels) {
      for (int level = range.first; level <= range.second; level++) {
        const ENCODING e = encodings[level];
        const double n = std::ldexp(1.0, level);
        std::map<std::pair<int, int>, WEX_TILE> tiles;  // (y, x)
        for (const GEOM& g : geoms) {
          if (level < g.firstTileLevel || level > g.lastTileLevel) continue;
          // Start values outside the range of positions, so the first vertex replaces all four.
          double u0 = 2, u1 = -1, v0 = 2, v1 = -1;
          for (const auto& r : g.rings) {
            for (const WPT& p : r) {
              u0 = std::min(u0, p.u);
              u1 = std::max(u1, p.u);
              v0 = std::min(v0, p.v);
              v1 = std::max(v1, p.v);
            }
          }
          const long long top = (1LL << level) - 1;
          // A position on the eastern or southern border gives n itself, one past the last tile;
          // the clamp puts it into the last one. At level 2, u = 1 gives 4 and becomes 3.
          const long long x0 = std::clamp<long long>(static_cast<long long>(std::floor(u0 * n)), 0, top);
          const long long x1 = std::clamp<long long>(static_cast<long long>(std::floor(u1 * n)), 0, top);
          const long long y0 = std::clamp<long long>(static_cast<long long>(std::floor(v0 * n)), 0, top);
          const long long y1 = std::clamp<long long>(static_cast<long long>(std::floor(v1 * n)), 0, top);
          // Tested before the loops below, so a large area at a deep level ends in a message and
          // not in a very long run.
          if ((x1 - x0 + 1) * (y1 - y0 + 1) > 65536) throw FAIL{"a feature touches too many tiles at level " + std::to_string(level)};
          for (long long y = y0; y <= y1; y++) {
            for (long long x = x0; x <= x1; x++) {
              if (Hidden(level, static_cast<int>(y), static_cast<int>(x))) continue;
              // Creates the tile on first use, even if the cut then leaves nothing in it; tiles
              // without objects are skipped when the bytes are made.
              WEX_TILE& tile = tiles[{static_cast<int>(y), static_cast<int>(x)}];
              tile.encoding = e.encoding;
              tile.insignificantBits = e.insig;
              Cut(g, level, static_cast<double>(x), static_cast<double>(y), &tile);
            }
          }
        }
        for (auto& [yx, tile] : tiles) {
          if (tile.objects.empty()) continue;
          // The hints were gathered as vertex indexes; they are stored as the reader finds them.
          for (auto& hint : tile.hints) hint.second = WEX_i32HintForVertex(tile, hint.second);
          (*out)[{level, yx.first, yx.second}][layer] = WEX_VectorTileBytes(tile);
        }
      }
    }
  }

  bool Hidden(int level, int y, int x) const {
    // Climbs from the tile to its ancestors by halving column and row: x 5, y 2 at level 3 goes to
    // x 2, y 1 and then x 1, y 0. A hole thus hides all tiles beneath it as well.
    for (int l = level; l >= 0; l--, x >>= 1, y >>= 1) {
      if (holes.count({l, y, x}) != 0) return true;
    }
    return false;
  }

  static std::pair<uint32_t, uint32_t> Quantise(const WPT& p, const WEX_TILE& tile) {
    // The largest value of the encoding stands for the far edge, so 0 and 1 both have an exact
    // code. With u8, 0.5 gives 127.5 and is rounded to 128.
    const double max = tile.encoding == 0 ? 255.0 : (tile.encoding == 1 ? 65535.0 : 4294967295.0);
    auto q = [&](double c) {
      const double v = std::clamp(std::round(c * max), 0.0, max);
      uint64_t w = static_cast<uint64_t>(v);
      // The count may be as high as 255, and a shift by 64 or more is undefined. From 32 on no bit
      // of a coordinate would remain in any case.
      if (tile.insignificantBits >= 32) return uint32_t{0};
      // Clears the low bits. With u8 and 4 insignificant bits the far edge 255 is stored as 240.
      w &= ~((uint64_t{1} << tile.insignificantBits) - 1);
      return static_cast<uint32_t>(w);
    };
    return {q(p.u), q(p.v)};
  }

  // Adds the part of one geometry that lies in one tile. Vertices, chains and rings go to the end
  // of the tile's shared vectors, and the object refers to them by first index and count, so
  // whatever belongs to one object must be appended without anything else in between.
  void Cut(const GEOM& g, int level, double x, double y, WEX_TILE* tile) {
    const double n = std::ldexp(1.0, level);
    // Scales to tiles of this level and shifts to this one: u = 0.6 at level 2 is 2.4, which is
    // 0.4 in column 2.
    auto local = [&](const WPT& p) { return WPT{p.u * n - x, p.v * n - y, p.original}; };
    const uint8_t type = static_cast<uint8_t>(g.kind | (g.isVirtual ? 128 : 0));
    const auto vertexBase = static_cast<int32_t>(tile->vertices.size());
    if (g.kind == 1) {
      uint16_t count = 0;
      for (const WPT& p : g.rings[0]) {
        const WPT l = local(p);
        // The lower bound belongs to the tile and the upper one does not, so a point on the border
        // of two tiles is stored once, in the one to the east or south. The count must also fit
        // its 16 bits.
        if (l.u < 0 || l.u >= 1 || l.v < 0 || l.v >= 1 || count == 65535) continue;
        tile->vertices.push_back(Quantise(l, *tile));
        count++;
      }
      if (count > 0) tile->objects.push_back({static_cast<int32_t>(g.feature), vertexBase, count, g.hints, type});
      return;
    }
    if (g.kind == 2) {
      const auto chainBase = static_cast<int32_t>(tile->chains.size());
      std::vector<WPT> chain;
      auto flush = [&] {
        // A chain needs two vertices, so a shorter one is dropped, and the number of chains must
        // fit the object's 16-bit count.
        if (chain.size() >= 2 && tile->chains.size() - static_cast<size_t>(chainBase) < 65535) {
          tile->chains.push_back({static_cast<int32_t>(chain.size()), 0, static_cast<int32_t>(tile->vertices.size())});
          for (const WPT& p : chain) tile->vertices.push_back(Quantise(p, *tile));
        }
        chain.clear();
      };
      const auto& r = g.rings[0];
      for (size_t i = 0; i + 1 < r.size(); i++) {
        WPT a, b;
        if (!s_bClipSegment(local(r[i]), local(r[i + 1]), &a, &b)) {
          flush();
          continue;
        }
        // A clipped segment that does not begin where the last one ended means that the line left
        // the tile and came back, so a new chain starts.
        if (!chain.empty() && !(a.u == chain.back().u && a.v == chain.back().v)) flush();
        if (chain.empty()) chain.push_back(a);
        chain.push_back(b);
      }
      flush();
      const auto count = static_cast<uint16_t>(tile->chains.size() - static_cast<size_t>(chainBase));
      if (count > 0) tile->objects.push_back({static_cast<int32_t>(g.feature), chainBase, count, g.hints, type});
      return;
    }
    const auto ringBase = static_cast<int32_t>(tile->rings.size());
    // Stays -1 until a ring is kept, so the hint comes from the first kept ring and later rings do
    // not change it.
    int32_t hint = -1;
    for (const auto& r : g.rings) {
      std::vector<WPT> l;
      for (const WPT& p : r) l.push_back(local(p));
      for (const std::vector<WPT>& clipped : s_ClipRing(l)) {
        double twiceArea = 0;
        for (size_t i = 0; i < clipped.size(); i++) {
          const WPT& a = clipped[i];
          const WPT& b = clipped[(i + 1) % clipped.size()];
          twiceArea += a.u * b.v - b.u * a.v;
        }
        // A ring that only touches the tile's edge leaves nothing inside it.
        if (clipped.size() < 3 || std::fabs(twiceArea) < 1e-12 || tile->rings.size() - static_cast<size_t>(ringBase) >= 65535) continue;
        const auto first = static_cast<int32_t>(tile->vertices.size());
        if (hint < 0) {
          // The ring's first vertex is the fallback. A vertex of the description strictly inside
          // the tile is preferred to one made by the cut or lying on an edge.
          hint = first;
          for (size_t i = 0; i < clipped.size(); i++) {
            const WPT& p = clipped[i];
            if (p.original && p.u > 0 && p.u < 1 && p.v > 0 && p.v < 1) {
              hint = first + static_cast<int32_t>(i);
              break;
            }
          }
        }
        // A ring cut by the tile's square: the runs along the square's edges become chains of
        // their own flagged as edges (filled, never outlined); a ring wholly inside is one chain.
        // A run is on an edge when its vertices are stored there (a geometry given along a tile's
        // edge, as a region ending at a tile's edge, falls a hair inside it in degrees).
        const size_t n = clipped.size();
        std::vector<std::pair<uint32_t, uint32_t>> stored;
        for (const WPT& p : clipped) stored.push_back(Quantise(p, *tile));
        // The stored form of the far edge, which is not always the largest code: insignificant
        // bits clear it in the same way as in the vertices, so the comparison still matches.
        const std::pair<uint32_t, uint32_t> far = Quantise(WPT{1, 1, false}, *tile);
        // Tells whether the side from vertex i to the next lies on an edge of the tile, judged by
        // stored values.
        auto onEdge = [&](size_t i) {
          const auto& a = stored[i];
          const auto& b = stored[(i + 1) % n];
          return (a.first == 0 && b.first == 0) || (a.first == far.first && b.first == far.first) || (a.second == 0 && b.second == 0) ||
                 (a.second == far.second && b.second == far.second);
        };
        bool anyEdge = false;
        for (size_t i = 0; i < n; i++) anyEdge = anyEdge || onEdge(i);
        const auto chainFirst = static_cast<int32_t>(tile->chains.size());
        for (const auto& q : stored) tile->vertices.push_back(q);
        if (!anyEdge) {
          // A ring that stays inside has n vertices in its chain and does not repeat the first one
          // at the end.
          tile->chains.push_back({static_cast<int32_t>(n), 0, first});
        } else {
          tile->vertices.push_back(Quantise(clipped[0], *tile));  // the closing vertex
          size_t start = 0;
          for (size_t i = 1; i <= n; i++) {
            // The test for the end comes first, because onEdge takes vertex indexes below n.
            if (i == n || onEdge(i) != onEdge(start)) {
              // Neighbouring chains share the vertex between them, hence the extra one in the
              // length. With four sides flagged 0, 1, 1, 0 the chains start at 0, 1 and 3 and have
              // 2, 3 and 2 vertices, the last one ending on the closing vertex.
              tile->chains.push_back({static_cast<int32_t>(i - start + 1), static_cast<uint8_t>(onEdge(start) ? 1 : 0),
                                      first + static_cast<int32_t>(start)});
              start = i;
            }
          }
        }
        tile->rings.push_back({static_cast<int32_t>(tile->chains.size()) - chainFirst, chainFirst});
      }
    }
    const auto count = static_cast<uint16_t>(tile->rings.size() - static_cast<size_t>(ringBase));
    // When nothing is left in the tile, neither an object nor a hint is added, so a hint always
    // has its object.
    if (count == 0) return;
    tile->objects.push_back({static_cast<int32_t>(g.feature), ringBase, count, g.hints, type});
    tile->hints.push_back({static_cast<int32_t>(g.feature), hint});  // a vertex index until written
  }

  void Header(const std::vector<std::string>& t) {
    // Works directly on the writer's header: a key that is not given leaves the field as it was.
    WEX_HEADER_FIELDS& h = out->header;
    auto p = s_Pairs(t, 1, {"version", "minversion", "headersize", "segment", "tilesize", "software", "build", "part",
                            "buildtext", "engrev", "partname"});
    if (p.count("version")) h.version = s_Int(p["version"], "version");
    if (p.count("minversion")) h.minimumVersion = s_Int(p["minversion"], "minversion");
    if (p.count("headersize")) h.headerSize = s_Int(p["headersize"], "headersize");
    if (h.headerSize < 17) throw FAIL{"headersize below 17"};
    if (p.count("segment")) h.segmentSize = s_Int(p["segment"], "segment");
    if (h.segmentSize < 256) throw FAIL{"segment below 256 bytes"};
    if (p.count("tilesize")) h.tileSize = s_Int(p["tilesize"], "tilesize");
    if (p.count("software")) {
      const auto v = s_Split(p["software"], '.');
      if (v.size() != 4) throw FAIL{"software=MA.MI.B.R"};
      for (int i = 0; i < 4; i++) h.software[i] = static_cast<int32_t>(s_Int(v[static_cast<size_t>(i)], "software version"));
    }
    if (p.count("build")) h.buildNumber = static_cast<uint32_t>(s_Int(p["build"], "build"));
    if (p.count("part")) {
      const auto v = s_Split(p["part"], '.');
      if (v.size() != 2) throw FAIL{"part=MAJ.MIN"};
      h.partNumberMajor = static_cast<uint32_t>(s_Int(v[0], "part number"));
      h.partNumberMinor = static_cast<uint32_t>(s_Int(v[1], "part number"));
    }
    // The three texts are stored as dictionary indexes, so they are entered among the words here.
    if (p.count("buildtext")) h.buildNumberIndex = Word(p["buildtext"]);
    if (p.count("engrev")) h.engineeringRevIndex = Word(p["engrev"]);
    if (p.count("partname")) h.partNameIndex = Word(p["partname"]);
  }

  void Text(const std::vector<std::string>& t) {
    if (t.size() < 2) throw FAIL{"text I KEY=VALUE..."};
    s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), openTheme->texts.size(), "text");
    auto p = s_Pairs(t, 2, {"font", "colour", "bg", "outline", "box", "type", "just", "upper", "hoff", "voff", "minlevel"});
    WEX_TEXTDEF_FIELDS d;
    // Gives the number for a key or the default when it is absent; the casts around it narrow the
    // result to the width of the field.
    auto num = [&](const char* k, long long def) { return p.count(k) ? s_Int(p[k], k) : def; };
    d.font = static_cast<int32_t>(num("font", 0));
    d.colour = static_cast<int16_t>(num("colour", 0));
    d.background = static_cast<int16_t>(num("bg", -1));
    if (p.count("outline")) {
      const auto v = s_Split(p["outline"], ',');
      if (v.size() != 2) throw FAIL{"outline=C,T"};
      d.outline = static_cast<int16_t>(s_Int(v[0], "outline colour"));
      d.outlineThickness = static_cast<uint8_t>(s_Int(v[1], "outline thickness"));
    }
    if (p.count("box")) {
      const auto v = s_Split(p["box"], ',');
      if (v.size() != 4) throw FAIL{"box=ON,PAD,STROKE,TRANSP"};
      d.box = static_cast<uint8_t>(s_Int(v[0], "box"));
      d.padding = static_cast<uint8_t>(s_Int(v[1], "padding"));
      d.stroke = static_cast<uint8_t>(s_Int(v[2], "stroke"));
      d.transparency = static_cast<uint8_t>(s_Int(v[3], "transparency"));
    }
    d.type = static_cast<uint8_t>(num("type", 0));
    d.justification = static_cast<uint8_t>(num("just", 0));
    d.upper = static_cast<uint8_t>(num("upper", 0));
    d.hoff = static_cast<int8_t>(num("hoff", 0));
    d.voff = static_cast<int8_t>(num("voff", 0));
    d.minLevel = static_cast<uint8_t>(num("minlevel", 0));
    openTheme->texts.push_back(d);
  }

  void FeatureDef(const std::vector<std::string>& t) {
    if (t.size() < 3) throw FAIL{"featuredef NAME type=T ..."};
    FEATUREDEF d;
    d.name = t[1];
    for (const FEATUREDEF& e : defs) {
      // Features find their definition by name, so a second one of the same name would be
      // ambiguous.
      if (e.name == d.name) throw FAIL{"featuredef \"" + d.name + "\" twice"};
    }
    Word(d.name);
    for (size_t i = 2; i < t.size(); i++) {
      const size_t eq = t[i].find('=');
      // A word with an equals sign is a setting, one without is an attribute. Attributes keep the
      // order in which they are written.
      if (eq != std::string::npos) {
        const std::string k = t[i].substr(0, eq), v = t[i].substr(eq + 1);
        if (k == "type") {
          auto it = s_featureTypes.find(v);
          if (it == s_featureTypes.end()) throw FAIL{"unknown feature type \"" + v + "\""};
          d.type = it->second;
        } else if (k == "point") d.point = static_cast<int>(s_Int(v, "point"));
        else if (k == "line") d.line = static_cast<int>(s_Int(v, "line"));
        else if (k == "area") d.area = static_cast<int>(s_Int(v, "area"));
        else throw FAIL{"unknown key \"" + k + "\""};
        continue;
      }
      const auto parts = s_Split(t[i], ':');
      if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) throw FAIL{"attribute ATTR:TYPE[:USAGE], got \"" + t[i] + "\""};
      auto ty = s_types.find(parts[1]);
      if (ty == s_types.end()) throw FAIL{"unknown value type \"" + parts[1] + "\""};
      int usage = 0;
      if (parts.size() == 3) {
        auto u = s_usages.find(parts[2]);
        if (u == s_usages.end()) throw FAIL{"unknown usage \"" + parts[2] + "\""};
        usage = u->second;
      }
      Word(parts[0]);
      d.attrs.push_back(ATTR{parts[0], ty->second, static_cast<uint16_t>(usage * 256 + ty->second)});
    }
    defs.push_back(d);
  }

  void Feature(const std::vector<std::string>& t) {
    if (t.size() < 2) throw FAIL{"feature DEF ATTR=VALUE..."};
    // The number of definitions serves as "not found", being one past the last valid index. The
    // attribute search below uses the same device.
    FEATURE f{defs.size(), {}};
    for (size_t i = 0; i < defs.size(); i++) {
      if (defs[i].name == t[1]) f.def = i;
    }
    if (f.def == defs.size()) throw FAIL{"unknown featuredef \"" + t[1] + "\""};
    const FEATUREDEF& d = defs[f.def];
    for (size_t i = 2; i < t.size(); i++) {
      const size_t eq = t[i].find('=');
      if (eq == std::string::npos) throw FAIL{"expected ATTR=VALUE, got \"" + t[i] + "\""};
      const std::string k = t[i].substr(0, eq), v = t[i].substr(eq + 1);
      size_t a = d.attrs.size();
      for (size_t j = 0; j < d.attrs.size(); j++) {
        if (d.attrs[j].name == k) a = j;
      }
      if (a == d.attrs.size()) throw FAIL{"\"" + t[1] + "\" has no attribute \"" + k + "\""};
      // The values are parsed here just to check them, so that a mistake is reported with the line
      // it stands on; Build parses the kept text again when it writes it.
      switch (d.attrs[a].type) {
        case 1: Word(v); break;
        case 2: case 3: s_Int(v, "integer"); break;
        default: s_Real(v, "number"); break;
      }
      f.values[a] = v;
    }
    features.push_back(f);
  }

  // Encodes the collected description in block order: dictionary, features, presentation, tiles.
  // It clears the writer's blocks first, so the dictionary is at index 0, where the later steps
  // replace its bytes once more words may have been entered.
  void Build() {
    if (openTheme != nullptr) throw FAIL{"theme \"" + openTheme->name + "\" without endtheme"};
    auto z = [this](uint16_t id) { return compressed.count(id) != 0; };
    out->blocks.clear();
    out->Add(WEX_CHAIN_DICTIONARY, 3, WEX_DictionaryBytes(words, 1));
    // Feature table and values.
    WexBytes table, values;
    for (const FEATURE& f : features) {
      WEX_vPut32(table, static_cast<uint32_t>(f.def));
      // The offset of this feature's values, taken before they are appended. After a feature with
      // one string and one double, 4 + 8 bytes, the next begins at 12.
      WEX_vPut32(table, static_cast<uint32_t>(values.size()));
      const FEATUREDEF& d = defs[f.def];
      for (size_t a = 0; a < d.attrs.size(); a++) {
        // Each attribute of the definition is written even without a value, as 0 or the empty
        // word, so features of one definition have the same length and layout.
        auto it = f.values.find(a);
        const std::string v = it == f.values.end() ? std::string() : it->second;
        switch (d.attrs[a].type) {
          case 1: WEX_vPut32(values, Word(v)); break;
          case 2: WEX_vPut32(values, static_cast<uint32_t>(v.empty() ? 0 : s_Int(v, "integer"))); break;
          case 3: WEX_vPut64(values, static_cast<uint64_t>(v.empty() ? 0 : s_Int(v, "integer"))); break;
          case 4: WEX_vPutF32(values, static_cast<float>(v.empty() ? 0 : s_Real(v, "number"))); break;
          default: WEX_vPutF64(values, v.empty() ? 0 : s_Real(v, "number")); break;
        }
      }
    }
    WexBytes defBytes;
    for (const FEATUREDEF& d : defs) {
      WEX_FEATUREDEF_FIELDS f;
      f.nameIndex = Word(d.name);
      f.featureType = d.type;
      f.point = d.point;
      f.line = d.line;
      f.area = d.area;
      for (const ATTR& a : d.attrs) {
        // The width in bytes must agree with what the switch above writes for the type: eight for
        // int64 and double, otherwise four.
        f.attributes.push_back({Word(a.name), a.flags, static_cast<uint8_t>(a.type == 3 || a.type == 5 ? 8 : 4)});
      }
      const WexBytes b = WEX_FeatureDefinitionBytes(f);
      defBytes.insert(defBytes.end(), b.begin(), b.end());
    }
    // The dictionary is complete only now: rebuild it.
    out->blocks[0].data = WEX_DictionaryBytes(words, 1);
    out->Add(WEX_CHAIN_FEATURE, 513, table);
    out->Add(WEX_CHAIN_FEATURE, 514, values);
    out->Add(WEX_CHAIN_FEATURE, 515, defBytes, z(515));
    auto defsBlock = [](const std::vector<WexBytes>& records, uint32_t size) {
      WexBytes b;
      WEX_vPut32(b, 8);
      WEX_vPut32(b, size);
      for (const WexBytes& r : records) b.insert(b.end(), r.begin(), r.end());
      return b;
    };
    out->Add(WEX_CHAIN_PRESENTATION, 773, defsBlock(areadefs, 8), z(773));
    out->Add(WEX_CHAIN_PRESENTATION, 772, defsBlock(linedefs, 20), z(772));
    out->Add(WEX_CHAIN_PRESENTATION, 771, defsBlock(pointdefs, 12), z(771));
    if (hasOptions) {
      WexBytes o;
      WEX_vPut32(o, 8);
      // The size of the fields that follow: two words in the old form, four in the newer one.
      WEX_vPut32(o, oldOptions ? 8 : 16);
      WEX_vPut32(o, static_cast<uint32_t>(background));
      WEX_vPut32(o, static_cast<uint32_t>(radius));
      if (!oldOptions) {
        WEX_vPut32(o, 0xFFFFFFFFu);
        WEX_vPut32(o, static_cast<uint32_t>(sounding));
      }
      out->Add(WEX_CHAIN_PRESENTATION, 774, o, z(774));
    }
    for (const THEME& th : themes) {
      // The three blocks of a theme carry the same name index, which is what ties them together.
      const uint32_t index = Word(th.name);
      out->Add(WEX_CHAIN_PRESENTATION, 768, WEX_ColorTableBytes(index, th.colours), z(768));
      out->Add(WEX_CHAIN_PRESENTATION, 769, WEX_TextureMapBytes(index, th.icons), z(769));
      out->Add(WEX_CHAIN_PRESENTATION, th.oldTexts ? 770 : 776, WEX_TextDefinitionBytes(index, th.texts), z(776));
    }
    out->blocks[0].data = WEX_DictionaryBytes(words, 1);
    // Without a level no tile would be made and the geometry would vanish silently, so this is
    // reported as an error.
    if (!geoms.empty() && levels.empty()) throw FAIL{"geometry without levels"};
    std::map<WEX_TILE_KEY, std::map<int, WexBytes>> tiles;
    Tiles(&tiles);
    WEX_vAddTileTree(out, tiles, z(516));
  }
};

}  // namespace

// Reads the text line by line into a MODEL and builds the blocks after the last line. On failure
// the writer may already hold changed header fields or some of the blocks, so its content is not
// to be used.
bool WEX_bParseDescription(const std::string& text, const std::string& descName, const std::string& baseDir, WexWriter* out,
                           std::string* error) {
  MODEL m;
  m.out = out;
  m.baseDir = baseDir;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) {
      number++;
      const std::vector<std::string> t = s_Tokens(line);
      // Blank lines and pure comments give no words and are skipped, but they have been counted,
      // so the reported numbers match the text.
      if (t.empty()) continue;
      m.Statement(t);
    }
    m.Build();
  } catch (const FAIL& f) {
    // Gives for instance "test:7: missing index". An error found while building carries the number
    // of the last line, since the whole text has been read by then.
    if (error != nullptr) *error = descName + ":" + std::to_string(number) + ": " + f.reason;
    return false;
  }
  return true;
}
