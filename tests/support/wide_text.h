// English texts in the 16-bit form the screen texts take in the 16-bit languages, and screen
// texts as the message box reads them, for checks of the bytes a text reader was handed.
#pragma once

#include <string>

#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "support/ui_canvas.h"

// Each byte b of text as the big-endian unit {0, b}; the terminator is not included.
inline std::string TEST_WideText(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{'\0', c};
  return wide;
}

// A screen text's bytes up to the terminator of the current text form (the 16-bit zero in the
// 16-bit languages), measured as the message box measures it; "-" for none.
inline std::string TEST_ScreenText(const char* pText) {
  if (pText == nullptr) return "-";
  if (!U_WSTRING_bIsUnicodeLanguage()) return pText;
  return std::string(pText, U_WSTRING_u32w_strlen(pText, TRUE));
}

// A language ("SLNG" and the 16-bit flag, as TEST_UI_vLanguage sets them) for the life of the
// object, English afterwards.
class TEST_LANGUAGE {
 public:
  explicit TEST_LANGUAGE(U32 u32Language) { TEST_UI_vLanguage(u32Language); }
  ~TEST_LANGUAGE() { TEST_UI_vLanguage(LANGUAGE_ENGLISH); }
  TEST_LANGUAGE(const TEST_LANGUAGE&) = delete;
  TEST_LANGUAGE& operator=(const TEST_LANGUAGE&) = delete;
};
