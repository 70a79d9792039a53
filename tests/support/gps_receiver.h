// A GPS receiver on one of the unit's serial ports while a run test lasts: one fix a second, RMC
// and GGA at the host's time (so that the unit's clock does not jump), at a fixed position, until
// the object goes.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TestGpsReceiver {
 public:
  // port: the peer end of the serial port on the board (host/ttyO1 for the internal port); lat
  // and lon: the sentences' position fields ("4807.038,N", "01131.000,E").
  TestGpsReceiver(const std::string& port, const std::string& lat, const std::string& lon);
  ~TestGpsReceiver();
  TestGpsReceiver(const TestGpsReceiver&) = delete;
  TestGpsReceiver& operator=(const TestGpsReceiver&) = delete;
  // The port could be opened.
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};
