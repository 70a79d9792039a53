// The sonarfe tool: a builder's command, a ping of the simulated front end, transmit cycles and
// a transducer row, one line per fact. Every command runs once as the tool (its output, exit
// status and argument checks); further rows and settings of the same command call the calls
// the tool makes in this process and print what the tool prints, as a start of the tool costs
// more than its work.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/store/h_database.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/frontend/s_transducer_chirp.h"
#include "sonar/frontend/s_txcycles.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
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
  y = s_run({"cycles", "4", "10", "0"}, board);
  EXPECT_EQ(y.status, 2) << "a beam above 3 is refused before the calculation";

  ChildResult x = s_run({"xdcr", "26"}, board);
  EXPECT_EQ(x.out, "row 26 beams 0x6CF06C63 sources 0x7 2d \"83/200\" di \"455/800 VEXA\" si \"455/800 VEXA\"\n");
  x = s_run({"build", "BuildTxSequence200kHz", "u8TxCycles200kHz=256"}, board);
  EXPECT_EQ(x.status, 2) << "a value wider than its field is refused";
}

// The tool's commands in this process: each from a fresh database, as a start of the tool has.
class SonarfeCalls : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    H_PPI_MOTOR_vResetForTest();
    H_PPI_MOTOR_vSetSleepForTest([](U32) {});
  }
  void TearDown() override {
    H_PPI_MOTOR_vSetSleepForTest(nullptr);
    S_TRANSDUCER_vTraceChirpReset(nullptr);
  }
  static void Set(const char (&id)[5], U32 value) { H_DATABASE_bUpdateValueU32(FCID(id), value, P_NORMAL); }

  // "xdcr ROW".
  static std::string Xdcr(U8 row) {
    std::string labels[3];
    for (U8 source = 0; source < 3; source++) {
      labels[source] = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(row, source, TRUE));
    }
    char line[256];
    snprintf(line, sizeof line, "row %u beams 0x%08X sources 0x%X 2d \"%s\" di \"%s\" si \"%s\"\n", row,
             S_TRANSDUCER_u32GetBeamsForTransducer(row), S_TRANSDUCER_u32GetSonarSources(row), labels[0].c_str(),
             labels[1].c_str(), labels[2].c_str());
    return line;
  }

  // "motor --steps F --count N [--area START RANGE] [--full-at K]" (area: range 0 for none).
  static std::string Motor(S32 steps, U32 count, S32 start = 0, S32 range = 0, U32 fullAt = 0) {
    H_PPI_MOTOR_vInitialize();
    if (range != 0) H_PPI_MOTOR_vSetSweepArea(start, range);
    std::string out;
    for (U32 k = 1; k <= count; k++) {
      if (fullAt != 0 && k == fullAt) H_PPI_MOTOR_vReturnFullSweep();
      BOOLEAN bClockwise = FALSE;
      const S32 pos = H_PPI_MOTOR_s32Step(steps, &bClockwise);
      out += "pos " + std::to_string(pos) + " cw " + (bClockwise ? "1" : "0") + "\n";
    }
    return out;
  }

  // "chirp-reset ROW" after the items the options set: every write as "<ID> <value>".
  static std::string ChirpReset(U32 row) {
    s_reset.clear();
    Set("SSTS", row);
    S_TRANSDUCER_vTraceChirpReset([](const char* id, CHIRP_RESET_VALUE kind, double v) {
      char line[64];
      if (kind == CHIRP_RESET_MHZ) {
        snprintf(line, sizeof line, "%s %.3f\n", id, v);
      } else {
        snprintf(line, sizeof line, "%s %u\n", id, static_cast<unsigned>(v));
      }
      s_reset += line;
    });
    S_TRANSDUCER_vChirpConfigReset();
    S_TRANSDUCER_vTraceChirpReset(nullptr);
    return s_reset;
  }
  static std::string s_reset;
};

std::string SonarfeCalls::s_reset;

TEST_F(SonarfeCalls, CyclesWithTheChirpFrequencyAndAnEmptyRow) {
  Set("CSFL", 50);
  char line[32];
  snprintf(line, sizeof line, "cycles %u\n", S_TXCYCLES_u8CalculateTxCycles(static_cast<BEAM>(0), 100.0f, 0.0f, 0));
  EXPECT_EQ(std::string(line), "cycles 10\n");
  EXPECT_EQ(Xdcr(36), "row 36 beams 0x00000000 sources 0x0 2d \"\" di \"\" si \"\"\n");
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
}

TEST_F(SonarfeCalls, MotorAreaAndLongSteps) {
  // Back from 400 to the edge at 200, one step past it, forwards; the full sweep from step 28.
  const std::vector<std::string> l = s_lines(Motor(8, 29, 400, 200, 29));
  ASSERT_EQ(l.size(), 29u);
  EXPECT_EQ(l[0], "pos 392 cw 0");
  EXPECT_EQ(l[24], "pos 200 cw 0");
  EXPECT_EQ(l[25], "pos 192 cw 1");
  EXPECT_EQ(l[26], "pos 200 cw 1");
  EXPECT_EQ(l[27], "pos 208 cw 1");
  EXPECT_EQ(l[28], "pos 1208 cw 1") << "the full sweep starts again from 1200";
  H_PPI_MOTOR_vResetForTest();
  EXPECT_EQ(Motor(5000, 1), "pos 1400 cw 1\n") << "a factor beyond a turn stays within it";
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
}

TEST_F(SonarfeCalls, ChirpResetRows) {
  const std::string tail = "SCBL 210\nSCBU 300\n";
  // Transducer 31 with the ice cone angle 1.
  Set("SICA", 1);
  EXPECT_EQ(ChirpReset(31),
            "SCLL 40\nSCLU 60\nSCML 75\nSCMU 95\nSCHL 175\nSCHU 225\nSCTL 410\nSCTU 500\n"
            "YSSV 1\nYCFT 13\nSCF1 180\nSCF2 240\nSCF3 140\nSCF4 200\nSCF5 150\nSCF6 220\nSCHL 140\nSCHU 200\n"
            "SC2L 210\nSC2U 300\nSC4L 435\nSC4U 535\nSC8L 800\nSC8U 860\nSC1L 1.100\nSC1U 1.200\n" +
                tail +
                "SCEL 405\nSCEU 505\nSCFL 780\nSCFU 840\nSCAL 1.050\nSCAU 1.175\nSCFE 1\nSCIE 1\nSCJE 1\n");
  // The rows that differ elsewhere: the lines that tell them apart (sica, sicr: the items the
  // options set, 0 for none).
  struct Case {
    U32 row, sica, sicr;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {15, 0, 0, {"SCHL 185", "SCHU 225", "SCTL 440"}},
      {2, 0, 0, {"SCHL 175", "SCHU 225"}},
      {20, 0, 0, {"SCHL 175", "SCTL 410", "SC4L 420", "SC1L 1.150"}},
      {33, 0, 0, {"SCHL 150", "SCHU 220", "SC4L 440", "SC4U 500", "SC8L 790", "SC1L 1.075", "SC1U 1.150"}},
      {34, 2, 0, {"SCHL 180", "SCHU 240", "SCEL 440", "SCEU 500", "SCAL 1.075", "SCAU 1.150"}},
      {35, 0, 0, {"SC4L 435", "SC8U 860", "SC1U 1.200", "SCEL 420"}},
      {28, 1, 0, {"SCHL 140", "SCHU 200"}},
      {27, 0, 3, {"YCFE 1", "SCHL 220", "SCHU 250"}},
      {27, 0, 9, {"YCFE 1", "SCHL 140", "SCHU 240"}},
      {27, 0, 0, {"SCHL 150", "SCHU 220"}},
  };
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.sica != 0) Set("SICA", c.sica);
    if (c.sicr != 0) Set("SICR", c.sicr);
    const std::vector<std::string> l = s_lines(ChirpReset(c.row));
    ASSERT_FALSE(l.empty()) << c.row;
    // The last value written to each item counts.
    for (const std::string& want : c.lines) {
      const std::string id = want.substr(0, 4);
      std::string last;
      for (const std::string& line : l) {
        if (line.compare(0, 5, id + " ") == 0) last = line;
      }
      EXPECT_EQ(last, want) << c.row;
    }
    EXPECT_EQ(l.back(), "SCJE 1");
  }
}

}  // namespace
