/*
 * Builds named byte strings that serve as starting inputs for three fuzz targets. The image
 * trailer seeds are packed by s_lines into 512 bytes, the flash script seeds are plain text with
 * mixed line endings, and the XMODEM seeds go through s_receive, which puts the receiver's
 * settings before the sender's blocks. The functions share no state, so they can be called in
 * whatever order.
 */
#include "support/software_in_seeds.h"

#include "support/xmodem_line.h"

namespace {

// Ends each line with a NUL, then brings the result to 512 bytes. "model=all" and "version=1800"
// take 10 + 13 = 23 bytes, followed by 489 zeros. Lines that add up to more than 512 bytes would
// be cut.
std::string s_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + std::string(1, '\0');
  bytes.resize(512, '\0');
  return bytes;
}

std::string s_text(const std::vector<U8>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The receiver's input: mode, buffer size (little-endian), then the sender's bytes.
std::string s_receive(bool bCallback, unsigned size, const std::vector<std::vector<U8>>& parts) {
  // The size gets two bytes, low one first: 1000 (0x3E8) becomes E8 03. A size above 65535 would
  // lose its upper bits.
  std::string input = {static_cast<char>(bCallback ? 1 : 0), static_cast<char>(size & 0xFF),
                       static_cast<char>(size >> 8)};
  for (const auto& part : parts) input += s_text(part);
  return input;
}

}  // namespace

std::vector<FuzzSeed> TEST_BinTrailerSeeds(void) {
  std::string noNul(512, 'v');
  // Replaces 13 characters by 13, so the length stays 512 and no NUL appears anywhere.
  noNul.replace(0, 13, "version=1800x");
  return {
      {"all-1800", s_lines({"model=all", "version=1800"})},
      {"two-models", s_lines({"model=tlv494", "model=all", "version=2000"})},
      {"long-value", s_lines({"model=" + std::string(100, 'm'), "version=" + std::string(80, '9')})},
      {"empty-line-first", s_lines({"", "model=all", "version=1800"})},
      {"no-equals", s_lines({"model all", "version 1800"})},
      {"no-nul", noNul},
  };
}

std::vector<FuzzSeed> TEST_MovinandInfSeeds(void) {
  std::string eleven;
  // Ten filler lines push FILE to the eleventh line of the seed that uses them.
  for (int i = 0; i < 10; i++) eleven += "REM=" + std::to_string(i) + "\n";
  return {
      {"copy", "FILE=CHARTS\r\nMETHOD=COPY\r\nSIGNATURE=MOVINAND_SIGNATURE_VELMAP\r\n"},
      {"compare-blanks", "  FILE =  a b  \nMETHOD = compare\n\n\nSIGNATURE\t=\tS\n"},
      {"image-cr-runs", "SIGNATURE=X\r\r\r\nMETHOD=Image\rFILE=new.img"},
      {"eleventh-line", eleven + "FILE=A\nMETHOD=COPY\nSIGNATURE=S\n"},
      {"over-512", "FILE=A\nMETHOD=COPY\n" + std::string(600, ' ') + "\nSIGNATURE=S\n"},
      {"profile-not-file", "PROFILE=A\nMethod=COPY\nSIGNATURE=\nFILE\n"},
  };
}

std::vector<FuzzSeed> TEST_XmodemReceiveSeeds(void) {
  const std::vector<U8> eot = {0x04}, can = {0x18};
  std::vector<U8> one = TEST_XMODEM_Pattern(128, 1), two = TEST_XMODEM_Pattern(1024, 2);
  std::vector<U8> bad = TEST_XMODEM_Block(0x02, 1, two);
  // Flips one bit inside the 1024 data bytes, past the three-byte block header, so the block
  // number still matches and the check over the data does not.
  bad[700] ^= 0x04;
  return {
      {"short-blocks", s_receive(false, 1024, {TEST_XMODEM_Block(0x01, 1, one), TEST_XMODEM_Block(0x01, 2, one), eot, eot})},
      {"long-block-callback", s_receive(true, 1024, {TEST_XMODEM_Block(0x02, 1, two), eot, eot})},
      {"repeat-after-lost-ack",
       s_receive(false, 2048, {TEST_XMODEM_Block(0x01, 1, one), TEST_XMODEM_Block(0x01, 1, one),
                               TEST_XMODEM_Block(0x01, 2, one), eot, eot})},
      {"bad-crc-then-good", s_receive(false, 2048, {bad, TEST_XMODEM_Block(0x02, 1, two), eot, eot})},
      {"overflow", s_receive(false, 1000, {TEST_XMODEM_Block(0x02, 1, two)})},
      {"cancel", s_receive(false, 128, {can, can})},
      {"eot-first", s_receive(true, 128, {eot, eot})},
  };
}
