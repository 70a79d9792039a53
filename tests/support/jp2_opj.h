// OpenJPEG as the JPEG 2000 decoder's oracle: compresses seeded images with opj_compress
// (once per build, cached in the fixture folder under a hash of image and options), reads
// opj_dump's account of a file and runs opj_decompress. The option matrix names the files
// every oracle test runs over.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "support/jp2_images.h"

// One compressed fixture: an image, opj_compress options and the output kind.
struct TEST_JP2_Case {
  std::string name;
  TEST_JP2_ImageSpec image;
  std::vector<std::string> options;
  std::string extension;  // "j2k" or "jp2"
};

// The option matrix: tiles, the five progressions, the mode switches, SOP/EPH, 1 to 6
// resolutions, the 9-7 wavelet, tile-part divisions, precincts, code-block sizes, layers,
// sub-sampling, 1/3/4 components, 8/12/16 bits, signed samples, offsets, TLM, PLT, ROI,
// guard bits, a comment, in .j2k and .jp2.
std::vector<TEST_JP2_Case> TEST_JP2_Matrix(void);

// The files of the tier-1 tests, all without wavelet levels (-n 1) on the reversible path:
// code-block styles alone and in pairs, code-block sizes, 8-, 12- and 16-bit and signed
// samples, 3 and 4 components without the colour transform, 2 to 4 layers ending in a
// lossless one, a region of interest, tiles and a code-block of height 5.
std::vector<TEST_JP2_Case> TEST_JP2_Tier1Matrix(void);

// Folder of the compressed fixtures ("TOLVIN_JP2_FIXTURES", else a folder under /tmp).
std::string TEST_JP2_FixtureFolder(void);
// Absolute path of an OpenJPEG tool ("TOLVIN_OPJ_COMPRESS" and so on, else found on PATH).
std::string TEST_JP2_Tool(const std::string& name);

// The compressed file of a case (made when missing); "" with *error on failure.
std::string TEST_JP2_Compress(const TEST_JP2_Case& c, std::string* error);
// The bytes of a file ("" when it cannot be read).
std::string TEST_JP2_ReadFile(const std::string& path);
// Writes bytes into a file; false on failure.
bool TEST_JP2_WriteFile(const std::string& path, const std::string& bytes);

// What opj_dump tells of a file.
struct TEST_JP2_Dump {
  struct Component {
    U32 dx = 0, dy = 0, prec = 0, sgnd = 0;
  };
  struct TileComponent {
    U32 csty = 0, numresolutions = 0, cblkw = 0, cblkh = 0, cblksty = 0, qmfbid = 0, qntsty = 0, numgbits = 0,
        roishift = 0;
    std::vector<std::pair<U32, U32>> precincts;  // (w, h) exponents per resolution
    std::vector<std::pair<U32, U32>> stepsizes;  // (m, e) per band
  };
  struct Marker {
    U32 type = 0, pos = 0, len = 0;
  };
  U32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<Component> components;
  U32 tx0 = 0, ty0 = 0, tdx = 0, tdy = 0, tw = 0, th = 0;
  U32 csty = 0, prg = 0, numlayers = 0, mct = 0;
  std::vector<TileComponent> tile_components;
  U32 main_header_start = 0, main_header_end = 0;
  std::vector<Marker> markers;
};
// Runs opj_dump on path; false with *error when it fails or its output cannot be read.
bool TEST_JP2_OpjDump(const std::string& path, TEST_JP2_Dump* dump, std::string* error);

// Runs opj_decompress on input into output (its format from the extension; PGX output comes
// as one file OUT_<n>.pgx per component) with extra options; false with *error on failure.
bool TEST_JP2_OpjDecompress(const std::string& input, const std::string& output,
                            const std::vector<std::string>& options, std::string* error);

// One PGX file as opj_decompress writes it: "PG ML [+|-] depth width height" and a line feed,
// then width x height samples big-endian in 1, 2 or 4 bytes by depth, signed ones in two's
// complement.
struct TEST_JP2_Pgx {
  U32 depth = 0, width = 0, height = 0;
  bool is_signed = false;
  std::vector<S32> samples;
};
// Reads a PGX file; false with *error when it cannot be read or is malformed.
bool TEST_JP2_ReadPgx(const std::string& path, TEST_JP2_Pgx* pgx, std::string* error);
