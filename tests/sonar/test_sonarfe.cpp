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
