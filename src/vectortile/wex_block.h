// The lowest layer of the vector-tile chart file: the file header, the block header, one block
// read into memory (inflated when stored compressed), the library's exceptions and the walk of a
// block chain. The file is little-endian; every record is read field by field.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace Tarvel {

using Int8 = int8_t;
using UInt8 = uint8_t;
using Int16 = int16_t;
using UInt16 = uint16_t;
using Int32 = int32_t;
using UInt32 = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;

// The failure every reader of the library raises, with its message.
class WexException : public std::exception {
 public:
  explicit WexException(const char* message) : errorMessage(message != nullptr ? message : "") {}
  explicit WexException(const std::string& message) : errorMessage(message) {}
  ~WexException() override = default;
  const char* what() const noexcept override { return errorMessage.c_str(); }

 private:
  std::string errorMessage;
};

// A zlib stream that does not inflate. It carries no message.
class WexDecompressException : public std::exception {};

// Little-endian field readers over a byte buffer (the caller has checked the bounds).
inline UInt16 WexGetU16(const unsigned char* p) { return static_cast<UInt16>(p[0] | (p[1] << 8)); }
inline UInt32 WexGetU32(const unsigned char* p) {
  return static_cast<UInt32>(p[0]) | (static_cast<UInt32>(p[1]) << 8) | (static_cast<UInt32>(p[2]) << 16) |
         (static_cast<UInt32>(p[3]) << 24);
}
inline Int32 WexGetI32(const unsigned char* p) { return static_cast<Int32>(WexGetU32(p)); }
inline Int16 WexGetI16(const unsigned char* p) { return static_cast<Int16>(WexGetU16(p)); }
inline UInt64 WexGetU64(const unsigned char* p) {
  return static_cast<UInt64>(WexGetU32(p)) | (static_cast<UInt64>(WexGetU32(p + 4)) << 32);
}
inline Int64 WexGetI64(const unsigned char* p) { return static_cast<Int64>(WexGetU64(p)); }
float WexGetF32(const unsigned char* p);
double WexGetF64(const unsigned char* p);

// Reads exactly count bytes (retrying short reads); the number of bytes read.
long WexReadFully(int fd, void* buffer, size_t count);

enum WexBlockId : UInt16 {
  WexBlockId_Null = 0,
  WexBlockId_Empty = 1,
  WexBlockId_Information = 2,
  WexBlockId_Dictionary = 3,
  WexBlockId_TileIndex = 4,
  WexBlockId_LeafTileIndex = 5,
  WexBlockId_RasterBlock = 256,
  WexBlockId_VectorSources = 512,
  WexBlockId_FeatureTable = 513,
  WexBlockId_FeatureValues = 514,
  WexBlockId_FeatureDefinitions = 515,
  WexBlockId_VectorTile = 516,
  WexBlockId_Wx0FeatureInfo = 752,
  WexBlockId_Wx0VectorBlock = 767,
  WexBlockId_ColorTable = 768,
  WexBlockId_PresentationBlock = 768,
  WexBlockId_TextureMap = 769,
  WexBlockId_TextDefinitions_OLD = 770,
  WexBlockId_PointDefinitions = 771,
  WexBlockId_LineDefinitions = 772,
  WexBlockId_AreaDefinitions = 773,
  WexBlockId_VectorOptions = 774,
  WexBlockId_PresentationLookupTables = 775,
  WexBlockId_TextDefinitions = 776,
  WexBlockId_InformationBlock = 1024,
  WexBlockId_WexProject = 1279,
  WexBlockId_Invalid = 65533,
  WexBlockId_Test = 65534,
  WexBlockId_ANY = 65535,
};

enum WexBlockFlags : UInt16 {
  WexBlockFlags_None = 0,
  WexBlockFlags_Compressed = 1,
  WexBlockFlags_Signed = 2,
};

struct Guid {
  unsigned char bytes[16];
};

// The file header at offset 0 of the main file.
struct WexFileHeader {
  static constexpr int STORED_SIZE = 168;
  static constexpr unsigned char MAGIC[8] = {'k', 'c', 'i', 'v', 'a', 'R', 0, 0};

  unsigned char FormatId[8];
  Int64 HeaderSize;
  Int64 BlockHeaderSize;
  Int64 FileSegmentSize;
  Int64 FileSegmentCount;
  Guid Uuid;
  Int64 Version;
  Int64 MinimumVersion;
  Int64 Flags;
  Int64 TileSize;
  Int64 TileOffset;
  Int64 PresentationOffset;
  Int64 FeatureOffset;
  Int64 DictionaryOffset;
  Int64 InfoOffset;
  Int32 SoftwareVersionMajor;
  Int32 SoftwareVersionMinor;
  Int32 SoftwareVersionBuild;
  Int32 SoftwareVersionRevision;
  UInt32 BuildNumberIndex;
  UInt32 EngineeringRevIndex;
  UInt32 PartNameIndex;
  UInt32 BuildNumber;
  UInt32 PartNumberMinor;
  UInt32 PartNumberMajor;

  WexFileHeader();                    // the defaults, Uuid zero
  explicit WexFileHeader(Guid uuid);  // the defaults with that Uuid
  // Fills the fields from the 168 stored bytes.
  void FromBytes(const unsigned char* bytes);
  // Reads the header from the descriptor's position: 0, or -1 when it is not a header this
  // reader takes (short, wrong magic, HeaderSize below 17, FileSegmentSize 0 or less).
  int Read(int fd);
};

// The 16-byte header in front of every block's data.
struct WexBlockHeader {
  static constexpr int STORED_SIZE = 16;
  UInt16 BlockId;
  UInt16 Flags;
  Int32 DataSize;
  Int64 NextBlockOffset;

  WexBlockHeader();
  WexBlockHeader(WexBlockId id, WexBlockFlags flags, Int64 nextBlockOffset, Int32 dataSize);
  void FromBytes(const unsigned char* bytes);
  // Raises "can't read block header" on a short read.
  void Read(int fd);
  bool Compressed() const { return (Flags & WexBlockFlags_Compressed) != 0; }
};

// One block in memory; the typed blocks of the other modules derive from it.
class WexBlock {
 public:
  WexBlock() = default;
  explicit WexBlock(int fd) { Read(fd); }
  // A block of that kind around data already in memory (uncompressed).
  WexBlock(WexBlockId id, std::vector<unsigned char> bytes)
      : data(std::move(bytes)), dataSize(static_cast<UInt32>(data.size())),
        header(id, WexBlockFlags_None, 0, static_cast<Int32>(data.size())) {}
  virtual ~WexBlock() = default;
  WexBlock(const WexBlock&) = default;
  WexBlock& operator=(const WexBlock&) = default;
  WexBlock(WexBlock&&) = default;
  WexBlock& operator=(WexBlock&&) = default;

  // Reads header and data at the descriptor's position. The stored DataSize is checked against
  // the bytes left in the segment file before anything is allocated ("Can't read data").
  void Read(int fd);
  WexBlockId ID() const { return static_cast<WexBlockId>(header.BlockId); }
  bool Compressed() const { return header.Compressed(); }
  int DataSize() const { return static_cast<int>(dataSize); }
  const unsigned char* Data() const { return data.data(); }
  Int64 NextBlockOffset() const { return header.NextBlockOffset; }
  const WexBlockHeader& Header() const { return header; }

 protected:
  std::vector<unsigned char> data;
  UInt32 dataSize = 0;
  WexBlockHeader header;
};
using WexBlockPtr = std::shared_ptr<WexBlock>;

// One segment file of the reader.
struct WexFileDescriptor {
  bool opened = false;
  int fileDescriptor = -1;
  WexFileDescriptor() = default;
  explicit WexFileDescriptor(int fd) : opened(true), fileDescriptor(fd) {}
};

namespace Util {
// Inflates a zlib stream in 4096-byte steps; raises WexDecompressException on a stream that
// does not inflate, and on one that inflates past 64 MiB.
std::vector<unsigned char> Decompress(const unsigned char* source, int length);
}  // namespace Util

// "0"-"9", "a"-"f" for 0-15, "x" for anything else.
std::string hexstring(int v);

// Cycle guard of a chain walk (Brent's test, constant memory): Visit each offset the walk moves
// to; an offset met again raises "block chain loops".
class WexChainGuard {
 public:
  explicit WexChainGuard(Int64 start) : tortoise(start) {}
  void Visit(Int64 offset);

 private:
  Int64 tortoise;
  UInt64 power = 1;
  UInt64 steps = 0;
};

}  // namespace Tarvel
