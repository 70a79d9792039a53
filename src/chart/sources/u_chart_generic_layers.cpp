// The chart-select layer list.
#include "chart/sources/u_chart_generic_layers.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "core/service/h_memory.h"
#include "core/service/log_me.h"
#include "nav/task/t_nav_services.h"
#include "gfx/text/u_wstring.h"

namespace {

// ---- The layer-type table, built from its ranges at compile time --------------------------

struct TABLE_BUILDER {
  // n is both the next row to fill and, at the end, the row count that the static_assert compares
  // with the array size.
  std::array<LAYER_TYPE_ROW, LAYER_TYPE_ROWS> rows{};
  U32 n = 0;

  // Writes a, the number in decimal and b; number 0 writes no digits. Digits come out lowest first
  // and are copied back reversed: 1940 is collected as "0491" and stored as "1940". There is no
  // bounds check because the table is built in a constant expression, where a write past an array
  // stops the compilation.
  static constexpr void put(char* dest, const char* a, U32 number, const char* b) {
    U32 k = 0;
    for (U32 i = 0; a[i] != '\0'; i++) dest[k++] = a[i];
    if (number != 0) {
      char digits[8] = {};
      U32 d = 0;
      for (U32 v = number; v != 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
      while (d > 0) dest[k++] = digits[--d];
    }
    for (U32 i = 0; b[i] != '\0'; i++) dest[k++] = b[i];
    dest[k] = '\0';
  }
  constexpr void row(const char* key, const char* descriptor) {
    put(rows[n].cKey, key, 0, "");
    put(rows[n].cDescriptor, descriptor, 0, "");
    n++;
  }
  // key first..last, descriptor "<text> (<number>)"
  constexpr void range(const char* key, const char* descriptor, U32 first, U32 last) {
    // Both ends are included: "ZR" with 1 to 3 gives the keys "ZR1" to "ZR3" and the descriptors
    // "Soundmesh (1)" to "Soundmesh (3)".
    for (U32 v = first; v <= last; v++) {
      put(rows[n].cKey, key, v, "");
      char head[LAYER_TYPE_TEXT] = {};
      // put takes one text before the number, so descriptor and " (" are joined first.
      put(head, descriptor, 0, " (");
      put(rows[n].cDescriptor, head, v, ")");
      n++;
    }
  }
};

// Lookups match whole keys, so a key must occur once: a second row with it would never be reached.
// A row added or removed here must be matched in LAYER_TYPE_ROWS.
constexpr TABLE_BUILDER s_build(void) {
  TABLE_BUILDER t;
  t.row("2D", "2D Map");
  t.row("3D", "3D Map");
  t.row("ZR", "Soundmesh");
  t.range("ZR", "Soundmesh", 1, 3);
  t.row("AER", "Aerial");
  t.range("AER", "Aerial", 1940, 2050);
  t.row("AUX", "Aux");
  t.range("AUX", "Aux", 1, 3);
  t.row("ATV TRAIL", "ATV Trails");
  t.row("BT", "Bottom Hardness");
  t.range("BT", "Bottom Hardness", 1, 3);
  t.row("COMPOSITION", "Bottom Composition");
  t.row("CT", "Custom");
  t.range("CT", "Custom", 1, 3);
  // Has numbered keys without a plain row, so "CUST" alone is not found and
  // U_CHART_GENERIC_pcFindLayerDescriptor returns it as it came.
  t.range("CUST", "Custom", 1, 20);
  t.row("DOWNIMAGE", "DI Image");
  t.row("FISH LOCATIONS", "Fishing Spots");
  t.row("HARDNESS", "Bottom Hardness");
  t.range("HIGHRES", "High-res", 1, 10);
  t.row("HIST TOPO", "Historical Topographic");
  t.row("IMG", "Image");
  t.range("IMG", "Image", 1, 3);
  t.row("NOAA", "NOAA");
  t.row("REGS", "Fishing Regulations");
  t.row("SHADED", "2D Shaded Relief");
  t.row("SHORE IMAGE", "Shoreline Images");
  t.row("SI", "SI Mosaic");
  t.range("SI", "SI Mosaic", 1, 3);
  t.row("SIDEIMAGE", "SI Mosaic");
  t.row("SNOW TRAIL", "Snowmobile Trails");
  t.range("TEMP", "Water Temperature", 1, 3);
  t.row("TOPO", "Topographic");
  t.row("TREES", "Flooded Timber");
  t.range("VEGETATION", "Vegetation", 1, 5);
  t.row("WATER CURRENT", "Currents");
  return t;
}
constexpr TABLE_BUILDER s_table = s_build();
static_assert(s_table.n == LAYER_TYPE_ROWS, "the layer-type table has 191 rows");

struct JQ_PRIORITY_ITEM {
  const char* cLayerType;
  U32 u32Priority;
};
// A plain type has an even number and its variants 1 to 3 share the next odd one, so "ZR" is 2 and
// "ZR1" to "ZR3" are 3.
constexpr JQ_PRIORITY_ITEM s_JQPriorityList[JQ_PRIORITY_ROWS] = {
    {"AUX", 10}, {"AUX1", 11}, {"AUX2", 11}, {"AUX3", 11}, {"ZR", 2},   {"ZR1", 3},   {"ZR2", 3},   {"ZR3", 3},
    {"BT", 6},   {"BT1", 7},   {"BT2", 7},   {"BT3", 7},   {"CT", 12},  {"CT1", 13},  {"CT2", 13},  {"CT3", 13},
    {"IMG", 8},  {"IMG1", 9},  {"IMG2", 9},  {"IMG3", 9},  {"SI", 4},   {"SI1", 5},   {"SI2", 5},   {"SI3", 5},
};

// ---- The lists -----------------------------------------------------------------------------

LAYERLIST s_AvailableLayers{};
// Differs from u32NumRecords: the functions that build the list may write any reserved slot before
// it is counted, so they check this value, while index lookups check the count.
U32 s_u32Capacity = 0;  // records the array holds room for
struct {
  U32 u32NumRecords;
  INCOMPLETE_LAYERITEM* pRecord;
} s_PartialLayers{};
struct {
  U32 u32NumRecords;
  DUPLICATE_LAYERITEM* pRecord;
} s_DuplicateLayers{};
// The ID that the next record of device 0 or 1 will get. s_u32CacheID holds the same two letters
// as numbers, so both must be changed together.
char s_cCacheID[2][4] = {"0AA", "1AA"};
U32 s_u32CacheID[2][2] = {{'A', 'A'}, {'A', 'A'}};

// Grows an array of records by one through the pools; null (logged) when it would pass the
// pools' largest block.
template <typename T>
bool s_bGrowByOne(T** ppRecords, U32 u32Count, const char* pcWhat) {
  // The caller raises the count after filling the slot. On failure the old pointer stays in place.
  // Records may be moved as raw bytes, so T must be a plain struct without pointers into itself.
  const size_t bytes = (static_cast<size_t>(u32Count) + 1) * sizeof(T);
  if (bytes > H_MEMORY_MAX_BLOCK) {
    log_me("[%d]%s: %s list full at %u entries", __LINE__, __func__, pcWhat, static_cast<unsigned>(u32Count));
    return false;
  }
  void* p = H_MEMORY_pvRealloc(*ppRecords, static_cast<U32>(bytes));
  if (p == nullptr) return false;
  *ppRecords = static_cast<T*>(p);
  return true;
}

// Rejects reserved slots that are not counted yet, and every index until the list is marked as
// loaded.
bool s_bValidIndex(U32 u32Index) {
  return s_AvailableLayers.bIsLoaded && s_AvailableLayers.pRecord != nullptr && u32Index < s_AvailableLayers.u32NumRecords;
}

// "<path>/shoalcft" of a record's path is there.
bool s_bLayerFolderThere(const LAYERITEM& r) {
  // The 16 extra bytes take "/shoalcft" and the terminator. A path that still does not fit counts
  // as absent, so a shortened path is never looked up.
  char folder[LAYER_PATH_BYTES + 16];
  const int n = std::snprintf(folder, sizeof folder, "%s/shoalcft", r.cPath);
  if (n < 0 || static_cast<size_t>(n) >= sizeof folder) return false;
  return FS_GetFileAttributes(folder) != FS_ATTR_MISSING;
}

// Put together byte by byte, so the source needs no alignment and the host's byte order does not
// matter.
U32 s_u32LE(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 | static_cast<U32>(p[3]) << 24;
}
// Copies the bit pattern into the double; a cast would convert the integer's value.
double s_dLE(const U8* p) {
  const U64 v = static_cast<U64>(s_u32LE(p)) | static_cast<U64>(s_u32LE(p + 4)) << 32;
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// The version text of field 6: "1.5" when empty, else the number after "V" in tenths ("1.0"
// for a number below 1).
void s_vVersion(const char* pcField, char* pcOut, size_t uSize) {
  // "V15" gives "1.5" and "V20" gives "2.0"; text that does not start with "V" and a number gives
  // "1.0".
  if (pcField[0] == '\0') {
    U_CHART_GENERIC_vCopyText(pcOut, uSize, "1.5");
    return;
  }
  int n = 0;
  if (std::sscanf(pcField, "V%d", &n) != 1) n = 0;
  if (n < 1) {
    U_CHART_GENERIC_vCopyText(pcOut, uSize, "1.0");
  } else {
    std::snprintf(pcOut, uSize, "%.1f", n / 10.0);
  }
}

// Field 2: lake, county and state separated by commas, each cut to its field.
void s_vSplitLake(const char* pcField, LAYERITEM* r) {
  // "Long Lake,Polk,MN" fills all three names. With fewer commas the later names are left as they
  // were, which is empty after the parser's clearing. Blanks behind a comma are kept, and further
  // commas stay in the state.
  const char* a = pcField;
  const char* comma1 = std::strchr(a, ',');
  const size_t la = comma1 != nullptr ? static_cast<size_t>(comma1 - a) : std::strlen(a);
  std::snprintf(r->cLakeName, sizeof r->cLakeName, "%.*s", static_cast<int>(la), a);
  if (comma1 == nullptr) return;
  const char* b = comma1 + 1;
  const char* comma2 = std::strchr(b, ',');
  const size_t lb = comma2 != nullptr ? static_cast<size_t>(comma2 - b) : std::strlen(b);
  std::snprintf(r->cCountyName, sizeof r->cCountyName, "%.*s", static_cast<int>(lb), b);
  if (comma2 == nullptr) return;
  const char* c = comma2 + 1;
  const size_t lc = std::strcspn(c, "\n");
  std::snprintf(r->cStateName, sizeof r->cStateName, "%.*s", static_cast<int>(lc), c);
}

}  // namespace

// ---- Tables --------------------------------------------------------------------------------

const LAYER_TYPE_ROW* U_CHART_GENERIC_pLayerTypeTable(void) { return s_table.rows.data(); }

// The whole text must match, in any case. Null and unlisted types share JQ_PRIORITY_UNKNOWN.
U32 U_CHART_GENERIC_u32JQPriority(const char* pcLayerType) {
  if (pcLayerType == nullptr) return JQ_PRIORITY_UNKNOWN;
  for (const JQ_PRIORITY_ITEM& row : s_JQPriorityList) {
    if (T_NAV_EDIT_s32StrcmpIgnoreCase(pcLayerType, row.cLayerType) == 0) return row.u32Priority;
  }
  return JQ_PRIORITY_UNKNOWN;
}

// An unlisted type returns the caller's own pointer, so the result lives no longer than the
// argument; a found descriptor is static.
const char* U_CHART_GENERIC_pcFindLayerDescriptor(const char* pLayerDir) {
  if (pLayerDir == nullptr) return nullptr;
  for (const LAYER_TYPE_ROW& row : s_table.rows) {
    if (T_NAV_EDIT_s32StrcmpIgnoreCase(pLayerDir, row.cKey) == 0) return row.cDescriptor;
  }
  return pLayerDir;
}

// A longer source is cut and the result is terminated. Source and destination must not overlap, as
// snprintf does not allow it.
void U_CHART_GENERIC_vCopyText(char* pDest, size_t uSize, const char* pSource) {
  if (pDest == nullptr || uSize == 0) return;
  std::snprintf(pDest, uSize, "%s", pSource != nullptr ? pSource : "");
}

// u32Chars limits the narrow text before it is widened, to at most 255 characters. uSize is the
// destination's size in bytes in both branches, and pDest must not be null.
void U_CHART_GENERIC_vScreenText(char* pDest, size_t uSize, const char* pSource, U32 u32Chars) {
  char cut[256];
  std::snprintf(cut, sizeof cut, "%.*s", static_cast<int>(u32Chars < sizeof cut ? u32Chars : sizeof cut - 1),
                pSource != nullptr ? pSource : "");
  if (U_WSTRING_bIsUnicodeLanguage()) {
    std::memset(pDest, 0, uSize);
    U_WSTRING_vWidenNarrowText(pDest, cut, static_cast<U32>(uSize));
    // Two zero bytes form the terminator of 16-bit text, even when the widened text filled the
    // buffer.
    if (uSize >= 2) pDest[uSize - 1] = pDest[uSize - 2] = '\0';
  } else {
    U_CHART_GENERIC_vCopyText(pDest, uSize, cut);
  }
}

// ---- Building blocks -----------------------------------------------------------------------

U32 U_CHART_GENERIC_u32MaxRecords(void) { return static_cast<U32>(H_MEMORY_MAX_BLOCK / sizeof(LAYERITEM)); }

// Ends the life of every pointer the lookups gave out. Capacity must fall to 0 with the array, or
// the next reserve would take the freed slots for existing ones. Both forms of the cache IDs
// restart at "AA".
void U_CHART_GENERIC_vResetLayerLists(void) {
  H_MEMORY_vFree(s_AvailableLayers.pRecord);
  H_MEMORY_vFree(s_PartialLayers.pRecord);
  H_MEMORY_vFree(s_DuplicateLayers.pRecord);
  s_AvailableLayers = LAYERLIST{};
  s_u32Capacity = 0;
  s_PartialLayers.u32NumRecords = 0;
  s_PartialLayers.pRecord = nullptr;
  s_DuplicateLayers.u32NumRecords = 0;
  s_DuplicateLayers.pRecord = nullptr;
  std::memcpy(s_cCacheID[0], "0AA", 4);
  std::memcpy(s_cCacheID[1], "1AA", 4);
  for (auto& letters : s_u32CacheID) letters[0] = letters[1] = 'A';
}

// Handed out writable: in these functions only the reset changes the record count, group count and
// loaded mark, so whoever builds the list sets them through this pointer.
LAYERLIST* U_CHART_GENERIC_pLayerList(void) { return &s_AvailableLayers; }

// Makes room without raising u32NumRecords, and never shrinks. A growth may move the array, so
// record pointers must be fetched again afterwards.
BOOLEAN U_CHART_GENERIC_bReserveRecords(U32 u32Count) {
  if (u32Count <= s_u32Capacity) return TRUE;
  if (u32Count > U_CHART_GENERIC_u32MaxRecords()) {
    log_me("[%d]%s: layer list full at %u records", __LINE__, __func__, static_cast<unsigned>(s_u32Capacity));
    return FALSE;
  }
  void* p = H_MEMORY_pvRealloc(s_AvailableLayers.pRecord, static_cast<U32>(u32Count * sizeof(LAYERITEM)));
  if (p == nullptr) return FALSE;
  s_AvailableLayers.pRecord = static_cast<LAYERITEM*>(p);
  // Only the added slots are cleared; records below the old capacity keep their content.
  std::memset(&s_AvailableLayers.pRecord[s_u32Capacity], 0, (u32Count - s_u32Capacity) * sizeof(LAYERITEM));
  s_u32Capacity = u32Count;
  return TRUE;
}

// Gives the slot the device's waiting ID and then prepares the next: "0AA", "0AB" and so on to
// "0AZ", then "0BA". The slot must be reserved but need not be counted yet. An entry or device out
// of range uses up no ID.
void U_CHART_GENERIC_vSetCacheID(U32 u32Entry, U32 u32Device) {
  if (u32Device > 1 || u32Entry >= s_u32Capacity) return;
  std::memcpy(s_AvailableLayers.pRecord[u32Entry].cCacheID, s_cCacheID[u32Device], 4);
  U32* letters = s_u32CacheID[u32Device];
  if (letters[0] < 'Z') {
    if (letters[1] == 'Z') {
      letters[1] = 'A';
      letters[0]++;
    } else {
      letters[1]++;
    }
  }
  std::snprintf(s_cCacheID[u32Device], sizeof s_cCacheID[u32Device], "%u%c%c", static_cast<unsigned>(u32Device),
                static_cast<char>(letters[0]), static_cast<char>(letters[1]));
}

// Moves the records from u32Start to u32End - 1 up by one, so the content of slot u32End is lost
// and u32Start is left as a copy for the caller to overwrite. It runs from the top down so that
// each record is read before it is replaced.
void U_CHART_GENERIC_vShiftRecords(U32 u32Start, U32 u32End) {
  if (u32End <= u32Start || u32End >= s_u32Capacity) return;
  for (U32 i = u32End; i > u32Start; i--) s_AvailableLayers.pRecord[i] = s_AvailableLayers.pRecord[i - 1];
}

// One step of an insertion sort: the records of the group before u32LastEntry must already be in
// ascending priority. With 2, 6, 10 and a new 4 the result is 2, 4, 6, 10. Equal priorities keep
// their order of arrival.
void U_CHART_GENERIC_vReprioritizeLayerList(U32 u32LastEntry) {
  const U32 e = u32LastEntry;
  if (e == 0 || e >= s_u32Capacity) return;
  LAYERITEM* r = s_AvailableLayers.pRecord;
  const S32 p = r[e].s32Priority;
  const U32 g = r[e].u32Grouping;
  if (r[e - 1].s32Priority <= p) return;
  // Signed and wider than the index, so the walk can end at -1 when the record belongs at position
  // 0.
  S64 i = static_cast<S64>(e) - 1;
  while (i >= 0 && r[i].u32Grouping == g && p < r[i].s32Priority) i--;
  // When the record before belongs to another group the walk stops at once and the target is e
  // itself, so nothing moves.
  const U32 target = static_cast<U32>(i + 1);
  // A copy is needed because the shift overwrites slot e.
  const LAYERITEM saved = r[e];
  U_CHART_GENERIC_vShiftRecords(target, e);
  r[target] = saved;
}

// Two uses. With bWrite all fields go into pRecord, and *bValidLake turns TRUE after the last one.
// Without it, pRecord may be null, the version and group lake ID go to the two text buffers,
// parsing ends at field 8 and *bValidLake stays FALSE. A failure while writing can leave pRecord
// partly filled, so the result must be checked before the record is used.
BOOLEAN U_CHART_GENERIC_bParseMetaData(const U8* pBytes, size_t uLength, LAYERITEM* pRecord, BOOLEAN* bValidLake,
                                       BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion) {
  if (bValidLake != nullptr) *bValidLake = FALSE;
  if (pBytes == nullptr && uLength != 0) return FALSE;
  if (bWrite && pRecord == nullptr) return FALSE;
  if (bWrite) *pRecord = LAYERITEM{};
  size_t at = LAYER_METADATA_HEAD_BYTES;
  if (uLength < at) return FALSE;
  for (U32 n = 1; n <= LAYER_METADATA_TEXT_FIELDS; n++) {
    // at never passes uLength, so this subtraction cannot wrap.
    if (uLength - at < 4) return FALSE;
    const U32 word = s_u32LE(pBytes + at);
    at += 4;
    const U32 base = n * 65536u;
    // A field word is the field number times 65536 plus the length: field 2 with 12 bytes has
    // 131072 + 12 = 131084. A smaller word means the fields are out of step.
    if (word < base) return FALSE;
    const U32 length = word - base;
    if (length > uLength - at) return FALSE;
    // A longer value is cut in the copy, but at moves on by the full length so that the next field
    // word is found. The zero fill terminates the text.
    char value[LAYER_METADATA_FIELD_MAX + 1] = {};
    std::memcpy(value, pBytes + at, length < LAYER_METADATA_FIELD_MAX ? length : LAYER_METADATA_FIELD_MAX);
    at += length;
    // These fields must not be empty. An empty field 6 is allowed and gives version "1.5".
    const bool bRequired = n == 2 || n == 3 || n == 4 || n == 7 || n == 8;
    if (bRequired && length < 1) return FALSE;
    switch (n) {
      case 2:
        if (bWrite) {
          s_vSplitLake(value, pRecord);
          log_me("[%d]%s: %s lake %s county %s state %s", __LINE__, __func__, value, pRecord->cLakeName,
                 pRecord->cCountyName, pRecord->cStateName);
        }
        break;
      case 3:
        if (bWrite) U_CHART_GENERIC_vCopyText(pRecord->cLayerDescriptor, sizeof pRecord->cLayerDescriptor, value);
        break;
      case 4:
        if (bWrite) U_CHART_GENERIC_vCopyText(pRecord->cLayerType, sizeof pRecord->cLayerType, value);
        break;
      case 6:
        if (bWrite) {
          s_vVersion(value, pRecord->cVersion, sizeof pRecord->cVersion);
          log_me("[%d]%s: version %s(%u)", __LINE__, __func__, pRecord->cVersion, static_cast<unsigned>(length));
        } else if (pMapVersion != nullptr) {
          // The caller's buffer must hold at least 5 bytes.
          s_vVersion(value, pMapVersion, 5);
        }
        break;
      case 7:
        if (bWrite) U_CHART_GENERIC_vCopyText(pRecord->cLayerId, sizeof pRecord->cLayerId, value);
        break;
      case 8:
        if (bWrite) {
          U_CHART_GENERIC_vCopyText(pRecord->cGroupLakeId, sizeof pRecord->cGroupLakeId, value);
        } else {
          // The caller's buffer must hold at least 20 bytes.
          if (pGroupLakeID != nullptr) U_CHART_GENERIC_vCopyText(pGroupLakeID, 20, value);
          // The reading use ends here, before the numeric part below writes through pRecord, which
          // may be null.
          return TRUE;
        }
        break;
      default:
        break;
    }
  }
  // Nine numeric fields, each behind a field word.
  static constexpr U32 sizes[9] = {4, 4, 4, 4, 4, 8, 8, 4, 4};
  // All nine values are collected before any is stored, so a file that ends early leaves the
  // record's numbers at zero. With their field words they take 44 + 36 = 80 bytes.
  U8 values[9][8] = {};
  for (U32 k = 0; k < 9; k++) {
    if (uLength - at < 4 + sizes[k]) return FALSE;
    // The four bytes in front of the value are its field word, stepped over without a look at
    // their content.
    std::memcpy(values[k], pBytes + at + 4, sizes[k]);
    at += 4 + sizes[k];
  }
  pRecord->u32GroupID = s_u32LE(values[0]);
  pRecord->u32GroupDisplayType = s_u32LE(values[1]);
  pRecord->s32Priority = static_cast<S32>(s_u32LE(values[2]));
  pRecord->u32Acres = s_u32LE(values[3]);
  // Longitude comes before latitude in the file.
  pRecord->dLon = s_dLE(values[5]);
  pRecord->dLat = s_dLE(values[6]);
  if (bValidLake != nullptr) *bValidLake = TRUE;
  return TRUE;
}

// Reads the file into memory and leaves all checks to the parser. A read error ends the loop like
// the end of the file, and the parser refuses bytes that stop inside a field.
BOOLEAN U_CHART_GENERIC_bReadMetaDataInto(const char* cFileName, LAYERITEM* pRecord, BOOLEAN* bValidLake,
                                          BOOLEAN bWrite, char* pGroupLakeID, char* pMapVersion) {
  if (bValidLake != nullptr) *bValidLake = FALSE;
  if (cFileName == nullptr) return FALSE;
  FILE* f = HOSTFS_fopen(cFileName, "rbe");  // "e": close-on-exec
  if (f == nullptr) return FALSE;
  // The fields are read from the bytes there, at most the pools' largest block of them.
  std::vector<U8> bytes;
  U8 chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() < H_MEMORY_MAX_BLOCK) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  std::fclose(f);
  return U_CHART_GENERIC_bParseMetaData(bytes.data(), bytes.size(), pRecord, bValidLake, bWrite, pGroupLakeID,
                                        pMapVersion);
}

// Without bWrite, u32Entry is ignored and no record is touched. With it, the slot must have been
// reserved, and the two text buffers are not filled because the record takes those values.
BOOLEAN U_CHART_GENERIC_bReadMetaData(const char* cFileName, U32 u32Entry, BOOLEAN* bValidLake, BOOLEAN bWrite,
                                      char* pGroupLakeID, char* pMapVersion) {
  if (!bWrite) return U_CHART_GENERIC_bReadMetaDataInto(cFileName, nullptr, bValidLake, FALSE, pGroupLakeID, pMapVersion);
  if (u32Entry >= s_u32Capacity) {
    if (bValidLake != nullptr) *bValidLake = FALSE;
    return FALSE;
  }
  return U_CHART_GENERIC_bReadMetaDataInto(cFileName, &s_AvailableLayers.pRecord[u32Entry], bValidLake, TRUE, nullptr,
                                           nullptr);
}

// Three outcomes: the index of a record with the same lake and type (both marks FALSE), the
// position behind the lake's last record where a new layer belongs (*bNewLayer still TRUE), or -1
// for a lake not in the list. A lake is the same when both name and group lake ID match. The first
// outcome also adds an entry to the duplicate list.
S32 U_CHART_GENERIC_s32FindExistingLayerIndex(const char* cNewLake, const char* cLayerType, const char* cGroupLakeId,
                                              const char* cMapVersion, BOOLEAN* bNewLake, BOOLEAN* bNewLayer,
                                              S32* s32Grouping) {
  *s32Grouping = -1;
  *bNewLake = TRUE;
  *bNewLayer = TRUE;
  // The type comes with its line end from "minfo.txt": compare without it.
  char type[16];
  U_CHART_GENERIC_vCopyText(type, sizeof type, cLayerType);
  type[std::strcspn(type, "\r\n")] = '\0';
  const LAYERLIST& list = s_AvailableLayers;
  const U32 groups = list.bIsLoaded ? list.u32NumGroups : 0;
  if (list.u32NumRecords == 0 || list.pRecord == nullptr) {
    log_me("[%d]%s: *bNewLake = %d, add new lake %s %s", __LINE__, __func__, *bNewLake, cNewLake, type);
    return -1;
  }
  // The bound is inclusive, so record 0 is compared even when no group is counted yet: a group
  // that is not found answers with index 0.
  for (U32 s = 0; s <= groups; s++) {
    const U32 f = U_CHART_GENERIC_u32FirstLayerOfGroup(s);
    const LAYERITEM& first = list.pRecord[f];
    if (std::strcmp(first.cLakeName, cNewLake) != 0 || std::strcmp(first.cGroupLakeId, cGroupLakeId) != 0) continue;
    *bNewLake = FALSE;
    *s32Grouping = static_cast<S32>(first.u32Grouping);
    // The group ends before the next group's first record, or at the end of the list. With group 0
    // in records 0 to 2 and group 1 in 3 and 4, group 0 ends at 2, and a new layer of it would go
    // to 3.
    U32 l = list.u32NumRecords - 1;
    if (s + 1 < groups) {
      const U32 next = U_CHART_GENERIC_u32FirstLayerOfGroup(s + 1);
      // A next group without records answers 0, which would put the end before the start.
      if (next > f) l = next - 1;
    }
    for (U32 i = f; i <= l; i++) {
      if (std::strcmp(type, list.pRecord[i].cLayerType) != 0) continue;
      *bNewLayer = FALSE;
      // If the entry finds no room the duplicate goes unlisted, but the index is still returned.
      if (s_bGrowByOne(&s_DuplicateLayers.pRecord, s_DuplicateLayers.u32NumRecords, "duplicate")) {
        DUPLICATE_LAYERITEM& d = s_DuplicateLayers.pRecord[s_DuplicateLayers.u32NumRecords++];
        d = DUPLICATE_LAYERITEM{};
        U_CHART_GENERIC_vCopyText(d.cPath, sizeof d.cPath, list.pRecord[i].cPath);
        U_CHART_GENERIC_vCopyText(d.cLayerId, sizeof d.cLayerId, list.pRecord[i].cLayerId);
        // Path and layer ID are those of the record already listed; the version is that of the
        // newly found map.
        U_CHART_GENERIC_vCopyText(d.cVersion, sizeof d.cVersion, cMapVersion);
      }
      return static_cast<S32>(i);
    }
    log_me("[%d]%s: *bNewLake = %d, add new lake %s %s", __LINE__, __func__, *bNewLake, cNewLake, type);
    // May equal the record count, so a slot must be reserved before it is written.
    return static_cast<S32>(l + 1);
  }
  log_me("[%d]%s: *bNewLake = %d, add new lake %s %s", __LINE__, __func__, *bNewLake, cNewLake, type);
  return -1;
}

// Entries are not compared with earlier ones, so one layer can be listed more than once. Without
// room the layer is left out and the caller is not told.
void U_CHART_GENERIC_vAddPartialLayer(const char* pcLayerId, const char* pcPath) {
  if (!s_bGrowByOne(&s_PartialLayers.pRecord, s_PartialLayers.u32NumRecords, "partial")) return;
  INCOMPLETE_LAYERITEM& p = s_PartialLayers.pRecord[s_PartialLayers.u32NumRecords++];
  p = INCOMPLETE_LAYERITEM{};
  U_CHART_GENERIC_vCopyText(p.cLayerId, sizeof p.cLayerId, pcLayerId);
  U_CHART_GENERIC_vCopyText(p.cPath, sizeof p.cPath, pcPath);
}

// Looks at the file system on each call, so the answer can turn FALSE while the record stays in
// the list.
BOOLEAN U_CHART_GENERIC_bChartValid(S32 s32Index) {
  if (s32Index < 0 || !s_bValidIndex(static_cast<U32>(s32Index))) return FALSE;
  return s_bLayerFolderThere(s_AvailableLayers.pRecord[s32Index]) ? TRUE : FALSE;
}

// ---- Lookups -------------------------------------------------------------------------------

U32 U_CHART_GENERIC_u32NumOfRecords(void) { return s_AvailableLayers.bIsLoaded ? s_AvailableLayers.u32NumRecords : 0; }
BOOLEAN U_CHART_GENERIC_bIsListLoaded(void) { return s_AvailableLayers.bIsLoaded; }
U32 U_CHART_GENERIC_u32GetMapwrightGroups(void) { return s_AvailableLayers.bIsLoaded ? s_AvailableLayers.u32NumGroups : 0; }
U32 U_CHART_GENERIC_u32NumOfLakeGroups(void) { return U_CHART_GENERIC_u32GetMapwrightGroups(); }
U32 U_CHART_GENERIC_u32NumOfPartialRecords(void) { return s_PartialLayers.u32NumRecords; }
U32 U_CHART_GENERIC_u32NumOfDuplicateRecords(void) { return s_DuplicateLayers.u32NumRecords; }

// 0 means both "record 0" and "none found", so the caller has to check the type of the record it
// gets.
U32 U_CHART_GENERIC_u32FirstLayerOfType(S32 eCardType) {
  for (U32 i = 0; s_AvailableLayers.bIsLoaded && i < s_AvailableLayers.u32NumRecords; i++) {
    if (s_AvailableLayers.pRecord[i].eCardType == eCardType) return i;
  }
  return 0;
}

// Shares the 0 for "none found"; U_CHART_GENERIC_s32FindExistingLayerIndex is written around that.
U32 U_CHART_GENERIC_u32FirstLayerOfGroup(U32 u32Grouping) {
  for (U32 i = 0; s_AvailableLayers.bIsLoaded && i < s_AvailableLayers.u32NumRecords; i++) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) return i;
  }
  return 0;
}

U32 U_CHART_GENERIC_u32NumberLayers(U32 u32Grouping) {
  U32 n = 0;
  for (U32 i = 0; s_AvailableLayers.bIsLoaded && i < s_AvailableLayers.u32NumRecords; i++) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) n++;
  }
  return n;
}

// Not found is the record count, one past the last index, and not -1. bIsLoaded is not asked, so
// the search also works before the list is marked as loaded.
U32 U_CHART_GENERIC_u32IndexFromCacheID(const char* pcCacheID) {
  const U32 n = s_AvailableLayers.pRecord != nullptr ? s_AvailableLayers.u32NumRecords : 0;
  if (pcCacheID == nullptr) return n;
  for (U32 i = 0; i < n; i++) {
    if (std::strcmp(s_AvailableLayers.pRecord[i].cCacheID, pcCacheID) == 0) return i;
  }
  return n;
}

// Compares cLayerId, with the same "count means not found" rule as the cache ID search.
S32 U_CHART_GENERIC_s32GetIndexFromProductLayerID(const char* pProductID) {
  const U32 n = s_AvailableLayers.pRecord != nullptr ? s_AvailableLayers.u32NumRecords : 0;
  for (U32 i = 0; pProductID != nullptr && i < n; i++) {
    if (std::strcmp(s_AvailableLayers.pRecord[i].cLayerId, pProductID) == 0) return static_cast<S32>(i);
  }
  return static_cast<S32>(n);
}

// Returns the layer type text; the cLayerId text comes from U_CHART_GENERIC_pGetProductLayerID.
const char* U_CHART_GENERIC_pGetLayerID(U32 u32Index) {
  return s_bValidIndex(u32Index) ? s_AvailableLayers.pRecord[u32Index].cLayerType : nullptr;
}

// Null once the "shoalcft" folder is gone, whereas U_CHART_GENERIC_pGetCardPath returns the path
// without looking at the file system.
const char* U_CHART_GENERIC_pGetLayerPath(U32 u32Index) {
  if (!s_bValidIndex(u32Index) || !s_bLayerFolderThere(s_AvailableLayers.pRecord[u32Index])) return nullptr;
  return s_AvailableLayers.pRecord[u32Index].cPath;
}

const char* U_CHART_GENERIC_pGetCardPath(U32 u32Index) {
  return s_bValidIndex(u32Index) ? s_AvailableLayers.pRecord[u32Index].cPath : nullptr;
}

// Points at the record's own ID, which is writable and stays valid until the list grows, shifts or
// is reset.
char* U_CHART_GENERIC_pGetChartCacheID(U32 u32Index) {
  if (!s_bValidIndex(u32Index) || !s_bLayerFolderThere(s_AvailableLayers.pRecord[u32Index])) return nullptr;
  char* id = s_AvailableLayers.pRecord[u32Index].cCacheID;
  log_me("[%d]%s: pCacheID %s", __LINE__, __func__, id);
  return id;
}

const char* U_CHART_GENERIC_pGetProductLayerID(U32 u32Index) {
  // An index too large for S32 turns negative in the cast and is refused, so the record access
  // behind it stays in range.
  if (!U_CHART_GENERIC_bChartValid(static_cast<S32>(u32Index)) ||
      s_AvailableLayers.pRecord[u32Index].eCardType != LK_MAPWRIGHT) {
    return nullptr;
  }
  return s_AvailableLayers.pRecord[u32Index].cLayerId;
}

const char* U_CHART_GENERIC_pGetProductLayerVersion(U32 u32Index) {
  if (!U_CHART_GENERIC_bChartValid(static_cast<S32>(u32Index)) ||
      s_AvailableLayers.pRecord[u32Index].eCardType != LK_MAPWRIGHT) {
    return nullptr;
  }
  return s_AvailableLayers.pRecord[u32Index].cVersion;
}

const char* U_CHART_GENERIC_pGetGroupLakeID(U32 u32Grouping) {
  for (U32 i = 0; s_AvailableLayers.bIsLoaded && i < s_AvailableLayers.u32NumRecords; i++) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) return s_AvailableLayers.pRecord[i].cGroupLakeId;
  }
  return nullptr;
}

// The loop does not stop at a match, so the name of the group's last record is returned, while
// U_CHART_GENERIC_pGetGroupLakeID takes the first.
const char* U_CHART_GENERIC_pGetMapwrightLakeName(U32 u32Grouping) {
  const char* name = nullptr;
  for (U32 i = 0; s_AvailableLayers.bIsLoaded && i < s_AvailableLayers.u32NumRecords; i++) {
    if (s_AvailableLayers.pRecord[i].u32Grouping == u32Grouping) name = s_AvailableLayers.pRecord[i].cLakeName;
  }
  return name;
}

// 0 is also the number of the first group, so the index must be checked separately where that
// matters.
U32 U_CHART_GENERIC_u32GetGroupingFromIndex(U32 u32Index) {
  return s_bValidIndex(u32Index) ? s_AvailableLayers.pRecord[u32Index].u32Grouping : 0;
}
U32 U_CHART_GENERIC_u32GetGroupingOfIndex(U32 u32Index) { return U_CHART_GENERIC_u32GetGroupingFromIndex(u32Index); }

U32 U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(U32 u32Index) {
  return s_bValidIndex(u32Index) ? s_AvailableLayers.pRecord[u32Index].u32GroupDisplayType : 1;
}

S32 U_CHART_GENERIC_eGetCardTypeFromIndex(U32 u32Index) {
  return s_bValidIndex(u32Index) ? s_AvailableLayers.pRecord[u32Index].eCardType : LK_UNKNOWN;
}

const char* U_CHART_GENERIC_pGetPartialLayerPath(const char* pProductLayerID) {
  log_me("[%d]%s: s_PartialLayers.u32NumRecords %u", __LINE__, __func__,
         static_cast<unsigned>(s_PartialLayers.u32NumRecords));
  if (pProductLayerID == nullptr) return nullptr;
  const size_t n = std::strlen(pProductLayerID);
  for (U32 i = 0; i < s_PartialLayers.u32NumRecords; i++) {
    const INCOMPLETE_LAYERITEM& p = s_PartialLayers.pRecord[i];
    log_me("[%d]%s: %s %s", __LINE__, __func__, p.cLayerId, pProductLayerID);
    // The given ID needs to match only the beginning of an entry: "AB1" finds "AB12" if that comes
    // first in the list.
    if (std::strncmp(p.cLayerId, pProductLayerID, n) == 0) return p.cPath;
  }
  return nullptr;
}

const char* U_CHART_GENERIC_pGetPartialProductLayerID(U32 u32Index) {
  return u32Index < s_PartialLayers.u32NumRecords ? s_PartialLayers.pRecord[u32Index].cLayerId : nullptr;
}
const char* U_CHART_GENERIC_pGetDuplicateProductLayerID(U32 u32Index) {
  return u32Index < s_DuplicateLayers.u32NumRecords ? s_DuplicateLayers.pRecord[u32Index].cLayerId : nullptr;
}
const char* U_CHART_GENERIC_pGetDuplicateProductLayerVersion(U32 u32Index) {
  return u32Index < s_DuplicateLayers.u32NumRecords ? s_DuplicateLayers.pRecord[u32Index].cVersion : nullptr;
}
const LAYERITEM* U_CHART_GENERIC_pGetRecord(U32 u32Index) {
  return s_bValidIndex(u32Index) ? &s_AvailableLayers.pRecord[u32Index] : nullptr;
}
const DUPLICATE_LAYERITEM* U_CHART_GENERIC_pGetDuplicate(U32 u32Index) {
  return u32Index < s_DuplicateLayers.u32NumRecords ? &s_DuplicateLayers.pRecord[u32Index] : nullptr;
}
const INCOMPLETE_LAYERITEM* U_CHART_GENERIC_pGetPartial(U32 u32Index) {
  return u32Index < s_PartialLayers.u32NumRecords ? &s_PartialLayers.pRecord[u32Index] : nullptr;
}

// TRUE says that the list is loaded and not that rows were written;
// U_CHART_GENERIC_u32NumberLayers tells how many to allocate. Layers beyond u32AllocatedLayers are
// left out.
BOOLEAN U_CHART_GENERIC_vGetMapwrightLayers(LAYERINFONODE* pLayerInfo, U32 u32Grouping, U32 u32AllocatedLayers) {
  if (!s_AvailableLayers.bIsLoaded) return FALSE;
  U32 k = 0;
  for (U32 i = 0; pLayerInfo != nullptr && i < s_AvailableLayers.u32NumRecords && k < u32AllocatedLayers; i++) {
    const LAYERITEM& r = s_AvailableLayers.pRecord[i];
    if (r.u32Grouping != u32Grouping) continue;
    LAYERINFONODE& row = pLayerInfo[k++];
    // The position in the whole list and not within the group, so it can be passed to the index
    // lookups.
    row.u32Index = i;
    row.s32GroupIndex = static_cast<S32>(r.u32Grouping);
    U_CHART_GENERIC_vScreenText(row.cLakeName, sizeof row.cLakeName, r.cLakeName, 31);
    U_CHART_GENERIC_vScreenText(row.cLayerName, sizeof row.cLayerName, r.cLayerType, 7);
    U_CHART_GENERIC_vScreenText(row.cLayerDescriptor, sizeof row.cLayerDescriptor, r.cLayerDescriptor, 63);
  }
  return TRUE;
}

// With u32Size 4, "abcdef" is stored as "abc" and the next call starts at the following line. An
// empty line is TRUE with an empty text, and so is a last line without a line end. A carriage
// return is kept for the caller to strip.
BOOLEAN U_CHART_GENERIC_bNextLine(FILE* pFile, char* pcLine, U32 u32Size) {
  if (pFile == nullptr || pcLine == nullptr || u32Size == 0) return FALSE;
  pcLine[0] = '\0';
  U32 n = 0;
  bool bAny = false;
  for (int c = std::fgetc(pFile); c != EOF; c = std::fgetc(pFile)) {
    bAny = true;
    if (c == '\n') break;
    // Keeps one byte free for the terminator; characters that do not fit are read and dropped.
    if (n + 1 < u32Size) pcLine[n++] = static_cast<char>(c);
  }
  pcLine[n] = '\0';
  return bAny ? TRUE : FALSE;
}
