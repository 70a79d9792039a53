// The lake's preview image "preview.bmp": an uncompressed Windows bitmap of 4, 8 or 24 bits,
// converted to 32-bit pixels (red, green, blue, alpha), rows bottom-up as in the file.

#include <cstdio>
#include <cstring>

#include "board/host/hostfs.h"
#include "fishing/sfs_engine.h"

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters.
U16 get16(const U8* p) { return static_cast<U16>(p[0] | p[1] << 8); }
U32 get32(const U8* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}

}  // namespace

// Reads and checks the headers, then the palette and the raw rows, and converts last. The
// picture's width and height members are set only after the conversion, so a refused file leaves
// them as they were.
BOOLEAN CFishSearch::bLoadBmpFile(const char* pBitmapFile) {
  FILE* f = HOSTFS_fopen(pBitmapFile, "rb");
  if (f == nullptr) return FALSE;
  // Each refusal after the open goes through here, so the file gets closed; a null reason prints
  // nothing.
  auto fail = [&](const char* why) {
    if (why != nullptr) std::puts(why);
    std::fclose(f);
    return FALSE;
  };
  std::fseek(f, 0, SEEK_END);
  const long fileBytes = std::ftell(f);
  std::rewind(f);

  U8 fh[14], ih[40];
  if (std::fread(fh, 1, sizeof fh, f) != sizeof fh) return fail(nullptr);
  m_bmpFileHeader.bfType[0] = static_cast<char>(fh[0]);
  m_bmpFileHeader.bfType[1] = static_cast<char>(fh[1]);
  m_bmpFileHeader.bfSize = get32(fh + 2);
  m_bmpFileHeader.bfReserved1 = get16(fh + 6);
  m_bmpFileHeader.bfReserved2 = get16(fh + 8);
  m_bmpFileHeader.bfOffBits = get32(fh + 10);
  // The bytes 'B' (0x42) and 'M' (0x4D) read low byte first.
  if (get16(fh) != 0x4D42) return fail(nullptr);
  if (std::fread(ih, 1, sizeof ih, f) != sizeof ih) return fail(nullptr);
  BITMAPINFOHEADER& h = m_bmpFileInfo.bmiHeader;
  h.biSize = get32(ih);
  h.biWidth = static_cast<S32>(get32(ih + 4));
  h.biHeight = static_cast<S32>(get32(ih + 8));
  h.biPlanes = get16(ih + 12);
  h.biBitCount = get16(ih + 14);
  h.biCompression = get32(ih + 16);
  h.biSizeImage = get32(ih + 20);
  h.biXPelsPerMeter = static_cast<S32>(get32(ih + 24));
  h.biYPelsPerMeter = static_cast<S32>(get32(ih + 28));
  h.biClrUsed = get32(ih + 32);
  h.biClrImportant = get32(ih + 36);

  const U32 bits = h.biBitCount;
  if (bits != 4 && bits != 8 && bits != 24) return fail("preview: bit count not 4, 8 or 24");
  // Refuses a negative height, which marks a top-down bitmap, and keeps the products below far
  // within 64 bits.
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > 32767 || h.biHeight > 32767)
    return fail("preview: size refused");
  if (fileBytes < 0 || m_bmpFileHeader.bfOffBits > static_cast<U64>(fileBytes)) return fail("preview: offset past the file");

  const U32 width = static_cast<U32>(h.biWidth), height = static_cast<U32>(h.biHeight);
  // Converted rows are the width rounded up to 4 pixels; file rows are padded to 4 bytes.
  const U32 rowLength = (width % 4 == 0) ? width : ((width & 0xFFFF & ~3u) + 4);
  const U64 pixelCount = static_cast<U64>(rowLength) * height;
  // Whole 32-bit groups, in bytes: 5 pixels of 24 bits are 120 bits, so 4 groups and 16 bytes.
  const U64 stride = (static_cast<U64>(width) * bits + 31) / 32 * 4;
  const U64 rawBytes = stride * height;
  h.biSizeImage = static_cast<U32>(pixelCount);
  // Gives 0 for 4 bits, 1 for 8 and 3 for 24. The conversion below goes by bits instead.
  m_bytePerPixel = static_cast<int>(bits * 0.125);
  std::printf("byte per pixel 123 %d, size %d, color used %d, important %d, offset %d\n", m_bytePerPixel,
              static_cast<int>(pixelCount), static_cast<int>(h.biClrUsed), static_cast<int>(h.biClrImportant),
              static_cast<int>(m_bmpFileHeader.bfOffBits));
  // Must come before the buffers are filled, as both have a fixed size.
  if (pixelCount > SFS_PREVIEW_PIXELS || rawBytes > SFS_PREVIEW_RAW_BYTES) return fail("preview: larger than the buffers");

  std::memset(m_cPalette, 0, sizeof m_cPalette);
  // The offset 118 is 54 header bytes plus 16 entries of 4 bytes, so the palette fills the gap
  // exactly.
  const U32 paletteEntries = bits == 8 && h.biClrUsed == 256 ? 256 : bits == 4 && m_bmpFileHeader.bfOffBits == 118 ? 16 : 0;
  if (paletteEntries != 0) {
    if (54 + paletteEntries * 4 > static_cast<U64>(fileBytes)) return fail("preview: palette past the file");
    if (std::fread(m_cPalette, 4, paletteEntries, f) != paletteEntries) return fail(" Error reading bmp file");
    if (bits == 4)
      for (U32 i = 0; i < 16; ++i)
        std::printf("color %d, %d, %d, %d\n", m_cPalette[i][0], m_cPalette[i][1], m_cPalette[i][2], m_cPalette[i][3]);
  }
  std::memset(bitmapBuffer24, 0, sizeof bitmapBuffer24);
  // The seek is needed because pixel data may start later than the last byte read so far.
  if (std::fseek(f, static_cast<long>(m_bmpFileHeader.bfOffBits), SEEK_SET) != 0 ||
      std::fread(bitmapBuffer24, 1, rawBytes, f) != rawBytes)
    return fail(" Error reading bmp file");
  std::fclose(f);

  // Zero alpha is what makes padding pixels and skipped ones transparent.
  std::memset(bitmapBuffer32, 0, sizeof bitmapBuffer32);
  for (U32 y = 0; y < height; ++y) {
    const U8* row = bitmapBuffer24 + stride * y;
    U8* dst = bitmapBuffer32 + static_cast<size_t>(rowLength) * y * 4;
    // Pixels past the width stay transparent.
    for (U32 x = 0; x < width; ++x, dst += 4) {
      if (bits == 24) {
        // The file stores blue, green, red; the order is turned round here and for the palette
        // below.
        dst[0] = row[3 * x + 2];
        dst[1] = row[3 * x + 1];
        dst[2] = row[3 * x];
        dst[3] = 255;
        continue;
      }
      // With 4 bits the left pixel is in the high half: a byte 0x3A gives index 3, then 10.
      const U32 index = bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF);
      // Colour 0 of a 16-colour picture is its transparent background.
      if (bits == 4 && index == 0) continue;
      dst[0] = m_cPalette[index][2];
      dst[1] = m_cPalette[index][1];
      dst[2] = m_cPalette[index][0];
      dst[3] = 255;
    }
  }
  // The padded length is the width to report, because the converted rows lie that far apart.
  m_bitmapWidth = static_cast<int>(rowLength);
  m_bitmapHeight = static_cast<int>(height);
  h.biBitCount = 32;
  m_bitPerPixel = 32;
  return TRUE;
}
