// The live chart's raster blits on untrusted descriptors and rasters (fuzz_nav_smx_blit and its
// seeds).
//
// Input: 28 control bytes, little-endian: flags (bit 0: bottom type, else depth), the rotation
// (S16, 1/8192 rad), the clip rectangle x, y, w, h (S16 each), the frame min x, max x, min y,
// max y (S16 each), the centre u, v (S16 each, quarter cells), the scale (byte k: (k + 1) / 64
// cells per pixel), the transparent index (S8), the count of valid colours (S8), the bottom-type
// transparency (U16); then 128 palette bytes (32 x R G B A; zeros after a shorter input); then a
// U32 offset into the raster and the bytes written into it from there (wrapping). The blit runs
// into a 1024 x 600 bitmap of exactly its size; rasters are exactly 1600 x 1600 or 1024 x 1024.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/fuzz_seeds.h"

constexpr size_t NAV_SMX_BLIT_FUZZ_CONTROL = 28;

void NAV_SMX_BLIT_FUZZ_vRun(const uint8_t* data, size_t size);
// Depth and bottom type, rotated and not, enlarged and reduced, frames and clips beyond the
// raster and the screen, indexes past the palette.
std::vector<FuzzSeed> NAV_SMX_BLIT_FUZZ_Seeds(void);
