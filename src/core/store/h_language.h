// The user-interface language: the index into every 27-entry text table, read from the
// language setting "SLNG".
#pragma once

#include <cstddef>

#include "base/types.h"

// The user-interface languages: the index into every 27-entry text table.
typedef enum tag_LANGUAGE : U32 {
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_DANISH = 1,
  LANGUAGE_DUTCH = 2,
  LANGUAGE_FINNISH = 3,
  LANGUAGE_FRENCH = 4,
  LANGUAGE_GERMAN = 5,
  LANGUAGE_GREEK = 6,
  LANGUAGE_HUNGARIAN = 7,
  LANGUAGE_ITALIAN = 8,
  LANGUAGE_NORWEGIAN = 9,
  LANGUAGE_POLISH = 10,
  LANGUAGE_PORTUGUESE = 11,
  LANGUAGE_SPANISH = 12,
  LANGUAGE_SWEDISH = 13,
  LANGUAGE_CZECH = 14,
  LANGUAGE_CROATIAN = 15,
  LANGUAGE_RUSSIAN = 16,
  LANGUAGE_BULGARIAN = 17,
  LANGUAGE_ESTONIAN = 18,
  LANGUAGE_LATVIAN = 19,
  LANGUAGE_LITHUANIAN = 20,
  LANGUAGE_TURKISH = 21,
  LANGUAGE_JAPANESE = 22,
  LANGUAGE_KOREAN = 23,
  LANGUAGE_SIMPLIFIED_CHINESE = 24,
  LANGUAGE_TRADITIONAL_CHINESE = 25,
  LANGUAGE_ENGLISH_UNICODE = 26,
  NUMBER_OF_LANGUAGES = 27,
} LANGUAGE;

// The user-interface language: "SLNG" when it exists, is valid and is below 27, else 0
// (English). Every screen text lookup indexes its text table with it.
int nCurrentLanguage(void);

// Sets the 16-bit flag from the current language.
void U_WSTRING_vUpdateCurrentLanguage(void);
// TRUE while the current language is one of the 16-bit languages (22 to 26).
BOOLEAN U_WSTRING_bIsUnicodeLanguage(void);

// An English text in both forms, built at compile time: the 8-bit text and its 16-bit form
// (each byte b as {0, b}, then the 16-bit zero).
template <size_t N>
struct U_WSTRING_ENGLISH_TEXT {
  char narrow[N] = {};
  char wide[2 * N] = {};
  constexpr U_WSTRING_ENGLISH_TEXT(const char (&text)[N]) {  // NOLINT: built from a literal
    for (size_t i = 0; i < N; i++) narrow[i] = text[i];
    for (size_t i = 0; i + 1 < N; i++) wide[2 * i + 1] = text[i];
  }
};
// The 16-bit form of an English literal, one object per text for the whole program.
template <U_WSTRING_ENGLISH_TEXT Text>
inline constexpr const char* U_WSTRING_pcWideEnglish = Text.wide;

// A text table (27 languages) holding one English text until translations exist: the 8-bit
// text in languages 0-21 and its 16-bit form in the 16-bit languages 22-26, so every entry
// reads whole in its language's text form, by whatever reader.
#define U_WSTRING_ENGLISH_TEXTS(text)                                                                            \
  {                                                                                                              \
    text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text, text,   \
        text, text, text, text, U_WSTRING_pcWideEnglish<text>, U_WSTRING_pcWideEnglish<text>,                    \
        U_WSTRING_pcWideEnglish<text>, U_WSTRING_pcWideEnglish<text>, U_WSTRING_pcWideEnglish<text>              \
  }
