// A GPS receiver on a serial port of the running unit: a fix a second until destroyed.
#include "support/gps_receiver.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "support/nmea_frames.h"

TestGpsReceiver::TestGpsReceiver(const std::string& port, const std::string& lat, const std::string& lon) {
  // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK makes write return
  // when the buffer is full, so the thread cannot get stuck there and hold up the destructor's
  // join.
  fd_ = open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) return;
  struct termios tio;
  if (tcgetattr(fd_, &tio) == 0) {
    // Raw mode passes the sentences through without any translation of line ends.
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  thread_ = std::thread([this, lat, lon] {
    // The mutex is released only inside wait_for, so stop_ cannot change unnoticed between the
    // test of it and the sleep.
    std::unique_lock<std::mutex> lock(mutex_);
    do {
      // One reading of the clock serves both sentences, so they carry the same time; 12:34:56 UTC
      // gives "123456.00".
      const std::time_t now = std::time(nullptr);
      struct tm utc;
      gmtime_r(&now, &utc);
      char when[16], day[8];
      strftime(when, sizeof when, "%H%M%S.00", &utc);
      strftime(day, sizeof day, "%d%m%y", &utc);
      const std::string epoch =
          NMEA_FRAMES_Sentence(std::string("GPRMC,") + when + ",A," + lat + "," + lon + ",0.0,0.0," + day + ",,") +
          NMEA_FRAMES_Sentence(std::string("GPGGA,") + when + "," + lat + "," + lon + ",1,08,0.9,5.0,M,46.9,M,,");
      if (write(fd_, epoch.data(), epoch.size()) < 0) {
        // a full pseudo-terminal: the next second's fix goes instead
      }
    } while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; }));
  });
}

TestGpsReceiver::~TestGpsReceiver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Joined before the close, because the thread writes to fd_; no thread exists if the port did
  // not open.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}
