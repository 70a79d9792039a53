// Reading a fishing-area lake's grid header.

#include "fishing/sfs_grid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/host/hostfs.h"

namespace {

// Reads "key,value" lines into a Lake_Data record. bGetLakeDataFromGrid loads the start of the
// file and passes it to bParseGridText, which resets the record, walks the lines and matches each
// key exactly. Numeric values go through toLong, while the projection line goes to scanProjection,
// which looks for its "+name=value" tokens. Unknown keys and values of unsuitable length are
// skipped, leaving the field at its reset value.
constexpr size_t kMaxKey = 20;      // key with its comma
constexpr size_t kMinValue = 3;     // value with its line end
constexpr size_t kMaxValue = 19;
constexpr size_t kMaxFile = 65536;  // a header is a few lines; the rest is not read

// The text is not terminated, so it is copied first; n must not exceed kMaxValue. strtol stops at
// the first character that is no digit, so "431250.75" gives 431250.
long toLong(const char* p, size_t n) {
  char value[kMaxValue + 1];
  std::memcpy(value, p, n);
  value[n] = '\0';
  return std::strtol(value, nullptr, 10);
}

// The "+name=value" tokens of a projection line [p, end).
void scanProjection(const char* p, const char* end, CReadGridFile::Lake_Data& r, bool* pbZone) {
  const char* plus = static_cast<const char*>(std::memchr(p, '+', static_cast<size_t>(end - p)));
  while (plus != nullptr) {
    const char* name = plus + 1;
    const char* eq = name;
    while (eq < end && *eq != '=' && *eq != '+') ++eq;
    const char* next = nullptr;
    if (eq < end && *eq == '=') {
      const char* value = eq + 1;
      const char* stop = value;
      while (stop < end && *stop != ' ' && *stop != '\t' && *stop != '\r' && *stop != '\n' && *stop != '+') ++stop;
      // The length counts the equals sign, so "zone=" is 5 bytes and a longer name cannot match by
      // its beginning.
      const size_t nameLen = static_cast<size_t>(eq + 1 - name);
      const size_t valueLen = static_cast<size_t>(stop - value);
      if (nameLen == 5 && std::memcmp(name, "proj=", 5) == 0 && valueLen == 3 && std::memcmp(value, "utm", 3) == 0)
        r.bUtmProjection = true;
      if (nameLen == 5 && std::memcmp(name, "zone=", 5) == 0 && valueLen > 0 && valueLen <= 11) {
        char* after = nullptr;
        char text[12];
        std::memcpy(text, value, valueLen);
        text[valueLen] = '\0';
        const long zone = std::strtol(text, &after, 10);
        // Needs at least one digit and a number from -60 to 60: "15" is taken, "abc" and "61" are
        // not. A later valid zone replaces an earlier one.
        if (after != text && zone >= -60 && zone <= 60) {
          r.s32UtmZone = static_cast<int>(zone);
          *pbZone = true;
        }
      }
      next = stop;
    } else {
      next = eq;
    }
    // The search resumes where the token ended, so a '+' that ended it starts the next one.
    plus = next < end ? static_cast<const char*>(std::memchr(next, '+', static_cast<size_t>(end - next))) : nullptr;
  }
}

}  // namespace

void CReadGridFile::vInitLakeDataRecord(Lake_Data& r) {
  r.iNumberRows = 0;
  r.iNumberCols = 0;
  r.dUtmXCenter = 0;
  r.dUtmYCenter = 0;
  r.s32CellSize = 0;
  r.bUtmProjection = false;
  r.s32UtmZone = 0;
  r.m_eDatum = DATUM_NONE;
}

// The text needs no terminator, and its last line no line end. Missing keys are no error: empty
// text returns true with zero sizes, so callers compare the sizes themselves.
bool CReadGridFile::bParseGridText(const char* pcText, unsigned long uLength, Lake_Data& r) {
  vInitLakeDataRecord(r);
  bool bZone = false;
  const char* p = pcText;
  const char* const end = pcText + uLength;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = nl != nullptr ? nl + 1 : end;
    const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(lineEnd - p)));
    if (comma != nullptr && static_cast<size_t>(comma + 1 - p) <= kMaxKey) {
      const size_t keyLen = static_cast<size_t>(comma + 1 - p);
      const char* value = comma + 1;
      const size_t valueLen = static_cast<size_t>(lineEnd - value);
      const bool bTaken = valueLen >= kMinValue && valueLen <= kMaxValue;
      auto is = [&](const char* key) { return std::strlen(key) == keyLen && std::memcmp(p, key, keyLen) == 0; };
      // Tested before the value length, as a projection line may be longer than kMaxValue.
      if (is("g_projeciton,")) {
        scanProjection(p, lineEnd, r, &bZone);
      } else if (bTaken) {
        const long v = toLong(value, valueLen);
        // Limits the number to what an int holds where long is wider: 3000000000 becomes
        // 2147483647.
        const int clamped = v > 2147483647L ? 2147483647 : v < -2147483647L ? -2147483647 : static_cast<int>(v);
        if (is("g_numberRows,")) r.iNumberRows = clamped;
        if (is("g_numberCols,")) r.iNumberCols = clamped;
        if (is("g_xllCenter,")) r.dUtmXCenter = static_cast<double>(v);
        if (is("g_yllCenter,")) r.dUtmYCenter = static_cast<double>(v);
        if (is("g_cellSize,")) r.s32CellSize = clamped;
      }
    }
    p = lineEnd;
  }
  if (r.bUtmProjection && !bZone) {
    std::printf("grid header names utm without a zone\n");
    return false;
  }
  return true;
}

bool CReadGridFile::bGetLakeDataFromGrid(const char* pcLakePath, Lake_Data& r) {
  FILE* f = HOSTFS_fopen(pcLakePath, "r");
  if (f == nullptr) {
    std::puts("LakeGridFile file not found");
    return false;
  }
  std::vector<char> text(kMaxFile);
  const size_t n = std::fread(text.data(), 1, text.size(), f);
  std::fclose(f);
  return bParseGridText(text.data(), n, r);
}
