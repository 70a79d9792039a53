// Recognisable fakes of the two chart libraries and of the chart-select layer list, installed in
// U_CHART_GENERIC_SEAMS:
// - a lake-chart library that opens any folder holding "shoalcft", names its card "FAKECARD",
//   has a 256-entry grey palette and renders a checkerboard of indices (answering 13 when the
//   abort callback says so); its object texts and calls are recorded;
// - a vector-tile library that accepts files beginning "WEXF" and reads part, version and build
//   numbers (little-endian U32s) from their next 12 bytes;
// - a layer list of records written by the test, and base-map numbers set by the test.
#pragma once

#include <string>
#include <vector>

#include "chart/u_chart_generic.h"

struct TEST_CHART_LAYER {
  std::string cacheId;   // "" : none
  std::string layerId;
  std::string cardPath;  // "/mnt/mmc0" ...
  S32 eCardType = 4;
  U32 u32Grouping = 0;
};

struct TEST_CHART_SOURCE_FAKES {
  std::vector<TEST_CHART_LAYER> layers;
  bool bListLoaded = true;
  U32 u32LakeGroups = 0;
  U32 u32ClosestBase = 0;
  S32 s32ClosestOverlay = -1;
  // Base-map numbers by path ("/mnt/mmc0", "/mnt/mmc1", "/usr/tolvin") and the current part.
  U32 part[3] = {}, version[3] = {}, software[3] = {};
  U32 u32CurrentPart = 0;
  bool bHasRavickData = false;
  // What the fakes saw.
  int instancesCreated = 0, instancesDestroyed = 0, heapsSet = 0, heapsReleased = 0;
  U32 u32LastHeapSize = 0;
  std::string lastInstanceFolder, lastPath;
  double lastRadius = 0, lastScale = 0;
  std::vector<std::string> texts;  // returned by the object-text enumeration, in order
  size_t nextText = 0;
  int updates = 0;
  std::string lastUpdatePath;
};

// Installs every fake (the returned record is the one they use until the next call).
TEST_CHART_SOURCE_FAKES& TEST_vInstallChartSourceFakes(void);
