// The factory in-line test's checks and shared types: the test numbers, results, the test
// parameter record that is also the start of the stored sonar data block, the keypad test's
// steps, the measurements of command "t". The neighbours in other areas (clocks and sleeps,
// semaphores, host commands, the I2C ioctl, SD slots, the sonar front end) are reached through
// the area's table; the host's sockets (ICMP, Bluetooth), the kernel's version and the I2C bus
// file through the checks' own table.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "core/store/h_database.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "sonar/frontend/h_coproc.h"
#include "ui/keys/u_keyboard.h"

enum TEST_RESULT : U32 { TEST_NONE = 0, PENDING = 1, PASS = 2, FAIL = 3 };
enum TEST_CONTROL : U32 { TEST_CONTROL_NONE = 0, USER_TEST = 1, PC_DRIVEN_TEST = 2 };
enum TEST_TYPE : S32 {
  WAITING_FOR_TEST = 0,
  TESTING_KEYPAD = 1,
  TESTING_DISPLAY = 2,
  TESTING_CONTRAST = 3,
  TESTING_VCOM = 4,
  TESTING_BACK_LIGHT = 5,
  TESTING_BUZZER = 6,
  TESTING_SONAR = 7,
  TESTING_SPEED = 8,
  TESTING_TRANSDUCER_WATER_TEMPERATURE = 9,
  TESTING_SPEED_WATER_TEMPERATURE = 10,
  TESTING_ACCESSORY_PORT = 11,
  TESTING_BATTERY_VOLTAGE = 12,
  TESTING_NAND_MAP = 13,
  TESTING_NAND_SIM = 14,
  TESTING_INTERNAL_GPS = 15,
  TESTING_MMC = 16,
  TESTING_IF_MMC_CARD_PRESENT = 17,
  TESTING_EXTERNAL_NMEA = 18,
  TESTING_LCD_TEMP = 19,
  TESTING_ETHERNET = 20,
  TEST_SONAR_TUNING = 21,
  TEST_TRANSDUCER_ID = 22,
  TEST_EXT_ALARM = 23,
  TEST_GPS_POWER = 24,
  TEST_USB = 25,
  TEST_SONAR_VERSION = 26,
  TESTING_FINISHED_PASS = 31,
  TESTING_FINISHED_FAIL = 32,
  TESTING_MFI = 46,
  TESTING_BLUETOOTH = 47,
};
// The keypad test's steps: a press step and its release step per key, 32 past the last.
typedef S32 TESTING_KEY;
constexpr TESTING_KEY LAST_KEY = 31;

// One beam row of the parameter record (28 bytes stored).
struct V3_BEAM_DATA {
  S16 s16TransmitFrequency;  // kHz
  S16 s16RecieverNumber;
  S16 s16Bandwidth;
  S16 s16MinSignalLevel;
  S16 s16MaxSignalLevel;
  S16 s16MinDepth;
  S16 s16MaxDepth;
  S16 s16NoiseFloor;
  S16 as16BeamReserve[6];
};
constexpr U32 V3_BEAM_ROWS = 8;
// The test parameter record; stored little-endian field by field as the first 264 bytes of
// the sonar data block.
struct V3_TEST_PARAMETERS {
  U32 u32Version_X10;
  S16 s16MaxSpeed, s16MinSpeed;
  S16 s16MaxTransducerTemp, s16MinTransducerTemp;
  S16 s16MaxPaddleWheelTemp, s16MinPaddleWheelTemp;
  S16 s16MaxVoltage, s16MinVoltage;
  S16 s16SatelliteNo, s16MinCNOvalue, s16MaxCNOvalue;
  U8 u8NumberMMC_Slots;
  U8 u8NumberSonarBeams;
  S16 as16Reserve[6];
  V3_BEAM_DATA aBeamData[V3_BEAM_ROWS];
};
constexpr size_t V3_BEAM_DATA_BYTES = 28;
constexpr size_t V3_TEST_PARAMETERS_BYTES = 264;
constexpr size_t V3_BEAM_DATA_OFFSET = 40;
static_assert(V3_BEAM_DATA_OFFSET + V3_BEAM_ROWS * V3_BEAM_DATA_BYTES == V3_TEST_PARAMETERS_BYTES);

// The IPv4 address of a unit interface ("eth0"), network order, through the host's interface
// query; FALSE when the interface has none.
BOOLEAN H_INLINETEST_bInterfaceAddress(const char* pcUnitName, U32* pu32Address);
// The checks' millisecond clock: the service clock through the area's table.
U32 H_INLINETEST_u32Millis(void);

// The keypad test: one key event (texts of 200 characters); the step back to a press step.
constexpr size_t INLINETEST_TEXT_SIZE = 200;
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pMessage, TESTING_KEY* pStep, char* pcLastKeyAction,
                                    char* pcPrevKeyAction);
void H_INLINETEST_vResetCurrentKeyTest(TESTING_KEY* pStep);
// The next backlight level of the cycle 3, 6, 10 written to "SBAK"; the level written.
U32 H_INLINETEST_u32TestBackLight(void);
void H_INLINETEST_vResetBackLightCycle(void);

// Measurements: PENDING when there is nothing to measure; the rounded value through pu32Value.
TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Value, S16 s16Min, S16 s16Max);
TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Value, U16 u16Min, U16 u16Max);
TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Value, U16 u16Min, U16 u16Max);
TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Value, S16 s16Max, S16 s16Min);
TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Value, S16 s16Max, S16 s16Min, S16 s16SatelliteNo);
TEST_RESULT H_INLINETEST_eCheckNand(const char* pcFile1, const char* pcFile2, BOOLEAN bRequireBoth);
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot);
TEST_RESULT H_INLINETEST_eAccessoryPort(U32* pu32Value);
// 1 no card, 2 passed, 3 write failed, 4 read failed.
int H_INLINETEST_eTestMMC(U32 u32Slot);
// The serial loopback on channels 2 and 3; the received text (at most 14 characters) in pcOut.
TEST_RESULT H_INLINETEST_eTestExternalNmea(char* pcOut, size_t nSize);
// Pings the dotted IPv4 address in pcTarget (at most nSize bytes with its end): 0 on the
// matching reply, -1 otherwise; pcTarget then holds the message text.
int H_INLINETEST_iPing(char* pcTarget, size_t nSize);
// The reply check of one received datagram of nBytes: 0 the matching echo reply, 1 another
// ICMP packet to skip, -1 too short or malformed. The ICMP header is found through the IP
// header's own length, within the bytes received.
int H_INLINETEST_iCheckIcmpReply(const U8* pu8Datagram, size_t nBytes, U16 u16Id);
// The 64-byte echo request (type 8, identifier, sequence 12345, 56 zero bytes, RFC 1071 sum).
constexpr size_t INLINETEST_ICMP_REQUEST_BYTES = 64;
constexpr U16 INLINETEST_ICMP_SEQUENCE = 12345;
void H_INLINETEST_vBuildEchoRequest(U8 au8Out[INLINETEST_ICMP_REQUEST_BYTES], U16 u16Id);
U16 H_INLINETEST_u16Checksum(const U8* pu8Data, size_t nBytes);
TEST_RESULT H_INLINETEST_eEthernetTest(char* pcAddress, size_t nSize);
// The authentication chip on "/dev/i2c-1" at 0x11: the reply text into pcOut.
TEST_RESULT H_INLINETEST_eTestMfi(char* pcOut, size_t nSize);
// A Bluetooth address "XX:XX:XX:XX:XX:XX" (strict: six two-digit hexadecimal bytes); the
// bytes in text order.
BOOLEAN H_INLINETEST_bParseBtAddress(const char* pcText, U8 au8Out[6]);
// The Bluetooth echo test; *ps32Rssi the last RSSI read (9999 when none).
TEST_RESULT H_INLINETEST_eTestBluetooth(const char* pcAddress, S32* ps32Rssi);
// The map checksum list check ("SNMV" TRUE skips it); TRUE when every listed file matched.
BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcListName);
// Strict dotted IPv4 (four decimal parts 0-255, nothing else); network order.
BOOLEAN H_INLINETEST_bParseIPv4(const char* pcText, U32* pu32Address);
