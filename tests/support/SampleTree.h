#pragma once

#include <string>

namespace testing_support {

// Copies the sample benchmark folder that the build generated (below
// $VANTORA_BINARY_DIR/benchmark) into `destination`, leaving out what runs
// made there: results, work files, state files, the log and the measurement
// store. A run of the benchmark script on the same build folder must not
// change what a test sees. Returns false when the generated folder is
// missing or cannot be copied.
bool CopyGeneratedSampleTree(const std::string& destination);

}  // namespace testing_support
