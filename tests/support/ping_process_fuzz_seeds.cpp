/*
 * Builds four byte strings, each a run of pings laid end to end, a ping being a 28-byte header,
 * for simulated pings a list of fish, and 500 sample bytes. Multi-byte fields go in low byte first
 * whatever the host. One seed moves a fish echo from ping to ping, one bends header values out of
 * shape, one adds fish lists, and one walks through values of the header's last byte. Nothing is
 * kept between calls.
 */
#include "support/ping_process_fuzz_seeds.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/types.h"

namespace {

void put32(std::string& b, U32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putFloat(std::string& b, float f) {
  // Copying the bits lets NaN and huge values reach the header unaltered.
  U32 bits = 0;
  memcpy(&bits, &f, 4);
  put32(b, bits);
}

// The 28-byte header of one ping.
std::string header(U8 beam, U8 sensitivity, U8 water, bool simulated, U8 fishCount, U8 flags, U32 period, U32 count,
                   float depth, float offset, U8 setPoint) {
  std::string b;
  b.push_back(static_cast<char>(beam));
  b.push_back(10);  // transmit cycles
  b.push_back(5);   // peak noise
  b.push_back(static_cast<char>(sensitivity));
  b.push_back(static_cast<char>(water));
  b.push_back(simulated ? 1 : 0);
  b.push_back(static_cast<char>(fishCount));
  b.push_back(static_cast<char>(flags));
  put32(b, period);
  put32(b, count);
  putFloat(b, depth);
  putFloat(b, offset);
  b.push_back(63);  // 1463 m/s
  b.push_back(0);
  b.push_back(static_cast<char>(setPoint));
  b.push_back(0);
  return b;
}

// 500 samples: clutter, a fish echo at `fish`, a bottom from sample 395.
std::string samples(U32 fish) {
  // Three bytes are written from `fish` on, so it must not exceed 497.
  std::string s(500, '\0');
  for (int k = 0; k < 20; k++) s[k] = static_cast<char>(200);
  for (int k = 395; k < 500; k++) s[k] = static_cast<char>(250);
  s[fish] = 40;
  s[fish + 1] = static_cast<char>(150);
  s[fish + 2] = 40;
  return s;
}

}  // namespace

std::vector<FuzzSeed> TEST_PingProcessSeeds(void) {
  // Sample 400 at 26 us a sample and 1463 m/s, halved for the way back, is about 7.61 m, just
  // inside the bottom that starts at sample 395.
  const float depth400 = static_cast<float>(400 * 26 * 1463.0 / 2000000.0);
  std::string track;
  for (U32 k = 0; k < 8; k++)
    track += header(1, 5, 1, false, 0, 0, 26, 500, depth400, 0.0f, 20) + samples(200 + 2 * k);

  std::string hostile;
  hostile += header(200, 255, 7, false, 0, 0, 26, 500, 1000.0f, 0.0f, 0) + samples(200);
  hostile += header(1, 11, 1, false, 0, 0, 0, 500, depth400, 1.0f, 0) + samples(200);
  hostile += header(1, 5, 1, false, 0, 0, 26, 71001, depth400, -1.0f, 0) + samples(200);
  hostile += header(1, 5, 1, false, 0, 6, 26, 500, 1e30f, 1e30f, 255) + samples(200);
  hostile += header(0, 5, 0, false, 0, 1, 26, 500, NAN, NAN, 255) + samples(200);
  hostile += header(4, 5, 2, false, 0, 3, 26, 500, -5.0f, -1e30f, 10) + samples(200);

  std::string simulated;
  for (U32 k = 0; k < 4; k++) {
    simulated += header(1, 5, 1, true, 200, 0, 26, 500, depth400, k == 0 ? 1.0f : -1.0f, 40);
    for (U32 f = 0; f < 6; f++) {
      // Five entries lie at 100 to 300; the sixth is 16 below the 32-bit wrap, so small additions
      // to it overflow.
      put32(simulated, f == 5 ? 0xFFFFFFF0u : 100 + 50 * f);
      simulated.push_back(static_cast<char>(f % 3));
      simulated.push_back(static_cast<char>(150));
      simulated.push_back(static_cast<char>(f == 4 ? 9 : 1));
      simulated.push_back(0);
    }
    simulated += samples(200);
  }
  // The road byte (the header's last): a network ping, the local sonar off, each transducer
  // choice, noise filter 75, the 2D TVG display off, the playback state.
  std::string road;
  for (U32 k = 0; k < 8; k++) {
    std::string h = header(static_cast<U8>(k % 5), 5, k % 3, k == 5, 0, static_cast<U8>(k), 26, 500, depth400,
                           k % 2 ? 1.0f : 0.0f, 30);
    // Replaces the zero that header() wrote last. For k = 6 it is 0x18 | 0x02 | 0x60 = 0x7A, for k
    // = 7 it is 0x1C | 0x03 | 0x80 = 0x9F.
    h[27] = static_cast<char>((k << 2) | (k & 3) | (k == 6 ? 0x60 : 0) | (k == 7 ? 0x80 : 0));
    road += h + samples(150 + 10 * k);
  }
  return {{"track", track}, {"hostile", hostile}, {"simulated", simulated}, {"road", road}};
}
