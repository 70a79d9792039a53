// Query attribute texts and the reader's feature dump.
#include "vectortile/wex_query_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vectortile/wex_file.h"
#include "vectortile/wex_transform.h"

namespace Tarvel {

// Values become text through std::to_chars, and each attribute overload hands that text to the
// string overload, where Util::stringToChar makes the copies the attribute carries. A new value
// type therefore needs only its text form. dumpFeature is separate: it prints a feature's
// attributes to stdout, taking the names from the reader's current dictionary.
std::string Util_Query::Text(Int64 value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, static_cast<long long>(value));
  return std::string(text, r.ptr);
}

std::string Util_Query::Text(double value, int precision) {
  // A NaN compares false with 0, so its sign has to come from signbit.
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // to_chars does not look at the locale: the point is always a point.
  char text[64];
  // At 17 digits the longest result is 24 characters, such as a negative number with a three-digit
  // exponent, so 64 are enough.
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
  std::string out(text, r.ptr);
  return out;
}

RavickQueryItemAttribute Util_Query::attribute(const std::string& title, const std::string& descValue) {
  return RavickQueryItemAttribute{Util::stringToChar(title), Util::stringToChar(descValue)};
}
RavickQueryItemAttribute Util_Query::attribute(const std::string& title, bool descValue) {
  return attribute(title, std::string(descValue ? "TRUE" : "FALSE"));
}
RavickQueryItemAttribute Util_Query::attribute(const std::string& title, Int32 descValue) {
  return attribute(title, Text(static_cast<Int64>(descValue)));
}
RavickQueryItemAttribute Util_Query::attribute(const std::string& title, Int64 descValue) { return attribute(title, Text(descValue)); }
// Nine digits are enough to read the same float back: 0.1f becomes 0.100000001.
RavickQueryItemAttribute Util_Query::attribute(const std::string& title, float descValue) {
  return attribute(title, Text(static_cast<double>(descValue), 9));
}
// Seventeen digits do the same for a double: 0.1 becomes 0.10000000000000001.
RavickQueryItemAttribute Util_Query::attribute(const std::string& title, double descValue) { return attribute(title, Text(descValue, 17)); }

void WexFile::dumpFeature(WexFeature wexFeature) {
  std::printf("attribute Offset = %u\n", static_cast<unsigned>(wexFeature.AttributeOffset));
  const WexFeatureDefinition& def = DefinitionOf(wexFeature);
  for (size_t i = 0; i < def.attributeDefinitions.size(); i++) {
    const WexAttributeDefinition& a = def.attributeDefinitions[i];
    // Without a dictionary the name is printed empty.
    const std::string name = currentDictionaryPtr ? currentDictionaryPtr->AtIndex(a.NameIndex()) : std::string();
    if (a.ValueType() == WexAttributeFlag_String) {
      std::printf("attribute %zu name = %s value = %s\n", i, name.c_str(), GetFeatureValueAsString(wexFeature, static_cast<int>(i)).c_str());
    } else {
      std::printf("attribute %zu name = %s not a string\n", i, name.c_str());
    }
  }
  std::fflush(stdout);
}

}  // namespace Tarvel
