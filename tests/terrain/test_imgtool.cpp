// imgtool on a script: the worked example's reads through the caches, an empty TPG region
// leaving the fill, the TPG dump with a metadata key, settings, and errors that do not stop it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/image_files.h"

namespace {

// Runs one script through the tool named by TOLVIN_IMGTOOL in a child process and checks its
// output by line index. The commands build on each other: synth makes the picture that both TPG
// files are cut from, the reads share the caches, and the dump shows the key that tpg meta added.
// A command put into the script therefore shifts each later index and the total.
TEST(Imgtool, AnswersEveryCommandOnItsOwnLine) {
  const char* tool = std::getenv("TOLVIN_IMGTOOL");
  const char* tmp = std::getenv("TEST_TMPDIR");
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tmp, nullptr);
  const std::string d = tmp;
  const std::string script = "synth " + d + "/a.ppm 1000 600 7\n" +
                             "tpg write " + d + "/a.ppm " + d + "/a.tpg 256 85 none\n" +
                             "info " + d + "/a.tpg\n" +
                             "read " + d + "/a.tpg 100 50 600 400 0 0 300 200 300 200 2\n" +
                             "read " + d + "/a.tpg 100 50 600 400 0 0 300 200 300 200 2\n" +
                             "read " + d + "/a.tpg 356 50 600 400 0 0 300 200 300 200 2\n" +
                             "tpg write " + d + "/a.ppm " + d + "/e.tpg 256 85 builtin 0,0 1,0 0,1 1,1\n" +
                             "fill 1234\n" +
                             "read " + d + "/e.tpg 10 10 300 300 0 0 100 100 100 100 2 " + d + "/e.pgm\n" +
                             "tpg meta " + d + "/e.tpg add 5 2 4 1011121314151617\n" +
                             "tpg dump " + d + "/e.tpg\n" +
                             "threshold 2.5\nthreshold 1.5\nmethod linear\nempty 100\n" +
                             "bogus\n" +
                             "read " + d + "/a.tpg 1 2\n" +
                             "info " + d + "/a.png\n";
  ASSERT_TRUE(TEST_IMG_Write(d + "/script.txt", std::vector<U8>(script.begin(), script.end())));
  const ChildResult r = TEST_RunProgram({tool, d + "/script.txt"}, {}, 120000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = TEST_Lines(r.out);
  // 18 commands: 17 answer with one line and the dump with 14, its header, 4 x 3 tiles and the
  // key.
  ASSERT_EQ(lines.size(), 31u) << r.out;
  EXPECT_EQ(lines[0], "synth");
  EXPECT_EQ(lines[1].rfind("tpg wrote ", 0), 0u);
  EXPECT_EQ(lines[2], "info 1000 600 3");
  // Columns 100 to 699 and rows 50 to 449 touch 3 x 2 tiles of 256 pixels, hence 6 decoded.
  EXPECT_EQ(lines[3], "read 0 factor 2 cache 128 decoded 6 hits 0");
  EXPECT_EQ(lines[4], "read 0 factor 2 cache 128 decoded 0 hits 6");
  // Moved 256 pixels east, the region covers tile columns 1 to 3: column 3 is new in two rows, the
  // other four tiles are cached.
  EXPECT_EQ(lines[5], "read 0 factor 2 cache 128 decoded 2 hits 4");
  EXPECT_EQ(lines[7], "fill");
  // The region ends at pixel 309 both ways, so it lies within the four tiles listed as empty when
  // e.tpg was written.
  EXPECT_EQ(lines[8], "read -18 factor 2 cache 128 decoded 0 hits 0");
  EXPECT_EQ(lines[9], "meta 0");
  EXPECT_EQ(lines[10].rfind("tpg 1000 600 256 4 3 prefix 0 10 meta ", 0), 0u) << lines[10];
  EXPECT_EQ(lines[11], "tile 0 0 0 0 256 256 0 0");
  EXPECT_EQ(lines[14].rfind("tile 3 0 768 0 232 256 ", 0), 0u) << lines[14];
  // Edge tiles are cut to the picture: 1000 - 768 = 232 wide, 600 - 512 = 88 high.
  EXPECT_EQ(lines[22].rfind("tile 3 2 768 512 232 88 ", 0), 0u) << lines[22];
  EXPECT_EQ(lines[23], "key 5 2 4 1011121314151617");
  EXPECT_EQ(lines[24], "threshold -1");
  EXPECT_EQ(lines[25], "threshold 1.3");
  EXPECT_EQ(lines[26], "method 0");
  EXPECT_EQ(lines[27], "empty -8");
  EXPECT_EQ(lines[28], "error unknown command bogus");
  EXPECT_EQ(lines[29].rfind("error usage: read", 0), 0u);
  EXPECT_EQ(lines[30], "info -3");
  // The empty region left the fill: a 16-bit PGM of 0x1234 words.
  const std::vector<U8> pgm = TEST_IMG_Read(d + "/e.pgm");
  const std::string head = "P5\n100 100\n65535\n";
  ASSERT_EQ(pgm.size(), head.size() + 100 * 100 * 2);
  EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + static_cast<long>(head.size())), head);
  // PGM samples of two bytes are stored high byte first.
  EXPECT_EQ(pgm[head.size()], 0x12);
  EXPECT_EQ(pgm.back(), 0x34);
}

}  // namespace
