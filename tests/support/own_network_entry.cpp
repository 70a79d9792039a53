// Linked into a test program as an object (the object library tolvin_own_network), so that the
// program enters a network of its own before any test runs: see support/own_network.h.
#include "support/own_network.h"

namespace {

// glibc passes a constructor the program's arguments and environment, as main receives them.
__attribute__((constructor)) void s_vEnter(int, char** argv, char** envp) { TEST_vEnterOwnNetwork(argv, envp); }

}  // namespace
