// chartrender CARD LAT LON POWER OUT.png [--size WxH] [--map M] [--safety D] [--units m|ft|fm]
//             [--contour D] [--night] [--oldeyes] [--int] [--rotate DEG]
//             [--detail standard|user|detailed]
//
// Renders one chart view of a chart file as the detailed render does: the platform's engine
// set-up (palette from colour-table entry 148, its map colours the first 16 entries; the six
// fonts, the symbol and pattern tables);
// the map (M, or the first whose extent holds the centre) zoomed with ch2_CalcMapZoom(POWER,
// W, H) (default 1024 x 600); the screen origin at the centre less half the bitmap at the
// power, snapped down to whole grid units and not clamped to the map; the view's corners and
// range as ch2_CalcMapView forms them; the bitmap cleared to colour-table entry 100; the
// rotation about the centre; every layer on; the portrayal settings of the detailed render
// (units, depth contour 255 or D, safety D, light sectors on, US or INT, seabed textures on,
// day or night, detailed unless told); then pltr_DrawLayer first 1, then 0, until it answers
// other than success. Prints "layer CODE" per drawn layer, then
//
//   view left X bottom Y right X top Y range R zoomlevel Z
//   end 0xHHHHHHHH
//
// and writes OUT.png (8-bit RGB, top row first, channels expanded as the snap verb does). Exit
// 0 at the end of the layers (0x10008110); an engine error or a read escape prints
// "chartrender: CARD: error 0x..." and exits 1; bad arguments exit 2.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/chart_memory.h"
#include "support/chart_render.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: chartrender CARD LAT LON POWER OUT.png [--size WxH] [--map M] [--safety D] [--units m|ft|fm]\n"
               "                   [--contour D] [--night] [--oldeyes] [--int] [--rotate DEG]\n"
               "                   [--detail standard|user|detailed]\n");
  return 2;
}

bool Number(const char* s, double* out) {
  char* end = nullptr;
  *out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

bool Integer(const char* s, long lo, long hi, long* out) {
  char* end = nullptr;
  *out = std::strtol(s, &end, 10);
  return end != s && *end == '\0' && *out >= lo && *out <= hi;
}

bool WritePng(const std::string& path, SINT w, SINT h, const std::vector<U16>& pixels) {
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const U16 p = pixels[i];
    rgb[3 * i] = static_cast<unsigned char>((p >> 11) << 3);
    rgb[3 * i + 1] = static_cast<unsigned char>(((p >> 5) & 63) << 2);
    rgb[3 * i + 2] = static_cast<unsigned char>((p & 31) << 3);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 6) return Usage();
  const std::string card = argv[1];
  TEST_RenderRequest rq;
  long power = 0;
  if (!Number(argv[2], &rq.lat) || !Number(argv[3], &rq.lon) || !Integer(argv[4], -64, 64, &power)) return Usage();
  rq.power = static_cast<SINT>(power);
  const std::string out = argv[5];
  for (int i = 6; i < argc; ++i) {
    const std::string a = argv[i];
    long n = 0;
    if (a == "--size" && i + 1 < argc) {
      unsigned w = 0, h = 0;
      char extra = 0;
      if (std::sscanf(argv[++i], "%ux%u%c", &w, &h, &extra) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192) return Usage();
      rq.width = static_cast<SINT>(w);
      rq.height = static_cast<SINT>(h);
    } else if (a == "--map" && i + 1 < argc) {
      if (!Integer(argv[++i], 0, 255, &n)) return Usage();
      rq.map = static_cast<SINT>(n);
    } else if (a == "--safety" && i + 1 < argc) {
      if (!Integer(argv[++i], 0, 255, &n)) return Usage();
      rq.safety = static_cast<SINT>(n);
    } else if (a == "--contour" && i + 1 < argc) {
      if (!Integer(argv[++i], 0, 255, &n)) return Usage();
      rq.contour = static_cast<SINT>(n);
    } else if (a == "--units" && i + 1 < argc) {
      const std::string u = argv[++i];
      if (u == "m") rq.units = PL_METERS;
      else if (u == "ft") rq.units = PL_FEET;
      else if (u == "fm") rq.units = PL_FATHOMS;
      else return Usage();
    } else if (a == "--detail" && i + 1 < argc) {
      const std::string d = argv[++i];
      if (d == "standard") rq.detail = PL_STANDARD;
      else if (d == "user") rq.detail = PL_USER;
      else if (d == "detailed") rq.detail = PL_DETAILED;
      else return Usage();
    } else if (a == "--rotate" && i + 1 < argc) {
      if (!Number(argv[++i], &rq.rotate)) return Usage();
    } else if (a == "--night") {
      rq.night = true;
    } else if (a == "--oldeyes") {
      rq.oldEyes = true;
    } else if (a == "--int") {
      rq.international = true;
    } else {
      return Usage();
    }
  }
  std::ifstream in(card, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "chartrender: %s: cannot read\n", card.c_str());
    return 1;
  }
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TEST_CHART_vInstall();
  TEST_CHART_vSetChart(0, std::move(bytes));
  TEST_RENDER_vSetupEngine();
  rq.onLayer = [](UCHAR code) { std::printf("layer %u\n", code); };
  const TEST_RenderResult r = TEST_RENDER_Render(rq);
  if (r.mapIndex >= 0 && !r.escaped) {
    std::printf("view left %d bottom %d right %d top %d range %g zoomlevel %d\n", r.viewLeftBottom.x, r.viewLeftBottom.y,
                r.viewRightTop.x, r.viewRightTop.y, r.range, r.zoomLevel);
  }
  std::printf("end 0x%08X\n", r.result);
  std::fflush(stdout);
  if (r.escaped || r.result != CH2_NO_MORE_LAYERS) {
    std::fprintf(stderr, "chartrender: %s: error 0x%X\n", card.c_str(), r.result);
    return 1;
  }
  if (!WritePng(out, rq.width, rq.height, r.pixels)) {
    std::fprintf(stderr, "chartrender: %s: cannot write\n", out.c_str());
    return 1;
  }
  return 0;
}
