// The SD card task's interface functions: the card chooser, the flag bytes, slot checks and the
// volume information, on cards mounted through the host's slots.
#include "unit/cards/t_mmc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "core/service/h_memory.h"
#include "support/card_doubles.h"
#include "support/service_fixture.h"

namespace {

// Exercises the card interface on host folders that stand in for SD cards. The fixture empties
// both slots before a test; card() then inserts a folder, mounts it and forces the slot's flag
// byte, and choose() runs the chooser and turns its heap result into a string. Tests therefore
// control two inputs separately: the flags, which rank a card, and the volume sizes, which decide
// whether files fit. Flags and status are shared module state, so they are reset on both sides of
// a test.
constexpr U8 kOrdinary = CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED;
// The vendor bit is what ranks this card behind an ordinary one; it is still writable, so it is
// used when nothing else is there.
constexpr U8 kChart = CARD_FLAG_CARD_PRESENT | CARD_FLAG_WRITE_ENABLED | CARD_FLAG_CARD_VENDOR | CARD_FLAG_QUESTION_ASKED;
constexpr U8 kProtected = CARD_FLAG_CARD_PRESENT | CARD_FLAG_HARDWARE_WP | CARD_FLAG_VENDOR_WP;
constexpr U8 kEmpty = CARD_FLAG_HARDWARE_WP | CARD_FLAG_VENDOR_WP;

class Cards : public ::testing::Test {
 protected:
  // The services and the host file layer come up before the slots and the module state that rely
  // on them. The final loop takes out a card left over in either slot, so a test starts with both
  // empty.
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    SD_SLOTS_vStart();
    HOSTFS_vResetMounts();
    T_MMC_vResetState();
    for (U32 slot = 0; slot < 2; slot++) {
      if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
    }
  }
  // Unmounts before removing the card. The chooser table also calls this in mid-test, so it has to
  // leave a state from which SetUp can start again.
  void TearDown() override {
    for (U32 slot = 0; slot < 2; slot++) {
      HOSTFS_umount(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1");
      if (SD_SLOTS_bHoldsCard(slot)) SD_SLOTS_bRemove(slot);
    }
    HOSTFS_vResetMounts();
    T_MMC_vResetState();
  }
  // A mounted card with the given flags; returns its host folder.
  std::string card(U32 slot, U8 flags, const HOSTFS_VOLUME* volume = nullptr) {
    std::string folder = TEST_CardFolder("slot" + std::to_string(slot));
    SD_SLOT_CARD options = {};
    if (volume != nullptr) options.volume = *volume;
    // EXPECT is used because the fatal ASSERT macros need a function returning void, and this one
    // returns the folder.
    EXPECT_TRUE(SD_SLOTS_bInsert(slot, folder.c_str(), &options));
    EXPECT_EQ(HOSTFS_mount(slot == 0 ? "/dev/mmcblk0p1" : "/dev/mmcblk2p1", slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1", "msdos", 0,
                           "check=r"),
              0);
    // Setting only adds bits, so the whole byte is cleared first; otherwise flags left by the
    // mount or an earlier step would mix with the requested ones.
    T_MMC_vClearCardFlags(static_cast<S32>(slot), 0xFF);
    T_MMC_vSetCardFlags(static_cast<S32>(slot), flags);
    return folder;
  }
  // The folder list ends with a null pointer. The returned path is a heap block that the caller
  // frees, and a null result becomes "(null)" so that both outcomes compare as strings.
  static std::string choose(U32* sizes = nullptr, const char* folder = "IMAGES") {
    char* list[] = {const_cast<char*>(folder), nullptr};
    char* path = T_MMC_pcDeviceMakeDirectory(list, sizes);
    std::string text = path != nullptr ? path : "(null)";
    if (path != nullptr) H_MEMORY_vFree(path);
    return text;
  }
};

// An ordinary card beats a chart card even when only the chart card has the folder. Between equal
// cards an existing folder decides, and with no folder on either, slot 0 wins.
TEST_F(Cards, ChooserPrefersOrdinaryCardsAndExistingFolders) {
  struct Case {
    const char* name;
    U8 slot0;  // 0: no card
    U8 slot1;
    const char* existsOn;  // "0", "1", "01" or ""
    const char* expected;
  } cases[] = {
      {"two ordinary, folder nowhere", kOrdinary, kOrdinary, "", "/mnt/mmc0/IMAGES"},
      {"two ordinary, folder on slot 1", kOrdinary, kOrdinary, "1", "/mnt/mmc1/IMAGES"},
      {"chart in 0, ordinary in 1", kChart, kOrdinary, "", "/mnt/mmc1/IMAGES"},
      {"chart in 0 with the folder, ordinary in 1", kChart, kOrdinary, "0", "/mnt/mmc1/IMAGES"},
      {"only a chart card", kChart, 0, "", "/mnt/mmc0/IMAGES"},
      {"write-protected only", kProtected, 0, "", "(null)"},
      {"write-protected and ordinary", kProtected, kOrdinary, "0", "/mnt/mmc1/IMAGES"},
      {"no card", 0, 0, "", "(null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs fresh slots and mounts, so the fixture is cycled by hand; the first pass
    // merely undoes the automatic SetUp.
    TearDown();
    SetUp();
    std::string folders[2];
    if (c.slot0 != 0) folders[0] = card(0, c.slot0);
    if (c.slot1 != 0) folders[1] = card(1, c.slot1);
    // Each character is a slot digit: "1" minus '0' indexes folders[1]. The folder is made in
    // lower case to test the search for "IMAGES".
    for (const char* s = c.existsOn; *s != '\0'; s++) std::filesystem::create_directories(folders[*s - '0'] + "/images");
    std::string chosen = choose();
    // The existing folder is found whatever its letter case; a new one gets the listed name.
    EXPECT_EQ(chosen, c.expected);
    if (chosen != "(null)") {
      // "/mnt/mmc" is 8 characters long, so index 8 holds the slot digit.
      int slot = chosen[8] - '0';
      EXPECT_TRUE(std::filesystem::is_directory(folders[slot] + "/IMAGES") || std::filesystem::is_directory(folders[slot] + "/images"));
    }
  }
}

TEST_F(Cards, SizeListExcludesCardsWithoutRoom) {
  HOSTFS_VOLUME small = {1000, 400, 512};  // 800 free blocks
  card(0, kOrdinary, &small);
  HOSTFS_VOLUME big = {100000, 50000, 512};
  card(1, kOrdinary, &big);
  // 700 blocks plus the one extra make 701, which fits into 800, so slot 0 keeps its preference.
  U32 fits[] = {512 * 700, 0};
  EXPECT_EQ(choose(fits), "/mnt/mmc0/IMAGES");
  U32 tooBig[] = {512 * 799, 1, 0};  // 799 + 1 blocks + 1 > 800
  EXPECT_EQ(choose(tooBig), "/mnt/mmc1/IMAGES");
  // The list stops at the first zero. Were the last entry counted, its 100000 blocks could not fit
  // into 800.
  U32 endsAtZero[] = {10, 0, 512 * 100000};
  EXPECT_TRUE(T_MMC_bDeviceSpaceCheck(0, endsAtZero));
  // 2147483647 bytes round up to 4194304 blocks; the sum must not wrap into a small number that
  // would seem to fit.
  U32 huge[] = {0x7FFFFFFF, 0};
  EXPECT_FALSE(T_MMC_bDeviceSpaceCheck(0, huge));
  EXPECT_TRUE(T_MMC_bDeviceSpaceCheck(0, nullptr));
}

TEST_F(Cards, ChooserLeavesTheStatusOnScreenAlone) {
  card(0, kOrdinary);
  T_MMC_vSetStatus(MMC_WRITE_ERROR);
  std::string chosen;
  // The chooser runs on a second thread, and join() comes before chosen is read. The error set
  // beforehand must survive even a successful choice.
  std::thread other([&] { chosen = choose(); });
  other.join();
  EXPECT_EQ(chosen, "/mnt/mmc0/IMAGES");
  EXPECT_EQ(T_MMC_eGetStatus(), MMC_WRITE_ERROR);
}

// Both threads change different bits of one byte. An unprotected read-modify-write could put back
// a stale copy of the other thread's bit.
TEST_F(Cards, FlagBitsChangedFromTwoThreadsAreNotLost) {
  T_MMC_vClearCardFlags(0, 0xFF);
  constexpr int kToggles = 100000;
  auto toggle = [](U8 bit) {
    for (int i = 0; i < kToggles; i++) {
      T_MMC_vSetCardFlags(0, bit);
      T_MMC_vClearCardFlags(0, bit);
    }
    // Each thread ends with its bit set, so both bits must be present after the joins.
    T_MMC_vSetCardFlags(0, bit);
  };
  std::thread a(toggle, CARD_FLAG_WRITE_ENABLED);
  std::thread b(toggle, CARD_FLAG_CARD_VENDOR);
  a.join();
  b.join();
  EXPECT_EQ(T_MMC_u8CardFlags(0), CARD_FLAG_WRITE_ENABLED | CARD_FLAG_CARD_VENDOR);
}

TEST_F(Cards, SlotsOtherThanZeroAndOneAreRejected) {
  card(0, kOrdinary);
  for (int slot : {-1, 2, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_FALSE(T_MMC_bIsCardWriteable(slot));
    EXPECT_FALSE(T_MMC_bDeviceSpaceCheck(slot, nullptr));
    EXPECT_EQ(T_MMC_u8CardFlags(slot), 0);
    EXPECT_EQ(T_MMC_vFindMMCSlot(slot), -1);
    // The non-zero start values prove that a failing call clears the structure instead of leaving
    // it as it was; they are loaded again before the second call.
    VOL_INFO info = {1, 2, 3};
    EXPECT_FALSE(T_MMC_bGetVolumeInfoFromDeviceIndex(slot, &info));
    EXPECT_EQ(info.u32BytesPerBlock + info.u32TotalKB + info.u32FreeKB, 0u);
    info = {1, 2, 3};
    EXPECT_FALSE(T_MMC_bGetRawVolumeInfoFromDeviceIndex(slot, &info));
    EXPECT_EQ(info.u32BytesPerBlock + info.u32TotalKB + info.u32FreeKB, 0u);
  }
  EXPECT_TRUE(T_MMC_bIsCardWriteable(0));
  EXPECT_FALSE(T_MMC_bIsCardWriteable(1));
}

TEST_F(Cards, VolumeInformation) {
  HOSTFS_VOLUME volume = {1000, 400, 512};
  card(0, kOrdinary, &volume);
  VOL_INFO info = {};
  ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceIndex(0, &info));
  EXPECT_EQ(info.u32BytesPerBlock, 512u);
  EXPECT_EQ(info.u32TotalKB, 1000u);
  EXPECT_EQ(info.u32FreeKB, 400u);
  // The raw variant counts blocks despite the KB in the field names: 1000 KB in 512-byte blocks is
  // 2000, and 400 KB free is 800.
  ASSERT_TRUE(T_MMC_bGetRawVolumeInfoFromDeviceName("/mnt/mmc0/", &info));
  EXPECT_EQ(info.u32TotalKB, 2000u);
  EXPECT_EQ(info.u32FreeKB, 800u);
  // A block size that is a multiple of 1 KB.
  HOSTFS_VOLUME kb4 = {8192, 4096, 4096};
  // Here a block is 4 KB, so 2048 blocks must give 8192 KB; a conversion that divides by blocks
  // per KB would get 1024 / 4096 = 0.
  card(1, kOrdinary, &kb4);
  ASSERT_TRUE(T_MMC_bGetVolumeInfoFromDeviceIndex(1, &info));
  EXPECT_EQ(info.u32TotalKB, 8192u);
  EXPECT_EQ(info.u32FreeKB, 4096u);
  // statvfs failing: zeros and FALSE.
  info = {1, 2, 3};
  EXPECT_FALSE(T_MMC_bGetVolumeInfoFromDeviceName("/no/such/folder", &info));
  EXPECT_EQ(info.u32BytesPerBlock + info.u32TotalKB + info.u32FreeKB, 0u);
}

TEST_F(Cards, AnEmptySlotReadsAsWriteProtected) {
  T_MMC_vClearCardFlags(1, 0xFF);
  T_MMC_vSetCardFlags(1, kEmpty);
  EXPECT_FALSE(T_MMC_bIsCardWriteable(1));
  EXPECT_EQ(choose(), "(null)");
}

}  // namespace
