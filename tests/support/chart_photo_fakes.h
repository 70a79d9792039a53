// Doubles for the aerial photo overlay and the perspective view: aerial-photo files written
// from a list of photos, an image reader that fills each target rectangle with a colour made
// from the file name and records both rectangles, a rotation that copies the centre of the
// square, and a 3D tile list; and a chart with its aerial-photo file open in the chart cache.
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
  std::vector<TEST_PHOTO_READ> reads;
  S32 nRotations = 0;
  double dAngle = 0;
  std::vector<CHART_3D_TILE_BOX> tiles;
};
// Installs the doubles (fresh records) and returns them.
TEST_PHOTO_FAKES& TEST_PHOTO_vInstall(void);
void TEST_PHOTO_vUninstall(void);

// The chart id of the aerial-photo file TEST_PHOTO_nOpenPhotoFile opens; the chart reader's hooks
// serve its photo list (TEST_CHART_vSetChart).
constexpr S32 TEST_PHOTO_AP_CHART_ID = 1;
// Opens in the chart cache (its files closed first) a chart file of card slot 0 as chart id 0
// and, with bPhotos, its aerial-photo file beside it ("PHOTOS.NV2", "PHOTOS.AP" in
// VENDOR/CHARTS, written for the purpose), linked as the chart set-up links them. Returns the
// photo file the cache gives chart 0: TEST_PHOTO_AP_CHART_ID, or -1 without bPhotos.
S32 TEST_PHOTO_nOpenPhotoFile(bool bPhotos = true);
