// The library heap: set-up, costs, the limits of a request, merging and the fatal path.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lake_test.h"
#include "support/child_process.h"

namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  void TearDown() override {
    void* old = nullptr;
    ClReleaseHeap(&old);
  }
  alignas(16) U8 block_[1 << 16];
};

TEST_F(Heap, SetUpRefusesSmallBlocksAndASecondHeap) {
  EXPECT_EQ(ClSetHeap(block_, 15), 0);
  EXPECT_EQ(ClSetHeap(nullptr, 1024), 0);
  EXPECT_EQ(ClSetHeap(block_, 16), 1);
  EXPECT_EQ(ClFreeMemorySize(), 8);
  alignas(16) static U8 other[64];
  EXPECT_EQ(ClSetHeap(other, sizeof other), 0);
  void* back = nullptr;
  ClReleaseHeap(&back);
  EXPECT_EQ(back, block_);  // the first heap was kept
}

TEST_F(Heap, AMegabyteLeavesOneHeaderAndOneByteCostsTwoUnits) {
  std::vector<U8> mb(1048576);
  ASSERT_EQ(ClSetHeap(mb.data(), 1048576), 1);
  EXPECT_EQ(ClFreeMemorySize(), 1048568);
  void* p = cl_malloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ClFreeMemorySize(), 1048568 - 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
  cl_free(p);
  EXPECT_EQ(ClFreeMemorySize(), 1048568);
}

TEST_F(Heap, ARequestAboveTheWholeHeapIsNullWithoutALogLine) {
  ASSERT_EQ(ClSetHeap(block_, 4096), 1);  // 512 units
  testing::internal::CaptureStdout();
  EXPECT_EQ(cl_malloc((512 - 1) * 8 + 1), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cl_chkmalloc(4088), 1);  // 512 units: the whole heap
  EXPECT_EQ(cl_chkmalloc(4089), 0);
  EXPECT_NE(cl_malloc(4080), nullptr);  // 511 units of the 512
  EXPECT_EQ(ClFreeMemorySize(), 0);
}

TEST_F(Heap, NeighboursFreedInAnyOrderMergeIntoOneBlock) {
  ASSERT_EQ(ClSetHeap(block_, sizeof block_), 1);
  const int before = ClFreeMemorySize();
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    void* p[3] = {cl_malloc(100), cl_malloc(200), cl_malloc(300)};
    for (int i : order) cl_free(p[i]);
    EXPECT_EQ(ClFreeMemorySize(), before);
    // One block: the largest request that fits the whole free space succeeds.
    void* all = cl_trymalloc(static_cast<size_t>(before));
    ASSERT_NE(all, nullptr) << order[0] << order[1] << order[2];
    cl_free(all);
  }
}

TEST_F(Heap, TheCardFormAnswersNullWhereTheFixedFormIsFatal) {
  ASSERT_EQ(ClSetHeap(block_, 1024), 1);
  void* a = cl_malloc(500);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cl_trymalloc(600), nullptr);  // fits the heap, not the free space
  cl_free(a);
  EXPECT_NE(cl_trymalloc(600), nullptr);
}

TEST_F(Heap, ReleaseWithoutHeapStoresNull) {
  void* p = block_;
  ClReleaseHeap(&p);
  EXPECT_EQ(p, nullptr);
}

// A request that fits the heap but finds no free block ends the process with the fatal line.
TEST(HeapFatal, WrappedAroundFreeListEndsTheProcess) {
  HOSTFS_vInit();
  const ChildResult r = TEST_RunInChild([] {
    void* old = nullptr;
    ClReleaseHeap(&old);
    alignas(16) static U8 block[1024];
    ClSetHeap(block, sizeof block);
    cl_malloc(600);
    cl_malloc(600);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Index:1 "), std::string::npos) << r.out;  // the free list was dumped
  EXPECT_NE(r.out.find("error: wrapped around free list in ClMalloc at 661"), std::string::npos) << r.out;
  std::ifstream log(std::string(HOSTFS_pcBoardRoot()) + "/usr/tolvin/FATAL.LOG");
  std::stringstream ss;
  ss << log.rdbuf();
  EXPECT_NE(ss.str().find("error: wrapped around free list in ClMalloc at 661\n"), std::string::npos);
}

}  // namespace
