// The output of one wexdump run over several tiles (--tile given more than once), cut apart.
#pragma once

#include <string>
#include <vector>

// The text before the first "vtile " line, then the lines of each tile from its "vtile " line
// on, in the order the run listed them.
std::vector<std::string> TEST_WexTileParts(const std::string& out);
