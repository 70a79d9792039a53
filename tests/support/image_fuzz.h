// The bodies of the image toolkit's fuzz targets, shared with the tests that run their seeds.
//
// fuzz_image_read input: byte 0 the kind (0 JPEG, 1 JPEG 2000, 2 TPG, modulo 3); bytes 1-16
// the source and target rectangles (eight little-endian 16-bit words, signed); byte 17 target
// width - 1, byte 18 target height - 1; byte 19 the depth (2 + bit 0); byte 20 the method
// (bit 0); the file from byte 21.
//
// fuzz_tpg_file input: bytes 0-7 a region (four little-endian 16-bit words: left, top,
// width, height), byte 8 the reduction (1 << (byte % 5)), byte 9 a tile column, byte 10 a
// tile row; the TPG file from byte 11.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/types.h"
#include "support/fuzz_seeds.h"

constexpr size_t IMAGE_FUZZ_READ_HEADER = 21;
constexpr size_t IMAGE_FUZZ_TPG_HEADER = 11;

// Each returns normally; a broken promise (a file left open, a result out of range) traps.
void IMAGE_FUZZ_vRead(const U8* data, size_t size);
void IMAGE_FUZZ_vTpg(const U8* data, size_t size);

// The seeds: TPG files of each prefix kind with metadata; baseline, progressive and grey JPEGs;
// the JPEG 2000 seeds of the decoder (read from jp2Folder).
std::vector<FuzzSeed> TEST_ImageReadSeeds(const std::string& jp2Folder);
std::vector<FuzzSeed> TEST_TpgFileSeeds(void);
