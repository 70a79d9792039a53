// The string dictionary, the feature table, the feature definitions and their attributes. The
// dictionary and the feature table are read in place, entry by entry, through a descriptor of
// their own; the definitions are loaded once and parsed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vectortile/wex_block.h"

namespace Tarvel {

enum DictionaryLanguage : UInt16 {
  DictionaryLanguage_Unknown = 0,
  DictionaryLanguage_English = 1,
  DictionaryLanguage_Any = 65535,
};

struct DictionaryHeader {
  static constexpr int STORED_SIZE = 32;
  Guid Uuid{};
  Int32 Count = 0;
  UInt16 Flags = 0;
  UInt16 Language = DictionaryLanguage_Unknown;
  UInt64 Reserved = 0;
  // Raises "can't read dictionary header" on a short read.
  void Read(int fd);
};

// A descriptor duplicated for one table read in place: closed with its owner, duplicated again
// by a copy.
class WexOwnDescriptor {
 public:
  WexOwnDescriptor() = default;
  ~WexOwnDescriptor();
  WexOwnDescriptor(const WexOwnDescriptor& other);
  WexOwnDescriptor& operator=(const WexOwnDescriptor& other);
  // Duplicates fd; raises "out of file descriptors".
  void Duplicate(int fd);
  int Get() const { return fd; }

 private:
  int fd = -1;
};

class WexDictionary {
 public:
  // fd: the segment's descriptor; offset: the position of the block's data in that segment;
  // dataSize: the block's stored DataSize. The offset table must lie inside the data and the
  // data inside the segment file ("corrupt dictionary").
  void Open(int fd, Int64 offset, Int32 dataSize);
  Int32 Count() const { return header.Count; }
  DictionaryLanguage GetLanguage() const { return static_cast<DictionaryLanguage>(header.Language); }
  // The text of entry index: exactly the stored bytes. "index out of range" for an index of
  // Count or more, "corrupt dictionary" for an entry ending before its start or past the block.
  std::string AtIndex(UInt32 index) const;

 private:
  DictionaryHeader header;
  WexOwnDescriptor fileDescriptor;
  Int64 baseOffset = 0;
  Int64 textBytes = 0;  // bytes of text after the offset table inside the block
};
using WexDictionaryPtr = std::shared_ptr<WexDictionary>;

// The feature-table entry of a feature number.
struct WexFeature {
  static constexpr int STORED_SIZE = 8;
  UInt32 VectorSourceIndex = 0;
  UInt32 AttributeOffset = 0;
};

class WexFeatureTable {
 public:
  void Open(int fd, Int64 offset, Int32 dataSize);
  // "index out of range" past the table, "can't read WexFeature" on a short read.
  WexFeature AtIndex(UInt32 featureNumber) const;
  UInt32 Count() const { return count; }

 private:
  WexOwnDescriptor fileDescriptor;
  Int64 baseOffset = 0;
  UInt32 count = 0;
};
using WexFeatureTablePtr = std::shared_ptr<WexFeatureTable>;

enum WexFeatureTypes : Int32 {
  WexFeatureTypes_General = 0,
  WexFeatureTypes_DepthSounding = 1,
  WexFeatureTypes_DepthArea = 2,
  WexFeatureTypes_DepthContour = 3,
};

enum WexAttributeFlag : UInt16 {
  WexAttributeFlag_None = 0,
  WexAttributeFlag_String = 1,
  WexAttributeFlag_Integer = 2,
  WexAttributeFlag_Int64 = 3,
  WexAttributeFlag_Single = 4,
  WexAttributeFlag_Double = 5,
  WexAttributeFlag_ValueType = 0x000F,
  WexAttributeFlag_Color = 0x0102,
  WexAttributeFlag_Point = 0x0202,
  WexAttributeFlag_Line = 0x0302,
  WexAttributeFlag_Area = 0x0402,
  WexAttributeFlag_Text = 0x0502,
  WexAttributeFlag_Depth = 0x0604,
  WexAttributeFlag_Height = 0x0704,
  WexAttributeFlag_Distance = 0x0804,
  WexAttributeFlag_Speed = 0x0904,
  WexAttributeFlag_Direction = 0x0A04,
  WexAttributeFlag_Description = 0x0B01,
  WexAttributeFlag_TextLabel = 0x0C01,
  WexAttributeFlag_Name = 0x0D01,
  WexAttributeFlag_UsageMask = 0xFF00,
};

struct WexFeatureDefinitionHeader {
  static constexpr int STORED_SIZE = 32;
  UInt16 HeaderSize = 0;
  UInt16 AttributesSize = 0;
  UInt32 NameIndex = 0;
  UInt32 AttributionIndex = 0;
  float Priority = 0;
  Int32 FeatureType = 0;
  Int32 PointDefinitionIndex = 0;
  Int32 LineDefinitionIndex = 0;
  Int32 AreaDefinitionIndex = 0;
  void FromBytes(const unsigned char* b);
};

struct WexAttribute {
  static constexpr int STORED_SIZE = 8;
  UInt32 NameIndex = 0;
  UInt16 Flags = 0;
  UInt8 ValueSize = 0;
  UInt8 Reserved = 0;
};

class WexAttributeDefinition {
 public:
  WexAttributeDefinition(const unsigned char* record, Int64 valueOffset);
  static int SizeOffWexAttribute() { return WexAttribute::STORED_SIZE; }
  int ValueType() const { return Flags & WexAttributeFlag_ValueType; }
  int ValueSize() const { return m_header.ValueSize; }
  UInt32 NameIndex() const { return m_header.NameIndex; }
  Int64 ValueOffset() const { return m_valueOffset; }
  bool IsColor() const { return Flags == WexAttributeFlag_Color; }
  bool IsPointOverride() const { return Flags == WexAttributeFlag_Point; }
  bool IsLineOverride() const { return Flags == WexAttributeFlag_Line; }
  bool IsAreaOverride() const { return Flags == WexAttributeFlag_Area; }
  bool IsTextOverride() const { return Flags == WexAttributeFlag_Text; }
  bool IsDepth() const { return Flags == WexAttributeFlag_Depth; }
  bool IsTextLabel() const { return Flags == WexAttributeFlag_TextLabel; }
  // Readers of a value record of recordSize bytes; "index out of range" when the value does
  // not lie inside it.
  Int32 ValueToStringIndex(const unsigned char* record, size_t recordSize) const;
  Int32 ValueToInt32(const unsigned char* record, size_t recordSize) const;
  Int64 ValueToInt64(const unsigned char* record, size_t recordSize) const;
  double ValueToDouble(const unsigned char* record, size_t recordSize) const;
  float ValueToSingle(const unsigned char* record, size_t recordSize) const;

  UInt16 Flags;
  WexAttribute m_header;
  Int64 m_valueOffset;

 private:
  const unsigned char* At(const unsigned char* record, size_t recordSize, size_t width) const;
};

class WexFeatureDefinition {
 public:
  explicit WexFeatureDefinition(const WexFeatureDefinitionHeader& h);
  void AddAttribute(const WexAttributeDefinition& a);

  Int32 FeatureType;
  Int32 PointDefinitionIndex;
  Int32 LineDefinitionIndex;
  Int32 AreaDefinitionIndex;
  UInt32 NameIndex;
  UInt16 AttributesSize;
  std::vector<WexAttributeDefinition> attributeDefinitions;
  int ColorAttributeIndex = -1;
  int PointAttributeIndex = -1;
  int LineAttributeIndex = -1;
  int AreaAttributeIndex = -1;
  int TextAttributeIndex = -1;
  int DepthAttributeIndex = -1;
  int LabelAttributeIndex = -1;
};

class WexFeatureDefinitionBlock : public WexBlock {
 public:
  WexFeatureDefinitionBlock() = default;
  explicit WexFeatureDefinitionBlock(WexBlock&& b) : WexBlock(std::move(b)) {}
  // The 32 bytes at that data offset; "definition out of range" when they are not all inside.
  WexFeatureDefinitionHeader AtOffset(Int64 offset) const;
  // The definitions in block order; a definition running past the block raises "definition
  // out of range".
  std::vector<WexFeatureDefinition> parseBlock() const;
};
using WexFeatureDefinitionBlockPtr = std::shared_ptr<WexFeatureDefinitionBlock>;

}  // namespace Tarvel
