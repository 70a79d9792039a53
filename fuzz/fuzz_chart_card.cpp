// A card in slot 0 with one file from the input: the first byte chooses the file
// (0 VENDOR/CHARTS/DEMO.NV2, 1 VENDOR/CHARTS/DEMO.PSG beside a good DEMO.NV2, 2
// Shoalcft/ABminfo.txt beside a setup.bin with the prefix "AB"), the rest are its bytes. Each
// input types the slot, lists the charts, runs the chart set-up and chooses the chart view at
// the demonstration map's centre; when a view is chosen it runs one detailed render and one
// fast map of that map into 1350 x 768 images, with a checkpoint that stops the render after
// 10,000 calls so that a cycle in a damaged file ends. Every read of the card is bounded by its
// files; escapes are caught by the set-up, the chart choice and the renders. Then a perspective
// frame of that map, and a photo pass over photo descriptions made from the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "chart/task/t_chart.h"
#include "chart/render/t_chart_detailed.h"
#include "chart/render/t_chart_fastmap.h"
#include "chart/render/t_chart_highway.h"
#include "chart/render/t_chart_highway_land.h"
#include "chart/render/t_chart_photos.h"
#include "chart/render/t_chart_images.h"
#include "chart/task/t_chart_render.h"
#include "chart/task/t_chart_setup.h"
#include "chart/sources/u_chart_cache.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "gfx/raster/g_buffers.h"
#include "support/chart_seams_table.h"
#include "support/chart_card_seeds.h"
#include "support/chart_memory.h"
#include "support/chart_photo_fakes.h"
#include "support/chart_render.h"
#include "support/fuzz_folder.h"

namespace {

std::string s_root, s_card;
U32 s_u32Checks = 0;
U32 s_aImage[CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2];

// The render's questions between layers and at its checkpoint: no mail, and after 10,000 of
// them a pause request that is never answered, which stops the render.
constexpr U32 CHECK_LIMIT = 10000;
ERC s_ercWaiting(SEMA sema) {
  if (sema == SEMA_CHART_SLEEP && ++s_u32Checks > CHECK_LIMIT) return -5;
  return -4;
}
ERC s_ercWait(SEMA, U32) { return -1; }

// A view of the whole image at the chosen map's centre.
void s_vView(NAV_VIEW_INFO* nvi, BITMAP* bitmap, const POINT& centreRel) {
  G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, bitmap, s_aImage);
  *nvi = NAV_VIEW_INFO{};
  nvi->pBitmap = bitmap;
  gr_InitGC(&nvi->GrContext, PIXELDIM{CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT}, s_aImage);
  gr_ResetRotationContext(&nvi->RotContext);
  nvi->ptCenterRel = centreRel;
  nvi->CenterOffset = POINT{CHART_IMAGE_WIDTH / 2, CHART_IMAGE_HEIGHT / 2};
  nvi->nChartScale = 17;
}

void s_vWrite(const std::string& relative, const uint8_t* data, size_t size) {
  const std::filesystem::path p = std::filesystem::path(s_card) / relative;
  std::error_code error;
  std::filesystem::create_directories(p.parent_path(), error);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool s_bStart(void) {
  std::string patternPattern = FUZZ_sFolderRoot() + "/fuzz-chart-card-XXXXXX";
  char* pattern = patternPattern.data();
  if (mkdtemp(pattern) == nullptr) std::abort();
  s_root = pattern;
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(s_root, error);
  });
  setenv("TOLVIN_BOARD", (std::string(pattern) + "/board").c_str(), 1);
  s_card = std::string(pattern) + "/card";
  std::filesystem::create_directories(s_card);
  // The unit's log goes nowhere.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  TASK_Init();
  HOSTFS_vInit();
  H_DATABASE_vInit();
  SD_SLOTS_vStart();
  SD_SLOT_CARD options{};
  if (!SD_SLOTS_bInsert(0, s_card.c_str(), &options) ||
      HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r") != 0) {
    std::abort();
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_bSlotLeftInserted = TRUE;
  T_CHART_vInitImagePool();
  U_CHART_CACHE_vInit();
  U_CHART_CACHE_vRegisterReaderThread();
  TEST_RENDER_vSetupEngine();
  TEST_CHART_Seams().L_SEMA_GetWaitingTaskID = s_ercWaiting;
  TEST_CHART_Seams().L_SEMA_WaitTicks = s_ercWait;
  TEST_CHART_vApplySeams();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bStarted = s_bStart();
  (void)s_bStarted;
  if (size < 1) return 0;
  U_CHART_CACHE_vCloseAllChartFiles();
  std::error_code error;
  std::filesystem::remove_all(s_card + "/VENDOR", error);
  std::filesystem::remove_all(s_card + "/Shoalcft", error);
  const std::vector<U8> good = TEST_ChartDemoCardFile(FALSE);
  switch (data[0] % 3) {
    case 0:
      s_vWrite("VENDOR/CHARTS/DEMO.NV2", data + 1, size - 1);
      break;
    case 1:
      s_vWrite("VENDOR/CHARTS/DEMO.NV2", good.data(), good.size());
      s_vWrite("VENDOR/CHARTS/DEMO.PSG", data + 1, size - 1);
      break;
    default: {
      const uint8_t setup[24] = {17, 0, 0, 0, 3, 0, 0, 0, 'A', 'B'};
      s_vWrite("Shoalcft/setup.bin", setup, sizeof setup);
      s_vWrite("Shoalcft/ABminfo.txt", data + 1, size - 1);
      break;
    }
  }
  T_CHART_vEstablishChartTypesInSlots(TRUE);
  H_DATABASE_bUpdateValueBoolean(FCID("CSLR"), FALSE, P_NORMAL);
  T_CHART_vReloadCharts(0);
  MAPCONTEXT2 context{};
  T_CHART_vInitializeMapContext(&context, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  // The demonstration map's centre, or the middle of the first map the set-up found.
  POINT centre{-8930958, 2943539};
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    const MAPDIRECTORY2* dir = s_MapDirectory[i];
    if (dir == nullptr || dir->sMapHeader == nullptr || dir->iNumOfMaps <= 0) continue;
    const MAPHEADER2& h = dir->sMapHeader[0];
    centre = POINT{static_cast<S32>((S64{h.slLeftInMercatorMeters} + h.slRightInMercatorMeters) / 2),
                   static_cast<S32>((S64{h.slBottomInMercatorMeters} + h.slTopInMercatorMeters) / 2)};
    break;
  }
  POINT centreRel{};
  if (T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &centre, &context, &centreRel, 6, nullptr, nullptr, FALSE) !=
      0x80000000u) {
    return 0;
  }
  NAV_VIEW_INFO nvi;
  BITMAP bitmap{};
  s_vView(&nvi, &bitmap, centreRel);
  nvi.ptCenterMM = nvi.ptOffsetCenterMM = centre;
  RESOURCECONTEXT2* pResources = nullptr;
  T_CHART_bGetResourceContext(&pResources, context.sMapHeader.iChartDeviceId);
  s_u32Checks = 0;
  T_CHART_vLockChartDataShared();
  T_CHART_eRenderDetailedMap(&context, pResources, &nvi, CHART_TYPE_MAIN);
  MAPCONTEXT2 fast{};
  T_CHART_vInitializeMapContext(&fast, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  if (T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &centre, &fast, &centreRel, 6, nullptr, nullptr, FALSE) == 0x80000000u) {
    s_vView(&nvi, &bitmap, centreRel);
    T_CHART_eRenderFastMap(&fast, &nvi, FALSE);
  }
  // The perspective frame of the chosen map (land, land lines and navaids), turned by the input's
  // second byte.
  static MAPCONTEXT2 s_Perspective;
  T_CHART_vInitializeMapContext(&s_Perspective, 2700, 1536);
  if (T_CHART_eChooseView(CHART_FILETYPE_NV2, 16, &centre, &s_Perspective, &centreRel, 8, nullptr, nullptr, FALSE) ==
      0x80000000u) {
    static U32 s_aScreen[1024 * 600 / 2];
    NAV_VIEW_INFO h{};
    gr_InitGC(&h.GrContext, PIXELDIM{1024, 600}, s_aScreen);
    gr_ResetRotationContext(&h.RotContext);
    gr_SetRotationAngle(&h.RotContext, size > 1 ? data[1] * 360.0 / 256 : 0.0);
    h.ptCenterMM = h.ptOffsetCenterMM = centre;
    h.CenterOffset = POINT{512, 596};
    h.nChartScale = 18;
    h.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(18);
    h.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(18);
    T_CHART_eRenderPerspectiveLand(&s_Perspective, &h);
    T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_Perspective, &h, TRUE, TRUE);
  }
  T_CHART_vUnlockChartDataShared();
  // A photo pass over photo descriptions made from the input (24 bytes each, at most 12), read
  // through the image reader double, around the chosen map's view.
  std::vector<TEST_PHOTO> photos;
  for (size_t at = 1; at + 24 <= size && photos.size() < 12; at += 24) {
    auto word = [&](size_t k) {
      const uint8_t* b = data + at + 4 * k;
      return static_cast<U32>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<U32>(b[3]) << 24);
    };
    const S32 x = centre.x + static_cast<S16>(word(0)), y = centre.y + static_cast<S16>(word(1));
    photos.push_back(TEST_PHOTO{x, y, x + static_cast<S16>(word(2)), y + static_cast<S16>(word(3)), word(4) & 0xFFFF,
                                word(5) & 0xFFFF, 30, 0, "F" + std::to_string(photos.size()) + ".JPG"});
  }
  // The photo file: chart 0's in the chart cache (the card's charts closed), served from memory.
  TEST_CHART_vInstall();
  TEST_CHART_vSetFileRule([](const char*) -> BOOL { return 1; });
  TEST_CHART_vSetChart(TEST_PHOTO_nOpenPhotoFile(), TEST_PhotoFile(photos));
  TEST_PHOTO_vInstall();
  s_vView(&nvi, &bitmap, centreRel);
  nvi.ptCenterMM = nvi.ptOffsetCenterMM = centre;
  nvi.nPixelsPerMMM = T_CHART_nPixelsPerMMMOfMap(&context);
  if (context.sMapView.fRange <= 0) context.sMapView.fRange = 1.0f;
  context.sMapHeader.iChartDeviceId = 0;
  T_CHART_vDrawAerialPhotosInto(&bitmap, &context, &nvi);
  TEST_PHOTO_vUninstall();
  TEST_CHART_vUninstall();
  U_CHART_CACHE_vCloseAllChartFiles();
  return 0;
}
