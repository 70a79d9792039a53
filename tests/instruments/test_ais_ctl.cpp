// The host verb "ais FILE": the NMEA task's pool written through FILE.tmp and a rename.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "board/host/hostctl.h"
#include "instruments/host/ais_ctl.h"
#include "instruments/nmea/t_nmea.h"
#include "support/ais_armour.h"
#include "support/service_fixture.h"

namespace {

// A file that can't be opened gives an empty string, because the iterator over a failed stream is
// already at its end; the comparison then fails with a readable difference.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AisVerb, WritesThePoolLines) {
  TEST_vServiceInit();
  AIS_CTL_vStart();
  AISPOOL* pPool = T_NMEA_pAisPool();
  ais_InitStruct(pPool);
  const std::string path = ::testing::TempDir() + "/ais-pool.txt";
  // A listing left by an earlier run could satisfy the first comparison, so it is deleted before
  // the verb runs.
  std::remove(path.c_str());
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("ais " + path).c_str()));
  EXPECT_EQ(Read(path), "pool 0\n");

  AIS_STATIC_B b;
  b.mmsi = 338000001;
  b.name = "SEA SPRAY";
  // The second part is decoded one second later, and the listing shows 1797197590, the later time.
  // Both parts carry the same MMSI, so they fill one target and the pool count stays 1.
  U32 time = 1797197589, count = 0, number = 0;
  std::string body = AIS_ARMOUR_sBody(AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(b))[0]);
  ASSERT_EQ(ais_DecodeVDM(pPool, &count, &number, body.data(), &time), ENG_SUCCESS);
  b.part = 1;
  b.callSign = "WDE5678";
  b.shipType = 37;
  b.bow = 9, b.stern = 3, b.port = 2, b.starboard = 2;
  body = AIS_ARMOUR_sBody(AIS_ARMOUR_Sentences(AIS_ARMOUR_StaticB(b))[0]);
  time++;
  ASSERT_EQ(ais_DecodeVDM(pPool, &count, &number, body.data(), &time), ENG_SUCCESS);
  ASSERT_TRUE(HOSTCTL_bExecuteLine(("ais " + path).c_str()));
  EXPECT_EQ(Read(path),
            "pool 1\n"
            "target 0 mmsi=338000001 flag=\"USA\" msg=24 name=\"SEA SPRAY\" type=37 dim=9,3,2,2 call=\"WDE5678\" "
            "cpa=0.000 tcpa=0.00 time=1797197590\n");
  // The temporary file must be gone after a successful write, since the rename turns it into the
  // final file.
  EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

  // Bad arguments and a folder that does not exist are refused, nothing written.
  EXPECT_FALSE(HOSTCTL_bExecuteLine("ais"));
  EXPECT_FALSE(HOSTCTL_bExecuteLine(("ais " + path + " extra").c_str()));
  EXPECT_FALSE(HOSTCTL_bExecuteLine(("ais " + ::testing::TempDir() + "/no-such-folder/pool.txt").c_str()));
  // The pool outlives this test, so it is emptied again for whatever runs next in the same
  // process.
  ais_InitStruct(pPool);
}

}  // namespace
