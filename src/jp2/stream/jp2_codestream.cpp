// Codestream marker segments and headers. Every segment's length is checked against what
// it holds before a value of it is stored or sizes anything; values that the records
// cannot hold (more than 32 levels, more than 97 quantisation values, a component index
// beyond Csiz) are refused with -19, features beyond Part 1 with -35.
#include "jp2/stream/jp2_codestream.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "jp2/stream/jp2_cache.h"
#include "jp2/tier1/jp2_component.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/stream/jp2_file.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/stream/jp2_tlm.h"

namespace {

// A byte of a segment: -50 when it is not there.
int s_byte(JP2_Cache* cache, U64 at, U8* value) {
  // Positions are carried in 64 bits, so the sums callers form cannot wrap. The limit is tested
  // here before the cast to the cache's 32-bit offset would drop the upper bits.
  if (at >= JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  int result = JP2_Cache_Read_UChar(cache, static_cast<U32>(at), value);
  // Only the short read is renamed; a failed allocation in the cache passes through unchanged.
  return result == JP2_ERR_SHORT_READ ? JP2_ERR_INPUT_ENDED : result;
}

// 16- and 32-bit values: the cache's own result (-2 when they are not there).
int s_short(JP2_Cache* cache, U64 at, U16* value) {
  // The whole value must end within the limit, not just start there: the last position accepted is
  // 2^32 - 2.
  if (at + 2 > JP2_INPUT_LIMIT) return JP2_ERR_SHORT_READ;
  return JP2_Cache_Read_UShort(cache, static_cast<U32>(at), value);
}

int s_long(JP2_Cache* cache, U64 at, U32* value) {
  if (at + 4 > JP2_INPUT_LIMIT) return JP2_ERR_SHORT_READ;
  return JP2_Cache_Read_ULong(cache, static_cast<U32>(at), value);
}

// The tiles a segment applies to: its own tile in a tile-part header, else all.
struct TileRange {
  U32 first;
  U32 end;
};

// The range is half open: a header of tile 3 gives 3 to 4, a main header 0 to num_tiles. The
// readers loop over it and so need no separate path for the two kinds of header.
TileRange s_tiles(const JP2_Image* image, U32 tile_header, U32 tile) {
  return tile_header ? TileRange{tile, tile + 1} : TileRange{0, image->num_tiles};
}

// Coding style and quantisation shape a tile's arrays: once they exist (the tile's first
// tile-part has been read with its packets) a later tile-part may not change them.
bool s_arraysMade(const JP2_Image* image, U32 tile_header, U32 tile) {
  // Never true in the main header, whose callers pass tile 0 merely as a filler. In a tile-part
  // header the tile index has already been checked against num_tiles by s_readSOT.
  return tile_header && image->tiles[tile].arrays_ready;
}

// The coding style of SPcod / SPcoc.
struct CodingStyle {
  U8 levels;
  // Code-block exponents as coded, 2 less than the real ones; s_applyCodingStyle adds the 2.
  U8 xcb, ycb;
  U8 style;
  U8 transform;
  // One byte for each resolution, which is one more than the levels: width exponent in the low
  // four bits, height exponent in the high four.
  U8 precincts[JP2_MAX_LEVELS + 1];
};

// Reads the five bytes of SPcod/SPcoc at at.
int s_readCodingStyle(JP2_Cache* cache, U64 at, CodingStyle* s) {
  // The order of the pointers is the order of the bytes in the segment, so it must not follow a
  // rearranged struct.
  U8* fields[5] = {&s->levels, &s->xcb, &s->ycb, &s->style, &s->transform};
  for (U32 i = 0; i < 5; i++) {
    int result = s_byte(cache, at + i, fields[i]);
    if (result != JP2_OK) return result;
  }
  return JP2_OK;
}

// Checks the coding style and reads the precinct sizes (levels + 1 bytes at at).
int s_checkCodingStyle(JP2_Cache* cache, U64 at, bool definedPrecincts, CodingStyle* s) {
  // This bound has to precede everything that uses resolutions, because precincts has room for
  // JP2_MAX_LEVELS + 1 entries.
  if (s->levels > JP2_MAX_LEVELS) return JP2_ERR_CODESTREAM;
  // In real exponents this means at most 1024 samples a side and 4096 in a block: codes 4 and 4
  // give 64 x 64, codes 8 and 0 give 1024 x 4, while 5 and 4 are refused.
  if (s->xcb > 8 || s->ycb > 8 || s->xcb + s->ycb > 8) return JP2_ERR_CODESTREAM;
  // Bits 0 to 5 are the six switches unpacked in s_applyCodingStyle; the two above them and
  // transforms other than 0 (9-7) and 1 (5-3) are not Part 1 features.
  if ((s->style & 0xC0) != 0 || s->transform > 1) return JP2_ERR_UNSUPPORTED;
  U32 resolutions = s->levels + 1u;
  if (!definedPrecincts) {
    std::fill_n(s->precincts, resolutions, JP2_NO_PRECINCT_SIZE);
    return JP2_OK;
  }
  U32 count = 0;
  if (at + resolutions > JP2_INPUT_LIMIT) return JP2_ERR_INPUT_ENDED;
  // The cache reports the end of the input through a short count rather than an error, hence the
  // separate test of count.
  int result = JP2_Cache_Read(cache, static_cast<U32>(at), resolutions, &count, s->precincts);
  if (result != JP2_OK) return result;
  if (count < resolutions) return JP2_ERR_INPUT_ENDED;
  // Starts at 1 because resolution 0 may have an exponent of 0. Above it a precinct is divided
  // between bands of half the size, so an exponent of 0 would leave less than one sample.
  for (U32 r = 1; r < resolutions; r++) {
    if ((s->precincts[r] & 0x0F) == 0 || (s->precincts[r] >> 4) == 0) return JP2_ERR_CODESTREAM;
  }
  return JP2_OK;
}

void s_applyCodingStyle(JP2_Image* image, JP2_Component* component, U32 priority, const CodingStyle& s) {
  // Priorities rank the sources: 1 main COD, 2 main COC, 3 tile COD, 4 tile COC. A main COD that
  // follows a main COC therefore leaves that component alone, and between segments of equal rank
  // the later one wins.
  if (component->cod_priority > priority) return;
  component->cod_priority = priority;
  component->num_levels = s.levels;
  component->cb_width_exp = static_cast<U8>(s.xcb + 2);
  component->cb_height_exp = static_cast<U8>(s.ycb + 2);
  component->bypass = s.style & 1;
  component->reset = (s.style >> 1) & 1;
  component->termall = (s.style >> 2) & 1;
  component->vcausal = (s.style >> 3) & 1;
  component->pterm = (s.style >> 4) & 1;
  component->segsym = (s.style >> 5) & 1;
  component->transform = s.transform;
  // The whole table is reset before the copy, so that sizes from an earlier style with more levels
  // do not survive above s.levels.
  std::memset(component->precinct_sizes, JP2_NO_PRECINCT_SIZE, sizeof component->precinct_sizes);
  std::memcpy(component->precinct_sizes, s.precincts, s.levels + 1u);
  // Only ever raised here: it stays an upper bound over the styles applied, even when a later
  // segment gives a component fewer levels.
  image->max_levels = std::max(image->max_levels, s.levels);
}

// The quantisation of SPqcd / SPqcc: size bytes at at in the given style.
struct Quantisation {
  U8 style;
  U8 guard_bits;
  // Values in use in the two arrays below, at most JP2_MAX_QUANT_VALUES, one for each band or a
  // single one for style 1.
  U32 count;
  U32 exponent[JP2_MAX_QUANT_VALUES];
  U32 mantissa[JP2_MAX_QUANT_VALUES];
};

int s_readQuantisation(JP2_Cache* cache, U64 at, U64 size, U8 sq, Quantisation* q) {
  // The low five bits are the style and the top three the guard bits: 0x42 is style 2 with 2 guard
  // bits.
  q->style = sq & 0x1F;
  q->guard_bits = sq >> 5;
  U64 count = 0;
  // A transform of NL levels has 3 NL + 1 bands. Style 0 spends one byte on each, style 2 two
  // bytes, so 5 levels take 16 or 32 bytes, and the remainders 1 of 3 and 2 of 6 recognise such
  // sizes. Style 1 carries one two-byte value for the LL band, from which the others are derived.
  if (q->style == 0 && size % 3 == 1) {
    count = size;
  } else if (q->style == 1 && size == 2) {
    count = 1;
  } else if (q->style == 2 && size % 6 == 2) {
    count = size / 2;
  } else {
    return JP2_ERR_CODESTREAM;
  }
  // Keeps the loop below inside the fixed arrays; the size comes straight from the segment's
  // length.
  if (count > JP2_MAX_QUANT_VALUES) return JP2_ERR_CODESTREAM;
  q->count = static_cast<U32>(count);
  for (U32 i = 0; i < q->count; i++) {
    int result = JP2_OK;
    if (q->style == 0) {
      U8 v = 0;
      result = s_byte(cache, at + i, &v);
      // A style 0 byte holds only an exponent, in its top five bits: 0x48 gives 9.
      q->exponent[i] = v >> 3;
      q->mantissa[i] = 1;
    } else {
      U16 v = 0;
      result = s_short(cache, at + 2ull * i, &v);
      // Five bits of exponent above eleven of mantissa: 0x6F40 gives exponent 13 and mantissa
      // 0x740.
      q->exponent[i] = v >> 11;
      q->mantissa[i] = v & 0x7FF;
    }
    // Tested after the entry is stored, which does no harm: on an error the callers return without
    // applying q.
    if (result != JP2_OK) return result;
  }
  return JP2_OK;
}

void s_applyQuantisation(JP2_Component* component, U32 priority, const Quantisation& q) {
  // Ranked as in s_applyCodingStyle but with a field of its own, so that a COC does not keep a
  // later QCD from taking effect, nor a QCC a later COD.
  if (component->quant_priority > priority) return;
  component->quant_priority = priority;
  component->quant_style = q.style;
  component->guard_bits = q.guard_bits;
  // Entries beyond q.count end as zero instead of keeping values of a longer, replaced table.
  std::fill(std::begin(component->exponent), std::end(component->exponent), 0u);
  std::fill(std::begin(component->mantissa), std::end(component->mantissa), 0u);
  std::copy_n(q.exponent, q.count, component->exponent);
  std::copy_n(q.mantissa, q.count, component->mantissa);
  component->quant_count = q.count;
}

// A component index of COC, QCC: one byte up to 256 components, two above.
int s_componentIndex(JP2_Cache* cache, U64 at, U32 width, U16* index) {
  // The width is the caller's to work out, since it also moves every field behind the index. The
  // index is not checked here; each caller compares it with num_components before using it.
  if (width == 2) return s_short(cache, at, index);
  U8 byte = 0;
  int result = s_byte(cache, at, &byte);
  *index = byte;
  return result;
}

// As for the other segment readers, position is the first byte after the length field, while
// length counts its own two bytes. Nothing of the tile grid is stored until all components have
// passed, and s_createTiles relies on the num_tiles set here.
int s_readSIZ(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32, U32 position, U32) {
  // The shortest SIZ has one component: 38 + 3 = 41 bytes.
  if (length <= 40) return JP2_ERR_CODESTREAM;
  U16 rsiz = 0, csiz = 0;
  U32 v[8];
  int result = s_short(cache, position, &rsiz);
  // The eight 32-bit values lie at offsets 2 to 30, followed by the component count at 34 and
  // three bytes for each component from 36 on. The loop stops at the first failed read and its
  // result is kept.
  for (U32 i = 0; i < 8 && result == JP2_OK; i++) result = s_long(cache, position + 2ull + 4 * i, &v[i]);
  if (result == JP2_OK) result = s_short(cache, position + 34ull, &csiz);
  if (result != JP2_OK) return result;
  if (csiz > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENT_COUNT;
  // The image already carries a component count when SIZ is read. The segment has to agree with
  // it, because csiz drives the writes into the per-component arrays below.
  if (length != 38u + 3u * csiz || csiz != image->num_components) return JP2_ERR_CODESTREAM;
  U32 xsiz = v[0], ysiz = v[1], xosiz = v[2], yosiz = v[3], xtsiz = v[4], ytsiz = v[5], xtosiz = v[6], ytosiz = v[7];
  // Rules out the division by zero below and, with the offset test that follows, makes xsiz -
  // xtosiz and ysiz - ytosiz at least 1, so there is at least one tile each way.
  if (xtsiz == 0 || ytsiz == 0 || xsiz <= xosiz || ysiz <= yosiz) return JP2_ERR_CODESTREAM;
  // The image offset must lie in the first tile, so that no tile is empty.
  if (xosiz < xtosiz || yosiz < ytosiz || xosiz >= static_cast<U64>(xtosiz) + xtsiz ||
      yosiz >= static_cast<U64>(ytosiz) + ytsiz)
    return JP2_ERR_IMAGE_OFFSET;
  // Division rounding up, in 64 bits so that the sum cannot wrap: a width of 1000 with tiles of
  // 256 from 0 gives 1255 / 256 = 4 tiles, the last one partial.
  U64 tilesX = (static_cast<U64>(xtsiz) + xsiz - xtosiz - 1) / xtsiz;
  U64 tilesY = (static_cast<U64>(ytsiz) + ysiz - ytosiz - 1) / ytsiz;
  if (tilesX * tilesY > JP2_MAX_TILES) return JP2_ERR_CODESTREAM;
  for (U32 c = 0; c < csiz; c++) {
    U8 ssiz = 0, xr = 0, yr = 0;
    U64 at = position + 36ull + 3ull * c;
    if ((result = s_byte(cache, at, &ssiz)) != JP2_OK || (result = s_byte(cache, at + 1, &xr)) != JP2_OK ||
        (result = s_byte(cache, at + 2, &yr)) != JP2_OK)
      return result;
    // The byte holds the depth less 1 in its low seven bits and the signedness in the top bit.
    U32 depth = (ssiz & 0x7Fu) + 1;
    if (depth > JP2_MAX_BIT_DEPTH) return JP2_ERR_UNSUPPORTED;
    if (xr == 0 || yr == 0) return JP2_ERR_CODESTREAM;
    // The sign of precision tells signed samples from unsigned ones: 0x07 is stored as 8 and 0x87
    // as -8.
    image->precision[c] = static_cast<S8>((ssiz & 0x80) != 0 ? -static_cast<S32>(depth) : static_cast<S32>(depth));
    image->xrsiz[c] = xr;
    image->yrsiz[c] = yr;
  }
  image->rsiz = rsiz;
  image->xsiz = xsiz;
  image->ysiz = ysiz;
  image->xosiz = xosiz;
  image->yosiz = yosiz;
  image->xtsiz = xtsiz;
  image->ytsiz = ytsiz;
  image->xtosiz = xtosiz;
  image->ytosiz = ytosiz;
  // The casts lose nothing: both counts are at least 1 and their product is at most JP2_MAX_TILES.
  image->num_tiles_x = static_cast<U32>(tilesX);
  image->num_tiles_y = static_cast<U32>(tilesY);
  image->num_tiles = static_cast<U32>(tilesX * tilesY);
  return JP2_OK;
}

// Sets two things with separate priorities: the tile-wide values (progression, layers, component
// transform, SOP and EPH use), which a COC cannot change, and the default style of the tile's
// components, which it can.
int s_readCOD(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32 tile_header, U32 position, U32 tile) {
  if (s_arraysMade(image, tile_header, tile)) return JP2_ERR_CODESTREAM;
  // The fixed part is 12 bytes: 2 of length, 1 of Scod, 4 of SGcod and 5 of SPcod.
  if (length <= 11) return JP2_ERR_CODESTREAM;
  U8 scod = 0;
  U32 sgcod = 0;
  CodingStyle s{};
  int result = s_byte(cache, position, &scod);
  if (result == JP2_OK) result = s_long(cache, position + 1ull, &sgcod);
  if (result == JP2_OK) result = s_readCodingStyle(cache, position + 5ull, &s);
  if (result != JP2_OK) return result;
  // The four bytes read as one number are progression, two bytes of layers and the component
  // transform: 0x02000A01 means progression 2, 10 layers and transform 1.
  U8 progression = static_cast<U8>(sgcod >> 24);
  if (progression > 4) return JP2_ERR_CODESTREAM;
  bool precincts = (scod & 1) != 0;
  // Precinct sizes add levels + 1 bytes to the 12, so 5 levels need exactly 18. The levels byte
  // itself is checked against its limit only afterwards, in s_checkCodingStyle.
  if (length != (precincts ? 13u + s.levels : 12u)) return JP2_ERR_CODESTREAM;
  if ((result = s_checkCodingStyle(cache, position + 10ull, precincts, &s)) != JP2_OK) return result;
  U32 priority = tile_header ? 3 : 1;
  TileRange range = s_tiles(image, tile_header, tile);
  for (U32 t = range.first; t < range.end; t++) {
    JP2_Tile& owner = image->tiles[t];
    if (owner.cod_priority <= priority) {
      owner.cod_priority = priority;
      owner.progression = progression;
      owner.num_layers = static_cast<U16>(sgcod >> 8);
      owner.mct = static_cast<U8>(sgcod);
      owner.use_sop = (scod >> 1) & 1;
      owner.use_eph = (scod >> 2) & 1;
    }
    // Outside the test above on purpose: each component decides by its own priority, which a COC
    // may have raised independently of the tile's.
    for (U32 c = 0; c < image->num_components; c++) s_applyCodingStyle(image, &owner.components[c], priority, s);
  }
  return JP2_OK;
}

int s_readCOC(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32 tile_header, U32 position, U32 tile) {
  if (s_arraysMade(image, tile_header, tile)) return JP2_ERR_CODESTREAM;
  U32 width = image->num_components > 256 ? 2 : 1;
  // The shortest COC is 8 bytes plus the index: 2 of length, 1 of Scoc and 5 of style.
  if (length <= 7u + width) return JP2_ERR_CODESTREAM;
  U16 ccoc = 0;
  U8 scoc = 0;
  CodingStyle s{};
  int result = s_componentIndex(cache, position, width, &ccoc);
  if (result == JP2_OK) result = s_byte(cache, position + width, &scoc);
  if (result == JP2_OK) result = s_readCodingStyle(cache, position + width + 1ull, &s);
  if (result != JP2_OK) return result;
  bool precincts = (scoc & 1) != 0;
  if (length != (precincts ? s.levels + 9u + width : 8u + width)) return JP2_ERR_CODESTREAM;
  // Must precede the loop below, which indexes every tile's component array with ccoc.
  if (ccoc >= image->num_components) return JP2_ERR_CODESTREAM;
  if ((result = s_checkCodingStyle(cache, position + width + 6ull, precincts, &s)) != JP2_OK) return result;
  // One above the COD of the same kind of header, so a COC wins over it whichever comes first, yet
  // a main COC (2) still yields to a tile's COD (3).
  U32 priority = tile_header ? 4 : 2;
  TileRange range = s_tiles(image, tile_header, tile);
  for (U32 t = range.first; t < range.end; t++)
    s_applyCodingStyle(image, &image->tiles[t].components[ccoc], priority, s);
  return JP2_OK;
}

int s_readQCD(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32 tile_header, U32 position, U32 tile) {
  if (s_arraysMade(image, tile_header, tile)) return JP2_ERR_CODESTREAM;
  if (length <= 3) return JP2_ERR_CODESTREAM;
  U8 sqcd = 0;
  int result = s_byte(cache, position, &sqcd);
  if (result != JP2_OK) return result;
  Quantisation q{};
  // What is left after two bytes of length and one of Sqcd; the length test above makes it at
  // least 1, so the subtraction cannot wrap.
  if ((result = s_readQuantisation(cache, position + 1ull, length - 3u, sqcd, &q)) != JP2_OK) return result;
  U32 priority = tile_header ? 3 : 1;
  TileRange range = s_tiles(image, tile_header, tile);
  for (U32 t = range.first; t < range.end; t++) {
    for (U32 c = 0; c < image->num_components; c++) s_applyQuantisation(&image->tiles[t].components[c], priority, q);
  }
  return JP2_OK;
}

int s_readQCC(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32 tile_header, U32 position, U32 tile) {
  if (s_arraysMade(image, tile_header, tile)) return JP2_ERR_CODESTREAM;
  // The upper bound is the largest possible segment: 2 of length, 2 of index, 1 of Sqcc and 97
  // values of 2 bytes, 199 in all.
  if (length < 5 || length > 199) return JP2_ERR_CODESTREAM;
  U32 width = image->num_components > 256 ? 2 : 1;
  U16 cqcc = 0;
  U8 sqcc = 0;
  int result = s_componentIndex(cache, position, width, &cqcc);
  if (result == JP2_OK) result = s_byte(cache, position + width, &sqcc);
  if (result != JP2_OK) return result;
  // The first length test does not know the index width. With a two-byte index a length of 5 would
  // leave 0 bytes of values; this asks for at least one.
  if (length < 4 + width) return JP2_ERR_CODESTREAM;
  Quantisation q{};
  if ((result = s_readQuantisation(cache, position + width + 1ull, length - 3u - width, sqcc, &q)) != JP2_OK)
    return result;
  if (cqcc >= image->num_components) return JP2_ERR_CODESTREAM;
  U32 priority = tile_header ? 4 : 2;
  TileRange range = s_tiles(image, tile_header, tile);
  for (U32 t = range.first; t < range.end; t++) s_applyQuantisation(&image->tiles[t].components[cqcc], priority, q);
  return JP2_OK;
}

int s_readRGN(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32 tile_header, U32 position, U32 tile) {
  if (length != 5 && length != 6) return JP2_ERR_CODESTREAM;
  // Here the segment's own length gives the index width: 5 bytes mean one byte, 6 mean two.
  U32 width = length - 4u;
  U16 crgn = 0;
  U8 srgn = 0, sprgn = 0;
  int result = s_componentIndex(cache, position, width, &crgn);
  if (result == JP2_OK) result = s_byte(cache, position + width, &srgn);
  if (result == JP2_OK) result = s_byte(cache, position + width + 1ull, &sprgn);
  if (result != JP2_OK) return result;
  // Style 0, the implicit region of interest whose coefficients are shifted up by sprgn bits, is
  // the only one Part 1 defines.
  if (srgn != 0) return JP2_ERR_UNSUPPORTED;
  if (crgn >= image->num_components) return JP2_ERR_CODESTREAM;
  TileRange range = s_tiles(image, tile_header, tile);
  // There is no priority for this value: the segment read last sets it, so a tile-part header
  // overrides the main header it follows.
  for (U32 t = range.first; t < range.end; t++) image->tiles[t].components[crgn].roi_shift = sprgn;
  return JP2_OK;
}

// Puts count entries into a tile's POC table: at poc_insert for a tile-part header (which
// then advances), else at the end. A new table replaces the old one.
int s_insertPoc(JP2_Memory* memory, JP2_Tile* tile, const JP2_POC_Entry* entries, U32 count, U32 tile_header) {
  // The new table is complete before the tile's pointer changes, so a failed allocation leaves the
  // old table and count as they were.
  U64 total = static_cast<U64>(tile->poc_count) + count;
  JP2_POC_Entry* table = static_cast<JP2_POC_Entry*>(JP2_Memory_Alloc(memory, total * sizeof(JP2_POC_Entry)));
  if (table == nullptr) return JP2_ERR_MEMORY;
  // Entries of tile-part headers stay in reading order ahead of those still behind poc_insert.
  // With poc_insert 0 and two entries from the main header, three new ones take places 0 to 2, the
  // old two move to 3 and 4, and poc_insert becomes 3.
  U32 at = tile_header ? tile->poc_insert : tile->poc_count;
  for (U32 i = 0; i < at; i++) table[i] = tile->poc[i];
  for (U32 i = 0; i < count; i++) table[at + i] = entries[i];
  for (U32 i = at; i < tile->poc_count; i++) table[count + i] = tile->poc[i];
  JP2_POC_Entry* old = tile->poc;
  tile->poc = table;
  tile->poc_count = static_cast<U32>(total);
  if (tile_header) tile->poc_insert += count;
  return JP2_Memory_Free(memory, &old);
}

int s_readPOC(JP2_Image* image, JP2_Cache* cache, JP2_Memory* memory, U16 length, U32 tile_header, U32 position,
              U32 tile) {
  if (length < 2) return JP2_ERR_CODESTREAM;
  U32 width = image->num_components > 256 ? 2 : 1;
  // Four single bytes or pairs of fixed size (1 + 2 + 1 + 1) and two component indices: 7 bytes an
  // entry, or 9 with wide indices.
  U32 entrySize = 5 + 2 * width;
  // Rounds down: bytes behind the last whole entry are ignored, and a segment too short for one
  // entry changes nothing.
  U32 count = (length - 2u) / entrySize;
  if (count == 0) return JP2_OK;
  U8 last = 0;
  // Reading the last byte first turns away a segment that the input cuts short before anything is
  // allocated for it.
  int result = s_byte(cache, position + static_cast<U64>(count) * entrySize - 1, &last);
  if (result != JP2_OK) return result;
  JP2_POC_Entry* entries = static_cast<JP2_POC_Entry*>(JP2_Memory_Alloc(memory, count * sizeof(JP2_POC_Entry)));
  if (entries == nullptr) return JP2_ERR_MEMORY;
  for (U32 i = 0; i < count && result == JP2_OK; i++) {
    U64 at = position + static_cast<U64>(i) * entrySize;
    U8 rs = 0, re = 0, p = 0;
    U16 cs = 0, ce = 0, lye = 0;
    result = s_byte(cache, at, &rs);
    if (result == JP2_OK) result = s_componentIndex(cache, at + 1, width, &cs);
    if (result == JP2_OK) result = s_short(cache, at + 1 + width, &lye);
    if (result == JP2_OK) result = s_byte(cache, at + 3 + width, &re);
    if (result == JP2_OK) result = s_componentIndex(cache, at + 4 + width, width, &ce);
    if (result == JP2_OK) result = s_byte(cache, at + 4 + 2ull * width, &p);
    // The segment's order is start resolution, start component, end layer, end resolution, end
    // component, progression; the record's order differs, so the values must be placed with care.
    entries[i] = JP2_POC_Entry{p, cs, ce, lye, rs, re};
  }
  TileRange range = s_tiles(image, tile_header, tile);
  // Every tile gets its own copy, so the entries can be released below whatever the outcome. If a
  // tile fails, those before it keep their enlarged tables.
  for (U32 t = range.first; t < range.end && result == JP2_OK; t++) {
    result = s_insertPoc(memory, &image->tiles[t], entries, count, tile_header);
  }
  int freed = JP2_Memory_Free(memory, &entries);
  // An earlier error takes precedence over the result of the free.
  return result != JP2_OK ? result : freed;
}

// Makes a packed-header table (lengths first, then positions, one allocation) hold index z.
int s_growPacked(JP2_Memory* memory, U32** lengths, U32** positions, U32* count, U32 z) {
  // z comes from a single byte in both callers, so a table has at most 256 entries and z + 1
  // cannot wrap.
  if (z < *count) return JP2_OK;
  U32 entries = z + 1;
  U64 tableBytes = 4ull * entries;
  // Rounds the size of the first half up, so that the second half, the positions, also starts
  // aligned.
  JP2_Memory_Align(&tableBytes);
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, 2 * tableBytes));
  if (block == nullptr) return JP2_ERR_MEMORY;
  // Indices skipped so far keep position and length 0. Such an entry ends at 0, so the walks over
  // the segments step across it.
  std::memset(block, 0, 2 * tableBytes);
  U32* newLengths = reinterpret_cast<U32*>(block);
  U32* newPositions = reinterpret_cast<U32*>(block + tableBytes);
  if (*count > 0) {
    // Two copies are needed because the positions start at a different offset in the larger block.
    std::memcpy(newLengths, *lengths, 4ull * *count);
    std::memcpy(newPositions, *positions, 4ull * *count);
  }
  // The lengths pointer is the start of the shared block, so freeing it releases the old positions
  // too.
  U32* old = *lengths;
  *lengths = newLengths;
  *positions = newPositions;
  *count = entries;
  return JP2_Memory_Free(memory, &old);
}

int s_readPPM(JP2_Image* image, JP2_Cache* cache, JP2_Memory* memory, U16 length, U32, U32 position, U32) {
  // Seven bytes are the length, the index and room for one four-byte Nppm.
  if (length < 7) return JP2_ERR_CODESTREAM;
  U8 z = 0;
  int result = s_byte(cache, position, &z);
  if (result == JP2_OK) result = s_growPacked(memory, &image->ppm_length, &image->ppm_position, &image->ppm_count, z);
  if (result != JP2_OK) return result;
  // Only the place of the data is noted; s_ppmTilePart reads it through the cache when a tile-part
  // needs it. Storing by index z puts segments in their proper sequence whatever order they arrive
  // in, and a repeated index replaces the earlier one.
  image->ppm_position[z] = position + 1;
  image->ppm_length[z] = length - 3u;
  return JP2_OK;
}

int s_readPPT(JP2_Image* image, JP2_Cache* cache, JP2_Memory* memory, U16 length, U32, U32 position, U32 tile) {
  if (length < 4) return JP2_ERR_CODESTREAM;
  U8 z = 0;
  JP2_Tile& owner = image->tiles[tile];
  int result = s_byte(cache, position, &z);
  if (result == JP2_OK) result = s_growPacked(memory, &owner.ppt_length, &owner.ppt_position, &owner.ppt_count, z);
  if (result != JP2_OK) return result;
  owner.ppt_position[z] = position + 1;
  // The same bookkeeping as for PPM, but held by the tile: the data start behind the index byte
  // and are the length less 3 bytes long.
  owner.ppt_length[z] = length - 3u;
  return JP2_OK;
}

int s_readTLM(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32, U32 position, U32) {
  return JP2_TLM_Marker_Array_Read_and_Add_Marker(image->tlm_markers, cache, position, length);
}

int s_readCOM(JP2_Image*, JP2_Cache* cache, JP2_Memory*, U16 length, U32, U32 position, U32) {
  if (length < 4) return JP2_ERR_CODESTREAM;
  U16 rcom = 0;
  int result = s_short(cache, position, &rcom);
  if (result != JP2_OK) return result;
  // 0 marks binary data and 1 Latin text; no other registration value is accepted.
  if (rcom > 1) return JP2_ERR_CODESTREAM;
  U8 last = 0;
  // Only the presence of the last byte is tested. With a length of 10 the segment has 8 bytes from
  // position on, the last at position + 7.
  return length > 4 ? s_byte(cache, position + length - 3ull, &last) : JP2_OK;
}

int s_readSOT(JP2_Image* image, JP2_Cache* cache, JP2_Memory*, U16 length, U32* next, U32 position, U32* tile) {
  *next = 0;
  if (length != 10) return JP2_ERR_CODESTREAM;
  U16 isot = 0;
  U32 psot = 0;
  U8 tpsot = 0, tnsot = 0;
  int result = s_short(cache, position, &isot);
  if (result == JP2_OK) result = s_long(cache, position + 2ull, &psot);
  if (result == JP2_OK) result = s_byte(cache, position + 6ull, &tpsot);
  if (result == JP2_OK) result = s_byte(cache, position + 7ull, &tnsot);
  if (result != JP2_OK) return result;
  if (isot >= image->num_tiles) return JP2_ERR_CODESTREAM;
  // Psot counts from the first byte of the SOT marker, which lies before the two-byte marker and
  // the two-byte length. The least value, 14, is the 12 bytes of the SOT segment plus SOD; 0
  // leaves next at 0, for a tile-part without a stated end.
  U64 marker = position - 4ull;
  // A tile-part holds at least its SOT segment and SOD, and ends within the 32-bit input.
  if (psot != 0 && (psot < 14 || marker + psot > 0xFFFFFFFFull)) return JP2_ERR_CODESTREAM;
  *next = psot != 0 ? static_cast<U32>(marker + psot) : 0;
  *tile = isot;
  return JP2_OK;
}

// The reader of a marker in a main (tile_header 0) or tile-part header; null for a marker
// stepped over by its length; *refused set for one not allowed there.
JP2_Marker_Reader s_reader(U16 marker, U32 tile_header, bool* refused) {
  *refused = false;
  // The callers look at refused before the reader, so a case may set it and still return a reader.
  switch (marker) {
    case JP2_MARKER_COD:
      return s_readCOD;
    case JP2_MARKER_COC:
      return s_readCOC;
    case JP2_MARKER_QCD:
      return s_readQCD;
    case JP2_MARKER_QCC:
      return s_readQCC;
    case JP2_MARKER_RGN:
      return s_readRGN;
    case JP2_MARKER_POC:
      return s_readPOC;
    case JP2_MARKER_COM:
      return s_readCOM;
    case JP2_MARKER_TLM:
      *refused = tile_header != 0;
      return s_readTLM;
    case JP2_MARKER_PPM:
      *refused = tile_header != 0;
      return s_readPPM;
    case JP2_MARKER_PPT:
      *refused = tile_header == 0;
      return s_readPPT;
    // PLM and PLT list packet lengths, which are passed over; they are still refused in the wrong
    // kind of header.
    case JP2_MARKER_PLM:
      *refused = tile_header != 0;
      return nullptr;
    case JP2_MARKER_PLT:
      *refused = tile_header == 0;
      return nullptr;
    // Markers that delimit rather than describe. The header loops catch the SOT that ends a main
    // header and the SOD that ends a tile-part header before asking here, so these two arrive only
    // when misplaced.
    case JP2_MARKER_SIZ:
    case JP2_MARKER_SOC:
    case JP2_MARKER_SOP:
    case JP2_MARKER_EOC:
    case JP2_MARKER_SOT:
    case JP2_MARKER_SOD:
      *refused = true;
      return nullptr;
    // An unknown marker is not an error: the caller steps over it by its length.
    default:
      return nullptr;
  }
}

// The tiles and their tile-components, once SIZ is known.
int s_createTiles(JP2_Decomp* d) {
  // Has to run right after SIZ, since the other readers store into the tiles and their components.
  // It stops at the first failure and leaves what was made in the image.
  JP2_Image* image = d->image;
  int result = JP2_Tile_Array_New(&image->tiles, d->memory, image);
  for (U32 t = 0; t < image->num_tiles && result == JP2_OK; t++) {
    result = JP2_Component_Array_New(&image->tiles[t].components, d->memory, image, t, d->format);
  }
  return result;
}

// Moves the PPM reading state over the packed headers of one tile-part: reads its Nppm and
// leaves in *header where its headers start, in *limit where they end in that segment (the
// next tile-part's Nppm when it lies in the same segment, else the segment's end).
int s_ppmTilePart(JP2_Decomp* d, U32* header, U32* limit) {
  JP2_Image* image = d->image;
  auto end = [image](U32 s) { return static_cast<U64>(image->ppm_position[s]) + image->ppm_length[s]; };
  // A ppm_next of 0 means no tile-part has been served yet; no real position is 0, as SOC and SIZ
  // come before any PPM.
  if (image->ppm_next == 0) {
    image->ppm_next = image->ppm_position[0];
    image->ppm_sod_segment = 0;
  }
  U32 s = image->ppm_sod_segment;
  U32 nppm = 0;
  int result = s_long(d->cache, image->ppm_next, &nppm);
  if (result != JP2_OK) return result;
  U64 pos = image->ppm_next + 4ull;
  while (pos >= end(s) && s + 1 < image->ppm_count) pos = image->ppm_position[++s];
  // Taken after the step above: when Nppm ended its segment, the headers start in the next one.
  U32 first = s;
  U64 start = pos;
  pos += nppm;
  // Nppm may run over several segments; the bytes beyond one are counted on in the next. With
  // segment 0 at 100 to 149 and segment 1 at 200, headers from 104 with Nppm 60 reach 164, 14 too
  // far, and so end at 214. The limit returned is then 150, the end of the first segment.
  while (pos >= end(s) && s + 1 < image->ppm_count) {
    U64 excess = pos - end(s);
    pos = image->ppm_position[++s] + excess;
  }
  if (pos > 0xFFFFFFFFull) return JP2_ERR_CODESTREAM;
  // Two segments are remembered: the one where this tile-part's headers start and, in
  // ppm_sod_segment, the one where the next Nppm is to be read.
  image->ppm_segment = first;
  image->ppm_next = static_cast<U32>(pos);
  image->ppm_sod_segment = s;
  *header = static_cast<U32>(start);
  *limit = static_cast<U32>(s == first ? pos : std::min<U64>(end(first), 0xFFFFFFFFull));
  return JP2_OK;
}

// Where the packet headers and bodies of a tile-part start, at its SOD (body at body).
int s_setPacketPositions(JP2_Decomp* d, JP2_Tile* tile, U32 body, U32 next) {
  JP2_Image* image = d->image;
  // Packet headers come from one of three places, tried in this order: PPM in the main header, PPT
  // of the tile, or the tile-part's body itself.
  if (image->ppm_count > 0) {
    U32 header = 0, limit = 0;
    int result = s_ppmTilePart(d, &header, &limit);
    if (result != JP2_OK) return result;
    tile->header_position = header;
    tile->body_position = body;
    tile->header_limit = limit;
    return JP2_OK;
  }
  if (tile->ppt_count > 0) {
    auto end = [tile](U32 s) { return static_cast<U64>(tile->ppt_position[s]) + tile->ppt_length[s]; };
    // 0 means the tile has not started on its packed headers. Otherwise header_position is kept
    // from its previous tile-part, and reading goes on there, moving to the next segment if that
    // one is used up.
    if (tile->header_position == 0) {
      tile->header_position = tile->ppt_position[0];
      tile->ppt_segment = 0;
    }
    U32 s = tile->ppt_segment;
    U64 pos = tile->header_position;
    while (pos >= end(s) && s + 1 < tile->ppt_count) pos = tile->ppt_position[++s];
    tile->ppt_segment = s;
    tile->header_position = static_cast<U32>(pos);
    tile->body_position = body;
    tile->header_limit = static_cast<U32>(std::min<U64>(end(s), 0xFFFFFFFFull));
    return JP2_OK;
  }
  // Without packed headers each packet's header stands before its body, so both positions start at
  // the same byte and the tile-part's end is the limit (0 when it has none stated).
  tile->header_position = body;
  tile->body_position = body;
  tile->header_limit = next;
  return JP2_OK;
}

}  // namespace

int JP2_Codestream_Read_Main_Header(JP2_Decomp* d, U32* position) {
  JP2_Cache* cache = d->cache;
  JP2_Image* image = d->image;
  U64 pos = *position;
  U16 marker = 0;
  int result = s_short(cache, pos, &marker);
  if (result != JP2_OK) return result;
  if (marker != JP2_MARKER_SOC) return JP2_ERR_CODESTREAM;
  pos += 2;
  // SIZ is only looked at here; pos stays on it so that the loop below reads it as its first
  // segment.
  if ((result = s_short(cache, pos, &marker)) != JP2_OK) return result;
  if (marker != JP2_MARKER_SIZ) return JP2_ERR_CODESTREAM;
  bool first = true, cod = false, qcd = false;
  for (;;) {
    if ((result = s_short(cache, pos, &marker)) != JP2_OK) return result;
    // SOT ends the main header and is not consumed: the position handed back is where
    // JP2_Codestream_Read_Tile_Header expects to start.
    if (marker == JP2_MARKER_SOT) break;
    if ((marker & 0xFF00) != 0xFF00) return JP2_ERR_CODESTREAM;
    // Markers 0xFF30 to 0xFF3F stand alone without a length field, so only their two bytes are
    // skipped.
    if (marker >= 0xFF30 && marker <= 0xFF3F) {
      pos += 2;
      continue;
    }
    U16 length = 0;
    if ((result = s_short(cache, pos + 2, &length)) != JP2_OK) return result;
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return JP2_ERR_CODESTREAM;
    U32 segment = static_cast<U32>(pos + 4);
    if (first) {
      // The segment after SOC, known to be SIZ.
      if ((result = s_readSIZ(image, cache, d->memory, length, 0, segment, 0)) != JP2_OK) return result;
      // From here on the readers may index the tiles; SIZ being first guarantees it.
      if ((result = s_createTiles(d)) != JP2_OK) return result;
      first = false;
    } else {
      bool refused = false;
      JP2_Marker_Reader reader = s_reader(marker, 0, &refused);
      if (refused) return JP2_ERR_CODESTREAM;
      if (marker == JP2_MARKER_COM) {
        // Records where the comment lies, marker position and length; s_readCOM afterwards only
        // checks the segment.
        result = JP2_File_Meta_Data_Add(d, &d->com, static_cast<U32>(pos), length, nullptr);
        if (result != JP2_OK) return result;
      }
      if (reader != nullptr && (result = reader(image, cache, d->memory, length, 0, segment, 0)) != JP2_OK)
        return result;
      cod = cod || marker == JP2_MARKER_COD;
      qcd = qcd || marker == JP2_MARKER_QCD;
    }
    // The marker's two bytes are not part of the length.
    pos += 2ull + length;
    if (pos >= JP2_INPUT_LIMIT) return JP2_ERR_CODESTREAM;
  }
  d->first_tile_part = static_cast<U32>(pos);
  *position = static_cast<U32>(pos);
  // Any tile with a component transform turns the flag on for the whole image.
  U32 mct = 0;
  for (U32 t = 0; t < image->num_tiles; t++) mct |= image->tiles[t].mct;
  d->format->mct = mct != 0 ? 1 : 0;
  // COD and QCD are both mandatory in the main header; a COC or QCC does not stand in for them.
  return cod && qcd ? JP2_OK : JP2_ERR_CODESTREAM;
}

int JP2_Codestream_Read_Tile_Header(JP2_Decomp* d, U32* next, U32 position, U32* tile) {
  *next = 0;
  *tile = JP2_NO_TILE;
  JP2_Cache* cache = d->cache;
  JP2_Image* image = d->image;
  // The tiles are made while the main header is read, so that call has to come first.
  if (image->tiles == nullptr) return JP2_ERR_HANDLE;
  U16 marker = 0, length = 0;
  int result = s_short(cache, position, &marker);
  if (result != JP2_OK) return result;
  if (marker != JP2_MARKER_SOT) return JP2_ERR_CODESTREAM;
  if ((result = s_short(cache, position + 2ull, &length)) != JP2_OK) return result;
  U32 following = 0, isot = 0;
  result = s_readSOT(image, cache, d->memory, length, &following, position + 4, &isot);
  // Whatever is wrong with the SOT segment, a short read included, is reported as a codestream
  // error; only a lack of memory keeps its own code. The outputs then still say 0 and JP2_NO_TILE.
  if (result != JP2_OK) return result == JP2_ERR_MEMORY ? result : JP2_ERR_CODESTREAM;
  *next = following;
  *tile = isot;
  U64 pos = position + 2ull + length;
  // Runs until SOD, where the packet positions are set; an error leaves it early, with what
  // earlier segments changed still in the tile.
  for (;;) {
    // Every marker of the header, SOD included, lies before the next tile-part.
    if (following != 0 && pos + 2 > following) return JP2_ERR_CODESTREAM;
    if ((result = s_short(cache, pos, &marker)) != JP2_OK) return result;
    if (marker == JP2_MARKER_SOD)
      return s_setPacketPositions(d, &image->tiles[isot], static_cast<U32>(pos + 2), following);
    if ((marker & 0xFF00) != 0xFF00) return JP2_ERR_CODESTREAM;
    if (marker >= 0xFF30 && marker <= 0xFF3F) {
      pos += 2;
      continue;
    }
    if ((result = s_short(cache, pos + 2, &length)) != JP2_OK) return result;
    if (length < 2) return JP2_ERR_CODESTREAM;
    bool refused = false;
    // The 1 selects the tile-part rules here and, passed on to the reader, the higher priorities
    // and this one tile as the range.
    JP2_Marker_Reader reader = s_reader(marker, 1, &refused);
    if (refused) return JP2_ERR_CODESTREAM;
    if (reader != nullptr &&
        (result = reader(image, cache, d->memory, length, 1, static_cast<U32>(pos + 4), isot)) != JP2_OK)
      return result;
    pos += 2ull + length;
    if (pos >= JP2_INPUT_LIMIT) return JP2_ERR_CODESTREAM;
  }
}

int JP2_Codestream_Get_Number_Components(JP2_Cache* cache, U16* count) {
  *count = 0;
  U16 number = 0;
  int result = JP2_File_Get_Number_Components(cache, &number);
  if (result < 0) return result;
  // A result of 0 means the count was not taken from file boxes, and the input is read as a bare
  // codestream. There Csiz lies at offset 40: 2 bytes each for SOC, the SIZ marker, its length and
  // Rsiz, then eight 32-bit values.
  if (result == 0) {
    result = JP2_Cache_Read_UShort(cache, 40, &number);
    if (result != JP2_OK) return result;
  }
  if (number == 0 || number > JP2_MAX_COMPONENTS) return JP2_ERR_COMPONENT_COUNT;
  *count = number;
  return JP2_OK;
}

int JP2_Codestream_Skip_Packed_Headers(JP2_Decomp* decomp) {
  // PPM holds the headers of all tile-parts one after another, so a tile-part that is passed over
  // must still use up its share, or the next one would get the wrong headers. Other headers need
  // no such step.
  if (decomp->image->ppm_count == 0) return JP2_OK;
  U32 header = 0, limit = 0;
  return s_ppmTilePart(decomp, &header, &limit);
}
