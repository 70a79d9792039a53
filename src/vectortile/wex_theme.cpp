// Icon sheets, text definitions, text styles, the theme switch and the BMP reader.
#include "vectortile/wex_theme.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "vectortile/wex_file.h"

namespace Tarvel {

// Turns the theme blocks of a chart file into what drawing needs: icons cut from a PNG sheet, and
// text styles built from definitions and a colour table. WexFile::UpdateTheme ties them together,
// building everything for the new theme first and only then replacing the old, so a block that
// fails to build leaves the current theme whole. Icons belong to their texture block and the style
// array to the reader; both are C allocations released with free. The Bitmap class at the end
// stands apart and reads pixels from BMP data in memory.
static_assert(TextureInfo::STORED_SIZE == 24);
static_assert(WexTextDefinition::STORED_SIZE == 24);

namespace {
// A decoded sheet is at most this many pixels (64 MiB of RGBA).
constexpr UInt64 SHEET_PIXELS_MAX = UInt64{16} << 20;
// All icons of a sheet together hold at most this many pixels.
constexpr UInt64 ICON_PIXELS_MAX = UInt64{32} << 20;
// A theme has at most this many text styles.
constexpr Int32 TEXT_STYLES_MAX = 65536;

// Indexed by the font number of a text definition. From row 2 on, each size has a regular row
// followed by a bold one: 20 is regular at size 12 and 21 is bold at size 12. Rows 0 and 1 are
// both bold at size 1.
const WexFontRow s_atFonts[30] = {
    {RavickFontFamilyType_MyriadProBold, 1},     {RavickFontFamilyType_MyriadProBold, 1},
    {RavickFontFamilyType_MyriadProRegular, 2},  {RavickFontFamilyType_MyriadProBold, 2},
    {RavickFontFamilyType_MyriadProRegular, 3},  {RavickFontFamilyType_MyriadProBold, 3},
    {RavickFontFamilyType_MyriadProRegular, 4},  {RavickFontFamilyType_MyriadProBold, 4},
    {RavickFontFamilyType_MyriadProRegular, 5},  {RavickFontFamilyType_MyriadProBold, 5},
    {RavickFontFamilyType_MyriadProRegular, 6},  {RavickFontFamilyType_MyriadProBold, 6},
    {RavickFontFamilyType_MyriadProRegular, 7},  {RavickFontFamilyType_MyriadProBold, 7},
    {RavickFontFamilyType_MyriadProRegular, 8},  {RavickFontFamilyType_MyriadProBold, 8},
    {RavickFontFamilyType_MyriadProRegular, 9},  {RavickFontFamilyType_MyriadProBold, 9},
    {RavickFontFamilyType_MyriadProRegular, 10}, {RavickFontFamilyType_MyriadProBold, 10},
    {RavickFontFamilyType_MyriadProRegular, 12}, {RavickFontFamilyType_MyriadProBold, 12},
    {RavickFontFamilyType_MyriadProRegular, 14}, {RavickFontFamilyType_MyriadProBold, 14},
    {RavickFontFamilyType_MyriadProRegular, 16}, {RavickFontFamilyType_MyriadProBold, 16},
    {RavickFontFamilyType_MyriadProRegular, 17}, {RavickFontFamilyType_MyriadProBold, 17},
    {RavickFontFamilyType_MyriadProRegular, 18}, {RavickFontFamilyType_MyriadProBold, 18},
};

// The colour-table colour at index as a pixel; 0 without a table or outside it.
COLOR s_colPixel(const WexColorTableBlock* colours, Int32 index) {
  if (colours == nullptr || index < 0 || index >= colours->Count()) return 0;
  return WexColorToPixel(colours->AtIndex(index));
}
}  // namespace

// A number outside 0 to 29 falls back to row 0, so a bad definition still gets a font.
WexFontRow WexFontOfTarvelFont(Int32 tarvelFont) { return s_atFonts[(tarvelFont >= 0 && tarvelFont < 30) ? tarvelFont : 0]; }

// ---- icon sheet ----

WexTextureMapBlock::~WexTextureMapBlock() { FreeIcons(); }

// The pixels of each icon are a separate allocation and go before the array that points to them.
// Clearing the members makes a second call harmless, which matters because both createIcons and
// the destructor come here.
void WexTextureMapBlock::FreeIcons() {
  if (icons != nullptr) {
    for (Int32 i = 0; i < iconCount; i++) std::free(const_cast<void*>(icons[i].pBitmap));
    std::free(icons);
  }
  icons = nullptr;
  iconCount = 0;
}

// The block starts with the theme name index, then the icon count at byte 4, the 24-byte icon
// records from byte 8, and the PNG straight after the last record.
UInt32 WexTextureMapBlock::ThemeNameIndex() const { return dataSize < 4 ? 0xFFFFFFFFu : WexGetU32(Data()); }

Int32 WexTextureMapBlock::Count() const { return dataSize < 8 ? 0 : WexGetI32(Data() + 4); }

TextureInfo WexTextureMapBlock::AtIndex(Int32 i) const {
  const unsigned char* p = Indexed(8, TextureInfo::STORED_SIZE, i, TextureInfo::STORED_SIZE);
  TextureInfo t;
  t.OriginX = WexGetI32(p);
  t.OriginY = WexGetI32(p + 4);
  t.Width = WexGetI32(p + 8);
  t.Height = WexGetI32(p + 12);
  t.DeltaX = WexGetF32(p + 16);
  t.DeltaY = WexGetF32(p + 20);
  return t;
}

// The PNG has no stored length; it is whatever follows the records. With 3 icons the table ends at
// byte 80, so a block of 1000 bytes leaves 920. The sum is 64-bit because a large count times 24
// would overflow 32 bits. A negative count or a table past the end gives 0.
size_t WexTextureMapBlock::PngSize() const {
  const Int32 n = Count();
  const Int64 table = 8 + static_cast<Int64>(TextureInfo::STORED_SIZE) * n;
  if (n < 0 || table > DataSize()) return 0;
  return static_cast<size_t>(DataSize() - table);
}

const unsigned char* WexTextureMapBlock::Png() const {
  if (PngSize() == 0) return nullptr;
  return Data() + 8 + static_cast<Int64>(TextureInfo::STORED_SIZE) * Count();
}

// The old icons go first, so after an exception the block holds none. The members are set only at
// the very end, once every icon has been copied.
void WexTextureMapBlock::createIcons() {
  FreeIcons();
  const Int32 n = Count();
  const size_t pngSize = PngSize();
  // A size of 0 has two causes. A table running past the block is reported here; a table that fits
  // with no picture behind it fails at the next check.
  if (n < 0 || (pngSize == 0 && 8 + static_cast<Int64>(TextureInfo::STORED_SIZE) * n > DataSize())) {
    throw WexException("icon table out of range");
  }
  const unsigned char* png = Png();
  // The stored form must be 8-bit RGBA: bit depth and colour type of the IHDR chunk.
  if (png == nullptr || pngSize < 26 || std::memcmp(png + 12, "IHDR", 4) != 0) throw WexException("cannot read texture map");
  // These bytes are read directly because libpng's simplified reader would convert other forms
  // without complaint. Byte 24 is the bit depth, and colour type 6 is RGB with alpha.
  if (png[24] != 8 || png[25] != 6) throw WexException("Texture map not in RGBA");
  png_image image{};
  // libpng requires the version to be set, and the rest zeroed, before the first read call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png, pngSize)) {
    const std::string message = std::string("cannot read texture map: ") + image.message;
    png_image_free(&image);
    throw WexException(message);
  }
  if (image.format != PNG_FORMAT_RGBA) {
    // The image structure has no destructor, so each failure path frees it before throwing.
    png_image_free(&image);
    throw WexException("Texture map not in RGBA");
  }
  // The product is taken in 64 bits and checked before the sheet is allocated: 4096 by 4096 is
  // exactly the limit and passes, while one more row is refused.
  const UInt64 pixels = static_cast<UInt64>(image.width) * image.height;
  if (image.width == 0 || image.height == 0 || pixels > SHEET_PIXELS_MAX) {
    png_image_free(&image);
    throw WexException("texture map too large");
  }
  std::vector<unsigned char> sheet(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows from the top down, and the copy below relies on
  // this when it computes row offsets from the width.
  if (!png_image_finish_read(&image, nullptr, sheet.data(), 0, nullptr)) {
    const std::string message = std::string("cannot read texture map: ") + image.message;
    png_image_free(&image);
    throw WexException(message);
  }
  const Int64 w = image.width;
  const Int64 h = image.height;
  png_image_free(&image);
  // Every rectangle inside the image, checked before anything is allocated.
  std::vector<TextureInfo> infos;
  infos.reserve(static_cast<size_t>(n));
  UInt64 iconPixels = 0;
  for (Int32 i = 0; i < n; i++) {
    const TextureInfo t = AtIndex(i);
    // An icon may touch the edge but not cross it: on a sheet 256 wide, origin 240 with width 16
    // passes and width 17 does not. The sums are 64-bit so that a huge origin cannot wrap around
    // and pass.
    if (t.OriginX < 0 || t.OriginY < 0 || t.Width <= 0 || t.Height <= 0 || t.OriginX + static_cast<Int64>(t.Width) > w ||
        t.OriginY + static_cast<Int64>(t.Height) > h) {
      throw WexException("icon outside the texture map");
    }
    // Rectangles may overlap, so together they can hold more pixels than the sheet. Two icons
    // covering a full 4096 by 4096 sheet reach the limit, and any further icon is refused.
    iconPixels += static_cast<UInt64>(t.Width) * static_cast<UInt64>(t.Height);
    if (iconPixels > ICON_PIXELS_MAX) throw WexException("texture map too large");
    infos.push_back(t);
  }
  // At least one element is requested, so that a null result means failure and not merely a sheet
  // without icons.
  auto* built = static_cast<ICON*>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(ICON)));
  if (built == nullptr) throw WexException("out of memory");
  for (Int32 i = 0; i < n; i++) {
    const TextureInfo& t = infos[static_cast<size_t>(i)];
    const size_t rowBytes = static_cast<size_t>(t.Width) * 4;
    auto* pixels32 = static_cast<unsigned char*>(std::malloc(rowBytes * static_cast<size_t>(t.Height)));
    if (pixels32 == nullptr) {
      // The block does not own these icons yet, so the ones finished so far are freed here.
      for (Int32 j = 0; j < i; j++) std::free(const_cast<void*>(built[j].pBitmap));
      std::free(built);
      throw WexException("out of memory");
    }
    for (Int32 r = 0; r < t.Height; r++) {
      // The rows are turned upside down: in an icon 16 high, row 0 of the sheet's rectangle
      // becomes row 15 of the copy.
      const unsigned char* from = sheet.data() + (static_cast<size_t>(t.OriginY + r) * static_cast<size_t>(w) + t.OriginX) * 4;
      std::memcpy(pixels32 + static_cast<size_t>(t.Height - 1 - r) * rowBytes, from, rowBytes);
    }
    built[i].pBitmap = pixels32;
    built[i].pMask = nullptr;
    built[i].nWidth = t.Width;
    built[i].nHeight = t.Height;
    built[i].eCompression = ICON_PNG_IMAGE32;
  }
  icons = built;
  iconCount = n;
  sheetWidth = static_cast<int>(w);
  sheetHeight = static_cast<int>(h);
}

// The icon stays the block's property, and the pointer is good only until the next createIcons or
// the end of the block.
ICON* WexTextureMapBlock::GetIconAt(Int32 i) {
  if (icons == nullptr || i < 0 || i >= iconCount) return nullptr;
  return &icons[i];
}

// ---- text definitions ----

Int32 WexTextDefinitionBlock::HeaderField(int at) const { return DataSize() >= at + 4 ? WexGetI32(Data() + at) : 0; }

// The header holds its own size at byte 0, the theme name index at byte 4 and the record size at
// byte 8.
UInt32 WexTextDefinitionBlock::ThemeNameIndex() const { return DataSize() >= 8 ? WexGetU32(Data() + 4) : 0xFFFFFFFFu; }

// The count is not stored but worked out from the sizes: 1000 bytes with a 12-byte header and
// 24-byte records give 41, and the 4 bytes left over are ignored. The test on size also prevents a
// division by zero.
Int32 WexTextDefinitionBlock::Count() const {
  if (DataSize() < 12) return 0;
  const Int32 headerSize = HeaderField(0);
  const Int32 size = HeaderField(8);
  if (size <= 0 || headerSize < 0 || headerSize > DataSize()) return 0;
  return (DataSize() - headerSize) / size;
}

WexTextDefinition WexTextDefinitionBlock::AtIndex(Int32 i) const {
  if (DataSize() < 12) throw WexException("definition out of range");
  const bool old = ID() == WexBlockId_TextDefinitions_OLD;
  // The step between records comes from the header, while the last argument is the number of bytes
  // decoded from each. The old form has 22 bytes, lacking the final two, which are set to 0 below.
  const unsigned char* p = Indexed(HeaderField(0), HeaderField(8), i, old ? 22 : WexTextDefinition::STORED_SIZE);
  WexTextDefinition d;
  d.TarvelFont = WexGetI32(p);
  d.ColorIndex = WexGetI16(p + 4);
  d.BackgroundColorIndex = WexGetI16(p + 6);
  d.BackgroundOutlineColorIndex = WexGetI16(p + 8);
  d.OutlineColorIndex = WexGetI16(p + 10);
  d.OutlineThickness = p[12];
  d.Background = p[13];
  d.BackgroundPadding = p[14];
  d.BackgroundOutlineThickness = p[15];
  d.BackgroundTransparency = p[16];
  d.TextType = p[17];
  d.TextJustification = p[18];
  d.UpperCase = p[19];
  // The offsets are signed bytes, so 0xFF means -1 and not 255.
  d.HorizontalOffset = static_cast<Int8>(p[20]);
  d.VerticalOffset = static_cast<Int8>(p[21]);
  d.MinLevel = old ? 0 : p[22];
  d.Reserved = old ? 0 : p[23];
  return d;
}

// The caller owns the returned array and releases it with free. Null means the block has no
// definitions; failures are thrown. Without a colour table the colours become 0.
RavickTextStyle* WexBuildTextStyles(const WexTextDefinitionBlock& block, const WexColorTableBlock* colours) {
  const Int32 n = block.Count();
  if (n <= 0) return nullptr;
  if (n > TEXT_STYLES_MAX) throw WexException("definition out of range");
  (void)block.AtIndex(n - 1);  // the last record inside the block before anything is allocated
  auto* styles = static_cast<RavickTextStyle*>(std::calloc(static_cast<size_t>(n), sizeof(RavickTextStyle)));
  if (styles == nullptr) throw WexException("out of memory");
  try {
    for (Int32 i = 0; i < n; i++) {
      const WexTextDefinition d = block.AtIndex(i);
      RavickTextStyle& s = styles[i];
      const WexFontRow font = WexFontOfTarvelFont(d.TarvelFont);
      s.fontFamily = font.family;
      s.uSize = font.size;
      s.textColor = s_colPixel(colours, d.ColorIndex);
      s.outlineColor = s_colPixel(colours, d.OutlineColorIndex);
      s.backgroundColor = s_colPixel(colours, d.BackgroundColorIndex);
      s.uOutlineThickness = d.OutlineThickness;
      s.uBackground = d.Background;
      s.uPixelPadding = d.BackgroundPadding;
      s.uTransparency = d.BackgroundTransparency;
      s.uStrokeThickness = d.BackgroundOutlineThickness;
      s.strokeColor = 0;
      s.textPosition = static_cast<RavickTextPositionType>(d.TextType);
      s.textJustification = static_cast<RavickTextJustificationType>(d.TextJustification);
      s.horizontalOffset = d.HorizontalOffset;
      s.verticalOffset = d.VerticalOffset;
      s.upperCase = d.UpperCase;
    }
  } catch (...) {
    // styles is a plain pointer, so it has to be freed before the exception goes on.
    std::free(styles);
    throw;
  }
  return styles;
}

// ---- members of the reader ----

WexTextureMapBlockPtr WexFile::ReadWexTextureMapBlock(UInt32 t) {
  WexBlockPtr b = FindThemeBlock(WexBlockId_TextureMap, t);
  if (!b) return {};
  return std::make_shared<WexTextureMapBlock>(std::move(*b));
}

// Besides returning the block, this replaces the reader's text styles, coloured from the current
// colour table, which therefore has to be loaded first.
WexTextDefinitionBlockPtr WexFile::ReadWexTextDefinitionBlock(UInt32 t) {
  WexBlockPtr b = FindThemeBlock(WexBlockId_TextDefinitions, t);
  if (!b) return {};
  auto block = std::make_shared<WexTextDefinitionBlock>(std::move(*b));
  CreateTextStyles(block);
  return block;
}

void WexFile::CreateTextStyles(WexTextDefinitionBlockPtr block) {
  const Int32 n = block->Count();
  std::printf("Creating %d textstyles\n", static_cast<int>(n));
  // The new array is built before the old one is freed, so an exception leaves the old styles in
  // use.
  RavickTextStyle* styles = WexBuildTextStyles(*block, currentColorTableBlockPtr.get());
  if (textStyles != nullptr) {
    std::printf("freeing old textstyles = %p\n", static_cast<void*>(textStyles));
    std::free(textStyles);
  }
  textStyles = styles;
}

// Asking for the current theme returns at once. If anything throws, currentThemeNameIndex keeps
// its old value, so the next call tries the switch again.
void WexFile::UpdateTheme(UInt32 t) {
  if (t == currentThemeNameIndex) return;
  std::printf("Need to do update -- current = %u, new = %u\n", static_cast<unsigned>(currentThemeNameIndex), static_cast<unsigned>(t));
  std::fflush(stdout);
  // Everything of the new theme is read and built before any of it replaces the old one.
  WexColorTableBlockPtr colours = ReadColorTableBlock(t);
  WexTextureMapBlockPtr sheet = ReadWexTextureMapBlock(t);
  if (sheet) sheet->createIcons();
  // The block is fetched directly because ReadWexTextDefinitionBlock would replace the live styles
  // at once, using the old theme's colours.
  WexBlockPtr found = FindThemeBlock(WexBlockId_TextDefinitions, t);
  WexTextDefinitionBlockPtr texts;
  RavickTextStyle* styles = nullptr;
  if (found) {
    texts = std::make_shared<WexTextDefinitionBlock>(std::move(*found));
    // The styles are built last because they are held by a plain pointer: nothing after this point
    // can throw and leak them.
    styles = WexBuildTextStyles(*texts, colours.get());
  }
  // Colours and icons are replaced even when the new theme has none, but the old texts stay if it
  // brings no text definitions.
  currentColorTableBlockPtr = colours;
  textureMapBlockPtr = sheet;
  if (texts) {
    std::printf("Creating %d textstyles\n", static_cast<int>(texts->Count()));
    if (textStyles != nullptr) {
      std::printf("freeing old textstyles = %p\n", static_cast<void*>(textStyles));
      std::free(textStyles);
    }
    textStyles = styles;
    currentTextDefinitionBlockPtr = texts;
  }
  currentThemeNameIndex = t;
}

// ---- BMP ----

Bitmap::Bitmap(const unsigned char* bytes, int length) {
  // The header fields used below end at byte 29, hence the minimum of 30.
  if (bytes == nullptr || length < 30 || bytes[0] != 'B' || bytes[1] != 'M') return;
  mapOffset = static_cast<int>(WexGetU32(bytes + 10));
  if (WexGetU32(bytes + 14) != 40) return;
  const Int32 w = WexGetI32(bytes + 18);
  const Int32 h = WexGetI32(bytes + 22);
  // With a plane count other than 1 the size is still recorded, but no pixels are kept.
  if (WexGetU16(bytes + 26) != 1) {
    width = w;
    height = h;
    return;
  }
  bitsPerPixel = WexGetU16(bytes + 28);
  width = w;
  height = h;
  // Other depths leave the size and bitsPerPixel set but rawData null, so Channel returns 0 for
  // every pixel.
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return;
  rawData = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
  if (rawData == nullptr) return;
  std::memcpy(rawData, bytes, static_cast<size_t>(length));
  rawDataLength = length;
}

Bitmap::~Bitmap() { std::free(rawData); }

int Bitmap::Channel(int x, int y, int which) const {
  if (rawData == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const Int64 at = mapOffset + (static_cast<Int64>(x) + static_cast<Int64>(y) * width) * bitsPerPixel / 8 + which;
  // Checked against the length actually copied, so data shorter than its header claims gives 0 and
  // no read past the buffer.
  if (mapOffset < 0 || at < 0 || at >= rawDataLength) return 0;
  return rawData[at];
}

}  // namespace Tarvel
