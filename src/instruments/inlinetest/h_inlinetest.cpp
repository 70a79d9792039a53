// The in-line test's checks: keypad steps, backlight cycle, the measurements of command "t",
// the SD card, serial loopback, Ethernet ping, authentication chip and Bluetooth checks, and
// the map checksum list.
#include "instruments/inlinetest/h_inlinetest.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "board/devices/dd_sd.h"
#include "board/host/areas/instruments_host.h"
#include "board/host/hostcmd.h"
#include "board/host/host_netif.h"
#include "board/host/hostfs.h"
#include "board/util/u_md5.h"
#include "board/devices/u_uart.h"
#include "core/gen/service_tables.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "instruments/instruments_seams.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "instruments/nmea/t_nmea_diag.h"

namespace {

// Appends text to a 200-character key text, always terminated.
void s_vAppend(char* pcText, const char* pcMore) {
  // The length is capped at one less than the buffer, so at least the terminator always fits; text
  // that does not fit is cut off, and a full buffer stays as it is.
  const size_t n = strnlen(pcText, INLINETEST_TEXT_SIZE - 1);
  snprintf(pcText + n, INLINETEST_TEXT_SIZE - n, "%s", pcMore);
}

struct KEYPAD_ROW {
  U32 u32Key;
  CURSOR_POSITION eDirection;  // CURSOR_UP for keys that are not the cursor
  const char* pcName;
};
// Row r holds the keys of steps 2r (press) and 2r + 1 (release).
const KEYPAD_ROW s_aKeypad[16] = {
    {KEY_BIT_VIEW, CURSOR_UP, "View Key--"},         {KEY_BIT_MENU, CURSOR_UP, "Menu Key--"},
    {KEY_BIT_EXIT, CURSOR_UP, "Exit Key--"},         {KEY_BIT_SOFT1, CURSOR_UP, "Right Soft Key--"},
    {KEY_BIT_SOFT2, CURSOR_UP, "Center Soft Key--"}, {KEY_BIT_SOFT3, CURSOR_UP, "Left Soft Key--"},
    {KEY_BIT_POWER, CURSOR_UP, "Power Key--"},       {KEY_BIT_GOTO, CURSOR_UP, "Goto Key--"},
    {KEY_BIT_MARK, CURSOR_UP, "Mark Key--"},         {KEY_BIT_INFO, CURSOR_UP, "Info Key--"},
    {KEY_BIT_ZOOM_OUT, CURSOR_UP, "Zoom out Key--"}, {KEY_BIT_ZOOM_IN, CURSOR_UP, "Zoom in Key--"},
    {KEY_BIT_CURSOR, CURSOR_NORTH, "Cursor North Key--"}, {KEY_BIT_CURSOR, CURSOR_SOUTH, "Cursor South Key--"},
    {KEY_BIT_CURSOR, CURSOR_EAST, "Cursor East Key--"},   {KEY_BIT_CURSOR, CURSOR_WEST, "Cursor West Key--"},
};

// A float reading as the unit's whole-number conversion of (value + 0.5) gives it: below 0
// and not-a-number read 0, above the range the largest value.
U32 s_u32Round(float f) {
  // Adding in double keeps the half exact for large readings: 12.5 gives 13.0 and reads 13, -0.3
  // gives 0.2 and reads 0. The negated comparison below is what catches not-a-number.
  const double d = static_cast<double>(f) + 0.5;
  if (!(d >= 0.0)) return 0;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<U32>(d);
}

// With bNeedValid FALSE an item that can be fetched but is marked invalid still counts as a
// reading. The callers turn FALSE into PENDING, not into a failure.
BOOLEAN s_bFetchFloat(const char (&id)[5], float* pf, BOOLEAN bNeedValid) {
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr)) return FALSE;
  return !bNeedValid || bValid;
}

TEST_RESULT s_eTemperature(const char (&id)[5], BOOLEAN bNeedValid, U32* pu32Value, U16 u16Min, U16 u16Max) {
  // The analog inputs are read before the database fetch; the other order would judge whatever an
  // earlier reading left there.
  INSTRUMENTS_SEAM(H_COPROC_vReadAdcInputs)();
  float f = 0.0f;
  if (!s_bFetchFloat(id, &f, bNeedValid)) return PENDING;
  *pu32Value = s_u32Round(f);
  // The limits are applied to the unrounded reading while the caller gets the rounded one: with a
  // maximum of 80, a reading of 80.4 is handed back as 80 and still fails.
  return (static_cast<float>(u16Min) <= f && f <= static_cast<float>(u16Max)) ? PASS : FAIL;
}

// Collects one loopback answer: the first element within 250 ms, then further elements until
// an LF is stored or 14 characters are held, each within 250 ms.
void s_vCollect(QUEUE queue, char acOut[15]) {
  size_t n = 0;
  acOut[0] = '\0';
  while (n < 14) {
    U16 u16Element = 0;
    if (INSTRUMENTS_SEAM(L_QUEUE_GetWaitTicks)(queue, &u16Element, 250) != 0) break;
    // Only the low byte of the 16-bit queue element is the character; the text is terminated after
    // each one, so a timeout leaves a usable string.
    acOut[n++] = static_cast<char>(u16Element & 0xFF);
    acOut[n] = '\0';
    if ((u16Element & 0xFF) == '\n') break;
  }
}

// 13 characters, so the LF that ends s_vCollect arrives before its limit of 14. Comparing 14
// characters also covers the terminator.
constexpr char LOOPBACK_TEXT[] = "%TEST PASSED\n";

}  // namespace

BOOLEAN H_INLINETEST_bInterfaceAddress(const char* pcUnitName, U32* pu32Address) {
  // The socket carries no traffic; it is only the handle the interface query needs, and it is
  // closed whether or not the address was found.
  const int fd = INSTHOST_iDatagramSocket();
  if (fd < 0) return FALSE;
  const BOOLEAN bFound = INSTRUMENTS_SEAM(HOST_NETIF_bGetAddress)(fd, pcUnitName, pu32Address);
  INSTHOST_vClose(fd);
  return bFound;
}

// Cut to 32 bits, so the value wraps; intervals must be taken as an unsigned difference, which
// stays right across one wrap.
U32 H_INLINETEST_u32Millis(void) { return static_cast<U32>(INSTRUMENTS_SEAM(L_CLOCK_qwGetTimeInMillis)()); }

// Goes back to the press half of the current key: clearing bit 0 turns step 13 into 12 and leaves
// 12 alone. A step outside the sequence restarts at 0.
void H_INLINETEST_vResetCurrentKeyTest(TESTING_KEY* pStep) {
  if (*pStep < 0 || *pStep > LAST_KEY) {
    *pStep = 0;
  } else {
    *pStep &= ~1;
  }
}

// Advances the step only when the message fits it: a press moves 2r to 2r + 1, a release moves
// that to the next key's press. Independently of the step it rebuilds the two display texts, first
// moving the last action to the previous one.
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pMessage, TESTING_KEY* pStep, char* pcLastKeyAction,
                                    char* pcPrevKeyAction) {
  if (pcLastKeyAction[0] != '\0') {
    snprintf(pcPrevKeyAction, INLINETEST_TEXT_SIZE, "%s", pcLastKeyAction);
    pcLastKeyAction[0] = '\0';
  }
  const BOOLEAN bDown = pMessage->state == KEY_DOWN;
  if (pMessage->key == KEY_BIT_CURSOR) {
    // A released cursor reports no direction, so the text cannot name one and the release half of
    // any of the four cursor rows is accepted: 25, 27, 29 and 31.
    if (pMessage->cursor == CURSOR_UP) {
      s_vAppend(pcLastKeyAction, "Cursor Key--");
      if (*pStep == 25 || *pStep == 27 || *pStep == 29 || *pStep == 31) (*pStep)++;
    } else {
      // Rows 12 to 15 are the cursor directions. A direction without a row changes neither the
      // step nor the text and sounds no click here.
      for (int r = 12; r < 16; r++) {
        if (s_aKeypad[r].eDirection != pMessage->cursor) continue;
        s_vAppend(pcLastKeyAction, s_aKeypad[r].pcName);
        if (*pStep == 2 * r) {
          if (bDown) {
            *pStep = 2 * r + 1;
            INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
          }
        } else {
          // Reached for the wrong direction and also for a repeated direction while its release is
          // awaited: step 25 then falls back to 24 and north must be pressed again.
          H_INLINETEST_vResetCurrentKeyTest(pStep);
          INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
        }
        break;
      }
    }
  } else {
    // Only rows 0 to 11 are searched, since the cursor rows share one key bit and are told apart
    // by direction above. A key outside the table gets the bad click but leaves the step as it
    // was.
    int nRow = -1;
    for (int r = 0; r < 12; r++) {
      if (s_aKeypad[r].u32Key == pMessage->key) nRow = r;
    }
    if (nRow < 0) {
      INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
    } else {
      s_vAppend(pcLastKeyAction, s_aKeypad[nRow].pcName);
      if (*pStep == 2 * nRow) {
        // Another state of the expected key, such as a late release, neither advances nor resets
        // the step.
        if (bDown) {
          *pStep = 2 * nRow + 1;
          INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_GOOD);
        }
      } else if (*pStep == 2 * nRow + 1) {
        if (pMessage->state == KEY_UP) *pStep = 2 * nRow + 2;
      } else {
        // A wrong key resets the step on any state but clicks only on its press, so pressing and
        // releasing it sounds one bad click, not two.
        H_INLINETEST_vResetCurrentKeyTest(pStep);
        if (bDown) INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_KEYCLICK_BAD);
      }
    }
  }
  // Added last because the key name must already be in the text; a state that is neither down nor
  // up leaves the name alone.
  if (bDown) s_vAppend(pcLastKeyAction, "Pressed");
  if (pMessage->state == KEY_UP) s_vAppend(pcLastKeyAction, "Released");
}

namespace {
// Index of the level the next call will set; it stays within 0 to 2 and persists between calls
// until the reset.
U32 s_u32BacklightIndex = 0;
}
void H_INLINETEST_vResetBackLightCycle(void) { s_u32BacklightIndex = 0; }
// Each call sets the next level, 3, 6, 10 and then 3 again, by writing the "SBAK" item, and
// returns the level just written.
U32 H_INLINETEST_u32TestBackLight(void) {
  static const U32 s_au32Levels[3] = {3, 6, 10};
  const U32 u32Level = s_au32Levels[s_u32BacklightIndex];
  s_u32BacklightIndex = (s_u32BacklightIndex + 1) % 3;
  H_DATABASE_bUpdateValueU32(FCID("SBAK"), u32Level, P_TESTMODE);
  return u32Level;
}

TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Value, S16 s16Min, S16 s16Max) {
  float f = 0.0f;
  // The valid flag is not required here, so a stored speed marked invalid is still judged; PENDING
  // means that the fetch itself failed.
  if (!s_bFetchFloat("ISTW", &f, FALSE)) return PENDING;
  *pu32Value = s_u32Round(f);
  return (static_cast<float>(s16Min) <= f && f <= static_cast<float>(s16Max)) ? PASS : FAIL;
}

TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Value, U16 u16Min, U16 u16Max) {
  return s_eTemperature("ITMT", FALSE, pu32Value, u16Min, u16Max);
}

// Unlike the transducer's temperature, this one needs the item's valid flag; without it the test
// stays PENDING.
TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Value, U16 u16Min, U16 u16Max) {
  return s_eTemperature("ITMS", TRUE, pu32Value, u16Min, u16Max);
}

// The maximum comes before the minimum in the parameters, the reverse of the speed and temperature
// tests.
TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Value, S16 s16Max, S16 s16Min) {
  INSTRUMENTS_SEAM(H_COPROC_vReadAdcInputs)();
  float f = 0.0f;
  if (!s_bFetchFloat("IVLT", &f, TRUE)) return PENDING;
  *pu32Value = s_u32Round(f);
  // Judged on the rounded value, unlike the temperatures: 11.6 counts as 12 and meets a minimum of
  // 12. Limits must not be negative, because the cast would turn -1 into 4294967295.
  if (*pu32Value < static_cast<U32>(static_cast<S32>(s16Min))) return FAIL;
  return *pu32Value <= static_cast<U32>(static_cast<S32>(s16Max)) ? PASS : FAIL;
}

// Judges the average that the NMEA side holds for one satellite, of whose number only the low byte
// is used. The value is stored before the check, so the caller also gets it on FAIL; PENDING is
// not returned.
TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Value, S16 s16Max, S16 s16Min, S16 s16SatelliteNo) {
  *pu32Value = T_NMEA_u32GetAvgCnoValues(static_cast<U8>(s16SatelliteNo & 0xFF));
  return (static_cast<U32>(static_cast<S32>(s16Min)) <= *pu32Value &&
          *pu32Value <= static_cast<U32>(static_cast<S32>(s16Max)))
             ? PASS
             : FAIL;
}

TEST_RESULT H_INLINETEST_eCheckNand(const char* pcFile1, const char* pcFile2, BOOLEAN bRequireBoth) {
  // A file counts as present when it can be opened for reading; a null or empty name counts as
  // absent, so with bRequireBoth it fails the test.
  auto exists = [](const char* pcName) {
    if (pcName == nullptr || pcName[0] == '\0') return false;
    FILE* pFile = HOSTFS_fopen(pcName, "r");
    if (pFile == nullptr) return false;
    fclose(pFile);
    return true;
  };
  const bool b1 = exists(pcFile1);
  const bool b2 = exists(pcFile2);
  return (bRequireBoth ? (b1 && b2) : (b1 || b2)) ? PASS : FAIL;
}

// Returns 2 when the text read back matches, 1 for a bad slot or a card that does not initialise,
// 3 when writing failed and 4 when reading back failed.
int H_INLINETEST_eTestMMC(U32 u32Slot) {
  if (u32Slot > 1) return 1;
  // The slot is unmounted first so that the initialisation starts afresh instead of on a mount
  // left from an earlier run.
  INSTRUMENTS_SEAM(DD_SD_vUmount)(u32Slot);
  if (!INSTRUMENTS_SEAM(DD_SD_bInitCard)(u32Slot)) return 1;
  char acName[64];
  // A random number gives, for slot 1 and 42, /mnt/mmc1/test0042.txt, which makes it unlikely that
  // a file left by another run is read back.
  snprintf(acName, sizeof acName, "/mnt/mmc%u/test%04d.txt", u32Slot, INSTHOST_iRandom() % 1000);
  log_me("Opening %s", acName);
  static const char s_acText[] = "Testing SD write\n";
  int nResult = 2;
  FILE* pFile = HOSTFS_fopen(acName, "w");
  if (pFile == nullptr) {
    log_me("Failed opening %s for write, result = %d", acName, 3);
    nResult = 3;
  } else {
    log_me("%s opened", acName);
    // The flush brings out write errors that fputs alone would leave hidden in the buffer.
    if (fputs(s_acText, pFile) < 0 || fflush(pFile) != 0) {
      log_me("fprintf(fp, testStr ) == -1, result = %d", 3);
      nResult = 3;
    } else {
      log_me("Success on write? result = %d", nResult);
      log_me("Write succeeded if we are here, result = %d", nResult);
    }
    // Asks the system to write the data out to the card before the file is closed and opened again
    // for reading.
    fsync(fileno(pFile));
    if (fclose(pFile) != 0) nResult = 3;
  }
  if (nResult == 2) {
    pFile = HOSTFS_fopen(acName, "r");
    if (pFile == nullptr) {
      log_me("Failed opening %s for read, result = %d", acName, 4);
      nResult = 4;
    } else {
      char acLine[100];
      if (fgets(acLine, sizeof acLine, pFile) == nullptr) {
        log_me("Failed reading line from %s, result = %d", acName, 4);
        nResult = 4;
      } else {
        log_me("wrote: %s", s_acText);
        log_me("read: %s", acLine);
        // 18 characters are the 17 of the text and its terminator, so a longer line does not match
        // either.
        if (strncmp(acLine, s_acText, 18) != 0) {
          log_me("strncmp failed, result = %d", 4);
          nResult = 4;
        } else {
          log_me("Strings Match--Pass!");
        }
      }
      fclose(pFile);
    }
  }
  // Runs after failures too, so that a partly written test file does not stay on the card.
  HOSTFS_unlink(acName);
  return nResult;
}

// Waits for the card to be taken out: PENDING while one is present, PASS once the slot is empty.
// The sync comes first so that buffered data is written before the card is pulled.
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot) {
  sync();
  return INSTRUMENTS_SEAM(DD_SD_bIsCardPresent)(u32Slot) ? PENDING : PASS;
}

TEST_RESULT H_INLINETEST_eAccessoryPort(U32*) {
  BOOLEAN bValid = FALSE;
  BOOLEAN bValue = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("AC01"), &bValue, &bValid, nullptr) || !bValid) return PENDING;
  return bValue ? PASS : FAIL;
}

// Two stages: the text goes out on UART 2 and must come back there, and only then is UART 3 tried
// through its transmit queue. pcOut receives the answer of the last stage run, which on a failure
// shows what arrived instead.
TEST_RESULT H_INLINETEST_eTestExternalNmea(char* pcOut, size_t nSize) {
  char acReceived[15];
  INSTRUMENTS_SEAM(U_UART_bTransmitData)(2, LOOPBACK_TEXT, static_cast<int>(strlen(LOOPBACK_TEXT)));
  s_vCollect(Q_RECEIVE_UART2, acReceived);
  bool bPass = strncmp(acReceived, LOOPBACK_TEXT, 14) == 0;
  if (bPass) {
    acReceived[0] = '\0';
    for (const char* p = LOOPBACK_TEXT; *p != '\0'; p++) {
      const U8 u8 = static_cast<U8>(*p);
      // The transmit queue takes one character per element.
      L_QUEUE_Put(Q_TRANSMIT_UART3, &u8);
    }
    s_vCollect(Q_RECEIVE_UART3, acReceived);
    bPass = strncmp(acReceived, LOOPBACK_TEXT, 14) == 0;
  }
  if (nSize > 0) snprintf(pcOut, nSize, "%s", acReceived);
  return bPass ? PASS : FAIL;
}

// Accepts exactly four decimal parts of one to three digits, each at most 255, with nothing
// before, between or after them but the dots. The address is written only on success, in network
// byte order.
BOOLEAN H_INLINETEST_bParseIPv4(const char* pcText, U32* pu32Address) {
  U32 au32Part[4];
  const char* p = pcText;
  for (int i = 0; i < 4; i++) {
    if (*p < '0' || *p > '9') return FALSE;
    U32 v = 0;
    int nDigits = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + static_cast<U32>(*p - '0');
      // Checked after each digit, so v cannot overflow however long the digit string is.
      if (++nDigits > 3 || v > 255) return FALSE;
      p++;
    }
    au32Part[i] = v;
    if (i < 3) {
      if (*p != '.') return FALSE;
      p++;
    }
  }
  if (*p != '\0') return FALSE;
  const U32 u32Host = au32Part[0] << 24 | au32Part[1] << 16 | au32Part[2] << 8 | au32Part[3];
  *pu32Address = htonl(u32Host);
  return TRUE;
}

// The Internet checksum: 16-bit big-endian words are summed, carries are folded back in and the
// result is inverted. Bytes 08 00 FF FF sum to 0x107FF, fold to 0x0800 and give 0xF7FF.
U16 H_INLINETEST_u16Checksum(const U8* pu8Data, size_t nBytes) {
  U32 u32Sum = 0;
  size_t i = 0;
  for (; i + 1 < nBytes; i += 2) u32Sum += static_cast<U32>(pu8Data[i]) << 8 | pu8Data[i + 1];
  // An odd last byte counts as the high half of a word whose low half is zero.
  if (i < nBytes) u32Sum += static_cast<U32>(pu8Data[i]) << 8;
  while (u32Sum >> 16) u32Sum = (u32Sum & 0xFFFF) + (u32Sum >> 16);
  return static_cast<U16>(~u32Sum);
}

void H_INLINETEST_vBuildEchoRequest(U8 au8Out[INLINETEST_ICMP_REQUEST_BYTES], U16 u16Id) {
  memset(au8Out, 0, INLINETEST_ICMP_REQUEST_BYTES);
  au8Out[0] = 8;  // echo request, code 0
  au8Out[4] = static_cast<U8>(u16Id >> 8);
  au8Out[5] = static_cast<U8>(u16Id);
  au8Out[6] = static_cast<U8>(INLINETEST_ICMP_SEQUENCE >> 8);
  au8Out[7] = static_cast<U8>(INLINETEST_ICMP_SEQUENCE & 0xFF);
  // The sum must be taken while bytes 2 and 3 are still zero from the memset, and after the
  // identifier and sequence are in place; any later change to the request would invalidate it.
  const U16 u16Sum = H_INLINETEST_u16Checksum(au8Out, INLINETEST_ICMP_REQUEST_BYTES);
  au8Out[2] = static_cast<U8>(u16Sum >> 8);
  au8Out[3] = static_cast<U8>(u16Sum);
}

// Returns 0 for the answer to our request, 1 for a well-formed packet that is something else,
// which lets the ping go on waiting, and -1 for a malformed one, which ends it.
int H_INLINETEST_iCheckIcmpReply(const U8* pu8Datagram, size_t nBytes, U16 u16Id) {
  // 28 bytes are the shortest IPv4 header, 20, and the 8-byte ICMP header.
  if (nBytes < 28) return -1;
  // The low nibble counts 32-bit words: 0x45 gives a 20-byte header, while 0x46 gives 24 with
  // options, so that the datagram then needs at least 32 bytes.
  const size_t nHeader = static_cast<size_t>(pu8Datagram[0] & 0x0F) * 4;
  if ((pu8Datagram[0] >> 4) != 4 || nHeader < 20 || nHeader + 8 > nBytes) return -1;
  const U8* pIcmp = pu8Datagram + nHeader;
  if (pIcmp[0] != 0) {
    log_me("Recv: not an echo reply \n");
    return 1;
  }
  const U16 u16Sequence = static_cast<U16>(pIcmp[6] << 8 | pIcmp[7]);
  if (u16Sequence != INLINETEST_ICMP_SEQUENCE) {
    log_me("received sequence # %d\n", u16Sequence);
    return 1;
  }
  const U16 u16Got = static_cast<U16>(pIcmp[4] << 8 | pIcmp[5]);
  if (u16Got != u16Id) {
    log_me("received id  %d\n", u16Got);
    return 1;
  }
  return 0;
}

// pcTarget is both input and output: it holds the address on entry and is overwritten with the
// elapsed time or an error text, so the caller must fill it in again before the next ping.
int H_INLINETEST_iPing(char* pcTarget, size_t nSize) {
  auto fail = [&](const char* pcText) {
    snprintf(pcTarget, nSize, "%s", pcText);
    return -1;
  };
  U32 u32Address = 0;
  if (!H_INLINETEST_bParseIPv4(pcTarget, &u32Address)) return fail("Error--Bad ip address");
  const int fd = INSTHOST_iIcmpOpen();
  if (fd < 0) return fail("Error--socket error");
  const U16 u16Id = static_cast<U16>(INSTHOST_u32ProcessId() & 0xFFFF);
  U8 au8Request[INLINETEST_ICMP_REQUEST_BYTES];
  H_INLINETEST_vBuildEchoRequest(au8Request, u16Id);
  const U64 u64Sent = INSTRUMENTS_SEAM(L_CLOCK_qwGetTimeInMicros)();
  const ssize_t nSent = INSTHOST_IcmpSend(fd, au8Request, sizeof au8Request, u32Address);
  if (nSent < 0) {
    INSTHOST_vIcmpClose(fd);
    return fail("Error--sendto error");
  }
  // A short send is only logged; the wait below still decides the result.
  if (nSent != static_cast<ssize_t>(sizeof au8Request)) {
    log_me("wrote %s %d chars, ret= %d\n", pcTarget, static_cast<int>(sizeof au8Request), static_cast<int>(nSent));
  }
  // One window of one second from the request: packets that are not the answer do not
  // extend it.
  const U32 u32Start = H_INLINETEST_u32Millis();
  int nResult = -1;
  const char* pcMessage = nullptr;
  for (;;) {
    const U32 u32Elapsed = H_INLINETEST_u32Millis() - u32Start;
    // Checked before the wait so that 1000 - u32Elapsed cannot wrap to a huge timeout.
    if (u32Elapsed >= 1000) {
      pcMessage = "No data within one second";
      break;
    }
    const int nReady = INSTHOST_iIcmpWait(fd, 1000 - u32Elapsed);
    if (nReady == 0) {
      pcMessage = "No data within one second";
      break;
    }
    if (nReady < 0) {
      pcMessage = "select error";
      break;
    }
    U8 au8Reply[192];
    const ssize_t nGot = INSTHOST_IcmpReceive(fd, au8Reply, sizeof au8Reply);
    if (nGot < 0) {
      pcMessage = "recvfrom error";
      break;
    }
    const int nCheck = H_INLINETEST_iCheckIcmpReply(au8Reply, static_cast<size_t>(nGot), u16Id);
    if (nCheck < 0) {
      log_me("packet too short (%d bytes) from %s", static_cast<int>(nGot), pcTarget);
      pcMessage = "packet too short";
      break;
    }
    // A result of 1 falls through to the next turn of the loop, which waits only for what is left
    // of the second.
    if (nCheck == 0) {
      const U64 u64Micros = INSTRUMENTS_SEAM(L_CLOCK_qwGetTimeInMicros)() - u64Sent;
      // An interval too short for the clock is shown as 0.001 ms instead of zero.
      const double dMs = u64Micros == 0 ? 0.001 : static_cast<double>(u64Micros) / 1000.0;
      snprintf(pcTarget, nSize, "Elapsed time = %0.3f ms\n", dMs);
      nResult = 0;
      break;
    }
  }
  INSTHOST_vIcmpClose(fd);
  // The error text is written only here because the log calls in the loop still print the address
  // from pcTarget.
  if (pcMessage != nullptr) fail(pcMessage);
  return nResult;
}

TEST_RESULT H_INLINETEST_eEthernetTest(char* pcAddress, size_t nSize) {
  return H_INLINETEST_iPing(pcAddress, nSize) == 0 ? PASS : FAIL;
}

TEST_RESULT H_INLINETEST_eTestMfi(char* pcOut, size_t nSize) {
  log_me("TESTING_MFI");
  log_me("Opening /dev/i2c-1");
  const int fd = INSTRUMENTS_SEAM(HOSTFS_open)("/dev/i2c-1", O_RDWR, 0);
  if (fd < 0) {
    log_me("can't open %s\r\n", "/dev/i2c-1");
    snprintf(pcOut, nSize, "MFI Chip--FAIL--cant open i2c bus");
    return FAIL;
  }
  log_me("Reading Regs");
  log_me("Starting Read Regs");
  bool bSelected = false;
  // Up to 1000 attempts with 500 microseconds between them, so a chip that does not answer costs
  // at least half a second before the test fails.
  for (int i = 0; i < 1000 && !bSelected; i++) {
    if (INSTRUMENTS_SEAM(HOSTFS_ioctl)(fd, I2C_SLAVE, reinterpret_cast<void*>(static_cast<uintptr_t>(0x11))) == 0) {
      bSelected = true;
    } else {
      log_me("Select Chip error");
      log_me("Select Chip: %s", strerror(errno));
      INSTHOST_vSleepUs(500);
    }
  }
  U8 au8Registers[8] = {};
  bool bRead = false;
  if (bSelected) {
    log_me("chip selected");
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1);
    int nWriteFailures = 0;
    int nShortReads = 0;
    // Failed writes and failed reads are counted apart and each may reach 1000; a failed write
    // skips the read, as the register number has not been set.
    while (!bRead && nWriteFailures < 1000 && nShortReads < 1000) {
      INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1);
      U8 u8Register = 0;
      // Writing the single byte 0 selects register 0; the eight registers are then fetched by a
      // separate read transfer.
      struct i2c_msg write {};
      write.addr = 0x11;
      write.len = 1;
      write.buf = &u8Register;
      struct i2c_rdwr_ioctl_data writeData {};
      writeData.msgs = &write;
      writeData.nmsgs = 1;
      if (INSTRUMENTS_SEAM(HOSTFS_ioctl)(fd, I2C_RDWR, &writeData) < 0) {
        nWriteFailures++;
        continue;
      }
      INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1);
      struct i2c_msg read {};
      read.addr = 0x11;
      read.flags = I2C_M_RD;
      read.len = sizeof au8Registers;
      read.buf = au8Registers;
      struct i2c_rdwr_ioctl_data readData {};
      readData.msgs = &read;
      readData.nmsgs = 1;
      // I2C_RDWR returns the number of messages carried out, so 1 means that the whole read
      // message was done.
      if (INSTRUMENTS_SEAM(HOSTFS_ioctl)(fd, I2C_RDWR, &readData) == 1) {
        bRead = true;
      } else {
        nShortReads++;
      }
    }
  }
  INSTRUMENTS_SEAM(HOSTFS_close)(fd);
  if (!bRead) {
    log_me("Timeout %x, %x\r\n", 0x11, 0);
    log_me("Failure");
    snprintf(pcOut, nSize, "MFI Chip--FAIL--cant read MFI chip");
    return FAIL;
  }
  // Eight pieces such as "0x05 " of five characters make 40, which fits the buffer.
  char acText[64] = "";
  for (int i = 0; i < 8; i++) {
    char acByte[8];
    snprintf(acByte, sizeof acByte, "0x%.2x ", au8Registers[i]);
    strncat(acText, acByte, sizeof acText - strlen(acText) - 1);
  }
  log_me("Registers: %s\r\n", acText);
  log_me("Success reading MFI");
  // Each mismatch sets its own bit, so the code shown names all of them: a wrong register 1 and a
  // wrong last word give 0x02 | 0x10 = 0x12.
  U32 u32Code = 0;
  if (au8Registers[0] != 0x05) u32Code |= 0x01;
  if (au8Registers[1] != 0x01) u32Code |= 0x02;
  if (au8Registers[2] != 0x02) u32Code |= 0x04;
  if (au8Registers[3] != 0x00) u32Code |= 0x08;
  const U32 u32Word = static_cast<U32>(au8Registers[4]) << 24 | static_cast<U32>(au8Registers[5]) << 16 |
                      static_cast<U32>(au8Registers[6]) << 8 | au8Registers[7];
  if (u32Word != 0x00000200) u32Code |= 0x10;
  if (u32Code == 0) {
    log_me("Success");
    snprintf(pcOut, nSize, "MFI Chip--PASS");
    return PASS;
  }
  log_me("Failure--error 0x%.2x", u32Code);
  snprintf(pcOut, nSize, "FAIL--error code 0x%.2x", u32Code);
  return FAIL;
}

BOOLEAN H_INLINETEST_bParseBtAddress(const char* pcText, U8 au8Out[6]) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Six pairs of digits and five colons make 17 characters, so pair i starts at 3 * i and the
  // indexing below stays inside the text. On a later bad digit au8Out may already be partly
  // filled.
  if (pcText == nullptr || strlen(pcText) != 17) return FALSE;
  for (int i = 0; i < 6; i++) {
    const int hi = hex(pcText[3 * i]);
    const int lo = hex(pcText[3 * i + 1]);
    if (hi < 0 || lo < 0) return FALSE;
    if (i < 5 && pcText[3 * i + 2] != ':') return FALSE;
    au8Out[i] = static_cast<U8>(hi << 4 | lo);
  }
  return TRUE;
}

// Passes only when the link opens, the signal strength can be read and the greeting is echoed.
// 9999 in ps32Rssi means that no reading was obtained.
TEST_RESULT H_INLINETEST_eTestBluetooth(const char* pcAddress, S32* ps32Rssi) {
  *ps32Rssi = 9999;
  U8 au8Address[6];
  if (!H_INLINETEST_bParseBtAddress(pcAddress, au8Address)) {
    log_me("Error connecting: bad address");
    return FAIL;
  }
  log_me("Connecting to %s ...", pcAddress);
  const int fd = INSTHOST_iBtConnect(au8Address);
  if (fd < 0) {
    log_me("Error connecting: %s", strerror(errno));
    return FAIL;
  }
  log_me("Connection established, sock = %d\n", fd);
  // Takes up to 100 readings and stops at the first negative one; if none is negative, the last
  // reading is kept and the test goes on.
  for (int i = 0; i < 100; i++) {
    S32 s32Rssi = 0;
    if (!INSTHOST_bBtReadRssi(au8Address, &s32Rssi)) {
      // A failed reading fails the test; the link is not judged on an echo alone.
      *ps32Rssi = 9999;
      INSTHOST_vBtClose(fd);
      return FAIL;
    }
    *ps32Rssi = s32Rssi;
    log_me("RSSI return value: %d\n", static_cast<int>(s32Rssi));
    if (s32Rssi < 0) break;
  }
  static const char s_acHello[] = "Hello World";
  bool bMatch = false;
  if (INSTHOST_BtWrite(fd, s_acHello, 11) == 11) {
    char acRead[16];
    // Filled with X so that an echo shorter than 11 bytes fails the comparison; the last byte
    // keeps the text terminated for the log.
    memset(acRead, 'X', 15);
    acRead[15] = '\0';
    // Gives the other side a second to send the echo, as only one read is made.
    INSTRUMENTS_SEAM(L_CLOCK_Sleep)(1000);
    const ssize_t nRead = INSTHOST_BtRead(fd, acRead, 11);
    if (nRead > 0) {
      log_me("we read: %.15s", acRead);
      bMatch = memcmp(acRead, s_acHello, 11) == 0;
    } else {
      log_me("Read failed: %s", strerror(errno));
    }
  } else {
    log_me("Write failed: %s", strerror(errno));
  }
  INSTHOST_vBtClose(fd);
  return bMatch ? PASS : FAIL;
}

BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcListName) {
  BOOLEAN bDone = FALSE;
  BOOLEAN bValid = FALSE;
  // A stored TRUE ends the check at once, so the long pass over the map files is not repeated
  // after it has succeeded.
  if (H_DATABASE_bFetchBoolean(FCID("SNMV"), &bDone, &bValid, nullptr) && bDone) return TRUE;
  FILE* pList = HOSTFS_fopen(pcListName, "r");
  if (pList == nullptr) {
    log_me("map checksums: no list %s", pcListName);
    return FALSE;
  }
  char acLine[1100];
  U32 u32Files = 0;
  bool bGood = true;
  while (bGood && fgets(acLine, sizeof acLine, pList) != nullptr) {
    // A line without LF is accepted only at the end of the file; anywhere else it did not fit the
    // buffer and fails the list.
    size_t n = strlen(acLine);
    if (n > 0 && acLine[n - 1] == '\n') {
      acLine[--n] = '\0';
    } else if (!feof(pList)) {
      bGood = false;  // longer than any line of a checksum list
      break;
    }
    if (n > 0 && acLine[n - 1] == '\r') acLine[--n] = '\0';
    U8 au8Want[MD5_DIGEST_BYTES];
    // The md5sum layout: 32 hex digits, a space, a space or an asterisk, and the name from column
    // 34. Fewer than 35 characters leave no name, so an empty line fails the list too.
    if (n < 35 || (acLine[32] != ' ') || (acLine[33] != ' ' && acLine[33] != '*')) {
      bGood = false;
      break;
    }
    for (size_t i = 0; i < MD5_DIGEST_BYTES && bGood; i++) {
      unsigned int v = 0;
      char acPair[3] = {acLine[2 * i], acLine[2 * i + 1], '\0'};
      // The digits are checked first because sscanf alone would also accept a leading blank or
      // sign, as in "+5".
      if (!isxdigit(static_cast<unsigned char>(acPair[0])) || !isxdigit(static_cast<unsigned char>(acPair[1])) ||
          sscanf(acPair, "%2x", &v) != 1) {
        bGood = false;
      }
      au8Want[i] = static_cast<U8>(v);
    }
    if (!bGood) break;
    FILE* pFile = HOSTFS_fopen(acLine + 34, "rb");
    if (pFile == nullptr) {
      log_me("map checksums: %s: missing", acLine + 34);
      bGood = false;
      break;
    }
    MD5_CTX ctx;
    U_MD5_vReset(&ctx);
    // Static to keep 64 KB off the task's stack, which means that two tasks must not run this
    // check at once.
    static U8 s_au8Buffer[65536];
    size_t nRead;
    while ((nRead = fread(s_au8Buffer, 1, sizeof s_au8Buffer, pFile)) > 0) U_MD5_vInput(&ctx, s_au8Buffer, nRead);
    // fread ends the loop on an error just as at the end of the file, so the error flag must be
    // read before the file is closed.
    const bool bError = ferror(pFile) != 0;
    fclose(pFile);
    U8 au8Got[MD5_DIGEST_BYTES];
    U_MD5_vFinal(&ctx, au8Got);
    if (bError || memcmp(au8Got, au8Want, MD5_DIGEST_BYTES) != 0) {
      log_me("map checksums: %s: FAILED", acLine + 34);
      bGood = false;
      break;
    }
    u32Files++;
  }
  fclose(pList);
  // A list without any entry proves nothing and does not count as verified.
  if (!bGood || u32Files == 0) return FALSE;
  // Success is stored without expiry, and only then is the NVRAM update signalled, so that the
  // save finds the new value.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SNMV"), TRUE, P_TESTMODE, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_NVRAM_UPDATE);
  return TRUE;
}
