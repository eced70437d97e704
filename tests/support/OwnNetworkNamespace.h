#pragma once

#include <string>

namespace testing_support {

// What became of running the current test case in a network namespace of its
// own (RunCaseInOwnNetworkNamespace).
struct NamespaceRun {
  // This process is the run inside the namespace: the case goes on here.
  bool inside = false;
  // Why no namespace could be made (the case is to be skipped); empty when
  // one was.
  std::string skipped;
  // Outside: whether the case passed inside, and what the run printed.
  bool passed = false;
  std::string output;
};

// Packets that stop coming back can be had on loopback only where taking
// "lo" down touches no one else: in a network namespace of the test's own.
// Called first in a test case, this runs the same case again in the test
// program inside a fresh network namespace whose loopback is up, and waits
// for it; in that run it returns `inside` at once. Making a namespace needs
// root and a kernel that allows it; without, `skipped` says why.
NamespaceRun RunCaseInOwnNetworkNamespace();

}  // namespace testing_support
