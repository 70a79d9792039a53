// Reads the layout of JPEG 2000 codestreams written by others (OpenJPEG's) from their bytes,
// independently of the decoder: the tile-parts, their header segments and PLT packet
// lengths; and rewrites a codestream whose packets carry SOP and EPH markers and PLT lengths
// so that its packet headers move into PPT segments (per tile-part) or into PPM segments of
// the main header (each tile-part's Nppm, then its headers), the segments written with their
// indices out of order.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

// One marker segment: its marker, where the marker stands and the segment length (Lxxx).
struct TEST_JP2_SegmentAt {
  U16 marker = 0;
  U32 offset = 0;
  U32 length = 0;
};

struct TEST_JP2_TilePartLayout {
  U32 offset = 0;       // SOT marker
  U32 tile = 0;         // Isot
  U32 psot = 0;
  U32 body = 0;         // first byte after SOD
  U32 end = 0;          // next SOT, or EOC
  std::vector<TEST_JP2_SegmentAt> segments;  // between SOT and SOD
  std::vector<U32> plt;                    // the packet lengths of its PLT segments, in order
};

struct TEST_JP2_Layout {
  U32 main_end = 0;  // first SOT
  U32 eoc = 0;       // EOC marker
  std::vector<TEST_JP2_SegmentAt> main_segments;
  std::vector<TEST_JP2_TilePartLayout> tile_parts;
};

// The contiguous codestream of a JP2 file (the contents of its jp2c box), or the bytes of a
// raw codestream as they are.
std::string TEST_JP2_CodestreamOf(const std::string& file);
// The layout of a codestream; false with *error when its markers do not add up.
bool TEST_JP2_ReadLayout(const std::string& codestream, TEST_JP2_Layout* layout, std::string* error);

enum class TEST_JP2_Packing { PPT, PPM };
// Moves the packet headers (each with its EPH) out of the packets; the SOP segments stay at
// the bodies. PLT and TLM segments are dropped. false with *error when the packets do not
// add up (every packet must start with SOP and hold an EPH).
bool TEST_JP2_PackHeaders(const std::string& codestream, TEST_JP2_Packing packing, std::string* out,
                          std::string* error);
