// The HTML reader of the pilot-book pages over libxml2's HTML push parser.

#include "pilotbook/pb_html.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pilotbook/htmlr.h"
#include "pilotbook/pb_html_dtd.h"
#include "pilotbook/t_html_fileio.h"

namespace {

// Text gathered between two other events is handed over as one piece, up to this bound; a
// longer run goes over in pieces of this size.
constexpr size_t kMaxPiece = 65536;

// libxml2 passes this back as the user pointer of the callbacks. It lives on PB_HTML_bParse's
// stack, so it is valid just for one parse.
struct READER_STATE {
  HT_CONTEXT* pContext;
  std::string text;  // 8-bit text gathered since the last other event
};

// Called before a tag or comment is handled, so text elements keep their place in page order. The
// empty test keeps adjacent tags from producing empty text elements.
void Flush(READER_STATE* s) {
  if (s->text.empty()) return;
  addText(s->pContext, s->text.data(), static_cast<int>(s->text.size()));
  s->text.clear();
}

// Each output byte uses up at least one input byte, so len + 1 leaves room for the terminator; the
// resize then cuts the string to the real count.
std::string ToLatin1(const xmlChar* utf8, size_t len) {
  std::string out(len + 1, '\0');
  out.resize(PB_HTML_u32ToLatin1(utf8, len, out.data(), out.size()));
  return out;
}

// libxml2 may split one run of text over several calls, so pieces are gathered here. The bound is
// tested after the append: 65000 characters plus a run of 1000 go over as 66000.
void OnCharacters(void* user, const xmlChar* ch, int len) {
  auto* s = static_cast<READER_STATE*>(user);
  if (ch == nullptr || len <= 0) return;
  s->text += ToLatin1(ch, static_cast<size_t>(len));
  if (s->text.size() >= kMaxPiece) Flush(s);
}

// The flush comes before the name lookup, so an unknown tag adds no element of its own but still
// splits the text around it.
void OnStart(void* user, const xmlChar* name, const xmlChar** atts) {
  auto* s = static_cast<READER_STATE*>(user);
  Flush(s);
  const S32 element = PB_HTML_DTD_s32Element(reinterpret_cast<const char*>(name));
  if (element < 0) return;
  BOOLEAN present[PB_HTML_MAX_ATTRIBUTES] = {};
  std::string texts[PB_HTML_MAX_ATTRIBUTES];
  // These pointers refer to the strings in texts, which end with this call, so they are valid only
  // during the callbacks below.
  const char* values[PB_HTML_MAX_ATTRIBUTES] = {};
  for (size_t i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    const S32 n = PB_HTML_DTD_s32Attribute(element, reinterpret_cast<const char*>(atts[i]));
    // The first of two equal attributes wins, and the upper bound keeps n inside the three arrays.
    if (n < 0 || n >= PB_HTML_MAX_ATTRIBUTES || present[n]) continue;
    present[n] = TRUE;
    // An attribute without a value stays present with a null value, so an A tag with a bare HREF
    // gives foundLink a null address.
    if (atts[i + 1] != nullptr) {
      texts[n] = ToLatin1(atts[i + 1], std::strlen(reinterpret_cast<const char*>(atts[i + 1])));
      values[n] = texts[n].c_str();
    }
  }
  beginElement(s->pContext, element, present, values);
  if (element == HTML_A && present[HTML_A_HREF])
    foundLink(s->pContext, values[HTML_A_HREF]);
}

// libxml2 also reports an end for elements such as BR, which is dropped here; the model sees just
// their start.
void OnEnd(void* user, const xmlChar* name) {
  auto* s = static_cast<READER_STATE*>(user);
  Flush(s);
  const S32 element = PB_HTML_DTD_s32Element(reinterpret_cast<const char*>(name));
  if (element < 0 || PB_HTML_DTD_bIsEmpty(element)) return;
  endElement(s->pContext, element);
}

// A comment "abc" becomes "!--abc--", 8 characters, and goes over with length 9; 9 - 6 gives back
// the 3 of the body.
void OnComment(void* user, const xmlChar* value) {
  auto* s = static_cast<READER_STATE*>(user);
  Flush(s);
  const size_t n = value != nullptr ? std::strlen(reinterpret_cast<const char*>(value)) : 0;
  std::string text = "!--" + ToLatin1(value, n) + "--";
  if (text.size() > 0x7FFFFFF0) return;
  // The length counts a terminator, so the body is length - 6 characters.
  unparsedBeginElement(s->pContext, text.c_str(), static_cast<int>(text.size() + 1));
}

void OnSilent(void*, const char*, ...) {}

}  // namespace

// Bytes C3 A9 give 3 << 6 | 0x29 = 0xE9, one output byte; E2 82 AC gives 0x20AC, above 0xFF, so
// "?".
size_t PB_HTML_u32ToLatin1(const unsigned char* in, size_t len, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return 0;
  size_t n = 0;
  size_t i = 0;
  while (i < len && n + 1 < outSize) {
    const unsigned char c = in[i];
    U32 cp = 0;
    size_t extra = 0;
    if (c < 0x80) { cp = c; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; }
    else { out[n++] = '?'; ++i; continue; }
    size_t k = 1;
    for (; k <= extra; ++k) {
      if (i + k >= len || (in[i + k] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (in[i + k] & 0x3F);
    }
    // A broken sequence yields one "?" and skips only the bytes that belonged to it: for E2 82 41,
    // k stops at 2 and the 41 is read next as "A".
    if (k <= extra) {
      out[n++] = '?';
      i += k;
      continue;
    }
    out[n++] = cp <= 0xFF ? static_cast<char>(cp) : '?';
    i += extra + 1;
  }
  out[n] = '\0';
  return n;
}

BOOLEAN PB_HTML_bParse(HT_CONTEXT* context, PB_HTML_READ pfnRead, void* user, size_t blockSize) {
  if (context == nullptr || pfnRead == nullptr) return FALSE;
  if (blockSize == 0) blockSize = PB_HTML_BLOCK;
  htmlSAXHandler sax;
  // Events whose handler stays null are ignored, and no document tree is built.
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = OnStart;
  sax.endElement = OnEnd;
  sax.characters = OnCharacters;
  // Blanks the parser regards as ignorable are kept as text, since they matter in preformatted
  // text. Script and style content arrives through cdataBlock.
  sax.ignorableWhitespace = OnCharacters;
  sax.cdataBlock = OnCharacters;
  sax.comment = OnComment;
  sax.warning = OnSilent;
  sax.error = OnSilent;
  READER_STATE state{context, {}};
  // The page is read as Latin-1, but libxml2 hands text to the callbacks as UTF-8, hence ToLatin1:
  // byte E9 arrives as C3 A9.
  htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &state, nullptr, 0, nullptr, XML_CHAR_ENCODING_8859_1);
  if (ctxt == nullptr) {
    std::printf("pilot book: the page parser does not start\n");
    return FALSE;
  }
  // NOIMPLIED stops the parser from adding html or body tags the page does not contain.
  htmlCtxtUseOptions(ctxt, HTML_PARSE_NONET | HTML_PARSE_NOIMPLIED | HTML_PARSE_RECOVER |
                               HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  std::vector<char> block(blockSize);
  BOOLEAN ok = TRUE;
  for (;;) {
    size_t size = blockSize;
    if (!pfnRead(user, block.data(), &size)) {
      ok = FALSE;
      break;
    }
    if (size == 0) break;
    if (size > blockSize) size = blockSize;
    htmlParseChunk(ctxt, block.data(), static_cast<int>(size), 0);
  }
  // Runs after a failed read too: the parser works off what it still holds, and the Flush after it
  // delivers text that no tag follows.
  htmlParseChunk(ctxt, nullptr, 0, 1);
  Flush(&state);
  htmlFreeParserCtxt(ctxt);
  return ok;
}

namespace {
struct MEMORY_SOURCE {
  const char* bytes;
  size_t size;
  size_t pos;
};
// With 10 bytes and blocks of 4 the calls give 4, 4, 2 and then 0, which ends the loop in
// PB_HTML_bParse.
BOOLEAN ReadMemory(void* user, char* buffer, size_t* size) {
  auto* m = static_cast<MEMORY_SOURCE*>(user);
  const size_t n = std::min(*size, m->size - m->pos);
  if (n > 0) std::memcpy(buffer, m->bytes + m->pos, n);
  m->pos += n;
  *size = n;
  return TRUE;
}
BOOLEAN ReadFile(void* user, char* buffer, size_t* size) {
  return pb_readblock(buffer, size, static_cast<HT_FILE*>(user)) == 0;
}
}  // namespace

// Null bytes count as an empty page, whatever size says.
BOOLEAN PB_HTML_bParseBytes(HT_CONTEXT* context, const char* bytes, size_t size, size_t blockSize) {
  MEMORY_SOURCE m{bytes, bytes != nullptr ? size : 0, 0};
  return PB_HTML_bParse(context, ReadMemory, &m, blockSize);
}

BOOLEAN PB_HTML_bParseFile(HT_CONTEXT* context, const char* unitPath, size_t blockSize) {
  HT_FILE file{};
  if (pb_fileopen(unitPath, &file) != 0) {
    std::printf("pilot book: fopen %s failed\n", unitPath != nullptr ? unitPath : "(null)");
    return FALSE;
  }
  const BOOLEAN ok = PB_HTML_bParse(context, ReadFile, &file, blockSize);
  pb_fileclose(&file);
  return ok;
}
