/* What both sides of the scoring measure share: the store's records written
 * the same way, and the process's peak memory. C, for the C reader. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Appends `count` MEASURE records, each with an operation of its own, to the
 * store in HALDRIN_DIR in pieces of 64 KiB; the store's size, -1 on failure. */
static inline long long WriteStore(int count) {
  const char* folder = getenv("HALDRIN_DIR");
  char path[4096];
  if (folder == NULL || snprintf(path, sizeof path, "%s/records", folder) >= (int)sizeof path) return -1;
  FILE* file = fopen(path, "ab");
  if (file == NULL) return -1;
  char piece[65536 + 128];
  size_t used = 0;
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    used += (size_t)snprintf(piece + used, 128, "MEASURE,script%d,op%d,%d,%d\n", i % 7, i, i, 100 + i % 50);
    if (used >= 65536 || i + 1 == count) {
      if (fwrite(piece, 1, used, file) != used) {
        fclose(file);
        return -1;
      }
      total += (long long)used;
      used = 0;
    }
  }
  return fclose(file) == 0 ? total : -1;
}

static inline long long StatusBytes(const char* field) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return -1;
  char line[256];
  long long kib = -1;
  const size_t length = strlen(field);
  while (fgets(line, sizeof line, status) != NULL)
    if (strncmp(line, field, length) == 0) kib = atoll(line + length);
  fclose(status);
  return kib * 1024;
}

/* Resets the peak to what is resident now and returns that. */
static inline long long StartPeak(void) {
  FILE* clear = fopen("/proc/self/clear_refs", "w");
  if (clear != NULL) {
    fputs("5", clear);
    fclose(clear);
  }
  return StatusBytes("VmRSS:");
}

static inline long long PeakNow(void) { return StatusBytes("VmHWM:"); }

static inline double Seconds(const struct timespec* from, const struct timespec* to) {
  return (double)(to->tv_sec - from->tv_sec) + (double)(to->tv_nsec - from->tv_nsec) / 1e9;
}
