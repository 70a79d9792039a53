// fuzz_sfs_lake's input layout, its run and its seeds.

#include "support/sfs_fuzz.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "board/host/hostfs.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_overlay.h"
#include "gfx/raster/g_buffers.h"
#include "support/sfs_lake_card.h"

namespace {

// Turns one byte string into a lake folder plus search criteria and drives the engine with them.
// The split step cuts the input into four files and a tail, and the join step is its inverse, used
// to pack the seeds. A run writes the files, loads the lake, then spends the tail byte by byte on
// the searches and the view, so the order of the reads decides what each byte means.
constexpr char kMagic[4] = {'S', 'F', 'Z', '1'};

U32 get32(const uint8_t* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

// An unresolvable path is skipped silently. Truncation matters because each run reuses the same
// file names, and a shorter input must not keep the tail of a longer one.
void writeUnit(const std::string& unitPath, const std::string& bytes) {
  char host[4096];
  if (!HOSTFS_bResolve(unitPath.c_str(), host, sizeof host)) return;
  std::ofstream(host, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Criteria bytes, read as a stream of small numbers (0 once it runs out).
struct Reader {
  // Held by reference, so the string must outlive the reader.
  const std::string& s;
  size_t at = 0;
  int next(int modulo) {
    // The cast to unsigned keeps bytes of 0x80 and up positive. A modulo of 0 returns the raw
    // byte, 0 to 255.
    const int v = at < s.size() ? static_cast<uint8_t>(s[at]) : 0;
    ++at;
    return modulo > 0 ? v % modulo : v;
  }
};

}  // namespace

bool SFS_FUZZ_bSplit(const uint8_t* data, size_t size, SFS_FUZZ_PARTS* p) {
  // 20 is the magic plus four 4-byte lengths; checking it first keeps the length reads below
  // inside the input.
  if (size < 20 || std::memcmp(data, kMagic, 4) != 0) return false;
  std::string* parts[4] = {&p->archive, &p->grid, &p->fishXml, &p->preview};
  size_t at = 20;
  for (int i = 0; i < 4; ++i) {
    const size_t n = get32(data + 4 + 4 * i);
    // Compared with the bytes left rather than by adding n to at, which could wrap. With size 30
    // and at 20, a length of 10 passes and 11 fails. Parts already assigned stay filled on
    // failure.
    if (n > size - at) return false;
    parts[i]->assign(reinterpret_cast<const char*>(data + at), n);
    at += n;
  }
  p->criteria.assign(reinterpret_cast<const char*>(data + at), size - at);
  return true;
}

std::string SFS_FUZZ_Join(const SFS_FUZZ_PARTS& p) {
  std::string out(kMagic, 4);
  for (const std::string* s : {&p.archive, &p.grid, &p.fishXml, &p.preview}) {
    const U32 n = static_cast<U32>(s->size());
    // Low byte first, the order get32 reads back.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(n >> (8 * k)));
  }
  out += p.archive + p.grid + p.fishXml + p.preview + p.criteria;
  return out;
}

void SFS_FUZZ_vRun(const uint8_t* data, size_t size) {
  SFS_FUZZ_PARTS parts;
  if (!SFS_FUZZ_bSplit(data, size, &parts)) return;
  const std::string dir = "/usr/tolvin/qbtest/fz";
  char host[4096];
  // The folder has to exist before the writes, since an output stream does not create directories.
  if (HOSTFS_bResolve(dir.c_str(), host, sizeof host)) std::filesystem::create_directories(host);
  writeUnit(dir + "/data.qb", parts.archive);
  writeUnit(dir + "/grid.txt", parts.grid);
  writeUnit(dir + "/fish.xml", parts.fishXml);
  writeUnit(dir + "/preview.bmp", parts.preview);
  writeUnit(dir + "/preview.png", "\x89PNG");
  Sfs_LoadLakeData("/usr/tolvin/qbtest", "fz", "Fuzz");
  Sfs_LoadLakeDataFromInternal();

  // The species listing, as the prediction menus read it.
  const SFS_FISH_SEARCH_INFO* info = pGetSearchCondition();
  size_t names = 0;
  // The fixed limits of 15 and 20 hold the walk even if the counts from a parsed file are larger.
  for (int i = 0; i < info->s32MaxFishInfo && i < 15; ++i) {
    names += std::strlen(info->sFishInfo[i].cFishSpeciesName);
    for (int j = 0; j < info->sFishInfo[i].s32FishSeason && j < 20; ++j)
      names += std::strlen(info->sFishInfo[i].sFishSeason[j].cFishInfoSeasonName);
  }
  (void)names;

  // If the loaded file supplies a condition, the species search takes no bytes and the tail starts
  // at the advanced search fields instead.
  Reader r{parts.criteria};
  FISH_INFO_SPECIES_SEARCH_INFO species{};
  if (info->s32MaxFishInfo > 0 && info->sFishInfo[0].s32FishSeason > 0 &&
      info->sFishInfo[0].sFishSeason[0].s32FishTimeofDay > 0)
    species = info->sFishInfo[0].sFishSeason[0].sFishTimeofDay[0].sSpeciesCondition.sFishSpeciesSearchInfo;
  else {
    species.s32SearchInfo = r.next(9);
    for (int i = 0; i < species.s32SearchInfo; ++i) {
      FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& c = species.sSearchInfo[i];
      // A braced list is evaluated left to right, so each condition takes twelve bytes in field
      // order. The ninth value runs from -1 to 14.
      c = {r.next(0), r.next(0), r.next(16), r.next(16), r.next(16), r.next(16), r.next(16), r.next(16),
           r.next(16) - 1, r.next(16), r.next(16), r.next(16)};
    }
  }
  Sfs_SearchLakeBySpieces(&species);
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  int* fields = &a.bEntireLake;
  // Bytes map to -8 to 247, so negative values get tried too; an exhausted tail gives -8.
  for (int i = 0; i < 32; ++i) fields[i] = r.next(0) - 8;
  Sfs_SearchLakeAdvanceSearch(&a);

  CFishSearch* e = CFishSearch::instance();
  double l = 0, b = 0, rt = 0, t = 0, lon = 0, lat = 0;
  if (e->bGetLakeBoundaryinUTM(&l, &b, &rt, &t)) e->bHasFishInBoundary(l, b, rt, t, &lon, &lat);

  static U32 s_buffer[64 * 64 / 2 + 128];
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(64, 64, &bitmap, s_buffer);
  NAV_VIEW_INFO nvi{};
  gr_ResetRotationContext(&nvi.RotContext);
  nvi.nChartScale = 10 + r.next(6);
  // The added 1 keeps this nonzero for the division that sets half. It ranges from 1 to 1044481,
  // which makes half 33554464 down to 64.
  nvi.nPixelsPerMMM = 1 + r.next(0) * 4096;
  POSITION p{};
  POINT m{};
  // Without a loaded boundary m stays at 0, 0 and the overlay is drawn around the origin.
  if (e->bGetLakeBoundary(&p.lon, &p.lat, &lon, &lat)) nv_DegrToMeter(&p, &m);
  const S32 half = 32 * static_cast<S32>(1048576 / nvi.nPixelsPerMMM + 1);
  S32 seq = 0;
  T_Sfs_vRenderSfsOverlay(&nvi, &bitmap, m.x, m.y, m.x - half, m.y - half, m.x + half, m.y + half, &seq);
  Sfs_vRenderPreview(&bitmap, POINT{0, 0});
}

std::vector<FuzzSeed> SFS_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  auto add = [&](const std::string& name, const SFSCARD_LAKE& lake, const std::string& criteria) {
    SFS_FUZZ_PARTS p;
    const std::vector<U8> archive = SFSCARD_Archive(SFSCARD_CellFile(lake.cells), lake.width, lake.height);
    p.archive.assign(archive.begin(), archive.end());
    p.grid = SFSCARD_GridText(lake);
    p.fishXml = lake.fishXml.empty() ? SFSCARD_DefaultFishXml() : lake.fishXml;
    const std::vector<U8> bmp = SFSCARD_Bmp(lake.previewWidth, lake.previewHeight, lake.previewBits,
                                            SFSCARD_PreviewIndices(lake.previewWidth, lake.previewHeight));
    p.preview.assign(bmp.begin(), bmp.end());
    p.criteria = criteria;
    seeds.push_back({name, SFS_FUZZ_Join(p)});
  };
  SFSCARD_LAKE bowl;
  bowl.width = 24;
  bowl.height = 16;
  bowl.previewWidth = 13;
  bowl.previewHeight = 7;
  SFSCARD_vBowl(&bowl);
  add("bowl_8bit", bowl, std::string("\x08\x09\x0a\x01\x02", 5));
  // The same bowl is altered step by step, so later seeds inherit earlier changes: the 24-bit one
  // still carries the Walleye text.
  bowl.previewBits = 4;
  bowl.fishXml = "<fish><species name=\"Walleye3\"><season name=\"S\"><time_of_day name=\"T\"/></season></species></fish>";
  add("bowl_4bit_walleye", bowl, std::string(40, '\x09'));
  bowl.previewBits = 24;
  bowl.zone = -21;
  add("bowl_24bit_south", bowl, "");
  SFSCARD_LAKE sparse;
  sparse.width = 400;
  sparse.height = 200;
  sparse.previewBits = 8;
  sparse.previewWidth = sparse.previewHeight = 4;
  CSfsData d{};
  d.depth = 12;
  // The grid has 80000 cells. The gap of 70000 needs an escape record, the gap of 9996 fits a
  // plain delta, and 79999 is the last cell.
  sparse.cells = {{3, d}, {70003, d}, {79999, d}};
  // The explicit length keeps the zero bytes; without it the string would end after its first
  // byte.
  add("sparse_escape", sparse, std::string("\x02\x00\x40\x00\x0f\x00\x0f\x00\x0f\x00\x0f", 11));
  return seeds;
}
