/*
 * Reads the language setting as an index that is always below 27, and caches whether it names a
 * 16-bit language. The cached flag changes only in U_WSTRING_vUpdateCurrentLanguage, so call that
 * after the setting changes.
 */
#include "core/store/h_language.h"

#include <atomic>

#include "core/store/h_database.h"

namespace {
// A 16-bit language (22 to 26) is active.
std::atomic<BOOLEAN> s_bUnicodeLanguage{FALSE};
}  // namespace

int nCurrentLanguage(void) {
  U32 language = LANGUAGE_ENGLISH;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language, &valid, nullptr) || !valid) return LANGUAGE_ENGLISH;
  // A damaged setting of 27 or more would index past the end of the text tables.
  if (language >= NUMBER_OF_LANGUAGES) return LANGUAGE_ENGLISH;
  return static_cast<int>(language);
}

void U_WSTRING_vUpdateCurrentLanguage(void) {
  const int language = nCurrentLanguage();
  s_bUnicodeLanguage.store(language == LANGUAGE_JAPANESE || language == LANGUAGE_SIMPLIFIED_CHINESE ||
                     language == LANGUAGE_TRADITIONAL_CHINESE || language == LANGUAGE_KOREAN ||
                     language == LANGUAGE_ENGLISH_UNICODE);
}

BOOLEAN U_WSTRING_bIsUnicodeLanguage(void) { return s_bUnicodeLanguage.load(); }
