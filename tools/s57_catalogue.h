// The value names of the chart attributes for the build-time generators (ch2_enumgen,
// xp_textgen): the S-57 catalogue's value names (gdal-data's s57attributes.csv and
// s57expectedinput.csv, matched by acronym since the engine's codes differ from the catalogue's)
// merged with the engine's own list (assets/chart/enum_texts.txt: ACRONYM VALUE "TEXT" lines,
// replacing the catalogue's text). Both generators read the same inputs so their texts agree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace s57 {

// Acronym -> value -> text.
using ValueNames = std::map<std::string, std::map<int, std::string>>;

// One CSV line split at commas outside double quotes ("" inside quotes is a quote).
inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

// Reads the three inputs into names; false with a message on stderr (prefixed by tool) when a
// file cannot be read or a line of the engine's list is malformed.
inline bool ReadValueNames(const char* tool, const char* attributesCsv, const char* inputCsv, const char* ownTexts,
                           ValueNames& names) {
  std::map<int, std::string> acronymOfCode;
  {
    std::ifstream in(attributesCsv);
    if (!in) return fprintf(stderr, "%s: cannot read %s\n", tool, attributesCsv), false;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const auto f = Fields(line);
      if (f.size() >= 3) acronymOfCode[std::atoi(f[0].c_str())] = f[2];
    }
  }
  {
    std::ifstream in(inputCsv);
    if (!in) return fprintf(stderr, "%s: cannot read %s\n", tool, inputCsv), false;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const auto f = Fields(line);
      if (f.size() < 3) continue;
      const auto a = acronymOfCode.find(std::atoi(f[0].c_str()));
      if (a != acronymOfCode.end()) names[a->second][std::atoi(f[1].c_str())] = f[2];
    }
  }
  std::ifstream in(ownTexts);
  if (!in) return fprintf(stderr, "%s: cannot read %s\n", tool, ownTexts), false;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string acronym;
    int value = 0;
    w >> acronym >> value;
    const size_t q1 = line.find('"'), q2 = line.rfind('"');
    if (!w || value < 1 || value > 253 || q1 == std::string::npos || q2 <= q1)
      return fprintf(stderr, "%s: %s:%d: want ACRONYM VALUE \"TEXT\"\n", tool, ownTexts, n), false;
    names[acronym][value] = line.substr(q1 + 1, q2 - q1 - 1);
  }
  return true;
}

// A C string literal's body for text (quotes, backslashes and bytes outside printable ASCII
// escaped).
inline std::string Escaped(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char b[8];
      snprintf(b, sizeof b, "\\%03o", c);
      o += b;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o;
}

}  // namespace s57
