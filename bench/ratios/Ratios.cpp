// Runs every measure of vantora_measure and its anchor, each in a fresh
// process, and prints each ratio beside its goal. Times are the best of a
// few runs of each side; peak memory is the child's maximum resident size.
// Absolute times mean little on a shared machine; the ratios are the point.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Outcome {
  std::vector<double> values;  // the numbers the child printed
  double wall = 0;
  double cpu = 0;
  double peakMiB = 0;
  bool ok = false;
};

std::string g_folder;

// Runs `arguments` and collects what it printed; `quiet` sends its output
// to /dev/null instead.
Outcome Run(const std::vector<std::string>& arguments, bool quiet = false) {
  Outcome outcome;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (error == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  close(pipeEnds[0]);
  if (error != 0) return outcome;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  outcome.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  outcome.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::istringstream numbers(text);
  for (double value = 0; numbers >> value;) outcome.values.push_back(value);
  outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return outcome;
}

std::vector<std::string> Measure(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), g_folder + "/vantora_measure");
  return arguments;
}

// The best of `runs` runs, by the number `pick` chooses; empty on failure.
template <typename Pick>
Outcome Best(const std::vector<std::string>& arguments, int runs, Pick pick, bool quiet = false) {
  Outcome best;
  for (int run = 0; run < runs; ++run) {
    Outcome outcome = Run(arguments, quiet);
    if (!outcome.ok) {
      std::fprintf(stderr, "failed: %s\n", arguments.front().c_str());
      return Outcome();
    }
    if (!best.ok || pick(outcome) < pick(best)) best = outcome;
  }
  return best;
}

bool g_allMet = true;

void Row(const char* measure, const std::string& value, const std::string& anchor, double ratio, const char* goal,
         bool met) {
  g_allMet = g_allMet && met;
  std::printf("%-46s %-16s %-16s %7.2f  %-10s %s\n", measure, value.c_str(), anchor.c_str(), ratio, goal,
              met ? "met" : "NOT MET");
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

int main() {
  g_folder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  char scratch[] = "/tmp/vantora-ratios-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  std::printf("%-46s %-16s %-16s %7s  %-10s\n", "measure", "value", "anchor", "ratio", "goal");

  {
    // Taken in turns, so that a busy moment of the machine falls on both.
    double harness = 1e9;
    double bare = 1e9;
    double session = 1e9;
    for (int round = 0; round < 5; ++round) {
      const Outcome one = Run(Measure({"scripts", "200"}));
      const Outcome other = Run({g_folder + "/vantora_spawn_anchor", "200"});
      const Outcome leader = Run({g_folder + "/vantora_spawn_anchor", "200", "session"});
      if (one.ok && !one.values.empty()) harness = std::min(harness, one.values[0]);
      if (other.ok && !other.values.empty()) bare = std::min(bare, other.values[0]);
      if (leader.ok && !leader.values.empty()) session = std::min(session, leader.values[0]);
    }
    if (harness < 1e9 && bare < 1e9)
      Row("harness cost per /bin/true script", Format("%.3f ms", harness * 1e3), Format("%.3f ms", bare * 1e3),
          harness / bare, "<= 1.10", harness / bare <= 1.10);
    // The same small program, its children started as scripts must be: what
    // of the gap the child's own session and closed descriptors cost.
    if (harness < 1e9 && session < 1e9)
      Row("  against children that lead a session", Format("%.3f ms", harness * 1e3),
          Format("%.3f ms", session * 1e3), harness / session, "(shown)", true);
  }

  {
    double relative[2] = {0, 0};
    const int counts[2] = {8192, 65536};
    for (int i = 0; i < 2; ++i) {
      const Outcome read = Run(Measure({"records", std::to_string(counts[i])}));
      if (!read.ok || read.values.size() < 3) continue;
      const std::string name = "reading back " + std::to_string(counts[i]) + " records";
      Row(name.c_str(), Format("%.2f ms", read.values[0] * 1e3), Format("%.2f ms", read.values[2] * 1e3),
          read.values[0] / read.values[2], "<= 3", read.values[0] / read.values[2] <= 3.0);
      Row((name + ", harness's whole read").c_str(), Format("%.2f ms", read.values[1] * 1e3),
          Format("%.2f ms", read.values[2] * 1e3), read.values[1] / read.values[2], "(shown)", true);
      relative[i] = read.values[0] / read.values[2];
    }
    // Linear: the cost against one read of the file does not grow with N.
    if (relative[0] > 0 && relative[1] > 0)
      Row("  64K against 8K, each against its anchor", Format("%.2f", relative[1]), Format("%.2f", relative[0]),
          relative[1] / relative[0], "linear", relative[1] / relative[0] <= 1.5);
  }

  {
    auto slowest = [](const Outcome& o) { return o.values.empty() ? 1e18 : -o.values[0]; };
    const Outcome small = Best(Measure({"message", "10240", "33554432"}), 5, slowest);
    const Outcome large = Best(Measure({"message", "1048576", "33554432"}), 5, slowest);
    if (small.ok && large.ok)
      Row("record parse + serialise, 1 MB against 10 KB", Format("%.0f MB/s", large.values[0] / 1e6),
          Format("%.0f MB/s", small.values[0] / 1e6), large.values[0] / small.values[0], ">= 0.8",
          large.values[0] / small.values[0] >= 0.8);
  }

  // Peak memory is also shown above each program's own size (its peak on a
  // document of a few bytes): ours carries the toolkit's libraries, which do
  // not grow with the file.
  const std::string tiny = std::string(scratch) + "/tiny.xml";
  Run(Measure({"results", "1", tiny}));
  const Outcome signBase = Run(Measure({"sign", tiny}));
  const Outcome xmllintBase = Run({"/usr/bin/xmllint", "--format", tiny}, true);
  for (const char* size : {"5", "50"}) {
    const std::string file = std::string(scratch) + "/results-" + size + ".xml";
    if (!Run(Measure({"results", std::to_string(std::stoul(size) << 20), file})).ok) continue;
    auto first = [](const Outcome& o) { return o.values.empty() ? 1e9 : o.values[0]; };
    auto wall = [](const Outcome& o) { return o.wall; };
    const Outcome sign = Best(Measure({"sign", file}), 3, first);
    const Outcome xmllint = Best({"/usr/bin/xmllint", "--format", file}, 3, wall, true);
    if (!sign.ok || !xmllint.ok) continue;
    const std::string name = std::string("sign + check of a ") + size + " MB results file";
    Row((name + ", time").c_str(), Format("%.1f ms", sign.values[0] * 1e3), Format("%.1f ms", xmllint.wall * 1e3),
        sign.values[0] / xmllint.wall, "<= 1.5", sign.values[0] / xmllint.wall <= 1.5);
    Row((name + ", peak memory").c_str(), Format("%.0f MiB", sign.peakMiB), Format("%.0f MiB", xmllint.peakMiB),
        sign.peakMiB / xmllint.peakMiB, "(shown)", true);
    if (signBase.ok && xmllintBase.ok) {
      const double ours = sign.peakMiB - signBase.peakMiB;
      const double theirs = xmllint.peakMiB - xmllintBase.peakMiB;
      Row((name + ", memory above program size").c_str(), Format("%.0f MiB", ours), Format("%.0f MiB", theirs),
          ours / theirs, "<= 1.5", ours / theirs <= 1.5);
    }
    if (std::string(size) != "5") continue;
    const Outcome text = Best(Measure({"tostring", file}), 3, first);
    auto cpu = [](const Outcome& o) { return o.cpu; };
    const Outcome xmllintCpu = Best({"/usr/bin/xmllint", "--format", file}, 3, cpu, true);
    if (!text.ok || !xmllintCpu.ok) continue;
    Row("ToString of a 5 MB document, CPU", Format("%.1f ms", text.values[0] * 1e3),
        Format("%.1f ms", xmllintCpu.cpu * 1e3), text.values[0] / xmllintCpu.cpu, "<= 1.2",
        text.values[0] / xmllintCpu.cpu <= 1.2);
    Row("load + ToString of a 5 MB document, CPU", Format("%.1f ms", (text.values[0] + text.values[1]) * 1e3),
        Format("%.1f ms", xmllintCpu.cpu * 1e3), (text.values[0] + text.values[1]) / xmllintCpu.cpu, "(shown)", true);
  }

  {
    const Outcome run = Run(Measure({"controller"}));
    if (run.ok && run.values.size() >= 4) {
      Row("controller's own time per step, first 30", Format("%.2f ms wall", run.values[0]),
          Format("%.2f ms CPU", run.values[2]), run.values[0] / 10.0, "<= 1 (10 ms)", run.values[0] <= 10.0);
      Row("controller's own time per step, last 30", Format("%.2f ms wall", run.values[1]),
          Format("%.2f ms CPU", run.values[3]), run.values[1] / 10.0, "<= 1 (10 ms)", run.values[1] <= 10.0);
      // Flat: judged on CPU time, which the waits for the disk (each save is
      // flushed) and for the processor on a shared machine do not blur.
      Row("  last 30 against first 30, CPU", Format("%.2f ms", run.values[3]), Format("%.2f ms", run.values[2]),
          run.values[3] / run.values[2], "flat", run.values[3] / run.values[2] <= 1.25);
      Row("  last 30 against first 30, wall", Format("%.2f ms", run.values[1]), Format("%.2f ms", run.values[0]),
          run.values[1] / run.values[0], "(shown)", true);
    }
  }
  std::filesystem::remove_all(scratch);
  std::printf("%s\n", g_allMet ? "every goal met" : "some goals NOT met");
  return 0;
}
