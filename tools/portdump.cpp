// portdump [--lang N] CHART COMMAND...: opens the ports data of a chart as the chart task does
// (an .NV2 through its blue-pages record, format 2; a .BP2 ports file, format 3), reads its
// directory and selects language N (else 1), prints
//
//   read 0xHHHHHHHH language 0xHHHHHHHH
//
// and then runs the commands in order (degrees become Mercator metres with nv_DegrToMeter):
//
//   tables                       table NAME begin B end E records N size S   (every table)
//   sites                        site CODE qualifier Q flag 0xHHHH pos X,Y icon X,Y main CODE|-
//                                services N name "TEXT"   (all kinds and types, codes 1..n)
//   filter QUALIFIER TYPE        filter 0xR first F last L   (the table's own walk; the filters
//                                stay for the commands after it)
//   count                        count N range R
//   nearest LAT LON CAP          nearest 0xR CODE ...
//   smart LAT LON CAP            smart 0xR CODE ...
//   byservice LAT LON KIND CODE CAP   byservice 0xR CODE ...
//   area SOUTH WEST NORTH EAST CAP    area 0xR CODE ...       (one line a page)
//   name TEXT CAP                name 0xR CODE ...           (one line a page)
//   secondary MAIN CAP           secondary 0xR CODE ...      (one line a page)
//   services CODE                tree 0xR, node DEPTH item|group INDEX "TOKEN" (depth first),
//                                principal 0xR KIND,INDEX ...
//   languages                    language CODE "NAME"
//
// Texts are printed as read (8-bit characters as UTF-8). Exit 0 after the commands; 1 when the
// reading fails (its read line shows the code) or a read escapes ("portdump: CHART: read escaped
// at offset N"); 2 for bad arguments. The chart is served from memory through the reader's seam.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/latin1_text.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "support/chart_memory.h"

namespace {

constexpr SINT CHART = 0;
constexpr UINT32 PAGE_MORE = 0x10010010u;

struct BadArgs {
  std::string why;
};

long Int(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 0);
  if (s.empty() || *end != '\0') throw BadArgs{"bad number " + s};
  return v;
}

POINT Metres(const std::string& lat, const std::string& lon) {
  char* e1 = nullptr;
  char* e2 = nullptr;
  POSITION p{std::strtod(lat.c_str(), &e1), std::strtod(lon.c_str(), &e2)};
  if (*e1 != '\0' || *e2 != '\0' || lat.empty() || lon.empty()) throw BadArgs{"bad position " + lat + " " + lon};
  POINT m{};
  if (nv_DegrToMeter(&p, &m) != 0x80000000u) throw BadArgs{"position out of range " + lat + " " + lon};
  return m;
}

void PrintList(const char* verb, ERRORCODE e, const std::vector<SINT>& list) {
  std::printf("%s 0x%08X", verb, e);
  for (SINT k = 1; k <= list[0] && k < static_cast<SINT>(list.size()); k++) std::printf(" %d", list[static_cast<size_t>(k)]);
  std::printf("\n");
}

void Tree(BPTABLE* t, const PORTSERV* n, int depth) {
  for (; n != nullptr; n = n->Brothers) {
    char token[BP_TEXT_BYTES] = {};
    bp_GetToken(t, n->ServType, n->ServCode, token, sizeof token);
    std::printf("node %d %s %d \"%s\"\n", depth, n->ServType == 1 ? "item" : "group", n->ServCode, LATIN1_sToUtf8(token).c_str());
    Tree(t, n->Children, depth + 1);
  }
}

// Runs the commands from argument i on; the number of arguments used.
size_t Command(BPTABLE* t, const std::vector<std::string>& a, size_t i) {
  const std::string& c = a[i];
  const auto need = [&](size_t n) {
    if (i + n >= a.size()) throw BadArgs{c + " needs " + std::to_string(n) + " arguments"};
  };
  const auto cap = [&](const std::string& s) {
    const long v = Int(s);
    if (v < 1 || v > BP_BUFFER_CODES) throw BadArgs{"capacity out of 1.." + std::to_string(BP_BUFFER_CODES)};
    return static_cast<SINT>(v);
  };
  if (c == "tables") {
    const struct {
      const char* name;
      const INFOTABLE* t;
    } all[] = {{"BPDirTab", &t->BPDirTab},           {"LangTab", &t->LangTab},
               {"IconTab", &t->IconTab},             {"ItemTab", &t->ItemTab},
               {"GroupTab", &t->GroupTab},           {"GeoIndTab", &t->GeoIndTab},
               {"NameIndTab", &t->NameIndTab},       {"SiteDataTab", &t->SiteDataTab},
               {"TokenTab", &t->TokenTab},           {"IconDataTab", &t->IconDataTab},
               {"ItemToTableTab", &t->ItemToTableTab}, {"CommonDataTab", &t->CommonDataTab},
               {"TideStationDataTab", &t->TideStationDataTab}, {"CurrentStationDataTab", &t->CurrentStationDataTab},
               {"Bp2Xf2DataTab", &t->Bp2Xf2DataTab}, {"ExternalFileNameDataTab", &t->ExternalFileNameDataTab},
               {"FieldDescriptiveTab", &t->FieldDescriptiveTab}};
    for (const auto& e : all)
      std::printf("table %s begin %u end %u records %d size %d\n", e.name, e.t->BeginOfTabAddr, e.t->EndOfTabAddr,
                  e.t->nrecords, e.t->recordsize);
    return 1;
  }
  if (c == "sites") {
    const SITE_QUALIFIER q = t->SiteQual;
    const SITE_TYPE ty = t->SiteType;
    t->SiteQual = GENERIC_SITE;
    t->SiteType = ALL_SITES;
    for (SINT code = 1; code <= t->SiteDataTab.nrecords; code++) {
      SINT qualifier = 0, main = 0, items = 0;
      UINT32 flag = 0;
      SLONG xy[2] = {}, icon[2] = {};
      char name[256] = {};
      bp_GetSiteQualifier(t, code, &qualifier);
      bp_GetPortFlag(t, code, &flag);
      bp_GetPortCoord(t, code, xy);
      bp_GetPortIconCoord(t, code, icon);
      const bool hasMain = bp_GetMainPort(t, code, &main) == BP_SUCCESS;
      bp_GetPortNumItems(t, code, &items);
      bp_GetPortName(t, code, name, sizeof name);
      std::printf("site %d qualifier %d flag 0x%04X pos %ld,%ld icon %ld,%ld main ", code, qualifier, flag, xy[0], xy[1],
                  icon[0], icon[1]);
      if (hasMain) std::printf("%d", main);
      else std::printf("-");
      std::printf(" services %d name \"%s\"\n", items, LATIN1_sToUtf8(name).c_str());
    }
    t->SiteQual = q;
    t->SiteType = ty;
    return 1;
  }
  if (c == "filter") {
    need(2);
    const ERRORCODE e = bp_SetSiteFilters(t, static_cast<SITE_QUALIFIER>(Int(a[i + 1])),
                                          static_cast<SITE_TYPE>(Int(a[i + 2])), nullptr);
    std::printf("filter 0x%08X first %d last %d\n", e, t->WalkNameInd.FirstIdx, t->WalkNameInd.LastIdx);
    return 3;
  }
  if (c == "count") {
    SINT n = 0;
    FLOAT range = 0.0;
    bp_GetPortsNumber(t, &n);
    bp_GetMaxSiteRange(t, &range, 0);
    std::printf("count %d range %g\n", n, range);
    return 1;
  }
  if (c == "nearest" || c == "smart") {
    need(3);
    const POINT m = Metres(a[i + 1], a[i + 2]);
    const SINT k = cap(a[i + 3]);
    std::vector<SINT> list(static_cast<size_t>(k) + 1, 0);
    const ERRORCODE e = c == "nearest" ? bp_GetClosestPortCodes(t, m.x, m.y, list.data(), k)
                                       : bp_SmartGetClosestPortCodes(t, m.x, m.y, list.data(), k);
    PrintList(c.c_str(), e, list);
    return 4;
  }
  if (c == "byservice") {
    need(5);
    const POINT m = Metres(a[i + 1], a[i + 2]);
    const SINT k = cap(a[i + 5]);
    std::vector<SINT> list(static_cast<size_t>(k) + 1, 0);
    const ERRORCODE e = bp_GetPortCodesByService(t, m.x, m.y, static_cast<SINT>(Int(a[i + 3])),
                                                 static_cast<SINT>(Int(a[i + 4])), list.data(), k);
    PrintList("byservice", e, list);
    return 6;
  }
  if (c == "area") {
    need(5);
    const POINT sw = Metres(a[i + 1], a[i + 2]);
    const POINT ne = Metres(a[i + 3], a[i + 4]);
    const SINT k = cap(a[i + 5]);
    std::vector<SINT> list(static_cast<size_t>(k) + 1, 0);
    SLONG rect[4] = {sw.x, sw.y, ne.x, ne.y};
    UINT32 range[2] = {};
    ERRORCODE e = bp_GetPortCodesByArea(t, rect, 1, range, list.data(), k);
    PrintList("area", e, list);
    for (int page = 0; e == PAGE_MORE && page < 100000; page++) {
      e = bp_GetPortCodesByArea(t, rect, 0, range, list.data(), k);
      PrintList("area", e, list);
    }
    return 6;
  }
  if (c == "name") {
    need(2);
    const SINT k = cap(a[i + 2]);
    std::vector<SINT> list(static_cast<size_t>(k) + 1, 0);
    UINT32 range[2] = {};
    ERRORCODE e = bp_GetPortCodesByName(t, a[i + 1].c_str(), 0, range, 1, list.data(), k);
    PrintList("name", e, list);
    for (int page = 0; e == PAGE_MORE && page < 100000; page++) {
      e = bp_GetPortCodesByName(t, a[i + 1].c_str(), 0, range, 0, list.data(), k);
      PrintList("name", e, list);
    }
    return 3;
  }
  if (c == "secondary") {
    need(2);
    const SINT k = cap(a[i + 2]);
    std::vector<SINT> list(static_cast<size_t>(k) + 1, 0);
    UINT32 range[2] = {};
    const SINT main = static_cast<SINT>(Int(a[i + 1]));
    ERRORCODE e = bp_GetSecondaryPortCodesByMainPortCode(t, main, range, 1, list.data(), k);
    PrintList("secondary", e, list);
    for (int page = 0; e == PAGE_MORE && page < 100000; page++) {
      e = bp_GetSecondaryPortCodesByMainPortCode(t, main, range, 0, list.data(), k);
      PrintList("secondary", e, list);
    }
    return 3;
  }
  if (c == "services") {
    need(1);
    static PORTSERV nodes[100];
    const ERRORCODE e = bp_GetPortBPServices(t, static_cast<SINT>(Int(a[i + 1])), nodes, 100);
    std::printf("tree 0x%08X\n", e);
    Tree(t, nodes[0].Children, 1);
    SINT list[1 + 2 * 100] = {};
    const ERRORCODE p = bp_GetPortPrincipalServices(&nodes[0], list, 100);
    std::printf("principal 0x%08X", p);
    for (SINT k = 0; k < list[0]; k++) std::printf(" %d,%d", list[2 * k + 1], list[2 * k + 2]);
    std::printf("\n");
    return 2;
  }
  if (c == "languages") {
    std::vector<SINT> list(1 + 64 * BP_LANGUAGE_ELEMENTS, 0);
    bp_GetSupportedLanguage(t, list.data(), 64);
    size_t at = 1;
    for (SINT k = 0; k < list[0]; k++) {
      const SINT code = list[at++];
      std::string name;
      while (at < list.size() && list[at] != 0) name += static_cast<char>(list[at++]);
      at++;
      std::printf("language %d \"%s\"\n", code, LATIN1_sToUtf8(name.c_str()).c_str());
    }
    return 1;
  }
  throw BadArgs{"unknown command " + c};
}

bool EndsWithBp2(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& ch : ext) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return ext == ".BP2";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  SINT language = 1;
  if (a.size() >= 2 && a[0] == "--lang") {
    char* end = nullptr;
    language = static_cast<SINT>(std::strtol(a[1].c_str(), &end, 0));
    if (*end != '\0' || a[1].empty()) {
      std::fprintf(stderr, "portdump: bad language %s\n", a[1].c_str());
      return 2;
    }
    a.erase(a.begin(), a.begin() + 2);
  }
  if (a.empty()) {
    std::fprintf(stderr, "usage: portdump [--lang N] CHART COMMAND...\n");
    return 2;
  }
  const std::string path = a[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "portdump: %s: cannot open\n", path.c_str());
    return 2;
  }
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(CHART, bytes);
  static BPTABLE table;
  try {
    bp_ResetBPTable(&table);
    ERRORCODE read = 0;
    if (EndsWithBp2(path)) {
      bp_SetBluePagesStatus(&table, 3, 0);
      read = bp_ReadBPTableAddr(&table, CHART);
    } else {
      BLUEPAGESCONTEXT2 pages{};
      UINT32 address = 0;
      if (ch2_LoadBluePagesDirectory(CHART, &pages) < 0x10000000u ||
          (read = ch2_GetBluePagesAddress(&pages, &address, 1)) < 0x10000000u || read != 0x80000000u) {
        if (read == 0) read = 0x00010008u;
        std::printf("read 0x%08X language 0x%08X\n", read, 0u);
        std::fprintf(stderr, "portdump: %s: no ports data\n", path.c_str());
        return 1;
      }
      table.sAddressBlock = BP_ADDRESSBLOCK{0xFFFFFFFFu, 0xFFFFFFFFu};
      bp_SetBluePagesStatus(&table, 2, address);
      read = bp_ReadBPTableAddr(&table, CHART);
    }
    ERRORCODE lang = bp_SetLanguage(&table, language);
    if (lang != BP_SUCCESS) lang = bp_SetLanguage(&table, 1);
    std::printf("read 0x%08X language 0x%08X\n", read, lang);
    if (read != BP_SUCCESS) return 1;
    for (size_t i = 1; i < a.size();) i += Command(&table, a, i);
  } catch (const BadArgs& b) {
    std::fflush(stdout);
    std::fprintf(stderr, "portdump: %s\n", b.why.c_str());
    return 2;
  } catch (const CH2_READ_ESCAPE& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "portdump: %s: read escaped at offset %u\n", path.c_str(), e.ulAddress);
    return 1;
  }
  return 0;
}
