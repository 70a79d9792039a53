#include "support/log_capture.h"

#include <unistd.h>

#include "core/service/log_me.h"

LogCapture::LogCapture() : m_file(tmpfile()) { LOG_vSetOutput(m_file); }

LogCapture::~LogCapture() {
  LOG_vSetOutput(nullptr);
  fclose(m_file);
}

std::string TEST_LogFileText(FILE* file) {
  // The unit's threads write their lines to this stream while the test reads it: reading
  // through the stream (a rewind and reads between their writes) would move the position they
  // write at. Each line reaches the file whole (written and flushed in one go), so the file is
  // read beside the stream, at offsets of its own.
  const int fd = fileno(file);
  std::string all;
  char buffer[4096];
  ssize_t n;
  while ((n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(all.size()))) > 0) all.append(buffer, static_cast<size_t>(n));
  return all;
}

std::string LogCapture::text() { return TEST_LogFileText(m_file); }

std::vector<std::string> LogCapture::texts() {
  std::string all = text();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find("\r\n", start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    // "%5d.%03d %5d.%03d %2d %s %s": skip four fields.
    size_t pos = 0;
    for (int field = 0; field < 4 && pos != std::string::npos; field++) {
      pos = line.find_first_not_of(' ', pos);
      if (pos != std::string::npos) pos = line.find(' ', pos);
    }
    lines.push_back(pos == std::string::npos ? std::string() : line.substr(pos + 1));
    start = end + 2;
  }
  return lines;
}

size_t LogCapture::count(const std::string& needle) {
  size_t n = 0;
  for (const std::string& line : texts()) n += (line.find(needle) != std::string::npos) ? 1 : 0;
  return n;
}
