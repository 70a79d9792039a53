// Shorelines into the base map's description: the polygon text of a shoreline extraction (a ">"
// header per polygon naming its level, then "LON LAT" lines) read, cut at the date line,
// simplified per band of display levels (Douglas-Peucker in world units, never crossing
// itself) and written as wexgen's area statements. Used by tools/basemapgen and its tests.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct SHORE_POINT {
  double lon, lat;
};
// Levels: 1 land, 2 lake, 3 island in a lake, 4 pond in such an island.
struct SHORE_POLYGON {
  int level;
  std::vector<SHORE_POINT> points;
};

// Reads polygons from in: blank lines and "#" comments skipped; a line starting with ">" opens
// a polygon, its level the number after the word "Level" (any case); every other line is "LON
// LAT" (blanks, tabs or one comma between). FALSE with *pError "NAME:LINE: reason" ("LINE:
// reason" for an empty name) on the first
// malformed line, a position before any header, a header without a level of 1 to 4, or a
// position outside -180 .. 180 / -90 .. 90. The positions are kept as given (a header without
// positions gives nothing).
bool BASEMAP_bReadShore(std::istream& in, const std::string& name, std::vector<SHORE_POLYGON>* pOut, std::string* pError);

// The box of a regional extraction, in degrees (west < east, south < north).
struct SHORE_BOX {
  double west, east, south, north;
};

// The polygons of the pieces read: a piece ending where it began is a polygon (the repeated
// position dropped); the others, as an extraction cuts a shoreline at the edges of its bins,
// are joined with the piece of their level that begins where they end (the 180th meridian
// counted once, positions equal to a millionth of a degree) until the chain comes back to its
// first piece. Polygons of fewer than three positions are dropped; *pOpen (when given) counts
// the chains that never close (left out).
// With pBox (a regional extraction), the chains that still end on the box's edge at both ends
// are closed along it: the extraction keeps land on the left of every shoreline, so a land
// chain (levels 1 and 3) continues counter-clockwise along the box, a lake chain (2 and 4)
// clockwise, to the next chain of its level beginning on the edge, passing the box's corners
// between. A chain meeting another's end first on that way (not the extraction's order) is
// left out and counted in *pOpen.
std::vector<SHORE_POLYGON> BASEMAP_JoinPieces(const std::vector<SHORE_POLYGON>& pieces, size_t* pOpen,
                                              const SHORE_BOX* pBox = nullptr);

// A ring whose longitudes jump across the date line (by more than 180 degrees between
// neighbours) taken apart: its longitudes made continuous, then cut into the pieces within
// -180 .. 180 of each turn (shifted back by whole turns). A ring winding once around a pole
// (Antarctica) is closed along that pole's edge of the map (85.0511 degrees) first. A ring not
// crossing comes back alone.
std::vector<std::vector<SHORE_POINT>> BASEMAP_SplitAtDateLine(const std::vector<SHORE_POINT>& ring);

// Half a pixel of display level L in world units (the map square's side is 1): 0.5 / (256 x 2^L).
double BASEMAP_dHalfPixel(int level);
// TRUE when two edges of the closed ring that are not neighbours cross or touch.
bool BASEMAP_bSelfCrossing(const std::vector<SHORE_POINT>& ring);
// The closed ring simplified by Douglas-Peucker with the tolerance in world units (Web
// Mercator, latitudes held within 85.0511): every dropped position lies within the tolerance of
// the kept edge that replaces it. A result that would cross itself is made again with half the
// tolerance (at most 20 times, then the ring as given). Fewer than three positions kept: empty.
std::vector<SHORE_POINT> BASEMAP_Simplify(const std::vector<SHORE_POINT>& ring, double tolerance);

// The area statements of wexgen for the polygons: per band of levels (FIRST-LAST of the bands
// given, each simplified at half a pixel of its last level) one statement per ring, land
// (levels 1 and 3) of feature landFeature, lakes and ponds (2 and 4) of waterFeature, with
// "tiles=FIRST-LAST". Every ring written counter-clockwise (the extraction's lakes turned round):
// the fill gives a tile's edge row by the way a ring's edges run, so rings of both ways left a
// row of the land below showing through a lake at the seams of tiles. Positions as "LAT,LON"
// with 9 decimals (a region's edge on a tile's edge to a millimetre), latitudes held within
// 85.0511.
std::string BASEMAP_AreaStatements(const std::vector<SHORE_POLYGON>& polygons, const std::vector<std::pair<int, int>>& bands,
                                   int landFeature, int waterFeature);
