// Shared set-up of the lake-chart tests: a fresh library heap per test and card folders inside
// the test's board folder (unit paths "/cards/NAME", host paths below the board).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_library.h"
#include "support/lake_cards.h"

class LakeTest : public ::testing::Test {
 public:
  // The host folder of a unit path.
  static std::string host(const std::string& unitPath) { return std::string(HOSTFS_pcBoardRoot()) + unitPath; }
  // A fresh card root "/cards/NAME" (unit path), emptied first.
  static std::string freshCard(const std::string& name) {
    const std::string unit = "/cards/" + name;
    std::filesystem::remove_all(host(unit));
    std::filesystem::create_directories(host(unit) + "/Shoalcft");
    return unit;
  }
  static std::string folder(const std::string& unitRoot) { return unitRoot + "/Shoalcft/"; }
  static void write(const std::string& unitPath, const LakeBytes& bytes) {
    ASSERT_TRUE(LAKE_WriteFile(host(unitPath), bytes)) << unitPath;
  }
  static void writeText(const std::string& unitPath, const std::string& text) {
    write(unitPath, LakeBytes(text.begin(), text.end()));
  }

 protected:
  void SetUp() override {
    HOSTFS_vInit();
    void* old = nullptr;
    ClReleaseHeap(&old);
    heap_.assign(heapBytes(), 0);
    ASSERT_EQ(ClSetHeap(heap_.data(), static_cast<U32>(heap_.size())), 1);
  }
  void TearDown() override {
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  virtual size_t heapBytes() const { return 8u << 20; }
  std::vector<U8> heap_;
};

// A small card: one lake 20 feet deep in the middle of a square of 2 x 2 cells, grids of 8, 4
// and 2 metres per pixel, 32-pixel tiles.
inline LakeCardDesc LAKE_SmallCard(void) {
  LakeCardDesc d;
  d.zone = 17;
  d.tilePx = 32;
  const double e0 = 500000, n0 = 3000000;
  d.grids.push_back(LAKE_GridOver(1, e0, n0, e0 + 512, n0 + 512, 8, 32));
  d.grids.push_back(LAKE_GridOver(2, e0, n0, e0 + 512, n0 + 512, 4, 32));
  d.grids.push_back(LAKE_GridOver(3, e0, n0, e0 + 512, n0 + 512, 2, 32));
  d.lakes.push_back({e0 + 256, n0 + 256, 200, 20});
  return d;
}
