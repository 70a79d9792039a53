// The trolling-motor link task started for a test: a fresh store on the test's board folder, the
// unit conversions, the link's recording doubles of its neighbours (its own functions, the
// simulator's among them, are the real ones), "IDTM" and "SINE" set, the task started and its
// mailbox drained. A fixture puts in the neighbours it needs otherwise (Seams) and what must come
// before the start (BeforeStart).
#pragma once

#include <gtest/gtest.h>

#include "accessories/accessories_seams.h"
#include "base/types.h"

class VectroTaskTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Neighbours of the test's own (or the real ones) in place of the doubles.
  virtual void Seams(ACCESSORIES_SEAMS& s) { (void)s; }
  // After the doubles and seams are in, before the task starts.
  virtual void BeforeStart() {}

  // Every message posted to the link task handled.
  static void Drain();
  static void SetU32(const char (&id)[5], U32 v);
  // An item's value (0xDEADBEEF, NaN: not there).
  static U32 U(const char (&id)[5]);
  static float F(const char (&id)[5]);
};
