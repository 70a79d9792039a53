// Area, line and point definitions, vector options, colour tables and theme names.
#include "vectortile/wex_presentation.h"

#include <string>

#include "vectortile/wex_file.h"

namespace Tarvel {

// Decodes the presentation blocks of a vector-tile file into definition records, colours and
// options, and finds the colour table or other block that belongs to a theme. The WexFile readers
// follow the block chain from PresentationOffset and move a block they find into its typed class,
// whose accessors then decode fields on demand through Record, the bounds check. Theme names are
// resolved in two steps: createThemeNameIndices fills a map from name to dictionary index, and
// getThemeNameIndex gives the index that FindThemeBlock matches. An absent block comes back as an
// empty pointer, while a record outside its block throws.
static_assert(WexAreaDefinition::STORED_SIZE == 8);
static_assert(WexLineDefinition::STORED_SIZE == 20);
static_assert(WexPointDefinition::STORED_SIZE == 12);

// Keeps the top 5, 6 and 5 bits of red, green and blue: 0x00FF8040 becomes 0xFC08. Red is not
// masked, so the word is expected to have a zero top byte.
COLOR WexColorToPixel(UInt32 c) {
  return static_cast<COLOR>(((c >> 19) << 11) | (((c >> 10) & 63) << 5) | ((c >> 3) & 31));
}

const unsigned char* WexTypedBlock::Record(Int64 at, Int64 width) const {
  if (at < 0 || width < 0 || at + width > DataSize()) throw WexException("definition out of range");
  return Data() + at;
}

// The arithmetic is done in 64 bits, so a base and stride taken from the file as 32-bit values
// cannot overflow before Record compares the result with the data size.
const unsigned char* WexTypedBlock::Indexed(Int64 base, Int64 stride, Int32 i, Int64 width) const {
  if (i < 0) throw WexException("definition out of range");
  return Record(base + stride * i, width);
}

// The counts as the file's fixed record sizes give them (unsigned division of the data size
// less the 8-byte header); the records themselves are checked when read.
static Int32 s_s32Count(UInt32 dataSize, UInt32 recordSize) { return static_cast<Int32>((dataSize - 8u) / recordSize); }

Int32 WexAreaDefinitionBlock::Count() const { return s_s32Count(dataSize, WexAreaDefinition::STORED_SIZE); }

WexAreaDefinition WexAreaDefinitionBlock::AtIndex(Int32 i) const {
  const unsigned char* p = Indexed(8, WexAreaDefinition::STORED_SIZE, i, WexAreaDefinition::STORED_SIZE);
  WexAreaDefinition d;
  d.TextIndex = WexGetI32(p);
  d.ColorIndex = WexGetI32(p + 4);
  return d;
}

Int32 WexLineDefinitionBlock::Count() const { return s_s32Count(dataSize, WexLineDefinition::STORED_SIZE); }

WexLineDefinition WexLineDefinitionBlock::AtIndex(Int32 i) const {
  const unsigned char* h = Record(0, 8);
  // Base and stride come from the block's own header here, unlike the fixed 8-byte start of area
  // and point tables. A stride above 20 skips the extra bytes of a record.
  const unsigned char* p = Indexed(WexGetI32(h), WexGetI32(h + 4), i, WexLineDefinition::STORED_SIZE);
  WexLineDefinition d;
  d.TextIndex = WexGetI32(p);
  d.ColorIndex = WexGetI32(p + 4);
  d.Thickness = WexGetI32(p + 8);
  d.BackgroundColorIndex = WexGetI32(p + 12);
  d.BackgroundThickness = WexGetI32(p + 16);
  return d;
}

Int32 WexPointDefinitionBlock::Count() const { return s_s32Count(dataSize, WexPointDefinition::STORED_SIZE); }

WexPointDefinition WexPointDefinitionBlock::AtIndex(Int32 i) const {
  const unsigned char* p = Indexed(8, WexPointDefinition::STORED_SIZE, i, WexPointDefinition::STORED_SIZE);
  WexPointDefinition d;
  d.TextIndex = WexGetI32(p);
  d.IconIndex = WexGetI32(p + 4);
  d.Flags = WexGetI32(p + 8);
  return d;
}

UInt32 WexColorTableBlock::ThemeNameIndex() const { return dataSize < 4 ? 0xFFFFFFFFu : WexGetU32(Data()); }

// The first word holds the theme name index and is not a colour: 1028 bytes give 256 colours.
// Empty data gives -1, which makes AtIndex reject every index.
Int32 WexColorTableBlock::Count() const { return static_cast<Int32>(dataSize / 4) - 1; }

UInt32 WexColorTableBlock::AtIndex(int i) const {
  if (i < 0 || i >= Count()) throw WexException("Invalid color table index " + std::to_string(i));
  return WexGetU32(Data() + 4 * (static_cast<size_t>(i) + 1));
}

// Fields are counted from the end of the header, whose size is its first word. With a header size
// of 8, SoundingTextIndex is read at byte 20.
Int32 WexVectorOptionsBlock::Field(int at) const {
  const Int64 headerSize = WexGetI32(Record(0, 8));
  return WexGetI32(Record(headerSize + at, 4));
}

// The header's second word tells the layouts apart. Below 16 the fields at 8 and 12 are not read,
// and their accessors return the "none" value instead.
bool WexVectorOptionsBlock::OldVectorOptionsStruct() const { return WexGetU32(Record(0, 8) + 4) < 16u; }
Int32 WexVectorOptionsBlock::BackgroundColorIndex() const { return Field(0); }
Int32 WexVectorOptionsBlock::SoundingRadius() const { return Field(4); }
UInt32 WexVectorOptionsBlock::QueryThemeName() const {
  return OldVectorOptionsStruct() ? 0xFFFFFFFFu : static_cast<UInt32>(Field(8));
}
Int32 WexVectorOptionsBlock::SoundingTextIndex() const { return OldVectorOptionsStruct() ? -1 : Field(12); }

// ---- members of the reader ----

namespace {
template <class T>
std::shared_ptr<T> s_ReadTyped(WexFile& f, WexBlockId id) {
  const Int64 offset = f.FindOffset(id, f.Header().PresentationOffset);
  if (offset < 1) return {};
  WexBlockPtr b = f.Read(offset);
  return std::make_shared<T>(std::move(*b));
}
}  // namespace

WexAreaDefinitionBlockPtr WexFile::ReadAreaDefinitionBlock() { return s_ReadTyped<WexAreaDefinitionBlock>(*this, WexBlockId_AreaDefinitions); }
WexLineDefinitionBlockPtr WexFile::ReadLineDefinitionBlock() { return s_ReadTyped<WexLineDefinitionBlock>(*this, WexBlockId_LineDefinitions); }
WexPointDefinitionBlockPtr WexFile::ReadPointDefinitionBlock() {
  return s_ReadTyped<WexPointDefinitionBlock>(*this, WexBlockId_PointDefinitions);
}
WexVectorOptionsBlockPtr WexFile::ReadVectorOptionsBlock() { return s_ReadTyped<WexVectorOptionsBlock>(*this, WexBlockId_VectorOptions); }

// A t of 0xFFFFFFFF accepts the first block of the right kind, whatever its theme. A block too
// short for a theme word counts as 0xFFFFFFFF and so cannot match a specific theme.
WexBlockPtr WexFile::FindThemeBlock(WexBlockId id, UInt32 t) {
  Int64 offset = FindOffset(id, wexfileHeader.PresentationOffset);
  WexChainGuard guard(offset);
  while (offset > 0) {
    WexBlockPtr b = Read(offset);
    const bool kind = b->ID() == id || (id == WexBlockId_TextDefinitions && b->ID() == WexBlockId_TextDefinitions_OLD);
    // The theme name index is the first word of a colour table and an icon sheet, the second
    // of a text-definition block.
    const int at = id == WexBlockId_TextDefinitions ? 4 : 0;
    const UInt32 theme = b->DataSize() >= at + 4 ? WexGetU32(b->Data() + at) : 0xFFFFFFFFu;
    if (kind && (t == 0xFFFFFFFFu || theme == t)) return b;
    offset = FindOffset(id, b->NextBlockOffset());
    if (offset > 0) guard.Visit(offset);
  }
  return {};
}

WexColorTableBlockPtr WexFile::ReadColorTableBlock(UInt32 t) {
  WexBlockPtr b = FindThemeBlock(WexBlockId_ColorTable, t);
  if (!b) return {};
  return std::make_shared<WexColorTableBlock>(std::move(*b));
}

// Needs currentDictionaryPtr to be set beforehand; without it the chain is walked but no name is
// recorded. When two tables share a name, the later one wins.
void WexFile::createThemeNameIndices() {
  Int64 offset = FindOffset(WexBlockId_ColorTable, wexfileHeader.PresentationOffset);
  WexChainGuard guard(offset);
  while (offset > 0) {
    WexBlockPtr b = Read(offset);
    if (b->ID() == WexBlockId_ColorTable) {
      const WexColorTableBlock table(std::move(*b));
      const UInt32 index = table.ThemeNameIndex();
      if (currentDictionaryPtr) themeNameIndices[currentDictionaryPtr->AtIndex(index)] = index;
      // The block was moved into table, so the next offset has to come from table and no longer
      // from b.
      offset = FindOffset(WexBlockId_ColorTable, table.NextBlockOffset());
    } else {
      offset = FindOffset(WexBlockId_ColorTable, b->NextBlockOffset());
    }
    if (offset > 0) guard.Visit(offset);
  }
}

// The result for an unknown name equals FindThemeBlock's "any theme" value, so passing it on
// selects the first colour table.
UInt32 WexFile::getThemeNameIndex(std::string name) const {
  auto it = themeNameIndices.find(name);
  return it == themeNameIndices.end() ? 0xFFFFFFFFu : it->second;
}

namespace {
// role picks which attribute index of the feature's definition to use. A negative index means the
// feature has no such attribute and gives -1; otherwise the feature's own value is the override.
int s_Override(WexFile& f, WexFeature feature, int WexFeatureDefinition::* role) {
  const int index = f.DefinitionOf(feature).*role;
  if (index < 0) return -1;
  return f.GetFeatureValueAsInt32(feature, index);
}
}  // namespace

int WexFile::findOverridePointDefinition(WexFeature f) { return s_Override(*this, f, &WexFeatureDefinition::PointAttributeIndex); }
int WexFile::findOverrideLineDefinition(WexFeature f) { return s_Override(*this, f, &WexFeatureDefinition::LineAttributeIndex); }
int WexFile::findOverrideAreaDefinition(WexFeature f) { return s_Override(*this, f, &WexFeatureDefinition::AreaAttributeIndex); }
int WexFile::findOverrideTextDefinition(WexFeature f) { return s_Override(*this, f, &WexFeatureDefinition::TextAttributeIndex); }

}  // namespace Tarvel
