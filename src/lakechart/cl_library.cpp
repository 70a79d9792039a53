// The Cl interface: the card instance and the render that ties the library together.
#include "lakechart/cl_library.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/service/log_me.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_compose.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/follow/cl_vectro.h"

// Renders the chart of a card folder into a caller's palette-index bitmap. ClCreateInstance takes
// the instance from the lake-chart heap, so ClSetHeap must come first, and opens the card.
// ClRenderChart converts the position to the card's UTM plane, composes a square work image or
// reuses the kept one, copies it rotated into the output and runs the label pass on that copy. The
// origin, scale and settings left in the instance decide the next reuse, and ClCalcPixelCoord
// needs the kept image to be valid. The flags and s_info are shared by all instances.
int g_bIsClChartRenderCalled = 0;
int g_bIsRenderingChart = 0;
int g_bIsRotatingAndCopyingChart = 0;
int g_bIsTextImagesInitCalled = 0;
int g_bIsChartPostProcessing = 0;

namespace {

constexpr int MAX_OUTPUT_SIDE = 4096;
CL_RENDER_INFO s_info{0, -1, 0};

// A null or empty root gives a path relative to the working directory. A separator is added only
// when the root does not end in one, and snprintf cuts a result that exceeds the field.
void setPath(cl_instance_tag* in, const char* root) {
  if (root == nullptr || root[0] == '\0') {
    std::snprintf(in->path, sizeof in->path, "Shoalcft/");
    return;
  }
  const size_t n = std::strlen(root);
  const bool sep = root[n - 1] == '/' || root[n - 1] == '\\';
  std::snprintf(in->path, sizeof in->path, "%s%sShoalcft/", root, sep ? "" : "/");
}

// The instance goes last because the work bitmap's record lies inside it.
void release(cl_instance_tag* in) {
  QSVToYvClose();
  BmDestroy(&in->work);
  cl_free(in);
}

// The UTM point (easting, northing) of a latitude/longitude in the card's zone and hemisphere.
DPOINT toUtm(double lat, double lon) {
  // The point goes in as longitude and latitude and is converted in place to easting and northing.
  DPOINT p{lon, lat};
  ConvertLatLontoUTM(&p, UTMZone, nullptr, QsvYv_lGetUtmZoneHemisphere());
  return p;
}

}  // namespace

// The slope of a line between points 0.17 degrees west and east gives the angle between grid and
// true directions. With a convergence of 2, north up gives -2 and so 358, and heading 1 gives 359.
// A single correction by 360 is enough for headings from 0 to 360; a result of exactly 360 is
// kept.
int ClRenderRotation(double lat, double lon, int northUp, int heading) {
  const DPOINT west = toUtm(lat, lon - 0.17), east = toUtm(lat, lon + 0.17);
  const float conv = static_cast<float>(std::atan((east.y - west.y) / (east.x - west.x)) * 57.29564553093965);
  const int c = ININT(conv);
  int rotation = northUp != 0 ? -c : heading - c;
  if (rotation > 360) rotation -= 360;
  if (rotation < 0) rotation += 360;
  return rotation;
}

ClInstance ClCreateInstance(const char* pcFolder, U32) {
  auto* in = static_cast<cl_instance_tag*>(cl_trymalloc(sizeof(cl_instance_tag)));
  if (in == nullptr) return nullptr;
  // Zeroing leaves valid at 0, so the first render cannot take the reuse path.
  std::memset(in, 0, sizeof *in);
  setPath(in, pcFolder);
  char name[13];
  in->zone = QSVToYvInit(in->path, name);
  if (in->zone == 0) {
    log_me("lake chart: no card in %s", in->path);
    release(in);
    return nullptr;
  }
  return in;
}

ClError ClCreatePath(ClInstance instance, const char* pcFolder, U32) {
  if (instance == nullptr) return clError_ChartFileIo;
  // The kept image shows the previous card and must not be reused for the new one.
  instance->valid = 0;
  setPath(instance, pcFolder);
  char name[13];
  instance->zone = QSVToYvInit(instance->path, name);
  if (instance->zone == 0) {
    // The caller keeps its handle: the instance stays, without a card, until it is destroyed.
    QSVToYvClose();
    return clError_ChartFileIo;
  }
  return clError_Success;
}

void ClDestroyInstance(ClInstance instance) {
  if (instance == nullptr) return;
  TextImagesDestroy(&instance->text);
  release(instance);
}

int ClChartCardName(const char* pcFolder, char* pcName, int nLength) {
  // The local instance only holds the path that setPath builds, so the name can be read without
  // creating an instance.
  cl_instance_tag probe{};
  setPath(&probe, pcFolder);
  return QSVGetCardName(probe.path, pcName, nLength);
}

BOOLEAN IsSoundmeshMetric(void) { return isMetricEncoded != 0 ? TRUE : FALSE; }

ClError ClGetChartPalette(ClInstance instance, ClPalette** ppPalette) {
  // The pointer leads into the instance: it ends with the instance, and later renders change what
  // it shows. A null instance gives a null palette, still with return value 0.
  if (ppPalette != nullptr) *ppPalette = instance != nullptr ? &instance->work.palette : nullptr;
  return 0;
}

double ClAdjustToClosestScale(double dScale) { return AdjustToClosestScale(dScale); }

ClError ClRenderChart(ClInstance in, ClRenderChartParams* p, ClBitmap* bitmap, ClAbortCallback abort, int) {
  if (in == nullptr || p == nullptr || bitmap == nullptr || bitmap->pData == nullptr || in->zone == 0)
    return clError_ChartFileIo;
  if (bitmap->iWidth <= 0 || bitmap->iHeight <= 0 || bitmap->iWidth > MAX_OUTPUT_SIDE || bitmap->iHeight > MAX_OUTPUT_SIDE)
    return clError_ChartMemAlloc;
  if (!std::isfinite(p->dblLatitude) || !std::isfinite(p->dblLongitude) || std::fabs(p->dblLatitude) > 84 ||
      std::fabs(p->dblLongitude) > 180 || !std::isfinite(p->dblScale) || p->dblScale <= 0)
    return clError_InvalidLatLon;
  // A position the card's plane puts beyond any easting or northing (a card of a zone far from it)
  // is not drawn: the label pass keeps world points in centimetres, which must fit its integers.
  constexpr double MAX_WORLD_METRES = 20000000.0;
  const DPOINT centre = toUtm(p->dblLatitude, p->dblLongitude);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || std::fabs(centre.x) > MAX_WORLD_METRES ||
      std::fabs(centre.y) > MAX_WORLD_METRES)
    return clError_InvalidLatLon;
  g_bIsClChartRenderCalled = 1;
  // 1. Rotation.
  const int rotation = ClRenderRotation(p->dblLatitude, p->dblLongitude, p->bIsNorthUp, p->iHeadingRotation);
  // Level -1 remains when the kept image is reused or the render ends before composition.
  s_info = CL_RENDER_INFO{rotation, -1, 0};
  // 2. Scale in the card's grid. The kept image is matched on the caller's scale: the grid
  // scale of a moved centre differs in its last digits even when the caller's did not change.
  const double requested = p->dblScale;
  {
    // Half a minute of latitude. Dividing by the cosine below makes the longitude step equally
    // long on the ground, so a and b are opposite corners of a square one minute wide.
    const double d = 0.008333333767950535;
    const double e = 0.008333333333333333 / std::cos(p->dblLatitude * 0.017453333333333335);
    const DPOINT a = toUtm(p->dblLatitude + d, p->dblLongitude + e);
    const DPOINT b = toUtm(p->dblLatitude - d, p->dblLongitude - e);
    // The factor is 1 / 2619.12, the inverse diagonal of a square with sides of 1852 m, so the
    // product is grid length over ground length. The caller's field is overwritten; it has to set
    // its own scale again before the next render, or the correction is applied twice.
    p->dblScale = p->dblScale * 0.00038180711727135394 * distpd(&a, &b);
  }
  double scale = p->dblScale;
  // 3. Work image.
  ClPalette saved;
  // The palette is saved so that a failed allocation or composition can put it back.
  if (BmIsValid(&in->work)) {
    PaletteCopy(&saved, &in->work.palette);
  } else {
    PaletteClear(&saved);
    saved.nColorCount = 1;
    saved.colors[0] = ClColor{64, 64, 64};
  }
  // 64-bit because two sides of 4096 already give 2 to the power 33.
  const U64 sq = (static_cast<U64>(bitmap->iWidth) * bitmap->iWidth + static_cast<U64>(bitmap->iHeight) * bitmap->iHeight) * 256;
  U64 root = static_cast<U64>(std::sqrt(static_cast<double>(sq)));
  while (root * root > sq) root--;
  while ((root + 1) * (root + 1) <= sq) root++;
  // B is the output's diagonal in whole pixels, so the view can turn to any angle about the
  // centre. For 300 x 400, sq is 64000000, root is 8000 and B is 500.
  const int B = static_cast<int>(root * 16 / 256);  // FxSqrt of the 64-bit sum
  // A work image that is already large enough stays, so W and H below may exceed B.
  if (!(BmIsValid(&in->work) && in->work.width >= B && in->work.height >= B)) {
    in->valid = 0;
    // Destroyed before the free memory is measured, so that its own bytes count as room for the
    // new one.
    BmDestroy(&in->work);
    const long room = static_cast<long>(ClFreeMemorySize()) - CL_WORK_RESERVE;
    if (room <= 0 || room < static_cast<long>(B) * B || !BmCreate(&in->work, B, B, &saved)) {
      BmInit(&in->work);
      PaletteCopy(&in->work.palette, &saved);
      return clError_ChartMemAlloc;
    }
  }
  const int W = in->work.width, H = in->work.height;
  // 4. Centre (its point in the card's plane, found above).
  const S32 cx = static_cast<S32>(centre.x), cy = static_cast<S32>(centre.y);
  // 5. Kept image.
  int px = W / 2, py = H / 2;
  bool reuse = false;
  if (in->valid != 0) {
    // Metres per pixel in 1/256 steps. A scale below 1/256 gives 0, which would divide by zero
    // below.
    const long q = static_cast<long>(in->scale * 256);
    if (q > 0) {
      // The new centre as a pixel of the kept image: at 2 metres per pixel q is 512, and a centre
      // 1000 m east of the origin gives 500.
      const long kx = (static_cast<long>(cx) - in->originX) * 256 / q;
      const long ky = (static_cast<long>(cy) - in->originY) * 256 / q;
      bool inside = kx >= 0 && ky >= 0;
      const S32 a = ClFxAngle(rotation), c = FxCos(a), s = FxSin(a);
      const int hw = bitmap->iWidth / 2, hh = bitmap->iHeight / 2;
      const int corners[4][2] = {{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}};
      // Each output corner is turned back into the kept image; one corner outside is enough to
      // force a new composition.
      for (const auto& k : corners) {
        const long rx = kx + ((static_cast<long>(k[0]) * c + static_cast<long>(k[1]) * s + 128) >> 8);
        const long ry = ky + ((-static_cast<long>(k[0]) * s + static_cast<long>(k[1]) * c + 128) >> 8);
        if (rx < 0 || ry < 0 || rx > W || ry > H) inside = false;
      }
      const ClRenderChartParams& k = in->kept;
      // A plain difference that does not wrap at 360: rotations 350 and 10 differ by 340 here and
      // lead to a new composition.
      const int dr = std::abs(rotation - k.iHeadingRotation);
      reuse = inside && dr <= 90 && (k.bIsNorthUp != 0) == (p->bIsNorthUp != 0) && requested == in->requested &&
              k.iLakeLevelOffset == p->iLakeLevelOffset && k.iHighLightSFLakes == p->iHighLightSFLakes &&
              k.iSeamless == p->iSeamless && k.iWantDepthColors == p->iWantDepthColors &&
              k.iWantContourLines == p->iWantContourLines && k.iHighlightDepth == p->iHighlightDepth &&
              k.iHighlightDepthRange == p->iHighlightDepthRange && k.bShowSafetyDepths == p->bShowSafetyDepths &&
              k.iSafetyDepth == p->iSafetyDepth && in->keptPaint == VectroPaintChanges;
      if (reuse) {
        // A moved centre is served by copying around another pixel of the same image.
        px = static_cast<int>(kx);
        py = static_cast<int>(ky);
      }
    }
  }
  if (!reuse) {
    // 6. Composition.
    PaletteClear(&in->work.palette);
    int grey = 0;
    // The grey is the first colour added after the clearing, and the image is then filled with
    // index 0. All three bytes are 64, so their order does not matter.
    PaletteColorAdd(&in->work.palette, 64 | 64 << 8 | 64 << 16, &grey);
    BmClear(&in->work, 0);
    int error = 0;
    g_bIsRenderingChart = 1;
    const int ok = ShoalcraftToSkerrImage(in, W, H, cx, cy, &scale, p->iLakeLevelOffset, p->iHighLightSFLakes,
                                          p->iSeamless, rotation, p->iWantDepthColors, p->iWantContourLines,
                                          p->iHighlightDepth, p->iHighlightDepthRange, p->bShowSafetyDepths ? 1 : 0,
                                          p->iSafetyDepth, 0, abort, &error);
    g_bIsRenderingChart = 0;
    const CL_COMPOSE_STATS cs = ClComposeStats();
    s_info.level = cs.nLevels > 0 ? cs.levels[0] : -1;
    if (error != 0 || ok == 0) {
      // The old pixels were cleared before composition, so only the palette is restored and the
      // image is marked unusable.
      PaletteCopy(&in->work.palette, &saved);
      in->valid = 0;
      // Error 2 means memory and other nonzero errors mean card access; a zero result without an
      // error is reported as an abort.
      return error == 2 ? clError_ChartMemAlloc : error != 0 ? clError_ChartDbAccess : clError_ChartRenderAbort;
    }
    // 7. The kept image.
    in->valid = 1;
    // Computed again because composition receives scale by address and may change it.
    const long q = static_cast<long>(scale * 256);
    // Places the centre at pixel W / 2: with W 500 and q 512 the origin lies 500 m west of cx. The
    // reuse test above counts from this corner.
    in->originX = cx - static_cast<S32>(((W / 2) * q + 128) / 256);
    in->originY = cy - static_cast<S32>(((H / 2) * q + 128) / 256);
    in->kept = *p;
    // Replaces the caller's heading, because the reuse test compares final rotations.
    in->kept.iHeadingRotation = rotation;
    in->keptPaint = VectroPaintChanges;
    in->scale = scale;
    in->requested = requested;
  }
  s_info.kept = reuse ? 1 : 0;
  // 8. Rotate and copy.
  g_bIsRotatingAndCopyingChart = 1;
  BmRotateCopy(&in->work, px, py, rotation, bitmap->pData, bitmap->iWidth, bitmap->iHeight);
  g_bIsRotatingAndCopyingChart = 0;
  // 9. Labels.
  CL_LABEL_CONTEXT ctx{};
  ctx.instance = in;
  ctx.output.width = bitmap->iWidth;
  ctx.output.height = bitmap->iHeight;
  // The caller's own pixels, not a copy, so only the scratch bitmap is destroyed at the end.
  ctx.output.pixels = bitmap->pData;
  PaletteCopy(&ctx.output.palette, &in->work.palette);
  ctx.centreX = cx;
  ctx.centreY = cy;
  ctx.rotation = rotation;
  BmInit(&ctx.scratch);
  g_bIsTextImagesInitCalled = 1;
  const int textError = TextImagesInit(&in->text, in->path, 18);
  g_bIsTextImagesInitCalled = 0;
  g_bIsChartPostProcessing = 1;
  // When the text images fail, pass is set to 1 so that the result below reports that error and
  // not an abort.
  const int pass = textError == 0 ? QSVPostRotationProcessing(&ctx, W, H, cx, cy, scale, p->iLakeLevelOffset,
                                                               p->iHighLightSFLakes, p->iWantDepthColors,
                                                               p->iWantContourLines, p->iHighlightDepth,
                                                               p->iHighlightDepthRange, p->bShowSafetyDepths ? 1 : 0,
                                                               p->iSafetyDepth, abort)
                                   : 1;
  g_bIsChartPostProcessing = 0;
  // 10. Result.
  ClError result;
  if (pass == 0) result = clError_ChartRenderAbort;
  else if (textError != 0) result = textError;
  else if (ctx.result[0] != 0) result = ctx.result[0];
  else result = ctx.result[1];
  BmDestroy(&ctx.scratch);
  TextImagesDestroy(&in->text);
  // Colours in the label pass's palette copy go back to the instance, where ClGetChartPalette
  // finds them.
  PaletteCopy(&in->work.palette, &ctx.output.palette);
  // A failed or aborted label pass also drops the kept image, so the next render composes afresh.
  if (result != 0) in->valid = 0;
  g_bIsClChartRenderCalled = 0;
  return result;
}

// A render refused by the argument checks leaves the previous values in place.
CL_RENDER_INFO ClLastRenderInfo(void) { return s_info; }

int ClCalcPixelCoord(ClInstance in, const ClRenderChartParams* p, const ClBitmap* bitmap, double lat, double lon, int* x,
                     int* y) {
  *x = *y = 0;
  if (in == nullptr || in->valid == 0 || p == nullptr || bitmap == nullptr) return 0;
  const DPOINT centre = toUtm(p->dblLatitude, p->dblLongitude), at = toUtm(lat, lon);
  const double cn = centre.y, ce = centre.x, n = at.y, e = at.x;
  const long q = static_cast<long>(in->scale * 256);
  if (q <= 0) return 0;
  // At 2 metres per pixel in a bitmap 800 wide, a point 100 m east of the centre gives 400 + 50 =
  // 450.
  long X = bitmap->iWidth / 2 - (static_cast<long>(static_cast<S32>(ce)) - static_cast<S32>(e)) * 256 / q;
  long Y = bitmap->iHeight / 2 - (static_cast<long>(static_cast<S32>(cn)) - static_cast<S32>(n)) * 256 / q;
  if (p->iHeadingRotation != 0) {
    const S32 a = ClFxAngle(p->iHeadingRotation), c = FxCos(a), s = FxSin(a);
    const long u = X - bitmap->iWidth / 2, v = Y - bitmap->iHeight / 2;
    // Turns from the grid to the output, the opposite direction to the corner test in
    // ClRenderChart; the shift removes the 8 fraction bits of sine and cosine.
    X = bitmap->iWidth / 2 + ((u * c - v * s) >> 8);
    Y = bitmap->iHeight / 2 + ((u * s + v * c) >> 8);
  }
  *x = static_cast<int>(X < -65536 ? -65536 : X > 65536 ? 65536 : X);
  *y = static_cast<int>(Y < -65536 ? -65536 : Y > 65536 ? 65536 : Y);
  // Points outside the bitmap also return 1, with coordinates held within -65536 to 65536, so the
  // caller has to compare them with the bitmap's size.
  return 1;
}
