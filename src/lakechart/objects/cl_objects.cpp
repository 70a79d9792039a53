// Chart objects, names and texts of a lake-chart card.
#include "lakechart/objects/cl_objects.h"

#include <cmath>
#include <cstring>

#include "core/service/log_me.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/objects/cl_labels.h"

// Reads place names, point objects and contour-label records from cell-indexed files and hands
// them out piece by piece. An enumeration opens a file, matches its trailer to a grid, walks the
// cells under a rectangle one block at a time, then decodes and filters the records and copies
// each match into a heap object. Contour labels go through the same walk, but with a single static
// reader that returns whole blocks. The working grid and GridCellBounds are globals shared by both
// paths, so interleaved readers overwrite each other's values unless they set them again, as the
// enumerations do.
int WantExtendedText = 0;
// The first name below this figure ends its whole cell in QSVEnumNextName.
int MinPopulation = 0;
// Caps the names returned from one cell, not the records examined; the default amounts to no cap.
int MaxNamesPerTile = 0x7FFFFFFF;
// Must hold the bounds of the block whose records are being placed, because ClCellWorldPoint takes
// no cell argument.
MNMXCORL GridCellBounds{0, 0, 0, 0};

namespace {

constexpr int MAX_INDEX_DEPTH = 16;

// The index node being read.
U8 IndexRecordBlock[(CL_MAX_INDEX_FANOUT + 1) * 8];

// "text.bin", shared by every enumeration.
CL_CELL_FILE s_text{};
bool s_textOpen = false;

// The contour-label reader.
CL_CELL_FILE s_ctext{};
bool s_ctextOpen = false;
CL_CELL_WALK s_ctextWalk{};
char s_ctextLetter = 'A';

S32 le32(const U8* p) { return ClLe32(p); }

S32 floorDiv(long long a, S32 b) { return ClFloorDiv(a, b); }

// Refuses ranges outside the file before seeking. The limit is tested as c->length - length, so a
// large offset cannot overflow a sum. A zero length succeeds without touching the file, and a
// short read counts as failure.
bool readAt(CL_CELL_FILE* c, long offset, void* buffer, int length, int site) {
  if (offset < 0 || length < 0 || offset > c->length - length) return false;
  if (length == 0) return true;
  if (db_fseek(c->file, offset, SEEK_SET) != 0) return false;
  return db_fread(buffer, site, length, c->file) == length;
}

// The end of the data area: the trailer follows it.
long dataEnd(const CL_CELL_FILE* c) { return c->length - CL_CELL_TRAILER_BYTES; }

// Stops at n bytes, at a zero byte or when dst is full, whichever comes first, and then
// terminates; size must be at least 1.
void copyText(char* dst, int size, const U8* src, int n) {
  int k = 0;
  while (k < n && k < size - 1 && src[k] != 0) {
    dst[k] = static_cast<char>(src[k]);
    k++;
  }
  dst[k] = '\0';
}

// Header and text share one allocation. The text member already has room for the terminator, so n
// extra bytes are enough. A null text becomes an empty one, and the caller owns the result.
CL_OBJECT* newObject(int type, int value, int size, int number, S32 x, S32 y, const char* text) {
  const size_t n = text != nullptr ? std::strlen(text) : 0;
  auto* o = static_cast<CL_OBJECT*>(cl_trymalloc(sizeof(CL_OBJECT) + n));
  if (o == nullptr) return nullptr;
  std::memset(o, 0, sizeof(CL_OBJECT));
  *o = CL_OBJECT{type, value, size, number, x, y, {0, 0}, static_cast<S32>(n), {0}};
  if (n > 0) std::memcpy(o->text, text, n);
  o->text[n] = '\0';
  return o;
}

// Symbols and texts share pnts.bin, which is why QSVEnumNextObject still filters by type. Shields
// never get here: their path is built from a grid.
const char* fileOfKind(int kind) {
  switch (kind) {
    case CL_OBJ_CITY: return "cities.bin";
    case CL_OBJ_LAKE: return "lnames.bin";
    default: return "pnts.bin";
  }
}

// Keeps the sign, since a negative kind asks for objects without their text; an unknown kind falls
// back to symbols.
int normaliseKind(int kind) {
  const int a = kind < 0 ? -kind : kind;
  if (a == CL_OBJ_SYMBOL || a == CL_OBJ_TEXT || a == CL_OBJ_CITY || a == CL_OBJ_LAKE || a == CL_OBJ_SHIELD) return kind;
  return kind < 0 ? -CL_OBJ_SYMBOL : CL_OBJ_SYMBOL;
}

}  // namespace

// Each 32-bit word packs two signed 16-bit fields, low half first. The type is not stored but
// derived, and the later tests override the earlier ones.
void DecodePointRec(const U8* b, PointRec* r) {
  r->id = le32(b);
  const U32 w1 = static_cast<U32>(le32(b + 4)), w2 = static_cast<U32>(le32(b + 8));
  r->value = static_cast<S16>(w1 & 0xFFFF);
  r->extended = static_cast<S16>(w1 >> 16);
  r->x = static_cast<S16>(w2 & 0xFFFF);
  r->y = static_cast<S16>(w2 >> 16);
  copyText(r->text, sizeof r->text, b + 12, 64);
  r->type = CL_OBJ_SYMBOL;
  if (r->text[0] != '\0' || r->extended == 1) r->type = CL_OBJ_TEXT;
  // A negative value marks a shield, even if the record has text. A low half of 0xFFFB reads as
  // -5, so the record becomes a shield with value 5.
  if ((w1 & 0x8000u) != 0) {
    r->type = CL_OBJ_SHIELD;
    r->value = static_cast<S16>(-static_cast<int>(r->value));
  }
}

void DecodeNameRec(const U8* b, NameRec* r) {
  r->population = le32(b);
  const U32 w1 = static_cast<U32>(le32(b + 4)), w2 = static_cast<U32>(le32(b + 8));
  r->kind = static_cast<S16>(w1 & 0xFFFF);
  r->length = static_cast<S16>(w1 >> 16);
  r->x = static_cast<S16>(w2 & 0xFFFF);
  r->y = static_cast<S16>(w2 >> 16);
  r->code[0] = static_cast<char>(b[12]);
  r->code[1] = static_cast<char>(b[13]);
  r->code[2] = '\0';
  // A name ends at its length, its first zero or the end of its 68-byte field.
  const int n = r->length > 0 && r->length < 68 ? r->length : 68;
  copyText(r->text, sizeof r->text, b + 16, n);
}

// Reads 12 bytes; the top byte of the first word is ignored.
void DecodeTextRec(const U8* b, TextRec* r) {
  const U32 w0 = static_cast<U32>(le32(b)), w1 = static_cast<U32>(le32(b + 4)), w2 = static_cast<U32>(le32(b + 8));
  r->position = static_cast<S16>(w0 & 0xFFFF);
  r->character = static_cast<U8>((w0 >> 16) & 0xFF);
  r->x = static_cast<S16>(w1 & 0xFFFF);
  r->y = static_cast<S16>(w1 >> 16);
  r->fontSize = static_cast<S16>(w2 & 0xFFFF);
  r->angle = static_cast<S16>(w2 >> 16);
}

// Depends on GridCellBounds being that of the record's own cell. A record y of 2500 is passed on
// as 7500.
CL_POINT ClCellWorldPoint(S32 rx, S32 ry) {
  CL_POINT p{};
  TilePointToWorldPoint(&p, rx, 10000 - ry, &GridCellBounds);  // records count y from the south edge
  return p;
}

// Returns 1 with the file open, or 0 with it closed. The trailer supplies the grid id, index
// fan-out, depth and root offset, in that order, to the lookups that follow.
int ClCellFileOpen(CL_CELL_FILE* c, const char* path) {
  std::memset(c, 0, sizeof *c);
  const char* base = std::strrchr(path, '/');
  std::snprintf(c->name, sizeof c->name, "%s", base != nullptr ? base + 1 : path);
  c->file = db_fopen2(path, "rb");
  if (c->file == nullptr) return 0;
  c->length = db_flength(c->file);
  U8 t[CL_CELL_TRAILER_BYTES];
  if (c->length < CL_CELL_TRAILER_BYTES || !readAt(c, c->length - CL_CELL_TRAILER_BYTES, t, CL_CELL_TRAILER_BYTES, 40)) {
    ClCellFileClose(c);
    return 0;
  }
  for (int i = 0; i < 5; i++) c->trailer[i] = le32(t + 4 * i);
  // The index's depth and root must lie in the file; the fan-out is checked per node.
  if (c->trailer[2] < 1 || c->trailer[2] > MAX_INDEX_DEPTH || c->trailer[3] < 0 || c->trailer[3] > dataEnd(c)) {
    ClCellFileClose(c);
    return 0;
  }
  return 1;
}

// Clearing the pointer makes a second close harmless.
void ClCellFileClose(CL_CELL_FILE* c) {
  if (c->file != nullptr) db_fclose(c->file);
  c->file = nullptr;
}

// Returns the data offset, or a negative value if there is none; next may then give a later key
// that the file holds, which ClCellWalkNext uses to skip gaps.
long ClCellLookup(CL_CELL_FILE* c, S32 key, S32* length, S32* next) {
  *next = -1;
  *length = 0;
  const S32 n = c->trailer[1];
  if (n < 1 || n > CL_MAX_INDEX_FANOUT) {
    // A node larger than the index block: the key is absent.
    if (n > CL_MAX_INDEX_FANOUT && c->warned == 0) {
      log_me("lake chart: %s: index fan-out %ld above %d", c->name, static_cast<long>(n), CL_MAX_INDEX_FANOUT);
      c->warned = 1;
    }
    return -1;
  }
  // A node holds n + 1 pairs; the scan never looks past the n-th.
  const CL_CELL_INDEX index{c->file, c->length, dataEnd(c), c->trailer[3], c->trailer[2],
                            static_cast<int>(n) + 1, static_cast<int>(n), 41, 42};
  return ClCellIndexFind(&index, key, length, next, IndexRecordBlock);
}

// Besides returning the grid's index, this makes it the working grid, which ClCellWalkStart needs
// for its column and row sums. Returns -1 if no grid has the file's id or it cannot be set.
int ClCellFileGrid(const CL_CELL_FILE* c) {
  for (int i = 0; i < NumGrids; i++) {
    if (GridDefs[i].GridID != c->trailer[0]) continue;
    if (!SetGridVals(i)) return -1;
    return i;
  }
  return -1;
}

void ClCellWalkStart(CL_CELL_WALK* w, const MNMXCORL* rect) {
  std::memset(w, 0, sizeof *w);
  w->rect = *rect;
  if (nGridCol <= 0 || nGridRow <= 0 || GridWidth <= 0 || GridHeight <= 0) {
    w->ended = 1;
    return;
  }
  // A rectangle left of or below the grid starts at its first column or row.
  w->c0 = floorDiv(static_cast<long long>(rect->xmn) - GridMinX, GridWidth);
  w->c1 = floorDiv(static_cast<long long>(rect->xmx) - GridMinX, GridWidth);
  w->r0 = floorDiv(static_cast<long long>(rect->ymn) - GridMinY, GridHeight);
  w->r1 = floorDiv(static_cast<long long>(rect->ymx) - GridMinY, GridHeight);
  if (w->c0 < 0) w->c0 = 0;
  if (w->r0 < 0) w->r0 = 0;
  if (w->c1 >= nGridCol) w->c1 = nGridCol - 1;
  if (w->r1 >= nGridRow) w->r1 = nGridRow - 1;
  if (w->c0 > w->c1 || w->r0 > w->r1) w->ended = 1;
  w->col = w->c0;
  w->row = w->r0;
}

// Visits cells row by row and returns the next one present as a block the caller must free. Any
// break marks the walk ended, so later calls return null too. The working grid must be the file's,
// as ids and bounds are computed from it.
CL_CELL_BLOCK* ClCellWalkNext(CL_CELL_WALK* w, CL_CELL_FILE* c, int recordBytes) {
  while (w->ended == 0 && w->row <= w->r1) {
    if (w->col > w->c1) {
      w->row++;
      w->col = w->c0;
      continue;
    }
    const long long id = static_cast<long long>(w->row) * nGridCol + w->col;
    if (id > 0x7FFFFFFF) break;
    const S32 cell = static_cast<S32>(id);
    // Advanced before the lookup, so every continue below makes progress.
    w->col++;
    S32 length = 0, next = -1;
    const long at = ClCellLookup(c, cell, &length, &next);
    if (at == -2) break;
    if (at < 0) {
      // Absent: jump to the next cell the file holds when it lies further on.
      if (next > cell) {
        // With 100 columns and a walk over columns 10 to 12, a next of 705 means row 7, column 5,
        // so the walk resumes at row 7, column 10. A column past c1 wraps to the next row at the
        // loop's top.
        const int row = next / nGridCol, col = next % nGridCol;
        if (row > w->r1) break;
        if (row > w->row) {
          w->row = row;
          w->col = col < w->c0 ? w->c0 : col;
        } else if (row == w->row && col > w->col) {
          w->col = col;
        }
      }
      continue;
    }
    // A block that is not a whole number of records ends the walk.
    if (length % recordBytes != 0) break;
    // Records sit directly behind the header in the same allocation, so one free releases both.
    auto* b = static_cast<CL_CELL_BLOCK*>(cl_trymalloc(sizeof(CL_CELL_BLOCK) + static_cast<size_t>(length)));
    if (b == nullptr) break;
    std::memset(b, 0, sizeof *b);
    b->cell = cell;
    b->count = length / recordBytes;
    b->recordBytes = recordBytes;
    b->records = reinterpret_cast<U8*>(b + 1);
    GetGridBounds(cell, &b->bounds);
    if (!readAt(c, at, b->records, length, 43)) {
      cl_free(b);
      break;
    }
    GridCellBounds = b->bounds;
    return b;
  }
  w->ended = 1;
  return nullptr;
}

void ClCellBlockFree(CL_CELL_BLOCK* b) {
  if (b != nullptr) cl_free(b);
}

// On success the caller owns the handle and releases it with QSVEndEnumObjects; on failure the
// handle is null and nothing stays open.
int QSVBeginEnumObjects(S32 x, S32 y, double radius, double scale, int kind, CL_OBJ_ENUM** handle) {
  *handle = nullptr;
  kind = normaliseKind(kind);
  const int a = kind < 0 ? -kind : kind;
  // Written as a negation so that a NaN radius also becomes 0.
  if (!(radius >= 0)) radius = 0;
  if (radius > 1e8) radius = 1e8;
  const S32 m = static_cast<S32>(radius + 0.5);
  char path[240];
  if (a == CL_OBJ_SHIELD) {
    const double s = std::isfinite(scale) && scale < 800.0 ? scale : 800.0;
    // Takes the first grid at or below the wanted metres per pixel, else the last one. If the
    // grids run 400, 200, 100, a scale of 250 picks 200. A non-finite scale counts as 800.
    int g = NumGrids - 1;
    for (int i = 0; i < NumGrids; i++) {
      if (GridDefs[i].MetersPerPixel <= s) {
        g = i;
        break;
      }
    }
    if (g < 0) return 0;
    std::snprintf(path, sizeof path, "%s%s%ldS.bin", QSVPath, MapPrefix, static_cast<long>(GridDefs[g].GridID));
  } else {
    std::snprintf(path, sizeof path, "%s%s%s", QSVPath, MapPrefix, fileOfKind(a));
  }
  auto* h = static_cast<CL_OBJ_ENUM*>(cl_trymalloc(sizeof(CL_OBJ_ENUM)));
  if (h == nullptr) return 0;
  std::memset(h, 0, sizeof *h);
  if (!ClCellFileOpen(&h->cells, path)) {
    cl_free(h);
    return 0;
  }
  // Must come before the walk starts, because it sets the grid that the walk divides by.
  h->grid = ClCellFileGrid(&h->cells);
  if (h->grid < 0) {
    ClCellFileClose(&h->cells);
    cl_free(h);
    return 0;
  }
  h->centreX = x;
  h->centreY = y;
  h->kind = kind;
  h->rect = MNMXCORL{static_cast<S32>(static_cast<long long>(x) - m), static_cast<S32>(static_cast<long long>(y) - m),
                     static_cast<S32>(static_cast<long long>(x) + m), static_cast<S32>(static_cast<long long>(y) + m)};
  h->cursor = CL_POINT{h->rect.xmn - GridWidth, h->rect.ymn};
  ClCellWalkStart(&h->walk, &h->rect);
  *handle = h;
  return 1;
}

namespace {

// The next block of the handle's walk (the working grid is the handle's).
bool nextBlock(CL_OBJ_ENUM* h, int recordBytes) {
  if (h->block != nullptr) {
    ClCellBlockFree(h->block);
    h->block = nullptr;
  }
  // Another enumeration or the label reader may have selected a different grid since the last
  // block.
  if (!SetGridVals(h->grid)) return false;
  h->block = ClCellWalkNext(&h->walk, &h->cells, recordBytes);
  if (h->block == nullptr) return false;
  h->cell = h->block->cell;
  return true;
}

}  // namespace

// Returns 1 with an object the caller owns, or 0 at the end. A block with no records is simply
// passed over.
int QSVEnumNextObject(CL_OBJ_ENUM* h, CL_OBJECT** record) {
  *record = nullptr;
  if (h == nullptr) return 0;
  const int a = h->kind < 0 ? -h->kind : h->kind;
  if (a == CL_OBJ_CITY || a == CL_OBJ_LAKE) return QSVEnumNextName(h, record);
  for (;;) {
    if (h->block == nullptr || h->block->next >= h->block->count) {
      if (!nextBlock(h, CL_POINT_RECORD_BYTES)) return 0;
      continue;
    }
    CL_CELL_BLOCK* b = h->block;
    PointRec r;
    DecodePointRec(b->records + static_cast<size_t>(b->next) * CL_POINT_RECORD_BYTES, &r);
    // Moved on before the filters, so a rejected record is not read again.
    b->next++;
    // Restored on each call, because another reader may have loaded a block in between.
    GridCellBounds = b->bounds;
    const CL_POINT at = ClCellWorldPoint(r.x, r.y);
    const S32 x = at.x, y = at.y;
    if (!PointInBound(x, y, &h->rect)) continue;
    if (a != r.type) continue;
    char* text = nullptr;
    // Fetched only after the filters, which spares text.bin lookups for rejected records.
    if (h->kind >= CL_OBJ_SYMBOL) GetObjectText(&r, &text);
    CL_OBJECT* o = newObject(r.type, r.value, 16, 1, x, y, text);
    if (text != nullptr) cl_free(text);
    if (o == nullptr) continue;
    *record = o;
    return 1;
  }
}

int QSVEnumNextName(CL_OBJ_ENUM* h, CL_OBJECT** record) {
  *record = nullptr;
  if (h == nullptr) return 0;
  const int a = h->kind < 0 ? -h->kind : h->kind;
  for (;;) {
    if (h->block == nullptr || h->block->next >= h->block->count) {
      if (!nextBlock(h, CL_NAME_RECORD_BYTES)) return 0;
      continue;
    }
    CL_CELL_BLOCK* b = h->block;
    if (b->names >= MaxNamesPerTile) {
      // Marking the block as used up makes the next pass load the following cell.
      b->next = b->count;
      continue;
    }
    NameRec r;
    DecodeNameRec(b->records + static_cast<size_t>(b->next) * CL_NAME_RECORD_BYTES, &r);
    b->next++;
    if (r.population < MinPopulation) {
      b->next = b->count;  // the rest of the cell is smaller
      continue;
    }
    GridCellBounds = b->bounds;
    const CL_POINT at = ClCellWorldPoint(r.x, r.y);
    const S32 x = at.x, y = at.y;
    // File kinds map to object types by adding 10, so kind 2 is returned as type 12.
    if (r.kind + 10 != a || !PointInBound(x, y, &h->rect)) continue;
    int number = 1;
    // Only kind 2 takes its number from the code's leading digits: "42" gives 42, "7A" gives 7,
    // and no digit gives 0.
    if (r.kind == 2) {
      number = 0;
      for (int i = 0; i < 2 && r.code[i] >= '0' && r.code[i] <= '9'; i++) number = number * 10 + (r.code[i] - '0');
    }
    CL_OBJECT* o = newObject(r.kind + 10, r.kind, r.population, number, x, y, r.text);
    if (o == nullptr) continue;
    b->names++;
    *record = o;
    return 1;
  }
}

// Closes the shared text.bin even when the handle is null.
void QSVEndEnumObjects(CL_OBJ_ENUM* h) {
  GetObjectText(nullptr, nullptr);
  if (h == nullptr) return;
  ClCellFileClose(&h->cells);
  ClCellBlockFree(h->block);
  cl_free(h);
}

// A null record only closes text.bin. Otherwise inline text wins, and text.bin is consulted only
// for extended records while WantExtendedText is set. The caller frees the string whenever the
// pointer is not null.
int GetObjectText(const PointRec* r, char** text) {
  if (r == nullptr) {
    if (s_textOpen) ClCellFileClose(&s_text);
    s_textOpen = false;
    return 0;
  }
  *text = nullptr;
  if (r->text[0] != '\0') {
    auto* t = static_cast<char*>(cl_trymalloc(66));
    if (t == nullptr) return 0;
    std::snprintf(t, 66, "%.64s", r->text);
    *text = t;
    return static_cast<int>(std::strlen(t));
  }
  if (r->extended == 0 || WantExtendedText == 0) return 0;
  if (!s_textOpen) {
    char path[240];
    std::snprintf(path, sizeof path, "%s%stext.bin", QSVPath, MapPrefix);
    if (!ClCellFileOpen(&s_text, path)) return 0;
    s_textOpen = true;
  }
  S32 length = 0, next = -1;
  const long at = ClCellLookup(&s_text, r->id, &length, &next);
  // A miss leaves text.bin open for the next lookup, while a successful read closes it below.
  if (at < 0 || length <= 0) return 0;
  auto* t = static_cast<char*>(cl_trymalloc(static_cast<size_t>(length) + 1));
  if (t == nullptr) return 0;
  if (!readAt(&s_text, at, t, length, 44)) {
    cl_free(t);
    return 0;
  }
  t[length] = '\0';
  ClCellFileClose(&s_text);
  s_textOpen = false;
  *text = t;
  return static_cast<int>(std::strlen(t));
}

// Looks only at the first 1024 bytes of the list. Returns 1 when the id is found, with the name
// cut to fit size.
int QSVGetObjectNameFromID(int id, char* dst, int size) {
  if (dst == nullptr || size <= 0) return 0;
  dst[0] = '\0';
  char path[240];
  std::snprintf(path, sizeof path, "%s%sobjlst.txt", QSVPath, MapPrefix);
  FILE* f = db_fopen(path, "rb");
  if (f == nullptr) return 0;
  char buf[1025];
  const int n = static_cast<int>(std::fread(buf, 1, 1024, f));
  db_fclose(f);
  if (n <= 0) return 0;
  buf[n] = '\0';
  char key[24];
  // The bar and comma delimit the number, so id 12 matches "|12," but neither "|112," nor "|120,".
  const int kn = std::snprintf(key, sizeof key, "|%d,", id);
  for (int i = 0; i + kn <= n; i++) {
    if (std::memcmp(buf + i, key, static_cast<size_t>(kn)) != 0) continue;
    // The entry ends at its line end or at the bytes read.
    int k = 0;
    for (int j = i + kn; j < n && buf[j] != '\r' && buf[j] != '\n' && buf[j] != '\0' && k < size - 1; j++) dst[k++] = buf[j];
    dst[k] = '\0';
    return 1;
  }
  return 0;
}

// Symbols only; for anything else the outputs are left untouched.
int QSVGetNavaidData(const CL_OBJECT* o, S32* x, S32* y, int* value) {
  if (o == nullptr || o->type != CL_OBJ_SYMBOL) return 0;
  *x = o->x;
  *y = o->y;
  *value = o->value;
  return 1;
}

// Type 0 accepts any object. The terminator is not counted in len, so dst needs len + 1 bytes: a
// 12-byte text with len 8 writes 8 bytes and a zero at dst[8].
int QSVGetChartText(const CL_OBJECT* o, int type, S32* x, S32* y, char* dst, int len) {
  if (o == nullptr || (type != 0 && o->type != type) || len < 0) return 0;
  *x = o->x;
  *y = o->y;
  const int n = o->textLength < len ? o->textLength : len;
  if (n > 0) std::memcpy(dst, o->text, static_cast<size_t>(n));
  dst[n] = '\0';
  return n;
}

int QSVGetHighwayShieldData(void) { return 1; }

// Ends any earlier pass first, as there is just one reader. It is marked open only once the file,
// grid and label list are all ready.
int GetQSVCTextInit(int width, int height, S32 cx, S32 cy, double mpp, CL_POINT* cursor, char subFile) {
  GetQSVCTextTerminate();
  char path[240];
  std::snprintf(path, sizeof path, "%s%sctext%c.bin", QSVPath, MapPrefix, subFile);
  if (!ClCellFileOpen(&s_ctext, path)) return 0;
  if (ClCellFileGrid(&s_ctext) < 0) {
    ClCellFileClose(&s_ctext);
    return 0;
  }
  // The halves are whole pixels: width 801 at 2.5 metres gives 400 * 2.5 = 1000, and the bounds
  // then add 1 on each side.
  const S32 hw = static_cast<S32>((width / 2) * mpp), hh = static_cast<S32>((height / 2) * mpp);
  YvImageBounds = MNMXCORL{cx - hw - 1, cy - hh - 1, cx + hw + 1, cy + hh + 1};
  if (!ClLabelListStart()) {
    ClCellFileClose(&s_ctext);
    return 0;
  }
  s_ctextOpen = true;
  s_ctextLetter = subFile;
  if (cursor != nullptr) *cursor = CL_POINT{YvImageBounds.xmn - GridWidth, YvImageBounds.ymn};
  ClCellWalkStart(&s_ctextWalk, &YvImageBounds);
  return 1;
}

// Does not select the grid again, so the one set by GetQSVCTextInit must stay current between
// tiles. The caller owns each block.
CL_CELL_BLOCK* GetQSVCTextTile(CL_POINT* cursor) {
  if (!s_ctextOpen) return nullptr;
  CL_CELL_BLOCK* b = ClCellWalkNext(&s_ctextWalk, &s_ctext, CL_TEXT_RECORD_BYTES);
  if (b == nullptr) return nullptr;
  b->subFile = s_ctextLetter;
  if (cursor != nullptr) *cursor = CL_POINT{b->bounds.xmn, b->bounds.ymn};
  b->cursor = CL_POINT{b->bounds.xmn, b->bounds.ymn};
  return b;
}

// Also runs at the start of every init, so ClLabelListEnd must accept a call with no list
// allocated.
void GetQSVCTextTerminate(void) {
  if (s_ctextOpen) ClCellFileClose(&s_ctext);
  s_ctextOpen = false;
  ClLabelListEnd();
}
