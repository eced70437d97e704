#pragma once

#include <string>

namespace platform {

// The IPv4 address that `host` names, in dotted form: a plain dotted address
// (four decimal parts without leading zeros) as it stands, a name as the
// system's resolver (the hosts file, then the name servers) answers it
// first. Empty when it names none, with `reason` set to why: the resolver's
// own words ("Name or service not known"), or that the host is empty, holds
// a control character, is an IPv6 address or an IPv4 address in another
// form than the plain dotted one (none of which is asked of the resolver as
// a name). Blocks the calling thread while the resolver asks.
std::string ResolveIpv4Host(const std::string& host, std::string& reason);

}  // namespace platform
