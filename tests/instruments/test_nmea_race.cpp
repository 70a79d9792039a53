// The NMEA task's port counters against a reader on another task, as in the unit: the timer
// counts the ticks since a port's last data while the network service client asks for the
// external receiver's count. Every count read is one the timer wrote (never above the ticks
// counted so far, never falling), and under ThreadSanitizer the pair shows no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/store/h_database.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_detect.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "support/nmea_doubles.h"
#include "support/service_fixture.h"

namespace {

TEST(NmeaRace, DataTimeoutReadWhileTheTimerCounts) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  T_NMEA_vReset();
  NMEA_DOUBLES_vInstall();
  T_NMEA_vSetSystemState(6);  // point of sale: a quiet state, nothing is sent
  NMEA_PORT_INFO* port = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  ASSERT_NE(port, nullptr);
  // Without its serial line the tick only counts: no baud scan, no message to the UART task.
  NMEA_SERIAL_INFO* serial = port->pSerialInfo;
  port->pSerialInfo = nullptr;
  SEMA waitList[] = {0};

  constexpr int kRounds = 10000;
  std::atomic<int> ticked{0}, bad{0};
  std::thread nmea([&] {
    for (int r = 0; r < kRounds; ++r) {
      T_NMEA_vHandleTimer(waitList);
      ticked.store(r + 1);
    }
  });
  std::thread slp([&] {
    U32 last = 0;
    for (int r = 0; r < kRounds; ++r) {
      const U32 v = T_NMEA_u32GetExternalDataTimeout();
      const int done = ticked.load();
      if (v < last || v > static_cast<U32>(done) + 1) ++bad;
      last = v;
    }
  });
  nmea.join();
  slp.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(T_NMEA_u32GetExternalDataTimeout(), static_cast<U32>(kRounds));
  port->pSerialInfo = serial;
  NMEA_DOUBLES_vRemove();
  T_NMEA_vReset();
}

}  // namespace
