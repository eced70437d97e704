#pragma once

#include <string>

namespace platform {

// The IPv4 address that `host` names, in dotted form: a dotted address as
// it stands, a name as the system's resolver (the hosts file, then the name
// servers) answers it first. Empty when it names none, with `reason` set to
// why: the resolver's own words ("Name or service not known"), or that the
// host is empty, holds a control character or is an IPv6 address (none of
// which is asked of the resolver). Blocks the calling thread while the
// resolver asks.
std::string ResolveIpv4Host(const std::string& host, std::string& reason);

}  // namespace platform
