// The text tables of the chart-object sentences, generated at build time by tools/xp_textgen
// from assets/chart/xp: the words of the five languages (English, French, Spanish, German,
// Italian, in language-code order), their four system texts (the error text, "Data not
// available", "Unknown", "Rocks"), the English attribute names (entry c for attribute code
// c - 1) and the English class short descriptions (entry c for class code c). Latin-1 text.
#pragma once

#include "engine/engine_types.h"

constexpr SINT XP_LANGUAGES = 5;
constexpr SINT XP_WORDS = 198;
constexpr SINT XP_SYSTEM_TEXTS = 4;
constexpr SINT XP_ATTRIBUTE_NAMES = 228;
constexpr SINT XP_CLASS_TEXTS = 217;

extern const char* const XP_apszWords[XP_LANGUAGES][XP_WORDS];
extern const char* const XP_apszSystem[XP_LANGUAGES][XP_SYSTEM_TEXTS];
extern const char* const XP_apszAttributeNames[1][XP_ATTRIBUTE_NAMES];
extern const char* const XP_apszClassTexts[1][XP_CLASS_TEXTS];
