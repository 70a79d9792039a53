// Dictionary, feature table, feature definitions and feature values.
#include "vectortile/wex_dictionary.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "vectortile/wex_file.h"

namespace Tarvel {

// Looks up strings, feature records and typed attribute values stored in segment files. A feature
// record picks its definition by VectorSourceIndex and gives the offset of its value record; the
// definition says where each value sits in that record, and a string value is an index into the
// current dictionary. The value getters all pass through AttributeOf, which raises while
// featureValuesOffset is 0, so OpenFeatureValues has to run before them. A duplicated descriptor
// shares its file position with its source, so a seek and the reads that depend on it must stay
// together.
static_assert(DictionaryHeader::STORED_SIZE == 32);
static_assert(WexFeature::STORED_SIZE == 8);
static_assert(WexFeatureDefinitionHeader::STORED_SIZE == 32);
static_assert(WexAttribute::STORED_SIZE == 8);

namespace {
// Bytes of the segment file from position at on (0 when at is past its end).
Int64 s_s64BytesFrom(int fd, Int64 at) {
  struct stat st {};
  // A failed fstat also gives 0, so the dictionary is then refused as corrupt and the feature
  // table counts no records.
  if (::fstat(fd, &st) != 0 || at > st.st_size) return 0;
  return st.st_size - at;
}
}  // namespace

// Reads from the descriptor's current position, so the caller seeks first. On success the position
// is left at the first entry of the offset table.
void DictionaryHeader::Read(int fd) {
  unsigned char b[STORED_SIZE];
  if (WexReadFully(fd, b, STORED_SIZE) != STORED_SIZE) throw WexException("can't read dictionary header");
  // The identifier is copied byte for byte as stored. The other fields follow at 16, 20, 22 and
  // 24, which uses up the 32 bytes.
  std::memcpy(Uuid.bytes, b, 16);
  Count = WexGetI32(b + 16);
  Flags = WexGetU16(b + 20);
  Language = WexGetU16(b + 22);
  Reserved = WexGetU64(b + 24);
}

WexOwnDescriptor::~WexOwnDescriptor() {
  if (fd >= 0) ::close(fd);
}

WexOwnDescriptor::WexOwnDescriptor(const WexOwnDescriptor& other) {
  if (other.fd >= 0) Duplicate(other.fd);
}

WexOwnDescriptor& WexOwnDescriptor::operator=(const WexOwnDescriptor& other) {
  // Without this test a self-assignment would close the descriptor and then find nothing left to
  // duplicate.
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    // Cleared before Duplicate, which may raise; otherwise the destructor would close the same
    // number a second time.
    fd = -1;
    if (other.fd >= 0) Duplicate(other.fd);
  }
  return *this;
}

void WexOwnDescriptor::Duplicate(int from) {
  // The new descriptor is made before the old one is closed, so a failure leaves the object as it
  // was.
  const int d = ::dup(from);
  if (d < 0) throw WexException("out of file descriptors");
  if (fd >= 0) ::close(fd);
  fd = d;
}

// May be called again on the same object, as OpenDictionary does: the descriptor, header and
// bounds are then replaced by those of the new block.
void WexDictionary::Open(int fd, Int64 offset, Int32 dataSize) {
  fileDescriptor.Duplicate(fd);
  if (::lseek(fileDescriptor.Get(), offset, SEEK_SET) != offset) throw WexException("can't read dictionary header");
  header.Read(fileDescriptor.Get());
  baseOffset = offset + DictionaryHeader::STORED_SIZE;
  // The offset table and the texts stay inside the block, and the block inside the file.
  const Int64 tableBytes = 4 * (static_cast<Int64>(header.Count) + 1);
  // The table has one offset more than there are texts, the last being the end of the last text.
  // With Count 3 it takes 16 bytes, so dataSize must be at least 48; a dataSize of 60 leaves 12
  // bytes of text. The table size is formed in 64 bits, so the largest Count can't overflow it.
  if (header.Count < 0 || dataSize < DictionaryHeader::STORED_SIZE + tableBytes ||
      dataSize > s_s64BytesFrom(fileDescriptor.Get(), offset)) {
    throw WexException("corrupt dictionary");
  }
  textBytes = dataSize - DictionaryHeader::STORED_SIZE - tableBytes;
}

// An entry has no stored length: its text runs from its own offset to the next entry's offset,
// both counted from the first text byte. Offsets 0, 5, 5, 9 make entry 1 empty and entry 2 four
// bytes long.
std::string WexDictionary::AtIndex(UInt32 index) const {
  if (header.Count < 0 || index >= static_cast<UInt32>(header.Count)) throw WexException("index out of range");
  const int fd = fileDescriptor.Get();
  unsigned char b[4];
  if (::lseek(fd, baseOffset + 4 * static_cast<Int64>(index), SEEK_SET) < 0 || WexReadFully(fd, b, 4) != 4) {
    throw WexException("can't read start offset");
  }
  const UInt32 start = WexGetU32(b);
  // No seek here: the first read has left the position on the following offset, which exists for
  // the last entry too because of the extra one.
  if (WexReadFully(fd, b, 4) != 4) throw WexException("can't read end offset");
  const UInt32 end = WexGetU32(b);
  // Tested before the string is allocated, so a bad offset can't ask for more than the block's
  // text.
  if (end < start || static_cast<Int64>(end) > textBytes) throw WexException("corrupt dictionary");
  std::string text(end - start, '\0');
  const Int64 at = baseOffset + 4 * (static_cast<Int64>(header.Count) + 1) + start;
  if (::lseek(fd, at, SEEK_SET) != at || WexReadFully(fd, text.data(), text.size()) != static_cast<long>(text.size())) {
    throw WexException("can't read dictionary entry");
  }
  return text;
}

void WexFeatureTable::Open(int fd, Int64 offset, Int32 dataSize) {
  fileDescriptor.Duplicate(fd);
  baseOffset = offset;
  // Only whole records inside the file count.
  Int64 bytes = dataSize < 0 ? 0 : dataSize;
  // A table that runs past the file is shortened, where the dictionary would raise. With 30 usable
  // bytes count is 3 and the last 6 bytes are ignored.
  bytes = std::min(bytes, s_s64BytesFrom(fileDescriptor.Get(), offset));
  count = static_cast<UInt32>(bytes / WexFeature::STORED_SIZE);
}

WexFeature WexFeatureTable::AtIndex(UInt32 featureNumber) const {
  if (featureNumber >= count) throw WexException("index out of range");
  const Int64 at = baseOffset + WexFeature::STORED_SIZE * static_cast<Int64>(featureNumber);
  unsigned char b[WexFeature::STORED_SIZE];
  if (::lseek(fileDescriptor.Get(), at, SEEK_SET) != at || WexReadFully(fileDescriptor.Get(), b, sizeof b) != sizeof b) {
    throw WexException("can't read WexFeature");
  }
  WexFeature f;
  f.VectorSourceIndex = WexGetU32(b);
  f.AttributeOffset = WexGetU32(b + 4);
  return f;
}

// Reads 32 bytes from b without a check of its own; AtOffset makes sure they are there.
void WexFeatureDefinitionHeader::FromBytes(const unsigned char* b) {
  HeaderSize = WexGetU16(b);
  AttributesSize = WexGetU16(b + 2);
  NameIndex = WexGetU32(b + 4);
  AttributionIndex = WexGetU32(b + 8);
  Priority = WexGetF32(b + 12);
  FeatureType = WexGetI32(b + 16);
  PointDefinitionIndex = WexGetI32(b + 20);
  LineDefinitionIndex = WexGetI32(b + 24);
  AreaDefinitionIndex = WexGetI32(b + 28);
}

// The record must hold 8 bytes. The value offset is not stored in it: parseBlock works it out from
// the attributes before this one.
WexAttributeDefinition::WexAttributeDefinition(const unsigned char* record, Int64 valueOffset) : m_valueOffset(valueOffset) {
  m_header.NameIndex = WexGetU32(record);
  m_header.Flags = WexGetU16(record + 4);
  m_header.ValueSize = record[6];
  m_header.Reserved = record[7];
  // The low four bits give the value type and the high byte the usage, so WexAttributeFlag_Color,
  // 0x0102, is read as type 2, an integer.
  Flags = m_header.Flags;
}

const unsigned char* WexAttributeDefinition::At(const unsigned char* record, size_t recordSize, size_t width) const {
  // The record may be shorter than its definition promises, because AttributeOf keeps only the
  // bytes it got. A value of width 8 at offset 4 needs a record of at least 12 bytes.
  if (m_valueOffset < 0 || static_cast<UInt64>(m_valueOffset) + width > recordSize) throw WexException("index out of range");
  return record + m_valueOffset;
}

// These readers test the width of the type they return, 4 or 8 bytes, and not the stored
// ValueSize, which parseBlock uses to place the next value.
Int32 WexAttributeDefinition::ValueToStringIndex(const unsigned char* r, size_t n) const { return WexGetI32(At(r, n, 4)); }
Int32 WexAttributeDefinition::ValueToInt32(const unsigned char* r, size_t n) const { return WexGetI32(At(r, n, 4)); }
Int64 WexAttributeDefinition::ValueToInt64(const unsigned char* r, size_t n) const { return WexGetI64(At(r, n, 8)); }
double WexAttributeDefinition::ValueToDouble(const unsigned char* r, size_t n) const { return WexGetF64(At(r, n, 8)); }
float WexAttributeDefinition::ValueToSingle(const unsigned char* r, size_t n) const { return WexGetF32(At(r, n, 4)); }

WexFeatureDefinition::WexFeatureDefinition(const WexFeatureDefinitionHeader& h)
    : FeatureType(h.FeatureType),
      PointDefinitionIndex(h.PointDefinitionIndex),
      LineDefinitionIndex(h.LineDefinitionIndex),
      AreaDefinitionIndex(h.AreaDefinitionIndex),
      NameIndex(h.NameIndex),
      AttributesSize(h.AttributesSize) {}

// Attributes must be added in stored order, since their position is the attribute index the value
// getters take. The whole flag word is compared, so one attribute fills at most one of the quick
// indexes; if two share a usage, the later one wins. A third attribute with flags 0x0604 sets
// DepthAttributeIndex to 2.
void WexFeatureDefinition::AddAttribute(const WexAttributeDefinition& a) {
  attributeDefinitions.push_back(a);
  const int i = static_cast<int>(attributeDefinitions.size()) - 1;
  if (a.IsColor()) ColorAttributeIndex = i;
  if (a.IsPointOverride()) PointAttributeIndex = i;
  if (a.IsLineOverride()) LineAttributeIndex = i;
  if (a.IsAreaOverride()) AreaAttributeIndex = i;
  if (a.IsTextOverride()) TextAttributeIndex = i;
  if (a.IsDepth()) DepthAttributeIndex = i;
  if (a.IsTextLabel()) LabelAttributeIndex = i;
}

WexFeatureDefinitionHeader WexFeatureDefinitionBlock::AtOffset(Int64 offset) const {
  if (offset < 0 || offset + WexFeatureDefinitionHeader::STORED_SIZE > DataSize()) throw WexException("definition out of range");
  WexFeatureDefinitionHeader h;
  h.FromBytes(Data() + offset);
  return h;
}

// The position of a definition in the result is the VectorSourceIndex that features use, so none
// may be skipped or reordered.
std::vector<WexFeatureDefinition> WexFeatureDefinitionBlock::parseBlock() const {
  std::vector<WexFeatureDefinition> out;
  Int64 offset = 0;
  while (offset < DataSize()) {
    // Raises when fewer than 32 bytes are left, so a block with a partial header at its end is
    // refused as a whole.
    const WexFeatureDefinitionHeader h = AtOffset(offset);
    if (offset + WexFeatureDefinitionHeader::STORED_SIZE + h.AttributesSize > DataSize()) {
      throw WexException("definition out of range");
    }
    WexFeatureDefinition d(h);
    Int64 valueOffset = 0;
    // A remainder of less than 8 bytes yields no attribute but still counts in the step to the
    // next definition. An AttributesSize of 20 gives two attributes, and the next header starts 52
    // bytes after this one.
    for (Int64 position = 0; position + WexAttribute::STORED_SIZE <= h.AttributesSize; position += WexAttribute::STORED_SIZE) {
      WexAttributeDefinition a(Data() + offset + WexFeatureDefinitionHeader::STORED_SIZE + position, valueOffset);
      d.AddAttribute(a);
      // Values are packed without padding: sizes 4, 8 and 4 put them at offsets 0, 4 and 12.
      valueOffset += a.ValueSize();
    }
    out.push_back(std::move(d));
    // Moves on by at least 32 bytes even without attributes, so the loop ends.
    offset += WexFeatureDefinitionHeader::STORED_SIZE + h.AttributesSize;
  }
  return out;
}

// ---- members of the reader ----

Int64 WexFile::InPlaceData(Int64 blockOffset, WexBlockHeader* header, int* fd) {
  *fd = seekTo(blockOffset);
  header->Read(*fd);
  const Int64 size = FileSegmentSize();
  // The data lies in the block's own segment file, BlockHeaderSize bytes on.
  if (wexfileHeader.BlockHeaderSize < 0 || wexfileHeader.BlockHeaderSize > size) throw WexException("can't read block header");
  // (offset mod size + BlockHeaderSize) mod size, without the sum: both terms lie within
  // 0 .. size, so a segment size near the top of the range would overflow it.
  const Int64 within = blockOffset % size;
  // With a segment size of 1000 and a BlockHeaderSize of 40, room is 960: a block at 100 has its
  // data at 140, one at 980 at 20, and one at exactly 960 at 0.
  const Int64 room = size - wexfileHeader.BlockHeaderSize;
  return within >= room ? within - room : within + wexfileHeader.BlockHeaderSize;
}

// Follows NextBlockOffset from the first dictionary block until the language matches, passing over
// blocks of other kinds. An offset of 0 or less ends the chain, and an empty pointer means no
// match.
WexDictionaryPtr WexFile::OpenDictionary(DictionaryLanguage language) {
  Int64 offset = FindOffset(WexBlockId_Dictionary, wexfileHeader.DictionaryOffset);
  WexDictionaryPtr dictionary;
  WexChainGuard guard(offset);
  while (offset > 0) {
    WexBlockHeader h;
    int fd = -1;
    const Int64 data = InPlaceData(offset, &h, &fd);
    if (h.BlockId == WexBlockId_Dictionary) {
      if (!dictionary) dictionary = std::make_shared<WexDictionary>();
      // One object serves for each candidate in turn. A corrupt candidate raises and ends the
      // search, even if a later block would match.
      dictionary->Open(fd, data, h.DataSize);
      if (language == DictionaryLanguage_Any || language == dictionary->GetLanguage()) return dictionary;
    }
    offset = h.NextBlockOffset;
    if (offset > 0) guard.Visit(offset);
  }
  return {};
}

// Gives an empty pointer when there is no such block or the offset leads to another kind; unlike
// the dictionary search it looks at one block only.
WexFeatureTablePtr WexFile::OpenFeatureTable() {
  const Int64 offset = FindOffset(WexBlockId_FeatureTable, wexfileHeader.FeatureOffset);
  if (offset <= 0) return {};
  WexBlockHeader h;
  int fd = -1;
  const Int64 data = InPlaceData(offset, &h, &fd);
  if (h.BlockId != WexBlockId_FeatureTable) return {};
  auto table = std::make_shared<WexFeatureTable>();
  table->Open(fd, data, h.DataSize);
  return table;
}

WexFeatureDefinitionBlockPtr WexFile::ReadFeatureDefinitionBlock() {
  const Int64 offset = FindOffset(WexBlockId_FeatureDefinitions, wexfileHeader.FeatureOffset);
  if (offset < 1) return {};
  WexBlockPtr b = Read(offset);
  if (b->ID() != WexBlockId_FeatureDefinitions) return {};
  return std::make_shared<WexFeatureDefinitionBlock>(std::move(*b));
}

void WexFile::OpenFeatureValues() {
  const Int64 offset = FindOffset(WexBlockId_FeatureValues, wexfileHeader.FeatureOffset);
  if (offset <= 0) return;
  if (wexfileHeader.BlockHeaderSize < 0 || wexfileHeader.BlockHeaderSize > FileSegmentSize()) throw WexException("can't read block header");
  // This is a position across all segments, which seekTo resolves for each record, unlike the
  // position inside one segment that InPlaceData returns. As offset is above 0 here, 0 can stand
  // for values not opened.
  featureValuesOffset = static_cast<UInt64>(offset) + static_cast<UInt64>(wexfileHeader.BlockHeaderSize);
}

const WexFeatureDefinition& WexFile::DefinitionOf(WexFeature feature) const {
  if (feature.VectorSourceIndex >= featureDefinitions.size()) throw WexException("index out of range");
  return featureDefinitions[feature.VectorSourceIndex];
}

// Checks definition, attribute index and type before reading, then fills record with the feature's
// value bytes. The returned reference points into featureDefinitions and is valid only as long as
// that vector is unchanged.
const WexAttributeDefinition& WexFile::AttributeOf(WexFeature feature, int attributeIndex, int type, const char* message,
                                                   std::vector<unsigned char>* record) {
  const WexFeatureDefinition& d = DefinitionOf(feature);
  if (attributeIndex < 0 || static_cast<size_t>(attributeIndex) >= d.attributeDefinitions.size()) {
    throw WexException("index out of range");
  }
  const WexAttributeDefinition& a = d.attributeDefinitions[static_cast<size_t>(attributeIndex)];
  // Only the type bits are compared, so a depth attribute, 0x0604, passes as a float.
  if (a.ValueType() != type) throw WexException(message);
  if (featureValuesOffset == 0) throw WexException("can't read feature values");
  const auto at = static_cast<Int64>(featureValuesOffset + feature.AttributeOffset);
  const int fd = seekTo(at);
  // The record is read as AttributesSize bytes; the value itself must be among the bytes read.
  record->resize(d.AttributesSize);
  const long got = WexReadFully(fd, record->data(), record->size());
  // A short read is not an error yet: a record near the end of the file still serves the values
  // that were read. A failed read leaves it empty, and At then raises.
  record->resize(got > 0 ? static_cast<size_t>(got) : 0);
  return a;
}

float WexFile::GetFeatureValueAsFloat(WexFeature f, int i) {
  std::vector<unsigned char> r;
  const auto& a = AttributeOf(f, i, WexAttributeFlag_Single, "attempt to fetch non-float as float", &r);
  return a.ValueToSingle(r.data(), r.size());
}

double WexFile::GetFeatureValueAsDouble(WexFeature f, int i) {
  std::vector<unsigned char> r;
  const auto& a = AttributeOf(f, i, WexAttributeFlag_Double, "attempt to fetch non-double as double", &r);
  return a.ValueToDouble(r.data(), r.size());
}

Int64 WexFile::GetFeatureValueAsInt64(WexFeature f, int i) {
  std::vector<unsigned char> r;
  const auto& a = AttributeOf(f, i, WexAttributeFlag_Int64, "attempt to fetch non-Int64 as Int64", &r);
  return a.ValueToInt64(r.data(), r.size());
}

// Also serves colours and the point, line, area and text overrides, whose type bits are those of
// an integer.
Int32 WexFile::GetFeatureValueAsInt32(WexFeature f, int i) {
  std::vector<unsigned char> r;
  const auto& a = AttributeOf(f, i, WexAttributeFlag_Integer, "attempt to fetch non-Int32 as Int32", &r);
  return a.ValueToInt32(r.data(), r.size());
}

// Needs no open dictionary, as it returns the stored index unchecked.
Int32 WexFile::GetFeatureValueDictionaryIndex(WexFeature f, int i) {
  std::vector<unsigned char> r;
  const auto& a = AttributeOf(f, i, WexAttributeFlag_String, "attempt to fetch non-string as string", &r);
  return a.ValueToStringIndex(r.data(), r.size());
}

std::string WexFile::GetFeatureValueAsString(WexFeature f, int i) {
  const Int32 index = GetFeatureValueDictionaryIndex(f, i);
  if (!currentDictionaryPtr) throw WexException("index out of range");
  // A negative index becomes a very large unsigned one, so AtIndex refuses it: -1 turns into
  // 4294967295.
  return currentDictionaryPtr->AtIndex(static_cast<UInt32>(index));
}

// Without a dictionary nothing is equal, but an index outside an open dictionary raises instead of
// giving false.
bool WexFile::StringDictionaryEqual(std::string text, int dictionaryIndex) {
  if (!currentDictionaryPtr) return false;
  return currentDictionaryPtr->AtIndex(static_cast<UInt32>(dictionaryIndex)) == text;
}

}  // namespace Tarvel
