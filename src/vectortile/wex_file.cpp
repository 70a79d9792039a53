// The reader object, its segment files and block chains, the side file, and the plain-function
// interface through which the chart area reaches it.
#include "vectortile/wex_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "core/service/log_me.h"
#include "vectortile/wex_library.h"

namespace Tarvel {

namespace {
// Maps offsets that run over a chart file and its segment files to a descriptor positioned in the
// right segment, and loads what the chart display needs from there. Open reads the header first,
// because the segment size and the starts of the block chains come from it. Lookups then go from
// FindOffset, which walks a chain of block headers, to seekTo and openFile, which opens a segment
// on first use. Failures inside the class travel as exceptions; WexFile_Check and WexFile_Open at
// the end turn them into FALSE or a null handle.
constexpr const char* WEX_INI = "/mnt/mmc0/wex.ini";
// Segment numbers past this many are refused before the descriptor list grows to them.
constexpr UInt32 SEGMENTS_MAX = 4096;
}  // namespace

WexFile::WexFile() = default;

// The three header strings come from malloc in OwnText, so they are released with std::free and
// not with delete.
WexFile::~WexFile() {
  CloseAll();
  std::free(textStyles);
  std::free(buildNumber);
  std::free(engineeringRev);
  std::free(partName);
  textStyles = nullptr;
  buildNumber = engineeringRev = partName = nullptr;
}

// Entries may be unopened placeholders: openFile grows the list up to the segment it needs, so
// asking for segment 3 right after Open leaves 1 and 2 empty. The opened flag keeps their
// descriptor value from being closed.
void WexFile::CloseAll() {
  for (WexFileDescriptor& d : fileDescriptors) {
    if (d.opened) ::close(d.fileDescriptor);
    d = WexFileDescriptor();
  }
  fileDescriptors.clear();
}

// Segment 0 is the base file itself. The others replace its extension with "w" and two hexadecimal
// parts: n = 18 gives hexstring(1) and hexstring(2). A base name without a dot gets the extension
// appended.
std::string WexFile::getSegmentFileName(int n) const {
  if (n == 0) return baseFilename;
  const std::string extension = "w" + hexstring(n / 16) + hexstring(n % 16);
  const size_t dot = baseFilename.rfind('.');
  if (dot == std::string::npos) return baseFilename + "." + extension;
  return baseFilename.substr(0, dot) + "." + extension;
}

// Makes sure the segment holding this offset is open; raises WexException when it cannot be.
// Descriptors stay open until CloseAll, so later reads of the same segment cost no further open.
void WexFile::openFile(Int64 offset) {
  // Tested before the division below, which a segment size of zero would break.
  if (FileSegmentSize() <= 0 || offset < 0) throw WexException("can't open " + baseFilename);
  const Int64 segment = offset / FileSegmentSize();
  // A damaged offset could name an enormous segment and make the resize below exhaust memory. The
  // remainder only keeps the number in the message small.
  if (segment >= SEGMENTS_MAX) throw WexException("can't open " + getSegmentFileName(static_cast<int>(segment % 256)));
  const auto n = static_cast<UInt32>(segment);
  if (fileDescriptors.size() <= n) fileDescriptors.resize(n + 1);
  if (!fileDescriptors[n].opened) {
    const std::string name = getSegmentFileName(static_cast<int>(n));
    const int fd = HOSTFS_open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw WexException("can't open " + name);
    fileDescriptors[n] = WexFileDescriptor(fd);
  }
}

// With a segment size of 1000, offset 2500 selects segment 2 and position 500. The descriptor is
// shared by all reads of that segment, so its position holds only until the next seekTo there.
int WexFile::seekTo(Int64 offset) {
  openFile(offset);
  const int fd = fileDescriptors[static_cast<size_t>(offset / FileSegmentSize())].fileDescriptor;
  ::lseek(fd, offset % FileSegmentSize(), SEEK_SET);
  return fd;
}

// Returns the offset of the first block of this kind in the chain, or the zero or negative link
// that ended the chain when there is none. Callers must test for a result above 0.
Int64 WexFile::FindOffset(WexBlockId id, Int64 start) {
  Int64 offset = start;
  // The guard is given the start and then each following offset before its header is read, since a
  // damaged link may lead back to an earlier block.
  WexChainGuard guard(start);
  while (offset > 0) {
    WexBlockHeader h;
    h.Read(seekTo(offset));
    if (h.BlockId == id || (id == WexBlockId_TextDefinitions && h.BlockId == WexBlockId_TextDefinitions_OLD)) return offset;
    offset = h.NextBlockOffset;
    if (offset > 0) guard.Visit(offset);
  }
  return offset;
}

// Picks the chain in which a kind of block is kept; the header holds the start of each chain. A
// new block kind must be added here, or the lookup raises.
Int64 WexFile::FindOffset(WexBlockId id) {
  switch (id) {
    case WexBlockId_Dictionary:
      return FindOffset(id, wexfileHeader.DictionaryOffset);
    case WexBlockId_TileIndex:
    case WexBlockId_RasterBlock:
      return FindOffset(id, wexfileHeader.TileOffset);
    case WexBlockId_VectorSources:
    case WexBlockId_FeatureTable:
    case WexBlockId_FeatureValues:
    case WexBlockId_FeatureDefinitions:
    case WexBlockId_Wx0FeatureInfo:
      return FindOffset(id, wexfileHeader.FeatureOffset);
    default:
      break;
  }
  // A range test on the enum values, so the kinds numbered between these two all count as
  // presentation blocks.
  if (id >= WexBlockId_ColorTable && id <= WexBlockId_TextDefinitions) return FindOffset(id, wexfileHeader.PresentationOffset);
  throw WexException("bad blockId in FindOffset(): " + std::to_string(static_cast<int>(id)));
}

// The block is built from the descriptor's current position, so seekTo has to come first.
WexBlockPtr WexFile::Read(Int64 offset) { return std::make_shared<WexBlock>(seekTo(offset)); }

// Looks at the header and the presence of the segment files, not at any block. The base name is
// stored first because getSegmentFileName derives the other names from it.
bool WexFile::Check(std::string path) {
  baseFilename = path;
  const int fd = HOSTFS_open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  WexFileHeader h;
  const int rc = h.Read(fd);
  ::close(fd);
  if (rc != 0) return false;
  wexfileHeader = h;
  // Accepts files of version 4 or later whose minimum version is at most 4.
  if (h.MinimumVersion >= 5 || h.Version < 4) return false;
  // Starts at 1 because segment 0 was opened above; the limit is the one openFile applies.
  for (Int64 n = 1; n < h.FileSegmentCount; n++) {
    if (n >= SEGMENTS_MAX) return false;
    const int s = HOSTFS_open(getSegmentFileName(static_cast<int>(n)).c_str(), O_RDONLY | O_CLOEXEC);
    if (s < 0) return false;
    ::close(s);
  }
  return true;
}

// Copies a dictionary entry into a buffer the reader owns, so the plain interface can return a C
// string that outlives the temporary std::string.
char* WexFile::OwnText(UInt32 index) {
  const std::string text = currentDictionaryPtr->AtIndex(index);
  const size_t length = std::strlen(text.c_str());  // up to the first zero byte
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.data(), length);
  copy[length] = '\0';
  return copy;
}

// The order matters: the header gives the chain starts, and the dictionary must be there before
// OwnText looks up its strings. A missing feature table is only reported, while missing
// definitions, dictionary or icon sheet raise.
void WexFile::Open(std::string path) {
  baseFilename = path;
  CloseAll();
  const int fd = HOSTFS_open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw WexException("can't open " + path);
  // Stored before the header is read, so that CloseAll closes the descriptor even if a later step
  // raises.
  fileDescriptors.emplace_back(fd);
  if (wexfileHeader.Read(fd) != 0) throw WexException("can't read file header");
  featureTablePtr = OpenFeatureTable();
  if (!featureTablePtr) std::printf("can't open feature table\n");
  featureDefinitionBlockPtr = ReadFeatureDefinitionBlock();
  if (!featureDefinitionBlockPtr) throw WexException("no feature definitions");
  featureDefinitions = featureDefinitionBlockPtr->parseBlock();
  OpenFeatureValues();
  currentDictionaryPtr = OpenDictionary(DictionaryLanguage_Any);
  if (!currentDictionaryPtr) throw WexException("no dictionary");
  createThemeNameIndices();
  areaDefinitionBlockPtr = ReadAreaDefinitionBlock();
  lineDefinitionBlockPtr = ReadLineDefinitionBlock();
  pointDefinitionBlockPtr = ReadPointDefinitionBlock();
  vectorOptionsBlockPtr = ReadVectorOptionsBlock();
  queryResponseIcons = ReadWexTextureMapBlock(0xFFFFFFFFu);
  if (!queryResponseIcons) throw WexException("no icon sheet");
  queryResponseIcons->createIcons();
  buildNumber = OwnText(wexfileHeader.BuildNumberIndex);
  engineeringRev = OwnText(wexfileHeader.EngineeringRevIndex);
  partName = OwnText(wexfileHeader.PartNameIndex);
  // All ones stands for no theme loaded yet.
  currentThemeNameIndex = 0xFFFFFFFFu;
  HandleWexIni();
  // The process-wide ratio of the display levels (ignored unless 0.1 < ratio < 8).
  if (minTileRatio >= 0) WebMercator::SetMinRatio(minTileRatio);
  if (debugLevel >= 1) PrintSummary();
  std::fflush(stdout);
}

// Needs the dictionary and the three owned strings, which is why Open calls it last.
void WexFile::PrintSummary() {
  const WexFileHeader& h = wexfileHeader;
  std::printf("Software Version: Major, Minor, Build, Revision = %d, %d, %d, %d\n", static_cast<int>(h.SoftwareVersionMajor),
              static_cast<int>(h.SoftwareVersionMinor), static_cast<int>(h.SoftwareVersionBuild),
              static_cast<int>(h.SoftwareVersionRevision));
  std::printf("Build Number, Part Number Minor, Part Number Major = %u, %u, %u\n", static_cast<unsigned>(h.BuildNumber),
              static_cast<unsigned>(h.PartNumberMinor), static_cast<unsigned>(h.PartNumberMajor));
  std::printf("Build Number string: \"%s\"\n", buildNumber);
  std::printf("Engineering Rev string: \"%s\"\n", engineeringRev);
  std::printf("Part Name string: \"%s\"\n", partName);
  std::printf("Feature Definitions:\n");
  for (size_t i = 0; i < featureDefinitions.size(); i++) {
    const WexFeatureDefinition& d = featureDefinitions[i];
    std::printf("%zu name = \"%s\" (%u)\n", i, currentDictionaryPtr->AtIndex(d.NameIndex).c_str(), static_cast<unsigned>(d.NameIndex));
    for (size_t j = 0; j < d.attributeDefinitions.size(); j++) {
      const UInt32 n = d.attributeDefinitions[j].NameIndex();
      std::printf("%zu %zu name = \"%s\" (%u)\n", i, j, currentDictionaryPtr->AtIndex(n).c_str(), static_cast<unsigned>(n));
    }
  }
}

// Reads "key = value" lines; unknown keys are ignored. The mere presence of the file raises
// debugLevel to 1, which a "debuglevel" line can then change.
void WexFile::HandleWexIni() {
  debugLevel = 0;
  FILE* f = HOSTFS_fopen(WEX_INI, "r");
  if (f == nullptr) return;
  debugLevel = 1;
  char line[120];
  // A line longer than 119 characters arrives in pieces, and each piece is parsed as a line of its
  // own.
  while (std::fgets(line, sizeof line, f) != nullptr) {
    const char* p = line;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0' || *p == '#') continue;
    const char* keyStart = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p)) && *p != '=') p++;
    const std::string key(keyStart, static_cast<size_t>(p - keyStart));
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) && *p != '\n') p++;
    if (*p != '=') continue;
    p++;
    while (*p == ' ' || *p == '\t') p++;
    // Digits are taken while the value is below 100000000, so it stays under ten digits and cannot
    // overflow; 123456789012 is read as 123456789. Without digits the value is 0.
    long value = 0;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    while (*p >= '0' && *p <= '9' && value < 100000000L) value = value * 10 + (*p++ - '0');
    if (negative) value = -value;
    if (key == "mintilesize") {
      // With a tile size of 256, a value of 128 gives 0.5. A negative value leaves the ratio
      // negative, which Open treats as not given.
      if (TileSize() != 0) minTileRatio = static_cast<double>(value) / static_cast<double>(TileSize());
    } else if (key == "debuglevel") {
      debugLevel = static_cast<int>(value);
    }
  }
  std::fclose(f);
}

}  // namespace Tarvel

// ---- the plain-function interface ----

using Tarvel::WexFile;

namespace {
WexFile* s_pReader(WexFileH h) { return reinterpret_cast<WexFile*>(h); }
}  // namespace

// Uses a temporary reader, so nothing stays open; an exception counts as a file that is not
// accepted.
BOOLEAN WexFile_Check(const char* pcPath) {
  if (pcPath == nullptr) return FALSE;
  try {
    WexFile reader;
    return reader.Check(pcPath) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

// No exception leaves this function: each kind is logged and ends in a null handle. The caller
// releases a non-null handle with WexFile_Close.
WexFileH WexFile_Open(const char* pcPath) {
  if (pcPath == nullptr) return nullptr;
  WexFile* reader = nullptr;
  try {
    reader = new WexFile();
    reader->Open(pcPath);
    return reinterpret_cast<WexFileH>(reader);
  } catch (const Tarvel::WexDecompressException&) {
    log_me("WexFile_Open: %s: %s", pcPath, "decompression error");
  } catch (const std::bad_alloc&) {
    log_me("WexFile_Open: %s: %s", pcPath, "out of memory");
  } catch (const std::exception& e) {
    log_me("WexFile_Open: %s: %s", pcPath, e.what());
  } catch (...) {
    log_me("WexFile_Open: %s: %s", pcPath, "unknown failure");
  }
  // Reached after a failure only; the destructor closes the segments opened so far. The pointer is
  // still null if the constructor itself failed, and deleting null does nothing.
  delete reader;
  return nullptr;
}

void WexFile_Close(WexFileH file) { delete s_pReader(file); }

// The getters accept a null handle: signed numbers answer -1, strings a null pointer and unsigned
// numbers 0xFFFFFFFF.
S32 WexFile_SoftwareVersionMajor(WexFileH f) { return f == nullptr ? -1 : s_pReader(f)->SoftwareVersionMajor(); }
S32 WexFile_SoftwareVersionMinor(WexFileH f) { return f == nullptr ? -1 : s_pReader(f)->SoftwareVersionMinor(); }
S32 WexFile_SoftwareVersionBuild(WexFileH f) { return f == nullptr ? -1 : s_pReader(f)->SoftwareVersionBuild(); }
S32 WexFile_SoftwareVersionRevision(WexFileH f) { return f == nullptr ? -1 : s_pReader(f)->SoftwareVersionRevision(); }
// The string belongs to the reader, so the pointer is valid until WexFile_Close.
const char* WexFile_BuildNumber(WexFileH f) { return f == nullptr ? nullptr : s_pReader(f)->BuildNumber(); }
const char* WexFile_EngineeringRev(WexFileH f) { return f == nullptr ? nullptr : s_pReader(f)->EngineeringRev(); }
const char* WexFile_PartName(WexFileH f) { return f == nullptr ? nullptr : s_pReader(f)->PartName(); }
U32 WexFile_BuildNumberTimes1000(WexFileH f) { return f == nullptr ? 0xFFFFFFFFu : s_pReader(f)->BuildNumberTimes1000(); }
U32 WexFile_PartNumberMajor(WexFileH f) { return f == nullptr ? 0xFFFFFFFFu : s_pReader(f)->PartNumberMajor(); }
U32 WexFile_PartNumberMinor(WexFileH f) { return f == nullptr ? 0xFFFFFFFFu : s_pReader(f)->PartNumberMinor(); }

Tarvel::WexFile* WexFile_pReader(WexFileH file) { return s_pReader(file); }
