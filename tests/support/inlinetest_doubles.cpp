/*
 * Stands in for the network, Bluetooth, card, coprocessor, mailbox, timer and clock services
 * around the inline test. TEST_InlineInstall clears the shared record g_d, fills the hook and seam
 * tables and resets the task; the doubles then take their answers from g_d and write what they
 * were asked into it. Time is simulated: the clocks move only when a double sleeps or waits. Tests
 * therefore set their answers after the install, feed text through TEST_InlineFeed, and call
 * TEST_InlineRemove at the end to put the real block and services back.
 */
#include "support/inlinetest_doubles.h"

#include <cstring>

#include "board/host/areas/instruments_host.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/store/h_nvram.h"
#include "core/store/t_nvram.h"
#include "instruments/instruments_seams.h"
#include "sonar/frontend/s_multi_tx.h"

namespace {

INLINETEST_DOUBLES g_d;
constexpr MBOX NVRAM_DOUBLE_MBOX = M_NVRAM;

U64 Millis(void) { return g_d.u32Millis; }
U64 Micros(void) { return g_d.u64Micros; }
// Moves both clocks together: 5 ms add 5 to one and 5000 to the other. No real time passes, so
// long timeouts cost a test nothing.
void SleepMs(U32 ms) {
  g_d.sleeps.push_back(ms);
  g_d.u32Millis += ms;
  g_d.u64Micros += static_cast<U64>(ms) * 1000;
}
// Moves the microsecond clock alone; the millisecond clock stays where it is.
void SleepUs(U32 us) { g_d.u64Micros += us; }
ERC Signal(SEMA sema) {
  g_d.signals.push_back(sema);
  return 0;
}
ERC QueueWait(QUEUE queue, void* element, U32 ticks) {
  g_d.queueWaits.push_back(ticks);
  auto& q = g_d.queues[queue];
  // An empty queue spends the whole wait on the simulated clock, one tick as one millisecond, and
  // then fails, so loops that watch for a timeout still end.
  if (q.empty()) {
    SleepMs(ticks);
    return -1;
  }
  *static_cast<U16*>(element) = q.front();
  q.pop_front();
  return 0;
}
BOOLEAN Address(int, const char*, U32* pu32) {
  if (!g_d.bHaveAddress) return FALSE;
  *pu32 = 0x0100007F;
  return TRUE;
}
int IcmpOpen(void) { return g_d.bIcmpOpens ? 77 : -1; }
ssize_t IcmpSend(int, const void*, size_t n, U32) { return static_cast<ssize_t>(n); }
int IcmpWait(int fd, U32 ms) {
  // A test's own function takes over the wait, including any movement of the clock. Without one
  // the time runs out and 0 reports that nothing came.
  if (g_d.icmpWait) return g_d.icmpWait(fd, ms);
  SleepMs(ms);
  return 0;
}
ssize_t IcmpReceive(int, void* p, size_t n) { return g_d.icmpReceive ? g_d.icmpReceive(p, n) : -1; }
void Close(int) {}
U32 Pid(void) { return g_d.u32Pid; }
int BtConnect(const U8*) { return g_d.bBtConnects ? 88 : -1; }
ssize_t BtWrite(int, const void*, size_t n) { return static_cast<ssize_t>(n); }
ssize_t BtRead(int, void* p, size_t n) {
  // Copies no more than the caller's buffer takes. The echo is not used up, so a further read gets
  // the same bytes from the start.
  const size_t m = std::min(n, g_d.btEcho.size());
  memcpy(p, g_d.btEcho.data(), m);
  return static_cast<ssize_t>(m);
}
BOOLEAN BtRssi(const U8*, S32* ps32) {
  // Each reading is handed out once, in order; after the last one the read fails.
  if (g_d.rssi.empty()) return FALSE;
  *ps32 = g_d.rssi.front();
  g_d.rssi.pop_front();
  return TRUE;
}
BOOLEAN InitCard(U32 slot) { return g_d.bCardInits && g_d.cardPresent[slot]; }
void Umount(U32) {}
BOOLEAN CardPresent(U32 slot) { return g_d.cardPresent[slot]; }
int Random(void) { return 42; }
BOOLEAN Ready(void) { return g_d.bCoprocessorReady; }
U8 g_au8Block[COPROC_TRANSFER_BYTES];
U8* s_pu8RealBlock = nullptr;  // the front end's block while the doubles stand in
S32 Transfer(U8* p, U32, COPROC_DATA_DIRECTION e) {
  if (e == SEND_TO_COPROC) {
    // Copies one whole wire command whatever length was passed, so p must hold MULTI_TX_WIRE_SIZE
    // bytes.
    g_d.commandsSent.emplace_back(p, p + MULTI_TX_WIRE_SIZE);
    return MULTI_TX_WIRE_SIZE;
  }
  // No prepared block means a failed transfer. A prepared one is copied in full and must fit the
  // caller's buffer.
  if (g_d.receiveBlock.empty()) return -1;
  memcpy(p, g_d.receiveBlock.data(), g_d.receiveBlock.size());
  return static_cast<S32>(g_d.receiveBlock.size());
}
void ReadAdc(void) {}

BOOLEAN Transmit(U8 port, const char* p, int n) {
  // The two ports are kept apart because TEST_InlineFeed reads only port 2's text; output to other
  // ports is accepted and dropped.
  if (port == 2) g_d.sent.append(p, static_cast<size_t>(n));
  if (port == 1) g_d.sentChannel1.append(p, static_cast<size_t>(n));
  return TRUE;
}
BOOLEAN Drained(U8) { return TRUE; }
BOOLEAN RegisterChannel(U8, U8, SEMA) { return TRUE; }
BOOLEAN RegisterKeys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN RegisterLayer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                      DB_TEXT_TABLE) {
  return g_d.bViewRegisters;
}
BOOLEAN Unicode(void) { return g_d.bUnicode; }
ERC Send(MBOX mbox, void* pMessage, PRIORITY, SEMA) {
  // The command is noted before the message is freed. The double acts as the receiver, which owns
  // a posted message, so nothing stays in a mailbox.
  g_d.posts.emplace_back(mbox, static_cast<GENERIC_MESSAGE*>(pMessage)->Cmd);
  H_MEMORY_vFree(pMessage);
  return 0;
}
ERC SendWaitTicks(MBOX mbox, void* pMessage, PRIORITY, SEMA, U32) {
  auto* pGeneric = static_cast<GENERIC_MESSAGE*>(pMessage);
  g_d.posts.emplace_back(mbox, pGeneric->Cmd);
  // A negative nEfuseAnswer plays a receiver that never replies: 5000 ms pass, the message is
  // freed here and the send fails. Otherwise the answer replaces the command in the message, which
  // stays with the caller to read.
  if (pGeneric->Cmd == CMD_ID_PROGRAM_EFUSE) {
    if (g_d.nEfuseAnswer < 0) {
      SleepMs(5000);
      H_MEMORY_vFree(pMessage);
      return -1;
    }
    pGeneric->Cmd = static_cast<CMD_ID>(g_d.nEfuseAnswer);
    return 0;
  }
  if (pGeneric->Cmd == CMD_ID_WRITE_SONAR_DATA || pGeneric->Cmd == CMD_ID_READ_SONAR_DATA) {
    auto* pRequest = static_cast<MSG_WRITE_SONAR_DATA*>(pMessage);
    // A write turns the caller's data into bytes and keeps them; a read turns them back. Before
    // the first write there is no full block, so a read leaves the caller's data as it was.
    if (pGeneric->Cmd == CMD_ID_WRITE_SONAR_DATA) {
      g_d.storedBlock.assign(SONAR_DATA_BLOCK_BYTES, 0);
      U_INLINETEST_vBlockBytes(pRequest->pSonarData, g_d.storedBlock.data());
    } else if (g_d.storedBlock.size() == SONAR_DATA_BLOCK_BYTES) {
      U_INLINETEST_vBlockFromBytes(g_d.storedBlock.data(), pRequest->pSonarData);
    }
    // Set apart from the copying, so a test can have the store report failure although the bytes
    // were moved.
    pRequest->bSuccess = g_d.bNvramSucceeds;
  }
  return 0;
}
ERC SendWait(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema) {
  // The tick count does not matter, because SendWaitTicks ignores it.
  return SendWaitTicks(mbox, pMessage, priority, sema, 0);
}
ERC Terminate(TASK t) {
  g_d.terminated.push_back(t);
  return 0;
}
ERC SetPriority(TASK t, PRIORITY p) {
  g_d.priorities.emplace_back(t, p);
  return 0;
}
ERC Shutdown(const FOURCHARID* pKeep) {
  // Only the list of the latest shutdown is kept. It ends at a zero identifier, so pKeep must not
  // be null.
  g_d.keepAlive.clear();
  for (; *pKeep != 0; pKeep++) g_d.keepAlive.push_back(*pKeep);
  return 0;
}
BOOLEAN Scratch(U32 code1, U32 code2) {
  // Counts only calls that carry both codes, though any call is answered with TRUE.
  if (code1 == H_NVRAM_SCRATCH_CODE1 && code2 == H_NVRAM_SCRATCH_CODE2) g_d.u32Scratches++;
  return TRUE;
}
void Nothing(void) {}
void DeleteAll(BOOLEAN) {}
void UnitShutdown(void) { g_d.u32Shutdowns++; }
// Records the text and returns, so the code after a fatal error goes on running under test.
void Fatal(const char*, int, const char* p) { g_d.fatals.emplace_back(p); }
void NoReset(BOOLEAN, BOOLEAN) {}
TIMER_INFO* TimerStart(TIMER_INFO* slot, U32 first, U32 repeat, SEMA) {
  // The first and repeat times are recorded and the caller's own slot is returned; nothing ever
  // fires.
  g_d.timerStarts.emplace_back(first, repeat);
  return slot;
}
ERC TimerStop(TIMER_INFO*) {
  g_d.u32TimerStops++;
  return 0;
}
INSTRUMENTS_SEAMS s_seams{};

}  // namespace

INLINETEST_DOUBLES& TEST_InlineDoubles(void) { return g_d; }
INSTRUMENTS_SEAMS& TEST_InlineSeams(void) { return s_seams; }

void TEST_InlineInstall(void) {
  // Discards all earlier answers and records, so a test's settings must follow the install.
  g_d = INLINETEST_DOUBLES{};
  memset(g_au8Block, 0, sizeof g_au8Block);
  INSTHOST_HOOKS h{};
  h.vSleepUs = SleepUs;
  h.iIcmpOpen = IcmpOpen;
  h.IcmpSend = IcmpSend;
  h.iIcmpWait = IcmpWait;
  h.IcmpReceive = IcmpReceive;
  h.vIcmpClose = Close;
  h.u32ProcessId = Pid;
  h.iBtConnect = BtConnect;
  h.BtWrite = BtWrite;
  h.BtRead = BtRead;
  h.vBtClose = Close;
  h.bBtReadRssi = BtRssi;
  h.iRandom = Random;
  INSTHOST_vSetHooks(&h);
  // Installing twice without a removal would otherwise save the double's own block as the real one
  // and lose the pointer to restore.
  if (gpu8NonCachedDataBlock != g_au8Block) s_pu8RealBlock = gpu8NonCachedDataBlock;
  gpu8NonCachedDataBlock = g_au8Block;
  INSTRUMENTS_SEAMS& t = s_seams;
  // Members that are not assigned below stay null.
  t = INSTRUMENTS_SEAMS{};
  t.U_UART_bTransmitData = Transmit;
  t.DD_UART_bIsTxShifterEmpty = Drained;
  t.U_UART_bRegisterForChannel = RegisterChannel;
  t.U_KEYBOARD_bRegisterKeys = RegisterKeys;
  t.U_VIEW_bRegisterLayer = RegisterLayer;
  t.U_WSTRING_bIsUnicodeLanguage = Unicode;
  t.L_MBOX_Send = Send;
  t.L_MBOX_SendWait = SendWait;
  t.L_MBOX_SendWaitTicks = SendWaitTicks;
  t.L_TASK_Terminate = Terminate;
  t.L_TASK_SetPriority = SetPriority;
  t.U_SHUTDOWN_vShutdown = Shutdown;
  t.H_NVRAM_bScratchNVR = Scratch;
  t.H_NVRAM_vFlashWriteBack = Nothing;
  t.T_NVRAM_vInitHardware = Nothing;
  t.T_NAV_NVRAM_vErase = Nothing;
  t.T_NAV_NVRAM_vInit = Nothing;
  t.T_NAV_vDeleteAllTracksWaypointsRoutes = DeleteAll;
  t.H_SHUTDOWN_vShutdown = UnitShutdown;
  t.ERROR_error = Fatal;
  t.U_RESET_vReset = NoReset;
  t.L_TIMER_Start = TimerStart;
  t.L_TIMER_Stop = TimerStop;
  t.L_CLOCK_qwGetTimeInMillis = Millis;
  t.L_CLOCK_qwGetTimeInMicros = Micros;
  t.L_CLOCK_Sleep = SleepMs;
  t.L_SEMA_Signal = Signal;
  t.L_QUEUE_GetWaitTicks = QueueWait;
  t.DD_SD_bInitCard = InitCard;
  t.DD_SD_vUmount = Umount;
  t.DD_SD_bIsCardPresent = CardPresent;
  t.H_COPROC_bCoprocessorReady = Ready;
  t.H_COPROC_s32Transfer = Transfer;
  t.H_COPROC_vReadAdcInputs = ReadAdc;
  t.HOST_NETIF_bGetAddress = Address;
  INSTRUMENTS_vSetSeams(&t);
  // The resets come after the seams, so whatever they call already meets the doubles.
  T_INLINETEST_vReset();
  U_INLINETEST_vResetLoader();
  // Publishes the mailbox number under TNVR without expiry, so it can be looked up however far the
  // simulated clock has moved.
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), NVRAM_DOUBLE_MBOX, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

void TEST_InlineRemove(void) {
  INSTHOST_vSetHooks(nullptr);
  // Restores the pointer only while the double's block is in place; a removal without an install
  // changes nothing here.
  if (gpu8NonCachedDataBlock == g_au8Block) gpu8NonCachedDataBlock = s_pu8RealBlock;
  INSTRUMENTS_vSetSeams(nullptr);
  T_INLINETEST_vReset();
  // The receiver resets the task asked the NMEA task for.
  while (void* m = L_MBOX_Receive(M_NMEA)) H_MEMORY_vDumpMail(m);
}

std::string TEST_InlineFeed(const std::string& text) {
  // Remembering the length first lets the result hold only the reply to this text, while g_d.sent
  // keeps growing.
  const size_t n = g_d.sent.size();
  for (char c : text) T_INLINETEST_vFeed(static_cast<U8>(c));
  return g_d.sent.substr(n);
}

std::vector<std::string> TEST_InlineLines(const std::string& sent) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Lines are taken up to each CR LF and text after the last one is left out: "A\r\n\r\nB" gives
  // "A" and an empty line.
  for (size_t pos; (pos = sent.find("\r\n", start)) != std::string::npos; start = pos + 2) {
    lines.push_back(sent.substr(start, pos - start));
  }
  return lines;
}

std::vector<U8> TEST_InlineReceiveBlock(U8 u8Channel, const std::vector<U8>& noise, const std::vector<U8>& samples) {
  const size_t nValues = INLINETEST_NOISE_SAMPLES + INLINETEST_SONAR_SAMPLES;
  std::vector<U8> block(RX_BLOCK_DATA_OFFSET + RX_CHANNELS * nValues, 0);
  for (size_t i = 0; i < noise.size() && i < INLINETEST_NOISE_SAMPLES; i++) {
    // The channels are interleaved in groups of three bytes. For channel 1 the noise value 2 lands
    // at 3 * 2 + 1 = 7 past the data offset. The channel must be 0-2, or the value falls into a
    // later group.
    block[RX_BLOCK_DATA_OFFSET + 3 * i + u8Channel] = noise[i];
  }
  for (size_t i = 0; i < samples.size() && i < INLINETEST_SONAR_SAMPLES; i++) {
    // The samples follow the full noise area even when fewer noise values were given. Bytes that
    // are not supplied stay 0, and surplus values are ignored.
    block[RX_BLOCK_DATA_OFFSET + 3 * (INLINETEST_NOISE_SAMPLES + i) + u8Channel] = samples[i];
  }
  return block;
}
