// A network of its own for each test program that starts the unit, its peers or emulators:
// the program enters a fresh network namespace with only loopback up before any test runs,
// so that everything it starts shares that namespace and nothing of another program running
// side by side (another unit's services, ports, announcements) is ever seen.
//
// The programs that link the object library tolvin_own_network (every *_run test and the
// tests that start the unit's code in a child) enter it from a constructor, in this order:
//   1. as root (CAP_SYS_ADMIN): a new network namespace, in place;
//   2. else: a user namespace (this user mapped onto itself) with a network namespace, made by
//      a child of the program, which brings loopback up and runs the program again in it (the
//      program waits for it and ends as it ends);
//   3. else: the host's network, as before, said once on standard error.
// The choice is made once: the program and what it starts carry TOLVIN_TEST_NETWORK (the
// way taken), and a program started with it set stays in the network it was given.
#pragma once

#include <string>

enum class TestNetwork {
  NOT_ENTERED,  // the program does not link the entry, or it did not run yet
  OWN,          // a namespace of its own, made with root's privilege
  USER,         // a namespace of its own inside a user namespace
  HOST,         // none could be made: the host's network
};

// The way this program came to its network.
TestNetwork TEST_OwnNetwork(void);
// The name a way carries in TOLVIN_TEST_NETWORK: "own", "user", "host" ("" for NOT_ENTERED).
const char* TEST_OwnNetworkName(TestNetwork way);

// Enters a network of its own as described above. argv and envp are the program's (argv ends
// with a null pointer, as main receives it); called once, before any test runs.
void TEST_vEnterOwnNetwork(char** argv, char** envp);

// Sets loopback of the calling thread's network namespace up; FALSE when it could not. System
// calls only, so that a child between fork and exec may use it.
bool TEST_bLoopbackUp(void);
