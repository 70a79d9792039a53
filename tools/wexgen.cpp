// wexgen DESC OUT: writes a vector-tile chart file (and its segment files) from a plain
// description, one statement a line (words separated by blanks, '#' starts a comment, texts in
// double quotes):
//
//   header [version=V] [minversion=M] [headersize=H] [segment=BYTES] [tilesize=T]
//          [software=MA.MI.B.R] [build=N] [part=MAJ.MIN] [buildtext="…"] [engrev="…"] [partname="…"]
//                          the file header (version and minimum version 4 by default); a
//                          headersize below 168 writes a shorter header; segment splits the file
//                          into segment files OUT.w01, OUT.w02, …
//   theme NAME … endtheme  a theme: its colour table, icon sheet and text definitions, tagged
//                          with the dictionary index of NAME. Inside:
//     colour I 0xRRGGBB
//     icon I ART|FILE.png DX DY
//                          ART: pixel art, rows separated by "/", one character a pixel ("."
//                          clear; k w r g b y o m c n a: black, white, red, green, blue, yellow,
//                          orange, magenta, cyan, brown, grey); the icons are packed left to
//                          right into one RGBA PNG
//     text I font=F colour=C bg=C outline=C,T box=ON,PAD,STROKE,TRANSP type=P just=J upper=U
//            hoff=H voff=V minlevel=L
//     textblock old        the theme's texts in the older block form (770)
//   areadef I text=T colour=C
//   linedef I text=T colour=C thick=N casing=C,N
//   pointdef I text=T icon=I link=0|1
//   options background=C [radius=R] [sounding=T]   ("options old …": the 8-byte layout)
//   featuredef NAME type=general|sounding|deptharea|contour [point=P] [line=L] [area=A]
//              ATTR:TYPE[:USAGE] …     TYPE string, int, int64, single, double; USAGE color,
//                                      point, line, area, text, depth, height, distance, speed,
//                                      direction, description, label, name
//   feature DEF ATTR=VALUE …           the next feature number with its value record
//   compress KIND|all                  featuredefs, areadefs, linedefs, pointdefs, options,
//                                      colours, icons, texts, tiles: written compressed
//   levels MIN MAX [layer=N]           the display levels whose tiles are written (0 .. 29), for
//                                      layer N (0 unless given); one statement per layer
//   encoding LEVELS u8|u16|u32 [insig=N]   vertex encoding and insignificant bits of the tiles of
//                                      the levels A or A-B (u16 without insignificant bits
//                                      unless given)
//   area FEATURE [minlevel=L] [nooverrides] [hidelabel] [virtual] [tiles=A-B] LAT,LON … [/ LAT,LON …]
//   line FEATURE [same flags] LAT,LON …
//   point FEATURE [same flags] LAT,LON …
//                                      a feature occurrence (FEATURE: its number, counting the
//                                      feature statements from 0): clipped to every tile of the
//                                      levels it touches (areas as closed rings cut at the tile
//                                      square, one ring per "/"-separated part; lines as chains;
//                                      points in the tile that holds them), quantised to the
//                                      tile's grid ((0, 0) its north-west corner, the encoding's
//                                      largest value its east and south edges); one object per
//                                      occurrence and tile; an area gets a text hint at its first
//                                      ring's first vertex inside the tile, stored as that vertex's
//                                      index less the tile's vertex-table offset (readers add the
//                                      offset back); with tiles=A-B only the tiles of levels A
//                                      to B take it (a geometry simplified for those levels)
//   hole X,Y,L                         that tile (and its subtree) gets no data, so coarser
//                                      tiles stand in
//
// Indexes (I) count from 0 in order. Layout: header, dictionary, feature chain (table, values,
// definitions), presentation chain (area, line and point definitions, options, then per theme
// colour table, icon sheet, text definitions), tile chain (the index nodes, root first: a
// TileIndex block for a node with children, a LeafTileIndex block for one without; then the
// tiles).
// Errors: "wexgen: DESC:LINE: reason", exit 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/wex_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: wexgen DESC OUT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "wexgen: %s: cannot read\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  WexWriter writer;
  std::string error;
  const std::string baseDir = std::filesystem::path(argv[1]).parent_path().string();
  if (!WEX_bParseDescription(text.str(), argv[1], baseDir.empty() ? "." : baseDir, &writer, &error)) {
    std::fprintf(stderr, "wexgen: %s\n", error.c_str());
    return 1;
  }
  if (!writer.Write(argv[2], &error)) {
    std::fprintf(stderr, "wexgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
