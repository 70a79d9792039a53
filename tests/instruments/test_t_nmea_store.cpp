// The NMEA task's batched store writes: what waits in a batch, when it reaches the store, a
// read of a waiting item, writes without a batch and from another thread, a batch larger than
// its array, and a parsed sentence's writes reaching a subscriber once each.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "instruments/nmea/t_nmea_store.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"

namespace {

constexpr MBOX BOX = M_DUMMY;  // no task of this program uses it

bool InStore(FOURCHARID fcid, U32* pu32Value = nullptr) {
  U32 u32 = 0;
  const bool bFound = H_DATABASE_bFetchU32(fcid, &u32, nullptr, nullptr) == TRUE;
  if (pu32Value != nullptr) *pu32Value = u32;
  return bFound;
}

std::vector<FOURCHARID> Drain(MBOX box) {
  std::vector<FOURCHARID> ids;
  while (void* m = L_MBOX_Receive(box)) {
    ids.push_back(static_cast<MESSAGE_NEW_DATA*>(m)->FourCharId);
    H_MEMORY_vDumpMail(m);
  }
  return ids;
}

class NmeaStore : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    Drain(BOX);
  }
  void TearDown() override { Drain(BOX); }
};

TEST_F(NmeaStore, WritesWaitInTheBatchUntilItsScopeEnds) {
  {
    T_NMEA_STORE_BATCH outer;
    T_NMEA_vWriteU32(FCID("WAT1"), 1, P_NORMAL, D_UNKNOWN, 4);
    {
      T_NMEA_STORE_BATCH inner;
      T_NMEA_vWriteS32(FCID("WAT2"), -2, P_NORMAL, D_DEPTH, 4);
    }
    T_NMEA_vWriteFloat(FCID("WAT3"), 3.5f, P_NORMAL, D_SPEED, DB_NEVER_EXPIRES);
    EXPECT_EQ(T_NMEA_u32BatchWaiting(), 3u);  // the inner scope did not send
    EXPECT_FALSE(InStore(FCID("WAT1")));
    EXPECT_FALSE(InStore(FCID("WAT2")));
  }
  EXPECT_EQ(T_NMEA_u32BatchWaiting(), 0u);
  U32 u32 = 0;
  EXPECT_TRUE(InStore(FCID("WAT1"), &u32));
  EXPECT_EQ(u32, 1u);
  S32 s32 = 0;
  DB_ATTRIBUTES extra{};
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("WAT2"), &s32, nullptr, &extra));
  EXPECT_EQ(s32, -2);
  EXPECT_EQ(extra.DataType, D_DEPTH);
  EXPECT_EQ(extra.u32TimeOut, 4u);
  float f = 0.0f;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("WAT3"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 3.5f);
}

TEST_F(NmeaStore, AReadOfAWaitingItemSendsTheBatchFirst) {
  T_NMEA_STORE_BATCH batch;
  T_NMEA_vWriteU32(FCID("RED1"), 11, P_NORMAL, D_UNKNOWN, 4);
  // An item not in the batch is read from the store as it is, the batch keeps waiting.
  U32 u32 = 0;
  EXPECT_FALSE(T_NMEA_bFetchU32(FCID("RED2"), &u32, nullptr, nullptr));
  EXPECT_EQ(T_NMEA_u32BatchWaiting(), 1u);
  EXPECT_TRUE(T_NMEA_bFetchU32(FCID("RED1"), &u32, nullptr, nullptr));
  EXPECT_EQ(u32, 11u);
  EXPECT_EQ(T_NMEA_u32BatchWaiting(), 0u);
  T_NMEA_vWriteFloat(FCID("RED3"), 1.25f, P_NORMAL, D_UNKNOWN, 4);
  T_NMEA_vWriteS32(FCID("RED4"), -7, P_NORMAL, D_UNKNOWN, 4);
  float f = 0.0f;
  S32 s32 = 0;
  EXPECT_TRUE(T_NMEA_bFetchFloat(FCID("RED3"), &f, nullptr, nullptr));
  EXPECT_TRUE(T_NMEA_bFetchS32(FCID("RED4"), &s32, nullptr, nullptr));
  EXPECT_EQ(f, 1.25f);
  EXPECT_EQ(s32, -7);
}

TEST_F(NmeaStore, WithoutABatchAndOnOtherThreadsWritesGoAtOnce) {
  T_NMEA_vWriteU32(FCID("NOW1"), 1, P_NORMAL, D_UNKNOWN, 4);
  EXPECT_TRUE(InStore(FCID("NOW1")));
  T_NMEA_STORE_BATCH batch;
  std::thread other([] {
    T_NMEA_vWriteU32(FCID("NOW2"), 2, P_NORMAL, D_UNKNOWN, 4);
    EXPECT_EQ(T_NMEA_u32BatchWaiting(), 0u);
  });
  other.join();
  EXPECT_TRUE(InStore(FCID("NOW2")));
  EXPECT_EQ(T_NMEA_u32BatchWaiting(), 0u);
}

TEST_F(NmeaStore, ABatchLargerThanItsArrayLosesNothingAndKeepsTheOrder) {
  {
    T_NMEA_STORE_BATCH batch;
    for (U32 i = 0; i < 100; i++) {
      const char acId[5] = {'M', 'N', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
      T_NMEA_vWriteU32(FCID(acId), i, P_NORMAL, D_UNKNOWN, 4);
      T_NMEA_vWriteU32(FCID("MLST"), i, P_NORMAL, D_UNKNOWN, 4);
    }
  }
  for (U32 i = 0; i < 100; i++) {
    const char acId[5] = {'M', 'N', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26), 0};
    U32 u32 = 0xFFFF;
    EXPECT_TRUE(InStore(FCID(acId), &u32)) << i;
    EXPECT_EQ(u32, i);
  }
  U32 u32Last = 0;
  EXPECT_TRUE(InStore(FCID("MLST"), &u32Last));
  EXPECT_EQ(u32Last, 99u);
}

// A GGA's items reach the store by the time the parser returns, each once, as before.
TEST_F(NmeaStore, AParsedSentencesItemsAreStoredWhenItReturns) {
  U_CONVERT_vInitialiseConversionUtility();
  T_NMEA_vReset();
  NMEA_DOUBLES_vInstall();
  T_NMEA_vSetSystemState(3);
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  port->eGPSType = GPS_TYPE_LEGACY;
  // The receiver was detected already in this epoch: only the sentence's own items follow.
  T_NMEA_vGPSDetected(port);
  for (FOURCHARID fcid : {FCID("ILAT"), FCID("ILON"), FCID("IPFI"), FCID("ISAN"), FCID("IALT")}) {
    H_DATABASE_bRegisterForDataWithConditions(fcid, BOX, FALSE, FALSE, TRUE);  // updated
  }
  char acSentence[] = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
  T_NMEA_vParseSentence(acSentence, port);
  EXPECT_EQ(T_NMEA_u32BatchWaiting(), 0u);
  EXPECT_EQ(Drain(BOX), (std::vector<FOURCHARID>{FCID("ILAT"), FCID("ILON"), FCID("IPFI"), FCID("ISAN"), FCID("IALT")}));
  NMEA_DOUBLES_vRemove();
  T_NMEA_vReset();
}

}  // namespace
