// Snapshots and the review view: encoding a full-frame PNG with its thumbnail (the screen
// stays frozen that long; the reference is libpng at level 1 on the same pixels and the
// 500 ms frozen-frame period), decoding a snapshot into a page (beside libpng), rebuilding a
// 500-entry thumbnail list from a card, and drawing one review frame (beside the 100 ms frame
// budget). Cards are host folders mounted through the host's slots, inside a board folder of
// the benchmark's own.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "unit/cards/t_mmc.h"
#include "unit/snapshot/t_mmc_pictures.h"
#include "unit/snapshot/t_mmc_snapshot.h"
#include "unit/snapshot/t_mmc_thumbnails.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/t_view_frame.h"
#include "unit/snapshot/t_view_review.h"

#include "bench_check.h"

namespace {

// The buffer holds 16-bit pixels two to a word: 1024 x 600 / 2 = 307,200 words, or 1,228,800
// bytes. The bitmap points into the buffer of the same object, so a copied Screen would still draw
// into the original's memory; pass it by reference.
struct Screen {
  std::vector<U32> buffer = std::vector<U32>(1024 * 600 / 2);
  BITMAP bitmap = {};
  Screen() {
    bitmap.pBuffer = buffer.data();
    bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 1024;
    bitmap.pixels_high = bitmap.pixels_high_full_screen = 600;
    // Clip limits are inclusive, so they name the last column and row (1023 and 599), while the
    // sizes around them are counts. Fields not set here stay zero from the initialiser.
    bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 1023;
    bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 599;
    bitmap.__u32PixelWidthOfBuffer = 1024;
    bitmap.__u32PixelHeightOfBuffer = 600;
  }
  U16* pixels() { return reinterpret_cast<U16*>(buffer.data()); }
};

// A chart-like screen: smooth areas, lines and some detail.
void s_vPaint(Screen& s) {
  U16* p = s.pixels();
  for (U32 r = 0; r < 600; r++)
    for (U32 x = 0; x < 1024; x++) {
      // Green peaks at 1023 / 17 = 60 and blue at 1622 / 64 = 25, so both stay inside their bits.
      // Red outgrows its five bits and the cast cuts it: row 599 gives 119, of which 23 is left,
      // so the red ramp starts again every 160 rows.
      U16 c = static_cast<U16>(((r / 5) << 11) | ((x / 17) << 5) | ((x + r) / 64));
      if ((x % 97) == 0 || (r % 61) == 0) c = 0xFFFF;
      // This comes after the white lines and overrides them. Pixel (0, 0) is first set to 0xFFFF,
      // then to 0 here. About 3 pixels in 251 get such a scattered value, which keeps the picture
      // from being all smooth runs.
      if (((x * 7 + r * 3) % 251) < 3) c = static_cast<U16>(x * r);
      p[r * 1024 + x] = c;
    }
}

// Output callback for T_MMC_bEncodePng: the context must be the std::string that collects the
// file. It adds to what is there, so each encoding needs an empty string.
BOOLEAN s_append(void* context, const U8* bytes, U32 length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), length);
  return TRUE;
}

std::string s_libpngEncode(const std::vector<U8>& rgb) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so the write struct is
  // released on this path too.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return out;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, 1024, 600, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Set before the first row so that both hold for the whole image: rows go to the compressor
  // unfiltered, at its fastest compressing level.
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // A row is 1024 * 3 = 3,072 bytes; the last one starts at 1,840,128 and ends exactly at the
  // 1,843,200 bytes the caller must supply.
  for (int y = 0; y < 600; y++) png_write_row(png, const_cast<png_bytep>(rgb.data() + y * 1024 * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A read cursor over a string it does not own; pos is the next unread byte.
struct Reader {
  const std::string* bytes;
  size_t pos;
};

// The caller sizes rgb beforehand for 600 rows of 3,072 bytes, and the PNG must be 1024 x 600 with
// three bytes a pixel, since no conversion is asked of libpng. After an error the function just
// returns, so callers judge success by the pixels.
void s_libpngDecode(const std::string& bytes, std::vector<U8>* rgb) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader = {&bytes, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    // With 100 bytes in all and pos at 96, a request for 8 gives 104 > 100. png_error does not
    // return but jumps to the setjmp above, so the copy below is never reached with too few bytes.
    if (r->pos + n > r->bytes->size()) png_error(p, "short");
    std::memcpy(data, r->bytes->data() + r->pos, n);
    r->pos += n;
  });
  png_read_info(png, info);
  for (int y = 0; y < 600; y++) png_read_row(png, rgb->data() + y * 1024 * 3, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

std::string s_cardFolder;

// Both card benchmarks call this, because a filter may run either one alone; the static flag makes
// the second call do nothing.
void s_vSetUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  // The process id keeps the folders of two simultaneous runs apart.
  const std::string base = std::filesystem::temp_directory_path() / ("tolvin-bench-snapshot-" + std::to_string(getpid()));
  s_cardFolder = base + "/card0";
  std::filesystem::create_directories(s_cardFolder + "/SNAPSHOT");
  // Set before the first HOSTFS call, so that board code reading the variable finds this run's
  // folder.
  setenv("TOLVIN_BOARD", (base + "/board").c_str(), 1);
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  MBOX_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  SD_SLOTS_bInsert(0, s_cardFolder.c_str(), nullptr);
  HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", 0, "check=r");
  T_MMC_vSetCardFlags(0, CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED);
  // 500 snapshot thumbnails, header only (what the rebuild reads), half with a stored time.
  for (int i = 1; i <= 500; i++) {
    THUMBNAIL_FILE_HEADER header = {};
    header.WaypointValid = (i % 2) != 0 ? TRUE : FALSE;
    // 7919 shares no factor with 1000, so the 500 times all differ and do not follow the file
    // names: 1 gives 919, 2 gives 838, 3 gives 757. Even entries get a time as well, but with
    // WaypointValid FALSE.
    header.Image_Waypoint.u32DateTime = static_cast<U32>(i * 7919 % 1000);
    U8 bytes[THUMBNAIL_FILE_HEADER_BYTES];
    T_MMC_vFormatThumbnailHeader(&header, bytes);
    char name[64];
    std::snprintf(name, sizeof name, "%s/SNAPSHOT/S%05d.DAT", s_cardFolder.c_str(), i);
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  COLOR_vSetStandardPalette();
}

void BM_EncodeSnapshotWithThumbnail(benchmark::State& state) {
  Screen screen;
  s_vPaint(screen);
  std::vector<U8> thumbnail(THUMBNAIL_DATA_FILE_BYTES);
  THUMBNAIL_FILE_HEADER header = {};
  size_t bytes = 0;
  {
    // One untimed run proves that there is output to measure. A PNG starts with an eight-byte
    // signature, so more than 8 bytes means something followed it.
    std::string png;
    T_MMC_bEncodePng(&screen.bitmap, s_append, &png, nullptr);
    T_MMC_vFormatThumbnail(&screen.bitmap, &header, thumbnail.data());
    BENCH_vRequire(png.size() > 8 && BENCH_nNonZero(thumbnail.data(), thumbnail.size()) > 0, "no PNG or no thumbnail was written");
  }
  for (auto _ : state) {
    std::string png;
    // 2 MiB is more than the 1,843,200 bytes of the raw RGB frame, so the string should not have
    // to regrow while it is being timed.
    png.reserve(1 << 21);
    T_MMC_bEncodePng(&screen.bitmap, s_append, &png, nullptr);
    T_MMC_vFormatThumbnail(&screen.bitmap, &header, thumbnail.data());
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.counters["frozen_period_ms"] = 500;
}
BENCHMARK(BM_EncodeSnapshotWithThumbnail)->Unit(benchmark::kMillisecond);

void BM_LibpngEncodeLevel1(benchmark::State& state) {
  Screen screen;
  s_vPaint(screen);
  std::vector<U8> rgb(1024 * 600 * 3);
  for (size_t i = 0; i < 1024 * 600; i++) {
    const U16 p = screen.pixels()[i];
    // Widens 5-6-5 pixels to bytes by shifting, leaving the low bits zero: 0xFFFF becomes 248,
    // 252, 248. This is done before the loop, so libpng is not charged for the conversion.
    rgb[3 * i] = static_cast<U8>((p >> 11) << 3);
    rgb[3 * i + 1] = static_cast<U8>(((p >> 5) & 63) << 2);
    rgb[3 * i + 2] = static_cast<U8>((p & 31) << 3);
  }
  size_t bytes = 0;
  BENCH_vRequire(s_libpngEncode(rgb).size() > 8, "libpng wrote no PNG");
  for (auto _ : state) {
    std::string png = s_libpngEncode(rgb);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LibpngEncodeLevel1)->Unit(benchmark::kMillisecond);

// Both decoding benchmarks take their input from here, so they read a PNG of the same painted
// screen.
std::string s_snapshotPng(void) {
  Screen screen;
  s_vPaint(screen);
  std::string png;
  T_MMC_bEncodePng(&screen.bitmap, s_append, &png, nullptr);
  return png;
}

void BM_DecodeSnapshotIntoPage(benchmark::State& state) {
  const std::string png = s_snapshotPng();
  Screen page;
  const PICTURE_PLACEMENT place = {0, 0, TRUE};
  // The page must be blank before the check below, so that any nonzero byte found there came from
  // the decoder.
  std::fill(page.buffer.begin(), page.buffer.end(), 0);
  BENCH_vRequire(T_MMC_eDecodePngMemory(reinterpret_cast<const U8*>(png.data()), png.size(), &page.bitmap, &place) == SUCCESS &&
                     BENCH_nNonZero(page.buffer.data(), page.buffer.size() * 4) > 0,
                 "the PNG decoded to no pixel");
  for (auto _ : state) {
    T_MMC_eDecodePngMemory(reinterpret_cast<const U8*>(png.data()), png.size(), &page.bitmap, &place);
    benchmark::DoNotOptimize(page.buffer.data());
  }
}
BENCHMARK(BM_DecodeSnapshotIntoPage)->Unit(benchmark::kMillisecond);

void BM_LibpngDecodeSnapshot(benchmark::State& state) {
  const std::string png = s_snapshotPng();
  std::vector<U8> rgb(1024 * 600 * 3);
  s_libpngDecode(png, &rgb);
  // rgb starts as zeros and s_libpngDecode returns no status, so a decode that fails before the
  // first row is caught here.
  BENCH_vRequire(BENCH_nNonZero(rgb.data(), rgb.size()) > 0, "libpng decoded no pixel");
  for (auto _ : state) {
    s_libpngDecode(png, &rgb);
    benchmark::DoNotOptimize(rgb.data());
  }
}
BENCHMARK(BM_LibpngDecodeSnapshot)->Unit(benchmark::kMillisecond);

void BM_Rebuild500EntryList(benchmark::State& state) {
  s_vSetUp();
  {
    T_MMC_vInvalidateThumbnailList();
    char name[THUMBNAIL_PATH_NAME_BYTES];
    T_MMC_eFindFirstThumbNail(name, nullptr);
    BENCH_vRequire(T_MMC_u32ThumbNailsInList() > 0, "the list holds no thumbnail");
  }
  for (auto _ : state) {
    // The list has to be dropped in every pass; otherwise the search could be answered from the
    // list already built, and no rebuild would be timed.
    T_MMC_vInvalidateThumbnailList();
    char name[THUMBNAIL_PATH_NAME_BYTES];
    benchmark::DoNotOptimize(T_MMC_eFindFirstThumbNail(name, nullptr));
  }
  // The number of entries actually found, not a fixed 500, so a short list shows in the report.
  state.counters["entries"] = static_cast<double>(T_MMC_u32ThumbNailsInList());
}
BENCHMARK(BM_Rebuild500EntryList)->Unit(benchmark::kMillisecond);

void BM_DrawReviewFrame(benchmark::State& state) {
  s_vSetUp();
  // Called after s_vSetUp, when the card and its thumbnails are in place, and outside the loop, so
  // only drawing is timed.
  T_VIEW_vSetupReviewSlots();
  Screen frame;
  T_VIEW_vDrawCaptureReviewView(&frame.bitmap, T_VIEW_pWindowSpec());
  BENCH_vRequire(BENCH_nNonZero(frame.buffer.data(), frame.buffer.size() * 4) > 0, "the review frame drew no pixel");
  for (auto _ : state) {

    T_VIEW_vDrawCaptureReviewView(&frame.bitmap, T_VIEW_pWindowSpec());
    benchmark::DoNotOptimize(frame.buffer.data());
  }
  // A constant reported beside the measured time for comparison; nothing is checked against it.
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_DrawReviewFrame)->Unit(benchmark::kMillisecond);

}  // namespace
