// The lakecard tool: make, info, utm and render, and its exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "support/png_fixtures.h"
#include "support/unit_run.h"

namespace {

// Takes the tool's path from the environment, else a path relative to the working directory, so
// without the variable the tests must be started from the directory that holds build/.
std::string tool() {
  const char* t = std::getenv("TOLVIN_LAKECARD");
  return t != nullptr ? t : "build/tools/lakecard";
}

// Clears whatever stands at the path and returns it without creating it: a test that writes files
// there has to create the directory first, and ExitCodes uses the absent path as it is. The same
// name gives the same path again, so a second call with it wipes the earlier output. remove_all
// also takes a plain file, which the track helper below uses for its input.
std::string scratch(const std::string& name) {
  const char* d = std::getenv("TEST_TMPDIR");
  const std::string dir = std::string(d != nullptr ? d : "/tmp") + "/" + name;
  std::filesystem::remove_all(dir);
  return dir;
}

// Puts the tool's path in front of the arguments and pins the time zone. The arguments go as a
// vector with no shell between, so they need no quoting here; tests that feed standard input build
// their own sh command instead.
ChildResult run(const std::vector<std::string>& args) {
  std::vector<std::string> argv{tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return TEST_RunProgram(argv, {"TZ=UTC"}, 60000);
}

// Shared by two tests. PickDepthObjectsAndTracks appends its own lines straight after this text,
// so it has to end with a newline. The lake's centre, 25.708 -80.222, is the point that the
// renders and depth queries of both tests ask for.
const char* kDesc =
    "zone 17\nname TOOL LAKE\ntile 32\narea 25.708 -80.222 300\ngrid 1 8\ngrid 2 4\n"
    "lake 25.708 -80.222 250 20\nparam CITYTS=16\nparam HDC=255 0 0\nfont 18\n";

TEST(LakeCard, MakeInfoAndRender) {
  const std::string dir = scratch("card");
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir + "/desc.txt") << kDesc;
  }
  ChildResult r = run({"make", dir + "/desc.txt", dir + "/out"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* f : {"setup.bin", "mngrddef.bin", "mn1A.bin", "mn1X.bin", "mn2A.bin", "mnsymls2.bin", "YvParm.txt",
                        "fonts.txt", "mnmdata.bin", "mnminfo.txt"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/Shoalcft/" + f)) << f;
  r = run({"info", dir + "/out"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("setup zone 17 hemisphere 1 prefix mn maxsub A name TOOL LAKE\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("flags ftc 0 metric 0\n"), std::string::npos);
  EXPECT_NE(r.out.find("param CITYTS 16\n"), std::string::npos);
  EXPECT_NE(r.out.find("param HDC 255 0 0\n"), std::string::npos);
  // SDF is not among the param lines of kDesc, so this value comes from the tool itself, unlike
  // the two above it.
  EXPECT_NE(r.out.find("param SDF 300\n"), std::string::npos);
  EXPECT_NE(r.out.find("symbols 0 253\n"), std::string::npos);
  EXPECT_NE(r.out.find(" 8 valid 1\n"), std::string::npos);
  r = run({"render", dir + "/out", dir + "/a.png", "--at", "25.708,-80.222", "--scale", "4", "--size", "64x48",
           "--contours", "6", "--heap", "4000000"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The scale asked for is 4 and the one reported lies just under it; matching the prefix 3.99
  // leaves the further digits open.
  EXPECT_NE(r.out.find("render 0 scale=3.99"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" level=1 "), std::string::npos) << r.out;  // the finest grid, 4 m
  // A PNG's signature, header chunk, end chunk and the frame of one data chunk take 8 + 25 + 12 +
  // 12 = 57 bytes, so a size above 60 means that there is image data too. A missing file makes
  // file_size throw, which also fails the test.
  EXPECT_TRUE(std::filesystem::file_size(dir + "/a.png") > 60);
  // A heap too small for the work image.
  r = run({"render", dir + "/out", dir + "/b.png", "--at", "25.708,-80.222", "--scale", "4", "--size", "64x48", "--heap",
           "120000"});
  EXPECT_NE(r.out.find("render 2 "), std::string::npos) << r.out;
}

// Status 1 stands for a card that cannot be opened, 2 for a command line or description that
// cannot be used. The directory is not created beforehand, so the card paths here do not exist.
TEST(LakeCard, ExitCodes) {
  const std::string dir = scratch("codes");
  EXPECT_EQ(run({"info", dir + "/none"}).status, 1);
  EXPECT_EQ(run({"render", dir + "/none", dir + "/x.png", "--at", "1,1", "--scale", "4", "--size", "8x8"}).status, 1);
  EXPECT_EQ(run({"bogus"}).status, 2);
  // This card path is absent as well, yet the status is 2 and not 1: the missing --at and --scale
  // are reported ahead of the card.
  EXPECT_EQ(run({"render", dir, dir + "/x.png", "--size", "8x8"}).status, 2);
  EXPECT_EQ(run({"make", dir + "/missing.txt", dir}).status, 2);
}

TEST(LakeCard, UtmLines) {
  const std::string dir = scratch("utm");
  std::filesystem::create_directories(dir);
  {
    // Longitude -72 is 3 degrees east of zone 18's central meridian, -75, and also the edge where
    // zone 19 begins: the easting is computed in zone 18 as told, while the label names 19N. At 60
    // N 5 E the given zone is 31, but the widened zone 32 off Norway applies, hence 32V.
    std::ofstream(dir + "/in.txt") << "ll2utm 0 -72 18 1\nutm2ll 0 833978.556 18 1\nll2utm 60 5 31 1\n";
  }
  // The tool and the input file are passed as $0 and $1, so their paths need no escaping inside
  // the command text.
  const ChildResult r = TEST_RunProgram({"/bin/sh", "-c", "\"$0\" utm < \"$1\"", tool(), dir + "/in.txt"}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("utm 0.0000 833978.5568 19N\n"), std::string::npos) << r.out;
  // The easting fed in is 0.0008 m short of the exact one, about 7e-9 degrees to the west, so the
  // match stops at the seventh decimal.
  EXPECT_NE(r.out.find("ll 0.000000000 -72.0000000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" 32V\n"), std::string::npos) << r.out;
}

// The chart task draws the demo lake card through the library in its pane: shades, contours,
// land and the grey outside the grids (the vendor demo card in the other slot gives the view).
TEST(LakeCard, TheChartPaneShowsTheDemoLake) {
  // These three have no fallback as tool() has, so the test is skipped unless all are set.
  const char* shot = std::getenv("TOLVIN_CHARTSHOT");
  const char* lake = std::getenv("TOLVIN_LAKE_CARD");
  const char* vendor = std::getenv("TOLVIN_VENDOR_CARD");
  if (shot == nullptr || lake == nullptr || vendor == nullptr) GTEST_SKIP() << "run through ctest";
  const std::string dir = scratch("pane");
  std::filesystem::create_directories(dir);
  const ChildResult r = TEST_RunProgram({shot, "--board", dir + "/board", "--card0", lake, "--card1", vendor, "--at",
                                         "25.708,-80.222", dir + "/pane.png"},
                                        {"TZ=UTC"}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("render main 0x80000000 complete 1"), std::string::npos) << r.out;
  const TestPng png = TEST_ReadPng(dir + "/pane.png");
  ASSERT_EQ(png.width, 1024u);
  // y counts up from the bottom of the 600-row frame; the boat stands at (511, 300).
  EXPECT_EQ(png.at(100, 500), TEST_Rgb565(64, 64, 64));     // outside the grids
  EXPECT_EQ(png.at(415, 300), TEST_Rgb565(214, 196, 150));  // land west of the lake
  // The sampled box is 60 by 10, 600 pixels in all, so the limit of 400 shades asks for two thirds
  // of it.
  int shades = 0, black = 0;
  for (U32 y = 290; y < 300; y++) {
    for (U32 x = 440; x < 500; x++) {
      // In RGB565 green has six bits, and shifting by 6 drops its lowest so that it compares with
      // red's five. For 0x841F red is 16, green 32 halves to 16 and blue is 31, so it counts as a
      // shade. The land colour and the outside grey fail on blue.
      const COLOR c = png.at(x, y);
      if (c == 0) black++;
      else if ((c & 0x1F) == 0x1F && (c >> 11) == ((c >> 6) & 0x1F)) shades++;  // red = green, blue full
    }
  }
  EXPECT_GT(shades, 400);
  EXPECT_GT(black, 10);  // contour pixels (thinned where the image is shrunk)
}

TEST(LakeCard, PickDepthObjectsAndTracks) {
  const std::string dir = scratch("queries");
  std::filesystem::create_directories(dir);
  {
    // A named stream in its own block: leaving the block closes and flushes the file before make
    // reads it.
    std::ofstream d(dir + "/desc.txt");
    d << kDesc << "depthlayer 1\nlabels 5\nfont 14\nfont 16\n"
      << "lakename 25.708 -80.222 900 07 Lake Tolvin\nsymbol 25.7085 -80.2215 5\nobjname 5 Navigation buoy\n"
      << "text 25.7075 -80.2225 Pier\n";
  }
  ASSERT_EQ(run({"make", dir + "/desc.txt", dir + "/card"}).status, 0);
  // The coarse grid is the name layer; the fine one answers the depth, then the symbol's name.
  ChildResult r = run({"pick", dir + "/card", "25.708", "-80.222"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "text Lake Tolvin\nend 1\n");
  r = run({"pick", dir + "/card", "25.7085", "-80.2215", "--scale", "4"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The depth figure in front of "feet" is left out of the match; what is checked is the order,
  // depth first and then the name that objname ties to symbol 5.
  EXPECT_NE(r.out.find("feet\ntext Navigation buoy\nend 2\n"), std::string::npos) << r.out;
  r = run({"depth", dir + "/card", "25.708", "-80.222"});
  EXPECT_EQ(r.out, "depth 19.5\n");  // the range 19 to 20 at the middle
  r = run({"objects", dir + "/card", "4", "25.708", "-80.222", "200", "4"});
  EXPECT_NE(r.out.find("object 4 0 16 1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Pier\nend 1\n"), std::string::npos) << r.out;
  r = run({"objects", dir + "/card", "12", "25.708", "-80.222", "200", "4"});
  // The 900 and the 07 of the lakename line come back here, the latter as a number without its
  // leading zero.
  EXPECT_NE(r.out.find("object 12 2 900 7 "), std::string::npos) << r.out;
  // A render with the labels in metres, turned.
  r = run({"render", dir + "/card", dir + "/m.png", "--at", "25.708,-80.222", "--scale", "2", "--size", "200x160",
           "--contours", "1", "--heading", "30", "--unit", "m", "--heap", "8000000"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("render 0 ", 0), 0u) << r.out;
  // The same card has just rendered with --unit m, so the status 2 comes from the unknown unit.
  EXPECT_EQ(run({"render", dir + "/card", dir + "/m.png", "--at", "25.708,-80.222", "--scale", "2", "--size", "200x160",
                 "--unit", "yd"})
                .status,
            2);
  // Tracks: "X Y" lines in, the polyline and its count out.
  auto track = [](const std::vector<std::string>& args, const std::string& in) {
    // The file's path is quoted for the shell but the arguments are appended bare, so they have to
    // be plain words or numbers.
    const std::string file = scratch("track-in.txt");
    std::ofstream(file) << in;
    std::string command = "'" + tool() + "' track";
    for (const std::string& a : args) command += " " + a;
    return TEST_RunProgram({"/bin/sh", "-c", command + " < '" + file + "'"}, {"TZ=UTC"}, 60000);
  };
  r = track({"resample", "5"}, "0 0\n100 0\n");
  // The step is 100 / 5 = 20. The first four points follow it, and the fifth is the line's own
  // end, so the last stretch is 40 long.
  EXPECT_EQ(r.out, "0.000000 0.000000\n20.000000 0.000000\n40.000000 0.000000\n60.000000 0.000000\n100.000000 0.000000\ncount 5\n");
  r = track({"smooth", "1"}, "0 0\n3 3\n6 0\n");
  // Each inner point becomes the mean of itself and one neighbour on either side: Y (0 + 3 + 0) /
  // 3 = 1, X (0 + 3 + 6) / 3 = 3. The ends stay put.
  EXPECT_EQ(r.out, "0.000000 0.000000\n3.000000 1.000000\n6.000000 0.000000\ncount 3\n");
  r = track({"offset", "10", "5", "0"}, "0 0\n100 0\n");
  // The line runs toward positive X and moves 10 toward negative Y, which is to the right of
  // travel with Y pointing up.
  EXPECT_EQ(r.out, "0.000000 -10.000000\n100.000000 -10.000000\ncount 2\n");
  r = track({"knots", "-25", "8"}, "0 0\n10 0\n20 0\n");
  EXPECT_EQ(r.out, "0.000000 0.000000\n10.000000 0.000000\n20.000000 0.000000\ncount 3\n");
}

TEST(LakeCard, TheChartInformationBoxOverTheDemoLake) {
  const char* shot = std::getenv("TOLVIN_CHARTSHOT");
  const char* lake = std::getenv("TOLVIN_LAKE_CARD");
  const char* vendor = std::getenv("TOLVIN_VENDOR_CARD");
  if (shot == nullptr || lake == nullptr || vendor == nullptr) GTEST_SKIP() << "run through ctest";
  const std::string dir = scratch("info");
  std::filesystem::create_directories(dir);
  // Returns the printed text; the picture is overwritten by the next call and not examined. The
  // status is checked with EXPECT because gtest's ASSERT macros return without a value, which a
  // lambda returning a string does not allow.
  auto info = [&](const char* scale) {
    const ChildResult r = TEST_RunProgram({shot, "--board", dir + "/board", "--card0", lake, "--card1", vendor, "--at",
                                           "25.712,-80.215", "--scale", scale, "--info", "25.712,-80.215",
                                           dir + "/info.png"},
                                          {"TZ=UTC"}, 120000);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  // Close in: the depth under the buoy and its name; further out (the name layer): the lake.
  std::string out = info("4");
  EXPECT_NE(out.find("info 2 0 |26 feet\ninfo 3 0 |Navigation buoy\n"), std::string::npos) << out;
  out = info("40");
  EXPECT_NE(out.find("info 2 0 |Lake Tolvin\n"), std::string::npos) << out;
}

}  // namespace

namespace {

// Pixels of one colour in a snapshot.
int CountColour(const TestPng& png, COLOR c) {
  int n = 0;
  for (U32 y = 0; y < png.height; y++)
    for (U32 x = 0; x < png.width; x++)
      if (png.at(x, y) == c) n++;
  return n;
}

// Feeds a script to one follow session, as the commands build on each other: the choice is
// painted, one direction traced, the trace highlighted and painted, then all cleared. The answers
// are checked from the text and the colours from the two pictures.
TEST(LakeCard, FollowPicksAContourOfTheDemoLakeTracesItAndPaintsIt) {
  const char* lake = std::getenv("TOLVIN_LAKE_CARD");
  if (lake == nullptr) GTEST_SKIP() << "run through ctest";
  const std::string dir = scratch("follow");
  std::filesystem::create_directories(dir);
  // East of the lake's centre the contours run north and south; the water deepens westward.
  std::ofstream(dir + "/in.txt") << "select\n"
                                 << "render " << dir << "/select.png --at 25.708,-80.2055 --scale 1 --size 300x300\n"
                                 << "track 1 0\n"
                                 << "highlight\n"
                                 << "render " << dir << "/follow.png --at 25.708,-80.2055 --scale 1 --size 300x300\n"
                                 << "track 0 0\nclear\n";
  const ChildResult r = TEST_RunProgram(
      {"/bin/sh", "-c", "\"$0\" follow \"$1\" 25.708 -80.2055 --points 40 --spacing 10 < \"$2\"", tool(), lake,
       dir + "/in.txt"},
      {"TZ=UTC"}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  int depth = 0, a1 = 0, a2 = 0, d1 = 0, d2 = 0;
  // The starred number is read but not stored, so a full match counts 5.
  ASSERT_EQ(std::sscanf(r.out.c_str(), "pick %d %*d feet az %d %d deeper %d %d", &depth, &a1, &a2, &d1, &d2), 5)
      << r.out;
  EXPECT_GT(depth, 0);
  EXPECT_EQ(std::abs(a1 - a2), 180) << r.out;  // north and south
  // The angles count anticlockwise from east, so 90 is north. Going north the deeper western water
  // is on the left, -1; going south it is on the right, 1. The opposite direction has the other
  // sign.
  EXPECT_EQ(d1, a1 == 90 ? -1 : 1) << r.out;   // deeper to the west: left of north
  EXPECT_EQ(d2, -d1) << r.out;
  int points = 0, continuous = -1;
  // The first "track " belongs to the script's "track 1 0"; the later "track 0 0" answers "track
  // none".
  const size_t at = r.out.find("track ");
  ASSERT_NE(at, std::string::npos) << r.out;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at, "track %d continuous %d", &points, &continuous), 2) << r.out;
  // The trace fills the whole --points allowance.
  EXPECT_EQ(points, 40);
  EXPECT_EQ(continuous, 0);
  // The points carry their depth in tenths of the picked figure: for a pick of 8 the line ends in
  // 80. The "pt " after it makes the match a whole field at a line's end.
  EXPECT_NE(r.out.find(" " + std::to_string(depth * 10) + "\npt "), std::string::npos) << r.out;  // on the contour
  EXPECT_NE(r.out.find("track none\nclear\n"), std::string::npos) << r.out;
  // The choice: the first direction red, the second light blue; the followed contour magenta.
  const TestPng select = TEST_ReadPng(dir + "/select.png");
  EXPECT_GT(CountColour(select, TEST_Rgb565(255, 0, 0)), 100);
  EXPECT_GT(CountColour(select, TEST_Rgb565(0, 160, 255)), 50);
  const TestPng follow = TEST_ReadPng(dir + "/follow.png");
  EXPECT_GT(CountColour(follow, TEST_Rgb565(255, 0, 255)), 100);
  // Once the contour is highlighted, nothing of the second direction's colour may remain.
  EXPECT_EQ(CountColour(follow, TEST_Rgb565(0, 160, 255)), 0);
}

}  // namespace
