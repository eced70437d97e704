// Time to the main window of `Vantora 2012` as a user starts it (no
// arguments, under an X display), on a copy of the generated sample folder
// whose Results folder holds the runs of earlier days: each run's folder
// with the final results file of a 100-iteration run, 10 scenarios an
// iteration. Machine operations are only recorded.
//
// startup-folder ROOT RUNS SAMPLE_FOLDER PROGRAM_FOLDER: makes that folder
// at ROOT (a new path) with RUNS runs kept.
// startup ROOT: one start; prints the wall seconds from the start of the
// program to the map of its main window. The program is then ended with
// SIGTERM, as a log-out would.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Measures.h"
#include "WindowWatch.h"
#include "controller/GroupItem.h"
#include "controller/ResultItem.h"
#include "controller/ResultsFile.h"
#include "controller/RunRecord.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kMainWindowTitle[] = "Tovix Vantora 2012 1.0.2.128";

// The final results of a clean 100-iteration run.
bool WriteKeptResults(const fs::path& file) {
  ResultsFile results;
  results.SetBenchmark("Vantora 2012");
  results.SetVersion("1.0.2.128");
  results.SetProjectName("Kept");
  results.SetIterationCount(100);
  results.SetCommandLine("-p Kept -i 100");
  for (int iteration = 1; iteration <= 100; ++iteration)
    for (int scenario = 0; scenario < 10; ++scenario) {
      auto item = std::make_unique<ResultItem>();
      item->SetStepName("scenario");
      item->SetArgument(wxString::Format("%%BENCHMARK_DIR%%/Scenarios/S%d/S%d.xml", scenario, scenario));
      item->SetSection("scripts");
      item->SetGroupId("DA");
      item->SetName(wxString::Format("Scenario %d", scenario));
      item->SetVersion("1.0");
      item->SetIteration(iteration);
      item->SetScore(1000.0 + scenario * 10 + iteration % 7);
      item->SetMeasureTime(60000);
      results.AddResultItem(std::move(item));
    }
  RunRecord::CompleteResults(results, 0, GroupItemList(), wxDateTime::Now(), "MeasureStartup");
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  return results.Save(wxString::FromUTF8(file.string()));
}

int MakeFolder(const std::string& root, int runs, const std::string& sample, const std::string& programs) {
  std::error_code error;
  fs::copy(sample, root, fs::copy_options::recursive, error);
  if (error) return 1;
  for (const char* product : {"Results", "bin/ctrstate.xml", "bin/harstate.xml", "bin/applog.txt"})
    fs::remove_all(fs::path(root) / product, error);
  fs::create_directories(root + "/Results", error);
  const std::string folder = root + "/program";
  fs::create_directories(folder, error);
  fs::copy_file(programs + "/Vantora 2012", folder + "/Vantora 2012", error);
  if (error) return 1;
  for (const char* library : {"Haldrin.so", "haldrin-log"})
    fs::create_symlink(programs + "/" + library, folder + "/" + library, error);
  fs::create_directories(root + "/runtime", error);
  fs::permissions(root + "/runtime", fs::perms::owner_all, error);
  setenv("BENCHMARK_DIR", root.c_str(), 1);
  if (runs == 0) return 0;
  const fs::path first = fs::path(root) / "Results/Kept-2026-01-01 00.00.00/Kept.fdr";
  if (!WriteKeptResults(first)) return 1;
  for (int run = 1; run < runs; ++run) {
    char name[64];
    std::snprintf(name, sizeof name, "Kept-2026-01-%02d %02d.%02d.00", 1 + run / 1440, run / 60 % 24, run % 60);
    const fs::path copy = fs::path(root) / "Results" / name / "Kept.fdr";
    fs::create_directories(copy.parent_path(), error);
    fs::copy_file(first, copy, error);
    if (error) return 1;
  }
  return 0;
}

// One start of the program on `root`; the seconds to its main window, or -1.
double TimeToMainWindow(const std::string& root) {
  std::error_code error;
  fs::remove(root + "/bin/applog.txt", error);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("BENCHMARK_DIR=", 0) != 0 && text.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
        text.rfind("VANTORA_MACHINE_CONTROL=", 0) != 0)
      environment.push_back(text);
  }
  environment.push_back("BENCHMARK_DIR=" + root);
  environment.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
  environment.push_back("VANTORA_MACHINE_CONTROL=record:" + root + "/machine-control.log");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = root + "/program/Vantora 2012";
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = root + "/program-output";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  WindowWatch* watch = WindowWatchOpen();
  if (watch == nullptr) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  double seconds = -1;
  if (failed == 0 && WindowWatchWait(watch, kMainWindowTitle, 120000))
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  WindowWatchClose(watch);
  if (failed != 0) return -1;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds;
}

}  // namespace

int MakeStartupFolder(int argc, char** argv) {
  if (argc < 4) return 2;
  return MakeFolder(argv[0], std::atoi(argv[1]), argv[2], argv[3]);
}

int MeasureStartup(int argc, char** argv) {
  if (argc < 1) return 2;
  const double seconds = TimeToMainWindow(argv[0]);
  if (seconds < 0) {
    std::fprintf(stderr, "the main window did not show; the program's output:\n");
    std::system(("cat '" + std::string(argv[0]) + "/program-output' >&2").c_str());
    return 1;
  }
  std::printf("%.9f\n", seconds);
  return 0;
}
