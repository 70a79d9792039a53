// The sonarfe tool: a builder's command, a ping of the simulated front end, transmit cycles and
// a transducer row, one line per fact.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::string s_tool(void) {
  std::string bin = TEST_UnitBinary();
  return bin.substr(0, bin.rfind('/') + 1) + "tools/sonarfe";
}

ChildResult s_run(const std::vector<std::string>& args, const std::string& board) {
  std::vector<std::string> argv = {s_tool()};
  argv.insert(argv.end(), args.begin(), args.end());
  return TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board}, 60000);
}

TEST(Sonarfe, BuildPingCyclesAndRows) {
  std::string board = TEST_FreshBoard("-sonarfe");
  ChildResult b = s_run({"build", "BuildTxSequence200kHzParLF", "u8TxCycles200kHz=12", "u8Bandwidth200kHz=2",
                         "u32NumberOfSamples200kHz=3000", "u16Frequency200kHz=200", "TxPower200KHz=2", "u8TxCyclesLF=8",
                         "u8BandwidthLF=1", "u32NumberOfSamplesLF=1000", "u16FrequencyLFkHz=83", "TxPowerLF=3",
                         "u16TransmitFrequencyEnd200kHz=200", "u16TransmitFrequencyEndLFkHz=83"},
                        board);
  ASSERT_EQ(b.status, 0) << b.err;
  // The LF pulse, the 200 kHz pulse, an empty slot, then the tail; 56 zero bytes; depth 0; one.
  const std::string cmd =
      "0053005300080001013200"
      "00c800c8000c0001013200"
      "ff000000000000030032 00"
      "0300000002000000"
      "0000001a"
      "b80b0000"
      "3200"
      "1509f50200";
  std::string expected;
  for (char ch : cmd) {
    if (ch != ' ') expected += ch;
  }
  expected += std::string(112, '0') + "00000000" + "01";
  EXPECT_EQ(b.out, "cmd " + expected + "\nsetdepth 0\n");

  std::string scene = board + "/lake.scene";
  std::ofstream(scene) << "depth 8.5\nnoise 8 0\n";
  // One 200 kHz sequence of 800 samples behind 50 noise values on receiver 1.
  ChildResult c = s_run({"build", "BuildTxSequence200kHz", "u8TxCycles200kHz=10", "TxPower200kHz=1",
                         "u32NumberOfSamples200kHz=800", "u16TransmitFrequencyHFkHz=200",
                         "u16TransmitFrequencyEnd200kHz=200"},
                        board);
  ASSERT_EQ(c.status, 0) << c.err;
  std::string hex = c.out.substr(4, 234);
  ChildResult p = s_run({"ping", "--scene", scene, "--pings", "2", hex}, board);
  ASSERT_EQ(p.status, 0) << p.err;
  // Bottom at (trunc(8.5 x 2,000,000 / 1463) + 13) / 26 = 447; receivers 2 and 3 are off.
  const std::string ping =
      "recv 2610\n"
      "echo seq 0 txfail 0 samples 800 noise 50\n"
      "ch 0 noise_mean 8 noise_peak 8 onset 447\n"
      "ch 1 noise_mean 8 noise_peak 8 onset 26\n"
      "ch 2 noise_mean 8 noise_peak 8 onset 26\n";
  EXPECT_EQ(p.out, ping + ping);
  // Channel 0's echo samples: 16 of ring-down at 250 (fa), then 225 (e1) …
  ChildResult d = s_run({"ping", "--scene", scene, "--dump", "0", hex}, board);
  ASSERT_EQ(d.status, 0) << d.err;
  size_t at = d.out.find("\nsamples ");
  ASSERT_NE(at, std::string::npos) << d.out;
  std::string dump = d.out.substr(at + 9, d.out.find('\n', at + 1) - at - 9);
  EXPECT_EQ(dump.size(), 1600u);
  EXPECT_EQ(dump.substr(0, 36), "fafafafafafafafafafafafafafafafae1c8");
  EXPECT_EQ(dump.substr(2 * 447, 2), "f2") << "the bottom at 230 + 128 x 25 / 255 = 242";

  ChildResult y = s_run({"cycles", "2", "10", "10", "--ssif", "SSF5"}, board);
  EXPECT_EQ(y.out, "cycles 17\n");
  y = s_run({"cycles", "0", "100", "0", "--csfl", "50"}, board);
  EXPECT_EQ(y.out, "cycles 10\n");
  y = s_run({"cycles", "4", "10", "0"}, board);
  EXPECT_EQ(y.status, 2) << "a beam above 3 is refused before the calculation";

  ChildResult x = s_run({"xdcr", "26"}, board);
  EXPECT_EQ(x.out, "row 26 beams 0x6CF06C63 sources 0x7 2d \"83/200\" di \"455/800 VEXA\" si \"455/800 VEXA\"\n");
  x = s_run({"xdcr", "36"}, board);
  EXPECT_EQ(x.out, "row 36 beams 0x00000000 sources 0x0 2d \"\" di \"\" si \"\"\n");
  x = s_run({"build", "BuildTxSequence200kHz", "u8TxCycles200kHz=256"}, board);
  EXPECT_EQ(x.status, 2) << "a value wider than its field is refused";
}

}  // namespace

namespace {

// The lines of a run, one string each.
std::vector<std::string> s_lines(const std::string& out) {
  std::vector<std::string> v;
  size_t at = 0;
  while (at < out.size()) {
    const size_t nl = out.find('\n', at);
    v.push_back(out.substr(at, nl - at));
    at = nl == std::string::npos ? out.size() : nl + 1;
  }
  return v;
}

TEST(Sonarfe, MotorSteps) {
  std::string board = TEST_FreshBoard("-sonarfe-motor");
  ChildResult r = s_run({"motor", "--steps", "8", "--count", "3"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "pos 1208 cw 1\npos 1216 cw 1\npos 1224 cw 1\n");
  // Back from 400 to the edge at 200, one step past it, forwards; the full sweep from step 28.
  r = s_run({"motor", "--steps", "8", "--count", "29", "--area", "400", "200", "--full-at", "29"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> l = s_lines(r.out);
  ASSERT_EQ(l.size(), 29u);
  EXPECT_EQ(l[0], "pos 392 cw 0");
  EXPECT_EQ(l[24], "pos 200 cw 0");
  EXPECT_EQ(l[25], "pos 192 cw 1");
  EXPECT_EQ(l[26], "pos 200 cw 1");
  EXPECT_EQ(l[27], "pos 208 cw 1");
  EXPECT_EQ(l[28], "pos 1208 cw 1") << "the full sweep starts again from 1200";
  r = s_run({"motor", "--steps", "5000"}, board);
  EXPECT_EQ(r.out, "pos 1400 cw 1\n") << "a factor beyond a turn stays within it";
}

TEST(Sonarfe, ChirpResetWritesTheFactoryLimits) {
  std::string board = TEST_FreshBoard("-sonarfe-chirp");
  const std::string tail =
      "SCBL 210\nSCBU 300\n";
  // A transducer below row 19 with the 50 kHz band.
  ChildResult r = s_run({"chirp-reset", "5"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "SCLL 40\nSCLU 60\nSCML 75\nSCMU 95\nSCHL 180\nSCHU 220\nSCTL 440\nSCTU 490\n"
            "SC2L 210\nSC2U 300\nSC4L 420\nSC4U 520\nSC8L 790\nSC8U 850\nSC1L 1.150\nSC1U 1.275\n" +
                tail +
                "SCEL 420\nSCEU 520\nSCFL 790\nSCFU 850\nSCAL 1.150\nSCAU 1.275\nSCFE 1\nSCIE 1\nSCJE 1\n");
  // Transducer 31 with the ice cone angle 1.
  r = s_run({"chirp-reset", "31", "--sica", "1"}, board);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "SCLL 40\nSCLU 60\nSCML 75\nSCMU 95\nSCHL 175\nSCHU 225\nSCTL 410\nSCTU 500\n"
            "YSSV 1\nYCFT 13\nSCF1 180\nSCF2 240\nSCF3 140\nSCF4 200\nSCF5 150\nSCF6 220\nSCHL 140\nSCHU 200\n"
            "SC2L 210\nSC2U 300\nSC4L 435\nSC4U 535\nSC8L 800\nSC8U 860\nSC1L 1.100\nSC1U 1.200\n" +
                tail +
                "SCEL 405\nSCEU 505\nSCFL 780\nSCFU 840\nSCAL 1.050\nSCAU 1.175\nSCFE 1\nSCIE 1\nSCJE 1\n");
  // The rows that differ elsewhere: the lines that tell them apart.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"15"}, {"SCHL 185", "SCHU 225", "SCTL 440"}},
      {{"2"}, {"SCHL 175", "SCHU 225"}},
      {{"20"}, {"SCHL 175", "SCTL 410", "SC4L 420", "SC1L 1.150"}},
      {{"33"}, {"SCHL 150", "SCHU 220", "SC4L 440", "SC4U 500", "SC8L 790", "SC1L 1.075", "SC1U 1.150"}},
      {{"34", "--sica", "2"}, {"SCHL 180", "SCHU 240", "SCEL 440", "SCEU 500", "SCAL 1.075", "SCAU 1.150"}},
      {{"35"}, {"SC4L 435", "SC8U 860", "SC1U 1.200", "SCEL 420"}},
      {{"28", "--sica", "1"}, {"SCHL 140", "SCHU 200"}},
      {{"27", "--sicr", "3"}, {"YCFE 1", "SCHL 220", "SCHU 250"}},
      {{"27", "--sicr", "9"}, {"YCFE 1", "SCHL 140", "SCHU 240"}},
      {{"27"}, {"SCHL 150", "SCHU 220"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"chirp-reset"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = s_run(args, board);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> l = s_lines(r.out);
    // The last value written to each item counts.
    for (const std::string& want : c.lines) {
      const std::string id = want.substr(0, 4);
      std::string last;
      for (const std::string& line : l) {
        if (line.compare(0, 5, id + " ") == 0) last = line;
      }
      EXPECT_EQ(last, want) << c.args[0];
    }
    EXPECT_EQ(l.back(), "SCJE 1");
  }
}

}  // namespace
