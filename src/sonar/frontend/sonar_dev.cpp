#include "sonar/frontend/sonar_dev.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/log_me.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_multi_tx.h"

namespace {

constexpr U32 MAX_FISH = 6;
constexpr U32 MAX_OBJECTS = 8;
constexpr double FISH_PERIOD_M = 40.0;   // a fish is met once every 40 m of travel
constexpr double SIDE_FAN_HALF_M = 1.0;  // along-track half width of a side-looking fan
constexpr U32 AIN_INPUTS = 3;
constexpr U16 AIN_DEFAULTS[AIN_INPUTS] = {2200, 4095, 4095};
constexpr U32 US_PER_SAMPLE = 26;
constexpr U32 BOTTOM_HOLD_SAMPLES = 24;

struct FISH {
  double metres;
  U32 size;
  double across;  // m from the track, negative to port
};

// A hard object standing on the bottom beside the track.
struct OBJECT {
  double across;  // m from the track, negative to port, never 0
  double height;
  double every;   // met once every this many m of travel
  double width;   // m along the track
};

// What a receive channel looks at, from the command it was given: straight down, or out along
// a horizontal direction (a unit vector: along the track ahead, across it to starboard).
struct LOOK {
  bool down;
  double along;
  double across;
};
constexpr LOOK LOOK_DOWN = {true, 0.0, 0.0};
constexpr LOOK LOOK_PORT = {false, 0.0, -1.0};
constexpr LOOK LOOK_STARBOARD = {false, 0.0, 1.0};

struct SCENE {
  double depth = 10.0;
  U32 hardness = 128;
  double speed = 1463.0;
  U32 floor = 8;
  U32 jitter = 4;
  std::vector<FISH> fish;
  double travel = 0.0;      // m/s along a straight track
  double rampDepth = 0.0;   // the bottom's depth at the middle of each ramp
  double rampLength = 0.0;  // m of travel of one ramp (down and back); 0: a flat bottom
  std::vector<OBJECT> objects;
  bool transducerOn = false;
  U32 seed = 1;
  U16 ain[AIN_INPUTS] = {AIN_DEFAULTS[0], AIN_DEFAULTS[1], AIN_DEFAULTS[2]};
};

enum FAULT { FAULT_NONE, FAULT_TXFAIL, FAULT_SHORT, FAULT_ZERO, FAULT_GARBAGE };
const char* const FAULT_NAMES[] = {"none", "txfail", "short", "zero", "garbage"};

std::mutex s_mutex;  // everything below
SCENE s_scene;
bool s_bHaveCommand = false;
MULTI_TX s_command{};
U32 s_u32Ping = 0;
FAULT s_eFault = FAULT_NONE;
U32 s_u32FaultCount = 0;
bool s_bRealtime = true;
struct timespec s_lastReadEnd{};
U32 s_u32AinReads = 0;
double s_dTravelled = 0.0;    // m travelled up to s_u64TravelStampUs
U64 s_u64TravelStampUs = 0;   // when s_dTravelled was last brought up to date
U64 (*s_pfClockUs)(void) = nullptr;  // null: the monotonic clock
std::deque<std::vector<U8>> s_scripted;  // blocks the next reads return instead of simulated pings
U32 s_u32GarbageState = 0x2545F491;
std::atomic<bool> s_bNoSonar{false};
std::atomic<bool> s_bNoAin{false};
std::once_flag s_startOnce;
// Descriptors handed out, by device: -1 the front end, 0..2 an analogue input.
std::mutex s_fdMutex;
std::vector<std::pair<int, int>> s_fds;

void s_vLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void s_vLog(const char* format, ...) {
  char text[600];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (FILE* log = HOSTFS_fopen("/host/sonar.log", "a")) {
    fprintf(log, "%lld %s\n", static_cast<long long>(lm_gettime(nullptr)), text);
    fclose(log);
  }
}

U32 s_u32XorShift(U32 x) {
  if (x == 0) x = 0x9E3779B9u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// The noise value of one position of one ping.
U8 s_u8Noise(const SCENE& scene, U32 ping, U32 position) {
  U32 h = s_u32XorShift(scene.seed ^ (ping * 0x9E3779B9u) ^ (position * 0x85EBCA6Bu));
  h = s_u32XorShift(h);
  return static_cast<U8>(scene.floor + h % (scene.jitter + 1));
}

// Sample index of a depth in metres at the scene's speed of sound.
U32 s_u32SampleOf(const SCENE& scene, double metres) {
  double us = metres * 2000000.0 / scene.speed;
  if (us < 0) us = 0;
  if (us > 4e9) us = 4e9;
  return (static_cast<U32>(us) + 13) / US_PER_SAMPLE;
}

U64 s_u64NowUs(void) {
  if (s_pfClockUs != nullptr) return s_pfClockUs();
  struct timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<U64>(now.tv_sec) * 1000000u + static_cast<U64>(now.tv_nsec) / 1000u;
}

// The distance travelled now; the caller holds s_mutex.
double s_dDistance(void) {
  if (s_scene.travel <= 0.0) return s_dTravelled;
  U64 now = s_u64NowUs();
  U64 elapsed = now > s_u64TravelStampUs ? now - s_u64TravelStampUs : 0;
  return s_dTravelled + s_scene.travel * static_cast<double>(elapsed) / 1e6;
}

// The bottom's depth below the boat after x metres of travel: from `depth` down (or up) to
// the ramp's depth at half a ramp and back at its end, in straight slopes.
double s_dBottomDepth(const SCENE& scene, double x) {
  if (scene.rampLength <= 0.0) return scene.depth;
  double u = std::fmod(x, scene.rampLength) / scene.rampLength;
  double tri = 1.0 - std::fabs(2.0 * u - 1.0);
  return scene.depth + (scene.rampDepth - scene.depth) * tri;
}

// Along-track distance of a fish from abeam after x metres of travel, -20 to 20 m.
double s_dFishAlong(double x) { return std::fmod(x + FISH_PERIOD_M / 2, FISH_PERIOD_M) - FISH_PERIOD_M / 2; }

// An object stands at the along-track place x (boat travel plus an offset ahead) while the
// place within its period is below its width.
bool s_bObjectAbeam(const OBJECT& o, double x) {
  double u = std::fmod(x, o.every);
  if (u < 0) u += o.every;
  return u < o.width;
}

// Where a beam looking `look` meets an object's line beside the track: *pHorizontal m out,
// while the object stands there after x m of travel.
bool s_bBeamMeetsObject(const OBJECT& o, LOOK look, double x, double* pHorizontal) {
  if (o.across * look.across <= 0.0) return false;
  const double t = o.across / look.across;
  *pHorizontal = t;
  return s_bObjectAbeam(o, x + t * look.along);
}

// The look of a 360 face at a motor position: 1,600 steps a turn clockwise from the bow, so
// 400 looks to starboard and 1200 to port. Quarter turns are exact.
LOOK s_lookAtPosition(S32 position) {
  const S32 p = ((position % PPI_MOTOR_STEPS_PER_TURN) + PPI_MOTOR_STEPS_PER_TURN) % PPI_MOTOR_STEPS_PER_TURN;
  switch (p) {
    case 0: return {false, 1.0, 0.0};
    case 400: return LOOK_STARBOARD;
    case 800: return {false, -1.0, 0.0};
    case 1200: return LOOK_PORT;
    default: break;
  }
  const double angle = p * 2.0 * M_PI / PPI_MOTOR_STEPS_PER_TURN;
  return {false, std::cos(angle), std::sin(angle)};
}

// The first sample of a range, clipped to count.
U32 s_u32Clip(U32 k, U32 count) { return std::min(k, count); }

void s_vFish(U32 kc, U32 size, double scale, U32 bottomPeak, U32 count, std::vector<U8>& out) {
  U32 half = (7 + 2 * size) / 2;
  U32 peak = std::min<U32>(190 + 10 * size, bottomPeak - 1);
  if (scale < 1.0) peak = static_cast<U32>(peak * scale);
  U32 first = kc > half ? kc - half : 0;
  for (U32 k = first; k <= kc + half && k < count; k++) {
    U32 distance = k > kc ? k - kc : kc - k;
    U32 v = peak - distance * peak / (half + 1);
    out[k] = std::max(out[k], static_cast<U8>(v));
  }
}

// The echo without noise, echo samples 0 .. count - 1, as a beam looking `look` sees the scene
// after x metres of travel; every sample the largest of what falls on it.
void s_vEchoProfile(const SCENE& scene, LOOK look, double x, U32 count, std::vector<U8>& out) {
  out.assign(count, 0);
  for (U32 k = 0; k < count && k <= 25; k++) out[k] = static_cast<U8>(k < 16 ? 250 : 250 - 25 * (k - 15));
  const double depth = s_dBottomDepth(scene, x);
  U32 kb = s_u32SampleOf(scene, depth);
  U32 bottomPeak = 230 + scene.hardness * 25 / 255;
  if (look.down) {
    double ratio = 0.97 + 0.025 * scene.hardness / 255.0;
    double a = bottomPeak;
    // The echo holds its peak for the pulse and the footprint's spread, then decays.
    for (U32 k = kb; k < count && a >= scene.floor; k++) {
      out[k] = std::max(out[k], static_cast<U8>(a));
      if (k >= kb + BOTTOM_HOLD_SAMPLES) a *= ratio;
    }
  } else {
    // The swath: the bottom from its slant range outward, weakening with range. The bottom
    // scatters back far less than it reflects straight up, so a hard object beside the track
    // stands out of it.
    const double metresPerSample = US_PER_SAMPLE * scene.speed / 2e6;
    const double swathPeak = 80.0 + scene.hardness * 80.0 / 255.0;
    for (U32 k = kb; k < count; k++) {
      double r = std::max(depth, (k + 0.5) * metresPerSample);
      double v = 40.0 + (swathPeak - 40.0) * depth / r;
      out[k] = std::max(out[k], static_cast<U8>(v));
    }
    // Each object the beam meets: its shadow (nothing comes back from the bottom it hides),
    // then its own strong return from its top down to its foot.
    for (const OBJECT& o : scene.objects) {
      double a = 0;
      if (!s_bBeamMeetsObject(o, look, x, &a)) continue;
      double h = std::min(o.height, depth);
      U32 kBase = s_u32SampleOf(scene, std::sqrt(depth * depth + a * a));
      U32 kEnd = count;
      if (h < depth) {
        double hidden = a * depth / (depth - h);
        kEnd = s_u32Clip(s_u32SampleOf(scene, std::sqrt(depth * depth + hidden * hidden)), count);
      }
      for (U32 k = kBase + 1; k < kEnd; k++) out[k] = 0;
    }
    for (const OBJECT& o : scene.objects) {
      double a = 0;
      if (!s_bBeamMeetsObject(o, look, x, &a)) continue;
      double h = std::min(o.height, depth);
      U32 kTop = s_u32SampleOf(scene, std::sqrt((depth - h) * (depth - h) + a * a));
      U32 kBase = s_u32SampleOf(scene, std::sqrt(depth * depth + a * a));
      for (U32 k = kTop; k <= kBase && k < count; k++) out[k] = 250;
    }
  }
  for (const FISH& f : scene.fish) {
    double along = s_dFishAlong(x);
    if (!look.down) {
      // A sideways fan is thin across its direction and sees the fish in front of it (or under
      // the boat) within its half width.
      const double off = std::fabs(along * look.across - f.across * look.along);
      const double ahead = along * look.along + f.across * look.across;
      if (off > SIDE_FAN_HALF_M || ahead < 0.0) continue;
    }
    double range = std::sqrt(f.metres * f.metres + f.across * f.across + along * along);
    double scale = range > f.metres ? (1.0 + f.metres / range) / 2.0 : 1.0;
    s_vFish(s_u32SampleOf(scene, range), f.size, scale, bottomPeak, count, out);
  }
}

// A scene with none of the geometry lines (no travel, no ramp, no object, every fish under the
// track) is the still scene of old: every channel sees it as the down-looking beam does.
bool s_bHasGeometry(const SCENE& scene) {
  if (scene.travel > 0.0 || scene.rampLength > 0.0 || !scene.objects.empty()) return true;
  for (const FISH& f : scene.fish)
    if (f.across != 0.0) return true;
  return false;
}

// Which way each channel of a sequence looks. A sequence that drives the side-looking outputs
// (a pulse on output 2, or a pulse on output 3 while receiver 2 listens) gives channel 1 the
// port beam and channel 2 the starboard beam; every other channel looks down. A sequence whose
// side pulses drive one face alone (output 2 or output 3, never both: the 360 pod's ping) looks
// where the motor stands: channel 1 at its position, channel 2 half a turn on.
void s_vLooks(const SCENE& scene, const TX_SEQUENCE& sequence, LOOK looks[RX_CHANNELS]) {
  bool side = false;
  U8 faces = 0;
  const bool receiver2 = (sequence.bRxEnable & 0x0C) != 0x0C;
  for (const TX_PULSE& p : sequence.TxPulse) {
    if (p.u16TxFreq == 0) continue;
    if ((p.u8TxOutput & 0x02) != 0 || ((p.u8TxOutput & 0x04) != 0 && receiver2)) {
      side = true;
      faces = static_cast<U8>(faces | ((p.u8TxOutput & 0x06) == 0x06 ? 0x80 : (p.u8TxOutput & 0x06)));
    }
  }
  if (!s_bHasGeometry(scene)) side = false;
  looks[0] = LOOK_DOWN;
  looks[1] = side ? LOOK_PORT : LOOK_DOWN;
  looks[2] = side ? LOOK_STARBOARD : LOOK_DOWN;
  if (side && (faces == 0x02 || faces == 0x04)) {
    const PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
    const S32 position = m.bInitialized ? m.s32CurrentPPIPosition : PPI_MOTOR_START_POSITION;
    looks[1] = s_lookAtPosition(position);
    looks[2] = s_lookAtPosition(position + PPI_MOTOR_STEPS_PER_TURN / 2);
  }
}

bool s_bReceiverOn(U8 rxEnable, U32 channel) {
  switch (channel) {
    case 0:
      return (rxEnable & 0x02) == 0;
    case 1:
      return (rxEnable & 0x0C) != 0x0C;
    default:
      return (rxEnable & 0x10) == 0;
  }
}

void s_vSleepUntil(const struct timespec& when) {
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
  }
}

ssize_t s_sDeviceRead(int fd, void* buffer, size_t count);
ssize_t s_sDeviceWrite(int fd, const void* buffer, size_t count);

int s_iKindOf(int fd) {
  std::lock_guard<std::mutex> lock(s_fdMutex);
  for (auto& entry : s_fds) {
    if (entry.first == fd) return entry.second;
  }
  return -2;
}

int s_iOpenKind(int kind) {
  int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> lock(s_fdMutex);
  s_fds.emplace_back(fd, kind);
  return fd;
}

int s_iOpenSonar(const char*, int) {
  if (s_bNoSonar.load()) {
    errno = ENOENT;
    return -1;
  }
  int fd = s_iOpenKind(-1);
  if (fd >= 0) s_vLog("open");
  return fd;
}

int s_iOpenAin(const char* unitPath, int) {
  if (s_bNoAin.load()) {
    errno = ENOENT;
    return -1;
  }
  size_t length = strlen(unitPath);
  int input = unitPath[length - 1] - '0';
  return s_iOpenKind(input);
}

int s_iClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(s_fdMutex);
    s_fds.erase(std::remove_if(s_fds.begin(), s_fds.end(), [fd](auto& e) { return e.first == fd; }), s_fds.end());
  }
  return close(fd);
}

const HOSTFS_DEVICE s_sonarDevice = {s_iOpenSonar, s_iClose, nullptr, nullptr};
const HOSTFS_DEVICE s_ainDevice = {s_iOpenAin, s_iClose, nullptr, nullptr};
const HOSTFS_DEVICE_IO s_io = {s_sDeviceRead, s_sDeviceWrite};

ssize_t s_sDeviceRead(int fd, void* buffer, size_t count) {
  int kind = s_iKindOf(fd);
  if (kind == -1) {
    // A slow machine's pace (TOLVIN_SLOW_MS): every ping that late.
    const U32 slowMs = HOSTCTL_u32SlowMs();
    if (slowMs > 0) L_CLOCK_Sleep(slowMs);
    return SONAR_DEV_sReadPing(buffer, count);
  }
  if (kind < 0 || kind >= static_cast<int>(AIN_INPUTS)) {
    errno = EBADF;
    return -1;
  }
  if (count < sizeof(U16)) {
    errno = EINVAL;
    return -1;
  }
  U16 value;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    value = s_scene.ain[kind];
    s_u32AinReads++;
  }
  memcpy(buffer, &value, sizeof value);
  return sizeof value;
}

ssize_t s_sDeviceWrite(int fd, const void* buffer, size_t count) {
  if (s_iKindOf(fd) == -1) return SONAR_DEV_sWriteCommand(buffer, count);
  errno = EBADF;
  return -1;
}

// Number parsing of scene words: the whole word, within [lo, hi].
bool s_bU32(const char* word, U32 lo, U32 hi, U32* out) {
  if (word == nullptr || *word == '\0' || strlen(word) > 10) return false;
  U64 v = 0;
  for (const char* p = word; *p; p++) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<U64>(*p - '0');
  }
  if (v < lo || v > hi) return false;
  *out = static_cast<U32>(v);
  return true;
}

bool s_bDouble(const char* word, double lo, double hi, double* out) {
  if (word == nullptr || *word == '\0' || strlen(word) > 16) return false;
  char* end = nullptr;
  double v = strtod(word, &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

FAULT s_eFaultByName(const char* name, bool* ok) {
  *ok = true;
  for (int i = 0; i < 5; i++) {
    if (strcmp(name, FAULT_NAMES[i]) == 0) return static_cast<FAULT>(i);
  }
  *ok = false;
  return FAULT_NONE;
}

// One scene line split into words; the caller holds s_mutex.
bool s_bApply(int argc, char* argv[], bool* pbTransducerSaid) {
  if (argc == 0) return true;
  const char* w = argv[0];
  U32 a = 0, b = 0;
  double d = 0, e = 0;
  if (strcmp(w, "depth") == 0 && argc == 2 && s_bDouble(argv[1], 0.1, 2000.0, &d)) {
    s_scene.depth = d;
  } else if (strcmp(w, "hardness") == 0 && argc == 2 && s_bU32(argv[1], 0, 255, &a)) {
    s_scene.hardness = a;
  } else if (strcmp(w, "speed") == 0 && argc == 2 && s_bDouble(argv[1], 1000.0, 2000.0, &d)) {
    s_scene.speed = d;
  } else if (strcmp(w, "noise") == 0 && argc == 3 && s_bU32(argv[1], 0, 12, &a) && s_bU32(argv[2], 0, 12, &b) &&
             a + b <= 12) {
    s_scene.floor = a;
    s_scene.jitter = b;
  } else if (strcmp(w, "fish") == 0 && argc == 2 && strcmp(argv[1], "clear") == 0) {
    s_scene.fish.clear();
  } else if (strcmp(w, "fish") == 0 && (argc == 3 || argc == 4) && s_bDouble(argv[1], 0.1, 2000.0, &d) &&
             s_bU32(argv[2], 0, 4, &a) && (argc == 3 || s_bDouble(argv[3], -500.0, 500.0, &e)) &&
             s_scene.fish.size() < MAX_FISH) {
    s_scene.fish.push_back({d, a, argc == 4 ? e : 0.0});
  } else if (strcmp(w, "travel") == 0 && argc == 2 && s_bDouble(argv[1], 0.0, 10.0, &d)) {
    s_dTravelled = s_dDistance();
    s_u64TravelStampUs = s_u64NowUs();
    s_scene.travel = d;
  } else if (strcmp(w, "ramp") == 0 && argc == 3 && s_bDouble(argv[1], 0.1, 2000.0, &d) &&
             s_bDouble(argv[2], 5.0, 10000.0, &e)) {
    s_scene.rampDepth = d;
    s_scene.rampLength = e;
  } else if (strcmp(w, "object") == 0 && argc == 2 && strcmp(argv[1], "clear") == 0) {
    s_scene.objects.clear();
  } else if (strcmp(w, "object") == 0 && (argc == 4 || argc == 5)) {
    OBJECT o{0, 0, 0, 2.0};
    if (!s_bDouble(argv[1], -500.0, 500.0, &o.across) || std::fabs(o.across) < 1.0 ||
        !s_bDouble(argv[2], 0.1, 100.0, &o.height) || !s_bDouble(argv[3], 5.0, 10000.0, &o.every) ||
        (argc == 5 && !s_bDouble(argv[4], 0.5, 1000.0, &o.width)) || o.width > o.every ||
        s_scene.objects.size() >= MAX_OBJECTS) {
      return false;
    }
    s_scene.objects.push_back(o);
  } else if (strcmp(w, "transducer") == 0 && argc == 2 &&
             (strcmp(argv[1], "on") == 0 || strcmp(argv[1], "off") == 0)) {
    s_scene.transducerOn = strcmp(argv[1], "on") == 0;
    if (pbTransducerSaid != nullptr) *pbTransducerSaid = true;
  } else if (strcmp(w, "seed") == 0 && argc == 2 && s_bU32(argv[1], 0, 0xFFFFFFFFu, &a)) {
    s_scene.seed = a;
  } else if (strcmp(w, "ain") == 0 && argc == 3 && s_bU32(argv[1], 0, 2, &a) && s_bU32(argv[2], 0, 65535, &b)) {
    s_scene.ain[a] = static_cast<U16>(b);
  } else if (strcmp(w, "pace") == 0 && argc == 2 && (strcmp(argv[1], "realtime") == 0 || strcmp(argv[1], "none") == 0)) {
    s_bRealtime = strcmp(argv[1], "realtime") == 0;
  } else if (strcmp(w, "fault") == 0 && (argc == 2 || argc == 3)) {
    bool ok = false;
    FAULT f = s_eFaultByName(argv[1], &ok);
    U32 count = 1;
    if (!ok || (argc == 3 && !s_bU32(argv[2], 0, 1000000, &count))) return false;
    s_eFault = f;
    s_u32FaultCount = f == FAULT_NONE ? 0 : count;
  } else {
    return false;
  }
  return true;
}

bool s_bLine(const char* line, bool* pbTransducerSaid) {
  size_t length = strcspn(line, "\n");
  if (length > HOSTCTL_MAX_LINE) {
    log_me("host control: sonar line too long (%zu bytes), skipped", length);
    return false;
  }
  char storage[HOSTCTL_MAX_LINE + 2];
  char* argv[HOSTCTL_MAX_WORDS + 1];
  int argc = HOSTCTL_iSplitLine(line, storage, sizeof storage, argv, HOSTCTL_MAX_WORDS + 1);
  if (argc < 0) {
    log_me("host control: sonar line with too many words, skipped");
    return false;
  }
  bool ok;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    ok = s_bApply(argc, argv, pbTransducerSaid);
  }
  if (!ok) log_me("host control: sonar %.200s: unknown setting or value out of range, skipped", line);
  return ok;
}

BOOLEAN s_bVerb(int argc, char* argv[]) {
  std::string line;
  for (int i = 1; i < argc; i++) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  if (argc < 2) {
    log_me("host control: sonar needs a setting");
    return FALSE;
  }
  return s_bLine(line.c_str(), nullptr) ? TRUE : FALSE;
}

void s_vReadSettings(void) {
  const char* v = getenv("TOLVIN_NO_SONAR");
  s_bNoSonar.store(v != nullptr && strcmp(v, "1") == 0);
  v = getenv("TOLVIN_NO_AIN");
  s_bNoAin.store(v != nullptr && strcmp(v, "1") == 0);
  v = getenv("TOLVIN_SONAR_PACE");
  std::lock_guard<std::mutex> lock(s_mutex);
  s_bRealtime = !(v != nullptr && strcmp(v, "none") == 0);
}

void s_vLoadSceneFile(void) {
  const char* path = getenv("TOLVIN_SONAR_SCENE");
  if (path == nullptr || *path == '\0') return;
  SONAR_DEV_bSceneFromFile(path);
}

}  // namespace

BOOLEAN SONAR_DEV_bSceneLine(const char* line) { return (line != nullptr && s_bLine(line, nullptr)) ? TRUE : FALSE; }

BOOLEAN SONAR_DEV_bSceneFromString(const char* text) {
  if (text == nullptr) return FALSE;
  bool allGood = true;
  bool transducerSaid = false;
  const char* p = text;
  while (*p != '\0') {
    const char* end = strchr(p, '\n');
    size_t length = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
    std::string line(p, length);
    if (!s_bLine(line.c_str(), &transducerSaid)) {
      // An empty or comment-only line is no refusal.
      char storage[HOSTCTL_MAX_LINE + 2];
      char* argv[HOSTCTL_MAX_WORDS + 1];
      if (length > HOSTCTL_MAX_LINE ||
          HOSTCTL_iSplitLine(line.c_str(), storage, sizeof storage, argv, HOSTCTL_MAX_WORDS + 1) != 0) {
        allGood = false;
      }
    }
    p += length;
    if (*p == '\n') p++;
  }
  if (!transducerSaid) {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_scene.transducerOn = true;
  }
  return allGood ? TRUE : FALSE;
}

BOOLEAN SONAR_DEV_bSceneFromFile(const char* hostPath) {
  FILE* file = hostPath != nullptr ? fopen(hostPath, "r") : nullptr;  // a host file the host names
  if (file == nullptr) {
    log_me("sonar front end: cannot read the scene %.200s: %s; transducer off", hostPath != nullptr ? hostPath : "",
           strerror(errno));
    return FALSE;
  }
  // A scene is a few lines; more than 1 MiB is not one.
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < (1u << 20)) text.append(chunk, n);
  bool error = ferror(file) != 0;
  fclose(file);
  if (error || text.size() >= (1u << 20)) {
    log_me("sonar front end: cannot read the scene %.200s (read error or larger than 1 MiB); transducer off", hostPath);
    return FALSE;
  }
  return SONAR_DEV_bSceneFromString(text.c_str());
}

ssize_t SONAR_DEV_sWriteCommand(const void* buffer, size_t count) {
  if (count != MULTI_TX_WIRE_SIZE || buffer == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const U8* bytes = static_cast<const U8*>(buffer);
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    S_MULTI_TX_vDecode(bytes, &s_command);
    s_bHaveCommand = true;
  }
  char hex[2 * MULTI_TX_WIRE_SIZE + 1];
  for (U32 i = 0; i < MULTI_TX_WIRE_SIZE; i++) snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  s_vLog("cmd %s", hex);
  return static_cast<ssize_t>(count);
}

ssize_t SONAR_DEV_sReadPing(void* buffer, size_t count) {
  if (count == 0) return 0;
  if (buffer == nullptr) {
    errno = EFAULT;
    return -1;
  }
  U8* out = static_cast<U8*>(buffer);
  std::unique_lock<std::mutex> lock(s_mutex);
  if (!s_scripted.empty()) {
    std::vector<U8> block = std::move(s_scripted.front());
    s_scripted.pop_front();
    s_u32Ping++;
    size_t give = std::min(count, block.size());
    memcpy(out, block.data(), give);
    lock.unlock();
    s_vLog("read %zu %zu", count, give);
    return static_cast<ssize_t>(give);
  }
  TX_SEQUENCE sequence{};
  if (s_bHaveCommand && s_command.u8NumberOfSequences != 0) {
    U32 n = std::min<U32>(s_command.u8NumberOfSequences, MULTI_TX_SEQUENCES);
    sequence = s_command.MultiSonar[s_u32Ping % n];
  }
  U32 ping = s_u32Ping++;
  FAULT fault = FAULT_NONE;
  if (s_u32FaultCount > 0) {
    fault = s_eFault;
    if (--s_u32FaultCount == 0) s_eFault = FAULT_NONE;
  }
  U64 values = static_cast<U64>(sequence.u16NoiseSamples) + sequence.u32Samples;
  U64 made = RX_BLOCK_DATA_OFFSET + RX_CHANNELS * values;
  size_t give = static_cast<size_t>(std::min<U64>(count, made));
  if (s_bRealtime) {
    U64 waitUs = std::min<U64>(values, RX_MAX_VALUES_PER_CHANNEL) * US_PER_SAMPLE;
    struct timespec when = s_lastReadEnd;
    when.tv_sec += static_cast<time_t>(waitUs / 1000000);
    when.tv_nsec += static_cast<long>((waitUs % 1000000) * 1000);
    if (when.tv_nsec >= 1000000000L) {
      when.tv_sec++;
      when.tv_nsec -= 1000000000L;
    }
    lock.unlock();
    s_vSleepUntil(when);
    lock.lock();
  }
  sequence.bTxFail = fault == FAULT_TXFAIL ? 1 : 0;
  if (fault == FAULT_GARBAGE) {
    for (size_t i = 0; i < give; i++) {
      s_u32GarbageState = s_u32XorShift(s_u32GarbageState);
      out[i] = static_cast<U8>(s_u32GarbageState >> 11);
    }
  } else {
    U8 head[RX_BLOCK_DATA_OFFSET] = {};
    S_MULTI_TX_vEncodeSequence(&sequence, head + RX_BLOCK_SEQUENCE_OFFSET);
    memcpy(out, head, std::min<size_t>(give, RX_BLOCK_DATA_OFFSET));
    if (give > RX_BLOCK_DATA_OFFSET) {
      size_t valueBytes = give - RX_BLOCK_DATA_OFFSET;
      U32 perChannel = static_cast<U32>((valueBytes + RX_CHANNELS - 1) / RX_CHANNELS);
      U32 noise = sequence.u16NoiseSamples;
      U32 echoes = perChannel > noise ? perChannel - noise : 0;
      LOOK looks[RX_CHANNELS];
      s_vLooks(s_scene, sequence, looks);
      const double x = s_dDistance();
      std::vector<U8> profiles[RX_CHANNELS];
      bool active[RX_CHANNELS];
      for (U32 c = 0; c < RX_CHANNELS; c++) {
        active[c] = s_scene.transducerOn && s_bReceiverOn(sequence.bRxEnable, c);
        if (active[c]) s_vEchoProfile(s_scene, looks[c], x, echoes, profiles[c]);
      }
      for (size_t i = 0; i < valueBytes; i++) {
        U32 k = static_cast<U32>(i / RX_CHANNELS);
        U32 c = static_cast<U32>(i % RX_CHANNELS);
        U8 v = s_u8Noise(s_scene, ping, static_cast<U32>(i));
        if (k >= noise && active[c]) v = std::max(v, profiles[c][k - noise]);
        out[RX_BLOCK_DATA_OFFSET + i] = v;
      }
    }
  }
  ssize_t result = static_cast<ssize_t>(give);
  if (fault == FAULT_SHORT) result = static_cast<ssize_t>(std::min<size_t>(count / 2, give));
  if (fault == FAULT_ZERO) result = 0;
  clock_gettime(CLOCK_MONOTONIC, &s_lastReadEnd);
  lock.unlock();
  if (fault != FAULT_NONE) s_vLog("fault %s", FAULT_NAMES[fault]);
  s_vLog("read %zu %zd", count, result);
  return result;
}

BOOLEAN SONAR_DEV_bSetFault(const char* name, U32 count) {
  bool ok = false;
  FAULT f = s_eFaultByName(name != nullptr ? name : "", &ok);
  if (!ok) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_eFault = f;
  s_u32FaultCount = f == FAULT_NONE ? 0 : count;
  return TRUE;
}

void SONAR_DEV_vSetRealtime(BOOLEAN bRealtime) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_bRealtime = bRealtime != FALSE;
}

void SONAR_DEV_vReset(void) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_scene = SCENE{};
    s_dTravelled = 0.0;
    s_u64TravelStampUs = s_u64NowUs();
    s_bHaveCommand = false;
    s_command = MULTI_TX{};
    s_u32Ping = 0;
    s_eFault = FAULT_NONE;
    s_u32FaultCount = 0;
    s_lastReadEnd = timespec{};
    s_u32AinReads = 0;
    s_scripted.clear();
  }
  s_vReadSettings();
}

void SONAR_DEV_vPushBlock(const U8* pau8Block, size_t size) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_scripted.emplace_back(pau8Block, pau8Block + size);
}

void SONAR_DEV_vSetClock(U64 (*pfMicroseconds)(void)) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_dTravelled = s_dDistance();
  s_pfClockUs = pfMicroseconds;
  s_u64TravelStampUs = s_u64NowUs();
}

U32 SONAR_DEV_u32AinReads(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_u32AinReads;
}

U32 SONAR_DEV_u32Pings(void) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_u32Ping;
}

void SONAR_DEV_vStart(void) {
  std::call_once(s_startOnce, [] {
    s_vReadSettings();
    HOSTFS_vClaimDevice("/dev/sonar0", &s_sonarDevice);
    HOSTFS_vClaimDevice("/dev/ainput0", &s_ainDevice);
    HOSTFS_vClaimDevice("/dev/ainput1", &s_ainDevice);
    HOSTFS_vClaimDevice("/dev/ainput2", &s_ainDevice);
    HOSTFS_vSetDeviceIo(&s_sonarDevice, &s_io);
    HOSTFS_vSetDeviceIo(&s_ainDevice, &s_io);
    HOSTCTL_vRegisterVerb("sonar", s_bVerb);
    s_vLoadSceneFile();
  });
}
