#pragma once

// What the toolkit's sockets do not offer, asked of the descriptor beneath.
namespace platform {

// Waits up to `timeoutMs` for room to send on `descriptor`, without running
// any event loop; false on a time-out, an error or a hang-up.
bool WaitWritable(int descriptor, int timeoutMs);

// Whether bytes wait to be read on `descriptor`; false also when that cannot
// be told.
bool HasBytesToRead(int descriptor);

// Whether the peer has closed its end of the connection on `descriptor` (or
// it failed), also when what it sent before is still unread.
bool HasPeerHungUp(int descriptor);

}  // namespace platform
