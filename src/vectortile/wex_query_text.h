// The texts of a query answer's attributes: the title and the value written out (strings as
// they are, integers in plain decimal, floats with 9 and doubles with 17 significant digits in
// the classic "%.*g" form, "nan" and "inf" with their sign), in whatever locale the process is.
#pragma once

#include <string>

#include "vectortile/wex_dictionary.h"
#include "vectortile/wex_library.h"

namespace Tarvel {

class Util_Query {
 public:
  Util_Query() = default;
  ~Util_Query() = default;
  // title and description are malloc copies owned by the attribute (null when memory is short).
  static RavickQueryItemAttribute attribute(const std::string& title, const std::string& descValue);
  static RavickQueryItemAttribute attribute(const std::string& title, const char* descValue) {
    return attribute(title, std::string(descValue != nullptr ? descValue : ""));
  }
  static RavickQueryItemAttribute attribute(const std::string& title, bool descValue);
  static RavickQueryItemAttribute attribute(const std::string& title, Int32 descValue);
  static RavickQueryItemAttribute attribute(const std::string& title, Int64 descValue);
  static RavickQueryItemAttribute attribute(const std::string& title, float descValue);
  static RavickQueryItemAttribute attribute(const std::string& title, double descValue);
  // The value texts alone.
  static std::string Text(Int64 value);
  static std::string Text(double value, int precision);
};

}  // namespace Tarvel
