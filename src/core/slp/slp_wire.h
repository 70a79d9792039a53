// The SLPv2 messages this unit sends and answers, in their wire form: numbers big-endian,
// every text preceded by its 2-byte length. Only the user-agent and service-agent messages
// without a directory agent are spoken: SrvRqst/SrvRply, AttrRqst/AttrRply and
// SrvTypeRqst/SrvTypeRply, with no authentication blocks and no extensions.
//
// Decoding is strict: a datagram whose version is not 2, whose length field is not the
// datagram's size, whose language tag is longer than SLP_MAX_LANG, whose texts or counts run
// past its end, or which carries authentication blocks, is refused (the caller drops it).
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

constexpr U8 SLP_VERSION = 2;
enum SLP_FUNCTION : U8 {
  SLP_FN_SRVRQST = 1,
  SLP_FN_SRVRPLY = 2,
  SLP_FN_ATTRRQST = 6,
  SLP_FN_ATTRRPLY = 7,
  SLP_FN_SRVTYPERQST = 9,
  SLP_FN_SRVTYPERPLY = 10,
};
constexpr U16 SLP_FLAG_OVERFLOW = 0x8000;
constexpr U16 SLP_FLAG_FRESH = 0x4000;
constexpr U16 SLP_FLAG_MCAST = 0x2000;
// The fixed part of the header before the language tag.
constexpr U32 SLP_HEADER_FIXED = 14;
// Longest datagram sent; a reply that does not fit is cut at a whole entry and flagged.
constexpr U32 SLP_MAX_DATAGRAM = 1400;
// Longest language tag accepted (RFC 1766 tags are short; "en" is the only one sent).
constexpr U32 SLP_MAX_LANG = 64;
// A SrvTypeRqst naming-authority length meaning "every authority".
constexpr U16 SLP_NA_ALL = 0xFFFF;

struct SLP_URL_ENTRY {
  U16 u16Lifetime;
  std::string url;
};

// One message of any of the six kinds; only the fields of its kind are used.
struct SLP_MESSAGE {
  U8 u8Function = 0;
  U16 u16Flags = 0;
  U16 u16Xid = 0;
  std::string lang = "en";
  // Requests.
  std::string prList;      // previous responders, comma-separated dotted addresses
  std::string target;      // SrvRqst: service type; AttrRqst: URL or service type
  std::string scopeList;
  std::string predicate;   // SrvRqst: the filter; AttrRqst: the tag list
  std::string spi;
  BOOLEAN bAllAuthorities = FALSE;  // SrvTypeRqst: naming authority "all"
  std::string namingAuthority;      // SrvTypeRqst
  // Replies.
  U16 u16Error = 0;
  std::vector<SLP_URL_ENTRY> urls;  // SrvRply
  std::string list;                 // AttrRply: attribute list; SrvTypeRply: type list
};

// Writes msg into out (replacing its contents). A reply longer than u32Max keeps its whole
// leading entries (URL entries; comma-separated pieces of a list) that fit and sets
// SLP_FLAG_OVERFLOW. FALSE when a request or a single text does not fit u32Max or 65535 bytes.
BOOLEAN SLP_WIRE_bEncode(const SLP_MESSAGE* pMsg, std::vector<U8>* pOut, U32 u32Max = SLP_MAX_DATAGRAM);

// Reads one datagram; FALSE (msg unspecified) for anything malformed or of another kind.
BOOLEAN SLP_WIRE_bDecode(const U8* pData, size_t nLen, SLP_MESSAGE* pMsg);
