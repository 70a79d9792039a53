// accessorytool frames [--first-word W] [--little] [--fail N] IMAGE: runs a code download of
// IMAGE against an accessory double that answers every frame (or fails every N-th) and prints
// each posted frame in hex with its register count and LRC, then "status success|fail".
// accessorytool iap2: prints each phone-accessory identification field (blocks in hex).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "accessories/u_accessory.h"
#include "accessories/u_misc_bluetooth.h"
#include "support/accessory_double.h"

namespace {

// Results go to standard output; the unit's log lines to standard error.
FILE* s_out = stdout;

// Returns 2 so that callers can write `return Usage()`; this keeps a bad command line apart from
// exit code 1, which means the run itself failed.
int Usage() {
  fprintf(stderr, "usage: accessorytool frames [--first-word W] [--little] [--fail N] IMAGE | accessorytool iap2\n");
  return 2;
}

// Prints the count in decimal before the bytes, so an empty block still gives a line, its name
// followed by 0.
void Hex(const char* name, const U8* p, int n) {
  fprintf(s_out, "%s %d", name, n);
  for (int i = 0; i < n; i++) fprintf(s_out, " %02x", p[i]);
  fprintf(s_out, "\n");
}

}  // namespace

// Exit codes: 0 for a finished iap2 listing or a successful download, 1 for an I/O failure, a
// refused image or a failed download, 2 for bad usage.
int main(int argc, char** argv) {
  // The order matters: descriptor 1 is duplicated for s_out first, and only then pointed at
  // standard error. Swapped, the results would land in the log stream too.
  s_out = fdopen(dup(1), "w");
  dup2(2, 1);
  if (s_out == nullptr) return 1;
  // Line buffering passes on each finished line even when output goes to a pipe or file; it must
  // be set before the first write to s_out.
  setvbuf(s_out, nullptr, _IOLBF, 0);
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "iap2") {
    ACC_DOUBLE_vSetUp();
    int n = 0;
    fprintf(s_out, "model %u\n", (unsigned)U_MISC_BLUETOOTH_eFetchModelNumber());
    fprintf(s_out, "unit-name %s\n", U_MISC_BLUETOOTH_pcFetchUnitName());
    fprintf(s_out, "model-name %s\n", U_MISC_BLUETOOTH_pcFetchModelName());
    fprintf(s_out, "manufacturer %s\n", U_MISC_BLUETOOTH_pcFetchManufacturerName());
    fprintf(s_out, "serial %s\n", U_MISC_BLUETOOTH_pcFetchSerialNumber());
    fprintf(s_out, "firmware %s\n", U_MISC_BLUETOOTH_pcFetchFirmwareVersion());
    fprintf(s_out, "hardware %s\n", U_MISC_BLUETOOTH_pcFetchHardwareVersion());
    fprintf(s_out, "language %s\n", U_MISC_BLUETOOTH_pcFetchCurrentLanguage());
    fprintf(s_out, "languages %s\n", U_MISC_BLUETOOTH_pcFetchSupportedLanguages());
    // Every block fetch below reuses n for its length, so each block is printed before the next
    // fetch overwrites it.
    const U8* p = U_MISC_BLUETOOTH_pu8FetchExternalAccessoryMessageIDs(&n);
    Hex("external-accessory-message-ids", p, n);
    p = U_MISC_BLUETOOTH_pu8FetchDeviceMessageIDs(&n);
    Hex("device-message-ids", p, n);
    p = U_MISC_BLUETOOTH_pu8FetchPowerProvidingCapability(&n);
    Hex("power-providing-capability", p, n);
    p = U_MISC_BLUETOOTH_pu8MaximumCurrentDrawnFromDevice(&n);
    Hex("maximum-current-drawn", p, n);
    p = U_MISC_BLUETOOTH_pu8SupportedExternalAccessoryProtocol(&n);
    Hex("supported-external-accessory-protocol", p, n);
    p = U_MISC_BLUETOOTH_pu8BluetoothTransportComponent(&n);
    Hex("bluetooth-transport-component", p, n);
    U8 addr[6];
    const BOOLEAN ok = U_MISC_BLUETOOTH_bFetchMyBluetoothMACAddress(addr);
    Hex(ok ? "bluetooth-address" : "bluetooth-address-none", addr, 6);
    return 0;
  }
  if (cmd != "frames") return Usage();
  U32 firstWord = 0;
  bool little = false;
  int failEvery = 0;
  std::string image;
  for (int i = 2; i < argc; i++) {
    const std::string a = argv[i];
    // Base 0 accepts 0x10 as 16 and 010 as octal 8. An option given last without its value fails
    // the i + 1 test and, starting with '-', ends in Usage, as does a second image name.
    if (a == "--first-word" && i + 1 < argc) firstWord = (U32)strtoul(argv[++i], nullptr, 0);
    else if (a == "--little") little = true;
    else if (a == "--fail" && i + 1 < argc) failEvery = atoi(argv[++i]);
    else if (image.empty() && a[0] != '-') image = a;
    else return Usage();
  }
  if (image.empty()) return Usage();
  std::ifstream f(image, std::ios::binary);
  if (!f) {
    fprintf(stderr, "accessorytool: cannot read %s\n", image.c_str());
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<U8> code((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  AccDoubleRun run = ACC_DOUBLE_Run(code, firstWord, little ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN,
                                    [failEvery](int n, const std::vector<U8>&) {
                                      // With --fail 3, n = 2, 5 and 8 return 1. Testing failEvery
                                      // > 0 first avoids a modulo by zero when the option is
                                      // absent.
                                      return failEvery > 0 && (n + 1) % failEvery == 0 ? 1 : 0;
                                    });
  if (!run.started) {
    fprintf(s_out, "refused %zu bytes\n", code.size());
    fprintf(s_out, "status fail\n");
    return 1;
  }
  for (const std::vector<U8>& frame : run.frames) {
    // Bytes 4 and 5 hold the count, high byte first: 00 7b gives 123. Frames under 6 bytes show 0
    // instead of being read past their end.
    const int regs = frame.size() >= 6 ? (frame[4] << 8 | frame[5]) : 0;
    fprintf(s_out, "frame regs=%d lrc=%02x %s\n", regs, U_ACCESSORY_u32CalculateLRC(frame.data(), (U32)frame.size()) & 0xFF,
           ACC_DOUBLE_Hex(frame).c_str());
  }
  fprintf(s_out, "status %s\n", run.status == DOWNLOAD_SUCCESS ? "success" : "fail");
  return run.status == DOWNLOAD_SUCCESS ? 0 : 1;
}
