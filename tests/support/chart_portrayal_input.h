// The input layout of fuzz_chart_portrayal, shared with its seed generator: a control header,
// then the bytes of a chart file.
//
//   byte 0  zoom power (low 5 bits)
//   byte 1  rotation in 256ths of a turn
//   byte 2  bits 0-1 detail (0 standard, 1 detailed, 2 user, 3 detailed), bit 2 night, bit 3 old
//           eyes, bit 4 INT, bit 5 configure with the lists below (mode 3), bits 6-7 units
//           (0 metres, 1 feet, 2 fathoms, 3 metres)
//   byte 3  safety depth in display units
//   byte 4  G, the number of group bytes (at most 15)
//   byte 5  L, the number of layer codes (at most 15)
//   G group bytes, then L layer codes, then the chart file.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"
#include "engine/engine_types.h"

struct TEST_PortrayalControl {
  U8 power = 14;
  U8 rotation = 0;
  U8 flags = 1;
  U8 safety = 0;
  std::vector<U8> groups;
  std::vector<U8> layers;
};

constexpr size_t TEST_PORTRAYAL_HEADER = 6;
constexpr size_t TEST_PORTRAYAL_MAX_LIST = 15;

// The input bytes of a control and a chart file.
std::string TEST_PortrayalInput(const TEST_PortrayalControl& control, const std::vector<U8>& chart);

struct TEST_PortrayalRun {
  std::vector<ERRORCODE> results;   // of each map rendered
  size_t drawn = 0;                 // pixels that differ from the background, over all maps
};

// Runs an input as fuzz_chart_portrayal does: serves the chart as chart id 0 (the memory hooks
// and the engine set-up must be in place) and renders every layer of every map (at most 8) into a
// 256 x 192 bitmap centred on the map. Read escapes are caught.
TEST_PortrayalRun TEST_RunPortrayalInput(const U8* data, size_t size);
