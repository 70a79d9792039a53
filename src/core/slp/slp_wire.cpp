// SLPv2 wire encoding and decoding (see slp_wire.h).
#include "core/slp/slp_wire.h"

namespace {

// Converts between SLP_MESSAGE and the bytes of one datagram. Encoding writes a header with an
// empty length field, appends the body for the function code and fills in the length last, once
// the size is known. Decoding runs a Reader over the datagram, whose bOk flag stays false after
// the first short read, so a run of fields can be read before the flag is tested. Replies may be
// shortened to fit the size limit, whereas requests that exceed it are refused.
void s_vPut16(std::vector<U8>* pOut, U32 v) {
  pOut->push_back(static_cast<U8>(v >> 8));
  pOut->push_back(static_cast<U8>(v));
}
void s_vPut24(std::vector<U8>* pOut, U32 v) {
  pOut->push_back(static_cast<U8>(v >> 16));
  s_vPut16(pOut, v);
}
// The length prefix has 16 bits, so a longer text is refused before anything is written.
BOOLEAN s_bPutString(std::vector<U8>* pOut, const std::string& s) {
  if (s.size() > 0xFFFF) return FALSE;
  s_vPut16(pOut, static_cast<U32>(s.size()));
  pOut->insert(pOut->end(), s.begin(), s.end());
  return TRUE;
}

// Bounded reader over one datagram.
struct Reader {
  const U8* p;
  size_t n;
  size_t at = 0;
  bool bOk = true;
  // Cannot wrap below zero, because at advances only after the read has been checked against what
  // is left.
  size_t left() const { return n - at; }
  U32 u8() {
    if (left() < 1) { bOk = false; return 0; }
    return p[at++];
  }
  U32 u16() {
    if (left() < 2) { bOk = false; return 0; }
    U32 v = static_cast<U32>(p[at]) << 8 | p[at + 1];
    at += 2;
    return v;
  }
  U32 u24() {
    if (left() < 3) { bOk = false; return 0; }
    U32 v = static_cast<U32>(p[at]) << 16 | static_cast<U32>(p[at + 1]) << 8 | p[at + 2];
    at += 3;
    return v;
  }
  // A failed read leaves at where it was and returns an empty text, so the result means something
  // only while bOk holds.
  std::string bytes(size_t len) {
    if (left() < len) { bOk = false; return {}; }
    std::string s(reinterpret_cast<const char*>(p + at), len);
    at += len;
    return s;
  }
  std::string str() {
    U32 len = u16();
    if (!bOk) return {};
    return bytes(len);
  }
};

// The header with a placeholder length, patched by s_bFinish.
void s_vHeader(const SLP_MESSAGE* pMsg, U16 u16Flags, std::vector<U8>* pOut) {
  pOut->clear();
  pOut->push_back(SLP_VERSION);
  pOut->push_back(pMsg->u8Function);
  // Bytes 2 to 4 hold the total length and stay zero until s_vPatchLength runs.
  s_vPut24(pOut, 0);
  s_vPut16(pOut, u16Flags);
  s_vPut24(pOut, 0);  // no extensions
  s_vPut16(pOut, pMsg->u16Xid);
  s_bPutString(pOut, pMsg->lang);
}
void s_vPatchLength(std::vector<U8>* pOut) {
  U32 len = static_cast<U32>(pOut->size());
  (*pOut)[2] = static_cast<U8>(len >> 16);
  (*pOut)[3] = static_cast<U8>(len >> 8);
  (*pOut)[4] = static_cast<U8>(len);
}
// Byte 5 is the high half of the flags, behind version, function and the 3-byte length; 0x8000 >>
// 8 sets its top bit.
void s_vSetOverflow(std::vector<U8>* pOut) { (*pOut)[5] |= static_cast<U8>(SLP_FLAG_OVERFLOW >> 8); }

// The longest prefix of a comma-separated list, cut at a whole piece, of at most max bytes.
std::string s_cutList(const std::string& list, size_t max) {
  if (list.size() <= max) return list;
  // The search includes index max itself, since a comma there leaves exactly max bytes. "ab,cd,ef"
  // with max 5 gives "ab,cd", with max 4 only "ab". A first piece that is too long gives an empty
  // list.
  size_t cut = list.rfind(',', max);
  return cut == std::string::npos ? std::string() : list.substr(0, cut);
}

}  // namespace

BOOLEAN SLP_WIRE_bEncode(const SLP_MESSAGE* pMsg, std::vector<U8>* pOut, U32 u32Max) {
  if (pMsg == nullptr || pOut == nullptr || pMsg->lang.size() > SLP_MAX_LANG) return FALSE;
  s_vHeader(pMsg, pMsg->u16Flags, pOut);
  bool bOk = true;
  switch (pMsg->u8Function) {
    case SLP_FN_SRVRQST:
    case SLP_FN_ATTRRQST:
      bOk = s_bPutString(pOut, pMsg->prList) && s_bPutString(pOut, pMsg->target) &&
            s_bPutString(pOut, pMsg->scopeList) && s_bPutString(pOut, pMsg->predicate) &&
            s_bPutString(pOut, pMsg->spi);
      break;
    case SLP_FN_SRVTYPERQST:
      bOk = s_bPutString(pOut, pMsg->prList);
      if (pMsg->bAllAuthorities) {
        s_vPut16(pOut, SLP_NA_ALL);
      } else {
        // Length 0xFFFF is reserved for "every authority", so a named one must stay shorter.
        bOk = bOk && pMsg->namingAuthority.size() < SLP_NA_ALL && s_bPutString(pOut, pMsg->namingAuthority);
      }
      bOk = bOk && s_bPutString(pOut, pMsg->scopeList);
      break;
    case SLP_FN_SRVRPLY: {
      s_vPut16(pOut, pMsg->u16Error);
      // The count is known only after the loop, so its place is remembered and overwritten then.
      size_t countAt = pOut->size();
      s_vPut16(pOut, 0);
      U32 count = 0;
      for (const SLP_URL_ENTRY& entry : pMsg->urls) {
        if (entry.url.size() > 0xFFFF) return FALSE;
        // reserved, lifetime, URL length, URL, authentication count
        if (pOut->size() + 6 + entry.url.size() > u32Max || count == 0xFFFF) {
          // The first entry that does not fit ends the reply, even if a later, shorter one would
          // have.
          s_vSetOverflow(pOut);
          break;
        }
        pOut->push_back(0);
        s_vPut16(pOut, entry.u16Lifetime);
        s_bPutString(pOut, entry.url);
        pOut->push_back(0);
        ++count;
      }
      (*pOut)[countAt] = static_cast<U8>(count >> 8);
      (*pOut)[countAt + 1] = static_cast<U8>(count);
      break;
    }
    case SLP_FN_ATTRRPLY:
    case SLP_FN_SRVTYPERPLY: {
      s_vPut16(pOut, pMsg->u16Error);
      size_t tail = pMsg->u8Function == SLP_FN_ATTRRPLY ? 1 : 0;  // authentication count
      // The comparison comes first because the subtraction is unsigned and would wrap. With
      // language "en", 18 bytes are already written, so a limit of 1400 leaves an AttrRply 1400 -
      // 18 - 2 - 1 = 1379 bytes of list.
      size_t room = u32Max > pOut->size() + 2 + tail ? u32Max - pOut->size() - 2 - tail : 0;
      std::string list = s_cutList(pMsg->list, room);
      if (list.size() != pMsg->list.size()) s_vSetOverflow(pOut);
      s_bPutString(pOut, list);
      if (tail) pOut->push_back(0);
      break;
    }
    default:
      return FALSE;
  }
  // On FALSE the output may already hold part of a message and must not be sent.
  if (!bOk || pOut->size() > u32Max) return FALSE;
  s_vPatchLength(pOut);
  return TRUE;
}

BOOLEAN SLP_WIRE_bDecode(const U8* pData, size_t nLen, SLP_MESSAGE* pMsg) {
  if (pData == nullptr || pMsg == nullptr) return FALSE;
  Reader r{pData, nLen};
  // An empty datagram also ends here, as u8 then returns 0.
  if (r.u8() != SLP_VERSION) return FALSE;
  *pMsg = SLP_MESSAGE{};
  pMsg->u8Function = static_cast<U8>(r.u8());
  U32 len = r.u24();
  // The stated length must equal the received size, so truncated and padded datagrams are both
  // refused.
  if (!r.bOk || len != nLen) return FALSE;
  pMsg->u16Flags = static_cast<U16>(r.u16());
  r.u24();  // extensions are not used; their offset is ignored
  pMsg->u16Xid = static_cast<U16>(r.u16());
  U32 langLen = r.u16();
  if (!r.bOk || langLen > SLP_MAX_LANG) return FALSE;
  pMsg->lang = r.bytes(langLen);
  switch (pMsg->u8Function) {
    case SLP_FN_SRVRQST:
    case SLP_FN_ATTRRQST:
      pMsg->prList = r.str();
      pMsg->target = r.str();
      pMsg->scopeList = r.str();
      pMsg->predicate = r.str();
      pMsg->spi = r.str();
      break;
    case SLP_FN_SRVTYPERQST: {
      pMsg->prList = r.str();
      U32 naLen = r.u16();
      if (naLen == SLP_NA_ALL) {
        pMsg->bAllAuthorities = TRUE;
      } else {
        pMsg->namingAuthority = r.bytes(naLen);
      }
      pMsg->scopeList = r.str();
      break;
    }
    case SLP_FN_SRVRPLY: {
      pMsg->u16Error = static_cast<U16>(r.u16());
      U32 count = r.u16();
      // Each entry takes at least 6 bytes: checked before anything is sized by the count.
      if (!r.bOk || static_cast<size_t>(count) * 6 > r.left()) return FALSE;
      pMsg->urls.reserve(count);
      for (U32 i = 0; i < count && r.bOk; ++i) {
        r.u8();  // reserved
        SLP_URL_ENTRY entry;
        entry.u16Lifetime = static_cast<U16>(r.u16());
        entry.url = r.str();
        if (r.u8() != 0) return FALSE;  // authentication blocks are not spoken
        pMsg->urls.push_back(std::move(entry));
      }
      break;
    }
    case SLP_FN_ATTRRPLY:
      pMsg->u16Error = static_cast<U16>(r.u16());
      pMsg->list = r.str();
      if (r.u8() != 0) return FALSE;
      break;
    case SLP_FN_SRVTYPERPLY:
      pMsg->u16Error = static_cast<U16>(r.u16());
      pMsg->list = r.str();
      break;
    default:
      return FALSE;
  }
  // Catches any short read in the fields above as well as bytes left over behind the last one.
  return r.bOk && r.left() == 0 ? TRUE : FALSE;
}
