// make_builtin_picture OUT.png: draws the program's built-in 1024 x 600 picture (a calm lake
// at dusk above a sonar fan with a school of fish) and writes it with the unit's own PNG
// writer, so every row is unfiltered and the picture reader takes it as it is.
#include <cmath>
#include <cstdio>
#include <vector>

#include "unit/snapshot/t_mmc_snapshot.h"

namespace {

constexpr int W = 1024;
constexpr int H = 600;

COLOR rgb(double r, double g, double b) {
  auto c = [](double v, int bits) {
    const int max = (1 << bits) - 1;
    int n = static_cast<int>(std::lround(v * max));
    return n < 0 ? 0 : (n > max ? max : n);
  };
  return static_cast<COLOR>((c(r, 5) << 11) | (c(g, 6) << 5) | c(b, 5));
}

// Pixel (x, row) with row 0 the top line of the screen.
COLOR draw(int x, int row) {
  const double fx = x / double(W);
  const double horizon = 210;
  if (row < horizon) {  // sky: deep blue to warm orange at the horizon, with a sun
    const double t = row / horizon;
    const double dx = x - 700.0, dy = row - 170.0;
    if (dx * dx + dy * dy < 40.0 * 40.0) return rgb(1.0, 0.85, 0.45);
    return rgb(0.10 + 0.85 * t, 0.15 + 0.45 * t, 0.45 - 0.15 * t);
  }
  // water: darker with depth, a ripple band near the surface
  const double d = (row - horizon) / (H - horizon);
  double shade = 0.55 * (1.0 - d);
  if (row < horizon + 40 && static_cast<int>(row + 8 * std::sin(fx * 40.0)) % 9 == 0) shade += 0.12;
  // the sonar fan from the boat at (512, horizon)
  const double sx = x - 512.0, sy = row - horizon;
  const double r = std::sqrt(sx * sx + sy * sy);
  const double angle = std::atan2(sx, sy);
  if (std::fabs(angle) < 0.45 && r < 360) {
    shade += 0.08;
    if (static_cast<int>(r) % 60 == 0) return rgb(0.55, 0.85, 0.95);
  }
  // a school of fish: small arches
  for (int k = 0; k < 9; k++) {
    const double cx = 380 + 31.0 * k + 12 * std::sin(k * 1.7), cy = 420 + 18 * std::cos(k * 2.3);
    const double ex = (x - cx) / 14.0, ey = (row - cy) / 5.0;
    const double e = ex * ex + ey * ey;
    if (e < 1.0 && e > 0.45) return rgb(1.0, 0.55 - 0.03 * k, 0.1);
  }
  // the bottom contour
  const double bottom = 540 - 30 * std::sin(fx * 6.0) - 15 * std::sin(fx * 17.0);
  if (row > bottom) return rgb(0.45 - 0.1 * d, 0.32, 0.15);
  return rgb(0.02, 0.10 + shade * 0.6, 0.25 + shade);
}

BOOLEAN sink(void* context, const U8* bytes, U32 length) {
  return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length ? TRUE : FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_builtin_picture OUT.png\n");
    return 1;
  }
  std::vector<U32> buffer(W * H / 2);
  COLOR* pixels = reinterpret_cast<COLOR*>(buffer.data());
  for (int row = 0; row < H; row++)
    for (int x = 0; x < W; x++) pixels[row * W + x] = draw(x, row);
  BITMAP bitmap = {};
  bitmap.pBuffer = buffer.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = W;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = H;
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = W - 1;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = H - 1;
  bitmap.__u32PixelWidthOfBuffer = W;
  bitmap.__u32PixelHeightOfBuffer = H;
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const BOOLEAN ok = T_MMC_bEncodePng(&bitmap, sink, out, nullptr);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "make_builtin_picture: writing %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
