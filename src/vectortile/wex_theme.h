// The icon sheet and the text definitions of one theme, the text styles built from them, and a
// small reader of Windows bitmap images.
#pragma once

#include <memory>
#include <vector>

#include "vectortile/wex_library.h"
#include "vectortile/wex_presentation.h"

namespace Tarvel {

struct TextureInfo {
  static constexpr int STORED_SIZE = 24;
  Int32 OriginX = 0;
  Int32 OriginY = 0;
  Int32 Width = 0;
  Int32 Height = 0;
  float DeltaX = 0;
  float DeltaY = 0;
};

// The icon sheet: ThemeNameIndex, IconCount, IconCount TextureInfo records, then an 8-bit RGBA
// PNG. createIcons cuts every icon out at once into a ready-to-draw 32-bit icon (RGBA, bottom
// row first).
class WexTextureMapBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  ~WexTextureMapBlock() override;
  WexTextureMapBlock(const WexTextureMapBlock&) = delete;
  WexTextureMapBlock& operator=(const WexTextureMapBlock&) = delete;

  UInt32 ThemeNameIndex() const;
  Int32 Count() const;
  TextureInfo AtIndex(Int32 i) const;
  // The sheet's bytes and their number (0 when the icon table does not fit the block).
  const unsigned char* Png() const;
  size_t PngSize() const;
  // Raises WexException on a sheet that does not decode, is not 8-bit RGBA, or an icon
  // rectangle outside the image; nothing is kept then.
  void createIcons();
  // Null outside the sheet or before createIcons.
  ICON* GetIconAt(Int32 i);
  // Width and height of the decoded sheet (0 before createIcons).
  int SheetWidth() const { return sheetWidth; }
  int SheetHeight() const { return sheetHeight; }

 private:
  void FreeIcons();
  ICON* icons = nullptr;
  Int32 iconCount = 0;
  int sheetWidth = 0;
  int sheetHeight = 0;
};
using WexTextureMapBlockPtr = std::shared_ptr<WexTextureMapBlock>;

struct WexTextDefinition {
  static constexpr int STORED_SIZE = 24;
  Int32 TarvelFont = 0;
  Int16 ColorIndex = 0;
  Int16 BackgroundColorIndex = 0;
  Int16 BackgroundOutlineColorIndex = 0;
  Int16 OutlineColorIndex = 0;
  UInt8 OutlineThickness = 0;
  UInt8 Background = 0;
  UInt8 BackgroundPadding = 0;
  UInt8 BackgroundOutlineThickness = 0;
  UInt8 BackgroundTransparency = 0;
  UInt8 TextType = 0;
  UInt8 TextJustification = 0;
  UInt8 UpperCase = 0;
  Int8 HorizontalOffset = 0;
  Int8 VerticalOffset = 0;
  UInt8 MinLevel = 0;
  UInt8 Reserved = 0;
};

class WexTextDefinitionBlock : public WexTypedBlock {
 public:
  using WexTypedBlock::WexTypedBlock;
  UInt32 ThemeNameIndex() const;
  // 0 when TextDefinitionSize is 0 or less or HeaderSize lies outside the block.
  Int32 Count() const;
  WexTextDefinition AtIndex(Int32 i) const;

 private:
  Int32 HeaderField(int at) const;
};
using WexTextDefinitionBlockPtr = std::shared_ptr<WexTextDefinitionBlock>;

// The font table: row = TarvelFont (a number outside 0-29 takes row 0).
struct WexFontRow {
  RavickFontFamilyType family;
  U8 size;
};
WexFontRow WexFontOfTarvelFont(Int32 tarvelFont);

// The n text styles of a text-definition block with colours from the colour table (null table
// or an index outside it: colour 0). Allocated with calloc; null for n 0. Raises (having freed
// the array) when a record is outside the block.
RavickTextStyle* WexBuildTextStyles(const WexTextDefinitionBlock& block, const WexColorTableBlock* colours);

// A Windows BMP held in memory (24 or 32 bits per pixel). Width and height -1 when no image was
// recognised; the colour accessors then answer 0.
class Bitmap {
 public:
  Bitmap(const unsigned char* bytes, int length);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  int Width() const { return width; }
  int Height() const { return height; }
  int MapOffset() const { return mapOffset; }
  int Red(int x, int y) const { return Channel(x, y, 2); }
  int Green(int x, int y) const { return Channel(x, y, 1); }
  int Blue(int x, int y) const { return Channel(x, y, 0); }

 private:
  int Channel(int x, int y, int which) const;
  int width = -1;
  int height = -1;
  unsigned char* rawData = nullptr;
  int rawDataLength = 0;
  int mapOffset = 0;
  int bitsPerPixel = 0;
};

}  // namespace Tarvel
