/*
 * Builds message bytes, reads back log lines and controls the network-message tasks for tests. A
 * log capture sends the log to a temporary file while it lives and splits the whole file again on
 * each query, so polling sees lines added since the last look. The tasks are started once per
 * process, and a tick is confirmed through the counter of ticks served.
 */
#include "support/gmsg_testing.h"
#include "support/log_capture.h"

#include <cctype>
#include <chrono>
#include <mutex>
#include <thread>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/log_me.h"
#include "core/net/t_gmsg.h"
#include "support/gmsg_net.h"
#include "support/service_fixture.h"

// Digits pair up across whatever is skipped, so "7 8" gives the byte 0x78. A digit left without a
// partner is dropped: "123" gives just 0x12.
std::string TEST_Hex(const std::string& text) {
  std::string bytes;
  int high = -1;
  for (char c : text) {
    if (!isxdigit(static_cast<unsigned char>(c))) continue;
    int value = isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10);
    if (high < 0) {
      high = value;
    } else {
      bytes += static_cast<char>(high << 4 | value);
      high = -1;
    }
  }
  return bytes;
}

std::string TEST_LE32(U32 value) {
  std::string bytes;
  // Lowest byte first: 0x12345678 becomes 78 56 34 12.
  for (int i = 0; i < 4; i++) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string TEST_LE64(U64 value) { return TEST_LE32(static_cast<U32>(value)) + TEST_LE32(static_cast<U32>(value >> 32)); }

TEST_LogCapture::TEST_LogCapture() : m_file(tmpfile()) { LOG_vSetOutput(m_file); }

TEST_LogCapture::~TEST_LogCapture() {
  // The log has to let go of the file before it is closed, or a later line would go to a closed
  // stream.
  LOG_vSetOutput(nullptr);
  fclose(m_file);
}

std::string TEST_LogCapture::all() { return TEST_LogFileText(m_file); }

std::vector<std::string> TEST_LogCapture::texts() {
  std::string text = all();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A log line ends in "\r\n" behind the text; texts may hold "\r\n" or "\n" of their own,
    // so lines are cut where the next line's time field begins.
    size_t end = text.find("\r\n", start);
    while (end != std::string::npos && end + 2 < text.size() && text[end + 2] != ' ' && !isdigit(static_cast<unsigned char>(text[end + 2]))) {
      end = text.find("\r\n", end + 2);
    }
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t pos = 0;
    // Each pass skips blanks and then one field, so column padding does not matter. After four
    // passes pos is on the blank before the text; a line with fewer fields still adds an entry, an
    // empty one.
    for (int field = 0; field < 4 && pos != std::string::npos; field++) {
      pos = line.find_first_not_of(' ', pos);
      if (pos != std::string::npos) pos = line.find(' ', pos);
    }
    lines.push_back(pos == std::string::npos ? std::string() : line.substr(pos + 1));
    start = end + 2;
  }
  return lines;
}

size_t TEST_LogCapture::count(const std::string& piece) {
  size_t n = 0;
  // Counts lines, not occurrences: a line that holds piece twice adds one.
  for (const std::string& line : texts()) n += line.find(piece) != std::string::npos ? 1 : 0;
  return n;
}

bool TEST_LogCapture::waitFor(const std::string& piece, int timeoutMs) {
  return TEST_WaitFor([&] { return has(piece); }, timeoutMs);
}

void TEST_GMSG_vStartTasks(bool bDriveTicks) {
  static std::once_flag once;
  // The first call settles bDriveTicks for the whole process; later calls change nothing.
  // Concurrent callers block here until the first one has finished its wait.
  std::call_once(once, [bDriveTicks] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_GMSG, SEMA_MBOX_GMSG);
    // The address check and the tick period are set before the tasks start, so the tasks find them
    // in place from their first step.
    T_GMSG_vSetAddressReadyCheck(TEST_NET_bIsAddressReady);
    T_GMSG_vSetTickPeriod(bDriveTicks ? 0 : T_GMSG_TICK_MS);
    L_TASK_Start(TASK_GMSGTASK);
    L_TASK_Start(TASK_GMSGSOCKETTASK);
    TEST_WaitFor([] {
      U32 mailbox = 0;
      return H_DATABASE_bFetchU32(FCID("TMSG"), &mailbox, nullptr, nullptr) == TRUE;
    });
  });
}

void TEST_GMSG_vTick(void) {
  // Read before the signal: a quick task could otherwise serve the tick first, and the wait would
  // look for a second one that nobody signalled.
  U32 before = T_GMSG_u32TicksServed();
  L_SEMA_Signal(SEMA_TIMER_GMSG);
  TEST_WaitFor([before] { return T_GMSG_u32TicksServed() > before; });
}
