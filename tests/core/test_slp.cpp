// The SLP layer: wire bytes against datagrams written out by hand, predicates and attribute
// lists, the responder's answers, and discovery between two responders on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/slp/slp.h"
#include "core/slp/slp_filter.h"
#include "core/slp/slp_wire.h"
#include "support/fuzz_seeds.h"
#include "support/slp_bytes.h"

namespace {

// A port of this program's own, so that other test programs' responders stay apart.
const bool s_bSettings = [] {
  // The initializer runs before main, so the settings are in the environment before the first test
  // opens a handle. The port is repeated as a number in PreviousRespondersStaySilentOnTheGroup, so
  // the two must be changed together.
  setenv("TOLVIN_SLP_PORT", "42711", 1);
  setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
  setenv("TOLVIN_NETIF", "lo", 1);
  return true;
}();

// Copies by iterator range, so zero bytes inside a datagram survive. As a string the result can be
// compared with the hand-written bytes and cut with substr.
std::string Bytes(const std::vector<U8>& v) { return std::string(v.begin(), v.end()); }

// The length is passed explicitly because datagrams hold zero bytes and would end early if treated
// as C strings.
bool Decode(const std::string& s, SLP_MESSAGE* pMsg) {
  return SLP_WIRE_bDecode(reinterpret_cast<const U8*>(s.data()), s.size(), pMsg) == TRUE;
}

// The URL is 47 bytes long. The size worked out in the datagram limit test below depends on it, so
// another length changes the expected 1398 bytes and 26 entries.
const std::string kUrl2 = "service:client.quellwave://127.0.0.2:49152/base";
const std::string kUrl3 = "service:client.quellwave://127.0.0.3:49153/NULL";

}  // namespace

// Encoding and decoding are each checked against the same hand-written bytes, not against each
// other, so an error made alike in both directions still shows. The 72 bytes are 16 of header with
// language, 2 for the empty responder list, 2 + 24 type, 2 + 7 scope, 2 + 15 predicate and 2 for
// the empty SPI.
TEST(SlpWire, SrvRqstMatchesTheBytesWrittenByHand) {
  SLP_MESSAGE rq;
  rq.u8Function = SLP_FN_SRVRQST;
  rq.u16Flags = SLP_FLAG_MCAST;
  rq.u16Xid = 0x1234;
  rq.target = "service:client.quellwave";
  rq.scopeList = "DEFAULT";
  rq.predicate = "(instance=base)";
  std::vector<U8> out;
  ASSERT_TRUE(SLP_WIRE_bEncode(&rq, &out));
  ASSERT_EQ(out.size(), 72u);
  // In order: version 2, function 1, a 3-byte length 0x48 = 72, flags 0x2000, a 3-byte extension
  // offset of 0, the XID, and the language length with "en". Comparing the header first narrows
  // down a failure before the whole datagram is compared.
  EXPECT_EQ(Bytes(out).substr(0, 16), TEST_SLP_Hex("02 01 00 00 48 20 00 00 00 00 12 34 00 02 65 6E"));
  EXPECT_EQ(Bytes(out), TEST_SLP_SrvRqstClientBase());

  SLP_MESSAGE back;
  ASSERT_TRUE(Decode(TEST_SLP_SrvRqstClientBase(), &back));
  EXPECT_EQ(back.u8Function, SLP_FN_SRVRQST);
  EXPECT_EQ(back.u16Flags, SLP_FLAG_MCAST);
  EXPECT_EQ(back.u16Xid, 0x1234);
  // The request above never sets a language, yet "en" is in the expected bytes, so it is the
  // default.
  EXPECT_EQ(back.lang, "en");
  EXPECT_EQ(back.prList, "");
  EXPECT_EQ(back.target, "service:client.quellwave");
  EXPECT_EQ(back.scopeList, "DEFAULT");
  EXPECT_EQ(back.predicate, "(instance=base)");
}

TEST(SlpWire, SrvRplyOfTwoEntriesParsedFromHandWrittenBytes) {
  SLP_MESSAGE reply;
  ASSERT_TRUE(Decode(TEST_SLP_SrvRplyTwo(), &reply));
  EXPECT_EQ(reply.u8Function, SLP_FN_SRVRPLY);
  EXPECT_EQ(reply.u16Xid, 0x1234);
  EXPECT_EQ(reply.u16Error, 0);
  ASSERT_EQ(reply.urls.size(), 2u);
  EXPECT_EQ(reply.urls[0].url, kUrl2);
  EXPECT_EQ(reply.urls[0].u16Lifetime, 65535);
  EXPECT_EQ(reply.urls[1].url, kUrl3);
  // And written back the same.
  std::vector<U8> out;
  // Encoding the decoded message must give back identical bytes, which also covers fields not
  // checked one by one above, such as the authentication block counts.
  ASSERT_TRUE(SLP_WIRE_bEncode(&reply, &out));
  EXPECT_EQ(Bytes(out), TEST_SLP_SrvRplyTwo());
}

TEST(SlpWire, ReplyOverTheDatagramLimitIsCutAtAWholeEntryAndFlagged) {
  SLP_MESSAGE reply;
  reply.u8Function = SLP_FN_SRVRPLY;
  reply.u16Xid = 7;
  // 30 entries would need 20 + 30 * 53 = 1610 bytes. A 27th entry would already bring the datagram
  // to 1451, past the limit of 1400, so the encoder stops at 26 and still returns success.
  for (int i = 0; i < 30; ++i) reply.urls.push_back({65535, kUrl2});
  std::vector<U8> out;
  ASSERT_TRUE(SLP_WIRE_bEncode(&reply, &out));
  // 16 header + 4 (error, count) + 26 entries of 1 + 2 + 2 + 47 + 1 bytes = 1398 <= 1400.
  ASSERT_EQ(out.size(), 1398u);
  // The length field 0x000576 is 1398, the size after the cut, and the flags 0x8000 are the
  // overflow bit.
  EXPECT_EQ(Bytes(out).substr(0, 7), TEST_SLP_Hex("02 02 00 05 76 80 00"));
  // Error 0, then the count 0x1A = 26. The count has to be that of the entries written, not of the
  // 30 asked for, or a receiver would read past the end.
  EXPECT_EQ(Bytes(out).substr(16, 4), TEST_SLP_Hex("00 00 00 1A"));
  SLP_MESSAGE back;
  ASSERT_TRUE(SLP_WIRE_bDecode(out.data(), out.size(), &back));
  EXPECT_EQ(back.urls.size(), 26u);
  EXPECT_EQ(back.u16Flags & SLP_FLAG_OVERFLOW, SLP_FLAG_OVERFLOW);
}

// Each case pairs a message with its datagram and is run both ways, encoded and decoded. The
// lengths in the headers follow from the fields: the type request, for example, is 16 + 2 + (2 +
// 9) + (2 + 7) = 38 = 0x26.
TEST(SlpWire, AttrAndTypeMessagesMatchTheBytesWrittenByHand) {
  struct Case {
    SLP_MESSAGE msg;
    std::string bytes;
  };
  SLP_MESSAGE typeRq;
  typeRq.u8Function = SLP_FN_SRVTYPERQST;
  typeRq.u16Xid = 7;
  typeRq.namingAuthority = "quellwave";
  typeRq.scopeList = "DEFAULT";
  SLP_MESSAGE typeRply;
  typeRply.u8Function = SLP_FN_SRVTYPERPLY;
  typeRply.u16Xid = 7;
  typeRply.list = "service:client.quellwave,service:gpsStream.quellwave";
  SLP_MESSAGE attrRq;
  attrRq.u8Function = SLP_FN_ATTRRQST;
  attrRq.u16Xid = 8;
  attrRq.target = "u";
  attrRq.scopeList = "DEFAULT";
  attrRq.predicate = "port";
  SLP_MESSAGE attrRply;
  attrRply.u8Function = SLP_FN_ATTRRPLY;
  attrRply.u16Xid = 8;
  attrRply.list = "(port=1234)";
  const Case cases[] = {
      {typeRq, TEST_SLP_Hex("02 09 00 00 26 00 00 00 00 00 00 07 00 02 65 6E 00 00 00 09") + "quellwave" +
                   TEST_SLP_Hex("00 07") + "DEFAULT"},
      {typeRply, TEST_SLP_Hex("02 0A 00 00 48 00 00 00 00 00 00 07 00 02 65 6E 00 00 00 34") +
                     "service:client.quellwave,service:gpsStream.quellwave"},
      {attrRq, TEST_SLP_Hex("02 06 00 00 26 00 00 00 00 00 00 08 00 02 65 6E 00 00 00 01") + "u" +
                   TEST_SLP_Hex("00 07") + "DEFAULT" + TEST_SLP_Hex("00 04") + "port" + TEST_SLP_Hex("00 00")},
      {attrRply, TEST_SLP_Hex("02 07 00 00 20 00 00 00 00 00 00 08 00 02 65 6E 00 00 00 0B") + "(port=1234)" +
                     TEST_SLP_Hex("00")},
  };
  for (const Case& c : cases) {
    std::vector<U8> out;
    ASSERT_TRUE(SLP_WIRE_bEncode(&c.msg, &out));
    // The function code is cast to int so that a failure prints a number and not a character.
    EXPECT_EQ(Bytes(out), c.bytes) << int(c.msg.u8Function);
    SLP_MESSAGE back;
    ASSERT_TRUE(Decode(c.bytes, &back)) << int(c.msg.u8Function);
    // These three fields are compared for each kind of message. Where a kind does not carry one of
    // them, both sides are expected to be empty.
    EXPECT_EQ(back.list, c.msg.list);
    EXPECT_EQ(back.namingAuthority, c.msg.namingAuthority);
    EXPECT_EQ(back.predicate, c.msg.predicate);
  }
  // The naming authority "all" is the length 0xFFFF without a text.
  SLP_MESSAGE all;
  ASSERT_TRUE(Decode(TEST_SLP_Hex("02 09 00 00 1D 00 00 00 00 00 00 07 00 02 65 6E 00 00 FF FF 00 07") + "DEFAULT",
                     &all));
  EXPECT_TRUE(all.bAllAuthorities);
}

// Most cases start from a good datagram and break one thing, so that a refusal can be put down to
// that one rule. The empty string and the single byte cover input too short to hold a header.
TEST(SlpWire, MalformedDatagramsAreRefused) {
  const std::string good = TEST_SLP_SrvRqstClientBase();
  std::string wrongVersion = good;
  wrongVersion[0] = 1;
  std::string lengthTooLong = good;
  // The low byte of the length field now claims 0x49 = 73 bytes while 72 are there. The case
  // good.substr(0, 71) is the reverse: the header says 72 and one byte is gone.
  lengthTooLong[4] = 0x49;
  std::string stringPastEnd = good;
  // Offset 0x12 is the high byte of the length, which turns 0x0018 = 24 into 0x4018 = 16408.
  stringPastEnd[0x12] = 0x40;  // service type length beyond the datagram
  // The header length is right here, 14 + 65 + 10 = 89 = 0x59, so that the 65-byte tag itself is
  // the reason for the refusal. The 64-byte counterpart below marks the other side of the limit.
  std::string longLang = TEST_SLP_Hex("02 01 00 00 59 00 00 00 00 00 00 01 00 41") + std::string(65, 'e') +
                         TEST_SLP_Hex("00 00 00 00 00 00 00 00 00 00");
  // The reply announces 65535 entries but holds a single one of 6 bytes with an empty URL. The
  // decoder has to stop at the end of the data whatever the count says.
  std::string countBeyond = TEST_SLP_Hex("02 02 00 00 1A 00 00 00 00 00 00 01 00 02 65 6E 00 00 FF FF 00 FF FF 00 00 00");
  std::string authBlocks = TEST_SLP_SrvRplyTwo();
  // The last byte of the datagram, at 20 + 2 * 53 - 1 = 125 = 0x7D, is the second entry's count of
  // authentication blocks. It now promises a block that does not follow.
  authBlocks[0x7D] = 1;
  const std::string cases[] = {wrongVersion, lengthTooLong, good.substr(0, 71), stringPastEnd, longLang,
                               countBeyond, authBlocks, std::string(), TEST_SLP_Hex("02")};
  for (const std::string& c : cases) {
    SLP_MESSAGE m;
    EXPECT_FALSE(Decode(c, &m));
  }
  // A 64-byte language tag is still taken.
  std::string lang64 = TEST_SLP_Hex("02 01 00 00 58 00 00 00 00 00 00 01 00 40") + std::string(64, 'e') +
                       TEST_SLP_Hex("00 00 00 00 00 00 00 00 00 00");
  SLP_MESSAGE m;
  EXPECT_TRUE(Decode(lang64, &m));
}

TEST(SlpFilter, PredicatesMatchWithoutRegardToCase) {
  SLP_ATTRIBUTES attrs;
  // The list ends in a comma, as the registrations in these tests do. It must not yield a sixth,
  // empty attribute.
  ASSERT_TRUE(SLP_FILTER_bParseAttributes(
      "(service=client),(instance=base),(address=192.168.1.20),(port=49152),(unitname=Helm One),", &attrs));
  ASSERT_EQ(attrs.size(), 5u);
  // The result has three values: 1 for a match, 0 for none, and -1 for a predicate that cannot be
  // parsed. An empty predicate matches, "*" as the whole value asks just for presence, and a "*"
  // may stand at several places in a value. An "&" without operands counts as malformed, not as
  // true.
  const struct {
    const char* predicate;
    int expected;
  } cases[] = {
      {"", 1},
      {"(instance=base)", 1},
      {"(INSTANCE=BASE)", 1},
      {"(instance=bow)", 0},
      {"(&(instance=base)(address=192.168.1.20))", 1},
      {"(&(instance=base)(address=192.168.1.21))", 0},
      {"(|(instance=bow)(port=49152))", 1},
      {"(!(instance=base))", 0},
      {"(unitname=*)", 1},
      {"(queue=*)", 0},
      {"(unitname=helm*)", 1},
      {"(address=*168*20)", 1},
      {"(address=*168*21)", 0},
      {"(instance=base", -1},
      {"instance=base", -1},
      {"(&)", -1},
      {"(instance=base))", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(SLP_FILTER_iMatch(c.predicate, attrs), c.expected) << c.predicate;
  EXPECT_FALSE(SLP_FILTER_bParseAttributes("(a=b", &attrs));
  EXPECT_FALSE(SLP_FILTER_bParseAttributes("(a=b)x", &attrs));
  // The tag list may hold wildcards: "serv*" picks service, while port is left out. Unlike the
  // registered lists, the selection has no trailing comma.
  EXPECT_EQ(SLP_FILTER_SelectAttributes({{"port", "1"}, {"queue", "q"}, {"service", "s"}}, "queue,serv*"),
            "(queue=q),(service=s)");
}

// Both parsers hand out memory that the caller releases with SLPFree. The URL structure is
// released with one call, so its strings must not be freed separately.
TEST(SlpFilter, AttributeValuesAreParsedOut) {
  char* value = nullptr;
  ASSERT_EQ(SLPParseAttrs("(service=client),(queue=navq),", "queue", &value), SLP_OK);
  EXPECT_STREQ(value, "navq");
  SLPFree(value);
  // After SLPFree the pointer still holds its old address, so finding it null afterwards shows
  // that the failing call resets it. A caller may therefore test the pointer after an error.
  EXPECT_EQ(SLPParseAttrs("(service=client)", "queue", &value), SLP_PARSE_ERROR);
  EXPECT_EQ(value, nullptr);

  SLPSrvURL* url = nullptr;
  ASSERT_EQ(SLPParseSrvURL("service:client.quellwave://192.168.1.20:50752/base", &url), SLP_OK);
  EXPECT_STREQ(url->s_pcSrvType, "service:client.quellwave");
  EXPECT_STREQ(url->s_pcHost, "192.168.1.20");
  EXPECT_EQ(url->s_iPort, 50752);
  EXPECT_STREQ(url->s_pcSrvPart, "/base");
  SLPFree(url);
  // 70000 does not fit a 16-bit port and must be refused rather than wrapped to 4464. The next URL
  // is well formed but does not start with "service:".
  EXPECT_EQ(SLPParseSrvURL("service:x://h:70000/a", &url), SLP_PARSE_ERROR);
  EXPECT_EQ(SLPParseSrvURL("http://h:1/a", &url), SLP_PARSE_ERROR);
}

// The responder's answers, without the network.
class SlpResponder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened at an address that the discovery tests below do not use. The requests are handed to
    // SLP_bRespond directly, so nothing has to travel over a socket.
    ASSERT_EQ(SLP_eOpenAt("127.0.0.4", &h), SLP_OK);
    // The callback writes to this local variable through the cookie, so it has to run before SetUp
    // returns.
    SLPError err = SLP_OK;
    ASSERT_EQ(SLPReg(h, kUrl4.c_str(), 65535, "", "(service=client),(instance=base),(port=49152),", SLP_TRUE,
                     [](SLPHandle, SLPError e, void* c) { *static_cast<SLPError*>(c) = e; }, &err),
              SLP_OK);
  }
  void TearDown() override {
    SLPDereg(h, kUrl4.c_str(), [](SLPHandle, SLPError, void*) {}, nullptr);
    SLPClose(h);
  }
  // Returns false both when the responder stays silent and when its answer does not decode. If it
  // is silent, pReply keeps what the previous call left there, so read the reply only after a true
  // result.
  bool Respond(const std::string& rq, bool bMulticast, SLP_MESSAGE* pReply) {
    std::vector<U8> out;
    if (!SLP_bRespond(h, reinterpret_cast<const U8*>(rq.data()), rq.size(), bMulticast, &out)) return false;
    return SLP_WIRE_bDecode(out.data(), out.size(), pReply) == TRUE;
  }
  SLPHandle h = nullptr;
  const std::string kUrl4 = "service:client.quellwave://127.0.0.4:49152/base";
};

TEST_F(SlpResponder, AnswersMatchingRequestsAndStaysSilentOnMulticastMisses) {
  SLP_MESSAGE reply;
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(0x55, 0x2000, "", "service:client.quellwave", "(instance=base)"), true, &reply));
  EXPECT_EQ(reply.u16Xid, 0x55);
  ASSERT_EQ(reply.urls.size(), 1u);
  EXPECT_EQ(reply.urls[0].url, kUrl4);
  // Listed among the previous responders: silent.
  EXPECT_FALSE(Respond(TEST_SLP_SrvRqst(1, 0x2000, "127.0.0.9,127.0.0.4", "service:client.quellwave", ""), true, &reply));
  // No match: silent on multicast, an empty reply on unicast.
  EXPECT_FALSE(Respond(TEST_SLP_SrvRqst(2, 0x2000, "", "service:client.quellwave", "(instance=bow)"), true, &reply));
  // The reply object is reused and held one URL after the first request, so the expected 0 also
  // shows that decoding replaces old entries instead of adding to them.
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(3, 0, "", "service:client.quellwave", "(instance=bow)"), false, &reply));
  EXPECT_EQ(reply.urls.size(), 0u);
  EXPECT_EQ(reply.u16Error, 0);
  // Another scope: error 4 on unicast.
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(4, 0, "", "service:client.quellwave", "", "OTHER"), false, &reply));
  EXPECT_EQ(reply.u16Error, 4);
  // Types and attributes.
  ASSERT_TRUE(Respond(TEST_SLP_SrvTypeRqst(5, 0, "quellwave"), false, &reply));
  EXPECT_EQ(reply.list, "service:client.quellwave");
  // An attribute request names a registered URL. With the tag "port" the selected attribute comes
  // back without a trailing comma; with an empty tag list, below, the text returns as it was
  // registered, comma included.
  ASSERT_TRUE(Respond(TEST_SLP_AttrRqst(6, 0, kUrl4, "port"), false, &reply));
  EXPECT_EQ(reply.list, "(port=49152)");
  ASSERT_TRUE(Respond(TEST_SLP_AttrRqst(7, 0, kUrl4, ""), false, &reply));
  EXPECT_EQ(reply.list, "(service=client),(instance=base),(port=49152),");
  // Replies are not answered, malformed requests are dropped.
  EXPECT_FALSE(Respond(TEST_SLP_SrvRplyTwo(), false, &reply));
  // 70 of the 72 bytes: the header is whole but its length no longer fits. Even on unicast this
  // gets no error reply.
  EXPECT_FALSE(Respond(TEST_SLP_SrvRqstClientBase().substr(0, 70), false, &reply));
}

// An accessory's search names the abstract type; the offer registers a concrete one whose
// type goes on after a colon. Request and reply bytes written out by hand.
TEST_F(SlpResponder, AbstractTypeFindsTheConcreteOffer) {
  // The URL is 75 = 0x4B bytes long, the length written into the expected reply below. It
  // separates host and port with a comma instead of a colon.
  const std::string offer = "service:ethhost.quellwave:1000:00005000:0000beef:544f4c56://127.0.0.4,50001";
  ASSERT_EQ(SLPReg(h, offer.c_str(), 65535, "", "", SLP_TRUE, [](SLPHandle, SLPError, void*) {}, nullptr), SLP_OK);
  // SrvRqst, XID 0x0042, unicast: empty previous responders, the type (25 bytes), "DEFAULT",
  // no predicate, no SPI: 58 bytes.
  const std::string rq = TEST_SLP_Hex("02 01 00 00 3A 00 00 00 00 00 00 42 00 02 65 6E 00 00 00 19") +
                         "service:ethhost.quellwave" + TEST_SLP_Hex("00 07") + "DEFAULT" + TEST_SLP_Hex("00 00 00 00");
  ASSERT_EQ(rq.size(), 58u);
  std::vector<U8> out;
  // Called directly and not through Respond, because the raw reply bytes are compared.
  ASSERT_TRUE(SLP_bRespond(h, reinterpret_cast<const U8*>(rq.data()), rq.size(), FALSE, &out));
  // SrvRply: header, error 0, one entry (reserved 0, lifetime 65535, the URL, no
  // authentication blocks).
  const std::string reply = TEST_SLP_Hex("02 02 00 00 65 00 00 00 00 00 00 42 00 02 65 6E 00 00 00 01 00 FF FF 00 4B") +
                            offer + TEST_SLP_Hex("00");
  ASSERT_EQ(reply.size(), 0x65u);
  EXPECT_EQ(Bytes(out), reply);
  // The abstract type matches only at a colon; the client type is not among the offer's.
  SLP_MESSAGE back;
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(8, 0, "", "service:ethhost.quellwa", ""), false, &back));
  EXPECT_TRUE(back.urls.empty());
  // The request ends exactly where the offer has its next colon and still finds nothing: a type
  // that already goes on after the naming authority is not taken as an abstract one.
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(9, 0, "", "service:ethhost.quellwave:1000", ""), false, &back));
  EXPECT_TRUE(back.urls.empty());
  ASSERT_TRUE(Respond(TEST_SLP_SrvRqst(10, 0, "", "service:client.quellwave", ""), false, &back));
  ASSERT_EQ(back.urls.size(), 1u);
  EXPECT_EQ(back.urls[0].url, kUrl4);
  // The type list names the offer under its naming authority.
  ASSERT_TRUE(Respond(TEST_SLP_SrvTypeRqst(11, 0, "quellwave"), false, &back));
  // The fixture's client service has the same naming authority and is in the list too, so the
  // offer's type is searched for in the text instead of comparing the whole.
  EXPECT_NE(back.list.find("service:ethhost.quellwave:1000"), std::string::npos);
  // Its host part ends ",PORT".
  SLPSrvURL* url = nullptr;
  ASSERT_EQ(SLPParseSrvURL(offer.c_str(), &url), SLP_OK);
  EXPECT_STREQ(url->s_pcHost, "127.0.0.4");
  EXPECT_EQ(url->s_iPort, 50001);
  EXPECT_STREQ(url->s_pcSrvType, "service:ethhost.quellwave:1000:00005000:0000beef:544f4c56");
  SLPFree(url);
  // TearDown deregisters just kUrl4, so the test takes back its own offer.
  SLPDereg(h, offer.c_str(), [](SLPHandle, SLPError, void*) {}, nullptr);
}

namespace {
// Collects what a search reports through its callback: the results in order of arrival, and in
// last the status of a call that brought no result, such as SLP_LAST_CALL at the end.
struct Found {
  std::vector<std::string> items;
  SLPError last = SLP_OK;
};
// SLP_TRUE asks for further results, SLP_FALSE ends the calls. The cookie is the Found that the
// test passed to the search, which must outlive it.
SLPBoolean UrlCallback(SLPHandle, const char* url, unsigned short, SLPError err, void* cookie) {
  auto* f = static_cast<Found*>(cookie);
  if (err == SLP_OK && url != nullptr) f->items.push_back(url);
  else f->last = err;
  return err == SLP_OK ? SLP_TRUE : SLP_FALSE;
}
// Serves attribute and type searches, whose callbacks have no lifetime argument.
SLPBoolean TextCallback(SLPHandle, const char* text, SLPError err, void* cookie) {
  auto* f = static_cast<Found*>(cookie);
  if (err == SLP_OK && text != nullptr) f->items.push_back(text);
  else f->last = err;
  return err == SLP_OK ? SLP_TRUE : SLP_FALSE;
}
void RegReport(SLPHandle, SLPError err, void* cookie) { *static_cast<SLPError*>(cookie) = err; }
}  // namespace

// Two responders in one process, on 127.0.0.2 and 127.0.0.3, over the loopback interface.
TEST(SlpDiscovery, TwoRespondersFindEachOthersServices) {
  SLPHandle a = nullptr, b = nullptr;
  ASSERT_EQ(SLP_eOpenAt("127.0.0.2", &a), SLP_OK);
  ASSERT_EQ(SLP_eOpenAt("127.0.0.3", &b), SLP_OK);
  // Starts with an error value, so that SLP_OK afterwards proves that the callback ran.
  SLPError err = SLP_PARAMETER_BAD;
  ASSERT_EQ(SLPReg(a, kUrl2.c_str(), 65535, "", "(service=client),(instance=base),(port=49152),", SLP_TRUE, RegReport,
                   &err),
            SLP_OK);
  EXPECT_EQ(err, SLP_OK);
  ASSERT_EQ(SLPReg(b, kUrl3.c_str(), 65535, "", "(service=client),(instance=NULL),", SLP_TRUE, RegReport, &err), SLP_OK);

  Found global;
  // B is the one searching and must find its own registration as well as A's.
  ASSERT_EQ(SLPFindSrvs(b, "service:client.quellwave", "", "", UrlCallback, &global), SLP_OK);
  EXPECT_EQ(global.last, SLP_LAST_CALL);
  // The order in which the answers arrive is not fixed, so they are sorted before the comparison.
  std::sort(global.items.begin(), global.items.end());
  EXPECT_EQ(global.items, (std::vector<std::string>{kUrl2, kUrl3}));

  Found filtered;
  ASSERT_EQ(SLPFindSrvs(b, "service:client.quellwave", "", "(instance=base)", UrlCallback, &filtered), SLP_OK);
  EXPECT_EQ(filtered.items, std::vector<std::string>{kUrl2});

  // Directed to A's address only.
  ASSERT_EQ(SLPAssociateIP(b, "127.0.0.2"), SLP_OK);
  Found directed;
  ASSERT_EQ(SLPFindSrvs(b, "service:client.quellwave", "", "", UrlCallback, &directed), SLP_OK);
  EXPECT_EQ(directed.items, std::vector<std::string>{kUrl2});
  Found attrs;
  ASSERT_EQ(SLPFindAttrs(b, kUrl2.c_str(), "", "instance,port", TextCallback, &attrs), SLP_OK);
  EXPECT_EQ(attrs.items, std::vector<std::string>{"(instance=base),(port=49152)"});
  ASSERT_EQ(SLPAssociateIP(b, nullptr), SLP_OK);

  Found types;
  ASSERT_EQ(SLPFindSrvTypes(a, "quellwave", "", TextCallback, &types), SLP_OK);
  // Both responders offer this type, but it is reported once: the answers are merged without
  // duplicates.
  EXPECT_EQ(types.items, std::vector<std::string>{"service:client.quellwave"});

  // Deregistered: gone.
  ASSERT_EQ(SLPDereg(a, kUrl2.c_str(), RegReport, &err), SLP_OK);
  // Deregistering the same URL again is an error and not silently accepted.
  EXPECT_EQ(SLPDereg(a, kUrl2.c_str(), RegReport, &err), SLP_INVALID_REGISTRATION);
  Found after;
  ASSERT_EQ(SLPFindSrvs(a, "service:client.quellwave", "", "", UrlCallback, &after), SLP_OK);
  EXPECT_EQ(after.items, std::vector<std::string>{kUrl3});
  SLPDereg(b, kUrl3.c_str(), RegReport, &err);

  // A directed request to an address where no responder listens times out after its tries.
  ASSERT_EQ(SLPAssociateIP(a, "127.0.0.77"), SLP_OK);
  Found none;
  EXPECT_EQ(SLPFindSrvs(a, "service:client.quellwave", "", "", UrlCallback, &none), SLP_NETWORK_TIMED_OUT);
  EXPECT_EQ(none.last, SLP_NETWORK_TIMED_OUT);
  SLPClose(a);
  SLPClose(b);
}

// A searching task that gets the processor back only after its window has ended still takes
// the answers that came back within it (a loaded machine lost peers so).
TEST(SlpDiscovery, AnswersQueuedWhileTheSearcherWasLateAreTaken) {
  SLPHandle a = nullptr, b = nullptr;
  ASSERT_EQ(SLP_eOpenAt("127.0.0.2", &a), SLP_OK);
  ASSERT_EQ(SLP_eOpenAt("127.0.0.3", &b), SLP_OK);
  SLPError err = SLP_PARAMETER_BAD;
  ASSERT_EQ(SLPReg(a, kUrl2.c_str(), 65535, "", "(service=client),(instance=base),", SLP_TRUE, RegReport, &err), SLP_OK);
  // The environment belongs to the whole process, so the 300 ms are restored at the end of the
  // test for those that follow.
  setenv("TOLVIN_SLP_WAIT_MS", "1", 1);
  // The searcher is off the processor from its send until the answer is in its socket (at most
  // 10 s) and its 1 ms window is over.
  SLP_vSetSentHook([](int fd) {
    const auto windowOver = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    pollfd pfd{fd, POLLIN, 0};
    ::poll(&pfd, 1, 10000);
    std::this_thread::sleep_until(windowOver);
  });
  struct Case {
    const char* what;
    const char* address;  // directed to it, or nullptr: to the group
  };
  // The group search and the directed search are both run with the late searcher. B has registered
  // nothing here, so A's URL is the one expected result in either case.
  for (const Case& c : {Case{"to the group", nullptr}, Case{"directed", "127.0.0.2"}}) {
    ASSERT_EQ(SLPAssociateIP(b, c.address), SLP_OK);
    Found found;
    EXPECT_EQ(SLPFindSrvs(b, "service:client.quellwave", "", "", UrlCallback, &found), SLP_OK) << c.what;
    EXPECT_EQ(found.items, std::vector<std::string>{kUrl2}) << c.what;
  }
  // The hook is not tied to a handle. Left in place, it would hold up later searches by as much as
  // 10 s per send when no answer comes.
  SLP_vSetSentHook(nullptr);
  setenv("TOLVIN_SLP_WAIT_MS", "300", 1);
  ASSERT_EQ(SLPAssociateIP(b, nullptr), SLP_OK);
  SLPDereg(a, kUrl2.c_str(), RegReport, &err);
  SLPClose(a);
  SLPClose(b);
}

TEST(SlpDiscovery, OpenRefusesOtherLanguagesAndAsynchronousHandles) {
  SLPHandle h = nullptr;
  EXPECT_EQ(SLPOpen("de", SLP_FALSE, &h), SLP_LANGUAGE_NOT_SUPPORTED);
  EXPECT_EQ(SLPOpen("en", SLP_TRUE, &h), SLP_NOT_IMPLEMENTED);
  ASSERT_EQ(SLPOpen("en", SLP_FALSE, &h), SLP_OK);
  // The address comes from the interface set in TOLVIN_NETIF, the loopback, and is in network byte
  // order.
  EXPECT_EQ(SLP_u32LocalAddress(h), htonl(INADDR_LOOPBACK));
  SLPClose(h);
}

// A multicast SrvRqst from a plain socket: both units answer, and a unit listed among the
// previous responders stays silent.
TEST(SlpDiscovery, PreviousRespondersStaySilentOnTheGroup) {
  SLPHandle a = nullptr, b = nullptr;
  ASSERT_EQ(SLP_eOpenAt("127.0.0.2", &a), SLP_OK);
  ASSERT_EQ(SLP_eOpenAt("127.0.0.3", &b), SLP_OK);
  SLPError err;
  // A service type used in this test alone, so that other registrations cannot add URLs to the
  // answers.
  const std::string urlA = "service:prtest.quellwave://127.0.0.2:1/NULL";
  const std::string urlB = "service:prtest.quellwave://127.0.0.3:1/NULL";
  ASSERT_EQ(SLPReg(a, urlA.c_str(), 65535, "", "", SLP_TRUE, RegReport, &err), SLP_OK);
  ASSERT_EQ(SLPReg(b, urlB.c_str(), 65535, "", "", SLP_TRUE, RegReport, &err), SLP_OK);

  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
  // The port was left at 0, so the system picks a free one, and the responders send their answers
  // back to it.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ip_mreqn mif{};
  mif.imr_address = local.sin_addr;
  // Without the interface set, the system would choose one by its routes, and the request might
  // not reach the responders on loopback.
  mif.imr_ifindex = static_cast<int>(if_nametoindex("lo"));
  ASSERT_EQ(setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &mif, sizeof mif), 0);
  // This timeout ends the receive loop in ask: 500 ms without a datagram make recv fail.
  timeval tv{0, 500000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in group{};
  group.sin_family = AF_INET;
  group.sin_port = htons(42711);
  inet_pton(AF_INET, "239.255.255.253", &group.sin_addr);

  // Sends one request and gathers answers until the line has been quiet for 500 ms, so each call
  // takes at least that long. The three calls share one XID; waiting for quiet keeps an answer to
  // one call from being counted in the next.
  auto ask = [&](const std::string& prList) {
    std::string rq = TEST_SLP_SrvRqst(0x4242, 0x2000, prList, "service:prtest.quellwave", "");
    EXPECT_EQ(sendto(fd, rq.data(), rq.size(), 0, reinterpret_cast<sockaddr*>(&group), sizeof group),
              static_cast<ssize_t>(rq.size()));
    std::vector<std::string> urls;
    char buffer[2048];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      SLP_MESSAGE reply;
      // Datagrams that do not decode or carry another XID are passed over and do not end the loop.
      if (SLP_WIRE_bDecode(reinterpret_cast<U8*>(buffer), static_cast<size_t>(n), &reply) && reply.u16Xid == 0x4242)
        for (const auto& e : reply.urls) urls.push_back(e.url);
    }
    std::sort(urls.begin(), urls.end());
    return urls;
  };
  // The responder list grows from none to both: two URLs, then B's alone, then none.
  EXPECT_EQ(ask(""), (std::vector<std::string>{urlA, urlB}));
  EXPECT_EQ(ask("127.0.0.2"), std::vector<std::string>{urlB});
  EXPECT_EQ(ask("127.0.0.2,127.0.0.3"), std::vector<std::string>{});
  close(fd);
  SLPDereg(a, urlA.c_str(), RegReport, &err);
  SLPDereg(b, urlB.c_str(), RegReport, &err);
  SLPClose(a);
  SLPClose(b);
}

// The fuzz seeds: every well-formed kind decodes, the broken ones are refused.
TEST(SlpWire, FuzzSeedsDecodeOrAreRefusedAsMeant) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_slp_datagram");
  // Without this a missing or empty seed set would let the loop below pass without checking
  // anything.
  ASSERT_GE(seeds.size(), 8u);
  for (const FuzzSeed& seed : seeds) {
    SLP_MESSAGE m;
    // The broken seeds are known by name. A new seed meant to be refused has to be added here, or
    // the test expects it to decode.
    bool bBroken = seed.name == "wrong-length" || seed.name == "count-beyond";
    EXPECT_EQ(Decode(seed.bytes, &m), !bBroken) << seed.name;
  }
}
