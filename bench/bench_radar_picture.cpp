// The radar picture: the pulse build of all 1,024 rows beside its 500 ms period, the CHIRP
// build with every eighth changed beside its 250 ms, the radar pane's frame beside the view
// task's 100 ms, the picture copy beside memcpy of the same 1,638,400 bytes, and the path from a
// scanner spoke frame to the data task's queue in frames a second beside a scanner's 100.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/layer_id.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_buffers.h"
#include "radar/radar_msgs.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_draw.h"

#include "bench_check.h"

namespace {

// Times the stages that radar data passes through: spoke frame to queue, queue to picture, picture
// to a copy and to the drawn pane. The radar data module keeps its state between cases, so a case
// that feeds it starts with T_RADAR_DATA_vInit, hands in SRMC and CVEW, and only then sends
// messages. T_RADAR_DATA_vHandleTimer builds the picture from them. Cases that set CVEW hand in 0
// at the end, so that the next one does not inherit the view.
void Setup(void) {
  static bool s_bDone = false;
  if (s_bDone) return;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  H_DATABASE_vInit();
  s_bDone = true;
}

// Position p is stored low byte first: 1,020 is 0x3FC, so f[42] is 0xFC and f[43] is 0x03. Bytes
// not set here stay 0 from the vector's construction.
std::vector<U8> Frame(U32 p) {
  std::vector<U8> f(1068);
  f[0] = '{';
  f[37] = 4;
  f[39] = 2;
  f[41] = 4;
  f[42] = static_cast<U8>(p);
  f[43] = static_cast<U8>(p >> 8);
  // 29 is odd, so the products modulo 256 run through every byte value before repeating; the 1,024
  // bytes from 44 on hold each value four times.
  for (size_t i = 44; i < f.size(); ++i) f[i] = static_cast<U8>(i * 29);
  return f;
}

// Feeds one whole turn as 256 frames at positions 0, 4, ... 1,020. The variable last is passed by
// address and must live across the loop, since each call gets what the call before left in it; -1
// lies outside the positions.
void PulseTurn(void) {
  T_RADAR_DATA_vInit(FALSE);
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 6);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 160);
  static MSG_RADAR_DATA msg;
  S32 last = -1;
  for (U32 p = 0; p < 1024; p += 4) {
    const std::vector<U8> f = Frame(p);
    RADAR_MSGS_eFrameToRadarData(f.data(), 1068, &last, 3, 128, &msg);
    T_RADAR_DATA_vHandleMessage(&msg);
  }
}

void BM_PulsePictureBuild_Period500ms(benchmark::State& state) {
  Setup();
  PulseTurn();
  // No spokes arrive between iterations, so the passes work from the one turn fed above.
  for (auto _ : state) T_RADAR_DATA_vHandleTimer();
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
}
BENCHMARK(BM_PulsePictureBuild_Period500ms)->Unit(benchmark::kMillisecond);

void BM_ChirpPictureBuildEveryEighth_Period250ms(benchmark::State& state) {
  Setup();
  T_RADAR_DATA_vInit(FALSE);
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 83);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 57);
  // Static storage lets the lambda below use the message without capturing it.
  static MSG_RADAR_DATA_CHIRP msg;
  std::memset(&msg, 0, sizeof msg);
  msg.header.Cmd = CMD_ID_RADAR_DATA_CHIRP;
  msg.u32SweepsPerRevolution = 250;
  msg.u32SweepsPerPacket = 1;
  msg.u32SamplesPerSweep = 256;
  msg.u32SamplesForRange = 200;
  msg.u32DataLen = 256;
  for (U32 i = 0; i < 256; ++i) msg.u8Data[i] = static_cast<U8>(i);
  auto builds = [] {
    // Four builds, the newest spoke each time in another pair of eighths: all eight rebuilt.
    for (U32 p : {15u, 78u, 140u, 203u}) {
      msg.u32SweepPosition = p;
      T_RADAR_DATA_vHandleMessage(&msg);
      T_RADAR_DATA_vHandleTimer();
    }
  };
  builds();
  BENCH_vRequire(BENCH_nNonZero(T_RADAR_DATA_pImage()->Data.u8ChirpImageLayout, sizeof T_RADAR_DATA_pImage()->Data.u8ChirpImageLayout) > 0,
                 "the CHIRP picture holds no echo");
  // One iteration holds four builds, so a quarter of the reported time is what compares with the
  // 250 ms period.
  for (auto _ : state) builds();
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
}
BENCHMARK(BM_ChirpPictureBuildEveryEighth_Period250ms)->Unit(benchmark::kMillisecond);

void BM_DrawViewFullPane_Frame100ms(benchmark::State& state) {
  Setup();
  PulseTurn();
  T_RADAR_DATA_vHandleTimer();
  // The 6 repeats the SRMC value from PulseTurn and the 3 below repeats the argument it passes
  // with each frame; change them together.
  T_RADAR_DRAW_vSetState(9, 6);
  T_RADAR_DRAW_vSetRange(6, 3);
  // Has to follow the build above, or there would be no new picture to take over.
  T_RADAR_DRAW_bCopyPicture();
  BITMAP* page = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  WINDOW_SPECIFICATION spec = {};
  spec.currentLayer = RADAR_VIEW_PRIORITY;
  spec.drawWindow = {0, 599, 1023, 0};
  memset(page->pBuffer, 0, G_SCREEN_BYTES);
  T_RADAR_vDrawView(page, &spec);
  BENCH_vRequire(BENCH_nPixelsNot(page->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the radar view drew no pixel");
  for (auto _ : state) T_RADAR_vDrawView(page, &spec);
  // The page is made anew on each call of this case, so it is given back here.
  G_BUFFERS_vFreeBitmap(page);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
}
BENCHMARK(BM_DrawViewFullPane_Frame100ms)->Unit(benchmark::kMillisecond);

void BM_CopyRadarData(benchmark::State& state) {
  Setup();
  auto copy = std::make_unique<RADAR_IMAGE_DATA_STRUCT>();
  // make_unique zeroes the structure, and a zeroed copy could match an empty picture without being
  // written. The 0x5A fill makes the comparison prove the copy.
  std::memset(copy.get(), 0x5A, sizeof *copy);
  T_RADAR_DATA_bCopyRadarData(copy.get());
  BENCH_vRequire(BENCH_nBytesDiffer(copy.get(), T_RADAR_DATA_pImage(), sizeof *copy) == 0, "the picture was not copied");
  for (auto _ : state) {
    T_RADAR_DATA_bCopyRadarData(copy.get());
    // Makes the compiler assume the memory is read, so the writes of the copy must really happen.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyRadarData)->Unit(benchmark::kMicrosecond);

void BM_Memcpy1638400(benchmark::State& state) {
  std::vector<U8> a(1638400, 1), b(1638400);
  std::memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy1638400)->Unit(benchmark::kMicrosecond);

void BM_SpokeFrameToQueue_Scanner100PerSecond(benchmark::State& state) {
  Setup();
  T_RADAR_DATA_vInit(FALSE);
  T_RADAR_DATA_vHandleNewData(FCID("SRMC"), 6);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 160);
  static MSG_RADAR_DATA msg;
  std::vector<std::vector<U8>> frames;
  // The frames are built ahead, which keeps their construction out of the timing.
  for (U32 p = 0; p < 1024; p += 4) frames.push_back(Frame(p));
  S32 last = -1;
  size_t i = 0;
  {
    const U32 before = T_RADAR_DATA_u32QueuedLines();
    RADAR_MSGS_eFrameToRadarData(frames[0].data(), 1068, &last, 3, 128, &msg);
    T_RADAR_DATA_vHandleMessage(&msg);
    BENCH_vRequire(T_RADAR_DATA_u32QueuedLines() > before, "the spoke frame queued no line");
    // The check used up frame 0; starting again from -1 lets the timed loop begin with that same
    // frame.
    last = -1;
  }
  for (auto _ : state) {

    const std::vector<U8>& f = frames[i++ % frames.size()];
    RADAR_MSGS_eFrameToRadarData(f.data(), 1068, &last, 3, 128, &msg);
    T_RADAR_DATA_vHandleMessage(&msg);
    // No timer runs here, so the case itself has the picture generated once 1,020 lines wait. The
    // call is inside the timed loop and its cost counts in frames/s.
    if (T_RADAR_DATA_u32QueuedLines() >= 1020) T_RADAR_DATA_vGenerateRadarImageData();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  T_RADAR_DATA_vHandleNewData(FCID("CVEW"), 0);
}
BENCHMARK(BM_SpokeFrameToQueue_Scanner100PerSecond);

}  // namespace
