// portgen DESC OUT [--bp2]: writes a ports-and-services image from a plain description, one item
// a line (words separated by blanks, '#' starts a comment, "TEXT" may hold blanks, degrees
// decimal with north and east positive):
//
//   language CODE "NAME"                 a language; the tokens that follow are its own
//   token N "TEXT"                       token N (from 1) of the last language
//   mode N                               a graphic mode; the icons that follow are its own
//   icon ID HEX                          an icon of the last mode (its data bytes in hex)
//   group N TOKEN PARENT [icon=I]        group N (from 1, in order); PARENT 0 = principal
//   item N TOKEN PARENT [icon=I]         item N (from 1, in order) of the group PARENT
//   table TYPE ITEM                      a service data table of TYPE whose records the
//                                        item's services name (item-to-table entry)
//   common ID HEX                        a common data block
//   site KIND LAT,LON "NAME" [main=CODE] [range=R] [icon=DX,DY] [services=ITEM[:RECORD],...]
//                                        KIND port, poi, town, lake, tide, current, hut, start,
//                                        resort, park; codes from 1 in line order; RECORD the
//                                        1-based record of the item's table (none: offset 0)
//   data ITEM KIND HEX [ref=ITEM:RECORD] a record of the item's table with its data block
//   file ITEM "NAME"                     a record of the item's external file name table
//                                        (type 16)
//
// The image has its directory at byte 0 and every directory offset relative to it; --bp2 writes
// the separate ports file instead, with its 8-byte prefix (the mark 0x081273AB) before the
// directory. Positions go through nv_DegrToMeter. "portgen DESC OUT DESC OUT ... [--bp2]" writes
// several images in turn in one run, a description that fails reported and the next one still
// written. Errors: "portgen: DESC:LINE: reason", exit 1 (when any description failed).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/ports_desc.h"

namespace {

// Writes the image of one description; false (reported) when it fails.
bool s_bWriteOne(const std::string& desc, const std::string& path, bool bp2) {
  std::ifstream in(desc);
  if (!in) {
    std::fprintf(stderr, "portgen: %s: cannot open\n", desc.c_str());
    return false;
  }
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  if (!TEST_PortsParse(in, &img, &line, &reason)) {
    std::fprintf(stderr, "portgen: %s:%d: %s\n", desc.c_str(), line, reason.c_str());
    return false;
  }
  img.bp2 = bp2;
  const std::vector<U8> bytes = TEST_PortsBuild(img);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "portgen: %s: cannot write\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool bp2 = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--bp2") bp2 = true;
    else args.push_back(argv[i]);
  }
  if (args.empty() || args.size() % 2 != 0) {
    std::fprintf(stderr, "usage: portgen DESC OUT [DESC OUT ...] [--bp2]\n");
    return 2;
  }
  int status = 0;
  for (size_t i = 0; i < args.size(); i += 2) {
    if (!s_bWriteOne(args[i], args[i + 1], bp2)) status = 1;
  }
  return status;
}
