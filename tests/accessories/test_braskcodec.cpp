// The braskcodec tool's commands (run in this process): each one's printed form for texts written
// out by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <string>

#include "braskcodec.h"

namespace {

// Runs the tool's entry point with streams in memory and compares everything it prints. Codec
// splits the argument text at blanks, feeds the input through one stream and collects the output
// from another; the table and the RSA checks both go through it. The tool's return value is not
// looked at, so a refusal shows only in the printed text.
std::string Codec(const std::string& args, const std::string& input) {
  std::vector<std::string> words = {"braskcodec"};
  std::istringstream split(args);
  for (std::string w; split >> w;) words.push_back(w);
  std::vector<char*> argv;
  // Taken only after the list is complete, since a later push_back could move the strings and
  // leave these pointers dangling.
  for (std::string& w : words) argv.push_back(w.data());
  // An empty input uses the null device because fmemopen may fail for a size of 0.
  FILE* in = input.empty() ? fopen("/dev/null", "r") : fmemopen(const_cast<char*>(input.data()), input.size(), "r");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  BRASKCODEC_nRun(static_cast<int>(argv.size()), argv.data(), in, out);
  fclose(in);
  // The text and its size are final only once the stream is closed, and the buffer then belongs to
  // the caller, who frees it.
  fclose(out);
  std::string result(text, size);
  free(text);
  return result;
}

// Serves both directions: input for check and parse, and the exact output expected from compose.
const char kExample[] =
    "{\n   \"apiver\" : 1,\n   \"id\" : 1001,\n   \"type\" : \"braskMsgCmd\",\n   \"method\" : \"setBraskMode\",\n"
    "   \"input\" : {\n      \"mode\" : \"braskModeStandard\"\n   }\n}\n";

TEST(Braskcodec, EveryCommandPrintsItsForm) {
  const struct {
    const char* args;
    std::string input, output;
  } cases[] = {
      {"check", kExample, "ok\n"},
      {"check", "{\"a\":007}", "refused 6\n"},
      {"check", "{\"a\":1", "refused 6\n"},
      {"decode", "{\"a\":[1,-2.5,\"x\\n\"],\"b\":{\"c\":null,\"d\":true,\"e\":false}}",
       "node / object\nnode a array\nnode a/[0] int 1\nnode a/[1] real -2.5\nnode a/[2] string x\\n\n"
       "node b object\nnode b/c null\nnode b/d true\nnode b/e false\n"},
      {"decode", "{\"a\":1}{", "refused\n"},
      {"complete", "xy{\"a\":1}zz", "found 2 7\n"},
      {"complete", "xy{\"a\":{", "none 2\n"},
      {"parse", kExample,
       "header apiver=1 id=1001 type=braskMsgCmd method=setBraskMode result=braskResultInvalidHeader mask=0x2f\n"
       "params mask=0x40 mode=braskModeStandard\n"},
      {"parse", "{\"apiver\":2,\"id\":1,\"type\":\"braskMsgNak\",\"method\":\"setBraskMode\"}", "refused\n"},
      {"compose", "apiver=1\nid=1001\ntype=braskMsgCmd\nmethod=setBraskMode\nmode=braskModeStandard\n", kExample},
      {"compose", "apiver=1\nid=7\ntype=braskMsgRsp\nmethod=getBraskMode\nresult=braskResultSuccess\noutput\n",
       "{\n   \"apiver\" : 1,\n   \"id\" : 7,\n   \"type\" : \"braskMsgRsp\",\n   \"method\" : \"getBraskMode\",\n"
       "   \"result\" : \"braskResultSuccess\",\n   \"output\" : null\n}\n"},
  };
  // The number after "refused" is a byte offset: in {"a":007} the second zero is at 6, and {"a":1
  // ends at 6.
  for (const auto& c : cases) EXPECT_EQ(Codec(c.args, c.input), c.output) << c.args << " " << c.input;
  const std::string keys = Codec("keys", "");
  EXPECT_EQ(keys.rfind("key 0 e=", 0), 0u);
  EXPECT_NE(keys.find("\nkey 9 e="), std::string::npos);
  // The printed number ends with a newline, which is cut off before it becomes an argument again.
  const std::string cipher = Codec("rsa 3 enc 123456", "");
  EXPECT_EQ(Codec("rsa 3 dec " + cipher.substr(0, cipher.size() - 1), ""), "123456\n");
}

}  // namespace
