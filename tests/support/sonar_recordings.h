// Sonar recordings laid out byte by byte from the card format, for the playback tests: records
// (a big-endian magic, tagged fields, the samples) and index entries, written into a recording
// folder as B%03d.SON and B%03d.IDX. Independent of the product's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One record's fields; the byte layout is the writer's (tag bytes, big-endian values).
struct TestRecord {
  uint32_t magic = 0xC0DEAB21;
  uint32_t number = 0;
  uint32_t ms = 0;
  int32_t lon = 0, lat = 0;
  uint32_t heading = 0, speed = 0, ppi = 0, depth = 0;
  uint8_t beam = 1;
  uint8_t transducer = 15;
  uint32_t frequency = 200000;
  uint8_t cycles = 10, power = 2;
  uint32_t period = 27;
  uint8_t noise = 3, peak = 4;
  uint32_t samples = 16;         // the announced count
  std::string data;              // the sample bytes (default: 16 bytes 0x10, 0x11, ...)
  std::string extraTags;         // bytes inserted before the sample-count tag
  bool withPosition = true;
};

// The 72-byte head and the samples (or, with extra tags, a longer head).
std::string TEST_RecordBytes(const TestRecord& r);
std::string TEST_Be32(uint32_t v);

// A beam's files: records back to back, one index entry {ms, offset} per record.
struct TestBeamFiles {
  std::string son, idx;
  void add(const TestRecord& r);
  void addRaw(uint32_t ms, const std::string& bytes);  // an arbitrary record
};

// Writes folder/B%03d.SON and .IDX for the beam (folder is a host path, created if needed).
void TEST_WriteBeam(const std::string& folder, unsigned beam, const TestBeamFiles& files);
