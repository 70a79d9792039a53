// The phone-accessory identification fields: items, texts, the two parameter blocks byte for
// byte and the unit's Bluetooth address through the host's HCI stand-in (TOLVIN_BT_ADDR) and a
// device whose read fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessories/u_misc_bluetooth.h"
#include "board/host/bt_hci.h"
#include "core/store/h_database.h"
#include "support/service_fixture.h"

namespace {

// Pins the exact texts, numbers and bytes that the U_MISC_BLUETOOTH getters return. The tests
// write items into the database or set TOLVIN_BT_ADDR, then call a getter and compare its result.
// The address tests go through the HCI seams, which a test may swap for its own table. Items,
// environment and seams outlive a single call, so the fixture resets them around every test.
class MiscBluetooth : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    unsetenv("TOLVIN_BT_ADDR");
    BT_HCI_vSetSeams(nullptr);
  }
  void TearDown() override {
    unsetenv("TOLVIN_BT_ADDR");
    BT_HCI_vSetSeams(nullptr);
  }
  // The array reference accepts only four-character ids plus the terminator. The value never
  // expires, so it holds until it is overwritten or deleted.
  void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
};

std::vector<U8> Bytes(const U8* p, int n) { return std::vector<U8>(p, p + n); }

TEST_F(MiscBluetooth, ItemsAndTexts) {
  // With no "SMDL" entry the model falls back to 494.
  H_DATABASE_vDeleteEntry(FCID("SMDL"));
  EXPECT_EQ(U_MISC_BLUETOOTH_eFetchModelNumber(), 494u);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchModelName(), MODEL_pcFetchModelText(494));
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchUnitName(), MODEL_pcFetchModelText(494));
  Set("SMDL", 493);
  EXPECT_EQ(U_MISC_BLUETOOTH_eFetchModelNumber(), 493u);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchManufacturerName(), "Quarren Shallows");
  // The parts are zero-padded and joined: 123 gives "00123", 4 gives "04", then "1908".
  Set("SEDU", 123), Set("SEIU", 4), Set("SENU", 1908);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchSerialNumber(), "00123041908");
  // Wider values are cut to the 14 characters of the buffer and terminated.
  Set("SEDU", 4000000000u), Set("SEIU", 4000000000u), Set("SENU", 1);
  EXPECT_EQ(strlen(U_MISC_BLUETOOTH_pcFetchSerialNumber()), 14u);
  // A missing item and a stored 0 are different cases: "1.0" against "1.0." with a final dot.
  H_DATABASE_vDeleteEntry(FCID("CREV"));
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "1.0");
  Set("CREV", 0);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "1.0.");
  Set("CREV", 3);
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchHardwareVersion(), "3");
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchCurrentLanguage(), "en");
  EXPECT_STREQ(U_MISC_BLUETOOTH_pcFetchSupportedLanguages(), "en");
  // Starting at -1 shows that the getter itself writes the count.
  int n = -1;
  EXPECT_EQ(Bytes(U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(&n), 4), (std::vector<U8>{0xEA, 0x00, 0xEA, 0x01}));
  EXPECT_EQ(n, 4);
  U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(&n);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Bytes(U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(&n), 1), std::vector<U8>{0});
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Bytes(U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(&n), 2), (std::vector<U8>{0, 0}));
  EXPECT_EQ(n, 2);
}

TEST_F(MiscBluetooth, ParameterBlocksByteForByte) {
  int n = 0;
  // Each parameter starts with a two-byte big-endian length that counts itself and the two-byte
  // id. Here 0x19 is 25: 4 of header, 20 characters and the terminator.
  std::vector<U8> want = {0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x19, 0x00, 0x01};
  for (char c : std::string("com.quarren.shallows")) want.push_back((U8)c);
  // The first zero ends the string; the other five bytes are the last parameter, so the total is 5
  // + 25 + 5 = 35.
  want.insert(want.end(), {0x00, 0x00, 0x05, 0x00, 0x02, 0x00});
  EXPECT_EQ(Bytes(U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(&n), 35), want);
  EXPECT_EQ(n, 35);

  setenv("TOLVIN_BT_ADDR", "0A:0B:0C:0D:0E:0F", 1);
  const std::vector<U8> transport = {0x00, 0x06, 0x00, 0x00, 0x00, 0x00,                          // identifier 0
                                     0x00, 0x0E, 0x00, 0x01, 'B', 'l', 'u', 'e', 't', 'o', 'o', 't', 'h', 0x00,
                                     0x00, 0x04, 0x00, 0x02,                                      // protocol connection
                                     0x00, 0x0A, 0x00, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  EXPECT_EQ(Bytes(U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(&n), 34), transport);
  EXPECT_EQ(n, 34);
  U8 addr[6] = {};
  EXPECT_TRUE(U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(addr));
  EXPECT_EQ(Bytes(addr, 6), (std::vector<U8>{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
}

TEST_F(MiscBluetooth, NoAddressReadIsReportedAsNone) {
  U8 addr[6];
  // Unset, too short, a non-hex digit and too long must all fail alike. The cast lets the list
  // deduce one element type.
  for (const char* setting : {(const char*)nullptr, "0A:0B:0C", "0A:0B:0C:0D:0E:0G", "0A:0B:0C:0D:0E:0F:10"}) {
    if (setting != nullptr) setenv("TOLVIN_BT_ADDR", setting, 1);
    else unsetenv("TOLVIN_BT_ADDR");
    // The filler proves that the zeros expected below are written by the call.
    memset(addr, 0x55, sizeof addr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(addr)) << (setting ? setting : "unset");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("PMP - Can't open HCI socket."), std::string::npos);
    EXPECT_EQ(Bytes(addr, 6), std::vector<U8>(6, 0));
    errno = 0;
    EXPECT_EQ(BT_HCI_psSeams()->pfSocket(), -1);
    EXPECT_EQ(errno, EAFNOSUPPORT);
  }
  int n = 0;
  const U8* t = U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(&n);
  // The block is still built without an address. Its six bytes start at 28, after 6 + 14 + 4 bytes
  // of parameters and a 4-byte header.
  EXPECT_EQ(Bytes(t + 28, 6), std::vector<U8>(6, 0));

  // A raw device whose address read fails.
  setenv("TOLVIN_BT_ADDR", "0A:0B:0C:0D:0E:0F", 1);
  // Static storage keeps the table valid after the test body returns, until TearDown removes it.
  static BT_HCI_SEAMS failing;
  // Copying the current seams leaves the other entries working, so just the address read fails.
  failing = *BT_HCI_psSeams();
  failing.pfReadBdAddr = [](int, U8 out[6], int) {
    memset(out, 0x77, 6);  // garbage left behind by a failed read
    return -1;
  };
  BT_HCI_vSetSeams(&failing);
  memset(addr, 0x55, sizeof addr);
  EXPECT_FALSE(U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(addr));
  // Neither the 0x77 garbage nor the 0x55 filler may reach the caller.
  EXPECT_EQ(Bytes(addr, 6), std::vector<U8>(6, 0));
}

}  // namespace
