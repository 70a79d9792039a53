// Draws the 19 choices of the "Sonar Colors" menu from the 2D palettes themselves and the 12
// choices of "SI Colors" and "DI Colors" from the imaging palettes: one 28 x 28 thumbnail per
// palette, a grey frame around the palette's 32 entries from the weakest return (top) to the
// strongest (bottom), written as 8-bit RGBA PNGs (32-bit icons) into the folder given,
// normally assets/icons/png (the target "palette-icons").
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sonar/history/t_n_history_colors.h"

namespace {

constexpr int SIZE = 28;

// An RGB565 colour widened to 8 bits a channel by repeating its top bits.
void Widen(COLOR c, unsigned char* rgba) {
  const unsigned r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  rgba[0] = static_cast<unsigned char>((r << 3) | (r >> 2));
  rgba[1] = static_cast<unsigned char>((g << 2) | (g >> 4));
  rgba[2] = static_cast<unsigned char>((b << 3) | (b >> 2));
  rgba[3] = 255;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (U32 k = 1; k <= SONAR_2D_PALETTES + SONAR_SIDE_PALETTES; k++) {
    const bool side = k > SONAR_2D_PALETTES;
    const U32 p = side ? k - SONAR_2D_PALETTES : k;
    const COLOR* palette = side ? T_N_HISTORY_pSidePalette(p) : T_N_HISTORY_s2DPalette(p).pPalette;
    std::vector<unsigned char> px(SIZE * SIZE * 4);
    for (int y = 0; y < SIZE; y++) {
      for (int x = 0; x < SIZE; x++) {
        unsigned char* at = &px[(y * SIZE + x) * 4];
        const bool frame = x == 0 || y == 0 || x == SIZE - 1 || y == SIZE - 1;
        Widen(frame ? static_cast<COLOR>(0x4208) : palette[(y - 1) * 32 / (SIZE - 2)], at);
      }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIZE;
    image.height = SIZE;
    image.format = PNG_FORMAT_RGBA;
    const std::string path = std::string(argv[1]) + (side ? "/imaging_palette_" : "/sonar_palette_") + std::to_string(p) + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
