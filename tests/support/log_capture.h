// Collects the unit's log lines written while it lives (log_me output redirected to a
// temporary file).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Everything written so far, whole lines with their time fields and CRLF.
  std::string text();
  std::string Text() { return text(); }
  // The texts of the lines: what follows the time, task id and task name.
  std::vector<std::string> texts();
  // Lines whose text contains the given text.
  size_t count(const std::string& text);

 private:
  FILE* m_file;
};

// Everything written so far to a stream the unit's log goes to, read without moving the
// stream's own position (its writers may be writing meanwhile).
std::string TEST_LogFileText(FILE* file);
