/*
 * Describes how a test case's rerun enters a mount namespace of its own.
 */
#include "tests/support/OwnMountNamespace.h"

#include "tests/support/OwnNamespace.h"

namespace testing_support {

NamespaceRun RunCaseInOwnMountNamespace() {
  // Private propagation keeps the rerun's mounts from reaching the host.
  return RunCaseInNamespace({{"unshare", "-m", "--propagation", "private"},
                             "true",
                             "VANTORA_IN_OWN_MOUNT_NAMESPACE",
                             "no mount namespace of its own could be made"});
}

}  // namespace testing_support
