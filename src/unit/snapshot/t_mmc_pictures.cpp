// Picture readers: saved snapshots (PNG, BMP fallback) and the built-in picture.
#include "unit/snapshot/t_mmc_pictures.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/cards/t_mmc_services.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "board/util/u_mmc.h"
#include "core/service/h_memory.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_pixel.h"

// The built-in picture, embedded by the build (assets/pictures/builtin_picture.png).
extern "C" const U8 s_u8ShoalcraftImage_code[];
extern "C" const U8 s_u8ShoalcraftImage_end[];

namespace {

constexpr U8 s_au8Signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr U32 ROW_BYTES = 1 + 3 * 1024;
constexpr U32 CHUNK_BUFFER = 16384;
constexpr U32 COLOR_GREY = 34;
constexpr S32 BMP_WIDTH = 1024;
constexpr S32 BMP_HEIGHT = 600;

// A byte source: reads return the bytes delivered, skips FALSE when the source ends first.
class Source {
 public:
  virtual ~Source() = default;
  virtual size_t read(U8* p, size_t n) = 0;
  virtual bool skip(U64 n) = 0;
};

// Borrows the bytes. m_pos stays at or below m_n, so m_n - m_pos cannot wrap.
class MemorySource : public Source {
 public:
  MemorySource(const U8* p, size_t n) : m_p(p), m_n(n) {}
  size_t read(U8* p, size_t n) override {
    const size_t k = std::min(n, m_n - m_pos);
    std::memcpy(p, m_p + m_pos, k);
    m_pos += k;
    return k;
  }
  bool skip(U64 n) override {
    if (n > m_n - m_pos) return false;
    m_pos += static_cast<size_t>(n);
    return true;
  }

 private:
  const U8* m_p;
  size_t m_n;
  size_t m_pos = 0;
};

// Borrows the open file; the caller closes it. Errors and the end of the file both read as 0
// bytes.
class FileSource : public Source {
 public:
  explicit FileSource(BUFFERED_IO_CONTROL* p) : m_p(p) {}
  size_t read(U8* p, size_t n) override {
    const int got = U_MMC_nBufferedRead(p, static_cast<int>(n), m_p);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  bool skip(U64 n) override {
    U8 scratch[4096];
    while (n > 0) {
      const size_t k = static_cast<size_t>(std::min<U64>(n, sizeof scratch));
      if (read(scratch, k) != k) return false;
      n -= k;
    }
    return true;
  }

 private:
  BUFFERED_IO_CONTROL* m_p;
};

U32 s_u32Be(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// Keeps the top 5, 6 and 5 bits: 255, 128, 0 gives 31, 32, 0 and so 0xFC00.
COLOR s_rgb565(U8 r, U8 g, U8 b) { return static_cast<COLOR>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

void s_vFillGrey(BITMAP* pBitmap) {
  POINT origin = {0, 0};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[COLOR_GREY], &origin, static_cast<U32>(pBitmap->pixels_wide),
                    static_cast<U32>(pBitmap->pixels_high));
}

// Frees the zlib state on every return of s_eDecode; bOpen is set only after inflateInit2 has
// succeeded.
struct Inflater {
  z_stream zs = {};
  bool bOpen = false;
  ~Inflater() {
    if (bOpen) inflateEnd(&zs);
  }
};

// Accepts 1024 x 600 pictures of 8-bit RGB and no others, and inflates them one row at a time
// straight from the source. A failure part of the way leaves the rows already drawn in the bitmap.
// Chunk CRCs are passed over, not compared.
SAVE_STATUS s_eDecode(Source& src, BITMAP* pBitmap, const PICTURE_PLACEMENT& place) {
  U8 head[8];
  if (src.read(head, 8) != 8 || std::memcmp(head, s_au8Signature, 8) != 0) return FAILURE;
  if (src.read(head, 8) != 8 || s_u32Be(head) != 13 || std::memcmp(head + 4, "IHDR", 4) != 0) return FAILURE;
  U8 ihdr[17];
  if (src.read(ihdr, sizeof ihdr) != sizeof ihdr) return FAILURE;
  if (s_u32Be(ihdr) != 1024 || s_u32Be(ihdr + 4) != 600 || ihdr[8] != 8 || ihdr[9] != 2) return FAILURE;

  std::vector<U8> chunk(CHUNK_BUFFER);
  std::vector<U8> row(ROW_BYTES);
  Inflater inf;
  if (inflateInit2(&inf.zs, 15) != Z_OK) return FAILURE;
  inf.bOpen = true;
  U64 u64IdatLeft = 0;  // bytes of the current IDAT not yet read
  bool bInIdat = false;
  bool bEnd = false;

  // Gives inflate its next bytes; false on a short read or a failed skip.
  auto feed = [&]() -> bool {
    // The compressed stream may be split over several IDAT chunks at any byte. A chunk of 40000
    // bytes is fed as 16384, 16384 and 7232; the next call skips its CRC and looks for the
    // following IDAT, passing over other kinds.
    for (;;) {
      if (bInIdat && u64IdatLeft > 0) {
        const size_t k = static_cast<size_t>(std::min<U64>(u64IdatLeft, CHUNK_BUFFER));
        if (src.read(chunk.data(), k) != k) return false;
        u64IdatLeft -= k;
        inf.zs.next_in = chunk.data();
        inf.zs.avail_in = static_cast<uInt>(k);
        return true;
      }
      if (bInIdat) {
        if (!src.skip(4)) return false;  // the CRC
        bInIdat = false;
      }
      if (src.read(head, 8) != 8) return false;
      const U32 u32Length = s_u32Be(head);
      if (std::memcmp(head + 4, "IDAT", 4) == 0) {
        bInIdat = true;
        u64IdatLeft = u32Length;
      } else if (std::memcmp(head + 4, "IEND", 4) == 0) {
        // No input is left, but inflate may still hold output, so the row loop goes on with
        // Z_FINISH.
        bEnd = true;
        return true;
      } else if (!src.skip(static_cast<U64>(u32Length) + 4)) {
        return false;
      }
    }
  };

  for (S32 r = 0; r < 600; r++) {
    inf.zs.next_out = row.data();
    inf.zs.avail_out = ROW_BYTES;
    while (inf.zs.avail_out > 0) {
      if (inf.zs.avail_in == 0 && !bEnd && !feed()) return FAILURE;
      const int ret = inflate(&inf.zs, bEnd ? Z_FINISH : Z_NO_FLUSH);
      if (ret == Z_STREAM_END) {
        // The stream may end only with a full row; if it holds fewer than 600 rows, the next row
        // comes out short and fails here.
        if (inf.zs.avail_out > 0) return FAILURE;
        break;
      }
      if (ret == Z_BUF_ERROR) {
        if (bEnd) return FAILURE;
        continue;
      }
      if (ret != Z_OK) return FAILURE;
    }
    if (place.bHonourSub && row[0] == 1) {
      // Sub stores each byte as the difference from the byte one pixel, three bytes, to the left,
      // modulo 256: 250 followed by a stored 10 gives 4. The first pixel has no left neighbour, so
      // the sum starts at byte 4, and it must run left to right because it uses bytes already
      // restored.
      for (U32 i = 4; i < ROW_BYTES; i++) row[i] = static_cast<U8>(row[i] + row[i - 3]);
    }
    // The file starts with the top row, and the top has the highest y: with base 0, row 0 goes to
    // y 599.
    const PIXEL y = place.base + 599 - r;
    if (G_PIXEL_bInsideClip(pBitmap, place.x0, y) && G_PIXEL_bInsideClip(pBitmap, place.x0 + 1023, y)) {
      COLOR* pOut = G_PIXEL_pcolBuffer(pBitmap) + G_PIXEL_iLogicalIndex(pBitmap, place.x0, y);
      for (S32 x = 0; x < 1024; x++) pOut[x] = s_rgb565(row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]);
    } else {
      for (S32 x = 0; x < 1024; x++) {
        G_PIXEL_vPut(pBitmap, place.x0 + x, y, s_rgb565(row[1 + 3 * x], row[2 + 3 * x], row[3 + 3 * x]));
      }
    }
  }
  return SUCCESS;
}

SAVE_STATUS s_eReadBmp(const std::string& pngName, BITMAP* pBitmap) {
  // Cut at the first dot of the whole path, so the folder names must not contain one.
  const std::string name = pngName.substr(0, pngName.find('.')) + ".BMP";
  const S32 w = pBitmap->pixels_wide_full_screen;
  const S32 h = pBitmap->pixels_high_full_screen;
  // Pixels are stored directly in the buffer below, without the clip, so its size is checked here.
  if (w != BMP_WIDTH || h != BMP_HEIGHT || pBitmap->__u32PixelWidthOfBuffer < static_cast<U32>(w) ||
      pBitmap->__u32PixelHeightOfBuffer < static_cast<U32>(h)) {
    return FAILURE;
  }
  // BMP rows are padded to a multiple of 4 bytes; 3 * 1024 = 3072 already is one. The file must be
  // exactly 600 * 3072 + 54 = 1843254 bytes long.
  const S64 stride = ((3 * static_cast<S64>(w) + 3) / 4) * 4;
  struct stat st = {};
  if (HOSTFS_stat(name.c_str(), &st) != 0 || st.st_size != h * stride + 54) return FAILURE;
  BUFFERED_IO_CONTROL* pFile = U_MMC_psBufferedOpen(name.c_str(), "rb", nullptr, U_MMC_DEFAULT_BUFFER);
  if (pFile == nullptr) return FAILURE;
  FileSource src(pFile);
  std::vector<U8> row(static_cast<size_t>(stride));
  SAVE_STATUS e = src.skip(54) ? SUCCESS : FAILURE;
  COLOR* pPixels = reinterpret_cast<COLOR*>(pBitmap->pBuffer);
  // BMP stores the bottom row first, which is the last row of the buffer, and each pixel as blue,
  // green, red.
  for (S32 i = h - 1; i >= 0 && e == SUCCESS; i--) {
    if (src.read(row.data(), row.size()) != row.size()) {
      e = FAILURE;
      break;
    }
    COLOR* pRow = pPixels + static_cast<size_t>(i) * pBitmap->__u32PixelWidthOfBuffer;
    for (S32 x = 0; x < w; x++) pRow[x] = s_rgb565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  U_MMC_nBufferedClose(pFile);
  return e;
}

}  // namespace

SAVE_STATUS T_MMC_eDecodePngMemory(const U8* pu8Data, size_t nSize, BITMAP* pBitmap, const PICTURE_PLACEMENT* pPlace) {
  if (pu8Data == nullptr || pBitmap == nullptr || pPlace == nullptr) return FAILURE;
  MemorySource src(pu8Data, nSize);
  return s_eDecode(src, pBitmap, *pPlace);
}

// Takes over pFileName and frees it on each way out. The BMP is tried when the PNG cannot be
// opened, not when it fails to decode.
void T_MMC_vReadBMP16(char* pFileName, BITMAP* pFileBitmap, U32 u32RequestID, U32* pu32LatestRequestID) {
  T_MMC_vSetStatus(BUSY);
  // The page is a view's, which copies it into its frames under the thumbnail slots' lock: it is
  // filled and decoded under the same lock, so that no frame shows a picture half decoded. The
  // request is checked under it too: a page its owner gave back has made the request stale.
  struct PageLock {
    PageLock() { T_MMC_vLockThumbnailSlots(); }
    ~PageLock() { T_MMC_vUnlockThumbnailSlots(); }
  } lock;
  // The requester counts its requests up as it sends them: read whole.
  if (pu32LatestRequestID != nullptr && u32RequestID != std::atomic_ref<U32>(*pu32LatestRequestID).load()) {
    T_MMC_vSetStatus(SUCCESS);
    if (pFileName != nullptr) H_MEMORY_vFree(pFileName);
    return;
  }
  if (pFileName == nullptr || pFileBitmap == nullptr || pFileBitmap->pBuffer == nullptr) {
    T_MMC_vSetStatus(FAILURE);
    if (pFileName != nullptr) H_MEMORY_vFree(pFileName);
    return;
  }
  const std::string name = pFileName;
  H_MEMORY_vFree(pFileName);
  s_vFillGrey(pFileBitmap);
  BUFFERED_IO_CONTROL* pFile = U_MMC_psBufferedOpen(name.c_str(), "rb", nullptr, U_MMC_DEFAULT_BUFFER);
  if (pFile == nullptr) {
    T_MMC_vSetStatus(s_eReadBmp(name, pFileBitmap));
    return;
  }
  FileSource src(pFile);
  const PICTURE_PLACEMENT place = {0, 0, TRUE};
  const SAVE_STATUS e = s_eDecode(src, pFileBitmap, place);
  U_MMC_nBufferedClose(pFile);
  T_MMC_vSetStatus(e);
}

void T_MMC_vReadShoalcraftBMP(BITMAP* pImageBitmap) {
  T_MMC_vSetStatus(BUSY);
  if (pImageBitmap == nullptr || pImageBitmap->pBuffer == nullptr) {
    T_MMC_vSetStatus(FAILURE);
    return;
  }
  s_vFillGrey(pImageBitmap);
  PICTURE_PLACEMENT place = {};
  // 84 + 600 = 684 and 82 + 1024 = 1106 are the smallest sizes in which the offset picture fits.
  // Smaller bitmaps get it aligned to their top and right edges, so a 1024 x 600 one has both
  // offsets 0; below that they are negative and part of the picture falls outside.
  place.base = pImageBitmap->pixels_high > 683 ? 84 : pImageBitmap->pixels_high - 600;
  place.x0 = pImageBitmap->pixels_wide >= 1106 ? 82 : pImageBitmap->pixels_wide - 1024;
  place.bHonourSub = FALSE;
  T_MMC_vSetStatus(T_MMC_eDecodePngMemory(U_MMC_pu8ShoalcraftImage(), static_cast<size_t>(U_MMC_nShoalcraftImageSize()),
                                          pImageBitmap, &place));
}

const U8* U_MMC_pu8ShoalcraftImage(void) { return s_u8ShoalcraftImage_code; }

int U_MMC_nShoalcraftImageSize(void) { return static_cast<int>(s_u8ShoalcraftImage_end - s_u8ShoalcraftImage_code); }

// Meant to be called again with the same nCurrentPos until it returns 0: the position moves on by
// the bytes copied, and the last piece is shorter than nSize when less is left.
int U_MMC_nShoalcraftImageRead(char* pBuffer, int nSize, int* nCurrentPos) {
  if (pBuffer == nullptr || nCurrentPos == nullptr || nSize <= 0) return 0;
  const int nTotal = U_MMC_nShoalcraftImageSize();
  if (*nCurrentPos < 0 || *nCurrentPos >= nTotal) return 0;
  const int n = std::min(nSize, nTotal - *nCurrentPos);
  std::memcpy(pBuffer, s_u8ShoalcraftImage_code + *nCurrentPos, static_cast<size_t>(n));
  *nCurrentPos += n;
  return n;
}
