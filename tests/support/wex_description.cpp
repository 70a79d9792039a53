// The plain description of a vector-tile chart file (wexgen's input) turned into blocks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <png.h>
#include <set>
#include <sstream>

#include "support/wex_writer.h"

namespace {

struct THEME {
  std::string name;
  std::vector<uint32_t> colours;
  std::vector<WEX_ICON_IMAGE> icons;
  std::vector<WEX_TEXTDEF_FIELDS> texts;
  bool oldTexts = false;
};
struct ATTR {
  std::string name;
  int type;
  uint16_t flags;
};
struct FEATUREDEF {
  std::string name;
  int type = 0;
  int point = -1, line = -1, area = -1;
  std::vector<ATTR> attrs;
};
struct FEATURE {
  size_t def;
  std::map<size_t, std::string> values;
};

struct FAIL {
  std::string reason;
};

const std::map<std::string, int> s_types = {{"string", 1}, {"int", 2}, {"int64", 3}, {"single", 4}, {"double", 5}};
const std::map<std::string, int> s_usages = {{"color", 1},  {"colour", 1},    {"point", 2},       {"line", 3},  {"area", 4},
                                             {"text", 5},   {"depth", 6},     {"height", 7},      {"distance", 8},
                                             {"speed", 9},  {"direction", 10}, {"description", 11}, {"label", 12},
                                             {"name", 13}};
const std::map<std::string, int> s_featureTypes = {{"general", 0}, {"sounding", 1}, {"deptharea", 2}, {"contour", 3}};
const std::map<std::string, uint16_t> s_kinds = {{"featuredefs", 515}, {"areadefs", 773}, {"linedefs", 772}, {"pointdefs", 771},
                                                 {"options", 774},     {"colours", 768},  {"icons", 769},    {"texts", 776}};

// Words separated by blanks; "#" starts a comment; double quotes keep blanks and are removed.
std::vector<std::string> s_Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool in = false, quoted = false, any = false;
  for (char c : line) {
    if (quoted) {
      if (c == '"') quoted = false;
      else cur += c;
      continue;
    }
    if (c == '#') break;
    if (c == '"') {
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
  const long long v = std::strtoll(s.c_str(), &end, 0);
  if (*end != '\0') throw FAIL{std::string("bad ") + what + " \"" + s + "\""};
  return v;
}

double s_Real(const std::string& s, const char* what) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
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
  out.push_back(cur);
  return out;
}

// key=value pairs of the tokens from `from` on.
std::map<std::string, std::string> s_Pairs(const std::vector<std::string>& t, size_t from, const std::set<std::string>& keys) {
  std::map<std::string, std::string> out;
  for (size_t i = from; i < t.size(); i++) {
    const size_t eq = t[i].find('=');
    if (eq == std::string::npos) throw FAIL{"expected KEY=VALUE, got \"" + t[i] + "\""};
    const std::string key = t[i].substr(0, eq);
    if (keys.count(key) == 0) throw FAIL{"unknown key \"" + key + "\""};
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
      img.rgba.insert(img.rgba.end(), {static_cast<uint8_t>(it->second >> 16), static_cast<uint8_t>(it->second >> 8),
                                       static_cast<uint8_t>(it->second), 255});
    }
  }
  return img;
}

WEX_ICON_IMAGE s_PngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw FAIL{"cannot read " + path};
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

void s_vExpect(size_t index, size_t count, const char* what) {
  if (index != count) throw FAIL{std::string(what) + " " + std::to_string(count) + " expected, got " + std::to_string(index)};
}

class MODEL {
 public:
  WexWriter* out;
  std::string baseDir;
  std::vector<std::string> words{""};
  std::map<std::string, uint32_t> wordIndex{{"", 0}};
  std::vector<THEME> themes;
  THEME* openTheme = nullptr;
  std::vector<WexBytes> areadefs, linedefs, pointdefs;
  bool hasOptions = false, oldOptions = false;
  int32_t background = 0, radius = 0, sounding = -1;
  std::vector<FEATUREDEF> defs;
  std::vector<FEATURE> features;
  std::set<uint16_t> compressed;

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
      Word(t[1]);
      openTheme = &themes.back();
    } else if (verb == "areadef") {
      if (t.size() < 2) throw FAIL{"areadef I text=T colour=C"};
      s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), areadefs.size(), "areadef");
      auto p = s_Pairs(t, 2, {"text", "colour"});
      WexBytes r;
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

  void Header(const std::vector<std::string>& t) {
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
    if (p.count("buildtext")) h.buildNumberIndex = Word(p["buildtext"]);
    if (p.count("engrev")) h.engineeringRevIndex = Word(p["engrev"]);
    if (p.count("partname")) h.partNameIndex = Word(p["partname"]);
  }

  void Text(const std::vector<std::string>& t) {
    if (t.size() < 2) throw FAIL{"text I KEY=VALUE..."};
    s_vExpect(static_cast<size_t>(s_Int(t[1], "index")), openTheme->texts.size(), "text");
    auto p = s_Pairs(t, 2, {"font", "colour", "bg", "outline", "box", "type", "just", "upper", "hoff", "voff", "minlevel"});
    WEX_TEXTDEF_FIELDS d;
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
      if (e.name == d.name) throw FAIL{"featuredef \"" + d.name + "\" twice"};
    }
    Word(d.name);
    for (size_t i = 2; i < t.size(); i++) {
      const size_t eq = t[i].find('=');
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
      switch (d.attrs[a].type) {
        case 1: Word(v); break;
        case 2: case 3: s_Int(v, "integer"); break;
        default: s_Real(v, "number"); break;
      }
      f.values[a] = v;
    }
    features.push_back(f);
  }

  void Build() {
    if (openTheme != nullptr) throw FAIL{"theme \"" + openTheme->name + "\" without endtheme"};
    auto z = [this](uint16_t id) { return compressed.count(id) != 0; };
    out->blocks.clear();
    out->Add(WEX_CHAIN_DICTIONARY, 3, WEX_DictionaryBytes(words, 1));
    // Feature table and values.
    WexBytes table, values;
    for (const FEATURE& f : features) {
      WEX_vPut32(table, static_cast<uint32_t>(f.def));
      WEX_vPut32(table, static_cast<uint32_t>(values.size()));
      const FEATUREDEF& d = defs[f.def];
      for (size_t a = 0; a < d.attrs.size(); a++) {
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
      const uint32_t index = Word(th.name);
      out->Add(WEX_CHAIN_PRESENTATION, 768, WEX_ColorTableBytes(index, th.colours), z(768));
      out->Add(WEX_CHAIN_PRESENTATION, 769, WEX_TextureMapBytes(index, th.icons), z(769));
      out->Add(WEX_CHAIN_PRESENTATION, th.oldTexts ? 770 : 776, WEX_TextDefinitionBytes(index, th.texts), z(776));
    }
    out->blocks[0].data = WEX_DictionaryBytes(words, 1);
  }
};

}  // namespace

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
      if (t.empty()) continue;
      m.Statement(t);
    }
    m.Build();
  } catch (const FAIL& f) {
    if (error != nullptr) *error = descName + ":" + std::to_string(number) + ": " + f.reason;
    return false;
  }
  return true;
}
