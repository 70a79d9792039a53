// make_pos_photos DIR: draws the 31 photos of the built-in demonstration script, 1024 x 600
// each, "PHOTO<n>.PNG" for n = 2-12, 14-31, 34 and 60: a colour field of its own per photo with
// the number in large seven-segment digits, written with the unit's own PNG writer. They are
// our own pictures; scripts/run copies them into the board's photo folder
// "usr/tolvin/posphoto/600_1024/".
#include <cstdio>
#include <string>
#include <vector>

#include "unit/snapshot/t_mmc_snapshot.h"

namespace {

constexpr int W = 1024;
constexpr int H = 600;

struct Picture {
  std::vector<U32> buffer = std::vector<U32>(W * H / 2);
  COLOR* px() { return reinterpret_cast<COLOR*>(buffer.data()); }
  // A filled rectangle; row 0 is the top line.
  void fill(int x, int row, int w, int h, COLOR c) {
    for (int r = row; r < row + h && r < H; ++r)
      for (int i = x; i < x + w && i < W; ++i)
        if (r >= 0 && i >= 0) px()[r * W + i] = c;
  }
};

// Segments a-g of the digits 0-9.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void digit(Picture& p, int d, int x, int top, COLOR c) {
  const int w = 160, h = 300, t = 34;
  const unsigned char s = kSegments[d];
  if (s & 0x01) p.fill(x, top, w, t, c);                      // a
  if (s & 0x02) p.fill(x + w - t, top, t, h / 2, c);          // b
  if (s & 0x04) p.fill(x + w - t, top + h / 2, t, h / 2, c);  // c
  if (s & 0x08) p.fill(x, top + h - t, w, t, c);              // d
  if (s & 0x10) p.fill(x, top + h / 2, t, h / 2, c);          // e
  if (s & 0x20) p.fill(x, top, t, h / 2, c);                  // f
  if (s & 0x40) p.fill(x, top + h / 2 - t / 2, w, t, c);      // g
}

BOOLEAN sink(void* context, const U8* bytes, U32 length) {
  return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length ? TRUE : FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pos_photos DIR\n");
    return 1;
  }
  std::vector<int> numbers;
  for (int n = 2; n <= 31; ++n)
    if (n != 13) numbers.push_back(n);
  numbers.push_back(34);
  numbers.push_back(60);
  for (int n : numbers) {
    Picture p;
    const COLOR field = static_cast<COLOR>(((n * 7) % 24) << 11 | ((n * 13) % 40) << 5 | ((n * 5) % 24));
    p.fill(0, 0, W, H, field);
    p.fill(40, 40, W - 80, H - 80, static_cast<COLOR>(field ^ 0x18E3));
    const std::string text = std::to_string(n);
    const int total = static_cast<int>(text.size()) * 200 - 40;
    int x = (W - total) / 2;
    for (char ch : text) {
      digit(p, ch - '0', x, 150, 0xFFFF);
      x += 200;
    }
    BITMAP bitmap = {};
    bitmap.pBuffer = p.buffer.data();
    bitmap.pixels_wide = bitmap.pixels_wide_full_screen = W;
    bitmap.pixels_high = bitmap.pixels_high_full_screen = H;
    bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = W - 1;
    bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = H - 1;
    bitmap.__u32PixelWidthOfBuffer = W;
    bitmap.__u32PixelHeightOfBuffer = H;
    const std::string path = std::string(argv[1]) + "/PHOTO" + text + ".PNG";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      std::perror(path.c_str());
      return 1;
    }
    const BOOLEAN ok = T_MMC_bEncodePng(&bitmap, sink, out, nullptr);
    if (std::fclose(out) != 0 || !ok) {
      std::fprintf(stderr, "make_pos_photos: writing %s failed\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
