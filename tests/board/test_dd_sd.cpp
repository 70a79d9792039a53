// The SD driver on the host's slots: mounting (write-protected and partitionless cards),
// unmounting, the sysfs search, and the watcher's walk of inotify event buffers written from
// their layout. Sleeps are recorded, not slept.
#include "board/devices/dd_sd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "support/card_doubles.h"
#include "support/card_fuzz_seeds.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/thread_state.h"

namespace {

// The watcher sleeps on its own thread while a test may be reading the list, so each access to
// s_sleeps takes this mutex.
std::mutex s_sleepMutex;
std::vector<U32> s_sleeps;
void s_vRecordSleep(U32 ms) {
  std::lock_guard<std::mutex> lock(s_sleepMutex);
  s_sleeps.push_back(ms);
}

// Starts and ends each test with both slots empty and the mounts reset, since slots, mounts and
// the sleep function belong to the process and would carry over into the next test.
class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
    HOSTFS_vResetMounts();
    for (U32 slot = 0; slot < 2; slot++) {
      if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
    }
    DD_SD_vSetSleep(s_vRecordSleep);
    std::lock_guard<std::mutex> lock(s_sleepMutex);
    s_sleeps.clear();
  }
  // Mount points are released before the cards behind them go. The unmount results are ignored
  // because a test may have left either point unmounted.
  void TearDown() override {
    HOSTFS_umount("/mnt/mmc0");
    HOSTFS_umount("/mnt/mmc1");
    for (U32 slot = 0; slot < 2; slot++) {
      if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
    }
    HOSTFS_vResetMounts();
    DD_SD_vSetSleep(nullptr);
  }
  static std::vector<U32> sleeps() {
    std::lock_guard<std::mutex> lock(s_sleepMutex);
    return s_sleeps;
  }
};

TEST_F(Driver, WriteProtectedCardMountsReadOnly) {
  std::string folder = TEST_CardFolder("ro");
  SD_SLOT_CARD card = {};
  card.bReadOnly = TRUE;
  ASSERT_TRUE(SD_SLOTS_bInsert(1, folder.c_str(), &card));
  ASSERT_TRUE(DD_SD_bInitCard(1));
  EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(1));
  EXPECT_EQ(DD_SD_eReadCardType(1), SD_CARD_PRESENT);
  // Slots count from 0 but the driver's IDs and card names count from 1: slot 1 gives ID 2 and
  // mmc2.
  EXPECT_EQ(DD_SD_pGetStatus(1)->nLogicalID, 2);
  EXPECT_STREQ(DD_SD_pGetStatus(1)->cFullName, "mmc2:0001");
  EXPECT_TRUE(sleeps().empty());
  // Nothing below the mount can be written, even by root.
  EXPECT_EQ(HOSTFS_fopen("/mnt/mmc1/new.txt", "wb"), nullptr);
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(HOSTFS_mkdir("/mnt/mmc1/DIR", 0777), -1);
  EXPECT_EQ(errno, EROFS);
  // Looks in the host folder behind the card: a refused open must not have left an empty file
  // there.
  EXPECT_FALSE(std::filesystem::exists(folder + "/new.txt"));
}

TEST_F(Driver, CardWithoutPartitionMountsTheWholeDeviceAfterThreeQuietTries) {
  std::string folder = TEST_CardFolder("nopart");
  SD_SLOT_CARD card = {};
  card.bNoPartition = TRUE;
  ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), &card));
  LogCapture log;
  ASSERT_TRUE(DD_SD_bInitCard(0));
  EXPECT_EQ(sleeps(), (std::vector<U32>{1000, 1000, 1000}));
  EXPECT_EQ(log.count("pmp mount failed"), 0u);
  EXPECT_TRUE(DD_SD_bIsHardwareWriteEnabled(0));
  EXPECT_EQ(log.count("pmp ./Working/SOURCE/Platform/AM335X/dd_sd:647 type = SD"), 1u);
}

TEST_F(Driver, NoCardAndUnmounting) {
  EXPECT_FALSE(DD_SD_bIsCardPresent(0));
  EXPECT_FALSE(DD_SD_bInitCard(0));
  LogCapture log;
  DD_SD_vUmount(0);
  // 22 is EINVAL, the answer for a path that is not a mount point. The driver gives up after this
  // first try, with retry still at 5.
  ASSERT_EQ(log.count("pmp Unmounting /mnt/mmc0, retry = 5, result = -1, error = 22"), 1u);
  EXPECT_EQ(log.count("pmp Unmounting"), 1u);
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_FALSE(DD_SD_bIsHardwareWriteEnabled(0));
}

TEST_F(Driver, BusyMountPointIsTriedFiveTimesOneSecondApart) {
  std::string folder = TEST_CardFolder("busy");
  ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), nullptr));
  ASSERT_TRUE(DD_SD_bInitCard(0));
  // Ten refusals outlast the driver's five tries, so none of them succeeds.
  HOSTFS_vSetUmountBusy("/mnt/mmc0", 10);
  LogCapture log;
  DD_SD_vUmount(0);
  EXPECT_EQ(log.count("pmp Unmounting /mnt/mmc0"), 5u);
  // retry counts down from 5, so 1 marks the last try; 16 is EBUSY.
  EXPECT_EQ(log.count("retry = 1, result = -1, error = 16"), 1u);
  // Five tries need only four waits, as nothing follows the fifth.
  EXPECT_EQ(sleeps(), (std::vector<U32>{1000, 1000, 1000, 1000}));
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  // Ends the refusals so that TearDown can unmount /mnt/mmc0.
  HOSTFS_vSetUmountBusy("/mnt/mmc0", 0);
}

TEST_F(Driver, TypeTextIsAtMostFiveBytes) {
  std::string folder = TEST_CardFolder("type");
  ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), nullptr));
  ASSERT_TRUE(DD_SD_vFindDevice(0));
  FILE* type = HOSTFS_fopen("/sys/class/mmc_host/mmc0/mmc0:0001/type", "wb");
  ASSERT_NE(type, nullptr);
  fputs("SDHCXYZ", type);
  fclose(type);
  LogCapture log;
  DD_SD_vFetchType(0);
  EXPECT_EQ(log.count("type = SDHCX"), 1u);
  // The count matches substrings, so the line above would also accept a longer text; this one
  // shows that the sixth byte was cut.
  EXPECT_EQ(log.count("type = SDHCXY"), 0u);
}

struct Change {
  int slot;
  int number;
  U32 mask;
};
void s_vCollect(int slot, int number, U32 mask, void* context) {
  static_cast<std::vector<Change>*>(context)->push_back({slot, number, mask});
}

TEST(Watcher, WalkOfEventBuffers) {
  // Each event is a 16-byte header (watch, mask, cookie, len) followed by len bytes of name; 0x100
  // is IN_CREATE and 0x200 IN_DELETE. In the crossing case 24 bytes are kept, a header and 8 name
  // bytes where len promises 16, so the event is dropped. A trailing piece of 10 bytes is too
  // short for a header, but the whole event before it still counts.
  struct Case {
    const char* name;
    std::string buffer;
    std::vector<int> slots;  // slots reported, in order
  } cases[] = {
      {"card and partition: one change", TEST_InotifyEvent(1, 0x100, "mmcblk0", 16) + TEST_InotifyEvent(1, 0x100, "mmcblk0p1", 16), {0}},
      {"mmcblk1 is slot 0, mmcblk2 slot 1", TEST_InotifyEvent(1, 0x100, "mmcblk1", 16) + TEST_InotifyEvent(1, 0x100, "mmcblk2", 16), {0, 1}},
      {"insert then remove", TEST_InotifyEvent(1, 0x100, "mmcblk2", 16) + TEST_InotifyEvent(1, 0x200, "mmcblk2", 16), {1, 1}},
      {"mmcblk3 and other names", TEST_InotifyEvent(1, 0x100, "mmcblk3", 16) + TEST_InotifyEvent(1, 0x100, "xmmcblk0", 16) +
                                      TEST_InotifyEvent(1, 0x100, "mmcblk", 16), {}},
      {"another watch", TEST_InotifyEvent(2, 0x100, "mmcblk0", 16), {}},
      {"empty name skipped", TEST_InotifyEvent(1, 0x100, "", 0) + TEST_InotifyEvent(1, 0x100, "mmcblk0", 16), {0}},
      {"name crossing the end", TEST_InotifyEvent(1, 0x100, "mmcblk0", 16).substr(0, 24), {}},
      {"header cut short", TEST_InotifyEvent(1, 0x100, "mmcblk0", 16) + std::string(10, '\x01'), {0}},
      {"len far past the end", TEST_InotifyEvent(1, 0x100, "mmcblk0", 0xFFFFFF00).substr(0, 16) + "mmcblk0", {}},
  };
  for (const Case& c : cases) {
    // Starts afresh for each case. It carries what was last seen for each slot through the walk,
    // so the partition's event after the card's own adds no second change, while a removal after
    // an insert does.
    U32 prev[DD_SD_SLOTS] = {0, 0};
    std::vector<Change> changes;
    U32 count = DD_SD_u32WalkEvents(reinterpret_cast<const U8*>(c.buffer.data()), c.buffer.size(), 1, prev, s_vCollect, &changes);
    std::vector<int> slots;
    for (const Change& change : changes) {
      slots.push_back(change.slot);
      EXPECT_EQ(change.number, change.slot + 1) << c.name;
    }
    EXPECT_EQ(slots, c.slots) << c.name;
    EXPECT_EQ(count, c.slots.size()) << c.name;
  }
}

TEST_F(Driver, WatcherSignalsOncePerInsertAndRemoval) {
  DD_SD_vInit();  // starts the watcher on the board's "/dev"
  // Its watches set, the watcher sleeps until something changes.
  ASSERT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("sd"); }));
  // Read only once the watcher is asleep, so the baseline is settled before the card goes in.
  U32 signals = DD_SD_u32WatcherSignals();
  std::string folder = TEST_CardFolder("watched");
  LogCapture log;
  ASSERT_TRUE(SD_SLOTS_bInsert(0, folder.c_str(), nullptr));
  EXPECT_TRUE(TEST_WaitFor([&] { return DD_SD_u32WatcherSignals() == signals + 1; }));
  ASSERT_TRUE(SD_SLOTS_bRemove(0));
  EXPECT_TRUE(TEST_WaitFor([&] { return DD_SD_u32WatcherSignals() == signals + 2; }));
  // Asleep again, the watcher has handled every event of the insert and the removal.
  EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("sd"); }));
  // Checked again with the watcher at rest: the waits above stop at the first match and would miss
  // a later extra signal.
  EXPECT_EQ(DD_SD_u32WatcherSignals(), signals + 2);
  EXPECT_EQ(log.count("PMP DD_SD inserting MMC 1"), 1u);
  EXPECT_EQ(log.count("PMP DD_SD removing MMC 1"), 1u);
  std::vector<U32> slept = sleeps();
  // One wait of 2000 ms goes with each change. Only that length is counted, so sleeps of other
  // lengths do not matter.
  EXPECT_EQ(std::count(slept.begin(), slept.end(), 2000u), 2);
}

}  // namespace
