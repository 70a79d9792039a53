// Vector-tile chart files placed on the test's board folder, at unit paths.
#pragma once

#include <string>
#include <vector>

#include "support/wex_writer.h"

// Makes the board folder (HOSTFS_vInit) once per process.
void TEST_vWexBoard(void);
// The host path of a unit path.
std::string TEST_WexHost(const std::string& unitPath);
// Writes bytes at a unit path, making its folders; false when it cannot.
bool TEST_bWexPut(const std::string& unitPath, const WexBytes& bytes);
// Writes a main file and its segment files (index = segment number; an empty entry is not
// written and any old file of that name is removed).
bool TEST_bWexPutFiles(const std::string& unitPath, const std::vector<WexBytes>& files);
// Builds a description into files at a unit path; false (with the reason on stderr) when the
// description does not parse.
bool TEST_bWexPutDescription(const std::string& unitPath, const std::string& description);
