// braskcodec check|decode|complete|parse|compose|keys|rsa K enc|dec VALUE: the anchor link's
// JSON codec, message engine and challenge keys driven from standard input (BRASKCODEC_nRun;
// tools/braskcodec_main.cpp is the program, whose log lines go to standard error).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessories/anchor/u_authentication.h"
#include "accessories/anchor/u_bluetooth_brask.h"
#include "accessories/anchor/u_json.h"
#include "accessories/anchor/u_modularmath.h"
#include "brask_tool_util.h"
#include "braskcodec.h"

namespace {

// BRASKCODEC_nRun sets both streams before it runs a command, and the helpers below read and write
// only through them. The caller keeps ownership: nothing here closes them.
FILE* s_in;
FILE* s_out;

std::string ReadAll() {
  std::string text;
  char buf[4096];
  // Appending by count rather than as a C string keeps zero bytes in the input, so the codec sees
  // the text exactly as it arrived.
  for (size_t n; (n = fread(buf, 1, sizeof buf, s_in)) > 0;) text.append(buf, n);
  return text;
}

// Returns false only when the input ends with nothing left to hand out. "a\nb" gives "a", then "b"
// although it has no newline, then false; an empty line in the middle gives true with an empty
// text.
bool ReadLine(std::string* line) {
  line->clear();
  // Must be int: as a char, a 0xFF byte could not be told apart from EOF.
  int c;
  while ((c = fgetc(s_in)) != EOF && c != '\n') line->push_back((char)c);
  return c != EOF || !line->empty();
}

const char* TypeName(JSON_type_t t) {
  switch (t) {
    case JSON_TYPE_OBJECT: return "object";
    case JSON_TYPE_ARRAY: return "array";
    case JSON_TYPE_STRING: return "string";
    case JSON_TYPE_INT: return "int";
    case JSON_TYPE_REAL: return "real";
    case JSON_TYPE_BOOLEAN_TRUE: return "true";
    case JSON_TYPE_BOOLEAN_FALSE: return "false";
    case JSON_TYPE_NULL: return "null";
    default: return "unknown";
  }
}

// Prints a node before its children and builds their paths on the way down. {"a":[1,2]} gives
// "node / object", "node a array", "node a/[0] int 1" and "node a/[1] int 2".
void PrintNode(JSON_decoder n, const std::string& path) {
  const JSON_type_t t = JSON_util_get_type(n);
  fprintf(s_out, "node %s %s", path.empty() ? "/" : path.c_str(), TypeName(t));
  if (t == JSON_TYPE_STRING) fprintf(s_out, " %s", JSON_util_get_string(n));
  if (t == JSON_TYPE_INT) fprintf(s_out, " %lld", (long long)JSON_util_get_int64(n));
  // Seventeen significant digits are enough to tell any two doubles apart.
  if (t == JSON_TYPE_REAL) fprintf(s_out, " %.17g", JSON_util_get_real(n));
  fprintf(s_out, "\n");
  if (t != JSON_TYPE_OBJECT && t != JSON_TYPE_ARRAY) return;
  for (int i = 0; i < JSON_util_get_child_count(n); i++) {
    JSON_decoder c = JSON_util_get_child(n, i);
    // Array elements have no key, so their index in brackets stands in for one.
    const std::string name = t == JSON_TYPE_ARRAY ? "[" + std::to_string(i) + "]" : JSON_util_get_key(c);
    PrintNode(c, path.empty() ? name : path + "/" + name);
  }
}

// Collects the message from NAME=VALUE lines, each header line also setting its bit in the header
// mask, then composes it once at the end. The order of the lines doesn't affect which member the
// parameters go to, since that is settled after the last line.
int Compose() {
  braskMessage m;
  memset(&m, 0, sizeof m);
  // Zeroing alone would leave these three at the enum value 0, so they are set to unknown
  // explicitly.
  m.eMsgType = braskMsgUnknown;
  m.eBraskMethod = braskMethodUnknown;
  m.eBraskResult = braskResultUnknown;
  std::string line;
  bool params = false;
  while (ReadLine(&line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    // Only the first '=' splits the line, so "x=a=b" has the value "a=b". Without any '=', eq is
    // npos: substr then takes the whole line as the name and the value is empty, which suits the
    // bare words input, output and notify.
    const std::string name = line.substr(0, eq), value = eq == std::string::npos ? "" : line.substr(eq + 1);
    int v = 0;
    if (name == "apiver") {
      m.u32ApiVer = (U32)strtoul(value.c_str(), nullptr, 10), m.eBraskHeaderMask |= braskHeaderMaskApiVer;
    } else if (name == "id") {
      m.u32MsgId = (U32)strtoul(value.c_str(), nullptr, 10), m.eBraskHeaderMask |= braskHeaderMaskMsgId;
    } else if (name == "type") {
      // A name missing from the table becomes -1 instead of ending the run, and the header bit is
      // set all the same. This lets a message with an unknown type be composed; method and result
      // work alike.
      if (!U_BLUETOOTH_BRASK_bValue(braskNamesMsg, value.c_str(), &v)) v = -1;
      m.eMsgType = (braskMsgType)v, m.eBraskHeaderMask |= braskHeaderMaskMsgType;
    } else if (name == "method") {
      if (!U_BLUETOOTH_BRASK_bValue(braskNamesMethod, value.c_str(), &v)) v = -1;
      m.eBraskMethod = (braskMethod)v, m.eBraskHeaderMask |= braskHeaderMaskMethod;
    } else if (name == "result") {
      if (!U_BLUETOOTH_BRASK_bValue(braskNamesResult, value.c_str(), &v)) v = -1;
      m.eBraskResult = (braskResultCode)v, m.eBraskHeaderMask |= braskHeaderMaskResult;
    } else if (name == "input") {
      m.eBraskHeaderMask |= braskHeaderMaskInput;
    } else if (name == "output") {
      m.eBraskHeaderMask |= braskHeaderMaskOutput;
    } else if (name == "notify") {
      m.eBraskHeaderMask |= braskHeaderMaskNotify;
    } else if (BRASK_TOOL_bSetParam(&m.sBraskParams, name, value)) {
      params = true;
    } else {
      // One line that can't be used ends the command with 2 before anything is written to the
      // output.
      fprintf(stderr, "braskcodec: %s: not a member or parameter\n", line.c_str());
      return 2;
    }
  }
  const S32 members = braskHeaderMaskInput | braskHeaderMaskOutput | braskHeaderMaskNotify;
  // Parameters need a member to hold them. When no input, output or notify line named one, the
  // type picks it: a command gets input, a response output, a notification notify. An explicit
  // line switches this choice off.
  if (params && (m.eBraskHeaderMask & members) == 0) {
    if (m.eMsgType == braskMsgCmd) m.eBraskHeaderMask |= braskHeaderMaskInput;
    if (m.eMsgType == braskMsgRsp) m.eBraskHeaderMask |= braskHeaderMaskOutput;
    if (m.eMsgType == braskMsgNotify) m.eBraskHeaderMask |= braskHeaderMaskNotify;
  }
  U8 buf[4096];
  const int n = U_BLUETOOTH_BRASK_nComposeBraskMessage(&m, buf, sizeof buf);
  if (n < 0) {
    fprintf(stderr, "braskcodec: the message does not fit\n");
    return 1;
  }
  // Writes exactly the n composed bytes, with no newline added, so the output can be fed back to
  // parse unchanged.
  fwrite(buf, 1, (size_t)n, s_out);
  return 0;
}

int Usage() {
  fprintf(stderr, "usage: braskcodec check|decode|complete|parse|compose|keys|rsa K enc|dec VALUE (text on standard input)\n");
  return 2;
}

}  // namespace

// Returns 0 when the command ran, 1 when composing or the key conversion failed, and 2 for bad
// arguments or a bad compose line. Text the codec refuses is a result, not a failure: it is
// printed as "refused" and the return is still 0.
int BRASKCODEC_nRun(int argc, char** argv, FILE* in, FILE* out) {
  s_in = in;
  s_out = out;
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "check") {
    const std::string text = ReadAll();
    int offset = 0;
    if (JSON_check_text(text.data(), (int)text.size(), &offset)) fprintf(s_out, "ok\n");
    else fprintf(s_out, "refused %d\n", offset);
    return 0;
  }
  if (cmd == "decode") {
    const std::string text = ReadAll();
    JSON_decoder root = new_JSON_decoder_n(text.data(), (int)text.size());
    if (root == nullptr) {
      fprintf(s_out, "refused\n");
      return 0;
    }
    PrintNode(root, "");
    // The decoder tree must outlive PrintNode, which reads its strings and keys, so it is released
    // only here.
    JSON_decoder_done(root);
    return 0;
  }
  if (cmd == "complete") {
    const std::string text = ReadAll();
    int start = 0, size = 0;
    // The start offset is printed in both cases, as the search reports it even when no complete
    // message was found.
    if (U_BLUETOOTH_BRASK_bCompleteBraskMessage((const U8*)text.data(), (int)text.size(), &start, &size))
      fprintf(s_out, "found %d %d\n", start, size);
    else
      fprintf(s_out, "none %d\n", start);
    return 0;
  }
  if (cmd == "parse") {
    const std::string text = ReadAll();
    braskAddress src{};
    braskMessage m;
    if (U_BLUETOOTH_BRASK_nParseBraskMessage(&src, (const U8*)text.data(), (int)text.size(), &m) != 0) {
      fprintf(s_out, "refused\n");
      return 0;
    }
    fprintf(s_out, "header apiver=%u id=%u type=%s method=%s result=%s mask=0x%02x\n", m.u32ApiVer, m.u32MsgId,
           U_BLUETOOTH_BRASK_pcName(braskNamesMsg, m.eMsgType), U_BLUETOOTH_BRASK_pcName(braskNamesMethod, m.eBraskMethod),
           U_BLUETOOTH_BRASK_pcName(braskNamesResult, m.eBraskResult), (unsigned)m.eBraskHeaderMask);
    const std::string params = BRASK_TOOL_Params(&m.sBraskParams);
    fprintf(s_out, "params mask=0x%x%s%s\n", (unsigned)m.sBraskParams.eBraskParamMask, params.empty() ? "" : " ", params.c_str());
    return 0;
  }
  if (cmd == "compose") return Compose();
  if (cmd == "keys") {
    for (int k = 0; k < AUTHENTICATION_KEY_COUNT; k++)
      fprintf(s_out, "key %d e=%llu n=%llu\n", k, (unsigned long long)U_AUTHENTICATION_psPublicKey(k)->e,
             (unsigned long long)U_AUTHENTICATION_psPublicKey(k)->n);
    return 0;
  }
  // Exactly five arguments count: the program, rsa, K, enc or dec, and VALUE. With any other
  // number the command falls through to the usage text.
  if (cmd == "rsa" && argc == 5) {
    const int k = atoi(argv[2]);
    const std::string dir = argv[3];
    U64 value = strtoull(argv[4], nullptr, 10);
    // A null key means that K is out of range, so this test has to come before the conversion.
    if ((dir != "enc" && dir != "dec") || U_AUTHENTICATION_psPublicKey(k) == nullptr) return Usage();
    // This out hides the stream parameter of the same name, which is why the result is printed
    // through s_out. It points to an allocated array of one value, which must be freed here.
    U64* out = dir == "enc" ? U_AUTHENTICATION_ullConvertToCiphertext(k, 1, &value)
                            : U_AUTHENTICATION_ullConvertToPlaintext(k, 1, &value);
    if (out == nullptr) return 1;
    fprintf(s_out, "%llu\n", (unsigned long long)out[0]);
    free(out);
    return 0;
  }
  return Usage();
}
