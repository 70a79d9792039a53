// Seeds of fuzz_wex_file: small files of every block kind, plain and compressed, with short
// headers, segment files, and both forms of text definitions and vector options.
#include "support/wex_fuzz_seeds.h"

#include <algorithm>

namespace {

const char* const BASE =
    "header software=1.2.3.4 build=7000 part=12.3 buildtext=\"B7\" engrev=\"E1\" partname=\"Seed\"\n"
    "theme Day\n"
    "colour 0 0x102030\n"
    "colour 1 0xFF8040\n"
    "icon 0 \"rk/kr\" 1 -1\n"
    "icon 1 \"ggg/g.g\" 0 0\n"
    "text 0 font=3 colour=1 bg=0 outline=0,2 box=1,2,1,50 type=1 just=1 upper=1 hoff=-2 voff=3 minlevel=4\n"
    "endtheme\n"
    "theme Night\n"
    "colour 0 0x000000\n"
    "icon 0 \"w\" 0 0\n"
    "text 0 font=29 colour=0\n"
    "%TEXTBLOCK%"
    "endtheme\n"
    "areadef 0 text=0 colour=1\n"
    "linedef 0 text=0 colour=0 thick=2 casing=1,4\n"
    "pointdef 0 text=0 icon=1 link=1\n"
    "%OPTIONS%\n"
    "featuredef buoy type=general point=0 name:string:name colour:int:color depth:single:depth big:int64 exact:double\n"
    "featuredef contour type=contour line=0 depth:single:depth\n"
    "feature buoy name=\"Red 2\" colour=1 depth=3.5 big=-9000000000 exact=0.125\n"
    "feature contour depth=10\n";

std::string s_Fill(std::string text, const std::string& key, const std::string& value) {
  const size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

std::vector<WexBytes> s_Files(const std::string& extra, bool oldForms) {
  std::string text = s_Fill(BASE, "%TEXTBLOCK%", oldForms ? "textblock old\n" : "");
  text = s_Fill(text, "%OPTIONS%", oldForms ? "options old background=0 radius=3" : "options background=0 radius=3 sounding=0");
  WexWriter w;
  std::string error;
  if (!WEX_bParseDescription(extra + "\n" + text, "seed", ".", &w, &error)) return {};
  return w.Build();
}

}  // namespace

std::string TEST_WexFuzzEncode(const WEX_FUZZ_INPUT& in) {
  std::string out;
  const size_t n = in.files.empty() ? 0 : std::min<size_t>(in.files.size() - 1, 3);
  out.push_back(static_cast<char>(n));
  for (size_t i = 0; i <= n && i < in.files.size(); i++) {
    const uint32_t len = static_cast<uint32_t>(in.files[i].size());
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>(len >> (8 * b)));
    out.append(in.files[i].begin(), in.files[i].end());
  }
  for (uint32_t v : in.indexes) {
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>(v >> (8 * b)));
  }
  return out;
}

WEX_FUZZ_INPUT TEST_WexFuzzDecode(const uint8_t* data, size_t size) {
  WEX_FUZZ_INPUT in;
  if (size == 0) return in;
  const size_t n = data[0] & 3;
  size_t at = 1;
  for (size_t i = 0; i <= n; i++) {
    uint32_t len = 0;
    for (int b = 0; b < 4; b++) len |= static_cast<uint32_t>(at + b < size ? data[at + b] : 0) << (8 * b);
    at = std::min(at + 4, size);
    const size_t take = std::min<size_t>(len, size - at);
    in.files.emplace_back(data + at, data + at + take);
    at += take;
  }
  for (; at + 4 <= size && in.indexes.size() < 16; at += 4) {
    in.indexes.push_back(static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                         (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24));
  }
  return in;
}

std::vector<FuzzSeed> TEST_WexFileSeeds(void) {
  struct CASE {
    const char* name;
    const char* extra;
    bool oldForms;
  };
  const CASE cases[] = {
      {"plain", "", false},
      {"compressed", "compress all", false},
      {"old_forms", "", true},
      {"old_forms_compressed", "compress all", true},
      {"header_128", "header headersize=128", false},
      {"header_40", "header headersize=40", false},
      {"segments", "header segment=640", false},
      {"segments_compressed", "header segment=512\ncompress all", false},
  };
  std::vector<FuzzSeed> seeds;
  for (const CASE& c : cases) {
    WEX_FUZZ_INPUT in;
    in.files = s_Files(c.extra, c.oldForms);
    if (in.files.empty() || in.files.size() > 4) continue;
    in.indexes = {0, 1, 2, 0xFFFFFFFFu};
    seeds.push_back({std::string("wex_") + c.name, TEST_WexFuzzEncode(in)});
  }
  return seeds;
}
