#include "board/host/serial_pty.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"

namespace {

const char* const s_unitPaths[SERIAL_PTY_PORTS] = {"/dev/ttyO4", "/dev/ttyO1", "/dev/ttyO3"};
const char* const s_linkNames[SERIAL_PTY_PORTS] = {"ttyO4", "ttyO1", "ttyO3"};

constexpr size_t BRIDGE_CHUNK = 4096;

// Bytes read from one master and not yet written to the other.
struct PENDING {
  std::vector<U8> bytes;
  size_t start = 0;
  bool empty() const { return start >= bytes.size(); }
};

struct PORT {
  std::string hostTty;       // TOLVIN_TTYn: a host tty opened directly
  int unitMaster = -1;       // the unit pair
  std::string unitSlave;     // its slave, the unit's end
  int unitSlaveHold = -1;    // the bridge's own descriptor on it (terminal settings, keeps it open)
  int peerMaster = -1;       // the peer pair
  int peerSlaveHold = -1;    // keeps the peer's slave open while nobody is attached
  std::string peerLink;      // "$TOLVIN_BOARD/host/ttyO4"
  bool bTaken = false;       // a test holds unitMaster
  PENDING toPeer;            // unit -> peer
  PENDING toUnit;            // peer -> unit
  std::atomic<U32> u32Dropped{0};
  std::atomic<bool> bReceiveOn{true};  // the receiver enable (CREAD) the unit last set
};

std::mutex s_mutex;  // the port records, against the test API
PORT s_ports[SERIAL_PTY_PORTS];
int s_wakeFd = -1;
std::once_flag s_startOnce;

void s_vRaw(int fd) {
  struct termios tio;
  if (tcgetattr(fd, &tio) != 0) return;
  cfmakeraw(&tio);
  tio.c_cflag |= CREAD | CLOCAL;
  tcsetattr(fd, TCSANOW, &tio);
}

// Opens a pseudo-terminal pair: the master (non-blocking) and the slave's name.
bool s_bOpenPair(int* master, std::string* slaveName) {
  int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  char name[PATH_MAX];
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  *master = fd;
  *slaveName = name;
  return true;
}

template <int PORT_NUMBER>
int s_iOpen(const char* unitPath, int flags) {
  (void)unitPath;
  std::string path;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    const PORT& port = s_ports[PORT_NUMBER];
    path = !port.hostTty.empty() ? port.hostTty : port.unitSlave;
  }
  if (path.empty()) {
    errno = ENODEV;
    return -1;
  }
  return open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC);
}

// Terminal settings go through here (TCGETS and TCSETS with a struct termios of the C
// library): a pty refuses or ignores a cleared CREAD, so the receiver enable is kept here, the
// pty always receives, and the bridge drops what arrives while it is off.
template <int PORT_NUMBER>
int s_iIoctl(int fd, unsigned long request, void* argument) {
  PORT& port = s_ports[PORT_NUMBER];
  const bool bEmulated = port.hostTty.empty();
  if (request == TCGETS && argument != nullptr) {
    struct termios* tio = static_cast<struct termios*>(argument);
    if (tcgetattr(fd, tio) != 0) return -1;
    if (bEmulated) {
      if (port.bReceiveOn.load()) {
        tio->c_cflag |= CREAD;
      } else {
        tio->c_cflag &= ~static_cast<tcflag_t>(CREAD);
      }
    }
    return 0;
  }
  if ((request == TCSETS || request == TCSETSW || request == TCSETSF) && argument != nullptr) {
    struct termios tio = *static_cast<const struct termios*>(argument);
    const int action = request == TCSETS ? TCSANOW : request == TCSETSW ? TCSADRAIN : TCSAFLUSH;
    if (!bEmulated) return tcsetattr(fd, action, &tio);
    const bool bReceive = (tio.c_cflag & CREAD) != 0;
    tio.c_cflag |= CREAD;
    if (tcsetattr(fd, action, &tio) != 0) return -1;
    port.bReceiveOn.store(bReceive);
    return 0;
  }
  return ioctl(fd, request, argument);
}

const HOSTFS_DEVICE s_devices[SERIAL_PTY_PORTS] = {
    {s_iOpen<0>, nullptr, s_iIoctl<0>, nullptr},
    {s_iOpen<1>, nullptr, s_iIoctl<1>, nullptr},
    {s_iOpen<2>, nullptr, s_iIoctl<2>, nullptr},
};

void s_vWake(void) {
  if (s_wakeFd < 0) return;
  U64 one = 1;
  ssize_t written = write(s_wakeFd, &one, sizeof one);
  (void)written;
}

// The unit's receiver is on (the CREAD it last set).
bool s_bReceiveOn(const PORT& port) { return port.bReceiveOn.load(); }

// Reads what from has into pending (empty before).
void s_vReadInto(int from, PENDING* pending) {
  pending->bytes.resize(BRIDGE_CHUNK);
  pending->start = 0;
  ssize_t n = read(from, pending->bytes.data(), BRIDGE_CHUNK);
  pending->bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

// Writes as much of pending as to takes now.
void s_vWriteFrom(int to, PENDING* pending) {
  while (!pending->empty()) {
    ssize_t n = write(to, pending->bytes.data() + pending->start, pending->bytes.size() - pending->start);
    if (n <= 0) return;
    pending->start += static_cast<size_t>(n);
  }
}

// One poll round over every bridged port. Returns false when the bridge cannot poll.
bool s_bBridgeOnce(void) {
  struct pollfd fds[1 + 2 * SERIAL_PTY_PORTS];
  int owner[1 + 2 * SERIAL_PTY_PORTS];  // port * 2 + (0: unit master, 1: peer master)
  nfds_t count = 0;
  fds[count] = {s_wakeFd, POLLIN, 0};
  owner[count++] = -1;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    for (int i = 0; i < SERIAL_PTY_PORTS; i++) {
      PORT& port = s_ports[i];
      if (port.unitMaster < 0 || port.peerMaster < 0 || port.bTaken) continue;
      // A side with bytes pending waits until the other side takes them.
      short unitEvents = port.toPeer.empty() ? POLLIN : 0;
      if (!port.toUnit.empty()) unitEvents |= POLLOUT;
      short peerEvents = port.toUnit.empty() ? POLLIN : 0;
      if (!port.toPeer.empty()) peerEvents |= POLLOUT;
      fds[count] = {port.unitMaster, unitEvents, 0};
      owner[count++] = i * 2;
      fds[count] = {port.peerMaster, peerEvents, 0};
      owner[count++] = i * 2 + 1;
    }
  }
  int ready = poll(fds, count, -1);
  if (ready < 0) return errno == EINTR;
  if ((fds[0].revents & POLLIN) != 0) {
    U64 value;
    ssize_t got = read(s_wakeFd, &value, sizeof value);
    (void)got;
  }
  std::lock_guard<std::mutex> lock(s_mutex);
  for (nfds_t k = 1; k < count; k++) {
    PORT& port = s_ports[owner[k] / 2];
    if (port.bTaken || fds[k].revents == 0) continue;
    bool bUnitSide = owner[k] % 2 == 0;
    if (bUnitSide) {
      if ((fds[k].revents & POLLOUT) != 0) s_vWriteFrom(port.unitMaster, &port.toUnit);
      if ((fds[k].revents & POLLIN) != 0 && port.toPeer.empty()) {
        s_vReadInto(port.unitMaster, &port.toPeer);
        s_vWriteFrom(port.peerMaster, &port.toPeer);
      }
    } else {
      if ((fds[k].revents & POLLOUT) != 0) s_vWriteFrom(port.peerMaster, &port.toPeer);
      if ((fds[k].revents & POLLIN) != 0 && port.toUnit.empty()) {
        s_vReadInto(port.peerMaster, &port.toUnit);
        if (!s_bReceiveOn(port)) {
          port.u32Dropped.fetch_add(static_cast<U32>(port.toUnit.bytes.size()));
          port.toUnit = PENDING{};
        } else {
          s_vWriteFrom(port.unitMaster, &port.toUnit);
        }
      }
    }
  }
  return true;
}

void* s_pvBridge(void*) {
  while (s_bBridgeOnce()) {
  }
  log_me("serial: bridge ends: %s", strerror(errno));
  return nullptr;
}

void s_vSetUpPort(int i) {
  PORT& port = s_ports[i];
  char variable[16];
  snprintf(variable, sizeof variable, "TOLVIN_TTY%d", i);
  const char* hostTty = getenv(variable);
  if (hostTty != nullptr && hostTty[0] != '\0') {
    port.hostTty = hostTty;
    log_me("serial: %s is the host tty %s", s_unitPaths[i], hostTty);
    return;
  }
  std::string peerSlave;
  if (!s_bOpenPair(&port.unitMaster, &port.unitSlave) || !s_bOpenPair(&port.peerMaster, &peerSlave)) {
    log_me("serial: no pseudo-terminal for %s: %s", s_unitPaths[i], strerror(errno));
    return;
  }
  port.unitSlaveHold = open(port.unitSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  port.peerSlaveHold = open(peerSlave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (port.unitSlaveHold < 0 || port.peerSlaveHold < 0) {
    log_me("serial: cannot open the slaves of %s: %s", s_unitPaths[i], strerror(errno));
    return;
  }
  s_vRaw(port.unitSlaveHold);
  s_vRaw(port.peerSlaveHold);
  port.peerLink = std::string(HOSTFS_pcBoardRoot()) + "/host/" + s_linkNames[i];
  unlink(port.peerLink.c_str());
  if (symlink(peerSlave.c_str(), port.peerLink.c_str()) != 0) {
    log_me("serial: cannot link %s: %s", port.peerLink.c_str(), strerror(errno));
  }
}

}  // namespace

void SERIAL_PTY_vStart(void) {
  std::call_once(s_startOnce, [] {
    HOSTFS_vInit();
    {
      std::lock_guard<std::mutex> lock(s_mutex);
      for (int i = 0; i < SERIAL_PTY_PORTS; i++) s_vSetUpPort(i);
    }
    for (int i = 0; i < SERIAL_PTY_PORTS; i++) HOSTFS_vClaimDevice(s_unitPaths[i], &s_devices[i]);
    s_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s_wakeFd < 0) {
      log_me("serial: no bridge: %s", strerror(errno));
      return;
    }
    pthread_t thread;
    if (pthread_create(&thread, nullptr, s_pvBridge, nullptr) != 0) {
      log_me("serial: no bridge thread");
      return;
    }
    pthread_setname_np(thread, "serial bridge");
    pthread_detach(thread);
  });
}

const char* SERIAL_PTY_pcUnitPath(U8 u8Port) { return u8Port < SERIAL_PTY_PORTS ? s_unitPaths[u8Port] : nullptr; }

const char* SERIAL_PTY_pcPeerLink(U8 u8Port) {
  if (u8Port >= SERIAL_PTY_PORTS) return "";
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_ports[u8Port].peerLink.c_str();
}

int SERIAL_PTY_iTakeUnitMaster(U8 u8Port) {
  if (u8Port >= SERIAL_PTY_PORTS) return -1;
  int fd;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    PORT& port = s_ports[u8Port];
    port.bTaken = true;
    port.toPeer = PENDING{};
    port.toUnit = PENDING{};
    fd = port.unitMaster;
  }
  s_vWake();
  return fd;
}

void SERIAL_PTY_vReleaseUnitMaster(U8 u8Port) {
  if (u8Port >= SERIAL_PTY_PORTS) return;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_ports[u8Port].bTaken = false;
  }
  s_vWake();
}

U32 SERIAL_PTY_u32DroppedWhileReceiveOff(U8 u8Port) {
  return u8Port < SERIAL_PTY_PORTS ? s_ports[u8Port].u32Dropped.load() : 0;
}
