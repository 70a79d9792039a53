// make_radarsim SCENE DIR: writes the radar simulation's recordings from a scene description
// (assets/radar/sim.scene): "RadarRecording", one turn of the pulse scanner (256 records of
// 4 spokes of 512 4-bit samples, 1,024 spokes a turn, the range at sample 240), and "ChirpRadarRecording", one turn of
// the CHIRP scanner (250 spokes of 256 8-bit samples, run-length coded). The records are the
// radar data task's recording records, written field by field.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "radar/radar_msgs.h"
#include "radar_scene.h"
#include "radar/u_radar.h"

namespace {

using namespace radar_scene;
constexpr double kPi = 3.14159265358979323846;

void Put32(U8* p, U32 v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<U8>(v >> (8 * k));
}

bool WritePulse(const Scene& s, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // The selected range lies at sample 240 of 512, where the radar pane puts its outer ring.
  for (U32 rec = 0; rec < 256; ++rec) {
    U8 record[RADAR_DATA_RECORD_SIZE] = {};
    Put32(record + 20, 4);
    Put32(record + 24, rec * 4);
    Put32(record + 28, 1068);
    Put32(record + 32, 1024);
    Put32(record + 36, 4);
    Put32(record + 40, s.rangeIdx);
    Put32(record + 44, s.gain);
    U8* frame = record + 48;
    frame[0] = '{';
    frame[37] = 4;
    frame[38] = 0x00;
    frame[39] = 0x02;  // 512 samples
    frame[40] = 0x00;
    frame[41] = 0x04;  // 1024 spokes
    frame[42] = static_cast<U8>(rec * 4);
    frame[43] = static_cast<U8>((rec * 4) >> 8);
    for (U32 j = 0; j < 4; ++j) PulseSpoke(s, rec * 4 + j, frame + 44 + j * 256);
    if (fwrite("CRDR", 1, 4, f) != 4 || fwrite(record, 1, sizeof record, f) != sizeof record) {
      fclose(f);
      return false;
    }
  }
  return fclose(f) == 0;
}

bool WriteChirp(const Scene& s, const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const float range = s_RadarRangeInNMTable[s.rangeIdx];
  U32 chirpIdx = 0;
  for (U32 i = 0; i < RADAR_CHIRP_RANGE_COUNT; ++i)
    if (s_RadarRangeInNMTable_Chirp[i] <= range) chirpIdx = i;
  const double chirpRange = s_RadarRangeInNMTable_Chirp[chirpIdx];
  constexpr U32 kSamplesForRange = 200;
  const double cell = chirpRange / kSamplesForRange;
  for (U32 spoke = 0; spoke < 250; ++spoke) {
    U8 samples[256];
    radar_scene::ChirpSpoke(s, spoke, cell, samples);
    const std::vector<U8> code = radar_scene::ChirpRunLength(samples, 256);
    MSG_RADAR_DATA_CHIRP msg = {};
    msg.u32SweepPosition = spoke;
    msg.u32DataLen = static_cast<U32>(code.size());
    msg.u32SweepsPerRevolution = 250;
    msg.u32SweepsPerPacket = 1;
    msg.u32RangeIdx = chirpIdx;
    msg.u32Gain = s.gain;
    msg.u32SamplesPerSweep = 256;
    msg.u8BitsPerSample = 8;
    msg.u32SamplesForRange = kSamplesForRange;
    msg.u8CompressionFormat = 1;
    std::memcpy(msg.u8Data, code.data(), code.size());
    U8 record[RADAR_DATA_CHIRP_RECORD_SIZE];
    RADAR_MSGS_vWriteRadarDataChirp(&msg, record);
    const U32 len = msg.u32DataLen + RADAR_CHIRP_FIELDS_SIZE;
    U8 lenBytes[4];
    Put32(lenBytes, len);
    if (fwrite("CRDR", 1, 4, f) != 4 || fwrite(lenBytes, 1, 4, f) != 4 || fwrite(record, 1, len, f) != len) {
      fclose(f);
      return false;
    }
  }
  return fclose(f) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    fprintf(stderr, "usage: make_radarsim SCENE DIR\n");
    return 2;
  }
  Scene scene;
  if (!ReadScene(argv[1], &scene)) return 1;
  const std::string dir = argv[2];
  if (!WritePulse(scene, dir + "/RadarRecording") || !WriteChirp(scene, dir + "/ChirpRadarRecording")) {
    fprintf(stderr, "make_radarsim: cannot write into %s\n", argv[2]);
    return 1;
  }
  printf("make_radarsim: RadarRecording (256 records, range index %u, gain %u) and ChirpRadarRecording "
         "(250 spokes) in %s\n",
         scene.rangeIdx, scene.gain, argv[2]);
  return 0;
}
