// pbpicture ART.txt OUT.bmp
// Writes a pilot-book picture from its text pixel art as a 24-bit uncompressed BMP (bottom row
// first, rows padded to four bytes). The art: "#" comment lines, "size W H", one "colour C
// RRGGBB" line per character used, then H rows of exactly W characters, the top row first.
// A character without a colour, a row of another length or a missing row: a message and exit 1;
// bad arguments: exit 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& text) {
  std::fprintf(stderr, "pbpicture: %s\n", text.c_str());
  return 1;
}

void PutLe(std::string& out, unsigned value, int bytes) {
  for (int i = 0; i < bytes; i++) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pbpicture ART.txt OUT.bmp\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) return Fail(std::string("cannot read ") + argv[1]);
  int width = 0, height = 0;
  std::map<char, unsigned> colours;
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (rows.empty() && (line.empty() || line[0] == '#')) continue;
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (rows.empty() && verb == "size") {
      words >> width >> height;
      if (!words || width < 1 || height < 1 || width > 4096 || height > 4096) return Fail("bad size line: " + line);
    } else if (rows.empty() && verb == "colour") {
      std::string c, hex;
      words >> c >> hex;
      if (!words || c.size() != 1 || hex.size() != 6) return Fail("bad colour line: " + line);
      colours[c[0]] = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
    } else {
      rows.push_back(line);
    }
  }
  if (width == 0) return Fail("no size line");
  if (static_cast<int>(rows.size()) != height)
    return Fail("expected " + std::to_string(height) + " rows, found " + std::to_string(rows.size()));
  const int stride = (3 * width + 3) / 4 * 4;
  std::string out = "BM";
  PutLe(out, static_cast<unsigned>(54 + stride * height), 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<unsigned>(width), 4);
  PutLe(out, static_cast<unsigned>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, static_cast<unsigned>(stride * height), 4);
  PutLe(out, 2835, 4);  // 72 dots an inch
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  for (int y = height - 1; y >= 0; y--) {
    const std::string& row = rows[static_cast<size_t>(y)];
    if (static_cast<int>(row.size()) != width)
      return Fail("row " + std::to_string(y + 1) + " is " + std::to_string(row.size()) + " characters wide");
    for (char c : row) {
      const auto it = colours.find(c);
      if (it == colours.end()) return Fail(std::string("no colour for '") + c + "' in row " + std::to_string(y + 1));
      PutLe(out, it->second & 0xFF, 1);
      PutLe(out, (it->second >> 8) & 0xFF, 1);
      PutLe(out, (it->second >> 16) & 0xFF, 1);
    }
    out.append(static_cast<size_t>(stride - 3 * width), '\0');
  }
  std::ofstream file(argv[2], std::ios::binary);
  if (!file || !file.write(out.data(), static_cast<std::streamsize>(out.size())))
    return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
