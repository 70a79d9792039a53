// Doubles for the aerial photo overlay and the perspective view: aerial-photo files written
// from a list of photos, an image reader that fills each target rectangle with a colour made
// from the file name and records both rectangles, a rotation that copies the centre of the
// square, the photo file of a chart and the composition of photo paths, and a 3D tile list.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "chart/render/t_chart_photos.h"

struct TEST_PHOTO {
  S32 left, bottom, right, top;  // Mercator metres
  U32 resX, resY;                // pixels
  S32 upper, lower;              // zoom levels
  std::string name;
};
// An aerial-photo file: the mark, a 130-byte aerial chart header, the list record and the photos.
std::vector<U8> TEST_PhotoFile(const std::vector<TEST_PHOTO>& photos);

// The colour the reader fills a photo with (never 0).
COLOR TEST_PhotoColour(const std::string& name);

struct TEST_PHOTO_READ {
  std::string path;
  IIT_RECT source, target;
  S32 targetWidth, targetHeight;
};
struct TEST_PHOTO_FAKES {
  S32 nApChartId = 5;                   // the photo file of every chart (-1 none)
  std::set<std::string> unnamed;        // photos whose path does not compose
  std::vector<TEST_PHOTO_READ> reads;
  S32 nRotations = 0;
  double dAngle = 0;
  std::vector<CHART_3D_TILE_BOX> tiles;
};
// Installs the doubles (fresh records) and returns them.
TEST_PHOTO_FAKES& TEST_PHOTO_vInstall(void);
void TEST_PHOTO_vUninstall(void);
