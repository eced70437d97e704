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

// Sends small writes at once instead of holding them back until the peer
// acknowledges the previous ones: a record and its answer are each one small
// frame, and held back they wait for the peer's delayed acknowledgement.
bool SetNoDelay(int descriptor);

// Whether small writes on `descriptor` go out at once; false also when that
// cannot be told.
bool IsNoDelaySet(int descriptor);

}  // namespace platform
