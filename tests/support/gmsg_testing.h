// Helpers of the network message tests: bytes written by hand, the log lines a test caused,
// and the network-message tasks of a test program.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "base/types.h"

// Bytes from hexadecimal text, "78 56 34 12" (blanks ignored).
std::string TEST_Hex(const std::string& text);
// Little-endian words, for bodies assembled in tests.
std::string TEST_LE32(U32 value);
std::string TEST_LE64(U64 value);

// Collects the unit's log lines while it lives; the test reads their texts (what follows time,
// task id and task name).
class TEST_LogCapture {
 public:
  TEST_LogCapture();
  ~TEST_LogCapture();
  TEST_LogCapture(const TEST_LogCapture&) = delete;
  TEST_LogCapture& operator=(const TEST_LogCapture&) = delete;

  std::string all();
  std::vector<std::string> texts();
  // Lines whose text contains piece.
  size_t count(const std::string& piece);
  bool has(const std::string& piece) { return count(piece) > 0; }
  // Waits (polling) until a line contains piece.
  bool waitFor(const std::string& piece, int timeoutMs = 5000);

 private:
  FILE* m_file;
};

// Brings up what the network-message tasks need in a test program (service layer, data store,
// the mailbox binding of M_GMSG, the address double) and starts "GMSGTASK" and
// "GMSGSOCKETTASK" once. With bDriveTicks the task has no timer: the test drives each tick
// with TEST_GMSG_vTick.
void TEST_GMSG_vStartTasks(bool bDriveTicks);
// One tick of the network-message task, returning once the task has served it.
void TEST_GMSG_vTick(void);
