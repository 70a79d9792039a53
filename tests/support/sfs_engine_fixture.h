// A board with a clean fishing-area cache and card folder, for the search engine's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/sfs_lake_card.h"

// The card folder's unit path ("/usr/tolvin/qbtest") and its host path.
extern const char* const SFS_TEST_CARD;
std::string SFS_TEST_HostPath(const std::string& unitPath);
// A settable millisecond clock for the engine.
extern U32 g_u32SfsTestMillis;

class SfsEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes the lake's folder onto the test card.
  void writeLake(const SFSCARD_LAKE& lake);
  // A small bowl lake in folder `folder`, its deepest cell maxDepthFeet deep.
  static SFSCARD_LAKE bowl(const std::string& folder, int width = 40, int height = 30, int maxDepthFeet = 40);
  bool load(const SFSCARD_LAKE& lake);
};
