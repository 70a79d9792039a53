// The name alphabets.
#include "nav/manager/t_nav_alphabet.h"

#include <cstring>

#include "core/store/h_language.h"

namespace {

// The 8-bit alphabets in the screen fonts' own code pages (Croatian, Russian and Bulgarian in
// the Cyrillic page, every other 8-bit language in the Western one). Where the page lacks a
// language's own letters (Greek, and the Croatian letters in the Cyrillic page) its alphabet
// holds the Latin letters the page has.
#define LATIN "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
// The blank and "+" are ordinary entries here, so a name editor reaches them by stepping. As "+"
// ends every row built with TAIL, one step back from the row's first character gives "+", and one
// step on from "+" returns to that first character.
#define TAIL "0123456789 -/+"
// Indexed by language number, so the rows must follow the order of the language constants below
// LANGUAGE_JAPANESE. A row left out at the end would be a null pointer, which std::strlen cannot
// take. The literals are split after some escapes because a hex escape swallows every hex digit
// behind it: "\xC4" "BCDE" is five characters, while "\xC4BCDE" would be read as one oversized
// escape.
const char* const s_aAlphabet8[LANGUAGE_JAPANESE] = {
    LATIN TAIL,                                                                          // English
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC6\xD8\xC5" "abcdefghijklmnopqrstuvwxyz\xE6\xF8\xE5" TAIL,  // Danish
    LATIN "\xE0\xE1\xE2\xE4\xE8\xE9\xEA\xED\xEE\xEF\xF3\xF4\xF6\xFA\xFB\xFC" TAIL,        // Dutch
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6" "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6" TAIL,  // Finnish
    LATIN "\xC0\xC2\xC7\xC8\xC9\xCA\xCE\xCF\xD4\xDB\xE0\xE2\xE7\xE8\xE9\xEA\xEE\xEF\xF4\xFB" TAIL,  // French
    "A\xC4" "BCDEFGHIJKLMNO\xD6PQRSTU\xDCVWXYZa\xE4" "bcdefghijklmno\xF6pqrs\xDFtu\xFCvwxyz" TAIL,  // German
    LATIN TAIL,                                                                          // Greek
    "A\xC1" "BCDE\xC9" "FGHI\xCDJKLMNO\xD3\xD6PQRSTU\xDA\xDCVWXYZa\xE1" "bcde\xE9"
    "fghi\xEDjklmno\xF3\xF6pqrstu\xFA\xFCvwxyz" TAIL,                                     // Hungarian
    LATIN "\xC0\xC8\xC9\xCC\xCD\xCE\xD3\xDA\xE0\xE8\xE9\xED\xEE\xF3\xFA" TAIL,            // Italian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC6\xD8\xC5" "abcdefghijklmnopqrstuvwxyz\xE6\xF8\xE5" TAIL,  // Norwegian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xD3" "abcdefghijklmnopqrstuvwxyz\xF3" TAIL,               // Polish
    LATIN "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD3\xD4\xD5\xDA\xDC\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF3\xF4\xF5\xFA"
          "\xFC" TAIL,                                                                   // Portuguese
    LATIN "\xC1\xC9\xD1\xD3\xDA\xE1\xE9\xF1\xF3\xFA" TAIL,                                // Spanish
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6" "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6" TAIL,  // Swedish
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC1\xC9\xCD\xD3\xDA\xDD\x8A\x8E"
    "abcdefghijklmnopqrstuvwxyz\xE1\xE9\xED\xF3\xFA\xFD\x9A\x9E" TAIL,                    // Czech
    LATIN TAIL,                                                                          // Croatian
    "\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9"
    "\xDA\xDB\xDC\xDD\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2"
    "\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF" TAIL,                          // Russian
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA"
    "\xDC\xDE\xDF\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6"
    "\xF7\xF8\xF9\xFA\xFC\xFE\xFF" "0123456789 +/-",                                     // Bulgarian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8A\x8E\xD5\xC4\xD6\xDC" "abcdefghijklmnopqrstuvwxyz\x9A\x9E\xF5\xE4\xF6\xFC" TAIL,  // Estonian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8A\x8E" "abcdefghijklmnopqrstuvwxyz\x9A\x9E" TAIL,       // Latvian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x8A\x8E" "abcdefghijklmnopqrstuvwxyz\x9A\x9E" TAIL,       // Lithuanian
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC7\xD6\xDC" "abcdefghijklmnopqrstuvwxyz\xE7\xF6\xFC" TAIL,  // Turkish
};
#undef LATIN
#undef TAIL

// Japanese: the katakana, the voiced and half-voiced ones, the small ones, then digits, blank
// and "-", "/", "+" (94 characters).
const U16 s_aJapanese[] = {
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB,
    0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC,
    0x30ED, 0x30EF, 0x30F2, 0x30F3, 0x30AC, 0x30AE, 0x30B0, 0x30B2, 0x30B4, 0x30B6, 0x30B8, 0x30BA, 0x30BC, 0x30BE,
    0x30C0, 0x30C2, 0x30C5, 0x30C7, 0x30C9, 0x30D0, 0x30D3, 0x30D6, 0x30D9, 0x30DC, 0x30D1, 0x30D4, 0x30D7, 0x30DA,
    0x30DD, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x0020, 0x002D, 0x002F, 0x002B,
};
// Counted from the table itself, so the wrap in s_step follows the data; the assert below stops
// the build when an entry is lost or added.
constexpr U32 JAPANESE_COUNT = sizeof s_aJapanese / sizeof s_aJapanese[0];
static_assert(JAPANESE_COUNT == 94, "the Japanese alphabet holds 94 characters");

// Steps within an alphabet of n characters read by at(i).
template <typename CH, typename AT>
CH s_step(AT at, U32 n, CH c, bool bForward) {
  // With n at 0 the unsigned n - 1 below would wrap to a huge index, so an empty alphabet hands c
  // back unchanged.
  if (n == 0) return c;
  for (U32 i = 0; i < n; i++) {
    // The first match decides. An alphabet must therefore hold no character twice: from the second
    // copy a forward step would go on from the first one, and the entries behind the second copy
    // could not be reached that way.
    if (at(i) != c) continue;
    // Wraps at both ends. In the Japanese table index 93 steps forward to 0, and index 0 steps
    // back to 93.
    return bForward ? at(i + 1 < n ? i + 1 : 0) : at(i > 0 ? i - 1 : n - 1);
  }
  // Reached only when no entry equals c, such as an accented letter under English.
  return bForward ? at(0) : at(n - 1);
}

// Takes its row through T_NAV_pAlphabet, so a language number without an 8-bit row steps through
// the English one.
char s_c8(U32 u32Language, char c, bool bForward) {
  const char* a = T_NAV_pAlphabet(u32Language);
  // The length leaves out the terminating zero, so '\0' is never matched and never returned: a
  // step from it counts as a step from an unknown character.
  const U32 n = static_cast<U32>(std::strlen(a));
  // Both sides of the comparison are plain char, so bytes above 0x7F match whether or not char is
  // signed.
  return s_step<char>([a](U32 i) { return a[i]; }, n, c, bForward);
}

// Accented and Cyrillic letters are in neither 16-bit alphabet, so from one of them a forward step
// gives the first entry and a backward step the last.
U16 s_c16(U32 u32Language, U16 c, bool bForward) {
  if (u32Language == LANGUAGE_JAPANESE)
    return s_step<U16>([](U32 i) { return s_aJapanese[i]; }, JAPANESE_COUNT, c, bForward);
  const char* a = s_aAlphabet8[LANGUAGE_ENGLISH];
  const U32 n = static_cast<U32>(std::strlen(a));
  // The cast through U8 keeps a byte's value when it is widened. Where char is signed, a direct
  // cast would turn 0xC6 into 0xFFC6; 'A' becomes 0x0041 either way.
  return s_step<U16>([a](U32 i) { return static_cast<U16>(static_cast<U8>(a[i])); }, n, c, bForward);
}

}  // namespace

// The index is unsigned, so this one comparison covers every bad number. The result points at a
// constant literal: callers must neither change nor free it.
const char* T_NAV_pAlphabet(U32 u32Language) {
  return u32Language < LANGUAGE_JAPANESE ? s_aAlphabet8[u32Language] : s_aAlphabet8[LANGUAGE_ENGLISH];
}
// For a character in the alphabet the two directions undo each other: in English 'Z' steps on to
// 'a', and 'a' steps back to 'Z'.
char T_NAV_cNextCharInAlphabet(U32 u32Language, char c) { return s_c8(u32Language, c, true); }
char T_NAV_cPrevCharInAlphabet(U32 u32Language, char c) { return s_c8(u32Language, c, false); }
U16 T_NAV_u16NextWCharInAlphabet(U32 u32Language, U16 c) { return s_c16(u32Language, c, true); }
U16 T_NAV_u16PrevWCharInAlphabet(U32 u32Language, U16 c) { return s_c16(u32Language, c, false); }
