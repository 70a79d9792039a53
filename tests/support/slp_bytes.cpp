// SLPv2 datagrams written out by hand (see slp_bytes.h).
#include "support/slp_bytes.h"

#include <cctype>
#include <cstdlib>

// Assembles SLPv2 messages as byte strings from two pieces, hex text and length-prefixed text. The
// adjustable requests build their body first, because the header in front must state the total
// length. The two fixed messages spell out their lengths in hex instead, so a change to their text
// means recounting those by hand. Characters that are not hex digits are skipped, and an odd last
// digit is dropped.
std::string TEST_SLP_Hex(const std::string& hex) {
  std::string out;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    if (digits.size() == 2) {
      out += static_cast<char>(std::strtoul(digits.c_str(), nullptr, 16));
      digits.clear();
    }
  }
  return out;
}

std::string TEST_SLP_Str(const std::string& text) {
  std::string out;
  // High byte first; the field holds lengths up to 65535.
  out += static_cast<char>(text.size() >> 8);
  out += static_cast<char>(text.size() & 0xFF);
  return out + text;
}

namespace {
// Header: version 2, function, 3-byte length, 2-byte flags, 3-byte extension offset 0, XID,
// language tag "en".
std::string s_header(unsigned fn, size_t bodyLen, unsigned flags, unsigned xid) {
  // The length counts the whole datagram: 12 fixed bytes, 4 for the language tag with its own
  // length, then the body.
  size_t len = 16 + bodyLen;
  std::string h;
  h += static_cast<char>(2);
  h += static_cast<char>(fn);
  h += static_cast<char>(len >> 16);
  h += static_cast<char>(len >> 8 & 0xFF);
  h += static_cast<char>(len & 0xFF);
  h += static_cast<char>(flags >> 8);
  h += static_cast<char>(flags & 0xFF);
  h += TEST_SLP_Hex("00 00 00");
  h += static_cast<char>(xid >> 8);
  h += static_cast<char>(xid & 0xFF);
  return h + TEST_SLP_Str("en");
}
}  // namespace

std::string TEST_SLP_SrvRqstClientBase(void) {
  // 0x48 is 72: a 16-byte header, 2 for the empty responder list, 26, 9 and 17 for the three texts
  // with their lengths, and 2 for the empty last field.
  return TEST_SLP_Hex("02 01 00 00 48 20 00 00 00 00 12 34 00 02 65 6E") + TEST_SLP_Hex("00 00") +
         TEST_SLP_Hex("00 18") + "service:client.quellwave" + TEST_SLP_Hex("00 07") + "DEFAULT" +
         TEST_SLP_Hex("00 0F") + "(instance=base)" + TEST_SLP_Hex("00 00");
}

std::string TEST_SLP_SrvRqst(unsigned xid, unsigned flags, const std::string& prList, const std::string& type,
                             const std::string& predicate, const std::string& scope) {
  // Scope goes on the wire before the predicate, the reverse of the parameter order.
  std::string body = TEST_SLP_Str(prList) + TEST_SLP_Str(type) + TEST_SLP_Str(scope) + TEST_SLP_Str(predicate) +
                     TEST_SLP_Str("");
  return s_header(1, body.size(), flags, xid) + body;
}

std::string TEST_SLP_AttrRqst(unsigned xid, unsigned flags, const std::string& url, const std::string& tags) {
  std::string body = TEST_SLP_Str("") + TEST_SLP_Str(url) + TEST_SLP_Str("DEFAULT") + TEST_SLP_Str(tags) +
                     TEST_SLP_Str("");
  return s_header(6, body.size(), flags, xid) + body;
}

std::string TEST_SLP_SrvTypeRqst(unsigned xid, unsigned flags, const std::string& authority) {
  // Unlike the other two requests, this one ends with the scope and has no empty field after it.
  std::string body = TEST_SLP_Str("") + TEST_SLP_Str(authority) + TEST_SLP_Str("DEFAULT");
  return s_header(9, body.size(), flags, xid) + body;
}

std::string TEST_SLP_SrvRplyTwo(void) {
  // 0x7E is 126: the 16-byte header, 4 bytes of error code and entry count, and two entries of 53
  // bytes, each 5 bytes ahead of a 47-character URL and a zero count after it.
  return TEST_SLP_Hex("02 02 00 00 7E 00 00 00 00 00 12 34 00 02 65 6E") + TEST_SLP_Hex("00 00 00 02") +
         TEST_SLP_Hex("00 FF FF 00 2F") + "service:client.quellwave://127.0.0.2:49152/base" + TEST_SLP_Hex("00") +
         TEST_SLP_Hex("00 FF FF 00 2F") + "service:client.quellwave://127.0.0.3:49153/NULL" + TEST_SLP_Hex("00");
}
