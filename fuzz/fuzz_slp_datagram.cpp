// One SLP datagram from the network, as the searcher and the responder read it: decoded with
// every read bounded; a decoded message is written back and read again to the same fields;
// the responder (one on 127.0.0.9 with a registration) answers it as a unicast and as a
// multicast request, and whatever it answers is itself a well-formed datagram.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/slp/slp.h"
#include "core/slp/slp_wire.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

SLPHandle Responder(void) {
  static SLPHandle s_h = [] {
    setenv("TOLVIN_SLP_PORT", "42719", 0);
    SLPHandle h = nullptr;
    if (SLP_eOpenAt("127.0.0.9", &h) != SLP_OK) return static_cast<SLPHandle>(nullptr);
    SLPReg(h, "service:client.quellwave://127.0.0.9:49152/base", 65535, "",
           "(service=client),(instance=base),(address=127.0.0.9),(port=49152),", SLP_TRUE,
           [](SLPHandle, SLPError, void*) {}, nullptr);
    return h;
  }();
  return s_h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SLP_MESSAGE msg;
  if (SLP_WIRE_bDecode(data, size, &msg)) {
    std::vector<U8> out;
    if (SLP_WIRE_bEncode(&msg, &out, 0xFFFFFF)) {
      SLP_MESSAGE again;
      Check(SLP_WIRE_bDecode(out.data(), out.size(), &again) == TRUE);
      Check(again.u8Function == msg.u8Function && again.u16Xid == msg.u16Xid && again.target == msg.target &&
            again.predicate == msg.predicate && again.list == msg.list && again.urls.size() == msg.urls.size());
    }
  }
  SLPHandle h = Responder();
  if (h != nullptr) {
    for (BOOLEAN bMulticast : {FALSE, TRUE}) {
      std::vector<U8> reply;
      if (SLP_bRespond(h, data, size, bMulticast, &reply)) {
        SLP_MESSAGE answer;
        Check(reply.size() <= SLP_MAX_DATAGRAM && SLP_WIRE_bDecode(reply.data(), reply.size(), &answer) == TRUE);
      }
    }
  }
  return 0;
}
