// iconsheet --out FILE.png [--columns N]: the contact sheet of the icon set for review. Every
// icon of the set is drawn with G_ICON_vPut, as the unit draws it, on colour table entry 34, in
// a grid of cells in the order of the set, with its name and its size and storage form written
// under it (DejaVu Sans Condensed through FreeType). One line per icon on standard output gives
// its name, size and place in the picture: "NAME WxH at X,Y" (X, Y its top-left pixel, counted
// from the picture's top-left corner).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/icons_generated.h"

namespace {

constexpr U32 kBackgroundEntry = 34;
constexpr int kLabelPixels = 12;
constexpr int kLineHeight = 15;
constexpr int kPadding = 10;
constexpr int kMinCellWidth = 190;

const char* FormName(ICON_COMPRESSION form) {
  switch (form) {
    case ICON_PADDED_BITMAPS:
      return "form 0";
    case ICON_UNPADDED_BUFFERS:
      return "form 1";
    case ICON_TRANSPARENT_COLOR:
      return "form 2";
    case ICON_RLE_BUFFERS:
      return "form 3";
    case ICON_RLE_TRANSPARENT_COLOR:
      return "form 4";
    case ICON_PNG_IMAGE32:
      return "form 5";
  }
  return "form ?";
}

class Labeller {
 public:
  Labeller() {
    if (FT_Init_FreeType(&m_library) != 0) return;
    if (FT_New_Face(m_library, TOLVIN_ICON_FONT, 0, &m_face) != 0 ||
        FT_Set_Pixel_Sizes(m_face, 0, kLabelPixels) != 0) {
      m_face = nullptr;
    }
  }
  ~Labeller() {
    if (m_face != nullptr) FT_Done_Face(m_face);
    if (m_library != nullptr) FT_Done_FreeType(m_library);
  }
  Labeller(const Labeller&) = delete;
  Labeller& operator=(const Labeller&) = delete;
  bool ok() const { return m_face != nullptr; }

  // Text with its baseline at picture row baseline (from the top), centred on column centre.
  void Draw(BITMAP* pSheet, const std::string& text, int centre, int baseline, COLOR color) {
    int width = 0;
    for (char c : text) {
      if (FT_Load_Char(m_face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0) {
        width += static_cast<int>(m_face->glyph->advance.x >> 6);
      }
    }
    int penX = centre - width / 2;
    for (char c : text) {
      if (FT_Load_Char(m_face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = m_face->glyph;
      for (unsigned r = 0; r < glyph->bitmap.rows; r++) {
        for (unsigned col = 0; col < glyph->bitmap.width; col++) {
          unsigned coverage = glyph->bitmap.buffer[r * glyph->bitmap.pitch + col];
          if (coverage == 0) continue;
          int x = penX + glyph->bitmap_left + static_cast<int>(col);
          int top = baseline - glyph->bitmap_top + static_cast<int>(r);
          // The old pixel weighs 255 - coverage.
          G_PIXEL_vPutAlpha(pSheet, x, pSheet->pixels_high - 1 - top, color, static_cast<U8>(255 - coverage));
        }
      }
      penX += static_cast<int>(glyph->advance.x >> 6);
    }
  }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

bool WritePng(const std::string& path, BITMAP* pSheet) {
  std::vector<unsigned char> rgb(static_cast<size_t>(pSheet->pixels_wide) * pSheet->pixels_high * 3);
  const COLOR* pixels = G_PIXEL_pcolBuffer(pSheet);
  for (S32 r = 0; r < pSheet->pixels_high; r++) {
    for (S32 x = 0; x < pSheet->pixels_wide; x++) {
      COLOR c = pixels[x + static_cast<size_t>(r) * pSheet->__u32PixelWidthOfBuffer];
      unsigned red = (c >> 11) & 31, green = (c >> 5) & 63, blue = c & 31;
      unsigned char* p = &rgb[(static_cast<size_t>(r) * pSheet->pixels_wide + x) * 3];
      p[0] = static_cast<unsigned char>((red << 3) | (red >> 2));
      p[1] = static_cast<unsigned char>((green << 2) | (green >> 4));
      p[2] = static_cast<unsigned char>((blue << 3) | (blue >> 2));
    }
  }
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pSheet->pixels_wide);
  image.height = static_cast<png_uint_32>(pSheet->pixels_high);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string out;
  int columns = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    if (strcmp(argv[i], "--columns") == 0) columns = atoi(argv[i + 1]);
  }
  if (out.empty() || columns < 1 || columns > 50 || argc % 2 != 1) {
    fprintf(stderr, "usage: %s --out FILE.png [--columns N]\n", argv[0]);
    return 2;
  }
  Labeller labeller;
  if (!labeller.ok()) {
    fprintf(stderr, "%s: cannot open the label font %s\n", argv[0], TOLVIN_ICON_FONT);
    return 1;
  }
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);

  // Cells as wide as the widest icon allows; each row as high as its highest icon.
  int cellWidth = kMinCellWidth;
  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    cellWidth = std::max(cellWidth, gICONS_aSet[i].pIcon->nWidth + 2 * kPadding);
  }
  std::vector<int> rowTop;
  std::vector<int> rowIconHeight;
  int height = kPadding;
  for (U32 first = 0; first < gICONS_u32SetCount; first += columns) {
    int highest = 0;
    for (U32 i = first; i < std::min<U32>(first + columns, gICONS_u32SetCount); i++) {
      highest = std::max(highest, gICONS_aSet[i].pIcon->nHeight);
    }
    rowTop.push_back(height);
    rowIconHeight.push_back(highest);
    height += highest + 4 + 2 * kLineHeight + kPadding;
  }
  int width = columns * cellWidth;

  std::vector<U32> buffer(static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2) * 2);
  BITMAP sheet;
  G_BUFFERS_pCreateBitmap(static_cast<U32>(width), static_cast<U32>(height), &sheet, buffer.data());
  G_BMP_vSet(&sheet, gCOLOR_pcolColorTable[kBackgroundEntry]);

  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    const ICON* pIcon = gICONS_aSet[i].pIcon;
    int row = static_cast<int>(i) / columns;
    int cellLeft = (static_cast<int>(i) % columns) * cellWidth;
    int centre = cellLeft + cellWidth / 2;
    int left = centre - pIcon->nWidth / 2;
    // Icons stand on the same line within a row.
    int top = rowTop[row] + rowIconHeight[row] - pIcon->nHeight;
    POINT lowerLeft = {left, height - (top + pIcon->nHeight)};
    G_ICON_vPut(&sheet, pIcon, &lowerLeft);
    int labelTop = rowTop[row] + rowIconHeight[row] + 4;
    labeller.Draw(&sheet, gICONS_aSet[i].pcName, centre, labelTop + kLabelPixels, 0xFFFF);
    std::string size = std::to_string(pIcon->nWidth) + " x " + std::to_string(pIcon->nHeight) + ", " +
                       FormName(pIcon->eCompression);
    labeller.Draw(&sheet, size, centre, labelTop + kLineHeight + kLabelPixels, 0x0000);
    printf("%s %dx%d at %d,%d\n", gICONS_aSet[i].pcName, pIcon->nWidth, pIcon->nHeight, left, top);
  }
  if (!WritePng(out, &sheet)) {
    fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
    return 1;
  }
  return 0;
}
