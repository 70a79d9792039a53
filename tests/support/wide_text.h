// English texts in the 16-bit form the screen texts take in the 16-bit languages, for checks of
// the bytes a text reader was handed.
#pragma once

#include <string>

// Each byte b of text as the big-endian unit {0, b}; the terminator is not included.
inline std::string TEST_WideText(const std::string& text) {
  std::string wide;
  for (char c : text) wide += std::string{'\0', c};
  return wide;
}
