/*
 * Draws and measures whole strings through the TrueType renderer, expanding a leading preset code
 * into a waypoint name when the language is 16-bit. Such a string is handled as two pieces, the
 * name looked up by code and language and then the text after the code. Drawing and measuring
 * split the string by the same tests, so a change to one has to be made in the other. The outlined
 * form is built from repeated plain draws.
 */
#include "gfx/text/g_string.h"

#include "core/store/h_language.h"
#include "gfx/text/g_fonts.h"

namespace {

// The preset waypoint names: the English text in every 8-bit language, its 16-bit big-endian
// form in the 16-bit languages (22-26), until translations exist.
#define TEXT_TABLE(name, eight, sixteen) \
  const char* const name[27] = {eight, eight, eight, eight, eight, eight, eight, eight, eight, \
                                eight, eight, eight, eight, eight, eight, eight, eight, eight, \
                                eight, eight, eight, eight, sixteen, sixteen, sixteen, sixteen, sixteen}

// Each 16-bit literal ends in one written zero, and the zero the compiler appends completes the
// two-byte terminator; without the written one the text would have no proper end. A name with a
// digit 0-7 right after \0 would need another spelling, because the digit would be read as part of
// the octal escape.
TEXT_TABLE(Wypt_Airport, "Airport", "\0A\0i\0r\0p\0o\0r\0t\0");
TEXT_TABLE(Wypt_Anchor, "Anchor", "\0A\0n\0c\0h\0o\0r\0");
TEXT_TABLE(Wypt_Base_Marine_Culture, "Base Marine Culture", "\0B\0a\0s\0e\0 \0M\0a\0r\0i\0n\0e\0 \0C\0u\0l\0t\0u\0r\0e\0");
TEXT_TABLE(Wypt_Beverage, "Beverage", "\0B\0e\0v\0e\0r\0a\0g\0e\0");
TEXT_TABLE(Wypt_Boat_Ramp, "Boat Ramp", "\0B\0o\0a\0t\0 \0R\0a\0m\0p\0");
TEXT_TABLE(Wypt_Buoy, "Buoy", "\0B\0u\0o\0y\0");
TEXT_TABLE(Wypt_Camp, "Camp", "\0C\0a\0m\0p\0");
TEXT_TABLE(Wypt_Circle, "Circle", "\0C\0i\0r\0c\0l\0e\0");
TEXT_TABLE(Wypt_Danger, "Danger", "\0D\0a\0n\0g\0e\0r\0");
TEXT_TABLE(Wypt_Diamond, "Diamond", "\0D\0i\0a\0m\0o\0n\0d\0");
TEXT_TABLE(Wypt_Drilling_Platform, "Drilling Platform", "\0D\0r\0i\0l\0l\0i\0n\0g\0 \0P\0l\0a\0t\0f\0o\0r\0m\0");
TEXT_TABLE(Wypt_Duck, "Duck", "\0D\0u\0c\0k\0");
TEXT_TABLE(Wypt_Fish, "Fish", "\0F\0i\0s\0h\0");
TEXT_TABLE(Wypt_Flag, "Flag", "\0F\0l\0a\0g\0");
TEXT_TABLE(Wypt_Gas, "Gas", "\0G\0a\0s\0");
TEXT_TABLE(Wypt_Home, "Home", "\0H\0o\0m\0e\0");
TEXT_TABLE(Wypt_Hydrologic_Station, "Hydrologic Station", "\0H\0y\0d\0r\0o\0l\0o\0g\0i\0c\0 \0S\0t\0a\0t\0i\0o\0n\0");
TEXT_TABLE(Wypt_Medical, "Medical", "\0M\0e\0d\0i\0c\0a\0l\0");
TEXT_TABLE(Wypt_Moor, "Moor", "\0M\0o\0o\0r\0");
TEXT_TABLE(Wypt_Pattern, "Pattern", "\0P\0a\0t\0t\0e\0r\0n\0");
TEXT_TABLE(Wypt_Phone, "Phone", "\0P\0h\0o\0n\0e\0");
TEXT_TABLE(Wypt_Pier, "Pier", "\0P\0i\0e\0r\0");
TEXT_TABLE(Wypt_Restaurant, "Restaurant", "\0R\0e\0s\0t\0a\0u\0r\0a\0n\0t\0");
TEXT_TABLE(Wypt_Rocks, "Rocks", "\0R\0o\0c\0k\0s\0");
TEXT_TABLE(Wypt_Shower, "Shower", "\0S\0h\0o\0w\0e\0r\0");
TEXT_TABLE(Wypt_Slip, "Slip", "\0S\0l\0i\0p\0");
TEXT_TABLE(Wypt_Timber, "Timber", "\0T\0i\0m\0b\0e\0r\0");
TEXT_TABLE(Wypt_Water, "Water", "\0W\0a\0t\0e\0r\0");
TEXT_TABLE(Wypt_Weeds, "Weeds", "\0W\0e\0e\0d\0s\0");
TEXT_TABLE(Wypt_Wreck, "Wreck", "\0W\0r\0e\0c\0k\0");
#undef TEXT_TABLE

}  // namespace

// The order is the code: entry k is reached by second byte 0xD0 + k, so 0xD0 is Airport and 0xED
// (k = 29) is Wreck. Moving an entry changes what already stored texts show.
const DB_TEXT_TABLE s_ChineseWaypoint[G_STRING_PRESET_NAMES] = {
    Wypt_Airport,
    Wypt_Anchor,
    Wypt_Base_Marine_Culture,
    Wypt_Beverage,
    Wypt_Boat_Ramp,
    Wypt_Buoy,
    Wypt_Camp,
    Wypt_Circle,
    Wypt_Danger,
    Wypt_Diamond,
    Wypt_Drilling_Platform,
    Wypt_Duck,
    Wypt_Fish,
    Wypt_Flag,
    Wypt_Gas,
    Wypt_Home,
    Wypt_Hydrologic_Station,
    Wypt_Medical,
    Wypt_Moor,
    Wypt_Pattern,
    Wypt_Phone,
    Wypt_Pier,
    Wypt_Restaurant,
    Wypt_Rocks,
    Wypt_Shower,
    Wypt_Slip,
    Wypt_Timber,
    Wypt_Water,
    Wypt_Weeds,
    Wypt_Wreck};

namespace {

constexpr S32 OUTLINE_OFFSETS[4][2] = {{-1, -1}, {+1, +1}, {-1, +1}, {+1, -1}};

// Length in bytes, not characters, without the terminator. Only a pair of two zeros ends the text,
// so the zero high byte of a Latin letter does not: 00 41 00 00 gives 2.
size_t s_length16(const char* p) {
  size_t n = 0;
  while (p[n] != 0 || p[n + 1] != 0) n += 2;
  return n;
}

// The preset name a 16-bit text starts with, or NULL.
const char* s_preset(const char* pString) {
  // The cast matters where char is signed: 0xFD would otherwise compare as a negative number and
  // never match.
  if (static_cast<U8>(pString[0]) != 0xFD) return nullptr;
  // Adding 0x30 modulo 256 subtracts 0xD0: 0xD0 gives 0 and 0xED gives 29. Bytes below 0xD0 wrap
  // to large values (0xCF gives 255), so the one upper bound rejects both sides.
  const U32 k = (static_cast<U8>(pString[1]) + 0x30u) & 0xFFu;
  if (k >= G_STRING_PRESET_NAMES) return nullptr;
  // The language must be below 27, the length of each name table. Both callers have already
  // established that the language is 16-bit.
  return s_ChineseWaypoint[k][nCurrentLanguage()];
}

}  // namespace

void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const char* pString) {
  if (pString == nullptr) return;
  if (!G_TRUETYPE_bUnicodeLanguage()) {
    G_TRUETYPE_M_vPut(pDest, pString, pAnchor, colorFont, pFont);
    return;
  }
  const size_t length = s_length16(pString);
  if (length == 0) return;
  if (static_cast<U8>(pString[0]) != 0xFD) {
    G_TRUETYPE_M_vPut(pDest, pString, pAnchor, colorFont, pFont);
    return;
  }
  // The name is drawn first and moves the anchor to its end, which is where the rest then starts;
  // this relies on the renderer's move flag being set. An unknown code draws nothing for its two
  // bytes, but the text after it still appears.
  if (const char* preset = s_preset(pString)) G_TRUETYPE_M_vPut(pDest, preset, pAnchor, colorFont, pFont);
  if (length > 2 && (pString[2] != 0 || pString[3] != 0)) {
    G_TRUETYPE_M_vPut(pDest, pString + 2, pAnchor, colorFont, pFont);
  }
}

U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const char* pString) {
  if (pString == nullptr) return 0;
  if (!G_TRUETYPE_bUnicodeLanguage()) return G_TRUETYPE_M_u32GetWidth(pString, pFont);
  const size_t length = s_length16(pString);
  if (length == 0) return 0;
  // Adds the widths of the same pieces G_STRING_vPut draws; an unknown code adds 0.
  if (static_cast<U8>(pString[0]) != 0xFD) return G_TRUETYPE_M_u32GetWidth(pString, pFont);
  U32 width = 0;
  if (const char* preset = s_preset(pString)) width += G_TRUETYPE_M_u32GetWidth(preset, pFont);
  if (length > 2 && (pString[2] != 0 || pString[3] != 0)) width += G_TRUETYPE_M_u32GetWidth(pString + 2, pFont);
  return width;
}

U32 G_STRING_u32GetHeight(const FONT_DEF* pFont) { return G_FONTS_u32GetHeight(pFont); }

void G_STRING_vPutWithOutline(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                              const char* pString, COLOR colorOutline) {
  if (pAnchor == nullptr) return;
  for (const auto& offset : OUTLINE_OFFSETS) {
    // Each outline pass gets its own copy of the anchor, because drawing moves the point it is
    // given. With the anchor at (100, 50) the first pass starts at (99, 49) and the second at
    // (101, 51), whatever the first one did to its copy.
    POINT at = {pAnchor->x + offset[0], pAnchor->y + offset[1]};
    G_STRING_vPut(pDest, colorOutline, &at, pFont, pString);
  }
  // Last, so that the text covers the parts of the outline that fall inside the letters.
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, pString);
}
