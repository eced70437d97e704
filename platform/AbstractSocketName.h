#pragma once

#include <string>

namespace platform {

// A socket bound to `name` in the kernel's abstract namespace: the name is
// held while the returned descriptor is open and free again as soon as it is
// closed, also by the end of the process. -1 when the name is taken
// (`taken` true) or the socket cannot be made (`taken` false; errno says
// why). Names longer than the namespace allows are shortened by a digest.
int BindAbstractName(const std::string& name, bool* taken);

// A short text standing for `text` in a name: its 64-bit FNV-1a digest in
// hexadecimal.
std::string NameDigest(const std::string& text);

}  // namespace platform
