// The object list's loader over the chart reader's own attribute walk, on a map written with
// the chart writer: a lateral buoy with its light and topmark in one group, then a rock
// without attributes and a buoy alone.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/xp/xp.h"
#include "support/chart_memory.h"
#include "support/chart_portrayal_fixture.h"

namespace {

// Writes a one-layer chart map, reads its five features back and checks the three descriptions the
// loader makes of them. Data runs from TEST_PlFeature through TEST_PL_WriteMap and ch2_GetFeature
// into list->sFeatureCtx, from where xp_load_object_info takes it. The chart memory is installed
// before the map is written, and the list is reset before the first feature is loaded.
constexpr int BOYSHP = 2, COLOUR = 72, LITCHR = 101;

TEST(XpChart, GroupOfTheChartBecomesOneDescription) {
  TEST_CHART_vInstall();
  TEST_PlLayer layer{88};
  TEST_PlFeature buoy{40, 14, 0x0F, {{BOYSHP, TEST_PL_Enum(2)}, {COLOUR, TEST_PL_List({3, 4, 3})}}, {}, {}, 500, 500};
  buoy.grouped = true;
  TEST_PlFeature light{40, 71, 0x0F, {{LITCHR, TEST_PL_Enum(2)}, {COLOUR, TEST_PL_List({4})}}, {}, {}, 500, 500};
  light.grouped = true;
  // The last member of a group carries no group flag: the flag on a feature says that another
  // member follows, and the topmark still joins the buoy.
  TEST_PlFeature top{40, 143, 0x0F, {{COLOUR, TEST_PL_List({4})}}, {}, {}, 500, 500};
  TEST_PlFeature rock{40, 154, 0x0F, {}, {}, {}, 700, 700};
  TEST_PlFeature lone{40, 14, 0x0F, {{BOYSHP, TEST_PL_Enum(1)}, {COLOUR, TEST_PL_List({1})}}, {}, {}, 800, 800};
  layer.features = {buoy, light, top, rock, lone};
  const MAPHEADER2 header = TEST_PL_WriteMap({layer});
  std::unique_ptr<MAPCONTEXT2> map = TEST_PL_Map(header, 16, 16);

  auto list = std::make_unique<XP_OBJSLIST_CONTEXT>();
  // Null selects the chart reader's own walk, in place of a double set elsewhere.
  xp_SetAttributeWalk(nullptr);
  xp_reset_objectinfo_list(list.get());
  LAYERCONTEXT2 lc{};
  ASSERT_EQ(ch2_GetLayer(map.get(), &lc, 1), ENG_SUCCESS);
  FEATURECONTEXT2 fc{};
  int features = 0;
  while (ch2_GetFeature(map.get(), &lc, &fc, 0) == ENG_SUCCESS) {
    // The loader reads the feature from the list, so this copy has to come before the call.
    list->sFeatureCtx = fc;
    EXPECT_EQ(xp_load_object_info(map.get(), list.get(), 1), ENG_SUCCESS);
    ++features;
  }
  EXPECT_EQ(features, 5);

  const XP_OBJSLIST_INFO& info = list->sObjsInfo;
  ASSERT_EQ(info.iMaxLines, 3);
  auto codes = [&](int i) {
    std::string s;
    const XP_OBJ_DESCR& d = info.sObjDescr[i];
    for (S32 e = 0; e < d.iMaxLines; ++e)
      s += (e ? " " : "") + std::string(d.ucObjType[e] == 0 ? "o" : "a") + std::to_string(d.uiObjCode[e]);
    return s;
  };
  // The light was written with LITCHR before COLOUR but is read back as a72 a101, so its colour is
  // entry 4 and its character entry 5.
  EXPECT_EQ(codes(0), "o14 a2 a72 o71 a72 a101 o143 a72");
  EXPECT_EQ(codes(1), "o154");
  EXPECT_EQ(codes(2), "o14 a2 a72") << "a buoy without group flag closes at once";
  EXPECT_EQ(info.sObjDescr[2].sMasterRelationInfo.ucNoofSlaves, 0);
  const XP_OBJ_DESCR& d = info.sObjDescr[0];
  EXPECT_EQ(d.sMasterRelationInfo.isMaster, 1);
  EXPECT_EQ(d.sMasterRelationInfo.ucNoofSlaves, 2);
  EXPECT_EQ(d.sMasterRelationInfo.isLightPresent, 1);
  EXPECT_EQ(d.sMasterRelationInfo.isTopMarkPresent, 1);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.iNoInList, 3);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.ucAttributeListValue[1], 4);
  EXPECT_EQ(d.unObjValue[5].unAttributeValue.ucEnum, 2) << "LITCHR";
  EXPECT_EQ(d.unObjValue[4].unAttributeValue.sList.ucAttributeListValue[0], 4);
  EXPECT_EQ(xp_iMasterSlaveRule(&d.sMasterRelationInfo), 2);

  EXPECT_EQ(xp_u8LoaderState(), 0);
  TEST_CHART_vUninstall();
}

}  // namespace
