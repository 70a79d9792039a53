// engine_fontdump SLOT: prints every glyph of the chart engine's font slot 0-5 as ASCII art,
// from the glyph tables built into the program (the same view the generator commits beside
// each table as fNNxMM_0.txt).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/fonts/vendor_fonts.h"
#include "engine/gr/gr_fonts.h"
#include "engine_fontart.h"

namespace {

struct Slot {
  SINT (*pfnInit)(FONT*);
  const UINT32* pSize;
};

const Slot s_aSlots[6] = {
    {fnt_INIT_Vendor06x09, &f06x09_0_size},       {fnt_INIT_Vendor06x11, &f06x11_0_size},
    {fnt_INIT_Vendor09x15, &f09x15_0_size},       {fnt_INIT_Vendor12x17_OldEy, &f12x17_0_size},
    {fnt_INIT_Vendor12x21_OldEy, &f12x21_0_size}, {fnt_INIT_Vendor18x29_OldEy, &f18x29_0_size},
};

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long slot = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 2 || end == argv[1] || *end != '\0' || slot < 0 || slot > 5) {
    std::fprintf(stderr, "usage: %s SLOT (0-5)\n", argv[0]);
    return 2;
  }
  FONT font;
  s_aSlots[slot].pfnInit(&font);
  const std::string art =
      engine_fontart::Render(reinterpret_cast<const char*>(font.FontDescr), font.PixWidth, font.PixHeight,
                             font.RowSize, font.Descender, font.TablePtr, *s_aSlots[slot].pSize);
  std::fputs(art.c_str(), stdout);
  return 0;
}
