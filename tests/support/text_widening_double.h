// A stand-in for the user-interface text widening (U_WSTRING_vAscii2Unicode and
// U_WSTRING_vAscii2UnicodeCat) with a language width the test switches: 8-bit texts are
// copied as strncpy / strncat do, 16-bit texts are written as big-endian units {0, byte}
// within the byte limit, terminated by a 16-bit zero when room is left. Installed into the
// version record for the life of the object; starts in an 8-bit language.
#pragma once

class TextWideningDouble {
 public:
  TextWideningDouble();
  ~TextWideningDouble();
  TextWideningDouble(const TextWideningDouble&) = delete;
  TextWideningDouble& operator=(const TextWideningDouble&) = delete;

  void SetSixteenBit(bool bSixteenBit);
};
