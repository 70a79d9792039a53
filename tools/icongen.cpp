// icongen --manifest FILE --font FONT.ttf --out DIR: turns the icon sources of assets/icons into
// constant ICON data: DIR/icons_generated.h (one extern const ICON per icon, and the table of
// the whole set) and DIR/icons_generated.cpp, plus DIR/icons_sources.txt, the decoded source
// pixels of every 4-bit icon, which the tests compare the drawn icons with.
//
// The manifest names every icon, in the order of the set, one line each (blank lines and lines
// starting with '#' are skipped; file names are relative to the manifest's folder):
//   art FILE.txt
//       text pixel art: each icon starts with a header line "name=NAME form=4 transparent=F"
//       (or "name=NAME form=3": no transparent pixels), followed by its rows, top row first,
//       one character per pixel: 0-9 and A-F a palette index (colour table entries 80-95),
//       '.' the transparent pixel (form 4 only). Blank lines and '#' lines end an icon.
//   png name=NAME file=FILE.png
//       an 8-bit RGBA PNG drawn as a 32-bit icon (form 5);
//   png name=NAME file=FILE.png form=4|3 [transparent=F]
//       an 8-bit RGBA PNG as a 4-bit icon: every opaque pixel must have exactly the colour of
//       one of the entries 80-95 (each RGB565 channel widened by repeating its top bits), and
//       every other pixel must be fully transparent (form 4 only);
//   glyph name=NAME size=WxH px=N color=I [outline=I] [back=I] [transparent=I] items=A,B,...
//       glyphs of the font rendered at pixel size N into a W x H icon, centred, left to right:
//       an item is a code point U+XXXX or "bar" (a bar as high as U+25B6); a pixel of at least
//       half coverage takes index I, "outline" the pixels around the glyphs, "back" all others
//       (form 3), else they are transparent (form 4, index F unless given);
//   image32 name=NAME file=FILE.png
//       an 8-bit RGBA PNG of up to 1024 x 600 pixels as an IMAGE32 (a picture such as the
//       full-screen start-up picture), not an icon: it is declared as "extern const IMAGE32" and
//       stays out of the table of the icon set.
//
// 4-bit icons are nibble-run-length coded (form 3, form 4 with its transparent index) and
// checked with U_RLE_NIBBLE_bVerify; when the code does not shrink them they are stored uncoded
// as form 2 (an icon without transparent pixels gets the transparent byte 0xFF, which no index
// equals). 32-bit icons are pixel records only: a fully transparent pixel becomes 0,0,0,0, so no
// record can read as a run record. IMAGE32 pictures are run-length coded row by row: every row
// starts with a pixel record, and k >= 2 further pixels equal to it become one run record
// (0x5A, k low byte, k high byte, 0); runs never cross a row's end.
//
// Any bad source stops the generator with a message naming the file, the icon and the pixel or
// line; exit status 1 (2 for bad usage).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/image/u_rle_nibble.h"

namespace {

namespace fs = std::filesystem;

// A bad source: the message says where.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Icon {
  std::string name;
  std::string origin;      // "art/tabs.txt:12", "png/arrow.png", "glyph (manifest line 9)"
  int form = 4;            // 3, 4 or 5; kImage32Form for an IMAGE32 picture
  int width = 0;
  int height = 0;
  int transparent = -1;    // the transparent index of a form-4 icon
  std::vector<int> index;  // 4-bit icons: top row first, -1 transparent
  std::vector<unsigned char> rgba;  // form 5: bottom row first, 4 bytes a pixel
};

constexpr int kPaletteBase = 80;
// The form value of an IMAGE32 picture (not an icon form).
constexpr int kImage32Form = 32;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// key=value words; a word without '=' or a repeated key is an error.
std::map<std::string, std::string> KeyValues(const std::vector<std::string>& words, size_t first,
                                             const std::string& where) {
  std::map<std::string, std::string> kv;
  for (size_t i = first; i < words.size(); i++) {
    size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0) throw SourceError(where + ": expected key=value, found \"" + words[i] + "\"");
    std::string key = words[i].substr(0, eq);
    if (kv.count(key) != 0) throw SourceError(where + ": \"" + key + "\" given twice");
    kv[key] = words[i].substr(eq + 1);
  }
  return kv;
}

void CheckKeys(const std::map<std::string, std::string>& kv, const std::set<std::string>& allowed,
               const std::string& where) {
  for (const auto& [key, value] : kv) {
    if (allowed.count(key) == 0) throw SourceError(where + ": unknown key \"" + key + "\"");
  }
}

std::string Need(const std::map<std::string, std::string>& kv, const std::string& key, const std::string& where) {
  auto it = kv.find(key);
  if (it == kv.end() || it->second.empty()) throw SourceError(where + ": \"" + key + "=\" missing");
  return it->second;
}

bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

int ParseInt(const std::string& text, int low, int high, const std::string& what, const std::string& where) {
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < low || value > high) {
    throw SourceError(where + ": " + what + " \"" + text + "\" is not a number from " + std::to_string(low) + " to " +
                      std::to_string(high));
  }
  return static_cast<int>(value);
}

// A palette index written as one hex digit 0-9 or A-F.
int ParseIndex(const std::string& text, const std::string& what, const std::string& where) {
  if (text.size() == 1) {
    char c = text[0];
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  throw SourceError(where + ": " + what + " \"" + text + "\" is not a palette index 0-9 or A-F");
}

char IndexChar(int index) { return (index < 0) ? '.' : "0123456789ABCDEF"[index]; }

// The form and transparent index of a 4-bit icon from its keys.
void FormAndTransparent(const std::map<std::string, std::string>& kv, Icon* icon, const std::string& where) {
  icon->form = ParseInt(Need(kv, "form", where), 3, 4, "form", where);
  auto it = kv.find("transparent");
  if (icon->form == 4) {
    icon->transparent = (it == kv.end()) ? 15 : ParseIndex(it->second, "transparent", where);
  } else if (it != kv.end()) {
    throw SourceError(where + ": a form-3 icon has no transparent index");
  }
}

// ---- sources --------------------------------------------------------------------------------

void FinishArt(Icon* icon, const std::vector<std::string>& rows, const std::vector<int>& rowLines,
               const std::string& file) {
  std::string where = file + ":" + std::to_string(rowLines.empty() ? 0 : rowLines[0] - 1);
  if (rows.empty()) throw SourceError(where + ": icon " + icon->name + " has no rows");
  icon->width = static_cast<int>(rows[0].size());
  icon->height = static_cast<int>(rows.size());
  for (size_t r = 0; r < rows.size(); r++) {
    std::string at = file + ":" + std::to_string(rowLines[r]);
    if (static_cast<int>(rows[r].size()) != icon->width) {
      throw SourceError(at + ": icon " + icon->name + ": row " + std::to_string(r) + " is " +
                        std::to_string(rows[r].size()) + " pixels wide, row 0 " + std::to_string(icon->width));
    }
    for (size_t x = 0; x < rows[r].size(); x++) {
      char c = rows[r][x];
      std::string pixel = "icon " + icon->name + ": pixel (" + std::to_string(x) + ", " + std::to_string(r) + ")";
      int index;
      if (c == '.') {
        if (icon->form != 4) throw SourceError(at + ": " + pixel + " is transparent in a form-3 icon");
        index = -1;
      } else if (c >= '0' && c <= '9') {
        index = c - '0';
      } else if (c >= 'A' && c <= 'F') {
        index = c - 'A' + 10;
      } else {
        throw SourceError(at + ": " + pixel + ": unknown character '" + std::string(1, c) +
                          "' (use 0-9, A-F or '.')");
      }
      if (index >= 0 && index == icon->transparent) {
        throw SourceError(at + ": " + pixel + " uses the transparent index " + std::string(1, c) +
                          " as a visible colour");
      }
      icon->index.push_back(index);
    }
  }
}

std::vector<Icon> ReadArt(const fs::path& path, const std::string& shown) {
  std::ifstream in(path);
  if (!in) throw SourceError(shown + ": cannot be read");
  std::vector<Icon> icons;
  Icon current;
  bool open = false;
  std::vector<std::string> rows;
  std::vector<int> rowLines;
  auto finish = [&]() {
    if (!open) return;
    FinishArt(&current, rows, rowLines, shown);
    icons.push_back(current);
    open = false;
  };
  std::string line;
  for (int lineNo = 1; std::getline(in, line); lineNo++) {
    std::string text = Trim(line);
    std::string where = shown + ":" + std::to_string(lineNo);
    if (text.empty() || text[0] == '#') {
      finish();
      continue;
    }
    if (text.rfind("name=", 0) == 0) {
      finish();
      auto kv = KeyValues(Words(text), 0, where);
      CheckKeys(kv, {"name", "form", "transparent"}, where);
      current = Icon();
      current.name = Need(kv, "name", where);
      current.origin = where;
      FormAndTransparent(kv, &current, where);
      rows.clear();
      rowLines.clear();
      open = true;
      continue;
    }
    if (!open) throw SourceError(where + ": pixel rows before a \"name=\" header line");
    rows.push_back(text);
    rowLines.push_back(lineNo);
  }
  finish();
  if (icons.empty()) throw SourceError(shown + ": no icons in the file");
  return icons;
}

// The width, height and colour type of a PNG from its signature and IHDR chunk; FALSE when the
// file is no PNG.
bool PngHeader(const fs::path& path, unsigned* width, unsigned* height, int* bitDepth, int* colourType) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[29];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (memcmp(head, kSignature, 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0) return false;
  auto be32 = [&](int at) {
    return (unsigned(head[at]) << 24) | (unsigned(head[at + 1]) << 16) | (unsigned(head[at + 2]) << 8) | head[at + 3];
  };
  *width = be32(16);
  *height = be32(20);
  *bitDepth = head[24];
  *colourType = head[25];
  return true;
}

// The pixels of an 8-bit RGBA PNG, top row first.
std::vector<unsigned char> ReadRgbaPng(const fs::path& path, const std::string& shown, const std::string& name,
                                       int* width, int* height) {
  unsigned w = 0, h = 0;
  int bitDepth = 0, colourType = 0;
  if (!PngHeader(path, &w, &h, &bitDepth, &colourType)) throw SourceError(shown + ": icon " + name + ": not a PNG file");
  if (bitDepth != 8 || colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
    throw SourceError(shown + ": icon " + name + ": not an 8-bit RGBA PNG (bit depth " + std::to_string(bitDepth) +
                      ", colour type " + std::to_string(colourType) + ")");
  }
  if (w == 0 || h == 0 || w > 1024 || h > 600) {
    throw SourceError(shown + ": icon " + name + ": size " + std::to_string(w) + " x " + std::to_string(h) +
                      " outside 1 x 1 .. 1024 x 600");
  }
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> pixels;
  if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) pixels.clear();
  }
  if (pixels.empty()) throw SourceError(shown + ": icon " + name + ": cannot be decoded: " + image.message);
  png_image_free(&image);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return pixels;
}

// Entry 80 + i of the colour table as 8-bit RGB, each channel widened by repeating its top bits.
unsigned PaletteRgb(int i) {
  COLOR c = gCOLOR_pcolColorTable[kPaletteBase + i];
  unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

Icon ReadPngIcon(const std::map<std::string, std::string>& kv, const fs::path& folder, const std::string& where) {
  CheckKeys(kv, {"name", "file", "form", "transparent"}, where);
  Icon icon;
  icon.name = Need(kv, "name", where);
  std::string file = Need(kv, "file", where);
  icon.origin = file;
  std::vector<unsigned char> pixels = ReadRgbaPng(folder / file, file, icon.name, &icon.width, &icon.height);
  if (kv.count("form") == 0) {
    if (kv.count("transparent") != 0) throw SourceError(where + ": a 32-bit icon has no transparent index");
    icon.form = 5;
    // Bottom row first; fully transparent pixels as 0,0,0,0.
    for (int r = icon.height - 1; r >= 0; r--) {
      for (int x = 0; x < icon.width; x++) {
        const unsigned char* p = &pixels[(static_cast<size_t>(r) * icon.width + x) * 4];
        if (p[3] == 0) {
          icon.rgba.insert(icon.rgba.end(), {0, 0, 0, 0});
        } else {
          icon.rgba.insert(icon.rgba.end(), p, p + 4);
        }
      }
    }
    return icon;
  }
  FormAndTransparent(kv, &icon, where);
  for (int r = 0; r < icon.height; r++) {
    for (int x = 0; x < icon.width; x++) {
      const unsigned char* p = &pixels[(static_cast<size_t>(r) * icon.width + x) * 4];
      std::string pixel = file + ": icon " + icon.name + ": pixel (" + std::to_string(x) + ", " + std::to_string(r) +
                          ") from the top left";
      if (p[3] == 0 && icon.form == 4) {
        icon.index.push_back(-1);
        continue;
      }
      if (p[3] != 255) {
        throw SourceError(pixel + " has alpha " + std::to_string(p[3]) +
                          (icon.form == 4 ? "; only 0 and 255 are allowed" : "; a form-3 icon is opaque"));
      }
      unsigned rgb = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
      int found = -1;
      for (int i = 0; i < 16 && found < 0; i++) {
        if (PaletteRgb(i) == rgb && i != icon.transparent) found = i;
      }
      if (found < 0) {
        char hex[8];
        snprintf(hex, sizeof hex, "%06X", rgb);
        throw SourceError(pixel + " has colour #" + hex +
                          ", which is not exactly one of the colour table entries 80-95" +
                          (icon.transparent >= 0 ? " (other than the transparent one)" : ""));
      }
      icon.index.push_back(found);
    }
  }
  return icon;
}

// An IMAGE32 picture: pixels bottom row first, fully transparent pixels as 0,0,0,0.
Icon ReadImage32(const std::map<std::string, std::string>& kv, const fs::path& folder, const std::string& where) {
  CheckKeys(kv, {"name", "file"}, where);
  Icon image;
  image.name = Need(kv, "name", where);
  std::string file = Need(kv, "file", where);
  image.origin = file;
  image.form = kImage32Form;
  std::vector<unsigned char> pixels = ReadRgbaPng(folder / file, file, image.name, &image.width, &image.height);
  for (int r = image.height - 1; r >= 0; r--) {
    for (int x = 0; x < image.width; x++) {
      const unsigned char* p = &pixels[(static_cast<size_t>(r) * image.width + x) * 4];
      if (p[3] == 0) {
        image.rgba.insert(image.rgba.end(), {0, 0, 0, 0});
      } else {
        image.rgba.insert(image.rgba.end(), p, p + 4);
      }
    }
  }
  return image;
}

// ---- glyphs ---------------------------------------------------------------------------------

// 8-bit coverage, top row first.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> value;
};

class GlyphRenderer {
 public:
  explicit GlyphRenderer(const std::string& fontPath) : m_fontPath(fontPath) {}
  ~GlyphRenderer() {
    if (m_face != nullptr) FT_Done_Face(m_face);
    if (m_library != nullptr) FT_Done_FreeType(m_library);
  }
  GlyphRenderer(const GlyphRenderer&) = delete;
  GlyphRenderer& operator=(const GlyphRenderer&) = delete;

  Coverage Render(unsigned codePoint, int px, const std::string& where) {
    Open(where);
    if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(px)) != 0) {
      throw SourceError(where + ": pixel size " + std::to_string(px) + " not available");
    }
    FT_UInt glyph = FT_Get_Char_Index(m_face, codePoint);
    char code[16];
    snprintf(code, sizeof code, "U+%04X", codePoint);
    if (glyph == 0) throw SourceError(where + ": the font has no glyph for " + code);
    if (FT_Load_Glyph(m_face, glyph, FT_LOAD_RENDER) != 0) throw SourceError(where + ": cannot render " + code);
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    Coverage out;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    for (int r = 0; r < out.height; r++) {
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch;
      out.value.insert(out.value.end(), row, row + out.width);
    }
    return out;
  }

 private:
  void Open(const std::string& where) {
    if (m_face != nullptr) return;
    if (FT_Init_FreeType(&m_library) != 0) throw SourceError(where + ": FreeType cannot start");
    if (FT_New_Face(m_library, m_fontPath.c_str(), 0, &m_face) != 0) {
      m_face = nullptr;
      throw SourceError(where + ": cannot open the font " + m_fontPath);
    }
  }
  std::string m_fontPath;
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

Icon RenderGlyphIcon(const std::map<std::string, std::string>& kv, GlyphRenderer& renderer, const std::string& where) {
  CheckKeys(kv, {"name", "size", "px", "color", "outline", "back", "transparent", "items"}, where);
  Icon icon;
  icon.name = Need(kv, "name", where);
  icon.origin = where;
  std::string size = Need(kv, "size", where);
  size_t x = size.find('x');
  if (x == std::string::npos) throw SourceError(where + ": size \"" + size + "\" is not WxH");
  icon.width = ParseInt(size.substr(0, x), 1, 256, "width", where);
  icon.height = ParseInt(size.substr(x + 1), 1, 256, "height", where);
  int px = ParseInt(Need(kv, "px", where), 4, 256, "px", where);
  int colour = ParseIndex(Need(kv, "color", where), "color", where);
  int outline = kv.count("outline") ? ParseIndex(kv.at("outline"), "outline", where) : -1;
  int back = kv.count("back") ? ParseIndex(kv.at("back"), "back", where) : -1;
  icon.form = (back >= 0) ? 3 : 4;
  if (icon.form == 4) {
    icon.transparent = kv.count("transparent") ? ParseIndex(kv.at("transparent"), "transparent", where) : 15;
    if (colour == icon.transparent || outline == icon.transparent) {
      throw SourceError(where + ": icon " + icon.name + " draws with its transparent index");
    }
  } else if (kv.count("transparent") != 0) {
    throw SourceError(where + ": an icon with a background has no transparent index");
  }

  // The items, each as coverage; a bar is as high as the right-pointing triangle.
  std::vector<Coverage> items;
  std::string list = Need(kv, "items", where);
  for (size_t start = 0; start <= list.size();) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "bar") {
      Coverage triangle = renderer.Render(0x25B6, px, where);
      Coverage bar;
      bar.width = std::max(2, (px * 22 + 50) / 100);
      bar.height = triangle.height;
      bar.value.assign(static_cast<size_t>(bar.width) * bar.height, 255);
      items.push_back(bar);
    } else if (item.size() > 2 && item.rfind("U+", 0) == 0) {
      char* end = nullptr;
      unsigned long code = strtoul(item.c_str() + 2, &end, 16);
      if (*end != '\0' || code == 0 || code > 0x10FFFF) throw SourceError(where + ": bad code point \"" + item + "\"");
      items.push_back(renderer.Render(static_cast<unsigned>(code), px, where));
    } else {
      throw SourceError(where + ": item \"" + item + "\" is neither U+XXXX nor bar");
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }

  int gap = std::max(1, px / 8);
  int totalWidth = 0, totalHeight = 0;
  for (const Coverage& c : items) {
    totalWidth += c.width;
    totalHeight = std::max(totalHeight, c.height);
  }
  totalWidth += gap * static_cast<int>(items.size() - 1);
  // The outline adds a pixel on every side.
  if (outline >= 0) {
    totalWidth += 2;
    totalHeight += 2;
  }
  if (totalWidth > icon.width || totalHeight > icon.height) {
    throw SourceError(where + ": icon " + icon.name + ": the glyphs need " + std::to_string(totalWidth) + " x " +
                      std::to_string(totalHeight) + " pixels, more than the icon's size");
  }
  int margin = (outline >= 0) ? 1 : 0;
  std::vector<unsigned char> canvas(static_cast<size_t>(icon.width) * icon.height, 0);
  int left = (icon.width - totalWidth) / 2 + margin;
  int top = (icon.height - totalHeight) / 2 + margin;
  int innerHeight = totalHeight - 2 * margin;
  for (const Coverage& c : items) {
    int itemTop = top + (innerHeight - c.height) / 2;
    for (int r = 0; r < c.height; r++) {
      for (int col = 0; col < c.width; col++) {
        unsigned char& dst = canvas[static_cast<size_t>(itemTop + r) * icon.width + left + col];
        dst = std::max(dst, c.value[static_cast<size_t>(r) * c.width + col]);
      }
    }
    left += c.width + gap;
  }
  auto inked = [&](int cx, int cy) {
    return cx >= 0 && cy >= 0 && cx < icon.width && cy < icon.height &&
           canvas[static_cast<size_t>(cy) * icon.width + cx] >= 128;
  };
  for (int r = 0; r < icon.height; r++) {
    for (int col = 0; col < icon.width; col++) {
      int index = (icon.form == 4) ? -1 : back;
      if (inked(col, r)) {
        index = colour;
      } else if (outline >= 0) {
        for (int dy = -1; dy <= 1; dy++) {
          for (int dx = -1; dx <= 1; dx++) {
            if (inked(col + dx, r + dy)) index = outline;
          }
        }
      }
      icon.index.push_back(index);
    }
  }
  return icon;
}

// ---- output ---------------------------------------------------------------------------------

struct Encoded {
  std::string form;           // ICON_COMPRESSION enumerator
  std::vector<unsigned char> data;
  int transparentByte = -1;   // the pMask byte of forms 2 and 4
  size_t plainBytes = 0;
};

// The run-length code of an IMAGE32 picture (records bottom row first).
std::vector<unsigned char> RunCode(const Icon& image) {
  std::vector<unsigned char> out;
  for (int r = 0; r < image.height; r++) {
    const unsigned char* row = &image.rgba[static_cast<size_t>(r) * image.width * 4];
    for (int x = 0; x < image.width;) {
      const unsigned char* p = row + static_cast<size_t>(x) * 4;
      out.insert(out.end(), p, p + 4);
      int more = 0;
      auto same = [&](int at) { return memcmp(row + static_cast<size_t>(at) * 4, p, 4) == 0; };
      while (x + 1 + more < image.width && more < 0xFFFF && same(x + 1 + more)) more++;
      if (more >= 2) {
        out.insert(out.end(),
                   {0x5A, static_cast<unsigned char>(more & 0xFF), static_cast<unsigned char>(more >> 8), 0});
        x += 1 + more;
      } else {
        x++;
      }
    }
  }
  return out;
}

Encoded Encode(const Icon& icon) {
  Encoded out;
  if (icon.form == kImage32Form) {
    out.form = "5";
    out.data = RunCode(icon);
    out.plainBytes = icon.rgba.size();
    return out;
  }
  if (icon.form == 5) {
    out.form = "ICON_PNG_IMAGE32";
    out.data = icon.rgba;
    out.plainBytes = icon.rgba.size();
    return out;
  }
  // The nibbles, top row first, rows continuous; an odd count is padded with the last value.
  std::vector<unsigned char> plain((icon.index.size() + 1) / 2, 0);
  int transparentValue = (icon.transparent >= 0) ? icon.transparent : 0;
  for (size_t i = 0; i < icon.index.size(); i++) {
    int v = (icon.index[i] < 0) ? transparentValue : icon.index[i];
    plain[i / 2] |= static_cast<unsigned char>((i % 2 == 0) ? (v << 4) : v);
  }
  if (icon.index.size() % 2 != 0) plain.back() |= static_cast<unsigned char>(plain.back() >> 4);
  out.plainBytes = plain.size();
  std::vector<unsigned char> coded(plain.size() + 1, 0);
  int n = U_RLE_NIBBLE_nCompress(plain.data(), coded.data(), static_cast<int>(plain.size()));
  if (n > 0) {
    coded.resize(static_cast<size_t>(n));
    if (!U_RLE_NIBBLE_bVerify(plain.data(), coded.data(), static_cast<int>(plain.size()))) {
      throw SourceError(icon.origin + ": icon " + icon.name + ": the nibble code does not verify");
    }
    out.data = coded;
    out.form = (icon.form == 4) ? "ICON_RLE_TRANSPARENT_COLOR" : "ICON_RLE_BUFFERS";
    if (icon.form == 4) out.transparentByte = icon.transparent;
    return out;
  }
  out.data = plain;
  out.form = "ICON_TRANSPARENT_COLOR";
  out.transparentByte = (icon.form == 4) ? icon.transparent : 0xFF;
  return out;
}

std::string Bytes(const std::vector<unsigned char>& data) {
  std::string out;
  char hex[8];
  for (size_t i = 0; i < data.size(); i++) {
    if (i % 16 == 0) out += "\n   ";
    snprintf(hex, sizeof hex, " 0x%02X,", data[i]);
    out += hex;
  }
  return out + "\n";
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + temp.string());
  }
  fs::rename(temp, path);
}

void Generate(const std::vector<Icon>& icons, const fs::path& outDir, const std::string& manifestName) {
  std::string header =
      "// Generated by tools/icongen from " + manifestName + "; do not edit. The icon set (docs/icons.md).\n"
      "#pragma once\n\n#include \"gfx/image/g_image_types.h\"\n\n";
  std::string source = "// Generated by tools/icongen from " + manifestName + "; do not edit.\n"
                       "#include \"gfx/icons_generated.h\"\n\nnamespace {\n\n";
  std::string icons_list;
  std::string sources = "# Source pixels of the 4-bit icons, written by tools/icongen: \"icon NAME W H FORM T\"\n"
                        "# (T the transparent index, -1 for none), then H rows top first (0-9 A-F, '.').\n";
  for (const Icon& icon : icons) {
    Encoded encoded = Encode(icon);
    if (icon.form == kImage32Form) {
      header += "extern const IMAGE32 " + icon.name + ";\n";
      source += "// " + icon.name + ": " + std::to_string(icon.width) + " x " + std::to_string(icon.height) +
                ", IMAGE32 run-length coded, " + std::to_string(encoded.data.size()) + " bytes (" +
                std::to_string(encoded.plainBytes) + " uncoded), from " + icon.origin + "\n";
      source += "const unsigned char s_au8Data_" + icon.name + "[] = {" + Bytes(encoded.data) + "};\n\n";
      icons_list += "const IMAGE32 " + icon.name + " = {s_au8Data_" + icon.name + ", nullptr, " +
                    std::to_string(icon.width) + ", " + std::to_string(icon.height) + ", 5};\n";
      continue;
    }
    header += "extern const ICON " + icon.name + ";\n";
    source += "// " + icon.name + ": " + std::to_string(icon.width) + " x " + std::to_string(icon.height) + ", " +
              encoded.form + ", " + std::to_string(encoded.data.size()) + " bytes (" +
              std::to_string(encoded.plainBytes) + " uncoded), from " + icon.origin + "\n";
    source += "const unsigned char s_au8Data_" + icon.name + "[] = {" + Bytes(encoded.data) + "};\n";
    std::string mask = "nullptr";
    if (encoded.transparentByte >= 0) {
      char value[8];
      snprintf(value, sizeof value, "0x%02X", static_cast<unsigned>(encoded.transparentByte & 0xFF));
      source += "const unsigned char s_u8Transparent_" + icon.name + " = " + value + ";\n";
      mask = "&s_u8Transparent_" + icon.name;
    }
    source += "\n";
    icons_list += "const ICON " + icon.name + " = {s_au8Data_" + icon.name + ", " + mask + ", " +
                  std::to_string(icon.width) + ", " + std::to_string(icon.height) + ", " + encoded.form + "};\n";
    if (icon.form != 5) {
      sources += "icon " + icon.name + " " + std::to_string(icon.width) + " " + std::to_string(icon.height) + " " +
                 std::to_string(icon.form) + " " + std::to_string(icon.transparent) + "\n";
      for (int r = 0; r < icon.height; r++) {
        for (int x = 0; x < icon.width; x++) sources += IndexChar(icon.index[static_cast<size_t>(r) * icon.width + x]);
        sources += "\n";
      }
    }
  }
  header +=
      "\n// The whole set in manifest order, for the contact sheet and the tests.\n"
      "typedef struct tag_ICON_SET_ENTRY {\n  const char* pcName;\n  const ICON* pIcon;\n} ICON_SET_ENTRY;\n"
      "extern const ICON_SET_ENTRY gICONS_aSet[];\nextern const U32 gICONS_u32SetCount;\n";
  source += "}  // namespace\n\n" + icons_list + "\nconst ICON_SET_ENTRY gICONS_aSet[] = {\n";
  size_t count = 0;
  for (const Icon& icon : icons) {
    if (icon.form == kImage32Form) continue;
    source += "    {\"" + icon.name + "\", &" + icon.name + "},\n";
    count++;
  }
  source += "};\nconst U32 gICONS_u32SetCount = " + std::to_string(count) + ";\n";
  fs::create_directories(outDir);
  WriteFile(outDir / "icons_generated.h", header);
  WriteFile(outDir / "icons_generated.cpp", source);
  WriteFile(outDir / "icons_sources.txt", sources);
}

std::vector<Icon> ReadManifest(const fs::path& manifest, const std::string& fontPath) {
  std::ifstream in(manifest);
  if (!in) throw SourceError(manifest.string() + ": cannot be read");
  fs::path folder = manifest.parent_path();
  std::string shownManifest = manifest.filename().string();
  GlyphRenderer renderer(fontPath);
  std::vector<Icon> icons;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); lineNo++) {
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    std::string where = shownManifest + ":" + std::to_string(lineNo);
    std::vector<std::string> words = Words(text);
    if (words[0] == "art") {
      if (words.size() != 2) throw SourceError(where + ": expected \"art FILE\"");
      for (Icon& icon : ReadArt(folder / words[1], words[1])) icons.push_back(icon);
    } else if (words[0] == "png") {
      icons.push_back(ReadPngIcon(KeyValues(words, 1, where), folder, where));
    } else if (words[0] == "glyph") {
      icons.push_back(RenderGlyphIcon(KeyValues(words, 1, where), renderer, where));
    } else if (words[0] == "image32") {
      icons.push_back(ReadImage32(KeyValues(words, 1, where), folder, where));
    } else {
      throw SourceError(where + ": unknown line kind \"" + words[0] + "\" (art, png, glyph or image32)");
    }
  }
  std::set<std::string> names;
  for (const Icon& icon : icons) {
    if (!IsIdentifier(icon.name)) throw SourceError(icon.origin + ": \"" + icon.name + "\" is not a C++ name");
    if (!names.insert(icon.name).second) throw SourceError(icon.origin + ": icon " + icon.name + " defined twice");
  }
  if (icons.empty()) throw SourceError(shownManifest + ": no icons");
  return icons;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string manifest, font, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--manifest") {
      manifest = argv[i + 1];
    } else if (option == "--font") {
      font = argv[i + 1];
    } else if (option == "--out") {
      out = argv[i + 1];
    }
  }
  if (argc % 2 != 1 || manifest.empty() || font.empty() || out.empty()) {
    fprintf(stderr, "usage: %s --manifest FILE --font FONT.ttf --out DIR\n", argv[0]);
    return 2;
  }
  try {
    std::vector<Icon> icons = ReadManifest(manifest, font);
    Generate(icons, out, fs::path(manifest).filename().string());
    printf("icongen: %zu icons into %s\n", icons.size(), out.c_str());
  } catch (const std::exception& e) {
    fprintf(stderr, "icongen: %s\n", e.what());
    return 1;
  }
  return 0;
}
