// Reading N records back, as the harness does at the end of a scripts
// section (a session held, GetCount twice, GetLog for every index), against
// reading the store file once. Prints the seconds of the library calls, of
// the harness's whole read (text conversion included) and of the anchor,
// each the best of five.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Measures.h"
#include "ScoreStore.h"
#include "common/KeyTable.h"
#include "harness/Logger.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string OwnFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path().string(); }

// The anchor: the store file read once into memory, its records counted.
size_t ReadOnce(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t capacity = 0;
  size_t length = 0;
  char* buffer = nullptr;
  for (;;) {
    if (capacity - length < 65536) {
      capacity = std::max<size_t>(capacity * 2, 1 << 20);
      buffer = static_cast<char*>(std::realloc(buffer, capacity));
      if (buffer == nullptr) break;
    }
    const ssize_t got = read(fd, buffer + length, capacity - length);
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  close(fd);
  const size_t lines = buffer == nullptr ? 0 : static_cast<size_t>(std::count(buffer, buffer + length, '\n'));
  std::free(buffer);
  return lines;
}

// One cold read in a fresh load of the library: its kept window goes with
// the unload, as in the harness, which loads it for every scenario.
double TimeOneRead(const std::string& libraryPath, const std::string& records, const std::string& path, bool harness,
                   double& anchor, size_t& checksum) {
  void* handle = dlopen(libraryPath.c_str(), RTLD_NOW);
  if (handle == nullptr) return -1;
  auto getCount = reinterpret_cast<int (*)(const char*)>(dlsym(handle, "GetCount"));
  auto getLog = reinterpret_cast<const char* (*)(const char*, int)>(dlsym(handle, "GetLog"));
  auto openSession = reinterpret_cast<void* (*)(const char*)>(dlsym(handle, "HaldrinOpenSession"));
  auto closeSession = reinterpret_cast<void (*)(void*)>(dlsym(handle, "HaldrinCloseSession"));
  char key[KEY_TEXT_LENGTH + 1] = {};
  BuildKeyNarrow(KEY_LOGGER, key);
  void* session = openSession(key);  // the first session empties the store
  FILE* file = std::fopen(path.c_str(), "ab");
  if (session == nullptr || file == nullptr) return -1;
  std::fwrite(records.data(), 1, records.size(), file);
  std::fclose(file);

  Clock::time_point start = Clock::now();
  if (harness) {
    Logger logger(wxString::FromUTF8(libraryPath.c_str()));
    checksum += logger.GetLogArray("").size();
  } else {
    const int counted = getCount(key);
    if (getCount(key) != counted) return -1;
    for (int i = 0; i < counted; ++i) checksum += std::strlen(getLog(key, i));
  }
  const double seconds = Since(start);

  start = Clock::now();
  checksum += ReadOnce(path);
  anchor = std::min(anchor, Since(start));
  closeSession(session);
  dlclose(handle);
  return seconds;
}

}  // namespace

int MeasureRecords(int argc, char** argv) {
  const int count = argc > 0 ? std::atoi(argv[0]) : 8192;
  char folder[] = "/tmp/vantora-records-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  setenv("HALDRIN_DIR", folder, 1);
  const std::string libraryPath = OwnFolder() + "/Haldrin.so";
  std::string records;
  for (int i = 0; i < count; ++i)
    records += "MEASURE,script" + std::to_string(i % 7) + ",op" + std::to_string(i) + "," + std::to_string(i) + ",1234\n";
  const std::string path = std::string(folder) + "/records";

  double library = 1e9;
  double harness = 1e9;
  double anchor = 1e9;
  size_t checksum = 0;
  for (int round = 0; round < 5; ++round) {
    const double libraryRound = TimeOneRead(libraryPath, records, path, false, anchor, checksum);
    const double harnessRound = TimeOneRead(libraryPath, records, path, true, anchor, checksum);
    if (libraryRound < 0 || harnessRound < 0) {
      std::fprintf(stderr, "cannot use %s\n", libraryPath.c_str());
      return 1;
    }
    library = std::min(library, libraryRound);
    harness = std::min(harness, harnessRound);
  }
  std::filesystem::remove_all(folder);
  std::printf("%.9f %.9f %.9f %zu\n", library, harness, anchor, checksum % 10);
  return 0;
}

// score N: the harness's side of the C reader (score-anchor): a session
// (which empties the store), N records appended to the store, then
// Logger::GenerateScore over them, as at the end of a scripts section. Prints the CPU and wall seconds of the
// scoring, the peak memory it added, the store's size and the score.
int MeasureScore(int argc, char** argv) {
  const int count = argc > 0 ? std::atoi(argv[0]) : 1000000;
  Logger logger;  // Haldrin.so beside this program; opens the session
  const long long storeBytes = WriteStore(count);
  if (storeBytes < 0) return 1;
  const long long before = StartPeak();
  timespec cpu0{}, cpu1{}, wall0{}, wall1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  clock_gettime(CLOCK_MONOTONIC, &wall0);
  const double score = logger.GenerateScore(1000, count, false);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  clock_gettime(CLOCK_MONOTONIC, &wall1);
  const long long added = PeakNow() - before;
  std::printf("%.9f %.9f %lld %lld %.2f\n", Seconds(&cpu0, &cpu1), Seconds(&wall0, &wall1), added, storeBytes, score);
  return 0;
}
