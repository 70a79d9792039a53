// Typed serialisation: packed bytes written out by hand, reading of malformed bodies, release
// of what reading attached, compatibility and the unit conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/net/datatype.h"
#include "core/net/gmsg.h"
#include "core/service/h_memory.h"
#include "support/gmsg_net.h"
#include "support/gmsg_testing.h"

namespace {

// ---- descriptors of the tests ----

struct THREE {
  // Two words and a 64-bit value fill 16 bytes without padding. Packing adds a version word in
  // front, which gives 20.
  U32 a;
  U32 b;
  U64 c;
};
// A member list ends with a null entry and names types only, without offsets. Its order must
// follow the fields of the struct, because their positions have to be worked out from sizes and
// alignments.
const G_DATA_TYPE* const DT_THREE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64, nullptr};
const G_DATA_TYPE DT_THREE = DATATYPE_Record("DT_THREE", sizeof(THREE), DT_THREE_MEMBER_LIST);
// A second object over the same list: the compatibility check cannot settle this pair by comparing
// addresses and has to look at the members.
const G_DATA_TYPE DT_THREE_TWIN = DATATYPE_Record("DT_THREE_TWIN", sizeof(THREE), DT_THREE_MEMBER_LIST);
const G_DATA_TYPE* const DT_SWAPPED_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED64, &DT_UNSIGNED32, nullptr};
// With the 64-bit member in the middle the record takes 24 bytes: 4, 4 of padding, 8, 4, and 4 of
// padding at the end.
const G_DATA_TYPE DT_SWAPPED = DATATYPE_Record("DT_SWAPPED", 24, DT_SWAPPED_MEMBER_LIST);
const G_DATA_TYPE* const DT_TWO_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_TWO = DATATYPE_Record("DT_TWO", 8, DT_TWO_MEMBER_LIST);

const G_DATA_TYPE* const DT_U32_ARRAY_MEMBER_LIST[] = {&DT_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_U32_ARRAY =
    DATATYPE_Standard("DT_U32_ARRAY", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(C_DYNAMIC_ARRAY), 0, DT_U32_ARRAY_MEMBER_LIST);

const G_DATA_TYPE DT_ENUM4 = DATATYPE_Standard("DT_ENUM4", G_DF_ENUM, G_DU_NONE, 0, 4, 0, nullptr);
const G_DATA_TYPE DT_ENUM4_TWIN = DATATYPE_Standard("DT_ENUM4_TWIN", G_DF_ENUM, G_DU_NONE, 0, 4, 0, nullptr);
const G_DATA_TYPE DT_ENUM2 = DATATYPE_Standard("DT_ENUM2", G_DF_ENUM, G_DU_NONE, 0, 2, 0, nullptr);
const G_DATA_TYPE DT_UNDEFINED_TWIN = DATATYPE_Standard("DT_UNDEFINED_TWIN", G_DF_UNDEFINED, G_DU_NONE, 0, 0, 0, nullptr);
const G_DATA_TYPE DT_CUSTOM_A = DATATYPE_Standard("DT_CUSTOM_A", G_DF_CUSTOM, G_DU_NONE, 0, -1, 0, nullptr);
const G_DATA_TYPE DT_CUSTOM_B = DATATYPE_Standard("DT_CUSTOM_B", G_DF_CUSTOM, G_DU_NONE, 0, -1, 0, nullptr);
const G_DATA_TYPE* const DT_PTR_DATETIME_MEMBER_LIST[] = {&DT_DATETIME, nullptr};
// DT_DATETIME is compatible with DT_UNSIGNED32 though it is another object, so this pointer type
// tests that the comparison goes on to the pointees.
const G_DATA_TYPE DT_PTR_DATETIME =
    DATATYPE_Standard("DT_PTR_DATETIME", G_DF_POINTER_TO_TYPE, G_DU_NONE, 0, sizeof(void*), 0, DT_PTR_DATETIME_MEMBER_LIST);

// A record with every kind of member that reading allocates for.
struct RICH {
  // The fields stand in the same order as DT_RICH_MEMBER_LIST; a field added, moved or resized
  // here needs the same change there and in the bytes written by hand.
  U8 u8;
  S16 s16;
  float f;
  double d;
  BOOLEAN flag;
  U16* pU16;
  C_BUFFER buffer;
  C_DYNAMIC_ARRAY numbers;
  U32** ppTexts;  // pointer array of pointers to U32
  U32 fixed[3];
  U32 excluded;
  U8 opaque[6];
};
// The element of such an array must itself be a pointer descriptor; a plain value type as the
// member is answered with -4.
const G_DATA_TYPE* const DT_U32_PTR_ARRAY_MEMBER_LIST[] = {&DT_PTR_TO_UNSIGNED32, nullptr};
const G_DATA_TYPE DT_U32_PTR_ARRAY = DATATYPE_Standard("DT_U32_PTR_ARRAY", G_DF_NULL_TERM_PTR_ARRAY, G_DU_NONE, 0,
                                                       sizeof(void*), 0, DT_U32_PTR_ARRAY_MEMBER_LIST);
// The element count is not stored anywhere: 12 bytes of 4-byte elements make 3. The packed form
// carries no count either.
const G_DATA_TYPE DT_U32_FIXED3 =
    DATATYPE_Standard("DT_U32_FIXED3", G_DF_FIXED_ARRAY, G_DU_NONE, 0, 12, 0, DT_U32_ARRAY_MEMBER_LIST);
// Takes 4 bytes in the record in memory but none in the packed form.
const G_DATA_TYPE DT_EXCLUDED4 = DATATYPE_Standard("DT_EXCLUDED4", G_DF_EXCLUDED, G_DU_NONE, 0, 4, 4, nullptr);
const G_DATA_TYPE DT_OPAQUE6 = DATATYPE_Standard("DT_OPAQUE6", G_DF_OPAQUE, G_DU_NONE, 0, 6, 1, nullptr);
const G_DATA_TYPE* const DT_RICH_MEMBER_LIST[] = {&DT_UNSIGNED8,    &DT_SIGNED16, &DT_FLOAT,         &DT_DOUBLE,
                                                  &DT_BOOLEAN,      &DT_PTR_TO_UNSIGNED16, &DT_BUFFER, &DT_U32_ARRAY,
                                                  &DT_U32_PTR_ARRAY, &DT_U32_FIXED3, &DT_EXCLUDED4, &DT_OPAQUE6, nullptr};
const G_DATA_TYPE DT_RICH = DATATYPE_Record("DT_RICH", sizeof(RICH), DT_RICH_MEMBER_LIST);

// A list of records that points to itself.
struct NODE {
  U32 value;
  NODE* pNext;
};
// The descriptors form a ring, from the record over its member list and the pointer type back to
// the record. The declarations let the lists take an address before the object is defined.
extern const G_DATA_TYPE DT_NODE;
extern const G_DATA_TYPE DT_NODE_TWIN;
const G_DATA_TYPE* const DT_NODE_PTR_MEMBER_LIST[] = {&DT_NODE, nullptr};
const G_DATA_TYPE DT_NODE_PTR =
    DATATYPE_Standard("DT_NODE_PTR", G_DF_POINTER_TO_TYPE, G_DU_NONE, 0, sizeof(void*), 0, DT_NODE_PTR_MEMBER_LIST);
const G_DATA_TYPE* const DT_NODE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_NODE_PTR, nullptr};
const G_DATA_TYPE DT_NODE = DATATYPE_Record("DT_NODE", sizeof(NODE), DT_NODE_MEMBER_LIST);
// The twin points to itself and not to DT_NODE, so comparing the two lists walks two separate
// rings and has to notice when it comes round again.
const G_DATA_TYPE* const DT_NODE_TWIN_PTR_MEMBER_LIST[] = {&DT_NODE_TWIN, nullptr};
const G_DATA_TYPE DT_NODE_TWIN_PTR = DATATYPE_Standard("DT_NODE_TWIN_PTR", G_DF_POINTER_TO_TYPE, G_DU_NONE, 0,
                                                       sizeof(void*), 0, DT_NODE_TWIN_PTR_MEMBER_LIST);
const G_DATA_TYPE* const DT_NODE_TWIN_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_NODE_TWIN_PTR, nullptr};
const G_DATA_TYPE DT_NODE_TWIN = DATATYPE_Record("DT_NODE_TWIN", sizeof(NODE), DT_NODE_TWIN_MEMBER_LIST);

// A record whose last member is an inline string.
struct NAMED {
  // The text begins at offset 4 and may run on past the declared array. The described size of 8
  // leaves 4 bytes for it, its NUL included.
  U32 id;
  char name[1];
};
const G_DATA_TYPE* const DT_NAMED_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_STRING, nullptr};
const G_DATA_TYPE DT_NAMED = DATATYPE_Record("DT_NAMED", 8, DT_NAMED_MEMBER_LIST);

// ---- helpers ----

std::string s_bytes(const void* data, int size) { return std::string(static_cast<const char*>(data), size); }

// Packs value into a fresh block of exactly its length; the packed bytes.
std::string s_pack(void* value, const G_DATA_TYPE* type, int* pResult = nullptr) {
  // A null out pointer asks the packer to allocate. Nothing may remain afterwards, which shows
  // that the block was sized to the packed length.
  void* out = nullptr;
  int remaining = 0, size = 0;
  int n = type->pfSerialize(value, &out, &remaining, &size, type);
  if (pResult != nullptr) *pResult = n;
  if (n < 0) return "";
  EXPECT_EQ(remaining, 0);
  EXPECT_EQ(size, n);
  std::string bytes = s_bytes(out, n);
  H_MEMORY_vFree(out);
  return bytes;
}

// The input of a reader in a heap block of exactly its size, so that any read past it is
// caught by the address sanitizer.
struct Input {
  // An empty input still gets one byte of storage while its size stays 0; the case of no buffer at
  // all has its own test.
  explicit Input(const std::string& bytes) : size(bytes.size()), data(new U8[bytes.size() + (bytes.empty() ? 1 : 0)]) {
    memcpy(data.get(), bytes.data(), bytes.size());
  }
  size_t size;
  std::unique_ptr<U8[]> data;
};

// Reads bytes into a new value; the result code, the value in *ppValue.
int s_read(const std::string& bytes, const G_DATA_TYPE* type, void** ppValue, int* pConsumed = nullptr) {
  // The input is freed on return, while the tests look at the value later. A value that pointed
  // into the packed bytes instead of holding copies would be caught there.
  Input input(bytes);
  int remaining = static_cast<int>(input.size), size = 0;
  *ppValue = nullptr;
  // The null value pointer makes the reader allocate. A failing read can leave a partly filled
  // value behind, so callers release the result after an error too.
  int n = type->pfDeserialize(ppValue, input.data.get(), &remaining, &size, type);
  if (pConsumed != nullptr) *pConsumed = size;
  // Bytes behind the value are no error: the reader takes what the type needs and leaves the
  // others counted in remaining.
  if (n >= 0) {
    EXPECT_EQ(size, n);
    EXPECT_EQ(remaining, static_cast<int>(bytes.size()) - n);
  }
  return n;
}

// Pools are numbered from 1, so entry i belongs to pool i + 1. Equal lists before and after a read
// and its release mean that no block was kept.
std::vector<S32> s_poolsFree(void) {
  std::vector<S32> available;
  for (U32 pool = 1; pool <= H_MEMORY_POOLS; pool++) available.push_back(H_MEMORY_s32PoolAvailable(pool));
  return available;
}

}  // namespace

// ---- packed bytes written by hand ----

TEST(DatatypeWire, Unsigned32IsLittleEndian) {
  U32 value = 0x12345678;
  EXPECT_EQ(s_pack(&value, &DT_UNSIGNED32), TEST_Hex("78 56 34 12"));
}

TEST(DatatypeWire, RecordCarriesItsVersionThenItsMembers) {
  static_assert(sizeof(THREE) == 16);
  THREE value = {0x11223344, 0xAABBCCDD, 0x0102030405060708ull};
  std::string packed = s_pack(&value, &DT_THREE);
  EXPECT_EQ(packed, TEST_Hex("01 00 00 00  44 33 22 11  DD CC BB AA  08 07 06 05 04 03 02 01"));
  EXPECT_EQ(packed.size(), 20u);
  EXPECT_EQ(DATATYPE_nStandardSerializedLength(&value, &DT_THREE), 20);
}

TEST(DatatypeWire, GmsgAddressNestsItsSocketRecordWithItsOwnVersion) {
  GMSG_ADDRESS address;
  GMSG_vMakeSocketAddress(&address, TEST_NET_u32Loopback(), 50752);
  std::string packed = s_pack(&address, &DT_GMSG_ADDRESS);
  // The first word is the version of the address record and the third that of the socket record
  // inside it. The loopback address appears in network byte order, while the port is a
  // little-endian word: 50752 is 0xC640, hence 40 C6 00 00.
  EXPECT_EQ(packed, TEST_Hex("01 00 00 00  00 00 00 00  01 00 00 00  7F 00 00 01  40 C6 00 00  00 00 00 00  00 00 00 00"));
  EXPECT_EQ(packed.size(), 28u);
}

TEST(DatatypeWire, PointersCarryAMarker) {
  U16* none = nullptr;
  // A null pointer is one zero word. Otherwise the marker word comes first and the pointee follows
  // directly, here 4 + 2 = 6 bytes.
  EXPECT_EQ(s_pack(&none, &DT_PTR_TO_UNSIGNED16), TEST_Hex("00 00 00 00"));
  U16 beef = 0xBEEF;
  U16* some = &beef;
  EXPECT_EQ(s_pack(&some, &DT_PTR_TO_UNSIGNED16), TEST_Hex("21 43 65 87 EF BE"));

  void* read = nullptr;
  ASSERT_EQ(s_read(TEST_Hex("21 43 65 87 EF BE"), &DT_PTR_TO_UNSIGNED16, &read), 6);
  U16* pointee = *static_cast<U16**>(read);
  ASSERT_NE(pointee, nullptr);
  EXPECT_EQ(*pointee, 0xBEEF);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_PTR_TO_UNSIGNED16);
}

TEST(DatatypeWire, EmptyDynamicArrayIsOneZeroWordAndReadsBackNull) {
  C_DYNAMIC_ARRAY empty = {0, nullptr};
  EXPECT_EQ(s_pack(&empty, &DT_U32_ARRAY), TEST_Hex("00 00 00 00"));
  void* read = nullptr;
  ASSERT_EQ(s_read(TEST_Hex("00 00 00 00"), &DT_U32_ARRAY, &read), 4);
  EXPECT_EQ(static_cast<C_DYNAMIC_ARRAY*>(read)->nElements, 0);
  EXPECT_EQ(static_cast<C_DYNAMIC_ARRAY*>(read)->pElements, nullptr);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_U32_ARRAY);
}

TEST(DatatypeWire, Texts) {
  char abc[] = "abc";
  EXPECT_EQ(s_pack(abc, &DT_STRING), TEST_Hex("61 62 63 00"));
  // Wide texts use 32-bit characters and end with a zero word. Neither kind of text carries a
  // length.
  U32 ab[] = {'a', 'b', 0};
  EXPECT_EQ(s_pack(ab, &DT_WSTRING), TEST_Hex("61 00 00 00  62 00 00 00  00 00 00 00"));

  void* read = nullptr;
  // The FF after the NUL must stay unread, so 4 of the 5 bytes are consumed.
  ASSERT_EQ(s_read(TEST_Hex("61 62 63 00 FF"), &DT_STRING, &read), 4);
  EXPECT_STREQ(static_cast<char*>(read), "abc");
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_STRING);
  ASSERT_EQ(s_read(TEST_Hex("61 00 00 00  62 00 00 00  00 00 00 00"), &DT_WSTRING, &read), 12);
  EXPECT_EQ(static_cast<U32*>(read)[1], static_cast<U32>('b'));
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_WSTRING);
}

TEST(DatatypeWire, UnknownRecordVersionIsRefused) {
  void* read = nullptr;
  // Only the version differs from a valid body of 20 bytes, so a wrong length cannot be the cause
  // of the refusal.
  std::string bytes = TEST_Hex("02 00 00 00  01 00 00 00  02 00 00 00  03 00 00 00 00 00 00 00");
  EXPECT_EQ(s_read(bytes, &DT_THREE, &read), DATATYPE_VERSION_UNKNOWN);
  EXPECT_EQ(-2, DATATYPE_VERSION_UNKNOWN);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_THREE);
}

TEST(DatatypeWire, TooSmallABufferWritesNothing) {
  THREE value = {1, 2, 3};
  U8 buffer[20];
  memset(buffer, 0xA5, sizeof buffer);
  void* out = buffer;
  // The record needs 20 bytes and gets 19. A non-null out pointer means storage of the caller,
  // which is not replaced by a larger block, and the space must be checked before the first byte
  // is written.
  int remaining = 19, size = 0;
  EXPECT_EQ(DT_THREE.pfSerialize(&value, &out, &remaining, &size, &DT_THREE), -10);
  EXPECT_EQ(remaining, 19);
  EXPECT_EQ(size, 0);
  for (U8 byte : buffer) EXPECT_EQ(byte, 0xA5);
}

TEST(DatatypeWire, MisalignedValueIsRefused) {
  alignas(8) U8 storage[16] = {};
  void* out = nullptr;
  int remaining = 0, size = 0;
  // Offset 1 from an 8-byte boundary cannot hold a U32. The out pointer stays null, so the refusal
  // comes before any allocation.
  EXPECT_EQ(DT_UNSIGNED32.pfSerialize(storage + 1, &out, &remaining, &size, &DT_UNSIGNED32), -8);
  EXPECT_EQ(out, nullptr);
  // For reading it is the destination that is misaligned, not the packed input, which may stand at
  // any address.
  void* in = storage + 2;
  Input bytes(TEST_Hex("01 02 03 04"));
  remaining = 4;
  EXPECT_EQ(DT_UNSIGNED32.pfDeserialize(&in, bytes.data.get(), &remaining, &size, &DT_UNSIGNED32), -8);
}

TEST(DatatypeWire, UnsupportedFormatsAndXmlHooks) {
  U32 value = 0;
  void* out = nullptr;
  int remaining = 0, size = 0;
  EXPECT_EQ(DT_DEFAULT.pfSerialize(&value, &out, &remaining, &size, &DT_DEFAULT), -4);
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_DEFAULT), -4);
  // A basic format with a member list is not a standard descriptor.
  const G_DATA_TYPE* const list[] = {&DT_UNSIGNED8, nullptr};
  G_DATA_TYPE odd = DATATYPE_Standard("odd", G_DF_UNSIGNED32, G_DU_NONE, 0, 4, 0, list);
  EXPECT_EQ(odd.pfLength(&value, &odd), -4);
  // A pointer array whose member is not a pointer descriptor.
  G_DATA_TYPE badArray = DATATYPE_Standard("bad", G_DF_NULL_TERM_PTR_ARRAY, G_DU_NONE, 0, sizeof(void*), 0, list);
  void* read = nullptr;
  // The body is a valid count of zero, so the -4 comes from the descriptor alone, even though no
  // element would be read.
  EXPECT_EQ(s_read(TEST_Hex("00 00 00 00"), &badArray, &read), -4);
  DATATYPE_nStandardDeallocator(read, TRUE, &badArray);
  EXPECT_EQ(DATATYPE_nStandardXmlWriter(&value, nullptr, "x", &DT_UNSIGNED32), -6);
  EXPECT_EQ(DATATYPE_nStandardXmlReader(&read, nullptr, &DT_UNSIGNED32), -7);
}

// Members are placed by these values, so they have to match what the compiler does with the
// structs. A record takes the strictest alignment among its members.
TEST(DatatypeWire, AlignmentFollowsTheHostRecordLayout) {
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_UNSIGNED64), static_cast<int>(alignof(U64)));
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_THREE), static_cast<int>(alignof(THREE)));
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_MEMORY, &DT_UNSIGNED16), 2);
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_ENUM2), 2);
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_EXCLUDED4), 4);
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_BUFFER), static_cast<int>(alignof(C_BUFFER)));
  EXPECT_EQ(DATATYPE_nStandardAlignment(ALIGN_STRUCT, &DT_RICH), static_cast<int>(alignof(RICH)));
}

// ---- the whole record round trip, and release ----

TEST(Datatype, RichRecordPacksAsWrittenByHandAndReadsBack) {
  U16 pointee = 0x0A0B;
  U8 data[3] = {0xD0, 0xD1, 0xD2};
  U32 numbers[2] = {7, 8};
  U32 first = 0x11, second = 0x22;
  U32* texts[] = {&first, &second, nullptr};
  RICH value = {};
  value.u8 = 0x81;
  value.s16 = -2;
  value.f = 1.0f;
  value.d = -2.0;
  value.flag = TRUE;
  value.pU16 = &pointee;
  value.buffer = {3, data};
  value.numbers = {2, numbers};
  value.ppTexts = texts;
  value.fixed[0] = 1;
  value.fixed[1] = 2;
  value.fixed[2] = 3;
  // A conspicuous value: it would be seen in the packed bytes if the member were not left out, and
  // the zero after reading shows that it did not travel.
  value.excluded = 0xDEADBEEF;
  memcpy(value.opaque, "opaque", 6);
  // Members follow each other without the padding of the struct, 83 bytes in all. The pointer
  // array stores the count 2 and then a marker before each pointee; its closing null is not
  // packed, and the reader puts it back.
  std::string expected = TEST_Hex(
      "01 00 00 00"                  // version
      "81"                           // u8
      "FE FF"                        // s16
      "00 00 80 3F"                  // 1.0f
      "00 00 00 00 00 00 00 C0"      // -2.0
      "01"                           // flag
      "21 43 65 87 0B 0A"            // pointer, pointee
      "03 00 00 00 D0 D1 D2"         // buffer
      "02 00 00 00 07 00 00 00 08 00 00 00"  // dynamic array
      "02 00 00 00 21 43 65 87 11 00 00 00 21 43 65 87 22 00 00 00"  // pointer array
      "01 00 00 00 02 00 00 00 03 00 00 00"  // fixed array
      /* excluded: nothing */ "6F 70 61 71 75 65");
  std::string packed = s_pack(&value, &DT_RICH);
  EXPECT_EQ(packed, expected);

  // Taken after packing has released its own block, so the comparison at the end covers just the
  // reader's blocks and their release.
  std::vector<S32> before = s_poolsFree();
  void* read = nullptr;
  ASSERT_EQ(s_read(packed, &DT_RICH, &read), static_cast<int>(packed.size()));
  auto* back = static_cast<RICH*>(read);
  EXPECT_EQ(back->u8, 0x81);
  EXPECT_EQ(back->s16, -2);
  EXPECT_EQ(back->f, 1.0f);
  EXPECT_EQ(back->d, -2.0);
  ASSERT_NE(back->pU16, nullptr);
  EXPECT_EQ(*back->pU16, 0x0A0B);
  ASSERT_EQ(back->buffer.nSize, 3);
  EXPECT_EQ(memcmp(back->buffer.pData, data, 3), 0);
  ASSERT_EQ(back->numbers.nElements, 2);
  EXPECT_EQ(static_cast<U32*>(back->numbers.pElements)[1], 8u);
  ASSERT_NE(back->ppTexts, nullptr);
  EXPECT_EQ(*back->ppTexts[1], 0x22u);
  EXPECT_EQ(back->ppTexts[2], nullptr);
  EXPECT_EQ(back->fixed[2], 3u);
  EXPECT_EQ(back->excluded, 0u);  // excluded values read back zero
  EXPECT_EQ(memcmp(back->opaque, "opaque", 6), 0);
  // Packing the copy again compares all packed members at once, including those without a check of
  // their own above.
  EXPECT_EQ(s_pack(back, &DT_RICH), packed);
  EXPECT_EQ(DATATYPE_nStandardDeallocator(read, TRUE, &DT_RICH), 0);
  EXPECT_EQ(s_poolsFree(), before);
}

TEST(Datatype, InlineStringGrowsTheRecordItIsReadInto) {
  // The text is 30 characters and a NUL, so the body has 8 + 31 = 39 bytes. In memory the record
  // needs 4 + 31 = 35 bytes, far more than the 8 of its descriptor.
  std::string bytes = TEST_Hex("01 00 00 00  2A 00 00 00") + "a longer name than eight bytes" + std::string(1, '\0');
  void* read = nullptr;
  ASSERT_EQ(s_read(bytes, &DT_NAMED, &read), static_cast<int>(bytes.size()));
  EXPECT_EQ(static_cast<NAMED*>(read)->id, 42u);
  EXPECT_STREQ(static_cast<NAMED*>(read)->name, "a longer name than eight bytes");
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_NAMED);
  // Storage of the caller does not grow: a text that does not fit is refused.
  alignas(8) U8 storage[8] = {};
  // A non-null value pointer tells the reader to fill this storage instead of allocating.
  void* in = storage;
  Input input(bytes);
  int remaining = static_cast<int>(bytes.size()), size = 0;
  EXPECT_EQ(DT_NAMED.pfDeserialize(&in, input.data.get(), &remaining, &size, &DT_NAMED), -10);
}

TEST(Datatype, SelfReferringListReadsBackAndDeepNestingIsRefused) {
  // Each node packs as version, value and marker, 12 bytes, with the next node nested behind it.
  // The last one has a zero word in place of the marker.
  NODE third = {3, nullptr}, second = {2, &third}, first = {1, &second};
  std::string packed = s_pack(&first, &DT_NODE);
  EXPECT_EQ(packed, TEST_Hex("01 00 00 00 01 00 00 00 21 43 65 87"
                             "01 00 00 00 02 00 00 00 21 43 65 87"
                             "01 00 00 00 03 00 00 00 00 00 00 00"));
  std::vector<S32> before = s_poolsFree();
  void* read = nullptr;
  ASSERT_EQ(s_read(packed, &DT_NODE, &read), static_cast<int>(packed.size()));
  EXPECT_EQ(static_cast<NODE*>(read)->pNext->pNext->value, 3u);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_NODE);

  // A body that nests deeper than the reader allows is refused, and all of it released.
  std::string deep;
  // These are 501 well-formed records inside one another, so only the depth limit can refuse them.
  // The records read up to that point hang on the result and are released through it.
  for (int i = 0; i < 500; i++) deep += TEST_Hex("01 00 00 00 05 00 00 00 21 43 65 87");
  deep += TEST_Hex("01 00 00 00 05 00 00 00 00 00 00 00");
  EXPECT_EQ(s_read(deep, &DT_NODE, &read), -10);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_NODE);
  EXPECT_EQ(s_poolsFree(), before);
}

// ---- malformed bodies ----

struct BadBody {
  const char* what;
  const G_DATA_TYPE* type;
  std::string bytes;
  // The exact result expected from the reader, so that a refusal for another reason also fails.
  int code;
};

class DatatypeBadBody : public ::testing::TestWithParam<BadBody> {};

TEST_P(DatatypeBadBody, IsRefusedWithoutReadingPastItOrKeepingAnything) {
  const BadBody& bad = GetParam();
  std::vector<S32> before = s_poolsFree();
  void* read = nullptr;
  EXPECT_EQ(s_read(bad.bytes, bad.type, &read), bad.code) << bad.what;
  // Nothing was allocated from a count: the pools hold at most the value's own block.
  std::vector<S32> during = s_poolsFree();
  int taken = 0;
  // Adds up the blocks missing from all pools while the failed value is still held; the release
  // below must bring every pool back to its earlier count.
  for (size_t i = 0; i < before.size(); i++) taken += before[i] - during[i];
  EXPECT_LE(taken, 4) << bad.what;
  EXPECT_EQ(DATATYPE_nStandardDeallocator(read, TRUE, bad.type), 0);
  EXPECT_EQ(s_poolsFree(), before) << bad.what;
}

// The counts are little-endian: E0 93 04 00 claims 300000 elements, and FF FF FF 7F is 2147483647,
// whose product with 4 does not fit in 32 bits. FF FF FF FF is a size of -1. Cases are named by
// index because test names may not contain the spaces of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Table, DatatypeBadBody,
    ::testing::Values(
        BadBody{"empty body for a word", &DT_UNSIGNED32, "", -10},
        BadBody{"three bytes for a word", &DT_UNSIGNED32, TEST_Hex("01 02 03"), -10},
        BadBody{"record cut after its version", &DT_THREE, TEST_Hex("01 00 00 00 05 00 00 00"), -10},
        BadBody{"string without its NUL", &DT_STRING, "abc", -10},
        BadBody{"wide string without its 0 word", &DT_WSTRING, TEST_Hex("61 00 00 00 62 00"), -10},
        BadBody{"buffer larger than the bytes left", &DT_BUFFER, TEST_Hex("10 00 00 00 01 02 03"), -10},
        BadBody{"buffer of negative size", &DT_BUFFER, TEST_Hex("FF FF FF FF"), -10},
        BadBody{"array count larger than the bytes left", &DT_U32_ARRAY, TEST_Hex("E0 93 04 00 01 00 00 00"), -10},
        BadBody{"array count that overflows count x size", &DT_U32_ARRAY, TEST_Hex("FF FF FF 7F"), -10},
        BadBody{"pointer array count larger than the bytes left", &DT_U32_PTR_ARRAY, TEST_Hex("00 00 01 00"), -10},
        BadBody{"NULL inside a counted pointer array", &DT_U32_PTR_ARRAY,
                TEST_Hex("02 00 00 00 21 43 65 87 01 00 00 00 00 00 00 00"), -10},
        BadBody{"pointee missing", &DT_PTR_TO_UNSIGNED64, TEST_Hex("21 43 65 87 01 02"), -10},
        BadBody{"record cut inside its pointer array", &DT_RICH,
                TEST_Hex("01 00 00 00 81 FE FF 00 00 80 3F 00 00 00 00 00 00 00 C0 01 00 00 00 00"
                         "00 00 00 00 00 00 00 00 01 00 00 00 21 43 65 87 11"),
                -10}),
    [](const ::testing::TestParamInfo<BadBody>& info) { return "Case" + std::to_string(info.index); });

TEST(Datatype, EmptyBodyWithoutABufferIsTooShort) {
  // A message without a body hands the reader no bytes at all (and no pointer to them).
  const G_DATA_TYPE* types[] = {&DT_UNSIGNED32, &DT_STRING, &DT_WSTRING, &DT_BUFFER, &DT_THREE, &DT_U32_ARRAY, &DT_NAMED};
  for (const G_DATA_TYPE* type : types) {
    void* read = nullptr;
    int remaining = 0, size = 0;
    // With a null input the reader has to compare the remaining length before it touches the first
    // byte, even to look for a version or a NUL.
    EXPECT_EQ(type->pfDeserialize(&read, nullptr, &remaining, &size, type), -10) << type->pTypeId;
    DATATYPE_nStandardDeallocator(read, TRUE, type);
  }
}

TEST(Datatype, ExcludedElementsCannotBuyAnUnboundedAllocation) {
  // Excluded elements take no packed bytes, so only the block limit bounds them: the reader
  // answers -3 and never reaches the fatal path of the pools.
  const G_DATA_TYPE* const list[] = {&DT_EXCLUDED4, nullptr};
  G_DATA_TYPE array = DATATYPE_Standard("excluded array", G_DF_DYNAMIC_ARRAY, G_DU_NONE, 0, sizeof(C_DYNAMIC_ARRAY), 0, list);
  void* read = nullptr;
  // A count of 2147483647 elements of 4 bytes each would pass a check against the bytes left,
  // since they need none. That is why the answer is -3 and not -10.
  EXPECT_EQ(s_read(TEST_Hex("FF FF FF 7F"), &array, &read), -3);
  DATATYPE_nStandardDeallocator(read, TRUE, &array);
}

TEST(Datatype, BufferLargerThanAnyBlockIsNoMemory) {
  // All the announced bytes are present, so the body is not too short; the size of the block it
  // would need is the only obstacle.
  std::string bytes = TEST_LE32(1450000) + std::string(1450000, 'x');
  void* read = nullptr;
  EXPECT_EQ(s_read(bytes, &DT_BUFFER, &read), -3);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_BUFFER);
}

TEST(Datatype, ValueBlocksAreZeroFilledBeforeReading) {
  // The body ends in the middle of the record: the members behind hold zeros, not garbage,
  // so the record can be released.
  void* read = nullptr;
  // The 7 bytes cover the version, u8 and s16 and stop where the float should begin. The value
  // stays with the caller despite the error, because its release goes through the members.
  ASSERT_EQ(s_read(TEST_Hex("01 00 00 00 81 FE FF"), &DT_RICH, &read), -10);
  ASSERT_NE(read, nullptr);
  auto* partial = static_cast<RICH*>(read);
  EXPECT_EQ(partial->u8, 0x81);
  EXPECT_EQ(partial->pU16, nullptr);
  EXPECT_EQ(partial->buffer.pData, nullptr);
  EXPECT_EQ(partial->ppTexts, nullptr);
  DATATYPE_nStandardDeallocator(read, TRUE, &DT_RICH);
}

// ---- compatibility ----

struct Compat {
  const char* what;
  const G_DATA_TYPE* a;
  const G_DATA_TYPE* b;
  BOOLEAN compatible;
};

TEST(Datatype, CompatibleTypes) {
  // Names and units do not count, but format, size and member order do. Formats 0 and 24 match
  // only as the same object, as nothing in them can be compared.
  const Compat cases[] = {
      {"same object", &DT_THREE, &DT_THREE, TRUE},
      {"same basic format, other unit", &DT_UNSIGNED32, &DT_DATETIME, TRUE},
      {"other basic format", &DT_UNSIGNED32, &DT_SIGNED32, FALSE},
      {"strings", &DT_STRING, &DT_PTR_TO_STRING, FALSE},
      {"enums of one size", &DT_ENUM4, &DT_ENUM4_TWIN, TRUE},
      {"enums of two sizes", &DT_ENUM4, &DT_ENUM2, FALSE},
      {"records member by member", &DT_THREE, &DT_THREE_TWIN, TRUE},
      {"records with members swapped", &DT_THREE, &DT_SWAPPED, FALSE},
      {"records of other lengths", &DT_THREE, &DT_TWO, FALSE},
      {"pointers to compatible values", &DT_PTR_TO_UNSIGNED32, &DT_PTR_DATETIME, TRUE},
      {"pointers to others", &DT_PTR_TO_UNSIGNED32, &DT_PTR_TO_SIGNED32, FALSE},
      {"lists that refer to themselves", &DT_NODE, &DT_NODE_TWIN, TRUE},
      {"format 0 identical", &DT_DEFAULT, &DT_DEFAULT, TRUE},
      {"format 0 not identical", &DT_DEFAULT, &DT_UNDEFINED_TWIN, FALSE},
      {"format 24 identical", &DT_CUSTOM_A, &DT_CUSTOM_A, TRUE},
      {"format 24 not identical", &DT_CUSTOM_A, &DT_CUSTOM_B, FALSE},
  };
  for (const Compat& c : cases) EXPECT_EQ(DATATYPE_bCompatibleTypes(c.a, c.b), c.compatible) << c.what;
}

// ---- units ----

TEST(Datatype, UnitConversions) {
  // The tolerances differ because the factors are of single precision: a result near 212 carries a
  // larger absolute error than one near 0.
  EXPECT_NEAR(DATATYPE_dConvertUnitToUnit(32.0, G_DU_FAHRENHEIT, G_DU_CELSIUS), 0.0, 1e-5);
  EXPECT_NEAR(DATATYPE_dConvertUnitToUnit(100.0, G_DU_CELSIUS, G_DU_FAHRENHEIT), 212.0, 1e-3);
  // The data descriptor supplies the unit of one side: DT_DISTANCE counts in metres, so 1852 gives
  // one nautical mile, and DT_SPEED in metres a second, so 10 knots give about 5.144.
  EXPECT_NEAR(DATATYPE_dConvertDataToUnit(1852.0, &DT_DISTANCE, G_DU_NAUT_MILES), 1.0, 1e-9);
  EXPECT_NEAR(DATATYPE_dConvertUnitToData(10.0, G_DU_KNOTS, &DT_SPEED), 5.144456, 1e-5);
  // The ratios are single-precision constants widened to double.
  EXPECT_EQ(DATATYPE_dConvertUnitToUnit(1.0, G_DU_FATHOMS, G_DU_METERS), static_cast<double>(1.8288037f));
  TEST_LogCapture log;
  // A result of 0.0 can also be a proper conversion, so the log line is what tells a refusal
  // apart. Both functions log the same text, hence the count of 2.
  EXPECT_EQ(DATATYPE_dConvertUnitToUnit(5.0, G_DU_METERS, G_DU_KNOTS), 0.0);
  EXPECT_EQ(DATATYPE_dConvertDataToUnit(5.0, &DT_TEMPERATURE, G_DU_HOURS), 0.0);
  EXPECT_EQ(log.count("DATATYPE_dConvertDataToUnit: Incompatible unit conversion - returning 0.0"), 2u);
}
