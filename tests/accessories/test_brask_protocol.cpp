// The anchor protocol and its methods: boundaries, strict parsing, composing against texts
// written out by hand, the callback rows and their time-outs, and every kind of answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessories/anchor/u_authentication.h"
#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_bluetooth_brask_methods.h"
#include "accessories/anchor/u_modularmath.h"

namespace {

// Drives the protocol module from both ends and checks what comes back. A test builds JSON with
// Msg, and Deliver parses and executes it as if the peer had sent it. The module then either calls
// one of the On... recorders, which appends a line to g_calls, or answers through Link, which
// copies the message to g_sent. Compose turns such a copy back into text for comparison. Both
// lists and the module's own state outlive a test, so SetUp resets them, and the expected message
// ids count from 1001 after it.
std::vector<std::string> g_calls;
// Holds copies, not pointers, so a test can compose or alter a message long after the send has
// returned.
std::vector<braskMessage> g_sent;

// Gives the common start of a recorded line in the order method, type, result, for example
// "getBraskMode braskMsgRsp braskResultSuccess". The expected strings in the tests depend on this
// order.
std::string Head(braskMsgType k, braskMethod m, braskResultCode r) {
  return std::string(U_BLUETOOTH_BRASK_pcName(braskNamesMethod, m)) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesMsg, k) +
         " " + U_BLUETOOTH_BRASK_pcName(braskNamesResult, r);
}
// Each recorder returns its own number, 5 here up to 10 in OnAuth. Execution hands the callback's
// return value back, so the result of Deliver tells which recorder ran.
int OnResult(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, void*) {
  g_calls.push_back(Head(k, m, r));
  return 5;
}
int OnMode(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, braskModeType mode, void*) {
  g_calls.push_back(Head(k, m, r) + " " + U_BLUETOOTH_BRASK_pcName(braskNamesMode, mode));
  return 6;
}
int OnDepth(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, int l, int rr, void*) {
  g_calls.push_back(Head(k, m, r) + " " + std::to_string(l) + " " + std::to_string(rr));
  return 7;
}
// Covers both a real answer and a time-out, where the address is null and the texts are empty. The
// designation is not recorded, so no test here checks it through this callback.
int OnInfo(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, BD_ADDR_t* a, braskPeerType peer,
           const char* name, const char* serial, int version, int battery, BOOLEAN connected, braskDesignationType,
           void*) {
  char mac[20] = "none";
  // Two of the six address bytes are enough to see the order: AA:00:00:00:00:BB is recorded as
  // "AABB", with BD_ADDR5 first.
  if (a) snprintf(mac, sizeof mac, "%02X%02X", a->BD_ADDR5, a->BD_ADDR0);
  g_calls.push_back(Head(k, m, r) + " " + mac + " " + U_BLUETOOTH_BRASK_pcName(braskNamesPeer, peer) + " [" + name +
                    "] [" + serial + "] " + std::to_string(version) + " " + std::to_string(battery) + " " +
                    (connected ? "on" : "off"));
  return 8;
}
int OnSw(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, int n, void*) {
  g_calls.push_back(Head(k, m, r) + " " + std::to_string(n));
  return 9;
}
int OnAuth(braskAddress*, U32, braskMsgType k, braskMethod m, braskResultCode r, U64 v, void*) {
  g_calls.push_back(Head(k, m, r) + " " + std::to_string(v));
  return 10;
}
// Stands in for the radio link. Returning 0 reports success, which is what lets a sender such as
// nSetBraskMode return 0.
int Link(braskMessage* msg, void*) {
  g_sent.push_back(*msg);
  return 0;
}

// Every request and every parsed text uses this same address and channel. Callback rows are
// matched on the peer as well as the id, so a different value on one side would leave answers
// without a row.
braskAddress Peer() {
  braskAddress a{};
  a.addr.BD_ADDR0 = 0x0F;
  a.addr.BD_ADDR5 = 0x0A;
  a.nChannel = 3;
  return a;
}

class BraskProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first in each test: it empties the callback rows, restarts the ids and leaves no
    // link set, so a test that expects messages in g_sent has to install Link itself.
    U_BLUETOOTH_BRASK_vInit();
    g_calls.clear();
    g_sent.clear();
  }
  int Parse(const std::string& text, braskMessage* msg) {
    braskAddress a = Peer();
    // The size includes the terminating zero, so the parser has to accept a zero after the closing
    // brace. The case without a terminator has a test of its own.
    return U_BLUETOOTH_BRASK_nParseBraskMessage(&a, reinterpret_cast<const U8*>(text.c_str()),
                                                static_cast<int>(text.size()) + 1, msg);
  }
  // Parses and dispatches; -100 when refused.
  int Deliver(const std::string& text) {
    braskMessage msg;
    // The value -100 keeps a text refused by the parser apart from a message that parsed but was
    // refused on execution, which gives -1.
    if (Parse(text, &msg) != 0) return -100;
    return U_BLUETOOTH_BRASK_nExecuteBraskMessage(&msg);
  }
  int Rows() {
    int n = 0;
    braskCallbackEntry e;
    // Adds up the BOOLEAN results, so the sum is the number of occupied rows as long as TRUE is 1.
    for (int i = 0; i < BRASK_CALLBACK_ROWS; i++) n += U_BLUETOOTH_BRASK_bGetCallbackRow(i, &e);
    return n;
  }
};

// The tail goes in just before the closing brace and must bring its own leading comma, as in
// ",\"input\":null". An empty tail leaves the four header members alone, which is the full form of
// a Nak.
std::string Msg(const char* type, const char* method, unsigned id, const std::string& tail) {
  return std::string("{\"apiver\":1,\"id\":") + std::to_string(id) + ",\"type\":\"" + type + "\",\"method\":\"" + method +
         "\"" + tail + "}";
}

TEST_F(BraskProtocol, MessageBoundaries) {
  struct Case {
    std::string bytes;
    BOOLEAN found;
    int start, size;
  } cases[] = {
      {"no brace", FALSE, 0, 0},
      {"", FALSE, 0, 0},
      {"xy{\"a\":{\"b\":1}", FALSE, 2, 0},
      {"xy{\"a\":1}zz", TRUE, 2, 7},
      {"{\"a\":{\"b\":{}}}{", TRUE, 0, 14},
      {"{\"a\":\"}\",\"b\":1}", TRUE, 0, 7},  // a brace inside a string ends the message early
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that both outputs are written even when nothing is found: without a
    // brace both become 0, and for an unfinished message start is the brace's offset and size is
    // 0. In "xy{\"a\":1}zz" the brace is at 2 and the message is 7 bytes long.
    int start = -1, size = -1;
    EXPECT_EQ(U_BLUETOOTH_BRASK_bCompleteBraskMessage(reinterpret_cast<const U8*>(c.bytes.data()),
                                                      static_cast<int>(c.bytes.size()), &start, &size),
              c.found)
        << c.bytes;
    EXPECT_EQ(start, c.start) << c.bytes;
    EXPECT_EQ(size, c.size) << c.bytes;
  }
  braskMessage msg;
  // The boundary search counts braces without regard to strings, so it would accept this text. The
  // strict parser still refuses it, because the string is never closed.
  EXPECT_EQ(Parse("{\"a\":\"}", &msg), -1);
}

// The table changes one header property at a time around accepted texts. Missing, surplus and
// unknown members are refused, as is a number or string of the wrong kind: apiver 1.0 is a real
// number and does not pass for the integer 1. A response needs a result and a command must not
// have one, while a null parameter object is accepted.
TEST_F(BraskProtocol, HeaderChecks) {
  struct Case {
    std::string text;
    int result;
  } cases[] = {
      {"{\"apiver\":1,\"id\":5,\"type\":\"braskMsgNak\"}", -1},
      {Msg("braskMsgNak", "setBraskMode", 5, ""), 0},
      {"{\"apiver\":2,\"id\":5,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}", -1},
      {"{\"apiver\":1.0,\"id\":5,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}", -1},
      {"{\"apiver\":1,\"id\":\"5\",\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}", -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"result\":\"braskResultSuccess\",\"input\":null"), -1},
      {Msg("braskMsgRsp", "setBraskMode", 5, ",\"output\":null"), -1},
      {Msg("braskMsgRsp", "setBraskMode", 5, ",\"result\":\"braskResultSuccess\",\"output\":null"), 0},
      {Msg("braskMsgRsp", "setBraskMode", 5, ",\"result\":\"braskResultUnknown\",\"output\":null"), -1},
      {Msg("braskMsgCmd", "braskMethodUnknown", 5, ",\"input\":null"), -1},
      {Msg("braskMsgCmd", "noSuchMethod", 5, ",\"input\":null"), -1},
      {Msg("braskMsgUnknown", "setBraskMode", 5, ",\"input\":null"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":null,\"extra\":1"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":7"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"output\":null"), -1},
      {Msg("braskMsgNotify", "notifyBraskDepth", 5, ",\"notify\":null"), 0},
      {"[1,2,3,4]", -1},
  };
  for (const Case& c : cases) {
    braskMessage msg;
    EXPECT_EQ(Parse(c.text, &msg), c.result) << c.text;
  }
  braskMessage nak;
  ASSERT_EQ(Parse(Msg("braskMsgNak", "setBraskMode", 77, ""), &nak), 0);
  // A Nak carries no result in its text, so this value is supplied by the parser and later reaches
  // the callback.
  EXPECT_EQ(nak.eBraskResult, braskResultInvalidHeader);
  EXPECT_EQ(nak.eBraskHeaderMask, braskHeaderMaskNak);
  EXPECT_EQ(nak.u32MsgId, 77u);
  EXPECT_EQ(nak.sBraskParams.eBraskParamMask, 0);
  EXPECT_EQ(nak.eBraskPeerType, braskPeerTypeBrask);
  // The channel comes from the address handed to the parser, not from the text.
  EXPECT_EQ(nak.sBraskAddress.nChannel, 3);
  braskMessage cmd;
  // The largest 32-bit id has to survive unchanged, so the number cannot pass through a signed
  // 32-bit integer.
  ASSERT_EQ(Parse(Msg("braskMsgCmd", "setBraskLeds", 4294967295u, ",\"input\":null"), &cmd), 0);
  EXPECT_EQ(cmd.u32MsgId, 4294967295u);
  // The record was not initialised by the test, so zeros here mean the parser cleared the
  // parameters itself when the input was null.
  EXPECT_EQ(cmd.sBraskParams.eBraskParamMask, 0);
  EXPECT_EQ(cmd.sBraskParams.eLedType, 0);
}

// Checks that a parameter object holds exactly the members its method needs: an empty object, a
// missing intensity, an added target and an unknown name are all refused. Depths may be negative
// but not real, so -12 passes and 1.5e3 does not.
TEST_F(BraskProtocol, ParameterChecks) {
  // The device name may have 32 characters and the serial number 16. The table tries each limit
  // and one character more, and the longer text is refused rather than cut.
  const std::string name32(32, 'N'), name33(33, 'N');
  struct Case {
    std::string text;
    int result;
  } cases[] = {
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"mode\":\"braskModeSoftBottom\"}"), 0},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"mode\":\"braskModeUnknown\"}"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"mode\":\"braskModeFast\"}"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"mode\":1}"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"mode\":\"braskModeStandard\",\"target\":\"braskTargetAll\"}"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{}"), -1},
      {Msg("braskMsgCmd", "setBraskLeds", 5, ",\"input\":{\"ledType\":\"braskLedWork\"}"), -1},
      {Msg("braskMsgCmd", "setBraskMode", 5, ",\"input\":{\"speed\":1}"), -1},
      {Msg("braskMsgRsp", "getBraskDepth", 5, ",\"result\":\"braskResultSuccess\",\"output\":{\"leftDepth\":1.5e3,\"rightDepth\":2}"), -1},
      {Msg("braskMsgRsp", "getBraskDepth", 5, ",\"result\":\"braskResultSuccess\",\"output\":{\"leftDepth\":-12,\"rightDepth\":2}"), 0},
      {Msg("braskMsgNotify", "deployBrask", 5, ",\"notify\":{\"target\":\"braskTargetAll\"}"), -1},
      {Msg("braskMsgRsp", "getDeviceInfo", 5, ",\"result\":\"braskResultSuccess\",\"output\":{\"macAddress\":\"01:02:03:04:05:06\","
           "\"peerType\":\"braskPeerTypeBrask\",\"deviceName\":\"" + name32 + "\",\"version\":1,\"connected\":true,\"battery\":80,"
           "\"serialNumber\":\"0123456789ABCDEF\"}"), 0},
      {Msg("braskMsgRsp", "getDeviceInfo", 5, ",\"result\":\"braskResultSuccess\",\"output\":{\"macAddress\":\"01:02:03:04:05:06\","
           "\"peerType\":\"braskPeerTypeBrask\",\"deviceName\":\"" + name33 + "\",\"version\":1,\"connected\":true,\"battery\":80,"
           "\"serialNumber\":\"S\"}"), -1},
      {Msg("braskMsgRsp", "getDeviceInfo", 5, ",\"result\":\"braskResultSuccess\",\"output\":{\"macAddress\":\"01:02:03:04:05:06\","
           "\"peerType\":\"braskPeerTypeBrask\",\"deviceName\":\"A\",\"version\":1,\"connected\":true,\"battery\":80,"
           "\"serialNumber\":\"0123456789ABCDEFG\"}"), -1},
  };
  for (const Case& c : cases) {
    braskMessage msg;
    EXPECT_EQ(Parse(c.text, &msg), c.result) << c.text;
  }
  braskMessage msg;
  ASSERT_EQ(Parse(Msg("braskMsgCmd", "forgetDevice", 9, ",\"input\":{\"macAddress\":\"0A:1b:2C:3D:4E:5F\"}"), &msg), 0);
  const BD_ADDR_t& a = msg.sBraskParams.tBdMacAddress;
  // The text puts the highest byte first, so its first pair goes to BD_ADDR5 and its last to
  // BD_ADDR0. Lower-case digits count too: "1b" gives 0x1B.
  EXPECT_EQ(a.BD_ADDR5, 0x0A);
  EXPECT_EQ(a.BD_ADDR4, 0x1B);
  EXPECT_EQ(a.BD_ADDR3, 0x2C);
  EXPECT_EQ(a.BD_ADDR2, 0x3D);
  EXPECT_EQ(a.BD_ADDR1, 0x4E);
  EXPECT_EQ(a.BD_ADDR0, 0x5F);
  // These are too short, empty, cut after a colon, and not hexadecimal in the last pair only.
  for (const char* bad : {"0A:1B:2C", "", "0A:1B:2C:3D:4E:", "0A:1B:2C:3D:4E:ZZ"}) {
    EXPECT_EQ(Parse(Msg("braskMsgCmd", "forgetDevice", 9, std::string(",\"input\":{\"macAddress\":\"") + bad + "\"}"), &msg), -1)
        << bad;
    const BD_ADDR_t zero{};
    // The same record held a valid address before the loop, so zeros prove that a refused text
    // leaves neither the old address nor the pairs read before the error.
    EXPECT_EQ(memcmp(&msg.sBraskParams.tBdMacAddress, &zero, sizeof zero), 0) << bad;
  }
  // The number is 2 to the power 40, which a 32-bit value would cut to 0.
  ASSERT_EQ(Parse(Msg("braskMsgCmd", "authChallenge", 9, ",\"input\":{\"encryptionKey\":3,\"data\":1099511627776}"), &msg), 0);
  EXPECT_EQ(msg.sBraskParams.u64AuthData, 1ULL << 40);
  EXPECT_EQ(msg.sBraskParams.nKey, 3);
}

TEST_F(BraskProtocol, ParserReadsNoFurtherThanTheSizeGiven) {
  std::string text = Msg("braskMsgRsp", "getDeviceInfo", 5,
                         ",\"result\":\"braskResultSuccess\",\"output\":{\"macAddress\":\"01:02:03:04:05:06\","
                         "\"peerType\":\"braskPeerTypeBrask\",\"deviceName\":\"Anchor\",\"version\":1,\"connected\":true,"
                         "\"battery\":80,\"serialNumber\":\"S1\"}");
  // Makes sure the cut at 120 falls well inside the message, before its only closing braces.
  ASSERT_GE(text.size(), 200u);
  braskMessage msg;
  ASSERT_EQ(Parse(text, &msg), 0);
  // The first 120 bytes in a block of exactly 120 bytes, without a terminator.
  U8* slice = static_cast<U8*>(malloc(120));
  // With the block exactly as long as the size given, a read past byte 119 leaves the allocation
  // and a memory checker can report it. A string's own buffer would hide this, since more text
  // follows there.
  memcpy(slice, text.data(), 120);
  braskAddress a = Peer();
  EXPECT_EQ(U_BLUETOOTH_BRASK_nParseBraskMessage(&a, slice, 120, &msg), -1);
  free(slice);
}

// Turns a refusal into the text "(refused)", so callers can compare one string in either case. A
// successful return value is the length without the terminating zero, which the check against
// strlen confirms.
std::string Compose(braskMessage* msg, int size = 1024) {
  std::vector<U8> buf(static_cast<size_t>(size));
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(msg, buf.data(), size);
  if (n < 0) return "(refused)";
  EXPECT_EQ(static_cast<size_t>(n), strlen(reinterpret_cast<char*>(buf.data())));
  return std::string(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
}

TEST_F(BraskProtocol, ComposedTexts) {
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(Link, nullptr);
  braskAddress a = Peer();
  ASSERT_EQ(U_BLUETOOTH_BRASK_nSetBraskMode(&a, braskModeStandard, OnResult, nullptr), 0);
  ASSERT_EQ(g_sent.size(), 1u);
  // The expected text is written out in full because spacing, indentation, member order and the
  // final newline are all part of what is checked. The id is 1001, the first one after SetUp.
  EXPECT_EQ(Compose(&g_sent[0]),
            "{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : \"setBraskMode\",\n"
            "   \"input\" : {\n      \"mode\" : \"braskModeStandard\"\n   }\n}\n");
  braskMessage copy = g_sent[0];
  // The text needs more than 60 bytes, and a buffer that is too small gives a refusal instead of a
  // shortened message.
  EXPECT_EQ(Compose(&copy, 60), "(refused)");
  // The mask alone decides what is written. The mode is still in the record, but with no bit set
  // the input becomes null.
  copy.sBraskParams.eBraskParamMask = 0;
  EXPECT_EQ(Compose(&copy),
            "{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : \"setBraskMode\",\n"
            "   \"input\" : null\n}\n");

  // The unit's answer to a device-information command, before its record was set.
  ASSERT_EQ(Deliver(Msg("braskMsgCmd", "getDeviceInfo", 42, ",\"input\":null")), 0);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(Compose(&g_sent[1]),
            "{\n   \"apiver\" : 1,\n   \"id\" : 42,\n   \"type\" : \"braskMsgRsp\",\n   \"method\" : \"getDeviceInfo\",\n"
            "   \"result\" : \"braskResultNoMoreDevices\",\n   \"output\" : {\n"
            "      \"macAddress\" : \"00:00:00:00:00:00\",\n      \"peerType\" : \"braskPeerTypeTorva\",\n"
            "      \"deviceName\" : \"\",\n      \"version\" : 0,\n      \"connected\" : true,\n      \"battery\" : 0,\n"
            "      \"serialNumber\" : \"\"\n   }\n}\n");
  // The answer goes back to the address the command came from, and it repeats the command's id 42
  // instead of taking a new one.
  EXPECT_EQ(g_sent[1].sBraskAddress.nChannel, 3);

  // Every method's command parses back to the same record.
  BD_ADDR_t mac{1, 2, 3, 4, 5, 6};
  U_BLUETOOTH_BRASK_nForgetDevice(&a, &mac, OnResult, nullptr);
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&a, OnAuth, 3, 1ULL << 40, nullptr);
  U_BLUETOOTH_BRASK_nSetManualMode(&a, braskTargetLeft, TRUE, OnResult, nullptr);
  // Entries 0 and 1 are the mode command and the device-information answer, so the loop begins
  // with the three commands just sent. Comparing the composed texts covers the parameter values,
  // which the mask alone would not.
  for (size_t i = 2; i < g_sent.size(); i++) {
    const std::string text = Compose(&g_sent[i]);
    braskMessage back;
    ASSERT_EQ(Parse(text, &back), 0) << text;
    EXPECT_EQ(back.sBraskParams.eBraskParamMask, g_sent[i].sBraskParams.eBraskParamMask);
    EXPECT_EQ(Compose(&back), text);
  }
  EXPECT_NE(Compose(&g_sent[3]).find("\"encryptionKey\" : 3,\n      \"data\" : 1099511627776\n"), std::string::npos);
}

TEST_F(BraskProtocol, SendersAndOneTimeRows) {
  braskAddress a = Peer();
  // No link is set here, so the send fails with -1. The row is registered and the id used up all
  // the same, as the next checks show, and this lets other tests register requests without a link.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSetBraskMode(&a, braskModeRoughWater, OnResult, nullptr), -1);
  braskCallbackEntry row;
  ASSERT_TRUE(U_BLUETOOTH_BRASK_bGetCallbackRow(0, &row));
  EXPECT_EQ(row.u32MsgId, 1001u);
  EXPECT_EQ(row.eBraskMethod, braskMethodSetBraskMode);
  EXPECT_EQ(row.u32TimeoutTicks, 20u);
  EXPECT_TRUE(row.bOneTimeCallback);
  EXPECT_EQ(U_BLUETOOTH_BRASK_u32PeekMsgId(), 1002u);
  U_BLUETOOTH_BRASK_nGetBraskMode(&a, OnMode, nullptr);  // id 1002
  const std::string rsp = Msg("braskMsgRsp", "getBraskMode", 1002,
                              ",\"result\":\"braskResultSuccess\",\"output\":{\"mode\":\"braskModeSoftBottom\"}");
  EXPECT_EQ(Deliver(rsp), 6);
  // The first answer removed the one-time row, so the same text finds nothing the second time and
  // the callback is not run again.
  EXPECT_EQ(Deliver(rsp), -1);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], "getBraskMode braskMsgRsp braskResultSuccess braskModeSoftBottom");
  // Another channel is another peer.
  U_BLUETOOTH_BRASK_nGetBraskMode(&a, OnMode, nullptr);  // id 1003
  braskMessage msg;
  ASSERT_EQ(Parse(Msg("braskMsgRsp", "getBraskMode", 1003, ",\"result\":\"braskResultSuccess\",\"output\":{\"mode\":\"braskModeStandard\"}"), &msg), 0);
  // Only the channel is changed after parsing. The id 1003 still has its row, so the refusal comes
  // from the address comparison.
  msg.sBraskAddress.nChannel = 4;
  EXPECT_EQ(U_BLUETOOTH_BRASK_nExecuteBraskMessage(&msg), -1);
}

TEST_F(BraskProtocol, TableOf32RowsAndTimeouts) {
  braskAddress a = Peer();
  // Takes ids 1001 to 1033. The last request finds the table full and gets no row, but its id is
  // still spent, which is why the requests below start at 1034.
  for (int i = 0; i < 33; i++) U_BLUETOOTH_BRASK_nGetBraskMode(&a, OnMode, nullptr);
  EXPECT_EQ(Rows(), 32);
  const std::string ok = ",\"result\":\"braskResultSuccess\",\"output\":{\"mode\":\"braskModeStandard\"}";
  EXPECT_EQ(Deliver(Msg("braskMsgRsp", "getBraskMode", 1033, ok)), -1);  // the 33rd was not registered
  U_BLUETOOTH_BRASK_nClearAllCallbacks(&a);
  EXPECT_EQ(Rows(), 0);

  U_BLUETOOTH_BRASK_nSetBraskLeds(&a, braskLedWork, braskIntensityHigh, OnResult, nullptr);  // 1034
  U_BLUETOOTH_BRASK_nStartSwUpdate(&a, OnSw, 4096, nullptr);                                  // 1035
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&a, OnAuth, 1, 77, nullptr);                    // 1036
  U_BLUETOOTH_BRASK_nGetDeviceInfo(&a, OnInfo, nullptr);                                       // 1037
  // The limit is 20 ticks, so 19 must pass in silence. The next tick and 30 more then show that a
  // time-out is reported once and not repeated.
  for (int i = 0; i < 19; i++) U_BLUETOOTH_BRASK_vTimerTick();
  EXPECT_TRUE(g_calls.empty());
  U_BLUETOOTH_BRASK_vTimerTick();
  for (int i = 0; i < 30; i++) U_BLUETOOTH_BRASK_vTimerTick();
  // Four requests are waiting but only two report a time-out: the software update and the
  // challenge stay silent for all 50 ticks.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], "setBraskLeds braskMsgRsp braskResultTimeout");
  EXPECT_EQ(g_calls[1], "getDeviceInfo braskMsgRsp braskResultTimeout none braskPeerTypeUnknown [] [] 0 0 off");
  // A time-out reports but does not free the row, so all four are still occupied.
  EXPECT_EQ(Rows(), 4);
  // The late answer still finds its row and is reported again.
  EXPECT_EQ(Deliver(Msg("braskMsgRsp", "setBraskLeds", 1034, ",\"result\":\"braskResultFailure\",\"output\":null")), 5);
  EXPECT_EQ(g_calls.back(), "setBraskLeds braskMsgRsp braskResultFailure");
  EXPECT_EQ(Rows(), 3);
}

TEST_F(BraskProtocol, SubscriptionsAndDeviceInformation) {
  braskAddress a = Peer();
  // A subscription's row outlives its answers: the response and both notifications below find it
  // under id 1001.
  U_BLUETOOTH_BRASK_nNotifyBraskDepth(&a, TRUE, OnDepth, nullptr);  // 1001
  const std::string depth = ",\"leftDepth\":12,\"rightDepth\":-3}";
  // The shared text begins with a comma, which substr(1) drops because the numbers are the first
  // members of the object. Its closing brace ends that inner object, and Msg adds the outer one.
  EXPECT_EQ(Deliver(Msg("braskMsgRsp", "notifyBraskDepth", 1001, ",\"result\":\"braskResultSuccess\",\"output\":{" + depth.substr(1))), 7);
  EXPECT_EQ(Deliver(Msg("braskMsgNotify", "notifyBraskDepth", 1001, ",\"notify\":{" + depth.substr(1))), 7);
  EXPECT_EQ(Deliver(Msg("braskMsgNotify", "notifyBraskDepth", 1001, ",\"notify\":{\"leftDepth\":30,\"rightDepth\":31}")), 7);
  ASSERT_EQ(g_calls.size(), 3u);
  // A notification has no result in its text, and the callback is given success.
  EXPECT_EQ(g_calls[1], "notifyBraskDepth braskMsgNotify braskResultSuccess 12 -3");
  EXPECT_EQ(g_calls[2], "notifyBraskDepth braskMsgNotify braskResultSuccess 30 31");
  braskCallbackEntry row;
  ASSERT_TRUE(U_BLUETOOTH_BRASK_bGetCallbackRow(0, &row));
  // Zero ticks after the response means the subscription no longer waits, so a long silence
  // between notifications is not reported.
  EXPECT_EQ(row.u32TimeoutTicks, 0u);

  g_calls.clear();
  U_BLUETOOTH_BRASK_nGetDeviceInfo(&a, OnInfo, nullptr);  // 1002
  // Every answer uses id 1002, since one request collects a list of devices. Success means more
  // may follow and keeps the row, while braskResultNoMoreDevices ends the list and frees it.
  auto info = [&](const char* result, const char* name) {
    return Msg("braskMsgRsp", "getDeviceInfo", 1002,
               std::string(",\"result\":\"") + result + "\",\"output\":{\"macAddress\":\"AA:00:00:00:00:BB\","
               "\"peerType\":\"braskPeerTypeBrask\",\"deviceName\":\"" + name + "\",\"version\":2100,\"connected\":false,"
               "\"battery\":76,\"serialNumber\":\"SN1\"}");
  };
  EXPECT_EQ(Deliver(info("braskResultSuccess", "Left")), 8);
  EXPECT_EQ(Deliver(info("braskResultSuccess", "Right")), 8);
  // One row is the depth subscription and the other the device request. After the last device only
  // the subscription is left.
  EXPECT_EQ(Rows(), 2);
  // Each answer re-arms the request for 20 ticks: a silence of 20 ticks is reported once.
  ASSERT_TRUE(U_BLUETOOTH_BRASK_bGetCallbackRow(1, &row));
  EXPECT_EQ(row.u32TimeoutTicks, 20u);
  for (int i = 0; i < 25; i++) U_BLUETOOTH_BRASK_vTimerTick();
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2], "getDeviceInfo braskMsgRsp braskResultTimeout none braskPeerTypeUnknown [] [] 0 0 off");
  // Drops the time-out line so that the next answer is again the third entry, after "Left" and
  // "Right".
  g_calls.pop_back();
  EXPECT_EQ(Deliver(info("braskResultNoMoreDevices", "Remote")), 8);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(Deliver(info("braskResultSuccess", "Late")), -1);
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2], "getDeviceInfo braskMsgRsp braskResultNoMoreDevices AABB braskPeerTypeBrask [Remote] [SN1] 2100 76 off");
}

TEST_F(BraskProtocol, NaksAndNotificationsAMethodDoesNotHave) {
  braskAddress a = Peer();
  U_BLUETOOTH_BRASK_nSetBraskMode(&a, braskModeStandard, OnResult, nullptr);        // 1001
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(&a, OnAuth, 2, 5, nullptr);          // 1002
  U_BLUETOOTH_BRASK_nStartSwUpdate(&a, OnSw, 100, nullptr);                         // 1003
  // A Nak ends the one-time request and reaches its callback. For the challenge and the update,
  // the next two lines return 0 without a call and leave their rows in place.
  EXPECT_EQ(Deliver(Msg("braskMsgNak", "setBraskMode", 1001, "")), 5);
  EXPECT_EQ(Deliver(Msg("braskMsgNak", "authChallenge", 1002, "")), 0);
  EXPECT_EQ(Deliver(Msg("braskMsgNak", "startSwUpdate", 1003, "")), 0);
  EXPECT_EQ(Deliver(Msg("braskMsgNak", "setBraskMode", 1001, "")), 0);  // row gone
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], "setBraskMode braskMsgNak braskResultInvalidHeader");
  EXPECT_EQ(Rows(), 2);
  // Progress with success keeps the row, and braskResultUpdateComplete frees it, which leaves only
  // the challenge waiting.
  EXPECT_EQ(Deliver(Msg("braskMsgRsp", "startSwUpdate", 1003, ",\"result\":\"braskResultSuccess\",\"output\":{\"numBytes\":50}")), 9);
  EXPECT_EQ(Deliver(Msg("braskMsgRsp", "startSwUpdate", 1003, ",\"result\":\"braskResultUpdateComplete\",\"output\":{\"numBytes\":100}")), 9);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(g_calls.back(), "startSwUpdate braskMsgRsp braskResultUpdateComplete 100");

  // This method has no notification parameters, so an object is refused while parsing. The null
  // form below parses and is refused on execution, which also prints the error line.
  EXPECT_EQ(Deliver(Msg("braskMsgNotify", "deployBrask", 9, ",\"notify\":{\"target\":\"braskTargetAll\"}")), -100);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Deliver(Msg("braskMsgNotify", "deployBrask", 9, ",\"notify\":null")), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "U_BLUETOOTH_BRASK_nHandleError: msgid = 9, type = 2, method = 3, header = 0x0000008f, param mask = 0x00000000\r\n");
  // Commands the unit does not serve answer nothing.
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(Link, nullptr);
  EXPECT_EQ(Deliver(Msg("braskMsgCmd", "deployBrask", 9, ",\"input\":{\"target\":\"braskTargetAll\"}")), -1);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(BraskProtocol, ServedChallengeAndDeviceRecord) {
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(Link, nullptr);
  const RSA_PublicKey* key = U_AUTHENTICATION_psPublicKey(3);
  // Reduced below the modulus because decryption can only return values from 0 to n - 1. The test
  // encrypts x with the public exponent, and the unit has to answer with x itself.
  const U64 x = 4242424 % key->n;
  const U64 data = U_MODULARMATH_ullFastModularExponentiate(x, key->e, key->n);
  EXPECT_EQ(Deliver(Msg("braskMsgCmd", "authChallenge", 61, ",\"input\":{\"encryptionKey\":3,\"data\":" + std::to_string(data) + "}")), 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].eBraskResult, braskResultSuccess);
  EXPECT_EQ(g_sent[0].sBraskParams.eBraskParamMask, braskParamMaskData);
  EXPECT_EQ(g_sent[0].sBraskParams.u64AuthData, x);
  EXPECT_EQ(g_sent[0].u32MsgId, 61u);
  // The peer's data above 2^32 is answered as its residue would be.
  EXPECT_EQ(Deliver(Msg("braskMsgCmd", "authChallenge", 62, ",\"input\":{\"encryptionKey\":3,\"data\":" + std::to_string(data + key->n) + "}")), 0);
  EXPECT_EQ(g_sent[1].sBraskParams.u64AuthData, x);
  // An unusable key number still gets an answer, so Deliver returns 0 and the refusal is in the
  // result, with a null output.
  for (int bad : {10, -1, 1000}) {
    EXPECT_EQ(Deliver(Msg("braskMsgCmd", "authChallenge", 63, ",\"input\":{\"encryptionKey\":" + std::to_string(bad) + ",\"data\":5}")), 0);
    EXPECT_EQ(g_sent.back().eBraskResult, braskResultInvalidParameter);
    EXPECT_NE(Compose(&g_sent.back()).find("\"result\" : \"braskResultInvalidParameter\",\n   \"output\" : null\n"),
              std::string::npos);
  }
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(nullptr, nullptr);
  // Without a link the two served commands differ in what they return: the challenge gives -1 and
  // the device information 0.
  EXPECT_EQ(Deliver(Msg("braskMsgCmd", "authChallenge", 64, ",\"input\":{\"encryptionKey\":3,\"data\":5}")), -1);
  EXPECT_EQ(Deliver(Msg("braskMsgCmd", "getDeviceInfo", 65, ",\"input\":null")), 0);

  BD_ADDR_t mac{0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A};
  // The name and serial number are longer than the record allows and are cut to 32 and 16
  // characters, unlike in the parser, which refuses them. The name is a temporary that ends with
  // this statement, so the record needs its own copy.
  U_BLUETOOTH_BRASK_nSetDeviceInfo(&mac, braskPeerTypeMeran, std::string(40, 'n').c_str(), "0123456789ABCDEFGHIJ", 2500);
  const braskDeviceInfo* info = U_BLUETOOTH_BRASK_psDeviceInfo();
  EXPECT_EQ(std::string(info->cDeviceName), std::string(32, 'n'));
  EXPECT_EQ(std::string(info->cSerialNumber), "0123456789ABCDEF");
  EXPECT_EQ(info->nSoftwareVersion, 2500);
  EXPECT_EQ(info->eDesignation, braskDesignationPeripheral);
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(Link, nullptr);
  Deliver(Msg("braskMsgCmd", "getDeviceInfo", 66, ",\"input\":null"));
  // The first byte of the initialiser, 0x0F, is printed last, the same order the parser uses.
  EXPECT_NE(Compose(&g_sent.back()).find("\"macAddress\" : \"0A:0B:0C:0D:0E:0F\",\n      \"peerType\" : \"braskPeerTypeMeran\""),
            std::string::npos);
  // The link is set at this point, so the refusal comes from the null address and not from a
  // failed send.
  EXPECT_EQ(U_BLUETOOTH_BRASK_nSendBraskDepthNotification(nullptr, 1, 2), -1);
}

}  // namespace
