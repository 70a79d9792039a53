// Recognisable fakes of the two chart libraries (in the chart area's table of neighbours), and the
// chart source's own layer list filled with records written by the test:
// - a lake-chart library that opens any folder holding "shoalcft", names its card "FAKECARD",
//   has a 256-entry grey palette and renders a checkerboard of indices (answering 13 when the
//   abort callback says so); its object texts and calls are recorded;
// - a vector-tile library that accepts files beginning "WEXF" and reads part, version and build
//   numbers (little-endian U32s) from their next 12 bytes; the rest of the file describes the
//   render items of a draw (TEST_WexParse); a draw fills the bitmap's lower half with
//   TEST_WEX_WATER and its upper half with TEST_WEX_LAND, and a query answers two items of three
//   attributes;
// - the chart-select layer list holding the records a test writes (TEST_vChartLayerList).
#pragma once

#include <string>
#include <vector>

#include "chart/sources/u_chart_generic.h"

constexpr COLOR TEST_WEX_WATER = 0x9EDF;
constexpr COLOR TEST_WEX_LAND = 0xF79E;

// The render items of the vector-tile fake, from a text description, one item per line:
//   style INDEX FAMILY SIZE JUSTIFICATION HOFFSET VOFFSET UPPER OUTLINE BACKGROUND COLOUR
//   point|icon STYLE FLAGS X Y TEXT
//   line STYLE FLAGS X0 Y0 X1 Y1 TEXT
//   sounding STYLE FLAGS X Y DEPTH
//   contour STYLE FLAGS X0 Y0 X1 Y1 DEPTH
// STYLE is an index or "-" for none; FLAGS letters: r the library wants the item, l icon and
// text linked, i an icon (TEST_WexIcon; "icon" lines always have one), o icon offset (2, 3), 0
// no points ("-" for none); TEXT is the rest of the line ("-" none), DEPTH metres. Three styles
// exist before any "style" line: 0 regular step 2 in 0xF800, 1 bold step 5 in 0x001F, 2 family 7
// step 3 in 0x07E0 (all left-justified, no offsets, outline or background); a "style" line
// replaces its index or appends the next one. Unknown or short lines are skipped.
struct TEST_WEX_LISTS {
  std::vector<RavickTextStyle> styles;
  std::vector<RavickRenderItem> items;
  std::vector<std::vector<POINT>> points;
  std::vector<std::string> texts;  // the items' texts (changed in place by upper case)
  std::vector<float> depths;
  std::vector<POINT> offsets;
  std::vector<int> textOf, depthOf, offsetOf;  // per item: index or -1
};
TEST_WEX_LISTS TEST_WexParse(const std::string& description);
// Points the items' pointers at the lists' storage and hands both lists to the instance.
void TEST_WexAttach(TEST_WEX_LISTS& lists, U_CHART_GENERIC_ChartInstance_RBTestChartData* pInstance);
// The fake's icon: 6 x 4 pixels.
ICON* TEST_WexIcon(void);
// The bytes of a fake vector-tile file: "WEXF", part, version, build, then the description.
std::vector<U8> TEST_WexFileBytes(U32 u32Part, U32 u32Version, U32 u32Build, const std::string& description);

struct TEST_CHART_LAYER {
  std::string cacheId;   // at most three characters, as the set-up gives them ("0AA")
  std::string layerId;
  std::string cardPath;  // "/mnt/mmc0" ...
  S32 eCardType = 4;
  U32 u32Grouping = 0;
};

struct TEST_CHART_SOURCE_FAKES {
  // What the fakes saw.
  int instancesCreated = 0, instancesDestroyed = 0, heapsSet = 0, heapsReleased = 0;
  U32 u32LastHeapSize = 0;
  std::string lastInstanceFolder, lastPath;
  double lastRadius = 0, lastScale = 0;
  std::vector<std::string> texts;  // returned by the object-text enumeration, in order
  size_t nextText = 0;
  // The lake-chart render: the library's answer (0 draws the checkerboard) and the card's unit.
  ClError renderAnswer = 0;
  bool bMetric = true;
  int renders = 0;
  ClRenderChartParams lastParams{};
  // The vector-tile fake.
  int wexOpens = 0, wexCloses = 0, wexDraws = 0, wexFrees = 0, wexQueries = 0, wexQueryFrees = 0;
  std::string lastTheme;
  BOOLEAN lastSoundings = FALSE;
  S32 lastQueryPixelsPerMMM = 0;
  int lastQueryRadius = 0;
  std::string queryTitle = "Name";  // the first attribute's title of each query item
};

// Installs every fake (the returned record is the one they use until the next call).
TEST_CHART_SOURCE_FAKES& TEST_vInstallChartSourceFakes(void);

// The chart source's layer list as the set-up leaves it once it has scanned the cards: one record
// per layer (cache id, layer type, the folder of its card, card type and grouping), the groups
// counted, the list loaded. A record's layer is there when "<cardPath>/shoalcft" is. The install
// above leaves the list loaded and empty.
void TEST_vChartLayerList(const std::vector<TEST_CHART_LAYER>& layers);
// Marks the list loaded or not (not: a set-up rebuilding it).
void TEST_vChartLayerListLoaded(bool bLoaded);
// The list empty and not loaded, as at the unit's start.
void TEST_vChartLayerListReset(void);
