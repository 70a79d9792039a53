/*
 * Answers opens, closes and ioctls of one unit device path with a simulated chip, through hooks
 * claimed in the host file system. An open yields a real descriptor on /dev/null, whose number
 * keys a table of per-descriptor state. Selecting an address and writing a register byte change
 * that state, and later reads start from it. One mutex guards the table and is held for a whole
 * ioctl, so the messages of one I2C_RDWR do not interleave with another thread's.
 */
#include "board/host/i2c_dev.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "base/types.h"

namespace {

constexpr U16 CHIP_ADDRESS = 0x11;
constexpr size_t CHIP_REGISTERS = 8;
constexpr U8 DEFAULT_REGISTERS[CHIP_REGISTERS] = {0x05, 0x01, 0x02, 0x00, 0x00, 0x00, 0x02, 0x00};

struct Handle {
  U16 u16Selected = 0;  // 0: none
  U8 u8Register = 0;    // the register the next read starts at
};
std::mutex s_mutex;
std::map<int, Handle> s_handles;
std::atomic<bool> s_bNoI2c{false};
std::once_flag s_startOnce;

void s_vReadRegisters(U8 au8Out[CHIP_REGISTERS]) {
  memcpy(au8Out, DEFAULT_REGISTERS, CHIP_REGISTERS);
  // This is already a host path, so libc fopen takes it directly. The file is opened again for
  // each read message, so an edit shows at the next read.
  const std::string path = std::string(HOSTFS_pcBoardRoot()) + "/host/i2c-1-0x11";
  FILE* pFile = fopen(path.c_str(), "rb");
  if (pFile == nullptr) return;
  U8 au8File[CHIP_REGISTERS];
  const size_t nRead = fread(au8File, 1, CHIP_REGISTERS, pFile);
  fclose(pFile);
  memcpy(au8Out, au8File, nRead);
}

int s_iOpen(const char*, int) {
  // Tested at open only: descriptors already open keep working when the switch changes.
  if (s_bNoI2c.load()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  std::lock_guard<std::mutex> lock(s_mutex);
  s_handles[fd] = Handle{};
  return fd;
}

int s_iClose(int fd) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    // Erased before the close, because a closed number can be reused at once and the erase would
    // then drop the new descriptor's entry.
    s_handles.erase(fd);
  }
  return close(fd);
}

int s_iTransfer(Handle& handle, struct i2c_msg& message) {
  const U16 u16Address = message.addr != 0 ? message.addr : handle.u16Selected;
  if (u16Address != CHIP_ADDRESS || message.buf == nullptr) {
    errno = ENXIO;
    return -1;
  }
  if ((message.flags & I2C_M_RD) == 0) {
    if (message.len != 1 || message.buf[0] >= CHIP_REGISTERS) {
      errno = EIO;
      return -1;
    }
    handle.u8Register = message.buf[0];
    return 0;
  }
  // The sum is computed wider than U8 and cannot wrap: register 6 with length 2 passes, length 3
  // gives 9 and fails.
  if (message.len == 0 || handle.u8Register + message.len > CHIP_REGISTERS) {
    errno = EIO;
    return -1;
  }
  U8 au8Registers[CHIP_REGISTERS];
  s_vReadRegisters(au8Registers);
  // The start register is not advanced, so a repeated read returns the same registers.
  memcpy(message.buf, au8Registers + handle.u8Register, message.len);
  return 0;
}

int s_iIoctl(int fd, unsigned long request, void* argument) {
  std::lock_guard<std::mutex> lock(s_mutex);
  auto it = s_handles.find(fd);
  if (it == s_handles.end()) {
    errno = EBADF;
    return -1;
  }
  if (request == I2C_SLAVE) {
    const auto address = reinterpret_cast<uintptr_t>(argument);
    if (address != CHIP_ADDRESS) {
      errno = ENXIO;
      return -1;
    }
    it->second.u16Selected = CHIP_ADDRESS;
    return 0;
  }
  if (request == I2C_RDWR) {
    auto* data = static_cast<struct i2c_rdwr_ioctl_data*>(argument);
    if (data == nullptr || data->msgs == nullptr || data->nmsgs == 0 || data->nmsgs > I2C_RDWR_IOCTL_MAX_MSGS) {
      errno = EINVAL;
      return -1;
    }
    for (U32 i = 0; i < data->nmsgs; i++) {
      // A failing message ends the transfer, but the effects of earlier ones stay.
      if (s_iTransfer(it->second, data->msgs[i]) != 0) return -1;
    }
    return static_cast<int>(data->nmsgs);
  }
  errno = ENOTTY;
  return -1;
}

const HOSTFS_DEVICE s_device = {s_iOpen, s_iClose, s_iIoctl, nullptr};

}  // namespace

void I2C_DEV_vReadSettings(void) {
  const char* pcNo = getenv("TOLVIN_NO_I2C");
  s_bNoI2c.store(pcNo != nullptr && strcmp(pcNo, "1") == 0);
}

void I2C_DEV_vStart(void) {
  std::call_once(s_startOnce, [] {
    I2C_DEV_vReadSettings();
    HOSTFS_vClaimDevice("/dev/i2c-1", &s_device);
  });
}
