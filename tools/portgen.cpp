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
// directory. Positions go through nv_DegrToMeter. Errors: "portgen: DESC:LINE: reason", exit 1.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/ports_desc.h"

int main(int argc, char** argv) {
  bool bp2 = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) == "--bp2") bp2 = true;
    else args.push_back(argv[i]);
  }
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: portgen DESC OUT [--bp2]\n");
    return 2;
  }
  std::ifstream in(args[0]);
  if (!in) {
    std::fprintf(stderr, "portgen: %s: cannot open\n", args[0].c_str());
    return 1;
  }
  TEST_PortsImage img;
  int line = 0;
  std::string reason;
  if (!TEST_PortsParse(in, &img, &line, &reason)) {
    std::fprintf(stderr, "portgen: %s:%d: %s\n", args[0].c_str(), line, reason.c_str());
    return 1;
  }
  img.bp2 = bp2;
  const std::vector<U8> bytes = TEST_PortsBuild(img);
  std::FILE* out = std::fopen(args[1].c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "portgen: %s: cannot write\n", args[1].c_str());
    return 1;
  }
  return 0;
}
