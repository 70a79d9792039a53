// The transducer capability table and its queries.
#include "sonar/frontend/s_transducer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/service_fixture.h"

namespace {

// param is a table row when transducer is TRUE and a set of beam bits when it is FALSE. Returning
// a std::string makes the comparisons below go by content, not by pointer.
std::string s_Label(U32 param, U8 source, BOOLEAN transducer) {
  return reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(param, source, transducer));
}

// The mask has to match as a whole: if containing the bits were enough, 0x0 would already match
// row 1 instead of reaching row 32. As row 0 is never found, an answer of 0 means that no row
// matched.
TEST(Transducer, CapabilityFindsTheLowestRow) {
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x63), 1);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x603000C9), 15);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x12345678), 0);
  EXPECT_EQ(S_TRANSDUCER_u8GetTransducerByCapability(0x0), 32) << "row 0 is never found, row 32 is";
}

TEST(Transducer, BeamsBySource) {
  // Row 26 shows how a mask divides: 0x2C00, 0x00700000, 0x60800000 and 0x0C004000 do not overlap
  // and, with the remaining 0x63, make up 0x6CF06C63. Sources 4 and 0xFFFF return that whole mask.
  // Row 2 gives the same beam, 0x100, for SI and DI.
  struct CASE {
    U8 transducer;
    U16 source;
    U32 beams;
  } cases[] = {{2, SONAR_SOURCE_SI, 0x100},         {2, SONAR_SOURCE_DI, 0x100},       {26, SONAR_SOURCE_SI, 0x2C00},
               {26, SONAR_SOURCE_CHIRP_DI, 0x60800000}, {26, SONAR_SOURCE_CHIRP_SI, 0x0C004000},
               {26, SONAR_SOURCE_DI, 0x00700000}, {15, SONAR_SOURCE_2D, 0x9},        {15, SONAR_SOURCE_CHIRP, 0xC0},
               {16, SONAR_SOURCE_360, 0x01000000}, {26, 4, 0x6CF06C63},            {26, 0xFFFF, 0x6CF06C63}};
  for (const CASE& k : cases) {
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(k.transducer, k.source), k.beams)
        << int(k.transducer) << " " << k.source;
  }
}

TEST(Transducer, ModelBeams) {
  // The model's mask covers all of row 26, while the local mask covers row 15 (0x603000C9) but not
  // the 360 beam 0x01000000.
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsSupportedByModel(), 0x6DF17FFFu);
  EXPECT_EQ(S_TRANSDUCER_u32GetLocalBeamsSupportedByModel(), 0x603000FFu);
  EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(26), 0x6CF06C63u);
}

TEST(Transducer, NumbersAboveTheTableAnswerAsRowZero) {
  // 36 is the first number past the table and 255 the largest a U8 holds.
  for (U32 t : {36u, 40u, 255u}) {
    U8 n = static_cast<U8>(t);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducer(n), 0u) << t;
    for (U16 source = 0; source < 12; source++) EXPECT_EQ(S_TRANSDUCER_u32GetBeamsForTransducerAndSource(n, source), 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetSonarSources(n), 0u);
    EXPECT_EQ(S_TRANSDUCER_u32GetBeamsToDisplay(n), 0u);
    // The pointer is checked with ASSERT because the next lines index the name list by language.
    ASSERT_NE(S_TRANSDUCER_pasGetTransducerName(n), nullptr);
    EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(n)[0], "Unknown");
    // The 16-bit languages hold the name as big-endian 16-bit units ending in two zero bytes.
    const char* wide = S_TRANSDUCER_pasGetTransducerName(n)[26];
    // The length of 16 is given explicitly, seven letters and a terminator at two bytes each,
    // because the text starts with a zero byte and a C string comparison would stop there.
    EXPECT_EQ(std::string(wide, 16), std::string("\0U\0n\0k\0n\0o\0w\0n\0\0", 16));
    EXPECT_EQ(s_Label(t, 1, TRUE), "");
    EXPECT_EQ(s_Label(t, 0, TRUE), "");
  }
  // These rows lie inside the table and still carry no name of their own.
  for (U32 t : {0u, 12u, 13u, 14u, 32u}) EXPECT_STREQ(S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(t))[0], "Unknown");
  EXPECT_STRNE(S_TRANSDUCER_pasGetTransducerName(15)[0], "Unknown");
}

TEST(Transducer, LabelsByRowAndSource) {
  // Sources 0 to 2 depend on the row, and row 0 gives an empty text there. Source 3 reads "455"
  // for both rows tried, and sources 4 and 8 read "NONE".
  struct CASE {
    U32 row;
    U8 source;
    const char* label;
  } cases[] = {{28, 0, "Full"},     {26, 1, "455/800 VEXA"}, {33, 1, "455/ VEXA"}, {15, 0, "200/455"}, {1, 0, "83/200"},
               {4, 0, "50/200"},    {23, 0, "50/83"},        {7, 0, "200"},        {5, 2, "455/262"}, {10, 2, "455/800"},
               {2, 1, "455"},       {2, 2, "455"},           {26, 2, "455/800 VEXA"}, {34, 2, "455/ VEXA"}, {31, 0, "Full"},
               {27, 0, "200"},      {0, 0, ""},              {15, 3, "455"},       {1, 3, "455"},     {15, 8, "NONE"},
               {0, 4, "NONE"}};
  for (const CASE& k : cases) EXPECT_EQ(s_Label(k.row, k.source, TRUE), k.label) << k.row << " " << int(k.source);
  // Every row in every label stays a terminated text within the buffer.
  for (U32 row = 0; row < TRANSDUCER_ROWS; row++) {
    // A size below 64 leaves room for the terminator in 64 bytes.
    for (U8 source = 0; source < 5; source++) EXPECT_LT(s_Label(row, source, TRUE).size(), 64u);
  }
}

TEST(Transducer, LabelsOfBeamSets) {
  // For source 0 each low bit adds one word, and the frequencies come in rising order, not bit
  // order: 0x7 reads "50/83/200" although 200 is bit 0. So 0x42 is 0x2 (83) plus 0x40 (High). Bit
  // 31 adds nothing, and a set without a known bit for its source gives an empty text.
  struct CASE {
    U32 beams;
    U8 source;
    const char* label;
  } cases[] = {{0x11, 0, "200/Low"}, {0x21, 0, "200/Med"}, {0x42, 0, "83/High"}, {0x30, 0, "Low/Med"}, {0x60, 0, "Med/High"},
               {0x80, 0, "High (455 kHz)"}, {0x7, 0, "50/83/200"}, {0xFF, 0, "50/83/200/455/Low/Med/High/High (455 kHz)"},
               {0x80000001, 0, "200"}, {0x00100000, 1, "800"}, {0x40000000, 1, "455"}, {0x1000, 2, "262"}, {0x10000000, 2, ""}};
  for (const CASE& k : cases) EXPECT_EQ(s_Label(k.beams, k.source, FALSE), k.label) << std::hex << k.beams;
}

TEST(Transducer, ItemsAndElementBits) {
  TEST_vServiceInit();
  // The checks below build on each other's items, so they start from a fresh database and their
  // order matters.
  H_DATABASE_vInit();
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer()) << "no SSTS";
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 17, P_NORMAL);
  EXPECT_FALSE(S_TRANSDUCER_bIsDefaultTransducer()) << "SSTS 17, no SSTD";
  EXPECT_TRUE(S_TRANSDUCER_bIsNadiview());
  H_DATABASE_bUpdateValueU32(FCID("SSTD"), 17, P_NORMAL);
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 15, P_NORMAL);
  EXPECT_FALSE(S_TRANSDUCER_bIsDefaultTransducer());
  // Without SSTD the default falls back to row 15, which is what SSTS holds by now; that is also
  // why 17 was not the default before SSTD was set.
  H_DATABASE_vDeleteEntry(FCID("SSTD"));
  EXPECT_TRUE(S_TRANSDUCER_bIsDefaultTransducer());
  EXPECT_FALSE(S_TRANSDUCER_bIsLatiview());
  // SSTS is still 15 here, so the answer changes through YST3 alone.
  H_DATABASE_bUpdateValueU32(FCID("YST3"), 26, P_NORMAL);
  EXPECT_TRUE(S_TRANSDUCER_bIsLatiview());
  H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, P_NORMAL);
  // CSFL is in kilohertz: 83 x 1000 = 83000.
  EXPECT_EQ(S_TRANSDUCER_u32LFBeamFrequencyHertz(), 83000u);
  EXPECT_EQ(S_TRANSDUCER_u32GetDefaultTransducer(), 15u);
  EXPECT_TRUE(S_TRANSDUCER_bIsSupportedTransducer(17));
  EXPECT_FALSE(S_TRANSDUCER_bIsSupportedTransducer(26));

  // The result is the source's own bit if the selection has it, else 0. CHIRP has no bit, so even
  // a full selection gives 0.
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0xF, SONAR_SOURCE_360), 0x8u);
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0x5, SONAR_SOURCE_DI), 0x0u);
  EXPECT_EQ(S_TRANSDUCER_u32GetElementBit(0xFFFFFFFF, SONAR_SOURCE_CHIRP), 0x0u);
  U32 selection = 0;
  S_TRANSDUCER_vSetElementBit(&selection, SONAR_SOURCE_SI);
  // TEMP_SOURCE has no bit either, so the selection keeps just the 0x4 of SI.
  S_TRANSDUCER_vSetElementBit(&selection, TEMP_SOURCE);
  EXPECT_EQ(selection, 0x4u);
  S_TRANSDUCER_vUnsetElementBit(&selection, SONAR_SOURCE_SI);
  EXPECT_EQ(selection, 0x0u);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
  S_TRANSDUCER_vSet2DTransducer(17);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 17);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(7), 0);
}

}  // namespace
