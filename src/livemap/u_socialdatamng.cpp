// The community data manager (see u_socialdatamng.h).
#include "livemap/u_socialdatamng.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_aes.h"
#include "core/service/log_me.h"
#include "core/store/fs_utils.h"
#include "livemap/u_socialdata_intake.h"

// Holds the state of one card's community tiles and serves the scan, the loading of depth points
// and the drawing of tile borders. A scan runs the archive intake and then builds a sorted key
// list, which the border walk searches. Loading does not consult that list:
// U_SOCIALDATAMNG_s32EnumerateTiles sets a range and U_SOCIALDATAMNG_bLoadNextTileFile tries one
// file per call, after U_SOCIALDATAMNG_bHasZRSocialData has prepared the key schedule. For
// borders, U_SOCIALDATAMNG_bDisplayChartTiles picks the zoom,
// U_SOCIALDATAMNG_s32EnumerateChartTiles sets the range and U_SOCIALDATAMNG_u32GetNextChartTile
// steps through it. The two walks keep separate positions in SocialDataMng.
SocialDataMng_Struct SocialDataMng = {};

namespace {

U32 s_au32SocialDataDecryptRkey[U_AES_MAX_SCHEDULE_WORDS] = {};
// Stays 0 until s_vPrepareKey has run; the loader takes 0 as no key and skips the payload.
int s_nRounds = 0;
// A file variable because bsearch hands its comparison function no further argument: the look-up
// sets it just before the search.
U32 nSocialQKeyMask = 0xFFFFFFFFu;
// The inventory is scanned by the live-charting task while the chart's tile-border walk looks
// tiles up in it on the view task: the inventory (its keys, count and flag) and the look-up's key
// mask are read and written under this lock. A scan reads the folder first and only then swaps
// the new inventory in.
std::mutex s_InventoryLock;

constexpr double kInv180 = 0.005555555555555556;
constexpr double kInv2Pi = 0.15915494309189535;
constexpr double kDeg2Rad = 0.017453292519943295;
// 1/65535, so that the 16-bit values 0 and 65535 fall exactly on the two edges of a tile.
constexpr double kSampleStep = 1.5259021896696422e-05;

U32 s_u32Le(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

// ln((1 + sin φ) / (1 - sin φ)) of a latitude in degrees.
double s_dMercator(double dLat) {
  // The logarithm is twice the Mercator ordinate, hence the factor 1/(2π) at the callers. At a
  // pole it becomes infinite, which s_s32Tile turns into an edge.
  const double s = sin(dLat * kDeg2Rad);
  return log((1.0 + s) / (1.0 - s));
}

// A tile coordinate held inside the world of a zoom (poles, far boxes and NaN give an edge).
S32 s_s32Tile(double v, S32 s32Tiles) {
  // Only NaN differs from itself; it must be caught here because clamp would pass it on to the
  // integer conversion.
  if (!(v == v)) return 0;
  return static_cast<S32>(std::clamp(v, 0.0, static_cast<double>(s32Tiles)));
}

// The tile range of a box at a zoom (lower-right exclusive).
void s_vRange(double dLatMin, double dLatMax, double dLongMin, double dLongMax, int zoom, S32* x0, S32* y0, S32* x1,
              S32* y1) {
  // Half the number of tiles across the world. At zoom 15 it is 16384, so longitudes 10 to 10.02
  // give 17294.2 and 17296.04, that is columns 17294 to 17296 with 17297 as the exclusive end.
  // Rows count from north to south, so the highest latitude gives the first row.
  const double half = ldexp(1.0, zoom - 1);
  const S32 tiles = static_cast<S32>(2 * half);
  *x0 = s_s32Tile(trunc((1.0 + dLongMin * kInv180) * half), tiles);
  *y0 = s_s32Tile(trunc((1.0 - s_dMercator(dLatMax) * kInv2Pi) * half), tiles);
  *x1 = s_s32Tile(trunc((1.0 + dLongMax * kInv180) * half), tiles) + 1;
  *y1 = s_s32Tile(trunc((1.0 - s_dMercator(dLatMin) * kInv2Pi) * half), tiles) + 1;
}

S32 s_s32Product(S32 a, S32 b) {
  // An inverted box counts as no tiles, which ends the walks at their first step.
  if (a <= 0 || b <= 0) return 0;
  return static_cast<S32>(std::min<S64>(static_cast<S64>(a) * b, 0x7FFFFFFF));
}

// The tile key, assembled in a local buffer; only the schedule is kept.
void s_vPrepareKey(void) {
  const U32 pieces[8] = {0xD7BF1AD4u, 0x723698A9u, 0xCABF30B7u, 0xA8DDE558u,
                         0x850A9FE8u, 0x668587FFu, 0x9A3D39E7u, 0x9950F7A2u};
  U8 key[32];
  // Each word is laid out high byte first, whatever the byte order of the host.
  for (int i = 0; i < 8; i++)
    for (int b = 0; b < 4; b++) key[4 * i + b] = static_cast<U8>(pieces[i] >> (24 - 8 * b));
  s_nRounds = U_AES_nSetupDecrypt(s_au32SocialDataDecryptRkey, key, 256);
  memset(key, 0, sizeof key);
}

BOOLEAN s_bEndsZrs(const char* name, size_t len) {
  return len >= 3 && tolower(static_cast<unsigned char>(name[len - 3])) == 'z' &&
         tolower(static_cast<unsigned char>(name[len - 2])) == 'r' &&
         tolower(static_cast<unsigned char>(name[len - 1])) == 's';
}

}  // namespace

void U_SOCIALDATAMNG_vSetCardPaths(S32 s32DeviceNum) {
  SocialDataMng_Struct& m = SocialDataMng;
  if (s32DeviceNum == 0 || s32DeviceNum == 1) {
    const int d = static_cast<int>(s32DeviceNum);
    snprintf(m.cBasePath, sizeof m.cBasePath, "/mnt/mmc%d/zrsocial/", d);
    snprintf(m.cRootPath, sizeof m.cRootPath, "/mnt/mmc%d/", d);
    snprintf(m.cZrPath, sizeof m.cZrPath, "/mnt/mmc%d/zrdata/", d);
  } else {
    // An empty cBasePath is what the intake, the scan and U_SOCIALDATAMNG_bHasZRSocialData take as
    // no card.
    m.cBasePath[0] = m.cRootPath[0] = m.cZrPath[0] = '\0';
  }
}

S32 U_SOCIALDATAMNG_s32VerifyZrsZip(const char* s) {
  // The length is checked first because fixed positions are read below. Characters 5 to 9 are
  // free: "zrs00001.zip" passes, and so would any other five characters there.
  if (s == nullptr || strlen(s) != 12) return 0;
  const auto lower = [s](int i) { return tolower(static_cast<unsigned char>(s[i])); };
  return lower(0) == 'z' && lower(1) == 'r' && lower(2) == 's' && isdigit(static_cast<unsigned char>(s[3])) &&
                 lower(9) == 'z' && lower(10) == 'i' && lower(11) == 'p'
             ? 1
             : 0;
}

U32 U_SOCIALDATAMNG_u32TileNameKey(const char* strName) {
  SocialDataMng_Struct& m = SocialDataMng;
  const size_t len = strlen(strName);
  if (len < 12) return 0;
  // Takes the 8 characters before the 4-character ending and ignores any prefix: "438E2A10.zrs"
  // gives 0x438E2A10, column 0x438E and row 0x2A10. The shared cHexKey is the work buffer, so two
  // tasks must not call this at once.
  memcpy(m.cHexKey, strName + len - 12, 8);
  m.cHexKey[8] = '\0';
  return static_cast<U32>(strtoul(m.cHexKey, nullptr, 16));
}

U32 U_SOCIALDATAMNG_u32XY2QK(U32 u32Key) {
  const U32 x = u32Key >> 16, y = u32Key & 0xFFFFu;
  U32 qk = 0;
  // Interleaves the bits, x on the odd and y on the even places: x = 3, y = 1 gives binary 1011 =
  // 11. Tiles under one parent thus get consecutive keys, and dropping two low bits leads one zoom
  // level up.
  for (int i = 15; i >= 0; i--) {
    qk |= ((x >> i) & 1u) << (2 * i + 1);
    qk |= ((y >> i) & 1u) << (2 * i);
  }
  return qk;
}

// Plain comparisons: a difference of two quadkeys does not fit an int (tiles east of
// Greenwich set bit 31), so it would sort and search in a wrong order.
int U_SOCIALDATAMNG_u32SortFun(const void* a, const void* b) {
  const U32 x = *static_cast<const U32*>(a), y = *static_cast<const U32*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int U_SOCIALDATAMNG_u32CompFun(const void* a, const void* b) {
  const U32 key = *static_cast<const U32*>(a), entry = *static_cast<const U32*>(b);
  // Only the entry is masked, as the look-up passes a key whose low bits are already zero. With
  // mask ~3, key 8 matches entries 8 to 11; these stand side by side in the sorted list, so the
  // binary search stays valid.
  if (key == (entry & nSocialQKeyMask)) return 0;
  return key < entry ? -1 : 1;
}

S32 U_SOCIALDATAMNG_s32ClearSocialData(void) {
  std::lock_guard<std::mutex> lock(s_InventoryLock);
  // The flag and count are enough to hide the old keys, which stay in the array until the next
  // scan overwrites them.
  SocialDataMng.bHasInventory = FALSE;
  SocialDataMng.u32InventoryEntries = 0;
  return 0;
}

BOOLEAN U_SOCIALDATAMNG_bHasSocialData(void) {
  std::lock_guard<std::mutex> lock(s_InventoryLock);
  return SocialDataMng.bHasInventory && SocialDataMng.u32InventoryEntries > 0 ? TRUE : FALSE;
}

S32 U_SOCIALDATAMNG_s32ScanSocialData(void) {
  SocialDataMng_Struct& m = SocialDataMng;
  // Runs first so that tiles unpacked just now are already part of this inventory.
  U_SOCIALDATAMNG_vProcessZipFiles();
  TOLVIN_DIR* dir = m.cBasePath[0] != '\0' ? FS_OpenDir(m.cBasePath) : nullptr;
  if (dir == nullptr) {
    {
      std::lock_guard<std::mutex> lock(s_InventoryLock);
      m.u32InventoryEntries = 0;
      // A missing folder still counts as a finished scan; U_SOCIALDATAMNG_bHasSocialData answers
      // FALSE because the count is 0.
      m.bHasInventory = TRUE;
    }
    log_me("[%d]%s: scan, no social data", __LINE__, __func__);
    return 0;
  }
  std::vector<U32> keys;
  char name[FS_NAME_SIZE];
  U32 seen = 0;
  while (TOLVIN_DIRENT* e = FS_ReadDir(dir)) {
    FS_DirEnt2Name(e, name);
    const size_t len = strlen(name);
    if (len < 5 || len > 128 || !s_bEndsZrs(name, len)) continue;
    seen++;
    // Beyond the limit tiles are still counted but no longer kept, so the two numbers in the log
    // differ when the inventory is full. The limit also keeps the copy below inside
    // u32InventoryQK.
    if (keys.size() < SOCIALDATAMNG_MAX_INVENTORY)
      keys.push_back(U_SOCIALDATAMNG_u32XY2QK(U_SOCIALDATAMNG_u32TileNameKey(name)));
  }
  FS_CloseDir(dir);
  // The look-up's binary search needs this order. Sorting before the lock is taken leaves the
  // border walk waiting for the copy only.
  if (keys.size() >= 2) qsort(keys.data(), keys.size(), sizeof(U32), U_SOCIALDATAMNG_u32SortFun);
  const U32 entries = static_cast<U32>(keys.size());
  {
    std::lock_guard<std::mutex> lock(s_InventoryLock);
    if (entries > 0) memcpy(m.u32InventoryQK, keys.data(), entries * sizeof(U32));
    m.u32InventoryEntries = entries;
    m.bHasInventory = TRUE;
  }
  log_me("[%d]%s: social tiles %u, inventory %u", __LINE__, __func__, static_cast<unsigned>(seen),
         static_cast<unsigned>(entries));
  return static_cast<S32>(entries);
}

BOOLEAN U_SOCIALDATAMNG_bHasZRSocialData(void) {
  SocialDataMng_Struct& m = SocialDataMng;
  TOLVIN_DIR* dir = m.cBasePath[0] != '\0' ? FS_OpenDir(m.cBasePath) : nullptr;
  if (dir == nullptr) {
    log_me("[%d]%s: no social data", __LINE__, __func__);
    return FALSE;
  }
  log_me("[%d]%s: has social data", __LINE__, __func__);
  FS_CloseDir(dir);
  // The schedule is derived nowhere else, so this call has to come before tiles are loaded.
  s_vPrepareKey();
  return TRUE;
}

S32 U_SOCIALDATAMNG_s32EnumerateTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  SocialDataMng_Struct& m = SocialDataMng;
  s_vRange(dLatMin, dLatMax, dLongMin, dLongMax, 15, &m.s32TileX_UL, &m.s32TileY_UL, &m.s32TileX_LR, &m.s32TileY_LR);
  m.s32SplitX = m.s32TileX_LR - m.s32TileX_UL;
  m.s32SplitY = m.s32TileY_LR - m.s32TileY_UL;
  m.s32TilesThisArea = s_s32Product(m.s32SplitX, m.s32SplitY);
  m.s32NextTile = 0;
  // The box is kept because tiles at the rim reach beyond it; s_vReadPayload drops their samples
  // that lie outside.
  m.dLoadLatMin = dLatMin;
  m.dLoadLatMax = dLatMax;
  m.dLoadLongMin = dLongMin;
  m.dLoadLongMax = dLongMax;
  m.bUseSocialData = TRUE;
  log_me("[%d]%s: num social tiles: %d, x=%d-%d, y=%d-%d", __LINE__, __func__, static_cast<int>(m.s32TilesThisArea),
         static_cast<int>(m.s32TileX_UL), static_cast<int>(m.s32TileX_LR), static_cast<int>(m.s32TileY_UL),
         static_cast<int>(m.s32TileY_LR));
  return m.s32TilesThisArea;
}

// Inverse of the Mercator projection: b undoes the logarithm of s_dMercator and (b - 1) / (b + 1)
// is the sine of the latitude. At zoom 1, tile (1, 1) gives b = 1 and thus latitude 0, longitude
// 0.
void U_SOCIALDATAMNG_XY2LatLong(double* dLat, double* dLong, int zoom, double x, double y) {
  const double a = ldexp(1.0, 1 - zoom);
  *dLong = (a * x - 1.0) * 180.0;
  const double b = exp((1.0 - a * y) * 6.283185307179586);
  *dLat = asin((b - 1.0) / (b + 1.0)) * 57.29577951308232;
}

// Returns fractions of a tile and does not clamp: latitude 0, longitude 0 at zoom 15 gives 16384,
// 16384.
void U_SOCIALDATAMNG_LatLong2XY(double dLat, double dLong, int zoom, double* x, double* y) {
  *x = (dLong + 180.0) / 360.0 * ldexp(1.0, zoom);
  *y = (1.0 - s_dMercator(dLat) * kInv2Pi) * ldexp(1.0, zoom - 1);
}

// Reads the open tile: CBC chain over 1200-byte chunks, the header in the first chunk, the
// samples inside the load box appended while there is room.
static void s_vReadPayload(FILE* f, int x, int y, double* pdLat, double* pdLong, float* pfDpt, float* pfBT,
                           S32* ps32Index, S32 s32Size) {
  SocialDataMng_Struct& m = SocialDataMng;
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, x, y);
  // The north-west corner of the diagonal neighbour is this tile's south-east corner.
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, x + 1, y + 1);
  // Each tile starts its own chain; without the reset the last block of the previous tile would
  // spoil the first block of this one.
  memset(m.u8IVBufferA, 0, sizeof m.u8IVBufferA);
  BOOLEAN first = TRUE, full = FALSE;
  U32 remaining = 0;
  float scale = 0;
  S32 used = 0, chunks = 0;
  for (;;) {
    const size_t got = fread(m.u8DecryptBuffer, 1, sizeof m.u8DecryptBuffer, f);
    if (got == 0) break;
    chunks++;
    const size_t blocks = got / 16;
    for (size_t b = 0; b < blocks; b++) {
      U8* p = m.u8DecryptBuffer + 16 * b;
      // The block is decrypted in place, but the next block needs its encrypted form for the XOR,
      // so that is saved first. The chain runs on from chunk to chunk.
      memcpy(m.u8IVBufferB, p, 16);
      U_AES_vDecrypt(s_au32SocialDataDecryptRkey, s_nRounds, p, p);
      for (int i = 0; i < 16; i++) p[i] ^= m.u8IVBufferA[i];
      memcpy(m.u8IVBufferA, m.u8IVBufferB, 16);
    }
    // A sample takes 6 bytes. A full chunk of 1200 bytes is 75 cipher blocks and 200 samples, so
    // neither is split between two chunks.
    S32 samples = static_cast<S32>(blocks * 16 / 6), at = 0;
    if (first) {
      first = FALSE;
      // The header fills 24 bytes, the room of four samples: the sample count is at byte 16 and
      // the scale at byte 20. The first chunk therefore holds at most 196 samples.
      if (samples < 4) break;
      remaining = s_u32Le(m.u8DecryptBuffer + 16);
      const U32 bits = s_u32Le(m.u8DecryptBuffer + 20);
      memcpy(&scale, &bits, sizeof scale);
      at = 4;
    }
    // remaining counts down for samples outside the box too, because continue still runs the
    // loop's step.
    for (; at < samples && remaining > 0; at++, remaining--) {
      const U8* s = m.u8DecryptBuffer + 6 * at;
      const U16 u16Lat = static_cast<U16>(s[0] | s[1] << 8), u16Long = static_cast<U16>(s[2] | s[3] << 8);
      const S16 s16Dpt = static_cast<S16>(s[4] | s[5] << 8);
      const double lat = south + (north - south) * (u16Lat * kSampleStep);
      const double lon = west + (east - west) * (u16Long * kSampleStep);
      const float depth = scale * static_cast<float>(s16Dpt);
      // The scale comes unchecked from the file and may be NaN or infinite, so the product is
      // tested.
      if (!std::isfinite(depth) || lat < m.dLoadLatMin || lat > m.dLoadLatMax || lon < m.dLoadLongMin ||
          lon > m.dLoadLongMax)
        continue;
      // Tested after the box, so a full buffer ends the tile only when a sample would really have
      // to be stored.
      if (*ps32Index >= s32Size) {
        log_me("[%d]%s: loading social data, buffer ran out of space, addindex = %d\n", __LINE__, __func__,
               static_cast<int>(*ps32Index));
        full = TRUE;
        break;
      }
      pdLat[*ps32Index] = lat;
      pdLong[*ps32Index] = lon;
      pfDpt[*ps32Index] = depth;
      pfBT[*ps32Index] = -1.0f;
      (*ps32Index)++;
      used++;
    }
    if (full || got < sizeof m.u8DecryptBuffer) break;
  }
  log_me("[%d]%s: ...read payload, %d / %d, %d", __LINE__, __func__, static_cast<int>(used),
         static_cast<int>(remaining), static_cast<int>(chunks));
  log_me("[%d]%s: box %.6f %.6f %.6f %.6f", __LINE__, __func__, south, north, west, east);
}

BOOLEAN U_SOCIALDATAMNG_bLoadNextTileFile(double* pdAddLat, double* pdAddLong, float* pfAddDpt, float* pfAddBT,
                                          S32* ps32AddIndex, S32 s32AddBufferSize) {
  SocialDataMng_Struct& m = SocialDataMng;
  if (m.s32SplitX <= 0 || m.s32NextTile < 0 || m.s32NextTile >= m.s32TilesThisArea) return FALSE;
  // A negative start index is treated as 0, so that it never reaches the arrays.
  S32 index = *ps32AddIndex < 0 ? 0 : *ps32AddIndex;
  const S32 n = m.s32NextTile;
  // Goes row by row from the north-west: with 3 columns, n = 7 is column 1, row 2 of the range.
  const int x = static_cast<int>(m.s32TileX_UL + n % m.s32SplitX), y = static_cast<int>(m.s32TileY_UL + n / m.s32SplitX);
  // The path is cut at 230 characters so that 8 hex digits, the ending and the terminator still
  // fit into 256 bytes.
  snprintf(m.cLoadTilePath, sizeof m.cLoadTilePath, "%.230s%04X%04X.zrs", m.cBasePath, static_cast<unsigned>(x),
           static_cast<unsigned>(y));
  log_me("[%d]%s: cLoadTilePath %s, %d, %d", __LINE__, __func__, m.cLoadTilePath, x, y);
  if (m.fpLoadTileFile != nullptr) fclose(m.fpLoadTileFile);
  m.fpLoadTileFile = HOSTFS_fopen(m.cLoadTilePath, "rb");
  if (m.fpLoadTileFile == nullptr) {
    log_me("[%d]%s: file does not exist", __LINE__, __func__);
  } else {
    // Eight unencrypted bytes precede the payload. Only the first four, the version, are
    // evaluated, but all eight must be read so that the payload reader starts at the right place.
    U8 head[8];
    const size_t got = fread(head, 1, sizeof head, m.fpLoadTileFile);
    if (got < 4) {
      log_me("[%d]%s: file opened, got no data", __LINE__, __func__);
    } else if (s_u32Le(head) != SOCIALDATAMNG_TILE_VERSION || got < 8) {
      log_me("[%d]%s: tile version %u skipped", __LINE__, __func__, static_cast<unsigned>(s_u32Le(head)));
    } else if (s_nRounds == 0) {
      log_me("[%d]%s: no tile key", __LINE__, __func__);
    } else {
      s_vReadPayload(m.fpLoadTileFile, x, y, pdAddLat, pdAddLong, pfAddDpt, pfAddBT, &index, s32AddBufferSize);
    }
    fclose(m.fpLoadTileFile);
    m.fpLoadTileFile = nullptr;
  }
  *ps32AddIndex = index;
  // Advances for a missing or skipped tile as well, so one bad file does not stop the load.
  m.s32NextTile++;
  // FALSE also comes back with the last tile, so the caller must still use the points this call
  // appended.
  return m.s32NextTile < m.s32TilesThisArea ? TRUE : FALSE;
}

BOOLEAN U_SOCIALDATAMNG_bInventoryLookUpQK(U32 kx, U32 ky, U32 nShift) {
  SocialDataMng_Struct& m = SocialDataMng;
  std::lock_guard<std::mutex> lock(s_InventoryLock);
  if (!m.bHasInventory || m.u32InventoryEntries == 0 || nShift > 15) return FALSE;
  // Scales the tile to its north-western descendant at zoom 15: with nShift 2, column 5 becomes
  // 20. The 2 * nShift low bits of the key are then zero, as the masked comparison requires.
  const U32 key = U_SOCIALDATAMNG_u32XY2QK(((kx << nShift) & 0xFFFFu) << 16 | ((ky << nShift) & 0xFFFFu));
  nSocialQKeyMask = 2 * nShift >= 32 ? 0 : 0xFFFFFFFFu << (2 * nShift);
  return bsearch(&key, m.u32InventoryQK, m.u32InventoryEntries, sizeof(U32), U_SOCIALDATAMNG_u32CompFun) != nullptr
             ? TRUE
             : FALSE;
}

BOOLEAN U_SOCIALDATAMNG_bDisplayChartTiles(S32 nPixelsPerMMM) {
  SocialDataMng_Struct& m = SocialDataMng;
  if (!m.bDisplaySocialFrames || nPixelsPerMMM <= 0) return FALSE;
  // Metres per pixel: 20000 pixels give 52.4, which selects zoom 14 below. Each doubling of the
  // scale lowers the zoom by one, down to 12, so tiles keep a similar size on the screen.
  const double mpp = 1048576.0 / nPixelsPerMMM;
  if (mpp < 3) return FALSE;
  m.s32ChartEnumZoom = mpp < 40 ? 15 : mpp < 80 ? 14 : mpp < 160 ? 13 : 12;
  return TRUE;
}

S32 U_SOCIALDATAMNG_s32EnumerateChartTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  SocialDataMng_Struct& m = SocialDataMng;
  // Covers a call without a chosen zoom and keeps the shift 15 - zoom between 0 and 14.
  if (m.s32ChartEnumZoom < 1 || m.s32ChartEnumZoom > 15) m.s32ChartEnumZoom = 15;
  s_vRange(dLatMin, dLatMax, dLongMin, dLongMax, m.s32ChartEnumZoom, &m.s32ChartTileX_UL, &m.s32ChartTileY_UL,
           &m.s32ChartTileX_LR, &m.s32ChartTileY_LR);
  m.s32ChartSplitX = m.s32ChartTileX_LR - m.s32ChartTileX_UL;
  m.s32ChartSplitY = m.s32ChartTileY_LR - m.s32ChartTileY_UL;
  m.s32ChartTilesThisArea = s_s32Product(m.s32ChartSplitX, m.s32ChartSplitY);
  m.s32ChartNextTile = 0;
  m.bHadPreviousTile = FALSE;
  return m.s32ChartTilesThisArea;
}

U32 U_SOCIALDATAMNG_u32GetNextChartTile(double* pdLatMin, double* pdLatMax, double* pdLongMin, double* pdLongMax) {
  SocialDataMng_Struct& m = SocialDataMng;
  // Bit 1 alone means the end without a tile. The four outputs are written only when bit 2 is set.
  if (m.s32ChartSplitX <= 0 || m.s32ChartNextTile >= m.s32ChartTilesThisArea) return 1;
  const S32 n = m.s32ChartNextTile++;
  const U32 last = m.s32ChartNextTile >= m.s32ChartTilesThisArea ? 1u : 0u;
  const S32 col = n % m.s32ChartSplitX, row = n / m.s32ChartSplitX;
  const U32 x = static_cast<U32>(m.s32ChartTileX_UL + col), y = static_cast<U32>(m.s32ChartTileY_UL + row);
  const U32 shift = static_cast<U32>(15 - m.s32ChartEnumZoom);
  if (!U_SOCIALDATAMNG_bInventoryLookUpQK(x, y, shift)) {
    m.bHadPreviousTile = FALSE;
    return last;
  }
  // 14 is all edges, 10 leaves out the left one, which the neighbour just returned has drawn as
  // its right edge. In column 0 the previous tile belongs to the row above, so it does not count.
  U32 msg = col != 0 && m.bHadPreviousTile ? 10u : 14u;
  m.bHadPreviousTile = TRUE;
  // The tile above has drawn this line as its bottom edge. In row 0 that tile is outside the walk,
  // so the top edge stays.
  if (row != 0 && U_SOCIALDATAMNG_bInventoryLookUpQK(x, y - 1, shift)) msg &= ~8u;
  const int zoom = static_cast<int>(m.s32ChartEnumZoom);
  U_SOCIALDATAMNG_XY2LatLong(pdLatMax, pdLongMin, zoom, x, y);
  U_SOCIALDATAMNG_XY2LatLong(pdLatMin, pdLongMax, zoom, x + 1.0, y + 1.0);
  // The last tile of a walk with neighbours to the left and above returns 2 + 1 = 3.
  return msg + last;
}
