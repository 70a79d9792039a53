// Text images. Font names are cut to their field, glyphs must lie inside the glyph data, and
// every size read from the card is checked before it sizes an allocation.
#include "lakechart/image/cl_text.h"

#include <cstdio>
#include <cstring>

#include "lakechart/image/cl_colors.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"

namespace {

constexpr long FONTS_TXT_MAX = 65536;
// Keeps 16 * n at 65536 or less, so the size sums in TextChangeFontSize fit into S32.
constexpr S32 FONT_MAX_GLYPHS = 4096;
// Keeps width * height at 65025 or less, which cannot overflow in the glyph check.
constexpr S32 GLYPH_MAX_SIDE = 255;

S32 le32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}

// Drops the loaded font but keeps the font list, so another size can be loaded. The glyph data
// pointer lies inside the block and has to go with it.
void freeGlyphs(CL_TEXT_IMAGES* t) {
  if (t->block != nullptr) cl_free(t->block);
  t->block = nullptr;
  t->glyphData = nullptr;
  t->glyphBytes = 0;
  t->fontSize = 0;
  std::memset(t->glyphs, 0, sizeof t->glyphs);
}

void plot(CL_BITMAP* b, long x, long y, U8 index) {
  if (x < 0 || y < 0 || x >= b->width || y >= b->height) return;
  b->pixels[static_cast<size_t>(y) * b->width + x] = index;
}

}  // namespace

// Codes 32-127 have their own slots and the other codes share slot 96. Code 0 marks an empty slot,
// so a missing glyph in 32-127 gives null and does not fall back to slot 96.
const CL_GLYPH* ClGlyphOf(const CL_TEXT_IMAGES* t, U8 c) {
  const CL_GLYPH* g = c >= 32 && c <= 127 ? &t->glyphs[c - 32] : &t->glyphs[96];
  return g->code != 0 ? g : nullptr;
}

// Reads the font list and loads the glyphs of the requested size. The path is joined to the name
// as it stands, so it must end with a separator. The struct is wiped without freeing, so call
// TextImagesDestroy before using it again.
int TextImagesInit(CL_TEXT_IMAGES* t, const char* path, int size) {
  std::memset(t, 0, sizeof *t);
  char name[220];
  std::snprintf(name, sizeof name, "%sfonts.txt", path);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return t->error = clError_FontFileIo;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length < 0 || length > FONTS_TXT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    db_fclose(f);
    return t->error = clError_FontFileIo;
  }
  char* text = static_cast<char*>(cl_trymalloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) {
    db_fclose(f);
    return t->error = clError_TextMemAlloc;
  }
  const size_t got = length > 0 ? std::fread(text, 1, static_cast<size_t>(length), f) : 0;
  db_fclose(f);
  // Ends the text at what was really read, which may be less than the length asked for.
  text[got] = '\0';
  int lines = 0;
  for (char* p = text; *p != '\0';) {
    char* e = std::strchr(p, '\n');
    // Lines of blanks, tabs and carriage returns are not counted. The second pass applies the same
    // test, so it cannot fill more entries than were allocated.
    const bool blank = p[std::strspn(p, " \t\r")] == '\n' || p[std::strspn(p, " \t\r")] == '\0';
    if (!blank) lines++;
    if (e == nullptr) break;
    p = e + 1;
  }
  if (lines == 0) {
    cl_free(text);
    return t->error = clError_FontFileEmpty;
  }
  t->list = static_cast<CL_FONT_ENTRY*>(cl_trymalloc(sizeof(CL_FONT_ENTRY) * static_cast<size_t>(lines)));
  if (t->list == nullptr) {
    cl_free(text);
    return t->error = clError_MemAlloc;
  }
  int result = 0;
  for (char* p = text; *p != '\0' && t->nFonts < lines;) {
    char* e = std::strchr(p, '\n');
    // Cuts the line off first, because sscanf skips newlines as white space and could take a
    // missing name from the next line.
    if (e != nullptr) *e = '\0';
    if (p[std::strspn(p, " \t\r")] != '\0') {
      long s = 0;
      CL_FONT_ENTRY& fe = t->list[t->nFonts];
      // A line looks like "12, name". The name is limited to 127 characters and a terminator, and
      // stops at white space, which also drops a trailing carriage return.
      if (std::sscanf(p, "%ld ,%127s", &s, fe.name) != 2) {
        result = clError_FontFileInvalid;
        break;
      }
      fe.size = static_cast<S32>(s);
      t->nFonts++;
    }
    if (e == nullptr) break;
    p = e + 1;
  }
  cl_free(text);
  if (result == 0) result = TextChangeFontSize(t, path, size);
  if (result != 0) {
    // Releases the list as well, so a failed start leaves nothing to free.
    TextImagesDestroy(t);
    t->error = result;
  }
  return result;
}

void TextImagesDestroy(CL_TEXT_IMAGES* t) {
  freeGlyphs(t);
  if (t->list != nullptr) cl_free(t->list);
  t->list = nullptr;
  t->nFonts = 0;
}

int TextImagesAreValid(const CL_TEXT_IMAGES* t) { return t->block != nullptr ? 1 : 0; }

// Does nothing if this size is already loaded. Otherwise the old glyphs are freed before the new
// font is looked up, so after a failure no glyphs are loaded and DrawText returns 0. Errors are
// returned but not stored in t->error.
int TextChangeFontSize(CL_TEXT_IMAGES* t, const char* path, int size) {
  if (t->block != nullptr && size == t->fontSize) return 0;
  freeGlyphs(t);
  const CL_FONT_ENTRY* entry = nullptr;
  for (int i = 0; i < t->nFonts && entry == nullptr; i++)
    if (t->list[i].size == size) entry = &t->list[i];
  if (entry == nullptr) return clError_FontFileMissing;
  char name[300];
  std::snprintf(name, sizeof name, "%s%s", path, entry->name);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return clError_FontFileIo;
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  U8 head[8];
  if (length < 8 || std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8) {
    db_fclose(f);
    return clError_FontFileIo;
  }
  const S32 total = le32(head), n = le32(head + 4);
  // The first word counts the bytes that follow it: the glyph count, 16 bytes per glyph record,
  // then the pixels. For 96 glyphs it must be at least 4 + 1536 = 1540. The range of n is tested
  // first so that the product is known to fit.
  if (n < 0 || n > FONT_MAX_GLYPHS || total < 4 + 16 * n || total > length - 4) {
    db_fclose(f);
    return clError_FontFileIo;
  }
  t->block = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(total)));
  if (t->block == nullptr) {
    db_fclose(f);
    return clError_TextMemAlloc;
  }
  // The count was already read with the header, so it is copied in and reading resumes right after
  // it.
  std::memcpy(t->block, head + 4, 4);
  if (std::fread(t->block + 4, 1, static_cast<size_t>(total - 4), f) != static_cast<size_t>(total - 4)) {
    db_fclose(f);
    freeGlyphs(t);
    return clError_FontFileIo;
  }
  db_fclose(f);
  t->glyphData = t->block + 4 + 16 * n;
  t->glyphBytes = total - 4 - 16 * n;
  for (S32 i = 0; i < n; i++) {
    const U8* r = t->block + 4 + 16 * i;
    // Offsets in the file count from its start and are rebased to the pixel data. With 96 glyphs
    // the pixels begin at 8 + 1536 = 1544, so a stored 1544 becomes 0.
    CL_GLYPH g{le32(r), le32(r + 4) - (8 + 16 * n), le32(r + 8), le32(r + 12)};
    const bool inside = g.width >= 1 && g.width <= GLYPH_MAX_SIDE && g.height >= 1 && g.height <= GLYPH_MAX_SIDE &&
                        g.offset >= 0 && g.offset <= t->glyphBytes - g.width * g.height;
    if (!inside) continue;  // a glyph outside the block is dropped
    CL_GLYPH& slot = g.code >= 32 && g.code <= 127 ? t->glyphs[g.code - 32] : t->glyphs[96];
    // Code 0 would make the slot look empty, so it is stored as 1. The slot was chosen before, and
    // a later glyph for the same slot replaces the earlier one.
    if (g.code == 0) g.code = 1;
    slot = g;
  }
  // Set after a successful load, since the shortcut at the top relies on it.
  t->fontSize = size;
  return 0;
}

// Adds up the tallest glyph of each line and takes the widest line: lines of height 12 and 10 give
// a half height of 11. Characters without a glyph add nothing, just as DrawText skips them.
void TextMeasure(const CL_TEXT_IMAGES* t, const char* text, int length, int* halfHeight, int* width) {
  int sum = 0, widest = 0, lineH = 0, lineW = 0;
  // Runs one step past the text so that the last line is closed without a newline.
  for (int i = 0; i <= length; i++) {
    if (i == length || text[i] == '\n') {
      sum += lineH;
      if (lineW > widest) widest = lineW;
      lineH = lineW = 0;
      continue;
    }
    const CL_GLYPH* g = ClGlyphOf(t, static_cast<U8>(text[i]));
    if (g == nullptr) continue;
    lineW += g->width;
    if (g->height > lineH) lineH = g->height;
  }
  *halfHeight = sum / 2;
  *width = widest;
}

// Lays the text out unrotated from (x, y), its top left corner, and turns the ink pixels about
// (cx, cy) one by one.
int DrawText(CL_TEXT_IMAGES* t, int cx, int cy, CL_BITMAP* b, int x, int y, int angle, const char* text, int length,
             U8 index) {
  if (!BmIsValid(b) || !TextImagesAreValid(t)) return 0;
  const S32 a = ClFxAngle(angle);
  const S32 c = FxCos(a), s = FxSin(a);
  int top = y;  // bottom-up rows: each line moves down by its height
  int start = 0;
  while (start <= length) {
    int end = start;
    while (end < length && text[end] != '\n') end++;
    int lineH = 0;
    for (int i = start; i < end; i++) {
      const CL_GLYPH* g = ClGlyphOf(t, static_cast<U8>(text[i]));
      if (g != nullptr && g->height > lineH) lineH = g->height;
    }
    // Glyphs stand on the line's bottom edge, so shorter ones align below and not at the top. An
    // empty line has height 0, as in TextMeasure.
    const int bottom = top - lineH;
    int gx = x;
    for (int i = start; i < end; i++) {
      const CL_GLYPH* g = ClGlyphOf(t, static_cast<U8>(text[i]));
      if (g == nullptr) continue;
      const U8* px = t->glyphData + g->offset;
      for (int r = 0; r < g->height; r++) {
        for (int k = 0; k < g->width; k++) {
          if (px[r * g->width + k] != 0) continue;  // 0 is ink
          const int X = gx + k, Y = bottom + r;
          if (angle == 0) {
            plot(b, X, Y, index);
            continue;
          }
          const long u = X - cx, v = Y - cy;
          // Maps from text to image, so the signs of s are opposite to those in BmRotateCopy. With
          // c = 0 and s = 256, a pixel right of the centre moves above it.
          const long fx = static_cast<long>(cx) * 256 + u * c - v * s;
          const long fy = static_cast<long>(cy) * 256 + u * s + v * c;
          const long ix = fx >> 8, iy = fy >> 8;
          // Turning ink pixels forward can leave gaps, so a pixel more than half way to its
          // neighbour inks that one too: fx = 1000 is column 3 with fraction 232, which marks
          // columns 3 and 4.
          const bool rx = (fx & 255) > 128, ry = (fy & 255) > 128;
          plot(b, ix, iy, index);
          if (rx) plot(b, ix + 1, iy, index);
          if (ry) plot(b, ix, iy + 1, index);
          if (rx && ry) plot(b, ix + 1, iy + 1, index);
        }
      }
      gx += g->width;
    }
    top = bottom;
    start = end + 1;
  }
  return 1;
}

// Centres the text vertically on y in either mode; the flag affects the horizontal position alone.
int TextRender(CL_TEXT_IMAGES* t, CL_BITMAP* b, const char* text, int length, int centred, int x, int y, int angle, int,
               U32 colour, U32 outline) {
  if (!BmIsValid(b) || text == nullptr || length <= 0) return 0;
  int half = 0, width = 0;
  TextMeasure(t, text, length, &half, &width);
  const int left = centred != 0 ? x - width / 2 : x;
  const int rowY = b->height - y;  // y counts from the top
  const int top = rowY + half;
  int index = 0;
  PaletteColorAdd(&b->palette, colour, &index);
  // An outline of 0 means none, so black cannot be used as an outline colour.
  if (outline != 0) {
    int o = 0;
    PaletteColorAdd(&b->palette, outline, &o);
    const int d[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    // Draws four copies shifted by one pixel first, so that the text itself covers their middle.
    // They share the text's pivot, so the shifts turn with it.
    for (const auto& k : d) DrawText(t, x, rowY, b, left + k[0], top + k[1], angle, text, length, static_cast<U8>(o));
  }
  return DrawText(t, x, rowY, b, left, top, angle, text, length, static_cast<U8>(index));
}
