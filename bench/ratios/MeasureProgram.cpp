// Script start through the benchmark program as a user runs it: `Vantora
// 2012` started from the command line (-p, one iteration, no reboot) on a
// copy of the generated sample folder whose plan is one scenario of N
// scripts that each run /bin/true, under an X display (its HUD shows every
// status line). Machine operations are only recorded.
//
// program N SAMPLE_FOLDER PROGRAM_FOLDER: prints the wall seconds of the
// whole run of N scripts and of the same run with one script; their
// difference over N - 1 is one script's cost in the program.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Measures.h"
#include "common/ConfigFile.h"
#include "common/KeyTable.h"
#include "common/Utils.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool WriteSigned(const std::string& text, const char* root, const wxString& file) {
  ConfigFile document;
  return document.Load(wxString::FromUTF8(text), root) && document.Sign(GetKey(KEY_DOCUMENT_SIGNING), wxString()) &&
         document.Save(file);
}

bool WritePlan(int scripts) {
  std::string list;
  for (int i = 0; i < scripts; ++i) list += "<script>/bin/true</script>";
  const std::string scenario =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<scenario><name>Spawn</name><version>1.0</version>"
      "<timeout>600</timeout><miniters>1</miniters><opcount>0</opcount><calibration>100</calibration><initialize/>"
      "<scripts>" + list + "</scripts><verify/></scenario>\n";
  const std::string plan =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<aggregation><name>spawn</name><version>1.0</version>"
      "<automation/><groups><group id=\"DA\" displayname=\"Data handling\" type=\"workload\" required=\"true\" "
      "selected=\"true\" overall=\"true\"/></groups><measure><iteration><scenario section=\"scripts\" group=\"DA\">"
      "%BENCHMARK_DIR%/Scenarios/Spawn.xml</scenario></iteration></measure></aggregation>\n";
  return WriteSigned(scenario, "scenario", "%BENCHMARK_DIR%/Scenarios/Spawn.xml") &&
         WriteSigned(plan, "aggregation", "%BENCHMARK_DIR%/Config/Vantora2012.agt");
}

// One whole run of the program on the folder; its wall seconds, or -1.
double RunProgram(const std::string& program, const std::string& root) {
  std::error_code error;
  for (const char* product : {"Results", "bin/ctrstate.xml", "bin/harstate.xml", "bin/applog.txt", "bin/haldrin"})
    fs::remove_all(fs::path(root) / product, error);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string(*entry).rfind("BENCHMARK_DIR=", 0) != 0 && std::string(*entry).rfind("HALDRIN_DIR=", 0) != 0 &&
        std::string(*entry).rfind("XDG_RUNTIME_DIR=", 0) != 0)
      environment.emplace_back(*entry);
  environment.push_back("BENCHMARK_DIR=" + root);
  // The program runs once per user: a folder of its own keeps its lock apart
  // from a program that runs beside the bench.
  fs::create_directories(root + "/runtime", error);
  fs::permissions(root + "/runtime", fs::perms::owner_all, error);
  environment.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
  environment.push_back("VANTORA_MACHINE_CONTROL=record:" + root + "/machine-control.log");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {program, "-p", "Spawn", "-i", "1", "-n"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = root + "/program-output";
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int MeasureProgram(int argc, char** argv) {
  if (argc < 3) return 2;
  const int scripts = std::max(2, std::atoi(argv[0]));
  char pattern[] = "/tmp/vantora-program-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string root = pattern;
  std::error_code error;
  fs::copy(argv[1], root, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  const std::string folder = root + "/program";
  fs::create_directories(folder, error);
  // The program finds its libraries in its own folder, and starts the
  // result browser at the end of the run: here one that only ends.
  const std::string program = folder + "/Vantora 2012";
  fs::copy_file(std::string(argv[2]) + "/Vantora 2012", program, error);
  for (const char* library : {"Haldrin.so", "haldrin-log"})
    fs::create_symlink(std::string(argv[2]) + "/" + library, folder + "/" + library, error);
  FILE* browser = std::fopen((folder + "/Vantora 2012 Result Browser").c_str(), "w");
  if (browser != nullptr) {
    std::fputs("#!/bin/sh\nexit 0\n", browser);
    std::fclose(browser);
  }
  fs::permissions(folder + "/Vantora 2012 Result Browser", fs::perms::owner_all, error);
  setenv("BENCHMARK_DIR", root.c_str(), 1);
  double many = -1, one = -1;
  if (WritePlan(scripts)) many = RunProgram(program, root);
  if (many > 0 && WritePlan(1)) one = RunProgram(program, root);
  if (many < 0 || one < 0) {
    std::fprintf(stderr, "the program's run failed; its output:\n");
    std::system(("cat '" + root + "/program-output' >&2").c_str());
    fs::remove_all(root, error);
    return 1;
  }
  fs::remove_all(root, error);
  std::printf("%.9f %.9f %.9f\n", (many - one) / (scripts - 1), many, one);
  return 0;
}
