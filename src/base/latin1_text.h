// Texts of the unit's 8-bit code page (its upper half is Latin-1) as UTF-8, for host tools and
// host verbs that print them.
#pragma once

#include <string>

// The text up to its terminator as UTF-8; nullptr gives "".
std::string LATIN1_sToUtf8(const char* pcText);
