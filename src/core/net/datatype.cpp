// Typed serialisation: the standard functions every descriptor of the unit uses, the basic
// descriptors, the unit table and the conversions.
//
// Writing trusts the caller's record (it is the sender's own). Reading trusts only the
// descriptor: every value read is bounded by the bytes that remain, and every block sized by
// the bytes is checked and taken without waiting, so a peer can neither make the reader run
// past its input nor reach the fatal path of the pools.
#include "core/net/datatype.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/service/h_memory.h"
#include "core/service/log_me.h"

namespace {

// Nesting of values being read on this thread: a descriptor that points back to itself
// (a list of records) must not let a body nest deeper than the stack allows.
constexpr int MAX_READ_DEPTH = 128;
// Converts records to and from a packed little-endian form by following the G_DATA_TYPE descriptor
// of each record. The public functions check descriptor and arguments, then hand over to one
// switch per job: s_nLength, s_nWrite, s_nRead or s_vRelease. These reach members through the
// function pointers in the members' descriptors, so the public functions are entered again at each
// nesting level and a type can bring its own functions. The results are byte counts, or negative
// codes on failure. The counters of remaining and processed bytes are shared by pointer across the
// levels, and this per-thread counter limits how deep reading goes.
thread_local int s_nReadDepth = 0;

// Counts one level for as long as a deserializer call is on the stack. The destructor takes it
// back on every return path, so an error deep inside cannot leave the count raised for the
// thread's next read. Copying is deleted because the copy's destructor would lower the count a
// second time.
class ReadDepth {
 public:
  ReadDepth() { s_nReadDepth++; }
  ~ReadDepth() { s_nReadDepth--; }
  ReadDepth(const ReadDepth&) = delete;
  ReadDepth& operator=(const ReadDepth&) = delete;
  // The count already includes the current call, so levels 1 to 128 pass and the 129th is refused.
  bool tooDeep() const { return s_nReadDepth > MAX_READ_DEPTH; }
};

// Formats 19-23 need a member list (the array and pointer formats at least one entry),
// formats 1-18 must have none; formats 0 and 24 are not the standard functions' business.
int s_nCheck(const G_DATA_TYPE* pDataType) {
  if (pDataType == nullptr) return DATATYPE_UNSUPPORTED;
  int format = pDataType->eDataFormat;
  if (format <= G_DF_UNDEFINED || format >= G_DF_CUSTOM) return DATATYPE_UNSUPPORTED;
  bool list = pDataType->DataTypes != nullptr;
  // A record may have an empty list, so it is tested for a list alone. Arrays and pointers need a
  // first entry as well, because s_element reads DataTypes[0] without a test.
  bool first = list && pDataType->DataTypes[0] != nullptr;
  if (format >= G_DF_FIXED_ARRAY && format <= G_DF_POINTER_TO_TYPE) return first ? 0 : DATATYPE_UNSUPPORTED;
  if (format == G_DF_STRUCT) return list ? 0 : DATATYPE_UNSUPPORTED;
  return first ? DATATYPE_UNSUPPORTED : 0;
}

// Relies on s_nCheck having accepted the descriptor, which guarantees the first entry for the
// array and pointer formats.
const G_DATA_TYPE* s_element(const G_DATA_TYPE* pDataType) { return pDataType->DataTypes[0]; }

bool s_bAligned(const void* pv, int alignment) {
  // An alignment of 0 or 1 passes at once, which also keeps the remainder from dividing by zero.
  // Otherwise the address must be a multiple: 0x1006 passes for 2 but not for 4.
  return alignment <= 1 || reinterpret_cast<uintptr_t>(pv) % static_cast<uintptr_t>(alignment) == 0;
}

int s_nAlignmentOf(const G_DATA_TYPE* pMember, ALIGN_TYPE eAlignType) {
  // A member without an alignment function is an error and not taken as 1, since a wrong value
  // would shift the offsets of all later members.
  if (pMember == nullptr || pMember->pfAlignment == nullptr) return DATATYPE_UNSUPPORTED;
  return pMember->pfAlignment(eAlignType, pMember);
}

U8* s_at(void* base, size_t offset) { return static_cast<U8*>(base) + offset; }

// The members of a record with their offsets: each offset is rounded up to the member's
// record alignment and advanced by its size. visit(member, offset, last) returns a byte
// count or a negative code, which ends the walk.
template <typename VISIT>
int s_nWalkRecord(const G_DATA_TYPE* pDataType, VISIT visit) {
  // offset counts bytes in memory and total counts packed bytes; they drift apart because padding
  // is not packed.
  size_t offset = 0;
  S64 total = 0;
  for (const G_DATA_TYPE* const* member = pDataType->DataTypes; *member != nullptr; member++) {
    int alignment = s_nAlignmentOf(*member, ALIGN_STRUCT);
    if (alignment < 0) return alignment;
    // After a single U8 the offset is 1, and a member aligned to 4 moves to (1 + 3) / 4 * 4 = 4.
    if (alignment > 1) offset = (offset + alignment - 1) / alignment * alignment;
    bool last = member[1] == nullptr;
    int size = (*member)->nSizeofType;
    // A member must lie inside the record; only a string, the last member, may run past it.
    if ((*member)->eDataFormat == G_DF_STRING) {
      // The characters start at the offset itself, so the offset may equal the record's size but
      // not exceed it. The string's own nSizeofType is not held against the record.
      if (!last || offset > static_cast<size_t>(std::max(pDataType->nSizeofType, 0))) return DATATYPE_UNSUPPORTED;
    } else if (size < 0 || offset + size > static_cast<size_t>(std::max(pDataType->nSizeofType, 0))) {
      return DATATYPE_UNSUPPORTED;
    }
    // A negative code ends the walk at once: later members are not visited, and those already
    // handled stay as they are.
    int rc = visit(*member, offset, last);
    if (rc < 0) return rc;
    total += rc;
    // Tested after each member, so the sum can be narrowed to int at the end without loss.
    if (total > INT_MAX) return DATATYPE_TOO_SHORT;
    offset += std::max(size, 0);
  }
  return static_cast<int>(total);
}

// ---- little-endian packing ----

void s_vPutLE(U8* out, U64 value, int bytes) {
  // Shifting the value instead of copying its memory gives the same bytes on any host: 0x1234 in 2
  // bytes becomes 34 12. Bits above the width are dropped.
  for (int i = 0; i < bytes; i++) out[i] = static_cast<U8>(value >> (8 * i));
}

U64 s_getLE(const U8* in, int bytes) {
  U64 value = 0;
  // The cast must come before the shift: a U8 is promoted to int, and the shift by 56 for the
  // eighth byte would exceed its width.
  for (int i = 0; i < bytes; i++) value |= static_cast<U64>(in[i]) << (8 * i);
  return value;
}

// The in-memory integer of 1, 2, 4 or 8 bytes at pv (whatever type lives there: floats are
// copied as their bits).
U64 s_loadInt(const void* pv, int bytes) {
  // The result is widened with zeros, so a signed -1 of 2 bytes loads as 0xFFFF. The sign is not
  // lost, because only that many low bytes are packed afterwards. The float 1.0f loads as
  // 0x3F800000.
  switch (bytes) {
    case 1: { U8 v; memcpy(&v, pv, 1); return v; }
    case 2: { U16 v; memcpy(&v, pv, 2); return v; }
    case 4: { U32 v; memcpy(&v, pv, 4); return v; }
    default: { U64 v; memcpy(&v, pv, 8); return v; }
  }
}

// The inverse of s_loadInt. Narrowing keeps the low bytes, so 0xFFFF stored into a signed 2-byte
// value is -1 again.
void s_vStoreInt(void* pv, U64 value, int bytes) {
  switch (bytes) {
    case 1: { U8 v = static_cast<U8>(value); memcpy(pv, &v, 1); break; }
    case 2: { U16 v = static_cast<U16>(value); memcpy(pv, &v, 2); break; }
    case 4: { U32 v = static_cast<U32>(value); memcpy(pv, &v, 4); break; }
    default: memcpy(pv, &value, 8); break;
  }
}

// Tells the sizes that can be packed as one integer from those that have to be copied byte by
// byte.
bool s_bIntSize(int bytes) { return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8; }

// Width of the fixed-width formats in memory and packed; 0 for the others.
int s_nFixedWidth(G_DATA_FORMAT format) {
  // Zero doubles as "not a fixed width", so callers can fetch and test the width in one condition
  // before their own switch.
  switch (format) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
      return 8;
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
      return 4;
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
      return 2;
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
      return 1;
    default:
      return 0;
  }
}

// Counts the words before the terminator without a limit, so the text must end in a 0 word. It
// serves records of the caller only; text from the input is measured by wideWords, which stops at
// the end of the input.
size_t s_wideLength(const U32* text) {
  size_t n = 0;
  while (text[n] != 0) n++;
  return n;
}

// A zero-filled block for bytes that came from outside: never waits and never takes the
// fatal path of an oversized request.
void* s_pvZeroedBlock(U64 bytes) {
  // Tested in 64 bits before the size is narrowed to U32: a count times an element size above 4
  // GiB would otherwise wrap to a small request.
  if (bytes > H_MEMORY_MAX_BLOCK) return nullptr;
  void* block = H_MEMORY_pvMallocNoWait(static_cast<U32>(bytes));
  // The zeros are needed for failed reads: pointers not reached yet are null, so a half-filled
  // record can still be released.
  if (block != nullptr) memset(block, 0, static_cast<size_t>(bytes));
  return block;
}

// ---- writing ----

struct Writer {
  // The room is not tested while writing. The serializer compares the length with the remaining
  // bytes before it creates the Writer.
  U8* cursor;
  // This counter and the next belong to the outermost caller and are shared by all nested calls;
  // one falls as the other grows.
  int* pnRemaining;
  int* pnSize;

  void put(U64 value, int bytes) {
    s_vPutLE(cursor, value, bytes);
    advance(bytes);
  }
  void copy(const void* from, size_t bytes) {
    // An empty buffer may come with a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (bytes > 0) memcpy(cursor, from, bytes);
    advance(static_cast<int>(bytes));
  }
  void advance(int bytes) {
    cursor += bytes;
    *pnRemaining -= bytes;
    *pnSize += bytes;
  }
  // A member or element through its own descriptor; the counters are its business.
  int member(void* pv, const G_DATA_TYPE* pMember) {
    if (pMember->pfSerialize == nullptr) return DATATYPE_UNSUPPORTED;
    // A non-null output address makes the standard serializer write in place instead of allocating
    // a block for the member.
    void* out = cursor;
    int written = pMember->pfSerialize(pv, &out, pnRemaining, pnSize, pMember);
    // Only the cursor moves here, because the nested call has already moved the shared counters.
    // Calling advance() would count the bytes twice.
    if (written >= 0) cursor += written;
    return written;
  }
};

int s_nWrite(void* pv, Writer& w, const G_DATA_TYPE* pDataType) {
  G_DATA_FORMAT format = pDataType->eDataFormat;
  if (int width = s_nFixedWidth(format)) {
    w.put(s_loadInt(pv, width), width);
    return width;
  }
  switch (format) {
    case G_DF_ENUM: {
      int size = pDataType->nSizeofType;
      // An enum of 1, 2, 4 or 8 bytes is packed as a little-endian integer. Any other size, such
      // as 3, is copied in the order it has in memory.
      if (s_bIntSize(size)) {
        w.put(s_loadInt(pv, size), size);
      } else {
        w.copy(pv, size);
      }
      return size;
    }
    case G_DF_VOID_POINTER:
      // The pointer's low 32 bits: the wire keeps the unit's 4-byte pointers.
      w.put(static_cast<U32>(reinterpret_cast<uintptr_t>(*static_cast<void**>(pv))), 4);
      return 4;
    case G_DF_STRING: {
      // The terminator is packed too, since the reader finds the end by it: "abc" takes 4 bytes.
      size_t bytes = strlen(static_cast<const char*>(pv)) + 1;
      w.copy(pv, bytes);
      return static_cast<int>(bytes);
    }
    case G_DF_WSTRING: {
      const U32* text = static_cast<const U32*>(pv);
      // Each character is a 4-byte word and the 0 word is included, so a text of two characters
      // takes 12 bytes.
      size_t count = s_wideLength(text) + 1;
      for (size_t i = 0; i < count; i++) w.put(text[i], 4);
      return static_cast<int>(count * 4);
    }
    case G_DF_BUFFER: {
      auto* buffer = static_cast<C_BUFFER*>(pv);
      // The size goes in front of the data: 5 bytes of data take 9 bytes in all.
      w.put(static_cast<U32>(buffer->nSize), 4);
      w.copy(buffer->pData, buffer->nSize);
      return buffer->nSize + 4;
    }
    case G_DF_OPAQUE:
      w.copy(pv, pDataType->nSizeofType);
      return pDataType->nSizeofType;
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      // No count is packed, as the reader derives the same one from its descriptor: 12 bytes of
      // 4-byte elements give 3. The serializer asks for the length first, and s_nLength refuses an
      // element size below 1, so the division has a valid divisor.
      int count = pDataType->nSizeofType / element->nSizeofType;
      int total = 0;
      for (int i = 0; i < count; i++) {
        int n = w.member(s_at(pv, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
      }
      return total;
    }
    case G_DF_DYNAMIC_ARRAY: {
      auto* array = static_cast<C_DYNAMIC_ARRAY*>(pv);
      const G_DATA_TYPE* element = s_element(pDataType);
      // Two U16 elements take 4 + 2 * 2 = 8 bytes. A count below 1 is packed as it is and no
      // elements follow.
      w.put(static_cast<U32>(array->nElements), 4);
      int total = 4;
      for (int i = 0; i < array->nElements; i++) {
        int n = w.member(s_at(array->pElements, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
      }
      return total;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void** entries = *static_cast<void***>(pv);
      const G_DATA_TYPE* element = s_element(pDataType);
      U32 count = 0;
      while (entries != nullptr && entries[count] != nullptr) count++;
      // The count replaces the closing null, which is not packed. Two pointers to U32 values take
      // 4 + 2 * (4 + 4) = 20 bytes, since each entry brings its own marker.
      w.put(count, 4);
      int total = 4;
      for (U32 i = 0; i < count; i++) {
        // The element is itself a pointer type, so it is given the address of the slot and not the
        // pointer stored there.
        int n = w.member(&entries[i], element);
        if (n < 0) return n;
        total += n;
      }
      return total;
    }
    case G_DF_POINTER_TO_TYPE: {
      void* pointee = *static_cast<void**>(pv);
      if (pointee == nullptr) {
        // A zero word alone stands for null, so an absent value costs 4 bytes and the reader knows
        // that no value follows.
        w.put(0, 4);
        return 4;
      }
      w.put(DATATYPE_POINTER_MARKER, 4);
      int n = w.member(pointee, s_element(pDataType));
      return n < 0 ? n : n + 4;
    }
    case G_DF_STRUCT: {
      // The version goes first so that the reader can choose the layout before it reads a member.
      // A record of a U8 and a U32 packs to 4 + 1 + 4 = 9 bytes, against 8 in memory.
      w.put(static_cast<U32>(pDataType->nVersion), 4);
      int n = s_nWalkRecord(pDataType, [&](const G_DATA_TYPE* member, size_t offset, bool) {
        return w.member(s_at(pv, offset), member);
      });
      return n < 0 ? n : n + 4;
    }
    default:
      return DATATYPE_UNSUPPORTED;
  }
}

// ---- reading ----

struct Reader {
  const U8* cursor;
  int* pnRemaining;
  int* pnSize;

  // A negative count is treated as empty input, so it never reaches the comparisons or the cast to
  // size_t for memchr.
  int remaining() const { return std::max(*pnRemaining, 0); }
  bool has(S64 bytes) const { return bytes <= remaining(); }
  // Does not test the bounds itself. Callers use has() first or have already found the length by
  // scanning the input.
  U64 get(int bytes) {
    U64 value = s_getLE(cursor, bytes);
    advance(bytes);
    return value;
  }
  void take(void* to, size_t bytes) {
    if (bytes > 0) memcpy(to, cursor, bytes);
    advance(static_cast<int>(bytes));
  }
  void advance(int bytes) {
    cursor += bytes;
    *pnRemaining -= bytes;
    *pnSize += bytes;
  }
  // A member or element read in place through its own descriptor.
  int member(void* pv, const G_DATA_TYPE* pMember) {
    if (pMember->pfDeserialize == nullptr) return DATATYPE_UNSUPPORTED;
    // The address passed on is not null, so the standard deserializer fills this storage instead
    // of allocating a block of its own.
    void* value = pv;
    int consumed = pMember->pfDeserialize(&value, const_cast<U8*>(cursor), pnRemaining, pnSize, pMember);
    if (consumed >= 0) cursor += consumed;
    return consumed;
  }
  // A value the member's deserializer allocates itself (a pointee); *ppv holds whatever it
  // allocated, even on failure.
  int fresh(void** ppv, const G_DATA_TYPE* pMember) {
    if (pMember->pfDeserialize == nullptr) return DATATYPE_UNSUPPORTED;
    int consumed = pMember->pfDeserialize(ppv, const_cast<U8*>(cursor), pnRemaining, pnSize, pMember);
    if (consumed >= 0) cursor += consumed;
    return consumed;
  }
  // Bytes of a text up to and including its NUL; -1 when no NUL lies within the input.
  S64 textBytes() const {
    if (remaining() == 0) return -1;
    // The search covers the remaining bytes only, so a text without a NUL ends it at the end of
    // the input.
    const void* nul = memchr(cursor, 0, static_cast<size_t>(remaining()));
    return nul == nullptr ? -1 : static_cast<const U8*>(nul) - cursor + 1;
  }
  // Words of a wide text up to and including its 0 word; -1 when it does not end in the input.
  S64 wideWords() const {
    // Whole words only: with 11 bytes left, two words are examined. They are built from single
    // bytes because the cursor need not be aligned.
    S64 words = remaining() / 4;
    for (S64 i = 0; i < words; i++) {
      if (s_getLE(cursor + 4 * i, 4) == 0) return i + 1;
    }
    return -1;
  }
};

// Reading a record: the block it lies in may be grown for an inline string when the reader
// allocated it (ppvBlock then names the block, and pv is its start).
struct ReadPlace {
  void** ppvBlock;   // the block handed back to the caller, or NULL for storage of the caller
  int nCapacity;     // bytes available at the value (texts may not run past them)
};

int s_nRead(void* pv, Reader& r, const G_DATA_TYPE* pDataType, ReadPlace place);

int s_nReadWide(void* pv, Reader& r, int capacity) {
  S64 words = r.wideWords();
  // Decided before anything is stored, so a text that is too long leaves the target unchanged. In
  // place, DT_WSTRING's size of 8 holds one character and the terminator; two characters would
  // need 12.
  if (words < 0 || words * 4 > capacity) return DATATYPE_TOO_SHORT;
  U32* text = static_cast<U32*>(pv);
  for (S64 i = 0; i < words; i++) text[i] = static_cast<U32>(r.get(4));
  return static_cast<int>(words * 4);
}

int s_nReadRecordMembers(void* pv, Reader& r, const G_DATA_TYPE* pDataType, ReadPlace place) {
  return s_nWalkRecord(pDataType, [&](const G_DATA_TYPE* member, size_t offset, bool) -> int {
    // Standard strings are handled here because only this function knows the enclosing block and
    // can replace it. Other members, and strings with a deserializer of their own, are read in
    // place.
    if (member->eDataFormat != G_DF_STRING || member->pfDeserialize != DATATYPE_nStandardDeserializer) {
      return r.member(s_at(pv, offset), member);
    }
    // An inline string, the record's last member: a record block the reader allocated grows
    // to hold it; storage of the caller must already have room.
    S64 bytes = r.textBytes();
    if (bytes < 0) return DATATYPE_TOO_SHORT;
    // In a record of 8 bytes with its string at offset 4, a text of 9 bytes needs 13, so a block
    // of 13 bytes takes the place of the one of 8.
    U64 needed = offset + static_cast<U64>(bytes);
    if (needed > static_cast<U64>(std::max(place.nCapacity, 0))) {
      if (place.ppvBlock == nullptr) return DATATYPE_TOO_SHORT;
      void* grown = s_pvZeroedBlock(needed);
      if (grown == nullptr) return DATATYPE_NO_MEMORY;
      // Carries over the members already read together with the pointers they hold. Only the old
      // block itself is freed afterwards, not what those pointers refer to.
      memcpy(grown, pv, static_cast<size_t>(std::max(place.nCapacity, 0)));
      H_MEMORY_vFree(pv);
      *place.ppvBlock = grown;
      // pv and place are captured by reference, so the copy below goes into the new block. The
      // caller learns the new address through ppvBlock.
      pv = grown;
      place.nCapacity = static_cast<int>(needed);
    }
    r.take(s_at(pv, offset), static_cast<size_t>(bytes));
    return static_cast<int>(bytes);
  });
}

int s_nReadRecord(void* pv, Reader& r, const G_DATA_TYPE* pDataType, ReadPlace place) {
  if (!r.has(4)) return DATATYPE_TOO_SHORT;
  int version = static_cast<int>(r.get(4));
  // With the current version the members are read straight into the target; the 4 added to the
  // result are the version word.
  if (version == pDataType->nVersion) {
    int n = s_nReadRecordMembers(pv, r, pDataType, place);
    return n < 0 ? n : n + 4;
  }
  const G_DATA_TYPE* older = pDataType->pPreviousVersionType;
  while (older != nullptr && older->nVersion != version) older = older->pPreviousVersionType;
  // A version found nowhere in the chain, including one newer than this descriptor knows, is
  // refused here. The older descriptor is checked in full because it did not pass through a public
  // function.
  if (older == nullptr || older->pfVersionConvert == nullptr || s_nCheck(older) != 0 ||
      older->eDataFormat != G_DF_STRUCT || older->nSizeofType < 0) {
    return DATATYPE_VERSION_UNKNOWN;
  }
  // Read into a record of the older layout, let the older descriptor fill the current one,
  // then release the older record (the conversion clears what it took over).
  void* old = s_pvZeroedBlock(static_cast<U64>(older->nSizeofType));
  if (old == nullptr) return DATATYPE_NO_MEMORY;
  // Reading may replace the block by a larger one for an inline string, so the address of old is
  // passed and old follows the change.
  ReadPlace oldPlace = {&old, older->nSizeofType};
  int n = s_nReadRecordMembers(old, r, older, oldPlace);
  if (n >= 0) {
    // Runs only on an older record that was read completely. Its error replaces the byte count,
    // and the older record is released in either case.
    int converted = older->pfVersionConvert(pv, old, pDataType, older);
    if (converted < 0) n = converted;
  }
  DATATYPE_nStandardDeallocator(old, TRUE, older);
  // The count is that of the older layout, since those are the bytes taken from the input.
  return n < 0 ? n : n + 4;
}

int s_nRead(void* pv, Reader& r, const G_DATA_TYPE* pDataType, ReadPlace place) {
  G_DATA_FORMAT format = pDataType->eDataFormat;
  if (int width = s_nFixedWidth(format)) {
    if (!r.has(width)) return DATATYPE_TOO_SHORT;
    // The room is tested before get(), so a value cut off by the end of the input leaves both the
    // target and the counters alone.
    s_vStoreInt(pv, r.get(width), width);
    return width;
  }
  switch (format) {
    case G_DF_ENUM:
    case G_DF_OPAQUE: {
      int size = pDataType->nSizeofType;
      if (size < 0) return DATATYPE_UNSUPPORTED;
      if (!r.has(size)) return DATATYPE_TOO_SHORT;
      if (format == G_DF_ENUM && s_bIntSize(size)) {
        s_vStoreInt(pv, r.get(size), size);
      } else {
        r.take(pv, size);
      }
      return size;
    }
    case G_DF_VOID_POINTER:
      if (!r.has(4)) return DATATYPE_TOO_SHORT;
      *static_cast<void**>(pv) = reinterpret_cast<void*>(static_cast<uintptr_t>(r.get(4)));
      return 4;
    case G_DF_STRING: {
      S64 bytes = r.textBytes();
      // In place, the text must fit the descriptor's size. For a text block allocated by the
      // deserializer the capacity is the text's own length.
      if (bytes < 0 || bytes > place.nCapacity) return DATATYPE_TOO_SHORT;
      r.take(pv, static_cast<size_t>(bytes));
      return static_cast<int>(bytes);
    }
    case G_DF_WSTRING:
      return s_nReadWide(pv, r, place.nCapacity);
    case G_DF_BUFFER: {
      auto* buffer = static_cast<C_BUFFER*>(pv);
      // Cleared before the first test, so a record whose reading stops here holds no stale pointer
      // when it is released.
      buffer->nSize = 0;
      buffer->pData = nullptr;
      if (!r.has(4)) return DATATYPE_TOO_SHORT;
      S32 size = static_cast<S32>(r.get(4));
      // A word of 0x80000000 or more turns negative as S32. It has to be refused separately,
      // because has() would accept a negative size.
      if (size < 0 || !r.has(size)) return DATATYPE_TOO_SHORT;
      if (size > 0) {
        void* data = s_pvZeroedBlock(static_cast<U64>(size));
        if (data == nullptr) return DATATYPE_NO_MEMORY;
        r.take(data, static_cast<size_t>(size));
        // Attached only after the bytes are in place; an empty buffer keeps its null pointer and
        // takes no block.
        buffer->pData = data;
        buffer->nSize = size;
      }
      return size + 4;
    }
    case G_DF_EXCLUDED:
      // Nothing is packed for this member, so its storage is zeroed and earlier content cannot
      // pass for received data.
      if (pDataType->nSizeofType > 0) memset(pv, 0, static_cast<size_t>(pDataType->nSizeofType));
      return 0;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      // An element size of 0 would make the division below fail.
      if (element->nSizeofType < 1 || pDataType->nSizeofType < 0) return DATATYPE_UNSUPPORTED;
      int count = pDataType->nSizeofType / element->nSizeofType;
      S64 total = 0;
      for (int i = 0; i < count; i++) {
        int n = r.member(s_at(pv, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
      }
      return static_cast<int>(total);
    }
    case G_DF_DYNAMIC_ARRAY: {
      auto* array = static_cast<C_DYNAMIC_ARRAY*>(pv);
      array->nElements = 0;
      array->pElements = nullptr;
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->nSizeofType < 1) return DATATYPE_UNSUPPORTED;
      if (!r.has(4)) return DATATYPE_TOO_SHORT;
      S32 count = static_cast<S32>(r.get(4));
      // Zero and negative counts are kept as received and no block is taken, which mirrors what
      // s_nWrite packs for them.
      if (count < 1) {
        array->nElements = count;
        return 4;
      }
      // Every element takes at least its smallest packed length: a count the remaining bytes
      // cannot hold is refused before anything is allocated.
      int least = DATATYPE_nMinimumSerializedLength(element);
      if (least < 0) return least;
      // With 10 bytes left and elements of at least 4 bytes, a count of 3 is refused because 10 /
      // 4 is 2. Dividing avoids a product that could overflow. A smallest length of 0 skips this
      // test, and the block limit then bounds the count.
      if (least > 0 && count > r.remaining() / least) return DATATYPE_TOO_SHORT;
      void* elements = s_pvZeroedBlock(static_cast<U64>(count) * static_cast<U64>(element->nSizeofType));
      if (elements == nullptr) return DATATYPE_NO_MEMORY;
      // Attached with the full count before the elements are read. After a failure the release
      // walks all of them, and those not reached are still zero.
      array->pElements = elements;
      array->nElements = count;
      S64 total = 4;
      for (S32 i = 0; i < count; i++) {
        int n = r.member(s_at(elements, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
      }
      return static_cast<int>(total);
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void*** slot = static_cast<void***>(pv);
      *slot = nullptr;
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->eDataFormat != G_DF_POINTER_TO_TYPE) return DATATYPE_UNSUPPORTED;
      if (!r.has(4)) return DATATYPE_TOO_SHORT;
      S32 count = static_cast<S32>(r.get(4));
      if (count < 1) return 4;
      // Each entry starts with a 4-byte marker of its own, so more entries than a quarter of the
      // remaining bytes cannot be there.
      if (count > r.remaining() / 4) return DATATYPE_TOO_SHORT;
      // One entry more than counted: the zero fill supplies the terminator and also keeps a
      // half-filled array terminated.
      auto** entries = static_cast<void**>(s_pvZeroedBlock((static_cast<U64>(count) + 1) * sizeof(void*)));
      if (entries == nullptr) return DATATYPE_NO_MEMORY;
      *slot = entries;
      S64 total = 4;
      for (S32 i = 0; i < count; i++) {
        int n = r.member(&entries[i], element);
        if (n < 0) return n;
        // A NULL inside the counted entries would end the array early and hide the rest.
        if (entries[i] == nullptr) return DATATYPE_TOO_SHORT;
        total += n;
      }
      return static_cast<int>(total);
    }
    case G_DF_POINTER_TO_TYPE: {
      void** slot = static_cast<void**>(pv);
      *slot = nullptr;
      if (!r.has(4)) return DATATYPE_TOO_SHORT;
      // Any word other than 0 counts as present, not only DATATYPE_POINTER_MARKER.
      if (r.get(4) == 0) return 4;
      void* pointee = nullptr;
      // The null start value makes the standard deserializer allocate the pointee. It is stored in
      // the slot before the result is examined, so a partly read pointee stays reachable for
      // release.
      int n = r.fresh(&pointee, s_element(pDataType));
      *slot = pointee;
      return n < 0 ? n : n + 4;
    }
    case G_DF_STRUCT:
      return s_nReadRecord(pv, r, pDataType, place);
    default:
      return DATATYPE_UNSUPPORTED;
  }
}

// ---- releasing ----

void s_vRelease(void* pv, const G_DATA_TYPE* pDataType) {
  // Formats that own nothing outside their own storage end in the default case. Where something is
  // freed, the pointer is cleared as well, so releasing the same record again finds nothing left
  // to free.
  switch (pDataType->eDataFormat) {
    case G_DF_BUFFER: {
      auto* buffer = static_cast<C_BUFFER*>(pv);
      H_MEMORY_vFree(buffer->pData);
      buffer->pData = nullptr;
      buffer->nSize = 0;
      break;
    }
    case G_DF_POINTER_TO_TYPE: {
      void** slot = static_cast<void**>(pv);
      const G_DATA_TYPE* element = s_element(pDataType);
      // TRUE because the pointee has a block of its own, which has to go along with its contents.
      if (*slot != nullptr && element->pfDeallocate != nullptr) element->pfDeallocate(*slot, TRUE, element);
      *slot = nullptr;
      break;
    }
    case G_DF_DYNAMIC_ARRAY: {
      auto* array = static_cast<C_DYNAMIC_ARRAY*>(pv);
      const G_DATA_TYPE* element = s_element(pDataType);
      if (array->pElements != nullptr) {
        for (int i = 0; i < array->nElements && element->pfDeallocate != nullptr; i++) {
          // FALSE because the elements lie inside the array's block, which is freed once after the
          // loop.
          element->pfDeallocate(s_at(array->pElements, static_cast<size_t>(i) * element->nSizeofType), FALSE, element);
        }
        H_MEMORY_vFree(array->pElements);
      }
      array->pElements = nullptr;
      array->nElements = 0;
      break;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->nSizeofType < 1 || element->pfDeallocate == nullptr) break;
      int count = pDataType->nSizeofType / element->nSizeofType;
      for (int i = 0; i < count; i++) element->pfDeallocate(s_at(pv, static_cast<size_t>(i) * element->nSizeofType), FALSE, element);
      break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void*** slot = static_cast<void***>(pv);
      void** entries = *slot;
      const G_DATA_TYPE* element = s_element(pDataType);
      if (entries != nullptr) {
        size_t count = 0;
        while (entries[count] != nullptr) count++;
        for (size_t i = 0; i < count && element->pfDeallocate != nullptr; i++) element->pfDeallocate(&entries[i], FALSE, element);
        H_MEMORY_vFree(entries);
      }
      *slot = nullptr;
      break;
    }
    case G_DF_STRUCT:
      // Uses the same walk as reading and writing, so the offsets agree. Returning 0 keeps the
      // walk going and the sum at zero.
      s_nWalkRecord(pDataType, [&](const G_DATA_TYPE* member, size_t offset, bool) -> int {
        if (member->pfDeallocate != nullptr) member->pfDeallocate(s_at(pv, offset), FALSE, member);
        return 0;
      });
      break;
    default:
      break;
  }
}

// ---- lengths ----

int s_nLength(void* pv, const G_DATA_TYPE* pDataType) {
  G_DATA_FORMAT format = pDataType->eDataFormat;
  // Answered from the format alone, without looking at the value.
  if (int width = s_nFixedWidth(format)) return width;
  auto member = [](void* value, const G_DATA_TYPE* m) {
    // Asks the member's own length function, so that the sum matches what its own serializer
    // writes. The serializer reports a difference as DATATYPE_LENGTH_MISMATCH.
    return m->pfLength != nullptr ? m->pfLength(value, m) : DATATYPE_UNSUPPORTED;
  };
  S64 total = 0;
  switch (format) {
    case G_DF_ENUM:
    case G_DF_OPAQUE:
      return pDataType->nSizeofType < 0 ? DATATYPE_UNSUPPORTED : pDataType->nSizeofType;
    case G_DF_VOID_POINTER:
      return 4;
    case G_DF_STRING:
      total = static_cast<S64>(strlen(static_cast<const char*>(pv))) + 1;
      break;
    case G_DF_WSTRING:
      total = (static_cast<S64>(s_wideLength(static_cast<const U32*>(pv))) + 1) * 4;
      break;
    case G_DF_BUFFER: {
      auto* buffer = static_cast<C_BUFFER*>(pv);
      // The writer copies nSize bytes without a further test, so a negative size or missing data
      // has to be caught here.
      if (buffer->nSize < 0 || (buffer->nSize > 0 && buffer->pData == nullptr)) return DATATYPE_UNSUPPORTED;
      total = static_cast<S64>(buffer->nSize) + 4;
      break;
    }
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->nSizeofType < 1 || pDataType->nSizeofType < 0) return DATATYPE_UNSUPPORTED;
      int count = pDataType->nSizeofType / element->nSizeofType;
      for (int i = 0; i < count; i++) {
        int n = member(s_at(pv, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
      }
      break;
    }
    case G_DF_DYNAMIC_ARRAY: {
      auto* array = static_cast<C_DYNAMIC_ARRAY*>(pv);
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->nSizeofType < 1) return DATATYPE_UNSUPPORTED;
      if (array->nElements > 0 && array->pElements == nullptr) return DATATYPE_UNSUPPORTED;
      total = 4;
      for (int i = 0; i < array->nElements; i++) {
        int n = member(s_at(array->pElements, static_cast<size_t>(i) * element->nSizeofType), element);
        if (n < 0) return n;
        total += n;
        // The total is at most INT_MAX before each step and grows by at most INT_MAX, so the S64
        // cannot overflow before this test.
        if (total > INT_MAX) return DATATYPE_TOO_SHORT;
      }
      break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      // The loop hands each slot to the element descriptor as the address of a pointer, which only
      // a pointer type can interpret.
      if (element->eDataFormat != G_DF_POINTER_TO_TYPE) return DATATYPE_UNSUPPORTED;
      void** entries = *static_cast<void***>(pv);
      total = 4;
      for (size_t i = 0; entries != nullptr && entries[i] != nullptr; i++) {
        int n = member(&entries[i], element);
        if (n < 0) return n;
        total += n;
        if (total > INT_MAX) return DATATYPE_TOO_SHORT;
      }
      break;
    }
    case G_DF_POINTER_TO_TYPE: {
      void* pointee = *static_cast<void**>(pv);
      if (pointee == nullptr) return 4;
      int n = member(pointee, s_element(pDataType));
      if (n < 0) return n;
      total = static_cast<S64>(n) + 4;
      break;
    }
    case G_DF_STRUCT: {
      int n = s_nWalkRecord(pDataType, [&](const G_DATA_TYPE* m, size_t offset, bool) { return member(s_at(pv, offset), m); });
      if (n < 0) return n;
      total = static_cast<S64>(n) + 4;
      break;
    }
    default:
      return DATATYPE_UNSUPPORTED;
  }
  return total > INT_MAX ? DATATYPE_TOO_SHORT : static_cast<int>(total);
}

// ---- units ----

const G_DATA_DIMENSION s_DataDimensionTable[G_DATA_UNIT_COUNT] = {
    G_DD_SCALAR,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_SPEED, G_DD_SPEED, G_DD_SPEED, G_DD_SPEED,
    G_DD_TIME, G_DD_TIME, G_DD_TIME, G_DD_TIME,
    G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE,
    G_DD_VOLUME, G_DD_VOLUME, G_DD_VOLUME, G_DD_VOLUME,
    G_DD_POTENTIAL,
    G_DD_CURRENT, G_DD_CURRENT,
    G_DD_TEMPERATURE, G_DD_TEMPERATURE,
    G_DD_HEADING,
    G_DD_RATEOFTURN,
    G_DD_LATITUDE,
    G_DD_LONGITUDE,
};

// Factor and offset to the dimension's base unit: single-precision constants widened to double.
constexpr DATA_UNIT_CONVERSION_INFO s_unit(float ratio, float offset) {
  // Widening keeps the float's rounding: 0.3048f becomes a double close to 0.3048, not the nearest
  // one.
  return DATA_UNIT_CONVERSION_INFO{static_cast<double>(ratio), static_cast<double>(offset)};
}

// Indexed by unit like s_DataDimensionTable, so both tables must keep the order of the
// enumeration. The base value is value * ratio + offset: 2 nautical miles are 3704 m, and 212 degF
// are 212 * 0.5555556 - 17.777779, about 100 degC. A ratio must not be 0, because converting to
// the unit divides by it.
const DATA_UNIT_CONVERSION_INFO s_DataConversionTable[G_DATA_UNIT_COUNT] = {
    s_unit(1.0f, 0.0f),                                                           // none
    s_unit(1.0f, 0.0f),        s_unit(1609.347f, 0.0f),   s_unit(1852.0f, 0.0f),  // m, statute mile, nautical mile
    s_unit(1000.0f, 0.0f),     s_unit(0.0254f, 0.0f),     s_unit(0.3048f, 0.0f),  // km, inch, foot
    s_unit(1.8288037f, 0.0f),                                                     // fathom
    s_unit(1.0f, 0.0f),        s_unit(0.5144456f, 0.0f),  s_unit(0.44704f, 0.0f), // m/s, knot, mph
    s_unit(0.2777778f, 0.0f),                                                     // km/h
    s_unit(1.0f, 0.0f),        s_unit(60.0f, 0.0f),       s_unit(3600.0f, 0.0f),  // s, min, h
    s_unit(86400.0f, 0.0f),                                                       // day
    s_unit(1.0f, 0.0f),        s_unit(1.0f, 0.0f),        s_unit(33.8639f, 0.0f), // hPa, mbar, inHg
    s_unit(1.33322f, 0.0f),                                                       // mmHg
    s_unit(1.0f, 0.0f),        s_unit(0.001f, 0.0f),      s_unit(0.0037854118f, 0.0f),  // m3, l, US gal
    s_unit(0.004546092f, 0.0f),                                                   // UK gal
    s_unit(1.0f, 0.0f),                                                           // V
    s_unit(1.0f, 0.0f),        s_unit(0.001f, 0.0f),                              // A, mA
    s_unit(1.0f, 0.0f),        s_unit(0.5555556f, -17.777779f),                   // degC, degF
    s_unit(1.0f, 0.0f),                                                           // degrees true
    s_unit(1.0f, 0.0f),                                                           // degrees per minute
    s_unit(1.0f, 0.0f),        s_unit(1.0f, 0.0f),                                // latitude, longitude
};

// Guards the index into both tables. G_DATA_UNIT_COUNT itself fails the test, which the descriptor
// conversions use to report a null descriptor.
bool s_bUnitValid(G_DATA_UNIT unit) { return unit >= 0 && unit < G_DATA_UNIT_COUNT; }

// Compatibility of descriptors that may refer to themselves through pointers: a pair already
// being compared further up is taken as compatible.
struct ComparePair {
  const G_DATA_TYPE* a;
  const G_DATA_TYPE* b;
};

// Compares structure only; names, units and version numbers play no part. stack holds the pairs on
// the path from the outermost call to this one, and depth is their number.
bool s_bCompatible(const G_DATA_TYPE* a, const G_DATA_TYPE* b, ComparePair* stack, int depth) {
  // Two null descriptors are equal but not compatible.
  if (a == b) return a != nullptr;
  if (a == nullptr || b == nullptr || a->eDataFormat != b->eDataFormat) return false;
  // Comes before the depth test, so a list that points back to itself is settled at its second
  // visit and does not run into the limit.
  for (int i = 0; i < depth; i++) {
    if (stack[i].a == a && stack[i].b == b) return true;
  }
  if (depth >= MAX_READ_DEPTH) return false;
  // The next sibling at this depth overwrites the entry, so the array holds the current path only
  // and needs one element per level.
  stack[depth] = {a, b};
  switch (a->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
    case G_DF_DOUBLE:
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_VOID_POINTER:
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
    case G_DF_STRING:
    case G_DF_WSTRING:
    case G_DF_BUFFER:
      return true;
    case G_DF_ENUM:
    case G_DF_OPAQUE:
    case G_DF_EXCLUDED:
      return a->nSizeofType == b->nSizeofType;
    case G_DF_FIXED_ARRAY:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      if (a->DataTypes == nullptr || b->DataTypes == nullptr) return false;
      return s_bCompatible(a->DataTypes[0], b->DataTypes[0], stack, depth + 1);
    case G_DF_STRUCT: {
      if (a->DataTypes == nullptr || b->DataTypes == nullptr) return false;
      size_t i = 0;
      for (; a->DataTypes[i] != nullptr && b->DataTypes[i] != nullptr; i++) {
        if (!s_bCompatible(a->DataTypes[i], b->DataTypes[i], stack, depth + 1)) return false;
      }
      // The loop stops at the shorter list. Both must have ended, so a record with one extra
      // member is not compatible.
      return a->DataTypes[i] == nullptr && b->DataTypes[i] == nullptr;
    }
    default:
      return false;  // undefined and custom formats: only the very same descriptor
  }
}

}  // namespace

// ---- the standard functions ----

int DATATYPE_nStandardAlignment(ALIGN_TYPE eAlignType, const G_DATA_TYPE* pDataType) {
  // s_nCheck returns 0 for a usable descriptor, so the condition is true only for an error code.
  if (int rc = s_nCheck(pDataType)) return rc;
  switch (pDataType->eDataFormat) {
    case G_DF_UNSIGNED64:
    case G_DF_SIGNED64:
      return alignof(U64);
    case G_DF_DOUBLE:
      return alignof(double);
    case G_DF_UNSIGNED32:
    case G_DF_SIGNED32:
    case G_DF_FLOAT:
    case G_DF_WSTRING:
      return 4;
    case G_DF_ENUM: {
      int size = pDataType->nSizeofType;
      if (size < 1) return DATATYPE_UNSUPPORTED;
      // A size that is no integer width, such as 3, is treated as plain bytes and may lie at any
      // address.
      return s_bIntSize(size) ? size : 1;
    }
    case G_DF_VOID_POINTER:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      return alignof(void*);
    case G_DF_BOOLEAN:
    case G_DF_UNSIGNED8:
    case G_DF_SIGNED8:
    case G_DF_STRING:
      return 1;
    case G_DF_UNSIGNED16:
    case G_DF_SIGNED16:
      return 2;
    case G_DF_BUFFER:
      return alignof(C_BUFFER);
    case G_DF_DYNAMIC_ARRAY:
      return alignof(C_DYNAMIC_ARRAY);
    case G_DF_OPAQUE:
    case G_DF_EXCLUDED:
      // A descriptor's 0 becomes 1 and 16 becomes 8, so the result can be used as a divisor.
      return std::clamp(pDataType->nAlignment, 1, 8);
    case G_DF_FIXED_ARRAY:
      // An array lies in memory like its first element, so its own size does not matter: twelve U8
      // values need alignment 1.
      return s_nAlignmentOf(s_element(pDataType), eAlignType);
    case G_DF_STRUCT: {
      // Starts at 1, so a record without members has a valid alignment. A U8 and a U32 give 4.
      int largest = 1;
      for (const G_DATA_TYPE* const* member = pDataType->DataTypes; *member != nullptr; member++) {
        int alignment = s_nAlignmentOf(*member, eAlignType);
        if (alignment < 0) return alignment;
        largest = std::max(largest, alignment);
      }
      return largest;
    }
    default:
      return DATATYPE_UNSUPPORTED;
  }
}

int DATATYPE_nStandardSerializedLength(void* pvStruct, const G_DATA_TYPE* pDataType) {
  if (int rc = s_nCheck(pDataType)) return rc;
  if (pvStruct == nullptr) return DATATYPE_UNSUPPORTED;
  return s_nLength(pvStruct, pDataType);
}

int DATATYPE_nStandardSerializer(void* pvStruct, void** ppvSerialized, int* pnRemaining, int* pnSize,
                                 const G_DATA_TYPE* pDataType) {
  if (int rc = s_nCheck(pDataType)) return rc;
  if (pvStruct == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr) {
    return DATATYPE_UNSUPPORTED;
  }
  // The value is accessed through typed pointers further down, so a misaligned address has to be
  // refused before the length is taken.
  int alignment = pDataType->pfAlignment(ALIGN_MEMORY, pDataType);
  if (alignment < 0) return alignment;
  if (!s_bAligned(pvStruct, alignment)) return DATATYPE_MISALIGNED;
  // The full length is known before the first byte is written, so lack of room is found while the
  // output is still untouched. Each nested serializer repeats this for its own part.
  int length = pDataType->pfLength(pvStruct, pDataType);
  if (length < 0) return length;
  bool allocated = false;
  if (*ppvSerialized == nullptr) {
    // An oversized request is turned down here, before it reaches the allocator.
    if (static_cast<U32>(length) > H_MEMORY_MAX_BLOCK) return DATATYPE_NO_MEMORY;
    *ppvSerialized = H_MEMORY_pvMalloc(static_cast<U32>(length));
    if (*ppvSerialized == nullptr) return DATATYPE_NO_MEMORY;
    // Remembers who owns the block. The counters are started afresh in this case, so the caller
    // need not set them.
    allocated = true;
    *pnRemaining = length;
    *pnSize = 0;
  }
  int written = DATATYPE_TOO_SHORT;
  if (*pnRemaining >= length) {
    Writer w = {static_cast<U8*>(*ppvSerialized), pnRemaining, pnSize};
    written = s_nWrite(pvStruct, w, pDataType);
    // Catches a type whose length function and serializer disagree, which would leave the reader
    // out of step with the bytes.
    if (written >= 0 && written != length) written = DATATYPE_LENGTH_MISMATCH;
  }
  // Only a block taken here is freed. With a buffer of the caller, bytes already written and
  // counters already moved stay as they are.
  if (written < 0 && allocated) {
    H_MEMORY_vFree(*ppvSerialized);
    *ppvSerialized = nullptr;
  }
  return written;
}

int DATATYPE_nStandardDeserializer(void** ppvStruct, void* pvSerialized, int* pnRemaining, int* pnSize,
                                   const G_DATA_TYPE* pDataType) {
  if (int rc = s_nCheck(pDataType)) return rc;
  if (ppvStruct == nullptr || pnRemaining == nullptr || pnSize == nullptr) return DATATYPE_UNSUPPORTED;
  // A null input is accepted when no bytes remain; a type that packs to nothing can still be read
  // then.
  if (pvSerialized == nullptr && *pnRemaining > 0) return DATATYPE_UNSUPPORTED;
  // Lives until this function returns, so each nested member, element or pointee adds one level.
  ReadDepth depth;
  if (depth.tooDeep()) return DATATYPE_TOO_SHORT;
  int alignment = pDataType->pfAlignment(ALIGN_MEMORY, pDataType);
  if (alignment < 0) return alignment;
  Reader r = {static_cast<const U8*>(pvSerialized), pnRemaining, pnSize};
  if (*ppvStruct != nullptr) {
    if (!s_bAligned(*ppvStruct, alignment)) return DATATYPE_MISALIGNED;
    // No block is named for storage of the caller, so an inline string that exceeds the
    // descriptor's size fails instead of moving the record.
    return s_nRead(*ppvStruct, r, pDataType, ReadPlace{nullptr, pDataType->nSizeofType});
  }
  // A text allocated here gets a block of its own length.
  if (pDataType->eDataFormat == G_DF_STRING || pDataType->eDataFormat == G_DF_WSTRING) {
    // Without a terminator the count is -1, or -4 for wide text, and the next test catches both.
    S64 bytes = pDataType->eDataFormat == G_DF_STRING ? r.textBytes() : r.wideWords() * 4;
    if (bytes < 0) return DATATYPE_TOO_SHORT;
    void* text = s_pvZeroedBlock(static_cast<U64>(bytes));
    if (text == nullptr) return DATATYPE_NO_MEMORY;
    *ppvStruct = text;
    return s_nRead(text, r, pDataType, ReadPlace{ppvStruct, static_cast<int>(bytes)});
  }
  if (pDataType->nSizeofType < 0) return DATATYPE_UNSUPPORTED;
  // The address is handed over before the reading starts and is not taken back on failure. After a
  // negative result the caller may find a partly filled block there and has to release it.
  void* block = s_pvZeroedBlock(static_cast<U64>(pDataType->nSizeofType));
  if (block == nullptr) return DATATYPE_NO_MEMORY;
  *ppvStruct = block;
  return s_nRead(block, r, pDataType, ReadPlace{ppvStruct, pDataType->nSizeofType});
}

int DATATYPE_nStandardDeallocator(void* pvStruct, BOOLEAN bTypeAllocated, const G_DATA_TYPE* pDataType) {
  // Comes before the descriptor check, so null counts as already released whatever the descriptor
  // is.
  if (pvStruct == nullptr) return 0;
  if (int rc = s_nCheck(pDataType)) return rc;
  int alignment = pDataType->pfAlignment(ALIGN_MEMORY, pDataType);
  if (alignment < 0) return alignment;
  if (!s_bAligned(pvStruct, alignment)) return DATATYPE_MISALIGNED;
  // The contents go first, because the pointers to them are stored in the block that the next line
  // may free. bTypeAllocated is FALSE for members and elements lying inside a larger block.
  s_vRelease(pvStruct, pDataType);
  if (bTypeAllocated) H_MEMORY_vFree(pvStruct);
  return 0;
}

// Has no XML form to write; it returns its code without touching the arguments, and the reader
// below does the same.
int DATATYPE_nStandardXmlWriter(void*, GXML_WRITER*, const char*, const G_DATA_TYPE*) { return DATATYPE_XML_WRITE; }

int DATATYPE_nStandardXmlReader(void**, GXML_READER*, const G_DATA_TYPE*) { return DATATYPE_XML_READ; }

// Gives a lower bound for any value of the type without seeing one, so that an array count can be
// tested before memory is taken. Pointers and counted arrays answer 4 without descending, which
// ends the recursion for records that point to themselves.
int DATATYPE_nMinimumSerializedLength(const G_DATA_TYPE* pDataType) {
  if (pDataType == nullptr) return DATATYPE_UNSUPPORTED;
  // Nothing is known about the packed form of a custom type, so it contributes no minimum.
  if (pDataType->eDataFormat == G_DF_CUSTOM) return 0;
  if (int rc = s_nCheck(pDataType)) return rc;
  if (int width = s_nFixedWidth(pDataType->eDataFormat)) return width;
  switch (pDataType->eDataFormat) {
    case G_DF_ENUM:
    case G_DF_OPAQUE:
      return std::max(pDataType->nSizeofType, 0);
    case G_DF_VOID_POINTER:
    case G_DF_WSTRING:
    case G_DF_BUFFER:
    case G_DF_DYNAMIC_ARRAY:
    case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      return 4;
    case G_DF_STRING:
      return 1;
    case G_DF_EXCLUDED:
      return 0;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* element = s_element(pDataType);
      if (element->nSizeofType < 1) return DATATYPE_UNSUPPORTED;
      int least = DATATYPE_nMinimumSerializedLength(element);
      if (least < 0) return least;
      S64 total = static_cast<S64>(pDataType->nSizeofType / element->nSizeofType) * least;
      // Capped at INT_MAX; such a minimum is large enough to refuse any count above 1.
      return static_cast<int>(std::min<S64>(total, INT_MAX));
    }
    case G_DF_STRUCT: {
      // Starts with the version word: a record of a U8, a U32 and a string needs at least 4 + 1 +
      // 4 + 1 = 10 bytes.
      S64 total = 4;
      for (const G_DATA_TYPE* const* member = pDataType->DataTypes; *member != nullptr; member++) {
        int least = DATATYPE_nMinimumSerializedLength(*member);
        if (least < 0) return least;
        total = std::min<S64>(total + least, INT_MAX);
      }
      return static_cast<int>(total);
    }
    default:
      return DATATYPE_UNSUPPORTED;
  }
}

BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* pDataType1, const G_DATA_TYPE* pDataType2) {
  // Sized to the depth at which s_bCompatible gives up, so the index cannot pass the end.
  ComparePair stack[MAX_READ_DEPTH];
  return s_bCompatible(pDataType1, pDataType2, stack, 0) ? TRUE : FALSE;
}

double DATATYPE_dConvertUnitToUnit(double dValue, G_DATA_UNIT eUnitFrom, G_DATA_UNIT eUnitTo) {
  // The range tests come first because the units index the tables in the last comparison. Latitude
  // and longitude are separate dimensions, so converting one to the other gives 0.0.
  if (!s_bUnitValid(eUnitFrom) || !s_bUnitValid(eUnitTo) ||
      s_DataDimensionTable[eUnitFrom] != s_DataDimensionTable[eUnitTo]) {
    log_me("DATATYPE_dConvertDataToUnit: Incompatible unit conversion - returning 0.0");
    return 0.0;
  }
  const DATA_UNIT_CONVERSION_INFO& from = s_DataConversionTable[eUnitFrom];
  const DATA_UNIT_CONVERSION_INFO& to = s_DataConversionTable[eUnitTo];
  // Goes through the base unit in one step: 10 knots to km/h is 10 * 0.5144456 / 0.2777778, about
  // 18.52. For 100 degC to degF it is (0 + 17.777779 + 100) / 0.5555556, about 212.
  return ((from.dConversionOffset - to.dConversionOffset) + dValue * from.dConversionRatio) / to.dConversionRatio;
}

double DATATYPE_dConvertDataToUnit(double dValue, const G_DATA_TYPE* pDataTypeFrom, G_DATA_UNIT eUnitTo) {
  // A null descriptor is turned into an invalid unit, so it takes the logged path and gives 0.0.
  return DATATYPE_dConvertUnitToUnit(dValue, pDataTypeFrom != nullptr ? pDataTypeFrom->eDataUnit : G_DATA_UNIT_COUNT,
                                     eUnitTo);
}

double DATATYPE_dConvertUnitToData(double dValue, G_DATA_UNIT eUnitFrom, const G_DATA_TYPE* pDataTypeTo) {
  return DATATYPE_dConvertUnitToUnit(dValue, eUnitFrom, pDataTypeTo != nullptr ? pDataTypeTo->eDataUnit : G_DATA_UNIT_COUNT);
}

// ---- the basic descriptors ----

namespace {
// The unit is last here so that it can be left out, but DATATYPE_Standard takes it before the
// size.
constexpr G_DATA_TYPE s_basic(const char* name, G_DATA_FORMAT format, int size, G_DATA_UNIT unit = G_DU_NONE) {
  return DATATYPE_Standard(name, format, unit, 0, size, 0, nullptr);
}
// The size is that of the pointer in memory. Packed, it takes 4 bytes for null, or 4 plus the
// pointee.
constexpr G_DATA_TYPE s_pointer(const char* name, const G_DATA_TYPE* const* members) {
  return DATATYPE_Standard(name, G_DF_POINTER_TO_TYPE, G_DU_NONE, 0, sizeof(void*), 0, members);
}
}  // namespace

// Its undefined format is refused by s_nCheck, so the standard functions answer
// DATATYPE_UNSUPPORTED for it.
const G_DATA_TYPE DT_DEFAULT = s_basic("DT_DEFAULT", G_DF_UNDEFINED, 0);
const G_DATA_TYPE DT_UNSIGNED64 = s_basic("DT_UNSIGNED64", G_DF_UNSIGNED64, 8);
const G_DATA_TYPE DT_SIGNED64 = s_basic("DT_SIGNED64", G_DF_SIGNED64, 8);
const G_DATA_TYPE DT_DOUBLE = s_basic("DT_DOUBLE", G_DF_DOUBLE, 8);
const G_DATA_TYPE DT_UNSIGNED32 = s_basic("DT_UNSIGNED32", G_DF_UNSIGNED32, 4);
const G_DATA_TYPE DT_SIGNED32 = s_basic("DT_SIGNED32", G_DF_SIGNED32, 4);
const G_DATA_TYPE DT_FLOAT = s_basic("DT_FLOAT", G_DF_FLOAT, 4);
// Takes the host's pointer size in memory but 4 bytes packed, so only the low 32 bits survive a
// round trip.
const G_DATA_TYPE DT_POINTER = s_basic("DT_POINTER", G_DF_VOID_POINTER, sizeof(void*));
const G_DATA_TYPE DT_UNSIGNED16 = s_basic("DT_UNSIGNED16", G_DF_UNSIGNED16, 2);
const G_DATA_TYPE DT_SIGNED16 = s_basic("DT_SIGNED16", G_DF_SIGNED16, 2);
const G_DATA_TYPE DT_UNSIGNED8 = s_basic("DT_UNSIGNED8", G_DF_UNSIGNED8, 1);
const G_DATA_TYPE DT_SIGNED8 = s_basic("DT_SIGNED8", G_DF_SIGNED8, 1);
const G_DATA_TYPE DT_BOOLEAN = s_basic("DT_BOOLEAN", G_DF_BOOLEAN, 1);
// The format treats the address as the characters themselves, not as a pointer to them. The size
// matters as the capacity when the text is read in place: with 8-byte pointers, up to 7 characters
// and the NUL.
const G_DATA_TYPE DT_STRING = s_basic("DT_STRING", G_DF_STRING, sizeof(char*));
const G_DATA_TYPE DT_WSTRING = s_basic("DT_WSTRING", G_DF_WSTRING, 8);
const G_DATA_TYPE DT_BUFFER = s_basic("DT_BUFFER", G_DF_BUFFER, sizeof(C_BUFFER));

// In these lists the first entry names the pointee and the null ends the list. A pointer type uses
// only the first entry.
const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED64_MEMBER_LIST[] = {&DT_UNSIGNED64, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_SIGNED64_MEMBER_LIST[] = {&DT_SIGNED64, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_DOUBLE_MEMBER_LIST[] = {&DT_DOUBLE, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED32_MEMBER_LIST[] = {&DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_SIGNED32_MEMBER_LIST[] = {&DT_SIGNED32, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_FLOAT_MEMBER_LIST[] = {&DT_FLOAT, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_POINTER_MEMBER_LIST[] = {&DT_POINTER, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED16_MEMBER_LIST[] = {&DT_UNSIGNED16, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_SIGNED16_MEMBER_LIST[] = {&DT_SIGNED16, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_UNSIGNED8_MEMBER_LIST[] = {&DT_UNSIGNED8, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_SIGNED8_MEMBER_LIST[] = {&DT_SIGNED8, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_BOOLEAN_MEMBER_LIST[] = {&DT_BOOLEAN, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_STRING_MEMBER_LIST[] = {&DT_STRING, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_WSTRING_MEMBER_LIST[] = {&DT_WSTRING, nullptr};
const G_DATA_TYPE* const DT_PTR_TO_BUFFER_MEMBER_LIST[] = {&DT_BUFFER, nullptr};

// Passing a pointer type to the deserializer yields a slot that holds either null or a separately
// allocated value, which the deallocator frees through the pointee's own descriptor.
const G_DATA_TYPE DT_PTR_TO_UNSIGNED64 = s_pointer("DT_PTR_TO_UNSIGNED64", DT_PTR_TO_UNSIGNED64_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_SIGNED64 = s_pointer("DT_PTR_TO_SIGNED64", DT_PTR_TO_SIGNED64_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_DOUBLE = s_pointer("DT_PTR_TO_DOUBLE", DT_PTR_TO_DOUBLE_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_UNSIGNED32 = s_pointer("DT_PTR_TO_UNSIGNED32", DT_PTR_TO_UNSIGNED32_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_SIGNED32 = s_pointer("DT_PTR_TO_SIGNED32", DT_PTR_TO_SIGNED32_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_FLOAT = s_pointer("DT_PTR_TO_FLOAT", DT_PTR_TO_FLOAT_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_POINTER = s_pointer("DT_PTR_TO_POINTER", DT_PTR_TO_POINTER_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_UNSIGNED16 = s_pointer("DT_PTR_TO_UNSIGNED16", DT_PTR_TO_UNSIGNED16_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_SIGNED16 = s_pointer("DT_PTR_TO_SIGNED16", DT_PTR_TO_SIGNED16_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_UNSIGNED8 = s_pointer("DT_PTR_TO_UNSIGNED8", DT_PTR_TO_UNSIGNED8_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_SIGNED8 = s_pointer("DT_PTR_TO_SIGNED8", DT_PTR_TO_SIGNED8_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_BOOLEAN = s_pointer("DT_PTR_TO_BOOLEAN", DT_PTR_TO_BOOLEAN_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_STRING = s_pointer("DT_PTR_TO_STRING", DT_PTR_TO_STRING_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_WSTRING = s_pointer("DT_PTR_TO_WSTRING", DT_PTR_TO_WSTRING_MEMBER_LIST);
const G_DATA_TYPE DT_PTR_TO_BUFFER = s_pointer("DT_PTR_TO_BUFFER", DT_PTR_TO_BUFFER_MEMBER_LIST);

// Distance, depth and altitude share format and unit, so they are compatible and a value needs no
// conversion between them.
const G_DATA_TYPE DT_DISTANCE = s_basic("DT_DISTANCE", G_DF_FLOAT, 4, G_DU_METERS);
const G_DATA_TYPE DT_DEPTH = s_basic("DT_DEPTH", G_DF_FLOAT, 4, G_DU_METERS);
const G_DATA_TYPE DT_ALTITUDE = s_basic("DT_ALTITUDE", G_DF_FLOAT, 4, G_DU_METERS);
const G_DATA_TYPE DT_SPEED = s_basic("DT_SPEED", G_DF_FLOAT, 4, G_DU_MPS);
const G_DATA_TYPE DT_TIME = s_basic("DT_TIME", G_DF_FLOAT, 4, G_DU_SECONDS);
// An integer, unlike DT_TIME: the two share the unit and convert freely, but their formats differ,
// so DATATYPE_bCompatibleTypes refuses the pair.
const G_DATA_TYPE DT_DATETIME = s_basic("DT_DATETIME", G_DF_UNSIGNED32, 4, G_DU_SECONDS);
const G_DATA_TYPE DT_PRESSURE = s_basic("DT_PRESSURE", G_DF_FLOAT, 4, G_DU_HECTOPASCALS);
const G_DATA_TYPE DT_VOLUME = s_basic("DT_VOLUME", G_DF_FLOAT, 4, G_DU_M3);
const G_DATA_TYPE DT_POTENTIAL = s_basic("DT_POTENTIAL", G_DF_FLOAT, 4, G_DU_VOLTS);
const G_DATA_TYPE DT_CURRENT = s_basic("DT_CURRENT", G_DF_FLOAT, 4, G_DU_AMPERES);
const G_DATA_TYPE DT_TEMPERATURE = s_basic("DT_TEMPERATURE", G_DF_FLOAT, 4, G_DU_CELSIUS);
const G_DATA_TYPE DT_HEADING = s_basic("DT_HEADING", G_DF_FLOAT, 4, G_DU_DEG_TRUE);
const G_DATA_TYPE DT_MAGVAR = s_basic("DT_MAGVAR", G_DF_FLOAT, 4, G_DU_DEG_TRUE);
const G_DATA_TYPE DT_RATEOFTURN = s_basic("DT_RATEOFTURN", G_DF_FLOAT, 4, G_DU_DEG_PER_MINUTE);
// Compatible in layout with DT_LONGITUDE, as both are floats, although the unit conversion keeps
// the two apart.
const G_DATA_TYPE DT_LATITUDE = s_basic("DT_LATITUDE", G_DF_FLOAT, 4, G_DU_DEG_LATITUDE);
const G_DATA_TYPE DT_LONGITUDE = s_basic("DT_LONGITUDE", G_DF_FLOAT, 4, G_DU_DEG_LONGITUDE);
