/*
 * Describes how a test case's rerun enters a network namespace of its own.
 */
#include "tests/support/OwnNetworkNamespace.h"

#include "tests/support/OwnNamespace.h"

namespace testing_support {

NamespaceRun RunCaseInOwnNetworkNamespace() {
  // A new network namespace's loopback starts down, so the setup brings it up.
  return RunCaseInNamespace({{"unshare", "-n"},
                             "ip link set lo up",
                             "VANTORA_IN_OWN_NET_NAMESPACE",
                             "no network namespace of its own could be made, or its loopback not brought up"});
}

}  // namespace testing_support
