// The page model: the parser's callbacks and the ht_ queries.

#include "pilotbook/htmlr.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pilotbook/pb_html.h"
#include "pilotbook/pb_html_dtd.h"
#include "pilotbook/pb_url.h"

namespace {

// The target given to a link whose HREF has no value, so that its element still carries one.
constexpr const char* kNoTarget = "FILE-NOT-FOUND.htm";

// Takes an unsigned char so that bytes from 0x80 up do not turn negative and count as control
// characters. The blank, 0x20, is not one.
BOOLEAN IsControl(unsigned char c) { return c < 0x20; }

// Length of text bounded by len (a text may end before the length it is handed with).
long BoundedLen(const char* text, long len) {
  if (text == nullptr || len <= 0) return 0;
  return static_cast<long>(strnlen(text, static_cast<size_t>(len)));
}

// Folds len characters of text into out (room for len characters): every run of control
// characters becomes one blank. Returns the folded length.
long Fold(const char* text, long len, char* out) {
  // The output is never longer than the input, which is why room for len characters is enough.
  // "a\r\n\tb" becomes "a b", but a real blank after a run stays, so "a\n b" gets two blanks.
  long n = 0;
  BOOLEAN inRun = FALSE;
  for (long i = 0; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsControl(c)) {
      if (!inRun) out[n++] = ' ';
      inRun = TRUE;
    } else {
      out[n++] = static_cast<char>(c);
      inRun = FALSE;
    }
  }
  return n;
}

// Appends an element; null when the list is full (one log line per page).
HT_TAGDATA* Append(HT_CONTEXT* ctx, DISPLAY_FORMAT format) {
  HT_TAGLIST& list = ctx->tag_list;
  // While a page is being built, current_tag is the number of elements and thus the next free
  // slot. After ht_endPage it is the reading cursor instead.
  if (list.current_tag < 0 || list.current_tag >= HT_MAX_ELEMENTS) {
    if (!ctx->bDropLogged) {
      std::printf("pilot book: page has more than %d elements, the rest is left out\n", HT_MAX_ELEMENTS);
      ctx->bDropLogged = TRUE;
    }
    // Set on every refusal, while the log line is printed just once.
    ctx->bCut = TRUE;
    return nullptr;
  }
  HT_TAGDATA* e = &list.tag_data[list.current_tag++];
  // Clears what an earlier page may have left in the slot. The zeroed array pointer and attribute
  // mask are what the getters and ht_resetHTContext rely on until a caller fills them.
  std::memset(e, 0, sizeof *e);
  e->tag_num = format;
  return e;
}

// Lets callers find out before they allocate an array that no element could own.
BOOLEAN ListFull(const HT_CONTEXT* ctx) { return ctx->tag_list.current_tag >= HT_MAX_ELEMENTS; }

void AppendBreak(HT_CONTEXT* ctx) { Append(ctx, HT_BREAK_ELEMENT); }

// The range check lets TwoBreaks ask about positions before the start of the list, such as -1 on
// an empty page.
BOOLEAN IsBreakAt(const HT_CONTEXT* ctx, int i) {
  return i >= 0 && i < HT_MAX_ELEMENTS && ctx->tag_list.tag_data[i].tag_num == HT_BREAK_ELEMENT;
}

// Makes the list end in at least two breaks without piling up more: after text it adds two, after
// a single break one, after two none. last keeps the index from before the first append, so the
// second test still looks at the old end.
void TwoBreaks(HT_CONTEXT* ctx) {
  const int last = ctx->tag_list.current_tag - 1;
  if (IsBreakAt(ctx, last) && IsBreakAt(ctx, last - 1)) return;
  AppendBreak(ctx);
  if (!IsBreakAt(ctx, last)) AppendBreak(ctx);
}

// Stores a text in the text pool (folded, or with control characters removed); the element's
// text stays null and its length the given one when the pool is full, and the page is cut.
void StoreText(HT_CONTEXT* ctx, HT_TAGDATA* e, const char* text, long len, BOOLEAN bFold) {
  e->tag_value.text_data.value = nullptr;
  e->tag_value.text_data.len = len;
  HT_TDATA& pool = ctx->text_data;
  // Works in a temporary buffer because the final length is known only after folding. len + 1
  // keeps the request above zero for an empty text.
  char* work = HT_TEXT_POOL - pool.current_pos > 0 ? static_cast<char*>(std::malloc(static_cast<size_t>(len) + 1)) : nullptr;
  if (work == nullptr) {
    if (len > 0) ctx->bCut = TRUE;
    return;
  }
  long n = 0;
  if (bFold) {
    n = Fold(text, len, work);
  } else {
    for (long i = 0; i < len; ++i)
      if (!IsControl(static_cast<unsigned char>(text[i]))) work[n++] = text[i];
  }
  // Texts lie in the pool one after another without a terminator, so a value can only be read
  // together with its length.
  if (n + pool.current_pos < HT_TEXT_POOL) {
    char* dest = pool.buff + pool.current_pos;
    std::memcpy(dest, work, static_cast<size_t>(n));
    pool.current_pos += n;
    e->tag_value.text_data.value = dest;
    e->tag_value.text_data.len = n;
  } else {
    ctx->bCut = TRUE;
  }
  // The element points into the pool, never into this buffer.
  std::free(work);
}

// A value for the attribute pool; a refusal marks the page as cut.
char* PoolValue(HT_CONTEXT* ctx, const char* text, long* len) {
  char* value = ht_addHTAData(&ctx->attrib_data, text, len);
  // A null text is a missing value, not a full pool, and does not mark the page.
  if (value == nullptr && text != nullptr) ctx->bCut = TRUE;
  return value;
}

void AppendText(HT_CONTEXT* ctx, DISPLAY_FORMAT format, const char* text, long len, BOOLEAN bFold) {
  HT_TAGDATA* e = Append(ctx, format);
  if (e != nullptr) StoreText(ctx, e, text, len, bFold);
}

// An element with one allocated attribute value.
void AppendSingleValue(HT_CONTEXT* ctx, DISPLAY_FORMAT format, const char* text, unsigned long mask) {
  // Tested before the allocation: Append would return null and nothing would own the array.
  if (ListFull(ctx)) {
    Append(ctx, format);  // logs
    return;
  }
  HT_VALUE* values = static_cast<HT_VALUE*>(std::calloc(1, sizeof(HT_VALUE)));
  HT_TAGDATA* e = Append(ctx, format);
  e->tag_value.attrib_data.attrib_values = values;
  e->tag_value.attrib_data.attributes = mask;
  if (values != nullptr) {
    // text must be terminated and not null; the callers replace a missing value first.
    long len = static_cast<long>(std::strlen(text));
    values[0].value = PoolValue(ctx, text, &len);
    // If the pool refuses the value, the element and its mask stay, with a null value of length 0.
    values[0].len = values[0].value != nullptr ? len : 0;
  }
}

// Holds the level in 1 to 6. The old level is cleared first, since merging 4 into 3 would give 7.
void SetLevel(HT_CONTEXT* ctx, unsigned level) {
  if (level < 1) level = 1;
  if (level > 6) level = 6;
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_LEVEL_MASK) | level;
}

unsigned Level(const HT_CONTEXT* ctx) { return ctx->current_info.current_format & HT_LEVEL_MASK; }

void SetAlign(HT_CONTEXT* ctx, DISPLAY_FORMAT align) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = (f & ~HT_ALIGN_MASK) | align;
}

// bit may combine several flags; endElement clears two in one call.
void SetBit(HT_CONTEXT* ctx, DISPLAY_FORMAT bit, BOOLEAN on) {
  DISPLAY_FORMAT& f = ctx->current_info.current_format;
  f = on ? (f | bit) : (f & ~bit);
}

// A decimal number of at most len characters; FALSE when it does not read as one.
BOOLEAN ReadDecimal(const char* text, long len, long* out) {
  // Pool values have no terminator, so at most 31 characters are copied and terminated for strtol.
  // Characters after the number are ignored: "120px" reads as 120.
  if (text == nullptr || len <= 0) return FALSE;
  char buffer[32];
  const long n = len < static_cast<long>(sizeof buffer) - 1 ? len : static_cast<long>(sizeof buffer) - 1;
  std::memcpy(buffer, text, static_cast<size_t>(n));
  buffer[n] = '\0';
  char* end = nullptr;
  const long v = std::strtol(buffer, &end, 10);
  // No digits were read; out keeps its old value.
  if (end == buffer) return FALSE;
  *out = v;
  return TRUE;
}

// The element under the reading cursor, or null when the cursor is outside the finished page.
// Because it tests against last_tag, elements become readable only once ht_endPage has set that
// count.
const HT_TAGDATA* Current(const HT_CONTEXT* ctx) {
  if (ctx == nullptr) return nullptr;
  const int i = ctx->tag_list.current_tag;
  if (i < 0 || i >= ctx->tag_list.last_tag || i >= HT_MAX_ELEMENTS) return nullptr;
  return &ctx->tag_list.tag_data[i];
}

// Tells whether an element's data is an allocated value array in attrib_data or a text in
// text_data. The getters and ht_resetHTContext choose by it, so a new kind of element with an
// array must be recognised here. Link text shown on the page has the link bit too, but it is
// displayable and therefore counts as text.
BOOLEAN HasArray(DISPLAY_FORMAT f) {
  return f == HT_TITLE_ELEMENT || (f & HT_IMAGE) != 0 ||
         ((f & HT_NOT_DISPLAYABLE) != 0 && (f & (HT_HYPERLINK | HT_BOOKMARK)) != 0 && f != HT_BREAK_ELEMENT &&
          f != HT_COMMENT_ELEMENT);
}

// Value number of attribute n of the current image: count of present attributes below it.
const HT_VALUE* ImageValue(const HT_CONTEXT* ctx, int n) {
  const HT_TAGDATA* e = Current(ctx);
  if (e == nullptr || (e->tag_num & HT_IMAGE) == 0) return nullptr;
  const HT_ATTRIB_DATA& a = e->tag_value.attrib_data;
  if (a.attrib_values == nullptr || (a.attributes & (1UL << n)) == 0) return nullptr;
  // The array holds only the attributes that were present, in ascending order. With attributes 1,
  // 4 and 6 present, attribute 4 has one below it and sits at index 1.
  int index = 0;
  for (int i = 0; i < n; ++i)
    if (a.attributes & (1UL << i)) ++index;
  return &a.attrib_values[index];
}

}  // namespace

// For a context that holds no page yet. It overwrites the element list without freeing, so a used
// context has to go through ht_resetHTContext, or its value arrays are lost.
void ht_initHTContext(HT_CONTEXT* context) {
  if (context == nullptr) return;
  std::memset(context, 0, sizeof *context);
  ht_initFormatStack(&context->format_stack);
  context->current_info.current_format = HT_PAGE_START_FORMAT;
}

void ht_resetHTContext(HT_CONTEXT* context) {
  if (context == nullptr) return;
  HT_TAGLIST& list = context->tag_list;
  // After ht_endPage the count is in last_tag, but in a page still being built it is in
  // current_tag; the larger one covers both.
  int count = list.last_tag > list.current_tag ? list.last_tag : list.current_tag;
  if (count > HT_MAX_ELEMENTS) count = HT_MAX_ELEMENTS;
  for (int i = 0; i < count; ++i) {
    HT_TAGDATA& e = list.tag_data[i];
    // Has to come before the memset, which wipes both the format that HasArray reads and the
    // pointer to free.
    if (HasArray(e.tag_num)) std::free(e.tag_value.attrib_data.attrib_values);
    std::memset(&e, 0, sizeof e);
  }
  // The pools are emptied by moving their positions back, so text pointers taken from the old page
  // must no longer be used.
  context->text_data.current_pos = 0;
  context->attrib_data.current_pos = 0;
  list.last_tag = list.current_tag = 0;
  context->bDropLogged = FALSE;
  context->bCut = FALSE;
}

// Resets the formatting state and stores the URL, but leaves the elements and pools alone. A
// context that already holds a page needs ht_resetHTContext first.
BOOLEAN ht_beginPage(HT_CONTEXT* context, const char* url) {
  if (context == nullptr) return FALSE;
  // Also clears HT_TITLE_TAKEN, so the new page may have a title of its own.
  context->current_info.tag_bits = 0;
  context->current_info.current_format = HT_PAGE_START_FORMAT;
  ht_initFormatStack(&context->format_stack);
  context->bDropLogged = FALSE;
  context->bCut = FALSE;
  if (url == nullptr) return FALSE;
  // The limit includes the terminator: a URL of HT_URL_SIZE - 1 characters still fits, and n + 1
  // bytes are copied.
  const size_t n = strnlen(url, HT_URL_SIZE);
  if (n >= static_cast<size_t>(HT_URL_SIZE)) {
    std::printf("pilot book: URL longer than %d characters refused\n", HT_URL_SIZE - 1);
    return FALSE;
  }
  std::memcpy(context->url, url, n + 1);
  return TRUE;
}

// Ends building and starts reading: the element count moves to last_tag and current_tag becomes
// the cursor at the first element. Call it once for each page, as a second call would take the
// cursor for the count.
void ht_endPage(HT_CONTEXT* context) {
  if (context == nullptr) return;
  context->tag_list.last_tag = context->tag_list.current_tag;
  context->tag_list.current_tag = 0;
}

// len is both input and output: the length offered, then the folded length stored. On refusal it
// keeps the input value. The stored value has no terminator.
char* ht_addHTAData(HT_ADATA* pool, const char* text, long* len) {
  if (text == nullptr || len == nullptr) return nullptr;
  // Longer values are cut silently. The cut also bounds work, since folding never lengthens a
  // text.
  long n = *len > HT_ATTRIB_CUT ? HT_ATTRIB_CUT : *len;
  n = BoundedLen(text, n);
  char work[HT_ATTRIB_CUT];
  const long folded = Fold(text, n, work);
  if (pool->current_pos < 0 || folded + pool->current_pos >= HT_ATTRIB_POOL) return nullptr;
  char* dest = pool->buff + pool->current_pos;
  std::memcpy(dest, work, static_cast<size_t>(folded));
  pool->current_pos += folded;
  *len = folded;
  return dest;
}

// Text goes one of three ways: into the title element, split into lines inside PRE, or folded into
// one element with the current format.
void addText(HT_CONTEXT* context, const char* text, int length) {
  if (context == nullptr) return;
  CURRENT_INFO& info = context->current_info;
  if (info.tag_bits & HT_IN_TITLE) {
    // Only the first piece of title text is kept. Later pieces are dropped rather than shown as
    // page text.
    if (info.tag_bits & HT_TITLE_TAKEN) return;
    if (text == nullptr || length < 1) return;
    info.tag_bits |= HT_TITLE_TAKEN;
    if (ListFull(context)) {
      Append(context, HT_TITLE_ELEMENT);
      return;
    }
    HT_VALUE* values = static_cast<HT_VALUE*>(std::calloc(1, sizeof(HT_VALUE)));
    HT_TAGDATA* e = Append(context, HT_TITLE_ELEMENT);
    e->tag_value.attrib_data.attrib_values = values;
    e->tag_value.attrib_data.attributes = 0;
    if (values != nullptr) {
      long len = length;
      values[0].value = PoolValue(context, text, &len);
      values[0].len = values[0].value != nullptr ? len : 0;
    }
    return;
  }
  if (text == nullptr || length < 1) return;
  const long len = BoundedLen(text, length);
  if (len < 1) return;
  // Each newline becomes a break element. "ab\n\ncd" gives "ab", a break, an empty text, a break
  // and "cd"; a newline at the very start gives just the break.
  if (info.tag_bits & HT_IN_PRE) {
    const DISPLAY_FORMAT f = info.current_format | HT_PRE;
    long start = 0;
    for (long i = 0; i < len; ++i) {
      if (text[i] != '\n') continue;
      if (i > 0) AppendText(context, f, text + start, i - start, FALSE);
      AppendBreak(context);
      start = i + 1;
    }
    // The rest after the last newline; the next piece of text continues on the same line.
    if (start < len) AppendText(context, f, text + start, len - start, FALSE);
    return;
  }
  // Drops a lone control character, such as the newline between two tags, which would otherwise
  // become a blank on the page.
  if (len == 1 && IsControl(static_cast<unsigned char>(text[0]))) return;
  AppendText(context, info.current_format, text, len, TRUE);
}

// Puts an entity on the page as it was written. length counts the "&", which name lacks: length 5
// with "nbsp" gives "&nbsp".
void unparsedEntity(HT_CONTEXT* context, const char* name, int length) {
  if (context == nullptr) return;
  char buffer[HT_ATTRIB_CUT + 1];
  buffer[0] = '&';
  long n = length - 1;
  // Leaves room in buffer for the "&" in front and the terminator behind.
  if (n > HT_ATTRIB_CUT - 1) n = HT_ATTRIB_CUT - 1;
  n = name != nullptr ? BoundedLen(name, n) : 0;
  if (n > 0) std::memcpy(buffer + 1, name, static_cast<size_t>(n));
  buffer[n + 1] = '\0';
  AppendText(context, context->current_info.current_format, buffer, n + 1, TRUE);
}

void unparsedBeginElement(HT_CONTEXT* context, const char* text, int length) {
  if (context == nullptr || text == nullptr || std::strncmp(text, "!--", 3) != 0) return;
  // Takes off three characters at each end: "!--abc-->" has length 9, and the 3 characters "abc"
  // remain.
  long len = length >= 6 ? length - 6 : 0;
  len = BoundedLen(text + 3, len);
  if (ListFull(context)) {
    Append(context, HT_COMMENT_ELEMENT);  // logs
    return;
  }
  char* value = PoolValue(context, text + 3, &len);
  // Unlike a text, a comment that finds no room in the pool gets no element at all.
  if (value == nullptr) return;
  HT_TAGDATA* e = Append(context, HT_COMMENT_ELEMENT);
  // The value lies in the attribute pool but is recorded as text_data, so the text getters return
  // it and HasArray must not count comments.
  e->tag_value.text_data.value = value;
  e->tag_value.text_data.len = len;
}

void unparsedEndElement(HT_CONTEXT*, const char*, int) {}

// present and value are parallel arrays indexed by attribute number. Most elements only change the
// current format, which later text takes over; others append breaks, anchors or images.
void beginElement(HT_CONTEXT* context, S32 element, const BOOLEAN* present, const char* const* value) {
  if (context == nullptr) return;
  const S32 count = PB_HTML_DTD_s32AttributeCount(element);
  // The bound keeps attribute numbers within what the element has, and a null present array means
  // no attributes.
  auto has = [&](S32 n) { return present != nullptr && n < count && present[n]; };
  // Null both for an absent attribute and for one written without a value; has() tells them apart.
  auto val = [&](S32 n) -> const char* { return has(n) && value != nullptr ? value[n] : nullptr; };
  switch (element) {
    case HTML_A:
      // HREF goes before NAME, so an anchor with both becomes a link. The appended element is a
      // marker that is not displayed; the bit set in the current format marks the text that
      // follows until the end tag.
      if (has(HTML_A_HREF)) {
        SetBit(context, HT_HYPERLINK, TRUE);
        const char* href = val(HTML_A_HREF);
        AppendSingleValue(context, context->current_info.current_format | HT_NOT_DISPLAYABLE,
                          href != nullptr ? href : kNoTarget, HT_ATTR_HREF);
      } else if (has(HTML_A_NAME)) {
        SetBit(context, HT_BOOKMARK, TRUE);
        const char* name = val(HTML_A_NAME);
        AppendSingleValue(context, context->current_info.current_format | HT_NOT_DISPLAYABLE,
                          name != nullptr ? name : "", HT_ATTR_NAME);
      }
      break;
    case HTML_B: SetBit(context, HT_BOLD, TRUE); break;
    case HTML_BIG:
      if (Level(context) < 6) SetLevel(context, Level(context) + 1);
      break;
    case HTML_BR: AppendBreak(context); break;
    case HTML_CENTER:
      AppendBreak(context);
      SetAlign(context, HT_ALIGN_CENTRE);
      break;
    case HTML_FONT:
      // A FONT without SIZE changes nothing and pushes nothing.
      if (has(HTML_FONT_SIZE)) {
        const char* size = val(HTML_FONT_SIZE);
        long n = 0;
        long level = Level(context);
        if (size != nullptr && ReadDecimal(size, static_cast<long>(strnlen(size, 31)), &n))
          level = n < 1 ? 1 : (n > 6 ? 6 : n);
        if (level < 1) level = 1;
        if (level > 6) level = 6;
        // Pushed together with the element number, which endElement hands to the pop.
        ht_formatStackPUSH(&context->format_stack, static_cast<unsigned>(level), element);
        SetLevel(context, static_cast<unsigned>(level));
      }
      break;
    case HTML_H1: case HTML_H2: case HTML_H3: case HTML_H4: case HTML_H5: case HTML_H6: {
      AppendBreak(context);
      // Headings count down: H1 gives level 6, H3 gives 4 and H6 gives 1. This needs the six
      // element numbers to be consecutive.
      const unsigned level = static_cast<unsigned>(6 - (element - HTML_H1));
      ht_formatStackPUSH(&context->format_stack, level, element);
      SetLevel(context, level);
      break;
    }
    case HTML_I: SetBit(context, HT_ITALIC, TRUE); break;
    case HTML_IMG: {
      if (ListFull(context)) {
        Append(context, context->current_info.current_format | HT_IMAGE);  // logs
        break;
      }
      // Counts first, so that the array has exactly one slot for each attribute present.
      int n = 0;
      for (S32 i = 0; i < count; ++i)
        if (has(i)) ++n;
      HT_VALUE* values = n > 0 ? static_cast<HT_VALUE*>(std::calloc(static_cast<size_t>(n), sizeof(HT_VALUE))) : nullptr;
      HT_TAGDATA* e = Append(context, context->current_info.current_format | HT_IMAGE);
      e->tag_value.attrib_data.attrib_values = values;
      // The mask stays 0 from Append, so no getter looks into the missing array.
      if (values == nullptr) break;
      unsigned long mask = 0;
      int k = 0;
      for (S32 i = 0; i < count; ++i) {
        if (!has(i)) continue;
        // Bit i stands for attribute i, and the slots fill in the same order; ImageValue relies on
        // both.
        mask |= 1UL << i;
        const char* text = val(i);
        if (text != nullptr) {
          long len = static_cast<long>(strnlen(text, HT_ATTRIB_CUT));
          values[k].value = PoolValue(context, text, &len);
          values[k].len = values[k].value != nullptr ? len : 0;
        }
        // Advances for an attribute without a value as well, or the following slots would no
        // longer agree with the mask.
        ++k;
      }
      e->tag_value.attrib_data.attributes = mask;
      break;
    }
    case HTML_P: {
      const char* align = val(HTML_P_ALIGN);
      // An unknown alignment leaves the current one in force, and JUSTIFY is laid out as LEFT.
      if (align != nullptr) {
        if (strcasecmp(align, "CENTER") == 0) SetAlign(context, HT_ALIGN_CENTRE);
        else if (strcasecmp(align, "LEFT") == 0 || strcasecmp(align, "JUSTIFY") == 0) SetAlign(context, HT_ALIGN_LEFT);
        else if (strcasecmp(align, "RIGHT") == 0) SetAlign(context, HT_ALIGN_RIGHT);
      }
      TwoBreaks(context);
      break;
    }
    case HTML_PRE:
      // The tag bit makes addText split lines, while the format bit set next marks the elements
      // themselves.
      context->current_info.tag_bits |= HT_IN_PRE;
      SetBit(context, HT_PRE, TRUE);
      break;
    case HTML_SMALL:
      if (Level(context) > 1) SetLevel(context, Level(context) - 1);
      break;
    case HTML_STRIKE: SetBit(context, HT_STRIKE, TRUE); break;
    case HTML_TITLE: context->current_info.tag_bits |= HT_IN_TITLE; break;
    case HTML_U: SetBit(context, HT_UNDERLINE, TRUE); break;
    default: break;
  }
}

void endElement(HT_CONTEXT* context, S32 element) {
  if (context == nullptr) return;
  // The level used if the stack calls below do not set one.
  unsigned level = 3;
  switch (element) {
    case HTML_A:
      // The end tag does not say which kind of anchor it closes, so both bits go.
      SetBit(context, HT_HYPERLINK | HT_BOOKMARK, FALSE);
      break;
    case HTML_B: SetBit(context, HT_BOLD, FALSE); break;
    // Level is unsigned: subtracting from 0 would wrap round and SetLevel would turn it into 6.
    case HTML_BIG: SetLevel(context, Level(context) > 1 ? Level(context) - 1 : 1); break;
    case HTML_BR: AppendBreak(context); break;
    case HTML_CENTER:
      AppendBreak(context);
      // Alignment is not stacked, so the end of CENTER or P goes back to left, whatever was set
      // before.
      SetAlign(context, HT_ALIGN_LEFT);
      break;
    case HTML_FONT:
      ht_formatStackPOP(&context->format_stack, &level, element);
      // Overwrites what the pop delivered: the level to restore is the one now left on the stack.
      ht_formatStackPEEK(&context->format_stack, &level);
      SetLevel(context, level);
      break;
    case HTML_H1: case HTML_H2: case HTML_H3: case HTML_H4: case HTML_H5: case HTML_H6:
      AppendBreak(context);
      ht_formatStackPOP(&context->format_stack, &level, element);
      ht_formatStackPEEK(&context->format_stack, &level);
      SetLevel(context, level);
      break;
    case HTML_I: SetBit(context, HT_ITALIC, FALSE); break;
    case HTML_P:
      SetAlign(context, HT_ALIGN_LEFT);
      TwoBreaks(context);
      break;
    case HTML_PRE:
      context->current_info.tag_bits &= ~HT_IN_PRE;
      SetBit(context, HT_PRE, FALSE);
      break;
    case HTML_SMALL: SetLevel(context, Level(context) + 1); break;
    case HTML_STRIKE: SetBit(context, HT_STRIKE, FALSE); break;
    case HTML_TITLE: context->current_info.tag_bits &= ~HT_IN_TITLE; break;
    case HTML_U: SetBit(context, HT_UNDERLINE, FALSE); break;
    default: break;
  }
}

void foundLink(HT_CONTEXT*, const char*) {}

// Succeeds on an empty page too, so check ht_getCurrentElementIndex for -1 before reading the
// first element.
BOOLEAN ht_gotoFirstElement(HT_CONTEXT* context) {
  if (context == nullptr) return FALSE;
  context->tag_list.current_tag = 0;
  return TRUE;
}

// At the last element the cursor stays where it is, which suits a loop that reads first and then
// advances.
BOOLEAN ht_gotoNextElement(HT_CONTEXT* context) {
  if (context == nullptr || context->tag_list.current_tag + 1 >= context->tag_list.last_tag) return FALSE;
  ++context->tag_list.current_tag;
  return TRUE;
}

BOOLEAN ht_gotoPrevElement(HT_CONTEXT* context) {
  if (context == nullptr || context->tag_list.current_tag <= 0) return FALSE;
  --context->tag_list.current_tag;
  return TRUE;
}

BOOLEAN ht_gotoLastElement(HT_CONTEXT* context) {
  if (context == nullptr) return FALSE;
  // On an empty page this is -1, which Current treats as no element.
  context->tag_list.current_tag = context->tag_list.last_tag - 1;
  return TRUE;
}

int ht_getCurrentElementIndex(const HT_CONTEXT* context) {
  return Current(context) != nullptr ? context->tag_list.current_tag : -1;
}

// 0 means there is no current element, and ht_isDisplayableElement rejects it.
DISPLAY_FORMAT ht_getCurrentElement(const HT_CONTEXT* context) {
  const HT_TAGDATA* e = Current(context);
  return e != nullptr ? e->tag_num : 0;
}

// The text points into a pool and is not terminated. It lasts until the context is reset.
char* ht_getCurrentElementText(const HT_CONTEXT* context) {
  const HT_TAGDATA* e = Current(context);
  return e != nullptr && !HasArray(e->tag_num) ? e->tag_value.text_data.value : nullptr;
}

// Can be above 0 while the text is null, because StoreText keeps the given length when the pool is
// full; test the pointer too.
long ht_getCurrentElementTextLen(const HT_CONTEXT* context) {
  const HT_TAGDATA* e = Current(context);
  return e != nullptr && !HasArray(e->tag_num) ? e->tag_value.text_data.len : 0;
}

namespace {
const HT_VALUE* FirstValue(const HT_CONTEXT* context, unsigned long mask) {
  const HT_TAGDATA* e = Current(context);
  // Images are left out because their mask bits number IMG attributes, not the HREF and NAME
  // flags.
  if (e == nullptr || !HasArray(e->tag_num) || (e->tag_num & HT_IMAGE) != 0) return nullptr;
  const HT_ATTRIB_DATA& a = e->tag_value.attrib_data;
  if ((a.attributes & mask) == 0 || a.attrib_values == nullptr) return nullptr;
  // An anchor has a single value, and the mask says whether it is a target or a name. A title has
  // mask 0 and is never returned here.
  return &a.attrib_values[0];
}
}  // namespace

char* ht_getCurrentElementHLink(const HT_CONTEXT* context) {
  const HT_VALUE* v = FirstValue(context, HT_ATTR_HREF);
  return v != nullptr ? v->value : nullptr;
}
long ht_getCurrentElementHLinkLen(const HT_CONTEXT* context) {
  const HT_VALUE* v = FirstValue(context, HT_ATTR_HREF);
  return v != nullptr ? v->len : 0;
}
char* ht_getCurrentElementBMark(const HT_CONTEXT* context) {
  const HT_VALUE* v = FirstValue(context, HT_ATTR_NAME);
  return v != nullptr ? v->value : nullptr;
}
long ht_getCurrentElementBmarkLen(const HT_CONTEXT* context) {
  const HT_VALUE* v = FirstValue(context, HT_ATTR_NAME);
  return v != nullptr ? v->len : 0;
}

char* ht_getCurrentImageSrcTxt(const HT_CONTEXT* context) {
  const HT_VALUE* v = ImageValue(context, HTML_IMG_SRC);
  return v != nullptr ? v->value : nullptr;
}
long ht_getCurrentImageSrcTxtLen(const HT_CONTEXT* context) {
  const HT_VALUE* v = ImageValue(context, HTML_IMG_SRC);
  // -1 means the attribute is absent; 0 means it is there without a stored value.
  return v != nullptr ? v->len : -1;
}
char* ht_getCurrentImageAltTxt(const HT_CONTEXT* context) {
  const HT_VALUE* v = ImageValue(context, HTML_IMG_ALT);
  return v != nullptr ? v->value : nullptr;
}
long ht_getCurrentImageAltTxtLen(const HT_CONTEXT* context) {
  const HT_VALUE* v = ImageValue(context, HTML_IMG_ALT);
  return v != nullptr ? v->len : -1;
}

// A missing or unreadable size takes the other one's value: width 120 without a height gives 120
// by 120. With neither, both are -1.
void ht_getCurrentImageDim(const HT_CONTEXT* context, int* width, int* height) {
  auto read = [&](int n) -> long {
    const HT_VALUE* v = ImageValue(context, n);
    long out = -1;
    if (v == nullptr || v->value == nullptr || v->len <= 0 || !ReadDecimal(v->value, v->len, &out)) return -1;
    // Keeps the value within int for the casts below.
    if (out < -1 || out > 0x7FFFFFFFL) return -1;
    return out;
  };
  long w = read(HTML_IMG_WIDTH);
  long h = read(HTML_IMG_HEIGHT);
  if (w == -1) w = h;
  if (h == -1) h = w;
  if (width != nullptr) *width = static_cast<int>(w);
  if (height != nullptr) *height = static_cast<int>(h);
}

const char* ht_getCurrentURL(const HT_CONTEXT* context) {
  return context != nullptr ? reinterpret_cast<const char*>(context->url) : nullptr;
}

BOOLEAN ht_isDisplayableElement(DISPLAY_FORMAT f) { return f != 0 && (f & HT_NOT_DISPLAYABLE) == 0; }
BOOLEAN ht_isPreFormattedText(DISPLAY_FORMAT f) { return (f & HT_PRE) != 0; }
BOOLEAN ht_isImageElement(DISPLAY_FORMAT f) { return (f & HT_IMAGE) != 0; }
BOOLEAN ht_isLineBreak(DISPLAY_FORMAT f) { return (f & HT_LINE_BREAK) != 0; }
BOOLEAN ht_isFontBold(DISPLAY_FORMAT f) { return (f & HT_BOLD) != 0; }
BOOLEAN ht_isFontItalic(DISPLAY_FORMAT f) { return (f & HT_ITALIC) != 0; }
DISPLAY_FORMAT ht_getFontAlignment(DISPLAY_FORMAT f) { return f & HT_ALIGN_MASK; }
// Maps any stored level into 1 to 6, so callers may use it as an index without a further check; a
// format with no level counts as 1.
int ht_getFontLevel(DISPLAY_FORMAT f) {
  const int level = static_cast<int>(f & HT_LEVEL_MASK);
  return level == 0 ? 1 : (level >= 6 ? 6 : level);
}
BOOLEAN ht_isUnderLine(DISPLAY_FORMAT f) { return (f & HT_UNDERLINE) != 0; }
BOOLEAN ht_isStrikeThrough(DISPLAY_FORMAT f) { return (f & HT_STRIKE) != 0; }
BOOLEAN ht_isHyperLink(DISPLAY_FORMAT f) { return (f & HT_HYPERLINK) != 0; }
BOOLEAN ht_isComment(DISPLAY_FORMAT f) { return (f & HT_COMMENT) != 0; }

BOOLEAN ht_parseFile(const char* url, HT_CONTEXT* context) {
  if (context == nullptr) return FALSE;
  // Refused before any element is added, so ht_endPage is not needed on this way out.
  if (!ht_beginPage(context, url)) return FALSE;
  // Only pages on a card are served: a "file:" URL whose path lies under a slot's root.
  char* path = HTWWWToLocal(url, nullptr);
  BOOLEAN ok = FALSE;
  if (path == nullptr)
    std::printf("pilot book: %s is not a page on the unit\n", url);
  else if (!PB_URL_bOnCard(path))
    std::printf("pilot book: %s lies outside the card, refused\n", path);
  else
    ok = PB_HTML_bParseFile(context, path, 0);
  // The path was allocated for this call. It is null in the first case above, which free accepts.
  std::free(path);
  // Runs after a failed parse too, so the elements gathered up to then can be read and the cursor
  // is at the start.
  ht_endPage(context);
  return ok;
}

// The same sequence for a page already in memory. No file is opened, so url is only recorded as
// the page's address and the card check does not apply.
BOOLEAN ht_parseBytes(const char* url, const char* bytes, size_t size, size_t blockSize, HT_CONTEXT* context) {
  if (context == nullptr) return FALSE;
  if (!ht_beginPage(context, url)) return FALSE;
  const BOOLEAN ok = PB_HTML_bParseBytes(context, bytes, size, blockSize);
  ht_endPage(context);
  return ok;
}

// For an image bit i means attribute i; for an anchor the bits are HT_ATTR_HREF or HT_ATTR_NAME.
// Titles and texts give 0.
unsigned long ht_getCurrentElementAttributes(const HT_CONTEXT* context) {
  const HT_TAGDATA* e = Current(context);
  return e != nullptr && HasArray(e->tag_num) ? e->tag_value.attrib_data.attributes : 0;
}
