// The JPEG 2000 decoder on untrusted input: start a decoder over a memory read callback and
// an allocator capped at 256 MiB, read every property of every tile and component, every
// metadata getter and a few settings, read every tile-part and packet header with every tile
// wanted (all resolutions, then only the lowest without the cache, then every other tile),
// and end it. Nothing may stay allocated.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "jp2/jp2_decomp.h"
#include "jp2/jp2_decompress.h"
#include "jp2/jp2_image.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

// Blocks carry their size in a 16-byte header so that the cap can be kept.
struct Budget {
  size_t live = 0;
  size_t limit = size_t{256} << 20;
};

void* s_malloc(S32 size, JP2_Callback_Param param) {
  Budget* budget = reinterpret_cast<Budget*>(param);
  if (size <= 0 || static_cast<size_t>(size) > budget->limit - budget->live) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 16));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->live += static_cast<size_t>(size);
  return block + 16;
}

S32 s_free(void* block, JP2_Callback_Param param) {
  Budget* budget = reinterpret_cast<Budget*>(param);
  uint8_t* start = static_cast<uint8_t*>(block) - 16;
  S32 size = 0;
  std::memcpy(&size, start, sizeof size);
  budget->live -= static_cast<size_t>(size);
  std::free(start);
  return 0;
}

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
void s_readTileParts(JP2_Decomp_Handle handle, Budget* budget, U8 levels = 32, U32 every = 1) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  Input input{data, size};
  Budget budget;
  JP2_Decomp_Handle handle = nullptr;
  int result = JP2_Decompress_Start(&handle, s_malloc, reinterpret_cast<JP2_Callback_Param>(&budget), s_free,
                                    reinterpret_cast<JP2_Callback_Param>(&budget), s_read,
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
  if (JP2_Decompress_End(handle) != JP2_OK || budget.live != 0) __builtin_trap();
  return 0;
}
