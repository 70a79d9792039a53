// The compiled-in pictures: 32-bit RGBA images, 16-bit images and icons.
//
// IMAGE32 stream: records of 4 bytes, the BOTTOM row first, each row left to right.
//   - pixel record: red, green, blue, alpha (255 opaque, 0 transparent); its RGB565 colour is
//     (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3);
//   - run record: 0x5A, count low byte, count high byte, 0x00: count more pixels equal to the
//     last pixel record (any record whose first byte is 0x5A and last byte 0 is a run record,
//     so a transparent pixel is never stored with red 0x5A). A run ends at its row's end.
// IMAGE stream: 16-bit COLOR values, the bottom row first; 0xFFFF is an escape followed by a
// count: that many pixels equal to the last colour of the same row (0 at a row's start).
//
// Alpha in IMAGE32 data is the weight of the NEW pixel (255 = opaque); the drawers blend a
// pixel of alpha A (1-254) over the old one per 5-, 6- and 5-bit channel either with the shift
// blend (A x s + (255 - A) x o) >> 8 or the exact blend (A x s + (255 - A) x o) / 255.
#pragma once

#include <cstddef>

#include "base/g_types.h"

typedef struct tag_IMAGE32 {
  const void* data;   // the record stream
  const void* mask;   // not read by any drawer
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;   // 5 for every image; not read
} IMAGE32;

typedef struct tag_IMAGE {
  const void* data;   // the 16-bit stream
  const void* mask;
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;
} IMAGE;

// The storage forms of an icon, a 32-bit value (any stored value is one of the type; the
// drawers draw nothing for an unknown form). The 4-bit forms give a palette index 0-15 per
// pixel; their data runs from the TOP row down, each row left to right.
typedef enum tag_ICON_COMPRESSION : U32 {
  ICON_PADDED_BITMAPS = 0,         // pBitmap: a BITMAP of 4-bit pixels, 8 per 32-bit word; pMask: NULL or the same
  ICON_UNPADDED_BUFFERS = 1,       // bytes of two pixels, high nibble first, rows continuous; pMask: NULL or the same
  ICON_TRANSPARENT_COLOR = 2,      // as 1; pMask: one byte, the transparent index (NULL draws nothing)
  ICON_RLE_BUFFERS = 3,            // form 1 nibble-run-length coded; pMask: NULL or a second coded sequence
  ICON_RLE_TRANSPARENT_COLOR = 4,  // as 3; pMask: one byte, the transparent index (NULL draws nothing)
  ICON_PNG_IMAGE32 = 5,            // IMAGE32 records; pMask not read
} ICON_COMPRESSION;

// A compiled-in icon. Its layout equals that of IMAGE32: a form-5 icon is drawn as the IMAGE32
// whose data is pBitmap. Mask nibbles of 0xF (forms 0, 1, 3) make a pixel transparent.
typedef struct tag_ICON {
  const void* pBitmap;
  const void* pMask;
  S32 nWidth;
  S32 nHeight;
  ICON_COMPRESSION eCompression;
} ICON;

static_assert(sizeof(ICON_COMPRESSION) == sizeof(U32));
static_assert(sizeof(ICON) == sizeof(IMAGE32) && offsetof(ICON, nWidth) == offsetof(IMAGE32, s32Width) &&
              offsetof(ICON, eCompression) == offsetof(IMAGE32, eCompression));

// Record layout of the IMAGE32 stream.
constexpr U32 G_IMAGE32_RECORD_BYTES = 4;
constexpr U8 G_IMAGE32_RUN_MARK = 0x5A;
// The IMAGE run escape.
constexpr COLOR G_IMAGE_RUN_ESCAPE = 0xFFFF;
