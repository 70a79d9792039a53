// The shoreline source of a blank charting card (see u_qsvslwrapper.h).
#include "livemap/u_qsvslwrapper.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/image/cl_tile_codec.h"
#include "lakechart/image/cl_tiles.h"

// Turns a card's stored map tiles into zero-depth points for a latitude and longitude box. A card
// is read into s_card first and copied into QsvSLWrapper once all its files have passed. The
// tiling step then stores the load box, the ids of the grid cells it covers and the bounds of the
// sub-files. The point step takes those ids in turn: it finds the record, unpacks it in two
// stages, classes the pixels and appends points for shore and margin. The order is therefore load,
// tiling, points, as each step reads what the one before left in QsvSLWrapper.
QsvSLWrapper_Struct QsvSLWrapper = {};

namespace {

constexpr int kEllipsoidWgs84 = 23;
constexpr long kTrailer = 268;

// Put together lowest byte first, so neither the host's byte order nor the alignment of p matters:
// 2C 01 00 00 gives 300.
S32 s_s32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
                          static_cast<U32>(p[3]) << 24);
}
S16 s_s16(const U8* p) { return static_cast<S16>(p[0] | p[1] << 8); }

// The card being loaded, committed only when every file was read.
struct Card {
  SETUPDATA setup;
  S32 hemisphere;
  GRIDDEF grids[QSVSL_MAX_GRIDS];
  S32 nGrids;
  // Indexed by symbol number minus minsym.
  S16 sym[QSVSL_MAX_SYMBOLS][2];
  S16 minsym, maxsym;
  S32 zoom, index;
  double res;
  char folder[256];
};
Card s_card;

bool s_bLzoReady = false;

void s_vClose(void) {
  if (QsvSLWrapper.ReadFile != nullptr) fclose(QsvSLWrapper.ReadFile);
  QsvSLWrapper.ReadFile = nullptr;
}

// ReadFile is the single handle of this source: an open closes the previous file, and a failed
// open leaves it null. Callers close with s_vClose, since a plain fclose would leave ReadFile
// dangling and have it closed twice.
FILE* s_pOpen(const char* path) {
  s_vClose();
  QsvSLWrapper.ReadFile = HOSTFS_fopen(path, "rb");
  return QsvSLWrapper.ReadFile;
}

// Offsets come from card data and may be negative, hence the test before the seek. A short read is
// a failure.
bool s_bReadAt(FILE* f, long at, U8* out, size_t n) {
  return at >= 0 && fseek(f, at, SEEK_SET) == 0 && fread(out, 1, n, f) == n;
}

bool s_bFileExists(const char* path) {
  const U8 a = FS_GetFileAttributes(path);
  return a != FS_ATTR_MISSING && (a & FS_ATTR_DIRECTORY) == 0;
}

// Casting a double outside the S32 range is undefined, so NaN becomes 0 and the rest is clamped
// first: 3e9 gives 2147483647.
S32 s_s32Trunc(double v) {
  if (!(v == v)) return 0;
  return static_cast<S32>(std::clamp(trunc(v), -2147483648.0, 2147483647.0));
}

// Width, height and column count are divisors when cells are located, so a zero must not get
// through.
bool s_bGridUsable(const GRIDDEF& g) { return g.GridWidth > 0 && g.GridHeight > 0 && g.nGridCol > 0 && g.nGridRow > 0; }

bool s_bLoadSetup(Card* c) {
  char path[300];
  snprintf(path, sizeof path, "%s/setup.bin", c->folder);
  FILE* f = s_pOpen(path);
  if (f == nullptr) return false;
  U8 b[QSVSL_SETUPDATA_BYTES + 5];
  const size_t n = fread(b, 1, sizeof b, f);
  s_vClose();
  if (n < QSVSL_SETUPDATA_BYTES) return false;
  c->setup.UTMZone = s_s32(b);
  c->setup.MaxDepthLayer = s_s32(b + 4);
  memcpy(c->setup.MapPrefix_SufFile_dek, b + 8, 4);
  memcpy(c->setup.CardName, b + 12, 12);
  // The hemisphere has two layouts: a 28-byte file holds it at offset 24, one of 29 bytes or more
  // at offset 25, since the read stops at 29. Other lengths give 1.
  c->hemisphere = n == QSVSL_SETUPDATA_BYTES + 4 ? s_s32(b + 24) : n == QSVSL_SETUPDATA_BYTES + 5 ? s_s32(b + 25) : 1;
  // Every tile is placed by the card's zone: one outside the 60 UTM zones places nothing.
  if (c->setup.UTMZone < 1 || c->setup.UTMZone > 60) {
    log_me("[%d]%s: UTM zone %d: the card is refused", __LINE__, __func__, static_cast<int>(c->setup.UTMZone));
    return false;
  }
  return true;
}

// Reads a count, then that many 44-byte records of nine S32 and one double. The count is checked
// before the loop, which would otherwise write past grids.
bool s_bLoadGrids(Card* c) {
  char path[300];
  snprintf(path, sizeof path, "%s/%c%cgrddef.bin", c->folder, c->setup.MapPrefix_SufFile_dek[0],
           c->setup.MapPrefix_SufFile_dek[1]);
  FILE* f = s_pOpen(path);
  if (f == nullptr) return false;
  U8 b[QSVSL_GRIDDEF_BYTES];
  bool ok = fread(b, 1, 4, f) == 4;
  c->nGrids = ok ? s_s32(b) : 0;
  if (ok && (c->nGrids < 1 || c->nGrids > QSVSL_MAX_GRIDS)) {
    log_me("[%d]%s: %d grid definitions: the card is refused", __LINE__, __func__, static_cast<int>(c->nGrids));
    ok = false;
  }
  for (S32 i = 0; ok && i < c->nGrids; i++) {
    if (fread(b, 1, sizeof b, f) != sizeof b) {
      ok = false;
      break;
    }
    GRIDDEF& g = c->grids[i];
    g.GridID = s_s32(b);
    g.GridMinX = s_s32(b + 4);
    g.GridMinY = s_s32(b + 8);
    g.GridMaxX = s_s32(b + 12);
    g.GridMaxY = s_s32(b + 16);
    g.GridWidth = s_s32(b + 20);
    g.GridHeight = s_s32(b + 24);
    g.nGridCol = s_s32(b + 28);
    g.nGridRow = s_s32(b + 32);
    // The double's bytes are stored lowest first, so b[43] goes in first as the highest.
    U64 bits = 0;
    for (int k = 7; k >= 0; k--) bits = bits << 8 | b[36 + k];
    memcpy(&g.MetersPerPixel, &bits, sizeof bits);
  }
  s_vClose();
  return ok;
}

// Tries the smallest res first and takes the first zoom whose A file exists. The index is a
// position in the grid table, so zoom 20 needs at least 13 definitions. The choice is final: if
// that grid is unusable, the card is refused without trying the next zoom.
bool s_bChooseZoom(Card* c) {
  static const struct {
    int zoom, index;
    double res;
  } kChoices[] = {{20, 12, 0.78125}, {40, 11, 1.5625}, {80, 10, 3.125}};
  for (const auto& k : kChoices) {
    char path[300];
    snprintf(path, sizeof path, "%s/zr%dA.bin", c->folder, k.zoom);
    if (!s_bFileExists(path)) continue;
    c->zoom = k.zoom;
    c->index = k.index;
    c->res = k.res;
    if (c->index >= c->nGrids || !s_bGridUsable(c->grids[c->index])) {
      log_me("[%d]%s: shoreline grid %d missing or empty: the card is refused", __LINE__, __func__, c->index);
      return false;
    }
    return true;
  }
  return false;
}

bool s_bLoadSymbols(Card* c) {
  char path[300];
  snprintf(path, sizeof path, "%s/%c%csymls2.bin", c->folder, c->setup.MapPrefix_SufFile_dek[0],
           c->setup.MapPrefix_SufFile_dek[1]);
  FILE* f = s_pOpen(path);
  if (f == nullptr) return false;
  U8 b[4];
  bool ok = fread(b, 1, 4, f) == 4;
  if (ok) {
    c->minsym = s_s16(b);
    c->maxsym = s_s16(b + 2);
    // Worked out in int, so the widest span, -32768 to 32767, gives 65536 and is refused instead
    // of wrapping.
    const S32 count = c->maxsym - c->minsym + 1;
    ok = count >= 1 && count < QSVSL_MAX_SYMBOLS;
    for (S32 i = 0; ok && i < count; i++) {
      ok = fread(b, 1, 4, f) == 4;
      c->sym[i][0] = s_s16(b);
      c->sym[i][1] = s_s16(b + 2);
    }
  }
  s_vClose();
  return ok;
}

// Palette index of the zero-depth symbol and of open water (-1 when absent).
void s_vPaletteValues(const U8* bmp, int* zero, int* water) {
  const QsvSLWrapper_Struct& w = QsvSLWrapper;
  *zero = *water = -1;
  for (int i = 0; i < 256; i++) {
    // The palette follows the 54 bytes of BMP headers, four bytes an entry, blue first.
    const U8* e = bmp + 54 + 4 * i;
    const int blue = e[0], green = e[1], red = e[2];
    // A blue of 254 or 255 marks an entry with a symbol number in green and red, offset by 32768:
    // green 128 and red 5 give 32773 - 32768 = 5. The range test must precede the SymDep lookup.
    // The first entry whose two depth values are both 0 wins.
    if (*zero < 0 && blue >= 254 && !(green == 255 && red == 255)) {
      const int sym = green * 256 + red - 32768;
      if (sym >= w.minsym && sym <= w.maxsym && w.SymDep[sym - w.minsym][0] == 0 && w.SymDep[sym - w.minsym][1] == 0)
        *zero = i;
    }
    if (*water < 0 && blue == 0xFB && green == 0x80 && red == 0) *water = i;
  }
}

// Classes of a decoded tile into pTileTemp (row 0 south): 1 zero depth, 2 water, 0 land, and
// 3 for land in the shore band or the tile margins.
void s_vClassify(int k) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  int zero = -1, water = -1;
  s_vPaletteValues(w.pTile, &zero, &water);
  U8* cls = w.pTileTemp;
  // 54 header bytes plus 256 x 4 palette bytes; the 65536 pixels after them bring the image to
  // 66614, QSVSL_TILE_DECODED.
  const U8* px = w.pTile + 1078;
  // An absent colour is -1, which no U8 pixel equals, so a tile with neither colour becomes all
  // land and yields margin points alone.
  for (int i = 0; i < 65536; i++) cls[i] = px[i] == zero ? 1 : px[i] == water ? 2 : 0;
  // Marks land within k pixels of zero depth. The marks are 3 and not 1, so they seed no further
  // marks and the band stays k wide although cls changes in place.
  for (int r = 0; r < 256; r++)
    for (int c = 0; c < 256; c++) {
      if (cls[r * 256 + c] != 1) continue;
      for (int rr = std::max(0, r - k); rr <= std::min(255, r + k); rr++)
        for (int cc = std::max(0, c - k); cc <= std::min(255, c + k); cc++)
          if (cls[rr * 256 + cc] == 0) cls[rr * 256 + cc] = 3;
    }
  // Goes inwards from an edge over at most k + 1 pixels, turning land into 3 until it meets
  // another class. Water or shore at the edge therefore stops it at once.
  const auto walk = [cls, k](int r, int c, int dr, int dc) {
    for (int s = 0; s <= k; s++, r += dr, c += dc) {
      U8& v = cls[r * 256 + c];
      if (v != 0) return;
      v = 3;
    }
  };
  for (int i = 0; i < 256; i++) {
    walk(0, i, 1, 0);
    walk(i, 0, 0, 1);
    walk(255, i, -1, 0);
    walk(i, 255, 0, -1);
  }
}

}  // namespace

// strPath must end in a slash, as the folder name is joined straight to it. A refused card leaves
// the loaded one in use, because nothing is copied before the last check.
BOOLEAN U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv(const char* strPath) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  Card& c = s_card;
  c = Card{};
  if (strPath == nullptr || snprintf(c.folder, sizeof c.folder, "%sShoalcft", strPath) >= static_cast<int>(sizeof c.folder))
    return FALSE;
  // The set-up comes first because the grid and symbol file names are built from its prefix.
  if (!s_bLoadSetup(&c)) return FALSE;
  // The prefix names card files: only letters and digits reach a path.
  if (!isalnum(static_cast<unsigned char>(c.setup.MapPrefix_SufFile_dek[0])) ||
      !isalnum(static_cast<unsigned char>(c.setup.MapPrefix_SufFile_dek[1]))) {
    log_me("[%d]%s: file prefix is not a name: the card is refused", __LINE__, __func__);
    return FALSE;
  }
  if (!s_bLoadGrids(&c) || !s_bChooseZoom(&c) || !s_bLoadSymbols(&c)) return FALSE;
  snprintf(w.strShoalcftPath, sizeof w.strShoalcftPath, "%s", c.folder);
  w.SetupData = c.setup;
  w.nUTMZoneHemisphere = c.hemisphere;
  memcpy(w.GridDefs, c.grids, sizeof w.GridDefs);
  w.nNumGrids = c.nGrids;
  memcpy(w.SymDep, c.sym, sizeof w.SymDep);
  w.minsym = c.minsym;
  w.maxsym = c.maxsym;
  w.s32ZoomSL = c.zoom;
  w.s32ZoomSLIndex = c.index;
  w.dResPixSL = c.res;
  // The old cell ids and sub-file bounds mean nothing in the new grid, so tiling must be prepared
  // again after a load.
  w.s32NumSLTiles = 0;
  w.NumIndexBounds = 0;
  w.nLengthTileDC = QSVSL_TILE_DECODED;
  // CardName may fill its 12 bytes without a terminator: the precision limits the read and the
  // 13th byte takes the end mark.
  char name[13];
  snprintf(name, sizeof name, "%.12s", c.setup.CardName);
  log_me("[%d]%s: ZR JQ card ok. %s,  m_nNumGrids: %d, Zoom: %d, Res: %f, minsym: %d, maxsym: %d, Nsym: %d \n",
         __LINE__, __func__, name, static_cast<int>(w.nNumGrids), static_cast<int>(w.s32ZoomSL), w.dResPixSL, w.minsym,
         w.maxsym, w.maxsym - w.minsym);
  w.bHasQsvZR = TRUE;
  return TRUE;
}

BOOLEAN U_QSVSLWRAPPER_bLoadCardOfSlot(S32 s32DeviceNum) {
  if (s32DeviceNum != 0 && s32DeviceNum != 1) return FALSE;
  char root[64];
  snprintf(root, sizeof root, "/mnt/mmc%d/", static_cast<int>(s32DeviceNum));
  char path[FS_NAME_SIZE + 128];
  snprintf(path, sizeof path, "%sShoalcft", root);
  // A Shoalcft folder in the root decides alone: if its card is refused, the other folders are not
  // tried.
  if ((FS_GetFileAttributes(path) & FS_ATTR_DIRECTORY) != 0 && FS_GetFileAttributes(path) != FS_ATTR_MISSING)
    return U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv(root);
  TOLVIN_DIR* dir = FS_OpenDir(root);
  if (dir == nullptr) return FALSE;
  BOOLEAN loaded = FALSE;
  char name[FS_NAME_SIZE];
  // A refused card does not end the search; it goes on to the next folder until one loads or the
  // entries run out.
  while (!loaded) {
    TOLVIN_DIRENT* e = FS_ReadDir(dir);
    if (e == nullptr) break;
    FS_DirEnt2Name(e, name);
    if ((e->attr & FS_ATTR_DIRECTORY) == 0 || strcasecmp(name, "shoalcft") == 0) continue;
    snprintf(path, sizeof path, "%s%s/Shoalcft", root, name);
    const U8 a = FS_GetFileAttributes(path);
    if (a == FS_ATTR_MISSING || (a & FS_ATTR_DIRECTORY) == 0) continue;
    snprintf(path, sizeof path, "%s%s/", root, name);
    loaded = U_QSVSLWRAPPER_bLoadZRNullmarkCardQsv(path);
  }
  FS_CloseDir(dir);
  return loaded;
}

BOOLEAN U_QSVSLWRAPPER_bNullmarkSLAviable(void) { return QsvSLWrapper.bHasQsvZR; }

// Clears just the flag; the card data and the tile list stay until a later load or tiling replaces
// them.
BOOLEAN U_QSVSLWRAPPER_bInvalidateZRNullmarkCard(void) {
  QsvSLWrapper.bHasQsvZR = FALSE;
  return TRUE;
}

// Before the first load nNumGrids is 0, so the index test returns FALSE. The box is stored even
// then. FALSE also means that no cell was covered or no sub-file bounds were read.
BOOLEAN U_QSVSLWRAPPER_bPrepareSLTiling(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  w.dLoadLatMin = dLatMin;
  w.dLoadLatMax = dLatMax;
  w.dLoadLongMin = dLongMin;
  w.dLoadLongMax = dLongMax;
  w.s32NumSLTiles = 0;
  w.NumIndexBounds = 0;
  if (w.s32ZoomSLIndex < 0 || w.s32ZoomSLIndex >= w.nNumGrids) return FALSE;
  const double corners[4][2] = {{dLatMin, dLongMin}, {dLatMax, dLongMin}, {dLatMin, dLongMax}, {dLatMax, dLongMax}};
  S32 xmn = 0, xmx = 0, ymn = 0, ymx = 0;
  // A latitude and longitude box is skewed in UTM, so the range is taken over all four corners,
  // each converted with the card's zone.
  for (int i = 0; i < 4; i++) {
    double northing = 0, easting = 0;
    char zone[8];
    LLtoUTM(kEllipsoidWgs84, corners[i][0], corners[i][1], &northing, &easting, static_cast<int>(w.SetupData.UTMZone),
            zone, w.nUTMZoneHemisphere);
    const S32 x = s_s32Trunc(easting), y = s_s32Trunc(northing);
    xmn = i == 0 ? x : std::min(xmn, x);
    xmx = i == 0 ? x : std::max(xmx, x);
    ymn = i == 0 ? y : std::min(ymn, y);
    ymx = i == 0 ? y : std::max(ymx, y);
  }
  w.shoreExtractGridBounds = MNMXCORL{xmn, ymn, xmx, ymx};
  const GRIDDEF& g = w.GridDefs[w.s32ZoomSLIndex];
  // The starts are inclusive, the ends exclusive. With GridMinX 500000 and GridWidth 200, eastings
  // 500450 to 500850 give 450 / 200 = 2 and 850 / 200 + 1 = 5: columns 2, 3 and 4.
  const S64 c0 = std::max<S64>(0, (static_cast<S64>(xmn) - g.GridMinX) / g.GridWidth);
  const S64 c1 = std::min<S64>(g.nGridCol, (static_cast<S64>(xmx) - g.GridMinX) / g.GridWidth + 1);
  const S64 r0 = std::max<S64>(0, (static_cast<S64>(ymn) - g.GridMinY) / g.GridHeight);
  const S64 r1 = std::min<S64>(g.nGridRow, (static_cast<S64>(ymx) - g.GridMinY) / g.GridHeight + 1);
  // Rows are taken upwards from GridMinY; once 64 cells are listed the rest of the box is left
  // out.
  for (S64 r = r0; r < r1 && w.s32NumSLTiles < QSVSL_MAX_CELLS; r++)
    for (S64 c = c0; c < c1 && w.s32NumSLTiles < QSVSL_MAX_CELLS; c++) {
      const S64 id = r * g.nGridCol + c;
      if (id <= 0x7FFFFFFF) w.s32CellIDArraySL[w.s32NumSLTiles++] = static_cast<S32>(id);
    }
  snprintf(w.strTempPath, sizeof w.strTempPath, "%.200s/%c%c%dX.bin", w.strShoalcftPath,
           w.SetupData.MapPrefix_SufFile_dek[0], w.SetupData.MapPrefix_SufFile_dek[1], static_cast<int>(w.s32ZoomSL));
  if (FILE* f = s_pOpen(w.strTempPath)) {
    U8 b[16];
    // Record n bounds the sub-file with letter 'A' + n, so the order must be kept. An incomplete
    // last record is ignored.
    while (w.NumIndexBounds < QSVSL_MAX_SUBFILES && fread(b, 1, sizeof b, f) == sizeof b)
      w.IndexBounds[w.NumIndexBounds++] = MNMXCORL{s_s32(b), s_s32(b + 4), s_s32(b + 8), s_s32(b + 12)};
    s_vClose();
  }
  return w.NumIndexBounds > 0 && w.s32NumSLTiles > 0 ? TRUE : FALSE;
}

// The header of an open sub-file of size bytes: the last 24 bytes when they are plausible, else
// the 24 before a 268-byte trailer.
static bool s_bSubFileHeader(FILE* f, long size, GRIDFILEHEADER* h) {
  // In a file of 10000 bytes the header is sought at 9976, then at 9708. The limit on
  // NumPerIndexRec also keeps the later index reads within their fixed block.
  for (long at : {size - 24, size - 24 - kTrailer}) {
    U8 b[24];
    if (at < 0 || !s_bReadAt(f, at, b, sizeof b)) continue;
    const GRIDFILEHEADER x{s_s32(b), s_s32(b + 4), s_s32(b + 8), s_s32(b + 12), s_s32(b + 16), s_s32(b + 20)};
    if (x.TileWidth == 256 && x.TileHeight == 256 && x.NumPerIndexRec >= 1 && x.NumPerIndexRec <= CL_MAX_PER_INDEX_REC &&
        x.NumIndexLevs >= 1 && x.NumIndexLevs <= CL_MAX_INDEX_LEVELS && x.FirstIndexLoc >= 0 && x.FirstIndexLoc < size) {
      *h = x;
      return true;
    }
  }
  return false;
}

// The cell's record in one open sub-file: its length in pTileCompressed, 0 when not there.
static S32 s_s32FindInSubFile(FILE* f, S32 nCellID) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  const U32 size32 = FS_GetFileSize(f);
  if (size32 == 0xFFFFFFFFu || size32 > 0x7FFFFFFFu) return 0;
  const long size = static_cast<long>(size32);
  GRIDFILEHEADER h{};
  if (!s_bSubFileHeader(f, size, &h)) return 0;
  long loc = h.FirstIndexLoc;
  U8 block[(CL_MAX_PER_INDEX_REC + 1) * 8];
  // A block holds pairs of cell id and offset, in ascending order of id. The last pair not above
  // nCellID is followed: with 10, 50 and 90, cell 60 takes the offset of 50. It leads to the next
  // level's block or, after the last level, to the first data record to scan.
  for (S32 level = 0; level < h.NumIndexLevs; level++) {
    const size_t n = static_cast<size_t>(h.NumPerIndexRec + 1) * 8;
    if (!s_bReadAt(f, loc, block, n)) return 0;
    if (nCellID < s_s32(block)) return 0;
    long next = -1;
    for (S32 i = 0; i < h.NumPerIndexRec; i++) {
      const S32 id = s_s32(block + 8 * i), at = s_s32(block + 8 * i + 4);
      // A negative offset ends the pairs in use.
      if (at < 0 || id > nCellID) break;
      next = at;
    }
    if (next < 0) return 0;
    loc = next;
  }
  // Records lie end to end: id, length, bytes. As negative lengths are refused, loc grows by at
  // least 8 each time and the scan ends at the match or at the end of the file.
  for (;;) {
    U8 rec[8];
    if (!s_bReadAt(f, loc, rec, sizeof rec)) return 0;
    const S32 id = s_s32(rec), length = s_s32(rec + 4);
    if (length < 0) return 0;
    if (id == nCellID) {
      if (length > QSVSL_TILE_BUFFER || loc + 8 + length > size) {
        log_me("[%d]%s: cell %d record of %d bytes does not fit: skipped", __LINE__, __func__, static_cast<int>(nCellID),
               static_cast<int>(length));
        return 0;
      }
      if (length > 0 && !s_bReadAt(f, loc + 8, w.pTileCompressed, static_cast<size_t>(length))) return 0;
      // An empty record returns 0 too, so the caller goes on to the next sub-file.
      w.nLengthTileC = length;
      return length;
    }
    loc += 8 + static_cast<long>(length);
    if (loc >= size) return 0;
  }
}

S32 U_QSVSLWRAPPER_s32GetQsvTile(S32 nCellID) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  if (w.s32ZoomSLIndex < 0 || w.s32ZoomSLIndex >= w.nNumGrids || nCellID < 0) return 0;
  const GRIDDEF& g = w.GridDefs[w.s32ZoomSLIndex];
  // Undoes the numbering of the tiling step: with 100 columns, cell 205 is row 2, column 5.
  const S64 col = nCellID % g.nGridCol, row = nCellID / g.nGridCol;
  const S64 x0 = g.GridMinX + col * g.GridWidth, x1 = x0 + g.GridWidth;
  const S64 y0 = g.GridMinY + row * g.GridHeight, y1 = y0 + g.GridHeight;
  for (S32 n = 0; n < w.NumIndexBounds; n++) {
    const MNMXCORL& b = w.IndexBounds[n];
    // Strict comparisons keep sub-files that merely touch the cell. Bounds may overlap, so a miss
    // moves on to the next.
    if (b.xmn > x1 || b.xmx < x0 || b.ymn > y1 || b.ymx < y0) continue;
    char path[300];
    snprintf(path, sizeof path, "%.255s/%c%c%d%c.bin", w.strShoalcftPath, w.SetupData.MapPrefix_SufFile_dek[0],
             w.SetupData.MapPrefix_SufFile_dek[1], static_cast<int>(w.s32ZoomSL), 'A' + static_cast<int>(n));
    FILE* f = s_pOpen(path);
    if (f == nullptr) continue;
    const S32 length = s_s32FindInSubFile(f, nCellID);
    s_vClose();
    if (length > 0) return length;
  }
  return 0;
}

// The four arrays run in parallel and are filled from s32AddIndex on; the result is the number of
// points added. A tile that cannot be found or unpacked is skipped and the others still count.
S32 U_QSVSLWRAPPER_s32GetSL(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT, S32 s32AddIndex,
                            S32 s32AddBufferSize) {
  QsvSLWrapper_Struct& w = QsvSLWrapper;
  if (s32AddIndex < 0 || s32AddIndex >= s32AddBufferSize || w.s32ZoomSLIndex < 0 || w.s32ZoomSLIndex >= w.nNumGrids)
    return 0;
  // One less than the free places, because n is tested after it is raised: size 10 and index 8
  // give 1, so two points are written before n = 2 stops the run.
  const S32 room = s32AddBufferSize - s32AddIndex - 1;
  const int k = w.s32ZoomSL == 20 ? 1 : w.s32ZoomSL == 40 ? 2 : 3;
  const GRIDDEF& g = w.GridDefs[w.s32ZoomSLIndex];
  S32 n = 0;
  for (S32 t = 0; t < w.s32NumSLTiles; t++) {
    const S32 id = w.s32CellIDArraySL[t];
    const S32 length = U_QSVSLWRAPPER_s32GetQsvTile(id);
    if (length <= 0) continue;
    // LZO must be initialised before its first use; after a failure the next tile tries again.
    if (!s_bLzoReady) s_bLzoReady = lzo_init() == LZO_E_OK;
    if (!s_bLzoReady) continue;
    lzo_uint out = QSVSL_TILE_DECODED;
    // pTileTemp holds the LZO output here and the class map later. s_vClassify may overwrite it
    // because the image has been expanded into pTile by then.
    if (lzo1x_decompress_safe(w.pTileCompressed, static_cast<lzo_uint>(length), w.pTileTemp, &out, nullptr) != LZO_E_OK ||
        out == 0)
      continue;
    // A tile must decode to the whole image: a shorter one would leave the last tile's bytes.
    const int decoded = DeCompressByteArray(w.pTileTemp, static_cast<int>(out), w.pTile, QSVSL_TILE_DECODED);
    if (decoded != QSVSL_TILE_DECODED) {
      log_me("[%d]%s: cell %d decodes to %d bytes: skipped", __LINE__, __func__, static_cast<int>(id), decoded);
      continue;
    }
    const S64 col = id % g.nGridCol, row = id / g.nGridCol;
    const double x0 = static_cast<double>(g.GridMinX + col * g.GridWidth), x1 = x0 + g.GridWidth;
    const double y0 = static_cast<double>(g.GridMinY + row * g.GridHeight), y1 = y0 + g.GridHeight;
    const int zone = static_cast<int>(w.SetupData.UTMZone);
    double lat[4], lon[4];  // NW, NE, SE, SW
    const double xs[4] = {x0, x1, x1, x0}, ys[4] = {y1, y1, y0, y0};
    for (int i = 0; i < 4; i++) UTMtoLL(kEllipsoidWgs84, ys[i], xs[i], zone, w.nUTMZoneHemisphere, &lat[i], &lon[i]);
    // Mean step per pixel, X eastwards and Y southwards: each sum holds two edge differences of
    // 256 pixels, hence 512.
    const double kLatX = (lat[1] + lat[2] - lat[0] - lat[3]) / 512, kLatY = (lat[3] + lat[2] - lat[0] - lat[1]) / 512;
    const double kLongX = (lon[1] + lon[2] - lon[0] - lon[3]) / 512, kLongY = (lon[3] + lon[2] - lon[0] - lon[1]) / 512;
    // Steps back 127.5 pixels both ways from the tile's centre, so c = 0, ky = 0 is the middle of
    // the north-west pixel.
    const double dLatM = (lat[0] + lat[1] + lat[2] + lat[3]) / 4 - 127.5 * (kLatX + kLatY);
    const double dLongM = (lon[0] + lon[1] + lon[2] + lon[3]) / 4 - 127.5 * (kLongX + kLongY);
    s_vClassify(k);
    for (int r = 0; r < 256; r++)
      for (int c = 0; c < 256; c++) {
        const U8 v = w.pTileTemp[r * 256 + c];
        if (v != 1 && v != 3) continue;
        // Bitmap rows start in the south but the Y step counts from the north, so r = 0 becomes
        // 255.
        const int ky = 255 - r;
        const double la = dLatM + c * kLatX + ky * kLatY, lo = dLongM + c * kLongX + ky * kLongY;
        // Cells reach beyond the load box, so their outer points are dropped here.
        if (la < w.dLoadLatMin || la > w.dLoadLatMax || lo < w.dLoadLongMin || lo > w.dLoadLongMax) continue;
        pdAddLat[s32AddIndex + n] = la;
        pdAddLong[s32AddIndex + n] = lo;
        pfAddDpt[s32AddIndex + n] = 0.0f;
        pfAddBT[s32AddIndex + n] = -1.0f;
        n++;
        if (n > room) {
          log_me("[%d]%s:max no points reached! exiting! \n", __LINE__, __func__);
          return n;
        }
      }
  }
  return n;
}
