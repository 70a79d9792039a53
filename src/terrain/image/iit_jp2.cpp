// The JPEG 2000 wrapper of the image toolkit.
#include "terrain/image/iit_jp2.h"

#include <cstring>

#include "board/host/hostfs.h"
#include "core/service/h_memory.h"
#include "terrain/image/iit_toolkit.h"

// Both ways of opening share this one decoder. It is null unless a start succeeded, and the
// functions below use that to tell whether anything is open.
JP2_Decomp_Handle gLwHandle = nullptr;
FILE* gDecompInput = nullptr;
// The decoder receives this object's address as its callback parameter, so it has to outlive the
// call that opens it.
Jp2MemInput gDecompMemInput = {0, nullptr};

namespace {

// Static because the decoder is given its address as a property, which stays set after
// JwDecompress returns.
Jp2OutputTarget s_target;

// The size of an open file, or -1.
long s_lFileSize(FILE* file) {
  // The size is found by seeking to the end. The position is then put back to the start, where the
  // caller's read must begin.
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

// Does not end a running decoder, so callers close first; otherwise the old handle would be
// overwritten and lost.
int s_nStart(JP2_Callback_Read read, JP2_Callback_Param param) {
  JP2_Decomp_Handle handle = nullptr;
  const int result = JP2_Decompress_Start(&handle, Jw_Malloc, 0, Jw_Free, 0, read, param);
  if (result != JP2_OK) {
    // A failed start may still have produced a handle. It is ended here and never reaches
    // gLwHandle.
    if (handle != nullptr) JP2_Decompress_End(handle);
    return 0;
  }
  gLwHandle = handle;
  return 1;
}

void s_vEnd(void) {
  if (gLwHandle != nullptr) JP2_Decompress_End(gLwHandle);
  gLwHandle = nullptr;
}

}  // namespace

int JwMemOpen(const char* path) {
  // Ends the live decoder before the load buffer it may be reading from is overwritten.
  JwMemClose();
  if (path == nullptr || gIITLoadBuffer == nullptr) return 0;
  FILE* file = HOSTFS_fopen(path, "rb");
  if (file == nullptr) return 0;
  const long size = s_lFileSize(file);
  // Covers an empty file and the -1 of a failed size query, before the cast to unsigned would turn
  // -1 into a huge size.
  if (size <= 0 || static_cast<unsigned long>(size) > gIITLoadBufferSize) {
    std::fclose(file);
    return 0;
  }
  // The file sits against the end of the buffer: 300 bytes in a buffer of 1000 start at 700, which
  // leaves the first 700 free.
  U8* at = gIITLoadBuffer + (gIITLoadBufferSize - static_cast<U32>(size));
  const size_t got = std::fread(at, 1, static_cast<size_t>(size), file);
  std::fclose(file);
  if (got != static_cast<size_t>(size)) return 0;
  gDecompMemInput.size = static_cast<U32>(size);
  gDecompMemInput.data = at;
  if (s_nStart(Jw_Decomp_MemRead, reinterpret_cast<JP2_Callback_Param>(&gDecompMemInput)) == 0) return 0;
  // The file lies in memory already: the decoder reads it there, instead of keeping copies of
  // its blocks in the pool (which a region of a large untiled photo would run out of).
  if (JP2_Decompress_SetProp(gLwHandle, JP2_PROP_CACHE, 0) != JP2_OK) {
    s_vEnd();
    return 0;
  }
  return 1;
}

// The stream stays open after success, because the decoder fetches its data through Jw_Decomp_Read
// whenever it needs more.
int JwFileOpen(const char* path) {
  JwFileClose();
  if (path == nullptr) return 0;
  gDecompInput = HOSTFS_fopen(path, "rb");
  if (gDecompInput == nullptr) return 0;
  if (!s_nStart(Jw_Decomp_Read, reinterpret_cast<JP2_Callback_Param>(gDecompInput))) {
    JwFileClose();
    return 0;
  }
  return 1;
}

void JwMemClose(void) {
  // The decoder goes first, so that it never outlives the input its read callback uses. The load
  // buffer itself is not released.
  s_vEnd();
  gDecompMemInput = Jp2MemInput{0, nullptr};
}

void JwFileClose(void) {
  s_vEnd();
  if (gDecompInput != nullptr) std::fclose(gDecompInput);
  gDecompInput = nullptr;
}

int JwGetInfo(Jp2Info* info) {
  if (gLwHandle == nullptr || info == nullptr) return 0;
  std::intptr_t v[7];
  // The order of the ids fixes which v[i] goes to which field below.
  const S32 ids[7] = {JP2_PROP_WIDTH, JP2_PROP_HEIGHT,        JP2_PROP_COMPONENTS, JP2_PROP_BIT_DEPTH,
                      JP2_PROP_SIGNED, JP2_PROP_COLOUR_SPACE, JP2_PROP_TILES};
  for (int i = 0; i < 7; i++) {
    if (JP2_Decompress_GetProp(gLwHandle, ids[i], &v[i], 0, 0) != JP2_OK) {
      // A failed query ends the decoder, so the caller has to open the file again before any
      // further call.
      s_vEnd();
      return 0;
    }
  }
  info->width = static_cast<S32>(v[0]);
  info->height = static_cast<S32>(v[1]);
  info->components = static_cast<S32>(v[2]);
  info->bitDepth = static_cast<S32>(v[3]);
  info->signedFlag = static_cast<S32>(v[4]);
  info->colourSpace = static_cast<S32>(v[5]);
  info->tiles = static_cast<S32>(v[6]);
  // The decoder reports 0 tiles for an untiled file. It is presented as one tile of the image's
  // size, so callers can treat both kinds alike.
  if (info->tiles == 0) {
    info->tiles = 1;
    info->tileWidth = info->width;
    info->tileHeight = info->height;
    return 1;
  }
  std::intptr_t tw = 0, th = 0;
  if (JP2_Decompress_GetProp(gLwHandle, JP2_PROP_TILE_WIDTH, &tw, 0, 0) != JP2_OK ||
      JP2_Decompress_GetProp(gLwHandle, JP2_PROP_TILE_HEIGHT, &th, 0, 0) != JP2_OK) {
    s_vEnd();
    return 0;
  }
  info->tileWidth = static_cast<S32>(tw);
  info->tileHeight = static_cast<S32>(th);
  return 1;
}

// Eight bits are required because Jw_Decomp_Write takes each sample as one byte. The component
// count is not tested here.
int JwCompatible(const Jp2Info* info) {
  return info->bitDepth == 8 && info->signedFlag != 1 &&
                 (info->colourSpace == JP2_COLOUR_GREY || info->colourSpace == JP2_COLOUR_SRGB)
             ? 1
             : 0;
}

int JwDecompress(ItlImage* target, const ItlRect* region, int factor) {
  if (gLwHandle == nullptr) return 0;
  if (target == nullptr || region == nullptr || target->data == nullptr || region->left < 0 || region->top < 0 ||
      region->width < 1 || region->height < 1 || target->width != region->width ||
      target->height != region->height) {
    // Even a bad argument ends the decoder: after any 0 from here the file must be opened again.
    s_vEnd();
    return 0;
  }
  s_target = Jp2OutputTarget{target->width, target->height, target->depth, target->data};
  // The decoder takes the region as start and end, not as a size: left 100 with width 256 is
  // passed as 100 and 356.
  const U32 x0 = static_cast<U32>(region->left), y0 = static_cast<U32>(region->top);
  // The target, callback and reduction must be set before the region call, which does the
  // decoding. The chain stops at the first failure.
  if (JP2_Decompress_SetProp(gLwHandle, JP2_PROP_OUTPUT_PARAM, reinterpret_cast<std::intptr_t>(&s_target)) != 0 ||
      JP2_Decompress_SetProp(gLwHandle, JP2_PROP_OUTPUT_CALLBACK, reinterpret_cast<std::intptr_t>(Jw_Decomp_Write)) !=
          0 ||
      JP2_Decompress_SetProp(gLwHandle, JP2_PROP_REDUCTION, factor) != 0 ||
      JP2_Decompress_Region(gLwHandle, x0, x0 + static_cast<U32>(region->width), y0,
                            y0 + static_cast<U32>(region->height)) != 0) {
    s_vEnd();
    return 0;
  }
  return 1;
}

void* Jw_Malloc(S32 size, JP2_Callback_Param) {
  if (size <= 0) return nullptr;
  return H_MEMORY_pvMallocNoWait(static_cast<U32>(size));
}

S32 Jw_Free(void* block, JP2_Callback_Param) {
  if (block != nullptr) H_MEMORY_vFree(block);
  return 0;
}

U32 Jw_Decomp_Read(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input) {
  FILE* file = reinterpret_cast<FILE*>(input);
  if (file == nullptr || buffer == nullptr) return 0;
  // Each request carries its own offset, so the stream is positioned every time rather than read
  // on from the last place.
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
  return static_cast<U32>(std::fread(buffer, 1, count, file));
}

U32 Jw_Decomp_MemRead(U8* buffer, U32 offset, U32 count, JP2_Callback_Param input) {
  const Jp2MemInput* in = reinterpret_cast<const Jp2MemInput*>(input);
  if (in == nullptr || buffer == nullptr || in->data == nullptr) return 0;
  if (offset >= in->size) return 0;
  // The sum is taken in 64 bits: offset 100 with count 0xFFFFFFF0 would wrap to 84 in 32 bits and
  // pass the test.
  if (static_cast<U64>(offset) + count <= in->size) {
    std::memcpy(buffer, in->data + offset, count);
    return count;
  }
  // A request that runs past the end gets zeros for the rest: with size 1000, offset 900 and count
  // 200, 100 bytes are copied, 100 are zero, and 100 is returned.
  std::memset(buffer, 0, count);
  const U32 n = in->size - offset;
  std::memcpy(buffer, in->data + offset, n);
  return n;
}

S32 Jw_Decomp_Write(const void* samples, S16 component, U32 row, U32 column, U32 count, JP2_Callback_Param target) {
  const Jp2OutputTarget* t = reinterpret_cast<const Jp2OutputTarget*>(target);
  if (t == nullptr || t->pixels == nullptr) return -3;
  // Samples outside the target image are dropped.
  if (component < 0 || component >= t->bytesPerPixel || row >= static_cast<U32>(t->height) ||
      column >= static_cast<U32>(t->width))
    return 0;
  // Cuts the run at the right edge: width 256, column 250 and count 10 leave 6. The subtraction
  // cannot wrap, as column is below the width here.
  if (count > static_cast<U32>(t->width) - column) count = static_cast<U32>(t->width) - column;
  const U8* in = static_cast<const U8*>(samples);
  // Pixels are interleaved, and component selects the byte within a pixel. With width 256 and 3
  // bytes per pixel, row 2, column 10, component 1 is at 3 x (10 + 512) + 1 = 1567.
  U8* out = t->pixels + component + static_cast<size_t>(t->bytesPerPixel) * (column + static_cast<size_t>(row) * t->width);
  for (U32 i = 0; i < count; i++) out[static_cast<size_t>(i) * t->bytesPerPixel] = in[i];
  return 0;
}
