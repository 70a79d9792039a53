#include "n2k/views/n2k_art.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

#include "base/types.h"

namespace {

struct RGBA {
  U8 r, g, b, a;
};
constexpr RGBA CLEAR = {0, 0, 0, 0};

// Pixels in image coordinates: x to the right, y up from the bottom row.
typedef std::function<RGBA(int x, int y)> PAINT;

// Storage that lives with the pictures.
std::vector<std::vector<U8>>& s_store32() {
  static std::vector<std::vector<U8>> v;
  return v;
}
std::vector<std::vector<U16>>& s_store16() {
  static std::vector<std::vector<U16>> v;
  return v;
}

// Pixel records only (the turned images need them), or, with bRuns, equal neighbours of a row
// as one pixel record and a run record (the large pictures, mostly transparent).
IMAGE32 s_image32(int w, int h, const PAINT& paint, bool bRuns = false) {
  std::vector<U8> data;
  data.reserve(bRuns ? static_cast<size_t>(h) * 64 : static_cast<size_t>(w) * h * 4);
  auto put = [&](RGBA p) {
    data.push_back(p.r);
    data.push_back(p.g);
    data.push_back(p.b);
    data.push_back(p.a);
  };
  for (int y = 0; y < h; ++y) {
    RGBA last = CLEAR;
    U32 run = 0;
    auto flush = [&] {
      while (run > 0) {
        U32 n = run > 65535 ? 65535 : run;
        data.push_back(0x5A);
        data.push_back(static_cast<U8>(n));
        data.push_back(static_cast<U8>(n >> 8));
        data.push_back(0);
        run -= n;
      }
    };
    for (int x = 0; x < w; ++x) {
      RGBA p = paint(x, y);
      if (p.a == 0) p = CLEAR;  // never a run record
      if (bRuns && x > 0 && p.r == last.r && p.g == last.g && p.b == last.b && p.a == last.a) {
        ++run;
        continue;
      }
      flush();
      put(p);
      last = p;
    }
    flush();
  }
  s_store32().push_back(std::move(data));
  return IMAGE32{s_store32().back().data(), nullptr, w, h, 5};
}

COLOR s_rgb565(RGBA p) {
  COLOR c = static_cast<COLOR>(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
  return c == 0xFFFF ? 0xFFDF : c;  // 0xFFFF is the stream's run escape
}

IMAGE s_image16(int w, int h, const PAINT& paint) {
  std::vector<U16> data(static_cast<size_t>(w) * h);
  size_t k = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) data[k++] = s_rgb565(paint(x, y));
  }
  s_store16().push_back(std::move(data));
  return IMAGE{s_store16().back().data(), nullptr, w, h, 0};
}

double s_dist(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

RGBA s_mix(RGBA a, RGBA b, double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return RGBA{static_cast<U8>(a.r + (b.r - a.r) * t), static_cast<U8>(a.g + (b.g - a.g) * t),
              static_cast<U8>(a.b + (b.b - a.b) * t), static_cast<U8>(a.a + (b.a - a.a) * t)};
}

const RGBA NAVY = {10, 22, 44, 255};
const RGBA DEEP = {4, 10, 22, 255};
const RGBA FACE = {22, 34, 58, 255};
const RGBA RIM = {150, 162, 180, 255};
const RGBA LINE = {70, 90, 120, 255};
const RGBA GREEN = {40, 200, 90, 255};
const RGBA AMBER = {240, 170, 30, 255};
const RGBA RED = {230, 50, 40, 255};
const RGBA WHITE = {240, 240, 240, 255};

// Screen centres (bottom-left coordinates) of the round parts and their outer radius.
struct Circle {
  double cx, cy, r;
};
const Circle kGaugeDials[] = {{342, 468, 128}, {682, 468, 128}, {342, 307, 128}, {682, 307, 128}};
const Circle kGaugeCompass[] = {{342, 145, 125}, {682, 145, 125}};
const Circle kEngDials[] = {{242, 54, 124}, {782, 54, 124}};
const Circle kEngCompass = {512, 122, 140};

// The dials are arcs, not discs: a band that carries the fill and the ticks along the dial's
// sweep, from kDialInner out to the dial's radius, rimmed on its outside and capped at both ends;
// the scale numbers and the value stand in the open middle. The dial rows stand closer than a
// dial is tall (the gauge view's dials 161 rows apart with ticks out to 126; the engine views'
// small dials 54 rows above the screen's bottom edge), so a whole disc would run into the dial
// below or off the screen; the bands keep a wide gap to every other part and stay on the screen.
constexpr double kGaugeDialInner = 110, kEngDialInner = 106;
constexpr double kRimWidth = 3;
// The gauge view's dials turn through 220 degrees over their top, from 20 degrees below the
// horizontal on the left to as far on the right; the engine views' small dials from 15.5
// degrees below.
constexpr double kGaugeOpenBelow = 0.3420201433256687;  // sin 20 degrees
constexpr double kEngOpenBelow = 0.26723837607825685;   // sin 15.5 degrees
// The bands run 2.5 degrees past the sweep at both ends, so the ticks at its ends stand on them.
constexpr double kGaugeBandBelow = 0.3826834323650898;  // sin 22.5 degrees
constexpr double kEngBandBelow = 0.3090169943749474;    // sin 18 degrees

// Inside the sweep of a dial open below: at most dOpenBelow (the sine) below the horizontal
// through its centre, measured along the ray, so a band's ends are radial.
BOOLEAN s_bInSweep(double x, double y, double cx, double cy, double dOpenBelow) {
  const double d = s_dist(x, y, cx, cy);
  return (y - cy >= -d * dOpenBelow) ? TRUE : FALSE;
}

// The band of a dial: its face part, and the part that is rim (outside edge and end caps).
BOOLEAN s_bDialBand(double x, double y, const Circle& c, double inner, double dOpenBelow) {
  const double d = s_dist(x, y, c.cx, c.cy);
  return (d >= inner && d <= c.r && s_bInSweep(x, y, c.cx, c.cy, dOpenBelow)) ? TRUE : FALSE;
}
BOOLEAN s_bDialRim(double x, double y, const Circle& c, double inner, double dOpenBelow) {
  if (!s_bDialBand(x, y, c, inner, dOpenBelow)) return FALSE;
  const double d = s_dist(x, y, c.cx, c.cy);
  if (d > c.r - kRimWidth) return TRUE;
  // The end caps: within kRimWidth of the end ray, measured across it.
  const double cosE = std::sqrt(1.0 - dOpenBelow * dOpenBelow);
  const double across = (y - c.cy) * cosE + std::fabs(x - c.cx) * dOpenBelow;
  return across < kRimWidth ? TRUE : FALSE;
}

RGBA s_background(int, int y) { return s_mix(DEEP, NAVY, y / 600.0); }

// A ring band of a fill image: colour by angle along it, green to amber to red. With
// dOpenBelow above -1 the band keeps to its dial's sweep: it stops that far (the sine of the
// angle, along the ray) below the horizontal through its centre, or with a negative value starts
// that far above it (a tachometer's sweep begins above the horizontal).
PAINT s_ringFill(double cx, double cy, double r0, double r1, double dOpenBelow = -1.0) {
  return [=](int x, int y) {
    double d = s_dist(x, y, cx, cy);
    if (d < r0 || d > r1) return CLEAR;
    if (dOpenBelow > -1.0 && y - cy < -d * dOpenBelow) return CLEAR;
    double t = std::atan2(y - cy, -(x - cx));  // 0 at the left, pi/2 at the top
    double u = (t + 0.6) / 3.6;
    RGBA c = u < 0.5 ? s_mix(GREEN, AMBER, u * 2) : s_mix(AMBER, RED, (u - 0.5) * 2);
    c.a = 230;
    return c;
  };
}

// The engine views' rings around the tachometer centre, from the inside out: the tachometer
// fills up to kTachOuter, the side bars' band, the bezel's rim. Each keeps its own radii, with a
// margin for the one-engine view's tachometer, centred 3 pixels off the bars' centre, so a full
// tachometer and full bars never cover each other or the rim. The rim (about the bars' centre in
// both views) passes inside the bar captions' title and unit at the top corners.
constexpr double kTachOuter = 294, kBarInner = 300, kBarOuter = 316, kBezelInner = 317.5, kBezelOuter = 321;
// The bezel and the lighter face behind the tachometers begin this far above the tachometer
// centre, clear of the titles of windows 2 and 3 at the bezel's ends; the side bars begin 5 rows
// higher.
constexpr double kBezelFloor = 20;
// The tachometers' sweeps begin above the horizontal (sines of 16 and 27 degrees): their fill
// bands begin there too, clear of the unit texts below the ends.
constexpr double kPortFrom = 0.27563735581699916, kStarFrom = 0.45399049973954675;

// The band of an engine view's side bar: an arc band around the tachometer centre.
PAINT s_sideBar(double originX, double cx, double cy) {
  return [=](int x, int y) {
    double sx = originX + x, sy = 305 + y;
    double d = s_dist(sx, sy, cx, cy);
    if (d < kBarInner || d > kBarOuter) return CLEAR;
    RGBA c = s_mix(GREEN, AMBER, y / 236.0);
    c.a = 235;
    return c;
  };
}

// A tachometer needle from the pivot at the bottom row: drawn over its fill band only, from
// the fraction `from` of its length up to dTip pixels from the pivot.
PAINT s_needle(int w, int h, double from, double dTip) {
  return [=](int x, int y) {
    if (y < h * from || y > dTip) return CLEAR;
    double edge = std::fabs(x - (w - 1) / 2.0);
    if (edge > 2.6) return CLEAR;
    return RGBA{235, 60, 40, static_cast<U8>(edge > 1.6 ? 150 : 255)};
  };
}

BOOLEAN s_ring(double x, double y, const Circle& c, double width) {
  double d = s_dist(x, y, c.cx, c.cy);
  return (d >= c.r - width && d <= c.r) ? TRUE : FALSE;
}

// A small triangle hanging from a compass card's rim, pointing down at its numbers: inside the
// card, clear of the dial above (whose unit ends just above the rim).
BOOLEAN s_lubber(double x, double y, const Circle& c) {
  const double rim = c.cy + c.r - 4, tip = rim - 18;
  if (y > rim || y < tip) return FALSE;
  return std::fabs(x - c.cx) <= (y - tip) * 0.45 ? TRUE : FALSE;
}

// The bars' wells and frames: the fill reaches row 531, the top label's text row 538; the frame's
// top line goes above both, below the caption over the bar.
constexpr int kBarWellTop = 544;

N2K_ART s_art;

void s_vGauge(N2K_ART& a) {
  a.TORVA10_G_background = s_image16(1024, 600, [](int x, int y) {
    for (const Circle& c : kGaugeDials)
      if (s_bDialBand(x, y, c, kGaugeDialInner, kGaugeBandBelow)) return FACE;
    for (const Circle& c : kGaugeCompass) if (s_dist(x, y, c.cx, c.cy) <= c.r) return FACE;
    if ((x < 77 || x >= 947) && y >= 152 && y < kBarWellTop) return RGBA{16, 26, 44, 255};
    return s_background(x, y);
  });
  a.TORVA10_G_databox = s_image32(1024, 105, [](int x, int y) {
    static const int seps[] = {171, 340, 512, 683, 855};
    for (int s : seps) if (x == s || x == s + 1) return LINE;
    if (y == 104 || y == 103) return LINE;
    return RGBA{6, 14, 30, 235};
  }, true);
  a.ZZ_TORVA10_gauge_merge = s_image32(1024, 600, [](int x, int y) {
    for (const Circle& c : kGaugeDials)
      if (s_bDialRim(x, y, c, kGaugeDialInner, kGaugeBandBelow)) return RIM;
    for (const Circle& c : kGaugeCompass) {
      if (s_ring(x, y, c, 4)) return RIM;
      if (s_lubber(x, y, c)) return AMBER;
    }
    bool inBarX = (x < 79) || (x >= 945);
    bool barEdge = (x == 78 || x == 77 || x == 945 || x == 946) && y >= 150 && y < kBarWellTop + 2;
    if (barEdge || (inBarX && (y == 150 || y == 151 || y == kBarWellTop || y == kBarWellTop + 1))) return RIM;
    return CLEAR;
  }, true);
  a.TORVA10_G_barfill = s_image32(77, 380, [](int x, int y) {
    if (x < 8 || x > 68) return CLEAR;
    RGBA c = s_mix(GREEN, AMBER, y / 380.0);
    c.a = 230;
    return c;
  }, true);
  a.CVorlo_sgaugefill =
      s_image32(257, 204, s_ringFill(128, 204 - 128, kGaugeDialInner + 2, 128 - kRimWidth, kGaugeOpenBelow), true);
}

void s_vEngine(N2K_ART& a) {
  a.TORVA10_eng_background = s_image16(1024, 600, [](int x, int y) {
    for (const Circle& c : kEngDials)
      if (s_bDialBand(x, y, c, kEngDialInner, kEngBandBelow)) return FACE;
    if (s_dist(x, y, kEngCompass.cx, kEngCompass.cy) <= kEngCompass.r) return FACE;
    double d = s_dist(x, y, 512, 280);
    if (y >= 280 + kBezelFloor && d <= 330) return s_mix(FACE, NAVY, d / 330.0);
    return s_background(x, y);
  });
  auto bezel = [](double tx, double ty, bool twoLamps) {
    return [=](int x, int y) {
      double d = s_dist(x, y, tx, ty);
      if (y >= ty + kBezelFloor && d >= kBezelInner && d <= kBezelOuter) return RIM;
      for (const Circle& c : kEngDials)
        if (s_bDialRim(x, y, c, kEngDialInner, kEngBandBelow)) return RIM;
      if (s_ring(x, y, kEngCompass, 4)) return RIM;
      if (s_lubber(x, y, kEngCompass)) return AMBER;
      // Frames of the lamps.
      auto frame = [&](int lx, int ly) {
        bool inside = x >= lx - 2 && x < lx + 36 && y >= ly - 2 && y < ly + 31;
        bool core = x >= lx && x < lx + 34 && y >= ly && y < ly + 29;
        return inside && !core;
      };
      if (twoLamps ? (frame(465, 365) || frame(526, 365)) : frame(602, 340)) return LINE;
      if (twoLamps) {
        // The two engine speeds stand side by side under one title: a divider between them, and
        // under each the side's own colour, port red and starboard green, as the side lights.
        if ((x == 511 || x == 512) && y >= 300 && y <= 340) return LINE;
        if (y >= 297 && y <= 299 && x >= 414 && x <= 470) return RED;
        if (y >= 297 && y <= 299 && x >= 554 && x <= 610) return GREEN;
      }
      return CLEAR;
    };
  };
  a.TORVA10_2eng_bezel = s_image32(1024, 600, bezel(512, 280, true), true);
  a.TORVA10_1eng_bezel = s_image32(1024, 600, bezel(512, 280, false), true);
  a.CVorlo_eng_portfill = s_image32(636, 319, s_ringFill(318, 1, 252, kTachOuter, -kPortFrom), true);
  a.CVorlo_eng_starfill = s_image32(480, 240, s_ringFill(240, 0, 190, 234, -kStarFrom), true);
  a.CVorlo_eng_1engfill = s_image32(624, 316, s_ringFill(312, 4, 252, kTachOuter, -kPortFrom), true);
  a.CVorlo_ENGgaugefill =
      s_image32(257, 182, s_ringFill(128, 182 - 128, kEngDialInner + 2, 124 - kRimWidth, kEngOpenBelow), true);
  a.CVorlo_eng_Lbgfill = s_image32(210, 236, s_sideBar(116, 512, 280), true);
  a.CVorlo_eng_Rbgfill = s_image32(210, 236, s_sideBar(702, 512, 280), true);
}

void s_vCommon(N2K_ART& a) {
  a.ZZ_CVorlo_D_unitsspacer = s_image32(2, 50, [](int, int) { return RGBA{120, 140, 170, 255}; });
  a.CVorlo_eng_port_Pointer = s_image32(6, 317, s_needle(6, 317, 0.78, kTachOuter));
  a.CVorlo_eng_star_Pointer = s_image32(6, 240, s_needle(6, 240, 0.76, 240));
  a.CVorlo_1eng_Pointer = s_image32(6, 322, s_needle(6, 322, 0.76, kTachOuter));
  a.CVorlo_eng_cel = s_image32(34, 29, [](int x, int y) {
    double dx = x - 16.5, dy = y - 14;
    if (std::fabs(dx) > 15 || std::fabs(dy) > 12) return CLEAR;
    bool mark = std::fabs(dx) < 2.2 && (dy > -3 || (dy < -6 && dy > -10));
    return mark ? RGBA{40, 20, 0, 255} : AMBER;
  });
  a.CVorlo_sgauge_Major_tick = s_image32(10, 10, [](int x, int) {
    return (x >= 4 && x <= 5) ? WHITE : CLEAR;
  });
  a.CVorlo_sgauge_Minor_tick = s_image32(5, 5, [](int x, int) {
    return x == 2 ? RGBA{170, 180, 200, 255} : CLEAR;
  });
  a.CVorlo_compassCOG = s_image32(8, 144, [](int x, int) { return (x == 3 || x == 4) ? AMBER : CLEAR; });
  a.CVorlo_compassHDG = s_image32(8, 144, [](int x, int) { return (x == 3 || x == 4) ? GREEN : CLEAR; });
}

void s_vData(N2K_ART& a) {
  a.TORVA10_D_background = s_image16(1024, 600, [](int x, int y) {
    int top = 599 - y;  // from the top
    if (top == 200 || top == 201 || top == 397 || top == 398 || top == 496) return LINE;
    if (top < 397 && (x == 340 || x == 684)) return LINE;
    if (top >= 397 && (x == 171 || x == 340 || x == 512 || x == 683 || x == 855)) return LINE;
    return s_background(x, y);
  });
}

}  // namespace

const N2K_ART& N2K_ART_Get(N2K_ART_GROUP eGroup) {
  static std::once_flag common, groups[3];
  std::call_once(common, [] { s_vCommon(s_art); });
  switch (eGroup) {
    case N2K_ART_GAUGE: std::call_once(groups[0], [] { s_vGauge(s_art); }); break;
    case N2K_ART_ENGINE: std::call_once(groups[1], [] { s_vEngine(s_art); }); break;
    case N2K_ART_DATA: std::call_once(groups[2], [] { s_vData(s_art); }); break;
    default: break;
  }
  return s_art;
}
