// Aerial-photo charts on files written out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/ch2/ap_photo.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"
#include "support/chart_writer.h"

namespace {

struct Photo {
  S32 left, bottom, right, top;
  S32 upper = 15, lower = 0;
  std::string name;
  U8 items = 0;
};

// A photo record (type 17, 1- or 2-byte length): a 52-byte map header part, the 16-byte items,
// the name.
void AppendPhoto(TEST_ChartBytes& b, const Photo& p) {
  const size_t length = 52 + 1 + 16u * p.items + 1 + p.name.size();
  if (length < 256)
    b.u16(0x8011).u8(static_cast<U32>(length));
  else
    b.u16(0x8051).u16(static_cast<U32>(length));
  b.u16(0).u16(0);                                       // code, type
  b.s32(p.left).s32(p.bottom).s32(p.right).s32(p.top);   // extent, offsets 4-19
  b.u16(0).u16(0);                                       // title, notes
  b.u32(1024).u32(768);                                  // resolutions, 24-31
  b.u16(0).u16(0);                                       // usage, limitations
  b.s32(p.upper).s32(p.lower);                           // zoom levels, 36-43
  b.u32(0).u32(0);
  b.u8(p.items).pad(16u * p.items);
  b.u8(static_cast<U32>(p.name.size()));
  for (char c : p.name) b.u8(static_cast<U8>(c));
}

// The file: start with the mark, the aerial chart header (type 16, 2-byte length) of
// headerLength bytes, the list record (type 4) pointing at the list, then the photo list
// written by the caller and ended by an end link.
struct AerialFile {
  TEST_ChartBytes b;
  size_t listAt = 0;
  explicit AerialFile(U32 mark = 0x1103EF70u, U32 headerLength = 130, bool deletedFirst = false, U8 listType = 4) {
    b = TEST_ChartStart(mark);
    if (deletedFirst) b.u16(0x0050).u16(130).pad(130);
    b.u16(0x8050).u16(headerLength);
    for (U32 i = 0; i < headerLength; ++i) b.u8(i + 1);   // 1, 2, 3, ...
    b.u16(0x8000 | listType).u8(4);
    listAt = b.size();
    b.u32(0);
  }
  void StartList() { b.put32(listAt, static_cast<U32>(b.size())); }
  void End() { TEST_AppendLink(b, 0xFFFFFFFFu); }
};

class Aerial : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }
  void Serve(const AerialFile& f) { TEST_CHART_vSetChart(3, f.b.v); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (int i = 0; i < photos->iNoOfPhotos; ++i)
      n.push_back(reinterpret_cast<const char*>(photos->sAp_TopDown_Info[i].ucFilePath));
    return n;
  }

  std::unique_ptr<AP_TOPDOWN_INFO_PHOTOS> photos = std::make_unique<AP_TOPDOWN_INFO_PHOTOS>();
  AP_SECTIONCONTEXT section{};
  const AP_VIEW_CORNERS view{{0, 0}, {1000, 1000}};
};

TEST_F(Aerial, PresenceAndHeader) {
  AerialFile chart(0x081273ABu);
  chart.StartList();
  chart.End();
  Serve(chart);
  EXPECT_EQ(ap_ChartPresence(3), AP_NOT_AERIAL);
  AP_CHARTINFO info{};
  EXPECT_EQ(ap_ChartInfo(3, &info), AP_NOT_AERIAL);
  EXPECT_EQ(ap_GetAllTopDownHandles(3, 100, 1, &section, photos.get()), AP_NOT_AERIAL);

  AerialFile shortHeader(0x1103EF70u, 129);
  Serve(shortHeader);
  EXPECT_EQ(ap_ChartPresence(3), ENG_SUCCESS);
  EXPECT_EQ(ap_ChartInfo(3, &info), AP_ERR_HEADER_SHORT);

  TEST_ChartBytes none = TEST_ChartStart(0x1103EF70u);
  none.u16(0x0050).u16(130).pad(130);   // a deleted header only
  TEST_AppendLink(none, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(3, none.v);
  EXPECT_EQ(ap_ChartInfo(3, &info), AP_NO_HEADER);
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView(3, 1, &view, &section, photos.get()), AP_NO_HEADER);

  // A deleted header passed over; the fields of the valid one from its bytes 1, 2, 3, ...
  AerialFile deleted(0x1103EF70u, 130, true);
  Serve(deleted);
  ASSERT_EQ(ap_ChartInfo(3, &info), ENG_SUCCESS);
  EXPECT_EQ(info.ucField1, 5);              // behind four unused bytes
  EXPECT_EQ(info.usField2, 0x0706);
  EXPECT_EQ(info.ulField3, 0x0B0A0908u);
  EXPECT_EQ(info.ausField4[0], 0x0D0C);
  EXPECT_EQ(info.ausField4[6], 0x1918);
  EXPECT_STREQ(info.acName1, "\x1A\x1B\x1C\x1D\x1E\x1F\x20\x21");
  EXPECT_STREQ(info.acName2, "\x22\x23\x24\x25\x26\x27\x28\x29");
  EXPECT_EQ(info.aulField5[0], 0x2D2C2B2Au);
  EXPECT_EQ(info.aulField5[3], 0x39383736u);   // bytes 0x36-0x39
  EXPECT_EQ(info.ausField6[0], 0x3B3A);
  EXPECT_EQ(info.ausField6[10], 0x4F4E);
  EXPECT_EQ(info.ucField7, 0x50);
  EXPECT_EQ(info.usField8, 0x5251);
  EXPECT_EQ(info.usField9, 0x5453);
  EXPECT_EQ(info.ucField10, 0x55);
  EXPECT_EQ(info.ucField11, 0x56);
  EXPECT_EQ(info.usField12, 0x5857);
  EXPECT_EQ(info.aulField13[0], 0x5C5B5A59u);
  EXPECT_EQ(info.aulField13[6], 0x74737271u);
  EXPECT_EQ(info.usField14, 0x7675);
  EXPECT_EQ(info.ulField15, 0x7A797877u);
  EXPECT_EQ(info.usField16, 0x7C7B);

  // The record behind the header is not the list record.
  AerialFile wrong(0x1103EF70u, 130, false, 5);
  Serve(wrong);
  EXPECT_EQ(ap_GetAllTopDownHandles(3, 100, 1, &section, photos.get()), AP_ERR_STRUCTURE);
}

TEST_F(Aerial, TwelveInViewInTwoCalls) {
  AerialFile chart;
  chart.StartList();
  for (int i = 0; i < 12; ++i) AppendPhoto(chart.b, {10 * i, 0, 10 * i + 5, 5, 15, 0, "P" + std::to_string(i) + ".JPG"});
  AppendPhoto(chart.b, {5000, 5000, 6000, 6000, 15, 0, "FAR.JPG"});
  chart.End();
  Serve(chart);
  photos->iNoOfPhotos = 9;   // whatever the caller's output held
  ASSERT_EQ(ap_GetTopdownPhotosInfoInView(3, 1, &view, &section, photos.get()), AP_MORE);
  ASSERT_EQ(photos->iNoOfPhotos, 10);
  EXPECT_EQ(Names().front(), "P0.JPG");
  const AP_TOPDOWN_INFO& p = photos->sAp_TopDown_Info[1];
  EXPECT_EQ(p.sAreaCovered.sLowerLeft.ilongitude, 10);
  EXPECT_EQ(p.sAreaCovered.sUpperRight.ilongitude, 15);
  EXPECT_EQ(p.sAreaCovered.sUpperRight.ilatitude, 5);
  EXPECT_EQ(p.usXResolution, 1024u);
  EXPECT_EQ(p.usYResolution, 768u);
  EXPECT_EQ(p.usLowerRange, 0u);
  EXPECT_EQ(p.usUpperRange, 15u);
  ASSERT_EQ(ap_GetTopdownPhotosInfoInView(3, 0, &view, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"P10.JPG", "P11.JPG"}));
  EXPECT_EQ(section.usNextEntryIndex, 12);
  // Nothing in a view far away.
  const AP_VIEW_CORNERS empty{{-9000, -9000}, {-8000, -8000}};
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView(3, 1, &empty, &section, photos.get()), AP_NONE);
  EXPECT_EQ(photos->iNoOfPhotos, 0);
  // All photos: 13 in two calls, then with a limit reached exactly.
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 65535, 1, &section, photos.get()), AP_MORE);
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 65535, 0, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"P10.JPG", "P11.JPG", "FAR.JPG"}));
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 3, 1, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(photos->iNoOfPhotos, 3);
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 10, 1, &section, photos.get()), AP_MORE);
  EXPECT_EQ(ap_GetAllTopDownHandles(3, 10, 0, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(photos->iNoOfPhotos, 0);
}

TEST_F(Aerial, ZoomLevelsGroupsFilesAndStructure) {
  AerialFile chart;
  chart.StartList();
  AppendPhoto(chart.b, {0, 0, 100, 100, 12, 10, "LEVELS.JPG"});
  // A group outside the view holding one photo inside it (never read), then one in view.
  const size_t group = chart.b.size();
  chart.b.u16(0x8013).u8(20).s32(5000).s32(5000).s32(6000).s32(6000).u32(0);
  AppendPhoto(chart.b, {0, 0, 100, 100, 15, 0, "HIDDEN.JPG"});
  chart.b.put32(group + 3 + 16, static_cast<U32>(chart.b.size()));
  AppendPhoto(chart.b, {0, 0, 100, 100, 15, 0, "ON-CARD.JPG", 2});
  AppendPhoto(chart.b, {0, 0, 100, 100, 15, 0, std::string(255, 'N')});
  chart.End();
  Serve(chart);
  EXPECT_EQ(ap_ZoomLevelOfRange(256), 11);
  EXPECT_EQ(ap_ZoomLevelOfRange(0.5), 2);
  ASSERT_EQ(ap_GetBestTopdownPhotosInfoInView(3, 1, 256, &view, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"LEVELS.JPG", "ON-CARD.JPG", std::string(255, 'N')}));
  ASSERT_EQ(ap_GetBestTopdownPhotosInfoInView(3, 1, 0.5, &view, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ON-CARD.JPG", std::string(255, 'N')}));
  // The file test: a missing file is neither returned nor counted.
  TEST_CHART_vSetFiles({"ON-CARD.JPG"});
  ASSERT_EQ(ap_GetTopdownPhotosInfoInViewInDevice(3, 1, &view, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ON-CARD.JPG"}));
  EXPECT_EQ(section.usNextEntryIndex, 1);
  ASSERT_EQ(ap_GetTopDownHandlesInDevice(3, 100, 1, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ON-CARD.JPG"}));
  TEST_CHART_vSetFiles({});
  EXPECT_EQ(ap_GetBestTopdownPhotosInfoInViewInDevice(3, 1, 0.5, &view, &section, photos.get()), AP_NONE);
  // The walk over all photos reads the group's photo too.
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 100, 1, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(photos->iNoOfPhotos, 4);

  // A layer record in the list: the view walks refuse it, the walk over all photos passes it.
  AerialFile odd;
  odd.StartList();
  AppendPhoto(odd.b, {0, 0, 100, 100, 15, 0, "A.JPG"});
  odd.b.u16(0x8012).u8(0);
  AppendPhoto(odd.b, {0, 0, 100, 100, 15, 0, "B.JPG"});
  odd.End();
  Serve(odd);
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView(3, 1, &view, &section, photos.get()), AP_ERR_STRUCTURE);
  ASSERT_EQ(ap_GetAllTopDownHandles(3, 100, 1, &section, photos.get()), ENG_SUCCESS);
  EXPECT_EQ(photos->iNoOfPhotos, 2);

  // A name that passes its record's end, and a group skipping backwards.
  AerialFile cut;
  cut.StartList();
  cut.b.u16(0x8011).u8(52 + 2).pad(52).u8(0).u8(9);
  cut.End();
  Serve(cut);
  EXPECT_EQ(ap_GetAllTopDownHandles(3, 100, 1, &section, photos.get()), CH2_ERR_DAMAGED);
  AerialFile back;
  back.StartList();
  back.b.u16(0x8013).u8(20).s32(5000).s32(5000).s32(6000).s32(6000).u32(0);
  back.End();
  Serve(back);
  EXPECT_EQ(ap_GetTopdownPhotosInfoInView(3, 1, &view, &section, photos.get()), CH2_ERR_DAMAGED);
}

TEST(AerialWriter, PhotoRecordAsWrittenByHand) {
  for (const std::string& name : {std::string("A.JPG"), std::string(255, 'Z')}) {
    TEST_ChartWriter w;
    w.photo(-5, -6, 7, 8, 1024, 768, 12, 10, name);
    TEST_ChartBytes hand;
    AppendPhoto(hand, {-5, -6, 7, 8, 12, 10, name});
    EXPECT_EQ(w.bytes, hand.v) << name.size();
  }
}

}  // namespace
