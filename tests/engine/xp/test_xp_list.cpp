// The object list of the chart-object texts: reset, the loader's grouping of navigation aids
// with their lights, fog signals and topmarks, attribute storage, limits and reader errors.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/xp/xp.h"
#include "support/xp_walk_double.h"

namespace {

// Feeds scripted features to xp_load_object_info and checks the object list after the calls.
// XP_DOUBLE_vScript sets the attribute answers for a feature id, Load offers that feature, and the
// loader appends it to an open group, closes the group or starts a new description. The loader
// keeps its state between calls, so the order of the Load calls is part of each case and the list
// has to be reset before the first one. The walk double is global and is taken out again in
// TearDown.
constexpr U16 BOYSHP = 2, COLOUR = 72, LITCHR = 101, MARSYS = 103, OBJNAM = 109, VALSOU = 143;
constexpr U8 BOYLAT = 14, BOYCAR = 11, FOGSIG = 56, LIGHTS = 71, TOPMAR = 143, UWTROC = 154, DEPARE = 42,
             POIWRK = 213;

class XpListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XP_DOUBLE_vClear();
    xp_SetAttributeWalk(XP_DOUBLE_Walk);
    list_ = std::make_unique<XP_OBJSLIST_CONTEXT>();
    std::memset(list_.get(), 0xA5, sizeof *list_);   // the reset must set what the loader relies on
    xp_reset_objectinfo_list(list_.get());
  }
  void TearDown() override { xp_SetAttributeWalk(nullptr); }

  // Offers feature ID of class CODE with the attributes of its script.
  void Load(U32 id, U8 code, BOOL group) {
    XP_DOUBLE_vFeature(list_.get(), id, code, group);
    // The map may be null because the attributes come from the scripted walk. Success is expected
    // for dropped features too, so a reader error shows in the list and not in the return value.
    EXPECT_EQ(xp_load_object_info(nullptr, list_.get(), 1), ENG_SUCCESS);
  }
  const XP_OBJSLIST_INFO& Info() const { return list_->sObjsInfo; }
  std::string Codes(SINT d) const {   // "o14 a72 ..." per entry: object or attribute, code
    std::string s;
    const XP_OBJ_DESCR& o = Info().sObjDescr[d];
    // Only the low four bits tell the kind. A depth in metres has the type 0x21 and must still
    // print as an attribute.
    for (S32 e = 0; e < o.iMaxLines; ++e)
      s += (s.empty() ? "" : " ") + std::string((o.ucObjType[e] & 0x0F) == 0 ? "o" : "a") + std::to_string(o.uiObjCode[e]);
    return s;
  }

  std::unique_ptr<XP_OBJSLIST_CONTEXT> list_;
};

TEST_F(XpListTest, ResetEmptiesTheListAndMarksEveryGroupValid) {
  EXPECT_EQ(Info().iMaxLines, 0);
  EXPECT_EQ(Info().iMaxLength, 0);
  EXPECT_EQ(xp_u8LoaderState(), 0);
  // The memory was filled with 0xA5 before the reset, so a zero found in any of these slots was
  // written by it.
  for (SINT i = 0; i < XP_MAX_DESCRIPTIONS; ++i) {
    const XP_OBJ_DESCR& d = Info().sObjDescr[i];
    ASSERT_EQ(d.iMaxLines, 0);
    ASSERT_EQ(d.ucAbrChr[0], 0);
    ASSERT_EQ(d.sMasterRelationInfo.isMaster + d.sMasterRelationInfo.ucNoofSlaves + d.sMasterRelationInfo.isLightPresent +
                  d.sMasterRelationInfo.isFogSignalPresent + d.sMasterRelationInfo.isTopMarkPresent,
              0);
    // A group counts as valid until a slave of a kind it already holds turns up; that sets the
    // byte to 0.
    ASSERT_EQ(Info().sPointLayerData[i].isValidGroup, 1);
    ASSERT_EQ(Info().sPointLayerData[i].ucNoOfObjectsInGroup, 0);
  }
}

TEST_F(XpListTest, ClassListsAndMasterSlaveRules) {
  for (SINT c : {12, 13, 14, 16, 15, 11, 6, 7, 9, 8, 5, 40, 76, 19, 101, 131, 17, 94, 97, 72, 73, 159})
    EXPECT_EQ(xp_SearchMasterObjectInList(c), 1) << c;
  // The four slave classes must answer no here: a class on both lists could open a group as well
  // as join one.
  for (SINT c : {0, 1, 10, 56, 71, 143, 154, 213, 255}) EXPECT_EQ(xp_SearchMasterObjectInList(c), 0) << c;
  for (SINT c : {56, 71, 143, 213}) EXPECT_EQ(xp_SearchSlaveObjectInList(c), 1) << c;
  // Neighbours such as 70 and 72 around 71 would expose a comparison by range in place of an exact
  // match.
  for (SINT c : {0, 14, 57, 70, 72, 142, 144, 212, 214}) EXPECT_EQ(xp_SearchSlaveObjectInList(c), 0) << c;

  struct Row {
    U8 slaves, light, fog, top;
    SINT rule;
  };
  // The rule depends on the count and the presence bytes together. One slave without a presence
  // byte gives rule 9, but two slaves with only the light marked fit no rule and give 0.
  const Row rows[] = {{0, 0, 0, 0, 8}, {1, 1, 0, 0, 5}, {1, 0, 1, 0, 6}, {1, 0, 0, 1, 7}, {1, 0, 0, 0, 9},
                      {2, 1, 0, 1, 2}, {2, 0, 1, 1, 3}, {2, 1, 1, 0, 4}, {3, 1, 1, 1, 1},
                      // outside the table: no rule
                      {4, 1, 1, 1, 0}, {2, 1, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 1, 1, 0, 0}, {3, 1, 1, 0, 0}};
  for (const Row& r : rows) {
    XP_MASTER_RELATION_INFO m{1, r.slaves, r.light, r.fog, r.top};
    EXPECT_EQ(xp_iMasterSlaveRule(&m), r.rule) << int(r.slaves) << int(r.light) << int(r.fog) << int(r.top);
  }
}

TEST_F(XpListTest, BuoyLightAndTopmarkMakeOneDescription) {
  XP_DOUBLE_vScript(1, {XpEnum(BOYSHP, 2), XpList(COLOUR, {3, 4, 3}), XpText(OBJNAM, "Alpha")});
  XP_DOUBLE_vScript(2, {XpEnum(LITCHR, 2), XpList(COLOUR, {1})});
  XP_DOUBLE_vScript(3, {XpList(COLOUR, {2})});
  Load(1, BOYLAT, TRUE);
  // State 2 means that a group is open and waits for slaves. Its description is already being
  // filled at index iMaxLines, and that counter moves on when the group closes.
  EXPECT_EQ(xp_u8LoaderState(), 2);
  EXPECT_EQ(Info().iMaxLines, 0) << "an open group is not counted";
  Load(2, LIGHTS, TRUE);
  // The missing group flag does not keep the topmark out: it is stored as a slave first and closes
  // the group after that.
  Load(3, TOPMAR, FALSE);
  ASSERT_EQ(Info().iMaxLines, 1);
  EXPECT_EQ(xp_u8LoaderState(), 0);
  const XP_OBJ_DESCR& d = Info().sObjDescr[0];
  // Entries keep the order of arrival, with an object in front of its own attributes: 0 is the
  // buoy, 1 to 3 its attributes, 4 the light and 7 the topmark.
  EXPECT_EQ(Codes(0), "o14 a2 a72 a109 o71 a101 a72 o143 a72");
  EXPECT_EQ(d.sMasterRelationInfo.isMaster, 1);
  EXPECT_EQ(d.sMasterRelationInfo.ucNoofSlaves, 2);
  EXPECT_EQ(d.sMasterRelationInfo.isLightPresent, 1);
  EXPECT_EQ(d.sMasterRelationInfo.isFogSignalPresent, 0);
  EXPECT_EQ(d.sMasterRelationInfo.isTopMarkPresent, 1);
  EXPECT_EQ(Info().sPointLayerData[0].isValidGroup, 1);
  // The number counts the slaves without their master, so buoy, light and topmark give 2.
  EXPECT_EQ(Info().sPointLayerData[0].ucNoOfObjectsInGroup, 2);
  // Values as stored.
  EXPECT_EQ(d.ucObjType[1], XP_KIND_VALUE);
  EXPECT_EQ(d.unObjValue[1].ucAttributeType, CH2_ATTR_ENUM);
  EXPECT_EQ(d.unObjValue[1].unAttributeValue.ucEnum, 2);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.iNoInList, 3);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.ucAttributeListValue[1], 4);
  EXPECT_EQ(d.unObjValue[3].unAttributeValue.sString.iNoOfCharsInString, 5);
  EXPECT_EQ(std::string(d.unObjValue[3].unAttributeValue.sString.cString, 5), "Alpha");
  EXPECT_EQ(xp_iMasterSlaveRule(&d.sMasterRelationInfo), 2);
}

TEST_F(XpListTest, SecondLightOfAGroupIsLeftOutAndMarksTheGroup) {
  Load(1, BOYLAT, TRUE);
  Load(2, LIGHTS, TRUE);
  // A slave of a kind already present is neither stored nor counted. The group stays open all the
  // same, so the fog signal behind it can still join.
  Load(3, LIGHTS, TRUE);
  Load(4, FOGSIG, FALSE);
  ASSERT_EQ(Info().iMaxLines, 1);
  EXPECT_EQ(Codes(0), "o14 o71 o56");
  EXPECT_EQ(Info().sObjDescr[0].sMasterRelationInfo.ucNoofSlaves, 2);
  EXPECT_EQ(Info().sPointLayerData[0].isValidGroup, 0);
}

TEST_F(XpListTest, FeatureOutsideTheGroupClosesItAndStartsItsOwn) {
  Load(1, BOYLAT, TRUE);
  // This one call raises the count from 0 to 2: class 154 is no slave, so the buoy's group is
  // closed alone, and the rock is then stored and closed as a single object.
  Load(2, UWTROC, FALSE);
  ASSERT_EQ(Info().iMaxLines, 2);
  EXPECT_EQ(Codes(0), "o14");
  EXPECT_EQ(Codes(1), "o154");
  EXPECT_EQ(Info().sObjDescr[1].sMasterRelationInfo.isMaster, 0);
  // A master right after a closed group begins a group of its own; poiwrk is a slave without a
  // presence byte.
  Load(3, BOYCAR, TRUE);
  Load(4, POIWRK, FALSE);
  ASSERT_EQ(Info().iMaxLines, 3);
  EXPECT_EQ(Codes(2), "o11 o213");
  const XP_MASTER_RELATION_INFO& r = Info().sObjDescr[2].sMasterRelationInfo;
  // Class 213 raises the count but sets no presence byte, which is the combination that
  // xp_iMasterSlaveRule answers with 9.
  EXPECT_EQ(r.ucNoofSlaves, 1);
  EXPECT_EQ(r.isLightPresent + r.isFogSignalPresent + r.isTopMarkPresent, 0);
}

TEST_F(XpListTest, StatusesAndValueTypesOfTheWalk) {
  ATTRIBUTEINFO2 word{};
  word.usAttributeCode = 5;
  word.ucAttributeType = CH2_ATTR_WORD;
  // A status that only concerns one value skips that attribute and the walk goes on. Of these
  // seven answers two are stored, MARSYS 1 and the depth.
  XP_DOUBLE_vScript(1, {XpStatus(XP_VALUE_NOT_AVAILABLE, 10), XpStatus(XP_VALUE_UNKNOWN, 11),
                        XpStatus(0x10008117u, 12), XpEnum(MARSYS, 11), XpEnum(MARSYS, 1),
                        XpFloat(VALSOU, 12.5, 2), XpWalkAnswer{ENG_SUCCESS, word}});
  Load(1, UWTROC, FALSE);
  ASSERT_EQ(Info().iMaxLines, 1);
  EXPECT_EQ(Codes(0), "o154 a103 a143") << "skipped statuses, MARSYS 11 and a word type are not stored";
  const XP_OBJ_DESCR& d = Info().sObjDescr[0];
  EXPECT_EQ(d.unObjValue[1].unAttributeValue.ucEnum, 1);
  EXPECT_EQ(d.ucObjType[2], 0x21) << "kind 1, metres in the high four bits";
  EXPECT_EQ(d.unObjValue[2].ucAttributeType, CH2_ATTR_FLOAT);
  EXPECT_DOUBLE_EQ(d.unObjValue[2].unAttributeValue.fFloat, 12.5);

  // xp_load_attributes itself records the two value statuses as kinds 2 and 3.
  XP_OBJ_DESCR one{};
  ATTRIBUTEINFO2 a{};
  a.usAttributeCode = COLOUR;
  a.ucAttributeType = CH2_ATTR_LIST;
  EXPECT_EQ(xp_load_attributes(&one, &a, XP_VALUE_NOT_AVAILABLE), ENG_SUCCESS);
  EXPECT_EQ(xp_load_attributes(&one, &a, XP_VALUE_UNKNOWN), ENG_SUCCESS);
  one.ucObjType[2] = 0x7F;
  EXPECT_EQ(xp_load_attributes(&one, &a, 0x10008117u), ENG_SUCCESS);
  ASSERT_EQ(one.iMaxLines, 2) << "another condition stores nothing";
  EXPECT_EQ(one.ucObjType[0], XP_KIND_NOT_AVAILABLE);
  // Besides the kind, the value is filled with a number of its own: 1 for not available and 2 for
  // unknown.
  EXPECT_EQ(one.unObjValue[0].unAttributeValue.ulUnsignedInteger, 1u);
  EXPECT_EQ(one.ucObjType[1], XP_KIND_UNKNOWN);
  EXPECT_EQ(one.unObjValue[1].unAttributeValue.ulUnsignedInteger, 2u);
  EXPECT_EQ(one.uiObjCode[1], COLOUR);
}

TEST_F(XpListTest, TextAndListCountsFromTheCardAreClampedTo15) {
  std::vector<U8> colours(20);
  // The values run from 1 to 20, so the last one kept, at index 14, must be 15.
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<U8>(i + 1);
  XP_DOUBLE_vScript(1, {XpText(OBJNAM, "A forty character name of a lateral buoy"), XpList(COLOUR, colours)});
  Load(1, DEPARE, FALSE);
  const XP_OBJ_DESCR& d = Info().sObjDescr[0];
  ASSERT_EQ(d.iMaxLines, 3);
  EXPECT_EQ(d.unObjValue[1].unAttributeValue.sString.iNoOfCharsInString, 15);
  EXPECT_EQ(std::string(d.unObjValue[1].unAttributeValue.sString.cString, 15), "A forty charact");
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.iNoInList, 15);
  EXPECT_EQ(d.unObjValue[2].unAttributeValue.sList.ucAttributeListValue[14], 15);
}

TEST_F(XpListTest, ListThatWouldOverflowClosesTheDescriptionAndTheFeatureStartsTheNext) {
  // A buoy group whose light brings a list at entry 90 with 12 values.
  std::vector<XpWalkAnswer> many;
  for (int i = 0; i < 88; ++i) many.push_back(XpEnum(BOYSHP, 1));
  XP_DOUBLE_vScript(1, many);   // entries 0..88
  // The list is measured by its start and its number of values: 90 + 12 = 102 passes the 100
  // entries, although a stored list takes up a single entry.
  XP_DOUBLE_vScript(2, {XpList(COLOUR, std::vector<U8>(12, 4)), XpEnum(LITCHR, 2)});
  Load(1, BOYLAT, TRUE);
  ASSERT_EQ(Info().sObjDescr[0].iMaxLines, 89);
  Load(2, LIGHTS, FALSE);   // object entry at 89, the list would begin at 90
  // One call closes the full description, stores the light again in the next one and closes that
  // too, as the light has no group flag.
  ASSERT_EQ(Info().iMaxLines, 2);
  // These are the buoy's 89 entries and the light's object entry, so the light appears in both
  // descriptions.
  EXPECT_EQ(Info().sObjDescr[0].iMaxLines, 90) << "the light stored as far as it went";
  EXPECT_EQ(Codes(1), "o71 a72 a101") << "stored anew as a description of its own";
  EXPECT_EQ(xp_u8LoaderState(), 0);
}

TEST_F(XpListTest, TheHundredAndFirstObjectIsIgnored) {
  for (U32 i = 0; i < 101; ++i) Load(i + 1, DEPARE, FALSE);
  EXPECT_EQ(Info().iMaxLines, 100);
  EXPECT_EQ(Codes(99), "o42");
  // With the list full, a master must not open a group either; an open group would need a
  // description at index 100.
  Load(200, BOYLAT, TRUE);
  EXPECT_EQ(Info().iMaxLines, 100);
  EXPECT_EQ(xp_u8LoaderState(), 0);
}

TEST_F(XpListTest, AFullHundredthDescriptionEndsTheCallWithoutAnother) {
  for (U32 i = 0; i < 99; ++i) Load(i + 1, DEPARE, FALSE);
  std::vector<XpWalkAnswer> many;
  for (int i = 0; i < 88; ++i) many.push_back(XpEnum(BOYSHP, 1));
  XP_DOUBLE_vScript(500, many);
  XP_DOUBLE_vScript(501, {XpList(COLOUR, std::vector<U8>(12, 4))});
  Load(500, BOYLAT, TRUE);
  EXPECT_EQ(Info().iMaxLines, 99);
  // The list overflows as in the test before last, but index 99 was the last description. The
  // light cannot be stored anew, so the call ends with the full description counted and no group
  // open.
  Load(501, LIGHTS, FALSE);
  EXPECT_EQ(Info().iMaxLines, 100);
  EXPECT_EQ(Info().sObjDescr[99].iMaxLines, 90);
  EXPECT_EQ(xp_u8LoaderState(), 0);
}

TEST_F(XpListTest, ReaderErrorDropsTheFeatureAndTheQueryGoesOn) {
  XP_DOUBLE_vScript(1, {XpEnum(BOYSHP, 1)});
  // Status 0x8120 ends the walk as an error, unlike 0x10008117, which skips one attribute. BOYSHP
  // 4 behind it is not to be reached.
  XP_DOUBLE_vScript(2, {XpEnum(BOYSHP, 2), XpList(COLOUR, {3}), XpStatus(0x8120u, 0), XpEnum(BOYSHP, 4)});
  XP_DOUBLE_vScript(3, {XpEnum(BOYSHP, 3)});
  Load(1, UWTROC, FALSE);
  Load(2, BOYLAT, TRUE);   // a master failing: its group is not counted
  EXPECT_EQ(xp_u8LoaderState(), 0);
  EXPECT_EQ(Info().iMaxLines, 1);
  Load(3, DEPARE, FALSE);
  ASSERT_EQ(Info().iMaxLines, 2);
  EXPECT_EQ(Codes(0), "o154 a2");
  // The failed buoy had been filled in at this same index 1. Its entries, its master byte and its
  // count must be gone when the next feature is stored there.
  EXPECT_EQ(Codes(1), "o42 a2");
  EXPECT_EQ(Info().sObjDescr[1].sMasterRelationInfo.isMaster, 0);
  EXPECT_EQ(Info().sPointLayerData[1].ucNoOfObjectsInGroup, 0);
}

TEST_F(XpListTest, ReaderErrorInASlaveKeepsTheMasterWithTheSlavesBefore) {
  XP_DOUBLE_vScript(2, {XpEnum(LITCHR, 2)});
  XP_DOUBLE_vScript(3, {XpList(COLOUR, {1}), XpStatus(0x811Fu, 0)});
  Load(1, BOYLAT, TRUE);
  Load(2, LIGHTS, TRUE);
  // The topmark fails after its colour was read, so its object entry, its colour and its presence
  // byte are taken back. The group closes although the flag says that more follows.
  Load(3, TOPMAR, TRUE);
  ASSERT_EQ(Info().iMaxLines, 1);
  EXPECT_EQ(Codes(0), "o14 o71 a101");
  const XP_MASTER_RELATION_INFO& r = Info().sObjDescr[0].sMasterRelationInfo;
  EXPECT_EQ(r.ucNoofSlaves, 1);
  EXPECT_EQ(r.isTopMarkPresent, 0);
  EXPECT_EQ(xp_u8LoaderState(), 0);
  Load(4, FOGSIG, FALSE);   // the group is over: the fog signal stands alone
  ASSERT_EQ(Info().iMaxLines, 2);
  EXPECT_EQ(Codes(1), "o56");
}

// Random features with random answers (errors, conditions, long lists and texts, many
// attributes): the list and every description stay inside their 100 entries, counts inside 15,
// the state is one of the four, and an open group is the only uncounted description.
TEST_F(XpListTest, RandomQueriesStayInsideTheList) {
  // The fixed start makes the random numbers a repeatable series, so a failing run can be had
  // again.
  U32 seed = 12345;
  auto next = [&](U32 n) {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // The bound n must not be 0.
    return (seed >> 16) % n;
  };
  const U8 classes[] = {BOYLAT, BOYCAR, LIGHTS, FOGSIG, TOPMAR, POIWRK, UWTROC, DEPARE, 159, 40};
  for (int query = 0; query < 40; ++query) {
    xp_reset_objectinfo_list(list_.get());
    XP_DOUBLE_vClear();
    const U32 features = 20 + next(200);
    for (U32 f = 1; f <= features; ++f) {
      std::vector<XpWalkAnswer> answers;
      // Every fourth query draws up to 69 attributes per feature, enough for a group to fill its
      // 100 entries; the others draw at most 7 and fill the list with many short descriptions.
      const U32 n = next(query % 4 == 0 ? 70 : 8);
      for (U32 a = 0; a < n; ++a) {
        switch (next(8)) {
          case 0: answers.push_back(XpList(COLOUR, std::vector<U8>(next(300), U8(next(256))))); break;
          case 1: answers.push_back(XpText(OBJNAM, std::string(next(250), 'n').c_str())); break;
          case 2: answers.push_back(XpStatus(next(4) == 0 ? 0x8120u : 0x10008117u, 5)); break;
          case 3: answers.push_back(XpStatus(next(2) ? XP_VALUE_UNKNOWN : XP_VALUE_NOT_AVAILABLE, 6)); break;
          case 4: answers.push_back(XpFloat(VALSOU, next(1000) / 10.0, U8(next(16)))); break;
          default: answers.push_back(XpEnum(U16(next(230)), U8(next(256)))); break;
        }
      }
      XP_DOUBLE_vScript(f, answers);
      Load(f, classes[next(sizeof classes)], next(3) != 0);
      const XP_OBJSLIST_INFO& info = Info();
      ASSERT_GE(info.iMaxLines, 0);
      ASSERT_LE(info.iMaxLines, 100);
      // With 1 and 3 ruled out below, the loader rests between calls in state 0, nothing open, or
      // in state 2, a group open.
      ASSERT_LE(xp_u8LoaderState(), 3);
      ASSERT_NE(xp_u8LoaderState(), 1);
      ASSERT_NE(xp_u8LoaderState(), 3) << "a single object is always closed in its call";
    }
    const XP_OBJSLIST_INFO& info = Info();
    for (S32 i = 0; i < info.iMaxLines; ++i) {
      const XP_OBJ_DESCR& d = info.sObjDescr[i];
      ASSERT_GE(d.iMaxLines, 1) << "a counted description holds its object";
      ASSERT_LE(d.iMaxLines, 100);
      ASSERT_EQ(d.ucObjType[0], XP_KIND_OBJECT);
      for (S32 e = 0; e < d.iMaxLines; ++e) {
        const XP_OBJECT_VALUE& v = d.unObjValue[e];
        if ((d.ucObjType[e] & 0x0F) != XP_KIND_VALUE) continue;
        if (v.ucAttributeType == CH2_ATTR_LIST) {
          // The cast turns a negative count into a huge number, so one comparison covers both ends
          // of the range.
          ASSERT_LE(unsigned(v.unAttributeValue.sList.iNoInList), 15u);
        }
        if (v.ucAttributeType == CH2_ATTR_STRING) {
          ASSERT_LE(unsigned(v.unAttributeValue.sString.iNoOfCharsInString), 15u);
        }
      }
      const XP_MASTER_RELATION_INFO& r = d.sMasterRelationInfo;
      // The sum may stay below the count, since class 213 counts as a slave without a presence
      // byte, but it must not exceed it.
      ASSERT_LE(r.isLightPresent + r.isFogSignalPresent + r.isTopMarkPresent, r.ucNoofSlaves);
      if (!r.isMaster) {
        ASSERT_EQ(r.ucNoofSlaves, 0);
      }
    }
  }
}

TEST_F(XpListTest, TextHelpers) {
  char a[] = "lateral buoy", b[] = "\"Alpha\"", c[] = "12 m", d[] = "Depth";
  xp_FormatTextString(a);
  xp_FormatTextString(b);
  xp_FormatTextString(c);
  EXPECT_STREQ(a, "Lateral buoy");
  EXPECT_STREQ(b, "\"Alpha\"");
  EXPECT_STREQ(c, "12 m");
  xp_MakeStringLowerCase(d);
  xp_MakeStringLowerCase(a);
  EXPECT_STREQ(d, "depth");
  EXPECT_STREQ(a, "lateral buoy");

  char out[16];
  // An indent of 1 puts two spaces in front. A null label drops the colon as well, and a negative
  // indent counts as 0.
  xp_FormatLineString("Colour", "red", 1, out, sizeof out);
  EXPECT_STREQ(out, "  Colour: red");
  xp_FormatLineString(nullptr, "red", 0, out, sizeof out);
  EXPECT_STREQ(out, "red");
  xp_FormatLineString(nullptr, "red", -3, out, sizeof out);
  EXPECT_STREQ(out, "red");
  // indent + length + 3 reaching the size: empty.
  std::memset(out, 'x', sizeof out);
  // The check gives 1 + 12 + 3 = 16, which reaches the size, so nothing but the terminator is
  // written.
  xp_FormatLineString("L", "0123456789ab", 1, out, 16);
  EXPECT_STREQ(out, "");
  // One below: the label makes it longer than the size; cut and terminated.
  std::memset(out, 'x', sizeof out);
  // Here 1 + 11 + 3 = 15 passes, as the check leaves out the label. The whole line would be 2 + 7
  // + 11 = 20 characters and is cut to 15.
  xp_FormatLineString("Label", "0123456789a", 1, out, 16);
  EXPECT_EQ(std::strlen(out), 15u);
  EXPECT_STREQ(out, "  Label: 012345");
}

}  // namespace
