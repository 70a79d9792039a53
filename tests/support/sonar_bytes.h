// Byte vectors written out by hand for the sonar front-end tests: hex text ("00 c8 00 …",
// blanks and line breaks ignored) turned into bytes, and bytes back into the text a failure
// shows.
#pragma once

#include <string>
#include <vector>

#include "base/types.h"

std::vector<U8> TEST_SonarHex(const std::string& text);
std::string TEST_SonarHexText(const U8* bytes, size_t count);
