/*
 * Builds key records from names and values, serialises them low byte first, and writes them into
 * the FIFO of a board folder that is made and started here. Names are looked up in one static
 * table; records are joined into one buffer and go out through a shared write loop.
 * TEST_KeypadBoot has to run before any write, as it starts the keypad device behind the FIFO. It
 * also changes TOLVIN_BOARD, so a second call in the same process would nest its folder inside the
 * first.
 */
#include "keypad_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "board/host/hostfs.h"
#include "board/host/keypad_dev.h"
#include "core/store/h_database.h"
#include "service_fixture.h"
#include "unit/startup/main_start.h"

namespace {

void s_vPutLe(U8* p, U64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<U8>(value >> (8 * i));
}

}  // namespace

std::array<U8, TEST_KEYPAD_RECORD_SIZE> TEST_KeypadRecordBytes(const TEST_KEYPAD_RECORD& record) {
  std::array<U8, TEST_KEYPAD_RECORD_SIZE> bytes{};
  s_vPutLe(&bytes[0], record.u32Seconds, 4);
  s_vPutLe(&bytes[4], record.u32Micros, 4);
  s_vPutLe(&bytes[8], record.u16Type, 2);
  s_vPutLe(&bytes[10], record.u16Code, 2);
  s_vPutLe(&bytes[12], static_cast<U32>(record.s32Value), 4);
  return bytes;
}

const std::vector<std::pair<std::string, int>>& TEST_KeypadNames(void) {
  static const std::vector<std::pair<std::string, int>> names = {
      {"POWER", 46}, {"MENU", 50}, {"EXIT", 30},  {"VIEW", 28},  {"ZOOM_IN", 106}, {"ZOOM_OUT", 103},
      {"MARK", 36},  {"GOTO", 18}, {"INFO", 24},  {"UP", 105},   {"DOWN", 108},    {"LEFT", 23},
      {"RIGHT", 49}, {"SOFT1", 48}, {"SOFT2", 33}, {"SOFT3", 37},
  };
  return names;
}

int TEST_KeypadCode(const std::string& name) {
  for (const auto& entry : TEST_KeypadNames()) {
    if (entry.first == name) return entry.second;
  }
  return -1;
}

TEST_KEYPAD_RECORD TEST_KeypadKey(const std::string& name, S32 value) {
  TEST_KEYPAD_RECORD record;
  const int code = TEST_KeypadCode(name);
  // An unknown name becomes code 0 here, not an error.
  record.u16Code = static_cast<U16>(code < 0 ? 0 : code);
  record.s32Value = value;
  return record;
}

std::string TEST_KeypadFifo(const std::string& boardDir) { return boardDir + "/dev/input/event6"; }

std::string TEST_KeypadBoot(const std::string& name) {
  const char* base = getenv("TOLVIN_BOARD");
  const std::string board = std::string(base != nullptr ? base : "board") + "/" + name;
  std::filesystem::remove_all(board);
  setenv("TOLVIN_BOARD", board.c_str(), 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  TEST_vServiceInit();
  H_DATABASE_vInit();
  MAIN_vBindMailboxes();
  KEYPAD_DEV_vStart();
  return TEST_KeypadFifo(HOSTFS_pcBoardRoot());
}

bool TEST_WriteKeypadBytes(const std::string& fifoPath, const U8* pBytes, size_t count) {
  // With O_NONBLOCK, opening a FIFO for writing fails at once when nobody has it open for reading,
  // instead of waiting.
  const int fd = open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, pBytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full pipe ends the loop here (EAGAIN), so false can mean that part of the bytes did go in.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  return done == count;
}

bool TEST_WriteKeypadRecords(const std::string& fifoPath, const std::vector<TEST_KEYPAD_RECORD>& records) {
  std::vector<U8> bytes;
  for (const auto& record : records) {
    const auto one = TEST_KeypadRecordBytes(record);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return TEST_WriteKeypadBytes(fifoPath, bytes.data(), bytes.size());
}
