// The grid header "grid.txt" of a fishing-area lake: grid size, lower-left corner in UTM
// metres, cell size and projection, read from "key,value" lines.
#pragma once

class CReadGridFile {
 public:
  enum DATUM_PLANE { DATUM_NONE = 0, GRS80 = 1 };
  struct Lake_Data {
    int iNumberRows;
    int iNumberCols;
    double dUtmXCenter;
    double dUtmYCenter;
    int s32CellSize;
    bool bUtmProjection;
    int s32UtmZone;
    DATUM_PLANE m_eDatum;
  };
  CReadGridFile() {}
  ~CReadGridFile() {}

  // Reads the header at a unit path. False when the file does not open, or names the UTM
  // projection without a zone. The zone is 0 unless a "zone=" token gives one.
  bool bGetLakeDataFromGrid(const char* pcLakePath, Lake_Data& lakeDataRecord);
  // The same from text in memory (the fuzz target's and the tests' entry).
  bool bParseGridText(const char* pcText, unsigned long uLength, Lake_Data& lakeDataRecord);

 private:
  void vInitLakeDataRecord(Lake_Data& rLakeDataRecord);
};
