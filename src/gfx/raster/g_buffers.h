// Creation and release of bitmaps and their pixel buffers.
//
// A buffer made here comes from the block pools: its pixel area starts 8 bytes into the
// 16-byte aligned pool block, and the block's address is kept in the 8 bytes just before the
// pixel area; that is what the free operations give back. A buffer for a w x h bitmap holds
// (w rounded up to even) x (h rounded up to even) pixels.
#pragma once

#include "base/g_types.h"

// Fills pBitmap, or a header taken from the pools when it is null, for a u32Width x
// u32Height surface: drawing and whole-surface sizes, both clip rectangles the whole
// surface, stride and row count rounded up to even. pu32Buffer becomes the buffer when
// given; otherwise a buffer is allocated (pBuffer null when the pools cannot serve the size).
BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap, const U32* pu32Buffer);
// Frees the buffer's pool block (when pBuffer is not null) and the header.
void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap);

// A 1024 x 600 bitmap with its own buffer, and its release.
BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void);
void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap);

// A 1024 x 600 header without a buffer: the caller sets pBuffer (a display page). The free
// operation frees the header only.
BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void);
void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap);

// Bytes asked of the pools for the buffer of a u32Width x u32Height bitmap:
// 8 x ceil(h / 2) x ceil(w / 2) + 8 (UINT64_MAX when that does not fit 64 bits).
U64 G_BUFFERS_u64BufferRequest(U32 u32Width, U32 u32Height);
