// The trolling motor's transfer: the offer "service:VectroUpdate.quellwave://<address>:50945",
// the listening socket the motor connects to, and the exchange of 12-byte messages with the
// file sent in raw pieces of at most 512 bytes, at most four of them unacknowledged.
#include <arpa/inet.h>

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/log_me.h"
#include "board/host/areas/net_host.h"
#include "net/net_seams.h"
#include "net/t_eth_updater.h"

namespace {


// One static buffer serves the whole module, so two transfers must not overlap: each piece
// overwrites the one before it.
U8 s_au8Piece[VECTRO_PIECE];

BOOLEAN s_bMotorRow(S8 s8Index) { return ETH_UPDATER_bIsMotorRow(s8Index) ? TRUE : FALSE; }

// Clears the whole range from QZ2R to QZ3R, so it relies on the motor rows being numbered without
// a foreign row between them.
void s_vMotorRowsNotReady(void) {
  for (U32 row = QZ2R; row <= QZ3R; row++) T_ETH_UPDATER_pRow(row)->bClientReady = FALSE;
}

// The letter put into the header's u8File. It mirrors what the motor asks for in
// T_ETH_UPDATER_vVectroHandleUpdate: 'R' and 'C' name one row each, while 'P' stands for both QZ3C
// and QZ3R.
U8 s_u8Part(S8 s8Index) { return s8Index == QZ2R ? 'R' : s8Index == QZ2C ? 'C' : 'P'; }

void s_vRegisterReport(SLPHandle, SLPError, void*) {}

// The end of a transfer to the motor.
BOOLEAN s_bFinish(S8 s8Index, BOOLEAN bSuccess) {
  // The selection is dropped on success and failure alike. The state set below is no longer
  // UPDATING either, so the conversation loop cannot send the same file again.
  T_ETH_UPDATER_vSetRegisteredIndex(0);
  if (bSuccess) {
    T_ETH_UPDATER_vSetState(FINISHED_UPDATING);
    // Back to connection state 1: the motor may ask for another file on this same connection
    // without a new CONNECT. A failure leaves state 2, where the loop then ends.
    T_ETH_UPDATER_vSetVectroConnectionState(1);
    ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(static_cast<U32>(s8Index));
    // The version the motor reported before the transfer is out of date now. The row stays not
    // ready until another WANT_SW fills it in again.
    pRow->clientVersion = 0;
    pRow->bClientReady = FALSE;
    T_ETH_UPDATER_vStartTimer(10000, 0);
  } else {
    T_ETH_UPDATER_vSetState(ERROR_UPDATING);
    T_ETH_UPDATER_vStartTimer(5000, 0);
  }
  log_me("[%d]%s: %s", __LINE__, "T_ETH_UPDATER", bSuccess ? "Update Successful!" : "Software Download Failed");
  // Signalled after the state is stored, so a task woken by it reads the outcome and not the
  // running transfer.
  NET_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
  return bSuccess;
}

}  // namespace

// Writes the fields byte by byte, lowest byte first, so the wire layout depends neither on struct
// padding nor on the processor's byte order. A length of 1000 (0x3E8) becomes E8 03 00 00 in bytes
// 8 to 11.
void T_ETH_UPDATER_vVectroEncode(const VECTRO_UPDMSG* pMsg, U8 au8Wire[VECTRO_UPDMSG_SIZE]) {
  au8Wire[0] = static_cast<U8>(pMsg->u32Flag);
  au8Wire[1] = static_cast<U8>(pMsg->u32Flag >> 8);
  au8Wire[2] = static_cast<U8>(pMsg->u32Flag >> 16);
  au8Wire[3] = static_cast<U8>(pMsg->u32Flag >> 24);
  au8Wire[4] = pMsg->u8MsgId;
  au8Wire[5] = pMsg->u8File;
  au8Wire[6] = static_cast<U8>(pMsg->u16Version);
  au8Wire[7] = static_cast<U8>(pMsg->u16Version >> 8);
  au8Wire[8] = static_cast<U8>(pMsg->u32Length);
  au8Wire[9] = static_cast<U8>(pMsg->u32Length >> 8);
  au8Wire[10] = static_cast<U8>(pMsg->u32Length >> 16);
  au8Wire[11] = static_cast<U8>(pMsg->u32Length >> 24);
}

// The inverse of T_ETH_UPDATER_vVectroEncode. The bytes are widened to U32 before the shift,
// because a byte of 0x80 or more shifted by 24 would not fit a signed int.
void T_ETH_UPDATER_vVectroDecode(const U8 au8Wire[VECTRO_UPDMSG_SIZE], VECTRO_UPDMSG* pMsg) {
  pMsg->u32Flag = static_cast<U32>(au8Wire[0]) | static_cast<U32>(au8Wire[1]) << 8 |
                  static_cast<U32>(au8Wire[2]) << 16 | static_cast<U32>(au8Wire[3]) << 24;
  pMsg->u8MsgId = au8Wire[4];
  pMsg->u8File = au8Wire[5];
  pMsg->u16Version = static_cast<U16>(au8Wire[6] | au8Wire[7] << 8);
  pMsg->u32Length = static_cast<U32>(au8Wire[8]) | static_cast<U32>(au8Wire[9]) << 8 |
                    static_cast<U32>(au8Wire[10]) << 16 | static_cast<U32>(au8Wire[11]) << 24;
}

// Returns the id of the first complete message that is not a WAIT. Without one it returns
// UPDMSG_TIMEOUT when nothing came in time, UPDMSG_DONE when the wait itself failed, or
// UPDMSG_INVALID when the connection closed or the read failed. *pUpdMsg is filled only from
// complete messages, so after a failure it may still hold older contents.
VECTRO_UPDMSG_ID T_ETH_UPDATER_eVectroGetMsg(VECTRO_UPDMSG* pUpdMsg) {
  const int fd = T_ETH_UPDATER_nVectroClient();
  const U32 u32Start = NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)();
  U8 wire[VECTRO_UPDMSG_SIZE];
  U32 u32Have = 0;
  for (;;) {
    // Each wait is 6 s, restarted by a WAIT, but one message never takes more than 300 s.
    const U32 u32Spent = NET_SEAM(H_TICK_u32ReadFreeRunningTimerInMilliSeconds)() - u32Start;
    // The difference is unsigned, so it stays right when the tick counter wraps: from 0xFFFFFF00
    // to 0x100 gives 0x200, or 512 ms.
    if (u32Spent >= VECTRO_MSG_TOTAL_MS) return UPDMSG_TIMEOUT;
    const U32 u32Left = VECTRO_MSG_TOTAL_MS - u32Spent;
    // Near the end the remaining total is the shorter limit: with 298 s spent the wait is 2 s, not
    // 6.
    const int nReady = NETHOST_nWaitReadable(fd, u32Left < VECTRO_MSG_WAIT_MS ? u32Left : VECTRO_MSG_WAIT_MS);
    if (nReady == 0) return UPDMSG_TIMEOUT;
    if (nReady < 0) return UPDMSG_DONE;
    long n = NETHOST_nRecv(fd, wire + u32Have, VECTRO_UPDMSG_SIZE - u32Have);
    if (n <= 0) return UPDMSG_INVALID;
    // A stream may split a message, for example into 5 and then 7 bytes. The next read continues
    // behind what is already there, and decoding waits for all 12.
    u32Have += static_cast<U32>(n);
    if (u32Have < VECTRO_UPDMSG_SIZE) continue;
    T_ETH_UPDATER_vVectroDecode(wire, pUpdMsg);
    if (pUpdMsg->u8MsgId != UPDMSG_WAIT) return static_cast<VECTRO_UPDMSG_ID>(pUpdMsg->u8MsgId);
    // The WAIT is discarded and the next message starts at byte 0, while u32Start keeps running
    // toward the total limit.
    u32Have = 0;
  }
}

// Sets the flag and id in the caller's message and sends its other fields as they stand, so
// callers clear or refill it first.
void T_ETH_UPDATER_vVectroSendMsg(VECTRO_UPDMSG_ID eMsgType, VECTRO_UPDMSG* pUpdMsg) {
  pUpdMsg->u32Flag = VECTRO_UPDMSG_FLAG;
  pUpdMsg->u8MsgId = eMsgType;
  U8 wire[VECTRO_UPDMSG_SIZE];
  T_ETH_UPDATER_vVectroEncode(pUpdMsg, wire);
  NETHOST_bSendAll(T_ETH_UPDATER_nVectroClient(), wire, sizeof wire);
}

// Sends the registered row's file: header, acknowledgement, pieces, end mark. It blocks the
// calling task throughout. Every way out passes through s_bFinish, so index, state and timer are
// settled whatever happens.
BOOLEAN T_ETH_UDPATER_bVectroSendFile(void) {
  const S8 s8Index = T_ETH_UPDATER_s8RegisteredIndex();
  ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(static_cast<U32>(s8Index));
  // The rewind matters for a repeated transfer, since an earlier one leaves the file position
  // behind the data it read.
  if (!s_bMotorRow(s8Index) || pRow->pFile == nullptr || std::fseek(pRow->pFile, 0, SEEK_SET) != 0) {
    return s_bFinish(s8Index, FALSE);
  }
  const int fd = T_ETH_UPDATER_nVectroClient();
  VECTRO_UPDMSG header = {VECTRO_UPDMSG_FLAG, UPDMSG_SEND_SW, s_u8Part(s8Index),
                          static_cast<U16>(pRow->updateVersion), pRow->fileSize};
  // The replies are decoded into msg and overwrite it. The untouched header is kept to build the
  // end-of-file message from.
  VECTRO_UPDMSG msg = header;
  T_ETH_UPDATER_vVectroSendMsg(UPDMSG_SEND_SW, &msg);
  if (T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_ACK) return s_bFinish(s8Index, FALSE);
  U32 u32Outstanding = 0, u32Sent = 0;
  BOOLEAN bRead = TRUE;
  while (u32Sent < pRow->fileSize) {
    const U32 u32Left = pRow->fileSize - u32Sent;
    const U32 n = u32Left < VECTRO_PIECE ? u32Left : VECTRO_PIECE;
    if (std::fread(s_au8Piece, 1, n, pRow->pFile) != n) {
      // A short read does not return at once: the acknowledgements of the pieces already sent are
      // collected first, and the failure is reported after that.
      bRead = FALSE;
      break;
    }
    if (!NETHOST_bSendAll(fd, s_au8Piece, n)) return s_bFinish(s8Index, FALSE);
    u32Sent += n;
    // With the window full, one acknowledgement must arrive before the next piece goes out. A file
    // of 3000 bytes makes six pieces, the last of 440 bytes. One reply is read after each of
    // pieces 4, 5 and 6, which leaves three for the loop below.
    if (++u32Outstanding == VECTRO_OUTSTANDING) {
      if (T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_ACK) return s_bFinish(s8Index, FALSE);
      u32Outstanding--;
    }
  }
  // Collects the remaining acknowledgements, so that the next reply read belongs to the
  // end-of-file message and not to a piece.
  for (; u32Outstanding > 0; u32Outstanding--) {
    if (T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_ACK) return s_bFinish(s8Index, FALSE);
  }
  if (!bRead) return s_bFinish(s8Index, FALSE);
  msg = header;
  T_ETH_UPDATER_vVectroSendMsg(UPDMSG_END_OF_FILE, &msg);
  // Here only a NAK counts as a refusal. A timeout or a closed connection still counts as taken,
  // as all the pieces were acknowledged by then.
  const BOOLEAN bTaken = T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_NAK ? TRUE : FALSE;
  NET_SEAM(L_CLOCK_Sleep)(2000);
  // The flags depend on the row sent: QZ2R gives FALSE, TRUE; QZ2C gives TRUE, FALSE; the 'P' rows
  // give TRUE, TRUE. The query goes out even after a NAK.
  NET_SEAM(U_VECTRO_vQuerySoftwareVersions)(s8Index != QZ2R ? TRUE : FALSE, s8Index != QZ2C ? TRUE : FALSE);
  return s_bFinish(s8Index, bTaken);
}

int T_ETH_UPDATER_nOpenVectroListener(void) {
  return NETHOST_nListen(static_cast<U16>(ETH_UPDATER_VECTRO_PORT), ETH_UPDATER_VECTRO_BACKLOG);
}

// Finds an address, registers the offer, then opens the listener. The registered flag is set at
// the very end, so each early return leaves it as it was.
void T_ETH_UPDATER_vRegisterVectroService(void) {
  U32 u32Address = 0;
  // The alias is asked only when eth0 itself yields no address.
  if (!NET_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0") && !NET_SEAM(GSOCKET_bGetLocalAddress)(&u32Address, "eth0:avahi")) {
    return;
  }
  char acAddress[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = u32Address;
  if (inet_ntop(AF_INET, &a, acAddress, sizeof acAddress) == nullptr) return;
  SLPHandle h = nullptr;
  if (NET_SEAM(SLPOpen)("en", SLP_FALSE, &h) != SLP_OK) return;
  char acUrl[96];
  // The longest text is 54 characters with a 15-character address, well inside the 96 bytes.
  std::snprintf(acUrl, sizeof acUrl, "service:VectroUpdate.%s://%s:%u", "quellwave", acAddress, ETH_UPDATER_VECTRO_PORT);
  const BOOLEAN bRegistered =
      NET_SEAM(SLPReg)(h, acUrl, SLP_LIFETIME_MAXIMUM, "", "", SLP_TRUE, s_vRegisterReport, nullptr) == SLP_OK ? TRUE : FALSE;
  NET_SEAM(SLPClose)(h);
  if (!bRegistered) return;
  // A listener that is already open is kept, as a second one could not bind the same port.
  if (T_ETH_UPDATER_nVectroListen() < 0) {
    T_ETH_UPDATER_vSetVectroListen(T_ETH_UPDATER_nOpenVectroListener());
  }
  T_ETH_UPDATER_vSetVectroServiceRegistered(TRUE);
}

// Accepts a motor if none is connected, then holds the whole conversation within this call: state
// 0 expects CONNECT, state 1 WANT_SW, and state 2 sends the file. It blocks until the conversation
// ends, then closes the connection.
void T_ETH_UPDATER_vVectroHandleUpdate(void) {
  const int listenFd = T_ETH_UPDATER_nVectroListen();
  if (listenFd < 0) return;
  if (T_ETH_UPDATER_nVectroClient() < 0) {
    const int fd = NETHOST_nAccept(listenFd);
    if (fd < 0) {
      // Each call without a motor counts the timeout down by one. A value of 3 runs out on the
      // third call, and an update still pending for a motor row is then given up. A value of 0
      // gives up on the first call.
      int n = T_ETH_UPDATER_nVectroTimeout();
      if (n > 0) T_ETH_UPDATER_vSetVectroTimeout(--n);
      if (s_bMotorRow(T_ETH_UPDATER_s8RegisteredIndex()) && T_ETH_UPDATER_eState() == UPDATING && n == 0) {
        T_ETH_UPDATER_vSetRegisteredIndex(0);
        T_ETH_UPDATER_vSetState(SEARCHING);
        s_vMotorRowsNotReady();
      }
      return;
    }
    // A new connection starts in state 0, whatever state the previous one was left in.
    T_ETH_UPDATER_vSetVectroClient(fd, 0);
  }
  VECTRO_UPDMSG msg = {};
  for (BOOLEAN bGoOn = TRUE; bGoOn;) {
    switch (T_ETH_UPDATER_u32VectroConnectionState()) {
      case 0:
        if (T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_CONNECT) {
          bGoOn = FALSE;
          break;
        }
        // Cleared so that the reply does not echo the fields of the request.
        msg = {};
        T_ETH_UPDATER_vVectroSendMsg(UPDMSG_ACK, &msg);
        T_ETH_UPDATER_vSetVectroConnectionState(1);
        break;
      case 1: {
        if (T_ETH_UPDATER_eVectroGetMsg(&msg) != UPDMSG_WANT_SW) {
          bGoOn = FALSE;
          break;
        }
        auto ready = [](U32 row, U32 u32Version) {
          ETH_UPDATE_INFO* pRow = T_ETH_UPDATER_pRow(row);
          pRow->clientVersion = u32Version;
          pRow->bClientReady = TRUE;
        };
        // A 'P' request reports two versions at once: QZ3C's in u16Version and QZ3R's in the upper
        // half of u32Length. A length of 0x01050000 gives QZ3R version 0x0105. Both rows are
        // marked ready before either is checked.
        if (msg.u8File == 'P') {
          ready(QZ3C, msg.u16Version);
          ready(QZ3R, msg.u32Length >> 16);
          T_ETH_UPDATER_vCheckClientFileReady(QZ3C);
          T_ETH_UPDATER_vCheckClientFileReady(QZ3R);
        } else if (msg.u8File == 'R' || msg.u8File == 'C') {
          const U32 row = msg.u8File == 'R' ? QZ2R : QZ2C;
          ready(row, msg.u16Version);
          T_ETH_UPDATER_vCheckClientFileReady(static_cast<S8>(row));
        } else {
          // An unknown letter is refused, but the connection stays in state 1 and the loop waits
          // for another request.
          msg = {};
          T_ETH_UPDATER_vVectroSendMsg(UPDMSG_NAK, &msg);
          break;
        }
        T_ETH_UPDATER_vSetVectroConnectionState(2);
        break;
      }
      default: {
        const S8 s8Index = T_ETH_UPDATER_s8RegisteredIndex();
        // Sending needs a running update for a motor row that reported itself ready. After a
        // success the loop continues in state 1; after a failure this test no longer holds and the
        // loop ends.
        if (T_ETH_UPDATER_eState() == UPDATING && s_bMotorRow(s8Index) &&
            T_ETH_UPDATER_pRow(static_cast<U32>(s8Index))->bClientReady) {
          T_ETH_UDPATER_bVectroSendFile();
        } else {
          bGoOn = FALSE;
        }
        break;
      }
    }
  }
  const ETH_UPDATE_STATE eState = T_ETH_UPDATER_eState();
  // The result of a finished or failed transfer is left standing for the timer that s_bFinish
  // started. Any other ending returns to the search with the motor rows not ready.
  if (eState != FINISHED_UPDATING && eState != ERROR_UPDATING) {
    s_vMotorRowsNotReady();
    T_ETH_UPDATER_vSetState(SEARCHING);
  }
  // Closed before the stored handle is replaced by -1, because the handle is read from that shared
  // state.
  NETHOST_vClose(T_ETH_UPDATER_nVectroClient());
  T_ETH_UPDATER_vSetRegisteredIndex(0);
  T_ETH_UPDATER_vSetVectroClient(-1, T_ETH_UPDATER_u32VectroConnectionState());
  T_ETH_UPDATER_vSetVectroTimeout(0);
}
