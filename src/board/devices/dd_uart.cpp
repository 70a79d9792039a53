#include "board/devices/dd_uart.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"

UART_INFO uart_info[UART_PORTS] = {
    {"/dev/ttyO4", UART_CLOSED, SEMA_RECEIVE_RDY_UART0, TRUE, false, pthread_t{}, false, 0, 0, {}, -1, false, false},
    {"/dev/ttyO1", UART_CLOSED, SEMA_RECEIVE_RDY_UART1, TRUE, false, pthread_t{}, false, 0, 0, {}, -1, false, false},
    {"/dev/ttyO3", UART_CLOSED, SEMA_RECEIVE_RDY_UART2, TRUE, false, pthread_t{}, false, 0, 0, {}, -1, false, false},
};

const XLAT_BAUD xbtable[9] = {
    {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},    {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

namespace {

// Open, kill and the reader's start per port: the UART task and a shutdown may meet here.
std::mutex s_portMutex[UART_PORTS];

// Terminal settings through the host layer, which stands in for what a pseudo-terminal lacks
// (the receiver enable).
bool s_bGetSettings(int fd, struct termios* tio) { return HOSTFS_ioctl(fd, TCGETS, tio) == 0; }
bool s_bApplySettings(int fd, const struct termios* tio) {
  return HOSTFS_ioctl(fd, TCSETS, const_cast<struct termios*>(tio)) == 0;
}

int s_iHandle(U8 u8Port) { return u8Port < UART_PORTS ? uart_info[u8Port].dev_handle.load() : UART_CLOSED; }

// Free places in the ring (it holds at most UART_RING_SIZE - 1 bytes).
U32 s_u32RingRoom(const UART_INFO* info) {
  const U32 put = info->putidx.load();
  const U32 get = info->getidx.load();
  return UART_RING_SIZE - 1 - (put + UART_RING_SIZE - get) % UART_RING_SIZE;
}

void s_vWakeReader(UART_INFO* info) {
  if (info->wake_fd == -1) return;
  U64 one = 1;
  ssize_t written = write(info->wake_fd, &one, sizeof one);
  (void)written;
}

void s_vClearWake(UART_INFO* info) {
  U64 value;
  ssize_t got = read(info->wake_fd, &value, sizeof value);
  (void)got;
}

std::atomic<const DD_UART_OWNER_CALLS*> s_pOwnerCalls{nullptr};

bool s_bChannelIsOwned(U8 u8Port) {
  const DD_UART_OWNER_CALLS* calls = s_pOwnerCalls.load();
  return calls != nullptr && calls->bChannelIsOwned(u8Port);
}
int s_nGetQueue(U8 u8Port, BOOLEAN bTxNotRx) {
  const DD_UART_OWNER_CALLS* calls = s_pOwnerCalls.load();
  return calls != nullptr ? calls->nGetQueue(u8Port, bTxNotRx) : -1;
}

// The channel's owner cannot take another byte yet: its receive queue is full. A free channel
// is never held back, so that a trigger character is still seen behind bytes a former owner
// left in the queue.
bool s_bOwnerQueueFull(U8 u8Port) {
  if (!s_bChannelIsOwned(u8Port)) return false;
  const int queue = s_nGetQueue(u8Port, FALSE);
  if (queue < 1 || queue > nqueues) return false;
  return L_QUEUE_Inquire(queue) >= static_cast<S32>(QueueParams[queue - 1].QParamDepth);
}

// Joins a reader that ended by itself or was told to end. Called with the port's lock held.
void s_vJoinReader(UART_INFO* info) {
  if (!info->bReaderJoinable) return;
  pthread_join(info->uart_read_thread, nullptr);
  info->bReaderJoinable = false;
  info->uart_read_thread = pthread_t{};
}

}  // namespace

void DD_UART_vInit(U8 u8Port) {
  if (u8Port >= UART_PORTS) return;
  UART_INFO* info = &uart_info[u8Port];
  std::lock_guard<std::mutex> lock(s_portMutex[u8Port]);
  int fd = info->dev_handle.load();
  if (fd == UART_CLOSED) {
    fd = HOSTFS_open(info->dev_name, O_RDWR | O_NOCTTY);
    if (fd == UART_CLOSED) {
      log_me("DD_UART_vInit: cannot open %s: %s", info->dev_name, strerror(errno));
      return;
    }
    info->dev_handle.store(fd);
    // A port that was closed starts with an empty ring (its reader has ended).
    info->getidx.store(0);
    info->putidx.store(0);
  }
  struct termios tio;
  if (!s_bGetSettings(fd, &tio)) return;
  tio.c_iflag = 0;
  tio.c_oflag = 0;
  tio.c_lflag = 0;
  tio.c_cflag = (tio.c_cflag & CBAUD) | CS8 | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;  // a read returns what is there, from one byte on
  tio.c_cc[VTIME] = 0;
  if (!s_bApplySettings(fd, &tio)) return;
  // The owner's taking a byte from a full receive queue wakes the UART task, which then moves
  // the bytes held back in the ring.
  const int queue = s_nGetQueue(u8Port, FALSE);
  if (queue != -1) L_QUEUE_DefineSema(queue, info->receive_sema, QNF);
  if (info->bReaderRunning.load()) return;
  s_vJoinReader(info);
  if (info->wake_fd == -1) info->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (info->wake_fd == -1) {
    log_me("DD_UART_vInit: no wake-up for the reader of %s: %s", info->dev_name, strerror(errno));
    return;
  }
  info->bStopReader.store(false);
  info->bReaderRunning.store(true);
  pthread_t thread = L_UTILS_threadCreateSimpleThread("uart", DD_UART_ReadThread, info);
  if (thread == pthread_t{}) {
    info->bReaderRunning.store(false);
    return;
  }
  info->uart_read_thread = thread;
  info->bReaderJoinable = true;
}

void* DD_UART_ReadThread(void* vptr) {
  UART_INFO* info = static_cast<UART_INFO*>(vptr);
  const int fd = info->dev_handle.load();
  U8 chunk[UART_RING_SIZE];
  while (!info->bStopReader.load()) {
    const U32 room = s_u32RingRoom(info);
    if (room == 0) {
      // A full ring: the device keeps what follows until the consumer has emptied half the
      // ring and says so. The flag is set before the second look, and the consumer looks at
      // the flag after taking a byte, so one of the two always sees the other.
      info->bWaitingForRoom.store(true);
      if (s_u32RingRoom(info) == 0) {
        struct pollfd wake = {info->wake_fd, POLLIN, 0};
        if (poll(&wake, 1, -1) < 0 && errno != EINTR) break;
        if (info->bStopReader.load()) break;
        s_vClearWake(info);
      }
      info->bWaitingForRoom.store(false);
      continue;
    }
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {info->wake_fd, POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (info->bStopReader.load()) break;
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) s_vClearWake(info);  // a wake-up for room the reader found by itself
    if (fds[0].revents == 0) continue;
    ssize_t n = read(fd, chunk, room);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    U32 put = info->putidx.load(std::memory_order_relaxed);
    for (ssize_t i = 0; i < n; i++) {
      info->qbuffer[put] = chunk[i];
      put = (put + 1) % UART_RING_SIZE;
    }
    info->putidx.store(put, std::memory_order_release);
    L_SEMA_Signal(info->receive_sema);
  }
  info->bReaderRunning.store(false);
  return nullptr;
}

U8 DD_UART_u8Getch(U8 u8Port) {
  if (u8Port >= UART_PORTS) return 255;
  UART_INFO* info = &uart_info[u8Port];
  U32 get = info->getidx.load(std::memory_order_relaxed);
  if (get == info->putidx.load(std::memory_order_acquire)) return 255;
  U8 byte = info->qbuffer[get];
  info->getidx.store((get + 1) % UART_RING_SIZE);
  // A reader asleep on a full ring is woken once half the ring is free again, not per byte.
  if (info->bWaitingForRoom.load() && s_u32RingRoom(info) >= UART_RING_SIZE / 2 &&
      info->bWaitingForRoom.exchange(false)) {
    s_vWakeReader(info);
  }
  return byte;
}

U32 DD_UART_u32GetBlock(U8 u8Port, U8* pu8Bytes, U32 u32Max) {
  if (s_iHandle(u8Port) == UART_CLOSED || pu8Bytes == nullptr) return 0;
  UART_INFO* info = &uart_info[u8Port];
  U32 get = info->getidx.load(std::memory_order_relaxed);
  const U32 put = info->putidx.load(std::memory_order_acquire);
  U32 n = 0;
  while (n < u32Max && get != put) {
    pu8Bytes[n++] = info->qbuffer[get];
    get = (get + 1) % UART_RING_SIZE;
  }
  if (n == 0) return 0;
  info->getidx.store(get);
  if (info->bWaitingForRoom.load() && s_u32RingRoom(info) >= UART_RING_SIZE / 2 &&
      info->bWaitingForRoom.exchange(false)) {
    s_vWakeReader(info);
  }
  return n;
}

BOOLEAN DD_UART_bRxCharAvail(U8 u8Port) {
  if (s_iHandle(u8Port) == UART_CLOSED) return FALSE;
  const UART_INFO& info = uart_info[u8Port];
  if (info.getidx.load(std::memory_order_relaxed) == info.putidx.load(std::memory_order_acquire)) return FALSE;
  return s_bOwnerQueueFull(u8Port) ? FALSE : TRUE;
}

U32 DD_UART_u32RxCount(U8 u8Port) {
  if (u8Port >= UART_PORTS) return 0;
  const UART_INFO& info = uart_info[u8Port];
  U32 put = info.putidx.load(std::memory_order_acquire);
  U32 get = info.getidx.load(std::memory_order_acquire);
  return (put + UART_RING_SIZE - get) % UART_RING_SIZE;
}

void DD_UART_vSendByte(U8 u8Port, U8 u8Data) {
  int fd = s_iHandle(u8Port);
  if (fd == UART_CLOSED || !uart_info[u8Port].xmit_enable.load()) return;
  for (;;) {
    ssize_t n = write(fd, &u8Data, 1);
    if (n < 0 && errno == EINTR) continue;
    return;
  }
}

U32 DD_UART_u32FetchTxCount(U8 u8Port) {
  int fd = s_iHandle(u8Port);
  if (fd == UART_CLOSED) return 0;
  int count = 0;
  if (HOSTFS_ioctl(fd, TIOCOUTQ, &count) != 0 || count < 0) return 0;
  return static_cast<U32>(count);
}

BOOLEAN DD_UART_bTxComplete(U8 u8Port) { return DD_UART_u32FetchTxCount(u8Port) == 0 ? TRUE : FALSE; }
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port) { return DD_UART_bTxComplete(u8Port); }
BOOLEAN DD_UART_bTxBufferEmpty(U8) { return TRUE; }
U8 DD_UART_u8GetRxStatus(U8) { return 0; }
U32 DD_UART_u32ReadReceiveError(void) { return 0; }
BOOLEAN DD_UART_bIsRxIntEnabled(void) { return TRUE; }

void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable) {
  if (u8Port >= UART_PORTS) return;
  uart_info[u8Port].xmit_enable.store(bTxEnable ? TRUE : FALSE);
  int fd = s_iHandle(u8Port);
  if (fd == UART_CLOSED) return;
  struct termios tio;
  if (!s_bGetSettings(fd, &tio)) return;
  if (bRxEnable) {
    tio.c_cflag |= CREAD;
  } else {
    tio.c_cflag &= ~static_cast<tcflag_t>(CREAD);
  }
  s_bApplySettings(fd, &tio);
}

void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  int fd = s_iHandle(u8Port);
  if (fd == UART_CLOSED) return;
  for (const XLAT_BAUD& row : xbtable) {
    if (row.baudrate != u32BaudRate) continue;
    struct termios tio;
    if (!s_bGetSettings(fd, &tio)) return;
    cfsetispeed(&tio, static_cast<speed_t>(row.baudbits));
    cfsetospeed(&tio, static_cast<speed_t>(row.baudbits));
    s_bApplySettings(fd, &tio);
    return;
  }
}

U32 DD_UART_u32GetBaudRate(U8 u8Port) {
  int fd = s_iHandle(u8Port);
  if (fd == UART_CLOSED) return 0;
  struct termios tio;
  if (!s_bGetSettings(fd, &tio)) return 0;
  const speed_t speed = tio.c_cflag & CBAUD;
  for (const XLAT_BAUD& row : xbtable) {
    if (row.baudbits == speed) return row.baudrate;
  }
  return 0;
}

void DD_UART_vKill(U8 u8Port) {
  if (u8Port >= UART_PORTS) return;
  UART_INFO* info = &uart_info[u8Port];
  std::lock_guard<std::mutex> lock(s_portMutex[u8Port]);
  // Wake the reader and wait for it before the number is given back.
  if (info->bReaderJoinable) {
    info->bStopReader.store(true);
    s_vWakeReader(info);
    s_vJoinReader(info);
    if (info->wake_fd != -1) s_vClearWake(info);
    info->bWaitingForRoom.store(false);
  }
  int fd = info->dev_handle.exchange(UART_CLOSED);
  if (fd != UART_CLOSED) HOSTFS_close(fd);
}

void DD_UART_vSetOwnerCalls(const DD_UART_OWNER_CALLS* pCalls) { s_pOwnerCalls.store(pCalls); }

const DD_UART_OWNER_CALLS* DD_UART_pOwnerCalls(void) { return s_pOwnerCalls.load(); }

int DD_UART_nOwnerQueue(U8 u8Channel, BOOLEAN bTxNotRx) { return s_nGetQueue(u8Channel, bTxNotRx); }

void DD_UART_vOwnerTransmit(U8 u8Port) {
  const DD_UART_OWNER_CALLS* calls = s_pOwnerCalls.load();
  if (calls != nullptr && calls->vHandleTransmit != nullptr) calls->vHandleTransmit(u8Port);
}
