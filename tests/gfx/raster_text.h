// Small bitmaps written out as rows of text for the raster tests: one character per pixel,
// the top row (the highest logical y) first, through a legend of characters and colours.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gfx/raster/g_buffers.h"
#include "base/g_types.h"

namespace raster {

using Rows = std::vector<std::string>;
using Legend = std::map<char, COLOR>;

// '.' black, '#' white.
inline Legend TwoColours(void) { return {{'.', 0x0000}, {'#', 0xFFFF}}; }

// A w x h bitmap over its own buffer (stride and rows rounded up to even, as the buffers of
// G_BUFFERS are), filled with one colour, whole-surface clip.
class TextBitmap {
 public:
  TextBitmap(U32 width, U32 height, COLOR fill = 0x0000)
      : m_storage(((width + 1) / 2) * ((height + 1) / 2) * 2, fill * 0x10001u) {
    G_BUFFERS_pCreateBitmap(width, height, &m_bitmap, m_storage.data());
  }
  BITMAP* operator->() { return &m_bitmap; }
  BITMAP* get() { return &m_bitmap; }
  COLOR* pixels() { return reinterpret_cast<COLOR*>(m_storage.data()); }
  size_t elements() const { return m_storage.size() * 2; }

  // The logical pixel (x, y).
  COLOR at(S32 x, S32 y) const {
    const COLOR* p = reinterpret_cast<const COLOR*>(m_storage.data());
    return p[x + m_bitmap.__u32PixelWidthOfBuffer * (m_bitmap.pixels_high_full_screen - 1 - y)];
  }
  void set(S32 x, S32 y, COLOR c) {
    pixels()[x + m_bitmap.__u32PixelWidthOfBuffer * (m_bitmap.pixels_high_full_screen - 1 - y)] = c;
  }

  // The drawing area as text; a colour missing from the legend shows as '?'.
  Rows rows(const Legend& legend = TwoColours()) const {
    Rows out;
    for (S32 y = m_bitmap.pixels_high - 1; y >= 0; y--) {
      std::string line;
      for (S32 x = 0; x < m_bitmap.pixels_wide; x++) {
        char c = '?';
        for (const auto& [key, colour] : legend) {
          if (colour == at(x, y)) c = key;
        }
        line.push_back(c);
      }
      out.push_back(line);
    }
    return out;
  }

  // Paints text rows (top first) into the drawing area.
  void paint(const Rows& text, const Legend& legend = TwoColours()) {
    for (size_t r = 0; r < text.size(); r++) {
      S32 y = static_cast<S32>(text.size() - 1 - r);
      for (size_t x = 0; x < text[r].size(); x++) set(static_cast<S32>(x), y, legend.at(text[r][x]));
    }
  }

  void clip(S32 left, S32 bottom, S32 right, S32 top) {
    m_bitmap.s32ClipLeft = left;
    m_bitmap.s32ClipBottom = bottom;
    m_bitmap.s32ClipRight = right;
    m_bitmap.s32ClipTop = top;
  }

 private:
  std::vector<U32> m_storage;
  BITMAP m_bitmap{};
};

}  // namespace raster
