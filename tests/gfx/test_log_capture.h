// Collects the unit's log lines written while it lives (the graphics and display tests).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/log_me.h"

namespace raster {

class LogCapture {
 public:
  LogCapture() : m_file(tmpfile()) { LOG_vSetOutput(m_file); }
  ~LogCapture() {
    LOG_vSetOutput(nullptr);
    fclose(m_file);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts of the lines: what follows the time, task id and task name.
  std::vector<std::string> texts() {
    fflush(m_file);
    rewind(m_file);
    std::string all;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, m_file)) > 0) all.append(buffer, n);
    fseek(m_file, 0, SEEK_END);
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

  size_t count(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : texts()) n += (line.find(text) != std::string::npos) ? 1 : 0;
    return n;
  }

 private:
  FILE* m_file;
};

}  // namespace raster
