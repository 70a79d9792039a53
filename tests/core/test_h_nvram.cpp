// The settings files, checked against bytes written out by hand from their layout: slots,
// little-endian values and bit words, enumeration, the scratch, the two blocks, and files
// that come back short, long or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/store/h_nvram.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"
#include "support/fuzz_seeds.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"
#include "support/log_capture.h"

namespace {

// Asks for the root on every call, so a path built here follows whatever pathname the service
// reports at that moment.
std::string s_root(void) { return L_UTILS_cpGetPathnamePtr(); }
std::string s_file(const char* name) { return s_root() + "/" + name; }

const char* const s_names[] = {"sonar.dat", "personal.dat", "nvr_statbit.dat", "nvr_entries.dat"};

// Packs the first character into the lowest byte, so "S001" becomes 0x31303053. The step through
// U8 matters for characters from 0x80 up: a signed char would extend its sign and fill the higher
// bytes with ones. The text must hold at least four characters.
FOURCHARID s_id(const char* text) {
  return static_cast<FOURCHARID>(static_cast<U8>(text[0])) | static_cast<FOURCHARID>(static_cast<U8>(text[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(text[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(text[3])) << 24;
}

// Starts a test with none of the four settings files present and an empty store. The files are
// closed before they are removed, because the module keeps its bit map between calls and would
// otherwise answer from the previous test's state.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    HOSTFS_vInit();
    H_NVRAM_vCloseFiles();
    for (const char* name : s_names) TEST_RemoveBoardPath(s_file(name));
    H_DATABASE_vInit();
  }
  void TearDown() override { H_NVRAM_vCloseFiles(); }
  static bool write(const char* id, U32 value) { return H_NVRAM_bWriteFCID({s_id(id), DB_VALUE_U32(value)}) == TRUE; }
  // Reads the bytes straight from the board file, past the H_NVRAM read functions, so an error
  // made alike in writing and reading back still shows.
  static TEST_Bytes entries(void) { return TEST_ReadBoardFile(s_file("nvr_entries.dat")); }
  static TEST_Bytes statbit(void) { return TEST_ReadBoardFile(s_file("nvr_statbit.dat")); }
};

// The three characters after "S" are base-36 digits, 0-9 and then A-Z. "SMDL" gives 22 x 1296 + 13
// x 36 + 21 = 29001. The named ids NVER, CREV and FFST take the slots from 36^3 = 46656 on. The
// refused cases include "[", which directly follows "Z" in ASCII, and 0xD3, which is "S" with its
// top bit set.
TEST_F(Settings, SlotsOfIds) {
  struct Case {
    const char* id;
    S32 slot;
  } cases[] = {
      {"S000", 0},      {"S001", 1},     {"SZZZ", 46655}, {"SA00", 12960}, {"SMDL", 29001}, {"S010", 36},
      {"NVER", 46656},  {"CREV", 46657}, {"FFST", 46658}, {"S00a", -1},    {"s001", -1},    {"S0 1", -1},
      {"FCTC", -1},     {"FCFR", -1},    {"TNVR", -1},    {"S00[", -1},    {"\xD3" "001", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(H_NVRAM_s32Slot(s_id(c.id)), c.slot) << c.id;
}

TEST_F(Settings, SlotsLandAtTheirOffsets) {
  ASSERT_TRUE(write("S000", 0x11223344));
  ASSERT_TRUE(write("SA00", 0xA0));
  ASSERT_TRUE(write("SZZZ", 0xFFFE));
  TEST_Bytes e = entries();
  // Writing the last slot stretches the file to 46656 entries of 4 bytes. The two earlier writes
  // must keep their offsets and values while it grows.
  ASSERT_EQ(e.size(), 4u * 46656);
  EXPECT_EQ((TEST_Bytes{e[0], e[1], e[2], e[3]}), (TEST_Bytes{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(TEST_u32LE(e, 4 * 12960), 0xA0u);
  EXPECT_EQ(TEST_u32LE(e, 4 * 46655), 0xFFFEu);
  TEST_Bytes s = statbit();
  // Bit n of the map is bit n % 32 of little-endian word n / 32, so slot 0 is the lowest bit of
  // the first word.
  EXPECT_EQ(TEST_u32LE(s, 0), 0x00000001u);
  EXPECT_EQ(TEST_u32LE(s, 4 * 405), 0x00000001u);  // 12,960 = 32 x 405
  EXPECT_EQ(TEST_u32LE(s, 4 * 1457), 0x80000000u);  // 46,655 = 32 x 1457 + 31
}

TEST_F(Settings, S001IsFiveAtOffsetFourAndBitOne) {
  ASSERT_TRUE(write("S001", 5));
  // The file grows only as far as the slot written: 4 bytes of zeros for slot 0 and 4 for slot 1.
  // The map grows by a whole 32-bit word, although one bit would fit in a byte.
  EXPECT_EQ(entries(), (TEST_Bytes{0, 0, 0, 0, 0x05, 0x00, 0x00, 0x00}));
  EXPECT_EQ(statbit(), (TEST_Bytes{0x02, 0x00, 0x00, 0x00}));
  NVR_ENTRY e = {s_id("S001"), DB_VALUE_U32(0)};
  EXPECT_TRUE(H_NVRAM_bGetItemByID(&e));
  EXPECT_EQ(e.data.u32Val, 5u);
  // Compares the full 64-bit value, so stray bits above the stored 32 would fail here.
  EXPECT_EQ(e.data.u64Raw, 5u);
}

TEST_F(Settings, VersionSitsBehindTheSettingSlots) {
  ASSERT_TRUE(write("NVER", NVR_VERSION));
  TEST_Bytes e = entries();
  // Slot 46656 starts at 4 x 46656 = 186624 and ends at 186628. Its bit is bit 0 of word 46656 /
  // 32 = 1458, at byte 5832, which makes the map 5836 bytes long.
  ASSERT_EQ(e.size(), 186628u);
  EXPECT_EQ((TEST_Bytes{e[186624], e[186625], e[186626], e[186627]}), (TEST_Bytes{0xF8, 0xFF, 0xFF, 0xFF}));
  TEST_Bytes s = statbit();
  ASSERT_EQ(s.size(), 5836u);
  EXPECT_EQ(s[5832], 0x01);
  for (size_t i = 0; i < 5832; i++) ASSERT_EQ(s[i], 0) << i;
}

// The index counts the stored entries and is not a slot number: index 1 yields slot 40, the second
// set bit, whose id is "S014" because 40 = 1 x 36 + 4. Asking beyond the end keeps failing until
// index 0 starts the walk again.
TEST_F(Settings, EnumerationOfHandWrittenBits) {
  TEST_NvrImage image;
  image.vSet(3, 33);
  image.vSet(40, 44);
  ASSERT_TRUE(TEST_WriteNvrImage(image, s_root()));
  NVR_ENTRY e = {};
  ASSERT_TRUE(H_NVRAM_bReadSEntry(0, &e));
  EXPECT_EQ(e.id, FCID("S003"));
  EXPECT_EQ(e.data.u32Val, 33u);
  ASSERT_TRUE(H_NVRAM_bReadSEntry(1, &e));
  EXPECT_EQ(e.id, FCID("S014"));
  EXPECT_EQ(e.data.u32Val, 44u);
  EXPECT_FALSE(H_NVRAM_bReadSEntry(2, &e));
  EXPECT_FALSE(H_NVRAM_bReadSEntry(3, &e));
  ASSERT_TRUE(H_NVRAM_bReadSEntry(0, &e));  // index 0 starts anew
  EXPECT_EQ(e.id, FCID("S003"));
  EXPECT_FALSE(H_NVRAM_bReadFEntry(0, &e));
}

TEST_F(Settings, FixedSlotsEnumerateAsNverCrevFfst) {
  // Written out of order on purpose: the walk must follow the slots 46656, 46657 and 46658, not
  // the order of the writes.
  ASSERT_TRUE(write("FFST", 3));
  ASSERT_TRUE(write("NVER", 1));
  ASSERT_TRUE(write("CREV", 2));
  std::vector<std::pair<FOURCHARID, U32>> seen;
  NVR_ENTRY e = {};
  for (U32 i = 0; H_NVRAM_bReadFEntry(i, &e); i++) seen.push_back({e.id, e.data.u32Val});
  EXPECT_EQ(seen, (std::vector<std::pair<FOURCHARID, U32>>{{FCID("NVER"), 1}, {FCID("CREV"), 2}, {FCID("FFST"), 3}}));

  // A later bit of that word is given the id 0xFFFFFFFF (the loader stops there).
  H_NVRAM_vCloseFiles();
  TEST_NvrImage image;
  image.vSet(46656, 1);
  // Slot 46659 is the fourth bit of the last word and has no name. The clear bits of CREV and FFST
  // are passed over, so it comes out at index 1 with its value intact.
  image.vSet(46659, 9);
  ASSERT_TRUE(TEST_WriteNvrImage(image, s_root()));
  ASSERT_TRUE(H_NVRAM_bReadFEntry(0, &e));
  EXPECT_EQ(e.id, FCID("NVER"));
  ASSERT_TRUE(H_NVRAM_bReadFEntry(1, &e));
  EXPECT_EQ(e.id, 0xFFFFFFFFu);
  EXPECT_EQ(e.data.u32Val, 9u);
  EXPECT_FALSE(H_NVRAM_bReadFEntry(2, &e));
}

TEST_F(Settings, MissingValuesReadAsAllOnes) {
  ASSERT_TRUE(write("S001", 5));
  // "S002" and "CREV" have slots whose bits are clear, while "TNVR" and "FCTC" have no slot. Both
  // kinds of miss overwrite the id as well as the value, so a caller that reuses the entry must
  // set its id again.
  for (const char* id : {"S002", "TNVR", "FCTC", "CREV"}) {
    NVR_ENTRY e = {s_id(id), DB_VALUE_U32(77)};
    EXPECT_FALSE(H_NVRAM_bGetItemByID(&e)) << id;
    EXPECT_EQ(e.id, 0xFFFFFFFFu) << id;
    EXPECT_EQ(e.data.u32Val, 0xFFFFFFFFu) << id;
  }
  NVR_ENTRY e = {};
  // Here the number is the slot itself: 1 finds "S001". 99999 lies beyond the map and must fail
  // like a clear bit.
  EXPECT_TRUE(H_NVRAM_bGetItemByNumber(1, &e));
  EXPECT_EQ(e.data.u32Val, 5u);
  EXPECT_FALSE(H_NVRAM_bGetItemByNumber(2, &e));
  EXPECT_FALSE(H_NVRAM_bGetItemByNumber(99999, &e));
}

TEST_F(Settings, UnitHeaderEntries) {
  const char* ids[] = {"NVER", "CREV", "SCFO", "SMDL", "SENB", "SENU", "SEDB",
                       "SEDU", "SEIB", "SEIU", "SETB", "SCOM", "SSTD", "SMAC"};
  for (U32 i = 0; i < 14; i++) EXPECT_EQ(H_NVRAM_u32HeaderId(i), s_id(ids[i])) << i;
  ASSERT_TRUE(write("NVER", NVR_VERSION));
  ASSERT_TRUE(write("SMAC", 0x1234));
  NVR_ENTRY e = {};
  ASSERT_TRUE(H_NVRAM_bReadUnitHeaderEntry(0, &e));
  EXPECT_EQ(e.id, FCID("NVER"));
  EXPECT_EQ(e.data.u32Val, NVR_VERSION);
  // The index picks a fixed place in the id table and does not count stored entries. "SMAC" is
  // therefore found at 13 although only two of the ids are stored.
  ASSERT_TRUE(H_NVRAM_bReadUnitHeaderEntry(13, &e));
  EXPECT_EQ(e.id, FCID("SMAC"));
  EXPECT_EQ(e.data.u32Val, 0x1234u);
  EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(3, &e));  // "SMDL" not stored
  // Indexes 14 to 19 hold the end marker and set the id to all ones. From 20 on the entry is left
  // untouched, which the preset id 5 below shows.
  for (U32 i = 14; i <= 19; i++) {
    e.id = 0;
    EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(i, &e)) << i;
    EXPECT_EQ(e.id, 0xFFFFFFFFu) << i;
    EXPECT_EQ(H_NVRAM_u32HeaderId(i), NVR_HEADER_END);
  }
  e.id = 5;
  EXPECT_FALSE(H_NVRAM_bReadUnitHeaderEntry(20, &e));
  EXPECT_EQ(e.id, 5u);
}

TEST_F(Settings, ScratchNeedsBothCodes) {
  ASSERT_TRUE(write("S001", 5));
  SONAR_DATA_BLOCK sonar = {};
  ASSERT_TRUE(H_NVRAM_bWriteSonarData(&sonar));
  TEST_Bytes before = entries();
  // Neither code alone is enough, and the right pair in swapped order is refused too. A refusal
  // must leave the entries and the sonar block as they were.
  for (auto codes : {std::pair<U32, U32>{0, 0}, {H_NVRAM_SCRATCH_CODE1, 0}, {0, H_NVRAM_SCRATCH_CODE2},
                     {H_NVRAM_SCRATCH_CODE2, H_NVRAM_SCRATCH_CODE1}}) {
    EXPECT_FALSE(H_NVRAM_bScratchNVR(codes.first, codes.second));
  }
  EXPECT_EQ(entries(), before);
  EXPECT_TRUE(TEST_BoardFileExists(s_file("sonar.dat")));
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);

  EXPECT_TRUE(H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE1, H_NVRAM_SCRATCH_CODE2));
  for (const char* name : s_names) EXPECT_FALSE(TEST_BoardFileExists(s_file(name))) << name;
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  NVR_ENTRY e = {FCID("S001"), DB_VALUE_U32(0)};
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));  // the bit map went with the files
  ASSERT_TRUE(write("S002", 6));
  EXPECT_EQ(entries().size(), 12u);
  // 0x04 is the bit of slot 2 alone. Had the old map survived in memory, the bit of "S001" would
  // come back with this write and the byte would be 0x06.
  EXPECT_EQ(statbit(), (TEST_Bytes{0x04, 0, 0, 0}));
}

TEST_F(Settings, StorageStates) {
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);  // no bit map
  EXPECT_TRUE(TEST_BoardFileExists("/tmp/tolvin"));
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_statbit.dat"), {}));
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);  // empty
  // The length of the map decides, not its content: a single zero byte marks no slot as stored and
  // still counts as active storage.
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_statbit.dat"), {0}));
  EXPECT_EQ(H_NVRAM_eInit(), STATE_ACTIVE);

  // A root that is a regular file cannot hold the files.
  H_NVRAM_vCloseFiles();
  TEST_RemoveBoardPath(s_root());
  ASSERT_TRUE(TEST_WriteBoardFile(s_root(), {'x'}));
  EXPECT_EQ(H_NVRAM_eInit(), STATE_HARDWARE_FAILURE);
  EXPECT_FALSE(write("S001", 1));
  TEST_RemoveBoardPath(s_root());
  HOSTFS_vInit();
  EXPECT_EQ(H_NVRAM_eInit(), STATE_VIRGIN);
  // Folders are made searchable (0777 less the umask), not 0666.
  struct stat st;
  ASSERT_EQ(stat(TEST_BoardPath("/tmp/tolvin").c_str(), &st), 0);
  // Without the search bit the owner could not open files inside the folder, even with read and
  // write permission on it.
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(Settings, SonarAndOwnerBlocksAreLittleEndianWords) {
  SONAR_DATA_BLOCK sonar;
  // The high byte of each word equals its index and the low byte stays between 0x20 and 0x2F, so
  // swapped bytes or shifted words show up. Word 253 is 0xFD2D, stored as 0x2D, 0xFD.
  for (U32 i = 0; i < SONAR_DATA_WORDS; i++) sonar.au16Data[i] = static_cast<U16>(0x0100 * i + 0x20 + (i & 0xF));
  ASSERT_TRUE(H_NVRAM_bWriteSonarData(&sonar));
  TEST_Bytes bytes = TEST_ReadBoardFile(s_file("sonar.dat"));
  ASSERT_EQ(bytes.size(), 508u);
  EXPECT_EQ(bytes[0], 0x20);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2 * 253], static_cast<U8>(0x20 + (253 & 0xF)));
  EXPECT_EQ(bytes[2 * 253 + 1], 253);
  SONAR_DATA_BLOCK back = {};
  ASSERT_TRUE(H_NVRAM_bReadSonarData(&back));
  EXPECT_EQ(memcmp(&back, &sonar, sizeof sonar), 0);

  PERSONALIZATION_DATA_BLOCK owner;
  for (U32 i = 0; i < PERSONALIZATION_DATA_WORDS; i++) owner.au16Data[i] = static_cast<U16>(0xBEEF ^ i);
  ASSERT_TRUE(H_NVRAM_bWritePersonalizationData(&owner));
  bytes = TEST_ReadBoardFile(s_file("personal.dat"));
  ASSERT_EQ(bytes.size(), 252u);
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(bytes[1], 0xBE);
  PERSONALIZATION_DATA_BLOCK ownerBack = {};
  ASSERT_TRUE(H_NVRAM_bReadPersonalizationData(&ownerBack));
  EXPECT_EQ(memcmp(&ownerBack, &owner, sizeof owner), 0);
}

TEST_F(Settings, ShortBlockFilesFillOnlyWhatTheyHold) {
  // 101 bytes make 50 whole words and one odd byte. Word 49 comes from bytes 98 and 99 (0x62,
  // 0x63) and reads 0x6362. The odd byte is dropped, so word 50 keeps its old content. The read
  // reports failure although it has already changed part of the block.
  TEST_Bytes shortFile(101);
  for (size_t i = 0; i < shortFile.size(); i++) shortFile[i] = static_cast<U8>(i);
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("sonar.dat"), shortFile));
  SONAR_DATA_BLOCK sonar;
  for (U16& w : sonar.au16Data) w = 0xAAAA;
  EXPECT_FALSE(H_NVRAM_bReadSonarData(&sonar));
  EXPECT_EQ(sonar.au16Data[0], 0x0100);
  EXPECT_EQ(sonar.au16Data[49], 0x6362);
  for (U32 i = 50; i < SONAR_DATA_WORDS; i++) ASSERT_EQ(sonar.au16Data[i], 0xAAAA) << i;

  PERSONALIZATION_DATA_BLOCK owner;
  for (U16& w : owner.au16Data) w = 0x5555;
  EXPECT_FALSE(H_NVRAM_bReadPersonalizationData(&owner));  // missing: created empty
  for (U16 w : owner.au16Data) ASSERT_EQ(w, 0x5555);
  EXPECT_FALSE(H_NVRAM_bReadSonarData(nullptr));
}

TEST_F(Settings, IdsWithoutASlotAreRefused) {
  ASSERT_TRUE(write("S000", 1));
  LogCapture log;
  EXPECT_FALSE(write("S00a", 2));
  EXPECT_FALSE(write("FCTC", 3));
  EXPECT_FALSE(write("TNVR", 4));
  EXPECT_NE(log.text().find("S00a has no place in the settings files, not written"), std::string::npos);
  // Neither file may change for a refused id, not even in length: the single entry and its map
  // word remain as the first write left them.
  EXPECT_EQ(entries(), (TEST_Bytes{1, 0, 0, 0}));
  EXPECT_EQ(statbit(), (TEST_Bytes{1, 0, 0, 0}));
}

TEST_F(Settings, AFailedBitWriteIsReportedAndRetried) {
  // A bit map that takes no writes: a pipe in the bit map's place.
  ASSERT_EQ(mkfifo(TEST_BoardPath(s_file("nvr_statbit.dat")).c_str(), 0666), 0);
  EXPECT_FALSE(write("S001", 5));
  NVR_ENTRY e = {FCID("S001"), DB_VALUE_U32(0)};
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));  // not stored: the next save writes it again
  // The pipe has to be let go before it is removed. The next write then creates a regular map file
  // in its place.
  H_NVRAM_vCloseFiles();
  TEST_RemoveBoardPath(s_file("nvr_statbit.dat"));
  EXPECT_TRUE(write("S001", 5));
  e.id = FCID("S001");
  EXPECT_TRUE(H_NVRAM_bGetItemByID(&e));
}

TEST_F(Settings, DamagedFilesAreReadWithinTheirBounds) {
  // A 4-byte bit map (the rest reads clear) whose bits 1, 2 and 5 are set; an entries file cut
  // in the middle of slot 2 and ending before slot 5.
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_statbit.dat"), {0x26, 0, 0, 0}));
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_entries.dat"), {9, 9, 9, 9, 7, 0, 0, 0, 1, 2}));
  std::vector<FOURCHARID> seen;
  NVR_ENTRY e = {};
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); i++) seen.push_back(e.id);
  // Bit 0 is clear, so the nines in slot 0 are not listed although the bytes are there. Slots 2
  // and 5 are marked but have no complete 4-byte value.
  EXPECT_EQ(seen, (std::vector<FOURCHARID>{FCID("S001")}));
  e.id = FCID("S002");
  EXPECT_FALSE(H_NVRAM_bGetItemByID(&e));

  // A bit map longer than 5,836 bytes is read to its length; bits beyond the entries file are
  // skipped, not loaded as garbage and not ending the walk.
  H_NVRAM_vCloseFiles();
  TEST_Bytes longMap(6000, 0xFF);
  for (size_t i = 0; i < 5836; i++) longMap[i] = 0;
  longMap[0] = 0x0A;                   // slots 1 and 3
  longMap[4 * 1457 + 3] = 0x80;        // slot 46,655, far beyond the entries file
  // Sixteen bytes hold slots 0 to 3, with 11 in slot 1 and 33 in slot 3.
  TEST_Bytes entriesFile(16, 0);
  entriesFile[4] = 11;
  entriesFile[12] = 33;
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_statbit.dat"), longMap));
  ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_entries.dat"), entriesFile));
  seen.clear();
  for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); i++) seen.push_back(e.id);
  EXPECT_EQ(seen, (std::vector<FOURCHARID>{FCID("S001"), FCID("S003")}));
  // The fixed slots use bytes 5832 to 5835 of the map, which are zero here. The 0xFF bytes from
  // 5836 on must not be taken for fixed entries.
  EXPECT_FALSE(H_NVRAM_bReadFEntry(0, &e));
}

TEST_F(Settings, RawBlocksAndTheBitMap) {
  // Writes slot 1 and its bit as raw bytes, without the entry functions. The lookup that follows
  // must still see them.
  ASSERT_TRUE(H_NVRAM_bWriteBlock(nfFCID_ENTRIES, TEST_Bytes({0, 0, 0, 0, 8, 0, 0, 0}).data(), 8));
  ASSERT_TRUE(H_NVRAM_bWriteBlock(nfFCID_STATBIT, TEST_Bytes({2, 0, 0, 0}).data(), 4));
  NVR_ENTRY e = {FCID("S001"), DB_VALUE_U32(0)};
  EXPECT_TRUE(H_NVRAM_bGetItemByID(&e));  // the map follows the file
  EXPECT_EQ(e.data.u32Val, 8u);
  U8 raw[8] = {};
  EXPECT_TRUE(H_NVRAM_bReadBlock(nfFCID_ENTRIES, raw, 8));
  EXPECT_EQ(raw[4], 8);
  EXPECT_FALSE(H_NVRAM_bReadBlock(nfFCID_ENTRIES, raw, 9));  // more than the file holds
  // The count of the file ids is not itself a file, so it must be refused.
  EXPECT_FALSE(H_NVRAM_bReadBlock(nfFILE_COUNT, raw, 1));
}

TEST_F(Settings, VersionChangeCarriesAStoredValueIntoTheStore) {
  // Puts the value into the settings file only. "SCFO" is left out, so its carry-over finds
  // nothing and must not create a store item.
  ASSERT_TRUE(write("SMDL", 493));
  H_NVRAM_vVersionChangeFindAndSave(FCID("SMDL"));
  H_NVRAM_vVersionChangeFindAndSave(FCID("SCFO"));
  U32 model = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr));
  EXPECT_EQ(model, 493u);
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SCFO"), nullptr, nullptr, nullptr));
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FCID("SMDL"), 1, P_SELECTED_GPS_OVERRIDE));  // held at priority 2
}

TEST_F(Settings, FuzzSeedsLoadWithinTheirBounds) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_nvram_load");
  ASSERT_GE(seeds.size(), 5u);
  for (const FuzzSeed& seed : seeds) {
    ASSERT_GE(seed.bytes.size(), 2u) << seed.name;
    // A seed is a 2-byte little-endian map length, the map, and then the entries. The size check
    // above keeps the subtraction below from wrapping, and a length larger than the seed is cut
    // down, which leaves the entries empty.
    size_t mapLength = static_cast<U8>(seed.bytes[0]) | static_cast<size_t>(static_cast<U8>(seed.bytes[1])) << 8;
    mapLength = std::min(mapLength, seed.bytes.size() - 2);
    H_NVRAM_vCloseFiles();
    ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_statbit.dat"),
                                    TEST_Bytes(seed.bytes.begin() + 2, seed.bytes.begin() + 2 + mapLength)));
    ASSERT_TRUE(TEST_WriteBoardFile(s_file("nvr_entries.dat"), TEST_Bytes(seed.bytes.begin() + 2 + mapLength, seed.bytes.end())));
    size_t entriesLength = seed.bytes.size() - 2 - mapLength;
    size_t expected = 0;
    for (U32 slot = 0; slot < NVR_S_SLOTS; slot++) {
      size_t byte = slot / 8;
      // Recounts independently of the module: a slot counts when its bit lies inside the map and
      // is set, and its four bytes lie wholly inside the entries. Slot 3, for example, needs at
      // least 16 bytes of entries.
      if (byte < mapLength && (static_cast<U8>(seed.bytes[2 + byte]) >> (slot % 8) & 1) && 4u * slot + 4 <= entriesLength) expected++;
    }
    size_t count = 0;
    NVR_ENTRY e = {};
    for (U32 i = 0; H_NVRAM_bReadSEntry(i, &e); i++) count++;
    EXPECT_EQ(count, expected) << seed.name;
  }
}

}  // namespace
