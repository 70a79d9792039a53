// Attribute values as text: unit labels, the conversions into the display unit and the values
// of a light, on descriptions filled by hand.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/xp/xp.h"

namespace {

// Builds descriptions by hand and checks the text of single values and the values picked out for a
// light. Descr appends entries to a zeroed description; Convert hands one entry to
// xp_ConvertUnits, and Light runs the light search over the whole description. The display unit is
// the global xp_DepthUnit, so it is set before a conversion and the fixture puts it back to 1
// afterwards.
constexpr U16 COLOUR = 72, LITCHR = 101, SIGPER = 128, VALNMR = 142, VALSOU = 143, CATZOC = 71;

// Kind, code and value of one entry share an index in parallel arrays, so iMaxLines may advance
// only once the last of them is written. Callers keep the number of entries within the arrays.
struct Descr {
  XP_OBJ_DESCR d{};
  Descr& Object(U16 code) {
    d.ucObjType[d.iMaxLines] = XP_KIND_OBJECT;
    d.uiObjCode[d.iMaxLines++] = code;
    return *this;
  }
  Descr& Float(U16 code, double v, U8 unit) {
    // The low four bits hold the kind and the high four the unit; the shift binds before the or,
    // so kind 1 with unit 2 gives 0x21.
    d.ucObjType[d.iMaxLines] = static_cast<U8>(XP_KIND_VALUE | unit << 4);
    d.uiObjCode[d.iMaxLines] = code;
    d.unObjValue[d.iMaxLines].ucAttributeType = CH2_ATTR_FLOAT;
    d.unObjValue[d.iMaxLines++].unAttributeValue.fFloat = v;
    return *this;
  }
  Descr& Enum(U16 code, U8 v, U8 kind = XP_KIND_VALUE) {
    d.ucObjType[d.iMaxLines] = kind;
    d.uiObjCode[d.iMaxLines] = code;
    d.unObjValue[d.iMaxLines].ucAttributeType = CH2_ATTR_ENUM;
    d.unObjValue[d.iMaxLines++].unAttributeValue.ucEnum = v;
    return *this;
  }
  Descr& List(U16 code, std::initializer_list<U8> v, S32 count = -1) {
    d.ucObjType[d.iMaxLines] = XP_KIND_VALUE;
    d.uiObjCode[d.iMaxLines] = code;
    XP_OBJECT_VALUE& o = d.unObjValue[d.iMaxLines++];
    o.ucAttributeType = CH2_ATTR_LIST;
    // With the default of -1 the real number of values is stored; a count from 0 up is stored as
    // given and may claim more than was filled in.
    o.unAttributeValue.sList.iNoInList = count < 0 ? static_cast<S32>(v.size()) : count;
    S32 i = 0;
    for (U8 x : v) o.unAttributeValue.sList.ucAttributeListValue[i++] = x;
    return *this;
  }
};

class XpAttr : public ::testing::Test {
 protected:
  void TearDown() override { xp_DepthUnit = 1; }
  std::pair<std::string, std::string> Convert(const XP_OBJ_DESCR& d, SINT entry) {
    char value[XP_VALUE_TEXT_SIZE], unit[8];
    std::memset(value, 'x', sizeof value);
    std::memset(unit, 'x', sizeof unit);
    EXPECT_EQ(xp_ConvertUnits(&d, entry, value, unit), ENG_SUCCESS);
    return {value, unit};
  }
};

TEST_F(XpAttr, UnitLabels) {
  const char* expected[] = {"", "'", "m", "ft", "fms", "\xB0", "", "NM", "kt", "t", "s", "mm", "Hz"};
  for (SINT i = 0; i < XP_UNIT_LABELS; ++i) EXPECT_STREQ(xp_GetsPlUnitLabel(i), expected[i]) << i;
  EXPECT_STREQ(xp_GetsPlUnitLabel(13), "");
  EXPECT_STREQ(xp_GetsPlUnitLabel(-1), "");
}

TEST_F(XpAttr, ConversionsIntoTheDisplayUnit) {
  struct Case {
    double value;
    U8 stored;
    U32 display;
    const char* text;
    const char* unit;
  };
  // Stored units are label numbers, one ahead of the display units: 2, 3 and 4 are metres, feet
  // and fathoms, shown for display units 1, 2 and 3. A whole result prints without decimals,
  // another with two: 10 m stays "10", but 10 ft become 3.048 m and print "3.05".
  const Case cases[] = {
      {12.5, 2, 2, "41.01", "ft"},   // VALSOU 12.5 m in feet: 41.0105
      {10, 2, 3, "5.47", "fms"},     // a 10 m contour in fathoms: 5.4702
      {10, 2, 1, "10", "m"},
      {2, 4, 2, "12", "ft"},         // fathoms to feet: 6
      {2, 4, 1, "3.66", "m"},
      {10, 3, 1, "3.05", "m"},
      {12, 3, 3, "2.00", "fms"},     // 12 x 0.16667 as a float: 2.00004, not an integer
      {1.5, 8, 2, "1.50", "kt"},     // CURVEL keeps its own label whatever the unit
      {3, 7, 3, "3", "NM"},
      {3, 14, 1, "3", ""},           // a label number beyond the table: no label
      {12.5, 2, 0, "0", ""},         // no display unit
      {12.5, 2, 9, "0", ""},
  };
  for (const Case& c : cases) {
    xp_DepthUnit = c.display;
    Descr d;
    d.Object(136).Float(VALSOU, c.value, c.stored);
    EXPECT_EQ(Convert(d.d, 1), std::make_pair(std::string(c.text), std::string(c.unit)))
        << c.value << " unit " << int(c.stored) << " shown in " << c.display;
  }
  // Not a float, and an entry outside the description.
  xp_DepthUnit = 2;
  Descr d;
  d.Object(136).Enum(VALSOU, 9);
  EXPECT_EQ(Convert(d.d, 1), std::make_pair(std::string("0"), std::string("")));
  EXPECT_EQ(Convert(d.d, 5), std::make_pair(std::string("0"), std::string("")));
  EXPECT_EQ(Convert(d.d, -1), std::make_pair(std::string("0"), std::string("")));
}

TEST_F(XpAttr, FactorsAreSinglePrecisionConstants) {
  // The factor is a float widened to double, so it differs from the double 3.28084 in its last
  // digits. The exact comparison pins that rounding.
  EXPECT_EQ(xp_ConvertMetertoFeet(1.0), static_cast<double>(3.28084f));
  EXPECT_NE(xp_ConvertMetertoFeet(1.0), 3.28084);
  EXPECT_EQ(xp_ConvertMetertoFathoms(1.0), static_cast<double>(0.54702f));
  EXPECT_EQ(xp_ConvertFeetToMeter(1.0), static_cast<double>(0.3048f));
  EXPECT_EQ(xp_ConvertFeetToFathoms(1.0), static_cast<double>(0.16667f));
  EXPECT_EQ(xp_ConvertFathomsToMeters(1.0), static_cast<double>(1.8288f));
  EXPECT_EQ(xp_ConvertFathomsToFeet(2.0), 12.0);
}

// The start values 9, 99 and -1 are none that these tests expect from the call, so a field left
// alone can be told from one that was set.
struct Light {
  U8 cf = 9, c = 99, colf = 9, pf = 9, rf = 9;
  XP_ATTRIB_VALUE colours{};
  double period = -1, range = -1;
  explicit Light(const XP_OBJ_DESCR& d) {
    EXPECT_EQ(xp_get_light_attrib_values(&cf, &c, &colf, &colours, &pf, &period, &rf, &range, &d), ENG_SUCCESS);
  }
};

TEST_F(XpAttr, LightValuesOfTheFirstLight) {
  Descr d;
  // The light's values lie between object entry 71 and the next object entry. LITCHR 7 stands
  // before it and belongs to the buoy; colour 4 stands behind object 143 and belongs to that.
  d.Object(14).Enum(LITCHR, 7).Object(71).List(COLOUR, {1, 3}).Enum(LITCHR, 2).Float(SIGPER, 4, 10).Float(VALNMR, 3, 7)
      .Object(143).List(COLOUR, {4});
  Light l(d.d);
  EXPECT_EQ(l.cf, 1);
  EXPECT_EQ(l.c, 2) << "the buoy's own LITCHR is not the light's";
  ASSERT_EQ(l.colf, 1);
  EXPECT_EQ(l.colours.sList.iNoInList, 2);
  EXPECT_EQ(l.colours.sList.ucAttributeListValue[0], 1);
  EXPECT_EQ(l.colours.sList.ucAttributeListValue[1], 3);
  EXPECT_EQ(l.pf, 1);
  EXPECT_EQ(l.period, 4);
  EXPECT_EQ(l.rf, 1);
  EXPECT_EQ(l.range, 3);
}

TEST_F(XpAttr, LightWithoutValues) {
  {
    Descr d;   // the light is the last entry
    d.Object(14).List(COLOUR, {4}).Object(71);
    Light l(d.d);
    EXPECT_EQ(l.cf + l.colf + l.pf + l.rf, 0);
    EXPECT_EQ(l.c, 99) << "nothing written when not found";
    EXPECT_EQ(l.period, -1);
  }
  {
    Descr d;   // an object entry right after the light; a CATZOC attribute is no light
    // CATZOC has the same number, 71, as the light class, so the search must look at the entry
    // kind as well. By the code alone, LITCHR 3 would pass for the light's character.
    d.Object(14).Enum(CATZOC, 1).Enum(LITCHR, 3).Object(71).Object(143).List(COLOUR, {4});
    Light l(d.d);
    EXPECT_EQ(l.cf + l.colf + l.pf + l.rf, 0);
  }
  {
    Descr d;   // a character whose value is not available is not a character
    d.Object(71).Enum(LITCHR, 1, XP_KIND_NOT_AVAILABLE).List(COLOUR, {1, 2}, 40);
    Light l(d.d);
    EXPECT_EQ(l.cf, 0);
    ASSERT_EQ(l.colf, 1);
    EXPECT_EQ(l.colours.sList.iNoInList, 15) << "a count beyond the stored values is clamped";
  }
}

}  // namespace
