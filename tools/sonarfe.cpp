// sonarfe: the sonar front end from the command line, one line per fact.
//   sonarfe build NAME FIELD=VALUE ...   a transmit command from a builder (NAME without
//                                        "S_COPROC_v"; FIELDs its parameter names, omitted 0):
//                                        "cmd <234 hex digits>", "setdepth <feet>"
//   sonarfe ping [--scene FILE] [--pings N] [--dump C] HEX
//                                        the 117-byte command through the device layer to the
//                                        host's simulated front end (no pacing), then N receives:
//                                        "recv", "echo", one "ch" line per channel (and
//                                        "samples <hex>" of channel C)
//   sonarfe cycles BEAM DEPTH TRANSDUCER [--csfl KHZ] [--ssif ID]
//                                        "cycles <n>" of the transmit-cycle calculation
//   sonarfe xdcr ROW                     a transducer table row with its three labels
//   sonarfe motor [--steps F] [--count N] [--area START RANGE] [--full-at K]
//                                        the 360 motor model from its start (optionally with a
//                                        sweep area, back to the full sweep before step K),
//                                        stepped N times by F: "pos <p> cw <0|1>" per step
//   sonarfe chirp-reset ROW [--sica V] [--sicr V]
//                                        the factory CHIRP limits of a transducer row: every
//                                        item written, in order, as "<ID> <value>"
// The unit's log is off; errors go to standard error with status 2.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/frontend/s_transducer_chirp.h"
#include "sonar/frontend/s_txcycles.h"

namespace {

// The format must hold exactly one %s, which takes the second argument; a fixed message is passed
// as that argument with "%s" as the format. Callers depend on this never returning: s_iBuild uses
// its builder pointer straight after the check that may end here.
[[noreturn]] void s_vFail(const char* format, const char* what) {
  fprintf(stderr, "sonarfe: ");
  fprintf(stderr, format, what);
  fprintf(stderr, "\n");
  exit(2);
}

// Returns the exit status, so a command can end with "return s_iUsage()" and main passes the 2 on
// to the shell.
int s_iUsage(void) {
  fprintf(stderr,
          "usage: sonarfe build NAME FIELD=VALUE ...\n"
          "       sonarfe ping [--scene FILE] [--pings N] [--dump C] HEX\n"
          "       sonarfe cycles BEAM DEPTH TRANSDUCER [--csfl KHZ] [--ssif ID]\n"
          "       sonarfe xdcr ROW\n"
          "       sonarfe motor [--steps F] [--count N] [--area START RANGE] [--full-at K]\n"
          "       sonarfe chirp-reset ROW [--sica V] [--sicr V]\n");
  return 2;
}

// Base 0 lets the text choose its notation: "0x1F" gives 31 and "010" gives 8. On failure *out
// keeps its old value.
bool s_bNumber(const char* text, U64 max, U64* out) {
  if (text == nullptr || *text == '\0') return false;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would
  // otherwise make a good number fail.
  errno = 0;
  char* end = nullptr;
  unsigned long long v = strtoull(text, &end, 0);
  // Text without digits leaves end at its first character, so "abc" fails the end test. The minus
  // sign needs its own test because strtoull wraps negative input: "-18446744073709551615" would
  // come back as 1.
  if (errno != 0 || *end != '\0' || text[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

// The builders by name, with their parameter names in order.
struct BUILDER {
  const char* name;
  // A name's position here is the index of its value in the vector given to build. Inserting or
  // moving a name therefore means renumbering the v[...] uses in the same entry.
  std::vector<const char*> params;
  // Expects one value per entry of params. The lambdas index the vector without a bounds check and
  // rely on s_iBuild to size it.
  std::function<void(MULTI_TX*, const std::vector<U64>&)> build;
};

// Each of the five G groups below expands to five names in the order cycles, power, bandwidth,
// samples, frequency, so using one moves every later index by five.
#define G200 "u8TxCycles200kHz", "TxPower200kHz", "u8Bandwidth200kHz", "u32NumberOfSamples200kHz", "u16TransmitFrequency200kHz"
#define G455 "u8TxCycles455kHz", "TxPower455kHz", "u8Bandwidth455kHz", "u32NumberOfSamples455kHz", "u16TransmitFrequency455kHz"
#define GLF "u8TxCyclesLF", "TxPowerLF", "u8BandwidthLF", "u32NumberOfSamplesLF", "u16TransmitFrequencyLFkHz"
// Differs from G455 only in its last name. One entry cannot hold both groups, since the four
// shared names would then stand for two positions each.
#define GHIGH "u8TxCycles455kHz", "TxPower455kHz", "u8Bandwidth455kHz", "u32NumberOfSamples455kHz", "u16HighFrequencykHz"
#define GDI "u8TxCyclesDIBeam", "TxPowerDIBeam", "u8BandwidthDIBeam", "u32NumberOfSamplesDIBeam", "u16DIBeamFrequencykHz"
// Twenty names, five for each of four groups, so the first name after it has index 20. The order
// differs from the other groups: cycles, samples, start frequency, end frequency, power.
#define GALL                                                                                                        \
  "u8TxCycles200kHz", "u32NumberOfSamples200kHz", "u16TransmitFrequency200kHz", "u16TransmitFrequencyEnd200kHz",    \
      "TxPower200kHz", "u8TxCyclesLF", "u32NumberOfSamplesLF", "u16TransmitFrequencyLFkHz",                        \
      "u16TransmitFrequencyEndLFkHz", "TxPowerLF", "u8TxCyclesSI", "u32NumberOfSamplesSI",                          \
      "u16TransmitFrequencySIkHz", "u16TransmitFrequencyEndSIkHz", "TxPowerSI", "u8TxCyclesDI",                     \
      "u32NumberOfSamplesDI", "u16TransmitFrequencyDIkHz", "u16TransmitFrequencyEndDIkHz", "TxPowerDI"

// These short casts keep the builder calls readable. They lose nothing as long as s_u64MaxOf has
// limited the value to the same width, which it judges by the parameter's name alone.
U8 u8(U64 v) { return static_cast<U8>(v); }
U16 u16(U64 v) { return static_cast<U16>(v); }
U32 u32(U64 v) { return static_cast<U32>(v); }
TXPOWER pw(U64 v) { return static_cast<TXPOWER>(v); }

// The table is built on the first call and lives until the program ends, so s_iBuild may keep a
// pointer to one of its entries.
const std::vector<BUILDER>& s_Builders(void) {
  static const std::vector<BUILDER> builders = {
      {"BuildTxSequenceForSingleDown",
       {"u8TxCycles", "TxPower", "u8Bandwidth", "u32NumberOfSamples", "u16TransmitFrequency", "u8Receiver",
        "bNoTransmit", "u8BBTxPower", "u16TransmitFrequencyEnd200kHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequenceForSingleDown(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), u8(v[6]),
                                                u8(v[7]), u16(v[8]));
       }},
      {"BuildTxSequence200kHzParLF",
       {"u8TxCycles200kHz", "u8Bandwidth200kHz", "u32NumberOfSamples200kHz", "u16Frequency200kHz", "TxPower200KHz",
        "u8TxCyclesLF", "u8BandwidthLF", "u32NumberOfSamplesLF", "u16FrequencyLFkHz", "TxPowerLF", "bNoTransmit",
        "u8BBTxPower", "u16TransmitFrequencyEnd200kHz", "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // Power stands last in each group of this builder, so pw takes v[4] and v[9]; in the
         // entries made from the G groups it is the second value of its group.
         S_COPROC_vBuildTxSequence200kHzParLF(c, u8(v[0]), u8(v[1]), u32(v[2]), u16(v[3]), pw(v[4]), u8(v[5]), u8(v[6]),
                                              u32(v[7]), u16(v[8]), pw(v[9]), u8(v[10]), u8(v[11]), u16(v[12]), u16(v[13]));
       }},
      {"BuildTxSequence200kHz",
       {"u8TxCycles200kHz", "TxPower200kHz", "u8Bandwidth200kHz", "u32NumberOfSamples200kHz",
        "u16TransmitFrequencyHFkHz", "bNoTransmit", "u16TransmitFrequencyEnd200kHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequence200kHz(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), u16(v[6]));
       }},
      {"BuildTxSequence200kHzParDIFrequency",
       {"u8TxCycles200kHz", "TxPower200kHz", "u8Bandwidth200kHz", "u32NumberOfSamples200kHz",
        "u16TransmitFrequencyHFkHz", "u8TxCyclesDIkHz", "TxPowerDIkHz", "u8BandwidthDIkHz", "u32NumberOfSamplesDIkHz",
        "u16DIBeamFrequencykHz", "bNoTransmit", "u16TransmitFrequencyEnd200kHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequence200kHzParDIFrequency(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]),
                                                       pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]), u8(v[10]), u16(v[11]));
       }},
      {"BuildTxSequence200kHzAlt455kHzParDIFrequency",
       {G200, G455, GDI, "bNoTransmit", "u16TransmitFrequencyEnd200kHz", "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // Three groups of five fill v[0] to v[14], which leaves v[15] for bNoTransmit and v[16]
         // and v[17] for the two end frequencies.
         S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(
             c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]),
             u8(v[10]), pw(v[11]), u8(v[12]), u32(v[13]), u16(v[14]), u8(v[15]), u16(v[16]), u16(v[17]));
       }},
      {"BuildTxSequence200kHzAlt83And50kHzParDIFrequency",
       {G200, "u8TxCyclesLFkHz", "TxPowerLFkHz", "u8BandwidthLFkHz", "u32NumberOfSamplesLFkHz",
        "u16TransmitFrequencyLFkHz", GDI, "bNoTransmit", "u16TransmitFrequencyEnd200kHz",
        "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // The low-frequency names are written out because they end in "LFkHz" here, unlike those
         // in GLF, and the command line has to match a name exactly. The indexes run as if a group
         // had been used.
         S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(
             c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]),
             u8(v[10]), pw(v[11]), u8(v[12]), u32(v[13]), u16(v[14]), u8(v[15]), u16(v[16]), u16(v[17]));
       }},
      {"BuildTxSequence200kHzAltDownLookingPing",
       {G200, G455, "bNoTransmit", "u16TransmitFrequencyEnd200kHz", "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // Only two groups come first, so bNoTransmit is v[10] and the end frequencies are v[11]
         // and v[12].
         S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]),
                                                           u8(v[5]), pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]),
                                                           u8(v[10]), u16(v[11]), u16(v[12]));
       }},
      {"BuildSingleBeamDIPing",
       {"Beam", "u8TxCycles", "TxPower", "u8Bandwidth", "u32NumberOfSamples", "u16Frequency", "bNoTransmit"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // The beam comes first and shifts the usual five values by one, to v[1] through v[5].
         S_COPROC_vBuildSingleBeamDIPing(c, u8(v[0]), u8(v[1]), pw(v[2]), u8(v[3]), u32(v[4]), u16(v[5]), u8(v[6]));
       }},
      {"BuildTxSequence200kHzAltLF",
       {G200, GLF, "bNoTransmit", "u8BBTxPower", "u16TransmitFrequencyEnd200kHz", "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // u8BBTxPower sits at v[11], between bNoTransmit and the end frequencies, and pushes
         // those to v[12] and v[13].
         S_COPROC_vBuildTxSequence200kHzAltLF(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), pw(v[6]),
                                              u8(v[7]), u32(v[8]), u16(v[9]), u8(v[10]), u8(v[11]), u16(v[12]), u16(v[13]));
       }},
      {"BuildTxSequence200kHzParHighFrequency",
       {G200, GHIGH, "bNoTransmit", "u16TransmitFrequencyEnd200kHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequence200kHzParHighFrequency(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]),
                                                         pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]), u8(v[10]), u16(v[11]));
       }},
      {"BuildTxSequence200kHzAltLFParHighFrequency",
       {G200, GLF, GHIGH, "bNoTransmit", "u16TransmitFrequencyEnd200kHz", "u16TransmitFrequencyEndLFkHz"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(
             c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]), pw(v[6]), u8(v[7]), u32(v[8]), u16(v[9]),
             u8(v[10]), pw(v[11]), u8(v[12]), u32(v[13]), u16(v[14]), u8(v[15]), u16(v[16]), u16(v[17]));
       }},
      {"BuildSingleBeamSSPing455kHzLR",
       {"Beam", "u8TxCycles", "TxPower", "u8Bandwidth", "u32NumberOfSamples", "u16Frequency", "bNoTransmit"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildSingleBeamSSPing455kHzLR(c, u8(v[0]), u8(v[1]), pw(v[2]), u8(v[3]), u32(v[4]), u16(v[5]), u8(v[6]));
       }},
      {"BuildSingleBeamMSSPing455kHzLR",
       {"Beam", "u8TxCycles", "TxPower", "u8Bandwidth", "u32NumberOfSamples", "u16Frequency"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // Takes the same leading six values as the builder above but has no bNoTransmit, so
         // naming that field for this builder is an error.
         S_COPROC_vBuildSingleBeamMSSPing455kHzLR(c, u8(v[0]), u8(v[1]), pw(v[2]), u8(v[3]), u32(v[4]), u16(v[5]));
       }},
      {"BuildTxSequenceForDISonarTest",
       {"u8TxCycles", "TxPower", "u8Bandwidth", "u32NumberOfSamples", "u16TransmitFrequency", "u8Receiver",
        "bNoTransmit", "u8TxOutput"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         S_COPROC_vBuildTxSequenceForDISonarTest(c, u8(v[0]), pw(v[1]), u8(v[2]), u32(v[3]), u16(v[4]), u8(v[5]),
                                                 u8(v[6]), u8(v[7]));
       }},
      {"BuildTxSequenceForAllBeams",
       {GALL, "whichBeam", "u32Tranducer", "u32MaxDIMode", "u8NoiseFilter"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // GALL covers v[0] to v[19]. whichBeam, at v[20], is cast to its enum with no check
         // beyond the 32-bit limit.
         S_COPROC_vBuildTxSequenceForAllBeams(c, u8(v[0]), u32(v[1]), u16(v[2]), u16(v[3]), pw(v[4]), u8(v[5]), u32(v[6]),
                                              u16(v[7]), u16(v[8]), pw(v[9]), u8(v[10]), u32(v[11]), u16(v[12]), u16(v[13]),
                                              pw(v[14]), u8(v[15]), u32(v[16]), u16(v[17]), u16(v[18]), pw(v[19]),
                                              static_cast<SIDECHANNELS>(v[20]), u32(v[21]), u32(v[22]), u8(v[23]));
       }},
      {"BuildTxSequenceForAllBeamsSingleTx",
       {GALL, "u32Transducer", "u8IceMode", "u8NoiseFilter"},
       [](MULTI_TX* c, const std::vector<U64>& v) {
         // The same twenty leading values as the entry above, but v[20] is already the transducer
         // here, because this builder takes no beam choice.
         S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(c, u8(v[0]), u32(v[1]), u16(v[2]), u16(v[3]), pw(v[4]), u8(v[5]),
                                                      u32(v[6]), u16(v[7]), u16(v[8]), pw(v[9]), u8(v[10]), u32(v[11]),
                                                      u16(v[12]), u16(v[13]), pw(v[14]), u8(v[15]), u32(v[16]), u16(v[17]),
                                                      u16(v[18]), pw(v[19]), u32(v[20]), u8(v[21]), u8(v[22]));
       }},
  };
  return builders;
}

// Largest value a parameter takes, from its name.
U64 s_u64MaxOf(const char* param) {
  // The prefix is the only type information there is. "Beam" has none and still goes through u8(),
  // so it is listed by name; the TxPower names and whichBeam fall through to the 32-bit limit. A
  // new narrow parameter without a prefix needs a test here too, or its value would be cut
  // silently.
  if (strncmp(param, "u8", 2) == 0 || param[0] == 'b' || strcmp(param, "Beam") == 0) return 0xFF;
  if (strncmp(param, "u16", 3) == 0) return 0xFFFF;
  return 0xFFFFFFFF;
}

// Writes two lower-case digits per byte without separators, so 0x0A becomes "0a"; a count of 0
// gives an empty string.
std::string s_Hex(const U8* bytes, size_t count) {
  std::string text;
  char two[3];
  for (size_t i = 0; i < count; i++) {
    snprintf(two, sizeof two, "%02x", bytes[i]);
    text += two;
  }
  return text;
}

// Finds the builder by name, fills a vector laid out like its params from the FIELD=VALUE
// arguments, runs the builder and prints the encoded result. This command starts no services.
int s_iBuild(int argc, char** argv) {
  if (argc < 3) return s_iUsage();
  const BUILDER* builder = nullptr;
  for (const BUILDER& b : s_Builders()) {
    if (strcmp(b.name, argv[2]) == 0) builder = &b;
  }
  if (builder == nullptr) s_vFail("no builder %s", argv[2]);
  // Starting from zeros is what gives omitted fields the value 0.
  std::vector<U64> values(builder->params.size(), 0);
  for (int i = 3; i < argc; i++) {
    const char* eq = strchr(argv[i], '=');
    if (eq == nullptr) s_vFail("not FIELD=VALUE: %s", argv[i]);
    std::string field(argv[i], static_cast<size_t>(eq - argv[i]));
    // The size of the list is no valid index, so it marks "not found" until a name matches.
    size_t index = builder->params.size();
    for (size_t p = 0; p < builder->params.size(); p++) {
      if (field == builder->params[p]) index = p;
    }
    if (index == builder->params.size()) s_vFail("no field %s in this builder", field.c_str());
    // The value goes straight into its slot, so when a field is given twice the later one counts.
    if (!s_bNumber(eq + 1, s_u64MaxOf(builder->params[index]), &values[index])) s_vFail("bad value: %s", argv[i]);
  }
  // Zeroed first, so whatever a builder leaves alone is encoded as 0 and not as stack contents.
  MULTI_TX command{};
  builder->build(&command, values);
  U8 wire[MULTI_TX_WIRE_SIZE];
  S_MULTI_TX_vEncode(&command, wire);
  printf("cmd %s\n", s_Hex(wire, sizeof wire).c_str());
  printf("setdepth %u\n", S_COPROC_u32GetLastSetDepth());
  return 0;
}

// Must run before the data store is written. The store is started last, after the memory, lock,
// queue and task services.
void s_vServiceStart(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
}

// Sends one command and then reads the given number of blocks. For each block it prints which
// sequence was echoed and a summary of every channel's noise and samples.
int s_iPing(int argc, char** argv) {
  const char* scene = nullptr;
  U64 pings = 1;
  // 3 is above the 0 to 2 that --dump accepts, so it means "no dump"; this holds while there are
  // no more than three channels.
  U64 dump = 3;
  const char* hex = nullptr;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--scene") == 0 && i + 1 < argc) {
      scene = argv[++i];
    } else if (strcmp(argv[i], "--pings") == 0 && i + 1 < argc) {
      if (!s_bNumber(argv[++i], 100000, &pings)) s_vFail("bad ping count %s", argv[i]);
    } else if (strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      if (!s_bNumber(argv[++i], 2, &dump)) s_vFail("bad channel %s", argv[i]);
    } else if (hex == nullptr && argv[i][0] != '-') {
      hex = argv[i];
    } else {
      return s_iUsage();
    }
  }
  // The exact length matters below: the decoding loop reads two characters for each wire byte
  // without looking for the end of the string.
  if (hex == nullptr || strlen(hex) != 2 * MULTI_TX_WIRE_SIZE) s_vFail("the command is %s", "234 hex digits");
  s_vServiceStart();
  HOSTFS_vInit();
  SONAR_DEV_vStart();
  SONAR_DEV_vSetRealtime(FALSE);
  // The scene is loaded before the command is sent, so the first receive already reflects it.
  if (scene != nullptr && !SONAR_DEV_bSceneFromFile(scene)) s_vFail("the scene %s was refused", scene);
  H_COPROC_vInitialize();
  // Fetched only after H_COPROC_vInitialize. The one buffer serves both directions: it holds the
  // command now and is overwritten by each receive.
  U8* block = gpu8NonCachedDataBlock;
  if (block == nullptr) s_vFail("%s", "no transfer buffer");
  for (U32 i = 0; i < MULTI_TX_WIRE_SIZE; i++) {
    char two[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
    char* end = nullptr;
    block[i] = static_cast<U8>(strtoul(two, &end, 16));
    // Both characters must be used up: "1g" stops at the g and "0x" at the x, and either ends the
    // run.
    if (*end != '\0') s_vFail("not hex: %s", two);
  }
  MULTI_TX command{};
  // Decoded now because the first receive overwrites the block; the copy is needed later to
  // recognise the echoed sequences.
  S_MULTI_TX_vDecode(block, &command);
  if (H_COPROC_s32Transfer(block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC) != static_cast<S32>(MULTI_TX_WIRE_SIZE)) {
    s_vFail("%s", "the front end refused the command");
  }
  std::vector<U8> samples;
  std::vector<U8> noise;
  for (U64 p = 0; p < pings; p++) {
    S32 got = H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
    printf("recv %d\n", got);
    // A read that ends before the data offset has no complete header to decode. It still counts as
    // one of the N pings but prints only its "recv" line.
    if (got < static_cast<S32>(RX_BLOCK_DATA_OFFSET)) continue;
    TX_SEQUENCE echo{};
    U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block, &echo, &data);
    // Which of the command's sequences the front end executed (-1: none of them).
    int seq = -1;
    U8 echoed[TX_SEQUENCE_WIRE_SIZE];
    // Sequences are compared in wire form, so padding inside the structs cannot cause a mismatch.
    S_MULTI_TX_vEncodeSequence(&echo, echoed);
    // The count comes from the user's hex digits, so the array size limits it as well. The search
    // ends at the first match: of two identical sequences the lower index is reported.
    for (U32 s = 0; s < command.u8NumberOfSequences && s < MULTI_TX_SEQUENCES && seq < 0; s++) {
      U8 sent[TX_SEQUENCE_WIRE_SIZE];
      S_MULTI_TX_vEncodeSequence(&command.MultiSonar[s], sent);
      // The last wire byte is left out, so an echo that differs from the sent sequence only there
      // still matches.
      if (memcmp(sent, echoed, TX_SEQUENCE_WIRE_SIZE - 1) == 0) seq = static_cast<int>(s);
    }
    printf("echo seq %d txfail %u samples %u noise %u\n", seq, echo.bTxFail, echo.u32Samples, echo.u16NoiseSamples);
    for (U8 c = 0; c < RX_CHANNELS; c++) {
      // The echo's counts, within the bytes read.
      U32 values = S_DEMULTIPLEX_u32SamplesWithin(static_cast<U32>(got), c, 0, 0xFFFFFFFF);
      // Noise values get the first claim on what was read, and the samples get what remains after
      // them. A short read thus lowers the counts instead of leading past the received bytes.
      U16 n = static_cast<U16>(std::min<U32>(echo.u16NoiseSamples, values));
      U32 s = S_DEMULTIPLEX_u32SamplesWithin(static_cast<U32>(got), c, n, echo.u32Samples);
      // Both vectors are sized before the extraction writes into them, and refilled with zeros so
      // nothing stays from the previous channel.
      noise.assign(n, 0);
      samples.assign(s, 0);
      S_DEMULTIPLEX_vGetExtractRxData(data, c, n, s, noise.data(), samples.data());
      U64 sum = 0;
      U32 peak = 0;
      for (U8 v : noise) {
        sum += v;
        peak = std::max<U32>(peak, v);
      }
      long onset = -1;
      U32 best = 0;
      // Despite its name, onset ends up as the index of the largest sample from index 26 on. The
      // strict comparison keeps the earliest of equals: 0, 9, 9, 4 at 26 to 29 gives 27. The first
      // one looked at is taken even if it is 0, so -1 appears only when there are 26 samples or
      // fewer.
      for (U32 k = 26; k < s; k++) {
        if (onset < 0 || samples[k] > best) {
          best = samples[k];
          onset = k;
        }
      }
      // The mean is rounded down, and a channel without noise values prints 0 instead of dividing
      // by zero: 3, 4, 4 gives mean 3 and peak 4.
      printf("ch %u noise_mean %u noise_peak %u onset %ld\n", c, n ? static_cast<U32>(sum / n) : 0, peak, onset);
      if (dump == c) printf("samples %s\n", s_Hex(samples.data(), samples.size()).c_str());
    }
  }
  return 0;
}

int s_iCycles(int argc, char** argv) {
  if (argc < 5) return s_iUsage();
  U64 beam = 0, transducer = 0;
  if (!s_bNumber(argv[2], 3, &beam)) s_vFail("the beam is 0 to 3, not %s", argv[2]);
  char* end = nullptr;
  float depth = strtof(argv[3], &end);
  // Empty text needs the first test, because there end already points at the terminator. The
  // second refuses trailing characters, as in "12.5ft".
  if (end == argv[3] || *end != '\0') s_vFail("bad depth %s", argv[3]);
  if (!s_bNumber(argv[4], 0xFFFFFFFF, &transducer)) s_vFail("bad transducer %s", argv[4]);
  // Started before the options are read, since they are written to the data store as they are
  // parsed, ahead of the calculation.
  s_vServiceStart();
  for (int i = 5; i < argc; i++) {
    if (strcmp(argv[i], "--csfl") == 0 && i + 1 < argc) {
      U64 khz = 0;
      if (!s_bNumber(argv[++i], 0xFFFFFFFF, &khz)) s_vFail("bad frequency %s", argv[i]);
      H_DATABASE_bUpdateValueU32(FCID("CSFL"), static_cast<U32>(khz), P_NORMAL);
    } else if (strcmp(argv[i], "--ssif") == 0 && i + 1 < argc) {
      const char* id = argv[++i];
      if (strlen(id) != 4) s_vFail("an item id has four characters, not %s", id);
      // The length check above guarantees these four characters. The value stored is the id made
      // from them, not a number.
      char four[5] = {id[0], id[1], id[2], id[3], '\0'};
      H_DATABASE_bUpdateValueU32(FCID("SSIF"), FCID(four), P_NORMAL);
    } else {
      return s_iUsage();
    }
  }
  printf("cycles %u\n", S_TXCYCLES_u8CalculateTxCycles(static_cast<BEAM>(beam), depth, 0.0f, static_cast<U32>(transducer)));
  return 0;
}

int s_iXdcr(int argc, char** argv) {
  U64 row = 0;
  if (argc != 3 || !s_bNumber(argv[2], 255, &row)) return s_iUsage();
  U8 t = static_cast<U8>(row);
  std::string labels[3];
  for (U8 source = 0; source < 3; source++) {
    // Each label is copied before the next call, so the three stay distinct even if the function
    // were to return the same buffer each time.
    labels[source] = reinterpret_cast<const char*>(S_TRANSDUCER_pbyteGetFrequencyString(t, source, TRUE));
  }
  printf("row %u beams 0x%08X sources 0x%X 2d \"%s\" di \"%s\" si \"%s\"\n", t, S_TRANSDUCER_u32GetBeamsForTransducer(t),
         S_TRANSDUCER_u32GetSonarSources(t), labels[0].c_str(), labels[1].c_str(), labels[2].c_str());
  return 0;
}

// A signed number (for sweep areas, which may start before step 0).
bool s_bSigned(const char* text, S64* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 0);
  // Limited to the 32-bit range because s_iMotor casts the result to S32; 2147483648 is refused,
  // not turned negative.
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  *out = v;
  return true;
}

int s_iMotor(int argc, char** argv) {
  // Steps are numbered from 1, so a fullAt of 0 means the sweep is never reset.
  U64 steps = 8, count = 1, fullAt = 0;
  S64 start = 0, range = 0;
  bool bArea = false;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
      if (!s_bNumber(argv[++i], INT32_MAX, &steps)) s_vFail("bad step factor %s", argv[i]);
    } else if (strcmp(argv[i], "--count") == 0 && i + 1 < argc) {
      if (!s_bNumber(argv[++i], 1000000, &count)) s_vFail("bad count %s", argv[i]);
    } else if (strcmp(argv[i], "--full-at") == 0 && i + 1 < argc) {
      if (!s_bNumber(argv[++i], 1000000, &fullAt)) s_vFail("bad step number %s", argv[i]);
    } else if (strcmp(argv[i], "--area") == 0 && i + 2 < argc) {
      if (!s_bSigned(argv[++i], &start)) s_vFail("bad area start %s", argv[i]);
      if (!s_bSigned(argv[++i], &range)) s_vFail("bad area range %s", argv[i]);
      // A separate flag is needed because 0 is a valid start and a valid range, so neither value
      // can show that the option was absent.
      bArea = true;
    } else {
      return s_iUsage();
    }
  }
  s_vServiceStart();
  H_PPI_MOTOR_vInitialize();
  // Set after the initialisation and before the first step, so every printed position already
  // falls under the requested area.
  if (bArea) H_PPI_MOTOR_vSetSweepArea(static_cast<S32>(start), static_cast<S32>(range));
  for (U64 k = 1; k <= count; k++) {
    if (fullAt != 0 && k == fullAt) H_PPI_MOTOR_vReturnFullSweep();
    BOOLEAN bClockwise = FALSE;
    const S32 pos = H_PPI_MOTOR_s32Step(static_cast<S32>(steps), &bClockwise);
    printf("pos %d cw %d\n", pos, bClockwise ? 1 : 0);
  }
  return 0;
}

// Callback for S_TRANSDUCER_vTraceChirpReset. Megahertz values keep three decimals, so 0.2 prints
// as "0.200"; all others lose their fraction and print as whole numbers.
void s_vPrintResetWrite(const char* id, CHIRP_RESET_VALUE kind, double v) {
  if (kind == CHIRP_RESET_MHZ) {
    printf("%s %.3f\n", id, v);
  } else {
    printf("%s %u\n", id, static_cast<unsigned>(v));
  }
}

int s_iChirpReset(int argc, char** argv) {
  U64 row = 0;
  if (argc < 3 || !s_bNumber(argv[2], 0xFFFFFFFF, &row)) return s_iUsage();
  s_vServiceStart();
  // The row reaches the reset through the data store, not as an argument, so it has to be written
  // before S_TRANSDUCER_vChirpConfigReset runs.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), static_cast<U32>(row), P_NORMAL);
  for (int i = 3; i < argc; i++) {
    U64 v = 0;
    if ((strcmp(argv[i], "--sica") == 0 || strcmp(argv[i], "--sicr") == 0) && i + 1 < argc) {
      // Noted before the next line moves i on to the value, after which the option's name is no
      // longer at argv[i].
      const bool bSica = strcmp(argv[i], "--sica") == 0;
      if (!s_bNumber(argv[++i], 0xFFFFFFFF, &v)) s_vFail("bad value %s", argv[i]);
      H_DATABASE_bUpdateValueU32(bSica ? FCID("SICA") : FCID("SICR"), static_cast<U32>(v), P_NORMAL);
    } else {
      return s_iUsage();
    }
  }
  // The printer is installed before the reset, as its writes are the command's whole output.
  S_TRANSDUCER_vTraceChirpReset(s_vPrintResetWrite);
  S_TRANSDUCER_vChirpConfigReset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any command runs, so it is in place when the services start.
  opt_nolog = TRUE;
  if (argc < 2) return s_iUsage();
  if (strcmp(argv[1], "build") == 0) return s_iBuild(argc, argv);
  if (strcmp(argv[1], "ping") == 0) return s_iPing(argc, argv);
  if (strcmp(argv[1], "cycles") == 0) return s_iCycles(argc, argv);
  if (strcmp(argv[1], "xdcr") == 0) return s_iXdcr(argc, argv);
  if (strcmp(argv[1], "motor") == 0) return s_iMotor(argc, argv);
  if (strcmp(argv[1], "chirp-reset") == 0) return s_iChirpReset(argc, argv);
  return s_iUsage();
}
