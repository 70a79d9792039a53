// The readout slots of the NMEA 2000 views: the members the views and their entry points
// call. Built with the readout slots; until then their placeholders answer with the views'
// slot items and do nothing else.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/views/n2k_object.h"

// A slot's pair of items: the odd index item and the even item that holds its data id.
struct READOUT_FCID {
  FOURCHARID IndexFCID;
  FOURCHARID DataFCID;
};

class CReadout : public CObject {
 public:
  static CReadout* pGetInstance(void);
  // The pair table of a view layer (156 to 159), null for another layer.
  const READOUT_FCID* GetReadoutFcid(U32 u32Layer);
  void unRegisterALLReadoutSubMenuItems(U32 u32View);
  void UpdateMenuItems(void);
};
