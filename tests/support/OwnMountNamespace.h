#pragma once

#include <string>

#include "tests/support/OwnNetworkNamespace.h"

namespace testing_support {

// A small file system of the test's own (a tmpfs to fill up) may be mounted
// only where no one else sees it: in a mount namespace of the test's own.
// Called first in a test case, this runs the same case again in the test
// program inside a fresh mount namespace whose mounts stay private, and
// waits for it; in that run it returns `inside` at once. Everything the run
// mounts goes when it ends. Needs root; without, `skipped` says why.
NamespaceRun RunCaseInOwnMountNamespace();

}  // namespace testing_support
