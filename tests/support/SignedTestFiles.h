#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

// The plan file's path in a benchmark folder, as the programs read it.
inline constexpr char kPlanFile[] = "%BENCHMARK_DIR%/Config/Vantora2012.agt";

// A plan named "short" whose measure list is `measure`, with one group per
// id in `groups`: each a workload group, required, selected and counted in
// the overall score.
std::string ShortPlanText(const std::string& measure, const std::vector<std::string>& groups = {"DA"});

// Signs `text`, whose root element is `root`, with the system's document key
// and saves it as `file` (a path that may hold %BENCHMARK_DIR%). False when
// the text does not load or the file cannot be written.
bool WriteSignedFile(const std::string& text, const std::string& root, const std::string& file);

// Signs the short plan of `measure` and `groups` and saves it as the
// benchmark folder's plan.
bool WriteShortPlan(const std::string& measure, const std::vector<std::string>& groups = {"DA"});

// A scenario `name` in `benchmarkDir`/Scenarios/`name`, signed: its
// preparation makes its work folder and its measured script records one
// quick operation there, or fails with a script error ("cannot enter")
// when nothing was prepared. For runs whose workload is beside the point.
// With `gate`, a file name in the benchmark folder, the measured script
// first waits until that file exists, so a test sees the run going on for
// as long as it needs. Names and gates are plain words.
inline constexpr char kQuickScenario[] = "%BENCHMARK_DIR%/Scenarios/Quick/Quick.xml";
bool WriteQuickScenario(const std::string& benchmarkDir, const std::string& gate = std::string(),
                        const std::string& name = "Quick");

// The SHA-1 of `bytes` as a scenario lists it: 40 lowercase hexadecimal
// characters.
std::string DigestOf(const std::string& bytes);

// The scenario `text` with one "hash" entry per file of `digests` (the name
// as the entry writes it → its SHA-1) put in front of its first "encrypt"
// entry, signed anew with the document key; "" when the text does not load.
std::string ScenarioWithHashes(const std::string& text, const std::map<std::string, std::string>& digests);

}  // namespace testing_support
