// sonarrec: sonar recordings from the command line, one line per fact.
//   sonarrec record OUTDIR [--scene FILE] [--pings N] [--transducer ROW] [--lat MM] [--lon MM]
//                          [--heading DEG] [--speed V] [--depth M]
//       N ping cycles (default 50) of the host's simulated front end, in-process, 40 ms apart,
//       with the ping and process tasks' start items and those the options give,
//       written by the recorder into OUTDIR/RECORD: "recording R%05d pings <n>". A transducer
//       with a down-looking beam (default 15) pings 200 kHz and down-looking imaging, any other
//       its two 2D beams; the 360 pod (16) turns: each ping drives one of its two faces in turn
//       at 455 kHz out to 30 m, stamped with the motor model's position, and the model steps
//       "SSPS" steps after each ping (the sweep a 360 recording plays back into the 360 view).
//   sonarrec info FILE.DAT      the header's fields, one "name value" line each
//   sonarrec play FILE.DAT [--mode M] [--max N]
//       reads the recording in playback mode M (default 8, forward) with the clock held, one
//       line per read: "ping beam <b> index <n> ms <t> samples <N> freq <Hz> wait <ms> crc
//       <crc32 of the samples> pos <lon> <lat>|-[ ppi <position> <clockwise> <steps>]" (ppi: a
//       360 ping's motor stamp), "blank beam <b> wait <ms>", "end beam <b>" or "none wait
//       <ms>", until "CPSP" becomes 16 (the end of every beam) or N lines (default 100,000).
// The unit's log is off; errors go to standard error with status 2.
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/areas/record_host.h"
#include "board/host/hostfs.h"
#include "sonar/frontend/sonar_dev.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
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
#include "sonar/frontend/s_txcycles.h"
#include "sonar/record/t_mmc_playback.h"
#include "sonar/record/t_mmc_record.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_imaging.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/process/t_n_process.h"
#include "sonar/sonar_seams.h"

namespace fs = std::filesystem;

namespace {

// The 360 pod's transducer row and the range its pings listen to.
constexpr U8 POD_TRANSDUCER = 16;
constexpr float POD_RANGE_M = 30.0f;

[[noreturn]] void s_vFail(const char* what, const char* detail) {
  fprintf(stderr, "sonarrec: %s %s\n", what, detail);
  exit(2);
}

int s_iUsage(void) {
  fprintf(stderr,
          "usage: sonarrec record OUTDIR [--scene FILE] [--pings N] [--transducer ROW] [--lat MM] [--lon MM]\n"
          "                      [--heading DEG] [--speed V] [--depth M]\n"
          "       sonarrec info FILE.DAT\n"
          "       sonarrec play FILE.DAT [--mode M] [--max N]\n");
  return 2;
}

bool s_bLong(const char* text, long lo, long hi, long* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long v = strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}
bool s_bDouble(const char* text, double lo, double hi, double* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const double v = strtod(text, &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The service layer and the stores a tool needs, on a board folder of its own whose folder
// "/mnt/tool" is the host folder given.
std::string s_board;
void s_vStartUnit(const std::string& hostFolder) {
  opt_nolog = TRUE;
  s_board = (fs::temp_directory_path() / ("sonarrec-" + std::to_string(getpid()))).string();
  fs::create_directories(s_board + "/mnt");
  fs::create_directory_symlink(fs::absolute(hostFolder), s_board + "/mnt/tool");
  setenv("TOLVIN_BOARD", s_board.c_str(), 1);
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  U_CONVERT_vInitialiseConversionUtility();
}
void s_vStopUnit(void) {
  std::error_code e;
  fs::remove(s_board + "/mnt/tool", e);
  fs::remove_all(s_board, e);
}

// The recorder's neighbours in a tool: the card folder is OUTDIR, nothing to show.
char* s_pcMakeRecordFolder(char**, U32*) {
  if (HOSTFS_mkdir("/mnt/tool/RECORD", 0777) != 0 && errno != EEXIST) return nullptr;
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(sizeof "/mnt/tool/RECORD"));
  std::memcpy(p, "/mnt/tool/RECORD", sizeof "/mnt/tool/RECORD");
  return p;
}
void s_vNoMark(const char*, U8, POINT*, BOOLEAN*) {}
void s_vNothing(void) {}
void s_vNoView(SR_VIEW_STATE) {}
BOOLEAN s_bNoKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
S32 s_s32NoPriority(TASK) { return 0; }
ERC s_NoPriority(TASK, PRIORITY) { return 0; }

double s_dSceneDepth(const char* file, double dDefault) {
  if (file == nullptr) return dDefault;
  std::ifstream in(file);
  if (!in) s_vFail("cannot read", file);
  std::string line;
  double d = dDefault;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string word;
    double v = 0;
    if (w >> word && word == "depth" && w >> v) d = v;
  }
  return d;
}

int s_iRecord(int argc, char** argv) {
  if (argc < 3) return s_iUsage();
  const std::string out = argv[2];
  const char* scene = nullptr;
  long pings = 50, transducer = 15, lat = 0, lon = 0;
  bool bLat = false, bLon = false, bHeading = false, bSpeed = false, bDepth = false;
  double heading = 0, speed = 0, depth = 10;
  for (int i = 3; i < argc; i++) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (v == nullptr) return s_iUsage();
    i++;
    if (strcmp(a, "--scene") == 0) {
      scene = v;
    } else if (strcmp(a, "--pings") == 0) {
      if (!s_bLong(v, 1, 100000, &pings)) s_vFail("bad ping count", v);
    } else if (strcmp(a, "--transducer") == 0) {
      if (!s_bLong(v, 1, 255, &transducer)) s_vFail("bad transducer", v);
    } else if (strcmp(a, "--lat") == 0) {
      if (!s_bLong(v, -0x7FFFFFFFL, 0x7FFFFFFFL, &lat)) s_vFail("bad latitude", v);
      bLat = true;
    } else if (strcmp(a, "--lon") == 0) {
      if (!s_bLong(v, -0x7FFFFFFFL, 0x7FFFFFFFL, &lon)) s_vFail("bad longitude", v);
      bLon = true;
    } else if (strcmp(a, "--heading") == 0) {
      if (!s_bDouble(v, 0, 360, &heading)) s_vFail("bad heading", v);
      bHeading = true;
    } else if (strcmp(a, "--speed") == 0) {
      if (!s_bDouble(v, 0, 6000, &speed)) s_vFail("bad speed", v);
      bSpeed = true;
    } else if (strcmp(a, "--depth") == 0) {
      if (!s_bDouble(v, 0.5, 1000, &depth)) s_vFail("bad depth", v);
      bDepth = true;
    } else {
      return s_iUsage();
    }
  }
  std::error_code e;
  fs::create_directories(out, e);
  if (!fs::is_directory(out)) s_vFail("cannot make the folder", out.c_str());
  s_vStartUnit(out);
  const U8 t = static_cast<U8>(transducer);
  for (U8 k = 0; k < 3; k++) S_TRANSDUCER_vSetCurrentTransducer(k, 0);
  S_TRANSDUCER_vSet2DTransducer(t);
  // The ping and process tasks' starts (their items), then what the options give.
  vRegisterDatabaseItems(FALSE);
  T_N_PROCESS_vStart();
  while (void* m = L_MBOX_Receive(M_PROCESS)) T_N_PROCESS_bHandleMessage(m);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), t, P_NORMAL);
  if (bLat) H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), lat, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  if (bLon) H_DATABASE_bUpdateEverythingS32(FCID("ILON"), lon, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  if (bHeading) H_DATABASE_bUpdateValueFloat(FCID("IHDG"), static_cast<float>(heading), P_NORMAL);
  if (bSpeed) H_DATABASE_bUpdateValueFloat(FCID("ISPD"), static_cast<float>(speed), P_NORMAL);
  if (bDepth) H_DATABASE_bUpdateValueFloat(FCID("IDEP"), static_cast<float>(depth), P_NORMAL);
  depth = s_dSceneDepth(scene, depth);

  static SONAR_SEAMS rec = {};
  rec.T_MMC_pcDeviceMakeDirectory = s_pcMakeRecordFolder;
  rec.T_NAV_vHandleNamedMarkWithIcon = s_vNoMark;
  rec.T_VIEW_vRecordingSaveComplete = s_vNothing;
  rec.T_MMC_vShowStatusLayer = s_vNothing;
  rec.T_VIEW_vSetSRViewState = s_vNoView;  // the readouts' card-full check
  rec.U_KEYBOARD_bRegisterKeys = s_bNoKeys;
  rec.L_TASK_GetPriority = s_s32NoPriority;
  rec.L_TASK_SetPriority = s_NoPriority;
  SONAR_vSetSeams(&rec);
  static const HOSTREC_HOOKS host = {s_vNothing, nullptr};  // no flush of the host's disks
  HOSTREC_vSetHooks(&host);

  SONAR_DEV_vStart();
  SONAR_DEV_vSetRealtime(FALSE);
  if (scene != nullptr && !SONAR_DEV_bSceneFromFile(scene)) s_vFail("the scene was refused:", scene);
  H_COPROC_vInitialize();
  U8* block = gpu8NonCachedDataBlock;
  if (block == nullptr) s_vFail("no transfer buffer", "");
  const bool bPod = t == POD_TRANSDUCER;
  const bool bDI = !bPod && S_TRANSDUCER_u32GetBeamsForTransducerAndSource(t, SONAR_SOURCE_DI) != 0;
  const float fDepth = static_cast<float>(depth);
  const float listen = 2.0f * fDepth + 5.0f;
  const U32 u32DIkHz = 455;
  // The pod's face, position, direction and step factor of the coming ping.
  BEAM face = BEAM_SI_LEFT;
  S32 s32Position = 0;
  BOOLEAN bClockwise = TRUE;
  U32 u32Step = 4;
  if (bPod) {
    H_DATABASE_bFetchU32(FCID("SSPS"), &u32Step, nullptr, nullptr);
    H_PPI_MOTOR_vInitialize();
    const PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
    s32Position = m.s32CurrentPPIPosition;
    bClockwise = m.bRotatingClockwise;
  }
  auto podCommand = [&](MULTI_TX* pCmd) {
    S_COPROC_vBuildSingleBeamMSSPing455kHzLR(pCmd, face, S_TXCYCLES_u8CalculateTxCycles(2, fDepth, 0, t), TXPOWER_HI, 1,
                                              T_N_PING_u32SamplesForRange(POD_RANGE_M), 455);
  };
  auto send = [&](const MULTI_TX& c) {
    memset(block, 0, MULTI_TX_WIRE_SIZE);
    S_MULTI_TX_vEncode(&c, block);
    if (H_COPROC_s32Transfer(block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC) != static_cast<S32>(MULTI_TX_WIRE_SIZE)) {
      s_vFail("the front end refused the command", "");
    }
  };
  MULTI_TX cmd{};
  if (bPod) {
    podCommand(&cmd);
  } else if (bDI) {
    const U32 n = T_N_PING_u32SamplesForRange(std::min(listen, 350.0f));
    S_COPROC_vBuildTxSequence200kHzParDIFrequency(&cmd, S_TXCYCLES_u8CalculateTxCycles(1, fDepth, 0, t), TXPOWER_MED,
                                                  1, n, 200, S_TXCYCLES_u8CalculateTxCycles(2, fDepth, 0, t),
                                                  TXPOWER_HI, 1, n, static_cast<U16>(u32DIkHz), FALSE, 200);
  } else {
    S_COPROC_vBuildTxSequence200kHzParLF(&cmd, S_TXCYCLES_u8CalculateTxCycles(1, fDepth, 0, t), 1,
                                         T_N_PING_u32SamplesForRange(std::min(listen, 350.0f)), 200, TXPOWER_MED,
                                         S_TXCYCLES_u8CalculateTxCycles(0, fDepth, 0, t), 2,
                                         T_N_PING_u32SamplesForRange(listen), 83, TXPOWER_MED, FALSE, 236, 200, 83);
  }
  send(cmd);
  if (!T_MMC_bOpenSonarMMCFiles()) s_vFail("the recording cannot be opened in", out.c_str());
  T_MMC_RECORD_STATUS status = {};
  T_MMC_vGetRecordStatus(&status);
  const std::string folder = status.acPath;
  std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES);
  U8 noise[50] = {};
  U32 u32Time = 100000;
  for (long k = 0; k < pings; k++, u32Time += 40) {
    const S32 got = H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
    if (got < static_cast<S32>(RX_BLOCK_DATA_OFFSET)) s_vFail("no receive block", "");
    TX_SEQUENCE rawSeq, echo;
    U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(block, &rawSeq, &data);
    S_COPROC_vCopyAndConvertEndianTxSequence(&rawSeq, &echo);
    BEAM beams[3] = {BEAM_NONE, BEAM_NONE, BEAM_NONE};
    U32 pulses[3] = {};
    if (bPod) {
      // The driven face listens on its own channel: channel 1 the face the model points (port at
      // its start), channel 2 the one half a turn on.
      if (face == BEAM_SI_LEFT) {
        beams[1] = BEAM_SI_LEFT;
      } else {
        beams[2] = BEAM_SI_RIGHT;
      }
    } else if (bDI) {
      T_N_PING_vDIBeams(&echo, t, 200, 83, u32DIkHz, beams, pulses);
    } else {
      T_N_PING_vDownBeamOnlyBeams(&echo, 200, 83, beams, pulses);
    }
    for (U8 c = 0; c < 3; c++) {
      if (beams[c] == BEAM_NONE) continue;
      PING_DESCRIPTOR d{};
      d.pu8RawSonarData = raw.data();
      d.pu8TvgdData = tvg.data();
      T_N_PING_vFillFromSequence(&d, &echo, pulses[c], beams[c], t);
      T_N_PING_vExtractChannel(block, static_cast<U32>(got), c, &echo, noise, &d);
      d.u32TimeStampMilliSeconds = u32Time;
      d.bIsLocal = TRUE;
      d.Location.bPositionValid = bLat && bLon ? TRUE : FALSE;
      d.Location.s32LatitudeMM = static_cast<S32>(lat);
      d.Location.s32LongitudeMM = static_cast<S32>(lon);
      if (bPod) {
        d.u32PPIPositionInfo =
            T_N_PING_u32PPIPositionInfo(static_cast<S16>(s32Position), bClockwise, static_cast<U16>(u32Step));
      }
      T_MMC_vSaveRawDataToMMC(&d);
    }
    if (bPod) {
      // The model turns on; the next ping drives the other face.
      s32Position = H_PPI_MOTOR_s32Step(static_cast<S32>(u32Step), &bClockwise);
      face = face == BEAM_SI_LEFT ? BEAM_SI_RIGHT : BEAM_SI_LEFT;
      podCommand(&cmd);
      send(cmd);
    }
  }
  T_MMC_vGetRecordStatus(&status);
  const U32 u32Written = status.u32Pings;
  const bool bOpen = status.bOpen != FALSE;
  T_MMC_vCloseSonarMMCFiles(FALSE);
  s_vStopUnit();
  if (!bOpen) s_vFail("the recording stopped early in", folder.c_str());
  const size_t slash = folder.find_last_of('/');
  printf("recording %s pings %u\n", folder.substr(slash + 1).c_str(), u32Written);
  return 0;
}

int s_iInfo(int argc, char** argv) {
  if (argc != 3) return s_iUsage();
  FILE* f = fopen(argv[2], "rb");
  if (f == nullptr) s_vFail("cannot read", argv[2]);
  U8 b[SONAR_RECORD_THUMB_HEADER_BYTES];
  const size_t n = fread(b, 1, sizeof b, f);
  fclose(f);
  if (n != sizeof b) s_vFail("not a 64-byte recording header:", argv[2]);
  SONAR_RECORD_THUMB_HEADER h = {};
  T_MMC_vParseRecordingHeader(b, &h);
  char name[sizeof h.RecordingStartWaypoint.sName + 1] = {};
  std::memcpy(name, h.RecordingStartWaypoint.sName, sizeof h.RecordingStartWaypoint.sName);
  for (char& c : name)
    if (c != '\0' && (c < 0x20 || c > 0x7E)) c = '?';
  printf("version %u\nwater %u\nbattery %u\nwaypoint_valid %u\nmodel %u\ntemperature %u\npressure %u\n", h.u8Version,
         h.u8WaterType, h.u8BatteryVoltage, static_cast<unsigned>(h.bWaypointValid), h.u32ModelNumber,
         h.u32Temperature, h.u32Pressure);
  printf("datetime %u\nlon %d\nlat %d\nname %s\n", h.RecordingStartWaypoint.u32DateTime,
         static_cast<int>(h.RecordingStartWaypoint.pt.x), static_cast<int>(h.RecordingStartWaypoint.pt.y), name);
  printf("pings %u\ntotal_ms %u\nping_size %u\nfirst_period_ms %u\nbeam_mask %08x\n", h.u32NumberOfPings,
         h.u32TotalTimeMs, h.u32PingSizeBytes, h.u32FirstPingPeriodMs, h.u32BeamMask);
  return 0;
}

U64 s_u64Held(void) { return 5000; }
void s_vNoSleep(U32) {}
BOOLEAN s_bNoChart(LAYER_ID, SPLIT_WINDOW_TYPE) { return FALSE; }
BOOLEAN s_bNoBirdsEye(LAYER_ID) { return FALSE; }

int s_iPlay(int argc, char** argv) {
  if (argc < 3) return s_iUsage();
  const fs::path dat = argv[2];
  long mode = PLAYBACK_MODE_FORWARD, max = 100000;
  for (int i = 3; i < argc; i++) {
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (strcmp(argv[i], "--mode") == 0 && v != nullptr) {
      if (!s_bLong(v, 1, 16, &mode)) s_vFail("bad mode", v);
    } else if (strcmp(argv[i], "--max") == 0 && v != nullptr) {
      if (!s_bLong(v, 1, 100000000, &max)) s_vFail("bad line count", v);
    } else {
      return s_iUsage();
    }
    i++;
  }
  if (!fs::is_regular_file(dat)) s_vFail("cannot read", argv[2]);
  s_vStartUnit(dat.parent_path().empty() ? "." : dat.parent_path().string());
  // The history's column stores, empty: the reverse modes start from their time stamps of 0.
  T_N_HISTORY_vLinkColumnStores();
  static SONAR_SEAMS seams = {};
  seams.L_CLOCK_qwGetTimeInMillis = s_u64Held;
  seams.L_CLOCK_Sleep = s_vNoSleep;
  seams.T_NAV_bIsMyChartView = s_bNoChart;
  seams.T_NAV_bIsMyBirdsEyeView = s_bNoBirdsEye;
  seams.T_MMC_vShowStatusLayer = s_vNothing;
  seams.T_VIEW_vSetSRViewState = s_vNoView;
  SONAR_vSetSeams(&seams);
  const std::string unit = "/mnt/tool/" + dat.filename().string();
  if (!T_MMC_bOpenPlaybackFile(TRUE, unit.c_str())) {
    s_vStopUnit();
    s_vFail("no beam of the recording can be read:", argv[2]);
  }
  const PLAYBACK_MODE_TYPE m = static_cast<PLAYBACK_MODE_TYPE>(mode);
  const bool bReverse = (m >= PLAYBACK_MODE_4XREVERSE && m <= PLAYBACK_MODE_REVERSE_SLOW) || m == PLAYBACK_MODE_END_FILL;
  T_MMC_vSetFilePosition(nullptr, bReverse ? 2 : 0, m);
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), static_cast<U32>(mode), P_NORMAL);
  std::vector<U8> raw(PING_MAX_SAMPLES);
  for (long line = 0; line < max; line++) {
    U32 cpsp = 0;
    H_DATABASE_bFetchU32(FCID("CPSP"), &cpsp, nullptr, nullptr);
    if (cpsp == PLAYBACK_MODE_PAUSED_END) break;
    PING_DESCRIPTOR d{};
    d.Beam = BEAM_NONE;
    d.pu8RawSonarData = raw.data();
    S32 wait = 0;
    BOOLEAN seek = FALSE;
    const U32 r = T_MMC_u32ReadPingFromMMC(&d, &wait, m, &seek);
    if (T_N_PING_bPlaybackBeamMask(r, d.Beam)) wait = 300;
    switch (r) {
      case PLAYBACK_READ_PING:
        printf("ping beam %u index %u ms %u samples %u freq %u wait %d crc %08lx", d.Beam, d.u32PingIndex,
               d.u32TimeStampMilliSeconds, d.u32NumberOfSamples, d.u32TransmitFrequencyHertz, wait,
               crc32(0L, raw.data(), d.u32NumberOfSamples));
        // The ping's position as played (Mercator metres, longitude first), "-" for none.
        if (d.Location.bPositionValid) {
          printf(" pos %d %d", static_cast<int>(d.Location.s32LongitudeMM), static_cast<int>(d.Location.s32LatitudeMM));
        } else {
          printf(" pos -");
        }
        // A 360 ping's motor stamp: position, clockwise, steps a ping.
        if (d.u32PPIPositionInfo != 0) {
          printf(" ppi %u %u %u", d.u32PPIPositionInfo >> 16, (d.u32PPIPositionInfo >> 7) & 1u,
                 d.u32PPIPositionInfo & 0x7Fu);
        }
        printf("\n");
        break;
      case PLAYBACK_READ_BLANK: printf("blank beam %u wait %d\n", d.Beam, wait); break;
      case PLAYBACK_READ_BEAM_END: printf("end beam %u\n", d.Beam); break;
      default: printf("none wait %d\n", wait); break;
    }
  }
  T_MMC_bOpenPlaybackFile(FALSE, nullptr);
  s_vStopUnit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return s_iUsage();
  if (strcmp(argv[1], "record") == 0) return s_iRecord(argc, argv);
  if (strcmp(argv[1], "info") == 0) return s_iInfo(argc, argv);
  if (strcmp(argv[1], "play") == 0) return s_iPlay(argc, argv);
  return s_iUsage();
}
