// PNG, BMP and thumbnail fixtures for the snapshot and picture tests: libpng as an independent
// decoder and as the encoder of PNGs with chosen row filters, chunk surgery, and the card
// records (thumbnail and recording headers) written byte by byte from their layouts.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// An 8-bit RGB (colorType 2) or RGBA (6) picture as libpng writes it with one filter for
// every row (PNG_FILTER_NONE, _SUB, _UP, _AVG, _PAETH as libpng numbers them: 0x08, 0x10, 0x20,
// 0x40, 0x80) and IDAT chunks of at most idatBytes.
std::string TEST_PngEncode(const std::vector<uint8_t>& pixels, int width, int height, int colorType, int filterFlag,
                           size_t idatBytes = 8192);
// libpng's decoding into 8-bit RGB rows (top first); false when libpng refuses the file.
bool TEST_PngDecode(const std::string& bytes, int* width, int* height, std::vector<uint8_t>* rgb);

// The chunks of a PNG after its signature as (type, data); and a PNG made of chunks (CRCs
// computed).
std::vector<std::pair<std::string, std::string>> TEST_PngChunks(const std::string& bytes);
std::string TEST_PngAssemble(const std::vector<std::pair<std::string, std::string>>& chunks);

// RGB bytes of a 1024 x 600 test picture (top row first) that uses every value of each
// channel's kept bits.
std::vector<uint8_t> TEST_PictureRgb(int width = 1024, int height = 600);
// The RGB565 value of an RGB triplet.
uint16_t TEST_Rgb565(uint8_t r, uint8_t g, uint8_t b);

// A 24-bit BMP of the picture: 54-byte header, rows bottom first, padded to 4 bytes.
std::string TEST_BmpBytes(const std::vector<uint8_t>& rgb, int width, int height);

// The 32-byte snapshot thumbnail header and the 64-byte recording header, big-endian.
struct TestWaypoint {
  uint8_t status = 0, icon = 0;
  uint16_t depth = 0;
  uint32_t time = 0;
  int32_t x = 0, y = 0;
  std::string name;
};
std::string TEST_ThumbnailHeaderBytes(bool waypointValid, const TestWaypoint& waypoint);
// The header followed by `pixels` big-endian pixels of value first, first + 1, ...
std::string TEST_ThumbnailFileBytes(bool waypointValid, const TestWaypoint& waypoint, size_t pixels = 38400,
                                    uint16_t first = 0);
struct TestRecording {
  bool waypointValid = false;
  TestWaypoint waypoint;
  uint32_t pings = 0, totalMs = 0, pingBytes = 0, firstPeriodMs = 0, beamMask = 0;
};
std::string TEST_RecordingHeaderBytes(const TestRecording& recording);
