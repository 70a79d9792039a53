// Image fixtures for the image toolkit's tests: seeded RGB pictures, JPEG files written and
// decoded by libjpeg itself (the reference decode uses the fast integer DCT), PPM/PGM files,
// and file helpers.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// A w x h picture of R, G, B bytes: gradients, hard edges and noise from the seed.
std::vector<U8> TEST_IMG_Rgb(U32 w, U32 h, U32 seed);
// The grey values of a w x h picture.
std::vector<U8> TEST_IMG_Grey(U32 w, U32 h, U32 seed);

struct TEST_IMG_JPEG {
  int quality = 90;
  bool progressive = false;
};
// A JPEG stream of pixels (components 1 or 3) compressed by libjpeg.
std::vector<U8> TEST_IMG_Jpeg(const std::vector<U8>& pixels, U32 w, U32 h, int components,
                              const TEST_IMG_JPEG& options = {});
// libjpeg's own decode of a stream into RGB with the fast integer DCT, fancy upsampling and
// block smoothing on; empty when libjpeg fails.
std::vector<U8> TEST_IMG_DecodeFast(const std::vector<U8>& jpeg, U32* w, U32* h);

// The RGB565 word of each RGB pixel.
std::vector<U16> TEST_IMG_To565(const std::vector<U8>& rgb);

// Files.
bool TEST_IMG_Write(const std::string& path, const std::vector<U8>& bytes);
std::vector<U8> TEST_IMG_Read(const std::string& path);
// Writes bytes at a unit path of the board folder (its folders made); false on failure.
bool TEST_IMG_Put(const std::string& unitPath, const std::vector<U8>& bytes);
// The host path of a unit path.
std::string TEST_IMG_Host(const std::string& unitPath);
