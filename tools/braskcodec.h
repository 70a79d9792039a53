// The braskcodec tool's commands over a text read from in, printed to out (tests call it in
// their own process).
#pragma once

#include <cstdio>

int BRASKCODEC_nRun(int argc, char** argv, FILE* in, FILE* out);
