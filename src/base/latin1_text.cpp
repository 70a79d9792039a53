/*
 * Converts byte by byte: values below 0x80 pass through, higher ones become two bytes.
 */
#include "base/latin1_text.h"

std::string LATIN1_sToUtf8(const char* pcText) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pcText); p != nullptr && *p != 0; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      // For example, 0xE9 gives 0xC3, then 0xA9.
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}
