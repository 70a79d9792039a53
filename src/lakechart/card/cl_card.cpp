// The card set-up: every count and size of the card's files is checked against its limits and
// the file's length before it is used.
#include "lakechart/card/cl_card.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/service/log_me.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/image/cl_tiles.h"

// Opens a map card and keeps its state in globals for the rest of the chart code. QSVToYvInit
// reads the set-up record, takes the map prefix from it, uses that to find the grid table, probes
// for each usable grid's first file, and finally loads the optional parameter text and symbol
// list. Settings that are missing or out of range leave the current value in place. QSVToYvClose
// gives up the buffers, and QSVGetCardName reads a card's name without touching the open card.
GRIDDEF GridDefs[CL_MAX_GRIDS];
int NumGrids = 0;
// 1 when the grid's "A" file could be opened; GridUsable only says that its numbers passed the
// range check. A grid that is not usable is never probed and stays 0 here.
int GridDefsValid[CL_MAX_GRIDS];
int GridUsable[CL_MAX_GRIDS];
char MapPrefix[3] = "mn";
char MaxSubFileID = 'A';
int MaxDepthLayer = 0;
int InitCalled = 0;  // the image reader's set-up mark
int UTMZone = 0;
long s_lUTMZoneHemisphere = 1;
char QSVPath[160];
char ImageLibraryIndex[170];
int isFTCChip = 0;
int isMetricEncoded = 0;
int CurSubFileLev = -1;
// With minsym above maxsym the range is empty, so ClSymbolDepths finds no symbol until a list is
// loaded.
int minsym = 1;
int maxsym = 0;
int nSymDep = 0;

// The values in force until a parameter text replaces them; keys the text leaves out are not
// touched.
CL_PARAMS g_ClParams = {
    0,       1048576, 0,        300,      48,       14, 16, 14, 0x000000u, 0x707070u, 0xFF0000u,
    0xEC0005u /* HDC 236,0,5 */, 0xB2A563u /* DOC 178,165,99 */, 0x6AC4E5u /* SRC 106,196,229 */,
    0x0080FFu /* PMC 0,128,255 */, 10, 20, 10, 20, 10, 5};

namespace {

constexpr int SYM_CAPACITY = 4096;
constexpr int SYM_CAPACITY_OLD = 2500;
constexpr long PARM_MAX_BYTES = 65536;
S16 s_SymDep[SYM_CAPACITY][2];

// Put together byte by byte, so neither the byte order of the machine nor an odd address such as
// rec + 25 matters.
S32 le32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}

// Leaves the file at its start, which the callers rely on for their first read. -1 means that the
// length could not be found.
long fileLength(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long n = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return n;
}

bool gridUsable(const GRIDDEF& g) {
  if (g.GridWidth <= 0 || g.GridHeight <= 0 || g.nGridCol <= 0 || g.nGridRow <= 0) return false;
  // The value comes from raw file bytes and may be NaN, which both comparisons would let through;
  // only the isfinite test stops it.
  if (!std::isfinite(g.MetersPerPixel) || g.MetersPerPixel <= 0.0 || g.MetersPerPixel > 1e6) return false;
  // Computed in 64 bits because the product can pass int32: 100000 units by 50000 columns is
  // 5,000,000,000.
  const long long xe = static_cast<long long>(g.GridMinX) + static_cast<long long>(g.GridWidth) * g.nGridCol;
  const long long ye = static_cast<long long>(g.GridMinY) + static_cast<long long>(g.GridHeight) * g.nGridRow;
  // Cell numbers and edges must stay within int32.
  return xe < INT_MAX / 2 && ye < INT_MAX / 2 && g.GridMinX > INT_MIN / 2 && g.GridMinY > INT_MIN / 2 &&
         static_cast<long long>(g.nGridCol) * g.nGridRow < INT_MAX;
}

// Reads "KEY=" as an integer within lo..hi into *out; out of range or unparsable keeps it.
void intSetting(const char* text, const char* key, int lo, int hi, int* out) {
  // The first match anywhere in the text counts, so the order of the settings is free, but a new
  // key must not be the tail of another one.
  const char* p = std::strstr(text, key);
  if (p == nullptr) return;
  p += std::strlen(key);
  // strtol reports overflow through errno and never clears it, so an old error would otherwise
  // reject a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(p, &end, 10);
  // The range is checked while the value is still a long, before the cast to int could cut it.
  if (end == p || errno != 0 || v < lo || v > hi) {
    log_me("lake chart: %s out of range, %d kept", key, *out);
    return;
  }
  *out = static_cast<int>(v);
}

// Reads three colour components (0-255 each); bgr0 chooses the stored form.
void colourSetting(const char* text, const char* key, bool bgr0, U32* out) {
  const char* p = std::strstr(text, key);
  if (p == nullptr) return;
  p += std::strlen(key);
  // Collected here first, so a bad third component can't leave a half-changed colour. The text
  // "HDC=236 0 5" is stored as 0xEC0005; as a text colour the same numbers would give 0x0500EC.
  long c[3];
  for (long& v : c) {
    errno = 0;
    char* end = nullptr;
    // Base 0 also takes hexadecimal with 0x, and reads a leading 0 as octal: 010 is 8.
    v = std::strtol(p, &end, 0);
    if (end == p || errno != 0 || v < 0 || v > 255) {
      log_me("lake chart: %s out of range, kept", key);
      return;
    }
    // The next number starts where this one ended. strtol skips white space but not a comma, so
    // "236,0,5" is refused at its second component and the old colour stays.
    p = end;
  }
  // Both forms put red at bits 16-23 for BGR0 (blue the low byte) or at bits 0-7 for text colours.
  *out = bgr0 ? static_cast<U32>(c[2] | (c[1] << 8) | (c[0] << 16)) : static_cast<U32>(c[0] | (c[1] << 8) | (c[2] << 16));
}

}  // namespace

void ClParseYvParms(const char* text) {
  CL_PARAMS& p = g_ClParams;
  intSetting(text, "DBUG=", 0, 1000000, &p.AllowDbug);
  intSetting(text, "READBUF=", 0, 64 * 1048576, &p.READBUF);
  intSetting(text, "IMAGEBUF=", 0, 64, &p.MAXBUFFEREDIMAGETILES);
  intSetting(text, "SDF=", 0, 100000, &p.SameDepthFilterBase);
  intSetting(text, "DDF=", 0, 100000, &p.DiffDepthFilterBase);
  intSetting(text, "CHARTTS=", 1, 255, &p.ChartTextSize);
  intSetting(text, "CITYTS=", 1, 255, &p.CityTextSize);
  intSetting(text, "LAKETS=", 1, 255, &p.LakeTextSize);
  colourSetting(text, "CHARTTC=", false, &p.ChartTextColor);
  colourSetting(text, "CITYTC=", false, &p.CityTextColor);
  colourSetting(text, "LAKETC=", false, &p.LakeTextColor);
  colourSetting(text, "HDC=", true, &p.HazardDepthColor);
  colourSetting(text, "DOC=", true, &p.DepthOffsetColor);
  colourSetting(text, "SRC=", true, &p.StandardResColor);
  colourSetting(text, "PMC=", true, &p.DadovaColor);
  intSetting(text, "MXCOS=", 0, 1000000, &p.MAX_CHARTOBJECT_SCALE);
  intSetting(text, "MXCTS=", 0, 1000000, &p.MAX_CHARTTEXT_SCALE);
  intSetting(text, "MNLTS=", 0, 1000000, &p.MIN_LAKENAME_TEXT_SCALE);
  intSetting(text, "MNCTYTS=", 0, 1000000, &p.MIN_CITY_TEXT_SCALE);
  intSetting(text, "MXCTLS=", 0, 1000000, &p.MAX_CONTOURLINE_SCALE);
  intSetting(text, "MXCTTS=", 0, 1000000, &p.MAX_CONTOURTEXT_SCALE);
  // The file reader works with its own variable, which has to follow the setting.
  READ_BUFFER_SIZE = p.READBUF;
}

int ClParamRows(CL_PARAM_ROW rows[], int capacity) {
  const CL_PARAMS& p = g_ClParams;
  // The last column tells how to show the value: 0 for a plain number, 1 for a text colour with
  // red in the low byte, 2 for a colour with blue in the low byte. READBUF shows the size in
  // force, not the stored setting.
  const CL_PARAM_ROW all[] = {
      {"DBUG", p.AllowDbug, 0},          {"READBUF", READ_BUFFER_SIZE, 0},     {"IMAGEBUF", p.MAXBUFFEREDIMAGETILES, 0},
      {"SDF", p.SameDepthFilterBase, 0}, {"DDF", p.DiffDepthFilterBase, 0},    {"CHARTTS", p.ChartTextSize, 0},
      {"CITYTS", p.CityTextSize, 0},     {"LAKETS", p.LakeTextSize, 0},        {"CHARTTC", p.ChartTextColor, 1},
      {"CITYTC", p.CityTextColor, 1},    {"LAKETC", p.LakeTextColor, 1},       {"HDC", p.HazardDepthColor, 2},
      {"DOC", p.DepthOffsetColor, 2},    {"SRC", p.StandardResColor, 2},       {"PMC", p.DadovaColor, 2},
      {"MXCOS", p.MAX_CHARTOBJECT_SCALE, 0}, {"MXCTS", p.MAX_CHARTTEXT_SCALE, 0}, {"MNLTS", p.MIN_LAKENAME_TEXT_SCALE, 0},
      {"MNCTYTS", p.MIN_CITY_TEXT_SCALE, 0}, {"MXCTLS", p.MAX_CONTOURLINE_SCALE, 0},
      {"MXCTTS", p.MAX_CONTOURTEXT_SCALE, 0}};
  // Counts the rows really written, so a capacity below 21 cuts the list short and the result
  // never exceeds it.
  int n = 0;
  for (const CL_PARAM_ROW& r : all)
    if (n < capacity) rows[n++] = r;
  return n;
}

int LoadYvParms(const char* folderPath) {
  char name[200];
  // The name is joined on directly, so folderPath must end in its separator.
  std::snprintf(name, sizeof name, "%sYvParm.txt", folderPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return 0;
  const long length = fileLength(f);
  if (length < 0 || length > PARM_MAX_BYTES) {
    log_me("lake chart: %s not read (%ld bytes)", name, length);
    db_fclose(f);
    return 0;
  }
  // One byte for the extra byte asked for in the read below and one for the terminator.
  char* text = static_cast<char*>(cl_trymalloc(static_cast<size_t>(length) + 2));
  if (text == nullptr) {
    log_me("lake chart: no room for %s", name);
    db_fclose(f);
    return 0;
  }
  const int n = db_fread(text, 14, static_cast<int>(length) + 1, f);
  // A failed read gives an empty text, which changes no setting.
  text[n > 0 ? n : 0] = '\0';
  db_fclose(f);
  ClParseYvParms(text);
  cl_free(text);
  return 1;
}

int LoadYvSymList(const char* folderPath) {
  char name[200];
  // The old list is dropped before any file is opened, so a card without one has no symbols
  // instead of those of the card before.
  nSymDep = 0;
  minsym = 1;
  maxsym = 0;
  std::snprintf(name, sizeof name, "%s%ssymls2.bin", folderPath, MapPrefix);
  bool wide = true;
  FILE* f = db_fopen2(name, "rb");
  if (f == nullptr) {
    // The older file is only tried when the first is missing. It holds pairs of single unsigned
    // bytes, the newer one pairs of signed 16-bit numbers.
    std::snprintf(name, sizeof name, "%s%ssymlst.bin", folderPath, MapPrefix);
    f = db_fopen2(name, "rb");
    wide = false;
  }
  if (f == nullptr) return 0;
  const long length = db_flength(f);
  const int lo = cl_freadS16(f);
  const int hi = cl_freadS16(f);
  // The file gives the first and last symbol number: 10 and 14 make 5 pairs, while a last number
  // below the first makes no pairs at all.
  int count = hi - lo + 1;
  const int pairBytes = wide ? 4 : 2;
  const int capacity = wide ? SYM_CAPACITY : SYM_CAPACITY_OLD;
  if (count > capacity) count = capacity;
  // The numbers in the file can claim more than it holds. After the 4-byte head, a wide file of 24
  // bytes has room for (24 - 4) / 4 = 5 pairs.
  if (length > 4 && count > (length - 4) / pairBytes) count = static_cast<int>((length - 4) / pairBytes);
  if (length <= 4 || count < 0) count = 0;
  if (count > 0) {
    // Room for the largest count of the wide form; the cuts above have to come first.
    U8 raw[SYM_CAPACITY * 4];
    const int n = db_fread(raw, 13, count * pairBytes, f);
    // A short read keeps only its complete pairs.
    count = n > 0 ? n / pairBytes : 0;
    for (int i = 0; i < count; i++) {
      if (wide) {
        s_SymDep[i][0] = static_cast<S16>(raw[4 * i] | (raw[4 * i + 1] << 8));
        s_SymDep[i][1] = static_cast<S16>(raw[4 * i + 2] | (raw[4 * i + 3] << 8));
      } else {
        s_SymDep[i][0] = raw[2 * i];
        s_SymDep[i][1] = raw[2 * i + 1];
      }
    }
  }
  // These keep the range from the file even when fewer pairs were loaded, so a lookup must also
  // test against nSymDep.
  minsym = lo;
  maxsym = hi;
  nSymDep = count;
  db_fclose(f);
  return 1;
}

int ClSymbolDepths(int symbol, int* first, int* second) {
  // Symbols inside the range but past the loaded pairs are refused too, and the caller's two
  // variables then stay unchanged.
  if (symbol < minsym || symbol > maxsym || symbol - minsym >= nSymDep) return 0;
  *first = s_SymDep[symbol - minsym][0];
  *second = s_SymDep[symbol - minsym][1];
  return 1;
}

int QSVToYvInit(const char* folderPath, char cardName[13]) {
  InitCalled = 1;
  ByteSwapNeeded = 0;
  CurSubFileLev = -1;
  InitReadBuffer(1);
  if (cardName != nullptr) cardName[0] = '\0';
  // Cleared before the first return, so the caller never sees an old name after a failure. The
  // buffer needs 13 bytes.
  if (folderPath == nullptr) return 0;
  std::snprintf(QSVPath, sizeof QSVPath, "%s", folderPath);
  ClGridCorrectionReset();  // a cell of another card's correction file no longer applies
  char name[200];
  std::snprintf(name, sizeof name, "%ssetup.bin", QSVPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return 0;
  const long length = fileLength(f);
  // 24 fixed bytes and at most 5 more that a longer record may carry; the zeros stand in for bytes
  // a shorter file lacks.
  U8 rec[24 + 5] = {};
  if (length < 24 || std::fread(rec, 1, static_cast<size_t>(length >= 29 ? 29 : length), f) !=
                         static_cast<size_t>(length >= 29 ? 29 : length)) {
    db_fclose(f);
    return 0;
  }
  // The place of this value depends on the record length: offset 24 in a file of exactly 28 bytes,
  // offset 25 from 29 bytes on. Files of 24 to 27 bytes have none and keep 1.
  long hemisphere = 1;
  if (length == 28) hemisphere = le32(rec + 24);
  else if (length >= 29) hemisphere = le32(rec + 25);
  if (db_fclose(f) != 0) return 0;
  const int zone = le32(rec);
  // UTM zones run from 1 to 60. As 0 is also this function's failure result, a zone of 0 could not
  // be told from an error. The prefix and zone globals are only replaced after this test.
  if (zone <= 0 || zone > 60) {
    log_me("lake chart: %s gives zone %d", name, zone);
    return 0;
  }
  MapPrefix[0] = static_cast<char>(rec[8]);
  MapPrefix[1] = static_cast<char>(rec[9]);
  MapPrefix[2] = '\0';
  MaxSubFileID = static_cast<char>(rec[10]);
  MaxDepthLayer = le32(rec + 4);
  UTMZone = zone;
  s_lUTMZoneHemisphere = hemisphere;
  if (cardName != nullptr) {
    // The name fills its 12 bytes without a promised terminator, so one is added.
    std::memcpy(cardName, rec + 12, 12);
    cardName[12] = '\0';
  }
  // The prefix starts file names: printable characters other than separators only.
  for (int i = 0; i < 2; i++) {
    const char c = MapPrefix[i];
    if (c <= ' ' || c > '~' || c == '/' || c == '\\' || c == '.') {
      log_me("lake chart: %s holds no usable map prefix", name);
      return 0;
    }
  }
  std::snprintf(name, sizeof name, "%s%sgrddef.bin", QSVPath, MapPrefix);
  f = db_fopen(name, "rb");
  if (f == nullptr) return 0;
  const long glen = fileLength(f);
  const S32 n = cl_freadS32(f);
  // The count is only believed when the file can hold it: a 4-byte head and 44 bytes per grid, so
  // 3 grids need at least 136 bytes.
  if (glen < 4 || n < 0 || n > CL_MAX_GRIDS || 4 + 44L * n > glen) {
    log_me("lake chart: %s holds %d grids in %ld bytes, the card does not open", name, n, glen);
    db_fclose(f);
    return 0;
  }
  NumGrids = n;
  std::snprintf(ImageLibraryIndex, sizeof ImageLibraryIndex, "%s%s", QSVPath, MapPrefix);
  for (int i = 0; i < n; i++) {
    U8 g[44];
    if (db_fread(g, 2, 44, f) != 44) {
      db_fclose(f);
      return 0;
    }
    GRIDDEF& d = GridDefs[i];
    d.GridID = le32(g);
    d.GridMinX = le32(g + 4);
    d.GridMinY = le32(g + 8);
    d.GridMaxX = le32(g + 12);
    d.GridMaxY = le32(g + 16);
    d.GridWidth = le32(g + 20);
    d.GridHeight = le32(g + 24);
    d.nGridCol = le32(g + 28);
    d.nGridRow = le32(g + 32);
    U64 bits = 0;
    // Builds the 8 bytes from the highest down, since they are stored lowest first, and then
    // copies the bits into the double unchanged.
    for (int k = 7; k >= 0; k--) bits = (bits << 8) | g[36 + k];
    std::memcpy(&d.MetersPerPixel, &bits, 8);
    // An unusable grid keeps its place in the table, so indices still match the file, and the card
    // opens without it.
    GridUsable[i] = gridUsable(d) ? 1 : 0;
    if (!GridUsable[i]) log_me("lake chart: grid %d of %s is not usable", i, name);
  }
  isFTCChip = 0;
  isMetricEncoded = 0;
  // Up to two marker words may follow the grids. They are read in sequence, so the second is only
  // reached after the first has been consumed.
  if (glen >= 4 + 44L * n + 4) {
    U8 w[4];
    if (db_fread(w, 2, 4, f) == 4 && static_cast<U32>(le32(w)) == 0x7F73E4C3u) isFTCChip = 1;
    if (glen >= 4 + 44L * n + 8 && db_fread(w, 2, 4, f) == 4 && static_cast<U32>(le32(w)) == 0x008C1B3Cu)
      isMetricEncoded = 1;
  }
  if (db_fclose(f) != 0) return 0;
  for (int i = 0; i < n; i++) {
    GridDefsValid[i] = 0;
    if (!GridUsable[i]) continue;
    // Grid ID 7 with prefix "mn" looks for mn7A.bin in the card's folder. A missing file only
    // leaves the grid marked 0.
    std::snprintf(name, sizeof name, "%s%ldA.bin", ImageLibraryIndex, static_cast<long>(GridDefs[i].GridID));
    FILE* t = db_fopen(name, "rb");
    if (t != nullptr) {
      GridDefsValid[i] = 1;
      if (db_fclose(t) != 0) return 0;
    }
  }
  InitialImageTileSize = g_ClParams.MAXBUFFEREDIMAGETILES;
  AllocateImageTileBuffer(InitialImageTileSize);
  // Both files are optional, so their results are not tested. The symbol list has to wait until
  // here because its name contains the map prefix.
  LoadYvParms(QSVPath);
  LoadYvSymList(QSVPath);
  return UTMZone;
}

void QSVToYvClose(void) {
  // Only buffers are dropped here; this function does not itself reset the grid table, the prefix
  // or the parameters.
  InitReadBuffer(1);
  AllocateImageTileBuffer(0);
  ClearVectroTileBuffer();
}

int QSVGetCardName(const char* folderPath, char* buffer, int length) {
  if (buffer != nullptr && length > 0) buffer[0] = '\0';
  if (folderPath == nullptr) return 0;
  char name[200];
  std::snprintf(name, sizeof name, "%ssetup.bin", folderPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return 0;
  U8 rec[24] = {};
  const size_t got = std::fread(rec, 1, sizeof rec, f);
  db_fclose(f);
  if (got != sizeof rec) return 0;
  // A null buffer is allowed, which lets a caller merely ask whether the folder holds a complete
  // set-up record.
  if (buffer != nullptr && length > 0) {
    int i = 0;
    // Stops at the first zero byte, after 12 characters, or when only the terminator still fits: a
    // length of 5 gives at most 4 characters.
    for (; i < length - 1 && i < 12 && rec[12 + i] != 0; i++) buffer[i] = static_cast<char>(rec[12 + i]);
    buffer[i] = '\0';
  }
  return 1;
}

long QsvYv_lGetUtmZoneHemisphere(void) { return s_lUTMZoneHemisphere; }

void QSVSelectMap(const char* prefix) {
  if (prefix == nullptr) return;
  // Takes at most two characters, so the result always fits the 3 bytes. A later LoadYvSymList
  // uses the new prefix.
  std::snprintf(MapPrefix, sizeof MapPrefix, "%.2s", prefix);
}
