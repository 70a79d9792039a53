// chartrender, chartdump --symbols and chartsymgen end to end on small chart descriptions.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pl/pl_tables.h"

namespace {

// Runs the chart tools as separate processes and checks their exit status, their text output and
// the pictures they write. Chart turns a description into a chart file with chartgen, Exec runs a
// tool on it and captures both output streams, and Load decodes a PNG for pixel checks. Files go
// to the test temp directory under fixed names, and the capture files are shared by each run, so
// runs must follow one another and never overlap.
struct ToolRun {
  int status;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ToolRun Exec(const std::string& command) {
  const std::string dir = ::testing::TempDir();
  const std::string out = dir + "/render_tools.out", err = dir + "/render_tools.err";
  const int raw = std::system((command + " >" + out + " 2>" + err).c_str());
  // The streams are read only after system() has returned, when the tool has finished writing. A
  // tool that ends by a signal has no exit code and gives -1, which matches none of the expected
  // values.
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "/" + name;
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // a tool is started on the path. A file of the same name is overwritten.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string Chart(const std::string& name, const std::string& description) {
  const std::string desc = Write(name + ".txt", description);
  const std::string chart = ::testing::TempDir() + "/" + name + ".nv2";
  const ToolRun r = Exec(std::string(CHARTGEN_BIN) + " " + desc + " " + chart);
  // ASSERT cannot be used in a function that returns a value, so after a failure the path is still
  // returned and the tool run on it fails in turn.
  EXPECT_EQ(r.status, 0) << r.err;
  return chart;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
// Lets a failed comparison print the colours as numbers, such as (248,252,160).
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// The 16-bit colour as the picture holds it.
Rgb Expand(unsigned p) { return Rgb{int((p >> 11) << 3), int(((p >> 5) & 63) << 2), int((p & 31) << 3)}; }

struct Picture {
  unsigned w = 0, h = 0;
  std::vector<unsigned char> rgb;
  Rgb at(unsigned x, unsigned y) const {
    // Rows lie one after another without padding, three bytes per pixel. In a picture 512 wide,
    // (300,128) starts at (128 * 512 + 300) * 3 = 197508. The caller keeps x and y inside the
    // picture.
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return Rgb{p[0], p[1], p[2]};
  }
};

Picture Load(const std::string& path) {
  Picture pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  // The format is set between the two read calls: the header has filled in the size, and
  // PNG_IMAGE_SIZE and the final read both depend on the format chosen here, three 8-bit channels
  // whatever the file holds.
  image.format = PNG_FORMAT_RGB;
  pic.w = image.width;
  pic.h = image.height;
  pic.rgb.resize(PNG_IMAGE_SIZE(image));
  // A picture that fails half way is reset to 0 x 0, so callers recognise a failed load by its
  // width alone.
  if (!png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr)) pic = Picture{};
  return pic;
}

// A map of 0.2 x 0.2 degrees: one depth area of 2-5 m over all of it and land over its western
// quarter; a 5 m contour across the middle.
const char* kBay =
    "map -80.3 25.6 -80.1 25.8 2000 2000\n"
    "layer 38 unit=m limits=20,50\n"
    "area DEPARE 0 15 25.6,-80.3 25.6,-80.1 25.8,-80.1 25.8,-80.3\n"
    "layer 62\n"
    "area LNDARE 0 15 25.6,-80.3 25.6,-80.25 25.8,-80.25 25.8,-80.3\n"
    "layer 37 unit=m\n"
    "line DEPCNT 0 15 VALDCO=5 25.6,-80.2 25.8,-80.2\n";

TEST(ChartRender, RendersTheViewAsTheDetailedRenderDoes) {
  const std::string chart = Chart("bay", kBay);
  const std::string png = ::testing::TempDir() + "/bay.png";
  // Power 16: 2 grid units of 0.0001 degrees per pixel, 512 pixels 0.1024 degrees from
  // -80.2762: land up to -80.25 (x 131), the contour at -80.2 (x 381).
  const ToolRun r = Exec(std::string(CHARTRENDER_BIN) + " " + chart + " 25.7 -80.225 16 " + png +
                         " --size 512x256 --safety 3");
  ASSERT_EQ(r.status, 0) << r.err;
  // rfind with position 0 tests for a prefix. The layers come in the order of the description,
  // with the land after the depth area that lies under it and the contour last.
  EXPECT_EQ(r.out.rfind("layer 38\nlayer 62\nlayer 37\nview left ", 0), 0u) << r.out;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\nview left -?[0-9]+ bottom -?[0-9]+ right -?[0-9]+ top -?[0-9]+ "
                                                  "range [0-9.e+-]+ zoomlevel -?[0-9]+\nend 0x10008110\n$")))
      << r.out;
  const Picture pic = Load(png);
  ASSERT_EQ(pic.w, 512u);
  ASSERT_EQ(pic.h, 256u);
  // Engine palette (colour-table entries 148 + i): 3 land 0xFFF4, 14 the 2-5 m area against a
  // safety depth of 3 m 0xB7FF, 8 the contour 0x424A.
  EXPECT_EQ(pic.at(300, 128), Expand(0xB7FF));
  // Expand(0xFFF4) splits the colour into 31, 63 and 20 and shifts them to (248,252,160). The low
  // bits stay zero, so white is (248,252,248) and not 255 throughout.
  EXPECT_EQ(pic.at(5, 128), Expand(0xFFF4));
  // The land edge is expected at (80.2762 - 80.25) / 0.0002 = 131. Columns 129 and 133 test both
  // sides of it and leave two pixels for rounding.
  EXPECT_EQ(pic.at(129, 30), Expand(0xFFF4));
  EXPECT_EQ(pic.at(133, 30), Expand(0xB7FF));
  // The contour runs north-south one pixel wide at column 381.
  for (unsigned y : {0u, 100u, 255u}) {
    int contour = 0;
    // The 16 columns 373 to 388 surround the contour. Exactly one match, together with the check
    // of column 381 below, proves both its width and its place.
    for (unsigned x = 373; x < 389; ++x) contour += pic.at(x, y) == Expand(0x424A) ? 1 : 0;
    EXPECT_EQ(contour, 1) << y;
    EXPECT_EQ(pic.at(381, y), Expand(0x424A)) << y;
  }

  // Safety 0: the depth area keeps colour 15 and is left for the background (entry 100, 0xFFFF).
  const ToolRun plain = Exec(std::string(CHARTRENDER_BIN) + " " + chart + " 25.7 -80.225 16 " + png + " --size 512x256");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(Load(png).at(300, 128), Expand(0xFFFF));
  // At night the contour turns white (palette 15, 0xFFFF) over the background.
  const ToolRun night =
      Exec(std::string(CHARTRENDER_BIN) + " " + chart + " 25.7 -80.225 16 " + png + " --size 512x256 --safety 3 --night");
  ASSERT_EQ(night.status, 0) << night.err;
  EXPECT_EQ(Load(png).at(381, 100), Expand(0xFFFF));
  // The column beside the contour keeps the colour it has by day, so night changes the line here
  // and not the area.
  EXPECT_EQ(Load(png).at(380, 100), Expand(0xB7FF));
}

TEST(ChartRender, ErrorsAndArguments) {
  const std::string chart = Chart("bay2", kBay);
  const std::string png = ::testing::TempDir() + "/bay2.png";
  const struct {
    const char* args;
    int status;
  } bad[] = {
      {"25.7 -80.2 17", 2},
      {"25.7 -80.2 x " , 2},
      {"25.7 -80.2 17 OUT --units km", 2},
      {"25.7 -80.2 17 OUT --size 0x10", 2},
      {"25.7 -80.2 17 OUT --detail some", 2},
      {"25.7 -80.2 17 OUT --bogus", 2},
  };
  for (const auto& b : bad) {
    std::string args = b.args;
    // OUT stands for the picture path, known only at run time. The first two rows lack it, so they
    // also test a missing output argument.
    const size_t at = args.find("OUT");
    if (at != std::string::npos) args.replace(at, 3, png);
    EXPECT_EQ(Exec(std::string(CHARTRENDER_BIN) + " " + chart + " " + args).status, b.status) << b.args;
  }
  // A card cut short: the read escapes or the reader reports the damage, exit 1.
  const std::string full = Slurp(chart);
  // The cuts fall shortly after the start, in the middle and just before the end. Whichever way
  // the damage is noticed, the tool must end with status 1 and a single error line.
  for (size_t keep : {size_t(12), full.size() / 2, full.size() - 3}) {
    const std::string cut = Write("cut.nv2", full.substr(0, keep));
    const ToolRun r = Exec(std::string(CHARTRENDER_BIN) + " " + cut + " 25.7 -80.2 17 " + png + " --size 64x64");
    EXPECT_EQ(r.status, 1) << keep << r.out;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("^chartrender: .*cut\\.nv2: error 0x[0-9A-F]+\n$"))) << r.err;
  }
}

// chartdump --symbols answers the point portrayal's choice for each point feature.
TEST(ChartDumpSymbols, ObstructionsAndServicesByRangeAndSettings) {
  const std::string chart = Chart("points",
                                  "map -80.3 25.6 -80.1 25.8 2000 2000\n"
                                  "layer 92\n"
                                  "point OBSTRN 0 15 25.7,-80.2\n"
                                  "layer 128\n"
                                  "point PILBOP 0 15 25.7,-80.2\n"
                                  "point CGUSTA 0 15 25.71,-80.2\n");
  // The expected pivot is read from the engine's own symbol table, so the test pins the slot and
  // symbol chosen and not the coordinates inside the symbol sheet.
  auto pivot = [](int slot, int n) {
    const PIXELPOS p = PL_psSymbolTableOfSlot(static_cast<UCHAR>(slot))->psPivots[n];
    return std::to_string(p.px) + " " + std::to_string(p.py);
  };
  // The range moves the obstruction from slot 56 to 58 but leaves the services in 55. --oldeyes
  // changes both, to 58 and 50, and together with the range the obstruction goes to 61. --night
  // keeps the slots and changes the obstruction's symbol from 0 to 8.
  const struct {
    const char* options;
    int obstructionSlot, obstructionSymbol, serviceSlot;
  } cases[] = {
      {"", 56, 0, 55},
      {"--range 0.5", 58, 0, 55},
      {"--oldeyes --range 0.5", 61, 0, 50},
      {"--oldeyes", 58, 0, 50},
      {"--night", 56, 8, 55},
  };
  for (const auto& c : cases) {
    const ToolRun r = Exec(std::string(CHARTDUMP_BIN) + " --symbols " + c.options + " " + chart);
    ASSERT_EQ(r.status, 0) << c.options << r.err;
    const std::string expected =
        "symbol 0 92 0 class 96 slot " + std::to_string(c.obstructionSlot) + " index " +
        std::to_string(c.obstructionSymbol) + " pivot " + pivot(c.obstructionSlot, c.obstructionSymbol) +
        " label \"\"\n"
        "symbol 0 128 0 class 100 slot " + std::to_string(c.serviceSlot) + " index 33 pivot " + pivot(c.serviceSlot, 33) +
        " label \"\"\n"
        "symbol 0 128 1 class 27 slot " + std::to_string(c.serviceSlot) + " index 38 pivot " + pivot(c.serviceSlot, 38) +
        " label \"\"\n"
        "end 0x10008110\n";
    // The whole output is compared, so an extra, missing or reordered feature fails as well.
    EXPECT_EQ(r.out, expected) << c.options;
  }
  // With --int the CGUSTA point takes symbol 3 in place of 38, still in slot 55.
  const ToolRun intl = Exec(std::string(CHARTDUMP_BIN) + " --symbols --int " + chart);
  EXPECT_NE(intl.out.find("symbol 0 128 1 class 27 slot 55 index 3 pivot " + pivot(55, 3)), std::string::npos) << intl.out;
  // --night belongs to --symbols; on a plain dump it counts as a usage error.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --night " + chart).status, 2);
}

TEST(ChartSymGen, SheetAndBrokenDescriptions) {
  const std::string sheet = ::testing::TempDir() + "/sheet.png";
  const ToolRun ok = Exec(std::string(CHARTSYMGEN_BIN) + " --sheet " + sheet);
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_GT(Load(sheet).w, 0u);
  const struct {
    const char* text;
    const char* reason;
  } broken[] = {
      {"navaids 179 dot:9\n", ":1: number beyond the table"},
      {"point 3 blob:9\n", ":1: unknown shape blob"},
      {"point 3 dot:16\n", ":1: colour outside 0-15"},
      {"# fine\nboats 3 dot:1\n", ":2: unknown table boats"},
      {"point 3 dot:1\npoint 3 dot:2\n", ":2: number given twice"},
  };
  for (const auto& b : broken) {
    const std::string path = Write("symbols.txt", b.text);
    const ToolRun r = Exec(std::string(CHARTSYMGEN_BIN) + " --symbols " + path + " --sheet " + sheet);
    EXPECT_EQ(r.status, 1) << b.text;
    // Comparing the complete error text also shows that one report is printed and no more.
    EXPECT_EQ(r.err, "chartsymgen: " + path + b.reason + "\n");
  }
  const std::string patterns = Write("patterns.txt", "pattern 5 3\n" + std::string(10, '#') + "\n");
  const ToolRun r = Exec(std::string(CHARTSYMGEN_BIN) + " --patterns " + patterns + " --sheet " + sheet);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "chartsymgen: " + patterns + ":1: tile size does not divide the pattern size\n");
}

}  // namespace

// Soundings of a metre map (values stored in tenths) and a foot map in each display unit;
// navaid groups through the pass.
TEST(ChartDumpSymbols, SoundingsInTheDisplayUnitAndNavaidGroups) {
  const std::string chart = Chart("soundings",
                                  "map -80.3 25.6 -80.1 25.8 2000 2000\n"
                                  "layer 140 unit=m\n"
                                  "point SOUNDG 0 15 value=12.3 25.7,-80.2\n"
                                  "point SOUNDG 0 15 value=-1.2 25.71,-80.2\n"
                                  "point SOUNDG 0 15 value=31.5 25.72,-80.2\n"
                                  "layer 88\n"
                                  "point BOYLAT 0 15 grouped COLOUR=4 25.7,-80.2\n"
                                  "point LIGHTS 0 15 COLOUR=4 25.7,-80.2\n"
                                  "map -80.3 25.6 -80.1 25.8 2000 2000\n"
                                  "layer 140 unit=ft\n"
                                  "point SOUNDG 0 15 value=10 25.7,-80.2\n");
  // Tenths are cut off, not rounded: 3.937 ft gives 3 and 9. A negative value is shown without its
  // sign and with drying 1. The tenth does not depend on the number displayed: 12.3 m keeps it as
  // 40.354 ft, while 31.5 m has none even as 17.231 fm.
  const struct {
    const char* options;
    const char* lines;
  } cases[] = {
      {"",
       "sounding 0 0 value 12.3 whole 12 tenth 3 drying 0\n"
       "sounding 0 1 value -1.2 whole 1 tenth 2 drying 1\n"
       "sounding 0 2 value 31.5 whole 31 tenth - drying 0\n"},
      {"--units ft",
       "sounding 0 0 value 12.3 whole 40 tenth 3 drying 0\n"      // 40.354 ft
       "sounding 0 1 value -1.2 whole 3 tenth 9 drying 1\n"        // 3.937 ft
       "sounding 0 2 value 31.5 whole 103 tenth - drying 0\n"},    // 103.346 ft
      {"--units fm",
       "sounding 0 0 value 12.3 whole 6 tenth 7 drying 0\n"        // 6.728 fm
       "sounding 0 1 value -1.2 whole 0 tenth 6 drying 1\n"        // 0.656 fm
       "sounding 0 2 value 31.5 whole 17 tenth - drying 0\n"},     // 17.231 fm
  };
  for (const auto& c : cases) {
    const ToolRun r = Exec(std::string(CHARTDUMP_BIN) + " --symbols " + c.options + " " + chart);
    ASSERT_EQ(r.status, 0) << c.options << r.err;
    EXPECT_NE(r.out.find(c.lines), std::string::npos) << c.options << "\n" << r.out;
  }
  // The foot map shown in metres: 3.048 m, no tenth; in feet: 10 without tenth.
  const ToolRun m = Exec(std::string(CHARTDUMP_BIN) + " --symbols --map 1 " + chart);
  // --map 1 selects the second map, whose number is the first field of each line; the value stays
  // as stored, 10, and only whole and tenth are converted.
  EXPECT_NE(m.out.find("sounding 1 0 value 10 whole 3 tenth - drying 0\n"), std::string::npos) << m.out;
  const ToolRun ft = Exec(std::string(CHARTDUMP_BIN) + " --symbols --units ft --map 1 " + chart);
  EXPECT_NE(ft.out.find("sounding 1 0 value 10 whole 10 tenth - drying 0\n"), std::string::npos) << ft.out;
  // The green lateral buoy and its light: the light takes the buoy light symbol (slot 57, 12).
  const ToolRun g = Exec(std::string(CHARTDUMP_BIN) + " --symbols --map 0 " + chart);
  // The space after the index matters: without it 143 would also match a longer number. The pivots
  // are left open here.
  EXPECT_NE(g.out.find("symbol 0 88 0 class 14 slot 53 index 143 "), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("symbol 0 88 1 class 71 slot 57 index 12 "), std::string::npos) << g.out;
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --symbols --units yd " + chart).status, 2);
  // Like --night, --units is refused on a plain dump; the line above tests a unit that does not
  // exist.
  EXPECT_EQ(Exec(std::string(CHARTDUMP_BIN) + " --units ft " + chart).status, 2);
}

// Labels from resource texts: an annotation's OBJNAM and a calling-in point's COMCHA.
TEST(ChartDumpSymbols, LabelsFromResourceTexts) {
  const std::string chart = Chart("labels",
                                  "language en\n"
                                  "text 10 \"Harbour\"\n"
                                  "text 11 \"VHF 16\"\n"
                                  "map -80.3 25.6 -80.1 25.8 2000 2000\n"
                                  "layer 16\n"
                                  "point 201 0 15 OBJNAM=10 25.7,-80.2\n"
                                  "layer 148\n"
                                  "point RDOCAL 0 15 ORIENT=90 TRAFIC=3 COMCHA=11 25.7,-80.2\n");
  const ToolRun r = Exec(std::string(CHARTDUMP_BIN) + " --symbols " + chart);
  ASSERT_EQ(r.status, 0) << r.err;
  const PIXELPOS p = PL_psSymbolTableOfSlot(59)->psPivots[5];   // 1 + 90 / 22.5
  // The attributes hold text numbers, 10 and 11, and the labels show the texts behind them. The
  // annotation is expected with index 255 and pivot 0 0, so its label is what it contributes.
  EXPECT_EQ(r.out,
            "symbol 0 16 0 class 201 slot 55 index 255 pivot 0 0 label \"Harbour\"\n"
            "symbol 0 148 0 class 117 slot 59 index 5 pivot " + std::to_string(p.px) + " " + std::to_string(p.py) +
                " label \"VHF 16\"\n"
                "end 0x10008110\n");
}
