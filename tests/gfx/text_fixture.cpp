/*
 * RefFace reads glyph bitmaps and kerning straight from FreeType as reference values. The suite
 * starts the services, the store and then G_TRUETYPE once, with "SMDL" written before that last
 * step. Each test begins with font set 0, ASCII mode off and move on.
 */
#include "text_fixture.h"

#include <cstring>

RefFace::RefFace(const FONT_DEF& file, FT_Long faceIndex) {
  EXPECT_EQ(FT_Init_FreeType(&m_lib), 0);
  // FreeType does not copy these bytes, so they must outlive the face.
  EXPECT_EQ(FT_New_Memory_Face(m_lib, static_cast<const FT_Byte*>(file.pu8TTFdata),
                               static_cast<FT_Long>(file.u32MaxWidth), faceIndex, &m_face),
            0);
  FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);
}

RefFace::~RefFace() {
  // The face goes first, because FT_Done_FreeType also frees faces still open.
  if (m_face != nullptr) FT_Done_Face(m_face);
  if (m_lib != nullptr) FT_Done_FreeType(m_lib);
}

RefGlyph RefFace::glyph(FT_ULong codePoint, U32 nominalSize) {
  RefGlyph g;
  // Integer division cuts off: 44 gives 60 pixels, 30 gives 40.
  const FT_UInt pixels = nominalSize * 60 / 44;
  EXPECT_EQ(FT_Set_Pixel_Sizes(m_face, pixels, pixels), 0);
  g.index = FT_Get_Char_Index(m_face, codePoint);
  if (g.index == 0) return g;
  EXPECT_EQ(FT_Load_Glyph(m_face, g.index, FT_LOAD_RENDER), 0);
  const FT_Bitmap& b = m_face->glyph->bitmap;
  g.width = static_cast<int>(b.width);
  g.rows = static_cast<int>(b.rows);
  g.top = m_face->glyph->bitmap_top;
  g.pitch = b.pitch;
  g.coverage.assign(b.buffer, b.buffer + static_cast<size_t>(b.pitch) * b.rows);
  return g;
}

long RefFace::kerningX(FT_UInt left, FT_UInt right, U32 nominalSize) {
  const FT_UInt pixels = nominalSize * 60 / 44;
  FT_Set_Pixel_Sizes(m_face, pixels, pixels);
  FT_Vector v{0, 0};
  if (FT_Get_Kerning(m_face, left, right, FT_KERNING_UNFITTED, &v) != 0) return 0;
  // Kerning comes in 1/64 pixel and the shift rounds down: -96 becomes -2.
  return v.x >> 6;
}

void TextTest::SetUpTestSuite() {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);  // an international model
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
}

void TextTest::SetUp() {
  G_TRUETYPE_vSelectFontSet(0);
  G_TRUETYPE_vSetASCIIMode(FALSE);
  G_TRUETYPE_vSetMove(TRUE);
}

void TextTest::TearDown() {
  G_TRUETYPE_vSelectFontSet(0);
  G_TRUETYPE_vSetMove(TRUE);
}
