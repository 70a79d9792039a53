// The decoder's interface: life cycle, properties and metadata getters.
#include "jp2/jp2_decompress.h"

#include <algorithm>
#include <cstring>

#include "jp2/stream/jp2_cache.h"
#include "jp2/stream/jp2_codestream.h"
#include "jp2/tier1/jp2_component.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/stream/jp2_partial.h"
#include "jp2/stream/jp2_file.h"
#include "jp2/output/jp2_format.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_read_bits.h"
#include "jp2/stream/jp2_read_data.h"
#include "jp2/output/jp2_scale.h"
#include "jp2/tier1/jp2_tile.h"
#include "jp2/output/jp2_write.h"

namespace {

// The step of the box measure for boxes that run to the end of the input.
constexpr U32 s_measureStep = 512;

// Where intptr_t has 64 bits this takes the signed and the unsigned 32-bit range together, so -1
// and 4294967295 both pass. Callers that need a positive value still have to test the sign
// themselves.
bool s_fits32(std::intptr_t value) { return value >= INT32_MIN && value <= static_cast<std::intptr_t>(UINT32_MAX); }

// A power of two shares no bit with its predecessor: 8 & 7 is 0, while 12 & 11 is 8. Zero needs
// its own test, because 0 & (0 - 1) is 0 as well.
bool s_isPowerOfTwo(U64 value) { return value != 0 && (value & (value - 1)) == 0; }

// Division rounded up: 7 by 4 gives (7 + 3) / 4 = 2. The divisor must not be 0, and with operands
// from 32-bit fields the 64-bit sum cannot wrap.
U64 s_ceilDiv(U64 a, U64 b) { return (a + b - 1) / b; }

// Everything Start reads: boxes, main header, channel map, main memory, saved state.
int s_readHeaders(JP2_Decomp* d) {
  // The steps depend on one another: the box walk yields the position where the main header is
  // parsed, and the channel map and the memory request come after that header. On failure the
  // function just returns; the caller then tears down the whole handle.
  U32 start = 0;
  int result = JP2_Decomp_Read_To_Codestream_Box(d, &start);
  if (result != JP2_OK) return result;
  // Kept apart from position, which the header parser receives by pointer and may move on.
  d->codestream_position = start;
  U32 position = start;
  if ((result = JP2_Codestream_Read_Main_Header(d, &position)) != JP2_OK) return result;
  JP2_Image* image = d->image;
  // A bare codestream has no boxes that could name a colour space, so it is derived from the
  // component transform: sRGB when the transform is used, grey otherwise, even with three
  // components.
  if (!image->is_jp2_file) d->format->colour.colour_space = d->format->mct ? JP2_COLOUR_SRGB : JP2_COLOUR_GREY;
  if ((result = JP2_File_Build_Component_Map(d)) != JP2_OK) return result;
  U64 size = 0;
  if ((result = JP2_Memory_Decomp_Get_Main_Requirements(d, &size)) != JP2_OK) return result;
  void* block = JP2_Memory_Alloc(d->memory, size);
  if (block == nullptr) return JP2_ERR_MEMORY;
  // The block is cleared before it is handed over, so whatever is laid out in it starts from zero.
  std::memset(block, 0, size);
  // Until this call succeeds the block is known only to the local pointer, so a failure has to
  // free it here or it would be lost.
  if ((result = JP2_Memory_Decomp_Set_Main_Memory(d, block)) != JP2_OK) {
    JP2_Memory_Free(d->memory, &block);
    return result;
  }
  // Takes a snapshot of each tile's counters and header position as they stand after the main
  // header, before any tile has been decoded. A new per-tile field that decoding changes would
  // need its own copy here.
  for (U32 t = 0; t < image->num_tiles; t++) {
    JP2_Tile& tile = image->tiles[t];
    tile.saved_poc_count = tile.poc_count;
    tile.saved_poc_insert = tile.poc_insert;
    tile.saved_ppt_count = tile.ppt_count;
    tile.saved_header_position = tile.header_position;
  }
  // The four slots have a fixed order: segment, SOD segment, next, count. Code that reads
  // saved_ppm has to use the same order.
  image->saved_ppm[0] = image->ppm_segment;
  image->saved_ppm[1] = image->ppm_sod_segment;
  image->saved_ppm[2] = image->ppm_next;
  image->saved_ppm[3] = image->ppm_count;
  return JP2_OK;
}

// Releases the tiles with their arrays, tables and tile-components, then the PPM tables.
int s_releaseTiles(JP2_Decomp* d) {
  JP2_Image* image = d->image;
  // Without an image there is nothing to release here. That counts as success, so that
  // JP2_Decompress_End can go on with its other steps.
  if (image == nullptr) return JP2_OK;
  int result = JP2_OK;
  if (image->tiles != nullptr) {
    for (U32 t = 0; t < image->num_tiles; t++) {
      JP2_Tile& tile = image->tiles[t];
      // Comes before the tile's components are deleted, since the call finds its arrays through
      // the tile table and the tile index.
      if ((result = JP2_Tile_Free_Resolution_to_Block_Arrays(image->tiles, d->memory, image, t)) != JP2_OK)
        return result;
      if ((result = JP2_Memory_Free(d->memory, &tile.poc)) != JP2_OK) return result;
      tile.poc_count = 0;
      // Only ppt_length is freed; ppt_position is merely cleared. If ppt_position ever got an
      // allocation of its own, it would have to be freed here too. The PPM pair below follows the
      // same pattern.
      if ((result = JP2_Memory_Free(d->memory, &tile.ppt_length)) != JP2_OK) return result;
      tile.ppt_position = nullptr;
      tile.ppt_count = 0;
      if ((result = JP2_Component_Array_Delete(&tile.components, d->memory)) != JP2_OK) return result;
    }
    // The tile array goes last, once the loop has emptied each tile; the pointers needed for the
    // frees above live inside it.
    if ((result = JP2_Tile_Array_Delete(&image->tiles, d->memory)) != JP2_OK) return result;
  }
  if ((result = JP2_Memory_Free(d->memory, &image->ppm_length)) != JP2_OK) return result;
  image->ppm_position = nullptr;
  image->ppm_count = 0;
  return JP2_OK;
}

// Code-block style bits of a tile-component.
U32 s_blockStyle(const JP2_Component& c) {
  // Packs the flags in the bit order of the code-block style byte of a JPEG 2000 COD segment,
  // bypass lowest. With bypass and vcausal set the result is 1 + 8 = 9. Each field must be 0 or 1,
  // or it would spill into its neighbours.
  return c.bypass | (c.reset << 1) | (c.termall << 2) | (c.vcausal << 3) | (c.pterm << 4) | (c.segsym << 5);
}

// Sets the factor by which the output shrinks. Two passes only check and a third one writes, so a
// refused factor leaves the sizes and the scale in force as they were. Sizes are differences of
// rounded-up coordinates, not rounded-up widths, because the reduced grid is anchored at the
// origin of the reference grid.
int s_setReduction(JP2_Decomp* d, std::intptr_t value) {
  // The sign is tested before the cast to U64, which would turn a negative value into a huge
  // positive one.
  if (!s_fits32(value) || value <= 0 || !s_isPowerOfTwo(static_cast<U64>(value))) return JP2_ERR_VALUE;
  U64 f = static_cast<U64>(value);
  JP2_Image* image = d->image;
  JP2_Format* format = d->format;
  U32 components = image->num_components;
  for (U32 c = 0; c < components; c++) {
    // The image offset is converted to the component's own sample grid by dividing by its
    // sub-sampling step and rounding up.
    U64 x0 = s_ceilDiv(image->xosiz, image->xrsiz[c]);
    U64 y0 = s_ceilDiv(image->yosiz, image->yrsiz[c]);
    // Refuses a factor that leaves no sample. A component with samples 5 to 7 (x0 = 5, width 3)
    // keeps one at factor 2, as 8/2 - ceil(5/2) = 4 - 3 = 1, but none at factor 4, where both ends
    // round up to 2.
    if (s_ceilDiv(x0 + format->comp_width[c], f) == s_ceilDiv(x0, f)) return JP2_ERR_SCALE;
    if (s_ceilDiv(y0 + format->comp_height[c], f) == s_ceilDiv(y0, f)) return JP2_ERR_SCALE;
  }
  for (U32 c = 0; c < components; c++) {
    U64 x0 = s_ceilDiv(image->xosiz, image->xrsiz[c]);
    U64 y0 = s_ceilDiv(image->yosiz, image->yrsiz[c]);
    U64 width = 0, height = 0;
    // Widths are summed over the first row of tiles and heights over the first column. In a grid
    // of 3 by 2 tiles, tiles 0, 1 and 2 give the width and tiles 0 and 3 the height.
    for (U32 t = 0; t < image->num_tiles; t++) {
      const JP2_Component& tc = image->tiles[t].components[c];
      if (t < image->num_tiles_x) width += s_ceilDiv(tc.tcx1, f) - s_ceilDiv(tc.tcx0, f);
      if (t % image->num_tiles_x == 0) height += s_ceilDiv(tc.tcy1, f) - s_ceilDiv(tc.tcy0, f);
    }
    // Neighbouring tiles share an edge, so their rounded sizes must add up to the size of the
    // whole. A component from 0 to 10 split at 6 gives 2 + 1 = 3 at factor 4, the same as
    // ceil(10/4). A difference means the tile coordinates don't cover the component exactly.
    if (width != s_ceilDiv(x0 + format->comp_width[c], f) - s_ceilDiv(x0, f) ||
        height != s_ceilDiv(y0 + format->comp_height[c], f) - s_ceilDiv(y0, f))
      return JP2_ERR_INTERNAL;
  }
  // Nothing has been changed up to this point; from here on there is no way to fail, so tiles,
  // format and scale change together.
  for (U32 c = 0; c < components; c++) {
    U64 width = 0, height = 0;
    for (U32 t = 0; t < image->num_tiles; t++) {
      JP2_Component& tc = image->tiles[t].components[c];
      tc.out_width = static_cast<U32>(s_ceilDiv(tc.tcx1, f) - s_ceilDiv(tc.tcx0, f));
      tc.out_height = static_cast<U32>(s_ceilDiv(tc.tcy1, f) - s_ceilDiv(tc.tcy0, f));
      if (t < image->num_tiles_x) width += tc.out_width;
      if (t % image->num_tiles_x == 0) height += tc.out_height;
    }
    format->out_width[c] = static_cast<U32>(width);
    format->out_height[c] = static_cast<U32>(height);
  }
  // Reduction and enlargement exclude each other: setting one puts the other back to 1. A factor
  // of 1 is therefore the way back to full size.
  d->scale->reduction = static_cast<U32>(f);
  d->scale->enlargement = 1;
  d->scale->no_scaling = f == 1 ? 1 : 0;
  return JP2_OK;
}

// Sets the factor by which the output grows, a power of two from 1 to 32. As with the reduction,
// all checks run before the first write.
int s_setEnlargement(JP2_Decomp* d, std::intptr_t value) {
  if (!s_fits32(value)) return JP2_ERR_VALUE;
  // The upper limit is tested before the power of two, so 33 and 64 both report a scale error,
  // while 3, 0 and -2 report a bad value.
  if (value > 32) return JP2_ERR_SCALE;
  if (value <= 0 || !s_isPowerOfTwo(static_cast<U64>(value))) return JP2_ERR_VALUE;
  U64 e = static_cast<U64>(value);
  JP2_Image* image = d->image;
  JP2_Format* format = d->format;
  for (U32 c = 0; c < image->num_components; c++) {
    // The product is formed in 64 bits so that the comparison sees the overflow: 32 times a width
    // of 200000000 is 6400000000, which no longer fits the 32-bit output size.
    if (e * format->comp_width[c] > UINT32_MAX || e * format->comp_height[c] > UINT32_MAX) return JP2_ERR_SCALE;
  }
  for (U32 c = 0; c < image->num_components; c++) {
    format->out_width[c] = static_cast<U32>(e * format->comp_width[c]);
    format->out_height[c] = static_cast<U32>(e * format->comp_height[c]);
    for (U32 t = 0; t < image->num_tiles; t++) {
      JP2_Component& tc = image->tiles[t].components[c];
      // Plain multiplication is enough here: enlarging adds no rounding, so tile sizes add up to
      // the component size just as they did before.
      tc.out_width = static_cast<U32>(e * tc.width);
      tc.out_height = static_cast<U32>(e * tc.height);
    }
  }
  d->scale->reduction = 1;
  d->scale->enlargement = static_cast<U32>(e);
  d->scale->no_scaling = e == 1 ? 1 : 0;
  return JP2_OK;
}

// Replaces the cache by a new one of the chosen style; the old one goes only once the new
// one exists, so a failure leaves the handle reading as before.
int s_setCache(JP2_Decomp* d, std::intptr_t value) {
  JP2_Cache* created = nullptr;
  // Any value other than 0 selects the memory cache; 0 selects the style without one.
  S32 style = value != 0 ? JP2_CACHE_STYLE_MEMORY : JP2_CACHE_STYLE_NONE;
  int result = JP2_Cache_New(&created, d->memory, d->read_data, style, JP2_CACHE_BLOCK_SIZE, nullptr);
  if (result != JP2_OK) return result;
  JP2_Cache* old = d->cache;
  d->cache = created;
  // The bit reader is given the cache separately from the handle, so it must be switched over
  // before the old cache is deleted, or it would go on reading through freed memory.
  JP2_Read_Bits_Set_Cache(d->bits, created);
  return JP2_Cache_Delete(&old);
}

// Whether the byte at offset can be read.
bool s_readable(JP2_Decomp* d, U64 offset, int* error) {
  // Probes by reading a single byte. A failed read just means "not there", except for a failed
  // allocation, which is passed out through error. Otherwise error is left alone, so the caller
  // has to set it to JP2_OK first.
  U8 byte = 0;
  // Offsets at or past the limit are turned away before the offset is narrowed to 32 bits for the
  // cache.
  if (offset >= JP2_INPUT_LIMIT) return false;
  int result = JP2_Cache_Read_UChar(d->cache, static_cast<U32>(offset), &byte);
  if (result == JP2_ERR_MEMORY) *error = result;
  return result == JP2_OK;
}

// How many bytes to read for data at start that claim length bytes (0: up to the end of
// the input). A claimed length whose last byte is there is taken as it is; otherwise the
// data are measured: from the bytes the cache knows beyond start (512 when none), growing
// by 512 while the byte at that distance can be read. Never more than claimed.
int s_measure(JP2_Decomp* d, U64 start, U64 claimed, U64* bytes) {
  *bytes = 0;
  int error = JP2_OK;
  // Data that would begin past the input limit have 0 bytes, which is no error at this level. The
  // test also keeps the subtraction for cap below from wrapping.
  if (start >= JP2_INPUT_LIMIT) return JP2_OK;
  // One probe of the last byte settles the usual case: for 50 bytes claimed at 100 it is byte 149.
  if (claimed != 0 && s_readable(d, start + claimed - 1, &error)) {
    *bytes = claimed;
    return JP2_OK;
  }
  // Without this test a failed allocation would pass for the end of the data and the claim would
  // be measured down.
  if (error != JP2_OK) return error;
  U64 known = JP2_Cache_Get_Size(d->cache);
  U64 cap = claimed != 0 ? claimed : JP2_INPUT_LIMIT - start;
  // With start 1000, 1200 bytes known and no claim, measuring begins at 200. If byte 1200 can be
  // read it grows to 712, and if byte 1712 can't, it stays there. The result is thus an upper
  // bound in steps; how many bytes really exist comes out only when they are read.
  U64 measured = known > start ? known - start : s_measureStep;
  while (measured < cap && s_readable(d, start + measured, &error)) measured += s_measureStep;
  // The loop also stops when a probe runs out of memory, and that must not be taken for a measured
  // length.
  if (error != JP2_OK) return error;
  *bytes = std::min(measured, cap);
  return JP2_OK;
}

// Reads data at start into a fresh scratch block: *length the bytes read; 10 when fewer
// than claimed (or, for claimed 0, than measured) arrived.
int s_readScratch(JP2_Decomp* d, U64 start, U64 claimed, const U8** data, U32* length) {
  // Measuring before allocating keeps a damaged length field from asking for a block far larger
  // than the input can fill.
  U64 wanted = 0;
  int result = s_measure(d, start, claimed, &wanted);
  if (result != JP2_OK) return result;
  U64 expected = claimed != 0 ? claimed : wanted;
  // Nothing can be read: truncated if the box claimed bytes, success if it claimed none. The
  // outputs are not touched here, so callers must have cleared them.
  if (wanted == 0) return expected > 0 ? JP2_TRUNCATED : JP2_OK;
  // The handle owns one scratch block, replaced at each read. A pointer handed out by an earlier
  // metadata getter is therefore dead once another one reads its data.
  if ((result = JP2_Memory_Free(d->memory, &d->scratch)) != JP2_OK) return result;
  d->scratch = static_cast<U8*>(JP2_Memory_Alloc(d->memory, wanted));
  if (d->scratch == nullptr) return JP2_ERR_MEMORY;
  U32 count = 0;
  // An error returns before the outputs are set; the block stays with the handle and is freed by
  // the next read that needs one.
  if ((result = JP2_Cache_Read(d->cache, static_cast<U32>(start), static_cast<U32>(wanted), &count, d->scratch)) !=
      JP2_OK)
    return result;
  *data = d->scratch;
  *length = count;
  // A short read still delivers what arrived: data and length are already set. Callers must treat
  // JP2_TRUNCATED as a result with data, not as a failure.
  return count < expected ? JP2_TRUNCATED : JP2_OK;
}

// Checks a metadata getter's handle and outputs and extends the box walk.
int s_startMetadata(JP2_Decomp* d, const void* first, const void* second) {
  // The handle is checked first, so a bad handle is reported even when the outputs are null too.
  // Getters with a single output pass it twice.
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (first == nullptr || second == nullptr) return JP2_ERR_NULL_POINTER;
  // The counts and offsets of the metadata lists may be read only after this call, since it can
  // add boxes to them.
  return JP2_File_Read_Additional_Boxes(d);
}

// The list is chosen by a pointer to member, so one body serves the XML, IP, UUID and UUID info
// counts. The output is cleared first and thus reads 0 after any error.
int s_count(JP2_Decomp* d, const JP2_Meta_Data JP2_Decomp::*list, U32* count) {
  if (count != nullptr) *count = 0;
  int result = s_startMetadata(d, count, count);
  if (result != JP2_OK) return result;
  *count = (d->*list).count;
  return JP2_OK;
}

// Data of a box of a metadata list, skip bytes after its header.
int s_boxData(JP2_Decomp* d, const JP2_Meta_Data& list, U32 index, U32 skip, const U8** data, U32* length) {
  if (index >= list.count) return JP2_ERR_META_INDEX;
  // Skips the 4-byte length and 4-byte type of the box, then its fixed fields. A UUID box at 1000
  // with length 124 has its data at 1000 + 8 + 16 = 1024 and claims 124 - 24 = 100 bytes. The sum
  // is formed in 64 bits, so an offset close to 4 GiB does not wrap.
  U64 start = static_cast<U64>(list.offsets[index]) + 8 + skip;
  U32 recorded = list.lengths[index];
  // A recorded length of 0 marks a box that runs to the end of the input, so its size has to be
  // measured.
  if (recorded == 0) return s_readScratch(d, start, 0, data, length);
  if (recorded < 8 + skip) return JP2_TRUNCATED;  // too short to hold its fixed fields
  return s_readScratch(d, start, recorded - 8 - skip, data, length);
}

// Common body of the XML, IP and UUID data getters. Outputs are cleared before any check, so a
// caller that ignores the result finds null and 0 rather than stale values.
int s_data(JP2_Decomp* d, const JP2_Meta_Data JP2_Decomp::*list, U32 index, const U8** data, U32* length) {
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  int result = s_startMetadata(d, data, length);
  if (result != JP2_OK) return result;
  // A UUID box begins with its 16-byte identifier, which is left out of the data;
  // JP2_Decompress_GetUUID_Id delivers it.
  return s_boxData(d, d->*list, index, list == &JP2_Decomp::uuid ? 16 : 0, data, length);
}

// Index in the UUID list of the index-th IPTC box, or the UUID count when there is none.
U32 s_iptcEntry(const JP2_Decomp* d, U32 index) {
  for (U32 i = 0; i < d->uuid.count; i++) {
    // Identifiers are packed 16 bytes apart in one array; the 64-bit factor keeps the offset from
    // wrapping in 32 bits.
    if (std::memcmp(d->uuid.identifiers + 16ull * i, pucJP2_UUID_IPTC, 16) != 0) continue;
    // Counts index down over the matches only. With IPTC boxes at list places 1 and 4 and index 1,
    // place 1 lowers it to 0 and place 4 is returned.
    if (index-- == 0) return i;
  }
  return d->uuid.count;
}

// Box fields are big-endian: the bytes 0, 0, 1, 2 give 258. The caller must make sure that four
// bytes are there. The casts keep a top byte of 128 or more from being shifted into the sign bit
// of an int.
U32 s_be32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// A resolution in the chosen unit: N x factor x 10^exponent / D rounded to the nearest
// integer (halves up), saturated at 32 bits.
U32 s_resolution(U32 numerator, U32 denominator, S32 exponent, U32 factor) {
  if (denominator == 0) return 0;
  U64 n = static_cast<U64>(numerator) * factor;
  U64 den = denominator;
  // Powers of ten go to the numerator when the exponent is positive and to the denominator when it
  // is negative, so everything stays in integers until the one division at the end.
  for (; exponent > 0; exponent--) {
    // Another factor of ten would leave 64 bits. The denominator is still below 2^32 here, so the
    // quotient would exceed 32 bits in any case and the saturated value is the right answer.
    if (n > UINT64_MAX / 10) return UINT32_MAX;
    n *= 10;
  }
  for (; exponent < 0; exponent++) {
    // A denominator this large dwarfs the unscaled numerator, so the quotient rounds to 0.
    if (den > UINT64_MAX / 10) return 0;
    den *= 10;
  }
  // Adding half the denominator before dividing rounds to nearest: 7/2 becomes (7 + 1) / 2 = 4.
  // The test that follows catches the case where this sum would wrap.
  U64 half = den / 2;
  if (n > UINT64_MAX - half) return UINT32_MAX;
  return static_cast<U32>(std::min<U64>((n + half) / den, UINT32_MAX));
}

}  // namespace

// Builds the decoder from the bottom up and reads all headers, so a handle that comes back can
// answer property queries at once. The caller owns it and gives it back with JP2_Decompress_End.
int JP2_Decompress_Start_With_Callbacks(JP2_Decomp_Handle* handle, JP2_Callback_Malloc allocate,
                                        JP2_Callback_Param allocate_param, JP2_Callback_Free free,
                                        JP2_Callback_Param free_param, JP2_Callback_Read read,
                                        JP2_Callback_Param read_param) {
  if (handle == nullptr) return JP2_ERR_NULL_POINTER;
  if (read == nullptr) return JP2_ERR_NO_READ_CALLBACK;
  *handle = nullptr;
  JP2_Memory* memory = nullptr;
  JP2_Read_Data* readData = nullptr;
  JP2_Cache* cache = nullptr;
  JP2_Read_Bits* bits = nullptr;
  JP2_Decomp* d = nullptr;
  // The memory manager comes first because all the other parts are allocated through it. If it
  // can't be made, there is nothing to undo.
  int result = JP2_Memory_New_With_Callbacks(&memory, allocate, allocate_param, free, free_param);
  if (result != JP2_OK) return result;
  result = JP2_Read_Data_New(&readData, memory, read, read_param);
  // Each step runs only if the one before succeeded, since it needs its product: the cache reads
  // through the read data, the bit reader through the cache, and the handle ties them together.
  if (result == JP2_OK)
    result = JP2_Cache_New(&cache, memory, readData, JP2_CACHE_STYLE_MEMORY, JP2_CACHE_BLOCK_SIZE, nullptr);
  if (result == JP2_OK) result = JP2_Read_Bits_New(&bits, memory, cache);
  if (result == JP2_OK) result = JP2_Decomp_New(&d, cache, readData, bits, memory);
  // No handle exists yet for JP2_Decompress_End to work on, so the parts are deleted one by one,
  // users before what they use and the memory manager last.
  if (result != JP2_OK) {
    JP2_Read_Bits_Delete(&bits, memory);
    JP2_Cache_Delete(&cache);
    JP2_Read_Data_Delete(&readData, memory);
    JP2_Memory_Delete(&memory);
    return result;
  }
  *handle = d;
  // From here on the handle holds all the parts, and a failure is cleaned up by
  // JP2_Decompress_End. Its own result is dropped so that the caller learns why the headers
  // failed.
  result = s_readHeaders(d);
  if (result != JP2_OK) {
    JP2_Decompress_End(d);
    *handle = nullptr;
  }
  return result;
}

// Takes the handle apart in the reverse order of its construction: first what was read from the
// input, then the readers, then the handle and its memory manager. The handle must not be used
// again after success.
int JP2_Decompress_End(JP2_Decomp_Handle d) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  // Copied out because the handle is freed before the manager that frees it.
  JP2_Memory* memory = d->memory;
  if ((result = JP2_File_Release(d)) != JP2_OK) return result;
  if ((result = JP2_Memory_Free(memory, &d->format->line_buffer)) != JP2_OK) return result;
  // These pointers are only cleared, not freed; storage of their own would need a release here.
  for (U32*& buffer : d->format->mct_buffers) buffer = nullptr;
  // Must precede the deletion of the image, through which the tiles and their number are found.
  if ((result = s_releaseTiles(d)) != JP2_OK) return result;
  if ((result = JP2_Image_Delete(&d->image, memory)) != JP2_OK) return result;
  // The bit reader goes before the cache and the cache before the read data, so that no part
  // outlives something it reads through.
  if ((result = JP2_Read_Bits_Delete(&d->bits, memory)) != JP2_OK) return result;
  if ((result = JP2_Cache_Delete(&d->cache)) != JP2_OK) return result;
  if ((result = JP2_Read_Data_Delete(&d->read_data, memory)) != JP2_OK) return result;
  // Has to happen while the block is still ours; the next step frees it.
  d->magic = 0;
  if ((result = JP2_Memory_Free(memory, &d)) != JP2_OK) return result;
  return JP2_Memory_Delete(&memory);
}

// Mind the order of the arguments: both x bounds come first, then both y bounds.
int JP2_Decompress_Region(JP2_Decomp_Handle d, U32 x0, U32 x1, U32 y0, U32 y1) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  // The counts start afresh at each decoding call, so they describe the latest one and don't add
  // up.
  d->counts = JP2_Decode_Counts{};
  return JP2_Partial_Decoding_Region(d, x0, x1, y0, y1);
}

// Asks for the whole image by passing four zeros, so the region decoder has to keep that meaning
// for an all-zero rectangle.
int JP2_Decompress_Image(JP2_Decomp_Handle d) { return JP2_Decompress_Region(d, 0, 0, 0, 0); }

int JP2_Decompress_No_Colour_Transform(JP2_Decomp_Handle d) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  // Clears the working flag in the format, and no property here sets it again. The colour space
  // that Start derived from this flag for a bare codestream is not revisited and remains sRGB. To
  // have an effect the call must come before decoding.
  d->format->mct = 0;
  return JP2_OK;
}

int JP2_Decompress_GetProp(JP2_Decomp_Handle d, S32 id, std::intptr_t* value, S32 tile, S16 component) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (value == nullptr) return JP2_ERR_NULL_POINTER;
  *value = 0;
  const JP2_Image* image = d->image;
  const JP2_Format* format = d->format;
  // These values don't depend on a tile, so the tile argument is overridden and a careless one
  // can't fail the range check below.
  if (id == JP2_PROP_WIDTH || id == JP2_PROP_HEIGHT || id == JP2_PROP_BIT_DEPTH || id == JP2_PROP_SIGNED) tile = 0;
  // Properties of the whole image ignore both indices. The range test relies on the numeric order
  // of the property ids: a per-component property numbered between these two would silently be
  // answered for component 0.
  if (id == JP2_PROP_COMPONENTS || (id >= JP2_PROP_TILE_WIDTH && id <= JP2_PROP_WIDE_ARITH) ||
      id == JP2_PROP_COLOUR_SPACE || id == JP2_PROP_BYTE_ORDER || id == JP2_PROP_OUTPUT_CALLBACK ||
      id == JP2_PROP_OUTPUT_PARAM || id == 63) {
    tile = 0;
    component = 0;
  }
  if (component < 0 || static_cast<U32>(component) >= image->num_components) return JP2_ERR_COMPONENT_INDEX;
  // The component argument counts output channels; the map turns it into a codestream component.
  // An entry that lies outside the components stands for a channel without one and is refused.
  U32 c = format->channel_map[component];
  if (c >= image->num_components) return JP2_ERR_COMPONENT_INDEX;
  if (tile < 0 || static_cast<U32>(tile) >= image->num_tiles) return JP2_ERR_TILE_INDEX;
  if (image->tiles == nullptr || image->tiles[tile].components == nullptr) return JP2_ERR_HANDLE;
  // Tile and component are settled before the switch, so an index error takes precedence over an
  // unknown or unavailable property.
  const JP2_Tile& t = image->tiles[tile];
  const JP2_Component& tc = t.components[c];
  switch (id) {
    // Width and height are those of the output, which the reduction and enlargement setters
    // rewrite; the answer changes with the scale.
    case JP2_PROP_WIDTH:
      *value = format->out_width[c];
      break;
    case JP2_PROP_HEIGHT:
      *value = format->out_height[c];
      break;
    case JP2_PROP_COMPONENTS:
      *value = image->num_components;
      break;
    case JP2_PROP_BIT_DEPTH:
      *value = JP2_Image_Depth(image, c);
      break;
    case JP2_PROP_SIGNED:
      *value = JP2_Image_Is_Signed(image, c) ? 1 : 0;
      break;
    case JP2_PROP_TILE_WIDTH:
      *value = image->xtsiz;
      break;
    case JP2_PROP_TILE_HEIGHT:
      *value = image->ytsiz;
      break;
    case JP2_PROP_TILES:
      *value = image->num_tiles;
      break;
    case JP2_PROP_IS_JP2:
      *value = image->is_jp2_file;
      break;
    case JP2_PROP_XSIZ:
      *value = image->xsiz;
      break;
    case JP2_PROP_YSIZ:
      *value = image->ysiz;
      break;
    case JP2_PROP_XOSIZ:
      *value = image->xosiz;
      break;
    case JP2_PROP_YOSIZ:
      *value = image->yosiz;
      break;
    case JP2_PROP_XTOSIZ:
      *value = image->xtosiz;
      break;
    case JP2_PROP_YTOSIZ:
      *value = image->ytosiz;
      break;
    case JP2_PROP_WIDE_ARITH:
      *value = image->wide_arith;
      break;
    // A palette is signalled by adding 1 to the colour space code, the same convention as in
    // JP2_Decompress_GetColorSpec.
    case JP2_PROP_COLOUR_SPACE:
      *value = format->colour.colour_space + (d->palette != nullptr ? 1 : 0);
      break;
    case JP2_PROP_BYTE_ORDER:
      *value = format->byte_order;
      break;
    case JP2_PROP_OUTPUT_CALLBACK:
      *value = reinterpret_cast<std::intptr_t>(d->writer->callback);
      break;
    case JP2_PROP_OUTPUT_PARAM:
      *value = d->writer->param;
      break;
    case JP2_PROP_ABORT_CALLBACK:
      *value = reinterpret_cast<std::intptr_t>(d->abort_callback);
      break;
    case JP2_PROP_ABORT_PARAM:
      *value = d->abort_param;
      break;
    // Combines two flags: 1 for SOP markers, 2 for EPH markers, 3 for both.
    case JP2_PROP_MARKERS:
      *value = t.use_sop + 2 * t.use_eph;
      break;
    case JP2_PROP_PROGRESSION:
      *value = t.progression;
      break;
    case JP2_PROP_LAYERS:
      *value = t.num_layers;
      break;
    case JP2_PROP_GUARD_BITS:
      *value = tc.guard_bits;
      break;
    case JP2_PROP_REVERSIBLE:
      *value = tc.transform;
      break;
    case JP2_PROP_LEVELS:
      *value = tc.num_levels;
      break;
    // The block size is stored as an exponent: 6 stands for 64 samples.
    case JP2_PROP_BLOCK_WIDTH:
      *value = std::intptr_t{1} << tc.cb_width_exp;
      break;
    case JP2_PROP_BLOCK_HEIGHT:
      *value = std::intptr_t{1} << tc.cb_height_exp;
      break;
    case JP2_PROP_BLOCK_STYLE:
      *value = s_blockStyle(tc);
      break;
    // Ids that are known but have no value in a decoder get a result of their own, distinct from
    // that for unknown ids.
    case 40:
    case 41:
    case 42:
    case 43:
    case 63:
    case 64:
    case 65:
      return JP2_ERR_NOT_AVAILABLE;
    default:
      return JP2_ERR_PROPERTY;
  }
  return JP2_OK;
}

// Changes a setting of the handle. Values that merely describe the input are refused as read-only,
// and callbacks travel as integers and are cast back here.
int JP2_Decompress_SetProp(JP2_Decomp_Handle d, S32 id, std::intptr_t value) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  switch (id) {
    case JP2_PROP_WIDTH:
    case JP2_PROP_HEIGHT:
    case JP2_PROP_COMPONENTS:
    case JP2_PROP_BIT_DEPTH:
    case JP2_PROP_SIGNED:
    case JP2_PROP_TILE_WIDTH:
    case JP2_PROP_TILE_HEIGHT:
    case JP2_PROP_IS_JP2:
    case JP2_PROP_XSIZ:
    case JP2_PROP_YSIZ:
    case JP2_PROP_XOSIZ:
    case JP2_PROP_YOSIZ:
    case JP2_PROP_XTOSIZ:
    case JP2_PROP_YTOSIZ:
    case JP2_PROP_MARKERS:
    case JP2_PROP_PROGRESSION:
    case JP2_PROP_LAYERS:
    case JP2_PROP_GUARD_BITS:
    case JP2_PROP_REVERSIBLE:
    case JP2_PROP_LEVELS:
    case JP2_PROP_BLOCK_WIDTH:
    case JP2_PROP_BLOCK_HEIGHT:
    case JP2_PROP_BLOCK_STYLE:
    case 76:
      return JP2_ERR_READ_ONLY;
    case JP2_PROP_WIDE_ARITH:
      d->image->wide_arith = value != 0 ? 1 : 0;
      return JP2_OK;
    // The colour space can't be changed this way. Asking for the one in force succeeds without
    // effect, another known code is a colour space error and anything else a bad value. The
    // comparison uses the bare code, without the 1 that JP2_Decompress_GetProp adds for a palette.
    case JP2_PROP_COLOUR_SPACE: {
      if (!s_fits32(value)) return JP2_ERR_VALUE;
      if (value == d->format->colour.colour_space) return JP2_OK;
      bool known = value == JP2_COLOUR_GREY || value == JP2_COLOUR_SRGB || value == JP2_COLOUR_SYCC ||
                   value == JP2_COLOUR_ICC || value == JP2_COLOUR_CMYK || value == JP2_COLOUR_CIELAB;
      return known ? JP2_ERR_COLOUR_SPACE : JP2_ERR_VALUE;
    }
    case JP2_PROP_BYTE_ORDER:
      // Only 0 and 1 are taken, unlike the wide arithmetic switch above, where any nonzero value
      // means on.
      if (value != 0 && value != 1) return JP2_ERR_VALUE;
      d->format->byte_order = static_cast<S32>(value);
      return JP2_OK;
    case JP2_PROP_REDUCTION:
      // Both scale setters walk the components of every tile, so they can't run without the tile
      // table.
      if (d->image->tiles == nullptr) return JP2_ERR_HANDLE;
      return s_setReduction(d, value);
    case JP2_PROP_ENLARGEMENT:
      if (d->image->tiles == nullptr) return JP2_ERR_HANDLE;
      return s_setEnlargement(d, value);
    case JP2_PROP_CACHE:
      return s_setCache(d, value);
    // A value of 0 stores a null callback. Callback and parameter are set by separate calls, so
    // set both before decoding starts.
    case JP2_PROP_OUTPUT_CALLBACK:
      d->writer->callback = reinterpret_cast<JP2_Callback_Output>(value);
      return JP2_OK;
    case JP2_PROP_OUTPUT_PARAM:
      d->writer->param = value;
      return JP2_OK;
    case JP2_PROP_ABORT_CALLBACK:
      d->abort_callback = reinterpret_cast<JP2_Callback_Abort>(value);
      return JP2_OK;
    case JP2_PROP_ABORT_PARAM:
      d->abort_param = value;
      return JP2_OK;
    case 40:
    case 41:
    case 42:
    case 43:
    case 65:
      return JP2_ERR_NOT_AVAILABLE;
    default:
      return JP2_ERR_PROPERTY;
  }
}

int JP2_Decompress_GetPalette(JP2_Decomp_Handle d, const JP2_Palette** palette) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  // The palette is lent, not copied: it belongs to the handle. An image without one yields null
  // together with success, so the caller has to test the pointer.
  if (palette == nullptr) return JP2_ERR_NULL_POINTER;
  *palette = d->palette;
  return JP2_OK;
}

// Lends the handle's own channel array; the caller must neither free it nor use it after
// JP2_Decompress_End.
int JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle d, const JP2_Channel_Description** channels, U32* count) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (channels == nullptr || count == nullptr) return JP2_ERR_NULL_POINTER;
  *channels = d->format->channels;
  *count = d->format->num_channels;
  return JP2_OK;
}

int JP2_Decompress_GetResolution(JP2_Decomp_Handle d, U32* vertical, U32* horizontal, JP2_Resolution_Raw* raw, S32 unit,
                                 S32 kind) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (vertical == nullptr || horizontal == nullptr) return JP2_ERR_NULL_POINTER;
  *vertical = 0;
  *horizontal = 0;
  // Kind 0 is the capture and kind 1 the display resolution. Both outputs are already 0 when a bad
  // kind or unit is refused.
  if (kind != 0 && kind != 1) return JP2_ERR_RESOLUTION_KIND;
  if (unit < 0 || unit > 2) return JP2_ERR_RESOLUTION_UNIT;
  const JP2_Resolution_Raw& r = kind == 0 ? d->format->colour.capture : d->format->colour.display;
  // Copied before the test for a missing resolution, so the caller can look at the raw fields in
  // that case too.
  if (raw != nullptr) *raw = r;
  // A zero denominator means that there is no usable resolution; the call succeeds with both
  // results 0.
  if (r.vertical_denominator == 0 || r.horizontal_denominator == 0) return JP2_OK;
  // Grid points per metre times 0.0254 (inch), 100 or 1.
  const U32 factor[3] = {254, 100, 1};
  // Unit 0 multiplies by 254 and lowers the exponent by 4, which is 0.0254 without fractions.
  // 11811 points per metre give 2999994 / 10000, rounded to 300 per inch.
  const S32 shift[3] = {-4, 0, 0};
  *vertical =
      s_resolution(r.vertical_numerator, r.vertical_denominator, r.vertical_exponent + shift[unit], factor[unit]);
  *horizontal =
      s_resolution(r.horizontal_numerator, r.horizontal_denominator, r.horizontal_exponent + shift[unit], factor[unit]);
  return JP2_OK;
}

int JP2_Decompress_GetColorSpec(JP2_Decomp_Handle d, U32* count, const JP2_Colour_Spec** records) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (count == nullptr || records == nullptr) return JP2_ERR_NULL_POINTER;
  JP2_CSpec_List& list = d->cspec;
  // The records are rebuilt at each call from the stored entries, with 1 added to the code when
  // there is a palette. They lie in the handle, so a later call writes over the array handed out
  // before.
  for (U32 i = 0; i < list.count; i++) {
    list.records[i] = JP2_Colour_Spec{list.entries[i].code + (d->palette != nullptr ? 1 : 0),
                                      list.entries[i].precedence, list.entries[i].approximation};
  }
  *count = list.count;
  *records = list.records;
  return JP2_OK;
}

int JP2_Decompress_SetColorSpec(JP2_Decomp_Handle d, U32 index) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  // The index counts the same list that JP2_Decompress_GetColorSpec reports.
  return JP2_File_CSpec_Set(d, &d->cspec, index);
}

int JP2_Decompress_GetICC(JP2_Decomp_Handle d, U8** profile, U32* length) {
  if (profile != nullptr) *profile = nullptr;
  if (length != nullptr) *length = 0;
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (profile == nullptr || length == nullptr) return JP2_ERR_NULL_POINTER;
  const JP2_Colour_State& colour = d->format->colour;
  // A profile is delivered only while ICC is the colour space in force, not merely because one is
  // stored.
  if (colour.colour_space != JP2_COLOUR_ICC || colour.icc_profile == nullptr) return JP2_ERR_COLOUR_SPACE;
  // The copy is placed right behind the original, so the buffer of icc_profile must hold twice
  // icc_length bytes. The caller may alter the copy without touching the decoder's profile, but
  // must not free it; each call writes it anew.
  U8* copy = colour.icc_profile + colour.icc_length;
  std::memcpy(copy, colour.icc_profile, colour.icc_length);
  *profile = copy;
  *length = colour.icc_length;
  return JP2_OK;
}

int JP2_Decompress_GetLAB(JP2_Decomp_Handle d, JP2_LAB* lab) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (lab == nullptr) return JP2_ERR_NULL_POINTER;
  const JP2_Colour_State& colour = d->format->colour;
  const JP2_Image* image = d->image;
  // Three components are required because the default offsets below are taken from the depths of
  // components 1 and 2.
  if (colour.colour_space != JP2_COLOUR_CIELAB || image->num_components < 3) return JP2_ERR_COLOUR_SPACE;
  *lab = colour.lab;
  // With 8 bits the default offset is 1 << 7 = 128, with 12 bits 2048. Only the caller's record is
  // filled in; the stored state keeps its flag, so the defaults are worked out at each call.
  if (colour.lab_defaults) {
    // The offsets of a and b lie at half the range of components 1 and 2.
    lab->oa = 1u << (JP2_Image_Depth(image, 1) - 1);
    lab->ob = 1u << (JP2_Image_Depth(image, 2) - 1);
  }
  return JP2_OK;
}

int JP2_Decompress_GetPrecinct(JP2_Decomp_Handle d, U32* ppx, U32* ppy, S32 tile, S16 component, S32 resolution) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (ppx == nullptr || ppy == nullptr) return JP2_ERR_NULL_POINTER;
  *ppx = 0;
  *ppy = 0;
  const JP2_Image* image = d->image;
  if (component < 0 || static_cast<U32>(component) >= image->num_components) return JP2_ERR_COMPONENT_INDEX;
  if (tile < 0 || static_cast<U32>(tile) >= image->num_tiles) return JP2_ERR_TILE_INDEX;
  if (image->tiles == nullptr || image->tiles[tile].components == nullptr) return JP2_ERR_HANDLE;
  // The component is used directly as a codestream index; unlike in JP2_Decompress_GetProp, the
  // channel map is not applied.
  const JP2_Component& tc = image->tiles[tile].components[component];
  // The upper bound is inclusive, as n decomposition levels give n + 1 resolutions.
  if (resolution < 0 || resolution > tc.num_levels) return JP2_ERR_RESOLUTION_INDEX;
  // One byte holds both exponents, the horizontal one in the low four bits. 0x87 gives 7 and 8, a
  // precinct of 128 by 256 samples.
  U8 sizes = tc.precinct_sizes[resolution];
  *ppx = sizes & 0x0F;
  *ppy = sizes >> 4;
  return JP2_OK;
}

// Comment segments belong to the codestream, not to boxes, so the box walk is not extended here.
int JP2_Decompress_GetCOM_Num(JP2_Decomp_Handle d, U32* count) {
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (count == nullptr) return JP2_ERR_NULL_POINTER;
  *count = d->com.count;
  return JP2_OK;
}

int JP2_Decompress_GetCOM_Data(JP2_Decomp_Handle d, U32 index, U16* registration, const U8** text, U32* length) {
  if (text != nullptr) *text = nullptr;
  if (length != nullptr) *length = 0;
  if (registration != nullptr) *registration = 0;
  int result = JP2_Decomp_Check_Handle_and_Timeout(d);
  if (result != JP2_OK) return result;
  if (registration == nullptr || text == nullptr || length == nullptr) return JP2_ERR_NULL_POINTER;
  if (index >= d->com.count) return JP2_ERR_META_INDEX;
  U32 lcom = d->com.lengths[index];
  const U8* data = nullptr;
  U32 count = 0;
  // The recorded offset is that of the marker, so 4 skips marker and length field. The length
  // counts its own two bytes: a value of 12 leaves 10 bytes, 2 of registration and 8 of text. At 2
  // or less there is nothing to read and the outputs stay empty.
  result = lcom > 2 ? s_readScratch(d, static_cast<U64>(d->com.offsets[index]) + 4, lcom - 2u, &data, &count) : JP2_OK;
  // Only negative results are failures; a truncated segment goes on and delivers the text that
  // arrived.
  if (result < 0) return result;
  // With fewer than two bytes the registration value is incomplete, so the outputs keep their
  // cleared state.
  if (count >= 2) {
    *registration = static_cast<U16>((data[0] << 8) | data[1]);
    *text = data + 2;
    *length = count - 2;
  }
  return result;
}

int JP2_Decompress_GetXML_Num(JP2_Decomp_Handle d, U32* count) { return s_count(d, &JP2_Decomp::xml, count); }
int JP2_Decompress_GetIP_Num(JP2_Decomp_Handle d, U32* count) { return s_count(d, &JP2_Decomp::ip, count); }
int JP2_Decompress_GetUUID_Num(JP2_Decomp_Handle d, U32* count) { return s_count(d, &JP2_Decomp::uuid, count); }
int JP2_Decompress_GetUUID_Info_Num(JP2_Decomp_Handle d, U32* count) { return s_count(d, &JP2_Decomp::uinf, count); }

int JP2_Decompress_GetXML_Data(JP2_Decomp_Handle d, U32 index, const U8** data, U32* length) {
  return s_data(d, &JP2_Decomp::xml, index, data, length);
}

int JP2_Decompress_GetIP_Data(JP2_Decomp_Handle d, U32 index, const U8** data, U32* length) {
  return s_data(d, &JP2_Decomp::ip, index, data, length);
}

// The data begin after the identifier and lie in the scratch block, so they last only until
// another getter reads its data.
int JP2_Decompress_GetUUID_Data(JP2_Decomp_Handle d, U32 index, const U8** data, U32* length) {
  return s_data(d, &JP2_Decomp::uuid, index, data, length);
}

// The caller provides room for 16 bytes. They are copied from the list and need no read from the
// input, so the scratch block and pointers into it survive this call.
int JP2_Decompress_GetUUID_Id(JP2_Decomp_Handle d, U32 index, U8* identifier) {
  int result = s_startMetadata(d, identifier, identifier);
  if (result != JP2_OK) return result;
  if (index >= d->uuid.count) return JP2_ERR_META_INDEX;
  std::memcpy(identifier, d->uuid.identifiers + 16ull * index, 16);
  return JP2_OK;
}

// IPTC data sit in UUID boxes with a particular identifier, so these boxes are counted by
// JP2_Decompress_GetUUID_Num as well.
int JP2_Decompress_GetIPTC_Num(JP2_Decomp_Handle d, U32* count) {
  if (count != nullptr) *count = 0;
  int result = s_startMetadata(d, count, count);
  if (result != JP2_OK) return result;
  U32 n = 0;
  for (U32 i = 0; i < d->uuid.count; i++) {
    if (std::memcmp(d->uuid.identifiers + 16ull * i, pucJP2_UUID_IPTC, 16) == 0) n++;
  }
  *count = n;
  return JP2_OK;
}

int JP2_Decompress_GetIPTC_Data(JP2_Decomp_Handle d, U32 index, const U8** data, U32* length) {
  if (data != nullptr) *data = nullptr;
  if (length != nullptr) *length = 0;
  int result = s_startMetadata(d, data, length);
  if (result != JP2_OK) return result;
  // The caller's index counts IPTC boxes only and is translated into a place in the UUID list. A
  // result equal to the UUID count means there is no such box.
  U32 entry = s_iptcEntry(d, index);
  if (entry >= d->uuid.count) return JP2_ERR_META_INDEX;
  return s_boxData(d, d->uuid, entry, 16, data, length);
}

int JP2_Decompress_GetUUID_Info_Data(JP2_Decomp_Handle d, U32 index, const U8** identifiers, U16* identifier_count,
                                     const U8** location, U32* location_length) {
  if (identifiers != nullptr) *identifiers = nullptr;
  if (identifier_count != nullptr) *identifier_count = 0;
  if (location != nullptr) *location = nullptr;
  if (location_length != nullptr) *location_length = 0;
  // The shared check covers just these two pointers; the other two are tested right after it,
  // before anything is written through them.
  int result = s_startMetadata(d, identifiers, location);
  if (result != JP2_OK) return result;
  if (identifier_count == nullptr || location_length == nullptr) return JP2_ERR_NULL_POINTER;
  const U8* data = nullptr;
  U32 length = 0;
  // Reads the contents of the whole box into the scratch block. Identifiers and location point
  // into that block, so they share its lifetime.
  result = s_boxData(d, d->uinf, index, 0, &data, &length);
  // A truncated box is still searched for the sub-boxes that arrived in full.
  if (result < 0) return result;
  // The UUID list box and the data entry URL box inside the contents read.
  for (U32 at = 0; at + 8 <= length;) {
    U32 box = s_be32(data + at);
    U32 type = s_be32(data + at + 4);
    // A length of 0 stretches the sub-box to the end of the contents.
    if (box == 0) box = length - at;
    // A length below 8 could not even hold the header, and 0 to 7 would also keep the loop from
    // advancing properly. Comparing with length - at avoids a sum that could wrap. What was found
    // before the bad sub-box stays in the outputs.
    if (box < 8 || box > length - at) {
      result = JP2_TRUNCATED;
      break;
    }
    const U8* contents = data + at + 8;
    U32 size = box - 8;
    // A list starts with a 2-byte count, followed by 16-byte identifiers. The URL box below has 4
    // bytes before its text; the length reported for it covers all that remains, so the caller
    // should go by it and not rely on a terminator.
    if (type == JP2_BOX_ULST && size >= 2) {
      U32 claimed = (contents[0] << 8) | contents[1];
      // The count is cut to what fits: a list of 50 content bytes that claims 4 identifiers holds
      // (50 - 2) / 16 = 3, so 3 are reported along with JP2_TRUNCATED.
      U32 present = std::min(claimed, (size - 2) / 16);
      if (present < claimed) result = JP2_TRUNCATED;
      *identifiers = contents + 2;
      *identifier_count = static_cast<U16>(present);
    } else if (type == JP2_BOX_URL && size >= 4) {
      *location = contents + 4;
      *location_length = size - 4;
    }
    // The search goes on after a match, so if a type occurs twice the last one is reported.
    at += box;
  }
  return result;
}

// Returns string literals, which the caller must not free. An unknown code gets a text too, so the
// result is never null.
const char* JP2_Decompress_Get_Result_Text(int result) {
  switch (result) {
    case JP2_OK:
      return "success";
    case JP2_TRUNCATED:
      return "a metadata box or segment holds fewer bytes than its length says";
    case JP2_ERR_MEMORY:
      return "an allocation failed";
    case JP2_ERR_SHORT_READ:
      return "the input ended inside a value that had to be read";
    case JP2_ERR_HANDLE:
      return "not a decoder handle, or its tile tables are missing";
    case JP2_ERR_NULL_POINTER:
      return "a required output pointer is null";
    case JP2_ERR_COMPONENT_COUNT:
      return "no component or more than 16384 components, or fewer than 3 components with the multiple-component "
             "transform";
    case JP2_ERR_COMPONENT_INDEX:
      return "component index out of range or not mapped";
    case JP2_ERR_VALUE:
      return "property value out of range";
    case JP2_ERR_PROPERTY:
      return "unknown property";
    case JP2_ERR_MCT_DEPTH:
      return "the first three components differ in bit depth or signedness while the multiple-component transform is "
             "used";
    case JP2_ERR_IMAGE_OFFSET:
      return "image offset outside the first tile";
    case JP2_ERR_COLOUR_SPACE:
      return "colour space request that does not match the colour space in force, or a colour box (colr) too "
             "short for an ICC profile";
    case JP2_ERR_MCT_SUBSAMPLING:
      return "the first three components differ in sub-sampling while the multiple-component transform is used";
    case JP2_ERR_TILE_INDEX:
      return "tile index out of range";
    case JP2_ERR_RESOLUTION_INDEX:
      return "resolution index out of range";
    case JP2_ERR_CODESTREAM:
      return "the codestream is not valid for this decoder";
    case JP2_ERR_READ_ONLY:
      return "the property cannot be set";
    case JP2_ERR_NOT_AVAILABLE:
      return "the property is not available in a decoder";
    case JP2_ERR_NO_READ_CALLBACK:
      return "no read callback";
    case JP2_ERR_UNSUPPORTED:
      return "a value the decoder does not support";
    case JP2_ERR_SCALE:
      return "the reduction would leave a component without samples, or an enlargement above 32";
    case JP2_ERR_RESOLUTION_UNIT:
      return "unknown resolution unit";
    case JP2_ERR_RESOLUTION_KIND:
      return "unknown resolution kind";
    case JP2_ERR_INPUT_ENDED:
      return "the input ended inside a marker segment, a box or a packet header";
    case JP2_ERR_ABORTED:
      return "the abort callback asked to stop";
    case JP2_ERR_META_INDEX:
      return "metadata index out of range";
    case JP2_ERR_CSPEC_INDEX:
      return "colour box index out of range";
    case JP2_ERR_ICC:
      return "invalid ICC profile";
    case JP2_ERR_CMAP_WITHOUT_PCLR:
      return "a component mapping box without a palette box";
    case JP2_ERR_PCLR_WITHOUT_CMAP:
      return "a palette box without a component mapping box";
    case JP2_ERR_CMAP:
      return "a component mapping names a missing palette column, component or entry";
    case JP2_ERR_CDEF:
      return "a channel definition names a missing channel or one already placed";
    case JP2_ERR_EMPTY_REGION:
      return "the requested region is empty for some channel";
    case JP2_ERR_INTERNAL:
      return "internal inconsistency";
    case JP2_ERR_RES_BOX:
      return "a resolution box with a sub-box that is neither a capture nor a display resolution box of 18 bytes";
    default:
      return "unknown result";
  }
}
