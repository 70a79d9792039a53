/*
 * Builds starting inputs for two fuzz targets in memory, one set of profile texts and one of event
 * buffers. The profile texts share one template and differ in the last line, the version or the
 * length; the event buffers are little-endian records joined end to end behind a watch descriptor
 * byte of 1, the same descriptor the records carry.
 */
#include "support/card_fuzz_seeds.h"

#include <cstdio>
#include <string>

namespace {

// p4 is appended exactly as given, so the caller decides its key and whether the text ends with a
// line end.
std::string s_profile(const char* p4, const char* version) {
  std::string text = "Profile:Ver.1.010\r\n";
  text += std::string("Ver.") + version + ";Dat.Jan 21 2019;Rev.---;Spd.800Mhz\r\n";
  const char* ids[] = {"SEDB", "SEDU", "SEIB", "SEIU", "SENB", "SENU", "SETB", "SLNG", "SLNS", "SMDL", "SIMT", "WVER", "RVER", "TVER"};
  for (const char* id : ids) text += std::string(id) + ";0x00000003\r\n";
  text += "P1;Owner\r\nP2;\r\nP3;Lake\r\n";
  text += p4;
  return text;
}

// Shifts put the low byte first whatever the host's byte order: 0x100 becomes 00 01 00 00.
std::string s_le32(unsigned value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; i++) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

std::string TEST_InotifyEvent(int wd, unsigned mask, const std::string& name, unsigned len) {
  std::string event = s_le32(static_cast<unsigned>(wd)) + s_le32(mask) + s_le32(0) + s_le32(len);
  // The name padded with zero bytes up to len; a len beyond 4096 describes bytes that are not
  // there (a broken event), so nothing is added for it.
  std::string padded = name;
  // resize also cuts: a name longer than len loses its tail, and len 0 leaves just the 16 header
  // bytes.
  if (len <= 4096) padded.resize(len, '\0');
  return event + padded;
}

std::vector<FuzzSeed> TEST_ProfileParseSeeds(void) {
  std::string valid = s_profile("P4;Call 555\r\n", "1.900");
  // The valid text is 340 bytes, so 260 spaces bring it to 600 and 172 letters to 512. It must
  // stay under 512, or the unsigned subtraction wraps.
  return {
      {"valid", valid},
      {"no-last-line-end", s_profile("P4;Call 555", "1.900")},
      {"p5", s_profile("P5;x\r\n", "1.900")},
      {"long-version", s_profile("P4;\r\n", std::string(41, 'v').c_str())},
      {"oversized", valid + std::string(600 - valid.size(), ' ')},
      {"exactly-512", valid + std::string(512 - valid.size(), 'z')},
      {"empty-line", "Profile:Ver.1.010\r\n\r\n"},
  };
}

std::vector<FuzzSeed> TEST_SdEventSeeds(void) {
  const char wd = 1;
  return {
      {"insert", std::string(1, wd) + TEST_InotifyEvent(1, 0x100, "mmcblk0", 16) + TEST_InotifyEvent(1, 0x100, "mmcblk0p1", 16)},
      {"remove-slot1", std::string(1, wd) + TEST_InotifyEvent(1, 0x200, "mmcblk2p1", 16) + TEST_InotifyEvent(1, 0x200, "mmcblk2", 16)},
      {"ignored-names", std::string(1, wd) + TEST_InotifyEvent(1, 0x100, "mmcblk3", 16) + TEST_InotifyEvent(1, 0x100, "ttyS0", 16)},
      {"empty-name", std::string(1, wd) + TEST_InotifyEvent(1, 0x100, "", 0)},
      {"name-past-end", std::string(1, wd) + TEST_InotifyEvent(1, 0x100, "mmcblk0", 16).substr(0, 20)},
      {"len-past-end", std::string(1, wd) + TEST_InotifyEvent(1, 0x100, "mmcblk0", 8) .substr(0, 16) + s_le32(0xFFFFFFF0)},
  };
}
