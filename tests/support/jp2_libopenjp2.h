// libopenjp2 (OpenJPEG 2.5) loaded at run time: the benchmarks' reference decoder. It is not a
// part of the unit and the unit never links it.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// True when libopenjp2.so.7 and every function used could be loaded.
bool TEST_JP2_OpjAvailable(void);
// Decodes a whole raw codestream held in memory on the calling thread (no worker threads), as opj_decompress would
// (header, packets, tier 1, wavelet, component transform). False when the library is missing
// or refuses the codestream.
bool TEST_JP2_OpjDecodeCodestream(const std::string& codestream);
// Reads only the main header of a raw codestream held in memory, as opj_read_header does.
bool TEST_JP2_OpjReadHeader(const std::string& codestream);
// Decodes the whole image reduced by reduce resolution levels (opj_set_decoded_resolution_factor)
// with threads as opj_codec_set_threads (0: no worker thread, the caller's thread decodes).
bool TEST_JP2_OpjDecodeReduced(const std::string& codestream, unsigned reduce, int threads = 0);
// Decodes only the area [x0, x1) x [y0, y1) of the reference grid (opj_set_decode_area), reduced
// by reduce levels, with threads as above.
bool TEST_JP2_OpjDecodeArea(const std::string& codestream, unsigned reduce, unsigned x0, unsigned y0, unsigned x1,
                            unsigned y1, int threads = 0);

// One component as the library decodes it: unconverted (no colour conversion of any kind), at
// its own size, samples in raster order.
struct TEST_JP2_OpjComponent {
  U32 width = 0, height = 0, dx = 0, dy = 0, x0 = 0, y0 = 0, prec = 0;
  bool is_signed = false;
  std::vector<S32> samples;
};
// Decodes a whole raw codestream (jp2 false) or JP2 file (true) on the calling thread and
// copies out every component. False when the library is missing or refuses the input; a
// codestream cut short decodes as far as the library takes it.
bool TEST_JP2_OpjDecodeComponents(const std::string& bytes, bool jp2, std::vector<TEST_JP2_OpjComponent>* out);
