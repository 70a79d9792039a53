// One chart view rendered as the detailed render would, from a chart file served as chart id 0
// through tests/support/chart_memory: used by tools/chartrender, the portrayal fuzz target and
// the portrayal tests. The caller installs the memory hooks and serves the chart.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/pl/pl_frame.h"

struct TEST_RenderRequest {
  double lat = 0, lon = 0;
  SINT power = 0;
  SINT width = 1024, height = 600;
  SINT map = -1;             // -1: the first map whose extent holds the centre
  SINT safety = 0;           // whole display units
  PL_DEPTHUNIT units = PL_METERS;
  SINT contour = 255;
  bool night = false, oldEyes = false, international = false;
  double rotate = 0;         // degrees
  PL_CHARTDETAIL detail = PL_DETAILED;
  // mode 3 of plt_SetLayerOnOff when set (null-terminated arrays of lists), else mode 2.
  UCHAR** groupLists = nullptr;
  UCHAR** layerLists = nullptr;
  // Called with each drawn layer's code; may be empty.
  std::function<void(UCHAR)> onLayer;
  // The window's checkpoint (null: none).
  PL_CHECKPOINT_CALLBACK checkpoint = nullptr;
};

struct TEST_RenderResult {
  ERRORCODE result = 0;           // of the layer walk (0x10008110 at its end) or of the set-up
  bool escaped = false;           // a read of the chart escaped
  SINT mapIndex = -1;
  POINT viewLeftBottom{}, viewRightTop{};   // metres
  FLOAT range = 0;
  SINT zoomLevel = 0;
  std::vector<U16> pixels;        // width x height, top row first
};

// The process-wide set-up of the platform: the engine palette from colour-table entry 148, the
// six fonts in slots 0-5 and the symbol and pattern tables.
void TEST_RENDER_vSetupEngine(void);
TEST_RenderResult TEST_RENDER_Render(const TEST_RenderRequest& request);
