// The network accessory's transfer: the SLP offer of an update file and the TCP handshake on
// port 50001. Every word the unit sends is 8 bytes (four letters and a little-endian value or
// zeros); every reply is 4 bytes, read within its 4 bytes and waited for at most 10 s.
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/log_me.h"
#include "base/layer_id.h"
#include "board/host/areas/net_host.h"
#include "net/net_seams.h"
#include "net/t_eth_updater.h"

namespace {

// Offers one update file over SLP and hands it to an accessory that connects over TCP. Registering
// stores the offer text and the time it was made; the connection loop measures its accept time
// from that moment, so an offer has to be registered before the loop runs. The loop takes one
// connection at a time, lets the handshake run on it, and starts again with the next one when the
// handshake fails. Success, a failed listener and an expired wait all end in the same step, which
// withdraws the offer, clears the registered row, sets the state and restarts the timer.
constexpr const char* LOG_NAME = "T_ETH_UPDATER_vHandleConnection";
constexpr U32 PACKET_MIN = 1024;
constexpr U32 PACKET_MAX = 1048575;
constexpr U32 TIME_WORD = 1292976000;

// Doubles as the mark that an offer stands: an empty text means there is nothing to withdraw.
char s_acOfferUrl[200] = {};
U32 s_u32OfferTime = 0;
// Static, so its content belongs to one transfer at a time; serving two connections at once would
// mix their pieces.
U8 s_au8Piece[ETH_UPDATER_BUFFER];


void s_vRegisterCallback(SLPHandle, SLPError errCode, void*) {
  log_me("T_ETH_UPDATER_vRegisterService: Register callback %d", static_cast<int>(errCode));
}
void s_vUnRegisterCallback(SLPHandle, SLPError, void*) {}
// SLP_TRUE asks SLP for further results. What is found is only logged and has no effect on the
// offer.
SLPBoolean s_bLookForServerCallback(SLPHandle, const char* pcSrvURL, unsigned short, SLPError, void*) {
  if (pcSrvURL != nullptr) log_me("T_ETH_UPDATER_vRegisterService: found %s", pcSrvURL);
  return SLP_TRUE;
}

// The value goes out lowest byte first whatever the host's byte order: 0x00012345 is sent as 45 23
// 01 00.
BOOLEAN s_bSendWord(int fd, const char acWord[4], U32 u32Value) {
  U8 wire[8] = {static_cast<U8>(acWord[0]), static_cast<U8>(acWord[1]), static_cast<U8>(acWord[2]),
                static_cast<U8>(acWord[3]), static_cast<U8>(u32Value),       static_cast<U8>(u32Value >> 8),
                static_cast<U8>(u32Value >> 16), static_cast<U8>(u32Value >> 24)};
  return NETHOST_bSendAll(fd, wire, sizeof wire);
}

// Exactly 4 bytes, each read waited for at most 10 s.
BOOLEAN s_bReply(int fd, U8 au8Reply[4]) {
  // TCP may split a reply, so the bytes are collected: after a first read of 1 byte the next asks
  // for 3 at offset 1. The wait restarts with each read, so a reply trickling in byte by byte can
  // take up to four waits.
  U32 u32Have = 0;
  while (u32Have < 4) {
    if (NETHOST_nWaitReadable(fd, ETH_UPDATER_REPLY_WAIT_MS) != 1) return FALSE;
    long n = NETHOST_nRecv(fd, au8Reply + u32Have, 4 - u32Have);
    if (n <= 0) return FALSE;
    u32Have += static_cast<U32>(n);
  }
  return TRUE;
}

BOOLEAN s_bExpect(int fd, const char acWord[4]) {
  U8 reply[4];
  return s_bReply(fd, reply) && std::memcmp(reply, acWord, 4) == 0 ? TRUE : FALSE;
}

// One step: a word, its "ACK ", and the two log lines.
BOOLEAN s_bStep(int fd, const char acWord[4], U32 u32Value, const char* pcSent, const char* pcAck) {
  if (!s_bSendWord(fd, acWord, u32Value)) return FALSE;
  log_me("%s--%s", LOG_NAME, pcSent);
  if (!s_bExpect(fd, "ACK ")) return FALSE;
  log_me("%s--%s", LOG_NAME, pcAck);
  return TRUE;
}

// Expects the listener to be closed already, or never opened. The update file stays open in either
// case.
void s_vFinish(S8 s8Index, BOOLEAN bSuccess) {
  ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(static_cast<U32>(s8Index));
  T_ETH_UPDATER_vUnRegisterService();
  T_ETH_UPDATER_vSetRegisteredIndex(0);
  if (bSuccess) {
    T_ETH_UPDATER_vSetState(FINISHED_UPDATING);
    if (pRow != nullptr) {
      // The version known from before the update no longer holds, so the row forgets the accessory
      // until it is found again, along with the user's earlier refusal.
      pRow->bQueried = FALSE;
      pRow->clientVersion = 0;
      pRow->bClientReady = FALSE;
    }
    T_ETH_UPDATER_vStartTimer(10000, 0);
  } else {
    T_ETH_UPDATER_vSetState(ERROR_UPDATING);
    T_ETH_UPDATER_vStartTimer(5000, 0);
  }
  log_me("[%d]%s: %s", __LINE__, "T_ETH_UPDATER", bSuccess ? "Update Successful!" : "Software Download Failed");
  // Signalled last, so that whoever wakes finds the final state already set.
  NET_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}

}  // namespace

BOOLEAN T_ETH_UPDATER_bOfferUrl(const char* pName, U32 u32Version, U32 u32FileSize, U16 u16Crc, char* pcUrl,
                                U32 u32Size) {
  char acAddress[16] = {};
  if (pName == nullptr || pcUrl == nullptr || !T_ETHERNET_vGetIPAddress(acAddress)) return FALSE;
  // Guarantees a terminated text for the %s below; 16 bytes hold the longest dotted IPv4 address,
  // 15 characters, and its terminator.
  acAddress[sizeof acAddress - 1] = '\0';
  // Version 312, size 1048576 and CRC 0xBEEF give ":0312:01048576:0000beef:" in the middle of the
  // URL.
  int n = std::snprintf(pcUrl, u32Size, "service:%s.%s:%04u:%08u:%08x:%08x://%s,%u", pName, "quellwave", u32Version,
                        u32FileSize, static_cast<unsigned>(u16Crc), ETH_UPDATER_IDENTIFICATION, acAddress,
                        ETH_UPDATER_PORT);
  // snprintf returns the length the full text would have had, so a result of u32Size or more means
  // the URL was cut off and must not be offered.
  return n > 0 && static_cast<U32>(n) < u32Size ? TRUE : FALSE;
}

BOOLEAN T_ETH_UPDATER_vRegisterService(const char* pName, U32 s32Version, U32 u32FileSize, U16 u16crcVal) {
  T_ETH_UPDATER_vSetRegisteredVersion(s32Version);
  SLPHandle h = nullptr;
  if (NET_SEAM(SLPOpen)("en", SLP_FALSE, &h) != SLP_OK) return FALSE;
  BOOLEAN bOffered = FALSE;
  if (T_ETH_UPDATER_bOfferUrl(pName, s32Version, u32FileSize, u16crcVal, s_acOfferUrl, sizeof s_acOfferUrl)) {
    log_me("T_ETH_UPDATER_vRegisterService: Registering %s", s_acOfferUrl);
    bOffered = NET_SEAM(SLPReg)(h, s_acOfferUrl, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, s_vRegisterCallback, nullptr) ==
                       SLP_OK
                   ? TRUE
                   : FALSE;
    // Start of the accept time that T_ETH_UPDATER_vHandleConnection counts down.
    s_u32OfferTime = NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
    NET_SEAM(SLPFindSrvs)(h, "service:ethhost.quellwave", "", "", s_bLookForServerCallback, nullptr);
    NET_SEAM(SLPFindSrvs)(h, "service:msshost.quellwave", "", "", s_bLookForServerCallback, nullptr);
  }
  NET_SEAM(SLPClose)(h);
  // A refused offer leaves no text behind, so a later withdrawal does not deregister something
  // that was never registered.
  if (!bOffered) s_acOfferUrl[0] = '\0';
  return bOffered;
}

// May be called repeatedly: once the text is cleared, further calls return at once.
void T_ETH_UPDATER_vUnRegisterService(void) {
  if (s_acOfferUrl[0] == '\0') return;
  log_me("T_ETH_UPDATER_vUnRegisterService: %s", s_acOfferUrl);
  SLPHandle h = nullptr;
  if (NET_SEAM(SLPOpen)("en", SLP_FALSE, &h) == SLP_OK) {
    NET_SEAM(SLPDereg)(h, s_acOfferUrl, s_vUnRegisterCallback, nullptr);
    NET_SEAM(SLPClose)(h);
  }
  s_acOfferUrl[0] = '\0';
}

// The caller keeps ownership of fd and closes it whatever the result. Each failed send, late reply
// or wrong answer ends the handshake at once, and nothing is resumed: the next connection begins
// again with the version word.
BOOLEAN T_ETH_UPDATER_bServeClient(int fd) {
  const S8 s8Index = T_ETH_UPDATER_s8RegisteredIndex();
  ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(static_cast<U32>(s8Index));
  if (pRow == nullptr || s8Index == 0 || pRow->pFile == nullptr) return FALSE;
  char acVersion[9];
  // The cap keeps the number at four digits, so the text is exactly 8 characters plus the
  // terminator, which is not sent. Version 12345 goes out as "WSWU9999".
  std::snprintf(acVersion, sizeof acVersion, "WSWU%04u", pRow->updateVersion > 9999 ? 9999 : pRow->updateVersion);
  if (!NETHOST_bSendAll(fd, acVersion, 8)) return FALSE;
  log_me("%s--sent WSWU", LOG_NAME);
  if (!s_bExpect(fd, "ACK ")) return FALSE;
  log_me("%s--WSWU ACK", LOG_NAME);
  if (!s_bSendWord(fd, "RPKS", 0)) return FALSE;
  log_me("%s--sent RPKS", LOG_NAME);
  U8 size[4];
  if (!s_bReply(fd, size)) return FALSE;
  // This one reply is a number instead of "ACK ", lowest byte first: 00 10 00 00 asks for 4096
  // bytes.
  const U32 u32Packet = static_cast<U32>(size[0]) | static_cast<U32>(size[1]) << 8 | static_cast<U32>(size[2]) << 16 |
                        static_cast<U32>(size[3]) << 24;
  if (u32Packet < PACKET_MIN || u32Packet > PACKET_MAX) return FALSE;
  log_me("%s--got packet size", LOG_NAME);
  if (!s_bStep(fd, "WSWS", pRow->fileSize, "sent WSWS", "WSWS ACK")) return FALSE;
  if (!s_bStep(fd, "WSWS", pRow->fileSize, "sent WSWS-2", "WSWS-2 ACK")) return FALSE;
  if (!s_bStep(fd, "WTIM", TIME_WORD, "sent WTIM", "WTIM ACK")) return FALSE;
  if (!s_bStep(fd, "WSWD", 0, "sent WSWD", "WSWD ACK")) return FALSE;
  // The file in pieces of the asked size, but never more than the file buffer holds.
  const U32 u32Piece = u32Packet < ETH_UPDATER_BUFFER ? u32Packet : ETH_UPDATER_BUFFER;
  // An earlier connection may have been dropped halfway through the file, so reading starts from
  // the beginning each time.
  if (std::fseek(pRow->pFile, 0, SEEK_SET) != 0) return FALSE;
  U32 u32Delivered = 0;
  while (u32Delivered < pRow->fileSize) {
    const U32 u32Left = pRow->fileSize - u32Delivered;
    // A 10000-byte file with a piece size of 4096 goes out as 4096, 4096 and 1808 bytes.
    const U32 n = u32Left < u32Piece ? u32Left : u32Piece;
    // A file that yields fewer bytes than its recorded size ends the transfer here instead of
    // sending stale buffer content.
    if (std::fread(s_au8Piece, 1, n, pRow->pFile) != n) return FALSE;
    if (!NETHOST_bSendAll(fd, s_au8Piece, n)) return FALSE;
    // Anything but "ACK " drops the connection: the count never moves past a refused piece.
    if (!s_bExpect(fd, "ACK ")) return FALSE;
    u32Delivered += n;
  }
  if (!s_bSendWord(fd, "RSTA", 0)) return FALSE;
  // Only this last answer makes the update count as successful; delivering all the pieces is not
  // enough.
  return s_bExpect(fd, "DONE");
}

void T_ETH_UPDATER_vHandleConnection(void) {
  const S8 s8Index = T_ETH_UPDATER_s8RegisteredIndex();
  int listenFd = NETHOST_nListen(static_cast<U16>(ETH_UPDATER_PORT), 128);
  if (listenFd < 0) {
    log_me("%s--no listening socket", LOG_NAME);
    s_vFinish(s8Index, FALSE);
    return;
  }
  // The socket already listens, so a connection arriving during this second waits in the backlog.
  // The second counts towards the accept time.
  NET_SEAM(L_CLOCK_Sleep)(1000);
  for (;;) {
    // The accessory has 60 s from the offer to connect; a dropped connection waits for the
    // next one within the same time.
    const U32 u32Waited = NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - s_u32OfferTime;
    // Checked only between connections, so a running transfer is not cut off at 60 s; but if it
    // drops after that, no further one is accepted. It also keeps the subtraction in the wait
    // below from going under zero.
    if (u32Waited >= ETH_UPDATER_ACCEPT_WAIT_MS) {
      log_me("%s--no accessory within %u ms", LOG_NAME, ETH_UPDATER_ACCEPT_WAIT_MS);
      NETHOST_vClose(listenFd);
      s_vFinish(s8Index, FALSE);
      return;
    }
    int fd = -1;
    const int nReady = NETHOST_nWaitReadable(listenFd, ETH_UPDATER_ACCEPT_WAIT_MS - u32Waited);
    if (nReady < 0) {
      log_me("%s--no accept", LOG_NAME);
      NETHOST_vClose(listenFd);
      s_vFinish(s8Index, FALSE);
      return;
    }
    if (nReady == 1) fd = NETHOST_nAccept(listenFd);
    if (fd < 0) {
      if (nReady != 0) log_me("%s--no accept", LOG_NAME);
      // A wait that timed out and a failed accept both return to the time check, which ends the
      // loop once the time is used up.
      continue;
    }
    log_me("%s--accepted", LOG_NAME);
    if (T_ETH_UPDATER_bServeClient(fd)) {
      log_me("%s--no accept", LOG_NAME);
      NETHOST_vClose(fd);
      NETHOST_vClose(listenFd);
      s_vFinish(s8Index, TRUE);
      return;
    }
    log_me("%s--no accept", LOG_NAME);
    NETHOST_vClose(fd);
  }
}
