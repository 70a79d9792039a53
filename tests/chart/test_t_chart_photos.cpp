// The aerial photo overlay over a 1350 x 768 test image at one metre per pixel, with aerial-photo
// files written by hand-made photo lists (the chart's photo file open in the chart cache), the
// image reader and rotation doubles.
#include <gtest/gtest.h>

#include <vector>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_photos.h"
#include "chart/task/t_chart_render.h"
#include "chart/sources/u_chart_generic.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "support/chart_doubles.h"
#include "chart/sources/u_chart_cache.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "support/chart_memory.h"
#include "support/chart_photo_fakes.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

constexpr COLOR CHART = 0xFFFF;
constexpr COLOR UNCOVERED = 0x2222;  // entry 151
constexpr S32 CX = 1000000, CY = 2000000;

class Photos : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    TEST_CHART_vInstall();
    TEST_CHART_vSetFileRule([](const char*) -> BOOL { return 1; });
    U_CHART_CACHE_vRegisterReaderThread();
    f = &TEST_PHOTO_vInstall();
    ASSERT_EQ(TEST_PHOTO_nOpenPhotoFile(), TEST_PHOTO_AP_CHART_ID);
    COLOR_vSetColorTableSection(151, 1, &UNCOVERED);
    store.assign(1350 * 768 / 2, static_cast<U32>(CHART) * 0x10001u);
    TEST_vBitmapOver(&image, &store, 1350, 768);
    map.sMapHeader.iChartDeviceId = 0;
    Centre(CX, CY);
    nvi.CenterOffset = POINT{675, 384};
    nvi.nPixelsPerMMM = 1 << 20;
    H_DATABASE_bUpdateEverythingU32(FCID("SCOR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    U_CHART_CACHE_vCloseAllChartFiles();
    TEST_PHOTO_vUninstall();
    TEST_CHART_vUninstall();
  }
  void Centre(S32 x, S32 y) {
    nvi.ptOffsetCenterMM = POINT{x, y};
    auto wrap = [](S64 v) { return static_cast<S32>(v > 20038300 ? v - 40076600 : v < -20038300 ? v + 40076600 : v); };
    map.sMapView.sLeftBottomInMM = POINT{wrap(S64{x} - 675), y - 384};
    map.sMapView.sRightTopInMM = POINT{wrap(S64{x} + 675), y + 384};
    map.sMapView.fRange = 1.0;
  }
  static void Spot(int v) {
    if (v < 0) H_DATABASE_vDeleteEntry(FCID("SPOT"));
    else H_DATABASE_bUpdateEverythingU32(FCID("SPOT"), static_cast<U32>(v), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void Serve(const std::vector<TEST_PHOTO>& photos) { TEST_CHART_vSetChart(TEST_PHOTO_AP_CHART_ID, TEST_PhotoFile(photos)); }
  // A photo of 1 pixel per metre around (CX + dx, CY + dy), at every zoom level.
  static TEST_PHOTO Around(S32 dx, S32 dy, const std::string& name, S32 half = 20) {
    return TEST_PHOTO{CX + dx - half, CY + dy - half, CX + dx + half, CY + dy + half, static_cast<U32>(2 * half),
                      static_cast<U32>(2 * half), 30, 0, name};
  }
  // y up.
  COLOR Pixel(S32 x, S32 y) const {
    return static_cast<COLOR>(reinterpret_cast<const U16*>(store.data())[static_cast<size_t>(767 - y) * 1350 + x]);
  }
  void Draw() { T_CHART_vDrawAerialPhotosInto(&image, &map, &nvi); }

  TEST_PHOTO_FAKES* f = nullptr;
  std::vector<U32> store;
  BITMAP image{};
  MAPCONTEXT2 map{};
  NAV_VIEW_INFO nvi{};
};

TEST_F(Photos, TwelvePhotosComeInABatchOfTenAndOneOfTwoWithOneBlend) {
  std::vector<TEST_PHOTO> photos;
  for (int i = 0; i < 12; i++) photos.push_back(Around(-600 + 100 * i, 0, "P" + std::to_string(i) + ".JPG"));
  Serve(photos);
  Spot(0);
  Draw();
  const T_CHART_PHOTO_REPORT& r = T_CHART_PHOTO_LastReport();
  EXPECT_EQ(r.nBatches, 2);
  EXPECT_EQ(r.nPhotosRead, 12);
  EXPECT_TRUE(r.bBlended);
  ASSERT_EQ(f->reads.size(), 12u);
  EXPECT_EQ(f->reads[11].path, "/mnt/mmc0/VENDOR/CHARTS/TOPDOWN/P11.JPG");
  // "SPOT" 0: the photos replace the chart where they lie, and only there.
  EXPECT_EQ(Pixel(675 - 600, 384), TEST_PhotoColour("P0.JPG"));
  EXPECT_EQ(Pixel(675 + 500, 384), TEST_PhotoColour("P11.JPG"));
  EXPECT_EQ(Pixel(675, 384 + 100), CHART);
  EXPECT_EQ(f->nRotations, 0);
}

TEST_F(Photos, TheRectanglesAsWorkedOutByHand) {
  Serve({TEST_PHOTO{CX - 100, CY - 50, CX + 300, CY + 150, 800, 400, 30, 0, "A.JPG"},
         // Reaches past the view's top right corner: cut to it.
         TEST_PHOTO{CX + 600, CY + 300, CX + 800, CY + 500, 200, 200, 30, 0, "B.JPG"}});
  Draw();
  ASSERT_EQ(f->reads.size(), 2u);
  const TEST_PHOTO_READ& a = f->reads[0];
  EXPECT_EQ(a.target.left, 575);
  EXPECT_EQ(a.target.top, 768 - 534);
  EXPECT_EQ(a.target.width, 400);
  EXPECT_EQ(a.target.height, 200);
  EXPECT_EQ(a.source.left, 0);
  EXPECT_EQ(a.source.top, 0);
  EXPECT_EQ(a.source.width, 800);
  EXPECT_EQ(a.source.height, 400);
  EXPECT_EQ(a.targetWidth, 1350);
  EXPECT_EQ(a.targetHeight, 768);
  const TEST_PHOTO_READ& b = f->reads[1];
  EXPECT_EQ(b.target.left, 1275);
  EXPECT_EQ(b.target.top, 0);
  EXPECT_EQ(b.target.width, 75);
  EXPECT_EQ(b.target.height, 84);
  EXPECT_EQ(b.source.left, 0);
  EXPECT_EQ(b.source.top, 116);
  EXPECT_EQ(b.source.width, 75);
  EXPECT_EQ(b.source.height, 84);
}

TEST_F(Photos, OtherRangesAreTriedWhenTheMapsRangeFindsNothing) {
  // Range 1 is zoom level 3, range 2 level 4, range 1/2 level 2.
  Serve({TEST_PHOTO{CX - 20, CY - 20, CX + 20, CY + 20, 40, 40, 4, 4, "L4.JPG"}});
  Draw();
  EXPECT_FLOAT_EQ(T_CHART_PHOTO_LastReport().fRange, 2.0f);
  EXPECT_EQ(f->reads.size(), 1u);
  // Nothing at any of the seven ranges: the image is untouched.
  Serve({TEST_PHOTO{CX - 20, CY - 20, CX + 20, CY + 20, 40, 40, 20, 20, "L20.JPG"}});
  f->reads.clear();
  std::fill(store.begin(), store.end(), static_cast<U32>(CHART) * 0x10001u);
  Spot(0);
  Draw();
  EXPECT_TRUE(f->reads.empty());
  EXPECT_FALSE(T_CHART_PHOTO_LastReport().bBlended);
  EXPECT_EQ(Pixel(675, 384), CHART);
}

TEST_F(Photos, AViewAcrossTheDateLine) {
  Centre(20038000, 0);
  // East of the date line, 400 m to 700 m east of the centre; and one half a world away.
  Serve({TEST_PHOTO{-20038200, -100, -20037900, 100, 300, 200, 30, 0, "EAST.JPG"},
         TEST_PHOTO{0, -100, 300, 100, 300, 200, 30, 0, "FAR.JPG"}});
  Draw();
  EXPECT_EQ(T_CHART_PHOTO_LastReport().viewBox.sLowerLeft.ilongitude, 20037325);
  EXPECT_EQ(T_CHART_PHOTO_LastReport().viewBox.sUpperRight.ilongitude, -20037925);
  ASSERT_EQ(f->reads.size(), 1u);
  EXPECT_EQ(f->reads[0].target.left, 1075);
  EXPECT_EQ(f->reads[0].target.width, 275);
  EXPECT_EQ(f->reads[0].target.top, 284);
  EXPECT_EQ(f->reads[0].target.height, 200);
  EXPECT_EQ(f->reads[0].source.left, 0);
  EXPECT_EQ(f->reads[0].source.width, 275);
  EXPECT_EQ(T_CHART_PHOTO_LastReport().nSkipped, 1);
}

TEST_F(Photos, TheTransparencyWeighsChartAgainstPhoto) {
  struct Case {
    int spot;  // -1 unreadable
    U32 weight;
    COLOR blended;  // chart 0xFFFF over a photo of 0x0000, worked out channel by channel
  };
  const Case cases[] = {{0, 0, 0x0000}, {99, 252, 0xF7DE}, {-1, 153, 0x94B2}, {100, 255, 0xF7DE}};
  for (const Case& c : cases) {
    Spot(c.spot);
    EXPECT_EQ(T_CHART_u32PhotoChartWeight(), c.weight) << c.spot;
    EXPECT_EQ(T_CHART_colorPhotoBlend(0xFFFF, 0x0000, c.weight), c.blended) << c.spot;
  }
  EXPECT_EQ(T_CHART_colorPhotoBlend(0x1234, 0xABCD, 0), 0xABCD);
  // Green's six bits: (128 x 63 + 128 x 0) >> 8 = 31.
  EXPECT_EQ(T_CHART_colorPhotoBlend(0x07E0, 0x0000, 128), 31 << 5);
  Serve({Around(0, 0, "C.JPG")});
  Spot(99);
  Draw();
  EXPECT_EQ(Pixel(675, 384), T_CHART_colorPhotoBlend(CHART, TEST_PhotoColour("C.JPG"), 252));
  EXPECT_EQ(Pixel(675, 384 + 100), T_CHART_colorPhotoBlend(CHART, CHART, 252));
}

TEST_F(Photos, ARotatedChartShowsUncoveredPartsInEntry151) {
  H_DATABASE_bUpdateEverythingU32(FCID("SCOR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  nvi.nChartRotation = 30;
  Serve({Around(0, 0, "R.JPG")});
  Spot(0);
  Draw();
  ASSERT_EQ(f->reads.size(), 1u);
  // Read into the square around (777, 777), then turned onto the picture.
  EXPECT_EQ(f->reads[0].targetWidth, 1554);
  EXPECT_EQ(f->reads[0].target.left, 777 - 20);
  EXPECT_EQ(f->reads[0].target.top, 1554 - (777 + 20));
  EXPECT_EQ(f->nRotations, 1);
  EXPECT_DOUBLE_EQ(f->dAngle, 30.0);
  // The square's half side: half the diagonal of 1350 x 768 metres, rounded.
  EXPECT_EQ(T_CHART_PHOTO_LastReport().viewBox.sUpperRight.ilongitude - CX, 777);
  EXPECT_EQ(Pixel(675, 384), TEST_PhotoColour("R.JPG"));
  EXPECT_EQ(Pixel(675, 384 + 100), UNCOVERED);
  // North up keeps the chart where no photo lies.
  H_DATABASE_bUpdateEverythingU32(FCID("SCOR"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  std::fill(store.begin(), store.end(), static_cast<U32>(CHART) * 0x10001u);
  Draw();
  EXPECT_EQ(Pixel(675, 384 + 100), CHART);
}

TEST_F(Photos, PhotosWithoutExtentOrNameAreSkippedAndTheOthersDrawn) {
  Serve({Around(-300, 0, "GOOD1.JPG"),
         // No width, then a negative height, then no resolution: nothing to divide by.
         TEST_PHOTO{CX, CY - 20, CX, CY + 20, 40, 40, 30, 0, "FLAT.JPG"},
         TEST_PHOTO{CX + 50, CY + 20, CX + 90, CY - 20, 40, 40, 30, 0, "UPSIDE.JPG"},
         TEST_PHOTO{CX + 100, CY - 20, CX + 140, CY + 20, 0, 40, 30, 0, "DARK.JPG"},
         // A name too long for a path on the card.
         Around(200, 0, std::string(100, 'N') + ".JPG"), Around(300, 0, "GOOD2.JPG")});
  Spot(0);
  Draw();
  ASSERT_EQ(f->reads.size(), 2u);
  EXPECT_EQ(f->reads[0].path, "/mnt/mmc0/VENDOR/CHARTS/TOPDOWN/GOOD1.JPG");
  EXPECT_EQ(f->reads[1].path, "/mnt/mmc0/VENDOR/CHARTS/TOPDOWN/GOOD2.JPG");
  EXPECT_EQ(T_CHART_PHOTO_LastReport().nSkipped, 4);
  EXPECT_EQ(Pixel(675 + 300, 384), TEST_PhotoColour("GOOD2.JPG"));
  EXPECT_EQ(Pixel(675 + 200, 384), CHART);
}

TEST_F(Photos, WithoutAPhotoFileNothingIsRead) {
  // The chart's file alone in the cache: the photos served where its photo file would be.
  ASSERT_EQ(TEST_PHOTO_nOpenPhotoFile(false), -1);
  Serve({Around(0, 0, "C.JPG")});
  Spot(0);
  Draw();
  EXPECT_TRUE(f->reads.empty());
  EXPECT_EQ(Pixel(675, 384), CHART);
}

// The background render of a chart whose photo file holds a photo at the view's centre: with an
// aerial-photo card enabled and the land-and-water style the photo is read and blended into the
// rendered image (in both styles); with the style hidden nothing is read.
TEST_F(Photos, TheDetailedRenderBlendsThePhotosOfItsChart) {
  CHART_DOUBLES_vInstall();
  T_CHART_vResetForTest();
  struct Case {
    U32 style;
    bool read;
  };
  for (const Case& c : {Case{REDERUDI_OVERLAY_LAND_AND_WATER, true}, Case{REDERUDI_OVERLAY_LAND, true},
                        Case{REDERUDI_OVERLAY_HIDDEN, false}}) {
    SCOPED_TRACE(c.style);
    T_CHART_vResetForTest();
    while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
    CHART_TEST_TABLES tables;
    tables.nAddChart({CHART_TEST_MAP{-1024000, -1024000, 1024000, 1024000, 14}});
    tables.vPublish(false);
    ASSERT_EQ(TEST_PHOTO_nOpenPhotoFile(), TEST_PHOTO_AP_CHART_ID);  // the chart's file and its photo file
    Serve({TEST_PHOTO{-200000, -200000, 200000, 200000, 400, 400, 30, 0, "CENTRE.JPG"}});
    TEST_CHART_vSetFileRule([](const char*) -> BOOL { return 1; });
    f->reads.clear();
    H_DATABASE_bRegisterForDataWithConditions(FCID("SPCO"), M_CHART, TRUE, TRUE, TRUE);
    H_DATABASE_bUpdateEverythingU32(FCID("SPCO"), c.style, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_CHART_vHandleMail(FALSE);
    ASSERT_EQ(T_CHART_eOverlayStyle(), c.style);
    H_DATABASE_bUpdateEverythingBoolean(FCID("IPEN"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Spot(0);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_bChartsAvailable = true;
    s_nBorderPixelsLeft = s_nBorderPixelsRight = 512;
    s_nBorderPixelsBottom = s_nBorderPixelsTop = 300;
    T_CHART_vInitImagePool();
    U_CHART_GENERIC_vSetChartSourceVendor();
    // The map's smallest field gives the render's view a range of one (the photo's zoom levels
    // are read against it): the range of a field of one, as the chart choice works it out, is
    // taken back.
    MAPHEADER2& header = s_MapDirectory[0]->sMapHeader[0];
    header.fMinField = 1.0f;
    MAPCONTEXT2 probe;
    T_CHART_vInitializeMapContext(&probe, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    const POINT origin{0, 0};
    POINT rel{};
    ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_NV2, 14, &origin, &probe, &rel, 6, nullptr, nullptr, FALSE), 0x80000000u);
    ASSERT_GT(probe.sMapView.fRange, 0.0f);
    header.fMinField = 1.0f / probe.sMapView.fRange;
    ASSERT_TRUE(T_CHART_bBackgroundRender(14, CHART_TYPE_MAIN));
    CHART_IMAGE* pImage = T_CHART_pNewestImage();
    ASSERT_NE(pImage, nullptr);
    const U16* px = reinterpret_cast<const U16*>(pImage->pBitmap->pBuffer);
    S32 photoPixels = 0;
    for (size_t i = 0; i < 1350u * 768u; i++) photoPixels += px[i] == TEST_PhotoColour("CENTRE.JPG") ? 1 : 0;
    EXPECT_EQ(f->reads.size(), c.read ? 1u : 0u) << T_CHART_PHOTO_LastReport().fRange << " " << pImage->MapContext.sMapView.fRange;
    if (c.read) {
      // The photo's square of 400 km at the image's scale.
      const double side = 400000.0 * pImage->nPixelsPerMMM / 1048576.0;
      ASSERT_GT(side, 20.0);
      EXPECT_NEAR(photoPixels, side * side, 4 * side + 4);
    } else {
      EXPECT_EQ(photoPixels, 0);
    }
  }
  T_CHART_vResetForTest();
  CHART_DOUBLES_vUninstall();
  TEST_PHOTO_vInstall();
}

}  // namespace
