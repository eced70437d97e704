// A stand-in workload script for tests. Options, applied in this order:
//   --pidfile F              write our pid to F
//   --stamp F                append "start <ms>" and later "end <ms>" (steady
//                            clock) to F
//   --cwd-file F             write the current folder to F
//   --env-file NAME F        write the value of NAME (or "<unset>") to F
//   --spawn-child-sleep MS   start a child that sleeps MS and outlives us
//   --child-pidfile F        write that child's pid to F
//   --output-bytes N         write N bytes to standard output
//   --sleep-ms MS            sleep
//   --measure OPID:MS        record "MEASURE,fake_workload,opOPID,OPID,MS"
//   --error a,b,c,d          record "ERROR,a,b,c,d"
//   --raise SIG              end on signal SIG
//   --exit N                 end with exit status N (default 0)
// Records go to the logging library's command given by --logger PATH or the
// environment variable VANTORA_HALDRIN_LOG (called as `PATH FIELD...`, one
// argument per comma-separated field, as haldrin-log takes them), and are
// appended as lines to the file of --records F when that is given.
// Everything outside the files named here is left alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
  std::string pidFile, stampFile, cwdFile, envName, envFile, childPidFile, logger, recordsFile;
  long childSleepMs = -1, sleepMs = 0, outputBytes = 0;
  std::vector<std::string> records;
  int raiseSignal = 0, exitCode = 0;
};

long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A file written whole appears at once, so a test polling for it never reads
// half of it.
bool WriteText(const std::string& path, const std::string& text, bool append = false) {
  const std::string target = append ? path : path + ".part";
  {
    std::ofstream out(target, append ? std::ios::app : std::ios::trunc);
    out << text;
    out.flush();
    if (!out) return false;
  }
  return append || std::rename(target.c_str(), path.c_str()) == 0;
}

void SleepMs(long ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Record(const Options& options, const std::string& record) {
  bool ok = true;
  if (!options.recordsFile.empty()) ok = WriteText(options.recordsFile, record + "\n", true) && ok;
  if (options.logger.empty()) return ok;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::vector<std::string> words{options.logger};
    size_t start = 0;
    for (size_t comma = record.find(','); comma != std::string::npos; comma = record.find(',', start)) {
      words.push_back(record.substr(start, comma - start));
      start = comma + 1;
    }
    words.push_back(record.substr(start));
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(options.logger.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    auto next = [&](std::string& value) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    std::string value;
    if (name == "--env-file") {
      if (!next(options.envName) || !next(options.envFile)) return false;
      continue;
    }
    if (!next(value)) return false;
    if (name == "--pidfile") options.pidFile = value;
    else if (name == "--stamp") options.stampFile = value;
    else if (name == "--cwd-file") options.cwdFile = value;
    else if (name == "--child-pidfile") options.childPidFile = value;
    else if (name == "--logger") options.logger = value;
    else if (name == "--records") options.recordsFile = value;
    else if (name == "--spawn-child-sleep") options.childSleepMs = std::atol(value.c_str());
    else if (name == "--sleep-ms") options.sleepMs = std::atol(value.c_str());
    else if (name == "--output-bytes") options.outputBytes = std::atol(value.c_str());
    else if (name == "--raise") options.raiseSignal = std::atoi(value.c_str());
    else if (name == "--exit") options.exitCode = std::atoi(value.c_str());
    else if (name == "--measure") {
      const size_t colon = value.find(':');
      if (colon == std::string::npos) return false;
      const std::string opid = value.substr(0, colon);
      options.records.push_back("MEASURE,fake_workload,op" + opid + "," + opid + "," + value.substr(colon + 1));
    } else if (name == "--error") {
      options.records.push_back("ERROR," + value);
    } else {
      return false;
    }
  }
  if (options.logger.empty()) {
    if (const char* logger = std::getenv("VANTORA_HALDRIN_LOG")) options.logger = logger;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "fake_workload: bad arguments\n");
    return 100;
  }
  if (!options.pidFile.empty()) WriteText(options.pidFile, std::to_string(getpid()));
  if (!options.stampFile.empty()) WriteText(options.stampFile, "start " + std::to_string(SteadyMs()) + "\n", true);
  if (!options.cwdFile.empty()) {
    char folder[4096];
    WriteText(options.cwdFile, getcwd(folder, sizeof(folder)) != nullptr ? folder : "<unknown>");
  }
  if (!options.envFile.empty()) {
    const char* value = std::getenv(options.envName.c_str());
    WriteText(options.envFile, value != nullptr ? value : "<unset>");
  }
  if (options.childSleepMs >= 0) {
    const pid_t child = fork();
    if (child == 0) {
      SleepMs(options.childSleepMs);
      _exit(0);
    }
    if (child > 0 && !options.childPidFile.empty()) WriteText(options.childPidFile, std::to_string(child));
  }
  if (options.outputBytes > 0) {
    const std::string line(1023, 'x');
    for (long written = 0; written < options.outputBytes; written += 1024) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  SleepMs(options.sleepMs);
  for (const std::string& record : options.records) {
    if (!Record(options, record)) {
      std::fprintf(stderr, "fake_workload: cannot record \"%s\"\n", record.c_str());
      return 101;
    }
  }
  if (!options.stampFile.empty()) WriteText(options.stampFile, "end " + std::to_string(SteadyMs()) + "\n", true);
  if (options.raiseSignal > 0) {
    signal(options.raiseSignal, SIG_DFL);
    raise(options.raiseSignal);
  }
  return options.exitCode;
}
