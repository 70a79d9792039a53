// Reads a PNG file back for the tests: 8-bit RGB rows, top first, through libpng.
#pragma once

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/types.h"

namespace raster {

struct RgbImage {
  U32 width = 0;
  U32 height = 0;
  U32 format = 0;
  std::vector<U8> rgb;  // width x height x 3
};

// FALSE-like empty image when the file is no PNG.
inline RgbImage ReadPng(const std::string& path) {
  RgbImage out;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  out.format = image.format;
  image.format = PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) out.rgb.clear();
  return out;
}

// The snapshot writer's expansion of one RGB565 pixel.
inline void Expand(U16 p, U8* rgb) {
  rgb[0] = static_cast<U8>((p >> 11) << 3);
  rgb[1] = static_cast<U8>(((p >> 5) & 63) << 2);
  rgb[2] = static_cast<U8>((p & 31) << 3);
}

}  // namespace raster
