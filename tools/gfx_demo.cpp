// gfx_demo [--text] --out FILE.png: draws every raster primitive (or, with --text, the text
// specimen sheet) into a full-screen frame on a display
// page of the host framebuffer, shows it with H_DISPLAY_vDisplayBitmap and writes the
// scanned-out page with the PNG dump of the "snap" verb. With TOLVIN_WINDOW=1 the window
// shows the same picture until it is closed.
//
// The frame: lines into every octant (left), thick, dashed and blended lines (middle), plain,
// rounded and blended boxes (right), and swatches of all 256 colour-table entries (bottom,
// 32 columns by 8 rows, entry 0 bottom left, rows upwards).
//
// The text sheet: every mapped byte of font sets 1 and 2 (rows of 32 bytes from 0x20), one
// line each of Japanese, Korean and Chinese in 16-bit text, sizes 9 to 76, and a rotated
// text at 0, 30 and 90 degrees. It exits with status 4 when a mapped byte has no glyph.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "board/devices/h_display.h"
#include "board/host/fb_device.h"
#include "board/host/png_dump.h"
#include "board/host/screen_window.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_bmp.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_line.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/g_truetype_rotated.h"
#include "gfx/text/u_codepage.h"

namespace {

std::atomic<bool> s_bClosed{false};

void s_vWindowClosed(void) { s_bClosed.store(true); }

COLOR s_color(U32 index) { return gCOLOR_pcolColorTable[index & 255u]; }

void s_vLine(BITMAP* b, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
  POINT p{x0, y0}, q{x1, y1};
  G_LINE_vDraw(b, c, &p, &q);
}

// Left: 48 lines from one centre to a circle, covering all eight octants, and the axes.
void s_vOctants(BITMAP* b) {
  POINT frame{4, 140};
  G_BOX_vDraw(b, 0xFFFF, &frame, 300, 456);
  const S32 cx = 154, cy = 368;
  for (int i = 0; i < 48; i++) {
    double angle = i * 2.0 * M_PI / 48.0;
    S32 x = cx + static_cast<S32>(std::lround(140.0 * std::cos(angle)));
    S32 y = cy + static_cast<S32>(std::lround(140.0 * std::sin(angle)));
    s_vLine(b, s_color(48 + (i % 12)), cx, cy, x, y);
  }
  // Short lines of every slope class near the bottom of the panel.
  for (int k = 0; k < 8; k++) {
    S32 x = 20 + k * 35;
    s_vLine(b, 0xFFE0, x, 160, x + 30, 160 + k * 4);
    s_vLine(b, 0x07FF, x, 200, x + k * 4, 230);
  }
}

// Middle: thick lines, dashed lines and blended lines over stripes.
void s_vLines(BITMAP* b) {
  POINT frame{310, 140};
  G_BOX_vDraw(b, 0xFFFF, &frame, 340, 456);
  for (int t = 1; t <= 8; t++) {
    POINT p{320, 580 - t * 14}, q{470, 580 - t * 14};
    G_LINE_vDrawThick(b, s_color(35 + t), &p, &q, static_cast<U8>(t));
    // Steep lines, widened across in x, and shallow ones, widened in y.
    POINT d{476 + (t - 1) * 20, 470}, e{500 + (t - 1) * 20, 580};
    G_LINE_vDrawThick(b, s_color(48 + t), &d, &e, static_cast<U8>(t));
  }
  const PATTERN patterns[] = {0xFFFF, 0xF0F0, 0xFF00, 0xCCCC, 0xAAAA, 0xE4E4};
  for (int i = 0; i < 6; i++) {
    POINT p{320, 440 - i * 8}, q{640, 440 - i * 8};
    G_LINE_vDrawPatterned(b, 0xFFFF, &p, &q, patterns[i]);
    POINT v{330 + i * 10, 380}, w{330 + i * 10, 300};
    G_LINE_vDrawPatterned(b, 0xFFE0, &v, &w, patterns[i]);
  }
  // Stripes, then blended horizontal and vertical lines over them.
  for (int i = 0; i < 12; i++) {
    POINT at{400 + i * 20, 160};
    G_BOX_vDrawFilled(b, (i & 1) ? 0x001F : 0xF800, &at, 20, 220);
  }
  const U8 alphas[] = {0, 64, 128, 192, 255};
  for (int i = 0; i < 5; i++) {
    for (int row = 0; row < 6; row++) {
      POINT p{400, 360 - i * 40 - row}, q{639, 360 - i * 40 - row};
      G_LINE_vDrawAlpha(b, 0xFFFF, &p, &q, alphas[i]);
    }
    POINT v{420 + i * 45, 165}, w{420 + i * 45, 375};
    G_LINE_vDrawAlpha(b, 0x07E0, &v, &w, alphas[i]);
  }
}

// Right: plain, rounded and blended boxes.
void s_vBoxes(BITMAP* b) {
  POINT frame{656, 140};
  G_BOX_vDraw(b, 0xFFFF, &frame, 364, 456);
  for (int i = 0; i < 5; i++) {
    POINT at{670 + i * 68, 520};
    G_BOX_vDraw(b, 0xFFFF, &at, 60, 60);
    POINT in{674 + i * 68, 524};
    G_BOX_vDrawFilled(b, s_color(49 + i), &in, 52, 52);
  }
  for (int i = 0; i < 5; i++) {
    U32 radius = 2 + 2 * static_cast<U32>(i);
    POINT at{670 + i * 68, 440};
    G_BOX_vDrawRounded(b, 0xFFE0, &at, 60, 66, radius);
    POINT fill{670 + i * 68, 360};
    G_BOX_vDrawRoundedFilled(b, s_color(56 + i), &fill, 60, 66, radius);
  }
  // A checker board under the blended boxes.
  for (int y = 0; y < 10; y++) {
    for (int x = 0; x < 17; x++) {
      POINT at{668 + x * 20, 150 + y * 20};
      G_BOX_vDrawFilled(b, ((x + y) & 1) ? 0xFFFF : 0x0000, &at, 20, 20);
    }
  }
  const U8 alphas[] = {32, 96, 160, 224};
  for (int i = 0; i < 4; i++) {
    POINT a{676 + i * 84, 280};
    G_BOX_vDrawFilledAlpha(b, 0xF800, &a, 70, 60, alphas[i]);
    POINT r{676 + i * 84, 210};
    G_BOX_vDrawRoundedFilledAlpha(b, 0x001F, &r, 70, 60, 10, alphas[i]);
    POINT o{680 + i * 84, 160};
    G_BOX_vDrawAlpha(b, 0x07E0, &o, 60, 40, alphas[i]);
    POINT ro{686 + i * 84, 166};
    G_BOX_vDrawRoundedAlpha(b, 0xFFE0, &ro, 48, 28, 6, alphas[i]);
  }
}

// Bottom: the 256 entries of the colour table.
void s_vSwatches(BITMAP* b) {
  for (U32 i = 0; i < 256; i++) {
    POINT at{static_cast<PIXEL>((i % 32) * 32), static_cast<PIXEL>((i / 32) * 16)};
    G_BOX_vDrawFilled(b, s_color(i), &at, 32, 16);
  }
}

bool s_bSixteenBit = false;
BOOLEAN s_bLanguageQuery(void) { return s_bSixteenBit ? TRUE : FALSE; }

// Draws the mapped bytes of one font set in rows of 32 from the top; counts bytes without a
// glyph.
int s_nCharacterSet(BITMAP* b, int nSet, S32 top) {
  G_TRUETYPE_vSelectFontSet(nSet);
  int missing = 0;
  S32 y = top;
  for (int row = 0x20; row < 0x100; row += 32) {
    S32 x = 10;
    for (int byte = row; byte < row + 32; byte++) {
      UCHAR16 unicode = 0;
      char text[2] = {static_cast<char>(byte), 0};
      if (U_CODEPAGE_bToUnicode(nSet == 0 ? 0 : 1, static_cast<U8>(byte), &unicode) && byte != 0x20 && unicode != 0xA0) {
        if (G_TRUETYPE_u32GlyphIndex(text, myriad_pro_bold_size17_font_def_ptr) == 0) missing++;
        POINT at{x, y};
        G_TRUETYPE_M_vPut(b, text, &at, 0xFFFF, myriad_pro_bold_size17_font_def_ptr);
      }
      x += 15;
    }
    y -= 20;
  }
  return missing;
}

// The text specimen sheet; returns the number of mapped bytes without a glyph.
int s_nTextSheet(BITMAP* b) {
  G_TRUETYPE_vSetUnicodeLanguageQuery(s_bLanguageQuery);
  if (!G_TRUETYPE_bInit()) return -1;
  int missing = s_nCharacterSet(b, 0, 580) + s_nCharacterSet(b, 1, 420);
  // 16-bit texts (big-endian units, two zero bytes at the end): Japanese, Korean, Chinese.
  static const char japanese[] = "\x30\x53\x30\x93\x30\x6B\x30\x61\x30\x6F\x00\x00";
  static const char korean[] = "\xC5\x48\xB1\x55\xD5\x58\xC1\x38\xC6\x94\x00\x00";
  static const char chinese[] = "\x4F\x60\x59\x7D\x4E\x16\x75\x4C\x00\x00";
  s_bSixteenBit = true;
  S32 y = 250;
  for (const char* text : {japanese, korean, chinese}) {
    POINT at{10, y};
    G_TRUETYPE_vPut(b, text, &at, 0xFFE0, 24, 1);
    y -= 34;
  }
  s_bSixteenBit = false;
  // Sizes 9 to 76.
  S32 x = 330;
  for (U32 size : {9u, 12u, 17u, 24u, 32u, 44u, 60u, 76u}) {
    POINT at{x, 120};
    G_TRUETYPE_vPut(b, "Hg", &at, 0x07FF, size, size % 2 == 0 ? 1 : 2);
    x += static_cast<S32>(G_TRUETYPE_u32GetWidth("Hg", size, size % 2 == 0 ? 1 : 2)) + 12;
  }
  // Rotated text.
  // The anchor is the screen point the text's start turns about; angles in radians.
  S32 cx = 620;
  for (double degrees : {0.0, 30.0, 90.0}) {
    POINT anchor{cx, 250}, centre{0, 0};
    G_TRUETYPE_vPutRotated(b, "Rotated", &anchor, &centre, degrees * M_PI / 180.0, 0xF81F, 20, 2);
    cx += 130;
  }
  return missing;
}

}  // namespace

int main(int argc, char* argv[]) {
  const char* out = nullptr;
  bool bText = false;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (strcmp(argv[i], "--text") == 0) {
      bText = true;
    } else {
      out = nullptr;
      break;
    }
  }
  if (out == nullptr) {
    fprintf(stderr, "usage: gfx_demo [--text] --out FILE.png\n");
    return 1;
  }
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  FB_DEVICE_vStart();
  SCREEN_WINDOW_vSetCloseHandler(s_vWindowClosed);
  SCREEN_WINDOW_vStart();

  H_DISPLAY_vInitScreen(0);
  U32* page = H_DISPLAY_pu32GetDisplayBuffer();
  if (page == nullptr) {
    fprintf(stderr, "gfx_demo: no display page (is the framebuffer switched off?)\n");
    return 2;
  }
  BITMAP* frame = G_BUFFERS_pCreateFullScreenBitmapHeader();
  frame->pBuffer = page;
  G_BMP_vSet(frame, 0x2104);
  int missing = 0;
  if (bText) {
    missing = s_nTextSheet(frame);
    if (missing < 0) {
      fprintf(stderr, "gfx_demo: the fonts could not be set up\n");
      return 2;
    }
  } else {
    s_vOctants(frame);
    s_vLines(frame);
    s_vBoxes(frame);
    s_vSwatches(frame);
  }
  H_DISPLAY_vDisplayBitmap(frame);
  G_BUFFERS_vFreeFullScreenBitmapHeader(frame);

  if (!PNG_DUMP_bSnap(out)) return 3;
  if (missing > 0) {
    fprintf(stderr, "gfx_demo: %d mapped bytes have no glyph\n", missing);
    return 4;
  }
  printf("gfx_demo: page %u on display, written to %s\n", static_cast<unsigned>(FB_DEVICE_u32ScannedPage()), out);
  fflush(stdout);
  if (SCREEN_WINDOW_bIsOpen()) {
    printf("gfx_demo: close the window to end\n");
    fflush(stdout);
    while (!s_bClosed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}
