// The text tables of the chart-object sentences, generated at build time by tools/xp_textgen
// from the S-57 catalogue, assets/chart/enum_texts.txt and assets/chart/xp, in the five
// languages (English, French, Spanish, German, Italian, in language-code order): the words, the
// value texts (system texts, attribute value names at the text bases of the encoding table, class
// short descriptions), the resource-id mapping, the number of value texts of every attribute and
// the attribute names (entry c + 1 for attribute code c). Latin-1 text.
#pragma once

#include "engine/engine_types.h"
#include "engine/xp/xp_encoding.h"

constexpr SINT XP_LANGUAGES = 5;
constexpr SINT XP_WORDS = 198;
constexpr SINT XP_ATTRIBUTE_NAMES = 228;

extern const char* const XP_apszWords[XP_LANGUAGES][XP_WORDS];
extern const char* const XP_apszValueTexts[XP_LANGUAGES][XP_VALUE_TEXTS];
extern const U32 xp_SystemTextResourcesLL[XP_RESOURCE_MAPPING];
extern const U16 XP_ausValueTextCount[XP_ENCODING_ROWS];
extern const char* const XP_apszAttributeNames[XP_LANGUAGES][XP_ATTRIBUTE_NAMES];
