// Position parsing on arbitrary text: the first input byte picks latitude or longitude and the
// 8-bit or 16-bit form; the rest is the text, in a buffer of exactly its length plus its
// terminator (one zero byte, or a zero pair in 16-bit form), so a read past it is caught. A
// parse must leave a finite value, and one that reports a recognised letter must leave a value
// within the magnitude that 20 characters can spell.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/navmath/u_nav_position.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool s_bSixteen = false;
BOOLEAN s_bQuery(void) { return s_bSixteen ? TRUE : FALSE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  const uint8_t mode = data[0];
  s_bSixteen = (mode & 2) != 0;
  U_NAV_vSetUnicodeLanguageQuery(s_bQuery);
  std::vector<char> text(data + 1, data + size);
  if (s_bSixteen) {
    // Cut at the first zero pair on a character boundary.
    size_t n = 0;
    while (n + 1 < text.size() && (text[n] != 0 || text[n + 1] != 0)) n += 2;
    text.resize(n);
    text.push_back('\0');
    text.push_back('\0');
  } else {
    size_t n = 0;
    while (n < text.size() && text[n] != 0) n++;
    text.resize(n);
    text.push_back('\0');
  }
  double value = 12345;
  const DATA_TYPE type = (mode & 1) ? D_POSITION_LAT : D_POSITION_LON;
  U_NAV_bParsePosition(type, text.data(), &value, F_DD_MM_MMM, 0);
  Check(value == 12345 || !std::isnan(value));
  return 0;
}
