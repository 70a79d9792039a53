// The model feature table and the feature questions, which follow "SMDL" and "SIMT".
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "board/devices/model.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"

namespace {

// Checks that the answers to the feature questions follow the stored "SMDL" and "SIMT" values at
// each call, and that the table behind them holds the expected rows. The fixture sets up the
// services and then the database before each test. Most tests store a model with setModel and ask
// the questions afterwards, either one by one or all together through s_features, which gathers
// the answers into one comparable value. The table test does without the fixture, because it reads
// rows directly and asks nothing of the database.
class Model : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
  }
  static void setModel(U32 model) { H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL); }
};

// The brace lists in s_features and in the tests fill these fields by position. All are BOOLEAN,
// so two swapped entries still compile; keep the order the same in all places.
struct Features {
  BOOLEAN international1, international2, international3, international4, domestic, ice, fishFinder, d160x240,
      d240x240, d240x320, downLooking, colour, cartography;
  bool operator==(const Features&) const = default;
};

Features s_features(void) {
  return {MODEL_bInternationalModel1(), MODEL_bInternationalModel2(), MODEL_bInternationalModel3(),
          MODEL_bInternationalModel4(), MODEL_bDomesticModel(),       MODEL_bIceModel(),
          MODEL_bFishFinderSeries(),    MODEL_bDisplay160x240(),      MODEL_bDisplay240x240(),
          MODEL_bDisplay240x320(),      MODEL_bIsDaviDevuzav(),       MODEL_bIsColor(),
          MODEL_bSupportsCartography()};
}

TEST_F(Model, MissingModelAnswersAsModel494) {
  // International (group 1 while "SIMT" is missing), colour, cartography, down-looking
  // imaging; not ice, not domestic.
  const Features expected = {TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE,
                             FALSE, FALSE, FALSE, TRUE, TRUE, TRUE};
  // This must come before the first setModel: it needs a database in which "SMDL" was not yet
  // written by the test.
  EXPECT_EQ(s_features(), expected);
  setModel(494);
  EXPECT_EQ(s_features(), expected);
}

TEST_F(Model, InternationalGroupFollowsSimt) {
  setModel(494);
  H_DATABASE_bUpdateValueU32(FCID("SIMT"), 2, P_NORMAL);
  EXPECT_FALSE(MODEL_bInternationalModel1());
  EXPECT_TRUE(MODEL_bInternationalModel2());
  EXPECT_FALSE(MODEL_bDomesticModel());
  H_DATABASE_bUpdateValueU32(FCID("SIMT"), 1, P_NORMAL);
  EXPECT_TRUE(MODEL_bInternationalModel1());
  EXPECT_FALSE(MODEL_bInternationalModel2());
  H_DATABASE_bUpdateValueU32(FCID("SIMT"), 3, P_NORMAL);  // another group: neither
  EXPECT_FALSE(MODEL_bInternationalModel1());
  EXPECT_FALSE(MODEL_bInternationalModel2());
  // Domestic is not simply "neither group 1 nor 2": model 494 stays non-domestic with "SIMT" at 3.
  EXPECT_FALSE(MODEL_bDomesticModel());
}

TEST_F(Model, Row0AndUnknownModelsHaveNoFeaturesAndAreDomestic) {
  // The single TRUE is the fifth field, domestic.
  const Features none = {FALSE, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE};
  setModel(471);
  EXPECT_EQ(s_features(), none);
  EXPECT_STREQ(MODEL_pcFetchModelText(471), MODEL_pGetRow(0)->sModelText);
  // 470 and 644 lie just outside the table's id range of 471 to 643; 0 and 0xFFFFFFFF are the ends
  // of the U32 range.
  for (U32 model : {0u, 470u, 644u, 0xFFFFFFFFu}) {
    setModel(model);
    EXPECT_EQ(s_features(), none) << model;
  }
  // The change of "SMDL" counts at once: nothing is cached.
  setModel(493);
  EXPECT_FALSE(MODEL_bDomesticModel());
}

TEST_F(Model, TextsAndNames) {
  EXPECT_STREQ(MODEL_pcFetchModelText(0), "     ");
  EXPECT_STREQ(MODEL_pcFetchModelText(700), "     ");
  const char* name = MODEL_pcFetchModelText(493);
  EXPECT_EQ(MODEL_s32FindModel(name), 493);
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // The lookup is exact: a change of case, or one trailing blank as below, finds nothing.
  EXPECT_EQ(MODEL_s32FindModel(lower.c_str()), -1);
  EXPECT_EQ(MODEL_s32FindModel(""), -1);
  EXPECT_EQ(MODEL_s32FindModel(nullptr), -1);
  EXPECT_EQ(MODEL_s32FindModel((std::string(name) + " ").c_str()), -1);
}

TEST_F(Model, OnlyTheTwoUnitModelsRegister) {
  for (U32 model = 0; model < 700; model++) {
    EXPECT_EQ(MODEL_bRegisterModel(model), (model == 493 || model == 494) ? TRUE : FALSE) << model;
  }
}

TEST(ModelTable, RowsIdsNamesAndBitCounts) {
  EXPECT_EQ(MODEL_pGetRow(0)->eModel, 471u);
  EXPECT_EQ(MODEL_pGetRow(22)->eModel, 493u);
  // The flags of rows 22 and 23 differ in bit 6 alone (0x11 against 0x51 in the low byte).
  EXPECT_EQ(MODEL_pGetRow(22)->support_flags, 0x82E80011ull);
  EXPECT_EQ(MODEL_pGetRow(23)->eModel, 494u);
  EXPECT_EQ(MODEL_pGetRow(23)->support_flags, 0x82E80051ull);
  EXPECT_EQ(MODEL_pGetRow(MODEL_TABLE_ROWS), nullptr);
  std::set<U32> ids;
  std::set<std::string> names;
  int bits[64] = {};
  for (U32 row = 0; row < MODEL_TABLE_ROWS; row++) {
    const MODEL_FEATURES* r = MODEL_pGetRow(row);
    ASSERT_NE(r, nullptr);
    EXPECT_GE(r->eModel, 471u);
    EXPECT_LE(r->eModel, 643u);
    ids.insert(r->eModel);
    names.insert(r->sModelText);
    EXPECT_NE(strstr(r->sModelText, "TORVA"), nullptr) << r->sModelText;
    EXPECT_LE(strlen(r->sModelText), 32u);
    for (int b = 0; b < 64; b++) bits[b] += (r->support_flags >> b) & 1;
  }
  // A set drops duplicates, so a repeated id or name would make its size smaller than the number
  // of rows.
  EXPECT_EQ(ids.size(), 126u);
  EXPECT_EQ(names.size(), 126u);
  struct Count {
    int bit;
    int rows;
  } counts[] = {{0, 76}, {1, 0}, {2, 0}, {3, 0}, {8, 29}, {9, 0}, {10, 0}, {19, 126}, {22, 74}, {24, 0}, {25, 47}, {32, 3}};
  for (const Count& c : counts) EXPECT_EQ(bits[c.bit], c.rows) << "bit " << c.bit;
}

}  // namespace
