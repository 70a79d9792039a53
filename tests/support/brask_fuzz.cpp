// The anchor link's fuzz drivers and seeds (see brask_fuzz.h).
#include "support/brask_fuzz.h"

#include <cstdlib>
#include <cstring>

#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_bluetooth_brask_methods.h"
#include "accessories/anchor/u_json.h"

namespace {

// Drives the JSON checker and decoder and the anchor link's message engine with arbitrary bytes,
// and builds the seeds such runs start from. The JSON run holds the checker's verdict against the
// decoder's; the message run first sends a batch of requests, so that answers in the input can
// meet waiting callbacks, then finds, parses, executes and composes message after message. A
// broken rule ends in abort(), which a fuzzer sees as a crash. The message seeds come from the
// same batch, caught by a capturing link function and reshaped into responses, notifications and
// naks.
int s_nCalls;
int s_nComposed;

int RecordResult(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, void*) { return ++s_nCalls; }
int RecordMode(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskModeType, void*) { return ++s_nCalls; }
int RecordState(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskStateType, braskStateType, void*) {
  return ++s_nCalls;
}
int RecordDepth(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, int, int, void*) { return ++s_nCalls; }
int RecordLeds(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskLedType, braskIntensityType,
               braskIntensityType, void*) {
  return ++s_nCalls;
}
int RecordPower(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, braskPowerType, braskPowerType, void*) {
  return ++s_nCalls;
}
int RecordInfo(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, BD_ADDR_t* a, braskPeerType,
               const char* name, const char* serial, int, int, BOOLEAN, braskDesignationType, void*) {
  // Touch what the callback is handed: the texts must be terminated within their fields.
  s_nCalls += (int)strlen(name) + (int)strlen(serial) + (a != nullptr ? a->BD_ADDR5 : 0);
  return 0;
}
int RecordSw(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, int, void*) { return ++s_nCalls; }
int RecordAuth(braskAddress*, U32, braskMsgType, braskMethod, braskResultCode, U64, void*) { return ++s_nCalls; }

// The link function: composes what the engine sends into a small buffer.
int ComposeSmall(braskMessage* m, void*) {
  U8 buf[160];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buf, sizeof buf);
  // 159 is the largest length let through. A composer that reported the length it would have
  // needed, as snprintf does, would abort here; a negative result passes.
  if (n >= (int)sizeof buf) abort();
  s_nComposed++;
  return 0;
}

// The requests and the parsed input use this same address, so an answer in the input comes from
// the peer that was asked.
braskAddress Peer() {
  braskAddress a{};
  a.addr.BD_ADDR0 = 1;
  a.nChannel = 1;
  return a;
}

// One request of every method from the peer's address: ids 1001 to 1027 by method.
void SendAll(braskAddress* a) {
  BD_ADDR_t mac{1, 2, 3, 4, 5, 6};
  // The hand-written message seeds carry ids 1001, 1002 and 1022 for setBraskMode, getBraskMode
  // and forgetDevice, the 1st, 2nd and 22nd requests here; keep the two in step when changing this
  // list.
  U_BLUETOOTH_BRASK_nSetBraskMode(a, braskModeRoughWater, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskMode(a, RecordMode, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskMode(a, TRUE, RecordMode, nullptr);
  U_BLUETOOTH_BRASK_nDeployBrask(a, braskTargetAll, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nRetractBrask(a, braskTargetLeft, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nPauseBrask(a, braskTargetRight, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskState(a, RecordState, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskState(a, TRUE, RecordState, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskDepth(a, RecordDepth, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskDepth(a, TRUE, RecordDepth, nullptr);
  U_BLUETOOTH_BRASK_nSetBraskLeds(a, braskLedWork, braskIntensityLow, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nGetBraskLeds(a, RecordLeds, nullptr);
  U_BLUETOOTH_BRASK_nNotifyBraskLeds(a, FALSE, RecordLeds, nullptr);
  U_BLUETOOTH_BRASK_nCycleBraskLeds(a, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nSetAccessoryPower(a, braskTargetAll, braskPowerOn, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nGetAccessoryPower(a, RecordPower, nullptr);
  U_BLUETOOTH_BRASK_nNotifyAccessoryPower(a, TRUE, RecordPower, nullptr);
  U_BLUETOOTH_BRASK_nPairingEvent(a, braskPairingEventEnter, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nSetBraskDesignation(a, braskDesignationLeft, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nReverseBraskDesignation(a, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nSetManualMode(a, braskTargetAll, TRUE, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nForgetDevice(a, &mac, RecordResult, nullptr);
  U_BLUETOOTH_BRASK_nGetDeviceInfo(a, RecordInfo, nullptr);
  U_BLUETOOTH_BRASK_nStartSwUpdate(a, RecordSw, 4096, nullptr);
  U_BLUETOOTH_BRASK_nQueryPort(a, 2, RecordInfo, nullptr);
  U_BLUETOOTH_BRASK_nDisconnectPort(a, 2, RecordInfo, nullptr);
  U_BLUETOOTH_BRASK_nSendAuthenticationCommand(a, RecordAuth, 3, 123456, nullptr);
}

int s_nSeen;
// Points at a local vector of BRASK_FUZZ_ComposedMessages, so Capture may run only while that
// function does.
std::vector<braskMessage>* s_pCapture;
int Capture(braskMessage* m, void*) {
  s_pCapture->push_back(*m);
  return 0;
}

std::string ComposeText(braskMessage* m) {
  U8 buf[2048];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(m, buf, sizeof buf);
  // Built from the length, not up to a terminator; a message that cannot be composed gives an
  // empty string.
  return n > 0 ? std::string(reinterpret_cast<char*>(buf), (size_t)n) : std::string();
}

}  // namespace

void BRASK_FUZZ_vRunJson(const uint8_t* data, size_t size) {
  // The shift binds tighter than the comparison, so this caps the input at 65536 bytes and keeps
  // the cast to int in range.
  const int n = size > 1 << 16 ? 1 << 16 : (int)size;
  const char* text = reinterpret_cast<const char*>(data);
  int offset = -1;
  const int checked = JSON_check_text(text, n, &offset);
  // The checker has to set the offset on success and failure alike, since the -1 it starts with
  // aborts. An offset of n, just past the last byte, is allowed.
  if (offset < 0 || offset > n) abort();
  JSON_decoder jo = new_JSON_decoder_n(text, n);
  // The decoder refuses what the checker refuses; it may also refuse what passes its limits.
  if (jo != nullptr && !checked) abort();
  if (jo != nullptr) {
    // The keys of the root's direct children are read to their terminator; deeper levels are not
    // walked.
    for (int i = 0; i < JSON_util_get_child_count(jo); i++) s_nSeen += (int)strlen(JSON_util_get_key(JSON_util_get_child(jo, i)));
    JSON_decoder_done(jo);
  }
}

void BRASK_FUZZ_vRunMessage(const uint8_t* data, size_t size) {
  // The engine's state outlives a run, so it is set up anew to make the result depend on this
  // input rather than the one before.
  U_BLUETOOTH_BRASK_vInit();
  braskAddress a = Peer();
  SendAll(&a);
  // Installed after SendAll, so it is there for what the engine sends while working through the
  // input.
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(ComposeSmall, nullptr);
  int at = 0;
  const int total = size > 1 << 16 ? 1 << 16 : (int)size;
  while (at < total) {
    int start = 0, len = 0;
    if (!U_BLUETOOTH_BRASK_bCompleteBraskMessage(data + at, total - at, &start, &len)) break;
    // start counts from data + at, not from data. Refusing a len of 0 also makes the loop end, as
    // at then grows in every round.
    if (start < 0 || len <= 0 || at + start + len > total) abort();
    braskMessage m;
    // Only a result of 0 lets m be used; it is not initialised before the call. A refused message
    // is stepped over, and the timer still ticks for it.
    if (U_BLUETOOTH_BRASK_nParseBraskMessage(&a, data + at + start, len, &m) == 0) {
      U_BLUETOOTH_BRASK_nExecuteBraskMessage(&m);
      U8 small[96];
      const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, small, sizeof small);
      if (n >= (int)sizeof small) abort();
    }
    U_BLUETOOTH_BRASK_vTimerTick();
    // In the seed "noise-and-two" the first message is 135 bytes long after the 2 bytes "xy", so
    // at becomes 137 and the next search begins at "zz".
    at += start + len;
  }
  U_BLUETOOTH_BRASK_nClearAllCallbacks(&a);
}

std::vector<std::string> BRASK_FUZZ_ComposedMessages(void) {
  std::vector<braskMessage> sent;
  s_pCapture = &sent;
  U_BLUETOOTH_BRASK_vInit();
  // Capture goes in before SendAll here, unlike in the message run, because the requests
  // themselves are wanted.
  U_BLUETOOTH_BRASK_nSetBraskControlMsgCallback(Capture, nullptr);
  braskAddress a = Peer();
  SendAll(&a);
  std::vector<std::string> out;
  for (braskMessage m : sent) {
    out.push_back(ComposeText(&m));  // the command
    // A response, a notification (where the method has one) and a nak with the command's id.
    const int method = m.eBraskMethod;
    braskMessage r = m;
    r.eMsgType = braskMsgRsp;
    r.eBraskHeaderMask = braskHeaderMaskRsp;
    r.eBraskResult = method == braskMethodGetDeviceInfo ? braskResultNoMoreDevices : braskResultSuccess;
    braskParams& p = r.sBraskParams;
    // The fields below are filled alike for all methods; this mask names the ones that belong to
    // the method's response.
    p.eBraskParamMask = U_BLUETOOTH_BRASK_nExpectedParamMask(method, braskMsgRsp);
    p.eMode = braskModeSoftBottom;
    p.eLeftState = braskStateDeployed, p.eRightState = braskStateDeploying;
    p.nLeftDepth = 12, p.nRightDepth = 13;
    p.eLedType = braskLedAccent, p.eLedIntensity = braskIntensityHigh, p.ePanelIntensity = braskIntensityOff;
    p.eLeftAccessoryPower = braskPowerOn, p.eRightAccessoryPower = braskPowerOff;
    p.ePeerType = braskPeerTypeBrask;
    snprintf(p.cDeviceName, sizeof p.cDeviceName, "Anchor Left");
    snprintf(p.cSerialNumber, sizeof p.cSerialNumber, "QS000123");
    p.nVersion = 1200, p.nBattery = 90, p.bConnected = TRUE;
    out.push_back(ComposeText(&r));
    const S32 notify = U_BLUETOOTH_BRASK_nExpectedParamMask(method, braskMsgNotify);
    // A method without a notification gives three texts (command, response, nak), the others four,
    // with the notification before the nak.
    if (notify != braskParamMaskError) {
      braskMessage n = r;
      n.eMsgType = braskMsgNotify;
      n.eBraskHeaderMask = braskHeaderMaskNotification;
      n.sBraskParams.eBraskParamMask = notify;
      out.push_back(ComposeText(&n));
    }
    // Made from the command, not from the response, so none of the values filled in above come
    // along.
    braskMessage k = m;
    k.eMsgType = braskMsgNak;
    k.eBraskHeaderMask = braskHeaderMaskNak;
    k.sBraskParams.eBraskParamMask = 0;
    out.push_back(ComposeText(&k));
  }
  U_BLUETOOTH_BRASK_vInit();
  return out;
}

std::vector<FuzzSeed> BRASK_FUZZ_JsonSeeds(void) {
  const char* const texts[] = {
      ("{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : \"setBraskMode\",\n"
       "   \"input\" : {\n      \"mode\" : \"braskModeStandard\"\n   }\n}\n"),
      "{\"a\":{\"b\":{\"c\":[1,2,{\"d\":null}]}}}",
      "[true,false,null,-0.5e+3,\"x\",[],{}]",
      "{\"e\":\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9\"}",
      "{\"a\":007}",
      "{\"a\":1}{\"b\":2}",
      "{\"a\":+1,\"b\":.5,}",
      "{\"n\":-5,\"r\":2.50,\"x\":1.5e3,\"w\":123456789012345678901}",
      "{\"a\":\"open",
  };
  std::vector<FuzzSeed> seeds;
  int i = 0;
  // Named by position, so a text inserted in the middle renames those after it.
  for (const char* t : texts) seeds.push_back({"text-" + std::to_string(i++), t});
  seeds.push_back({"name-64", "{\"" + std::string(64, 'n') + "\":1}"});
  seeds.push_back({"value-1024", "{\"k\":\"" + std::string(1024, 'v') + "\"}"});
  std::string members = "{";
  // The first member goes without a comma: "m0":0 and then ,"m1":1 up to ,"m200":200, which makes
  // 201.
  for (int m = 0; m < 201; m++) members += (m ? ",\"m" : "\"m") + std::to_string(m) + "\":" + std::to_string(m);
  seeds.push_back({"members-201", members + "}"});
  seeds.push_back({"nesting-200", std::string(200, '[') + std::string(200, ']')});
  return seeds;
}

std::vector<FuzzSeed> BRASK_FUZZ_MessageSeeds(void) {
  std::vector<FuzzSeed> seeds;
  int i = 0;
  for (const std::string& text : BRASK_FUZZ_ComposedMessages()) seeds.push_back({"message-" + std::to_string(i++), text});
  seeds.push_back({"noise-and-two", "xy{\"apiver\":1,\"id\":1002,\"type\":\"braskMsgRsp\",\"method\":\"getBraskMode\","
                                    "\"result\":\"braskResultSuccess\",\"output\":{\"mode\":\"braskModeStandard\"}}zz"
                                    "{\"apiver\":1,\"id\":1001,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}"});
  // The id holds a closing brace inside quotes: a search for the message's end that counted it
  // would stop too early.
  seeds.push_back({"brace-in-string", "{\"apiver\":1,\"id\":\"}\",\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}"});
  // Three address bytes where a BD_ADDR_t has six.
  seeds.push_back({"mac-short", "{\"apiver\":1,\"id\":1022,\"type\":\"braskMsgCmd\",\"method\":\"forgetDevice\","
                                "\"input\":{\"macAddress\":\"0A:0B:0C\"}}"});
  // The data value is 2 to the power of 40, too large for 32 bits.
  seeds.push_back({"challenge-bad-key", "{\"apiver\":1,\"id\":9,\"type\":\"braskMsgCmd\",\"method\":\"authChallenge\","
                                        "\"input\":{\"encryptionKey\":12,\"data\":1099511627776}}"});
  return seeds;
}
