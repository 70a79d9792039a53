// A switchable stand-in for the language width query of the text renderer
// (U_WSTRING_bIsUnicodeLanguage): installed for the life of the object, starts in an 8-bit
// language.
#pragma once

class UnicodeLanguageDouble {
 public:
  UnicodeLanguageDouble();
  ~UnicodeLanguageDouble();
  UnicodeLanguageDouble(const UnicodeLanguageDouble&) = delete;
  UnicodeLanguageDouble& operator=(const UnicodeLanguageDouble&) = delete;

  void SetSixteenBit(bool bSixteenBit);
};
