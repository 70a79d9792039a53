// wexgen and wexdump end to end: a description written into a file and listed back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/wex_tiles.h"

namespace {

struct RUN {
  int status;
  std::string out;
};

bool operator==(const RUN& a, const RUN& b) { return a.status == b.status && a.out == b.out; }
std::ostream& operator<<(std::ostream& o, const RUN& r) { return o << r.status << " \"" << r.out << "\""; }

// Runs a shell line, standard output captured (standard error to errFile when given).
RUN s_Run(const std::string& line) {
  RUN r{-1, {}};
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

std::string s_Tool(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr ? v : "";
}

class WexTools : public testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(testing::TempDir()) / "wextools";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    wexgen = s_Tool("TOLVIN_WEXGEN");
    wexdump = s_Tool("TOLVIN_WEXDUMP");
    ASSERT_FALSE(wexgen.empty());
    ASSERT_FALSE(wexdump.empty());
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::filesystem::path dir;
  std::string wexgen, wexdump;
};

const char* const DESCRIPTION =
    "# a small map\n"
    "header software=1.2.3.4 build=7000 part=12.3 buildtext=\"B7\"\n"
    "theme Day\n"
    "colour 0 0xFF8040\n"
    "icon 0 \"rk\" 1 -2   # red, black\n"
    "text 0 font=2 colour=0\n"
    "endtheme\n"
    "areadef 0 text=0 colour=0\n"
    "options background=0 radius=3 sounding=0\n"
    "featuredef buoy type=general point=0 colour:int:color depth:single:depth\n"
    "feature buoy colour=0 depth=2.5\n";

TEST_F(WexTools, DescriptionListedBack) {
  Write("small.txt", DESCRIPTION);
  ASSERT_EQ(s_Run(wexgen + " " + Path("small.txt") + " " + Path("small.wex")).status, 0);
  std::filesystem::create_directories(dir / "icons");
  const RUN r = s_Run(wexdump + " --features --theme Day --icons " + Path("icons") + " " + Path("small.wex") + " 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "check 1\n"
            "header version 4 min 4 headersize 168 blockheader 16 segsize 1073741824 segments 1 tilesize 256 chains 0 376 264 168 "
            "info 0 software 1 2 3 4 indexes 1 0 0 build 7000 part 12 3\n"
            "strings build \"B7\" engrev \"\" part \"\"\n"
            "block 168 id 3 flags 0 size 80 next 0\n"
            "block 264 id 513 flags 0 size 8 next 288\n"
            "block 288 id 514 flags 0 size 8 next 312\n"
            "block 312 id 515 flags 0 size 48 next 0\n"
            "block 376 id 773 flags 0 size 16 next 408\n"
            "block 408 id 772 flags 0 size 8 next 432\n"
            "block 432 id 771 flags 0 size 8 next 456\n"
            "block 456 id 774 flags 0 size 24 next 496\n"
            "block 496 id 768 flags 0 size 8 next 520\n"
            "block 520 id 769 flags 0 size 109 next 645\n"
            "block 645 id 776 flags 0 size 36 next 0\n"
            "dictionary 6 language 1\n"
            "word 0 \"\"\n"
            "word 1 \"B7\"\n"
            "word 2 \"Day\"\n"
            "word 3 \"buoy\"\n"
            "word 4 \"colour\"\n"
            "word 5 \"depth\"\n"
            "featuredef 0 name \"buoy\" type 0 point 0 line -1 area -1 roles 0 -1 -1 -1 -1 1 -1\n"
            "attr 0 0 name \"colour\" flags 0x0102 size 4 offset 0\n"
            "attr 0 1 name \"depth\" flags 0x0604 size 4 offset 4\n"
            "feature 0 def 0 offset 0\n"
            "value 0 0 int 0\n"
            "value 0 1 single 2.5\n"
            "theme Day index 2\n"
            "colour 0 0xFF8040 pixel 0xFC08\n"
            "icon 0 2 1 1 -2\n"
            "areadef 0 0 0\n"
            "options background 0 radius 3 sounding 0 querytheme 4294967295 old 0\n"
            "style 0 family 0 size 2 text 0xFC08 outline 0 0x0000 box 0 0x0000 pad 0 transp 0 stroke 0 0x0000 pos 0 just 0 "
            "hoff 0 voff 0 upper 0\n");
  // The icon written top-down: red, then black.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, Path("icons/icon0.png").c_str()));
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  EXPECT_EQ(px, (std::vector<unsigned char>{0xE0, 0x20, 0x20, 255, 0, 0, 0, 255}));
}

TEST_F(WexTools, SegmentsCompressionAndOldForms) {
  Write("seg.txt", std::string("header segment=300\ncompress all\noptions old background=0\n") + DESCRIPTION +
                       "theme Night\ncolour 0 0x000000\nicon 0 \"w\" 0 0\ntext 0 font=1\ntextblock old\nendtheme\n");
  ASSERT_EQ(s_Run(wexgen + " " + Path("seg.txt") + " " + Path("seg.wex")).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "seg.w01"));
  const RUN r = s_Run(wexdump + " --theme Night " + Path("seg.wex") + " 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("segsize 300 segments "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" id 515 flags 1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" id 770 flags 1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("theme Night index 6\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("options background 0 radius 3 sounding -1 querytheme 4294967295 old 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("style 0 family 1 size 1 text 0x0000"), std::string::npos) << r.out;
  // Without its segment file the file is refused.
  std::filesystem::remove(dir / "seg.w01");
  EXPECT_EQ(s_Run(wexdump + " " + Path("seg.wex") + " 2>/dev/null"), (RUN{1, "check 0\n"}));
}

TEST_F(WexTools, Errors) {
  Write("bad.txt", "header version=4\nbogus 1\n");
  const RUN gen = s_Run(wexgen + " " + Path("bad.txt") + " " + Path("bad.wex") + " 2>&1");
  EXPECT_EQ(gen.status, 1);
  EXPECT_EQ(gen.out, "wexgen: " + Path("bad.txt") + ":2: unknown statement \"bogus\"\n");
  Write("theme.txt", "theme Day\ncolour 1 0x000000\n");
  EXPECT_EQ(s_Run(wexgen + " " + Path("theme.txt") + " " + Path("bad.wex") + " 2>&1").out,
            "wexgen: " + Path("theme.txt") + ":2: colour 0 expected, got 1\n");
  // A file cut after its dictionary passes the check and fails to open.
  Write("small.txt", DESCRIPTION);
  ASSERT_EQ(s_Run(wexgen + " " + Path("small.txt") + " " + Path("cut.wex")).status, 0);
  std::filesystem::resize_file(dir / "cut.wex", 330);
  const RUN cut = s_Run(wexdump + " " + Path("cut.wex") + " 2>&1 >/dev/null");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.out, "wexdump: " + Path("cut.wex") + ": Can't read data\n");
  EXPECT_EQ(s_Run(wexdump + " --bogus " + Path("cut.wex") + " 2>/dev/null").status, 2);
  EXPECT_EQ(s_Run(wexdump + " 2>/dev/null").status, 2);
}

// Two levels of 8-bit tiles: an area from the equator to 66.5 N between 0 and 90 E, a point at
// 66.5 N 90 W shown from level 1, a line along 66.5 N from 90 W to 90 E. In world units (0 .. 1
// east from -180 and south from the square's northern edge) 66.5 N is v = 0.25009 and the
// equator v = 0.5; tile coordinates are rounded to 0 .. 255.
const char* const LEVELS =
    "theme Day\ncolour 0 0x00FF8040\nicon 0 \"rr/rr\" 0 0\ntext 0 font=2 colour=0\nendtheme\n"
    "areadef 0 text=0 colour=0\n"
    "featuredef land type=general area=0 name:string:name\n"
    "featuredef buoy type=general point=0 name:string:label\n"
    "feature land name=\"Key\"\n"
    "feature buoy name=\"B1\"\n"
    "levels 0 1\n"
    "encoding 0-1 u8\n"
    "area 0 0,0 0,90 66.5,90 66.5,0\n"
    "point 1 minlevel=1 hidelabel 66.5,-90\n"
    "line 1 nooverrides 66.5,-90 66.5,90\n";

TEST_F(WexTools, TilesCutAndDecoded) {
  Write("levels.txt", LEVELS);
  ASSERT_EQ(s_Run(wexgen + " " + Path("levels.txt") + " " + Path("levels.wex")).status, 0);
  // The root tile: the area at u 0.5 .. 0.75 (128 .. 191), v 0.25 .. 0.5 (64 .. 128); its
  // label hint at its first vertex; the point (64, 64); the line from (64, 64) to (191, 64).
  // After it, the lower row, which only touches the area's edge: no tile.
  EXPECT_EQ(s_Run(wexdump + " --tile 0,0,0 --tile 0,1,1 " + Path("levels.wex") + " 2>/dev/null"),
            (RUN{0,
                 "check 1\n"
                 "vtile encoding 0 insig 0 header 28 objects 3 rings 1 chains 2 vertices 7 hints 1\n"
                 "object 0 fid 0 geom 0 count 1 minlevel 0 overrides 1 hidelabel 0 type 3\n"
                 "object 1 fid 1 geom 4 count 1 minlevel 1 overrides 1 hidelabel 1 type 1\n"
                 "object 2 fid 1 geom 1 count 1 minlevel 0 overrides 0 hidelabel 0 type 2\n"
                 "ring 0 count 1 chain 0\n"
                 "chain 0 count 4 flags 0 vertex 0\n"
                 "chain 1 count 2 flags 0 vertex 5\n"
                 "vertex 0 128 128 wide 2155905152 2155905152\n"
                 "vertex 1 191 128 wide 3217014719 2155905152\n"
                 "vertex 2 191 64 wide 3217014719 1077952576\n"
                 "vertex 3 128 64 wide 2155905152 1077952576\n"
                 "vertex 4 64 64 wide 1077952576 1077952576\n"
                 "vertex 5 64 64 wide 1077952576 1077952576\n"
                 "vertex 6 191 64 wide 3217014719 1077952576\n"
                 "hint 0 fid 0 vertex -96\n"
                 "vtile none\n"}));
  // A 256 x 256 view on 0 N 0 E at 8 pixels per MMM: display level 1, 131066.84 m a pixel,
  // columns 0 .. 2 (2 wraps to 0 east of 180 E). Row 1 has no tiles, so the root stands in; it
  // and (0, 0, 1) come again east of the meridian. Tile (1, 0, 1) holds the whole area, at
  // u 0 .. 0.5 and v 0.5 .. 1 of the tile (0 .. 128, 128 .. 255): the equator at 0 E is the
  // view's centre pixel (128, 128) and 0 TarvelMM; pixel y grows upward, 131072 TarvelMM a pixel.
  // The ring's runs along the tile's square (the equator, 0 E) are chains of their own flagged
  // as edges, and its last vertex repeats its first.
  EXPECT_EQ(s_Run(wexdump + " --view 0,0 8 256 256 0 --tile 1,0,1 " + Path("levels.wex") + " 2>/dev/null"),
            (RUN{0,
                 "check 1\n"
                 "center 0 0 mpp 131066.842102 level 1\n"
                 "range 0 0 2 2 1\n"
                 "tile 0 0 0 flags 0 offset 838\n"
                 "tile 1 0 1 flags 0 offset 1058\n"
                 "tile 0 0 1 flags 0 offset 972\n"
                 "tile 1 0 0 flags 0 offset 838\n"
                 "tile 2 0 1 flags 0 offset 972\n"
                 "vtile encoding 0 insig 0 header 28 objects 2 rings 1 chains 4 vertices 7 hints 1\n"
                 "object 0 fid 0 geom 0 count 1 minlevel 0 overrides 1 hidelabel 0 type 3\n"
                 "object 1 fid 1 geom 3 count 1 minlevel 0 overrides 0 hidelabel 0 type 2\n"
                 "ring 0 count 3 chain 0\n"
                 "chain 0 count 2 flags 1 vertex 0\n"
                 "chain 1 count 3 flags 0 vertex 1\n"
                 "chain 2 count 2 flags 1 vertex 3\n"
                 "chain 3 count 2 flags 0 vertex 5\n"
                 "vertex 0 0 255 wide 0 4294967295 pixel 128 128 tmm 0 0\n"
                 "vertex 1 128 255 wide 2155905152 4294967295 pixel 205 128 tmm 10058439 0\n"
                 "vertex 2 128 128 wide 2155905152 2155905152 pixel 205 204 tmm 10058439 9958522\n"
                 "vertex 3 0 128 wide 0 2155905152 pixel 128 204 tmm 0 9958522\n"
                 "vertex 4 0 255 wide 0 4294967295 pixel 128 128 tmm 0 0\n"
                 "vertex 5 0 128 wide 0 2155905152 pixel 128 204 tmm 0 9958522\n"
                 "vertex 6 128 128 wide 2155905152 2155905152 pixel 205 204 tmm 10058439 9958522\n"
                 "hint 0 fid 0 vertex -106\n"}));
  // The area's label hint as the file holds it: readers add the vertex table's offset to the
  // stored value, so the hint of vertex 0 in the root tile (vertex table at 28 + 3 x 12 + 8 +
  // 2 x 12 = 96) is -96 and that of vertex 2 in tile (1, 0, 1) (at 28 + 2 x 12 + 8 + 4 x 12 =
  // 108) is -106. The tiles are stored uncompressed after their 16-byte block headers; the tile
  // header's fields from byte 16: vertex table, hint table, end of tables; then the one hint
  // {feature, stored value} at the hint table.
  {
    std::ifstream in(Path("levels.wex"), std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const struct {
      size_t block;
      std::string tail;
    } tiles[] = {
        {838, std::string("\x60\0\0\0\x6e\0\0\0\x76\0\0\0", 12) + std::string("\0\0\0\0\xa0\xff\xff\xff", 8)},
        {1058, std::string("\x6c\0\0\0\x7a\0\0\0\x82\0\0\0", 12) + std::string("\0\0\0\0\x96\xff\xff\xff", 8)},
    };
    for (const auto& t : tiles) {
      const size_t data = t.block + 16;
      ASSERT_GE(file.size(), data + 28);
      const auto hintTable = static_cast<size_t>(static_cast<unsigned char>(file[data + 20]));
      ASSERT_GE(file.size(), data + hintTable + 8);
      EXPECT_EQ(file.substr(data + 16, 12) + file.substr(data + hintTable, 8), t.tail) << "tile at " << t.block;
    }
  }
  EXPECT_EQ(s_Run(wexdump + " --tile 1,0,1 --layer 1 " + Path("levels.wex") + " 2>/dev/null"), (RUN{0, "check 1\nvtile none\n"}));
  // A hole leaves (1, 0, 1) without data: the root stands in for it.
  Write("hole.txt", std::string(LEVELS) + "hole 1,0,1\n");
  ASSERT_EQ(s_Run(wexgen + " " + Path("hole.txt") + " " + Path("hole.wex")).status, 0);
  EXPECT_EQ(s_Run(wexdump + " --view 0,0 8 256 256 0 --tile 1,0,1 " + Path("hole.wex") + " 2>/dev/null"),
            (RUN{0,
                 "check 1\n"
                 "center 0 0 mpp 131066.842102 level 1\n"
                 "range 0 0 2 2 1\n"
                 "tile 0 0 0 flags 0 offset 806\n"
                 "tile 0 0 1 flags 0 offset 940\n"
                 "tile 1 0 0 flags 0 offset 806\n"
                 "tile 2 0 1 flags 0 offset 940\n"
                 "vtile none\n"}));
}

TEST_F(WexTools, PositionsAndMetres) {
  Write("levels.txt", LEVELS);
  ASSERT_EQ(s_Run(wexgen + " " + Path("levels.txt") + " " + Path("levels.wex")).status, 0);
  EXPECT_EQ(s_Run(wexdump + " --at 0,0 8 --metres 0,180 " + Path("levels.wex") + " 2>/dev/null"),
            (RUN{0,
                 "check 1\n"
                 "degr2meter 0x80000000 20038297 0\n"
                 "meter2degr 0x80000000 0.000000000 180.000000000\n"
                 "tmm2rmm 20037508 0\n"
                 "rmm2tmm 20038297 0\n"
                 "tileat 1 1 1 minx 0.000000 miny -20037508.342789 maxx 20037508.342789 maxy 0.000000\n"}));
  EXPECT_EQ(s_Run(wexdump + " --metres 86.0001,0 --at 91,0 8 " + Path("levels.wex") + " 2>/dev/null"),
            (RUN{0,
                 "check 1\n"
                 "degr2meter 0x00002001 0 0\n"
                 "meter2degr 0x80000000 0.000000000 0.000000000\n"
                 "tmm2rmm 0 0\n"
                 "rmm2tmm 0 0\n"
                 "tileat none\n"}));
  EXPECT_EQ(s_Run(wexdump + " --metres 0,181 " + Path("levels.wex") + " 2>/dev/null").out,
            "check 1\ndegr2meter 0x80000000 -19926979 0\nmeter2degr 0x80000000 0.000000000 -179.000053798\n"
            "tmm2rmm -19926194 0\nrmm2tmm -19926978 0\n");
  // Bad tile options.
  for (const char* bad : {"--tile 1,2", "--tile 0,0,30", "--layer 1", "--view 0,0 0 10 10 0", "--at 0 8"}) {
    EXPECT_EQ(s_Run(wexdump + " " + bad + " " + Path("levels.wex") + " 2>/dev/null").status, 2) << bad;
  }
  // Statements of geometry that do not hold.
  const std::pair<const char*, const char*> errors[] = {
      {"area 5 0,0 0,1 1,1\n", "no feature 5"},
      {"area 0 0,0 0,1\n", "area needs at least 3 positions a ring"},
      {"line 0 0,0 / 1,1\n", "only areas have more than one ring"},
      {"point 0 89,0\n", "position outside the square: \"89,0\""},
      {"levels 3 30\n", "levels within 0 .. 29, MIN <= MAX"},
      {"encoding 0 u12\n", "unknown encoding \"u12\""},
      {"hole 2,0,1\n", "hole outside the levels' tiles"},
  };
  for (const auto& [statement, reason] : errors) {
    Write("bad.txt", std::string(LEVELS) + statement);
    EXPECT_EQ(s_Run(wexgen + " " + Path("bad.txt") + " " + Path("bad.wex") + " 2>&1").out,
              "wexgen: " + Path("bad.txt") + ":16: " + reason + "\n");
  }
}

// The built-in base map (the world's shorelines) carries every theme name the chart area
// composes, its numbers and the build text naming the data; its root tile holds the sea and the
// continents, and the tiles of its regions reach level 12 at the simulator's start (25.708 N,
// 80.222 W: tile x 1135, y 1745) but nowhere else (the world's tiles end at level 7).
TEST_F(WexTools, BuiltInBaseMap) {
  const std::string basemap = s_Tool("TOLVIN_BASEMAP");
  ASSERT_FALSE(basemap.empty());
  const RUN r = s_Run(wexdump + " --features --theme Small-Icons_Small-Text_Night " + basemap + " 2>/dev/null");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("check 1\n", 0), 0u);
  EXPECT_NE(r.out.find(" part 1 2\n"), std::string::npos);
  EXPECT_NE(r.out.find("strings build \"GSHHG 2.3.7 20"), std::string::npos) << r.out.substr(0, 2000);
  for (const char* icons : {"Large-Icons", "Small-Icons"}) {
    for (const char* text : {"Large-Text", "Small-Text"}) {
      for (const char* palette : {"Day", "Night"}) {
        const std::string theme = std::string("theme ") + icons + "_" + text + "_" + palette + " index ";
        EXPECT_NE(r.out.find(theme), std::string::npos) << theme;
      }
    }
  }
  EXPECT_NE(r.out.find("\nicon 2 "), std::string::npos);
  EXPECT_NE(r.out.find("\nstyle 5 "), std::string::npos);
  // The root tile, then the others in one run: each tile's lines start at its "vtile" line.
  const struct {
    const char* tile;
    bool present;
  } tiles[] = {{"1135,1745,12", true}, {"69,109,8", false}, {"35,54,7", true}, {"2270,3490,13", false}};
  std::string args = " --tile 0,0,0";
  for (const auto& t : tiles) args += std::string(" --tile ") + t.tile;
  const RUN all = s_Run(wexdump + args + " " + basemap + " 2>/dev/null");
  ASSERT_EQ(all.status, 0) << all.out;
  const std::vector<std::string> parts = TEST_WexTileParts(all.out);  // "check 1\n", then a part a tile
  ASSERT_EQ(parts.size(), 2 + std::size(tiles)) << all.out.substr(0, 2000);
  const std::string root = parts[0] + parts[1];
  EXPECT_EQ(root.rfind("check 1\nvtile encoding 1 ", 0), 0u) << root;
  EXPECT_NE(root.find("\nobject 0 fid 25 "), std::string::npos) << root;  // the sea, the first nameless feature
  EXPECT_NE(root.find(" fid 26 "), std::string::npos) << root;              // the land over it
  for (size_t i = 0; i < std::size(tiles); i++) {
    const std::string& tile = parts[2 + i];
    EXPECT_EQ(tile.rfind("vtile ", 0), 0u) << tiles[i].tile;
    EXPECT_EQ(tile.find("vtile none") == std::string::npos, tiles[i].present) << tiles[i].tile << "\n" << tile.substr(0, 300);
  }
}

// The hand-made bay of the base map's presentation (the tests of base-map objects use it):
// its own build text, its icons and text styles, spot soundings with their depths, and the
// root tile with the coarse water and shore.
TEST_F(WexTools, HandMadeBay) {
  const std::string basemap = s_Tool("TOLVIN_BASEMAP_BAY");
  ASSERT_FALSE(basemap.empty());
  const RUN r = s_Run(wexdump + " --features --theme Small-Icons_Small-Text_Night " + basemap + " 2>/dev/null");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("check 1\n", 0), 0u);
  EXPECT_NE(r.out.find("strings build \"2026.12.1\""), std::string::npos);
  EXPECT_NE(r.out.find("\nicon 2 "), std::string::npos);
  EXPECT_NE(r.out.find("\nstyle 5 "), std::string::npos);
  EXPECT_NE(r.out.find(" single 12.1000004\n"), std::string::npos);
  const RUN root = s_Run(wexdump + " --tile 0,0,0 " + basemap + " 2>/dev/null");
  ASSERT_EQ(root.status, 0) << root.out;
  EXPECT_EQ(root.out.rfind("check 1\nvtile encoding ", 0), 0u) << root.out;
  EXPECT_NE(root.out.find("\nobject 0 fid 0 "), std::string::npos) << root.out;
}

}  // namespace
