// Draws the 32-bit pictures of the navigation overlay as 8-bit RGBA PNGs into the folder given,
// normally assets/icons/png (the target "nav-icons"): the proximity flag pieces (PBox_R, PBox_L
// 32 x 59, PBox_End_R, PBox_End_L 13 x 37, PBox_Middle 5 x 37), the AIS vessel symbols of the
// eight families in their normal, grey (lost) and red (alarm) forms (42 x 42, bow up), the same
// families seen from the bird's eye (24 x 24) and the 36 bird's-eye boat arrows (40 x 40, arrow K
// pointing K x 10 degrees clockwise of up). Shapes are antialiased by 4 x 4 samples a pixel.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

struct P {
  double x, y;
};
struct RGB {
  int r, g, b;
};

// Signed distance (approximate) to a convex polygon given clockwise on screen (y down); negative inside.
double Convex(const std::vector<P>& poly, P p) {
  double d = -1e9;
  for (size_t i = 0; i < poly.size(); i++) {
    const P a = poly[i], b = poly[(i + 1) % poly.size()];
    const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
    d = std::max(d, ((p.x - a.x) * ey - (p.y - a.y) * ex) / len);
  }
  return d;
}

std::vector<P> Scaled(const std::vector<P>& poly, double k) {
  std::vector<P> out;
  for (const P& p : poly) out.push_back(P{p.x * k, p.y * k});
  return out;
}

// A picture from a distance function: fill inside, a dark rim of the given width around it.
struct Picture {
  int w, h;
  std::vector<unsigned char> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height * 4), 0) {}
  void Shape(const std::function<double(P)>& dist, RGB fill, RGB rim, double rimWidth) {
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        int inner = 0, outer = 0;
        for (int sy = 0; sy < 4; sy++) {
          for (int sx = 0; sx < 4; sx++) {
            const double d = dist(P{x + (sx + 0.5) / 4, y + (sy + 0.5) / 4});
            inner += d <= 0.0;
            outer += d <= rimWidth;
          }
        }
        if (outer == 0) continue;
        unsigned char* at = &px[static_cast<size_t>((y * w + x) * 4)];
        const double wi = static_cast<double>(inner) / outer, a = outer / 16.0;
        const double oldA = at[3] / 255.0;
        const double nr = fill.r * wi + rim.r * (1 - wi), ng = fill.g * wi + rim.g * (1 - wi),
                     nb = fill.b * wi + rim.b * (1 - wi);
        at[0] = static_cast<unsigned char>(std::lround(nr * a + at[0] * (1 - a)));
        at[1] = static_cast<unsigned char>(std::lround(ng * a + at[1] * (1 - a)));
        at[2] = static_cast<unsigned char>(std::lround(nb * a + at[2] * (1 - a)));
        at[3] = static_cast<unsigned char>(std::lround(255 * std::min(1.0, a + oldA * (1 - a))));
      }
    }
  }
  void Rect(int x0, int y0, int x1, int y1, RGB c) {
    for (int y = std::max(0, y0); y < std::min(h, y1); y++) {
      for (int x = std::max(0, x0); x < std::min(w, x1); x++) {
        unsigned char* at = &px[static_cast<size_t>((y * w + x) * 4)];
        at[0] = static_cast<unsigned char>(c.r);
        at[1] = static_cast<unsigned char>(c.g);
        at[2] = static_cast<unsigned char>(c.b);
        at[3] = 255;
      }
    }
  }
  bool Write(const std::string& folder, const std::string& name) const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = folder + "/" + name + ".png";
    if (!png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr)) {
      std::fprintf(stderr, "make_nav_icons: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  }
};

constexpr RGB kDark{30, 30, 30};
constexpr RGB kWhite{250, 250, 250};
constexpr RGB kGrey{150, 150, 150};
constexpr RGB kRed{230, 20, 20};

// The hull seen from above, bow up, in a 42 x 42 frame.
const std::vector<P> kHull = {{21, 3}, {31, 14}, {31, 38}, {11, 38}, {11, 14}};
// The family's mark on the deck, in the same frame.
double Mark(int family, P p) {
  switch (family) {
    case 0: return Convex({{15, 20}, {27, 20}, {27, 24}, {15, 24}}, p);            // dredge: a bar
    case 1: return std::min(Convex({{15, 16}, {27, 16}, {27, 22}, {15, 22}}, p),  // cargo: two holds
                            Convex({{15, 26}, {27, 26}, {27, 32}, {15, 32}}, p));
    case 2: return Convex({{16, 14}, {26, 14}, {26, 34}, {16, 34}}, p);            // passenger: a long deck
    case 3: return std::hypot(p.x - 21, p.y - 26) - 4.5;                          // tug: a round house
    case 4: return std::min(Convex({{19, 14}, {23, 14}, {23, 34}, {19, 34}}, p),  // law: a cross
                            Convex({{14, 22}, {28, 22}, {28, 26}, {14, 26}}, p));
    case 5: return Convex({{17, 30}, {25, 30}, {25, 36}, {17, 36}}, p);            // tow: a stern block
    case 6: return Convex({{21, 10}, {27, 32}, {21, 32}}, p);                      // sail: a sail
    default: return std::hypot(p.x - 21, p.y - 24) - 2.5;                         // unknown: a dot
  }
}
const RGB kFamily[8] = {{160, 110, 40}, {0, 150, 60}, {20, 90, 220}, {0, 170, 170},
                        {40, 40, 170},  {150, 60, 180}, {245, 245, 245}, {230, 200, 0}};
const char* const kFamilyName[8] = {"dredge", "cargo", "passenger", "tug", "law", "tow", "sail", "unknown"};

void Vessel(Picture* pic, int family, RGB body, double k) {
  const std::vector<P> hull = Scaled(kHull, k);
  pic->Shape([&](P p) { return Convex(hull, p); }, body, kDark, 1.2);
  pic->Shape([&](P p) { return Mark(family, P{p.x / k, p.y / k}) * k; }, kDark, kDark, 0.0);
}

// The bird's-eye boat arrow pointing up, in a 40 x 40 frame.
double Arrow(P p) {
  const double head = Convex({{20, 3}, {33, 20}, {7, 20}}, p);
  const double shaft = Convex({{15, 19}, {25, 19}, {25, 36}, {15, 36}}, p);
  return std::min(head, shaft);
}

bool Flag(const std::string& folder) {
  // The pole and the box's first part: pole at the left (right) edge, the box the upper 37 rows.
  for (int side = 0; side < 2; side++) {
    Picture pic(32, 59);
    const int poleX = side == 0 ? 0 : 29;
    pic.Rect(poleX, 0, poleX + 3, 59, kDark);
    const int bx0 = side == 0 ? 3 : 0, bx1 = side == 0 ? 32 : 29;
    pic.Rect(bx0, 0, bx1, 37, kDark);
    pic.Rect(bx0, 2, bx1, 35, kWhite);
    if (!pic.Write(folder, side == 0 ? "pbox_r" : "pbox_l")) return false;
  }
  for (int side = 0; side < 2; side++) {
    Picture pic(13, 37);
    // A rounded end: a half disc of the box's height.
    const double cx = side == 0 ? 0.0 : 13.0;
    pic.Shape([&](P p) { return std::max(std::hypot(p.x - cx, p.y - 18.5) - 12.5, side == 0 ? -p.x : p.x - 13); },
              kWhite, kDark, 2.0);
    if (!pic.Write(folder, side == 0 ? "pbox_end_r" : "pbox_end_l")) return false;
  }
  Picture middle(5, 37);
  middle.Rect(0, 0, 5, 37, kDark);
  middle.Rect(0, 2, 5, 35, kWhite);
  return middle.Write(folder, "pbox_middle");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  if (!Flag(folder)) return 1;
  const char* const variants[3] = {"", "_grey", "_red"};
  for (int f = 0; f < 8; f++) {
    for (int v = 0; v < 3; v++) {
      const RGB body = v == 0 ? kFamily[f] : v == 1 ? kGrey : kRed;
      Picture big(42, 42);
      Vessel(&big, f, body, 1.0);
      if (!big.Write(folder, std::string("ais_") + kFamilyName[f] + variants[v])) return 1;
      Picture small(24, 24);
      Vessel(&small, f, body, 24.0 / 42.0);
      if (!small.Write(folder, std::string("ais_birds_eye_") + kFamilyName[f] + variants[v])) return 1;
    }
  }
  for (int k = 0; k < 36; k++) {
    const double a = k * 10.0 * M_PI / 180.0;
    Picture pic(40, 40);
    pic.Shape(
        [&](P p) {
          // The sample turned back by the direction onto the upright arrow.
          const double dx = p.x - 20, dy = p.y - 20;
          return Arrow(P{20 + dx * std::cos(a) + dy * std::sin(a), 20 - dx * std::sin(a) + dy * std::cos(a)});
        },
        RGB{40, 200, 60}, kDark, 1.2);
    if (!pic.Write(folder, "birdseyearrow_" + std::to_string(k * 10))) return 1;
  }
  return 0;
}
