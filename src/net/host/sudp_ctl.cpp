/*
 * Lets the host control feed files into the segmented UDP sender and record what arrives on chosen
 * groups. A send reads the whole file into a pool block and posts it to the send task's mailbox; a
 * tap registers this module's mailbox with the receive task and starts one reader thread, which
 * writes each message out and frees it. The lock covers the per-port counters and the reader's
 * start flag.
 */
#include "net/host/sudp_ctl.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_mbox.h"
#include "core/service/log_me.h"
#include "core/net/u_gmsg.h"
#include "net/t_sudp_in.h"

namespace {

constexpr long SUDP_CTL_MAX_FILE = 1048576;
constexpr unsigned SUDP_CTL_TAP_KIND = 9;

std::mutex s_lock;
std::map<U32, U32> s_counts;  // port -> messages written
bool s_bReaderStarted = false;

// Five characters at most keep the sum at or below 99999, so it cannot overflow before the range
// check; "00080" gives 80, while "0" and "65536" are refused.
BOOLEAN s_bPort(const char* text, U32* pu32Port) {
  if (text == nullptr || text[0] == '\0' || std::strlen(text) > 5) return FALSE;
  U32 value = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return FALSE;
    value = value * 10 + static_cast<U32>(*p - '0');
  }
  if (value < 1 || value > 65535) return FALSE;
  *pu32Port = value;
  return TRUE;
}

// Never returns. The 500-tick wait only bounds each receive; on a null message the loop waits
// again.
void s_vReader(void) {
  for (;;) {
    void* pMessage = L_MBOX_ReceiveWaitTicks(M_GMSG_TEST, 500);
    if (pMessage == nullptr) continue;
    auto* pHeader = static_cast<GENERIC_MESSAGE*>(pMessage);
    if (pHeader->Cmd == CMD_ID_SUDP_IN_RECEIVE) {
      auto* p = static_cast<MSG_SUDP_IN_RECEIVE*>(pMessage);
      // Sixteen bytes copied into seventeen zeroed ones always leave a terminator, even if the
      // field has none.
      char acGroup[17] = {};
      std::memcpy(acGroup, p->mcastAddress, 16);
      SUDP_CTL_vWriteReceived(p->cpMessageBody, p->u32MessageLength, p->u32Port, acGroup);
      // The body is a block of its own, so it is freed here and its pointer cleared before the
      // message itself is given back.
      H_MEMORY_vFree(p->cpMessageBody);
      p->cpMessageBody = nullptr;
    }
    H_MEMORY_vDumpMail(pMessage);
  }
}

BOOLEAN s_bSend(int argc, char* argv[]) {
  in_addr destination = {};
  U32 u32Port = 0;
  const bool bSingle = argc == 6 && std::strcmp(argv[5], "single") == 0;
  if ((argc != 5 && !bSingle) || inet_pton(AF_INET, argv[2], &destination) != 1 || !s_bPort(argv[3], &u32Port)) {
    log_me("host control: sudp send needs \"DEST PORT FILE [single]\"");
    return FALSE;
  }
  FILE* file = std::fopen(argv[4], "rb");
  if (file == nullptr) {
    log_me("host control: sudp send: cannot read %s: %s", argv[4], std::strerror(errno));
    return FALSE;
  }
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  // Exactly 1,048,576 bytes still pass; a failed ftell, which gives -1, is refused here too.
  if (size < 0 || size > SUDP_CTL_MAX_FILE) {
    std::fclose(file);
    log_me("host control: sudp send: %s is larger than %ld bytes", argv[4], SUDP_CTL_MAX_FILE);
    return FALSE;
  }
  // An empty file still asks for a one-byte block, so that a null pointer can be read as no
  // memory.
  auto* pu8Data = static_cast<U8*>(H_MEMORY_pvMallocNoWait(size > 0 ? static_cast<U32>(size) : 1));
  auto* pSend = static_cast<MSG_SUDP_OUT_SEND*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_OUT_SEND)));
  if (pu8Data == nullptr || pSend == nullptr || std::fread(pu8Data, 1, static_cast<size_t>(size), file) !=
                                                    static_cast<size_t>(size)) {
    std::fclose(file);
    if (pu8Data != nullptr) H_MEMORY_vFree(pu8Data);
    if (pSend != nullptr) H_MEMORY_vFree(pSend);
    log_me("host control: sudp send: no memory or a short read for %s", argv[4]);
    return FALSE;
  }
  std::fclose(file);
  std::memset(pSend, 0, sizeof *pSend);
  pSend->Header.Cmd = CMD_ID_SUDP_OUT_SEND;
  pSend->ucpMessage = pu8Data;
  pSend->u32MessageLength = static_cast<U32>(size);
  // inet_pton leaves the address in network byte order, and it is passed on that way.
  pSend->u32Address = destination.s_addr;
  pSend->u32Port = u32Port;
  pSend->u32Raw = 1;
  pSend->u32MultiPacket = bSingle ? 0 : 1;
  // Both blocks are out of this function's hands once posted; it neither frees nor touches them
  // again.
  L_MBOX_Send(M_SUDPOUT, pSend, NORMAL_PRIORITY, 0);
  return TRUE;
}

BOOLEAN s_bTap(int argc, char* argv[], unsigned doRegister) {
  U32 u32Port = 0, u32Group = 0;
  if (argc != 4 || !T_SUDP_IN_bParseGroup(argv[2], &u32Group) || !s_bPort(argv[3], &u32Port)) {
    log_me("host control: sudp %s needs \"GROUP PORT\" (a multicast group)", argv[1]);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // The flag is tested and set under the lock, so two commands cannot start two readers on one
    // mailbox.
    if (!s_bReaderStarted) {
      s_bReaderStarted = true;
      std::thread(s_vReader).detach();
    }
  }
  auto* p = static_cast<MSG_SUDP_IN_REGISTER*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SUDP_IN_REGISTER)));
  if (p == nullptr) {
    log_me("host control: sudp %s: no memory", argv[1]);
    return FALSE;
  }
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_SUDP_IN_REGISTER;
  p->doRegister = doRegister;
  p->port = u32Port;
  p->mailBox = M_GMSG_TEST;
  p->isRaw = 1;
  p->isMultiPacket = 1;
  p->uiSourceType = SUDP_CTL_TAP_KIND;
  std::strncpy(p->mcastAddress, argv[2], sizeof p->mcastAddress - 1);
  L_MBOX_Send(M_SUDPIN, p, NORMAL_PRIORITY, 0);
  return TRUE;
}

BOOLEAN s_bVerbSudp(int argc, char* argv[]) {
  if (argc >= 2 && std::strcmp(argv[1], "send") == 0) return s_bSend(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "tap") == 0) return s_bTap(argc, argv, 1);
  if (argc >= 2 && std::strcmp(argv[1], "untap") == 0) return s_bTap(argc, argv, 0);
  log_me("host control: sudp needs \"send\", \"tap\" or \"untap\"");
  return FALSE;
}

}  // namespace

void SUDP_CTL_vWriteReceived(const U8* pu8Bytes, U32 u32Length, U32 u32Port, const char* pcGroup) {
  U32 n = 0;
  {
    std::lock_guard<std::mutex> lock(s_lock);
    // A port's entry starts at zero, so its first file is number 1. The number is taken under the
    // lock; the file work runs outside it.
    n = ++s_counts[u32Port];
  }
  HOSTFS_mkdir("/host", 0755);
  HOSTFS_mkdir("/host/sudp", 0755);
  char acPath[64];
  std::snprintf(acPath, sizeof acPath, "/host/sudp/%u-%u.bin", u32Port, n);
  FILE* file = HOSTFS_fopen(acPath, "wb");
  if (file == nullptr) {
    log_me("host control: sudp: cannot write %s", acPath);
  } else {
    // An empty message still leaves a file of zero bytes and a log line.
    if (u32Length > 0) std::fwrite(pu8Bytes, 1, u32Length, file);
    std::fclose(file);
  }
  FILE* log = HOSTFS_fopen("/host/sudp.log", "a");
  if (log == nullptr) {
    log_me("host control: sudp: cannot open host/sudp.log");
    return;
  }
  std::fprintf(log, "%lld %u %s %u %u\n", static_cast<long long>(lm_gettime(nullptr)), u32Port, pcGroup, u32Length,
               n);
  std::fclose(log);
}

void SUDP_CTL_vStart(void) { HOSTCTL_vRegisterVerb("sudp", s_bVerbSudp); }
