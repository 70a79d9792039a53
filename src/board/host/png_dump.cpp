/*
 * Turns 16-bit pixels into a PNG file through libpng's simplified API. PNG_DUMP_bSnap, reached by
 * the verb or by a direct call, copies the scanned-out page into a buffer of its own and passes it
 * to PNG_DUMP_bWriteRgb565, which unpacks it into a tightly packed RGB buffer and writes that.
 */
#include "board/host/png_dump.h"

#include <cstring>
#include <png.h>
#include <vector>

#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "core/service/log_me.h"

namespace {

BOOLEAN s_bVerbSnap(int argc, char* argv[]) {
  if (argc != 2) {
    log_me("host control: snap needs one file name");
    return FALSE;
  }
  return PNG_DUMP_bSnap(argv[1]);
}

}  // namespace

BOOLEAN PNG_DUMP_bWriteRgb565(const char* hostPath, const U16* pixels, U32 width, U32 height, U32 stridePixels) {
  if (hostPath == nullptr || hostPath[0] == '\0' || pixels == nullptr || width == 0 || height == 0 ||
      stridePixels < width) {
    log_me("png dump: nothing to write");
    return FALSE;
  }
  std::vector<U8> rgb(static_cast<size_t>(width) * height * 3);
  U8* out = rgb.data();
  for (U32 row = 0; row < height; row++) {
    // Rows are found by the stride, so padding pixels at the end of a row do not reach the
    // picture.
    const U16* in = pixels + static_cast<size_t>(row) * stridePixels;
    for (U32 column = 0; column < width; column++) {
      // The low bits stay 0 after the shifts: white, 0xFFFF, becomes 248, 252, 248.
      U16 p = in[column];
      *out++ = static_cast<U8>((p >> 11) << 3);
      *out++ = static_cast<U8>(((p >> 5) & 63) << 2);
      *out++ = static_cast<U8>((p & 31) << 3);
    }
  }
  png_image image;
  // libpng expects the structure zeroed and its version set before the write call.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, hostPath, 0, rgb.data(), static_cast<png_int_32>(width * 3), nullptr) == 0) {
    log_me("png dump: cannot write %s: %s", hostPath, image.message);
    png_image_free(&image);
    return FALSE;
  }
  return TRUE;
}

BOOLEAN PNG_DUMP_bSnap(const char* hostPath) {
  std::vector<U16> page(static_cast<size_t>(FB_DEVICE_WIDTH) * FB_DEVICE_PAGE_LINES);
  if (!FB_DEVICE_bCopyScannedPage(page.data())) {
    log_me("png dump: no framebuffer to snap");
    return FALSE;
  }
  return PNG_DUMP_bWriteRgb565(hostPath, page.data(), FB_DEVICE_WIDTH, FB_DEVICE_PAGE_LINES, FB_DEVICE_WIDTH);
}

void PNG_DUMP_vStart(void) { HOSTCTL_vRegisterVerb("snap", s_bVerbSnap); }
