// Library bitmaps.
#include "lakechart/image/cl_bitmap.h"

#include <cstring>

#include "board/host/hostfs.h"
#include "core/store/fs_utils.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"

namespace {
// Builds the value byte by byte, so the result does not depend on the host's byte order. The bytes
// are widened to U32 first because shifting a promoted int left by 24 could reach the sign bit.
// Bytes 54, 4, 0, 0 give 54 + 4 * 256 = 1078.
S32 le32(const U8* p) {
  return static_cast<S32>(static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
                          (static_cast<U32>(p[3]) << 24));
}
int le16(const U8* p) { return p[0] | (p[1] << 8); }
}  // namespace

void BmInit(CL_BITMAP* b) { std::memset(b, 0, sizeof *b); }

// Starts with BmInit, which drops an existing pixel pointer without freeing it, so a bitmap in use
// must go through BmDestroy first. The new pixels are uninitialised until BmClear or a full write.
// On failure the size stays 0 x 0, though a given palette has been copied.
int BmCreate(CL_BITMAP* b, int width, int height, const ClPalette* palette) {
  BmInit(b);
  if (palette != nullptr) PaletteCopy(&b->palette, palette);
  if (width <= 0 || height <= 0) return 0;
  b->pixels = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(width) * static_cast<size_t>(height)));
  if (b->pixels == nullptr) return 0;
  b->width = width;
  b->height = height;
  return 1;
}

// Leaves the palette as it is. Nulling the pointer makes a second call harmless.
void BmDestroy(CL_BITMAP* b) {
  if (b->pixels != nullptr) cl_free(b->pixels);
  b->pixels = nullptr;
  b->width = b->height = 0;
}

void BmClear(CL_BITMAP* b, U8 index) {
  if (b->pixels != nullptr) std::memset(b->pixels, index, static_cast<size_t>(b->width) * static_cast<size_t>(b->height));
}

int BmIsValid(const CL_BITMAP* b) { return b != nullptr && b->pixels != nullptr ? 1 : 0; }

int BmLoad(CL_BITMAP* b, const char* path) {
  BmInit(b);
  FILE* f = path != nullptr ? HOSTFS_fopen(path, "rb") : nullptr;
  if (f == nullptr) return clError_FileIo;
  int result = clError_FileIo;
  U8 head[54];
  long length = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
  if (length >= 54 && std::fseek(f, 0, SEEK_SET) == 0 && std::fread(head, 1, 54, f) == 54) {
    const S32 offset = le32(head + 10);
    const S32 width = le32(head + 18);
    const S32 height = le32(head + 22);
    const int bits = le16(head + 28);
    const S32 compression = le32(head + 30);
    const S32 used = le32(head + 46);
    const int rows = height < 0 ? -height : height;
    // BMP rows are padded to a multiple of four bytes: width 5 gives a stride of 8.
    const long stride = (static_cast<long>(width) + 3) / 4 * 4;
    const int colours = used <= 0 || used > 256 ? 256 : used;
    const bool form = bits == 8 && compression == 0 && width >= 1 && width <= CL_BMP_MAX_SIDE && rows >= 1 &&
                      rows <= CL_BMP_MAX_SIDE && height != INT32_MIN && offset >= 54 &&
                      offset + stride * rows <= length && 54 + 4L * colours <= length;
    if (form) {
      U8 pal[1024];
      if (std::fread(pal, 1, static_cast<size_t>(4 * colours), f) == static_cast<size_t>(4 * colours)) {
        b->palette.nColorCount = colours;
        // The file stores blue, green, red and a spare byte for a colour, while ClColor starts
        // with red.
        for (int i = 0; i < colours; i++) b->palette.colors[i] = ClColor{pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]};
        b->pixels = static_cast<U8*>(cl_trymalloc(static_cast<size_t>(width) * rows));
        if (b->pixels == nullptr) {
          result = clError_MemAlloc;
        } else {
          b->width = width;
          b->height = rows;
          bool ok = std::fseek(f, offset, SEEK_SET) == 0;
          for (int r = 0; ok && r < rows; r++) {
            // A negative height marks a file stored from the top down. Its rows are mirrored to
            // keep the bottom-up order: with 3 rows, file row 0 goes to row 2.
            const int dst = height < 0 ? rows - 1 - r : r;
            // The seek skips the row's padding, 3 bytes for width 5, so that the next read starts
            // on a row.
            ok = std::fread(b->pixels + static_cast<size_t>(dst) * width, 1, static_cast<size_t>(width), f) ==
                     static_cast<size_t>(width) &&
                 std::fseek(f, stride - width, SEEK_CUR) == 0;
          }
          result = ok ? 0 : clError_FileIo;
        }
      }
    }
  }
  LS_fclose(f);
  // The pixels are freed before BmInit wipes the pointer; BmInit then also clears a palette
  // already read.
  if (result != 0) BmDestroy(b);
  if (result != 0) BmInit(b);
  return result;
}

// Walks the output and looks up the source of each pixel, so the rotation leaves no holes. The
// factors c and s are scaled by 256. With c = 0 and s = 256, the output pixel right of the centre
// (u = 1, v = 0) takes the source pixel below (cx, cy).
void BmRotateCopy(const CL_BITMAP* work, int cx, int cy, int degrees, U8* pixels, int width, int height) {
  if (!BmIsValid(work) || pixels == nullptr) return;
  const S32 a = ClFxAngle(degrees);
  const S32 c = FxCos(a), s = FxSin(a);
  const int ox = width / 2, oy = height / 2;
  for (int row = 0; row < height; row++) {
    const int v = row - oy;
    U8* out = pixels + static_cast<size_t>(row) * width;
    for (int col = 0; col < width; col++) {
      const int u = col - ox;
      // Adding 128 before the shift rounds to the nearest pixel.
      const long sx = (static_cast<long>(cx) * 256 + static_cast<long>(u) * c + static_cast<long>(v) * s + 128) >> 8;
      const long sy = (static_cast<long>(cy) * 256 - static_cast<long>(u) * s + static_cast<long>(v) * c + 128) >> 8;
      if (sx < 0 || sy < 0 || sx >= work->width || sy >= work->height) continue;
      out[col] = work->pixels[static_cast<size_t>(sy) * work->width + sx];
    }
  }
}
