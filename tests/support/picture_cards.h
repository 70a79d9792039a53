// A card fixture for the snapshot, thumbnail and picture tests: the service layer, the host
// slots, writable cards mounted in slots 0 and 1 on fresh host folders, recorders of the calls
// the card task's picture code makes to the navigation task (in the unit's table), and the view
// task's snapshot and review state back at its start.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "unit/snapshot/t_mmc_thumbnails.h"
#include "base/types.h"
#include "base/g_types.h"

struct PictureCalls {
  std::atomic<int> namedMarks{0}, marks{0};
  std::string lastMarkName;  // the 12 name bytes of the last named mark
  POINT markPoint = {1234, -5678};
  BOOLEAN markValid = TRUE;
  WAYPOINT waypoint = {};
  bool waypointExists = false;
};

class PictureCards : public ::testing::Test {
 public:
  static PictureCalls* calls_;

 protected:
  void SetUp() override;
  void TearDown() override;
  // Mounts a writable card in the slot on a fresh host folder; its host path.
  std::string card(U32 slot, const std::string& name);
  // Unmounts and takes out the card of the slot.
  void eject(U32 slot);
  // The host path of a unit path on a mounted card ("/mnt/mmc0/X" -> folder + "/X").
  std::string host(U32 slot, const std::string& relative) const { return folders_[slot] + "/" + relative; }
  // A 1024 x 600 bitmap whose pixel at memory row r, column x is pixel(x, r).
  static BITMAP* screen();
  static U16 pixel(U32 x, U32 r) { return static_cast<U16>((x * 37u + r * 101u) ^ (r << 7)); }
  static bool semaPending(SEMA sema);

  std::string folders_[2];
};
