// Presentation definitions shared by all themes (areas, lines, points, vector options) and the
// colour table of one theme. Every record accessor checks that the record lies wholly inside
// the block's data ("definition out of range").
#pragma once

#include <memory>

#include "base/g_types.h"
#include "vectortile/wex_block.h"

namespace Tarvel {

struct WexAreaDefinition {
  static constexpr int STORED_SIZE = 8;
  Int32 TextIndex = 0;
  Int32 ColorIndex = 0;
};

struct WexLineDefinition {
  static constexpr int STORED_SIZE = 20;
  Int32 TextIndex = 0;
  Int32 ColorIndex = 0;
  Int32 Thickness = 0;
  Int32 BackgroundColorIndex = 0;
  Int32 BackgroundThickness = 0;
};

struct WexPointDefinition {
  static constexpr int STORED_SIZE = 12;
  Int32 TextIndex = 0;
  Int32 IconIndex = 0;
  Int32 Flags = 0;
  bool LinkTextAndIcon() const { return (Flags & 0x10) != 0; }
};

// A typed block: a WexBlock with accessors.
class WexTypedBlock : public WexBlock {
 public:
  WexTypedBlock() = default;
  explicit WexTypedBlock(WexBlock&& b) : WexBlock(std::move(b)) {}

 protected:
  // The bytes [at, at + width) of the data, or "definition out of range".
  const unsigned char* Record(Int64 at, Int64 width) const;
  // Record i of a table: "definition out of range" for a negative i too.
  const unsigned char* Indexed(Int64 base, Int64 stride, Int32 i, Int64 width) const;
};

class WexAreaDefinitionBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  Int32 Count() const;
  WexAreaDefinition AtIndex(Int32 i) const;
};

class WexLineDefinitionBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  Int32 Count() const;
  // Record i at HeaderSize + i x DefinitionSize (both from the block's header).
  WexLineDefinition AtIndex(Int32 i) const;
};

class WexPointDefinitionBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  Int32 Count() const;
  WexPointDefinition AtIndex(Int32 i) const;
};

class WexColorTableBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  UInt32 ThemeNameIndex() const;
  Int32 Count() const;
  // "Invalid color table index I" outside 0 .. Count() - 1.
  UInt32 AtIndex(int i) const;
};

class WexVectorOptionsBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  Int32 BackgroundColorIndex() const;
  Int32 SoundingRadius() const;
  UInt32 QueryThemeName() const;
  Int32 SoundingTextIndex() const;
  bool OldVectorOptionsStruct() const;

 private:
  Int32 Field(int at) const;
};

using WexAreaDefinitionBlockPtr = std::shared_ptr<WexAreaDefinitionBlock>;
using WexLineDefinitionBlockPtr = std::shared_ptr<WexLineDefinitionBlock>;
using WexPointDefinitionBlockPtr = std::shared_ptr<WexPointDefinitionBlock>;
using WexColorTableBlockPtr = std::shared_ptr<WexColorTableBlock>;
using WexVectorOptionsBlockPtr = std::shared_ptr<WexVectorOptionsBlock>;

// A colour word 0x00RRGGBB as an RGB565 pixel.
COLOR WexColorToPixel(UInt32 c);

}  // namespace Tarvel
