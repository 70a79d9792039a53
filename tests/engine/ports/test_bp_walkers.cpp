// The ports database's walkers: external file names, extended entity lists and other data, and
// the decoding of field values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"

namespace {

// Builds small ports images in memory, opens them through the fixture and checks what the walkers
// hand back. Le writes numbers low byte first and Field a field's description; WithOtherData packs
// descriptions and values into one site, so both vectors must list the fields in the same order.
// The walks share the fixture's t: a 1 before the output argument starts a walk, a 0 goes on from
// where the last call stopped. The last test calls two internal functions without an image.
void Le(std::vector<U8>& b, U32 v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}

// Tokens 11.. of language 1 used by the other-data fields.
constexpr U16 TEL = 9;      // "Tel."
// The numbers follow the order in which WithOtherData appends its strings behind the catalogue's
// own tokens, so a token added to Catalogue shifts 11 to 16.
constexpr U16 DEPTH = 11;
constexpr U16 KIND = 12;
constexpr U16 YES = 13;
constexpr U16 NO = 14;
constexpr U16 NOTE = 15;
constexpr U16 LONG = 16;

TEST_PortsImage WithOtherData(const std::vector<U8>& descriptors, const std::vector<U8>& section) {
  TEST_PortsImage img = PortsTest::Catalogue();
  for (const char* s : {"Depth", "Kind", "Yes", "No", "Note"}) img.languages[0].tokens.push_back(s);
  img.languages[0].tokens.push_back(std::string(200, 'L'));
  img.items.push_back({0, TEL, 0});  // item 6: the other data of a site
  TEST_PortsRecord r;
  r.section = section;
  img.tables.push_back({256, 6, {r}});
  img.fields.push_back({256, descriptors});
  img.sites.push_back(PortsTest::Site(0, 10.0, 10.0, "Harbour", {{6, 1}}));
  return img;
}

// Writes type, subtype, a 2-byte name token, a count byte and 2 bytes for each choice. KIND with
// {YES, NO} gives 00 00, 0C 00, 02, 0D 00, 0E 00.
void Field(std::vector<U8>& d, U8 type, U8 subtype, U16 name, std::vector<U16> choices = {}) {
  d.push_back(type);
  d.push_back(subtype);
  Le(d, name, 2);
  d.push_back(static_cast<U8>(choices.size()));
  for (U16 c : choices) Le(d, c, 2);
}

TEST_F(PortsTest, OtherDataByNameAndWalk) {
  std::vector<U8> desc, data;
  Field(desc, 2, 1, DEPTH);
  Le(data, 35, 2);
  Field(desc, 1, 0, TEL);
  data.push_back(15);
  for (char c : std::string("+1 305 555 0100")) data.push_back(static_cast<U8>(c));
  Field(desc, 0, 0, KIND, {YES, NO});
  // Choices count from 1, so 2 picks NO.
  data.push_back(2);
  ASSERT_EQ(Open(WithOtherData(desc, data)), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  OTHERDATA o{};
  ASSERT_EQ(bp_GetOtherDataByName(&t, 1, "Tel.", &o), BP_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(o.AttributeName), "Tel.");
  EXPECT_EQ(o.AttributeType, ATTRIB_STRING);
  EXPECT_STREQ(reinterpret_cast<char*>(o.AttribValue[0].String), "+1 305 555 0100");
  EXPECT_EQ(bp_GetOtherDataByName(&t, 1, "Fax", &o), BP_NO_DATA);
  BP_OTHER_DATA w{};
  std::vector<std::string> fields;
  ERRORCODE e = bp_GetOtherData(&t, 1, 1, &w);
  // The bound ends the test even if the walk never reports its end; three fields need four calls.
  for (int k = 0; k < 10 && e == BP_SUCCESS; k++) {
    fields.push_back(reinterpret_cast<char*>(w.Data.AttributeName));
    e = bp_GetOtherData(&t, 1, 0, &w);
  }
  EXPECT_EQ(e, BP_WALK_OVER);
  EXPECT_EQ(fields, (std::vector<std::string>{"Depth", "Tel.", "Kind"}));
}

TEST_F(PortsTest, FieldValuesDecode) {
  // A row that expects an error is checked for that code alone. Otherwise kind must match, and the
  // value is compared with text when given, else with number.
  struct Case {
    const char* what;
    U8 type, subtype;
    std::vector<U16> choices;
    // The same bytes mean different things by subtype: FE FF is not applicable as an unsigned
    // 16-bit value but -2 as a signed one, and the signed 32-bit mark for missing is 0x7FFFFFFF.
    std::vector<U8> data;
    ERRORCODE result;
    ATTRIBUTETYPE kind;
    double number;
    const char* text;
  } cases[] = {
      {"choice 2 of 2", 0, 0, {YES, NO}, {2}, BP_SUCCESS, ATTRIB_STRING, 0, "No"},
      {"choice 0", 0, 0, {YES, NO}, {0}, BP_ERR_OFFSET, ATTRIB_INTEGER, 0, nullptr},
      {"choice 3 of 2", 0, 0, {YES, NO}, {3}, BP_ERR_OFFSET, ATTRIB_INTEGER, 0, nullptr},
      {"token", 1, 1, {}, {NOTE, 0}, BP_SUCCESS, ATTRIB_STRING, 0, "Note"},
      {"token missing", 1, 1, {}, {0xFF, 0xFF}, BP_VALUE_MISSING, ATTRIB_INTEGER, 0, nullptr},
      {"u16", 2, 1, {}, {0x34, 0x12}, BP_SUCCESS, ATTRIB_UNSIGNED, 0x1234, nullptr},
      {"u16 n/a", 2, 1, {}, {0xFE, 0xFF}, BP_NOT_APPLICABLE, ATTRIB_INTEGER, 0, nullptr},
      {"u16 missing", 2, 1, {}, {0xFF, 0xFF}, BP_VALUE_MISSING, ATTRIB_INTEGER, 0, nullptr},
      {"s16", 2, 3, {}, {0xFE, 0xFF}, BP_SUCCESS, ATTRIB_INTEGER, -2, nullptr},
      {"s32 missing", 2, 4, {}, {0xFF, 0xFF, 0xFF, 0x7F}, BP_VALUE_MISSING, ATTRIB_INTEGER, 0, nullptr},
      {"u32 scaled by 32", 2, 0x22, {}, {64, 0, 0, 0}, BP_SUCCESS, ATTRIB_FLOAT, 2.0, nullptr},
      {"s16 scaled by 64", 2, 0x43, {}, {0xE0, 0xFF}, BP_SUCCESS, ATTRIB_FLOAT, -0.5, nullptr},
      {"id 16", 4, 1, {}, {7, 0}, BP_SUCCESS, ATTRIB_IDNUMBER, 7, nullptr},
      {"id 32 n/a", 4, 2, {}, {0xFE, 0xFF, 0xFF, 0xFF}, BP_NOT_APPLICABLE, ATTRIB_INTEGER, 0, nullptr},
      {"unknown type", 3, 0, {}, {0, 0}, BP_ERR_VALUE_TYPE, ATTRIB_INTEGER, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<U8> desc;
    Field(desc, c.type, c.subtype, DEPTH, c.choices);
    ASSERT_EQ(Open(WithOtherData(desc, c.data)), BP_SUCCESS);
    bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
    BP_OTHER_DATA w{};
    EXPECT_EQ(bp_GetOtherData(&t, 1, 1, &w), c.result);
    if (c.result != BP_SUCCESS) continue;
    EXPECT_EQ(w.Data.AttributeType, c.kind);
    const ATTRIBUTEVALUE& v = w.Data.AttribValue[0];
    if (c.text) {
      EXPECT_STREQ(reinterpret_cast<const char*>(v.String), c.text);
    } else if (c.kind == ATTRIB_FLOAT) {
      // Exact comparison works because both scaled values have exact binary forms: 64 / 32 = 2.0,
      // and E0 FF is -32, so -32 / 64 = -0.5.
      EXPECT_EQ(v.Float, c.number);
    } else if (c.kind == ATTRIB_INTEGER) {
      EXPECT_EQ(v.SignedInteger, static_cast<SLONG>(c.number));
    } else {
      EXPECT_EQ(v.UnSignedInteger, static_cast<unsigned long>(c.number));
    }
  }
}

// Name and value are both 200 characters long and both come back cut to 127. The walk must still
// move on by the 200 stored bytes: stepping by the cut length would leave it among the T bytes,
// and Depth would not read as 42.
TEST_F(PortsTest, LongTextsAreCutAndTheWalkGoesOn) {
  std::vector<U8> desc, data;
  Field(desc, 1, 0, LONG);  // its name: a token of 200 characters
  data.push_back(200);
  data.insert(data.end(), 200, 'T');
  Field(desc, 2, 1, DEPTH);
  Le(data, 42, 2);
  ASSERT_EQ(Open(WithOtherData(desc, data)), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  BP_OTHER_DATA w{};
  ASSERT_EQ(bp_GetOtherData(&t, 1, 1, &w), BP_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(w.Data.AttributeName)), std::string(127, 'L'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(w.Data.AttribValue[0].String)), std::string(127, 'T'));
  ASSERT_EQ(bp_GetOtherData(&t, 1, 0, &w), BP_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(w.Data.AttributeName), "Depth");
  EXPECT_EQ(w.Data.AttribValue[0].UnSignedInteger, 42u);
}

TEST_F(PortsTest, ExternalFileNames) {
  TEST_PortsImage img = Catalogue();
  TEST_PortsRecord a, b;
  a.fileName = "PILOT/HARBOUR1.PDF";
  b.fileName = "PILOT/HARBOUR2.PDF";
  img.tables.push_back({16, 1, {a, b}});
  // The pair {3, 0} gives no file name, so the walk has to pass over it between HARBOUR1 and
  // HARBOUR2.
  img.sites.push_back(Site(0, 10.0, 10.0, "Two", {{1, 1}, {3, 0}, {1, 2}}));
  img.sites.push_back(Site(0, 10.0, 10.1, "One", {{1, 2}}));
  img.sites.push_back(Site(0, 10.0, 10.2, "None", {{3, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  EXTERNALFILENAME_INFO info{};
  EXPECT_EQ(bp_GetExternFileName(&t, 1, 1, &info), BP_MORE);
  EXPECT_STREQ(reinterpret_cast<char*>(info.ExtFileName), "PILOT/HARBOUR1.PDF");
  EXPECT_EQ(bp_GetExternFileName(&t, 1, 0, &info), BP_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(info.ExtFileName), "PILOT/HARBOUR2.PDF");
  EXPECT_EQ(bp_GetExternFileName(&t, 1, 0, &info), BP_WALK_OVER);
  EXPECT_EQ(bp_GetExternFileName(&t, 2, 1, &info), BP_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(info.ExtFileName), "PILOT/HARBOUR2.PDF");
  EXPECT_EQ(bp_GetExternFileName(&t, 3, 1, &info), BP_NO_SERVICES);
  // info still held HARBOUR2 from the call before, so the empty name shows that a site without
  // files clears the output.
  EXPECT_STREQ(reinterpret_cast<char*>(info.ExtFileName), "");
}

TEST_F(PortsTest, ExtendedDataTenEntitiesACall) {
  TEST_PortsImage img = Catalogue();
  std::vector<TEST_PortsRecord> files;
  for (int k = 1; k <= 3; k++) {
    TEST_PortsRecord f;
    f.fileName = "PHOTO" + std::to_string(k) + ".JPG";
    files.push_back(f);
  }
  img.tables.push_back({16, 2, files});
  TEST_PortsRecord x;
  std::vector<std::pair<U16, U32>> many;
  // Twelve entities with ids 1000 to 1011 and file numbers going 1, 2, 3, 1 and so on; k = 1 gives
  // file 2, hence PHOTO2.JPG in XF2Data[1] below.
  for (U32 k = 0; k < 12; k++) many.emplace_back(static_cast<U16>(1 + k % 3), 1000 + k);
  x.groups = {{0x101, {{2, 500}}}, {215, many}};
  img.tables.push_back({15, 1, {x}});
  img.sites.push_back(Site(0, 10.0, 10.0, "Harbour", {{1, 1}}));
  // Record number 0: the service is there without data, which the last check expects as
  // BP_VALUE_MISSING, unlike BP_NO_DATA for a code that site 1's record lacks.
  img.sites.push_back(Site(0, 10.0, 10.1, "Bare", {{1, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  SERVICEDATA_INFO info{};
  // Code 215: the second group's 12 entities, ten and then two.
  ASSERT_EQ(bp_GetXF2ServiceData(&t, 1, 215, 1, &info), BP_MORE);
  EXPECT_EQ(info.ServiceData.uNoOfEntites, 10u);
  EXPECT_EQ(info.ServiceData.XF2Data[0].UniqueID, 1000u);
  EXPECT_STREQ(reinterpret_cast<char*>(info.ServiceData.XF2Data[1].FileName), "PHOTO2.JPG");
  EXPECT_EQ(info.ServiceData.XF2Data[0].S57Code, 215);
  EXPECT_EQ(bp_GetXF2ServiceData(&t, 1, 215, 0, &info), BP_SUCCESS);
  EXPECT_EQ(info.ServiceData.uNoOfEntites, 2u);
  EXPECT_EQ(info.ServiceData.XF2Data[1].UniqueID, 1011u);
  EXPECT_EQ(bp_GetXF2ServiceData(&t, 1, 215, 0, &info), BP_WALK_OVER);
  // All codes: the first group's entity (code 0x101: its low byte 1) and nine of the second.
  ASSERT_EQ(bp_GetXF2ServiceData(&t, 1, 0, 1, &info), BP_MORE);
  EXPECT_EQ(info.ServiceData.XF2Data[0].UniqueID, 500u);
  EXPECT_EQ(info.ServiceData.XF2Data[0].S57Code, 1);
  EXPECT_EQ(info.ServiceData.XF2Data[1].UniqueID, 1000u);
  EXPECT_EQ(bp_GetXF2ServiceData(&t, 1, 0, 0, &info), BP_SUCCESS);
  // 1 + 12 = 13 entities over both groups: ten in the first call and three here.
  EXPECT_EQ(info.ServiceData.uNoOfEntites, 3u);
  EXPECT_EQ(bp_GetXF2ServiceData(&t, 1, 12, 1, &info), BP_NO_DATA);
  EXPECT_EQ(bp_GetXF2ServiceData(&t, 2, 215, 1, &info), BP_VALUE_MISSING);
}

TEST(PortsInternals, PowerAndVisit) {
  EXPECT_EQ(bp_Power(0, 5), 0);
  EXPECT_EQ(bp_Power(3, 0), 1);
  EXPECT_EQ(bp_Power(3, 5), 5);
  // n[0] links to n[2] and n[1], and n[2] to n[3]. The number 2 occurs twice, in n[1] with second
  // value 0 and in n[3] with 1, so a search has to match both; 3 exists only with 1, and asking
  // for it with 0 finds nothing.
  PORTSERV n[4] = {{1, 0, &n[2], &n[1]}, {2, 0, nullptr, nullptr}, {3, 1, nullptr, &n[3]}, {2, 1, nullptr, nullptr}};
  EXPECT_EQ(bp_VisitTree(&n[0], 1, 2), &n[3]);
  EXPECT_EQ(bp_VisitTree(&n[0], 0, 2), &n[1]);
  EXPECT_EQ(bp_VisitTree(&n[0], 0, 3), nullptr);
}

}  // namespace
