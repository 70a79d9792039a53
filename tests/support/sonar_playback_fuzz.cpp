// The input layout and seeds of fuzz_sonar_playback.
#include "support/sonar_playback_fuzz.h"

#include "support/sonar_recordings.h"

namespace {

std::string s_le32(uint32_t v) {
  std::string s(4, '\0');
  for (int k = 0; k < 4; k++) s[k] = static_cast<char>(v >> (8 * k));
  return s;
}

// Takes a length-prefixed chunk; false when no length is left.
bool s_bChunk(const uint8_t* data, size_t size, size_t* at, std::string* out) {
  // The cursor never passes size, so this subtraction cannot wrap. With fewer than four bytes
  // left, neither the cursor nor the output changes.
  if (size - *at < 4) return false;
  uint32_t n = 0;
  for (int k = 0; k < 4; k++) n |= static_cast<uint32_t>(data[*at + k]) << (8 * k);
  *at += 4;
  // An announced length past the end is cut to what remains: 100 with 10 bytes left takes 10, and
  // the cursor lands on size.
  const size_t take = n < size - *at ? n : size - *at;
  out->assign(reinterpret_cast<const char*>(data + *at), take);
  *at += take;
  return true;
}

std::string s_header(uint32_t pings, uint32_t mask) {
  std::string h(64, '\0');
  h[0] = static_cast<char>(0xC1);
  // Each replacement puts in as many bytes as it takes out, so the header stays 64 bytes and the
  // later offsets hold.
  const std::string name = "R00001.SON";
  h.replace(32, name.size(), name);
  h.replace(44, 4, TEST_Be32(pings));
  h.replace(60, 4, TEST_Be32(mask));
  return h;
}

SonarPlaybackFuzzBeam s_beam(unsigned beam, uint8_t transducer, std::vector<uint32_t> times, uint32_t samples) {
  TestBeamFiles f;
  uint32_t n = 0;
  for (uint32_t t : times) {
    TestRecord r;
    r.ms = t;
    r.number = n++;
    r.beam = static_cast<uint8_t>(beam);
    r.transducer = transducer;
    r.samples = samples;
    // The fill byte tells the beams apart in the decoded samples: beam 1 is filled with 0x41, beam
    // 3 with 0x43.
    r.data = std::string(samples, static_cast<char>(0x40 + beam));
    r.heading = 0x000104D2;
    r.speed = 0x00010032;
    f.add(r);
  }
  return {beam, f.son, f.idx};
}

}  // namespace

SonarPlaybackFuzzInput SONAR_PLAYBACK_FUZZ_Decode(const uint8_t* data, size_t size) {
  SonarPlaybackFuzzInput in;
  size_t at = 0;
  if (!s_bChunk(data, size, &at, &in.dat)) return in;
  while (at < size && in.beams.size() < 2) {
    SonarPlaybackFuzzBeam b;
    b.beam = data[at++] % 5;
    // A beam whose data length is missing is dropped, while one whose index length is missing is
    // still kept, with an empty index.
    if (!s_bChunk(data, size, &at, &b.son)) break;
    s_bChunk(data, size, &at, &b.idx);
    in.beams.push_back(b);
  }
  return in;
}

// Decode gives the same input back only for at most two beams with numbers below 5, since it stops
// after two and reduces the number modulo 5.
std::string SONAR_PLAYBACK_FUZZ_Encode(const SonarPlaybackFuzzInput& input) {
  std::string s = s_le32(static_cast<uint32_t>(input.dat.size())) + input.dat;
  for (const SonarPlaybackFuzzBeam& b : input.beams) {
    s.push_back(static_cast<char>(b.beam));
    s += s_le32(static_cast<uint32_t>(b.son.size())) + b.son;
    s += s_le32(static_cast<uint32_t>(b.idx.size())) + b.idx;
  }
  return s;
}

std::vector<FuzzSeed> SONAR_PLAYBACK_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  SonarPlaybackFuzzInput one;
  one.dat = s_header(8, 0x22000002);
  one.beams.push_back(s_beam(1, 26, {0, 40, 80, 120, 160, 200, 240, 280}, 64));
  seeds.push_back({"one-beam", SONAR_PLAYBACK_FUZZ_Encode(one)});

  SonarPlaybackFuzzInput two;
  // The count is the sum over both beams, 5 + 4 records, and the low mask bits name them: 0x0A has
  // bits 1 and 3 set.
  two.dat = s_header(9, 0x2200000A);
  two.beams.push_back(s_beam(1, 15, {0, 100, 200, 300, 400}, 48));
  two.beams.push_back(s_beam(3, 15, {30, 130, 230, 330}, 32));
  seeds.push_back({"two-beams-imaging", SONAR_PLAYBACK_FUZZ_Encode(two)});

  SonarPlaybackFuzzInput odd;
  odd.dat = s_header(3, 0x22000001);
  TestBeamFiles f;
  TestRecord tags;
  tags.beam = 0;
  tags.extraTags = std::string("\xBF\x01\x02\x03\x04\xFE\x01\x02\x03\x04\x05\x06\x07\x08", 14);
  f.add(tags);
  TestRecord big;
  big.beam = 0;
  big.ms = 40;
  // The record announces 80000 samples but carries 100 bytes, so a reader that trusts the count
  // runs past the end of the data.
  big.samples = 80000;
  big.data = std::string(100, '\x11');
  f.add(big);
  // This index entry has no record behind it; with the two real ones it brings the index to the
  // three pings given in the header.
  f.idx += TEST_Be32(80) + TEST_Be32(0x00FFFFFF);
  odd.beams.push_back({0, f.son, f.idx});
  seeds.push_back({"odd-records", SONAR_PLAYBACK_FUZZ_Encode(odd)});
  return seeds;
}
