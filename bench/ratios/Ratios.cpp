// Runs every measure of vantora_measure and its anchor, each in a fresh
// process, paired round by round (both sides in each round, in alternating
// order), and prints each ratio as min/median/max over the rounds beside its
// goal, judged on the median. Peak memory is the child's maximum resident
// size. Absolute times mean little on a shared machine; the ratios are the
// point. VANTORA_RATIOS_ROUNDS (default 9) and
// VANTORA_RATIOS_CONTROLLER_ROUNDS (default 2) set the rounds.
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
// to /dev/null instead, and `quietErrors` its error output (xmllint says
// there that a file validates).
Outcome Run(const std::vector<std::string>& arguments, bool quiet = false, bool quietErrors = false) {
  Outcome outcome;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  if (quietErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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

// Runs `commands` one after the other, as a person runs them, their output
// and, with `quietErrors`, their error output dropped: the wall times add
// up, the peak is the largest of the processes'; failed when one fails (the
// rest are not run).
Outcome RunInTurn(const std::vector<std::vector<std::string>>& commands, bool quietErrors) {
  Outcome total;
  total.ok = true;
  for (const std::vector<std::string>& command : commands) {
    const Outcome one = Run(command, true, quietErrors);
    total.wall += one.wall;
    total.cpu += one.cpu;
    total.peakMiB = std::max(total.peakMiB, one.peakMiB);
    total.ok = total.ok && one.ok;
    if (!total.ok) break;
  }
  return total;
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

void Row(const char* measure, const std::string& value, const std::string& anchor, const std::string& ratio,
         const char* goal, bool met) {
  g_allMet = g_allMet && met;
  std::printf("%-50s %-16s %-16s %-20s %-10s %s\n", measure, value.c_str(), anchor.c_str(), ratio.c_str(), goal,
              met ? "met" : "NOT MET");
  std::fflush(stdout);
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Ratios of paired rounds: min / median / max.
struct Spread {
  double min = 0, median = 0, max = 0;
  bool ok = false;
};

Spread SpreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  spread.min = values.front();
  spread.max = values.back();
  const size_t middle = values.size() / 2;
  spread.median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
  spread.ok = true;
  return spread;
}

std::string SpreadText(const Spread& spread) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", spread.min, spread.median, spread.max);
  return text;
}

double Median(std::vector<double> values) { return SpreadOf(std::move(values)).median; }

// Each round runs both sides, in turns (the order alternates), so that a busy
// moment of the machine falls on both; `value` picks the figure compared.
template <typename Value>
bool Paired(int rounds, const std::vector<std::string>& ours, const std::vector<std::string>& anchor, Value value,
            std::vector<double>& oursValues, std::vector<double>& anchorValues, std::vector<Outcome>* oursRuns = nullptr,
            std::vector<Outcome>* anchorRuns = nullptr, bool quietAnchor = false) {
  for (int round = 0; round < rounds; ++round) {
    Outcome one, other;
    if (round % 2 == 0) {
      one = Run(ours);
      other = Run(anchor, quietAnchor);
    } else {
      other = Run(anchor, quietAnchor);
      one = Run(ours);
    }
    if (!one.ok || !other.ok) {
      std::fprintf(stderr, "failed: %s or %s\n", ours.front().c_str(), anchor.front().c_str());
      return false;
    }
    oursValues.push_back(value(one));
    anchorValues.push_back(value(other));
    if (oursRuns != nullptr) oursRuns->push_back(one);
    if (anchorRuns != nullptr) anchorRuns->push_back(other);
  }
  return true;
}

std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& anchor) {
  std::vector<double> ratios;
  for (size_t k = 0; k < ours.size() && k < anchor.size(); ++k) ratios.push_back(ours[k] / anchor[k]);
  return ratios;
}

int RoundsFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

}  // namespace

int main() {
  g_folder = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  char scratch[] = "/tmp/vantora-ratios-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const int rounds = RoundsFromEnvironment("VANTORA_RATIOS_ROUNDS", 9);
  const int controllerRounds = RoundsFromEnvironment("VANTORA_RATIOS_CONTROLLER_ROUNDS", 2);
  std::printf("paired rounds: %d (controller: %d); ratios are min/median/max over the rounds\n", rounds,
              controllerRounds);
  std::printf("%-50s %-16s %-16s %-20s %-10s\n", "measure", "value", "anchor", "ratio", "goal");
  auto first = [](const Outcome& o) { return o.values.empty() ? 1e9 : o.values[0]; };
  auto wall = [](const Outcome& o) { return o.wall; };

  {
    // The harness alone in a console loop, logging off, its controller end
    // ignoring status records: not the path a user takes (the programs show
    // every status record), shown to tell the harness's share from theirs.
    std::vector<double> ours, anchor;
    if (Paired(rounds, Measure({"scripts", "500"}), {g_folder + "/vantora_spawn_anchor", "500", "session"}, first,
               ours, anchor))
      Row("script start, harness alone (console loop)", Format("%.3f ms", Median(ours) * 1e3),
          Format("%.3f ms", Median(anchor) * 1e3), SpreadText(SpreadOf(Ratios(ours, anchor))), "(shown)", true);
  }

  if (std::getenv("DISPLAY") != nullptr) {
    // Through the server program over TCP: its window shows every status
    // line, so it needs an X display (run this under xvfb-run -a), as the
    // benchmark program's HUD does.
    std::vector<double> ours, anchor;
    if (Paired(rounds, Measure({"served", "500", VANTORA_SERVER_PROGRAM, g_folder + "/Haldrin.so"}),
               {g_folder + "/vantora_spawn_anchor", "500", "session"}, first, ours, anchor)) {
      const Spread spread = SpreadOf(Ratios(ours, anchor));
      Row("script start through the server over TCP", Format("%.3f ms", Median(ours) * 1e3),
          Format("%.3f ms", Median(anchor) * 1e3), SpreadText(spread), "<= 1.25", spread.median <= 1.25);
    }
    // Through the benchmark program from its command line: a run of 1,000
    // scripts less a run of one, against the same number of spawns.
    ours.clear();
    anchor.clear();
    if (Paired(rounds, Measure({"program", "1000", VANTORA_SAMPLE_FOLDER, VANTORA_PROGRAM_DIR}),
               {g_folder + "/vantora_spawn_anchor", "999", "session"}, first, ours, anchor)) {
      const Spread spread = SpreadOf(Ratios(ours, anchor));
      Row("script start through Vantora 2012 (HUD shown)", Format("%.3f ms", Median(ours) * 1e3),
          Format("%.3f ms", Median(anchor) * 1e3), SpreadText(spread), "<= 1.25", spread.median <= 1.25);
    }
    // Start-up as users take it, to the main window: with 500 runs kept in
    // the Results folder (each the final results file of a 100-iteration
    // run) against the same start with none kept. Judged on the ratio of
    // the medians.
    const std::string kept = std::string(scratch) + "/startup-kept";
    const std::string none = std::string(scratch) + "/startup-none";
    if (Run(Measure({"startup-folder", kept, "500", VANTORA_SAMPLE_FOLDER, VANTORA_PROGRAM_DIR})).ok &&
        Run(Measure({"startup-folder", none, "0", VANTORA_SAMPLE_FOLDER, VANTORA_PROGRAM_DIR})).ok) {
      ours.clear();
      anchor.clear();
      if (Paired(rounds, Measure({"startup", kept}), Measure({"startup", none}), first, ours, anchor)) {
        const double ratio = Median(ours) / Median(anchor);
        Row("start to the main window, 500 runs kept against none", Format("%.3f s", Median(ours)),
            Format("%.3f s", Median(anchor)), Format("%.2f", ratio) + " (" + SpreadText(SpreadOf(Ratios(ours, anchor))) + ")",
            "<= 1.2", ratio <= 1.2);
      }
    }
  } else {
    Row("script start through the programs", "no X display", "", "", "<= 1.25", false);
  }

  {
    // Reading back and scoring 10^6 records through the harness's own Logger
    // against a plain C reader of the store's file that shares no code with
    // the library; each a whole process that fills the store the same way
    // first.
    const std::string store = std::string(scratch) + "/store";
    std::filesystem::create_directories(store);
    std::filesystem::permissions(store, std::filesystem::perms::owner_all);
    setenv("HALDRIN_DIR", store.c_str(), 1);
    std::vector<double> ours, anchor;
    std::vector<Outcome> oursRuns, anchorRuns;
    if (Paired(rounds, Measure({"score", "1000000"}), {g_folder + "/vantora_score_anchor", "1000000"},
                               first, ours, anchor, &oursRuns, &anchorRuns)) {
      const Spread time = SpreadOf(Ratios(ours, anchor));
      Row("read back + score 10^6 records, CPU", Format("%.3f s", Median(ours)), Format("%.3f s", Median(anchor)),
          SpreadText(time), "<= 2", time.median <= 2.0);
      std::vector<double> oursMemory, anchorMemory, storeMiB;
      for (const Outcome& o : oursRuns)
        if (o.values.size() >= 4) oursMemory.push_back(o.values[2] / o.values[3]);
      for (const Outcome& o : anchorRuns)
        if (o.values.size() >= 4) anchorMemory.push_back(o.values[2] / o.values[3]);
      for (const Outcome& o : oursRuns)
        if (o.values.size() >= 4) storeMiB.push_back(o.values[3] / 1048576.0);
      const Spread memory = SpreadOf(oursMemory);
      Row("  peak memory added, against the store", Format("%.2f x store", memory.median),
          Format("%.0f MiB store", Median(storeMiB)), SpreadText(memory), "<= 2", memory.ok && memory.median <= 2.0);
      Row("  C reader's peak memory added, against the store", Format("%.2f x store", Median(anchorMemory)), "", "",
          "(shown)", true);
    }
    unsetenv("HALDRIN_DIR");
  }

  {
    double relative[2] = {0, 0};
    const int counts[2] = {8192, 65536};
    // The best of three processes for each count: one busy moment of the
    // machine would otherwise decide the row.
    auto relativeToAnchor = [](const Outcome& o) { return o.values.size() < 3 ? 1e18 : o.values[0] / o.values[2]; };
    for (int i = 0; i < 2; ++i) {
      const Outcome read = Best(Measure({"records", std::to_string(counts[i])}), 3, relativeToAnchor);
      if (!read.ok || read.values.size() < 3) continue;
      relative[i] = relativeToAnchor(read);
    }
    // Linear: the cost against one read of the file does not grow with N.
    if (relative[0] > 0 && relative[1] > 0)
      Row("records read back, 64K against 8K (each / anchor)", Format("%.2f", relative[1]),
          Format("%.2f", relative[0]), Format("%.2f", relative[1] / relative[0]), "linear",
          relative[1] / relative[0] <= 1.5);
  }

  {
    auto slowest = [](const Outcome& o) { return o.values.empty() ? 1e18 : -o.values[0]; };
    const Outcome small = Best(Measure({"message", "10240", "33554432"}), 3, slowest);
    const Outcome large = Best(Measure({"message", "1048576", "33554432"}), 3, slowest);
    if (small.ok && large.ok)
      Row("record parse + serialise, 1 MB against 10 KB", Format("%.0f MB/s", large.values[0] / 1e6),
          Format("%.0f MB/s", small.values[0] / 1e6), Format("%.2f", large.values[0] / small.values[0]),
          "(shown)", true);
  }

  {
    // Signing and checking a 5 MB results file as users do it, with the
    // shipped tool: `vantora-sign sign` then `vantora-sign check` against the
    // benchmark folder's schema, two whole processes. The anchor is two
    // whole processes of xmllint doing the same parsing, serialising,
    // writing and validating: --format --output (the signing's load and
    // save) and --schema (the check's load and validation). Neither anchor
    // makes a digest. The tool refuses files above 16 MiB, as the programs
    // do, so nothing larger is measured.
    const std::string file = std::string(scratch) + "/results-5.xml";
    const std::string written = std::string(scratch) + "/results-5-xmllint.xml";
    const std::string schema = std::string(VANTORA_SAMPLE_FOLDER) + "/Config/Schema/Results.xsd";
    if (Run(Measure({"results", std::to_string(5u << 20), file})).ok) {
      setenv("BENCHMARK_DIR", VANTORA_SAMPLE_FOLDER, 1);
      const std::vector<std::vector<std::string>> tool = {{VANTORA_SIGN_TOOL, "sign", file, "/results/data"},
                                                          {VANTORA_SIGN_TOOL, "check", file, "/results/data"}};
      const std::vector<std::vector<std::string>> xmllint = {
          {"/usr/bin/xmllint", "--format", "--output", written, file},
          {"/usr/bin/xmllint", "--noout", "--schema", schema, file}};
      std::vector<double> ours, anchor, oursPeak, anchorPeak;
      bool ok = true;
      for (int round = 0; round < rounds && ok; ++round) {
        Outcome one, other;
        if (round % 2 == 0) {
          one = RunInTurn(tool, false);
          other = RunInTurn(xmllint, true);
        } else {
          other = RunInTurn(xmllint, true);
          one = RunInTurn(tool, false);
        }
        ok = one.ok && other.ok;
        ours.push_back(one.wall);
        anchor.push_back(other.wall);
        oursPeak.push_back(one.peakMiB);
        anchorPeak.push_back(other.peakMiB);
      }
      unsetenv("BENCHMARK_DIR");
      if (ok) {
        const Spread spread = SpreadOf(Ratios(ours, anchor));
        Row("vantora-sign sign + check, 5 MB file", Format("%.1f ms", Median(ours) * 1e3),
            Format("%.1f ms", Median(anchor) * 1e3), SpreadText(spread), "<= 1.5", spread.median <= 1.5);
        Row("  peak memory", Format("%.0f MiB", Median(oursPeak)), Format("%.0f MiB", Median(anchorPeak)),
            Format("%.2f", Median(oursPeak) / Median(anchorPeak)), "(shown)", true);
      } else {
        std::fprintf(stderr, "failed: %s or xmllint on %s\n", VANTORA_SIGN_TOOL, file.c_str());
      }
    }
    // Loading and serialising the same file through the XML layer, against
    // xmllint --format of it, each a whole process.
    std::vector<double> ours, anchor;
    if (Paired(rounds, Measure({"tostring", file}), {"/usr/bin/xmllint", "--format", file}, wall, ours, anchor,
               nullptr, nullptr, true)) {
      const Spread spread = SpreadOf(Ratios(ours, anchor));
      Row("load + ToString of a 5 MB file, whole process", Format("%.1f ms", Median(ours) * 1e3),
          Format("%.1f ms", Median(anchor) * 1e3), SpreadText(spread), "<= 1.5", spread.median <= 1.5);
    }
  }

  {
    // The controller over a plan of 100 iterations (10 scenarios with real
    // names, each followed by a checkpoint and a settings step), its harness
    // in process and over TCP on loopback, in turns.
    std::vector<double> remote, local;
    std::vector<Outcome> remoteRuns, localRuns;
    if (Paired(controllerRounds, Measure({"controller", "100", "tcp"}), Measure({"controller", "100"}), first, remote,
               local, &remoteRuns, &localRuns)) {
      const Spread spread = SpreadOf(Ratios(remote, local));
      Row("100-iteration run over TCP against in process", Format("%.2f s", Median(remote)),
          Format("%.2f s", Median(local)), SpreadText(spread), "<= 1.1", spread.median <= 1.1);
      std::vector<double> growth, wallGrowth, bytes, firstCpu, lastCpu;
      for (const std::vector<Outcome>* runs : {&localRuns, &remoteRuns})
        for (const Outcome& o : *runs) {
          if (o.values.size() < 7) continue;
          firstCpu.push_back(o.values[1]);
          lastCpu.push_back(o.values[2]);
          growth.push_back(o.values[2] / o.values[1]);
          wallGrowth.push_back(o.values[4] / o.values[3]);
          bytes.push_back(o.values[5] / 100.0 / o.values[6]);
        }
      const Spread cpu = SpreadOf(growth);
      Row("controller step after a result, last tenth / first, CPU", Format("%.1f ms", Median(lastCpu)),
          Format("%.1f ms", Median(firstCpu)), SpreadText(cpu), "<= 1.3", cpu.median <= 1.3);
      Row("  the same, wall (each save is flushed)", "", "", SpreadText(SpreadOf(wallGrowth)), "(shown)", true);
      const Spread written = SpreadOf(bytes);
      Row("bytes written per iteration / results file", Format("%.1f", written.median), "", SpreadText(written),
          "<= 11", written.median <= 11.0);
    }
  }
  std::filesystem::remove_all(scratch);
  std::printf("%s\n", g_allMet ? "every goal met" : "some goals NOT met");
  return 0;
}
