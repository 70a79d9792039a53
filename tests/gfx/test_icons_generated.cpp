// The generated icon set against its sources: every 4-bit icon verifies against its source
// nibbles and draws exactly its source pixels through entries 80-95; the pixel art is read here
// on its own and must agree with what the generator decoded; every 32-bit icon holds the PNG's
// pixels as pixel records only; the set holds the icons the system names; docs/icons.md lists
// every icon.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "gfx/raster_text.h"
#include "gfx/image/u_rle_nibble.h"

namespace {

// A 4-bit icon's source: rows top first, '.' transparent.
struct Source {
  int width = 0, height = 0, form = 0, transparent = -1;
  std::vector<std::string> rows;
};

std::map<std::string, Source> ReadDump(const std::string& path) {
  std::map<std::string, Source> out;
  std::ifstream in(path);
  std::string line;
  std::string name;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("icon ", 0) == 0) {
      std::istringstream words(line.substr(5));
      Source source;
      words >> name >> source.width >> source.height >> source.form >> source.transparent;
      out[name] = source;
    } else {
      out[name].rows.push_back(line);
    }
  }
  return out;
}

// The manifest's lines, as words.
std::vector<std::vector<std::string>> ManifestLines() {
  std::ifstream in(std::string(TOLVIN_ICONS_DIR) + "/manifest.txt");
  std::vector<std::vector<std::string>> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty() && w[0][0] != '#') out.push_back(w);
  }
  return out;
}

std::string Value(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& w : words) {
    if (w.rfind(key + "=", 0) == 0) return w.substr(key.size() + 1);
  }
  return "";
}

int IndexOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class IconSet : public ::testing::Test {
 protected:
  void SetUp() override {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    m_sources = ReadDump(TOLVIN_ICONS_SOURCES);
  }
  std::map<std::string, Source> m_sources;
};

TEST_F(IconSet, HoldsTheIconsTheSystemNames) {
  for (const ICON* icon : {&ViewTab_icon, &Alarm_icon, &Setup_icon, &acc_icon, &Yv_Torva_Action_Arrow}) {
    EXPECT_GT(G_ICON_u32GetWidth(icon), 0u);
    EXPECT_GT(G_ICON_u32GetHeight(icon), 0u);
    EXPECT_NE(icon->eCompression, ICON_PNG_IMAGE32);
  }
  std::map<std::string, int> groups;
  std::set<std::string> names;
  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    std::string name = gICONS_aSet[i].pcName;
    EXPECT_TRUE(names.insert(name).second) << name;
    groups[name.substr(0, name.find('_'))]++;
  }
  EXPECT_EQ(groups["Playback"], 27);  // nine slots, three states each
  EXPECT_EQ(groups["Speed"], 11);
  EXPECT_EQ(groups["Combo"], 13);     // four arrows in three states, and the active bypass
  for (const char* name : {"ActivePane_Arrow", "Combo_Bypass_Active_icon", "Review_Slider_icon"}) {
    bool found = false;
    for (U32 i = 0; i < gICONS_u32SetCount; i++) {
      if (name == std::string(gICONS_aSet[i].pcName)) {
        found = true;
        EXPECT_EQ(gICONS_aSet[i].pIcon->eCompression, ICON_PNG_IMAGE32) << name;
      }
    }
    EXPECT_TRUE(found) << name;
  }
  for (const char* name : {"Review_Up_Arrow", "Review_Up_Arrow_Hi", "Review_Down_Arrow_Hi", "Review_Left_Arrow",
                           "Review_Right_Arrow_Hi", "Review_Recording_icon", "Review_WrongSize_icon",
                           "Review_ZoomOut_icon", "Sweep_Boat_icon", "Sweep_Offset_icon", "Sweep_Check_icon"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
}

TEST_F(IconSet, FourBitIconsVerifyAndDrawTheirSources) {
  const COLOR background = 0x0821;  // not a palette colour
  int checked = 0;
  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    const ICON* icon = gICONS_aSet[i].pIcon;
    std::string name = gICONS_aSet[i].pcName;
    if (icon->eCompression == ICON_PNG_IMAGE32) continue;
    ASSERT_TRUE(m_sources.count(name)) << name;
    const Source& source = m_sources[name];
    ASSERT_EQ(source.width, icon->nWidth) << name;
    ASSERT_EQ(source.height, icon->nHeight) << name;
    ASSERT_EQ(static_cast<int>(source.rows.size()), source.height) << name;

    // The source nibbles, rows continuous; transparent pixels carry the transparent index and an
    // odd count is padded with the last value.
    std::vector<U8> plain((static_cast<size_t>(source.width) * source.height + 1) / 2, 0);
    size_t n = 0;
    int last = 0;
    for (const std::string& row : source.rows) {
      for (char c : row) {
        last = (c == '.') ? source.transparent : IndexOf(c);
        plain[n / 2] |= static_cast<U8>(n % 2 == 0 ? last << 4 : last);
        n++;
      }
    }
    if (n % 2 != 0) plain[n / 2] |= static_cast<U8>(last);
    if (icon->eCompression == ICON_RLE_BUFFERS || icon->eCompression == ICON_RLE_TRANSPARENT_COLOR) {
      EXPECT_TRUE(U_RLE_NIBBLE_bVerify(plain.data(), static_cast<const U8*>(icon->pBitmap),
                                       static_cast<int>(plain.size())))
          << name;
    } else {
      EXPECT_EQ(memcmp(plain.data(), icon->pBitmap, plain.size()), 0) << name;
    }
    EXPECT_EQ(icon->eCompression == ICON_RLE_BUFFERS, source.form == 3) << name;

    raster::TextBitmap bitmap(static_cast<U32>(icon->nWidth) + 2, static_cast<U32>(icon->nHeight) + 2, background);
    POINT at = {1, 1};
    G_ICON_vPut(bitmap.get(), icon, &at);
    for (S32 r = 0; r < icon->nHeight; r++) {
      for (S32 x = 0; x < icon->nWidth; x++) {
        char c = source.rows[r][x];
        COLOR expected = (c == '.') ? background : gCOLOR_pcolColorTable[80 + IndexOf(c)];
        ASSERT_EQ(bitmap.at(1 + x, icon->nHeight - r), expected) << name << " pixel " << x << "," << r;
      }
    }
    for (S32 x = 0; x < icon->nWidth + 2; x++) {
      EXPECT_EQ(bitmap.at(x, 0), background) << name;
      EXPECT_EQ(bitmap.at(x, icon->nHeight + 1), background) << name;
    }
    checked++;
  }
  EXPECT_GT(checked, 60);
}

// Pixel art read here on its own: header lines, then rows until a blank or '#' line.
TEST_F(IconSet, PixelArtAgreesWithTheGeneratorsReading) {
  int checked = 0;
  for (const auto& words : ManifestLines()) {
    if (words[0] != "art") continue;
    std::ifstream in(std::string(TOLVIN_ICONS_DIR) + "/" + words[1]);
    ASSERT_TRUE(in) << words[1];
    std::string line, name;
    std::vector<std::string> rows;
    auto finish = [&]() {
      if (name.empty()) return;
      ASSERT_TRUE(m_sources.count(name)) << name;
      EXPECT_EQ(m_sources[name].rows, rows) << name;
      checked++;
      name.clear();
      rows.clear();
    };
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') {
        finish();
      } else if (line.rfind("name=", 0) == 0) {
        finish();
        name = line.substr(5, line.find(' ') - 5);
      } else {
        rows.push_back(line);
      }
    }
    finish();
  }
  EXPECT_GE(checked, 8);
}

TEST_F(IconSet, RgbaIconsAreThePngPixelsAsPixelRecords) {
  std::map<std::string, const ICON*> byName;
  for (U32 i = 0; i < gICONS_u32SetCount; i++) byName[gICONS_aSet[i].pcName] = gICONS_aSet[i].pIcon;
  int checked = 0;
  for (const auto& words : ManifestLines()) {
    if (words[0] != "png" || !Value(words, "form").empty()) continue;
    std::string name = Value(words, "name");
    ASSERT_TRUE(byName.count(name)) << name;
    const ICON* icon = byName[name];
    ASSERT_EQ(icon->eCompression, ICON_PNG_IMAGE32) << name;

    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::string path = std::string(TOLVIN_ICONS_DIR) + "/" + Value(words, "file");
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << path;
    image.format = PNG_FORMAT_RGBA;
    std::vector<U8> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << path;
    ASSERT_EQ(static_cast<S32>(image.width), icon->nWidth) << name;
    ASSERT_EQ(static_cast<S32>(image.height), icon->nHeight) << name;

    const U8* records = static_cast<const U8*>(icon->pBitmap);
    for (S32 v = 0; v < icon->nHeight; v++) {
      for (S32 u = 0; u < icon->nWidth; u++) {
        const U8* record = records + (static_cast<size_t>(v) * icon->nWidth + u) * 4;
        const U8* source = &pixels[(static_cast<size_t>(icon->nHeight - 1 - v) * icon->nWidth + u) * 4];
        EXPECT_FALSE(record[0] == 0x5A && record[3] == 0) << name << " record " << u << "," << v;
        if (source[3] == 0) {
          EXPECT_EQ(std::vector<U8>(record, record + 4), std::vector<U8>(4, 0)) << name << " " << u << "," << v;
        } else {
          EXPECT_EQ(std::vector<U8>(record, record + 4), std::vector<U8>(source, source + 4)) << name;
        }
      }
    }
    checked++;
  }
  EXPECT_EQ(checked, 272);  // every RGBA icon of the manifest: the boats, north-up, move/copy arrows, the
                           // proximity flag, the AIS vessels, the bird's-eye arrows, the live chart's
                           // colour bars with its highlight and shallow-water swatches, the track
                           // swatches, styles and text-editor icons of the edit forms and the motor
                           // remote's bypass mode icon included
}

TEST_F(IconSet, DocsListEveryIcon) {
  std::ifstream in(TOLVIN_DOCS_ICONS);
  ASSERT_TRUE(in);
  std::stringstream text;
  text << in.rdbuf();
  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    std::string name = std::string("`") + gICONS_aSet[i].pcName + "`";
    EXPECT_NE(text.str().find(name), std::string::npos) << name;
  }
}

}  // namespace
