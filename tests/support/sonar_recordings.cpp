// Hand-laid sonar recordings for the playback tests.
#include "support/sonar_recordings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

std::string TEST_Be32(uint32_t v) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(v >> 24);
  s[1] = static_cast<char>(v >> 16);
  s[2] = static_cast<char>(v >> 8);
  s[3] = static_cast<char>(v);
  return s;
}

// The default fields give a head of 72 bytes: the magic, eleven five-byte tags, six two-byte tags
// and the closing 0x21. Leaving out the position shortens it by 10.
std::string TEST_RecordBytes(const TestRecord& r) {
  std::string s = TEST_Be32(r.magic);
  auto u32 = [&](int tag, uint32_t v) {
    s.push_back(static_cast<char>(tag));
    s += TEST_Be32(v);
  };
  auto u8 = [&](int tag, uint8_t v) {
    s.push_back(static_cast<char>(tag));
    s.push_back(static_cast<char>(v));
  };
  u32(0x80, r.number);
  u32(0x81, r.ms);
  if (r.withPosition) {
    u32(0x82, static_cast<uint32_t>(r.lon));
    u32(0x83, static_cast<uint32_t>(r.lat));
  }
  u32(0x84, r.heading);
  u32(0x85, r.speed);
  u32(0x86, r.ppi);
  u32(0x87, r.depth);
  u8(0x50, r.beam);
  u8(0x51, r.transducer);
  u32(0x92, r.frequency);
  u8(0x53, r.cycles);
  u8(0x54, r.power);
  u32(0x95, r.period);
  u8(0x56, r.noise);
  u8(0x57, r.peak);
  s += r.extraTags;
  // The announced count is written as given and never checked against the data, which lets a test
  // build a record that disagrees with itself.
  u32(0xA0, r.samples);
  s.push_back(0x21);
  if (!r.data.empty()) {
    s += r.data;
  } else {
    for (uint32_t k = 0; k < r.samples && k < 16; k++) s.push_back(static_cast<char>(0x10 + k));
  }
  return s;
}

void TestBeamFiles::add(const TestRecord& r) { addRaw(r.ms, TEST_RecordBytes(r)); }

void TestBeamFiles::addRaw(uint32_t ms, const std::string& bytes) {
  // The offset is the data size before the append, so the index entry must come first: after one
  // 88-byte record, the second entry points at 88.
  idx += TEST_Be32(ms) + TEST_Be32(static_cast<uint32_t>(son.size()));
  son += bytes;
}

void TEST_WriteBeam(const std::string& folder, unsigned beam, const TestBeamFiles& files) {
  std::filesystem::create_directories(folder);
  char name[32];
  std::snprintf(name, sizeof name, "/B%03u.", beam);
  // Each temporary stream closes at the end of its statement, so both files are flushed before the
  // function returns.
  std::ofstream(folder + name + "SON", std::ios::binary) << files.son;
  std::ofstream(folder + name + "IDX", std::ios::binary) << files.idx;
}
