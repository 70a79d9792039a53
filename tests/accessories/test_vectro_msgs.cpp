// The motor link's bodies against bytes written out by hand: every record is its version
// word 1, then its members little-endian; dynamic arrays a count, then the elements.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "accessories/motor/vectro_msgs.h"
#include "core/service/h_memory.h"
#include "support/service_fixture.h"

namespace {

std::vector<U8> Pack(const G_DATA_TYPE* t, void* p) {
  std::vector<U8> out(512);
  void* raw = out.data();
  int remaining = static_cast<int>(out.size()), size = 0;
  const int n = t->pfSerialize(p, &raw, &remaining, &size, t);
  EXPECT_GE(n, 0) << t->pTypeId;
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Reads hand bytes into a fresh record (released by the caller through Release).
void* Read(const G_DATA_TYPE* t, std::vector<U8> bytes) {
  void* record = nullptr;
  int remaining = static_cast<int>(bytes.size()), size = 0;
  const int n = t->pfDeserialize(&record, bytes.data(), &remaining, &size, t);
  EXPECT_EQ(n, static_cast<int>(bytes.size())) << t->pTypeId;
  return record;
}
void Release(const G_DATA_TYPE* t, void* p) { t->pfDeallocate(p, TRUE, t); }

class VectroBodies : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
};

TEST_F(VectroBodies, FixedRecordsPackToTheHandBytesAndBack) {
  GMSG_VECTRO_REGISTER reg{0x02020000, 40000};
  GMSG_VECTRO_CFGITEM item{0x5F5E1000, FCID("SIBT"), 100000};
  GMSG_VECTRO_SWUPD swupd{1, 82, 50001};
  GMSG_VECTRO_STATUS status;
  std::memset(&status, 0, sizeof status);  // its padding byte compares too
  status.u8CurentMode = 2;
  status.u8PropStatus = 1;
  status.u8PropThrust = 14;
  status.u16MotorHeading = 1234;
  GMSG_VCTR_GPS_DATA gps{0, 0x33, 1700000000, -481332000, 154248000, -5, 1, -2, 250, 90, 2500, 120};
  GMSG_VCTR_HDG_DATA hdg{0, 1234, -20, 35};
  VCTR_PATTERN_MODE_DATA pattern{1, 3000, {100, -200}, 1, 7, 3};
  GMSG_VECTRO_OPSTATUS op{11, 154248000, -481332000, 0x10005, 1200, 3400, 900};
  GMSG_VCTR_U_NAME_CHANGE name{};
  name.u32Command = 49;
  const char* text = "ROVELO 12ABC";
  for (int i = 0; i < 12; i++) name.uName[i] = static_cast<U8>(text[i]);
  U32 word = 514;
  const struct {
    const G_DATA_TYPE* type;
    void* value;
    size_t size;
    std::vector<U8> bytes;
  } cases[] = {
      {&DT_VECTRO_REGISTER, &reg, sizeof reg, {1, 0, 0, 0, 0x00, 0x00, 0x02, 0x02, 0x40, 0x9C, 0, 0}},
      {&DT_VECTRO_CFGITEM, &item, sizeof item,
       {1, 0, 0, 0, 0x00, 0x10, 0x5E, 0x5F, 'S', 'I', 'B', 'T', 0xA0, 0x86, 0x01, 0x00}},
      {&DT_VECTRO_SWUPD, &swupd, sizeof swupd, {1, 0, 0, 0, 0x01, 0x52, 0x51, 0xC3}},
      {&DT_VECTRO_STATUS, &status, sizeof status, {1, 0, 0, 0, 2, 0, 0, 1, 14, 0xD2, 0x04}},
      {&DT_VCTR_GPS_DATA, &gps, sizeof gps,
       {1, 0, 0, 0, 0, 0, 0, 0, 0x33, 0, 0, 0, 0x00, 0xF1, 0x53, 0x65, 0xE0, 0x74, 0x4F, 0xE3,
        0x40, 0xA3, 0x31, 0x09, 0xFB, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
        0xFA, 0, 0, 0, 0x5A, 0, 0, 0, 0xC4, 0x09, 0, 0, 0x78, 0, 0, 0}},
      {&DT_VCTR_HDG_DATA, &hdg, sizeof hdg, {1, 0, 0, 0, 0, 0, 0, 0, 0xD2, 0x04, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 35, 0, 0, 0}},
      {&DT_VCTR_PATTERN_MODE, &pattern, sizeof pattern,
       {1, 0, 0, 0, 1, 0, 0, 0, 0xB8, 0x0B, 0, 0, 100, 0, 0, 0, 0x38, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0}},
      {&DT_VECTRO_OPSTATUS, &op, sizeof op,
       {1, 0, 0, 0, 11, 0, 0, 0, 0x40, 0xA3, 0x31, 0x09, 0xE0, 0x74, 0x4F, 0xE3, 0x05, 0, 1, 0,
        0xB0, 0x04, 0, 0, 0x48, 0x0D, 0, 0, 0x84, 0x03, 0, 0}},
      {&DT_VCTR_U_NAME_CHANGE, &name, sizeof name,
       {1, 0, 0, 0, 0, 0, 0, 0, 49, 0, 0, 0, 'R', 0, 'O', 0, 'V', 0, 'E', 0, 'L', 0, 'O', 0, ' ', 0, '1', 0,
        '2', 0, 'A', 0, 'B', 0, 'C', 0}},
      {&DT_UNSIGNED32, &word, sizeof word, {0x02, 0x02, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pack(c.type, c.value), c.bytes) << c.type->pTypeId;
    void* back = Read(c.type, c.bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back, c.value, c.size), 0) << c.type->pTypeId;
    Release(c.type, back);
  }
  EXPECT_EQ(Pack(&DT_VECTRO_REGISTER, &reg).size(), static_cast<size_t>(VECTRO_REGISTER_WIRE));
  EXPECT_EQ(Pack(&DT_VECTRO_SWUPD, &swupd).size(), static_cast<size_t>(VECTRO_SWUPD_WIRE));
  EXPECT_EQ(Pack(&DT_VECTRO_STATUS, &status).size(), static_cast<size_t>(VECTRO_STATUS_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_GPS_DATA, &gps).size(), static_cast<size_t>(VECTRO_GPS_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_PATTERN_MODE, &pattern).size(), static_cast<size_t>(VECTRO_PATTERN_WIRE));
  EXPECT_EQ(Pack(&DT_VCTR_U_NAME_CHANGE, &name).size(), static_cast<size_t>(VECTRO_NAME_CHANGE_WIRE));
}

TEST_F(VectroBodies, ListsCarryTheirCountAndAVersionWordPerItem) {
  GMSG_VECTRO_DBCONFIG items[2] = {{FCID("SIBT"), 100000}, {FCID("SINC"), 2}};
  GMSG_VECTRO_CFGLIST list{7, 2, {2, items}};
  const std::vector<U8> bytes = {1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0,  // version, time stamp, number
                                 2, 0, 0, 0,                          // the array's count
                                 1, 0, 0, 0, 'S', 'I', 'B', 'T', 0xA0, 0x86, 0x01, 0,
                                 1, 0, 0, 0, 'S', 'I', 'N', 'C', 2, 0, 0, 0};
  EXPECT_EQ(Pack(&DT_VECTRO_CFGLIST, &list), bytes);
  auto* back = static_cast<GMSG_VECTRO_CFGLIST*>(Read(&DT_VECTRO_CFGLIST, bytes));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->daConfigItems.nElements, 2);
  const auto* got = static_cast<GMSG_VECTRO_DBCONFIG*>(back->daConfigItems.pElements);
  EXPECT_EQ(got[1].tConfigId, FCID("SINC"));
  EXPECT_EQ(got[0].u32ConfigValu, 100000u);
  Release(&DT_VECTRO_CFGLIST, back);

  // A screenshot chunk: sub-command, offset, then the bytes with their count.
  U8 chunk[3] = {0xDE, 0xAD, 0xBE};
  GMSG_VECTRO_SCREENSHOT shot{1, 1024, {3, chunk}};
  const std::vector<U8> shotBytes = {1, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x04, 0, 0, 3, 0, 0, 0, 0xDE, 0xAD, 0xBE};
  EXPECT_EQ(Pack(&DT_VECTRO_SCREENSHOT, &shot), shotBytes);

  // A list whose count promises more items than the bytes hold is refused before anything is
  // allocated.
  std::vector<U8> lying = {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0, 0, 0};
  void* record = nullptr;
  int remaining = static_cast<int>(lying.size()), size = 0;
  EXPECT_LT(DT_VECTRO_CFGLIST.pfDeserialize(&record, lying.data(), &remaining, &size, &DT_VECTRO_CFGLIST), 0);
  if (record != nullptr) Release(&DT_VECTRO_CFGLIST, record);
}

TEST_F(VectroBodies, TheHandlerTableHas47RowsOfTheClassAndEndsWithZeros) {
  int rows = 0;
  while (s_VECTRO_MsgMapInfo[rows].MsgIdType != 0) {
    const U32 id = s_VECTRO_MsgMapInfo[rows].MsgIdType;
    EXPECT_TRUE(id == 1 || (id >> 16) == 28) << std::hex << id;
    EXPECT_NE(s_VECTRO_MsgMapInfo[rows].pfHandler, nullptr);
    EXPECT_EQ(s_VECTRO_MsgMapInfo[rows].pvParam1, nullptr);
    rows++;
  }
  EXPECT_EQ(rows, 47);
  EXPECT_EQ(s_VECTRO_MsgMapInfo[47].pfHandler, nullptr);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_VECTRO_SCREENSHOT), 0x1C4001u);
  EXPECT_EQ(static_cast<U32>(GMSG_ID_VCTR_HDG_DATA), 0x1C006Au);
  EXPECT_EQ(VECTRO_TCP_PORT, 49152 + 64 * 28);
}

}  // namespace
