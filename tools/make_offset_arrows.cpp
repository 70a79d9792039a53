// Draws the 73 arrows of a recorded track's move/copy preview from one drawing: arrow k (0 to 72)
// points to the compass direction (k x 5 - 180) mod 360 (0 and 72 south, 36 north). A 24 x 24
// orange arrow with a dark rim, antialiased by 4 x 4 samples a pixel, written as 8-bit RGBA PNGs
// (32-bit icons) "rovelo_offset_arrow_K.png" into the folder given, normally assets/icons/png
// (the target "offset-arrows").
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int SIZE = 24;
constexpr double CENTRE = SIZE / 2.0;

struct P {
  double x, y;
};

// Signed distance (approximate: the largest edge distance) to a convex polygon given clockwise
// on screen (y down); negative inside.
double Convex(const std::vector<P>& poly, P p) {
  double d = -1e9;
  for (size_t i = 0; i < poly.size(); i++) {
    const P a = poly[i], b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    // Outward normal of a clockwise (screen) polygon: (ey, -ex) / len.
    d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
  }
  return d;
}

// The arrow pointing up (north): a head and a shaft.
double Arrow(P p) {
  static const std::vector<P> head = {{12, 2}, {20.5, 11}, {3.5, 11}};
  static const std::vector<P> shaft = {{10, 10}, {14, 10}, {14, 21}, {10, 21}};
  return std::min(Convex(head, p), Convex(shaft, p));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (int k = 0; k <= 72; k++) {
    const double deg = std::fmod(k * 5.0 - 180.0 + 360.0, 360.0), a = deg * M_PI / 180.0;
    std::vector<unsigned char> px(SIZE * SIZE * 4, 0);
    for (int y = 0; y < SIZE; y++) {
      for (int x = 0; x < SIZE; x++) {
        int inner = 0, outer = 0;
        for (int sy = 0; sy < 4; sy++) {
          for (int sx = 0; sx < 4; sx++) {
            // The sample turned back by the direction (clockwise on screen) onto the upright arrow.
            const double dx = x + (sx + 0.5) / 4 - CENTRE, dy = y + (sy + 0.5) / 4 - CENTRE;
            const P q{CENTRE + dx * std::cos(a) + dy * std::sin(a), CENTRE - dx * std::sin(a) + dy * std::cos(a)};
            const double d = Arrow(q);
            inner += d <= 0.0;
            outer += d <= 1.2;
          }
        }
        unsigned char* at = &px[(y * SIZE + x) * 4];
        // Orange over the dark rim, both by their coverage.
        const double ci = inner / 16.0, co = outer / 16.0;
        const double alpha = co;
        if (alpha <= 0) continue;
        const double wi = ci / alpha;
        at[0] = static_cast<unsigned char>(std::lround(255 * wi + 40 * (1 - wi)));
        at[1] = static_cast<unsigned char>(std::lround(140 * wi + 40 * (1 - wi)));
        at[2] = static_cast<unsigned char>(std::lround(0 * wi + 40 * (1 - wi)));
        at[3] = static_cast<unsigned char>(std::lround(255 * alpha));
      }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIZE;
    image.height = SIZE;
    image.format = PNG_FORMAT_RGBA;
    const std::string path = std::string(argv[1]) + "/rovelo_offset_arrow_" + std::to_string(k) + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
