// The JPEG 2000 decoder's reading records as plain values, for comparing two readings: per
// precinct its processed flags and header starts, per code-block everything the packet
// headers told of it.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "jp2/jp2_decompress.h"

struct TEST_JP2_PrecinctRecord {
  U32 tile = 0, component = 0, resolution = 0, precinct = 0;
  U32 empty = 0;
  std::vector<U32> processed, header_start;
  bool operator==(const TEST_JP2_PrecinctRecord&) const = default;
};

struct TEST_JP2_BlockRecord {
  U32 tile = 0, component = 0, resolution = 0, precinct = 0, band = 0, block = 0;
  U32 passes_read = 0, lblock = 0, incl_layer = 0, num_bitplanes = 0;
  std::vector<U32> layer_passes, layer_length, layer_position, seg_length;
  bool operator==(const TEST_JP2_BlockRecord&) const = default;
};

struct TEST_JP2_Records {
  std::vector<TEST_JP2_PrecinctRecord> precincts;
  std::vector<TEST_JP2_BlockRecord> blocks;
  bool operator==(const TEST_JP2_Records&) const = default;
};

// The records of every tile that has its arrays. Without positions, header starts and layer
// positions are left out (they differ when packet headers move).
TEST_JP2_Records TEST_JP2_Snapshot(JP2_Decomp_Handle handle, bool positions = true);
// The first difference of two snapshots as text, "" when they are equal.
std::string TEST_JP2_RecordsDiff(const TEST_JP2_Records& a, const TEST_JP2_Records& b);
