// Calls of the vector-tile map library that are not in this build yet: no file is a vector
// base map.

#include "pending/pending.h"
#include "vectortile/wex_library.h"

BOOLEAN WexFile_Check(const char*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_Check");
  return FALSE;
}
WexFileH WexFile_Open(const char*) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_Open");
  return nullptr;
}
void WexFile_Close(WexFileH) { PENDING_NOT_IN_THIS_BUILD("WexFile_Close"); }
U32 WexFile_PartNumberMajor(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_PartNumberMajor");
  return 0;
}
U32 WexFile_PartNumberMinor(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_PartNumberMinor");
  return 0;
}
const char* WexFile_BuildNumber(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_BuildNumber");
  return nullptr;
}
U32 WexFile_BuildNumberTimes1000(WexFileH) {
  PENDING_NOT_IN_THIS_BUILD("WexFile_BuildNumberTimes1000");
  return 0;
}
