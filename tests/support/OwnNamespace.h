#pragma once

#include <string>
#include <vector>

#include "tests/support/OwnNetworkNamespace.h"

namespace testing_support {

// How a test case's run enters namespaces of its own.
struct NamespaceEntry {
  std::vector<std::string> unshare;  // the unshare command and its options
  std::string setup;                 // shell text run inside first; it must succeed
  std::string insideVariable;        // set for the run inside
  std::string notMade;               // why it is skipped when no namespace could be made
};

// Runs the current test case again in the test program inside the
// namespaces of `entry` and waits for it; in that run, returns `inside` at
// once. Needs root; without, `skipped` says why.
NamespaceRun RunCaseInNamespace(const NamespaceEntry& entry);

}  // namespace testing_support
