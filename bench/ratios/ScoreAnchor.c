/* The anchor of reading back and scoring: a small C scorer of the records a
 * scenario's scripts leave in the logging library, doing the harness's work
 * through the same library. score-anchor N: opens a session (which empties
 * the store), appends N MEASURE records to the store in small pieces, then
 * reads every record back through GetCount and GetLog, keeps the MEASURE
 * records, converts their operation id and runtime, counts each operation
 * once (open addressing) and sums the runtimes. Prints the CPU seconds and
 * the wall seconds of the reading and scoring, the peak memory it added in
 * bytes, the store's size in bytes and the score. The logger key comes in
 * VANTORA_LOGGER_KEY. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "ScoreStore.h"

static int ParseWhole(const char* begin, const char* end, int32_t* value) {
  char text[64];
  const size_t length = (size_t)(end - begin);
  if (length == 0 || length >= sizeof text) return 0;
  memcpy(text, begin, length);
  text[length] = '\0';
  char* stop = NULL;
  errno = 0;
  const long parsed = strtol(text, &stop, 10);
  if (stop != text + length || errno != 0 || parsed > INT32_MAX || parsed < INT32_MIN) return 0;
  *value = (int32_t)parsed;
  return 1;
}

/* Field `index` (from 0) of a comma-separated record. */
static int Field(const char* record, int index, const char** begin, const char** end) {
  const char* cursor = record;
  for (int skipped = 0; skipped < index; ++skipped) {
    cursor = strchr(cursor, ',');
    if (cursor == NULL) return 0;
    ++cursor;
  }
  *begin = cursor;
  *end = strchr(cursor, ',');
  if (*end == NULL) *end = cursor + strlen(cursor);
  return 1;
}

int main(int argc, char** argv) {
  const int count = argc > 1 ? atoi(argv[1]) : 1000000;
  const char* key = getenv("VANTORA_LOGGER_KEY");
  char library[4096];
  if (key == NULL || !OwnFolderFile("Haldrin.so", library, sizeof library)) return 1;
  void* handle = dlopen(library, RTLD_NOW);
  if (handle == NULL) return 1;
  int (*getCount)(const char*) = (int (*)(const char*))dlsym(handle, "GetCount");
  const char* (*getLog)(const char*, int) = (const char* (*)(const char*, int))dlsym(handle, "GetLog");
  void* (*openSession)(const char*) = (void* (*)(const char*))dlsym(handle, "HaldrinOpenSession");
  void (*closeSession)(void*) = (void (*)(void*))dlsym(handle, "HaldrinCloseSession");
  if (getCount == NULL || getLog == NULL || openSession == NULL || closeSession == NULL) return 1;
  void* session = openSession(key);
  long long storeBytes = 0;
  if (session == NULL || (storeBytes = WriteStore(count)) < 0) return 1;

  const long long before = StartPeak();
  struct timespec cpu0, cpu1, wall0, wall1;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  clock_gettime(CLOCK_MONOTONIC, &wall0);
  size_t capacity = 64, used = 0;
  int32_t* keys = calloc(capacity, sizeof *keys);
  int32_t* values = calloc(capacity, sizeof *values);
  unsigned char* taken = calloc(capacity, 1);
  const int records = getCount(key);
  int failed = 0;
  for (int index = 0; index < records && !failed; ++index) {
    const char* record = getLog(key, index);
    if (record == NULL || strncmp(record, "MEASURE", 7) != 0 || (record[7] != ',' && record[7] != '\0')) continue;
    const char *begin, *end;
    int32_t id, runtime;
    if (!Field(record, 3, &begin, &end) || !ParseWhole(begin, end, &id) || !Field(record, 4, &begin, &end) ||
        !ParseWhole(begin, end, &runtime)) {
      failed = 1;
      break;
    }
    if ((used + 1) * 2 > capacity) {
      const size_t grown = capacity * 2;
      int32_t* newKeys = calloc(grown, sizeof *newKeys);
      int32_t* newValues = calloc(grown, sizeof *newValues);
      unsigned char* newTaken = calloc(grown, 1);
      for (size_t slot = 0; slot < capacity; ++slot) {
        if (!taken[slot]) continue;
        size_t at = (size_t)(((uint64_t)(uint32_t)keys[slot] * 0x9E3779B97F4A7C15ull) >> 29) & (grown - 1);
        while (newTaken[at]) at = (at + 1) & (grown - 1);
        newTaken[at] = 1;
        newKeys[at] = keys[slot];
        newValues[at] = values[slot];
      }
      free(keys);
      free(values);
      free(taken);
      keys = newKeys;
      values = newValues;
      taken = newTaken;
      capacity = grown;
    }
    size_t at = (size_t)(((uint64_t)(uint32_t)id * 0x9E3779B97F4A7C15ull) >> 29) & (capacity - 1);
    while (taken[at] && keys[at] != id) at = (at + 1) & (capacity - 1);
    if (!taken[at]) {
      taken[at] = 1;
      keys[at] = id;
      ++used;
    }
    values[at] = runtime;
  }
  int64_t sum = 0;
  for (size_t slot = 0; slot < capacity; ++slot)
    if (taken[slot]) sum += values[slot];
  const double score = failed || sum == 0 ? -1.0 : (double)(int64_t)(1000.0 / (double)sum * 100 * 100 + 0.5) / 100.0;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  clock_gettime(CLOCK_MONOTONIC, &wall1);
  const long long added = PeakNow() - before;
  free(keys);
  free(values);
  free(taken);
  closeSession(session);
  printf("%.9f %.9f %lld %lld %.2f\n", Seconds(&cpu0, &cpu1), Seconds(&wall0, &wall1), added, storeBytes, score);
  return 0;
}
