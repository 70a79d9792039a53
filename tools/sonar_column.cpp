// sonar_column: the sonar history's column path from the command line, over an identity colour
// table (entry k holds colour k), so a colour read back is the entry it came from.
//   resample N E M     N sample bytes on standard input; M lines "R <i> <value>"
//   table FLAGS SENS GAMMA CONTRAST MODE LEVEL [ID=VALUE ...]
//                      256 lines "G <amplitude> <entry>" of the rebuilt table; each ID=VALUE is
//                      written to the data store first (a four-letter VALUE as a four-character
//                      id, anything else as a number)
//   ring SAMPLES BOTTOM UPPER LOWER PINGS OUT.png
//                      PINGS pings of beam 1 (0 before sample BOTTOM, 200 from it; every 50th
//                      also 200 over BOTTOM/2 to BOTTOM/2 + 7) through the accumulator, a column
//                      store, a 600-pixel column of samples UPPER-LOWER, the 2D grey table and a
//                      1024 x 600 ring; the unrolled ring goes to OUT.png. One line
//                      "A <n> <status> <factor> <stored>" per read: read 0 before the first ping,
//                      one per ping, a last one without a new ping
//   sheet OUT.png      the four 1200 kHz dynamic tables as a picture: index across, sensitivity
//                      down, each cell's upper clip grey above its lower clip grey (side-looking
//                      left, down-looking right)
// Exit 0; bad arguments: exit 2 with one usage line on standard error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "unit/snapshot/t_mmc_snapshot.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/options.h"
#include "gfx/raster/color.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"
#include "sonar/history/t_n_history_ring.h"
#include "sonar/history/t_n_process_acc.h"

namespace {

int s_iUsage() {
  std::fprintf(stderr,
               "usage: sonar_column resample N E M | table FLAGS SENS GAMMA CONTRAST MODE LEVEL [ID=VALUE ...] | "
               "ring SAMPLES BOTTOM UPPER LOWER PINGS OUT.png | sheet OUT.png\n");
  return 2;
}

// A whole unsigned decimal number within the limit.
bool s_bNumber(const char* text, U64 limit, U64* pValue) {
  if (text == nullptr || *text == '\0') return false;
  U64 v = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<U64>(*p - '0');
    if (v > limit) return false;
  }
  *pValue = v;
  return true;
}

bool s_bFourChar(const char* text) {
  if (std::strlen(text) != 4) return false;
  for (int i = 0; i < 4; i++)
    if (!std::isalnum(static_cast<unsigned char>(text[i]))) return false;
  return !(std::isdigit(static_cast<unsigned char>(text[0])) && std::isdigit(static_cast<unsigned char>(text[1])) &&
           std::isdigit(static_cast<unsigned char>(text[2])) && std::isdigit(static_cast<unsigned char>(text[3])));
}

FOURCHARID s_Id(const char* text) {
  char id[5] = {text[0], text[1], text[2], text[3], '\0'};
  return FCID(id);
}

void s_vStartServices() {
  opt_nolog = TRUE;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  H_DATABASE_vInit();
  for (U32 k = 0; k < COLOR_TABLE_SIZE; k++) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(k);
}

int s_iResample(int argc, char** argv) {
  U64 n = 0, e = 0, m = 0;
  if (argc != 5 || !s_bNumber(argv[2], 71000, &n) || !s_bNumber(argv[3], 0xFFFFFFFFu, &e) ||
      !s_bNumber(argv[4], 1024, &m))
    return s_iUsage();
  std::vector<U8> in(n + 1);
  const size_t got = std::fread(in.data(), 1, n, stdin);
  if (got != n) {
    std::fprintf(stderr, "sonar_column: %zu of %llu sample bytes on standard input\n", got,
                 static_cast<unsigned long long>(n));
    return 2;
  }
  s_vStartServices();
  std::vector<U8> out(m + 1);
  S_FRESAMPLE_vFastResample(in.data(), static_cast<U32>(n), static_cast<U32>(e), out.data(), static_cast<U32>(m));
  for (U64 i = 0; i < m; i++) std::printf("R %llu %u\n", static_cast<unsigned long long>(i), out[i]);
  return 0;
}

int s_iTable(int argc, char** argv) {
  if (argc < 8) return s_iUsage();
  U64 v[6] = {};
  for (int i = 0; i < 6; i++)
    if (!s_bNumber(argv[2 + i], 255, &v[i])) return s_iUsage();
  struct ITEM {
    FOURCHARID id;
    U32 value;
  };
  std::vector<ITEM> items;
  for (int i = 8; i < argc; i++) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr || eq - argv[i] != 4) return s_iUsage();
    std::string name(argv[i], 4);
    if (!s_bFourChar(name.c_str())) return s_iUsage();
    U64 number = 0;
    U32 value = 0;
    if (s_bNumber(eq + 1, 0xFFFFFFFFu, &number)) {
      value = static_cast<U32>(number);
    } else if (s_bFourChar(eq + 1)) {
      value = s_Id(eq + 1);
    } else {
      return s_iUsage();
    }
    items.push_back({s_Id(name.c_str()), value});
  }
  s_vStartServices();
  for (const ITEM& item : items) H_DATABASE_bUpdateValueU32(item.id, item.value, P_NORMAL);
  static GRAYSCALE_TABLE table;
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, static_cast<U8>(v[1]), static_cast<U8>(v[2]), static_cast<U8>(v[3]),
                                        static_cast<POST_PROCESS_MODE>(v[4]), static_cast<U8>(v[5]),
                                        static_cast<U8>(v[0]));
  for (U32 a = 0; a < 256; a++) std::printf("G %u %u\n", a, table.acColor[a]);
  return 0;
}

BOOLEAN s_bSink(void* context, const U8* bytes, U32 length) {
  return std::fwrite(bytes, 1, length, static_cast<FILE*>(context)) == length ? TRUE : FALSE;
}

COLOR s_Grey(U8 v) { return static_cast<COLOR>(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3)); }

// Two grids side by side, side-looking left and down-looking right: 75 dynamic indices across,
// 31 sensitivities down, each cell 6 x 16 pixels with the upper clip's grey in its top half
// and the lower clip's grey in its bottom half, on a blue ground.
constexpr U32 SHEET_W = 1024, SHEET_H = 600, CELL_W = 6, CELL_H = 16;
constexpr U32 GRID_LEFT[2] = {41, 41 + 75 * CELL_W + 42};
constexpr U32 GRID_TOP = 52;

int s_iSheet(int argc, char** argv) {
  if (argc != 3) return s_iUsage();
  s_vStartServices();
  std::vector<U32> buffer(SHEET_W * SHEET_H / 2);
  COLOR* pixels = reinterpret_cast<COLOR*>(buffer.data());
  for (U32 i = 0; i < SHEET_W * SHEET_H; i++) pixels[i] = static_cast<COLOR>(0x001F);
  for (U32 down = 0; down < 2; down++) {
    const U8(*ue)[GRAYSCALE_DYNAMIC_TABLES] = S_GRAYSCALE_pau8DynamicTable(down ? TRUE : FALSE, TRUE);
    const U8(*le)[GRAYSCALE_DYNAMIC_TABLES] = S_GRAYSCALE_pau8DynamicTable(down ? TRUE : FALSE, FALSE);
    for (U32 s = 0; s < 31; s++) {
      for (U32 n = 0; n < GRAYSCALE_DYNAMIC_TABLES; n++) {
        for (U32 y = 0; y < CELL_H; y++) {
          const COLOR c = s_Grey(y < CELL_H / 2 ? ue[s][n] : le[s][n]);
          for (U32 x = 0; x < CELL_W; x++) {
            const U32 px = GRID_LEFT[down] + n * CELL_W + x;
            const U32 py = GRID_TOP + s * CELL_H + y;
            pixels[py * SHEET_W + px] = c;
          }
        }
      }
    }
  }
  BITMAP bitmap = {};
  bitmap.pBuffer = buffer.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = SHEET_W;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = SHEET_H;
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = SHEET_W - 1;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = SHEET_H - 1;
  bitmap.__u32PixelWidthOfBuffer = SHEET_W;
  bitmap.__u32PixelHeightOfBuffer = SHEET_H;
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "sonar_column: %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  const BOOLEAN ok = T_MMC_bEncodePng(&bitmap, s_bSink, out, nullptr);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "sonar_column: writing %s failed\n", argv[2]);
    return 1;
  }
  return 0;
}

bool s_bWritePng(const char* path, const BITMAP* bitmap) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "sonar_column: %s: %s\n", path, std::strerror(errno));
    return false;
  }
  const BOOLEAN ok = T_MMC_bEncodePng(bitmap, s_bSink, out, nullptr);
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "sonar_column: writing %s failed\n", path);
    return false;
  }
  return true;
}

// A 1024 x 600 bitmap over a buffer, y up (buffer line 0 is the top row).
void s_vShape(BITMAP* b, U32* pixels) {
  *b = BITMAP{};
  b->pBuffer = pixels;
  b->pixels_wide = b->pixels_wide_full_screen = SHEET_W;
  b->pixels_high = b->pixels_high_full_screen = SHEET_H;
  b->s32ClipRight = b->s32ClipRight_full_screen = SHEET_W - 1;
  b->s32ClipTop = b->s32ClipTop_full_screen = SHEET_H - 1;
  b->__u32PixelWidthOfBuffer = SHEET_W;
  b->__u32PixelHeightOfBuffer = SHEET_H;
}

int s_iRing(int argc, char** argv) {
  U64 samples = 0, bottom = 0, upper = 0, lower = 0, pings = 0;
  if (argc != 8 || !s_bNumber(argv[2], PING_MAX_SAMPLES, &samples) || !s_bNumber(argv[3], PING_MAX_SAMPLES, &bottom) ||
      !s_bNumber(argv[4], PING_MAX_SAMPLES, &upper) || !s_bNumber(argv[5], PING_MAX_SAMPLES, &lower) ||
      !s_bNumber(argv[6], 100000, &pings))
    return s_iUsage();
  s_vStartServices();
  vInitializeAccumulators();
  H_DATABASE_bUpdateValueU32(FCID("YTVG"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 0, P_NORMAL);
  static GRAYSCALE_TABLE table;
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 10, 20, 10, POST_PROCESS_NONE, 0, GRAYSCALE_FLAGS_2D);

  std::vector<U32> ringPixels(SHEET_W * SHEET_H / 2, 0), targetPixels(SHEET_W * SHEET_H / 2, 0);
  BITMAP ring, target;
  s_vShape(&ring, ringPixels.data());
  s_vShape(&target, targetPixels.data());
  SONAR_HISTORY history{&ring, 0, RES_HISTORY};
  std::vector<U8> slot(TSU_DATA_LENGTH);
  std::vector<U8> ping(samples);
  U8 column[HISTORY_PANE_HEIGHT];
  COLOR colors[HISTORY_PANE_HEIGHT];
  const U32 toUse = lower > upper ? static_cast<U32>(lower - upper) : 0;

  for (U64 n = 0; n <= pings + 1; n++) {
    if (n >= 1 && n <= pings) {
      for (U64 i = 0; i < samples; i++) ping[i] = i < bottom ? 0 : 200;
      if (n % 50 == 0)
        for (U64 i = bottom / 2; i <= bottom / 2 + 7 && i < samples; i++) ping[i] = 200;
      PING_DESCRIPTOR p{};
      p.Beam = BEAM_200KHZ;
      p.u32NumberOfSamples = static_cast<U32>(samples);
      p.pu8TvgdData = ping.data();
      p.pu8RawSonarData = ping.data();
      p.u32TimeStampMilliSeconds = static_cast<U32>(40 * n);
      p.u32PingIndex = static_cast<U32>(n);
      vPlaceInAccumulator(BEAM_200KHZ, &p, nullptr);
    }
    TSU_STORE_COLUMN store{};
    store.au8Data = slot.data();
    store.u32TSUDataLength = TSU_DATA_LENGTH;
    const ACCUMULATOR_STATUS status = T_N_PROCESS_eGetDataForDisplay(
        BEAM_200KHZ, &store, column, static_cast<U32>(upper), toUse, nullptr, 0, 0, nullptr, 0, 0, nullptr,
        HISTORY_PANE_HEIGHT, 0, 0, FALSE, nullptr, nullptr, 0, nullptr, 0);
    std::printf("A %llu %u %u %u\n", static_cast<unsigned long long>(n), static_cast<unsigned>(status),
                static_cast<unsigned>(store.u8SampleFactor), store.u32SamplesInStore);
    if (status != ACCUMULATOR_HAD_NEW_DATA) continue;
    S_GRAYSCALE_vCategorize(column, colors, nullptr, HISTORY_PANE_HEIGHT, &table, 0, 0);
    vDrawColumnInHistory(colors, &history, HISTORY_PANE_HEIGHT - 1, 0);
  }
  vCopyHistoryToBitmap(&target, &history, SHEET_W, SHEET_W - 1);
  return s_bWritePng(argv[7], &target) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return s_iUsage();
  if (std::strcmp(argv[1], "resample") == 0) return s_iResample(argc, argv);
  if (std::strcmp(argv[1], "table") == 0) return s_iTable(argc, argv);
  if (std::strcmp(argv[1], "sheet") == 0) return s_iSheet(argc, argv);
  if (std::strcmp(argv[1], "ring") == 0) return s_iRing(argc, argv);
  return s_iUsage();
}
