#pragma once

// Loopback ports for tests that start real programs: a free one to hand a
// program, and whether something listens on one, read from the kernel's
// tables so that looking never connects.

namespace testing_support {

// A port on 127.0.0.1 that nobody listens on at the moment and that no
// other test process is given while this one runs; 0 when none could be
// had.
unsigned short FreeLoopbackPort();

// Whether something listens on 127.0.0.1:`port`.
bool IsListening(unsigned short port);

// Whether something listens on `port` on any address, IPv4 or IPv6.
bool IsListeningAnywhere(unsigned short port);

}  // namespace testing_support
