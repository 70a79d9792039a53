/*
 * Keeps one terrain dataset open at a time and hands out its tiles. DatasetMgr_OpenDataset decodes
 * the header and tables into fixed arrays in the manager, and the searches by position and
 * rectangle then scan those arrays without touching the file. DatasetMgr_LoadTile builds a tile
 * object on demand; the stage and block functions work on that object and report 0 or -1, or do
 * nothing, until it exists. Tile and supertile boxes are relative to the dataset origin, while the
 * header box is in world coordinates. Closing releases the tiles except those with a stage in use,
 * which the next open destroys.
 */
#include "terrain/dam/dam_dataset.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/devices/h_region.h"
#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_tile.h"

namespace {

// The manager (some 2.4 MB of tables) lives in a mapping of its own; the leak check reads its
// tile objects.
DatasetMgr& s_rMapManager(void) {
  DatasetMgr& m = H_REGION_rMap<DatasetMgr>();
  H_REGION_vScanForLeaks(m.tileObjects, sizeof m.tileObjects);
  return m;
}

}  // namespace

// The reference is bound during dynamic initialisation, so the constructor of a static object in
// another source file may run before it and must not use the manager.
DatasetMgr& gDatasetMgr = s_rMapManager();
// Empty while no dataset is open: a successful open fills it as its last step, closing and
// construction clear it, and DatasetIsOpen tests it instead of the open flag.
char gDatasetFileName[DAM_PATH];
S32 gDatasetMgrLastLoadResult = 0;

namespace {

// Records are decoded at fixed byte offsets, and each sum lists the field sizes in file order. For
// a tile file entry 2 + 2 + 4 gives 8; a wrong size would misplace every record after the first.
static_assert(DAM_INFO_HEADER_BYTES == 8 + 4 * 8 + 8 + 2 * 8 + 2 * 4 + 8 + 8 + 4 + 4 * 2 + 3 * 4);
static_assert(DAM_TILE_INFO_BYTES == 16 + 8 + 4 * 8 + 2 * 4 + 8 + 2 * 2 + 4);
static_assert(DAM_TILE_FILE_BYTES == 2 + 2 + 4);
static_assert(DAM_SUPERTILE_BYTES == 8 + 4 * 8 + 8 + 2 * 4 + 2 * 2 + 4);

bool s_bReadAt(FILE* file, U64 offset, U8* out, U32 count) {
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, file) == count;
}

// Edges count as inside, so a point on the border shared by two tiles lies in both and the
// caller's scan order decides. A NaN coordinate lies in no box.
bool s_bContains(double xMin, double yMin, double xMax, double yMax, double x, double y) {
  return xMin <= x && x <= xMax && yMin <= y && y <= yMax;
}

// The overlap must have some width and height; boxes that merely share an edge do not count. An
// east edge of 10 against a west edge of 10 gives 10 < 10, which is false.
bool s_bOverlaps(double aw, double as, double ae, double an, const DamRect& r) {
  return std::fmax(aw, r.west) < std::fmin(ae, r.east) && std::fmax(as, r.south) < std::fmin(an, r.north);
}

void s_vInitFix(TileInfoFix* f, double xMin, double yMin, double xMax, double yMax, float minZ, float maxZ) {
  f->xMin = DAM_xToFixed(xMin);
  f->yMin = DAM_xToFixed(yMin);
  f->xMax = DAM_xToFixed(xMax);
  f->yMax = DAM_xToFixed(yMax);
  f->minZ = DAM_xToFixed(minZ);
  f->maxZ = DAM_xToFixed(maxZ);
  f->initialised = 1;
}

bool s_bReleasable(const DamTile* tile) {
  if (tile->stageStates == nullptr) return true;
  for (int s = 0; s < tile->stageCount; s++) {
    if (tile->stageStates[s] == DAM_STAGE_IN_USE) return false;
  }
  return true;
}

// The tables after the header; false refuses the file.
bool s_bReadTables(DatasetMgr* mgr, FILE* file) {
  const DatasetInfo& h = mgr->header;
  U8 record[DAM_TILE_INFO_BYTES];  // the largest record
  for (S32 i = 0; i < mgr->tileCount; i++) {
    if (!s_bReadAt(file, h.tileTableOffset + static_cast<U64>(i) * DAM_TILE_INFO_BYTES, record, DAM_TILE_INFO_BYTES)) return false;
    DatasetMgr_vDecodeTileInfo(record, &mgr->tiles[i]);
  }
  for (S32 i = 0; i < mgr->tileCount; i++) {
    if (!s_bReadAt(file, h.tileFileTableOffset + static_cast<U64>(i) * DAM_TILE_FILE_BYTES, record, DAM_TILE_FILE_BYTES)) return false;
    mgr->tileFiles[i] = TileFileInfo{DAM_u16At(record), DAM_u16At(record + 2), DAM_u32At(record + 4)};
  }
  // Both counts are 16-bit in the file: their product is taken in 64 bits before the bound.
  const S64 product = static_cast<S64>(h.supertileColumns) * static_cast<S64>(h.supertileRows);
  // 65535 columns by 65535 rows make 4294836225, which would not fit an S32. The bound comes
  // before the loop because supertiles has room for DAM_MAX_SUPERTILES entries. A product of 0 is
  // accepted and means that each tile has a file of its own.
  if (product < 0 || product > DAM_MAX_SUPERTILES) return false;
  const S32 supertiles = static_cast<S32>(product);
  mgr->supertileCount = supertiles;
  for (S32 i = 0; i < supertiles; i++) {
    if (!s_bReadAt(file, h.supertileTableOffset + static_cast<U64>(i) * DAM_SUPERTILE_BYTES, record, DAM_SUPERTILE_BYTES)) return false;
    DatasetMgr_vDecodeSupertile(record, &mgr->supertiles[i]);
    const SupertileInfo& st = mgr->supertiles[i];
    const S64 first = static_cast<S64>(st.bias) + st.first;
    // Bias 100, first 50 and count 20 name tiles 150 to 169, so the table needs at least 170
    // tiles. The searches index tiles by this range without testing it again. An empty supertile
    // may carry any start, as its range is not walked.
    if (st.count > 0 && (first < 0 || first + st.count > mgr->tileCount)) return false;
  }
  if (supertiles > 0) {
    for (S32 i = 0; i < mgr->tileCount; i++) {
      if (mgr->tileFiles[i].supertile >= supertiles) return false;
    }
  }
  return true;
}

}  // namespace

void DatasetMgr_vDecodeHeader(const U8* b, DatasetInfo* h) {
  std::memcpy(h->head, b, 8);
  h->xMin = DAM_doubleAt(b + 8);
  h->yMin = DAM_doubleAt(b + 16);
  h->xMax = DAM_doubleAt(b + 24);
  h->yMax = DAM_doubleAt(b + 32);
  std::memcpy(h->tag, b + 40, 8);
  h->originX = DAM_doubleAt(b + 48);
  h->originY = DAM_doubleAt(b + 56);
  h->minZ = DAM_floatAt(b + 64);
  h->maxZ = DAM_floatAt(b + 68);
  std::memcpy(h->spare, b + 72, 8);
  h->resolution = DAM_doubleAt(b + 80);
  h->tileCount = DAM_s32At(b + 88);
  h->flagsA = DAM_u16At(b + 92);
  h->flagsB = DAM_u16At(b + 94);
  h->supertileColumns = DAM_u16At(b + 96);
  h->supertileRows = DAM_u16At(b + 98);
  h->tileTableOffset = DAM_u32At(b + 100);
  h->tileFileTableOffset = DAM_u32At(b + 104);
  h->supertileTableOffset = DAM_u32At(b + 108);
}

void DatasetMgr_vDecodeTileInfo(const U8* b, TileInfo* t) {
  std::memcpy(t->name, b, 16);
  // A name that fills all 16 bytes loses its last character, because DatasetMgr_GetTileFileInfo
  // prints it with %s and needs the terminator.
  t->name[15] = '\0';
  std::memcpy(t->spare, b + 16, 8);
  t->xMin = DAM_doubleAt(b + 24);
  t->yMin = DAM_doubleAt(b + 32);
  t->xMax = DAM_doubleAt(b + 40);
  t->yMax = DAM_doubleAt(b + 48);
  t->minZ = DAM_floatAt(b + 56);
  t->maxZ = DAM_floatAt(b + 60);
  t->gridStep = DAM_doubleAt(b + 64);
  t->gridSize = DAM_u16At(b + 72);
  t->stages = DAM_u16At(b + 74);
  t->dataSize = DAM_s32At(b + 76);
}

void DatasetMgr_vDecodeSupertile(const U8* b, SupertileInfo* s) {
  std::memcpy(s->spare, b, 8);
  s->xMin = DAM_doubleAt(b + 8);
  s->yMin = DAM_doubleAt(b + 16);
  s->xMax = DAM_doubleAt(b + 24);
  s->yMax = DAM_doubleAt(b + 32);
  std::memcpy(s->name, b + 40, 8);
  s->minZ = DAM_floatAt(b + 48);
  s->maxZ = DAM_floatAt(b + 52);
  s->bias = DAM_u16At(b + 56);
  s->count = DAM_u16At(b + 58);
  s->first = DAM_s32At(b + 60);
}

// Both comparisons are bounded because the tag may lack a terminator. The order is by character:
// DNV201 passes, as its sixth character is above the 0, while DNV200 followed by a zero byte fails
// against the a.
int DatasetMgr_bTagAccepted(const char* tag) {
  return std::strncmp(tag, "DNV", 3) == 0 && std::strncmp(tag, "DNV200a0", 8) >= 0 ? 1 : 0;
}

// Zeroes the tile pointers without freeing what they point to, so it must run while no tile is
// loaded.
void DatasetMgr_DatasetMgr(DatasetMgr* mgr) {
  std::memset(mgr, 0, sizeof *mgr);
  gDatasetFileName[0] = '\0';
}

void DatasetMgr_Destructor(DatasetMgr* mgr) { DatasetMgr_CloseDataset(mgr); }

// The header, tile count and tables keep their values after closing. Tiles that refuse release
// stay in tileObjects and still count in loadedTiles.
void DatasetMgr_CloseDataset(DatasetMgr* mgr) {
  if (!mgr->open) return;
  DatasetMgr_ReleaseAllTileInfo(mgr);
  gDatasetFileName[0] = '\0';
  mgr->open = 0;
}

void DatasetMgr_InitDatasetInfo(DatasetMgr* mgr) {
  std::memset(&mgr->header, 0, sizeof mgr->header);
  mgr->originFix[0] = mgr->originFix[1] = 0;
  std::memset(mgr->supertilesFix, 0, sizeof mgr->supertilesFix);
}

// Closes the current dataset before looking at the path, so a refused path leaves no dataset open.
// The open flag and file name are set last, when all tables have passed.
int DatasetMgr_OpenDataset(DatasetMgr* mgr, const char* path) {
  if (mgr->open) DatasetMgr_CloseDataset(mgr);
  DatasetMgr_InitDatasetInfo(mgr);
  if (path == nullptr || std::strlen(path) >= DAM_PATH) return 0;
  // Tiles kept loaded through an earlier close (a stage in use) belong to the dataset closed
  // then: they are destroyed now rather than forgotten with their memory and cache slots.
  for (S32 i = 0; i < DAM_MAX_TILES && mgr->loadedTiles > 0; i++) {
    if (mgr->tileObjects[i] == nullptr) continue;
    // Destroys the tile directly, because DatasetMgr_ReleaseTile would refuse one with a stage in
    // use.
    DamTile_Destructor(mgr->tileObjects[i]);
    H_MEMORY_vFree(mgr->tileObjects[i]);
    mgr->tileObjects[i] = nullptr;
    mgr->loadedTiles--;
  }
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return 0;
  const char* slash = std::strrchr(path, '/');
  const size_t directory = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  // The slash is kept, as tile file names are appended directly: maps/a/info gives maps/a/, and a
  // bare file name gives an empty path. The length test above guarantees room for the terminator.
  std::memcpy(mgr->dataPath, path, directory);
  mgr->dataPath[directory] = '\0';
  U8 bytes[DAM_INFO_HEADER_BYTES];
  bool ok = s_bReadAt(file, 0, bytes, DAM_INFO_HEADER_BYTES);
  if (ok) DatasetMgr_vDecodeHeader(bytes, &mgr->header);
  ok = ok && DatasetMgr_bTagAccepted(mgr->header.tag);
  const DatasetInfo& h = mgr->header;
  if (ok) {
    mgr->tileCount = h.tileCount;
    mgr->originFix[0] = DAM_xToFixed(h.originX);
    mgr->originFix[1] = DAM_xToFixed(h.originY);
    if (h.tileCount >= DAM_MAX_TILES || h.tileCount < 0) {
      mgr->tileCount = 0;
      ok = false;
    }
  }
  // The step ratio of every tile divides by the resolution; every position is taken relative to
  // the origin.
  ok = ok && std::isfinite(h.resolution) && h.resolution > 0;
  ok = ok && std::isfinite(h.originX) && std::isfinite(h.originY);
  if (ok) {
    std::memset(mgr->tileObjects, 0, sizeof mgr->tileObjects);
    // A flag left set would make DatasetMgr_LoadTile use the extents of the previous dataset's
    // tile with the same index.
    for (S32 i = 0; i < mgr->tileCount; i++) mgr->tilesFix[i].initialised = 0;
    mgr->supertileCount = 0;
    ok = s_bReadTables(mgr, file);
  }
  std::fclose(file);
  if (!ok) {
    mgr->supertileCount = 0;
    return 0;
  }
  mgr->open = 1;
  std::snprintf(gDatasetFileName, sizeof gDatasetFileName, "%s", path);
  return 1;
}

// Hands out the first 40 bytes undecoded: 8 head bytes, then west, south, east and north as
// doubles at offsets 8, 16, 24 and 32. The manager and its open dataset stay untouched.
int DatasetMgr_ReadDatasetBounds(DatasetMgr*, const char* path, U8* bounds40) {
  if (path == nullptr) return 0;
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return 0;
  U8 bytes[DAM_INFO_HEADER_BYTES];
  const bool ok = s_bReadAt(file, 0, bytes, DAM_INFO_HEADER_BYTES);
  std::fclose(file);
  char tag[8];
  std::memcpy(tag, bytes + 40, 8);
  if (!ok || !DatasetMgr_bTagAccepted(tag)) return 0;
  std::memcpy(bounds40, bytes, 40);
  return 1;
}

void DatasetMgr_GetTileFileInfo(DatasetMgr* mgr, S32 tile, char* name, U32* offset) {
  name[0] = '\0';
  *offset = 0;
  if (tile < 0 || tile >= mgr->tileCount) return;
  // Without supertiles a tile's data starts at offset 0 of its own file: path maps/ and tile T01
  // give maps/T01.dam.
  if (mgr->supertileCount == 0) {
    const int n = std::snprintf(name, DAM_PATH, "%s%s.dam", mgr->dataPath, mgr->tiles[tile].name);
    if (n < 0 || n >= DAM_PATH) name[0] = '\0';  // a name that does not fit names no file
    return;
  }
  const U16 supertile = mgr->tileFiles[tile].supertile;
  if (supertile >= mgr->supertileCount) return;
  // Tiles of one supertile share a file and are told apart by their offset. The precision stops
  // the read after the 8 name bytes.
  const int n = std::snprintf(name, DAM_PATH, "%s%.8s.tdm", mgr->dataPath, mgr->supertiles[supertile].name);
  if (n < 0 || n >= DAM_PATH) name[0] = '\0';
  *offset = mgr->tileFiles[tile].offset;
}

S32 DatasetMgr_GetTileSuperTileId(DatasetMgr* mgr, S32 tile) {
  if (mgr->supertileCount == 0 || tile < 0 || tile >= mgr->tileCount) return -1;
  return mgr->tileFiles[tile].supertile;
}

S32 DatasetMgr_FindTileByPos(DatasetMgr* mgr, const double* pos) {
  const DatasetInfo& h = mgr->header;
  const double x = pos[0], y = pos[1];
  // The header box is in world coordinates, so the origin is added back for this one test;
  // supertile and tile boxes are compared with x and y as given.
  if (!s_bContains(h.xMin, h.yMin, h.xMax, h.yMax, x + h.originX, y + h.originY)) return -1;
  auto inTile = [&](S32 i) {
    const TileInfo& t = mgr->tiles[i];
    return s_bContains(t.xMin, t.yMin, t.xMax, t.yMax, x, y);
  };
  if (mgr->supertileCount == 0) {
    for (S32 i = 0; i < mgr->tileCount; i++) {
      if (inTile(i)) return i;
    }
    return -1;
  }
  for (S32 s = 0; s < mgr->supertileCount; s++) {
    const SupertileInfo& st = mgr->supertiles[s];
    if (st.count == 0 || !s_bContains(st.xMin, st.yMin, st.xMax, st.yMax, x, y)) continue;
    const S32 first = st.bias + st.first;
    for (S32 k = 0; k < st.count; k++) {
      if (inTile(first + k)) return first + k;
    }
  }
  return -1;
}

// Kind 0 takes a world rectangle, kind 1 one relative to the origin. The list stops at max, so a
// result equal to max may mean that more tiles overlap. The bytes have the layout that
// DatasetMgr_ReadDatasetBounds returns.
S32 DatasetMgr_GetTilesInRect(DatasetMgr* mgr, const U8* bounds40, int kind, S32* tiles, S32 max) {
  if (kind != 0 && kind != 1) return -1;
  DamRect r;
  r.west = DAM_doubleAt(bounds40 + 8);
  r.south = DAM_doubleAt(bounds40 + 16);
  r.east = DAM_doubleAt(bounds40 + 24);
  r.north = DAM_doubleAt(bounds40 + 32);
  if (kind == 0) {
    // The origin is rounded to float first: 500000.03 becomes 500000.03125. Edges can therefore
    // differ slightly from those in DatasetMgr_FindTileByPos, which works with the double.
    const double ox = static_cast<float>(mgr->header.originX), oy = static_cast<float>(mgr->header.originY);
    r.west -= ox;
    r.east -= ox;
    r.south -= oy;
    r.north -= oy;
  }
  S32 n = 0;
  auto take = [&](S32 i) {
    const TileInfo& t = mgr->tiles[i];
    if (n < max && s_bOverlaps(t.xMin, t.yMin, t.xMax, t.yMax, r)) tiles[n++] = i;
  };
  if (mgr->supertileCount == 0) {
    for (S32 i = 0; i < mgr->tileCount && n < max; i++) take(i);
    return n;
  }
  for (S32 s = 0; s < mgr->supertileCount && n < max; s++) {
    const SupertileInfo& st = mgr->supertiles[s];
    const S32 first = st.bias + st.first;
    for (S32 k = 0; k < st.count && n < max; k++) take(first + k);
  }
  return n;
}

void DatasetMgr_InitTileInfoFix(DatasetMgr* mgr, S32 tile) {
  if (tile < 0 || tile >= DAM_MAX_TILES) return;
  const TileInfo& t = mgr->tiles[tile];
  s_vInitFix(&mgr->tilesFix[tile], t.xMin, t.yMin, t.xMax, t.yMax, t.minZ, t.maxZ);
}

void DatasetMgr_InitSupertileInfoFix(DatasetMgr* mgr, S32 supertile) {
  if (supertile < 0 || supertile >= DAM_MAX_SUPERTILES) return;
  const SupertileInfo& s = mgr->supertiles[supertile];
  s_vInitFix(&mgr->supertilesFix[supertile], s.xMin, s.yMin, s.xMax, s.yMax, s.minZ, s.maxZ);
}

int DatasetMgr_LoadTile(DatasetMgr* mgr, S32 tile) {
  // Cleared first, so a return of 0 with this still 0 means that the loader was not reached: a bad
  // index, no memory or a failed construction.
  gDatasetMgrLastLoadResult = 0;
  if (tile < 0 || tile >= mgr->tileCount) return 0;
  if (mgr->tileObjects[tile] != nullptr) return 1;
  DamTile* object = static_cast<DamTile*>(H_MEMORY_pvMallocNoWait(sizeof(DamTile)));
  if (object == nullptr) return 0;
  if (!DamTile_DamTile(object, tile)) {
    H_MEMORY_vFree(object);
    return 0;
  }
  char name[DAM_PATH];
  U32 offset = 0;
  DatasetMgr_GetTileFileInfo(mgr, tile, name, &offset);
  const double ratio = mgr->tiles[tile].gridStep / mgr->header.resolution;
  // A ratio no tile can have (beyond the radius table) is refused by the tile loader.
  S32 extra = DAM_MAX_LEVELS + 1;
  // The ratio is the tile's step in units of the dataset resolution: 30 over 10 gives 3. NaN,
  // infinite and huge ratios must not reach the conversion to S32, whose result would be
  // undefined.
  if (std::isfinite(ratio) && std::fabs(ratio) < 64) extra = static_cast<S32>(std::round(ratio));
  if (!mgr->tilesFix[tile].initialised) DatasetMgr_InitTileInfoFix(mgr, tile);
  const TileInfoFix& f = mgr->tilesFix[tile];
  const damFixed extents[4] = {f.xMin, f.yMin, f.xMax, f.yMax};
  const int result = DamTile_LoadDamData(object, name, offset, extra, extents);
  gDatasetMgrLastLoadResult = result;
  if (result != 0) {
    DamTile_Destructor(object);
    H_MEMORY_vFree(object);
    return 0;
  }
  mgr->tileObjects[tile] = object;
  mgr->loadedTiles++;
  return 1;
}

// Returns 0 when a stage in use blocks the release. An index out of range or a tile that is not
// loaded has nothing to release and gives 1.
int DatasetMgr_ReleaseTile(DatasetMgr* mgr, S32 tile) {
  if (tile < 0 || tile >= DAM_MAX_TILES) return 1;
  DamTile* object = mgr->tileObjects[tile];
  if (object == nullptr) return 1;
  if (!s_bReleasable(object)) return 0;
  DamTile_Destructor(object);
  H_MEMORY_vFree(object);
  mgr->tileObjects[tile] = nullptr;
  mgr->loadedTiles--;
  return 1;
}

void DatasetMgr_ReleaseAllTileInfo(DatasetMgr* mgr) {
  for (S32 i = 0; i < DAM_MAX_TILES && mgr->loadedTiles > 0; i++) DatasetMgr_ReleaseTile(mgr, i);
}

namespace {
DamTile* s_pLoaded(DatasetMgr* mgr, S32 tile) {
  if (tile < 0 || tile >= DAM_MAX_TILES) return nullptr;
  return mgr->tileObjects[tile];
}
}  // namespace

int DatasetMgr_LoadTileStage(DatasetMgr* mgr, S32 tile, S32 stage) {
  DamTile* t = s_pLoaded(mgr, tile);
  if (t == nullptr || stage < 0 || stage >= t->stageCount) return 0;
  if (t->stageStates[stage] == DAM_STAGE_LOADED) return 1;
  return DoLoadStage(tile, stage) == 0 ? 1 : 0;
}

int DatasetMgr_ReleaseTileStage(DatasetMgr* mgr, S32 tile, S32 stage) {
  DamTile* t = s_pLoaded(mgr, tile);
  return t == nullptr ? 0 : DamTile_ReleaseStage(t, stage);
}

// Gives the index of the last stage in the unbroken run from stage 0, or -1 without stage 0. With
// stages 0, 1 and 3 loaded the result is 1.
S32 DatasetMgr_GetTileLoadedStages(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  if (t == nullptr || mgr->tiles[tile].stages == 0 || t->stageCount == 0 || t->stageStates[0] != DAM_STAGE_LOADED) return -1;
  S32 last = 0;
  while (last + 1 < t->stageCount && t->stageStates[last + 1] == DAM_STAGE_LOADED) last++;
  return last;
}

// Adds up both trees in 64 bits and holds the sum at the largest S32 instead of letting it wrap.
// Loaded stages behind a gap count here, unlike in DatasetMgr_GetTileLoadedStages.
S32 DatasetMgr_GetTileLoadedSize(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  if (t == nullptr) return 0;
  S64 size = 0;
  for (int s = 0; s < t->stageCount && s < DAM_MAX_STAGES; s++) {
    if (t->stageStates[s] != DAM_STAGE_LOADED) continue;
    size += static_cast<S64>(t->tree[0]->stageSize[s]) + t->tree[1]->stageSize[s];
  }
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<S32>(size);
}

S32 DatasetMgr_GetTileLastUsedStage(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  return t == nullptr ? -1 : t->lastUsedStage;
}

S32 DatasetMgr_GetTileLoadedBlocks(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  return t == nullptr ? 0 : t->loadedBlocks;
}

S32 DatasetMgr_GetTileBlocks(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  return t == nullptr ? 0 : t->blockCount;
}

void DatasetMgr_DiscardAllTileBlocks(DatasetMgr* mgr, S32 tile) {
  DamTile* t = s_pLoaded(mgr, tile);
  if (t != nullptr) DamTile_DiscardAllBlocks(t);
}
