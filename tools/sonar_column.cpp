// sonar_column: the sonar history's column path from the command line, over an identity colour
// table (entry k holds colour k), so a colour read back is the entry it came from.
//   resample N E M     N sample bytes on standard input; M lines "R <i> <value>"
//   table FLAGS SENS GAMMA CONTRAST MODE LEVEL [ID=VALUE ...]
//                      256 lines "G <amplitude> <entry>" of the rebuilt table; each ID=VALUE is
//                      written to the data store first (a four-letter VALUE as a four-character
//                      id, anything else as a number)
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

#include "board/t_mmc_snapshot.h"
#include "core/h_database.h"
#include "core/l_mbox.h"
#include "core/l_mem.h"
#include "core/l_mutex.h"
#include "core/l_queue.h"
#include "core/l_sema.h"
#include "core/l_task.h"
#include "core/l_timer.h"
#include "core/options.h"
#include "gfx/color.h"
#include "sonar/history/s_fresample.h"
#include "sonar/history/s_grayscale.h"

namespace {

int s_iUsage() {
  std::fprintf(stderr,
               "usage: sonar_column resample N E M | table FLAGS SENS GAMMA CONTRAST MODE LEVEL [ID=VALUE ...] | "
               "sheet OUT.png\n");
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return s_iUsage();
  if (std::strcmp(argv[1], "resample") == 0) return s_iResample(argc, argv);
  if (std::strcmp(argv[1], "table") == 0) return s_iTable(argc, argv);
  if (std::strcmp(argv[1], "sheet") == 0) return s_iSheet(argc, argv);
  return s_iUsage();
}
