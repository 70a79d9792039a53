// SLPv2 datagrams written out by hand from the protocol's byte layout, for the SLP tests and
// the fuzz seeds: hex bytes and length-prefixed texts pasted together.
#pragma once

#include <string>

// "02 01 00 48" -> the bytes (spaces ignored).
std::string TEST_SLP_Hex(const std::string& hex);
// A 2-byte big-endian length followed by the text.
std::string TEST_SLP_Str(const std::string& text);

// The SrvRqst for "service:client.quellwave", scope "DEFAULT", predicate "(instance=base)",
// XID 0x1234, multicast flag: 72 bytes.
std::string TEST_SLP_SrvRqstClientBase(void);
// A SrvRqst of any type, scope, predicate and previous-responder list (XID xid, flags flags).
std::string TEST_SLP_SrvRqst(unsigned xid, unsigned flags, const std::string& prList, const std::string& type,
                             const std::string& predicate, const std::string& scope = "DEFAULT");
std::string TEST_SLP_AttrRqst(unsigned xid, unsigned flags, const std::string& url, const std::string& tags);
std::string TEST_SLP_SrvTypeRqst(unsigned xid, unsigned flags, const std::string& authority);
// A SrvRply of two URL entries (lifetime 65535): 126 bytes.
std::string TEST_SLP_SrvRplyTwo(void);
