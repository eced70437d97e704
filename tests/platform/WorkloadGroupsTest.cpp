#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/WorkloadGroups.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/TempBenchmarkDir.h"

namespace {

using platform::WorkloadGroups;
using testing_support::ChildProgram;
using testing_support::TempBenchmarkDir;

// Waits until `condition` holds, at most a minute.
template <typename Condition>
bool PollUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // polling pace only
  }
  return true;
}

// Starts `shellText`, which ends in `exec sleep`, as the leader of a session
// and group of its own, with `environment` on top of the test's, and waits
// until it leads them as the sleep: whatever the shell set up is in place.
std::unique_ptr<ChildProgram> StartInOwnSession(const std::string& shellText,
                                                const std::vector<std::string>& environment) {
  auto child = std::make_unique<ChildProgram>();
  EXPECT_TRUE(child->Start({{"setsid", "sh", "-c", shellText}, environment, ""}));
  const pid_t pid = child->Pid();
  EXPECT_TRUE(PollUntil([&] {
    return getpgid(pid) == pid && testing_support::ReadProcEntry(pid, "comm") == "sleep\n";
  })) << shellText;
  return child;
}

constexpr char kIgnoresTermination[] = "trap '' TERM; exec sleep 120";

// Begin sets the run tag in our own environment; it goes with the test.
class WorkloadGroupsTest : public testing::Test {
 protected:
  ~WorkloadGroupsTest() override { ::unsetenv(WorkloadGroups::kTagVariable); }

  bool IsLink(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  }

  TempBenchmarkDir dir_;
};

// The record is written at its own name, never through a symbolic link put
// there: the file the link points to keeps its content, before and after
// groups are recorded.
TEST_F(WorkloadGroupsTest, RecordNeverWritesThroughALink) {
  ASSERT_TRUE(dir_.WriteFile("elsewhere/victim", "precious\n"));
  const std::string record = dir_.File("bin/workload-groups.txt");
  std::filesystem::create_symlink(dir_.File("elsewhere/victim"), record);

  WorkloadGroups::Begin(wxString::FromUTF8(record));
  EXPECT_FALSE(IsLink(record));
  EXPECT_EQ(dir_.ReadFile("bin/workload-groups.txt").rfind("tag ", 0), 0u) << dir_.ReadFile("bin/workload-groups.txt");
  WorkloadGroups::Record(424242);
  EXPECT_NE(dir_.ReadFile("bin/workload-groups.txt").find("\n424242\n"), std::string::npos);

  // A link put in its place while the run goes on is not written through.
  std::filesystem::remove(record);
  std::filesystem::create_symlink(dir_.File("elsewhere/victim"), record);
  WorkloadGroups::Record(434343);
  EXPECT_EQ(dir_.ReadFile("elsewhere/victim"), "precious\n");
}

// What a run ends of its own: a process that carries its tag and was started
// as a script or is in a group it recorded, even one that ignores SIGTERM and
// made a session of its own; never one without the tag, nor one of the tag
// that is neither.
TEST_F(WorkloadGroupsTest, EndOwnEndsOnlyTheRunsOwnProcesses) {
  WorkloadGroups::Begin(wxString::FromUTF8(dir_.File("bin/workload-groups.txt")));
  const std::string script = std::string(WorkloadGroups::kScriptVariable) + "=1";
  const std::string otherRun = std::string(WorkloadGroups::kTagVariable) + "=another-run";
  const struct {
    const char* name;
    std::vector<std::string> environment;
    bool recorded;
    bool ended;
  } cases[] = {
      {"a script in a session of its own", {script}, false, true},
      {"a process of a recorded group", {}, true, true},
      {"a process of the run, neither a script nor recorded", {}, false, false},
      {"a script of another run", {script, otherRun}, false, false},
  };
  std::vector<std::unique_ptr<ChildProgram>> children;
  for (const auto& row : cases) {
    children.push_back(StartInOwnSession(kIgnoresTermination, row.environment));
    if (row.recorded) WorkloadGroups::Record(children.back()->Pid());
  }
  EXPECT_EQ(WorkloadGroups::EndOwn(), 2);
  for (size_t i = 0; i < children.size(); ++i) {
    if (!cases[i].ended) continue;
    EXPECT_TRUE(PollUntil([&] { return children[i]->Ended(); })) << cases[i].name;
  }
  // Checked once the ended ones are gone: a process signalled by mistake
  // would be gone by now too.
  for (size_t i = 0; i < children.size(); ++i) {
    if (cases[i].ended) continue;
    EXPECT_TRUE(testing_support::IsAlive(children[i]->Pid())) << cases[i].name;
  }
}

// A group that ends when asked is not killed; one that ignores the request
// is killed once the grace is over; one without the run's tag is left alone.
TEST_F(WorkloadGroupsTest, EndGroupKillsOnlyWhatIgnoresTheRequest) {
  WorkloadGroups::Begin(wxString::FromUTF8(dir_.File("bin/workload-groups.txt")));
  const struct {
    const char* name;
    const char* shellText;
    std::vector<std::string> environment;
    int killed;
    bool ends;
  } cases[] = {
      {"ends when asked", "exec sleep 120", {}, 0, true},
      {"ignores the request", kIgnoresTermination, {}, 1, true},
      {"another run's", "exec sleep 120", {std::string(WorkloadGroups::kTagVariable) + "=another-run"}, 0, false},
  };
  for (const auto& row : cases) {
    const std::unique_ptr<ChildProgram> child = StartInOwnSession(row.shellText, row.environment);
    EXPECT_EQ(WorkloadGroups::EndGroup(child->Pid(), std::chrono::milliseconds(200)), row.killed) << row.name;
    if (row.ends) {
      EXPECT_TRUE(PollUntil([&] { return child->Ended(); })) << row.name;
    } else {
      EXPECT_TRUE(testing_support::IsAlive(child->Pid())) << row.name;
    }
  }
}

}  // namespace
