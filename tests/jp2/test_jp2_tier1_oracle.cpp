// The code-block decoder against files made by opj_compress without wavelet levels (-n 1) on
// the reversible path: the coefficients of every code-block of every band, decoded through the
// records of a reading, are the image's samples less the DC offset 2^(d-1) (the samples
// themselves when signed) in every code-block style, size, depth and layering; in one lossy
// layer every coefficient equals what opj_decompress reconstructs and lies within 2^(p+1) of
// its sample, p the lowest bit-plane its code-block's passes reached (but for the rare sample
// the encoder's truncation leaves undecodable); and the region-of-interest shift brings coded
// bit-planes up to bit-plane 30, beyond which a code-block is refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jp2/jp2_decompress.h"
#include "support/jp2_images.h"
#include "support/jp2_opj.h"
#include "support/jp2_rig.h"
#include "support/jp2_tier1.h"

namespace {

// The same images in one lossy layer.
std::vector<TEST_JP2_Case> LossyMatrix(void) {
  std::vector<TEST_JP2_Case> lossy;
  for (TEST_JP2_Case c : TEST_JP2_Tier1Matrix()) {
    if (c.name == "nl0-roi") continue;
    std::vector<std::string> options;
    for (size_t i = 0; i < c.options.size(); i++) {
      if (c.options[i] == "-r") {
        i++;
        continue;
      }
      options.push_back(c.options[i]);
    }
    options.insert(options.end(), {"-r", "8"});
    c.options = options;
    c.name += "-r8";
    lossy.push_back(c);
  }
  return lossy;
}

// Per component, the coefficients the code-blocks hold (0 where no code-block has passes).
struct Planes {
  std::vector<std::vector<S32>> values;
  std::vector<TEST_JP2_DecodedBlock> blocks;
};

Planes DecodeFile(const TEST_JP2_Case& c, const TEST_JP2_Image& image, const std::string& bytes) {
  Planes planes;
  TEST_JP2_Rig rig(bytes);
  EXPECT_EQ(rig.started, 0) << c.name;
  if (rig.started != 0) return planes;
  EXPECT_EQ(rig.Read(), 0) << c.name;
  planes.blocks = TEST_JP2_DecodeBlocks(rig.handle);
  for (U32 k = 0; k < image.spec.components; k++)
    planes.values.emplace_back(static_cast<size_t>(image.ComponentWidth(k)) * image.ComponentHeight(k), 0);
  for (const TEST_JP2_DecodedBlock& b : planes.blocks) {
    EXPECT_EQ(b.result, 0) << c.name << " component " << b.component << " block " << b.block;
    EXPECT_EQ(b.resolution, 0u);
    U32 w = image.ComponentWidth(b.component);
    for (U32 y = 0; y < b.height; y++) {
      for (U32 x = 0; x < b.width; x++)
        planes.values[b.component][static_cast<size_t>(b.y0 + y) * w + b.x0 + x] = b.values[y * b.width + x];
    }
  }
  return planes;
}

// The coefficient of a sample without wavelet levels: the sample less the DC offset.
S32 Expected(const TEST_JP2_Image& image, U32 component, size_t i) {
  S32 sample = image.planes[component][i];
  return image.spec.is_signed ? sample : sample - (S32{1} << (image.spec.depth - 1));
}

TEST(Jp2Tier1Oracle, LosslessCoefficientsAreTheSamples) {
  for (const TEST_JP2_Case& c : TEST_JP2_Tier1Matrix()) {
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    ASSERT_FALSE(path.empty()) << error;
    TEST_JP2_Image image = TEST_JP2_MakeImage(c.image);
    Planes planes = DecodeFile(c, image, TEST_JP2_ReadFile(path));
    ASSERT_EQ(planes.values.size(), image.spec.components) << c.name;
    EXPECT_FALSE(planes.blocks.empty()) << c.name;
    for (U32 k = 0; k < image.spec.components; k++) {
      size_t wrong = 0, first = 0;
      for (size_t i = 0; i < planes.values[k].size(); i++) {
        if (planes.values[k][i] != Expected(image, k, i) && wrong++ == 0) first = i;
      }
      EXPECT_EQ(wrong, 0u) << c.name << " component " << k << ": first at " << first << " holds "
                           << planes.values[k][first] << " for " << Expected(image, k, first);
    }
  }
}

// What opj_decompress delivers for a file without wavelet levels, per component: the
// coefficients plus the DC offset, clamped to the sample range.
std::vector<std::vector<S32>> OpjSamples(const std::string& path, U32 components, std::string* error) {
  std::string base = TEST_JP2_FixtureFolder() + "/decoded-" + std::to_string(getpid());
  std::vector<std::vector<S32>> planes;
  if (!TEST_JP2_OpjDecompress(path, base + ".pgx", {}, error)) return planes;
  for (U32 k = 0; k < components; k++) {
    TEST_JP2_Pgx pgx;
    std::string file = base + "_" + std::to_string(k) + ".pgx";
    if (TEST_JP2_ReadPgx(file, &pgx, error)) planes.push_back(pgx.samples);
    std::remove(file.c_str());
  }
  return planes;
}

S32 Clamped(const TEST_JP2_Image& image, S32 coefficient) {
  S32 half = S32{1} << (image.spec.depth - 1);
  S64 value = image.spec.is_signed ? coefficient : static_cast<S64>(coefficient) + half;
  S64 low = image.spec.is_signed ? -half : 0, high = image.spec.is_signed ? half - 1 : 2 * static_cast<S64>(half) - 1;
  return static_cast<S32>(std::clamp(value, low, high));
}

TEST(Jp2Tier1Oracle, LossyCoefficientsAgreeWithOpenJpegAndTheirLastBitPlane) {
  U32 truncated = 0;
  U64 samples = 0, beyond = 0;
  for (const TEST_JP2_Case& c : LossyMatrix()) {
    std::string error;
    std::string path = TEST_JP2_Compress(c, &error);
    ASSERT_FALSE(path.empty()) << error;
    TEST_JP2_Image image = TEST_JP2_MakeImage(c.image);
    Planes planes = DecodeFile(c, image, TEST_JP2_ReadFile(path));
    ASSERT_EQ(planes.values.size(), image.spec.components) << c.name;
    // The reference decoder reconstructs truncated code-blocks at the same mid-points.
    std::vector<std::vector<S32>> opj = OpjSamples(path, image.spec.components, &error);
    ASSERT_EQ(opj.size(), image.spec.components) << c.name << ": " << error;
    for (U32 k = 0; k < image.spec.components; k++) {
      ASSERT_EQ(opj[k].size(), planes.values[k].size()) << c.name;
      size_t wrong = 0;
      for (size_t i = 0; i < opj[k].size(); i++) wrong += opj[k][i] != Clamped(image, planes.values[k][i]);
      EXPECT_EQ(wrong, 0u) << c.name << " component " << k;
    }
    for (const TEST_JP2_DecodedBlock& b : planes.blocks) {
      S32 lowest = TEST_JP2_LowestPlane(b.first_plane, b.passes);
      ASSERT_GE(lowest, -1) << c.name;
      truncated += lowest >= 0 ? 1 : 0;
      S64 bound = S64{1} << (lowest + 1);
      U32 w = image.ComponentWidth(b.component);
      for (U32 y = 0; y < b.height; y++) {
        for (U32 x = 0; x < b.width; x++) {
          S64 error = static_cast<S64>(b.values[y * b.width + x]) -
                      Expected(image, b.component, static_cast<size_t>(b.y0 + y) * w + b.x0 + x);
          beyond += std::llabs(error) >= bound ? 1 : 0;
          samples++;
        }
      }
    }
  }
  EXPECT_GT(truncated, 20u) << "one lossy layer truncates most code-blocks";
  // Every coefficient lies within 2^(p+1) of its sample, but for the last decisions of a
  // truncated pass: opj_compress cuts a pass that is not terminated at an estimated length,
  // which now and then leaves a final decision (a sign, seen in a 4 x 4 code-block) that no
  // decoder recovers; opj_decompress decodes those samples alike (checked above).
  EXPECT_LE(beyond * 10000, samples) << beyond << " of " << samples;
}

// The main header's RGN segment with its SPrgn set to shift.
std::string WithRoiShift(std::string bytes, U8 shift) {
  size_t at = bytes.find("\xFF\x5E");
  if (at == std::string::npos) return "";
  size_t length = (static_cast<U8>(bytes[at + 2]) << 8) | static_cast<U8>(bytes[at + 3]);
  bytes[at + 2 + length - 1] = static_cast<char>(shift);
  return bytes;
}

TEST(Jp2Tier1Oracle, RoiShiftUpToBitPlane30) {
  TEST_JP2_Case c{"nl0-roi-22", TEST_JP2_ImageSpec{}, {"-n", "1", "-ROI", "c=0,U=22"}, "j2k"};
  std::string error;
  std::string path = TEST_JP2_Compress(c, &error);
  ASSERT_FALSE(path.empty()) << error;
  std::string bytes = TEST_JP2_ReadFile(path);
  TEST_JP2_Image image = TEST_JP2_MakeImage(c.image);
  struct Case {
    U8 shift;
    S32 top;
    int result;
  } cases[] = {{22, 29, 0}, {23, 30, 0}, {24, 31, JP2_ERR_CODESTREAM}};
  for (const Case& k : cases) {
    std::string edited = WithRoiShift(bytes, k.shift);
    ASSERT_FALSE(edited.empty());
    TEST_JP2_Rig rig(edited);
    ASSERT_EQ(rig.started, 0);
    ASSERT_EQ(rig.Read(), 0);
    std::vector<TEST_JP2_DecodedBlock> blocks = TEST_JP2_DecodeBlocks(rig.handle);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].first_plane, k.top);
    EXPECT_EQ(blocks[0].result, k.result) << int{k.shift};
    if (k.result != 0) continue;
    size_t wrong = 0;
    for (size_t i = 0; i < blocks[0].values.size(); i++) wrong += blocks[0].values[i] != Expected(image, 0, i);
    EXPECT_EQ(wrong, 0u) << int{k.shift};
  }
}

}  // namespace
