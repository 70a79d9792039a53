/*
 * Converts between hex text and bytes for test vectors; malformed text throws.
 */
#include "support/sonar_bytes.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

std::vector<U8> TEST_SonarHex(const std::string& text) {
  std::vector<U8> bytes;
  // Holds the first digit of a pair; -1 means none is waiting.
  int high = -1;
  for (char ch : text) {
    // The cast matters: isspace is undefined for negative char values.
    if (isspace(static_cast<unsigned char>(ch))) continue;
    int nibble;
    if (ch >= '0' && ch <= '9') {
      nibble = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      nibble = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      nibble = ch - 'A' + 10;
    } else {
      throw std::invalid_argument("not a hex digit in a test vector");
    }
    if (high < 0) {
      high = nibble;
    } else {
      bytes.push_back(static_cast<U8>(high << 4 | nibble));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits in a test vector");
  return bytes;
}

std::string TEST_SonarHexText(const U8* bytes, size_t count) {
  std::string text;
  // Two digits, one separator and the terminating NUL.
  char two[4];
  for (size_t i = 0; i < count; i++) {
    // A line break follows every eleventh byte.
    snprintf(two, sizeof two, "%02x%s", bytes[i], (i % 11 == 10) ? "\n" : " ");
    text += two;
  }
  return text;
}
