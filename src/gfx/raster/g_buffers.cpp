/*
 * Builds bitmap headers and their pixel buffers from the H_MEMORY pools and gives them back.
 * Creation sets the geometry first, then attaches either the caller's buffer or a new one whose
 * size is worked out wide enough not to wrap. The allocating and freeing helpers share one layout,
 * a link to the block just ahead of the pixels, so a buffer can be released from its pixel pointer
 * alone.
 */
#include "gfx/raster/g_buffers.h"

#include <cstdint>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

// The pixel area starts this far into its pool block; the block address sits in front of it.
constexpr U32 s_kBlockLink = 8;

// Clip edges are inclusive: a 5 x 3 surface gets right edge 4, top edge 2, a stride of 6 and 4
// buffer rows. pBuffer is not touched, so each caller sets it afterwards.
void s_vSetGeometry(BITMAP* pBitmap, U32 u32Width, U32 u32Height) {
  pBitmap->pixels_wide = static_cast<S32>(u32Width);
  pBitmap->pixels_high = static_cast<S32>(u32Height);
  pBitmap->pixels_wide_full_screen = static_cast<S32>(u32Width);
  pBitmap->pixels_high_full_screen = static_cast<S32>(u32Height);
  pBitmap->s32ClipLeft = 0;
  pBitmap->s32ClipBottom = 0;
  pBitmap->s32ClipRight = static_cast<PIXEL>(u32Width) - 1;
  pBitmap->s32ClipTop = static_cast<PIXEL>(u32Height) - 1;
  pBitmap->s32ClipLeft_full_screen = 0;
  pBitmap->s32ClipBottom_full_screen = 0;
  pBitmap->s32ClipRight_full_screen = static_cast<PIXEL>(u32Width) - 1;
  pBitmap->s32ClipTop_full_screen = static_cast<PIXEL>(u32Height) - 1;
  pBitmap->__u32PixelWidthOfBuffer = u32Width + (u32Width & 1u);
  pBitmap->__u32PixelHeightOfBuffer = u32Height + (u32Height & 1u);
}

// A buffer from the pools, or null when no pool block is large enough for the request.
U32* s_pu32AllocateBuffer(U32 u32Width, U32 u32Height) {
  U64 request = G_BUFFERS_u64BufferRequest(u32Width, u32Height);
  // This test must come before the request is narrowed to U32 below; a larger value would lose its
  // high bits and obtain a block too small for the bitmap.
  if (request > H_MEMORY_MAX_BLOCK) {
    log_me("G_BUFFERS: no buffer for %u x %u (%llu bytes)", static_cast<unsigned>(u32Width),
           static_cast<unsigned>(u32Height), static_cast<unsigned long long>(request));
    return nullptr;
  }
  void* block = H_MEMORY_pvMalloc(static_cast<U32>(request));
  if (block == nullptr) return nullptr;
  // The block's own address goes in front of the pixels: what the free operations give back.
  memcpy(block, &block, sizeof(void*));
  return reinterpret_cast<U32*>(static_cast<U8*>(block) + s_kBlockLink);
}

void s_vFreeBuffer(U32* pBuffer) {
  // A bitmap whose buffer could not be allocated has a null pBuffer and still needs its header
  // freed.
  if (pBuffer == nullptr) return;
  void* block = nullptr;
  memcpy(&block, reinterpret_cast<U8*>(pBuffer) - s_kBlockLink, sizeof block);
  H_MEMORY_vFree(block);
}

}  // namespace

U64 G_BUFFERS_u64BufferRequest(U32 u32Width, U32 u32Height) {
  // Widening before adding 1 keeps a width of 0xFFFFFFFF from wrapping to 0. A 5 x 3 bitmap gives
  // halves 3 and 2, so 8 x 3 x 2 + 8 = 56 bytes.
  U64 halfWidth = (static_cast<U64>(u32Width) + 1) / 2;
  U64 halfHeight = (static_cast<U64>(u32Height) + 1) / 2;
  // At most 2^31 x 2^31 x 8 + 8: beyond 64 bits for the largest sizes, so saturated.
  unsigned __int128 request = static_cast<unsigned __int128>(8) * halfWidth * halfHeight + s_kBlockLink;
  return request > UINT64_MAX ? UINT64_MAX : static_cast<U64>(request);
}

BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap, const U32* pu32Buffer) {
  if (pBitmap == nullptr) pBitmap = static_cast<BITMAP*>(H_MEMORY_pvMalloc(sizeof(BITMAP)));
  s_vSetGeometry(pBitmap, u32Width, u32Height);
  pBitmap->pBuffer = (pu32Buffer != nullptr) ? const_cast<U32*>(pu32Buffer) : s_pu32AllocateBuffer(u32Width, u32Height);
  return pBitmap;
}

// The bitmap must have a pool header, and its buffer must be null or carry the block link: a
// buffer supplied by a caller without that link must be detached first. The buffer goes before the
// header that holds its pointer.
void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  s_vFreeBuffer(pBitmap->pBuffer);
  pBitmap->pBuffer = nullptr;
  H_MEMORY_vFree(pBitmap);
}

BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void) {
  return G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, nullptr, nullptr);
}

void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap) { G_BUFFERS_vFreeBitmap(pBitmap); }

BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void) {
  BITMAP* pBitmap = static_cast<BITMAP*>(H_MEMORY_pvMalloc(sizeof(BITMAP)));
  s_vSetGeometry(pBitmap, G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
  pBitmap->pBuffer = nullptr;
  return pBitmap;
}

void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap) { H_MEMORY_vFree(pBitmap); }
