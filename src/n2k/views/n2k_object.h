// The root of the NMEA 2000 view classes: objects come from the block pools, zero-filled
// before their constructors run, so a field no constructor sets reads 0.
#pragma once

#include <cstddef>

#include "base/types.h"

class CObject {
 public:
  CObject() = default;
  virtual ~CObject() = default;
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
  static void* operator new[](std::size_t size);
  static void operator delete[](void* p);
};
