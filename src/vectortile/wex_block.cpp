// File header, block header, blocks and their inflation.
#include "vectortile/wex_block.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace Tarvel {

// Turns stored bytes into file headers and blocks in memory. Reads run forward from the
// descriptor's current position, so the caller seeks first. WexBlock::Read takes the 16-byte
// header, then the data behind it, and passes compressed data through Util::Decompress.
// WexFileHeader::Read reports failure by returning -1, while the block readers throw.
// WexChainGuard is separate: it keeps its own state from one Visit to the next while a caller
// follows a chain.
static_assert(WexFileHeader::STORED_SIZE == 168);
static_assert(WexBlockHeader::STORED_SIZE == 16);

namespace {
constexpr size_t INFLATE_STEP = 4096;
constexpr size_t INFLATE_LIMIT = size_t{64} << 20;
}  // namespace

// The integer is put together from single bytes first, so the host's byte order does not matter;
// memcpy then reinterprets its bits without breaking the aliasing rules.
float WexGetF32(const unsigned char* p) {
  const UInt32 u = WexGetU32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

double WexGetF64(const unsigned char* p) {
  const UInt64 u = WexGetU64(p);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

long WexReadFully(int fd, void* buffer, size_t count) {
  size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd, out + done, count - done);
    // A signal arrived before any byte was transferred, so the same read is repeated.
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end the loop. Callers notice either by comparing the
    // result with count.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

WexFileHeader::WexFileHeader() : WexFileHeader(Guid{}) {}

// These defaults also fill in for fields that a short stored header lacks; s_vDefaultBytes writes
// out the non-zero ones, so a new non-zero default must be added there too.
WexFileHeader::WexFileHeader(Guid uuid) {
  std::memcpy(FormatId, MAGIC, sizeof FormatId);
  HeaderSize = STORED_SIZE;
  BlockHeaderSize = 16;
  FileSegmentSize = Int64{1} << 30;
  FileSegmentCount = 0;
  Uuid = uuid;
  Version = 1;
  MinimumVersion = 1;
  Flags = 0;
  TileSize = 256;
  TileOffset = PresentationOffset = FeatureOffset = DictionaryOffset = InfoOffset = 0;
  SoftwareVersionMajor = SoftwareVersionMinor = SoftwareVersionBuild = SoftwareVersionRevision = 0;
  BuildNumberIndex = EngineeringRevIndex = PartNameIndex = 0;
  BuildNumber = PartNumberMinor = PartNumberMajor = 0;
}

void WexFileHeader::FromBytes(const unsigned char* b) {
  std::memcpy(FormatId, b, 8);
  HeaderSize = WexGetI64(b + 8);
  BlockHeaderSize = WexGetI64(b + 16);
  FileSegmentSize = WexGetI64(b + 24);
  FileSegmentCount = WexGetI64(b + 32);
  std::memcpy(Uuid.bytes, b + 40, 16);
  Version = WexGetI64(b + 56);
  MinimumVersion = WexGetI64(b + 64);
  Flags = WexGetI64(b + 72);
  TileSize = WexGetI64(b + 80);
  TileOffset = WexGetI64(b + 88);
  PresentationOffset = WexGetI64(b + 96);
  FeatureOffset = WexGetI64(b + 104);
  DictionaryOffset = WexGetI64(b + 112);
  InfoOffset = WexGetI64(b + 120);
  SoftwareVersionMajor = WexGetI32(b + 128);
  SoftwareVersionMinor = WexGetI32(b + 132);
  SoftwareVersionBuild = WexGetI32(b + 136);
  SoftwareVersionRevision = WexGetI32(b + 140);
  BuildNumberIndex = WexGetU32(b + 144);
  EngineeringRevIndex = WexGetU32(b + 148);
  PartNameIndex = WexGetU32(b + 152);
  BuildNumber = WexGetU32(b + 156);
  PartNumberMinor = WexGetU32(b + 160);
  PartNumberMajor = WexGetU32(b + 164);
}

// The default column written out, so that a shorter stored header keeps the defaults for
// every field it lacks (a field cut in the middle takes its leading bytes from the file).
static void s_vDefaultBytes(unsigned char* b) {
  const WexFileHeader d;
  std::memset(b, 0, WexFileHeader::STORED_SIZE);
  // Stores v with its lowest byte first at offset at, the reverse of WexGetI64. The offsets must
  // match those in FromBytes.
  auto put64 = [b](int at, Int64 v) {
    for (int i = 0; i < 8; i++) b[at + i] = static_cast<unsigned char>(static_cast<UInt64>(v) >> (8 * i));
  };
  std::memcpy(b, WexFileHeader::MAGIC, 8);
  put64(8, d.HeaderSize);
  put64(16, d.BlockHeaderSize);
  put64(24, d.FileSegmentSize);
  put64(32, d.FileSegmentCount);
  put64(56, d.Version);
  put64(64, d.MinimumVersion);
  put64(80, d.TileSize);
}

int WexFileHeader::Read(int fd) {
  unsigned char b[STORED_SIZE];
  unsigned char first[16];
  if (WexReadFully(fd, first, 16) != 16) return -1;
  if (std::memcmp(first, MAGIC, 8) != 0) return -1;
  const Int64 stored = WexGetI64(first + 8);
  if (stored < 17) return -1;
  // Never more than STORED_SIZE bytes are read in total. A stored size of 100 gives rest = 84; one
  // of 200 gives 152, and the 32 extra bytes stay unread.
  const size_t rest = stored < STORED_SIZE ? static_cast<size_t>(stored - 16) : STORED_SIZE - 16;
  unsigned char read[STORED_SIZE];
  std::memcpy(read, first, 16);
  if (WexReadFully(fd, read + 16, rest) != static_cast<long>(rest)) return -1;
  if (stored == STORED_SIZE) {
    std::memcpy(b, read, STORED_SIZE);
  } else {
    s_vDefaultBytes(b);
    // With a stored size of 100, bytes 0 to 99 come from the file and 100 to 167 keep their
    // defaults. PresentationOffset, at 96, then gets only its low four bytes from the file. A
    // larger header overwrites every default.
    std::memcpy(b, read, 16 + rest);
  }
  FromBytes(b);
  // A segment size of 0 or less cannot map an offset to a segment file.
  if (FileSegmentSize <= 0) return -1;
  return 0;
}

WexBlockHeader::WexBlockHeader() : BlockId(WexBlockId_Null), Flags(WexBlockFlags_None), DataSize(0), NextBlockOffset(0) {}

WexBlockHeader::WexBlockHeader(WexBlockId id, WexBlockFlags flags, Int64 nextBlockOffset, Int32 dataSize)
    : BlockId(id), Flags(flags), DataSize(dataSize), NextBlockOffset(nextBlockOffset) {}

void WexBlockHeader::FromBytes(const unsigned char* b) {
  BlockId = WexGetU16(b);
  Flags = WexGetU16(b + 2);
  DataSize = WexGetI32(b + 4);
  NextBlockOffset = WexGetI64(b + 8);
}

void WexBlockHeader::Read(int fd) {
  unsigned char b[STORED_SIZE];
  if (WexReadFully(fd, b, STORED_SIZE) != STORED_SIZE) throw WexException("can't read block header");
  FromBytes(b);
}

void WexBlock::Read(int fd) {
  header.Read(fd);
  // The bytes left in the segment file after the header bound the data before it is sized.
  struct stat st {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  // The position is taken after the header, so st_size - at is what can follow it: at 900 in a
  // 1000-byte file, DataSize may be at most 100. Compressed data needs at least 4 bytes because
  // the inflation below skips that many.
  if (header.DataSize < 0 || at < 0 || ::fstat(fd, &st) != 0 || static_cast<Int64>(header.DataSize) > st.st_size - at ||
      (header.Compressed() && header.DataSize < 4)) {
    throw WexException("Can't read data");
  }
  std::vector<unsigned char> stored(static_cast<size_t>(header.DataSize));
  if (WexReadFully(fd, stored.data(), stored.size()) != static_cast<long>(stored.size())) throw WexException("Can't read data");
  if (header.Compressed()) {
    data = Util::Decompress(stored.data() + 4, header.DataSize - 4);
  } else {
    data = std::move(stored);
  }
  // The size after inflation; header.DataSize keeps the stored size.
  dataSize = static_cast<UInt32>(data.size());
}

std::vector<unsigned char> Util::Decompress(const unsigned char* source, int length) {
  z_stream zs{};
  zs.next_in = const_cast<unsigned char*>(source);
  zs.avail_in = length > 0 ? static_cast<uInt>(length) : 0;
  if (inflateInit(&zs) != Z_OK) throw WexDecompressException();
  std::vector<unsigned char> out;
  unsigned char window[INFLATE_STEP];
  for (;;) {
    zs.next_out = window;
    zs.avail_out = INFLATE_STEP;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      inflateEnd(&zs);
      throw WexDecompressException();
    }
    const size_t produced = INFLATE_STEP - zs.avail_out;
    // Checked before the insert, so out never grows past the limit; reaching it exactly is
    // allowed. The z_stream has no destructor, so each way out calls inflateEnd itself.
    if (out.size() + produced > INFLATE_LIMIT) {
      inflateEnd(&zs);
      throw WexDecompressException();
    }
    out.insert(out.end(), window, window + produced);
    // A window not filled means inflate had no more to give. Output of exactly 8192 bytes fills
    // two windows, and a third pass producing nothing ends the loop.
    if (zs.avail_out != 0) break;
  }
  inflateEnd(&zs);
  return out;
}

std::string hexstring(int v) {
  if (v >= 0 && v <= 9) return std::string(1, static_cast<char>('0' + v));
  if (v >= 10 && v <= 15) return std::string(1, static_cast<char>('a' + v - 10));
  return "x";
}

// Compares each offset with one remembered offset, which moves forward after 1, 2, 4, ... steps,
// so it ends up inside any loop with enough steps to get round it. For 10, 20, 30, 20 starting at
// 10: 20 is remembered, 30 passes, and the second 20 throws.
void WexChainGuard::Visit(Int64 offset) {
  if (offset == tortoise) throw WexException("block chain loops");
  if (++steps == power) {
    tortoise = offset;
    power *= 2;
    steps = 0;
  }
}

}  // namespace Tarvel
