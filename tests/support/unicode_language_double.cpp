/*
 * Answers the text renderer's width query from one atomic flag, which the constructor clears
 * before installing the query and the destructor clears after removing it; all objects share that
 * flag.
 */
#include "support/unicode_language_double.h"

#include <atomic>

#include "gfx/text/g_truetype.h"

namespace {
std::atomic<bool> s_bSixteenBit{false};
BOOLEAN s_bQuery(void) { return s_bSixteenBit.load() ? TRUE : FALSE; }
}  // namespace

UnicodeLanguageDouble::UnicodeLanguageDouble() {
  s_bSixteenBit.store(false);
  G_TRUETYPE_vSetUnicodeLanguageQuery(s_bQuery);
}

UnicodeLanguageDouble::~UnicodeLanguageDouble() {
  G_TRUETYPE_vSetUnicodeLanguageQuery(nullptr);
  s_bSixteenBit.store(false);
}

void UnicodeLanguageDouble::SetSixteenBit(bool bSixteenBit) { s_bSixteenBit.store(bSixteenBit); }
