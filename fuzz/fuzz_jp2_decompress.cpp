// The JPEG 2000 decoder on untrusted input: start a decoder over a memory read callback and
// an allocator capped at 256 MiB, read every property of every tile and component, every
// metadata getter and a few settings, read every tile-part and packet header with every tile
// wanted (all resolutions, then only the lowest without the cache, then every other tile),
// then decode: the input's last bytes choose reduction (1-16) or enlargement (2-4), byte
// order, wide arithmetic, cache, the colour transform switch, an abort after some lines and
// the whole image or a region within twice its size (outputs above 2^22 samples are
// skipped). The output callback checks every run against the channel's region and that no
// sample comes twice. Nothing may stay allocated.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "jp2/stream/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_image.h"
#include "support/jp2_counting_allocator.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

U32 s_read(U8* destination, U32 offset, U32 count, JP2_Callback_Param param) {
  const Input* input = reinterpret_cast<const Input*>(param);
  if (offset >= input->size) return 0;
  size_t available = input->size - offset < count ? input->size - offset : count;
  std::memcpy(destination, input->data + offset, available);
  return static_cast<U32>(available);
}

// Touches the bytes a getter handed out, so that the sanitiser sees any overrun.
U32 s_touch(const U8* data, U32 length) {
  U32 sum = 0;
  for (U32 i = 0; i < length; i++) sum += data[i];
  return sum;
}

void s_properties(JP2_Decomp_Handle handle) {
  std::intptr_t value = 0;
  std::intptr_t components = 0, tiles = 0;
  JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &components, 0, 0);
  JP2_Decompress_GetProp(handle, JP2_PROP_TILES, &tiles, 0, 0);
  for (S32 id :
       {0, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 23, 24, 25, 40, 50, 51, 52, 53, 63, 65, 76, 99}) {
    JP2_Decompress_GetProp(handle, id, &value, 0, 0);
  }
  for (std::intptr_t c = -1; c <= components; c++) {
    for (S32 id : {1, 2, 4, 5}) JP2_Decompress_GetProp(handle, id, &value, 0, static_cast<S16>(c));
  }
  for (std::intptr_t t = -1; t <= tiles; t++) {
    for (S32 id : {60, 61, 62}) JP2_Decompress_GetProp(handle, id, &value, static_cast<S32>(t), 0);
  }
  // Tile-components: every pair while there are not too many, else a sample of both ends.
  std::intptr_t pairs = tiles * components;
  for (std::intptr_t t = 0; t < tiles; t++) {
    if (pairs > 16384 && t >= 4 && t < tiles - 4) continue;
    for (std::intptr_t c = 0; c < components; c++) {
      if (pairs > 16384 && c >= 4 && c < components - 4) continue;
      for (S32 id : {70, 71, 72, 73, 74, 75, 99})
        JP2_Decompress_GetProp(handle, id, &value, static_cast<S32>(t), static_cast<S16>(c));
      U32 ppx = 0, ppy = 0;
      for (S32 r = 0; r <= 33; r++) {
        if (JP2_Decompress_GetPrecinct(handle, &ppx, &ppy, static_cast<S32>(t), static_cast<S16>(c), r) != JP2_OK)
          break;
      }
    }
  }
}

void s_metadata(JP2_Decomp_Handle handle) {
  U32 count = 0, length = 0;
  const U8* data = nullptr;
  int (*nums[])(JP2_Decomp_Handle, U32*) = {JP2_Decompress_GetXML_Num, JP2_Decompress_GetIP_Num,
                                            JP2_Decompress_GetUUID_Num, JP2_Decompress_GetIPTC_Num,
                                            JP2_Decompress_GetCOM_Num};
  int (*datas[])(JP2_Decomp_Handle, U32, const U8**, U32*) = {JP2_Decompress_GetXML_Data, JP2_Decompress_GetIP_Data,
                                                              JP2_Decompress_GetUUID_Data, JP2_Decompress_GetIPTC_Data};
  for (int kind = 0; kind < 4; kind++) {
    if (nums[kind](handle, &count) != JP2_OK) continue;
    for (U32 i = 0; i <= count && i < 64; i++) {
      if (datas[kind](handle, i, &data, &length) >= 0 && data != nullptr) s_touch(data, length);
    }
  }
  U8 id[16];
  if (JP2_Decompress_GetUUID_Num(handle, &count) == JP2_OK) {
    for (U32 i = 0; i < count && i < 64; i++) JP2_Decompress_GetUUID_Id(handle, i, id);
  }
  if (JP2_Decompress_GetCOM_Num(handle, &count) == JP2_OK) {
    for (U32 i = 0; i <= count && i < 64; i++) {
      U16 registration = 0;
      if (JP2_Decompress_GetCOM_Data(handle, i, &registration, &data, &length) >= 0 && data != nullptr)
        s_touch(data, length);
    }
  }
  if (JP2_Decompress_GetUUID_Info_Num(handle, &count) == JP2_OK) {
    for (U32 i = 0; i < count && i < 64; i++) {
      const U8* identifiers = nullptr;
      const U8* location = nullptr;
      U16 ids = 0;
      U32 locationLength = 0;
      if (JP2_Decompress_GetUUID_Info_Data(handle, i, &identifiers, &ids, &location, &locationLength) < 0) continue;
      if (identifiers != nullptr) s_touch(identifiers, 16u * ids);
      if (location != nullptr) s_touch(location, locationLength);
    }
  }
  const JP2_Palette* palette = nullptr;
  if (JP2_Decompress_GetPalette(handle, &palette) == JP2_OK && palette != nullptr) {
    for (U32 k = 0; k < palette->num_columns; k++) {
      s_touch(palette->depth + k, 1);
      for (U32 e = 0; e < palette->num_entries; e++) s_touch(reinterpret_cast<const U8*>(&palette->entries[k][e]), 4);
    }
  }
  const JP2_Channel_Description* channels = nullptr;
  if (JP2_Decompress_GetChannelDefs(handle, &channels, &count) == JP2_OK && channels != nullptr) {
    s_touch(reinterpret_cast<const U8*>(channels), count * static_cast<U32>(sizeof *channels));
  }
  const JP2_Colour_Spec* specs = nullptr;
  if (JP2_Decompress_GetColorSpec(handle, &count, &specs) == JP2_OK) {
    for (U32 i = 0; i <= count && i < 8; i++) JP2_Decompress_SetColorSpec(handle, i);
  }
  U8* profile = nullptr;
  if (JP2_Decompress_GetICC(handle, &profile, &length) == JP2_OK) s_touch(profile, length);
  JP2_LAB lab;
  JP2_Decompress_GetLAB(handle, &lab);
  U32 v = 0, h = 0;
  JP2_Resolution_Raw raw;
  for (S32 kind = 0; kind < 2; kind++) {
    for (S32 unit = 0; unit < 3; unit++) JP2_Decompress_GetResolution(handle, &v, &h, &raw, unit, kind);
  }
}

// The reading of a decode: tiles whose index is a multiple of every (1: all) wanted, levels
// to decode in every tile-component. Failures are answers; only memory must come back. The
// reading may take 64 MiB more than Start did (its tree is sized by the image's geometry, and
// filling hundreds of MiB costs seconds under the sanitizers).
void s_readTileParts(JP2_Decomp_Handle handle, TEST_JP2_BUDGET* budget, U8 levels = 32, U32 every = 1) {
  size_t limit = budget->limit;
  budget->limit = std::min(limit, budget->live + (size_t{64} << 20));
  U32 tiles = handle->image->num_tiles;
  U8* wanted = static_cast<U8*>(std::malloc(tiles));
  if (wanted == nullptr) return;
  for (U32 t = 0; t < tiles; t++) wanted[t] = t % every == 0 ? 1 : 0;
  JP2_Decomp_Read_For_Tiles(handle, wanted, levels);
  std::free(wanted);
  budget->limit = limit;
}

// What the output callback checks a decode against.
struct Decode {
  U32 channels = 0;
  std::vector<U64> width, height;  // of each channel's region
  std::vector<std::vector<bool>> seen;
  U32 abort_after = 0;
  U32 lines = 0;
};

S32 s_output(const void* samples, S16 channel, U32 row, U32 column, U32 count, JP2_Callback_Param param) {
  Decode* d = reinterpret_cast<Decode*>(param);
  if (samples == nullptr || count < 1 || channel < 0 || static_cast<U32>(channel) >= d->channels) __builtin_trap();
  U32 c = static_cast<U32>(channel);
  if (row >= d->height[c] || static_cast<U64>(column) + count > d->width[c]) __builtin_trap();
  for (U32 i = 0; i < count; i++) {
    U64 at = static_cast<U64>(row) * d->width[c] + column + i;
    if (d->seen[c][at]) __builtin_trap();
    d->seen[c][at] = true;
  }
  // Touch the samples.
  volatile U8 sink = static_cast<const U8*>(samples)[0];
  (void)sink;
  return 0;
}

S32 s_abort(JP2_Callback_Param param, void*, U32) {
  Decode* d = reinterpret_cast<Decode*>(param);
  return d->abort_after != 0 && ++d->lines >= d->abort_after ? 1 : 0;
}

// One decode chosen by the last bytes of the input.
void s_decode(JP2_Decomp_Handle handle, const uint8_t* data, size_t size, TEST_JP2_BUDGET* budget) {
  uint8_t o[8] = {};
  for (size_t i = 0; i < 8 && i < size; i++) o[i] = data[size - 1 - i];
  std::intptr_t components = 0;
  if (JP2_Decompress_GetProp(handle, JP2_PROP_COMPONENTS, &components, 0, 0) != JP2_OK || components <= 0) return;
  if (o[0] & 1)
    JP2_Decompress_SetProp(handle, JP2_PROP_ENLARGEMENT, 2 << ((o[0] >> 1) & 1));
  else
    JP2_Decompress_SetProp(handle, JP2_PROP_REDUCTION, 1 << ((o[0] >> 1) % 5));
  JP2_Decompress_SetProp(handle, JP2_PROP_BYTE_ORDER, o[1] & 1);
  JP2_Decompress_SetProp(handle, JP2_PROP_WIDE_ARITH, (o[1] >> 1) & 1);
  JP2_Decompress_SetProp(handle, JP2_PROP_CACHE, (o[1] >> 2) & 1);
  if (o[1] & 8) JP2_Decompress_No_Colour_Transform(handle);
  Decode decode;
  decode.channels = static_cast<U32>(components);
  decode.abort_after = o[2];
  std::intptr_t w0 = 0, h0 = 0;
  JP2_Decompress_GetProp(handle, JP2_PROP_WIDTH, &w0, 0, 0);
  JP2_Decompress_GetProp(handle, JP2_PROP_HEIGHT, &h0, 0, 0);
  U64 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (o[1] & 16) {
    U64 w2 = 2 * static_cast<U64>(w0) + 1, h2 = 2 * static_cast<U64>(h0) + 1;
    x0 = (o[3] * 0x10101ull) % w2, x1 = (o[4] * 0x10101ull) % w2;
    y0 = (o[5] * 0x10101ull) % h2, y1 = (o[6] * 0x10101ull) % h2;
  }
  bool whole = x0 == x1 && y0 == y1;
  U64 total = 0;
  for (U32 c = 0; c < decode.channels; c++) {
    std::intptr_t w = 0, h = 0;
    JP2_Decompress_GetProp(handle, JP2_PROP_WIDTH, &w, 0, static_cast<S16>(c));
    JP2_Decompress_GetProp(handle, JP2_PROP_HEIGHT, &h, 0, static_cast<S16>(c));
    U64 width = static_cast<U64>(w), height = static_cast<U64>(h);
    if (c == 0 && !whole) {
      U64 cx1 = std::min<U64>(x1, width), cy1 = std::min<U64>(y1, height);
      width = cx1 > x0 ? cx1 - x0 : 0;
      height = cy1 > y0 ? cy1 - y0 : 0;
    }
    decode.width.push_back(width);
    decode.height.push_back(height);
    total += width * height;
    if (total > (U64{1} << 22)) return;
  }
  for (U32 c = 0; c < decode.channels; c++) decode.seen.emplace_back(decode.width[c] * decode.height[c], false);
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(&s_output));
  JP2_Decompress_SetProp(handle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&decode));
  JP2_Decompress_SetProp(handle, JP2_PROP_ABORT_CALLBACK, reinterpret_cast<std::intptr_t>(&s_abort));
  JP2_Decompress_SetProp(handle, JP2_PROP_ABORT_PARAM, reinterpret_cast<std::intptr_t>(&decode));
  // The decode may take 64 MiB more than the handle holds (see s_readTileParts).
  size_t limit = budget->limit;
  budget->limit = std::min(limit, budget->live + (size_t{64} << 20));
  JP2_Decompress_Region(handle, static_cast<U32>(x0), static_cast<U32>(x1), static_cast<U32>(y0), static_cast<U32>(y1));
  budget->limit = limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  Input input{data, size};
  TEST_JP2_BUDGET budget{0, size_t{256} << 20};
  JP2_Decomp_Handle handle = nullptr;
  int result = JP2_Decompress_Start(&handle, TEST_JP2_pvCountingMalloc, reinterpret_cast<JP2_Callback_Param>(&budget),
                                    TEST_JP2_s32CountingFree, reinterpret_cast<JP2_Callback_Param>(&budget), s_read,
                                    reinterpret_cast<JP2_Callback_Param>(&input));
  if (result != JP2_OK) {
    if (handle != nullptr || budget.live != 0) __builtin_trap();
    return 0;
  }
  s_properties(handle);
  s_metadata(handle);
  s_readTileParts(handle, &budget);
  JP2_Decompress_SetProp(handle, JP2_PROP_REDUCTION, 2);
  JP2_Decompress_SetProp(handle, JP2_PROP_ENLARGEMENT, 4);
  JP2_Decompress_SetProp(handle, JP2_PROP_CACHE, 0);
  s_properties(handle);
  s_metadata(handle);
  s_readTileParts(handle, &budget, 0, 2);
  s_decode(handle, data, size, &budget);
  if (JP2_Decompress_End(handle) != JP2_OK || budget.live != 0) __builtin_trap();
  return 0;
}
