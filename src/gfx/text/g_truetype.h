// TrueType text: three faces compiled into the program (a bold and a regular Latin face whose
// 8-bit look-up goes through the font sets' code pages, and a CJK face reached by Unicode), a
// font record per face and nominal size, measuring and anti-aliased drawing of 8-bit and 16-bit
// big-endian texts into RGB565 bitmaps, and fixed-width digits for changing numbers.
//
// A text's anchor is the left end of its baseline (y up). Measuring, drawing and
// initialisation hold RES_TRUETYPE_FONT; FreeType and its caches are used by one task at a time.
#pragma once

#include "base/types.h"
#include "base/g_types.h"

// A bitmap glyph of the older font form (not read by any drawing path).
typedef struct tag_CHAR_DESC {
  const U8* pBuffer;
  U32 u32Width;
} CHAR_DESC;

// A face descriptor (pu8TTFdata = the file image, u32MaxWidth = its size, all else 0) or a
// sized font (pu8TTFdata = the face-and-size cache keys, u32Height = nominal size N,
// u32Ascender = line height, u32Descender = depth below the baseline, u32MaxWidth = the largest
// advance, u32InterCharSpacing = 0).
typedef struct tag_FONT_DEF {
  union {
    const CHAR_DESC* const* ppCharDesc;
    const void* pu8TTFdata;
  };
  U32 u32Height;
  U32 u32Ascender;
  U32 u32Descender;
  U32 u32MaxWidth;
  U32 u32InterCharSpacing;
} FONT_DEF;

// Nominal sizes 0 .. 161.
constexpr U32 TTF_SIZE_COUNT = 162;
constexpr U32 TTF_FACE_SLOTS = 3;

// The compiled-in faces: bold, regular, CJK.
extern const FONT_DEF MyriadPro_Bold_Yvcoding;
extern const FONT_DEF MyriadPro_Regular_Yvcoding;
extern const FONT_DEF ARIALUNI;

// Font records by face and size: row 0 bold, row 1 regular; the CJK row stays zero on a
// domestic model.
extern FONT_DEF myriad_pro_fonts[2][TTF_SIZE_COUNT];
extern FONT_DEF arialuni_fonts[1][TTF_SIZE_COUNT];

// The named fonts: CJK and bold at 9, 12, 14, 16, 17, 19, 21, 26, 32, 38, 44, 57, 62, 71, 76, 100,
// 133 and 161; regular at the same sizes but 9 (53 in all).
#define G_TRUETYPE_NAMED_FONTS(X) \
  X(arialuni_size9_font_def_ptr, arialuni_fonts[0][9]) \
  X(arialuni_size12_font_def_ptr, arialuni_fonts[0][12]) \
  X(arialuni_size14_font_def_ptr, arialuni_fonts[0][14]) \
  X(arialuni_size16_font_def_ptr, arialuni_fonts[0][16]) \
  X(arialuni_size17_font_def_ptr, arialuni_fonts[0][17]) \
  X(arialuni_size19_font_def_ptr, arialuni_fonts[0][19]) \
  X(arialuni_size21_font_def_ptr, arialuni_fonts[0][21]) \
  X(arialuni_size26_font_def_ptr, arialuni_fonts[0][26]) \
  X(arialuni_size32_font_def_ptr, arialuni_fonts[0][32]) \
  X(arialuni_size38_font_def_ptr, arialuni_fonts[0][38]) \
  X(arialuni_size44_font_def_ptr, arialuni_fonts[0][44]) \
  X(arialuni_size57_font_def_ptr, arialuni_fonts[0][57]) \
  X(arialuni_size62_font_def_ptr, arialuni_fonts[0][62]) \
  X(arialuni_size71_font_def_ptr, arialuni_fonts[0][71]) \
  X(arialuni_size76_font_def_ptr, arialuni_fonts[0][76]) \
  X(arialuni_size100_font_def_ptr, arialuni_fonts[0][100]) \
  X(arialuni_size133_font_def_ptr, arialuni_fonts[0][133]) \
  X(arialuni_size161_font_def_ptr, arialuni_fonts[0][161]) \
  X(myriad_pro_bold_size9_font_def_ptr, myriad_pro_fonts[0][9]) \
  X(myriad_pro_bold_size12_font_def_ptr, myriad_pro_fonts[0][12]) \
  X(myriad_pro_bold_size14_font_def_ptr, myriad_pro_fonts[0][14]) \
  X(myriad_pro_bold_size16_font_def_ptr, myriad_pro_fonts[0][16]) \
  X(myriad_pro_bold_size17_font_def_ptr, myriad_pro_fonts[0][17]) \
  X(myriad_pro_bold_size19_font_def_ptr, myriad_pro_fonts[0][19]) \
  X(myriad_pro_bold_size21_font_def_ptr, myriad_pro_fonts[0][21]) \
  X(myriad_pro_bold_size26_font_def_ptr, myriad_pro_fonts[0][26]) \
  X(myriad_pro_bold_size32_font_def_ptr, myriad_pro_fonts[0][32]) \
  X(myriad_pro_bold_size38_font_def_ptr, myriad_pro_fonts[0][38]) \
  X(myriad_pro_bold_size44_font_def_ptr, myriad_pro_fonts[0][44]) \
  X(myriad_pro_bold_size57_font_def_ptr, myriad_pro_fonts[0][57]) \
  X(myriad_pro_bold_size62_font_def_ptr, myriad_pro_fonts[0][62]) \
  X(myriad_pro_bold_size71_font_def_ptr, myriad_pro_fonts[0][71]) \
  X(myriad_pro_bold_size76_font_def_ptr, myriad_pro_fonts[0][76]) \
  X(myriad_pro_bold_size100_font_def_ptr, myriad_pro_fonts[0][100]) \
  X(myriad_pro_bold_size133_font_def_ptr, myriad_pro_fonts[0][133]) \
  X(myriad_pro_bold_size161_font_def_ptr, myriad_pro_fonts[0][161]) \
  X(myriad_pro_size12_font_def_ptr, myriad_pro_fonts[1][12]) \
  X(myriad_pro_size14_font_def_ptr, myriad_pro_fonts[1][14]) \
  X(myriad_pro_size16_font_def_ptr, myriad_pro_fonts[1][16]) \
  X(myriad_pro_size17_font_def_ptr, myriad_pro_fonts[1][17]) \
  X(myriad_pro_size19_font_def_ptr, myriad_pro_fonts[1][19]) \
  X(myriad_pro_size21_font_def_ptr, myriad_pro_fonts[1][21]) \
  X(myriad_pro_size26_font_def_ptr, myriad_pro_fonts[1][26]) \
  X(myriad_pro_size32_font_def_ptr, myriad_pro_fonts[1][32]) \
  X(myriad_pro_size38_font_def_ptr, myriad_pro_fonts[1][38]) \
  X(myriad_pro_size44_font_def_ptr, myriad_pro_fonts[1][44]) \
  X(myriad_pro_size57_font_def_ptr, myriad_pro_fonts[1][57]) \
  X(myriad_pro_size62_font_def_ptr, myriad_pro_fonts[1][62]) \
  X(myriad_pro_size71_font_def_ptr, myriad_pro_fonts[1][71]) \
  X(myriad_pro_size76_font_def_ptr, myriad_pro_fonts[1][76]) \
  X(myriad_pro_size100_font_def_ptr, myriad_pro_fonts[1][100]) \
  X(myriad_pro_size133_font_def_ptr, myriad_pro_fonts[1][133]) \
  X(myriad_pro_size161_font_def_ptr, myriad_pro_fonts[1][161])
#define G_TRUETYPE_DECLARE_NAMED_FONT(name, record) extern const FONT_DEF* const name;
G_TRUETYPE_NAMED_FONTS(G_TRUETYPE_DECLARE_NAMED_FONT)
#undef G_TRUETYPE_DECLARE_NAMED_FONT
constexpr U32 G_TRUETYPE_NAMED_FONT_COUNT = 53;

// The pixel size handed to the font engine for nominal size i: floor(i x 60 / 44).
S32 G_TRUETYPE_s32PixelSize(U32 u32Size);

// Builds the tables, starts the font engine and its caches (limits by model) and measures the
// fixed digit widths; TRUE on success.
BOOLEAN G_TRUETYPE_bInit(void);

// Width in pixels of a text (8-bit or 16-bit by the current language).
U32 G_TRUETYPE_M_u32GetWidth(const char* pText, const FONT_DEF* pFontPtr);
// Draws a text; the anchor's x moves to the end pen position while the move flag is set.
void G_TRUETYPE_M_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, const FONT_DEF* pFontPtr);

// The same by nominal size (1-161) and style (1 regular, anything else bold); CJK fonts in a
// 16-bit language. Drawing caps 16-bit sizes at 130 and never moves the anchor.
U32 G_TRUETYPE_u32GetWidth(const char* pText, U32 u32Size, U32 u32FontStyle);
void G_TRUETYPE_vPut(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height,
                     U32 u32FontStyle);

// Numbers whose digits do not shift: digits advance the size's fixed width; a '.' switches to
// 70 % size for the rest. The anchor is not moved; pText is 8-bit.
void G_TRUETYPE_vPutNumWidthFixed(BITMAP* pBmp, const char* pText, POINT* pAnchor, COLOR colorText, U32 u32Height,
                                  U32 u32FontStyle);
U32 G_TRUETYPE_u32GetWidthNumWidthFixed(const char* pText, U32 u32Height, U32 u32FontStyle);
// The fixed digit advance by face slot (0 bold, 1 regular, 2 CJK) and size; 0 outside 1-160.
S32 G_TRUETYPE_s32FixedWidth(U32 u32Slot, U32 u32Size);

// Character map of 8-bit texts: set 2 for nSelectSet 1 or 2, else set 1.
void G_TRUETYPE_vSelectFontSet(int nSelectSet);
// Plain-ASCII look-up in the bold face whatever the font set (8-bit languages only).
void G_TRUETYPE_vSetASCIIMode(BOOLEAN bASCII);
// The move flag: drawing writes the end pen x back into the anchor while it is TRUE (the default).
void G_TRUETYPE_vSetMove(BOOLEAN bMove);
BOOLEAN G_TRUETYPE_bGetMove(void);

// The language width query (U_WSTRING_bIsUnicodeLanguage unless replaced, for tests).
typedef BOOLEAN (*G_TRUETYPE_UNICODE_QUERY)(void);
void G_TRUETYPE_vSetUnicodeLanguageQuery(G_TRUETYPE_UNICODE_QUERY pfnQuery);
BOOLEAN G_TRUETYPE_bUnicodeLanguage(void);

// The glyph index a character of a text gets (pText at the character; 16-bit when the language
// is); 0 for a missing glyph, and for a space. For tests and the specimen sheet.
U32 G_TRUETYPE_u32GlyphIndex(const char* pText, const FONT_DEF* pFontPtr);
// The glyph index of a Unicode code point in a face slot (0 bold, 1 regular, 2 CJK).
U32 G_TRUETYPE_u32FaceGlyphIndex(U32 u32Slot, U32 u32CodePoint);

// The cache manager's face requester (FreeType's FTC_Face_Requester): opens the descriptor's
// face from memory on first use. Any other face id logs "Unknown face id: %p" and returns 1.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
int G_TRUETYPE_FaceRequester(void* face_id, FT_Library library, void* request_data, FT_Face* aface);

// --- glyph access for the other text drawers (rotated text) ---------------------------------

// A glyph's 8-bit coverage bitmap: rows from the top, top = rows above the baseline.
struct G_TRUETYPE_GLYPH {
  S32 s32Width;
  S32 s32Height;
  S32 s32Top;
  S32 s32Pitch;
  const U8* pu8Buffer;
};

// The nestable font lock.
void G_TRUETYPE_vLock(void);
void G_TRUETYPE_vUnlock(void);
// TRUE when the font's face and size can be looked up.
BOOLEAN G_TRUETYPE_bLookupSize(const FONT_DEF* pFontPtr);
// Glyph index of byte u8Char of an 8-bit text (0 for no glyph): with bHonourASCII and the ASCII
// mode set, the bold face's own character map; else the font set's code page.
U32 G_TRUETYPE_u32Glyph8(U8 u8Char, const FONT_DEF* pFontPtr, BOOLEAN bHonourASCII);
// Kerning x >> 6 between two glyphs in the font's face (0 when it fails).
S32 G_TRUETYPE_s32Kerning(const FONT_DEF* pFontPtr, U32 u32Previous, U32 u32Glyph, BOOLEAN* pbFound);
// The glyph's bitmap from the small-bitmap cache; FALSE when the look-up fails.
BOOLEAN G_TRUETYPE_bGlyphBitmap(const FONT_DEF* pFontPtr, U32 u32Glyph, G_TRUETYPE_GLYPH* pGlyph);
// Measuring and drawing 8-bit texts keep each font's glyphs, their coverage and kerning after
// the first look-up (on by default; turning it on or off empties it). Off: every character is
// looked up each time (for tests comparing the two).
void G_TRUETYPE_vSetGlyphCache(BOOLEAN bOn);
