#pragma once

#include <cstddef>

#include "common/ProductInfo.h"

// Names, numbers and ids the benchmark program shares between its windows and
// its application object.
namespace app {

using product::kBitness;
using product::kMakerName;
using product::kProductName;
using product::kVersion;
inline constexpr char kProgramFileName[] = "Vantora 2012";
inline constexpr char kInstanceName[] = "Vantora 2012.exe";
inline constexpr char kResultBrowserFile[] = "Vantora 2012 Result Browser";
inline constexpr char kResultBrowserName[] = "Vantora 2012 Result Browser";
inline constexpr char kSystemConfigFile[] = "System Configuration";
inline constexpr char kSystemConfigName[] = "Vantora 2012 System Configuration";
inline constexpr char kLogonEntryName[] = "StartVantora";

inline constexpr char kLogFolder[] = "%BENCHMARK_DIR%/bin/";
inline constexpr char kLogFileName[] = "applog.txt";
// Disk space held while a run goes on, given up on a full disk so that the
// run's state can still be marked for its resume.
inline constexpr char kStateReserveFile[] = "%BENCHMARK_DIR%/bin/ctrstate.reserve";
inline constexpr size_t kStateReserveBytes = 1024 * 1024;
inline constexpr char kAggregationFile[] = "%BENCHMARK_DIR%/Config/Vantora2012.agt";
// Where the workload scripts work; it may hold copies of protected files.
inline constexpr char kWorkFolder[] = "%BENCHMARK_DIR%/Work";
// Every run's folder, each holding its results file.
inline constexpr char kResultsFolder[] = "%BENCHMARK_DIR%/Results";

inline constexpr int kSystemConfigButtonId = 5019;
inline constexpr int kResultsButtonId = 5020;
inline constexpr int kHelpButtonId = 5021;
inline constexpr int kAboutButtonId = 5022;
inline constexpr int kExitButtonId = 5023;
inline constexpr int kRunBenchmarkId = 5024;
inline constexpr int kScenarioLabelFirstId = 5025;
inline constexpr int kQuitCommandId = 5006;
inline constexpr int kAboutCommandId = 5014;
inline constexpr int kHelpCommandId = 5015;
// Not 0: that is also the harness's completion command, and an unhandled
// one would reach the application object as a Stop.
inline constexpr int kTrayStopId = 6110;
inline constexpr int kControllerStartTimerId = 6001;
inline constexpr int kControllerStartDelayMs = 3000;

inline constexpr int kMaxScenarioGroups = 8;

}  // namespace app
